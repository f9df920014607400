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

// Separator: a control byte, space, zero, 0x21 to 0x2C, or non-ASCII; the
// bytes that end a number word of this file.
inline bool isSep(char c)
{
    return PsrNumber::NetEnd::isEnd(c);
}

// A word that starts a record or names a layer: first byte above 0x40.
inline bool isName(cchar* w)
{
    return static_cast<unsigned char>(w[0]) > 0x40;
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Past the spaces and tabs from p; the data ends with a zero, so the
// look-ahead stops there.
inline cchar* pastSpaces(cchar* p)
{
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    return p;
}

// Whether a number starts at p after blanks: a digit, or a sign before
// one.
inline bool startsNumber(cchar* p)
{
    p = pastSpaces(p);
    if (*p == '+' || *p == '-') {
        ++p;
    }
    return isDigit(*p);
}

// A word that begins like a number: a digit, or a minus sign or a point
// before a digit or a point.
inline bool beginsNumber(cchar* w)
{
    return isDigit(w[0]) || ((w[0] == '-' || w[0] == '.') && (isDigit(w[1]) || w[1] == '.'));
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

    // records by their first word; separators and other words are skipped,
    // but a line that begins with a point is one that a line end cut off
    // the record it belongs to, which would lose it (a point later in a
    // line of other words is a remark's)
    vuint32 numPort = 0;
    bool lineStart = true; // only blanks since the last line end or record
    for (char* p = reader.accessBegin(); p < end_; ++p) {
        if (isSep(*p)) {
            if (*p == '\n' || *p == '\r') {
                lineStart = true;
            } else if (*p == '(' && lineStart && startsNumber(p + 1)) {
                PsrError::print(PsrError::POINT_OUTSIDE);
            } else if (*p != ' ' && *p != '\t') {
                lineStart = false;
            }
            continue;
        }
        char* start = p;
        char sep = 0;
        cchar* word = getKeyWord(p, &sep);
        if (std::strcmp(word, "PORT") == 0) {
            parsePort(p, numPort);
            ++numPort;
            lineStart = true;
        } else if (isName(word)) {
            p = start;
            parsePolygon(p, end_);
            lineStart = true;
        } else {
            lineStart = sep == '\n' || sep == '\r';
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

cchar* PsrPoly::getKeyWord(char*& p, char* sep)
{
    char* word = p;
    if (isSep(*p)) {
        return word;
    }
    while (!isSep(*p)) { // stops at the latest on the zero after the data
        ++p;
    }
    if (sep != nullptr) {
        *sep = *p;
    }
    *p = 0;
    return word;
}

bool PsrPoly::tabGoesOn(cchar* p, bool port) const
{
    // past the tab and the blanks after it: a line end or the end of the
    // data ends the record, a point or a number goes on
    cchar* q = pastSpaces(p);
    if (isRecordEndByte(*q)) {
        return false;
    }
    if (isSep(*q) || !isName(q)) {
        return true;
    }

    // a word that starts a record: a new record, but in a PORT record a
    // metal name that two points follow (four numbers up to the line end
    // or the next word of a name) is a further segment
    if (!port) {
        return false;
    }
    cchar* w = q;
    while (!isSep(*q)) {
        ++q;
    }
    const size_t n = static_cast<size_t>(q - w);
    const PsrLayerVec& metals = data_.getMetals();
    vuint32 metal = 0;
    while (metal < metals.size()
           && !(std::strlen(metals[metal].name_) == n && std::memcmp(w, metals[metal].name_, n) == 0)) {
        ++metal;
    }
    if (metal == metals.size()) {
        return false;
    }
    vuint32 numbers = 0;
    while (!isRecordEndByte(*q) || *q == '\t') {
        if (isSep(*q)) {
            ++q;
            continue;
        }
        if (isName(q)) {
            break;
        }
        ++numbers;
        while (!isSep(*q)) {
            ++q;
        }
    }
    return numbers == 4;
}

cbool PsrPoly::isSeparator(char*& p)
{
    if (!isSep(*p)) {
        return false;
    }
    *p = 0;
    return true;
}

char* PsrPoly::findNumber(char* p, char sep, uint32 skip, cchar* marks)
{
    // the layout of the file: the number's word begins skip bytes on, and
    // for a port's x the byte between is a separator too
    if (end_ - p > skip && !isSep(p[skip]) && (skip == 1 || isSep(p[1]))) {
        return p + skip;
    }

    // anything else is read as written: blanks and the marks in order, each
    // once at most, then a plus sign may stand before the number
    char* q = p;
    char c = sep; // the byte at p, which may be overwritten with zero by now
    for (;; ++marks) {
        while (c == ' ' || c == '\t') {
            c = *++q;
        }
        if (*marks == 0) {
            break;
        }
        if (c == *marks) {
            c = *++q;
        }
    }
    if (q >= end_) {
        PsrError::print(PsrError::POLY_CUT_SHORT);
    }
    return c == '+' || !isSep(c) ? q : nullptr;
}

int PsrPoly::readCoord(char*& p)
{
    // one pass over the word: its digits are read as they are checked
    long long v = 0;
    cchar* end = PsrNumber::readInt<PsrNumber::NetEnd>(p, v);
    if (end == nullptr) {
        PsrError::print(PsrError::POLY_NUMBER);
    }
    if (v < MIN_INT32 || v > MAX_INT32) {
        PsrError::print(PsrError::POLY_RANGE);
    }
    p += end - p;
    return static_cast<int>(v);
}

int PsrPoly::readCoordAfter(char*& p, char sep, uint32 skip, cchar* marks)
{
    char* start = findNumber(p, sep, skip, marks);
    if (start == nullptr) {
        PsrError::print(PsrError::POLY_EMPTY);
    }
    *p = 0;
    p = start;
    return readCoord(p);
}

void PsrPoly::checkPointOpen(cchar* p) const
{
    cchar* q = pastSpaces(p + 1);
    if (*q == ')' || *q == ',') {
        PsrError::print(PsrError::POLY_EMPTY);
    }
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
            char sep = 0;
            cchar* option = getKeyWord(q, &sep);
            p = q;
            if (std::strncmp(option, "sheet_r", 7) == 0) {
                // its value follows, blanks or a plus sign before it
                // allowed, or is joined to it by a colon or an equals sign
                // (sheet_r:0.05, sheet_r=0.05); any other word that begins
                // with the key is no value of it
                cchar* joined = option + 7;
                if (*joined == ':' || *joined == '=') {
                    ++joined;
                } else if (*joined != 0) {
                    PsrError::print(PsrError::SHEET_R_NUMBER);
                }
                double sheetR = 0.0;
                if (*joined != 0) {
                    if (!PsrNumber::readReal(joined, sheetR)) {
                        PsrError::print(PsrError::SHEET_R_NUMBER);
                    }
                } else {
                    char* r = findNumber(q, sep, 1, "");
                    if (r == nullptr) {
                        PsrError::print(PsrError::SHEET_R_NUMBER);
                    }
                    cchar* rEnd = PsrNumber::readReal<PsrNumber::NetEnd>(r, sheetR);
                    if (rEnd == nullptr) {
                        PsrError::print(PsrError::SHEET_R_NUMBER);
                    }
                    r += rEnd - r;
                    isSeparator(r);
                    p = r;
                }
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

    // the points: x, one separator, y (or blanks, a comma, blanks and a
    // plus sign as written); the record ends where a separator is followed
    // by a record-end byte (a tab only where no point follows it), or on
    // the zero after the data
    zone->newPoly(eps);
    vuint32 numPoint = 0;
    while (p < end) {
        if (isSep(*p)) {
            if (*p == '(' && isSep(p[1])) { // "(x": a number follows at once
                checkPointOpen(p);
            }
            *p = 0;
            ++p;
            if (endsRecord(p, false)) {
                break;
            }
            continue;
        }
        const int x = readCoord(p);
        const int y = readCoordAfter(p, *p, 1, ",");
        isSeparator(p);
        zone->addPoint(x, y);
        foldRange(x, y);
        ++numPoint;
        if (p >= end) {
            break;
        }
        ++p;
        if (endsRecord(p, false)) {
            break;
        }
    }
    // a polygon of one or two points conducts nothing: a point or a line
    // end lost, or a PORT segment gone on to the next line
    if (numPoint < 3) {
        PsrError::print(PsrError::POLY_FEW_POINTS);
    }
    zone->finishPoly();
}

void PsrPoly::parsePort(char*& p, uint32 id)
{
    const PsrLayerVec& metals = data_.getMetals();
    const PsrViaLayerVec& vias = data_.getVias();
    vuint32 numSeg = 0;
    char mark = 0; // the last separator other than a blank
    while (p < end_) {
        if (*p != ' ' && *p != '\t' && isSep(*p)) {
            mark = *p;
        }
        if (isSeparator(p)) {
            ++p;
            if (endsRecord(p, true)) {
                break;
            }
            continue;
        }

        // a metal name starts a segment; other words are skipped, but a
        // number in parentheses after a segment is a point that no segment
        // reads
        char sep = 0;
        cchar* word = getKeyWord(p, &sep);
        if (!isName(word)) {
            if (numSeg > 0 && mark == '(' && beginsNumber(word)) {
                PsrError::print(PsrError::PORT_NUMBER);
            }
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
        // after y0's, y1 one after x1's: "M1 (x0,y0)(x1,y1)"; or, where
        // blanks or a plus sign stand there, the points as written
        GeoPort port;
        const int x0 = readCoordAfter(p, sep, 2, "(");
        const int y0 = readCoordAfter(p, *p, 1, ",");
        const int x1 = readCoordAfter(p, *p, 2, ")(");
        const int y1 = readCoordAfter(p, *p, 1, ",");
        isSeparator(p);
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
        if (endsRecord(p, true)) {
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
