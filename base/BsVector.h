// BsVector: the growable sequence of the system.
//
// Owns one array from array new; the capacity is always a multiple of 4 so
// that copies run four elements per step. Appends double a full vector and
// never shrink it; clear() and deduct() free nothing, so a vector reused for
// every zone stops allocating once it has reached its largest size.
// A vector built with capacity 0 owns no storage until reserve() or its
// first append, so a container that may stay empty costs no allocation.
// Accessors do not check indices. Growth moves the elements: pointers taken
// before an append that grows the vector are invalid afterwards.
#ifndef BASE_BSVECTOR_H
#define BASE_BSVECTOR_H

#include <cassert>

#include "base/BsType.h"

template <class T>
class BsVector {
public:
    // Empty vector with room for ceil4(capacity) default-constructed elements;
    // capacity 0 allocates nothing (data pointer null, capacity 0).
    explicit BsVector(uint32 capacity)
        : size_(0), capacity_(ceil4(capacity)),
          data_(capacity_ != 0 ? new T[capacity_] : nullptr) {}
    ~BsVector() { delete[] data_; }

    // A vector without storage takes room for ceil4(n) elements; a vector
    // that has storage keeps it unchanged, and n = 0 allocates nothing.
    void reserve(uint32 n)
    {
        if (capacity_ == 0 && n != 0) {
            capacity_ = ceil4(n);
            data_ = new T[capacity_];
        }
    }

    uint32 size() const { return size_; }
    // Whether the next append() must grow the vector.
    bool isFull() const { return size_ == capacity_; }
    const T& operator[](uint32 i) const { return data_[i]; }
    const T* getData() const { return data_; }
    const T* getEnd() const { return data_ + size_; }
    // Modifiable access, also through a const vector; no index check.
    T* access() const { return data_; }
    T& access(uint32 i) const { return data_[i]; }
    T* accessEnd() const { return data_ + size_; }

    // Adds one uninitialised element at the end, doubling a full vector; a
    // vector without storage takes room for 4.
    T& append()
    {
        assert(size_ <= capacity_);
        if (size_ == capacity_) {
            capacity_ = size_ != 0 ? 2 * size_ : 4;
            newSpace();
        }
        ++size_;
        return data_[size_ - 1];
    }

    // Adds one uninitialised element at the end, like append(), but a full
    // vector grows to ceil4(size + more) instead of doubling: for a caller
    // that knows it appends at most more elements (more >= 1) before the
    // vector grows again, so that no room is taken that stays unused.
    T& appendFor(uint32 more)
    {
        assert(size_ <= capacity_ && more >= 1);
        if (size_ == capacity_) {
            capacity_ = ceil4(size_ + more);
            newSpace();
        }
        ++size_;
        return data_[size_ - 1];
    }

    // Adds n uninitialised elements; returns the first of them. A full
    // vector grows to (old capacity + new size) rounded down to 4, one
    // without storage to ceil4(new size). n = 0 on a vector without storage
    // returns null.
    T* append(uint32 n)
    {
        uint32 newSize = size_ + n;
        if (newSize > capacity_) {
            capacity_ = capacity_ != 0 ? (newSize + capacity_) & ~3u
                                       : ceil4(newSize);
            newSpace();
        }
        T* oldEnd = data_ + size_;
        size_ = newSize;
        return oldEnd;
    }

    void clear() { size_ = 0; }
    void deduct() { --size_; }
    void deduct(uint32 n) { size_ -= n; }

    // Removes element n; later elements move down, keeping their order.
    void remove(uint32 n)
    {
        assert(n < size_);
        --size_;
        for (vuint32 i = n; i < size_; ++i) {
            data_[i] = data_[i + 1];
        }
    }

    // Integer sorts, defined for int only (see BsVector.cpp).
    // insertSort keeps a strictly ascending list of distinct values.
    void insertSort(T t);
    // This vector becomes the ascending union of the ascending lists a and b;
    // only equal heads of the two lists collapse. Neither may be this vector.
    void mergeSort(const BsVector& a, const BsVector& b);

private:
    BsVector(const BsVector&);
    BsVector& operator=(const BsVector&);

    // Moves the elements into a new array of capacity_ elements, four per
    // step; callers set the new capacity first.
    void newSpace()
    {
        assert(size_ < capacity_);
        T* data = new T[capacity_];
        for (vuint32 i = 0; i < size_; i += 4) {
            data[i] = data_[i];
            data[i + 1] = data_[i + 1];
            data[i + 2] = data_[i + 2];
            data[i + 3] = data_[i + 3];
        }
        delete[] data_;
        data_ = data;
    }

    vuint32 size_;
    vuint32 capacity_;
    T* data_;
};

template <>
void BsVector<int>::insertSort(int t);
template <>
void BsVector<int>::mergeSort(const BsVector<int>& a, const BsVector<int>& b);

#endif
