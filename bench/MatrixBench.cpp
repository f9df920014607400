// Speed of the matrix subsystem: the dense kernels at the sizes the
// reduction uses, one group elimination of a zone separator, and a chain of
// clots eliminated in order.
//
// Sizes: 31 is the node count of an edge clot (nx - 1 at nx = 32), 1024 the
// node count of a via clot (nx squared).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "matrix/MatBlock.h"
#include "matrix/MatSparse.h"
#include "matrix/MatSse.h"

namespace {

// Diagonally dominant n x n block (stride ceil2(n)) with couplings of one
// sign, like a reduced conductance block.
void fillSelf(double* a, uint32_t n)
{
    uint32_t s = ceil2(n);
    for (uint32_t r = 0; r < n; ++r) {
        double sum = 0.0;
        for (uint32_t k = 0; k < s; ++k) {
            double v = (k < n && k != r) ? 1.0 / (2.0 + ((r * 7 + k * 3) % 11)) : 0.0;
            a[r * s + k] = v;
            sum += v;
        }
        a[r * s + r] = -(sum + 1.0);
    }
}

void fillPlain(double* a, uint32_t count, double scale)
{
    for (uint32_t i = 0; i < count; ++i) {
        a[i] = scale * (1.0 + (i % 13)) / 13.0;
    }
}

// Factorisation of an n x n self block and the solve of one n x n block
// against it; both blocks are restored inside the timed loop (n^2 copies
// beside n^3 work).
void BM_GaussLUNormMutual(benchmark::State& state)
{
    uint32_t n = static_cast<uint32_t>(state.range(0));
    uint32_t size = n * ceil2(n);
    double* a0 = new double[size];
    double* b0 = new double[size];
    double* a = new double[size];
    double* b = new double[size];
    fillSelf(a0, n);
    fillPlain(b0, size, 0.5);
    for (auto _ : state) {
        std::memcpy(a, a0, size * sizeof(double));
        std::memcpy(b, b0, size * sizeof(double));
        MatSse::gaussLU(a, n);
        MatSse::normMutual(a, b, n, n);
        benchmark::DoNotOptimize(b[size - 2]);
    }
    double flops = 2.0 * n * n * n / 3.0 + 2.0 * n * n * n;
    state.counters["GFLOP"] = benchmark::Counter(
        flops * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
    delete[] a0;
    delete[] b0;
    delete[] a;
    delete[] b;
}
BENCHMARK(BM_GaussLUNormMutual)->Arg(31)->Arg(1024)->Unit(benchmark::kMicrosecond);

// a (l x m) -= b (l x n) c (n x m).
void BM_Mul(benchmark::State& state)
{
    uint32_t l = static_cast<uint32_t>(state.range(0));
    uint32_t n = static_cast<uint32_t>(state.range(1));
    uint32_t m = static_cast<uint32_t>(state.range(2));
    double* a = new double[l * ceil2(m)];
    double* b = new double[l * ceil2(n)];
    double* c = new double[n * ceil2(m)];
    fillPlain(a, l * ceil2(m), 1.0);
    fillPlain(b, l * ceil2(n), 1e-3);
    fillPlain(c, n * ceil2(m), 1e-3);
    for (auto _ : state) {
        MatSse::mul(a, b, c, l, m, n);
        benchmark::DoNotOptimize(a[0]);
    }
    state.counters["GFLOP"] = benchmark::Counter(
        2.0 * l * m * n * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
    delete[] a;
    delete[] b;
    delete[] c;
}
BENCHMARK(BM_Mul)->Args({31, 31, 31})->Args({1024, 31, 1024})->Unit(benchmark::kMicrosecond);

// A zone's last separator: 31 nodes in a chain, each coupled to every node
// of the zone boundary (4 x 31 edge nodes), as left after both halves of
// the zone were reduced; the boundary nodes are coupled in a ring. Only the
// group elimination is timed.
void BM_GroupEliminationSeparator(benchmark::State& state)
{
    const uint32_t sep = 31, bnd = 4 * 31, total = sep + bnd;
    std::vector<uint32_t> inner(sep);
    for (uint32_t i = 0; i < sep; ++i) inner[i] = i;
    MatSparse sp;
    for (auto _ : state) {
        state.PauseTiming();
        sp.init(total);
        auto link = [&](uint32_t a, uint32_t b, double w) {
            sp.newMutual(a, b, w);
            sp.newMutual(b, a, w);
        };
        for (uint32_t i = 0; i + 1 < sep; ++i) link(i, i + 1, 4.0);
        for (uint32_t i = 0; i < sep; ++i)
            for (uint32_t k = 0; k < bnd; ++k)
                link(i, sep + k, 0.01 * (1 + (i + k) % 5));
        for (uint32_t k = 0; k < bnd; ++k) link(sep + k, sep + (k + 1) % bnd, 4.0);
        state.ResumeTiming();
        sp.eliminate(inner.data(), sep);
        benchmark::DoNotOptimize(sp.getRow(sep).size());
    }
}
BENCHMARK(BM_GroupEliminationSeparator)->Unit(benchmark::kMicrosecond);

// 100 clots of 31 nodes in a chain, dense self blocks and dense blocks
// between chain neighbours, compacted and then eliminated from the first to
// the last. Only the eliminations are timed.
void BM_BlockChainElimination(benchmark::State& state)
{
    const uint32_t numClot = 100, n = 31, s = ceil2(n);
    for (auto _ : state) {
        state.PauseTiming();
        MatBlock* mb = new MatBlock();
        mb->init(numClot);
        for (uint32_t i = 0; i < numClot; ++i) mb->initClot(i, n);
        for (uint32_t i = 0; i < numClot; ++i) {
            MatClot& clot = mb->getClot(i);
            mb->buildMap(clot);
            double* self = mb->accessSelf(clot);
            double* left = (i > 0) ? mb->accessMutual(clot, i - 1) : nullptr;
            double* right = (i + 1 < numClot) ? mb->accessMutual(clot, i + 1) : nullptr;
            mb->clearMap();
            for (uint32_t r = 0; r < n; ++r) {
                for (uint32_t k = 0; k < n; ++k) {
                    if (k != r) self[r * s + k] = 1.0 / (2.0 + (r + k) % 7);
                    if (left) left[r * s + k] = 0.25;
                    if (right) right[r * s + k] = 0.25;
                }
            }
        }
        for (uint32_t i = 0; i < numClot; ++i) mb->compact(i);
        state.ResumeTiming();
        for (uint32_t i = 0; i < numClot; ++i) mb->eliminate(i);
        state.PauseTiming();
        delete mb;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BlockChainElimination)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
