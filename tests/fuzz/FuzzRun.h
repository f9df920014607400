// FuzzRun: runs one stage of tarvex on one fuzz input and judges how the
// run ended.
//
// An input error ends tarvex through exit(1) from deep inside a stage.
// libFuzzer would take that exit for a finding, so the calls of exit() are
// redirected at link time (-Wl,--wrap=exit) to this harness, which has two
// ways to run a stage:
//   - in process (the default): the redirected exit() throws, the stage's
//     objects are destroyed on the way out and the harness catches it. The
//     run keeps libFuzzer's coverage, comparison tracing and per-input
//     leak check, and costs well under a millisecond.
//   - in a forked child (TARVEX_FUZZ_FORK=1): the child runs the stage,
//     ends through _exit after copying its coverage counters into memory
//     shared with the parent, and the parent judges its end. This is the
//     command's own way to end, without unwinding; it is slower (a fork of
//     a sanitized process costs some 40 ms here), and serves to confirm a
//     finding. Leaks are checked on the normal path only, as an input
//     error leaves the run's objects alone on purpose.
// Standard output of the stage goes to a memory file during the run.
// Fine: status 1 with exactly one line beginning "-E-: " on standard
// output; status 0 with the output the stage expects (nothing, or for the
// whole run one line "res=" and a number that is neither NaN nor negative).
// Everything else is a finding: a signal (a failed assertion aborts), a
// sanitizer report, another exit status, other output, a leak, a broken
// invariant the stage reports, a hang (libFuzzer's -timeout), too much
// memory. On a finding the harness aborts, and libFuzzer saves the input.
//
// Environment: TARVEX_FUZZ_FORK=1, the child mode; TARVEX_FUZZ_RSS_MB, the
// child's memory limit (default 2048); TARVEX_FUZZ_NO_INF, also refuse an
// infinite resistance.
#ifndef TESTS_FUZZ_FUZZRUN_H
#define TESTS_FUZZ_FUZZRUN_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// What standard output must hold after a run that ends with status 0.
enum class Output {
    NONE,       // a stage that prints nothing
    RESULT_LINE // the whole run: one line "res=<number>"
};

// Writes size bytes to the file name in this process's scratch directory
// (mkdtemp under $TMPDIR or /tmp) and returns its path. The directory is
// removed when the process exits normally.
std::string writeScratch(const char* name, const uint8_t* data, size_t size);

// Runs stage(arg) and checks its end as described above; aborts the
// process with a description on standard error on a finding. The stage
// returns null, or the text of an invariant it found broken (a finding).
void runStage(const char* (*stage)(void*), void* arg, Output output);

} // namespace fuzz

#endif
