/* slp_revise.h: the change callbacks that an SLP problem registers on its
 * optimizer problem (slp_revise.cpp). */
#ifndef SLP_REVISE_H
#define SLP_REVISE_H

#include "slp_internal.h"

void slp_revise_allow_change_cb(TRNSprob op, void *data, int change, int *allow);
void slp_revise_cols_added_cb(TRNSprob op, void *data, int first, int count);
void slp_revise_rows_added_cb(TRNSprob op, void *data, int first, int count);
void slp_revise_cols_deleted_cb(TRNSprob op, void *data, int count, const int *cols);
void slp_revise_rows_deleted_cb(TRNSprob op, void *data, int count, const int *rows);
void slp_revise_resetprob_cb(TRNSprob op, void *data);
void slp_revise_names_changed_cb(TRNSprob op, void *data, int type, int first, int last);
int slp_resetprob_checked(TSLPprob p, const int *keep);

#endif
