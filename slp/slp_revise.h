/* slp_revise.h: the change callbacks that an SLP problem registers on its
 * optimizer problem (guards/, which documents their answers). */
#ifndef SLP_REVISE_H
#define SLP_REVISE_H

#include "slp_internal.h"

int slp_revise_allow_change_cb(TRNSprob op, void *data, int func, char *msg);
int slp_revise_cols_added_cb(TRNSprob op, void *data, int n, const char *reason);
int slp_revise_rows_added_cb(TRNSprob op, void *data, int n, const char *reason);
int slp_revise_cols_deleted_cb(TRNSprob op, void *data, int n, const int *cols, char *msg);
int slp_revise_rows_deleted_cb(TRNSprob op, void *data, int n, const int *rows, char *msg);
int slp_revise_resetprob_cb(TRNSprob op, void *data);
int slp_revise_names_changed_cb(TRNSprob op, void *data);
int slp_resetprob_checked(TSLPprob p, const int *keep);
/* The SLP content emptied for a problem read, before it and after a
 * refused one: attributes and state reset, strings and internal functions
 * kept (the set-name controls live in the string store). */
int slp_empty_for_read(TSLPprob p);

#endif
