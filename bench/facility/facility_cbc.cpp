/*
 * The cbc command line built into this build: CBC's solver driver
 * (CbcMain0/CbcMain1, the code behind the cbc command) on a fresh CLP
 * solver, given this program's arguments as the command's, linked with the
 * same CBC libraries and by the same tool chain as the optimizer library,
 * so that bench_facility can put a second time ratio beside that against
 * the system's cbc command in which only the code around the search
 * differs.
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
