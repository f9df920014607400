// Conductance integrals of a slab: area, linearly weighted areas and the
// areas on both sides of a port. Values are compared exactly: the arithmetic
// is fixed, including the one single-precision factor.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "geometry/GeoZone.h"

namespace {

// Tests how GeoZone integrates conductivity over a slab. Each test first sets the slab with
// setBound, then adds polygons through newPoly, addPoint and finishPoly, and optionally adds
// ports. It then checks three results: calcEps() for area times conductivity, calcEps(e0, e1, x0,
// x1) for the area weighted toward each cut line of a cell, and addPortEps for the areas below and
// above a single port. Expected values are exact doubles, so any change to the arithmetic order or
// to the float factor breaks them.
typedef std::vector<std::pair<int, int>> Points;

void addPoly(GeoZone& z, const Points& pts, double eps = 1.0)
{
    z.newPoly(eps);
    for (const auto& p : pts) {
        z.addPoint(p.first, p.second);
    }
    z.finishPoly();
}

// A slab between the cut lines x = x0 and x = x1.
void setSlab(GeoZone& z, int x0, int x1, int y0 = 0, int y1 = 10)
{
    // The bound array is ordered x0, x1, y0, y1; the cut lines are the two x values.
    int b[4] = {x0, x1, y0, y1};
    z.setBound(b);
}

void addPort(GeoZone& z, int x0, int y0, int x1, int y1)
{
    GeoPort p;
    p.p0_ = GeoPoint(x0, y0);
    p.p1_ = GeoPoint(x1, y1);
    // Every port gets id 0; the integrals here do not depend on the id.
    p.portId_ = 0;
    z.addPort(p);
}

} // namespace

TEST(GeoZoneEps, AreaByTrapezoidRuleInEitherSense)
{
    GeoZone ccw;
    setSlab(ccw, 0, 10);
    addPoly(ccw, {{0, 0}, {10, 0}, {10, 4}, {0, 4}}, 2.5);
    // The 10 by 4 rectangle times 2.5 gives 100, and reversing the winding gives the same positive
    // value.
    EXPECT_EQ(100.0, ccw.calcEps());

    GeoZone cw;
    setSlab(cw, 0, 10);
    addPoly(cw, {{0, 0}, {0, 4}, {10, 4}, {10, 0}}, 2.5);
    EXPECT_EQ(100.0, cw.calcEps());
}

TEST(GeoZoneEps, WeightedAreasCarryTheSinglePrecisionFactor)
{
    GeoZone z;
    setSlab(z, 0, 10);
    addPoly(z, {{0, 0}, {10, 0}, {10, 4}, {0, 4}}, 2.5);
    // The -1 start values are overwritten rather than added to, which shows the weighted form
    // assigns its outputs.
    double e0 = -1.0;
    double e1 = -1.0;
    z.calcEps(e0, e1, 0, 10);
    EXPECT_EQ(99.99999403953552, e0);
    EXPECT_EQ(99.99999403953552, e1);
}

TEST(GeoZoneEps, TriangleWeighsTwoThirdsTowardItsWideSide)
{
    GeoZone z;
    setSlab(z, 0, 10);
    addPoly(z, {{0, 0}, {10, 0}, {0, 4}});
    EXPECT_EQ(20.0, z.calcEps());
    double e0 = 0.0;
    double e1 = 0.0;
    z.calcEps(e0, e1, 0, 10);
    // The triangle has twice-area 40, split 2/3 toward x = 0 and 1/3 toward x = 10: 26.67 and
    // 13.33, each times the factor 0.99999994.
    EXPECT_EQ(26.666665077209473, e0);
    EXPECT_EQ(13.333332538604736, e1);
}

TEST(GeoZoneEps, FullyCoveredSquareGivesThreeSquaresTimesTheFactor)
{
    // e0 = e1 = |A*d + B*d| * f = 3 d^2 * f, f = (float)d / 3 / (float)d
    struct Case {
        int d;
        double f;
    };
    // The factor depends on d because (float)d / 3 rounds differently: 1, 2, 3, 16 and 32 give
    // 0.33333334, while 10 and 100 give 0.33333331.
    const Case cases[] = {
        {1, 0.3333333432674408},  {2, 0.3333333432674408},
        {3, 0.3333333432674408},  {16, 0.3333333432674408},
        {32, 0.3333333432674408}, {10, 0.3333333134651184},
        {100, 0.3333333134651184},
    };
    for (const Case& c : cases) {
        GeoZone z;
        setSlab(z, 0, c.d, 0, c.d);
        addPoly(z, {{0, 0}, {c.d, 0}, {c.d, c.d}, {0, c.d}});
        double e0 = 0.0;
        double e1 = 0.0;
        z.calcEps(e0, e1, 0, c.d);
        // Streaming d names the failing case in the message.
        EXPECT_EQ(3.0 * c.d * c.d * c.f, e0) << c.d;
        EXPECT_EQ(e0, e1) << c.d;
    }
    // side 100: 0.99999994 of the conductivity per unit area
    GeoZone z;
    setSlab(z, 0, 100, 0, 100);
    addPoly(z, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    double e0 = 0.0;
    double e1 = 0.0;
    z.calcEps(e0, e1, 0, 100);
    EXPECT_EQ(9999.999403953552, e0);
}

TEST(GeoZoneEps, SlabInsideACellIsWeightedByItsPositionInTheCell)
{
    // the lower half [0,5] of a cell [0,10]: weights 3/4 toward 0, 1/4
    // toward 10, twice the area 50 each, times the factor
    GeoZone z;
    setSlab(z, 0, 5);
    addPoly(z, {{0, 0}, {5, 0}, {5, 10}, {0, 10}});
    double e0 = 0.0;
    double e1 = 0.0;
    z.calcEps(e0, e1, 0, 10);
    // A = 30 - 0 - 5 = 25, B = 30 - 0 - 10 = 20, C = 0 + 5 - 0 = 5,
    // D = 0 + 10 - 0 = 10; sums 10 and 10; f = (5/3f)/10f
    EXPECT_EQ(450.0 * 0.1666666567325592, e0);
    // e0 + e1 = 600 * 0.1667 ≈ 100, which is twice the slab area of 50.
    EXPECT_EQ(150.0 * 0.1666666567325592, e1);
}

TEST(GeoZoneEps, OnlyEdgesOnTheCutLinesCount)
{
    // a trapezoid whose slanted top and the bottom lie off the cut lines;
    // an apex on a cut line without an edge along it adds nothing
    GeoZone z;
    setSlab(z, 0, 10);
    addPoly(z, {{0, 0}, {10, 0}, {10, 2}, {0, 6}});
    // The heights are 6 at x = 0 and 2 at x = 10, so the area is 0.5 * 10 * 8 = 40.
    EXPECT_EQ(0.5 * 10 * 8, z.calcEps());

    GeoZone apex;
    setSlab(apex, 0, 10);
    addPoly(apex, {{0, 0}, {10, 5}, {0, 10}});
    // The triangle with its apex at (10,5) has area 50, and only its upright edge lies on a cut
    // line.
    EXPECT_EQ(50.0, apex.calcEps());
}

TEST(GeoZoneEps, PolygonsOfOppositeSenseCancel)
{
    GeoZone z;
    setSlab(z, 0, 10);
    addPoly(z, {{0, 0}, {10, 0}, {10, 4}, {0, 4}});
    addPoly(z, {{0, 0}, {0, 4}, {10, 4}, {10, 0}});
    addPort(z, 0, 2, 10, 2);
    // Equal rectangles of opposite winding cancel in all three integrals, including the port
    // split.
    EXPECT_EQ(0.0, z.calcEps());
    double e0 = 1.0;
    double e1 = 1.0;
    z.calcEps(e0, e1, 0, 10);
    EXPECT_EQ(0.0, e0);
    EXPECT_EQ(0.0, e1);
    double s0 = 0.0;
    double s1 = 0.0;
    z.addPortEps(s0, s1);
    EXPECT_EQ(0.0, s0);
    EXPECT_EQ(0.0, s1);
}

TEST(GeoZoneEps, PolygonsOfOneSenseAddWithTheirConductivities)
{
    GeoZone z;
    setSlab(z, 0, 10);
    addPoly(z, {{0, 0}, {10, 0}, {10, 4}, {0, 4}}, 1.0);
    addPoly(z, {{0, 6}, {10, 6}, {10, 10}, {0, 10}}, 3.0);
    // Each rectangle has area 40: 40 * 1 + 40 * 3 = 160.
    EXPECT_EQ(5.0 * (8.0 + 24.0), z.calcEps());
}

TEST(GeoZoneEps, ZoneWithoutPolygonsMeasuresNothing)
{
    GeoZone z;
    setSlab(z, 0, 10);
    EXPECT_EQ(0.0, z.calcEps());
    double e0 = 7.0;
    double e1 = 7.0;
    z.calcEps(e0, e1, 0, 10);
    EXPECT_EQ(0.0, e0);
    EXPECT_EQ(0.0, e1);
    // With no polygons, addPortEps leaves the preset sums unchanged, which shows that it adds to
    // its outputs.
    addPort(z, 0, 2, 10, 2);
    double s0 = 1.5;
    double s1 = 2.5;
    z.addPortEps(s0, s1);
    EXPECT_EQ(1.5, s0);
    EXPECT_EQ(2.5, s1);
}

TEST(GeoZoneEps, PortSplitsTheAreaIntoBelowAndAbove)
{
    struct Case {
        const char* name;
        Points square;
        int py0;
        int py1;
        bool reversed;   // port given from its right end
        double below;
        double above;
    };
    const Points ccw = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Points cw = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // For the rising port from y = 2 to y = 6, the region below is a trapezoid of mean height 4: 4
    // * 10 = 40.
    const Case cases[] = {
        {"level port", ccw, 2, 2, false, 20.0, 80.0},
        {"level port, clockwise", cw, 2, 2, false, 20.0, 80.0},
        {"rising port", ccw, 2, 6, false, 40.0, 60.0},
        {"rising port, clockwise", cw, 2, 6, false, 40.0, 60.0},
        {"rising port given from the right", ccw, 2, 6, true, 40.0, 60.0},
        {"port along the bottom", ccw, 0, 0, false, 0.0, 100.0},
        {"port along the top", ccw, 10, 10, false, 100.0, 0.0},
    };
    for (const Case& c : cases) {
        GeoZone z;
        setSlab(z, 0, 10);
        addPoly(z, c.square);
        if (c.reversed) {
            addPort(z, 10, c.py1, 0, c.py0);
        } else {
            addPort(z, 0, c.py0, 10, c.py1);
        }
        double e0 = 1.0;
        double e1 = 2.0;
        // Starting at 1 and 2 checks that the areas are added to the existing sums, not assigned.
        z.addPortEps(e0, e1);
        EXPECT_EQ(1.0 + c.below, e0) << c.name;
        EXPECT_EQ(2.0 + c.above, e1) << c.name;
    }
}

TEST(GeoZoneEps, PortBetweenTwoRectanglesSplitsEachByItsOwnSide)
{
    GeoZone z;
    setSlab(z, 0, 10);
    addPoly(z, {{0, 0}, {10, 0}, {10, 1}, {0, 1}});
    addPoly(z, {{0, 3}, {10, 3}, {10, 10}, {0, 10}});
    addPort(z, 0, 5, 10, 5);
    double e0 = 0.0;
    double e1 = 0.0;
    z.addPortEps(e0, e1);
    // Below y = 5 there is the whole lower rectangle (10) plus the part of the upper one from y =
    // 3 to 5 (20), giving 30. Above y = 5 there is 5 * 10 = 50.
    EXPECT_EQ(30.0, e0);
    EXPECT_EQ(50.0, e1);
}

TEST(GeoZoneEpsDeathTest, PortIntegralNeedsExactlyOnePort)
{
    // The regex escapes the parentheses so that it matches the assertion text, including the
    // function signature.
    const char* kOnePort =
        "void GeoZone::addPortEps\\(double&, double&\\) const.*"
        "ports_.size\\(\\) == 1";
    GeoZone none;
    setSlab(none, 0, 10);
    addPoly(none, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    double e0 = 0.0;
    double e1 = 0.0;
    EXPECT_DEATH(none.addPortEps(e0, e1), kOnePort);

    // This zone has no polygons, so the death comes from the port count alone.
    GeoZone two;
    setSlab(two, 0, 10);
    addPort(two, 0, 2, 10, 2);
    addPort(two, 0, 5, 10, 5);
    EXPECT_DEATH(two.addPortEps(e0, e1), kOnePort);
}
