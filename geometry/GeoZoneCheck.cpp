// GeoZone outline check: whether a point lies inside one polygon, and
// whether the zone's polygons cross or, near each other, run in opposite
// senses.
//
// The check sweeps the edges of one polygon at a time along x, keeping the
// edges that the sweep line meets in a tree ordered from below (64 bytes
// per edge of the largest polygon, kept for the whole check), and keeps the
// box of every polygon (40 bytes each); where both senses occur it puts the
// boxes of the more frequent sense into a tree of boxes (40 bytes per node,
// about one per 15 boxes), and indexes the edges of every polygon it
// compares, once per check, in a tree of boxes: 20 bytes per edge, 16 per
// tree node (about one per 15 edges) and 9 per polygon of the zone, taken
// at once and written only for the polygons compared.
#include "geometry/GeoZone.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <limits>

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

namespace {


// Whether the segments a-b and c-d cross at a point inside both.
bool crossProperly(const GeoPoint& a, const GeoPoint& b, const GeoPoint& c,
                   const GeoPoint& d)
{
    return GeoBase::orient(a, b, c) * GeoBase::orient(a, b, d) < 0 &&
           GeoBase::orient(c, d, a) * GeoBase::orient(c, d, b) < 0;
}

// One edge of an outline for the crossing sweep of checkPolys: its ends in
// order of x, then of y (an upright edge runs upward), and its index in the
// outline.
struct SweepEdge {
    int64_t x0, y0, x1, y1;
    uint32_t id;
};

// Numerator of the height of the edge e (x0 < x1) at x, over x1 - x0.
// Exact in 128 bits for 32-bit coordinates.
__int128 heightAt(const SweepEdge& e, int64_t x)
{
    return static_cast<__int128>(e.y0) * (e.x1 - x) + static_cast<__int128>(e.y1) * (x - e.x0);
}

// Whether the edge a lies below the edge b just right of x, both spanning
// x (x0 <= x < x1): lower at x, or as high with the smaller slope, or along
// one line with the smaller slot. A strict total order on the edges that
// span x; exact in 128 bits.
bool belowAt(const SweepEdge* edge, uint32 a, uint32 b, int64_t x)
{
    const SweepEdge& ea = edge[a];
    const SweepEdge& eb = edge[b];
    const int64_t da = ea.x1 - ea.x0;
    const int64_t db = eb.x1 - eb.x0;
    const __int128 ha = heightAt(ea, x) * db; // heights over da * db
    const __int128 hb = heightAt(eb, x) * da;
    if (ha != hb) {
        return ha < hb;
    }
    const __int128 sa = static_cast<__int128>(ea.y1 - ea.y0) * db; // slopes over da * db
    const __int128 sb = static_cast<__int128>(eb.y1 - eb.y0) * da;
    if (sa != sb) {
        return sa < sb;
    }
    return a < b;
}

// The edges that the sweep line meets, in order from below, as a treap: a
// tree in that order whose every node has a smaller priority than its
// children. Every edge slot is its own node, its priority a fixed mix of
// the slot, so that the tree has the depth of a random one (expected
// O(log n)) in whatever order the edges enter. Workspace: 12 bytes per slot.
class SweepOrder {
public:
    static constexpr uint32 NONE = MAX_UINT32;

    SweepOrder() : root_(NONE) {}

    // Empties the order and makes room for slots 0 .. n-1; the storage only
    // grows.
    void reset(uint32 n)
    {
        left_.setSize(n);
        right_.setSize(n);
        up_.setSize(n);
        root_ = NONE;
    }

    // Puts slot s, not in the order, into it: below every slot t with
    // below(s, t), above the others. below must agree with the order.
    template <class Below>
    void insert(uint32 s, Below below)
    {
        left_[s] = NONE;
        right_[s] = NONE;
        up_[s] = NONE;
        if (root_ == NONE) {
            root_ = s;
            return;
        }
        // down to a free leaf, then up while the priority is smaller
        for (vuint32 t = root_;;) {
            uint32_t& child = below(s, t) ? left_[t] : right_[t];
            if (child == NONE) {
                child = s;
                up_[s] = t;
                break;
            }
            t = child;
        }
        while (up_[s] != NONE && priority(s) < priority(up_[s])) {
            rotateUp(s);
        }
    }

    // Takes slot s, in the order, out of it.
    void erase(uint32 s)
    {
        // down to a leaf, below the child of the smaller priority
        while (left_[s] != NONE || right_[s] != NONE) {
            uint32 l = left_[s];
            uint32 r = right_[s];
            rotateUp(r == NONE || (l != NONE && priority(l) < priority(r)) ? l : r);
        }
        uint32 p = up_[s];
        if (p == NONE) {
            root_ = NONE;
        } else {
            (left_[p] == s ? left_[p] : right_[p]) = NONE;
        }
    }

    // The slot just below s, or just above it, in the order; NONE at the
    // bottom or the top.
    uint32 below(uint32 s) const { return neighbour(s, left_, right_); }
    uint32 above(uint32 s) const { return neighbour(s, right_, left_); }

    // The lowest slot t with over(t), NONE when there is none; over must be
    // false up to some slot of the order and true from there.
    template <class Over>
    uint32 lowest(Over over) const
    {
        vuint32 best = NONE;
        for (vuint32 t = root_; t != NONE;) {
            if (over(t)) {
                best = t;
                t = left_[t];
            } else {
                t = right_[t];
            }
        }
        return best;
    }

private:
    SweepOrder(const SweepOrder&);
    SweepOrder& operator=(const SweepOrder&);

    // A fixed mix of the slot, one to one on 32 bits: no two slots tie.
    static uint32 priority(uint32 s)
    {
        vuint32 h = s * 0x9E3779B1u;
        h ^= h >> 15;
        h *= 0x85EBCA77u;
        h ^= h >> 13;
        return h;
    }

    // Lifts s above its parent, keeping the order.
    void rotateUp(uint32 s)
    {
        uint32 p = up_[s];
        uint32 g = up_[p];
        if (left_[p] == s) {
            left_[p] = right_[s];
            if (right_[s] != NONE) {
                up_[right_[s]] = p;
            }
            right_[s] = p;
        } else {
            right_[p] = left_[s];
            if (left_[s] != NONE) {
                up_[left_[s]] = p;
            }
            left_[s] = p;
        }
        up_[p] = s;
        up_[s] = g;
        if (g == NONE) {
            root_ = s;
        } else {
            (left_[g] == p ? left_[g] : right_[g]) = s;
        }
    }

    // The neighbour of s on the side of near: the farthest node toward far
    // in s's near subtree, or else the first ancestor that s lies on the
    // far side of.
    uint32 neighbour(uint32 s, const BsArray<uint32_t>& near,
                     const BsArray<uint32_t>& far) const
    {
        vuint32 t = near[s];
        if (t != NONE) {
            while (far[t] != NONE) {
                t = far[t];
            }
            return t;
        }
        t = s;
        while (up_[t] != NONE && near[up_[t]] == t) {
            t = up_[t];
        }
        return up_[t];
    }

    BsArray<uint32_t> left_;  // per slot: the root of the slots below it, or NONE
    BsArray<uint32_t> right_; // per slot: the root of the slots above it, or NONE
    BsArray<uint32_t> up_;    // per slot: its parent, NONE at the root
    vuint32 root_;            // NONE while the order is empty
};

// One event of the sweep: x (offset to be unsigned) in the upper 32 bits,
// the edge's slot in the lower, so that the keys ascend by x.
uint64_t eventKey(int x, uint32 slot)
{
    return (static_cast<uint64_t>(static_cast<int64_t>(x) - MIN_INT32) << 32) | slot;
}

// The crossing test of checkPolys on one outline at a time, with its
// workspace kept from one outline to the next (it only grows): 40 bytes per
// edge for the edges, 24 for the three event lists and 12 for the order.
class CrossSweep {
public:
    CrossSweep() {}

    // Whether two edges of the closed outline v[0 .. n-1], n >= 1, cross
    // properly (crossProperly): touching, shared ends and edges along one
    // line do not count. Decides as testing every pair of edges would, in
    // O(n log n) time. Exact for 32-bit coordinates within 2^31 of each
    // other (the range of crossProperly).
    bool edgesCross(const GeoPoint* v, uint32 n);

private:
    CrossSweep(const CrossSweep&);
    CrossSweep& operator=(const CrossSweep&);

    BsArray<SweepEdge> edge_;  // the edges of one point left out, in outline order
    // events, each an x and a slot in one key (see eventKey), ascending
    BsArray<uint64_t> starts_;  // x0 of the edges not upright
    BsArray<uint64_t> ends_;    // x1 of the same edges
    BsArray<uint64_t> upright_; // x of the upright edges
    SweepOrder order_;
};

// A sweep along x keeps the edges that span the sweep line in their order
// from below. Until two edges cross, that order holds between events, and
// every pair of neighbours is tested when it becomes one (an edge enters or
// leaves). Let two edges cross first at p: every edge between them just
// left of p passes through p, and once those that end at p's x have left,
// two neighbours among the rest cross at p. So the ends at one x leave
// first; then an upright edge at that x crosses exactly the edges that pass
// its x strictly inside them at a height strictly inside it, among which
// the lowest edge above its lower end is the one to test; then the edges
// that start at that x enter, ordered just right of it. An edge of one
// point crosses nothing and is left out.
bool CrossSweep::edgesCross(const GeoPoint* v, uint32 n)
{
    // the edges, ends ordered; upright edges and the others apart
    edge_.setSize(n);
    starts_.setSize(n);
    ends_.setSize(n);
    upright_.setSize(n);
    SweepEdge* edge = edge_.start();
    uint64_t* starts = starts_.start();
    uint64_t* ends = ends_.start();
    uint64_t* upright = upright_.start();
    vuint32 numEdge = 0;
    vuint32 numSloped = 0;
    vuint32 numUpright = 0;
    for (vuint32 i = 0; i < n; ++i) {
        const GeoPoint& a = v[i];
        const GeoPoint& b = v[i + 1 < n ? i + 1 : 0];
        if (a.x_ == b.x_ && a.y_ == b.y_) {
            continue;
        }
        cbool aFirst = a.x_ < b.x_ || (a.x_ == b.x_ && a.y_ < b.y_);
        const GeoPoint& p = aFirst ? a : b;
        const GeoPoint& q = aFirst ? b : a;
        edge[numEdge] = {p.x_, p.y_, q.x_, q.y_, i};
        if (p.x_ == q.x_) {
            upright[numUpright++] = eventKey(p.x_, numEdge);
        } else {
            starts[numSloped] = eventKey(p.x_, numEdge);
            ends[numSloped] = eventKey(q.x_, numEdge);
            ++numSloped;
        }
        ++numEdge;
    }
    std::sort(starts, starts + numSloped);
    std::sort(ends, ends + numSloped);
    std::sort(upright, upright + numUpright);
    const SweepEdge* e = edge;

    auto cross = [v, n, e](uint32 a, uint32 b) {
        uint32 i = e[a].id;
        uint32 j = e[b].id;
        return crossProperly(v[i], v[i + 1 < n ? i + 1 : 0], v[j], v[j + 1 < n ? j + 1 : 0]);
    };
    constexpr uint32 NONE = SweepOrder::NONE;
    SweepOrder& order = order_;
    order.reset(numEdge);
    vuint32 s = 0; // next edge to enter
    vuint32 f = 0; // next edge to leave
    vuint32 u = 0; // next upright edge
    while (f < numSloped) {
        uint64_t at = ends[f] >> 32; // x of the next events, offset as in eventKey
        if (s < numSloped) {
            at = std::min(at, starts[s] >> 32);
        }
        if (u < numUpright) {
            at = std::min(at, upright[u] >> 32);
        }
        const int64_t x = static_cast<int64_t>(at) + MIN_INT32;

        // the edges that end at x leave; their neighbours meet
        for (; f < numSloped && ends[f] >> 32 == at; ++f) {
            uint32 k = static_cast<uint32_t>(ends[f]);
            uint32 lo = order.below(k);
            uint32 hi = order.above(k);
            if (lo != NONE && hi != NONE && cross(lo, hi)) {
                return true;
            }
            order.erase(k);
        }

        // the upright edges at x against the lowest edge above their lower end
        for (; u < numUpright && upright[u] >> 32 == at; ++u) {
            uint32 k = static_cast<uint32_t>(upright[u]);
            const int64_t y0 = e[k].y0;
            uint32 t = order.lowest([e, x, y0](uint32 t) {
                return heightAt(e[t], x) > static_cast<__int128>(y0) * (e[t].x1 - e[t].x0);
            });
            if (t != NONE && cross(t, k)) {
                return true;
            }
        }

        // the edges that start at x enter, against their new neighbours
        for (; s < numSloped && starts[s] >> 32 == at; ++s) {
            uint32 k = static_cast<uint32_t>(starts[s]);
            order.insert(k, [e, x](uint32 a, uint32 b) { return belowAt(e, a, b, x); });
            uint32 lo = order.below(k);
            uint32 hi = order.above(k);
            if ((lo != NONE && cross(lo, k)) || (hi != NONE && cross(k, hi))) {
                return true;
            }
        }
    }
    return false;
}

// One polygon box for the check of opposite senses.
struct SweepBox {
    int64_t x0, x1, y0, y1;
    uint32_t id;   // polygon index
    int sense;     // polygon sense
};

// Orders box[0 .. n-1] for a packed tree of fan boxes to a leaf: in slices
// of about sqrt(leaves) leaves by the middle of their x range, each slice by
// the middle of the y range. Any type with x0, x1, y0, y1 of at most 32 bits
// of range each (the sums are taken in 64 bits). std::sort, not stable:
// boxes of equal middles keep no set order.
template <class Box>
void sortInSlices(Box* box, uint64_t n, uint64_t fan)
{
    std::sort(box, box + n, [](const Box& a, const Box& b) {
        return int64_t(a.x0) + a.x1 < int64_t(b.x0) + b.x1;
    });
    uint64_t leaves = n / fan + (n % fan != 0);
    uint64_t slices = 1;
    while (slices * slices < leaves) {
        ++slices;
    }
    uint64_t perSlice = slices * fan;
    for (uint64_t s = 0; s < n; s += perSlice) {
        std::sort(box + s, box + std::min<uint64_t>(n, s + perSlice),
                  [](const Box& a, const Box& b) {
                      return int64_t(a.y0) + a.y1 < int64_t(b.y0) + b.y1;
                  });
    }
}

// A packed tree of boxes: TREE_FAN leaves to a node, each higher node
// holding the box of TREE_FAN nodes below it, the levels stored lowest
// first in one array. Leaves ordered by sortInSlices make a node cover
// boxes that lie together. Leaf and node types have the fields x0, x1, y0,
// y1 (a leaf also id).
constexpr uint32 TREE_FAN = 16;   // children per node
constexpr uint32 TREE_LEVELS = 8; // TREE_FAN^TREE_LEVELS >= 2^32 leaves

// The nodes above n >= 1 leaves; the size of every level, lowest first,
// into size[0 .. *levels - 1] when size is given.
uint32 treeNodes(uint32 n, uint32_t* size = nullptr, uint32_t* levels = nullptr)
{
    vuint32 total = 0;
    vuint32 m = n;
    vuint32 level = 0;
    do {
        m = m / TREE_FAN + (m % TREE_FAN != 0);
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

// Writes the treeNodes(n) node boxes above leaf[0 .. n-1] into node, the
// lowest level from the leaves, each higher level from the one below.
template <class Leaf, class Node>
void buildTree(const Leaf* leaf, uint32 n, Node* node)
{
    uint32_t size[TREE_LEVELS];
    uint32_t levels;
    treeNodes(n, size, &levels);
    vuint32 below = 0; // first node of the level below
    vuint32 at = 0;    // first node of this level
    for (vuint32 level = 0; level < levels; ++level) {
        uint32 numBelow = level == 0 ? n : size[level - 1];
        for (vuint32 k = 0; k < size[level]; ++k) {
            Node box{};
            box.x0 = std::numeric_limits<decltype(box.x0)>::max();
            box.x1 = std::numeric_limits<decltype(box.x1)>::min();
            box.y0 = std::numeric_limits<decltype(box.y0)>::max();
            box.y1 = std::numeric_limits<decltype(box.y1)>::min();
            auto fold = [&box](const auto& b) {
                box.x0 = std::min<decltype(box.x0)>(box.x0, b.x0);
                box.x1 = std::max<decltype(box.x1)>(box.x1, b.x1);
                box.y0 = std::min<decltype(box.y0)>(box.y0, b.y0);
                box.y1 = std::max<decltype(box.y1)>(box.y1, b.y1);
            };
            uint32 end = std::min<uint64_t>(numBelow, (k + 1ull) * TREE_FAN);
            for (vuint32 c = k * TREE_FAN; c < end; ++c) {
                if (level == 0) {
                    fold(leaf[c]);
                } else {
                    fold(node[below + c]);
                }
            }
            node[at + k] = box;
        }
        below = at;
        at += size[level];
    }
}

// Calls visit(id) for every leaf of the tree over leaf[0 .. n-1] (nodes in
// node, as buildTree wrote them) whose box meets the closed box [x0, x1] x
// [y0, y1], in no set order, until visit returns true; returns whether it
// did.
template <class Leaf, class Node, class Visit>
bool queryTree(const Leaf* leaf, uint32 n, const Node* node, int64_t x0, int64_t x1,
               int64_t y0, int64_t y1, Visit visit)
{
    uint32_t size[TREE_LEVELS];
    uint32_t first[TREE_LEVELS]; // first node of each level
    uint32_t levels;
    treeNodes(n, size, &levels);
    first[0] = 0;
    for (vuint32 level = 1; level < levels; ++level) {
        first[level] = first[level - 1] + size[level - 1];
    }
    auto meets = [x0, x1, y0, y1](const auto& b) {
        return b.x1 >= x0 && b.x0 <= x1 && b.y1 >= y0 && b.y0 <= y1;
    };

    // depth first from the root; each node pushes at most TREE_FAN children
    uint32_t stackLevel[TREE_LEVELS * TREE_FAN];
    uint32_t stackNode[TREE_LEVELS * TREE_FAN];
    stackLevel[0] = levels - 1; // the root
    stackNode[0] = 0;
    vuint32 top = 1;
    while (top > 0) {
        --top;
        uint32 level = stackLevel[top];
        uint32 k = stackNode[top];
        if (!meets(node[first[level] + k])) {
            continue;
        }
        if (level == 0) {
            uint32 end = std::min<uint64_t>(n, (k + 1ull) * TREE_FAN);
            for (vuint32 c = k * TREE_FAN; c < end; ++c) {
                if (meets(leaf[c]) && visit(leaf[c].id)) {
                    return true;
                }
            }
            continue;
        }
        uint32 end = std::min<uint64_t>(size[level - 1], (k + 1ull) * TREE_FAN);
        for (vuint32 c = k * TREE_FAN; c < end; ++c) {
            stackLevel[top] = level - 1;
            stackNode[top] = c;
            ++top;
        }
    }
    return false;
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

// The boxes of the polygons of one sense, in a packed tree (see buildTree)
// for the check of opposite senses. A query visits the nodes whose box
// meets its own, so a polygon is compared only with the polygons of the
// other sense around it, however the polygons line up. Workspace: the
// boxes are reordered in place; 40 bytes per node, about one node per 15
// boxes.
class SenseTree {
public:
    // Indexes box[0 .. n-1], n >= 1, which it reorders and keeps by pointer.
    SenseTree(SweepBox* box, uint32 n) : box_(box), n_(n)
    {
        sortInSlices(box, n, TREE_FAN);
        nodes_.setSize(treeNodes(n));
        buildTree(box, n, nodes_.start());
    }

    // Calls visit(id) for every indexed box that meets q widened by gap on
    // every side (closed), in no set order, until visit returns true;
    // returns whether it did.
    template <class Visit>
    bool query(const SweepBox& q, int64_t gap, Visit visit) const
    {
        return queryTree(box_, n_, nodes_.start(), q.x0 - gap, q.x1 + gap, q.y0 - gap,
                         q.y1 + gap, visit);
    }

private:
    SenseTree(const SenseTree&);
    SenseTree& operator=(const SenseTree&);

    const SweepBox* box_;     // the indexed boxes, n_ of them
    uint32 n_;
    BsArray<SweepBox> nodes_; // treeNodes(n_) nodes, the lowest level first
};

} // namespace

// The edges of the polygons that the check of opposite senses compares: one
// packed tree of edge boxes per polygon, built on the polygon's first use
// and kept for the rest of the check (see buildTree): a node covers edges
// that lie together, and a long edge widens only the nodes above its own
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

    struct Entry {
        int x0, x1, y0, y1; // box of the edge
        uint32_t id;        // edge index in its polygon
    };
    struct Node {
        int x0, x1, y0, y1; // box of the node's edges
    };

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
    BsArray<Node> nodes_;          // treeNodes(n) per polygon of n edges
};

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
        numNode += treeNodes(zone.polys_[g].num_);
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
    Node* node = nodes_.start() + nodeStart_[g];  // treeNodes(n) nodes

    // one entry per edge
    for (vuint32 i = 0; i < n; ++i) {
        const GeoPoint& a = v[i];
        const GeoPoint& b = v[i + 1 < n ? i + 1 : 0];
        e[i] = {std::min(a.x_, b.x_), std::max(a.x_, b.x_),
                std::min(a.y_, b.y_), std::max(a.y_, b.y_), i};
    }

    sortInSlices(e, n, TREE_FAN);
    buildTree(e, n, node);
    built_[g] = 1;
}

template <class Visit>
bool GeoZone::EdgeIndex::query(uint32 g, int64_t x0, int64_t x1, int64_t y0,
                               int64_t y1, Visit visit)
{
    if (built_[g] == 0) {
        build(g);
    }
    return queryTree(entries_.start() + entryStart_[g], zone_.polys_[g].num_,
                     nodes_.start() + nodeStart_[g], x0, x1, y0, y1, visit);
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
            int o = GeoBase::orient(l, r, p);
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
    const Node& box = nodes_[nodeStart_[h] + treeNodes(n) - 1]; // the root
    if (p.x_ < box.x0 || p.x_ >= box.x1 || p.y_ < box.y0 || p.y_ >= box.y1) {
        return false;
    }
    if (n <= TREE_FAN) {
        return zone_.checkInside(p, h);
    }

    // rays in turn, each given a growing number of edges to look at, until
    // one gets through: a ray along a comb's teeth costs what it crosses
    int dirs = gap >= 1 ? 4 : 2;
    for (vuint32 limit = 4 * TREE_FAN;; limit = limit > n / 4 ? n : 4 * limit) {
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
    CrossSweep sweep;                         // the edges of one polygon
    vuint32 numSense[2] = {0, 0};

    for (vuint32 g = 0; g < polys_.size(); ++g) {
        const GeoPoly& poly = polys_[g];
        const GeoPoint* v = pts + poly.start_;
        uint32 n = poly.num_;

        // the sense
        const __int128 area = GeoBase::twiceArea(v, n);

        // edges that cross
        if (sweep.edgesCross(v, n)) {
            return GEO_POLY_SELF_CROSSING;
        }
        SweepBox box = {MAX_INT32, MIN_INT32, MAX_INT32, MIN_INT32, g, 0};
        for (vuint32 i = 0; i < n; ++i) {
            const GeoPoint& a = v[i];
            box.x0 = std::min<int64_t>(box.x0, a.x_);
            box.x1 = std::max<int64_t>(box.x1, a.x_);
            box.y0 = std::min<int64_t>(box.y0, a.y_);
            box.y1 = std::max<int64_t>(box.y1, a.y_);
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
    // pairs of opposite sense whose boxes, widened by gap, overlap or
    // touch; then their outlines decide (the outcome does not depend on the
    // order in which pairs are tried). The boxes of the more frequent sense
    // go into a tree, each box of the other sense asks it.
    const int many = numSense[1] > numSense[0] ? 1 : 0;
    SweepBox* b = boxes.access();
    SweepBox* mid = std::partition(b, boxes.accessEnd(), [many](const SweepBox& x) {
        return x.sense == many;
    });
    SenseTree tree(b, static_cast<uint32_t>(mid - b));
    EdgeIndex index(*this);
    for (const SweepBox* q = mid; q < boxes.getEnd(); ++q) {
        if (tree.query(*q, gap, [&](uint32 id) { return polysNear(q->id, id, gap, index); })) {
            return GEO_POLYS_OPPOSITE_SENSE;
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
