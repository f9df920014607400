// Block matrix over clots: fill-in of mutual blocks, compaction of a clot to
// its live nodes and elimination of a clot by block Schur complement.
// Workspace: compact() lists the kept nodes in n words on the stack (on the
// heap above BS_ZONE_NXYZ nodes); everything else works in place in the
// arena blocks.
#include "matrix/MatBlock.h"

#include "base/BsArray.h"

MatBlock::~MatBlock()
{
    // destroying a matrix that init never set up is misuse
    assert(clots_);
    delete[] clots_;
}

double* MatBlock::accessMutual(MatClot& clot, uint32 i1)
{
    uint16 t = map_.mapF2p(i1);
    if (t != MAX16) {
        return clot.nbrs_[t].block_;
    }
    // a zeroed block; fresh arena storage needs no clearing
    double* block = allocateBlock(clot, clots_[i1].n_);
    clot.nbrs_.append() = MatNbr(i1, block);
    return block;
}

double* MatBlock::accessFillIn(MatClot& clot, uint32 i0, uint32 i1)
{
    cbool fresh = map_.mapF2p(i1) == MAX16;
    double* block = accessMutual(clot, i1);
    if (fresh) {
        // a zeroed block of i1 back toward i0 at once: the product back may
        // never be formed (its terms underflow to zero or cancel exactly),
        // and the lists must stay mutual all the same
        MatClot& other = clots_[i1];
        assert(other.accessMutual(i0) == nullptr && "neighbour lists are mutual");
        other.nbrs_.append() = MatNbr(i0, allocateBlock(other, clot.n_));
    }
    return block;
}

void MatBlock::calcDiag(uint32 iClot)
{
    MatClot& clot = clots_[iClot];
    uint32 n = clot.n_;
    uint32 s = ceil2(n);
    double* self = clot.self_;

    // d_self = ((0 - S[r][0]) - S[r][1]) - ..., the zeroed diagonal adding 0;
    // a row never written stays +0.0 throughout and is passed over
    for (vuint32 r = 0; r < n; ++r) {
        if (!clot.mayHoldRow(r)) {
            continue;
        }
        double* row = self + r * s;
        row[r] = 0.0;
        double d = 0.0;
        for (vuint32 k = 0; k < n; ++k) {
            d = d - row[k];
        }
        row[r] = d;
    }

    // minus the left-to-right sum of each mutual row, real columns only
    const MatNbr* nbr = clot.nbrs_.getData();
    const MatNbr* nbrEnd = clot.nbrs_.getEnd();
    for (; nbr < nbrEnd; ++nbr) {
        uint32 m = clots_[nbr->id_].n_;
        uint32 t = ceil2(m);
        for (vuint32 r = 0; r < n; ++r) {
            if (!clot.mayHoldRow(r)) {
                continue;
            }
            const double* row = nbr->block_ + r * t;
            double sum = 0.0;
            for (vuint32 k = 0; k < m; ++k) {
                sum = sum + row[k];
            }
            self[r * s + r] = self[r * s + r] - sum;
        }
    }
}

void MatBlock::compact(uint32 iClot)
{
    MatClot& clot = clots_[iClot];
    assert(clot.n_ > 0);
    calcDiag(iClot);

    // the kept nodes: diagonal strictly negative (NaN and zeros are dropped)
    uint32 n = clot.n_;
    uint32 s = ceil2(n);
    double* self = clot.self_;
    vuint32 local[BS_ZONE_NXYZ];
    BsArray<vuint32> heap;
    vuint32* map = local;
    if (n > BS_ZONE_NXYZ) {
        heap.setSize(n);
        map = heap.start();
    }
    vuint32 b = 0;
    for (vuint32 r = 0; r < n; ++r) {
        if (clot.mayHoldRow(r) && self[r * s + r] < 0.0) {
            map[b++] = r;
        }
    }
    clot.written_.setSize(0); // the rows kept are all live from here on

    if (b == n) {
        return;
    }
    if (b == 0) {
        clear(iClot);
        return;
    }

    // the self block in place, rows ascending at the narrower stride
    uint32 sb = ceil2(b);
    for (vuint32 i = 0; i < b; ++i) {
        double* dest = self + i * sb;
        const double* src = self + map[i] * s;
        assert(dest <= src);
        for (vuint32 k = 0; k < b; ++k) {
            dest[k] = src[map[k]];
        }
    }
    compactMutual(map, iClot, b);
    clot.n_ = b;
}

void MatBlock::compactMutual(const uint32* map, uint32 iClot, uint32 nv)
{
    MatClot& clot = clots_[iClot];
    uint32 n = clot.n_; // still the old count
    uint32 sOld = ceil2(n);
    uint32 sNew = ceil2(nv);
    const MatNbr* nbr = clot.nbrs_.getData();
    const MatNbr* nbrEnd = clot.nbrs_.getEnd();
    for (; nbr < nbrEnd; ++nbr) {
        uint32 m = clots_[nbr->id_].n_;
        uint32 t = ceil2(m);

        // the rows of the block toward the neighbour
        double* x = nbr->block_;
        for (vuint32 i = 0; i < nv; ++i) {
            const double* src = x + map[i] * t;
            double* dest = x + i * t;
            for (vuint32 k = 0; k < m; ++k) {
                dest[k] = src[k];
            }
        }

        // the columns of the block back, narrowing its stride in place; a
        // row of the neighbour never written is passed over when the old
        // rows under its new place were never written either (all zero)
        const MatClot& other = clots_[nbr->id_];
        double* mutual = other.accessMutual(iClot);
        assert(mutual);
        for (vuint32 r = 0; r < m; ++r) {
            if (!other.mayHoldRow(r) &&
                !other.mayHoldRows(r * sNew / sOld, (r * sNew + nv - 1) / sOld)) {
                continue;
            }
            double* dest = mutual + r * sNew;
            const double* src = mutual + r * sOld;
            for (vuint32 k = 0; k < nv; ++k) {
                dest[k] = src[map[k]];
            }
        }
    }
}

void MatBlock::clear(uint32 iClot)
{
    MatClot& clot = clots_[iClot];
    const MatNbr* nbr = clot.nbrs_.getData();
    const MatNbr* nbrEnd = clot.nbrs_.getEnd();
    for (; nbr < nbrEnd; ++nbr) {
        clots_[nbr->id_].removeNbr(iClot);
    }
    clot.n_ = 0;
    clot.nbrs_.clear();
}

void MatBlock::normClot(uint32 iClot)
{
    MatClot& clot = clots_[iClot];
    uint32 n = clot.n_;
    assert(n > 0);
    if (clot.nbrs_.size() == 0) {
        return;
    }

    // S factorised in place, every block toward a neighbour becomes S^-1 A
    MatSse::gaussLU(clot.self_, n);
    const MatNbr* nbr = clot.nbrs_.getData();
    const MatNbr* nbrEnd = clot.nbrs_.getEnd();
    for (; nbr < nbrEnd; ++nbr) {
        MatSse::normMutual(clot.self_, nbr->block_, n, clots_[nbr->id_].n_);
    }
}

void MatBlock::eliminate(uint32 iClot)
{
    MatClot& clot = clots_[iClot];
    uint32 n = clot.n_;
    if (n == 0) {
        return;
    }
    normClot(iClot);

    const MatNbr* nbrs = clot.nbrs_.getData();
    uint32 numNbr = clot.nbrs_.size();

    // which nodes of the clot every X_p reads from (its non-zero rows) and
    // every A_js writes through (its non-zero columns): a clot may hold the
    // nodes of pieces of conductor that nothing in it joins, and then
    // A_js X_p is exactly zero for neighbours of two different pieces
    uint32 words = (n + 63) / 64;
    uint32 u = ceil2(n);
    rowMask_.setSize(numNbr * words);
    colMask_.setSize(words);
    rowMask_.init(0);
    for (vuint32 q = 0; q < numNbr; ++q) {
        uint32 m = clots_[nbrs[q].id_].n_;
        uint32 t = ceil2(m);
        const double* x = nbrs[q].block_; // X_q: n x m, stride t
        uint64_t* mask = rowMask_.start() + q * words;
        for (vuint32 k = 0; k < n; ++k) {
            const double* row = x + k * t;
            for (vuint32 l = 0; l < m; ++l) {
                if (row[l] != 0.0) {
                    mask[k / 64] |= uint64_t(1) << (k % 64);
                    break;
                }
            }
        }
    }

    for (vuint32 e = 0; e < numNbr; ++e) {
        MatClot& nbr = clots_[nbrs[e].id_];
        uint32 nj = nbr.n_;
        map_.add(nbr.nbrs_);

        // j's block toward the clot; a list that is not mutual is fatal
        uint16 t = map_.mapF2p(iClot);
        cbool mutual = t != MAX16;
        assert(mutual);
        const double* b = nbr.nbrs_[t].block_;
        // (a dense block sets every column in its first row: stop there)
        uint64_t* cols = colMask_.start();
        colMask_.init(0);
        vuint32 unset = n; // columns not yet seen non-zero
        for (vuint32 i = 0; i < nj && unset > 0; ++i) {
            const double* row = b + i * u; // A_js: nj x n, stride u
            for (vuint32 k = 0; k < n; ++k) {
                uint64_t bit = uint64_t(1) << (k % 64);
                if (row[k] != 0.0 && (cols[k / 64] & bit) == 0) {
                    cols[k / 64] |= bit;
                    --unset;
                }
            }
        }

        // A_jp -= A_js X_p for every other neighbour p, A_jj -= A_js X_j;
        // a product that is zero term by term is neither formed nor given
        // a block
        for (vuint32 q = 0; q < numNbr; ++q) {
            const uint64_t* rows = rowMask_.start() + q * words;
            bool meets = false;
            for (vuint32 w = 0; w < words && !meets; ++w) {
                meets = (cols[w] & rows[w]) != 0;
            }
            if (!meets) {
                continue;
            }
            if (q == e) {
                MatSse::mul(nbr.self_, b, nbrs[q].block_, nj, nj, n);
            } else {
                uint32 p = nbrs[q].id_;
                double* target = accessFillIn(nbr, nbrs[e].id_, p);
                MatSse::mul(target, b, nbrs[q].block_, nj, clots_[p].n_, n);
            }
        }

        nbr.nbrs_.remove(t);
        map_.clear();
    }

    clot.n_ = 0;
    clot.nbrs_.clear();
}
