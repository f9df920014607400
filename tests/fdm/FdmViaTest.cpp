/*
 * Tests FdmVia, which links via cells to the metal cells under and over them. Net builds a model
 * in memory the way the translation would: metal zones, via zones on one via layer, and a GeoZone
 * for each. finish turns it into an FdmInfo. Each test builds an FdmVia from that info and an
 * FdmSplit, calls fill, and reads back the group ids per metal zone, the groups and their link
 * entries. A link's conductance combines the via's and the metal's resistance over their
 * conducting areas, as linkCond computes.
 */
#include "fdm/FdmVia.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fdm/FdmInfo.h"
#include "fdm/FdmSplit.h"
#include "geometry/GeoZone.h"

namespace {

// A model description built in memory: metal layers, one via layer, metal
// zones and via zones placed by their lower-left corners, each nx pitches
// square.
class Net {
public:
    // rate0 and rate1 become the via layer's rate_[0] and rate_[1] for the bottom and top side. In
    // these tests each rate is the metal pitch divided by the via pitch, for example 20 / 10 = 2.
    Net(uint32_t nx, const std::vector<int>& metalDx, int viaDx, uint32_t rate0, uint32_t rate1)
        : nx_(nx), metalDx_(metalDx), viaDx_(viaDx), rate0_(rate0), rate1_(rate1)
    {
    }

    // A metal zone of layer layer at (x0, y0); returns its number.
    uint32_t addMetal(uint32_t layer, int x0, int y0)
    {
        // The zone is a square whose side is nx pitches of its layer. With nx 4 and pitch 2 that
        // is a side of 8. The returned number indexes metals_.
        metals_.push_back(add(x0, y0, nx_ * metalDx_[layer], layer));
        return static_cast<uint32_t>(metals_.size() - 1);
    }

    // A via zone at (x0, y0) on metal zones bottom and top.
    uint32_t addVia(int x0, int y0, uint32_t bottom, uint32_t top)
    {
        // Via zones are stored with layer 0. nbr_[0] holds the bottom metal zone and nbr_[1] the
        // top one. The other two neighbours stay MAX32.
        FdmZoneInfo z = add(x0, y0, nx_ * viaDx_, 0);
        z.nbr_[0] = bottom;
        z.nbr_[1] = top;
        vias_.push_back(z);
        return static_cast<uint32_t>(vias_.size() - 1);
    }

    // geos_ is filled in the order of the add calls, while viaGeo counts from metals_.size(). So
    // every metal zone must be added before the first via zone, as all tests here do.
    GeoZone& metalGeo(uint32_t z) { return *geos_[z]; }
    GeoZone& viaGeo(uint32_t v) { return *geos_[metals_.size() + v]; }

    // Writes the description the way the translation does.
    const FdmInfo& finish()
    {
        // nxy_ counts the nx by nx cells of a zone. nn_ counts (nx + 1) squared.
        info_.nx_ = nx_;
        info_.nxy_ = nx_ * nx_;
        info_.nn_ = (nx_ + 1) * (nx_ + 1);
        info_.numLayer_ = static_cast<uint32_t>(metalDx_.size());
        info_.layers_ = new FdmLayer[metalDx_.size()];
        for (size_t i = 0; i < metalDx_.size(); ++i) {
            // The third field is the metal value that the tests pass to linkCond as resM: 300000
            // for layer 0 and 400000 for layer 1.
            info_.layers_[i] = FdmLayer{metalDx_[i], 0.3 + i, 300000.0 + 100000.0 * i};
        }
        info_.numViaLayer_ = 1;
        info_.viaLayers_ = new FdmViaLayer[1];
        FdmViaLayer& via = info_.viaLayers_[0];
        via.dx_ = viaDx_;
        via.umZ_ = 0.5;
        via.zRes_ = 500000.0;
        via.rate_[0] = rate0_;
        via.rate_[1] = rate1_;
        // rate2_ holds the square of each rate, for example 4 for rate 2.
        via.rate2_[0] = rate0_ * rate0_;
        via.rate2_[1] = rate1_ * rate1_;
        // This is called only once both rates are set, so it sees this via layer's rates.
        info_.calcMaxRate();
        info_.numZone_ = static_cast<uint32_t>(metals_.size());
        info_.numViaZone_ = static_cast<uint32_t>(vias_.size());
        // A single array holds the metal zones followed by the via zones, and viaZones_ points
        // just past the metal zones.
        info_.zones_ = new FdmZoneInfo[metals_.size() + vias_.size()];
        info_.viaZones_ = info_.zones_ + metals_.size();
        for (size_t i = 0; i < metals_.size(); ++i) {
            info_.zones_[i] = metals_[i];
            // add leaves geo_ null, so it is filled in here. The pointers refer to GeoZones owned
            // by geos_, so the Net must outlive the FdmInfo. Shapes added after finish are still
            // seen, which the rate-two test relies on.
            info_.zones_[i].geo_ = geos_[i].get();
        }
        for (size_t i = 0; i < vias_.size(); ++i) {
            info_.viaZones_[i] = vias_[i];
            info_.viaZones_[i].geo_ = geos_[metals_.size() + i].get();
        }
        // Each call allocates new layer, via layer and zone arrays.
        return info_;
    }

    FdmInfo info_;

private:
    FdmZoneInfo add(int x0, int y0, int side, uint32_t layer)
    {
        geos_.emplace_back(new GeoZone);
        const int b[4] = {x0, x0 + side, y0, y0 + side};
        geos_.back()->setBound(b);
        // No neighbours yet. addVia sets the two that matter.
        return FdmZoneInfo{nullptr, {MAX32, MAX32, MAX32, MAX32}, layer};
    }

    uint32_t nx_;
    std::vector<int> metalDx_;
    int viaDx_;
    uint32_t rate0_;
    uint32_t rate1_;
    std::vector<FdmZoneInfo> metals_;
    std::vector<FdmZoneInfo> vias_;
    std::vector<std::unique_ptr<GeoZone>> geos_;
};

// The rectangle runs counter-clockwise from (x0, y0).
void addRect(GeoZone& g, double eps, int x0, int y0, int x1, int y1)
{
    g.newPoly(eps);
    g.addPoint(x0, y0);
    g.addPoint(x1, y0);
    g.addPoint(x1, y1);
    g.addPoint(x0, y1);
    g.finishPoly();
}

// Reads numZone + 2 ids: one per metal zone and two more. With 3 metal zones that is 5 ids.
std::vector<uint32_t> groupIds(const FdmVia& via, uint32_t numZone)
{
    std::vector<uint32_t> ids;
    for (uint32_t z = 0; z < numZone + 2; ++z) {
        ids.push_back(via.getGroupId(z));
    }
    return ids;
}

// Two resistances in series, each divided by its conductance. The 2 over the sum gives the
// harmonic mean. Equal terms r / g give g / r back.
double linkCond(double resV, double gv, double resM, double gm)
{
    return 2.0 / (resV / gv + resM / gm);
}

TEST(FdmVia, GroupsAreIndexedByMetalZoneBottomBeforeTop)
{
    // metal zones 0 and 1 in M0 (pitch 1), zone 2 in M1 (pitch 2); via
    // zone 0 on zones 0 and 2, via zone 1 on zones 1 and 2
    Net net(4, {1, 2}, 1, 1, 2);
    uint32_t m0 = net.addMetal(0, 0, 0);
    uint32_t m1 = net.addMetal(0, 4, 0);
    uint32_t m2 = net.addMetal(1, 0, 0);
    net.addVia(0, 0, m0, m2);
    net.addVia(4, 0, m1, m2);
    addRect(net.metalGeo(m0), 1.0, 0, 0, 4, 4);
    addRect(net.metalGeo(m1), 1.0, 4, 0, 8, 4);
    addRect(net.metalGeo(m2), 1.0, 0, 0, 8, 8);
    addRect(net.viaGeo(0), 1.0, 0, 0, 4, 4);
    addRect(net.viaGeo(1), 1.0, 4, 0, 8, 4);
    const FdmInfo& info = net.finish();

    FdmSplit split;
    FdmVia via(info, split);
    // Before fill the ids read {0, 0, 1, 2, 4}. After fill every id moves one place forward: {0,
    // 1, 2, 4, 4}. Read after fill, id z is the first group of metal zone z, and that zone's
    // groups end at id z + 1. Zones 0 and 1 get one group each (a via bottom), and zone 2 gets two
    // (both via tops).
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 1, 2, 4}), groupIds(via, 3));
    via.fill();
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 4, 4}), groupIds(via, 3));

    const uint32_t viaZone[4] = {0, 1, 0, 1};
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(viaZone[k], via.getGroup(k).viaZone_) << k;
        // Each via zone covers 4 x 4 via cells, so every group holds 16 links.
        EXPECT_EQ(16u, via.getGroup(k).num_) << k;
    }
    // links are stored group after group in the order of the fill: via
    // zone 0 bottom, top, then via zone 1 bottom, top
    EXPECT_EQ(0u, via.getGroup(0).start_);
    // Groups are numbered by metal zone, but the links are laid out in fill order. Group 2 (via
    // zone 0's top) therefore starts at 16, before group 1 at 32.
    EXPECT_EQ(16u, via.getGroup(2).start_);
    EXPECT_EQ(32u, via.getGroup(1).start_);
    EXPECT_EQ(48u, via.getGroup(3).start_);
    // via zone 1 lands on the right half of the coarser zone 2
    const FdmZEntry* e = via.getEntry(via.getGroup(3).start_);
    // Via zone 1 starts at x = 4, and zone 2's pitch is 2, so its first cell lies in metal column
    // 4 / 2 = 2.
    EXPECT_EQ(2u, e->ix_);
    EXPECT_EQ(0u, e->iy_);
}

TEST(FdmVia, RateOneLinksTheViaCellToTheMetalCellUnderIt)
{
    const int p = 100;
    const double sv = 3.0;
    const double sm = 2.0;
    Net net(32, {p, p}, p, 1, 1);
    uint32_t bottom = net.addMetal(0, 0, 0);
    uint32_t top = net.addMetal(1, 0, 0);
    net.addVia(0, 0, bottom, top);
    // With pitch 100 the rectangle 700..800 by 500..600 is exactly via cell column 7, row 5.
    addRect(net.viaGeo(0), sv, 7 * p, 5 * p, 8 * p, 6 * p);  // cell (row 5, column 7)
    addRect(net.metalGeo(bottom), sm, 0, 0, 32 * p, 32 * p);
    addRect(net.metalGeo(top), sm, 7 * p, 0, 8 * p, 32 * p);
    const FdmInfo& info = net.finish();

    FdmSplit split;
    FdmVia via(info, split);
    via.fill();
    const double area = p * p;
    const double resM[2] = {300000.0, 400000.0};
    const uint32_t metal[2] = {bottom, top};
    for (uint32_t dir = 0; dir < 2; ++dir) {
        // Consecutive ids mean each metal zone owns exactly one group.
        ASSERT_EQ(via.getGroupId(metal[dir]) + 1, via.getGroupId(metal[dir] + 1));
        const FdmZGroup& g = via.getGroup(via.getGroupId(metal[dir]));
        EXPECT_EQ(0u, g.viaZone_);
        ASSERT_EQ(1u, g.num_) << dir;
        const FdmZEntry* e = via.getEntry(g.start_);
        EXPECT_EQ(7u, e->ix_);
        EXPECT_EQ(5u, e->iy_);
        // node_ numbers via cells row by row: 32 * 5 + 7 = 167.
        EXPECT_EQ(32u * 5 + 7, e->node_);
        // The via fills its cell and both metals cover it, so the via area and the metal area are
        // both the full 10000.
        EXPECT_EQ(linkCond(500000.0, sv * area, resM[dir], sm * area), e->cond_);
    }
}

TEST(FdmVia, ViaOverNoMetalOfOneSideGetsNoLinkOnEitherSide)
{
    // the top metal holds conductor away from the via: the via joins
    // nothing there, and both groups stay empty
    Net net(32, {100, 100}, 100, 1, 1);
    uint32_t bottom = net.addMetal(0, 0, 0);
    uint32_t top = net.addMetal(1, 0, 0);
    net.addVia(0, 0, bottom, top);
    addRect(net.viaGeo(0), 3.0, 700, 500, 800, 600);
    addRect(net.metalGeo(bottom), 2.0, 0, 0, 3200, 3200);
    // The top metal's only rectangle, 0..100, lies far from the via at 700..800.
    addRect(net.metalGeo(top), 2.0, 0, 0, 100, 100);
    const FdmInfo& info = net.finish();

    FdmSplit split;
    FdmVia via(info, split);
    via.fill();
    // With no top metal under it, the via gets no link on the bottom side either.
    EXPECT_EQ(0u, via.getGroup(via.getGroupId(bottom)).num_);
    EXPECT_EQ(0u, via.getGroup(via.getGroupId(top)).num_);
}

TEST(FdmVia, RateTwoLandsFourViaCellsOnOneMetalCell)
{
    // via pitch 10, metal pitch 20; the via zone is the upper-right
    // quarter of both metal zones: offsets 16 cells
    Net net(32, {20, 20}, 10, 2, 2);
    uint32_t bottom = net.addMetal(0, 0, 0);
    uint32_t top = net.addMetal(1, 0, 0);
    // The via zone's corner (320, 320) divided by the metal pitch 20 puts it 16 metal cells in
    // along each axis.
    net.addVia(320, 320, bottom, top);
    // via cells in rows 4, 5 and columns 6, 7
    addRect(net.viaGeo(0), 1.0, 380, 360, 400, 380);
    addRect(net.metalGeo(bottom), 1.0, 0, 0, 640, 640);
    // top metal: only the footprint of via cell (4, 6), though its metal
    // cell spans all four via cells; the other three lie over no top metal
    // and conduct on neither side
    addRect(net.metalGeo(top), 1.0, 380, 360, 390, 370);
    const FdmInfo& info = net.finish();

    FdmSplit split;
    FdmVia via(info, split);
    via.fill();

    const uint32_t nodes[4] = {32 * 4 + 6, 32 * 4 + 7, 32 * 5 + 6, 32 * 5 + 7};
    const double resM[2] = {300000.0, 400000.0};
    const uint32_t metal[2] = {bottom, top};
    for (uint32_t dir = 0; dir < 2; ++dir) {
        const FdmZGroup& g = via.getGroup(via.getGroupId(metal[dir]));
        ASSERT_EQ(1u, g.num_) << dir;
        const FdmZEntry* e = via.getEntry(g.start_);
        EXPECT_EQ(nodes[0], e->node_);
        // ix_ is 16 + 6 / 2 = 19 and iy_ is 16 + 4 / 2 = 18.
        EXPECT_EQ(19u, e->ix_);
        EXPECT_EQ(18u, e->iy_);
        // The top metal covers only 10 x 10 of via cell (4, 6), so both areas are 100, each at
        // conductivity 1.
        EXPECT_EQ(linkCond(500000.0, 100.0, resM[dir], 100.0), e->cond_);
    }

    // with the top metal over all of them, all four land on one metal cell
    addRect(net.metalGeo(top), 1.0, 0, 0, 640, 640);
    // This FdmVia is built from the same info, so it sees the larger top rectangle added just
    // above.
    FdmVia full(info, split);
    full.fill();
    for (uint32_t dir = 0; dir < 2; ++dir) {
        const FdmZGroup& g = full.getGroup(full.getGroupId(metal[dir]));
        ASSERT_EQ(4u, g.num_) << dir;
        for (uint32_t k = 0; k < 4; ++k) {
            const FdmZEntry* e = full.getEntry(g.start_ + k);
            // All four via cells fall into metal cell (19, 18). Their links still keep their own
            // via nodes, in row order.
            EXPECT_EQ(16u + 6 / 2, e->ix_);
            EXPECT_EQ(16u + 4 / 2, e->iy_);
            EXPECT_EQ(nodes[k], e->node_);
        }
    }
}

TEST(FdmVia, RateThreeLandsEveryViaColumnOnTheMetalColumnUnderIt)
{
    // via pitch 10, metal pitch 30; the via zone starts 32 via pitches to
    // the right of the metal zone, inside metal column 10: via column j lies
    // over metal column (32 + j) / 3
    Net net(32, {30, 30}, 10, 3, 3);
    uint32_t bottom = net.addMetal(0, 0, 0);
    uint32_t top = net.addMetal(1, 0, 0);
    net.addVia(320, 0, bottom, top);
    addRect(net.viaGeo(0), 1.0, 320, 0, 380, 10);  // row 0, columns 0 to 5
    addRect(net.metalGeo(bottom), 1.0, 0, 0, 960, 960);
    addRect(net.metalGeo(top), 1.0, 0, 0, 960, 960);
    const FdmInfo& info = net.finish();

    FdmSplit split;
    FdmVia via(info, split);
    via.fill();
    // Each column is (32 + j) / 3 for j = 0..5: 32 / 3 = 10, 33 to 35 give 11, and 36 and 37 give
    // 12.
    const uint32_t columns[6] = {10, 11, 11, 11, 12, 12};
    for (uint32_t metal : {bottom, top}) {
        const FdmZGroup& g = via.getGroup(via.getGroupId(metal));
        ASSERT_EQ(6u, g.num_);
        for (uint32_t j = 0; j < 6; ++j) {
            const FdmZEntry* e = via.getEntry(g.start_ + j);
            EXPECT_EQ(columns[j], e->ix_) << j;
            EXPECT_EQ(0u, e->iy_);
            // In row 0, the node number equals the via column.
            EXPECT_EQ(j, e->node_);
        }
    }
}

void addPoly(GeoZone& g, double eps, const std::vector<std::pair<int, int>>& pts)
{
    g.newPoly(eps);
    for (const auto& p : pts) {
        g.addPoint(p.first, p.second);
    }
    g.finishPoly();
}

TEST(FdmVia, LinkCountsTheViaOverBothMetalsAndTheMetalUnderIt)
{
    // rate 1, pitch 100, 4 x 4 cells; via conductivity 3, metal 2. Each
    // expected link pair: via node, the via area over both metals in the
    // cell, the bottom and the top metal area under it (counted once per
    // via polygon over it)
    struct Link {
        uint32_t node;
        double viaArea;
        double bottomArea;
        double topArea;
    };
    typedef std::vector<std::pair<int, int>> Poly;
    struct Case {
        const char* name;
        std::vector<Poly> vias;
        std::vector<Poly> bottom;
        std::vector<Poly> top;
        std::vector<Link> links;
    };
    // Areas traced for the cases below. The via 100..200 over metal ending at y 130 conducts over
    // 100 x 30 = 3000. The triangle x + y <= 50 below y = 30 covers 1500 - 450 = 1050. Under the
    // slanted edge y = 20 + x / 5 over x 0..100 the area is 2000 + 1000 = 3000.
    const Poly full = {{0, 0}, {400, 0}, {400, 400}, {0, 400}};
    const Poly cell5 = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    const Poly straddling = {{50, 50}, {150, 50}, {150, 150}, {50, 150}};
    const Poly lowStrip = {{0, 0}, {400, 0}, {400, 70}, {0, 70}};
    // In the first case the bottom metal has the full plate and a half-cell strip over the via
    // cell, so its area counts 10000 + 5000 = 15000. In the two-via case, 30 x 100 and 20 x 100
    // lie over metal ending at x 80, giving 5000.
    const Case cases[] = {
        {"a cell that the via fills takes the metal of the whole cell, overlaps twice",
         {cell5},
         {full, {{100, 100}, {150, 100}, {150, 200}, {100, 200}}},
         {full},
         {{5, 10000, 15000, 10000}}},
        {"a via cell over a metal's end: only the via over the metal conducts",
         {cell5},
         {{{0, 0}, {400, 0}, {400, 130}, {0, 130}}},
         {full},
         {{5, 3000, 3000, 3000}}},
        {"a via in a quarter of its cell takes the metal of that quarter",
         {{{0, 0}, {50, 0}, {50, 50}, {0, 50}}},
         {full},
         {full},
         {{0, 2500, 2500, 2500}}},
        {"a via across four cells: a quarter in each",
         {straddling},
         {full},
         {full},
         {{0, 2500, 2500, 2500}, {1, 2500, 2500, 2500}, {4, 2500, 2500, 2500},
          {5, 2500, 2500, 2500}}},
        {"a via over a metal edge: the pieces over the metal only",
         {straddling},
         {lowStrip},
         {full},
         {{0, 1000, 1000, 1000}, {1, 1000, 1000, 1000}}},
        {"the same over an edge of the top metal",
         {straddling},
         {full},
         {lowStrip},
         {{0, 1000, 1000, 1000}, {1, 1000, 1000, 1000}}},
        {"metal in the cell beside the via only: no link",
         {{{60, 0}, {100, 0}, {100, 100}, {60, 100}}},
         {{{0, 0}, {40, 0}, {40, 400}, {0, 400}}},
         {full},
         {}},
        {"the two metals beside each other under the via: no link",
         {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}},
         {{{0, 0}, {40, 0}, {40, 400}, {0, 400}}},
         {{{60, 0}, {400, 0}, {400, 400}, {60, 400}}},
         {}},
        {"a triangle over its whole cell: half the metal of its box",
         {{{0, 0}, {100, 0}, {0, 100}}},
         {full},
         {full},
         {{0, 5000, 5000, 5000}}},
        {"a small triangle over a metal edge: its part over the metal",
         {{{0, 0}, {50, 0}, {0, 50}}},
         {{{0, 0}, {400, 0}, {400, 30}, {0, 30}}},
         {full},
         {{0, 1050, 1050, 1050}}},
        {"a via over a slanted metal edge: its part under the edge",
         {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}},
         {{{0, 0}, {400, 0}, {400, 100}, {0, 20}}},
         {full},
         {{0, 3000, 3000, 3000}}},
        {"two vias in one cell: each over the metal, added",
         {{{0, 0}, {30, 0}, {30, 100}, {0, 100}}, {{60, 0}, {100, 0}, {100, 100}, {60, 100}}},
         {{{0, 0}, {80, 0}, {80, 400}, {0, 400}}},
         {full},
         {{0, 5000, 5000, 5000}}},
        {"a via drawn twice: twice the via and twice the metal",
         {cell5, cell5},
         {full},
         {full},
         {{5, 20000, 20000, 20000}}},
        {"a via drawn twice over a metal's end: both terms twice",
         {cell5, cell5},
         {{{0, 0}, {400, 0}, {400, 130}, {0, 130}}},
         {full},
         {{5, 6000, 6000, 6000}}},
    };
    const double sv = 3.0;
    const double sm = 2.0;
    for (const Case& c : cases) {
        Net net(4, {100, 100}, 100, 1, 1);
        uint32_t bottom = net.addMetal(0, 0, 0);
        uint32_t top = net.addMetal(1, 0, 0);
        net.addVia(0, 0, bottom, top);
        for (const Poly& v : c.vias) {
            addPoly(net.viaGeo(0), sv, v);
        }
        for (const Poly& m : c.bottom) {
            addPoly(net.metalGeo(bottom), sm, m);
        }
        for (const Poly& m : c.top) {
            addPoly(net.metalGeo(top), sm, m);
        }
        const FdmInfo& info = net.finish();

        FdmSplit split;
        FdmVia via(info, split);
        via.fill();
        const uint32_t metal[2] = {bottom, top};
        const double resM[2] = {300000.0, 400000.0};
        for (uint32_t dir = 0; dir < 2; ++dir) {
            const FdmZGroup& g = via.getGroup(via.getGroupId(metal[dir]));
            // Both sides must hold the same number of links, in the same order as c.links.
            ASSERT_EQ(c.links.size(), g.num_) << c.name;
            for (uint32_t k = 0; k < g.num_; ++k) {
                const FdmZEntry* e = via.getEntry(g.start_ + k);
                const Link& l = c.links[k];
                const double metalArea = dir == 0 ? l.bottomArea : l.topArea;
                EXPECT_EQ(l.node, e->node_) << c.name;
                // At rate 1 with 4 cells per row, the metal cell equals the via cell: column node
                // % 4, row node / 4.
                EXPECT_EQ(l.node % 4, e->ix_) << c.name;
                EXPECT_EQ(l.node / 4, e->iy_) << c.name;
                // Each side uses its own resistance but the same via term sv * viaArea.
                EXPECT_EQ(linkCond(500000.0, sv * l.viaArea, resM[dir], sm * metalArea), e->cond_)
                    << c.name << ", side " << dir;
            }
        }
    }
}

TEST(FdmVia, FullViaZoneLinksEveryCellRowByRow)
{
    // 2 x 1024 links: the link vector grows past its first 1024
    Net net(32, {10, 10}, 10, 1, 1);
    uint32_t bottom = net.addMetal(0, 0, 0);
    uint32_t top = net.addMetal(1, 0, 0);
    net.addVia(0, 0, bottom, top);
    addRect(net.viaGeo(0), 2.0, 0, 0, 320, 320);
    addRect(net.metalGeo(bottom), 1.0, 0, 0, 320, 320);
    addRect(net.metalGeo(top), 1.0, 0, 0, 320, 320);
    const FdmInfo& info = net.finish();

    FdmSplit split;
    FdmVia via(info, split);
    via.fill();
    for (uint32_t dir = 0; dir < 2; ++dir) {
        const FdmZGroup& g = via.getGroup(dir);
        // 32 x 32 = 1024 cells, each over both metals, give one link per cell on each side.
        ASSERT_EQ(1024u, g.num_);
        // The bottom group is filled first, so the top group starts right after its 1024 links.
        EXPECT_EQ(1024u * dir, g.start_);
        double resM = dir == 0 ? 300000.0 : 400000.0;
        for (uint32_t k = 0; k < 1024; ++k) {
            const FdmZEntry* e = via.getEntry(g.start_ + k);
            ASSERT_EQ(k, e->node_);
            ASSERT_EQ(k % 32, e->ix_);
            ASSERT_EQ(k / 32, e->iy_);
            // Via conductance is 2.0 times the cell area 100 and metal conductance 1.0 times 100.
            // Every cell therefore gets the same value.
            ASSERT_EQ(linkCond(500000.0, 200.0, resM, 100.0), e->cond_);
        }
    }
}

TEST(FdmVia, FourQuartersGiveOneMetalZoneFourGroupsInViaZoneOrder)
{
    // rate 2: a metal zone holds at most 2 x 2 via zones of one via layer
    Net net(4, {2, 2}, 1, 2, 2);
    uint32_t bottom = net.addMetal(0, 0, 0);
    uint32_t top = net.addMetal(1, 0, 0);
    const int corner[4][2] = {{0, 0}, {4, 0}, {0, 4}, {4, 4}};
    for (const auto& c : corner) {
        uint32_t v = net.addVia(c[0], c[1], bottom, top);
        // Each via zone is 4 x 4 via pitches, so its cell (0, 0) is 1 x 1 at its corner.
        addRect(net.viaGeo(v), 1.0, c[0], c[1], c[0] + 1, c[1] + 1);  // its cell (0, 0)
    }
    addRect(net.metalGeo(bottom), 1.0, 0, 0, 8, 8);
    addRect(net.metalGeo(top), 1.0, 0, 0, 8, 8);
    const FdmInfo& info = net.finish();
    vuint32 zone = MAX32;
    // The check must accept four via zones, one per quarter of a rate-2 metal zone, before the
    // test goes on.
    ASSERT_EQ(FdmInfo::VIA_OK, info.checkViaZones(zone));

    FdmSplit split;
    FdmVia via(info, split);
    via.fill();
    // The bottom zone owns groups 0..3 and the top zone groups 4..7, one per via zone.
    EXPECT_EQ((std::vector<uint32_t>{0, 4, 8, 8}), groupIds(via, 2));
    for (uint32_t k = 0; k < 8; ++k) {
        const FdmZGroup& g = via.getGroup(k);
        // Inside a metal zone, the groups follow via zone order.
        EXPECT_EQ(k % 4, g.viaZone_);
        ASSERT_EQ(1u, g.num_);
        const FdmZEntry* e = via.getEntry(g.start_);
        EXPECT_EQ(0u, e->node_);
        // At metal pitch 2, a corner at 4 lands in metal column or row 2.
        EXPECT_EQ(static_cast<uint32_t>(corner[k % 4][0] / 2), e->ix_);
        EXPECT_EQ(static_cast<uint32_t>(corner[k % 4][1] / 2), e->iy_);
    }
}

TEST(FdmVia, NoViaZoneGivesNoGroup)
{
    Net net(4, {1}, 1, 1, 1);
    net.addMetal(0, 0, 0);
    net.addMetal(0, 4, 0);
    addRect(net.metalGeo(0), 1.0, 0, 0, 8, 4);
    const FdmInfo& info = net.finish();
    FdmSplit split;
    FdmVia via(info, split);
    via.fill();
    // Without via zones every metal zone's groups start and end at 0.
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 0}), groupIds(via, 2));
}

TEST(FdmViaDeathTest, ViaZoneWithoutMetalZoneIsRefused)
{
    Net net(4, {1, 1}, 1, 1, 1);
    uint32_t bottom = net.addMetal(0, 0, 0);
    net.addVia(0, 0, bottom, MAX32);
    addRect(net.metalGeo(bottom), 1.0, 0, 0, 4, 4);
    addRect(net.viaGeo(0), 1.0, 0, 0, 4, 4);
    const FdmInfo& info = net.finish();
    FdmSplit split;
    // A via zone whose top neighbour is MAX32 fails this check, and the FdmVia constructor stops
    // with it.
    EXPECT_DEATH(FdmVia(info, split), "info.checkViaZones\\(badZone\\) == FdmInfo::VIA_OK");
}

}  // namespace
