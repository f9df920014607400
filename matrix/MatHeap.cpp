// Indexed min-heap: sifting up and down with the position of every clot kept
// up to date.
#include "matrix/MatHeap.h"

#include <cassert>

MatHeap::MatHeap(unsigned int capacity)
    : heap_(new vpair32[capacity]), index_(new vuint32[capacity]), size_(0),
      capacity_(capacity)
{
    // Every index_ slot starts at MAX32, marking each clot as absent, which insert asserts.
    for (vuint32 i = 0; i < capacity; ++i) {
        heap_[i] = vpair32(0, 0);
        index_[i] = MAX32;
    }
}

MatHeap::~MatHeap()
{
    delete[] heap_;
    delete[] index_;
}

void MatHeap::heapDown(uint32 key, uint32 clot, uint32 start)
{
    assert(start < size_);
    assert(clot < capacity_);
    vuint32 pos = start;
    // The entry at pos is treated as a hole: each smaller child moves up into it, gets its index_
    // fixed, and the hole moves down.
    for (vuint32 c = 2 * pos + 1; c < size_; c = 2 * pos + 1) {
        if (c + 1 < size_ && heap_[c + 1].first < heap_[c].first) {
            ++c; // the right child only when strictly smaller
        }
        // An equal child stops the descent, so ties stay where they are.
        if (key <= heap_[c].first) {
            break;
        }
        heap_[pos] = heap_[c];
        index_[heap_[pos].second] = pos;
        pos = c;
    }
    heap_[pos] = vpair32(key, clot);
    index_[clot] = pos;
}

void MatHeap::heapUp(uint32 key, uint32 clot, uint32 start)
{
    assert(start <= size_);
    assert(clot < capacity_);
    vuint32 pos = start;
    while (pos > 0) {
        uint32 parent = (pos - 1) / 2;
        if (!(key < heap_[parent].first)) {
            break; // only strictly larger parents move down
        }
        heap_[pos] = heap_[parent];
        index_[heap_[pos].second] = pos;
        pos = parent;
    }
    heap_[pos] = vpair32(key, clot);
    index_[clot] = pos;
}

uint32 MatHeap::pop()
{
    assert(size_ > 0);
    uint32 clot = heap_[0].second;
    // size_ is reduced first, so the last entry is not counted as a child while it is sifted down
    // from the root.
    --size_;
    if (size_ > 0) {
        pair32 last = heap_[size_];
        heapDown(last.first, last.second, 0);
    }
    // heapDown never writes the popped clot's index_, so it is cleared here; insert can then take
    // the clot again.
    index_[clot] = MAX32;
    return clot;
}

void MatHeap::update(unsigned int key, unsigned int clot)
{
    assert(clot < capacity_);
    uint32 p = index_[clot];
    assert(p < size_);
    uint32 old = heap_[p].first;
    // Only the direction that can break heap order is sifted; the old entry at p is overwritten.
    if (old < key) {
        heapDown(key, clot, p);
    } else if (key < old) {
        heapUp(key, clot, p);
    }
}

void MatHeap::insert(unsigned int key, unsigned int clot)
{
    assert(clot < capacity_);
    assert(index_[clot] == MAX32);
    heapUp(key, clot, size_); // the free position just past the last entry
    ++size_;
}
