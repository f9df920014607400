// The road of one run: options, tech file, net polygon file, zone
// division, model description, grid file, fill, reduction, result line,
// and the check that the result line was written.
#include "main/MainExtract.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "fdm/FdmInfo.h"
#include "fdm/FdmSolver.h"
#include "parser/PsrData.h"
#include "parser/PsrDivider.h"
#include "parser/PsrError.h"
#include "parser/PsrPoly.h"
#include "parser/PsrTech.h"
#include "parser/PsrTrans2Fdm.h"

namespace {

// The temperature of a -t option: a decimal real at the start of text, 0.0
// when there is none.
double readReal(cchar* text)
{
    // copy the longest decimal number at the start: blanks, sign, digits,
    // a point, digits, an exponent; hexadecimal, inf and nan are no
    // decimal reals and read as 0.0
    cchar* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    std::string number;
    if (*p == '+' || *p == '-') {
        number += *p++;
    }
    vuint32 digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        number += *p++;
        ++digits;
    }
    if (*p == '.') {
        number += *p++;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            number += *p++;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0.0;
    }
    if (*p == 'e' || *p == 'E') {
        cchar* q = p + 1;
        if (*q == '+' || *q == '-') {
            ++q;
        }
        if (std::isdigit(static_cast<unsigned char>(*q))) {
            while (p != q) {
                number += *p++;
            }
            while (std::isdigit(static_cast<unsigned char>(*p))) {
                number += *p++;
            }
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

// The cells per zone side of a bare argument: a decimal integer at the start
// of text (blanks and a sign allowed), 0 when there is none; values outside
// 0 .. MAX32 read as MAX32, which the tech parser refuses as too many.
uint32 readCount(cchar* text)
{
    errno = 0;
    long long value = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || value < 0 || value > static_cast<long long>(MAX32)) {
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
            coef.t_ = readReal(arg + 2);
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
    if (info.checkViaZones(zone) != FdmInfo::VIA_OK) {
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
