// The crossing test of checkPolys on one polygon: the sweep against a
// reference that tests every pair of edges, on the shapes a sweep along x
// is apt to get wrong and on seeded random polygons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "geometry/GeoZone.h"
#include "tests/geometry/GeoZoneText.h"

namespace {

typedef std::pair<int, int> Pt;

int refOrient(Pt a, Pt b, Pt c)
{
    __int128 cross = static_cast<__int128>(static_cast<long long>(b.first) - a.first) *
                         (static_cast<long long>(c.second) - a.second) -
                     static_cast<__int128>(static_cast<long long>(b.second) - a.second) *
                         (static_cast<long long>(c.first) - a.first);
    return (cross > 0) - (cross < 0);
}

// Every pair of edges: whether two cross at a point inside both, each end
// of one strictly on its side of the other's line.
bool refEdgesCross(const Points& p)
{
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            Pt a = p[i];
            Pt b = p[(i + 1) % n];
            Pt c = p[j];
            Pt d = p[(j + 1) % n];
            if (refOrient(a, b, c) * refOrient(a, b, d) < 0 &&
                refOrient(c, d, a) * refOrient(c, d, b) < 0) {
                return true;
            }
        }
    }
    return false;
}

__int128 refTwiceArea(const Points& p)
{
    __int128 area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        Pt a = p[i];
        Pt b = p[(i + 1) % p.size()];
        area += static_cast<__int128>(a.first) * b.second -
                static_cast<__int128>(b.first) * a.second;
    }
    return area;
}

// The outcome for a zone of polygons of one sense, or of polygons far
// apart: refused when an outline crosses itself or cancels to zero area.
GeoPolyCheck refCheck(const std::vector<Points>& polys)
{
    for (const Points& p : polys) {
        if (refEdgesCross(p) || refTwiceArea(p) == 0) {
            return GEO_POLY_SELF_CROSSING;
        }
    }
    return GEO_POLYS_OK;
}

// The 8 orientations of the plane, by number.
Points oriented(Points p, int k)
{
    for (auto& q : p) {
        int x = q.first;
        int y = q.second;
        switch (k) {
        case 1: q = {-x, y}; break;
        case 2: q = {x, -y}; break;
        case 3: q = {y, x}; break;
        case 4: q = {-y, x}; break;
        case 5: q = {-x, -y}; break;
        case 6: q = {y, -x}; break;
        case 7: q = {-y, -x}; break;
        default: break;
        }
    }
    return p;
}

// Checks one polygon in all 8 orientations, both senses and from every
// start vertex up to 8: the outcome must be the reference's, which must be
// expected.
void expectOutcome(const char* name, const Points& p, GeoPolyCheck expected)
{
    for (int k = 0; k < 8; ++k) {
        for (int rev = 0; rev < 2; ++rev) {
            for (size_t start = 0; start < std::min<size_t>(p.size(), 8); ++start) {
                Points q = oriented(p, k);
                if (rev != 0) {
                    std::reverse(q.begin(), q.end());
                }
                std::rotate(q.begin(), q.begin() + start, q.end());
                GeoZone z;
                addPoly(z, q);
                EXPECT_EQ(expected, refCheck(heldPolys(z)))
                    << name << ", orientation " << k << ", reversed " << rev << ", start " << start;
                EXPECT_EQ(expected, z.checkPolys(10))
                    << name << ", orientation " << k << ", reversed " << rev << ", start " << start;
            }
        }
    }
}

} // namespace

TEST(GeoZoneCross, SweepDecidesTheCasesASweepGetsWrong)
{
    const struct {
        const char* name;
        Points poly;
        GeoPolyCheck expected;
    } cases[] = {
        // an upright edge from (5,10) down to (5,-5) through the bottom edge
        {"upright edge crossed inside", {{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, -5}, {0, -5}},
         GEO_POLY_SELF_CROSSING},
        // the upright edge ends on the bottom edge: a touch
        {"upright edge ending on an edge", {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 0}, {3, 5}},
         GEO_POLYS_OK},
        // the upright edge at x = 6 is crossed by (0,4)-(10,6) at (6,5.2),
        // and the edge (4,0)-(6,2) ends at its x
        {"upright edge crossed where another edge ends",
         {{0, 0}, {4, 0}, {6, 2}, {6, 8}, {10, 6}, {10, 10}, {0, 10}, {0, 4}, {10, 6}, {12, 8},
          {12, -2}, {0, -2}},
         GEO_POLY_SELF_CROSSING},
        // two upright edges on one line, overlapping: a keyhole on its side
        {"upright edges along each other",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 8}, {4, 8}, {4, 2}, {0, 2}, {0, 8}, {0, 10},
          {-5, 10}, {-5, 0}},
         GEO_POLYS_OK},
        // a slanted edge through two upright edges of one line where they
        // overlap
        {"edge through upright edges along each other",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 2}, {4, 2}, {4, 8}, {-3, 4}, {0, 8}, {0, 12},
          {-5, 12}, {-5, 0}},
         GEO_POLY_SELF_CROSSING},
        // the keyhole: a slit along y = 200 run in both directions
        {"keyhole, edges along each other",
         {{0, 0}, {300, 0}, {300, 300}, {0, 300}, {0, 200}, {100, 200}, {100, 100}, {200, 100},
          {200, 200}, {0, 200}},
         GEO_POLYS_OK},
        // the slit's edges overlap along x = 50 .. 100 and a third edge
        // crosses them there
        {"edge through edges along each other",
         {{0, 0}, {300, 0}, {300, 300}, {0, 300}, {0, 200}, {100, 200}, {100, 100}, {60, 260},
          {50, 200}, {0, 200}},
         GEO_POLY_SELF_CROSSING},
        // two lobes of one sense meeting at the vertex (2,2)
        {"lobes touching at a shared vertex", {{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}},
         GEO_POLYS_OK},
        // lobes of opposite senses and unequal areas through one vertex:
        // no two edges cross inside both, so it is let through
        {"lobes passing through a shared vertex", {{0, 0}, {6, 0}, {2, 2}, {0, 4}, {4, 4}, {2, 2}},
         GEO_POLYS_OK},
        // the same with equal areas: they cancel
        {"equal lobes cancelling", {{0, 0}, {4, 0}, {2, 2}, {0, 4}, {4, 4}, {2, 2}},
         GEO_POLY_SELF_CROSSING},
        // the bow tie's diagonals cross at (5,5), the middle of the sweep
        {"bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, GEO_POLY_SELF_CROSSING},
        // the bow tie's diagonals cross at (5,5), where two edges that
        // run between them just left of it end: the diagonals meet in the
        // order only once those have left
        {"crossing at a vertex of edges between",
         {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {-4, 10}, {5, 5}, {-4, 0}},
         GEO_POLY_SELF_CROSSING},
        // a vertex on (0,0)-(8,8) at (4,4): edges touch it from one side
        {"vertex touching an edge inside", {{0, 0}, {8, 0}, {8, 8}, {6, 2}, {4, 4}, {2, 2}},
         GEO_POLYS_OK},
        // a vertex that touches an edge from the other side: the outline
        // passes through the edge at the vertex, which does not count
        {"vertex through an edge", {{0, 0}, {8, 8}, {0, 8}, {4, 4}, {6, 0}, {8, -2}, {0, -2}},
         GEO_POLYS_OK},
        // every vertex at x = 0 or x = 10: many events at one x
        {"zigzag between two lines", {{0, 0}, {10, 1}, {0, 2}, {10, 3}, {0, 4}, {10, 5}, {10, 6},
                                      {-1, 6}, {-1, 0}},
         GEO_POLYS_OK},
        // one arm of the zigzag reaches one step too far and crosses the
        // next arm exactly at x = 5
        {"zigzag with one arm crossing the next",
         {{0, 0}, {10, 1}, {0, 2}, {10, 4}, {5, 2}, {10, 5}, {10, 6}, {-1, 6}, {-1, 0}},
         GEO_POLY_SELF_CROSSING},
        // the smallest refused outline: a bow tie of side 1
        {"tiny bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, GEO_POLY_SELF_CROSSING},
        {"tiny triangle", {{0, 0}, {1, 0}, {0, 1}}, GEO_POLYS_OK},
    };
    for (const auto& c : cases) {
        expectOutcome(c.name, c.poly, c.expected);
    }
}

TEST(GeoZoneCross, SweepMatchesEveryPairOnRandomPolygons)
{
    std::mt19937 rng(29001);
    auto pick = [&rng](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    int numCross = 0;
    int numOk = 0;
    for (int set = 0; set < 6000; ++set) {
        Points p;
        switch (set % 5) {
        case 0: {
            // points on a small grid: touches, lines and crossings
            const int side = pick(2, 12);
            for (int k = pick(3, 30); k > 0; --k) {
                p.push_back({pick(0, side), pick(0, side)});
            }
            break;
        }
        case 1: {
            // steps along x and y in turn: upright and level edges
            int x = 0;
            int y = 0;
            for (int k = pick(2, 20); k > 0; --k) {
                p.push_back({x, y});
                x += pick(-5, 5);
                p.push_back({x, y});
                y += pick(-5, 5);
            }
            break;
        }
        case 2: {
            // a star around (0,0) by angle: sound, unless one vertex moves
            Points spokes;
            for (int k = pick(3, 60); k > 0; --k) {
                spokes.push_back({pick(-20, 20), pick(-20, 20)});
            }
            auto half = [](Pt a) { return a.second < 0 || (a.second == 0 && a.first < 0); };
            std::sort(spokes.begin(), spokes.end(), [&half](Pt a, Pt b) {
                if (half(a) != half(b)) {
                    return half(a) < half(b);
                }
                return refOrient({0, 0}, a, b) > 0;
            });
            p = spokes;
            if (pick(0, 1) != 0) {
                p[pick(0, static_cast<int>(p.size()) - 1)] = {pick(-20, 20), pick(-20, 20)};
            }
            break;
        }
        case 3: {
            // a zigzag strip up the page, one vertex perhaps moved
            const int arms = pick(2, 40);
            const int wide = pick(1, 4);
            const int rise = pick(1, 3);
            Points left;
            Points right;
            for (int k = 0; k <= arms; ++k) {
                const int x = k % 2 == 0 ? 0 : 10;
                p.push_back({x + wide, k * rise});
                left.push_back({x, k * rise + pick(0, 1)});
            }
            p.insert(p.end(), left.rbegin(), left.rend());
            if (pick(0, 2) != 0) {
                Pt& q = p[pick(0, static_cast<int>(p.size()) - 1)];
                q.first += pick(-3, 3);
                q.second += pick(-3, 3);
            }
            break;
        }
        default: {
            // a straight side under a sheared saw, teeth over each other
            const int teeth = pick(2, 40);
            const int pitch = pick(1, 3);
            const int shear = pick(0, 12);
            p = {{0, 0}, {teeth * pitch + shear, 0}};
            for (int k = teeth; k > 0; --k) {
                p.push_back({k * pitch + shear, pick(4, 6)});
                p.push_back({(k - 1) * pitch, pick(1, 3)});
            }
            if (pick(0, 2) != 0) {
                Pt& q = p[pick(0, static_cast<int>(p.size()) - 1)];
                q.first += pick(-2, 2);
                q.second += pick(-2, 2);
            }
            break;
        }
        }
        p = oriented(p, pick(0, 7));
        GeoZone z;
        addPoly(z, p);
        const std::vector<Points> held = heldPolys(z);
        if (held.empty()) {
            continue; // folded away
        }
        const GeoPolyCheck expected = refCheck(held);
        ASSERT_EQ(expected, z.checkPolys(pick(0, 3))) << "set " << set;
        (expected == GEO_POLYS_OK ? numOk : numCross) += 1;
    }
    // both outcomes come up often
    EXPECT_GT(numOk, 1000);
    EXPECT_GT(numCross, 1000);
}

// A refusal of one outline wins over polygons of opposite sense near each
// other, whichever comes first in the zone.
TEST(GeoZoneCross, CrossingOutlineRefusedBeforeOppositeSenses)
{
    const Points ccw = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const Points cwNear = {{150, 0}, {150, 100}, {250, 100}, {250, 0}};
    const Points bowTie = {{1000, 0}, {1100, 100}, {1100, 0}, {1000, 100}};
    const std::vector<Points> orders[] = {
        {ccw, cwNear, bowTie}, {bowTie, ccw, cwNear}, {ccw, bowTie, cwNear}};
    for (const auto& polys : orders) {
        GeoZone z;
        for (const Points& p : polys) {
            addPoly(z, p);
        }
        EXPECT_EQ(GEO_POLY_SELF_CROSSING, z.checkPolys(50));
    }
    GeoZone z;
    addPoly(z, ccw);
    addPoly(z, cwNear);
    EXPECT_EQ(GEO_POLYS_OPPOSITE_SENSE, z.checkPolys(50));
}
