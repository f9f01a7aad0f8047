/*
 * The cbc command line built for the runtime's own target: CBC's solver
 * driver (CbcMain0/CbcMain1, the code behind the cbc command) on a fresh
 * CLP solver, given this program's arguments as the command's. On a
 * machine that emulates the runtime's target, the native cbc command runs
 * at full speed while our 32-bit programs go through the emulator; this
 * program runs the same way as ours, so that bench_facility can put a
 * time ratio beside the native one that measures the search and not the
 * emulation.
 *
 * Usage: facility_cbc FILE solve   (as `cbc FILE solve`)
 */
#include "CbcModel.hpp"
#include "CbcSolver.hpp"
#include "OsiClpSolverInterface.hpp"

static int driver_hook(CbcModel *, int) { return 0; }

int main(int argc, const char **argv)
{
    OsiClpSolverInterface solver;
    CbcModel model(solver);
    CbcSolverUsefulData data;
    data.noPrinting_ = false; /* the command's summary lines */
    CbcMain0(model, data);
    return CbcMain1(argc, argv, model, driver_hook, data);
}
