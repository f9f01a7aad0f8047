/* mps_util.cpp: the file-name extension test and the written row type of
 * every writer, and the ordering of key pairs that the .nl writer sorts
 * columns with. */
#include "mpsfile.h"

#include <cstring>

int slp_file_has_extension(const char *name) {
  if (!name) return 0;
  for (size_t i = strlen(name); i > 0; --i) {
    char c = name[i - 1];
    if (c == '.') return 1;
    if (c == '/' || c == '\\') return 0;
  }
  return 0;
}

int slp_row_written_type(TSLPprob p, int row, char *type) {
  const slp_row *r = slp_items<slp_row>(p, A_ROWS);
  if (r && row >= 1 && (unsigned)row <= p->dims[D_ROWS].used && (r[row].status & 0x100000))
    *type = 'E';
  return 0;
}

int slp_compare_key_pairs(const void *a, const void *b) {
  const slp_key_pair *x = (const slp_key_pair *)a, *y = (const slp_key_pair *)b;
  if (x->key < 0) return 1;
  if (y->key < 0) return -1;
  return x->key < y->key ? -1 : x->key > y->key ? 1 : 0;
}
