#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "matrix/MatBlock.h"
#include "tests/matrix/ResidentPages.h"

// Reaches the private step that no public call can reach with an empty clot.
class MatBlockTestPeer {
public:
    static void normClot(MatBlock& mb, uint32_t i) { mb.normClot(i); }
};

namespace {

typedef std::vector<double> Block; // real columns only, row by row

// The block of clot i toward clot j (the self block when i == j), opened as
// the net's block matrix does it; values are added into the real columns.
double* openBlock(MatBlock& mb, uint32_t i, uint32_t j)
{
    MatClot& clot = mb.getClot(i);
    mb.buildMap(clot);
    double* block = (i == j) ? mb.accessSelf(clot) : mb.accessMutual(clot, j);
    mb.clearMap();
    return block;
}

void addBlock(MatBlock& mb, uint32_t i, uint32_t j, const Block& values)
{
    double* block = openBlock(mb, i, j);
    uint32_t r = mb.getClotSize(i), c = mb.getClotSize(j), t = ceil2(c);
    ASSERT_EQ(r * c, values.size());
    for (uint32_t a = 0; a < r; ++a)
        for (uint32_t b = 0; b < c; ++b) block[a * t + b] += values[a * c + b];
}

// The listed block of clot i toward j, or null.
const double* findBlock(const MatBlock& mb, uint32_t i, uint32_t j)
{
    const BsVector<MatNbr>& nbrs = mb.getNbrs(i);
    for (uint32_t k = 0; k < nbrs.size(); ++k) {
        if (nbrs[k].id_ == j) return nbrs[k].block_;
    }
    return nullptr;
}

Block readBlock(MatBlock& mb, uint32_t i, uint32_t j)
{
    const double* block = (i == j) ? mb.accessSelf(mb.getClot(i)) : findBlock(mb, i, j);
    Block out;
    if (!block) return out;
    uint32_t r = mb.getClotSize(i), c = mb.getClotSize(j), t = ceil2(c);
    for (uint32_t a = 0; a < r; ++a)
        for (uint32_t b = 0; b < c; ++b) out.push_back(block[a * t + b]);
    return out;
}

std::vector<uint32_t> nbrIds(const MatBlock& mb, uint32_t i)
{
    std::vector<uint32_t> out;
    const BsVector<MatNbr>& nbrs = mb.getNbrs(i);
    for (uint32_t k = 0; k < nbrs.size(); ++k) out.push_back(nbrs[k].id_);
    return out;
}

// 0 - 1 - 2, one node each, couplings 1.0 in both directions.
void fillChain(MatBlock& mb)
{
    mb.init(3);
    for (uint32_t i = 0; i < 3; ++i) mb.initClot(i, 1);
    addBlock(mb, 0, 1, {1.0});
    addBlock(mb, 1, 0, {1.0});
    addBlock(mb, 1, 2, {1.0});
    addBlock(mb, 2, 1, {1.0});
}

// A symmetric coupling network over clots of the given sizes, entered in
// both directions; returns the full dense matrix with diagonals.
std::vector<double> fillNetwork(MatBlock& mb, const std::vector<uint32_t>& sizes,
                                const std::vector<std::pair<uint32_t, uint32_t>>& links)
{
    std::vector<uint32_t> start(1, 0);
    for (uint32_t s : sizes) start.push_back(start.back() + s);
    uint32_t total = start.back();
    std::vector<double> full(total * total, 0.0);
    mb.init(static_cast<uint32_t>(sizes.size()));
    for (uint32_t i = 0; i < sizes.size(); ++i) mb.initClot(i, sizes[i]);

    auto couple = [&](uint32_t ci, uint32_t cj) {
        Block fwd(sizes[ci] * sizes[cj]), back(sizes[cj] * sizes[ci]);
        for (uint32_t a = 0; a < sizes[ci]; ++a) {
            for (uint32_t b = 0; b < sizes[cj]; ++b) {
                uint32_t ga = start[ci] + a, gb = start[cj] + b;
                double w = (ga == gb) ? 0.0 : 0.5 + 0.1 * ((ga * 5 + gb * 3 + ga * gb) % 7);
                if (ci == cj && gb < ga) w = full[gb * total + ga];
                fwd[a * sizes[cj] + b] = w;
                back[b * sizes[ci] + a] = w;
                full[ga * total + gb] = full[gb * total + ga] = w;
            }
        }
        addBlock(mb, ci, cj, fwd);
        if (ci != cj) addBlock(mb, cj, ci, back);
    };
    for (uint32_t i = 0; i < sizes.size(); ++i) couple(i, i);
    for (const auto& l : links) couple(l.first, l.second);
    for (uint32_t i = 0; i < total; ++i) {
        double d = 0.0;
        for (uint32_t k = 0; k < total; ++k) d -= full[i * total + k];
        full[i * total + i] = d;
    }
    return full;
}

void denseEliminate(std::vector<double>& m, uint32_t total, uint32_t from, uint32_t to)
{
    for (uint32_t p = from; p < to; ++p) {
        for (uint32_t i = 0; i < total; ++i) {
            if (i == p || m[i * total + p] == 0.0) continue;
            double f = m[i * total + p] / m[p * total + p];
            for (uint32_t k = 0; k < total; ++k) m[i * total + k] -= f * m[p * total + k];
        }
        for (uint32_t k = 0; k < total; ++k) m[p * total + k] = m[k * total + p] = 0.0;
    }
}

// Two large clots (600 nodes, blocks of 2.9 MB) of which only the listed
// rows carry couplings, a small clot and a single node: every live node is
// coupled to every other. With track, the large clots track their rows and
// every row is marked before anything is added into it. Row 50 of clot 1
// is marked but receives only zeros.
const uint32_t SPARSE_SIZES[] = {600, 600, 7, 1};
const std::vector<uint32_t> SPARSE_ROWS[] = {
    {3, 4, 40, 41, 300, 599}, {0, 1, 2, 50, 100, 598}, {0, 1, 2, 3, 4, 5, 6}, {0}};

void fillSparse(MatBlock& mb, bool track)
{
    mb.init(4);
    for (uint32_t c = 0; c < 4; ++c) mb.initClot(c, SPARSE_SIZES[c], track && c < 2);
    for (uint32_t c = 0; c < 4; ++c) {
        for (uint32_t d = 0; d < 4; ++d) {
            double* block = openBlock(mb, c, d);
            const uint32_t t = ceil2(SPARSE_SIZES[d]);
            for (uint32_t r : SPARSE_ROWS[c]) {
                mb.markRow(c, r);
                for (uint32_t k : SPARSE_ROWS[d]) {
                    const uint32_t u = c * 1000 + r, v = d * 1000 + k;
                    if (u == v) continue;
                    const bool empty = (c == 1 && r == 50) || (d == 1 && k == 50);
                    const uint32_t key = (u * 7 + v * 7) % 11 + (u + v) % 5;
                    block[r * t + k] += empty ? 0.0 : 0.3 + 0.37 * key;
                }
            }
        }
    }
}

// The bits of every real column of every listed block and self block.
std::vector<uint64_t> matrixBits(MatBlock& mb)
{
    std::vector<uint64_t> bits;
    for (uint32_t i = 0; i < mb.getNumClot(); ++i) {
        for (uint32_t j = 0; j < mb.getNumClot(); ++j) {
            Block values = readBlock(mb, i, j);
            bits.push_back(values.size());
            for (double v : values) {
                uint64_t b;
                std::memcpy(&b, &v, sizeof(b));
                bits.push_back(b);
            }
        }
    }
    return bits;
}

} // namespace

TEST(MatBlock, TrackedRowsGiveTheSameBlocksBitForBitAndMemoryOnlyWhereWritten)
{
    // the large tracked blocks hold memory for their written rows only (a
    // row of 600 doubles lies on at most two small pages), also through
    // compaction; nothing here reads the blocks whole, which would map
    // the unwritten pages too
    {
        MatBlock lean;
        fillSparse(lean, true);
        const double* self0 = lean.accessSelf(lean.getClot(0));
        const double* toward1 = findBlock(lean, 0, 1);
        EXPECT_LE(residentPages(self0, 600 * 600), 12);
        EXPECT_LE(residentPages(toward1, 600 * 600), 12);
        for (uint32_t c = 0; c < 3; ++c) lean.compact(c);
        // and the eight pages at the front where the kept rows move to
        EXPECT_LE(residentPages(self0, 600 * 600), 20);
        EXPECT_LE(residentPages(toward1, 600 * 600), 20);
    }

    MatBlock plain, tracked;
    fillSparse(plain, false);
    fillSparse(tracked, true);
    ASSERT_EQ(matrixBits(plain), matrixBits(tracked));

    // compaction of clot 0 narrows the blocks of clot 1 toward it in place:
    // every unwritten row of clot 1 reads zero afterwards, also where its
    // new place lies over a written row
    for (uint32_t c = 0; c < 3; ++c) {
        plain.compact(c);
        tracked.compact(c);
        ASSERT_EQ(matrixBits(plain), matrixBits(tracked)) << "after compacting " << c;
    }
    EXPECT_EQ(6u, tracked.getClotSize(0));
    EXPECT_EQ(5u, tracked.getClotSize(1)); // row 50 dropped

    for (uint32_t c = 0; c < 3; ++c) {
        plain.eliminate(c);
        tracked.eliminate(c);
    }
    EXPECT_EQ(matrixBits(plain), matrixBits(tracked));
    EXPECT_TRUE(std::isfinite(tracked.accessSelf(tracked.getClot(3))[0]));
}

TEST(MatBlock, PrefaultKeepsWhatWasWrittenAndTakesTheWholeBlock)
{
    MatBlock mb;
    mb.init(1);
    mb.initClot(0, 600, true);
    double* self = mb.accessSelf(mb.getClot(0));
    mb.markRow(0, 599);
    self[599 * 600 + 1] = 4.5;
    EXPECT_LE(residentPages(self, 600 * 600), 2);
    MatBlock::prefault(self, 600, 600);
    const long all = residentPages(self, 600 * 600);
    EXPECT_TRUE(all <= 2 || all >= 600 * 600 * 8 / sysconf(_SC_PAGESIZE)) << all;
    EXPECT_EQ(4.5, self[599 * 600 + 1]);
    EXPECT_EQ(0.0, self[599 * 600]);
    EXPECT_TRUE(mb.mayHoldRow(0, 599));
    EXPECT_FALSE(mb.mayHoldRow(0, 598));
}

TEST(MatBlock, ChainOfSingleNodeClotsCompactsAndEliminates)
{
    MatBlock mb;
    fillChain(mb);
    for (uint32_t i = 0; i < 3; ++i) mb.compact(i);
    EXPECT_EQ(Block{-1.0}, readBlock(mb, 0, 0));
    EXPECT_EQ(Block{-2.0}, readBlock(mb, 1, 1));
    EXPECT_EQ(Block{-1.0}, readBlock(mb, 2, 2));

    const double* self1 = mb.accessSelf(mb.getClot(1));
    const double* to0 = findBlock(mb, 1, 0);
    const double* to2 = findBlock(mb, 1, 2);
    mb.eliminate(1);
    EXPECT_EQ(-0.5, self1[0]); // factorised in place
    EXPECT_EQ(-0.5, to0[0]);   // normalised blocks
    EXPECT_EQ(-0.5, to2[0]);

    EXPECT_EQ(std::vector<uint32_t>{2}, nbrIds(mb, 0));
    EXPECT_EQ(std::vector<uint32_t>{0}, nbrIds(mb, 2));
    EXPECT_EQ(Block{0.5}, readBlock(mb, 0, 2));
    EXPECT_EQ(Block{0.5}, readBlock(mb, 2, 0));
    EXPECT_EQ(Block{-0.5}, readBlock(mb, 0, 0));
    EXPECT_EQ(Block{-0.5}, readBlock(mb, 2, 2));
    EXPECT_EQ(0u, mb.getClotSize(1));
    EXPECT_EQ(0u, mb.getNumNbr(1));
}

TEST(MatBlock, FreshBlocksAreZeroedAndAligned)
{
    MatBlock mb;
    mb.init(3);
    mb.initClot(0, 3);
    mb.initClot(1, 5);
    mb.initClot(2, 1);
    EXPECT_EQ(3u, mb.getNumClot());
    const double* self = mb.accessSelf(mb.getClot(1));
    for (uint32_t k = 0; k < 5 * 6; ++k) EXPECT_EQ(0.0, self[k]);
    double* mutual = openBlock(mb, 0, 1);
    for (uint32_t k = 0; k < 3 * 6; ++k) EXPECT_EQ(0.0, mutual[k]);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(mb.accessSelf(mb.getClot(i))) % 16);
    }
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(mutual) % 16);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(openBlock(mb, 2, 0)) % 16);

    // a second bracket finds the block already listed
    EXPECT_EQ(mutual, openBlock(mb, 0, 1));
    EXPECT_EQ(1u, mb.getNumNbr(0));
}

TEST(MatBlock, CompactWithAllDiagonalsNegativeOnlyWritesDiagonal)
{
    // row 0 of the self block: 1e16, 1 toward nodes 1 and 2 (odd size, pad);
    // d = ((0 - 0 - 1e16) - 1) then minus the left-to-right mutual row sums
    MatBlock mb;
    mb.init(3);
    mb.initClot(0, 3);
    mb.initClot(1, 1);
    mb.initClot(2, 2);
    addBlock(mb, 0, 0, {0.0, 1e16, 1.0, 1e16, 0.0, 2.0, 1.0, 2.0, 0.0});
    addBlock(mb, 0, 1, {1.0, 0.5, 0.25});
    addBlock(mb, 1, 0, {1.0, 0.5, 0.25});
    addBlock(mb, 0, 2, {1.0, 1.0, 0.0, 3.0, 4.0, 0.0});
    addBlock(mb, 2, 0, {1.0, 0.0, 4.0, 1.0, 3.0, 0.0});
    mb.compact(0);
    Block self = readBlock(mb, 0, 0);
    double d0 = ((((0.0 - 0.0) - 1e16) - 1.0) - 1.0) - (0.0 + 1.0 + 1.0);
    double d1 = (((0.0 - 1e16) - 0.0) - 2.0) - 0.5 - (0.0 + 0.0 + 3.0);
    double d2 = (((0.0 - 1.0) - 2.0) - 0.0) - 0.25 - (0.0 + 0.0 + 4.0);
    EXPECT_EQ((Block{d0, 1e16, 1.0, 1e16, d1, 2.0, 1.0, 2.0, d2}), self);
    EXPECT_NE(-1e16 - 4.0, d0); // the order of the sums shows
    EXPECT_EQ(3u, mb.getClotSize(0));
    EXPECT_EQ((Block{1.0, 0.5, 0.25}), readBlock(mb, 0, 1));
}

TEST(MatBlock, CompactDropsNodeWithoutCouplingInBothDirections)
{
    // clot 0 has three nodes; node 1 couples to nothing
    MatBlock mb;
    mb.init(2);
    mb.initClot(0, 3);
    mb.initClot(1, 3);
    addBlock(mb, 0, 0, {0.0, 0.0, 0.5, 0.0, 0.0, 0.0, 0.5, 0.0, 0.0});
    addBlock(mb, 0, 1, {1.0, 2.0, 3.0, 0.0, 0.0, 0.0, 4.0, 5.0, 6.0});
    addBlock(mb, 1, 0, {1.0, 0.0, 4.0, 2.0, 0.0, 5.0, 3.0, 0.0, 6.0});
    mb.compact(0);

    EXPECT_EQ(2u, mb.getClotSize(0));
    const double* self = mb.accessSelf(mb.getClot(0));
    EXPECT_EQ(-6.5, self[0]); // 2 x 2 at stride 2
    EXPECT_EQ(0.5, self[1]);
    EXPECT_EQ(0.5, self[2]);
    EXPECT_EQ(-15.5, self[3]);
    const double* fwd = findBlock(mb, 0, 1); // row 1 gone, stride 4 kept
    EXPECT_EQ((Block{1.0, 2.0, 3.0}), Block(fwd, fwd + 3));
    EXPECT_EQ((Block{4.0, 5.0, 6.0}), Block(fwd + 4, fwd + 7));
    EXPECT_EQ((Block{1.0, 4.0, 2.0, 5.0, 3.0, 6.0}), readBlock(mb, 1, 0)); // stride 2

    // the other clot now compacts against the narrowed block
    mb.compact(1);
    EXPECT_EQ((Block{-5.0, 0.0, 0.0, 0.0, -7.0, 0.0, 0.0, 0.0, -9.0}), readBlock(mb, 1, 1));
}

TEST(MatBlock, CompactOfClotWithoutCouplingUnlinksIt)
{
    MatBlock mb;
    mb.init(4);
    for (uint32_t i = 0; i < 4; ++i) mb.initClot(i, 1);
    addBlock(mb, 0, 3, {1.0});
    addBlock(mb, 3, 0, {1.0});
    addBlock(mb, 0, 1, {0.0}); // listed both ways, but zero
    addBlock(mb, 1, 0, {0.0});
    addBlock(mb, 0, 2, {2.0});
    addBlock(mb, 2, 0, {2.0});
    addBlock(mb, 2, 1, {0.0});
    addBlock(mb, 1, 2, {0.0});
    EXPECT_EQ((std::vector<uint32_t>{3, 1, 2}), nbrIds(mb, 0));
    mb.compact(1);
    EXPECT_EQ(0u, mb.getClotSize(1));
    EXPECT_EQ(0u, mb.getNumNbr(1));
    EXPECT_EQ((std::vector<uint32_t>{3, 2}), nbrIds(mb, 0));
    EXPECT_EQ((std::vector<uint32_t>{0}), nbrIds(mb, 2));

    // its size stays 0: eliminating it does nothing
    mb.eliminate(1);
    EXPECT_EQ((std::vector<uint32_t>{3, 2}), nbrIds(mb, 0));
}

TEST(MatBlock, CompactDropsZeroPositiveAndNaNDiagonals)
{
    MatBlock mb;
    mb.init(2);
    mb.initClot(0, 4);
    mb.initClot(1, 1);
    // node 0 coupled (+1), node 1 negative coupling (diag +1), node 2 NaN,
    // node 3 nothing
    addBlock(mb, 0, 1, {1.0, -1.0, std::nan(""), 0.0});
    addBlock(mb, 1, 0, {1.0, -1.0, std::nan(""), 0.0});
    mb.compact(0);
    EXPECT_EQ(1u, mb.getClotSize(0));
    EXPECT_EQ(Block{-1.0}, readBlock(mb, 0, 0));
    EXPECT_EQ(Block{1.0}, readBlock(mb, 0, 1));
    EXPECT_EQ(Block{1.0}, readBlock(mb, 1, 0));
}

TEST(MatBlock, EliminateWithoutNeighboursOnlyEmptiesTheClot)
{
    MatBlock mb;
    mb.init(2);
    mb.initClot(0, 2);
    mb.initClot(1, 1);
    addBlock(mb, 0, 0, {0.0, 1.0, 1.0, 0.0});
    mb.compact(0);
    Block before = readBlock(mb, 0, 0);
    const double* self = mb.accessSelf(mb.getClot(0));
    mb.eliminate(0);
    EXPECT_EQ(0u, mb.getClotSize(0));
    EXPECT_EQ(before, Block(self, self + 4)); // not factorised
    mb.eliminate(0);
    EXPECT_EQ(0u, mb.getClotSize(0));
}

TEST(MatBlock, EliminationsAgreeWithDenseSchurComplement)
{
    // sizes with odd counts (pad columns); clots 1 and 2 are not linked
    // until clot 0 goes, and clot 3 links to 0 and 2 only
    const std::vector<uint32_t> sizes = {3, 2, 5, 1};
    const std::vector<uint32_t> start = {0, 3, 5, 10, 11};
    const uint32_t total = 11;
    MatBlock mb;
    std::vector<double> full =
        fillNetwork(mb, sizes, {{0, 1}, {0, 2}, {0, 3}, {2, 3}});
    for (uint32_t i = 0; i < 4; ++i) mb.compact(i);

    auto check = [&](const std::vector<uint32_t>& live) {
        for (uint32_t i : live) {
            for (uint32_t j : live) {
                Block got = readBlock(mb, i, j);
                if (got.empty()) {
                    got.assign(sizes[i] * sizes[j], 0.0);
                }
                for (uint32_t a = 0; a < sizes[i]; ++a)
                    for (uint32_t b = 0; b < sizes[j]; ++b)
                        EXPECT_NEAR(full[(start[i] + a) * total + start[j] + b],
                                    got[a * sizes[j] + b], 1e-12)
                            << i << "->" << j << " " << a << "," << b;
            }
        }
    };
    check({0, 1, 2, 3});

    mb.eliminate(0);
    denseEliminate(full, total, 0, 3);
    EXPECT_EQ((std::vector<uint32_t>{2, 3}), nbrIds(mb, 1)); // fill-in
    EXPECT_EQ((std::vector<uint32_t>{3, 1}), nbrIds(mb, 2));
    check({1, 2, 3});

    mb.eliminate(2);
    denseEliminate(full, total, 5, 10);
    check({1, 3});
    EXPECT_EQ((std::vector<uint32_t>{3}), nbrIds(mb, 1));
}

TEST(MatBlock, EliminationFormsEachElementByOneProduct)
{
    // clot 0 of two nodes between clots 1 and 2 of one node each:
    // T = T + ((-b0 X0) - b1 X1)
    MatBlock mb;
    mb.init(3);
    mb.initClot(0, 2);
    mb.initClot(1, 1);
    mb.initClot(2, 1);
    addBlock(mb, 0, 0, {0.0, 0.3, 0.3, 0.0});
    addBlock(mb, 0, 1, {0.7, 0.2});
    addBlock(mb, 1, 0, {0.7, 0.2});
    addBlock(mb, 0, 2, {0.1, 0.9});
    addBlock(mb, 2, 0, {0.1, 0.9});
    addBlock(mb, 1, 2, {0.05});
    addBlock(mb, 2, 1, {0.05});
    for (uint32_t i = 0; i < 3; ++i) mb.compact(i);
    cdouble s00 = ((0.0 - 0.0) - 0.3) - (0.0 + 0.7) - (0.0 + 0.1);
    cdouble s11 = ((0.0 - 0.3) - 0.0) - (0.0 + 0.2) - (0.0 + 0.9);
    cdouble inv0 = 1.0 / s00;
    cdouble u = 0.3 * inv0;
    cdouble inv1 = 1.0 / (s11 - u * 0.3);
    auto solve = [&](double b0, double b1, double& x0, double& x1) {
        x0 = b0 * inv0;
        x1 = (b1 - x0 * 0.3) * inv1;
        x0 = x0 - x1 * u;
    };
    double p0, p1, q0, q1;
    solve(0.7, 0.2, p0, p1); // X toward 1
    solve(0.1, 0.9, q0, q1); // X toward 2
    cdouble d1 = (0.0 - 0.7 - 0.2) - 0.05;
    mb.eliminate(0);
    EXPECT_EQ(Block{0.05 + ((-0.7 * q0) - 0.2 * q1)}, readBlock(mb, 1, 2));
    EXPECT_EQ(Block{d1 + ((-0.7 * p0) - 0.2 * p1)}, readBlock(mb, 1, 1));
}

TEST(MatBlock, ClotOfTwoUnjoinedPiecesLinksNoNeighbourOfOneToTheOther)
{
    // clot 0 holds node a, coupled to clots 1 and 2, and node b, coupled
    // to clots 3 and 4, and nothing joins a and b: eliminating it couples
    // 1 with 2 and 3 with 4, and forms no block between the two pieces,
    // whose product would be zero term by term
    MatBlock mb;
    mb.init(5);
    mb.initClot(0, 2);
    for (uint32_t i = 1; i < 5; ++i) mb.initClot(i, 1);
    addBlock(mb, 0, 1, {0.7, 0.0});
    addBlock(mb, 1, 0, {0.7, 0.0});
    addBlock(mb, 0, 2, {0.4, 0.0});
    addBlock(mb, 2, 0, {0.4, 0.0});
    addBlock(mb, 0, 3, {0.0, 0.9});
    addBlock(mb, 3, 0, {0.0, 0.9});
    addBlock(mb, 0, 4, {0.0, 0.2});
    addBlock(mb, 4, 0, {0.0, 0.2});
    for (uint32_t i = 0; i < 5; ++i) mb.compact(i);
    mb.eliminate(0);

    EXPECT_EQ((std::vector<uint32_t>{2}), nbrIds(mb, 1));
    EXPECT_EQ((std::vector<uint32_t>{1}), nbrIds(mb, 2));
    EXPECT_EQ((std::vector<uint32_t>{4}), nbrIds(mb, 3));
    EXPECT_EQ((std::vector<uint32_t>{3}), nbrIds(mb, 4));

    // a series pair: 0.7 and 0.4 through the node of diagonal -1.1
    cdouble x = 0.4 * (1.0 / (0.0 - 0.7 - 0.4));
    EXPECT_EQ(Block{0.0 - 0.7 * x}, readBlock(mb, 1, 2));
    cdouble y = 0.2 * (1.0 / (0.0 - 0.9 - 0.2));
    EXPECT_EQ(Block{0.0 - 0.9 * y}, readBlock(mb, 3, 4));
}

TEST(MatBlock, FillInWhoseProductBackUnderflowsStillGetsItsBlockBack)
{
    // clot 0 holds node a, coupled to clots 1 and 3, and node b, coupled to
    // clot 2, joined by a coupling of 1e-130; clot 1's row reaches a with
    // 1.0, a's row reaches clot 1 with 1e-200 only (rows scaled apart, as
    // a port row is). Eliminating clot 0 forms the product of 1 toward 2
    // (about 1e-130), while the one back, about 1e-330, underflows term by
    // term and is not formed: clot 2 must still list clot 1, with a zero
    // block, for the lists to stay mutual and clot 1 to be eliminated
    MatBlock mb;
    mb.init(4);
    mb.initClot(0, 2);
    for (uint32_t i = 1; i < 4; ++i) mb.initClot(i, 1);
    addBlock(mb, 0, 0, {0.0, 1e-130, 1e-130, 0.0});
    addBlock(mb, 0, 1, {1e-200, 0.0});
    addBlock(mb, 1, 0, {1.0, 0.0});
    addBlock(mb, 0, 2, {0.0, 1.0});
    addBlock(mb, 2, 0, {0.0, 1.0});
    addBlock(mb, 0, 3, {1.0, 0.0});
    addBlock(mb, 3, 0, {1.0, 0.0});
    for (uint32_t i = 0; i < 4; ++i) mb.compact(i);
    mb.eliminate(0);

    for (uint32_t i = 1; i < 4; ++i) {
        for (uint32_t j = 1; j < 4; ++j) {
            if (i != j) {
                EXPECT_EQ(findBlock(mb, i, j) != nullptr, findBlock(mb, j, i) != nullptr)
                    << i << " and " << j;
            }
        }
    }
    ASSERT_NE(nullptr, findBlock(mb, 1, 2));
    EXPECT_NE(0.0, readBlock(mb, 1, 2)[0]);
    EXPECT_EQ(Block{0.0}, readBlock(mb, 2, 1));

    // clot 1 goes next: its neighbours all list it back
    mb.eliminate(1);
    EXPECT_EQ((std::vector<uint32_t>{3}), nbrIds(mb, 2));
    EXPECT_EQ((std::vector<uint32_t>{2}), nbrIds(mb, 3));
}

TEST(MatBlockDeath, InitClotOutOfRangeOrEmptyAborts)
{
    MatBlock mb;
    mb.init(2);
    EXPECT_DEATH(mb.initClot(2, 1), "Assertion .i < numClot_ && n > 0. failed");
    EXPECT_DEATH(mb.initClot(0, 0), "Assertion .i < numClot_ && n > 0. failed");
}

TEST(MatBlockDeath, CompactOfEmptiedClotAborts)
{
    MatBlock mb;
    fillChain(mb);
    mb.compact(0);
    mb.compact(1);
    mb.eliminate(1);
    EXPECT_DEATH(mb.compact(1), "Assertion .clot.n_ > 0. failed");
}

TEST(MatBlockDeath, CompactAgainstNeighbourWithoutBlockBackAborts)
{
    // clot 0 lists 1, but 1 does not list 0; node 1 of clot 0 is dropped
    MatBlock mb;
    mb.init(2);
    mb.initClot(0, 2);
    mb.initClot(1, 1);
    addBlock(mb, 0, 1, {1.0, 0.0});
    EXPECT_DEATH(mb.compact(0), "Assertion .mutual. failed");
}

TEST(MatBlockDeath, EliminateAgainstNeighbourWithoutBlockBackAborts)
{
    MatBlock mb;
    mb.init(2);
    mb.initClot(0, 1);
    mb.initClot(1, 1);
    addBlock(mb, 0, 1, {1.0});
    mb.compact(0);
    EXPECT_DEATH(mb.eliminate(0), "Assertion .mutual. failed");
}

TEST(MatBlockDeath, FillInTowardClotThatListsTheNeighbourOneWayAborts)
{
    // clots 1 and 2 both neighbour clot 0; clot 2 lists clot 1, which does
    // not list it back: the fill-in of 1 toward 2 finds the list broken
    MatBlock mb;
    mb.init(3);
    for (uint32_t i = 0; i < 3; ++i) mb.initClot(i, 1);
    for (uint32_t j = 1; j < 3; ++j) {
        addBlock(mb, 0, j, {1.0});
        addBlock(mb, j, 0, {1.0});
    }
    addBlock(mb, 2, 1, {0.5});
    for (uint32_t i = 0; i < 3; ++i) mb.compact(i);
    EXPECT_DEATH(mb.eliminate(0), "neighbour lists are mutual");
}

TEST(MatBlockDeath, UnlinkingFromNeighbourThatDoesNotListTheClotAborts)
{
    MatBlock mb;
    mb.init(2);
    mb.initClot(0, 1);
    mb.initClot(1, 1);
    addBlock(mb, 0, 1, {0.0});
    EXPECT_DEATH(mb.compact(0), "Assertion .i < nbrs_.size\\(\\). failed");
}

TEST(MatBlockDeath, NormalisingEmptyClotAborts)
{
    MatBlock mb;
    fillChain(mb);
    for (uint32_t i = 0; i < 3; ++i) mb.compact(i);
    mb.eliminate(1);
    EXPECT_DEATH(MatBlockTestPeer::normClot(mb, 1), "Assertion .n > 0. failed");
}

TEST(MatBlockDeath, DestroyingBeforeInitAborts)
{
    EXPECT_DEATH({ MatBlock mb; }, "Assertion .clots_. failed");
}
