// GeoSplit: cuts a zone into horizontal bands.
//
// The source zone is cut along y into bands, of a fixed height or at given
// cut values, and every band is written with x and y exchanged into a
// caller-provided run of destination zones. Cutting each band once more
// therefore yields pieces in the source's orientation: two cuts give
// row-major cells, one cut gives bands whose x axis is the source's y.
//
// Boundary rules: adjacent bands share their boundary value. A polygon is
// walked from its lowest point, which goes to the band above a boundary it
// lies on; a port's lower end on a boundary goes to the band below, and a
// port reaching a boundary leaves a zero-length piece in the band on the
// far side. Polygons keep their walk order, so the transposition reverses
// their sense; a second cut restores it.
//
// Workspace: none of its own. The destination zones are emptied by
// GeoZone::init and keep their storage from cut to cut, so cutting into
// scratch zones allocates only while they grow.
//
// Cost: a cut empties every band once; each polygon costs its points, the
// bands its walk passes and a bisection for its lowest and highest band, so
// many small polygons cut into many bands cost what they write.
#ifndef GEOMETRY_GEOSPLIT_H
#define GEOMETRY_GEOSPLIT_H

#include "base/BsType.h"
#include "base/BsVector.h"
#include "geometry/GeoBase.h"
#include "geometry/GeoZone.h"

class GeoSplit {
public:
    GeoSplit() {}
    ~GeoSplit() {}

    // The zone to cut; not owned, read until the cut is done.
    void setSrc(const GeoZone& src) { src_ = &src; }

    // Bands of height dy (> 0, asserted) from the source's y0_ for as long
    // as a band's bottom lies below the source's y1_: ceil((y1_ - y0_) / dy)
    // bands, the last one may reach above y1_, none when y0_ >= y1_. Each
    // band is emptied and gets the source's x0_/x1_. The caller provides at
    // least that many zones from dest on.
    void setDest(GeoZone* dest, int dy);

    // n + 1 bands cut at the ascending values y[0 .. n-1] (ascending
    // asserted): [src y0_, y[0]], [y[i-1], y[i]], [y[n-1], src y1_]. With
    // n = 0 one band equal to the source's range. Each band is emptied and
    // gets the source's x0_/x1_.
    void setDest(GeoZone* dest, const int* y, unsigned int n);

    // Cuts the source's polygons and ports into the bands and exchanges x
    // and y in each band (points, port ends and bounds). dir has no effect.
    // Every point of the source must lie within the bands' range (asserted
    // when the walk leaves it); a port is clipped to that range (the part
    // beyond it is left out, a port wholly beyond it gives no piece), since
    // a fitted port end may lie outside the zone's bounds. With no band
    // nothing is written.
    void split(unsigned char dir);

    // y becomes the ascending list of distinct y of the source's points
    // (points in no polygon included), leaving out the source's y0_ and y1_.
    void findSplit(BsVector<int>& y);

    // Adds to y (kept ascending, distinct; not emptied first) the heights
    // at which the source's first port crosses polygon edges away from
    // their start vertices (the y of the integer point nearest to the exact
    // crossing, GeoBase::calcLineCross), leaving out the source's y0_ and
    // y1_. The source must hold a port (not checked).
    void calcPortCross(BsVector<int>& y);

private:
    GeoSplit(const GeoSplit&);
    GeoSplit& operator=(const GeoSplit&);

    // The first band whose top lies above y (onTop false) or at or above y
    // (onTop true); endDest_ when there is none. Bisection when the tops
    // ascend (ascending_), otherwise a scan from the first band.
    GeoZone* findBand(int y, bool onTop) const;
    // Cuts one source polygon into the bands, one polygon per band; the
    // polygon is opened and closed only in the bands its walk can reach.
    void split(const GeoPoly& poly);
    // Cuts the edge p0-p1 at the band boundaries it crosses; dest travels
    // with the walk; p0 and p1 then advance by one point.
    void divide(const GeoPoint*& p0, const GeoPoint*& p1, GeoZone*& dest);
    // Cuts one source port into pieces, one per band it passes.
    void splitPort(const GeoPort& port);
    // The x at height y of the port's line q0-q1 (q0.y != q1.y), rounded to
    // the nearest integer (GeoBase::nearestXAtY), except that an exact x
    // strictly between the source's x0_ and x1_ never rounds onto one of
    // them: such a piece would lie on the boundary of the cells the next
    // cut makes, which only the cells on one side of it would see.
    int portCutX(const GeoPoint& q0, const GeoPoint& q1, int y) const;
    // The crossing of the first port with the edge from point pId0 to point
    // pId1 of the source, added to y when it counts.
    void calcPortCross(unsigned int pId0, unsigned int pId1,
                       BsVector<int>& y);

    const GeoZone* src_;  // zone being cut; not owned
    GeoZone* dest_;       // first band
    GeoZone* endDest_;    // one past the last band
    bool ascending_;      // band tops never fall, from first to last band
};

#endif
