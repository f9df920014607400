/*
 * Checks BsVector's capacity rules by watching when access() changes. The constructor rounds
 * capacity up to a multiple of four; append doubles a full vector, and append(n) grows to the old
 * capacity plus the new size. appendFor grows a full vector by what the caller asks for, and a
 * vector built with capacity 0 allocates on first growth. The tests also check the ordering of
 * insertSort and mergeSort, remove, clear and deduct, and that remove past the end aborts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/BsVector.h"

namespace {

// Clears first, so a vector can be refilled without its old elements; append() gives the new slot,
// which takes each value.
void fill(BsVector<int>& v, std::initializer_list<int> values)
{
    v.clear();
    for (int x : values) {
        v.append() = x;
    }
}

// Copies the range from getData to getEnd into a std::vector, so whole contents compare in one
// EXPECT_EQ.
std::vector<int> contents(const BsVector<int>& v)
{
    return std::vector<int>(v.getData(), v.getEnd());
}

} // namespace

TEST(BsVector, CapacityIsRoundedUpToFour)
{
    // A requested capacity of 5 becomes 8, which the appends below make visible.
    BsVector<int> a(5);
    EXPECT_EQ(0u, a.size());
    BsVector<int> b(1024);
    int* start = b.access();
    // append(1024) adds 1024 elements at once; exactly filling the capacity does not reallocate.
    b.append(1024);
    EXPECT_EQ(start, b.access()) << "1024 elements fit a capacity of 1024";
    // capacity is observable through when append reallocates
    int* before = a.access();
    for (int i = 0; i < 8; ++i) {
        a.append() = i;
    }
    EXPECT_EQ(before, a.access()) << "eight elements fit a capacity of 8";
    // The ninth element exceeds capacity 8, so the storage moves.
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
    // append(n) returns a pointer to the first of the n new slots, here just past the four filled
    // ones.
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

TEST(BsVector, AppendForGrowsAFullVectorToWhatTheCallerNeeds)
{
    BsVector<int> v(8);
    for (int i = 0; i < 8; ++i) {
        v.appendFor(100) = i; // room left: no growth, whatever more says
    }
    EXPECT_TRUE(v.isFull());
    v.appendFor(5) = 8; // full: room for 8 + 5 = 13, rounded up to 16
    EXPECT_FALSE(v.isFull());
    for (int i = 9; i < 16; ++i) {
        v.append() = i;
    }
    EXPECT_TRUE(v.isFull()) << "capacity 16, not twice 8 plus the doubling of append";
    ASSERT_EQ(16u, v.size());
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(i, v[i]);
    }
    BsVector<int> empty(0);
    empty.appendFor(1) = 7; // without storage: room for ceil4(1)
    EXPECT_EQ(7, empty[0]);
    EXPECT_FALSE(empty.isFull());
}

TEST(BsVector, InsertSortKeepsDistinctAscendingValues)
{
    struct Case {
        int value;
        std::vector<int> expected;
    };
    // Covers a value between others, a duplicate (9, not added again), a new smallest and a new
    // largest value, and a negative value.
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
    // Equal heads give one element, but repeats inside one input survive: {1, 1} merged with {1}
    // gives {1, 1}.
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
    // Removing index 0 shifts the later elements down.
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
    // deduct() drops one element and deduct(2) two more: 8 - 1 - 2 = 5.
    v.deduct();
    v.deduct(2);
    EXPECT_EQ(5u, v.size());
}

TEST(BsVector, VectorBuiltWithoutStorageTakesItOnFirstGrowth)
{
    // capacity 0: nothing allocated until the first append
    BsVector<int> a(0);
    EXPECT_EQ(0u, a.size());
    EXPECT_EQ(nullptr, a.getData());
    a.clear();
    EXPECT_EQ(nullptr, a.append(0)) << "adding nothing allocates nothing";
    a.append() = 0;
    int* first = a.access();
    ASSERT_NE(nullptr, first);
    for (int i = 1; i < 4; ++i) {
        a.append() = i;
    }
    EXPECT_EQ(first, a.access()) << "the first growth gives room for 4";
    a.append() = 4;
    EXPECT_NE(first, a.access());
    EXPECT_EQ(std::vector<int>({0, 1, 2, 3, 4}), contents(a));

    // many at once: room for ceil4(n), then the usual growth rule
    BsVector<int> b(0);
    // On a vector without storage, append(3) returns the start of the new storage, and the three
    // slots are written through that pointer.
    int* p = b.append(3);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(b.access(), p);
    EXPECT_EQ(3u, b.size());
    p[0] = 5;
    p[1] = 6;
    p[2] = 7;
    int* grown = b.access();
    b.append() = 8;
    EXPECT_EQ(grown, b.access()) << "3 elements took room for 4";
    b.append() = 9;
    EXPECT_EQ(std::vector<int>({5, 6, 7, 8, 9}), contents(b));

    // the sorts start from an empty vector without storage too
    BsVector<int> c(0);
    // insertSort and mergeSort must allocate for themselves, since these targets start without
    // storage.
    c.insertSort(3);
    EXPECT_EQ(std::vector<int>({3}), contents(c));
    BsVector<int> x(4);
    BsVector<int> y(4);
    fill(x, {1, 3});
    fill(y, {2});
    BsVector<int> d(0);
    d.mergeSort(x, y);
    EXPECT_EQ(std::vector<int>({1, 2, 3}), contents(d));
}

TEST(BsVector, ReserveGivesRoomOnlyToAVectorWithoutStorage)
{
    BsVector<int> v(0);
    v.reserve(0);
    EXPECT_EQ(nullptr, v.getData()) << "room for nothing allocates nothing";
    v.reserve(10); // room for 12
    int* room = v.access();
    ASSERT_NE(nullptr, room);
    for (int i = 0; i < 12; ++i) {
        v.append() = i;
    }
    EXPECT_EQ(room, v.access());
    v.reserve(100); // has storage: nothing changes
    EXPECT_EQ(room, v.access());
    EXPECT_EQ(12u, v.size());
    EXPECT_EQ(11, v[11]);
    v.append() = 12;
    EXPECT_NE(room, v.access()) << "a full vector of 12 grows";
}

TEST(BsVectorDeathTest, RemovePastTheEndAborts)
{
    BsVector<int> v(4);
    fill(v, {1, 2, 3});
    // As with BsArray, the death test matches the failed assertion's text.
    EXPECT_DEATH(v.remove(3), "n < size_");
}
