// Net polygon file parser: one scan of the buffer under the record grammar
// of PsrPoly.h; every rule of where a byte may stand lies in the record
// loops and readPoint.
#include "parser/PsrPoly.h"

#include <cmath>
#include <cstring>

#include "parser/PsrError.h"
#include "parser/PsrNumber.h"
#include "parser/PsrReader.h"

namespace {

// Separator: a control byte, space, zero, 0x21 to 0x2C, or non-ASCII; the
// bytes that end a word of this file.
inline bool isSep(char c)
{
    return PsrNumber::NetEnd::isEnd(c);
}

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

inline bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The first byte of a name, a word that starts a record: above 0x40.
inline bool isNameByte(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return b > 0x40 && b < 0x80;
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Past the blanks from p; the data ends with a zero, so the scan stops
// there.
template <class Char>
inline Char* pastSpaces(Char* p)
{
    while (isBlank(*p)) {
        ++p;
    }
    return p;
}

// The separator that ends the word at p.
template <class Char>
inline Char* wordEnd(Char* p)
{
    while (!isSep(*p)) {
        ++p;
    }
    return p;
}

// Whether the word of n bytes at w is name (zero-terminated).
inline bool isWord(cchar* w, size_t n, cchar* name)
{
    return std::strncmp(w, name, n) == 0 && name[n] == 0;
}

// The first layer of layers named by the n bytes at w, or layers.size().
template <class Layers>
vuint32 findName(const Layers& layers, cchar* w, size_t n)
{
    vuint32 i = 0;
    while (i < layers.size() && !isWord(w, n, layers[i].name_)) {
        ++i;
    }
    return i;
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

// Whether the word at w begins with the option key sheet_r, in any case.
inline bool isSheetRKey(cchar* w)
{
    static const char key[] = "sheet_r";
    for (vuint32 i = 0; i < 7; ++i) {
        const char c = w[i] >= 'A' && w[i] <= 'Z' ? static_cast<char>(w[i] - 'A' + 'a') : w[i];
        if (c != key[i]) {
            return false;
        }
    }
    return true;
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

    // a byte-order mark before the first line
    char* p = reader.accessBegin();
    if (end_ - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
        p += 3;
    }

    // records by their first word. Other words and marks are skipped, but
    // the file has no comments: a record may follow only blanks, words that
    // begin with a digit and records on its line, and a point outside a
    // record is one that a line end or a lost layer name cut off the record
    // it belongs to
    vuint32 numPort = 0;
    bool recordMay = true; // only blanks and words of a digit first since the
                           // last line end or record
    while (p < end_) {
        const char c = *p;
        if (isSep(c)) {
            if (isLineEnd(c)) {
                recordMay = true;
            } else if (c == '(' && startsNumber(p + 1)) {
                PsrError::print(PsrError::POINT_OUTSIDE);
            } else if (!isBlank(c)) {
                recordMay = false;
            }
            ++p;
            continue;
        }
        char* e = wordEnd(p);
        if (!isNameByte(c)) {
            checkJoinedName(p, e);
            recordMay = recordMay && isDigit(c);
            p = e;
            continue;
        }
        if (!recordMay) {
            PsrError::print(PsrError::RECORD_AFTER_TEXT);
        }
        if (isWord(p, static_cast<size_t>(e - p), "PORT")) {
            p = e;
            parsePort(p, numPort);
            ++numPort;
        } else {
            parsePolygon(p);
        }
        recordMay = true;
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

vuint32 PsrPoly::findMetal(cchar* w, size_t n) const
{
    return findName(data_.getMetals(), w, n);
}

vuint32 PsrPoly::findVia(cchar* w, size_t n) const
{
    return findName(data_.getVias(), w, n);
}

void PsrPoly::checkJoinedName(cchar* w, cchar* e) const
{
    // words of a digit, a sign, a point and the like are skipped; one whose
    // bytes after them name a record would hide that record
    while (w < e && !isNameByte(*w)) {
        ++w;
    }
    const size_t n = static_cast<size_t>(e - w);
    if (n > 0 && (isWord(w, n, "PORT") || findMetal(w, n) < data_.getMetals().size()
                  || findVia(w, n) < data_.getVias().size())) {
        PsrError::print(PsrError::NAME_JOINED);
    }
}

bool PsrPoly::tabEndsRecord(cchar* p, bool port) const
{
    // past the tab and the blanks after it: a line end or the end of the
    // data ends the record, a point, a number or a mark goes on
    cchar* q = pastSpaces(p);
    if (q >= end_ || isLineEnd(*q)) {
        return true;
    }
    if (isSep(*q) || !isNameByte(*q)) {
        return false;
    }

    // a name that starts a record (PORT or a layer) starts a new one, but
    // in a PORT record a metal name that two points follow (four numbers up
    // to the line end or the next name) is a further segment; any other
    // word goes on, to be read where it stands
    cchar* w = q;
    q = wordEnd(q);
    const size_t n = static_cast<size_t>(q - w);
    const bool metal = findMetal(w, n) < data_.getMetals().size();
    if (!metal) {
        return isWord(w, n, "PORT") || findVia(w, n) < data_.getVias().size();
    }
    if (!port) {
        return true;
    }
    vuint32 numbers = 0;
    while (q < end_ && !isLineEnd(*q)) {
        if (isSep(*q)) {
            ++q;
            continue;
        }
        if (isNameByte(*q)) {
            break;
        }
        ++numbers;
        q = wordEnd(q);
    }
    return numbers != 4;
}

inline int PsrPoly::readNumber(char*& p)
{
    if (isSep(*p) && *p != '+') {
        PsrError::print(p >= end_ ? PsrError::POLY_CUT_SHORT : PsrError::POLY_EMPTY);
    }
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

void PsrPoly::refuseAfterNumber(cchar* p) const
{
    if (p >= end_) {
        PsrError::print(PsrError::POLY_CUT_SHORT);
    }
    if (isLineEnd(*p)) {
        PsrError::print(PsrError::POLY_EMPTY);
    }
    PsrError::print(PsrError::POINT_FORM);
}

inline void PsrPoly::readPoint(char*& p, int& x, int& y, bool port)
{
    if (*p == '(') {
        // x, its comma, y and the closing parenthesis, blanks around each
        // number; "(50)" lacks its y
        p = pastSpaces(p + 1);
        x = readNumber(p);
        p = pastSpaces(p);
        if (*p != ',') {
            if (*p == ')') {
                PsrError::print(PsrError::POLY_EMPTY);
            }
            refuseAfterNumber(p);
        }
        p = pastSpaces(p + 1);
        y = readNumber(p);
        p = pastSpaces(p);
        if (*p != ')') {
            refuseAfterNumber(p);
        }
        ++p;
        return;
    }

    // a bare point: x and y blanks and a comma at most apart, or in a
    // polygon record a line feed
    x = readNumber(p);
    if (*p == '\n' && !port) {
        ++p;
    } else {
        p = pastSpaces(p);
        if (*p == ',') {
            p = pastSpaces(p + 1);
        }
    }
    y = readNumber(p);
    if (!(isBlank(*p) || isLineEnd(*p) || *p == '(' || p >= end_)) {
        refuseAfterNumber(p);
    }
}

void PsrPoly::foldRange(int x, int y)
{
    range_[0] = x < range_[0] ? x : range_[0];
    range_[1] = x > range_[1] ? x : range_[1];
    range_[2] = y < range_[2] ? y : range_[2];
    range_[3] = y > range_[3] ? y : range_[3];
}

void PsrPoly::parseOption(char*& p, uint32 metal, double& eps)
{
    char* option = p;
    char* optionEnd = wordEnd(p);
    p = optionEnd;
    if (!isSheetRKey(option)) {
        // any other word is skipped, but one joined to a value is a
        // misspelt key whose value would be lost
        const size_t n = static_cast<size_t>(optionEnd - option);
        if (std::memchr(option, ':', n) != nullptr || std::memchr(option, '=', n) != nullptr) {
            PsrError::print(PsrError::OPTION_JOINED);
        }
        return;
    }

    // the value, joined to the key by a colon or an equals sign, or after
    // blanks (also after the colon or the equals sign), a plus sign allowed
    // right before it; any other word that begins with the key is no value
    cchar* value = option + 7;
    if (*value == ':' || *value == '=') {
        ++value;
    } else if (value != optionEnd) {
        PsrError::print(PsrError::SHEET_R_NUMBER);
    }
    if (value == optionEnd) {
        p = pastSpaces(optionEnd);
        if (p >= end_) {
            PsrError::print(PsrError::POLY_CUT_SHORT);
        }
        if (*p != '+' && isSep(*p)) {
            PsrError::print(PsrError::SHEET_R_NUMBER);
        }
        value = p;
    }
    double sheetR = 0.0;
    cchar* valueEnd = PsrNumber::readReal<PsrNumber::NetEnd>(value, sheetR);
    if (valueEnd == nullptr) {
        PsrError::print(PsrError::SHEET_R_NUMBER);
    }
    p += valueEnd - p;

    // conductivity with the tech file's database unit, as the metal's own;
    // no temperature factor
    const PsrLayerVec& metals = data_.getMetals();
    const uint32 thickness = static_cast<uint32_t>(metals[metal].thickness_);
    eps = static_cast<double>(data_.getDbu()) / (static_cast<double>(thickness) * sheetR);
    if (!(eps > 0.0) || !std::isfinite(eps)) {
        PsrError::print(PsrError::SHEET_R);
    }
    if (!PsrLayer::isEpsInRange(eps)) {
        PsrError::print(PsrError::SHEET_R_RANGE);
    }
}

void PsrPoly::parsePolygon(char*& p)
{
    // the layer: a metal name first, then a via name
    char* nameEnd = wordEnd(p);
    const size_t n = static_cast<size_t>(nameEnd - p);
    const PsrLayerVec& metals = data_.getMetals();
    const PsrViaLayerVec& vias = data_.getVias();
    const vuint32 metal = findMetal(p, n);
    vuint32 via = 0;
    if (metal == metals.size()) {
        via = findVia(p, n);
        if (via == vias.size()) {
            PsrError::print(PsrError::LAYER_NAME);
        }
    }
    p = nameEnd;

    GeoZone* zone = nullptr;
    double eps = 0.0;
    if (metal < metals.size()) {
        zone = &data_.accessOrigMetal(metal);
        eps = metals[metal].eps_;
        // the option word begins right after the name's blank
        if (isBlank(*p) && !isSep(p[1])) {
            ++p;
            parseOption(p, metal, eps);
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

    // the points, up to the record's end
    zone->newPoly(eps);
    vuint32 numPoint = 0;
    for (;;) {
        const char c = *p;
        if (c == '(' || c == '+' || !isSep(c)) {
            int x = 0;
            int y = 0;
            readPoint(p, x, y, false);
            zone->addPoint(x, y);
            foldRange(x, y);
            ++numPoint;
        } else if (c == ' ') {
            ++p;
        } else if (c == '\t') {
            if (tabEndsRecord(p, false)) {
                break;
            }
            ++p;
        } else if (c == '\n' && !isSep(p[-1])) {
            ++p; // right after a word: the record goes on to the next line
        } else if (p >= end_ || isLineEnd(c)) {
            break;
        } else {
            PsrError::print(PsrError::RECORD_BYTE);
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
    char mark = 0; // the last mark, a separator other than a blank
    for (;;) {
        const char c = *p;
        if (c == ' ') {
            ++p;
            continue;
        }
        if (c == '\t') {
            if (tabEndsRecord(p, true)) {
                break;
            }
            ++p;
            continue;
        }
        if (p >= end_ || isLineEnd(c)) {
            break;
        }
        if (isSep(c)) {
            // marks between the segments are skipped; a control or
            // non-ASCII byte is a slip
            const unsigned char b = static_cast<unsigned char>(c);
            if (b < 0x20 || b >= 0x80) {
                PsrError::print(PsrError::RECORD_BYTE);
            }
            mark = c;
            ++p;
            continue;
        }

        // a metal name starts a segment; other words are skipped, but a
        // number in parentheses after a segment is a point that no segment
        // reads
        char* w = p;
        p = wordEnd(p);
        const size_t n = static_cast<size_t>(p - w);
        if (!isNameByte(c)) {
            checkJoinedName(w, p);
            if (numSeg > 0 && mark == '(' && beginsNumber(w)) {
                PsrError::print(PsrError::PORT_NUMBER);
            }
            continue;
        }
        const vuint32 metal = findMetal(w, n);
        if (metal == metals.size()) {
            if (findVia(w, n) < vias.size()) {
                PsrError::print(PsrError::PORT_LAYER);
            }
            continue;
        }

        // the two points, blanks before each
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        p = pastSpaces(p);
        readPoint(p, x0, y0, true);
        p = pastSpaces(p);
        readPoint(p, x1, y1, true);
        // a word joined to the segment would be skipped: "(0,1)00)"
        if (!isSep(*p)) {
            PsrError::print(PsrError::POINT_FORM);
        }
        GeoPort port;
        port.p0_ = GeoPoint(x0, y0);
        port.p1_ = GeoPoint(x1, y1);
        port.portId_ = id;
        data_.accessOrigMetal(metal).addPort(port);
        foldRange(x0, y0);
        foldRange(x1, y1);
        ++numSeg;
        mark = 0;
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
