// FdmTrapSweep: the trapezoid sweep (see the header for what it measures,
// its cost, its workspace and its range).
//
// Exactness: every coordinate lies within 2^30 of the cell's lower-left
// corner, so an edge's x at an integer height is a quotient of a numerator
// below 2^61 and its height below 2^30, compared by cross-multiplying in
// 128 bits, and a crossing height is a quotient of a numerator below 2^92
// and a denominator below 2^61, compared by cross-multiplying in 128 bits
// where both numerators fit in 64 bits, else by whole parts first and then
// the remainders cross-multiplied. Areas are doubles: a gap's trapezoid
// from the x of its two edges where it opened and where it closed, added
// with the gap's conductivities summed in ascending class order.
#include "fdm/FdmTrapSweep.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "geometry/GeoBase.h"
#include "geometry/GeoZone.h"

namespace {

// Sign of x_e(y) - x for the edge e (members xa_, ya_, xb_, yb_, ya_ <
// yb_) at the integer height y, exact.
template <class Edge>
int compareXTo(const Edge& e, int x, int y)
{
    const __int128 h = static_cast<int64_t>(e.yb_) - e.ya_;
    const __int128 d = e.xa_ * h + (static_cast<__int128>(e.xb_) - e.xa_) * (static_cast<int64_t>(y) - e.ya_)
                       - x * h;
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// Floor of n / d, d > 0.
__int128 floorDiv(__int128 n, int64_t d)
{
    __int128 q = n / d;
    if (q * d != n && n < 0) {
        --q;
    }
    return q;
}

// Sign of n1 / d1 - n2 / d2 for d1, d2 > 0, exact for |n| below 2^126 and
// d below 2^62: numerators of 64 bits cross-multiplied, others by whole
// parts first, then the remainders cross-multiplied.
int compareHeight(__int128 n1, int64_t d1, __int128 n2, int64_t d2)
{
    // numerators of 64 bits: the cross products lie below 2^126
    if (n1 == static_cast<int64_t>(n1) && n2 == static_cast<int64_t>(n2)) {
        const __int128 a = static_cast<__int128>(static_cast<int64_t>(n1)) * d2;
        const __int128 b = static_cast<__int128>(static_cast<int64_t>(n2)) * d1;
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const __int128 q1 = floorDiv(n1, d1);
    const __int128 q2 = floorDiv(n2, d2);
    if (q1 != q2) {
        return q1 < q2 ? -1 : 1;
    }
    const __int128 a = (n1 - q1 * d1) * d2;  // both remainders below their d
    const __int128 b = (n2 - q2 * d2) * d1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Number of significant bits of a > 0.
int bitLength(unsigned __int128 a)
{
    const uint64_t hi = static_cast<uint64_t>(a >> 64);
    return hi != 0 ? 128 - __builtin_clzll(hi) : 64 - __builtin_clzll(static_cast<uint64_t>(a));
}

}  // namespace

FdmTrapSweep::FdmTrapSweep()
    : classEps_(0), classZone_(0), numClass_(0), classTable_(0), edges_(0), pool_(nullptr),
      poolSize_(0), poolCap_(0), live_(0), nodes_(0), starts_(0), ends_(0), levels_(0),
      events_(0), marked_(0), root_(MAX32),
      seed_(1), g_(0.0), gu_{0.0, 0.0}, whole_(true)
{
}

FdmTrapSweep::~FdmTrapSweep()
{
    delete[] pool_;
}

double FdmTrapSweep::toDouble(__int128 num, int64_t den)
{
    if (num == 0) {
        return 0.0;
    }
    // the quotient of |num| shifted up to 125 or 126 bits has at least 62
    // bits, so its last bit and the sticky bit of a remainder lie below
    // the 53 bits kept: converting it rounds once, and the scaling back by
    // a power of two is exact
    const bool negative = num < 0;
    const unsigned __int128 a = negative ? -static_cast<unsigned __int128>(num)
                                         : static_cast<unsigned __int128>(num);
    const int shift = 126 - bitLength(a);
    const unsigned __int128 s = a << shift;
    const unsigned __int128 d = static_cast<unsigned __int128>(den);
    const unsigned __int128 q = s / d;
    const unsigned __int128 sticky = s - q * d != 0 ? 1 : 0;
    cdouble r = std::ldexp(static_cast<double>((q << 1) | sticky), -(shift + 1));
    return negative ? -r : r;
}

uint32 FdmTrapSweep::findClass(unsigned char zone, double eps)
{
    // the first class of that zone and conductivity, in the order met,
    // found in a hash table of linear probing; 0 and -0 hash alike, as they
    // compare equal, and a NaN equals none, so it makes a class of its own
    const double key = eps == 0.0 ? 0.0 : eps;
    uint64_t bits;
    std::memcpy(&bits, &key, sizeof(bits));
    bits = (bits ^ (bits >> 29) ^ zone) * 0x9E3779B97F4A7C15ull;
    const uint32 mask = classTable_.size() - 1;  // size a power of two
    vuint32* table = classTable_.access();
    const double* classEps = classEps_.getData();
    const unsigned char* classZone = classZone_.getData();
    vuint32 slot = static_cast<uint32_t>(bits >> 32) & mask;
    while (table[slot] != MAX32) {
        const uint32 c = table[slot];
        if (classZone[c] == zone && classEps[c] == eps) {
            return c;
        }
        slot = (slot + 1) & mask;
    }
    table[slot] = numClass_;
    classEps_.append() = eps;
    classZone_.append() = zone;
    return numClass_++;
}

void FdmTrapSweep::addZone(const GeoZone& cell, unsigned char zone, int ox, int oy)
{
    const GeoPoint* pts = cell.getPoints();
    uint32 numPoly = cell.getNumPoly();
    for (vuint32 g = 0; g < numPoly; ++g) {
        const GeoPoly& poly = cell.getPoly(g);
        const uint32 c = findClass(zone, poly.eps_);

        // its sense: the inside lies left of a counter-clockwise edge
        const GeoPoint* v = pts + poly.start_;
        uint32 n = poly.num_;
        const __int128 area2 = GeoBase::twiceArea(v, n);
        const int sense = area2 > 0 ? 1 : (area2 < 0 ? -1 : 0);
        for (vuint32 i = 0; i < n; ++i) {
            const GeoPoint& p = v[i];
            const GeoPoint& q = v[i + 1 < n ? i + 1 : 0];
            // the range that the exact comparisons rely on
            assert(static_cast<int64_t>(p.x_) - ox <= RANGE && static_cast<int64_t>(p.x_) - ox >= -RANGE
                   && static_cast<int64_t>(p.y_) - oy <= RANGE
                   && static_cast<int64_t>(p.y_) - oy >= -RANGE);
            if (p.y_ == q.y_) {
                if (p.x_ != q.x_) {
                    Level& l = levels_.append();
                    l.y_ = p.y_ - oy;
                    l.x0_ = (p.x_ < q.x_ ? p.x_ : q.x_) - ox;
                    l.x1_ = (p.x_ < q.x_ ? q.x_ : p.x_) - ox;
                }
                continue;
            }
            cbool up = p.y_ < q.y_;
            Edge& e = edges_.append();
            e.xa_ = (up ? p.x_ : q.x_) - ox;
            e.ya_ = (up ? p.y_ : q.y_) - oy;
            e.xb_ = (up ? q.x_ : p.x_) - ox;
            e.yb_ = (up ? q.y_ : p.y_) - oy;
            e.node_ = MAX32;
            e.right_ = MAX32;
            e.class_ = c;
            e.delta_ = up ? -sense : sense;  // rising: inside on the left
            e.inStatus_ = 0;
            e.marked_ = 0;
            e.open_ = 0;
            e.cover_ = NO_COVER;
            e.numCover_ = 0;
            e.coverRoom_ = 0;
        }
    }
}

bool FdmTrapSweep::measure(const GeoZone& top, const GeoZone* const* under, double& g,
                           double* gu)
{
    // an empty hash table of at least twice the polygons: at most half full
    const uint32 numPoly = top.getNumPoly() + under[0]->getNumPoly() + under[1]->getNumPoly();
    vuint32 tableSize = 8;
    while (tableSize < 2 * static_cast<uint64_t>(numPoly)) {
        tableSize *= 2;
    }
    classTable_.clear();
    vuint32* table = classTable_.append(tableSize);
    for (vuint32 i = 0; i < tableSize; ++i) {
        table[i] = MAX32;
    }

    // the edges in the frame of the cell's lower-left corner, their classes;
    // the via zone's classes come first, then those of each metal in turn
    edges_.clear();
    levels_.clear();
    classEps_.clear();
    classZone_.clear();
    numClass_ = 0;
    addZone(top, 0, top.getX0(), top.getY0());
    addZone(*under[0], 1, top.getX0(), top.getY0());
    addZone(*under[1], 2, top.getX0(), top.getY0());

    // the cover pool starts empty with room for a few entries per edge; a
    // cell too large for it ends the run as memory running out does
    poolSize_ = 0;
    live_ = 0;
    const size_t room = 4 * static_cast<size_t>(edges_.size()) + 16;
    if (room > poolCap_) {
        delete[] pool_;
        pool_ = nullptr;
        pool_ = new Cover[room];
        poolCap_ = room;
    }
    return sweep(g, gu);
}

// ---------------------------------------------------------------------------
// Status, gaps and events.

// Sign of the order of edges a and b just above the integer height y:
// their x at y, then the direction above, then the edge number.
int FdmTrapSweep::compareAt(uint32 a, uint32 b, int y) const
{
    const Edge& ea = edges_[a];
    const Edge& eb = edges_[b];
    const int s = GeoBase::compareEdgeX(ea.xa_, ea.ya_, ea.xb_, ea.yb_, eb.xa_, eb.ya_, eb.xb_, eb.yb_, y);
    if (s != 0) {
        return s;
    }
    const __int128 d = static_cast<__int128>(static_cast<int64_t>(ea.xb_) - ea.xa_)
                           * (static_cast<int64_t>(eb.yb_) - eb.ya_)
                       - static_cast<__int128>(static_cast<int64_t>(eb.xb_) - eb.xa_)
                             * (static_cast<int64_t>(ea.yb_) - ea.ya_);
    if (d != 0) {
        return d > 0 ? 1 : -1;
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

uint32 FdmTrapSweep::prevEdge(uint32 e) const
{
    uint32 p = nodes_[edges_[e].node_].prev_;
    return p == MAX32 ? MAX32 : nodes_[p].edge_;
}

uint32 FdmTrapSweep::nextEdge(uint32 e) const
{
    uint32 n = nodes_[edges_[e].node_].next_;
    return n == MAX32 ? MAX32 : nodes_[n].edge_;
}

// Lifts node n above its parent, keeping the in-order sequence.
void FdmTrapSweep::rotateUp(uint32 n)
{
    Node* nodes = nodes_.access();
    const uint32 p = nodes[n].up_;
    const uint32 g = nodes[p].up_;
    if (nodes[p].left_ == n) {
        nodes[p].left_ = nodes[n].right_;
        if (nodes[n].right_ != MAX32) {
            nodes[nodes[n].right_].up_ = p;
        }
        nodes[n].right_ = p;
    } else {
        nodes[p].right_ = nodes[n].left_;
        if (nodes[n].left_ != MAX32) {
            nodes[nodes[n].left_].up_ = p;
        }
        nodes[n].left_ = p;
    }
    nodes[p].up_ = n;
    nodes[n].up_ = g;
    if (g == MAX32) {
        root_ = n;
    } else if (nodes[g].left_ == p) {
        nodes[g].left_ = n;
    } else {
        nodes[g].right_ = n;
    }
}

// Puts edge e, which starts at the integer height y, into the status.
void FdmTrapSweep::statusInsert(uint32 e, int y)
{
    const uint32 n = nodes_.size();
    Node& node = nodes_.append();
    seed_ ^= seed_ << 13;  // xorshift priorities: a balanced treap
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    node.left_ = MAX32;
    node.right_ = MAX32;
    node.up_ = MAX32;
    node.prev_ = MAX32;
    node.next_ = MAX32;
    node.edge_ = e;
    node.prio_ = seed_;
    edges_.access(e).node_ = n;
    edges_.access(e).inStatus_ = 1;
    Node* nodes = nodes_.access();
    if (root_ == MAX32) {
        root_ = n;
        return;
    }

    // down to a leaf place; its in-order neighbours are the last nodes
    // turned away from
    vuint32 cur = root_;
    for (;;) {
        if (compareAt(e, nodes[cur].edge_, y) < 0) {
            if (nodes[cur].left_ == MAX32) {
                nodes[cur].left_ = n;
                nodes[n].next_ = cur;
                nodes[n].prev_ = nodes[cur].prev_;
                if (nodes[cur].prev_ != MAX32) {
                    nodes[nodes[cur].prev_].next_ = n;
                }
                nodes[cur].prev_ = n;
                break;
            }
            cur = nodes[cur].left_;
        } else {
            if (nodes[cur].right_ == MAX32) {
                nodes[cur].right_ = n;
                nodes[n].prev_ = cur;
                nodes[n].next_ = nodes[cur].next_;
                if (nodes[cur].next_ != MAX32) {
                    nodes[nodes[cur].next_].prev_ = n;
                }
                nodes[cur].next_ = n;
                break;
            }
            cur = nodes[cur].right_;
        }
    }
    nodes[n].up_ = cur;
    while (nodes[n].up_ != MAX32 && nodes[nodes[n].up_].prio_ < nodes[n].prio_) {
        rotateUp(n);
    }
}

// Takes edge e out of the status: turned down to a leaf and cut off.
void FdmTrapSweep::statusRemove(uint32 e)
{
    Node* nodes = nodes_.access();
    const uint32 n = edges_[e].node_;
    while (nodes[n].left_ != MAX32 || nodes[n].right_ != MAX32) {
        const uint32 l = nodes[n].left_;
        const uint32 r = nodes[n].right_;
        rotateUp(l == MAX32 ? r : (r == MAX32 ? l : (nodes[l].prio_ > nodes[r].prio_ ? l : r)));
    }
    const uint32 p = nodes[n].up_;
    if (p == MAX32) {
        root_ = MAX32;
    } else if (nodes[p].left_ == n) {
        nodes[p].left_ = MAX32;
    } else {
        nodes[p].right_ = MAX32;
    }
    if (nodes[n].prev_ != MAX32) {
        nodes[nodes[n].prev_].next_ = nodes[n].next_;
    }
    if (nodes[n].next_ != MAX32) {
        nodes[nodes[n].next_].prev_ = nodes[n].prev_;
    }
    edges_.access(e).inStatus_ = 0;
    releaseCover(e);
}

// The leftmost edge of the status whose x at the integer height y is at
// least x; MAX32 when there is none.
uint32 FdmTrapSweep::firstAtLeast(int x, int y) const
{
    const Node* nodes = nodes_.getData();
    vuint32 best = MAX32;
    vuint32 cur = root_;
    while (cur != MAX32) {
        if (compareXTo(edges_[nodes[cur].edge_], x, y) >= 0) {
            best = cur;
            cur = nodes[cur].left_;
        } else {
            cur = nodes[cur].right_;
        }
    }
    return best == MAX32 ? MAX32 : nodes[best].edge_;
}

// Adds the trapezoid of the gap right of edge e, open from its opening
// height to y, to the sums, and closes the gap.
void FdmTrapSweep::closeGap(uint32 e, double y)
{
    Edge& l = edges_.access(e);
    if (l.open_ == 0) {
        return;
    }
    l.open_ = 0;
    const Edge& r = edges_[l.right_];
    cdouble xl1 = GeoBase::edgeXAt(l.xa_, l.ya_, l.xb_, l.yb_, y);
    cdouble xr1 = GeoBase::edgeXAt(r.xa_, r.ya_, r.xb_, r.yb_, y);
    cdouble area = 0.5 * ((l.xr0_ - l.xl0_) + (xr1 - xl1)) * (y - l.y0_);
    if (!(area > 0)) {
        return;
    }
    // the via classes come first: a cover that does not start with one has
    // no via conductor
    const Cover* cover = pool_ + l.cover_ + 1;  // n entries, ascending by class
    const uint32 n = l.numCover_;
    const double* classEps = classEps_.getData();
    const unsigned char* classZone = classZone_.getData();
    if (n == 0 || classZone[cover[0].class_] != 0) {
        return;
    }
    vuint32 count[3] = {0, 0, 0};     // polygons of each zone around the piece
    double eps[3] = {0.0, 0.0, 0.0};  // their conductivities, by zone
    for (vuint32 k = 0; k < n; ++k) {
        const int c = cover[k].count_;
        if (c > 0) {
            const uint32 z = classZone[cover[k].class_];
            count[z] += c;
            eps[z] += c * classEps[cover[k].class_];
        }
    }
    if (count[0] == 0) {
        return;
    }
    if (count[1] == 0 || count[2] == 0) {
        whole_ = false;
        return;
    }
    g_ += eps[0] * area;
    gu_[0] += count[0] * eps[1] * area;
    gu_[1] += count[0] * eps[2] * area;
}

// Opens the gap right of edge e at height y, toward its right neighbour.
void FdmTrapSweep::openGap(uint32 e, double y)
{
    Edge& l = edges_.access(e);
    const uint32 r = nextEdge(e);
    if (r == MAX32) {
        return;  // nothing right of it: no gap
    }
    const Edge& er = edges_[r];
    l.open_ = 1;
    l.right_ = r;
    l.y0_ = y;
    l.xl0_ = GeoBase::edgeXAt(l.xa_, l.ya_, l.xb_, l.yb_, y);
    l.xr0_ = GeoBase::edgeXAt(er.xa_, er.ya_, er.xb_, er.yb_, y);
}

// Closes the gap right of edge e (none for MAX32) at height y and lists e
// for reopening.
void FdmTrapSweep::markGap(uint32 e, double y)
{
    if (e == MAX32) {
        return;
    }
    closeGap(e, y);
    Edge& l = edges_.access(e);
    if (l.marked_ == 0) {
        l.marked_ = 1;
        marked_.append() = e;
    }
}

// Marks the edges beside e in the status that pass through (x, y) like e:
// the gaps between them have no width there, and a vertex at that point
// changes their cover.
void FdmTrapSweep::markThrough(uint32 e, int x, int y)
{
    cdouble yd = y;
    for (vuint32 p = prevEdge(e); p != MAX32 && compareXTo(edges_[p], x, y) == 0;
         p = prevEdge(p)) {
        markGap(p, yd);
    }
    for (vuint32 n = nextEdge(e); n != MAX32 && compareXTo(edges_[n], x, y) == 0;
         n = nextEdge(n)) {
        markGap(n, yd);
    }
}

// The cover right of edge e: the cover left of it changed by e's class,
// written over e's block where it fits and fills at least about a quarter
// of it, into a new block otherwise.
void FdmTrapSweep::deriveCover(uint32 e)
{
    const uint32 p = prevEdge(e);
    Edge* te = edges_.access();
    const Edge* left = p == MAX32 ? nullptr : te + p;  // the edge left of e
    const uint32 n = left == nullptr ? 0 : left->numCover_;           // entries left of e
    Edge& l = te[e];
    if (l.coverRoom_ - (n + 1) > 3 * n + 15) {  // room outside n + 1 .. 4 n + 16
        placeCover(e, n + 1);                    // may move the left cover
    }
    const Cover* in = pool_ + (left == nullptr ? 0 : left->cover_ + 1);  // n entries
    const Cover* end = in + n;
    Cover* const out = pool_ + l.cover_ + 1;  // up to n + 1 entries
    Cover* o = out;
    const uint32 cls = l.class_;

    // the classes below e's, e's changed, the classes above it
    while (in < end && in->class_ < cls) {
        *o++ = *in++;
    }
    int c = l.delta_;
    if (in < end && in->class_ == cls) {
        c += in->count_;
        ++in;
    }
    if (c != 0) {
        o->class_ = cls;
        o->count_ = c;
        ++o;
    }
    while (in < end) {
        *o++ = *in++;
    }
    l.numCover_ = static_cast<uint32_t>(o - out);
}

void FdmTrapSweep::releaseCover(uint32 e)
{
    Edge& l = edges_.access(e);
    if (l.coverRoom_ != 0) {
        live_ -= 1 + static_cast<size_t>(l.coverRoom_);
        l.cover_ = NO_COVER;
        l.coverRoom_ = 0;
        l.numCover_ = 0;
    }
}

void FdmTrapSweep::placeCover(uint32 e, uint32 n)
{
    releaseCover(e);
    const uint32 room = ceil4(n + 1) - 1;  // header and room: a multiple of 4
    const size_t need = 1 + static_cast<size_t>(room);
    if (poolSize_ + need > poolCap_) {
        if (2 * (live_ + need) <= poolCap_) {
            moveCovers(pool_);  // at least half of it is garbage
        } else {
            const size_t cap = 2 * (live_ + need);
            Cover* to = new Cover[cap];
            moveCovers(to);
            delete[] pool_;
            pool_ = to;
            poolCap_ = cap;
        }
    }
    pool_[poolSize_].class_ = e;
    pool_[poolSize_].count_ = static_cast<int>(room);
    Edge& l = edges_.access(e);
    l.cover_ = poolSize_;
    l.coverRoom_ = room;
    poolSize_ += need;
    live_ += need;
}

void FdmTrapSweep::moveCovers(Cover* to)
{
    // a block is live while its edge points at it; to lies below or apart
    // from every block read, so a copy never overwrites one still to come
    Edge* edges = edges_.access();
    size_t w = 0;  // next free entry of to
    size_t r = 0;  // next block of the pool
    while (r < poolSize_) {
        const uint32 owner = pool_[r].class_;
        const size_t len = 1 + static_cast<size_t>(pool_[r].count_);
        if (edges[owner].cover_ == r) {  // NO_COVER for a released block
            if (to + w != pool_ + r) {
                for (size_t i = 0; i < len; ++i) {
                    to[w + i] = pool_[r + i];
                }
            }
            edges[owner].cover_ = w;
            w += len;
        }
        r += len;
    }
    assert(w == live_);
    poolSize_ = w;
}

// Queues the crossing of the neighbours l (left just above the height num /
// den) and r (right) when they cross before either ends; a crossing below
// that height, which an exact status never meets, is taken at it.
void FdmTrapSweep::checkPair(uint32 l, uint32 r, __int128 num, int64_t den)
{
    if (l == MAX32 || r == MAX32) {
        return;
    }
    const Edge& a = edges_[l];
    const Edge& b = edges_[r];
    const int top = a.yb_ < b.yb_ ? a.yb_ : b.yb_;
    if (compareHeight(top, 1, num, den) <= 0
        || GeoBase::compareEdgeX(a.xa_, a.ya_, a.xb_, a.yb_, b.xa_, b.ya_, b.xb_, b.yb_, top) <= 0) {
        return;  // apart or meeting at the end: no crossing
    }
    // y = ya + t with t (dxa hb - dxb ha) = (xb0 - xa0) ha hb + dxb (ya - yb0) ha
    const int64_t ha = static_cast<int64_t>(a.yb_) - a.ya_;
    const int64_t hb = static_cast<int64_t>(b.yb_) - b.ya_;
    const int64_t dxa = static_cast<int64_t>(a.xb_) - a.xa_;
    const int64_t dxb = static_cast<int64_t>(b.xb_) - b.xa_;
    __int128 d = static_cast<__int128>(dxa) * hb - static_cast<__int128>(dxb) * ha;
    __int128 t = static_cast<__int128>(static_cast<int64_t>(b.xa_) - a.xa_) * ha * hb
                 + static_cast<__int128>(dxb) * (static_cast<int64_t>(a.ya_) - b.ya_) * ha;
    if (d < 0) {
        d = -d;
        t = -t;
    }
    Event& ev = events_.append();
    ev.num_ = static_cast<__int128>(a.ya_) * d + t;
    ev.den_ = static_cast<int64_t>(d);
    if (compareHeight(ev.num_, ev.den_, num, den) < 0) {
        ev.num_ = num;
        ev.den_ = den;
    }
    ev.a_ = l;
    ev.b_ = r;
    std::push_heap(events_.access(), events_.accessEnd(), isLater);
}

bool FdmTrapSweep::isLater(const Event& x, const Event& y)
{
    return compareHeight(x.num_, x.den_, y.num_, y.den_) > 0;
}

FdmTrapSweep::Event FdmTrapSweep::popCrossing()
{
    std::pop_heap(events_.access(), events_.accessEnd(), isLater);
    const Event ev = events_[events_.size() - 1];
    events_.deduct();
    return ev;
}

bool FdmTrapSweep::swapCrossing(const Event& ev, double y, vuint32& l, vuint32& r)
{
    const uint32 a = ev.a_;
    const uint32 b = ev.b_;
    const Edge* te = edges_.getData();
    if (te[a].inStatus_ == 0 || te[b].inStatus_ == 0 || nextEdge(a) != b) {
        return false;
    }
    l = prevEdge(a);
    r = nextEdge(b);
    const uint32 na = te[a].node_;
    const uint32 nb = te[b].node_;
    nodes_.access(na).edge_ = b;
    nodes_.access(nb).edge_ = a;
    edges_.access(a).node_ = nb;
    edges_.access(b).node_ = na;
    markGap(l, y);  // in status order: l, b, a
    markGap(b, y);
    markGap(a, y);
    return true;
}


bool FdmTrapSweep::sweep(double& g, double* gu)
{
    // the edges by lower and by upper height, the level edges by height
    const uint32 numEdge = edges_.size();
    starts_.clear();
    ends_.clear();
    for (vuint32 i = 0; i < numEdge; ++i) {
        starts_.append() = i;
        ends_.append() = i;
    }
    const Edge* te = edges_.getData();
    std::sort(starts_.access(), starts_.accessEnd(),
              [te](uint32_t a, uint32_t b) { return te[a].ya_ < te[b].ya_; });
    std::sort(ends_.access(), ends_.accessEnd(),
              [te](uint32_t a, uint32_t b) { return te[a].yb_ < te[b].yb_; });
    Level* levels = levels_.access();
    const uint32 numLevel = levels_.size();
    std::sort(levels, levels_.accessEnd(),
              [](const Level& a, const Level& b) { return a.y_ < b.y_; });
    const uint32* starts = starts_.getData();
    const uint32* ends = ends_.getData();

    nodes_.clear();
    events_.clear();
    marked_.clear();
    root_ = MAX32;
    seed_ = 2463534242u;
    g_ = 0.0;
    gu_[0] = 0.0;
    gu_[1] = 0.0;
    whole_ = true;

    vuint32 is = 0;  // next edge to start, to end, next level edge
    vuint32 ie = 0;
    vuint32 il = 0;
    for (;;) {
        // the next vertex height, and whether a crossing comes first
        bool vertex = false;
        int h = 0;
        if (is < numEdge) {
            h = te[starts[is]].ya_;
            vertex = true;
        }
        if (ie < numEdge && (!vertex || te[ends[ie]].yb_ < h)) {
            h = te[ends[ie]].yb_;
            vertex = true;
        }
        if (il < numLevel && (!vertex || levels[il].y_ < h)) {
            h = levels[il].y_;
            vertex = true;
        }
        const bool crossing = events_.size() > 0;
        if (!vertex && !crossing) {
            break;
        }

        if (crossing
            && (!vertex || compareHeight(events_[0].num_, events_[0].den_, h, 1) < 0)) {
            // a crossing between vertex heights: swap the two neighbours
            const Event ev = popCrossing();
            cdouble y = toDouble(ev.num_, ev.den_);
            vuint32 l = MAX32;
            vuint32 r = MAX32;
            if (!swapCrossing(ev, y, l, r)) {
                continue;  // no longer neighbours in that order
            }
            for (vuint32 k = 0; k < marked_.size(); ++k) {
                deriveCover(marked_[k]);
                openGap(marked_[k], y);
                edges_.access(marked_[k]).marked_ = 0;
            }
            marked_.clear();
            checkPair(l, ev.b_, ev.num_, ev.den_);
            checkPair(ev.a_, r, ev.num_, ev.den_);
            continue;
        }

        // a vertex height: removals, crossings there, insertions, level edges
        cdouble y = h;
        while (ie < numEdge && te[ends[ie]].yb_ == h) {
            const uint32 e = ends[ie++];
            markGap(prevEdge(e), y);
            markThrough(e, te[e].xb_, h);
            closeGap(e, y);
            statusRemove(e);
        }
        uint32 numRemoved = marked_.size();
        for (vuint32 k = 0; k < numRemoved; ++k) {
            const uint32 e = marked_[k];
            if (te[e].inStatus_ != 0) {
                checkPair(e, nextEdge(e), h, 1);
            }
        }
        while (events_.size() > 0
               && compareHeight(events_[0].num_, events_[0].den_, h, 1) == 0) {
            const Event ev = popCrossing();
            vuint32 l = MAX32;
            vuint32 r = MAX32;
            if (swapCrossing(ev, y, l, r)) {
                checkPair(l, ev.b_, h, 1);
                checkPair(ev.a_, r, h, 1);
            }
        }
        while (is < numEdge && te[starts[is]].ya_ == h) {
            const uint32 e = starts[is++];
            statusInsert(e, h);
            markGap(prevEdge(e), y);
            markGap(e, y);
            markThrough(e, te[e].xa_, h);
        }
        while (il < numLevel && levels[il].y_ == h) {
            // the gaps a level edge lies in change their cover across it
            const Level& lv = levels[il++];
            vuint32 e = firstAtLeast(lv.x0_, h);
            if (e == MAX32) {
                continue;
            }
            markGap(prevEdge(e), y);
            while (e != MAX32 && compareXTo(te[e], lv.x1_, h) <= 0) {
                markGap(e, y);
                e = nextEdge(e);
            }
        }

        // the covers in status order, each from its left neighbour's
        vuint32* marked = marked_.access();
        uint32 numMarked = marked_.size();
        vuint32 live = 0;
        for (vuint32 k = 0; k < numMarked; ++k) {
            edges_.access(marked[k]).marked_ = 0;
            if (te[marked[k]].inStatus_ != 0) {
                marked[live++] = marked[k];
            }
        }
        std::sort(marked, marked + live,
                  [this, h](uint32_t a, uint32_t b) { return compareAt(a, b, h) < 0; });
        for (vuint32 k = 0; k < live; ++k) {
            deriveCover(marked[k]);
            openGap(marked[k], y);
        }
        for (vuint32 k = 0; k < live; ++k) {
            checkPair(marked[k], nextEdge(marked[k]), h, 1);
        }
        marked_.clear();
    }

    g = g_;
    gu[0] = gu_[0];
    gu[1] = gu_[1];
    return whole_;
}
