// Speed of the outline check of a zone (GeoZone::checkPolys) on its own,
// on one polygon of many vertices drawn across the page and up it (x and y
// exchanged): the check should cost about the same either way.
//
// Polygons (the nets of bench/crossing.py), n vertices:
// - Zigzag: a strip whose arms advance 400 along x and swing 2000 in y,
//   300 wide in y; drawn up, every edge spans the same x range.
// - Saw: a wire with a straight side along y = 0 and a sawtooth side of
//   n/2 - 1 teeth on a 100 pitch, each tooth two edges 3000 long along x,
//   rising from y = 1000 to 1300: each edge's box overlaps those of 60
//   others.
// - Pieces: n abutting squares of side 100 in a row, one polygon each: the
//   cost of the test on many small polygons.
// The check runs with a gap of 100 (the pitch of the tech line of
// bench/crossing.py); the polygons have one sense, so only the crossing
// test runs.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "geometry/GeoZone.h"

namespace {

typedef std::vector<std::pair<int, int>> Points;

Points zigzag(int n)
{
    const int m = n / 2 - 1;
    Points p;
    for (int k = 0; k <= m; ++k) {
        p.push_back({k * 400, (k % 2) * 2000});
    }
    for (int k = m; k >= 0; --k) {
        p.push_back({k * 400, (k % 2) * 2000 + 300});
    }
    return p;
}

Points saw(int n)
{
    const int t = n / 2 - 1;
    const int xe = 100 * (t - 1) + 3000;
    Points p = {{0, 0}, {xe, 0}};
    for (int k = t - 1; k >= 0; --k) {
        p.push_back({100 * k + 3000, 1300});
        p.push_back({100 * k, 1000});
    }
    return p;
}

// Times checkPolys on the polygon, drawn up when up.
void checkOne(benchmark::State& state, const Points& poly, bool up)
{
    GeoZone z;
    z.newPoly(1.0);
    for (const auto& q : poly) {
        z.addPoint(up ? q.second : q.first, up ? q.first : q.second);
    }
    z.finishPoly();
    for (auto _ : state) {
        GeoPolyCheck c = z.checkPolys(100);
        benchmark::DoNotOptimize(c);
        if (c != GEO_POLYS_OK) {
            state.SkipWithError("the polygon was refused");
            break;
        }
    }
    state.SetComplexityN(static_cast<int64_t>(poly.size()));
}

void BM_ZigzagAcross(benchmark::State& state)
{
    checkOne(state, zigzag(static_cast<int>(state.range(0))), false);
}
void BM_ZigzagUp(benchmark::State& state)
{
    checkOne(state, zigzag(static_cast<int>(state.range(0))), true);
}
void BM_SawAcross(benchmark::State& state)
{
    checkOne(state, saw(static_cast<int>(state.range(0))), false);
}
void BM_SawUp(benchmark::State& state)
{
    checkOne(state, saw(static_cast<int>(state.range(0))), true);
}

void BM_Pieces(benchmark::State& state)
{
    GeoZone z;
    for (int k = 0; k < state.range(0); ++k) {
        z.newPoly(1.0);
        z.addPoint(100 * k, 0);
        z.addPoint(100 * k + 100, 0);
        z.addPoint(100 * k + 100, 100);
        z.addPoint(100 * k, 100);
        z.finishPoly();
    }
    for (auto _ : state) {
        GeoPolyCheck c = z.checkPolys(100);
        benchmark::DoNotOptimize(c);
    }
}

#define SIZES ->Arg(16 << 10)->Arg(64 << 10)->Arg(128 << 10)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ZigzagAcross) SIZES;
BENCHMARK(BM_ZigzagUp) SIZES;
BENCHMARK(BM_SawAcross) SIZES;
BENCHMARK(BM_SawUp) SIZES;
BENCHMARK(BM_Pieces)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
