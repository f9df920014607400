// PsrTrans2Fdm: translates the divided layout of the data store into the
// model description that the solver reads: one model layer per metal and
// via layer, one model zone per zone that holds conductor, the neighbour
// zones of every metal zone and the metal zones below and above every via
// zone, and the grid constants of a zone.
//
// Neighbours are found by index arithmetic on the raw numbering of all
// metal zones and translated to model zone numbers through an index map
// (one entry per metal zone, owned here). The metal zones are then
// renumbered where another order is clearly cheaper to eliminate than the
// zone list (orderZones, FdmZoneOrder): the zones of all metal layers may be
// listed together, joined through the via zones. A via zone
// that has no metal zone with conductor below or above it carries no
// current (it can only be a dead end) and is left out of the model.
#ifndef PARSER_PSRTRANS2FDM_H
#define PARSER_PSRTRANS2FDM_H

#include "base/BsType.h"
#include "fdm/FdmInfo.h"
#include "parser/PsrBase.h"

class PsrData;

class PsrTrans2Fdm {
public:
    // Binds the store, which must outlive this object.
    explicit PsrTrans2Fdm(const PsrData& data) : data_(data), zoneIndexMap_(nullptr) {}
    ~PsrTrans2Fdm() { delete[] zoneIndexMap_; }

    // Writes every field of info; the arrays it allocates belong to info.
    // The cells per zone side come from coef, the database unit from the
    // store (the tech file's, PsrData::getDbu), not from coef.
    void trans(FdmInfo& info, const PsrCoef& coef);

private:
    PsrTrans2Fdm(const PsrTrans2Fdm&);
    PsrTrans2Fdm& operator=(const PsrTrans2Fdm&);

    // Model layers: pitch, thickness in micrometres and zRes, via rates.
    void setFdmLayer(FdmInfo& info, unsigned int dbu);
    // Pitch, thickness in micrometres and vertical resistance factor of one
    // metal or via layer, with d database units per micrometre.
    static void setLayerConstants(FdmLayer& model, const PsrLayer& layer, cdouble d);
    // Model zones with their neighbours as raw indices, and the index map.
    void setFdmZone(FdmInfo& info);
    // Raw indices of the metal zones that hold the via zone's lower-left
    // corner; MAX32 where the corner lies outside a metal's zone grid.
    void setViaZoneNbr(FdmZoneInfo& viaZone);
    // Raw neighbour indices become model zone numbers.
    void resetZoneNbr(FdmInfo& info);
    // Renumbers the metal zones in the order FdmZoneOrder::choose picks
    // over all metal layers, with the metal zones that every via zone joins;
    // via zones keep their order, and every reference to a metal zone (the
    // neighbours, the via zones, the index map) follows.
    void orderZones(FdmInfo& info);

    // Raw index of the zone of metal m that holds (x, y), or MAX32.
    uint32 findMetalZone(uint32 m, int x, int y) const;

    const PsrData& data_;
    vuint32* zoneIndexMap_;
};

#endif
