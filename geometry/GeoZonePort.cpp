// GeoZone port fitting: the distance between the two ports, the shortest
// port, and merging and fitting the segments of each port to the conductor.
//
// Integer work is exact: 32-bit coordinate differences, 64-bit products and
// 128-bit rationals for crossings along a port's line. Merging allocates
// three lists of one entry per segment (the keys and, where a segment is
// one point, the longer segments with their reach). The distance between
// the ports keeps the box of every segment (24 bytes each) in a tree of
// boxes (36 bytes per node, fewer nodes than n / 2) for one call. Port
// fitting allocates three short point lists per port (8, 8 and 16 points
// at first: crossings, their edges, and the edges on each side) and, to
// scan the port's line, three lists of places on it (8 each at first,
// growing with the crossings of the line) and, to tell a joint from the
// outline, one list of directions per end (8 at first, two per outline
// through it).
#include "geometry/GeoZone.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <numeric>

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

// Whether the closed segments a-b and c-d share a point.
bool segmentsMeet(const GeoPoint& a, const GeoPoint& b, const GeoPoint& c, const GeoPoint& d)
{
    const int s0 = GeoBase::orient(a, b, c);
    const int s1 = GeoBase::orient(a, b, d);
    const int s2 = GeoBase::orient(c, d, a);
    const int s3 = GeoBase::orient(c, d, b);
    if (s0 * s1 < 0 && s2 * s3 < 0) {
        return true;
    }
    return (s0 == 0 && GeoBase::withinSegment(c, a, b)) || (s1 == 0 && GeoBase::withinSegment(d, a, b)) ||
           (s2 == 0 && GeoBase::withinSegment(a, c, d)) || (s3 == 0 && GeoBase::withinSegment(b, c, d));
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

// The gap between two boxes (min x, max x, min y, max y): the larger of the
// x and y gaps, each 0 where the extents overlap or touch. Unsigned 32-bit
// differences, exact for any two int coordinates.
uint32 boxGap(const int* bi, const int* bj)
{
    vuint32 gap[2];
    for (int k = 0; k < 2; ++k) {
        int lo = 2 * k;     // min of the axis
        int hi = 2 * k + 1; // max of the axis
        if (bi[hi] <= bj[lo]) {
            gap[k] = static_cast<uint32_t>(bj[lo]) - static_cast<uint32_t>(bi[hi]);
        } else if (bj[hi] <= bi[lo]) {
            gap[k] = static_cast<uint32_t>(bi[lo]) - static_cast<uint32_t>(bj[hi]);
        } else {
            gap[k] = 0;
        }
    }
    return gap[0] > gap[1] ? gap[0] : gap[1];
}

// One port segment for the distance search: its bounding box (as
// GeoBase::calcBBox gives it), its record and its index into the ports.
struct DistSeg {
    int b[4];     // min x, max x, min y, max y
    vuint32 id;   // portId_
    vuint32 seg;  // index into the zone's ports
};

// The distance between two port segments: the gap between their boxes, or,
// where the boxes meet, the distance between the segments themselves.
uint32 segPairGap(const DistSeg& s, const DistSeg& t, const GeoPort* ports)
{
    uint32 d = boxGap(s.b, t.b);
    if (d != 0) {
        return d;
    }
    // the boxes meet; the segments themselves may still be apart
    const GeoPort& p = ports[s.seg];
    const GeoPort& q = ports[t.seg];
    return segmentGap(p.p0_, p.p1_, q.p0_, q.p1_);
}

// A node of the tree of segment boxes: the box around its segments, the
// largest record among them, and either two children (a leaf has none) or,
// for a leaf, its range of segments.
struct DistNode {
    int b[4];        // min x, max x, min y, max y of the segments below
    vuint32 maxId;   // largest portId_ below
    vuint32 lo, hi;  // segments [lo, hi) of the ordered list
    vuint32 left;    // children, or MAX32 for a leaf
    vuint32 right;
};

const uint32 DIST_LEAF = 8; // segments in a leaf at most

// Builds the tree over seg[lo .. hi-1], reordering them, and returns the
// index of its root in nodes: halves at the median of the box centres along
// the longer side of the node's box, to leaves of at most DIST_LEAF.
// Recursion depth about log2(n / DIST_LEAF).
uint32 buildDistTree(DistSeg* seg, uint32 lo, uint32 hi, BsVector<DistNode>& nodes)
{
    // the box and the largest record of the range
    DistNode nd;
    nd.b[0] = seg[lo].b[0];
    nd.b[1] = seg[lo].b[1];
    nd.b[2] = seg[lo].b[2];
    nd.b[3] = seg[lo].b[3];
    nd.maxId = seg[lo].id;
    for (vuint32 i = lo + 1; i < hi; ++i) {
        const DistSeg& s = seg[i];
        nd.b[0] = s.b[0] < nd.b[0] ? s.b[0] : nd.b[0];
        nd.b[1] = s.b[1] > nd.b[1] ? s.b[1] : nd.b[1];
        nd.b[2] = s.b[2] < nd.b[2] ? s.b[2] : nd.b[2];
        nd.b[3] = s.b[3] > nd.b[3] ? s.b[3] : nd.b[3];
        nd.maxId = s.id > nd.maxId ? s.id : nd.maxId;
    }
    nd.lo = lo;
    nd.hi = hi;
    nd.left = MAX32;
    nd.right = MAX32;
    const uint32 at = nodes.size();
    nodes.append() = nd;
    if (hi - lo <= DIST_LEAF) {
        return at;
    }

    // halve at the median centre along the longer side
    const int64_t w = static_cast<int64_t>(nd.b[1]) - nd.b[0];
    const int64_t h = static_cast<int64_t>(nd.b[3]) - nd.b[2];
    const int k = w >= h ? 0 : 2; // the axis: its min at k, its max at k + 1
    const uint32 mid = lo + (hi - lo) / 2;
    std::nth_element(seg + lo, seg + mid, seg + hi, [k](const DistSeg& a, const DistSeg& c) {
        return static_cast<int64_t>(a.b[k]) + a.b[k + 1] < static_cast<int64_t>(c.b[k]) + c.b[k + 1];
    });
    const uint32 left = buildDistTree(seg, lo, mid, nodes);
    const uint32 right = buildDistTree(seg, mid, hi, nodes);
    nodes.access(at).left = left; // nodes may have moved: index anew
    nodes.access(at).right = right;
    return at;
}

} // namespace

uint32 GeoZone::getPortDist() const
{
    uint32 n = ports_.size();
    if (n < 2) {
        return MAX32;
    }

    // the boxes of the segments, once each
    const GeoPort* ports = ports_.start();
    BsVector<DistSeg> segs(n);
    DistSeg* seg = segs.append(n);
    for (vuint32 i = 0; i < n; ++i) {
        GeoBase::calcBBox(ports[i].p0_, ports[i].p1_, seg[i].b);
        seg[i].id = ports[i].portId_;
        seg[i].seg = i;
    }

    // a tree of the boxes; the segments end up in its leaf order
    BsVector<DistNode> nodes(2 * (n / DIST_LEAF) + 2);
    buildDistTree(seg, 0, n, nodes);
    const DistNode* node = nodes.getData(); // the root at 0

    // every segment against the segments of later records near enough to
    // lower the best distance: a node whose box lies at least the best
    // distance away holds nothing nearer, since the distance of two
    // segments is never below the gap between their boxes
    vuint32 best = MAX32;
    BsVector<unsigned int> stack(64);
    for (vuint32 i = 0; i < n && best != 0; ++i) { // 0 is the least there is
        const DistSeg& s = seg[i];
        stack.clear();
        stack.append() = 0;
        while (stack.size() != 0 && best != 0) {
            const DistNode& nd = node[stack[stack.size() - 1]];
            stack.deduct();
            if (nd.maxId <= s.id || boxGap(s.b, nd.b) >= best) {
                continue; // no later record, or nothing nearer below
            }
            if (nd.left == MAX32) {
                // a leaf: its segments of later records, one by one
                for (vuint32 j = nd.lo; j < nd.hi; ++j) {
                    if (seg[j].id > s.id) {
                        const uint32 d = segPairGap(s, seg[j], ports);
                        best = d < best ? d : best;
                    }
                }
                continue;
            }
            // the nearer child is taken first
            const uint32 gl = boxGap(s.b, node[nd.left].b);
            const uint32 gr = boxGap(s.b, node[nd.right].b);
            stack.append() = gl <= gr ? nd.right : nd.left;
            stack.append() = gl <= gr ? nd.left : nd.right;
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


// ---------------------------------------------------------------------------
// Port merging and fitting

namespace {

// A port segment keyed by the exact line it lies on: its port record, the
// line's direction (dx, dy) reduced to coprime integers and turned to point
// toward +x (toward +y when upright), the line's offset dy x - dx y, and the
// places of its ends along the direction, x dx + y dy. Two segments of one
// record lie on one line exactly when the record, direction and offset are
// equal; along the line the places grow with x (with y on an upright line).
// A segment of one point is taken as upright until it is found on a longer
// segment of its record (holdPoints), whose line it then takes.
struct SegKey {
    vuint32 id;    // portId_
    int64_t dx;    // reduced direction
    int64_t dy;
    __int128 off;  // dy x - dx y, the same for every point of the line
    __int128 lo;   // the smaller place of the two ends
    __int128 hi;   // the larger place
    vuint32 seg;   // index into the zone's ports
};

inline bool segKeyBefore(const SegKey& a, const SegKey& b)
{
    if (a.id != b.id) {
        return a.id < b.id;
    }
    if (a.dx != b.dx) {
        return a.dx < b.dx;
    }
    if (a.dy != b.dy) {
        return a.dy < b.dy;
    }
    if (a.off != b.off) {
        return a.off < b.off;
    }
    if (a.lo != b.lo) {
        return a.lo < b.lo;
    }
    if (a.hi != b.hi) {
        return a.hi < b.hi;
    }
    return a.seg < b.seg;
}

inline bool sameLine(const SegKey& a, const SegKey& b)
{
    return a.id == b.id && a.dx == b.dx && a.dy == b.dy && a.off == b.off;
}

// The place of p along the direction of line k.
inline __int128 placeOf(const GeoPoint& p, const SegKey& k)
{
    return static_cast<__int128>(p.x_) * k.dx + static_cast<__int128>(p.y_) * k.dy;
}

SegKey keyOf(const GeoPort& port, vuint32 seg)
{
    int64_t dx = static_cast<int64_t>(port.p1_.x_) - port.p0_.x_;
    int64_t dy = static_cast<int64_t>(port.p1_.y_) - port.p0_.y_;
    if (dx == 0 && dy == 0) {
        dy = 1; // one point: upright
    }
    const int64_t g = std::gcd(dx, dy);
    dx /= g;
    dy /= g;
    if (dx < 0 || (dx == 0 && dy < 0)) {
        dx = -dx;
        dy = -dy;
    }
    SegKey k;
    k.id = port.portId_;
    k.dx = dx;
    k.dy = dy;
    const __int128 s0 = placeOf(port.p0_, k);
    const __int128 s1 = placeOf(port.p1_, k);
    k.off = static_cast<__int128>(port.p0_.x_) * dy - static_cast<__int128>(port.p0_.y_) * dx;
    k.lo = s0 < s1 ? s0 : s1;
    k.hi = s0 < s1 ? s1 : s0;
    k.seg = seg;
    return k;
}

// k keyed on the line of direction (dx, dy) through its point.
void setLine(SegKey& k, const GeoPoint& p, int64_t dx, int64_t dy)
{
    k.dx = dx;
    k.dy = dy;
    k.off = static_cast<__int128>(p.x_) * dy - static_cast<__int128>(p.y_) * dx;
    k.lo = placeOf(p, k);
    k.hi = k.lo;
}

// Puts every segment of one point that lies on a longer segment of its
// record onto that segment's line, so that the sweep joins it there,
// whatever the line's direction. Of several such lines the first in key
// order (upright first) holds it. The longer segments are ordered by key
// with the highest place reached so far on each line; a point is looked up
// on each direction of its record by one binary search. k[0 .. n-1] are
// the keys of the zone's ports.
void holdPoints(const GeoPort* ports, SegKey* k, uint32 n)
{
    vuint32 nPoint = 0;
    for (vuint32 i = 0; i < n; ++i) {
        nPoint += ports[k[i].seg].p0_ == ports[k[i].seg].p1_ ? 1 : 0;
    }
    if (nPoint == 0 || nPoint == n) {
        return;
    }

    // the longer segments in key order, with the reach along each line
    BsVector<SegKey> segs(n - nPoint);
    BsVector<__int128> reach(n - nPoint);
    for (vuint32 i = 0; i < n; ++i) {
        if (!(ports[k[i].seg].p0_ == ports[k[i].seg].p1_)) {
            segs.append() = k[i];
        }
    }
    std::sort(segs.access(), segs.accessEnd(), segKeyBefore);
    for (vuint32 i = 0; i < segs.size(); ++i) {
        const bool cont = i > 0 && sameLine(segs[i - 1], segs[i]);
        reach.append() = cont && reach[i - 1] > segs[i].hi ? reach[i - 1] : segs[i].hi;
    }

    for (vuint32 i = 0; i < n; ++i) {
        const GeoPoint& p = ports[k[i].seg].p0_;
        if (!(p == ports[k[i].seg].p1_)) {
            continue;
        }
        // the directions of the point's record, one after another
        const SegKey* lo = segs.getData();
        const SegKey* hi = lo + segs.size();
        const SegKey* d = std::lower_bound(lo, hi, k[i].id, [](const SegKey& a, uint32 id) {
            return a.id < id;
        });
        while (d != hi && d->id == k[i].id) {
            SegKey probe = *d;
            setLine(probe, p, d->dx, d->dy);
            probe.hi = static_cast<__int128>(1) << 100; // past every segment at the point
            probe.seg = MAX32;
            // the last segment of the probe's line that starts at or
            // before the point holds it when the line reaches that far
            const SegKey* at = std::upper_bound(lo, hi, probe, segKeyBefore);
            if (at != lo && sameLine(at[-1], probe) && reach[static_cast<uint32>(at - lo) - 1] >= probe.lo) {
                setLine(k[i], p, d->dx, d->dy);
                break;
            }
            // on to the next direction of the record
            d = std::upper_bound(d, hi, *d, [](const SegKey& a, const SegKey& b) {
                return a.id != b.id ? a.id < b.id : a.dx != b.dx ? a.dx < b.dx : a.dy < b.dy;
            });
        }
    }
}

} // namespace

void GeoZone::mergePorts()
{
    uint32 n = ports_.size();
    if (n < 2) {
        return;
    }

    // key every segment by its record and its exact line, and order them
    // along the line
    BsVector<SegKey> keys(n);
    SegKey* k = keys.append(n);
    for (vuint32 i = 0; i < n; ++i) {
        k[i] = keyOf(ports_[i], i);
    }
    holdPoints(ports_.start(), k, n);
    std::sort(k, k + n, segKeyBefore);

    // sweep each line: a segment that starts at or before the end reached so
    // far joins the run; a run of one segment stays as written, a longer run
    // becomes one segment from its lowest to its highest place
    BsVector<GeoPort> merged(n);
    for (vuint32 i = 0; i < n;) {
        const SegKey& first = k[i];
        __int128 reach = first.hi;
        vuint32 top = first.seg;  // segment holding the highest place
        vuint32 j = i + 1;
        while (j < n && sameLine(first, k[j]) && k[j].lo <= reach) {
            if (k[j].hi > reach) {
                reach = k[j].hi;
                top = k[j].seg;
            }
            ++j;
        }
        GeoPort& out = merged.append();
        out = ports_[first.seg];
        if (j > i + 1) {
            // ends at the lowest and the highest place, in that order
            const GeoPort& a = ports_[first.seg];
            const GeoPort& b = ports_[top];
            out.p0_ = placeOf(a.p0_, first) == first.lo ? a.p0_ : a.p1_;
            out.p1_ = placeOf(b.p0_, first) == reach ? b.p0_ : b.p1_;
        }
        i = j;
    }

    ports_.setSize(0);
    for (vuint32 i = 0; i < merged.size(); ++i) {
        ports_.append(merged[i]);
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

// Whether p comes before q in x, then in y.
inline bool lexBefore(const GeoPoint& p, const GeoPoint& q)
{
    return p.x_ != q.x_ ? p.x_ < q.x_ : p.y_ < q.y_;
}

// o[0 .. n-1] = the indices of the crossings c[] of a slanted port in
// ascending x, the crossings of one x in the order of the port's line
// (ascending y on a rising line, descending on a falling one), equal
// points by their edges (e[2i], e[2i+1] is the edge of c[i]), each taken
// from its lower end in x, then y: an order that does not depend on the
// order or the sense in which the outlines were walked, unlike
// GeoBase::sortPoints' choice of key.
void orderAlong(const GeoPort& port, const BsVector<GeoPoint>& c,
                const BsVector<GeoPoint>& e, vuint32* o)
{
    const bool rising = (port.p1_.x_ > port.p0_.x_) == (port.p1_.y_ > port.p0_.y_);
    const uint32 n = c.size();
    for (vuint32 i = 0; i < n; ++i) {
        o[i] = i;
    }
    std::stable_sort(o, o + n, [&c, &e, rising](vuint32 i, vuint32 j) {
        const GeoPoint& a = c[i];
        const GeoPoint& b = c[j];
        if (a.x_ != b.x_) {
            return a.x_ < b.x_;
        }
        if (a.y_ != b.y_) {
            return rising ? a.y_ < b.y_ : a.y_ > b.y_;
        }
        const bool si = lexBefore(e[2 * i + 1], e[2 * i]);
        const bool sj = lexBefore(e[2 * j + 1], e[2 * j]);
        const GeoPoint& i0 = e[2 * i + (si ? 1 : 0)];
        const GeoPoint& i1 = e[2 * i + (si ? 0 : 1)];
        const GeoPoint& j0 = e[2 * j + (sj ? 1 : 0)];
        const GeoPoint& j1 = e[2 * j + (sj ? 0 : 1)];
        return !(i0 == j0) ? lexBefore(i0, j0) : lexBefore(i1, j1);
    });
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
    return ha != hb ? ha < hb : GeoBase::cross64(a.x, a.y, b.x, b.y) > 0;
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

// The effective length of a port cut to the crossings a and b, whose walls
// (wa, wb) are the edges bounding the conductor at each end, left of the
// port's line and then right of it (four points each). The conductor on
// one side spans from a to b between the walls of that side; its width is
// the smaller of the distances from each end to the other end's wall
// (GeoBase::getPointLineDist). The port measures the wider side: an end
// where the line passes through an outline vertex has one wall per side,
// and the narrow side there may be a sliver that the port cuts off a corner
// of the conductor. An end inside an edge has that edge on both sides, so
// a port with neither end at a vertex measures the smaller of its two
// distances. Walls of two distinct points (getPointLineDist); no rounding
// but getPointLineDist's own.
uint32 widthAcross(const GeoPoint& a, const GeoPoint& b, const GeoPoint* wa, const GeoPoint* wb)
{
    vuint32 best = 0;
    for (int side = 0; side < 2; ++side) {
        const uint32 lenA = GeoBase::getPointLineDist(a, wb[2 * side], wb[2 * side + 1]);
        const uint32 lenB = GeoBase::getPointLineDist(b, wa[2 * side], wa[2 * side + 1]);
        const uint32 len = lenA < lenB ? lenA : lenB;
        best = len > best ? len : best;
    }
    return best;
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
            const int64_t ss = GeoBase::cross64(dx, dy, sx, sy); // side of vs
            const int64_t se = GeoBase::cross64(dx, dy, ex, ey); // side of ve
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
                    int64_t num = GeoBase::cross64(sx, sy, ux, uy);
                    int64_t den = GeoBase::cross64(dx, dy, ux, uy);
                    if (den < 0) {
                        num = -num;
                        den = -den;
                    }
                    const GeoPoint c(
                        GeoBase::nearestQuot(static_cast<__int128>(a.x_) * den +
                                        static_cast<__int128>(dx) * num, den),
                        GeoBase::nearestQuot(static_cast<__int128>(a.y_) * den +
                                        static_cast<__int128>(dy) * num, den));
                    s.cross.append() = {num, den, c};
                }
            }
            // a vertex on the segment whose two edges leave the line on
            // one side touches the line without crossing it
            if (ss == 0 && onSegment(ps)) {
                const int64_t sp = GeoBase::cross64(dx, dy, static_cast<int64_t>(vp.x_) - a.x_,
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
        BsVector<GeoPoint> walls(16);  // per crossing: the edge bounding the
                                       // conductor left of the port's line,
                                       // then the one right of it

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
                const GeoPoint& vp = v[i > 0 ? i - 1 : n - 1];
                const int sideS = GeoBase::orient(port.p0_, port.p1_, vs);
                const int sideE = GeoBase::orient(port.p0_, port.p1_, ve);
                const int sideP = GeoBase::orient(port.p0_, port.p1_, vp);
                if (c == vs && sideE == 0) {
                    edges.append() = vp;
                } else {
                    edges.append() = ve;
                }
                // where the line passes through the vertex vs, each side of
                // it is bounded by the one of the two edges at vs that lies
                // on that side, whichever way the outline runs; elsewhere
                // the one edge bounds both sides
                if (sideS == 0 && sideE != 0 && sideP != 0 && sideE != sideP) {
                    const bool endLeft = sideE > 0;
                    walls.append() = endLeft ? vs : vp;
                    walls.append() = endLeft ? ve : vs;
                    walls.append() = endLeft ? vp : vs;
                    walls.append() = endLeft ? vs : ve;
                } else {
                    const uint32 e = edges.size() - 2;
                    for (int side = 0; side < 2; ++side) {
                        walls.append() = edges[e];
                        walls.append() = edges[e + 1];
                    }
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
            if (port.isSlant()) {
                orderAlong(port, crosses, edges, o);
            } else {
                GeoBase::sortPoints(crosses.getData(), o, nc);
            }
            uint32 f = o[0];
            uint32 l = o[nc - 1];
            const GeoPoint first = crosses[f];
            const GeoPoint last = crosses[l];
            if (first == last) {
                alongLine = true; // rounding put both ends on one point
            } else {
                port.p0_ = first;
                port.p1_ = last;
                effPortLen_.append() = widthAcross(first, last, &walls[4 * f], &walls[4 * l]);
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
        const __int128 area = GeoBase::twiceArea(v, n);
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
            const int64_t c = GeoBase::cross64(toS.x, toS.y, toE.x, toE.y);
            if (c == 0 && GeoBase::withinSegment(p, vs, ve)) {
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
