// FdmCoeff: collects the conductances of one metal zone at a time and
// condenses the zone to its boundary before it enters the net's block
// matrix.
//
// The stencil writes grid links into dense link slots (eight doubles per
// grid node, slots 0..3 toward -x, +x, -y, +y) and port links into the rows
// of the zone sparse matrix. transBcm() turns the slots into rows, adds the
// via links of the zone, eliminates every vital interior grid node and hands
// the rest (side, corner, port and via nodes) to FdmBcm::import. In a zone
// over via zones of a finer pitch, the interior nodes on the seams between
// those via zones (FdmBcm::getSeams) are not eliminated either: they go to
// the block matrix with the rest, so that the via nodes of one via zone
// couple to the seam nodes around it and not to those of the others.
//
// Zone nodes (nn = (nx+1)^2, nxy = nx^2): grid node iy*(nx+1)+ix; port nodes
// nn and nn+1; via group k of the zone owns nn+2+k*nxy onward.
//
// Workspace: nn*8 slot doubles, nx group ids, nn/64*64+64 vital bits, and
// a sparse matrix of 1536 rows that regrows for zones with via groups.
#ifndef FDM_FDMCOEFF_H
#define FDM_FDMCOEFF_H

#include "base/BsBitset.h"
#include "base/BsType.h"
#include "matrix/MatSparse.h"

class FdmBcm;
class FdmInfo;
class FdmVia;

class FdmCoeff {
public:
    // Allocates the slots (not cleared), the group buffer, the vital bits
    // and the zone matrix; init() prepares every zone.
    FdmCoeff(FdmBcm& bcm, const FdmVia& vias, const FdmInfo& info);
    ~FdmCoeff();

    // Starts metal zone zoneId: slots and vital bits cleared, the block
    // matrix's maps set for the zone, one empty row per zone node.
    void init(uint32 zoneId);

    // The zone's coupling factor: twice the layer thickness in micrometres.
    void setUmZ(double umZ) { umZ_ = umZ; }

    // Adds eps*umZ_ to link slot dir (0..3) of grid node id and marks id
    // vital. No value is tested, a zero included.
    void addCoeff(uint32 id, double eps, uint8 dir)
    {
        coeff_[id * 8 + dir] += eps * umZ_;
        vital_.set(id);
    }

    // Joins grid node id to port node portId: the node's row gets eps*umZ_,
    // the port row a quarter of it. Nothing happens for eps == 0.0 (a NaN
    // goes ahead). Entries are appended; transBcm merges them.
    void addPort(uint32 id, uint32 portId, double eps)
    {
        if (eps == 0.0) {
            return;
        }
        cdouble cond = eps * umZ_;
        matrix_.newMutual(id, portId, cond);
        vital_.set(id);
        matrix_.newMutual(portId, id, 0.25 * cond);
    }

    // Joins the two port nodes directly, for a cell whose opposite sides
    // both lie on ports: both port rows get a quarter of eps*umZ_, the scale
    // of every port row. Nothing happens for eps == 0.0.
    void addPortLink(uint32 port0, uint32 port1, double eps)
    {
        if (eps == 0.0) {
            return;
        }
        cdouble cond = 0.25 * eps * umZ_;
        matrix_.newMutual(port0, port1, cond);
        matrix_.newMutual(port1, port0, cond);
    }

    // Condenses zone zoneId (port links merged, grid and via links turned
    // into rows, interior eliminated) and adds it into the block matrix.
    // Must follow init() and the stencil of the same zone.
    void transBcm(uint32 zoneId);

    // Eliminates every vital interior grid node but the seam nodes (taken
    // out of the vital set first): in the fixed nested orders for
    // nx == BS_ZONE_NX, row by row otherwise. Conductor that cannot
    // reach a node outside the interior (a floating piece) is eliminated
    // node by node, so that no singular group block is ever factorised.
    void reduce();
    // Row by row, each row by ascending column; nothing for nx < 2.
    void reduceSeq();

    // Read access for checks of the collected zone.
    cdouble getCoeff(uint32 id, uint8 dir) const { return coeff_[id * 8 + dir]; }
    cbool isVital(uint32 id) const { return vital_.test(id); }
    cdouble getUmZ() const { return umZ_; }
    const MatSparse& getMatrix() const { return matrix_; }
    static uint32 getNumReduce0() { return NUM_REDUCE0; }
    static uint32 getNumReduce1() { return NUM_REDUCE1; }
    static const uint32* getReduce0() { return REDUCE0; }
    static const uint32* getReduce1() { return REDUCE1; }

private:
    FdmCoeff(const FdmCoeff&);
    FdmCoeff& operator=(const FdmCoeff&);

    // Eliminates the count vital nodes of one group held in inner_: all
    // together, or, when some of them reach no node outside the group, those
    // one by one and the others together.
    void eliminateGroup(uint32 count);
    // Position of id among the first count entries of inner_; count when
    // it is not there.
    uint32 findMember(uint32 id, uint32 count) const;

    static constexpr uint32_t NUM_REDUCE0 = 384;
    static constexpr uint32_t NUM_REDUCE1 = 704;
    // Independent interior nodes of a 32 x 32 zone, eliminated one by one.
    static const uint32 REDUCE0[NUM_REDUCE0];
    // Separator groups of growing length, each closed by a 0.
    static const uint32 REDUCE1[NUM_REDUCE1];

    double* coeff_;      // nn_*8 slots: slot d of node id at id*8+d
    vuint32* inner_;     // nx_ ids: vital nodes of the current group
    FdmBcm& bcm_;        // borrowed: receives the condensed zone
    const FdmVia& vias_; // borrowed: the via links of every zone
    BsBitset vital_;     // one bit per grid node that carries a coupling
    MatSparse matrix_;   // the zone matrix, one row per zone node
    double umZ_;         // coupling factor of the current zone
    uint32 nx_;          // cells per zone side
    uint32 nn_;          // grid nodes per zone
};

#endif
