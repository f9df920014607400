#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <random>
#include <string>
#include <vector>
#include <algorithm>

#include "geometry/GeoSplit.h"
#include "geometry/GeoZone.h"

// Every allocation of this test program is counted, so that a test can
// show that a cut into grown scratch zones allocates nothing. The
// replacements stay out of line: inlined into a caller, malloc paired with
// operator delete (or operator new with free) is flagged as a mismatch.
static unsigned long g_allocs = 0;

__attribute__((noinline)) void* operator new(std::size_t n)
{
    ++g_allocs;
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

__attribute__((noinline)) void* operator new[](std::size_t n)
{
    ++g_allocs;
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

__attribute__((noinline)) void operator delete(void* p) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p,
                                                 std::size_t) noexcept
{
    std::free(p);
}

namespace {

struct Pt {
    int x;
    int y;
};

void addPoly(GeoZone& z, std::initializer_list<Pt> pts, double eps = 1.0)
{
    z.newPoly(eps);
    for (const Pt& p : pts) {
        z.addPoint(p.x, p.y);
    }
    z.finishPoly();
}

void addPort(GeoZone& z, Pt p0, Pt p1, unsigned id = 0)
{
    GeoPort port;
    port.p0_ = GeoPoint(p0.x, p0.y);
    port.p1_ = GeoPoint(p1.x, p1.y);
    port.portId_ = id;
    z.addPort(port);
}

void setBound(GeoZone& z, int x0, int x1, int y0, int y1)
{
    const int b[4] = {x0, x1, y0, y1};
    z.setBound(b);
}

// The polygons of z in the text form of outputPoly.
std::string polys(const GeoZone& z)
{
    testing::internal::CaptureStdout();
    z.outputPoly();
    return testing::internal::GetCapturedStdout();
}

void expectBounds(const GeoZone& z, int x0, int x1, int y0, int y1)
{
    EXPECT_EQ(x0, z.getX0());
    EXPECT_EQ(x1, z.getX1());
    EXPECT_EQ(y0, z.getY0());
    EXPECT_EQ(y1, z.getY1());
}

void expectPort(const GeoPort& p, Pt p0, Pt p1, unsigned id)
{
    EXPECT_EQ(GeoPoint(p0.x, p0.y), p.p0_)
        << "p0 " << p.p0_.x_ << "," << p.p0_.y_;
    EXPECT_EQ(GeoPoint(p1.x, p1.y), p.p1_)
        << "p1 " << p.p1_.x_ << "," << p.p1_.y_;
    EXPECT_EQ(id, p.portId_);
}

// Cuts src into bands of height dy.
void cut(GeoSplit& s, const GeoZone& src, GeoZone* dest, int dy)
{
    s.setSrc(src);
    s.setDest(dest, dy);
    s.split(0);
}

}  // namespace

TEST(GeoSplit, PolygonInsideOneBandGoesTransposedToThatBandAlone)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 30);
    addPoly(src, {{2, 12}, {8, 12}, {8, 18}, {2, 18}}, 2.5);
    GeoZone band[3];
    GeoSplit s;
    cut(s, src, band, 10);

    EXPECT_EQ("", polys(band[0]));
    EXPECT_EQ("METAL (12,2)(12,8)(18,8)(18,2)\n", polys(band[1]));
    EXPECT_EQ("", polys(band[2]));
    EXPECT_EQ(0u, band[0].getNumPoint());
    EXPECT_EQ(0u, band[2].getNumPoint());
    // a band's x range is its source y range, its y range the source's x
    expectBounds(band[0], 0, 10, 0, 10);
    expectBounds(band[1], 10, 20, 0, 10);
    expectBounds(band[2], 20, 30, 0, 10);
}

TEST(GeoSplit, FixedHeightBandsCoverTheSourceAndTheLastMayReachAbove)
{
    GeoZone src;
    setBound(src, -4, 6, 5, 30);
    GeoZone band[4];
    setBound(band[3], 1, 2, 3, 4);
    GeoSplit s;
    cut(s, src, band, 10);
    expectBounds(band[0], 5, 15, -4, 6);
    expectBounds(band[1], 15, 25, -4, 6);
    expectBounds(band[2], 25, 35, -4, 6);
    expectBounds(band[3], 1, 2, 3, 4);  // not one of the bands
}

TEST(GeoSplit, TopEdgeOnABoundaryStaysInTheLowerBand)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 20);
    addPoly(src, {{2, 0}, {8, 0}, {8, 10}, {2, 10}});
    GeoZone band[2];
    GeoSplit s;
    cut(s, src, band, 10);
    EXPECT_EQ("METAL (0,2)(0,8)(10,8)(10,2)\n", polys(band[0]));
    EXPECT_EQ(0u, band[1].getNumPoint());
}

TEST(GeoSplit, LowestPointOnABoundaryStartsInTheUpperBand)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 20);
    addPoly(src, {{5, 10}, {9, 18}, {1, 18}});
    GeoZone band[2];
    GeoSplit s;
    cut(s, src, band, 10);
    EXPECT_EQ(0u, band[0].getNumPoint());
    EXPECT_EQ("METAL (10,5)(18,9)(18,1)\n", polys(band[1]));
}

TEST(GeoSplit, EdgeCrossingABoundaryAddsTheCutToBothBands)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 20);
    addPoly(src, {{0, 5}, {10, 5}, {10, 15}, {0, 15}}, 3.0);
    GeoZone band[2];
    GeoSplit s;
    cut(s, src, band, 10);
    EXPECT_EQ("METAL (5,0)(5,10)(10,10)(10,0)\n", polys(band[0]));
    EXPECT_EQ("METAL (10,10)(15,10)(15,0)(10,0)\n", polys(band[1]));
}

TEST(GeoSplit, VerticesOnABoundaryAreNotCutTwice)
{
    // a diamond whose side vertices lie on the boundary: each band gets
    // a triangle
    GeoZone src;
    setBound(src, 0, 10, 0, 20);
    addPoly(src, {{5, 0}, {10, 10}, {5, 20}, {0, 10}});
    GeoZone band[2];
    GeoSplit s;
    cut(s, src, band, 10);
    EXPECT_EQ("METAL (0,5)(10,10)(10,0)\n", polys(band[0]));
    EXPECT_EQ("METAL (10,10)(20,5)(10,0)\n", polys(band[1]));
}

TEST(GeoSplit, CutAbscissaTruncatesTowardZeroFromTheEdgeStart)
{
    // the right edge crosses y = 10 at 6.5 (walked upward from (10,0): 7),
    // the left edge at 1.5 (walked downward from (3,20): 2)
    GeoZone src;
    setBound(src, 0, 10, 0, 20);
    addPoly(src, {{0, 0}, {10, 0}, {3, 20}});
    GeoZone band[2];
    GeoSplit s;
    cut(s, src, band, 10);
    EXPECT_EQ("METAL (0,0)(0,10)(10,7)(10,2)\n", polys(band[0]));
    EXPECT_EQ("METAL (10,7)(20,3)(10,2)\n", polys(band[1]));
}

TEST(GeoSplit, UShapeThroughABandTwiceGivesOnePolygonJoinedOnTheBoundary)
{
    GeoZone src;
    setBound(src, 0, 30, 0, 30);
    addPoly(src, {{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 10}, {10, 10},
                  {10, 20}, {0, 20}});
    GeoZone band[2];
    GeoSplit s;
    cut(s, src, band, 15);
    EXPECT_EQ("METAL (0,0)(0,30)(15,30)(15,20)(10,20)(10,10)(15,10)(15,0)\n",
              polys(band[0]));
    // the two prongs, joined along the line x = 15 (source y = 15)
    EXPECT_EQ("METAL (15,30)(20,30)(20,20)(15,20)(15,10)(20,10)(20,0)(15,0)\n",
              polys(band[1]));
}

TEST(GeoSplit, TwoCutsGiveRowMajorCellsInTheSourceOrientation)
{
    GeoZone src;
    setBound(src, 0, 20, 0, 20);
    addPoly(src, {{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    GeoZone band[2];
    GeoZone cell[4];
    GeoSplit s;
    cut(s, src, band, 10);
    EXPECT_EQ("METAL (0,0)(0,20)(10,20)(10,0)\n", polys(band[0]));

    s.setSrc(band[0]);
    s.setDest(cell, 10);
    s.split(1);
    s.setSrc(band[1]);
    s.setDest(cell + 2, 10);
    s.split(1);
    EXPECT_EQ("METAL (0,0)(10,0)(10,10)(0,10)\n", polys(cell[0]));
    EXPECT_EQ("METAL (10,0)(20,0)(20,10)(10,10)\n", polys(cell[1]));
    // band 1 is walked from its first lowest point, (x 20, y 0) there
    EXPECT_EQ("METAL (0,20)(0,10)(10,10)(10,20)\n", polys(cell[2]));
    EXPECT_EQ("METAL (10,10)(20,10)(20,20)(10,20)\n", polys(cell[3]));
    expectBounds(cell[0], 0, 10, 0, 10);
    expectBounds(cell[1], 10, 20, 0, 10);
    expectBounds(cell[2], 0, 10, 10, 20);
    expectBounds(cell[3], 10, 20, 10, 20);
}

TEST(GeoSplit, OneBandAtNoCutValuesIsTheSourceTransposedFromItsLowestPoint)
{
    GeoZone src;
    setBound(src, 0, 10, -5, 20);
    addPoly(src, {{0, 5}, {10, 0}, {10, 10}}, 4.0);
    addPort(src, {10, 0}, {10, 10}, 1);
    GeoZone band[1];
    GeoSplit s;
    s.setSrc(src);
    s.setDest(band, nullptr, 0);
    s.split(0);
    EXPECT_EQ("METAL (0,10)(10,10)(5,0)\n", polys(band[0]));
    ASSERT_EQ(1u, band[0].getNumPort());
    expectPort(band[0].getPort0(), {0, 10}, {10, 10}, 1);
    expectBounds(band[0], -5, 20, 0, 10);
}

TEST(GeoSplit, BandsAtGivenCutValues)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 10);
    addPoly(src, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    GeoZone band[3];
    const int y[2] = {3, 7};
    GeoSplit s;
    s.setSrc(src);
    s.setDest(band, y, 2);
    s.split(0);
    EXPECT_EQ("METAL (0,0)(0,10)(3,10)(3,0)\n", polys(band[0]));
    EXPECT_EQ("METAL (3,10)(7,10)(7,0)(3,0)\n", polys(band[1]));
    EXPECT_EQ("METAL (7,10)(10,10)(10,0)(7,0)\n", polys(band[2]));
    expectBounds(band[0], 0, 3, 0, 10);
    expectBounds(band[1], 3, 7, 0, 10);
    expectBounds(band[2], 7, 10, 0, 10);
}

TEST(GeoSplit, EmptySourceRangePreparesNoBandAndWritesNothing)
{
    GeoZone src;
    setBound(src, 0, 10, 5, 5);
    addPort(src, {0, 5}, {10, 5});
    GeoZone band[1];
    setBound(band[0], 1, 2, 3, 4);
    addPoly(band[0], {{0, 0}, {1, 0}, {1, 1}});
    GeoSplit s;
    cut(s, src, band, 10);
    EXPECT_EQ("METAL (0,0)(1,0)(1,1)\n", polys(band[0]));
    EXPECT_EQ(0u, band[0].getNumPort());
    expectBounds(band[0], 1, 2, 3, 4);
}

TEST(GeoSplit, EveryCutEmptiesTheBandsFirst)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 10);
    addPoly(src, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    addPort(src, {0, 0}, {0, 10});
    GeoZone band[1];
    GeoSplit s;
    cut(s, src, band, 10);
    cut(s, src, band, 10);
    EXPECT_EQ("METAL (0,0)(0,10)(10,10)(10,0)\n", polys(band[0]));
    EXPECT_EQ(4u, band[0].getNumPoint());
    EXPECT_EQ(1u, band[0].getNumPort());
}

TEST(GeoSplit, DirectionArgumentDoesNotChangeTheResult)
{
    GeoZone src;
    setBound(src, 0, 30, 0, 30);
    addPoly(src, {{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 10}, {10, 10},
                  {10, 20}, {0, 20}});
    addPort(src, {3, 2}, {27, 29}, 1);
    GeoZone a[3];
    GeoZone b[3];
    GeoSplit s;
    s.setSrc(src);
    s.setDest(a, 10);
    s.split(0);
    s.setDest(b, 10);
    s.split(1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(polys(a[i]), polys(b[i])) << i;
        EXPECT_EQ(a[i].getNumPoint(), b[i].getNumPoint()) << i;
        ASSERT_EQ(a[i].getNumPort(), b[i].getNumPort()) << i;
        const GeoPort& pa = a[i].getPort0();
        const GeoPort& pb = b[i].getPort0();
        EXPECT_EQ(pa.p0_, pb.p0_) << i;
        EXPECT_EQ(pa.p1_, pb.p1_) << i;
        expectBounds(b[i], a[i].getX0(), a[i].getX1(), a[i].getY0(),
                     a[i].getY1());
    }
}

TEST(GeoSplit, HorizontalPortOnABoundaryGoesToBothBands)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 20);
    addPort(src, {2, 10}, {8, 10}, 1);
    GeoZone band[2];
    GeoSplit s;
    cut(s, src, band, 10);
    ASSERT_EQ(1u, band[0].getNumPort());
    ASSERT_EQ(1u, band[1].getNumPort());
    expectPort(band[0].getPort0(), {10, 2}, {10, 8}, 1);
    expectPort(band[1].getPort0(), {10, 2}, {10, 8}, 1);
}

TEST(GeoSplit, HorizontalPortInsideABandOrOnTheLastTopIsWrittenOnce)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 20);
    addPort(src, {8, 5}, {2, 5}, 0);   // keeps its order
    addPort(src, {1, 20}, {9, 20}, 1); // top of the last band
    GeoZone band[2];
    GeoSplit s;
    cut(s, src, band, 10);
    ASSERT_EQ(1u, band[0].getNumPort());
    ASSERT_EQ(1u, band[1].getNumPort());
    expectPort(band[0].getPort0(), {5, 8}, {5, 2}, 0);
    expectPort(band[1].getPort0(), {20, 1}, {20, 9}, 1);
}

TEST(GeoSplit, VerticalPortAcrossAllBandsGivesOnePiecePerBand)
{
    // given top end first: pieces still run upward
    GeoZone src;
    setBound(src, 0, 10, 0, 30);
    addPort(src, {5, 30}, {5, 0}, 1);
    GeoZone band[3];
    GeoSplit s;
    cut(s, src, band, 10);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(1u, band[i].getNumPort()) << i;
        expectPort(band[i].getPort0(), {10 * i, 5}, {10 * i + 10, 5}, 1);
    }
}

TEST(GeoSplit, SlantedPortStartingOnABoundaryLeavesAZeroPieceBelow)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 30);
    addPort(src, {0, 10}, {10, 25}, 1);
    GeoZone band[3];
    GeoSplit s;
    cut(s, src, band, 10);
    ASSERT_EQ(1u, band[0].getNumPort());
    ASSERT_EQ(1u, band[1].getNumPort());
    ASSERT_EQ(1u, band[2].getNumPort());
    expectPort(band[0].getPort0(), {10, 0}, {10, 0}, 1);
    // 10 * (10 / 15) = 6.67 rounds to 7
    expectPort(band[1].getPort0(), {10, 0}, {20, 7}, 1);
    expectPort(band[2].getPort0(), {20, 7}, {25, 10}, 1);
}

TEST(GeoSplit, SlantedPortEndingOnABoundaryLeavesAZeroPieceAbove)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 20);
    addPort(src, {9, 10}, {0, 2}, 1);
    GeoZone band[2];
    GeoSplit s;
    cut(s, src, band, 10);
    ASSERT_EQ(1u, band[0].getNumPort());
    ASSERT_EQ(1u, band[1].getNumPort());
    expectPort(band[0].getPort0(), {2, 0}, {10, 9}, 1);
    expectPort(band[1].getPort0(), {10, 9}, {10, 9}, 1);
}

TEST(GeoSplit, PortCutIsTheNearestPointWhicheverEndComesFirst)
{
    // crosses y = 10 at x = 10 - 6.67 = 3.33: the nearest integer is 3 (a
    // cut truncated from the lower end (10, 0) would give 4)
    const Pt a = {0, 15};
    const Pt b = {10, 0};
    const Pt ends[2][2] = {{a, b}, {b, a}};
    for (const auto& e : ends) {
        GeoZone src;
        setBound(src, 0, 10, 0, 20);
        addPort(src, e[0], e[1], 1);
        GeoZone band[2];
        GeoSplit s;
        cut(s, src, band, 10);
        ASSERT_EQ(1u, band[0].getNumPort());
        ASSERT_EQ(1u, band[1].getNumPort());
        expectPort(band[0].getPort0(), {0, 10}, {10, 3}, 1);
        expectPort(band[1].getPort0(), {10, 3}, {15, 0}, 1);
    }
}

TEST(GeoSplit, PortCutRoundsOntoASideOnlyWhenItLiesThere)
{
    // a flat port from (0, 9) to (30, 10) in a source whose x runs from 0 to
    // 10: at y = 10 and 20 its exact x is 9.33 and 9.67. 9.67 would round
    // onto the side x = 10, where the next cut would put the piece on the
    // boundary of cells that only the cells on one side see; it stays at 9.
    // The end (30, 10) lies on the side and stays there.
    GeoZone src;
    setBound(src, 0, 10, 0, 30);
    addPort(src, {9, 0}, {10, 30}, 1);
    GeoZone band[3];
    GeoSplit s;
    cut(s, src, band, 10);
    ASSERT_EQ(1u, band[0].getNumPort());
    ASSERT_EQ(1u, band[1].getNumPort());
    ASSERT_EQ(1u, band[2].getNumPort());
    expectPort(band[0].getPort0(), {0, 9}, {10, 9}, 1);
    expectPort(band[1].getPort0(), {10, 9}, {20, 9}, 1);
    expectPort(band[2].getPort0(), {20, 9}, {30, 10}, 1);

    // the same at the lower side: from (1, 0) to (0, 30), exact 0.67 and
    // 0.33 at y = 10 and 20; 0.33 stays at 1
    GeoZone low;
    setBound(low, 0, 10, 0, 30);
    addPort(low, {1, 0}, {0, 30}, 1);
    cut(s, low, band, 10);
    expectPort(band[0].getPort0(), {0, 1}, {10, 1}, 1);
    expectPort(band[1].getPort0(), {10, 1}, {20, 1}, 1);
    expectPort(band[2].getPort0(), {20, 1}, {30, 0}, 1);
}

TEST(GeoSplit, FindSplitListsInnerVertexHeightsIncludingPointsInNoPolygon)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 10);
    // (0,4) lies on the straight run through the seam: it is left in the
    // point list outside the polygon
    addPoly(src, {{0, 4}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    ASSERT_EQ(5u, src.getNumPoint());
    addPoly(src, {{2, 7}, {5, 3}, {8, 7}});
    BsVector<int> y(4);
    y.append() = 99;  // emptied first
    GeoSplit s;
    s.setSrc(src);
    s.findSplit(y);
    ASSERT_EQ(3u, y.size());
    EXPECT_EQ(3, y[0]);
    EXPECT_EQ(4, y[1]);
    EXPECT_EQ(7, y[2]);

    GeoZone cell;
    setBound(cell, 0, 10, 0, 10);
    addPoly(cell, {{0, 0}, {10, 0}, {5, 10}});
    s.setSrc(cell);
    s.findSplit(y);
    EXPECT_EQ(0u, y.size());
}

TEST(GeoSplit, PortCrossHeightsAwayFromVerticesAndBounds)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 10);
    addPoly(src, {{0, 0}, {10, 0}, {10, 6}, {0, 6}});
    addPort(src, {2, 0}, {8, 10});
    BsVector<int> y(4);
    y.append() = 1;
    y.append() = 9;  // kept: the list is not emptied
    GeoSplit s;
    s.setSrc(src);
    s.calcPortCross(y);
    // the top edge is crossed at y = 6; the bottom edge at the bound 0
    ASSERT_EQ(3u, y.size());
    EXPECT_EQ(1, y[0]);
    EXPECT_EQ(6, y[1]);
    EXPECT_EQ(9, y[2]);
}

TEST(GeoSplit, PortCrossIgnoresVerticesAndEdgesAlongThePort)
{
    GeoSplit s;
    BsVector<int> y(4);

    // meets the rectangle only at its vertex (10,6)
    GeoZone a;
    setBound(a, 0, 10, 0, 10);
    addPoly(a, {{0, 0}, {10, 0}, {10, 6}, {0, 6}});
    addPort(a, {10, 6}, {4, 10});
    s.setSrc(a);
    s.calcPortCross(y);
    EXPECT_EQ(0u, y.size());

    // lies along the triangle's slanted side
    GeoZone b;
    setBound(b, 0, 10, -5, 15);
    addPoly(b, {{0, 0}, {10, 0}, {0, 10}});
    addPort(b, {10, 0}, {0, 10});
    s.setSrc(b);
    s.calcPortCross(y);
    EXPECT_EQ(0u, y.size());
}

TEST(GeoSplit, CuttingIntoGrownScratchZonesAllocatesNothing)
{
    GeoZone src;
    setBound(src, 0, 40, 0, 40);
    addPoly(src, {{0, 0}, {40, 0}, {40, 30}, {25, 30}, {25, 10}, {15, 10},
                  {15, 30}, {0, 30}});
    addPort(src, {1, 1}, {39, 39});
    GeoZone band[4];
    GeoZone cell[4];
    GeoSplit s;
    BsVector<int> y(8);

    // every band and cell once, so the scratch zones grow
    cut(s, src, band, 10);
    for (int r = 0; r < 4; ++r) {
        cut(s, band[r], cell, 10);
    }
    s.setSrc(src);
    s.findSplit(y);
    s.calcPortCross(y);
    const std::string firstCell = polys(cell[1]) + polys(band[1]);
    const unsigned firstHeights = y.size();

    const unsigned long before = g_allocs;
    cut(s, src, band, 10);
    for (int r = 0; r < 4; ++r) {
        cut(s, band[r], cell, 10);
    }
    s.setSrc(src);
    s.findSplit(y);
    s.calcPortCross(y);
    EXPECT_EQ(before, g_allocs);
    EXPECT_EQ(firstCell, polys(cell[1]) + polys(band[1]));
    EXPECT_EQ(firstHeights, y.size());
    EXPECT_EQ(4u, band[0].getNumPoint());
    EXPECT_EQ(1u, band[0].getNumPort());
}

using GeoSplitDeathTest = testing::Test;

TEST(GeoSplitDeathTest, BandHeightMustBePositive)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 10);
    GeoZone band[1];
    GeoSplit s;
    s.setSrc(src);
    EXPECT_DEATH(s.setDest(band, 0), "dy > 0");
    EXPECT_DEATH(s.setDest(band, -5), "dy > 0");
}

TEST(GeoSplitDeathTest, GeometryOutsideTheBandsIsRefused)
{
    GeoSplit s;
    GeoZone band[2];

    // a polygon wholly above the bands
    GeoZone above;
    setBound(above, 0, 10, 0, 10);
    addPoly(above, {{0, 20}, {5, 20}, {5, 25}});
    s.setSrc(above);
    s.setDest(band, 5);
    EXPECT_DEATH(s.split(0), "polygon lies above the last band");

    // a polygon that rises through the top of the last band
    GeoZone high;
    setBound(high, 0, 10, 0, 10);
    addPoly(high, {{0, 0}, {5, 0}, {5, 15}});
    s.setSrc(high);
    s.setDest(band, 5);
    EXPECT_DEATH(s.split(0), "edge rises above the last band");

    // a polygon below the first band
    GeoZone low;
    setBound(low, 0, 10, 0, 10);
    addPoly(low, {{0, -5}, {5, -5}, {5, 5}});
    s.setSrc(low);
    s.setDest(band, 5);
    EXPECT_DEATH(s.split(0), "polygon reaches below the first band");
}

// A fitted port end can lie outside its zone's bounds (the crossing is
// truncated in y and x follows from that y), so ports are clipped to the
// bands: the part beyond them touches no conductor.
TEST(GeoSplit, PortBeyondTheBandsIsClippedToThem)
{
    struct Piece {
        bool present;
        Pt p0, p1;
    };
    struct Case {
        const char* what;
        Pt p0, p1;
        Piece band0, band1; // bands [0, 5] and [5, 10], transposed
    };
    const Case cases[] = {
        {"rises above the last band", {0, 2}, {0, 12},
         {true, {2, 0}, {5, 0}}, {true, {5, 0}, {10, 0}}},
        {"lies above the last band", {0, 12}, {5, 12}, {false, {}, {}}, {false, {}, {}}},
        {"lies below the first band", {0, -8}, {3, -2}, {false, {}, {}}, {false, {}, {}}},
        // cut at the first band's bottom on the port's line
        {"starts below the first band", {-10, -5}, {10, 5},
         {true, {0, 0}, {5, 10}}, {true, {5, 10}, {5, 10}}},
        // a flat port through both bands and beyond them: cuts at 0, 5, 10
        // where its exact x is -1, 2.33 and 5.67
        {"runs through both bands", {7, 12}, {-3, -3},
         {true, {0, -1}, {5, 2}}, {true, {5, 2}, {10, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeoZone src;
        setBound(src, -20, 20, 0, 10);
        addPort(src, c.p0, c.p1, 1);
        GeoZone band[2];
        GeoSplit s;
        cut(s, src, band, 5);
        const Piece* want[2] = {&c.band0, &c.band1};
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(want[i]->present ? 1u : 0u, band[i].getNumPort()) << i;
            if (want[i]->present) {
                expectPort(band[i].getPort0(), want[i]->p0, want[i]->p1, 1);
            }
        }
    }
}

TEST(GeoSplitDeathTest, CutValuesMustAscend)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 10);
    GeoZone band[3];
    const int y[2] = {7, 3};
    GeoSplit s;
    s.setSrc(src);
    EXPECT_DEATH(s.setDest(band, y, 2), "y\\[i - 1\\] <= y\\[i\\]");
}

namespace {

using Poly = std::vector<Pt>;

void addPoly(GeoZone& z, const Poly& pts, double eps)
{
    z.newPoly(eps);
    for (const Pt& p : pts) {
        z.addPoint(p.x, p.y);
    }
    z.finishPoly();
}

// What n bands hold after a cut: the polygons of each in outputPoly form and
// its point count, points in no polygon included.
struct BandContents {
    std::vector<std::string> polys;
    std::vector<unsigned> points;
};

BandContents contents(const GeoZone* band, int n)
{
    // one capture for all bands, each opened by a line "#i"
    testing::internal::CaptureStdout();
    for (int i = 0; i < n; ++i) {
        std::printf("#%d\n", i);
        band[i].outputPoly();
    }
    std::fflush(stdout);
    const std::string text = testing::internal::GetCapturedStdout();
    BandContents c;
    c.polys.assign(n, "");
    int at = -1;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = text.find('\n', pos) + 1;
        const std::string line = text.substr(pos, end - pos);
        if (line[0] == '#') {
            at = std::stoi(line.substr(1));
        } else {
            c.polys[at] += line;
        }
        pos = end;
    }
    for (int i = 0; i < n; ++i) {
        c.points.push_back(band[i].getNumPoint());
    }
    return c;
}

// Cuts src into the bands given by cuts (fixed height cuts[0] when there is
// one value and fixed is set, else at the values).
void cutInto(GeoSplit& s, const GeoZone& src, GeoZone* band,
             const std::vector<int>& cuts, bool fixed)
{
    s.setSrc(src);
    if (fixed) {
        s.setDest(band, cuts[0]);
    } else {
        s.setDest(band, cuts.data(), static_cast<unsigned>(cuts.size()));
    }
    s.split(0);
}

// The cut of many polygons, each written into the bands on its own: every
// band's polygons are those of the polygons cut one at a time, in source
// order, and so are its points.
BandContents cutOneByOne(const std::vector<Poly>& shapes, const int* bound,
                         const std::vector<int>& cuts, bool fixed, int numBands)
{
    BandContents all;
    all.polys.assign(numBands, "");
    all.points.assign(numBands, 0);
    for (size_t k = 0; k < shapes.size(); ++k) {
        GeoZone one;
        one.setBound(bound);
        addPoly(one, shapes[k], 1.0 + k);
        std::vector<GeoZone> band(numBands);
        GeoSplit s;
        cutInto(s, one, band.data(), cuts, fixed);
        const BandContents c = contents(band.data(), numBands);
        for (int i = 0; i < numBands; ++i) {
            all.polys[i] += c.polys[i];
            all.points[i] += c.points[i];
        }
    }
    return all;
}

} // namespace

// Many small polygons cut into many bands, each found by its own band and
// written only where its walk goes, give exactly what cutting them one at a
// time gives: abutting squares, slanted pieces, triangles reaching over
// several bands, pieces whose lowest point or top edge lies on a boundary
// and pieces whose first point is left in no polygon; bands of fixed height
// and at given values, some of zero height.
TEST(GeoSplit, ManyPiecesGiveWhatEachPieceGivesAlone)
{
    std::mt19937 rng(2512);
    auto pick = [&rng](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    const int bound[4] = {0, 400, 0, 400};
    for (int set = 0; set < 24; ++set) {
        SCOPED_TRACE("set " + std::to_string(set));
        std::vector<Poly> shapes;
        for (int k = pick(20, 120); k > 0; --k) {
            const int x = pick(0, 380);
            const int y = pick(0, 9) < 3 ? 20 * pick(0, 18) : pick(0, 380);
            const int w = pick(1, 20);
            const int h = pick(0, 3) == 0 ? pick(20, 400 - y) : pick(1, 400 - y);
            Poly p;
            switch (pick(0, 3)) {
            case 0:
                p = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
                break;
            case 1:  // slanted both ways
                p = {{x, y}, {x + w, y + h / 3}, {x + w / 2, y + h}, {x, y + h / 2}};
                break;
            case 2:
                p = {{x + w, y}, {x + w / 3, y + h}, {x, y + h / 4}};
                break;
            default:  // a square drawn from the middle of its bottom edge:
                      // that point stays in no polygon
                p = {{x + w / 2, y}, {x + w, y}, {x + w, y + h}, {x, y + h},
                     {x, y}};
                break;
            }
            if (pick(0, 1)) {
                std::reverse(p.begin(), p.end());
            }
            shapes.push_back(p);
        }

        std::vector<int> cuts;
        const bool fixed = pick(0, 1) == 1;
        int numBands;
        if (fixed) {
            cuts.push_back(pick(0, 1) ? 20 : pick(1, 60));
            numBands = (400 + cuts[0] - 1) / cuts[0];
        } else {
            for (int y = pick(0, 30); y < 400; y += pick(0, 40)) {
                cuts.push_back(y);  // zero-height bands where steps are 0
            }
            numBands = static_cast<int>(cuts.size()) + 1;
        }

        GeoZone src;
        src.setBound(bound);
        for (size_t k = 0; k < shapes.size(); ++k) {
            addPoly(src, shapes[k], 1.0 + k);
        }
        std::vector<GeoZone> band(numBands);
        GeoSplit s;
        cutInto(s, src, band.data(), cuts, fixed);
        const BandContents got = contents(band.data(), numBands);
        const BandContents want = cutOneByOne(shapes, bound, cuts, fixed, numBands);
        for (int i = 0; i < numBands; ++i) {
            ASSERT_EQ(want.polys[i], got.polys[i]) << "band " << i;
            ASSERT_EQ(want.points[i], got.points[i]) << "band " << i;
        }
    }
}

// A row of abutting squares, each inside one band, cut across: every band
// keeps its squares in source order, each transposed from its lowest first
// point, and the bands between them stay empty.
TEST(GeoSplit, PiecesInsideOneBandKeepTheirPointsAndOrder)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 1000);
    for (int k = 0; k < 100; ++k) {
        const int y = 10 * k;  // squares [y, y + 10] in bands of 20
        addPoly(src, {{0, y}, {10, y}, {10, y + 10}, {0, y + 10}});
    }
    GeoZone band[50];
    GeoSplit s;
    cut(s, src, band, 20);
    for (int i = 0; i < 50; ++i) {
        const int y = 20 * i;
        // the square on the band's bottom and the one on its top edge
        const std::string want =
            "METAL (" + std::to_string(y) + ",0)(" + std::to_string(y) + ",10)(" +
            std::to_string(y + 10) + ",10)(" + std::to_string(y + 10) + ",0)\n" +
            "METAL (" + std::to_string(y + 10) + ",0)(" + std::to_string(y + 10) +
            ",10)(" + std::to_string(y + 20) + ",10)(" + std::to_string(y + 20) + ",0)\n";
        EXPECT_EQ(want, polys(band[i])) << i;
        EXPECT_EQ(8u, band[i].getNumPoint()) << i;
    }
}

// A port end is looked up among many bands by the rule that an end on a
// boundary belongs to the band below: a vertical port from a to b gives one
// piece in every band from that of a to that of b, and a zero-length piece
// in the band above when b lies on a boundary.
TEST(GeoSplit, PortEndsFindTheirBandsAmongManyBands)
{
    for (int a = 0; a <= 90; a += 5) {
        for (int b = a + 5; b <= 90; b += 5) {
            GeoZone src;
            setBound(src, 0, 10, 0, 90);
            addPort(src, {3, a}, {3, b});
            GeoZone band[9];
            GeoSplit s;
            cut(s, src, band, 10);
            const int first = a == 0 ? 0 : (a - 1) / 10;  // top >= a
            const int last = (b - 1) / 10;                // top >= b
            for (int i = 0; i < 9; ++i) {
                const bool zeroAbove = b % 10 == 0 && i == last + 1;
                const unsigned want = (i >= first && i <= last) || zeroAbove ? 1u : 0u;
                ASSERT_EQ(want, band[i].getNumPort()) << a << "-" << b << " band " << i;
            }
        }
    }
}

// Cut values above the source's top make the band tops fall at the end; the
// bands are then searched one by one, as before: a polygon and a port
// between the source's top and the last cut value go to the band below that
// cut, whose top lies above them.
TEST(GeoSplit, TopsOutOfOrderAreSearchedInTurn)
{
    GeoZone src;
    setBound(src, 0, 10, 0, 10);
    addPoly(src, {{0, 10}, {5, 10}, {5, 11}, {0, 11}});
    addPort(src, {1, 10}, {1, 11});
    GeoZone band[2];
    const int y[1] = {12};  // bands [0, 12] and [12, 10]
    GeoSplit s;
    s.setSrc(src);
    s.setDest(band, y, 1);
    s.split(0);
    EXPECT_EQ("METAL (10,0)(10,5)(11,5)(11,0)\n", polys(band[0]));
    EXPECT_EQ("", polys(band[1]));
    ASSERT_EQ(1u, band[0].getNumPort());
    expectPort(band[0].getPort0(), {10, 1}, {11, 1}, 0);
    EXPECT_EQ(0u, band[1].getNumPort());
}
