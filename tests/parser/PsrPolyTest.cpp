#include <gtest/gtest.h>

#include <string>

#include "parser/PsrData.h"
#include "parser/PsrPoly.h"
#include "parser/PsrTech.h"
#include "tests/parser/PsrTestFiles.h"

namespace {

// M1: pitch 50, thickness 400; M2: pitch 100; V1 joins them. M0 and MR
// have no conductivity (thickness 0, sheet resistance 0).
const char* const TECH =
    "metal name:M1 sheet_r:0.08 thickness:400 d:1 w:100 s:100\n"
    "metal name:M2 sheet_r:0.04 thickness:600 d:1 w:200 s:200\n"
    "via name:V1 b:M1 t:M2 cut:10X10 res:2 thickness:500 d:1\n"
    "metal name:M0 sheet_r:0.04 thickness:0 d:1 w:200 s:200\n"
    "metal name:MR sheet_r:0 thickness:400 d:1 w:200 s:200\n"
    // negative thickness with a negative resistance: a positive
    // conductivity, but no thickness the model can use
    "metal name:MN sheet_r:-0.04 thickness:-400 d:1 w:200 s:200\n"
    // a negative resistance
    "metal name:MS sheet_r:-0.04 thickness:400 d:1 w:200 s:200\n";

const char* const SQUARE = "M1 (0,0)(100,0)(100,100)(0,100)\r\n";
const char* const PORTS = "PORT M1 (0,0)(0,100)\r\nPORT M1 (100,0)(100,100)\r\n";

const char* const POINT_OUTSIDE =
    "-E-: Point in net polygon file stands outside a record, please write all points of a polygon "
    "or PORT record on the line of its layer name.";

const char* const FEW_POINTS =
    "-E-: Polygon in net polygon file has fewer than three points, please check its record for a "
    "lost point, a line end inside it, or a PORT record that goes on to the next line.";

// techHead goes in front of TECH (a database-unit record, for instance).
void parseFiles(PsrData& data, const std::string& poly, double t = 25.0, uint32_t nx = 32,
                const std::string& techHead = "")
{
    PsrCoef coef;
    coef.t_ = t;
    PsrTech tech(data);
    tech.setCoef(coef);
    tech.parse(psrWriteFile("tech", techHead + TECH).c_str());
    PsrPoly parser(data);
    parser.parse(psrWriteFile("net.txt", poly).c_str(), nx);
}

// A net polygon file and the one line it is refused with.
struct Refusal {
    std::string text;
    const char* msg;
};

// Reads every file of cases with TECH; each must end the run with its line.
template <size_t N>
void expectRefused(const Refusal (&cases)[N])
{
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                parseFiles(data, c.text);
            },
            c.msg);
    }
}

std::string polys(const GeoZone& zone)
{
    ::testing::internal::CaptureStdout();
    zone.outputPoly();
    return ::testing::internal::GetCapturedStdout();
}

// The slab integral of the zone's polygons between x = 0 and x = 100, the
// same for a reference zone holding the square with conductivity eps.
double slab(GeoZone& zone)
{
    const int bound[4] = {0, 100, 0, 100};
    zone.setBound(bound);
    return zone.calcEps();
}

double squareSlab(double eps, int side)
{
    GeoZone ref;
    ref.newPoly(eps);
    ref.addPoint(0, 0);
    ref.addPoint(side, 0);
    ref.addPoint(side, side);
    ref.addPoint(0, side);
    ref.finishPoly();
    return slab(ref);
}

std::string ports(const GeoZone& zone)
{
    const GeoPort& p = zone.getPort0();
    return std::to_string(zone.getNumPort()) + ": (" + std::to_string(p.p0_.x_) + "," +
           std::to_string(p.p0_.y_) + ")(" + std::to_string(p.p1_.x_) + "," +
           std::to_string(p.p1_.y_) + ") id " + std::to_string(p.portId_);
}

}  // namespace

TEST(PsrPoly, MetalPolygonTakesTheMetalConductivity)
{
    PsrData data;
    parseFiles(data, std::string(SQUARE) + PORTS);
    GeoZone& m1 = data.accessOrigMetal(0);
    EXPECT_EQ("METAL (0,0)(100,0)(100,100)(0,100)\n", polys(m1));
    EXPECT_EQ(squareSlab(data.getMetals()[0].eps_, 100), slab(m1));
    EXPECT_EQ("2: (0,0)(0,100) id 0", ports(m1));
    EXPECT_EQ(0u, data.getOrigMetal(1).getNumPoint());
    EXPECT_EQ(0u, data.getOrigVia(0).getNumPoint());
}

TEST(PsrPoly, SheetResistanceOptionSetsTheConductivityWithoutTemperature)
{
    for (double t : {25.0, 125.0}) {
        SCOPED_TRACE(t);
        PsrData data;
        parseFiles(data, std::string("M1 sheet_r 0.05 (0,0)(100,0)(100,100)(0,100)\r\n") + PORTS, t);
        EXPECT_EQ(squareSlab(50.0, 100), slab(data.accessOrigMetal(0)));
    }
    // the resistance is per square whatever the unit: with 2000 units per
    // micrometre the thickness of 400 is 0.2 micrometres
    PsrData d2000;
    parseFiles(d2000, std::string("M1 sheet_r 0.05 (0,0)(100,0)(100,100)(0,100)\r\n") + PORTS,
               25.0, 32, "dbu:2000\n");
    EXPECT_EQ(squareSlab(100.0, 100), slab(d2000.accessOrigMetal(0)));

    // the option stands in for a conductivity that the tech file cannot give
    PsrData mr;
    parseFiles(mr, std::string(SQUARE) + "MR sheet_r 0.05 (0,0)(100,0)(100,100)(0,100)\r\n" + PORTS);
    EXPECT_EQ(squareSlab(50.0, 100), slab(mr.accessOrigMetal(3)));

    // any other option word is ignored
    PsrData data;
    parseFiles(data, std::string("M1 option (0,0)(100,0)(100,100)(0,100)\r\n") + PORTS);
    EXPECT_EQ(squareSlab(data.getMetals()[0].eps_, 100), slab(data.accessOrigMetal(0)));
}

TEST(PsrPoly, FirstNumberAfterTheMetalNameIsTheOptionWord)
{
    // "0" right after the name is read as the option word, so the numbers
    // pair up one place later
    PsrData data;
    parseFiles(data, std::string("M1 0 0 0 100 0 100 100 0 100\r\n") + PORTS);
    EXPECT_EQ("METAL (0,0)(100,0)(100,100)(0,100)\n", polys(data.getOrigMetal(0)));
}

TEST(PsrPoly, ViaPolygonTakesTheViaConductivityAndReadsNoOption)
{
    PsrData data;
    parseFiles(data, std::string(SQUARE) + "V1 0 0 10 0 10 10 0 10\r\n" + PORTS);
    GeoZone& v1 = data.accessOrigVia(0);
    EXPECT_EQ("METAL (0,0)(10,0)(10,10)(0,10)\n", polys(v1));
    EXPECT_EQ(squareSlab(data.getVias()[0].eps_, 10), slab(v1));
}

TEST(PsrPoly, PortRecordsAreNumberedInFileOrder)
{
    PsrData data;
    parseFiles(data, std::string(SQUARE) + "M2 (0,0)(100,0)(100,100)(0,100)\r\n"
                         "PORT M1 (0,0)(0,100)\r\nPORT M2 (100,0)(100,100)\r\n");
    EXPECT_EQ("1: (0,0)(0,100) id 0", ports(data.getOrigMetal(0)));
    EXPECT_EQ("1: (100,0)(100,100) id 1", ports(data.getOrigMetal(1)));
}

TEST(PsrPoly, PortSegmentFollowsItsMetalName)
{
    PsrData data;
    parseFiles(data, std::string(SQUARE) + "PORT M1 (0,5)(0,15)\r\nPORT M1 (100,0)(100,100)\r\n");
    EXPECT_EQ("2: (0,5)(0,15) id 0", ports(data.getOrigMetal(0)));
}

TEST(PsrPoly, OnePortRecordMayHoldSegmentsOnSeveralMetals)
{
    PsrData data;
    parseFiles(data, std::string(SQUARE) + "M2 (0,0)(100,0)(100,100)(0,100)\r\n"
                         "PORT M1 (0,0)(0,100) M2 (0,0)(0,100) 12 words skipped\r\n"
                         "PORT M1 (100,0)(100,100)\r\n");
    EXPECT_EQ("2: (0,0)(0,100) id 0", ports(data.getOrigMetal(0)));
    EXPECT_EQ("1: (0,0)(0,100) id 0", ports(data.getOrigMetal(1)));
}

TEST(PsrPoly, LineFeedAfterAParenthesisEndsARecordLikeCrLf)
{
    const std::string crlf = std::string(SQUARE) + "M2 (0,0)(100,0)(100,100)(0,100)\r\n"
                             "PORT M1 (0,0)(0,100)\r\nPORT M2 (100,0)(100,100)\r\n";
    std::string lf;
    for (char c : crlf) {
        if (c != '\r') {
            lf += c;
        }
    }
    PsrData a;
    parseFiles(a, crlf);
    PsrData b;
    parseFiles(b, lf);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(polys(a.getOrigMetal(i)), polys(b.getOrigMetal(i)));
        EXPECT_EQ(ports(a.getOrigMetal(i)), ports(b.getOrigMetal(i)));
    }
}

TEST(PsrPoly, LineFeedAfterABareNumberContinuesTheRecord)
{
    const std::string ports = "PORT M1 (0,0)(0,100)\nPORT M1 (50,0)(50,100)\n";
    // the record runs on into the next line
    PsrData lf;
    parseFiles(lf, ports + "M1 x 0 0 100 0\n100 100 0 100\n");
    EXPECT_EQ("METAL (0,0)(100,0)(100,100)(0,100)\n", polys(lf.getOrigMetal(0)));

    // carriage return and line feed end it: two points make no polygon
    EXPECT_INPUT_ERROR(
        {
            PsrData crlf;
            parseFiles(crlf, ports + "M1 x 0 0 100 0\r\n100 100 0 100\r\nM1 (0,0)(50,0)(50,100)(0,100)\r\n");
        },
        FEW_POINTS);
}

TEST(PsrPoly, ZeroByteAfterTheDataEndsTheLastRecord)
{
    PsrData a;
    parseFiles(a, std::string("PORT M1 (0,0)(0,100)\nPORT M1 (100,0)(100,100)\n") +
                      "M1 (0,0)(100,0)(100,100)(0,100)");
    EXPECT_EQ("METAL (0,0)(100,0)(100,100)(0,100)\n", polys(a.getOrigMetal(0)));
    PsrData b;
    parseFiles(b, std::string(SQUARE) + "PORT M1 (0,0)(0,100)\nPORT M1 (100,0)(100,100)");
    EXPECT_EQ("2: (0,0)(0,100) id 0", ports(b.getOrigMetal(0)));
    PsrData c;
    parseFiles(c, std::string(PORTS) + "M1 z 0 0 100 0 100 100 0 100");
    EXPECT_EQ("METAL (0,0)(100,0)(100,100)(0,100)\n", polys(c.getOrigMetal(0)));
}

TEST(PsrPoly, WordsThatStartWithAByteUpToAtAreSkipped)
{
    // lines of such words and marks are skipped, and so is a parenthesis
    // without a whole number after it; a point outside a record is refused
    // wherever it stands, since it lost its layer name or its line
    for (const char* remark : {"# 12 -5 .3 :x\r\n", "(#) 5\n", "# (-,2)\n( .5\n", "1 2 3\n",
                               // words of a digit first before a record, and
                               // a byte-order mark before the first line
                               "12 ", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(remark);
        PsrData data;
        parseFiles(data, std::string(remark) + SQUARE + PORTS);
        EXPECT_EQ("METAL (0,0)(100,0)(100,100)(0,100)\n", polys(data.getOrigMetal(0)));
    }
}

TEST(PsrPoly, GeometryIsMovedToTheOriginAndPitchesAreSettled)
{
    PsrData data;
    parseFiles(data,
               "M1 (1000,-2000)(1100,-2000)(1100,-1900)(1000,-1900)\r\n"
               "V1 (990,-1990)(1010,-1990)(1010,-1980)(990,-1980)\r\n"
               "PORT M1 (1000,-2000)(1000,-1900)\r\nPORT M1 (1100,-2000)(1100,-1900)\r\n",
               25.0, 16);
    EXPECT_EQ("METAL (0,0)(100,0)(100,100)(0,100)\n", polys(data.getOrigMetal(0)));
    EXPECT_EQ("METAL (-10,10)(10,10)(10,20)(-10,20)\n", polys(data.getOrigVia(0)));
    EXPECT_EQ("2: (0,0)(0,100) id 0", ports(data.getOrigMetal(0)));
    EXPECT_EQ(50u, data.getMinWsMin());
    EXPECT_EQ(50u, data.getMetals()[0].gridDx_);
    EXPECT_EQ(800u, data.getMetals()[0].zoneDx_);
    EXPECT_EQ(100u, data.getMetals()[1].gridDx_);
    EXPECT_EQ(50u, data.getVias()[0].gridDx_);
    EXPECT_EQ(800u, data.getVias()[0].zoneDy_);
}

TEST(PsrPoly, BadNetFilesEndTheRunWithAMessage)
{
    const std::string square = SQUARE;
    const std::string ports = PORTS;
    const Refusal cases[] = {
        {square + "M9 (0,0)(1,0)(1,1)\r\n" + ports,
         "-E-: Layer name does not match any one in tech file."},
        {ports + square + "Via1 (0,0)(1,0)(1,1)\r\n",
         "-E-: Layer name does not match any one in tech file."},
        {ports + "M1 (0,0)(100,0)(100,100)(0,100)(5", "-E-: Net polygon file ends inside a record."},
        {ports + "M1 (0,0)(100,0)(100,100)(0,100)(5,", "-E-: Net polygon file ends inside a record."},
        {ports + "M1 sheet_r", "-E-: Net polygon file ends inside a record."},
        {ports + "M1 sheet_r  ", "-E-: Net polygon file ends inside a record."},
        {ports + "M1 (0,0)(100,0)(100,100)(0,100)(5, \t", "-E-: Net polygon file ends inside a record."},
        {square + "PORT M1 (0,0)(0,100)\r\nPORT M1 (100,0) ( ", "-E-: Net polygon file ends inside a record."},
        {square + "PORT M1 (0,0)(0,100)\r\nPORT M1 (100,0)(1",
         "-E-: Net polygon file ends inside a record."},
        {square + "PORT M1 (0,0)(0,100)\r\nPORT M1", "-E-: Net polygon file ends inside a record."},
        {"M1 (0,0)(99999999999,0)(0,100)\r\n" + ports,
         "-E-: Coordinates in net polygon file are out of range."},
        {square + ports + "V1 (-1073741724,0)(0,0)(0,1)\r\n",
         "-E-: Coordinates in net polygon file are out of range."},
        {square + "PORT M1 (0,0)(0,100)\r\nPORT M1 (100,0)(100,1073741824)\r\n",
         "-E-: Coordinates in net polygon file are out of range."},
        {"V1 (0,0)(10,0)(10,10)(0,10)\r\n" + ports, "-E-: No metal polygon in net polygon file."},
        {ports, "-E-: No metal polygon in net polygon file."},
        {square + "PORT M1 (0,0)(0,100)\r\n", "-E-: Net polygon file needs exactly two PORT records."},
        {square, "-E-: Net polygon file needs exactly two PORT records."},
        {square + ports + "PORT M1 (0,0)(0,100)\r\n",
         "-E-: Net polygon file needs exactly two PORT records."},
        {square + "PORT M1 (0,0)(0,100)\r\nPORT V1 (0,0)(0,10)\r\n", "-E-: PORT is on a wrong layer."},
        {square + "PORT M1 (0,0)(0,100)\r\nPORT M2 (0,0)(0,10)\r\n", "-E-: PORT is on a wrong layer."},
        {square + "PORT M1 (0,0)(0,100)\r\nPORT M7 (0,0)(0,10)\r\n",
         "-E-: PORT has no segment on a metal layer."},
        {square + "PORT\r\nPORT M1 (0,0)(0,100)\r\n", "-E-: PORT has no segment on a metal layer."},
        {square + "PORT M1 (0,0)(0,100)\r\nPORT M1 (200,0)(200,100)\r\n",
         "-E-: PORT is not on given net."},
        {square + "PORT M1 (0,0)(0,100)\r\nPORT M1 (50,50)(50,50)\r\n",
         "-E-: PORT is not on given net."},
        {"M1 sheet_r 0 (0,0)(100,0)(100,100)(0,100)\r\n" + ports,
         "-E-: Value of sheet_r gives no conductivity."},
        {square + "M0 (0,0)(100,0)(100,100)(0,100)\r\n" + ports,
         "-E-: Layer in tech file gives no positive conductivity, please check its thickness and resistance, dbu and the temperature."},
        {square + "MR (0,0)(100,0)(100,100)(0,100)\r\n" + ports,
         "-E-: Layer in tech file gives no positive conductivity, please check its thickness and resistance, dbu and the temperature."},
        {square + "M0 sheet_r 0.05 (0,0)(100,0)(100,100)(0,100)\r\n" + ports,
         "-E-: Value of sheet_r gives no conductivity."},
        {"M1 sheet_r -0.1 (0,0)(100,0)(100,100)(0,100)\r\n" + ports,
         "-E-: Value of sheet_r gives no conductivity."},
        {square + "MN (0,0)(100,0)(100,100)(0,100)\r\n" + ports,
         "-E-: Layer in tech file gives no positive conductivity, please check its thickness and resistance, dbu and the temperature."},
        {square + "MS (0,0)(100,0)(100,100)(0,100)\r\n" + ports,
         "-E-: Layer in tech file gives no positive conductivity, please check its thickness and resistance, dbu and the temperature."},
        // a PORT record gone on to the next line becomes a polygon of two
        {square + "PORT M1 (0,0)(0,50)\nM1 (0,50)(0,100)\nPORT M1 (100,0)(100,100)\n", FEW_POINTS},
        {square + "PORT M1 (0,0)(0,50)\r\nM1 (0,50)(0,100)\r\nPORT M1 (100,0)(100,100)\r\n",
         FEW_POINTS},
        {"M1 (0,0)(100,0)\r\n" + square + PORTS, FEW_POINTS},
        {"V1 (0,0)\r\n" + square + PORTS, FEW_POINTS},
        {"M1 sheet_r 0.05\r\n" + square + PORTS, FEW_POINTS},
        {square + "PORT M1 (0,0)(0,50)(0,100)\r\nPORT M1 (100,0)(100,100)\r\n",
         "-E-: PORT record holds a number outside its segments, please write each segment as a "
         "metal name and two points."},
        {square + "PORT M1 (0,0)(0,50)\t(0,100)\r\nPORT M1 (100,0)(100,100)\r\n",
         "-E-: PORT record holds a number outside its segments, please write each segment as a "
         "metal name and two points."},
        // a polygon gone on to the next line: its first line alone is a
        // triangle, the points after the line end would be lost
        {"M1 (0,0)(100,0)(100,100)\n(0,100)\n" + ports, POINT_OUTSIDE},
        {"M1 (0,0)(100,0)(100,100)\r\n  (0,100)\r\n" + ports, POINT_OUTSIDE},
        {"M1 (0,0)(100,0)(100,100)\r\n\t( -5,100)\r\n" + ports, POINT_OUTSIDE},
        {square + ports + "(0,0)", POINT_OUTSIDE},
        {"12 (3,4)\n" + square + ports, POINT_OUTSIDE},
        {"# 12 -5 .3 :x (1,2)\r\n" + square + ports, POINT_OUTSIDE},
        {square + "1 (0,0)(10,0)(10,10)(0,10)\n" + ports, POINT_OUTSIDE},
        {square + "1V (0,0)(10,0)(10,10)(0,10)\n" + ports, POINT_OUTSIDE},
    };
    expectRefused(cases);
}

TEST(PsrPoly, CoordinateOrSheetResistanceThatIsNoNumberIsRefused)
{
    const std::string square = SQUARE;
    const std::string ports = PORTS;
    const char* const coord =
        "-E-: Coordinate in net polygon file is not a decimal number, or has an exponent.";
    const char* const sheet = "-E-: Value of sheet_r is not a decimal number.";
    const Refusal cases[] = {
        {"M1 (0,0)(100,0)(100,100)(0,1OO)\r\n" + ports, coord},
        {"M1 (0,0)(1e2,0)(100,100)(0,100)\r\n" + ports, coord},
        {"M1 (0,0)(0x64,0)(100,100)(0,100)\r\n" + ports, coord},
        {"M1 (0,0)(100nm,0)(100,100)(0,100)\r\n" + ports, coord},
        {"M1 (0,0)(100,0)(100,100)(0,100)(inf,nan)\r\n" + ports, coord},
        {"M1 (0,0)(100,0)(100,100)(0,-)\r\n" + ports, coord},
        {"M1 (0,0)(100,0)(100,100)(0,1_00)\r\n" + ports, coord},
        {"M1 (0,0)(100,0)(100,100)(O,100)\r\n" + ports, coord},
        {"V1 (0,0)(10,0)(10,1O)(0,10)\r\n" + square + ports, coord},
        // a remark after the points is read as more points
        {"M1 (0,0)(100,0)(100,100)(0,100) square\r\n" + ports, coord},
        // blanks or a plus sign lead into the word that follows
        {"M1 (0,0)(100,0)(100,100)(0, 1OO)\r\n" + ports, coord},
        {"M1 (0,0)(100,0)(100,100)(0,+-100)\r\n" + ports, coord},
        {"M1 (0,0)(100,0)(100,100)(0,+ 100)\r\n" + ports, coord},
        {square + "PORT M1 (0,0)(0,100)\r\nPORT M1 (100,0)(100, 1OO)\r\n", coord},
        {square + "PORT M1 (0,0)(0,100)\r\nPORT M1 (100,0) (+l00,100)\r\n", coord},
        {square + "PORT M1 (0,O)(0,100)\r\nPORT M1 (100,0)(100,100)\r\n", coord},
        {square + "PORT M1 (0,0)(0,100)\r\nPORT M1 (100,0)(1e2,100)\r\n", coord},
        {square + "PORT M1 (0,0)(0,100)\r\nPORT M1 (l00,0)(100,100)\r\n", coord},
        {square + "PORT M1 (0,0)(0,100)\r\nPORT M1 [100,0](100,100)\r\n", coord},
        {"M1 sheet_r 0.O5 (0,0)(100,0)(100,100)(0,100)\r\n" + ports, sheet},
        {"M1 sheet_r 0x10 (0,0)(100,0)(100,100)(0,100)\r\n" + ports, sheet},
        {"M1 sheet_r inf (0,0)(100,0)(100,100)(0,100)\r\n" + ports, sheet},
        {"M1 sheet_r nan (0,0)(100,0)(100,100)(0,100)\r\n" + ports, sheet},
        {"M1 sheet_r 5e-2ohm (0,0)(100,0)(100,100)(0,100)\r\n" + ports, sheet},
        // the plus sign of an exponent is a separator: the word is 1e
        {"M1 sheet_r 1e+1 (0,0)(100,0)(100,100)(0,100)\r\n" + ports, sheet},
        // no value: the points follow at once
        {"M1 sheet_r (0,0)(100,0)(100,100)(0,100)\r\n" + ports, sheet},
        {"M1 sheet_r  (0,0)(100,0)(100,100)(0,100)\r\n" + ports, sheet},
        {"M1 sheet_r +(0,0)(100,0)(100,100)(0,100)\r\n" + ports, sheet},
    };
    expectRefused(cases);
}

TEST(PsrPoly, NumbersKeepTheirReadings)
{
    // a minus sign, a fraction read up to its point, leading zeros
    const struct { const char* poly; const char* points; } cases[] = {
        {"M1 (0,0)(100,0)(100,100)(0,100)", "(0,0)(100,0)(100,100)(0,100)"},
        {"M1 (-0,0)(100,-0)(100,100)(-0.5,100)", "(0,0)(100,0)(100,100)(0,100)"},
        {"M1 (0.9,0)(100.5,0.2)(100.99,100)(0,100.)", "(0,0)(100,0)(100,100)(0,100)"},
        {"M1 (000,0)(0100,0)(100,100)(0,100)", "(0,0)(100,0)(100,100)(0,100)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.poly);
        PsrData data;
        parseFiles(data, std::string(c.poly) + "\r\nPORT M1 (0,0)(0,100)\r\nPORT M1 (100,0)(100,100)\r\n");
        EXPECT_EQ(std::string("METAL ") + c.points + "\n", polys(data.getOrigMetal(0)));
    }

    // the last coordinate of a port after a blank or a plus sign
    for (const char* port : {"PORT M1 (0,0)(0, 100)", "PORT M1 (0,0)(0,+100)", "PORT M1 (0,0)(0,100.0)"}) {
        SCOPED_TRACE(port);
        PsrData data;
        parseFiles(data, std::string(SQUARE) + port + "\r\nPORT M1 (100,0)(100,100)\r\n");
        EXPECT_EQ("2: (0,0)(0,100) id 0", ports(data.getOrigMetal(0)));
    }

    // sheet_r with an exponent, a fraction and a point alone
    for (const char* r : {"5e-2", "0.05", "+.05", "50E-3"}) {
        SCOPED_TRACE(r);
        PsrData data;
        parseFiles(data, std::string("M1 sheet_r ") + r + " (0,0)(100,0)(100,100)(0,100)\r\n" + PORTS);
        EXPECT_EQ(squareSlab(50.0, 100), slab(data.accessOrigMetal(0)));
    }
}

TEST(PsrPoly, ConductivityBeyondItsBoundsIsRefusedWhereAPolygonUsesIt)
{
    // MB and VB lie just beyond the bounds 1e50 and 1e-50 (2.5 / 2.4999999e-50
    // and 5000 / 5.0000001e53); a polygon's own sheet_r on M1 gives 2.5 / R
    const std::string head =
        "metal name:MB sheet_r:2.4999999e-50 thickness:400 d:1 w:100 s:100\n"
        "via name:VB b:M1 t:M2 cut:10X10 res:5.0000001e53 thickness:500 d:1\n";
    const std::string square = SQUARE;
    const std::string ports = PORTS;
    const char* layer =
        "-E-: Layer in tech file gives a conductivity outside 1e-50 to 1e50, please check its "
        "thickness and resistance, dbu and the temperature.";
    const char* own = "-E-: Value of sheet_r gives a conductivity outside 1e-50 to 1e50.";
    const struct { std::string text; const char* msg; } cases[] = {
        {square + "MB (0,0)(100,0)(100,100)(0,100)\r\n" + ports, layer},
        {square + "VB (0,0)(10,0)(10,10)(0,10)\r\n" + ports, layer},
        {"M1 sheet_r 2.4999999e-50 (0,0)(100,0)(100,100)(0,100)\r\n" + ports, own},
        {"M1 sheet_r 2.5000001e50 (0,0)(100,0)(100,100)(0,100)\r\n" + ports, own},
        {"M1 sheet_r 1e-305 (0,0)(100,0)(100,100)(0,100)\r\n" + ports, own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                parseFiles(data, c.text, 25.0, 32, head);
            },
            c.msg);
    }

    // layers that no polygon uses are read as they are, and a polygon's own
    // sheet_r in range replaces its layer's conductivity
    PsrData data;
    parseFiles(data, square + "MB sheet_r 0.1 (200,0)(300,0)(300,100)(200,100)\r\n" + ports,
               25.0, 32, head);
    EXPECT_GT(data.getMetals()[0].eps_, PsrLayer::MAX_EPS);
    EXPECT_LT(data.getVias()[0].eps_, PsrLayer::MIN_EPS);
    EXPECT_EQ(1u, data.getOrigMetal(0).getNumPoly());
    EXPECT_EQ(2u, data.getOrigMetal(1).getNumPort());
}

TEST(PsrPoly, ViaJoiningAMetalToItselfIsRefusedOnlyWhereANetUsesIt)
{
    const std::string tech = std::string(TECH) +
                             "via name:VS b:M2 t:M2 cut:10X10 res:2 thickness:500 d:1\n";
    auto parseWith = [&tech](PsrData& data, const std::string& poly) {
        PsrTech parser(data);
        parser.parse(psrWriteFile("tech", tech).c_str());
        PsrPoly polyParser(data);
        polyParser.parse(psrWriteFile("net.txt", poly).c_str(), 32);
    };

    // the tech file is read and a net without VS polygons is fitted
    PsrData data;
    parseWith(data, std::string(SQUARE) + PORTS);
    ASSERT_EQ(2u, data.getVias().size());
    EXPECT_EQ(data.getVias()[1].bottomId_, data.getVias()[1].topId_);
    EXPECT_EQ(2u, data.getOrigMetal(0).getNumPort());
    EXPECT_EQ(0u, data.getOrigVia(1).getNumPoint());

    EXPECT_INPUT_ERROR(
        {
            PsrData used;
            parseWith(used, std::string(SQUARE) + "VS (0,0)(10,0)(10,10)(0,10)\r\n" + PORTS);
        },
        "-E-: Via layer joins a metal layer to itself.");
}

TEST(PsrPoly, MissingFileAndZeroCellsPerZoneAreReported)
{
    EXPECT_INPUT_ERROR(
        {
            PsrData data;
            PsrTech tech(data);
            tech.parse(psrWriteFile("tech", TECH).c_str());
            PsrPoly parser(data);
            parser.parse(psrTestPath("missing").c_str(), 32);
        },
        "-E-: Unable to open net polygon file.");
    EXPECT_INPUT_ERROR(
        {
            PsrData data;
            parseFiles(data, std::string(SQUARE) + PORTS, 25.0, 0);
        },
        "-E-: Too few grids in one zone, please reset the coefficients.");
}

TEST(PsrPoly, PointsAreReadAsWrittenWithBlanksAndPlusSigns)
{
    // blanks and a plus sign before a number, blanks around a point's comma
    // and between a port's points: each point is the one written, and the
    // scan goes on after it
    const char* const kept[] = {
        "M1 (0,0)(100,0)(100,100)(0,100)",
        "M1 (0,0)(100,0)(100, 100)(0,100)",
        "M1 (0,0)(100,0)(100,+100)(0,100)",
        "M1 (0,0)(100,0)(100 ,100)(0,100)",
        "M1 (0,0)(100,0)(100 , \t +100)(0,100)",
        "M1 ( 0 , 0 ) ( 100 , 0 ) ( 100 , 100 ) ( 0 , 100 )",
        "M1 (+0,+0)(+100,+0)(+100,+100)(+0,+100)",
        "M1 (0,0) (100,0) (100,100)  (0,100)  ",
        "M1 sheet_r 0.08 (0,0)(100,0)(100,100)(0,100)",
        "M1 sheet_r  0.08 (0,0)(100,0)(100,100)(0,100)",
        "M1 sheet_r +0.08 (0,0)(100,0)(100,100)(0,100)",
        // bare points: x and y a blank or a comma apart
        "M1 sheet_r 0.08 0 0 100 0 100 100 0 100",
        "M1 sheet_r 0.08 0,0 100 , 0 +100,+100\t0 100",
        // no blank after the name: no option word, the points at once
        "M1(0,0)(100,0)(100,100)(0,100)",
    };
    for (const char* poly : kept) {
        SCOPED_TRACE(poly);
        PsrData data;
        parseFiles(data, std::string(poly) + "\r\n" + PORTS);
        EXPECT_EQ("METAL (0,0)(100,0)(100,100)(0,100)\n", polys(data.getOrigMetal(0)));
        EXPECT_EQ(squareSlab(data.getMetals()[0].eps_, 100), slab(data.accessOrigMetal(0)));
    }

    const char* const ports[] = {
        "PORT M1 (0,0)(0,100)",
        "PORT M1 (0,0) (0,100)",
        "PORT M1  (0,0)(0,100)",
        "PORT M1\t(0,0)  (0,100) ",
        "PORT M1 ( 0, 0 )( 0, +100 )",
        "PORT M1 (+0,+0)(+0,+100)",
        "PORT M1 (0 ,0) ( 0 , 100)",
        "PORT M1(0,0)(0,100)",
        "PORT M1 0,0 0 100",
    };
    for (const char* port : ports) {
        SCOPED_TRACE(port);
        PsrData data;
        parseFiles(data, std::string(SQUARE) + port + "\r\nPORT M1 (100,0)(100,100)\r\n");
        EXPECT_EQ("2: (0,0)(0,100) id 0", ::ports(data.getOrigMetal(0)));
    }

    // two segments in one record, blanks between them and their points:
    // both are read, and joined
    PsrData data;
    parseFiles(data, std::string(SQUARE) + "PORT M1 (0,0) (0,50)  M1 (0,50)\t(0,100)\r\n"
                                           "PORT M1 (100,0)(100,100)\r\n");
    EXPECT_EQ("2: (0,0)(0,100) id 0", ::ports(data.getOrigMetal(0)));
}

TEST(PsrPoly, CoordinateWithoutANumberIsRefused)
{
    // no number where a point needs one: never read as 0, nor from the
    // number after it
    const char* const empty =
        "-E-: Coordinate in net polygon file is empty, please write every point as (x,y) with a "
        "number on each side of its comma.";
    const std::string square = SQUARE;
    const char* const nets[] = {
        "M1 (0,0)(100,0)(100,)(0,100)",
        "M1 (0,0)(100,0)(,100)(0,100)",
        "M1 (0,0)(100,0)(100,100)(0,100)(50)",
        "M1 (0,0)(100,0)(100,,100)(0,100)",
        "M1 (0,0)(100,0)(100, ,100)(0,100)",
        "M1 (0,0)(100,0)(100,100)(0,\r\n100)",
        "M1 (0,0)(100,0)(100,100)(0,\n100)",
        // a misspelt option word: its number becomes an x without its y
        "M1 sheet-r 0.05 (0,0)(100,0)(100,100)(0,100)",
        "M1 (0,0)(100,0)(100,100)(0,100) 5",
    };
    for (const char* net : nets) {
        SCOPED_TRACE(net);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                parseFiles(data, std::string(net) + "\r\n" + PORTS);
            },
            empty);
    }
    // an empty pair of parentheses in a polygon, never skipped
    for (const char* net : {"M1 (0,0)(100,0)()(100,100)(0,100)", "M1 (0,0)(100,0)(100,100)(0,100)( , )"}) {
        SCOPED_TRACE(net);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                parseFiles(data, std::string(net) + "\r\n" + PORTS);
            },
            empty);
    }
    const char* const portRecords[] = {
        "PORT M1 (0,0)(0,)",
        "PORT M1 (0,0)(,100)",
        "PORT M1 (,0)(0,100)",
        "PORT M1 (0)(0,100)",
        "PORT M1 (0,0),(0,100)",
        "PORT M1 (0,0)((0,100)",
        "PORT M1 ((0,0)(0,100)",
        "PORT M1 (0,0)\r\n(0,100)",
    };
    for (const char* port : portRecords) {
        SCOPED_TRACE(port);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                parseFiles(data, square + port + "\r\nPORT M1 (100,0)(100,100)\r\n");
            },
            empty);
    }
}

namespace {

TEST(PsrPoly, TabWhereTheRecordGoesOnIsABlank)
{
    // a tab before a point, or before a metal name and two points in a PORT
    // record, is read as a blank; before a line end or another record it
    // ends the record, so records separated by tabs on one line stay apart.
    // Each net is read as the one written with blanks and line ends.
    const std::string square = "(0,0)(100,0)(100,100)(0,100)";
    const std::string two = PORTS;
    const struct { std::string tabs; std::string blanks; } cases[] = {
        {"M1 (0,0)(100,0)\t(100,100)(0,100)\r\n" + two, "M1 " + square + "\r\n" + two},
        {"M1 \t(0,0)(100,0)(100,100)\t\t(0,100)\t\r\n" + two, "M1 " + square + "\r\n" + two},
        {"M1 (0,0)(100,0) \t 100,100 0,100\r\n" + two, "M1 " + square + "\r\n" + two},
        {"V1 (0,0)(10,0)\t(10,10)(0,10)\nM1 " + square + "\n" + two,
         "V1 (0,0)(10,0)(10,10)(0,10)\nM1 " + square + "\n" + two},
        {"M1 " + square + "\tPORT M1 (0,0)(0,50)\tM1 (50,0)(50,100)\tPORT M1 (100,0)(100,100)\n",
         "M1 " + square + "\nPORT M1 (0,0)(0,50) M1 (50,0)(50,100)\nPORT M1 (100,0)(100,100)\n"},
        {"PORT M1 (0,0)(0,100)\tM1 " + square + "\tPORT M1 (100,0)(100,100)\n",
         "PORT M1 (0,0)(0,100)\nM1 " + square + "\nPORT M1 (100,0)(100,100)\n"},
        {"M1 " + square + "\tM1 (100,0)(200,0)(200,100)(100,100)\t" + two,
         "M1 " + square + "\nM1 (100,0)(200,0)(200,100)(100,100)\n" + two},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabs);
        PsrData tabs;
        parseFiles(tabs, c.tabs);
        PsrData blanks;
        parseFiles(blanks, c.blanks);
        const GeoZone& m1 = tabs.getOrigMetal(0);
        const GeoZone& want = blanks.getOrigMetal(0);
        EXPECT_EQ(polys(want), polys(m1));
        ASSERT_EQ(want.getNumPort(), m1.getNumPort());
        for (uint32_t i = 0; i < m1.getNumPort(); ++i) {
            EXPECT_EQ(want.getPort(i).p0_, m1.getPort(i).p0_);
            EXPECT_EQ(want.getPort(i).p1_, m1.getPort(i).p1_);
            EXPECT_EQ(want.getPort(i).portId_, m1.getPort(i).portId_);
        }
        EXPECT_EQ(polys(blanks.getOrigVia(0)), polys(tabs.getOrigVia(0)));
    }
}

TEST(PsrPoly, SheetResistanceJoinedByColonOrEqualsSignIsItsValue)
{
    // the key in any case
    for (const char* option : {"sheet_r 0.05", "sheet_r:0.05", "sheet_r=0.05", "sheet_r: 0.05",
                               "sheet_r=+0.05", "sheet_r:5e-2", "Sheet_r:0.05", "SHEET_R:0.05",
                               "SHEET_R 0.05", "sHeEt_R=0.05", "sheet_r\t0.05"}) {
        SCOPED_TRACE(option);
        PsrData data;
        parseFiles(data, std::string("M1 ") + option + " (0,0)(100,0)(100,100)(0,100)\r\n" + PORTS);
        EXPECT_EQ(1000.0 / (400 * 0.05), data.getOrigMetal(0).getPoly(0).eps_);
    }
    for (const char* option : {"sheet_r0.05", "sheet_r:x", "sheet_r;0.05", "sheet_r:0.05x"}) {
        SCOPED_TRACE(option);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                parseFiles(data, std::string("M1 ") + option + " (0,0)(100,0)(100,100)(0,100)\r\n" + PORTS);
            },
            "-E-: Value of sheet_r is not a decimal number.");
    }
    // a value joined to another option word: a misspelt key whose value
    // would be lost
    for (const char* option : {"sheet-r=0.05", "sheetr:0.05", "sheet:0.05", "r=0.05", "width:100"}) {
        SCOPED_TRACE(option);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                parseFiles(data, std::string("M1 ") + option + " (0,0)(100,0)(100,100)(0,100)\r\n" + PORTS);
            },
            "-E-: Option of a metal polygon in net polygon file joins a value to a word that is not "
            "sheet_r, please write sheet_r <R>.");
    }
}

TEST(PsrPoly, ByteThatMayNotStandWhereItStandsRefusesTheRecord)
{
    // a number followed by a byte that may not follow it, a stray byte
    // between the points, a line end inside a point: never read short
    const char* const form =
        "-E-: Point in net polygon file is not written as (x,y), please check it for a blank, a "
        "comma or another byte inside or after a number.";
    const char* const stray =
        "-E-: Polygon or PORT record in net polygon file holds a stray byte outside its points, "
        "please check its line for a mark, a control byte or a non-ASCII byte.";
    const char* const empty =
        "-E-: Coordinate in net polygon file is empty, please write every point as (x,y) with a "
        "number on each side of its comma.";
    const char* const cut = "-E-: Net polygon file ends inside a record.";
    const std::string square = SQUARE;
    const std::string ports = PORTS;
    const std::string port1 = "PORT M1 (100,0)(100,100)\r\n";
    const std::string head = "M1 (0,0)(100,0)(100,100)";
    const std::string nul(1, '\0');
    const Refusal cases[] = {
        // inside y of a polygon's point: a blank, a tab, a zero byte, a
        // no-break space, a comma, another mark
        {head + "(0,1 00)\r\n" + ports, form},
        {head + "(0,1\t00)\r\n" + ports, form},
        {head + "(0,1" + nul + "00)\r\n" + ports, form},
        {head + "(0,1\xC2\xA0" "00)\r\n" + ports, form},
        {head + "(0,1,00)\r\n" + ports, form},
        {head + "(0,1#00)\r\n" + ports, form},
        // and of x: x, one comma and y
        {head + "(0 100)\r\n" + ports, form},
        {head + "(0#100)\r\n" + ports, form},
        {head + "(0\x01,100)\r\n" + ports, form},
        {head + "(0 0 ,100)\r\n" + ports, form},
        // in a PORT record
        {square + "PORT M1 (0,0)(0,1 00)\r\n" + port1, form},
        {square + "PORT M1 (0,0)(0,1,00)\r\n" + port1, form},
        {square + "PORT M1 (0,0)(0,1)00)\r\n" + port1, form},
        {square + "PORT M1 (0,0)(0,10)0\r\n" + port1, form},
        {square + "PORT M1 (0,0)(0,1\xC2\xA0" "00)\r\n" + port1, form},
        {square + "PORT M1 (0,0)(0,100)\r\nPORT M1 (100,0)(1,00,100)\r\n", form},
        {square + "PORT M1 (0 0)(0,100)\r\n" + port1, form},
        {square + "PORT M1 *0,0**0,100*\r\n" + port1, empty},
        // bare points: x and y a blank or a comma apart, nothing else
        {"M1 x 0#0 100 0 100 100 0 100\r\n" + ports, empty},
        {"M1 x 0 0 100 0 100 100 0 100,\r\n" + ports, form},
        {"M1 x 0 0 100 0 100 100 0 100)\r\n" + ports, form},
        // stray bytes between points
        {head + ",(0,100)\r\n" + ports, stray},
        {head + ")(0,100)\r\n" + ports, stray},
        {head + "\xC2\xA0(0,100)\r\n" + ports, stray},
        {head + "\t\xC2\xA0(0,100)\r\n" + ports, stray},
        {head + nul + "(0,100)\r\n" + ports, stray},
        {head + "(0,100)\f\r\n" + ports, stray},
        {"M1,(0,0)(100,0)(100,100)(0,100)\r\n" + ports, stray},
        {"M1 sheet_r 0.05,(0,0)(100,0)(100,100)(0,100)\r\n" + ports, stray},
        {square + "PORT M1 (0,0)(0,100)\xC2\xA0\r\n" + port1, stray},
        {square + "PORT M1 (0,0)(0,100)\x01\r\n" + port1, stray},
        // a line end inside a point, also right after its parenthesis
        {head + "(\n0,100)\n" + ports, empty},
        {head + "(\r\n0,100)\r\n" + ports, empty},
        {head + "(0\n,100)\n" + ports, empty},
        {head + "(0,100\n)\n" + ports, empty},
        {square + "PORT M1 (\n0,0)(0,100)\n" + port1, empty},
        {square + "PORT M1 (0,0)(0,100\n)\n" + port1, empty},
        {ports + head + "(", cut},
        {ports + head + "(0,100", cut},
        {ports + head + "(0 ", cut},
    };
    expectRefused(cases);
}

TEST(PsrPoly, RecordAfterOtherTextOrJoinedToAByteIsRefused)
{
    // the file has no comments: a record after a mark or a word that starts
    // no record on its line, and a name joined to bytes of 0x40 or below,
    // would hide the record
    const char* const after =
        "-E-: Layer name or PORT in net polygon file follows other text on its line, the file has "
        "no comments, please remove that text.";
    const char* const joined =
        "-E-: Layer name or PORT in net polygon file is joined to a byte before it, please remove "
        "that byte.";
    const std::string square = SQUARE;
    const std::string ports = PORTS;
    const std::string half = "M1 (0,0)(50,0)(50,100)(0,100)\r\n";
    const Refusal cases[] = {
        {"# " + half + square + ports, after},
        {"#" + half + square + ports, after},
        {"; " + half + square + ports, after},
        {"// " + half + square + ports, after},
        {"-- " + half + square + ports, after},
        {"12 # " + half + square + ports, after},
        {"\xC2\xA0" + half + square + ports, after},
        {"(x) " + half + square + ports, after},
        {square + "# PORT M1 (0,0)(0,100)\r\n" + ports, after},
        {square + "# x\r\n" + ports + "\xEF\xBB\xBF" + half, after},
        {"@M1 (0,0)(50,0)(50,100)(0,100)\r\n" + square + ports, joined},
        {"1V1 (0,0)(10,0)(10,10)(0,10)\r\n" + square + ports, joined},
        {".V1 (0,0)(10,0)(10,10)(0,10)\r\n" + square + ports, joined},
        {"-V1 (0,0)(10,0)(10,10)(0,10)\r\n" + square + ports, joined},
        {"?V1 (0,0)(10,0)(10,10)(0,10)\r\n" + square + ports, joined},
        {"#@M1 (0,0)(50,0)(50,100)(0,100)\r\n" + square + ports, joined},
        {square + "@PORT M1 (0,0)(0,100)\r\n" + ports, joined},
        {square + "PORT M1 (0,0)(0,50) @M1 (0,50)(0,100)\r\nPORT M1 (100,0)(100,100)\r\n", joined},
    };
    expectRefused(cases);
}

TEST(PsrPoly, LineEndsEndRecordsButAfterAWordOfAPolygon)
{
    // a tab before a word that starts no record is read on: the word is a
    // coordinate; a line feed after a bare y ends a PORT record, whose
    // next line is then a record of its own
    const std::string square = SQUARE;
    EXPECT_INPUT_ERROR(
        {
            PsrData data;
            parseFiles(data, "M1 (0,0)(100,0)(100,100)(0,100)\tsquare\r\n" + std::string(PORTS));
        },
        "-E-: Coordinate in net polygon file is not a decimal number, or has an exponent.");
    PsrData data;
    parseFiles(data, square + "PORT M1 0 0 0 100\nPORT M1 100 0 100 100\n");
    EXPECT_EQ("2: (0,0)(0,100) id 0", ports(data.getOrigMetal(0)));
    EXPECT_EQ(1u, data.getOrigMetal(0).getPort(1).portId_);
}

} // namespace
