// Prints the port-to-port conductance of one net as a hexadecimal float, to
// the last bit, so that two builds can be compared net by net where the
// printed six digits of the resistance would hide a change.
//
//   hexconductance tech-file net-polygon-file [options]
//
// The options are those of tarvex (the run is tarvex's own, up to the
// printing). Input errors end the run as they end a tarvex run: the
// message on standard output, status 1.
#include <cstdio>

#include "main/MainExtract.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::printf("usage: hexconductance tech-file net-polygon-file [options]\n");
        return 1;
    }
    const double g = MainExtract::solveNet(argc, argv);
    std::printf("g=%a res=%g\n", g, 1.0 / g);
    return 0;
}
