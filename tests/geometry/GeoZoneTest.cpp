// Building, bounds, measures and transposition of a conductor zone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "geometry/GeoZone.h"
#include "tests/geometry/GeoZoneText.h"

namespace {

GeoPort makePort(int x0, int y0, int x1, int y1, unsigned int id = 0)
{
    GeoPort p;
    p.p0_ = GeoPoint(x0, y0);
    p.p1_ = GeoPoint(x1, y1);
    p.portId_ = id;
    return p;
}

std::vector<int> bbox(GeoZone& z)
{
    int b[4];
    z.calcBbox(b);
    return std::vector<int>(b, b + 4);
}

std::vector<int> bounds(const GeoZone& z)
{
    return {z.getX0(), z.getX1(), z.getY0(), z.getY1()};
}

std::vector<int> ends(const GeoPort& p)
{
    return {p.p0_.x_, p.p0_.y_, p.p1_.x_, p.p1_.y_};
}

} // namespace

struct FoldCase {
    const char* name;
    Points input;
    const char* filed;       // outputPoly text, "" when the polygon vanishes
    unsigned int numPoints;  // getNumPoint afterwards
};

TEST(GeoZone, FinishedPolygonsKeepOnlyCornerPoints)
{
    const FoldCase cases[] = {
        {"point on a straight run is replaced",
         {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}},
         "METAL (0,0)(10,0)(10,10)(0,10)\n", 4},
        {"reversal along the run replaces the last point",
         {{0, 0}, {10, 0}, {4, 0}, {4, 5}},
         "METAL (0,0)(4,0)(4,5)\n", 3},
        {"turning back onto the second-last point removes the last",
         {{0, 0}, {10, 0}, {0, 0}, {0, 10}, {10, 10}},
         "METAL (0,0)(0,10)(10,10)\n", 3},
        {"two equal first points are folded by the third",
         {{3, 3}, {3, 3}, {7, 1}, {7, 7}},
         "METAL (3,3)(7,1)(7,7)\n", 3},
        {"repeated closing point is removed",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         "METAL (0,0)(10,0)(10,10)(0,10)\n", 4},
        {"first point on a straight run through the seam stays behind",
         {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {2, 0}},
         "METAL (10,0)(10,10)(0,10)(0,0)\n", 5},
        {"closing point past the first point is removed",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, -5}},
         "METAL (0,0)(10,0)(10,10)(0,10)\n", 4},
        {"spike ending the outline is cut off",
         {{0, 0}, {10, 0}, {10, 10}, {0, 0}, {0, -5}},
         "METAL (0,0)(10,0)(10,10)\n", 3},
        {"spike through the start is cut off and a pass repeated",
         {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {10, 0}},
         "METAL (10,0)(10,10)(0,10)\n", 4},
        {"three collinear points vanish", {{0, 0}, {5, 0}, {10, 0}}, "", 0},
        {"two points vanish", {{0, 0}, {5, 5}}, "", 0},
        {"one point vanishes", {{1, 1}}, "", 0},
    };
    for (const FoldCase& c : cases) {
        GeoZone z;
        addPoly(z, c.input);
        EXPECT_EQ(c.filed, polys(z)) << c.name;
        EXPECT_EQ(c.numPoints, z.getNumPoint()) << c.name;
    }
}

TEST(GeoZone, OpenPolygonFoldsAsPointsArrive)
{
    struct Case {
        Points input;
        std::vector<int> box;
        unsigned int numPoints;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {4, 0}}, {0, 4, 0, 0}, 2},
        {{{0, 0}, {10, 0}, {0, 0}}, {0, 0, 0, 0}, 1},
        {{{0, 0}, {10, 0}, {10, 0}}, {0, 10, 0, 0}, 2},
        {{{3, 3}, {3, 3}}, {3, 3, 3, 3}, 2},
        {{{3, 3}, {3, 3}, {7, 1}}, {3, 7, 1, 3}, 2},
    };
    for (const Case& c : cases) {
        GeoZone z;
        z.newPoly(1.0);
        for (const auto& p : c.input) {
            z.addPoint(p.first, p.second);
        }
        EXPECT_EQ(c.numPoints, z.getNumPoint());
        EXPECT_EQ(c.box, bbox(z));
    }
}

TEST(GeoZone, VanishingPolygonLeavesEarlierPolygonsAndPointsAlone)
{
    GeoZone z;
    addPoly(z, {{0, 0}, {10, 0}, {10, 10}}, 2.0);
    addPoly(z, {{20, 0}, {25, 0}, {30, 0}});
    EXPECT_EQ("METAL (0,0)(10,0)(10,10)\n", polys(z));
    EXPECT_EQ(3u, z.getNumPoint());
}

TEST(GeoZone, PolygonsShareOnePointListInFilingOrder)
{
    GeoZone z;
    addPoly(z, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    addPoly(z, {{5, 5}, {9, 5}, {9, 9}}, 3.0);
    EXPECT_EQ("METAL (0,0)(1,0)(1,1)(0,1)\nMETAL (5,5)(9,5)(9,9)\n", polys(z));
    EXPECT_EQ(7u, z.getNumPoint());
}

TEST(GeoZone, BboxIncludesPointLeftBehindBySeam)
{
    GeoZone z;
    // (15,0) lies on the line through (0,0) and (10,0) and is skipped
    addPoly(z, {{15, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    EXPECT_EQ("METAL (10,0)(10,10)(0,10)(0,0)\n", polys(z));
    EXPECT_EQ((std::vector<int>{0, 15, 0, 10}), bbox(z));
}

TEST(GeoZone, PolygonBoxLeavesOutThePointLeftBehindBySeam)
{
    GeoZone z;
    addPoly(z, {{15, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});  // (15,0) left behind
    addPoly(z, {{20, 20}, {20, 30}, {26, 20}});                 // clockwise triangle
    ASSERT_EQ(2u, z.getNumPoly());
    int b[4];
    EXPECT_EQ(200, static_cast<long long>(z.calcPolyBox(0, b)));
    EXPECT_EQ((std::vector<int>{0, 10, 0, 10}), std::vector<int>(b, b + 4));
    EXPECT_EQ(-60, static_cast<long long>(z.calcPolyBox(1, b)));
    EXPECT_EQ((std::vector<int>{20, 26, 20, 30}), std::vector<int>(b, b + 4));
}

TEST(GeoZone, BboxOfNegativeCoordinates)
{
    GeoZone z;
    addPoly(z, {{-5, -7}, {3, -7}, {3, 2}});
    EXPECT_EQ((std::vector<int>{-5, 3, -7, 2}), bbox(z));
}

TEST(GeoZoneDeathTest, BboxOfZoneWithoutPointsFailsAssertion)
{
    GeoZone z;
    int b[4];
    EXPECT_DEATH(z.calcBbox(b), "void GeoZone::calcBbox\\(int\\*\\).*n > 0");
}

TEST(GeoZone, InitEmptiesGeometryAndKeepsBounds)
{
    GeoZone z;
    int b[4] = {1, 2, 3, 4};
    z.setBound(b);
    addPoly(z, {{0, 0}, {1, 0}, {1, 1}});
    z.addPort(makePort(0, 0, 1, 0));
    z.init();
    EXPECT_EQ(0u, z.getNumPoint());
    EXPECT_EQ(0u, z.getNumPort());
    EXPECT_EQ("", polys(z));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), bounds(z));
    // refilled after init, the zone starts from an empty point list
    addPoly(z, {{2, 2}, {4, 2}, {4, 4}});
    EXPECT_EQ("METAL (2,2)(4,2)(4,4)\n", polys(z));
}

TEST(GeoZone, PortsAreKeptInOrder)
{
    GeoZone z;
    z.addPort(makePort(1, 2, 3, 4, 0));
    for (int i = 0; i < 9; ++i) {
        z.addPort(makePort(i, 0, i, 5, 1));
    }
    EXPECT_EQ(10u, z.getNumPort());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), ends(z.getPort0()));
    EXPECT_EQ(0u, z.getPort0().portId_);
}

TEST(GeoZone, PortDistance)
{
    struct Case {
        const char* name;
        std::vector<GeoPort> ports;
        unsigned int dist;
    };
    const Case cases[] = {
        {"no port", {}, MAX32},
        {"one port", {makePort(0, 0, 0, 10)}, MAX32},
        {"larger of the two gaps",
         {makePort(0, 0, 0, 10, 0), makePort(5, 20, 5, 30, 1)}, 10},
        {"gap measured either way round",
         {makePort(5, 30, 5, 20, 1), makePort(0, 10, 0, 0, 0)}, 10},
        {"crossing ports", {makePort(0, 0, 10, 10, 0), makePort(0, 10, 10, 0, 1)}, 0},
        {"segments of one record are not measured against each other",
         {makePort(0, 0, 0, 10, 0), makePort(100, 0, 100, 10, 1),
          makePort(3, 0, 3, 10, 0)},
         97},
        {"one record only, its segments touching", {makePort(0, 0, 0, 10), makePort(0, 0, 10, 0)},
         MAX32},
        {"records interleaved", {makePort(0, 0, 0, 10, 1), makePort(50, 0, 50, 10, 0),
                                 makePort(20, 0, 20, 10, 1), makePort(60, 0, 60, 10, 0)},
         30},
        {"gap across the int32 range",
         {makePort(MIN_INT32, 0, MIN_INT32, 1, 0), makePort(MAX_INT32, 0, MAX_INT32, 1, 1)},
         0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        GeoZone z;
        for (const GeoPort& p : c.ports) {
            z.addPort(p);
        }
        EXPECT_EQ(c.dist, z.getPortDist()) << c.name;
    }
}

TEST(GeoZone, MinPortLenIsMaxWithoutPorts)
{
    GeoZone z;
    addPoly(z, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    z.cutPort();
    EXPECT_EQ(MAX32, z.getMinPortLen(0));
    EXPECT_EQ(MAX32, z.getMinPortLen(30));
}

TEST(GeoZone, MinPortLenIsSmallestLengthButNotBelowMinimum)
{
    GeoZone z;
    // a wire 40 high and one 25 high, each crossed by a vertical port
    addPoly(z, {{0, 0}, {100, 0}, {100, 40}, {0, 40}});
    addPoly(z, {{0, 100}, {100, 100}, {100, 125}, {0, 125}});
    z.addPort(makePort(50, -5, 50, 45, 0));
    z.addPort(makePort(50, 95, 50, 130, 1));
    z.cutPort();
    ASSERT_EQ(GEO_PORT_FITTED, z.getPortFit());
    EXPECT_EQ(30u, z.getMinPortLen(30));
    EXPECT_EQ(25u, z.getMinPortLen(20));
}

TEST(GeoZone, MinPortLenBeforeFittingReadsNoUnwrittenLength)
{
    GeoZone z;
    z.addPort(makePort(0, 0, 0, 10));
    EXPECT_EQ(MAX32, z.getMinPortLen(7));
}

TEST(GeoZone, ShiftMovesPointsAndPortsButNotBounds)
{
    GeoZone z;
    int b[4] = {0, 20, 0, 30};
    z.setBound(b);
    addPoly(z, {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {2, 0}});
    z.addPort(makePort(3, 4, 5, 6));
    z.shiftCoords(-2, 3);
    EXPECT_EQ("METAL (12,-3)(12,7)(2,7)(2,-3)\n", polys(z));
    // the point left behind moves too
    EXPECT_EQ((std::vector<int>{2, 12, -3, 7}), bbox(z));
    EXPECT_EQ((std::vector<int>{5, 1, 7, 3}), ends(z.getPort0()));
    EXPECT_EQ((std::vector<int>{0, 20, 0, 30}), bounds(z));
}

TEST(GeoZone, FlipExchangesCoordinatesAndBoundsAndTwiceRestores)
{
    GeoZone z;
    int b[4] = {0, 10, 20, 40};
    z.setBound(b);
    addPoly(z, {{15, 0}, {10, 0}, {10, 30}, {0, 30}, {0, 0}});
    addPoly(z, {{1, 2}, {3, 2}, {3, 5}}, 4.0);
    z.addPort(makePort(1, 2, 3, 4, 1));
    const std::string before = polys(z);

    z.flip();
    EXPECT_EQ("METAL (0,10)(30,10)(30,0)(0,0)\nMETAL (2,1)(2,3)(5,3)\n", polys(z));
    EXPECT_EQ((std::vector<int>{20, 40, 0, 10}), bounds(z));
    EXPECT_EQ((std::vector<int>{2, 1, 4, 3}), ends(z.getPort0()));
    EXPECT_EQ((std::vector<int>{0, 30, 0, 15}), bbox(z));

    z.flip();
    EXPECT_EQ(before, polys(z));
    EXPECT_EQ((std::vector<int>{0, 10, 20, 40}), bounds(z));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), ends(z.getPort0()));
    EXPECT_EQ(1u, z.getPort0().portId_);
    EXPECT_EQ(8u, z.getNumPoint());
}

TEST(GeoZone, CopyFlipThenFlipGivesTheSourceBack)
{
    GeoZone src;
    int b[4] = {-1, 10, 2, 40};
    src.setBound(b);
    addPoly(src, {{15, 0}, {10, 0}, {10, 30}, {0, 30}, {0, 0}}, 2.0);
    addPoly(src, {{1, 2}, {3, 2}, {3, 5}});
    src.addPort(makePort(1, 2, 3, 4, 1));
    src.addPort(makePort(7, 8, 9, 10, 0));

    // a copy target that held something before
    GeoZone copy;
    addPoly(copy, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    copy.addPort(makePort(0, 0, 0, 1));
    copy.copyFlip(src);
    EXPECT_EQ((std::vector<int>{2, 40, -1, 10}), bounds(copy));
    EXPECT_EQ((std::vector<int>{2, 1, 4, 3}), ends(copy.getPort0()));
    EXPECT_EQ(1u, copy.getPort0().portId_);

    copy.flip();
    EXPECT_EQ(polys(src), polys(copy));
    EXPECT_EQ(src.getNumPoint(), copy.getNumPoint());
    EXPECT_EQ(bbox(src), bbox(copy));
    EXPECT_EQ(bounds(src), bounds(copy));
    EXPECT_EQ(2u, copy.getNumPort());
    EXPECT_EQ(ends(src.getPort0()), ends(copy.getPort0()));
    EXPECT_EQ(src.getPortDist(), copy.getPortDist());
}

TEST(GeoZone, OutputPolyWritesOneLinePerPolygon)
{
    GeoZone z;
    addPoly(z, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_EQ("METAL (0,0)(1,0)(1,1)(0,1)\n", polys(z));
    GeoZone empty;
    EXPECT_EQ("", polys(empty));
}

TEST(GeoZone, ScratchZoneKeepsItsStorageAcrossInit)
{
    GeoZone z;
    for (int round = 0; round < 3; ++round) {
        z.init();
        for (int k = 0; k < 20; ++k) {
            addPoly(z, {{k * 10, 0}, {k * 10 + 5, 0}, {k * 10 + 5, 5}});
        }
        EXPECT_EQ(60u, z.getNumPoint());
    }
    EXPECT_EQ((std::vector<int>{0, 195, 0, 5}), bbox(z));
}

TEST(GeoZone, ZoneWithoutStorageBuildsWhatAReservedZoneBuilds)
{
    // a zone left as constructed takes its storage when the first point
    // lands; past the initial room (8 polygons, 64 points) both grow alike
    GeoZone lazy;
    GeoZone reserved;
    reserved.reserve();
    EXPECT_EQ("", polys(lazy));
    EXPECT_EQ(0u, lazy.getNumPoint());
    for (GeoZone* z : {&lazy, &reserved}) {
        z->init();
        z->shiftCoords(1, 1); // nothing to move
        z->flip();
        // a seam point left behind, then 30 triangles: 91 points
        addPoly(*z, {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {2, 0}});
        for (int k = 0; k < 30; ++k) {
            addPoly(*z, {{k * 10, 20}, {k * 10 + 5, 20}, {k * 10 + 5, 25}},
                    1.0 + k);
        }
        z->addPort(makePort(0, 0, 0, 10, 0));
    }
    EXPECT_EQ(95u, reserved.getNumPoint());
    EXPECT_EQ(polys(reserved), polys(lazy));
    EXPECT_EQ(reserved.getNumPoint(), lazy.getNumPoint());
    EXPECT_EQ(bbox(reserved), bbox(lazy));
    EXPECT_EQ(ends(reserved.getPort0()), ends(lazy.getPort0()));
    int b[4] = {0, 10, 0, 30};
    reserved.setBound(b);
    lazy.setBound(b);
    EXPECT_EQ(reserved.calcEps(), lazy.calcEps());

    // a transposed copy into zones without storage, of a few points and of
    // many
    GeoZone small;
    addPoly(small, {{0, 0}, {4, 0}, {0, 3}});
    GeoZone copySmall;
    copySmall.copyFlip(small);
    copySmall.flip();
    EXPECT_EQ(polys(small), polys(copySmall));
    GeoZone copyLazy;
    copyLazy.copyFlip(lazy);
    copyLazy.flip();
    EXPECT_EQ(polys(lazy), polys(copyLazy));
    EXPECT_EQ(lazy.getNumPoint(), copyLazy.getNumPoint());
    GeoZone copyEmpty;
    copyEmpty.copyFlip(GeoZone());
    EXPECT_EQ(0u, copyEmpty.getNumPoint());
    EXPECT_EQ("", polys(copyEmpty));

    // a zone that only ever holds ports still records one length per port
    GeoZone portsOnly;
    portsOnly.addPort(makePort(0, 0, 0, 40, 0));
    portsOnly.cutPort();
    EXPECT_EQ(GEO_PORT_NO_POLY, portsOnly.getPortFit());
    EXPECT_EQ(40u, portsOnly.getMinPortLen(1));
}

namespace {

// One zone of polygons checked with a gap, and the outcome it must give.
struct PolyCheckCase {
    const char* name;
    std::vector<Points> polys;
    uint32_t gap;
    GeoPolyCheck expected;
};

template <size_t N>
void expectPolyChecks(const PolyCheckCase (&cases)[N])
{
    for (const PolyCheckCase& c : cases) {
        GeoZone z;
        for (const Points& p : c.polys) {
            addPoly(z, p);
        }
        EXPECT_EQ(c.expected, z.checkPolys(c.gap)) << c.name;
    }
}

} // namespace

TEST(GeoZone, CheckPolysRefusesCrossingEdgesAndNearbyOppositeSenses)
{
    const Points ccw = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const Points ccwRight = {{150, 0}, {250, 0}, {250, 100}, {150, 100}};
    const Points cwRight = {{150, 0}, {150, 100}, {250, 100}, {250, 0}};
    const Points cwInside = {{0, 0}, {0, 50}, {50, 50}, {50, 0}};
    const Points ccwInside = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
    const Points bowTie = {{0, 0}, {100, 100}, {100, 0}, {0, 100}};
    // a square with a square hole, joined to the outline along y = 200
    const Points keyhole = {{0, 0}, {300, 0}, {300, 300}, {0, 300}, {0, 200},
                            {100, 200}, {100, 100}, {200, 100}, {200, 200},
                            {0, 200}};
    // two triangles of opposite sense meeting at (5,5): no edges cross,
    // but their areas cancel
    const Points eight = {{0, 0}, {10, 0}, {5, 5}, {0, 10}, {10, 10}, {5, 5}};
    const PolyCheckCase cases[] = {
        {"one square", {ccw}, 50, GEO_POLYS_OK},
        {"edges that cross", {bowTie}, 50, GEO_POLY_SELF_CROSSING},
        {"keyhole: edges touch and run along each other", {keyhole}, 50, GEO_POLYS_OK},
        {"same sense overlapping", {ccw, ccwInside}, 50, GEO_POLYS_OK},
        {"opposite sense overlapping", {ccw, cwInside}, 50, GEO_POLYS_OPPOSITE_SENSE},
        {"opposite sense within the gap", {ccw, cwRight}, 50, GEO_POLYS_OPPOSITE_SENSE},
        {"opposite sense farther than the gap", {ccw, cwRight}, 49, GEO_POLYS_OK},
        {"same sense within the gap", {ccw, ccwRight}, 50, GEO_POLYS_OK},
        {"parts cancelling to zero area", {eight}, 50, GEO_POLY_SELF_CROSSING},
    };
    expectPolyChecks(cases);
}

TEST(GeoZone, CheckPolysMeasuresOppositeSensesByTheirOutlines)
{
    // an L of arms 1000 wide, counter-clockwise, and clockwise squares that
    // lie inside its bounding box
    const Points ell = {{0, 0}, {10000, 0}, {10000, 1000}, {1000, 1000},
                        {1000, 10000}, {0, 10000}};
    auto cwSquare = [](int x, int y, int side) {
        return Points{{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}};
    };
    // a triangle whose slanted side faces the square's corner
    const Points triangle = {{0, 0}, {1000, 0}, {0, 1000}};
    const PolyCheckCase cases[] = {
        {"4000 from both arms", {ell, cwSquare(5000, 5000, 1000)}, 50, GEO_POLYS_OK},
        {"a pitch from the lower arm", {ell, cwSquare(5000, 1050, 1000)}, 50,
         GEO_POLYS_OPPOSITE_SENSE},
        {"a pitch and one from the lower arm", {ell, cwSquare(5000, 1051, 1000)}, 50,
         GEO_POLYS_OK},
        {"a pitch from the inner corner, diagonally", {ell, cwSquare(1050, 1050, 1000)},
         50, GEO_POLYS_OPPOSITE_SENSE},
        {"a pitch from the outer end, beyond it", {ell, cwSquare(10050, 500, 100)}, 50,
         GEO_POLYS_OPPOSITE_SENSE},
        {"inside an arm, far from its outline", {ell, cwSquare(300, 5000, 400)}, 50,
         GEO_POLYS_OPPOSITE_SENSE},
        {"holding the whole L", {cwSquare(-5000, -5000, 20000), ell}, 50,
         GEO_POLYS_OPPOSITE_SENSE},
        // boxes overlap; (625,625) is 125 in x and in y from the slanted
        // side x + y = 1000, at (500,500)
        {"past a slanted side, boxes overlapping", {triangle, cwSquare(625, 625, 100)},
         124, GEO_POLYS_OK},
        {"past a slanted side, within the gap", {triangle, cwSquare(625, 625, 100)},
         125, GEO_POLYS_OPPOSITE_SENSE},
    };
    expectPolyChecks(cases);
}

namespace {

// A straightforward reference for the check of opposite senses: every pair
// of polygons of opposite sense, every pair of their edges, and the
// even-odd test of checkInside written out on its own.

typedef long long i64;

int refOrient(std::pair<int, int> a, std::pair<int, int> b, std::pair<int, int> c)
{
    __int128 cross = static_cast<__int128>(i64(b.first) - a.first) * (i64(c.second) - a.second) -
                     static_cast<__int128>(i64(b.second) - a.second) * (i64(c.first) - a.first);
    return (cross > 0) - (cross < 0);
}

// c within the box of a-b, ends included
bool refInBox(std::pair<int, int> a, std::pair<int, int> b, std::pair<int, int> c)
{
    return std::min(a.first, b.first) <= c.first && c.first <= std::max(a.first, b.first) &&
           std::min(a.second, b.second) <= c.second && c.second <= std::max(a.second, b.second);
}

// Whether the closed segments a-b and c-d share a point (either may be a
// single point).
bool refSegmentsMeet(std::pair<int, int> a, std::pair<int, int> b, std::pair<int, int> c,
                     std::pair<int, int> d)
{
    int o1 = refOrient(a, b, c);
    int o2 = refOrient(a, b, d);
    int o3 = refOrient(c, d, a);
    int o4 = refOrient(c, d, b);
    if (o1 * o2 < 0 && o3 * o4 < 0) {
        return true;
    }
    return (o1 == 0 && refInBox(a, b, c)) || (o2 == 0 && refInBox(a, b, d)) ||
           (o3 == 0 && refInBox(c, d, a)) || (o4 == 0 && refInBox(c, d, b));
}

// Whether the closed segment c-d meets the closed square of half side gap
// around p: an end lies in the square or the segment meets one of its sides.
bool refNearPoint(std::pair<int, int> p, std::pair<int, int> c, std::pair<int, int> d, i64 gap)
{
    const i64 x0 = i64(p.first) - gap;
    const i64 x1 = i64(p.first) + gap;
    const i64 y0 = i64(p.second) - gap;
    const i64 y1 = i64(p.second) + gap;
    for (auto q : {c, d}) {
        if (x0 <= q.first && q.first <= x1 && y0 <= q.second && q.second <= y1) {
            return true;
        }
    }
    // the test coordinates keep the square's corners within int
    const std::pair<int, int> corner[4] = {{int(x0), int(y0)}, {int(x1), int(y0)},
                                           {int(x1), int(y1)}, {int(x0), int(y1)}};
    for (int k = 0; k < 4; ++k) {
        if (refSegmentsMeet(c, d, corner[k], corner[(k + 1) % 4])) {
            return true;
        }
    }
    return false;
}

// Segments within gap of each other in the larger of the x and y
// distances: they meet, or an end of one is within gap of the other.
bool refSegmentsNear(std::pair<int, int> a, std::pair<int, int> b, std::pair<int, int> c,
                     std::pair<int, int> d, i64 gap)
{
    return refSegmentsMeet(a, b, c, d) || refNearPoint(a, c, d, gap) ||
           refNearPoint(b, c, d, gap) || refNearPoint(c, a, b, gap) ||
           refNearPoint(d, a, b, gap);
}

// The ray test of the zone: a ray toward +x, horizontal edges skipped, an
// end at the ray's height counting as below it, the crossing's x truncated
// toward the edge's first end and counted when right of p.
bool refInside(std::pair<int, int> p, const Points& poly)
{
    int crossings = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        std::pair<int, int> s = poly[i];
        std::pair<int, int> e = poly[(i + 1) % poly.size()];
        if (s.second == e.second || (s.second > p.second) == (e.second > p.second)) {
            continue;
        }
        i64 x;
        if (s.second == p.second) {
            x = s.first;
        } else if (e.second == p.second) {
            x = e.first;
        } else {
            x = s.first + (i64(e.first) - s.first) * (i64(p.second) - s.second) /
                              (i64(e.second) - s.second);
        }
        crossings += x > p.first;
    }
    return crossings % 2 == 1;
}

int refSense(const Points& poly)
{
    __int128 area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        std::pair<int, int> a = poly[i];
        std::pair<int, int> b = poly[(i + 1) % poly.size()];
        area += static_cast<__int128>(a.first) * b.second -
                static_cast<__int128>(b.first) * a.second;
    }
    return (area > 0) - (area < 0);
}

// The outcome for polygons without crossing edges.
GeoPolyCheck refOppositeSenses(const std::vector<Points>& polys, uint32_t gap)
{
    for (size_t g = 0; g < polys.size(); ++g) {
        for (size_t h = g + 1; h < polys.size(); ++h) {
            const Points& pg = polys[g];
            const Points& ph = polys[h];
            if (refSense(pg) == refSense(ph)) {
                continue;
            }
            bool near = refInside(pg[0], ph) || refInside(ph[0], pg);
            for (size_t i = 0; i < pg.size() && !near; ++i) {
                for (size_t j = 0; j < ph.size() && !near; ++j) {
                    near = refSegmentsNear(pg[i], pg[(i + 1) % pg.size()], ph[j],
                                           ph[(j + 1) % ph.size()], gap);
                }
            }
            if (near) {
                return GEO_POLYS_OPPOSITE_SENSE;
            }
        }
    }
    return GEO_POLYS_OK;
}

Points reversed(Points p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

Points transposed(Points p)
{
    for (auto& q : p) {
        std::swap(q.first, q.second);
    }
    return p;
}

Points rect(int x, int y, int w, int h)
{
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

// A counter-clockwise comb at (x, y): a spine of height spineH under
// teeth teeth of width toothW, toothH tall, pitch apart.
Points comb(int x, int y, int teeth, int toothW, int pitch, int spineH, int toothH)
{
    const int len = pitch * (teeth - 1) + toothW;
    Points p = {{x, y}, {x + len, y}};
    for (int i = teeth - 1; i >= 0; --i) {
        const int tx = x + pitch * i;
        p.push_back({tx + toothW, y + spineH});
        p.push_back({tx + toothW, y + spineH + toothH});
        p.push_back({tx, y + spineH + toothH});
        p.push_back({tx, y + spineH});
    }
    p.pop_back(); // (x, y + spineH) lies on the first tooth's left side
    return p;
}

} // namespace

TEST(GeoZone, CheckPolysOnCombsMatchesTheReference)
{
    // a comb of 80 teeth 10 wide at pitch 100, on a spine 10 high, teeth
    // 200 tall; clockwise squares of side 20 in its gaps, d from the tooth
    // on their left and e above the spine
    const Points ccwComb = comb(0, 0, 80, 10, 100, 10, 200);
    // the square in gap odd is oddD from its tooth instead
    auto squares = [](int d, int e, int odd = 0, int oddD = -1) {
        std::vector<Points> s;
        for (int i = 0; i < 79; ++i) {
            s.push_back(reversed(rect(100 * i + 10 + (i == odd && oddD >= 0 ? oddD : d),
                                      10 + e, 20, 20)));
        }
        return s;
    };
    auto with = [](Points first, std::vector<Points> rest) {
        rest.insert(rest.begin(), first);
        return rest;
    };
    auto flipAll = [](std::vector<Points> polys) {
        for (auto& p : polys) {
            p = transposed(p);
        }
        return polys;
    };
    // a comb of 80 teeth 100 wide holding a square in the middle of a tooth
    const Points wideComb = comb(0, 0, 80, 100, 150, 10, 200);
    auto inTooth = [](int i) { return reversed(rect(150 * i + 40, 100, 20, 20)); };
    // the left side of tooth 41 slanted from (4100,210) down to (4101,10)
    Points slantedComb = ccwComb;
    for (auto& q : slantedComb) {
        if (q == std::make_pair(4100, 10)) {
            q = {4101, 10};
        }
    }
    // the comb with a stepped underside, mirrored in y: teeth hang from the
    // spine, and a square below them whose first corner lies under the step
    // at x = 4050
    Points hanging = {{0, 0}};
    for (int x = 50, level = 0; x < 7910; x += 50) {
        hanging.push_back({x, level});
        level = level == 0 ? -5 : 0;
        hanging.push_back({x, level});
    }
    hanging.insert(hanging.end(), ccwComb.begin() + 1, ccwComb.end());
    Points hangingSquare = reversed(rect(4050, 41, 20, 20));
    for (Points* p : {&hanging, &hangingSquare}) {
        for (auto& q : *p) {
            q.second = -q.second;
        }
    }
    const struct {
        const char* name;
        std::vector<Points> polys;
        uint32_t gap;
        GeoPolyCheck expected;
    } cases[] = {
        {"squares a gap and one from teeth and spine", with(ccwComb, squares(31, 31)), 30,
         GEO_POLYS_OK},
        {"first square a gap from a tooth", with(ccwComb, squares(31, 31, 0, 30)), 30,
         GEO_POLYS_OPPOSITE_SENSE},
        {"middle square a gap less one from a tooth", with(ccwComb, squares(31, 31, 40, 29)), 30,
         GEO_POLYS_OPPOSITE_SENSE},
        {"last square a gap from a tooth", with(ccwComb, squares(31, 31, 78, 30)), 30,
         GEO_POLYS_OPPOSITE_SENSE},
        {"squares a gap from the spine", with(ccwComb, squares(31, 30)), 30,
         GEO_POLYS_OPPOSITE_SENSE},
        {"transposed, apart", flipAll(with(ccwComb, squares(31, 31))), 30, GEO_POLYS_OK},
        {"transposed, last square a gap from a tooth",
         flipAll(with(ccwComb, squares(31, 31, 78, 30))), 30, GEO_POLYS_OPPOSITE_SENSE},
        // without a gap only the rays along x may be taken, and from the
        // middle gaps both cross about 40 teeth
        {"no gap, squares apart", with(ccwComb, squares(1, 1)), 0, GEO_POLYS_OK},
        {"no gap, one square touching a tooth", with(ccwComb, squares(1, 1, 60, 0)), 0,
         GEO_POLYS_OPPOSITE_SENSE},
        // in a tooth near the comb's left end, in its middle and near its
        // right end; with and without a gap
        {"square inside a tooth on the left", {wideComb, inTooth(5)}, 30,
         GEO_POLYS_OPPOSITE_SENSE},
        {"square inside a tooth on the left, no gap", {inTooth(5), wideComb}, 0,
         GEO_POLYS_OPPOSITE_SENSE},
        {"square inside a middle tooth, no gap", {inTooth(40), wideComb}, 0,
         GEO_POLYS_OPPOSITE_SENSE},
        {"square inside a tooth on the right", {inTooth(75), wideComb}, 30,
         GEO_POLYS_OPPOSITE_SENSE},
        {"comb inside a square", {reversed(rect(-100, -100, 8200, 500)), ccwComb}, 30,
         GEO_POLYS_OPPOSITE_SENSE},
        {"comb beside a square", {reversed(rect(-100, -100, 69, 500)), ccwComb}, 30,
         GEO_POLYS_OK},
        // the point's ray along +x passes half a unit left of a slanted
        // tooth side, and the crossing truncated onto the point does not
        // count: read as inside, though the point lies in a gap
        {"crossing truncated onto the point", {slantedComb, {{4100, 110}, {4090, 105},
                                                             {4090, 115}}},
         0, GEO_POLYS_OPPOSITE_SENSE},
        // teeth hanging from a spine whose far side steps at every 50: the
        // ray up from the square's corner runs through two step corners
        {"ray through corners of a stepped spine", {hanging, hangingSquare}, 29, GEO_POLYS_OK},
    };
    for (const auto& c : cases) {
        GeoZone z;
        for (const Points& p : c.polys) {
            addPoly(z, p);
        }
        EXPECT_EQ(c.expected, refOppositeSenses(heldPolys(z), c.gap)) << c.name;
        EXPECT_EQ(c.expected, z.checkPolys(c.gap)) << c.name;
    }
}

TEST(GeoZone, CheckPolysOnRandomPolygonsMatchesTheReference)
{
    // small sets of rectangles, triangles, combs, saws and long bars in a
    // small area, so that outlines touch, come near, cross and nest; some far
    // from the origin
    std::mt19937 rng(20240611);
    auto pick = [&rng](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    const uint32_t gaps[] = {0, 1, 2, 3, 5, 8};
    const int origins[] = {0, 1 << 29, -(1 << 29)};
    int numOpposite = 0;
    int numOk = 0;
    for (int set = 0; set < 2000; ++set) {
        const uint32_t gap = gaps[pick(0, 5)];
        const int ox = origins[pick(0, 2)];
        const int oy = origins[pick(0, 2)];
        std::vector<Points> shapes;
        for (int k = pick(2, 5); k > 0; --k) {
            Points p;
            switch (pick(0, 5)) {
            case 0:
                p = rect(pick(0, 60), pick(0, 60), pick(1, 30), pick(1, 30));
                break;
            case 1:
                do {
                    p = {{pick(0, 60), pick(0, 60)}, {pick(0, 60), pick(0, 60)},
                         {pick(0, 60), pick(0, 60)}};
                } while (refSense(p) == 0);
                break;
            case 2: {
                const int toothW = pick(1, 3);
                p = comb(pick(-20, 40), pick(-10, 40), pick(2, 70), toothW,
                         toothW + pick(1, 6), pick(1, 4), pick(2, 20));
                break;
            }
            case 5: {
                // a saw: a flat bottom under many slanted edges
                const int x = pick(-20, 40);
                const int y = pick(-10, 40);
                const int step = pick(1, 4);
                const int teeth = pick(5, 70);
                p = {{x, y}, {x + teeth * step, y}};
                for (int i = teeth; i >= 0; --i) {
                    p.push_back({x + i * step, y + pick(1, 30)});
                }
                break;
            }
            case 3:
                p = pick(0, 1) ? rect(pick(-80, 0), pick(0, 60), 200, pick(1, 3))
                               : rect(pick(0, 60), pick(-80, 0), pick(1, 3), 200);
                break;
            default:
                // a long slanted side
                p = {{pick(-80, -40), pick(-40, 0)}, {pick(100, 140), pick(60, 100)},
                     {pick(-80, 140), pick(-80, 140)}};
                if (refSense(p) == 0) {
                    p = rect(0, 0, 1, 1);
                }
                break;
            }
            if (pick(0, 1)) {
                p = reversed(p);
            }
            for (auto& q : p) {
                q.first += ox;
                q.second += oy;
            }
            shapes.push_back(p);
        }
        GeoZone z;
        for (const Points& p : shapes) {
            addPoly(z, p);
        }
        const GeoPolyCheck expected = refOppositeSenses(heldPolys(z), gap);
        ASSERT_EQ(expected, z.checkPolys(gap)) << "set " << set;
        (expected == GEO_POLYS_OK ? numOk : numOpposite) += 1;
    }
    // both outcomes come up often
    EXPECT_GT(numOk, 200);
    EXPECT_GT(numOpposite, 200);
}

// Many abutting squares of one sense along a line, across, in a cross of
// two lines or in a block, and a few squares of the other sense placed
// around them a gap less one, a gap or a gap and one from a piece: every
// pair of opposite sense that comes near is found, however the pieces line
// up and whichever sense is the more frequent. The counts of the frequent
// sense take the box tree through one node, a full node and more levels.
TEST(GeoZone, CheckPolysOnManyPiecesMatchesTheReference)
{
    std::mt19937 rng(2525);
    auto pick = [&rng](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    const int counts[] = {1, 2, 16, 17, 256, 257, 300};
    const uint32_t gap = 7;
    int numOpposite = 0;
    int numOk = 0;
    for (int set = 0; set < 140; ++set) {
        const int n = counts[set % 7];
        const int layout = (set / 7) % 4;
        std::vector<Points> many;
        const int side = 17;
        for (int k = 0; k < n; ++k) {
            int x = 0;
            int y = 0;
            if (layout == 0) {
                y = k * side; // along y
            } else if (layout == 1) {
                x = k * side; // along x
            } else if (layout == 2) {
                // a cross: every other piece on the other line
                (k % 2 == 0 ? x : y) = (k / 2 - n / 4) * side;
            } else {
                x = (k % 16) * side;
                y = (k / 16) * side;
            }
            many.push_back(rect(x, y, side, side));
        }
        // the few: beside a random piece, to its right or above it
        std::vector<Points> few;
        for (int k = pick(1, 2); k > 0; --k) {
            const Points& at = many[pick(0, n - 1)];
            const int d = side + static_cast<int>(gap) + pick(-1, 1);
            few.push_back(pick(0, 1) ? rect(at[0].first + d, at[0].second + pick(-3, 3), 5, 5)
                                     : rect(at[0].first + pick(-3, 3), at[0].second + d, 5, 5));
        }
        const bool swap = set % 2 == 1; // the frequent sense clockwise
        std::vector<Points> all;
        for (const Points& p : many) {
            all.push_back(swap ? reversed(p) : p);
        }
        for (const Points& p : few) {
            all.insert(all.begin() + pick(0, static_cast<int>(all.size())),
                       swap ? p : reversed(p));
        }
        GeoZone z;
        for (const Points& p : all) {
            addPoly(z, p);
        }
        const GeoPolyCheck expected = refOppositeSenses(heldPolys(z), gap);
        ASSERT_EQ(expected, z.checkPolys(gap)) << "set " << set;
        (expected == GEO_POLYS_OK ? numOk : numOpposite) += 1;
    }
    EXPECT_GT(numOk, 10);
    EXPECT_GT(numOpposite, 10);
}

// As many pieces of one sense as of the other, in two rows one above the
// other: near exactly when the rows come within the gap.
TEST(GeoZone, CheckPolysOnEqualNumbersOfBothSenses)
{
    for (int apart = 5; apart <= 9; ++apart) {
        GeoZone z;
        for (int k = 0; k < 40; ++k) {
            addPoly(z, rect(10 * k, 0, 10, 10));
            addPoly(z, reversed(rect(10 * k, 10 + apart, 10, 10)));
        }
        EXPECT_EQ(apart <= 7 ? GEO_POLYS_OPPOSITE_SENSE : GEO_POLYS_OK, z.checkPolys(7))
            << apart;
    }
}
