/*
 * Pins BsType's rounding helpers and shared constants: ceil4 and ceil2 round up in 32-bit unsigned
 * arithmetic, and the sentinels equal the named maxima.
 */
#include <gtest/gtest.h>

#include "base/BsType.h"

TEST(BsType, Ceil4RoundsUpToMultipleOfFour)
{
    const uint32_t in[] = {0, 1, 3, 4, 5};
    const uint32_t out[] = {0, 4, 4, 4, 8};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i], ceil4(in[i])) << in[i];
    }
}

TEST(BsType, Ceil2RoundsUpToEven)
{
    const uint32_t in[] = {0, 1, 2, 3};
    const uint32_t out[] = {0, 2, 2, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i], ceil2(in[i])) << in[i];
    }
}

TEST(BsType, RoundingWrapsAtTheTopOfTheRange)
{
    // Inputs above the largest multiple of four wrap to 0 instead of rounding up.
    EXPECT_EQ(0u, ceil4(4294967293u));
    EXPECT_EQ(0u, ceil4(4294967295u));
    EXPECT_EQ(4294967292u, ceil4(4294967292u));
    EXPECT_EQ(0u, ceil2(4294967295u));
}

TEST(BsType, SentinelsAgree)
{
    EXPECT_EQ(MAX_UINT32, MAX32);
    EXPECT_EQ(MAX_UINT16, MAX16);
    // Cast to int32, MAX32 reads as -1.
    EXPECT_EQ(-1, static_cast<int32_t>(MAX32));
    EXPECT_EQ(32u, BS_ZONE_NX);
    EXPECT_EQ(1024u, BS_ZONE_NXYZ);
    vpairf p;
    EXPECT_EQ(0u, p.first);
    EXPECT_EQ(0.0, p.second);
}
