// Fuzz target: one whole run of tarvex from two in-memory files.
//
// Input layout (text, so that the seeds stay readable):
//   line 1           the options, blank-separated, as on the command line
//                    after the two files (for instance "16 -t85 -g")
//   up to "\n%%\n"   the tech file (its last line end included)
//   the rest         the net polygon file
// Without the "%%" line all bytes after the first line are the tech file
// and the net polygon file is empty. The run is MainExtract's, exactly as
// the command line makes it; see FuzzRun.h for what counts as a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "main/MainExtract.h"
#include "tests/fuzz/FuzzRun.h"

namespace {

constexpr size_t MAX_OPTIONS = 8;

const char* runOnce(void* arg)
{
    std::vector<std::string>& args = *static_cast<std::vector<std::string>*>(arg);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    MainExtract::calcRididaVuvIes(static_cast<int>(args.size()), argv.data());
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;

    // the options line
    const char* lineEnd = static_cast<const char*>(std::memchr(text, '\n', size));
    const char* techStart = lineEnd != nullptr ? lineEnd + 1 : end;
    std::vector<std::string> options;
    for (const char* p = text; p < techStart && options.size() < MAX_OPTIONS;) {
        while (p < techStart && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) {
            ++p;
        }
        const char* q = p;
        while (q < techStart && *q != ' ' && *q != '\t' && *q != '\n' && *q != '\r' && *q != 0) {
            ++q;
        }
        if (q > p) {
            options.emplace_back(p, q);
        }
        p = q + 1;
    }

    // the two files
    static const char SPLIT[] = "\n%%\n";
    const char* split = techStart;
    while (split + 4 <= end && std::memcmp(split, SPLIT, 4) != 0) {
        ++split;
    }
    const char* netStart = split + 4 <= end ? split + 4 : end;
    const char* techEnd = split + 4 <= end ? split + 1 : end;

    std::vector<std::string> args;
    args.push_back("tarvex");
    args.push_back(fuzz::writeScratch("tech.txt", reinterpret_cast<const uint8_t*>(techStart),
                                      static_cast<size_t>(techEnd - techStart)));
    args.push_back(fuzz::writeScratch("net.txt", reinterpret_cast<const uint8_t*>(netStart),
                                      static_cast<size_t>(end - netStart)));
    args.insert(args.end(), options.begin(), options.end());
    fuzz::runStage(runOnce, &args, fuzz::Output::RESULT_LINE);
    return 0;
}
