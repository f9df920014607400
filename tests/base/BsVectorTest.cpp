#include <gtest/gtest.h>

#include <vector>

#include "base/BsVector.h"

namespace {

void fill(BsVector<int>& v, std::initializer_list<int> values)
{
    v.clear();
    for (int x : values) {
        v.append() = x;
    }
}

std::vector<int> contents(const BsVector<int>& v)
{
    return std::vector<int>(v.getData(), v.getEnd());
}

} // namespace

TEST(BsVector, CapacityIsRoundedUpToFour)
{
    BsVector<int> a(5);
    EXPECT_EQ(0u, a.size());
    BsVector<int> b(1024);
    int* start = b.access();
    b.append(1024);
    EXPECT_EQ(start, b.access()) << "1024 elements fit a capacity of 1024";
    // capacity is observable through when append reallocates
    int* before = a.access();
    for (int i = 0; i < 8; ++i) {
        a.append() = i;
    }
    EXPECT_EQ(before, a.access()) << "eight elements fit a capacity of 8";
    a.append() = 8;
    EXPECT_NE(before, a.access());
}

TEST(BsVector, AppendDoublesAFullVectorAndKeepsOrder)
{
    BsVector<int> v(8);
    for (int i = 0; i < 8; ++i) {
        v.append() = 10 * i;
    }
    int* old = v.access();
    v.append() = 80;
    EXPECT_NE(old, v.access());
    ASSERT_EQ(9u, v.size());
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(10 * i, v[i]);
    }
    // capacity is now 16: seven more appends allocate nothing
    int* grown = v.access();
    for (int i = 9; i < 16; ++i) {
        v.append() = 10 * i;
    }
    EXPECT_EQ(grown, v.access());
}

TEST(BsVector, AppendManyWithinCapacityAllocatesNothing)
{
    BsVector<int> v(8);
    fill(v, {1, 2, 3, 4});
    int* old = v.access();
    int* p = v.append(3);
    EXPECT_EQ(old, v.access());
    EXPECT_EQ(old + 4, p);
    EXPECT_EQ(7u, v.size());
}

TEST(BsVector, AppendManyGrowsToOldCapacityPlusNewSize)
{
    BsVector<int> v(16);
    for (int i = 0; i < 14; ++i) {
        v.append() = i;
    }
    int* p = v.append(4); // 14 + 4 = 18 > 16: capacity (18 + 16) & ~3 = 32
    EXPECT_EQ(v.access() + 14, p);
    EXPECT_EQ(18u, v.size());
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(i, v[i]);
    }
    int* grown = v.access();
    v.append(14); // 32 fits without a new array
    EXPECT_EQ(grown, v.access());
}

TEST(BsVector, InsertSortKeepsDistinctAscendingValues)
{
    struct Case {
        int value;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {5, {2, 5, 9}},
        {7, {2, 5, 7, 9}},
        {10, {2, 5, 9, 10}},
        {1, {1, 2, 5, 9}},
        {9, {2, 5, 9}},
        {-3, {-3, 2, 5, 9}},
    };
    for (const Case& c : cases) {
        BsVector<int> v(4);
        fill(v, {2, 5, 9});
        v.insertSort(c.value);
        EXPECT_EQ(c.expected, contents(v)) << "insert " << c.value;
    }
    BsVector<int> empty(4);
    empty.insertSort(3);
    EXPECT_EQ(std::vector<int>({3}), contents(empty));
}

TEST(BsVector, MergeSortCollapsesOnlyEqualHeads)
{
    struct Case {
        std::vector<int> a, b, expected;
    };
    const Case cases[] = {
        {{1, 3, 5}, {2, 3, 6}, {1, 2, 3, 5, 6}},
        {{1, 1}, {1}, {1, 1}},
        {{}, {4}, {4}},
        {{4}, {}, {4}},
        {{-5, 0, 7}, {-6, 8, 9}, {-6, -5, 0, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        BsVector<int> a(4), b(4), out(4);
        for (int x : c.a) a.append() = x;
        for (int x : c.b) b.append() = x;
        out.append() = 99; // the target is cleared first
        out.mergeSort(a, b);
        EXPECT_EQ(c.expected, contents(out));
    }
}

TEST(BsVector, RemoveKeepsOrder)
{
    BsVector<int> v(4);
    fill(v, {7, 8, 9});
    v.remove(0);
    EXPECT_EQ(std::vector<int>({8, 9}), contents(v));
}

TEST(BsVector, ClearKeepsStorage)
{
    BsVector<int> v(4);
    fill(v, {1, 2, 3, 4, 5, 6, 7, 8});
    int* old = v.access();
    v.clear();
    EXPECT_EQ(0u, v.size());
    for (int i = 0; i < 8; ++i) {
        v.append() = i;
    }
    EXPECT_EQ(old, v.access());
    v.deduct();
    v.deduct(2);
    EXPECT_EQ(5u, v.size());
}

TEST(BsVectorDeathTest, RemovePastTheEndAborts)
{
    BsVector<int> v(4);
    fill(v, {1, 2, 3});
    EXPECT_DEATH(v.remove(3), "n < size_");
}
