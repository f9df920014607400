// Order of the metal zones of one layer for the block elimination.
//
// The edge clots of the net are numbered zone by zone and eliminated in
// ascending number, so the zone order decides how wide the dense part of
// the elimination grows: the front, the zones not yet eliminated that share
// a clot (a side, or a corner point reached through a side neighbour) with
// a zone that is. Row by row from the lowest y, the front is a whole row of
// the layer's zone array: for a long conductor lying across the page that
// is its length, and the work grows with the cube of it.
//
// The sweep order follows the conductor instead. It finds an end of every
// connected piece (a zone farthest from another farthest zone, counting
// steps over sides and corners), takes the farthest level seen from there,
// the piece's other end face (the part of that level joined to its zone of
// fewest neighbours), as its start, and lists the zones level by level
// outward from it: a level is the set of zones one step farther from the
// start. Steps over corners make the levels of a straight strip its
// cross sections, so the front stays as wide as the conductor whichever way
// it runs, and bends in it only for the few levels around a bend.
//
// choose() keeps the row order unless the sweep's front is strictly
// narrower, so a layer whose rows are already as narrow keeps its order and
// every result computed from it.
//
// Neighbour tables: 4 entries per zone, its -x, +x, -y and +y side
// neighbours (zone numbers 0 to n - 1 within the layer, or MAX32), mutual
// and consistent with a zone array as the translation builds them; a
// diagonal zone is found through the side neighbours the way the clot
// numbering finds it. Workspace: a few arrays of n 32-bit entries for the
// time of a call. Nothing here reads geometry.
#ifndef FDM_FDMZONEORDER_H
#define FDM_FDMZONEORDER_H

#include "base/BsType.h"

class FdmZoneOrder {
public:
    // order (n entries, output) receives the order to number the n zones of
    // one layer in: the sweep order when its front is strictly narrower than
    // that of 0, 1, ..., n - 1, else 0, 1, ..., n - 1. Returns whether it is
    // the sweep. n = 0 writes nothing and returns false.
    static cbool choose(const uint32* nbr, uint32 n, vuint32* order);

    // order (n entries, output): the sweep order described above; pieces
    // that are not joined follow one another in the order of their lowest
    // zone number. Deterministic: ties go to the lowest zone number and
    // neighbours are visited in the order -x, +x, -y, +y, then the diagonal
    // zones lower left, lower right, upper left, upper right.
    static void sweep(const uint32* nbr, uint32 n, vuint32* order);

    // The widest front of an order (n distinct zone numbers): the most
    // zones not yet listed that share a clot with a listed zone, over every
    // prefix of the order. 0 for n = 0 and for zones without neighbours.
    static uint32 front(const uint32* nbr, uint32 n, const uint32* order);

    // out (8 entries): the zones that share a clot with zone z, its side
    // neighbours -x, +x, -y, +y, then its diagonal zones lower left, lower
    // right, upper left, upper right, MAX32 where there is none. A diagonal
    // is taken from the y-side neighbour when that is present, else from the
    // x-side neighbour, as the clot numbering does.
    static void touching(const uint32* nbr, uint32 z, vuint32* out);

private:
    FdmZoneOrder();

    // Breadth-first levels over touching zones: queue holds numStart start
    // zones, already marked with stamp in mark; every zone reached is
    // marked and appended. size becomes the number of zones listed, and the
    // result is the position in queue where the last level starts; levels
    // receives the number of levels (1 when only the start).
    static uint32 levels(const uint32* nbr, vuint32* queue, uint32 numStart, vuint32* mark,
                         uint32 stamp, vuint32& size, vuint32& numLevel);

    // The zone of fewest touching zones among queue[from] to queue[to - 1];
    // ties go to the lowest zone number.
    static uint32 thinnest(const uint32* nbr, const vuint32* queue, uint32 from, uint32 to);
};

#endif
