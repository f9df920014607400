// FdmSeam: the seam lines and seam clot columns of one metal zone.
#include "fdm/FdmSeam.h"

#include <cassert>

uint32 FdmSeam::lines(uint32 nx, uint64_t rates, unsigned char* line, unsigned char* tile)
{
    assert(nx >= 2 && nx <= BS_ZONE_NX && "a zone side of 2 to BS_ZONE_NX cells");

    // the columns that the cells of two neighbouring tiles both reach, and
    // where each tile starts
    unsigned char start[BS_ZONE_NX + 1];
    for (vuint32 c = 0; c <= nx; ++c) {
        line[c] = 0;
        start[c] = 0;
    }
    for (vuint32 r = 2; r <= nx; ++r) {
        if ((rates >> r & 1) == 0) {
            continue;
        }
        for (vuint32 t = 1; t < r; ++t) {
            uint32 a = firstColumn(nx, r, t);
            uint32 b = lastColumn(nx, r, t - 1); // one quotient, not a sum of two
            start[a] = 1;
            for (vuint32 c = a; c <= b && c < nx; ++c) {
                line[c] = 1;
            }
        }
    }

    // seam clot columns: a new one at every tile start, at most MAX_SIDE
    // of them, neighbouring tiles taken together beyond that
    vuint32 numTile = 1;
    for (vuint32 c = 1; c < nx; ++c) {
        numTile += start[c];
    }
    vuint32 t = 0;
    for (vuint32 c = 0; c <= nx; ++c) {
        t += start[c];
        tile[c] = static_cast<unsigned char>(numTile > MAX_SIDE ? t * MAX_SIDE / numTile : t);
    }
    return numTile > MAX_SIDE ? MAX_SIDE : numTile;
}
