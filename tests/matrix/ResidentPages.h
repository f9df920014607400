// The small pages of a range that hold memory, as the system reports them:
// how the tests see that a lazily mapped block takes memory only where it
// was written.
#ifndef TESTS_MATRIX_RESIDENTPAGES_H
#define TESTS_MATRIX_RESIDENTPAGES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

// Resident small pages among those holding the n doubles from block on;
// -1 when the system cannot tell.
inline long residentPages(const double* block, size_t n)
{
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t from = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
    uintptr_t to = reinterpret_cast<uintptr_t>(block + n);
    std::vector<unsigned char> flags((to - from + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(from), to - from, flags.data()) != 0) {
        return -1;
    }
    long count = 0;
    for (unsigned char f : flags) count += f & 1;
    return count;
}

#endif
