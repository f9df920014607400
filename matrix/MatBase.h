// Records of the matrix subsystem: one row of the zone sparse matrix
// (MatRow) and the clot and neighbour records of the block matrix.
#ifndef MATRIX_MATBASE_H
#define MATRIX_MATBASE_H

#include <cassert>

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
// emptied by compaction or eliminated.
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

    BsVector<MatNbr> nbrs_;
    double* self_;
    vuint32 n_;
};

#endif
