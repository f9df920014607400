// Cutting a zone into horizontal bands, each written transposed.
//
// A polygon is walked once, edge by edge, from its lowest point; the band
// that receives points travels with the walk, and an edge that crosses a
// band boundary adds its crossing to the bands on both sides, so the pieces
// of one polygon in one band join into one outline along the boundary
// lines. A port is cut into one piece per band. A cut abscissa is the x of
// the edge's (the port's) exact line at the boundary, rounded to the
// nearest integer (GeoBase::nearestXAtY), so an edge is cut at the same
// point whichever way it is written.
//
// Workspace: none; the destination zones keep their storage.
#include "geometry/GeoSplit.h"

#include <cassert>
#include <cstdint>

void GeoSplit::setDest(GeoZone* dest, int dy)
{
    assert(dy > 0);
    const int64_t top = src_->y1_;
    int64_t y0 = src_->y0_;
    GeoZone* band = dest;
    for (; y0 < top; y0 += dy, ++band) {
        assert(y0 + dy <= MAX_INT32);
        band->init();
        band->x0_ = src_->x0_;
        band->x1_ = src_->x1_;
        band->y0_ = static_cast<int>(y0);
        band->y1_ = static_cast<int>(y0 + dy);
    }
    dest_ = dest;
    endDest_ = band;
}

void GeoSplit::setDest(GeoZone* dest, const int* y, unsigned int n)
{
    for (vuint32 i = 0; i <= n; ++i) {
        GeoZone& band = dest[i];
        band.init();
        band.x0_ = src_->x0_;
        band.x1_ = src_->x1_;
        band.y0_ = i == 0 ? src_->y0_ : y[i - 1];
        band.y1_ = i == n ? src_->y1_ : y[i];
        assert(i == 0 || i == n || y[i - 1] <= y[i]);
    }
    dest_ = dest;
    endDest_ = dest + n + 1;
}

void GeoSplit::split(unsigned char /* dir */)
{
    // empty the bands and see whether their tops ascend, which lets a
    // polygon or port find its band by bisection and open its polygon only
    // in the bands it can reach
    ascending_ = true;
    for (GeoZone* band = dest_; band < endDest_; ++band) {
        band->init();
        if (band > dest_ && band->y1_ < band[-1].y1_) {
            ascending_ = false;
        }
    }
    if (dest_ == endDest_) {
        return;  // no band to write to
    }

    // polygons, then ports, in source order
    const GeoPoly* poly = src_->polys_.getData();
    const GeoPoly* endPoly = src_->polys_.getEnd();
    for (; poly < endPoly; ++poly) {
        split(*poly);
    }
    const GeoPort* port = src_->ports_.start();
    const GeoPort* endPort = src_->ports_.end();
    for (; port < endPort; ++port) {
        splitPort(*port);
    }

    // transpose the bounds
    for (GeoZone* band = dest_; band < endDest_; ++band) {
        const int x0 = band->x0_;
        const int x1 = band->x1_;
        band->x0_ = band->y0_;
        band->x1_ = band->y1_;
        band->y0_ = x0;
        band->y1_ = x1;
    }
}

GeoZone* GeoSplit::findBand(int y, bool onTop) const
{
    if (!ascending_) {
        GeoZone* band = dest_;
        while (band < endDest_ &&
               (onTop ? band->y1_ < y : band->y1_ <= y)) {
            ++band;
        }
        return band;
    }

    // bisection over the ascending tops: [lo, hi) holds the answer
    GeoZone* lo = dest_;
    GeoZone* hi = endDest_;
    while (lo < hi) {
        GeoZone* mid = lo + (hi - lo) / 2;
        if (onTop ? mid->y1_ < y : mid->y1_ <= y) {
            lo = mid + 1;  // the answer lies above mid
        } else {
            hi = mid;
        }
    }
    return lo;
}

void GeoSplit::split(const GeoPoly& poly)
{
    const GeoPoint* first = src_->points_.getData() + poly.start_;
    const GeoPoint* last = first + poly.num_;  // one past the last point

    // start at the first lowest point; note the highest y
    const GeoPoint* r = first;
    int top = first->y_;
    for (const GeoPoint* p = first + 1; p < last; ++p) {
        if (p->y_ < r->y_) {
            r = p;
        }
        if (p->y_ > top) {
            top = p->y_;
        }
    }

    // its band: the first whose top lies above it
    GeoZone* band = findBand(r->y_, false);
    assert(band < endDest_ && "polygon lies above the last band");
    assert(band->y0_ <= r->y_ && "polygon reaches below the first band");

    // the bands the walk can reach, where the polygon is opened: under
    // ascending tops it climbs no further than the first band whose top
    // reaches the highest point and falls no lower than its start band,
    // whose bottom lies at or below the lowest point; otherwise every band.
    // A band opened and closed without a point is left as it was.
    GeoZone* low = dest_;
    GeoZone* high = endDest_ - 1;
    if (ascending_) {
        low = band;
        GeoZone* t = findBand(top, true);
        if (t < high) {
            high = t < low ? low : t;
        }
    }
    for (GeoZone* b = low; b <= high; ++b) {
        b->newPoly(poly.eps_);
    }

    // every edge once, from the one leaving r
    const GeoPoint* p0 = r;
    const GeoPoint* p1 = r + 1 == last ? first : r + 1;
    for (vuint32 k = 0; k < poly.num_; ++k) {
        divide(p0, p1, band);
        if (p1 == last) {
            p1 = first;
        }
    }

    for (GeoZone* b = low; b <= high; ++b) {
        b->finishPoly();
    }
}

void GeoSplit::divide(const GeoPoint*& p0, const GeoPoint*& p1,
                      GeoZone*& dest)
{
    const GeoPoint& s = *p0;
    const GeoPoint& e = *p1;
    dest->addPoint(s.y_, s.x_);

    if (s.y_ < e.y_) {
        // rising: cut at every band top below the end
        while (dest->y1_ < e.y_) {
            const int y = dest->y1_;
            const int x = GeoBase::nearestXAtY(s, e, y);
            dest->addPoint(y, x);
            ++dest;
            assert(dest < endDest_ && "edge rises above the last band");
            dest->addPoint(y, x);
        }
    } else if (s.y_ > e.y_) {
        // falling: cut at every band bottom above the end
        while (dest->y0_ > e.y_) {
            const int y = dest->y0_;
            const int x = GeoBase::nearestXAtY(s, e, y);
            dest->addPoint(y, x);
            assert(dest > dest_ && "edge falls below the first band");
            --dest;
            dest->addPoint(y, x);
        }
    }

    p0 = p1;
    ++p1;
}

void GeoSplit::splitPort(const GeoPort& port)
{
    // lower end first; a horizontal port keeps its order
    const GeoPoint& q0 = port.p1_.y_ < port.p0_.y_ ? port.p1_ : port.p0_;
    const GeoPoint& q1 = port.p1_.y_ < port.p0_.y_ ? port.p0_ : port.p1_;

    // a fitted port end may lie outside the zone's bounds (a crossing
    // rounded to the nearest integers lies up to half a unit off the
    // outline); what lies beyond the bands touches no conductor and is left
    // out
    const int bottom = dest_->y0_;
    const int top = endDest_[-1].y1_;
    if (q1.y_ < bottom || q0.y_ > top) {
        return;
    }

    // the band of the lower end: on a boundary, the band below
    GeoZone* band = findBand(q0.y_, true);  // found: the last top is >= q0.y_

    GeoPort piece;
    piece.portId_ = port.portId_;
    if (q0.y_ == q1.y_) {
        // horizontal: once, or in both bands of the boundary it lies on
        piece.p0_ = GeoPoint(q0.y_, q0.x_);
        piece.p1_ = GeoPoint(q0.y_, q1.x_);
        band->addPort(piece);
        if (q0.y_ == band->y1_ && band + 1 < endDest_) {
            band[1].addPort(piece);
        }
        return;
    }

    // one piece per band, every cut taken on the port's own line; a part
    // below the first band starts at its bottom, a part above the last band
    // ends at its top
    GeoPoint s = q0.y_ < bottom ? GeoPoint(portCutX(q0, q1, bottom), bottom) : q0;
    while (band->y1_ < q1.y_) {
        const int y = band->y1_;
        const int x = portCutX(q0, q1, y);
        piece.p0_ = GeoPoint(s.y_, s.x_);
        piece.p1_ = GeoPoint(y, x);
        band->addPort(piece);
        if (band + 1 == endDest_) {
            return;  // the rest lies above the last band
        }
        s = GeoPoint(x, y);
        ++band;
    }
    piece.p0_ = GeoPoint(s.y_, s.x_);
    piece.p1_ = GeoPoint(q1.y_, q1.x_);
    band->addPort(piece);

    // an end on a boundary leaves a zero-length piece above it
    if (q1.y_ == band->y1_ && band + 1 < endDest_) {
        piece.p0_ = piece.p1_;
        band[1].addPort(piece);
    }
}

int GeoSplit::portCutX(const GeoPoint& q0, const GeoPoint& q1, int y) const
{
    const int x = GeoBase::nearestXAtY(q0, q1, y);
    const int lo = src_->x0_;
    const int hi = src_->x1_;
    if ((x != lo && x != hi) || static_cast<int64_t>(hi) - lo < 2) {
        return x;
    }

    // the sign of the exact x minus x: (q0.x - x) dy + (y - q0.y) dx over dy
    const int64_t dx = static_cast<int64_t>(q1.x_) - q0.x_;
    const int64_t dy = static_cast<int64_t>(q1.y_) - q0.y_;
    __int128 num = static_cast<__int128>(static_cast<int64_t>(q0.x_) - x) * dy +
                   static_cast<__int128>(static_cast<int64_t>(y) - q0.y_) * dx;
    if (dy < 0) {
        num = -num;
    }
    if (x == hi && num < 0) {
        return hi - 1;  // rounded up onto the upper bound from inside
    }
    if (x == lo && num > 0) {
        return lo + 1;  // rounded down onto the lower bound from inside
    }
    return x;
}

void GeoSplit::findSplit(BsVector<int>& y)
{
    y.clear();
    const int y0 = src_->y0_;
    const int y1 = src_->y1_;
    const GeoPoint* p = src_->points_.getData();
    const GeoPoint* end = src_->points_.getEnd();
    for (; p < end; ++p) {
        if (p->y_ != y0 && p->y_ != y1) {
            y.insertSort(p->y_);
        }
    }
}

void GeoSplit::calcPortCross(BsVector<int>& y)
{
    const GeoPoly* poly = src_->polys_.getData();
    const GeoPoly* endPoly = src_->polys_.getEnd();
    for (; poly < endPoly; ++poly) {
        if (poly->num_ == 0) {
            continue;
        }
        uint32 last = poly->start_ + poly->num_ - 1;
        for (vuint32 i = poly->start_; i < last; ++i) {
            calcPortCross(i, i + 1, y);
        }
        calcPortCross(last, poly->start_, y);  // closing edge
    }
}

void GeoSplit::calcPortCross(unsigned int pId0, unsigned int pId1,
                             BsVector<int>& y)
{
    const GeoPort& port = src_->ports_[0];
    const GeoPoint& s = src_->points_[pId0];
    const GeoPoint& e = src_->points_[pId1];
    GeoPoint c;
    if (GeoBase::calcLineCross(port.p0_, port.p1_, s, e, c) && !(c == s) &&
        c.y_ != src_->y0_ && c.y_ != src_->y1_) {
        y.insertSort(c.y_);
    }
}
