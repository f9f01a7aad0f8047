/* trns_profiler.cpp: profiler sections of a problem. A section is timed
 * from its start to its stop on the monotonic clock; nested starts of one
 * section count once, from the outermost start. Function ids of
 * TRNSprofilein/out are kept as sections 0x40000000 + id; named sections
 * (TRNSprofiler_startnamed) are kept apart by their names. The level is
 * the caller's filter and is not stored. */
#include "trns_ext.h"

#define TRNS_PROF_FUNC 0x40000000

/* The section of a problem by number or by name; made on first use. */
static TrnsProfSection &trns_prof_section(TRNSprob p, int key) { return trns_ext(p)->prof[key]; }
static TrnsProfSection &trns_prof_section(TRNSprob p, const std::string &name) {
  return trns_ext(p)->named[name];
}
/* The section when it exists; null otherwise. */
template <class Map, class Key> static TrnsProfSection *trns_prof_in(Map &m, const Key &key) {
  auto it = m.find(key);
  return it != m.end() ? &it->second : nullptr;
}
static TrnsProfSection *trns_prof_find(TRNSprob p, int key) {
  return p->ext ? trns_prof_in(p->ext->prof, key) : nullptr;
}
static TrnsProfSection *trns_prof_find(TRNSprob p, const std::string &name) {
  return p->ext ? trns_prof_in(p->ext->named, name) : nullptr;
}

template <class Key> static int trns_prof_start(TRNSprob p, const Key &key) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    TrnsProfSection &s = trns_prof_section(p, key);
    if (s.depth++ == 0) s.started = std::chrono::steady_clock::now();
    return 0;
  });
}

template <class Key> static int trns_prof_stop(TRNSprob p, const Key &key) {
  TRNS_CHECK(p);
  TrnsProfSection *s = trns_prof_find(p, key);
  if (!s || s->depth == 0) return trns_fail(p, TRNS_ERR_ARG, "profiler section stopped without a start");
  if (--s->depth == 0) {
    std::chrono::duration<double> d = std::chrono::steady_clock::now() - s->started;
    s->seconds += d.count();
    s->count++;
  }
  return 0;
}

template <class Key>
static int trns_prof_get(TRNSprob p, const Key &key, int *count, double *seconds) {
  TRNS_CHECK(p);
  TrnsProfSection *s = trns_prof_find(p, key);
  if (count) *count = s ? s->count : 0;
  if (seconds) *seconds = s ? s->seconds : 0;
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
  return trns_prof_get(p, section, count, seconds);
}

extern "C" TRNS_API int TRNSprofiler_startnamed(TRNSprob p, const char *name, int level) {
  if (!name) return trns_fail(p, TRNS_ERR_ARG, "profiler section without a name");
  return trns_prof_start(p, std::string(name));
}
extern "C" TRNS_API int TRNSprofiler_stopnamed(TRNSprob p, const char *name, int level) {
  if (!name) return trns_fail(p, TRNS_ERR_ARG, "profiler section without a name");
  return trns_prof_stop(p, std::string(name));
}
extern "C" TRNS_API int TRNSprofiler_getnamed(TRNSprob p, const char *name, int *count,
                                             double *seconds) {
  if (!name) return trns_fail(p, TRNS_ERR_ARG, "profiler section without a name");
  return trns_prof_get(p, std::string(name), count, seconds);
}
