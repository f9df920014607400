// Fill and reduction of whole nets built in memory: the time of one
// FdmSolver run (construction, fillMatrix, solve) and the peak resident
// memory of a process that makes one such run.
//
// Models, all at 32 cells per zone side and pitch 10:
// - Sheet8x8: one metal layer of 8 x 8 zones wholly covered (66049 grid
//   nodes), port 0 along its left side and port 1 along its right side;
// - Stack4x4: two metal layers of 4 x 4 zones wholly covered, joined by a
//   via layer whose 16 via zones are wholly covered, so that every via cell
//   carries a link to both layers; port 0 along the lower layer's left
//   side, port 1 along the upper layer's right side.
// The peak memory is measured in a forked child that runs the solver once
// and exits, so that it is not inflated by earlier benchmarks; it counts the
// whole child process, the model description included.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <vector>

#include "fdm/FdmInfo.h"
#include "fdm/FdmSolver.h"
#include "geometry/GeoBase.h"
#include "geometry/GeoZone.h"

namespace {

constexpr uint32_t NX = 32;
constexpr int PITCH = 10;
constexpr int SIDE = NX * PITCH; // zone side in database units

// A stack of wholly covered layers of zonesPerSide x zonesPerSide zones:
// numMetal metal layers and, between each two, one via layer of the same
// pitch.
class StackModel {
public:
    StackModel(uint32 zonesPerSide, uint32 numMetal)
    {
        uint32 n = zonesPerSide;
        uint32 numVia = numMetal - 1;
        int end = static_cast<int>(n) * SIDE;

        info.numLayer_ = numMetal;
        info.numViaLayer_ = numVia;
        info.layers_ = new FdmLayer[numMetal];
        info.viaLayers_ = new FdmViaLayer[numVia];
        for (vuint32 l = 0; l < numMetal; ++l) {
            info.layers_[l] = {PITCH, 0.5, 500000.0};
        }
        for (vuint32 l = 0; l < numVia; ++l) {
            FdmViaLayer& via = info.viaLayers_[l];
            via.dx_ = PITCH;
            via.umZ_ = 0.5;
            via.zRes_ = 500000.0;
            via.rate_[0] = via.rate_[1] = 1;
            via.rate2_[0] = via.rate2_[1] = 1;
        }

        uint32 perLayer = n * n;
        info.numZone_ = numMetal * perLayer;
        info.numViaZone_ = numVia * perLayer;
        info.zones_ = new FdmZoneInfo[info.numZone_ + info.numViaZone_];
        info.viaZones_ = info.zones_ + info.numZone_;
        for (vuint32 l = 0; l < numMetal + numVia; ++l) {
            bool metal = l < numMetal;
            for (vuint32 j = 0; j < n; ++j) {
                for (vuint32 i = 0; i < n; ++i) {
                    uint32 z = l * perLayer + j * n + i;
                    GeoZone& geo = newZone(i, j);
                    if (metal && l == 0 && i == 0) {
                        addPort(geo, 0, j * SIDE, 0, (j + 1) * SIDE, 0);
                    }
                    if (metal && l == numMetal - 1 && i == n - 1) {
                        addPort(geo, end, j * SIDE, end, (j + 1) * SIDE, 1);
                    }
                    FdmZoneInfo& zone = info.zones_[z];
                    zone.geo_ = &geo;
                    if (metal) {
                        zone.layer_ = l;
                        zone.nbr_[0] = i > 0 ? z - 1 : MAX32;
                        zone.nbr_[1] = i < n - 1 ? z + 1 : MAX32;
                        zone.nbr_[2] = j > 0 ? z - n : MAX32;
                        zone.nbr_[3] = j < n - 1 ? z + n : MAX32;
                    } else {
                        uint32 v = l - numMetal; // via layer between metals v, v + 1
                        zone.layer_ = v;
                        zone.nbr_[0] = v * perLayer + j * n + i;
                        zone.nbr_[1] = (v + 1) * perLayer + j * n + i;
                        zone.nbr_[2] = MAX32;
                        zone.nbr_[3] = MAX32;
                    }
                }
            }
        }
        info.nx_ = NX;
        info.nxy_ = NX * NX;
        info.nn_ = (NX + 1) * (NX + 1);
        info.calcMaxRate();
    }

    // One run of the solver: the port-to-port conductance.
    double run() const
    {
        FdmSolver solver(info);
        solver.fillMatrix();
        return solver.solve();
    }

    FdmInfo info;

private:
    // Zone (i, j), wholly covered by conductivity 1.
    GeoZone& newZone(uint32 i, uint32 j)
    {
        geos_.emplace_back();
        GeoZone& geo = geos_.back();
        int x = static_cast<int>(i) * SIDE;
        int y = static_cast<int>(j) * SIDE;
        const int b[4] = {x, x + SIDE, y, y + SIDE};
        geo.setBound(b);
        geo.newPoly(1.0);
        geo.addPoint(x, y);
        geo.addPoint(x + SIDE, y);
        geo.addPoint(x + SIDE, y + SIDE);
        geo.addPoint(x, y + SIDE);
        geo.finishPoly();
        return geo;
    }

    static void addPort(GeoZone& geo, int x0, int y0, int x1, int y1, uint32 id)
    {
        GeoPort port;
        port.p0_ = GeoPoint(x0, y0);
        port.p1_ = GeoPoint(x1, y1);
        port.portId_ = id;
        geo.addPort(port);
    }

    std::deque<GeoZone> geos_;
};

// Peak resident memory, in MiB, of a child process that runs the solver
// once on the model; -1 when the child cannot be made or fails.
double peakMiB(const StackModel& model)
{
    pid_t pid = fork();
    if (pid < 0) {
        return -1.0;
    }
    if (pid == 0) {
        double g = model.run();
        _exit(g > 0.0 ? 0 : 1);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1.0;
    }
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // KiB on Linux
}

void solveStack(benchmark::State& state, uint32 zonesPerSide, uint32 numMetal)
{
    StackModel model(zonesPerSide, numMetal);
    double g = 0.0;
    for (auto _ : state) {
        g = model.run();
        benchmark::DoNotOptimize(g);
    }
    state.counters["conductance"] = g;
    state.counters["peak_MiB"] = peakMiB(model);
}

void Sheet8x8(benchmark::State& state)
{
    solveStack(state, 8, 1);
}

void Stack4x4(benchmark::State& state)
{
    solveStack(state, 4, 2);
}

} // namespace

BENCHMARK(Sheet8x8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Stack4x4)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
