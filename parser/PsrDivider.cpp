// Zone division and the one grid reset of a run.
//
// Workspace: per layer one array of numZonesY_ band zones while it is cut;
// the zone arrays themselves are handed to the data store. The first
// division only counts: it cuts every row into one row of numZonesX_
// scratch zones and keeps no zone array, so a large, mostly empty bounding
// box is not built twice.
#include "parser/PsrDivider.h"

#include <cmath>
#include <cstdint>

#include "geometry/GeoSplit.h"
#include "geometry/GeoZone.h"
#include "parser/PsrData.h"
#include "parser/PsrError.h"

namespace {

// a / b rounded toward minus infinity, b > 0.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if (q * b > a) {
        --q;
    }
    return q;
}

// a / b rounded toward plus infinity, b > 0.
int64_t ceilDiv(int64_t a, int64_t b)
{
    return -floorDiv(-a, b);
}

// Rounds [lo, hi] outward to whole multiples of size; a range of zero
// width (all points on one zone border) gets one zone above it.
void roundOut(int lo, int hi, uint32 size, int& r0, int& r1)
{
    int64_t s = size;
    int64_t a = floorDiv(lo, s) * s;
    int64_t b = ceilDiv(hi, s) * s;
    if (b == a) {
        b = a + s;
    }
    if (a < MIN_INT32 || b > MAX_INT32) {
        PsrError::print(PsrError::POLY_RANGE);
    }
    r0 = static_cast<int>(a);
    r1 = static_cast<int>(b);
}

} // namespace

void PsrDivider::divide(const PsrCoef& coef)
{
    // without metal geometry there is no model to divide for; the run
    // reports the missing metal zone after the translation
    if (!hasMetalGeometry()) {
        data_.setNumEffZones(0);
        data_.setNumEffViaZones(0);
        data_.setAllEffZones(0);
        data_.setAllZones(0);
        return;
    }

    // first division: only its count is used
    checkZoneSizes();
    setOrigZoneBound();
    divideOrigZones(false);
    calcNumEffZone();

    resetGrid(coef);
    checkPolys();

    // final division with the final pitches
    checkZoneSizes();
    setOrigZoneBound();
    divideOrigZones(true);
    calcNumEffZone();
}

void PsrDivider::checkPolys() const
{
    const PsrLayerVec& metals = data_.getMetals();
    for (vuint32 i = 0; i < metals.size(); ++i) {
        reportPolyCheck(data_.getOrigMetal(i).checkPolys(metals[i].gridDx_));
    }
    const PsrViaLayerVec& vias = data_.getVias();
    for (vuint32 i = 0; i < vias.size(); ++i) {
        reportPolyCheck(data_.getOrigVia(i).checkPolys(vias[i].gridDx_));
    }
}

void PsrDivider::reportPolyCheck(const GeoPolyCheck check)
{
    if (check == GEO_POLY_SELF_CROSSING) {
        PsrError::print(PsrError::POLY_OVERLAP);
    }
    if (check == GEO_POLYS_OPPOSITE_SENSE) {
        PsrError::print(PsrError::POLY_SENSE);
    }
}

cbool PsrDivider::hasMetalGeometry() const
{
    uint32 numMetal = data_.getMetals().size();
    for (vuint32 i = 0; i < numMetal; ++i) {
        if (data_.getOrigMetal(i).getNumPoint() > 0) {
            return true;
        }
    }
    return false;
}

void PsrDivider::checkZoneSizes() const
{
    const PsrLayerVec& metals = data_.getMetals();
    const PsrViaLayerVec& vias = data_.getVias();
    for (vuint32 i = 0; i < metals.size() + vias.size(); ++i) {
        cbool isMetal = i < metals.size();
        const PsrLayer& layer = isMetal ? metals[i] : vias[i - metals.size()];
        const GeoZone& zone = isMetal ? data_.getOrigMetal(i)
                                      : data_.getOrigVia(i - metals.size());
        if (zone.getNumPoint() == 0) {
            continue;
        }
        if (layer.gridDx_ == 0 || layer.gridDy_ == 0 || layer.zoneDx_ == 0
            || layer.zoneDy_ == 0) {
            PsrError::print(PsrError::GRID_ZERO);
        }
        if (layer.zoneDx_ > static_cast<uint32_t>(MAX_INT32)
            || layer.zoneDy_ > static_cast<uint32_t>(MAX_INT32)) {
            PsrError::print(PsrError::GRID_RANGE);
        }
    }
}

void PsrDivider::setOrigZoneBound()
{
    const PsrLayerVec& metals = data_.getMetals();
    const PsrViaLayerVec& vias = data_.getVias();
    for (vuint32 i = 0; i < metals.size() + vias.size(); ++i) {
        cbool isMetal = i < metals.size();
        const PsrLayer& layer = isMetal ? metals[i] : vias[i - metals.size()];
        GeoZone& zone = isMetal ? data_.accessOrigMetal(i)
                                : data_.accessOrigVia(i - metals.size());
        if (zone.getNumPoint() == 0) {
            continue;
        }
        int b[4];
        zone.calcBbox(b);
        int r[4];
        roundOut(b[0], b[1], layer.zoneDx_, r[0], r[1]);
        roundOut(b[2], b[3], layer.zoneDy_, r[2], r[3]);
        zone.setBound(r);
    }
}

void PsrDivider::divideOrigZones(cbool keep)
{
    uint32 numMetal = data_.getMetals().size();
    for (vuint32 i = 0; i < numMetal; ++i) {
        GeoZone& zone = data_.accessOrigMetal(i);
        if (zone.getNumPoint() > 0) {
            divideZone(zone, data_.accessMetals().access(i),
                       data_.accessFinalMetals()[i], keep);
        }
    }
    uint32 numVia = data_.getVias().size();
    for (vuint32 i = 0; i < numVia; ++i) {
        GeoZone& zone = data_.accessOrigVia(i);
        if (zone.getNumPoint() > 0) {
            divideZone(zone, data_.accessVias().access(i),
                       data_.accessFinalVias()[i], keep);
        }
    }
}

void PsrDivider::divideZone(GeoZone& zone, PsrLayer& layer, GeoZone*& finalZone,
                            cbool keep)
{
    // zone counts; the rounded bounds are whole multiples of the zone size
    uint32 w = static_cast<uint32_t>(zone.getX1()) - static_cast<uint32_t>(zone.getX0());
    uint32 h = static_cast<uint32_t>(zone.getY1()) - static_cast<uint32_t>(zone.getY0());
    layer.numZonesX_ = layer.zoneDx_ < w ? w / layer.zoneDx_ : 1;
    layer.numZonesY_ = layer.zoneDy_ < h ? h / layer.zoneDy_ : 1;
    uint64_t numZones = static_cast<uint64_t>(layer.numZonesX_) * layer.numZonesY_;
    if (numZones >= MAX32) {
        PsrError::print(PsrError::ZONE_COUNT);
    }
    layer.numZones_ = static_cast<uint32_t>(numZones);

    // a fresh zone array replaces the one of an earlier division; a
    // division that only counts cuts every row into one scratch row
    GeoZone* row = nullptr;
    if (keep) {
        delete[] finalZone;
        finalZone = new GeoZone[layer.numZones_];
    } else {
        row = new GeoZone[layer.numZonesX_];
    }

    // rows of zone height, transposed ...
    GeoZone* bands = new GeoZone[layer.numZonesY_];
    GeoZone::reserve(bands, layer.numZonesY_); // scratch rows: room at once
    GeoSplit splitter;
    splitter.setSrc(zone);
    splitter.setDest(bands, static_cast<int>(layer.zoneDy_));
    splitter.split(0);

    // ... and each row cut into zones, back in the source orientation;
    // the zones that hold geometry are counted as they are made
    layer.numEffZones_ = 0;
    for (vuint32 r = 0; r < layer.numZonesY_; ++r) {
        GeoZone* dest = keep ? finalZone + r * layer.numZonesX_ : row;
        splitter.setSrc(bands[r]);
        splitter.setDest(dest, static_cast<int>(layer.zoneDx_));
        splitter.split(1);
        for (vuint32 c = 0; c < layer.numZonesX_; ++c) {
            if (dest[c].getNumPoint() > 0) {
                ++layer.numEffZones_;
            }
        }
    }
    delete[] row;
    delete[] bands;
}

void PsrDivider::calcNumEffZone()
{
    numWeightedZones_ = 0;

    // metal zones
    PsrLayerVec& metals = data_.accessMetals();
    vuint32 metalCount = 0;
    uint64_t allZones = 0;
    for (vuint32 i = 0; i < metals.size(); ++i) {
        PsrLayer& layer = metals.access(i);
        if (layer.numZones_ == 0) {
            layer.numEffZones_ = 0;
            continue;
        }
        metalCount += layer.numEffZones_; // counted by the last division
        allZones += layer.numZones_;
    }
    if (allZones >= MAX32) {
        PsrError::print(PsrError::ZONE_COUNT);
    }
    numWeightedZones_ += metalCount;

    // via zones, each weighted by the ratio of the coarser metal pitch
    PsrViaLayerVec& vias = data_.accessVias();
    vuint32 viaCount = 0;
    for (vuint32 i = 0; i < vias.size(); ++i) {
        PsrViaLayer& via = vias.access(i);
        vuint32 m = 0;
        if (via.bottomId_ < metals.size() && via.topId_ < metals.size()) {
            m = metals[via.bottomId_].zoneDx_;
            if (m == via.zoneDx_) {
                m = metals[via.topId_].zoneDx_;
            }
        }
        vuint32 weight = 1;
        if (m != 0 && via.zoneDx_ != 0) {
            weight = m < via.zoneDx_ ? via.zoneDx_ / m : m / via.zoneDx_;
        }
        if (via.numZones_ == 0) {
            via.numEffZones_ = 0;
            continue;
        }
        viaCount += via.numEffZones_; // counted by the last division
        numWeightedZones_ += weight * via.numEffZones_;
    }

    data_.setNumEffZones(metalCount);
    data_.setNumEffViaZones(viaCount);
    data_.setAllEffZones(metalCount + viaCount);
    data_.setAllZones(static_cast<uint32_t>(allZones));
}

void PsrDivider::resetGrid(const PsrCoef& coef)
{
    // coarsening, only with the zone side the fixed orders are made for
    if (coef.zoneNxy_ == PsrCoef::ZONE_NXY && numWeightedZones_ > C2) {
        setNumZone2Target(C2, PsrCoef::ZONE_NXY);
    }

    // refinement by the shortest port; a factor larger than the port
    // length would give pitch 0, the finest pitch 1 is used instead
    vuint32 minGrid = portLenVsGrid();
    if (minGrid != MAX32) {
        resetGridZoneSize(minGrid > 0 ? minGrid : 1, coef.zoneNxy_);
    }

    // refinement by the port distance
    checkPortsApart();
    minGrid = portDistVsGrid();
    if (minGrid != MAX32) {
        resetGridZoneSize(minGrid > 0 ? minGrid : 1, coef.zoneNxy_);
    }
}

void PsrDivider::setNumZone2Target(uint32 target, uint32 coefZoneNXY)
{
    cdouble scale = std::ceil(std::sqrt(numWeightedZones_ / static_cast<double>(target)));
    cdouble minGrid = scale * data_.getMinGrid();
    if (minGrid > static_cast<double>(MAX_INT32)) {
        PsrError::print(PsrError::GRID_RANGE);
    }
    resetGridZoneSize(static_cast<uint32_t>(minGrid), coefZoneNXY);
}

uint32 PsrDivider::portLenVsGrid()
{
    return pitchForPortMeasure(false);
}

uint32 PsrDivider::portDistVsGrid()
{
    return pitchForPortMeasure(true);
}

uint32 PsrDivider::pitchForPortMeasure(cbool byDist) const
{
    // the metal whose port measure falls shortest of its pitch
    const PsrLayerVec& metals = data_.getMetals();
    double best = 0.0;
    vuint32 chosen = MAX32;
    vuint32 chosenLen = 0;
    for (vuint32 i = 0; i < metals.size(); ++i) {
        const GeoZone& zone = data_.getOrigMetal(i);
        uint32 len = byDist ? zone.getPortDist()
                            : zone.getMinPortLen(data_.getMinWsMin());
        if (len == MAX32) {
            continue;
        }
        uint32 grid = metals[i].gridDx_;
        cdouble s = len < grid ? static_cast<double>(grid) / len : 0.0;
        if (s > best) {
            best = s;
            chosen = i;
            chosenLen = len;
        }
    }
    if (chosen == MAX32) {
        return MAX32;
    }
    // the product in 64 bits: the quotient is below the smallest pitch
    return static_cast<uint32_t>(static_cast<uint64_t>(chosenLen) * data_.getMinGrid()
                                 / metals[chosen].gridDx_);
}

void PsrDivider::checkPortsApart() const
{
    uint32 numMetal = data_.getMetals().size();
    for (vuint32 i = 0; i < numMetal; ++i) {
        if (data_.getOrigMetal(i).getPortDist() == 0) {
            PsrError::print(PsrError::PORT_TOUCH);
        }
    }
}

void PsrDivider::resetGridZoneSize(uint32 minGrid, uint32 coefZoneNXY)
{
    uint32 old = data_.getMinGrid();
    PsrLayerVec& metals = data_.accessMetals();
    PsrViaLayerVec& vias = data_.accessVias();
    for (vuint32 i = 0; i < metals.size() + vias.size(); ++i) {
        PsrLayer& layer = i < metals.size() ? metals.access(i)
                                            : vias.access(i - metals.size());
        // every pitch is a whole multiple of the old smallest pitch
        uint64_t dx = static_cast<uint64_t>(minGrid) * (layer.gridDx_ / old);
        uint64_t dy = static_cast<uint64_t>(minGrid) * (layer.gridDy_ / old);
        if (coefZoneNXY * dx > static_cast<uint64_t>(MAX_INT32)
            || coefZoneNXY * dy > static_cast<uint64_t>(MAX_INT32)) {
            PsrError::print(PsrError::GRID_RANGE);
        }
        layer.gridDx_ = static_cast<uint32_t>(dx);
        layer.gridDy_ = static_cast<uint32_t>(dy);
        layer.zoneDx_ = coefZoneNXY * layer.gridDx_;
        layer.zoneDy_ = coefZoneNXY * layer.gridDy_;
    }
    data_.setMinGrid(minGrid);
}
