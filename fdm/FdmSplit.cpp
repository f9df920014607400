// FdmSplit: cutting zones for the fill and measuring the conductor of one
// grid cell slab by slab.
//
// Between two consecutive cut heights no polygon edge starts or ends, so
// the conductivity-weighted width W(y) of the cell is linear over a slab
// and the slab integrals of GeoZone (trapezoid rule, linearly weighted
// integrals, areas on the two sides of a port) are exact there, but for the
// one single-precision factor of the weighted integrals.
//
// Slab k of a cell runs from cut k - 1 to cut k (slab 0 from the cell's
// y0_, the last one up to its y1_) and is stored transposed, so that its
// x0_/x1_ are its height range in the cell. The measures visit the slabs in
// order and skip those without points; the sums start from 0.0 and add
// the slabs in that order.
//
// Orientation of the cut results: split and splitPort leave their bands
// transposed; splitSlant and project(Box) cut twice or flip back, so their
// results have the coordinates of the zone that was cut.
//
// The conductor of a via cell over two metal cells (calcOverBoth) is
// measured by one of two sweeps with the same result up to double
// rounding. The slab sweep cuts the cell at every vertex height and every
// height where two edges cross (every pair of edges tested) and orders the
// edges across each slab: cheapest for the few edges of an ordinary via
// cell, and the measure whose bits the recorded nets keep, but its cost
// grows with edges times (vertices plus crossings). A cell of more than
// SLAB_SWEEP_EDGES (32) non-level edges goes to the trapezoid sweep, whose
// cost is O((V + X) log(V + X)) for V vertices and X crossings. Below
// about 20 edges the slab sweep is the faster even where every via edge
// crosses every metal edge; at 32 such edges it takes about 1.5 times as
// long, and where few edges cross it stays the faster; an ordinary via
// cell (a few pieces of a few vertices) holds well under 32 edges.
//
// Workspace: the slab array subCells_ (one zone per slab, regrown upward
// only), the cut list splitCoor_, the six result zones subs_ and the lists
// of the two sweeps (grown to the largest cell met); the two local cut
// lists of calcPortEps (room for the cell's point count and for 4 heights)
// are the only storage made per call.
#include "fdm/FdmSplit.h"

#include <algorithm>

#include "geometry/GeoBase.h"

namespace {

// x of the edge (xa, ya)-(xb, yb), ya < yb, at height y in [ya, yb]: exact
// at its ends, linear between them.
double edgeX(int xa, int ya, int xb, int yb, double y)
{
    if (y == ya) {
        return xa;
    }
    if (y == yb) {
        return xb;
    }
    return xa + (static_cast<double>(xb) - xa) * ((y - ya) / (static_cast<double>(yb) - ya));
}

// Sign of x_a(y) - x_b(y) for two edges over a common integer height y,
// exact: x(y) = (xa * h + (xb - xa) * (y - ya)) / h with h = yb - ya > 0.
int compareX(int xa0, int ya0, int xb0, int yb0, int xa1, int ya1, int xb1, int yb1, int y)
{
    const __int128 h0 = static_cast<int64_t>(yb0) - ya0;
    const __int128 h1 = static_cast<int64_t>(yb1) - ya1;
    const __int128 n0 = xa0 * h0 + (static_cast<__int128>(xb0) - xa0) * (static_cast<int64_t>(y) - ya0);
    const __int128 n1 = xa1 * h1 + (static_cast<__int128>(xb1) - xa1) * (static_cast<int64_t>(y) - ya1);
    const __int128 d = n0 * h1 - n1 * h0;
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// Sign of x_e(y) - x for the edge e (members xa_, ya_, xb_, yb_, ya_ <
// yb_) at the integer height y, exact.
template <class Edge>
int compareXTo(const Edge& e, int x, int y)
{
    const __int128 h = static_cast<int64_t>(e.yb_) - e.ya_;
    const __int128 d = e.xa_ * h + (static_cast<__int128>(e.xb_) - e.xa_) * (static_cast<int64_t>(y) - e.ya_)
                       - x * h;
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// Floor of n / d, d > 0.
__int128 floorDiv(__int128 n, int64_t d)
{
    __int128 q = n / d;
    if (q * d != n && n < 0) {
        --q;
    }
    return q;
}

// Sign of n1 / d1 - n2 / d2 for d1, d2 > 0, exact for |n| below 2^126 and
// d below 2^62: whole parts first, then the remainders cross-multiplied.
int compareHeight(__int128 n1, int64_t d1, __int128 n2, int64_t d2)
{
    const __int128 q1 = floorDiv(n1, d1);
    const __int128 q2 = floorDiv(n2, d2);
    if (q1 != q2) {
        return q1 < q2 ? -1 : 1;
    }
    const __int128 a = (n1 - q1 * d1) * d2;  // both remainders below their d
    const __int128 b = (n2 - q2 * d2) * d1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

FdmSplit::FdmSplit()
    : splitCoor_(4), sweepEdges_(32), sweepSlots_(8), sweepHeights_(32), sweepCuts_(16),
      numClass_(0), trapEdges_(0), trapNodes_(0), trapStarts_(0), trapEnds_(0), trapLevels_(0),
      trapEvents_(0), trapMarked_(0), trapRoot_(MAX32), trapSeed_(1), trapG_(0.0),
      trapGu_{0.0, 0.0}, trapWhole_(true)
{
    // the result zones are refilled for every cell: room from the start
    GeoZone::reserve(subs_, 6);
}

void FdmSplit::buildSlabs(const GeoZone& cell)
{
    uint32 n = splitCoor_.size();
    const GeoZone* old = subCells_.start();
    subCells_.setSize(n + 1);
    if (subCells_.start() != old) {
        // a regrown slab array holds fresh zones: give them their room
        GeoZone::reserve(subCells_.start(), n + 1);
    }
    if (n > 0) {
        spliter_.setDest(subCells_.start(), splitCoor_.getData(), n);
        spliter_.split(0);
    } else {
        subCells_[0].copyFlip(cell);
    }
}

void FdmSplit::calcEffEps(const GeoZone& cell, double& e0, double& e1)
{
    spliter_.setSrc(cell);
    spliter_.findSplit(splitCoor_);
    buildSlabs(cell);

    // weighted integrals toward the lower and the upper side of the cell
    double sum0 = 0.0;
    double sum1 = 0.0;
    uint32 numSlab = subCells_.size();
    for (vuint32 k = 0; k < numSlab; ++k) {
        const GeoZone& slab = subCells_[k];
        if (slab.getNumPoint() == 0) {
            continue;
        }
        double t0;
        double t1;
        slab.calcEps(t0, t1, cell.getY0(), cell.getY1());
        sum0 += t0;
        sum1 += t1;
    }

    cdouble dx = cell.getX1() - cell.getX0();
    e0 = sum0 / (dx * dx);
    e1 = sum1 / (dx * dx);
}

const double FdmSplit::calcUnitCond(const GeoZone& cell)
{
    spliter_.setSrc(cell);
    spliter_.findSplit(splitCoor_);
    buildSlabs(cell);

    double sum = 0.0;
    uint32 numSlab = subCells_.size();
    for (vuint32 k = 0; k < numSlab; ++k) {
        const GeoZone& slab = subCells_[k];
        if (slab.getNumPoint() != 0) {
            sum += slab.calcEps();
        }
    }
    return sum;
}

// The port's height range [ymin, ymax] cuts src into at most three parts;
// a cut that falls on a bound of src is left out and the part beyond it is
// emptied instead.
GeoZone* const FdmSplit::splitSlant(const GeoZone& src)
{
    assert(src.getNumPort() == 1);
    const GeoPort& port = src.getPort0();
    const GeoPoint& p0 = port.p0_;
    const GeoPoint& p1 = port.p1_;
    assert(p0.x_ != p1.x_ && p0.y_ != p1.y_);
    int ymin = p0.y_ < p1.y_ ? p0.y_ : p1.y_;
    int ymax = p0.y_ < p1.y_ ? p1.y_ : p0.y_;
    const int cuts[2] = {ymin, ymax};
    const int* cut = cuts;
    vuint32 parts = 2;
    if (ymax == src.getY1()) {
        subs_[2].init();
        parts = 1;
    }
    GeoZone* dest = subs_;
    if (ymin == src.getY0()) {
        --parts;
        cut = cuts + 1;
        subs_[0].init();
        dest = subs_ + 1;
    }
    spliter_.setSrc(src);
    if (parts > 0) {
        spliter_.setDest(dest, cut, parts);
        spliter_.split(0);
    } else {
        subs_[1].copyFlip(src);  // the port spans the whole height
    }
    subs_[0].flip();  // back to source orientation, the emptied parts too
    subs_[1].flip();
    subs_[2].flip();
    return subs_;
}

void FdmSplit::calcPortEps(const GeoZone& cell, double* eps)
{
    assert(cell.getNumPort() == 1);
    const GeoPort& port = cell.getPort0();
    // q0: the port end on the cell's lower bound, q1 the other one
    cbool lowP0 = port.p0_.y_ == cell.getY0();
    cdouble px0 = (lowP0 ? port.p0_ : port.p1_).x_;
    cdouble px1 = (lowP0 ? port.p1_ : port.p0_).x_;

    // distances from the port to the left and right sides, at the lower (0)
    // and upper (1) bound
    cdouble dL0 = px0 - cell.getX0();
    cdouble dL1 = px1 - cell.getX0();
    cdouble dR0 = cell.getX1() - px0;
    cdouble dR1 = cell.getX1() - px1;

    // cut at the vertex heights and where the port crosses an edge, so that
    // over every slab the port is one straight piece crossing no edge
    spliter_.setSrc(cell);
    BsVector<int> vertexCuts(ceil4(cell.getNumPoint()));
    BsVector<int> portCuts(4);
    spliter_.findSplit(vertexCuts);
    spliter_.calcPortCross(portCuts);
    splitCoor_.mergeSort(vertexCuts, portCuts);
    buildSlabs(cell);

    // conductivity-weighted areas left and right of the port
    double sumL = 0.0;
    double sumR = 0.0;
    uint32 numSlab = subCells_.size();
    for (vuint32 k = 0; k < numSlab; ++k) {
        const GeoZone& slab = subCells_[k];
        if (slab.getNumPoint() != 0) {
            slab.addPortEps(sumL, sumR);
        }
    }

    // area over mean distance, then over the distance at each corner
    sumL = sumL / (0.5 * (dL0 + dL1));
    sumR = sumR / (0.5 * (dR0 + dR1));
    eps[0] = dL0 > 0 ? sumL / dL0 : 0.0;
    eps[1] = dR0 > 0 ? sumR / dR0 : 0.0;
    eps[2] = dL1 > 0 ? sumL / dL1 : 0.0;
    eps[3] = dR1 > 0 ? sumR / dR1 : 0.0;
}

const GeoZone& FdmSplit::project(const GeoZone& via, const GeoZone& nbr)
{
    assert(via.getX0() >= nbr.getX0() && via.getX1() <= nbr.getX1()
           && via.getY0() >= nbr.getY0() && via.getY1() <= nbr.getY1());
    const int box[4] = {via.getX0(), via.getX1(), via.getY0(), via.getY1()};
    return projectBox(box, nbr);
}

const GeoZone& FdmSplit::projectBox(const int* box, const GeoZone& nbr)
{
    assert(box[0] >= nbr.getX0() && box[1] <= nbr.getX1()
           && box[2] >= nbr.getY0() && box[3] <= nbr.getY1());

    // first cut: nbr along y at the box's height range, into subs_[0..2]
    int cuts[2];
    vuint32 n;
    const GeoZone* band;
    if (box[2] == nbr.getY0()) {
        cuts[0] = box[3];
        n = 1;
        band = subs_;
    } else if (box[3] == nbr.getY1()) {
        cuts[0] = box[2];
        n = 1;
        band = subs_ + 1;
    } else {
        cuts[0] = box[2];
        cuts[1] = box[3];
        n = 2;
        band = subs_ + 1;
    }
    spliter_.setSrc(nbr);
    spliter_.setDest(subs_, cuts, n);
    spliter_.split(0);

    // second cut: the transposed band along nbr's x at the box's width,
    // into subs_[3..5]; the result is back in source orientation
    const GeoZone* result;
    if (box[0] == nbr.getX0()) {
        cuts[0] = box[1];
        n = 1;
        result = subs_ + 3;
    } else if (box[1] == nbr.getX1()) {
        cuts[0] = box[0];
        n = 1;
        result = subs_ + 4;
    } else {
        cuts[0] = box[0];
        cuts[1] = box[1];
        n = 2;
        result = subs_ + 4;
    }
    spliter_.setSrc(*band);
    spliter_.setDest(subs_ + 3, cuts, n);
    spliter_.split(0);
    return *result;
}

void FdmSplit::addSweepZone(const GeoZone& cell, unsigned char zone)
{
    const GeoPoint* pts = cell.getPoints();
    uint32 numPoly = cell.getNumPoly();
    for (vuint32 g = 0; g < numPoly; ++g) {
        const GeoPoly& poly = cell.getPoly(g);
        SweepSlot& slot = sweepSlots_.append();
        slot.zone_ = zone;
        slot.in_ = 0;
        slot.eps_ = poly.eps_;
        const GeoPoint* v = pts + poly.start_;
        uint32 n = poly.num_;
        for (vuint32 i = 0; i < n; ++i) {
            const GeoPoint& p = v[i];
            const GeoPoint& q = v[i + 1 < n ? i + 1 : 0];
            sweepHeights_.append() = p.y_;
            if (p.y_ == q.y_) {
                continue;  // a level edge bounds no slab from the side
            }
            cbool up = p.y_ < q.y_;
            SweepEdge& e = sweepEdges_.append();
            e.xa_ = up ? p.x_ : q.x_;
            e.ya_ = up ? p.y_ : q.y_;
            e.xb_ = up ? q.x_ : p.x_;
            e.yb_ = up ? q.y_ : p.y_;
            e.slot_ = sweepSlots_.size() - 1;
        }
    }
}

void FdmSplit::addTrapZone(const GeoZone& cell, unsigned char zone, int ox, int oy)
{
    const GeoPoint* pts = cell.getPoints();
    uint32 numPoly = cell.getNumPoly();
    for (vuint32 g = 0; g < numPoly; ++g) {
        const GeoPoly& poly = cell.getPoly(g);
        // its class: the first one of its zone and conductivity
        vuint32 c = 0;
        while (c < numClass_ && c < TRAP_CLASSES
               && (classZone_[c] != zone || classEps_[c] != poly.eps_)) {
            ++c;
        }
        if (c == numClass_ && c < TRAP_CLASSES) {
            classZone_[c] = zone;
            classEps_[c] = poly.eps_;
            ++numClass_;
        } else if (c >= TRAP_CLASSES) {
            numClass_ = TRAP_CLASSES + 1;  // too many: the slab sweep serves
            c = 0;
        }

        // its sense: the inside lies left of a counter-clockwise edge
        const GeoPoint* v = pts + poly.start_;
        uint32 n = poly.num_;
        const __int128 area2 = GeoBase::twiceArea(v, n);
        const int sense = area2 > 0 ? 1 : (area2 < 0 ? -1 : 0);
        for (vuint32 i = 0; i < n; ++i) {
            const GeoPoint& p = v[i];
            const GeoPoint& q = v[i + 1 < n ? i + 1 : 0];
            if (p.y_ == q.y_) {
                if (p.x_ != q.x_) {
                    TrapLevel& l = trapLevels_.append();
                    l.y_ = p.y_ - oy;
                    l.x0_ = (p.x_ < q.x_ ? p.x_ : q.x_) - ox;
                    l.x1_ = (p.x_ < q.x_ ? q.x_ : p.x_) - ox;
                }
                continue;
            }
            cbool up = p.y_ < q.y_;
            TrapEdge& e = trapEdges_.append();
            e.xa_ = (up ? p.x_ : q.x_) - ox;
            e.ya_ = (up ? p.y_ : q.y_) - oy;
            e.xb_ = (up ? q.x_ : p.x_) - ox;
            e.yb_ = (up ? q.y_ : p.y_) - oy;
            e.node_ = MAX32;
            e.right_ = MAX32;
            e.delta_ = up ? -sense : sense;  // rising: inside on the left
            e.class_ = static_cast<unsigned char>(c);
            e.inStatus_ = 0;
            e.marked_ = 0;
            e.open_ = 0;
        }
    }
}

void FdmSplit::collectSweep(const GeoZone& top, const GeoZone* const* under)
{
    sweepEdges_.clear();
    sweepSlots_.clear();
    sweepHeights_.clear();
    addSweepZone(top, 0);
    addSweepZone(*under[0], 1);
    addSweepZone(*under[1], 2);
}

bool FdmSplit::calcOverBoth(const GeoZone& top, const GeoZone* const* under, double& g,
                            double* gu)
{
    collectSweep(top, under);
    if (sweepEdges_.size() <= SLAB_SWEEP_EDGES || !collectTrapezoids(top, under)) {
        return sweepSlabs(g, gu);
    }
    return sweepTrapezoids(g, gu);
}

bool FdmSplit::calcOverBothBySlabs(const GeoZone& top, const GeoZone* const* under, double& g,
                                   double* gu)
{
    collectSweep(top, under);
    return sweepSlabs(g, gu);
}

bool FdmSplit::calcOverBothByTrapezoids(const GeoZone& top, const GeoZone* const* under,
                                        double& g, double* gu)
{
    if (!collectTrapezoids(top, under)) {
        collectSweep(top, under);
        return sweepSlabs(g, gu);
    }
    return sweepTrapezoids(g, gu);
}

bool FdmSplit::sweepSlabs(double& g, double* gu)
{
    g = 0.0;
    gu[0] = 0.0;
    gu[1] = 0.0;

    // the heights where two edges cross strictly between the ends of their
    // common height range; the order of the edges is tested exactly there
    const SweepEdge* edges = sweepEdges_.getData();
    uint32 numEdge = sweepEdges_.size();
    for (vuint32 a = 0; a < numEdge; ++a) {
        const SweepEdge& ea = edges[a];
        for (vuint32 b = a + 1; b < numEdge; ++b) {
            const SweepEdge& eb = edges[b];
            const int lo = ea.ya_ > eb.ya_ ? ea.ya_ : eb.ya_;
            const int hi = ea.yb_ < eb.yb_ ? ea.yb_ : eb.yb_;
            if (hi <= lo) {
                continue;
            }
            const int s0 = compareX(ea.xa_, ea.ya_, ea.xb_, ea.yb_, eb.xa_, eb.ya_, eb.xb_, eb.yb_, lo);
            const int s1 = compareX(ea.xa_, ea.ya_, ea.xb_, ea.yb_, eb.xa_, eb.ya_, eb.xb_, eb.yb_, hi);
            if (s0 * s1 >= 0) {
                continue;  // no crossing strictly inside
            }
            cdouble d0 = edgeX(ea.xa_, ea.ya_, ea.xb_, ea.yb_, lo) - edgeX(eb.xa_, eb.ya_, eb.xb_, eb.yb_, lo);
            cdouble d1 = edgeX(ea.xa_, ea.ya_, ea.xb_, ea.yb_, hi) - edgeX(eb.xa_, eb.ya_, eb.xb_, eb.yb_, hi);
            cdouble y = lo + (static_cast<double>(hi) - lo) * (d0 / (d0 - d1));
            if (y > lo && y < hi) {
                sweepHeights_.append() = y;
            }
        }
    }
    double* heights = sweepHeights_.access();
    std::sort(heights, sweepHeights_.accessEnd());
    uint32 numHeight = static_cast<uint32_t>(std::unique(heights, sweepHeights_.accessEnd()) - heights);

    // slab by slab: the edges across it ordered by x, the pieces between
    // two neighbours trapezoids over which every zone's cover is constant
    bool whole = true;
    SweepSlot* slots = sweepSlots_.access();
    uint32 numSlot = sweepSlots_.size();
    for (vuint32 k = 0; k + 1 < numHeight; ++k) {
        cdouble y0 = heights[k];
        cdouble y1 = heights[k + 1];
        sweepCuts_.clear();
        for (vuint32 a = 0; a < numEdge; ++a) {
            const SweepEdge& e = edges[a];
            if (e.ya_ <= y0 && e.yb_ >= y1) {
                SweepCut& c = sweepCuts_.append();
                c.x0_ = edgeX(e.xa_, e.ya_, e.xb_, e.yb_, y0);
                c.x1_ = edgeX(e.xa_, e.ya_, e.xb_, e.yb_, y1);
                c.slot_ = e.slot_;
            }
        }
        SweepCut* cuts = sweepCuts_.access();
        uint32 numCut = sweepCuts_.size();
        std::sort(cuts, sweepCuts_.accessEnd(), [](const SweepCut& a, const SweepCut& b) {
            return a.x0_ + a.x1_ < b.x0_ + b.x1_;
        });
        for (vuint32 i = 0; i < numSlot; ++i) {
            slots[i].in_ = 0;
        }
        vuint32 count[3] = {0, 0, 0};  // polygons of each zone around the piece
        for (vuint32 i = 0; i + 1 < numCut; ++i) {
            SweepSlot& slot = slots[cuts[i].slot_];
            slot.in_ ^= 1;
            if (slot.in_ != 0) {
                ++count[slot.zone_];
            } else {
                --count[slot.zone_];
            }
            if (count[0] == 0) {
                continue;
            }
            // the trapezoid between cut i and cut i + 1
            cdouble area = 0.5 * ((cuts[i + 1].x0_ - cuts[i].x0_) + (cuts[i + 1].x1_ - cuts[i].x1_))
                           * (y1 - y0);
            if (!(area > 0)) {
                continue;
            }
            if (count[1] == 0 || count[2] == 0) {
                whole = false;
                continue;
            }
            double eps[3] = {0.0, 0.0, 0.0};  // conductivities around it, by zone
            for (vuint32 s = 0; s < numSlot; ++s) {
                if (slots[s].in_ != 0) {
                    eps[slots[s].zone_] += slots[s].eps_;
                }
            }
            g += eps[0] * area;
            gu[0] += count[0] * eps[1] * area;
            gu[1] += count[0] * eps[2] * area;
        }
    }
    return whole;
}

// ---------------------------------------------------------------------------
// Trapezoid sweep.
//
// The status holds the edges across the sweep height, ordered by x just
// above it; every gap between two neighbours is one trapezoid piece, opened
// when the two became neighbours and closed (its area added) when either
// takes part in an event, so the pieces number O(V + X). Events ascend in
// height: a vertex height removes the edges that end there, swaps the pairs
// that cross there, inserts the edges that start there and reopens the
// gaps that a level edge lies in; a crossing of two neighbours swaps them.
// Every order and every height is decided exactly in integers (vertex
// coordinates differ by less than 2^30 in the cell's frame, so an x at an
// integer height is a quotient below 2^61 over 2^30, a crossing height a
// quotient below 2^92 over 2^61); only areas are doubles. A gap's cover is
// the cover of the gap left of it changed by the edge between them, counted
// per class in integers, so leaving a polygon of great conductivity leaves
// the others' sum exact.

// Sign of the order of edges a and b just above the integer height y:
// their x at y, then the direction above, then the edge number.
int FdmSplit::compareAt(uint32 a, uint32 b, int y) const
{
    const TrapEdge& ea = trapEdges_[a];
    const TrapEdge& eb = trapEdges_[b];
    const int s = compareX(ea.xa_, ea.ya_, ea.xb_, ea.yb_, eb.xa_, eb.ya_, eb.xb_, eb.yb_, y);
    if (s != 0) {
        return s;
    }
    const __int128 d = static_cast<__int128>(static_cast<int64_t>(ea.xb_) - ea.xa_)
                           * (static_cast<int64_t>(eb.yb_) - eb.ya_)
                       - static_cast<__int128>(static_cast<int64_t>(eb.xb_) - eb.xa_)
                             * (static_cast<int64_t>(ea.yb_) - ea.ya_);
    if (d != 0) {
        return d > 0 ? 1 : -1;
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

uint32 FdmSplit::prevEdge(uint32 e) const
{
    uint32 p = trapNodes_[trapEdges_[e].node_].prev_;
    return p == MAX32 ? MAX32 : trapNodes_[p].edge_;
}

uint32 FdmSplit::nextEdge(uint32 e) const
{
    uint32 n = trapNodes_[trapEdges_[e].node_].next_;
    return n == MAX32 ? MAX32 : trapNodes_[n].edge_;
}

// Lifts node n above its parent, keeping the in-order sequence.
void FdmSplit::rotateUp(uint32 n)
{
    TrapNode* nodes = trapNodes_.access();
    const uint32 p = nodes[n].up_;
    const uint32 g = nodes[p].up_;
    if (nodes[p].left_ == n) {
        nodes[p].left_ = nodes[n].right_;
        if (nodes[n].right_ != MAX32) {
            nodes[nodes[n].right_].up_ = p;
        }
        nodes[n].right_ = p;
    } else {
        nodes[p].right_ = nodes[n].left_;
        if (nodes[n].left_ != MAX32) {
            nodes[nodes[n].left_].up_ = p;
        }
        nodes[n].left_ = p;
    }
    nodes[p].up_ = n;
    nodes[n].up_ = g;
    if (g == MAX32) {
        trapRoot_ = n;
    } else if (nodes[g].left_ == p) {
        nodes[g].left_ = n;
    } else {
        nodes[g].right_ = n;
    }
}

// Puts edge e, which starts at the integer height y, into the status.
void FdmSplit::statusInsert(uint32 e, int y)
{
    const uint32 n = trapNodes_.size();
    TrapNode& node = trapNodes_.append();
    trapSeed_ ^= trapSeed_ << 13;  // xorshift priorities: a balanced treap
    trapSeed_ ^= trapSeed_ >> 17;
    trapSeed_ ^= trapSeed_ << 5;
    node.left_ = MAX32;
    node.right_ = MAX32;
    node.up_ = MAX32;
    node.prev_ = MAX32;
    node.next_ = MAX32;
    node.edge_ = e;
    node.prio_ = trapSeed_;
    trapEdges_.access(e).node_ = n;
    trapEdges_.access(e).inStatus_ = 1;
    TrapNode* nodes = trapNodes_.access();
    if (trapRoot_ == MAX32) {
        trapRoot_ = n;
        return;
    }

    // down to a leaf place; its in-order neighbours are the last nodes
    // turned away from
    vuint32 cur = trapRoot_;
    for (;;) {
        if (compareAt(e, nodes[cur].edge_, y) < 0) {
            if (nodes[cur].left_ == MAX32) {
                nodes[cur].left_ = n;
                nodes[n].next_ = cur;
                nodes[n].prev_ = nodes[cur].prev_;
                if (nodes[cur].prev_ != MAX32) {
                    nodes[nodes[cur].prev_].next_ = n;
                }
                nodes[cur].prev_ = n;
                break;
            }
            cur = nodes[cur].left_;
        } else {
            if (nodes[cur].right_ == MAX32) {
                nodes[cur].right_ = n;
                nodes[n].prev_ = cur;
                nodes[n].next_ = nodes[cur].next_;
                if (nodes[cur].next_ != MAX32) {
                    nodes[nodes[cur].next_].prev_ = n;
                }
                nodes[cur].next_ = n;
                break;
            }
            cur = nodes[cur].right_;
        }
    }
    nodes[n].up_ = cur;
    while (nodes[n].up_ != MAX32 && nodes[nodes[n].up_].prio_ < nodes[n].prio_) {
        rotateUp(n);
    }
}

// Takes edge e out of the status: turned down to a leaf and cut off.
void FdmSplit::statusRemove(uint32 e)
{
    TrapNode* nodes = trapNodes_.access();
    const uint32 n = trapEdges_[e].node_;
    while (nodes[n].left_ != MAX32 || nodes[n].right_ != MAX32) {
        const uint32 l = nodes[n].left_;
        const uint32 r = nodes[n].right_;
        rotateUp(l == MAX32 ? r : (r == MAX32 ? l : (nodes[l].prio_ > nodes[r].prio_ ? l : r)));
    }
    const uint32 p = nodes[n].up_;
    if (p == MAX32) {
        trapRoot_ = MAX32;
    } else if (nodes[p].left_ == n) {
        nodes[p].left_ = MAX32;
    } else {
        nodes[p].right_ = MAX32;
    }
    if (nodes[n].prev_ != MAX32) {
        nodes[nodes[n].prev_].next_ = nodes[n].next_;
    }
    if (nodes[n].next_ != MAX32) {
        nodes[nodes[n].next_].prev_ = nodes[n].prev_;
    }
    trapEdges_.access(e).inStatus_ = 0;
}

// The leftmost edge of the status whose x at the integer height y is at
// least x; MAX32 when there is none.
uint32 FdmSplit::firstAtLeast(int x, int y) const
{
    const TrapNode* nodes = trapNodes_.getData();
    vuint32 best = MAX32;
    vuint32 cur = trapRoot_;
    while (cur != MAX32) {
        if (compareXTo(trapEdges_[nodes[cur].edge_], x, y) >= 0) {
            best = cur;
            cur = nodes[cur].left_;
        } else {
            cur = nodes[cur].right_;
        }
    }
    return best == MAX32 ? MAX32 : nodes[best].edge_;
}

// Adds the trapezoid of the gap right of edge e, open from its opening
// height to y, to the sums, and closes the gap.
void FdmSplit::closeGap(uint32 e, double y)
{
    TrapEdge& l = trapEdges_.access(e);
    if (l.open_ == 0) {
        return;
    }
    l.open_ = 0;
    const TrapEdge& r = trapEdges_[l.right_];
    cdouble xl1 = edgeX(l.xa_, l.ya_, l.xb_, l.yb_, y);
    cdouble xr1 = edgeX(r.xa_, r.ya_, r.xb_, r.yb_, y);
    cdouble area = 0.5 * ((l.xr0_ - l.xl0_) + (xr1 - xl1)) * (y - l.y0_);
    if (!(area > 0)) {
        return;
    }
    vuint32 count[3] = {0, 0, 0};     // polygons of each zone around the piece
    double eps[3] = {0.0, 0.0, 0.0};  // their conductivities, by zone
    for (vuint32 c = 0; c < numClass_; ++c) {
        const int k = l.cover_[c];
        if (k > 0) {
            count[classZone_[c]] += k;
            eps[classZone_[c]] += k * classEps_[c];
        }
    }
    if (count[0] == 0) {
        return;
    }
    if (count[1] == 0 || count[2] == 0) {
        trapWhole_ = false;
        return;
    }
    trapG_ += eps[0] * area;
    trapGu_[0] += count[0] * eps[1] * area;
    trapGu_[1] += count[0] * eps[2] * area;
}

// Opens the gap right of edge e at height y, toward its right neighbour.
void FdmSplit::openGap(uint32 e, double y)
{
    TrapEdge& l = trapEdges_.access(e);
    const uint32 r = nextEdge(e);
    if (r == MAX32) {
        return;  // nothing right of it: no gap
    }
    const TrapEdge& er = trapEdges_[r];
    l.open_ = 1;
    l.right_ = r;
    l.y0_ = y;
    l.xl0_ = edgeX(l.xa_, l.ya_, l.xb_, l.yb_, y);
    l.xr0_ = edgeX(er.xa_, er.ya_, er.xb_, er.yb_, y);
}

// Closes the gap right of edge e (none for MAX32) at height y and lists e
// for reopening.
void FdmSplit::markGap(uint32 e, double y)
{
    if (e == MAX32) {
        return;
    }
    closeGap(e, y);
    TrapEdge& l = trapEdges_.access(e);
    if (l.marked_ == 0) {
        l.marked_ = 1;
        trapMarked_.append() = e;
    }
}

// Marks the edges beside e in the status that pass through (x, y) like e:
// the gaps between them have no width there, and a vertex at that point
// changes their cover.
void FdmSplit::markThrough(uint32 e, int x, int y)
{
    cdouble yd = y;
    for (vuint32 p = prevEdge(e); p != MAX32 && compareXTo(trapEdges_[p], x, y) == 0;
         p = prevEdge(p)) {
        markGap(p, yd);
    }
    for (vuint32 n = nextEdge(e); n != MAX32 && compareXTo(trapEdges_[n], x, y) == 0;
         n = nextEdge(n)) {
        markGap(n, yd);
    }
}

// The cover right of edge e: the cover left of it changed by e.
void FdmSplit::deriveCover(uint32 e)
{
    const uint32 p = prevEdge(e);
    TrapEdge& l = trapEdges_.access(e);
    for (vuint32 c = 0; c < TRAP_CLASSES; ++c) {
        l.cover_[c] = p == MAX32 ? 0 : trapEdges_[p].cover_[c];
    }
    l.cover_[l.class_] += l.delta_;
}

// Queues the crossing of the neighbours l (left just above the height num /
// den) and r (right) when they cross before either ends; a crossing below
// that height, which an exact status never meets, is taken at it.
void FdmSplit::checkPair(uint32 l, uint32 r, __int128 num, int64_t den)
{
    if (l == MAX32 || r == MAX32) {
        return;
    }
    const TrapEdge& a = trapEdges_[l];
    const TrapEdge& b = trapEdges_[r];
    const int top = a.yb_ < b.yb_ ? a.yb_ : b.yb_;
    if (compareHeight(top, 1, num, den) <= 0
        || compareX(a.xa_, a.ya_, a.xb_, a.yb_, b.xa_, b.ya_, b.xb_, b.yb_, top) <= 0) {
        return;  // apart or meeting at the end: no crossing
    }
    // y = ya + t with t (dxa hb - dxb ha) = (xb0 - xa0) ha hb + dxb (ya - yb0) ha
    const int64_t ha = static_cast<int64_t>(a.yb_) - a.ya_;
    const int64_t hb = static_cast<int64_t>(b.yb_) - b.ya_;
    const int64_t dxa = static_cast<int64_t>(a.xb_) - a.xa_;
    const int64_t dxb = static_cast<int64_t>(b.xb_) - b.xa_;
    __int128 d = static_cast<__int128>(dxa) * hb - static_cast<__int128>(dxb) * ha;
    __int128 t = static_cast<__int128>(static_cast<int64_t>(b.xa_) - a.xa_) * ha * hb
                 + static_cast<__int128>(dxb) * (static_cast<int64_t>(a.ya_) - b.ya_) * ha;
    if (d < 0) {
        d = -d;
        t = -t;
    }
    TrapEvent& ev = trapEvents_.append();
    ev.num_ = static_cast<__int128>(a.ya_) * d + t;
    ev.den_ = static_cast<int64_t>(d);
    if (compareHeight(ev.num_, ev.den_, num, den) < 0) {
        ev.num_ = num;
        ev.den_ = den;
    }
    ev.a_ = l;
    ev.b_ = r;
    std::push_heap(trapEvents_.access(), trapEvents_.accessEnd(), isLater);
}

bool FdmSplit::isLater(const TrapEvent& x, const TrapEvent& y)
{
    return compareHeight(x.num_, x.den_, y.num_, y.den_) > 0;
}

FdmSplit::TrapEvent FdmSplit::popCrossing()
{
    std::pop_heap(trapEvents_.access(), trapEvents_.accessEnd(), isLater);
    const TrapEvent ev = trapEvents_[trapEvents_.size() - 1];
    trapEvents_.deduct();
    return ev;
}

bool FdmSplit::swapCrossing(const TrapEvent& ev, double y, vuint32& l, vuint32& r)
{
    const uint32 a = ev.a_;
    const uint32 b = ev.b_;
    const TrapEdge* te = trapEdges_.getData();
    if (te[a].inStatus_ == 0 || te[b].inStatus_ == 0 || nextEdge(a) != b) {
        return false;
    }
    l = prevEdge(a);
    r = nextEdge(b);
    const uint32 na = te[a].node_;
    const uint32 nb = te[b].node_;
    trapNodes_.access(na).edge_ = b;
    trapNodes_.access(nb).edge_ = a;
    trapEdges_.access(a).node_ = nb;
    trapEdges_.access(b).node_ = na;
    markGap(l, y);  // in status order: l, b, a
    markGap(b, y);
    markGap(a, y);
    return true;
}

bool FdmSplit::collectTrapezoids(const GeoZone& top, const GeoZone* const* under)
{
    // the edges in the frame of the cell's lower-left corner, their classes
    trapEdges_.clear();
    trapLevels_.clear();
    numClass_ = 0;
    addTrapZone(top, 0, top.getX0(), top.getY0());
    addTrapZone(*under[0], 1, top.getX0(), top.getY0());
    addTrapZone(*under[1], 2, top.getX0(), top.getY0());
    return numClass_ <= TRAP_CLASSES;
}

bool FdmSplit::sweepTrapezoids(double& g, double* gu)
{
    // the edges by lower and by upper height, the level edges by height
    const uint32 numEdge = trapEdges_.size();
    trapStarts_.clear();
    trapEnds_.clear();
    for (vuint32 i = 0; i < numEdge; ++i) {
        trapStarts_.append() = i;
        trapEnds_.append() = i;
    }
    const TrapEdge* te = trapEdges_.getData();
    std::sort(trapStarts_.access(), trapStarts_.accessEnd(),
              [te](uint32_t a, uint32_t b) { return te[a].ya_ < te[b].ya_; });
    std::sort(trapEnds_.access(), trapEnds_.accessEnd(),
              [te](uint32_t a, uint32_t b) { return te[a].yb_ < te[b].yb_; });
    TrapLevel* levels = trapLevels_.access();
    const uint32 numLevel = trapLevels_.size();
    std::sort(levels, trapLevels_.accessEnd(),
              [](const TrapLevel& a, const TrapLevel& b) { return a.y_ < b.y_; });
    const uint32* starts = trapStarts_.getData();
    const uint32* ends = trapEnds_.getData();

    trapNodes_.clear();
    trapEvents_.clear();
    trapMarked_.clear();
    trapRoot_ = MAX32;
    trapSeed_ = 2463534242u;
    trapG_ = 0.0;
    trapGu_[0] = 0.0;
    trapGu_[1] = 0.0;
    trapWhole_ = true;

    vuint32 is = 0;  // next edge to start, to end, next level edge
    vuint32 ie = 0;
    vuint32 il = 0;
    for (;;) {
        // the next vertex height, and whether a crossing comes first
        bool vertex = false;
        int h = 0;
        if (is < numEdge) {
            h = te[starts[is]].ya_;
            vertex = true;
        }
        if (ie < numEdge && (!vertex || te[ends[ie]].yb_ < h)) {
            h = te[ends[ie]].yb_;
            vertex = true;
        }
        if (il < numLevel && (!vertex || levels[il].y_ < h)) {
            h = levels[il].y_;
            vertex = true;
        }
        const bool crossing = trapEvents_.size() > 0;
        if (!vertex && !crossing) {
            break;
        }

        if (crossing
            && (!vertex || compareHeight(trapEvents_[0].num_, trapEvents_[0].den_, h, 1) < 0)) {
            // a crossing between vertex heights: swap the two neighbours
            const TrapEvent ev = popCrossing();
            cdouble y = static_cast<double>(ev.num_) / static_cast<double>(ev.den_);
            vuint32 l = MAX32;
            vuint32 r = MAX32;
            if (!swapCrossing(ev, y, l, r)) {
                continue;  // no longer neighbours in that order
            }
            for (vuint32 k = 0; k < trapMarked_.size(); ++k) {
                deriveCover(trapMarked_[k]);
                openGap(trapMarked_[k], y);
                trapEdges_.access(trapMarked_[k]).marked_ = 0;
            }
            trapMarked_.clear();
            checkPair(l, ev.b_, ev.num_, ev.den_);
            checkPair(ev.a_, r, ev.num_, ev.den_);
            continue;
        }

        // a vertex height: removals, crossings there, insertions, level edges
        cdouble y = h;
        while (ie < numEdge && te[ends[ie]].yb_ == h) {
            const uint32 e = ends[ie++];
            markGap(prevEdge(e), y);
            markThrough(e, te[e].xb_, h);
            closeGap(e, y);
            statusRemove(e);
        }
        uint32 numRemoved = trapMarked_.size();
        for (vuint32 k = 0; k < numRemoved; ++k) {
            const uint32 e = trapMarked_[k];
            if (te[e].inStatus_ != 0) {
                checkPair(e, nextEdge(e), h, 1);
            }
        }
        while (trapEvents_.size() > 0
               && compareHeight(trapEvents_[0].num_, trapEvents_[0].den_, h, 1) == 0) {
            const TrapEvent ev = popCrossing();
            vuint32 l = MAX32;
            vuint32 r = MAX32;
            if (swapCrossing(ev, y, l, r)) {
                checkPair(l, ev.b_, h, 1);
                checkPair(ev.a_, r, h, 1);
            }
        }
        while (is < numEdge && te[starts[is]].ya_ == h) {
            const uint32 e = starts[is++];
            statusInsert(e, h);
            markGap(prevEdge(e), y);
            markGap(e, y);
            markThrough(e, te[e].xa_, h);
        }
        while (il < numLevel && levels[il].y_ == h) {
            // the gaps a level edge lies in change their cover across it
            const TrapLevel& lv = levels[il++];
            vuint32 e = firstAtLeast(lv.x0_, h);
            if (e == MAX32) {
                continue;
            }
            markGap(prevEdge(e), y);
            while (e != MAX32 && compareXTo(te[e], lv.x1_, h) <= 0) {
                markGap(e, y);
                e = nextEdge(e);
            }
        }

        // the covers in status order, each from its left neighbour's
        vuint32* marked = trapMarked_.access();
        uint32 numMarked = trapMarked_.size();
        vuint32 live = 0;
        for (vuint32 k = 0; k < numMarked; ++k) {
            trapEdges_.access(marked[k]).marked_ = 0;
            if (te[marked[k]].inStatus_ != 0) {
                marked[live++] = marked[k];
            }
        }
        std::sort(marked, marked + live,
                  [this, h](uint32_t a, uint32_t b) { return compareAt(a, b, h) < 0; });
        for (vuint32 k = 0; k < live; ++k) {
            deriveCover(marked[k]);
            openGap(marked[k], y);
        }
        for (vuint32 k = 0; k < live; ++k) {
            checkPair(marked[k], nextEdge(marked[k]), h, 1);
        }
        trapMarked_.clear();
    }

    g = trapG_;
    gu[0] = trapGu_[0];
    gu[1] = trapGu_[1];
    return trapWhole_;
}
