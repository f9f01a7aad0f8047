/*
 * The steps an export takes around the LP and MPS writers
 * (vlexportkeep.cpp): the rows of modules taken in through their export
 * service, and the solution of the problem kept across the matrix
 * generation the export needs.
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
    vlmpproblem *pb; /* null: nothing to put back */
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

void vlexp_keepsolution(vlmpproblem *pb, vlexpsol *ks);
void vlexp_restoresolution(vlmpproblem *pb, vlexpsol *ks);
void vlexp_dropsolution(vlexpsol *ks);

#endif
