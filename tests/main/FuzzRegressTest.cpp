// Inputs that once made tarvex fail (tests/fuzz/regress/<target>/), run
// through the built binary: every one must end cleanly, with one result
// line and status 0, or with one "-E-: " message and status 1. The seed
// inputs of the whole-run fuzz target must give a result line.
//
// The files are laid out as the fuzz targets read them: a tech target's
// file is a tech file (run with examples/wire.txt as the net), a polygon
// target's file a net polygon file (run with examples/tech.txt), and a
// whole-run file holds an options line, the tech file, a line "%%" and the
// net polygon file. A file <name>.out next to an input holds the text its
// standard output must begin with (for instance "-E-: " where a result
// would be wrong).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/main/TarvexRun.h"

namespace {

const std::string SOURCE = TARVEX_SOURCE_DIR;

// The regular files of a directory, sorted; none when it is missing.
std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            const bool expectation = name.size() > 4 && name.compare(name.size() - 4, 4, ".out") == 0;
            if (name[0] != '.' && !expectation) {
                files.push_back(dir + "/" + e->d_name);
            }
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The arguments of one run of a file of the given fuzz target.
std::vector<std::string> argsFor(const std::string& target, const std::string& file,
                                 TarvexDir& dir)
{
    const std::string text = TarvexDir::read(file);
    if (target == "tech") {
        return {dir.write("tech.txt", text), SOURCE + "/examples/wire.txt"};
    }
    if (target == "poly") {
        return {SOURCE + "/examples/tech.txt", dir.write("net.txt", text)};
    }

    // options line, tech file up to "\n%%\n", net polygon file
    const size_t lineEnd = text.find('\n');
    const std::string options = text.substr(0, lineEnd);
    const size_t techStart = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    const size_t split = text.find("\n%%\n", techStart);
    const std::string tech = split == std::string::npos
                                 ? text.substr(techStart)
                                 : text.substr(techStart, split + 1 - techStart);
    const std::string net = split == std::string::npos ? "" : text.substr(split + 4);
    std::vector<std::string> args = {dir.write("tech.txt", tech), dir.write("net.txt", net)};
    dir.path_("net.grid"); // removed with the directory when -g writes it
    size_t p = 0;
    while (p < options.size()) {
        const size_t q = options.find_first_of(" \t\r", p);
        const size_t e = q == std::string::npos ? options.size() : q;
        if (e > p) {
            args.push_back(options.substr(p, e - p));
        }
        p = e + 1;
    }
    return args;
}

// Whether out is exactly one line that begins with prefix.
bool isOneLine(const std::string& out, const std::string& prefix)
{
    return out.size() > prefix.size() && out.compare(0, prefix.size(), prefix) == 0
           && out.find('\n') == out.size() - 1;
}

void expectCleanEnd(const TarvexResult& r, bool resultRequired)
{
    if (r.status == 1 && !resultRequired) {
        EXPECT_TRUE(isOneLine(r.out, "-E-: ")) << r.out;
        return;
    }
    ASSERT_EQ(0, r.status) << r.out;
    ASSERT_TRUE(isOneLine(r.out, "res=")) << r.out;
    const double res = resValue(r.out);
    EXPECT_FALSE(std::isnan(res)) << r.out;
    EXPECT_FALSE(std::signbit(res)) << r.out;
}

} // namespace

TEST(FuzzRegress, EveryFormerFindingEndsCleanly)
{
    size_t numInputs = 0;
    for (const std::string target : {"tech", "poly", "run"}) {
        for (const std::string& file : filesIn(SOURCE + "/tests/fuzz/regress/" + target)) {
            SCOPED_TRACE(file);
            TarvexDir dir;
            const TarvexResult r = runTarvex(argsFor(target, file, dir));
            expectCleanEnd(r, false);
            std::ifstream expected(file + ".out", std::ios::binary);
            if (expected) {
                const std::string prefix = TarvexDir::read(file + ".out");
                EXPECT_EQ(0, r.out.compare(0, prefix.size(), prefix)) << r.out;
            }
            ++numInputs;
        }
    }
    EXPECT_LT(0u, numInputs) << "no regression input found";
}

TEST(FuzzRegress, WholeRunSeedsGiveAResult)
{
    const std::vector<std::string> seeds = filesIn(SOURCE + "/tests/fuzz/corpus/run");
    ASSERT_FALSE(seeds.empty());
    for (const std::string& file : seeds) {
        SCOPED_TRACE(file);
        TarvexDir dir;
        expectCleanEnd(runTarvex(argsFor("run", file, dir)), true);
    }
}
