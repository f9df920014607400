// Via links: the vertical conductances between every via zone and the two
// metal zones it joins, computed once per run before any metal zone is
// filled.
//
// A via zone has one node per via cell (row * nx + column). Only the via
// conductor that lies over metal of both its layers conducts: the rest of
// a via joins nothing on one of its sides and is a dead end. A via cell
// that holds such conductor gets one link (FdmZEntry) toward each of its
// two metal zones, to the metal cell it lands on; both links count the
// same part of the cell, the via conductor over both metals and the metal
// under it, so a via's vertical conductance does not depend on where the
// grid lines cut it. The links of one via zone toward one metal zone form
// a via group (FdmZGroup), so every via zone has exactly two groups,
// possibly without links. Groups are indexed by metal zone: the groups of
// metal zone z are getGroup(k) for getGroupId(z) <= k < getGroupId(z + 1),
// by ascending via zone and, for one via zone, bottom before top; the k-th
// of them (counted from 0) owns the zone nodes nn + 2 + k * nxy onward.
//
// Workspace: one array of 6 * max(nx, 3) scratch zones (rows and cells of
// the via zone and of its two metal sides), the fill's FdmSplit, the
// measured cells of one via zone (up to nx * nx), and the link vector,
// which starts with room for 1024 links and doubles when full.
#ifndef FDM_FDMVIA_H
#define FDM_FDMVIA_H

#include "base/BsType.h"
#include "base/BsVector.h"

class FdmInfo;
class FdmSplit;
class FdmZoneInfo;
class GeoZone;

// One via link: via node node_ of a via zone joined with conductance cond_
// to the metal cell (ix_, iy_) of a metal zone.
class FdmZEntry {
public:
    vuint16 ix_;    // column of the metal cell
    vuint16 iy_;    // row of the metal cell
    vuint32 node_;  // via cell: row * nx + column in its via zone
    double cond_;   // 2 / (V / gv + M / gm), gm the metal under the via
};

// The links of one via zone toward one metal zone:
// zEntries_[start_ .. start_ + num_ - 1].
class FdmZGroup {
public:
    vuint32 viaZone_;  // via zone number
    vuint32 start_;    // first link
    vuint32 num_;      // number of links, may be 0
};

class FdmVia {
public:
    // Builds the group index. Every via zone must name two metal zones and
    // fit into them (FdmInfo::checkViaZones returns VIA_OK); asserted.
    FdmVia(const FdmInfo& info, FdmSplit& spliter);
    ~FdmVia();

    // Creates every group and link; call once, right after construction.
    void fill();

    // Index of metal zone iZone's first group; its groups end before
    // getGroupId(iZone + 1). No index check.
    uint32 getGroupId(uint32 iZone) const { return zEntry0_[iZone]; }
    const FdmZGroup& getGroup(uint32 i) const { return zGroups_[i]; }
    const FdmZEntry* getEntry(uint32 i) const { return zEntries_.getData() + i; }

private:
    FdmVia(const FdmVia&);
    FdmVia& operator=(const FdmVia&);

    // One via cell that conducts: its row and column in the via zone, the
    // via conductor over both metals and the metal of each side under it.
    struct ViaCell {
        vuint32 i_;
        vuint32 j_;
        double gv_;
        double gm_[2];
    };

    // Measures every via cell of via zone via into cells_, row by row and
    // cell by cell, leaving out the cells without via conductor over both
    // metals.
    void measureZone(const FdmZoneInfo& via);
    // Appends the links of the cells_ of via zone via toward its metal
    // zone nbr; dir 0 is the bottom metal, 1 the top metal.
    void fillZone(const FdmZoneInfo& via, const GeoZone& nbr, unsigned char dir);
    // Conductivity-weighted area of the metal in metalCell under the via
    // conductor of viaCell, the via cell over it (same bounds), for a via
    // cell that lies wholly over metal: per via polygon the whole metal
    // cell, as calcUnitCond measures it, when the polygon fills the cell;
    // otherwise the metal inside the polygon's bounding box, times the
    // polygon's area over the box's area when the polygon does not fill
    // its box; summed in polygon order from 0.0, so a via drawn twice
    // counts its metal twice. A via cell without polygons gives 0. exact
    // tells whether that is the metal under the via: false when a polygon
    // that is not its box has metal in its box that does not fill the box
    // evenly. Overwrites the cut results of spliter_.
    double calcMetalUnder(const GeoZone& viaCell, const GeoZone& metalCell, bool& exact);

    const FdmInfo& info_;
    FdmSplit& spliter_;
    vuint32* zEntry0_;    // numZone_ + 2 group offsets, by metal zone
    vuint32* zEntry1_;    // zEntry0_ + 1: fill cursor of each metal zone
    FdmZGroup* zGroups_;  // 2 * numViaZone_ groups, ordered by metal zone
    GeoZone* viaBands_;   // rows of the via zone; owns the scratch array
    GeoZone* metalBands_[2];  // rows of each metal zone or its projection
    GeoZone* viaCells_;   // cells of one via row
    GeoZone* metalCells_[2];  // cells of one row of each metal
    BsVector<ViaCell> cells_;       // the conducting cells of one via zone
    BsVector<FdmZEntry> zEntries_;  // all links, group after group
};

#endif
