// FdmZone: writes the in-plane finite-difference stencil of one metal zone
// into the zone collector.
//
// Every grid cell that holds conductor joins its four corner nodes by the
// link weights of the cell (FdmSplit::calcEffEps along x and, on the flipped
// cell, along y). A cell that a port piece touches joins grid nodes to the
// port node instead of the links that the port cuts off. Cell (i, j) is
// filled with id = i*(nx+1)+j, its lower-left node; its other corners are
// id+1, id+nx+1 and id+nx+2. Exact zero weights are skipped.
//
// Workspace: 2*nx scratch zones (nx rows of the zone, nx cells of one row),
// reused for every zone; they keep their storage once grown.
#ifndef FDM_FDMZONE_H
#define FDM_FDMZONE_H

#include "base/BsType.h"

class FdmCoeff;
class FdmInfo;
class FdmSplit;
class GeoZone;

class FdmZone {
public:
    // Borrows the three objects and allocates the 2*nx scratch zones.
    FdmZone(const FdmInfo& info, FdmCoeff& coeff, FdmSplit& spliter);
    ~FdmZone();

    // Fills the stencil of metal zone zoneId into the collector, which it
    // restarts first (FdmCoeff::init); hand the zone to
    // FdmCoeff::transBcm before the next call.
    void init(uint32 zoneId);

private:
    FdmZone(const FdmZone&);
    FdmZone& operator=(const FdmZone&);

    // A cell without port pieces: its two x-links and two y-links.
    void fillNormal(GeoZone& cell, uint32 id);
    // A cell with a port piece: dispatches on the piece's position.
    void fillPort(GeoZone& cell, uint32 id);
    // A cell with several port pieces, all on its sides or at its corners:
    // every corner node on a piece is replaced by that piece's port node in
    // the cell's four links. Returns false, entering nothing, when a piece
    // lies elsewhere.
    cbool fillSidePorts(GeoZone& cell, uint32 id);
    // One link of a cell between corners a and b (slot dir from a toward
    // b), each a grid node or, where term is not MAX32, a port node.
    void fillLink(uint32 a, uint32 termA, uint32 b, uint32 termB, double eps, uint8 dir);
    // A piece with the port along one x-end: port links at id0 (lower side)
    // and id1 (upper side) at the other x-end, and the link between them.
    void fillHvPort(GeoZone& cell, uint32 id0, uint32 id1, uint32 portId, uint8 dir);
    // A piece whose port runs slanted through it.
    void fillSlantPort(GeoZone& cell, uint32 id);
    // A zero-length piece at a corner of the cell.
    void fillCornerPort(GeoZone& cell, uint32 id, uint32 portId);
    // The link id0-id1 (slot dir | 1 of id0, dir & ~1 of id1) with the
    // cell's weight along x for its lower (dir & 1 == 0) or upper side;
    // nothing for a zero weight.
    inline void fillCoeff(const GeoZone& cell, uint32 id0, uint32 id1, uint8 dir);

    const FdmInfo& info_; // the model description; read only
    FdmCoeff& coeff_;     // receives the stencil
    FdmSplit& spliter_;   // geometry workspace, shared with the via links
    GeoZone* bands_;      // 2*nx owned zones: the rows of the current zone
    GeoZone* cells_;      // bands_ + nx: the cells of the current row
};

#endif
