/* A problem that searches in another's place: made with the other's
 * settings and callbacks over a matrix of its own (trns_searchcopy.h). */
#include "trns_searchcopy.h"

#include "trns_revise.h"

TRNSprob trns_search_copy(TRNSprob p, TrnsMatrix m, const char *what) {
  TRNSprob c = nullptr;
  if (int rc = TRNScreateprob(&c)) {
    trns_fail(p, rc, "%s not created", what);
    return nullptr;
  }
  c->controls = p->controls;
  TRNScopycallbacks(c, p);
  c->cbs[TRNS_CBK_PRESOLVE].clear();
  c->stopOwner = p;
  c->sense = p->sense;
  c->name = p->name;
  if (int rc = trns_load_matrix(c, m)) {
    trns_fail(p, rc, "%s not loaded: %s", what, c->lastmsg.c_str());
    trns_search_copy_release(c);
    return nullptr;
  }
  trns_dirs_copy(c, p);
  return c;
}

void trns_search_copy_release(TRNSprob c) {
  for (auto &cbs : c->cbs) cbs.clear();
  TRNSdestroyprob(c);
}
