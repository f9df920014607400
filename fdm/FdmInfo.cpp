// The model description: construction, destruction, the largest pitch
// ratio, the thickness conversion and the check of the via zones.
#include "fdm/FdmInfo.h"

#include "base/BsArray.h"
#include "geometry/GeoZone.h"

FdmInfo::FdmInfo()
    : layers_(nullptr), viaLayers_(nullptr), zones_(nullptr), viaZones_(nullptr),
      numZone_(0), numViaZone_(0), numLayer_(0), numViaLayer_(0), nx_(0), nxy_(0), nn_(0),
      maxRate_(1)
{
}

FdmInfo::~FdmInfo()
{
    if (layers_ != nullptr) {
        delete[] layers_;
    }
    if (viaLayers_ != nullptr) {
        delete[] viaLayers_;
    }
    // viaZones_ is not deleted here because it points into zones_ and owns nothing.
    if (zones_ != nullptr) {
        delete[] zones_;
    }
}

void FdmInfo::calcMaxRate()
{
    vuint32 maxRate = 1;
    for (vuint32 i = 0; i < numViaLayer_; ++i) {
        const FdmViaLayer& via = viaLayers_[i];
        // Each via layer counts with the larger of its two pitch ratios, so maxRate_ bounds the
        // ratio toward either metal.
        uint32 rate = via.rate_[0] > via.rate_[1] ? via.rate_[0] : via.rate_[1];
        if (rate > maxRate) {
            maxRate = rate;
        }
    }
    maxRate_ = maxRate;
}

void FdmInfo::setDbu(double dbu)
{
    for (vuint32 i = 0; i < numLayer_; ++i) {
        // t is read before umZ_ is overwritten, because both new values derive from it. For
        // example, t = 2 and dbu = 0.5 give umZ_ = 4 and zRes_ = 1.
        cdouble t = layers_[i].umZ_;
        layers_[i].umZ_ = t / dbu;
        layers_[i].zRes_ = t * dbu;
    }
    for (vuint32 i = 0; i < numViaLayer_; ++i) {
        cdouble t = viaLayers_[i].umZ_;
        viaLayers_[i].umZ_ = t / dbu;
        viaLayers_[i].zRes_ = t * dbu;
    }
}

uint32 FdmInfo::checkViaZones(vuint32& zone) const
{
    for (vuint32 v = 0; v < numViaZone_; ++v) {
        uint32 fault = checkViaZone(v);
        if (fault != VIA_OK) {
            zone = v;
            return fault;
        }
    }

    // each via zone gives one group to each of its two metal zones
    BsArray<uint32_t> groups;
    // The per-zone pass runs only after every via zone has passed checkViaZone, so each nbr_[0]
    // and nbr_[1] is below numZone_ and indexes groups in range.
    groups.setSize(numZone_);
    groups.init(0);
    for (vuint32 v = 0; v < numViaZone_; ++v) {
        ++groups[viaZones_[v].nbr_[0]];
        ++groups[viaZones_[v].nbr_[1]];
    }
    for (vuint32 z = 0; z < numZone_; ++z) {
        if (groups[z] > MAX_ZONE_GROUPS) {
            zone = z;
            return VIA_TOO_MANY_GROUPS;
        }
    }
    return VIA_OK;
}

uint32 FdmInfo::checkViaZone(uint32 v) const
{
    const FdmZoneInfo& via = viaZones_[v];
    // MAX32 also fails this test, since it is never below numZone_.
    if (via.nbr_[0] >= numZone_ || via.nbr_[1] >= numZone_) {
        return VIA_NO_METAL;
    }
    if (via.layer_ >= numViaLayer_) {
        return VIA_BAD_GRID;
    }
    const FdmViaLayer& viaLayer = viaLayers_[via.layer_];
    const GeoZone& vg = *via.geo_;
    int64 p = viaLayer.dx_;
    // The via zone must be exactly nx_ via pitches square. For example, nx_ = 32 and p = 5 need a
    // side of 160.
    int64 side = static_cast<int64_t>(nx_) * p;
    if (p <= 0 || int64(vg.getX1()) - vg.getX0() != side
        || int64(vg.getY1()) - vg.getY0() != side) {
        return VIA_BAD_GRID;
    }

    for (vuint32 dir = 0; dir < 2; ++dir) {
        const FdmZoneInfo& metal = zones_[via.nbr_[dir]];
        const GeoZone& mg = *metal.geo_;
        // Containment is checked before the metal's layer index. A zone failing both therefore
        // reports VIA_OUTSIDE_METAL.
        if (vg.getX0() < mg.getX0() || vg.getX1() > mg.getX1() || vg.getY0() < mg.getY0()
            || vg.getY1() > mg.getY1()) {
            return VIA_OUTSIDE_METAL;
        }
        if (metal.layer_ >= numLayer_) {
            return VIA_BAD_GRID;
        }
        int64 rate = viaLayer.rate_[dir];
        int64 m = layers_[metal.layer_].dx_;
        int64 metalSide = static_cast<int64_t>(nx_) * m;
        // With rate 3 and p = 5, the metal pitch must be 15 and the metal side 32 * 15 = 480. The
        // metal zone thus spans rate via zones per axis.
        if (rate == 0 || m != rate * p || int64(mg.getX1()) - mg.getX0() != metalSide
            || int64(mg.getY1()) - mg.getY0() != metalSide) {
            return VIA_BAD_GRID;
        }
    }
    return VIA_OK;
}
