// Entry point of tarvex: one process computes the resistance of one net.
//
//   tarvex tech-file net-polygon-file [options]   one run
//   tarvex -v                                     the version line
#include <sys/resource.h>

#include <cstring>
#include <iostream>

#include "main/MainExtract.h"

int main(int argc, char** argv)
{
    // no core file, whatever the run meets
    struct rlimit noCore;
    noCore.rlim_cur = 0;
    noCore.rlim_max = 0;
    setrlimit(RLIMIT_CORE, &noCore);

    if (argc > 2) {
        MainExtract::calcRididaVuvIes(argc, argv);
        return 0;
    }
    if (argc == 2) {
        if (std::strcmp(argv[1], "-t") == 0) {
            return 0;
        }
        if (std::strcmp(argv[1], "-v") == 0) {
            std::cout << "Ridida vuv I version 2017.10.06" << std::endl;
        }
    }
    return 0;
}
