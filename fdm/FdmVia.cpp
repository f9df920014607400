// FdmVia: the via links of the whole net.
//
// The constructor counts the groups of every metal zone (two per via zone,
// one toward each metal zone) and turns the counts into offsets by a prefix
// sum, so that the groups of all metal zones share one array ordered by
// metal zone. fill() then walks the via zones in ascending order. It cuts
// the via zone and the matching parts of both metal zones into rows and
// cells of the via pitch and measures every via cell that holds conductor
// on all three layers; then, for each of the two sides, every measured
// cell gets one link
//     cond = 2 / (V / gv + M / gm),
// gv being the conductivity-weighted area of the via conductor over metal
// of both layers, gm that of the side's metal under it, V and M the zRes_
// of the two layers: half the via height and half the metal thickness in
// series. Via conductor over no metal of one layer joins nothing there, so
// it conducts nothing, wherever the grid cuts it; a via cell with no
// conductor over both metals gets no link at all.
//
// A via cell that lies wholly over metal of both layers (the usual case)
// is measured by its pieces' bounding boxes where that is exact: gv is the
// via conductor of the cell and gm, per via polygon, the whole metal cell
// for a polygon that fills the cell, else the metal inside the polygon's
// box, scaled by its share of the box for an outline that is not its box.
// For an upright rectangle that is the metal under it; for any other
// outline (an L, a chamfered corner, a diamond) only when the metal inside
// the box is uniform (every polygon of it fills the box), so such a piece
// over metal that does not fill its box takes the exact measure instead.
// Because gm follows the via conductor rather than the whole cell, a via
// that the grid lines cut into nine pieces instead of four keeps its
// conductance. A cell with via conductor beside the metal of a layer, or
// with a piece the boxes cannot measure, is measured exactly by FdmSplit::
// calcOverBoth, over the part that lies over both metals.
//
// Workspace: one array of 6 * max(nx, 3) scratch zones in six parts (via
// rows, rows of each metal, via cells, cells of each metal), reused for
// every via zone, row and cell; the measured cells of one via zone; the
// cell measures of the fill's FdmSplit.
#include "fdm/FdmVia.h"

#include <cassert>

#include "fdm/FdmInfo.h"
#include "fdm/FdmSplit.h"
#include "geometry/GeoZone.h"

FdmVia::FdmVia(const FdmInfo& info, FdmSplit& spliter)
    : info_(info), spliter_(spliter), zEntry0_(nullptr), zEntry1_(nullptr),
      zGroups_(nullptr), viaBands_(nullptr), metalBands_{nullptr, nullptr},
      viaCells_(nullptr), metalCells_{nullptr, nullptr}, cells_(64), zEntries_(1024)
{
    // a via zone that misses a metal zone or does not fit into it would
    // index outside the group offsets or the metal zone's cells
    vuint32 badZone = MAX32;
    assert(info.checkViaZones(badZone) == FdmInfo::VIA_OK);

    // count the groups of every metal zone into zEntry0_[z + 2]
    uint32 numZone = info.getNumZone();
    uint32 numViaZone = info.getNumViaZone();
    zEntry0_ = new vuint32[numZone + 2]();
    zEntry1_ = zEntry0_ + 1;
    for (vuint32 v = 0; v < numViaZone; ++v) {
        const FdmZoneInfo& via = info.getViaZone(v);
        ++zEntry0_[via.nbr_[0] + 2];
        ++zEntry0_[via.nbr_[1] + 2];
    }

    // running sums: zEntry1_[z] = zEntry0_[z + 1] is zone z's first group
    vuint32 sum = 0;
    for (vuint32 i = 2; i < numZone + 2; ++i) {
        sum += zEntry0_[i];
        zEntry0_[i] = sum;
    }
    zGroups_ = new FdmZGroup[zEntry1_[numZone]];

    // scratch zones: six parts of c zones each
    uint32 nx = info.getNx();
    uint32 c = nx > 2 ? nx : 3;
    viaBands_ = new GeoZone[6 * c];
    GeoZone::reserve(viaBands_, 6 * c); // refilled for every via zone
    metalBands_[0] = viaBands_ + c;
    metalBands_[1] = viaBands_ + 2 * c;
    viaCells_ = viaBands_ + 3 * c;
    metalCells_[0] = viaBands_ + 4 * c;
    metalCells_[1] = viaBands_ + 5 * c;
}

FdmVia::~FdmVia()
{
    if (zEntry0_ != nullptr) {
        delete[] zEntry0_;
    }
    if (zGroups_ != nullptr) {
        delete[] zGroups_;
    }
    if (viaBands_ != nullptr) {
        delete[] viaBands_;
    }
}

void FdmVia::fill()
{
    uint32 numViaZone = info_.getNumViaZone();
    for (vuint32 v = 0; v < numViaZone; ++v) {
        const FdmZoneInfo& via = info_.getViaZone(v);
        measureZone(via);
        for (vuint32 dir = 0; dir < 2; ++dir) {  // bottom, then top
            uint32 metal = via.nbr_[dir];
            FdmZGroup& group = zGroups_[zEntry1_[metal]];
            ++zEntry1_[metal];
            group.viaZone_ = v;
            group.start_ = zEntries_.size();
            fillZone(via, *info_.getZone(metal).geo_, static_cast<unsigned char>(dir));
            group.num_ = zEntries_.size() - group.start_;
        }
    }
}

namespace {

// Whether polygon g of zone fills the rectangle cell = {x0, x1, y0, y1},
// whose doubled area is cellArea2: its box is the cell and its doubled
// area (either sense) the cell's. Writes the polygon's box into box and
// its unsigned doubled area into area2.
bool fillsCell(const GeoZone& zone, uint32 g, const int* cell, __int128 cellArea2, int* box,
               __int128& area2)
{
    area2 = zone.calcPolyBox(g, box);
    area2 = area2 < 0 ? -area2 : area2;
    return box[0] == cell[0] && box[1] == cell[1] && box[2] == cell[2] && box[3] == cell[3]
           && area2 == cellArea2;
}

// Twice the area of the box b = {x0, x1, y0, y1}.
__int128 boxArea2(const int* b)
{
    return static_cast<__int128>(2) * (static_cast<int64_t>(b[1]) - b[0])
           * (static_cast<int64_t>(b[3]) - b[2]);
}

// Whether polygon g of zone fills the zone's bounds; writes its unsigned
// doubled area into area2.
bool fillsBounds(const GeoZone& zone, uint32 g, __int128& area2)
{
    const int bound[4] = {zone.getX0(), zone.getX1(), zone.getY0(), zone.getY1()};
    int box[4];
    return fillsCell(zone, g, bound, boxArea2(bound), box, area2);
}

// Whether one of the polygons of zone fills its bounds, so that the whole
// of the bounds holds conductor. False for a zone without polygons.
bool oneFillsBounds(const GeoZone& zone)
{
    __int128 area2;
    uint32 numPoly = zone.getNumPoly();
    for (vuint32 g = 0; g < numPoly; ++g) {
        if (fillsBounds(zone, g, area2)) {
            return true;
        }
    }
    return false;
}

// Whether every polygon of zone that has an area fills its bounds, so
// that its conductor is spread evenly over the bounds. True for a zone
// without polygons, whose conductor (none) is even too.
bool isSpreadEvenly(const GeoZone& zone)
{
    __int128 area2;
    uint32 numPoly = zone.getNumPoly();
    for (vuint32 g = 0; g < numPoly; ++g) {
        if (!fillsBounds(zone, g, area2) && area2 != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

void FdmVia::measureZone(const FdmZoneInfo& via)
{
    const FdmViaLayer& viaLayer = info_.getViaLayer(via.layer_);
    int p = viaLayer.dx_;  // via pitch
    uint32 nx = info_.getNx();
    const GeoZone& viaGeo = *via.geo_;

    // rows of the via pitch on all three layers; every source has the via
    // zone's bounds, so row i covers the same heights on each
    spliter_.split(viaGeo, viaBands_, p);
    for (vuint32 d = 0; d < 2; ++d) {
        const GeoZone& nbr = *info_.getZone(via.nbr_[d]).geo_;
        if (viaLayer.rate_[d] == 1) {
            spliter_.split(nbr, metalBands_[d], p);  // the metal zone is the via zone
        } else {
            spliter_.split(spliter_.project(viaGeo, nbr), metalBands_[d], p);
        }
    }

    cells_.clear();
    for (vuint32 i = 0; i < nx; ++i) {
        if (viaBands_[i].getNumPoint() == 0 || metalBands_[0][i].getNumPoint() == 0
            || metalBands_[1][i].getNumPoint() == 0) {
            continue;
        }
        spliter_.split(viaBands_[i], viaCells_, p);  // cells in source orientation
        spliter_.split(metalBands_[0][i], metalCells_[0], p);
        spliter_.split(metalBands_[1][i], metalCells_[1], p);

        for (vuint32 j = 0; j < nx; ++j) {
            const GeoZone& viaCell = viaCells_[j];
            const GeoZone* const metal[2] = {metalCells_[0] + j, metalCells_[1] + j};
            if (viaCell.getNumPoint() == 0 || metal[0]->getNumPoint() == 0
                || metal[1]->getNumPoint() == 0) {
                continue;
            }
            // metal that fills the cell on both sides holds the whole via;
            // otherwise the exact measure tells, and serves where it does not.
            // A whole via is measured by its pieces' boxes where that is exact:
            // for a rectangle piece always, for any other piece where the
            // metal inside its box is uniform
            double gv;
            double gm[2];
            bool measuredExactly = false;  // gv and gm hold the exact measure
            bool whole = oneFillsBounds(*metal[0]) && oneFillsBounds(*metal[1]);
            if (!whole) {
                whole = spliter_.calcOverBoth(viaCell, metal, gv, gm);
                measuredExactly = true;
            }
            if (whole) {
                bool exact[2];
                cdouble box0 = calcMetalUnder(viaCell, *metal[0], exact[0]);
                cdouble box1 = calcMetalUnder(viaCell, *metal[1], exact[1]);
                if (exact[0] && exact[1]) {
                    gv = spliter_.calcUnitCond(viaCell);
                    gm[0] = box0;
                    gm[1] = box1;
                } else if (!measuredExactly) {
                    spliter_.calcOverBoth(viaCell, metal, gv, gm);
                }
            }
            if (gv > 0) {
                ViaCell& cell = cells_.append();
                cell.i_ = i;
                cell.j_ = j;
                cell.gv_ = gv;
                cell.gm_[0] = gm[0];
                cell.gm_[1] = gm[1];
            }
        }
    }
}

void FdmVia::fillZone(const FdmZoneInfo& via, const GeoZone& nbr, unsigned char dir)
{
    const FdmViaLayer& viaLayer = info_.getViaLayer(via.layer_);
    const FdmLayer& metalLayer = info_.getLayer(info_.getZone(via.nbr_[dir]).layer_);
    uint32 rate = viaLayer.rate_[dir];
    int p = viaLayer.dx_;  // via pitch
    cdouble resV = viaLayer.zRes_;
    cdouble resM = metalLayer.zRes_;
    uint32 nx = info_.getNx();
    const GeoZone& viaGeo = *via.geo_;

    // offsets of the via zone in the metal zone, in via cells: a via cell
    // lands on the metal cell that lies under it, (offset + j) / rate; the
    // offset in metal cells alone would misplace it when the via zone does
    // not start on a metal cell boundary
    uint32 xoff = static_cast<uint32_t>((viaGeo.getX0() - nbr.getX0()) / p);
    uint32 yoff = static_cast<uint32_t>((viaGeo.getY0() - nbr.getY0()) / p);

    const ViaCell* cell = cells_.getData();
    const ViaCell* end = cells_.getEnd();
    for (; cell < end; ++cell) {
        cdouble gv = cell->gv_;
        cdouble gm = cell->gm_[dir];
        if (gv > 0 && gm > 0) {  // a NaN fails
            FdmZEntry& e = zEntries_.append();
            e.ix_ = static_cast<uint16_t>((xoff + cell->j_) / rate);
            e.iy_ = static_cast<uint16_t>((yoff + cell->i_) / rate);
            e.node_ = cell->i_ * nx + cell->j_;
            e.cond_ = 2.0 / (resV / gv + resM / gm);
        }
    }
}

double FdmVia::calcMetalUnder(const GeoZone& viaCell, const GeoZone& metalCell, bool& exact)
{
    const int cell[4] = {viaCell.getX0(), viaCell.getX1(), viaCell.getY0(), viaCell.getY1()};
    const __int128 cellArea2 = boxArea2(cell);

    // per polygon: the whole metal cell, measured as it is, under a polygon
    // that fills the cell; otherwise the metal inside the polygon's box,
    // scaled by the share of the box that the polygon covers, which is the
    // metal under the polygon when the polygon is its box or the metal in
    // the box is uniform
    exact = true;
    double sum = 0.0;
    uint32 numPoly = viaCell.getNumPoly();
    int box[4];
    __int128 area2;
    for (vuint32 g = 0; g < numPoly; ++g) {
        if (fillsCell(viaCell, g, cell, cellArea2, box, area2)) {
            sum += spliter_.calcUnitCond(metalCell);
            continue;
        }
        const __int128 area2Box = boxArea2(box);
        if (area2 == 0 || area2Box == 0) {
            continue;  // no conductor: nothing under it
        }
        const GeoZone& boxed = spliter_.projectBox(box, metalCell);
        double gm = spliter_.calcUnitCond(boxed);
        if (area2 != area2Box) {
            exact = exact && isSpreadEvenly(boxed);
            gm = gm * static_cast<double>(area2) / static_cast<double>(area2Box);
        }
        sum += gm;
    }
    return sum;
}
