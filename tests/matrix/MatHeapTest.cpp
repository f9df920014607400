/*
 * Checks MatHeap as a min-heap of clots keyed by unsigned 32-bit values. Pop returns the clot with
 * the smallest key. Insert and update take a key and a clot below the constructor's capacity, and
 * a popped clot may be inserted again. The tie cases fix exactly where an equal key stops moving,
 * and the death tests match the assertion texts that guard against bad calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "matrix/MatHeap.h"

namespace {

// Pops until the size is zero, so the vector lists every clot in pop order, which is nondecreasing
// key order.
std::vector<uint32_t> drain(MatHeap& heap)
{
    std::vector<uint32_t> out;
    while (heap.getSize() > 0) out.push_back(heap.pop());
    return out;
}

} // namespace

TEST(MatHeap, PopsClotsInKeyOrder)
{
    MatHeap heap(8);
    const uint32_t keys[] = {50, 10, 70, 30, 20, 60, 40, 0};
    for (uint32_t c = 0; c < 8; ++c) heap.insert(keys[c], c);
    EXPECT_EQ(8u, heap.getSize());
    // Sorted keys 0, 10, 20 … 70 belong to clots 7, 1, 4, 3, 6, 0, 5, 2.
    EXPECT_EQ((std::vector<uint32_t>{7, 1, 4, 3, 6, 0, 5, 2}), drain(heap));
}

TEST(MatHeap, KeysCompareAsUnsigned)
{
    MatHeap heap(3);
    heap.insert(0x80000000u, 0);
    heap.insert(0xFFFFFFFFu, 1);
    heap.insert(1, 2);
    // A signed comparison would put 0x80000000 first; unsigned order is 1 < 0x80000000 <
    // 0xFFFFFFFF, so clots 2, 0, 1.
    EXPECT_EQ((std::vector<uint32_t>{2, 0, 1}), drain(heap));
}

TEST(MatHeap, EqualKeyDoesNotPassItsParent)
{
    // (3, clot 2) lands below a parent of key 3 and stays there
    MatHeap heap(4);
    heap.insert(3, 0);
    heap.insert(3, 2);
    EXPECT_EQ(0u, heap.pop());
    EXPECT_EQ(2u, heap.pop());
}

TEST(MatHeap, DescentTakesLeftChildOnEqualKeys)
{
    // after the root goes, (9, 3) descends between children (5, 1) and (5, 2)
    MatHeap heap(4);
    heap.insert(1, 0);
    heap.insert(5, 1);
    heap.insert(5, 2);
    heap.insert(9, 3);
    // Taking the right child on the tie would lift clot 2 to the top and pop it before clot 1.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3}), drain(heap));

    // a key equal to the smaller child ends the descent at once
    MatHeap eq(4);
    eq.insert(1, 0);
    eq.insert(5, 1);
    eq.insert(6, 2);
    eq.insert(5, 3);
    EXPECT_EQ(0u, eq.pop()); // (5, 3) stays at the top over (5, 1)
    EXPECT_EQ(3u, eq.pop());
    EXPECT_EQ(1u, eq.pop());
    EXPECT_EQ(2u, eq.pop());
}

TEST(MatHeap, UpdateMovesClotUpOrDown)
{
    MatHeap heap(5);
    for (uint32_t c = 0; c < 5; ++c) heap.insert(10 * (c + 1), c);
    heap.update(5, 4);   // up to the top
    heap.update(100, 0); // down to the bottom
    heap.update(30, 2);  // same key: nothing changes
    // The final keys are 5 for clot 4, 20, 30 and 40 for clots 1 to 3, and 100 for clot 0.
    EXPECT_EQ((std::vector<uint32_t>{4, 1, 2, 3, 0}), drain(heap));
}

TEST(MatHeap, PoppedClotCanBeInsertedAgain)
{
    MatHeap heap(3);
    heap.insert(2, 0);
    heap.insert(1, 1);
    EXPECT_EQ(1u, heap.pop());
    // This passes the not-yet-inserted assertion shown in the death test below only because pop
    // marked clot 1 as absent.
    heap.insert(0, 1);
    heap.insert(5, 2);
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 2}), drain(heap));
}

TEST(MatHeap, ManyRandomUpdatesKeepTheOrder)
{
    const uint32_t n = 200;
    MatHeap heap(n);
    std::vector<uint32_t> key(n);
    uint32_t seed = 12345;
    auto next = [&]() { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    for (uint32_t c = 0; c < n; ++c) heap.insert(key[c] = next() % 1000, c);
    // Some clots get several updates and some none; key[] keeps the last key given to each.
    for (uint32_t k = 0; k < 500; ++k) {
        uint32_t c = next() % n;
        heap.update(key[c] = next() % 1000, c);
    }
    uint32_t last = 0;
    std::vector<bool> seen(n, false);
    while (heap.getSize() > 0) {
        uint32_t c = heap.pop();
        EXPECT_LE(last, key[c]);
        EXPECT_FALSE(seen[c]);
        seen[c] = true;
        last = key[c];
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
}

TEST(MatHeapDeath, PopOfEmptyHeapAborts)
{
    MatHeap heap(4);
    EXPECT_EQ(0u, heap.getSize());
    // The dots in the pattern match the parentheses around the asserted expression.
    EXPECT_DEATH(heap.pop(), "Assertion .size_ > 0. failed");
}

TEST(MatHeapDeath, UpdateOfClotNotInHeapAborts)
{
    MatHeap heap(4);
    // Clot 2 is within the capacity but was never inserted, so the position check fails; the same
    // happens to clot 0 once it is popped.
    EXPECT_DEATH(heap.update(1, 2), "Assertion .p < size_. failed");
    heap.insert(1, 0);
    EXPECT_EQ(0u, heap.pop());
    EXPECT_DEATH(heap.update(1, 0), "Assertion .p < size_. failed");
    // Clot 4 equals the capacity, so the range check fires.
    EXPECT_DEATH(heap.update(1, 4), "Assertion .clot < capacity_. failed");
}

TEST(MatHeapDeath, InsertOfClotTwiceOrOutOfRangeAborts)
{
    MatHeap heap(2);
    heap.insert(1, 0);
    EXPECT_DEATH(heap.insert(2, 0), "Assertion .index_\\[clot\\] == MAX32. failed");
    EXPECT_DEATH(heap.insert(2, 2), "Assertion .clot < capacity_. failed");
}
