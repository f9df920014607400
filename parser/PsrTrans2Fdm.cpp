// Translation of the divided layout into the model description.
//
// Workspace: the index map, one 32-bit entry per metal zone of all metal
// layers (PsrData::getAllZones()), kept until this object is destroyed;
// while the zones are ordered, the neighbour table, centres, layers and via
// partners of all metal zones, their order, a copy of the metal zone
// entries and one new number per metal zone.
#include "parser/PsrTrans2Fdm.h"

#include <cstdint>

#include "base/BsArray.h"
#include "fdm/FdmZoneOrder.h"
#include "geometry/GeoZone.h"
#include "parser/PsrData.h"

void PsrTrans2Fdm::trans(FdmInfo& info, const PsrCoef& coef)
{
    // thicknesses in micrometres with the tech file's database unit, which
    // the store holds, so that a drawing at any unit gives one model
    setFdmLayer(info, data_.getDbu());
    setFdmZone(info);
    resetZoneNbr(info);
    orderZones(info);
    info.nx_ = coef.zoneNxy_;
    info.nxy_ = info.nx_ * info.nx_;
    info.nn_ = (info.nx_ + 1) * (info.nx_ + 1);
}

void PsrTrans2Fdm::setLayerConstants(FdmLayer& model, const PsrLayer& layer, cdouble d)
{
    cdouble t = static_cast<double>(layer.thickness_);
    model.dx_ = static_cast<int>(layer.gridDx_);
    model.umZ_ = t / d;
    model.zRes_ = d * t;
}

void PsrTrans2Fdm::setFdmLayer(FdmInfo& info, unsigned int dbu)
{
    const PsrLayerVec& metals = data_.getMetals();
    const PsrViaLayerVec& vias = data_.getVias();
    cdouble d = static_cast<double>(dbu);

    // metal layers
    info.numLayer_ = metals.size();
    info.layers_ = new FdmLayer[info.numLayer_];
    for (vuint32 i = 0; i < info.numLayer_; ++i) {
        setLayerConstants(info.layers_[i], metals[i], d);
    }

    // via layers with their pitch ratios to the two metals
    info.numViaLayer_ = vias.size();
    info.viaLayers_ = new FdmViaLayer[info.numViaLayer_];
    for (vuint32 i = 0; i < info.numViaLayer_; ++i) {
        const PsrViaLayer& via = vias[i];
        FdmViaLayer& model = info.viaLayers_[i];
        setLayerConstants(model, via, d);
        uint32 ids[2] = {via.bottomId_, via.topId_};
        for (vuint32 k = 0; k < 2; ++k) {
            // a via without a valid metal or pitch keeps no zone (see
            // setViaZoneNbr), so its ratio is never used
            model.rate_[k] = ids[k] < metals.size() && via.gridDx_ != 0
                                 ? metals[ids[k]].gridDx_ / via.gridDx_
                                 : 0;
            model.rate2_[k] = model.rate_[k] * model.rate_[k];
        }
    }
    info.calcMaxRate();
}

void PsrTrans2Fdm::setFdmZone(FdmInfo& info)
{
    info.numZone_ = data_.getNumEffZones();
    info.numViaZone_ = data_.getNumEffViaZones();
    info.zones_ = new FdmZoneInfo[data_.getAllEffZones()];
    delete[] zoneIndexMap_;
    zoneIndexMap_ = new vuint32[data_.getAllZones()];

    // metal zones, row by row from the lowest y; neighbours as raw indices
    const PsrLayerVec& metals = data_.getMetals();
    vuint32 raw = 0;
    vuint32 e = 0;
    for (vuint32 i = 0; i < metals.size(); ++i) {
        const PsrLayer& layer = metals[i];
        uint32 nx = layer.numZonesX_;
        uint32 ny = layer.numZonesY_;
        if (layer.numZones_ == 0) {
            continue;
        }
        for (vuint32 j = 0; j < ny; ++j) {
            for (vuint32 k = 0; k < nx; ++k, ++raw) {
                GeoZone& z = data_.accessFinalMetal(i, j * nx + k);
                if (z.getNumPoint() == 0) {
                    zoneIndexMap_[raw] = MAX32;
                    continue;
                }
                zoneIndexMap_[raw] = e;
                FdmZoneInfo& zone = info.zones_[e];
                zone.geo_ = &z;
                zone.layer_ = i;
                zone.nbr_[0] = k > 0 ? raw - 1 : MAX32;
                zone.nbr_[1] = k + 1 < nx ? raw + 1 : MAX32;
                zone.nbr_[2] = j > 0 ? raw - nx : MAX32;
                zone.nbr_[3] = j + 1 < ny ? raw + nx : MAX32;
                ++e;
            }
        }
    }
    info.viaZones_ = info.zones_ + info.numZone_;

    // via zones with the raw indices of the metal zones below and above
    const PsrViaLayerVec& vias = data_.getVias();
    e = 0;
    for (vuint32 i = 0; i < vias.size(); ++i) {
        uint32 n = vias[i].numZones_;
        for (vuint32 j = 0; j < n; ++j) {
            GeoZone& z = data_.accessFinalVia(i, j);
            if (z.getNumPoint() == 0) {
                continue;
            }
            FdmZoneInfo& zone = info.viaZones_[e];
            zone.geo_ = &z;
            zone.layer_ = i;
            setViaZoneNbr(zone);
            ++e;
        }
    }
}

uint32 PsrTrans2Fdm::findMetalZone(uint32 m, int x, int y) const
{
    const PsrLayerVec& metals = data_.getMetals();
    if (m >= metals.size() || metals[m].numZones_ == 0) {
        return MAX32;
    }
    vuint32 first = 0;
    for (vuint32 i = 0; i < m; ++i) {
        first += metals[i].numZones_;
    }
    const PsrLayer& layer = metals[m];
    const GeoZone& origin = data_.getOrigMetal(m);
    // a corner on a zone border belongs to the zone above or to its right
    int64_t dx = static_cast<int64_t>(x) - origin.getX0();
    int64_t dy = static_cast<int64_t>(y) - origin.getY0();
    if (dx < 0 || dy < 0) {
        return MAX32;
    }
    uint64_t column = static_cast<uint64_t>(dx) / layer.zoneDx_;
    uint64_t row = static_cast<uint64_t>(dy) / layer.zoneDy_;
    if (column >= layer.numZonesX_ || row >= layer.numZonesY_) {
        return MAX32;
    }
    return first + static_cast<uint32_t>(row) * layer.numZonesX_ + static_cast<uint32_t>(column);
}

void PsrTrans2Fdm::setViaZoneNbr(FdmZoneInfo& viaZone)
{
    const PsrViaLayer& via = data_.getVias()[viaZone.layer_];
    int x = viaZone.geo_->getX0();
    int y = viaZone.geo_->getY0();
    viaZone.nbr_[0] = findMetalZone(via.bottomId_, x, y);
    viaZone.nbr_[1] = findMetalZone(via.topId_, x, y);
    viaZone.nbr_[2] = MAX32;
    viaZone.nbr_[3] = MAX32;
}

void PsrTrans2Fdm::resetZoneNbr(FdmInfo& info)
{
    // metal zones: a neighbour without conductor becomes MAX32
    for (vuint32 i = 0; i < info.numZone_; ++i) {
        FdmZoneInfo& zone = info.zones_[i];
        for (vuint32 d = 0; d < 4; ++d) {
            if (zone.nbr_[d] != MAX32) {
                zone.nbr_[d] = zoneIndexMap_[zone.nbr_[d]];
            }
        }
    }

    // via zones: one without a metal zone on either side is a dead end
    // that carries no current; it leaves the model, the rest keep order
    vuint32 kept = 0;
    for (vuint32 v = 0; v < info.numViaZone_; ++v) {
        FdmZoneInfo zone = info.viaZones_[v];
        for (vuint32 d = 0; d < 2; ++d) {
            if (zone.nbr_[d] != MAX32) {
                zone.nbr_[d] = zoneIndexMap_[zone.nbr_[d]];
            }
        }
        if (zone.nbr_[0] != MAX32 && zone.nbr_[1] != MAX32) {
            info.viaZones_[kept] = zone;
            ++kept;
        }
    }
    info.numViaZone_ = kept;
}

void PsrTrans2Fdm::orderZones(FdmInfo& info)
{
    uint32 numZone = info.numZone_;
    if (numZone == 0) {
        return;
    }

    // the zones of all metal layers: neighbours, centres and layers
    BsArray<vuint32> nbr;
    BsArray<int64_t> x;
    BsArray<int64_t> y;
    BsArray<vuint32> layer;
    nbr.setSize(4 * numZone);
    x.setSize(numZone);
    y.setSize(numZone);
    layer.setSize(numZone);
    for (vuint32 z = 0; z < numZone; ++z) {
        const FdmZoneInfo& zone = info.zones_[z];
        for (vuint32 d = 0; d < 4; ++d) {
            nbr[4 * z + d] = zone.nbr_[d];
        }
        // twice the centre: zones of layers of other pitches interleave
        x[z] = static_cast<int64_t>(zone.geo_->getX0()) + zone.geo_->getX1();
        y[z] = static_cast<int64_t>(zone.geo_->getY0()) + zone.geo_->getY1();
        layer[z] = zone.layer_;
    }

    // the metal zones every via zone joins, each pair once per zone
    BsArray<vuint32> linkStart;
    BsArray<vuint32> links;
    linkStart.setSize(numZone + 1);
    linkStart.init(0);
    uint32 numVia = info.numViaZone_;
    for (vuint32 v = 0; v < numVia; ++v) {
        const FdmZoneInfo& via = info.viaZones_[v];
        ++linkStart[via.nbr_[0] + 1];
        ++linkStart[via.nbr_[1] + 1];
    }
    for (vuint32 z = 0; z < numZone; ++z) {
        linkStart[z + 1] += linkStart[z];
    }
    links.setSize(linkStart[numZone] > 0 ? linkStart[numZone] : 1);
    BsArray<vuint32> fill; // next free entry of every zone
    fill.setSize(numZone);
    for (vuint32 z = 0; z < numZone; ++z) {
        fill[z] = linkStart[z];
    }
    for (vuint32 v = 0; v < numVia; ++v) {
        const FdmZoneInfo& via = info.viaZones_[v];
        uint32 a = via.nbr_[0];
        uint32 b = via.nbr_[1];
        links[fill[a]++] = b;
        links[fill[b]++] = a;
    }
    vuint32 kept = 0; // drop repeated partners, keeping first occurrences
    for (vuint32 z = 0; z < numZone; ++z) {
        uint32 from = linkStart[z];
        linkStart[z] = kept;
        for (vuint32 l = from; l < fill[z]; ++l) {
            bool seen = false;
            for (vuint32 k = linkStart[z]; k < kept && !seen; ++k) {
                seen = links[k] == links[l];
            }
            if (!seen) {
                links[kept++] = links[l];
            }
        }
    }
    linkStart[numZone] = kept;

    FdmZoneGraph graph;
    graph.nbr_ = nbr.start();
    graph.linkStart_ = numVia > 0 ? linkStart.start() : nullptr;
    graph.links_ = links.start();
    graph.x_ = x.start();
    graph.y_ = y.start();
    graph.layer_ = layer.start();
    graph.n_ = numZone;
    BsArray<vuint32> order;
    order.setSize(numZone);
    FdmZoneOrder::choose(graph, order.start());

    BsArray<vuint32> renumber; // new number of every metal zone
    renumber.setSize(numZone);
    bool moved = false;
    for (vuint32 i = 0; i < numZone; ++i) {
        renumber[order[i]] = i;
        moved = moved || order[i] != i;
    }
    if (!moved) {
        return; // the zone list keeps its order
    }

    // move the metal zones to their new places and renumber every
    // reference to them: neighbours, via zones and the index map
    BsArray<FdmZoneInfo> zones;
    zones.setSize(numZone);
    for (vuint32 z = 0; z < numZone; ++z) {
        FdmZoneInfo& zone = zones[renumber[z]];
        zone = info.zones_[z];
        for (vuint32 d = 0; d < 4; ++d) {
            if (zone.nbr_[d] != MAX32) {
                zone.nbr_[d] = renumber[zone.nbr_[d]];
            }
        }
    }
    for (vuint32 z = 0; z < numZone; ++z) {
        info.zones_[z] = zones[z];
    }
    for (vuint32 v = 0; v < info.numViaZone_; ++v) {
        FdmZoneInfo& via = info.viaZones_[v];
        for (vuint32 d = 0; d < 2; ++d) {
            via.nbr_[d] = renumber[via.nbr_[d]]; // both name a metal zone
        }
    }
    uint32 numRaw = data_.getAllZones();
    for (vuint32 r = 0; r < numRaw; ++r) {
        if (zoneIndexMap_[r] != MAX32) {
            zoneIndexMap_[r] = renumber[zoneIndexMap_[r]];
        }
    }
}
