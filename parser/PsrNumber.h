// PsrNumber: the one reading of a number word, shared by the tech file, the
// net polygon file and the command-line options.
//
// A number word is, in this order: blanks that are skipped (space, tab,
// line feed, vertical tab, form feed, carriage return), an optional sign,
// digits with an optional point (at least one digit before or after it),
// and, in a real only, an exponent: e or E, an optional sign and digits.
// The word ends at the first byte after its sign for which the end test
// holds (the zero byte, or a separator of the net polygon file). An empty
// word, nothing but blanks before its end, reads 0.
//
// Every other word is no number, whatever prefix of it looks like one: a
// lone sign or point, hexadecimal, inf, nan, a number with trailing bytes
// (100nm, 1OO, 1_000), an exponent where an integer is read (4e2). A typo
// must not turn into a silently wrong value, so the reader refuses the word
// and its caller reports the input error.
//
// A word is read in one pass over its bytes: an integer is checked and
// accumulated as it is scanned, a real is checked as it is scanned and then
// converted by strtod from its first digit or sign (strtod stops where the
// checked word ends, since no end byte can continue a decimal number there).
// The end test is a class with a static isEnd, chosen at compile time, so
// no byte costs a call.
#ifndef PARSER_PSRNUMBER_H
#define PARSER_PSRNUMBER_H

#include <cstdlib>

#include "base/BsType.h"

class PsrNumber {
public:
    // The end test of a zero-terminated word.
    struct ZeroEnd {
        static bool isEnd(char c) { return c == 0; }
    };
    // The end test of a word of the net polygon file: a separator, any byte
    // up to 0x2C (the plus sign and the comma included) or from 0x80.
    struct NetEnd {
        static bool isEnd(char c)
        {
            const unsigned char b = static_cast<unsigned char>(c);
            return b <= 0x2C || b >= 0x80;
        }
    };

    // Reads an integer word from text: the number up to its point, so 100.7
    // reads 100 and -0.5 reads 0. A value beyond the range of long long
    // reads as its nearest limit (the caller checks its own range). Returns
    // the byte that ends the word, or nullptr, value unchanged, for a word
    // that is no integer word.
    template <class End>
    static cchar* readInt(cchar* text, long long& value);
    // Reads a real word from text, rounded to the nearest double as strtod
    // rounds it; beyond the double range it reads as an infinity of its
    // sign, below it as a zero or a subnormal. Returns the byte that ends
    // the word, or nullptr, value unchanged, for a word that is no real word.
    template <class End>
    static cchar* readReal(cchar* text, double& value);
    // The check of readReal alone: the byte that ends the word when text
    // holds a real word (an empty one included), nullptr otherwise.
    template <class End>
    static cchar* skipReal(cchar* text);

    // Zero-terminated words: whether text is a number word, and its value.
    static cbool readInt(cchar* text, long long& value);
    static cbool readReal(cchar* text, double& value);

private:
    static bool isLeadBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    // Past the digits from p.
    static cchar* skipDigits(cchar* p)
    {
        while (isDigit(*p)) {
            ++p;
        }
        return p;
    }
    // Past a point and the digits after it, when p is on a point; their
    // count is added to digits.
    static cchar* skipFraction(cchar* p, vuint32& digits)
    {
        if (*p != '.') {
            return p;
        }
        cchar* fraction = p + 1;
        p = skipDigits(fraction);
        digits += static_cast<uint32_t>(p - fraction);
        return p;
    }

    // The form of a real word from p, its leading blanks skipped: start is
    // set to its sign or first digit (to its end byte when it is empty).
    // Returns the end byte, nullptr for no real word. Digits, the point and
    // the exponent's letter are never end bytes, so only the bytes after
    // the number and a sign are tested.
    template <class End>
    static cchar* scanReal(cchar* p, cchar*& start);
};

template <class End>
cchar* PsrNumber::readInt(cchar* text, long long& value)
{
    // leading blanks, then the sign; an empty word reads 0
    cchar* p = text;
    while (isLeadBlank(*p)) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    } else if (End::isEnd(*p)) {
        value = 0;
        return p;
    }

    // the whole part, accumulated up to the limit of its sign: 2^63 - 1, or
    // 2^63 below zero; further digits keep the limit
    const unsigned long long limit = negative ? 0x8000000000000000ULL : 0x7FFFFFFFFFFFFFFFULL;
    unsigned long long magnitude = 0;
    bool saturated = false;
    cchar* first = p;
    while (isDigit(*p)) {
        const unsigned long long digit = static_cast<unsigned long long>(*p - '0');
        if (magnitude > (limit - digit) / 10) {
            saturated = true;
        } else {
            magnitude = 10 * magnitude + digit;
        }
        ++p;
    }
    vuint32 digits = static_cast<uint32_t>(p - first);

    // the fraction is checked and dropped
    p = skipFraction(p, digits);
    // one digit at least, and nothing after the number inside its word
    if (digits == 0 || !End::isEnd(*p)) {
        return nullptr;
    }

    if (saturated) {
        magnitude = limit;
    }
    if (!negative) {
        value = static_cast<long long>(magnitude);
    } else if (magnitude == 0x8000000000000000ULL) {
        value = -0x7FFFFFFFFFFFFFFFLL - 1;
    } else {
        value = -static_cast<long long>(magnitude);
    }
    return p;
}

template <class End>
cchar* PsrNumber::scanReal(cchar* p, cchar*& start)
{
    // leading blanks, then the sign; an empty word reads 0
    while (isLeadBlank(*p)) {
        ++p;
    }
    start = p;
    if (*p == '+' || *p == '-') {
        ++p;
    } else if (End::isEnd(*p)) {
        return p;
    }

    // digits, a point, digits: one digit at least
    cchar* first = p;
    p = skipDigits(p);
    vuint32 digits = static_cast<uint32_t>(p - first);
    p = skipFraction(p, digits);
    if (digits == 0) {
        return nullptr;
    }

    // the exponent: e or E, a sign that is no end byte, one digit at least
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (!End::isEnd(*p) && (*p == '+' || *p == '-')) {
            ++p;
        }
        cchar* expFirst = p;
        p = skipDigits(p);
        if (p == expFirst) {
            return nullptr;
        }
    }

    // nothing may follow the number inside its word
    return End::isEnd(*p) ? p : nullptr;
}

template <class End>
cchar* PsrNumber::readReal(cchar* text, double& value)
{
    cchar* start = nullptr;
    cchar* end = scanReal<End>(text, start);
    if (end == nullptr) {
        return nullptr;
    }
    // an empty word reads 0; otherwise the checked word is a decimal number
    // and its end byte (zero, or a separator such as the plus sign) cannot
    // continue it, so strtod reads exactly the word
    value = start == end ? 0.0 : std::strtod(start, nullptr);
    return end;
}

template <class End>
cchar* PsrNumber::skipReal(cchar* text)
{
    cchar* start = nullptr;
    return scanReal<End>(text, start);
}

#endif
