// GeoZone: building, measuring, transposing and port fitting of a conductor
// zone, and the conductance integrals of a slab.
//
// Integer work: coordinate differences are 32-bit (wrap-around instead of
// overflow), products of two differences 64-bit. Double work rounds in the
// order written, without fused multiply-add; the one single-precision step
// is the factor of calcEps(e0, e1, w0, w1). Port fitting allocates two
// short point lists per port (8 points each at first) and, to scan the
// port's line, three lists of places on it (8 each at first, growing with
// the crossings of the line) and, to tell a joint from the outline, one
// list of directions per end (8 at first, two per outline through it). The
// check of the outlines sorts the edges of one polygon at a time and the
// boxes of all polygons (40 bytes each); where both senses occur it indexes
// the edges of every polygon it compares, once per check, in a tree of
// boxes: 20 bytes per edge, 16 per tree node (about one per 15 edges) and 9
// per polygon of the zone, taken at once and written only for the polygons
// compared. Every other operation works in the zone's own storage.
#include "geometry/GeoZone.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>

namespace {

// a - b as a 32-bit signed difference; wraps instead of overflowing.
inline int diff32(int a, int b)
{
    return static_cast<int>(static_cast<uint32_t>(a) -
                            static_cast<uint32_t>(b));
}

// Whether p lies within the extent of the segment a-b, ends included,
// given that the three are collinear: (p - a) . (p - b) <= 0.
inline bool withinSegment(const GeoPoint& p, const GeoPoint& a,
                          const GeoPoint& b)
{
    int64 dot = static_cast<int64_t>(diff32(p.x_, a.x_)) * diff32(p.x_, b.x_) +
                static_cast<int64_t>(diff32(p.y_, a.y_)) * diff32(p.y_, b.y_);
    return dot <= 0;
}

// The cross product (ax, ay) x (bx, by); factors below 2^31 keep it
// below 2^63.
inline int64_t cross64(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    return ax * by - ay * bx;
}

// Twice the signed area of the closed outline v[0 .. n-1], positive
// counterclockwise; exact in 128 bits.
__int128 twiceArea(const GeoPoint* v, uint32 n)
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

}  // namespace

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
    int64 l = static_cast<int64_t>(diff32(b.x_, a.x_)) * diff32(y, a.y_);
    int64 r = static_cast<int64_t>(diff32(x, a.x_)) * diff32(b.y_, a.y_);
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

void GeoZone::shiftCoords(int x, int y)
{
    GeoPoint* p = points_.access();
    GeoPoint* end = points_.accessEnd();
    for (; p < end; ++p) {
        p->x_ = diff32(p->x_, x);
        p->y_ = diff32(p->y_, y);
    }
    for (GeoPort* q = ports_.start(); q < ports_.end(); ++q) {
        q->p0_.x_ = diff32(q->p0_.x_, x);
        q->p0_.y_ = diff32(q->p0_.y_, y);
        q->p1_.x_ = diff32(q->p1_.x_, x);
        q->p1_.y_ = diff32(q->p1_.y_, y);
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

namespace {

// The larger of |u| and |v| at t = n / d (d > 0) for u = u0 + t du and
// v = v0 + t dv, rounded down.
uint64_t chebyshevAt(int64_t u0, int64_t du, int64_t v0, int64_t dv, int64_t n, int64_t d)
{
    __int128 u = static_cast<__int128>(u0) * d + static_cast<__int128>(du) * n;
    __int128 v = static_cast<__int128>(v0) * d + static_cast<__int128>(dv) * n;
    u = u < 0 ? -u : u;
    v = v < 0 ? -v : v;
    return static_cast<uint64_t>((u > v ? u : v) / d);
}

// The distance from p to the segment a-b in the larger of the x and y
// distances, rounded down: the smallest value of max(|u(t)|, |v(t)|) over
// 0 <= t <= 1, which lies at an end or where |u| and |v| meet or vanish.
uint64_t pointSegmentGap(const GeoPoint& p, const GeoPoint& a, const GeoPoint& b)
{
    const int64_t u0 = static_cast<int64_t>(a.x_) - p.x_;
    const int64_t v0 = static_cast<int64_t>(a.y_) - p.y_;
    const int64_t du = static_cast<int64_t>(b.x_) - a.x_;
    const int64_t dv = static_cast<int64_t>(b.y_) - a.y_;
    // the breaking points t = n / d of the piecewise linear maximum
    const int64_t cand[4][2] = {{-u0, du}, {-v0, dv}, {v0 - u0, du - dv}, {-u0 - v0, du + dv}};
    uint64_t best = chebyshevAt(u0, du, v0, dv, 0, 1);
    const uint64_t atB = chebyshevAt(u0, du, v0, dv, 1, 1);
    best = atB < best ? atB : best;
    for (int k = 0; k < 4; ++k) {
        int64_t n = cand[k][0];
        int64_t d = cand[k][1];
        if (d < 0) {
            n = -n;
            d = -d;
        }
        if (d != 0 && n >= 0 && n <= d) {
            const uint64_t g = chebyshevAt(u0, du, v0, dv, n, d);
            best = g < best ? g : best;
        }
    }
    return best;
}

// Sign of (b - a) x (p - a).
int sideOf(const GeoPoint& a, const GeoPoint& b, const GeoPoint& p)
{
    const int64_t c = cross64(static_cast<int64_t>(b.x_) - a.x_, static_cast<int64_t>(b.y_) - a.y_,
                              static_cast<int64_t>(p.x_) - a.x_, static_cast<int64_t>(p.y_) - a.y_);
    return (c > 0) - (c < 0);
}

// Whether the closed segments a-b and c-d share a point.
bool segmentsMeet(const GeoPoint& a, const GeoPoint& b, const GeoPoint& c, const GeoPoint& d)
{
    const int s0 = sideOf(a, b, c);
    const int s1 = sideOf(a, b, d);
    const int s2 = sideOf(c, d, a);
    const int s3 = sideOf(c, d, b);
    if (s0 * s1 < 0 && s2 * s3 < 0) {
        return true;
    }
    return (s0 == 0 && withinSegment(c, a, b)) || (s1 == 0 && withinSegment(d, a, b)) ||
           (s2 == 0 && withinSegment(a, c, d)) || (s3 == 0 && withinSegment(b, c, d));
}

// The distance between the segments a-b and c-d in the larger of the x and
// y distances, rounded down; 0 when they meet.
uint32 segmentGap(const GeoPoint& a, const GeoPoint& b, const GeoPoint& c, const GeoPoint& d)
{
    if (segmentsMeet(a, b, c, d)) {
        return 0;
    }
    // apart, the nearest points have an end of one segment among them
    uint64_t best = pointSegmentGap(a, c, d);
    const uint64_t g[3] = {pointSegmentGap(b, c, d), pointSegmentGap(c, a, b),
                           pointSegmentGap(d, a, b)};
    for (int k = 0; k < 3; ++k) {
        best = g[k] < best ? g[k] : best;
    }
    return static_cast<uint32_t>(best);
}

} // namespace

uint32 GeoZone::getPortDist() const
{
    uint32 n = ports_.size();
    if (n < 2) {
        return MAX32;
    }
    vuint32 best = MAX32;
    for (vuint32 i = 0; i < n; ++i) {
        int bi[4];
        GeoBase::calcBBox(ports_[i].p0_, ports_[i].p1_, bi);
        for (vuint32 j = i + 1; j < n; ++j) {
            int bj[4];
            GeoBase::calcBBox(ports_[j].p0_, ports_[j].p1_, bj);
            vuint32 gap[2];
            for (int k = 0; k < 2; ++k) {
                int lo = 2 * k;     // min of the axis
                int hi = 2 * k + 1; // max of the axis
                if (bi[hi] <= bj[lo]) {
                    gap[k] = static_cast<uint32_t>(bj[lo]) -
                             static_cast<uint32_t>(bi[hi]);
                } else if (bj[hi] <= bi[lo]) {
                    gap[k] = static_cast<uint32_t>(bi[lo]) -
                             static_cast<uint32_t>(bj[hi]);
                } else {
                    gap[k] = 0;
                }
            }
            vuint32 d = gap[0] > gap[1] ? gap[0] : gap[1];
            if (d == 0) {
                // the boxes meet; the segments themselves may still be apart
                d = segmentGap(ports_[i].p0_, ports_[i].p1_, ports_[j].p0_, ports_[j].p1_);
            }
            if (d < best) {
                best = d;
            }
        }
    }
    return best;
}

uint32 GeoZone::getMinPortLen(unsigned int minWsMin) const
{
    uint32 n = ports_.size();
    if (n == 0) {
        return MAX32;
    }
    // only lengths that were written count
    uint32 k = n < effPortLen_.size() ? n : effPortLen_.size();
    vuint32 len = MAX32;
    for (vuint32 i = 0; i < k; ++i) {
        if (effPortLen_[i] < len) {
            len = effPortLen_[i];
        }
    }
    return len > minWsMin ? len : minWsMin;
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
// Port merging and fitting

void GeoZone::mergePorts()
{
    for (vuint32 i = 0; i < ports_.size(); ++i) {
        vuint32 j = i + 1;
        while (j < ports_.size()) {
            GeoPort& a = ports_[i];
            const GeoPort& b = ports_[j];
            if (a.portId_ == b.portId_ &&
                GeoBase::merge2LineSeg(a.p0_, a.p1_, b.p0_, b.p1_)) {
                ports_.remove(j);
                j = i + 1; // the longer port may now reach an earlier miss
            } else {
                ++j;
            }
        }
    }
}

namespace {

// A place on the line A + t (B - A) of a port: t = n / d with d > 0, and
// the integer point nearest to it. With coordinates within 2^30 of each
// other n and d stay below 2^62, so two places compare exactly in 128 bits.
struct LinePos {
    int64_t n;
    int64_t d;
    GeoPoint p;
};

// Whether a lies strictly before b along the line.
inline bool before(const LinePos& a, const LinePos& b)
{
    return static_cast<__int128>(a.n) * b.d < static_cast<__int128>(b.n) * a.d;
}

// A closed stretch of the line that lies in conductor.
struct LineRun {
    LinePos lo;
    LinePos hi;
};

inline bool runBefore(const LineRun& a, const LineRun& b)
{
    return before(a.lo, b.lo);
}

inline int sign64(int64_t v)
{
    return (v > 0) - (v < 0);
}

// The integer nearest to num / den (den > 0); halves round up.
inline int nearestQuot(__int128 num, __int128 den)
{
    const __int128 twice = 2 * num + den;
    __int128 q = twice / (2 * den);
    if (twice % (2 * den) != 0 && twice < 0) {
        --q; // the quotient truncates toward zero; take the floor
    }
    return static_cast<int>(q);
}

// Whether place e lies on the segment of the port, ends included.
inline bool onSegment(const LinePos& e)
{
    return e.n >= 0 && e.n <= e.d;
}

// The joined run that holds e strictly inside, or nullptr.
const LineRun* runAround(const BsVector<LineRun>& joined, const LinePos& e)
{
    const LineRun* lo = joined.getData();
    const LineRun* hi = lo + joined.size();
    // the last run that starts before e
    const LineRun* r = std::upper_bound(lo, hi, e, [](const LinePos& x, const LineRun& y) {
        return before(x, y.lo);
    });
    if (r == lo) {
        return nullptr;
    }
    --r;
    return before(r->lo, e) && before(e, r->hi) ? r : nullptr;
}

// An exact direction, ordered by its angle from +x counterclockwise.
struct Dir {
    int64_t x;
    int64_t y;
};

// 0 for angles in [0, pi), 1 for [pi, 2 pi).
inline int halfOf(const Dir& d)
{
    return d.y < 0 || (d.y == 0 && d.x < 0) ? 1 : 0;
}

inline bool angleBefore(const Dir& a, const Dir& b)
{
    int ha = halfOf(a);
    int hb = halfOf(b);
    return ha != hb ? ha < hb : cross64(a.x, a.y, b.x, b.y) > 0;
}

// A closed range of directions from lo counterclockwise to hi; toFull
// marks a range that ends at the full turn.
struct Sector {
    Dir lo;
    Dir hi;
    bool toFull;
};

inline bool sectorBefore(const Sector& a, const Sector& b)
{
    return angleBefore(a.lo, b.lo);
}

// Adds the closed range from lo counterclockwise to hi, split where it
// passes the direction +x. Equal directions give a range of one direction.
void addSector(BsVector<Sector>& sectors, const Dir& lo, const Dir& hi)
{
    if (angleBefore(hi, lo)) {
        sectors.append() = {lo, lo, true};
        sectors.append() = {Dir{1, 0}, hi, false};
    } else {
        sectors.append() = {lo, hi, false};
    }
}

} // namespace

// What the line through a port's ends a and b meets: the runs of the
// conductor (the union of the closed polygons) along it, ascending and
// apart, and how the port's own segment (0 <= t <= 1) meets the outlines.
struct GeoZone::LineScan {
    BsVector<LineRun> runs;   // per polygon, then sorted by their start
    BsVector<LineRun> joined; // the union's runs of positive length
    BsVector<LinePos> cross;  // scratch: one polygon's crossings
    bool along;               // an edge on the line meets the segment
    bool touch;               // an outline touches the line on the segment
    bool joint;               // a polygon's run ends on the segment
                              // inside the union (a joint, an overlap)

    LineScan() : runs(8), joined(8), cross(8), along(false), touch(false),
                 joint(false) {}
};

// The runs along the port's line: each polygon yields its edges on the
// line and the stretches between its crossings taken pairwise (the
// even-odd rule; a vertex on the line counts as lying on its negative side,
// so that a passing vertex is crossed once and a touching one twice or
// never); the runs of all polygons are then joined where they overlap or
// touch. A crossing with a slanted edge is the integer point nearest to
// the exact one. False when a polygon crosses the line an odd number of
// times, which a closed outline cannot do.
bool GeoZone::scanLine(const GeoPort& port, LineScan& s) const
{
    const GeoPoint a = port.p0_;
    const GeoPoint b = port.p1_;
    const GeoPoly* polys = polys_.getData();
    const uint32 nPoly = polys_.size();
    const GeoPoint* pts = points_.getData();
    const int64_t dx = static_cast<int64_t>(b.x_) - a.x_;
    const int64_t dy = static_cast<int64_t>(b.y_) - a.y_;
    const int64_t dd = dx * dx + dy * dy;

    // each polygon's runs, and how its outline meets the port's segment
    for (vuint32 g = 0; g < nPoly; ++g) {
        const GeoPoint* v = pts + polys[g].start_;
        uint32 n = polys[g].num_;
        s.cross.clear();
        for (vuint32 i = 0; i < n; ++i) {
            const GeoPoint& vp = v[i > 0 ? i - 1 : n - 1];
            const GeoPoint& vs = v[i];
            const GeoPoint& ve = v[i + 1 < n ? i + 1 : 0];
            const int64_t sx = static_cast<int64_t>(vs.x_) - a.x_;
            const int64_t sy = static_cast<int64_t>(vs.y_) - a.y_;
            const int64_t ex = static_cast<int64_t>(ve.x_) - a.x_;
            const int64_t ey = static_cast<int64_t>(ve.y_) - a.y_;
            const int64_t ss = cross64(dx, dy, sx, sy); // side of vs
            const int64_t se = cross64(dx, dy, ex, ey); // side of ve
            const LinePos ps = {sx * dx + sy * dy, dd, vs};
            const LinePos pe = {ex * dx + ey * dy, dd, ve};
            if (ss == 0 && se == 0) {
                const LineRun r = before(pe, ps) ? LineRun{pe, ps} : LineRun{ps, pe};
                s.runs.append() = r;
                s.along = s.along || (r.lo.n <= dd && r.hi.n >= 0);
            } else if ((ss > 0) != (se > 0)) {
                if (ss == 0) {
                    s.cross.append() = ps;
                } else if (se == 0) {
                    s.cross.append() = pe;
                } else {
                    // t = cross(vs - a, e) / cross(d, e), e the edge; the
                    // point a + t (b - a) rounded to the nearest integers
                    const int64_t ux = ex - sx;
                    const int64_t uy = ey - sy;
                    int64_t num = cross64(sx, sy, ux, uy);
                    int64_t den = cross64(dx, dy, ux, uy);
                    if (den < 0) {
                        num = -num;
                        den = -den;
                    }
                    const GeoPoint c(
                        nearestQuot(static_cast<__int128>(a.x_) * den +
                                        static_cast<__int128>(dx) * num, den),
                        nearestQuot(static_cast<__int128>(a.y_) * den +
                                        static_cast<__int128>(dy) * num, den));
                    s.cross.append() = {num, den, c};
                }
            }
            // a vertex on the segment whose two edges leave the line on
            // one side touches the line without crossing it
            if (ss == 0 && onSegment(ps)) {
                const int64_t sp = cross64(dx, dy, static_cast<int64_t>(vp.x_) - a.x_,
                                           static_cast<int64_t>(vp.y_) - a.y_);
                s.touch = s.touch || (sp != 0 && se != 0 && (sp > 0) == (se > 0));
            }
        }
        if ((s.cross.size() & 1) != 0) {
            return false;
        }
        std::sort(s.cross.access(), s.cross.accessEnd(), before);
        for (vuint32 i = 0; i < s.cross.size(); i += 2) {
            s.runs.append() = {s.cross[i], s.cross[i + 1]};
        }
    }

    // join the runs of all polygons where they overlap or touch; runs of a
    // single point (an outline touching the line) join nothing
    std::sort(s.runs.access(), s.runs.accessEnd(), runBefore);
    for (vuint32 i = 0; i < s.runs.size(); ++i) {
        const LineRun& r = s.runs[i];
        if (!before(r.lo, r.hi)) {
            continue;
        }
        if (s.joined.size() > 0 && !before(s.joined[s.joined.size() - 1].hi, r.lo)) {
            LineRun& last = s.joined.access(s.joined.size() - 1);
            if (before(last.hi, r.hi)) {
                last.hi = r.hi;
            }
        } else {
            s.joined.append() = r;
        }
    }

    // a polygon's run that ends on the segment inside a run of the union
    // ends on a joint of abutting polygons or inside an overlap
    for (vuint32 i = 0; i < s.runs.size() && !s.joint; ++i) {
        const LineRun& r = s.runs[i];
        s.joint = (onSegment(r.lo) && runAround(s.joined, r.lo) != nullptr) ||
                  (onSegment(r.hi) && runAround(s.joined, r.hi) != nullptr);
    }
    return true;
}

void GeoZone::cutPort()
{
    portFit_ = GEO_PORT_FITTED;
    unfitPort_ = MAX32;
    uint32 nPort = ports_.size();
    uint32 nPoly = polys_.size();
    const GeoPoint* pts = points_.getData();

    for (vuint32 k = 0; k < nPort; ++k) {
        GeoPort& port = ports_[k];
        BsVector<GeoPoint> crosses(8); // crossings, in collection order
        BsVector<GeoPoint> edges(8);   // per crossing: the edge it lies on

        // collect the crossings with every polygon edge
        for (vuint32 g = 0; g < nPoly; ++g) {
            const GeoPoly& poly = polys_[g];
            const GeoPoint* v = pts + poly.start_;
            uint32 n = poly.num_;
            for (vuint32 i = 0; i < n; ++i) {
                const GeoPoint& vs = v[i];
                const GeoPoint& ve = v[i + 1 < n ? i + 1 : 0];
                GeoPoint c;
                if (!GeoBase::calcLineCross(port.p0_, port.p1_, vs, ve, c)) {
                    continue;
                }
                crosses.append() = c;
                edges.append() = vs;
                // an edge along the port gives way to the edge arriving at
                // its start, which crosses the port's line
                if (c == vs && GeoBase::isPointOnLine(port.p0_, port.p1_, ve)) {
                    edges.append() = v[i > 0 ? i - 1 : n - 1];
                } else {
                    edges.append() = ve;
                }
            }
        }

        // a port drawn across the outline is cut to its outermost
        // crossings; every other one is fitted along its line. A port of
        // one point has no line, and a line that a polygon crosses an odd
        // number of times cannot be read: neither is on the net.
        uint32 nc = crosses.size();
        GeoPortFit fit = GEO_PORT_FITTED;
        LineScan scan;
        bool alongLine = false;
        bool measured = false;
        if (nPoly == 0) {
            fit = GEO_PORT_NO_POLY;
        } else if (port.p0_ == port.p1_ || !scanLine(port, scan)) {
            fit = GEO_PORT_OFF_NET;
        } else if (nc < 2 || (nc & 1) != 0 || !crossesOutline(port, scan)) {
            alongLine = true;
        } else {
            BsVector<unsigned int> order(nc);
            vuint32* o = order.append(nc);
            GeoBase::sortPoints(crosses.getData(), o, nc);
            uint32 f = o[0];
            uint32 l = o[nc - 1];
            const GeoPoint first = crosses[f];
            const GeoPoint last = crosses[l];
            if (first == last) {
                alongLine = true; // rounding put both ends on one point
            } else {
                port.p0_ = first;
                port.p1_ = last;
                uint32 len0 = GeoBase::getPointLineDist(
                    first, edges[2 * l], edges[2 * l + 1]);
                uint32 len1 = GeoBase::getPointLineDist(
                    last, edges[2 * f], edges[2 * f + 1]);
                effPortLen_.append() = len0 < len1 ? len0 : len1;
                measured = true;
            }
        }
        if (alongLine && !fitAlongLine(port, scan)) {
            fit = GEO_PORT_OFF_NET;
        }

        // a port fitted along its line, or not fitted, counts with its own
        // length, so that there is one length per port
        if (!measured) {
            effPortLen_.append() = GeoBase::getLength(port.p0_, port.p1_);
        }
        if (fit != GEO_PORT_FITTED && unfitPort_ == MAX32) {
            portFit_ = fit;
            unfitPort_ = k;
        }
    }
}

bool GeoZone::coversAround(const GeoPoint& p) const
{
    const GeoPoint* pts = points_.getData();
    BsVector<Sector> sectors(8);
    for (vuint32 g = 0; g < polys_.size(); ++g) {
        const GeoPoint* v = pts + polys_[g].start_;
        uint32 n = polys_[g].num_;

        // the sense
        const __int128 area = twiceArea(v, n);
        if (area == 0) {
            continue;
        }
        const bool ccw = area > 0;

        // the directions from p into the polygon where p is on its outline:
        // between the two edges at a vertex, the inner side of an edge
        bool onOutline = false;
        vuint32 nCross = 0; // the even-odd count of a ray toward +x
        for (vuint32 i = 0; i < n; ++i) {
            const GeoPoint& vp = v[i > 0 ? i - 1 : n - 1];
            const GeoPoint& vs = v[i];
            const GeoPoint& ve = v[i + 1 < n ? i + 1 : 0];
            const Dir toS = {static_cast<int64_t>(vs.x_) - p.x_, static_cast<int64_t>(vs.y_) - p.y_};
            const Dir toE = {static_cast<int64_t>(ve.x_) - p.x_, static_cast<int64_t>(ve.y_) - p.y_};
            if (toS.x == 0 && toS.y == 0) {
                const Dir toP = {static_cast<int64_t>(vp.x_) - p.x_,
                                 static_cast<int64_t>(vp.y_) - p.y_};
                addSector(sectors, ccw ? toE : toP, ccw ? toP : toE);
                onOutline = true;
                continue;
            }
            const int64_t c = cross64(toS.x, toS.y, toE.x, toE.y);
            if (c == 0 && withinSegment(p, vs, ve)) {
                if (!(toE.x == 0 && toE.y == 0)) {
                    const Dir fwd = {toE.x - toS.x, toE.y - toS.y};
                    const Dir back = {-fwd.x, -fwd.y};
                    addSector(sectors, ccw ? fwd : back, ccw ? back : fwd);
                    onOutline = true;
                }
                continue;
            }
            // the ray from p toward +x crosses edges with one end above
            // p.y and the other at or below it right of p
            if ((vs.y_ > p.y_) != (ve.y_ > p.y_)) {
                const bool up = ve.y_ > vs.y_;
                if ((up ? c : -c) > 0) {
                    ++nCross;
                }
            }
        }
        if (!onOutline && (nCross & 1) != 0) {
            return true; // strictly inside this polygon
        }
    }

    // the union of the closed ranges must be the whole turn
    std::sort(sectors.access(), sectors.accessEnd(), sectorBefore);
    Dir reach = {1, 0}; // every direction before reach is covered
    for (vuint32 i = 0; i < sectors.size(); ++i) {
        const Sector& s = sectors[i];
        if (angleBefore(reach, s.lo)) {
            return false; // a gap before this range
        }
        if (s.toFull) {
            return true;
        }
        if (angleBefore(reach, s.hi)) {
            reach = s.hi;
        }
    }
    return false;
}

bool GeoZone::crossesOutline(const GeoPort& port, const LineScan& s) const
{
    if (s.along || s.touch || s.joint) {
        return false;
    }
    // conductor along a stretch of the port, and both ends out of it or
    // on its outline
    const LinePos t0 = {0, 1, port.p0_};
    const LinePos t1 = {1, 1, port.p1_};
    bool stretch = false;
    for (vuint32 i = 0; i < s.joined.size() && !stretch; ++i) {
        stretch = before(s.joined[i].lo, t1) && before(t0, s.joined[i].hi);
    }
    return stretch && !coversAround(port.p0_) && !coversAround(port.p1_);
}

bool GeoZone::fitAlongLine(GeoPort& port, const LineScan& s) const
{
    const GeoPoint a = port.p0_;
    const GeoPoint b = port.p1_;

    // where the ends lie, and the runs that share a stretch with the port
    const LinePos t0 = {0, 1, a};
    const LinePos t1 = {1, 1, b};
    const LineRun* runA = nullptr; // run holding end a
    const LineRun* runB = nullptr; // run holding end b
    const LineRun* first = nullptr;
    const LineRun* last = nullptr;
    for (vuint32 i = 0; i < s.joined.size(); ++i) {
        const LineRun& r = s.joined[i];
        if (!before(t0, r.lo) && !before(r.hi, t0)) {
            runA = &r;
        }
        if (!before(t1, r.lo) && !before(r.hi, t1)) {
            runB = &r;
        }
        if (before(r.lo, t1) && before(t0, r.hi)) {
            first = first == nullptr ? &r : first;
            last = &r;
        }
    }
    if (first == nullptr) {
        return false; // no conductor along the port, or points of it only
    }
    if (runA != nullptr && runA == runB) {
        return true; // wholly in conductor: the ends stay
    }

    // an end on the outline of the conductor stays, an end inside it is
    // extended to the end of its run, an end outside moves onto the
    // nearest conductor
    const bool inA = runA != nullptr && coversAround(a);
    const bool inB = runB != nullptr && coversAround(b);
    const GeoPoint na = runA == nullptr ? first->lo.p : inA ? runA->lo.p : a;
    const GeoPoint nb = runB == nullptr ? last->hi.p : inB ? runB->hi.p : b;
    if (na == nb) {
        return false;
    }
    port.p0_ = na;
    port.p1_ = nb;
    return true;
}

cbool GeoZone::checkInside(const GeoPoint& p, unsigned int polyId) const

{
    const GeoPoly& poly = polys_[polyId];
    const GeoPoint* v = points_.getData() + poly.start_;
    uint32 n = poly.num_;
    vuint32 nCross = 0;
    for (vuint32 i = 0; i < n; ++i) {
        const GeoPoint& vs = v[i];
        const GeoPoint& ve = v[i + 1 < n ? i + 1 : 0];
        if (vs.y_ == ve.y_) {
            continue; // horizontal edges never count
        }
        // an end at the ray's height counts as below it, so that a vertex
        // on the ray is crossed once or not at all
        if ((vs.y_ > p.y_) == (ve.y_ > p.y_)) {
            continue;
        }
        if (vs.y_ != p.y_ && ve.y_ != p.y_) {
            GeoPoint c;
            if (GeoBase::calcCrossPoint(p, vs, ve, c) > 0) {
                ++nCross;
            }
        } else {
            const GeoPoint& w = vs.y_ == p.y_ ? vs : ve;
            if (w.x_ > p.x_) {
                ++nCross;
            }
        }
    }
    return (nCross & 1) != 0;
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
                s += diff32(p.y_, q.y_); // left cut line
            } else if (p.x_ == x1_ && q.x_ == x1_) {
                s += diff32(q.y_, p.y_); // right cut line, read backwards
            }
        }
        total += s * poly.eps_;
    }
    double w = diff32(x1_, x0_);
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
                s0 += diff32(p.y_, q.y_);
            } else if (p.x_ == x1_ && q.x_ == x1_) {
                s1 += diff32(q.y_, p.y_);
            }
        }
        sum0 += s0 * poly.eps_;
        sum1 += s1 * poly.eps_;
    }

    // (slab width / 3) / (cell width), in single precision
    float f = static_cast<float>(diff32(x1_, x0_)) / 3.0f;
    f = f / static_cast<float>(diff32(w1, w0));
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
        s[0] += diff32(p0.y_, p1.y_);
    } else if (y0 >= py && y1 >= py) {
        s[1] += diff32(p0.y_, p1.y_);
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
    double w = diff32(x1_, x0_);
    e0 += (w * 0.5) * (sum0 < 0 ? -sum0 : sum0);
    e1 += (w * 0.5) * (sum1 < 0 ? -sum1 : sum1);
}

namespace {

// Sign of the cross product (b - a) x (c - a): 1 left turn, -1 right turn,
// 0 collinear. Differences below 2^31 keep the products below 2^62.
int orient(const GeoPoint& a, const GeoPoint& b, const GeoPoint& c)
{
    int64 cross = cross64(static_cast<int64_t>(b.x_) - a.x_, static_cast<int64_t>(b.y_) - a.y_,
                          static_cast<int64_t>(c.x_) - a.x_, static_cast<int64_t>(c.y_) - a.y_);
    return (cross > 0) - (cross < 0);
}

// Whether the segments a-b and c-d cross at a point inside both.
bool crossProperly(const GeoPoint& a, const GeoPoint& b, const GeoPoint& c,
                   const GeoPoint& d)
{
    return orient(a, b, c) * orient(a, b, d) < 0 &&
           orient(c, d, a) * orient(c, d, b) < 0;
}

// One edge, or one polygon box, for the sweeps along x of checkPolys.
struct SweepBox {
    int64_t x0, x1, y0, y1;
    uint32_t id;   // edge index in its polygon, or polygon index
    int sense;     // polygon sense (boxes of polygons only)
};

bool byX0(const SweepBox& a, const SweepBox& b)
{
    return a.x0 < b.x0;
}

// Appends the box of every edge of the outline v[0 .. n-1] (closed), with
// the edge's index.
void appendEdges(BsVector<SweepBox>& edges, const GeoPoint* v, uint32 n)
{
    for (vuint32 i = 0; i < n; ++i) {
        const GeoPoint& a = v[i];
        const GeoPoint& b = v[i + 1 < n ? i + 1 : 0];
        edges.append() = {std::min(a.x_, b.x_), std::max(a.x_, b.x_),
                          std::min(a.y_, b.y_), std::max(a.y_, b.y_), i, 0};
    }
}

// Sign of (b - a) x (c - a) for points given as 64-bit coordinates, in 128
// bits, so that corners of a widened box may lie beyond the int range.
int orient128(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx,
              int64_t cy)
{
    __int128 cross = static_cast<__int128>(bx - ax) * (cy - ay) -
                     static_cast<__int128>(by - ay) * (cx - ax);
    return (cross > 0) - (cross < 0);
}

// Whether the segment c-d meets the square of half side gap around p
// (closed): the boxes overlap and the square's corners do not all lie
// strictly on one side of the segment's line.
bool nearSegment(const GeoPoint& p, const GeoPoint& c, const GeoPoint& d,
                 int64_t gap)
{
    const int64_t x0 = static_cast<int64_t>(p.x_) - gap;
    const int64_t x1 = static_cast<int64_t>(p.x_) + gap;
    const int64_t y0 = static_cast<int64_t>(p.y_) - gap;
    const int64_t y1 = static_cast<int64_t>(p.y_) + gap;
    if (std::max(c.x_, d.x_) < x0 || std::min(c.x_, d.x_) > x1 ||
        std::max(c.y_, d.y_) < y0 || std::min(c.y_, d.y_) > y1) {
        return false;
    }
    int pos = 0;
    int neg = 0;
    const int64_t cx[4] = {x0, x1, x0, x1};
    const int64_t cy[4] = {y0, y0, y1, y1};
    for (int k = 0; k < 4; ++k) {
        int o = orient128(c.x_, c.y_, d.x_, d.y_, cx[k], cy[k]);
        pos += o > 0;
        neg += o < 0;
    }
    return pos < 4 && neg < 4;
}

// Whether the segments a-b and c-d come within gap of each other in the
// larger of the x and y distances. Unless they cross, the nearest pair of
// points has an end of one segment among it.
bool segmentsNear(const GeoPoint& a, const GeoPoint& b, const GeoPoint& c,
                  const GeoPoint& d, int64_t gap)
{
    return crossProperly(a, b, c, d) || nearSegment(a, c, d, gap) ||
           nearSegment(b, c, d, gap) || nearSegment(c, a, b, gap) ||
           nearSegment(d, a, b, gap);
}

// Whether the edge vs-ve counts as a crossing of the ray from p toward +x
// by the rule of GeoZone::checkInside: horizontal edges never count; an end
// at the ray's height counts as below it; a crossing counts when its x,
// truncated toward vs, lies right of p.x. A counted edge has its larger x
// beyond p.x, an edge that straddles the ray's height but does not count
// its smaller x at or before p.x.
bool crossesRightward(const GeoPoint& p, const GeoPoint& vs, const GeoPoint& ve)
{
    if (vs.y_ == ve.y_ || (vs.y_ > p.y_) == (ve.y_ > p.y_)) {
        return false;
    }
    if (vs.y_ != p.y_ && ve.y_ != p.y_) {
        GeoPoint c;
        return GeoBase::calcCrossPoint(p, vs, ve, c) > 0;
    }
    const GeoPoint& w = vs.y_ == p.y_ ? vs : ve;
    return w.x_ > p.x_;
}

} // namespace

// The edges of the polygons that the check of opposite senses compares: one
// packed tree of edge boxes per polygon, built on the polygon's first use
// and kept for the rest of the check. The leaves hold the edges, FAN to a
// node, in slices along x and along y within a slice, so that a node covers
// edges that lie together; a long edge widens only the nodes above its own
// leaf. Storage for every polygon's slots is taken at construction (20
// bytes per edge, 16 per tree node, 9 per polygon) and written only for the
// polygons that are built.
class GeoZone::EdgeIndex {
public:
    explicit EdgeIndex(const GeoZone& zone);

    // Calls visit(e) for every edge e of polygon g whose box meets the
    // closed box [x0, x1] x [y0, y1], in no set order, until visit returns
    // true; returns whether it did.
    template <class Visit>
    bool query(uint32 g, int64_t x0, int64_t x1, int64_t y0, int64_t y1,
               Visit visit);

    // checkInside(p, h), found through h's index. The rays along x follow
    // checkInside's rule exactly; with gap >= 1 the rays along y may be
    // used too, which needs p's square of half side gap (closed) to hold no
    // point of h's outline: then every crossing lies more than 1 from p and
    // the truncation of checkInside cannot move it past p.
    cbool inside(const GeoPoint& p, uint32 h, uint32 gap);

private:
    EdgeIndex(const EdgeIndex&);
    EdgeIndex& operator=(const EdgeIndex&);

    static constexpr uint32 FAN = 16;   // children per tree node
    static constexpr uint32 LEVELS = 8; // FAN^LEVELS >= 2^32 edges

    struct Entry {
        int x0, x1, y0, y1; // box of the edge
        uint32_t id;        // edge index in its polygon
    };
    struct Node {
        int x0, x1, y0, y1; // box of the node's edges
    };

    // Nodes above n edges; level sizes into size[0 .. levels-1], lowest
    // level first, when size is given.
    static uint32 countNodes(uint32 n, uint32_t* size = nullptr,
                             uint32_t* levels = nullptr);
    void build(uint32 g);
    // Parity of the crossings of h's outline with the ray from p in
    // direction dir (0: +x, 1: -x, 2: +y, 3: -y), or -1 when more than limit
    // edges had to be looked at.
    int rayParity(uint32 h, const GeoPoint& p, int dir, uint32 limit);

    const GeoZone& zone_;
    BsArray<uint32_t> entryStart_; // per polygon: its first slot in entries_
    BsArray<uint32_t> nodeStart_;  // per polygon: its first slot in nodes_
    BsArray<uint8_t> built_;       // per polygon: whether its slots are filled
    BsArray<Entry> entries_;       // one per edge of every polygon
    BsArray<Node> nodes_;          // countNodes(n) per polygon of n edges
};

uint32 GeoZone::EdgeIndex::countNodes(uint32 n, uint32_t* size,
                                      uint32_t* levels)
{
    vuint32 total = 0;
    vuint32 m = n;
    vuint32 level = 0;
    do {
        m = m / FAN + (m % FAN != 0);
        if (size != nullptr) {
            size[level] = m;
        }
        total += m;
        ++level;
    } while (m > 1);
    if (levels != nullptr) {
        *levels = level;
    }
    return total;
}

GeoZone::EdgeIndex::EdgeIndex(const GeoZone& zone) : zone_(zone)
{
    // slots of every polygon, in polygon order
    uint32 numPoly = zone.polys_.size();
    entryStart_.setSize(numPoly);
    nodeStart_.setSize(numPoly);
    built_.setSize(numPoly);
    vuint32 numEntry = 0;
    vuint32 numNode = 0;
    for (vuint32 g = 0; g < numPoly; ++g) {
        entryStart_[g] = numEntry;
        nodeStart_[g] = numNode;
        built_[g] = 0;
        numEntry += zone.polys_[g].num_;
        numNode += countNodes(zone.polys_[g].num_);
    }
    entries_.setSize(numEntry);
    nodes_.setSize(numNode);
}

void GeoZone::EdgeIndex::build(uint32 g)
{
    const GeoPoly& poly = zone_.polys_[g];
    const GeoPoint* v = zone_.points_.getData() + poly.start_;
    uint32 n = poly.num_;
    Entry* e = entries_.start() + entryStart_[g]; // e[0 .. n-1]
    Node* node = nodes_.start() + nodeStart_[g];  // countNodes(n) nodes

    // one entry per edge
    for (vuint32 i = 0; i < n; ++i) {
        const GeoPoint& a = v[i];
        const GeoPoint& b = v[i + 1 < n ? i + 1 : 0];
        e[i] = {std::min(a.x_, b.x_), std::max(a.x_, b.x_),
                std::min(a.y_, b.y_), std::max(a.y_, b.y_), i};
    }

    // slices of about sqrt(leaves) leaves along x, each ordered along y
    std::sort(e, e + n, [](const Entry& a, const Entry& b) {
        return int64_t(a.x0) + a.x1 < int64_t(b.x0) + b.x1;
    });
    uint64_t leaves = n / FAN + (n % FAN != 0);
    uint64_t slices = 1;
    while (slices * slices < leaves) {
        ++slices;
    }
    uint64_t perSlice = slices * FAN;
    for (uint64_t s = 0; s < n; s += perSlice) {
        std::sort(e + s, e + std::min<uint64_t>(n, s + perSlice),
                  [](const Entry& a, const Entry& b) {
                      return int64_t(a.y0) + a.y1 < int64_t(b.y0) + b.y1;
                  });
    }

    // node boxes, lowest level from the entries, each higher level from the
    // one below
    uint32_t size[LEVELS];
    uint32_t levels;
    countNodes(n, size, &levels);
    vuint32 below = 0; // first node of the level below
    vuint32 at = 0;    // first node of this level
    for (vuint32 level = 0; level < levels; ++level) {
        uint32 numBelow = level == 0 ? n : size[level - 1];
        for (vuint32 k = 0; k < size[level]; ++k) {
            Node box = {MAX_INT32, MIN_INT32, MAX_INT32, MIN_INT32};
            uint32 end = std::min<uint64_t>(numBelow, (k + 1ull) * FAN);
            for (vuint32 c = k * FAN; c < end; ++c) {
                const Node b = level == 0 ? Node{e[c].x0, e[c].x1, e[c].y0, e[c].y1}
                                          : node[below + c];
                box.x0 = std::min(box.x0, b.x0);
                box.x1 = std::max(box.x1, b.x1);
                box.y0 = std::min(box.y0, b.y0);
                box.y1 = std::max(box.y1, b.y1);
            }
            node[at + k] = box;
        }
        below = at;
        at += size[level];
    }
    built_[g] = 1;
}

template <class Visit>
bool GeoZone::EdgeIndex::query(uint32 g, int64_t x0, int64_t x1, int64_t y0,
                               int64_t y1, Visit visit)
{
    if (built_[g] == 0) {
        build(g);
    }
    uint32 n = zone_.polys_[g].num_;
    const Entry* e = entries_.start() + entryStart_[g];
    const Node* node = nodes_.start() + nodeStart_[g];
    uint32_t size[LEVELS];
    uint32_t first[LEVELS]; // first node of each level
    uint32_t levels;
    countNodes(n, size, &levels);
    first[0] = 0;
    for (vuint32 level = 1; level < levels; ++level) {
        first[level] = first[level - 1] + size[level - 1];
    }
    auto meets = [x0, x1, y0, y1](int bx0, int bx1, int by0, int by1) {
        return bx1 >= x0 && bx0 <= x1 && by1 >= y0 && by0 <= y1;
    };

    // depth first from the root; each node pushes at most FAN children
    uint32_t stackLevel[LEVELS * FAN];
    uint32_t stackNode[LEVELS * FAN];
    stackLevel[0] = levels - 1; // the root
    stackNode[0] = 0;
    vuint32 top = 1;
    while (top > 0) {
        --top;
        uint32 level = stackLevel[top];
        uint32 k = stackNode[top];
        const Node& box = node[first[level] + k];
        if (!meets(box.x0, box.x1, box.y0, box.y1)) {
            continue;
        }
        if (level == 0) {
            uint32 end = std::min<uint64_t>(n, (k + 1ull) * FAN);
            for (vuint32 c = k * FAN; c < end; ++c) {
                if (meets(e[c].x0, e[c].x1, e[c].y0, e[c].y1) && visit(e[c].id)) {
                    return true;
                }
            }
            continue;
        }
        uint32 end = std::min<uint64_t>(size[level - 1], (k + 1ull) * FAN);
        for (vuint32 c = k * FAN; c < end; ++c) {
            stackLevel[top] = level - 1;
            stackNode[top] = c;
            ++top;
        }
    }
    return false;
}

int GeoZone::EdgeIndex::rayParity(uint32 h, const GeoPoint& p, int dir,
                                  uint32 limit)
{
    const GeoPoly& poly = zone_.polys_[h];
    const GeoPoint* v = zone_.points_.getData() + poly.start_;
    uint32 n = poly.num_;
    const int64_t px = p.x_;
    const int64_t py = p.y_;
    const int64_t lo = INT64_MIN;
    const int64_t hi = INT64_MAX;
    const int64_t box[4][4] = {{px, hi, py, py}, {lo, px, py, py},
                               {px, px, py, hi}, {px, px, lo, py}};
    const int64_t* b = box[dir];

    vuint32 seen = 0;
    vuint32 crossings = 0;
    cbool over = query(h, b[0], b[1], b[2], b[3], [&](uint32 i) {
        if (++seen > limit) {
            return true;
        }
        const GeoPoint& vs = v[i];
        const GeoPoint& ve = v[i + 1 < n ? i + 1 : 0];
        if (dir == 0) {
            crossings += crossesRightward(p, vs, ve);
        } else if (dir == 1) {
            // an edge that straddles the ray's height and does not count
            // toward +x; the straddling edges are even in number, so these
            // have the parity of those that do
            crossings += (vs.y_ > p.y_) != (ve.y_ > p.y_) &&
                         !crossesRightward(p, vs, ve);
        } else if ((vs.x_ > p.x_) != (ve.x_ > p.x_)) {
            // an edge that straddles x = p.x (an end at p.x counts as
            // left of it), taken left to right: p above it puts the
            // crossing below p
            const GeoPoint& l = vs.x_ > p.x_ ? ve : vs;
            const GeoPoint& r = vs.x_ > p.x_ ? vs : ve;
            int o = orient(l, r, p);
            assert(o != 0); // p is off the outline
            crossings += dir == 3 ? o > 0 : o < 0;
        }
        return false;
    });
    return over ? -1 : static_cast<int>(crossings & 1);
}

cbool GeoZone::EdgeIndex::inside(const GeoPoint& p, uint32 h, uint32 gap)
{
    if (built_[h] == 0) {
        build(h);
    }
    uint32 n = zone_.polys_[h].num_;

    // checkInside finds p inside only when x0 <= p.x < x1 and y0 <= p.y < y1
    // of the polygon's box: below x0 every straddling edge counts, and they
    // are even in number
    const Node& box = nodes_[nodeStart_[h] + countNodes(n) - 1]; // the root
    if (p.x_ < box.x0 || p.x_ >= box.x1 || p.y_ < box.y0 || p.y_ >= box.y1) {
        return false;
    }
    if (n <= FAN) {
        return zone_.checkInside(p, h);
    }

    // rays in turn, each given a growing number of edges to look at, until
    // one gets through: a ray along a comb's teeth costs what it crosses
    int dirs = gap >= 1 ? 4 : 2;
    for (vuint32 limit = 4 * FAN;; limit = limit > n / 4 ? n : 4 * limit) {
        for (int dir = 0; dir < dirs; ++dir) {
            int parity = rayParity(h, p, dir, limit);
            if (parity >= 0) {
                return parity != 0;
            }
        }
    }
}

const GeoPolyCheck GeoZone::checkPolys(uint32 gap) const
{
    const GeoPoint* pts = points_.getData();
    BsVector<SweepBox> boxes(polys_.size() + 1); // one per polygon with a sense
    BsVector<SweepBox> edges(64);             // the edges of one polygon
    vuint32 numSense[2] = {0, 0};

    for (vuint32 g = 0; g < polys_.size(); ++g) {
        const GeoPoly& poly = polys_[g];
        const GeoPoint* v = pts + poly.start_;
        uint32 n = poly.num_;

        // the sense
        const __int128 area = twiceArea(v, n);

        // edges that cross: sweep the edges by their lowest x
        edges.clear();
        appendEdges(edges, v, n);
        SweepBox box = {MAX_INT32, MIN_INT32, MAX_INT32, MIN_INT32, g, 0};
        for (vuint32 i = 0; i < n; ++i) {
            const GeoPoint& a = v[i];
            box.x0 = std::min<int64_t>(box.x0, a.x_);
            box.x1 = std::max<int64_t>(box.x1, a.x_);
            box.y0 = std::min<int64_t>(box.y0, a.y_);
            box.y1 = std::max<int64_t>(box.y1, a.y_);
        }
        std::sort(edges.access(), edges.accessEnd(), byX0);
        for (vuint32 i = 0; i < edges.size(); ++i) {
            for (vuint32 j = i + 1; j < edges.size() && edges[j].x0 <= edges[i].x1; ++j) {
                if (edges[j].y0 > edges[i].y1 || edges[j].y1 < edges[i].y0) {
                    continue;
                }
                uint32 e = edges[i].id;
                uint32 f = edges[j].id;
                if (crossProperly(v[e], v[e + 1 < n ? e + 1 : 0],
                                  v[f], v[f + 1 < n ? f + 1 : 0])) {
                    return GEO_POLY_SELF_CROSSING;
                }
            }
        }

        // folding leaves no polygon without area but one whose parts run
        // in opposite senses and cancel, touching where they meet
        if (area == 0) {
            return GEO_POLY_SELF_CROSSING;
        }
        box.sense = area > 0 ? 1 : 0;
        ++numSense[box.sense];
        boxes.append() = box;
    }

    // opposite senses near each other: only a zone holding both senses pays
    if (numSense[0] == 0 || numSense[1] == 0) {
        return GEO_POLYS_OK;
    }
    // pairs whose boxes, widened by gap, overlap or touch; then their
    // outlines decide
    EdgeIndex index(*this);
    std::sort(boxes.access(), boxes.accessEnd(), byX0);
    for (vuint32 i = 0; i < boxes.size(); ++i) {
        for (vuint32 j = i + 1; j < boxes.size() && boxes[j].x0 <= boxes[i].x1 + gap; ++j) {
            if (boxes[i].sense != boxes[j].sense &&
                boxes[j].y0 <= boxes[i].y1 + gap && boxes[i].y0 <= boxes[j].y1 + gap &&
                polysNear(boxes[i].id, boxes[j].id, gap, index)) {
                return GEO_POLYS_OPPOSITE_SENSE;
            }
        }
    }
    return GEO_POLYS_OK;
}

bool GeoZone::polysNear(uint32 g, uint32 h, uint32 gap, EdgeIndex& index) const
{
    const GeoPoint* pts = points_.getData();
    const GeoPoly& pg = polys_[g];
    const GeoPoly& ph = polys_[h];
    const GeoPoint* vg = pts + pg.start_;
    const GeoPoint* vh = pts + ph.start_;

    // every edge of the polygon with fewer edges, its box widened by gap,
    // against the index of the other; the pairs tested are those whose
    // boxes meet, each with the edge of g first
    cbool fromG = pg.num_ <= ph.num_;
    const GeoPoint* vq = fromG ? vg : vh; // edges that ask
    uint32 nq = fromG ? pg.num_ : ph.num_;
    const GeoPoint* vt = fromG ? vh : vg; // edges looked up
    uint32 nt = fromG ? ph.num_ : pg.num_;
    const int64_t w = gap;
    for (vuint32 i = 0; i < nq; ++i) {
        const GeoPoint& a = vq[i];
        const GeoPoint& b = vq[i + 1 < nq ? i + 1 : 0];
        cbool near = index.query(
            fromG ? h : g, int64_t(std::min(a.x_, b.x_)) - w, int64_t(std::max(a.x_, b.x_)) + w,
            int64_t(std::min(a.y_, b.y_)) - w, int64_t(std::max(a.y_, b.y_)) + w,
            [&](uint32 k) {
                const GeoPoint& c = vt[k];
                const GeoPoint& d = vt[k + 1 < nt ? k + 1 : 0];
                return fromG ? segmentsNear(a, b, c, d, w) : segmentsNear(c, d, a, b, w);
            });
        if (near) {
            return true;
        }
    }

    // outlines apart, more than gap from each other: near only when one
    // lies inside the other
    return index.inside(vg[0], h, gap) || index.inside(vh[0], g, gap);
}
