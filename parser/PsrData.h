// PsrData: the run's data store.
//
// Holds the metal and via layers of the tech file, one whole-net zone per
// layer (the net polygon parser puts that layer's polygons and ports into
// it), one array of zones per layer (made by the zone division), the
// bounding box of the metal geometry, the smallest metal pitches and the
// zone counters that the translation to the model reads.
//
// Its own jobs: connect every via to its two metals by name, move all
// geometry so that the metal geometry starts at the origin, merge and fit
// the ports, settle the grid pitch and zone size of every layer, and write
// the grid file. Bad input found on the way ends the run through PsrError.
//
// A layer holds geometry when its whole-net zone holds at least one point.
// The store owns every zone and zone array it points to; all come from
// array new. It must outlive the model description, which points into its
// zone arrays.
#ifndef PARSER_PSRDATA_H
#define PARSER_PSRDATA_H

#include "base/BsType.h"
#include "base/BsVector.h"
#include "geometry/GeoZone.h"
#include "parser/PsrBase.h"

class PsrData {
public:
    // The largest pitch ratio of the two metals of a via that holds
    // geometry. At the finest grid (pitch 1 on the finer metal) the coarser
    // metal's cells are then at most this many database units wide; past
    // it a port or wire of the coarse metal narrower than its pitch is no
    // longer resolved and the result drifts (by 0.5 % at 512 and 1.3 % at
    // 1024 for a wire of 200 units), so setGridZoneSize refuses such a via.
    static constexpr uint32_t MAX_VIA_RATE = 128;

    // Empty layer lists with room for 8 records each, a seeded bounding box
    // and no zones.
    PsrData();
    // Frees the zone arrays (metals, then vias), the whole-net zones and the
    // pointer arrays, then the layer lists.
    ~PsrData();

    // Sets bottomId_ and topId_ of every via to the index of the metal of
    // that name (the later metal when two share a name). A via naming no
    // metal layer ends the run with an input error.
    void setViaConnection();
    // Allocates one empty whole-net zone and one null zone-array entry per
    // metal and per via layer. Runs once, after the last tech record.
    void initByTech();

    // Moves all geometry by the lower-left corner of the metal geometry's
    // bounding box, so that the metal geometry starts at x = 0 and y = 0;
    // via geometry moves by the same amount. At least one metal layer must
    // hold geometry (asserted).
    void resetCoord();
    // Merges and fits the ports of every metal layer; a port that cannot be
    // fitted to its layer's conductor ends the run with an input error.
    void mergeCutPorts();
    // Settles every pitch and zone size for zoneNxy cells per zone side:
    // every metal pitch becomes a whole multiple of the smallest provisional
    // pitch among the metals that hold geometry; of two neighbouring metals
    // the coarser pitch becomes a multiple of the finer and at most zoneNxy
    // times it; every via takes the finer pitch of its two metals. A pitch of
    // 0 on a metal with geometry, zoneNxy 0, a pitch or zone size beyond
    // 2^30 on a layer with geometry, or a via with geometry whose metals'
    // pitches differ more than MAX_VIA_RATE times ends the run with an input
    // error.
    void setGridZoneSize(uint32 zoneNxy);
    // Writes the grid file, named after the net polygon file fileName with
    // its last three characters replaced by "grid": one line "name pitch"
    // per metal, then per via. The lines go to a scratch file beside it
    // that then takes its name, so an existing grid file is replaced whole
    // or stays as it was; through a symbolic link the file it leads to is
    // replaced, and the link stays. Each of these ends the run with an
    // input error: a name of fewer than three characters; a grid file that
    // is the tech file techFileName or the net polygon file under another
    // name (same device and inode), found before anything is written; a
    // grid file that cannot be written in full, or whose name is taken by
    // a directory, a device or another file that is not a regular one, by
    // a link that leads to no file, or by a file this process may not
    // write. No scratch file is left behind.
    void outputGridSize(cchar* fileName, cchar* techFileName) const;

    // Accessors; indices are not checked.
    const PsrLayerVec& getMetals() const { return metals_; }
    PsrLayerVec& accessMetals() { return metals_; }
    const PsrViaLayerVec& getVias() const { return vias_; }
    PsrViaLayerVec& accessVias() { return vias_; }

    const GeoZone& getOrigMetal(uint32 i) const { return origMetals_[i]; }
    GeoZone& accessOrigMetal(uint32 i) { return origMetals_[i]; }
    const GeoZone& getOrigVia(uint32 i) const { return origVias_[i]; }
    GeoZone& accessOrigVia(uint32 i) { return origVias_[i]; }

    // Zone j of the zone array of metal (via) i.
    const GeoZone& getFinalMetal(uint32 i, uint32 j) const { return finalMetals_[i][j]; }
    GeoZone& accessFinalMetal(uint32 i, uint32 j) const { return finalMetals_[i][j]; }
    const GeoZone& getFinalVia(uint32 i, uint32 j) const { return finalVias_[i][j]; }
    GeoZone& accessFinalVia(uint32 i, uint32 j) const { return finalVias_[i][j]; }
    // The per-layer zone-array entries, null while a layer has no array.
    GeoZone** accessFinalMetals() { return finalMetals_; }
    GeoZone** accessFinalVias() { return finalVias_; }

    // Database units per micrometre of the tech file, PsrCoef::DBU until the
    // tech parser sets it; every stage that turns lengths in database units
    // into micrometres uses it.
    uint32 getDbu() const { return dbu_; }
    void setDbu(uint32 dbu) { dbu_ = dbu; }

    uint32 getMinWsMin() const { return minWsMin_; }
    uint32 getMinGrid() const { return minGrid_; }
    void setMinGrid(uint32 minGrid) { minGrid_ = minGrid; }
    uint32 getNumEffZones() const { return numEffZones_; }
    void setNumEffZones(uint32 n) { numEffZones_ = n; }
    uint32 getNumEffViaZones() const { return numEffViaZones_; }
    void setNumEffViaZones(uint32 n) { numEffViaZones_ = n; }
    uint32 getAllEffZones() const { return allEffZones_; }
    void setAllEffZones(uint32 n) { allEffZones_ = n; }
    uint32 getAllZones() const { return allZones_; }
    void setAllZones(uint32 n) { allZones_ = n; }

private:
    PsrData(const PsrData&);
    PsrData& operator=(const PsrData&);

    // Folds the bounding box of every metal layer with geometry into bbox_.
    void calcBbox();
    // Lowers factor to a multiple of the neighbouring factor m, then to at
    // most m * maxTimes; true when it changed factor.
    static cbool setNTimes(vuint32& factor, uint32 m, uint32 maxTimes);
    // minWsMin_ = the smallest provisional pitch of the metals with
    // geometry, MAX32 when none holds any.
    void calcMinWsMin();
    // Every via takes the finer pitch of its two metals.
    void setViaGridZoneSize(uint32 zoneNxy);

    PsrLayerVec metals_;
    PsrViaLayerVec vias_;
    int bbox_[4];             // min x, max x, min y, max y of the metal geometry
    GeoZone* origMetals_;     // whole-net zone per metal layer
    GeoZone* origVias_;       // whole-net zone per via layer
    GeoZone** finalMetals_;   // zone array per metal layer, or null
    GeoZone** finalVias_;     // zone array per via layer, or null
    vuint32 minWsMin_;        // smallest provisional pitch with geometry
    vuint32 minGrid_;         // smallest settled metal pitch
    vuint32 numEffZones_;     // effective zones of all metal layers
    vuint32 numEffViaZones_;  // effective zones of all via layers
    vuint32 allEffZones_;     // numEffZones_ + numEffViaZones_
    vuint32 allZones_;        // all zones of all metal layers
    vuint32 dbu_;             // database units per micrometre
};

#endif
