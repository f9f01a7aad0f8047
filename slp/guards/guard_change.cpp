/* guard_change.cpp: the change guards that ask before a change (whether
 * the optimizer problem may change at all) and the ones told after a
 * reset or a change of names. A structural change of an augmented
 * problem, or of one whose nonlinear presolve cannot be undone, is
 * refused; the plain edits of values are always allowed. */
#include "guards.h"

#include "coef.h"

#include <cstring>

static TSLPprob guard_problem(void *data) {
  TSLPprob p = (TSLPprob)data;
  return slp_handle_ok(p) ? p : nullptr;
}

/* Entry points that change values, not the structure: compared over
 * their own length, so "TRNSchgrhs" also covers "TRNSchgrhsrange". */
static const char *const guard_value_changes[] = {
    "TRNSchgrhs",  "TRNSchgcoltype",   "TRNSchgrowtype", "TRNSchgbounds",
    "TRNSrestore", "TRNSchgcoef",      "TRNSchgrhsrange", "TRNSchgobjsense",
    "TRNSaddrows", "TRNSaddcols",      "TRNSaddqmatrix",  "TRNSfixglobals"};

static bool guard_is_value_change(const char *name) {
  for (const char *v : guard_value_changes)
    if (strncmp(name, v, strlen(v)) == 0) return true;
  return false;
}

int slp_revise_allow_change_cb(TRNSprob, void *data, int func, char *msg) {
  TSLPprob p = guard_problem(data);
  if (!p || slp_ic(p, GUARD_DISABLEAPICHECKS) == 1) return 0;
  const char *name = "";
  TRNScf_getfunctionname(func, &name);
  if (guard_is_value_change(name)) return 0;
  if (slp_ia(p, TSLP_STATE) & GUARD_STATE_AUGMENTED) {
    guard_message(msg, "Cannot change the structure of the augmented problem (%s)", name);
    return 1;
  }
  int ok = 1;
  slp_presolve_allows_change(p, &ok);
  if (ok) return 0;
  guard_message(msg, "Cannot change the structure of the problem due to presolve operations (%s)",
                name);
  return 1;
}

/* Kept over a reset: the string store, the user functions, the tolerance
 * sets, the spreadsheet definitions and the multistart job list. */
static const int guard_reset_keep[] = {1, 4, 14, 26, 46, 0};

int slp_revise_resetprob_cb(TRNSprob, void *data) {
  TSLPprob p = guard_problem(data);
  if (!p) return 0;
  TSLPresetattributes(p);
  slp_resetprob_checked(p, guard_reset_keep);
  slp_ia(p, TSLP_STATE) &= ~GUARD_STATE_SYNCED;
  slp_sync_dimensions(p);
  return 0;
}

int slp_revise_names_changed_cb(TRNSprob, void *data) {
  if (TSLPprob p = guard_problem(data)) slp_ia(p, TSLP_STATE) &= ~GUARD_STATE_SYNCED;
  return 0;
}
