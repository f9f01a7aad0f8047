/*
 * The steps an export takes around the LP and MPS writers
 * (vlexportkeep.cpp): the rows of modules taken in through their export
 * service, and the solution of the problem kept across the matrix
 * generations an export (or a module asking for names) needs.
 */
#ifndef VORLA_VLEXPORTKEEP_H
#define VORLA_VLEXPORTKEEP_H

#include <stddef.h>

#include <vector>

#include "trnm_ni.h"

#include "vlmatrix.h"

typedef struct vlexpmods {
    void **extra; /* extra columns the modules asked for, zero-terminated, or null */
    int begun;
} vlexpmods;

typedef struct vlexpsol {
    uint32_t solstatus;
    double objval;
    int32_t ncols, nrows, nsos;
    vlmpvar **cols;
    vllinctr **ctrs; /* the numbered constraints in list order, with their rows */
    int32_t *rows;
    size_t nnumbered;
} vlexpsol;

/* Before the matrix is generated: the modules' rows made part of the
 * problem; non-zero when a module failed (the export then stops). */
int vlexp_modulesbegin(TRNMcontext *ctx, vlexpmods *em);
/* Once the matrix and its names exist: each module leaves out (and names)
 * what the file cannot carry. */
void vlexp_modulesready(TRNMcontext *ctx);
/* After the file: the modules' rows as they were; the list freed. */
void vlexp_modulesend(TRNMcontext *ctx, vlexpmods *em);
/* The rows the modules write themselves (valid until vlexp_modulesend). */
std::vector<TRNMexportrow> vlexp_modulerows(TRNMcontext *ctx);

/* The solution's numbering noted when a solver sets the status (none for
 * status 0), dropped when the solver lets the problem go; a generation
 * for names or a file that numbers columns and rows as noted puts back
 * the status and objective value the generation cleared. */
void vlsol_keep(vlmpproblem *pb);
void vlsol_drop(vlmpproblem *pb);
void vlsol_back(vlmpproblem *pb);

#endif
