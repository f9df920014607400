/*
 * Runs the PsrTech parser on text written to a file, then checks what it leaves in a PsrData
 * store: the metal and via layers in file order, their conductivities, thicknesses and provisional
 * pitches, the via-to-metal ids and the database unit. For a bad file it checks instead the fatal
 * message the parser gives. parseTech is the single entry point. It sets the coefficients before
 * calling parse, because the cells-per-zone check runs inside parse, before the file is opened.
 * The expected values spell out the conductivities: dbu / (thickness · sheet resistance) for a
 * metal and dbu · thickness / (cut x · resistance · cut y) for a via, with dbu 1000 by default.
 */
#include <gtest/gtest.h>

#include <string>

#include "parser/PsrData.h"
#include "parser/PsrTech.h"
#include "tests/parser/PsrTestFiles.h"

namespace {

// With the default unit of 1000, this record gives eps_ = 1000 / (350 · 0.08) =
// 35.714285714285715. Its pitch is half the smaller of 100 and 120, which is 50.
const char* const METAL =
    "metal name:M1 sheet_r:0.08 thickness:350 dielectric:3.9 "
    "min_width:100 min_spacing:120\n";

// Parses text as a tech file into data with the given coefficients.
void parseTech(PsrData& data, const std::string& text, const PsrCoef& coef = PsrCoef())
{
    // setCoef must come before parse: parse checks the zone coefficients before it opens the file.
    PsrTech tech(data);
    tech.setCoef(coef);
    tech.parse(psrWriteFile("tech", text).c_str());
}

PsrCoef coefAt(double t)
{
    // These are the default coefficients except for the run temperature. Tests call it with 25,
    // 60, 75 and 125.
    PsrCoef coef;
    coef.t_ = t;
    return coef;
}

// Reads every tech text of cases (text, msg) at temperature t; each must end
// the run with its message.
template <class Case, size_t N>
void expectRefused(const Case (&cases)[N], double t)
{
    // N is deduced from the array, so any table of structs with text and msg fields can be passed
    // in. Each case parses into a fresh store inside the error check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                parseTech(data, c.text, coefAt(t));
            },
            c.msg);
    }
}

// A metal record with the given sheet resistance field (key and value).
std::string metalWith(const std::string& sheet, const std::string& thick = "thickness:400")
{
    // With thickness 400, width 100 and space 100 kept fixed, a case's result depends only on the
    // resistance field: eps_ = 1000 / (400 · r), and the pitch stays 50.
    return "metal name:M1 " + sheet + " " + thick + " diel:3.9 width:100 space:100\n";
}

}  // namespace

TEST(PsrTech, MetalRecordFillsEveryField)
{
    PsrData data;
    parseTech(data, METAL);
    ASSERT_EQ(1u, data.getMetals().size());
    const PsrLayer& m = data.getMetals()[0];
    EXPECT_STREQ("M1", m.name_);
    EXPECT_EQ(350, m.thickness_);
    // EXPECT_EQ compares doubles exactly, so the parser's result must equal 1000 / 28 bit for bit.
    EXPECT_EQ(35.714285714285715, m.eps_);
    EXPECT_EQ(3.9, m.dielEps_);
    // The pitch is half of min_width 100. Both vertical sizes take the thickness 350. No zones
    // exist yet after the tech stage alone.
    EXPECT_EQ(50u, m.gridDx_);
    EXPECT_EQ(350u, m.gridDz_);
    EXPECT_EQ(350u, m.zoneDz_);
    EXPECT_EQ(0u, m.numZones_);
    EXPECT_EQ(0u, data.getVias().size());
    EXPECT_EQ(0u, data.getOrigMetal(0).getNumPoint());
    // The store already has a final-metal entry for layer 0, and the tech stage leaves it null.
    EXPECT_EQ(nullptr, data.accessFinalMetals()[0]);
}

TEST(PsrTech, SingleResistanceFollowsTheRunTemperature)
{
    PsrData data;
    parseTech(data, METAL, coefAt(125.0));
    // At 125 degrees a single resistance value is scaled: 35.714285714285715 / 1.428 =
    // 25.01000400160064. The via test below applies the same 1.428 to a via.
    EXPECT_EQ(25.01000400160064, data.getMetals()[0].eps_);
}

TEST(PsrTech, OddThicknessMovesAwayFromZero)
{
    // 351 becomes 352, -351 becomes -352 and 1 becomes 2, while even values and 0 stay as they
    // are.
    const struct { const char* text; int thickness; } cases[] = {
        {"thickness:351", 352}, {"thickness:-351", -352}, {"thickness:350", 350},
        {"thickness:1", 2}, {"thickness:0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PsrData data;
        parseTech(data, metalWith("sheet_r:0.08", c.text));
        EXPECT_EQ(c.thickness, data.getMetals()[0].thickness_);
        // zoneDz_ follows the adjusted thickness. A negative thickness wraps when cast to 32 bits
        // unsigned, and the expectation casts it the same way.
        EXPECT_EQ(static_cast<uint32_t>(c.thickness), data.getMetals()[0].zoneDz_);
    }
}

TEST(PsrTech, ProvisionalPitchIsHalfTheSmallerDimensionUnsigned)
{
    // The pitch is the smaller of width and space, halved and then divided by gridDxy_. For
    // example 100 / 2 / 2 = 25, 101 / 2 = 50 in integer division, and 1 / 2 = 0. The -2 width
    // compares as a huge unsigned value, so the space of 100 is the smaller.
    const struct { const char* ws; uint32_t pitch; uint32_t gridDxy; } cases[] = {
        {"width:100 space:120", 50, 1},
        {"width:101 space:150", 50, 1},
        {"width:120 space:100", 50, 1},
        {"width:-2 space:100", 50, 1},  // -2 compares as 4294967294
        {"width:100 space:100", 25, 2},
        {"width:1 space:1", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ws);
        PsrData data;
        PsrCoef coef;
        coef.gridDxy_ = c.gridDxy;
        parseTech(data,
                  std::string("metal name:M1 r:0.08 thickness:350 diel:3.9 ") + c.ws,
                  coef);
        EXPECT_EQ(c.pitch, data.getMetals()[0].gridDx_);
    }
}

TEST(PsrTech, TemperatureTableIsInterpolatedWithoutTheLinearFactor)
{
    // At 75 degrees the resistance is 0.08 + 50 · 0.0002 = 0.09. At 0 degrees, below the first
    // point, the first segment is extended: 0.08 - 25 · 0.0002 = 0.075. Even at 125, no 1.428
    // factor is applied to a table value.
    const struct { double t; double r; } cases[] = {
        {75.0, 0.08 + (75.0 - 25.0) * (0.1 - 0.08) / (125.0 - 25.0)},
        {25.0, 0.08},
        {125.0, 0.08 + (125.0 - 25.0) * (0.1 - 0.08) / (125.0 - 25.0)},
        {0.0, 0.08 + (0.0 - 25.0) * (0.1 - 0.08) / (125.0 - 25.0)},  // first segment extended
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        PsrData data;
        parseTech(data, metalWith("temperature_r:25 0.08 125 0.1"), coefAt(c.t));
        EXPECT_EQ(1000.0 / (400.0 * c.r), data.getMetals()[0].eps_);
    }
    // These two lines check the test's own arithmetic, so the table above cannot drift from the
    // resistances it is meant to hold.
    EXPECT_DOUBLE_EQ(0.09, cases[0].r);
    EXPECT_DOUBLE_EQ(0.075, cases[3].r);
}

TEST(PsrTech, TemperatureTableChoosesTheSegmentThatReachesTheTemperature)
{
    PsrData data;
    parseTech(data, metalWith("temperature_r:0 0.1 50 0.2 100 0.4"), coefAt(75.0));
    // 75 falls in the segment from 50 to 100, giving 0.2 + 25 · (0.4 - 0.2) / 50 = 0.3, so eps_ =
    // 1000 / 120.
    EXPECT_EQ(1000.0 / (400.0 * (0.2 + 25.0 * 0.2 / 50.0)), data.getMetals()[0].eps_);
}

TEST(PsrTech, TemperatureTableKeyIsRecognisedAfterAnyBlanks)
{
    // one blank, several, a tab, a line end of either kind, blanks before
    // the colon: the table; the table's tokens themselves one blank apart,
    // its last one before a line feed or a blank
    const double table = 1000.0 / (400.0 * (0.08 + 50.0 * (0.1 - 0.08) / 100.0));
    const char* const texts[] = {
        "metal name:M1 temperature_r:25 0.08 125 0.1 thickness:400 d:1 w:100 s:100",
        "metal name:M1  temperature_r:25 0.08 125 0.1 thickness:400 d:1 w:100 s:100",
        "metal name:M1 \t   temperature_r:25 0.08 125 0.1 thickness:400 d:1 w:100 s:100",
        "metal name:M1\r\ntemperature_r:25 0.08 125 0.1 thickness:400 d:1 w:100 s:100",
        "metal name:M1\ntemperature_r:25 0.08 125 0.1 thickness:400 d:1 w:100 s:100",
        "metal name:M1 temperature_r :25 0.08 125 0.1 thickness:400 d:1 w:100 s:100",
        "metal name:M1 temperature_r:25 0.08 125 0.1\nthickness:400 d:1 w:100 s:100",
        "metal name:M1 temperature_r:25 0.08 125 0.1 thickness:400 d:1 w:100 s:100  \r\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        PsrData data;
        parseTech(data, text, coefAt(75.0));
        // Each text must give exactly one metal with the same eps_, thickness and pitch. This
        // shows that the table's last value never takes in the key or value that follows it.
        ASSERT_EQ(1u, data.getMetals().size());
        EXPECT_EQ(table, data.getMetals()[0].eps_);
        EXPECT_EQ(400, data.getMetals()[0].thickness_);
        EXPECT_EQ(50u, data.getMetals()[0].gridDx_);
    }
}

TEST(PsrTech, KeyTextOfWordsIsFree)
{
    // any key text whose first word is no number: remarks inside a record
    // among them, with digits after their first word
    const char* const texts[] = {
        "metal name:M1 sheet_r:0.08 thickness:400 d:1 w:100 s:100",
        "metal   name:M1 sheet_r:0.08 (ohm per square) thickness:400 d:1 w:100 s:100",
        "metal name:M1 sheet_r:0.08 thickness:400 nm, 0.4 um d:1 w:100 s:100",
        "metal name:M1 sheet_r:0.08 thickness:400 d:1 w:100 - 100nm also s:100",
        "metal name:M1 sheet_r:0.08 thickness:400 d:1 w:100 100nm s:100",
        "metal name:M1 sheet_r:0.08 thickness:400 d:1 w:100 :100",
        "metal name:M1 sheet_r:0.08 thickness:400 e d:1 w:100 eX2 E-s:100",
        "metal name:M1 sheet_r:0.08 thickness:400 e2e d:1 w:100 s:100",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        PsrData data;
        parseTech(data, text);
        ASSERT_EQ(1u, data.getMetals().size());
        // An eps_ of 1000 / (400 · 0.08) and a pitch of 50 show that each remark was skipped
        // without moving any value into another field.
        EXPECT_EQ(1000.0 / (400.0 * 0.08), data.getMetals()[0].eps_);
        EXPECT_EQ(50u, data.getMetals()[0].gridDx_);
    }
}

TEST(PsrTech, NumberWhereAKeyBeginsIsAValueLeftUnread)
{
    // a value too many, a value after a blank, a misspelt table key whose
    // further values run into the next key, a number word of any form
    const char* const texts[] = {
        "metal name:M1 sheet_r:0.08 thickness:400 d:1 min_width:100 100 min_space:100",
        "metal name:M1 sheet_r:0.08 thickness: 400 d:1 w:100 s:100",
        "metal name:M1 temprature_r:25 0.08 125 0.1 thickness:400 d:1 w:100 s:100",
        "metal name:M1 temperature_r_x:25 0.08 125 0.1 thickness:400 d:1 w:100 s:100",
        "metal name:M1 sheet_r:0.08 thickness:400 d:1 w:100\n1e2 s:100",
        "metal name:M1 sheet_r:0.08 thickness:400 d:1 w:100 -.5 s:100",
        "metal name:M1 sheet_r:0.08 thickness:400 d:1 w:100 +7:100",
        // an exponent cut off its number by a blank
        "metal name:M1 sheet_r:8 e-2 thickness:400 d:1 w:100 s:100",
        "metal name:M1 sheet_r:8 E2 thickness:400 d:1 w:100 s:100",
        "metal name:M1 sheet_r:0.08 thickness:400 d:39\te+1 w:100 s:100",
        "metal name:M1 sheet_r:0.08 thickness:400 d:1 w:100 s:100 e2\n",
        // the rest of a value cut by a blank, run into the key after it
        "metal name:M1 sheet_r:0.08 thickness:40 0diel:1 w:100 s:100",
        "metal name:M1 sheet_r:0.08 thickness:400 d:1 w:100 s:100\n"
        "via name:V1 b:M1 t:M1 cut:10X1 0res_cut:2 thickness:500 d:1",
        "metal name:M1 sheet_r:0.0 .8thickness:400 d:1 w:100 s:100",
        "metal name:M1 sheet_r:0.08 thickness:400 d:1 w:100 s:100\n"
        "via name:V1 b:M1 t:M1 cut:10X10 2 res:2 thickness:500 d:1",
    };
    // All of these cases share one message: the parser treats a word that reads as a number, where
    // a key should begin, as a value with no key. For example, in "thickness: 400" the blank ends
    // an empty value, and 400 then stands where the next key would start.
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                parseTech(data, text);
            },
            "-E-: Value in tech file is left unread: a key begins with a number, please check for "
            "a misspelt key or one value too many.");
    }
}

TEST(PsrTech, NumberAfterARecordsLastValueIsAValueLeftUnread)
{
    // one value too many, a value after a blank, a value cut by a blank, a
    // line end, a control byte, a zero byte or a no-break space: the first
    // word after the last value of a record or of the unit record
    const std::string metals =
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:10\n"
        "metal name:M2 r:1 thickness:2 d:1 w:10 s:10\n";
    // This via record has no dielectric value, so each case can add its own d field after it.
    const std::string via = "via name:V1 b:M1 t:M2 cut:1X1 res:1 thickness:2 ";
    const std::string cases[] = {
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:10 0",
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:100 100\n",
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:10\n0\n",
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:10\r\n\r\n-5 remark\r\n",
        std::string("metal name:M1 r:1 thickness:2 d:1 w:10 s:1\x01") + "0",
        std::string("metal name:M1 r:1 thickness:2 d:1 w:10 s:1\0", 44) + "0\n",
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:1\xC2\xA0" "0\n",
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:10 .5:",
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:1\n0metal name:M2 r:1 thickness:2 d:1 w:10 s:10",
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:1 0via name:V1 b:M1 t:M1 cut:1X1 r:1 thickness:2 d:1",
        metals + via + "d: 3.9\n",
        metals + via + "d:3 .9\n",
        metals + via + "d:3.9 1e2 " + metals,
        "dbu:1 000\n" + metals,
        "dbu:2000 2000\n" + metals,
    };
    // Each case puts a number word after a record's last value, or after the unit record's value,
    // and every one is refused with the same message as a number where a key begins. In "dbu:1
    // 000" the blank ends the value 1, and 000 is left over.
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                parseTech(data, text);
            },
            "-E-: Value in tech file is left unread: a key begins with a number, please check for "
            "a misspelt key or one value too many.");
    }

    // words that are no number stay free text between records, and so does
    // nothing at all
    const std::string free[] = {
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:10",
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:10 \r\n\r\n",
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:10 (in units)\n",
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:10 10NM\n",
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:10 :10\n",
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:10\nTABLE 2 OF 3\n",
        "dbu:1000 (units per UM)\nmetal name:M1 r:1 thickness:2 d:1 w:10 s:10\n",
    };
    for (const std::string& text : free) {
        SCOPED_TRACE(text);
        PsrData data;
        parseTech(data, text);
        ASSERT_EQ(1u, data.getMetals().size());
        // r 1 and thickness 2 give eps_ = 1000 / 2. Width and space 10 give a pitch of 5. The
        // trailing text changes neither.
        EXPECT_EQ(5u, data.getMetals()[0].gridDx_);
        EXPECT_EQ(1000.0 / 2.0, data.getMetals()[0].eps_);
    }
}

TEST(PsrTech, KeysAreComparedWithoutRegardToCase)
{
    // fields out of order are refused whatever the case of their keys, also
    // after a temperature table
    const std::string msg = "-E-: Key in tech file names another field where the ";
    const std::string order = " is read, please write the fields of a record in their order.";
    const struct { std::string text; std::string msg; } refused[] = {
        {"metal name:M1 sheet_r:0.1 Diel:3.9 Thickness:400 min_width:100 min_space:100",
         msg + "thickness" + order},
        {"metal name:M1 sheet_r:0.1 DIEL:3.9 thickness:400 min_width:100 min_space:100",
         msg + "thickness" + order},
        {"metal name:M1 temperature_r:-40 0.08 25 0.1 125 0.143 Diel:3.9 Thickness:400 w:1 s:1",
         msg + "thickness" + order},
        {"metal name:M1 Thickness:400 SHEET_R:0.1 diel:3.9 w:100 s:100",
         msg + "resistance" + order},
        {"metal name:M1 r:0.1 thickness:400 diel:3.9 Min_Space:100 MIN_WIDTH:100",
         msg + "minimum width" + order},
        {"metal NAMEM1 SHEET_R:0.1 thickness:400 diel:3.9 w:100 s:100", msg + "layer name" + order},
    };
    // The refused records are read at 60 degrees, so the table cases are interpolated before the
    // order check is reached.
    expectRefused(refused, 60.0);

    // the table key in any case, after blanks or a remark: a table; the keys
    // of the README in capitals read as in lower case
    PsrData lower;
    // This lower-case reference is read at 60 degrees: 0.1 + 35 · 0.043 / 100 = 0.11505 in the 25
    // to 125 segment.
    parseTech(lower, metalWith("temperature_r:-40 0.08 25 0.1 125 0.143"), coefAt(60.0));
    for (const char* text :
         {"metal name:M1 Temperature_R:-40 0.08 25 0.1 125 0.143 thickness:400 d:1 w:100 s:100",
          "metal name:M1 TEMPERATURE_R :-40 0.08 25 0.1 125 0.143 THICKNESS:400 d:1 w:100 s:100",
          "metal NAME:M1 (per square) temperature_r:-40 0.08 25 0.1 125 0.143 Thickness:400 "
          "DIEL:1 MIN_WIDTH:100 MIN_SPACE:100"}) {
        SCOPED_TRACE(text);
        PsrData data;
        parseTech(data, text, coefAt(60.0));
        // Matching the lower-case reference exactly shows that the mixed-case keys, a blank before
        // the colon and a remark before the key all read as the same table.
        EXPECT_EQ(lower.getMetals()[0].eps_, data.getMetals()[0].eps_);
        EXPECT_EQ(50u, data.getMetals()[0].gridDx_);
    }

    // the unit record's key in any case, first or refused further down
    for (const char* unit : {"DBU:2000\n", "Dbu :2000\n"}) {
        SCOPED_TRACE(unit);
        PsrData data;
        // A capitalised unit key, with or without a blank before its colon, is accepted at the
        // head of the file. The same text after a metal record is refused.
        parseTech(data, std::string(unit) + METAL);
        EXPECT_EQ(2000u, data.getDbu());
        EXPECT_INPUT_ERROR(
            {
                PsrData later;
                parseTech(later, std::string(METAL) + unit);
            },
            "-E-: Database unit record in tech file comes after another record, please write "
            "dbu:<n> first.");
    }
    // a heading that begins with D is no unit record
    PsrData heading;
    parseTech(heading, std::string("DESIGN RULES 2\n") + METAL);
    // The heading leaves the default unit of 1000 in place, and the metal record after it is still
    // read.
    EXPECT_EQ(1000u, heading.getDbu());
    EXPECT_EQ(1u, heading.getMetals().size());
}

TEST(PsrTech, ViaRecordFillsEveryFieldAndIsConnected)
{
    PsrData data;
    parseTech(data,
              std::string(METAL) +
                  "metal name:M2 sheet_r:0.04 thickness:600 diel:3.9 width:200 space:200\n"
                  "via name:V1 bottom:M1 top:M2 cut:100X120 res:2 thickness:500 diel:4.2\n");
    ASSERT_EQ(1u, data.getVias().size());
    const PsrViaLayer& v = data.getVias()[0];
    EXPECT_STREQ("V1", v.name_);
    EXPECT_STREQ("M1", v.bottom_);
    EXPECT_STREQ("M2", v.top_);
    EXPECT_EQ(500, v.thickness_);
    // 1000 · 500 / (100 · 2 · 120) = 20.833333333333332. The bottom and top ids come from the
    // metal order, with M1 first and M2 second.
    EXPECT_EQ(20.833333333333332, v.eps_);
    EXPECT_EQ(4.2, v.dielEps_);
    EXPECT_EQ(0u, v.bottomId_);
    EXPECT_EQ(1u, v.topId_);
    // The tech stage leaves the via's polygon zone empty and its final-via entry null, just as it
    // does for metals.
    EXPECT_EQ(0u, data.getOrigVia(0).getNumPoint());
    EXPECT_EQ(nullptr, data.accessFinalVias()[0]);
}

TEST(PsrTech, ViaTableAndTemperatureFactor)
{
    const std::string metals =
        "metal name:M1 r:1 thickness:400 d:1 w:100 s:100\n"
        "metal name:M2 r:1 thickness:400 d:1 w:100 s:100\n";
    PsrData single;
    parseTech(single, metals + "via name:V1 b:M2 t:M1 cut:10X10 res:2 thickness:500 d:4\n",
              coefAt(125.0));
    // bottom is M2 and top is M1, so the ids are 1 and 0: they follow the names given, not the
    // order of the fields. The single resistance at 125 degrees gives 2500 / 1.428.
    EXPECT_EQ(1000.0 * 500.0 / (10.0 * 2.0 * 10.0) / 1.428, single.getVias()[0].eps_);
    EXPECT_EQ(1u, single.getVias()[0].bottomId_);
    EXPECT_EQ(0u, single.getVias()[0].topId_);

    PsrData table;
    parseTech(table,
              metals + "via name:V1 b:M1 t:M2 cut:10X20 temperature_r:25 2 125 4 thickness:500 d:4\n",
              coefAt(75.0));
    // At 75 degrees the table gives 2 + 50 · 2 / 100 = 3, so eps_ = 500000 / 600. No temperature
    // factor is applied.
    EXPECT_EQ(1000.0 * 500.0 / (10.0 * 3.0 * 20.0), table.getVias()[0].eps_);
}

TEST(PsrTech, DatabaseUnitRecordScalesEveryConductivity)
{
    const std::string body = std::string(METAL) +
        "metal name:M2 r:0.04 thickness:600 d:1 w:200 s:200\n"
        "via name:V1 b:M1 t:M2 cut:100X120 res:2 thickness:500 d:4\n";
    PsrData plain, d1000, d2000;
    // A file with no unit record matches dbu:1000. dbu:2000 doubles every metal and via eps_, so
    // the unit scales them linearly.
    parseTech(plain, body);
    parseTech(d1000, "dbu:1000\n" + body);
    parseTech(d2000, "dbu:2000\n" + body);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(plain.getMetals()[i].eps_, d1000.getMetals()[i].eps_);
        EXPECT_EQ(2.0 * plain.getMetals()[i].eps_, d2000.getMetals()[i].eps_);
    }
    EXPECT_EQ(2.0 * plain.getVias()[0].eps_, d2000.getVias()[0].eps_);

    // the unit in force goes into the store for the later stages
    EXPECT_EQ(1000u, plain.getDbu());
    EXPECT_EQ(1000u, d1000.getDbu());
    EXPECT_EQ(2000u, d2000.getDbu());
}

TEST(PsrTech, DatabaseUnitRecordAfterBlankLinesCountsAndAfterARecordIsRefused)
{
    // Blank lines, CRLF endings, spaces and tabs before the unit record still leave it first.
    for (const char* lead : {"\ndbu:2000\n", "\r\n  \r\n\tdbu:2000\r\n", " dbu:2000 "}) {
        SCOPED_TRACE(lead);
        PsrData data;
        parseTech(data, std::string(lead) + METAL);
        EXPECT_EQ(2000u, data.getDbu());
        // 2000 / (350 · 0.08) = 71.43 shows that the unit read here is the one applied.
        EXPECT_EQ(2000 / (350.0 * 0.08), data.getMetals()[0].eps_);
    }

    // a unit record further down would be skipped with its unit
    const char* msg =
        "-E-: Database unit record in tech file comes after another record, please write dbu:<n> first.";
    // A unit record after a metal is spotted even with a blank or a tab before its colon.
    for (const char* later : {"dbu:2000\n", "dbu :2000\r\n", "dbu\t:1000"}) {
        SCOPED_TRACE(later);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                parseTech(data, std::string(METAL) + later);
            },
            msg);
    }

    // other words that begin with d stay skipped text between records
    PsrData data;
    // Neither "dbunit 2000" nor "diel note: none" is taken as a unit record, so the default of
    // 1000 stays.
    parseTech(data, std::string(METAL) + "dbunit 2000\ndiel note: none\n");
    EXPECT_EQ(1000u, data.getDbu());
}

TEST(PsrTech, DatabaseUnitIsAWholeNumberFromOneToTheIntLimit)
{
    const char* msg = "-E-: Database unit in tech file must be a whole number from 1 to 2147483647.";
    // The rejected values are an empty value after a blank, 0, negatives, a fraction, an exponent,
    // letters, a doubled sign, 2^31 and values beyond it.
    for (const char* record : {"dbu: 2000", "dbu:", "dbu:0", "dbu:-1000", "dbu:-0", "dbu:1000.5",
                               "dbu:1e3", "dbu:abc", "dbu:2000um", "dbu:++1", "dbu:2147483648",
                               "dbu:4294967296", "dbu:99999999999"}) {
        SCOPED_TRACE(record);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                parseTech(data, std::string(record) + "\n" + METAL);
            },
            msg);
    }

    // A plus sign and leading zeros are accepted, and so is the upper bound 2^31 - 1.
    const struct { const char* record; uint32_t dbu; } accepted[] = {
        {"dbu:1", 1}, {"dbu:+2000", 2000}, {"dbu:004000", 4000}, {"dbu:2147483647", 2147483647u},
    };
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.record);
        PsrData data;
        parseTech(data, std::string(c.record) + "\n" + METAL);
        EXPECT_EQ(c.dbu, data.getDbu());
        // eps_ is dbu / (350 · 0.08) = dbu / 28 for each accepted unit.
        EXPECT_EQ(c.dbu / (350.0 * 0.08), data.getMetals()[0].eps_);
    }

    // the coefficients' own unit is held to the same range
    PsrCoef zero;
    // Even with no unit record in the file, a coefficient unit of 0 fails with the same message.
    zero.dbu_ = 0;
    EXPECT_INPUT_ERROR(
        {
            PsrData data;
            parseTech(data, METAL, zero);
        },
        msg);
}

TEST(PsrTech, LowerCaseMOrVOutsideARecordStartsOne)
{
    // the m of "remark" opens a metal record whose name is the value after
    // the next colon; the fields then pair up with what follows
    PsrData data;
    // The record opened by the lone m takes X1 as its name. Its width 40 and space 60 give a pitch
    // of 20, and the METAL record that follows is read as the second metal.
    parseTech(data, "REMARK m:X1 sheet:0.5 t:200 d:3 w:40 s:60\n" + std::string(METAL));
    ASSERT_EQ(2u, data.getMetals().size());
    EXPECT_STREQ("X1", data.getMetals()[0].name_);
    EXPECT_EQ(20u, data.getMetals()[0].gridDx_);
    EXPECT_STREQ("M1", data.getMetals()[1].name_);

    // upper-case M and V start nothing, nor do other bytes between records
    PsrData upper;
    // The digits in this heading cause no unread-value error, because they don't follow a record's
    // last value.
    parseTech(upper, "TECH: METAL AND VIA LAYERS 1 2 3\n" + std::string(METAL));
    ASSERT_EQ(1u, upper.getMetals().size());
    EXPECT_EQ(0u, upper.getVias().size());
}

TEST(PsrTech, RecordsKeepFileOrderAndTheLastFieldMayEndTheFile)
{
    PsrData data;
    // The via names A and B before either metal appears, yet it still gets ids 0 and 1. The last
    // metal's s:30 ends the file with no line end, and width and space 30 give a pitch of 15.
    parseTech(data,
              "via name:V1 b:A t:B cut:1X1 res:1 thickness:2 d:1\r\n"
              "metal name:A r:1 thickness:2 d:1 w:10 s:10\r\n"
              "metal name:B r:1 thickness:2 d:1 w:30 s:30");
    ASSERT_EQ(2u, data.getMetals().size());
    EXPECT_STREQ("A", data.getMetals()[0].name_);
    EXPECT_STREQ("B", data.getMetals()[1].name_);
    EXPECT_EQ(15u, data.getMetals()[1].gridDx_);
    EXPECT_EQ(0u, data.getVias()[0].bottomId_);
    EXPECT_EQ(1u, data.getVias()[0].topId_);
}

TEST(PsrTech, NameGivenToASecondRecordIsRefusedNamingIt)
{
    // a second metal would take the via and leave the polygons on the
    // first, a second via would be passed over; a metal and a via share the
    // names of the net polygon file. Of several names given twice the first
    // second record in the file is named.
    const std::string m1 = "metal name:M1 r:1 thickness:2 d:1 w:10 s:10\n";
    const std::string m2 = "metal name:M2 r:1 thickness:2 d:1 w:10 s:10\n";
    const std::string v1 = "via name:V1 b:M1 t:M2 cut:1X1 res:1 thickness:2 d:1\n";
    const auto msg = [](const char* name) {
        return "-E-: Layer name " + std::string(name) +
               " is defined twice in tech file, please give every metal and via record a name of "
               "its own.";
    };
    // Each case names the first record whose name repeats an earlier one, counting metals and vias
    // together. In m2 + m1 + v1 + m2 + m1 the repeated M2 comes before the repeated M1.
    const struct { std::string text; const char* name; } cases[] = {
        {m1 + m1 + m2, "M1"},
        {m1 + m2 + v1 + m1, "M1"},
        {m1 + m2 + v1 + "via name:V1 b:M2 t:M1 cut:1X1 res:2 thickness:2 d:1\n", "V1"},
        {m1 + m2 + "via name:M2 b:M1 t:M2 cut:1X1 res:1 thickness:2 d:1\n", "M2"},
        {m2 + m1 + m1 + m2, "M1"},
        {m2 + m1 + v1 + m2 + m1, "M2"},
        {m1 + m2 + v1 + v1 + v1, "V1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                parseTech(data, c.text);
            },
            msg(c.name).c_str());
    }

    // names are compared byte for byte: other cases are other layers
    PsrData data;
    // m1 and v1 differ from M1 and V1 only in case, so this gives three metals and two vias. The
    // second via's bottom, m1, is metal 1.
    parseTech(data, m1 + "metal name:m1 r:1 thickness:2 d:1 w:10 s:10\n" + m2 + v1 +
                        "via name:v1 b:m1 t:M2 cut:1X1 res:1 thickness:2 d:1\n");
    EXPECT_EQ(3u, data.getMetals().size());
    EXPECT_EQ(1u, data.getVias()[1].bottomId_);
}

TEST(PsrTech, NameOfTwentyNineBytesIsKept)
{
    const std::string name(29, 'N');
    PsrData data;
    parseTech(data, "metal name:" + name + " r:1 thickness:2 d:1 w:10 s:10");
    // 29 bytes are kept whole. The bad-record test below refuses 30.
    EXPECT_EQ(name, data.getMetals()[0].name_);
}

TEST(PsrTech, EmptyFileOrOneWithoutRecordsGivesNoLayers)
{
    // An empty file, a lone CRLF, and a heading with digits but no lower-case m or v give no
    // layers and no error.
    for (const char* text : {"", "\r\n", "TECH 1 2 3\n"}) {
        PsrData data;
        parseTech(data, text);
        EXPECT_EQ(0u, data.getMetals().size());
        EXPECT_EQ(0u, data.getVias().size());
    }
}

TEST(PsrTech, CellsPerZoneAreCheckedBeforeTheFileIsOpened)
{
    const std::string missing = psrTestPath("missing");
    // The file is missing, so any message other than "Unable to open" must come from the
    // coefficient check made before opening.
    auto parseMissing = [&](uint32_t nx, uint32_t nz) {
        PsrData data;
        PsrTech tech(data);
        PsrCoef coef;
        coef.zoneNxy_ = nx;
        coef.zoneNz_ = nz;
        tech.setCoef(coef);
        tech.parse(missing.c_str());
    };
    const char* const many = "-E-: Too many grids in one zone, please reset the coefficients.";
    const char* const few = "-E-: Too few grids in one zone, please reset the coefficients.";
    const char* const open = "-E-: Unable to open tech file.";
    // The product nx · nx · nz decides the result. 33 · 33 = 1089 and 32 · 32 · 2 = 2048 are too
    // many. 1024 and 4 pass on to the open. 1 and any product with a 0 are too few.
    EXPECT_INPUT_ERROR(parseMissing(33, 1), many);
    EXPECT_INPUT_ERROR(parseMissing(32, 2), many);
    // The wrapped product, 0, is still reported as too many, not too few.
    EXPECT_INPUT_ERROR(parseMissing(65536, 1), many);  // 65536^2 wraps in 32 bits
    EXPECT_INPUT_ERROR(parseMissing(32, 1), open);
    EXPECT_INPUT_ERROR(parseMissing(2, 1), open);
    EXPECT_INPUT_ERROR(parseMissing(1, 1), few);
    EXPECT_INPUT_ERROR(parseMissing(0, 1), few);
    EXPECT_INPUT_ERROR(parseMissing(8, 0), few);
}

TEST(PsrTech, BadRecordsEndTheRunWithAMessage)
{
    const std::string metals =
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:10\n"
        "metal name:M2 r:1 thickness:2 d:1 w:10 s:10\n";
    // A table ends at the first token that does not begin like a number. A table is refused if it
    // has fewer than two pairs, an odd count of values, or temperatures that fall or repeat. A cut
    // size needs an upper-case X with a number on each side. A via must name metals defined
    // somewhere in the file.
    const struct { std::string text; const char* msg; } cases[] = {
        {"metal name:" + std::string(30, 'N') + " r:1 thickness:2 d:1 w:10 s:10",
         "-E-: Layer name is longer than 29 characters."},
        {metals + "via name:V1 b:M1 t:" + std::string(30, 'T') + " cut:1X1 r:1 t:2 d:1",
         "-E-: Layer name is longer than 29 characters."},
        {"metal name:M1 sheet_r:0.08 thickness:350", "-E-: Tech file ends inside a record."},
        {"metal name:M1 sheet_r:0.08 thickness:350 d:1 w:10 s", "-E-: Tech file ends inside a record."},
        {"metal", "-E-: Tech file ends inside a record."},
        {"dbu 1000\n", "-E-: Tech file ends inside a record."},
        {"remark with an m and no colon", "-E-: Tech file ends inside a record."},
        // a token that does not begin like a number ends the table: too
        // early here
        {metalWith("temperature_r:25 0.08 l25 0.1"),
         "-E-: Temperature table needs two or more pairs in ascending temperature."},
        {metals + "via name:V1 b:M1 t:M2 cut:100X res:2 thickness:500 d:4",
         "-E-: Via cut size has no number after its X, please write it as <x>X<y>."},
        {"metal name:M1 temperature_r:25 0.08 125", "-E-: Tech file ends inside a record."},
        {metalWith("temperature_r:25 0.08"),
         "-E-: Temperature table needs two or more pairs in ascending temperature."},
        // an odd count of values: the thickness key stands where a
        // resistance is read
        {metalWith("temperature_r:25 0.08 125"),
         "-E-: Temperature table needs two or more pairs in ascending temperature."},
        {metalWith("temperature_r:25"),
         "-E-: Temperature table needs two or more pairs in ascending temperature."},
        {metalWith("temperature_r:25 0.08 125 0.1 150"),
         "-E-: Temperature table needs two or more pairs in ascending temperature."},
        // a word that does not begin like a number where a resistance is
        // read: a key, a remark, a key cut by a blank, a letter O
        {metalWith("temperature_r:25 0.08 125", "thickness :400"),
         "-E-: Temperature table needs two or more pairs in ascending temperature."},
        {metalWith("temperature_r:25 0.08 125 (ohm)"),
         "-E-: Temperature table needs two or more pairs in ascending temperature."},
        {metalWith("temperature_r:25 0.08 125 O.1"),
         "-E-: Temperature table needs two or more pairs in ascending temperature."},
        {metalWith("temperature_r:25 0.08 125", "Thickness:400"),
         "-E-: Temperature table needs two or more pairs in ascending temperature."},
        {"metal name:M1 temperature_r:25 0.08 125 d:1 w:100 s:100",
         "-E-: Temperature table needs two or more pairs in ascending temperature."},
        {"metal name:M1 temperature_r:thickness:400 d:1 w:10 s:10",
         "-E-: Temperature table needs two or more pairs in ascending temperature."},
        {metalWith("temperature_r:125 0.1 25 0.08"),
         "-E-: Temperature table needs two or more pairs in ascending temperature."},
        {metalWith("temperature_r:25 0.08 25 0.1"),
         "-E-: Temperature table needs two or more pairs in ascending temperature."},
        {metalWith("temperature_r:-40 0.06 20 0.08"),
         "-E-: Temperature is above the last one of a temperature table."},
        {metals + "via name:V1 b:M1 t:M2 cut:100x120 res:2 thickness:500 d:4",
         "-E-: Via cut size has no X between its two sizes."},
        {metals + "via name:V1 b:M1 t:M2 cut:X120 res:2 thickness:500 d:4",
         "-E-: Via cut size has no X between its two sizes."},
        {metals + "via name:V1 b:M1 t:M2 cut: res:2 thickness:500 d:4",
         "-E-: Via cut size has no X between its two sizes."},
        {metals + "via name:V1 b:M1 t:M3 cut:1X1 res:2 thickness:500 d:4",
         "-E-: Via layer names a metal layer that is not in tech file."},
        {"via name:V1 b:M1 t:M1 cut:1X1 res:2 thickness:500 d:4",
         "-E-: Via layer names a metal layer that is not in tech file."},
        {metalWith("r:1", "thickness:2147483647"), "-E-: Value out of range in tech file."},
        {metalWith("r:1", "thickness:99999999999"), "-E-: Value out of range in tech file."},
    };
    // These cases are read at 25 degrees, so the -40 to 20 table fails only because 25 lies beyond
    // its last temperature.
    expectRefused(cases, 25.0);
}

TEST(PsrTech, ValueThatIsNoNumberOfItsFieldIsRefused)
{
    // every field that holds a number, metal and via, with a typo in turn:
    // letters, hexadecimal, inf and nan, and an exponent in a length
    const std::string metals =
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:10\n"
        "metal name:M2 r:1 thickness:2 d:1 w:10 s:10\n";
    // The metal helper builds a record with each numeric field supplied as text. The via helper
    // puts the two metals first, so the via's names always resolve.
    auto metal = [](const std::string& r, const std::string& t, const std::string& d,
                    const std::string& w, const std::string& sp) {
        return "metal name:M1 " + r + " thickness:" + t + " diel:" + d + " min_width:" + w +
               " min_space:" + sp + "\n";
    };
    auto via = [&metals](const std::string& cut, const std::string& r, const std::string& t,
                         const std::string& d) {
        return metals + "via name:V1 b:M1 t:M2 cut:" + cut + " " + r + " thickness:" + t +
               " diel:" + d + "\n";
    };
    const std::string cases[] = {
        metal("sheet_r:0.O8", "400", "3.9", "100", "100"),
        metal("sheet_r:0x10", "400", "3.9", "100", "100"),
        metal("sheet_r:inf", "400", "3.9", "100", "100"),
        metal("sheet_r:nan", "400", "3.9", "100", "100"),
        metal("sheet_r:0.08ohm", "400", "3.9", "100", "100"),
        metal("sheet_r:-", "400", "3.9", "100", "100"),
        metal("sheet_r:1e", "400", "3.9", "100", "100"),
        metal("temperature_r:25C 0.08 125 0.1", "400", "3.9", "100", "100"),
        metal("sheet_r:0.08", "4e2", "3.9", "100", "100"),
        metal("sheet_r:0.08", "4OO", "3.9", "100", "100"),
        metal("sheet_r:0.08", "400nm", "3.9", "100", "100"),
        metal("sheet_r:0.08", "0x190", "3.9", "100", "100"),
        metal("sheet_r:0.08", "1,000", "3.9", "100", "100"),
        metal("sheet_r:0.08", "400", "3.9x", "100", "100"),
        metal("sheet_r:0.08", "400", "3.9", "1e2", "100"),
        metal("sheet_r:0.08", "400", "3.9", "100", "l00"),
        via("1e2X100", "res:2", "500", "3.9"),
        via("100X1OO", "res:2", "500", "3.9"),
        via("100XX100", "res:2", "500", "3.9"),
        via("100X100", "res:2ohm", "500", "3.9"),
        via("100X100", "res:inf", "500", "3.9"),
        via("100X100", "temperature_r:25 2 125 4x", "500", "3.9"),
        via("100X100", "res:2", "5e2", "3.9"),
        via("100X100", "res:2", "500", "nan"),
        // a record missing its dielectric value, with free keys: the next
        // record's name lands in the minimum spacing
        "metal name:M1 sheet_r:0.08 thickness:400 w:100 s:100\n"
        "metal n:M2 sheet_r:0.08 thickness:400 diel:3.9 w:100 s:100\n",
    };
    // Suffixes, hexadecimal, inf, nan, doubled or misplaced X, and exponents in whole-number
    // fields such as thickness, width and cut size all give this message.
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                parseTech(data, text);
            },
            "-E-: Value in tech file is not a decimal number, or has an exponent where a whole number is read.");
    }
}

TEST(PsrTech, NumbersKeepTheirReadings)
{
    // a sign, a fraction read up to its point in a length, an exponent in a
    // real, an empty value after a blank right after the colon
    const struct {
        const char* text;
        int thickness;
        double eps;
        double diel;
        uint32_t pitch;
    } cases[] = {
        {"metal name:M1 r:0.08 thickness:400 d:3.9 w:100 s:120", 400, 1000.0 / (400 * 0.08), 3.9, 50},
        {"metal name:M1 r:+0.08 thickness:+400 d:+3.9 w:+100 s:120", 400, 1000.0 / (400 * 0.08), 3.9, 50},
        {"metal name:M1 r:8e-2 thickness:400.7 d:39E-1 w:100.9 s:120", 400, 1000.0 / (400 * 8e-2), 3.9, 50},
        {"metal name:M1 r:.08 thickness:399.99 d:3.9 w:100 s:120.5", 400, 1000.0 / (400 * 0.08), 3.9, 50},
        {"metal name:M1 r:0.08 thickness:-400 d:-3.9 w:100 s:120", -400, 1000.0 / (-400 * 0.08), -3.9, 50},
        {"metal name:M1 r:0.08 thickness:400 d: w:100 s:120", 400, 1000.0 / (400 * 0.08), 0.0, 50},
        {"metal name:M1 r: thickness:400 d:3.9 w:100 s:120", 400, 1000.0 / (400 * 0.0), 3.9, 50},
        {"metal name:M1 r:0.08 thickness: d:3.9 w:100 s:120", 0, 1000.0 / (0 * 0.08), 3.9, 50},
        {"metal name:M1 r:0.08 thickness:400 d:3.9 w: s:120", 400, 1000.0 / (400 * 0.08), 3.9, 0},
    };
    // Lengths are cut at the decimal point: 400.7 becomes 400, 100.9 becomes 100, and 399.99
    // becomes 399, which is odd and so moves to 400. An empty value reads as 0. With r empty, 1000
    // / 0.0 makes eps_ infinite, and a thickness of 0 does the same.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PsrData data;
        parseTech(data, c.text);
        const PsrLayer& m = data.getMetals()[0];
        EXPECT_EQ(c.thickness, m.thickness_);
        EXPECT_EQ(c.eps, m.eps_);
        EXPECT_EQ(c.diel, m.dielEps_);
        EXPECT_EQ(c.pitch, m.gridDx_);
    }

    // the X between the sizes of a cut, each a length; a table of reals
    const std::string metals =
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:10\n"
        "metal name:M2 r:1 thickness:2 d:1 w:10 s:10\n";
    // The table is read at the default temperature, which the expectation takes as 25: 1.5 + 50 ·
    // 2 / 150.
    const double table = 1.5 + (25.0 - -25.0) * (3.5 - 1.5) / (125.0 - -25.0);
    const struct { const char* via; double eps; } vias[] = {
        {"cut:100X120 res:2 thickness:500", 1000.0 * 500.0 / (100.0 * 2.0 * 120.0)},
        {"cut:100.5X120.9 res:2e0 thickness:500.3", 1000.0 * 500.0 / (100.0 * 2.0 * 120.0)},
        {"cut:+100X-120 res:-2 thickness:500", 1000.0 * 500.0 / (100.0 * -2.0 * -120.0)},
        {"cut:100X120 temperature_r:-25 1.5 1.25e2 3.5 thickness:500",
         1000.0 * 500.0 / (100.0 * table * 120.0)},
    };
    // 100.5X120.9 reads as 100 by 120, and thickness 500.3 as 500, while res 2e0 is a real. Signs
    // are kept, so -2 and -120 cancel.
    for (const auto& c : vias) {
        SCOPED_TRACE(c.via);
        PsrData data;
        parseTech(data, metals + "via name:V1 b:M1 t:M2 " + c.via + " d:1");
        EXPECT_EQ(c.eps, data.getVias()[0].eps_);
    }
}

TEST(PsrTech, MissingFileIsReported)
{
    // The default coefficients pass the zone check, so the open failure is what gets reported.
    EXPECT_INPUT_ERROR(
        {
            PsrData data;
            PsrTech tech(data);
            tech.parse(psrTestPath("missing").c_str());
        },
        "-E-: Unable to open tech file.");
}

namespace {

TEST(PsrTech, TemperatureTableTokensMaySeparateByAnyBlanks)
{
    // spaces, tabs, carriage returns and line feeds in any run between the
    // tokens read the table of single blanks, bit for bit
    PsrData single;
    // This single-blank table at 60 degrees is the reference. Each variant must match its eps_
    // exactly.
    parseTech(single, metalWith("temperature_r:-40 0.08 25 0.1 125 0.143"), coefAt(60.0));
    for (const char* table : {"temperature_r:-40 0.08\r\n25 0.1\r\n125 0.143",
                              "temperature_r:-40 0.08 \n25 0.1 \n125 0.143 ",
                              "temperature_r:  -40  0.08  25  0.1  125  0.143",
                              "temperature_r:\t-40\t0.08\t25\t0.1\t125\t0.143\t",
                              "temperature_r:\r\n-40 0.08\r\n\r\n25 0.1\r\n125 0.143\r\n"}) {
        SCOPED_TRACE(table);
        PsrData data;
        parseTech(data, metalWith(table), coefAt(60.0));
        EXPECT_EQ(single.getMetals()[0].eps_, data.getMetals()[0].eps_);
    }
}

TEST(PsrTech, KeyNamingAnotherFieldOfTheRecordIsRefused)
{
    // a field out of order, or a colon lost after a key, would read one
    // field's value as another's; free key texts stay free
    const std::string metals =
        "metal name:M1 r:1 thickness:2 d:1 w:10 s:10\n"
        "metal name:M2 r:1 thickness:2 d:1 w:10 s:10\n";
    const std::string msg = "-E-: Key in tech file names another field where the ";
    const std::string order = " is read, please write the fields of a record in their order.";
    // Each key, or a key that has lost its colon, is matched against the other fields of its
    // record. The message names the field that was expected at that point.
    const struct { std::string text; std::string msg; } cases[] = {
        {"metal name:M1 sheet_r:0.1 diel:3.9 thickness:400 min_width:100 min_space:100",
         msg + "thickness" + order},
        {"metal name:M1 thickness:400 sheet_r:0.1 diel:3.9 min_width:100 min_space:100",
         msg + "resistance" + order},
        {"metal nameM1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100",
         msg + "layer name" + order},
        {"metal name:M1 sheet_r:0.1 thickness:400 min_width:100 diel:3.9 min_space:100",
         msg + "dielectric value" + order},
        {"metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_space:100 min_width:100",
         msg + "minimum width" + order},
        {"metal name:M1 temperature_r:25 0.1 125 0.2 diel:3.9 thickness:400 w:100 s:100",
         msg + "thickness" + order},
        {metals + "via nameV1 bottom:M1 top:M2 cut:100X100 res:2 thickness:500 diel:3.9",
         msg + "layer name" + order},
        {metals + "via name:V1 top:M2 bottom:M1 cut:100X100 res:2 thickness:500 diel:3.9",
         msg + "metal below a via" + order},
        {metals + "via name:V1 bottom:M1 top M2 cut:100X100 res:2 thickness:500 diel:3.9",
         msg + "metal above a via" + order},
        {metals + "via name:V1 bottom:M1 top:M2 res_cut:2 cut:100X100 thickness:500 diel:3.9",
         msg + "via cut size" + order},
        {metals + "via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 diel:3.9 thickness:500",
         msg + "thickness" + order},
    };
    // The via cases rely on the two metals above, so only the order error can stop them.
    expectRefused(cases, 25.0);

    // the key names of the README in their places, a remark before a key,
    // a byte-order mark before the database unit
    PsrData data;
    // The byte-order mark before the unit is accepted. The remark holding "nm" and "diel" before
    // the real diel key is not taken as a key out of order.
    parseTech(data, "\xEF\xBB\xBF" "dbu:2000\n"
                    "metal name:M1 sheet_r:0.1 thickness:400 (in nm, not diel) diel:3.9 "
                    "min_width:100 min_space:100\n" + metals.substr(metals.find('\n') + 1) +
                    "via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9\n");
    // 2000 / (400 · 0.1) = 50, and the via's 2000 · 500 / (100 · 2 · 100) is also 50.
    EXPECT_EQ(2000.0 / (400 * 0.1), data.getMetals()[0].eps_);
    EXPECT_EQ(2000.0 * 500 / (100.0 * 2 * 100), data.getVias()[0].eps_);
}

} // namespace
