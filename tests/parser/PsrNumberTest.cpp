#include <gtest/gtest.h>

#include <cmath>

#include "parser/PsrNumber.h"

namespace {

// The separators of the net polygon file: bytes up to 0x2C and from 0x80.
bool isNetSep(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return b <= 0x2C || b >= 0x80;
}

// Words refused by both readers, with either end test.
const char* const NOT_NUMBERS[] = {
    "abc", "O", "1OO", "100nm", "0x10", "0X1A", "inf", "-inf", "infinity", "nan", "NaN",
    "-", "+", ".", "-.", "+-1", "--1", "1..2", "1.2.3", "1-2", "1_000", "1/2", "1;", "100%",
    "1e", "1e+", "1E-", "e5", ".e1", "1 2", "12 ", "1\t", "1\n2", "5e2x", "1.5e3.0",
};

}  // namespace

TEST(PsrNumber, WordsThatAreNoNumberAreRefusedByBothReaders)
{
    for (const char* w : NOT_NUMBERS) {
        SCOPED_TRACE(w);
        long long i = 77;
        double r = 7.5;
        EXPECT_FALSE(PsrNumber::readInt(w, PsrNumber::isZero, i));
        EXPECT_FALSE(PsrNumber::readReal(w, PsrNumber::isZero, r));
        EXPECT_EQ(77, i);  // left alone
        EXPECT_EQ(7.5, r);
    }
}

TEST(PsrNumber, ExponentIsRefusedInAnIntegerOnly)
{
    const struct { const char* word; double real; } cases[] = {
        {"4e2", 400.0}, {"1e3", 1000.0}, {"1E3", 1000.0}, {"1e-3", 0.001}, {"2.5e+1", 25.0},
        {"-1.5E-2", -0.015}, {".5e1", 5.0}, {"5.e1", 50.0}, {"1e0400", INFINITY},
        {"-1e400", -INFINITY}, {"1e-400", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        long long i = 0;
        EXPECT_FALSE(PsrNumber::readInt(c.word, PsrNumber::isZero, i));
        double r = 0.0;
        ASSERT_TRUE(PsrNumber::readReal(c.word, PsrNumber::isZero, r));
        EXPECT_EQ(c.real, r);
    }
}

TEST(PsrNumber, NumbersKeepTheirReadings)
{
    // a sign, leading blanks, a fraction read up to its point in an integer,
    // leading zeros, the empty word
    const struct { const char* word; long long integer; double real; } cases[] = {
        {"100", 100, 100.0},
        {"-351", -351, -351.0},
        {"+400", 400, 400.0},
        {"100.7", 100, 100.7},
        {"-100.7", -100, -100.7},
        {"100.", 100, 100.0},
        {".5", 0, 0.5},
        {"-0.5", 0, -0.5},
        {"007", 7, 7.0},
        {" 16", 16, 16.0},
        {"\t -3", -3, -3.0},
        {"", 0, 0.0},
        {"   ", 0, 0.0},
        {"2147483648", 2147483648LL, 2147483648.0},
        {"99999999999999999999", 9223372036854775807LL, 1e20},
        {"-99999999999999999999", -9223372036854775807LL - 1, -1e20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        long long i = 77;
        double r = 7.5;
        ASSERT_TRUE(PsrNumber::readInt(c.word, PsrNumber::isZero, i));
        ASSERT_TRUE(PsrNumber::readReal(c.word, PsrNumber::isZero, r));
        EXPECT_EQ(c.integer, i);
        EXPECT_EQ(c.real, r);
    }
    // the real is what strtod gives, to the bit
    double r = 0.0;
    ASSERT_TRUE(PsrNumber::readReal("0.08", PsrNumber::isZero, r));
    EXPECT_EQ(0.08, r);
    ASSERT_TRUE(PsrNumber::readReal("35.714285714285715", PsrNumber::isZero, r));
    EXPECT_EQ(35.714285714285715, r);
}

TEST(PsrNumber, WordEndsAtTheFirstEndByteAfterItsSign)
{
    // in the net polygon file a word ends at a separator, which need not be
    // a zero byte: what follows it is not looked at
    const struct { const char* text; long long value; } kept[] = {
        {"100)(5,6)", 100},
        {"-5,7", -5},
        {"100.7)", 100},
        {"(5,6)", 0},        // empty: a separator at once
        {",7)", 0},
        {" 100)", 100},      // blanks lead into the next number
        {"\r\n(", 0},
        {"+5)", 5},          // the plus sign is a separator and a sign
        {" +5)", 5},
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.text);
        long long v = 77;
        ASSERT_TRUE(PsrNumber::readInt(c.text, isNetSep, v));
        EXPECT_EQ(c.value, v);
    }

    // a real: the exponent's plus sign is a separator, so 1e ends there
    double r = 0.0;
    EXPECT_FALSE(PsrNumber::readReal("1e+5)", isNetSep, r));
    ASSERT_TRUE(PsrNumber::readReal("1e-5)", isNetSep, r));
    EXPECT_EQ(1e-5, r);
    ASSERT_TRUE(PsrNumber::readReal("0.05 (0,0)", isNetSep, r));
    EXPECT_EQ(0.05, r);

    // refused: letters before the separator, a lone sign, blanks that lead
    // into a word that is no number
    for (const char* text : {"1OO)", "1e3,0)", "1e+5)", "0x10 (", "+)", "-,", " 1OO)", "\r\nPORT M1", "5;)"}) {
        SCOPED_TRACE(text);
        long long v = 0;
        EXPECT_FALSE(PsrNumber::readInt(text, isNetSep, v));
    }
}
