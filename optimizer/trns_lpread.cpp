/* trns_lpread.cpp: the LP-format reader (stub while being written). */
#include "trns_internal.h"

int trns_parse_lp(const char *text, size_t len, TrnsMatrix *m, std::string *name,
                  int *sense, std::string *err) {
  *err = "LP reader not available";
  return TRNS_ERR_UNSUPPORTED;
}
