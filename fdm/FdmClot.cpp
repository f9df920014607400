// Clot numbering: three passes over the metal zones, one for the edge
// clots, one for the corner clots and one for the corner adjacencies. Each
// zone looks only at its side neighbours and their neighbour entries.
#include "fdm/FdmClot.h"

#include <cassert>

#include "fdm/FdmInfo.h"

void FdmClot::init(const FdmInfo& info)
{
    uint32 numZone = info.getNumZone();
    zoneClots_.setSize(8 * numZone);
    zoneClots_.init(MAX32);

    // edge clots: a side takes its number from the first of its two zones;
    // within a zone the sides go -x, +x, -y, +y, or -y, +y, -x, +x where the
    // zones are listed column by column (sideOrder)
    vuint32 e = 0;
    for (vuint32 z = 0; z < numZone; ++z) {
        const uint32_t* nbr = info.getZone(z).nbr_;
        uint32_t* slot = zoneClots_.start() + 8 * z;
        const uint32_t* sides = sideOrder(nbr, z);
        for (vuint32 i = 0; i < 4; ++i) {
            uint32 d = sides[i];
            // a neighbour entry names a metal zone or nothing
            assert(nbr[d] == MAX32 || nbr[d] < numZone);
            if (slot[d] != MAX32) {
                continue;
            }
            slot[d] = e;
            if (nbr[d] != MAX32) {
                setNbrEdge(e, nbr[d], static_cast<uint8_t>(d));
            }
            ++e;
        }
    }
    numEdge_ = e;

    numClot_ = buildCornerNbr(info, numEdge_);
    buildAdj(numZone);
}

const uint32_t* FdmClot::sideOrder(const uint32_t* nbr, uint32 z)
{
    static const uint32_t xFirst[4] = {0, 1, 2, 3};
    static const uint32_t yFirst[4] = {2, 3, 0, 1};

    // across each axis, the distance in zone order to the nearest
    // neighbour, before or after z; MAX32 where there is none
    vuint32 near[2] = {MAX32, MAX32};
    for (vuint32 d = 0; d < 4; ++d) {
        uint32 w = nbr[d];
        if (w == MAX32) {
            continue;
        }
        uint32 dist = w > z ? w - z : z - w;
        if (dist < near[d / 2]) {
            near[d / 2] = dist;
        }
    }
    return near[0] != MAX32 && near[1] < near[0] ? yFirst : xFirst;
}

void FdmClot::setNbrEdge(uint32 clot, uint32 nbr, uint8 dir)
{
    zoneClots_[8 * nbr + (dir ^ 1u)] = clot;
}

void FdmClot::setNeighbor(vuint32& nc0, vuint32& nc1, const uint32_t* nbr, uint8 dir)
{
    if (nbr != nullptr) {
        nc0 = nbr[dir];
        nc1 = nbr[dir + 1];
    }
}

void FdmClot::setNbrCorner(uint32 clot, uint32 n0, uint32 n1, uint32 nc, uint8 dir)
{
    if (n0 != MAX32) {
        zoneClots_[8 * n0 + 4 + (dir ^ 1u)] = clot;
    }
    if (n1 != MAX32) {
        zoneClots_[8 * n1 + 4 + (dir ^ 2u)] = clot;
    }
    if (nc != MAX32) {
        zoneClots_[8 * nc + 4 + (dir ^ 3u)] = clot;
    }
}

uint32 FdmClot::buildCornerNbr(const FdmInfo& info, uint32 numEdge)
{
    vuint32 k = numEdge;
    uint32 numZone = info.getNumZone();
    for (vuint32 z = 0; z < numZone; ++z) {
        const uint32_t* nbr = info.getZone(z).nbr_;
        uint32 left = nbr[0];
        uint32 right = nbr[1];
        uint32 below = nbr[2];
        uint32 above = nbr[3];

        // diagonal zones: a present y-neighbour decides both diagonals on
        // its side, the x-neighbour only where the y-neighbour is missing
        vuint32 diag[4] = {left, right, left, right};  // BL, BR, TL, TR
        setNeighbor(diag[0], diag[2], left != MAX32 ? info.getZone(left).nbr_ : nullptr, 2);
        setNeighbor(diag[1], diag[3], right != MAX32 ? info.getZone(right).nbr_ : nullptr, 2);
        setNeighbor(diag[0], diag[1], below != MAX32 ? info.getZone(below).nbr_ : nullptr, 0);
        setNeighbor(diag[2], diag[3], above != MAX32 ? info.getZone(above).nbr_ : nullptr, 0);

        // number the corners that no earlier zone has numbered
        uint32_t* slot = zoneClots_.start() + 8 * z + 4;
        for (vuint32 c = 0; c < 4; ++c) {
            if (slot[c] != MAX32) {
                continue;
            }
            slot[c] = k;
            uint32 xNbr = (c & 1u) != 0 ? right : left;
            uint32 yNbr = (c & 2u) != 0 ? above : below;
            setNbrCorner(k, xNbr, yNbr, diag[c], static_cast<uint8_t>(c));
            ++k;
        }
    }
    return k;
}

void FdmClot::buildAdj(uint32 numZone)
{
    cornerAdj_.setSize(4 * (numClot_ - numEdge_));
    cornerAdj_.init(MAX32);

    // per edge slot: its lower or left end corner, its upper or right end
    // corner, and the direction of the edge leaving the lower/left corner
    static const uint32_t ends[4][3] = {
        {4, 6, 2},  // -x side: (0,0) to (0,nx), vertical
        {5, 7, 2},  // +x side: (nx,0) to (nx,nx), vertical
        {4, 5, 0},  // -y side: (0,0) to (nx,0), horizontal
        {6, 7, 0},  // +y side: (0,nx) to (nx,nx), horizontal
    };
    for (vuint32 z = 0; z < numZone; ++z) {
        const uint32_t* slot = zoneClots_.start() + 8 * z;
        for (vuint32 d = 0; d < 4; ++d) {
            if (slot[d] != MAX32) {
                setAdj(slot[d], slot[ends[d][0]] - numEdge_, slot[ends[d][1]] - numEdge_,
                       ends[d][2]);
            }
        }
    }
}

void FdmClot::setAdj(uint32 edge, uint32 c0, uint32 c1, uint32 dir)
{
    assert(edge < numEdge_ && c0 < numClot_ - numEdge_ && c1 < numClot_ - numEdge_);
    cornerAdj_[4 * c0 + dir + 1] = edge;
    cornerAdj_[4 * c1 + dir] = edge;
}
