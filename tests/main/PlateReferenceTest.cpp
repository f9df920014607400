// The finite-element reference for flat plates (bench/PlateReference.h),
// checked on answers known in closed form, on how it converges and on the
// reciprocity of a plate's two pairs of sides; and tarvex's resistance of
// slanted parallelograms against it, with the polygon written in either
// sense.
#include "bench/PlateReference.h"
#include "tests/main/TarvexNets.h"
#include "tests/main/TarvexRun.h"

#include <cmath>
#include <sstream>
#include <string>

namespace {

struct Plate {
    const char* name;
    PlatePoint q[4];  // counter-clockwise
    int pair;         // contacts on sides pair, pair+1 and pair+2, pair+3
};

// Slanted parallelograms: two with their contacts on their short sides
// (corners of 14 and 166 degrees, of 34 and 146 degrees), one with them on
// its long sides.
const Plate SLANTED[] = {
    {"short sides, 166 degrees", {{0, 0}, {2009, -273}, {784, 222}, {-1225, 495}}, 1},
    {"short sides, 146 degrees", {{-748, -10}, {1100, 131}, {772, 320}, {-1076, 179}}, 1},
    {"long sides, 92 degrees", {{0, 0}, {1200, -500}, {1500, 300}, {300, 800}}, 0},
};

// q listed from corner start on, clockwise when reversed is set.
void relist(const PlatePoint* q, int start, bool reversed, PlatePoint* out)
{
    for (int k = 0; k < 4; ++k) {
        out[k] = q[(start + (reversed ? 4 - k : k)) % 4];
    }
}

// The pair of q's contacts in the relisting of q from start on.
int relistedPair(int pair, int start, bool reversed)
{
    // side k of q (corners k, k+1) is side (k - start) mod 4 forward and
    // side (start - k - 1) mod 4 reversed; a pair is known by its parity
    return reversed ? (start - pair + 7) % 2 : (pair - start + 4) % 2;
}

TEST(PlateReference, ConvexityOfTheCorners)
{
    struct Case {
        PlatePoint q[4];
        bool convex;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {10, 5}, {0, 5}}, true},
        {{{0, 0}, {0, 5}, {10, 5}, {10, 0}}, true},      // clockwise
        {{{0, 0}, {10, 0}, {3, 3}, {0, 10}}, false},     // a corner turned in
        {{{0, 0}, {10, 0}, {0, 10}, {10, 10}}, false},   // sides crossing
        {{{0, 0}, {5, 0}, {10, 0}, {0, 10}}, false},     // three corners on a line
        {{{0, 0}, {10, 0}, {10, 0}, {0, 10}}, false},    // a corner twice
        {{{-2000000, -2000000}, {2000000, -1999999}, {2000000, 2000000}, {-2000000, 2000000}},
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.convex, PlateReference::isConvex(c.q))
            << "(" << c.q[0].x << "," << c.q[0].y << ")(" << c.q[1].x << "," << c.q[1].y << ")("
            << c.q[2].x << "," << c.q[2].y << ")(" << c.q[3].x << "," << c.q[3].y << ")";
    }
}

TEST(PlateReference, RectanglesGiveLengthOverWidthOnEveryMesh)
{
    struct Case {
        const char* name;
        PlatePoint q[4];
        int pair;
        double squares;
    };
    // the potential of a rectangle is linear, which the elements hold
    // exactly, so every mesh, coarse or not, gives the exact answer
    const Case cases[] = {
        {"1000 by 300, across", {{0, 0}, {1000, 0}, {1000, 300}, {0, 300}}, 1, 1000.0 / 300.0},
        {"1000 by 300, along", {{0, 0}, {1000, 0}, {1000, 300}, {0, 300}}, 0, 300.0 / 1000.0},
        {"clockwise", {{0, 0}, {0, 300}, {1000, 300}, {1000, 0}}, 0, 1000.0 / 300.0},
        {"turned, short sides", {{0, 0}, {300, 400}, {60, 580}, {-240, 180}}, 1, 500.0 / 300.0},
        {"turned, long sides", {{0, 0}, {300, 400}, {60, 580}, {-240, 180}}, 0, 300.0 / 500.0},
    };
    for (const Case& c : cases) {
        for (int n : {1, 3, 8}) {
            const PlateSolution s = PlateReference::solve(c.q, c.pair, n, 2 * n + 1);
            EXPECT_TRUE(s.converged) << c.name << ", n " << n;
            EXPECT_NEAR(c.squares, 1.0 / s.conductance, 1e-12 * c.squares) << c.name << ", n " << n;
        }
        EXPECT_NEAR(0.1 * c.squares, PlateReference::resistance(c.q, c.pair, 0.1, 4),
                    1e-12 * c.squares)
            << c.name;
    }
}

TEST(PlateReference, SlantedPlateConvergesFromBelowAtItsCornerRate)
{
    // corners of 166 degrees: the error falls as h^(180/166)
    const Plate& p = SLANTED[0];
    const double rate = PlateReference::cornerRate(p.q);
    EXPECT_NEAR(180.0 / 165.7357, rate, 1e-5);
    const int nt = PlateReference::cellsBetween(p.q, p.pair, 16);
    EXPECT_EQ(25, nt);  // 16 x 2027.5 / 1321.4, rounded
    double v[3];
    for (int k = 0; k < 3; ++k) {
        const PlateSolution s = PlateReference::solve(p.q, p.pair, 16 << k, nt << k);
        ASSERT_TRUE(s.converged);
        v[k] = 1.0 / s.conductance;
    }
    EXPECT_LT(v[0], v[1]);
    EXPECT_LT(v[1], v[2]);
    EXPECT_NEAR(rate, PlateReference::observedRate(v[0], v[1], v[2]), 0.1);
    EXPECT_GT(PlateReference::extrapolate(v[1], v[2], rate), v[2]);
    // a rectangle has no error to see a rate in
    EXPECT_TRUE(std::isnan(PlateReference::observedRate(2.0, 2.0, 2.0)));
    EXPECT_TRUE(std::isnan(PlateReference::observedRate(1.0, 2.0, 1.5)));
}

TEST(PlateReference, TwoPairsOfSidesGiveReciprocalResistances)
{
    // the potential of one pair and the stream function of the other are
    // conjugate, so R(pair 0) R(pair 1) = sheet resistance squared: one
    // extrapolation approaches from below, the other's reciprocal from above
    const Plate trapezoid = {"trapezoid", {{0, 0}, {1200, 0}, {900, 500}, {200, 500}}, 0};
    for (const Plate* p : {&SLANTED[0], &SLANTED[1], &SLANTED[2], &trapezoid}) {
        const double r0 = PlateReference::resistance(p->q, 0, 0.1, 32);
        const double r1 = PlateReference::resistance(p->q, 1, 0.1, 32);
        EXPECT_NEAR(1.0, r0 * r1 / 0.01, 2e-4) << p->name << ": " << r0 << " " << r1;
    }
}

TEST(PlateReference, AnswerDoesNotDependOnHowThePlateIsListed)
{
    for (const Plate& p : SLANTED) {
        const double r = PlateReference::resistance(p.q, p.pair, 0.1, 8);
        for (int start = 0; start < 4; ++start) {
            for (bool reversed : {false, true}) {
                PlatePoint q[4];
                relist(p.q, start, reversed, q);
                const int pair = relistedPair(p.pair, start, reversed);
                EXPECT_NEAR(r, PlateReference::resistance(q, pair, 0.1, 8), 1e-9 * r)
                    << p.name << ", from corner " << start << (reversed ? " clockwise" : "");
            }
        }
    }
}

// The resistance of a slanted parallelogram at pitch 10 (the run in this
// process, to the last bit), written counter-clockwise and clockwise,
// against the reference: a finite-difference grid cut by slanted edges
// should come within 0.6 % of the plate's resistance whichever way the
// polygon is written. (bench/plates.sh also varies the start corner.)
TEST(PlateReference, TarvexIsNearTheReferenceInBothSenses)
{
    TarvexDir dir;
    const std::string tech = dir.write(
        "tech.txt", "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:20 min_space:20\n");
    for (const Plate& p : SLANTED) {
        const double reference = PlateReference::resistance(p.q, p.pair, 0.1, 32);
        ASSERT_FALSE(std::isnan(reference)) << p.name;
        for (bool reversed : {false, true}) {
            PlatePoint q[4];
            relist(p.q, 0, reversed, q);
            std::ostringstream net;
            net << "M1 ";
            for (const PlatePoint& c : q) {
                net << "(" << c.x << "," << c.y << ")";
            }
            net << "\n";
            for (int side : {p.pair, p.pair + 2}) {  // each contact from its first corner
                const PlatePoint& a = p.q[side];
                const PlatePoint& b = p.q[(side + 1) % 4];
                net << "PORT M1 (" << a.x << "," << a.y << ")(" << b.x << "," << b.y << ")\n";
            }
            const std::string path = dir.write("net.txt", net.str());
            const double v = 1.0 / conductanceOf(tech, path);
            EXPECT_NEAR(reference, v, 0.006 * reference)
                << p.name << (reversed ? ", clockwise" : ", counter-clockwise") << ": tarvex "
                << v << ", reference " << reference << ", off by "
                << 100.0 * (v - reference) / reference << " %\n"
                << net.str();
        }
    }
}

}  // namespace
