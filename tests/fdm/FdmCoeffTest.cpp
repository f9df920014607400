// Tests of the zone collector: the fixed elimination orders, the turning of
// slots, port links and via links into rows, and the condensed zone matrix
// against a dense Schur complement of the same network.
#include "fdm/FdmCoeff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "fdm/FdmBcm.h"
#include "fdm/FdmInfo.h"
#include "fdm/FdmSplit.h"
#include "fdm/FdmVia.h"
#include "geometry/GeoZone.h"
#include "matrix/MatSparse.h"

namespace {

const uint32 NX = BS_ZONE_NX;
const uint32 NX1 = NX + 1;

uint32 node(uint32 ix, uint32 iy, uint32 nx = NX)
{
    return iy * (nx + 1) + ix;
}

cbool isInterior(uint32 id, uint32 nx)
{
    uint32 ix = id % (nx + 1);
    uint32 iy = id / (nx + 1);
    return id < (nx + 1) * (nx + 1) && ix >= 1 && ix < nx && iy >= 1 && iy < nx;
}

// An interior node that the zone's condensation removes: every one but
// those marked in keep (the seams of a zone over finer via zones).
cbool isEliminated(uint32 id, uint32 nx, const unsigned char* keep)
{
    return isInterior(id, nx) && (keep == nullptr || keep[id] == 0);
}

// A rectangle [x0, x1] x [y0, y1] of conductivity eps into zone z.
void addRect(GeoZone& z, int x0, int y0, int x1, int y1, double eps)
{
    z.newPoly(eps);
    z.addPoint(x0, y0);
    z.addPoint(x1, y0);
    z.addPoint(x1, y1);
    z.addPoint(x0, y1);
    z.finishPoly();
}

void setBounds(GeoZone& z, int x0, int x1, int y0, int y1)
{
    int b[4] = {x0, x1, y0, y1};
    z.setBound(b);
}

// One metal layer of one zone, without vias: enough for the collector.
struct OneZoneModel {
    explicit OneZoneModel(uint32 nx)
    {
        info.layers_ = new FdmLayer[1];
        info.layers_[0].dx_ = 10;
        info.layers_[0].umZ_ = 0.5;
        info.layers_[0].zRes_ = 500.0;
        info.zones_ = new FdmZoneInfo[1];
        info.zones_[0].geo_ = &geo;
        for (vuint32 d = 0; d < 4; ++d) {
            info.zones_[0].nbr_[d] = MAX32;
        }
        info.zones_[0].layer_ = 0;
        info.viaZones_ = info.zones_ + 1;
        info.numZone_ = 1;
        info.numLayer_ = 1;
        info.nx_ = nx;
        info.nxy_ = nx * nx;
        info.nn_ = (nx + 1) * (nx + 1);
        info.maxRate_ = 1;
        setBounds(geo, 0, 10 * nx, 0, 10 * nx);
    }
    GeoZone geo;
    FdmInfo info;
};

// The fill-time objects around one collector.
struct Collector {
    explicit Collector(const FdmInfo& info)
        : vias(info, split), bcm(info), coeff(bcm, vias, info)
    {
        vias.fill();
    }
    FdmSplit split;
    FdmVia vias;
    FdmBcm bcm;
    FdmCoeff coeff;
};

// The network the test enters, kept beside the collector as a dense matrix
// with zero row sums (long double), and its Schur complement onto the
// nodes that the collector keeps.
class Reference {
public:
    Reference(uint32 n, uint32 nx, const unsigned char* keep = nullptr)
        : n_(n), nx_(nx), keep_(keep), m_(n * n, 0.0L)
    {
    }

    // Link a-b of value v as the collector enters it.
    void link(uint32 a, uint32 b, long double v)
    {
        add(a, b, v);
        add(b, a, v);
    }
    // Port link: the grid row gets v, the port row a quarter of it.
    void port(uint32 a, uint32 p, long double v)
    {
        add(a, p, v);
        add(p, a, 0.25L * v);
    }

    // Eliminates every interior node that carries a coupling, but the kept
    // ones; a row left without couplings (a floating piece's last node) is
    // passed over.
    void condense()
    {
        for (vuint32 k = 0; k < n_; ++k) {
            if (!isEliminated(k, nx_, keep_)) {
                continue;
            }
            long double d = at(k, k);
            if (d == 0.0L) {
                continue;
            }
            std::vector<uint32_t> rows;
            std::vector<uint32_t> cols;
            for (vuint32 i = 0; i < n_; ++i) {
                if (i != k && at(i, k) != 0.0L) {
                    rows.push_back(i);
                }
                if (i != k && at(k, i) != 0.0L) {
                    cols.push_back(i);
                }
            }
            for (uint32_t i : rows) {
                long double f = at(i, k) / d;
                for (uint32_t j : cols) {
                    at(i, j) -= f * at(k, j);
                }
                at(i, k) = 0.0L;
            }
            for (uint32_t j : cols) {
                at(k, j) = 0.0L;
            }
            at(k, k) = 0.0L;
        }
    }

    long double at(uint32 i, uint32 j) const { return m_[static_cast<size_t>(i) * n_ + j]; }
    long double& at(uint32 i, uint32 j) { return m_[static_cast<size_t>(i) * n_ + j]; }

private:
    void add(uint32 a, uint32 b, long double v)
    {
        at(a, b) += v;
        at(a, a) -= v;
    }

    uint32 n_;
    uint32 nx_;
    const unsigned char* keep_;
    std::vector<long double> m_;
};

// Enters one link into the collector (both slots) and the reference.
void enterLink(FdmCoeff& c, Reference& r, uint32 a, uint32 b, double eps)
{
    uint8 dir = (b == a + 1) ? 1 : 3; // slot from a toward b
    c.addCoeff(a, eps, dir);
    c.addCoeff(b, eps, dir - 1);
    r.link(a, b, static_cast<long double>(eps * c.getUmZ()));
}

void enterPort(FdmCoeff& c, Reference& r, uint32 a, uint32 p, double eps)
{
    c.addPort(a, p, eps);
    r.port(a, p, static_cast<long double>(eps * c.getUmZ()));
}

// Cell (ix, iy) fully covered: its four side links of weight eps.
void enterCell(FdmCoeff& c, Reference& r, uint32 ix, uint32 iy, double eps, uint32 nx = NX)
{
    uint32 id = node(ix, iy, nx);
    enterLink(c, r, id, id + 1, eps);
    enterLink(c, r, id + nx + 1, id + nx + 2, eps);
    enterLink(c, r, id, id + nx + 1, eps);
    enterLink(c, r, id + 1, id + nx + 2, eps);
}

// Cells [cx0, cx1) x [cy0, cy1) with port 0 along x = cx0 and port 1 along
// x = cx1 when the wire reaches the zone's sides.
void enterWire(FdmCoeff& c, Reference& r, uint32 cx0, uint32 cx1, uint32 cy0, uint32 cy1,
               uint32 nx = NX)
{
    for (vuint32 iy = cy0; iy < cy1; ++iy) {
        for (vuint32 ix = cx0; ix < cx1; ++ix) {
            enterCell(c, r, ix, iy, 1.0, nx);
        }
    }
    uint32 nn = (nx + 1) * (nx + 1);
    for (vuint32 iy = cy0; iy <= cy1; ++iy) {
        cdouble w = (iy == cy0 || iy == cy1) ? 1.0 : 2.0;
        if (cx0 == 0) {
            enterPort(c, r, node(0, iy, nx), nn, w);
        }
        if (cx1 == nx) {
            enterPort(c, r, node(nx, iy, nx), nn + 1, w);
        }
    }
}

cbool hasNan(const MatSparse& m)
{
    for (vuint32 i = 0; i < m.getSize(); ++i) {
        const MatRow& row = m.getRow(i);
        for (vuint32 k = 0; k < row.size(); ++k) {
            if (std::isnan(row[k].second)) {
                return true;
            }
        }
    }
    return false;
}

// Every eliminated row empty, no entry toward an eliminated node, and every
// coupling of the kept nodes equal to the reference within rel.
void expectCondensedLike(const MatSparse& m, const Reference& ref, uint32 nx, double rel,
                         const unsigned char* keep = nullptr)
{
    ASSERT_FALSE(hasNan(m));
    for (vuint32 i = 0; i < m.getSize(); ++i) {
        const MatRow& row = m.getRow(i);
        if (isEliminated(i, nx, keep)) {
            EXPECT_EQ(row.size(), 0u) << "interior node " << i;
            continue;
        }
        std::set<uint32_t> seen;
        for (vuint32 k = 0; k < row.size(); ++k) {
            uint32 c = row[k].first;
            EXPECT_FALSE(isEliminated(c, nx, keep)) << "row " << i << " names interior " << c;
            EXPECT_TRUE(seen.insert(c).second) << "row " << i << " names " << c << " twice";
            long double want = ref.at(i, c);
            EXPECT_NEAR(row[k].second, static_cast<double>(want),
                        rel * std::fabs(static_cast<double>(want)))
                << "row " << i << " column " << c;
        }
        for (vuint32 c = 0; c < m.getSize(); ++c) {
            if (c != i && ref.at(i, c) != 0.0L && seen.count(c) == 0) {
                EXPECT_LT(std::fabs(static_cast<double>(ref.at(i, c))), 1e-12)
                    << "row " << i << " lacks column " << c;
            }
        }
    }
}

// Rows of the kept nodes, entry by entry.
std::vector<std::vector<vpairf>> keptRows(const MatSparse& m, uint32 nx)
{
    std::vector<std::vector<vpairf>> rows;
    for (vuint32 i = 0; i < m.getSize(); ++i) {
        std::vector<vpairf> row;
        if (!isInterior(i, nx)) {
            const MatRow& r = m.getRow(i);
            row.assign(r.getData(), r.getEnd());
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// ---- the fixed elimination orders of the 32 x 32 zone ----

TEST(FdmCoeffReduce, FirstOrderHoldsTwoStagesOfIndependentNodes)
{
    const uint32* r0 = FdmCoeff::getReduce0();
    ASSERT_EQ(FdmCoeff::getNumReduce0(), 384u);
    EXPECT_EQ(r0[0], 34u);
    EXPECT_EQ(r0[1], 36u);
    EXPECT_EQ(r0[2], 38u);

    // stage 1: iy and ix odd; stage 2: iy = 2 mod 4, ix odd; row by row
    for (vuint32 i = 0; i < 384; ++i) {
        uint32 ix = r0[i] % NX1;
        uint32 iy = r0[i] / NX1;
        EXPECT_TRUE(isInterior(r0[i], NX)) << i;
        EXPECT_EQ(ix % 2, 1u) << i;
        EXPECT_EQ(iy % 2 == 1, i < 256) << i;
        if (i >= 256) {
            EXPECT_EQ(iy % 4, 2u) << i;
        }
        if (i != 0 && i != 256) {
            EXPECT_LT(r0[i - 1], r0[i]) << i;
        }
    }

    // no two nodes of one stage are grid neighbours
    for (vuint32 s = 0; s < 2; ++s) {
        std::set<uint32_t> stage(r0 + 256 * s, r0 + (s == 0 ? 256 : 384));
        for (uint32_t id : stage) {
            EXPECT_EQ(stage.count(id + 1) + stage.count(id + NX1), 0u) << id;
        }
    }
}

TEST(FdmCoeffReduce, SecondOrderHoldsSeparatorLinesOfGrowingLength)
{
    const uint32* r1 = FdmCoeff::getReduce1();
    uint32 n = FdmCoeff::getNumReduce1();
    ASSERT_EQ(n, 704u);
    EXPECT_EQ(r1[0], 35u);
    EXPECT_EQ(r1[1], 68u);
    EXPECT_EQ(r1[2], 101u);
    EXPECT_EQ(r1[3], 0u);
    EXPECT_EQ(r1[n - 3], 1006u);
    EXPECT_EQ(r1[n - 2], 1039u);
    EXPECT_EQ(r1[n - 1], 0u);

    // split into groups at the zeros
    std::vector<std::vector<uint32_t>> groups(1);
    for (vuint32 i = 0; i < n; ++i) {
        if (r1[i] == 0) {
            groups.push_back({});
        } else {
            groups.back().push_back(r1[i]);
        }
    }
    groups.pop_back(); // after the closing 0
    ASSERT_EQ(groups.size(), 127u);

    // sizes by stage: 64 columns of 3; per 8 x 8 block 3, 3, 7; per
    // 16 x 16 block 7, 7, 15; for the zone 15, 15, 31
    std::vector<uint32_t> sizeCount(32, 0);
    for (vuint32 g = 0; g < groups.size(); ++g) {
        ++sizeCount[groups[g].size()];
        uint32 k = g < 64 ? 2 : (g - 64) % 3;
        uint32 half = g < 64 ? 3 : g < 112 ? 3 : g < 124 ? 7 : 15;
        EXPECT_EQ(groups[g].size(), k == 2 ? (g < 64 ? 3 : 2 * half + 1) : half) << g;
    }
    EXPECT_EQ(sizeCount[3], 96u);
    EXPECT_EQ(sizeCount[7], 24u);
    EXPECT_EQ(sizeCount[15], 6u);
    EXPECT_EQ(sizeCount[31], 1u);
    EXPECT_EQ(sizeCount[3] + sizeCount[7] + sizeCount[15] + sizeCount[31], 127u);

    // every group is a straight run of neighbouring interior nodes
    for (const std::vector<uint32_t>& g : groups) {
        ASSERT_GE(g.size(), 3u);
        uint32 step = g[1] - g[0];
        EXPECT_TRUE(step == 1 || step == NX1) << g[0];
        for (vuint32 k = 0; k < g.size(); ++k) {
            EXPECT_TRUE(isInterior(g[k], NX)) << g[k];
            if (k > 0) {
                EXPECT_EQ(g[k] - g[k - 1], step) << g[k];
            }
        }
    }

    // the last three cut the whole zone: row 16 in two halves, column 16
    const std::vector<uint32_t>& row0 = groups[124];
    const std::vector<uint32_t>& row1 = groups[125];
    const std::vector<uint32_t>& col = groups[126];
    EXPECT_EQ(row0.front(), node(1, 16));
    EXPECT_EQ(row0.back(), node(15, 16));
    EXPECT_EQ(row1.front(), node(17, 16));
    EXPECT_EQ(row1.back(), node(31, 16));
    EXPECT_EQ(col.front(), node(16, 1));
    EXPECT_EQ(col.back(), node(16, 31));
}

TEST(FdmCoeffReduce, BothOrdersTogetherNameEveryInteriorNodeOnce)
{
    std::vector<uint32_t> count(NX1 * NX1, 0);
    for (vuint32 i = 0; i < FdmCoeff::getNumReduce0(); ++i) {
        ++count[FdmCoeff::getReduce0()[i]];
    }
    vuint32 ids = 0;
    for (vuint32 i = 0; i < FdmCoeff::getNumReduce1(); ++i) {
        uint32 e = FdmCoeff::getReduce1()[i];
        if (e != 0) {
            ++count[e];
            ++ids;
        }
    }
    EXPECT_EQ(ids, 577u);
    for (vuint32 id = 0; id < NX1 * NX1; ++id) {
        EXPECT_EQ(count[id], isInterior(id, NX) ? 1u : 0u) << id;
    }
}

// ---- sizes ----

TEST(FdmCoeffInit, ZoneWithoutViaGroupsHasGridAndPortRows)
{
    OneZoneModel model(NX);
    Collector col(model.info);
    col.coeff.init(0);
    EXPECT_EQ(col.coeff.getMatrix().getSize(), 1091u);
    for (vuint32 id = 0; id < 1089; ++id) {
        ASSERT_EQ(col.coeff.isVital(id), false);
        for (vuint32 d = 0; d < 8; ++d) {
            ASSERT_EQ(col.coeff.getCoeff(id, d), 0.0);
        }
    }
}

// ---- slots, port links and via links into rows ----

TEST(FdmCoeffTransBcm, SlotsBecomeRowEntriesAfterTheMergedPortEntries)
{
    // nx = 4: the nodes of the lower side are never eliminated
    OneZoneModel model(4);
    Collector col(model.info);
    FdmCoeff& c = col.coeff;
    c.init(0);
    c.setUmZ(2.0);
    c.addPort(1, 25, 0.5);
    c.addCoeff(1, 3.0, 1);
    c.addCoeff(2, 3.0, 0);
    c.addPort(1, 25, 0.25);
    c.addCoeff(1, 5.0, 0);
    c.addCoeff(0, 5.0, 1);
    c.addPort(2, 26, 0.0); // a zero weight enters nothing
    c.transBcm(0);

    const MatRow& r1 = c.getMatrix().getRow(1);
    ASSERT_EQ(r1.size(), 3u);
    EXPECT_EQ(r1[0].first, 25u);
    EXPECT_EQ(r1[0].second, 1.5); // (0.5 + 0.25) * 2
    EXPECT_EQ(r1[1].first, 0u);   // slot 0 (-x) before slot 1 (+x)
    EXPECT_EQ(r1[1].second, 10.0);
    EXPECT_EQ(r1[2].first, 2u);
    EXPECT_EQ(r1[2].second, 6.0);

    const MatRow& p0 = c.getMatrix().getRow(25);
    ASSERT_EQ(p0.size(), 1u);
    EXPECT_EQ(p0[0].first, 1u);
    EXPECT_EQ(p0[0].second, 0.375); // a quarter of each, summed

    const MatRow& r2 = c.getMatrix().getRow(2);
    ASSERT_EQ(r2.size(), 1u);
    EXPECT_EQ(r2[0].first, 1u);
    EXPECT_EQ(c.getMatrix().getRow(26).size(), 0u);
    EXPECT_FALSE(c.isVital(3));
}

TEST(FdmCoeffTransBcm, NanSlotStillGivesAnEntry)
{
    OneZoneModel model(4);
    Collector col(model.info);
    FdmCoeff& c = col.coeff;
    c.init(0);
    c.setUmZ(1.0);
    c.addCoeff(3, std::nan(""), 1);
    c.addCoeff(4, 0.0, 0); // marks 4 vital, enters no entry
    c.transBcm(0);
    const MatRow& r3 = c.getMatrix().getRow(3);
    ASSERT_EQ(r3.size(), 1u);
    EXPECT_EQ(r3[0].first, 4u);
    EXPECT_TRUE(std::isnan(r3[0].second));
    EXPECT_TRUE(c.isVital(4));
    EXPECT_EQ(c.getMatrix().getRow(4).size(), 0u);
}

// ---- the condensed zone against a dense Schur complement ----

TEST(FdmCoeffTransBcm, TwoByTwoZoneEliminatesOnlyItsCentre)
{
    OneZoneModel model(2);
    Collector col(model.info);
    FdmCoeff& c = col.coeff;
    c.init(0);
    c.setUmZ(1.0);
    Reference ref(c.getMatrix().getSize(), 2);
    enterWire(c, ref, 0, 2, 0, 2, 2);
    c.transBcm(0);
    ref.condense();
    EXPECT_EQ(c.getMatrix().getRow(4).size(), 0u);
    for (uint32 id : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u}) {
        EXPECT_GT(c.getMatrix().getRow(id).size(), 0u) << id;
    }
    expectCondensedLike(c.getMatrix(), ref, 2, 1e-13);
}

TEST(FdmCoeffTransBcm, CentreWithoutCouplingIsNotEliminated)
{
    OneZoneModel model(2);
    Collector col(model.info);
    FdmCoeff& c = col.coeff;
    c.init(0);
    c.setUmZ(1.0);
    Reference ref(c.getMatrix().getSize(), 2);
    enterLink(c, ref, 0, 1, 1.0);
    enterLink(c, ref, 1, 2, 2.0);
    c.transBcm(0);
    const MatRow& r1 = c.getMatrix().getRow(1);
    ASSERT_EQ(r1.size(), 2u);
    EXPECT_EQ(r1[0].second, 1.0);
    EXPECT_EQ(r1[1].second, 2.0);
    EXPECT_FALSE(c.isVital(4));
}

TEST(FdmCoeffTransBcm, FullStandardZoneMatchesDenseSchurComplement)
{
    OneZoneModel model(NX);
    Collector col(model.info);
    FdmCoeff& c = col.coeff;
    c.init(0);
    c.setUmZ(1.0);
    Reference ref(c.getMatrix().getSize(), NX);
    enterWire(c, ref, 0, NX, 0, NX);
    c.transBcm(0);
    ref.condense();
    expectCondensedLike(c.getMatrix(), ref, NX, 1e-10);
}

TEST(FdmCoeffTransBcm, RowByRowOrderOfOtherZoneSizesMatchesDenseSchurComplement)
{
    OneZoneModel model(7);
    Collector col(model.info);
    FdmCoeff& c = col.coeff;
    c.init(0);
    c.setUmZ(1.0);
    Reference ref(c.getMatrix().getSize(), 7);
    enterWire(c, ref, 0, 7, 1, 6, 7);
    c.transBcm(0);
    ref.condense();
    expectCondensedLike(c.getMatrix(), ref, 7, 1e-12);
}

// Cells left out at random: holes, islands, groups with one vital node or
// none, pieces that the separators cut off.
TEST(FdmCoeffTransBcm, PatchyZoneMatchesDenseSchurComplement)
{
    for (uint32 seed : {1u, 7u, 12345u}) {
        OneZoneModel model(NX);
        Collector col(model.info);
        FdmCoeff& c = col.coeff;
        c.init(0);
        c.setUmZ(1.0);
        Reference ref(c.getMatrix().getSize(), NX);
        vuint32 state = seed;
        for (vuint32 iy = 0; iy < NX; ++iy) {
            for (vuint32 ix = 0; ix < NX; ++ix) {
                state = state * 1103515245u + 12345u;
                if ((state >> 16) % 100 < 55) {
                    enterCell(c, ref, ix, iy, 1.0 + (state >> 20) % 7);
                }
            }
        }
        for (vuint32 iy = 0; iy <= NX; ++iy) {
            enterPort(c, ref, node(0, iy), 1089, 1.0);
            enterPort(c, ref, node(NX, iy), 1090, 1.0);
        }
        c.transBcm(0);
        ref.condense();
        SCOPED_TRACE(seed);
        expectCondensedLike(c.getMatrix(), ref, NX, 1e-9);
    }
}

// ---- conductor that reaches nothing outside the zone's interior ----

struct FloatingCase {
    const char* name;
    uint32 cx0, cx1, cy0, cy1; // the floating cells
};

// A wire joins the two ports across the zone (cells rows 4 and 5); beside
// it lies a piece of conductor that touches nothing else. Its last nodes
// meet in one separator group, alone or with nodes of the wire; that group
// block is singular for them. The kept rows must be those of the zone
// without the piece, value for value.
TEST(FdmCoeffFloating, FloatingPieceLeavesTheCondensedZoneUnchanged)
{
    const FloatingCase cases[] = {
        {"square inside a block", 20, 24, 20, 24},
        {"square across the central column", 14, 18, 20, 24},
        {"square across the central row and column", 14, 18, 14, 18},
        {"single cell beside the first column group", 1, 2, 1, 2},
        {"long bar across every column separator", 1, 31, 10, 11},
    };
    OneZoneModel model(NX);
    Collector plain(model.info);
    plain.coeff.init(0);
    plain.coeff.setUmZ(1.0);
    Reference plainRef(plain.coeff.getMatrix().getSize(), NX);
    enterWire(plain.coeff, plainRef, 0, NX, 4, 6);
    plain.coeff.transBcm(0);
    std::vector<std::vector<vpairf>> want = keptRows(plain.coeff.getMatrix(), NX);
    plainRef.condense();
    expectCondensedLike(plain.coeff.getMatrix(), plainRef, NX, 1e-10);

    for (const FloatingCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        Collector col(model.info);
        FdmCoeff& c = col.coeff;
        c.init(0);
        c.setUmZ(1.0);
        Reference ref(c.getMatrix().getSize(), NX);
        enterWire(c, ref, 0, NX, 4, 6);
        for (vuint32 iy = fc.cy0; iy < fc.cy1; ++iy) {
            for (vuint32 ix = fc.cx0; ix < fc.cx1; ++ix) {
                enterCell(c, ref, ix, iy, 3.0);
            }
        }
        c.transBcm(0);
        EXPECT_FALSE(hasNan(c.getMatrix()));
        EXPECT_EQ(keptRows(c.getMatrix(), NX), want);
        for (vuint32 id = 0; id < 1091; ++id) {
            if (isInterior(id, NX)) {
                EXPECT_EQ(c.getMatrix().getRow(id).size(), 0u) << id;
            }
        }
    }
}

// A node whose only link went with an earlier elimination has an empty
// row when its group comes; the other members of the group belong to the
// wire.
TEST(FdmCoeffFloating, GroupMemberWithEmptyRowIsPassedOver)
{
    OneZoneModel model(NX);
    Collector plain(model.info);
    plain.coeff.init(0);
    plain.coeff.setUmZ(1.0);
    Reference plainRef(plain.coeff.getMatrix().getSize(), NX);
    enterWire(plain.coeff, plainRef, 0, NX, 2, 4);
    plain.coeff.transBcm(0);

    Collector col(model.info);
    FdmCoeff& c = col.coeff;
    c.init(0);
    c.setUmZ(1.0);
    Reference ref(c.getMatrix().getSize(), NX);
    enterWire(c, ref, 0, NX, 2, 4);
    // (1,1) goes first, node by node; (2,1) then meets (2,2) and (2,3) of
    // the wire in the group of column 2, rows 1 to 3
    enterLink(c, ref, node(1, 1), node(2, 1), 1.0);
    c.transBcm(0);
    EXPECT_FALSE(hasNan(c.getMatrix()));
    EXPECT_EQ(keptRows(c.getMatrix(), NX), keptRows(plain.coeff.getMatrix(), NX));
}

// ---- via links ----

// Two metal layers and one via layer at the same pitch; one via cell over
// metal cell (3, 5).
struct ViaModel {
    ViaModel()
    {
        const int side = 10 * NX;
        for (GeoZone* z : {&metal0, &metal1, &via}) {
            setBounds(*z, 0, side, 0, side);
        }
        addRect(metal0, 0, 0, side, side, 1.0);
        addRect(metal1, 0, 0, side, side, 1.0);
        addRect(via, 30, 50, 40, 60, 2.0);

        info.layers_ = new FdmLayer[2];
        info.viaLayers_ = new FdmViaLayer[1];
        for (vuint32 l = 0; l < 2; ++l) {
            info.layers_[l].dx_ = 10;
            info.layers_[l].umZ_ = 0.5;
            info.layers_[l].zRes_ = 500.0;
        }
        info.viaLayers_[0].dx_ = 10;
        info.viaLayers_[0].umZ_ = 1.0;
        info.viaLayers_[0].zRes_ = 1000.0;
        info.viaLayers_[0].rate_[0] = info.viaLayers_[0].rate_[1] = 1;
        info.viaLayers_[0].rate2_[0] = info.viaLayers_[0].rate2_[1] = 1;
        info.zones_ = new FdmZoneInfo[3];
        const GeoZone* geos[3] = {&metal0, &metal1, &via};
        for (vuint32 z = 0; z < 3; ++z) {
            info.zones_[z].geo_ = geos[z];
            for (vuint32 d = 0; d < 4; ++d) {
                info.zones_[z].nbr_[d] = MAX32;
            }
            info.zones_[z].layer_ = z == 1 ? 1 : 0;
        }
        info.zones_[2].nbr_[0] = 0;
        info.zones_[2].nbr_[1] = 1;
        info.viaZones_ = info.zones_ + 2;
        info.numZone_ = 2;
        info.numViaZone_ = 1;
        info.numLayer_ = 2;
        info.numViaLayer_ = 1;
        info.nx_ = NX;
        info.nxy_ = NX * NX;
        info.nn_ = NX1 * NX1;
        info.maxRate_ = 1;
    }
    GeoZone metal0;
    GeoZone metal1;
    GeoZone via;
    FdmInfo info;
};

TEST(FdmCoeffVia, ViaLinkJoinsItsNodeToTheFourCornersOfItsMetalCell)
{
    ViaModel model;
    Collector col(model.info);
    FdmCoeff& c = col.coeff;
    c.init(0);
    EXPECT_EQ(c.getMatrix().getSize(), 2115u); // one via group
    ASSERT_EQ(col.vias.getGroupId(1) - col.vias.getGroupId(0), 1u);
    const FdmZGroup& group = col.vias.getGroup(col.vias.getGroupId(0));
    ASSERT_EQ(group.num_, 1u);
    const FdmZEntry* link = col.vias.getEntry(group.start_);
    ASSERT_EQ(link->ix_, 3u);
    ASSERT_EQ(link->iy_, 5u);
    uint32 viaNode = 1091 + link->node_;

    // the metal zone: the wire across it; the via joins (3,5)..(4,6)
    c.setUmZ(1.0);
    Reference ref(c.getMatrix().getSize(), NX);
    enterWire(c, ref, 0, NX, 0, NX);
    for (uint32 q : {168u, 169u, 201u, 202u}) {
        ref.link(q, viaNode, link->cond_);
    }
    c.transBcm(0);
    EXPECT_TRUE(c.isVital(168) && c.isVital(169) && c.isVital(201) && c.isVital(202));
    ref.condense();
    expectCondensedLike(c.getMatrix(), ref, NX, 1e-10);
    EXPECT_GT(c.getMatrix().getRow(viaNode).size(), 0u);
}

// An M1 zone of pitch 20 over four via zones of pitch 10 (rate 2), each
// under an M2 zone of its own; metal everywhere, and a cut over the whole
// of every via zone, so that the M1 zone uses its seams. nx cells per zone
// side.
struct CoarseViaModel {
    explicit CoarseViaModel(uint32 nx)
    {
        const int side = 20 * int(nx);
        const int half = 10 * int(nx);
        setBounds(metal[0], 0, side, 0, side);
        addRect(metal[0], 0, 0, side, side, 1.0);
        for (vuint32 q = 0; q < 4; ++q) {
            const int x0 = half * int(q % 2);
            const int y0 = half * int(q / 2);
            setBounds(metal[1 + q], x0, x0 + half, y0, y0 + half);
            addRect(metal[1 + q], x0, y0, x0 + half, y0 + half, 1.0);
            setBounds(via[q], x0, x0 + half, y0, y0 + half);
            addRect(via[q], x0, y0, x0 + half, y0 + half, 2.0);
        }

        info.layers_ = new FdmLayer[2];
        info.layers_[0] = {20, 0.5, 500.0};
        info.layers_[1] = {10, 0.5, 500.0};
        info.viaLayers_ = new FdmViaLayer[1];
        info.viaLayers_[0].dx_ = 10;
        info.viaLayers_[0].umZ_ = 1.0;
        info.viaLayers_[0].zRes_ = 1000.0;
        info.viaLayers_[0].rate_[0] = 2;
        info.viaLayers_[0].rate_[1] = 1;
        info.viaLayers_[0].rate2_[0] = 4;
        info.viaLayers_[0].rate2_[1] = 1;
        info.zones_ = new FdmZoneInfo[9];
        const uint32_t nbrs[5][4] = {{MAX32, MAX32, MAX32, MAX32},
                                     {MAX32, 2, MAX32, 3},
                                     {1, MAX32, MAX32, 4},
                                     {MAX32, 4, 1, MAX32},
                                     {3, MAX32, 2, MAX32}};
        for (vuint32 z = 0; z < 9; ++z) {
            info.zones_[z].geo_ = z < 5 ? &metal[z] : &via[z - 5];
            info.zones_[z].layer_ = (z >= 1 && z < 5) ? 1 : 0;
            for (vuint32 d = 0; d < 4; ++d) {
                info.zones_[z].nbr_[d] = z < 5 ? nbrs[z][d] : MAX32;
            }
            if (z >= 5) {
                info.zones_[z].nbr_[0] = 0;
                info.zones_[z].nbr_[1] = z - 4;
            }
        }
        info.viaZones_ = info.zones_ + 5;
        info.numZone_ = 5;
        info.numViaZone_ = 4;
        info.numLayer_ = 2;
        info.numViaLayer_ = 1;
        info.nx_ = nx;
        info.nxy_ = nx * nx;
        info.nn_ = (nx + 1) * (nx + 1);
        info.calcMaxRate();
    }
    GeoZone metal[5];
    GeoZone via[4];
    FdmInfo info;
};

TEST(FdmCoeffVia, CoarseZoneKeepsItsSeamsAndCouplesNoTwoViaZones)
{
    // 16 cells a side keep the dense reference small; the row by row order
    // passes over the seams as the fixed orders of 32 do
    const uint32 nx = 16;
    const uint32 nx1 = nx + 1;
    const uint32 nxy = nx * nx;
    CoarseViaModel model(nx);
    Collector col(model.info);
    FdmCoeff& c = col.coeff;
    c.init(0);
    const unsigned char* seams = col.bcm.getSeams();
    ASSERT_NE(seams, nullptr);
    uint32 numNode = c.getMatrix().getSize();
    ASSERT_EQ(numNode, nx1 * nx1 + 2 + 4 * nxy);

    // the metal zone: the wire across it, and the links of all four groups
    c.setUmZ(1.0);
    Reference ref(numNode, nx, seams);
    enterWire(c, ref, 0, nx, 0, nx, nx);
    uint32 g0 = col.vias.getGroupId(0);
    ASSERT_EQ(col.vias.getGroupId(1) - g0, 4u);
    vuint32 beside = 0; // links that touch the seam column or row
    for (vuint32 k = 0; k < 4; ++k) {
        const FdmZGroup& group = col.vias.getGroup(g0 + k);
        ASSERT_GT(group.num_, 0u);
        for (vuint32 e = group.start_; e < group.start_ + group.num_; ++e) {
            const FdmZEntry* link = col.vias.getEntry(e);
            uint32 b = node(link->ix_, link->iy_, nx);
            uint32 viaNode = nx1 * nx1 + 2 + k * nxy + link->node_;
            for (uint32 q : {b, b + 1, b + nx1, b + nx1 + 1}) {
                ref.link(q, viaNode, link->cond_);
                beside += seams[q];
            }
        }
    }
    EXPECT_GT(beside, 0u);
    c.transBcm(0);
    ref.condense();

    // the seam nodes stay with their couplings, the rest of the interior
    // goes, and the kept couplings are the Schur complement onto them
    for (vuint32 id = 0; id < nx1 * nx1; ++id) {
        if (seams[id] != 0) {
            EXPECT_TRUE(isInterior(id, nx)) << id;
            EXPECT_EQ(id % nx1 == nx / 2 || id / nx1 == nx / 2, true) << id;
            EXPECT_GT(c.getMatrix().getRow(id).size(), 0u) << id;
        }
    }
    expectCondensedLike(c.getMatrix(), ref, nx, 1e-10, seams);

    // no via node couples to a via node of another via zone
    uint32 first = nx1 * nx1 + 2;
    for (vuint32 i = first; i < numNode; ++i) {
        const MatRow& row = c.getMatrix().getRow(i);
        for (vuint32 k = 0; k < row.size(); ++k) {
            uint32 j = row[k].first;
            if (j >= first) {
                EXPECT_EQ((i - first) / (nxy), (j - first) / (nxy))
                    << "via node " << i << " couples to " << j;
            }
        }
    }
}
