// Clot numbering of the borders that metal zones share.
//
// Every side of every metal zone has one edge clot (the nx - 1 grid nodes
// of the side without its two end nodes), shared with the zone on the other
// side; every corner has one corner clot (the node at the corner), shared
// with the x-neighbour, the y-neighbour and the diagonal zone reached
// through them. Edge clots are numbered zone by zone in the side order
// -x, +x, -y, +y (or -y, +y, -x, +x, below); the corner clots follow, zone by zone in the corner order
// (0,0), (nx,0), (0,nx), (nx,nx). A side or corner takes its number from
// the first zone in zone order that has it.
//
// The edge clots are eliminated in ascending number, so a zone should
// number its sides across the axis along which the zone order lists its
// neighbours first. Row by row that is always x: a zone's x-neighbours are
// next to it in the order. A zone whose nearest neighbour in zone order
// lies across y, while it has a neighbour across x as well (zones listed
// column by column), numbers its sides -y, +y, -x, +x instead; a strap
// listed column by column thus numbers its edges as the same strap turned
// over its diagonal does row by row.
//
// Corner c (0 to 3: lower left, lower right, upper left, upper right) of a
// zone is corner c ^ 1 of its x-neighbour, c ^ 2 of its y-neighbour and
// c ^ 3 of the diagonal zone.
//
// Storage: 8 entries per metal zone and 4 per corner clot.
#ifndef FDM_FDMCLOT_H
#define FDM_FDMCLOT_H

#include "base/BsArray.h"
#include "base/BsType.h"

class FdmInfo;

class FdmClot {
public:
    // Both arrays empty; the counts are set by init.
    FdmClot() : numNode_(0), numClot_(0), numEdge_(0) {}
    ~FdmClot() {}

    // Numbers every edge and corner clot of the metal zones of info and
    // records, per corner clot, the edge clots that meet at its point.
    void init(const FdmInfo& info);

    // The 8 clots of metal zone zone: slots 0 to 3 its -x, +x, -y, +y edge
    // clots, slots 4 to 7 its corner clots (0,0), (nx,0), (0,nx), (nx,nx).
    const uint32_t* getZoneClot(uint32 zone) const { return zoneClots_.start() + 8 * zone; }
    uint32 getNumEdge() const { return numEdge_; }
    uint32 getNumClot() const { return numClot_; }
    // The edge clots leaving the point of the i-th corner clot (clot
    // numEdge_ + i) toward -x, +x, -y and +y, MAX32 where there is none.
    const uint32_t* getAdj(uint32 i) const { return cornerAdj_.start() + 4 * i; }

private:
    FdmClot(const FdmClot&);
    FdmClot& operator=(const FdmClot&);

    // Numbers the corner clots from numEdge on; returns the number after
    // the last one.
    uint32 buildCornerNbr(const FdmInfo& info, uint32 numEdge);
    // The order in which zone z (neighbours nbr) numbers its sides: -y, +y,
    // -x, +x when it has neighbours across both axes and the nearest one in
    // zone order (before or after z) lies across y; else -x, +x, -y, +y.
    static const uint32_t* sideOrder(const uint32_t* nbr, uint32 z);
    // Slot dir ^ 1 of zone nbr receives the edge clot.
    void setNbrEdge(uint32 clot, uint32 nbr, uint8 dir);
    // nc0, nc1 = nbr[dir], nbr[dir + 1]: the two diagonal zones that a
    // present side neighbour (entries nbr) reaches; nothing when nbr is null.
    void setNeighbor(vuint32& nc0, vuint32& nc1, const uint32_t* nbr, uint8 dir);
    // Hands corner clot dir of a zone to its x-neighbour n0, y-neighbour n1
    // and diagonal zone nc, each skipped when MAX32.
    void setNbrCorner(uint32 clot, uint32 n0, uint32 n1, uint32 nc, uint8 dir);
    // Fills cornerAdj_ from the zones' edge and corner slots.
    void buildAdj(uint32 numZone);
    // The edge becomes the dir + 1 entry of corner c0 (its lower or left
    // end) and the dir entry of corner c1 (its upper or right end).
    void setAdj(uint32 edge, uint32 c0, uint32 c1, uint32 dir);

    BsArray<uint32_t> zoneClots_;  // 8 per metal zone
    BsArray<uint32_t> cornerAdj_;  // 4 per corner clot
    vuint32 numNode_;              // unused
    vuint32 numClot_;              // edge clots plus corner clots
    vuint32 numEdge_;              // edge clots
};

#endif
