#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/GeoBase.h"

namespace {

struct Pt {
    int x;
    int y;
};

GeoPoint gp(Pt p)
{
    return GeoPoint(p.x, p.y);
}

}  // namespace

TEST(GeoRecords, PointEqualityNeedsBothCoordinates)
{
    EXPECT_TRUE(GeoPoint(3, 4) == GeoPoint(3, 4));
    EXPECT_FALSE(GeoPoint(3, 4) == GeoPoint(3, 5));
    EXPECT_FALSE(GeoPoint(3, 4) == GeoPoint(4, 4));
}

TEST(GeoRecords, PortIsSlantOnlyWhenBothCoordinatesDiffer)
{
    struct Case {
        Pt p0, p1;
        bool slant;
    } cases[] = {
        {{0, 0}, {0, 10}, false},  // vertical
        {{0, 5}, {9, 5}, false},   // horizontal
        {{2, 2}, {2, 2}, false},   // a single point
        {{0, 0}, {1, 7}, true},
        {{5, 0}, {0, 5}, true},
    };
    for (const Case& c : cases) {
        GeoPort port;
        port.p0_ = gp(c.p0);
        port.p1_ = gp(c.p1);
        port.portId_ = 0;
        EXPECT_EQ(c.slant, port.isSlant()) << c.p0.x << "," << c.p0.y;
    }
}

TEST(GeoBase, BBoxOrdersEachAxisOnItsOwn)
{
    int b[4];
    GeoBase::calcBBox(GeoPoint(5, 1), GeoPoint(2, 7), b);
    EXPECT_EQ(2, b[0]);
    EXPECT_EQ(5, b[1]);
    EXPECT_EQ(1, b[2]);
    EXPECT_EQ(7, b[3]);
    GeoBase::calcBBox(GeoPoint(-3, 9), GeoPoint(-3, -9), b);
    EXPECT_EQ(-3, b[0]);
    EXPECT_EQ(-3, b[1]);
    EXPECT_EQ(-9, b[2]);
    EXPECT_EQ(9, b[3]);
}

TEST(GeoBase, LengthIsManhattanUpToTheUnsignedRange)
{
    EXPECT_EQ(7u, GeoBase::getLength(GeoPoint(1, 1), GeoPoint(4, -3)));
    EXPECT_EQ(0u, GeoBase::getLength(GeoPoint(6, 6), GeoPoint(6, 6)));
    // two differences of 2^31 - 1 each still fit the unsigned result
    EXPECT_EQ(4294967294u,
              GeoBase::getLength(GeoPoint(0, 0),
                                 GeoPoint(2147483647, 2147483647)));
}

TEST(GeoBase, LineParamForVerticalHorizontalSlantedAndEqualPoints)
{
    struct Case {
        Pt s, e;
        double a, b, c;
    } cases[] = {
        {{3, 0}, {3, 8}, 1.0, 0.0, -3.0},
        {{0, -4}, {9, -4}, 0.0, 1.0, 4.0},
        {{0, 0}, {4, 2}, -0.5, 1.0, 0.0},
        {{2, 1}, {4, 5}, -2.0, 1.0, 3.0},  // c = -(2 * -2) - 1
        {{7, 7}, {7, 7}, 1.0, 0.0, -7.0},  // equal points: vertical
    };
    for (const Case& k : cases) {
        double a, b, c;
        GeoBase::calcLineParam(gp(k.s), gp(k.e), a, b, c);
        EXPECT_EQ(k.a, a) << k.s.x << "," << k.s.y;
        EXPECT_EQ(k.b, b) << k.s.x << "," << k.s.y;
        EXPECT_EQ(k.c, c) << k.s.x << "," << k.s.y;
    }
}

TEST(GeoBase, LineParamKeepsTheRoundingOfEachSegmentsOwnStart)
{
    // one geometric line, two start points: c differs by 2^-47
    double a0, b0, c0, a1, b1, c1;
    GeoBase::calcLineParam(GeoPoint(0, 0), GeoPoint(27, 63), a0, b0, c0);
    GeoBase::calcLineParam(GeoPoint(27, 63), GeoPoint(30, 70), a1, b1, c1);
    EXPECT_EQ(a0, a1);
    EXPECT_EQ(0.0, c0);
    EXPECT_EQ(std::ldexp(1.0, -47), c1);
}

TEST(GeoBase, LineCrossIsTheNearestPointWhicheverWayTheSegmentsRun)
{
    // the exact crossing is (5, 2.5): the half rounds up, and every
    // direction of the segment and of the edge gives that one point
    const GeoPoint a(0, 0), b(10, 5), s(0, 5), e(10, 0);
    const GeoPoint segs[4][2] = {{a, b}, {b, a}, {a, b}, {b, a}};
    const GeoPoint edges[4][2] = {{s, e}, {s, e}, {e, s}, {e, s}};
    for (int k = 0; k < 4; ++k) {
        GeoPoint c(-1, -1);
        EXPECT_TRUE(GeoBase::calcLineCross(segs[k][0], segs[k][1], edges[k][0],
                                           edges[k][1], c)) << k;
        EXPECT_EQ(GeoPoint(5, 3), c) << k;
    }
}

TEST(GeoBase, LineCrossCases)
{
    const GeoPoint unset(-77, -77);
    struct Case {
        Pt a, b, s, e;
        bool result;
        Pt cross;  // -77,-77: left unchanged
    } cases[] = {
        // collinear edge: the lines are one, the crossing is the edge start
        {{0, 0}, {10, 0}, {4, 0}, {20, 0}, true, {4, 0}},
        // the crossing is the edge's end: not reported, but written
        {{0, 0}, {10, 0}, {5, -5}, {5, 0}, false, {5, 0}},
        // the crossing is the edge's start
        {{0, 0}, {10, 0}, {5, 0}, {5, 5}, true, {5, 0}},
        // parallel and apart: unchanged
        {{0, 0}, {10, 0}, {0, 3}, {10, 3}, false, {-77, -77}},
        {{0, 0}, {4, 2}, {0, 1}, {4, 3}, false, {-77, -77}},
        // lines cross outside the edge: written, not reported
        {{0, 0}, {10, 0}, {20, -5}, {20, 5}, false, {20, 0}},
        // lines cross outside the segment
        {{0, 0}, {0, 10}, {-5, 20}, {5, 20}, false, {0, 20}},
        // a vertical segment across a horizontal edge
        {{3, -5}, {3, 5}, {0, 0}, {10, 0}, true, {3, 0}},
        // a slanted edge across a horizontal segment (second line slanted)
        {{0, 4}, {10, 4}, {0, 0}, {8, 10}, true, {3, 4}},
        // a half rounds up also on negative coordinates: exact (-5, -2.5)
        {{0, 0}, {-10, -5}, {0, -5}, {-10, 0}, true, {-5, -2}},
        // a shallow segment: the exact crossing (1000/3, 1.33), not a
        // truncated y with x derived from it (which gives 0)
        {{-500, 0}, {1500, 4}, {1000 / 3, -5}, {1000 / 3, 10}, true, {333, 2}},
        // the exact crossing lies on the edge short of its end, but rounds
        // onto it: reported
        {{0, 0}, {10, 1}, {4, -10}, {5, 1}, true, {5, 0}},
        // an exact crossing at the edge's end is never reported
        {{0, 0}, {10, 2}, {3, -4}, {5, 1}, false, {5, 1}},
        // slanted and collinear, found exactly (the line equations in
        // doubles differ in c)
        {{0, 0}, {27, 63}, {30, 70}, {33, 77}, false, {30, 70}},
        {{0, 0}, {30, 70}, {27, 63}, {30, 70}, true, {27, 63}},
    };
    for (const Case& k : cases) {
        GeoPoint c = unset;
        EXPECT_EQ(k.result, GeoBase::calcLineCross(gp(k.a), gp(k.b),
                                                   gp(k.s), gp(k.e), c))
            << k.s.x << "," << k.s.y << " " << k.e.x << "," << k.e.y;
        EXPECT_EQ(gp(k.cross), c)
            << k.s.x << "," << k.s.y << " " << k.e.x << "," << k.e.y
            << " got " << c.x_ << "," << c.y_;
    }
}

TEST(GeoBase, LineCrossExtentTestUses64BitProducts)
{
    // (1.5e9) * (-0.5e9) does not fit 32 bits
    GeoPoint c;
    EXPECT_TRUE(GeoBase::calcLineCross(GeoPoint(0, 0),
                                       GeoPoint(2000000000, 0),
                                       GeoPoint(1500000000, -5),
                                       GeoPoint(1500000000, 5), c));
    EXPECT_EQ(GeoPoint(1500000000, 0), c);
}

TEST(GeoBase, LineCrossFarOutsideTheIntRangeSaturatesAndIsNotReported)
{
    // nearly parallel lines meet near x = -1e18
    GeoPoint c;
    EXPECT_FALSE(GeoBase::calcLineCross(GeoPoint(0, 0),
                                        GeoPoint(1000000000, 1),
                                        GeoPoint(0, 1),
                                        GeoPoint(999999999, 2), c));
    EXPECT_EQ(MIN_INT32, c.x_);
}

TEST(GeoBase, PointOnSlantedLineIsExactWithoutTolerance)
{
    // a = -1/3 and c = 1/3 as doubles: the line's own second point
    // leaves a residue of 2^-54
    double a, b, c;
    GeoBase::calcLineParam(GeoPoint(1, 0), GeoPoint(4, 1), a, b, c);
    EXPECT_EQ(std::ldexp(1.0, -54), c + (a * 4 + b * 1));
    EXPECT_FALSE(GeoBase::isPointOnLine(GeoPoint(1, 0), GeoPoint(4, 1),
                                        GeoPoint(4, 1)));
    EXPECT_TRUE(GeoBase::isPointOnLine(GeoPoint(1, 0), GeoPoint(4, 1),
                                       GeoPoint(1, 0)));
    EXPECT_TRUE(GeoBase::isPointOnLine(GeoPoint(0, 0), GeoPoint(4, 2),
                                       GeoPoint(-6, -3)));
    EXPECT_FALSE(GeoBase::isPointOnLine(GeoPoint(0, 0), GeoPoint(4, 2),
                                        GeoPoint(2, 2)));
}

TEST(GeoBase, PointOnAxisParallelLinesIsAlwaysExact)
{
    struct Case {
        Pt p0, p1, p;
        bool on;
    } cases[] = {
        {{3, 0}, {3, 9}, {3, -1000000000}, true},
        {{3, 0}, {3, 9}, {4, 5}, false},
        {{-7, 2}, {8, 2}, {2000000000, 2}, true},
        {{-7, 2}, {8, 2}, {0, 3}, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.on, GeoBase::isPointOnLine(gp(k.p0), gp(k.p1), gp(k.p)))
            << k.p.x << "," << k.p.y;
    }
}

TEST(GeoBase, PointLineDistanceGoesToTheTruncatedFoot)
{
    struct Case {
        Pt p, a, b;
        unsigned dist;
    } cases[] = {
        // foot (2,1), the exact foot is (2.4,1.2)
        {{1, 4}, {0, 0}, {4, 2}, 4u},
        // foot (5,5)
        {{10, 0}, {0, 0}, {10, 10}, 10u},
        // exact foot (-2.4,-1.2) truncates toward zero to (-2,-1)
        {{-1, -4}, {0, 0}, {4, 2}, 4u},
        // horizontal and vertical lines are exact
        {{3, 7}, {0, 2}, {9, 2}, 5u},
        {{3, 7}, {-4, 0}, {-4, 1}, 7u},
        {{3, 7}, {0, 0}, {0, 1}, 3u},
        // a point on the line
        {{6, 3}, {0, 0}, {4, 2}, 0u},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.dist,
                  GeoBase::getPointLineDist(gp(k.p), gp(k.a), gp(k.b)))
            << k.p.x << "," << k.p.y;
    }
}

TEST(GeoBase, RayCrossingCases)
{
    const GeoPoint unset(-77, -77);
    struct Case {
        Pt p, s, e;
        int result;
        Pt cross;
    } cases[] = {
        // 7 + (-7 * 3) / 10 = 7 - 2: truncated toward zero
        {{0, 3}, {7, 0}, {0, 10}, 5, {5, 3}},
        // the edge starts on the ray's line
        {{0, 5}, {10, 5}, {20, 10}, 10, {10, 5}},
        {{0, 5}, {10, 5}, {10, 5}, 10, {10, 5}},
        {{30, 5}, {10, 5}, {20, 0}, -20, {10, 5}},
        // only the edge's end touches the line
        {{0, 5}, {10, 0}, {20, 5}, 0, {-77, -77}},
        // wholly above, wholly below
        {{0, 5}, {10, 6}, {20, 9}, 0, {-77, -77}},
        {{0, 5}, {10, 4}, {20, 0}, 0, {-77, -77}},
        // a crossing left of the start
        {{10, 5}, {0, 0}, {0, 10}, -10, {0, 5}},
        // a crossing exactly at the start
        {{5, 5}, {0, 0}, {10, 10}, 0, {5, 5}},
    };
    for (const Case& k : cases) {
        GeoPoint c = unset;
        EXPECT_EQ(k.result,
                  GeoBase::calcCrossPoint(gp(k.p), gp(k.s), gp(k.e), c))
            << k.p.x << "," << k.p.y << " " << k.s.x << "," << k.s.y;
        EXPECT_EQ(gp(k.cross), c)
            << k.p.x << "," << k.p.y << " " << k.s.x << "," << k.s.y;
    }
}

TEST(GeoBase, RayCrossingUses64BitProducts)
{
    GeoPoint c;
    EXPECT_EQ(1000000000,
              GeoBase::calcCrossPoint(GeoPoint(0, 1000000000),
                                      GeoPoint(0, 0),
                                      GeoPoint(2000000000, 2000000000), c));
    EXPECT_EQ(GeoPoint(1000000000, 1000000000), c);
}

TEST(GeoBase, SortPointsIsStableAndTheFirstTwoPointsChooseTheKey)
{
    struct Case {
        std::vector<GeoPoint> v;
        std::vector<unsigned> order;
    } cases[] = {
        // by x, ties in index order
        {{GeoPoint(5, 1), GeoPoint(2, 7), GeoPoint(5, 3), GeoPoint(2, 0)},
         {1, 3, 0, 2}},
        // by y: the first two points share x
        {{GeoPoint(4, 9), GeoPoint(4, 1), GeoPoint(7, 5), GeoPoint(0, 5)},
         {1, 2, 3, 0}},
        // all equal keys keep index order
        {{GeoPoint(1, 0), GeoPoint(1, 5), GeoPoint(3, 5), GeoPoint(9, 5)},
         {0, 1, 2, 3}},
        // signed keys
        {{GeoPoint(-1, 0), GeoPoint(-5, 0), GeoPoint(3, 0)}, {1, 0, 2}},
        // a single point
        {{GeoPoint(8, 8)}, {0}},
    };
    for (const Case& k : cases) {
        std::vector<vuint32> sorted(k.v.size(), 99);
        GeoBase::sortPoints(k.v.data(), sorted.data(),
                            static_cast<unsigned>(k.v.size()));
        for (size_t i = 0; i < k.v.size(); ++i) {
            EXPECT_EQ(k.order[i], sorted[i]) << "position " << i;
        }
    }
}

TEST(GeoBase, SortByDistanceGivesWhatTheExchangesLeave)
{
    // distances 3, 1, 3, 0 from the origin: the two points at 3 end in
    // reverse input order
    BsVector<GeoPoint> v(4);
    v.append() = GeoPoint(3, 0);
    v.append() = GeoPoint(1, 0);
    v.append() = GeoPoint(0, 3);
    v.append() = GeoPoint(0, 0);
    GeoBase::sortPointsByDist(v, GeoPoint(0, 0));
    ASSERT_EQ(4u, v.size());
    EXPECT_EQ(GeoPoint(0, 0), v[0]);
    EXPECT_EQ(GeoPoint(1, 0), v[1]);
    EXPECT_EQ(GeoPoint(0, 3), v[2]);
    EXPECT_EQ(GeoPoint(3, 0), v[3]);

    BsVector<GeoPoint> empty(4);
    GeoBase::sortPointsByDist(empty, GeoPoint(0, 0));
    EXPECT_EQ(0u, empty.size());
}

TEST(GeoBase, MergeCases)
{
    struct Case {
        Pt p00, p01, p10, p11;
        bool merged;
        Pt r0, r1;
    } cases[] = {
        // touching end to end
        {{0, 0}, {5, 0}, {5, 0}, {9, 0}, true, {0, 0}, {9, 0}},
        // a gap of one unit
        {{0, 0}, {5, 0}, {6, 0}, {9, 0}, false, {0, 0}, {5, 0}},
        // vertical: ascending in y whatever the input direction
        {{3, 8}, {3, 2}, {3, 5}, {3, 12}, true, {3, 2}, {3, 12}},
        // horizontal, both reversed
        {{9, 1}, {5, 1}, {5, 1}, {0, 1}, true, {0, 1}, {9, 1}},
        // one inside the other
        {{0, 0}, {10, 0}, {2, 0}, {3, 0}, true, {0, 0}, {10, 0}},
        {{2, 0}, {3, 0}, {10, 0}, {0, 0}, true, {0, 0}, {10, 0}},
        // slanted with equal c
        {{0, 0}, {2, 2}, {5, 5}, {1, 1}, true, {0, 0}, {5, 5}},
        // one line, but c is 0 for the first and 2^-47 for the second
        {{0, 0}, {27, 63}, {27, 63}, {30, 70}, false, {0, 0}, {27, 63}},
        // parallel, different lines
        {{0, 0}, {5, 0}, {0, 1}, {5, 1}, false, {0, 0}, {5, 0}},
        // crossing, different lines
        {{0, 0}, {5, 0}, {2, -2}, {2, 2}, false, {0, 0}, {5, 0}},
    };
    for (const Case& k : cases) {
        GeoPoint p00 = gp(k.p00);
        GeoPoint p01 = gp(k.p01);
        EXPECT_EQ(k.merged,
                  GeoBase::merge2LineSeg(p00, p01, gp(k.p10), gp(k.p11)))
            << k.p00.x << "," << k.p00.y << " " << k.p10.x << "," << k.p10.y;
        EXPECT_EQ(gp(k.r0), p00) << k.p00.x << "," << k.p00.y;
        EXPECT_EQ(gp(k.r1), p01) << k.p00.x << "," << k.p00.y;
    }
}

TEST(GeoBase, NearestQuotRoundsHalvesUpWhateverTheSigns)
{
    const __int128 big = static_cast<__int128>(1) << 100;
    struct Case {
        __int128 num, den;
        int want;
    } cases[] = {
        {5, 2, 3},   {-5, 2, -2}, {5, -2, -2}, {-5, -2, 3},   // exact halves
        {7, 3, 2},   {-7, 3, -2}, {8, 3, 3},   {-8, 3, -3},   // thirds
        {0, 5, 0},   {6, 3, 2},   {-6, 3, -2},                 // whole
        // the largest half below the int limit, and one beyond it
        {2 * static_cast<__int128>(MAX_INT32) - 1, 2, MAX_INT32},
        {2 * static_cast<__int128>(MAX_INT32) + 1, 2, MAX_INT32},
        {2 * static_cast<__int128>(MIN_INT32) - 1, 2, MIN_INT32},
        // far beyond the int range: saturated
        {big, 3, MAX_INT32}, {-big, 3, MIN_INT32},
        // a quotient of 128-bit products just off a half
        {big + 1, 2 * (big >> 30), 1 << 29}, {big - 1, 2 * (big >> 30), 1 << 29},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.want, GeoBase::nearestQuot(k.num, k.den))
            << static_cast<double>(k.num) << " / " << static_cast<double>(k.den);
    }
}

TEST(GeoBase, NearestXAtYIsOnePointFromEitherEnd)
{
    const int M = 1 << 30;
    struct Case {
        Pt a, b;
        int y;
        int want;
    } cases[] = {
        {{0, 0}, {1, 2}, 1, 1},                   // 0.5 rounds up
        {{0, 0}, {-1, 2}, 1, 0},                  // -0.5 rounds up too
        {{0, 0}, {1000, 3}, 1, 333},              // 333.3
        {{0, 0}, {1000, 3}, 2, 667},              // 666.7, not 666
        {{5, -7}, {5, 9}, 3, 5},                  // vertical
        // around 2^30, where the 64-bit path ends: one end within it, the
        // other beyond it
        {{M - 1, 0}, {M, 2}, 1, M},               // M - 0.5
        {{M - 2, 0}, {M - 1, 2}, 1, M - 1},       // both ends within
        {{-M, 0}, {-M - 1, 2}, 1, -M},            // -M - 0.5
        {{0, -M}, {3, M}, 0, 2},                  // 1.5, a rise of 2^31
        // the whole int range: only the 128-bit path holds it
        {{MIN_INT32, MIN_INT32}, {MAX_INT32, MAX_INT32}, 12345, 12345},
        {{MIN_INT32, MAX_INT32}, {MAX_INT32, MIN_INT32}, 0, -1}, // x + y = -1
        {{MIN_INT32, 0}, {MAX_INT32, 2}, 1, 0},                  // -0.5
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.want, GeoBase::nearestXAtY(gp(k.a), gp(k.b), k.y))
            << k.a.x << "," << k.a.y << " " << k.b.x << "," << k.b.y << " at " << k.y;
        EXPECT_EQ(k.want, GeoBase::nearestXAtY(gp(k.b), gp(k.a), k.y))
            << k.b.x << "," << k.b.y << " " << k.a.x << "," << k.a.y << " at " << k.y;
    }
}

TEST(GeoBase, LineCrossNearTheIntLimitsIsExactFromEveryDirection)
{
    // exact crossings computed independently in rational arithmetic; each
    // lies within 1e-8 of a half, where a crossing in doubles could round
    // either way
    const int M = 1 << 30;
    struct Case {
        Pt a, b, s, e;
        Pt want;  // nearest to the exact crossing
    } cases[] = {
        // (-0.99999999953, -0.49999999907)
        {{-M, -M + 1}, {M, M}, {-M, M}, {M, -M - 3}, {-1, 0}},
        // (0.75000000343, -2.75000000553)
        {{M - 3, -M}, {-M, M - 1}, {-M + 7, -M}, {M, M}, {1, -3}},
        // (-0.24999999997, -0.75000000003)
        {{MAX_INT32, MIN_INT32}, {MIN_INT32, MAX_INT32}, {MIN_INT32, MIN_INT32},
         {MAX_INT32, MAX_INT32 - 1}, {0, -1}},
    };
    for (const Case& k : cases) {
        const GeoPoint seg[2][2] = {{gp(k.a), gp(k.b)}, {gp(k.b), gp(k.a)}};
        const GeoPoint edge[2][2] = {{gp(k.s), gp(k.e)}, {gp(k.e), gp(k.s)}};
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                GeoPoint c(77, 77);
                EXPECT_TRUE(GeoBase::calcLineCross(seg[i][0], seg[i][1], edge[j][0],
                                                   edge[j][1], c)) << i << j;
                EXPECT_EQ(gp(k.want), c) << i << j << " got " << c.x_ << "," << c.y_;
            }
        }
    }
}

TEST(GeoBase, PointLineDistIsTheSameForEitherDirectionOfTheLine)
{
    struct Case {
        Pt p, a, b;
        uint32 dist;
    } cases[] = {
        // exact foot (2.4, 1.2), nearest (2, 1)
        {{1, 4}, {0, 0}, {4, 2}, 4},
        // exact foot (499.5, 500.5) on a line of slope -1: both halves
        // round up, (500, 501)
        {{0, 1}, {1000, 0}, {0, 1000}, 1000},
        // a shallow line: exact foot (50.0, 0.1), nearest (50, 0)
        {{50, 5}, {0, 0}, {1000, 2}, 5},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.dist, GeoBase::getPointLineDist(gp(k.p), gp(k.a), gp(k.b)));
        EXPECT_EQ(k.dist, GeoBase::getPointLineDist(gp(k.p), gp(k.b), gp(k.a)));
    }
}
