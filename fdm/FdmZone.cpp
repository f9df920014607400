// FdmZone: the stencil of one metal zone. Cuts the zone into rows and cells
// of one grid pitch and enters, for every cell that holds conductor, its
// links between corner nodes and, where a port piece lies in the cell, its
// links between corner nodes and the port node.
#include "fdm/FdmZone.h"

#include <cassert>

#include "fdm/FdmCoeff.h"
#include "fdm/FdmInfo.h"
#include "fdm/FdmSplit.h"
#include "geometry/GeoBase.h"
#include "geometry/GeoZone.h"

FdmZone::FdmZone(const FdmInfo& info, FdmCoeff& coeff, FdmSplit& spliter)
    : info_(info),
      coeff_(coeff),
      spliter_(spliter),
      bands_(new GeoZone[2 * info.getNx()]),
      cells_(bands_ + info.getNx())
{
    // rows and cells are refilled for every zone: room from the start
    GeoZone::reserve(bands_, 2 * info.getNx());
}

FdmZone::~FdmZone()
{
    delete[] bands_;
}

void FdmZone::init(uint32 zoneId)
{
    const FdmZoneInfo& zone = info_.getZone(zoneId);
    const FdmLayer& layer = info_.getLayer(zone.layer_);
    const int dx = layer.dx_;
    uint32 nx = info_.getNx();

    coeff_.init(zoneId);
    coeff_.setUmZ(2.0 * layer.umZ_);

    // the cuts below fill exactly nx rows and nx cells per row: a zone of
    // another size would leave stale scratch zones or overrun them
    const GeoZone& geo = *zone.geo_;
    assert(dx > 0 && static_cast<int64_t>(geo.getX1()) - geo.getX0() == static_cast<int64_t>(nx) * dx
           && static_cast<int64_t>(geo.getY1()) - geo.getY0() == static_cast<int64_t>(nx) * dx);

    // rows from the lowest y; cell (i, j) is filled with id = i*(nx+1)+j
    spliter_.split(geo, bands_, dx);
    vuint32 id = 0;
    for (vuint32 i = 0; i < nx; ++i) {
        GeoZone& row = bands_[i];
        if (row.getNumPoint() == 0) {
            id += nx + 1;
            continue;
        }
        spliter_.split(row, cells_, dx); // cells back in the zone's orientation
        for (vuint32 j = 0; j < nx; ++j, ++id) {
            GeoZone& cell = cells_[j];
            if (cell.getNumPoint() == 0) {
                continue;
            }
            if (cell.getNumPort() > 0) {
                fillPort(cell, id);
            } else {
                fillNormal(cell, id);
            }
        }
        ++id; // the node at the row's right end starts no cell
    }
}

void FdmZone::fillNormal(GeoZone& cell, uint32 id)
{
    assert(cell.getNumPort() == 0);
    uint32 id1 = id + 1;
    uint32 id2 = id + info_.getNx() + 1;
    uint32 id3 = id2 + 1;

    // links along x: lower side id-id1, upper side id2-id3
    double e0;
    double e1;
    spliter_.calcEffEps(cell, e0, e1);
    if (e0 != 0.0) {
        coeff_.addCoeff(id, e0, 1);
        coeff_.addCoeff(id1, e0, 0);
    }
    if (e1 != 0.0) {
        coeff_.addCoeff(id2, e1, 1);
        coeff_.addCoeff(id3, e1, 0);
    }

    // links along y: left side id-id2, right side id1-id3
    cell.flip();
    spliter_.calcEffEps(cell, e0, e1);
    if (e0 != 0.0) {
        coeff_.addCoeff(id, e0, 3);
        coeff_.addCoeff(id2, e0, 2);
    }
    if (e1 != 0.0) {
        coeff_.addCoeff(id1, e1, 3);
        coeff_.addCoeff(id3, e1, 2);
    }
}

// A cell holds one port piece as a rule. Several pieces that all lie on
// the cell's sides or corners (both ports on opposite sides of a cell one
// pitch long, or two segments of one port meeting at a corner) are filled
// together; otherwise one piece decides and the others are dropped from the
// cell: the longest when all belong to one port (segments of one port
// meeting or lying close inside the cell), the first when the two ports
// share the cell. A straight piece that reaches neither end of the cell
// along its own direction is taken as a port line across the whole cell
// (inside the cell) or along the whole side (on a side), so that every
// piece is filled.
void FdmZone::fillPort(GeoZone& cell, uint32 id)
{
    if (cell.getNumPort() > 1) {
        if (fillSidePorts(cell, id)) {
            return;
        }
        BsArray<GeoPort>& pieces = cell.ports_;
        vuint32 pick = 0;
        bool onePort = true;
        for (vuint32 k = 1; k < pieces.size(); ++k) {
            onePort = onePort && pieces[k].portId_ == pieces[0].portId_;
        }
        for (vuint32 k = 1; onePort && k < pieces.size(); ++k) {
            if (GeoBase::getLength(pieces[k].p0_, pieces[k].p1_) >
                GeoBase::getLength(pieces[pick].p0_, pieces[pick].p1_)) {
                pick = k;
            }
        }
        pieces[0] = pieces[pick];
        pieces.setSize(1); // keeps the storage and the first piece
    }
    const GeoPort& port = cell.getPort0();
    const GeoPoint p0 = port.p0_;
    const GeoPoint p1 = port.p1_;
    assert(port.portId_ < 2);
    uint32 portId = info_.getNn() + port.portId_;
    uint32 id1 = id + 1;
    uint32 id2 = id + info_.getNx() + 1;
    uint32 id3 = id2 + 1;

    if (p0.x_ != p1.x_ && p0.y_ != p1.y_) {
        fillSlantPort(cell, id);
    } else if (cell.getX0() < p0.x_ && p1.x_ < cell.getX1() && p0.x_ == p1.x_) {
        // inner vertical: cut at the port line, left and right parts
        cell.flip();
        GeoZone* parts = spliter_.splitPort(cell); // back in cell orientation
        fillHvPort(parts[0], id, id2, portId, 2);
        fillHvPort(parts[1], id1, id3, portId, 3);
    } else if (cell.getY0() < p0.y_ && p1.y_ < cell.getY1() && p0.y_ == p1.y_) {
        // inner horizontal: cut at the port line, lower and upper parts
        GeoZone* parts = spliter_.splitPort(cell); // both transposed
        fillHvPort(parts[0], id, id1, portId, 0);
        fillHvPort(parts[1], id2, id3, portId, 1);
    } else if (p0.x_ < p1.x_) {
        // horizontal on the lower or upper side
        cbool lower = p0.y_ == cell.getY0();
        cell.flip();
        if (lower) {
            fillHvPort(cell, id2, id3, portId, 1);
        } else {
            fillHvPort(cell, id, id1, portId, 0);
        }
    } else if (p0.y_ >= p1.y_) {
        fillCornerPort(cell, id, portId);
    } else if (p0.x_ == cell.getX0()) {
        // vertical on the left side
        fillHvPort(cell, id1, id3, portId, 3);
    } else {
        // vertical on the right side
        fillHvPort(cell, id, id2, portId, 2);
    }
}

cbool FdmZone::fillSidePorts(GeoZone& cell, uint32 id)
{
    // the port node of every corner that a piece covers, MAX32 for none;
    // corners in the order id, id1, id2, id3; the first piece wins a corner
    const int x0 = cell.getX0();
    const int x1 = cell.getX1();
    const int y0 = cell.getY0();
    const int y1 = cell.getY1();
    vuint32 term[4] = {MAX32, MAX32, MAX32, MAX32};
    for (vuint32 k = 0; k < cell.getNumPort(); ++k) {
        const GeoPort& port = cell.ports_[k];
        const GeoPoint& p0 = port.p0_;
        const GeoPoint& p1 = port.p1_;
        assert(port.portId_ < 2);
        uint32 portId = info_.getNn() + port.portId_;
        vuint32 mask = 0; // bit c: corner c lies on the piece's side
        if (p0.x_ == p1.x_ && p0.y_ == p1.y_) {
            cbool onX = p0.x_ == x0 || p0.x_ == x1;
            cbool onY = p0.y_ == y0 || p0.y_ == y1;
            if (!onX || !onY) {
                return false; // a point away from the corners cuts the cell
            }
            mask = 1u << ((p0.x_ == x0 ? 0 : 1) + (p0.y_ == y0 ? 0 : 2));
        } else if (p0.x_ == p1.x_ && p0.x_ == x0) {
            mask = 0x5; // left side: id, id2
        } else if (p0.x_ == p1.x_ && p0.x_ == x1) {
            mask = 0xA; // right side: id1, id3
        } else if (p0.y_ == p1.y_ && p0.y_ == y0) {
            mask = 0x3; // lower side: id, id1
        } else if (p0.y_ == p1.y_ && p0.y_ == y1) {
            mask = 0xC; // upper side: id2, id3
        } else {
            return false; // inside the cell or slanted
        }
        for (vuint32 c = 0; c < 4; ++c) {
            if ((mask & (1u << c)) != 0 && term[c] == MAX32) {
                term[c] = portId;
            }
        }
    }

    uint32 id1 = id + 1;
    uint32 id2 = id + info_.getNx() + 1;
    uint32 id3 = id2 + 1;
    double e0;
    double e1;
    spliter_.calcEffEps(cell, e0, e1);
    fillLink(id, term[0], id1, term[1], e0, 1);
    fillLink(id2, term[2], id3, term[3], e1, 1);
    cell.flip();
    spliter_.calcEffEps(cell, e0, e1);
    fillLink(id, term[0], id2, term[2], e0, 3);
    fillLink(id1, term[1], id3, term[3], e1, 3);
    return true;
}

void FdmZone::fillLink(uint32 a, uint32 termA, uint32 b, uint32 termB, double eps, uint8 dir)
{
    if (eps == 0.0 || (termA == termB && termA != MAX32)) {
        return; // no weight, or both ends on one port
    }
    if (termA == MAX32 && termB == MAX32) {
        coeff_.addCoeff(a, eps, dir);
        coeff_.addCoeff(b, eps, dir - 1);
    } else if (termA == MAX32) {
        coeff_.addPort(a, termB, eps);
    } else if (termB == MAX32) {
        coeff_.addPort(b, termA, eps);
    } else {
        coeff_.addPortLink(termA, termB, eps);
    }
}

void FdmZone::fillHvPort(GeoZone& cell, uint32 id0, uint32 id1, uint32 portId, uint8 dir)
{
    if (cell.getNumPoint() == 0) {
        return;
    }

    // the port side's weights across the piece join id0 and id1 to the port
    double e0;
    double e1;
    spliter_.calcEffEps(cell, e0, e1);
    assert(e0 != 0.0 && e1 != 0.0);
    coeff_.addPort(id0, portId, e0);
    coeff_.addPort(id1, portId, e1);

    // the link along the far side, with the weight along the other axis
    cell.flip();
    fillCoeff(cell, id0, id1, dir);
}

inline void FdmZone::fillCoeff(const GeoZone& cell, uint32 id0, uint32 id1, uint8 dir)
{
    double g0;
    double g1;
    spliter_.calcEffEps(cell, g0, g1);
    cdouble g = (dir & 1) == 0 ? g0 : g1;
    if (g != 0.0) {
        coeff_.addCoeff(id0, g, dir | 1);
        coeff_.addCoeff(id1, g, dir & ~1);
    }
}

void FdmZone::fillSlantPort(GeoZone& cell, uint32 id)
{
    const GeoPort& port = cell.getPort0();
    assert(port.portId_ < 2);
    uint32 portId = info_.getNn() + port.portId_;
    uint32 id1 = id + 1;
    uint32 id2 = id + info_.getNx() + 1;
    uint32 id3 = id2 + 1;
    double eps[4];

    // below and above the piece's height range: the lower and upper x-links
    GeoZone* parts = spliter_.splitSlant(cell);
    if (parts[0].getNumPoint() != 0) {
        fillCoeff(parts[0], id, id1, 0);
    }
    if (parts[2].getNumPoint() != 0) {
        fillCoeff(parts[2], id2, id3, 1);
    }
    spliter_.calcPortEps(parts[1], eps); // corners ll, lr, ul, ur of the band
    coeff_.addPort(id, portId, eps[0]);
    coeff_.addPort(id1, portId, eps[1]);
    coeff_.addPort(id2, portId, eps[2]);
    coeff_.addPort(id3, portId, eps[3]);

    // left and right of the piece's width: the left and right y-links
    cell.flip();
    parts = spliter_.splitSlant(cell);
    if (parts[0].getNumPoint() != 0) {
        fillCoeff(parts[0], id, id2, 2);
    }
    if (parts[2].getNumPoint() != 0) {
        fillCoeff(parts[2], id1, id3, 3);
    }
    spliter_.calcPortEps(parts[1], eps); // flipped: ur of the band is id2
    coeff_.addPort(id, portId, eps[0]);
    coeff_.addPort(id2, portId, eps[1]);
    coeff_.addPort(id1, portId, eps[2]);
    coeff_.addPort(id3, portId, eps[3]);
}

void FdmZone::fillCornerPort(GeoZone& cell, uint32 id, uint32 portId)
{
    uint32 id1 = id + 1;
    uint32 id2 = id + info_.getNx() + 1;
    uint32 id3 = id2 + 1;
    const GeoPoint p = cell.getPort0().p0_;
    cbool lower = p.y_ == cell.getY0();
    cbool left = p.x_ == cell.getX0();

    double ex0;
    double ex1;
    double ey0;
    double ey1;
    spliter_.calcEffEps(cell, ex0, ex1);
    cell.flip();
    spliter_.calcEffEps(cell, ey0, ey1);
    if (ex0 == 0.0) {
        return;
    }
    assert(ex1 != 0.0 && ey0 != 0.0 && ey1 != 0.0);

    // the two links that meet at the port's corner go to the port instead
    if (lower && left) {
        coeff_.addCoeff(id2, ex1, 1);
        coeff_.addCoeff(id3, ex1, 0);
        coeff_.addCoeff(id1, ey1, 3);
        coeff_.addCoeff(id3, ey1, 2);
        coeff_.addPort(id1, portId, ex0);
        coeff_.addPort(id2, portId, ey0);
    } else if (lower) {
        coeff_.addCoeff(id2, ex1, 1);
        coeff_.addCoeff(id3, ex1, 0);
        coeff_.addCoeff(id, ey0, 3);
        coeff_.addCoeff(id2, ey0, 2);
        coeff_.addPort(id, portId, ex0);
        coeff_.addPort(id3, portId, ey1);
    } else if (left) {
        coeff_.addCoeff(id, ex0, 1);
        coeff_.addCoeff(id1, ex0, 0);
        coeff_.addCoeff(id1, ey1, 3);
        coeff_.addCoeff(id3, ey1, 2);
        coeff_.addPort(id, portId, ey0);
        coeff_.addPort(id3, portId, ex1);
    } else {
        coeff_.addCoeff(id, ex0, 1);
        coeff_.addCoeff(id1, ex0, 0);
        coeff_.addCoeff(id, ey0, 3);
        coeff_.addCoeff(id2, ey0, 2);
        coeff_.addPort(id1, portId, ey1);
        coeff_.addPort(id2, portId, ex1);
    }
}
