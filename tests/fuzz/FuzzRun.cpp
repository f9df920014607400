// One stage per fuzz input, in process or in a forked child: scratch files,
// the redirected exit, the captured standard output, the shared coverage
// counters of the child, the leak check of the child's normal path and the
// verdict on how the run ended.
//
// Workspace: one memory file for the run's standard output, one scratch
// directory and, in child mode, one shared mapping as large as the coverage
// counter section.
#include "tests/fuzz/FuzzRun.h"

#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

// The inline 8-bit counters of every instrumented object: the linker names
// the bounds of their section.
extern "C" {
extern uint8_t __start___sancov_cntrs[] __attribute__((weak, visibility("hidden")));
extern uint8_t __stop___sancov_cntrs[] __attribute__((weak, visibility("hidden")));

// exit() as the C library defines it; calls of exit() from the program are
// linked to __wrap_exit (-Wl,--wrap=exit).
[[noreturn]] void __real_exit(int status);
[[noreturn]] void __wrap_exit(int status);

}

namespace {

// Exit statuses of the child besides 0 and 1 that the harness itself uses.
constexpr int BROKEN_INVARIANT = 86;
constexpr int LEAK = 87;

// Thrown by the redirected exit() while a stage runs in process.
struct ExitRequest {
    int status;
};

bool inRun = false;          // a stage runs in this process
bool inChild = false;        // this process is a child running a stage
bool counting = false;       // count allocations of the stage
size_t numMalloc = 0;
size_t numFree = 0;

uint8_t* sharedCounters = nullptr; // counters handed from child to parent
size_t numCounters = 0;
int outFd = -1;                    // standard output of the stage
std::string scratchDir;

void mallocHook(const volatile void*, size_t)
{
    if (counting) {
        ++numMalloc;
    }
}

void freeHook(const volatile void*)
{
    if (counting) {
        ++numFree;
    }
}

void removeScratch()
{
    if (inChild || scratchDir.empty()) {
        return;
    }
    if (DIR* dir = opendir(scratchDir.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                unlink((scratchDir + "/" + entry->d_name).c_str());
            }
        }
        closedir(dir);
    }
    rmdir(scratchDir.c_str());
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "tarvex-fuzz: %s\n", what);
    std::abort();
}

// One-time set-up of the parent: scratch directory, output file, shared
// counters, allocation hooks.
void setUp()
{
    if (outFd >= 0) {
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp")
                          + "/tarvex-fuzz.XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) {
        fail("cannot make the scratch directory");
    }
    scratchDir = pattern;
    std::atexit(removeScratch);

    outFd = memfd_create("tarvex-fuzz-stdout", 0);
    if (outFd < 0) {
        fail("cannot make the output file");
    }

    if (__start___sancov_cntrs != nullptr && __stop___sancov_cntrs > __start___sancov_cntrs) {
        numCounters = static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
        void* shared = mmap(nullptr, numCounters, PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) {
            fail("cannot map the shared counters");
        }
        sharedCounters = static_cast<uint8_t*>(shared);
    }
    __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook);
}

// The child's end: flush what the stage printed, hand over the counters.
[[noreturn]] void endChild(int status)
{
    counting = false;
    std::cout.flush();
    std::fflush(stdout);
    if (sharedCounters != nullptr) {
        std::memcpy(sharedCounters, __start___sancov_cntrs, numCounters);
    }
    _exit(status);
}

long rssMb(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) {
        return 0;
    }
    long size = 0;
    long resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return n == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024 : 0;
}

// Waits for the child, checking its memory now and then; kills it and
// reports a finding past the limit.
int waitChild(pid_t pid)
{
    static const long limitMb = [] {
        const char* s = std::getenv("TARVEX_FUZZ_RSS_MB");
        return s != nullptr ? std::atol(s) : 2048L;
    }();
    long pauseNs = 20000;
    long waitedNs = 0;
    long nextCheckNs = 100000000; // first look at the memory after 0.1 s
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            return status;
        }
        if (r < 0 && errno != EINTR) {
            fail("waitpid failed");
        }
        const timespec pause = {0, pauseNs};
        nanosleep(&pause, nullptr);
        waitedNs += pauseNs;
        pauseNs = pauseNs < 5000000 ? 2 * pauseNs : pauseNs;
        if (waitedNs >= nextCheckNs) {
            nextCheckNs = waitedNs + 50000000;
            const long mb = rssMb(pid);
            if (mb > limitMb) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                std::fprintf(stderr, "tarvex-fuzz: finding: the run uses %ld MB, more than %ld MB\n",
                             mb, limitMb);
                std::abort();
            }
        }
    }
}

std::string readOutput()
{
    struct stat st;
    if (fstat(outFd, &st) != 0) {
        fail("cannot stat the output file");
    }
    const size_t n = static_cast<size_t>(st.st_size < 65536 ? st.st_size : 65536);
    std::string out(n, '\0');
    const ssize_t got = pread(outFd, &out[0], n, 0);
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return out;
}

// Whether out is exactly one line that begins with prefix.
bool isOneLine(const std::string& out, const char* prefix)
{
    const size_t len = std::strlen(prefix);
    return out.size() > len && out.compare(0, len, prefix) == 0
           && out.find('\n') == out.size() - 1;
}

// Empty when the result line holds a resistance the run may print: a number
// that is not NaN and not negative; infinity only when allowed.
std::string checkResult(const std::string& out)
{
    if (!isOneLine(out, "res=")) {
        return "status 0 without exactly one result line";
    }
    const std::string text = out.substr(4, out.size() - 5);
    char* end = nullptr;
    const double r = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) {
        return "the result is no number";
    }
    if (std::isnan(r)) {
        return "the result is NaN";
    }
    if (std::signbit(r)) {
        return "the result is negative";
    }
    static const bool strictInf = std::getenv("TARVEX_FUZZ_NO_INF") != nullptr;
    if (std::isinf(r) && strictInf) {
        return "the result is infinite";
    }
    return std::string();
}

} // namespace

extern "C" void __wrap_exit(int status)
{
    if (inRun) {
        throw ExitRequest{status};
    }
    if (inChild) {
        endChild(status);
    }
    __real_exit(status);
}

namespace fuzz {

std::string writeScratch(const char* name, const uint8_t* data, size_t size)
{
    setUp();
    const std::string path = scratchDir + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        fail("cannot write a scratch file");
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            fail("cannot write a scratch file");
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    return path;
}

} // namespace fuzz

namespace {

// In a forked child: returns the child's wait status; the child's
// counters become this process's.
int runInChild(const char* (*stage)(void*), void* arg)
{
    const pid_t pid = fork();
    if (pid < 0) {
        fail("fork failed");
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL); // no orphan when the parent times out
        dup2(outFd, STDOUT_FILENO);
        inChild = true;
        numMalloc = 0;
        numFree = 0;
        counting = true;
        const char* broken = stage(arg);
        counting = false;
        if (broken != nullptr) {
            std::fprintf(stderr, "tarvex-fuzz: broken invariant: %s\n", broken);
            endChild(BROKEN_INVARIANT);
        }
        if (numMalloc != numFree && __lsan_do_recoverable_leak_check() != 0) {
            endChild(LEAK);
        }
        endChild(0);
    }

    const int status = waitChild(pid);
    if (sharedCounters != nullptr) {
        std::memcpy(__start___sancov_cntrs, sharedCounters, numCounters);
    }
    return status;
}

// In this process, standard output sent to the memory file for the time of
// the stage: returns a wait status as a child's would be.
int runInProcess(const char* (*stage)(void*), void* arg)
{
    const int savedOut = dup(STDOUT_FILENO);
    if (savedOut < 0 || dup2(outFd, STDOUT_FILENO) < 0) {
        fail("cannot redirect standard output");
    }
    int exitStatus = 0;
    const char* broken = nullptr;
    inRun = true;
    try {
        broken = stage(arg);
    } catch (const ExitRequest& request) {
        exitStatus = request.status;
    }
    inRun = false;
    std::cout.flush();
    std::fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);
    close(savedOut);

    if (broken != nullptr) {
        std::fprintf(stderr, "tarvex-fuzz: broken invariant: %s\n", broken);
        exitStatus = BROKEN_INVARIANT;
    }
    return (exitStatus & 0xff) << 8; // as W_EXITCODE(exitStatus, 0)
}

} // namespace

namespace fuzz {

void runStage(const char* (*stage)(void*), void* arg, Output output)
{
    static const bool inChildMode = [] {
        const char* s = std::getenv("TARVEX_FUZZ_FORK");
        return s != nullptr && s[0] == '1';
    }();
    setUp();
    if (ftruncate(outFd, 0) != 0 || lseek(outFd, 0, SEEK_SET) != 0) {
        fail("cannot reset the output file");
    }
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);

    const int status = inChildMode ? runInChild(stage, arg) : runInProcess(stage, arg);

    // the verdict
    const std::string out = readOutput();
    std::string finding;
    if (WIFSIGNALED(status)) {
        finding = "the run ended by signal " + std::to_string(WTERMSIG(status));
    } else if (!WIFEXITED(status)) {
        finding = "the run ended in an unknown way";
    } else if (WEXITSTATUS(status) == 1) {
        if (!isOneLine(out, "-E-: ")) {
            finding = "status 1 without exactly one \"-E-: \" line";
        }
    } else if (WEXITSTATUS(status) == 0) {
        if (output == Output::NONE && !out.empty()) {
            finding = "the stage printed on standard output";
        } else if (output == Output::RESULT_LINE) {
            finding = checkResult(out);
        }
    } else if (WEXITSTATUS(status) == BROKEN_INVARIANT) {
        finding = "a broken invariant (see above)";
    } else if (WEXITSTATUS(status) == LEAK) {
        finding = "a leak (see above)";
    } else {
        finding = "the run ended with status " + std::to_string(WEXITSTATUS(status))
                  + " (a sanitizer or libFuzzer report above, if any)";
    }
    if (!finding.empty()) {
        std::fprintf(stderr, "tarvex-fuzz: finding: %s\n--- standard output of the run ---\n%s\n---\n",
                     finding.c_str(), out.c_str());
        std::abort();
    }
}

} // namespace fuzz
