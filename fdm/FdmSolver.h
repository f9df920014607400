// FdmSolver: the finite-difference solution of one net, from the filled
// model description to the conductance between the net's two ports.
//
// fillMatrix() writes every metal zone's stencil, condenses the zone to
// its boundary and adds it into the net's block matrix; solve() reduces
// the block matrix and returns the port-to-port conductance in siemens.
// The fill-time objects (geometry workspace, via links, zone collector,
// zone stencil) live only inside fillMatrix(), so their memory is gone
// before the reduction needs the block matrix's arena.
#ifndef FDM_FDMSOLVER_H
#define FDM_FDMSOLVER_H

#include "base/BsType.h"
#include "fdm/FdmBcm.h"

class FdmInfo;

class FdmSolver {
public:
    // Whether a solver can be built on the model: it needs at least one
    // metal zone and 2 <= nx <= BS_ZONE_NX (an edge clot holds nx - 1
    // nodes). A driver asks this first and reports a model that fails.
    static cbool canSolve(const FdmInfo& info);

    // Binds the model (borrowed; it outlives the solver) and numbers and
    // sizes the block matrix. The model must pass canSolve().
    explicit FdmSolver(const FdmInfo& info);
    ~FdmSolver();

    // Enters every metal zone, with its via links and ports, into the
    // block matrix, zone by zone in the model's order. Called once.
    void fillMatrix();

    // Reduces the block matrix and returns the conductance between the two
    // ports: 0 when no conductor joins them; a zero pivot gives an infinite
    // or undefined value, returned as it comes. Called once, after
    // fillMatrix().
    const double solve();

private:
    FdmSolver(const FdmSolver&);
    FdmSolver& operator=(const FdmSolver&);

    // The model, after the check that a solver can be built on it.
    static const FdmInfo& checkModel(const FdmInfo& info);

    const FdmInfo& info_;
    FdmBcm bcm_;
    double totalCharge_;
    vuint32 maxNx_;
    vuint32 maxNy_;
    vuint32 stage_; // 0 built, 1 filled, 2 solved
};

#endif
