// Records shared by the parser's stages: the run's coefficients (PsrCoef),
// one conductor layer of the tech file (PsrLayer), one via layer
// (PsrViaLayer), the two layer vectors the data store keeps, and the byte
// copy used to build the grid file name.
//
// The tech parser creates the layer records and fills their first members,
// the data store settles their pitches and zone sizes, the zone division
// writes their zone counters and the translation reads them. The records
// have no behaviour beyond their inline constructors.
#ifndef PARSER_PSRBASE_H
#define PARSER_PSRBASE_H

#include "base/BsType.h"
#include "base/BsVector.h"

// The run's coefficients. The driver builds one with the defaults, applies
// the command-line options and hands a copy to the tech parser.
class PsrCoef {
public:
    static constexpr uint32 GRID_DXY = 1;    // default of gridDxy_
    static constexpr uint32 VIA_GRID_XY = 1; // default of viaGridXy_
    static constexpr uint32 ZONE_NXY = 32;   // default of zoneNxy_
    static constexpr uint32 ZONE_NZ = 1;     // default of zoneNz_

    PsrCoef()
        : gridDxy_(GRID_DXY), viaGridXy_(VIA_GRID_XY), zoneNxy_(ZONE_NXY),
          zoneNz_(ZONE_NZ), t_(T0), dbu_(DBU), outputGrid(false)
    {
    }

    vuint32 gridDxy_;   // a metal's provisional pitch: min(width, space) / (2 gridDxy_)
    vuint32 viaGridXy_; // via counterpart of gridDxy_; no stage depends on it
    vuint32 zoneNxy_;   // grid cells per zone side (nx)
    vuint32 zoneNz_;    // cell layers across a layer's thickness

    static constexpr cdouble T0 = 25.0;      // reference temperature, Celsius
    static constexpr cdouble COEF_T = 0.00428; // linear resistance coefficient, 1/K

    double t_; // temperature of the run, Celsius

    static constexpr uint32 DBU = 1000; // default of dbu_

    vuint32 dbu_;    // database units per micrometre
    bool outputGrid; // whether the run writes the grid file
};

// One conductor layer as read from the tech file. Records are created by the
// layer vectors, whose allocations run the constructor on every slot: the
// four zone counters start at 0, every other member is left to the stages.
class PsrLayer {
public:
    PsrLayer() : numZonesX_(0), numZonesY_(0), numZones_(0), numEffZones_(0) {}

    // The conductivities a polygon may carry (a layer's eps_, or the one a
    // polygon's own sheet_r gives): from MIN_EPS to MAX_EPS, both included.
    // Realistic values (sheet and cut resistances 1e-6 to 1e6 ohm,
    // thicknesses 1 to 1e6 units, cut sides 1 to 2^31 - 1 units, any dbu,
    // -200 to 1000 degrees) give 1e-26 to 1e23. The bound keeps the model
    // inside the normal range of double. With cells up to 2^30 units,
    // thicknesses and dbu below 2^31, slabs and port pieces down to one
    // unit, the single-precision cell factor and a slanted via piece down
    // to 2^-61 of its box, every link of the model lies in
    // [eps * 2^-125, eps * 2^93], so in [2^-291, 2^259]; a zone row of up
    // to 2^12 entries sums to at most 2^271; every elimination multiplier
    // (entry over pivot) is then at least 2^-562 and every first fill-in
    // (entry times multiplier) at least 2^-853, normal with 2^169 to spare.
    // Beyond the bound a multiplier can underflow to zero in one row while
    // the mirror product in the other row does not, which leaves a
    // coupling toward an eliminated node; and a row sum can overflow,
    // which gives NaN. The bound says nothing about accuracy: conductances
    // far apart still lose the smaller ones to rounding.
    static constexpr cdouble MIN_EPS = 1e-50;
    static constexpr cdouble MAX_EPS = 1e50;
    // Whether eps lies from MIN_EPS to MAX_EPS; false for NaN.
    static bool isEpsInRange(double eps) { return eps >= MIN_EPS && eps <= MAX_EPS; }

    char name_[30];   // zero-terminated, at most 29 bytes
    int thickness_;   // database units, always even
    double eps_;      // conductivity at the run temperature
    double dielEps_;  // dielectric value of the record; not used further
    vuint32 gridDx_;  // x pitch: first provisional (metal), then settled
    vuint32 gridDy_;  // y pitch, equal to gridDx_ once settled
    vuint32 gridDz_;  // thickness_ / zoneNz_; not used further
    vuint32 zoneDx_;  // zone size along x: gridDx_ * zoneNxy_
    vuint32 zoneDy_;  // zone size along y, equal to zoneDx_
    vuint32 zoneDz_;  // thickness_; not used further
    vuint32 numZonesX_;   // zones per row of the layer's zone array
    vuint32 numZonesY_;   // rows of the layer's zone array
    vuint32 numZones_;    // zones of the layer's zone array
    vuint32 numEffZones_; // zones of that array that hold geometry
};

// One via layer: a layer record whose pitch and zone size come from the
// finer of its two metals, plus the names and indices of those metals.
class PsrViaLayer : public PsrLayer {
public:
    char bottom_[30];   // name of the metal below, zero-terminated
    char top_[30];      // name of the metal above, zero-terminated
    vuint32 bottomId_;  // index of bottom_ in the metal list
    vuint32 topId_;     // index of top_ in the metal list
};

typedef BsVector<PsrLayer> PsrLayerVec;
typedef BsVector<PsrViaLayer> PsrViaLayerVec;

// Copies n bytes from src to dest, one at a time, front to back; n >= 1.
inline void psr_mem_cpy(char* dest, cchar* src, int n)
{
    for (int i = 0; i < n; ++i) {
        dest[i] = src[i];
    }
}

#endif
