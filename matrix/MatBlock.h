// MatBlock: the global conductance matrix of the net as dense blocks
// between clots, and its reduction by block Schur complements.
//
// Every clot owns a square self block over its live nodes and a list of
// neighbour clots with one mutual block toward each; all blocks follow the
// dense layout of MatSse (rows of ceil2(columns) doubles, 16-byte aligned)
// and are cut from the arena, which is released whole. The lists are
// mutual: clot j lists clot s exactly when s lists j. While the matrix is
// filled the self blocks receive couplings only; compact() writes their
// diagonals, after which the eliminations update them like every entry.
// Calling order: init once; initClot for every clot; per zone and clot
// buildMap, accessSelf or accessMutual, clearMap, then values are added into
// the returned blocks; compact every clot but the port clots; eliminate in
// the solver's order; read the port blocks through getNbrs.
//
// A clot of many nodes of which few carry couplings (a via clot covers every
// cell of its zone, the cuts only some) may track its rows: the filler marks
// every row before it adds into it, and until the clot is compacted the
// passes over its rows skip the rows never marked, which are zero. Its
// blocks of LAZY_BLOCK doubles or more come from mappings that take memory
// only where written; prefault() faults one in whole when most of it will
// be written after all.
//
// Workspace: map_ packs one clot's neighbour list for the duration of one
// fill bracket or one elimination step; an elimination step also keeps a
// bit mask over the clot's nodes per neighbour (rowMask_) and one for the
// neighbour it updates (colMask_).
#ifndef MATRIX_MATBLOCK_H
#define MATRIX_MATBLOCK_H

#include <cassert>

#include "base/BsArray.h"
#include "base/BsType.h"
#include "base/BsVector.h"
#include "matrix/MatBase.h"
#include "matrix/MatMap.h"
#include "matrix/MatMem.h"
#include "matrix/MatSse.h"

class MatBlock {
public:
    // No clots yet; the arena holds its first page.
    MatBlock() : clots_(nullptr), numClot_(0) {}
    // Frees the clots, the map and every arena page; init must have run.
    ~MatBlock();

    // Makes the n clots (sizes unset); called once, before anything else.
    void init(uint32 n)
    {
        clots_ = new MatClot[n];
        map_.init(n);
        numClot_ = n;
    }

    // Gives clot i its n nodes and a zeroed n x ceil2(n) self block; i must
    // be a clot and n positive. With trackRows, every row starts unmarked
    // and the filler must markRow each row before adding into it.
    void initClot(uint32 i, uint32 n, bool trackRows = false)
    {
        assert(i < numClot_ && n > 0);
        MatClot& clot = clots_[i];
        clot.n_ = n;
        if (trackRows) {
            clot.written_.setSize(n);
            clot.written_.init(0);
        }
        clot.self_ = allocateBlock(clot, n);
    }

    // Marks row r of clot i as written: to be called before anything is
    // added into the row, in any block of the clot. No effect on a clot
    // that does not track its rows.
    void markRow(uint32 i, uint32 r)
    {
        MatClot& clot = clots_[i];
        if (clot.written_.size() != 0) {
            clot.written_[r] = 1;
        }
    }
    // Whether row r of clot i may hold a non-zero: false only for a row of
    // a tracked clot never marked.
    bool mayHoldRow(uint32 i, uint32 r) const { return clots_[i].mayHoldRow(r); }

    // Faults in whole a block of rows x ceil2(cols) doubles of a tracked
    // clot, when the filler knows that most of its rows will be written;
    // values already added stay. No effect on a block below LAZY_BLOCK.
    static void prefault(double* block, uint32 rows, uint32 cols)
    {
        uint32 size = rows * ceil2(cols);
        if (size >= LAZY_BLOCK) {
            MatMem::populate(block, size);
        }
    }

    // Doubles from which a block of a tracked clot is served lazily: 2 MiB.
    static const uint32_t LAZY_BLOCK = 262144;

    // Opens a fill bracket: packs the clot's neighbour list so that
    // accessMutual finds positions in one lookup.
    void buildMap(const MatClot& clot) { map_.add(clot.nbrs_); }
    // Closes the fill bracket.
    void clearMap() { map_.clear(); }

    double* accessSelf(const MatClot& clot) { return clot.self_; }
    // The clot's block toward clot i1; when absent, a zeroed block of
    // n_ x ceil2(n_ of i1) is appended to the clot's list. Only inside a
    // fill bracket of this clot, each i1 asked for once per bracket.
    double* accessMutual(MatClot& clot, uint32 i1);

    // Writes the clot's diagonal (minus its row sums over all its blocks)
    // and drops the nodes whose diagonal is not strictly negative; a clot
    // left without nodes is taken out of every list. The clot must be live.
    void compact(uint32 iClot);
    // Eliminates the clot by block Schur complement into its neighbours,
    // which gain fill-in blocks toward each other; a clot of size 0 is
    // passed over. A product A_js S^-1 A_sp in which every term has a zero
    // factor (no node of the clot is non-zero in both: the clot holds
    // pieces that nothing in it joins) is not formed, and neighbours of
    // different pieces gain no block toward each other; every non-zero
    // value is the same as with the zero product added (for finite
    // couplings). Fill-in blocks come in pairs: where only one of the two
    // products between two neighbours is formed (the other is zero term by
    // term because its values underflow or cancel), the other neighbour
    // still gains its block back, left zero.
    void eliminate(uint32 iClot);

    MatClot& getClot(uint32 i) { return clots_[i]; }
    uint32 getClotSize(uint32 i) const { return clots_[i].n_; }
    uint32 getNumNbr(uint32 i) const { return clots_[i].nbrs_.size(); }
    const BsVector<MatNbr>& getNbrs(uint32 i) const { return clots_[i].nbrs_; }
    uint32 getNumClot() const { return numClot_; }

private:
    friend class MatBlockTestPeer; // reaches the steps no public call misuses

    MatBlock(const MatBlock&);
    MatBlock& operator=(const MatBlock&);

    // A zeroed block of clot.n_ x ceil2(cols) doubles for the clot, lazily
    // mapped when the clot tracks its rows and the block is large.
    double* allocateBlock(const MatClot& clot, uint32 cols)
    {
        uint32 size = clot.n_ * ceil2(cols);
        if (clot.written_.size() != 0 && size >= LAZY_BLOCK) {
            return data_.allocateLazy(size);
        }
        return data_.allocateZero(size);
    }

    // Inside an elimination step, with clot i0's list packed in map_: the
    // block of clot i0 (clot) toward clot i1, created when absent together
    // with a zeroed block of i1 back toward i0.
    double* accessFillIn(MatClot& clot, uint32 i0, uint32 i1);
    void calcDiag(uint32 iClot);
    void clear(uint32 iClot);
    void normClot(uint32 iClot);
    void compactMutual(const uint32* map, uint32 iClot, uint32 nv);

    MatClot* clots_;
    MatMem data_;
    MatMap map_;
    vuint32 numClot_;
    BsArray<uint64_t> rowMask_;  // eliminate: per neighbour, its X rows in use
    BsArray<uint64_t> colMask_;  // eliminate: the A_js columns in use of the
                                 // neighbour being updated
};

#endif
