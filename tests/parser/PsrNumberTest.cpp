#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <string>

#include "parser/PsrNumber.h"

namespace {

using NetEnd = PsrNumber::NetEnd;
using ZeroEnd = PsrNumber::ZeroEnd;

// Whole-word readings of the net polygon file: whether text is a number
// word there.
bool readNetInt(const char* text, long long& v)
{
    return PsrNumber::readInt<NetEnd>(text, v) != nullptr;
}
bool readNetReal(const char* text, double& v)
{
    return PsrNumber::readReal<NetEnd>(text, v) != nullptr;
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
        EXPECT_FALSE(PsrNumber::readInt(w, i));
        EXPECT_FALSE(PsrNumber::readReal(w, r));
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
        EXPECT_FALSE(PsrNumber::readInt(c.word, i));
        double r = 0.0;
        ASSERT_TRUE(PsrNumber::readReal(c.word, r));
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
        ASSERT_TRUE(PsrNumber::readInt(c.word, i));
        ASSERT_TRUE(PsrNumber::readReal(c.word, r));
        EXPECT_EQ(c.integer, i);
        EXPECT_EQ(c.real, r);
    }
    // the real is what strtod gives, to the bit
    double r = 0.0;
    ASSERT_TRUE(PsrNumber::readReal("0.08", r));
    EXPECT_EQ(0.08, r);
    ASSERT_TRUE(PsrNumber::readReal("35.714285714285715", r));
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
        ASSERT_TRUE(readNetInt(c.text, v));
        EXPECT_EQ(c.value, v);
    }

    // a real: the exponent's plus sign is a separator, so 1e ends there
    double r = 0.0;
    EXPECT_FALSE(readNetReal("1e+5)", r));
    ASSERT_TRUE(readNetReal("1e-5)", r));
    EXPECT_EQ(1e-5, r);
    ASSERT_TRUE(readNetReal("0.05 (0,0)", r));
    EXPECT_EQ(0.05, r);

    // refused: letters before the separator, a lone sign, blanks that lead
    // into a word that is no number
    for (const char* text : {"1OO)", "1e3,0)", "1e+5)", "0x10 (", "+)", "-,", " 1OO)", "\r\nPORT M1", "5;)"}) {
        SCOPED_TRACE(text);
        long long v = 0;
        EXPECT_FALSE(readNetInt(text, v));
    }
}

namespace {

// The reference reading of a word: its form by regular expression, its value
// by the standard conversions from the byte after its leading blanks. The
// word runs from there to the first end byte after an optional sign.
struct Reference {
    bool number;     // a number word of its kind (an empty one included)
    size_t end;      // offset of the byte that ends it
    long long integer;
    double real;
};

template <class End>
Reference referenceReading(const std::string& text, bool real)
{
    static const std::regex INT_FORM("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)");
    static const std::regex REAL_FORM("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?");
    size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string::npos) {
        start = text.size();
    }
    size_t end = start;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) {
        ++end;
    }
    while (end < text.size() && !End::isEnd(text[end])) {
        ++end;
    }
    const std::string word = text.substr(start, end - start);
    Reference ref{false, end, 0, 0.0};
    if (word.empty()) {
        ref.number = true;
        return ref;
    }
    ref.number = std::regex_match(word, real ? REAL_FORM : INT_FORM);
    ref.integer = std::strtoll(word.c_str(), nullptr, 10);
    ref.real = std::strtod(word.c_str(), nullptr);
    return ref;
}

// Checks both readers of one end test on text against the reference.
template <class End>
void expectReference(const std::string& text)
{
    SCOPED_TRACE("word [" + text + "]");
    const Reference ri = referenceReading<End>(text, false);
    long long i = 77;
    const char* iEnd = PsrNumber::readInt<End>(text.c_str(), i);
    ASSERT_EQ(ri.number, iEnd != nullptr);
    if (ri.number) {
        EXPECT_EQ(ri.end, static_cast<size_t>(iEnd - text.c_str()));
        EXPECT_EQ(ri.integer, i);
    } else {
        EXPECT_EQ(77, i);
    }

    const Reference rr = referenceReading<End>(text, true);
    double r = 7.5;
    const char* rEnd = PsrNumber::readReal<End>(text.c_str(), r);
    ASSERT_EQ(rr.number, rEnd != nullptr);
    EXPECT_EQ(rEnd, PsrNumber::skipReal<End>(text.c_str()));
    if (rr.number) {
        EXPECT_EQ(rr.end, static_cast<size_t>(rEnd - text.c_str()));
        // bit for bit, the sign of a zero included
        EXPECT_EQ(0, std::memcmp(&rr.real, &r, sizeof r)) << rr.real << " " << r;
    } else {
        EXPECT_EQ(7.5, r);
    }
}

}  // namespace

TEST(PsrNumber, IntegersSaturateAtTheLimitsOfTheirSignAsStrtollDoes)
{
    const char* const words[] = {
        "9223372036854775806", "9223372036854775807", "9223372036854775808",
        "9223372036854775810", "18446744073709551615", "18446744073709551616",
        "-9223372036854775807", "-9223372036854775808", "-9223372036854775809",
        "-18446744073709551616", "+9223372036854775808", "9223372036854775808.5",
        "000000000000000000000009223372036854775807", "99999999999999999999999999999",
        "-0", "+0", "-0.9", "2147483647", "2147483648", "-2147483648", "-2147483649",
    };
    for (const char* w : words) {
        expectReference<ZeroEnd>(w);
        expectReference<NetEnd>(std::string(w) + ")");
    }
}

TEST(PsrNumber, ReadersReturnTheByteThatEndsTheWord)
{
    const struct { const char* text; size_t end; long long value; } cases[] = {
        {"100)(5,6)", 3, 100}, {"-5,7", 2, -5}, {"+5)", 2, 5}, {"100.7)", 5, 100},
        {"(5,6)", 0, 0}, {" 7 ", 2, 7}, {"12", 2, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        long long v = 0;
        const char* end = PsrNumber::readInt<NetEnd>(c.text, v);
        ASSERT_NE(nullptr, end);
        EXPECT_EQ(c.end, static_cast<size_t>(end - c.text));
        EXPECT_EQ(c.value, v);
    }
    double r = 0.0;
    const char* text = "0.05 (0,0)";
    EXPECT_EQ(text + 4, PsrNumber::readReal<NetEnd>(text, r));
    EXPECT_EQ(0.05, r);
    EXPECT_EQ(text + 4, PsrNumber::skipReal<NetEnd>(text));
    EXPECT_EQ(nullptr, PsrNumber::skipReal<NetEnd>("0.05x ("));
}

TEST(PsrNumber, TableWordsReadAsTheStandardConversionsReadThem)
{
    // every class of word, accepted or refused, with both end tests
    const char* const words[] = {
        "", " ", "0", "7", "-7", "+7", "007", "100.", ".5", "-.5", "+.5", "1.25", "0.08",
        "0.1", "0.3", "1e3", "1E-3", "2.5e+1", "-1.5E-2", "1e308", "1.8e308", "1e-320",
        "4.9e-324", "2e-324", "2.4703282292062328e-324", "2.4703282292062327e-324",
        "0.30000000000000004", "9007199254740993", "123456789012345678901234567890",
        "0.1000000000000000055511151231257827", "1e", "1e+", "e5", ".", "-", "+", "+-1",
        "1..2", "1.2.3", "0x10", "inf", "nan", "1OO", "100nm", "1_000", "1 2", " \t16",
        "\r\n-3", "5)", "5,", "5+", "+5)", "1e-5)", "1e+5)", "-,", "+)",
    };
    for (const char* w : words) {
        expectReference<ZeroEnd>(w);
        expectReference<NetEnd>(w);
    }
}

TEST(PsrNumber, RandomWordsReadAsTheStandardConversionsReadThem)
{
    // short words of digits and the bytes that make or break a number, and
    // long runs of digits, from a fixed seed
    std::mt19937 gen(20261215);
    const std::string some = "..++--eEx_O ,)(\t";
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> digitOrNot(0, 9);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<size_t> other(0, some.size() - 1);
    std::uniform_int_distribution<int> longRun(15, 30);
    for (int k = 0; k < 40000; ++k) {
        std::string w;
        const int n = k % 10 == 0 ? longRun(gen) : length(gen);
        for (int i = 0; i < n; ++i) {
            w += digitOrNot(gen) < 7 || k % 10 == 0 ? static_cast<char>('0' + digit(gen))
                                                      : some[other(gen)];
        }
        if (k % 10 == 0 && k % 20 == 0) {
            w.insert(0, "-");
        }
        expectReference<ZeroEnd>(w);
        expectReference<NetEnd>(w);
        if (HasFailure()) {
            return;
        }
    }
}
