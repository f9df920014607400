#include "fdm/FdmSeam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The seam line of one zone as text: '|' for a node column on a seam, '.'
// for any other, columns 0 to nx.
std::string lineText(uint32 nx, const unsigned char* line)
{
    std::string s;
    for (vuint32 c = 0; c <= nx; ++c) {
        s += line[c] != 0 ? '|' : '.';
    }
    return s;
}

// Every node column that the cells of two neighbouring tiles both reach is
// on a seam (or is a side of the zone), so that no interior node left to
// the zone's condensation joins two tiles: checked for every rate from 2
// to 64 (a rate above nx given as nx, as the block matrix does) and every
// zone side from 2 to 32.
TEST(FdmSeamTest, TheCellsOfEveryTileLieInsideItsSeams)
{
    unsigned char line[BS_ZONE_NX + 1];
    unsigned char tile[BS_ZONE_NX + 1];
    for (vuint32 nx = 2; nx <= BS_ZONE_NX; ++nx) {
        for (vuint32 r = 2; r <= 64; ++r) {
            SCOPED_TRACE(::testing::Message() << "nx " << nx << ", rate " << r);
            uint32 given = r < nx ? r : nx;
            FdmSeam::lines(nx, uint64_t(1) << given, line, tile);
            for (vuint32 t = 0; t < r; ++t) {
                uint32 first = FdmSeam::firstColumn(nx, r, t);
                uint32 last = FdmSeam::lastColumn(nx, r, t);
                ASSERT_LT(first, last);
                ASSERT_LE(last, nx);
                // the tile is closed by seams or by the zone's sides
                EXPECT_TRUE(first == 0 || line[first] != 0) << "tile " << t;
                EXPECT_TRUE(last == nx || line[last] != 0) << "tile " << t;
                if (t + 1 == r) {
                    continue;
                }
                // the interior columns it shares with the next tile are
                // seams (above nx tiles, two tiles in one cell share its sides)
                uint32 next = FdmSeam::firstColumn(nx, r, t + 1);
                for (vuint32 c = next > 0 ? next : 1; c <= last && c < nx; ++c) {
                    EXPECT_NE(line[c], 0) << "column " << c << " of tiles " << t << " and "
                                          << t + 1;
                }
            }
        }
    }
}

// The seam lines of typical zones, and where the seam clot columns begin.
struct LineCase {
    uint32_t nx;
    std::vector<uint32_t> rates;
    const char* line;       // columns 0 to nx
    uint32_t side;          // seam clot columns
    const char* tileStart;  // columns where a new seam clot column begins
};

TEST(FdmSeamTest, SeamLinesOfTypicalZones)
{
    const LineCase cases[] = {
        {32, {2}, "................|................", 2, "................x................"},
        // 10 2/3 metal cells a tile: the cells 10 and 21 straddle two tiles,
        // so the columns 10, 11 and 21, 22 carry nodes of both
        {32, {3}, "..........||.........||..........", 3, "..........x..........x..........."},
        {8, {3}, "..||.||..", 3, "..x..x..."},
        {32, {4}, "........|.......|.......|........", 4, "........x.......x.......x........"},
        // rates 2 and 3 on one zone: the union of their seams
        {32, {2, 3}, "..........||....|....||..........", 4, "..........x.....x....x..........."},
        {2, {2}, ".|.", 2, ".x."},
        // a rate of nx: every interior column, in at most 8 clot columns
        {16, {16}, ".|||||||||||||||.", 8, "..x.x.x.x.x.x.x.."},
        {4, {}, ".....", 1, "....."},
    };
    unsigned char line[BS_ZONE_NX + 1];
    unsigned char tile[BS_ZONE_NX + 1];
    for (const LineCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "nx " << c.nx << ", " << c.rates.size() << " rates");
        uint64_t rates = 0;
        for (uint32 r : c.rates) {
            rates |= uint64_t(1) << r;
        }
        EXPECT_EQ(FdmSeam::lines(c.nx, rates, line, tile), c.side);
        EXPECT_EQ(lineText(c.nx, line), c.line);
        std::string starts;
        for (vuint32 col = 0; col <= c.nx; ++col) {
            starts += col > 0 && tile[col] != tile[col - 1] ? 'x' : '.';
        }
        EXPECT_EQ(starts, c.tileStart);
        EXPECT_EQ(tile[0], 0);
        EXPECT_EQ(tile[c.nx], c.side - 1);
    }
}

TEST(FdmSeamTest, ZoneSideOutsideItsRangeIsAnInternalFault)
{
    unsigned char line[BS_ZONE_NX + 2];
    unsigned char tile[BS_ZONE_NX + 2];
    EXPECT_DEATH(FdmSeam::lines(1, 4, line, tile), "a zone side of 2 to BS_ZONE_NX cells");
    EXPECT_DEATH(FdmSeam::lines(BS_ZONE_NX + 1, 4, line, tile),
                 "a zone side of 2 to BS_ZONE_NX cells");
}

}  // namespace
