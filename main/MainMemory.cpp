// The address-space limit of a run: the rule, and the reading of the
// machine's physical memory and of the control-group limits from /proc and
// /sys. Each limit file is a few bytes; the group path of /proc/self/cgroup
// is walked up to its root, one file per level.
#include "main/MainMemory.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// The whole text of a file, false when it cannot be opened or read.
bool readText(const std::string& path, std::string& text)
{
    std::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream os;
    os << in.rdbuf();
    if (in.bad()) {
        return false;
    }
    text = os.str();
    return true;
}

// The smallest limit of file name in group path under dir and in every
// group above it, up to dir itself; into least, which it only lowers. true
// when at least one file was read.
bool walkUp(const std::string& dir, std::string path, cchar* name, uint64_t& least)
{
    bool found = false;
    for (;;) {
        std::string text;
        if (readText(dir + path + "/" + name, text)) {
            const uint64_t limit = MainMemory::parseLimit(text);
            if (limit != 0) {
                found = true;
                if (limit < least) {
                    least = limit;
                }
            }
        }
        if (path.empty()) {
            return found;
        }
        path.erase(path.rfind('/'));  // "/a/b" to "/a", "/a" to ""
    }
}

} // namespace

uint64_t MainMemory::limitFor(uint64_t soft, uint64_t hard, uint64_t physical, uint64_t container)
{
    if (physical == 0) {
        return soft;
    }
    uint64_t machine = physical;
    if (container != 0 && container < machine) {
        machine = container;
    }
    if (soft <= machine) {
        return soft;
    }

    // three quarters rounded down, without overflow for any machine size
    uint64_t share = machine / 4 * 3 + machine % 4 * 3 / 4;
    if (share > hard) {
        share = hard;
    }
    return share;
}

uint64_t MainMemory::parseLimit(const std::string& text)
{
    size_t i = 0;
    uint64_t value = 0;
    if (text.compare(0, 3, "max") == 0) {
        value = NO_LIMIT;
        i = 3;
    } else {
        const uint64_t tenth = NO_LIMIT / 10;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
            if (value > tenth || (value == tenth && digit > NO_LIMIT % 10)) {
                value = NO_LIMIT;  // saturates; the rest of the digits still count
            } else {
                value = value * 10 + digit;
            }
        }
        if (i == 0) {
            return 0;
        }
    }

    // only blanks and line ends may follow
    for (; i < text.size(); ++i) {
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\n') {
            return 0;
        }
    }
    return value;
}

std::string MainMemory::groupPath(const std::string& text, bool v2)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;

        // id:controllers:path; the path itself may hold colons
        const size_t c1 = line.find(':');
        const size_t c2 = c1 == std::string::npos ? c1 : line.find(':', c1 + 1);
        if (c2 == std::string::npos) {
            continue;
        }
        const std::string id = line.substr(0, c1);
        const std::string controllers = line.substr(c1 + 1, c2 - c1 - 1);
        const std::string path = line.substr(c2 + 1);
        bool match = false;
        if (v2) {
            match = id == "0" && controllers.empty();
        } else {
            const std::string list = "," + controllers + ",";
            match = list.find(",memory,") != std::string::npos;
        }
        if (match) {
            return !path.empty() && path[0] == '/' ? path : std::string();
        }
    }
    return std::string();
}

uint64_t MainMemory::groupLimit(const std::string& root)
{
    std::string text;
    if (!readText(root + "/proc/self/cgroup", text)) {
        return 0;
    }

    // the root group is "/", walked as the empty path below the mount
    uint64_t least = NO_LIMIT;
    bool found = false;
    std::string path = groupPath(text, true);
    if (!path.empty()) {
        if (path == "/") {
            path.clear();
        }
        found |= walkUp(root + "/sys/fs/cgroup", path, "memory.max", least);
        found |= walkUp(root + "/sys/fs/cgroup/unified", path, "memory.max", least);
    }
    path = groupPath(text, false);
    if (!path.empty()) {
        if (path == "/") {
            path.clear();
        }
        found |= walkUp(root + "/sys/fs/cgroup/memory", path, "memory.limit_in_bytes", least);
    }
    return found ? least : 0;
}

uint64_t MainMemory::physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    const uint64_t p = static_cast<uint64_t>(pages);
    const uint64_t s = static_cast<uint64_t>(pageSize);
    return p > NO_LIMIT / s ? NO_LIMIT : p * s;
}
