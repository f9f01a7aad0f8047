/* trns_heap.cpp: the C library's heap settings for the searches of the
 * process, set once at the first TRNSinit.
 *
 * CLP and CBC allocate and free the same arrays of a few hundred
 * kilobytes to a few megabytes at every LP solve, copy of a model and
 * node (factorisations, row copies, the copies of the solver the
 * heuristics and preprocessing make). With glibc's default settings the
 * top of the heap goes back to the system whenever 128 KB are free there,
 * and blocks of 128 KB or more are mapped and unmapped one by one until
 * one of them has been freed: each such array then comes back as fresh
 * pages, every page a fault the kernel zeroes (fixnet6: 30000 faults in
 * a search of one second, 4000 with the settings below; khb05250 and
 * fixnet6 end a tenth sooner, searches of many nodes such as stein45,
 * blend2 and rgn a quarter to a third). The settings are those glibc's
 * own dynamic thresholds reach once a block of 32 MB has been freed:
 * blocks up to 32 MB come from the heap, and up to 64 MB free at its top
 * stay there.
 * A process that chose its heap settings itself (GLIBC_TUNABLES naming
 * one) keeps them. */
#include "trns_internal.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

const int TRNS_HEAP_MMAP_THRESHOLD = 32 * 1024 * 1024;
const int TRNS_HEAP_TRIM_THRESHOLD = 2 * TRNS_HEAP_MMAP_THRESHOLD;

bool trns_heap_chosen_by_process() {
  const char *tunables = getenv("GLIBC_TUNABLES");
  return tunables && strstr(tunables, "glibc.malloc.");
}

}  // namespace

void trns_tune_heap() {
#if defined(__GLIBC__)
  static bool done = false;  /* called under the init lock */
  if (done) return;
  done = true;
  if (trns_heap_chosen_by_process()) return;
  mallopt(M_MMAP_THRESHOLD, TRNS_HEAP_MMAP_THRESHOLD);
  mallopt(M_TRIM_THRESHOLD, TRNS_HEAP_TRIM_THRESHOLD);
#endif
}
