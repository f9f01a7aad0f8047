/* mpsread_arrays.cpp: the read arrays of one read. They are managed arrays
 * of the problem's memory list under their own names, registered when the
 * read starts and dropped (freed and unregistered) when its state goes, so
 * that growth, clearing and the memory report cover them while the file
 * is read and nothing of them outlives the call. Strings live in TempStr
 * and are addressed by offset; the names of the file's character
 * variables, arrays, user functions and resolved words are found through
 * open-addressing hash tables over those offsets. */
#include "mpsread.h"

#include <cstring>

namespace {

struct rp_array_def {
  const char *name;
  int dim;
  int itemsize;
};

const rp_array_def kArrays[RA_COUNT] = {
    {"UPSType", RD_STREAM, 4},   {"UPSValue", RD_STREAM, 8},  {"TempStr", RD_TEMPSTR, 1},
    {"CoefCol", RD_COEF, 4},     {"CoefRow", RD_COEF, 4},     {"CoefStak", RD_COEF, 4},
    {"rpCVs", RD_CVS, 4},        {"rpXVs", RD_XVS, 4},        {"rpUFs", RD_UFS, 4},
    {"rpUnks", RD_UNKS, 4},      {"rpUnkTyp", RD_UNKS, 4},    {"rpUnkVal", RD_UNKS, 4},
    {"rphCVs", RD_HCVS, 4},      {"rphXVs", RD_HXVS, 4},      {"rphUFs", RD_HUFS, 4},
    {"rphUnks", RD_HUNKS, 4},    {"rpMarks", RD_MARKS, 4},    {"rpVars", RD_VARS, 4},
    {"rpVarsDR", RD_VARS, 4},    {"rpVarSeq", RD_VARS, 4},    {"rpVarsTl", RD_VARS, 4},
    {"rpVarsBM", RD_VARS, 4},    {"rpVarsLm", RD_VARS, 4},    {"rpVarsIV", RD_VARS, 8},
    {"rpVarsSB", RD_VARS, 8},    {"rpDCRow", RD_DC, 4},       {"rpDCDlay", RD_DC, 4},
    {"rpDCStrt", RD_DC, 4},      {"rpTolSet", RD_TOL, 72},    {"rpTolTyp", RD_TOL, 4},
    {"rpTolCol", RD_TOL, 4},     {"rpIVFcol", RD_IVF, 4},     {"rpIVFstt", RD_IVF, 4},
    {"rpCCCol1", RD_CC, 4},      {"rpCCCol2", RD_CC, 4},      {"rpDeltTy", RD_DELT, 4},
    {"rpDeltTI", RD_DELT, 4},    {"rpDeltTV", RD_DELT, 8},
};

/* Each name list: its items (TempStr offsets), their dimension, and its
 * hash table (slots hold item numbers, 0 empty; the used count of the
 * table's dimension is its size, a prime). */
struct rp_list_def { int items, dim, hash, hashdim; };
const rp_list_def kLists[4] = {
    {RA_CVS, RD_CVS, RA_HCVS, RD_HCVS},
    {RA_XVS, RD_XVS, RA_HXVS, RD_HXVS},
    {RA_UFS, RD_UFS, RA_HUFS, RD_HUFS},
    {RA_UNKS, RD_UNKS, RA_HUNKS, RD_HUNKS},
};

unsigned hash_of(const char *name) {
  unsigned h = 2166136261u;
  for (const unsigned char *c = (const unsigned char *)name; *c; ++c) h = (h ^ *c) * 16777619u;
  return h;
}

/* The slot of name in list l: where it stands, or the empty slot where it
 * would go. */
unsigned slot_of(rp_state &s, const rp_list_def &l, const char *name) {
  unsigned size = s.used(l.hashdim);
  const int *table = s.at<int>(l.hash), *items = s.at<int>(l.items);
  const char *str = s.at<char>(RA_TEMPSTR);
  unsigned k = hash_of(name) % size;
  while (table[k] && strcmp(str + items[table[k]], name) != 0) k = (k + 1) % size;
  return k;
}

/* The table made at least twice as large as the list, then filled again. */
void rehash(rp_state &s, const rp_list_def &l) {
  unsigned size = slp_next_odd_prime(4 * s.used(l.dim) + 31);
  TSLPdim &d = s.dims[l.hashdim];
  if (d.capacity < size) {
    d.need = size;
    if (int rc = slp_grow(s.p, &d)) throw rp_grow_failed{rc};
  }
  d.used = size;
  int *table = s.at<int>(l.hash);
  memset(table, 0, (size_t)size * sizeof(int));
  const int *items = s.at<int>(l.items);
  for (unsigned n = 1; n < s.used(l.dim); ++n)
    table[slot_of(s, l, s.at<char>(RA_TEMPSTR) + items[n])] = (int)n;
}

}  // namespace

/* Step sizes of the read: coefficient lists from 10000 items by 1000,
 * strings and the record stream from 10000 by 10000, complementary pairs
 * and delta records from 10 by 1000; the names of the file's entities by
 * the library's growth controls. */
int rp_state::setup() {
  for (int a = 0; a < RA_COUNT; ++a) {
    const rp_array_def &def = kArrays[a];
    if (int rc = slp_register_array(p, def.name, &arr[a], &dims[def.dim], def.itemsize, 0))
      return rc;
    registered[def.dim] = true;
  }
  struct { int dim; unsigned first, step; } sizes[] = {
      {RD_STREAM, 10000, 10000}, {RD_TEMPSTR, 10000, 10000}, {RD_COEF, 10000, 1000},
      {RD_CC, 10, 1000},         {RD_DELT, 10, 1000},
  };
  for (auto &z : sizes) {
    dims[z.dim].step = z.first;
    if (int rc = slp_grow(p, &dims[z.dim])) return rc;
    dims[z.dim].step = z.step;
  }
  for (int d : {RD_UNKS, RD_MARKS, RD_VARS, RD_DC, RD_TOL, RD_IVF}) dims[d].step = 1000;
  dims[RD_CVS].step = (unsigned)std::max(1, slp_ic(p, TSLP_EXTRACVS));
  dims[RD_XVS].step = (unsigned)std::max(1, slp_ic(p, TSLP_EXTRAXVS));
  dims[RD_UFS].step = (unsigned)std::max(1, slp_ic(p, TSLP_EXTRAUFS));
  /* position 0 of the 1-based lists, of TempStr and of the stream holds
   * nothing */
  for (int d : {RD_STREAM, RD_TEMPSTR, RD_CVS, RD_XVS, RD_UFS, RD_UNKS, RD_VARS}) {
    try {
      add(d);
    } catch (const rp_grow_failed &g) {
      return g.rc;
    }
  }
  return 0;
}

rp_state::~rp_state() {
  for (int d = 0; d < RD_COUNT; ++d)
    if (registered[d]) slp_drop_arrays(p, &dims[d]);
}

void rp_state::reserve(int d, unsigned n) {
  TSLPdim &D = dims[d];
  if ((uint64_t)D.used + n <= D.capacity) return;
  D.need = D.used + n;
  if (int rc = slp_grow(p, &D)) throw rp_grow_failed{rc};
}

unsigned rp_state::add(int d) {
  reserve(d, 1);
  return dims[d].used++;
}

int rp_state::intern(const char *text, size_t len) {
  reserve(RD_TEMPSTR, (unsigned)len + 1);
  char *str = at<char>(RA_TEMPSTR);
  int h = (int)dims[RD_TEMPSTR].used;
  memcpy(str + h, text, len);
  str[h + len] = 0;
  dims[RD_TEMPSTR].used += (unsigned)len + 1;
  return h;
}

void rp_state::pair(int type, double value) {
  unsigned k = add(RD_STREAM);
  at<int>(RA_UPSTYPE)[k] = type;
  at<double>(RA_UPSVALUE)[k] = value;
}

/* Every run is (kind, code), (col + 1, row + 1), (RP_TEXT, offset), (0, 0);
 * a CV run holds the variable's number as col + 1 and its value as text. */
int rp_state::next_run(int pos, rp_run *r) {
  const int *t = at<int>(RA_UPSTYPE);
  const double *v = at<double>(RA_UPSVALUE);
  r->kind = t[pos];
  r->code = (int)v[pos];
  r->col = t[pos + 1] - 1;
  r->row = (int)v[pos + 1] - 1;
  r->text = (int)v[pos + 2];
  return pos + 4;
}

int slp_rp_find(rp_state &s, int list, const char *name) {
  const rp_list_def &l = kLists[list];
  if (!s.used(l.hashdim)) return 0;
  return s.at<int>(l.hash)[slot_of(s, l, name)];
}

int slp_rp_find_or_add(rp_state &s, int list, const char *name) {
  if (int n = slp_rp_find(s, list, name)) return n;
  const rp_list_def &l = kLists[list];
  int h = s.intern(name, strlen(name));
  unsigned n = s.add(l.dim);
  s.at<int>(l.items)[n] = h;
  if (2 * (uint64_t)s.used(l.dim) >= s.used(l.hashdim)) rehash(s, l);
  else s.at<int>(l.hash)[slot_of(s, l, name)] = (int)n;
  return (int)n;
}
