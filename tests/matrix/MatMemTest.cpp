#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <sys/resource.h>

#include "matrix/MatMem.h"
#include "tests/matrix/ResidentPages.h"

namespace {

const uint32_t PAGE = 2097152;  // doubles of the largest arena page, 16 MiB
const uint32_t FIRST = 262144;  // doubles of the first page, 2 MiB

bool inside(const double* p, const double* page)
{
    return p >= page && p < page + PAGE;
}

} // namespace

TEST(MatMem, BlocksFollowEachOtherOnOnePageAndAreAligned)
{
    MatMem mem;
    double* a = mem.allocate(6);
    double* b = mem.allocate(2);
    double* c = mem.allocate(4);
    EXPECT_EQ(a + 6, b);
    EXPECT_EQ(b + 2, c);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a) % 16);
}

TEST(MatMem, RestOfPageIsServedAndOneMoreTakesNewPage)
{
    MatMem mem;
    double* first = mem.allocate(PAGE - 4);
    double* rest = mem.allocate(4); // exactly the rest: stays on the page
    EXPECT_EQ(first + PAGE - 4, rest);

    double* next = mem.allocate(2); // the page is full: a new one
    EXPECT_FALSE(inside(next, first));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(next) % 16);

    double* whole = mem.allocate(PAGE); // does not fit beside 2 doubles
    EXPECT_FALSE(inside(whole, next));
    whole[0] = 1.0;
    whole[PAGE - 1] = 2.0;
    double* after = mem.allocate(2);
    EXPECT_FALSE(inside(after, whole));
}

TEST(MatMem, PagesStartSmallAndDoubleUpToTheLargest)
{
    // each page is filled exactly: a block that fits the rest stays on it,
    // the next one starts a page twice as large
    MatMem mem;
    double* page = mem.allocate(FIRST);
    for (uint32_t size = 2 * FIRST; size <= 2 * PAGE; size *= 2) {
        const uint32_t expected = size < PAGE ? size : PAGE;
        SCOPED_TRACE(expected);
        double* next = mem.allocate(2);
        EXPECT_FALSE(next >= page && next < page + expected / 2);  // a new page
        double* rest = mem.allocate(expected - 2);
        EXPECT_EQ(next + 2, rest);
        rest[expected - 3] = 1.0;  // its last double is usable
        page = next;
    }
}

TEST(MatMem, BlockLargerThanTheNextPageGetsAPageThatHoldsIt)
{
    MatMem mem;
    double* small = mem.allocate(2);
    double* block = mem.allocate(3 * FIRST);  // more than the 4 MiB next page
    EXPECT_FALSE(block >= small && block < small + FIRST);
    double* rest = mem.allocate(FIRST);  // the page was doubled to 8 MiB
    EXPECT_EQ(block + 3 * FIRST, rest);
}

TEST(MatMem, RequestLargerThanPageGetsArrayOfItsOwn)
{
    MatMem mem;
    double* small = mem.allocate(2);
    const uint32_t big = PAGE + 2;
    double* block = mem.allocate(big);
    for (uint32_t i = 0; i < big; ++i) block[i] = 1.0; // all of it usable
    EXPECT_FALSE(inside(block, small));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);

    // the current page stays in use
    EXPECT_EQ(small + 2, mem.allocate(2));
    EXPECT_EQ(1.0, block[big - 1]);
}

TEST(MatMem, ZeroedBlocksHoldPositiveZeroOnEveryPage)
{
    // a table of request sizes: small, the rest of a page, a whole page,
    // one larger than a page
    MatMem mem;
    const uint32_t sizes[] = {6, 2, PAGE - 8, 4, 2, PAGE, PAGE + 2, 10};
    for (uint32_t n : sizes) {
        double* block = mem.allocateZero(n);
        ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16) << n;
        for (uint32_t i = 0; i < n; ++i) {
            ASSERT_EQ(0u, std::signbit(block[i]) ? 1u : 0u) << n << " " << i;
            ASSERT_EQ(0.0, block[i]) << n << " " << i;
        }
        // scribble over it: a later block must not see any of this
        for (uint32_t i = 0; i < n; ++i) block[i] = -1.0;
    }
}

TEST(MatMem, ZeroedAndPlainBlocksShareOnePageInOrder)
{
    MatMem mem;
    double* a = mem.allocate(4);
    a[0] = a[1] = a[2] = a[3] = 7.0;
    double* b = mem.allocateZero(4);
    EXPECT_EQ(a + 4, b);
    EXPECT_EQ(0.0, b[3]);
    EXPECT_EQ(7.0, a[3]);
    EXPECT_EQ(b + 4, mem.allocate(2));
}

namespace {

// Whether the system faults in a range on request (older kernels refuse).
bool canPopulate()
{
#ifdef MADV_POPULATE_WRITE
    const size_t bytes = 65536;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    bool done = madvise(p, bytes, MADV_POPULATE_WRITE) == 0;
    munmap(p, bytes);
    return done;
#else
    return false;
#endif
}

} // namespace

TEST(MatMem, LazyBlockTakesMemoryOnlyWhereWrittenUntilPopulated)
{
    MatMem mem;
    const uint32_t n = 1048576; // 8 MiB, as the self block of a via clot
    double* block = mem.allocateLazy(n);
    ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
    EXPECT_EQ(0, residentPages(block, n));

    // two doubles written, far apart: two small pages, whatever the
    // system's default for huge pages
    block[5] = 1.0;
    block[n / 2 + 1] = 2.0;
    EXPECT_EQ(2, residentPages(block, n));

    // a small block cut after it is not placed inside it
    double* small = mem.allocateZero(2);
    EXPECT_TRUE(small + 2 <= block || small >= block + n);

    if (!canPopulate()) {
        GTEST_SKIP() << "the system does not fault in ranges on request";
    }
    MatMem::populate(block, n);
    const long all = residentPages(block, n);
    EXPECT_EQ(static_cast<long>(n * sizeof(double) / sysconf(_SC_PAGESIZE)), all);
    for (uint32_t i = 0; i < n; ++i) {
        double expect = i == 5 ? 1.0 : i == n / 2 + 1 ? 2.0 : 0.0;
        ASSERT_EQ(expect, block[i]) << i;
        ASSERT_FALSE(std::signbit(block[i])) << i;
    }
}

// A limit on the address space cannot be set under AddressSanitizer, which
// reserves terabytes of shadow memory.
#if defined(__SANITIZE_ADDRESS__)
#define MATMEM_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MATMEM_TEST_ASAN 1
#endif
#endif

#if !defined(MATMEM_TEST_ASAN)
namespace {

void reportOutOfMemory()
{
    std::fputs("out of memory\n", stderr);
    std::_Exit(3);
}

// Kilobytes of address space the process holds now.
long addressSpaceKiB()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    long kib = -1;
    char line[256];
    while (f && std::fgets(line, sizeof(line), f)) {
        if (std::sscanf(line, "VmSize: %ld kB", &kib) == 1) break;
    }
    if (f) std::fclose(f);
    return kib;
}

} // namespace

namespace {

// Checks, in a child with room for an array of the first page but not for
// its larger aligned mapping, that the arena still serves zeroed, aligned,
// usable blocks and releases them; exits 0 when all holds.
void serveFromArrayNew(long kib)
{
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(kib + 3 * 1024) * 1024;
    setrlimit(RLIMIT_AS, &lim);
    bool good = true;
    {
        MatMem mem;
        double* a = mem.allocateZero(6);
        double* b = mem.allocateZero(FIRST - 6); // the rest of the page
        good = good && reinterpret_cast<uintptr_t>(a) % 16 == 0 && b == a + 6;
        for (uint32_t i = 0; i < 6; ++i) good = good && a[i] == 0.0 && !std::signbit(a[i]);
        good = good && b[FIRST - 7] == 0.0;
        a[0] = b[FIRST - 7] = 1.0;
    }
    std::_Exit(good ? 0 : 1);
}

} // namespace

TEST(MatMemDeathTest, RefusedMappingIsServedByArrayNew)
{
    long kib = addressSpaceKiB();
    ASSERT_GT(kib, 0);
    EXPECT_EXIT(serveFromArrayNew(kib), ::testing::ExitedWithCode(0), "");
}

namespace {

// Checks, in a child whose address space has room for an array of n
// doubles but not for a mapping of them, that a lazy block still comes
// (from array new: not on a 2 MiB boundary as a mapping would be) zeroed,
// aligned and usable, and that populating it changes nothing; exits 0 when
// all holds.
void serveLazyFromArrayNew()
{
    MatMem mem;
    const uint32_t n = 262144; // 2 MiB: a mapping needs 4 MiB
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(addressSpaceKiB() + 3 * 1024) * 1024;
    setrlimit(RLIMIT_AS, &lim);
    double* block = mem.allocateLazy(n);
    bool good = reinterpret_cast<uintptr_t>(block) % 16 == 0 &&
                reinterpret_cast<uintptr_t>(block) % 2097152 != 0;
    for (uint32_t i = 0; i < n; ++i) good = good && block[i] == 0.0 && !std::signbit(block[i]);
    block[7] = 3.0;
    MatMem::populate(block, n);
    good = good && block[7] == 3.0 && block[n - 1] == 0.0;
    std::_Exit(good ? 0 : 1);
}

} // namespace

TEST(MatMemDeathTest, RefusedLazyMappingIsServedByArrayNew)
{
    EXPECT_EXIT(serveLazyFromArrayNew(), ::testing::ExitedWithCode(0), "");
}

TEST(MatMemDeathTest, RefusedMappingFallsBackToArrayNewAndItsFailureHandler)
{
    // with too little address space for a page, the mapping is refused and
    // the page is asked of array new, whose failure reaches the handler
    long kib = addressSpaceKiB();
    ASSERT_GT(kib, 0);
    EXPECT_EXIT(
        {
            std::set_new_handler(reportOutOfMemory);
            struct rlimit lim;
            lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(kib + 1024) * 1024;
            setrlimit(RLIMIT_AS, &lim);
            MatMem mem;
            mem.allocate(2)[0] = 1.0;
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "out of memory");
}
#endif
