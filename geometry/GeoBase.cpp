// Line and segment primitives of the planar integer geometry.
//
// Integer work: coordinate differences, 64-bit products and 64-bit
// quotients truncated toward zero. Differences are formed in 64 bits and
// "between" tests compare signs, so they are exact for any ints; where the
// coordinates lie closer than 2^31, as everywhere in the system, this is
// the same as 32-bit differences with 64-bit products. Crossings and feet
// on slanted lines are exact rationals in 128 bits, rounded to the nearest
// integer (nearestQuot). Double work (line equations): every operation
// rounds in the order written. No workspace.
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

// The cross product (ax, ay) x (bx, by) in 128 bits: exact for factors
// below 2^62.
inline __int128 cross128(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    return static_cast<__int128>(ax) * by - static_cast<__int128>(ay) * bx;
}

// num / den rounded to the nearest integer, a half up, saturated at the
// int limits; den != 0. I is int64_t or __int128: 2 num + den and 2 den
// must not overflow it.
template <class I>
int nearestOf(I num, I den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // floor((2 num + den) / (2 den)): the division truncates toward zero
    const I twice = 2 * num + den;
    I q = twice / (2 * den);
    if (twice % (2 * den) != 0 && twice < 0) {
        --q;
    }
    if (q > MAX_INT32) {
        return MAX_INT32;
    }
    if (q < MIN_INT32) {
        return MIN_INT32;
    }
    return static_cast<int>(q);
}

}  // namespace

int GeoBase::nearestQuot(__int128 num, __int128 den)
{
    return nearestOf(num, den);
}

int GeoBase::slantedXAtY(const GeoPoint& a, const GeoPoint& b, int y)
{
    const int64_t dx = diff64(b.x_, a.x_);
    const int64_t dy = diff64(b.y_, a.y_);
    const int64_t h = diff64(y, a.y_);

    // a.x + h dx / dy; in 64 bits when every factor lies below 2^30
    const int64_t lim = int64_t(1) << 30;
    if (dx < lim && dx > -lim && dy < lim && dy > -lim && h < lim &&
        h > -lim && a.x_ < lim && a.x_ > -lim) {
        return nearestOf(static_cast<int64_t>(a.x_) * dy + h * dx, dy);
    }
    return nearestQuot(static_cast<__int128>(a.x_) * dy +
                           static_cast<__int128>(h) * dx, dy);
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
    // p0 + t d = startV + w u with d the segment, u the edge; both
    // parameters are n / den, exact in 128 bits for any ints
    const int64_t dx = diff64(p1.x_, p0.x_);
    const int64_t dy = diff64(p1.y_, p0.y_);
    const int64_t ux = diff64(endV.x_, startV.x_);
    const int64_t uy = diff64(endV.y_, startV.y_);
    const int64_t wx = diff64(startV.x_, p0.x_);
    const int64_t wy = diff64(startV.y_, p0.y_);
    __int128 den = cross128(dx, dy, ux, uy);

    if (den == 0) {
        if (cross128(dx, dy, wx, wy) != 0) {
            return false;  // parallel and apart
        }
        crossPoint = startV;  // one line: the edge's start
        return !(startV == endV) && withinSegment(startV, p0, p1);
    }

    __int128 tn = cross128(wx, wy, ux, uy);  // t = tn / den along p0-p1
    __int128 wn = cross128(wx, wy, dx, dy);  // w = wn / den along the edge
    if (den < 0) {
        den = -den;
        tn = -tn;
        wn = -wn;
    }
    crossPoint.x_ = nearestQuot(static_cast<__int128>(p0.x_) * den +
                                    static_cast<__int128>(dx) * tn, den);
    crossPoint.y_ = nearestQuot(static_cast<__int128>(p0.y_) * den +
                                    static_cast<__int128>(dy) * tn, den);
    return tn >= 0 && tn <= den && wn >= 0 && wn < den;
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

    // start + u (v - start).u / u.u, each coordinate rounded to nearest
    const int64_t ux = diff64(end.x_, start.x_);
    const int64_t uy = diff64(end.y_, start.y_);
    const __int128 uu = static_cast<__int128>(ux) * ux +
                        static_cast<__int128>(uy) * uy;
    const __int128 dot =
        static_cast<__int128>(diff64(v.x_, start.x_)) * ux +
        static_cast<__int128>(diff64(v.y_, start.y_)) * uy;
    return GeoPoint(
        nearestQuot(static_cast<__int128>(start.x_) * uu + ux * dot, uu),
        nearestQuot(static_cast<__int128>(start.y_) * uu + uy * dot, uu));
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
