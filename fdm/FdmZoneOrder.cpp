// Zone orders for the block elimination: the rows, the columns and the
// sweep over zones that share a clot or a via, the kept order of the zone
// list, and the front and work that decide among them.
//
// Workspace per call: sweep() one mark, one flag and one queue entry per
// zone; front() and work() one state byte per zone; lines() one index per
// zone; choose() two more n-entry orders.
#include "fdm/FdmZoneOrder.h"

#include <algorithm>
#include <cassert>

#include "base/BsArray.h"

namespace {

// Calls f(w) for every zone w that touches zone z: the 8 zones of
// FdmZoneOrder::touching that exist, then the via partners.
template <class F>
void eachTouching(const FdmZoneGraph& g, uint32 z, F f)
{
    vuint32 t[8];
    FdmZoneOrder::touching(g.nbr_, z, t);
    for (vuint32 k = 0; k < 8; ++k) {
        if (t[k] != MAX32) {
            f(t[k]);
        }
    }
    if (g.linkStart_ != nullptr) {
        for (vuint32 l = g.linkStart_[z]; l < g.linkStart_[z + 1]; ++l) {
            f(g.links_[l]);
        }
    }
}

// Walks an order (n_ distinct zone numbers) and calls f(current) after each
// prefix with the front of that prefix: the zones not yet listed that touch
// a listed zone. Workspace: one state byte per zone.
template <class F>
void eachFront(const FdmZoneGraph& g, const uint32* order, F f)
{
    // 0: not reached, 1: in the front, 2: listed
    uint32 n = g.n_;
    BsArray<unsigned char> state;
    state.setSize(n);
    state.init(0);
    vuint32 current = 0;
    for (vuint32 i = 0; i < n; ++i) {
        uint32 z = order[i];
        if (state[z] == 1) {
            --current;
        }
        state[z] = 2;
        eachTouching(g, z, [&](uint32 w) {
            if (state[w] == 0) {
                state[w] = 1;
                ++current;
            }
        });
        f(current);
    }
}

} // namespace

void FdmZoneOrder::touching(const uint32* nbr, uint32 z, vuint32* out)
{
    const uint32* s = nbr + 4 * z;
    uint32 left = s[0];
    uint32 right = s[1];
    uint32 below = s[2];
    uint32 above = s[3];
    out[0] = left;
    out[1] = right;
    out[2] = below;
    out[3] = above;

    // diagonals: a present y-neighbour decides both on its side, the
    // x-neighbour only where the y-neighbour is missing
    vuint32 bl = MAX32, br = MAX32, tl = MAX32, tr = MAX32;
    if (left != MAX32) {
        bl = nbr[4 * left + 2];
        tl = nbr[4 * left + 3];
    }
    if (right != MAX32) {
        br = nbr[4 * right + 2];
        tr = nbr[4 * right + 3];
    }
    if (below != MAX32) {
        bl = nbr[4 * below + 0];
        br = nbr[4 * below + 1];
    }
    if (above != MAX32) {
        tl = nbr[4 * above + 0];
        tr = nbr[4 * above + 1];
    }
    out[4] = bl;
    out[5] = br;
    out[6] = tl;
    out[7] = tr;
}

uint32 FdmZoneOrder::degree(const FdmZoneGraph& g, uint32 z)
{
    vuint32 d = 0;
    eachTouching(g, z, [&d](uint32) { ++d; });
    return d;
}

uint32 FdmZoneOrder::levels(const FdmZoneGraph& g, vuint32* queue, uint32 numStart,
                            vuint32* mark, uint32 stamp, vuint32& size, vuint32& numLevel)
{
    vuint32 begin = 0;       // first zone of the level being expanded
    vuint32 end = numStart;  // one past its last zone
    vuint32 tail = numStart; // one past the last zone listed
    vuint32 lastStart = 0;
    numLevel = 0;
    while (begin < end) {
        lastStart = begin;
        ++numLevel;
        for (vuint32 i = begin; i < end; ++i) {
            eachTouching(g, queue[i], [&](uint32 w) {
                if (mark[w] != stamp) {
                    mark[w] = stamp;
                    queue[tail++] = w;
                }
            });
        }
        begin = end;
        end = tail;
    }
    size = tail;
    return lastStart;
}

uint32 FdmZoneOrder::thinnest(const FdmZoneGraph& g, const vuint32* queue, uint32 from,
                              uint32 to)
{
    vuint32 best = MAX32;
    vuint32 bestDegree = MAX32;
    for (vuint32 i = from; i < to; ++i) {
        uint32 z = queue[i];
        uint32 d = degree(g, z);
        if (d < bestDegree || (d == bestDegree && z < best)) {
            best = z;
            bestDegree = d;
        }
    }
    return best;
}

void FdmZoneOrder::sweep(const FdmZoneGraph& g, vuint32* order)
{
    uint32 n = g.n_;
    if (n == 0) {
        return;
    }
    BsArray<vuint32> mark;   // stamp of the last search that reached a zone
    BsArray<vuint32> queue;  // breadth-first order of the end search
    BsArray<unsigned char> listed;
    mark.setSize(n);
    mark.init(0);
    queue.setSize(n);
    listed.setSize(n);
    listed.init(0);
    vuint32 stamp = 0;
    vuint32 numListed = 0;

    for (vuint32 seed = 0; seed < n; ++seed) {
        if (listed[seed] != 0) {
            continue; // its piece is listed already
        }

        // an end of the piece: search again from the thinnest zone of the
        // farthest level while that adds levels
        vuint32 size = 0;
        vuint32 numLevel = 0;
        queue[0] = seed;
        mark[seed] = ++stamp;
        vuint32 last = levels(g, queue.start(), 1, mark.start(), stamp, size, numLevel);
        for (;;) {
            uint32 far = thinnest(g, queue.start(), last, size);
            vuint32 farSize = 0;
            vuint32 farLevels = 0;
            queue[0] = far;
            mark[far] = ++stamp;
            last = levels(g, queue.start(), 1, mark.start(), stamp, farSize, farLevels);
            assert(farSize == size && "a search from any zone reaches its whole piece");
            if (farLevels <= numLevel) {
                break; // the search just made is as long: keep its levels
            }
            numLevel = farLevels;
        }

        // the start: the thinnest zone of the farthest level and the zones
        // of that level joined to it, breadth-first within the level
        uint32 level = ++stamp;
        for (vuint32 i = last; i < size; ++i) {
            mark[queue[i]] = level;
        }
        uint32 start = ++stamp;
        vuint32* s = order + numListed;
        s[0] = thinnest(g, queue.start(), last, size);
        mark[s[0]] = start;
        vuint32 numStart = 1;
        for (vuint32 i = 0; i < numStart; ++i) {
            eachTouching(g, s[i], [&](uint32 w) {
                if (mark[w] == level) {
                    mark[w] = start;
                    s[numStart++] = w;
                }
            });
        }

        // the piece, level by level outward from the start
        vuint32 pieceSize = 0;
        vuint32 pieceLevels = 0;
        levels(g, s, numStart, mark.start(), start, pieceSize, pieceLevels);
        assert(pieceSize == size && "the sweep lists the whole piece");
        for (vuint32 i = 0; i < pieceSize; ++i) {
            listed[s[i]] = 1;
        }
        numListed += pieceSize;
    }
    assert(numListed == n && "every zone is listed once");
}

void FdmZoneOrder::lines(const FdmZoneGraph& g, cbool byColumn, vuint32* order)
{
    uint32 n = g.n_;
    for (vuint32 i = 0; i < n; ++i) {
        order[i] = i;
    }
    const int64_t* major = byColumn ? g.x_ : g.y_;
    const int64_t* minor = byColumn ? g.y_ : g.x_;
    const uint32_t* layer = g.layer_;
    std::sort(order, order + n, [major, minor, layer](uint32 a, uint32 b) {
        if (major[a] != major[b]) {
            return major[a] < major[b];
        }
        if (minor[a] != minor[b]) {
            return minor[a] < minor[b];
        }
        if (layer[a] != layer[b]) {
            return layer[a] < layer[b];
        }
        return a < b;
    });
}

void FdmZoneOrder::kept(const FdmZoneGraph& g, vuint32* order)
{
    uint32 n = g.n_;
    for (vuint32 i = 0; i < n; ++i) {
        order[i] = i;
    }

    // one layer at a time: its zones are a contiguous range, and its
    // neighbours all lie in that range
    BsArray<vuint32> nbr;
    BsArray<vuint32> sweepOrder;
    BsArray<vuint32> rows;
    for (vuint32 first = 0, last = 0; first < n; first = last) {
        last = first + 1;
        while (last < n && g.layer_[last] == g.layer_[first]) {
            ++last;
        }
        uint32 size = last - first;
        nbr.setSize(4 * size);
        for (vuint32 i = 0; i < 4 * size; ++i) {
            uint32 w = g.nbr_[4 * first + i];
            nbr[i] = w == MAX32 ? MAX32 : w - first;
        }
        FdmZoneGraph layer;
        layer.nbr_ = nbr.start();
        layer.n_ = size;
        sweepOrder.setSize(size);
        rows.setSize(size);
        for (vuint32 i = 0; i < size; ++i) {
            rows[i] = i;
        }
        sweep(layer, sweepOrder.start());
        if (front(layer, sweepOrder.start()) < front(layer, rows.start())) {
            for (vuint32 i = 0; i < size; ++i) {
                order[first + i] = first + sweepOrder[i];
            }
        }
    }
}

uint32 FdmZoneOrder::front(const FdmZoneGraph& g, const uint32* order)
{
    vuint32 widest = 0;
    eachFront(g, order, [&widest](uint32 current) {
        widest = current > widest ? current : widest;
    });
    return widest;
}

uint64_t FdmZoneOrder::work(const FdmZoneGraph& g, const uint32* order)
{
    uint64_t sum = 0;
    eachFront(g, order, [&sum](uint32 current) {
        sum += static_cast<uint64_t>(current) * current;
    });
    return sum;
}

uint32 FdmZoneOrder::choose(const FdmZoneGraph& g, vuint32* order)
{
    uint32 n = g.n_;
    if (n == 0) {
        return KEPT;
    }
    kept(g, order);
    uint64_t keptWork = work(g, order);

    // the best of the rows, the columns and the sweep, ties to the earlier
    BsArray<vuint32> best;
    BsArray<vuint32> trial;
    best.setSize(n);
    trial.setSize(n);
    vuint32 bestKind = KEPT;
    uint64_t bestWork = 0;
    for (vuint32 kind = ROWS; kind <= SWEEP; ++kind) {
        if (kind == SWEEP) {
            sweep(g, trial.start());
        } else {
            lines(g, kind == COLUMNS, trial.start());
        }
        uint64_t w = work(g, trial.start());
        if (bestKind == KEPT || w < bestWork) {
            bestKind = kind;
            bestWork = w;
            for (vuint32 i = 0; i < n; ++i) {
                best[i] = trial[i];
            }
        }
    }

    // the kept order stays unless the best is clearly cheaper
    if (bestWork * KEEP_DEN >= keptWork * KEEP_NUM) {
        return KEPT;
    }
    for (vuint32 i = 0; i < n; ++i) {
        order[i] = best[i];
    }
    return bestKind;
}
