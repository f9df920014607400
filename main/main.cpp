// Entry point of tarvex: one process computes the resistance of one net.
//
//   tarvex tech-file net-polygon-file [options]   one run
//   tarvex -v                                     the version line
// Any other command line without both files prints the usage line as an
// input error, with status 1.
// A result or version line that cannot be written ends the run with a
// message on standard error and status 1.
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <new>

#include "main/MainExtract.h"
#include "parser/PsrError.h"

int main(int argc, char** argv)
{
    // every allocation of the run goes through operator new: when the
    // machine cannot serve one, the run ends with an input-error line and
    // status 1 instead of an uncaught exception and an abort
    std::set_new_handler(PsrError::printNoMemory);

    // no core file, whatever the run meets
    struct rlimit noCore;
    noCore.rlim_cur = 0;
    noCore.rlim_max = 0;
    setrlimit(RLIMIT_CORE, &noCore);

    // a file-size limit must not kill the run: a write beyond it then
    // fails (EFBIG), and the grid file or the result line is reported as
    // not written, with status 1
    std::signal(SIGXFSZ, SIG_IGN);

    if (argc > 2) {
        MainExtract::calcRididaVuvIes(argc, argv);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "-v") == 0) {
        std::cout << "Ridida vuv I version 2017.10.06" << '\n';
        MainExtract::finishOutput();
        return 0;
    }

    // without both files there is no net to run: a lost operand must not
    // read as success to the script that called us
    PsrError::print(PsrError::USAGE);
}
