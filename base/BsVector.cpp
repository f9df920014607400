// The two integer sorts of BsVector<int>: the sorted insertion that collects
// cut coordinates and the merge of two cut lists.
#include "base/BsVector.h"

template <>
void BsVector<int>::insertSort(int t)
{
    // t appended at the old end serves as the stop value of the search
    uint32 m = size_;
    append() = t;

    vuint32 i = 0;
    while (data_[i] < t) {
        ++i;
    }

    if (t < data_[i]) {
        for (vuint32 k = m; k > i; --k) { // shift i .. m-1 up one place
            data_[k] = data_[k - 1];
        }
        data_[i] = t;
    } else if (i < m) {
        size_ = m; // already present: drop the appended copy
    }
}

template <>
void BsVector<int>::mergeSort(const BsVector<int>& a, const BsVector<int>& b)
{
    clear();
    append(a.size() + b.size());

    const int* pa = a.getData();
    const int* ea = a.getEnd();
    const int* pb = b.getData();
    const int* eb = b.getEnd();
    int* out = data_;
    while (pa < ea && pb < eb) {
        if (*pa < *pb) {
            *out++ = *pa++;
        } else if (*pb < *pa) {
            *out++ = *pb++;
        } else { // equal heads are written once
            *out++ = *pa++;
            ++pb;
        }
    }
    while (pa < ea) {
        *out++ = *pa++;
    }
    while (pb < eb) {
        *out++ = *pb++;
    }
    size_ = static_cast<uint32_t>(out - data_);
}
