// MatSse: the dense arithmetic of the matrix subsystem, on pairs of doubles.
//
// A dense block of r rows and c columns is stored row by row with a row
// stride of ceil2(c) doubles, so element (i, j) lies at i * ceil2(c) + j.
// Every block starts on a 16-byte boundary and, the stride being even, so
// does every row: the pair loads and stores below are aligned moves. When c
// is odd each row carries one pad column (index c); the pair loops update it
// along with the row, but no kernel ever reads a pad value into a real
// column, so the pad may hold anything once a block has been zeroed.
//
// Every product is rounded before it is added or subtracted (no fused
// multiply-add) and every accumulation runs in the order given with each
// kernel: the results are exact to the last bit and decide the printed
// resistance. The kernels check no argument, size or value; a zero pivot
// yields infinities and NaNs that spread unreported.
//
// Workspace: none; no kernel allocates.
#ifndef MATRIX_MATSSE_H
#define MATRIX_MATSSE_H

#include <emmintrin.h>

#include <cstddef>

#include "base/BsType.h"

class MatSse {
public:
    // Factorises the n x n block a (stride ceil2(n)) in place, without
    // pivoting: afterwards the diagonal holds the reciprocals 1/p_k of the
    // pivots, the part right of the diagonal the unit upper factor U (pad
    // column included) and the part below it the lower factor L, not divided
    // by its pivots. n <= 1 only stores 1/a[0].
    static void gaussLU(double* a, uint32 n);

    // b: n x m (stride ceil2(m)), overwritten by A^-1 b, A being the block
    // whose factors gaussLU left in a (n x n). Forward substitution over
    // whole padded rows, the last row scaled over its m real entries only,
    // then back substitution from the highest column down; each row is
    // completed in turn, eight columns at a time in registers. An empty b
    // (n or m of 0) is left untouched.
    static void normMutual(const double* a, double* b, uint32 n, uint32 m);

    // a := a - b c, with a of l x m, b of l x n, c of n x m. Each element
    // is summed as ((-b[i][0] c[0][k]) - b[i][1] c[1][k]) - ... and added to
    // a[i][k] once; the sums of two rows and eight columns at a time are
    // kept in registers. Needs n >= 1 (b[i][0] is always read); with l or m
    // of 0 nothing is written.
    static void mul(double* a, const double* b, const double* c, uint32 l,
                    uint32 m, uint32 n);

    // a[k] = a[k] - b[k] * c for the pairs from a up to end; the first pair
    // is processed before end is tested, so the range must hold at least one
    // whole pair.
    static void mulSub(double* a, const double* b, double* end, double c);

    // a[k] = v for the pairs from a up to end; an empty range writes nothing.
    static void init(double* a, double* end, double v);

private:
    // a[j] = a[j] - b[j] * c for j = s to n - 1: one scalar step when s is
    // odd, then whole pairs up to the even width n.
    static void mulSub(double* a, const double* b, double c, uint32 s,
                       uint32 n);
    // a[k] = a[k] * c, pairs from a up to end, at least one pair.
    static void scale(double* a, double* end, double c);
    // a[j] = a[j] * c for j = s to n - 1, shaped as the second mulSub.
    static void scale(double* a, double c, uint32 s, uint32 n);

    // Substitution steps over whole padded rows of the even width t, in
    // tiles of eight columns (two for the rest) kept in registers.
    // subRowOne: br = br - bq f[0] - (bq + bStep) f[fStep] - ... over count
    // terms, in that order (count may be 0).
    static void subRowOne(double* br, const double* bq, ptrdiff_t bStep,
                          const double* f, ptrdiff_t fStep, uint32 count,
                          uint32 t);
    // subRowTwo: b0 and b1 take the count terms as subRowOne with their own
    // factors f0 and f1; then b0 is scaled by *scale0 unless it is null,
    // and b1 takes one more term, b0 g.
    static void subRowTwo(double* b0, double* b1, const double* bq,
                          ptrdiff_t bStep, const double* f0, const double* f1,
                          ptrdiff_t fStep, uint32 count, const double* scale0,
                          double g, uint32 t);

    // The double at p as the first double of one aligned pair.
    static inline __m128d* cast_sse(double* p)
    {
        return reinterpret_cast<__m128d*>(p);
    }
    static inline const __m128d* cast_sse(const double* p)
    {
        return reinterpret_cast<const __m128d*>(p);
    }
};

#endif
