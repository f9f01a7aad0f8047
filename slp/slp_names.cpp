/* slp_names.cpp: names of the library's own items (character variables,
 * extended variable arrays, user and internal functions) as handles into
 * the problem's string store; the find-or-add routine with its optional
 * open-addressing hash table; the exported name operations; the word
 * splitter; the unique prefix for generated names. Rows and columns are
 * named in the optimizer problem. */
#include "slp_internal.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

/* A name ends at its first byte of value 32 or less (mode -2), at its
 * first control character (-3) or at the NUL (-1); a positive mode
 * compares that many characters. An ended name counts as blank-padded. */
static int slp_namelen(const char *s, int mode) {
  int n = 0;
  for (; s[n]; ++n) {
    unsigned char c = (unsigned char)s[n];
    if (mode == -2 && c <= 32) break;
    if (mode == -3 && c < 32) break;
    if (mode > 0 && n >= mode) break;
  }
  return n;
}

// Returns 0 for equal names, otherwise the position of the first difference counted from 1. The
// shorter name is padded with blanks: "AB" equals "AB  " even in mode -1, and against "ABC" it
// gives 3.
static int slp_compare(const char *a, const char *b, int mode, bool fold) {
  int la = slp_namelen(a, mode), lb = slp_namelen(b, mode);
  int n = la > lb ? la : lb;
  for (int i = 0; i < n; ++i) {
    // The casts to unsigned char keep bytes above 127 from turning negative, which tolower does
    // not accept.
    int ca = i < la ? (unsigned char)a[i] : ' ', cb = i < lb ? (unsigned char)b[i] : ' ';
    if (fold) {
      ca = tolower(ca);
      cb = tolower(cb);
    }
    if (ca != cb) return i + 1;
  }
  return 0;
}

int slp_strcmp(const char *a, const char *b, int mode) { return slp_compare(a, b, mode, false); }

// Gives the smallest odd prime not below n: 9 leads to 11, and 24 to 29 by way of 25 and 27.
unsigned slp_next_odd_prime(unsigned n) {
  if (n < 3) return 3;
  if (!(n & 1)) ++n;
  for (;; n += 2) {
    bool prime = true;
    // The square is taken in 64 bits, since d * d could wrap for n close to 2^32 and the loop
    // would then run too long.
    for (unsigned d = 3; (uint64_t)d * d <= n; d += 2)
      if (n % d == 0) {
        prime = false;
        break;
      }
    if (prime) return n;
  }
}

static const slp_array_def &slp_def(int arr) { return slp_array_defs[arr]; }

void slp_namelist_init(TSLPprob p, const char *label, slp_namelist *d, int arr, int offset,
                       int hasharr) {
  memset(d, 0, sizeof *d);
  memcpy(d->label, label, strnlen(label, sizeof d->label - 1));
  d->dim = &p->dims[slp_def(arr).dim];
  // Holds the address of the array pointer rather than the array, so the list stays valid when a
  // growth moves the block.
  d->data = &p->arr[arr];
  d->itemsize = slp_def(arr).itemsize;
  d->offset = offset;
  (void)hasharr;  /* hashed lists come with the formula and function store */
}

// Appends a copy and returns its offset in the store as the handle. Equal texts are not looked
// for, so interning one twice takes space twice. The text must not lie in the store itself,
// because the growth may move it before it is copied. A failed growth returns 0, the handle of the
// empty string.
int slp_intern_string(TSLPprob p, const char *text, int mode) {
  if (!text) text = "";
  int len = slp_namelen(text, mode);
  TSLPdim *d = &p->dims[D_STRING];
  if ((uint64_t)d->capacity < (uint64_t)d->used + len + 4) {
    d->need = d->used + (unsigned)len + 4;
    if (slp_grow(p, d)) return 0;
  }
  // Read after the growth, which may have moved the store.
  char *s = (char *)p->arr[A_STRING];
  int h = (int)d->used;
  memcpy(s + h, text, (size_t)len);
  s[h + len] = 0;
  d->used += (unsigned)len + 1;
  return h;
}

static const char *slp_item_name(TSLPprob p, slp_namelist *d, int k) {
  const char *items = (const char *)*d->data;
  int32_t h;
  memcpy(&h, items + (size_t)k * d->itemsize + d->offset, 4);
  const char *s = slp_string(p, h);
  // Turns a missing string into an empty one, so callers can compare or measure the result without
  // a null check.
  return s ? s : "";
}

// Modes 0 and 3 only search, 3 without regard to case; mode 2 adds without searching, and mode 1
// searches and then adds. Items count from 1, so 0 means not found or not added. With duplicate
// names the lowest index is returned.
int slp_find_name(TSLPprob p, const char *name, int mode, slp_namelist *d) {
  unsigned n = d->dim->used;
  if (mode != 2 && *d->data) {
    bool fold = mode >= 3;
    // The second bound stops the search at the end of the allocated items if used should exceed
    // the capacity.
    for (unsigned k = 1; k <= n && k < d->dim->capacity; ++k)
      if (slp_compare(slp_item_name(p, d, (int)k), name, -2, fold) == 0) return (int)k;
  }
  if (mode == 0 || mode == 3) return 0;
  d->dim->used = n + 1;
  if (d->dim->capacity < n + 3) {
    d->dim->need = n + 3;
    if (slp_grow(p, d->dim)) return 0;
  }
  int h = slp_intern_string(p, name, -2);
  char *items = (char *)*d->data;
  memcpy(items + (size_t)(n + 1) * d->itemsize + d->offset, &h, 4);
  return (int)(n + 1);
}

struct slp_named_kind { int arr; int offset; const char *label; };
static const slp_named_kind *slp_kind(int type) {
  static const slp_named_kind kinds[] = {
      {A_CVAR, 0, "CVar"}, {A_XV, 0, "XV"}, {A_UF, 32, "User Function"},
      {A_IF, 32, "Internal Function"}};
  // Type codes 3 to 6 select the rows in order, so 5 gives the user functions; other codes give
  // null, which callers report as a bad type.
  return type >= 3 && type <= 6 ? &kinds[type - 3] : nullptr;
}

// Checks the two ends against 1 and count but not against each other: 5 to 3 out of 10 items
// passes, and the callers' loops then do nothing.
static int slp_range(TSLPprob p, const char *op, const slp_named_kind *k, int first, int last,
                     unsigned count) {
  if (first <= 0) {
    slp_report(p, 12015, op, k->label, first);
    if (last > (int)count) slp_report(p, 12015, op, k->label, last);
    return SLP_ERR_CHECK;
  }
  if (last > (int)count) {
    slp_report(p, 12015, op, k->label, last);
    return SLP_ERR_CHECK;
  }
  return 0;
}

static int slp_addnames(TSLPprob p, int type, const char *names, int first, int last) {
  if (int rc = slp_check_problem(p)) return rc;
  // Type 6 is shut out here, so internal functions can be looked up and listed but not renamed.
  const slp_named_kind *k = type <= 5 ? slp_kind(type) : nullptr;
  if (!k) {
    slp_report(p, 12001, type);
    return SLP_ERR_CHECK;
  }
  TSLPdim *d = &p->dims[slp_def(k->arr).dim];
  if (int rc = slp_range(p, "addnames", k, first, last, d->used)) return rc;
  if (!names) return 0;
  const char *s = names;
  for (int i = first; i <= last; ++i) {
    int h = slp_intern_string(p, s, -1);
    char *items = (char *)p->arr[k->arr];
    memcpy(items + (size_t)i * slp_def(k->arr).itemsize + k->offset, &h, 4);
    // The names stand one after another, each with its own NUL. For "AB", NUL, "C", NUL the
    // pointer moves on by 3 and then by 2.
    s += strlen(s) + 1;
  }
  return 0;
}

static int slp_getnames(TSLPprob p, int type, char *buf, int first, int last) {
  if (int rc = slp_check_problem(p)) return rc;
  if (type == 1 || type == 2) {
    if (!p->trns) return SLP_ERR_CHECK;
    /* the caller's buffer must hold the names, as for TSLPgetstring */
    return slp_trns(p, TRNSgetnames((TRNSprob)p->trns, type, buf, 0x7fffffff, nullptr, first, last));
  }
  const slp_named_kind *k = slp_kind(type);
  if (!k) {
    slp_report(p, 12001, type);
    return SLP_ERR_CHECK;
  }
  TSLPdim *d = &p->dims[slp_def(k->arr).dim];
  if (int rc = slp_range(p, "getnames", k, first, last, d->used)) return rc;
  // The range has been checked by now, so a call with a null buffer still tells whether first and
  // last are valid.
  if (!buf) return 0;
  slp_namelist nl;
  slp_namelist_init(p, "GetNames", &nl, k->arr, k->offset, -1);
  for (int i = first; i <= last; ++i) {
    const char *s = slp_item_name(p, &nl, i);
    size_t n = strlen(s) + 1;
    memcpy(buf, s, n);
    buf += n;
  }
  return 0;
}

static int slp_getindex(TSLPprob p, int type, const char *name, int *index) {
  if (int rc = slp_check_problem(p)) return rc;
  int dummy;
  if (!index) index = &dummy;
  if (type == 1 || type == 2) {
    if (!p->trns || !name) return SLP_ERR_CHECK;
    return slp_trns(p, TRNSgetindex((TRNSprob)p->trns, type, name, index));
  }
  int mode = 0;
  // Types 7 and 8 are the user and internal functions of types 5 and 6, searched without regard to
  // case.
  if (type == 7 || type == 8) {
    mode = 3;
    type -= 2;
  }
  const slp_named_kind *k = slp_kind(type);
  if (!k) {
    slp_report(p, 12001, type);
    return SLP_ERR_CHECK;
  }
  slp_namelist nl;
  slp_namelist_init(p, "GetIndex", &nl, k->arr, k->offset, -1);
  *index = name ? slp_find_name(p, name, mode, &nl) : 0;
  return 0;
}

extern "C" TSLP_API int TSLPaddnames(TSLPprob p, int type, const char *names, int first, int last) {
  SLP_WRAP(slp_addnames(p, type, names, first, last));
}
extern "C" TSLP_API int TSLPgetnames(TSLPprob p, int type, char *buffer, int first, int last) {
  SLP_WRAP(slp_getnames(p, type, buffer, first, last));
}
extern "C" TSLP_API int TSLPgetindex(TSLPprob p, int type, const char *name, int *index) {
  SLP_WRAP(slp_getindex(p, type, name, index));
}

extern "C" TSLP_API int TSLPgetname(TSLPprob p, int type, const char **name, int index) {
  // Cleared first, so the caller finds null rather than an old pointer when an error return
  // follows.
  if (name) *name = nullptr;
  if (int rc = slp_check_problem(p)) return rc;
  if (type == 1 || type == 2) {
    if (p->trns && name)
      slp_trns(p, TRNSgetnamepointer((TRNSprob)p->trns, type, name, index - 1));
    return 0;
  }
  const slp_named_kind *k = slp_kind(type);
  if (!k) {
    slp_report(p, 12001, type);
    return SLP_ERR_CHECK;
  }
  unsigned count = p->dims[slp_def(k->arr).dim].used;
  if (index < 1 || index > (int)count) {
    slp_report(p, 12015, "getname", k->label, index);
    return SLP_ERR_CHECK;
  }
  slp_namelist nl;
  slp_namelist_init(p, "GetName", &nl, k->arr, k->offset, -1);
  // The pointer leads into the string store, so it holds only until the store grows or is freed; a
  // caller that needs the name for longer must copy it.
  if (name) *name = slp_item_name(p, &nl, index);
  return 0;
}

extern "C" TSLP_API int TSLPqparse(const char *text, const char **words, int max) {
  if (!text || !words || max < 1) return 0;
  int n = 0;
  const char *s = text;
  for (;;) {
    while (*s == ' ' || *s == '\t') ++s;
    if (!*s) break;
    words[n++] = s;
    while (*s && *s != ' ' && *s != '\t') ++s;
    // Stops once max words are found, without looking at the rest. The words are not cut out of
    // the text: "x1 = 5" with max 2 gives pointers to "x1 = 5" and "= 5" and returns 2.
    if (n == max && (*s == ' ' || *s == '\t')) return max;
    if (n == max) break;
  }
  // The closing null is written only when a slot is left, so callers must go by the returned
  // count.
  if (n < max) words[n] = nullptr;
  return n;
}

/* Marks in bits every candidate of L letters that begins name. */
static void slp_mark_prefix(std::vector<unsigned char> &bits, int L, const char *name) {
  unsigned code = 0;
  for (int i = 0; i < L; ++i) {
    unsigned char c = (unsigned char)name[i];
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'f') v = 26 + c - 'a';
    else return;
    // Reads the letters as digits in base 32, A to Z being 0 to 25 and a to f 26 to 31: "Ba" gives
    // 1 * 32 + 26 = 58, which is bit 2 of byte 7. A name shorter than L or with another character
    // among its first L can't begin with a candidate, so it has returned above.
    code = code * 32 + (unsigned)v;
  }
  bits[code >> 3] |= (unsigned char)(1u << (code & 7));
}

// Finds the shortest prefix of one to four letters with which no present name begins, so that a
// name built on it can't equal one of them. Names added later may take the prefix, after which it
// has to be computed again.
static int slp_uniqueprefix(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_sync_dimensions(p);
  std::vector<const char *> names;
  for (int j = 1; j <= slp_ncols(p); ++j) names.push_back(slp_colname(p, j));
  for (int i = 1; i <= slp_nrows(p); ++i) names.push_back(slp_rowname(p, i));
  for (int type : {4, 3, 5, 6}) {
    const slp_named_kind *k = slp_kind(type);
    slp_namelist nl;
    slp_namelist_init(p, "Prefix", &nl, k->arr, k->offset, -1);
    for (unsigned i = 1; i <= nl.dim->used && *nl.data; ++i) names.push_back(slp_item_name(p, &nl, (int)i));
  }
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
  char prefix[8] = "";
  for (int L = 1; L <= 4 && !prefix[0]; ++L) {
    std::vector<unsigned char> bits;
    try {
      // One bit for each of the 32^L candidates: 5 bytes for one letter, 131073 for four.
      bits.assign(((size_t)1 << (5 * L)) / 8 + 1, 0);
    } catch (...) {
      slp_report(p, 12005);
      return -1;
    }
    for (const char *s : names) slp_mark_prefix(bits, L, s);
    // Codes run upwards, so the first free candidate in alphabet order wins: if names begin with A
    // and B but none with C, the prefix is "C".
    for (unsigned code = 0; code < (1u << (5 * L)); ++code)
      if (!(bits[code >> 3] & (1u << (code & 7)))) {
        // Undoes the coding of slp_mark_prefix from the last letter back: 58 gives 26, which is
        // 'a', and then 1, which is 'B'.
        for (int i = L - 1, c = (int)code; i >= 0; --i, c >>= 5) prefix[i] = alphabet[c & 31];
        prefix[L] = 0;
        break;
      }
  }
  const char *old = slp_string(p, p->sa[TSLP_UNIQUEPREFIX - SLP_SA0]);
  // The string store only appends, so an unchanged prefix is not interned again; repeated calls
  // would otherwise keep enlarging the store.
  if (!old || strcmp(old, prefix) != 0) p->sa[TSLP_UNIQUEPREFIX - SLP_SA0] = slp_intern_string(p, prefix, -1);
  return 0;
}

extern "C" TSLP_API int TSLPsetuniqueprefix(TSLPprob p) { SLP_WRAP(slp_uniqueprefix(p)); }
