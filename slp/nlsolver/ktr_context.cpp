/* ktr_context.cpp: creating and freeing a context, its text output, the
 * release text and the counts and measures of the last solve. */
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "ktr_context.h"

#define KTR_RELEASE "tknitro 1.0.0 (interior point over Ipopt 3.11)"

void ktr_say(KTR_context *kc, const char *fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  if (kc && kc->puts) {
    kc->puts(line, kc->puts_user);
  } else {
    fputs(line, stdout);
    fflush(stdout);
  }
}

extern "C" KTR_API KTR_context_ptr KTR_new_puts(KTR_puts *fn, void *user) {
  KTR_context *kc = new (std::nothrow) KTR_context();
  if (!kc) return nullptr;
  kc->puts = fn;
  kc->puts_user = user;
  return kc;
}

extern "C" KTR_API KTR_context_ptr KTR_new(void) { return KTR_new_puts(nullptr, nullptr); }

extern "C" KTR_API int KTR_free(KTR_context_ptr *kc) {
  if (!kc) return KTR_RC_BAD_INPUT;
  delete *kc;
  *kc = nullptr;
  return 0;
}

/* At most length characters with the terminator. */
extern "C" KTR_API int KTR_get_release(int length, char *release) {
  if (!release || length <= 0) return KTR_RC_BAD_INPUT;
  snprintf(release, (size_t)length, "%s", KTR_RELEASE);
  return 0;
}

extern "C" KTR_API int KTR_get_number_iters(KTR_context_ptr kc) { return kc ? kc->iters : 0; }
extern "C" KTR_API int KTR_get_number_FC_evals(KTR_context_ptr kc) {
  return kc ? kc->fc_evals : 0;
}
extern "C" KTR_API double KTR_get_abs_feas_error(KTR_context_ptr kc) {
  return kc ? kc->feas_error : 0;
}

/* No mixed-integer search here: no nodes, no gap, no sub-solves. */
extern "C" KTR_API int KTR_get_mip_num_nodes(KTR_context_ptr) { return 0; }
extern "C" KTR_API double KTR_get_mip_abs_gap(KTR_context_ptr) { return 0; }
extern "C" KTR_API int KTR_get_mip_num_solves(KTR_context_ptr) { return 0; }
