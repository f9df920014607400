// FdmTrapSweep: the conductor of a via cell that lies over the conductor of
// both metal cells beneath it, measured by a sweep over trapezoids.
//
// What it measures: three zones with one set of bounds (a via cell and the
// two metal cells under it); g, the conductivity-weighted area of the via
// conductor that lies over conductor of both metals, and gu[d], the
// conductivity-weighted area of metal d beneath that conductor, counted
// once for every via polygon over it. A zone's conductor is the union of
// its polygons, whatever their sense; overlapping polygons add their
// conductivities.
//
// Algorithm: a sweep upward over the edges of all three zones. The status
// holds the edges across the sweep height ordered by x just above it; the
// gap between two neighbours is one trapezoid piece, over which every
// polygon's cover is constant. A gap opens when its two edges become
// neighbours and closes (its area is added with its cover) when either
// takes part in an event, so the pieces number O(V + X) for V vertices and
// X crossings of edges. Events come in height order: at a vertex height
// the edges that end there leave, the pairs that cross there swap, the
// edges that start there enter and the gaps a level edge lies in reopen;
// between vertex heights a crossing of two neighbours swaps them. Every
// order and every height is decided exactly in integers; only the areas
// are doubles, and a crossing height becomes a double by one rounding, so
// crossings at one height share one double. A gap's cover is counted per
// class (a pair of zone and conductivity) in integers, derived from the
// gap left of it changed by the one class of the edge between them, so
// leaving a polygon of great conductivity leaves the others' sum exact.
// A gap keeps only its classes of non-zero count, ascending by class: the
// sums over a piece add them in class order, as if every class were
// listed.
//
// Cost: O((V + X) (log(V + X) + D)) time, D the number of classes of
// non-zero count in a gap (the depth of overlap; the classes of the whole
// cell do not count), the status a treap with an in-order list, the
// crossings in a heap; the classes are found through a hash table in
// expected time linear in the polygons.
//
// Workspace: per non-level edge one edge record and one status node; one
// event per queued crossing (at most the crossings plus the edges); the
// level edges; the classes and a hash table of them (a power of two of at
// least twice the polygons); a cover pool. Per edge in the status the
// pool holds one block: a header and room for its gap's cover, at least
// the cover's entries and at most 4 (D + 4), so the live blocks take
// O(edges in the status + sum of their D) entries. A cover is rewritten in
// its edge's block while it fits that range and goes to a new block at
// the end of the pool otherwise; a full pool is compacted in place where
// at most half of it is live and moved into an array of twice the live
// size otherwise. It starts with room for 4 entries per edge plus 16. All
// lists grow to the largest cell met and are never shrunk, so a measure
// allocates nothing once they have grown.
//
// Range: the coordinates of all three zones lie within RANGE (2^30) of the
// via cell's lower-left corner in x and in y (asserted when the edges are
// collected), so that an x at an integer height is a quotient below 2^61
// over 2^30 and a crossing height one below 2^92 over 2^61. Simple
// polygons are assumed: a self-crossing outline is counted by its winding.
#ifndef FDM_FDMTRAPSWEEP_H
#define FDM_FDMTRAPSWEEP_H

#include <cstddef>

#include "base/BsType.h"
#include "base/BsVector.h"

class GeoZone;

class FdmTrapSweep {
public:
    FdmTrapSweep();
    ~FdmTrapSweep();

    // The measure above for the via cell top and the metal cells under[0]
    // and under[1] (input, both with top's bounds) into g and gu[0..1]
    // (output); returns false when some via conductor of positive area
    // lies over no conductor of one of them, the sums then counting only
    // the part over both. Zones without polygons give 0 and true. A
    // coordinate beyond RANGE from top's lower-left corner fails an
    // assertion.
    bool measure(const GeoZone& top, const GeoZone* const* under, double& g, double* gu);

    // Largest distance of a coordinate from the via cell's lower-left corner.
    static const int RANGE = 1 << 30;

    // The double nearest to num / den (den > 0, |num| < 2^126, not
    // checked), a tie to even: one rounding, so equal quotients give one
    // double whatever their terms.
    static double toDouble(__int128 num, int64_t den);

private:
    FdmTrapSweep(const FdmTrapSweep&);
    FdmTrapSweep& operator=(const FdmTrapSweep&);

    // One non-level edge, in coordinates from the via cell's lower-left
    // corner, with the gap right of it while it is in the status: the
    // gap's right edge, the height it opened at and both sides' x there.
    // Its gap's cover is the pool block at cover_ while it is in the
    // status.
    struct Edge {
        int xa_;
        int ya_;
        int xb_;
        int yb_;            // ya_ < yb_
        vuint32 node_;      // its status node while in the status
        vuint32 right_;     // right edge of the open gap
        vuint32 class_;     // its polygon's pair of zone and conductivity
        int delta_;         // change of its polygon's cover across it toward
                            // +x: +1 entering, -1 leaving, 0 for no area
        unsigned char inStatus_;
        unsigned char marked_;   // its gap reopens at the end of the event
        unsigned char open_;     // its gap is open
        size_t cover_;      // header of its gap's cover in the pool, NO_COVER
                            // when it has none
        vuint32 numCover_;  // entries of that cover
        vuint32 coverRoom_; // entries its block has room for, 0 for none
        double y0_;
        double xl0_;
        double xr0_;
    };
    // A node of the status: a treap ordered by x just above the sweep
    // height, linked in that order; edge_ the edge it holds.
    struct Node {
        vuint32 left_;
        vuint32 right_;
        vuint32 up_;
        vuint32 prev_;
        vuint32 next_;
        vuint32 edge_;
        vuint32 prio_;
    };
    // A crossing of edge a_ (left) and b_ (right) at height num_ / den_.
    struct Event {
        __int128 num_;
        int64_t den_;
        vuint32 a_;
        vuint32 b_;
    };
    // One entry of a cover: class_ with its non-zero count_. A block of the
    // pool is a header, class_ the edge that owns it and count_ the room
    // after it, followed by the entries ascending by class.
    struct Cover {
        vuint32 class_;
        int count_;
    };
    // A level edge at height y_ from x0_ to x1_ (x0_ < x1_).
    struct Level {
        int y_;
        int x0_;
        int x1_;
    };

    // Adds the polygons of cell, from zone number zone (0 the via, 1 and 2
    // the metals), to the edges and level edges, shifted by (-ox, -oy),
    // finding or making their classes.
    void addZone(const GeoZone& cell, unsigned char zone, int ox, int oy);
    // The class of zone and eps, made when it is new.
    uint32 findClass(unsigned char zone, double eps);
    // The sweep over the collected edges into g and gu.
    bool sweep(double& g, double* gu);

    // status, gaps and events
    int compareAt(uint32 a, uint32 b, int y) const;
    void statusInsert(uint32 e, int y);
    void statusRemove(uint32 e);
    void rotateUp(uint32 n);
    uint32 firstAtLeast(int x, int y) const;
    uint32 prevEdge(uint32 e) const;
    uint32 nextEdge(uint32 e) const;
    void closeGap(uint32 e, double y);
    void openGap(uint32 e, double y);
    void markGap(uint32 e, double y);
    void markThrough(uint32 e, int x, int y);
    void deriveCover(uint32 e);
    // Drops the cover of edge e, when it has one, from the live ones.
    void releaseCover(uint32 e);
    // Gives edge e a new block with room for at least n entries at the end
    // of the pool, compacting or moving the pool when it is full (the live
    // blocks and their offsets move).
    void placeCover(uint32 e, uint32 n);
    // Copies the live blocks of the pool, in pool order, to the front of
    // to (the pool itself or a new array of room for them) and points their
    // edges at the copies.
    void moveCovers(Cover* to);
    void checkPair(uint32 l, uint32 r, __int128 num, int64_t den);
    // Takes the earliest crossing off the heap.
    Event popCrossing();
    // Where the two edges of crossing ev are still neighbours in its order:
    // swaps them, closes the gaps left of, between and right of them at
    // height y and lists them for reopening; l and r are then the edges
    // left and right of the pair. False, nothing done, for a stale crossing.
    bool swapCrossing(const Event& ev, double y, vuint32& l, vuint32& r);
    // The heap order of the crossings: x comes after y.
    static bool isLater(const Event& x, const Event& y);

    static const size_t NO_COVER = ~static_cast<size_t>(0);

    BsVector<double> classEps_;         // conductivity of each class
    BsVector<unsigned char> classZone_; // zone of each class
    vuint32 numClass_;                  // classes of the cell
    BsVector<vuint32> classTable_;      // hash table of the classes, MAX32
                                        // for an empty slot
    BsVector<Edge> edges_;              // the non-level edges
    Cover* pool_;                       // the covers of the edges
    size_t poolSize_;                   // entries used, live or not
    size_t poolCap_;                    // room of pool_
    size_t live_;                       // room of the live blocks, headers
                                        // included
    BsVector<Node> nodes_;              // status nodes
    BsVector<vuint32> starts_;          // edges by lower height
    BsVector<vuint32> ends_;            // edges by upper height
    BsVector<Level> levels_;            // level edges by height
    BsVector<Event> events_;            // crossing heap
    BsVector<vuint32> marked_;          // edges whose gap reopens
    vuint32 root_;                      // status root node
    vuint32 seed_;                      // node priorities
    double g_;                          // the sums
    double gu_[2];
    bool whole_;
};

#endif
