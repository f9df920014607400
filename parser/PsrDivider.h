// PsrDivider: cuts the whole-net zone of every layer that holds geometry
// into a row-major array of square zones of the layer's zone size, counts
// the zones that hold geometry, changes every grid pitch once (coarser when
// the default 32 cells per zone side give too many zones, finer when a port
// is shorter than, or two ports lie closer than, the pitch of their metal),
// and divides every layer again with the final pitches.
//
// The zone arrays go into the data store, which owns them; the translation
// to the model description reads them. Input that would reach a zone size
// of 0, a grid pitch of 0 or coordinates beyond the 32-bit range ends the
// run with an "-E-: " message and exit status 1.
#ifndef PARSER_PSRDIVIDER_H
#define PARSER_PSRDIVIDER_H

#include "base/BsType.h"
#include "geometry/GeoZone.h"
#include "parser/PsrBase.h"

class GeoZone;
class PsrData;

class PsrDivider {
public:
    // target of the weighted zone count for the coarsening rule
    static constexpr uint32 C2 = 96;

    // Binds the store; divides nothing yet.
    explicit PsrDivider(PsrData& data) : data_(data), numWeightedZones_(0) {}
    ~PsrDivider() {}

    // Divides every layer that holds geometry, resets the grid once and
    // divides again; reads coef.zoneNxy_ only. Without any metal geometry
    // nothing is divided and every counter of the store is 0.
    void divide(const PsrCoef& coef);

private:
    PsrDivider(const PsrDivider&);
    PsrDivider& operator=(const PsrDivider&);

    // Rounds every whole-net zone's box outward to whole zone sizes.
    void setOrigZoneBound();
    // divideZone for every metal, then every via layer that holds geometry.
    void divideOrigZones(cbool keep);
    // Cuts one layer's whole-net zone into zones and counts those that hold
    // geometry into layer.numEffZones_. With keep the zones become the
    // layer's zone array (finalZone, an earlier array is freed); without,
    // every row is cut into one scratch row and finalZone is not touched.
    void divideZone(GeoZone& zone, PsrLayer& layer, GeoZone*& finalZone,
                    cbool keep);
    // Sums the effective zones that the last division counted per layer
    // into the store, and the weighted zone count that the coarsening rule
    // reads; a layer that was never divided counts 0.
    void calcNumEffZone();
    // Coarsening, then refinement by port length, then by port distance.
    void resetGrid(const PsrCoef& coef);
    void setNumZone2Target(uint32 target, uint32 coefZoneNXY);
    // Candidate smallest pitch of the refinement rules, or MAX32.
    uint32 portLenVsGrid();
    uint32 portDistVsGrid();
    // The smallest pitch scaled by measure / pitch of the metal whose port
    // measure (shortest port, or port distance when byDist) falls shortest
    // of its pitch; MAX32 when no metal's measure is below its pitch.
    uint32 pitchForPortMeasure(cbool byDist) const;
    // Rescales every pitch so that the smallest becomes minGrid.
    void resetGridZoneSize(uint32 minGrid, uint32 coefZoneNXY);

    // Refuses zone sizes of 0 before anything divides by them.
    void checkZoneSizes() const;
    // Refuses ports that touch or overlap: no grid resolves them.
    void checkPortsApart() const;
    // Refuses outlines the cell conductances cannot measure: a polygon
    // whose edges cross, and polygons of opposite sense within one pitch of
    // each other.
    void checkPolys() const;
    static void reportPolyCheck(const GeoPolyCheck check);
    // Whether a metal layer holds geometry.
    cbool hasMetalGeometry() const;

    PsrData& data_;
    vuint32 numWeightedZones_;
};

#endif
