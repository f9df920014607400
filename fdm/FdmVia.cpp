// FdmVia: the via links of the whole net.
//
// The constructor counts the groups of every metal zone (two per via zone,
// one toward each metal zone) and turns the counts into offsets by a prefix
// sum, so that the groups of all metal zones share one array ordered by
// metal zone. fill() then walks the via zones in ascending order and, for
// each of its two sides, cuts the via zone and the matching part of the
// metal zone into rows and cells of the via pitch; every via cell that
// holds conductor over metal conductor gets one link
//     cond = 2 / (V / gv + M / gm),
// gv and gm being the conductivity-weighted areas of the via cell and of
// the metal under its via conductor, V and M the zRes_ of the two layers:
// half the via height and half the metal thickness in series. Because gm
// follows the via conductor rather than the whole cell, a via that the grid
// lines cut into nine pieces instead of four keeps its conductance: each
// link is its piece's area times one factor, and the pieces add up to the
// via. The metal under a piece is measured over the piece's bounding box,
// exact for the upright rectangles that vias are; a slanted piece scales
// it by its share of the box.
//
// Workspace: one array of 4 * max(nx, 3) scratch zones in four quarters
// (via rows, metal rows, via cells, metal cells), reused for every via
// zone, row and cell; the cell measures of the fill's FdmSplit.
#include "fdm/FdmVia.h"

#include <cassert>

#include "fdm/FdmInfo.h"
#include "fdm/FdmSplit.h"
#include "geometry/GeoZone.h"

FdmVia::FdmVia(const FdmInfo& info, FdmSplit& spliter)
    : info_(info), spliter_(spliter), zEntry0_(nullptr), zEntry1_(nullptr),
      zGroups_(nullptr), viaBands_(nullptr), nbrBands_(nullptr), viaCells_(nullptr),
      nbrCells_(nullptr), zEntries_(1024)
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

    // scratch zones: four quarters of c zones each
    uint32 nx = info.getNx();
    uint32 c = nx > 2 ? nx : 3;
    viaBands_ = new GeoZone[4 * c];
    GeoZone::reserve(viaBands_, 4 * c); // refilled for every via zone
    nbrBands_ = viaBands_ + c;
    viaCells_ = viaBands_ + 2 * c;
    nbrCells_ = viaBands_ + 3 * c;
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

    // rows of the via pitch on both sides; both sources have the via
    // zone's bounds, so row i covers the same heights on both
    spliter_.split(viaGeo, viaBands_, p);
    if (rate == 1) {
        spliter_.split(nbr, nbrBands_, p);  // the metal zone is the via zone
    } else {
        spliter_.split(spliter_.project(viaGeo, nbr), nbrBands_, p);
    }

    // offsets of the via zone in the metal zone, in via cells: a via cell
    // lands on the metal cell that lies under it, (offset + j) / rate; the
    // offset in metal cells alone would misplace it when the via zone does
    // not start on a metal cell boundary
    uint32 xoff = static_cast<uint32_t>((viaGeo.getX0() - nbr.getX0()) / p);
    uint32 yoff = static_cast<uint32_t>((viaGeo.getY0() - nbr.getY0()) / p);

    for (vuint32 i = 0; i < nx; ++i) {
        if (viaBands_[i].getNumPoint() == 0 || nbrBands_[i].getNumPoint() == 0) {
            continue;
        }
        uint16 iy = static_cast<uint16_t>((yoff + i) / rate);  // metal row
        spliter_.split(viaBands_[i], viaCells_, p);  // cells in source orientation
        spliter_.split(nbrBands_[i], nbrCells_, p);

        for (vuint32 j = 0; j < nx; ++j) {
            if (viaCells_[j].getNumPoint() == 0 || nbrCells_[j].getNumPoint() == 0) {
                continue;
            }
            cdouble gv = spliter_.calcUnitCond(viaCells_[j]);
            cdouble gm = calcMetalUnder(viaCells_[j], nbrCells_[j]);
            if (gv > 0 && gm > 0) {
                FdmZEntry& e = zEntries_.append();
                e.ix_ = static_cast<uint16_t>((xoff + j) / rate);
                e.iy_ = iy;
                e.node_ = i * nx + j;
                e.cond_ = 2.0 / (resV / gv + resM / gm);
            }
        }
    }
}

double FdmVia::calcMetalUnder(const GeoZone& viaCell, const GeoZone& metalCell)
{
    // twice the area of the box b = {x0, x1, y0, y1}
    auto boxArea2 = [](const int* b) {
        return static_cast<__int128>(2) * (static_cast<int64_t>(b[1]) - b[0])
               * (static_cast<int64_t>(b[3]) - b[2]);
    };
    const int cell[4] = {viaCell.getX0(), viaCell.getX1(), viaCell.getY0(), viaCell.getY1()};
    const __int128 cellArea2 = boxArea2(cell);

    // the metal inside each polygon's box, scaled by the share of the box
    // that a polygon which does not fill it covers; a polygon that fills
    // the cell takes the whole metal cell, measured as it is
    double sum = 0.0;
    uint32 numPoly = viaCell.getNumPoly();
    int box[4];
    for (vuint32 g = 0; g < numPoly; ++g) {
        __int128 area2 = viaCell.calcPolyBox(g, box);
        area2 = area2 < 0 ? -area2 : area2;
        if (box[0] == cell[0] && box[1] == cell[1] && box[2] == cell[2] && box[3] == cell[3]
            && area2 == cellArea2) {
            return spliter_.calcUnitCond(metalCell);
        }
        const __int128 area2Box = boxArea2(box);
        if (area2 == 0 || area2Box == 0) {
            continue;  // no conductor: nothing under it
        }
        double gm = spliter_.calcUnitCond(spliter_.projectBox(box, metalCell));
        if (area2 != area2Box) {
            gm = gm * static_cast<double>(area2) / static_cast<double>(area2Box);
        }
        sum += gm;
    }
    return sum;
}
