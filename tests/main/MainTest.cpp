// The entry point's own forms: command lines without both files, the
// version line;
// and how a run ends when the machine's memory runs out, and the
// address-space limit it takes.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "main/MainMemory.h"
#include "tests/main/TarvexNets.h"
#include "tests/main/TarvexRun.h"

// AddressSanitizer maps terabytes of shadow memory at start, so a sanitized
// tarvex cannot even start under a small address-space limit.
#if defined(__SANITIZE_ADDRESS__)
#define TARVEX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVEX_TEST_ASAN 1
#endif
#endif

namespace {

#ifdef TARVEX_TEST_ASAN
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

TEST(MainTest, CommandLinesWithoutBothFilesPrintTheUsageAndFail)
{
    // a file that exists, so that a lone operand is refused for what is
    // missing and not because it cannot be read
    TarvexDir dir;
    const std::string tech = dir.write("tech.txt", TECH_VIA_FIELD);
    const std::string usage = "-E-: Usage: tarvex tech-file net-polygon-file [options]\n";
    const std::string version = "Ridida vuv I version 2017.10.06\n";
    struct Case {
        std::vector<std::string> args;
        const std::string& out;
        int status;
    };
    const Case cases[] = {
        {{}, usage, 1},
        {{tech}, usage, 1},          // the net polygon file forgotten
        {{"net.txt"}, usage, 1},
        {{"-t"}, usage, 1},
        {{"-t25"}, usage, 1},
        {{"-x"}, usage, 1},
        {{"-g"}, usage, 1},
        {{"-v2"}, usage, 1},
        {{""}, usage, 1},            // an empty variable
        {{"-v"}, version, 0},
    };
    for (const Case& c : cases) {
        std::string line = "tarvex";
        for (const std::string& a : c.args) {
            line += " '" + a + "'";
        }
        const TarvexResult r = runTarvex(c.args);
        EXPECT_EQ(c.out, r.out) << line;
        EXPECT_EQ(c.status, r.status) << line;
        EXPECT_EQ("", r.err) << line;
    }
}

TEST(MainTest, VersionLineThatCannotBeWrittenIsReportedOnStandardError)
{
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full to write to";
    }
    TarvexSetting full;
    full.outPath = "/dev/full";
    const TarvexResult r = runTarvex({"-v"}, full);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("-E-: Unable to write standard output.\n", r.err);

    // a command line without both files fails whether or not its usage
    // line gets out
    const TarvexResult usage = runTarvex({"-t"}, full);
    EXPECT_EQ(1, usage.status);
}

TEST(MainTest, RunOutOfMemoryEndsWithOneInputErrorLine)
{
    if (SANITIZED) {
        GTEST_SKIP() << "AddressSanitizer build: its shadow memory does not fit under an "
                        "address-space limit, so out-of-memory runs are tested without it";
    }
    TarvexDir dir;
    const std::string tech = dir.write("tech.txt", TECH_VIA_FIELD);
    const std::string net = dir.write("net.txt", viaField(12));
    const TarvexResult unlimited = runTarvex({tech, net});
    ASSERT_EQ(0, unlimited.status);
    ASSERT_EQ(0u, unlimited.out.find("res="));

    // from just above what the program's libraries take up to room for the
    // whole run (about 20 MiB: the via clots hold only the cells under a
    // cut), the allocation that fails moves through the arena's pages, the
    // block matrix and the zone matrices; every run ends with its result or
    // with the message, never by a signal
    const std::string msg = "-E-: Not enough memory for this net, please reset the coefficients.\n";
    int refused = 0;
    int solved = 0;
    for (rlim_t mib : {6, 8, 10, 12, 16, 20, 24, 32, 1024}) {
        const TarvexResult r = runTarvex({tech, net}, mib << 20);
        if (r.status == 0) {
            EXPECT_EQ(unlimited.out, r.out) << mib << " MiB";
            ++solved;
        } else {
            EXPECT_EQ(1, r.status) << mib << " MiB";
            EXPECT_EQ(msg, r.out) << mib << " MiB";
            ++refused;
        }
    }
    EXPECT_GE(refused, 4);
    EXPECT_GE(solved, 1);
}

TEST(MainTest, SampleNetsRunInTheAddressSpaceOfASmallContainer)
{
    if (SANITIZED) {
        GTEST_SKIP() << "AddressSanitizer build: no small address-space limit";
    }
    // 12 MiB is what a run takes in a container limited to 16 MiB; a net
    // file far larger than the net needs (blank lines) still fits in its
    // own size
    const std::string src = TARVEX_SOURCE_DIR;
    const std::string tech = src + "/examples/tech.txt";
    TarvexDir dir;
    const std::string padded = dir.write("padded.txt", "M1 (0,0)(1000,0)(1000,100)(0,100)\n"
                                                       "PORT M1 (0,0)(0,100)\n"
                                                       "PORT M1 (1000,0)(1000,100)\n"
                                                       + std::string(4 << 20, '\n'));
    const struct {
        std::string net;
        rlim_t mib;
        const char* out;
    } cases[] = {
        {src + "/examples/wire.txt", 12, "res=1\n"},
        {src + "/examples/ell.txt", 12, "res=1.84415\n"},
        {src + "/examples/via.txt", 12, "res=5.84355\n"},
        {src + "/examples/via.txt", 16, "res=5.84355\n"},
        {padded, 16, "res=1\n"},
    };
    for (const auto& c : cases) {
        const TarvexResult r = runTarvex({tech, c.net}, c.mib << 20);
        EXPECT_EQ(0, r.status) << c.net << " " << c.mib;
        EXPECT_EQ(c.out, r.out) << c.net << " " << c.mib;
    }
}

// The address-space limits (soft, hard) of a run started under the given
// limits, read from /proc while the run waits for its net polygon file,
// a FIFO; the run then gets net and its result line comes back in out.
// {0, 0} when the limits could not be read.
std::pair<uint64_t, uint64_t> limitsOfRun(rlim_t soft, rlim_t hard, const std::string& net,
                                          std::string& out)
{
    TarvexDir dir;
    const std::string tech = dir.write("tech.txt", TECH_VIA_FIELD);
    const std::string fifo = dir.path_("net.fifo");
    const std::string result = dir.path_("out.txt");
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        ADD_FAILURE() << "mkfifo failed";
        return {0, 0};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(result.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        struct rlimit limit;
        limit.rlim_cur = soft;
        limit.rlim_max = hard;
        if (fd < 0 || dup2(fd, 1) < 0 || setrlimit(RLIMIT_AS, &limit) != 0) {
            _exit(126);
        }
        execl(TARVEX_BINARY, TARVEX_BINARY, tech.c_str(), fifo.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    // the run opens its net file after its start-up: once the FIFO has a
    // reader, the limits are those the run set itself
    int fd = -1;
    int wstatus = 0;
    bool ended = false;
    for (int tries = 0; tries < 3000 && fd < 0 && !ended; ++tries) {
        fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) {
            ended = waitpid(pid, &wstatus, WNOHANG) == pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::pair<uint64_t, uint64_t> limits{0, 0};
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 17, "Max address space") == 0) {
            std::istringstream words(line.substr(17));
            std::string s;
            std::string h;
            words >> s >> h;
            limits.first = s == "unlimited" ? MainMemory::NO_LIMIT : std::stoull(s);
            limits.second = h == "unlimited" ? MainMemory::NO_LIMIT : std::stoull(h);
        }
    }
    if (fd >= 0) {
        fcntl(fd, F_SETFL, 0);
        EXPECT_EQ(static_cast<ssize_t>(net.size()), write(fd, net.data(), net.size()));
        close(fd);
    } else {
        ADD_FAILURE() << "the run never opened its net polygon file";
        if (!ended) {
            kill(pid, SIGKILL);
        }
    }
    if (!ended) {
        waitpid(pid, &wstatus, 0);
    }
    out = TarvexDir::read(result);
    return limits;
}

TEST(MainTest, RunTakesThreeQuartersOfTheMachineUnlessItsLimitIsLower)
{
    const uint64_t physical = static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES))
                              * static_cast<uint64_t>(sysconf(_SC_PAGE_SIZE));
    struct rlimit own;
    ASSERT_EQ(0, getrlimit(RLIMIT_AS, &own));
    if (own.rlim_max != RLIM_INFINITY) {
        GTEST_SKIP() << "the test runs under a hard address-space limit";
    }
    TarvexDir dir;
    const std::string net = viaField(2);
    const std::string expected = runTarvex({dir.write("tech.txt", TECH_VIA_FIELD),
                                            dir.write("net.txt", net)}).out;
    ASSERT_EQ(0u, expected.find("res="));

    // unlimited: a share of the machine below nine tenths of it, the hard
    // limit left open (a group limit can only make the share smaller)
    std::string out;
    std::pair<uint64_t, uint64_t> limits = limitsOfRun(RLIM_INFINITY, RLIM_INFINITY, net, out);
    EXPECT_EQ(expected, out);
    EXPECT_EQ(MainMemory::NO_LIMIT, limits.second);
    if (SANITIZED) {
        // the sanitizer's shadow memory needs the address space open
        EXPECT_EQ(MainMemory::NO_LIMIT, limits.first);
        return;
    }
    EXPECT_GT(limits.first, 0u);
    EXPECT_LE(limits.first, physical / 4 * 3);

    // above the machine: the same share, the hard limit kept
    const uint64_t share = limits.first;
    limits = limitsOfRun(2 * physical, 2 * physical, net, out);
    EXPECT_EQ(expected, out);
    EXPECT_EQ(share, limits.first);
    EXPECT_EQ(2 * physical, limits.second);

    // a lower limit of the user's is kept
    const uint64_t low = static_cast<uint64_t>(1) << 30;
    limits = limitsOfRun(low, RLIM_INFINITY, net, out);
    EXPECT_EQ(expected, out);
    EXPECT_EQ(low, limits.first);
    EXPECT_EQ(MainMemory::NO_LIMIT, limits.second);
}

} // namespace
