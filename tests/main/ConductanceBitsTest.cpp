// The port-to-port conductance of a fixed set of nets, to the last bit.
//
// Each net runs through the same stages as one tarvex run (tech file, net
// polygon file, zone division, model description, fill, reduction) inside
// this process, and the conductance the solver returns is compared with
// the value recorded for it as a hexadecimal float. The order of every sum
// in the fill and the reduction decides those bits, so any change to a
// kernel, an arena or a container that alters an order or a rounding shows
// here, while the printed six digits would hide it.
//
// The nets cover the roads a run can take: a long one-metal wire and a
// plate over many zones, a bend with a slanted edge, a polygon with its own
// sheet resistance and a temperature table, two metals joined by a field
// of vias at 32 and at 8 cells per zone side (few cells of each via zone
// under a cut), two plates joined by cuts under a quarter of their cells,
// a net that the division coarsens, and the sample nets of examples/. The
// wire of 24 zones (two rows of zones) and the bend at 4 cells number their
// zones in the sweep order that follows the conductor (FdmZoneOrder); the
// via field at 8 cells lists the zones of its two metals together, row by
// row across both; the other nets keep their zones row by row, layer by
// layer. The via fields and the via plate join M1 to an M2 of twice its
// pitch through many cuts, so their M2 zones keep the seams between the via
// zones under them (FdmBcm); the bend and the sample via have too few cuts
// for that.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/main/TarvexNets.h"
#include "tests/main/TarvexRun.h"

namespace {

const std::string SOURCE = TARVEX_SOURCE_DIR;

const char* const TECH_ONE =
    "metal name:M1 sheet_r:0.08 thickness:400 diel:3.9 min_width:100 min_space:100\n";

const char* const TECH_TABLE =
    "metal name:M1 temperature_r:25 0.08 125 0.1 thickness:400 diel:3.9 min_width:100 min_space:100\n"
    "metal name:M2 sheet_r:0.04 thickness:800 diel:3.9 min_width:200 min_space:200\n"
    "via name:V1 bottom:M1 top:M2 cut:100X100 temperature_r:25 2 125 2.5 thickness:500 diel:3.9\n";

// A wire of n zones of 1600 at pitch 50, 1630 wide (not whole cells), with
// one port across its left end and one over the upper part of its right end.
std::string wire(int n)
{
    const int len = n * 1600;
    std::ostringstream os;
    os << "M1 (0,0)(" << len << ",0)(" << len << ",1630)(0,1630)\n"
       << "PORT M1 (0,0)(0,1630)\n"
       << "PORT M1 (" << len << ",800)(" << len << ",1500)\n";
    return os.str();
}

// A square plate of side n zones with its ports on two opposite sides near
// opposite corners.
std::string plate(int n)
{
    const int side = n * 1600;
    std::ostringstream os;
    os << "M1 (0,0)(" << side << ",0)(" << side << "," << side << ")(0," << side << ")\n"
       << "PORT M1 (0,200)(0,1000)\n"
       << "PORT M1 (" << side << "," << side - 1000 << ")(" << side << "," << side - 200 << ")\n";
    return os.str();
}

// Two square plates of side n zones, one on each metal, joined by a cut of
// 100 by 100 every 200 in both directions; a port across the left side of
// the lower plate and one across the right side of the upper plate.
std::string viaPlate(int n)
{
    const int side = n * 1600;
    std::ostringstream os;
    os << "M1 (0,0)(" << side << ",0)(" << side << "," << side << ")(0," << side << ")\n"
       << "M2 (0,0)(" << side << ",0)(" << side << "," << side << ")(0," << side << ")\n";
    for (int y = 50; y < side; y += 200) {
        for (int x = 50; x < side; x += 200) {
            os << "V1 (" << x << "," << y << ")(" << x + 100 << "," << y << ")(" << x + 100
               << "," << y + 100 << ")(" << x << "," << y + 100 << ")\n";
        }
    }
    os << "PORT M1 (0,0)(0," << side << ")\n"
       << "PORT M2 (" << side << ",0)(" << side << "," << side << ")\n";
    return os.str();
}

std::string hex(double g)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", g);
    return buf;
}

struct Net {
    const char* name;
    std::string tech;  // tech file text, or a path under the source tree
    std::string net;   // net polygon file text, or a path
    bool files;        // tech and net are paths under the source tree
    uint32 nx;
    double t;
    const char* bits;  // the conductance recorded for it
};

TEST(ConductanceBits, EveryNetKeepsItsConductanceToTheLastBit)
{
    const Net nets[] = {
        {"wire of 24 zones", TECH_ONE, wire(24), false, 32, 25.0, "0x1.0d498e58f761ap-1"},
        {"plate of 6 by 6 zones", TECH_ONE, plate(6), false, 32, 25.0, "0x1.d46454412a2bcp+1"},
        {"plate at 16 cells", TECH_ONE, plate(2), false, 16, 25.0, "0x1.8adc02d9d6044p+2"},
        {"via field 8 by 8", TECH_VIA_FIELD, viaField(8), false, 32, 25.0, "0x1.017a6d7f4545fp-1"},
        {"via field 8 by 8 at 8 cells", TECH_VIA_FIELD, viaField(8), false, 8, 25.0, "0x1.017a6d7f44a2bp-1"},
        {"via plate 2 by 2", TECH_VIA_FIELD, viaPlate(2), false, 32, 25.0, "0x1.2c6bea96c683fp+4"},
        // coarsened to pitch 100, its vias at 400 j + 50 straddle grid lines:
        // each via cell links to the metal under its half of the via
        {"via field coarsened", TECH_VIA_FIELD, viaField(24), false, 32, 25.0, "0x1.f3d78e9a3f475p-2"},
        {"plate coarsened", TECH_ONE, plate(10), false, 32, 25.0, "0x1.8c15c22aa1424p+1"},
        {"bend at 85 degrees", TECH_TABLE, NET_BEND, false, 32, 85.0, "0x1.04780fbaf8c4ep-2"},
        {"bend at 4 cells", TECH_TABLE, NET_BEND, false, 4, 25.0, "0x1.3466ffb79a4fap-2"},
        {"example wire", "examples/tech.txt", "examples/wire.txt", true, 32, 25.0, "0x1.fffffep-1"},
        {"example ell", "examples/tech.txt", "examples/ell.txt", true, 32, 25.0, "0x1.15a2a31c02f32p-1"},
        {"example via", "examples/tech.txt", "examples/via.txt", true, 32, 25.0, "0x1.5e78d9b50f4f7p-3"},
    };
    for (const Net& n : nets) {
        TarvexDir dir;
        const std::string techFile =
            n.files ? SOURCE + "/" + n.tech : dir.write("tech.txt", n.tech);
        const std::string netFile =
            n.files ? SOURCE + "/" + n.net : dir.write("net.txt", n.net);
        EXPECT_EQ(n.bits, hex(conductanceOf(techFile, netFile, n.nx, n.t))) << n.name;
    }
}

} // namespace
