// Entry point of tarvex: one process computes the resistance of one net.
//
//   tarvex tech-file net-polygon-file [options]   one run
//   tarvex -v                                     the version line
// Any other command line without both files prints the usage line as an
// input error, with status 1.
// A result or version line that cannot be written ends the run with a
// message on standard error and status 1.
// Without an address-space limit, or with one above the machine's memory,
// the process takes three quarters of the machine's memory as its limit
// (MainMemory), so that a net too large for the machine ends with the
// out-of-memory line.
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <new>

#include "main/MainExtract.h"
#include "main/MainMemory.h"
#include "parser/PsrError.h"

// AddressSanitizer (and the thread and memory sanitizers) reserve terabytes
// of address space for their shadow memory: under an address-space limit a
// sanitized tarvex could not allocate at all, so such builds run without one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARVEX_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) \
    || __has_feature(memory_sanitizer)
#define TARVEX_SHADOW_MEMORY 1
#endif
#endif

namespace {

// Limits the address space of the run to what the machine can give it
// (MainMemory::limitFor), so that a net too large for the machine reaches
// the new-handler and its input-error line before the kernel runs out of
// memory and kills the process, or another one. Only the soft limit is
// lowered; a failed request leaves the limit as it was.
void limitAddressSpace()
{
#ifndef TARVEX_SHADOW_MEMORY
    struct rlimit as;
    if (getrlimit(RLIMIT_AS, &as) != 0) {
        return;
    }
    const uint64_t soft = as.rlim_cur == RLIM_INFINITY ? MainMemory::NO_LIMIT : as.rlim_cur;
    const uint64_t hard = as.rlim_max == RLIM_INFINITY ? MainMemory::NO_LIMIT : as.rlim_max;
    const uint64_t limit = MainMemory::limitFor(soft, hard, MainMemory::physicalMemory(),
                                                MainMemory::groupLimit(""));
    if (limit != soft) {
        as.rlim_cur = static_cast<rlim_t>(limit);
        setrlimit(RLIMIT_AS, &as);
    }
#endif
}

} // namespace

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

    // a net that outgrows the machine ends with the out-of-memory line
    limitAddressSpace();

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
