#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "matrix/MatSparse.h"

namespace {

typedef std::vector<std::pair<uint32_t, double>> Entries;

Entries rowOf(const MatSparse& sp, uint32_t i)
{
    Entries out;
    const MatRow& row = sp.getRow(i);
    for (uint32_t k = 0; k < row.size(); ++k) {
        out.push_back(std::make_pair(row[k].first, row[k].second));
    }
    return out;
}

// 0 - 1 - 2 with unit couplings in both rows.
void fillChain(MatSparse& sp)
{
    sp.init(3);
    sp.newMutual(0, 1, 1.0);
    sp.newMutual(1, 0, 1.0);
    sp.newMutual(1, 2, 1.0);
    sp.newMutual(2, 1, 1.0);
}

// A side x side grid of nodes with uneven couplings entered in both rows;
// the full matrix (diagonal minus the row sum) is returned as well.
std::vector<double> fillGrid(MatSparse& sp, uint32_t side)
{
    uint32_t n = side * side;
    std::vector<double> full(n * n, 0.0);
    sp.init(n);
    auto link = [&](uint32_t a, uint32_t b) {
        double w = 1.0 + 0.1 * ((a * 7 + b * 3) % 5);
        sp.newMutual(a, b, w);
        sp.newMutual(b, a, w);
        full[a * n + b] = w;
        full[b * n + a] = w;
    };
    for (uint32_t r = 0; r < side; ++r) {
        for (uint32_t c = 0; c < side; ++c) {
            uint32_t id = r * side + c;
            if (c + 1 < side) link(id, id + 1);
            if (r + 1 < side) link(id, id + side);
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        double d = 0.0;
        for (uint32_t k = 0; k < n; ++k) d -= full[i * n + k];
        full[i * n + i] = d;
    }
    return full;
}

// Dense Schur complement of the full matrix onto the nodes not in elim,
// by plain Gaussian elimination one node at a time.
std::vector<double> denseSchur(std::vector<double> m, uint32_t n,
                               const std::vector<uint32_t>& elim)
{
    for (uint32_t p : elim) {
        for (uint32_t i = 0; i < n; ++i) {
            if (i == p || m[i * n + p] == 0.0) continue;
            double f = m[i * n + p] / m[p * n + p];
            for (uint32_t k = 0; k < n; ++k) m[i * n + k] -= f * m[p * n + k];
        }
        for (uint32_t k = 0; k < n; ++k) m[p * n + k] = m[k * n + p] = 0.0;
    }
    return m;
}

// Every off-diagonal entry of the kept rows against the reference; a
// missing entry must be zero there.
void expectRowsMatch(const MatSparse& sp, const std::vector<double>& ref,
                     uint32_t n, double tol)
{
    for (uint32_t i = 0; i < n; ++i) {
        std::vector<double> got(n, 0.0);
        const MatRow& row = sp.getRow(i);
        for (uint32_t k = 0; k < row.size(); ++k) {
            got[row[k].first] = row[k].second;
        }
        for (uint32_t k = 0; k < n; ++k) {
            if (k != i) {
                EXPECT_NEAR(ref[i * n + k], got[k], tol) << i << "," << k;
            }
        }
    }
}

} // namespace

TEST(MatSparse, MergeEntryCondensesEveryRow)
{
    MatSparse sp;
    sp.init(8);
    sp.newMutual(0, 5, 1.0);
    sp.newMutual(0, 7, 2.0);
    sp.newMutual(0, 5, 3.0);
    sp.newMutual(3, 5, 1.0);
    sp.newMutual(3, 5, -1.0);
    sp.mergeEntry();
    EXPECT_EQ((Entries{{5, 4.0}, {7, 2.0}}), rowOf(sp, 0));
    EXPECT_EQ((Entries{{5, 0.0}}), rowOf(sp, 3)); // a zero sum is kept
    EXPECT_EQ(0u, sp.getRow(1).size());
}

TEST(MatSparse, NodeEliminationOfChainMiddle)
{
    MatSparse sp;
    fillChain(sp);
    sp.eliminate(1);
    EXPECT_EQ((Entries{{2, 0.5}}), rowOf(sp, 0));
    EXPECT_EQ(0u, sp.getRow(1).size());
    EXPECT_EQ((Entries{{0, 0.5}}), rowOf(sp, 2));
}

TEST(MatSparse, GroupEliminationOfOneNodeGivesSameChainRows)
{
    MatSparse sp;
    fillChain(sp);
    const uint32_t inner[] = {1};
    sp.eliminate(inner, 1);
    EXPECT_EQ((Entries{{2, 0.5}}), rowOf(sp, 0));
    EXPECT_EQ(0u, sp.getRow(1).size());
    EXPECT_EQ((Entries{{0, 0.5}}), rowOf(sp, 2));
}

TEST(MatSparse, EliminationOfEmptyRowOrEmptyGroupChangesNothing)
{
    MatSparse sp;
    fillChain(sp);
    sp.init(4);
    sp.newMutual(0, 1, 2.0);
    sp.newMutual(1, 0, 2.0);
    sp.eliminate(3);
    sp.eliminate(static_cast<const uint32_t*>(nullptr), 0); // empty group
    EXPECT_EQ((Entries{{1, 2.0}}), rowOf(sp, 0));
    EXPECT_EQ((Entries{{0, 2.0}}), rowOf(sp, 1));
}

TEST(MatSparse, NeighbourWithoutEntryBackIsLeftAsItIs)
{
    MatSparse sp;
    sp.init(4);
    sp.newMutual(1, 0, 1.0); // row 0 does not list 1
    sp.newMutual(1, 2, 1.0);
    sp.newMutual(0, 3, 0.0);
    sp.newMutual(0, 2, 5.0);
    sp.newMutual(2, 1, 1.0);
    sp.eliminate(1);
    EXPECT_EQ((Entries{{3, 0.0}, {2, 5.0}}), rowOf(sp, 0)); // zero kept too
    EXPECT_EQ((Entries{{0, 0.5}}), rowOf(sp, 2));
}

TEST(MatSparse, UpdatedRowsLoseExactZerosButKeepNaN)
{
    // node 2 couples to 0 and 1; row 0 already holds -0.5 toward 1, which
    // the elimination cancels exactly; row 1 holds a NaN toward 3
    MatSparse sp;
    sp.init(4);
    sp.newMutual(2, 0, 1.0);
    sp.newMutual(2, 1, 1.0);
    sp.newMutual(0, 1, -0.5);
    sp.newMutual(0, 2, 1.0);
    sp.newMutual(1, 3, std::numeric_limits<double>::quiet_NaN());
    sp.newMutual(1, 2, 1.0);
    sp.eliminate(2);
    EXPECT_EQ(0u, sp.getRow(0).size());
    ASSERT_EQ(2u, sp.getRow(1).size());
    EXPECT_EQ(3u, sp.getRow(1)[0].first);
    EXPECT_TRUE(std::isnan(sp.getRow(1)[0].second));
    EXPECT_EQ((std::pair<uint32_t, double>(0, 0.5)), rowOf(sp, 1)[1]);
}

TEST(MatSparse, NodeEliminationAppendsNewColumnsInPivotRowOrder)
{
    MatSparse sp;
    sp.init(5);
    const uint32_t nbr[] = {3, 0, 2};
    for (uint32_t k : nbr) {
        sp.newMutual(4, k, 1.0);
        sp.newMutual(k, 4, 1.0);
    }
    sp.eliminate(4);
    // multipliers 1/3; row 0 gets 3 before 2, row 2 gets 3 before 0
    cdouble v = 0.0 - (1.0 * (1.0 * (-1.0 / 3.0)));
    EXPECT_EQ((Entries{{3, v}, {2, v}}), rowOf(sp, 0));
    EXPECT_EQ((Entries{{3, v}, {0, v}}), rowOf(sp, 2));
    EXPECT_EQ((Entries{{0, v}, {2, v}}), rowOf(sp, 3));
}

TEST(MatSparse, GroupEliminationStoresEntriesAndNumbersBoundaryByAppearance)
{
    // row 1 lists 0 twice (not merged): the second value is stored over the
    // first, while the diagonal subtracts both
    MatSparse sp;
    sp.init(4);
    sp.newMutual(1, 3, 1.0);
    sp.newMutual(1, 0, 1.0);
    sp.newMutual(1, 0, 1.0);
    sp.newMutual(1, 2, 1.0);
    sp.newMutual(0, 1, 1.0);
    sp.newMutual(2, 1, 1.0);
    sp.newMutual(3, 1, 1.0);
    const uint32_t inner[] = {1};
    sp.eliminate(inner, 1);
    // A = -4, X = -0.25 toward every boundary node 3, 0, 2
    EXPECT_EQ((Entries{{3, 0.25}, {2, 0.25}}), rowOf(sp, 0));
    EXPECT_EQ((Entries{{3, 0.25}, {0, 0.25}}), rowOf(sp, 2));
    EXPECT_EQ((Entries{{0, 0.25}, {2, 0.25}}), rowOf(sp, 3));
}

TEST(MatSparse, GroupWithoutBoundaryOnlyEmptiesItsRows)
{
    // nodes 1 and 2 couple only to each other: a floating piece
    MatSparse sp;
    sp.init(4);
    sp.newMutual(1, 2, 3.0);
    sp.newMutual(2, 1, 3.0);
    sp.newMutual(0, 3, 1.0);
    sp.newMutual(3, 0, 1.0);
    const uint32_t inner[] = {1, 2};
    sp.eliminate(inner, 2);
    EXPECT_EQ(0u, sp.getRow(1).size());
    EXPECT_EQ(0u, sp.getRow(2).size());
    EXPECT_EQ((Entries{{3, 1.0}}), rowOf(sp, 0));
    EXPECT_EQ((Entries{{0, 1.0}}), rowOf(sp, 3));

    // the matrix stays usable: a later group works as before
    fillChain(sp);
    const uint32_t mid[] = {1};
    sp.eliminate(mid, 1);
    EXPECT_EQ((Entries{{2, 0.5}}), rowOf(sp, 0));
}

TEST(MatSparse, GroupEliminationSumsOverGroupInPositionOrder)
{
    // boundary node 0 couples to group nodes 1 and 2 (group order 2, 1);
    // its entry toward 3 is M[0][3] + ((0 - X[2][3] a) - X[1][3] b)
    MatSparse sp;
    sp.init(4);
    auto link = [&](uint32_t a, uint32_t b, double w) {
        sp.newMutual(a, b, w);
        sp.newMutual(b, a, w);
    };
    link(0, 1, 0.3);
    link(0, 2, 0.7);
    link(1, 2, 1.1);
    link(1, 3, 0.9);
    link(2, 3, 0.2);
    link(0, 3, 0.05);
    const uint32_t inner[] = {2, 1};
    sp.eliminate(inner, 2);

    // reference with the kernel's arithmetic: A rows in group order 2, 1,
    // boundary order 0, 3 (row 2 lists 0 first)
    double a00 = (0.0 - 0.7 - 1.1) - 0.2, a01 = 1.1;
    double a10 = 1.1, a11 = (0.0 - 0.3 - 1.1) - 0.9;
    double inv0 = 1.0 / a00;
    double u01 = a01 * inv0;
    double p1 = a11 - u01 * a10;
    double inv1 = 1.0 / p1;
    double x[2][2] = {{0.7, 0.2}, {0.3, 0.9}};
    for (int c = 0; c < 2; ++c) {
        x[0][c] = x[0][c] * inv0;
        x[1][c] = (x[1][c] - x[0][c] * a10) * inv1;
        x[0][c] = x[0][c] - x[1][c] * u01;
    }
    double s03 = (0.0 - x[0][1] * 0.7) - x[1][1] * 0.3; // position order
    double s30 = (0.0 - x[0][0] * 0.2) - x[1][0] * 0.9;
    EXPECT_EQ((Entries{{3, 0.05 + s03}}), rowOf(sp, 0));
    EXPECT_EQ((Entries{{0, 0.05 + s30}}), rowOf(sp, 3));
}

TEST(MatSparse, NodeAndGroupEliminationAgreeWithDenseReference)
{
    const uint32_t side = 5, n = side * side;
    const std::vector<uint32_t> inner = {6, 7, 8, 11, 12, 13, 16, 17, 18};

    MatSparse byNode;
    std::vector<double> full = fillGrid(byNode, side);
    for (uint32_t id : inner) {
        byNode.eliminate(id);
    }
    MatSparse byGroup;
    fillGrid(byGroup, side);
    byGroup.eliminate(inner.data(), static_cast<uint32_t>(inner.size()));

    std::vector<double> ref = denseSchur(full, n, inner);
    expectRowsMatch(byNode, ref, n, 1e-13);
    expectRowsMatch(byGroup, ref, n, 1e-13);
    for (uint32_t id : inner) {
        EXPECT_EQ(0u, byNode.getRow(id).size());
        EXPECT_EQ(0u, byGroup.getRow(id).size());
    }
    // row sums stay zero: the implied diagonals match the reference too
    for (uint32_t i = 0; i < n; ++i) {
        double sum = 0.0;
        const MatRow& row = byGroup.getRow(i);
        for (uint32_t k = 0; k < row.size(); ++k) sum += row[k].second;
        if (row.size() != 0) {
            EXPECT_NEAR(-ref[i * n + i], sum, 1e-12) << i;
        }
    }
}

TEST(MatSparse, GroupsOfSeveralSizesReuseTheScratch)
{
    // a large group first, then smaller and odd-sized ones on a new zone
    const uint32_t side = 6, n = side * side;
    MatSparse sp;
    fillGrid(sp, side);
    std::vector<uint32_t> big;
    for (uint32_t r = 1; r < 5; ++r)
        for (uint32_t c = 1; c < 5; ++c) big.push_back(r * side + c);
    sp.eliminate(big.data(), static_cast<uint32_t>(big.size()));

    std::vector<double> full = fillGrid(sp, side);
    const std::vector<uint32_t> a = {7, 8, 9}, b = {14, 20};
    sp.eliminate(a.data(), 3);
    sp.eliminate(b.data(), 2);
    std::vector<uint32_t> both = a;
    both.insert(both.end(), b.begin(), b.end());
    expectRowsMatch(sp, denseSchur(full, n, both), n, 1e-13);
}

TEST(MatSparse, InitRegrowsRowArrayOnlyUpwardsAndKeepsRowStorage)
{
    MatSparse sp;
    sp.init(1536);
    for (uint32_t k = 0; k < 40; ++k) sp.newMutual(0, k + 1, 1.0);
    sp.init(2000);
    EXPECT_EQ(2000u, sp.getSize());

    // every row is a fresh one of capacity 32, row 0 included: it holds 32
    // entries in place and moves its storage at the 33rd
    for (uint32_t i : {0u, 1999u}) {
        EXPECT_EQ(0u, sp.getRow(i).size());
        for (uint32_t k = 0; k < 32; ++k) sp.newMutual(i, k + 1, 1.0);
        const vpairf* storage = sp.getRow(i).getData();
        sp.newMutual(i, 33, 1.0);
        EXPECT_NE(storage, sp.getRow(i).getData()) << i;
    }
    const vpairf* grown = sp.getRow(1999).getData();

    const MatRow* array = &sp.getRow(0);
    sp.init(1091);
    EXPECT_EQ(1091u, sp.getSize());
    EXPECT_EQ(array, &sp.getRow(0));
    EXPECT_EQ(0u, sp.getRow(1090).size());
    sp.init(2000);
    EXPECT_EQ(0u, sp.getRow(1999).size());
    EXPECT_EQ(grown, sp.getRow(1999).getData()); // grown storage kept
}
