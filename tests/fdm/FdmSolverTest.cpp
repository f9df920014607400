// End-to-end tests of the solver on model descriptions built in memory:
// rectangles of whole cells between two ports, inner port lines, several
// zones, two layers joined by via zones, pieces that no port reaches, and
// the checks that keep a model the solver cannot handle away from it.
#include "fdm/FdmSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "fdm/FdmInfo.h"
#include "geometry/GeoBase.h"
#include "geometry/GeoZone.h"

namespace {

// A rectangle of conductor of conductivity eps.
struct Rect {
    int x0, y0, x1, y1;
    double eps;
};

// A horizontal or vertical port segment of port 0 or 1.
struct Seg {
    int x0, y0, x1, y1;
    uint32_t port;
};

struct Metal {
    int dx;      // grid pitch
    double umZ;  // thickness in micrometres
    double zRes; // thickness times database units per micrometre
    std::vector<Rect> rects;
    std::vector<Seg> ports;
};

struct Via {
    int dx;
    double zRes;
    uint32_t bottom; // metal layer indices
    uint32_t top;
    std::vector<Rect> rects;
};

// Builds the model description of a layout as the parser would divide it:
// every layer cut into zones of nx pitches from the origin, a zone kept when
// it holds conductor, its rectangles and port pieces clipped to it, the
// neighbours and via zones' metal zones found through the zone arrays.
class Model {
public:
    Model(uint32 nx, const std::vector<Metal>& metals, const std::vector<Via>& vias = {})
    {
        // the extent of the layout
        int w = 0;
        int h = 0;
        for (const Metal& m : metals) {
            for (const Rect& r : m.rects) {
                w = std::max(w, r.x1);
                h = std::max(h, r.y1);
            }
        }

        info.numLayer_ = static_cast<uint32_t>(metals.size());
        info.numViaLayer_ = static_cast<uint32_t>(vias.size());
        info.layers_ = new FdmLayer[metals.size()];
        info.viaLayers_ = new FdmViaLayer[vias.size()];
        for (size_t i = 0; i < metals.size(); ++i) {
            info.layers_[i] = {metals[i].dx, metals[i].umZ, metals[i].zRes};
        }

        // metal zones, layer by layer, row by row from the lowest y
        std::vector<FdmZoneInfo> zones;
        std::vector<std::vector<uint32_t>> index(metals.size());
        std::vector<int> zonesX(metals.size());
        for (size_t l = 0; l < metals.size(); ++l) {
            int s = static_cast<int>(nx) * metals[l].dx;
            int nX = (w + s - 1) / s;
            int nY = (h + s - 1) / s;
            zonesX[l] = nX;
            for (int j = 0; j < nY; ++j) {
                for (int i = 0; i < nX; ++i) {
                    GeoZone& geo = cut(i * s, j * s, s, metals[l].rects, &metals[l].ports);
                    if (geo.getNumPoint() == 0) {
                        index[l].push_back(MAX32);
                        continue;
                    }
                    index[l].push_back(static_cast<uint32_t>(zones.size()));
                    zones.push_back({&geo, {MAX32, MAX32, MAX32, MAX32}, static_cast<uint32_t>(l)});
                }
            }
            for (int j = 0; j < nY; ++j) {
                for (int i = 0; i < nX; ++i) {
                    uint32_t z = index[l][j * nX + i];
                    if (z == MAX32) continue;
                    if (i > 0) zones[z].nbr_[0] = index[l][j * nX + i - 1];
                    if (i < nX - 1) zones[z].nbr_[1] = index[l][j * nX + i + 1];
                    if (j > 0) zones[z].nbr_[2] = index[l][(j - 1) * nX + i];
                    if (j < nY - 1) zones[z].nbr_[3] = index[l][(j + 1) * nX + i];
                }
            }
        }
        info.numZone_ = static_cast<uint32_t>(zones.size());

        // via zones, each joined to the metal zones that hold its corner
        for (size_t l = 0; l < vias.size(); ++l) {
            const Via& v = vias[l];
            FdmViaLayer& layer = info.viaLayers_[l];
            layer.dx_ = v.dx;
            layer.umZ_ = 0.0;
            layer.zRes_ = v.zRes;
            layer.rate_[0] = static_cast<uint32_t>(metals[v.bottom].dx / v.dx);
            layer.rate_[1] = static_cast<uint32_t>(metals[v.top].dx / v.dx);
            layer.rate2_[0] = layer.rate_[0] * layer.rate_[0];
            layer.rate2_[1] = layer.rate_[1] * layer.rate_[1];
            int s = static_cast<int>(nx) * v.dx;
            for (int j = 0; j * s < h; ++j) {
                for (int i = 0; i * s < w; ++i) {
                    GeoZone& geo = cut(i * s, j * s, s, v.rects, nullptr);
                    if (geo.getNumPoint() == 0) continue;
                    FdmZoneInfo via = {&geo, {MAX32, MAX32, MAX32, MAX32}, static_cast<uint32_t>(l)};
                    const uint32_t metal[2] = {v.bottom, v.top};
                    for (int d = 0; d < 2; ++d) {
                        int ms = static_cast<int>(nx) * metals[metal[d]].dx;
                        via.nbr_[d] = index[metal[d]][(j * s / ms) * zonesX[metal[d]] + i * s / ms];
                    }
                    zones.push_back(via);
                }
            }
        }
        info.numViaZone_ = static_cast<uint32_t>(zones.size()) - info.numZone_;

        info.zones_ = new FdmZoneInfo[zones.size()];
        std::copy(zones.begin(), zones.end(), info.zones_);
        info.viaZones_ = info.zones_ + info.numZone_;
        info.nx_ = nx;
        info.nxy_ = nx * nx;
        info.nn_ = (nx + 1) * (nx + 1);
        info.calcMaxRate();
    }

    // Fills and reduces the model; the conductance between the ports.
    double solve()
    {
        FdmSolver solver(info);
        solver.fillMatrix();
        return solver.solve();
    }

    FdmInfo info;

private:
    // A zone of side s at (x, y) holding the parts of rects and ports in it.
    GeoZone& cut(int x, int y, int s, const std::vector<Rect>& rects, const std::vector<Seg>* ports)
    {
        geos_.emplace_back();
        GeoZone& geo = geos_.back();
        const int b[4] = {x, x + s, y, y + s};
        geo.setBound(b);
        for (const Rect& r : rects) {
            int x0 = std::max(r.x0, x), x1 = std::min(r.x1, x + s);
            int y0 = std::max(r.y0, y), y1 = std::min(r.y1, y + s);
            if (x0 >= x1 || y0 >= y1) continue;
            geo.newPoly(r.eps);
            geo.addPoint(x0, y0);
            geo.addPoint(x1, y0);
            geo.addPoint(x1, y1);
            geo.addPoint(x0, y1);
            geo.finishPoly();
        }
        if (ports == nullptr) return geo;
        for (const Seg& p : *ports) {
            int x0 = std::max(std::min(p.x0, p.x1), x), x1 = std::min(std::max(p.x0, p.x1), x + s);
            int y0 = std::max(std::min(p.y0, p.y1), y), y1 = std::min(std::max(p.y0, p.y1), y + s);
            if (x0 > x1 || y0 > y1 || (x0 == x1 && y0 == y1)) continue;
            GeoPort port;
            port.p0_ = GeoPoint(x0, y0);
            port.p1_ = GeoPoint(x1, y1);
            port.portId_ = p.port;
            geo.addPort(port);
        }
        return geo;
    }

    std::deque<GeoZone> geos_;
};

// The resistance as the driver prints it.
std::string printed(double cond)
{
    std::ostringstream os;
    os << 1.0 / cond;
    return os.str();
}

// One metal layer of pitch 10 whose conductor has s * t = 0.5.
Metal sheet(std::vector<Rect> rects, std::vector<Seg> ports)
{
    return {10, 0.5, 500000.0, std::move(rects), std::move(ports)};
}

// Relative tolerance of the single-precision factor in the cell weights.
constexpr double TOL = 1e-6;

} // namespace

struct SheetCase {
    const char* name;
    uint32_t nx;
    double umZ;         // thickness in micrometres
    std::vector<Rect> rects;
    std::vector<Seg> ports;
    uint32_t zones;     // metal zones the model must hold
    double cond;        // s * t * width / length
    const char* res;    // the printed resistance
};

TEST(FdmSolverTest, RectangleBetweenTwoPortsGivesSheetConductanceTimesWidthOverLength)
{
    const SheetCase cases[] = {
        {"10 x 3 cells, ports on the short sides", 32, 0.5, {{0, 0, 100, 30, 1.0}},
         {{0, 0, 0, 30, 0}, {100, 0, 100, 30, 1}}, 1, 0.15, "6.66667"},
        {"port lines through cells at x 15 and 85", 32, 0.5, {{0, 0, 100, 30, 1.0}},
         {{15, 0, 15, 30, 0}, {85, 0, 85, 30, 1}}, 1, 0.5 * 30.0 / 70.0, "4.66667"},
        {"4 x 4 square", 32, 0.5, {{0, 0, 40, 40, 1.0}},
         {{0, 0, 0, 40, 0}, {40, 0, 40, 40, 1}}, 1, 0.5, "2"},
        {"10 x 3 over three zones of 4 cells", 4, 0.5, {{0, 0, 100, 30, 1.0}},
         {{0, 0, 0, 30, 0}, {100, 0, 100, 30, 1}}, 3, 0.15, "6.66667"},
        {"3 x 10 with ports on the short horizontal sides", 32, 0.5, {{0, 0, 30, 100, 1.0}},
         {{0, 0, 30, 0, 0}, {0, 100, 30, 100, 1}}, 1, 0.15, "6.66667"},
        {"12 x 8 over 3 x 2 zones of 4 cells", 4, 0.5, {{0, 0, 120, 80, 1.0}},
         {{0, 0, 0, 80, 0}, {120, 0, 120, 80, 1}}, 6, 0.5 * 80.0 / 120.0, "3"},
        {"40 x 3 over two zones of 32 cells", 32, 0.5, {{0, 0, 400, 30, 1.0}},
         {{0, 0, 0, 30, 0}, {400, 0, 400, 30, 1}}, 2, 0.5 * 30.0 / 400.0, "26.6667"},
        {"conductivity 2 on a layer 1 um thick", 32, 1.0, {{0, 0, 100, 30, 2.0}},
         {{0, 0, 0, 30, 0}, {100, 0, 100, 30, 1}}, 1, 0.6, "1.66667"},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        Metal m = sheet(c.rects, c.ports);
        m.umZ = c.umZ;
        Model model(c.nx, {m});
        ASSERT_EQ(model.info.getNumZone(), c.zones);
        double g = model.solve();
        EXPECT_NEAR(g, c.cond, TOL * c.cond);
        EXPECT_EQ(printed(g), c.res);
    }
}

TEST(FdmSolverTest, PortsThatNoConductorJoinsGiveZero)
{
    struct Case {
        const char* name;
        std::vector<Rect> rects;
        std::vector<Seg> ports;
    };
    const Case cases[] = {
        {"two pieces, one port each", {{0, 0, 40, 30, 1.0}, {60, 0, 100, 30, 1.0}},
         {{0, 0, 0, 30, 0}, {100, 0, 100, 30, 1}}},
        {"second port beside the conductor", {{0, 0, 100, 30, 1.0}},
         {{0, 0, 0, 30, 0}, {200, 0, 200, 30, 1}}},
        {"pieces in zones that touch nowhere", {{0, 0, 40, 30, 1.0}, {200, 0, 240, 30, 1.0}},
         {{0, 0, 0, 30, 0}, {240, 0, 240, 30, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model(4, {sheet(c.rects, c.ports)});
        double g = model.solve();
        EXPECT_EQ(g, 0.0);
        EXPECT_EQ(printed(g), "inf");
    }
}

// Two strips of 4 x 1 cells on two layers overlap in one cell, where a via
// cell joins them; port 0 closes the lower strip's left end, port 1 the
// upper strip's right end. Each strip is symmetric about its centre line,
// so it acts as a chain of links of s * t = 0.5 per cell (port link
// included). The via link is 2 / (V / 100 + M / 100) = 1 with V = M = 100
// and joins the via node to the four corners of its cell, 1/2 to each
// side's pair. From port 0 to the cell: 3 links, 6 ohms; across the via:
// twice (1/2 + 1 / (1 / 0.5 + 2 / 1)) = 3/4 siemens in series, 8/3 ohms;
// then 3 links to port 1, 6 ohms. In all 44/3 ohms.
TEST(FdmSolverTest, ViaZonesJoinTwoLayersInSeries)
{
    Metal lower = {10, 0.5, 100.0, {{0, 0, 40, 10, 1.0}}, {{0, 0, 0, 10, 0}}};
    Metal upper = {10, 0.5, 100.0, {{30, 0, 70, 10, 1.0}}, {{70, 0, 70, 10, 1}}};
    Via via = {10, 100.0, 0, 1, {{30, 0, 40, 10, 1.0}}};
    Model model(8, {lower, upper}, {via});
    ASSERT_EQ(model.info.getNumZone(), 2u);
    ASSERT_EQ(model.info.getNumViaZone(), 1u);
    double g = model.solve();
    EXPECT_NEAR(g, 3.0 / 44.0, TOL * 3.0 / 44.0);
    EXPECT_EQ(printed(g), "14.6667");
}

TEST(FdmSolverTest, ViaWithoutMetalUnderItAddsNothing)
{
    // the via's lower metal cell holds no conductor: the layers stay apart
    Metal lower = {10, 0.5, 100.0, {{0, 0, 30, 10, 1.0}}, {{0, 0, 0, 10, 0}}};
    Metal upper = {10, 0.5, 100.0, {{30, 0, 70, 10, 1.0}}, {{70, 0, 70, 10, 1}}};
    Via via = {10, 100.0, 0, 1, {{30, 0, 40, 10, 1.0}}};
    Model model(8, {lower, upper}, {via});
    EXPECT_EQ(model.solve(), 0.0);
}

TEST(FdmSolverTest, FloatingPieceDoesNotChangeTheResistance)
{
    struct Case {
        const char* name;
        uint32_t nx;
        Rect wire;
        Rect floating;
    };
    const Case cases[] = {
        {"square inside the zone, apart from the wire", 32, {0, 0, 100, 30, 1.0},
         {200, 200, 240, 240, 1.0}},
        {"square on the separator column the wire crosses", 32, {0, 0, 300, 30, 1.0},
         {150, 150, 170, 170, 1.0}},
        {"square on the zone side the wire crosses", 4, {0, 0, 100, 10, 1.0},
         {30, 20, 50, 30, 1.0}},
        {"square around a zone corner", 4, {0, 0, 100, 10, 1.0}, {70, 30, 90, 50, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect& w = c.wire;
        const std::vector<Seg> ports = {{w.x0, w.y0, w.x0, w.y1, 0}, {w.x1, w.y0, w.x1, w.y1, 1}};
        Model alone(c.nx, {sheet({w}, ports)});
        Model both(c.nx, {sheet({w, c.floating}, ports)});
        double expect = alone.solve();
        double g = both.solve();
        double sheetCond = 0.5 * (w.y1 - w.y0) / (w.x1 - w.x0);
        EXPECT_NEAR(expect, sheetCond, TOL * sheetCond);
        EXPECT_EQ(g, expect);
    }
}

TEST(FdmSolverTest, SolverNeedsAMetalZoneAndTwoToThirtyTwoCellsPerSide)
{
    struct Case {
        uint32_t numZone;
        uint32_t nx;
        bool can;
    };
    const Case cases[] = {{1, 32, true}, {1, 2, true}, {0, 32, false}, {1, 1, false},
                          {1, 0, false}, {1, 33, false}};
    for (const Case& c : cases) {
        FdmInfo info;
        info.numZone_ = c.numZone;
        info.nx_ = c.nx;
        EXPECT_EQ(FdmSolver::canSolve(info), c.can) << c.numZone << " zones, nx " << c.nx;
    }
}

TEST(FdmSolverTest, SolverIsNeverBuiltOnAModelWithoutMetalZone)
{
    // a via layer alone: no metal zone holds conductor
    FdmInfo info;
    info.numZone_ = 0;
    info.numViaZone_ = 0;
    info.nx_ = 32;
    info.nxy_ = 1024;
    info.nn_ = 1089;
    info.maxRate_ = 1;
    EXPECT_DEATH(FdmSolver solver(info), "needs a metal zone");
}

TEST(FdmSolverTest, CallsOutOfOrderAbort)
{
    Model model(32, {sheet({{0, 0, 100, 30, 1.0}}, {{0, 0, 0, 30, 0}, {100, 0, 100, 30, 1}})});
    EXPECT_DEATH(
        {
            FdmSolver solver(model.info);
            solver.solve();
        },
        "solve needs fillMatrix first");
    EXPECT_DEATH(
        {
            FdmSolver solver(model.info);
            solver.fillMatrix();
            solver.fillMatrix();
        },
        "fillMatrix runs once");
    EXPECT_DEATH(
        {
            FdmSolver solver(model.info);
            solver.fillMatrix();
            solver.solve();
            solver.solve();
        },
        "solve needs fillMatrix first and runs once");
}
