/* trns_profiler.cpp: profiler sections of a problem. A section is timed
 * from its start to its stop on the monotonic clock; nested starts of one
 * section count once, from the outermost start. Function ids of
 * TRNSprofilein/out are kept as sections 0x40000000 + id. The level is
 * the caller's filter and is not stored. */
#include "trns_ext.h"

#define TRNS_PROF_FUNC 0x40000000

static int trns_prof_start(TRNSprob p, int key) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    TrnsProfSection &s = trns_ext(p)->prof[key];
    if (s.depth++ == 0) s.started = std::chrono::steady_clock::now();
    return 0;
  });
}

static int trns_prof_stop(TRNSprob p, int key) {
  TRNS_CHECK(p);
  if (!p->ext || p->ext->prof.count(key) == 0 || p->ext->prof[key].depth == 0)
    return trns_fail(p, TRNS_ERR_ARG, "profiler section %d stopped without a start", key);
  TrnsProfSection &s = p->ext->prof[key];
  if (--s.depth == 0) {
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - s.started;
    s.seconds += d.count();
    s.count++;
  }
  return 0;
}

extern "C" TRNS_API int TRNSprofiler_start(TRNSprob p, int section, int level) {
  return trns_prof_start(p, section);
}
extern "C" TRNS_API int TRNSprofiler_stop(TRNSprob p, int section, int level) {
  return trns_prof_stop(p, section);
}
extern "C" TRNS_API int TRNSprofilein(TRNSprob p, int level, int id) {
  return trns_prof_start(p, TRNS_PROF_FUNC + id);
}
extern "C" TRNS_API int TRNSprofileout(TRNSprob p, int level, int id) {
  return trns_prof_stop(p, TRNS_PROF_FUNC + id);
}

extern "C" TRNS_API int TRNSprofiler_get(TRNSprob p, int section, int *count, double *seconds) {
  TRNS_CHECK(p);
  int c = 0;
  double t = 0;
  if (p->ext && p->ext->prof.count(section)) {
    c = p->ext->prof[section].count;
    t = p->ext->prof[section].seconds;
  }
  if (count) *count = c;
  if (seconds) *seconds = t;
  return 0;
}
