// Nets with slanted edges and ports give one conductance however they are
// drawn.
//
// A crossing with a slanted edge or port is the integer point nearest to
// the exact crossing, whichever way the edge is written, so the sense of a
// polygon and the vertex it starts from change nothing: the conductance is
// compared to the last bit. A mirror or a turn moves the grid against the
// conductor and a half unit rounds one fixed way, so the orientations are
// compared with the value by hand, within 0.5 %.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/main/TarvexNets.h"
#include "tests/main/TarvexRun.h"

namespace {

const char* const TECH =
    "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100\n";

struct P {
    int x;
    int y;
};

struct Drawing {
    std::vector<std::vector<P>> polys;
    std::vector<std::pair<P, P>> ports;
};

std::string text(const Drawing& d)
{
    std::ostringstream os;
    for (const auto& poly : d.polys) {
        os << "M1";
        for (const P& p : poly) {
            os << " (" << p.x << "," << p.y << ")";
        }
        os << "\n";
    }
    for (const auto& port : d.ports) {
        os << "PORT M1 (" << port.first.x << "," << port.first.y << ")(" << port.second.x << ","
           << port.second.y << ")\n";
    }
    return os.str();
}

// Every polygon written in the other sense.
Drawing reversed(Drawing d)
{
    for (auto& poly : d.polys) {
        std::reverse(poly.begin(), poly.end());
    }
    return d;
}

// Every polygon written from its k-th vertex on.
Drawing rotated(Drawing d, int k)
{
    for (auto& poly : d.polys) {
        std::rotate(poly.begin(), poly.begin() + k % poly.size(), poly.end());
    }
    return d;
}

Drawing mapped(Drawing d, const std::function<P(P)>& f)
{
    for (auto& poly : d.polys) {
        for (P& p : poly) {
            p = f(p);
        }
    }
    for (auto& port : d.ports) {
        port.first = f(port.first);
        port.second = f(port.second);
    }
    return d;
}

double conductance(const Drawing& d)
{
    TarvexDir dir;
    // zones of 8 by 8 cells keep each run short; the slanted edges and
    // ports still cross many cells and zones
    return conductanceOf(dir.write("tech.txt", TECH), dir.write("net.txt", text(d)), 8);
}

std::string hex(double g)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", g);
    return buf;
}

// Slanted nets drawn from a fixed seed: parallelograms and trapezoids with
// their ports along two opposite sides, and hexagons with one port along a
// side and one across the middle.
std::vector<Drawing> generatedNets()
{
    std::mt19937 rnd(23);
    auto in = [&rnd](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); };
    std::vector<Drawing> nets;
    for (int i = 0; i < 2; ++i) {
        const P a = {in(800, 2500), in(-700, 700)};
        const P b = {in(-1000, 1000), in(300, 1000)};
        const std::vector<P> v = {{0, 0}, a, {a.x + b.x, a.y + b.y}, b};
        nets.push_back({{v}, {{v[3], v[0]}, {v[1], v[2]}}});
    }
    for (int i = 0; i < 2; ++i) {
        const int w0 = in(1000, 2500);
        const int h = in(300, 1200);
        const int off = in(-600, 600);
        const int w1 = in(600, 2500);
        const std::vector<P> v = {{0, 0}, {w0, 0}, {off + w1, h}, {off, h}};
        nets.push_back({{v}, {{v[3], v[0]}, {v[1], v[2]}}});
    }
    for (int i = 0; i < 2; ++i) {
        const int w = in(1500, 3000);
        const int h = in(400, 1000);
        const int d = in(150, 600);
        const int e = in(-200, 200);
        const std::vector<P> v = {{0, 0}, {w, e}, {w + d, h / 2}, {w, h}, {0, h + e}, {-d, h / 2}};
        const int x = w / 2 + in(-300, 300);
        nets.push_back({{v}, {{v[5], v[0]}, {{x, -300}, {x + in(-300, 300), h + 500}}}});
    }
    return nets;
}

TEST(SlantedNets, SenseAndStartVertexChangeNoBit)
{
    const std::vector<Drawing> nets = generatedNets();
    for (size_t i = 0; i < nets.size(); ++i) {
        const Drawing& net = nets[i];
        const std::string want = hex(conductance(net));
        EXPECT_EQ(want, hex(conductance(reversed(net)))) << "other sense\n" << text(net);
        // another start vertex, in the sense as drawn or in the other one
        const Drawing other = rotated(i % 2 == 0 ? net : reversed(net), 1 + i % 3);
        EXPECT_EQ(want, hex(conductance(other))) << "other start\n" << text(other);
    }
}

TEST(SlantedNets, ShallowPortsAcrossASquareGiveTheValueByHandInEveryOrientation)
{
    const std::function<P(P)> orient[8] = {
        [](P p) { return p; },
        [](P p) { return P{-p.x, p.y}; },
        [](P p) { return P{p.x, -p.y}; },
        [](P p) { return P{p.y, p.x}; },
        [](P p) { return P{-p.y, p.x}; },
        [](P p) { return P{-p.x, -p.y}; },
        [](P p) { return P{p.y, -p.x}; },
        [](P p) { return P{-p.y, -p.x}; },
    };
    const std::vector<P> square = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    const std::vector<std::vector<P>> pieces = {{{0, 0}, {400, 0}, {400, 1000}, {0, 1000}},
                                                {{400, 0}, {1000, 0}, {1000, 1000}, {400, 1000}}};
    struct Row {
        const char* what;
        std::pair<P, P> port0, port1;
        double res;  // 0.1 ohm per square times the length over the width
    } rows[] = {
        // 2 units of rise over 2000: fitted across the square at y = 100
        // and 900, each end at the nearest point of the exact crossing
        {"rising 1 in 1000", {{-500, 100}, {1500, 102}}, {{-500, 900}, {1500, 902}}, 0.08},
        {"falling 5 in 3000", {{-1000, 203}, {2000, 198}}, {{-1000, 703}, {2000, 698}}, 0.05},
    };
    for (const Row& row : rows) {
        // the second row as one square only, to keep the test short
        for (int drawn = 0; drawn < (&row == rows ? 2 : 1); ++drawn) {
            Drawing net;
            net.polys = drawn == 0 ? std::vector<std::vector<P>>{square} : pieces;
            net.ports = {row.port0, row.port1};
            for (int k = 0; k < 8; ++k) {
                const double res = 1.0 / conductance(mapped(net, orient[k]));
                EXPECT_NEAR(row.res, res, 0.005 * row.res)
                    << row.what << (drawn ? ", two pieces" : "") << ", orientation " << k;
            }
        }
    }
}

} // namespace
