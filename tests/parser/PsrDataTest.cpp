/*
 * Builds PsrData from metal and via records appended directly, then checks pitch settling, via
 * resolution by name, coordinate reset, port fitting, grid file output and the input error
 * messages. The tests follow one order: append metals and vias, call setViaConnection and
 * initByTech, add polygons and ports to the original zones, then call setGridZoneSize, resetCoord,
 * mergeCutPorts or outputGridSize. Errors are checked through EXPECT_INPUT_ERROR, and files are
 * read and written under the test temporary directory with the PsrTestFiles helpers.
 */
#include <glob.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "parser/PsrData.h"
#include "tests/parser/PsrTestFiles.h"

namespace {

// Thickness 400 and eps 1.0 are fixed; gridDx_ holds the provisional pitch that setGridZoneSize
// later replaces, and name must fit name_ because strcpy does not check length.
void addMetal(PsrData& data, const char* name, uint32_t pitch)
{
    PsrLayer& m = data.accessMetals().append();
    std::strcpy(m.name_, name);
    m.thickness_ = 400;
    m.eps_ = 1.0;
    m.gridDx_ = pitch;
}

// Scratch files left beside path: path followed by a dot and six characters.
size_t scratchFiles(const std::string& path)
{
    glob_t found;
    // The pattern matches exactly six characters after the dot, so the grid file itself is never
    // counted.
    const int r = glob((path + ".??????").c_str(), 0, nullptr, &found);
    // Any glob failure, including no match, counts as zero files.
    const size_t n = r == 0 ? found.gl_pathc : 0;
    globfree(&found);
    return n;
}

// The bottom and top names are resolved to metal indices only by setViaConnection.
void addVia(PsrData& data, const char* name, const char* bottom, const char* top)
{
    PsrViaLayer& v = data.accessVias().append();
    std::strcpy(v.name_, name);
    std::strcpy(v.bottom_, bottom);
    std::strcpy(v.top_, top);
    v.thickness_ = 400;
    v.eps_ = 1.0;
    v.gridDx_ = 12345; // provisional via pitch, never read
}

void addRect(GeoZone& zone, int x0, int y0, int x1, int y1)
{
    // The four corners are added in order (x0,y0), (x1,y0), (x1,y1), (x0,y1) between newPoly and
    // finishPoly.
    zone.newPoly(1.0);
    zone.addPoint(x0, y0);
    zone.addPoint(x1, y0);
    zone.addPoint(x1, y1);
    zone.addPoint(x0, y1);
    zone.finishPoly();
}

void addPort(GeoZone& zone, int x0, int y0, int x1, int y1, uint32_t id)
{
    // A port is the segment from p0_ to p1_ with its id.
    GeoPort port;
    port.p0_ = GeoPoint(x0, y0);
    port.p1_ = GeoPoint(x1, y1);
    port.portId_ = id;
    zone.addPort(port);
}

// Metals of the given provisional pitches, those flagged holding one square.
void buildMetals(PsrData& data, const std::vector<uint32_t>& pitches,
                 const std::vector<bool>& geometry)
{
    for (size_t i = 0; i < pitches.size(); ++i) {
        // Metals are named M1, M2 and so on in the order of pitches.
        addMetal(data, ("M" + std::to_string(i + 1)).c_str(), pitches[i]);
    }
    data.setViaConnection();
    // Original zones are reached through accessOrigMetal only after initByTech.
    data.initByTech();
    for (size_t i = 0; i < pitches.size(); ++i) {
        if (geometry[i]) {
            addRect(data.accessOrigMetal(i), 0, 0, 100, 100);
        }
    }
}

std::vector<uint32_t> settledPitches(const PsrData& data)
{
    std::vector<uint32_t> pitches;
    for (uint32_t i = 0; i < data.getMetals().size(); ++i) {
        // After setGridZoneSize, gridDx_ holds the settled pitch.
        pitches.push_back(data.getMetals()[i].gridDx_);
    }
    return pitches;
}

std::string polys(const GeoZone& zone)
{
    ::testing::internal::CaptureStdout();
    zone.outputPoly();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(PsrData, SettlesFourMetalsToMultiplesOfTheSmallestPitch)
{
    PsrData data;
    buildMetals(data, {10, 25, 100, 35}, {true, true, true, true});
    data.setGridZoneSize(32);
    // Each settled pitch is a multiple of the smallest, 10: 25 becomes 20, 35 becomes 30 and 100
    // becomes 60.
    EXPECT_EQ((std::vector<uint32_t>{10, 20, 60, 30}), settledPitches(data));
    EXPECT_EQ(10u, data.getMinWsMin());
    EXPECT_EQ(10u, data.getMinGrid());
    // Zone size is 32 cells times the pitch, e.g. 32 * 60 = 1920.
    const uint32_t zones[] = {320, 640, 1920, 960};
    for (uint32_t i = 0; i < 4; ++i) {
        const PsrLayer& m = data.getMetals()[i];
        EXPECT_EQ(m.gridDx_, m.gridDy_);
        EXPECT_EQ(zones[i], m.zoneDx_);
        EXPECT_EQ(zones[i], m.zoneDy_);
    }
}

TEST(PsrData, SettlingCapsTheRatioOfNeighboursAtTheCellsPerZoneSide)
{
    const struct {
        std::vector<uint32_t> pitches;
        std::vector<bool> geometry;
        uint32_t nx;
        std::vector<uint32_t> settled;
        uint32_t minWsMin;
    } cases[] = {
        {{10, 1000}, {true, true}, 4, {10, 40}, 10},
        {{10, 1000}, {true, true}, 32, {10, 320}, 10},
        {{10, 330, 7}, {true, true, true}, 32, {7, 224, 7}, 7},
        // a metal without geometry below the smallest pitch gets factor 1
        {{7, 10, 100}, {false, true, true}, 32, {10, 10, 100}, 10},
        // the cap runs both ways along the chain
        {{1000, 10, 1000}, {true, true, true}, 2, {20, 10, 20}, 10},
        {{10, 1000, 10000}, {true, false, true}, 3, {10, 30, 90}, 10},
        {{50}, {true}, 1, {50}, 50},
    };
    for (const auto& c : cases) {
        // The trace names the pitches and nx of the failing case.
        SCOPED_TRACE(::testing::PrintToString(c.pitches) + " nx " + std::to_string(c.nx));
        PsrData data;
        buildMetals(data, c.pitches, c.geometry);
        data.setGridZoneSize(c.nx);
        EXPECT_EQ(c.settled, settledPitches(data));
        EXPECT_EQ(c.minWsMin, data.getMinWsMin());
        EXPECT_EQ(c.minWsMin, data.getMinGrid());
        for (uint32_t i = 0; i < c.settled.size(); ++i) {
            // For every metal, zoneDx_ is nx times its settled pitch.
            EXPECT_EQ(c.nx * c.settled[i], data.getMetals()[i].zoneDx_);
        }
    }
}

TEST(PsrData, WithoutMetalGeometryEveryPitchIsTheMissingValue)
{
    PsrData data;
    buildMetals(data, {10, 20}, {false, false});
    data.setGridZoneSize(32);
    // Without geometry, MAX32 marks both the smallest pitch and each metal pitch.
    EXPECT_EQ(MAX32, data.getMinWsMin());
    EXPECT_EQ((std::vector<uint32_t>{MAX32, MAX32}), settledPitches(data));
}

TEST(PsrData, ViaTakesTheFinerPitchOfItsMetals)
{
    for (bool coarseBottom : {false, true}) {
        SCOPED_TRACE(coarseBottom);
        PsrData data;
        addMetal(data, "M1", 20);
        addMetal(data, "M2", 60);
        // Both orders are run, so the finer metal, M1 at 20, is the one taken whether it lies
        // below or above the via.
        addVia(data, "V1", coarseBottom ? "M2" : "M1", coarseBottom ? "M1" : "M2");
        data.setViaConnection();
        data.initByTech();
        addRect(data.accessOrigMetal(0), 0, 0, 100, 100);
        addRect(data.accessOrigMetal(1), 0, 0, 100, 100);
        data.setGridZoneSize(16);
        const PsrViaLayer& v = data.getVias()[0];
        EXPECT_EQ(20u, v.gridDx_);
        EXPECT_EQ(20u, v.gridDy_);
        // 16 cells times pitch 20 give 320.
        EXPECT_EQ(320u, v.zoneDx_);
        EXPECT_EQ(320u, v.zoneDy_);
    }
}

TEST(PsrData, ViaConnectionTakesTheLaterOfTwoMetalsWithOneName)
{
    PsrData data;
    addMetal(data, "M1", 10);
    addMetal(data, "M2", 10);
    // M1 appears at indices 0 and 2, and both vias resolve M1 to index 2.
    addMetal(data, "M1", 10);
    addVia(data, "V1", "M1", "M2");
    addVia(data, "V2", "M2", "M1");
    data.setViaConnection();
    EXPECT_EQ(2u, data.getVias()[0].bottomId_);
    EXPECT_EQ(1u, data.getVias()[0].topId_);
    EXPECT_EQ(1u, data.getVias()[1].bottomId_);
    EXPECT_EQ(2u, data.getVias()[1].topId_);
}

TEST(PsrData, ViaNamingNoMetalIsAnInputError)
{
    // The block is run for the input error, and the message must match.
    EXPECT_INPUT_ERROR(
        {
            PsrData data;
            addMetal(data, "M1", 10);
            addVia(data, "V1", "M1", "M9");
            data.setViaConnection();
        },
        "-E-: Via layer names a metal layer that is not in tech file.");
}

TEST(PsrData, ResetCoordMovesAllGeometryByTheMetalBoxCorner)
{
    PsrData data;
    addMetal(data, "M1", 10);
    addMetal(data, "M2", 10);
    addMetal(data, "M3", 10);
    addVia(data, "V1", "M1", "M2");
    data.setViaConnection();
    data.initByTech();
    addRect(data.accessOrigMetal(0), -500, 300, 200, 900);
    addRect(data.accessOrigMetal(2), 0, 200, 1000, 400);
    addPort(data.accessOrigMetal(0), -500, 300, -500, 900, 0);
    addRect(data.accessOrigVia(0), -600, 300, -550, 350);
    // The corner is the lowest x and y over the metal geometry, (-500, 200); the via at x -600
    // does not set it and ends at -100.
    data.resetCoord();

    // As the expected values show, box holds xmin, xmax, ymin, ymax: metal 2 goes from
    // (0,200)-(1000,400) to (500,0)-(1500,200).
    int box[4];
    data.accessOrigMetal(0).calcBbox(box);
    EXPECT_EQ(0, box[0]);
    EXPECT_EQ(100, box[2]);
    data.accessOrigMetal(2).calcBbox(box);
    EXPECT_EQ(1500, box[1]);
    EXPECT_EQ(0, box[2]);
    EXPECT_EQ(200, box[3]);
    // A metal with no geometry stays empty.
    EXPECT_EQ(0u, data.getOrigMetal(1).getNumPoint());
    // The via zone prints with the METAL tag, shifted by (+500, -200).
    EXPECT_EQ("METAL (-100,100)(-50,100)(-50,150)(-100,150)\n", polys(data.getOrigVia(0)));
    const GeoPort& port = data.getOrigMetal(0).getPort0();
    // The port moves by the same shift: (-500,300) becomes (0,100).
    EXPECT_EQ(GeoPoint(0, 100), port.p0_);
    EXPECT_EQ(GeoPoint(0, 700), port.p1_);
}

TEST(PsrData, MergeCutPortsFitsThePortsOfEveryMetal)
{
    PsrData data;
    addMetal(data, "M1", 10);
    addMetal(data, "M2", 10);
    data.initByTech();
    addRect(data.accessOrigMetal(0), 0, 0, 100, 10);
    // The port from y -5 to 15 crosses the strip 0..10 and is cut to its edges.
    addPort(data.accessOrigMetal(0), 50, -5, 50, 15, 0);
    addRect(data.accessOrigMetal(1), 0, 0, 100, 10);
    addPort(data.accessOrigMetal(1), 0, 0, 0, 4, 1);
    // Two touching ports with id 1, 0..4 and 4..10, merge into one of length 10.
    addPort(data.accessOrigMetal(1), 0, 4, 0, 10, 1);
    data.mergeCutPorts();
    EXPECT_EQ(GeoPoint(50, 0), data.getOrigMetal(0).getPort0().p0_);
    EXPECT_EQ(GeoPoint(50, 10), data.getOrigMetal(0).getPort0().p1_);
    ASSERT_EQ(1u, data.getOrigMetal(1).getNumPort());
    EXPECT_EQ(10u, data.getOrigMetal(1).getMinPortLen(1));
}

TEST(PsrData, UnfittablePortsAreInputErrors)
{
    const struct {
        int x0, y0, x1, y1;
        bool polygon;
        const char* msg;
    } cases[] = {
        {200, 0, 200, 10, true, "-E-: PORT is not on given net."},
        // conductor in one point only
        {50, 5, 50, 5, true, "-E-: PORT is not on given net."},
        {50, 10, 50, 20, true, "-E-: PORT is not on given net."},
        {0, 0, 0, 10, false, "-E-: PORT is on a wrong layer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                addMetal(data, "M1", 10);
                addMetal(data, "M2", 10);
                data.initByTech();
                addRect(data.accessOrigMetal(0), 0, 0, 100, 10);
                if (c.polygon) {
                    addRect(data.accessOrigMetal(1), 0, 0, 100, 10);
                }
                addPort(data.accessOrigMetal(1), c.x0, c.y0, c.x1, c.y1, 0);
                data.mergeCutPorts();
            },
            c.msg);
    }
}

TEST(PsrData, PitchesThatCannotBeSettledAreInputErrors)
{
    const struct {
        std::vector<uint32_t> pitches;
        std::vector<bool> geometry;
        uint32_t nx;
        const char* msg;
    } cases[] = {
        {{0, 10}, {true, true}, 32,
         "-E-: Grid pitch of a metal layer is 0, please check its minimum width and spacing."},
        {{10}, {true}, 0, "-E-: Too few grids in one zone, please reset the coefficients."},
        {{40000000}, {true}, 32, "-E-: Grid pitch is too large, please reset the coefficients."},
        {{40000000, 80000000}, {true, true}, 32,
         "-E-: Grid pitch is too large, please reset the coefficients."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                buildMetals(data, c.pitches, c.geometry);
                data.setGridZoneSize(c.nx);
            },
            c.msg);
    }

    // a metal without geometry may keep a pitch of 0 or a huge one
    PsrData data;
    // The geometry-less metals take 10 and 32 * 10 = 320.
    buildMetals(data, {0, 10, 4000000000u}, {false, true, false});
    data.setGridZoneSize(32);
    EXPECT_EQ((std::vector<uint32_t>{10, 10, 320}), settledPitches(data));
}

TEST(PsrData, GridFileListsMetalsThenViasWithTheirPitches)
{
    PsrData data;
    addMetal(data, "M1", 10);
    addMetal(data, "M2", 25);
    addVia(data, "V1", "M1", "M2");
    data.setViaConnection();
    data.initByTech();
    addRect(data.accessOrigMetal(0), 0, 0, 100, 100);
    addRect(data.accessOrigMetal(1), 0, 0, 100, 100);
    data.setGridZoneSize(32);

    // Only the last three characters of the net file name are replaced by "grid": wire.txt gives
    // wire.grid, and abc gives grid.
    const std::string tech = psrWriteFile("tech.txt", "tech\n");
    const std::string net = psrWriteFile("wire.txt", "net\n");
    const std::string grid = psrTestPath("wire.grid");
    psrWriteFile("wire.grid", "old contents that are longer than the new ones\n");
    data.outputGridSize(net.c_str(), tech.c_str());
    // The old, longer contents are gone entirely; the lines are metals, then vias, with settled
    // pitches, M2's 25 written as 20.
    EXPECT_EQ("M1 10\nM2 20\nV1 10\n", psrReadFile(grid));
    EXPECT_EQ(0u, scratchFiles(grid)) << "the scratch file took the grid file's name";

    // through a symbolic link: the file it leads to gets the lines, the
    // link stays a link
    const std::string linked = psrWriteFile("linked.grid", "old\n");
    // The plain grid file is removed so that a link can take its name.
    ASSERT_EQ(0, std::remove(grid.c_str()));
    ASSERT_EQ(0, symlink(linked.c_str(), grid.c_str()));
    data.outputGridSize(net.c_str(), tech.c_str());
    EXPECT_EQ("M1 10\nM2 20\nV1 10\n", psrReadFile(linked));
    struct stat st;
    ASSERT_EQ(0, lstat(grid.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(0u, scratchFiles(linked));
    ASSERT_EQ(0, std::remove(grid.c_str()));

    // three characters are replaced whole
    data.outputGridSize((::testing::TempDir() + "abc").c_str(), tech.c_str());
    // The net name abc gives a grid file named just grid in the same directory.
    EXPECT_EQ("M1 10\nM2 20\nV1 10\n", psrReadFile(::testing::TempDir() + "grid"));

    // a file that cannot be created is reported
    EXPECT_INPUT_ERROR(data.outputGridSize(psrTestPath("no/such/dir/net.txt").c_str(),
                                           tech.c_str()),
                       "-E-: Unable to write grid file.");

    // so is a grid file that is an input under another name, which stays
    const std::string techGrid = psrWriteFile("agrid", "tech\n");
    // The tech file is named again through a "./" step, so a plain string comparison cannot see
    // that a.pg's grid file is this input.
    const std::string dotted = ::testing::TempDir() + "./" + techGrid.substr(
        ::testing::TempDir().size());
    EXPECT_INPUT_ERROR(data.outputGridSize(psrTestPath("a.pg").c_str(), dotted.c_str()),
                       "-E-: Grid file would replace an input file, please rename the "
                       "net polygon file.");
    // The refused write leaves the input as it was.
    EXPECT_EQ("tech\n", psrReadFile(techGrid));
}

TEST(PsrData, GridFileNameNeedsThreeCharacters)
{
    // An empty name is refused with the same message as two or one characters.
    for (const char* name : {"ab", "a", ""}) {
        SCOPED_TRACE(name);
        EXPECT_INPUT_ERROR(
            {
                PsrData data;
                addMetal(data, "M1", 10);
                data.initByTech();
                data.outputGridSize(name, "tech.txt");
            },
            "-E-: Net polygon file name is too short to name the grid file.");
    }
}

TEST(PsrData, StoreFreesTheZoneArraysItHolds)
{
    PsrData data;
    addMetal(data, "M1", 10);
    addMetal(data, "M2", 10);
    addVia(data, "V1", "M1", "M2");
    data.setViaConnection();
    data.initByTech();
    // Slots of the final zone arrays start null.
    EXPECT_EQ(nullptr, data.accessFinalMetals()[1]);
    // The test deletes neither array; they stay in the slots of data.
    data.accessFinalMetals()[0] = new GeoZone[4];
    data.accessFinalVias()[0] = new GeoZone[2];
    addRect(data.accessFinalMetal(0, 3), 0, 0, 1, 1);
    EXPECT_EQ(4u, data.getFinalMetal(0, 3).getNumPoint());
    EXPECT_EQ(0u, data.getFinalVia(0, 1).getNumPoint());
    // Each setter's value is read back unchanged by its getter.
    data.setNumEffZones(1);
    data.setNumEffViaZones(2);
    data.setAllEffZones(3);
    data.setAllZones(4);
    data.setMinGrid(7);
    EXPECT_EQ(1u, data.getNumEffZones());
    EXPECT_EQ(2u, data.getNumEffViaZones());
    EXPECT_EQ(3u, data.getAllEffZones());
    EXPECT_EQ(4u, data.getAllZones());
    EXPECT_EQ(7u, data.getMinGrid());
}
