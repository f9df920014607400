// FdmBcm: the conductance matrix of the whole net as a block matrix over
// clots, and its reduction to the two ports.
//
// The constructor numbers every clot (edge and corner clots through
// FdmClot, then one via clot per via zone, then the two port clots) and
// gives each a zeroed self block. For every metal zone in ascending order,
// setMap() maps the zone's nodes onto clots and import() adds the zone's
// condensed sparse matrix into the global blocks. reduct() compacts the
// clots and eliminates the via, edge and corner clots in a fixed order;
// getPortCoeff() then reads the conductance left between the port clots.
//
// A via clot has a node for every cell of its zone that carries a via link
// (a cell under a cut), in ascending cell order: the other cells would
// carry no coupling and compaction would drop them, so they are left out
// from the start, and the blocks toward a via clot are as small as its
// cuts. The first setMap() sizes the via clots from the links. Its rows
// are tracked, so that rows left empty take neither memory nor time; a zone
// that writes at least 1 / VIA_DENSE of a via clot's rows has that clot's
// blocks faulted in whole instead of page by page.
//
// Seams. A metal zone whose pitch is r > 1 times the pitch of a via layer
// it joins lies over r x r via zones (tiles), and every via node of each of
// them lands on the zone's grid. Condensing the whole interior would couple
// every via node of the zone to every other: one dense block per pair of
// via clots, r^4 of them, and the elimination of each via clot would run
// over all the others. Instead the interior grid lines along the tile
// borders (the seams: the node columns and rows that the cells of two
// neighbouring tiles share) stay in the zone's condensed matrix, and only
// the interior of each tile is eliminated there. A via clot then couples
// to the seam nodes around its own tile, as it couples to the edges of a
// zone at one pitch; the seam nodes are cut into one seam clot per tile
// (its lower and left border lines, at most 8 x 8 clots per zone, tiles
// taken together beyond that), numbered zone by zone after the via clots.
// Seams pay where a zone holds many via nodes of several via zones; a zone
// of which at most one via group carries links, or whose links are fewer
// than its seam nodes, is condensed whole as before (sizeVias decides, at
// the first setMap, and the seam clots of such a zone stay empty).
// A zone's seam clots are eliminated within the edge sweep, just before
// the zone's lowest-numbered edge clot: the coarse zone is then taken
// apart as its place in the sweep comes, like the finer zones it stands
// over. A zone that joins no via layer of a finer pitch has no seam and
// keeps the order and the values it had without them.
// Cost: a via clot of n nodes costs n^3 / 3 for its own block and n m^2
// for the updates, m being the nodes of its neighbours: the sides of its
// fine zone, the sides of the coarse zone its tile touches and at most four
// seam clots of about 2 nx / r nodes each, as at one pitch; without seams m
// took in every via clot of the coarse zone, up to r^2 of them. A seam
// clot of s nodes costs s^3 / 3 + s m^2 with m the sides of the zones
// around its tile; the coarse zone's condensation runs per tile (FdmCoeff).
//
// Local clots of one metal zone: 0..3 its edge clots (-x, +x, -y, +y),
// 4..7 its corner clots ((0,0), (nx,0), (0,nx), (nx,nx)), 8 and 9 the two
// port clots, 10 + k the via clot of the zone's via group k, 10 + G + s
// its seam clot s (G the zone's via groups).
//
// Workspace, allocated once for the largest zone the model holds, with
// G the most via groups any metal zone has (counted from the via zones, so
// a small via under a metal of a much coarser pitch takes a few, whatever
// the pitch ratio; at most FdmInfo::MAX_ZONE_GROUPS, so that R fits the
// 16-bit local clot numbers), S the
// most seam clots of any zone (at most 64) and R = 10 + G + S: R clot
// numbers, R row counts, R * R block pointers, nn + 2 + G * nxy node map
// entries and nn seam marks; one rate mask and one seam clot offset per
// metal zone. reduct() takes, for the time of the call, one offset per
// clot, one mark and one queue entry per node of the net, and one entry
// per edge clot and per zone with seams.
#ifndef FDM_FDMBCM_H
#define FDM_FDMBCM_H

#include "base/BsArray.h"
#include "base/BsType.h"
#include "base/BsVector.h"
#include "fdm/FdmClot.h"
#include "fdm/FdmSeam.h"
#include "matrix/MatBlock.h"

class FdmInfo;
class FdmVia;
class MatSparse;

class FdmBcm {
public:
    // Numbers and sizes every clot of the model and prepares the per-zone
    // tables. Needs 2 <= nx (an edge clot holds nx - 1 nodes).
    explicit FdmBcm(const FdmInfo& info);
    ~FdmBcm();

    // Prepares the tables for metal zone zoneId and returns its number of
    // zone nodes, nn + 2 + (via groups of the zone) * nxy. The first call
    // sizes the via clots from the links of vias.
    uint32 setMap(const FdmVia& vias, uint32 zoneId);

    // Adds the zone's condensed matrix (one row per zone node, interior
    // grid nodes eliminated, couplings in the rows of both their nodes)
    // into the global blocks. Must follow setMap() of the same zone.
    void import(const MatSparse& sparse);

    // Clears the couplings of every node that no port reaches (a floating
    // piece of conductor), compacts every clot below the port clots, then
    // eliminates the via clots, the edge clots in ascending order, each
    // followed by the corner clots that hang on it, and last every corner
    // clot that still has neighbours. Runs once, after the last import().
    void reduct();

    // The conductance between the two ports after reduct(): the mean of
    // the two couplings left between the port clots; 0 when they are not
    // coupled.
    const double getPortCoeff() const;

    // For the zone of the last setMap(): nn marks, non-zero for the
    // interior grid nodes on a seam, which the zone's condensation keeps;
    // null when the zone has no seam.
    const unsigned char* getSeams() const { return zoneSeam_ ? seam_.start() : nullptr; }

    uint32 getViaClot() const { return viaClot_; }
    uint32 getSeamClot() const { return seamClot_; }
    uint32 getPortClot() const { return portClot_; }
    const MatBlock& getMatrix() const { return matrix_; }

private:
    FdmBcm(const FdmBcm&);
    FdmBcm& operator=(const FdmBcm&);

    friend class FdmBcmTest;

    // The fixed rows of the maps: port clots and grid and port nodes.
    void initBasic();
    // Resolves every block marked in blocks_ to its block in matrix_,
    // creating mutual blocks that do not exist yet.
    void setBlocks();
    // Attaches every corner clot with neighbours to the highest-numbered
    // adjacent edge clot that has neighbours (edgeAdjs_).
    void setMaxAdjEdge();
    // maxEdge becomes edge when edge, read as a signed number, is greater
    // and has a neighbour; MAX32 reads as -1 and never wins.
    void setMaxEdge(int& maxEdge, uint32 edge) const
    {
        if (static_cast<int>(edge) > maxEdge && matrix_.getNumNbr(edge) > 0) {
            maxEdge = static_cast<int>(edge);
        }
    }
    // Zeroes the block rows of every node that no chain of non-zero
    // couplings joins to a port node, so that compaction drops it: a piece
    // of conductor that touches nothing leading to a port would otherwise
    // leave a singular block behind and turn the result into NaN.
    void dropFloating();
    // Faults in whole the blocks this zone writes of every via clot that
    // receives couplings in at least 1 / VIA_DENSE of its rows.
    void prefaultVia();
    // Gives every via clot one node per cell of its zone that carries a
    // link in vias (one node when none does, and for every via clot when
    // vias is null) and fills viaNode_; decides which zones use their
    // seams (none when vias is null).
    void sizeVias(const FdmVia* vias);
    // Eliminates one clot of the reduction (and records it in order_).
    void eliminateClot(uint32 clot);
    // The rates r > 1 of the via layers that meet each metal zone at a
    // finer pitch (seamRates_), and the seam clots of every zone: their
    // numbers (seamFirst_) and, appended to seamSize, their node counts.
    void initSeams(const FdmInfo& info, BsVector<vuint32>& seamSize);
    // The seam clots of one zone of the given rates: returns their number
    // and their node counts in size (FdmSeam::MAX_SIDE^2 entries of room), the
    // clots in tile order, the nodes of each in ascending node id. Unless
    // firstLocal is MAX32, also maps every seam node onto local clot
    // firstLocal + its clot and marks it in seam_.
    uint32 layoutSeams(uint64_t rates, vuint32* size, uint32 firstLocal);
    // The zones with seams sorted by their lowest-numbered edge clot: those
    // of edge clot j are seamZone[seamAt[j]..seamAt[j+1]).
    void scheduleSeams(BsArray<vuint32>& seamAt, BsArray<vuint32>& seamZone) const;
    // Eliminates the seam clots of zone z that still have neighbours.
    void eliminateSeams(uint32 z);

    static const uint32_t VIA_DENSE = 8;

    vuint32* clotMap_;      // R entries: local clot -> global clot
    vuint32* rowCounts_;    // R entries: rows of the local clot in this zone
    vpair16* localMap_;     // per zone node: (local clot, index in clot)
    double** blocks_;       // R * R, stride numClot_: block of i toward j
    FdmClot nbrClots_;      // numbering of the edge and corner clots
    MatBlock matrix_;       // the global block matrix and its arena
    BsArray<vuint32> edgeAdjs_; // 2 per edge clot: corners eliminated after it
    vuint32 viaClot_;       // first via clot
    vuint32 seamClot_;      // first seam clot
    vuint32 portClot_;      // first port clot
    vuint32 nx_;            // cells per zone side
    vuint32 nn_;            // grid nodes per zone
    vuint32 numClot_;       // local clots of the current zone, set by setMap
    vuint32 nxy_;           // cells per zone: nodes of a via clot
    vuint32 maxGroup_;      // via groups the per-zone tables hold
    BsVector<vuint32>* order_; // when set, receives every eliminated clot
    vuint32 numZone_;       // metal zones
    BsArray<vuint16> viaNode_; // nxy per via zone: the via clot's node of
                               // every cell, MAX16 for a cell without a link
    bool viaSized_;         // the via clots have their sizes
    BsArray<uint64_t> seamRates_; // per metal zone: bit r for each rate
                                  // r > 1 (at most nx) of a via layer on it
    BsArray<vuint32> seamFirst_;  // per metal zone + 1: its first seam clot;
                                  // zone z owns seamFirst_[z..z+1)
    BsArray<unsigned char> seamUsed_; // per metal zone: its seams are used
    BsArray<unsigned char> seam_; // nn marks of the current zone's seams
    vuint32 maxSeam_;       // most seam clots of one zone
    vuint32 zoneGroup_;     // via groups of the current zone
    bool zoneSeam_;         // the current zone has seams, mapped in localMap_
                            // and marked in seam_
};

#endif
