#include "fdm/FdmSplit.h"

// the counting operator new below pairs malloc with free
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "geometry/GeoZone.h"

// Counts the allocations of the whole test program, so that a test can
// tell whether a measure allocates once the workspace has grown.
static long g_numNew = 0;

void* operator new(std::size_t n)
{
    ++g_numNew;
    void* p = std::malloc(n > 0 ? n : 1);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void* operator new[](std::size_t n)
{
    return operator new(n);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

void setBounds(GeoZone& g, int x0, int x1, int y0, int y1)
{
    const int b[4] = {x0, x1, y0, y1};
    g.setBound(b);
}

// Polygon from a point list, as given.
void addPoly(GeoZone& g, double eps, const std::vector<std::pair<int, int>>& pts)
{
    g.newPoly(eps);
    for (const auto& p : pts) {
        g.addPoint(p.first, p.second);
    }
    g.finishPoly();
}

// Axis-parallel rectangle, counter-clockwise unless cw.
void addRect(GeoZone& g, double eps, int x0, int y0, int x1, int y1, bool cw = false)
{
    if (cw) {
        addPoly(g, eps, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
    } else {
        addPoly(g, eps, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    }
}

void addPort(GeoZone& g, int x0, int y0, int x1, int y1)
{
    GeoPort port;
    port.p0_ = GeoPoint(x0, y0);
    port.p1_ = GeoPoint(x1, y1);
    port.portId_ = 0;
    g.addPort(port);
}

std::string polyText(const GeoZone& g)
{
    ::testing::internal::CaptureStdout();
    g.outputPoly();
    return ::testing::internal::GetCapturedStdout();
}

std::vector<int> bounds(const GeoZone& g)
{
    return {g.getX0(), g.getX1(), g.getY0(), g.getY1()};
}

// (side / 3) / side formed in single precision, as the slab integrals do.
double thirdFactor(int height, int side)
{
    volatile float f = static_cast<float>(height) / 3.0f;
    f = f / static_cast<float>(side);
    return static_cast<double>(f);
}

TEST(FdmSplit, FullSquareCellOfSide100GivesTheSinglePrecisionFactor)
{
    for (bool cw : {false, true}) {
        GeoZone cell;
        setBounds(cell, 0, 100, 0, 100);
        addRect(cell, 2.0, 0, 0, 100, 100, cw);
        FdmSplit split;
        double e0 = -1;
        double e1 = -1;
        split.calcEffEps(cell, e0, e1);
        double f = thirdFactor(100, 100);
        EXPECT_EQ(0.99999994f, static_cast<float>(3 * f));
        EXPECT_EQ(30000.0 * 2.0 * f / 10000.0, e0);
        EXPECT_EQ(e0, e1);
        EXPECT_LT(e0, 2.0);
        EXPECT_NEAR(2.0 * 0.99999994, e0, 1e-7);

        // the same cell transposed gives the same pair
        GeoZone flipped;
        flipped.copyFlip(cell);
        double t0 = -1;
        double t1 = -1;
        split.calcEffEps(flipped, t0, t1);
        EXPECT_EQ(e0, t0);
        EXPECT_EQ(e1, t1);

        EXPECT_EQ(20000.0, split.calcUnitCond(cell));
    }
}

TEST(FdmSplit, LowerHalfCoveredWeighsThreeQuartersTowardTheLowerSide)
{
    GeoZone cell;
    setBounds(cell, 0, 100, 0, 100);
    addRect(cell, 3.0, 0, 0, 100, 50);
    FdmSplit split;
    double e0;
    double e1;
    split.calcEffEps(cell, e0, e1);
    EXPECT_NEAR(0.75 * 3.0, e0, 1e-6);
    EXPECT_NEAR(0.25 * 3.0, e1, 1e-6);
    EXPECT_EQ(3.0 * 100 * 100 / 2, split.calcUnitCond(cell));

    // the upper half covered mirrors the weights
    GeoZone upper;
    setBounds(upper, 0, 100, 0, 100);
    addRect(upper, 3.0, 0, 50, 100, 100);
    split.calcEffEps(upper, e0, e1);
    EXPECT_NEAR(0.25 * 3.0, e0, 1e-6);
    EXPECT_NEAR(0.75 * 3.0, e1, 1e-6);
}

TEST(FdmSplit, TriangleIsIntegratedSlabBySlab)
{
    // a triangular notch with its apex inside the cell: cut at the apex,
    // the width is linear over each slab
    GeoZone cell;
    setBounds(cell, 0, 100, 0, 100);
    addPoly(cell, 1.0, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 70}, {50, 50}, {0, 30}});
    FdmSplit split;
    // the notch cut out: triangle (0,30)-(50,50)-(0,70), area 1000
    EXPECT_EQ(10000.0 - 1000.0, split.calcUnitCond(cell));
    double e0;
    double e1;
    split.calcEffEps(cell, e0, e1);
    // symmetric about y = 50, so both weights are equal and their sum is
    // twice the area over the squared width, up to the factor
    EXPECT_NEAR(e0, e1, 1e-9);
    EXPECT_NEAR(2.0 * 9000.0 / 10000.0, e0 + e1, 1e-6);
}

TEST(FdmSplit, CellWithoutPointsMeasuresZero)
{
    GeoZone cell;
    setBounds(cell, 0, 10, 0, 10);
    FdmSplit split;
    double e0 = -1;
    double e1 = -1;
    split.calcEffEps(cell, e0, e1);
    EXPECT_EQ(0.0, e0);
    EXPECT_EQ(0.0, e1);
    EXPECT_EQ(0.0, split.calcUnitCond(cell));
}

struct PortCase {
    const char* name;
    int a;  // port x on the lower bound
    int b;  // port x on the upper bound
};

void PrintTo(const PortCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlantPortWeights : public ::testing::TestWithParam<PortCase> {};

TEST_P(SlantPortWeights, AreaOverMeanDistanceOverCornerDistance)
{
    const PortCase& c = GetParam();
    const int d = 100;
    const double s = 2.0;
    GeoZone cell;
    setBounds(cell, 0, d, 0, d);
    addRect(cell, s, 0, 0, d, d);
    addPort(cell, c.a, 0, c.b, d);
    FdmSplit split;
    double eps[4];
    split.calcPortEps(cell, eps);
    EXPECT_EQ(c.a > 0 ? s * d / c.a : 0.0, eps[0]);
    EXPECT_EQ(c.a < d ? s * d / (d - c.a) : 0.0, eps[1]);
    EXPECT_EQ(c.b > 0 ? s * d / c.b : 0.0, eps[2]);
    EXPECT_EQ(c.b < d ? s * d / (d - c.b) : 0.0, eps[3]);

    // the port given from its upper end gives the same weights
    GeoZone reversed;
    setBounds(reversed, 0, d, 0, d);
    addRect(reversed, s, 0, 0, d, d);
    addPort(reversed, c.b, d, c.a, 0);
    double rev[4];
    split.calcPortEps(reversed, rev);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(eps[k], rev[k]) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Ports, SlantPortWeights,
                         ::testing::Values(PortCase{"Inside", 30, 60}, PortCase{"Leaning", 70, 20},
                                           PortCase{"FromLowerLeftCorner", 0, 40},
                                           PortCase{"FromLowerRightCorner", 100, 55}),
                         [](const ::testing::TestParamInfo<PortCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(FdmSplit, CornerThatThePortTouchesGetsNoWeight)
{
    GeoZone cell;
    setBounds(cell, 0, 100, 0, 100);
    addRect(cell, 1.0, 0, 0, 100, 100);
    addPort(cell, 25, 0, 100, 100);
    FdmSplit split;
    double eps[4];
    split.calcPortEps(cell, eps);
    EXPECT_GT(eps[0], 0.0);
    EXPECT_GT(eps[1], 0.0);
    EXPECT_GT(eps[2], 0.0);
    EXPECT_EQ(0.0, eps[3]);
}

TEST(FdmSplit, PortWeightsCutAtVerticesAndEdgeCrossings)
{
    // lower half covered; the port (20,0)-(80,100) leaves the conductor
    // through its top edge: left area 1750, right area 3250
    GeoZone cell;
    setBounds(cell, 0, 100, 0, 100);
    addRect(cell, 1.0, 0, 0, 100, 50);
    addPort(cell, 20, 0, 80, 100);
    FdmSplit split;
    double eps[4];
    split.calcPortEps(cell, eps);
    EXPECT_EQ(1750.0 / 50.0 / 20.0, eps[0]);
    EXPECT_EQ(3250.0 / 50.0 / 80.0, eps[1]);
    EXPECT_EQ(1750.0 / 50.0 / 80.0, eps[2]);
    EXPECT_EQ(3250.0 / 50.0 / 20.0, eps[3]);
}

TEST(FdmSplit, PortWeightsOfAHoleCrossedByThePort)
{
    // the conductor is the cell minus the triangle (40,30)-(90,50)-(40,70)
    // (area 1000), crossed by the vertical-ish port (50,0)-(60,100); the
    // port cuts the hole's edges away from its vertices
    GeoZone cell;
    setBounds(cell, 0, 100, 0, 100);
    addPoly(cell, 1.0,
            {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 50}, {40, 50}, {40, 70}, {90, 50},
             {40, 30}, {40, 50}, {0, 50}});
    addPort(cell, 50, 0, 60, 100);
    FdmSplit split;
    double eps[4];
    split.calcPortEps(cell, eps);
    // the two weights of each side keep the ratio of the corner distances
    EXPECT_NEAR(eps[0] * 50.0, eps[2] * 60.0, 1e-9);
    EXPECT_NEAR(eps[1] * 50.0, eps[3] * 40.0, 1e-9);
    // areas: left of the port = 5500 - part of the hole left of it. The
    // port crosses the hole's slanted edges at y = 35.4 and 63.5; the cells
    // are cut at the nearest heights, 35 and 63, where the edges pass
    // through (52.5, 35) and (57.5, 63), cut at the nearest points (53, 35)
    // and (58, 63): each cut widens the hole by a triangle of area 5
    double left = eps[0] * 50.0 * 55.0;
    double right = eps[1] * 50.0 * 45.0;
    EXPECT_NEAR(10000.0 - 1000.0 - 2 * 5.0, left + right, 1e-6);
    EXPECT_LT(left, 5500.0);
    EXPECT_LT(right, 4500.0);
}

TEST(FdmSplit, SlantPortSpanningTheCellKeepsItWhole)
{
    GeoZone cell;
    setBounds(cell, 0, 90, 0, 90);
    addRect(cell, 1.0, 0, 0, 90, 90);
    addPort(cell, 10, 0, 50, 90);
    FdmSplit split;
    GeoZone* subs = split.splitSlant(cell);
    EXPECT_EQ(0u, subs[0].getNumPoint());
    EXPECT_EQ(0u, subs[2].getNumPoint());
    EXPECT_EQ(bounds(cell), bounds(subs[1]));
    EXPECT_EQ(polyText(cell), polyText(subs[1]));
    ASSERT_EQ(1u, subs[1].getNumPort());
    EXPECT_EQ(GeoPoint(10, 0), subs[1].getPort0().p0_);
    EXPECT_EQ(GeoPoint(50, 90), subs[1].getPort0().p1_);
}

TEST(FdmSplit, SlantPortInTheMiddleThirdGivesThreeParts)
{
    GeoZone cell;
    setBounds(cell, 0, 90, 0, 90);
    addRect(cell, 1.0, 0, 0, 90, 90);
    addPort(cell, 10, 30, 50, 60);
    FdmSplit split;
    GeoZone* subs = split.splitSlant(cell);
    EXPECT_EQ((std::vector<int>{0, 90, 0, 30}), bounds(subs[0]));
    EXPECT_EQ((std::vector<int>{0, 90, 30, 60}), bounds(subs[1]));
    EXPECT_EQ((std::vector<int>{0, 90, 60, 90}), bounds(subs[2]));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(2700.0, split.calcUnitCond(subs[k])) << k;
    }
    // the middle part holds the port whole; its ends on the cuts leave
    // only zero-length pieces in the parts beyond
    ASSERT_EQ(1u, subs[1].getNumPort());
    EXPECT_EQ(GeoPoint(10, 30), subs[1].getPort0().p0_);
    EXPECT_EQ(GeoPoint(50, 60), subs[1].getPort0().p1_);
}

TEST(FdmSplit, SlantPortFromTheLowerBoundEmptiesTheLowerPart)
{
    GeoZone cell;
    setBounds(cell, 0, 90, 0, 90);
    addRect(cell, 1.0, 0, 0, 90, 90);
    addPort(cell, 50, 60, 10, 0);
    FdmSplit split;
    GeoZone* subs = split.splitSlant(cell);
    EXPECT_EQ(0u, subs[0].getNumPoint());
    EXPECT_EQ((std::vector<int>{0, 90, 0, 60}), bounds(subs[1]));
    EXPECT_EQ((std::vector<int>{0, 90, 60, 90}), bounds(subs[2]));
    EXPECT_EQ(5400.0, split.calcUnitCond(subs[1]));
    EXPECT_EQ(2700.0, split.calcUnitCond(subs[2]));
}

TEST(FdmSplit, HorizontalPortCutsTheCellIntoTransposedHalves)
{
    GeoZone cell;
    setBounds(cell, 0, 100, 200, 300);
    addRect(cell, 1.0, 0, 200, 100, 300);
    addPort(cell, 0, 250, 100, 250);
    FdmSplit split;
    GeoZone* subs = split.splitPort(cell);
    EXPECT_EQ((std::vector<int>{200, 250, 0, 100}), bounds(subs[0]));
    EXPECT_EQ((std::vector<int>{250, 300, 0, 100}), bounds(subs[1]));
    EXPECT_EQ(5000.0, subs[0].calcEps());
    EXPECT_EQ(5000.0, subs[1].calcEps());
}

TEST(FdmSplit, ProjectCutsTheMetalZoneToTheViaRectangle)
{
    GeoZone metal;
    setBounds(metal, 0, 80, 0, 80);
    addRect(metal, 1.0, 10, 10, 70, 70);
    FdmSplit split;
    // the result lies in subs_: find its index through another result
    GeoZone horizontal;
    setBounds(horizontal, 0, 2, 0, 2);
    addPort(horizontal, 0, 1, 2, 1);
    const GeoZone* subs = split.splitPort(horizontal);

    struct Case {
        int x0, x1, y0, y1;
        int index;
        double area;
    };
    const Case cases[] = {
        {0, 80, 0, 80, 3, 3600.0},    // the whole metal zone
        {0, 40, 0, 40, 3, 900.0},     // lower-left quarter
        {40, 80, 40, 80, 4, 900.0},   // upper-right quarter
        {40, 80, 0, 40, 4, 900.0},    // lower-right quarter
        {20, 60, 20, 60, 4, 1600.0},  // strictly inside
        {0, 40, 40, 80, 3, 900.0},    // upper-left quarter
    };
    for (const Case& c : cases) {
        GeoZone via;
        setBounds(via, c.x0, c.x1, c.y0, c.y1);
        const GeoZone& part = split.project(via, metal);
        EXPECT_EQ(subs + c.index, &part) << c.x0 << "," << c.y0;
        EXPECT_EQ(bounds(via), bounds(part));
        EXPECT_EQ(c.area, split.calcUnitCond(part));
        // the same rectangle given as a box
        const int box[4] = {c.x0, c.x1, c.y0, c.y1};
        const GeoZone& boxed = split.projectBox(box, metal);
        EXPECT_EQ(subs + c.index, &boxed) << c.x0 << "," << c.y0;
        EXPECT_EQ(bounds(via), bounds(boxed));
        EXPECT_EQ(c.area, split.calcUnitCond(boxed));
    }

    GeoZone quarter;
    setBounds(quarter, 0, 40, 0, 40);
    const GeoZone& part = split.project(quarter, metal);
    EXPECT_EQ("METAL (10,10)(40,10)(40,40)(10,40)\n", polyText(part));
}

TEST(FdmSplit, OverBothMeasuresTheConductorOverBothUnderZones)
{
    // three cells of bounds 0..100 x 0..100: top of conductivity 3 over
    // under zones of 2 and 5; expected: the area of top over both, the
    // areas under it weighted by the number of top polygons over them,
    // and whether all of top lies over both
    typedef std::vector<std::pair<int, int>> Poly;
    struct Case {
        const char* name;
        std::vector<Poly> top;
        std::vector<Poly> under0;
        std::vector<Poly> under1;
        double area;
        double area0;
        double area1;
        bool whole;
    };
    const Poly full = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const Poly fullCw = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    const Poly left = {{0, 0}, {50, 0}, {50, 100}, {0, 100}};
    const Case cases[] = {
        {"top wholly over both", {{{20, 20}, {60, 20}, {60, 60}, {20, 60}}}, {full}, {full},
         1600, 1600, 1600, true},
        {"top past the end of one", {full}, {{{0, 0}, {70, 0}, {70, 100}, {0, 100}}}, {full},
         7000, 7000, 7000, false},
        {"slanted edges of the two crossing inside the cell", {full},
         {{{0, 0}, {100, 0}, {100, 100}}}, {{{0, 0}, {100, 0}, {0, 100}}}, 2500, 2500, 2500,
         false},
        {"a slanted top over a slanted edge", {{{0, 0}, {100, 0}, {0, 100}}},
         {{{0, 0}, {100, 0}, {100, 100}}}, {full}, 2500, 2500, 2500, false},
        {"either sense", {fullCw}, {full}, {{{0, 0}, {0, 40}, {100, 40}, {100, 0}}}, 4000, 4000,
         4000, false},
        {"top drawn twice counts twice", {left, left}, {full}, {full}, 10000, 10000, 10000, true},
        {"under zones beside each other", {full}, {{{0, 0}, {40, 0}, {40, 100}, {0, 100}}},
         {{{60, 0}, {100, 0}, {100, 100}, {60, 100}}}, 0, 0, 0, false},
        {"top without polygons", {}, {full}, {full}, 0, 0, 0, true},
    };
    FdmSplit split;
    for (const Case& c : cases) {
        GeoZone zones[3];
        const std::vector<Poly>* polys[3] = {&c.top, &c.under0, &c.under1};
        const double eps[3] = {3.0, 2.0, 5.0};
        for (int z = 0; z < 3; ++z) {
            setBounds(zones[z], 0, 100, 0, 100);
            for (const Poly& poly : *polys[z]) {
                addPoly(zones[z], eps[z], poly);
            }
        }
        const GeoZone* const under[2] = {zones + 1, zones + 2};
        double g = -1.0;
        double gu[2] = {-1.0, -1.0};
        EXPECT_EQ(c.whole, split.calcOverBoth(zones[0], under, g, gu)) << c.name;
        EXPECT_EQ(3.0 * c.area, g) << c.name;
        EXPECT_EQ(2.0 * c.area0, gu[0]) << c.name;
        EXPECT_EQ(5.0 * c.area1, gu[1]) << c.name;
    }
}

TEST(FdmSplit, MeasuresAllocateNothingOnceTheWorkspaceHasGrown)
{
    GeoZone cell;
    setBounds(cell, 0, 100, 0, 100);
    addPoly(cell, 1.0, {{0, 0}, {100, 0}, {100, 30}, {60, 50}, {100, 70}, {100, 100}, {0, 100}});
    FdmSplit split;
    double e0;
    double e1;
    split.calcEffEps(cell, e0, e1);
    split.calcUnitCond(cell);
    GeoZone metal;
    setBounds(metal, 0, 100, 0, 100);
    addPoly(metal, 1.0, {{0, 0}, {100, 0}, {100, 100}, {0, 40}});
    const GeoZone* const under[2] = {&metal, &cell};
    // a comb of 40 upright edges under the cell, which the trapezoid sweep
    // measures, with a conductivity of its own for every tooth
    GeoZone comb;
    setBounds(comb, 0, 100, 0, 100);
    for (int k = 0; k < 20; ++k) {
        addRect(comb, 1.0 + k, 5 * k, 0, 5 * k + 2, 100);
    }
    const GeoZone* const underComb[2] = {&comb, &cell};
    double g;
    double gu[2];
    split.calcOverBoth(cell, under, g, gu);
    split.calcOverBoth(metal, underComb, g, gu);
    long before = g_numNew;
    for (int k = 0; k < 10; ++k) {
        split.calcEffEps(cell, e0, e1);
        split.calcUnitCond(cell);
        split.calcOverBoth(cell, under, g, gu);
        split.calcOverBoth(metal, underComb, g, gu);
    }
    EXPECT_EQ(before, g_numNew);

    // the port weights build their two local cut lists on every call
    addPort(cell, 20, 0, 30, 100);
    double eps[4];
    split.calcPortEps(cell, eps);
    before = g_numNew;
    for (int k = 0; k < 10; ++k) {
        split.calcPortEps(cell, eps);
    }
    EXPECT_EQ(before + 2 * 10, g_numNew);
}

TEST(FdmSplitDeathTest, CallersDispatchOnThePortKind)
{
    GeoZone slanted;
    setBounds(slanted, 0, 10, 0, 10);
    addRect(slanted, 1.0, 0, 0, 10, 10);
    addPort(slanted, 0, 0, 10, 10);
    GeoZone vertical;
    setBounds(vertical, 0, 10, 0, 10);
    addRect(vertical, 1.0, 0, 0, 10, 10);
    addPort(vertical, 5, 0, 5, 10);
    GeoZone twoPorts;
    setBounds(twoPorts, 0, 10, 0, 10);
    addRect(twoPorts, 1.0, 0, 0, 10, 10);
    addPort(twoPorts, 0, 0, 10, 10);
    addPort(twoPorts, 2, 0, 10, 8);
    GeoZone noPort;
    setBounds(noPort, 0, 10, 0, 10);
    addRect(noPort, 1.0, 0, 0, 10, 10);

    FdmSplit split;
    double eps[4];
    EXPECT_DEATH(split.splitPort(slanted), "port.p0_.y_ == port.p1_.y_");
    EXPECT_DEATH(split.splitSlant(twoPorts), "src.getNumPort\\(\\) == 1");
    EXPECT_DEATH(split.splitSlant(vertical), "p0.x_ != p1.x_ && p0.y_ != p1.y_");
    EXPECT_DEATH(split.calcPortEps(noPort, eps), "cell.getNumPort\\(\\) == 1");
    EXPECT_DEATH(split.calcPortEps(twoPorts, eps), "cell.getNumPort\\(\\) == 1");
}

TEST(FdmSplitDeathTest, ProjectRefusesAViaOutsideTheMetalZone)
{
    GeoZone metal;
    setBounds(metal, 0, 80, 0, 80);
    addRect(metal, 1.0, 0, 0, 80, 80);
    GeoZone via;
    setBounds(via, 60, 100, 0, 40);
    FdmSplit split;
    EXPECT_DEATH(split.project(via, metal), "via.getX0\\(\\) >= nbr.getX0\\(\\)");
    const int box[4] = {60, 100, 0, 40};
    EXPECT_DEATH(split.projectBox(box, metal), "box\\[0\\] >= nbr.getX0\\(\\)");
}

}  // namespace
