// MatMem: the arena that every self and mutual block of the block matrix is
// cut from.
//
// Blocks are cut from 16 MiB pages (array new of doubles, 16-byte aligned)
// by advancing a pointer; none is ever freed singly, the destructor releases
// every page at once. A block that does not fit in the rest of the current
// page starts a new page and the rest is abandoned; a block larger than a
// whole page gets an array of its own and the current page stays in use.
// Blocks are not cleared. Callers keep the alignment by asking for even
// counts.
#ifndef MATRIX_MATMEM_H
#define MATRIX_MATMEM_H

#include <cstddef>

#include "base/BsType.h"
#include "base/BsVector.h"

class MatMem {
public:
    // Takes the first page at once.
    MatMem() : pages_(32), end_(nullptr), pageEnd_(nullptr) { newPage(); }
    ~MatMem()
    {
        double* const* page = pages_.getData();
        double* const* end = pages_.getEnd();
        for (; page < end; ++page) {
            delete[] *page;
        }
    }

    // The next n doubles of the current page, uncleared; a request that
    // exactly fills the rest of the page stays on it.
    double* allocate(uint32 n)
    {
        if (n > PAGE_SIZE) { // too large for any page: an array of its own
            double* block = new double[n];
            pages_.append() = block;
            return block;
        }
        if (static_cast<size_t>(pageEnd_ - end_) < n) {
            newPage();
        }
        double* block = end_;
        end_ += n;
        return block;
    }

private:
    MatMem(const MatMem&);
    MatMem& operator=(const MatMem&);

    static const uint32_t PAGE_SIZE = 2097152; // doubles per page, 16 MiB

    double* newPage()
    {
        double* page = new double[PAGE_SIZE];
        pages_.append() = page;
        end_ = page;
        pageEnd_ = page + PAGE_SIZE;
        return page;
    }

    BsVector<double*> pages_;
    double* end_;
    double* pageEnd_;
};

#endif
