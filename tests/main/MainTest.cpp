// The entry point's own forms: command lines without both files, the
// version line;
// and how a run ends when the machine's memory runs out.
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

    // from below the file reader's first buffer (64 MiB) up to room for the
    // whole run (a few MiB more: the via clots hold only the cells under a
    // cut), the allocation that fails moves from the reader through the
    // block matrix and the zone matrices to the arena; every run ends with
    // its result or with the message, never by a signal
    const std::string msg = "-E-: Not enough memory for this net, please reset the coefficients.\n";
    int refused = 0;
    int solved = 0;
    for (rlim_t mib : {16, 32, 48, 56, 64, 72, 112, 1024}) {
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

} // namespace
