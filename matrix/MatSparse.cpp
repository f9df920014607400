// Elimination in the zone sparse matrix: a single node by its multipliers,
// a group of nodes through the dense kernels.
#include "matrix/MatSparse.h"

#include "matrix/MatSse.h"

void MatSparse::init(uint32 n)
{
    data_.setSize(n); // a larger zone gets a new array of fresh rows
    MatRow* row = data_.start();
    for (vuint32 i = 0; i < n; ++i) {
        row[i].clear();
    }
    denseMap_.init(n);
    actMap_.init(n);
}

void MatSparse::mergeEntry()
{
    MatRow* row = data_.start();
    MatRow* end = data_.end();
    for (; row < end; ++row) {
        if (row->size() != 0) {
            actMap_.condense(*row);
        }
    }
}

void MatSparse::compact(MatRow& row)
{
    vpairf* e = row.access();
    uint32 size = row.size();
    vuint32 kept = 0;
    for (vuint32 i = 0; i < size; ++i) {
        if (!(e[i].second == 0.0)) { // a NaN stays
            e[kept] = e[i];
            ++kept;
        }
    }
    row.deduct(size - kept);
}

void MatSparse::sub(MatRow& row, uint32 full, double v)
{
    uint16 t = actMap_.mapF2p(full);
    if (t != MAX16) {
        row.access(t).second = row[t].second - v;
    } else {
        row.append() = vpairf(full, -v);
    }
}

void MatSparse::eliminate(uint32 id)
{
    MatRow& piv = data_[id];
    uint32 len = piv.size();
    if (len == 0) {
        return;
    }

    // multipliers m_l = v_l * (-1 / d), d the row sum (the pivot is -d)
    vpairf* p = piv.access();
    double d = 0.0;
    for (vuint32 l = 0; l < len; ++l) {
        d = d + p[l].second;
    }
    cdouble r = -1.0 / d;
    for (vuint32 l = 0; l < len; ++l) {
        p[l].second = p[l].second * r;
    }

    // every neighbour K: M[K][l] -= M[K][id] * m_l for the other neighbours
    for (vuint32 k = 0; k < len; ++k) {
        MatRow& row = data_[p[k].first];
        actMap_.add(row);
        uint16 t = actMap_.mapF2p(id);
        if (t == MAX16) { // K does not list id: left as it is
            actMap_.clear();
            continue;
        }
        cdouble b = row[t].second;
        row.access(t).second = 0.0;
        for (vuint32 l = 0; l < len; ++l) {
            if (l != k) {
                sub(row, p[l].first, b * p[l].second);
            }
        }
        actMap_.clear();
        compact(row);
    }
    piv.clear();
}

void MatSparse::eliminate(const uint32* inner, uint32 n)
{
    if (n == 0) { // an empty group: nothing to factorise
        return;
    }

    // pack the group at 0 .. n-1, then its boundary in order of appearance
    denseMap_.build(inner, n);
    for (vuint32 i = 0; i < n; ++i) {
        denseMap_.add(data_[inner[i]]);
    }
    uint32 m = denseMap_.getPackedSize() - n;

    // zeroed scratch: A (n x ceil2(n)), B (n x ceil2(m)), one row ceil2(m)
    uint32 sn = ceil2(n);
    uint32 sm = ceil2(m);
    uint32 total = n * sn + (n + 1) * sm;
    dense_.setSize(total);
    dense_.init(0.0);
    double* a = dense_.start();
    double* b = a + n * sn;

    // the group rows: entries stored (not added), diagonal minus the sum
    for (vuint32 i = 0; i < n; ++i) {
        const MatRow& row = data_[inner[i]];
        const vpairf* e = row.getData();
        const vpairf* end = row.getEnd();
        double d = 0.0;
        for (; e < end; ++e) {
            uint32 pos = denseMap_.mapF2p(e->first);
            if (pos < n) {
                a[i * sn + pos] = e->second;
            } else {
                b[i * sm + pos - n] = e->second;
            }
            d = d - e->second;
        }
        a[i * sn + i] = d;
    }

    // X = A^-1 B in place of B; an empty B is not touched
    MatSse::gaussLU(a, n);
    MatSse::normMutual(a, b, n, m);
    subDense(b, n, m);

    denseMap_.clear();
    for (vuint32 i = 0; i < n; ++i) {
        data_[inner[i]].clear();
    }
}

uint32 MatSparse::countNew(uint32 from, uint32 k, const double* s, uint32 n, uint32 last) const
{
    vuint32 count = 0;
    for (vuint32 j = from; j < last; ++j) {
        if (j != k && s[j - n] != 0.0
            && actMap_.mapF2p(denseMap_.mapP2f(static_cast<uint16_t>(j))) == MAX16) {
            ++count;
        }
    }
    return count;
}

void MatSparse::subDense(double* b, uint32 n, uint32 m)
{
    if (m == 0) {
        return;
    }

    uint32 t = ceil2(m);
    double* s = b + n * t; // scratch row, all 0.0 on entry and on exit
    double* sEnd = s + t;
    uint32 last = n + m;
    for (vuint32 k = n; k < last; ++k) {
        MatRow& row = data_[denseMap_.mapP2f(static_cast<uint16_t>(k))];
        actMap_.add(row);

        // s = ((0 - X_j0 M[K][j0]) - X_j1 M[K][j1]) ... over the group
        for (vuint32 j = 0; j < n; ++j) {
            uint16 pos = actMap_.mapF2p(denseMap_.mapP2f(static_cast<uint16_t>(j)));
            if (pos != MAX16) {
                MatSse::mulSub(s, b + j * t, sEnd, row[pos].second);
                row.access(pos).second = 0.0;
            }
        }

        // add s to the boundary entries once; the diagonal stays implicit
        for (vuint32 j = n; j < last; ++j) {
            if (j != k) {
                uint32 full = denseMap_.mapP2f(static_cast<uint16_t>(j));
                uint16 pos = actMap_.mapF2p(full);
                if (pos != MAX16) {
                    row.access(pos).second = row[pos].second + s[j - n];
                } else if (s[j - n] != 0.0) {
                    // a new entry; an exact zero is not appended, as compact
                    // would drop it. A full row grows once to hold every new
                    // entry of this elimination, not to twice its size: the
                    // via rows of a zone over many via zones are long
                    if (row.isFull()) {
                        // the new entries, and a quarter of the row for later
                        uint32 more = countNew(j, k, s, n, last) + row.size() / 4;
                        row.appendFor(more) = vpairf(full, s[j - n]);
                    } else {
                        row.append() = vpairf(full, s[j - n]);
                    }
                }
            }
            s[j - n] = 0.0;
        }

        actMap_.clear();
        compact(row);
    }
}
