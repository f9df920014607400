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

void MatSse::scaleTo(double* a, const double* b, double* end, double c)
{
    const __m128d vc = _mm_set1_pd(c);
    do {
        *cast_sse(a) = _mm_mul_pd(*cast_sse(b), vc);
        a += 2;
        b += 2;
    } while (a < end);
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

void MatSse::add(double* a, const double* b, const double* end)
{
    while (b < end) {
        *cast_sse(a) = _mm_add_pd(*cast_sse(a), *cast_sse(b));
        a += 2;
        b += 2;
    }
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

void MatSse::mul(double* a, const double* b, const double* c, uint32 l,
                 uint32 m, uint32 n)
{
    uint32 t = ceil2(m); // stride of a and c
    uint32 u = ceil2(n); // stride of b
    double* sum = new double[t];
    double* sumEnd = sum + t;

    const double* bi = b;
    for (double* ai = a; ai < a + l * t; ai += t, bi += u) {
        scaleTo(sum, c, sumEnd, -bi[0]); // exact negation
        const double* cj = c + t;
        for (vuint32 j = 1; j < n; ++j, cj += t) {
            mulSub(sum, cj, sumEnd, bi[j]);
        }
        add(ai, sum, sumEnd);
    }

    delete[] sum;
}
