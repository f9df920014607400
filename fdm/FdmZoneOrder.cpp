// Sweep order of the zones of one layer: breadth-first levels over zones
// that share a clot, from the far end face of every connected piece, and
// the front that decides between it and the row order.
//
// Workspace per call: sweep() one mark, one flag and one queue entry per
// zone; front() one state byte per zone; choose() one more n-entry order.
#include "fdm/FdmZoneOrder.h"

#include <cassert>

#include "base/BsArray.h"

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

uint32 FdmZoneOrder::levels(const uint32* nbr, vuint32* queue, uint32 numStart, vuint32* mark,
                            uint32 stamp, vuint32& size, vuint32& numLevel)
{
    vuint32 begin = 0;       // first zone of the level being expanded
    vuint32 end = numStart;  // one past its last zone
    vuint32 tail = numStart; // one past the last zone listed
    vuint32 lastStart = 0;
    vuint32 t[8];
    numLevel = 0;
    while (begin < end) {
        lastStart = begin;
        ++numLevel;
        for (vuint32 i = begin; i < end; ++i) {
            touching(nbr, queue[i], t);
            for (vuint32 k = 0; k < 8; ++k) {
                uint32 w = t[k];
                if (w != MAX32 && mark[w] != stamp) {
                    mark[w] = stamp;
                    queue[tail++] = w;
                }
            }
        }
        begin = end;
        end = tail;
    }
    size = tail;
    return lastStart;
}

uint32 FdmZoneOrder::thinnest(const uint32* nbr, const vuint32* queue, uint32 from, uint32 to)
{
    vuint32 best = MAX32;
    vuint32 bestDegree = 9;
    vuint32 t[8];
    for (vuint32 i = from; i < to; ++i) {
        uint32 z = queue[i];
        touching(nbr, z, t);
        vuint32 degree = 0;
        for (vuint32 k = 0; k < 8; ++k) {
            degree += t[k] != MAX32 ? 1 : 0;
        }
        if (degree < bestDegree || (degree == bestDegree && z < best)) {
            best = z;
            bestDegree = degree;
        }
    }
    return best;
}

void FdmZoneOrder::sweep(const uint32* nbr, uint32 n, vuint32* order)
{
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
        vuint32 last = levels(nbr, queue.start(), 1, mark.start(), stamp, size, numLevel);
        for (;;) {
            uint32 far = thinnest(nbr, queue.start(), last, size);
            vuint32 farSize = 0;
            vuint32 farLevels = 0;
            queue[0] = far;
            mark[far] = ++stamp;
            last = levels(nbr, queue.start(), 1, mark.start(), stamp, farSize, farLevels);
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
        s[0] = thinnest(nbr, queue.start(), last, size);
        mark[s[0]] = start;
        vuint32 numStart = 1;
        vuint32 t[8];
        for (vuint32 i = 0; i < numStart; ++i) {
            touching(nbr, s[i], t);
            for (vuint32 k = 0; k < 8; ++k) {
                if (t[k] != MAX32 && mark[t[k]] == level) {
                    mark[t[k]] = start;
                    s[numStart++] = t[k];
                }
            }
        }

        // the piece, level by level outward from the start
        vuint32 pieceSize = 0;
        vuint32 pieceLevels = 0;
        levels(nbr, s, numStart, mark.start(), start, pieceSize, pieceLevels);
        assert(pieceSize == size && "the sweep lists the whole piece");
        for (vuint32 i = 0; i < pieceSize; ++i) {
            listed[s[i]] = 1;
        }
        numListed += pieceSize;
    }
    assert(numListed == n && "every zone is listed once");
}

uint32 FdmZoneOrder::front(const uint32* nbr, uint32 n, const uint32* order)
{
    // 0: not reached, 1: in the front, 2: listed
    BsArray<unsigned char> state;
    state.setSize(n);
    state.init(0);
    vuint32 current = 0;
    vuint32 widest = 0;
    vuint32 t[8];
    for (vuint32 i = 0; i < n; ++i) {
        uint32 z = order[i];
        if (state[z] == 1) {
            --current;
        }
        state[z] = 2;
        touching(nbr, z, t);
        for (vuint32 k = 0; k < 8; ++k) {
            if (t[k] != MAX32 && state[t[k]] == 0) {
                state[t[k]] = 1;
                ++current;
            }
        }
        if (current > widest) {
            widest = current;
        }
    }
    return widest;
}

cbool FdmZoneOrder::choose(const uint32* nbr, uint32 n, vuint32* order)
{
    if (n == 0) {
        return false;
    }
    BsArray<vuint32> rows;
    rows.setSize(n);
    for (vuint32 i = 0; i < n; ++i) {
        rows[i] = i;
    }
    sweep(nbr, n, order);
    if (front(nbr, n, order) < front(nbr, n, rows.start())) {
        return true;
    }
    for (vuint32 i = 0; i < n; ++i) {
        order[i] = i;
    }
    return false;
}
