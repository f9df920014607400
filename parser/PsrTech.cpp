// Tech file parser: records found by their letter, fields by the next colon,
// values zero-terminated in place at the next blank.
//
// The file is read as words between blanks (a blank is any byte of at most
// 0x20 or at least 0x80) under this grammar:
//
//   file   = { blank } [ unit ] { text | record }
//   unit   = ( "d" key | dbu { " " | tab } ) ":" value trail
//                                  first word only; dbu in any case
//   record = ( "m" metal | "v" via ) trail     at any lower-case m or v
//   metal  = field res field field field field
//            (name, resistance, thickness, diel, min_width, min_space)
//   via    = field field field field res field field
//            (name, bottom, top, cut, resistance, thickness, diel)
//   field  = key ":" value
//   res    = field | table
//   table  = key ":" { { blank } number }        key's last word
//                                                  temperature_r
//   key    = { blank | word }      a word: bytes that are no blank nor colon
//   value  = { byte that is no blank }
//   trail  = text up to the next lower-case m or v
//
// A key's first word must not be a number word: that is a value no field
// reads (one too many, one after a blank, a value cut by a blank); an
// exponent cut off its number counts as one. Nor may the first word of a
// trail, the text after a record's last value up to the next m or v, nor
// may a key be one word that begins like a number (40 0diel:). A key's
// last word, compared without regard to case, must not name another field of
// its record (a field out of order, a lost colon), and a resistance key
// whose last word is "temperature_r" starts a table. A table holds an even
// count of numbers and ends at the first word that does not begin like a
// number (a digit, a sign or a point); at a resistance's place such a word
// is an odd count. Every other word of a key or a trail is free text.
// A metal or via name given to a second record is refused.
#include "parser/PsrTech.h"

#include <algorithm>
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

// The key names of each field, as the README writes them, by PsrTech's
// field order; a list ends with nullptr.
cchar* const FIELD_KEYS[][5] = {
    {"name", nullptr},
    {"bottom", nullptr},
    {"top", nullptr},
    {"cut", nullptr},
    {"sheet_r", "temperature_r", "res", "res_cut", nullptr},
    {"thickness", nullptr},
    {"diel", nullptr},
    {"min_width", nullptr},
    {"min_space", nullptr},
};

// The message of a key that names another field where field is read.
const PsrError::Code KEY_ERROR[] = {
    PsrError::KEY_NAME, PsrError::KEY_BOTTOM, PsrError::KEY_TOP,
    PsrError::KEY_CUT, PsrError::KEY_RES, PsrError::KEY_THICKNESS,
    PsrError::KEY_DIEL, PsrError::KEY_MIN_WIDTH, PsrError::KEY_MIN_SPACE,
};

// The fields of each record, as bit masks by field order.
constexpr uint32_t METAL_FIELDS = 0x1F1; // name, resistance, thickness, diel, widths
constexpr uint32_t VIA_FIELDS = 0x07F;   // name, bottom, top, cut, resistance, thickness, diel

// A letter of a key in lower case; other bytes unchanged.
inline char lowerCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the n bytes at word spell key (lower case) in any case.
bool isKey(cchar* word, size_t n, cchar* key)
{
    for (size_t i = 0; i < n; ++i) {
        if (key[i] == 0 || lowerCase(word[i]) != key[i]) {
            return false;
        }
    }
    return key[n] == 0;
}

// The field of the record whose key names the n bytes at word, in any
// case, or numField when none does. Keys whose first letter differs are
// passed over without a call.
uint32 fieldOfKey(cchar* word, size_t n, uint32 record, uint32 numField)
{
    if (n == 0) {
        return numField;
    }
    const char first = lowerCase(word[0]);
    for (vuint32 f = 0; f < numField; ++f) {
        if ((record >> f & 1) == 0) {
            continue;
        }
        for (cchar* const* key = FIELD_KEYS[f]; *key != nullptr; ++key) {
            if ((*key)[0] == first && isKey(word, n, *key)) {
                return f;
            }
        }
    }
    return numField;
}

// Whether a token of a temperature table begins like a number: a digit, a
// sign or a point. Any other token begins the key text after the table.
inline bool beginsNumber(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The first word of a trail, the text after a record's last value, ends
// also where the next record begins.
struct TrailWordEnd {
    static bool isEnd(char c) { return isBlank(c) || c == ':' || c == 'm' || c == 'v'; }
};

// Whether the word at w, up to a byte for which End holds, is a value that
// no field reads where a key begins: a number word, or the exponent of one
// cut off by a blank (e5, E-3, e+2). Other words, those that begin with a
// digit among them (100nm), are free text.
template <class End>
bool isValueWord(cchar* w)
{
    if (PsrNumber::skipReal<End>(w) != nullptr) {
        return true;
    }
    if (*w != 'e' && *w != 'E') {
        return false;
    }
    cchar* p = w + 1;
    if (*p == '+' || *p == '-') {
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return false;
    }
    while (*p >= '0' && *p <= '9') {
        ++p;
    }
    return End::isEnd(*p);
}

// Whether the word at w begins like a number word: a digit, or a sign or a
// point before a digit.
inline bool beginsNumberWord(cchar* w)
{
    const char c = *w == '+' || *w == '-' || *w == '.' ? w[1] : *w;
    return c >= '0' && c <= '9';
}

}  // namespace

bool PsrTech::isDbuRecord(cchar* p) const
{
    // "dbu" in any case, then blanks or nothing up to a colon
    if (end_ - p < 4 || !isKey(p, 3, "dbu")) {
        return false;
    }
    cchar* q = p + 3;
    while (q < end_ && (*q == ' ' || *q == '\t')) {
        ++q;
    }
    return q < end_ && *q == ':';
}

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
    records_.clear();

    // leading database-unit record, after any blank lines and a byte-order
    // mark that an editor put first (non-ASCII bytes are blanks here); the
    // unit in force goes into the store, whose later stages turn lengths
    // into micrometres with it
    while (p < end_ && isBlank(*p)) {
        ++p;
    }
    if (p < end_ && (*p == 'd' || isDbuRecord(p))) {
        coef_.dbu_ = readDbu(getKeyWord(p, NUM_FIELD));
        checkTrail(p);
    }
    // from the record or the coefficients: 1 to MAX_INT32
    if (coef_.dbu_ == 0 || coef_.dbu_ > static_cast<uint32_t>(MAX_INT32)) {
        PsrError::print(PsrError::DBU_RANGE);
    }
    data_.setDbu(coef_.dbu_);

    // records by their letter; every other byte is skipped, but a unit
    // record further down would be skipped with the unit it gives, which
    // every conductivity before it has been computed without
    for (; p < end_; ++p) {
        if (*p == 'm') {
            parseMetal(p);
        } else if (*p == 'v') {
            parseVia(p);
        } else if ((*p == 'd' || *p == 'D') && p > reader.accessBegin() && isBlank(p[-1])
                   && isDbuRecord(p)) {
            PsrError::print(PsrError::DBU_PLACE);
        }
    }

    postParse();
    end_ = nullptr;
}

PsrTech::Key PsrTech::scanKey(char* p, Field field) const
{
    // the words of the key text, from p + 1 up to the first colon
    Key key = {nullptr, p + 1, 0};
    char* q = p + 1;
    vuint32 words = 0;
    for (;;) {
        while (q < end_ && isBlank(*q)) {
            ++q;
        }
        if (q >= end_) {
            PsrError::print(PsrError::TECH_CUT_SHORT);
        }
        if (*q == ':') {
            break;
        }
        char* word = q;
        while (!isBlank(*q) && *q != ':') { // stops at the latest on the zero after the data
            ++q;
        }
        // key text is free, but a number as its first word is a value that
        // no field reads: one too many, one after a blank, or the rest of a
        // value cut by a blank
        if (words == 0 && isValueWord<KeyWordEnd>(word)) {
            PsrError::print(PsrError::TECH_UNREAD);
        }
        ++words;
        key.last = word;
        key.lastLength = static_cast<size_t>(q - word);
    }
    key.colon = q;

    // a key of one word that begins like a number is the rest of a value
    // cut by a blank, run into the key after it (thickness:40 0diel:3.9)
    if (words == 1 && beginsNumberWord(key.last)) {
        PsrError::print(PsrError::TECH_UNREAD);
    }

    // the key's last word, in any case, must not name another field of the
    // record: a field out of order, or a colon lost after a key, would read
    // one field's value as another's
    if (field != NUM_FIELD) {
        const uint32 named = fieldOfKey(key.last, key.lastLength, recordFields_, NUM_FIELD);
        if (named != NUM_FIELD && named != field) {
            PsrError::print(KEY_ERROR[field]);
        }
    }
    return key;
}

void PsrTech::checkTrail(cchar* p) const
{
    // the first word after the value, across blanks and line ends, up to
    // the next record: a number there is one value too many, or the rest of
    // a value cut by a blank
    if (p >= end_) {
        return;
    }
    cchar* q = p + 1;
    while (q < end_ && isBlank(*q)) {
        ++q;
    }
    if (q < end_ && !TrailWordEnd::isEnd(*q) && isValueWord<TrailWordEnd>(q)) {
        PsrError::print(PsrError::TECH_UNREAD);
    }
}

char* PsrTech::getKeyWord(char*& p, Field field)
{
    char* value = scanKey(p, field).colon + 1;
    char* q = value;
    while (!isBlank(*q)) { // stops at the latest on the zero after the data
        ++q;
    }
    *q = 0;
    p = q;
    return value;
}

void PsrTech::copyKeyWord(char*& p, char* dest, Field field)
{
    char* value = scanKey(p, field).colon + 1;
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
    // a table when the key's last word is temperature_r, in any case
    const Key key = scanKey(p, RES);
    char* colon = key.colon;

    // a single value
    if (!isKey(key.last, key.lastLength, "temperature_r")) {
        char* q = colon + 1;
        while (!isBlank(*q)) {
            ++q;
        }
        *q = 0;
        p = q;
        sheetR = readReal(colon + 1);
        return true;
    }

    // a table of temperature and resistance tokens, separated by any run of
    // blanks and line ends, up to the first token that does not begin like
    // a number: the key text of the thickness field, which p is left before
    BsVector<double> temps(8);
    BsVector<double> ress(8);
    p = colon;
    for (;;) {
        char* temp = skipBlanks(p + 1);
        if (!beginsNumber(*temp)) {
            p = temp - 1;
            break;
        }
        char* q = temp;
        while (!isBlank(*q)) {
            ++q;
        }
        *q = 0;
        temps.append() = readReal(temp);

        // a word that does not begin like a number, or a key, where the
        // resistance should be: the table has an odd count of values
        char* res = skipBlanks(q + 1);
        q = res;
        bool hasColon = false;
        while (!isBlank(*q)) {
            hasColon = hasColon || *q == ':';
            ++q;
        }
        if (hasColon || !beginsNumber(*res)) {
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

char* PsrTech::skipBlanks(char* p) const
{
    while (p < end_ && isBlank(*p)) {
        ++p;
    }
    if (p >= end_) { // no field after the table
        PsrError::print(PsrError::TECH_CUT_SHORT);
    }
    return p;
}

void PsrTech::parseThickness(char*& p, PsrLayer& layer)
{
    // an odd thickness moves one unit away from zero
    const int64_t t = readInt(getKeyWord(p, THICKNESS));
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
    records_.append() = data_.getMetals().size();
    PsrLayer& metal = data_.accessMetals().append();
    recordFields_ = METAL_FIELDS;
    copyKeyWord(p, metal.name_, NAME);
    double r = 0.0;
    cbool single = getSheetR(p, r);
    parseThickness(p, metal);

    // conductivity with this parser's database unit
    metal.eps_ = static_cast<double>(coef_.dbu_)
                 / (static_cast<double>(metal.thickness_) * r);
    if (single) {
        metal.eps_ /= (coef_.t_ - PsrCoef::T0) * PsrCoef::COEF_T + 1.0;
    }
    metal.dielEps_ = readReal(getKeyWord(p, DIEL));

    // provisional pitch: the smaller minimum dimension, unsigned, halved
    const uint32 w = static_cast<uint32_t>(readInt(getKeyWord(p, MIN_WIDTH)));
    const uint32 s = static_cast<uint32_t>(readInt(getKeyWord(p, MIN_SPACE)));
    metal.gridDx_ = (w < s ? w : s) / (2 * coef_.gridDxy_);
    checkTrail(p);
}

void PsrTech::parseVia(char*& p)
{
    records_.append() = data_.getVias().size() | VIA_RECORD;
    PsrViaLayer& via = data_.accessVias().append();
    recordFields_ = VIA_FIELDS;
    copyKeyWord(p, via.name_, NAME);
    copyKeyWord(p, via.bottom_, BOTTOM);
    copyKeyWord(p, via.top_, TOP);

    // cut size <x>X<y>, the X searched from the value's second byte; an
    // empty y would read 0
    char* cut = getKeyWord(p, CUT);
    char* cross = cut[0] != 0 ? std::strchr(cut + 1, 'X') : nullptr;
    if (cross == nullptr) {
        PsrError::print(PsrError::CUT_SIZE);
    }
    if (cross[1] == 0) {
        PsrError::print(PsrError::CUT_EMPTY);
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
    via.dielEps_ = readReal(getKeyWord(p, DIEL));
    checkTrail(p);
}

cchar* PsrTech::recordName(uint32 record) const
{
    return (record & VIA_RECORD) != 0 ? data_.getVias()[record & ~VIA_RECORD].name_
                                       : data_.getMetals()[record].name_;
}

void PsrTech::checkNames() const
{
    // the records sorted by name, equal names by file order, so that a name
    // given twice shows as two neighbours; of all second records the first
    // in the file is named
    const uint32 n = records_.size();
    if (n < 2) {
        return;
    }
    uint32_t* order = new uint32_t[n]; // record positions in file order, then sorted
    for (vuint32 i = 0; i < n; ++i) {
        order[i] = i;
    }
    std::sort(order, order + n, [this](uint32_t a, uint32_t b) {
        const int c = std::strcmp(recordName(records_[a]), recordName(records_[b]));
        return c < 0 || (c == 0 && a < b);
    });
    vuint32 second = n;
    for (vuint32 k = 1; k < n; ++k) {
        if (order[k] < second
            && std::strcmp(recordName(records_[order[k - 1]]), recordName(records_[order[k]])) == 0) {
            second = order[k];
        }
    }
    delete[] order;
    if (second != n) {
        PsrError::printNamed(PsrError::LAYER_TWICE, recordName(records_[second]));
    }
}

void PsrTech::postParse()
{
    checkNames();
    data_.setViaConnection();
    data_.initByTech();
}
