/*
 * Control parameters that a host sets for a model's future runs: the run
 * context is made afresh at every run, so a setting given while the model
 * is idle (the remote instance program's setcontrol of a loaded model) is
 * kept with the model and written into each new run context as the run
 * starts, before the model's first statement.
 */
#ifndef VORLA_VLCTRLSET_H
#define VORLA_VLCTRLSET_H

#include "vlmodel.h"

/* Keeps the setting of the writable runtime control parameter name for the
 * model's runs (a later setting of the same name replaces it): 0, 1 when
 * no writable parameter has that name, 2 when the value is not of the
 * parameter's type (integer, real, boolean "true"/"false"/"1"/"0", text). */
TRNM_API int TRNMsetctrlpar(TRNMmodel *model, const char *name, const char *value);
/* Writes the model's kept settings into a starting run's context. */
void vlapplyctrlsets(TRNMcontext *ctx);
/* Drops the settings of a model record that is freed. */
void vlforgetctrlsets(TRNMmodel *model);

#endif
