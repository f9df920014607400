// The run's data store: via connection, whole-net zones, the shift to the
// origin, port fitting, pitch settling and the grid file.
#include "parser/PsrData.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Appends the grid file's line of layer: its name, one blank, its pitch as
// an unsigned decimal, a line end.
void appendGridLine(std::string& text, const PsrLayer& layer)
{
    text += layer.name_;
    text += ' ';
    text += std::to_string(layer.gridDx_);
    text += '\n';
}

// The file that the grid file name replaces: the name itself when nothing
// has it yet or a regular file has it, the regular file it leads to when it
// is a symbolic link (the link stays, its file gets the new contents).
// Returns 0, or why nothing may be written: a name that cannot be looked
// up, a link that leads to no file (ENOENT), a name that leads to a
// directory (EISDIR) or to some other file that is not a regular one, a
// device say (EINVAL), or a file this process may not write (EACCES).
int gridTarget(const std::string& name, std::string& target)
{
    struct stat file;
    target = name;
    if (::lstat(name.c_str(), &file) != 0) {
        return errno == ENOENT ? 0 : errno;  // a new file, or no way to it
    }
    if (S_ISLNK(file.st_mode)) {
        char* real = ::realpath(name.c_str(), nullptr);
        if (real == nullptr) {
            return errno;
        }
        target = real;
        std::free(real);
        if (::stat(target.c_str(), &file) != 0) {
            return errno;
        }
    }
    if (!S_ISREG(file.st_mode)) {
        return S_ISDIR(file.st_mode) ? EISDIR : EINVAL;
    }
    return ::access(target.c_str(), W_OK) == 0 ? 0 : errno;
}

// Writes text to a fresh scratch file target.XXXXXX in target's directory
// (made with O_EXCL: it follows no link and replaces no file), with the
// permissions of a file made by open (0666 less the umask), syncs and
// closes it, and renames it to target. On any failure the scratch file is
// removed and target is left as it was. Returns 0 or the errno of the
// first failure. Allocates nothing once the scratch file exists.
int replaceFile(const std::string& target, const std::string& text)
{
    std::string scratch = target + ".XXXXXX";
    const int fd = ::mkstemp(&scratch[0]);
    if (fd < 0) {
        return errno;
    }

    // write it all, through partial and interrupted writes
    const mode_t mask = ::umask(0);
    ::umask(mask);
    int error = ::fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
    for (size_t done = 0; error == 0 && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n >= 0) {
            done += static_cast<size_t>(n);
        } else if (errno != EINTR) {
            error = errno;
        }
    }

    // on the disk before it takes the name, so that a crash leaves the old
    // file or the new one; EINVAL: a file system that cannot sync
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(scratch.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(scratch.c_str());
    }
    return error;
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
        // a via between metals of too steep a pitch ratio: past it the
        // finer grid reaches pitch 1 before the coarse metal resolves a
        // port or a wire drawn at the finer metal's widths
        uint32 coarse = b < t ? t : b;
        if (origVias_[v].getNumPoint() > 0 && g > 0 && coarse / g > MAX_VIA_RATE) {
            PsrError::printNamed(PsrError::VIA_RATE, via.name_, coarse / g);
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
    const std::string name = std::string(fileName, n - 3) + "grid";

    // an existing file of that name must be neither input, whatever the
    // spelling of the paths (./a and a, a link to either): replacing it
    // would destroy it
    struct stat grid;
    if (::stat(name.c_str(), &grid) == 0
        && (isFile(grid, techFileName) || isFile(grid, fileName))) {
        PsrError::print(PsrError::GRID_INPUT);
    }

    // one line per metal, then per via: name, one blank, pitch; all of
    // them before any file is made, so that nothing after allocates
    std::string text;
    for (vuint32 i = 0; i < metals_.size(); ++i) {
        appendGridLine(text, metals_[i]);
    }
    for (vuint32 i = 0; i < vias_.size(); ++i) {
        appendGridLine(text, vias_[i]);
    }

    // the whole file or nothing: a scratch file beside the one it replaces
    std::string target;
    int error = gridTarget(name, target);
    if (error == 0) {
        error = replaceFile(target, text);
    }
    if (error != 0) {
        PsrError::print(error == ENOMEM ? PsrError::NO_MEMORY : PsrError::GRID_WRITE);
    }
}
