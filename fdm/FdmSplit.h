// FdmSplit: the geometry workspace of the fill.
//
//
// It cuts zones (into bands of a fixed height, at the line of a horizontal
// port, at the height range of a slanted port, down to the rectangle of a
// via zone or of a via piece's box) and measures the conductor inside one
// grid cell: the two link weights along x, the conductivity-weighted area,
// the four corner-to-port weights of a cell that a slanted port crosses
// from bottom to top, and the part of a via cell's conductor that lies over
// the conductor of two metal cells.
//
// A cell is measured slab by slab: it is cut at every vertex height (and
// port crossing) into slabs over which the conductor's width varies
// linearly, and the slab integrals of GeoZone are summed.
//
// The part of a via cell over both metal cells (calcOverBoth) is swept by
// slabs for a cell of few edges, at a cost of edges times (vertices plus
// crossings), and by trapezoids (FdmTrapSweep) for a cell of many, at a
// cost that follows the pieces the edges form.
//
// Workspace: six result zones, the slab array (grows to ceil4 of the most
// slabs met, never shrinks), the cut list (grows only), the edge, polygon,
// height and slab lists of the slab sweep (one of each per edge, polygon,
// height and edge across a slab; all grow only) and the trapezoid sweep.
// Every result is overwritten by the next call of any operation. After
// the first cells a measure allocates nothing, except calcPortEps, which
// builds two short local cut lists on every call.
#ifndef FDM_FDMSPLIT_H
#define FDM_FDMSPLIT_H

#include <cassert>

#include "base/BsArray.h"
#include "base/BsType.h"
#include "base/BsVector.h"
#include "fdm/FdmTrapSweep.h"
#include "geometry/GeoSplit.h"
#include "geometry/GeoZone.h"

class FdmSplit {
public:
    FdmSplit();
    ~FdmSplit() {}

    // Cuts src into bands of height dy (> 0) from src y0_ into dest, one
    // zone per band, each transposed. The caller provides the zones.
    void split(const GeoZone& src, GeoZone* dest, int dy)
    {
        spliter_.setSrc(src);
        spliter_.setDest(dest, dy);
        spliter_.split(0);
    }

    // Cuts src at the line of its first port, which must be horizontal
    // (asserted): subs_[0] from src y0_ to the port, subs_[1] from the port
    // to src y1_, both left transposed. Returns subs_.
    GeoZone* const splitPort(const GeoZone& src)
    {
        const GeoPort& port = src.getPort0();
        assert(port.p0_.y_ == port.p1_.y_);
        spliter_.setSrc(src);
        spliter_.setDest(subs_, &port.p0_.y_, 1);
        spliter_.split(0);
        return subs_;
    }

    // src holds exactly one port, slanted (both asserted). Returns subs_:
    // [0] the part below the port's height range, [1] the band of that
    // range, [2] the part above, in source orientation; a part that src
    // does not reach is emptied (its bounds then mean nothing).
    GeoZone* const splitSlant(const GeoZone& src);

    // The part of the metal zone nbr inside the rectangle of the via zone
    // via, in source orientation with the via's bounds; reads only via's
    // bounds. The rectangle must lie inside nbr's bounds (asserted).
    const GeoZone& project(const GeoZone& via, const GeoZone& nbr);
    // The same for the rectangle box = {x0, x1, y0, y1} (x0 < x1, y0 < y1):
    // the part of nbr inside it, with box as its bounds. Returns one of
    // subs_, overwriting all six; nbr itself may be a cell of any zone.
    const GeoZone& projectBox(const int* box, const GeoZone& nbr);

    // The link weights of cell along x: e0 along its lower side, e1 along
    // its upper side, each sum of the slab integrals divided by the squared
    // cell width (no zero test). A cell without points gives 0 and 0.
    void calcEffEps(const GeoZone& cell, double& e0, double& e1);

    // Conductivity-weighted area of the conductor in cell; 0 without points.
    const double calcUnitCond(const GeoZone& cell);

    // The conductor of top that lies over conductor of both under[0] and
    // under[1], three zones with one set of bounds (a via cell and the two
    // metal cells beneath it): g = its conductivity-weighted area, gu[d] =
    // the conductivity-weighted area of under[d] beneath it, counted once
    // for every polygon of top over it. Each zone's conductor is the union
    // of its polygons, whatever their sense; overlapping polygons add their
    // conductivities. Exact but for double rounding: the cell is cut into
    // trapezoids at every vertex height and at every height where two
    // edges cross. Returns false when some conductor of top of positive
    // area lies over no conductor of one of them; the sums then count only
    // the part over both. Zones without polygons give 0 and true.
    // A cell of at most SLAB_SWEEP_EDGES non-level edges is swept slab by
    // slab (calcOverBothBySlabs), a larger one by trapezoids (FdmTrapSweep).
    bool calcOverBoth(const GeoZone& top, const GeoZone* const* under, double& g, double* gu);
    // The slab sweep: cuts the cell at every vertex height and every
    // crossing height, then orders the edges across each slab; its cost
    // grows with edges times (vertices plus crossings).
    bool calcOverBothBySlabs(const GeoZone& top, const GeoZone* const* under, double& g,
                             double* gu);

    // Largest number of non-level edges that calcOverBoth sweeps by slabs.
    static const uint32_t SLAB_SWEEP_EDGES = 32;

    // cell holds exactly one port (asserted) running from its lower to its
    // upper bound. eps[0..3] = the weights of the links from the corners
    // (x0_,y0_), (x1_,y0_), (x0_,y1_), (x1_,y1_) to the port; a corner
    // that the port touches gets 0.
    void calcPortEps(const GeoZone& cell, double* eps);

private:
    FdmSplit(const FdmSplit&);
    FdmSplit& operator=(const FdmSplit&);

    // Cuts cell, already the source of spliter_, at the heights in
    // splitCoor_ into subCells_ (transposed), or copies it transposed when
    // there is no cut.
    void buildSlabs(const GeoZone& cell);

    // One non-horizontal polygon edge of calcOverBoth, lower end first.
    struct SweepEdge {
        int xa_;
        int ya_;
        int xb_;
        int yb_;         // ya_ < yb_
        vuint32 slot_;   // its polygon in sweepSlots_
    };
    // One polygon of calcOverBoth: the zone it came from (0 top, 1 and 2
    // the two under zones), its conductivity, and whether the sweep is
    // inside it.
    struct SweepSlot {
        unsigned char zone_;
        unsigned char in_;
        double eps_;
    };
    // One edge across the current slab: its x at the slab's lower and
    // upper height.
    struct SweepCut {
        double x0_;
        double x1_;
        vuint32 slot_;
    };

    // Adds the polygons of cell, from zone number zone, to the sweep lists
    // and their vertex heights to sweepHeights_.
    void addSweepZone(const GeoZone& cell, unsigned char zone);
    // Fills the slab sweep's lists from the three zones.
    void collectSweep(const GeoZone& top, const GeoZone* const* under);
    bool sweepSlabs(double& g, double* gu);
    // Number of non-level edges of the polygons of cell.
    static uint32 countSweepEdges(const GeoZone& cell);

    GeoZone subs_[6];            // results of splitPort, splitSlant, project(Box)
    BsArray<GeoZone> subCells_;  // slabs of the cell being measured
    BsVector<int> splitCoor_;    // cut heights, ascending, distinct
    GeoSplit spliter_;           // cutting engine
    BsVector<SweepEdge> sweepEdges_;  // calcOverBoth: edges of all three zones
    BsVector<SweepSlot> sweepSlots_;  // calcOverBoth: their polygons
    BsVector<double> sweepHeights_;   // calcOverBoth: cut heights
    BsVector<SweepCut> sweepCuts_;    // calcOverBoth: edges across one slab
    FdmTrapSweep trapSweep_;          // calcOverBoth: the sweep of a cell of many edges
};

#endif
