// MatHeap: an indexed min-heap of (key, clot) pairs with unsigned 32-bit
// keys.
//
// The heap lives in one array in which position i has the children 2i + 1
// and 2i + 2; no key is smaller than its parent's. For every clot the heap
// keeps its position (MAX32 when it is not in the heap), so the key of any
// clot in the heap can be changed in place. Every precondition is an
// assertion: popping an empty heap, updating a clot that is not in it, or
// inserting a clot twice aborts.
#ifndef MATRIX_MATHEAP_H
#define MATRIX_MATHEAP_H

#include "base/BsType.h"

class MatHeap {
public:
    // An empty heap for the clots 0 to capacity - 1.
    explicit MatHeap(unsigned int capacity);
    ~MatHeap();

    // Removes the entry with the smallest key and returns its clot.
    uint32 pop();
    // Gives a clot that is in the heap a new key; an equal key changes
    // nothing.
    void update(unsigned int key, unsigned int clot);
    // Adds a clot that is not in the heap with its key.
    void insert(unsigned int key, unsigned int clot);
    // Number of clots in the heap.
    uint32 getSize() const { return size_; }

private:
    MatHeap(const MatHeap&);
    MatHeap& operator=(const MatHeap&);

    // Place (key, clot) starting from the free position start, moving up
    // past strictly larger parents, respectively down past smaller children.
    void heapUp(uint32 key, uint32 clot, uint32 start);
    void heapDown(uint32 key, uint32 clot, uint32 start);

    vpair32* heap_;
    vuint32* index_;
    vuint32 size_;
    uint32 capacity_;
};

#endif
