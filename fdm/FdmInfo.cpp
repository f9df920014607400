// The model description: construction, destruction, the largest pitch ratio
// and the thickness conversion.
#include "fdm/FdmInfo.h"

FdmInfo::FdmInfo()
    : layers_(nullptr), viaLayers_(nullptr), zones_(nullptr), viaZones_(nullptr),
      numZone_(0), numViaZone_(0), numLayer_(0), numViaLayer_(0)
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
    if (zones_ != nullptr) {
        delete[] zones_;
    }
}

void FdmInfo::calcMaxRate()
{
    vuint32 maxRate = 1;
    for (vuint32 i = 0; i < numViaLayer_; ++i) {
        const FdmViaLayer& via = viaLayers_[i];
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
