/*
 * Checks how FdmClot numbers the clots of one metal layer that buildLayer makes from a character
 * grid. Each zone owns eight clots: four sides, then four corners. Edge clots are numbered before
 * corner clots, and zones that touch reuse the number of their shared side or corner. Each test
 * builds an FdmInfo, runs init on it, and compares getZoneClot, getAdj, getNumEdge and getNumClot
 * with tabulated layouts or with invariants that hold for any layout.
 */
#include "fdm/FdmClot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fdm/FdmInfo.h"

namespace {

// One metal layer whose zone array is given row by row from the lowest y;
// 'X' marks a zone that holds conductor. Zones are numbered and linked the
// way the translation does it: row by row, or column by column from the
// lowest x when byColumns is set.
void buildLayer(FdmInfo& info, const std::vector<std::string>& rows, bool byColumns = false)
{
    int ny = static_cast<int>(rows.size());
    int nx = ny > 0 ? static_cast<int>(rows[0].size()) : 0;
    // Grid of zone numbers per cell, with MAX32 where a cell holds no conductor.
    std::vector<uint32_t> index(nx * ny, MAX32);
    uint32_t n = 0;
    for (int i = 0; i < nx * ny; ++i) {
        // With byColumns and ny = 3, i = 4 gives r = 1, c = 1; row by row with nx = 5 it gives r =
        // 0, c = 4.
        int r = byColumns ? i % ny : i / nx;
        int c = byColumns ? i / ny : i % nx;
        if (rows[r][c] == 'X') {
            index[r * nx + c] = n++;
        }
    }
    info.numLayer_ = 1;
    info.layers_ = new FdmLayer[1];
    info.numViaLayer_ = 0;
    info.viaLayers_ = new FdmViaLayer[0];
    info.numZone_ = n;
    info.numViaZone_ = 0;
    info.zones_ = new FdmZoneInfo[n];
    // No via zones, so viaZones_ points just past the metal zones.
    info.viaZones_ = info.zones_ + n;
    // Returns MAX32 outside the grid, so a zone on the border gets no neighbour on that side.
    auto at = [&](int r, int c) {
        return r < 0 || c < 0 || r >= ny || c >= nx ? MAX32 : index[r * nx + c];
    };
    for (int r = 0; r < ny; ++r) {
        for (int c = 0; c < nx; ++c) {
            uint32_t z = index[r * nx + c];
            if (z == MAX32) {
                continue;
            }
            FdmZoneInfo& zone = info.zones_[z];
            zone.geo_ = nullptr;
            zone.layer_ = 0;
            // Sides are -x, +x, -y, +y; the tests rely on d ^ 1 being the opposite side.
            zone.nbr_[0] = at(r, c - 1);
            zone.nbr_[1] = at(r, c + 1);
            zone.nbr_[2] = at(r - 1, c);
            zone.nbr_[3] = at(r + 1, c);
        }
    }
    // The sizes are set to a 4-cell zone side whatever the layout; init here uses only the zones
    // and their links.
    info.nx_ = 4;
    info.nxy_ = 16;
    info.nn_ = 25;
    info.calcMaxRate();
}

std::vector<uint32_t> zoneClots(const FdmClot& clot, uint32_t z)
{
    const uint32_t* p = clot.getZoneClot(z);
    // Slots 0 to 3 are the sides; slots 4 to 7 are the corners -x-y, +x-y, -x+y, +x+y.
    return std::vector<uint32_t>(p, p + 8);
}

std::vector<uint32_t> adj(const FdmClot& clot, uint32_t corner)
{
    // getAdj is indexed from the first corner, so corner numEdge is entry 0; its four slots hold
    // edge clots or MAX32.
    const uint32_t* p = clot.getAdj(corner - clot.getNumEdge());
    return std::vector<uint32_t>(p, p + 4);
}

const uint32_t N = MAX32;

struct Layout {
    const char* name;
    std::vector<std::string> rows;
    uint32_t numEdge;
    uint32_t numClot;
    std::vector<std::vector<uint32_t>> zones;
};

// Lets gtest print a failing layout by its name.
void PrintTo(const Layout& l, std::ostream* os)
{
    *os << l.name;
}

class ClotLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(ClotLayouts, NumbersEdgesThenCornersZoneByZone)
{
    const Layout& l = GetParam();
    FdmInfo info;
    buildLayer(info, l.rows);
    FdmClot clot;
    clot.init(info);
    EXPECT_EQ(l.numEdge, clot.getNumEdge());
    EXPECT_EQ(l.numClot, clot.getNumClot());
    ASSERT_EQ(l.zones.size(), info.getNumZone());
    for (uint32_t z = 0; z < info.getNumZone(); ++z) {
        EXPECT_EQ(l.zones[z], zoneClots(clot, z)) << "zone " << z;
    }
}

// SideBySide: zone 1's -x side reuses edge 1, zone 0's +x side, giving 4 + 4 - 1 = 7 edges. Its
// corners 8 and 10 are zone 0's +x corners, giving 13 - 7 = 6 corners in all.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ClotLayouts,
    ::testing::Values(
        Layout{"OneZone", {"X"}, 4, 8, {{0, 1, 2, 3, 4, 5, 6, 7}}},
        Layout{"SideBySide", {"XX"}, 7, 13,
               {{0, 1, 2, 3, 7, 8, 9, 10}, {1, 4, 5, 6, 8, 11, 10, 12}}},
        Layout{"TwoByTwo", {"XX", "XX"}, 12, 21,
               {{0, 1, 2, 3, 12, 13, 14, 15},
                {1, 4, 5, 6, 13, 16, 15, 17},
                {7, 8, 3, 9, 14, 15, 18, 19},
                {8, 10, 6, 11, 15, 17, 19, 20}}},
        Layout{"LShape", {"XX", ".X"}, 10, 18,
               {{0, 1, 2, 3, 10, 11, 12, 13},
                {1, 4, 5, 6, 11, 14, 13, 15},
                {7, 8, 6, 9, 13, 15, 16, 17}}},
        Layout{"DiagonalOnly", {"X.", ".X"}, 8, 16,
               {{0, 1, 2, 3, 8, 9, 10, 11}, {4, 5, 6, 7, 12, 13, 14, 15}}},
        Layout{"Stacked", {"X", "X"}, 7, 13,
               {{0, 1, 2, 3, 7, 8, 9, 10}, {4, 5, 3, 6, 9, 10, 11, 12}}}),
    [](const ::testing::TestParamInfo<Layout>& p) { return std::string(p.param.name); });

TEST(FdmClot, OneZoneCornersListTheirTwoEdges)
{
    FdmInfo info;
    buildLayer(info, {"X"});
    FdmClot clot;
    clot.init(info);
    // The lone zone's -x-y corner meets only edge 2 (the -y side) and edge 0 (the -x side); MAX32
    // fills the slots with no edge.
    EXPECT_EQ((std::vector<uint32_t>{N, 2, N, 0}), adj(clot, 4));
    EXPECT_EQ((std::vector<uint32_t>{2, N, N, 1}), adj(clot, 5));
    EXPECT_EQ((std::vector<uint32_t>{N, 3, 0, N}), adj(clot, 6));
    EXPECT_EQ((std::vector<uint32_t>{3, N, 1, N}), adj(clot, 7));
}

TEST(FdmClot, CentreOfTwoByTwoIsOneCornerWithFourEdges)
{
    FdmInfo info;
    buildLayer(info, {"XX", "XX"});
    FdmClot clot;
    clot.init(info);
    // Clot 15 is slot 7 of zone 0 and slot 4 of zone 3, so it carries one edge in every direction.
    EXPECT_EQ((std::vector<uint32_t>{3, 6, 1, 8}), adj(clot, 15));
}

TEST(FdmClot, InnerCornerOfLShapeIsSharedByAllThreeZones)
{
    FdmInfo info;
    buildLayer(info, {"XX", ".X"});
    FdmClot clot;
    clot.init(info);
    // Clot 13 is zone 0's +x+y, zone 1's -x+y and zone 2's -x-y corner.
    EXPECT_EQ(13u, clot.getZoneClot(0)[7]);
    EXPECT_EQ(13u, clot.getZoneClot(1)[6]);
    EXPECT_EQ(13u, clot.getZoneClot(2)[4]);
    EXPECT_EQ((std::vector<uint32_t>{3, 6, 1, 7}), adj(clot, 13));
}

TEST(FdmClot, SharedSidesHoldOneNumberInBothZones)
{
    FdmInfo info;
    buildLayer(info, {"XXX.", "X.XX", "XXXX"});
    FdmClot clot;
    clot.init(info);
    // Corner clots run from numEdge to numClot - 1.
    uint32_t numCorner = clot.getNumClot() - clot.getNumEdge();
    for (uint32_t z = 0; z < info.getNumZone(); ++z) {
        const uint32_t* c = clot.getZoneClot(z);
        for (uint32_t d = 0; d < 4; ++d) {
            EXPECT_LT(c[d], clot.getNumEdge());
            EXPECT_GE(c[4 + d], clot.getNumEdge());
            EXPECT_LT(c[4 + d], clot.getNumClot());
            uint32_t w = info.getZone(z).nbr_[d];
            if (w != MAX32) {
                // The neighbour across side d sees the same edge through its opposite side d ^ 1.
                EXPECT_EQ(c[d], clot.getZoneClot(w)[d ^ 1u]);
            }
        }
    }
    // every edge clot is named by at least one corner as an adjacent edge
    std::vector<int> seen(clot.getNumEdge(), 0);
    // Entry i of getAdj belongs to corner numEdge + i.
    for (uint32_t i = 0; i < numCorner; ++i) {
        for (uint32_t d = 0; d < 4; ++d) {
            uint32_t e = clot.getAdj(i)[d];
            if (e != MAX32) {
                ASSERT_LT(e, clot.getNumEdge());
                seen[e] = 1;
            }
        }
    }
    for (uint32_t e = 0; e < clot.getNumEdge(); ++e) {
        EXPECT_EQ(1, seen[e]) << "edge " << e;
    }
}

TEST(FdmClot, StrapListedByColumnsNumbersItsEdgesAsTheTurnedStrapByRows)
{
    // zone z of the strap along x, listed column by column, is zone z of
    // the strap along y, listed row by row: its -x and +x sides are the
    // other's -y and +y sides, and the edge clots are eliminated in the
    // order of their numbers, so both must carry the same numbers there
    FdmInfo across;
    // Three rows of five cells listed by columns, against five rows of three cells listed by rows.
    buildLayer(across, {"XXXXX", "XXXXX", "XXXXX"}, true);
    FdmInfo up;
    buildLayer(up, {"XXX", "XXX", "XXX", "XXX", "XXX"});
    FdmClot a;
    a.init(across);
    FdmClot b;
    b.init(up);
    ASSERT_EQ(b.getNumEdge(), a.getNumEdge());
    for (uint32_t z = 0; z < across.getNumZone(); ++z) {
        for (uint32_t d = 0; d < 4; ++d) {
            // d ^ 2 pairs -x with -y and +x with +y.
            EXPECT_EQ(b.getZoneClot(z)[d ^ 2u], a.getZoneClot(z)[d])
                << "zone " << z << " side " << d;
        }
    }
}

TEST(FdmClot, NoZoneGivesNoClot)
{
    FdmInfo info;
    // An empty grid gives nx = ny = 0 and no zone.
    buildLayer(info, {});
    FdmClot clot;
    clot.init(info);
    EXPECT_EQ(0u, clot.getNumEdge());
    EXPECT_EQ(0u, clot.getNumClot());
}

TEST(FdmClotDeathTest, NeighbourOutsideTheZoneListIsRefused)
{
    FdmInfo info;
    buildLayer(info, {"XX"});
    // Only zones 0 and 1 exist, so this link points outside the zone list.
    info.zones_[1].nbr_[3] = 2;  // no zone 2
    FdmClot clot;
    // Brackets and bars are escaped so that the death message matches the assertion text
    // literally.
    EXPECT_DEATH(clot.init(info), "nbr\\[d\\] == MAX32 \\|\\| nbr\\[d\\] < numZone");
}

}  // namespace
