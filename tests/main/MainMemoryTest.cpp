// The address-space limit a run takes: the rule on given limits and memory
// sizes, the parsing of limit files and of /proc/self/cgroup, and the walk
// over the control groups, on fixture trees written here (never on the
// machine's own files).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "main/MainMemory.h"

namespace {

// One gibibyte, 2^30 bytes; the sizes in the tables below are multiples of it.
constexpr uint64_t GIB = static_cast<uint64_t>(1) << 30;
// The unlimited value. The parse cases below show it is 2^64 - 1, and "max" and any larger number
// also map to it.
constexpr uint64_t NONE = MainMemory::NO_LIMIT;
// what cgroup v1 reports for a group without a limit
constexpr uint64_t V1_UNLIMITED = 9223372036854771712ull;

// Each case shows the rule. The machine is the physical memory, or the group limit when that is
// nonzero and below it. A soft limit above the machine, or unlimited, becomes three quarters of
// the machine, clamped to hard. Any other soft limit, or any limit when physical is 0, comes back
// unchanged. Example: physical 16 GiB with group 8 GiB gives a machine of 8 GiB, so soft 10 GiB
// becomes 6 GiB.
TEST(MainMemoryTest, LimitForTakesThreeQuartersOfTheMachineWhenUnlimitedOrAbove)
{
    // The current soft and hard address-space limits, the physical memory, the group limit (0 when
    // none was read) and the expected result.
    struct Case {
        uint64_t soft;
        uint64_t hard;
        uint64_t physical;
        uint64_t container;
        uint64_t limit;
        const char* what;
    };
    // The share is the exact floor of three quarters: 1001 gives 750 and 3 gives 2, not 3 / 4 * 3
    // = 0. For 2^64 - 2 the share is 3 * 2^62 - 2, which must be formed without overflowing 64
    // bits.
    const Case cases[] = {
        {NONE, NONE, 16 * GIB, 0, 12 * GIB, "no limit, no group limit read"},
        {NONE, NONE, 16 * GIB, NONE, 12 * GIB, "no limit, group without limit"},
        {NONE, NONE, 16 * GIB, V1_UNLIMITED, 12 * GIB, "v1's unlimited value"},
        {NONE, NONE, 16 * GIB, 64 * GIB, 12 * GIB, "group limit above physical"},
        {NONE, NONE, 16 * GIB, 8 * GIB, 6 * GIB, "group limit below physical"},
        {32 * GIB, NONE, 16 * GIB, 0, 12 * GIB, "limit above the machine"},
        {32 * GIB, 32 * GIB, 16 * GIB, 0, 12 * GIB, "hard limit above the machine too"},
        {16 * GIB + 1, NONE, 16 * GIB, 0, 12 * GIB, "one byte above the machine"},
        {16 * GIB, NONE, 16 * GIB, 0, 16 * GIB, "limit equal to the machine kept"},
        {14 * GIB, NONE, 16 * GIB, 0, 14 * GIB, "limit between share and machine kept"},
        {4 * GIB, 4 * GIB, 16 * GIB, 0, 4 * GIB, "limit below kept"},
        {0, 0, 16 * GIB, 0, 0, "limit of 0 kept"},
        {10 * GIB, NONE, 16 * GIB, 8 * GIB, 6 * GIB, "below physical, above group limit"},
        {8 * GIB, NONE, 16 * GIB, 8 * GIB, 8 * GIB, "equal to the group limit kept"},
        {NONE, NONE, 0, 0, NONE, "physical unknown: unlimited stays"},
        {32 * GIB, NONE, 0, 0, 32 * GIB, "physical unknown: limit stays"},
        {NONE, NONE, 0, 8 * GIB, NONE, "physical unknown, group limit known"},
        // soft never exceeds hard in a process; the share is still
        // clamped to hard so the request can never be refused
        {NONE, 10 * GIB, 16 * GIB, 0, 10 * GIB, "hard limit below the share"},
        {NONE, 12 * GIB, 16 * GIB, 0, 12 * GIB, "hard limit equal to the share"},
        {NONE, NONE, 1001, 0, 750, "three quarters rounded down"},
        {NONE, NONE, 3, 0, 2, "tiny machine"},
        {NONE, NONE, NONE - 1, 0, NONE / 4 * 3 + 1, "largest size, no overflow"},
    };
    // The description streamed after each check names the failing case.
    for (const Case& c : cases) {
        EXPECT_EQ(c.limit, MainMemory::limitFor(c.soft, c.hard, c.physical, c.container))
            << c.what;
    }
}

// Checks against an independent model of the rule rather than against listed answers. Only the
// soft limit and the group limit vary, and hard stays unlimited so no clamp to hard applies.
TEST(MainMemoryTest, LimitForNeverRaisesTheLimitAndKeepsItUnderTheMachine)
{
    // over a grid of sizes around the machine's: the result is at most the
    // current limit and at most the machine's memory, and a limit at or
    // below the machine's memory is returned unchanged
    const uint64_t physical = 24 * GIB;
    // Sizes one byte either side of 18 GiB (three quarters of 24 GiB) and of 24 GiB, plus v1's
    // unlimited value and NONE. Both serve as soft limits and as group limits.
    const uint64_t sizes[] = {0, 1, GIB, 18 * GIB - 1, 18 * GIB, 18 * GIB + 1, 24 * GIB - 1,
                              24 * GIB, 24 * GIB + 1, 1024 * GIB, V1_UNLIMITED, NONE};
    for (uint64_t soft : sizes) {
        for (uint64_t container : sizes) {
            const uint64_t limit = MainMemory::limitFor(soft, NONE, physical, container);
            // The model's machine: a group limit counts only when it is nonzero and below the
            // physical memory, so 0 or an oversized group limit leaves the physical memory.
            const uint64_t machine =
                container != 0 && container < physical ? container : physical;
            EXPECT_LE(limit, soft) << soft << " " << container;
            EXPECT_LE(limit, machine) << soft << " " << container;
            // A limit at or below the machine must come back exactly, which covers soft 0 and soft
            // equal to the machine.
            if (soft <= machine) {
                EXPECT_EQ(soft, limit) << soft << " " << container;
            }
        }
    }
}

// Only digits count, optionally followed by blanks or line ends, or the word max. Numbers at or
// above 2^64 saturate to NONE. Everything else gives 0, including empty text, a sign, a leading
// blank, a unit, "maximum" and 0 itself, so callers can read 0 as "no usable limit".
TEST(MainMemoryTest, ParseLimitReadsDigitsOrMax)
{
    struct Case {
        const char* text;
        uint64_t value;
    };
    const Case cases[] = {
        {"8589934592\n", 8 * GIB},
        {"8589934592", 8 * GIB},                 // no line end
        {"8589934592  \n\n", 8 * GIB},           // trailing blanks
        {"9223372036854771712\n", V1_UNLIMITED},
        {"18446744073709551615\n", NONE},        // 2^64 - 1 itself
        {"18446744073709551616\n", NONE},        // 2^64: saturates
        {"99999999999999999999999\n", NONE},
        {"max\n", NONE},
        {"max", NONE},
        {"", 0},
        {"\n", 0},
        {"-1\n", 0},
        {" 4096\n", 0},                          // no leading blank in these files
        {"4096 bytes\n", 0},
        {"12G\n", 0},
        {"maximum\n", 0},
        {"0\n", 0},                              // no group runs under 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, MainMemory::parseLimit(c.text)) << "'" << c.text << "'";
    }
}

// For v1 the memory group is the line whose comma-separated controller list holds exactly
// "memory". For v2 it is the line "0::" followed by an absolute path. Everything after the second
// colon is the path, so colons inside it are kept. An empty string means none was found.
TEST(MainMemoryTest, GroupPathFindsTheMemoryGroupOfEachVersion)
{
    const std::string v1 =
        "9:name=systemd:/\n"
        "5:devices:/\n"
        "4:memory:/process_api/69f938\n"
        "1:cpu:/\n"
        "0::/\n";
    // A v2-only file has just the unified line, so a v1 lookup on it finds nothing.
    const std::string v2 = "0::/user.slice/user-1000.slice/session-3.scope\n";
    struct Case {
        std::string text;
        bool v2;
        std::string path;
    };
    const Case cases[] = {
        {v1, false, "/process_api/69f938"},
        {v1, true, "/"},
        {v2, true, "/user.slice/user-1000.slice/session-3.scope"},
        {v2, false, ""},
        {"3:cpu,memory,pids:/job/7\n", false, "/job/7"},          // co-mounted controllers
        {"3:memoryx:/a\n2:xmemory:/b\n", false, ""},              // names only alike
        {"3:name=memory:/a\n", false, ""},
        {"0:cpu:/a\n", true, ""},                                 // v2 has no controllers
        {"1::/a\n", true, ""},                                    // nor an id other than 0
        {"0::/a:b\n", true, "/a:b"},                              // a colon in the path
        {"0::a/b\n", true, ""},                                   // not absolute
        {"0::\n", true, ""},
        {"garbage\n0::/ok", true, "/ok"},                         // last line without its end
        {"", true, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.path, MainMemory::groupPath(c.text, c.v2)) << c.text;
    }
}

// A scratch tree standing for the root of a machine: /proc/self/cgroup and
// the control-group files below it. Removed with everything in it.
class FakeRoot {
public:
    // mkdtemp rewrites its argument in place, so the template is copied into a writable
    // NUL-terminated buffer. If mkdtemp fails, the test is marked failed and root_ stays empty,
    // which the destructor then skips.
    FakeRoot()
    {
        std::string tmpl = testing::TempDir() + "memrootXXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        const char* d = mkdtemp(buf.data());
        EXPECT_NE(nullptr, d);
        root_ = d != nullptr ? d : "";
    }
    ~FakeRoot()
    {
        if (!root_.empty()) {
            removeTree(root_);
        }
    }

    // Writes text into the file at path (absolute, as on the machine),
    // creating its directories.
    void write(const std::string& path, const std::string& text)
    {
        // Each slash after the first one marks a directory to create under root_. For
        // "/sys/fs/cgroup/memory.max" these are root_/sys, root_/sys/fs and root_/sys/fs/cgroup.
        // mkdir failures, such as a directory that already exists, are ignored so cases can share
        // directories.
        std::string dir = root_;
        size_t from = 1;
        for (size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
            dir = root_ + path.substr(0, slash);
            mkdir(dir.c_str(), 0755);
        }
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before groupLimit reads it.
        std::ofstream(root_ + path, std::ios::binary) << text;
    }

    const std::string& root() const { return root_; }

private:
    // Depth-first removal. Anything opendir cannot open is treated as a file and removed. A
    // directory is removed only after its entries and its own handle are closed.
    static void removeTree(const std::string& path)
    {
        if (DIR* d = opendir(path.c_str())) {
            while (const dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") {
                    removeTree(path + "/" + n);
                }
            }
            closedir(d);
            rmdir(path.c_str());
        } else {
            std::remove(path.c_str());
        }
    }

    std::string root_;
};

// groupLimit reads proc/self/cgroup under the given root. It walks each memory group from the
// process's own directory up to its hierarchy's root and takes the smallest readable limit.
// Unreadable files are passed over, and 0 comes back when no limit is read at all. v1's huge value
// comes back raw, and limitFor later ignores it because it exceeds the machine.
TEST(MainMemoryTest, GroupLimitTakesTheSmallestLimitOnTheWayUp)
{
    struct File {
        std::string path;
        std::string text;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        uint64_t limit;
    };
    // Where each hierarchy is mounted under the root, and the limit file each one holds.
    const std::string V1 = "/sys/fs/cgroup/memory";
    const std::string V1_FILE = "/memory.limit_in_bytes";
    const std::string V2 = "/sys/fs/cgroup";
    const std::string V2_FILE = "/memory.max";
    // In a hybrid layout the v2 tree sits here, and both its limit and v1's limit are considered.
    const std::string UNIFIED = "/sys/fs/cgroup/unified";
    // The text v1 writes for a group without a limit.
    const std::string huge = "9223372036854771712\n";
    const Case cases[] = {
        {"v1, no group limits anywhere",
         {{"/proc/self/cgroup", "4:memory:/api/run\n0::/\n"},
          {V1 + V1_FILE, huge},
          {V1 + "/api" + V1_FILE, huge},
          {V1 + "/api/run" + V1_FILE, huge}},
         V1_UNLIMITED},
        {"v1, the process's own group",
         {{"/proc/self/cgroup", "4:memory:/api/run\n0::/\n"},
          {V1 + V1_FILE, huge},
          {V1 + "/api" + V1_FILE, huge},
          {V1 + "/api/run" + V1_FILE, "4294967296\n"}},
         4 * GIB},
        {"v1, a parent's limit bounds the group",
         {{"/proc/self/cgroup", "4:memory:/api/run\n0::/\n"},
          {V1 + V1_FILE, huge},
          {V1 + "/api" + V1_FILE, "8589934592\n"},
          {V1 + "/api/run" + V1_FILE, huge}},
         8 * GIB},
        {"v1, the own group not visible: the mount's root is it",
         {{"/proc/self/cgroup", "4:memory:/docker/abc\n"},
          {V1 + V1_FILE, "2147483648\n"}},
         2 * GIB},
        {"v2, a limit two levels up",
         {{"/proc/self/cgroup", "0::/a/b/c\n"},
          {V2 + "/a/b/c" + V2_FILE, "max\n"},
          {V2 + "/a/b" + V2_FILE, "max\n"},
          {V2 + "/a" + V2_FILE, "6442450944\n"}},
         6 * GIB},
        {"v2, a namespace whose root is the container's group",
         {{"/proc/self/cgroup", "0::/\n"},
          {V2 + V2_FILE, "3221225472\n"}},
         3 * GIB},
        {"v2, no limit",
         {{"/proc/self/cgroup", "0::/a\n"},
          {V2 + "/a" + V2_FILE, "max\n"}},
         NONE},
        {"hybrid: v1 memory and the unified tree, the smaller wins",
         {{"/proc/self/cgroup", "4:memory:/a\n0::/a\n"},
          {V1 + "/a" + V1_FILE, "8589934592\n"},
          {UNIFIED + "/a" + V2_FILE, "5368709120\n"}},
         5 * GIB},
        {"an unreadable limit file is passed over",
         {{"/proc/self/cgroup", "0::/a\n"},
          {V2 + "/a" + V2_FILE, "lots\n"},
          {V2 + V2_FILE, "1073741824\n"}},
         GIB},
        {"only unreadable limit files",
         {{"/proc/self/cgroup", "0::/a\n"},
          {V2 + "/a" + V2_FILE, "lots\n"}},
         0},
        {"groups named, no limit files", {{"/proc/self/cgroup", "4:memory:/a\n0::/a\n"}}, 0},
        {"no /proc/self/cgroup", {{V2 + V2_FILE, "1073741824\n"}}, 0},
        {"no memory group named", {{"/proc/self/cgroup", "1:cpu:/a\n"}, {V1 + V1_FILE, "1024\n"}}, 0},
    };
    // A fresh tree per case, removed at the end of each iteration, so no file from one case is
    // seen by the next.
    for (const Case& c : cases) {
        FakeRoot fake;
        for (const File& f : c.files) {
            fake.write(f.path, f.text);
        }
        EXPECT_EQ(c.limit, MainMemory::groupLimit(fake.root())) << c.what;
    }
}

} // namespace
