// Zone order: the front and the work of an order, the sweep that follows
// the conductor over one layer or two joined by vias, and the choice among
// the kept order, the rows, the columns and the sweep.
#include "fdm/FdmZoneOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One layer drawn as on the page, top row first, 'X' for a zone that holds
// conductor; zones are numbered row by row from the lowest y and left to
// right, with their side neighbours, as the translation lists them.
struct Layer {
    explicit Layer(const std::vector<std::string>& page)
    {
        int ny = static_cast<int>(page.size());
        int nx = static_cast<int>(page[0].size());
        std::vector<uint32_t> index(nx * ny, MAX32);
        for (int y = 0; y < ny; ++y) {
            for (int x = 0; x < nx; ++x) {
                if (page[ny - 1 - y][x] == 'X') {
                    index[y * nx + x] = static_cast<uint32_t>(col.size());
                    col.push_back(x);
                    row.push_back(y);
                }
            }
        }
        auto at = [&](int x, int y) {
            return x < 0 || y < 0 || x >= nx || y >= ny ? MAX32 : index[y * nx + x];
        };
        for (size_t z = 0; z < col.size(); ++z) {
            nbr.push_back(at(col[z] - 1, row[z]));
            nbr.push_back(at(col[z] + 1, row[z]));
            nbr.push_back(at(col[z], row[z] - 1));
            nbr.push_back(at(col[z], row[z] + 1));
        }
    }

    uint32_t size() const { return static_cast<uint32_t>(col.size()); }

    std::vector<uint32_t> rows() const
    {
        std::vector<uint32_t> order(size());
        for (uint32_t i = 0; i < size(); ++i) {
            order[i] = i;
        }
        return order;
    }

    // The layer as the order sees it: centres at the zones' array places.
    FdmZoneGraph graph() const
    {
        x.assign(col.begin(), col.end());
        y.assign(row.begin(), row.end());
        layer.assign(col.size(), 0);
        FdmZoneGraph g;
        g.nbr_ = nbr.data();
        g.x_ = x.data();
        g.y_ = y.data();
        g.layer_ = layer.data();
        g.n_ = size();
        return g;
    }

    std::vector<uint32_t> sweep() const
    {
        std::vector<uint32_t> order(size(), MAX32);
        FdmZoneOrder::sweep(graph(), order.data());
        return order;
    }

    std::vector<uint32_t> lines(bool byColumn) const
    {
        std::vector<uint32_t> order(size(), MAX32);
        FdmZoneOrder::lines(graph(), byColumn, order.data());
        return order;
    }

    uint32_t front(const std::vector<uint32_t>& order) const
    {
        return FdmZoneOrder::front(graph(), order.data());
    }

    uint64_t work(const std::vector<uint32_t>& order) const
    {
        return FdmZoneOrder::work(graph(), order.data());
    }

    uint32_t choose(std::vector<uint32_t>& order) const
    {
        order.assign(size(), MAX32);
        return FdmZoneOrder::choose(graph(), order.data());
    }

    std::vector<uint32_t> nbr;  // 4 per zone
    std::vector<int> col;       // zone -> column
    std::vector<int> row;       // zone -> row from the lowest y
    mutable std::vector<int64_t> x;       // graph() workspace
    mutable std::vector<int64_t> y;
    mutable std::vector<uint32_t> layer;
};

// A strap w zones wide and n long, along x (across) or along y (up).
std::vector<std::string> strap(int n, int w, bool across)
{
    int nx = across ? n : w;
    int ny = across ? w : n;
    return std::vector<std::string>(ny, std::string(nx, 'X'));
}

// An L of two arms of a zones to the outer corner, 3 wide: an arm along
// the bottom and an arm up the right end; mirrored, up the left end.
std::vector<std::string> ell(int a, bool mirrored)
{
    std::vector<std::string> page;
    for (int y = a - 1; y >= 0; --y) {
        std::string line;
        for (int x = 0; x < a; ++x) {
            bool arm = mirrored ? x < 3 : x >= a - 3;
            line += y < 3 || arm ? 'X' : '.';
        }
        page.push_back(line);
    }
    return page;
}

// A U: two arms of a zones up the two ends of a base of a zones, 3 wide.
std::vector<std::string> u(int a)
{
    std::vector<std::string> page;
    for (int y = a - 1; y >= 0; --y) {
        std::string line;
        for (int x = 0; x < a; ++x) {
            line += y < 3 || x < 3 || x >= a - 3 ? 'X' : '.';
        }
        page.push_back(line);
    }
    return page;
}

// A serpentine of three runs of n zones along x, 3 wide, joined at
// alternate ends by runs of 3 zones.
std::vector<std::string> serpentine(int n)
{
    std::vector<std::string> page;
    for (int y = 14; y >= 0; --y) {
        int band = y / 3;
        std::string line;
        for (int x = 0; x < n; ++x) {
            bool on = band % 2 == 0 || (band == 1 && x >= n - 3) || (band == 3 && x < 3);
            line += on ? 'X' : '.';
        }
        page.push_back(line);
    }
    return page;
}

bool isPermutation(std::vector<uint32_t> order)
{
    std::sort(order.begin(), order.end());
    for (uint32_t i = 0; i < order.size(); ++i) {
        if (order[i] != i) {
            return false;
        }
    }
    return true;
}

TEST(FdmZoneOrder, FrontCountsTheZonesSharingASideOrACornerWithTheListedOnes)
{
    struct Case {
        const char* name;
        std::vector<std::string> page;
        uint32_t front;  // of the rows
    };
    const Case cases[] = {
        {"one zone", {"X"}, 0},
        {"a row of three", {"XXX"}, 1},
        // after the lower left zone: its x-neighbour, y-neighbour and diagonal
        {"two by two", {"XX", "XX"}, 3},
        // no clot joins zones that touch only at a corner point
        {"diagonal only", {".X", "X."}, 0},
        // rows of 5: the rest of a row and the start of the next, plus one
        {"five by three", {"XXXXX", "XXXXX", "XXXXX"}, 6},
    };
    for (const Case& c : cases) {
        Layer layer(c.page);
        EXPECT_EQ(c.front, layer.front(layer.rows())) << c.name;
    }
    EXPECT_EQ(0u, FdmZoneOrder::front(FdmZoneGraph(), nullptr));
}

TEST(FdmZoneOrder, TouchingFindsTheDiagonalThroughTheSideThatHasIt)
{
    // zone 0 lower left, 1 lower right, 2 above 1: zone 0 reaches 2 only
    // through its x-neighbour, zone 2 reaches 0 only through its y-neighbour
    Layer layer({".X", "XX"});
    vuint32 t[8];
    FdmZoneOrder::touching(layer.nbr.data(), 0, t);
    EXPECT_EQ((std::vector<uint32_t>{MAX32, 1, MAX32, MAX32, MAX32, MAX32, MAX32, 2}),
              std::vector<uint32_t>(t, t + 8));
    FdmZoneOrder::touching(layer.nbr.data(), 2, t);
    EXPECT_EQ((std::vector<uint32_t>{MAX32, MAX32, 1, MAX32, 0, MAX32, MAX32, MAX32}),
              std::vector<uint32_t>(t, t + 8));
}

TEST(FdmZoneOrder, RowsAreKeptWhereTheSweepIsNoNarrower)
{
    struct Case {
        const char* name;
        std::vector<std::string> page;
    };
    const Case cases[] = {
        {"strap up the page", strap(12, 3, false)},
        {"wire one zone wide", strap(12, 1, true)},
        {"square plate", strap(6, 6, true)},
        {"three zones in an L", {"X.", "XX"}},
        {"ring", {"XXX", "X.X", "XXX"}},
        {"one zone", {"X"}},
    };
    for (const Case& c : cases) {
        Layer layer(c.page);
        std::vector<uint32_t> order;
        EXPECT_EQ(FdmZoneOrder::KEPT, layer.choose(order)) << c.name;
        EXPECT_EQ(layer.rows(), order) << c.name;
        EXPECT_GE(layer.front(layer.sweep()), layer.front(layer.rows())) << c.name;
        EXPECT_GE(layer.work(layer.lines(true)) * FdmZoneOrder::KEEP_DEN,
                  layer.work(layer.rows()) * FdmZoneOrder::KEEP_NUM) << c.name;
    }
    EXPECT_EQ(FdmZoneOrder::KEPT, FdmZoneOrder::choose(FdmZoneGraph(), nullptr));
}

TEST(FdmZoneOrder, StrapAcrossThePageIsListedColumnByColumnAsUpThePageRowByRow)
{
    const int n = 12;
    Layer across(strap(n, 3, true));
    Layer up(strap(n, 3, false));
    // the layer's own sweep, which the zone list kept already: columns
    std::vector<uint32_t> order;
    ASSERT_EQ(FdmZoneOrder::KEPT, across.choose(order));
    EXPECT_EQ(across.lines(true), order);

    // the strap turned over its diagonal: columns from the left end, each
    // from the bottom, as the strap up the page goes row by row
    for (uint32_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(static_cast<int>(i) / 3, across.col[order[i]]) << i;
        EXPECT_EQ(static_cast<int>(i) % 3, across.row[order[i]]) << i;
    }
    EXPECT_EQ(up.front(up.rows()), across.front(order));
    EXPECT_EQ(4u, across.front(order));
    EXPECT_EQ(n + 1u, across.front(across.rows()));
}

TEST(FdmZoneOrder, BentStrapsKeepAFrontThatDoesNotGrowWithTheirLength)
{
    // three zones wide: 4 along a straight part, and the bends add a few
    // zones for a few levels whatever the length of the arms
    struct Case {
        const char* name;
        std::vector<std::string> shorter;
        std::vector<std::string> longer;
    };
    const Case cases[] = {
        {"L", ell(12, false), ell(24, false)},
        {"mirrored L", ell(12, true), ell(24, true)},
        {"U", u(12), u(24)},
        {"serpentine", serpentine(12), serpentine(24)},
        {"strap across", strap(12, 3, true), strap(24, 3, true)},
    };
    for (const Case& c : cases) {
        Layer a(c.shorter);
        Layer b(c.longer);
        // the layer's own sweep, kept from the zone list: cheaper than the
        // rows and the columns
        std::vector<uint32_t> order;
        ASSERT_EQ(FdmZoneOrder::KEPT, b.choose(order)) << c.name;
        EXPECT_TRUE(isPermutation(order)) << c.name;
        EXPECT_EQ(b.sweep(), order) << c.name;
        EXPECT_EQ(a.front(a.sweep()), b.front(order)) << c.name;
        EXPECT_LE(b.front(order), 9u) << c.name;
        EXPECT_GT(b.front(b.rows()), 24u) << c.name;
    }
}

TEST(FdmZoneOrder, SweepListsEveryPieceWholeInTheOrderOfItsLowestZone)
{
    // a strap across the bottom, a zone touching it only at a corner point
    // (no shared clot: a piece of its own) and a strap up the left above a
    // gap; zones 0..7 bottom strap, 8 the corner zone, 9.. the upper strap
    Layer layer({
        "X.........",
        "X.........",
        "X.........",
        "..........",
        "........X.",
        "XXXXXXXX..",
    });
    std::vector<uint32_t> order = layer.sweep();
    ASSERT_TRUE(isPermutation(order));
    std::vector<uint32_t> first(order.begin(), order.begin() + 8);
    std::sort(first.begin(), first.end());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}), first);
    EXPECT_EQ(8u, order[8]);
    std::vector<uint32_t> last(order.begin() + 9, order.end());
    std::sort(last.begin(), last.end());
    EXPECT_EQ((std::vector<uint32_t>{9, 10, 11}), last);
}

} // namespace

namespace {

// A comb: a spine of n zones along x, 2 wide, with teeth 1 zone wide and t
// long standing on it every 2 zones; turned, the same up the page.
std::vector<std::string> comb(int n, int t, bool across)
{
    std::vector<std::string> page;
    for (int y = t + 1; y >= 0; --y) {
        std::string line;
        for (int x = 0; x < n; ++x) {
            line += y < 2 || x % 2 == 0 ? 'X' : '.';
        }
        page.push_back(line);
    }
    if (across) {
        return page;
    }
    std::vector<std::string> turned(page[0].size(), std::string(page.size(), '.'));
    int h = static_cast<int>(page.size());
    int w = static_cast<int>(page[0].size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // page row 0 is the top: (x, h - 1 - y) becomes (h - 1 - y, x)
            turned[w - 1 - x][h - 1 - y] = page[y][x];
        }
    }
    return turned;
}

// Two copies of a layer, the second over the first, joined by a via at
// every zone: zone z of the lower layer and zone n + z of the upper one.
struct TwoLayers {
    explicit TwoLayers(const Layer& l) : n(l.size())
    {
        for (uint32_t k = 0; k < 2; ++k) {
            for (uint32_t z = 0; z < n; ++z) {
                for (uint32_t d = 0; d < 4; ++d) {
                    uint32_t w = l.nbr[4 * z + d];
                    nbr.push_back(w == MAX32 ? MAX32 : w + k * n);
                }
                x.push_back(l.col[z]);
                y.push_back(l.row[z]);
                layer.push_back(k);
            }
        }
        for (uint32_t z = 0; z <= 2 * n; ++z) {
            linkStart.push_back(z);
        }
        for (uint32_t z = 0; z < 2 * n; ++z) {
            links.push_back(z < n ? z + n : z - n);
        }
    }

    FdmZoneGraph graph() const
    {
        FdmZoneGraph g;
        g.nbr_ = nbr.data();
        g.linkStart_ = linkStart.data();
        g.links_ = links.data();
        g.x_ = x.data();
        g.y_ = y.data();
        g.layer_ = layer.data();
        g.n_ = 2 * n;
        return g;
    }

    uint32_t n;
    std::vector<uint32_t> nbr, linkStart, links, layer;
    std::vector<int64_t> x, y;
};

TEST(FdmZoneOrder, ChooserTakesTheOrderOfLeastWorkWhicheverWayTheShapeIsDrawn)
{
    // the comb across: rows run along the spine and through every tooth,
    // the sweep cuts the teeth diagonally; the columns take one tooth at a
    // time, as the rows do up the page
    Layer across(comb(12, 8, true));
    Layer up(comb(12, 8, false));
    ASSERT_EQ(across.size(), up.size());
    std::vector<uint32_t> order;
    EXPECT_EQ(FdmZoneOrder::COLUMNS, across.choose(order));
    EXPECT_EQ(across.lines(true), order);
    const uint64_t acrossWork = across.work(order);
    EXPECT_LT(acrossWork, across.work(across.sweep()));
    EXPECT_LT(acrossWork, across.work(across.rows()));
    EXPECT_EQ(FdmZoneOrder::KEPT, up.choose(order));
    EXPECT_EQ(up.rows(), order);
    EXPECT_EQ(acrossWork, up.work(order));
}

TEST(FdmZoneOrder, WorkSumsTheSquaredFrontOverThePrefixes)
{
    struct Case {
        const char* name;
        std::vector<std::string> page;
        uint64_t work;  // of the rows
    };
    const Case cases[] = {
        {"one zone", {"X"}, 0},
        // fronts 1, 1, 0
        {"a row of three", {"XXX"}, 2},
        // fronts 3, 2, 1, 0
        {"two by two", {"XX", "XX"}, 14},
        {"diagonal only", {".X", "X."}, 0},
        // an L of three: fronts 2 (its x-neighbour and the diagonal), 1, 0
        {"three zones in an L", {".X", "XX"}, 5},
    };
    for (const Case& c : cases) {
        Layer layer(c.page);
        EXPECT_EQ(c.work, layer.work(layer.rows())) << c.name;
    }

    // a wire listed from its middle carries two zones in the front for two
    // steps, one from its end a single zone throughout
    Layer wire(strap(6, 1, true));
    std::vector<uint32_t> fromEnd = {0, 1, 2, 3, 4, 5};
    std::vector<uint32_t> fromMiddle = {2, 1, 0, 3, 4, 5};
    EXPECT_EQ(2u, wire.front(fromMiddle));
    EXPECT_EQ(1u, wire.front(fromEnd));
    EXPECT_EQ(5u, wire.work(fromEnd));                // 1, 1, 1, 1, 1, 0
    EXPECT_EQ(4u + 4u + 1u + 1u + 1u, wire.work(fromMiddle)); // 2, 2, 1, 1, 1, 0
    EXPECT_EQ(0u, FdmZoneOrder::work(FdmZoneGraph(), nullptr));
}

TEST(FdmZoneOrder, ZonesOfTwoMetalsJoinedByViasAreListedTogetherAlongTheStrap)
{
    // a strap 3 zones wide on two metals joined at every zone: the zone
    // list puts the whole lower metal first, which keeps every upper zone
    // in the front; the chosen order walks both metals along together
    for (int n : {12, 24}) {
        Layer strip(strap(n, 3, true));
        TwoLayers two(strip);
        FdmZoneGraph g = two.graph();
        std::vector<uint32_t> order(g.n_, MAX32);
        EXPECT_NE(FdmZoneOrder::KEPT, FdmZoneOrder::choose(g, order.data())) << n;
        ASSERT_TRUE(isPermutation(order)) << n;

        // every prefix holds about as many zones of one metal as of the other
        int lower = 0;
        int upper = 0;
        for (uint32_t z : order) {
            (z < two.n ? lower : upper) += 1;
            EXPECT_LE(std::abs(lower - upper), 3) << n;
        }
        EXPECT_LE(FdmZoneOrder::front(g, order.data()), 10u) << n;

        std::vector<uint32_t> kept(g.n_, MAX32);
        FdmZoneOrder::kept(g, kept.data());
        EXPECT_GE(FdmZoneOrder::front(g, kept.data()), static_cast<uint32_t>(3 * n)) << n;
    }
}

} // namespace
