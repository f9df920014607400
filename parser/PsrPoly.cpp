// Net polygon file parser: words found by byte class and zero-terminated in
// place, points in pairs one separator apart, port segments at fixed offsets
// from their metal name.
#include "parser/PsrPoly.h"

#include <cmath>
#include <cstring>

#include "parser/PsrError.h"
#include "parser/PsrNumber.h"
#include "parser/PsrReader.h"

namespace {

// Separator: a control byte, space, zero, 0x21 to 0x2C, or non-ASCII.
inline bool isSep(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return b <= 0x2C || b >= 0x80;
}

// Record-end byte: zero, tab, line feed, carriage return and the other
// control bytes up to 0x0D, or non-ASCII.
inline bool isRecordEnd(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return b <= 0x0D || b >= 0x80;
}

// A word that starts a record or names a layer: first byte above 0x40.
inline bool isName(cchar* w)
{
    return static_cast<unsigned char>(w[0]) > 0x40;
}

// Coordinates of one file may span less than this, in x and in y, so that
// every difference of two shifted coordinates stays inside the int range.
constexpr int64_t MAX_SPAN = int64_t(1) << 30;

}  // namespace

void PsrPoly::parse(cchar* fileName, uint32 zoneNxy)
{
    PsrReader reader;
    if (!reader.read(fileName)) {
        PsrError::print(PsrError::POLY_OPEN);
    }
    end_ = reader.accessEnd();
    range_[0] = MAX_INT32;
    range_[1] = MIN_INT32;
    range_[2] = MAX_INT32;
    range_[3] = MIN_INT32;

    // records by their first word; separators and other words are skipped
    vuint32 numPort = 0;
    for (char* p = reader.accessBegin(); p < end_; ++p) {
        if (isSep(*p)) {
            continue;
        }
        char* start = p;
        cchar* word = getKeyWord(p);
        if (std::strcmp(word, "PORT") == 0) {
            parsePort(p, numPort);
            ++numPort;
        } else if (isName(word)) {
            p = start;
            parsePolygon(p, end_);
        }
    }
    end_ = nullptr;

    // checks of the whole file
    if (range_[1] - range_[0] >= MAX_SPAN || range_[3] - range_[2] >= MAX_SPAN) {
        PsrError::print(PsrError::POLY_RANGE);
    }
    const PsrLayerVec& metals = data_.getMetals();
    bool hasMetal = false;
    for (vuint32 i = 0; i < metals.size(); ++i) {
        hasMetal = hasMetal || data_.getOrigMetal(i).getNumPoint() > 0;
    }
    if (!hasMetal) {
        PsrError::print(PsrError::NO_METAL);
    }
    if (numPort != 2) {
        PsrError::print(PsrError::PORT_COUNT);
    }

    postParsePoly(zoneNxy);
}

cchar* PsrPoly::getKeyWord(char*& p)
{
    char* word = p;
    if (isSep(*p)) {
        return word;
    }
    while (!isSep(*p)) { // stops at the latest on the zero after the data
        ++p;
    }
    *p = 0;
    return word;
}

cbool PsrPoly::isSeparator(char*& p)
{
    if (!isSep(*p)) {
        return false;
    }
    *p = 0;
    return true;
}

int PsrPoly::readCoord(char*& p)
{
    if (p >= end_) {
        PsrError::print(PsrError::POLY_CUT_SHORT);
    }
    // on a separator the word is empty; blanks after it, or the plus sign
    // that is one, lead into the number that follows
    long long v = 0;
    if (!PsrNumber::readInt(getKeyWord(p), isSep, v)) {
        PsrError::print(PsrError::POLY_NUMBER);
    }
    if (v < MIN_INT32 || v > MAX_INT32) {
        PsrError::print(PsrError::POLY_RANGE);
    }
    isSeparator(p); // an empty word ends on its own first byte
    return static_cast<int>(v);
}

void PsrPoly::skipTwo(char*& p)
{
    if (end_ - p <= 2) { // the word would start at or past the end
        PsrError::print(PsrError::POLY_CUT_SHORT);
    }
    p += 2;
}

void PsrPoly::foldRange(int x, int y)
{
    range_[0] = x < range_[0] ? x : range_[0];
    range_[1] = x > range_[1] ? x : range_[1];
    range_[2] = y < range_[2] ? y : range_[2];
    range_[3] = y > range_[3] ? y : range_[3];
}

void PsrPoly::parsePolygon(char*& p, cchar* end)
{
    // the layer: a metal name first, then a via name
    cchar* name = getKeyWord(p);
    const PsrLayerVec& metals = data_.getMetals();
    const PsrViaLayerVec& vias = data_.getVias();
    vuint32 metal = 0;
    while (metal < metals.size() && std::strcmp(name, metals[metal].name_) != 0) {
        ++metal;
    }
    vuint32 via = 0;
    if (metal == metals.size()) {
        while (via < vias.size() && std::strcmp(name, vias[via].name_) != 0) {
            ++via;
        }
        if (via == vias.size()) {
            PsrError::print(PsrError::LAYER_NAME);
        }
    }

    GeoZone* zone = nullptr;
    double eps = 0.0;
    if (metal < metals.size()) {
        zone = &data_.accessOrigMetal(metal);
        eps = metals[metal].eps_;

        // the option word begins right after the name's separator
        char* q = p + 1;
        if (q < end && !isSep(*q)) {
            cchar* option = getKeyWord(q);
            p = q;
            if (std::strcmp(option, "sheet_r") == 0) {
                char* r = q + 1;
                if (r >= end) {
                    PsrError::print(PsrError::POLY_CUT_SHORT);
                }
                double sheetR = 0.0;
                if (!PsrNumber::readReal(getKeyWord(r), isSep, sheetR)) {
                    PsrError::print(PsrError::SHEET_R_NUMBER);
                }
                isSeparator(r);
                p = r;
                // conductivity with the tech file's database unit, as the
                // metal's own; no temperature factor
                const uint32 thickness = static_cast<uint32_t>(metals[metal].thickness_);
                eps = static_cast<double>(data_.getDbu())
                      / (static_cast<double>(thickness) * sheetR);
                if (!(eps > 0.0) || !std::isfinite(eps)) {
                    PsrError::print(PsrError::SHEET_R);
                }
                if (!PsrLayer::isEpsInRange(eps)) {
                    PsrError::print(PsrError::SHEET_R_RANGE);
                }
            }
        }
    } else {
        // the model cannot join a metal's grid to itself
        if (vias[via].bottomId_ == vias[via].topId_) {
            PsrError::print(PsrError::VIA_SAME_METAL);
        }
        zone = &data_.accessOrigVia(via);
        eps = vias[via].eps_;
    }
    // the model needs a positive, finite conductivity and thickness: a
    // thickness or resistance of 0 or below, or a temperature at which the
    // linear factor is 0 or below, gives none
    const int thickness = metal < metals.size() ? metals[metal].thickness_
                                                : vias[via].thickness_;
    if (!(eps > 0.0) || !std::isfinite(eps) || thickness <= 0) {
        PsrError::print(PsrError::TECH_NO_EPS);
    }
    // and one inside the range that keeps its arithmetic in normal doubles
    if (!PsrLayer::isEpsInRange(eps)) {
        PsrError::print(PsrError::TECH_EPS_RANGE);
    }

    // the points: x, one separator, y; the record ends where a separator is
    // followed by a record-end byte, or on the zero after the data
    zone->newPoly(eps);
    while (p < end) {
        if (isSeparator(p)) {
            ++p;
            if (isRecordEnd(*p)) {
                break;
            }
            continue;
        }
        const int x = readCoord(p);
        ++p;
        const int y = readCoord(p);
        zone->addPoint(x, y);
        foldRange(x, y);
        if (p >= end) {
            break;
        }
        ++p;
        if (isRecordEnd(*p)) {
            break;
        }
    }
    zone->finishPoly();
}

void PsrPoly::parsePort(char*& p, uint32 id)
{
    const PsrLayerVec& metals = data_.getMetals();
    const PsrViaLayerVec& vias = data_.getVias();
    vuint32 numSeg = 0;
    while (p < end_) {
        if (isSeparator(p)) {
            ++p;
            if (isRecordEnd(*p)) {
                break;
            }
            continue;
        }

        // a metal name starts a segment; other words are skipped
        cchar* word = getKeyWord(p);
        if (!isName(word)) {
            continue;
        }
        vuint32 metal = 0;
        while (metal < metals.size() && std::strcmp(word, metals[metal].name_) != 0) {
            ++metal;
        }
        if (metal == metals.size()) {
            for (vuint32 v = 0; v < vias.size(); ++v) {
                if (std::strcmp(word, vias[v].name_) == 0) {
                    PsrError::print(PsrError::PORT_LAYER);
                }
            }
            continue;
        }

        // x0 two bytes after the name's separator, y0 one after x0's, x1 two
        // after y0's, y1 one after x1's: "M1 (x0,y0)(x1,y1)"
        GeoPort port;
        skipTwo(p);
        const int x0 = readCoord(p);
        ++p;
        const int y0 = readCoord(p);
        skipTwo(p);
        const int x1 = readCoord(p);
        ++p;
        const int y1 = readCoord(p);
        port.p0_ = GeoPoint(x0, y0);
        port.p1_ = GeoPoint(x1, y1);
        port.portId_ = id;
        data_.accessOrigMetal(metal).addPort(port);
        foldRange(x0, y0);
        foldRange(x1, y1);
        ++numSeg;

        if (p >= end_) {
            break;
        }
        ++p;
        if (isRecordEnd(*p)) {
            break;
        }
    }
    if (numSeg == 0) {
        PsrError::print(PsrError::PORT_EMPTY);
    }
}

void PsrPoly::postParsePoly(uint32 zoneNxy)
{
    data_.resetCoord();
    data_.mergeCutPorts();
    data_.setGridZoneSize(zoneNxy);
}
