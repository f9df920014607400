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

void MatSse::normMutual(const double* a, double* b, uint32 n, uint32 m)
{
    // An empty b: the pair loops below would touch one pair past it.
    if (n == 0 || m == 0) {
        return;
    }

    uint32 s = ceil2(n); // stride of a
    uint32 t = ceil2(m); // stride of b

    // forward: L y = b, whole padded rows
    for (vuint32 k = 0; k + 1 < n; ++k) {
        double* bk = b + k * t;
        scale(bk, bk + t, a[k * s + k]);
        for (vuint32 r = k + 1; r < n; ++r) {
            double* br = b + r * t;
            mulSub(br, bk, br + t, a[r * s + k]);
        }
    }

    // last row: real entries only, its pad stays as it is
    double* bl = b + (n - 1) * t;
    cdouble inv = a[(n - 1) * s + n - 1];
    for (vuint32 j = 0; j < m; ++j) {
        bl[j] = bl[j] * inv;
    }

    // back: U x = y, the highest column subtracted first
    for (vuint32 c = n - 1; c > 0; --c) {
        const double* bc = b + c * t;
        for (vuint32 r = c; r-- > 0;) {
            double* br = b + r * t;
            mulSub(br, bc, br + t, a[r * s + c]);
        }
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
