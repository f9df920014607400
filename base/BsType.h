// Scalar and pair type names, shared limits and the two rounding helpers
// that every subsystem builds on.
//
// Naming rule: the plain name is the const-qualified type (by-value
// parameters, results, members fixed at construction); the name with a
// leading "v" is the same type without the qualifier (counters, sizes).
#ifndef BASE_BSTYPE_H
#define BASE_BSTYPE_H

#include <cstdint>
#include <utility>

typedef const uint8_t uint8;
typedef const uint16_t uint16;
typedef uint16_t vuint16;
typedef const uint32_t uint32;
typedef uint32_t vuint32;
typedef const int64_t int64;
typedef const bool cbool;
typedef const char cchar;
typedef const double cdouble;

typedef std::pair<uint32_t, uint32_t> vpair32;
typedef const vpair32 pair32;
typedef std::pair<uint16_t, uint16_t> vpair16;
typedef const vpair16 pair16;
// An index (first) with its value (second).
typedef std::pair<uint32_t, double> vpairf;
typedef const vpairf pairf;

constexpr uint32_t MAX_UINT32 = 0xFFFFFFFFu;
constexpr uint32_t MAX32 = 0xFFFFFFFFu;      // none: missing index or value
constexpr int32_t MAX_INT32 = 2147483647;    // seeds a minimum search
constexpr int32_t MIN_INT32 = -2147483647 - 1; // seeds a maximum search
constexpr uint16_t MAX_UINT16 = 0xFFFFu;
constexpr uint16_t MAX16 = 0xFFFFu;          // none, in 16-bit maps
constexpr uint32_t BS_ZONE_NX = 32;          // zone side of the fixed orders
constexpr uint32_t BS_ZONE_NXYZ = 1024;      // most cells of one zone

// a rounded up to a multiple of 4; wraps to 0 above 4294967292.
inline uint32 ceil4(uint32 a)
{
    return (a + 3u) & ~3u;
}

// a rounded up to an even number; wraps to 0 for 4294967295.
inline uint32 ceil2(uint32 a)
{
    return (a + 1u) & ~1u;
}

#endif
