// FdmSolver: fill of the net's block matrix zone by zone and its reduction
// to the port-to-port conductance.
#include "fdm/FdmSolver.h"

#include <cassert>

#include "fdm/FdmCoeff.h"
#include "fdm/FdmInfo.h"
#include "fdm/FdmSplit.h"
#include "fdm/FdmVia.h"
#include "fdm/FdmZone.h"

cbool FdmSolver::canSolve(const FdmInfo& info)
{
    return info.getNumZone() > 0 && info.getNx() >= 2 && info.getNx() <= BS_ZONE_NX;
}

const FdmInfo& FdmSolver::checkModel(const FdmInfo& info)
{
    assert(canSolve(info) && "a solver needs a metal zone and 2 <= nx <= 32");
    return info;
}

FdmSolver::FdmSolver(const FdmInfo& info)
    : info_(info), bcm_(checkModel(info)), totalCharge_(0.0), maxNx_(0),
      maxNy_(0), stage_(0)
{
}

FdmSolver::~FdmSolver()
{
}

void FdmSolver::fillMatrix()
{
    assert(stage_ == 0 && "fillMatrix runs once, before solve");

    // the fill-time objects, in this order; destroyed in reverse order
    FdmSplit spliter;
    FdmVia vias(info_, spliter);
    vias.fill(); // every via link, before the stencil uses the workspace
    FdmCoeff coeff(bcm_, vias, info_);
    FdmZone zone(info_, coeff, spliter);

    // one metal zone at a time: stencil, condensation, import
    uint32 numZone = info_.getNumZone();
    for (vuint32 i = 0; i < numZone; ++i) {
        zone.init(i);
        coeff.transBcm(i);
    }
    stage_ = 1;
}

const double FdmSolver::solve()
{
    assert(stage_ == 1 && "solve needs fillMatrix first and runs once");
    stage_ = 2;
    bcm_.reduct();
    return bcm_.getPortCoeff();
}
