// MatMem: the arena that every self and mutual block of the block matrix is
// cut from.
//
// Blocks are cut from pages by advancing a pointer; none is ever freed
// singly, the destructor releases every page at once. The first page is
// 2 MiB and each new page twice the one before, up to 16 MiB, so that a
// small net holds little address space and a large one soon works on 16 MiB
// pages. A block that does not fit in the rest of the current page starts a
// new page (large enough for it) and the rest is abandoned; a block larger
// than 16 MiB gets a page of its own and the current page stays in use.
// Callers keep the 16-byte alignment by asking for even counts.
//
// Pages are anonymous mappings that start on a 2 MiB boundary. Every 2 MiB
// range that handed-out blocks cover wholly is advised for transparent huge
// pages, so that a fresh 8 MiB block costs a few faults rather than two
// thousand; a range only partly used is never advised, since a huge page
// there would be faulted in whole and the peak memory would grow. Every
// block is faulted in as it is cut, by one request for its whole range
// instead of one fault per small page. Where the system refuses an advice
// or a request the pages work as plain ones; where it refuses the mapping
// the page comes from array new instead (an out-of-memory failure there
// ends the run as any other would).
//
// A mapped page is zero-filled by the system and no double of the arena is
// handed out twice, so allocateZero() need not clear a block cut from one.
//
// allocateLazy() serves a large block most of whose rows may stay zero (the
// block matrix knows which): a mapping of its own, not faulted in and kept
// from huge pages, so that only the small pages actually written take
// memory.
// populate() faults such a block in whole, with huge pages where granted,
// once the caller knows that most of it will be written.
#ifndef MATRIX_MATMEM_H
#define MATRIX_MATMEM_H

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

#include "base/BsType.h"
#include "base/BsVector.h"
#include "matrix/MatSse.h"

// One page of the arena: its storage and, for a mapping, its length.
struct MatPage {
    double* start_;
    size_t mapped_; // bytes of the mapping; 0 for an array from array new
};

class MatMem {
public:
    // Takes the first page at once.
    MatMem()
        : pages_(32), end_(nullptr), pageEnd_(nullptr), advised_(nullptr),
          nextPage_(FIRST_PAGE), restZero_(false), lastZero_(false)
    {
        newPage(0);
    }
    ~MatMem()
    {
        const MatPage* page = pages_.getData();
        const MatPage* end = pages_.getEnd();
        for (; page < end; ++page) {
            if (page->mapped_ != 0) {
                munmap(page->start_, page->mapped_);
            } else {
                delete[] page->start_;
            }
        }
    }

    // The next n doubles of the current page, uncleared; a request that
    // exactly fills the rest of the page stays on it. n = 0 returns the
    // current position and takes nothing.
    double* allocate(uint32 n)
    {
        if (n > PAGE_SIZE) { // too large for any page: a page of its own
            double* block = allocateLazy(n);
            populate(block, n);
            lastZero_ = true; // a mapping, or an array cleared
            return block;
        }
        if (static_cast<size_t>(pageEnd_ - end_) < n) {
            newPage(n);
        }
        double* block = end_;
        end_ += n;
        lastZero_ = restZero_;
        if (restZero_ && n != 0) {
            advised_ = adviseHuge(advised_, end_);
            prefault(block, end_);
        }
        return block;
    }

    // As allocate, with every double of the block +0.0 (all bits clear).
    double* allocateZero(uint32 n)
    {
        double* block = allocate(n);
        if (!lastZero_) {
            MatSse::init(block, block + n, 0.0);
        }
        return block;
    }

    // A block of n doubles, all +0.0, on a mapping of its own that takes
    // memory only where it is written; n must be positive. Where the system
    // refuses the mapping, array new serves the block and it is cleared.
    double* allocateLazy(uint32 n)
    {
        MatPage page = takePage(n);
        pages_.append() = page;
        if (page.mapped_ == 0) {
            MatSse::init(page.start_, page.start_ + n, 0.0);
            return page.start_;
        }
#ifdef MADV_NOHUGEPAGE
        // where huge pages are the default, one written double would
        // otherwise take 2 MiB
        madvise(page.start_, page.mapped_, MADV_NOHUGEPAGE);
#endif
        return page.start_;
    }

    // Faults in the n doubles of a block from allocateLazy, advised for
    // huge pages; values already written stay. Where the system refuses,
    // nothing changes and the block goes on faulting in as written.
    static void populate(double* block, uint32 n)
    {
        adviseHuge(block, block + n);
        prefault(block, block + n);
    }

private:
    MatMem(const MatMem&);
    MatMem& operator=(const MatMem&);

    static const uint32_t PAGE_SIZE = 2097152; // doubles of the largest page, 16 MiB
    static const uint32_t FIRST_PAGE = 262144; // doubles of the first page, 2 MiB
    static const size_t HUGE_PAGE = 2097152;   // bytes of one huge page

    // Takes the next page, doubled until it holds n doubles (n <= PAGE_SIZE),
    // and makes it current.
    double* newPage(uint32 n)
    {
        uint32_t size = nextPage_;
        while (size < n) {
            size *= 2;
        }
        nextPage_ = size < PAGE_SIZE ? 2 * size : PAGE_SIZE;
        MatPage page = takePage(size);
        pages_.append() = page;
        end_ = page.start_;
        pageEnd_ = page.start_ + size;
        advised_ = page.start_;
        restZero_ = page.mapped_ != 0;
        return page.start_;
    }

    // Advises for huge pages the whole 2 MiB ranges from 'from' (on a 2 MiB
    // boundary, or the end of the last advice) up to 'to', rounded down to a
    // boundary; returns the end of the advised part, 'from' when none.
    static double* adviseHuge(double* from, double* to)
    {
        uintptr_t a = reinterpret_cast<uintptr_t>(from);
        uintptr_t b = reinterpret_cast<uintptr_t>(to) & ~(HUGE_PAGE - 1);
        if (b <= a) {
            return from;
        }
#ifdef MADV_HUGEPAGE
        madvise(reinterpret_cast<void*>(a), b - a, MADV_HUGEPAGE);
#endif
        return reinterpret_cast<double*>(b);
    }

    // Faults in the small pages that hold the doubles from 'from' up to
    // 'to' (a non-empty range of one mapping), all in one request.
    static void prefault(double* from, double* to)
    {
#ifdef MADV_POPULATE_WRITE
        static const uintptr_t small = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        uintptr_t a = reinterpret_cast<uintptr_t>(from) & ~(small - 1);
        madvise(reinterpret_cast<void*>(a), reinterpret_cast<uintptr_t>(to) - a,
                MADV_POPULATE_WRITE);
#else
        (void)from;
        (void)to;
#endif
    }

    // Storage for n doubles: a zero-filled mapping rounded up to whole huge
    // pages and starting on one, or, when the system refuses the mapping,
    // an array from array new.
    static MatPage takePage(size_t n)
    {
        MatPage page;
        size_t bytes = (n * sizeof(double) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);

        // map one huge page more than needed, then trim to the aligned part
        void* raw = mmap(nullptr, bytes + HUGE_PAGE, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) {
            page.start_ = new double[n];
            page.mapped_ = 0;
            return page;
        }
        uintptr_t base = reinterpret_cast<uintptr_t>(raw);
        uintptr_t start = (base + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
        size_t head = start - base; // below HUGE_PAGE
        if (head != 0) {
            munmap(raw, head);
        }
        munmap(reinterpret_cast<char*>(start) + bytes, HUGE_PAGE - head);

        page.start_ = reinterpret_cast<double*>(start);
        page.mapped_ = bytes;
        return page;
    }

    BsVector<MatPage> pages_;
    double* end_;
    double* pageEnd_;
    double* advised_; // end of the advised part of the current page
    uint32_t nextPage_; // doubles of the next page, FIRST_PAGE to PAGE_SIZE
    bool restZero_;   // the current page is a mapping: its rest is all zero
    bool lastZero_;   // the block allocate returned last is known zero
};

#endif
