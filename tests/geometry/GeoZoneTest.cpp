// Building, bounds, measures and transposition of a conductor zone.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "geometry/GeoZone.h"

namespace {

typedef std::vector<std::pair<int, int>> Points;

void addPoly(GeoZone& z, const Points& pts, double eps = 1.0)
{
    z.newPoly(eps);
    for (const auto& p : pts) {
        z.addPoint(p.first, p.second);
    }
    z.finishPoly();
}

GeoPort makePort(int x0, int y0, int x1, int y1, unsigned int id = 0)
{
    GeoPort p;
    p.p0_ = GeoPoint(x0, y0);
    p.p1_ = GeoPoint(x1, y1);
    p.portId_ = id;
    return p;
}

// The zone's polygons in their stable text form.
std::string polys(const GeoZone& z)
{
    testing::internal::CaptureStdout();
    z.outputPoly();
    return testing::internal::GetCapturedStdout();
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
         {makePort(0, 0, 0, 10), makePort(5, 20, 5, 30)}, 10},
        {"gap measured either way round",
         {makePort(5, 30, 5, 20), makePort(0, 10, 0, 0)}, 10},
        {"crossing ports", {makePort(0, 0, 10, 10), makePort(0, 10, 10, 0)}, 0},
        {"smallest pair of three, same record counts too",
         {makePort(0, 0, 0, 10, 0), makePort(100, 0, 100, 10, 1),
          makePort(3, 0, 3, 10, 0)},
         3},
        {"gap across the int32 range",
         {makePort(MIN_INT32, 0, MIN_INT32, 1), makePort(MAX_INT32, 0, MAX_INT32, 1)},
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
