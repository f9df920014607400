// Tech file parser: records found by their letter, fields by the next colon,
// values zero-terminated in place at the next blank.
#include "parser/PsrTech.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "base/BsVector.h"
#include "parser/PsrError.h"
#include "parser/PsrNumber.h"
#include "parser/PsrReader.h"

namespace {

// Blank of the tech file: a control byte, space, zero, or a non-ASCII byte.
inline bool isBlank(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return b <= 0x20 || b >= 0x80;
}

// Integer value: a number word without exponent, read up to its point; an
// empty value gives 0. A word that is no number is an input error, and so
// is a value beyond the int range.
int readInt(cchar* s)
{
    long long v = 0;
    if (!PsrNumber::readInt(s, v)) {
        PsrError::print(PsrError::TECH_NUMBER);
    }
    if (v < MIN_INT32 || v > MAX_INT32) {
        PsrError::print(PsrError::TECH_RANGE);
    }
    return static_cast<int>(v);
}

// Database units per micrometre: decimal digits with an optional plus
// sign, at most MAX_INT32. Anything else (a minus sign, a point, an
// exponent, other text, an empty value) is an input error: every length of
// both files is measured in this unit, so a unit read leniently would give
// a wrong resistance. A value of 0 is left to the caller's range check.
uint32 readDbu(cchar* s)
{
    cchar* p = *s == '+' ? s + 1 : s;
    if (*p == 0) {
        PsrError::print(PsrError::DBU_RANGE);
    }
    uint64_t v = 0;
    for (; *p != 0; ++p) {
        if (*p < '0' || *p > '9') {
            PsrError::print(PsrError::DBU_RANGE);
        }
        v = 10 * v + static_cast<uint64_t>(*p - '0');
        if (v > static_cast<uint64_t>(MAX_INT32)) {
            PsrError::print(PsrError::DBU_RANGE);
        }
    }
    return static_cast<uint32_t>(v);
}

// Real value: a number word, an exponent allowed; an empty value gives 0. A
// word that is no number is an input error.
double readReal(cchar* s)
{
    double v = 0.0;
    if (!PsrNumber::readReal(s, v)) {
        PsrError::print(PsrError::TECH_NUMBER);
    }
    return v;
}

// The first word of a key text ends at a blank or at the key's colon.
struct KeyWordEnd {
    static bool isEnd(char c) { return isBlank(c) || c == ':'; }
};

}  // namespace

void PsrTech::parse(cchar* fileName)
{
    // the cells of one zone, checked before the file is opened
    const uint64_t nxy = coef_.zoneNxy_;
    if (nxy > BS_ZONE_NXYZ || nxy * nxy * coef_.zoneNz_ > BS_ZONE_NXYZ) {
        PsrError::print(PsrError::ZONE_GRIDS);
    }
    if (nxy < 2 || coef_.zoneNz_ == 0) {
        PsrError::print(PsrError::ZONE_FEW_GRIDS);
    }
    assert(coef_.gridDxy_ > 0);

    PsrReader reader;
    if (!reader.read(fileName)) {
        PsrError::print(PsrError::TECH_OPEN);
    }
    char* p = reader.accessBegin();
    end_ = reader.accessEnd();

    // leading database-unit record; the unit in force goes into the store,
    // whose later stages turn lengths into micrometres with it
    if (p < end_ && *p == 'd') {
        coef_.dbu_ = readDbu(getKeyWord(p));
    }
    // from the record or the coefficients: 1 to MAX_INT32
    if (coef_.dbu_ == 0 || coef_.dbu_ > static_cast<uint32_t>(MAX_INT32)) {
        PsrError::print(PsrError::DBU_RANGE);
    }
    data_.setDbu(coef_.dbu_);

    // records by their letter; every other byte is skipped
    for (; p < end_; ++p) {
        if (*p == 'm') {
            parseMetal(p);
        } else if (*p == 'v') {
            parseVia(p);
        }
    }

    postParse();
    end_ = nullptr;
}

char* PsrTech::findColon(char* p) const
{
    char* q = p + 1;
    while (q < end_ && *q != ':') {
        ++q;
    }
    if (q >= end_) {
        PsrError::print(PsrError::TECH_CUT_SHORT);
    }

    // key text is free, but a number as its first word is a value that no
    // field reads: one too many, or one after a key that was not recognised
    char* w = p + 1;
    while (w < q && isBlank(*w)) {
        ++w;
    }
    if (w < q && PsrNumber::skipReal<KeyWordEnd>(w) != nullptr) {
        PsrError::print(PsrError::TECH_UNREAD);
    }
    return q;
}

char* PsrTech::getKeyWord(char*& p)
{
    char* value = findColon(p) + 1;
    char* q = value;
    while (!isBlank(*q)) { // stops at the latest on the zero after the data
        ++q;
    }
    *q = 0;
    p = q;
    return value;
}

void PsrTech::copyKeyWord(char*& p, char* dest)
{
    char* value = findColon(p) + 1;
    char* q = value;
    while (!isBlank(*q)) {
        ++q;
    }
    const size_t n = static_cast<size_t>(q - value);
    if (n > 29) {
        PsrError::print(PsrError::NAME_LENGTH);
    }
    std::memcpy(dest, value, n);
    dest[n] = 0;
    p = q;
}

cbool PsrTech::getSheetR(char*& p, double& sheetR)
{
    // the key text runs from p + 1 to the colon; blanks around it do not
    // count
    char* key = p + 1;
    char* colon = findColon(p);
    *colon = 0;
    while (key < colon && isBlank(*key)) {
        ++key;
    }
    char* keyEnd = colon;
    while (keyEnd > key && isBlank(keyEnd[-1])) {
        --keyEnd;
    }
    static const char TABLE_KEY[] = "temperature_r";
    const size_t keyLength = static_cast<size_t>(keyEnd - key);

    // a single value
    if (keyLength != sizeof TABLE_KEY - 1 || std::memcmp(key, TABLE_KEY, keyLength) != 0) {
        char* q = colon + 1;
        while (!isBlank(*q)) {
            ++q;
        }
        *q = 0;
        p = q;
        sheetR = readReal(colon + 1);
        return true;
    }

    // a table of temperature and resistance tokens, one blank apart, up to
    // the t that starts the thickness field
    BsVector<double> temps(8);
    BsVector<double> ress(8);
    p = colon;
    for (;;) {
        if (p + 1 >= end_) { // no thickness field after the table
            PsrError::print(PsrError::TECH_CUT_SHORT);
        }
        if (p[1] == 't') {
            ++p;
            break;
        }
        char* temp = p + 1;
        char* q = temp;
        while (!isBlank(*q)) {
            ++q;
        }
        *q = 0;
        char* res = q + 1;
        if (res > end_) {
            PsrError::print(PsrError::TECH_CUT_SHORT);
        }
        temps.append() = readReal(temp);

        // a key where the resistance should be: the table has an odd count
        // of values
        q = res;
        bool isKey = false;
        while (!isBlank(*q)) {
            isKey = isKey || *q == ':';
            ++q;
        }
        if (isKey) {
            PsrError::print(PsrError::TEMP_TABLE);
        }
        *q = 0;
        p = q;
        ress.append() = readReal(res);
    }

    // two or more pairs in strictly ascending temperature
    const uint32 n = temps.size();
    if (n < 2) {
        PsrError::print(PsrError::TEMP_TABLE);
    }
    for (vuint32 k = 1; k < n; ++k) {
        if (!(temps[k] > temps[k - 1])) {
            PsrError::print(PsrError::TEMP_TABLE);
        }
    }

    // the first segment whose upper temperature reaches T; below the first
    // temperature the first segment is extended
    cdouble t = coef_.t_;
    vuint32 i = 1;
    while (i < n && !(temps[i] >= t)) {
        ++i;
    }
    if (i == n) {
        PsrError::print(PsrError::TEMP_RANGE);
    }
    sheetR = ress[i - 1] + (t - temps[i - 1]) * (ress[i] - ress[i - 1])
             / (temps[i] - temps[i - 1]);
    return false;
}

void PsrTech::parseThickness(char*& p, PsrLayer& layer)
{
    // an odd thickness moves one unit away from zero
    const int64_t t = readInt(getKeyWord(p));
    const int64_t even = t + t % 2;
    if (even > MAX_INT32 || even < MIN_INT32) {
        PsrError::print(PsrError::TECH_RANGE);
    }
    layer.thickness_ = static_cast<int>(even);
    layer.gridDz_ = static_cast<uint32_t>(layer.thickness_) / coef_.zoneNz_;
    layer.zoneDz_ = static_cast<uint32_t>(layer.thickness_);
}

void PsrTech::parseMetal(char*& p)
{
    PsrLayer& metal = data_.accessMetals().append();
    copyKeyWord(p, metal.name_);
    double r = 0.0;
    cbool single = getSheetR(p, r);
    parseThickness(p, metal);

    // conductivity with this parser's database unit
    metal.eps_ = static_cast<double>(coef_.dbu_)
                 / (static_cast<double>(metal.thickness_) * r);
    if (single) {
        metal.eps_ /= (coef_.t_ - PsrCoef::T0) * PsrCoef::COEF_T + 1.0;
    }
    metal.dielEps_ = readReal(getKeyWord(p));

    // provisional pitch: the smaller minimum dimension, unsigned, halved
    const uint32 w = static_cast<uint32_t>(readInt(getKeyWord(p)));
    const uint32 s = static_cast<uint32_t>(readInt(getKeyWord(p)));
    metal.gridDx_ = (w < s ? w : s) / (2 * coef_.gridDxy_);
}

void PsrTech::parseVia(char*& p)
{
    PsrViaLayer& via = data_.accessVias().append();
    copyKeyWord(p, via.name_);
    copyKeyWord(p, via.bottom_);
    copyKeyWord(p, via.top_);

    // cut size <x>X<y>, the X searched from the value's second byte
    char* cut = getKeyWord(p);
    char* cross = cut[0] != 0 ? std::strchr(cut + 1, 'X') : nullptr;
    if (cross == nullptr) {
        PsrError::print(PsrError::CUT_SIZE);
    }
    *cross = 0;
    const int x = readInt(cut);
    const int y = readInt(cross + 1);

    double res = 0.0;
    cbool single = getSheetR(p, res);
    parseThickness(p, via);

    // conductivity of the cut area with this parser's database unit
    via.eps_ = static_cast<double>(coef_.dbu_) * static_cast<double>(via.thickness_)
               / (static_cast<double>(x) * res * static_cast<double>(y));
    if (single) {
        via.eps_ /= (coef_.t_ - PsrCoef::T0) * PsrCoef::COEF_T + 1.0;
    }
    via.dielEps_ = readReal(getKeyWord(p));
}

void PsrTech::postParse()
{
    data_.setViaConnection();
    data_.initByTech();
}
