// Packing of full ids into dense positions (rows, groups, neighbour lists)
// and the merge of duplicate columns in one row.
#include "matrix/MatMap.h"

#include <cassert>

void MatMap::init(uint32 size)
{
    f2p_.setSize(size);
    p2f_.clear();
    size_ = size;
    vuint16* f = f2p_.start();
    for (vuint32 i = 0; i < size; ++i) {
        f[i] = MAX16;
    }
}

void MatMap::add(const MatRow& vec)
{
    const vpairf* e = vec.getData();
    const vpairf* end = vec.getEnd();
    for (; e < end; ++e) {
        vuint16& pos = f2p_[e->first];
        if (pos == MAX16) {
            pos = static_cast<uint16_t>(p2f_.size());
            p2f_.append() = e->first;
        }
    }
}

void MatMap::add(const BsVector<MatNbr>& nbrs)
{
    const MatNbr* e = nbrs.getData();
    const MatNbr* end = nbrs.getEnd();
    for (; e < end; ++e) {
        vuint16& pos = f2p_[e->id_];
        if (pos == MAX16) {
            pos = static_cast<uint16_t>(p2f_.size());
            p2f_.append() = e->id_;
        }
    }
}

void MatMap::build(const uint32* src, uint32 n)
{
    assert(p2f_.size() == 0);
    unsigned int* p2f = p2f_.append(n);
    for (vuint32 i = 0; i < n; ++i) {
        p2f[i] = src[i];
        f2p_[src[i]] = static_cast<uint16_t>(i);
    }
}

void MatMap::condense(MatRow& vec)
{
    // Entry i goes to the position t <= i of its id; every position's old
    // value was zeroed when it was visited, so nothing is lost or doubled:
    // the sum of an id runs 0.0 + first value + each later one, in order.
    assert(p2f_.size() == 0);
    vpairf* row = vec.access();
    uint32 size = vec.size();
    for (vuint32 i = 0; i < size; ++i) {
        uint32 id = row[i].first;
        vuint16& pos = f2p_[id];
        if (pos == MAX16) {
            pos = static_cast<uint16_t>(p2f_.size());
            p2f_.append() = id;
        }
        cdouble v = row[i].second;
        row[i].second = 0.0;
        row[pos].first = id;
        row[pos].second = v + row[pos].second;
    }
    vec.deduct(size - p2f_.size());
    clear();
}

void MatMap::clear()
{
    const unsigned int* p = p2f_.getData();
    const unsigned int* end = p2f_.getEnd();
    for (; p < end; ++p) {
        f2p_[*p] = MAX16;
    }
    p2f_.clear();
}
