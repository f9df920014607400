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
// Workspace: the slab array subCells_ (one zone per slab, regrown upward
// only), the cut list splitCoor_ and the six result zones subs_; the two
// local cut lists of calcPortEps (room for the cell's point count and for
// 4 heights) are the only storage made per call.
#include "fdm/FdmSplit.h"

FdmSplit::FdmSplit() : splitCoor_(4)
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
