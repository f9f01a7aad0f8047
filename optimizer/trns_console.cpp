/* trns_console.cpp: the console: one command line at a time. */
#include "trns_internal.h"

extern "C" TRNS_API int TRNScommand(TRNSprob p, const char *line) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNScommand is not available");
}
