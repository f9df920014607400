// Records of the matrix subsystem: one row of the zone sparse matrix
// (MatRow) and the clot and neighbour records of the block matrix.
#ifndef MATRIX_MATBASE_H
#define MATRIX_MATBASE_H

#include <cassert>

#include "base/BsArray.h"
#include "base/BsType.h"
#include "base/BsVector.h"

// One row of the zone sparse matrix: (column node id, coupling) entries,
// never one for the row's own node; the diagonal is minus the row sum.
class MatRow : public BsVector<vpairf> {
public:
    MatRow() : BsVector<vpairf>(32) {}
};

// One neighbour of a clot: the neighbour's index and the mutual block from
// the owning clot toward it (owner's n_ rows x ceil2(neighbour's n_)
// columns, in the arena of the block matrix; not owned).
class MatNbr {
public:
    MatNbr() {}
    MatNbr(uint32 id, double* block) : id_(id), block_(block) {}

    vuint32 id_;
    double* block_;
};

// One clot of the block matrix: its self block over its n_ live nodes
// (n_ x ceil2(n_) doubles) and its neighbours in the order they were added.
// Only the block matrix reaches the fields; n_ is 0 once the clot has been
// emptied by compaction or eliminated. A clot may track its rows until it
// is compacted: a row never marked is +0.0 in every block of the clot.
class MatClot {
public:
    MatClot() : nbrs_(16), self_(nullptr), n_(0) {}

private:
    friend class MatBlock;

    // The block toward clot i1, searched from the front; null when the clot
    // does not list i1.
    double* accessMutual(uint32 i1) const
    {
        const MatNbr* nbr = nbrs_.getData();
        const MatNbr* end = nbrs_.getEnd();
        for (; nbr < end; ++nbr) {
            if (nbr->id_ == i1) {
                return nbr->block_;
            }
        }
        return nullptr;
    }

    // Removes the first entry of clot i1 (which must be listed), in order.
    void removeNbr(uint32 i1)
    {
        vuint32 i = 0;
        while (i < nbrs_.size() && nbrs_[i].id_ != i1) ++i;
        assert(i < nbrs_.size());
        nbrs_.remove(i);
    }

    // Whether row r may hold a non-zero in any block of the clot: always
    // for a clot whose rows are not tracked.
    bool mayHoldRow(uint32 r) const { return written_.size() == 0 || written_[r] != 0; }
    // Whether any of the rows first .. last (inclusive) may hold a non-zero.
    bool mayHoldRows(uint32 first, uint32 last) const
    {
        for (vuint32 r = first; r <= last; ++r) {
            if (mayHoldRow(r)) {
                return true;
            }
        }
        return false;
    }

    BsVector<MatNbr> nbrs_;
    BsArray<unsigned char> written_; // tracked rows: 1 once written; else empty
    double* self_;
    vuint32 n_;
};

#endif
