// Nets and runs shared by the whole-run tests: a field of vias joining two
// metals, and one run of the stages inside the test process, which gives
// the conductance itself where the printed six digits would hide a change.
#ifndef TESTS_MAIN_TARVEXNETS_H
#define TESTS_MAIN_TARVEXNETS_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fdm/FdmInfo.h"
#include "fdm/FdmSolver.h"
#include "parser/PsrData.h"
#include "parser/PsrDivider.h"
#include "parser/PsrPoly.h"
#include "parser/PsrTech.h"
#include "parser/PsrTrans2Fdm.h"

// Two metals (M1 pitch 50, M2 pitch 100) joined by vias of 2 ohms a cut.
constexpr const char* TECH_VIA_FIELD =
    "metal name:M1 sheet_r:0.08 thickness:400 diel:3.9 min_width:100 min_space:100\n"
    "metal name:M2 sheet_r:0.04 thickness:800 diel:3.9 min_width:200 min_space:200\n"
    "via name:V1 bottom:M1 top:M2 cut:100X100 res_cut:2 thickness:500 diel:3.9\n";

// An L on M1 with a slanted outer corner, its upper arm continued on M2
// through two via cuts, and a pad of its own sheet resistance on the lower
// arm; ports across the M1 arm end and the M2 end.
constexpr const char* NET_BEND =
    "M1 (0,0)(3000,0)(4000,1000)(4000,5000)(3300,5000)(3300,700)(0,700)\n"
    "M1 sheet_r 0.02 (1000,700)(1500,700)(1500,1200)(1000,1200)\n"
    "M2 (3300,4600)(3700,4600)(3700,9000)(3300,9000)\n"
    "V1 (3400,4700)(3500,4700)(3500,4800)(3400,4800)\n"
    "V1 (3550,4700)(3650,4700)(3650,4800)(3550,4800)\n"
    "PORT M1 (0,0)(0,700)\n"
    "PORT M2 (3300,9000)(3700,9000)\n";

// k lines 100 wide on M1 and k lines 200 wide on M2, 400 apart, with a via
// of 100 by 100 at every crossing; one port at the left end of the first M1
// line, one at the top end of the last M2 line. Every via zone brings a
// dense block of (32 * 32)^2 doubles at the default cells per side.
inline std::string viaField(int k)
{
    const int span = k * 400;
    std::ostringstream os;
    for (int i = 0; i < k; ++i) {
        const int y = i * 400;
        os << "M1 (0," << y << ")(" << span << "," << y << ")(" << span << "," << y + 100
           << ")(0," << y + 100 << ")\n";
    }
    for (int j = 0; j < k; ++j) {
        const int x = j * 400;
        os << "M2 (" << x << ",0)(" << x + 200 << ",0)(" << x + 200 << "," << span << ")(" << x
           << "," << span << ")\n";
    }
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            const int x = j * 400 + 50;
            const int y = i * 400;
            os << "V1 (" << x << "," << y << ")(" << x + 100 << "," << y << ")(" << x + 100
               << "," << y + 100 << ")(" << x << "," << y + 100 << ")\n";
        }
    }
    const int x = (k - 1) * 400;
    os << "PORT M1 (0,0)(0,100)\n"
       << "PORT M2 (" << x << "," << span << ")(" << x + 200 << "," << span << ")\n";
    return os.str();
}

// The conductance between the ports of one run inside this process, stage
// by stage as the binary runs it, at nx cells per zone side and t degrees.
// Input errors end the process as they end a run.
inline double conductanceOf(const std::string& techFile, const std::string& netFile,
                            uint32 nx = 32, double t = 25.0)
{
    PsrCoef coef;
    coef.zoneNxy_ = nx;
    coef.t_ = t;

    PsrData data;
    PsrTech tech(data);
    tech.setCoef(coef);
    tech.parse(techFile.c_str());

    PsrPoly poly(data);
    poly.parse(netFile.c_str(), coef.zoneNxy_);

    PsrDivider divider(data);
    divider.divide(coef);

    PsrTrans2Fdm transformer(data);
    FdmInfo info;
    transformer.trans(info, coef);
    EXPECT_TRUE(FdmSolver::canSolve(info));

    FdmSolver solver(info);
    solver.fillMatrix();
    return solver.solve();
}

#endif
