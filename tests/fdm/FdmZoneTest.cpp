// Tests of the zone stencil: which slots and port rows every kind of cell
// fills, with which weights, and the zone's conductance once it is
// condensed and reduced to its two ports.
#include "fdm/FdmZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fdm/FdmBcm.h"
#include "fdm/FdmCoeff.h"
#include "fdm/FdmInfo.h"
#include "fdm/FdmSplit.h"
#include "fdm/FdmVia.h"
#include "geometry/GeoBase.h"
#include "geometry/GeoZone.h"
#include "matrix/MatSparse.h"

namespace {

const double S = 1.0;  // conductivity of the conductor
const double T = 0.5;  // layer thickness in micrometres: sheet conductance 0.5

void addRect(GeoZone& z, int x0, int y0, int x1, int y1, double eps = S)
{
    z.newPoly(eps);
    z.addPoint(x0, y0);
    z.addPoint(x1, y0);
    z.addPoint(x1, y1);
    z.addPoint(x0, y1);
    z.finishPoly();
}

void addPort(GeoZone& z, int x0, int y0, int x1, int y1, uint32 id)
{
    GeoPort p;
    p.p0_.x_ = x0;
    p.p0_.y_ = y0;
    p.p1_.x_ = x1;
    p.p1_.y_ = y1;
    p.portId_ = id;
    z.addPort(p);
}

// One metal zone of nx x nx cells of the given pitch, from (0, 0).
struct Model {
    Model(uint32 nx, int pitch)
    {
        int b[4] = {0, pitch * static_cast<int>(nx), 0, pitch * static_cast<int>(nx)};
        geo.setBound(b);
        info.layers_ = new FdmLayer[1];
        info.layers_[0].dx_ = pitch;
        info.layers_[0].umZ_ = T;
        info.layers_[0].zRes_ = T * 1e6;
        info.zones_ = new FdmZoneInfo[1];
        info.zones_[0].geo_ = &geo;
        for (vuint32 d = 0; d < 4; ++d) {
            info.zones_[0].nbr_[d] = MAX32;
        }
        info.zones_[0].layer_ = 0;
        info.viaZones_ = info.zones_ + 1;
        info.numZone_ = 1;
        info.numLayer_ = 1;
        info.nx_ = nx;
        info.nxy_ = nx * nx;
        info.nn_ = (nx + 1) * (nx + 1);
        info.maxRate_ = 1;
    }
    GeoZone geo;
    FdmInfo info;
};

// Everything the fill of one zone needs; fill() runs the stencil only.
struct Fill {
    explicit Fill(const FdmInfo& info)
        : vias(info, split), bcm(info), coeff(bcm, vias, info), zone(info, coeff, split)
    {
        vias.fill();
    }
    void fill() { zone.init(0); }
    // Stencil, condensation and the reduction to the two ports.
    double solve()
    {
        zone.init(0);
        coeff.transBcm(0);
        bcm.reduct();
        return bcm.getPortCoeff();
    }
    FdmSplit split;
    FdmVia vias;
    FdmBcm bcm;
    FdmCoeff coeff;
    FdmZone zone;
};

// The link weight of a fully covered square cell of side 100: S up to the
// single-precision factor of the slab integral.
double fullWeight()
{
    GeoZone cell;
    int b[4] = {0, 100, 0, 100};
    cell.setBound(b);
    addRect(cell, 0, 0, 100, 100);
    FdmSplit split;
    double e0;
    double e1;
    split.calcEffEps(cell, e0, e1);
    EXPECT_EQ(e0, e1);
    EXPECT_NEAR(e0, S, 1e-7);
    return e0;
}

// Slots of every grid node, (node, slot) -> value, only the non-zero ones.
struct Slot {
    uint32_t id;
    uint32_t dir;
    double v;
};

std::vector<Slot> nonZeroSlots(const FdmCoeff& c, uint32 nn)
{
    std::vector<Slot> s;
    for (vuint32 id = 0; id < nn; ++id) {
        for (vuint32 d = 0; d < 8; ++d) {
            if (c.getCoeff(id, d) != 0.0) {
                s.push_back({id, d, c.getCoeff(id, d)});
            }
        }
    }
    return s;
}

void expectSlots(const FdmCoeff& c, uint32 nn, const std::vector<Slot>& want, double rel = 0.0)
{
    std::vector<Slot> got = nonZeroSlots(c, nn);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(got[k].id, want[k].id) << k;
        EXPECT_EQ(got[k].dir, want[k].dir) << k;
        EXPECT_NEAR(got[k].v, want[k].v, rel * want[k].v) << k;
    }
}

void expectRow(const MatRow& row, const std::vector<vpairf>& want, double rel = 0.0)
{
    ASSERT_EQ(row.size(), want.size());
    for (vuint32 k = 0; k < want.size(); ++k) {
        EXPECT_EQ(row[k].first, want[k].first) << k;
        EXPECT_NEAR(row[k].second, want[k].second, rel * want[k].second) << k;
    }
}

} // namespace

// Node ids in a zone of 2 x 2 cells: 0 1 2 / 3 4 5 / 6 7 8, ports 9, 10.

TEST(FdmZoneStencil, FullyCoveredCellFillsItsFourSideLinks)
{
    Model m(2, 100);
    addRect(m.geo, 0, 0, 100, 100);
    Fill f(m.info);
    f.fill();
    double v = fullWeight() * 2.0 * T; // 2 s t
    expectSlots(f.coeff, 9, {{0, 1, v}, {0, 3, v}, {1, 0, v}, {1, 3, v},
                             {3, 1, v}, {3, 2, v}, {4, 0, v}, {4, 2, v}});
    for (vuint32 id = 0; id < 11; ++id) {
        EXPECT_EQ(f.coeff.getMatrix().getRow(id).size(), 0u) << id;
        EXPECT_EQ(f.coeff.isVital(id), id == 0 || id == 1 || id == 3 || id == 4) << id;
    }
}

TEST(FdmZoneStencil, LinkBetweenTwoCellsAddsBothShares)
{
    Model m(2, 100);
    addRect(m.geo, 0, 0, 200, 100);
    Fill f(m.info);
    f.fill();
    double v = fullWeight() * 2.0 * T;
    EXPECT_EQ(f.coeff.getCoeff(1, 3), 2.0 * v); // 4 s t
    EXPECT_EQ(f.coeff.getCoeff(4, 2), 2.0 * v);
    EXPECT_EQ(f.coeff.getCoeff(1, 0), v);
    EXPECT_EQ(f.coeff.getCoeff(1, 1), v);
}

TEST(FdmZoneStencil, UncoveredRowIsSkippedAndNextRowKeepsItsIds)
{
    Model m(2, 100);
    addRect(m.geo, 100, 100, 200, 200); // cell (1, 1) only, id 4
    Fill f(m.info);
    f.fill();
    double v = fullWeight() * 2.0 * T;
    expectSlots(f.coeff, 9, {{4, 1, v}, {4, 3, v}, {5, 0, v}, {5, 3, v},
                             {7, 1, v}, {7, 2, v}, {8, 0, v}, {8, 2, v}});
}

struct SidePortCase {
    const char* name;
    int x0, y0, x1, y1;             // the port segment on cell (0, 0)
    std::vector<Slot> slots;        // in units of 2 s t
    std::vector<uint32_t> ports;    // grid nodes joined to port node 9
};

// A port along a whole side: the two nodes on the port's side get nothing,
// the two opposite nodes are joined to the port with the weights across
// the cell, and only the link along the opposite side stays.
TEST(FdmZoneStencil, PortAlongASideJoinsTheOppositeNodes)
{
    const SidePortCase cases[] = {
        {"left side", 0, 0, 0, 100, {{1, 3, 1}, {4, 2, 1}}, {1, 4}},
        {"right side", 100, 0, 100, 100, {{0, 3, 1}, {3, 2, 1}}, {0, 3}},
        {"lower side", 0, 0, 100, 0, {{3, 1, 1}, {4, 0, 1}}, {3, 4}},
        {"upper side", 0, 100, 100, 100, {{0, 1, 1}, {1, 0, 1}}, {0, 1}},
    };
    double v = fullWeight() * 2.0 * T;
    for (const SidePortCase& pc : cases) {
        SCOPED_TRACE(pc.name);
        Model m(2, 100);
        addRect(m.geo, 0, 0, 100, 100);
        addPort(m.geo, pc.x0, pc.y0, pc.x1, pc.y1, 0);
        Fill f(m.info);
        f.fill();
        std::vector<Slot> want = pc.slots;
        for (Slot& s : want) {
            s.v *= v;
        }
        expectSlots(f.coeff, 9, want);
        std::vector<vpairf> portRow;
        for (uint32_t id : pc.ports) {
            expectRow(f.coeff.getMatrix().getRow(id), {{9, v}});
            portRow.push_back({id, 0.25 * v});
        }
        expectRow(f.coeff.getMatrix().getRow(9), portRow);
        EXPECT_EQ(f.coeff.getMatrix().getRow(10).size(), 0u);
    }
}

TEST(FdmZoneStencil, SecondPortGoesToTheSecondPortNode)
{
    Model m(2, 100);
    addRect(m.geo, 0, 0, 100, 100);
    addPort(m.geo, 0, 0, 0, 100, 1);
    Fill f(m.info);
    f.fill();
    double v = fullWeight() * 2.0 * T;
    expectRow(f.coeff.getMatrix().getRow(1), {{10, v}});
    expectRow(f.coeff.getMatrix().getRow(10), {{1, 0.25 * v}, {4, 0.25 * v}});
    EXPECT_EQ(f.coeff.getMatrix().getRow(9).size(), 0u);
}

// An inner port line splits the cell; each part joins its far nodes to the
// port (4 s t in a grid row, s t in the port row) and keeps the link along
// its far side (s t); no link crosses the line.
TEST(FdmZoneStencil, InnerPortLineSplitsTheCell)
{
    const double st = S * T;
    const double rel = 1e-6; // single-precision factor of the slab integrals
    {
        SCOPED_TRACE("vertical line");
        Model m(2, 100);
        addRect(m.geo, 0, 0, 100, 100);
        addPort(m.geo, 50, 0, 50, 100, 0);
        Fill f(m.info);
        f.fill();
        expectSlots(f.coeff, 9, {{0, 3, st}, {1, 3, st}, {3, 2, st}, {4, 2, st}}, rel);
        expectRow(f.coeff.getMatrix().getRow(9), {{0, st}, {3, st}, {1, st}, {4, st}}, rel);
        for (uint32 id : {0u, 1u, 3u, 4u}) {
            expectRow(f.coeff.getMatrix().getRow(id), {{9, 4 * st}}, rel);
        }
    }
    {
        SCOPED_TRACE("horizontal line");
        Model m(2, 100);
        addRect(m.geo, 0, 0, 100, 100);
        addPort(m.geo, 0, 50, 100, 50, 0);
        Fill f(m.info);
        f.fill();
        expectSlots(f.coeff, 9, {{0, 1, st}, {1, 0, st}, {3, 1, st}, {4, 0, st}}, rel);
        expectRow(f.coeff.getMatrix().getRow(9), {{0, st}, {1, st}, {3, st}, {4, st}}, rel);
    }
}

struct CornerCase {
    const char* name;
    int cx, cy;                     // the covered cell, lower-left corner
    std::vector<Slot> slots;        // in units of 2 s t
    std::vector<uint32_t> ports;    // in order
};

// A zero-length port piece at the zone's centre (100, 100) lies at one
// corner of the covered cell: the two links that meet there go to the
// port from the corner's two neighbours, the corner node gets nothing.
TEST(FdmZoneStencil, PortAtACornerTakesTheTwoLinksThatMeetThere)
{
    const CornerCase cases[] = {
        // cell (1,1), id 4: port at its lower-left corner
        {"lower left", 100, 100, {{5, 3, 1}, {7, 1, 1}, {8, 0, 1}, {8, 2, 1}}, {5, 7}},
        // cell (1,0), id 3: port at its lower-right corner
        {"lower right", 0, 100, {{3, 3, 1}, {6, 1, 1}, {6, 2, 1}, {7, 0, 1}}, {3, 7}},
        // cell (0,1), id 1: port at its upper-left corner
        {"upper left", 100, 0, {{1, 1, 1}, {2, 0, 1}, {2, 3, 1}, {5, 2, 1}}, {1, 5}},
        // cell (0,0), id 0: port at its upper-right corner
        {"upper right", 0, 0, {{0, 1, 1}, {0, 3, 1}, {1, 0, 1}, {3, 2, 1}}, {1, 3}},
    };
    double v = fullWeight() * 2.0 * T;
    for (const CornerCase& cc : cases) {
        SCOPED_TRACE(cc.name);
        Model m(2, 100);
        addRect(m.geo, cc.cx, cc.cy, cc.cx + 100, cc.cy + 100);
        addPort(m.geo, 100, 100, 100, 100, 0);
        Fill f(m.info);
        f.fill();
        std::vector<Slot> want = cc.slots;
        for (Slot& s : want) {
            s.v *= v;
        }
        expectSlots(f.coeff, 9, want);
        std::vector<vpairf> portRow;
        for (uint32_t id : cc.ports) {
            expectRow(f.coeff.getMatrix().getRow(id), {{9, v}});
            portRow.push_back({id, 0.25 * v});
        }
        expectRow(f.coeff.getMatrix().getRow(9), portRow);
        EXPECT_FALSE(f.coeff.isVital(4));
    }
}

TEST(FdmZoneStencil, PortInACellWithoutConductorAddsNothing)
{
    Model m(2, 100);
    addRect(m.geo, 0, 0, 100, 100);
    addPort(m.geo, 200, 100, 200, 200, 1); // right side of the empty cell (1,1)
    Fill f(m.info);
    f.fill();
    EXPECT_EQ(f.coeff.getMatrix().getRow(10).size(), 0u);
    EXPECT_EQ(nonZeroSlots(f.coeff, 9).size(), 8u); // the covered cell alone
}

// A slanted port from (25, 0) to (75, 100) crosses the whole cell: the
// x-pass joins all four corners to the port across the cell; the y-pass
// keeps the strips left and right of the port's span as the left and right
// links and joins the two corners off the port's ends.
TEST(FdmZoneStencil, SlantedPortJoinsTheCornersToThePort)
{
    Model m(2, 100);
    addRect(m.geo, 0, 0, 100, 100);
    addPort(m.geo, 25, 0, 75, 100, 0);
    Fill f(m.info);
    f.fill();
    const double t2 = 2.0 * T;
    const double rel = 1e-6;
    expectSlots(f.coeff, 9, {{0, 3, 0.25 * S * t2}, {1, 3, 0.25 * S * t2},
                             {3, 2, 0.25 * S * t2}, {4, 2, 0.25 * S * t2}}, rel);
    // eps = s d / a, s d / (d - a), s d / b, s d / (d - b) with a = 25, b = 75
    const double x0 = 4.0 * S * t2;
    const double x1 = 4.0 / 3.0 * S * t2;
    const double y = 0.5 * S * t2; // the flipped band: a triangle each side
    expectRow(f.coeff.getMatrix().getRow(0), {{9, x0}}, rel);
    expectRow(f.coeff.getMatrix().getRow(1), {{9, x1}, {9, y}}, rel);
    expectRow(f.coeff.getMatrix().getRow(3), {{9, x1}, {9, y}}, rel);
    expectRow(f.coeff.getMatrix().getRow(4), {{9, x0}}, rel);
    expectRow(f.coeff.getMatrix().getRow(9),
              {{0, 0.25 * x0}, {1, 0.25 * x1}, {3, 0.25 * x1}, {4, 0.25 * x0},
               {3, 0.25 * y}, {1, 0.25 * y}}, rel);
}

// ---- port pieces beyond one piece per cell ----

// Both ports on opposite sides of one cell: the cell's two links across
// join the port nodes directly, at the port rows' scale.
TEST(FdmZoneStencil, PortsOnOppositeSidesOfOneCellAreJoinedDirectly)
{
    Model m(2, 100);
    addRect(m.geo, 0, 0, 100, 100);
    addPort(m.geo, 0, 0, 0, 100, 0);
    addPort(m.geo, 100, 0, 100, 100, 1);
    Fill f(m.info);
    f.fill();
    double q = 0.25 * fullWeight() * 2.0 * T; // s t / 2 per link
    EXPECT_EQ(nonZeroSlots(f.coeff, 9).size(), 0u);
    expectRow(f.coeff.getMatrix().getRow(9), {{10, q}, {10, q}});
    expectRow(f.coeff.getMatrix().getRow(10), {{9, q}, {9, q}});
    for (vuint32 id = 0; id < 9; ++id) {
        EXPECT_EQ(f.coeff.getMatrix().getRow(id).size(), 0u) << id;
    }
}

// Two segments of one port along the left and the lower side: the three
// nodes on them are the port; the far corner keeps two port links.
TEST(FdmZoneStencil, PortAlongTwoSidesOfOneCellReplacesTheirThreeNodes)
{
    Model m(2, 100);
    addRect(m.geo, 0, 0, 100, 100);
    addPort(m.geo, 0, 0, 0, 100, 0);
    addPort(m.geo, 0, 0, 100, 0, 0);
    Fill f(m.info);
    f.fill();
    double v = fullWeight() * 2.0 * T;
    EXPECT_EQ(nonZeroSlots(f.coeff, 9).size(), 0u);
    expectRow(f.coeff.getMatrix().getRow(4), {{9, v}, {9, v}});
    expectRow(f.coeff.getMatrix().getRow(9), {{4, 0.25 * v}, {4, 0.25 * v}});
}

// Several pieces of which one lies inside the cell: the first piece
// decides, as for a cell with that piece alone.
TEST(FdmZoneStencil, FirstPieceDecidesWhenAPieceLiesInsideTheCell)
{
    Model one(2, 100);
    addRect(one.geo, 0, 0, 100, 100);
    addPort(one.geo, 30, 0, 30, 100, 0);
    Fill f1(one.info);
    f1.fill();

    Model two(2, 100);
    addRect(two.geo, 0, 0, 100, 100);
    addPort(two.geo, 30, 0, 30, 100, 0);
    addPort(two.geo, 70, 0, 70, 100, 1);
    Fill f2(two.info);
    f2.fill();

    EXPECT_EQ(f2.coeff.getMatrix().getRow(10).size(), 0u);
    for (vuint32 id = 0; id < 11; ++id) {
        const MatRow& a = f1.coeff.getMatrix().getRow(id);
        const MatRow& b = f2.coeff.getMatrix().getRow(id);
        ASSERT_EQ(a.size(), b.size()) << id;
        for (vuint32 k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].first, b[k].first);
            EXPECT_EQ(a[k].second, b[k].second);
        }
        for (vuint32 d = 0; id < 9 && d < 4; ++d) {
            EXPECT_EQ(f1.coeff.getCoeff(id, d), f2.coeff.getCoeff(id, d));
        }
    }
}

// Several pieces of one port in a cell, not all on its sides (segments of
// one port meeting or lying close inside the cell): the longest piece
// decides, as for a cell with that piece alone, whatever the order of the
// pieces; slanted pieces included.
TEST(FdmZoneStencil, LongestPieceDecidesWhenThePiecesBelongToOnePort)
{
    struct Case {
        const char* name;
        std::vector<std::vector<int>> pieces; // x0, y0, x1, y1 of port 0
        std::vector<int> longest;
    };
    const Case cases[] = {
        {"two slanted pieces meeting", {{0, 50, 20, 30}, {0, 50, 40, 90}}, {0, 50, 40, 90}},
        {"slanted and upright", {{0, 0, 30, 40}, {60, 0, 60, 100}}, {60, 0, 60, 100}},
        {"a point and a level piece", {{50, 50, 50, 50}, {0, 50, 100, 50}}, {0, 50, 100, 50}},
    };
    for (const Case& c : cases) {
        Model alone(2, 100);
        addRect(alone.geo, 0, 0, 100, 100);
        addPort(alone.geo, c.longest[0], c.longest[1], c.longest[2], c.longest[3], 0);
        Fill fa(alone.info);
        fa.fill();
        for (int reversed = 0; reversed < 2; ++reversed) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
            Model both(2, 100);
            addRect(both.geo, 0, 0, 100, 100);
            for (size_t i = 0; i < c.pieces.size(); ++i) {
                const std::vector<int>& q = c.pieces[reversed ? c.pieces.size() - 1 - i : i];
                addPort(both.geo, q[0], q[1], q[2], q[3], 0);
            }
            Fill fb(both.info);
            fb.fill();
            for (vuint32 id = 0; id < 11; ++id) {
                const MatRow& a = fa.coeff.getMatrix().getRow(id);
                const MatRow& b = fb.coeff.getMatrix().getRow(id);
                ASSERT_EQ(a.size(), b.size()) << id;
                for (vuint32 k = 0; k < a.size(); ++k) {
                    EXPECT_EQ(a[k].first, b[k].first);
                    EXPECT_EQ(a[k].second, b[k].second);
                }
                for (vuint32 d = 0; id < 9 && d < 4; ++d) {
                    EXPECT_EQ(fa.coeff.getCoeff(id, d), fb.coeff.getCoeff(id, d));
                }
            }
        }
    }
}

struct ShortPieceCase {
    const char* name;
    int x0, y0, x1, y1;  // a piece that reaches neither end of the cell
    int wx0, wy0, wx1, wy1;  // the whole line or side it stands for
};

// A straight piece that reaches neither end of its cell along its own
// direction fills the cell as the whole line through the cell, or the
// whole side, that it lies on.
TEST(FdmZoneStencil, ShortPieceFillsAsTheWholeLineItLiesOn)
{
    const ShortPieceCase cases[] = {
        {"horizontal inside", 30, 50, 70, 50, 0, 50, 100, 50},
        {"vertical inside", 50, 30, 50, 70, 50, 0, 50, 100},
        {"vertical on the left side", 0, 20, 0, 80, 0, 0, 0, 100},
        {"horizontal on the upper side", 20, 100, 80, 100, 0, 100, 100, 100},
    };
    for (const ShortPieceCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        Model part(2, 100);
        addRect(part.geo, 0, 0, 100, 100);
        addPort(part.geo, sc.x0, sc.y0, sc.x1, sc.y1, 0);
        Fill fp(part.info);
        fp.fill();
        Model whole(2, 100);
        addRect(whole.geo, 0, 0, 100, 100);
        addPort(whole.geo, sc.wx0, sc.wy0, sc.wx1, sc.wy1, 0);
        Fill fw(whole.info);
        fw.fill();
        for (vuint32 id = 0; id < 11; ++id) {
            const MatRow& a = fp.coeff.getMatrix().getRow(id);
            const MatRow& b = fw.coeff.getMatrix().getRow(id);
            ASSERT_EQ(a.size(), b.size()) << id;
            for (vuint32 k = 0; k < a.size(); ++k) {
                EXPECT_EQ(a[k].first, b[k].first) << id;
                EXPECT_NEAR(a[k].second, b[k].second, 1e-12 * b[k].second) << id;
            }
            for (vuint32 d = 0; id < 9 && d < 4; ++d) {
                EXPECT_NEAR(fp.coeff.getCoeff(id, d), fw.coeff.getCoeff(id, d), 1e-12) << id;
            }
        }
    }
}

TEST(FdmZoneStencilDeath, ZoneOfAnotherSizeThanNxPitches)
{
    Model m(2, 100);
    int b[4] = {0, 200, 0, 300};
    m.geo.setBound(b);
    addRect(m.geo, 0, 0, 100, 100);
    Fill f(m.info);
    EXPECT_DEATH(f.fill(), "static_cast<int64_t>\\(nx\\) \\* dx");
}

TEST(FdmZoneStencilDeath, PortNumberBeyondTheTwoPortNodes)
{
    Model m(2, 100);
    addRect(m.geo, 0, 0, 100, 100);
    addPort(m.geo, 0, 0, 0, 100, 2);
    Fill f(m.info);
    EXPECT_DEATH(f.fill(), "port.portId_ < 2");
}

// ---- a whole zone, condensed and reduced to its ports ----

struct WireCase {
    const char* name;
    int portX0, portX1;     // the two vertical port lines
    int length;             // distance between them
};

// A 10 x 3 cell rectangle (100 x 30) at pitch 10 in one zone of 32 x 32
// cells: the conductance between the ports is s t width / length.
TEST(FdmZoneSolve, RectangleGivesSheetConductanceTimesWidthOverLength)
{
    const WireCase cases[] = {
        {"ports on the short sides", 0, 100, 100},
        {"port lines inside cells", 15, 85, 70},
    };
    for (const WireCase& wc : cases) {
        SCOPED_TRACE(wc.name);
        Model m(BS_ZONE_NX, 10);
        addRect(m.geo, 0, 0, 100, 30);
        addPort(m.geo, wc.portX0, 0, wc.portX0, 30, 0);
        addPort(m.geo, wc.portX1, 0, wc.portX1, 30, 1);
        Fill f(m.info);
        double g = f.solve();
        double want = S * T * 30.0 / wc.length;
        EXPECT_NEAR(g, want, 1e-6 * want);
    }
}

// A conductor one pitch long between its two ports: every cell holds
// both ports.
TEST(FdmZoneSolve, OnePitchBetweenThePortsGivesSheetConductanceTimesWidth)
{
    Model m(BS_ZONE_NX, 10);
    addRect(m.geo, 0, 0, 10, 30);
    addPort(m.geo, 0, 0, 0, 30, 0);
    addPort(m.geo, 10, 0, 10, 30, 1);
    Fill f(m.info);
    EXPECT_NEAR(f.solve(), S * T * 3.0, 1e-6 * S * T * 3.0);
}

TEST(FdmZoneSolve, SquareGivesSheetConductance)
{
    Model m(BS_ZONE_NX, 10);
    addRect(m.geo, 0, 0, 40, 40);
    addPort(m.geo, 0, 0, 0, 40, 0);
    addPort(m.geo, 40, 0, 40, 40, 1);
    Fill f(m.info);
    EXPECT_NEAR(f.solve(), S * T, 1e-6 * S * T);
}

TEST(FdmZoneSolve, SquareGivesSheetConductanceInRowByRowOrder)
{
    Model m(5, 10);
    addRect(m.geo, 0, 0, 40, 40);
    addPort(m.geo, 0, 0, 0, 40, 0);
    addPort(m.geo, 40, 0, 40, 40, 1);
    Fill f(m.info);
    EXPECT_NEAR(f.solve(), S * T, 1e-6 * S * T);
}

// Conductor that touches neither the wire nor a zone side does not change
// the wire's conductance, not even in its last digit. The small pieces are
// the ones whose last nodes meet in a separator group whose block they make
// exactly singular.
TEST(FdmZoneSolve, FloatingPieceDoesNotChangeTheConductance)
{
    struct Piece {
        const char* name;
        int x0, y0, x1, y1;
    };
    const Piece pieces[] = {
        {"single cell", 30, 60, 40, 70},
        {"square of 2 x 2 cells", 70, 100, 90, 120},
        {"block of 3 x 2 cells", 60, 60, 90, 80},
        {"square beside the wire", 120, 50, 160, 90},
        {"square across the central column", 140, 200, 180, 240},
        {"bar across every column separator", 10, 100, 310, 110},
        {"two squares", 200, 200, 230, 230},
    };
    Model plain(BS_ZONE_NX, 10);
    addRect(plain.geo, 0, 0, 100, 30);
    addPort(plain.geo, 0, 0, 0, 30, 0);
    addPort(plain.geo, 100, 0, 100, 30, 1);
    Fill pf(plain.info);
    double want = pf.solve();
    EXPECT_NEAR(want, S * T * 0.3, 1e-6 * S * T * 0.3);

    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.name);
        Model m(BS_ZONE_NX, 10);
        addRect(m.geo, 0, 0, 100, 30);
        addRect(m.geo, p.x0, p.y0, p.x1, p.y1, 3.0);
        if (p.name[0] == 't') {
            addRect(m.geo, 60, 60, 90, 90, 2.0);
        }
        addPort(m.geo, 0, 0, 0, 30, 0);
        addPort(m.geo, 100, 0, 100, 30, 1);
        Fill f(m.info);
        EXPECT_EQ(f.solve(), want);
    }
}

TEST(FdmZoneSolve, PortsThatNoConductorJoinsGiveZero)
{
    Model m(BS_ZONE_NX, 10);
    addRect(m.geo, 0, 0, 40, 30);
    addRect(m.geo, 60, 0, 100, 30);
    addPort(m.geo, 0, 0, 0, 30, 0);
    addPort(m.geo, 100, 0, 100, 30, 1);
    Fill f(m.info);
    EXPECT_EQ(f.solve(), 0.0);
}
