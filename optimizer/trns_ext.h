/* trns_ext.h: the per-problem state behind trns_revise.h (change
 * callbacks, settable attributes, the owner link, profiler sections), made
 * on first use and reached through trns_prob_s::ext, and the hooks that the
 * changing entry points call. */
#ifndef TRNS_EXT_H
#define TRNS_EXT_H

#include "trns_internal.h"
#include "trns_revise.h"

#include <chrono>
#include <map>
#include <string>

enum TrnsReviseKind {
  TRNS_RV_IFALLOW, TRNS_RV_ADDROWS, TRNS_RV_ADDCOLS, TRNS_RV_DELROWS,
  TRNS_RV_DELCOLS, TRNS_RV_RESET, TRNS_RV_NAMES, TRNS_RV_COUNT
};

struct TrnsProfSection {
  int count = 0;
  double seconds = 0;
  int depth = 0;
  std::chrono::steady_clock::time_point started;
};

struct TrnsExt {
  void *fn[TRNS_RV_COUNT] = {};
  void *data[TRNS_RV_COUNT] = {};
  std::map<int, int> intattrs;       /* settable attributes set so far */
  void *owner = nullptr;             /* TRNSsetTSLPproblem */
  std::map<int, TrnsProfSection> prof;
  std::map<std::string, TrnsProfSection> named;   /* sections by name */
};

TrnsExt *trns_ext(TRNSprob p);       /* made on first use; throws bad_alloc */
void trns_ext_drop(TRNSprob p);

/* 0 when the change may go ahead, else TRNS_ERR_REFUSED (with a message);
 * fn is the entry point (TRNS_FN_...). */
int trns_revise_allow(TRNSprob p, int fn);
void trns_revise_reset(TRNSprob p);
void trns_revise_names(TRNSprob p);
/* after rows (columns) were appended: 0, or TRNS_ERR_REFUSED when the
 * callback failed */
int trns_revise_added(TRNSprob p, bool rows, int count);
/* before the sorted list gone is deleted: 0, or TRNS_ERR_REFUSED */
int trns_revise_deleting(TRNSprob p, bool rows, const std::vector<int> &gone);
/* A settable attribute's value, when it has been set. */
bool trns_attr_override(TRNSprob p, int id, int *v);

#endif
