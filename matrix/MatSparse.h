// MatSparse: the conductance matrix of one zone and its reduction by Schur
// complements, node by node or a group at a time.
//
// One row per zone node lists its off-diagonal couplings as (column node,
// value) entries; the diagonal is never stored, it is minus the row sum, and
// both eliminations keep the row sums at zero. One matrix serves every zone
// of a run: init() empties it for the next zone, and the rows, their
// storage, the dense scratch and both maps only ever grow.
//
// Workspace of a group elimination of n nodes with m boundary nodes, in
// dense_: the group block A (n x ceil2(n)), the block B toward the boundary
// (n x ceil2(m)) and one scratch row of ceil2(m) doubles, each on a 16-byte
// boundary.
#ifndef MATRIX_MATSPARSE_H
#define MATRIX_MATSPARSE_H

#include "base/BsArray.h"
#include "base/BsType.h"
#include "matrix/MatBase.h"
#include "matrix/MatMap.h"

class MatSparse {
public:
    // Room for 1536 rows of capacity 32 each, no rows in use.
    MatSparse() : data_(1536) {}

    // n empty rows for the next zone; the row array is replaced only when n
    // exceeds its room, otherwise every row keeps its storage.
    void init(uint32 n);
    // Appends (j, v) to row i: one direction only.
    void newMutual(uint32 i, uint32 j, double v)
    {
        data_[i].append() = vpairf(j, v);
    }
    // Merges the duplicate columns of every non-empty row.
    void mergeEntry();
    // Eliminates node id by its pivot minus the row sum; an empty row is
    // passed over. Neighbour rows that do not list id stay as they are.
    void eliminate(uint32 id);
    // Eliminates the n distinct nodes of inner together through one dense
    // factorisation; their rows are emptied. A group that reaches no node
    // outside it only empties its rows; an empty group changes nothing.
    void eliminate(const uint32* inner, uint32 n);

    uint32 getSize() const { return data_.size(); }
    const MatRow& getRow(uint32 i) const { return data_[i]; }

private:
    MatSparse(const MatSparse&);
    MatSparse& operator=(const MatSparse&);

    // b: the n x m block X = A^-1 B of a group, followed by a zeroed scratch
    // row; subtracts its contribution from every boundary row.
    void subDense(double* b, uint32 n, uint32 m);
    // The new entries that the boundary positions from..last-1 (k, the
    // row's own position, left out) give the row packed in actMap_: those
    // whose value s[j - n] is not 0.0 and which the row does not hold yet.
    uint32 countNew(uint32 from, uint32 k, const double* s, uint32 n, uint32 last) const;
    // Removes every entry equal to 0.0, keeping the order of the rest.
    void compact(MatRow& row);
    // Entry full of row (packed in actMap_) minus v, or (full, -v) appended.
    void sub(MatRow& row, uint32 full, double v);

    BsArray<MatRow> data_;
    BsArray<double> dense_;
    MatMap denseMap_;
    MatMap actMap_;
};

#endif
