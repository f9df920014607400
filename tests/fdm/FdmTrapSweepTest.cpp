#include "fdm/FdmTrapSweep.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fdm/FdmSplit.h"
#include "geometry/GeoZone.h"
#include "tests/geometry/GeoZoneText.h"

namespace {

void setBounds(GeoZone& g, int x0, int x1, int y0, int y1)
{
    const int b[4] = {x0, x1, y0, y1};
    g.setBound(b);
}

// Axis-parallel rectangle, counter-clockwise unless cw.
void addRect(GeoZone& g, double eps, int x0, int y0, int x1, int y1, bool cw = false)
{
    if (cw) {
        addPoly(g, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}, eps);
    } else {
        addPoly(g, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, eps);
    }
}

}  // namespace

namespace {

typedef std::vector<std::pair<int, int>> Outline;

// One cell for the two sweeps: the polygons of the via zone and of the two
// metal zones, with their conductivities.
struct SweepCell {
    const char* name;
    std::vector<std::pair<double, Outline>> zones[3];
};

// Runs the slab sweep and the trapezoid sweep on cell, bounds 0..size in x and y, and
// expects the same cover and sums up to rounding: within 1e-12 of the
// cell's scale, its area times the largest conductivity times the number
// of polygons.
void expectSweepsAgree(FdmSplit& split, FdmTrapSweep& trap, const SweepCell& cell, int size)
{
    GeoZone zones[3];
    double scale = 0.0;
    for (int z = 0; z < 3; ++z) {
        setBounds(zones[z], 0, size, 0, size);
        for (const auto& poly : cell.zones[z]) {
            addPoly(zones[z], poly.second, poly.first);
            scale = std::max(scale, poly.first);
        }
    }
    scale *= static_cast<double>(size) * size
             * (cell.zones[0].size() + cell.zones[1].size() + cell.zones[2].size());
    const GeoZone* const under[2] = {zones + 1, zones + 2};
    double g[2];
    double gu[2][2];
    const bool whole0 = split.calcOverBothBySlabs(zones[0], under, g[0], gu[0]);
    const bool whole1 = trap.measure(zones[0], under, g[1], gu[1]);
    EXPECT_EQ(whole0, whole1) << cell.name;
    EXPECT_NEAR(g[0], g[1], 1e-12 * scale) << cell.name;
    EXPECT_NEAR(gu[0][0], gu[1][0], 1e-12 * scale) << cell.name;
    EXPECT_NEAR(gu[0][1], gu[1][1], 1e-12 * scale) << cell.name;
}

Outline reversed(Outline o)
{
    std::reverse(o.begin(), o.end());
    return o;
}

}  // namespace

TEST(FdmTrapSweep, MeasuresWhatTheSlabSweepMeasures)
{
    // cells of 0..100, degenerate ones among them: edges on edges, several
    // edges through one point, crossings at vertex heights, flush edges,
    // level edges on level edges, both senses, conductivities far apart
    const Outline full = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const Outline diamond = {{50, 0}, {100, 50}, {50, 100}, {0, 50}};
    const Outline lowTri = {{0, 0}, {100, 0}, {100, 100}};
    const Outline highTri = {{0, 0}, {100, 0}, {0, 100}};
    const Outline bar = {{0, 0}, {20, 0}, {20, 100}, {0, 100}};
    const Outline teeth = {{0, 0}, {100, 0}, {100, 100}, {80, 100}, {80, 20}, {60, 20},
                           {60, 100}, {40, 100}, {40, 20}, {20, 20}, {20, 100}, {0, 100}};
    const Outline zigzag = {{0, 10}, {10, 10}, {90, 30}, {10, 50}, {90, 70}, {10, 90}, {0, 90}};
    const Outline star = {{50, 50}, {100, 0}, {100, 30}, {50, 50}, {100, 70}, {100, 100},
                          {50, 50}, {0, 100}, {0, 0}};
    const SweepCell cells[] = {
        {"a diamond over crossing triangles", {{{3, diamond}}, {{2, lowTri}}, {{5, highTri}}}},
        {"a diamond flush with a slanted metal edge",
         {{{3, {{0, 0}, {50, 50}, {0, 100}}}}, {{2, {{0, 0}, {100, 100}, {0, 100}}}}, {{5, full}}}},
        {"a zigzag over teeth", {{{3, zigzag}}, {{2, teeth}}, {{5, full}}}},
        {"the same, every outline clockwise",
         {{{3, reversed(zigzag)}}, {{2, reversed(teeth)}}, {{5, reversed(full)}}}},
        {"edges on edges: one square three times",
         {{{3, full}, {3, full}}, {{2, full}}, {{5, reversed(full)}}}},
        {"four triangles through the centre",
         {{{3, {{0, 0}, {100, 0}, {50, 50}}},
           {3, {{100, 0}, {100, 100}, {50, 50}}},
           {3, {{100, 100}, {0, 100}, {50, 50}}},
           {3, {{0, 100}, {0, 0}, {50, 50}}}},
          {{2, diamond}},
          {{5, full}}}},
        {"a polygon that touches itself in the centre", {{{3, star}}, {{2, full}}, {{5, diamond}}}},
        {"crossings at the height of a vertex",
         {{{3, {{0, 0}, {100, 100}, {0, 100}}}}, {{2, {{100, 0}, {100, 100}, {0, 100}}}},
          {{5, {{0, 50}, {100, 50}, {100, 100}, {0, 100}}}}}},
        {"triangles touching at a vertex on an edge",
         {{{3, {{0, 0}, {50, 50}, {0, 100}}}, {3, {{100, 0}, {100, 100}, {50, 50}}}},
          {{2, {{0, 50}, {100, 0}, {100, 100}}}},
          {{5, full}}}},
        {"level edges on level edges",
         {{{3, {{0, 20}, {100, 20}, {100, 60}, {0, 60}}}},
          {{2, {{0, 0}, {100, 0}, {100, 20}, {0, 20}}}, {2, {{0, 20}, {60, 20}, {60, 100}, {0, 100}}}},
          {{5, {{30, 20}, {100, 20}, {100, 60}, {30, 60}}}}}},
        {"a conductivity of 1e30 over one of 1",
         {{{1e30, bar}, {1, full}}, {{1e30, diamond}, {1, full}}, {{1, lowTri}, {1e-30, highTri}}}},
        {"no metal under the via", {{{3, full}}, {}, {{5, full}}}},
        {"metals beside each other", {{{3, full}}, {{2, bar}}, {{5, {{40, 0}, {100, 0}, {100, 100}, {40, 100}}}}}},
    };
    FdmSplit split;
    FdmTrapSweep trap;
    for (const SweepCell& cell : cells) {
        expectSweepsAgree(split, trap, cell, 100);
    }
}

TEST(FdmTrapSweep, AgreesWithTheSlabSweepOnRandomCells)
{
    // rectangles, triangles, convex hulls and L shapes on a grid of 17 x 17
    // points, so that vertices, edges and crossings often coincide; either
    // sense; one conductivity per zone or two, then one per polygon
    std::mt19937 rnd(20261215);
    auto coord = [&rnd]() { return static_cast<int>(rnd() % 17) * 6; };
    auto outline = [&]() {
        Outline o;
        switch (rnd() % 4) {
        case 0: {
            int x0 = coord(), x1 = coord(), y0 = coord(), y1 = coord();
            o = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            break;
        }
        case 1:
            o = {{coord(), coord()}, {coord(), coord()}, {coord(), coord()}};
            break;
        case 2: {
            std::vector<std::pair<int, int>> pts;
            for (int k = 0; k < 8; ++k) {
                pts.push_back({coord(), coord()});
            }
            std::sort(pts.begin(), pts.end());
            auto cross = [](std::pair<int, int> o, std::pair<int, int> a, std::pair<int, int> b) {
                return (a.first - o.first) * (b.second - o.second)
                       - (a.second - o.second) * (b.first - o.first);
            };
            for (int pass = 0; pass < 2; ++pass) {  // lower hull, then upper
                size_t base = o.size();
                for (const auto& p : pts) {
                    while (o.size() >= base + 2 && cross(o[o.size() - 2], o.back(), p) <= 0) {
                        o.pop_back();
                    }
                    o.push_back(p);
                }
                o.pop_back();
                std::reverse(pts.begin(), pts.end());
            }
            break;
        }
        default: {
            int x0 = coord(), x1 = coord(), y0 = coord(), y1 = coord();
            int xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
            o = {{x0, y0}, {x1, y0}, {x1, ym}, {xm, ym}, {xm, y1}, {x0, y1}};
            break;
        }
        }
        if (rnd() % 2) {
            std::reverse(o.begin(), o.end());
        }
        return o;
    };
    FdmSplit split;
    FdmTrapSweep trap;
    for (int k = 0; k < 600; ++k) {
        SweepCell cell;
        cell.name = "random cell";
        for (int z = 0; z < 3; ++z) {
            const int n = 1 + static_cast<int>(rnd() % (k < 200 ? 3 : 12));
            for (int i = 0; i < n; ++i) {
                // from k = 400 on, every polygon a conductivity of its own:
                // up to 36 classes
                const double eps = k < 400 ? (rnd() % 3 == 0 ? 7.0 : 1.5) * (z + 1)
                                           : 1.0 + static_cast<double>(rnd() % 1000) / 8;
                cell.zones[z].push_back({eps, outline()});
            }
        }
        SCOPED_TRACE(k);
        expectSweepsAgree(split, trap, cell, 96);
    }
}

namespace {

// Measures zones (the via cell and the two metal cells) by the slab sweep
// (unless withSlabs is false: a cell too large for it), by the trapezoid
// sweep and through FdmSplit::calcOverBoth, and expects all of the via over
// both metals and the sums g, gu0 and gu1 exactly.
void expectExactSums(const GeoZone* zones, double g, double gu0, double gu1,
                     bool withSlabs = true)
{
    const GeoZone* const under[2] = {zones + 1, zones + 2};
    FdmSplit split;
    FdmTrapSweep trap;
    for (int path = withSlabs ? 0 : 1; path < 3; ++path) {
        double sum = -1.0;
        double sums[2] = {-1.0, -1.0};
        const bool whole = path == 0   ? split.calcOverBothBySlabs(zones[0], under, sum, sums)
                           : path == 1 ? trap.measure(zones[0], under, sum, sums)
                                       : split.calcOverBoth(zones[0], under, sum, sums);
        EXPECT_TRUE(whole) << path;
        EXPECT_EQ(g, sum) << path;
        EXPECT_EQ(gu0, sums[0]) << path;
        EXPECT_EQ(gu1, sums[1]) << path;
    }
}

}  // namespace

TEST(FdmTrapSweep, LeavingAGreatConductivityLeavesTheOthersExact)
{
    // metal of 1e30 on the left half over metal of 1 everywhere; the via
    // lies right of the 1e30 part, so the metal under it is exactly 1
    // times its area, not what is left of 1e30 + 1 after taking 1e30 away
    GeoZone zones[3];
    for (GeoZone& z : zones) {
        setBounds(z, 0, 100, 0, 100);
    }
    addRect(zones[0], 3.0, 60, 0, 100, 100);
    addRect(zones[1], 1e30, 0, 0, 50, 100);
    addRect(zones[1], 1.0, 0, 0, 100, 100);
    addRect(zones[2], 5.0, 0, 0, 100, 100, true);
    expectExactSums(zones, 3.0 * 4000, 1.0 * 4000, 5.0 * 4000);
}

TEST(FdmTrapSweep, CountsEveryConductivityOfTheCellApart)
{
    // 24 nested rectangles of conductivities 1 to 24 under a via that
    // covers the cell: 52 upright edges and 26 classes, so that
    // calcOverBoth takes the trapezoid sweep
    GeoZone zones[3];
    for (GeoZone& z : zones) {
        setBounds(z, 0, 100, 0, 100);
    }
    addRect(zones[0], 3.0, 0, 0, 100, 100);
    double expected = 0.0;
    for (int k = 0; k < 24; ++k) {
        addRect(zones[1], 1.0 + k, 2 * k, 2 * k, 100 - 2 * k, 100 - 2 * k);
        expected += (1.0 + k) * (100 - 4 * k) * (100 - 4 * k);
    }
    addRect(zones[2], 5.0, 0, 0, 100, 100);
    expectExactSums(zones, 3.0 * 10000, expected, 5.0 * 10000);
}

namespace {

// 14400 squares of 10 x 10 on a metal plate, the k-th of conductivity
// 1 + k mod 5000 (so most squares share a class with an earlier one, and
// two share the conductivity of the via and of the other metal), under a
// via over all of it: 14403 classes, never more than two of them in one
// metal at one point. Counted per class of the cell, the covers alone
// would take 1.7 GB. The sums are integers, exact in any order; expected
// holds them (g, gu0, gu1).
void buildManySheetsCell(GeoZone* zones, double* expected)
{
    const int side = 120;
    const int size = 20 * side + 10;
    for (int z = 0; z < 3; ++z) {
        setBounds(zones[z], 0, size, 0, size);
    }
    const double area = 1.0 * size * size;
    addRect(zones[0], 3.0, 0, 0, size, size);
    addRect(zones[1], 1.0, 0, 0, size, size);
    expected[1] = area;
    for (int k = 0; k < side * side; ++k) {
        const int x = 10 + 20 * (k % side);
        const int y = 10 + 20 * (k / side);
        const double eps = 1.0 + k % 5000;
        addRect(zones[1], eps, x, y, x + 10, y + 10, k % 2 == 1);
        expected[1] += eps * 100;
    }
    addRect(zones[2], 5.0, 0, 0, size, size, true);
    expected[0] = 3.0 * area;
    expected[2] = 5.0 * area;
}

}  // namespace

TEST(FdmTrapSweep, CountsThousandsOfConductivitiesOfShallowOverlapApart)
{
    GeoZone zones[3];
    double expected[3];
    buildManySheetsCell(zones, expected);
    expectExactSums(zones, expected[0], expected[1], expected[2], false);
}

TEST(FdmTrapSweepDeathTest, MeasuresThousandsOfConductivitiesInLittleMemory)
{
    // the same cell in a child process whose address space may grow by
    // 256 MiB: the measure fits and is exact, where covers counted per
    // class of the cell run out of memory
    GeoZone zones[3];
    double expected[3];
    buildManySheetsCell(zones, expected);
    const GeoZone* const under[2] = {zones + 1, zones + 2};
    auto measureInBoundedSpace = [&]() {
        long pages = 0;
        FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) {
            std::_Exit(2);
        }
        std::fclose(statm);
        struct rlimit lim;
        if (getrlimit(RLIMIT_AS, &lim) != 0) {
            std::_Exit(3);
        }
        const rlim_t bound = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (256 << 20);
        if (lim.rlim_max == RLIM_INFINITY || lim.rlim_max > bound) {
            lim.rlim_max = bound;  // a lower hard limit stays
        }
        lim.rlim_cur = lim.rlim_max;
        if (setrlimit(RLIMIT_AS, &lim) != 0) {
            std::_Exit(3);
        }
        FdmTrapSweep trap;
        double g;
        double gu[2];
        const bool whole = trap.measure(zones[0], under, g, gu);
        const bool exact = g == expected[0] && gu[0] == expected[1] && gu[1] == expected[2];
        std::_Exit(whole && exact ? 0 : 1);
    };
    EXPECT_EXIT(measureInBoundedSpace(), ::testing::ExitedWithCode(0), "");
}

namespace {

// A cell of 0..1000 whose covers grow and shrink as the sweep goes up: a
// via that zigzags ten times across it, over 30 nested rectangles of
// conductivities of their own on M1 (up to 31 classes at one point) and a
// grid of 400 small squares of conductivities of their own on M2 beside a
// plate under the via's left end (one or two classes at one point).
void buildDeepAndShallowCell(GeoZone* zones)
{
    for (int z = 0; z < 3; ++z) {
        setBounds(zones[z], 0, 1000, 0, 1000);
    }
    Outline via = {{0, 0}};
    for (int k = 0; k <= 20; ++k) {
        via.push_back({k % 2 == 0 ? 960 : 40, 50 * k});
    }
    via.push_back({0, 1000});
    addPoly(zones[0], via, 3.0);
    addRect(zones[1], 1.0, 0, 0, 1000, 1000);
    for (int k = 0; k < 30; ++k) {
        const int lo = 15 * k + 20;
        const int hi = 980 - 15 * k;
        addRect(zones[1], 1.5 + k, lo, lo, hi, hi, k % 3 == 0);
    }
    addRect(zones[2], 5.0, 0, 0, 100, 1000);
    for (int k = 0; k < 400; ++k) {
        const int x = 100 + 45 * (k % 20);
        const int y = 45 * (k / 20) + 50;
        addRect(zones[2], 2.0 + 0.25 * k, x, y, x + 30, y + 30);
        addRect(zones[2], 7.0, x + 20, y + 20, x + 44, y + 44);  // shared class
    }
}

}  // namespace

TEST(FdmTrapSweep, AgreesWithTheSlabSweepWhereCoversGrowAndShrink)
{
    GeoZone zones[3];
    buildDeepAndShallowCell(zones);
    SweepCell cell;
    cell.name = "a zigzag over nested rectangles and small squares";
    for (int z = 0; z < 3; ++z) {
        for (vuint32 g = 0; g < zones[z].getNumPoly(); ++g) {
            const GeoPoly& poly = zones[z].getPoly(g);
            Outline o;
            for (vuint32 i = 0; i < poly.num_; ++i) {
                const GeoPoint& p = zones[z].getPoints()[poly.start_ + i];
                o.push_back({p.x_, p.y_});
            }
            cell.zones[z].push_back({poly.eps_, o});
        }
    }
    FdmSplit split;
    FdmTrapSweep trap;
    expectSweepsAgree(split, trap, cell, 1000);
}

TEST(FdmTrapSweep, GivesTheSameBitsWhenReusedAfterOtherCells)
{
    // one sweep measures a cell, then a larger cell of other classes (its
    // workspace grows), then the first again: the bits of a fresh sweep
    GeoZone cell[3];
    buildDeepAndShallowCell(cell);
    const GeoZone* const under[2] = {cell + 1, cell + 2};
    double g0;
    double gu0[2];
    FdmTrapSweep fresh;
    const bool whole0 = fresh.measure(cell[0], under, g0, gu0);

    GeoZone other[3];
    for (GeoZone& z : other) {
        setBounds(z, 0, 4000, 0, 4000);
    }
    addRect(other[0], 2.0, 0, 0, 4000, 4000);
    addRect(other[2], 4.0, 0, 0, 4000, 4000);
    for (int k = 0; k < 2500; ++k) {
        const int x = 80 * (k % 50);
        const int y = 80 * (k / 50);
        addRect(other[1], 0.5 + k, x, y, x + 90, y + 90);  // overlapping neighbours
    }
    const GeoZone* const underOther[2] = {other + 1, other + 2};

    FdmTrapSweep reused;
    double g;
    double gu[2];
    for (int pass = 0; pass < 3; ++pass) {
        const bool whole = pass == 1 ? reused.measure(other[0], underOther, g, gu)
                                     : reused.measure(cell[0], under, g, gu);
        if (pass != 1) {
            EXPECT_EQ(whole0, whole) << pass;
            EXPECT_EQ(g0, g) << pass;
            EXPECT_EQ(gu0[0], gu[0]) << pass;
            EXPECT_EQ(gu0[1], gu[1]) << pass;
        }
    }
}

TEST(FdmTrapSweep, ConvertsAQuotientWithOneRounding)
{
    const __int128 two53 = static_cast<__int128>(1) << 53;
    const int64_t two40 = static_cast<int64_t>(1) << 40;
    struct Case {
        const char* name;
        __int128 num;
        int64_t den;
        double expected;
    };
    const Case cases[] = {
        {"zero", 0, 7, 0.0},
        {"a third", 1, 3, 1.0 / 3.0},
        {"minus a third", -1, 3, -1.0 / 3.0},
        {"a tie goes to the even neighbour, down", two53 + 1, 1, 9007199254740992.0},
        {"a tie goes to the even neighbour, up", two53 + 3, 1, 9007199254740996.0},
        {"just above a tie, over a large denominator", (two53 + 1) * two40 + 1, two40,
         9007199254740994.0},
        {"just below a tie, negative", -((two53 + 1) * two40 - 1), two40, -9007199254740992.0},
        // double(num) / double(den) rounds three times and misses by one unit
        {"a crossing height with terms past 2^53",
         (static_cast<__int128>(0xcba1ce3) << 64) + 0x5bc8fbbcbde5c099, 625044905340075077,
         0x1.779b9c0447390p+32},
        {"another one", (static_cast<__int128>(0xa6fb8c9) << 64) + 0xbd69fe29d76d4330,
         2209171188201103326, 0x1.5c944e39fb231p+30},
        {"a tiny quotient", 1, (static_cast<int64_t>(1) << 62) - 1, std::ldexp(1.0, -62)},
        {"a height of a cell 2^30 across", (static_cast<__int128>(1) << 90) + 1,
         static_cast<int64_t>(1) << 60, 1073741824.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, FdmTrapSweep::toDouble(c.num, c.den)) << c.name;
    }

    // one height written with many denominators near 2^61 gives one double
    const int64_t base = (static_cast<int64_t>(1) << 61) / 3;
    for (int64_t j = 0; j < 200; ++j) {
        const int64_t k = base - j * 7919;
        EXPECT_EQ(3001.0 / 3.0, FdmTrapSweep::toDouble(static_cast<__int128>(3001) * k, 3 * k))
            << k;
    }
}

TEST(FdmTrapSweepDeathTest, RefusesCoordinatesBeyondItsRange)
{
    // a via 2^30 + 1 units wide: its right edge lies beyond the range in
    // which the sweep's integer comparisons are exact
    const int wide = FdmTrapSweep::RANGE + 1;
    GeoZone zones[3];
    for (GeoZone& z : zones) {
        setBounds(z, 0, wide, 0, 10);
        addRect(z, 1.0, 0, 0, wide, 10);
    }
    const GeoZone* const under[2] = {zones + 1, zones + 2};
    FdmTrapSweep trap;
    double g;
    double gu[2];
    EXPECT_DEATH(trap.measure(zones[0], under, g, gu), "RANGE");

    // the widest cell it takes is measured
    const int widest = FdmTrapSweep::RANGE;
    GeoZone fits[3];
    for (GeoZone& z : fits) {
        setBounds(z, 0, widest, 0, 10);
        addRect(z, 1.0, 0, 0, widest, 10);
    }
    const GeoZone* const underFits[2] = {fits + 1, fits + 2};
    EXPECT_TRUE(trap.measure(fits[0], underFits, g, gu));
    EXPECT_EQ(10.0 * widest, g);
}
