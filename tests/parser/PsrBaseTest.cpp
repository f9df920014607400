/*
 * Checks the parser's base records as constructed: the default coefficients and constants of
 * PsrCoef, zeroed zone counters in metal and via layer vectors, also in records made by append,
 * and that psr_mem_cpy copies a fixed byte count.
 */
#include <gtest/gtest.h>

#include "parser/PsrBase.h"

TEST(PsrBase, CoefficientsStartAtTheirDefaults)
{
    PsrCoef coef;
    EXPECT_EQ(1u, coef.gridDxy_);
    EXPECT_EQ(1u, coef.viaGridXy_);
    EXPECT_EQ(32u, coef.zoneNxy_);
    EXPECT_EQ(1u, coef.zoneNz_);
    EXPECT_EQ(25.0, coef.t_);
    EXPECT_EQ(1000u, coef.dbu_);
    EXPECT_FALSE(coef.outputGrid);
    EXPECT_EQ(0.00428, PsrCoef::COEF_T);
    EXPECT_EQ(25.0, PsrCoef::T0);
}

TEST(PsrBase, LayerVectorSlotsHaveZeroZoneCounters)
{
    PsrLayerVec metals(8);
    PsrViaLayerVec vias(8);
    for (uint32_t i = 0; i < 8; ++i) {
        const PsrLayer& m = metals.getData()[i];
        const PsrViaLayer& v = vias.getData()[i];
        EXPECT_EQ(0u, m.numZonesX_ + m.numZonesY_ + m.numZones_ + m.numEffZones_);
        EXPECT_EQ(0u, v.numZonesX_ + v.numZonesY_ + v.numZones_ + v.numEffZones_);
    }
    // records made when the vector grows are constructed the same way
    for (uint32_t i = 0; i < 9; ++i) {
        // Nine appends follow the eight records made by the constructor, and indices 8 and 15 are
        // read afterwards.
        metals.append();
    }
    EXPECT_EQ(0u, metals[8].numZones_);
    EXPECT_EQ(0u, metals[15].numEffZones_);
}

TEST(PsrBase, MemCopyCopiesExactlyNBytes)
{
    char dest[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // Four bytes of "wire.txt" give "wire"; the two 'x' left after them show that no terminator is
    // written.
    psr_mem_cpy(dest, "wire.txt", 4);
    EXPECT_EQ(std::string("wirexx"), std::string(dest, 6));
    // A one-byte copy changes only dest[0]; the 'i' from the earlier copy stays in dest[1].
    psr_mem_cpy(dest, "a", 1);
    EXPECT_EQ('a', dest[0]);
    EXPECT_EQ('i', dest[1]);
}
