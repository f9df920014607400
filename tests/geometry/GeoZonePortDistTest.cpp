// The distance between the ports of a zone when they are made of many
// segments: the search over the tree of segment boxes must give exactly the
// smallest distance of all pairs of segments of different records.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "geometry/GeoZone.h"

namespace {

GeoPort makePort(int x0, int y0, int x1, int y1, unsigned int id)
{
    GeoPort p;
    p.p0_ = GeoPoint(x0, y0);
    p.p1_ = GeoPoint(x1, y1);
    p.portId_ = id;
    return p;
}

// The gap between the boxes of two segments, the larger of the x and y gaps
// (0 where the boxes meet), in 64 bits.
long long boxGap(const GeoPort& a, const GeoPort& b)
{
    auto gap = [](long long a0, long long a1, long long b0, long long b1) {
        const long long alo = std::min(a0, a1), ahi = std::max(a0, a1);
        const long long blo = std::min(b0, b1), bhi = std::max(b0, b1);
        return std::max(0LL, std::max(blo - ahi, alo - bhi));
    };
    return std::max(gap(a.p0_.x_, a.p1_.x_, b.p0_.x_, b.p1_.x_),
                    gap(a.p0_.y_, a.p1_.y_, b.p0_.y_, b.p1_.y_));
}

// What the smallest distance of a set of segments comes from.
enum Source { NONE, MEET, SEGMENTS, BOXES };

// The brute-force reference: every pair of segments of different records
// measured on its own, in a zone that holds that pair alone. Also tells what
// gave the smallest distance: a pair that meets, a pair whose boxes meet
// while the segments are apart, or the gap between two boxes.
uint32 pairwiseDist(const std::vector<GeoPort>& ports, Source* source)
{
    GeoZone pair;
    vuint32 best = MAX32;
    *source = NONE;
    for (size_t i = 0; i < ports.size(); ++i) {
        for (size_t j = i + 1; j < ports.size(); ++j) {
            if (ports[i].portId_ == ports[j].portId_) {
                continue;
            }
            pair.init();
            pair.addPort(ports[i]);
            pair.addPort(ports[j]);
            const uint32 d = pair.getPortDist();
            if (*source == NONE || d < best) {
                best = d;
                *source = d == 0 ? MEET : boxGap(ports[i], ports[j]) == 0 ? SEGMENTS : BOXES;
            }
        }
    }
    return best;
}

uint32 zoneDist(const std::vector<GeoPort>& ports)
{
    GeoZone z;
    for (const GeoPort& p : ports) {
        z.addPort(p);
    }
    return z.getPortDist();
}

// A seeded generator of small unsigned numbers.
struct Lcg {
    unsigned int seed;
    unsigned int next(unsigned int n)
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    }
    int in(int lo, int hi) { return lo + static_cast<int>(next(static_cast<unsigned int>(hi - lo + 1))); }
    // any int from 0 to MAX_INT32, both included: coordinates within 2^31
    // of each other, where the exact segment tests hold
    int any() { return static_cast<int>(((next(32768) << 16) | next(65536))); }
};

} // namespace

// Random sets of level, upright, slanted and one-point segments in two or
// three records: small layouts where segments touch, cross and overlap,
// records in clusters whose boxes meet while the segments stay apart,
// interleaved parallel slants, and coordinates spread from 0 to MAX_INT32.
// Every set is compared exactly with the pairwise minimum, and every source
// of the minimum must have been met many times.
TEST(GeoZonePortDist, ManySegmentsGiveThePairwiseMinimumExactly)
{
    Lcg rng{2029};
    int bySource[4] = {0, 0, 0, 0};
    for (int round = 0; round < 400; ++round) {
        const int layout = round % 4;
        const unsigned int numRecords = rng.next(4) == 0 ? 3 : 2;
        const int n = 2 + static_cast<int>(rng.next(round % 10 == 0 ? 400 : 80));
        std::vector<GeoPort> ports;
        for (int k = 0; k < n; ++k) {
            const unsigned int id = rng.next(numRecords);
            int x0, y0, x1, y1;
            if (layout == 3) {
                // anywhere from 0 to MAX_INT32, the records far apart or not
                x0 = rng.any();
                y0 = rng.any();
                x1 = rng.next(3) == 0 ? x0 : rng.any();
                y1 = rng.next(3) == 0 ? y0 : rng.any();
                ports.push_back(makePort(x0, y0, x1, y1, id));
                continue;
            }
            if (layout == 2) {
                // parallel slants of the records side by side, one box
                // meeting many: distances between segments decide
                const int off = 7 * k + rng.in(0, 3);
                const int len = rng.in(200, 2000);
                ports.push_back(makePort(off, 0, off + len, len / 2 + rng.in(0, 1), id));
                continue;
            }
            // short segments in a small square (layout 0) or in one cluster
            // per record, the clusters overlapping at their rims (layout 1)
            const int span = layout == 0 ? 60 : 400;
            const int cx = layout == 0 ? 0 : 300 * static_cast<int>(id);
            x0 = cx + rng.in(0, span);
            y0 = rng.in(0, span);
            const int len = rng.in(0, layout == 0 ? 20 : 120);
            switch (rng.next(4)) {
            case 0:  // level
                x1 = x0 + len;
                y1 = y0;
                break;
            case 1:  // upright
                x1 = x0;
                y1 = y0 - len;
                break;
            case 2:  // slanted
                x1 = x0 + rng.in(-len, len);
                y1 = y0 + len;
                break;
            default: // one point, or slanted the other way
                x1 = rng.next(2) == 0 ? x0 : x0 - len;
                y1 = rng.next(2) == 0 ? y0 : y0 + rng.in(1, len + 1);
                break;
            }
            ports.push_back(makePort(x0, y0, x1, y1, id));
        }
        Source source;
        const uint32 expected = pairwiseDist(ports, &source);
        ASSERT_EQ(expected, zoneDist(ports)) << "round " << round << ", " << n << " segments";
        ++bySource[source];
    }
    EXPECT_GE(bySource[MEET], 30);
    EXPECT_GE(bySource[SEGMENTS], 30);
    EXPECT_GE(bySource[BOXES], 30);
}

// Sets made to put the nearest pair where a search could miss it: among
// many segments, behind boxes that meet, as a tie, or as the only pair.
TEST(GeoZonePortDist, NearestPairAmongManySegments)
{
    struct Case {
        const char* name;
        std::vector<GeoPort> ports;
    };
    std::vector<Case> cases;

    // one upright segment against a row of 1000 level ones below it, the
    // nearest in the middle of the row
    {
        Case c{"one segment against many", {makePort(5000, 100, 5000, 900, 0)}};
        for (int k = 0; k < 1000; ++k) {
            const int depth = k == 500 ? 37 : 60 + (k * 7919) % 500;
            c.ports.push_back(makePort(10 * k, 100 - depth, 10 * k + 5, 100 - depth, 1));
        }
        cases.push_back(c);
    }
    // the same the other way round: many segments of the first record
    {
        Case c{"many segments against one", {}};
        for (int k = 0; k < 1000; ++k) {
            const int depth = k == 250 ? 41 : 60 + (k * 7919) % 500;
            c.ports.push_back(makePort(10 * k, 100 - depth, 10 * k + 5, 100 - depth, 0));
        }
        c.ports.push_back(makePort(2500, 100, 2500, 900, 1));
        cases.push_back(c);
    }
    // two fans of slants whose boxes all overlap within each fan
    for (int gap : {1, 1000}) {
        Case c{gap == 1 ? "two fans one apart" : "two fans far apart", {}};
        for (int k = 0; k < 600; ++k) {
            c.ports.push_back(makePort(5 * (k % 30) + 1, 0, 5 * (k / 30) + 2, 1000, 0));
            c.ports.push_back(makePort(146 + gap + 5 * (k % 30), 0, 146 + gap + 5 * (k / 30) + 1, 1000, 1));
        }
        cases.push_back(c);
    }
    // long parallel slants of the two records interleaved: every box meets
    // every other, the distance is that of neighbouring segments
    {
        Case c{"interleaved parallel slants", {}};
        for (int k = 0; k < 500; ++k) {
            c.ports.push_back(makePort(20 * k, 0, 20 * k + 3000, 3000, k % 2));
        }
        c.ports.push_back(makePort(20 * 250 + 9, 0, 20 * 250 + 3009, 3000, 0));
        cases.push_back(c);
    }
    // boxes that meet with segments 300 apart, and elsewhere boxes 250
    // apart: the box gap wins; then boxes 350 apart: the segments win
    for (int far : {250, 350}) {
        Case c{far == 250 ? "box gap below a segment distance" : "segment distance below a box gap",
               {makePort(0, 0, 1000, 1000, 0), makePort(600, 0, 1000, 400, 1)}};
        for (int k = 0; k < 200; ++k) {
            c.ports.push_back(makePort(5000 + 10 * k, 0, 5000 + 10 * k, 100, 0));
            c.ports.push_back(makePort(5000 + 10 * k, 100 + far + k, 5000 + 10 * k, 200 + far, 1));
        }
        cases.push_back(c);
    }
    // many segments, the records touching at one end only
    {
        Case c{"touching at one end among many", {}};
        for (int k = 0; k < 300; ++k) {
            c.ports.push_back(makePort(3 * k, 0, 3 * k + 1, 50, 0));
            c.ports.push_back(makePort(3 * k, 100, 3 * k + 1, 60, 1));
        }
        c.ports.push_back(makePort(400, 50, 401, 70, 1)); // ends where a slant of record 0 ends
        cases.push_back(c);
    }
    // collinear overlap of two level runs, among upright segments apart
    {
        Case c{"collinear overlap among many", {}};
        for (int k = 0; k < 300; ++k) {
            c.ports.push_back(makePort(10 * k, 10, 10 * k, 20, k % 2));
        }
        c.ports.push_back(makePort(0, 500, 900, 500, 0));
        c.ports.push_back(makePort(800, 500, 2000, 500, 1));
        cases.push_back(c);
    }
    // equal distances everywhere: a grid of one-point segments
    {
        Case c{"ties on a grid of points", {}};
        for (int k = 0; k < 400; ++k) {
            c.ports.push_back(makePort(7 * (k % 20), 7 * (k / 20), 7 * (k % 20), 7 * (k / 20), (k + k / 20) % 2));
        }
        cases.push_back(c);
    }

    for (const Case& c : cases) {
        Source source;
        const uint32 expected = pairwiseDist(c.ports, &source);
        EXPECT_EQ(expected, zoneDist(c.ports)) << c.name;
    }
}

// Small sets with their distances worked out by hand: the kinds of segment
// and the ways two of them can meet, also with more segments around.
TEST(GeoZonePortDist, DistancesOfSmallSetsByHand)
{
    struct Case {
        const char* name;
        std::vector<GeoPort> ports;
        uint32 dist;
    };
    const Case cases[] = {
        {"level segments touching end to end",
         {makePort(0, 0, 10, 0, 0), makePort(10, 0, 20, 0, 1), makePort(50, 5, 60, 5, 0)}, 0},
        {"upright segments overlapping on one line",
         {makePort(0, 0, 0, 10, 0), makePort(0, 5, 0, 30, 1)}, 0},
        {"slants crossing, another pair 3 apart",
         {makePort(0, 0, 10, 10, 0), makePort(0, 10, 10, 0, 1), makePort(100, 0, 100, 5, 0),
          makePort(103, 0, 103, 5, 1)},
         0},
        {"slanted collinear overlap", {makePort(0, 0, 6, 9, 0), makePort(4, 6, 10, 15, 1)}, 0},
        {"boxes meet, slants 300 apart, level pair 301 apart",
         {makePort(0, 0, 1000, 1000, 0), makePort(600, 0, 1000, 400, 1),
          makePort(0, 2000, 100, 2000, 0), makePort(0, 2301, 100, 2301, 1)},
         300},
        {"boxes meet at a corner only",
         {makePort(0, 0, 10, 10, 0), makePort(10, 10, 20, 0, 1)}, 0},
        {"boxes share a side, segments apart",
         {makePort(0, 0, 10, 10, 0), makePort(10, 0, 20, 10, 1)}, 5},
        {"a point on a slant", {makePort(1, 2, 1, 2, 0), makePort(0, 0, 2, 4, 1), makePort(5, 5, 6, 6, 1)}, 0},
        {"a point beside a slant", {makePort(3, 0, 3, 0, 0), makePort(0, 0, 4, 8, 1)}, 2},
        {"three records, the nearest pair the last two",
         {makePort(0, 0, 0, 10, 0), makePort(50, 0, 50, 10, 1), makePort(58, 0, 58, 10, 2)}, 8},
        {"three records, one of them alone far away",
         {makePort(0, 0, 0, 10, 1), makePort(50, 0, 50, 10, 2), makePort(5, 0, 5, 10, 1),
          makePort(5000, 0, 5000, 10, 0)},
         45},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.dist, zoneDist(c.ports)) << c.name;
        Source source;
        EXPECT_EQ(c.dist, pairwiseDist(c.ports, &source)) << c.name;
    }
}
