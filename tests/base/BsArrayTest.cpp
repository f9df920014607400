/*
 * Checks BsArray's growth and sizing rules and BsBitset's word layout by watching start() pointers
 * and values. An empty array has no storage; append grows it to 4 and then doubles a full array.
 * setSize moves storage only when the size passes the capacity; init fills whole groups of four;
 * remove shifts later elements down. A remove past the end, or a bitset size that is not a
 * positive multiple of 32, aborts with the assertion text.
 */
#include <gtest/gtest.h>

#include "base/BsArray.h"
#include "base/BsBitset.h"

TEST(BsArray, DefaultIsEmptyAndGrowsToFourThenEight)
{
    BsArray<int> a;
    EXPECT_EQ(0u, a.size());
    EXPECT_EQ(nullptr, a.start());
    for (int i = 0; i < 4; ++i) {
        a.append(i);
    }
    int* four = a.start();
    a.append(4); // fifth append: capacity 8, first four kept
    // Capacity is not exposed, so a changed start pointer is the only sign that the array
    // reallocated.
    EXPECT_NE(four, a.start());
    ASSERT_EQ(5u, a.size());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(i, a[i]);
    }
    int* eight = a.start();
    // Appends six to eight fill capacity 8 exactly, so the pointer taken after the fifth append
    // must stay.
    a.append(5);
    a.append(6);
    a.append(7);
    EXPECT_EQ(eight, a.start());
}

TEST(BsArray, AppendDoublesAFullArraySoGrowthStaysLinear)
{
    BsArray<int> a;
    for (int i = 0; i < 8; ++i) {
        a.append(i);
    }
    a.append(8); // ninth append: capacity 16
    int* sixteen = a.start();
    for (int i = 9; i < 16; ++i) {
        a.append(i);
    }
    EXPECT_EQ(sixteen, a.start());
    a.append(16); // capacity 32
    EXPECT_NE(sixteen, a.start());
    ASSERT_EQ(17u, a.size());
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(i, a[i]);
    }
}

TEST(BsArray, SetSizeRegrowsOnlyUpwardsWithoutKeepingContents)
{
    BsArray<int> a;
    a.setSize(4);
    int* four = a.start();
    // Capacity 4 cannot hold 5 elements, so storage moves; the later checks show the new capacity
    // is 8.
    a.setSize(5);
    EXPECT_EQ(5u, a.size());
    EXPECT_NE(four, a.start());
    for (int i = 0; i < 5; ++i) {
        a[i] = 10 + i;
    }
    int* eight = a.start();
    // Shrinking only lowers the size: the storage and the first elements stay.
    a.setSize(3);
    EXPECT_EQ(eight, a.start());
    EXPECT_EQ(3u, a.size());
    EXPECT_EQ(10, a[0]);
    EXPECT_EQ(12, a[2]);
    a.setSize(8); // fits the capacity of 8: storage and contents stay
    EXPECT_EQ(eight, a.start());
    EXPECT_EQ(14, a[4]);
}

TEST(BsArray, InitFillsWholeGroupsOfFour)
{
    BsArray<int> a;
    a.setSize(8);
    // Capacity stays 8 while the size drops to 5. The test expects init(7) to write ceil4(5) = 8
    // slots, so after growing back to 8 every slot reads 7.
    a.setSize(5);
    a.init(7);
    a.setSize(8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(7, a[i]) << i;
    }
}

TEST(BsArray, PresizedArrayStartsEmpty)
{
    // The constructor argument only reserves storage: the size stays 0, and setSize up to that
    // count keeps the same block.
    BsArray<double> a(1536);
    EXPECT_EQ(0u, a.size());
    double* p = a.start();
    a.setSize(1536);
    EXPECT_EQ(p, a.start());
}

TEST(BsArray, RemoveKeepsOrder)
{
    BsArray<int> a;
    a.append(1);
    a.append(2);
    a.append(3);
    a.remove(1);
    ASSERT_EQ(2u, a.size());
    EXPECT_EQ(1, a[0]);
    EXPECT_EQ(3, a[1]);
}

TEST(BsArrayDeathTest, RemovePastTheEndAborts)
{
    BsArray<int> a;
    a.append(1);
    a.append(2);
    a.append(3);
    // The death test matches the text of the failed assertion printed on abort.
    EXPECT_DEATH(a.remove(3), "n < size_");
}

TEST(BsBitset, BitsLiveInThirtyTwoBitWords)
{
    BsBitset b(64);
    EXPECT_EQ(64u, b.getSize());
    b.resetAll();
    for (uint32_t i = 0; i < 64; ++i) {
        EXPECT_FALSE(b.test(i));
    }
    // Bit 33 lies in the second 32-bit word and bit 0 in the first; bits 1 and 32 stay clear, so
    // setting one bit changes no other.
    b.set(33);
    b.set(0);
    EXPECT_TRUE(b.test(33));
    EXPECT_TRUE(b.test(0));
    EXPECT_FALSE(b.test(1));
    EXPECT_FALSE(b.test(32));
    b.resetAll();
    EXPECT_FALSE(b.test(33));
}

TEST(BsBitsetDeathTest, SizeMustBeAPositiveMultipleOfThirtyTwo)
{
    // Zero fails the positive test, and 48 fails the multiple-of-32 test of the same assertion.
    EXPECT_DEATH(BsBitset(0), "size % N == 0 && size > 0");
    EXPECT_DEATH(BsBitset(48), "size % N == 0 && size > 0");
}
