// Records and primitives of the planar integer geometry.
//
// GeoPoint, GeoPoly and GeoPort are the three small records that every
// conductor zone is made of. GeoBase bundles the static line and segment
// primitives on them: bounding boxes, Manhattan lengths, line equations,
// crossings of segments and rays, perpendicular feet, and the two orderings
// of point lists that port fitting relies on.
//
// Arithmetic: coordinate differences are exact, a product of two
// differences is a 64-bit product, and a quotient of such a product a
// 64-bit division truncated toward zero. A crossing with a slanted line or
// a perpendicular foot on one is computed exactly from the line's two
// points (in 128-bit integers) and each coordinate is taken as the integer
// nearest to the exact one, a half rounded up (toward +infinity in absolute
// coordinates): one point, whichever way a segment is written. Line
// equations in doubles remain for the comparison of segments' lines
// (merge2LineSeg, isPointOnLine), which compares them exactly without
// tolerance. Results that are themselves coordinates or differences are
// 32-bit and assume coordinates closer than 2^31, which nothing here
// checks; a rounded point beyond the int range saturates.
//
// A bounding box is four ints: min x, max x, min y, max y.
// A line (a, b, c) stands for a*x + b*y + c = 0: a vertical line is
// (1, 0, -x), a horizontal one (0, 1, -y), any other (-dy/dx, 1, c).
#ifndef GEOMETRY_GEOBASE_H
#define GEOMETRY_GEOBASE_H

#include "base/BsType.h"
#include "base/BsVector.h"

// A point in database units. The default constructor leaves both
// coordinates unset, so arrays of points are not cleared.
class GeoPoint {
public:
    GeoPoint() {}
    GeoPoint(int x, int y) : x_(x), y_(y) {}
    ~GeoPoint() {}

    // Both coordinates equal.
    cbool operator==(const GeoPoint& p) const
    {
        return x_ == p.x_ && y_ == p.y_;
    }

    // Declared only; never defined and never called.
    void flip(const GeoPoint& p);

    int x_;
    int y_;
};

// One polygon of a zone: points start_ .. start_ + num_ - 1 of the zone's
// point list, closed by the edge from the last point back to the first (the
// first point is not repeated). The sense of the outline is whatever the
// input gave. Filled by GeoZone::newPoly; no constructor.
class GeoPoly {
public:
    vuint32 start_;  // first point in the zone's point list
    vuint32 num_;    // number of points
    double eps_;     // conductivity of the polygon's conductor
};

// One port segment. portId_ numbers the PORT record it came from (from 0,
// in file order); all segments of one record share it.
class GeoPort {
public:
    // True when the ends differ in x and also in y (neither horizontal nor
    // vertical). A segment of two equal ends is not slant.
    bool isSlant() const
    {
        return p0_.x_ != p1_.x_ && p0_.y_ != p1_.y_;
    }

    // Declared only; never defined and never called.
    void formalize();

    GeoPoint p0_;
    GeoPoint p1_;
    vuint32 portId_;
};

// Static line and segment primitives; GeoBase holds no data.
class GeoBase {
public:
    // a - b as a 32-bit signed difference; wraps instead of overflowing when
    // the two lie 2^31 or more apart (the geometry keeps its coordinates
    // closer than that).
    static int diff32(int a, int b)
    {
        return static_cast<int>(static_cast<uint32_t>(a) -
                                static_cast<uint32_t>(b));
    }

    // The cross product (ax, ay) x (bx, by); factors below 2^31 keep it
    // below 2^63. Does not check for overflow.
    static int64_t cross64(int64_t ax, int64_t ay, int64_t bx, int64_t by)
    {
        return ax * by - ay * bx;
    }

    // Sign of the cross product (b - a) x (c - a): 1 when c lies left of the
    // line from a to b, -1 right of it, 0 on it (always 0 when a == b).
    // Exact while coordinates lie within 2^31 of each other.
    static int orient(const GeoPoint& a, const GeoPoint& b, const GeoPoint& c)
    {
        const int64_t cross =
            cross64(static_cast<int64_t>(b.x_) - a.x_, static_cast<int64_t>(b.y_) - a.y_,
                    static_cast<int64_t>(c.x_) - a.x_, static_cast<int64_t>(c.y_) - a.y_);
        return (cross > 0) - (cross < 0);
    }

    // Whether p lies within the extent of the segment a-b, ends included,
    // given that the three are collinear: (p - a) . (p - b) <= 0. A segment
    // of one point holds only that point.
    static bool withinSegment(const GeoPoint& p, const GeoPoint& a,
                              const GeoPoint& b)
    {
        int64_t dot =
            static_cast<int64_t>(diff32(p.x_, a.x_)) * diff32(p.x_, b.x_) +
            static_cast<int64_t>(diff32(p.y_, a.y_)) * diff32(p.y_, b.y_);
        return dot <= 0;
    }

    // The integer nearest to num / den (den != 0, not checked); a half
    // rounds up, toward +infinity, whatever the signs. A quotient beyond the
    // int range saturates at the nearer limit. Exact for |num| < 2^125 and
    // |den| < 2^125.
    static int nearestQuot(__int128 num, __int128 den);

    // The x at height y of the line through a and b (a.y != b.y, not
    // checked): the exact value rounded by nearestQuot, so (a, b) and
    // (b, a) give one x. Exact for any ints; a vertical line gives a.x,
    // here without a call (band cuts meet upright edges most).
    static int nearestXAtY(const GeoPoint& a, const GeoPoint& b, int y)
    {
        return a.x_ == b.x_ ? a.x_ : slantedXAtY(a, b, y);
    }
    // nearestXAtY for a line that is not vertical (a.x != b.x, not checked).
    static int slantedXAtY(const GeoPoint& a, const GeoPoint& b, int y);

    // The x at height y (ya <= y <= yb) of the edge from (xa, ya) to (xb,
    // yb), ya < yb (not checked): the end's x at either end, otherwise
    // xa + (xb - xa) * ((y - ya) / (yb - ya)) in doubles, three roundings.
    static double edgeXAt(int xa, int ya, int xb, int yb, double y)
    {
        if (y == ya) {
            return xa;
        }
        if (y == yb) {
            return xb;
        }
        return xa + (static_cast<double>(xb) - xa) * ((y - ya) / (static_cast<double>(yb) - ya));
    }

    // Sign of x0(y) - x1(y) for the edges (xa0, ya0)-(xb0, yb0) and (xa1,
    // ya1)-(xb1, yb1), each lower end first (ya < yb, not checked), at the
    // integer height y, which need not lie within them: exact for any ints,
    // as x(y) = (xa h + (xb - xa)(y - ya)) / h with h = yb - ya.
    static int compareEdgeX(int xa0, int ya0, int xb0, int yb0, int xa1, int ya1, int xb1,
                            int yb1, int y)
    {
        const __int128 h0 = static_cast<int64_t>(yb0) - ya0;
        const __int128 h1 = static_cast<int64_t>(yb1) - ya1;
        const __int128 n0 =
            xa0 * h0 + (static_cast<__int128>(xb0) - xa0) * (static_cast<int64_t>(y) - ya0);
        const __int128 n1 =
            xa1 * h1 + (static_cast<__int128>(xb1) - xa1) * (static_cast<int64_t>(y) - ya1);
        const __int128 d = n0 * h1 - n1 * h0;
        return (d > 0) - (d < 0);
    }

    // Twice the signed area of the closed outline v[0 .. n-1], positive
    // counterclockwise; exact in 128 bits. 0 for fewer than three points.
    static __int128 twiceArea(const GeoPoint* v, uint32 n);

    // Bounding box of p0 and p1 into bbox[0..3] (min x, max x, min y,
    // max y).
    static void calcBBox(const GeoPoint& p0, const GeoPoint& p1, int* bbox);

    // Manhattan length |dy| + |dx| in 32-bit arithmetic; no overflow check.
    static uint32 getLength(const GeoPoint& p0, const GeoPoint& p1);

    // Writes into sortedV[0 .. nPoints-1] the indices of v[] in ascending,
    // stable order of one coordinate: y when v[0] and v[1] share x, x
    // otherwise (the first two points alone choose the key). nPoints >= 1;
    // with one point only v[0] is read.
    static void sortPoints(const GeoPoint* v, vuint32* sortedV,
                           unsigned int nPoints);

    // Exchange sort of points in place, ascending by Manhattan distance
    // from p; equal distances are never exchanged with each other, but
    // their final order is what the exchanges leave, not their input order.
    static void sortPointsByDist(BsVector<GeoPoint>& points,
                                 const GeoPoint& p);

    // Crossing of the ray from p toward +x along y = p.y with the edge
    // startV-endV. When startV lies on the ray's line, crossPoint = startV
    // and the result is startV.x - p.x; when p.y lies strictly between the
    // ends' y, crossPoint is the crossing (x truncated toward zero) and the
    // result its x - p.x. Otherwise the result is 0 and crossPoint is left
    // unchanged. 0 also means a crossing exactly at p.
    static const int calcCrossPoint(const GeoPoint& p, const GeoPoint& startV,
                                    const GeoPoint& endV,
                                    GeoPoint& crossPoint);

    // Joins p10-p11 into p00-p01 when both have exactly the same line
    // (a, b, c) and they overlap or touch; p00-p01 then becomes the merged
    // segment in ascending order of the sortPoints key. Returns false and
    // changes nothing otherwise. Collinear segments whose c differ by
    // rounding stay apart.
    static cbool merge2LineSeg(GeoPoint& p00, GeoPoint& p01,
                               const GeoPoint& p10, const GeoPoint& p11);

    // Crossing of the segment p0-p1 with the edge startV-endV, decided
    // exactly in integers for any ints. Parallel lines apart: false,
    // crossPoint unchanged. One line (exactly collinear; a segment of one
    // point counts as lying on any line through it): crossPoint = startV,
    // true when startV lies within p0-p1 and differs from endV. Otherwise
    // crossPoint is the exact crossing of the two lines, each coordinate
    // rounded by nearestQuot (the same point whichever way either segment
    // is written), and the result is true when the exact crossing lies on
    // p0-p1, ends included, and on the edge short of endV: an edge reports
    // its start and never its own end.
    static cbool calcLineCross(const GeoPoint& p0, const GeoPoint& p1,
                               const GeoPoint& startV, const GeoPoint& endV,
                               GeoPoint& crossPoint);

    // Line (a, b, c) through startV and endV. Two equal points give the
    // vertical line (1, 0, -x). c comes from startV, so two segments of one
    // geometric line may yield slightly different c.
    static void calcLineParam(const GeoPoint& startV, const GeoPoint& endV,
                              double& a, double& b, double& c);

    // Manhattan distance from p to its perpendicular foot on the line
    // through p0 and p1: exact for horizontal and vertical lines, to the
    // foot rounded to the nearest integers (nearestQuot) otherwise, the same
    // for (p0, p1) and (p1, p0). p0 and p1 must differ.
    static uint32 getPointLineDist(const GeoPoint& p, const GeoPoint& p0,
                                   const GeoPoint& p1);

    // Whether p satisfies the line equation of p0-p1 exactly:
    // c + (a * x + b * y) == 0.0 without tolerance. Always exact for
    // horizontal and vertical lines; a slanted line may miss its own points.
    static cbool isPointOnLine(const GeoPoint& p0, const GeoPoint& p1,
                               const GeoPoint& p);

private:
    // Foot of the perpendicular from v on the line start-end; for a
    // slanted line the exact foot with each coordinate rounded by
    // nearestQuot. start and end must differ.
    static GeoPoint getPerpFoot(const GeoPoint& v, const GeoPoint& start,
                                const GeoPoint& end);
};

#endif
