// MatMap: the two-way packing map between full ids (zone nodes or clots)
// and dense positions 0, 1, 2, ...
//
// f2p_ maps a full id to its position (MAX16 when not packed), p2f_ a
// position back to its full id, in the order of packing. In the clear state
// every id below size_ maps to MAX16 and p2f_ is empty; every packing starts
// from it and returns to it, and clearing costs only what was packed.
// Positions are 16 bits wide: one packing holds at most 65535 ids. Neither
// the ids (below size_) nor the position range are checked.
#ifndef MATRIX_MATMAP_H
#define MATRIX_MATMAP_H

#include "base/BsArray.h"
#include "base/BsType.h"
#include "base/BsVector.h"
#include "matrix/MatBase.h"

class MatMap {
public:
    // No f2p_ storage yet; p2f_ with room for 256 positions.
    MatMap() : p2f_(256), size_(0) {}

    // Serves the full ids below size and clears the map; f2p_ regrows only
    // upwards and does not keep its contents.
    void init(uint32 size);
    // Packs the n ids of src at positions 0 to n - 1; the map must be clear
    // and the ids distinct (not checked).
    void build(const uint32* src, uint32 n);
    // Packs every column id of the row that is not packed yet, in row order.
    void add(const MatRow& vec);
    // Packs every neighbour id of the list that is not packed yet, in order.
    void add(const BsVector<MatNbr>& nbrs);
    // Merges the entries of the row with equal column ids: one entry per
    // distinct id, in order of first occurrence, holding 0.0 + the first
    // value + each later value in row order. Zeros stay. The map must be
    // clear and is clear again afterwards.
    void condense(MatRow& vec);
    // Returns to the clear state.
    void clear();

    uint32 getPackedSize() const { return p2f_.size(); }
    // Position of full id i, or MAX16 when it is not packed.
    uint16 mapF2p(uint32 i) const { return f2p_[i]; }
    // Full id at position i.
    uint32 mapP2f(uint16 i) const { return p2f_[i]; }

private:
    MatMap(const MatMap&);
    MatMap& operator=(const MatMap&);

    BsArray<vuint16> f2p_;
    BsVector<unsigned int> p2f_;
    vuint32 size_;
};

#endif
