// The run's data store: via connection, whole-net zones, the shift to the
// origin, port fitting, pitch settling and the grid file.
#include "parser/PsrData.h"

#include <sys/stat.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/BsArray.h"
#include "parser/PsrError.h"

namespace {

// Largest pitch and zone size of a layer with geometry: zone bounds rounded
// outward to whole zones then stay inside the int range.
constexpr uint64_t MAX_ZONE_SIZE = uint64_t(1) << 30;

// Whether path names the file described by file (same device and inode);
// false for a null path or one that cannot be looked up.
bool isFile(const struct stat& file, cchar* path)
{
    struct stat other;
    return path != nullptr && ::stat(path, &other) == 0 && other.st_dev == file.st_dev
           && other.st_ino == file.st_ino;
}

}  // namespace

PsrData::PsrData()
    : metals_(8), vias_(8), origMetals_(nullptr), origVias_(nullptr),
      finalMetals_(nullptr), finalVias_(nullptr), minWsMin_(MAX32),
      minGrid_(MAX32), numEffZones_(0), numEffViaZones_(0), allEffZones_(0),
      allZones_(0), dbu_(PsrCoef::DBU)
{
    bbox_[0] = MAX_INT32;
    bbox_[1] = MIN_INT32;
    bbox_[2] = MAX_INT32;
    bbox_[3] = MIN_INT32;
}

PsrData::~PsrData()
{
    // zone arrays of the division: metals, then vias
    if (finalMetals_ != nullptr) {
        for (vuint32 i = 0; i < metals_.size(); ++i) {
            delete[] finalMetals_[i];
        }
    }
    if (finalVias_ != nullptr) {
        for (vuint32 i = 0; i < vias_.size(); ++i) {
            delete[] finalVias_[i];
        }
    }

    // whole-net zones and the pointer arrays; the layer lists go last
    delete[] origMetals_;
    delete[] finalMetals_;
    delete[] origVias_;
    delete[] finalVias_;
}

void PsrData::setViaConnection()
{
    for (vuint32 v = 0; v < vias_.size(); ++v) {
        PsrViaLayer& via = vias_.access(v);
        via.bottomId_ = MAX32;
        via.topId_ = MAX32;
        for (vuint32 j = 0; j < metals_.size(); ++j) {
            if (std::strcmp(via.bottom_, metals_[j].name_) == 0) {
                via.bottomId_ = j;
            }
            if (std::strcmp(via.top_, metals_[j].name_) == 0) {
                via.topId_ = j;
            }
        }
        if (via.bottomId_ == MAX32 || via.topId_ == MAX32) {
            PsrError::print(PsrError::VIA_METAL);
        }
        // a via joining a metal to itself is refused where a net uses it
        // (net polygon parser); a tech file serves many nets
    }
}

void PsrData::initByTech()
{
    assert(origMetals_ == nullptr && origVias_ == nullptr);
    uint32 numMetal = metals_.size();
    uint32 numVia = vias_.size();
    origMetals_ = new GeoZone[numMetal];
    origVias_ = new GeoZone[numVia];
    finalMetals_ = new GeoZone*[numMetal];
    finalVias_ = new GeoZone*[numVia];
    for (vuint32 i = 0; i < numMetal; ++i) {
        finalMetals_[i] = nullptr;
    }
    for (vuint32 i = 0; i < numVia; ++i) {
        finalVias_[i] = nullptr;
    }
}

void PsrData::calcBbox()
{
    // the box of every metal layer with geometry
    BsVector<int> boxes(16);
    for (vuint32 i = 0; i < metals_.size(); ++i) {
        if (origMetals_[i].getNumPoint() > 0) {
            origMetals_[i].calcBbox(boxes.append(4));
        }
    }

    // fold them into bbox_, which keeps what it held before
    for (vuint32 k = 0; k < boxes.size(); k += 4) {
        if (boxes[k] < bbox_[0]) {
            bbox_[0] = boxes[k];
        }
        if (boxes[k + 1] > bbox_[1]) {
            bbox_[1] = boxes[k + 1];
        }
        if (boxes[k + 2] < bbox_[2]) {
            bbox_[2] = boxes[k + 2];
        }
        if (boxes[k + 3] > bbox_[3]) {
            bbox_[3] = boxes[k + 3];
        }
    }
}

void PsrData::resetCoord()
{
    calcBbox();
    assert(bbox_[0] <= bbox_[1] && "a metal layer holds geometry");
    for (vuint32 i = 0; i < metals_.size(); ++i) {
        origMetals_[i].shiftCoords(bbox_[0], bbox_[2]);
    }
    for (vuint32 i = 0; i < vias_.size(); ++i) {
        origVias_[i].shiftCoords(bbox_[0], bbox_[2]);
    }
}

void PsrData::mergeCutPorts()
{
    for (vuint32 i = 0; i < metals_.size(); ++i) {
        GeoZone& zone = origMetals_[i];
        zone.mergePorts();
        zone.cutPort();
        switch (zone.getPortFit()) {
        case GEO_PORT_FITTED:
            break;
        case GEO_PORT_NO_POLY:
            PsrError::print(PsrError::PORT_LAYER);
        case GEO_PORT_OFF_NET:
            PsrError::print(PsrError::PORT_NOT_ON_NET);
        }
    }
}

cbool PsrData::setNTimes(vuint32& factor, uint32 m, uint32 maxTimes)
{
    bool changed = false;
    if (factor > m && factor % m != 0) { // largest multiple of m below factor
        factor = m * (factor / m);
        changed = true;
    }
    // the cap is compared in 64 bits: a product beyond 32 bits caps nothing
    uint64_t cap = uint64_t(m) * maxTimes;
    if (factor > cap) {
        factor = static_cast<uint32_t>(cap);
        changed = true;
    }
    return changed;
}

void PsrData::calcMinWsMin()
{
    minWsMin_ = MAX32;
    for (vuint32 i = 0; i < metals_.size(); ++i) {
        if (origMetals_[i].getNumPoint() > 0 && metals_[i].gridDx_ < minWsMin_) {
            minWsMin_ = metals_[i].gridDx_;
        }
    }
}

void PsrData::setGridZoneSize(uint32 zoneNxy)
{
    calcMinWsMin();
    if (zoneNxy == 0) {
        PsrError::print(PsrError::ZONE_FEW_GRIDS);
    }
    if (minWsMin_ == 0) {
        PsrError::print(PsrError::GRID_ZERO);
    }

    // each metal's pitch as a factor of the smallest pitch, at least 1
    uint32 numMetal = metals_.size();
    BsArray<uint32_t> gridTimes(numMetal == 0 ? 1 : numMetal);
    gridTimes.setSize(numMetal);
    for (vuint32 i = 0; i < numMetal; ++i) {
        uint32 f = metals_[i].gridDx_ / minWsMin_;
        gridTimes[i] = f == 0 ? 1 : f;
    }

    // settle neighbours in tech-file order until no factor changes
    for (vuint32 i = 0; i < numMetal;) {
        if (i > 0 && setNTimes(gridTimes[i], gridTimes[i - 1], zoneNxy)) {
            i = 0;
        } else if (i + 1 < numMetal
                   && setNTimes(gridTimes[i], gridTimes[i + 1], zoneNxy)) {
            i = 0;
        } else {
            ++i;
        }
    }

    // metal pitches and zone sizes
    minGrid_ = MAX32;
    for (vuint32 i = 0; i < numMetal; ++i) {
        PsrLayer& metal = metals_.access(i);
        if (origMetals_[i].getNumPoint() > 0
            && uint64_t(gridTimes[i]) * minWsMin_ * zoneNxy > MAX_ZONE_SIZE) {
            PsrError::print(PsrError::GRID_RANGE);
        }
        uint32 g = gridTimes[i] * minWsMin_;
        metal.gridDx_ = g;
        metal.gridDy_ = g;
        metal.zoneDx_ = zoneNxy * g;
        metal.zoneDy_ = zoneNxy * g;
        if (g < minGrid_) {
            minGrid_ = g;
        }
    }

    setViaGridZoneSize(zoneNxy);
}

void PsrData::setViaGridZoneSize(uint32 zoneNxy)
{
    for (vuint32 v = 0; v < vias_.size(); ++v) {
        PsrViaLayer& via = vias_.access(v);
        uint32 b = metals_[via.bottomId_].gridDx_;
        uint32 t = metals_[via.topId_].gridDx_;
        uint32 g = b < t ? b : t;
        if (origVias_[v].getNumPoint() > 0 && uint64_t(g) * zoneNxy > MAX_ZONE_SIZE) {
            PsrError::print(PsrError::GRID_RANGE);
        }
        via.gridDx_ = g;
        via.gridDy_ = g;
        via.zoneDx_ = zoneNxy * g;
        via.zoneDy_ = zoneNxy * g;
    }
}

void PsrData::outputGridSize(cchar* fileName, cchar* techFileName) const
{
    // the name with its last three characters replaced by "grid"
    const size_t n = std::strlen(fileName);
    if (n < 3) {
        PsrError::print(PsrError::GRID_NAME);
    }
    char* name = new char[n + 2];
    psr_mem_cpy(name, fileName, static_cast<int>(n));
    std::memcpy(name + n - 3, "grid", 4);
    name[n + 1] = 0;

    // an existing file of that name must be neither input, whatever the
    // spelling of the paths (./a and a, a link to either): opening it for
    // writing would destroy it
    struct stat grid;
    if (::stat(name, &grid) == 0
        && (isFile(grid, techFileName) || isFile(grid, fileName))) {
        delete[] name;
        PsrError::print(PsrError::GRID_INPUT);
    }

    FILE* file = std::fopen(name, "w");
    const int openError = errno;
    delete[] name;
    if (file == nullptr) {
        PsrError::print(openError == ENOMEM ? PsrError::NO_MEMORY : PsrError::GRID_WRITE);
    }

    // one line per metal, then per via: name, one blank, pitch
    for (vuint32 i = 0; i < metals_.size(); ++i) {
        std::fprintf(file, "%s %u\n", metals_[i].name_, metals_[i].gridDx_);
        std::fflush(file);
    }
    for (vuint32 i = 0; i < vias_.size(); ++i) {
        std::fprintf(file, "%s %u\n", vias_[i].name_, vias_[i].gridDx_);
        std::fflush(file);
    }

    // a full disk or a failing device leaves no grid file worth the name
    cbool written = std::ferror(file) == 0;
    cbool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        PsrError::print(PsrError::GRID_WRITE);
    }
}
