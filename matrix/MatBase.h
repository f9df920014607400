// Records of the matrix subsystem: one row of the zone sparse matrix
// (MatRow) and the clot and neighbour records of the block matrix.
#ifndef MATRIX_MATBASE_H
#define MATRIX_MATBASE_H

#include "base/BsType.h"
#include "base/BsVector.h"

// One row of the zone sparse matrix: (column node id, coupling) entries,
// never one for the row's own node; the diagonal is minus the row sum.
class MatRow : public BsVector<vpairf> {
public:
    MatRow() : BsVector<vpairf>(32) {}
};

#endif
