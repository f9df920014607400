// The model description: the divided layout of one net as the
// finite-difference model reads it.
//
// The translation of the parser fills one FdmInfo in place (every public
// field below) and from then on every fdm class holds it by const reference
// and reads it through the getters. It lists the metal and via layers with
// the few numbers the model needs, every zone that holds conductor with its
// geometry, its layer and its neighbour zones, and the grid constants of a
// zone (nx_ cells per side, nxy_ cells, nn_ grid nodes).
//
// Zone numbers: metal zone z is zones_[z] (0 <= z < numZone_), via zone v
// is viaZones_[v] = zones_[numZone_ + v] (0 <= v < numViaZone_). Metal
// zones come in the order FdmZoneOrder picks: layer by layer, each layer
// row by row from the lowest y and left to right or in its own sweep, or,
// where that is clearly cheaper to eliminate, the zones of all layers
// together in rows, in columns or in a sweep along the conductor through
// the via zones; via zones follow, via layer by via layer, row by row. The
// zone order is the order of the clot numbering, of the fill and of the
// edge elimination.
#ifndef FDM_FDMINFO_H
#define FDM_FDMINFO_H

#include "base/BsType.h"

class GeoZone;

// One metal layer.
class FdmLayer {
public:
    int dx_;       // grid pitch in database units; a zone is nx_ * dx_ square
    double umZ_;   // thickness in micrometres
    double zRes_;  // thickness in database units times database units per
                   // micrometre: zRes_ / G is the resistance across the
                   // layer's thickness of a patch of conductivity-weighted
                   // area G
};

// One via layer: its own pitch and thickness, and its pitch ratios to the
// metals it joins.
class FdmViaLayer : public FdmLayer {
public:
    vuint32 rate_[2];   // [0] bottom metal pitch / via pitch, [1] top metal
                        // pitch / via pitch (truncating quotients)
    vuint32 rate2_[2];  // squares of rate_; nothing reads them
};

// One zone that holds conductor.
class FdmZoneInfo {
public:
    const GeoZone* geo_;  // geometry, bounds included; borrowed from the
                          // data store, which outlives the model
    vuint32 nbr_[4];      // metal zone: neighbour zones on the -x, +x, -y
                          // and +y sides, MAX32 where none holds conductor;
                          // via zone: the metal zones below [0] and above
                          // [1] that hold its lower-left corner, then two
                          // MAX32
    vuint32 layer_;       // index into layers_ (metal zone) or viaLayers_
                          // (via zone)
};

class FdmInfo {
public:
    // Results of checkViaZones: why a via zone cannot be joined to its
    // metal zones. The via links index the metal zone's cells and the
    // block matrix sizes its per-zone tables from these conditions, so a
    // description that fails them must not reach the solver.
    static constexpr uint32_t VIA_OK = 0;
    // nbr_[0] or nbr_[1] names no metal zone (MAX32 or out of range).
    static constexpr uint32_t VIA_NO_METAL = 1;
    // The via zone's rectangle is not inside the bounds of that metal zone.
    static constexpr uint32_t VIA_OUTSIDE_METAL = 2;
    // The grids do not fit: a layer index out of range, a pitch that is not
    // positive, a pitch ratio of 0, a metal pitch that is not rate_ times
    // the via pitch, or a via or metal zone that is not nx_ pitches square.
    static constexpr uint32_t VIA_BAD_GRID = 3;
    // A metal zone would carry more than MAX_ZONE_GROUPS via groups.
    static constexpr uint32_t VIA_TOO_MANY_GROUPS = 4;
    // The most via groups one metal zone may carry: the block matrix numbers
    // the clots one zone touches with 16-bit indices, 10 fixed ones, one per
    // via group and at most 64 seam clots, all below MAX16.
    static constexpr uint32_t MAX_ZONE_GROUPS = 0xFFFFu - 10 - 64 - 1;

    // Clears the pointers, counts and grid constants (maxRate_ 1), so that
    // a description that is never filled can be destroyed safely.
    FdmInfo();
    // Array delete of layers_, viaLayers_ and zones_; frees no GeoZone.
    ~FdmInfo();

    // maxRate_ = the largest rate_[0] or rate_[1] over all via layers, and
    // at least 1 (unsigned comparisons). Call once the via layers are set.
    void calcMaxRate();

    // Converts raw thicknesses: every metal layer and then every via layer
    // takes t = umZ_ (a thickness in database units) and sets umZ_ = t / dbu
    // and zRes_ = t * dbu. A run computes both directly and never calls it.
    void setDbu(double dbu);

    // Checks that every via zone can be joined to its two metal zones: both
    // nbr_ entries name a metal zone, its rectangle lies inside each of them,
    // the pitches and zone sizes fit (see the VIA_ codes) and no metal zone
    // receives more than MAX_ZONE_GROUPS groups.
    // Returns VIA_OK, or the first fault found: via zones in ascending
    // order, then the metal zones; zone is set to the offending via zone
    // (codes 1 to 3) or metal zone (code 4) number, and left alone on
    // VIA_OK. Allocates one counter per metal zone.
    uint32 checkViaZones(vuint32& zone) const;

    // Read access without index checks.
    const FdmZoneInfo& getZone(uint32 i) const { return zones_[i]; }
    const FdmZoneInfo& getViaZone(uint32 i) const { return viaZones_[i]; }
    const FdmLayer& getLayer(uint32 i) const { return layers_[i]; }
    const FdmViaLayer& getViaLayer(uint32 i) const { return viaLayers_[i]; }
    uint32 getNumZone() const { return numZone_; }
    uint32 getNumViaZone() const { return numViaZone_; }
    uint32 getNx() const { return nx_; }
    uint32 getNxy() const { return nxy_; }
    uint32 getNn() const { return nn_; }
    uint32 getMaxRate2() const { return maxRate_ * maxRate_; }

    // Filled in place by the translation (array new for the three owned
    // arrays, which this object frees); read only afterwards.
    FdmLayer* layers_;        // numLayer_ metal layers, tech-file order
    FdmViaLayer* viaLayers_;  // numViaLayer_ via layers, tech-file order
    FdmZoneInfo* zones_;      // numZone_ metal zones, then numViaZone_ via
                              // zones
    FdmZoneInfo* viaZones_;   // zones_ + numZone_; owns nothing
    vuint32 numZone_;
    vuint32 numViaZone_;
    vuint32 numLayer_;
    vuint32 numViaLayer_;
    vuint32 nx_;       // grid cells per zone side, 2 to 32
    vuint32 nxy_;      // nx_ squared: cells per zone
    vuint32 nn_;       // (nx_ + 1) squared: grid nodes per zone
    vuint32 maxRate_;  // largest pitch ratio of any via layer, at least 1

private:
    FdmInfo(const FdmInfo&);
    FdmInfo& operator=(const FdmInfo&);

    // Fault of via zone v alone (codes 0 to 3).
    uint32 checkViaZone(uint32 v) const;
};

#endif
