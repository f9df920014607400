// Whole runs through the tarvex binary on small files written here, with
// resistances known in closed form: a fully covered rectangle of whole grid
// cells between ports on two opposite sides has its sheet resistance times
// length over width, compared to six significant digits (the printed form).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "main/MainExtract.h"
#include "tests/main/TarvexNets.h"
#include "tests/main/TarvexRun.h"

namespace {

// Sheet resistance 0.08, thickness 400, pitch 50 (minimum width 100).
const char* const TECH =
    "metal name:M1 sheet_r:0.08 thickness:400 diel:3.9 min_width:100 min_space:100\n";

// The same metal with a temperature table: 0.08 at 25, 0.1 at 125 degrees.
const char* const TECH_TABLE =
    "metal name:M1 temperature_r:25 0.08 125 0.1 thickness:400 diel:3.9 min_width:100 min_space:100\n";

// A fine metal of pitch 10 under a coarse one of pitch 100.
const char* const TECH_TWO =
    "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:20 min_space:20\n"
    "metal name:M2 sheet_r:0.05 thickness:800 diel:3.9 min_width:200 min_space:200\n";

// Two metals of negligible resistance joined by vias of 2 ohms per cut of
// 100 by 100: the via alone decides the resistance.
const char* const TECH_VIA =
    "metal name:M1 sheet_r:1e-8 thickness:400 diel:3.9 min_width:100 min_space:100\n"
    "metal name:M2 sheet_r:1e-8 thickness:800 diel:3.9 min_width:200 min_space:200\n"
    "via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9\n";

// Two metals of 0.1 ohms per square at pitch 50, or at pitch 10, joined by
// vias of 2 ohms per cut of 100 by 100: plates and vias where metal and
// via both count.
const char* const TECH_PLATES_50 =
    "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100\n"
    "metal name:M2 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100\n"
    "via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9\n";
const char* const TECH_PLATES_10 =
    "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:20 min_space:20\n"
    "metal name:M2 sheet_r:0.1 thickness:400 diel:3.9 min_width:20 min_space:20\n"
    "via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9\n";

// 1000 by 200 with its ports on the short sides: 5 squares.
const char* const RECT =
    "M1 (0,0)(1000,0)(1000,200)(0,200)\n"
    "PORT M1 (0,0)(0,200)\n"
    "PORT M1 (1000,0)(1000,200)\n";

// An L with a slanted outer corner, a pad of its own sheet resistance on
// its lower arm, and its upper arm on M2 through two via cuts; the tech file
// and the net drawn at scale times 1000 database units per micrometre, every
// length of both files multiplied by scale.
std::string scaledTech(int scale)
{
    std::ostringstream os;
    os << "dbu:" << 1000 * scale << "\n"
       << "metal name:M1 sheet_r:0.08 thickness:" << 400 * scale << " diel:3.9 min_width:"
       << 100 * scale << " min_space:" << 100 * scale << "\n"
       << "metal name:M2 sheet_r:0.04 thickness:" << 800 * scale << " diel:3.9 min_width:"
       << 200 * scale << " min_space:" << 200 * scale << "\n"
       << "via name:V1 bottom:M1 top:M2 cut:" << 100 * scale << "X" << 100 * scale
       << " res_cut:2 thickness:" << 500 * scale << " diel:3.9\n";
    return os.str();
}

std::string scaledBend(int scale)
{
    const std::string bend = NET_BEND;
    // every coordinate follows an opening parenthesis or a comma
    std::string out;
    for (size_t i = 0; i < bend.size();) {
        const bool coordinate = i > 0 && (bend[i - 1] == '(' || bend[i - 1] == ',');
        if (coordinate && (bend[i] == '-' || std::isdigit(static_cast<unsigned char>(bend[i])))) {
            size_t n = 0;
            out += std::to_string(std::stoi(bend.substr(i), &n) * scale);
            i += n;
        } else {
            out += bend[i++];
        }
    }
    return out;
}

// The net turned over its diagonal (x and y exchanged) and/or mirrored
// (x becomes -x): every "(x,y)" point of the text is rewritten.
std::string redrawn(const std::string& net, bool turned, bool mirrored)
{
    std::string out;
    size_t i = 0;
    while (i < net.size()) {
        if (net[i] != '(') {
            out += net[i++];
            continue;
        }
        size_t comma = net.find(',', i);
        size_t close = net.find(')', comma);
        int x = std::stoi(net.substr(i + 1, comma - i - 1));
        int y = std::stoi(net.substr(comma + 1, close - comma - 1));
        if (turned) {
            std::swap(x, y);
        }
        if (mirrored) {
            x = -x;
        }
        out += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        i = close + 1;
    }
    return out;
}

// A counter-clockwise rectangle on a layer.
std::string rect(const char* layer, int x0, int y0, int x1, int y1)
{
    std::ostringstream os;
    os << layer << " (" << x0 << "," << y0 << ")(" << x1 << "," << y0 << ")(" << x1 << ","
       << y1 << ")(" << x0 << "," << y1 << ")\n";
    return os.str();
}

// A comb at zones of 400: a spine 8 x 2 zones along x, teeth 1 zone wide
// and 4 long every 2 zones, ports across the spine's ends.
std::string comb()
{
    std::string net = rect("M1", 0, 0, 3200, 800);
    for (int x = 0; x < 3200; x += 800) {
        net += rect("M1", x, 800, x + 400, 2400);
    }
    return net + "PORT M1 (0,0)(0,800)\nPORT M1 (3200,0)(3200,800)\n";
}

// A square spiral of arms 100 wide with gaps of 100, turning left from the
// origin, in abutting rectangles; ports across its two ends.
std::string spiral(int turns)
{
    const int w = 50;
    std::string net;
    int x = 0, y = 0, dx = 1, dy = 0;
    const int n = 4 * turns;
    for (int k = 1; k <= n; ++k) {
        const int len = 200 * ((k + 1) / 2);
        const int nx = x + len * dx, ny = y + len * dy;
        const int e = k == n ? w : -w; // the last arm takes its end square
        const int a = dx != 0 ? x - w * dx : y - w * dy;
        const int b = dx != 0 ? nx + e * dx : ny + e * dy;
        if (dx != 0) {
            net += rect("M1", std::min(a, b), y - w, std::max(a, b), y + w);
        } else {
            net += rect("M1", x - w, std::min(a, b), x + w, std::max(a, b));
        }
        x = nx;
        y = ny;
        const int t = dx;
        dx = -dy;
        dy = t;
    }
    const int t = dx; // back to the last arm
    dx = dy;
    dy = -t;
    std::ostringstream os;
    os << "PORT M1 (" << -w << "," << -w << ")(" << -w << "," << w << ")\n";
    if (dx != 0) {
        os << "PORT M1 (" << x + w * dx << "," << y - w << ")(" << x + w * dx << "," << y + w
           << ")\n";
    } else {
        os << "PORT M1 (" << x - w << "," << y + w * dy << ")(" << x + w << "," << y + w * dy
           << ")\n";
    }
    return net + os.str();
}

// A strap 1200 wide and 4800 long on M1 and on M2 with a cut in every
// 400 x 400 square, ports across its left end on M1 and its right on M2.
std::string strapOnTwoMetals()
{
    std::string net = rect("M1", 0, 0, 4800, 1200) + rect("M2", 0, 0, 4800, 1200);
    for (int x = 0; x < 4800; x += 400) {
        for (int y = 0; y < 1200; y += 400) {
            net += rect("V1", x + 150, y + 150, x + 250, y + 250);
        }
    }
    return net + "PORT M1 (0,0)(0,1200)\nPORT M2 (4800,0)(4800,1200)\n";
}

// Sheet resistance times squares at temperature t of a single value.
double atTemperature(double r, double t)
{
    return r * ((t - 25.0) * 0.00428 + 1.0);
}

class MainExtractTest : public testing::Test {
protected:
    // Runs tech and net text with the options; the net file is net.txt.
    TarvexResult run(const std::string& tech, const std::string& net,
                     const std::vector<std::string>& options = {})
    {
        std::vector<std::string> args = {dir_.write("tech.txt", tech),
                                         dir_.write("net.txt", net)};
        args.insert(args.end(), options.begin(), options.end());
        gridFile_ = dir_.path_("net.grid");
        return runTarvex(args);
    }

    void expectRes(double r, const TarvexResult& result, const std::string& what)
    {
        EXPECT_EQ(resLine(r), result.out) << what;
        EXPECT_EQ(0, result.status) << what;
    }

    void expectError(const std::string& msg, const TarvexResult& result)
    {
        EXPECT_EQ(msg + "\n", result.out);
        EXPECT_EQ(1, result.status);
    }

    TarvexDir dir_;
    std::string gridFile_;
};

TEST_F(MainExtractTest, RectangleAtTheRunTemperature)
{
    struct Case {
        std::vector<std::string> options;
        double res;
    };
    const Case cases[] = {
        {{}, 0.4},
        {{"-t85"}, atTemperature(0.4, 85)},
        {{"-t"}, atTemperature(0.4, 0)},
        {{"-t-40.5"}, atTemperature(0.4, -40.5)},
        {{"-t85", "-t125"}, atTemperature(0.4, 125)},
        {{"-x", "-", "-t85"}, atTemperature(0.4, 85)},
        {{"-t 85"}, atTemperature(0.4, 85)},
        {{"-t+85.0"}, atTemperature(0.4, 85)},
        {{"-t8.5e1"}, atTemperature(0.4, 85)},
        {{"-t-4E1"}, atTemperature(0.4, -40)},
        {{"-t "}, atTemperature(0.4, 0)},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& o : c.options) {
            what += o + " ";
        }
        expectRes(c.res, run(TECH, RECT, c.options), what);
    }
}

TEST_F(MainExtractTest, TemperatureTableIsInterpolatedWithoutFactor)
{
    expectRes(0.4, run(TECH_TABLE, RECT), "25");
    expectRes(0.45, run(TECH_TABLE, RECT, {"-t75"}), "75");
    expectRes(0.5, run(TECH_TABLE, RECT, {"-t125"}), "125");
    expectRes(0.375, run(TECH_TABLE, RECT, {"-t0"}), "0");
}

TEST_F(MainExtractTest, RectangleOverSeveralZones)
{
    // 20 by 4 cells: 2 cells per side make 10 by 2 zones
    for (const char* nx : {"2", "3", "4", "8", "16", "32", " +5"}) {
        expectRes(0.4, run(TECH, RECT, {nx}), nx);
    }
}

TEST_F(MainExtractTest, PortsAcrossTheWireInterior)
{
    // port lines at x = 125 and x = 875 inside cells, one of them drawn
    // beyond the wire and fitted to it: 750 long, 200 wide
    const char* net =
        "M1 (0,0)(1000,0)(1000,200)(0,200)\n"
        "PORT M1 (125,0)(125,200)\n"
        "PORT M1 (875,-100)(875,300)\n";
    expectRes(0.3, run(TECH, net), "32");
    expectRes(0.3, run(TECH, net, {"4"}), "4");
}

TEST_F(MainExtractTest, WireNarrowerThanItsPitchRefinesTheGrid)
{
    // a 50 wide wire on the metal of pitch 100: the grid becomes 5 and 50,
    // so the wire is one whole cell wide; the first metal's pad is apart
    const char* net =
        "M1 (3000,3000)(3100,3000)(3100,3100)(3000,3100)\n"
        "M2 (0,0)(1000,0)(1000,50)(0,50)\n"
        "PORT M2 (0,0)(0,50)\n"
        "PORT M2 (1000,0)(1000,50)\n";
    expectRes(1.0, run(TECH_TWO, net, {"-g"}), "refined");
    EXPECT_EQ("M1 5\nM2 50\n", TarvexDir::read(gridFile_));
}

TEST_F(MainExtractTest, LargeSquareIsCoarsened)
{
    // 10 by 10 zones of 1600 at pitch 50: the pitch doubles, the square
    // stays one square
    const char* net =
        "M1 (0,0)(16000,0)(16000,16000)(0,16000)\n"
        "PORT M1 (0,0)(0,16000)\n"
        "PORT M1 (16000,0)(16000,16000)\n";
    expectRes(0.08, run(TECH, net, {"-g"}), "square");
    EXPECT_EQ("M1 100\n", TarvexDir::read(gridFile_));
}

TEST_F(MainExtractTest, OnlyThirtyTwoCellsPerSideCoarsenAndTheLastCountWins)
{
    // a wire of 97 zones of 1600, two cells wide: 1552 squares
    const char* net =
        "M1 (0,0)(155200,0)(155200,100)(0,100)\n"
        "PORT M1 (0,0)(0,100)\n"
        "PORT M1 (155200,0)(155200,100)\n";
    struct Case {
        std::vector<std::string> options;
        const char* grid;
    };
    const Case cases[] = {
        {{"-g"}, "M1 100\n"},
        {{"-g", "16"}, "M1 50\n"},
        {{"16", "-g", "32"}, "M1 100\n"},
        {{"32", "16", "-g"}, "M1 50\n"},
    };
    for (const Case& c : cases) {
        expectRes(0.08 * 1552, run(TECH, net, c.options), c.grid);
        EXPECT_EQ(c.grid, TarvexDir::read(gridFile_));
    }
}

TEST_F(MainExtractTest, GridFileLeavesTheResultAlone)
{
    TarvexResult plain = run(TECH, RECT);
    EXPECT_NE(0, access(gridFile_.c_str(), F_OK));
    TarvexResult withGrid = run(TECH, RECT, {"-g"});
    EXPECT_EQ(plain.out, withGrid.out);
    EXPECT_EQ("M1 50\n", TarvexDir::read(gridFile_));
}

TEST_F(MainExtractTest, GridFileNeverReplacesAnInput)
{
    const std::string msg =
        "-E-: Grid file would replace an input file, please rename the net polygon file.";

    // a net file a.pg names its grid file agrid: the tech file's name,
    // spelled the same way or with a "./" in its path
    const std::string tech = dir_.write("agrid", TECH);
    const std::string net = dir_.write("a.pg", RECT);
    const std::string dotted = tech.substr(0, tech.size() - 5) + "./agrid";
    for (const std::string& t : {tech, dotted}) {
        expectError(msg, runTarvex({t, net, "-g"}));
        EXPECT_EQ(TECH, TarvexDir::read(tech)) << t;
    }
    expectRes(0.4, runTarvex({tech, net}), "without -g");

    // where the grid file would go, a hard link to the tech file, then a
    // symbolic link to the net polygon file
    const std::string tech2 = dir_.write("tech.txt", TECH);
    const std::string net2 = dir_.write("net.txt", RECT);
    const std::string grid = dir_.path_("net.grid");
    ASSERT_EQ(0, link(tech2.c_str(), grid.c_str()));
    expectError(msg, runTarvex({tech2, net2, "-g"}));
    EXPECT_EQ(TECH, TarvexDir::read(tech2));
    ASSERT_EQ(0, std::remove(grid.c_str()));
    ASSERT_EQ(0, symlink(net2.c_str(), grid.c_str()));
    expectError(msg, runTarvex({tech2, net2, "-g"}));
    EXPECT_EQ(RECT, TarvexDir::read(net2));
}

TEST_F(MainExtractTest, GridFileThatCannotBeWrittenIsReported)
{
    const std::string msg = "-E-: Unable to write grid file.";
    const std::string tech = dir_.write("tech.txt", TECH);
    const std::string net = dir_.write("net.txt", RECT);
    const std::string grid = dir_.path_("net.grid");
    const std::vector<std::string> inputs = {"net.txt", "tech.txt"};

    // a directory of that name
    ASSERT_EQ(0, mkdir(grid.c_str(), 0755));
    expectError(msg, runTarvex({tech, net, "-g"}));
    ASSERT_EQ(0, rmdir(grid.c_str()));
    EXPECT_EQ(inputs, dir_.names());

    // a link into a directory that does not exist, and one to a file that
    // does not exist in this directory: a link must lead to a file
    for (const std::string& to : {grid + ".missing/net.grid", grid + ".missing"}) {
        ASSERT_EQ(0, symlink(to.c_str(), grid.c_str()));
        expectError(msg, runTarvex({tech, net, "-g"}));
        ASSERT_EQ(0, std::remove(grid.c_str()));
        EXPECT_EQ(inputs, dir_.names()) << to;
    }

    // a link to a device: no regular file, never replaced
    if (access("/dev/full", W_OK) == 0) {
        ASSERT_EQ(0, symlink("/dev/full", grid.c_str()));
        expectError(msg, runTarvex({tech, net, "-g"}));
        ASSERT_EQ(0, std::remove(grid.c_str()));
        EXPECT_EQ(inputs, dir_.names());
    }

    // the same files give their result once the name is free
    expectRes(0.4, runTarvex({tech, net, "-g"}), "free name");
    EXPECT_EQ("M1 50\n", TarvexDir::read(grid));
}

TEST_F(MainExtractTest, GridFileReplacesAnOlderOneWhole)
{
    // an older grid file with more lines than the new one, of another mode
    const std::string tech = dir_.write("tech.txt", TECH);
    const std::string net = dir_.write("net.txt", RECT);
    const std::string grid = dir_.write("net.grid", "M1 25\nM2 50\nV1 25\n");
    ASSERT_EQ(0, chmod(grid.c_str(), 0600));
    expectRes(0.4, runTarvex({tech, net, "-g"}), "older grid file");
    EXPECT_EQ("M1 50\n", TarvexDir::read(grid));
    EXPECT_EQ((std::vector<std::string>{"net.grid", "net.txt", "tech.txt"}), dir_.names());

    // the mode of a file made afresh: 0666 less the umask
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(0, stat(grid.c_str(), &st));
    EXPECT_EQ(0666 & ~mask, st.st_mode & 07777);
}

TEST_F(MainExtractTest, GridFileUnderAFileSizeLimitIsReportedAndLeavesTheOlderOne)
{
    // no file may grow: the grid file's line fails (EFBIG), not the process
    const std::string msg = "-E-: Unable to write grid file.";
    const std::string tech = dir_.write("tech.txt", TECH);
    const std::string net = dir_.write("net.txt", RECT);
    const std::string grid = dir_.path_("net.grid");
    TarvexSetting limited;
    limited.noFileSize = true;

    // no grid file before, none after
    TarvexResult r = runTarvex({tech, net, "-g"}, limited);
    expectError(msg, r);
    EXPECT_EQ("", r.err);
    EXPECT_EQ((std::vector<std::string>{"net.txt", "tech.txt"}), dir_.names());

    // an older grid file stays as it was
    dir_.write("net.grid", "M1 25\n");
    r = runTarvex({tech, net, "-g"}, limited);
    expectError(msg, r);
    EXPECT_EQ("M1 25\n", TarvexDir::read(grid));
    EXPECT_EQ((std::vector<std::string>{"net.grid", "net.txt", "tech.txt"}), dir_.names());

    // without -g the run needs no file
    expectRes(0.4, runTarvex({tech, net}, limited), "limited, without -g");
}

TEST_F(MainExtractTest, GridFileThroughALinkReplacesTheFileItLeadsTo)
{
    const std::string tech = dir_.write("tech.txt", TECH);
    const std::string net = dir_.write("net.txt", RECT);
    const std::string sub = dir_.path_("sub");
    ASSERT_EQ(0, mkdir(sub.c_str(), 0755));
    const std::string target = dir_.write("sub/kept.grid", "M1 25\n");
    dir_.path_("sub"); // removed after its files
    const std::string grid = dir_.path_("net.grid");
    ASSERT_EQ(0, symlink("sub/kept.grid", grid.c_str()));

    expectRes(0.4, runTarvex({tech, net, "-g"}), "through a link");
    EXPECT_EQ("M1 50\n", TarvexDir::read(target));
    char to[64] = {};
    ASSERT_EQ(13, readlink(grid.c_str(), to, sizeof to - 1));
    EXPECT_STREQ("sub/kept.grid", to);
    EXPECT_EQ((std::vector<std::string>{"net.grid", "net.txt", "sub", "tech.txt"}), dir_.names());
    EXPECT_EQ(std::vector<std::string>{"kept.grid"}, dir_.names("sub"));

    // the file it leads to survives a failed write as well
    TarvexSetting limited;
    limited.noFileSize = true;
    dir_.write("sub/kept.grid", "M1 25\n");
    expectError("-E-: Unable to write grid file.", runTarvex({tech, net, "-g"}, limited));
    EXPECT_EQ("M1 25\n", TarvexDir::read(target));
    EXPECT_EQ(std::vector<std::string>{"kept.grid"}, dir_.names("sub"));
}

TEST_F(MainExtractTest, GridFileThisProcessMayNotWriteStays)
{
    const std::string tech = dir_.write("tech.txt", TECH);
    const std::string net = dir_.write("net.txt", RECT);
    const std::string grid = dir_.write("net.grid", "M1 25\n");
    ASSERT_EQ(0, chmod(grid.c_str(), 0444));
    if (access(grid.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "this user may write a file without write access (root)";
    }
    expectError("-E-: Unable to write grid file.", runTarvex({tech, net, "-g"}));
    EXPECT_EQ("M1 25\n", TarvexDir::read(grid));
    EXPECT_EQ((std::vector<std::string>{"net.grid", "net.txt", "tech.txt"}), dir_.names());
}

TEST_F(MainExtractTest, ResultLineThatCannotBeWrittenIsReportedOnStandardError)
{
    const std::string msg = "-E-: Unable to write standard output.\n";
    const std::string tech = dir_.write("tech.txt", TECH);
    const std::string net = dir_.write("net.txt", RECT);

    // a device that takes no byte
    if (access("/dev/full", W_OK) == 0) {
        TarvexSetting full;
        full.outPath = "/dev/full";
        const TarvexResult r = runTarvex({tech, net}, full);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(msg, r.err);
    }

    // a regular file that may not grow: the line fails (EFBIG), and the
    // process is not killed by the limit
    TarvexSetting limited;
    limited.noFileSize = true;
    limited.outPath = dir_.path_("out.txt");
    const TarvexResult r = runTarvex({tech, net}, limited);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(msg, r.err);
    EXPECT_EQ("", TarvexDir::read(limited.outPath));

    // the same file takes the line without the limit
    limited.noFileSize = false;
    const TarvexResult fine = runTarvex({tech, net}, limited);
    EXPECT_EQ(0, fine.status);
    EXPECT_EQ("", fine.err);
    EXPECT_EQ(resLine(0.4), TarvexDir::read(limited.outPath));
}

TEST_F(MainExtractTest, GridFileInADirectoryWithoutWriteAccessIsReported)
{
    const std::string sub = dir_.path_("read-only");
    ASSERT_EQ(0, mkdir(sub.c_str(), 0755));
    const std::string tech = dir_.write("read-only/tech.txt", TECH);
    const std::string net = dir_.write("read-only/net.txt", RECT);
    dir_.path_("read-only/net.grid");
    dir_.path_("read-only"); // removed after its files
    ASSERT_EQ(0, chmod(sub.c_str(), 0555));
    const bool writable = access(sub.c_str(), W_OK) == 0;
    const TarvexResult r = runTarvex({tech, net, "-g"});
    ASSERT_EQ(0, chmod(sub.c_str(), 0755));
    if (writable) {
        GTEST_SKIP() << "this user may write into a directory without write access (root)";
    }
    expectError("-E-: Unable to write grid file.", r);
}

TEST_F(MainExtractTest, TwoMetalsJoinedByAVia)
{
    // the via's area decides: one cut's area gives one cut's resistance
    const char* net =
        "M1 (0,0)(1000,0)(1000,100)(0,100)\n"
        "M2 (900,0)(2000,0)(2000,100)(900,100)\n"
        "V1 (900,0)(1000,0)(1000,100)(900,100)\n"
        "PORT M1 (0,0)(0,100)\n"
        "PORT M2 (2000,0)(2000,100)\n";
    expectRes(2.0, run(TECH_VIA, net), "one cut");
    expectRes(2.0, run(TECH_VIA, net, {"4"}), "one cut, 4 cells");

    // twice the area, half the resistance
    const char* wide =
        "M1 (0,0)(1000,0)(1000,100)(0,100)\n"
        "M2 (800,0)(2000,0)(2000,100)(800,100)\n"
        "V1 (800,0)(1000,0)(1000,100)(800,100)\n"
        "PORT M1 (0,0)(0,100)\n"
        "PORT M2 (2000,0)(2000,100)\n";
    expectRes(1.0, run(TECH_VIA, wide), "two cuts");
}

TEST_F(MainExtractTest, ViaLandsOnTheMetalCellUnderItAtAnyPitchRatio)
{
    // M1 pitch 20 under M2 pitch 100: via zones of 32 via cells start
    // inside M2 cells. Bounds by hand: 0.9 + 0.5 + 2 (cut) + 0.8 + 1.6
    // (half of each metal's thickness under the cut) = 5.8 with the
    // metals beside the cut shorted, 5.85 with them cut off.
    const char* tech =
        "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:40 min_space:40\n"
        "metal name:M2 sheet_r:0.05 thickness:800 diel:3.9 min_width:200 min_space:200\n"
        "via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9\n";
    const char* net =
        "M1 (0,0)(1000,0)(1000,100)(0,100)\n"
        "M2 (900,0)(2000,0)(2000,100)(900,100)\n"
        "V1 (900,0)(1000,0)(1000,100)(900,100)\n"
        "PORT M1 (0,0)(0,100)\n"
        "PORT M2 (2000,0)(2000,100)\n";
    for (const char* nx : {"32", "16", "8"}) {
        TarvexResult result = run(tech, net, {nx});
        EXPECT_EQ(0, result.status) << nx;
        double r = resValue(result.out);
        EXPECT_GE(r, 5.8) << nx;
        EXPECT_LE(r, 5.85) << nx;
    }
}

TEST_F(MainExtractTest, ViaKeepsItsResistanceWhereverTheGridLinesCutIt)
{
    // one via 100 x 100 between two plates, moved by d in x and y against
    // the grid lines at pitch 50 and pitch 10. Each via cell links the via
    // conductor in it to the metal under that conductor, so the cut pieces
    // add up to the whole via; what is left of the move is the metals'
    // own grid around the via. Rule: within 0.5 % of the via on grid lines
    // (a via counted with the metal of its whole cells was 19 % low).
    auto net = [](int d) {
        return "M1 (0,0)(2000,0)(2000,1000)(0,1000)\n"
               "M2 (1000,0)(4000,0)(4000,1000)(1000,1000)\n"
               + rect("V1", 1450 + d, 450 + d, 1550 + d, 550 + d)
               + "PORT M1 (0,0)(0,1000)\nPORT M2 (4000,0)(4000,1000)\n";
    };
    struct Case {
        const char* tech;
        std::vector<int> moves;
    };
    const Case cases[] = {{TECH_PLATES_50, {5, 10, 25, 37}}, {TECH_PLATES_10, {5, 25}}};
    for (const Case& c : cases) {
        const double onGrid = resValue(run(c.tech, net(0)).out);
        for (int d : c.moves) {
            const double r = resValue(run(c.tech, net(d)).out);
            EXPECT_NEAR(onGrid, r, 0.005 * onGrid) << "moved by " << d;
        }
    }
}

TEST_F(MainExtractTest, OnlyTheViaOverBothMetalsConductsWhereverTheGridCutsIt)
{
    // M1 and M2 wires overlapping on x 1000..2000 and a via near M1's end,
    // all moved by s against the grid (a small square far away keeps the
    // grid's origin). Via conductor past M1's end joins nothing below and
    // conducts nothing, wherever a grid line falls; a via drawn twice is
    // two links of the via's own, a via drawn as two abutting halves one.
    // Rule: every move within 0.5 % of the net at s = 0.
    // via pieces as {x0, x1} at y 450..550, before the move
    typedef std::vector<std::pair<int, int>> Pieces;
    auto net = [](const Pieces& vias, int s) {
        std::string text = rect("M1", -3000, -3000, -2900, -2900)
                           + rect("M1", s, s, 2000 + s, 1000 + s)
                           + rect("M2", 1000 + s, s, 4000 + s, 1000 + s);
        for (const auto& v : vias) {
            text += rect("V1", v.first + s, 450 + s, v.second + s, 550 + s);
        }
        return text + "PORT M1 (" + std::to_string(s) + "," + std::to_string(s) + ")("
               + std::to_string(s) + "," + std::to_string(1000 + s) + ")\nPORT M2 ("
               + std::to_string(4000 + s) + "," + std::to_string(s) + ")("
               + std::to_string(4000 + s) + "," + std::to_string(1000 + s) + ")\n";
    };
    struct Case {
        const char* name;
        const char* tech;
        Pieces vias;
        std::vector<int> moves;
    };
    const Case cases[] = {
        {"30 past M1's end", TECH_PLATES_50, {{1930, 2030}}, {13, 25, 37}},
        {"50 past M1's end", TECH_PLATES_50, {{1950, 2050}}, {13, 25, 37}},
        {"30 past M1's end, pitch 10", TECH_PLATES_10, {{1930, 2030}}, {3, 5, 7}},
        {"30 before M2's start", TECH_PLATES_50, {{970, 1070}}, {13, 25, 37}},
        {"flush with M1's end, drawn twice", TECH_PLATES_50, {{1900, 2000}, {1900, 2000}},
         {13, 25, 37}},
        {"flush with M1's end, in two halves", TECH_PLATES_50, {{1900, 1937}, {1937, 2000}},
         {13, 25, 37}},
    };
    for (const Case& c : cases) {
        const double r0 = resValue(run(c.tech, net(c.vias, 0)).out);
        for (int s : c.moves) {
            EXPECT_NEAR(r0, resValue(run(c.tech, net(c.vias, s)).out), 0.005 * r0)
                << c.name << ", moved by " << s;
        }
    }

    // the halves conduct as the one piece; the via drawn twice as an
    // independent resistor network of two such vias in parallel gives
    auto res = [this, &net](const Pieces& vias) {
        return resValue(run(TECH_PLATES_50, net(vias, 0)).out);
    };
    const double once = res({{1900, 2000}});
    EXPECT_NEAR(once, res({{1900, 1937}, {1937, 2000}}), 1e-9 * once);
    EXPECT_NEAR(2.24779, res({{1900, 2000}, {1900, 2000}}), 1e-5);
}

TEST_F(MainExtractTest, ViaPieceThatIsNotItsBoxIsMeasuredExactly)
{
    // A via piece that is not an upright rectangle, over metal that does
    // not fill its box, counts the metal under the piece itself: an L drawn
    // as one polygon conducts as the same L drawn as two rectangles, and as
    // an independent resistor network of the conductor gives; a diamond or
    // a slanted bar flush with a slanted edge of M2 conducts as the
    // hanging vias extrapolate to, and keeps that wherever the grid cuts it
    // or however it is split into triangles (its box measure was 2 % to
    // 33 % off)
    auto tech = [](int minWidth, int thickM2, const char* resCut) {
        const std::string w = std::to_string(minWidth);
        return "dbu:1000\nmetal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:" + w
               + " min_space:" + w + "\nmetal name:M2 sheet_r:0.1 thickness:"
               + std::to_string(thickM2) + " diel:3.9 min_width:" + w + " min_space:" + w
               + "\nvia name:V1 bottom:M1 top:M2 cut:100X100 res_cut:" + resCut
               + " thickness:500 diel:3.9\n";
    };
    typedef std::vector<std::pair<int, int>> Poly;
    auto layer = [](const char* name, const Poly& poly, int dx, int s) {
        std::string text = name;
        for (const auto& p : poly) {
            text += "(" + std::to_string(p.first + dx + s) + "," + std::to_string(p.second + s)
                    + ")";
        }
        return text + "\n";
    };

    // the L over an M2 notched around it
    const Poly m2Notched = {{2100, 0}, {8000, 0}, {8000, 2000}, {2400, 2000},
                            {2400, 750}, {2250, 750}, {2250, 2000}, {2100, 2000}};
    auto ell = [&](const std::vector<Poly>& vias) {
        std::string text = layer("M1 ", {{0, 0}, {3000, 0}, {3000, 2000}, {0, 2000}}, 0, 0)
                           + layer("M2 ", m2Notched, 0, 0);
        for (const Poly& v : vias) {
            text += layer("V1 ", v, 0, 0);
        }
        return text + "PORT M1 (0,0)(0,2000)\nPORT M2 (8000,0)(8000,2000)\n";
    };
    const std::vector<Poly> ellOne = {
        {{2100, 600}, {2400, 600}, {2400, 750}, {2250, 750}, {2250, 900}, {2100, 900}}};
    const std::vector<Poly> ellTwo = {{{2100, 600}, {2400, 600}, {2400, 750}, {2100, 750}},
                                      {{2100, 750}, {2250, 750}, {2250, 900}, {2100, 900}}};
    struct EllCase {
        int minWidth;
        int thickM2;
        const char* resCut;
        double network;  // the resistor-network value of the conductor
    };
    const EllCase ells[] = {{1000, 400, "2", 0.944229},
                            {2000, 400, "2", 0.925248},
                            {1000, 20000, "0.01", 296.828}};
    for (const EllCase& c : ells) {
        const std::string t = tech(c.minWidth, c.thickM2, c.resCut);
        const double one = resValue(run(t, ell(ellOne)).out);
        const double two = resValue(run(t, ell(ellTwo)).out);
        EXPECT_NEAR(two, one, 1e-4 * two) << "L at min_width " << c.minWidth;
        EXPECT_NEAR(c.network, one, 1e-4 * c.network) << "L at min_width " << c.minWidth;
    }

    // the diamond and the bar over M2's slanted edge x + y = 1500, shifted
    // by dx along x (dx < 0 hangs past the edge), the net moved by s
    // against a far square that keeps the grid's origin
    auto slanted = [&](const std::vector<Poly>& vias, int dx, int s) {
        std::string text = "M1 (-3000,-3000)(-2900,-3000)(-2900,-2900)(-3000,-2900)\n"
                           + layer("M1 ", {{0, 0}, {3000, 0}, {3000, 1500}, {0, 1500}}, 0, s)
                           + layer("M2 ", {{1500, 0}, {4500, 0}, {4500, 1500}, {0, 1500}}, 0, s);
        for (const Poly& v : vias) {
            text += layer("V1 ", v, dx, s);
        }
        return text + layer("PORT M1 ", {{0, 0}, {0, 1500}}, 0, s)
               + layer("PORT M2 ", {{4500, 0}, {4500, 1500}}, 0, s);
    };
    const Poly diamond = {{728, 772}, {798, 702}, {868, 772}, {798, 842}};
    const Poly bar = {{728, 772}, {798, 702}, {818, 722}, {748, 792}};
    struct SlantCase {
        const char* name;
        Poly via;
        std::string tech;
        bool moves;  // also moved against the grid and split into triangles
    };
    const SlantCase slants[] = {
        {"diamond", diamond, tech(100, 400, "2"), true},
        {"diamond, thick M2", diamond, tech(100, 20000, "0.01"), true},
        {"diamond, pitch 10", diamond, tech(20, 400, "2"), false},
        {"bar", bar, tech(100, 400, "2"), false},
        {"bar, thick M2", bar, tech(100, 20000, "0.01"), false},
        {"bar, pitch 10", bar, tech(20, 400, "2"), false},
    };
    for (const SlantCase& c : slants) {
        auto res = [&](const std::vector<Poly>& vias, int dx, int s) {
            return resValue(run(c.tech, slanted(vias, dx, s)).out);
        };
        const double flush = res({c.via}, 0, 0);
        // hanging 1, 2 and 3 units past the edge, extrapolated to 0
        const double extrapolated = 3 * res({c.via}, -1, 0) - 3 * res({c.via}, -2, 0)
                                    + res({c.via}, -3, 0);
        EXPECT_NEAR(extrapolated, flush, 1e-3 * extrapolated) << c.name;
        EXPECT_NEAR(flush, res({c.via}, 1, 0), 1e-3 * flush) << c.name << ", 1 onto M2";
        if (!c.moves) {
            continue;
        }
        for (int s : {13, 25, 37}) {
            EXPECT_NEAR(flush, res({c.via}, 0, s), 1e-3 * flush) << c.name << ", moved by " << s;
        }
        const std::pair<int, int> a = c.via[0], b = c.via[1], d = c.via[2], e = c.via[3];
        const std::pair<int, int> m = {(a.first + d.first) / 2, (a.second + d.second) / 2};
        const std::vector<std::vector<Poly>> splits = {{{a, b, d}, {a, d, e}},
                                                       {{b, d, e}, {b, e, a}},
                                                       {{a, b, m}, {b, d, m}, {d, e, m}, {e, a, m}}};
        for (const auto& pieces : splits) {
            EXPECT_NEAR(flush, res(pieces, 0, 0), 1e-3 * flush)
                << c.name << " in " << pieces.size() << " triangles";
        }
    }
}

TEST_F(MainExtractTest, ViaOverAMetalEdgeGivesOneValueInEveryOrientation)
{
    // a mirror or a turn moves the grid against the via; the part of the
    // via over both metals stays what it is. Rule: the 8 orientations
    // spread by at most the stated share of the smallest (a via counted
    // over no metal spread 10 % and 16 %)
    typedef std::vector<std::pair<int, int>> Poly;
    struct Net {
        const char* name;
        const char* tech;
        std::vector<std::pair<const char*, Poly>> polys;  // layer, points
        double spread;
    };
    const Net nets[] = {
        {"a via over M1's end", TECH_PLATES_50,
         {{"M1", {{0, 0}, {1688, 0}, {1688, 735}, {0, 735}}},
          {"M2", {{1003, 0}, {3280, 0}, {3280, 735}, {1003, 735}}},
          {"V1", {{985, 628}, {1085, 628}, {1085, 728}, {985, 728}}},
          {"PORT M1", {{0, 0}, {0, 735}}},
          {"PORT M2", {{3280, 0}, {3280, 735}}}},
         0.01},
        {"a via over a slanted edge of M2",
         "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100\n"
         "metal name:M2 sheet_r:0.05 thickness:800 diel:3.9 min_width:200 min_space:200\n"
         "via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9\n",
         {{"M1", {{-300, -60}, {150, -60}, {150, 40}, {-300, 40}}},
          {"M2", {{0, -18}, {1000, 0}, {2000, -397}, {2000, 118}, {1000, 95}, {0, 200}}},
          {"V1", {{20, -40}, {120, -40}, {120, 20}, {20, 20}}},
          {"PORT M1", {{-300, -60}, {-300, 40}}},
          {"PORT M2", {{1000, -150}, {1000, 245}}}},
         0.02},
    };
    for (const Net& net : nets) {
        std::vector<double> res;
        for (int k = 0; k < 8; ++k) {
            // k & 1 mirrors x, k & 2 mirrors y, k & 4 exchanges x and y
            std::string text;
            for (const auto& poly : net.polys) {
                text += std::string(poly.first) + " ";
                for (const auto& p : poly.second) {
                    const int x = k & 1 ? -p.first : p.first;
                    const int y = k & 2 ? -p.second : p.second;
                    text += k & 4 ? "(" + std::to_string(y) + "," + std::to_string(x) + ")"
                                  : "(" + std::to_string(x) + "," + std::to_string(y) + ")";
                }
                text += "\n";
            }
            res.push_back(resValue(run(net.tech, text).out));
        }
        const double lo = *std::min_element(res.begin(), res.end());
        const double hi = *std::max_element(res.begin(), res.end());
        EXPECT_LE(hi - lo, net.spread * lo) << net.name << ": " << lo << " to " << hi;
    }
}

TEST_F(MainExtractTest, ViaGeometryWithoutMetalOnBothSidesChangesNothing)
{
    const std::string base =
        "M1 (0,0)(1000,0)(1000,100)(0,100)\n"
        "M2 (900,0)(2000,0)(2000,100)(900,100)\n"
        "V1 (900,0)(1000,0)(1000,100)(900,100)\n"
        "PORT M1 (0,0)(0,100)\n"
        "PORT M2 (2000,0)(2000,100)\n";
    // a via over the first metal only, and one left of and below all metal
    const std::string stray = base
        + "V1 (100,0)(200,0)(200,100)(100,100)\n"
          "V1 (-500,-500)(-400,-500)(-400,-400)(-500,-400)\n";
    for (const char* nx : {"32", "4"}) {
        expectRes(2.0, run(TECH_VIA, base, {nx}), nx);
        expectRes(2.0, run(TECH_VIA, stray, {nx}), nx);
    }
}

TEST_F(MainExtractTest, ResultLineFormat)
{
    struct Case {
        const char* sheet;
        const char* out;
    };
    // a square between ports on two opposite sides: its sheet resistance
    const Case cases[] = {
        {"2.5", "res=2.5\n"},
        {"1234567", "res=1.23457e+06\n"},
        {"0.00001", "res=1e-05\n"},
    };
    const char* net =
        "M1 (0,0)(100,0)(100,100)(0,100)\n"
        "PORT M1 (0,0)(0,100)\n"
        "PORT M1 (100,0)(100,100)\n";
    for (const Case& c : cases) {
        std::string tech = std::string("metal name:M1 sheet_r:") + c.sheet
                           + " thickness:400 diel:3.9 min_width:100 min_space:100\n";
        TarvexResult r = run(tech, net);
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(0, r.status);
    }
}

TEST_F(MainExtractTest, PortsWithoutAConnectionGiveInfinity)
{
    const char* net =
        "M1 (0,0)(1000,0)(1000,100)(0,100)\n"
        "M1 (0,500)(1000,500)(1000,600)(0,600)\n"
        "PORT M1 (0,0)(0,100)\n"
        "PORT M1 (1000,500)(1000,600)\n";
    TarvexResult r = run(TECH, net);
    EXPECT_EQ("res=inf\n", r.out);
    EXPECT_EQ(0, r.status);
}

TEST_F(MainExtractTest, InputErrors)
{
    struct Case {
        std::vector<std::string> options;
        const char* msg;
    };
    const char* many = "-E-: Too many grids in one zone, please reset the coefficients.";
    const char* few = "-E-: Too few grids in one zone, please reset the coefficients.";
    const Case cases[] = {
        {{"33"}, many},
        {{"-t", "125"}, many},
        {{"4294967298"}, many},
        {{" -3"}, many},
        {{"0"}, few},
        {{"1"}, few},
        {{"1.9"}, few},
        {{"8", ""}, few},
    };
    for (const Case& c : cases) {
        expectError(c.msg, run(TECH, RECT, c.options));
    }

    // too many cells is refused before the tech file is opened
    expectError(many, runTarvex({"/nonexistent/tech", "/nonexistent/net", "33"}));
    expectError("-E-: Unable to open tech file.",
                runTarvex({"/nonexistent/tech", "/nonexistent/net"}));
    expectError("-E-: Unable to open net polygon file.",
                runTarvex({dir_.write("tech.txt", TECH), "/nonexistent/net"}));
}

TEST_F(MainExtractTest, OptionThatIsNoNumberIsRefused)
{
    const char* temp = "-E-: Temperature of -t is not a decimal number.";
    const char* cells = "-E-: Grid cells per zone side is not a decimal number, or has an exponent.";
    const struct { const char* option; const char* msg; } cases[] = {
        {"-tabc", temp}, {"-tnan", temp}, {"-tinf", temp}, {"-t-inf", temp},
        {"-tinfinity", temp}, {"-t0x10", temp}, {"-t85x", temp}, {"-t25C", temp},
        {"-t1O0", temp}, {"-t-", temp}, {"-t.", temp}, {"-t1e", temp}, {"-t85 ", temp},
        {"-t8,5", temp},
        {"abc", cells}, {"16x", cells}, {"0x10", cells}, {"1e1", cells}, {"l6", cells},
        {"16 ", cells}, {"+", cells}, {".", cells}, {"nan", cells},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        expectError(c.msg, run(TECH, RECT, {c.option}));
        // refused wherever it stands, and before the files are read
        expectError(c.msg, run(TECH, RECT, {"16", c.option, "-t25"}));
        expectError(c.msg, runTarvex({"/nonexistent/tech", "/nonexistent/net", c.option}));
    }

    // a bare integer keeps its readings: blanks and a sign, read up to its
    // point; 33 is one too many, 1 one too few
    for (const char* option : {"16", " 16", "+16", "16.9", "016", "32.99"}) {
        expectRes(0.4, run(TECH, RECT, {option}), option);
    }
    const char* many = "-E-: Too many grids in one zone, please reset the coefficients.";
    const char* few = "-E-: Too few grids in one zone, please reset the coefficients.";
    for (const char* option : {"33", " 33", "+33", "33.1", "\t33.99"}) {
        SCOPED_TRACE(option);
        expectError(many, run(TECH, RECT, {option}));
    }
    for (const char* option : {"1", "+1.99", " 0.5", ""}) {
        SCOPED_TRACE(option);
        expectError(few, run(TECH, RECT, {option}));
    }
}

TEST_F(MainExtractTest, TyposInTheFilesEndTheRunWithTheirLine)
{
    // letters for digits, an exponent in a length or a coordinate, and
    // hexadecimal: each once read as a different number
    const char* tech = "-E-: Value in tech file is not a decimal number, or has an exponent where a whole number is read.";
    const char* coord = "-E-: Coordinate in net polygon file is not a decimal number, or has an exponent.";
    const char* sheet = "-E-: Value of sheet_r is not a decimal number.";
    const std::string ports = "PORT M1 (0,0)(0,200)\nPORT M1 (1000,0)(1000,200)\n";
    const struct { std::string tech; std::string net; const char* msg; } cases[] = {
        {TECH, "M1 (0,0)(1000,0)(1000,200)(0,2OO)\n" + ports, coord},
        {TECH, "M1 (0,0)(1e3,0)(1000,200)(0,200)\n" + ports, coord},
        {TECH, "M1 sheet_r 0x10 (0,0)(1000,0)(1000,200)(0,200)\n" + ports, sheet},
        {"metal name:M1 sheet_r:0.08 thickness:4e2 diel:3.9 min_width:100 min_space:100\n", RECT, tech},
        {"metal name:M1 sheet_r:0x10 thickness:400 diel:3.9 min_width:100 min_space:100\n", RECT, tech},
        {"metal name:M1 sheet_r:0.08 thickness:400 diel:3.9 min_width:100nm min_space:100\n", RECT, tech},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.net);
        expectError(c.msg, run(c.tech, c.net));
    }

    // the same values written as numbers give the rectangle's resistance
    expectRes(0.4, run("metal name:M1 sheet_r:8e-2 thickness:400.0 diel:3.9 min_width:100 min_space:100\n",
                       "M1 (0,0)(1000.0,0)(1000,200)(0,200)\n" + ports),
              "exponent in a real, a point in lengths");
}

TEST_F(MainExtractTest, DatabaseUnitLeavesTheResistanceAlone)
{
    // one net with a bend, a via and a pad of its own sheet resistance,
    // drawn at 1000, 2000 and 4000 units per micrometre: one resistance
    const TarvexResult base = run(scaledTech(1), scaledBend(1));
    ASSERT_EQ(0, base.status);
    ASSERT_EQ(0u, base.out.find("res="));
    for (int scale : {2, 4}) {
        const TarvexResult r = run(scaledTech(scale), scaledBend(scale));
        EXPECT_EQ(base.out, r.out) << scale * 1000 << " units";
        EXPECT_EQ(0, r.status) << scale * 1000 << " units";
    }

    // without the record the unit is 1000
    std::string plain = scaledTech(1);
    plain.erase(0, plain.find('\n') + 1);
    EXPECT_EQ(base.out, run(plain, scaledBend(1)).out);
}

TEST_F(MainExtractTest, NetPrintsOneLineWhicheverWayItIsDrawn)
{
    // at 8 cells per zone side (zones of 400): a strap 3 zones wide and 12
    // long, an L of two arms of 8 zones, a strap on M1 continued on M2
    // through a block of cuts, a comb, a spiral and a strap on both metals
    // with a cut in every zone of M1; each drawn as given, turned over its
    // diagonal, mirrored, and both. The zone order follows the conductor
    // whichever way it runs, so the printed line stays
    struct Case {
        const char* name;
        const char* tech;
        std::string net;
    };
    const Case cases[] = {
        {"strap", TECH,
         "M1 (0,0)(4800,0)(4800,1200)(0,1200)\n"
         "PORT M1 (0,0)(0,1200)\n"
         "PORT M1 (4800,0)(4800,1200)\n"},
        {"L", TECH,
         "M1 (0,0)(3200,0)(3200,3200)(2000,3200)(2000,1200)(0,1200)\n"
         "PORT M1 (0,0)(0,1200)\n"
         "PORT M1 (2000,3200)(3200,3200)\n"},
        {"strap on two metals", TECH_VIA_FIELD,
         "M1 (0,0)(4800,0)(4800,1200)(0,1200)\n"
         "M2 (3600,0)(8400,0)(8400,1200)(3600,1200)\n"
         "V1 (3650,50)(3750,50)(3750,150)(3650,150)\n"
         "V1 (3650,650)(3750,650)(3750,750)(3650,750)\n"
         "V1 (4250,450)(4350,450)(4350,550)(4250,550)\n"
         "PORT M1 (0,0)(0,1200)\n"
         "PORT M2 (8400,0)(8400,1200)\n"},
        {"comb", TECH, comb()},
        {"spiral", TECH, spiral(4)},
        {"strap on two metals with cuts all along", TECH_VIA_FIELD, strapOnTwoMetals()},
    };
    for (const Case& c : cases) {
        const TarvexResult base = run(c.tech, c.net, {"8"});
        ASSERT_EQ(0, base.status) << c.name;
        ASSERT_EQ(0u, base.out.find("res=")) << c.name;
        const double res = std::stod(base.out.substr(4));
        EXPECT_TRUE(res > 0.0 && res < 1e3) << c.name << ": " << base.out;
        for (int form = 1; form < 4; ++form) {
            const TarvexResult r = run(c.tech, redrawn(c.net, form & 1, form & 2), {"8"});
            EXPECT_EQ(base.out, r.out) << c.name << (form & 1 ? " turned" : "")
                                       << (form & 2 ? " mirrored" : "");
        }
    }
    // 0.08 ohms a square, 4 squares
    expectRes(0.32, run(TECH, cases[0].net, {"8"}), "strap");
}

TEST(MainExtractUnits, PowerOfTwoUnitsGiveTheSameConductanceBits)
{
    // Doubling the unit and every length doubles every coordinate, pitch,
    // thickness, cut and zone size, and scaling by a power of two is exact
    // in binary floating point (single precision included): every cut and
    // truncation lands on the doubled value, thickness over unit and
    // conductivity are the same doubles, zRes and the cell areas scale by
    // the same power of two. So the conductances agree to the last bit.
    TarvexDir dir;
    const double g1 = conductanceOf(dir.write("t1.txt", scaledTech(1)),
                                    dir.write("n1.txt", scaledBend(1)));
    EXPECT_GT(g1, 0.0);
    for (int scale : {2, 4}) {
        const std::string tag = std::to_string(scale) + ".txt";
        EXPECT_EQ(g1, conductanceOf(dir.write("t" + tag, scaledTech(scale)),
                                    dir.write("n" + tag, scaledBend(scale))))
            << scale * 1000 << " units";
    }
}

TEST_F(MainExtractTest, DatabaseUnitThatIsNoPositiveWholeNumberIsRefused)
{
    const char* msg =
        "-E-: Database unit in tech file must be a whole number from 1 to 2147483647.";
    for (const char* record :
         {"dbu:-1000", "dbu:0", "dbu: 1000", "dbu:1000.5", "dbu:2147483648", "dbu:99999999999"}) {
        SCOPED_TRACE(record);
        expectError(msg, run(std::string(record) + "\n" + TECH, RECT));
    }
}

TEST_F(MainExtractTest, OutlinesTheCellsCannotMeasureAreRefused)
{
    const char* crossing = "-E-: Polygon file error, maybe there are overlaps between polygons.";
    const char* senses =
        "-E-: Polygons near each other run in opposite senses, please draw them all "
        "clockwise or all counter-clockwise.";
    const std::string ports = "PORT M1 (0,0)(0,100)\nPORT M1 (1000,0)(1000,100)\n";
    const struct {
        std::string net;
        const char* msg;
    } cases[] = {
        // a second polygon drawn the other way round over the wire
        {"M1 (0,0)(1000,0)(1000,100)(0,100)\nM1 (0,0)(0,100)(50,100)(50,0)\n" + ports, senses},
        // the same one a little apart, closer than one pitch (50)
        {"M1 (0,0)(1000,0)(1000,100)(0,100)\nM1 (0,120)(0,200)(50,200)(50,120)\n" + ports, senses},
        // an outline whose edges cross
        {"M1 (0,0)(1000,100)(1000,0)(0,100)\n" + ports, crossing},
    };
    for (const auto& c : cases) {
        expectError(c.msg, run(TECH, c.net));
    }

    // drawn the same way round, or the other way round a pitch apart: a result
    const std::string apart =
        "M1 (0,0)(1000,0)(1000,100)(0,100)\nM1 (0,151)(0,200)(50,200)(50,151)\n" + ports;
    expectRes(atTemperature(0.8, 25.0), run(TECH, apart), "a pitch apart");
}

TEST_F(MainExtractTest, TemperatureWithoutPositiveConductivityIsRefused)
{
    // the linear factor (t - 25) * 0.00428 + 1 is 0 or below from about
    // -208.6 degrees; an infinite temperature gives no number at all
    const char* msg =
        "-E-: Layer in tech file gives no positive conductivity, please check its "
        "thickness and resistance, dbu and the temperature.";
    for (const char* t : {"-t-300", "-t-208.65", "-t1e309"}) {
        expectError(msg, run(TECH, RECT, {t}));
    }
    expectRes(atTemperature(0.4, -200.0), run(TECH, RECT, {"-t-200"}), "-200 degrees");
}

TEST_F(MainExtractTest, TouchingPortsAreRefused)
{
    const char* net =
        "M1 (0,0)(1000,0)(1000,100)(0,100)\n"
        "PORT M1 (500,0)(500,100)\n"
        "PORT M1 (500,0)(500,100)\n";
    expectError("-E-: PORT segments touch or overlap, no grid pitch can separate them.",
                run(TECH, net));
}

// The net in one of the eight drawings of the plane: form bit 2 exchanges
// x and y, then bit 0 negates x and bit 1 negates y.
std::string drawnAs(const std::string& net, int form)
{
    std::string out = (form & 4) != 0 ? redrawn(net, true, false) : net;
    if ((form & 1) != 0) {
        out = redrawn(out, false, true);
    }
    if ((form & 2) != 0) {
        out = redrawn(redrawn(redrawn(out, true, false), false, true), true, false);
    }
    return out;
}

// Sheet resistance 0.1, pitch 50.
const char* const TECH_POINT_ONE =
    "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100\n";

TEST_F(MainExtractTest, SlantedSegmentsOfOnePortRecordJoinWhicheverWayTheyAreWritten)
{
    const char* const tech = TECH_POINT_ONE;
    // along a slanted side: written as one segment or as two, either way round
    const std::string slant = "M1 (0,0)(1000,0)(1900,3900)(900,3900)\n";
    const std::string right = "PORT M1 (1000,0)(1900,3900)\n";
    const TarvexResult whole = run(tech, slant + "PORT M1 (0,0)(900,3900)\n" + right);
    ASSERT_EQ(0, whole.status) << whole.out;
    // a finite-element solution of the same plate gives 0.0245146
    EXPECT_NEAR(0.0245146, std::stod(whole.out.substr(4)), 0.0245146 * 1e-3) << whole.out;
    for (const char* left : {"M1 (0,0)(300,1300) M1 (300,1300)(900,3900)",
                             "M1 (0,0)(300,1300) M1 (900,3900)(300,1300)",
                             "M1 (900,3900)(300,1300) M1 (300,1300)(0,0)",
                             "M1 (0,0)(600,2600) M1 (900,3900)(300,1300)"}) {
        const TarvexResult r = run(tech, slant + "PORT " + left + "\n" + right);
        EXPECT_EQ(whole.out, r.out) << left;
        EXPECT_EQ(0, r.status) << left;
    }
}

// A port drawn across the conductor through an outline vertex is measured
// between the edges on each side of its line, the wider side counting, so
// its length, and with it the grid, do not depend on the sense of the
// outline or on its start vertex. Each net is run as drawn, in the other
// sense and from each other start vertex of its slanted polygon.
TEST_F(MainExtractTest, PortThroughAnOutlineVertexGivesOneLineAndGridInEitherSense)
{
    const char* const tech =
        "dbu:1000\n"
        "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100\n"
        "metal name:M2 sheet_r:0.05 thickness:800 diel:3.9 min_width:200 min_space:200\n"
        "via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9\n";
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> poly; // the slanted polygon
        const char* layer;
        std::string rest; // the other records
        const char* grid;
    };
    const Case cases[] = {
        // the M2 strip is 263 wide; its port leaves the corner (0,0) almost
        // along the short side: 358 on the strip's side (Manhattan, to the
        // foot), no refinement of the pitch 100
        {"port through a strip's corner",
         {{0, 0}, {1469, 816}, {1341, 1046}, {-128, 230}}, "M2",
         "M1 (500,400)(4000,400)(4000,600)(500,600)\n"
         "V1 (550,450)(650,450)(650,550)(550,550)\n"
         "PORT M2 (300,-700)(-300,700)\n"
         "PORT M1 (4000,400)(4000,600)\n",
         "M1 50\nM2 100\nV1 50\n"},
        // the port spans 95 where the strip bends, through two vertices:
        // 97 on either side, so the pitch 100 becomes 97 * 50 / 100 = 48
        {"port through two vertices of a bend",
         {{0, -18}, {1000, 0}, {2000, -397}, {2000, 118}, {1000, 95}, {0, 200}}, "M2",
         "M1 (-300,-60)(150,-60)(150,40)(-300,40)\n"
         "V1 (20,-40)(120,-40)(120,20)(20,20)\n"
         "PORT M1 (-300,-60)(-300,40)\n"
         "PORT M2 (1000,-150)(1000,245)\n",
         "M1 48\nM2 96\nV1 48\n"},
        // one metal, large enough to be coarsened to pitch 100; its port
        // leaves the corner (0,0) 70 from the short side at the far end,
        // 12800 across the plate: the pitch stays 100
        {"one-layer plate, port through its corner",
         {{0, 0}, {20000, 0}, {23000, 12800}, {3000, 12800}}, "M1",
         "PORT M1 (-153,-640)(3213,13440)\n"
         "PORT M1 (20000,0)(23000,12800)\n",
         "M1 100\nM2 200\nV1 100\n"},
    };
    for (const Case& c : cases) {
        std::string first;
        for (int sense = 0; sense < 2; ++sense) {
            for (size_t start = 0; start < c.poly.size(); ++start) {
                std::vector<std::pair<int, int>> pts = c.poly;
                if (sense == 1) {
                    std::reverse(pts.begin(), pts.end());
                }
                std::rotate(pts.begin(), pts.begin() + start, pts.end());
                std::string net = c.layer;
                for (const auto& p : pts) {
                    net += " (" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
                }
                net += "\n" + c.rest;
                const std::string what = std::string(c.name) + (sense ? ", other sense" : "") +
                                         ", start " + std::to_string(start);
                const TarvexResult r = run(tech, net, {"-g"});
                EXPECT_EQ(0, r.status) << what << ": " << r.out;
                EXPECT_EQ(0u, r.out.find("res=")) << what << ": " << r.out;
                if (first.empty()) {
                    first = r.out;
                }
                EXPECT_EQ(first, r.out) << what;
                EXPECT_EQ(c.grid, TarvexDir::read(gridFile_)) << what;
            }
        }
    }
}

// A segment of one point in a PORT record joins a segment of the record
// that holds it, upright, level or slanted, and the net gives what it
// gives without the point; a point that no segment of its record holds is
// refused like any port that meets the conductor in a point only.
TEST_F(MainExtractTest, PointSegmentOnASegmentOfItsRecordJoinsItInEveryDirection)
{
    const char* const tech = TECH_POINT_ONE;
    const std::string wire = "M1 (0,0)(5000,0)(5000,1000)(0,1000)\n";
    const std::string turned = "M1 (0,0)(0,5000)(1000,5000)(1000,0)\n";
    const std::string slant = "M1 (0,0)(5000,0)(5300,1000)(300,1000)\n";
    // 5 squares of 0.1 ohms
    expectRes(0.5, run(tech, wire + "PORT M1 (0,0)(0,1000) M1 (0,500)(0,500)\nPORT M1 (5000,0)(5000,1000)\n"),
              "upright");
    expectRes(0.5, run(tech, turned + "PORT M1 (0,0)(1000,0) M1 (500,0)(500,0)\nPORT M1 (0,5000)(1000,5000)\n"),
              "level");
    expectRes(0.5, run(tech, turned + "PORT M1 (500,0)(500,0) M1 (1000,0)(0,0)\nPORT M1 (0,5000)(1000,5000)\n"),
              "level, the point first and the side written backwards");
    const std::string right = "PORT M1 (5000,0)(5300,1000)\n";
    const TarvexResult alone = run(tech, slant + "PORT M1 (0,0)(300,1000)\n" + right);
    ASSERT_EQ(0, alone.status) << alone.out;
    const TarvexResult withPoint =
        run(tech, slant + "PORT M1 (0,0)(300,1000) M1 (150,500)(150,500)\n" + right);
    EXPECT_EQ(alone.out, withPoint.out) << "slanted";
    EXPECT_EQ(0, withPoint.status);
    for (const char* off : {"M1 (0,0)(1000,0) M1 (500,1)(500,1)", "M1 (0,0)(1000,0) M1 (1200,0)(1200,0)"}) {
        expectError("-E-: PORT is not on given net.",
                    run(tech, turned + "PORT " + off + "\nPORT M1 (0,5000)(1000,5000)\n"));
    }
}

TEST_F(MainExtractTest, PortWrappingACornerIsOneContactInEveryDrawing)
{
    const char* const tech = TECH_POINT_ONE;
    // ports wrapping two opposite corners of a square, or one corner and the
    // opposite side, each segment 500 long. A resistor network of the same
    // grid (pitch 50, the nodes on a port held at its potential) solved on
    // its own gives 0.0958550 and 0.0900915.
    const std::string square = "M1 (0,0)(1000,0)(1000,1000)(0,1000)\n";
    const char* const corner[] = {"PORT M1 (0,0)(0,500) M1 (0,0)(500,0)\n",
                                  "PORT M1 (500,0)(0,0) M1 (0,500)(0,0)\n"};
    const struct {
        const char* port;
        const char* out;
    } others[] = {
        {"PORT M1 (1000,500)(1000,1000) M1 (500,1000)(1000,1000)\n", "res=0.095855\n"},
        {"PORT M1 (1000,0)(1000,1000)\n", "res=0.0900915\n"},
    };
    for (const auto& other : others) {
        for (const char* first : corner) {
            if (first != corner[0] && other.port != others[0].port) {
                continue; // the order of the segments is tried once
            }
            for (int form = 0; form < 8; ++form) {
                const std::string net = drawnAs(square + first + other.port, form);
                const TarvexResult r = run(tech, net);
                EXPECT_EQ(other.out, r.out) << net;
                EXPECT_EQ(0, r.status) << net;
            }
        }
    }


    // segments of different records that touch are still refused
    for (const char* other : {"PORT M1 (500,0)(1000,0)\n", "PORT M1 (0,200)(0,700)\n"}) {
        expectError("-E-: PORT segments touch or overlap, no grid pitch can separate them.",
                    run(tech, square + corner[0] + other));
    }
}

TEST_F(MainExtractTest, SlantedPiecesOfOnePortInOneCellGiveOneResultInEveryDrawing)
{
    const char* const tech = TECH_POINT_ONE;
    // slanted pieces of one port meeting in one cell: the corners of a
    // diamond, in every drawing and either order. Scaled to a square, it is
    // a square with ports of 300 along both sides of two opposite corners.
    const std::string diamond = "M1 (0,0)(1000,-1000)(2000,0)(1000,1000)\n";
    const std::string far = "PORT M1 (2000,0)(1700,300) M1 (2000,0)(1700,-300)\n";
    for (const char* near : {"PORT M1 (0,0)(300,-300) M1 (0,0)(300,300)\n",
                             "PORT M1 (300,300)(0,0) M1 (300,-300)(0,0)\n"}) {
        for (int form = 0; form < 8; ++form) {
            const std::string net = drawnAs(diamond + near + far, form);
            const TarvexResult r = run(tech, net);
            EXPECT_EQ("res=0.158477\n", r.out) << net;
            EXPECT_EQ(0, r.status) << net;
        }
    }
}

TEST_F(MainExtractTest, PortOfManyParallelSlantsNextToTheOtherPortGivesTheStripBetweenThem)
{
    // One port drawn as many parallel slanted lines, the other port one line
    // a few units from the nearest of them: the grid refines to a pitch of
    // 2, and the narrow strips between lines of one port carry couplings
    // that fall below the smallest double along their length. The lines
    // beyond the nearest one only join conductor that carries no current,
    // so the net gives what the strip between the two nearest lines gives
    // (by hand 0.1 x 5 x 640^2 / (600 x (650^2 + 640^2)) = 0.000410 for the
    // first, the grid across a strip under two cells wide giving 2 % less).
    const char* const tech = TECH_POINT_ONE;
    struct Case {
        std::string net;     // the port of many lines
        std::string nearest; // the same net with only its nearest line
        const char* res;
    };
    const Case cases[] = {
        {"M1 (0,0)(2000,0)(2287,600)(287,600)\n"
         "PORT M1 (601,-20)(1251,620) M1 (610,-20)(1260,620) M1 (613,-20)(1263,620) "
         "M1 (616,-20)(1266,620) M1 (619,-20)(1269,620) M1 (622,-20)(1272,620) "
         "M1 (625,-20)(1275,620) M1 (628,-20)(1278,620) M1 (631,-20)(1281,620) "
         "M1 (634,-20)(1284,620) M1 (637,-20)(1287,620) M1 (640,-20)(1290,620) "
         "M1 (643,-20)(1293,620) M1 (646,-20)(1296,620) M1 (649,-20)(1299,620) "
         "M1 (652,-20)(1302,620) M1 (655,-20)(1305,620) M1 (658,-20)(1308,620) "
         "M1 (661,-20)(1311,620) M1 (664,-20)(1314,620) M1 (667,-20)(1317,620) "
         "M1 (670,-20)(1320,620) M1 (673,-20)(1323,620) M1 (676,-20)(1326,620)\n"
         "PORT M1 (596,-20)(1246,620)\n",
         "M1 (0,0)(2000,0)(2287,600)(287,600)\n"
         "PORT M1 (601,-20)(1251,620)\nPORT M1 (596,-20)(1246,620)\n",
         "res=0.000402369\n"},
        // the many lines in the second record, out of order and repeated
        {"M1 (0,0)(2000,0)(1713,800)(-287,800)\nPORT M1 (559,-20)(959,820)\n"
         "PORT M1 (563,-20)(963,820) M1 (571,-20)(971,820) M1 (573,-20)(973,820) "
         "M1 (573,-20)(973,820) M1 (580,-20)(980,820) M1 (577,-20)(977,820) "
         "M1 (579,-20)(979,820) M1 (584,-20)(984,820) M1 (583,-20)(983,820) "
         "M1 (589,-20)(989,820) M1 (592,-20)(992,820) M1 (594,-20)(994,820) "
         "M1 (591,-20)(991,820) M1 (597,-20)(997,820) M1 (595,-20)(995,820) "
         "M1 (603,-20)(1003,820) M1 (602,-20)(1002,820) M1 (604,-20)(1004,820) "
         "M1 (608,-20)(1008,820) M1 (609,-20)(1009,820) M1 (610,-20)(1010,820) "
         "M1 (613,-20)(1013,820) M1 (613,-20)(1013,820) M1 (616,-20)(1016,820)\n",
         "M1 (0,0)(2000,0)(1713,800)(-287,800)\n"
         "PORT M1 (559,-20)(959,820)\nPORT M1 (563,-20)(963,820)\n",
         "res=0.000390131\n"},
    };
    for (const Case& c : cases) {
        const TarvexResult many = run(tech, c.net);
        EXPECT_EQ(c.res, many.out) << c.net;
        EXPECT_EQ(0, many.status) << c.net;
        EXPECT_EQ("", many.err) << c.net;
        const TarvexResult one = run(tech, c.nearest);
        EXPECT_EQ(c.res, one.out) << c.nearest;
    }
}

TEST_F(MainExtractTest, ViaWhoseZonesStraddleMetalZonesIsRefused)
{
    // pitches settle to 10, 20, 60 and 30: a via from pitch 20 to pitch 30
    // has zones of 640 that cross the upper metal's zone borders at 960
    const char* tech =
        "metal name:M0 sheet_r:0.1 thickness:400 diel:3.9 min_width:20 min_space:20\n"
        "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:50 min_space:50\n"
        "metal name:M2 sheet_r:0.1 thickness:400 diel:3.9 min_width:200 min_space:200\n"
        "metal name:M3 sheet_r:0.1 thickness:400 diel:3.9 min_width:70 min_space:70\n"
        "via name:V1 bottom:M1 top:M3 cut:100X100 res_cut:2 thickness:500 diel:3.9\n";
    const char* net =
        "M0 (0,0)(100,0)(100,100)(0,100)\n"
        "M1 (0,0)(2000,0)(2000,100)(0,100)\n"
        "M3 (0,0)(2000,0)(2000,100)(0,100)\n"
        "V1 (700,0)(800,0)(800,100)(700,100)\n"
        "PORT M1 (0,0)(0,100)\n"
        "PORT M3 (2000,0)(2000,100)\n";
    expectError("-E-: Via grid does not fit the zone grid of its metal layers.", run(tech, net));
}

TEST_F(MainExtractTest, NetWithoutMetalIsReported)
{
    const char* net =
        "V1 (0,0)(100,0)(100,100)(0,100)\n"
        "PORT M1 (0,0)(0,100)\n"
        "PORT M1 (100,0)(100,100)\n";
    TarvexResult r = run(TECH_VIA, net);
    EXPECT_EQ(0u, r.out.find("-E-: "));
    EXPECT_EQ(std::string::npos, r.out.find("res="));
    EXPECT_EQ(1, r.status);
}

// Ports that the crossings alone cannot place, on a wire of 10000 by 1000
// (10 squares of 0.08) with the far port on its whole right end. Hand
// values: a port of length a on the end of a strip of width W, from one
// corner, adds -(2 rs / pi) ln sin(pi a / (2 W)) to rs L / W (conformal map
// of the strip end onto a half plane); a centred one adds half of that for
// a strip of width W / 2, -(rs / pi) ln sin(pi a / (2 W)). So:
//   half the left end from a corner:   0.8 + 0.16/pi ln sqrt(2)  = 0.817651
//   600 in the middle of the left end: 0.8 - 0.08/pi ln sin(0.3 pi) = 0.805397
//   the whole width at x = 2000 cuts off the dead end: 0.08 * 8 = 0.64,
//   600 of it in the middle lies between 0.64 and the end contact of 600
//   on the 8000 long rest, 0.645397 (current may also pass round its ends).
// A grid of pitch 50 gives 0.816264, 0.804410 and 0.642204; pitches 25 and
// 10 approach the hand values linearly in the pitch (0.817409 at pitch 10
// for the first; 0.805190 and 0.642597 for the others).
TEST_F(MainExtractTest, PortsAlongTheOutlineInsideOrAcrossAJointGiveTheirResistance)
{
    typedef std::vector<std::pair<int, int>> Points;
    struct Row {
        const char* name;
        std::vector<Points> polys;
        Points port; // the near port; the far one covers x = 10000
        double lo;   // bounds of the result
        double hi;
    };
    const Points wire = {{0, 0}, {10000, 0}, {10000, 1000}, {0, 1000}};
    const double cornerHalf = 0.8 - 0.16 / M_PI * std::log(std::sin(M_PI / 4));
    const double middle600 = 0.8 - 0.08 / M_PI * std::log(std::sin(0.3 * M_PI));
    const Row rows[] = {
        {"half the left end from its corner", {wire}, {{0, 0}, {0, 500}},
         cornerHalf * 0.995, cornerHalf},
        {"along the left end and past its corner", {wire}, {{0, -500}, {0, 500}},
         cornerHalf * 0.995, cornerHalf},
        {"along two strips across their joint",
         {{{0, 0}, {10000, 0}, {10000, 500}, {0, 500}},
          {{0, 500}, {10000, 500}, {10000, 1000}, {0, 1000}}},
         {{0, 200}, {0, 800}}, middle600 * 0.995, middle600},
        {"inside, across the middle of the wire", {wire}, {{2000, 200}, {2000, 800}},
         0.64, middle600 - 0.16},
        {"from inside out through the top", {wire}, {{2000, 400}, {2000, 1500}},
         0.64 * 0.999999, 0.64 * 1.000001},
    };

    // the same net mirrored, turned upright and with the ports written
    // backwards, on M1 or on the upper metal of a two-metal net, at 32 and 8
    // cells per zone side; the results agree to the grid's rounding
    struct Variant {
        const char* name;
        int mode;      // 0 as drawn, 1 mirrored in x, 2 mirrored in y, 3 upright
        bool backward; // port segments written from their other end
        bool upper;    // on M2 of a two-metal net
        const char* nx;
    };
    const Variant variants[] = {
        {"as drawn", 0, false, false, "32"},
        {"backwards", 0, true, false, "32"},
        {"mirrored in x", 1, false, false, "32"},
        {"mirrored in x, backwards", 1, true, false, "32"},
        {"mirrored in y", 2, false, false, "32"},
        {"upright", 3, false, false, "32"},
        {"upright, backwards", 3, true, false, "32"},
        {"8 cells per zone side", 0, false, false, "8"},
        {"on M2", 0, false, true, "32"},
        {"on M2, upright, backwards, 8 cells", 3, true, true, "8"},
    };
    const char* techPair =
        "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100\n"
        "metal name:M2 sheet_r:0.08 thickness:400 diel:3.9 min_width:100 min_space:100\n";
    auto place = [](int mode, int x, int y) {
        std::ostringstream os;
        const int px[] = {x, 10000 - x, x, y};
        const int py[] = {y, y, 1000 - y, x};
        os << "(" << px[mode] << "," << py[mode] << ")";
        return os.str();
    };
    for (const Row& row : rows) {
        double first = 0.0;
        for (const Variant& v : variants) {
            const std::string metal = v.upper ? "M2" : "M1";
            std::string net = v.upper ? "M1 (20000,20000)(20100,20000)(20100,20100)(20000,20100)\n" : "";
            for (const Points& poly : row.polys) {
                net += metal + " ";
                for (const auto& p : poly) {
                    net += place(v.mode, p.first, p.second);
                }
                net += "\n";
            }
            const Points far = {{10000, 0}, {10000, 1000}};
            for (const Points* port : {&row.port, &far}) {
                const auto& a = v.backward ? (*port)[1] : (*port)[0];
                const auto& b = v.backward ? (*port)[0] : (*port)[1];
                net += "PORT " + metal + " " + place(v.mode, a.first, a.second) +
                       place(v.mode, b.first, b.second) + "\n";
            }
            const std::string what = std::string(row.name) + ", " + v.name;
            TarvexResult r = run(v.upper ? techPair : TECH, net, {v.nx});
            ASSERT_EQ(0, r.status) << what << "\n" << r.out;
            const double res = resValue(r.out);
            EXPECT_GE(res, row.lo) << what;
            EXPECT_LE(res, row.hi) << what;
            if (first == 0.0) {
                first = res;
            }
            EXPECT_NEAR(first, res, first * 2e-6) << what;
        }
    }
}

// Ports on nets drawn as abutting pieces or at a slant print one line
// however the net is drawn: mirrored, transposed, turned, with its port
// segments written backwards or its polygons in the other sense. The pieces
// print what the same conductor drawn as one polygon prints (checked by
// hand where the field is uniform: 0.4 = 0.1 * 4000 / 1000 across the full
// end; 0.3 = 0.1 * 3000 / 1000 for the nearly level port; 1.40047 is what
// the U prints with its port drawn across both arms, (500,0)(500,800)). The
// parallelogram with its ports on its slanted sides approaches 0.0639 as
// the pitch shrinks (0.0635864, 0.0638114 and 0.0639179 at 50, 25 and 10).
TEST_F(MainExtractTest, PortsOnPiecesAndSlantsGiveOneResultInEveryDrawing)
{
    typedef std::pair<int, int> Pt;
    typedef std::vector<Pt> Points;
    struct Row {
        const char* name;
        std::vector<Points> polys;
        std::vector<Points> ports;
        const char* out;
    };
    const Points wLeft = {{0, 0}, {2000, 0}, {2000, 1000}, {0, 1000}};
    const Points wMiddle = {{2000, 0}, {4000, 0}, {4000, 1000}, {2000, 1000}};
    const Points wRight = {{4000, 0}, {6000, 0}, {6000, 1000}, {4000, 1000}};
    const Points wRest = {{2000, 0}, {6000, 0}, {6000, 1000}, {2000, 1000}};
    const Points w = {{0, 0}, {6000, 0}, {6000, 1000}, {0, 1000}};
    const Points u = {{0, 0}, {6000, 0}, {6000, 800}, {0, 800},
                      {0, 600}, {5800, 600}, {5800, 200}, {0, 200}};
    const Points wEnd = {{6000, 0}, {6000, 1000}};
    const Points uEnd = {{5800, 400}, {6000, 400}};
    const Row rows[] = {
        {"along the bottom of three pieces", {wLeft, wMiddle, wRight},
         {{{1000, 0}, {5000, 0}}, wEnd}, "res=0.142359\n"},
        {"along the ends of two strips",
         {{{0, 0}, {6000, 0}, {6000, 300}, {0, 300}}, {{0, 300}, {6000, 300}, {6000, 600}, {0, 600}}},
         {{{0, 100}, {0, 600}}, {{6000, 0}, {6000, 600}}}, "res=1.00146\n"},
        {"from a joint out through the outline", {wLeft, wRest},
         {{{2000, 400}, {2000, 1500}}, wEnd}, "res=0.4\n"},
        {"from inside one arm of a U through the other", {u},
         {{{500, 100}, {500, 1000}}, uEnd}, "res=1.40047\n"},
        {"nearly level, from inside out", {{{0, 0}, {1000, 0}, {1000, 6000}, {0, 6000}}},
         {{{10, 3000}, {2010, 3001}}, {{0, 6000}, {1000, 6000}}}, "res=0.3\n"},
        {"slanted sides of a parallelogram", {{{0, 0}, {1000, 0}, {2000, 1000}, {1000, 1000}}},
         {{{0, 0}, {1000, 1000}}, {{1000, 0}, {2000, 1000}}}, "res=0.0635864\n"},
        {"in the gap of a U", {u}, {{{500, 200}, {500, 600}}, uEnd},
         "-E-: PORT is not on given net.\n"},
        {"touching a corner only", {w}, {{{-500, -500}, {0, 0}}, wEnd},
         "-E-: PORT is not on given net.\n"},
        {"two sides of a triangle", {{{2812, 2325}, {1288, 165}, {0, 0}}},
         {{{0, 0}, {1288, 165}}, {{2812, 2325}, {1288, 165}}},
         "-E-: PORT segments touch or overlap, no grid pitch can separate them.\n"},
    };
    const char* const tech =
        "dbu:1000\n"
        "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100\n"
        "metal name:M2 sheet_r:0.05 thickness:800 diel:3.9 min_width:100 min_space:100\n"
        "via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9\n";
    // as drawn, mirrored in x, mirrored in y, transposed, turned a quarter,
    // port segments backwards, polygons in the other sense
    auto place = [](int mode, const Pt& p) {
        const int px[] = {p.first, -p.first, p.first, p.second, -p.second, p.first, p.first};
        const int py[] = {p.second, p.second, -p.second, p.first, p.first, p.second, p.second};
        std::ostringstream os;
        os << "(" << px[mode] << "," << py[mode] << ")";
        return os.str();
    };
    for (const Row& row : rows) {
        for (int mode = 0; mode < 7; ++mode) {
            std::string net;
            for (const Points& poly : row.polys) {
                net += "M1 ";
                for (size_t i = 0; i < poly.size(); ++i) {
                    net += place(mode, poly[mode == 6 ? poly.size() - 1 - i : i]);
                }
                net += "\n";
            }
            for (const Points& port : row.ports) {
                net += "PORT M1 " + place(mode, port[mode == 5 ? 1 : 0]) +
                       place(mode, port[mode == 5 ? 0 : 1]) + "\n";
            }
            const TarvexResult r = run(tech, net);
            EXPECT_EQ(row.out, r.out) << row.name << ", drawing " << mode << "\n" << net;
            EXPECT_EQ(r.out.compare(0, 4, "res=") == 0 ? 0 : 1, r.status) << row.name;
        }
    }
}

TEST_F(MainExtractTest, OppositeSensesApartFromEachOtherGiveTheResultOfOneSense)
{
    // an L of two 1000 wide arms drawn counter-clockwise; a square inside
    // its bounding box, 4000 from both arms, drawn either way round, changes
    // nothing; the same square a pitch from an arm and clockwise is refused
    const std::string ell =
        "M1 (0,0)(10000,0)(10000,1000)(1000,1000)(1000,10000)(0,10000)\n"
        "PORT M1 (10000,0)(10000,1000)\n"
        "PORT M1 (0,10000)(1000,10000)\n";
    const TarvexResult alone = run(TECH, ell);
    ASSERT_EQ(0, alone.status);
    // 9 squares per arm and a corner square of about 0.56
    EXPECT_GT(resValue(alone.out), 0.08 * 18.5);
    EXPECT_LT(resValue(alone.out), 0.08 * 18.6);
    const std::string cw = "M1 (5000,5000)(5000,6000)(6000,6000)(6000,5000)\n";
    const std::string ccw = "M1 (5000,5000)(6000,5000)(6000,6000)(5000,6000)\n";
    EXPECT_EQ(alone.out, run(TECH, cw + ell).out);
    EXPECT_EQ(alone.out, run(TECH, ccw + ell).out);

    const std::string near = "M1 (5000,1050)(5000,2050)(6000,2050)(6000,1050)\n";
    expectError("-E-: Polygons near each other run in opposite senses, please draw them all "
                "clockwise or all counter-clockwise.",
                run(TECH, near + ell));
}

TEST_F(MainExtractTest, ViaJoiningAMetalToItselfIsRefusedOnlyWhereUsed)
{
    const std::string tech = std::string(TECH) +
                             "via name:VS bottom:M1 top:M1 cut:100X100 res_cut:2 thickness:500 diel:3.9\n";
    expectRes(0.4, run(tech, RECT), "no VS polygon");
    expectError("-E-: Via layer joins a metal layer to itself.",
                run(tech, std::string(RECT) + "VS (400,0)(500,0)(500,100)(400,100)\n"));
}

// A via from M1 to M3 over a middle metal that holds no conductor: M1 at
// min_width 100, MX and M3 at w and W, so that the via's metals' pitches
// differ W / 100 times (up to 32 x 32 over the two steps of the tech file).
std::string techSteepVia(int w, int wide)
{
    std::ostringstream os;
    os << "dbu:1000\n"
       << "metal name:M1 sheet_r:0.1 thickness:400 diel:3.9 min_width:100 min_space:100\n"
       << "metal name:MX sheet_r:0.05 thickness:800 diel:3.9 min_width:" << w
       << " min_space:" << w << "\n"
       << "metal name:M3 sheet_r:0.05 thickness:800 diel:3.9 min_width:" << wide
       << " min_space:" << wide << "\n"
       << "via name:V1 bottom:M1 top:M3 cut:100X100 res_cut:2 thickness:500 diel:3.9\n";
    return os.str();
}

TEST_F(MainExtractTest, ViaBetweenMetalsOfAVeryLargePitchRatioRunsOrIsRefusedByOneLine)
{
    // one via 100 x 200 where a wire on M1 meets one on M3, ports 200 long
    const char* net =
        "M1 (0,0)(400,0)(400,200)(0,200)\n"
        "M3 (300,0)(800,0)(800,200)(300,200)\n"
        "V1 (300,0)(400,0)(400,200)(300,200)\n"
        "PORT M1 (0,0)(0,200)\n"
        "PORT M3 (800,0)(800,200)\n";

    // ratios 16 and 64 (pitches 12 and 192, 3 and 192): one value, within
    // what the two grids give
    const TarvexResult r16 = run(techSteepVia(400, 1600), net, {"-g"});
    EXPECT_EQ("M1 12\nMX 48\nM3 192\nV1 12\n", TarvexDir::read(gridFile_));
    const TarvexResult r64 = run(techSteepVia(800, 6400), net, {"-g"});
    EXPECT_EQ("M1 3\nMX 24\nM3 192\nV1 3\n", TarvexDir::read(gridFile_));
    ASSERT_EQ(0, r16.status) << r16.out << r16.err;
    ASSERT_EQ(0, r64.status) << r64.out << r64.err;
    ASSERT_EQ(0u, r16.out.rfind("res=", 0)) << r16.out;
    ASSERT_EQ(0u, r64.out.rfind("res=", 0)) << r64.out;
    const double res16 = std::stod(r16.out.substr(4));
    const double res64 = std::stod(r64.out.substr(4));
    EXPECT_NEAR(res64, res16, 1e-3 * res16);

    // past 128 times: one line naming the via and the ratio, status 1, no
    // abort (the block matrix once asserted on its 16-bit clot numbers at
    // 1024) and nothing on standard error
    const std::pair<int, const char*> steep[] = {{256, "256"}, {1024, "1024"}};
    for (const auto& c : steep) {
        const TarvexResult r = run(techSteepVia(3200, 100 * c.first), net);
        expectError(std::string("-E-: Via layer V1 joins metal layers whose grid pitches differ ") +
                        c.second +
                        " times, more than 128, please bring the minimum widths of its metal "
                        "layers closer.",
                    r);
        EXPECT_EQ("", r.err) << c.second;
    }
    // a via layer without polygons is not refused, whatever its ratio
    expectRes(0.5, run(techSteepVia(3200, 102400), RECT), "no V1 polygon");
}

// The sample files: a wire of 10 squares of 0.1 ohm; an L of 9 + 9 squares
// with a corner square between them; and a wire on each metal joined over
// their overlap square by one via cut. The bounds come from shorting the
// corner (or the overlap) and from a current spread evenly over it.
// text with its first from replaced by to; from must be there.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// text with every line feed turned into a carriage return and line feed.
std::string withCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return out;
}

TEST(MainExtractExamples, SlipsInARecordGiveTheNetAsWrittenOrOneLine)
{
    // the sample files with one record changed: blanks and plus signs in
    // points are read as written; a coordinate without a number, and a key
    // that leaves a value unread, end the run with one line
    const std::string ex = std::string(TARVEX_SOURCE_DIR) + "/examples/";
    const std::string tech = TarvexDir::read(ex + "tech.txt");
    const std::string wire = TarvexDir::read(ex + "wire.txt");
    const std::string ell = TarvexDir::read(ex + "ell.txt");
    TarvexDir dir;
    const std::string techPath = ex + "tech.txt";
    const std::string wireRes = runTarvex({techPath, ex + "wire.txt"}).out;
    const std::string ellRes = runTarvex({techPath, ex + "ell.txt"}).out;
    ASSERT_EQ("res=1\n", wireRes);
    ASSERT_EQ("res=1.84415\n", ellRes);

    const std::string empty =
        "-E-: Coordinate in net polygon file is empty, please write every point as (x,y) with a "
        "number on each side of its comma.\n";
    const std::string unread =
        "-E-: Value in tech file is left unread: a key begins with a number, please check for a "
        "misspelt key or one value too many.\n";
    const std::string wirePoly = "M1 (0,0)(1000,0)(1000,100)(0,100)";
    const std::string metal = "name:M1 sheet_r:0.1";
    const struct { std::string tech; std::string net; std::string out; } cases[] = {
        {tech, replaced(wire, wirePoly, "M1 (0,0)(1000,0)(1000, 100)(0,100)"), wireRes},
        {tech, replaced(wire, wirePoly, "M1 (0,0)(1000,0)(1000,+100)(0,100)"), wireRes},
        {tech, replaced(ell, "(900,100)", "(900,)"), empty},
        {tech, replaced(wire, "PORT M1 (1000,0)(1000,100)", "PORT M1 (1000,0) (1000,100)"), wireRes},
        {tech, replaced(wire, wirePoly, "M1 sheet-r 0.05 (0,0)(1000,0)(1000,100)(0,100)"), empty},
        {tech, replaced(wire, wirePoly, "M1 (0,0)(1000,0)(1000 ,100)(0,100)"), wireRes},
        {tech, replaced(wire, wirePoly, "M1 (0,0)(1000,0)(,100)(0,100)"), empty},
        {tech, replaced(wire, "PORT M1 (1000,0)(1000,100)", "PORT M1  (1000,0)(1000,100)"), wireRes},
        {replaced(tech, metal, "name:M1  temperature_r:25 0.1 125 0.143"), wire, wireRes},
        {replaced(tech, metal, "name:M1 temprature_r:25 0.1 125 0.143"), wire, unread},
        {replaced(tech, metal, "name:M1 temperature_r:25 0.1 125"),
         wire, "-E-: Temperature table needs two or more pairs in ascending temperature.\n"},
        {replaced(tech, "min_width:100", "min_width:100 100"), wire, unread},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tech + c.net);
        const TarvexResult r =
            runTarvex({dir.write("tech.txt", c.tech), dir.write("net.txt", c.net)});
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(c.out.compare(0, 4, "res=") == 0 ? 0 : 1, r.status);
        EXPECT_EQ("", r.err);
    }
}

TEST(MainExtractExamples, SlipsOfLayoutGiveTheNetAsWrittenOrOneLineNamingTheRecord)
{
    // tables one pair a line, tabs inside records, a PORT gone on to the
    // next line, sheet_r joined to its value, tech fields in another order
    const std::string ex = std::string(TARVEX_SOURCE_DIR) + "/examples/";
    const std::string tech = TarvexDir::read(ex + "tech.txt");
    const std::string wire = TarvexDir::read(ex + "wire.txt");
    const std::string via = TarvexDir::read(ex + "via.txt");
    TarvexDir dir;
    const std::string table = "name:M1 temperature_r:-40 0.08 25 0.1 125 0.143";
    const std::string tableTech = replaced(tech, "name:M1 sheet_r:0.1", table);
    const std::string viaAt60 =
        runTarvex({dir.write("tech.txt", tableTech), ex + "via.txt", "-t60"}).out;
    ASSERT_EQ(0, viaAt60.compare(0, 4, "res="));
    const std::string wirePoly = "M1 (0,0)(1000,0)(1000,100)(0,100)";
    const std::string port = "PORT M1 (0,0)(0,100)";
    const std::string fewPoints =
        "-E-: Polygon in net polygon file has fewer than three points, please check its record for "
        "a lost point, a line end inside it, or a PORT record that goes on to the next line.\n";
    const std::string key = "-E-: Key in tech file names another field where the ";
    const std::string order = " is read, please write the fields of a record in their order.\n";
    const struct {
        std::string tech;
        std::string net;
        const char* t;
        std::string out;
    } cases[] = {
        {replaced(tech, "name:M1 sheet_r:0.1",
                  "name:M1 temperature_r:-40 0.08\r\n25 0.1\r\n125 0.143"), via, "-t60", viaAt60},
        {replaced(tech, "name:M1 sheet_r:0.1",
                  "name:M1 temperature_r:-40 0.08 \n25 0.1 \n125 0.143"), via, "-t60", viaAt60},
        {replaced(tech, "name:M1 sheet_r:0.1",
                  "name:M1 temperature_r:-40 0.08  25 0.1  125 0.143"), via, "-t60", viaAt60},
        {replaced(tech, "name:M1 sheet_r:0.1", "name:M1 temperature_r:  25 0.1 125 0.143"), wire,
         "-t10", "res=0.9355\n"},
        {tech, replaced(via, "(2000,100)(900,100)", "(2000,100)\t(900,100)"), "-t25", "res=5.84355\n"},
        {tech, replaced(via, "V1 (900,0)(1000,0)", "V1 (900,0)\t(1000,0)"), "-t25", "res=5.84355\n"},
        {tech, replaced(wire, port, "PORT M1 (0,0)(0,50)\tM1 (0,50)(0,100)"), "-t25", "res=1\n"},
        {tech, replaced(wire, port, "PORT M1 (0,0)(0,50)\nM1 (0,50)(0,100)"), "-t25", fewPoints},
        {tech, withCrLf(replaced(wire, port, "PORT M1 (0,0)(0,50)\nM1 (0,50)(0,100)")), "-t25",
         fewPoints},
        {tech, replaced(wire, wirePoly, "M1 sheet_r:0.05 (0,0)(1000,0)(1000,100)(0,100)"), "-t25",
         "res=0.5\n"},
        {tech, replaced(wire, wirePoly, "M1 sheet_r=0.05 (0,0)(1000,0)(1000,100)(0,100)"), "-t25",
         "res=0.5\n"},
        {replaced(tech, "sheet_r:0.1 thickness:400 diel:3.9", "sheet_r:0.1 diel:3.9 thickness:400"),
         via, "-t25", key + "thickness" + order},
        {replaced(tech, "via name:V1", "via nameV1"), via, "-t25", key + "layer name" + order},
        {replaced(tech, "cut:100X100", "cut:100X"), via, "-t25",
         "-E-: Via cut size has no number after its X, please write it as <x>X<y>.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tech + c.net);
        const TarvexResult r =
            runTarvex({dir.write("tech.txt", c.tech), dir.write("net.txt", c.net), c.t});
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(c.out.compare(0, 4, "res=") == 0 ? 0 : 1, r.status);
        EXPECT_EQ("", r.err);
    }
}

TEST(MainExtractExamples, FilesWrittenAsBeforeKeepTheirResults)
{
    // line feeds or carriage returns and line feeds, blanks between points
    // and at line ends, the option word sheet_r, temperature tables with
    // single blanks: the same results as the sample files
    const std::string ex = std::string(TARVEX_SOURCE_DIR) + "/examples/";
    const std::string tech = TarvexDir::read(ex + "tech.txt");
    const std::string wire = TarvexDir::read(ex + "wire.txt");
    const std::string techPath = ex + "tech.txt";
    TarvexDir dir;
    for (const char* name : {"wire.txt", "ell.txt", "via.txt"}) {
        SCOPED_TRACE(name);
        const std::string net = TarvexDir::read(ex + name);
        const std::string res = runTarvex({techPath, ex + name}).out;
        ASSERT_EQ(0, res.compare(0, 4, "res="));
        EXPECT_EQ(res, runTarvex({dir.write("t.txt", withCrLf(tech)),
                                  dir.write("n.txt", withCrLf(net))}).out);
        std::string spaced;  // a blank between points, two at each line end
        for (char c : net) {
            spaced += c == '\n' ? std::string("  \n") : std::string(1, c);
            if (c == ')') {
                spaced += ' ';
            }
        }
        EXPECT_EQ(res, runTarvex({techPath, dir.write("n.txt", spaced)}).out);
    }

    const std::string wirePoly = "M1 (0,0)(1000,0)(1000,100)(0,100)";
    const std::string metal = "name:M1 sheet_r:0.1";
    const struct { std::string tech; std::string net; const char* out; } cases[] = {
        {tech, replaced(wire, wirePoly, "M1 sheet_r 0.05 (0,0)(1000,0)(1000,100)(0,100)"),
         "res=0.5\n"},
        {tech, withCrLf(replaced(wire, wirePoly, "M1 sheet_r 0.05 (0,0)(1000,0)(1000,100)(0,100)")),
         "res=0.5\n"},
        {replaced(tech, metal, "name:M1 temperature_r:25 0.1 125 0.143"), wire, "res=1\n"},
        {withCrLf(replaced(tech, metal, "name:M1 temperature_r:0 0.05 50 0.15")), wire,
         "res=1\n"},
        {replaced(tech, "diel:3.9", "diel:3.9   "), wire, "res=1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tech + c.net);
        const TarvexResult r =
            runTarvex({dir.write("tech.txt", c.tech), dir.write("net.txt", c.net)});
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(0, r.status);
    }
}

TEST(MainExtractExamples, SampleFilesGiveTheirHandResults)
{
    const std::string ex = std::string(TARVEX_SOURCE_DIR) + "/examples/";
    TarvexResult wire = runTarvex({ex + "tech.txt", ex + "wire.txt"});
    EXPECT_EQ("res=1\n", wire.out);

    TarvexResult ell = runTarvex({ex + "tech.txt", ex + "ell.txt"});
    EXPECT_EQ(0, ell.status);
    EXPECT_GT(resValue(ell.out), 1.8);
    EXPECT_LT(resValue(ell.out), 1.9);

    // 0.9 (M1) + 0.5 (M2) + 2 (the cut) + half of each metal's thickness
    // over the cut area: 0.8 + 1.6; the overlap adds at most a third of a
    // square of each metal, 0.05
    TarvexResult via = runTarvex({ex + "tech.txt", ex + "via.txt"});
    EXPECT_EQ(0, via.status);
    EXPECT_GT(resValue(via.out), 5.8);
    EXPECT_LT(resValue(via.out), 5.85);
}

} // namespace

// The via net of the examples: M1 wire, one 100 x 100 cut, M2 wire.
const char* const VIA_NET =
    "M1 (0,0)(1000,0)(1000,100)(0,100)\n"
    "M2 (900,0)(2000,0)(2000,100)(900,100)\n"
    "V1 (900,0)(1000,0)(1000,100)(900,100)\n"
    "PORT M1 (0,0)(0,100)\n"
    "PORT M2 (2000,0)(2000,100)\n";

// M1 (thickness 400), M2 (thickness 800) and V1 (cut 100 x 100, thickness
// 500) with the given resistance fields: conductivities 2.5, 1.25 and 50
// over the resistance, so the bounds 1e-50 and 1e50 lie at sheet
// resistances 2.5e50 and 2.5e-50 (M1), 1.25e50 and 1.25e-50 (M2) and cut
// resistances 5e51 and 5e-49.
std::string viaTech(const std::string& r1, const std::string& r2, const std::string& rv)
{
    return "metal name:M1 " + r1 + " thickness:400 diel:3.9 min_width:100 min_space:100\n"
           "metal name:M2 " + r2 + " thickness:800 diel:3.9 min_width:200 min_space:200\n"
           "via name:V1 bottom:M1 top:M2 cut:100X100 " + rv + " thickness:500 diel:3.9\n";
}

const char* const TECH_EPS_RANGE =
    "-E-: Layer in tech file gives a conductivity outside 1e-50 to 1e50, please check its "
    "thickness and resistance, dbu and the temperature.";
const char* const SHEET_R_RANGE = "-E-: Value of sheet_r gives a conductivity outside 1e-50 to 1e50.";

TEST_F(MainExtractTest, ConductivityBeyondItsRangeIsRefusedBeforeTheModel)
{
    // a metal more than about 1e330 times as conductive as its via used to
    // abort in the zone elimination, and sheet resistances near 1e-305 to
    // print nan, -nan, or inf for a joined net
    struct Case {
        std::string tech;
        std::string net;
        std::vector<std::string> options;
        const char* msg;
    };
    const std::string wire = "M1 (0,0)(1000,0)(1000,100)(0,100)\n"
                             "PORT M1 (0,0)(0,100)\nPORT M1 (1000,0)(1000,100)\n";
    const std::string ell = "M1 (0,0)(1000,0)(1000,1000)(900,1000)(900,100)(0,100)\n"
                            "PORT M1 (0,0)(0,100)\nPORT M1 (900,1000)(1000,1000)\n";
    const std::string viaWithOwn = std::string("M1 sheet_r 1e-304") + (VIA_NET + 2);
    const Case cases[] = {
        {viaTech("sheet_r:1e-200", "sheet_r:0.05", "res:1e150"), VIA_NET, {}, TECH_EPS_RANGE},
        {viaTech("sheet_r:1e-30", "sheet_r:0.05", "res:1e300"), VIA_NET, {}, TECH_EPS_RANGE},
        {viaTech("sheet_r:1e-100", "sheet_r:0.05", "res:1e250"), VIA_NET, {}, TECH_EPS_RANGE},
        {viaTech("sheet_r:1e-305", "sheet_r:0.05", "res:2"), wire, {}, TECH_EPS_RANGE},
        {viaTech("sheet_r:1e-305", "sheet_r:0.05", "res:2"), ell, {}, TECH_EPS_RANGE},
        {viaTech("sheet_r:0.1", "sheet_r:0.05", "res:2"), viaWithOwn, {}, SHEET_R_RANGE},
        {viaTech("sheet_r:0.1", "sheet_r:0.05", "res:2"),
         "M1 sheet_r 1e-305 (0,0)(1000,0)(1000,100)(0,100)\n"
         "PORT M1 (0,0)(0,100)\nPORT M1 (1000,0)(1000,100)\n", {}, SHEET_R_RANGE},
        // just beyond either bound: metal, via, a polygon's own sheet_r
        {viaTech("sheet_r:2.4999999e-50", "sheet_r:0.05", "res:2"), VIA_NET, {}, TECH_EPS_RANGE},
        {viaTech("sheet_r:2.5000001e50", "sheet_r:0.05", "res:2"), VIA_NET, {}, TECH_EPS_RANGE},
        {viaTech("sheet_r:0.1", "sheet_r:0.05", "res:4.9999999e-49"), VIA_NET, {}, TECH_EPS_RANGE},
        {viaTech("sheet_r:0.1", "sheet_r:0.05", "res:5.0000001e51"), VIA_NET, {}, TECH_EPS_RANGE},
        {viaTech("sheet_r:0.1", "sheet_r:0.05", "res:2"),
         "M1 sheet_r 2.5000001e50 (0,0)(1000,0)(1000,100)(0,100)\n"
         "PORT M1 (0,0)(0,100)\nPORT M1 (1000,0)(1000,100)\n", {}, SHEET_R_RANGE},
        // the database unit and the temperature enter the conductivity
        {"dbu:2147483647\n" + viaTech("sheet_r:2.5000001e-50", "sheet_r:0.05", "res:2"), wire, {},
         TECH_EPS_RANGE},
        {viaTech("sheet_r:0.1", "sheet_r:0.05", "res:2"), wire, {"-t1e54"}, TECH_EPS_RANGE},
        {viaTech("temperature_r:0 1e-60 100 2e-60", "sheet_r:0.05", "res:2"), wire, {},
         TECH_EPS_RANGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tech + c.net);
        const TarvexResult r = run(c.tech, c.net, c.options);
        expectError(c.msg, r);
        EXPECT_EQ("", r.err);
    }
}

TEST_F(MainExtractTest, ConductivitiesAtTheirBoundsGiveResistancesThatScale)
{
    // every resistance of the example via net times k, metals and via alike,
    // gives k times its resistance, up to rounding, at both ends of the
    // accepted range (every conductivity 25 / k, so k from 2.5e-49 to 2.5e51)
    const TarvexResult base = run(viaTech("sheet_r:0.1", "sheet_r:0.05", "res:2"), VIA_NET);
    ASSERT_EQ(0, base.status);
    const double r0 = std::stod(base.out.substr(4));
    for (double k : {2.5000001e-49, 1e-30, 1e30, 2.4999999e51}) {
        std::ostringstream r1, r2, rv;
        r1.precision(17);
        r2.precision(17);
        rv.precision(17);
        r1 << "sheet_r:" << 0.1 * k;
        r2 << "sheet_r:" << 0.05 * k;
        rv << "res:" << 2 * k;
        const TarvexResult r = run(viaTech(r1.str(), r2.str(), rv.str()), VIA_NET);
        ASSERT_EQ(0, r.status) << k << " " << r.out;
        EXPECT_EQ("", r.err);
        ASSERT_EQ(0u, r.out.rfind("res=", 0)) << r.out;
        EXPECT_NEAR(r0, std::stod(r.out.substr(4)) / k, 1e-5 * r0) << k; // six digits each
    }

    // a wire of 10 squares at either bound of the sheet resistance, from
    // the tech file or the polygon's own, and at a temperature that takes
    // the conductivity near its lower bound
    const std::string wire = "(0,0)(1000,0)(1000,100)(0,100)\n"
                             "PORT M1 (0,0)(0,100)\nPORT M1 (1000,0)(1000,100)\n";
    const std::string tech = viaTech("sheet_r:0.1", "sheet_r:0.05", "res:2");
    expectRes(10 * 2.5000001e-50,
              run(viaTech("sheet_r:2.5000001e-50", "sheet_r:0.05", "res:2"), "M1 " + wire),
              "tech 2.5000001e-50");
    expectRes(10 * 2.4999999e50,
              run(viaTech("sheet_r:2.4999999e50", "sheet_r:0.05", "res:2"), "M1 " + wire),
              "tech 2.4999999e50");
    expectRes(10 * 2.5000001e-50, run(tech, "M1 sheet_r 2.5000001e-50 " + wire), "own 2.5000001e-50");
    expectRes(10 * 2.4999999e50, run(tech, "M1 sheet_r 2.4999999e50 " + wire), "own 2.4999999e50");
    expectRes(atTemperature(1.0, 1e53), run(tech, "M1 " + wire, {"-t1e53"}), "1e53 degrees");

    // metals at one end and the via at the other: 1e100 apart
    for (const auto& rs : {std::vector<std::string>{"sheet_r:2.5000001e-50", "sheet_r:1.25000001e-50",
                                                    "res:4.9999999e51"},
                           std::vector<std::string>{"sheet_r:2.4999999e50", "sheet_r:1.24999999e50",
                                                    "res:5.0000001e-49"}}) {
        const TarvexResult r = run(viaTech(rs[0], rs[1], rs[2]), VIA_NET);
        SCOPED_TRACE(rs[0] + " " + rs[2]);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ("", r.err);
        ASSERT_EQ(0u, r.out.rfind("res=", 0)) << r.out;
        const double res = std::stod(r.out.substr(4));
        EXPECT_TRUE(std::isfinite(res) && res > 0.0) << r.out;
    }
}

TEST_F(MainExtractTest, ConductanceLostToRoundingIsReportedNotPrinted)
{
    // a strip one unit wide of sheet conductance 10 between an M1 wire of
    // 2e-20 (its own sheet_r) and M2 of 2e-50: every value in range, but
    // the strip's reduction rounds away the conductances on both sides and
    // the conductance comes out negative or infinite
    const std::string tech =
        "dbu:1\n"
        "metal name:M1 sheet_r:0.1 thickness:2 diel:3.9 min_width:100 min_space:100\n"
        "metal name:M2 sheet_r:4.9e49 thickness:2 diel:3.9 min_width:200 min_space:200\n"
        "via name:V1 bottom:M1 top:M2 cut:100X100 res:2 thickness:2 diel:3.9\n";
    auto net = [](const char* ownSheetR) {
        return std::string("M1 sheet_r ") + ownSheetR + " (0,0)(1000,0)(1000,100)(0,100)\n"
               "M1 (1000,0)(1001,0)(1001,3000)(1000,3000)\n"
               "M2 (900,2900)(2000,2900)(2000,3000)(900,3000)\n"
               "V1 (1000,2900)(1001,2900)(1001,3000)(1000,3000)\n"
               "PORT M1 (0,0)(0,100)\nPORT M2 (2000,2900)(2000,3000)\n";
    };
    for (const char* r : {"5e15", "5e19"}) {
        const TarvexResult res = run(tech, net(r));
        expectError("-E-: Resistance cannot be computed, please check the values of the tech "
                    "file and the net polygon file.",
                    res);
        EXPECT_EQ("", res.err) << r;
    }
    // with 5e9 on the wire, M2 decides and its resistance scales with M2's
    const TarvexResult big = run(tech, net("5e9"));
    std::string tenth = tech;
    tenth.replace(tenth.find("4.9e49"), 6, "4.9e48");
    const TarvexResult small = run(tenth, net("5e9"));
    ASSERT_EQ(0, big.status) << big.out;
    ASSERT_EQ(0, small.status) << small.out;
    const double rBig = std::stod(big.out.substr(4));
    EXPECT_NEAR(rBig, 10 * std::stod(small.out.substr(4)), 1e-5 * rBig); // six digits each
}

TEST(MainExtractResult, OnlyZeroOrAFinitePositiveConductanceWithAFiniteReciprocalIsPrinted)
{
    const struct { double g; bool printable; } cases[] = {
        {0.0, true},                 // ports apart: inf
        {1.0, true},
        {1e-300, true},
        {1e308, true},
        {std::nan(""), false},
        {-std::nan(""), false},
        {-1.0, false},
        {-1e-300, false},
        {INFINITY, false},           // would print 0
        {-INFINITY, false},
        {4.9e-324, false},           // its reciprocal overflows
        {5.5e-309, false},
        {5.6e-309, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.printable, MainExtract::isPrintable(c.g)) << c.g;
    }
}
