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
// rounding. The slab sweep here cuts the cell at every vertex height and
// every height where two edges cross (every pair of edges tested) and
// orders the edges across each slab: cheapest for the few edges of an
// ordinary via cell, and the measure whose bits the recorded nets keep,
// but its cost grows with edges times (vertices plus crossings). A cell of
// more than SLAB_SWEEP_EDGES (32) non-level edges goes to the trapezoid
// sweep of FdmTrapSweep, whose cost follows the pieces it forms, for any
// number of polygons and conductivities; the edges are counted first, so
// the slab sweep's lists are filled only when it serves. Below about 20
// edges the slab sweep is the faster even where every via edge crosses
// every metal edge; at 32 such edges it takes about 1.5 times as long,
// and where few edges cross it stays the faster; an ordinary via cell (a
// few pieces of a few vertices) holds well under 32 edges.
//
// Workspace: the slab array subCells_ (one zone per slab, regrown upward
// only), the cut list splitCoor_, the six result zones subs_, the lists
// of the slab sweep and the trapezoid sweep's own workspace (grown to the
// largest cell met); the two local cut lists of calcPortEps (room for the
// cell's point count and for 4 heights) are the only storage made per
// call.
#include "fdm/FdmSplit.h"

#include <algorithm>

#include "geometry/GeoBase.h"

FdmSplit::FdmSplit()
    : splitCoor_(4), sweepEdges_(32), sweepSlots_(8), sweepHeights_(32), sweepCuts_(16)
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

uint32 FdmSplit::countSweepEdges(const GeoZone& cell)
{
    const GeoPoint* pts = cell.getPoints();
    vuint32 count = 0;
    uint32 numPoly = cell.getNumPoly();
    for (vuint32 g = 0; g < numPoly; ++g) {
        const GeoPoly& poly = cell.getPoly(g);
        const GeoPoint* v = pts + poly.start_;
        uint32 n = poly.num_;
        for (vuint32 i = 0; i < n; ++i) {
            count += v[i].y_ != v[i + 1 < n ? i + 1 : 0].y_ ? 1 : 0;
        }
    }
    return count;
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
    if (countSweepEdges(top) + countSweepEdges(*under[0]) + countSweepEdges(*under[1])
        <= SLAB_SWEEP_EDGES) {
        return calcOverBothBySlabs(top, under, g, gu);
    }
    return trapSweep_.measure(top, under, g, gu);
}

bool FdmSplit::calcOverBothBySlabs(const GeoZone& top, const GeoZone* const* under, double& g,
                                   double* gu)
{
    collectSweep(top, under);
    return sweepSlabs(g, gu);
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
            const int s0 = GeoBase::compareEdgeX(ea.xa_, ea.ya_, ea.xb_, ea.yb_, eb.xa_, eb.ya_, eb.xb_, eb.yb_, lo);
            const int s1 = GeoBase::compareEdgeX(ea.xa_, ea.ya_, ea.xb_, ea.yb_, eb.xa_, eb.ya_, eb.xb_, eb.yb_, hi);
            if (s0 * s1 >= 0) {
                continue;  // no crossing strictly inside
            }
            cdouble d0 = GeoBase::edgeXAt(ea.xa_, ea.ya_, ea.xb_, ea.yb_, lo) - GeoBase::edgeXAt(eb.xa_, eb.ya_, eb.xb_, eb.yb_, lo);
            cdouble d1 = GeoBase::edgeXAt(ea.xa_, ea.ya_, ea.xb_, ea.yb_, hi) - GeoBase::edgeXAt(eb.xa_, eb.ya_, eb.xb_, eb.yb_, hi);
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
                c.x0_ = GeoBase::edgeXAt(e.xa_, e.ya_, e.xb_, e.yb_, y0);
                c.x1_ = GeoBase::edgeXAt(e.xa_, e.ya_, e.xb_, e.yb_, y1);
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
