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
