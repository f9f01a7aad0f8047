/*
 * The model's entities as modules see them through the native interface:
 * setting a global scalar by name, and visiting every global (and, inside
 * a subroutine, every visible local) scalar or array cell holding an
 * object of given types, each with the name the model gives it: the
 * identifier, or the identifier followed by its indices in parentheses.
 * The matrix names of columns and rows come from this visit.
 *
 * vlsetident lives in vlsetident.cpp, vlscanentities in vlscanent.cpp,
 * the matrix naming callbacks in vlmatnames.cpp.
 */
#ifndef VORLA_VLENTITY_H
#define VORLA_VLENTITY_H

#include "trnm_ni.h"

/* Slot 60: 0 set, 1 internal or unknown name, 2 not a scalar of a basic
 * type. A text value is interned in the model's dictionary first. */
int vlsetident(TRNMcontext *ctx, const char *name, void *value);

/* Slot 112: 0 when every entity was visited, 1 when a handler stopped the
 * walk, -1 for bad arguments (nothing visited). */
int vlscanentities(TRNMcontext *ctx, int nb, int *types, TRNMscanfilter *filters,
                   TRNMscanhandler *handlers, void **users);

/* The scan callbacks of matrix naming (array access table entries 8-11);
 * user data is the current problem. The setters return 0. */
int matname_setcol(TRNMcontext *ctx, void *pb, int type, void *var, const char *name);
int matname_setrow(TRNMcontext *ctx, void *pb, int type, void *ctr, const char *name);
int matname_colfilter(TRNMcontext *ctx, void *pb, int type, void *var);
int matname_rowfilter(TRNMcontext *ctx, void *pb, int type, void *ctr);

#endif
