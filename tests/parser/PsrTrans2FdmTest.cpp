// Translation of a divided store into the model description: layer
// constants, zone order, neighbour zones and the metal zones of via zones.
#include <gtest/gtest.h>

#include <cstring>

#include "fdm/FdmInfo.h"
#include "geometry/GeoZone.h"
#include "parser/PsrBase.h"
#include "parser/PsrData.h"
#include "parser/PsrDivider.h"
#include "parser/PsrTrans2Fdm.h"
#include "tests/parser/PsrStoreBuild.h"

namespace {

// A store built layer by layer, divided and translated.
class Model : public PsrStoreBuild {
public:
    explicit Model(uint32 nx = 32) { coef_.zoneNxy_ = nx; }

    // Shift, pitches, division and translation.
    const FdmInfo& translate()
    {
        divide(coef_);
        trans_.trans(info_, coef_);
        return info_;
    }

private:
    PsrCoef coef_;
    FdmInfo info_;
    PsrTrans2Fdm trans_{data_};
};

void expectNbr(const FdmZoneInfo& zone, uint32 n0, uint32 n1, uint32 n2, uint32 n3)
{
    EXPECT_EQ(n0, zone.nbr_[0]);
    EXPECT_EQ(n1, zone.nbr_[1]);
    EXPECT_EQ(n2, zone.nbr_[2]);
    EXPECT_EQ(n3, zone.nbr_[3]);
}

TEST(PsrTrans2FdmTest, NeighboursSkipAZoneWithoutConductor)
{
    // 2 x 2 zones of 320; the zone in row 0, column 1 is empty
    Model m;
    m.metal("M1", 10);
    m.tech();
    m.metalRect(0, 0, 0, 320, 320);
    m.metalRect(0, 0, 320, 640, 640);
    const FdmInfo& info = m.translate();

    ASSERT_EQ(3u, info.numZone_);
    EXPECT_EQ(0u, info.numViaZone_);
    EXPECT_EQ(info.zones_ + 3, info.viaZones_);
    expectNbr(info.zones_[0], MAX32, MAX32, MAX32, 1);
    expectNbr(info.zones_[1], MAX32, 2, 0, MAX32);
    expectNbr(info.zones_[2], 1, MAX32, MAX32, MAX32);
    EXPECT_EQ(&m.data().getFinalMetal(0, 0), info.zones_[0].geo_);
    EXPECT_EQ(&m.data().getFinalMetal(0, 2), info.zones_[1].geo_);
    EXPECT_EQ(&m.data().getFinalMetal(0, 3), info.zones_[2].geo_);
    for (vuint32 z = 0; z < 3; ++z) {
        EXPECT_EQ(0u, info.zones_[z].layer_);
    }
}

TEST(PsrTrans2FdmTest, NeighboursAreMutual)
{
    // a 3 x 3 block of zones with the middle one empty
    Model m(4);
    m.metal("M1", 10);
    m.tech();
    m.metalRect(0, 0, 0, 120, 40);
    m.metalRect(0, 0, 80, 120, 120);
    m.metalRect(0, 0, 40, 40, 80);
    m.metalRect(0, 80, 40, 120, 80);
    const FdmInfo& info = m.translate();

    ASSERT_EQ(8u, info.numZone_);
    for (vuint32 z = 0; z < info.numZone_; ++z) {
        for (vuint32 d = 0; d < 4; ++d) {
            uint32 w = info.zones_[z].nbr_[d];
            if (w != MAX32) {
                ASSERT_LT(w, info.numZone_);
                EXPECT_EQ(z, info.zones_[w].nbr_[d ^ 1]) << z << " side " << d;
            }
        }
    }
    // the zone left of the hole has no +x neighbour, the one below no +y
    expectNbr(info.zones_[3], MAX32, MAX32, 0, 5);
    expectNbr(info.zones_[1], 0, 2, MAX32, MAX32);
}

TEST(PsrTrans2FdmTest, LayerConstantsAndGridConstants)
{
    Model m(5);
    m.metal("M1", 10, 300);
    m.metal("M2", 30, 600);
    m.via("V1", "M1", "M2", 500);
    m.tech();
    m.metalRect(0, 0, 0, 100, 100);
    const FdmInfo& info = m.translate();

    ASSERT_EQ(2u, info.numLayer_);
    ASSERT_EQ(1u, info.numViaLayer_);
    EXPECT_EQ(10, info.layers_[0].dx_);
    EXPECT_DOUBLE_EQ(0.3, info.layers_[0].umZ_);
    EXPECT_EQ(300000.0, info.layers_[0].zRes_);
    EXPECT_EQ(30, info.layers_[1].dx_);
    EXPECT_EQ(10, info.viaLayers_[0].dx_);
    EXPECT_EQ(0.5, info.viaLayers_[0].umZ_);
    EXPECT_EQ(500000.0, info.viaLayers_[0].zRes_);
    EXPECT_EQ(1u, info.viaLayers_[0].rate_[0]);
    EXPECT_EQ(3u, info.viaLayers_[0].rate_[1]);
    EXPECT_EQ(1u, info.viaLayers_[0].rate2_[0]);
    EXPECT_EQ(9u, info.viaLayers_[0].rate2_[1]);
    EXPECT_EQ(3u, info.maxRate_);
    EXPECT_EQ(5u, info.nx_);
    EXPECT_EQ(25u, info.nxy_);
    EXPECT_EQ(36u, info.nn_);
}

TEST(PsrTrans2FdmTest, ThicknessIsConvertedWithTheStoresDatabaseUnit)
{
    // the tech file's unit, held by the store, decides; the coefficients'
    // own unit (1000 here) does not
    Model m;
    m.metal("M1", 10, 600);
    m.metal("M2", 10);
    m.via("V1", "M1", "M2", 1000);
    m.tech();
    m.data().setDbu(2000);
    m.metalRect(0, 0, 0, 100, 100);
    const FdmInfo& info = m.translate();
    EXPECT_EQ(0.3, info.layers_[0].umZ_);
    EXPECT_EQ(1200000.0, info.layers_[0].zRes_);
    EXPECT_EQ(0.5, info.viaLayers_[0].umZ_);
    EXPECT_EQ(2000000.0, info.viaLayers_[0].zRes_);
}

TEST(PsrTrans2FdmTest, RateToAPitchThatIsNoMultipleIsTruncated)
{
    // pitches settle to 10, 20, 60 and 30; a via from 20 to 30 gets 1 and 1
    Model m;
    m.metal("M0", 10);
    m.metal("M1", 25);
    m.metal("M2", 100);
    m.metal("M3", 35);
    m.via("V1", "M1", "M3");
    m.tech();
    m.metalRect(0, 0, 0, 100, 100);
    const FdmInfo& info = m.translate();

    EXPECT_EQ(20, info.viaLayers_[0].dx_);
    EXPECT_EQ(1u, info.viaLayers_[0].rate_[0]);
    EXPECT_EQ(1u, info.viaLayers_[0].rate_[1]);
    EXPECT_EQ(1u, info.maxRate_);
}

TEST(PsrTrans2FdmTest, ViaZoneOnAFourZoneCornerJoinsTheZoneAboveRight)
{
    Model m;
    m.metal("M1", 10);
    m.metal("M2", 10);
    m.via("V1", "M1", "M2");
    m.tech();
    m.metalRect(0, 0, 0, 640, 640);
    m.metalRect(1, 0, 0, 640, 640);
    m.viaRect(0, 330, 330, 340, 340);
    const FdmInfo& info = m.translate();

    // four zones per metal; the second metal's zones follow the first's
    ASSERT_EQ(8u, info.numZone_);
    ASSERT_EQ(1u, info.numViaZone_);
    const FdmZoneInfo& via = info.viaZones_[0];
    EXPECT_EQ(320, via.geo_->getX0());
    EXPECT_EQ(320, via.geo_->getY0());
    expectNbr(via, 3, 7, MAX32, MAX32);
    EXPECT_EQ(0u, via.layer_);
    EXPECT_EQ(1u, info.zones_[7].layer_);
}

TEST(PsrTrans2FdmTest, SecondMetalNumberingStartsAfterAllZonesOfTheFirst)
{
    // the first metal has an empty zone; the via lands on the second
    // metal's upper right zone
    Model m;
    m.metal("M1", 10);
    m.metal("M2", 10);
    m.via("V1", "M1", "M2");
    m.tech();
    m.metalRect(0, 0, 0, 320, 320);
    m.metalRect(0, 0, 320, 640, 640);
    m.metalRect(1, 0, 0, 640, 640);
    m.viaRect(0, 400, 400, 410, 410);
    const FdmInfo& info = m.translate();

    ASSERT_EQ(7u, info.numZone_);
    ASSERT_EQ(1u, info.numViaZone_);
    expectNbr(info.viaZones_[0], 2, 6, MAX32, MAX32);
}

TEST(PsrTrans2FdmTest, ViaZonesWithoutMetalOnBothSidesLeaveTheModel)
{
    // via zone 0 over both metals; via zone 1 over an empty zone of M2;
    // via zone 2 reaches left of all metal; via zone 3 over both again
    Model m;
    m.metal("M1", 10);
    m.metal("M2", 10);
    m.via("V1", "M1", "M2");
    m.tech();
    m.metalRect(0, 0, 0, 1280, 320);
    m.metalRect(1, 0, 0, 320, 320);
    m.metalRect(1, 960, 0, 1280, 320);
    m.viaRect(0, 10, 10, 20, 20);
    m.viaRect(0, 330, 10, 340, 20);
    m.viaRect(0, -40, 10, -30, 20);
    m.viaRect(0, 970, 10, 980, 20);
    const FdmInfo& info = m.translate();

    EXPECT_EQ(4u, m.data().getNumEffViaZones());
    ASSERT_EQ(6u, info.numZone_);
    ASSERT_EQ(2u, info.numViaZone_);
    EXPECT_EQ(0, info.viaZones_[0].geo_->getX0());
    EXPECT_EQ(960, info.viaZones_[1].geo_->getX0());

    // the zones of both metals are listed together along the wire, so the
    // kept via zones are checked by the metal zones they name
    for (vuint32 v = 0; v < 2; ++v) {
        const FdmZoneInfo& via = info.viaZones_[v];
        EXPECT_EQ(MAX32, via.nbr_[2]);
        EXPECT_EQ(MAX32, via.nbr_[3]);
        for (vuint32 d = 0; d < 2; ++d) {
            ASSERT_LT(via.nbr_[d], info.numZone_);
            const FdmZoneInfo& metal = info.zones_[via.nbr_[d]];
            EXPECT_EQ(d, metal.layer_) << v;
            EXPECT_EQ(via.geo_->getX0(), metal.geo_->getX0()) << v;
        }
    }
}

TEST(PsrTrans2FdmTest, StrapAcrossTheZoneArrayIsListedAlongItWithItsReferences)
{
    // two metals, each a strap of 8 by 3 zones of 320 along x, joined by a
    // via near its left end at the top and one at its right end at the
    // bottom: rows of 8 zones would make the elimination as wide as the
    // strap is long, so each metal lists its zones column by column
    Model m;
    m.metal("M1", 10);
    m.metal("M2", 10);
    m.via("V1", "M1", "M2");
    m.tech();
    m.metalRect(0, 0, 0, 2560, 960);
    m.metalRect(1, 0, 0, 2560, 960);
    m.viaRect(0, 330, 650, 340, 660);
    m.viaRect(0, 2250, 10, 2260, 20);
    const FdmInfo& info = m.translate();

    ASSERT_EQ(48u, info.numZone_);
    ASSERT_EQ(2u, info.numViaZone_);
    for (vuint32 z = 0; z < info.numZone_; ++z) {
        const FdmZoneInfo& zone = info.zones_[z];
        uint32 i = z % 24; // place within its metal
        EXPECT_EQ(z / 24, zone.layer_) << z;
        EXPECT_EQ(static_cast<int>(i / 3) * 320, zone.geo_->getX0()) << z;
        EXPECT_EQ(static_cast<int>(i % 3) * 320, zone.geo_->getY0()) << z;

        // every neighbour entry names the zone on that side, or none at the
        // strap's border
        const int dx[4] = {-320, 320, 0, 0};
        const int dy[4] = {0, 0, -320, 320};
        for (vuint32 d = 0; d < 4; ++d) {
            int x = zone.geo_->getX0() + dx[d];
            int y = zone.geo_->getY0() + dy[d];
            if (x < 0 || x >= 2560 || y < 0 || y >= 960) {
                EXPECT_EQ(MAX32, zone.nbr_[d]) << z << " side " << d;
                continue;
            }
            ASSERT_LT(zone.nbr_[d], info.numZone_) << z << " side " << d;
            const FdmZoneInfo& w = info.zones_[zone.nbr_[d]];
            EXPECT_EQ(zone.layer_, w.layer_);
            EXPECT_EQ(x, w.geo_->getX0()) << z << " side " << d;
            EXPECT_EQ(y, w.geo_->getY0()) << z << " side " << d;
        }
    }

    // the via zones name the metal zones that hold their lower-left corner
    for (vuint32 v = 0; v < 2; ++v) {
        const FdmZoneInfo& via = info.viaZones_[v];
        for (vuint32 k = 0; k < 2; ++k) {
            ASSERT_LT(via.nbr_[k], info.numZone_);
            const FdmZoneInfo& metal = info.zones_[via.nbr_[k]];
            EXPECT_EQ(k, metal.layer_);
            EXPECT_EQ(via.geo_->getX0(), metal.geo_->getX0()) << v;
            EXPECT_EQ(via.geo_->getY0(), metal.geo_->getY0()) << v;
        }
    }
}

} // namespace
