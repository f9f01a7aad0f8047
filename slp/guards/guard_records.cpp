/* guard_records.cpp: what the deletion guards share: the refusal message,
 * the shift table and the move of the records of a dimension. */
#include "guards.h"

#include <cstring>
#include <new>

void guard_message(char *msg, const char *fmt, const char *name) {
  if (msg) snprintf(msg, 256, fmt, name ? name : "");
}

bool guard_shift_table(TSLPprob p, int count, const std::vector<char> &marked,
                       std::vector<int> &shift) {
  try {
    shift.assign((size_t)count + 10, 0);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return false;
  }
  int seen = 0;
  for (int j = 1; j <= count; ++j) {
    if (marked[(size_t)j]) {
      shift[(size_t)j] = 0;
      ++seen;
    } else {
      shift[(size_t)j] = -seen;
    }
  }
  return true;
}

void guard_catch_up(TSLPprob p, int dim, int need) {
  if (need > (int)p->dims[dim].used && !(slp_ia(p, TSLP_STATE) & GUARD_STATE_SYNCED))
    slp_sync_dimensions(p);
}

void guard_move_records(TSLPprob p, int dim, int first_arr, int last_arr, const int *shift,
                        int n) {
  unsigned used = p->dims[dim].used;
  for (int a = first_arr; a <= last_arr; ++a) {
    const slp_array_def &def = slp_array_defs[a];
    char *base = (char *)p->arr[a];
    if (!base || def.dim != dim) continue;
    size_t size = (size_t)def.itemsize;
    for (unsigned j = 1; j <= used && j < p->dims[dim].capacity; ++j)
      if (shift[j]) memcpy(base + (j + shift[j]) * size, base + j * size, size);
    for (unsigned j = used - (unsigned)n + 1; j <= used && j < p->dims[dim].capacity; ++j)
      memset(base + j * size, 0, size);
  }
}
