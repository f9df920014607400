// Prints the port-to-port conductance of one net as a hexadecimal float, to
// the last bit, so that two builds can be compared net by net where the
// printed six digits of the resistance would hide a change.
//
//   hexconductance tech-file net-polygon-file [options]
//
// The options are those of tarvex. Input errors end the run as they end a
// tarvex run: the message on standard output, status 1.
#include <cstdio>
#include <cstdlib>

#include "fdm/FdmInfo.h"
#include "fdm/FdmSolver.h"
#include "main/MainExtract.h"
#include "parser/PsrData.h"
#include "parser/PsrDivider.h"
#include "parser/PsrError.h"
#include "parser/PsrPoly.h"
#include "parser/PsrTech.h"
#include "parser/PsrTrans2Fdm.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::printf("usage: hexconductance tech-file net-polygon-file [options]\n");
        return 1;
    }
    PsrCoef coef;
    for (int i = 3; i < argc; ++i) {
        if (argv[i][0] != '-') {
            coef.zoneNxy_ = static_cast<uint32_t>(std::atoi(argv[i]));
        } else if (argv[i][1] == 't') {
            coef.t_ = std::atof(argv[i] + 2);
        }
    }

    PsrData data;
    PsrTech tech(data);
    tech.setCoef(coef);
    tech.parse(argv[1]);

    PsrPoly poly(data);
    poly.parse(argv[2], coef.zoneNxy_);

    PsrDivider divider(data);
    divider.divide(coef);

    PsrTrans2Fdm transformer(data);
    FdmInfo info;
    transformer.trans(info, coef);
    if (!FdmSolver::canSolve(info)) {
        PsrError::print(PsrError::NO_METAL);
    }
    vuint32 zone = 0;
    if (info.checkViaZones(zone) != FdmInfo::VIA_OK) {
        PsrError::print(PsrError::VIA_GRID);
    }

    FdmSolver solver(info);
    solver.fillMatrix();
    const double g = solver.solve();
    std::printf("g=%a res=%g\n", g, 1.0 / g);
    return 0;
}
