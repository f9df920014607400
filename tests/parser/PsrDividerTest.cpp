// Zone division and the grid reset, on stores built through the store's
// own road: layers, whole-net geometry, shift, port fitting and settled
// pitches, then PsrDivider::divide.
#include <gtest/gtest.h>

#include <cstring>

#include "geometry/GeoZone.h"
#include "parser/PsrBase.h"
#include "parser/PsrData.h"
#include "parser/PsrDivider.h"
#include "tests/parser/PsrStoreBuild.h"

namespace {

typedef PsrStoreBuild Store;

// A wire of n zones of 320 (pitch 10, 32 cells per zone side) with its
// ports on its two short sides.
void wireOfZones(Store& s, uint32 n)
{
    s.metal("M1", 10);
    s.tech();
    int len = static_cast<int>(320 * n);
    s.metalRect(0, 0, 0, len, 320);
    s.port(0, 0, 0, 0, 320, 0);
    s.port(0, len, 0, len, 320, 1);
}

TEST(PsrDividerTest, LargeSquareIsCoarsenedOnceAndDividedAgain)
{
    Store s;
    s.metal("M1", 10);
    s.tech();
    s.metalRect(0, 0, 0, 3200, 3200);
    s.port(0, 0, 0, 0, 3200, 0);
    s.port(0, 3200, 0, 3200, 3200, 1);
    s.divide(32);

    // 10 x 10 zones at pitch 10 exceed 96: the pitch doubles
    const PsrLayer& m = s.metalLayer(0);
    EXPECT_EQ(20u, m.gridDx_);
    EXPECT_EQ(20u, m.gridDy_);
    EXPECT_EQ(640u, m.zoneDx_);
    EXPECT_EQ(640u, m.zoneDy_);
    EXPECT_EQ(20u, s.data().getMinGrid());
    EXPECT_EQ(5u, m.numZonesX_);
    EXPECT_EQ(5u, m.numZonesY_);
    EXPECT_EQ(25u, m.numZones_);
    EXPECT_EQ(25u, m.numEffZones_);
    EXPECT_EQ(25u, s.data().getNumEffZones());
    EXPECT_EQ(25u, s.data().getAllZones());
    EXPECT_EQ(25u, s.data().getAllEffZones());
    EXPECT_EQ(0u, s.data().getNumEffViaZones());

    // zone (row 2, column 3) covers its square of the grid
    const GeoZone& z = s.data().getFinalMetal(0, 2 * 5 + 3);
    EXPECT_EQ(1920, z.getX0());
    EXPECT_EQ(2560, z.getX1());
    EXPECT_EQ(1280, z.getY0());
    EXPECT_EQ(1920, z.getY1());
    EXPECT_GT(z.getNumPoint(), 0u);
}

TEST(PsrDividerTest, SixteenCellsPerSideAreNeverCoarsened)
{
    Store s;
    s.metal("M1", 10);
    s.tech();
    s.metalRect(0, 0, 0, 3200, 3200);
    s.port(0, 0, 0, 0, 3200, 0);
    s.port(0, 3200, 0, 3200, 3200, 1);
    s.divide(16);

    const PsrLayer& m = s.metalLayer(0);
    EXPECT_EQ(10u, m.gridDx_);
    EXPECT_EQ(160u, m.zoneDx_);
    EXPECT_EQ(20u, m.numZonesX_);
    EXPECT_EQ(20u, m.numZonesY_);
    EXPECT_EQ(400u, s.data().getNumEffZones());
}

TEST(PsrDividerTest, CoarseningScalesWithTheWeightedZoneCount)
{
    struct Case {
        uint32 zones;
        uint32 pitch;
        uint32 finalZones;
    };
    // 96 stays; 97 to 384 double; 385 triples
    const Case cases[] = {{96, 10, 96}, {97, 20, 49}, {384, 20, 192}, {385, 30, 129}};
    for (const Case& c : cases) {
        Store s;
        wireOfZones(s, c.zones);
        s.divide(32);
        EXPECT_EQ(c.pitch, s.metalLayer(0).gridDx_) << c.zones << " zones";
        EXPECT_EQ(c.pitch * 32, s.metalLayer(0).zoneDx_) << c.zones << " zones";
        EXPECT_EQ(c.finalZones, s.data().getNumEffZones()) << c.zones << " zones";
    }
}

TEST(PsrDividerTest, BoundsAreRoundedOutwardToWholeZones)
{
    struct Case {
        int x0;
        int x1;
        int bound1;
        uint32 columns;
    };
    // via geometry on a metal of zone size 320 that spans 0 to 320
    const Case cases[] = {{300, 340, 640, 2}, {0, 320, 320, 1}, {10, 20, 320, 1}};
    for (const Case& c : cases) {
        Store s;
        s.metal("M1", 10);
        s.metal("M2", 10);
        s.via("V1", "M1", "M2");
        s.tech();
        s.metalRect(0, 0, 0, 320, 320);
        s.metalRect(1, 0, 0, 320, 320);
        s.viaRect(0, c.x0, 0, c.x1, 10);
        s.divide(32);

        const GeoZone& via = s.data().getOrigVia(0);
        EXPECT_EQ(0, via.getX0()) << c.x0 << ".." << c.x1;
        EXPECT_EQ(c.bound1, via.getX1()) << c.x0 << ".." << c.x1;
        EXPECT_EQ(0, via.getY0());
        EXPECT_EQ(320, via.getY1());
        EXPECT_EQ(c.columns, s.viaLayer(0).numZonesX_) << c.x0 << ".." << c.x1;
        EXPECT_EQ(1u, s.viaLayer(0).numZonesY_);
    }
}

// Two metals of pitch 10 and `top` along one wire of 40 zones of 320, with
// `vias` via zones: the metal zones count 40 + 40 * 10 / top, each via zone
// the ratio of the coarser metal pitch to the via pitch.
uint32 pitchAfterVias(uint32 vias, uint32 top, bool coarseBelow)
{
    Store s;
    s.metal(coarseBelow ? "M2" : "M1", coarseBelow ? top : 10);
    s.metal(coarseBelow ? "M1" : "M2", coarseBelow ? 10 : top);
    s.via("V1", "M1", "M2");
    s.tech();
    s.metalRect(0, 0, 0, 12800, 320);
    s.metalRect(1, 0, 0, 12800, 320);
    for (vuint32 k = 0; k < vias; ++k) {
        int x = static_cast<int>(320 * k);
        s.viaRect(0, x + 10, 10, x + 20, 20);
    }
    s.divide(32);
    // a doubled pitch joins two via zones into one
    uint32 pitch = s.data().getMinGrid();
    EXPECT_EQ(pitch == 10 ? vias : (vias + 1) / 2, s.data().getNumEffViaZones());
    return pitch;
}

TEST(PsrDividerTest, ViaZonesWeighByTheRatioOfTheCoarserMetalPitch)
{
    // 40 + 10 metal zones: 11 via zones of weight 4 make 94, 12 make 98
    EXPECT_EQ(10u, pitchAfterVias(11, 40, false));
    EXPECT_EQ(20u, pitchAfterVias(12, 40, false));
    EXPECT_EQ(10u, pitchAfterVias(11, 40, true));
    EXPECT_EQ(20u, pitchAfterVias(12, 40, true));
    // 40 + 40 metal zones: via zones of weight 1
    EXPECT_EQ(10u, pitchAfterVias(16, 10, false));
    EXPECT_EQ(20u, pitchAfterVias(17, 10, false));
}

TEST(PsrDividerTest, ShortPortRefinesEveryPitchByOneFactor)
{
    Store s;
    s.metal("M1", 10);
    s.metal("M2", 100);
    s.tech();
    s.metalRect(0, 0, 0, 100, 100);
    s.metalRect(1, 0, 0, 1000, 50);
    s.port(1, 0, 0, 0, 50, 0);
    s.port(1, 1000, 0, 1000, 50, 1);
    s.divide(32);

    EXPECT_EQ(5u, s.metalLayer(0).gridDx_);
    EXPECT_EQ(50u, s.metalLayer(1).gridDx_);
    EXPECT_EQ(160u, s.metalLayer(0).zoneDx_);
    EXPECT_EQ(1600u, s.metalLayer(1).zoneDx_);
    EXPECT_EQ(5u, s.data().getMinGrid());
    EXPECT_EQ(10u, s.data().getMinWsMin());
}

TEST(PsrDividerTest, ClosePortsRefineEveryPitchByOneFactor)
{
    Store s;
    s.metal("M1", 10);
    s.metal("M2", 100);
    s.tech();
    s.metalRect(0, 0, 0, 100, 100);
    s.metalRect(1, 0, 0, 1000, 200);
    s.port(1, 500, 0, 500, 200, 0);
    s.port(1, 530, 0, 530, 200, 1);
    s.divide(32);

    EXPECT_EQ(3u, s.metalLayer(0).gridDx_);
    EXPECT_EQ(30u, s.metalLayer(1).gridDx_);
    EXPECT_EQ(3u, s.data().getMinGrid());
}

TEST(PsrDividerTest, RefinementBelowOneUnitStopsAtPitchOne)
{
    // a factor of 32 against a port of 20 would give pitch 20 / 32 = 0
    Store s;
    s.metal("M1", 10);
    s.metal("M2", 320);
    s.tech();
    s.metalRect(0, 0, 0, 10, 10);
    s.metalRect(1, 0, 0, 1000, 20);
    s.port(1, 0, 0, 0, 20, 0);
    s.port(1, 1000, 0, 1000, 20, 1);
    s.divide(32);

    EXPECT_EQ(1u, s.metalLayer(0).gridDx_);
    EXPECT_EQ(32u, s.metalLayer(1).gridDx_);
    EXPECT_EQ(32u, s.metalLayer(0).zoneDx_);
    EXPECT_EQ(1024u, s.metalLayer(1).zoneDx_);
    EXPECT_EQ(1u, s.data().getMinGrid());
}

TEST(PsrDividerTest, TouchingPortsEndTheRunWithAnInputError)
{
    Store s;
    s.metal("M1", 10);
    s.tech();
    s.metalRect(0, 0, 0, 1000, 100);
    s.port(0, 500, 0, 500, 100, 0);
    s.port(0, 500, 0, 500, 100, 1);
    EXPECT_EXIT(s.divide(32), testing::ExitedWithCode(1), "");
}

TEST(PsrDividerTest, EmptyZonesStayInTheArrayButAreNotEffective)
{
    // an L over 2 x 2 zones whose upper right zone is empty
    Store s;
    s.metal("M1", 10);
    s.tech();
    s.metalRect(0, 0, 0, 640, 320);
    s.metalRect(0, 0, 320, 320, 640);
    s.divide(32);

    const PsrLayer& m = s.metalLayer(0);
    EXPECT_EQ(2u, m.numZonesX_);
    EXPECT_EQ(2u, m.numZonesY_);
    EXPECT_EQ(4u, m.numZones_);
    EXPECT_EQ(3u, m.numEffZones_);
    EXPECT_EQ(4u, s.data().getAllZones());
    EXPECT_EQ(3u, s.data().getNumEffZones());
    EXPECT_GT(s.data().getFinalMetal(0, 0).getNumPoint(), 0u);
    EXPECT_GT(s.data().getFinalMetal(0, 1).getNumPoint(), 0u);
    EXPECT_GT(s.data().getFinalMetal(0, 2).getNumPoint(), 0u);
    EXPECT_EQ(0u, s.data().getFinalMetal(0, 3).getNumPoint());
}

TEST(PsrDividerTest, ThinLIsCoarsenedByItsFirstCountAndLeavesItsBoxEmpty)
{
    // arms of 100 zones of 320 and 20 wide: 199 of 100 x 100 zones hold
    // geometry at pitch 10, so the pitch doubles; ports of 20 keep it there
    Store s;
    s.metal("M1", 10);
    s.tech();
    s.metalRect(0, 0, 0, 32000, 20);
    s.metalRect(0, 0, 0, 20, 32000);
    s.port(0, 32000, 0, 32000, 20, 0);
    s.port(0, 0, 32000, 20, 32000, 1);
    s.divide(32);

    const PsrLayer& m = s.metalLayer(0);
    EXPECT_EQ(20u, m.gridDx_);
    EXPECT_EQ(640u, m.zoneDx_);
    EXPECT_EQ(50u, m.numZonesX_);
    EXPECT_EQ(50u, m.numZonesY_);
    EXPECT_EQ(2500u, s.data().getAllZones());
    EXPECT_EQ(99u, m.numEffZones_);
    EXPECT_EQ(99u, s.data().getNumEffZones());
    EXPECT_EQ(99u, s.data().getAllEffZones());

    // the two arms hold geometry, the rest of the box none
    for (vuint32 r = 0; r < 50; ++r) {
        for (vuint32 c = 0; c < 50; ++c) {
            const bool arm = r == 0 || c == 0;
            EXPECT_EQ(arm, s.data().getFinalMetal(0, r * 50 + c).getNumPoint() > 0)
                << "row " << r << ", column " << c;
        }
    }
}

TEST(PsrDividerTest, LayersWithoutGeometryGetNoZones)
{
    Store s;
    s.metal("M1", 10);
    s.metal("M2", 10);
    s.via("V1", "M1", "M2");
    s.tech();
    s.metalRect(0, 0, 0, 100, 100);
    s.divide(32);

    EXPECT_EQ(1u, s.metalLayer(0).numZones_);
    EXPECT_EQ(0u, s.metalLayer(1).numZones_);
    EXPECT_EQ(0u, s.metalLayer(1).numEffZones_);
    EXPECT_EQ(0u, s.viaLayer(0).numZones_);
    EXPECT_EQ(nullptr, s.data().accessFinalMetals()[1]);
    EXPECT_EQ(nullptr, s.data().accessFinalVias()[0]);
    EXPECT_EQ(1u, s.data().getAllZones());
}

TEST(PsrDividerTest, ViaGeometryBelowAndLeftOfAllMetalIsRoundedDown)
{
    // the via reaches 50 below and left of the metal after the shift
    Store s;
    s.metal("M1", 10);
    s.metal("M2", 10);
    s.via("V1", "M1", "M2");
    s.tech();
    s.metalRect(0, 0, 0, 600, 600);
    s.metalRect(1, 0, 0, 600, 600);
    s.viaRect(0, -50, -50, 20, 20);
    s.divide(32);

    const GeoZone& via = s.data().getOrigVia(0);
    EXPECT_EQ(-320, via.getX0());
    EXPECT_EQ(320, via.getX1());
    EXPECT_EQ(-320, via.getY0());
    EXPECT_EQ(320, via.getY1());
    EXPECT_EQ(4u, s.viaLayer(0).numZones_);
    EXPECT_EQ(4u, s.viaLayer(0).numEffZones_);
}

} // namespace
