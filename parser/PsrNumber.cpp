// Number words: the form is checked byte by byte, then the standard
// conversions read the checked text, which ends where they stop.
#include "parser/PsrNumber.h"

#include <cstdlib>

namespace {

// The blanks that the standard conversions skip before a number.
inline bool isLeadBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

cchar* PsrNumber::scan(cchar* text, EndTest isEnd, cbool exponent, bool& empty)
{
    // leading blanks, then the sign; an empty word reads 0
    cchar* p = text;
    while (isLeadBlank(*p)) {
        ++p;
    }
    cchar* start = p;
    empty = isEnd(*p) && !(*p == '+' || *p == '-');
    if (empty) {
        return start;
    }
    if (*p == '+' || *p == '-') {
        ++p;
    }

    // digits, a point, digits: one digit at least
    vuint32 digits = 0;
    while (!isEnd(*p) && isDigit(*p)) {
        ++p;
        ++digits;
    }
    if (!isEnd(*p) && *p == '.') {
        ++p;
        while (!isEnd(*p) && isDigit(*p)) {
            ++p;
            ++digits;
        }
    }
    if (digits == 0) {
        return nullptr;
    }

    // the exponent of a real: e or E, a sign, one digit at least
    if (exponent && !isEnd(*p) && (*p == 'e' || *p == 'E')) {
        ++p;
        if (!isEnd(*p) && (*p == '+' || *p == '-')) {
            ++p;
        }
        vuint32 expDigits = 0;
        while (!isEnd(*p) && isDigit(*p)) {
            ++p;
            ++expDigits;
        }
        if (expDigits == 0) {
            return nullptr;
        }
    }

    // nothing may follow the number inside its word
    return isEnd(*p) ? start : nullptr;
}

cbool PsrNumber::readInt(cchar* text, EndTest isEnd, long long& value)
{
    bool empty = false;
    cchar* start = scan(text, isEnd, false, empty);
    if (start == nullptr) {
        return false;
    }
    // the checked word holds digits up to its point or its end byte, so
    // strtoll reads exactly its whole part
    value = empty ? 0 : std::strtoll(start, nullptr, 10);
    return true;
}

cbool PsrNumber::readReal(cchar* text, EndTest isEnd, double& value)
{
    bool empty = false;
    cchar* start = scan(text, isEnd, true, empty);
    if (start == nullptr) {
        return false;
    }
    // the checked word is a decimal number, and its end byte (zero, or a
    // separator such as the plus sign) cannot continue it where it ends
    value = empty ? 0.0 : std::strtod(start, nullptr);
    return true;
}
