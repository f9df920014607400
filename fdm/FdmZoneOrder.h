// Order of the metal zones of a net for the block elimination.
//
// The edge clots of the net are numbered zone by zone and eliminated in
// ascending number, so the zone order decides how wide the dense part of
// the elimination grows: the front, the zones not yet eliminated that share
// a clot with a zone that is. Zones of one layer share a clot across a
// side, or at a corner point reached through a side neighbour; zones of two
// layers joined by a via zone are coupled as soon as the via clots go,
// which is first, so they count as touching too. Eliminating a zone costs
// about the square of the front at its turn, and the work of an order is
// the sum of that over the order (work()); the widest front alone misjudges
// orders whose fronts are as wide for a few steps and differ in the rest.
//
// Orders tried, all over the zones of every layer together:
// - the rows: zones by their centre, lowest y first, then lowest x, then
//   the lower layer; on one layer the order of the zone list;
// - the columns: the same with x and y exchanged;
// - the sweep, which follows the conductor: it finds an end of every
//   connected piece (a zone farthest from another farthest zone, counting
//   steps over sides, corners and vias), takes the farthest level seen
//   from there, the piece's other end face (the part of that level joined
//   to its zone of fewest touching zones), as its start, and lists the
//   zones level by level outward from it: a level is the set of zones one
//   step farther from the start. Steps over corners make the levels of a
//   straight strip its cross sections, and steps over vias put the zones of
//   both layers of a strap on two metals into the same level.
// - the kept order: the zone list as given, each layer on its own and in
//   its sweep where that is strictly narrower than its rows.
// choose() keeps the kept order unless another is clearly cheaper, so nets
// whose order does not gain keep their order and every result computed
// from it.
//
// Neighbour tables: 4 entries per zone, its -x, +x, -y and +y side
// neighbours within its layer (zone numbers 0 to n - 1, or MAX32), mutual
// and consistent with a zone array as the translation builds them; a
// diagonal zone is found through the side neighbours the way the clot
// numbering finds it. Workspace: a few arrays of n entries for the time of
// a call. Nothing here reads geometry.
#ifndef FDM_FDMZONEORDER_H
#define FDM_FDMZONEORDER_H

#include "base/BsType.h"

// The metal zones of a net as the order sees them; borrowed arrays.
class FdmZoneGraph {
public:
    FdmZoneGraph()
        : nbr_(nullptr), linkStart_(nullptr), links_(nullptr), x_(nullptr), y_(nullptr),
          layer_(nullptr), n_(0)
    {
    }

    const uint32_t* nbr_;        // 4 per zone: side neighbours in its layer
    const uint32_t* linkStart_;  // n_ + 1 entries: zone z's via partners are
                                 // links_[linkStart_[z]] to [linkStart_[z+1]-1];
                                 // null for a net without vias
    const uint32_t* links_;      // the zones joined to a zone by a via zone,
                                 // each once, none of its own layer
    const int64_t* x_;           // n_ entries: the zone's centre, in any
    const int64_t* y_;           // one unit for all layers
    const uint32_t* layer_;      // n_ entries: the zone's metal layer; the
                                 // zones of a layer are a contiguous range,
                                 // in ascending layer
    vuint32 n_;
};

class FdmZoneOrder {
public:
    // The order choose() picked.
    static constexpr uint32_t KEPT = 0;
    static constexpr uint32_t ROWS = 1;
    static constexpr uint32_t COLUMNS = 2;
    static constexpr uint32_t SWEEP = 3;

    // order (n_ entries, output) receives the order to number the zones in:
    // of the kept order, the rows, the columns and the sweep, the one of
    // least work(), where the kept order gives way only to an order of less
    // than KEEP_NUM / KEEP_DEN of its work, and ties among the others go to
    // the earlier in that list. Returns KEPT, ROWS, COLUMNS or SWEEP; n_ = 0
    // writes nothing and returns KEPT.
    static uint32 choose(const FdmZoneGraph& g, vuint32* order);

    // The order of the zone list but for layers whose own sweep (vias not
    // followed) has a strictly narrower widest front than their rows; those
    // are listed in that sweep, in their place.
    static void kept(const FdmZoneGraph& g, vuint32* order);

    // The rows (byColumn false) or the columns (true), as described above;
    // ties go to the lower zone number.
    static void lines(const FdmZoneGraph& g, cbool byColumn, vuint32* order);

    // order (n_ entries, output): the sweep order described above; pieces
    // that are not joined follow one another in the order of their lowest
    // zone number. Deterministic: ties go to the lowest zone number and
    // touching zones are visited in the order -x, +x, -y, +y, the diagonal
    // zones lower left, lower right, upper left, upper right, then the via
    // partners in their list order.
    static void sweep(const FdmZoneGraph& g, vuint32* order);

    // The widest front of an order (n_ distinct zone numbers): the most
    // zones not yet listed that touch a listed zone, over every prefix of
    // the order. 0 for n_ = 0 and for zones without neighbours.
    static uint32 front(const FdmZoneGraph& g, const uint32* order);

    // The work of an order: the sum over its prefixes of the square of the
    // front (as in front()) after the prefix.
    static uint64_t work(const FdmZoneGraph& g, const uint32* order);

    // out (8 entries): the zones that share a clot with zone z, its side
    // neighbours -x, +x, -y, +y, then its diagonal zones lower left, lower
    // right, upper left, upper right, MAX32 where there is none. A diagonal
    // is taken from the y-side neighbour when that is present, else from the
    // x-side neighbour, as the clot numbering does.
    static void touching(const uint32* nbr, uint32 z, vuint32* out);

    // The kept order gives way to an order of less than this part of its
    // work: a gain smaller than that does not pay for changing a result.
    static constexpr uint64_t KEEP_NUM = 9;
    static constexpr uint64_t KEEP_DEN = 10;

private:
    FdmZoneOrder();

    // Breadth-first levels over touching zones: queue holds numStart start
    // zones, already marked with stamp in mark; every zone reached is
    // marked and appended. size becomes the number of zones listed, and the
    // result is the position in queue where the last level starts; levels
    // receives the number of levels (1 when only the start).
    static uint32 levels(const FdmZoneGraph& g, vuint32* queue, uint32 numStart, vuint32* mark,
                         uint32 stamp, vuint32& size, vuint32& numLevel);

    // The zone of fewest touching zones among queue[from] to queue[to - 1];
    // ties go to the lowest zone number.
    static uint32 thinnest(const FdmZoneGraph& g, const vuint32* queue, uint32 from, uint32 to);

    // The number of zones that touch zone z.
    static uint32 degree(const FdmZoneGraph& g, uint32 z);
};

#endif
