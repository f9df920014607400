// Prints the resistance of a flat plate of uniform sheet resistance between
// two contacts on opposite sides of a convex quadrilateral, by linear finite
// elements on meshes refined by 2 each time, with the rate of convergence
// and the extrapolated limit: a reference for tarvex on the same plate.
//
//   platereference QUAD SHEET_R PAIR N [LEVELS]
//
//   QUAD     four integer corners in order, either sense, as in a net file:
//            "(x0,y0)(x1,y1)(x2,y2)(x3,y3)"
//   SHEET_R  sheet resistance in ohms per square
//   PAIR     0: contacts on the sides (x0,y0)-(x1,y1) and (x2,y2)-(x3,y3);
//            1: on (x1,y1)-(x2,y2) and (x3,y3)-(x0,y0)
//   N        cells along the contacts on the first mesh; the cells between
//            the contacts are as many as make them about as long as wide
//   LEVELS   number of meshes, each refined by 2 in both directions
//            (default 3)
//
// One line per mesh, "n=<along> nt=<between> res=<resistance> steps=<cg
// steps>", each a lower bound of the exact resistance. From two meshes on,
// "rate=<p> observed=<q>": p is the rate at which the error falls, h^p (2,
// or pi over the largest angle of the plate where that angle is obtuse),
// q the rate seen in the last three meshes (nan from two meshes, or when
// the values do not approach a limit). Last "res=<limit>": the last two
// values extrapolated at rate p (the one value from one mesh). Bad
// arguments print one "-E-: " line and a usage line, and exit with status 1.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/PlateReference.h"

namespace {

int fail(const char* message)
{
    std::printf("-E-: %s\n", message);
    std::printf("usage: platereference \"(x0,y0)(x1,y1)(x2,y2)(x3,y3)\" SHEET_R PAIR N [LEVELS]\n");
    return 1;
}

// Reads exactly eight integers of 32 bits from text, anything but digits
// and minus signs separating them.
bool readQuad(const char* text, PlatePoint* q)
{
    std::vector<long> values;
    const char* p = text;
    while (*p != '\0') {
        if ((*p >= '0' && *p <= '9') || *p == '-') {
            char* end = nullptr;
            errno = 0;
            const long v = std::strtol(p, &end, 10);
            if (end == p || errno != 0 || v < INT_MIN || v > INT_MAX) {
                return false;
            }
            values.push_back(v);
            p = end;
        } else {
            ++p;
        }
    }
    if (values.size() != 8) {
        return false;
    }
    for (int k = 0; k < 4; ++k) {
        q[k] = {static_cast<double>(values[2 * k]), static_cast<double>(values[2 * k + 1])};
    }
    return true;
}

// A whole number in [lo, hi] that is all of text.
bool readInt(const char* text, long lo, long hi, long& v)
{
    char* end = nullptr;
    errno = 0;
    v = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && errno == 0 && v >= lo && v <= hi;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || argc > 6) {
        return fail("four or five arguments expected");
    }
    PlatePoint q[4];
    if (!readQuad(argv[1], q)) {
        return fail("QUAD must hold four corners of 32-bit integers");
    }
    if (!PlateReference::isConvex(q)) {
        return fail("QUAD must be strictly convex");
    }
    char* end = nullptr;
    const double sheetR = std::strtod(argv[2], &end);
    if (end == argv[2] || *end != '\0' || !(sheetR > 0.0) || !(sheetR < 1e300)) {
        return fail("SHEET_R must be a positive number");
    }
    long pair = 0;
    long n = 0;
    long levels = 3;
    if (!readInt(argv[3], 0, 1, pair)) {
        return fail("PAIR must be 0 or 1");
    }
    if (!readInt(argv[4], 1, 4096, n)) {
        return fail("N must be a whole number from 1 to 4096");
    }
    if (argc == 6 && !readInt(argv[5], 1, 8, levels)) {
        return fail("LEVELS must be a whole number from 1 to 8");
    }
    if (n << (levels - 1) > 4096) {
        return fail("the finest mesh may have at most 4096 cells along the contacts");
    }

    const int nt = PlateReference::cellsBetween(q, static_cast<int>(pair), static_cast<int>(n));
    if (static_cast<long>(nt) << (levels - 1) > 4096) {
        return fail("the finest mesh may have at most 4096 cells between the contacts");
    }
    std::vector<double> res;
    for (long k = 0; k < levels; ++k) {
        const int nk = static_cast<int>(n << k);
        const int ntk = nt << k;
        const PlateSolution s = PlateReference::solve(q, static_cast<int>(pair), nk, ntk);
        if (!s.converged) {
            std::printf("-E-: conjugate gradients did not converge at n=%d\n", nk);
            return 1;
        }
        res.push_back(sheetR / s.conductance);
        std::printf("n=%d nt=%d res=%.12g steps=%d\n", nk, ntk, res.back(), s.iterations);
        std::fflush(stdout);
    }
    if (levels == 1) {
        std::printf("res=%.12g\n", res[0]);
        return 0;
    }
    const std::size_t k = res.size();
    const double rate = PlateReference::cornerRate(q);
    const double observed =
        k >= 3 ? PlateReference::observedRate(res[k - 3], res[k - 2], res[k - 1]) : std::nan("");
    std::printf("rate=%.4f observed=%.4f\n", rate, observed);
    std::printf("res=%.12g\n", PlateReference::extrapolate(res[k - 2], res[k - 1], rate));
    return 0;
}
