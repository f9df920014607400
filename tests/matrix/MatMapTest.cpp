/*
 * Checks MatMap, which gives full ids packed numbers from 0 upward, with MAX16 marking an id not
 * packed. build packs a group in its given order, add packs each new id of a row or neighbour list
 * in order of first appearance, and clear returns every id to MAX16. condense needs a cleared map,
 * sums a row's duplicate ids into their first entry and leaves the map cleared again. build and
 * condense both abort while packed ids remain.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "matrix/MatMap.h"

namespace {

// Returns a heap-allocated row holding the pairs in the given order, duplicates included; the
// caller deletes it.
MatRow* makeRow(const std::vector<std::pair<uint32_t, double>>& entries)
{
    MatRow* row = new MatRow();
    for (const auto& e : entries) {
        row->append() = vpairf(e.first, e.second);
    }
    return row;
}

} // namespace

TEST(MatMap, InitClearsEveryId)
{
    MatMap map;
    map.init(10);
    EXPECT_EQ(0u, map.getPackedSize());
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(MAX16, map.mapF2p(i));
    }
}

TEST(MatMap, BuildThenAddPacksNewIdsInOrderOfFirstAppearance)
{
    MatMap map;
    map.init(20);
    const uint32_t group[] = {7, 3};
    map.build(group, 2);
    MatRow* row = makeRow({{5, 1.0}, {3, 1.0}, {11, 1.0}, {5, 2.0}});
    map.add(*row);
    // Group 7, 3 takes 0 and 1; the row adds 5 as 2 and 11 as 3, while its 3 and its second 5 are
    // already packed.
    EXPECT_EQ(4u, map.getPackedSize());
    EXPECT_EQ(0, map.mapF2p(7));
    EXPECT_EQ(1, map.mapF2p(3));
    EXPECT_EQ(2, map.mapF2p(5));
    EXPECT_EQ(3, map.mapF2p(11));
    EXPECT_EQ(7u, map.mapP2f(0));
    EXPECT_EQ(11u, map.mapP2f(3));

    map.clear();
    EXPECT_EQ(0u, map.getPackedSize());
    for (uint32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(MAX16, map.mapF2p(i)) << i;
    }
    delete row;
}

TEST(MatMap, AddOfNeighbourListReadsIds)
{
    MatMap map;
    map.init(8);
    BsVector<MatNbr> nbrs(4);
    nbrs.append() = MatNbr(6, nullptr);
    nbrs.append() = MatNbr(2, nullptr);
    nbrs.append() = MatNbr(6, nullptr);
    map.add(nbrs);
    // Id 6 appears twice but is packed once.
    EXPECT_EQ(2u, map.getPackedSize());
    EXPECT_EQ(0, map.mapF2p(6));
    EXPECT_EQ(1, map.mapF2p(2));
    map.clear();
}

TEST(MatMap, PackingGrowsPastInitialRoom)
{
    MatMap map;
    map.init(1000);
    MatRow row;
    for (uint32_t i = 0; i < 600; ++i) {
        row.append() = vpairf(999 - i, 1.0);
    }
    map.add(row);
    EXPECT_EQ(600u, map.getPackedSize());
    // Id 999 - i gets packed id i, so id 400 (i = 599) gets 599.
    EXPECT_EQ(599, map.mapF2p(400));
    EXPECT_EQ(400u, map.mapP2f(599));
    map.clear();
}

TEST(MatMap, CondenseSumsDuplicatesInOrderOfFirstOccurrence)
{
    struct Case {
        std::vector<std::pair<uint32_t, double>> in;
        std::vector<std::pair<uint32_t, double>> out;
    };
    // In the last case 9 sums 0.5 + 0.5 and 4 sums 0.25 + 0.25, each kept at its first position,
    // with 2 after them.
    const Case cases[] = {
        {{{5, 1.0}, {7, 2.0}, {5, 3.0}}, {{5, 4.0}, {7, 2.0}}},
        {{{5, 1.0}, {5, -1.0}}, {{5, 0.0}}}, // a zero sum stays
        {{{1, 1.0}, {2, 2.0}, {3, 3.0}}, {{1, 1.0}, {2, 2.0}, {3, 3.0}}},
        {{{9, 0.5}, {4, 0.25}, {4, 0.25}, {9, 0.5}, {2, 1.0}},
         {{9, 1.0}, {4, 0.5}, {2, 1.0}}},
    };
    MatMap map;
    map.init(10);
    for (const Case& c : cases) {
        MatRow* row = makeRow(c.in);
        map.condense(*row);
        ASSERT_EQ(c.out.size(), row->size());
        for (uint32_t i = 0; i < row->size(); ++i) {
            EXPECT_EQ(c.out[i].first, (*row)[i].first);
            EXPECT_EQ(c.out[i].second, (*row)[i].second);
        }
        EXPECT_EQ(0u, map.getPackedSize()); // clear again afterwards
        for (uint32_t i = 0; i < 10; ++i) {
            EXPECT_EQ(MAX16, map.mapF2p(i));
        }
        delete row;
    }
}

TEST(MatMap, CondenseAddsLaterValuesToRunningSum)
{
    // (0.0 + 1e16) + 1.0 + 1.0 rounds twice; 1e16 + (1.0 + 1.0) would not
    MatRow* row = makeRow({{3, 1e16}, {3, 1.0}, {3, 1.0}});
    MatMap map;
    map.init(4);
    map.condense(*row);
    ASSERT_EQ(1u, row->size());
    // Doubles near 1e16 are 2 apart, so each 1.0 added alone is a tie that rounds back to 1e16.
    EXPECT_EQ((1e16 + 1.0) + 1.0, (*row)[0].second);
    EXPECT_EQ(1e16, (*row)[0].second);
    delete row;

    // the first value is added to +0.0: -0.0 comes out as +0.0
    row = makeRow({{1, -0.0}});
    map.condense(*row);
    EXPECT_FALSE(std::signbit((*row)[0].second));
    delete row;
}

TEST(MatMapDeath, PackingOnMapThatIsNotClearAborts)
{
    MatMap map;
    map.init(10);
    const uint32_t group[] = {1, 2};
    map.build(group, 2);
    // The first build left packed ids in place, so a second one fails the empty-map assertion.
    EXPECT_DEATH(map.build(group, 2), "Assertion .p2f_.size\\(\\) == 0. failed");
    MatRow row;
    row.append() = vpairf(4, 1.0);
    EXPECT_DEATH(map.condense(row), "Assertion .p2f_.size\\(\\) == 0. failed");
    // Death statements run in a child process, so this map still holds the first build's ids.
    map.clear();
}
