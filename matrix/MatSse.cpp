// Dense kernels on aligned pairs of doubles: row updates, the in-place LU
// factorisation of a self block, the solve against its factors and the
// block product of the Schur complement.
#include "matrix/MatSse.h"

void MatSse::init(double* a, double* end, double v)
{
    const __m128d vv = _mm_set1_pd(v);
    while (a < end) {
        *cast_sse(a) = vv;
        a += 2;
    }
}

void MatSse::scale(double* a, double* end, double c)
{
    const __m128d vc = _mm_set1_pd(c);
    do {
        *cast_sse(a) = _mm_mul_pd(*cast_sse(a), vc);
        a += 2;
    } while (a < end);
}

void MatSse::mulSub(double* a, const double* b, double* end, double c)
{
    const __m128d vc = _mm_set1_pd(c);
    do {
        *cast_sse(a) = _mm_sub_pd(*cast_sse(a), _mm_mul_pd(*cast_sse(b), vc));
        a += 2;
        b += 2;
    } while (a < end);
}

void MatSse::scale(double* a, double c, uint32 s, uint32 n)
{
    vuint32 j = s;
    if (j & 1u) { // odd start: one scalar step brings the pairs onto 16 bytes
        a[j] = a[j] * c;
        ++j;
    }
    if (j < n) {
        scale(a + j, a + n, c);
    }
}

void MatSse::mulSub(double* a, const double* b, double c, uint32 s, uint32 n)
{
    vuint32 j = s;
    if (j & 1u) {
        a[j] = a[j] - b[j] * c;
        ++j;
    }
    if (j < n) {
        mulSub(a + j, b + j, a + n, c);
    }
}

void MatSse::gaussLU(double* a, uint32 n)
{
    if (n <= 1) {
        a[0] = 1.0 / a[0];
        return;
    }

    uint32 s = ceil2(n); // row stride
    for (vuint32 k = 0; k + 1 < n; ++k) {
        double* rowK = a + k * s;
        cdouble inv = 1.0 / rowK[k];
        rowK[k] = inv;
        scale(rowK, inv, k + 1, s); // row k of U, right of the diagonal

        for (vuint32 r = k + 1; r < n; ++r) {
            double* rowR = a + r * s;
            mulSub(rowR, rowK, rowR[k], k + 1, s); // rowR[k] stays: L[r][k]
        }
    }
    a[(n - 1) * s + n - 1] = 1.0 / a[(n - 1) * s + n - 1];
}

namespace {

// Tiles of the substitutions: P pairs (2P columns) of one or two rows of b,
// kept in registers while every term is subtracted in its turn. bq: the
// same columns of the first row whose multiple is subtracted; bStep: from
// one such row to the next (negative when walking up); f0, f1: the first
// factors of the two rows, fStep apart from one term to the next.
template <int P>
struct SubTile {
    __m128d s[P];

    void load(const double* br)
    {
#pragma GCC unroll 4
        for (int p = 0; p < P; ++p) s[p] = _mm_load_pd(br + 2 * p);
    }
    void store(double* br) const
    {
#pragma GCC unroll 4
        for (int p = 0; p < P; ++p) _mm_store_pd(br + 2 * p, s[p]);
    }
    // s = s - row * f, row being P pairs in memory
    void subRow(const double* row, double f)
    {
        const __m128d v = _mm_set1_pd(f);
#pragma GCC unroll 4
        for (int p = 0; p < P; ++p) {
            s[p] = _mm_sub_pd(s[p], _mm_mul_pd(_mm_load_pd(row + 2 * p), v));
        }
    }
    // s = s - o * f, o another tile in registers
    void subTile(const SubTile& o, double f)
    {
        const __m128d v = _mm_set1_pd(f);
#pragma GCC unroll 4
        for (int p = 0; p < P; ++p) s[p] = _mm_sub_pd(s[p], _mm_mul_pd(o.s[p], v));
    }
    void scale(double f)
    {
        const __m128d v = _mm_set1_pd(f);
#pragma GCC unroll 4
        for (int p = 0; p < P; ++p) s[p] = _mm_mul_pd(s[p], v);
    }
};

// One row: br -= bq f0 + ... over count terms, in that order.
template <int P>
inline void subOne(double* br, const double* bq, ptrdiff_t bStep,
                   const double* f0, ptrdiff_t fStep, uint32 count)
{
    SubTile<P> t0;
    t0.load(br);
    for (vuint32 q = 0; q < count; ++q, bq += bStep, f0 += fStep) {
        t0.subRow(bq, *f0);
    }
    t0.store(br);
}

// Two rows sharing their first count terms, then the second row takes the
// first, finished, as its next term: b0 -= (bq f0 + ...) then b0 *= scale0
// when scale0 is given; b1 -= (bq f1 + ...), then b1 -= b0 g. The second
// row is stored as it stands (its own scaling, if any, follows later).
template <int P>
inline void subTwo(double* b0, double* b1, const double* bq, ptrdiff_t bStep,
                   const double* f0, const double* f1, ptrdiff_t fStep,
                   uint32 count, const double* scale0, double g)
{
    SubTile<P> t0;
    SubTile<P> t1;
    t0.load(b0);
    t1.load(b1);
    for (vuint32 q = 0; q < count; ++q, bq += bStep, f0 += fStep, f1 += fStep) {
        t0.subRow(bq, *f0);
        t1.subRow(bq, *f1);
    }
    if (scale0) {
        t0.scale(*scale0);
    }
    t0.store(b0);
    t1.subTile(t0, g);
    t1.store(b1);
}

} // namespace

void MatSse::subRowOne(double* br, const double* bq, ptrdiff_t bStep,
                       const double* f, ptrdiff_t fStep, uint32 count, uint32 t)
{
    uint32 t8 = t & ~7u; // columns covered by whole tiles of eight
    vuint32 k = 0;
    for (; k < t8; k += 8) {
        subOne<4>(br + k, bq + k, bStep, f, fStep, count);
    }
    for (; k < t; k += 2) {
        subOne<1>(br + k, bq + k, bStep, f, fStep, count);
    }
}

void MatSse::subRowTwo(double* b0, double* b1, const double* bq,
                       ptrdiff_t bStep, const double* f0, const double* f1,
                       ptrdiff_t fStep, uint32 count, const double* scale0,
                       double g, uint32 t)
{
    uint32 t8 = t & ~7u;
    vuint32 k = 0;
    for (; k < t8; k += 8) {
        subTwo<4>(b0 + k, b1 + k, bq + k, bStep, f0, f1, fStep, count, scale0, g);
    }
    for (; k < t; k += 2) {
        subTwo<1>(b0 + k, b1 + k, bq + k, bStep, f0, f1, fStep, count, scale0, g);
    }
}

void MatSse::normMutual(const double* a, double* b, uint32 n, uint32 m)
{
    // An empty b: the pair loops below would touch one pair past it.
    if (n == 0 || m == 0) {
        return;
    }

    uint32 s = ceil2(n); // stride of a
    uint32 t = ceil2(m); // stride of b
    ptrdiff_t st = static_cast<ptrdiff_t>(t);

    // Rows are completed two at a time, their tiles summed in registers;
    // every element still receives the same operations in the same order
    // as when whole rows are swept step by step.

    // forward: L y = b over whole padded rows; y_r = ((b_r - y_0 L[r][0])
    // - ... - y_(r-1) L[r][r-1]) * (1/p_r), the last row not yet scaled
    vuint32 r = 0;
    for (; r + 1 < n; r += 2) {
        const double* a0 = a + r * s; // L[r][..], 1/p_r on the diagonal
        const double* a1 = a0 + s;    // L[r+1][..]
        double* b0 = b + r * t;
        double* b1 = b0 + t;
        subRowTwo(b0, b1, b, st, a0, a1, 1, r, a0 + r, a1[r], t);
        if (r + 2 < n) {
            scale(b1, b1 + t, a1[r + 1]);
        }
    }
    if (r < n) { // the last row alone
        subRowOne(b + r * t, b, st, a + r * s, 1, r, t);
    }

    // last row: scaled over its real entries only, its pad staying as it is
    double* bl = b + (n - 1) * t;
    cdouble inv = a[(n - 1) * s + n - 1];
    for (vuint32 j = 0; j < m; ++j) {
        bl[j] = bl[j] * inv;
    }

    // back: U x = y; x_r = ((y_r - x_(n-1) U[r][n-1]) - ...) - x_(r+1)
    // U[r][r+1], the highest column first; rows r and r - 1 together
    vuint32 hi = n - 1; // rows below hi are still to do
    for (; hi >= 2; hi -= 2) {
        uint32 r1 = hi - 1; // the higher row of the two
        const double* a1 = a + r1 * s;
        const double* a0 = a1 - s;
        double* b1 = b + r1 * t;
        double* b0 = b1 - t;
        subRowTwo(b1, b0, bl, -st, a1 + n - 1, a0 + n - 1, -1, n - 1 - r1,
                  nullptr, a0[r1], t);
    }
    if (hi == 1) { // row 0 alone
        subRowOne(b, bl, -st, a + n - 1, -1, n - 1, t);
    }
}

namespace {

// The block product on one tile of a: R rows (1 or 2) by P pairs of
// columns, the sums kept in registers. Each element is summed as
// ((-b[r][0] c[0][k]) - b[r][1] c[1][k]) - ... over the n >= 1 terms and
// added to a[r][k] once. a: first element of the tile (row stride t);
// b: row i of b (row stride u); c: column k of row 0 of c (row stride t).
template <int R, int P>
inline void mulTile(double* a, const double* b, const double* c, uint32 t,
                    uint32 u, uint32 n)
{
    // j = 0: the products with -b[r][0] start the sums (exact negation)
    __m128d s[R][P];
#pragma GCC unroll 2
    for (int r = 0; r < R; ++r) {
        const __m128d v = _mm_set1_pd(-b[r * u]);
#pragma GCC unroll 4
        for (int p = 0; p < P; ++p) s[r][p] = _mm_mul_pd(_mm_load_pd(c + 2 * p), v);
    }

    // j = 1 .. n-1: each product subtracted in turn
    const double* cj = c + t;
    for (vuint32 j = 1; j < n; ++j, cj += t) {
        __m128d cc[P];
#pragma GCC unroll 4
        for (int p = 0; p < P; ++p) cc[p] = _mm_load_pd(cj + 2 * p);
#pragma GCC unroll 2
        for (int r = 0; r < R; ++r) {
            const __m128d v = _mm_set1_pd(b[r * u + j]);
#pragma GCC unroll 4
            for (int p = 0; p < P; ++p) s[r][p] = _mm_sub_pd(s[r][p], _mm_mul_pd(cc[p], v));
        }
    }

    // each sum added to a once
#pragma GCC unroll 2
    for (int r = 0; r < R; ++r) {
        double* ar = a + r * t;
#pragma GCC unroll 4
        for (int p = 0; p < P; ++p) {
            _mm_store_pd(ar + 2 * p, _mm_add_pd(_mm_load_pd(ar + 2 * p), s[r][p]));
        }
    }
}

} // namespace

void MatSse::mul(double* a, const double* b, const double* c, uint32 l,
                 uint32 m, uint32 n)
{
    uint32 t = ceil2(m);   // stride of a and c
    uint32 u = ceil2(n);   // stride of b
    uint32 t8 = t & ~7u;   // columns covered by whole blocks of eight

    // two rows of a at a time: blocks of eight columns, then single pairs
    vuint32 i = 0;
    for (; i + 1 < l; i += 2) {
        double* ai = a + i * t;       // rows i and i + 1 of a
        const double* bi = b + i * u; // rows i and i + 1 of b
        vuint32 k = 0;
        for (; k < t8; k += 8) {
            mulTile<2, 4>(ai + k, bi, c + k, t, u, n);
        }
        for (; k < t; k += 2) {
            mulTile<2, 1>(ai + k, bi, c + k, t, u, n);
        }
    }

    // the last row of an odd count
    if (i < l) {
        double* ai = a + i * t;
        const double* bi = b + i * u;
        vuint32 k = 0;
        for (; k < t8; k += 8) {
            mulTile<1, 4>(ai + k, bi, c + k, t, u, n);
        }
        for (; k < t; k += 2) {
            mulTile<1, 1>(ai + k, bi, c + k, t, u, n);
        }
    }
}
