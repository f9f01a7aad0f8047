/* trns_problem.cpp: problem handles: creation with default controls and
 * the problem's message handlers (of the LP solvers and of the MIP search
 * models), destruction, copying (matrix, names, controls, callbacks and
 * file access; results are not copied) and the problem name that file
 * functions use when they get no file name. */
#include "trns_internal.h"
#include "trns_revise.h"
#include "trns_indic.h"
#include "trns_cuts.h"
#include "trns_search.h"
#include "trns_ext.h"
#include "trns_tree.h"

#include "ClpSimplex.hpp"
#include "CoinMessageHandler.hpp"

#include <cstdio>
#include <new>

int TrnsMatrix::nents() const {
  int n = 0;
  for (char c : coltype) n += c != 'C';
  return n;
}

static void trns_set_default_name(TRNSprob p) {
  char buf[64];
  snprintf(buf, sizeof buf, "trns_%lx", (unsigned long)(size_t)p);
  p->name = buf;
}

extern "C" TRNS_API int TRNScreateprob(TRNSprob *pp) {
  if (!pp) return trns_fail(nullptr, TRNS_ERR_ARG, "null problem pointer");
  *pp = nullptr;
  if (!trns_initialised())
    return trns_fail(nullptr, TRNS_ERR_NOTINIT, "library not initialised");
  TRNSprob p = new (std::nothrow) trns_prob_s();
  if (!p) return trns_fail(nullptr, TRNS_ERR_NOMEM, "out of memory");
  int rc = trns_guard(nullptr, [&] {
    trns_controls_reset(p);
    trns_set_default_name(p);
    p->handler = trns_new_handler(p);
    p->searchHandler = trns_new_handler(p);
    p->quietHandler = trns_new_handler(p, true);
    p->lp = new ClpSimplex();
    p->lp->passInMessageHandler(p->handler);
    return 0;
  });
  if (rc) {
    delete p->lp;
    delete p->handler;
    delete p->searchHandler;
    delete p->quietHandler;
    delete p;
    return rc;
  }
  trns_register(p);
  *pp = p;
  return 0;
}

extern "C" TRNS_API int TRNSdestroyprob(TRNSprob p) {
  TRNS_CHECK(p);
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  trns_tree_drop(p); /* its before-destroy callback still sees the problem */
  trns_unregister(p);
  p->magic = 0;
  trns_analysis_drop(p);
  trns_cuts_free(p);
  trns_dirs_drop(p);
  trns_indic_drop(p);
  trns_starts_drop(p);
  trns_ext_drop(p);
  delete p->lp;
  delete p->handler;
  delete p->searchHandler;
  delete p->quietHandler;
  delete p;
  return 0;
}

extern "C" TRNS_API int TRNScopyprob(TRNSprob dest, TRNSprob src,
                                     const char *name) {
  TRNS_CHECK(dest);
  TRNS_CHECK(src);
  if (dest == src) return 0;
  if (dest->busy) return trns_fail(dest, TRNS_ERR_BUSY, "problem is being optimised");
  return trns_guard(dest, [&] {
    TrnsMatrix m = src->m;
    dest->controls = src->controls;
    for (int k = 0; k < TRNS_CBK_COUNT; ++k) dest->cbs[k] = src->cbs[k];
    dest->fileopen = src->fileopen; /* a copy keeps the caller's rules on files */
    dest->filewrite = src->filewrite;
    dest->filedata = src->filedata;
    dest->sense = src->sense;
    int rc = 0;
    if (src->loaded) {
      rc = trns_load_matrix(dest, m, TRNS_FN_COPYPROB);
    } else {
      dest->m = TrnsMatrix();
      trns_rows_changed(dest);
      dest->loaded = false;
      trns_cuts_free(dest);
      trns_clear_results(dest);
    }
    if (name && *name) dest->name = name;
    else trns_set_default_name(dest);
    /* directives and indicator rows name the loaded problem's columns and
     * rows: a copy of the presolved form shown to the presolve callback
     * takes none */
    if (!rc && !src->original) trns_dirs_copy(dest, src);
    if (!rc && !src->original) trns_indic_copy(dest, src);
    if (!rc && !src->original) trns_starts_copy(dest, src);
    return rc;
  });
}

extern "C" TRNS_API int TRNSsetprobname(TRNSprob p, const char *name) {
  TRNS_CHECK(p);
  if (!name) return trns_fail(p, TRNS_ERR_ARG, "null problem name");
  return trns_guard(p, [&] {
    if (*name) p->name = name;
    else trns_set_default_name(p);
    return 0;
  });
}

extern "C" TRNS_API int TRNSgetprobname(TRNSprob p, char *buf, int size,
                                        int *len) {
  TRNS_CHECK(p);
  if (len) *len = (int)p->name.size() + 1;
  if (!buf) return 0;
  if (size <= (int)p->name.size())
    return trns_fail(p, TRNS_ERR_ARG, "buffer too small for the problem name");
  snprintf(buf, size, "%s", p->name.c_str());
  return 0;
}

extern "C" TRNS_API int TRNSgetprobmaster(TRNSprob p, TRNSprob *master) {
  TRNS_CHECK(p);
  if (!master) return trns_fail(p, TRNS_ERR_ARG, "null result pointer");
  *master = nullptr;  /* serial searches work on the master itself */
  return 0;
}
