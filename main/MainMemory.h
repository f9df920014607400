// MainMemory: the address-space limit that one run takes, so that a net too
// large for the machine ends with the out-of-memory line before the kernel
// kills the process (or others). The machine's memory is the smaller of the
// physical memory and the memory limit of the process's control group; a
// run without an address-space limit, or with one above the machine's
// memory, takes three quarters of the machine's memory as its limit. A
// lower limit set by the user is kept.
//
// All byte counts are 64-bit; NO_LIMIT stands for an unlimited value (a
// limit of RLIM_INFINITY, a group limit of "max"), 0 for a value that could
// not be read.
#ifndef MAIN_MAINMEMORY_H
#define MAIN_MAINMEMORY_H

#include <cstdint>
#include <string>

#include "base/BsType.h"

class MainMemory {
public:
    static constexpr uint64_t NO_LIMIT = ~static_cast<uint64_t>(0);

    // The soft address-space limit to set, from the current soft and hard
    // limits, the physical memory and the group limit (bytes). physical 0
    // (unknown) keeps soft. container 0 (unknown) or above physical counts
    // as no group limit. A soft limit at or below the machine's memory is
    // kept; otherwise the result is three quarters of the machine's memory
    // (rounded down), never above hard. Never above soft.
    static uint64_t limitFor(uint64_t soft, uint64_t hard, uint64_t physical, uint64_t container);

    // A group's memory limit from the text of its limit file (cgroup v2
    // memory.max, v1 memory.limit_in_bytes): decimal digits, optionally
    // followed by blanks and a line end, give their value (NO_LIMIT when it
    // does not fit 64 bits); "max" gives NO_LIMIT; anything else (empty
    // text, a sign, other words) gives 0.
    static uint64_t parseLimit(const std::string& text);

    // The path of the process's group from the text of /proc/self/cgroup,
    // lines "id:controllers:path": for v2 (v2 true) the line whose id is 0
    // and whose controllers are empty, for v1 the line whose comma-separated
    // controllers include "memory". Empty when there is no such line or its
    // path does not begin with '/'.
    static std::string groupPath(const std::string& text, bool v2);

    // The smallest memory limit of the process's group and of every group
    // above it, read below root ("" for the machine itself): the v2 file
    // memory.max under root/sys/fs/cgroup and root/sys/fs/cgroup/unified,
    // the v1 file memory.limit_in_bytes under root/sys/fs/cgroup/memory,
    // each group named by root/proc/self/cgroup. Groups whose file is
    // missing or unreadable are passed over. NO_LIMIT when no group sets a
    // limit, 0 when no limit file could be read at all.
    static uint64_t groupLimit(const std::string& root);

    // The physical memory in bytes (sysconf), 0 when it cannot be read.
    static uint64_t physicalMemory();
};

#endif
