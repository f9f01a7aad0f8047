/* trns_cbkinds.cpp: the search callbacks of the MIP search. */
#include "trns_internal.h"

extern "C" TRNS_API int TRNSaddcbmipthread(TRNSprob p, TRNScbmipthread f, void *data, int priority) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "mipthread callbacks are not available");
}
extern "C" TRNS_API int TRNSremovecbmipthread(TRNSprob p, TRNScbmipthread f, void *data) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "mipthread callbacks are not available");
}

extern "C" TRNS_API int TRNSaddcbdestroymt(TRNSprob p, TRNScbdestroymt f, void *data, int priority) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "destroymt callbacks are not available");
}
extern "C" TRNS_API int TRNSremovecbdestroymt(TRNSprob p, TRNScbdestroymt f, void *data) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "destroymt callbacks are not available");
}

extern "C" TRNS_API int TRNSaddcbchgnode(TRNSprob p, TRNScbchgnode f, void *data, int priority) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "chgnode callbacks are not available");
}
extern "C" TRNS_API int TRNSremovecbchgnode(TRNSprob p, TRNScbchgnode f, void *data) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "chgnode callbacks are not available");
}

extern "C" TRNS_API int TRNSaddcbprenode(TRNSprob p, TRNScbprenode f, void *data, int priority) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "prenode callbacks are not available");
}
extern "C" TRNS_API int TRNSremovecbprenode(TRNSprob p, TRNScbprenode f, void *data) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "prenode callbacks are not available");
}

extern "C" TRNS_API int TRNSaddcboptnode(TRNSprob p, TRNScboptnode f, void *data, int priority) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "optnode callbacks are not available");
}
extern "C" TRNS_API int TRNSremovecboptnode(TRNSprob p, TRNScboptnode f, void *data) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "optnode callbacks are not available");
}

extern "C" TRNS_API int TRNSaddcbinfnode(TRNSprob p, TRNScbinfnode f, void *data, int priority) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "infnode callbacks are not available");
}
extern "C" TRNS_API int TRNSremovecbinfnode(TRNSprob p, TRNScbinfnode f, void *data) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "infnode callbacks are not available");
}

extern "C" TRNS_API int TRNSaddcbintsol(TRNSprob p, TRNScbintsol f, void *data, int priority) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "intsol callbacks are not available");
}
extern "C" TRNS_API int TRNSremovecbintsol(TRNSprob p, TRNScbintsol f, void *data) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "intsol callbacks are not available");
}

extern "C" TRNS_API int TRNSaddcbnodecutoff(TRNSprob p, TRNScbnodecutoff f, void *data, int priority) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "nodecutoff callbacks are not available");
}
extern "C" TRNS_API int TRNSremovecbnodecutoff(TRNSprob p, TRNScbnodecutoff f, void *data) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "nodecutoff callbacks are not available");
}

extern "C" TRNS_API int TRNSaddcbnewnode(TRNSprob p, TRNScbnewnode f, void *data, int priority) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "newnode callbacks are not available");
}
extern "C" TRNS_API int TRNSremovecbnewnode(TRNSprob p, TRNScbnewnode f, void *data) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "newnode callbacks are not available");
}

extern "C" TRNS_API int TRNSaddcbbariteration(TRNSprob p, TRNScbbariteration f, void *data, int priority) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "bariteration callbacks are not available");
}
extern "C" TRNS_API int TRNSremovecbbariteration(TRNSprob p, TRNScbbariteration f, void *data) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "bariteration callbacks are not available");
}

extern "C" TRNS_API int TRNSaddcbcutmgr(TRNSprob p, TRNScbcutmgr f, void *data, int priority) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "cutmgr callbacks are not available");
}
extern "C" TRNS_API int TRNSremovecbcutmgr(TRNSprob p, TRNScbcutmgr f, void *data) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "cutmgr callbacks are not available");
}

extern "C" TRNS_API int TRNSaddcbchgbranch(TRNSprob p, TRNScbchgbranch f, void *data, int priority) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "chgbranch callbacks are not available");
}
extern "C" TRNS_API int TRNSremovecbchgbranch(TRNSprob p, TRNScbchgbranch f, void *data) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "chgbranch callbacks are not available");
}

extern "C" TRNS_API int TRNSaddcbpreintsol(TRNSprob p, TRNScbpreintsol f, void *data, int priority) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "preintsol callbacks are not available");
}
extern "C" TRNS_API int TRNSremovecbpreintsol(TRNSprob p, TRNScbpreintsol f, void *data) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "preintsol callbacks are not available");
}

extern "C" TRNS_API int TRNSaddcbgapnotify(TRNSprob p, TRNScbgapnotify f, void *data, int priority) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "gapnotify callbacks are not available");
}
extern "C" TRNS_API int TRNSremovecbgapnotify(TRNSprob p, TRNScbgapnotify f, void *data) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "gapnotify callbacks are not available");
}

extern "C" TRNS_API int TRNSaddcbusersolnotify(TRNSprob p, TRNScbusersolnotify f, void *data, int priority) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "usersolnotify callbacks are not available");
}
extern "C" TRNS_API int TRNSremovecbusersolnotify(TRNSprob p, TRNScbusersolnotify f, void *data) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "usersolnotify callbacks are not available");
}
