// BsArray: an array whose size is set as a whole and reset for every use.
//
// A default-constructed array is empty and owns nothing. setSize() regrows
// the storage only upwards and does not keep the contents, so a scratch
// array reused for every zone or cell allocates only until it has reached
// its largest size. append() doubles a full array (four elements at first),
// keeping the contents, so n appends copy fewer than 2n elements.
// Indices are not checked.
#ifndef BASE_BSARRAY_H
#define BASE_BSARRAY_H

#include <cassert>

#include "base/BsType.h"

template <class T>
class BsArray {
public:
    BsArray() : size_(0), capacity_(0), data_(nullptr) {}
    // Room for n default-constructed elements, size 0.
    explicit BsArray(uint32 n) : size_(0), capacity_(n), data_(new T[n]) {}
    ~BsArray()
    {
        if (capacity_ != 0) {
            delete[] data_;
        }
    }

    uint32 size() const { return size_; }
    T& operator[](uint32 i) { return data_[i]; }
    const T& operator[](uint32 i) const { return data_[i]; }
    T* start() { return data_; }
    const T* start() const { return data_; }
    T* end() { return data_ + size_; }
    const T* end() const { return data_ + size_; }

    // Sets the size to n; when n exceeds the capacity the storage is replaced
    // by room for ceil4(n) elements and the old contents are lost.
    void setSize(uint32 n)
    {
        if (n > capacity_) {
            if (capacity_ != 0) {
                delete[] data_;
            }
            capacity_ = ceil4(n);
            data_ = new T[capacity_];
        }
        size_ = n;
    }

    // Stores t in every element, four per step: up to three slots past the
    // size may be written too (they lie inside the capacity).
    void init(T t)
    {
        T* p = data_;
        T* end = data_ + size_;
        for (; p < end; p += 4) {
            p[0] = t;
            p[1] = t;
            p[2] = t;
            p[3] = t;
        }
    }

    // Copies a to the end; a full array grows to twice its size, rounded up
    // to a multiple of four (four for an empty one); near the 32-bit limit
    // it grows by four only.
    void append(const T& a)
    {
        if (size_ == capacity_) {
            uint32 capacity = size_ == 0 ? 4u
                              : size_ < 0x40000000u ? ceil4(2 * size_) : ceil4(size_ + 1);
            T* data = new T[capacity];
            for (vuint32 i = 0; i < size_; ++i) {
                data[i] = data_[i];
            }
            if (capacity_ != 0) {
                delete[] data_;
            }
            data_ = data;
            capacity_ = capacity;
        }
        data_[size_] = a;
        ++size_;
    }

    // Removes element n; later elements move down, keeping their order.
    void remove(uint32 n)
    {
        assert(n < size_);
        --size_;
        for (vuint32 i = n; i < size_; ++i) {
            data_[i] = data_[i + 1];
        }
    }

private:
    BsArray(const BsArray&);
    BsArray& operator=(const BsArray&);

    vuint32 size_;
    vuint32 capacity_;
    T* data_;
};

#endif
