// Line and segment primitives of the planar integer geometry.
//
// Integer work: coordinate differences, 64-bit products and 64-bit
// quotients truncated toward zero. Differences are formed in 64 bits and
// "between" tests compare signs, so they are exact for any ints; where the
// coordinates lie closer than 2^31, as everywhere in the system, this is
// the same as 32-bit differences with 64-bit products. Double work: every operation
// rounds in the order written; doubles turn back into ints by truncation
// toward zero. No workspace.
#include "geometry/GeoBase.h"

#include <cstdint>

namespace {

// a - b, exact for any two ints.
inline int64_t diff64(int a, int b)
{
    return static_cast<int64_t>(a) - static_cast<int64_t>(b);
}

// |a - b| as unsigned 32 bits, exact for any two ints.
inline uint32_t absDiff(int a, int b)
{
    return a < b ? static_cast<uint32_t>(b) - static_cast<uint32_t>(a)
                 : static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
}

// Whether (q - a) * (q - b) <= 0, decided by signs so that it is exact for
// any ints: q lies between a and b, ends included.
inline bool between(int q, int a, int b)
{
    return (q <= a && q >= b) || (q >= a && q <= b);
}

}  // namespace

int GeoBase::truncInt(double d)
{
    if (d >= 2147483647.0) {
        return MAX_INT32;
    }
    if (d <= -2147483648.0) {
        return MIN_INT32;
    }
    if (d != d) {
        return 0;
    }
    return static_cast<int>(d);
}

void GeoBase::calcBBox(const GeoPoint& p0, const GeoPoint& p1, int* bbox)
{
    if (p0.x_ < p1.x_) {
        bbox[0] = p0.x_;
        bbox[1] = p1.x_;
    } else {
        bbox[0] = p1.x_;
        bbox[1] = p0.x_;
    }
    if (p0.y_ < p1.y_) {
        bbox[2] = p0.y_;
        bbox[3] = p1.y_;
    } else {
        bbox[2] = p1.y_;
        bbox[3] = p0.y_;
    }
}

uint32 GeoBase::getLength(const GeoPoint& p0, const GeoPoint& p1)
{
    return absDiff(p0.y_, p1.y_) + absDiff(p0.x_, p1.x_);
}

void GeoBase::sortPoints(const GeoPoint* v, vuint32* sortedV,
                         unsigned int nPoints)
{
    // key y when the first two points share x, x otherwise
    cbool byY = nPoints > 1 && v[0].x_ == v[1].x_;
    sortedV[0] = 0;
    for (vuint32 i = 1; i < nPoints; ++i) {
        const int key = byY ? v[i].y_ : v[i].x_;

        // first placed point whose key is strictly greater
        vuint32 j = 0;
        for (; j < i; ++j) {
            const GeoPoint& q = v[sortedV[j]];
            if ((byY ? q.y_ : q.x_) > key) {
                break;
            }
        }

        // open position j and store i there
        for (vuint32 k = i; k > j; --k) {
            sortedV[k] = sortedV[k - 1];
        }
        sortedV[j] = i;
    }
}

void GeoBase::sortPointsByDist(BsVector<GeoPoint>& points, const GeoPoint& p)
{
    uint32 n = points.size();
    GeoPoint* pts = points.access();
    for (vuint32 j = 0; j < n; ++j) {
        for (vuint32 k = j + 1; k < n; ++k) {
            if (getLength(pts[k], p) < getLength(pts[j], p)) {
                const GeoPoint t = pts[j];
                pts[j] = pts[k];
                pts[k] = t;
            }
        }
    }
}

const int GeoBase::calcCrossPoint(const GeoPoint& p, const GeoPoint& startV,
                                  const GeoPoint& endV, GeoPoint& crossPoint)
{
    // the edge starts on the ray's line
    if (startV.y_ == p.y_) {
        crossPoint = startV;
        return GeoBase::diff32(startV.x_, p.x_);
    }

    // the ray's line passes strictly between the ends
    if ((startV.y_ < p.y_ && p.y_ < endV.y_) ||
        (endV.y_ < p.y_ && p.y_ < startV.y_)) {
        // |p.y - startV.y| < |endV.y - startV.y|, so |q| < |endV.x - startV.x|
        int64 q = diff64(endV.x_, startV.x_) * diff64(p.y_, startV.y_) /
                  diff64(endV.y_, startV.y_);
        crossPoint.y_ = p.y_;
        crossPoint.x_ = static_cast<int>(static_cast<uint32_t>(startV.x_) +
                                         static_cast<uint32_t>(q));
        return GeoBase::diff32(crossPoint.x_, p.x_);
    }
    return 0;
}

cbool GeoBase::merge2LineSeg(GeoPoint& p00, GeoPoint& p01,
                             const GeoPoint& p10, const GeoPoint& p11)
{
    // same line, compared exactly
    double a0, b0, c0, a1, b1, c1;
    calcLineParam(p00, p01, a0, b0, c0);
    calcLineParam(p10, p11, a1, b1, c1);
    if (a1 != a0 || b0 != b1 || c0 != c1) {
        return false;
    }

    // overlap or touch along the shared axis
    cbool byY = p00.x_ == p01.x_;
    const GeoPoint pts[4] = {p00, p01, p10, p11};
    auto within = [byY](const GeoPoint& s0, const GeoPoint& s1,
                        const GeoPoint& q) {
        return byY ? between(q.y_, s0.y_, s1.y_)
                   : between(q.x_, s0.x_, s1.x_);
    };
    if (!within(pts[0], pts[1], pts[2]) && !within(pts[0], pts[1], pts[3]) &&
        !within(pts[2], pts[3], pts[0]) && !within(pts[2], pts[3], pts[1])) {
        return false;
    }

    // the outermost two of the four points, in ascending key order
    vuint32 order[4];
    sortPoints(pts, order, 4);
    p00 = pts[order[0]];
    p01 = pts[order[3]];
    return true;
}

cbool GeoBase::calcLineCross(const GeoPoint& p0, const GeoPoint& p1,
                             const GeoPoint& startV, const GeoPoint& endV,
                             GeoPoint& crossPoint)
{
    double a0, b0, c0, a1, b1, c1;
    calcLineParam(p0, p1, a0, b0, c0);
    calcLineParam(startV, endV, a1, b1, c1);

    if (a0 == a1 && b0 == b1) {
        if (c0 != c1) {
            return false;  // parallel and apart
        }
        crossPoint = startV;  // one line: the edge's start
    } else {
        crossPoint = calcLineCross(a0, b0, c0, a1, b1, c1);
    }

    // an edge never reports its own end point
    if (crossPoint == endV) {
        return false;
    }
    return isPointOnLineSeg(p0, p1, crossPoint) &&
           isPointOnLineSeg(startV, endV, crossPoint);
}

void GeoBase::calcLineParam(const GeoPoint& startV, const GeoPoint& endV,
                            double& a, double& b, double& c)
{
    if (startV.x_ == endV.x_) {
        a = 1.0;
        b = 0.0;
        c = -static_cast<double>(startV.x_);
    } else if (startV.y_ == endV.y_) {
        a = 0.0;
        b = 1.0;
        c = -static_cast<double>(startV.y_);
    } else {
        const double dy = static_cast<double>(diff64(endV.y_, startV.y_));
        const double dx = static_cast<double>(diff64(endV.x_, startV.x_));
        a = -dy / dx;
        b = 1.0;
        c = -(startV.x_ * a) - startV.y_;
    }
}

uint32 GeoBase::getPointLineDist(const GeoPoint& p, const GeoPoint& p0,
                                 const GeoPoint& p1)
{
    const GeoPoint f = getPerpFoot(p, p0, p1);
    return absDiff(p.y_, f.y_) + absDiff(p.x_, f.x_);
}

cbool GeoBase::isPointOnLine(const GeoPoint& p0, const GeoPoint& p1,
                             const GeoPoint& p)
{
    double a, b, c;
    calcLineParam(p0, p1, a, b, c);
    return c + (a * p.x_ + b * p.y_) == 0.0;
}

GeoPoint GeoBase::getPerpFoot(const GeoPoint& v, const GeoPoint& start,
                              const GeoPoint& end)
{
    if (start.x_ == end.x_) {
        return GeoPoint(start.x_, v.y_);
    }
    if (start.y_ == end.y_) {
        return GeoPoint(v.x_, start.y_);
    }

    // y of the foot first, truncated; x from that y on the line
    const double dy = static_cast<double>(diff64(end.y_, start.y_));
    const double dx = static_cast<double>(diff64(end.x_, start.x_));
    const double k = dy / dx;
    const double num = v.x_ * k + v.y_ * (k * k) + start.y_ - start.x_ * k;
    const int y = truncInt(num / (k * k + 1.0));
    const double dyf = static_cast<double>(diff64(y, start.y_));
    const int x = truncInt(dyf / k + start.x_);
    return GeoPoint(x, y);
}

GeoPoint GeoBase::calcLineCross(double a0, double b0, double c0, double a1,
                                double b1, double c1)
{
    if (a0 == 0.0) {  // first line horizontal
        const int y = truncInt(-c0 / b0);
        const int x = truncInt(((b1 * c0) / b0 - c1) / a1);
        return GeoPoint(x, y);
    }
    if (a1 == 0.0) {  // second line horizontal
        const int y = truncInt(-c1 / b1);
        const int x = truncInt(((b0 * c1) / b1 - c0) / a0);
        return GeoPoint(x, y);
    }

    // y first, truncated; x on the first line at that y
    const int y = truncInt((a1 * c0 - a0 * c1) / (a0 * b1 - a1 * b0));
    const double yd = y;
    const int x = truncInt(-(yd * b0 + c0) / a0);
    return GeoPoint(x, y);
}

cbool GeoBase::isPointOnLineSeg(const GeoPoint& p0, const GeoPoint& p1,
                                const GeoPoint& p)
{
    if (p0.x_ == p1.x_) {
        return between(p.y_, p0.y_, p1.y_);
    }
    return between(p.x_, p0.x_, p1.x_);
}

__int128 GeoBase::twiceArea(const GeoPoint* v, uint32 n)
{
    __int128 area = 0;
    for (vuint32 i = 0; i < n; ++i) {
        const GeoPoint& a = v[i];
        const GeoPoint& b = v[i + 1 < n ? i + 1 : 0];
        area += static_cast<__int128>(static_cast<int64_t>(a.x_) - v[0].x_) *
                    (static_cast<int64_t>(b.y_) - v[0].y_) -
                static_cast<__int128>(static_cast<int64_t>(b.x_) - v[0].x_) *
                    (static_cast<int64_t>(a.y_) - v[0].y_);
    }
    return area;
}
