// BsBitset: a fixed-size set of bits in 32-bit words. Bit i lives in word
// i / 32 under the mask 1 << (i % 32). Bit indices are not checked; the
// words are not cleared at construction (call resetAll()).
#ifndef BASE_BSBITSET_H
#define BASE_BSBITSET_H

#include <cassert>

#include "base/BsType.h"

class BsBitset {
public:
    // size must be a positive multiple of 32.
    explicit BsBitset(uint32 size) : data_(nullptr), size_(size), space_(size / N)
    {
        assert(size % N == 0 && size > 0);
        data_ = new vuint32[space_];
    }
    ~BsBitset() { delete[] data_; }

    uint32 getSize() const { return size_; }
    cbool test(uint32 i) const { return (data_[i / N] & mask(i)) != 0; }
    void set(uint32 i) { data_[i / N] |= mask(i); }
    void reset(uint32 i) { data_[i / N] &= ~mask(i); }
    void resetAll()
    {
        for (vuint32 w = 0; w < space_; ++w) {
            data_[w] = 0;
        }
    }

private:
    BsBitset(const BsBitset&);
    BsBitset& operator=(const BsBitset&);

    static vuint32 mask(uint32 i) { return 1u << (i % N); }

    static constexpr uint32_t N = 32; // bits per word

    vuint32* data_;
    uint32 size_;
    uint32 space_;
};

#endif
