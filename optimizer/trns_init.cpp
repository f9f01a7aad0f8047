/* trns_init.cpp: the library's lifetime and its texts. TRNSinit and
 * TRNSfree are counted; the set of live problem handles lives here, so
 * that every entry can refuse a handle it never made or already freed,
 * and so do the last-error records and the mapping of exceptions to
 * error codes used at every entry. */
#include "trns_internal.h"

#include "CoinError.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#define TRNS_VERSION_TEXT "31.1.0"

static std::mutex g_lock;
static int g_initcount = 0;
static std::unordered_set<TRNSprob> *g_live = nullptr;
static thread_local int t_lasterr = 0;
static thread_local char t_lastmsg[512];

bool trns_initialised() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_initcount > 0;
}

bool trns_live(TRNSprob p) {
  if (!p) return false;
  std::lock_guard<std::mutex> g(g_lock);
  return g_live && g_live->count(p) && p->magic == TRNS_MAGIC;
}

void trns_register(TRNSprob p) {
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_live) g_live = new std::unordered_set<TRNSprob>();
  g_live->insert(p);
}

void trns_unregister(TRNSprob p) {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_live) g_live->erase(p);
}

int trns_fail(TRNSprob p, int code, const char *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  t_lasterr = code;
  snprintf(t_lastmsg, sizeof t_lastmsg, "%s", buf);
  if (p) {
    p->lasterr = code;
    p->lastmsg = buf;
    trns_message(p, 4, buf);
  }
  return code;
}

void trns_ok(TRNSprob p) {
  /* written only when set: handlers on several threads read a searched
   * problem through guarded calls */
  if (p && p->lasterr) p->lasterr = 0;
}

int trns_guard_exception(TRNSprob p) {
  try {
    throw;
  } catch (const CoinError &e) {
    return trns_fail(p, TRNS_ERR_SOLVER, "solver error in %s: %s",
                     e.methodName().c_str(), e.message().c_str());
  } catch (const std::bad_alloc &) {
    return trns_fail(p, TRNS_ERR_NOMEM, "out of memory");
  } catch (const std::exception &e) {
    return trns_fail(p, TRNS_ERR_SOLVER, "internal error: %s", e.what());
  } catch (...) {
    return trns_fail(p, TRNS_ERR_SOLVER, "internal error");
  }
}

extern "C" TRNS_API int TRNSinit(const char *path) {
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_live) g_live = new (std::nothrow) std::unordered_set<TRNSprob>();
  if (!g_live) return TRNS_ERR_NOMEM;
  trns_tune_heap();
  ++g_initcount;
  return 0;
}

extern "C" TRNS_API int TRNSfree(void) {
  std::vector<TRNSprob> left;
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_initcount == 0) return TRNS_ERR_NOTINIT;
    if (--g_initcount > 0) return 0;
    if (g_live) left.assign(g_live->begin(), g_live->end());
  }
  /* The last free releases the problems the caller left behind. */
  for (TRNSprob p : left) TRNSdestroyprob(p);
  return 0;
}

extern "C" TRNS_API int TRNSgetversion(char *buf) {
  if (!buf) return TRNS_ERR_ARG;
  strcpy(buf, TRNS_VERSION_TEXT);
  return 0;
}

extern "C" TRNS_API int TRNSgetbanner(char *buf) {
  if (!buf) return TRNS_ERR_ARG;
  snprintf(buf, 256,
           "Tarnel-Optimizer v" TRNS_VERSION_TEXT
           " (LP and MIP on COIN-OR Clp and Cbc)");
  return 0;
}

extern "C" TRNS_API int TRNSgetlasterror(TRNSprob p, char *buf, int size) {
  if (!buf || size <= 0) return TRNS_ERR_ARG;
  const char *msg = t_lastmsg;
  if (p) {
    if (!trns_live(p)) {
      snprintf(buf, size, "invalid problem handle");
      return TRNS_ERR_HANDLE;
    }
    msg = p->lasterr ? p->lastmsg.c_str() : "";
  } else if (!t_lasterr) {
    msg = "";
  }
  snprintf(buf, size, "%s", msg);
  return 0;
}
