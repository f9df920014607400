/*
 * Tests FdmInfo's bookkeeping: the largest via rate, unit conversion by setDbu, plain getters,
 * deleting an unfilled description, and the verdicts of checkViaZones. ViaModel builds a small
 * two-metal-layer description with one via zone per via layer. Each parameterised case edits that
 * model and then checks the returned code and the reported zone index. On VIA_OK, checkViaZones
 * leaves its zone output unchanged. Otherwise it writes the index of the first via zone that
 * fails.
 */
#include "fdm/FdmInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "geometry/GeoZone.h"

namespace {

// Packs the corners in the x0, x1, y0, y1 order that setBound takes as one array; every zone in
// these tests gets its bounds this way.
void setBounds(GeoZone& g, int x0, int x1, int y0, int y1)
{
    const int b[4] = {x0, x1, y0, y1};
    g.setBound(b);
}

// Two metal layers of pitch 2 with one zone each, [0,8] x [0,8] (nx 4),
// joined by via layers of pitch 1 (rates {2, 2}); via zone v lies in the
// upper-right quarter [4,8] x [4,8].
struct ViaModel {
    explicit ViaModel(uint32_t numVia)
    {
        info.nx_ = 4;
        // nxy_ is nx_ squared (4 * 4 = 16); nn_ is set to 25, which is 5 * 5.
        info.nxy_ = 16;
        info.nn_ = 25;
        info.numLayer_ = 2;
        info.layers_ = new FdmLayer[2];
        for (uint32_t i = 0; i < 2; ++i) {
            // The first field is the pitch dx_, as GettersReadTheFilledFields reads back 2 from
            // it.
            info.layers_[i] = FdmLayer{2, 0.3, 300000.0};
        }
        info.numViaLayer_ = numVia;
        info.viaLayers_ = new FdmViaLayer[numVia];
        for (uint32_t i = 0; i < numVia; ++i) {
            FdmViaLayer& v = info.viaLayers_[i];
            v.dx_ = 1;
            v.umZ_ = 0.5;
            v.zRes_ = 500000.0;
            // Metal pitch 2 equals rate 2 times via pitch 1, and rate2_ holds the rate squared;
            // MetalPitchNotRateTimesViaPitch breaks the first equality.
            v.rate_[0] = v.rate_[1] = 2;
            v.rate2_[0] = v.rate2_[1] = 4;
        }
        info.numZone_ = 2;
        info.numViaZone_ = numVia;
        info.zones_ = new FdmZoneInfo[2 + numVia];
        // Via zones alias the tail of zones_ rather than a separate block, so anything that
        // replaces zones_ must move viaZones_ with it.
        info.viaZones_ = info.zones_ + 2;
        for (uint32_t z = 0; z < 2; ++z) {
            setBounds(geo[z], 0, 8, 0, 8);
            info.zones_[z] = FdmZoneInfo{&geo[z], {MAX32, MAX32, MAX32, MAX32}, z};
        }
        for (uint32_t v = 0; v < numVia; ++v) {
            setBounds(geo[2 + v], 4, 8, 4, 8);
            // nbr_[0] and nbr_[1] name metal zones 0 and 1, the pair the cases clear or push out
            // of range; layer_ is the via layer index.
            info.viaZones_[v] = FdmZoneInfo{&geo[2 + v], {0, 1, MAX32, MAX32}, v};
        }
        // With every rate 2, maxRate_ becomes 2.
        info.calcMaxRate();
    }

    FdmInfo info;
    // Two metal zones plus at most ten via zones; addViaZones copies FdmZoneInfo values, so extra
    // zones reuse an existing geo_ instead of needing more entries here.
    GeoZone geo[12];
};

// maxRate_ is the largest single entry of any rate_ pair, and never below 1; getMaxRate2 squares
// it, so {1,1}, {4,2}, {1,3} give 4 and 16.
TEST(FdmInfo, MaxRateIsTheLargestRatioAndAtLeastOne)
{
    FdmInfo info;
    info.numViaLayer_ = 0;
    info.calcMaxRate();
    EXPECT_EQ(1u, info.maxRate_);
    EXPECT_EQ(1u, info.getMaxRate2());

    info.numViaLayer_ = 3;
    info.viaLayers_ = new FdmViaLayer[3];
    const uint32_t rates[3][2] = {{1, 1}, {4, 2}, {1, 3}};
    for (int i = 0; i < 3; ++i) {
        info.viaLayers_[i].rate_[0] = rates[i][0];
        info.viaLayers_[i].rate_[1] = rates[i][1];
    }
    info.calcMaxRate();
    EXPECT_EQ(4u, info.maxRate_);
    EXPECT_EQ(16u, info.getMaxRate2());

    // a zero ratio never lowers the running value below 1
    info.numViaLayer_ = 1;
    info.viaLayers_[0].rate_[0] = 0;
    info.viaLayers_[0].rate_[1] = 0;
    info.calcMaxRate();
    EXPECT_EQ(1u, info.maxRate_);
}

TEST(FdmInfo, NoViaLayerLeavesViaZonesAtTheEndOfTheMetalZones)
{
    ViaModel m(0);
    EXPECT_EQ(1u, m.info.maxRate_);
    EXPECT_EQ(0u, m.info.getNumViaZone());
    // With no via layers, viaZones_ still points just past the metal zones, which makes the via
    // range empty.
    EXPECT_EQ(m.info.zones_ + 2, m.info.viaZones_);
    vuint32 zone = 77;
    EXPECT_EQ(FdmInfo::VIA_OK, m.info.checkViaZones(zone));
    EXPECT_EQ(77u, zone);
}

TEST(FdmInfo, SetDbuConvertsRawThicknessOfEveryLayer)
{
    FdmInfo info;
    info.numLayer_ = 2;
    info.layers_ = new FdmLayer[2];
    info.layers_[0].umZ_ = 4.0;
    info.layers_[1].umZ_ = 300.0;
    info.numViaLayer_ = 1;
    info.viaLayers_ = new FdmViaLayer[1];
    info.viaLayers_[0].umZ_ = 4.0;
    // Raw thickness 4 at dbu 2 becomes umZ_ 2 and zRes_ 8, and 300 becomes 150 and 600; via layers
    // are converted the same way.
    info.setDbu(2.0);
    EXPECT_EQ(2.0, info.getLayer(0).umZ_);
    EXPECT_EQ(8.0, info.getLayer(0).zRes_);
    EXPECT_EQ(150.0, info.getLayer(1).umZ_);
    EXPECT_EQ(600.0, info.getLayer(1).zRes_);
    EXPECT_EQ(2.0, info.getViaLayer(0).umZ_);
    EXPECT_EQ(8.0, info.getViaLayer(0).zRes_);
}

TEST(FdmInfo, GettersReadTheFilledFields)
{
    ViaModel m(1);
    EXPECT_EQ(2u, m.info.getNumZone());
    EXPECT_EQ(1u, m.info.getNumViaZone());
    EXPECT_EQ(4u, m.info.getNx());
    EXPECT_EQ(16u, m.info.getNxy());
    EXPECT_EQ(25u, m.info.getNn());
    EXPECT_EQ(&m.geo[1], m.info.getZone(1).geo_);
    EXPECT_EQ(&m.geo[2], m.info.getViaZone(0).geo_);
    EXPECT_EQ(2, m.info.getLayer(1).dx_);
    EXPECT_EQ(2u, m.info.getViaLayer(0).rate_[1]);
}

TEST(FdmInfo, UnfilledDescriptionIsDestroyedSafely)
{
    // A fresh FdmInfo has null arrays and zero counts; checking it must report VIA_OK, and delete
    // must cope with the null arrays.
    FdmInfo* info = new FdmInfo;
    EXPECT_EQ(nullptr, info->zones_);
    EXPECT_EQ(0u, info->getNumZone());
    EXPECT_EQ(0u, info->getNumViaZone());
    vuint32 zone = 5;
    EXPECT_EQ(FdmInfo::VIA_OK, info->checkViaZones(zone));
    delete info;
}

// Makes the model's via zones n copies of its last one, each joining the
// same two metal zones.
void addViaZones(ViaModel& m, uint32_t n)
{
    uint32_t numZone = m.info.numZone_;
    FdmZoneInfo* zones = new FdmZoneInfo[numZone + n];
    for (uint32_t i = 0; i < numZone; ++i) {
        zones[i] = m.info.zones_[i];
    }
    // The last via zone sits at numZone + numViaZone - 1, so the model needs at least one via
    // zone; the copies share its geo_ and nbr_, so all of them cover the same quarter of both
    // metal zones.
    FdmZoneInfo last = m.info.zones_[numZone + m.info.numViaZone_ - 1];
    for (uint32_t i = 0; i < n; ++i) {
        zones[numZone + i] = last;
    }
    // The old array is freed only after copying, and both pointers are reset to the new block.
    delete[] m.info.zones_;
    m.info.zones_ = zones;
    m.info.viaZones_ = zones + numZone;
    m.info.numViaZone_ = n;
}

// fault and zone are what checkViaZones must return and leave in its output; zone 99 means the
// output is untouched.
struct ViaCase {
    const char* name;
    uint32_t numVia;
    std::function<void(ViaModel&)> change;
    uint32_t fault;
    uint32_t zone;
};

// Gives gtest the case name, so it does not try to print the struct's raw bytes.
void PrintTo(const ViaCase& c, std::ostream* os)
{
    *os << c.name;
}

class ViaZoneCheck : public ::testing::TestWithParam<ViaCase> {};

TEST_P(ViaZoneCheck, FindsTheFirstViaZoneThatCannotBeLinked)
{
    const ViaCase& c = GetParam();
    ViaModel m(c.numVia);
    c.change(m);
    // 99 is a sentinel that shows whether checkViaZones wrote the output at all.
    vuint32 zone = 99;
    EXPECT_EQ(c.fault, m.info.checkViaZones(zone));
    EXPECT_EQ(c.zone, zone);
}

// Each case changes one thing. A via zone at [0,4] still lies inside [0,8], but [6,10] or y from
// -2 does not. Moving the top metal to y [8,16] leaves the via zone only touching its edge. A
// height of 3, or a width of 9, breaks the rule that a zone spans nx pitches on each side. Eight
// via zones at rate 2 match 2 * 2^2 groups.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViaZoneCheck,
    ::testing::Values(
        ViaCase{"Fits", 2, [](ViaModel&) {}, FdmInfo::VIA_OK, 99},
        ViaCase{"SharesTheMetalCorner", 1, [](ViaModel& m) { setBounds(m.geo[2], 0, 4, 0, 4); },
                FdmInfo::VIA_OK, 99},
        ViaCase{"NoMetalBelow", 2, [](ViaModel& m) { m.info.viaZones_[1].nbr_[0] = MAX32; },
                FdmInfo::VIA_NO_METAL, 1},
        ViaCase{"NoMetalAbove", 1, [](ViaModel& m) { m.info.viaZones_[0].nbr_[1] = MAX32; },
                FdmInfo::VIA_NO_METAL, 0},
        ViaCase{"MetalNumberOutOfRange", 1, [](ViaModel& m) { m.info.viaZones_[0].nbr_[1] = 2; },
                FdmInfo::VIA_NO_METAL, 0},
        ViaCase{"RightOfTheMetalZone", 1, [](ViaModel& m) { setBounds(m.geo[2], 6, 10, 4, 8); },
                FdmInfo::VIA_OUTSIDE_METAL, 0},
        ViaCase{"BelowTheMetalZone", 2, [](ViaModel& m) { setBounds(m.geo[3], 0, 4, -2, 2); },
                FdmInfo::VIA_OUTSIDE_METAL, 1},
        ViaCase{"OutsideTheTopMetalOnly", 1, [](ViaModel& m) { setBounds(m.geo[1], 0, 8, 8, 16); },
                FdmInfo::VIA_OUTSIDE_METAL, 0},
        ViaCase{"ZeroRate", 1, [](ViaModel& m) { m.info.viaLayers_[0].rate_[1] = 0; },
                FdmInfo::VIA_BAD_GRID, 0},
        ViaCase{"MetalPitchNotRateTimesViaPitch", 1,
                [](ViaModel& m) {
                    // A pitch of 3 is not rate 2 times via pitch 1.
                    m.info.layers_[0].dx_ = 3;
                    // The zone is widened to 12, four pitches of 3, so only the pitch rule fails.
                    setBounds(m.geo[0], 0, 12, 0, 12);
                },
                FdmInfo::VIA_BAD_GRID, 0},
        ViaCase{"ViaZoneNotNxPitchesSquare", 1,
                [](ViaModel& m) { setBounds(m.geo[2], 4, 8, 4, 7); }, FdmInfo::VIA_BAD_GRID, 0},
        ViaCase{"MetalZoneNotNxPitchesSquare", 1,
                [](ViaModel& m) { setBounds(m.geo[1], 0, 9, 0, 8); }, FdmInfo::VIA_BAD_GRID, 0},
        ViaCase{"NonPositiveViaPitch", 1,
                [](ViaModel& m) {
                    m.info.viaLayers_[0].dx_ = 0;
                    // The zone is shrunk to a point, so its size still equals nx times the zero
                    // pitch.
                    setBounds(m.geo[2], 4, 4, 4, 4);
                },
                FdmInfo::VIA_BAD_GRID, 0},
        ViaCase{"ViaLayerOutOfRange", 1, [](ViaModel& m) { m.info.viaZones_[0].layer_ = 1; },
                FdmInfo::VIA_BAD_GRID, 0},
        ViaCase{"MetalLayerOutOfRange", 1, [](ViaModel& m) { m.info.zones_[0].layer_ = 2; },
                FdmInfo::VIA_BAD_GRID, 0},
        ViaCase{"EightGroupsAtRateTwo", 8, [](ViaModel&) {}, FdmInfo::VIA_OK, 99},
        // rate 2: nine via zones in one quarter give nine groups to each
        // metal zone, more than 2 * 2^2; the block matrix sizes its tables
        // from the groups the zones have, so they are taken
        ViaCase{"MoreGroupsThanTwiceTheRateSquared", 8,
                [](ViaModel& m) { addViaZones(m, 9); }, FdmInfo::VIA_OK, 99},
        // past the 16-bit local clot numbers of the block matrix
        ViaCase{"TooManyGroupsOnOneMetalZone", 8,
                [](ViaModel& m) { addViaZones(m, FdmInfo::MAX_ZONE_GROUPS + 1); },
                FdmInfo::VIA_TOO_MANY_GROUPS, 0},
        ViaCase{"AtTheGroupLimit", 8,
                [](ViaModel& m) { addViaZones(m, FdmInfo::MAX_ZONE_GROUPS); },
                FdmInfo::VIA_OK, 99}),
    [](const ::testing::TestParamInfo<ViaCase>& p) { return std::string(p.param.name); });

}  // namespace
