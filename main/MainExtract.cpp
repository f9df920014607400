// The road of one run: options, tech file, net polygon file, zone
// division, model description, grid file, fill, reduction, result line,
// and the check that the result line was written.
#include "main/MainExtract.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "fdm/FdmInfo.h"
#include "fdm/FdmSolver.h"
#include "parser/PsrData.h"
#include "parser/PsrDivider.h"
#include "parser/PsrError.h"
#include "parser/PsrNumber.h"
#include "parser/PsrPoly.h"
#include "parser/PsrTech.h"
#include "parser/PsrTrans2Fdm.h"

namespace {

// The temperature of a -t option: a real number word, blanks before it
// allowed; empty text gives 0.0. Any other text is an input error.
double readTemperature(cchar* text)
{
    double t = 0.0;
    if (!PsrNumber::readReal(text, t)) {
        PsrError::print(PsrError::TEMP_NUMBER);
    }
    return t;
}

// The cells per zone side of a bare argument: an integer number word (blanks
// and a sign allowed, read up to its point), 0 when empty; values outside
// 0 .. MAX32 read as MAX32, which the tech parser refuses as too many. Any
// other text is an input error.
uint32 readCount(cchar* text)
{
    long long value = 0;
    if (!PsrNumber::readInt(text, value)) {
        PsrError::print(PsrError::CELLS_NUMBER);
    }
    if (value < 0 || value > static_cast<long long>(MAX32)) {
        return MAX32;
    }
    return static_cast<uint32_t>(value);
}

// Applies argv[first] .. argv[argc - 1] to coef, left to right: -t<number>
// the temperature, -g the grid file, any other argument beginning with a
// hyphen is ignored, any other argument is the cells per zone side (the
// last one wins).
void applyOptions(PsrCoef& coef, int argc, char** argv, int first)
{
    for (int i = first; i < argc; ++i) {
        cchar* arg = argv[i];
        if (arg[0] != '-') {
            coef.zoneNxy_ = readCount(arg);
        } else if (arg[1] == 't') {
            coef.t_ = readTemperature(arg + 2);
        } else if (arg[1] == 'g') {
            coef.outputGrid = true;
        }
    }
}

} // namespace

void MainExtract::calcRididaVuvIes(int argc, char** argv)
{
    cdouble g = solveNet(argc, argv);
    if (!isPrintable(g)) {
        PsrError::print(PsrError::BAD_RESULT);
    }
    std::cout << "res=" << 1.0 / g << '\n';
    finishOutput();
}

bool MainExtract::isPrintable(double g)
{
    return g == 0.0 || (g > 0.0 && std::isfinite(g) && std::isfinite(1.0 / g));
}

double MainExtract::solveNet(int argc, char** argv)
{
    PsrCoef coef;
    applyOptions(coef, argc, argv, 3);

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

    // a net whose metal holds no conductor has nothing to solve, and via
    // zones must land on the zone grids of their metals
    if (!FdmSolver::canSolve(info)) {
        PsrError::print(PsrError::NO_METAL);
    }
    vuint32 zone = 0;
    uint32 viaFault = info.checkViaZones(zone);
    if (viaFault == FdmInfo::VIA_TOO_MANY_GROUPS) {
        PsrError::print(PsrError::VIA_ZONES);
    }
    if (viaFault != FdmInfo::VIA_OK) {
        PsrError::print(PsrError::VIA_GRID);
    }

    if (coef.outputGrid) {
        data.outputGridSize(argv[2], argv[1]);
    }

    FdmSolver solver(info);
    solver.fillMatrix();
    return solver.solve();
}

void MainExtract::finishOutput()
{
    // standard output is what failed, so the message goes to standard
    // error; it is no input error, and not in the table of PsrError, whose
    // messages all go to standard output
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "-E-: Unable to write standard output." << std::endl;
        std::exit(1);
    }
}
