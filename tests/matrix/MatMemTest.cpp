#include <gtest/gtest.h>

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
