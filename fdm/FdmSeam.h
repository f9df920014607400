// FdmSeam: the seam lines of a metal zone that lies over via zones of a
// finer pitch, as pure index arithmetic on the zone's node columns.
//
// A metal zone of nx cells a side whose pitch is r times a via layer's
// pitch lies over r x r via zones (tiles). Tile t (0 <= t < r) along one
// axis covers the via cells t * nx .. (t + 1) * nx - 1, that is the metal
// cells firstCell(t) = t * nx / r to (t + 1) * nx - 1 over r, and its cells
// reach the node columns from t * nx / r to ((t + 1) * nx - 1) / r + 1
// (quotients truncated). Where r does not divide nx, a metal cell straddles
// two tiles, and the two or more node columns that the cells of tiles t - 1
// and t both reach are the seam between them: columns t * nx / r to
// (t * nx - 1) / r + 1. With several rates on one zone the seam lines are
// their union; the same columns serve for the rows.
//
// A rate of nx or more makes every tile at most one metal cell wide, so
// every interior node column lies on a seam: such a rate is given as nx.
//
// Workspace: none; the callers give two arrays of nx + 1 entries.
#ifndef FDM_FDMSEAM_H
#define FDM_FDMSEAM_H

#include "base/BsType.h"

class FdmSeam {
public:
    // A zone's seams are cut into at most MAX_SIDE x MAX_SIDE clots.
    static constexpr uint32_t MAX_SIDE = 8;

    // The first node column that tile t of rate r reaches, in a zone of nx
    // cells a side; 0 for t = 0. No range check (t * nx must fit 32 bits).
    static uint32 firstColumn(uint32 nx, uint32 r, uint32 t) { return t * nx / r; }
    // The last node column that tile t of rate r reaches: one past its last
    // metal cell, ((t + 1) * nx - 1) / r + 1; nx for t = r - 1.
    static uint32 lastColumn(uint32 nx, uint32 r, uint32 t) { return ((t + 1) * nx - 1) / r + 1; }

    // The seam layout of a zone of nx cells a side (2 <= nx <= BS_ZONE_NX)
    // over via zones of the given rates (bit r set for each rate r,
    // 2 <= r <= nx; other bits are ignored): line[c] = 1 for the node
    // columns 1..nx-1 on a seam, 0 elsewhere (columns 0 and nx are the
    // zone's sides); tile[c] the seam clot column of node column c, a new
    // one at every tile start, neighbouring tiles taken together beyond
    // MAX_SIDE. Returns the seam clot columns, 1 to MAX_SIDE; a zone
    // without rates has one and no seam line. line and tile hold nx + 1
    // entries each.
    static uint32 lines(uint32 nx, uint64_t rates, unsigned char* line, unsigned char* tile);
};

#endif
