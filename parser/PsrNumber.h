// PsrNumber: the one reading of a number word, shared by the tech file, the
// net polygon file and the command-line options.
//
// A number word is, in this order: blanks that are skipped (space, tab,
// line feed, vertical tab, form feed, carriage return), an optional sign,
// digits with an optional point (at least one digit before or after it),
// and, in a real only, an exponent: e or E, an optional sign and digits.
// The word ends at the first byte after its sign for which the caller's
// end test holds (the zero byte, or a separator of the net polygon file).
// An empty word, nothing but blanks before its end, reads 0.
//
// Every other word is no number, whatever prefix of it looks like one: a
// lone sign or point, hexadecimal, inf, nan, a number with trailing bytes
// (100nm, 1OO, 1_000), an exponent where an integer is read (4e2). A typo
// must not turn into a silently wrong value, so the reader refuses the word
// and its caller reports the input error.
#ifndef PARSER_PSRNUMBER_H
#define PARSER_PSRNUMBER_H

#include "base/BsType.h"

class PsrNumber {
public:
    // Whether a byte ends a word; the test is made on every byte after the
    // leading blanks and sign.
    typedef bool (*EndTest)(char c);

    // The end test of a zero-terminated word.
    static bool isZero(char c) { return c == 0; }

    // Reads an integer word from text: the number up to its point, so 100.7
    // reads 100 and -0.5 reads 0. A value beyond the range of long long
    // reads as its nearest limit (the caller checks its own range). False,
    // value unchanged, for a word that is no integer word.
    static cbool readInt(cchar* text, EndTest isEnd, long long& value);
    // Reads a real word from text, rounded to the nearest double as strtod
    // rounds it; beyond the double range it reads as an infinity of its
    // sign, below it as a zero or a subnormal. False, value unchanged, for a
    // word that is no real word.
    static cbool readReal(cchar* text, EndTest isEnd, double& value);

private:
    // The start of the number (its sign or first digit) when text holds a
    // number word, nullptr otherwise; empty is set for an empty word.
    static cchar* scan(cchar* text, EndTest isEnd, cbool exponent, bool& empty);
};

#endif
