// Merging port segments and fitting ports to the conductor outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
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

std::vector<int> ends(const GeoPort& p)
{
    return {p.p0_.x_, p.p0_.y_, p.p1_.x_, p.p1_.y_};
}

const Points kRect = {{0, 0}, {100, 0}, {100, 10}, {0, 10}};
const Points kRectClockwise = {{0, 0}, {0, 10}, {100, 10}, {100, 0}};

} // namespace

// ---------------------------------------------------------------------------
// Merging

TEST(GeoZonePort, TouchingSegmentsOfOneRecordMerge)
{
    GeoZone z;
    z.addPort(makePort(0, 0, 0, 4, 0));
    z.addPort(makePort(0, 4, 0, 10, 0));
    z.mergePorts();
    ASSERT_EQ(1u, z.getNumPort());
    EXPECT_EQ((std::vector<int>{0, 0, 0, 10}), ends(z.getPort0()));
    EXPECT_EQ(0u, z.getPort0().portId_);
}

TEST(GeoZonePort, SegmentsOfDifferentRecordsNeverMerge)
{
    GeoZone z;
    z.addPort(makePort(0, 0, 0, 4, 0));
    z.addPort(makePort(0, 4, 0, 10, 1));
    z.mergePorts();
    ASSERT_EQ(2u, z.getNumPort());
    EXPECT_EQ((std::vector<int>{0, 0, 0, 4}), ends(z.getPort0()));
}

// The ports of z after merging, as "x0,y0-x1,y1/id" in port order.
std::string merged(const std::vector<GeoPort>& in)
{
    GeoZone z;
    for (const GeoPort& p : in) {
        z.addPort(p);
    }
    z.mergePorts();
    std::string out;
    for (unsigned int i = 0; i < z.getNumPort(); ++i) {
        const GeoPort& p = z.getPort(i);
        out += (i > 0 ? " " : "") + std::to_string(p.p0_.x_) + "," + std::to_string(p.p0_.y_) +
               "-" + std::to_string(p.p1_.x_) + "," + std::to_string(p.p1_.y_) + "/" +
               std::to_string(p.portId_);
    }
    return out;
}

TEST(GeoZonePort, SegmentsOfOneRecordJoinOnTheirExactLine)
{
    const int big = (1 << 29) + 1; // with small, a slope no double holds
    const int small = (1 << 29) - 1;
    struct Case {
        const char* name;
        std::vector<GeoPort> in;
        const char* out;
    };
    const Case cases[] = {
        // joined: written either way round, overlapping, touching, contained
        {"upright, touching", {makePort(0, 0, 0, 4), makePort(0, 4, 0, 10)}, "0,0-0,10/0"},
        {"upright, both backwards", {makePort(0, 8, 0, 3), makePort(0, 12, 0, 5)}, "0,3-0,12/0"},
        {"level, overlapping, second first",
         {makePort(40, 7, 90, 7), makePort(0, 7, 50, 7)}, "0,7-90,7/0"},
        {"contained", {makePort(0, 7, 90, 7), makePort(60, 7, 20, 7)}, "0,7-90,7/0"},
        {"equal", {makePort(5, 0, 5, 9), makePort(5, 9, 5, 0)}, "5,0-5,9/0"},
        {"slanted, meeting head to head",
         {makePort(0, 0, 300, 1300), makePort(900, 3900, 300, 1300)}, "0,0-900,3900/0"},
        {"slanted, end to start", {makePort(0, 0, 300, 1300), makePort(300, 1300, 900, 3900)},
         "0,0-900,3900/0"},
        {"slanted, tail to tail", {makePort(300, 1300, 0, 0), makePort(300, 1300, 900, 3900)},
         "0,0-900,3900/0"},
        {"slanted, a line whose c rounds apart",
         {makePort(0, 0, 27, 63), makePort(27, 63, 30, 70)}, "0,0-30,70/0"},
        {"falling slant runs by x", {makePort(10, 0, 0, 10), makePort(20, -10, 10, 0)},
         "0,10-20,-10/0"},
        {"slope beyond double precision",
         {makePort(0, 0, big, small), makePort(2 * big, 2 * small, big, small)},
         "0,0-1073741826,1073741822/0"},
        {"a chain given out of order",
         {makePort(0, 8, 0, 10), makePort(0, 0, 0, 4), makePort(0, 4, 0, 8)}, "0,0-0,10/0"},
        {"two equal points", {makePort(3, 5, 3, 5), makePort(3, 5, 3, 5)}, "3,5-3,5/0"},
        // apart: a segment joined with nothing keeps its ends as written
        {"gap on one line", {makePort(9, 0, 6, 0), makePort(0, 0, 5, 0)}, "0,0-5,0/0 9,0-6,0/0"},
        {"gap on a slanted line", {makePort(6, 14, 9, 21), makePort(3, 7, 0, 0)},
         "3,7-0,0/0 6,14-9,21/0"},
        {"parallel lines", {makePort(1, 0, 1, 4), makePort(0, 0, 0, 4)}, "0,0-0,4/0 1,0-1,4/0"},
        {"parallel slanted lines one unit apart",
         {makePort(0, 0, 29, 29), makePort(30, 29, 59, 58)}, "0,0-29,29/0 30,29-59,58/0"},
        {"nearly one line", {makePort(0, 0, 1000000, 1), makePort(1000000, 1, 2000000, 3)},
         "1000000,1-2000000,3/0 0,0-1000000,1/0"},
        {"beyond double precision, one unit off the line",
         {makePort(0, 0, big, small), makePort(big, small, 2 * big, 2 * small - 1)},
         "536870913,536870911-1073741826,1073741821/0 0,0-536870913,536870911/0"},
        {"a corner", {makePort(0, 0, 500, 0), makePort(0, 0, 0, 500)}, "0,0-0,500/0 0,0-500,0/0"},
        {"crossing lines", {makePort(0, 0, 10, 0), makePort(5, -5, 5, 5)},
         "5,-5-5,5/0 0,0-10,0/0"},
        // records: never joined with each other, the first record first
        {"two records touching", {makePort(0, 4, 0, 10, 1), makePort(0, 0, 0, 4, 0)},
         "0,0-0,4/0 0,4-0,10/1"},
        {"two records, each joined",
         {makePort(0, 4, 0, 10, 1), makePort(7, 0, 7, 4, 0), makePort(0, 0, 0, 4, 1),
          makePort(7, 4, 7, 9, 0)},
         "7,0-7,9/0 0,0-0,10/1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.out, merged(c.in)) << c.name;
    }
}

// A segment of one point joins a longer segment of its record that holds
// it, whatever that segment's direction, and the joined segment then runs
// in ascending order like any joined one; a point that no longer segment
// of its record holds stays on its own (and is refused by the fitting).
TEST(GeoZonePort, PointSegmentJoinsTheSegmentOfItsRecordThatHoldsIt)
{
    struct Case {
        const char* name;
        std::vector<GeoPort> in;
        const char* out;
    };
    const Case cases[] = {
        {"inside an upright segment", {makePort(3, 5, 3, 5), makePort(3, 9, 3, 0)}, "3,0-3,9/0"},
        {"inside a level segment", {makePort(3, 0, 3, 0), makePort(9, 0, 0, 0)}, "0,0-9,0/0"},
        {"inside a slanted segment", {makePort(27, 63, 0, 0), makePort(9, 21, 9, 21)},
         "0,0-27,63/0"},
        {"inside a falling segment", {makePort(20, -10, 0, 10), makePort(5, 5, 5, 5)},
         "0,10-20,-10/0"},
        {"at the lower end of a level segment", {makePort(0, 0, 0, 0), makePort(0, 0, 9, 0)},
         "0,0-9,0/0"},
        {"at the upper end of a slanted segment", {makePort(0, 0, 27, 63), makePort(27, 63, 27, 63)},
         "0,0-27,63/0"},
        {"on a slope beyond double precision",
         {makePort(2 * ((1 << 29) + 1), 2 * ((1 << 29) - 1), 0, 0),
          makePort((1 << 29) + 1, (1 << 29) - 1, (1 << 29) + 1, (1 << 29) - 1)},
         "0,0-1073741826,1073741822/0"},
        {"one unit off a slope beyond double precision",
         {makePort(0, 0, 2 * ((1 << 29) + 1), 2 * ((1 << 29) - 1)),
          makePort((1 << 29) + 1, (1 << 29) - 2, (1 << 29) + 1, (1 << 29) - 2)},
         "536870913,536870910-536870913,536870910/0 0,0-1073741826,1073741822/0"},
        {"two points on one slanted segment",
         {makePort(18, 42, 18, 42), makePort(27, 63, 0, 0), makePort(9, 21, 9, 21)}, "0,0-27,63/0"},
        {"on one of two touching level segments",
         {makePort(4, 0, 4, 0), makePort(0, 0, 4, 0), makePort(9, 0, 4, 0)}, "0,0-9,0/0"},
        {"on a segment of a chain given out of order",
         {makePort(6, 14, 9, 21), makePort(7, 0, 7, 0), makePort(0, 0, 3, 7), makePort(3, 7, 6, 14),
          makePort(7, 0, 0, 0)},
         "0,0-7,0/0 0,0-9,21/0"},
        // where two lines of the record cross, the upright one takes it
        {"where an upright and a level segment cross",
         {makePort(10, 0, 0, 0), makePort(5, 0, 5, 0), makePort(5, 5, 5, -5)},
         "5,-5-5,5/0 10,0-0,0/0"},
        // held by nothing: stays a point
        {"on the line beyond a level segment", {makePort(12, 0, 12, 0), makePort(0, 0, 9, 0)},
         "12,0-12,0/0 0,0-9,0/0"},
        {"in the gap between two level segments",
         {makePort(5, 0, 5, 0), makePort(0, 0, 4, 0), makePort(9, 0, 6, 0)},
         "5,0-5,0/0 0,0-4,0/0 9,0-6,0/0"},
        {"one unit off a slanted segment", {makePort(10, 23, 10, 23), makePort(0, 0, 27, 63)},
         "10,23-10,23/0 0,0-27,63/0"},
        {"on a segment of the other record", {makePort(3, 0, 3, 0, 0), makePort(0, 0, 9, 0, 1)},
         "3,0-3,0/0 0,0-9,0/1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.out, merged(c.in)) << c.name;
        std::vector<GeoPort> backwards(c.in.rbegin(), c.in.rend());
        EXPECT_EQ(c.out, merged(backwards)) << c.name << ", given backwards";
    }
}

// A point on a segment of the same port fits as that segment alone: the
// wire's left side as an upright, a level (the wire turned over its
// diagonal) and a slanted port, each with a point in its middle; a point
// held by no segment of its record is refused as a port of one point is.
TEST(GeoZonePort, PointOnASegmentOfItsPortFitsAsTheSegmentAlone)
{
    struct Case {
        const char* name;
        Points poly;
        GeoPort side;
        GeoPort point;
        GeoPortFit fit;
    };
    const Points wire = {{0, 0}, {5000, 0}, {5000, 1000}, {0, 1000}};
    const Points turned = {{0, 0}, {0, 5000}, {1000, 5000}, {1000, 0}};
    const Points slanted = {{0, 0}, {5000, 0}, {5300, 1000}, {300, 1000}};
    const Case cases[] = {
        {"upright", wire, makePort(0, 0, 0, 1000), makePort(0, 500, 0, 500), GEO_PORT_FITTED},
        {"level", turned, makePort(0, 0, 1000, 0), makePort(500, 0, 500, 0), GEO_PORT_FITTED},
        {"slanted", slanted, makePort(0, 0, 300, 1000), makePort(150, 500, 150, 500),
         GEO_PORT_FITTED},
        {"level, the point off the side", turned, makePort(0, 0, 1000, 0),
         makePort(500, 1, 500, 1), GEO_PORT_OFF_NET},
    };
    for (const Case& c : cases) {
        GeoZone alone;
        addPoly(alone, c.poly);
        alone.addPort(c.side);
        alone.mergePorts();
        alone.cutPort();
        GeoZone z;
        addPoly(z, c.poly);
        z.addPort(c.point);
        z.addPort(c.side);
        z.mergePorts();
        z.cutPort();
        EXPECT_EQ(c.fit, z.getPortFit()) << c.name;
        if (c.fit == GEO_PORT_FITTED) {
            ASSERT_EQ(1u, z.getNumPort()) << c.name;
            EXPECT_EQ(ends(alone.getPort0()), ends(z.getPort0())) << c.name;
            EXPECT_EQ(alone.getMinPortLen(0), z.getMinPortLen(0)) << c.name;
        } else {
            EXPECT_EQ(2u, z.getNumPort()) << c.name;
        }
    }
}

// Every slope dy/dx up to 29/29 in all eight drawings of the plane, the
// segments written either way round and in either order, touching or
// overlapping: always one segment from the end of least x (least y when
// upright) to the other.
TEST(GeoZonePort, SlantedSegmentsJoinAtEverySlope)
{
    for (int dx = 1; dx <= 29; ++dx) {
        for (int dy = 1; dy <= 29; ++dy) {
            for (int form = 0; form < 8; ++form) {
                auto at = [&](int k) {
                    int x = k * dx + 1000;
                    int y = k * dy - 700;
                    if (form & 4) {
                        std::swap(x, y);
                    }
                    return std::make_pair(form & 1 ? -x : x, form & 2 ? -y : y);
                };
                auto seg = [&](int k0, int k1) {
                    return makePort(at(k0).first, at(k0).second, at(k1).first, at(k1).second);
                };
                auto lower = std::min(at(0), at(37));
                auto upper = std::max(at(0), at(37));
                const std::string want = std::to_string(lower.first) + "," +
                                         std::to_string(lower.second) + "-" +
                                         std::to_string(upper.first) + "," +
                                         std::to_string(upper.second) + "/0";
                const std::vector<GeoPort> ways[] = {
                    {seg(0, 13), seg(13, 37)}, {seg(13, 0), seg(37, 13)},
                    {seg(37, 13), seg(0, 13)}, {seg(0, 20), seg(37, 9)},
                    {seg(0, 37), seg(9, 20)},
                };
                for (const auto& w : ways) {
                    ASSERT_EQ(want, merged(w)) << dx << "/" << dy << " drawing " << form;
                }
            }
        }
    }
}

// The joined ports do not depend on the order the segments are given in.
TEST(GeoZonePort, MergedPortsComeInOneOrderWhateverTheInputOrder)
{
    std::vector<GeoPort> in = {
        makePort(0, 0, 0, 500),   makePort(0, 0, 500, 0),     makePort(500, 0, 900, 0),
        makePort(0, 700, 0, 900), makePort(0, 600, 0, 700),   makePort(300, 300, 400, 400),
        makePort(1000, 0, 1000, 900, 1), makePort(100, 100, 200, 200),
    };
    const std::string first = merged(in);
    // by record, then by line (upright, level, rising), then along the line
    EXPECT_EQ("0,0-0,500/0 0,600-0,900/0 0,0-900,0/0 100,100-200,200/0 300,300-400,400/0 "
              "1000,0-1000,900/1",
              first);
    std::sort(in.begin(), in.end(), [](const GeoPort& a, const GeoPort& b) {
        return ends(a) < ends(b);
    });
    do {
        EXPECT_EQ(first, merged(in));
    } while (std::next_permutation(in.begin(), in.begin() + 5, [](const GeoPort& a, const GeoPort& b) {
        return ends(a) < ends(b);
    }));
}

// Random segments on a few lines of both records, checked against joining
// by hand: pairs that share their line exactly (cross products) and
// overlap or touch (their projections) join, transitively.
TEST(GeoZonePort, JoiningAgreesWithPairwiseJoiningOnRandomSegments)
{
    unsigned int seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned int>(n));
    };
    const int dirs[][2] = {{1, 0}, {0, 1}, {3, 7}, {7, -3}, {29, 28}, {1, 1}};
    for (int round = 0; round < 200; ++round) {
        std::vector<GeoPort> in;
        const int n = 2 + next(12);
        for (int i = 0; i < n; ++i) {
            const int* d = dirs[next(6)];
            const int ox = next(3) * 5; // one of three parallel lines
            const int a = next(10);
            const int b = a + next(4);
            GeoPort p = makePort(ox + a * d[0], a * d[1], ox + b * d[0], b * d[1], next(2));
            if (next(2) != 0) {
                std::swap(p.p0_, p.p1_);
            }
            in.push_back(p);
        }

        // pairwise joining, by hand
        std::vector<int> group(n);
        for (int i = 0; i < n; ++i) {
            group[i] = i;
        }
        auto root = [&group](int i) {
            while (group[i] != i) {
                i = group[i];
            }
            return i;
        };
        auto joins = [](const GeoPort& p, const GeoPort& q) {
            const long long ux = p.p1_.x_ - p.p0_.x_;
            const long long uy = p.p1_.y_ - p.p0_.y_;
            const long long vx = q.p1_.x_ - q.p0_.x_;
            const long long vy = q.p1_.y_ - q.p0_.y_;
            auto cross = [](long long ax, long long ay, long long bx, long long by) {
                return ax * by - ay * bx;
            };
            const bool pPoint = ux == 0 && uy == 0;
            const bool qPoint = vx == 0 && vy == 0;
            // two points are taken as upright; a point and a longer
            // segment are joined below, by the segment that holds it
            const long long dx = pPoint ? (qPoint ? 0 : vx) : ux;
            const long long dy = pPoint ? (qPoint ? 1 : vy) : uy;
            if (p.portId_ != q.portId_ || cross(dx, dy, vx, vy) != 0 ||
                cross(dx, dy, q.p0_.x_ - p.p0_.x_, q.p0_.y_ - p.p0_.y_) != 0 ||
                pPoint != qPoint) {
                return false;
            }
            auto at = [dx, dy](const GeoPoint& g) { return g.x_ * dx + g.y_ * dy; };
            const long long plo = std::min(at(p.p0_), at(p.p1_));
            const long long phi = std::max(at(p.p0_), at(p.p1_));
            const long long qlo = std::min(at(q.p0_), at(q.p1_));
            const long long qhi = std::max(at(q.p0_), at(q.p1_));
            return qlo <= phi && plo <= qhi;
        };
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                if (joins(in[i], in[j])) {
                    group[root(j)] = root(i);
                }
            }
        }
        // a point joins a longer segment of its record that holds it; of
        // several lines through it, the one whose direction, reduced and
        // turned toward +x (+y when upright), is least in x, then in y
        for (int i = 0; i < n; ++i) {
            const GeoPoint& pt = in[i].p0_;
            if (!(pt == in[i].p1_)) {
                continue;
            }
            int best = -1;
            std::pair<long long, long long> bestDir;
            for (int j = 0; j < n; ++j) {
                const GeoPort& q = in[j];
                long long vx = q.p1_.x_ - q.p0_.x_;
                long long vy = q.p1_.y_ - q.p0_.y_;
                const bool on = (pt.x_ - q.p0_.x_) * vy - (pt.y_ - q.p0_.y_) * vx == 0 &&
                                (pt.x_ - q.p0_.x_) * (pt.x_ - q.p1_.x_) +
                                        (pt.y_ - q.p0_.y_) * (pt.y_ - q.p1_.y_) <= 0;
                if (q.portId_ != in[i].portId_ || (vx == 0 && vy == 0) || !on) {
                    continue;
                }
                const long long g = std::gcd(vx, vy);
                vx /= g;
                vy /= g;
                if (vx < 0 || (vx == 0 && vy < 0)) {
                    vx = -vx;
                    vy = -vy;
                }
                if (best < 0 || std::make_pair(vx, vy) < bestDir) {
                    best = j;
                    bestDir = {vx, vy};
                }
            }
            if (best >= 0) {
                group[root(i)] = root(best);
            }
        }
        // every group: its record and its ends, the lower one first
        std::vector<std::vector<int>> want;
        for (int r = 0; r < n; ++r) {
            std::vector<GeoPoint> pts;
            int members = 0;
            for (int i = 0; i < n; ++i) {
                if (root(i) == r) {
                    pts.push_back(in[i].p0_);
                    pts.push_back(in[i].p1_);
                    ++members;
                }
            }
            if (members == 0) {
                continue;
            }
            if (members == 1) {
                want.push_back({static_cast<int>(in[r].portId_), in[r].p0_.x_, in[r].p0_.y_,
                                in[r].p1_.x_, in[r].p1_.y_});
                continue;
            }
            auto lower = [](const GeoPoint& a, const GeoPoint& b) {
                return a.x_ != b.x_ ? a.x_ < b.x_ : a.y_ < b.y_;
            };
            const GeoPoint lo = *std::min_element(pts.begin(), pts.end(), lower);
            const GeoPoint hi = *std::max_element(pts.begin(), pts.end(), lower);
            want.push_back({static_cast<int>(in[r].portId_), lo.x_, lo.y_, hi.x_, hi.y_});
        }

        GeoZone z;
        for (const GeoPort& p : in) {
            z.addPort(p);
        }
        z.mergePorts();
        std::vector<std::vector<int>> got;
        for (unsigned int i = 0; i < z.getNumPort(); ++i) {
            const GeoPort& p = z.getPort(i);
            got.push_back({static_cast<int>(p.portId_), p.p0_.x_, p.p0_.y_, p.p1_.x_, p.p1_.y_});
            if (i > 0) {
                EXPECT_LE(z.getPort(i - 1).portId_, p.portId_) << "round " << round;
            }
        }
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        ASSERT_EQ(want, got) << "round " << round;
    }
}

TEST(GeoZonePort, ManySegmentsOfOneRecordJoinIntoOne)
{
    // touching unit segments given from both ends toward the middle
    GeoZone z;
    const int n = 20000;
    for (int k = 0; k < n / 2; ++k) {
        z.addPort(makePort(3 * k, 7 * k, 3 * (k + 1), 7 * (k + 1)));
        z.addPort(makePort(3 * (n - k), 7 * (n - k), 3 * (n - k - 1), 7 * (n - k - 1)));
    }
    z.mergePorts();
    ASSERT_EQ(1u, z.getNumPort());
    EXPECT_EQ((std::vector<int>{0, 0, 3 * n, 7 * n}), ends(z.getPort0()));
}

// ---------------------------------------------------------------------------
// Fitting one port to one rectangle

struct FitCase {
    const char* name;
    Points poly;
    GeoPort port;
    GeoPortFit fit;
    std::vector<int> fitted; // port ends afterwards
    unsigned int len;        // effective length (getMinPortLen(0))
};

TEST(GeoZonePort, FitsOrRefusesOnePort)
{
    const FitCase cases[] = {
        {"across the rectangle", kRect, makePort(50, -5, 50, 15),
         GEO_PORT_FITTED, {50, 0, 50, 10}, 10},
        {"across, drawn downwards", kRect, makePort(50, 15, 50, -5),
         GEO_PORT_FITTED, {50, 0, 50, 10}, 10},
        {"across a clockwise outline", kRectClockwise,
         makePort(50, -5, 50, 15), GEO_PORT_FITTED, {50, 0, 50, 10}, 10},
        {"slanted across", kRect, makePort(40, -5, 60, 15), GEO_PORT_FITTED,
         {45, 0, 55, 10}, 10},
        {"exactly on the left side", kRect, makePort(0, 0, 0, 10),
         GEO_PORT_FITTED, {0, 0, 0, 10}, 10},
        {"exactly on the bottom side", kRect, makePort(0, 0, 100, 0),
         GEO_PORT_FITTED, {0, 0, 100, 0}, 100},
        {"along the left side within it", kRect, makePort(0, 2, 0, 8),
         GEO_PORT_FITTED, {0, 2, 0, 8}, 6},
        {"along the bottom side within it", kRect, makePort(20, 0, 70, 0),
         GEO_PORT_FITTED, {20, 0, 70, 0}, 50},
        {"along the top side of a clockwise outline", kRectClockwise,
         makePort(70, 10, 20, 10), GEO_PORT_FITTED, {70, 10, 20, 10}, 50},
        {"a single point inside", kRect, makePort(50, 5, 50, 5),
         GEO_PORT_OFF_NET, {50, 5, 50, 5}, 0},
        {"meets no conductor", kRect, makePort(200, 0, 200, 10),
         GEO_PORT_OFF_NET, {200, 0, 200, 10}, 10},
        {"parallel to a side, outside", kRect, makePort(0, 20, 100, 20),
         GEO_PORT_OFF_NET, {0, 20, 100, 20}, 100},
    };
    for (const FitCase& c : cases) {
        GeoZone z;
        addPoly(z, c.poly);
        z.addPort(c.port);
        z.cutPort();
        EXPECT_EQ(c.fit, z.getPortFit()) << c.name;
        EXPECT_EQ(c.fit == GEO_PORT_FITTED ? MAX32 : 0u, z.getUnfitPort())
            << c.name;
        EXPECT_EQ(c.fitted, ends(z.getPort0())) << c.name;
        EXPECT_EQ(c.len, z.getMinPortLen(0)) << c.name;
        EXPECT_EQ(c.port.portId_, z.getPort0().portId_) << c.name;
    }
}

// Ports that no pair of crossings places: they are measured along their
// line against the conductor (the union of the closed polygons).
TEST(GeoZonePort, FitsPortsAlongTheirLineInsideOrOnTheOutline)
{
    const Points lower = {{0, 0}, {100, 0}, {100, 5}, {0, 5}};
    const Points upper = {{0, 5}, {100, 5}, {100, 10}, {0, 10}};
    const Points triangle = {{0, 0}, {100, 0}, {0, 50}};
    struct Case {
        const char* name;
        std::vector<Points> polys;
        GeoPort port;
        GeoPortFit fit;
        std::vector<int> fitted;
        unsigned int len; // effective length: the fitted port's own
    };
    const Case cases[] = {
        // along a side from a corner: the ends stay
        {"left side from the lower corner", {kRect}, makePort(0, 0, 0, 5),
         GEO_PORT_FITTED, {0, 0, 0, 5}, 5},
        {"left side from the lower corner, drawn downwards", {kRect},
         makePort(0, 5, 0, 0), GEO_PORT_FITTED, {0, 5, 0, 0}, 5},
        {"left side from the upper corner", {kRect}, makePort(0, 10, 0, 5),
         GEO_PORT_FITTED, {0, 10, 0, 5}, 5},
        {"bottom side from the right corner", {kRect}, makePort(100, 0, 60, 0),
         GEO_PORT_FITTED, {100, 0, 60, 0}, 40},
        {"top side of a clockwise outline from its corner", {kRectClockwise},
         makePort(0, 10, 30, 10), GEO_PORT_FITTED, {0, 10, 30, 10}, 30},
        {"slanted side from its corner", {triangle}, makePort(100, 0, 60, 20),
         GEO_PORT_FITTED, {100, 0, 60, 20}, 60},
        // along a side past a corner: cut to the part on the outline
        {"left side past the lower corner", {kRect}, makePort(0, -5, 0, 5),
         GEO_PORT_FITTED, {0, 0, 0, 5}, 5},
        {"left side past the lower corner, drawn downwards", {kRect},
         makePort(0, 5, 0, -5), GEO_PORT_FITTED, {0, 5, 0, 0}, 5},
        {"left side past the upper corner", {kRect}, makePort(0, 5, 0, 20),
         GEO_PORT_FITTED, {0, 5, 0, 10}, 5},
        {"bottom side past the right corner", {kRect}, makePort(50, 0, 150, 0),
         GEO_PORT_FITTED, {50, 0, 100, 0}, 50},
        // along the outline across the joint of two abutting polygons
        {"left ends of two strips across their joint", {lower, upper},
         makePort(0, 2, 0, 8), GEO_PORT_FITTED, {0, 2, 0, 8}, 6},
        {"right ends of two strips, drawn downwards", {lower, upper},
         makePort(100, 9, 100, 1), GEO_PORT_FITTED, {100, 9, 100, 1}, 8},
        // wholly inside: the ends stay
        {"inside, vertical", {kRect}, makePort(50, 2, 50, 8), GEO_PORT_FITTED,
         {50, 2, 50, 8}, 6},
        {"inside, slanted", {kRect}, makePort(20, 2, 80, 8), GEO_PORT_FITTED,
         {20, 2, 80, 8}, 66},
        {"inside two strips, across their joint", {lower, upper},
         makePort(50, 2, 50, 8), GEO_PORT_FITTED, {50, 2, 50, 8}, 6},
        {"from the bottom side to inside", {kRect}, makePort(50, 0, 50, 5),
         GEO_PORT_FITTED, {50, 0, 50, 5}, 5},
        // one end inside, leaving through the outline: that end is extended
        // along the line to the outline, the other moves onto it
        {"starts inside, leaves through the top", {kRect},
         makePort(50, 4, 50, 15), GEO_PORT_FITTED, {50, 0, 50, 10}, 10},
        {"the same drawn from outside", {kRect}, makePort(50, 15, 50, 4),
         GEO_PORT_FITTED, {50, 10, 50, 0}, 10},
        {"starts inside, leaves through the right side", {kRect},
         makePort(60, 5, 200, 5), GEO_PORT_FITTED, {0, 5, 100, 5}, 100},
        // conductor in one point only: not on the net
        {"touches the top side with its end", {kRect}, makePort(50, 10, 50, 20),
         GEO_PORT_OFF_NET, {50, 10, 50, 20}, 10},
        {"continues a side beyond its corner", {kRect}, makePort(0, 10, 0, 20),
         GEO_PORT_OFF_NET, {0, 10, 0, 20}, 10},
        {"touches the joint of two strips from outside", {lower, upper},
         makePort(-10, 5, 0, 5), GEO_PORT_OFF_NET, {-10, 5, 0, 5}, 10},
        {"a single point on a side", {kRect}, makePort(0, 5, 0, 5),
         GEO_PORT_OFF_NET, {0, 5, 0, 5}, 0},
    };
    for (const Case& c : cases) {
        GeoZone z;
        for (const Points& p : c.polys) {
            addPoly(z, p);
        }
        z.addPort(c.port);
        z.cutPort();
        EXPECT_EQ(c.fit, z.getPortFit()) << c.name;
        EXPECT_EQ(c.fit == GEO_PORT_FITTED ? MAX32 : 0u, z.getUnfitPort())
            << c.name;
        EXPECT_EQ(c.fitted, ends(z.getPort0())) << c.name;
        EXPECT_EQ(c.len, z.getMinPortLen(0)) << c.name;
    }
}

TEST(GeoZonePort, PortAlongSlantedSideWithinItIsKept)
{
    GeoZone z;
    // hypotenuse on x + 2y = 100
    addPoly(z, {{0, 0}, {100, 0}, {0, 50}});
    z.addPort(makePort(20, 40, 60, 20));
    z.cutPort();
    EXPECT_EQ(GEO_PORT_FITTED, z.getPortFit());
    EXPECT_EQ((std::vector<int>{20, 40, 60, 20}), ends(z.getPort0()));
    EXPECT_EQ(60u, z.getMinPortLen(0));
}

TEST(GeoZonePort, EffectiveLengthIsTheShorterWidthToTheOppositeEdge)
{
    GeoZone z;
    // the top edge rises from (0,10) to (100,20)
    addPoly(z, {{0, 0}, {100, 0}, {100, 20}, {0, 10}});
    z.addPort(makePort(50, -5, 50, 30));
    z.cutPort();
    EXPECT_EQ(GEO_PORT_FITTED, z.getPortFit());
    EXPECT_EQ((std::vector<int>{50, 0, 50, 15}), ends(z.getPort0()));
    // from (50,15) down to the bottom edge: 15; from (50,0) to the foot
    // (48.5, 14.9) on the slanted edge, nearest (49,15): 16
    EXPECT_EQ(15u, z.getMinPortLen(0));
}

// A port drawn across the conductor through an outline vertex: the two
// edges at the vertex bound the conductor on the two sides of the port's
// line, each side is measured between its own edges, and the wider side
// counts, whichever way the outline runs and from whichever vertex.
TEST(GeoZonePort, PortThroughAVertexMeasuresTheWiderSideInEitherSense)
{
    struct Case {
        const char* name;
        Points poly;
        GeoPort port;
        std::vector<int> fitted; // the fitted ends, lower x (then y) first
        unsigned int len;
    };
    const Case cases[] = {
        // from the lower left corner steeply up to the top side: 100 wide
        // beside the bottom side, 50 beside the left one
        {"rectangle corner", {{0, 0}, {1000, 0}, {1000, 100}, {0, 100}}, makePort(-25, -50, 75, 150),
         {0, 0, 50, 100}, 100},
        // a strip 263 wide; the port leaves its corner almost along the
        // short side, 37 from it at the far end
        {"parallelogram corner", {{0, 0}, {1469, 816}, {1341, 1046}, {-128, 230}},
         makePort(300, -700, -300, 700), {-104, 243, 0, 0}, 358},
        // through the inner corner of an L down to the bottom side: 100
        // beside the lower arm's top, 25 beside the upper arm's side
        {"inner corner of an L", {{0, 0}, {300, 0}, {300, 100}, {100, 100}, {100, 300}, {0, 300}},
         makePort(70, -20, 105, 120), {75, 0, 100, 100}, 100},
        // through two vertices where the strip bends: 97 on either side
        {"bend, both ends at vertices",
         {{0, -18}, {1000, 0}, {2000, -397}, {2000, 118}, {1000, 95}, {0, 200}},
         makePort(1000, -150, 1000, 245), {1000, 0, 1000, 95}, 97},
        // clear of the vertices: one edge at each end, as before
        {"slanted port across a rectangle", kRect, makePort(40, -5, 60, 15), {45, 0, 55, 10}, 10},
        {"upright port under a slanted side", {{0, 0}, {100, 0}, {100, 20}, {0, 10}},
         makePort(50, -5, 50, 30), {50, 0, 50, 15}, 15},
    };
    for (const Case& c : cases) {
        for (int sense = 0; sense < 2; ++sense) {
            for (size_t start = 0; start < c.poly.size(); ++start) {
                for (int dir = 0; dir < 2; ++dir) {
                    Points pts = c.poly;
                    if (sense == 1) {
                        std::reverse(pts.begin(), pts.end());
                    }
                    std::rotate(pts.begin(), pts.begin() + start, pts.end());
                    GeoPort port = c.port;
                    if (dir == 1) {
                        std::swap(port.p0_, port.p1_);
                    }
                    GeoZone z;
                    addPoly(z, pts);
                    z.addPort(port);
                    z.cutPort();
                    const std::string what = std::string(c.name) + (sense ? ", other sense" : "") +
                                             ", start " + std::to_string(start) +
                                             (dir ? ", port reversed" : "");
                    EXPECT_EQ(GEO_PORT_FITTED, z.getPortFit()) << what;
                    std::vector<int> e = ends(z.getPort0());
                    if (std::make_pair(e[2], e[3]) < std::make_pair(e[0], e[1])) {
                        e = {e[2], e[3], e[0], e[1]};
                    }
                    EXPECT_EQ(c.fitted, e) << what;
                    EXPECT_EQ(c.len, z.getMinPortLen(0)) << what;
                }
            }
        }
    }
}

TEST(GeoZonePort, ShallowPortAcrossIsCutAtTheNearestPointsInEitherSense)
{
    // the port rises 1 in 1000: it crosses the sides x = 0 and x = 1000 at
    // y = 100.5 and 101.5, which round up to 101 and 102; y truncated first
    // and x derived from it would put an end 500 units off the square
    const Points square = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    for (int sense = 0; sense < 2; ++sense) {
        for (int start = 0; start < 4; ++start) {
            Points pts = square;
            if (sense == 1) {
                std::reverse(pts.begin(), pts.end());
            }
            std::rotate(pts.begin(), pts.begin() + start, pts.end());
            for (int dir = 0; dir < 2; ++dir) {
                GeoZone z;
                addPoly(z, pts);
                z.addPort(dir == 0 ? makePort(-500, 100, 1500, 102) : makePort(1500, 102, -500, 100));
                z.cutPort();
                EXPECT_EQ(GEO_PORT_FITTED, z.getPortFit());
                EXPECT_EQ((std::vector<int>{0, 101, 1000, 102}), ends(z.getPort0()))
                    << sense << start << dir;
                EXPECT_EQ(1000u, z.getMinPortLen(0));
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Inside test at vertex height, seen through ports that cross nothing

TEST(GeoZonePort, VertexAtPortHeightCountsOnceForTheInsideTest)
{
    const Points diamond = {{50, 0}, {100, 50}, {50, 100}, {0, 50}};
    struct Case {
        const char* name;
        GeoPort port;
        GeoPortFit fit;
    };
    const Case cases[] = {
        {"inside, level with two vertices", makePort(40, 50, 60, 50),
         GEO_PORT_FITTED},
        {"right of the diamond, level with a vertex", makePort(110, 50, 120, 50),
         GEO_PORT_OFF_NET},
        {"left of the diamond, level with both vertices",
         makePort(-20, 50, -10, 50), GEO_PORT_OFF_NET},
        {"inside, near the lowest vertex",
         makePort(45, 10, 55, 10), GEO_PORT_FITTED},
    };
    for (const Case& c : cases) {
        GeoZone z;
        addPoly(z, diamond);
        z.addPort(c.port);
        z.cutPort();
        EXPECT_EQ(c.fit, z.getPortFit()) << c.name;
        EXPECT_EQ(ends(c.port), ends(z.getPort0())) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Odd crossing counts of three or more: an end inside is extended along the
// line to where its conductor ends, whatever the order of the crossings

TEST(GeoZonePort, EndsInsideAfterSeveralCrossingsAreExtendedAlongTheLine)
{
    struct Case {
        const char* name;
        GeoPort port;
        std::vector<int> fitted;
    };
    const Case cases[] = {
        // crosses the lower wire and ends inside the upper one
        {"ends inside the upper wire", makePort(50, -5, 50, 18), {50, 0, 50, 20}},
        {"the same drawn downwards", makePort(50, 18, 50, -5), {50, 20, 50, 0}},
        // starts inside the lower wire and crosses the upper one
        {"starts inside the lower wire", makePort(50, 2, 50, 25), {50, 0, 50, 20}},
        // both ends inside, the gap between them crossed
        {"both ends inside", makePort(50, 2, 50, 18), {50, 0, 50, 20}},
    };
    for (bool clockwise : {false, true}) {
        for (const Case& c : cases) {
            GeoZone z;
            Points lower = {{0, 0}, {100, 0}, {100, 10}, {0, 10}};
            Points upper = {{0, 15}, {100, 15}, {100, 20}, {0, 20}};
            if (clockwise) {
                std::reverse(lower.begin(), lower.end());
                std::reverse(upper.begin(), upper.end());
            }
            addPoly(z, lower);
            addPoly(z, upper);
            z.addPort(c.port);
            z.cutPort();
            EXPECT_EQ(GEO_PORT_FITTED, z.getPortFit()) << c.name << clockwise;
            EXPECT_EQ(c.fitted, ends(z.getPort0())) << c.name << clockwise;
            EXPECT_EQ(20u, z.getMinPortLen(0)) << c.name << clockwise;
        }
    }
}

// ---------------------------------------------------------------------------
// Outcome of the whole zone

TEST(GeoZonePort, ZoneWithoutPortsIsLeftUnchanged)
{
    GeoZone z;
    addPoly(z, kRect);
    z.mergePorts();
    z.cutPort();
    EXPECT_EQ(GEO_PORT_FITTED, z.getPortFit());
    EXPECT_EQ(MAX32, z.getUnfitPort());
    EXPECT_EQ(0u, z.getNumPort());
    EXPECT_EQ(MAX32, z.getMinPortLen(0));
    EXPECT_EQ(4u, z.getNumPoint());
}

TEST(GeoZonePort, PortOnLayerWithoutPolygonsIsRefused)
{
    GeoZone z;
    z.addPort(makePort(0, 0, 0, 10, 1));
    z.mergePorts();
    z.cutPort();
    EXPECT_EQ(GEO_PORT_NO_POLY, z.getPortFit());
    EXPECT_EQ(0u, z.getUnfitPort());
    EXPECT_EQ((std::vector<int>{0, 0, 0, 10}), ends(z.getPort0()));
}

TEST(GeoZonePort, FirstUnfitPortInPortOrderIsReported)
{
    GeoZone z;
    addPoly(z, kRect);
    z.addPort(makePort(50, -5, 50, 15, 0));  // fits
    z.addPort(makePort(200, 0, 200, 10, 1)); // meets nothing
    z.addPort(makePort(20, 2, 80, 8, 1));    // wholly inside
    z.cutPort();
    EXPECT_EQ(GEO_PORT_OFF_NET, z.getPortFit());
    EXPECT_EQ(1u, z.getUnfitPort());
    // the good port is fitted all the same
    EXPECT_EQ((std::vector<int>{50, 0, 50, 10}), ends(z.getPort0()));
    EXPECT_EQ(3u, z.getNumPort());
}

TEST(GeoZonePort, EveryPortGetsALengthSoTheMinimumSeesThemAll)
{
    GeoZone z;
    addPoly(z, kRect);
    // no crossing, kept along the side: its own length 4 is the minimum
    z.addPort(makePort(0, 3, 0, 7, 0));
    z.addPort(makePort(50, -5, 50, 15, 1));
    z.cutPort();
    EXPECT_EQ(GEO_PORT_FITTED, z.getPortFit());
    EXPECT_EQ(4u, z.getMinPortLen(0));
    EXPECT_EQ(5u, z.getMinPortLen(5));
}

TEST(GeoZonePort, MergedSegmentsFitAsOnePort)
{
    GeoZone z;
    addPoly(z, kRect);
    z.addPort(makePort(0, 0, 0, 4, 0));
    z.addPort(makePort(0, 4, 0, 10, 0));
    z.addPort(makePort(100, -1, 100, 11, 1));
    z.mergePorts();
    z.cutPort();
    EXPECT_EQ(GEO_PORT_FITTED, z.getPortFit());
    ASSERT_EQ(2u, z.getNumPort());
    EXPECT_EQ((std::vector<int>{0, 0, 0, 10}), ends(z.getPort0()));
    EXPECT_EQ(10u, z.getMinPortLen(0));
    EXPECT_EQ(100u, z.getPortDist());
}

// ---------------------------------------------------------------------------
// One rule in every orientation: the conductor is the union of the
// polygons, a joint between abutting pieces lies inside it

namespace {

// The net drawn in one of seven ways: as given, mirrored in x or in y,
// transposed, turned a quarter, with the port written backwards, or with
// every polygon written in the other sense.
enum Drawing { AS_GIVEN, MIRROR_X, MIRROR_Y, TRANSPOSED, TURNED, PORT_BACKWARDS, POLYS_REVERSED };

std::pair<int, int> drawn(Drawing d, std::pair<int, int> p)
{
    switch (d) {
    case MIRROR_X:
        return {-p.first, p.second};
    case MIRROR_Y:
        return {p.first, -p.second};
    case TRANSPOSED:
        return {p.second, p.first};
    case TURNED:
        return {-p.second, p.first};
    default:
        return p;
    }
}

// The ends of a port as an unordered pair, for comparing fits whose
// direction follows the crossings' order.
std::vector<int> unorderedEnds(std::pair<int, int> a, std::pair<int, int> b)
{
    if (b < a) {
        std::swap(a, b);
    }
    return {a.first, a.second, b.first, b.second};
}

} // namespace

TEST(GeoZonePort, PortsFitTheUnionOfThePiecesInEveryOrientation)
{
    const Points w = {{0, 0}, {6000, 0}, {6000, 1000}, {0, 1000}};
    const Points wLeft = {{0, 0}, {2000, 0}, {2000, 1000}, {0, 1000}};
    const Points wMiddle = {{2000, 0}, {4000, 0}, {4000, 1000}, {2000, 1000}};
    const Points wRight = {{4000, 0}, {6000, 0}, {6000, 1000}, {4000, 1000}};
    const Points wRest = {{2000, 0}, {6000, 0}, {6000, 1000}, {2000, 1000}};
    const Points u = {{0, 0}, {6000, 0}, {6000, 800}, {0, 800},
                      {0, 600}, {5800, 600}, {5800, 200}, {0, 200}};
    const Points lowStrip = {{0, 0}, {6000, 0}, {6000, 300}, {0, 300}};
    const Points highStrip = {{0, 300}, {6000, 300}, {6000, 600}, {0, 600}};
    const Points upright = {{0, 0}, {1000, 0}, {1000, 6000}, {0, 6000}};
    const Points triangle = {{2812, 2325}, {1288, 165}, {0, 0}};
    const Points parallelogram = {{0, 0}, {1000, 0}, {2000, 1000}, {1000, 1000}};
    const Points overlapA = {{0, 0}, {4000, 0}, {4000, 1000}, {0, 1000}};
    const Points overlapB = {{3000, 0}, {6000, 0}, {6000, 1000}, {3000, 1000}};
    typedef std::pair<int, int> Pt;
    struct Case {
        const char* name;
        std::vector<Points> polys;
        Pt a, b;        // the port as drawn
        GeoPortFit fit;
        Pt fa, fb;      // its fitted ends, either way round
        unsigned int len;
    };
    const Case cases[] = {
        // along the outline over the joints of abutting pieces
        {"along the bottom of three pieces", {wLeft, wMiddle, wRight}, {1000, 0}, {5000, 0},
         GEO_PORT_FITTED, {1000, 0}, {5000, 0}, 4000},
        {"along the left ends of two strips", {lowStrip, highStrip}, {0, 100}, {0, 600},
         GEO_PORT_FITTED, {0, 100}, {0, 600}, 500},
        {"along a joint, out through the outline", {wLeft, wRest}, {2000, 400}, {2000, 1500},
         GEO_PORT_FITTED, {2000, 0}, {2000, 1000}, 1000},
        {"across the joint between two ends", {wLeft, wRest}, {-100, 500}, {6100, 500},
         GEO_PORT_FITTED, {0, 500}, {6000, 500}, 6000},
        {"inside two pieces, across their joint", {wLeft, wRest}, {1000, 500}, {3000, 500},
         GEO_PORT_FITTED, {1000, 500}, {3000, 500}, 2000},
        {"across two overlapping pieces", {overlapA, overlapB}, {3500, -100}, {3500, 1100},
         GEO_PORT_FITTED, {3500, 0}, {3500, 1000}, 1000},
        // drawn across the outline, clear of the joints: the crossings fit
        {"across one of three pieces", {wLeft, wMiddle, wRight}, {300, -100}, {300, 1100},
         GEO_PORT_FITTED, {300, 0}, {300, 1000}, 1000},
        // odd crossings: an end inside is extended to where its arm ends
        {"from inside one arm of a U through the other", {u}, {500, 100}, {500, 1000},
         GEO_PORT_FITTED, {500, 0}, {500, 800}, 800},
        // a fitted end is the integer point nearest the exact crossing
        {"nearly level, from inside out", {upright}, {10, 3000}, {2010, 3001},
         GEO_PORT_FITTED, {0, 3000}, {1000, 3000}, 1000},
        // along slanted sides: kept as drawn
        {"along a side of a triangle", {triangle}, {0, 0}, {1288, 165},
         GEO_PORT_FITTED, {0, 0}, {1288, 165}, 1453},
        {"along the other side of the triangle", {triangle}, {2812, 2325}, {1288, 165},
         GEO_PORT_FITTED, {1288, 165}, {2812, 2325}, 3684},
        {"along a slanted side of a parallelogram", {parallelogram}, {0, 0}, {1000, 1000},
         GEO_PORT_FITTED, {0, 0}, {1000, 1000}, 2000},
        // conductor in points only
        {"in the gap of a U, from arm to arm", {u}, {500, 200}, {500, 600},
         GEO_PORT_OFF_NET, {500, 200}, {500, 600}, 400},
        {"touching a corner only", {w}, {-500, -500}, {0, 0},
         GEO_PORT_OFF_NET, {-500, -500}, {0, 0}, 1000},
    };
    const Drawing drawings[] = {AS_GIVEN, MIRROR_X, MIRROR_Y, TRANSPOSED, TURNED,
                                PORT_BACKWARDS, POLYS_REVERSED};
    for (const Case& c : cases) {
        for (Drawing d : drawings) {
            GeoZone z;
            for (Points p : c.polys) {
                for (auto& q : p) {
                    q = drawn(d, q);
                }
                if (d == POLYS_REVERSED) {
                    std::reverse(p.begin(), p.end());
                }
                addPoly(z, p);
            }
            Pt a = drawn(d, c.a);
            Pt b = drawn(d, c.b);
            if (d == PORT_BACKWARDS) {
                std::swap(a, b);
            }
            z.addPort(makePort(a.first, a.second, b.first, b.second));
            z.cutPort();
            const GeoPort& p = z.getPort0();
            EXPECT_EQ(c.fit, z.getPortFit()) << c.name << ", drawing " << d;
            EXPECT_EQ(unorderedEnds(drawn(d, c.fa), drawn(d, c.fb)),
                      unorderedEnds({p.p0_.x_, p.p0_.y_}, {p.p1_.x_, p.p1_.y_}))
                << c.name << ", drawing " << d;
            EXPECT_EQ(c.len, z.getMinPortLen(0)) << c.name << ", drawing " << d;
        }
    }
}

// Ports whose boxes meet are apart by the distance of their segments, the
// larger of the x and y distances, rounded down; boxes apart keep the gap
// between the boxes.
TEST(GeoZonePort, PortDistanceIsMeasuredBetweenSegmentsWhereTheBoxesMeet)
{
    struct Case {
        const char* name;
        GeoPort a, b;
        uint32 dist;
    };
    const Case cases[] = {
        {"slanted sides of a parallelogram", makePort(0, 0, 1000, 1000, 0),
         makePort(1000, 0, 2000, 1000, 1), 500},
        {"parallel slants, one box inside the other", makePort(0, 0, 1000, 1000, 0),
         makePort(600, 0, 1000, 400, 1), 300},
        {"a slant and a level segment below its end", makePort(0, 0, 1000, 1000, 0),
         makePort(999, 0, 1000, 0, 1), 499},
        {"crossing", makePort(0, 0, 1000, 1000, 0), makePort(0, 1000, 1000, 0, 1), 0},
        {"sharing an end", makePort(0, 0, 1288, 165, 0), makePort(2812, 2325, 1288, 165, 1), 0},
        {"one ending on the other", makePort(0, 0, 1000, 0, 0), makePort(500, 0, 500, 700, 1), 0},
        {"level, boxes apart", makePort(0, 0, 1000, 0, 0), makePort(1200, 300, 1500, 300, 1), 300},
        {"slants whose boxes are apart", makePort(0, 0, 1000, 1000, 0),
         makePort(1100, 0, 2100, 1000, 1), 100},
    };
    for (const Case& c : cases) {
        GeoZone z;
        z.addPort(c.a);
        z.addPort(c.b);
        EXPECT_EQ(c.dist, z.getPortDist()) << c.name;
    }
}

// A rectangle cut into abutting pieces fits every level or upright port as
// the whole rectangle does: the same outcome, the same ends and the same
// effective length. Ports run between places on, inside and outside the
// outline, on and off the joints; the pieces run in either sense.
TEST(GeoZonePort, PiecesOfARectangleFitPortsAsTheWholeDoes)
{
    unsigned int seed = 18;
    auto next = [&seed](unsigned int n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    int numCompared = 0;
    for (int round = 0; round < 400; ++round) {
        const int w = 600 + 200 * static_cast<int>(next(5));
        const int h = 400 + 200 * static_cast<int>(next(3));
        // cuts along x and along y, on a 100 grid
        std::vector<int> xs = {0, w};
        std::vector<int> ys = {0, h};
        for (unsigned int k = next(3); k > 0; --k) {
            xs.push_back(100 * (1 + static_cast<int>(next(w / 100 - 1))));
        }
        for (unsigned int k = next(2); k > 0; --k) {
            ys.push_back(100 * (1 + static_cast<int>(next(h / 100 - 1))));
        }
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::sort(ys.begin(), ys.end());
        ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
        const bool clockwise = next(2) == 1;

        // a level or upright port between places on a 50 grid around it
        const int fixed = -100 + 50 * static_cast<int>(next((next(2) == 0 ? w : h) / 50 + 5));
        int a = -100 + 50 * static_cast<int>(next((next(2) == 0 ? w : h) / 50 + 5));
        int b = -100 + 50 * static_cast<int>(next((next(2) == 0 ? w : h) / 50 + 5));
        const bool level = next(2) == 0;
        const GeoPort port = level ? makePort(a, fixed, b, fixed) : makePort(fixed, a, fixed, b);

        GeoZone whole;
        Points rect = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        if (clockwise) {
            std::reverse(rect.begin(), rect.end());
        }
        addPoly(whole, rect);
        GeoZone pieces;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            for (size_t j = 0; j + 1 < ys.size(); ++j) {
                Points p = {{xs[i], ys[j]}, {xs[i + 1], ys[j]}, {xs[i + 1], ys[j + 1]},
                            {xs[i], ys[j + 1]}};
                if (clockwise) {
                    std::reverse(p.begin(), p.end());
                }
                addPoly(pieces, p);
            }
        }
        whole.addPort(port);
        pieces.addPort(port);
        whole.cutPort();
        pieces.cutPort();

        const GeoPort& pw = whole.getPort0();
        const GeoPort& pp = pieces.getPort0();
        const std::string what = "round " + std::to_string(round);
        ASSERT_EQ(whole.getPortFit(), pieces.getPortFit()) << what;
        EXPECT_EQ(unorderedEnds({pw.p0_.x_, pw.p0_.y_}, {pw.p1_.x_, pw.p1_.y_}),
                  unorderedEnds({pp.p0_.x_, pp.p0_.y_}, {pp.p1_.x_, pp.p1_.y_}))
            << what;
        EXPECT_EQ(whole.getMinPortLen(0), pieces.getMinPortLen(0)) << what;
        numCompared += whole.getPortFit() == GEO_PORT_FITTED;
    }
    // most ports meet the rectangle
    EXPECT_GT(numCompared, 200);
}
