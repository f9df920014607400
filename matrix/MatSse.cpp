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

void MatSse::mulRows2x8(double* a0, double* a1, const double* b0,
                        const double* b1, const double* c, uint32 t, uint32 n)
{
    // j = 0: the products with -b[i][0] start the sums (exact negation)
    const __m128d n0 = _mm_set1_pd(-b0[0]);
    const __m128d n1 = _mm_set1_pd(-b1[0]);
    __m128d c0 = *cast_sse(c);
    __m128d c1 = *cast_sse(c + 2);
    __m128d c2 = *cast_sse(c + 4);
    __m128d c3 = *cast_sse(c + 6);
    __m128d s00 = _mm_mul_pd(c0, n0); // row 0, columns 0-1 of the block
    __m128d s01 = _mm_mul_pd(c1, n0);
    __m128d s02 = _mm_mul_pd(c2, n0);
    __m128d s03 = _mm_mul_pd(c3, n0);
    __m128d s10 = _mm_mul_pd(c0, n1); // row 1
    __m128d s11 = _mm_mul_pd(c1, n1);
    __m128d s12 = _mm_mul_pd(c2, n1);
    __m128d s13 = _mm_mul_pd(c3, n1);

    // j = 1 .. n-1: each product subtracted in turn
    const double* cj = c + t;
    for (vuint32 j = 1; j < n; ++j, cj += t) {
        const __m128d v0 = _mm_set1_pd(b0[j]);
        const __m128d v1 = _mm_set1_pd(b1[j]);
        c0 = *cast_sse(cj);
        c1 = *cast_sse(cj + 2);
        c2 = *cast_sse(cj + 4);
        c3 = *cast_sse(cj + 6);
        s00 = _mm_sub_pd(s00, _mm_mul_pd(c0, v0));
        s01 = _mm_sub_pd(s01, _mm_mul_pd(c1, v0));
        s02 = _mm_sub_pd(s02, _mm_mul_pd(c2, v0));
        s03 = _mm_sub_pd(s03, _mm_mul_pd(c3, v0));
        s10 = _mm_sub_pd(s10, _mm_mul_pd(c0, v1));
        s11 = _mm_sub_pd(s11, _mm_mul_pd(c1, v1));
        s12 = _mm_sub_pd(s12, _mm_mul_pd(c2, v1));
        s13 = _mm_sub_pd(s13, _mm_mul_pd(c3, v1));
    }

    // each sum added to a once
    *cast_sse(a0) = _mm_add_pd(*cast_sse(a0), s00);
    *cast_sse(a0 + 2) = _mm_add_pd(*cast_sse(a0 + 2), s01);
    *cast_sse(a0 + 4) = _mm_add_pd(*cast_sse(a0 + 4), s02);
    *cast_sse(a0 + 6) = _mm_add_pd(*cast_sse(a0 + 6), s03);
    *cast_sse(a1) = _mm_add_pd(*cast_sse(a1), s10);
    *cast_sse(a1 + 2) = _mm_add_pd(*cast_sse(a1 + 2), s11);
    *cast_sse(a1 + 4) = _mm_add_pd(*cast_sse(a1 + 4), s12);
    *cast_sse(a1 + 6) = _mm_add_pd(*cast_sse(a1 + 6), s13);
}

void MatSse::mulRows2x2(double* a0, double* a1, const double* b0,
                        const double* b1, const double* c, uint32 t, uint32 n)
{
    const __m128d c0 = *cast_sse(c);
    __m128d s0 = _mm_mul_pd(c0, _mm_set1_pd(-b0[0]));
    __m128d s1 = _mm_mul_pd(c0, _mm_set1_pd(-b1[0]));
    const double* cj = c + t;
    for (vuint32 j = 1; j < n; ++j, cj += t) {
        const __m128d cc = *cast_sse(cj);
        s0 = _mm_sub_pd(s0, _mm_mul_pd(cc, _mm_set1_pd(b0[j])));
        s1 = _mm_sub_pd(s1, _mm_mul_pd(cc, _mm_set1_pd(b1[j])));
    }
    *cast_sse(a0) = _mm_add_pd(*cast_sse(a0), s0);
    *cast_sse(a1) = _mm_add_pd(*cast_sse(a1), s1);
}

void MatSse::mulRow1x8(double* a0, const double* b0, const double* c,
                       uint32 t, uint32 n)
{
    const __m128d n0 = _mm_set1_pd(-b0[0]);
    __m128d s0 = _mm_mul_pd(*cast_sse(c), n0);
    __m128d s1 = _mm_mul_pd(*cast_sse(c + 2), n0);
    __m128d s2 = _mm_mul_pd(*cast_sse(c + 4), n0);
    __m128d s3 = _mm_mul_pd(*cast_sse(c + 6), n0);
    const double* cj = c + t;
    for (vuint32 j = 1; j < n; ++j, cj += t) {
        const __m128d v0 = _mm_set1_pd(b0[j]);
        s0 = _mm_sub_pd(s0, _mm_mul_pd(*cast_sse(cj), v0));
        s1 = _mm_sub_pd(s1, _mm_mul_pd(*cast_sse(cj + 2), v0));
        s2 = _mm_sub_pd(s2, _mm_mul_pd(*cast_sse(cj + 4), v0));
        s3 = _mm_sub_pd(s3, _mm_mul_pd(*cast_sse(cj + 6), v0));
    }
    *cast_sse(a0) = _mm_add_pd(*cast_sse(a0), s0);
    *cast_sse(a0 + 2) = _mm_add_pd(*cast_sse(a0 + 2), s1);
    *cast_sse(a0 + 4) = _mm_add_pd(*cast_sse(a0 + 4), s2);
    *cast_sse(a0 + 6) = _mm_add_pd(*cast_sse(a0 + 6), s3);
}

void MatSse::mulRow1x2(double* a0, const double* b0, const double* c,
                       uint32 t, uint32 n)
{
    __m128d s0 = _mm_mul_pd(*cast_sse(c), _mm_set1_pd(-b0[0]));
    const double* cj = c + t;
    for (vuint32 j = 1; j < n; ++j, cj += t) {
        s0 = _mm_sub_pd(s0, _mm_mul_pd(*cast_sse(cj), _mm_set1_pd(b0[j])));
    }
    *cast_sse(a0) = _mm_add_pd(*cast_sse(a0), s0);
}

void MatSse::mul(double* a, const double* b, const double* c, uint32 l,
                 uint32 m, uint32 n)
{
    uint32 t = ceil2(m);   // stride of a and c
    uint32 u = ceil2(n);   // stride of b
    uint32 t8 = t & ~7u;   // columns covered by whole blocks of eight

    // two rows of a at a time: blocks of eight columns, then single pairs
    vuint32 i = 0;
    for (; i + 1 < l; i += 2) {
        double* a0 = a + i * t;      // rows i and i + 1 of a
        double* a1 = a0 + t;
        const double* b0 = b + i * u; // rows i and i + 1 of b
        const double* b1 = b0 + u;
        vuint32 k = 0;
        for (; k < t8; k += 8) {
            mulRows2x8(a0 + k, a1 + k, b0, b1, c + k, t, n);
        }
        for (; k < t; k += 2) {
            mulRows2x2(a0 + k, a1 + k, b0, b1, c + k, t, n);
        }
    }

    // the last row of an odd count
    if (i < l) {
        double* a0 = a + i * t;
        const double* b0 = b + i * u;
        vuint32 k = 0;
        for (; k < t8; k += 8) {
            mulRow1x8(a0 + k, b0, c + k, t, n);
        }
        for (; k < t; k += 2) {
            mulRow1x2(a0 + k, b0, c + k, t, n);
        }
    }
}
