#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "matrix/MatMem.h"

namespace {

const uint32_t PAGE = 2097152; // doubles per arena page

bool inside(const double* p, const double* page)
{
    return p >= page && p < page + PAGE;
}

} // namespace

TEST(MatMem, BlocksFollowEachOtherOnOnePageAndAreAligned)
{
    MatMem mem;
    double* a = mem.allocate(6);
    double* b = mem.allocate(2);
    double* c = mem.allocate(4);
    EXPECT_EQ(a + 6, b);
    EXPECT_EQ(b + 2, c);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a) % 16);
}

TEST(MatMem, RestOfPageIsServedAndOneMoreTakesNewPage)
{
    MatMem mem;
    double* first = mem.allocate(PAGE - 4);
    double* rest = mem.allocate(4); // exactly the rest: stays on the page
    EXPECT_EQ(first + PAGE - 4, rest);

    double* next = mem.allocate(2); // the page is full: a new one
    EXPECT_FALSE(inside(next, first));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(next) % 16);

    double* whole = mem.allocate(PAGE); // does not fit beside 2 doubles
    EXPECT_FALSE(inside(whole, next));
    whole[0] = 1.0;
    whole[PAGE - 1] = 2.0;
    double* after = mem.allocate(2);
    EXPECT_FALSE(inside(after, whole));
}

TEST(MatMem, RequestLargerThanPageGetsArrayOfItsOwn)
{
    MatMem mem;
    double* small = mem.allocate(2);
    const uint32_t big = PAGE + 2;
    double* block = mem.allocate(big);
    for (uint32_t i = 0; i < big; ++i) block[i] = 1.0; // all of it usable
    EXPECT_FALSE(inside(block, small));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);

    // the current page stays in use
    EXPECT_EQ(small + 2, mem.allocate(2));
    EXPECT_EQ(1.0, block[big - 1]);
}

TEST(MatMem, ZeroedBlocksHoldPositiveZeroOnEveryPage)
{
    // a table of request sizes: small, the rest of a page, a whole page,
    // one larger than a page
    MatMem mem;
    const uint32_t sizes[] = {6, 2, PAGE - 8, 4, 2, PAGE, PAGE + 2, 10};
    for (uint32_t n : sizes) {
        double* block = mem.allocateZero(n);
        ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16) << n;
        for (uint32_t i = 0; i < n; ++i) {
            ASSERT_EQ(0u, std::signbit(block[i]) ? 1u : 0u) << n << " " << i;
            ASSERT_EQ(0.0, block[i]) << n << " " << i;
        }
        // scribble over it: a later block must not see any of this
        for (uint32_t i = 0; i < n; ++i) block[i] = -1.0;
    }
}

TEST(MatMem, ZeroedAndPlainBlocksShareOnePageInOrder)
{
    MatMem mem;
    double* a = mem.allocate(4);
    a[0] = a[1] = a[2] = a[3] = 7.0;
    double* b = mem.allocateZero(4);
    EXPECT_EQ(a + 4, b);
    EXPECT_EQ(0.0, b[3]);
    EXPECT_EQ(7.0, a[3]);
    EXPECT_EQ(b + 4, mem.allocate(2));
}
