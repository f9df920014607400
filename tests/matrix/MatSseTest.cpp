#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "matrix/MatSse.h"

namespace {

// Bitwise equality, so that NaN == NaN and +0 != -0.
bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

// A scalar factorisation in the kernel's order, over the padded stride:
// the reference that the pair loops must reproduce bit for bit.
void refGaussLU(double* a, uint32_t n)
{
    uint32_t s = ceil2(n);
    if (n <= 1) {
        a[0] = 1.0 / a[0];
        return;
    }
    for (uint32_t k = 0; k + 1 < n; ++k) {
        double inv = 1.0 / a[k * s + k];
        a[k * s + k] = inv;
        for (uint32_t j = k + 1; j < s; ++j) {
            a[k * s + j] = a[k * s + j] * inv;
        }
        for (uint32_t r = k + 1; r < n; ++r) {
            double f = a[r * s + k];
            for (uint32_t j = k + 1; j < s; ++j) {
                a[r * s + j] = a[r * s + j] - a[k * s + j] * f;
            }
        }
    }
    a[(n - 1) * s + n - 1] = 1.0 / a[(n - 1) * s + n - 1];
}

// Diagonally dominant test block with a pad column holding pad.
void fillBlock(double* a, uint32_t n, double pad)
{
    uint32_t s = ceil2(n);
    for (uint32_t r = 0; r < n; ++r) {
        for (uint32_t k = 0; k < s; ++k) {
            a[r * s + k] = (k >= n) ? pad : (r == k) ? -(n + 1.5 + 0.1 * r)
                                                     : 1.0 / (1 + r + 2 * k);
        }
    }
}

// Values of both signs over forty binary orders of magnitude, so that any
// change in the order of an accumulation shows in the last bits.
struct Spread {
    uint64_t state;
    explicit Spread(uint64_t seed) : state(seed) {}
    double next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        double mant = 1.0 + static_cast<double>(state >> 11) * std::ldexp(1.0, -53);
        int exp = static_cast<int>((state >> 3) % 41) - 20;
        return ((state >> 2) & 1u) ? -std::ldexp(mant, exp) : std::ldexp(mant, exp);
    }
};

// a := a - b c in the designed order, element by element over the padded
// width: (-b[i][0]) c[0][k], then minus b[i][j] c[j][k] for j = 1 .. n-1,
// then added to a[i][k] once.
void refMul(double* a, const double* b, const double* c, uint32_t l,
            uint32_t m, uint32_t n)
{
    uint32_t t = ceil2(m);
    uint32_t u = ceil2(n);
    for (uint32_t i = 0; i < l; ++i) {
        for (uint32_t k = 0; k < t; ++k) {
            double sum = -b[i * u] * c[k];
            for (uint32_t j = 1; j < n; ++j) {
                sum = sum - b[i * u + j] * c[j * t + k];
            }
            a[i * t + k] = a[i * t + k] + sum;
        }
    }
}

// A^-1 b by the factors of refGaussLU, step by step over whole padded rows
// as the factorisation left them: forward row sweeps (the last row scaled
// over its m real entries only), then back sweeps from the highest column.
void refNormMutual(const double* a, double* b, uint32_t n, uint32_t m)
{
    uint32_t s = ceil2(n);
    uint32_t t = ceil2(m);
    for (uint32_t k = 0; k + 1 < n; ++k) {
        for (uint32_t j = 0; j < t; ++j) b[k * t + j] = b[k * t + j] * a[k * s + k];
        for (uint32_t r = k + 1; r < n; ++r) {
            for (uint32_t j = 0; j < t; ++j) {
                b[r * t + j] = b[r * t + j] - b[k * t + j] * a[r * s + k];
            }
        }
    }
    for (uint32_t j = 0; j < m; ++j) {
        b[(n - 1) * t + j] = b[(n - 1) * t + j] * a[(n - 1) * s + n - 1];
    }
    for (uint32_t c = n - 1; c > 0; --c) {
        for (uint32_t r = c; r-- > 0;) {
            for (uint32_t j = 0; j < t; ++j) {
                b[r * t + j] = b[r * t + j] - b[c * t + j] * a[r * s + c];
            }
        }
    }
}

} // namespace

TEST(MatSse, GaussLUOfTwoByTwoLeavesReciprocalPivotsAndFactors)
{
    alignas(16) double a[4] = {-2.0, 1.0, 1.0, -2.0};
    MatSse::gaussLU(a, 2);
    EXPECT_EQ(-0.5, a[0]);
    EXPECT_EQ(-0.5, a[1]);
    EXPECT_EQ(1.0, a[2]);
    EXPECT_EQ(1.0 / -1.5, a[3]);
    EXPECT_EQ(-2.0 / 3.0, a[3]);

    // the first column of the inverse
    alignas(16) double b[4] = {1.0, 0.0, 0.0, 0.0};
    MatSse::normMutual(a, b, 2, 1);
    EXPECT_EQ(-2.0 / 3.0, b[0]);
    EXPECT_EQ(-1.0 / 3.0, b[2]);
}

TEST(MatSse, SingleNodeStoresReciprocalAndLeavesPadOfLastRow)
{
    alignas(16) double a[2] = {4.0, 123.0};
    MatSse::gaussLU(a, 1);
    EXPECT_EQ(0.25, a[0]);
    EXPECT_EQ(123.0, a[1]);

    alignas(16) double b[4] = {1.0, 2.0, 3.0, 99.0};
    MatSse::normMutual(a, b, 1, 3);
    EXPECT_EQ(0.25, b[0]);
    EXPECT_EQ(0.5, b[1]);
    EXPECT_EQ(0.75, b[2]);
    EXPECT_EQ(99.0, b[3]);
}

TEST(MatSse, GaussLUMatchesScalarOrderIncludingPadColumn)
{
    for (uint32_t n : {2u, 3u, 4u, 7u, 31u, 32u}) {
        uint32_t size = n * ceil2(n);
        double* a = new double[size];
        double* ref = new double[size];
        fillBlock(a, n, 0.375);
        fillBlock(ref, n, 0.375);
        MatSse::gaussLU(a, n);
        refGaussLU(ref, n);
        for (uint32_t i = 0; i < size; ++i) {
            ASSERT_TRUE(same(ref[i], a[i])) << "n=" << n << " i=" << i;
        }
        delete[] a;
        delete[] ref;
    }
}

TEST(MatSse, PadColumnNeverReachesRealColumns)
{
    const uint32_t n = 3;
    alignas(16) double a[12];
    alignas(16) double c[12];
    fillBlock(a, n, 0.0);
    fillBlock(c, n, std::numeric_limits<double>::quiet_NaN());
    MatSse::gaussLU(a, n);
    MatSse::gaussLU(c, n);
    for (uint32_t r = 0; r < n; ++r) {
        for (uint32_t k = 0; k < n; ++k) {
            EXPECT_TRUE(same(a[r * 4 + k], c[r * 4 + k])) << r << "," << k;
        }
        EXPECT_TRUE(std::isnan(c[r * 4 + 3])); // the pad was updated
    }

    // the pad of row 0 is scaled along with the row
    fillBlock(a, n, 2.0);
    cdouble inv = 1.0 / a[0];
    MatSse::gaussLU(a, n);
    EXPECT_EQ(2.0 * inv, a[3]);

    // normMutual: pad entries of b do not reach its real columns
    alignas(16) double b1[12];
    alignas(16) double b2[12];
    for (uint32_t i = 0; i < 12; ++i) {
        b1[i] = b2[i] = (i % 4 == 3) ? 0.0 : 1.0 + i;
    }
    b2[3] = b2[7] = b2[11] = std::numeric_limits<double>::infinity();
    fillBlock(a, n, 0.0);
    MatSse::gaussLU(a, n);
    MatSse::normMutual(a, b1, n, 3);
    MatSse::normMutual(a, b2, n, 3);
    for (uint32_t i = 0; i < 12; ++i) {
        if (i % 4 != 3) {
            EXPECT_TRUE(same(b1[i], b2[i])) << i;
        }
    }
}

TEST(MatSse, NormMutualSolvesTheFactorisedSystem)
{
    // A x = b checked against the original block, with a tolerance.
    const uint32_t n = 5, m = 3;
    alignas(16) double a[30];
    alignas(16) double a0[30];
    alignas(16) double x[20];
    fillBlock(a, n, 0.0);
    fillBlock(a0, n, 0.0);
    for (uint32_t i = 0; i < 20; ++i) {
        x[i] = (i % 4 == 3) ? 0.0 : std::sin(1.0 + i);
    }
    alignas(16) double b[20];
    std::memcpy(b, x, sizeof(b));
    MatSse::gaussLU(a, n);
    MatSse::normMutual(a, x, n, m);
    for (uint32_t r = 0; r < n; ++r) {
        for (uint32_t j = 0; j < m; ++j) {
            double sum = 0.0;
            for (uint32_t k = 0; k < n; ++k) {
                sum += a0[r * 6 + k] * x[k * 4 + j];
            }
            EXPECT_NEAR(b[r * 4 + j], sum, 1e-14) << r << "," << j;
        }
    }
}

TEST(MatSse, NormMutualFollowsForwardThenBackOrder)
{
    const uint32_t n = 3;
    alignas(16) double a[12];
    fillBlock(a, n, 0.0);
    MatSse::gaussLU(a, n);
    alignas(16) double b[6] = {0.3, 0.0, 0.7, 0.0, 1.1, 0.0};
    MatSse::normMutual(a, b, n, 1);

    // y_r = (b_r - y_0 L[r][0] - ...) / p_r, x_r = y_r - x_(n-1) U - ...
    double y0 = 0.3 * a[0];
    double y1 = (0.7 - y0 * a[4]) * a[5];
    double y2 = ((1.1 - y0 * a[8]) - y1 * a[9]) * a[10];
    double x2 = y2;
    double x1 = y1 - x2 * a[6];
    double x0 = (y0 - x2 * a[2]) - x1 * a[1];
    EXPECT_EQ(x0, b[0]);
    EXPECT_EQ(x1, b[2]);
    EXPECT_EQ(x2, b[4]);
}

TEST(MatSse, NormMutualOfEmptyBlockTouchesNothing)
{
    alignas(16) double a[2] = {-2.0, 0.0};
    MatSse::gaussLU(a, 1);
    alignas(16) double guard[4] = {5.0, 6.0, 7.0, 8.0};
    MatSse::normMutual(a, guard, 1, 0);
    MatSse::normMutual(a, guard, 0, 2);
    EXPECT_EQ(5.0, guard[0]);
    EXPECT_EQ(6.0, guard[1]);
    EXPECT_EQ(7.0, guard[2]);
    EXPECT_EQ(8.0, guard[3]);
}

TEST(MatSse, MulWithOneInnerColumnUpdatesPadToo)
{
    // a (2 x 3, stride 4) -= b (2 x 1, stride 2) c (1 x 3, stride 4)
    alignas(16) double a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    alignas(16) double b[4] = {2.0, 0.0, -1.0, 0.0};
    alignas(16) double c[4] = {0.5, 1.5, 2.5, 3.5};
    MatSse::mul(a, b, c, 2, 3, 1);
    const double want[8] = {0.0, -1.0, -2.0, -3.0, 5.5, 7.5, 9.5, 11.5};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(want[i], a[i]) << i;
    }
}

TEST(MatSse, MulSumsTheProductsBeforeAddingOnce)
{
    // Term by term, 1 - 2^-54 - 2^-54 rounds twice to 1; summed first,
    // 1 + (-2^-54 - 2^-54) is exactly 1 - 2^-53.
    cdouble tiny = std::ldexp(1.0, -54);
    alignas(16) double a[2] = {1.0, 1.0};
    alignas(16) double b[2] = {tiny, tiny};
    alignas(16) double c[4] = {1.0, 1.0, 1.0, 1.0};
    MatSse::mul(a, b, c, 1, 2, 2);
    EXPECT_EQ(1.0 - std::ldexp(1.0, -53), a[0]);
    EXPECT_NE(1.0, a[0]);
}

TEST(MatSse, MulMatchesPerElementFormula)
{
    const uint32_t l = 3, m = 5, n = 4;
    alignas(16) double a[3 * 6], b[3 * 4], c[4 * 6], want[3 * 6];
    for (uint32_t i = 0; i < 18; ++i) want[i] = a[i] = std::cos(0.3 * i);
    for (uint32_t i = 0; i < 12; ++i) b[i] = std::sin(0.7 * i + 0.1);
    for (uint32_t i = 0; i < 24; ++i) c[i] = std::cos(1.3 * i + 0.2);
    for (uint32_t i = 0; i < l; ++i) {
        for (uint32_t k = 0; k < 6; ++k) {
            double sum = -b[i * 4] * c[k];
            for (uint32_t j = 1; j < n; ++j) {
                sum = sum - b[i * 4 + j] * c[j * 6 + k];
            }
            want[i * 6 + k] = want[i * 6 + k] + sum;
        }
    }
    MatSse::mul(a, b, c, l, m, n);
    for (uint32_t i = 0; i < 18; ++i) {
        EXPECT_TRUE(same(want[i], a[i])) << i;
    }
}

TEST(MatSse, MulWithNoRowsOrColumnsWritesNothing)
{
    alignas(16) double a[4] = {1, 2, 3, 4};
    alignas(16) double b[2] = {1, 1};
    alignas(16) double c[4] = {1, 1, 1, 1};
    MatSse::mul(a, b, c, 0, 2, 1);
    MatSse::mul(a, b, c, 2, 0, 1);
    EXPECT_EQ(1.0, a[0]);
    EXPECT_EQ(2.0, a[1]);
    EXPECT_EQ(3.0, a[2]);
    EXPECT_EQ(4.0, a[3]);
}

TEST(MatSse, InitWritesPairsAndNothingForEmptyRange)
{
    alignas(16) double a[6] = {1, 2, 3, 4, 5, 6};
    MatSse::init(a, a, 9.0);
    EXPECT_EQ(1.0, a[0]);
    MatSse::init(a, a + 4, -0.0);
    EXPECT_TRUE(same(-0.0, a[0]));
    EXPECT_TRUE(same(-0.0, a[3]));
    EXPECT_EQ(5.0, a[4]);
}

TEST(MatSse, MulSubProcessesFirstPairBeforeTestingEnd)
{
    alignas(16) double a[4] = {1, 2, 3, 4};
    alignas(16) double b[4] = {1, 1, 1, 1};
    MatSse::mulSub(a, b, a, 0.5); // end == a: still one pair
    EXPECT_EQ(0.5, a[0]);
    EXPECT_EQ(1.5, a[1]);
    EXPECT_EQ(3.0, a[2]);
    MatSse::mulSub(a, b, a + 4, 2.0);
    EXPECT_EQ(-1.5, a[0]);
    EXPECT_EQ(2.0, a[3]);
}

TEST(MatSse, ZeroPivotSpreadsInfinityAndNaNUnreported)
{
    // row 0: +0, 0, -2 and a zero pad
    alignas(16) double a[12] = {0.0, 0.0, -2.0, 0.0, 1.0, -3.0, 1.0, 0.0,
                                1.0, 1.0, -3.0, 0.0};
    MatSse::gaussLU(a, 3);
    cdouble inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(inf, a[0]);
    EXPECT_TRUE(std::isnan(a[1]));
    EXPECT_EQ(-inf, a[2]);
    EXPECT_TRUE(std::isnan(a[3]));
    EXPECT_TRUE(std::isnan(a[5])); // spread into the next row
}

TEST(MatSse, MulMatchesScalarOrderBitForBitOverAwkwardSizes)
{
    // sizes around the tile of two rows and eight columns, and the clot
    // sizes of the reduction (1, 31, 32, 33)
    const uint32_t rows[] = {1, 2, 3, 5, 31, 32, 33};
    const uint32_t cols[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33};
    const uint32_t inner[] = {1, 2, 3, 8, 31, 33};
    const uint32_t guard = 4; // doubles past the end of a that must not change
    Spread spread(12345);
    for (uint32_t l : rows) {
        for (uint32_t m : cols) {
            for (uint32_t n : inner) {
                uint32_t sizeA = l * ceil2(m);
                uint32_t sizeB = l * ceil2(n);
                uint32_t sizeC = n * ceil2(m);
                double* a = new double[sizeA + guard];
                double* want = new double[sizeA + guard];
                double* b = new double[sizeB];
                double* c = new double[sizeC];
                for (uint32_t i = 0; i < sizeA + guard; ++i) {
                    a[i] = want[i] = spread.next();
                }
                for (uint32_t i = 0; i < sizeB; ++i) b[i] = spread.next();
                for (uint32_t i = 0; i < sizeC; ++i) c[i] = spread.next();

                MatSse::mul(a, b, c, l, m, n);
                refMul(want, b, c, l, m, n);
                for (uint32_t i = 0; i < sizeA + guard; ++i) {
                    ASSERT_TRUE(same(want[i], a[i]))
                        << "l=" << l << " m=" << m << " n=" << n << " i=" << i;
                }
                delete[] a;
                delete[] want;
                delete[] b;
                delete[] c;
            }
        }
    }
}

TEST(MatSse, NormMutualMatchesScalarOrderBitForBitOverAwkwardSizes)
{
    const uint32_t sizes[] = {1, 2, 3, 5, 8, 9, 31, 32, 33};
    const uint32_t cols[] = {1, 2, 3, 7, 8, 9, 16, 17, 31, 32, 33};
    const uint32_t guard = 4; // doubles past the end of b that must not change
    Spread spread(777);
    for (uint32_t n : sizes) {
        uint32_t sizeA = n * ceil2(n);
        double* a = new double[sizeA];
        fillBlock(a, n, 0.5);
        MatSse::gaussLU(a, n);
        for (uint32_t m : cols) {
            uint32_t sizeB = n * ceil2(m);
            double* b = new double[sizeB + guard];
            double* want = new double[sizeB + guard];
            for (uint32_t i = 0; i < sizeB + guard; ++i) {
                b[i] = want[i] = spread.next();
            }
            MatSse::normMutual(a, b, n, m);
            refNormMutual(a, want, n, m);
            for (uint32_t i = 0; i < sizeB + guard; ++i) {
                ASSERT_TRUE(same(want[i], b[i])) << "n=" << n << " m=" << m << " i=" << i;
            }
            delete[] b;
            delete[] want;
        }
        delete[] a;
    }
}
