// GeoZone: building, measuring and transposing a conductor zone, and the
// conductance integrals of a slab. Port fitting is in GeoZonePort.cpp, the
// check of the outlines in GeoZoneCheck.cpp.
//
// Integer work: coordinate differences are 32-bit (wrap-around instead of
// overflow), products of two differences 64-bit. Double work rounds in the
// order written, without fused multiply-add; the one single-precision step
// is the factor of calcEps(e0, e1, w0, w1). Every operation here works in
// the zone's own storage.
#include "geometry/GeoZone.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>

GeoZone::GeoZone()
    : polys_(0), points_(0), effPortLen_(0), ports_(),
      portFit_(GEO_PORT_FITTED), unfitPort_(MAX32)
{
}

void GeoZone::reserve()
{
    polys_.reserve(INIT_POLYS);
    points_.reserve(INIT_POINTS);
    effPortLen_.reserve(INIT_PORT_LENS);
}

void GeoZone::reserve(GeoZone* zones, uint32 n)
{
    for (vuint32 i = 0; i < n; ++i) {
        zones[i].reserve();
    }
}

// The four containers free their own storage (ports_ only when it has any).
GeoZone::~GeoZone() {}

void GeoZone::init()
{
    polys_.clear();
    points_.clear();
    ports_.setSize(0);
}

void GeoZone::newPoly(double eps)
{
    active_.start_ = points_.size();
    active_.num_ = 0;
    active_.eps_ = eps;
}

bool GeoZone::isInline(const GeoPoint& a, const GeoPoint& b, int x, int y)
{
    int64 l = static_cast<int64_t>(GeoBase::diff32(b.x_, a.x_)) * GeoBase::diff32(y, a.y_);
    int64 r = static_cast<int64_t>(GeoBase::diff32(x, a.x_)) * GeoBase::diff32(b.y_, a.y_);
    return l == r;
}

void GeoZone::addPoint(int x, int y)
{
    if (active_.num_ >= 2) {
        uint32 n = points_.size();
        const GeoPoint& a = points_[n - 2];  // second-last
        GeoPoint& b = points_.access(n - 1); // last
        if (isInline(b, a, x, y)) {
            if (a.x_ == x && a.y_ == y) {
                // turns back onto the second-last point: drop the last one
                points_.deduct();
                --active_.num_;
            } else {
                // continues or reverses the line: replace the last point
                b.x_ = x;
                b.y_ = y;
            }
            return;
        }
    }
    if (points_.size() == 0) {
        reserve(); // geometry lands in the zone: it takes its room now
    }
    GeoPoint& p = points_.append();
    p.x_ = x;
    p.y_ = y;
    ++active_.num_;
}

void GeoZone::finishPoly()
{
    vuint32 n = active_.num_;
    for (;;) {
        if (n <= 2) {
            break;
        }

        // seam at the end: last point on the line from the second-last to
        // the first
        bool check = false;
        {
            const GeoPoint* p = points_.getData();
            uint32 s = active_.start_;
            const GeoPoint& pn2 = p[s + n - 2];
            const GeoPoint& pn1 = p[s + n - 1];
            const GeoPoint& p0 = p[s];
            if (isInline(pn2, pn1, p0.x_, p0.y_)) {
                points_.deduct();
                --n;
                if (p0 == pn2) {
                    points_.deduct();
                    --n;
                    check = true;
                }
            }
        }
        if (n <= 2) {
            break;
        }

        // seam at the start: first point on the line from the last to the
        // second
        {
            const GeoPoint* p = points_.getData();
            uint32 s = active_.start_;
            const GeoPoint& pn = p[s + n - 1];
            const GeoPoint& p0 = p[s];
            const GeoPoint& p1 = p[s + 1];
            if (isInline(p0, pn, p1.x_, p1.y_)) {
                bool spike = p1 == pn;
                ++active_.start_; // p0 stays behind in no polygon
                --n;
                if (spike) {
                    points_.deduct();
                    --n;
                    continue;      // n <= 2 drops the polygon at the top
                }
            }
        }
        if (!check) {
            break;
        }
    }

    if (n <= 2) {
        // drop: the remaining points leave the list, skipped first points stay
        points_.deduct(n);
        active_.num_ = 0;
        return;
    }
    active_.num_ = n;
    polys_.append() = active_;
}

void GeoZone::addPort(const GeoPort& port)
{
    ports_.append(port);
}

void GeoZone::setBound(const int* b)
{
    x0_ = b[0];
    x1_ = b[1];
    y0_ = b[2];
    y1_ = b[3];
}

void GeoZone::calcBbox(int* b)
{
    uint32 n = points_.size();
    assert(n > 0);
    const GeoPoint* p = points_.getData();
    b[0] = b[1] = p[0].x_;
    b[2] = b[3] = p[0].y_;
    for (vuint32 i = 1; i < n; ++i) {
        if (p[i].x_ < b[0]) {
            b[0] = p[i].x_;
        }
        if (p[i].x_ > b[1]) {
            b[1] = p[i].x_;
        }
        if (p[i].y_ < b[2]) {
            b[2] = p[i].y_;
        }
        if (p[i].y_ > b[3]) {
            b[3] = p[i].y_;
        }
    }
}

__int128 GeoZone::calcPolyBox(uint32 g, int* b) const
{
    const GeoPoly& poly = polys_[g];
    const GeoPoint* v = points_.getData() + poly.start_;
    uint32 n = poly.num_;
    b[0] = b[1] = v[0].x_;
    b[2] = b[3] = v[0].y_;
    for (vuint32 i = 1; i < n; ++i) {
        b[0] = v[i].x_ < b[0] ? v[i].x_ : b[0];
        b[1] = v[i].x_ > b[1] ? v[i].x_ : b[1];
        b[2] = v[i].y_ < b[2] ? v[i].y_ : b[2];
        b[3] = v[i].y_ > b[3] ? v[i].y_ : b[3];
    }
    return GeoBase::twiceArea(v, n);
}

void GeoZone::shiftCoords(int x, int y)
{
    GeoPoint* p = points_.access();
    GeoPoint* end = points_.accessEnd();
    for (; p < end; ++p) {
        p->x_ = GeoBase::diff32(p->x_, x);
        p->y_ = GeoBase::diff32(p->y_, y);
    }
    for (GeoPort* q = ports_.start(); q < ports_.end(); ++q) {
        q->p0_.x_ = GeoBase::diff32(q->p0_.x_, x);
        q->p0_.y_ = GeoBase::diff32(q->p0_.y_, y);
        q->p1_.x_ = GeoBase::diff32(q->p1_.x_, x);
        q->p1_.y_ = GeoBase::diff32(q->p1_.y_, y);
    }
}

void GeoZone::copyFlip(const GeoZone& src)
{
    // points, x and y exchanged
    uint32 np = src.points_.size();
    if (np > 0) {
        reserve();
    }
    points_.clear();
    GeoPoint* p = points_.append(np);
    const GeoPoint* sp = src.points_.getData();
    for (vuint32 i = 0; i < np; ++i) {
        p[i].x_ = sp[i].y_;
        p[i].y_ = sp[i].x_;
    }

    // polygons keep their point ranges
    uint32 ng = src.polys_.size();
    polys_.clear();
    GeoPoly* g = polys_.append(ng);
    for (vuint32 i = 0; i < ng; ++i) {
        g[i] = src.polys_[i];
    }

    // ports, ends transposed, numbers kept
    uint32 nq = src.ports_.size();
    ports_.setSize(nq);
    for (vuint32 i = 0; i < nq; ++i) {
        const GeoPort& s = src.ports_[i];
        GeoPort& d = ports_[i];
        d.p0_.x_ = s.p0_.y_;
        d.p0_.y_ = s.p0_.x_;
        d.p1_.x_ = s.p1_.y_;
        d.p1_.y_ = s.p1_.x_;
        d.portId_ = s.portId_;
    }

    x0_ = src.y0_;
    x1_ = src.y1_;
    y0_ = src.x0_;
    y1_ = src.x1_;
}

void GeoZone::flip()
{
    GeoPoint* p = points_.access();
    GeoPoint* end = points_.accessEnd();
    for (; p < end; ++p) {
        int t = p->x_;
        p->x_ = p->y_;
        p->y_ = t;
    }
    for (GeoPort* q = ports_.start(); q < ports_.end(); ++q) {
        int t = q->p0_.x_;
        q->p0_.x_ = q->p0_.y_;
        q->p0_.y_ = t;
        t = q->p1_.x_;
        q->p1_.x_ = q->p1_.y_;
        q->p1_.y_ = t;
    }
    int t = x0_;
    x0_ = y0_;
    y0_ = t;
    t = x1_;
    x1_ = y1_;
    y1_ = t;
}

void GeoZone::outputPoly() const
{
    const GeoPoint* p = points_.getData();
    for (vuint32 i = 0; i < polys_.size(); ++i) {
        const GeoPoly& g = polys_[i];
        std::printf("METAL ");
        for (vuint32 k = 0; k < g.num_; ++k) {
            std::printf("(%d,%d)", p[g.start_ + k].x_, p[g.start_ + k].y_);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}


// ---------------------------------------------------------------------------
// Conductance integrals of a slab

const double GeoZone::calcEps() const
{
    double total = 0.0;
    const GeoPoint* pts = points_.getData();
    for (vuint32 g = 0; g < polys_.size(); ++g) {
        const GeoPoly& poly = polys_[g];
        const GeoPoint* v = pts + poly.start_;
        uint32 n = poly.num_;
        double s = 0.0;
        for (vuint32 i = 0; i < n; ++i) {
            const GeoPoint& p = v[i];
            const GeoPoint& q = v[i + 1 < n ? i + 1 : 0];
            if (p.x_ == x0_ && q.x_ == x0_) {
                s += GeoBase::diff32(p.y_, q.y_); // left cut line
            } else if (p.x_ == x1_ && q.x_ == x1_) {
                s += GeoBase::diff32(q.y_, p.y_); // right cut line, read backwards
            }
        }
        total += s * poly.eps_;
    }
    double w = GeoBase::diff32(x1_, x0_);
    return (w * 0.5) * (total < 0 ? -total : total);
}

void GeoZone::calcEps(double& e0, double& e1, int w0, int w1) const
{
    // weighted widths on the two cut lines
    double sum0 = 0.0;
    double sum1 = 0.0;
    const GeoPoint* pts = points_.getData();
    for (vuint32 g = 0; g < polys_.size(); ++g) {
        const GeoPoly& poly = polys_[g];
        const GeoPoint* v = pts + poly.start_;
        uint32 n = poly.num_;
        double s0 = 0.0;
        double s1 = 0.0;
        for (vuint32 i = 0; i < n; ++i) {
            const GeoPoint& p = v[i];
            const GeoPoint& q = v[i + 1 < n ? i + 1 : 0];
            if (p.x_ == x0_ && q.x_ == x0_) {
                s0 += GeoBase::diff32(p.y_, q.y_);
            } else if (p.x_ == x1_ && q.x_ == x1_) {
                s1 += GeoBase::diff32(q.y_, p.y_);
            }
        }
        sum0 += s0 * poly.eps_;
        sum1 += s1 * poly.eps_;
    }

    // (slab width / 3) / (cell width), in single precision
    float f = static_cast<float>(GeoBase::diff32(x1_, x0_)) / 3.0f;
    f = f / static_cast<float>(GeoBase::diff32(w1, w0));
    double coeff = f;

    // linear weights toward w0 (A, B) and toward w1 (C, D), 32-bit
    uint32_t ux0 = static_cast<uint32_t>(x0_);
    uint32_t ux1 = static_cast<uint32_t>(x1_);
    uint32_t uw0 = static_cast<uint32_t>(w0);
    uint32_t uw1 = static_cast<uint32_t>(w1);
    double A = static_cast<int>(3u * uw1 - 2u * ux0 - ux1);
    double B = static_cast<int>(3u * uw1 - ux0 - 2u * ux1);
    double C = static_cast<int>(2u * ux0 + ux1 - 3u * uw0);
    double D = static_cast<int>(ux0 + 2u * ux1 - 3u * uw0);

    double t0 = A * sum0 + B * sum1;
    double t1 = C * sum0 + D * sum1;
    e0 = (t0 < 0 ? -t0 : t0) * coeff;
    e1 = (t1 < 0 ? -t1 : t1) * coeff;
}

void GeoZone::addSeg(double* s, const GeoPoint& p0, const GeoPoint& p1,
                     double py)
{
    double y0 = p0.y_;
    double y1 = p1.y_;
    if (y0 <= py && y1 <= py) {
        s[0] += GeoBase::diff32(p0.y_, p1.y_);
    } else if (y0 >= py && y1 >= py) {
        s[1] += GeoBase::diff32(p0.y_, p1.y_);
    } else if (y0 < py) {
        s[0] += y0 - py; // p0 below, p1 above
        s[1] += py - y1;
    } else {
        s[1] += y0 - py; // p0 above, p1 below
        s[0] += py - y1;
    }
}

void GeoZone::addPortEps(double& e0, double& e1) const
{
    assert(ports_.size() == 1);
    const GeoPort& port = ports_[0];
    bool p0Left = port.p0_.x_ == x0_;
    double py0 = p0Left ? port.p0_.y_ : port.p1_.y_;
    double py1 = p0Left ? port.p1_.y_ : port.p0_.y_;

    double sum0 = 0.0;
    double sum1 = 0.0;
    const GeoPoint* pts = points_.getData();
    for (vuint32 g = 0; g < polys_.size(); ++g) {
        const GeoPoly& poly = polys_[g];
        const GeoPoint* v = pts + poly.start_;
        uint32 n = poly.num_;
        double s[2] = {0.0, 0.0};
        for (vuint32 i = 0; i < n; ++i) {
            const GeoPoint& p = v[i];
            const GeoPoint& q = v[i + 1 < n ? i + 1 : 0];
            if (p.x_ == x0_ && q.x_ == x0_) {
                addSeg(s, p, q, py0);
            } else if (p.x_ == x1_ && q.x_ == x1_) {
                addSeg(s, q, p, py1); // backwards: same sign as the left
            }
        }
        sum0 += s[0] * poly.eps_;
        sum1 += s[1] * poly.eps_;
    }
    double w = GeoBase::diff32(x1_, x0_);
    e0 += (w * 0.5) * (sum0 < 0 ? -sum0 : sum0);
    e1 += (w * 0.5) * (sum1 < 0 ? -sum1 : sum1);
}
