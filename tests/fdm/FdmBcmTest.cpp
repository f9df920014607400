// Tests of the net's block matrix: node and clot maps, where zone couplings
// land, the fixed elimination order, and the port conductance against a
// dense reduction of the same network.
#include "fdm/FdmBcm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fdm/FdmInfo.h"
#include "fdm/FdmSplit.h"
#include "fdm/FdmVia.h"
#include "geometry/GeoZone.h"
#include "matrix/MatSparse.h"

// Reaches the private state of FdmBcm for the checks below.
class FdmBcmTest : public ::testing::Test {
protected:
    static void traceOrder(FdmBcm& bcm, BsVector<vuint32>* order) { bcm.order_ = order; }
    static const vpair16* localMap(const FdmBcm& bcm) { return bcm.localMap_; }
    static const vuint32* clotMap(const FdmBcm& bcm) { return bcm.clotMap_; }
    static uint32 numClot(const FdmBcm& bcm) { return bcm.numClot_; }
    static uint32 maxGroup(const FdmBcm& bcm) { return bcm.maxGroup_; }
    static uint32 numEdge(const FdmBcm& bcm) { return bcm.nbrClots_.getNumEdge(); }
    static double* self(FdmBcm& bcm, uint32 clot)
    {
        return bcm.matrix_.accessSelf(bcm.matrix_.getClot(clot));
    }
    static const double* mutual(const FdmBcm& bcm, uint32 clot, uint32 toward)
    {
        const BsVector<MatNbr>& nbrs = bcm.matrix_.getNbrs(clot);
        for (vuint32 i = 0; i < nbrs.size(); ++i) {
            if (nbrs[i].id_ == toward) {
                return nbrs[i].block_;
            }
        }
        return nullptr;
    }
};

namespace {

// A model of metal zones on one layer with the given neighbour lists and
// no geometry: enough for the clot numbering and the block matrix.
void buildModel(FdmInfo& info, uint32 nx, const std::vector<std::vector<uint32_t>>& nbrs,
                uint32 numVia = 0)
{
    uint32 numZone = static_cast<uint32_t>(nbrs.size());
    info.layers_ = new FdmLayer[1];
    info.layers_[0].dx_ = 10;
    info.layers_[0].umZ_ = 1.0;
    info.layers_[0].zRes_ = 1.0;
    info.viaLayers_ = nullptr;
    info.zones_ = new FdmZoneInfo[numZone + numVia];
    for (vuint32 z = 0; z < numZone; ++z) {
        info.zones_[z].geo_ = nullptr;
        info.zones_[z].layer_ = 0;
        for (vuint32 d = 0; d < 4; ++d) {
            info.zones_[z].nbr_[d] = nbrs[z][d];
        }
    }
    info.viaZones_ = info.zones_ + numZone;
    info.numZone_ = numZone;
    info.numViaZone_ = numVia;
    info.numLayer_ = 1;
    info.numViaLayer_ = 0;
    info.nx_ = nx;
    info.nxy_ = nx * nx;
    info.nn_ = (nx + 1) * (nx + 1);
    info.maxRate_ = 1;
}

// Metal layers of pitch 20 (M1) and 10 (M2) and one via layer of pitch 10
// between them: rate 2 toward M1, 1 toward M2.
void setTwoPitches(FdmInfo& info)
{
    info.layers_ = new FdmLayer[2];
    info.layers_[0] = {20, 1.0, 1.0};
    info.layers_[1] = {10, 1.0, 1.0};
    info.viaLayers_ = new FdmViaLayer[1];
    info.viaLayers_[0].dx_ = 10;
    info.viaLayers_[0].umZ_ = 1.0;
    info.viaLayers_[0].zRes_ = 1.0;
    info.viaLayers_[0].rate_[0] = 2;
    info.viaLayers_[0].rate_[1] = 1;
    info.viaLayers_[0].rate2_[0] = 4;
    info.viaLayers_[0].rate2_[1] = 1;
}

constexpr uint32_t M = MAX32;

// Neighbour lists of three layouts: one zone; two zones side by side (zone
// 0 left of zone 1); a 2 by 2 block (0 lower left, 1 lower right, 2 upper
// left, 3 upper right).
const std::vector<std::vector<uint32_t>> ONE_ZONE = {{M, M, M, M}};
const std::vector<std::vector<uint32_t>> TWO_ZONES = {{M, 1, M, M}, {0, M, M, M}};
const std::vector<std::vector<uint32_t>> BLOCK_2X2 = {
    {M, 1, M, 2}, {0, M, M, 3}, {M, 3, 0, M}, {2, M, 1, M}};

// Deterministic conductances in [1, 2).
class Values {
public:
    double next()
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return 1.0 + static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }

private:
    uint64_t state_ = 12345;
};

// The boundary grid nodes of a zone in walk order around it.
std::vector<uint32_t> ring(uint32 nx)
{
    uint32 w = nx + 1;
    std::vector<uint32_t> r;
    for (vuint32 ix = 0; ix < nx; ++ix) r.push_back(ix);              // bottom
    for (vuint32 iy = 0; iy < nx; ++iy) r.push_back(iy * w + nx);     // right
    for (vuint32 ix = nx; ix > 0; --ix) r.push_back(nx * w + ix);     // top
    for (vuint32 iy = nx; iy > 0; --iy) r.push_back(iy * w);          // left
    return r;
}

// One coupling of a zone matrix, entered in the rows of both nodes.
struct Link {
    uint32_t a;
    uint32_t b;
    double v;
};

// Builds a dense copy of the whole network while the zones are imported and
// reduces it to the port nodes by plain Gaussian elimination.
class DenseNet {
public:
    explicit DenseNet(const std::vector<uint32_t>& clotSize)
    {
        uint32_t n = 0;
        for (uint32_t s : clotSize) {
            offset_.push_back(n);
            n += s;
        }
        a_.assign(n, std::vector<double>(n, 0.0));
    }
    void add(uint32 clotA, uint32 r, uint32 clotB, uint32 s, double v)
    {
        a_[offset_[clotA] + r][offset_[clotB] + s] += v;
    }
    // Conductance between the single nodes of clots p0 and p1.
    double portCond(uint32 p0, uint32 p1)
    {
        uint32_t n = static_cast<uint32_t>(a_.size());
        for (uint32_t i = 0; i < n; ++i) {
            double d = 0.0;
            for (uint32_t k = 0; k < n; ++k) d -= (k == i ? 0.0 : a_[i][k]);
            a_[i][i] = d;
        }
        uint32_t q0 = offset_[p0];
        uint32_t q1 = offset_[p1];
        for (uint32_t k = 0; k < n; ++k) {
            if (k == q0 || k == q1 || a_[k][k] == 0.0) continue;
            for (uint32_t i = 0; i < n; ++i) {
                if (i == k || a_[i][k] == 0.0) continue;
                double f = a_[i][k] / a_[k][k];
                for (uint32_t j = 0; j < n; ++j) a_[i][j] -= f * a_[k][j];
            }
        }
        return a_[q0][q1];
    }

private:
    std::vector<uint32_t> offset_;
    std::vector<std::vector<double>> a_;
};

} // namespace

TEST_F(FdmBcmTest, TwoCellZoneMapsEveryNodeToItsClot)
{
    FdmInfo info;
    buildModel(info, 2, ONE_ZONE);
    FdmBcm bcm(info);
    const vpair16 expect[11] = {{4, 0}, {2, 0}, {5, 0}, {0, 0}, {MAX16, 0}, {1, 0},
                                {6, 0}, {3, 0}, {7, 0}, {8, 0}, {9, 0}};
    for (vuint32 i = 0; i < 11; ++i) {
        EXPECT_EQ(localMap(bcm)[i].first, expect[i].first) << "node " << i;
        if (expect[i].first != MAX16) {
            EXPECT_EQ(localMap(bcm)[i].second, expect[i].second) << "node " << i;
        }
    }
}

TEST_F(FdmBcmTest, SideNodesCountAlongTheSideInAscendingCoordinate)
{
    FdmInfo info;
    buildModel(info, 4, ONE_ZONE);
    FdmBcm bcm(info);
    const vpair16* map = localMap(bcm);
    for (vuint32 k = 1; k < 4; ++k) {
        EXPECT_EQ(map[k], vpair16(2, k - 1));          // lower side
        EXPECT_EQ(map[k * 5], vpair16(0, k - 1));      // left side
        EXPECT_EQ(map[k * 5 + 4], vpair16(1, k - 1));  // right side
        EXPECT_EQ(map[20 + k], vpair16(3, k - 1));     // upper side
    }
    EXPECT_EQ(map[0], vpair16(4, 0));
    EXPECT_EQ(map[4], vpair16(5, 0));
    EXPECT_EQ(map[20], vpair16(6, 0));
    EXPECT_EQ(map[24], vpair16(7, 0));
    EXPECT_EQ(map[25], vpair16(8, 0));
    EXPECT_EQ(map[26], vpair16(9, 0));
}

TEST_F(FdmBcmTest, OneZoneNumbersEightClotsThenThePorts)
{
    FdmInfo info;
    buildModel(info, 4, ONE_ZONE);
    FdmBcm bcm(info);
    EXPECT_EQ(bcm.getViaClot(), 8u);
    EXPECT_EQ(bcm.getPortClot(), 8u);
    EXPECT_EQ(bcm.getMatrix().getNumClot(), 10u);
    EXPECT_EQ(maxGroup(bcm), 0u); // no via zone: no via group in the tables
    for (vuint32 i = 0; i < 4; ++i) EXPECT_EQ(bcm.getMatrix().getClotSize(i), 3u);
    for (vuint32 i = 4; i < 10; ++i) EXPECT_EQ(bcm.getMatrix().getClotSize(i), 1u);
    EXPECT_EQ(clotMap(bcm)[8], 8u);
    EXPECT_EQ(clotMap(bcm)[9], 9u);
}

TEST_F(FdmBcmTest, TablesHoldTheViaGroupsOfTheZonesWhateverTheRate)
{
    // three via zones name metal zone 0: one more than 2 * maxRate^2
    FdmInfo info;
    buildModel(info, 4, ONE_ZONE, 3);
    for (vuint32 v = 0; v < 3; ++v) {
        FdmZoneInfo& via = info.zones_[1 + v];
        via.geo_ = nullptr;
        via.layer_ = 0;
        via.nbr_[0] = 0;
        via.nbr_[1] = M;
        via.nbr_[2] = M;
        via.nbr_[3] = M;
    }
    FdmBcm bcm(info);
    EXPECT_EQ(maxGroup(bcm), 3u);
    // a pitch ratio of 1024 does not size the tables: once 10 + 2 * 1024^2
    // local clots, past the 16-bit clot numbers
    info.maxRate_ = 1024;
    FdmBcm steep(info);
    EXPECT_EQ(maxGroup(steep), 3u);
    EXPECT_EQ(bcm.getViaClot(), 8u);
    EXPECT_EQ(bcm.getPortClot(), 11u);
    // the via clots take their sizes from the links, at the first setMap
    for (vuint32 i = 8; i < 11; ++i) EXPECT_EQ(bcm.getMatrix().getClotSize(i), 0u);
}

// Fills each zone of a layout with a ring of couplings around its boundary,
// port 0 at the lower-left corner of the first zone and port 1 at the
// upper-right corner of the last, reduces, and checks the elimination
// order and the port conductance against the dense reduction.
struct OrderCase {
    const char* name;
    const std::vector<std::vector<uint32_t>>* nbrs;
    std::vector<uint32_t> order;
};

TEST_F(FdmBcmTest, ReductionFollowsTheFixedOrderAndMatchesADenseReduction)
{
    const OrderCase cases[] = {
        {"one zone", &ONE_ZONE, {0, 1, 2, 4, 5, 3, 6, 7}},
        {"two zones", &TWO_ZONES, {0, 1, 2, 7, 3, 9, 4, 5, 8, 11, 6, 10, 12}},
        {"2 by 2", &BLOCK_2X2,
         {0, 1, 2, 12, 3, 4, 5, 13, 16, 6, 7, 14, 8, 15, 9, 18, 10, 17, 11, 19, 20}},
    };
    for (const OrderCase& c : cases) {
        for (uint32_t nx : {2u, 4u}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", nx " << nx);
            FdmInfo info;
            buildModel(info, nx, *c.nbrs);
            FdmSplit spliter;
            FdmVia vias(info, spliter);
            vias.fill();
            FdmBcm bcm(info);
            uint32 numZone = info.getNumZone();

            std::vector<uint32_t> sizes;
            for (vuint32 i = 0; i < bcm.getPortClot() + 2; ++i) {
                sizes.push_back(bcm.getMatrix().getClotSize(i));
            }
            DenseNet dense(sizes);

            Values values;
            MatSparse sparse;
            uint32 nn = info.getNn();
            for (vuint32 z = 0; z < numZone; ++z) {
                uint32 n = bcm.setMap(vias, z);
                ASSERT_EQ(n, nn + 2);
                sparse.init(n);
                std::vector<Link> links;
                std::vector<uint32_t> r = ring(nx);
                for (size_t k = 0; k < r.size(); ++k) {
                    links.push_back({r[k], r[(k + 1) % r.size()], values.next()});
                }
                if (z == 0) links.push_back({0, nn, values.next()});
                if (z == numZone - 1) links.push_back({nn - 1, nn + 1, values.next()});
                for (const Link& l : links) {
                    sparse.newMutual(l.a, l.b, l.v);
                    sparse.newMutual(l.b, l.a, l.v);
                    pair16 ma = localMap(bcm)[l.a];
                    pair16 mb = localMap(bcm)[l.b];
                    dense.add(clotMap(bcm)[ma.first], ma.second, clotMap(bcm)[mb.first],
                              mb.second, l.v);
                    dense.add(clotMap(bcm)[mb.first], mb.second, clotMap(bcm)[ma.first],
                              ma.second, l.v);
                }
                bcm.import(sparse);
            }

            BsVector<vuint32> order(32);
            traceOrder(bcm, &order);
            bcm.reduct();
            std::vector<uint32_t> got(order.getData(), order.getEnd());
            EXPECT_EQ(got, c.order);

            uint32 p = bcm.getPortClot();
            double expect = dense.portCond(p, p + 1);
            EXPECT_GT(expect, 0.0);
            EXPECT_NEAR(bcm.getPortCoeff(), expect, 1e-12 * expect);
            EXPECT_EQ(bcm.getMatrix().getNumNbr(p), 1u);
            EXPECT_EQ(bcm.getMatrix().getNumNbr(p + 1), 1u);
        }
    }
}

TEST_F(FdmBcmTest, CornersThatHangOnNoEdgeAreEliminatedLast)
{
    // conductor joins the ports only through two corner nodes of the zone:
    // every edge clot is empty, so no corner hangs on an edge
    FdmInfo info;
    buildModel(info, 4, ONE_ZONE);
    FdmSplit spliter;
    FdmVia vias(info, spliter);
    vias.fill();
    FdmBcm bcm(info);
    MatSparse sparse;
    uint32 nn = info.getNn();
    sparse.init(bcm.setMap(vias, 0));
    const Link links[3] = {{nn, 0, 1.0}, {0, nn - 1, 2.0}, {nn - 1, nn + 1, 3.0}};
    for (const Link& l : links) {
        sparse.newMutual(l.a, l.b, l.v);
        sparse.newMutual(l.b, l.a, l.v);
    }
    bcm.import(sparse);
    BsVector<vuint32> order(8);
    traceOrder(bcm, &order);
    bcm.reduct();
    std::vector<uint32_t> got(order.getData(), order.getEnd());
    EXPECT_EQ(got, (std::vector<uint32_t>{4, 7}));
    // 1, 2 and 3 in series
    EXPECT_NEAR(bcm.getPortCoeff(), 6.0 / 11.0, 1e-15);
}

TEST_F(FdmBcmTest, NodesThatNoPortReachesAreDroppedBeforeTheReduction)
{
    // the left edge clot holds node 5 on the path between the ports and the
    // pair 10 - 15, which couples to nothing else: a singular part of its
    // self block unless the pair is dropped
    FdmInfo info;
    buildModel(info, 4, ONE_ZONE);
    FdmSplit spliter;
    FdmVia vias(info, spliter);
    vias.fill();
    FdmBcm bcm(info);
    uint32 nn = info.getNn();
    std::vector<uint32_t> sizes;
    for (vuint32 i = 0; i < bcm.getPortClot() + 2; ++i) {
        sizes.push_back(bcm.getMatrix().getClotSize(i));
    }
    DenseNet dense(sizes);
    MatSparse sparse;
    sparse.init(bcm.setMap(vias, 0));
    const uint32_t path[] = {nn, 0, 5, 1, 2, 3, 4, 9, 14, 19, 24, nn + 1};
    std::vector<Link> links;
    Values values;
    for (size_t k = 0; k + 1 < sizeof(path) / sizeof(path[0]); ++k) {
        links.push_back({path[k], path[k + 1], values.next()});
    }
    links.push_back({10, 15, 1.0});
    for (const Link& l : links) {
        sparse.newMutual(l.a, l.b, l.v);
        sparse.newMutual(l.b, l.a, l.v);
        pair16 ma = localMap(bcm)[l.a];
        pair16 mb = localMap(bcm)[l.b];
        dense.add(clotMap(bcm)[ma.first], ma.second, clotMap(bcm)[mb.first], mb.second, l.v);
        dense.add(clotMap(bcm)[mb.first], mb.second, clotMap(bcm)[ma.first], ma.second, l.v);
    }
    bcm.import(sparse);
    bcm.reduct();
    uint32 p = bcm.getPortClot();
    double expect = dense.portCond(p, p + 1);
    EXPECT_GT(expect, 0.0);
    EXPECT_NEAR(bcm.getPortCoeff(), expect, 1e-12 * expect);
}

TEST_F(FdmBcmTest, CouplingsLandInTheBlocksOfTheirClots)
{
    FdmInfo info;
    buildModel(info, 4, ONE_ZONE);
    FdmSplit spliter;
    FdmVia vias(info, spliter);
    vias.fill();
    FdmBcm bcm(info);
    MatSparse sparse;
    sparse.init(bcm.setMap(vias, 0));
    // two nodes of the left edge (iy 1 and 2): its self block
    sparse.newMutual(5, 10, 0.75);
    sparse.newMutual(10, 5, 0.75);
    // corner (0,0) and the lower edge's node ix 2: the mutual blocks
    sparse.newMutual(0, 2, 0.5);
    sparse.newMutual(2, 0, 0.25);
    bcm.import(sparse);

    const double* left = self(bcm, 0); // 3 x 4
    EXPECT_EQ(left[0 * 4 + 1], 0.75);
    EXPECT_EQ(left[1 * 4 + 0], 0.75);
    EXPECT_EQ(bcm.getMatrix().getNumNbr(0), 0u);

    const double* cornerToEdge = mutual(bcm, 4, 2); // 1 x 4
    const double* edgeToCorner = mutual(bcm, 2, 4); // 3 x 2
    ASSERT_NE(cornerToEdge, nullptr);
    ASSERT_NE(edgeToCorner, nullptr);
    EXPECT_EQ(cornerToEdge[1], 0.5);
    EXPECT_EQ(edgeToCorner[1 * 2 + 0], 0.25);
    EXPECT_EQ(bcm.getMatrix().getNumNbr(4), 1u);
    EXPECT_EQ(bcm.getMatrix().getNumNbr(2), 1u);
    EXPECT_EQ(self(bcm, 4)[0], 0.0); // no diagonal before the reduction
}

TEST_F(FdmBcmTest, PortCoefficientIsTheMeanOfBothPortCouplings)
{
    struct Case {
        double toPort1;
        double toPort0;
        double expect;
    };
    const Case cases[] = {{1.5, 2.5, 2.0}, {0.0, 0.0, 0.0}};
    for (const Case& c : cases) {
        FdmInfo info;
        buildModel(info, 2, ONE_ZONE);
        FdmSplit spliter;
        FdmVia vias(info, spliter);
        vias.fill();
        FdmBcm bcm(info);
        MatSparse sparse;
        uint32 nn = info.getNn();
        sparse.init(bcm.setMap(vias, 0));
        if (c.toPort1 != 0.0) {
            sparse.newMutual(nn, nn + 1, c.toPort1);
            sparse.newMutual(nn + 1, nn, c.toPort0);
        }
        bcm.import(sparse);
        bcm.reduct();
        EXPECT_EQ(bcm.getPortCoeff(), c.expect);
    }
}

TEST_F(FdmBcmTest, PortsWithoutAJoiningPathGiveZero)
{
    // two zones, each a ring with one port: nothing joins them
    const std::vector<std::vector<uint32_t>> apart = {{M, M, M, M}, {M, M, M, M}};
    FdmInfo info;
    buildModel(info, 4, apart);
    FdmSplit spliter;
    FdmVia vias(info, spliter);
    vias.fill();
    FdmBcm bcm(info);
    MatSparse sparse;
    uint32 nn = info.getNn();
    for (vuint32 z = 0; z < 2; ++z) {
        sparse.init(bcm.setMap(vias, z));
        std::vector<uint32_t> r = ring(4);
        for (size_t k = 0; k < r.size(); ++k) {
            sparse.newMutual(r[k], r[(k + 1) % r.size()], 1.0);
            sparse.newMutual(r[(k + 1) % r.size()], r[k], 1.0);
        }
        sparse.newMutual(0, nn + z, 1.0);
        sparse.newMutual(nn + z, 0, 1.0);
        bcm.import(sparse);
    }
    bcm.reduct();
    EXPECT_EQ(bcm.getPortCoeff(), 0.0);
}

// Two metal layers: M0 with pitch 20 (zones 0 and 1 of 40 x 40 at nx 2),
// M1 with pitch 10 (zones 2 to 7 of 20 x 20), and one via layer of pitch 10
// whose six via zones land in M0 zone 1 (via zones 0, 1, 2, 4) and M0 zone
// 0 (via zones 3 and 5), each on its own M1 zone.
TEST_F(FdmBcmTest, ViaGroupsOfAZoneBecomeItsLocalViaClots)
{
    const int viaX[6] = {40, 60, 40, 0, 60, 20};
    const int viaY[6] = {0, 0, 20, 0, 20, 20};
    GeoZone geo[14];
    const int b0[4] = {0, 40, 0, 40};
    const int b1[4] = {40, 80, 0, 40};
    geo[0].setBound(b0);
    geo[1].setBound(b1);
    for (vuint32 v = 0; v < 6; ++v) {
        const int b[4] = {viaX[v], viaX[v] + 20, viaY[v], viaY[v] + 20};
        geo[2 + v].setBound(b); // M1 zone 2 + v
        geo[8 + v].setBound(b); // via zone v
    }

    FdmInfo info;
    setTwoPitches(info);
    info.zones_ = new FdmZoneInfo[14];
    for (vuint32 z = 0; z < 14; ++z) {
        info.zones_[z].geo_ = &geo[z];
        info.zones_[z].layer_ = z < 2 ? 0 : (z < 8 ? 1 : 0);
        for (vuint32 d = 0; d < 4; ++d) info.zones_[z].nbr_[d] = M;
    }
    info.zones_[0].nbr_[1] = 1;
    info.zones_[1].nbr_[0] = 0;
    for (vuint32 v = 0; v < 6; ++v) {
        info.zones_[8 + v].nbr_[0] = (v == 3 || v == 5) ? 0 : 1;
        info.zones_[8 + v].nbr_[1] = 2 + v;
    }
    info.viaZones_ = info.zones_ + 8;
    info.numZone_ = 8;
    info.numViaZone_ = 6;
    info.numLayer_ = 2;
    info.numViaLayer_ = 1;
    info.nx_ = 2;
    info.nxy_ = 4;
    info.nn_ = 9;
    info.calcMaxRate();
    vuint32 bad = 0;
    ASSERT_EQ(info.checkViaZones(bad), FdmInfo::VIA_OK);

    FdmSplit spliter;
    FdmVia vias(info, spliter);
    vias.fill();
    FdmBcm bcm(info);
    uint32 viaClot = bcm.getViaClot();
    // zones 0 and 1 lie at twice the via pitch: each has its one interior
    // node, the crossing of its seams, as a seam clot after the via clots,
    // which it leaves unused, as no via cell carries a link
    EXPECT_EQ(bcm.getSeamClot(), viaClot + 6);
    EXPECT_EQ(bcm.getPortClot(), viaClot + 8);
    // the tables hold the groups the zones have, not 2 * maxRate^2 = 8
    EXPECT_EQ(maxGroup(bcm), 4u);

    EXPECT_EQ(bcm.setMap(vias, 0), 9u + 2 + 2 * 4);
    EXPECT_EQ(numClot(bcm), 12u);
    EXPECT_EQ(clotMap(bcm)[10], viaClot + 3);
    EXPECT_EQ(clotMap(bcm)[11], viaClot + 5);
    EXPECT_EQ(bcm.getSeams(), nullptr);
    EXPECT_EQ(localMap(bcm)[4].first, MAX16);
    // no cut is drawn, so no cell carries a link: every via clot is one
    // node, which compaction unlinks, and every via node maps onto it
    for (vuint32 j = 0; j < 4; ++j) {
        EXPECT_EQ(localMap(bcm)[11 + j], vpair16(10, 0));
        EXPECT_EQ(localMap(bcm)[15 + j], vpair16(11, 0));
    }
    for (vuint32 v = 0; v < 6; ++v) EXPECT_EQ(bcm.getMatrix().getClotSize(viaClot + v), 1u);

    EXPECT_EQ(bcm.setMap(vias, 1), 9u + 2 + 4 * 4);
    EXPECT_EQ(numClot(bcm), 14u);
    const uint32_t expect[4] = {0, 1, 2, 4};
    for (vuint32 k = 0; k < 4; ++k) EXPECT_EQ(clotMap(bcm)[10 + k], viaClot + expect[k]);

    EXPECT_EQ(bcm.setMap(vias, 7), 9u + 2 + 4);
    EXPECT_EQ(clotMap(bcm)[10], viaClot + 5);
    const uint32* zoneClot = clotMap(bcm);
    EXPECT_EQ(zoneClot[8], bcm.getPortClot());
    EXPECT_EQ(zoneClot[9], bcm.getPortClot() + 1);
}

namespace {

// A metal zone of pitch 20 (zone 0, layer M1) over a 2 by 2 block of M2
// zones of pitch 10 (zones 1 to 4: lower left, lower right, upper left,
// upper right), joined by four via zones of pitch 10 (rate 2 toward M1),
// nx = 4. Metal and cuts cover every zone whole, so every via cell has a
// link toward both metals: 64 links in the M1 zone, more than its 5 seam
// nodes, so that it uses its seams.
struct CoarseOverFine {
    GeoZone geo[9];
    FdmInfo info;

    static void fill(GeoZone& zone, const int* b)
    {
        zone.setBound(b);
        zone.newPoly(1.0);
        zone.addPoint(b[0], b[2]);
        zone.addPoint(b[1], b[2]);
        zone.addPoint(b[1], b[3]);
        zone.addPoint(b[0], b[3]);
        zone.finishPoly();
    }

    CoarseOverFine()
    {
        const int whole[4] = {0, 80, 0, 80};
        fill(geo[0], whole);
        for (vuint32 q = 0; q < 4; ++q) {
            const int b[4] = {40 * int(q % 2), 40 * int(q % 2) + 40, 40 * int(q / 2),
                              40 * int(q / 2) + 40};
            fill(geo[1 + q], b); // M2 zone 1 + q
            fill(geo[5 + q], b); // via zone q
        }
        setTwoPitches(info);
        info.zones_ = new FdmZoneInfo[9];
        const uint32_t nbrs[5][4] = {
            {M, M, M, M}, {M, 2, M, 3}, {1, M, M, 4}, {M, 4, 1, M}, {3, M, 2, M}};
        for (vuint32 z = 0; z < 9; ++z) {
            info.zones_[z].geo_ = &geo[z];
            info.zones_[z].layer_ = (z >= 1 && z <= 4) ? 1 : 0;
            for (vuint32 d = 0; d < 4; ++d) {
                info.zones_[z].nbr_[d] = z < 5 ? nbrs[z][d] : M;
            }
        }
        for (vuint32 q = 0; q < 4; ++q) {
            info.zones_[5 + q].nbr_[0] = 0;
            info.zones_[5 + q].nbr_[1] = 1 + q;
        }
        info.viaZones_ = info.zones_ + 5;
        info.numZone_ = 5;
        info.numViaZone_ = 4;
        info.numLayer_ = 2;
        info.numViaLayer_ = 1;
        info.nx_ = 4;
        info.nxy_ = 16;
        info.nn_ = 25;
        info.calcMaxRate();
    }
};

} // namespace

TEST_F(FdmBcmTest, CoarseZoneKeepsTheSeamsBetweenItsViaZones)
{
    CoarseOverFine m;
    vuint32 bad = 0;
    ASSERT_EQ(m.info.checkViaZones(bad), FdmInfo::VIA_OK);
    FdmSplit spliter;
    FdmVia vias(m.info, spliter);
    vias.fill();
    FdmBcm bcm(m.info);

    // the node column and row 2 of the M1 zone carry nodes of two via
    // zones: nodes 7 (tile (1,0)), 11 (tile (0,1)) and 12, 13, 17 (tile
    // (1,1)) are three seam clots after the four via clots
    uint32 seam = bcm.getSeamClot();
    EXPECT_EQ(seam, bcm.getViaClot() + 4);
    EXPECT_EQ(bcm.getPortClot(), seam + 3);
    EXPECT_EQ(bcm.getMatrix().getClotSize(seam), 1u);
    EXPECT_EQ(bcm.getMatrix().getClotSize(seam + 1), 1u);
    EXPECT_EQ(bcm.getMatrix().getClotSize(seam + 2), 3u);

    EXPECT_EQ(bcm.setMap(vias, 0), 25u + 2 + 4 * 16);
    EXPECT_EQ(numClot(bcm), 10u + 4 + 3);
    const unsigned char* seams = bcm.getSeams();
    ASSERT_NE(seams, nullptr);
    const std::vector<std::pair<uint32_t, vpair16>> expect = {
        {7, vpair16(14, 0)}, {11, vpair16(15, 0)}, {12, vpair16(16, 0)},
        {13, vpair16(16, 1)}, {17, vpair16(16, 2)}};
    for (const auto& e : expect) {
        EXPECT_EQ(localMap(bcm)[e.first], e.second) << e.first;
        EXPECT_EQ(seams[e.first], 1) << e.first;
    }
    for (uint32_t id : {6u, 8u, 16u, 18u}) {
        EXPECT_EQ(seams[id], 0) << id;
        EXPECT_EQ(localMap(bcm)[id].first, MAX16) << id;
    }
    for (vuint32 s = 0; s < 3; ++s) EXPECT_EQ(clotMap(bcm)[14 + s], seam + s);

    // the fine zones have no seam, and their interior is unmapped again
    EXPECT_EQ(bcm.setMap(vias, 1), 25u + 2 + 16);
    EXPECT_EQ(bcm.getSeams(), nullptr);
    EXPECT_EQ(localMap(bcm)[12].first, MAX16);
}

TEST_F(FdmBcmTest, SeamClotsGoBeforeTheirZonesLowestEdgeAndMatchADenseReduction)
{
    // the couplings are made up: the coarse zone joins the first via node
    // of each group to a seam node and its seams to its sides, each fine
    // zone joins the first via node of its group to a side node; port 0
    // sits on the coarse zone, port 1 on the last fine zone
    CoarseOverFine m;
    FdmSplit spliter;
    FdmVia vias(m.info, spliter);
    vias.fill();
    FdmBcm bcm(m.info);
    uint32 nn = m.info.getNn();
    uint32 nxy = m.info.getNxy();

    Values values;
    MatSparse sparse;
    DenseNet* dense = nullptr;
    for (vuint32 z = 0; z < 5; ++z) {
        uint32 n = bcm.setMap(vias, z);
        if (dense == nullptr) {
            std::vector<uint32_t> sizes;
            for (vuint32 i = 0; i < bcm.getPortClot() + 2; ++i) {
                sizes.push_back(bcm.getMatrix().getClotSize(i));
            }
            dense = new DenseNet(sizes);
        }
        sparse.init(n);
        std::vector<Link> links;
        std::vector<uint32_t> r = ring(4);
        for (size_t k = 0; k < r.size(); ++k) {
            links.push_back({r[k], r[(k + 1) % r.size()], values.next()});
        }
        if (z == 0) {
            const uint32_t seamOf[4] = {12, 7, 11, 13};
            for (vuint32 k = 0; k < 4; ++k) {
                links.push_back({nn + 2 + k * nxy, seamOf[k], values.next()});
            }
            links.push_back({7, 2, values.next()});   // toward the -y side
            links.push_back({11, 10, values.next()});  // toward the -x side
            links.push_back({12, 13, values.next()});
            links.push_back({13, 14, values.next()});  // toward the +x side
            links.push_back({17, 22, values.next()});  // toward the +y side
            links.push_back({12, 17, values.next()});
            links.push_back({0, nn, values.next()});
        } else {
            const uint32_t side[4] = {1, 2, 3, 5};
            links.push_back({nn + 2, side[z - 1], values.next()});
            if (z == 4) links.push_back({nn - 1, nn + 1, values.next()});
        }
        for (const Link& l : links) {
            sparse.newMutual(l.a, l.b, l.v);
            sparse.newMutual(l.b, l.a, l.v);
            pair16 ma = localMap(bcm)[l.a];
            pair16 mb = localMap(bcm)[l.b];
            dense->add(clotMap(bcm)[ma.first], ma.second, clotMap(bcm)[mb.first], mb.second,
                       l.v);
            dense->add(clotMap(bcm)[mb.first], mb.second, clotMap(bcm)[ma.first], ma.second,
                       l.v);
        }
        bcm.import(sparse);
    }

    BsVector<vuint32> order(64);
    traceOrder(bcm, &order);
    bcm.reduct();
    std::vector<uint32_t> got(order.getData(), order.getEnd());
    uint32 via = bcm.getViaClot();
    uint32 seam = bcm.getSeamClot();
    ASSERT_GE(got.size(), 8u);
    EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.begin() + 8),
              (std::vector<uint32_t>{via, via + 1, via + 2, via + 3, seam, seam + 1, seam + 2, 0}));

    uint32 p = bcm.getPortClot();
    double expectCond = dense->portCond(p, p + 1);
    delete dense;
    EXPECT_GT(expectCond, 0.0);
    EXPECT_NEAR(bcm.getPortCoeff(), expectCond, 1e-12 * expectCond);
}

// Seam clots of one metal zone over the via zones of one or two via layers
// of the given rates: their number, their node counts in tile order (the
// first few) and all their nodes together.
struct SeamCase {
    uint32_t nx;
    std::vector<uint32_t> rates;
    uint32_t numClot;
    std::vector<uint32_t> firstSizes;
    uint32_t numNode;
};

TEST_F(FdmBcmTest, SeamsFollowTheTileBordersOfEveryRate)
{
    const SeamCase cases[] = {
        {32, {2}, 3, {15, 15, 31}, 61},
        // 8, 16 and 24: the seam clots of 4 x 4 tiles
        {32, {4}, 15, {7, 7, 7, 7, 15}, 177},
        // tiles start at 10 and 21; columns 10 and 11 both hold nodes of
        // the first two tiles (the metal cell 10 straddles their border),
        // columns 21 and 22 those of the last two (cell 21)
        {32, {3}, 8, {18, 18, 18, 40}, 232},
        // every interior node, cut into 8 x 8 clots
        {32, {32}, 64, {9, 12, 12, 12}, 961},
        {32, {64}, 64, {9, 12, 12, 12}, 961},
        {8, {2}, 3, {3, 3, 7}, 13},
        {2, {2}, 1, {1}, 1},
        // a via layer of rate 2 below and one of rate 3 above: the borders
        // of both, tiles starting at 10, 16 and 21
        {32, {2, 3}, 15, {18, 9, 18, 18}, 285},
    };
    for (const SeamCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "nx " << c.nx << ", rates " << c.rates[0]
                                          << (c.rates.size() > 1 ? " and more" : ""));
        uint32 numVia = static_cast<uint32_t>(c.rates.size());
        FdmInfo info;
        buildModel(info, c.nx, ONE_ZONE, numVia);
        info.viaLayers_ = new FdmViaLayer[numVia];
        info.numViaLayer_ = numVia;
        for (vuint32 v = 0; v < numVia; ++v) {
            info.viaLayers_[v].rate_[0] = c.rates[v];
            info.viaLayers_[v].rate_[1] = 1;
            FdmZoneInfo& via = info.zones_[1 + v];
            via.geo_ = nullptr;
            via.layer_ = v;
            via.nbr_[0] = 0;
            for (vuint32 d = 1; d < 4; ++d) via.nbr_[d] = M;
        }
        FdmBcm bcm(info);
        uint32 seam = bcm.getSeamClot();
        ASSERT_EQ(bcm.getPortClot() - seam, c.numClot);
        vuint32 total = 0;
        for (vuint32 s = 0; s < c.numClot; ++s) {
            uint32 size = bcm.getMatrix().getClotSize(seam + s);
            if (s < c.firstSizes.size()) {
                EXPECT_EQ(size, c.firstSizes[s]) << "clot " << s;
            }
            total += size;
        }
        EXPECT_EQ(total, c.numNode);
    }
}

TEST_F(FdmBcmTest, OneCellPerZoneSideIsRefused)
{
    // an edge clot would hold no node
    FdmInfo info;
    buildModel(info, 1, ONE_ZONE);
    EXPECT_DEATH(FdmBcm bcm(info), "2 <= nx");
}
