/* slp_registry.cpp: the parameter table as hosts see it (every control and
 * attribute with its code, name and type word, the range markers and the
 * TNLP_ aliases), the external solver's control table, the optimizer's
 * list, the hashed name indexes over all three, and access by name: name
 * to code, code to name, set and get with the value as text, the walk and
 * the tables handed out. Built once per process by TSLPinit. */
#include "slp_internal.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

enum { TW_INT = 0x01, TW_DBL = 0x02, TW_STR = 0x04, TW_READ = 0x08, TW_WRITE = 0x10,
       TW_CONTROL = 0x20, TW_PTR = 0x40, TW_MEM = 0x80, TW_INTERNAL = 0x200, TW_DOC = 0x400,
       TW_ALIAS = 0x1000 };

struct knitro_row { int code; const char *name; int dbl; };
const knitro_row knitro_rows[] = {
#include "slp_knitro.inc"
};

/* One table with its three parallel columns (entry 0 empty, a code-0
 * entry after the last row) and its name index. */
struct table {
  std::vector<int> codes{0};
  std::vector<const char *> names{""};
  std::vector<int> types{0};
  std::vector<std::pair<unsigned, int>> index;   /* (hash key, position) by key */
  int rows() const { return (int)codes.size() - 2; }
};

struct registry {
  table slp, knitro;
  std::vector<std::string> alias_names;   /* storage of the TNLP_ names */
  /* the optimizer's list: 0-based, its own arrays; positions by code */
  int nopt = 0;
  const int *opt_codes = nullptr;
  const char *const *opt_names = nullptr;
  const int *opt_types = nullptr;
  std::vector<std::pair<unsigned, int>> opt_index;
  std::vector<int> opt_by_code;
  bool built = false;
};
registry g_reg;
std::once_flag g_once;
unsigned g_modulus = 0;

/* The kind-and-access part of a code's range. */
int range_part(int code) {
  switch (code) {
    case 12146: case 12147: case 12153: case 12167: case 12168: case 12179:
      return TW_DBL | TW_READ;   /* double attributes in the double-control block */
  }
  if (code >= 11990 && code <= 12099) return TW_INT | TW_READ;
  if (code >= 12100 && code <= 12213) return TW_DBL | TW_READ | TW_WRITE | TW_CONTROL;
  if (code >= 12300 && code <= 12415) return TW_INT | TW_READ | TW_WRITE | TW_CONTROL;
  if (code >= 12450 && code <= 12474) return TW_STR | TW_READ | TW_WRITE | TW_CONTROL;
  if (code >= 12500 && code <= 12504) return TW_STR | TW_READ;
  if (code >= 12600 && code <= 12615) return TW_PTR | TW_READ;
  if (code >= 12700 && code <= 12724) return TW_DBL | TW_READ;
  if (code >= 12800 && code <= 12838) return TW_MEM | TW_INT | TW_READ | TW_WRITE | TW_CONTROL;
  return 0;
}

int type_word(const slp_param &q) {
  if (q.kind == SLP_K_MARKER) return 0;
  int t = range_part(q.code);
  if (q.cls & SLP_C_SECOND) return t;
  if ((q.cls & 3) == SLP_C_DOC) t |= TW_DOC;
  else if ((q.cls & 3) == SLP_C_INTERNAL) t |= TW_INTERNAL;
  if (q.cls & SLP_C_ALIAS) t |= TW_ALIAS;
  return t;
}

}  // namespace

/* The hash key of a name: its bytes up to the first blank or control
 * character, upper-cased, folded base 256 modulo an odd prime near 2^20;
 * plus 1, so an empty name has key 1. */
unsigned slp_name_key(const char *s) {
  unsigned h = 0;
  for (const unsigned char *c = (const unsigned char *)s; c && *c > 32; ++c) {
    h = (unsigned)toupper(*c) + 256u * h;
    if (h >= g_modulus) h %= g_modulus;
  }
  return h + 1;
}

/* Names compared without letter case, the end of a name counting as
 * blanks; n > 0 compares only the first n characters. */
static bool slp_same_name(const char *a, const char *b, size_t n = 0) {
  size_t la = strlen(a), lb = strlen(b), m = std::max(la, lb);
  if (n && n < m) m = n;
  for (size_t i = 0; i < m; ++i) {
    int ca = i < la ? toupper((unsigned char)a[i]) : ' ';
    int cb = i < lb ? toupper((unsigned char)b[i]) : ' ';
    if (ca != cb) return false;
  }
  return true;
}
static bool slp_prefix(const char *s, const char *prefix) {
  return slp_same_name(s, prefix, strlen(prefix));
}

static void slp_index_names(std::vector<std::pair<unsigned, int>> &index,
                            const std::vector<const char *> &names, int first, int last) {
  index.clear();
  for (int k = first; k <= last; ++k) index.push_back({slp_name_key(names[k]), k});
  std::stable_sort(index.begin(), index.end(),
                   [](const std::pair<unsigned, int> &a, const std::pair<unsigned, int> &b) {
                     return a.first < b.first;
                   });
}

static void slp_registry_fill() {
  registry &r = g_reg;
  g_modulus = slp_next_odd_prime(1u << 20);
  int n = 0;
  const slp_param *rows = slp_param_rows(&n);
  std::vector<int> aliased;
  for (int k = 0; k < n; ++k) {
    r.slp.codes.push_back(rows[k].code);
    r.slp.names.push_back(rows[k].name);
    r.slp.types.push_back(type_word(rows[k]));
    if (rows[k].cls & SLP_C_ALIAS) aliased.push_back(k);
  }
  r.alias_names.reserve(aliased.size());
  for (int k : aliased) r.alias_names.push_back(std::string("TNLP_") + (rows[k].name + 5));
  for (size_t i = 0; i < aliased.size(); ++i) {
    r.slp.codes.push_back(rows[aliased[i]].code + 10000);
    r.slp.names.push_back(r.alias_names[i].c_str());
    r.slp.types.push_back(type_word(rows[aliased[i]]));
  }
  for (const knitro_row &k : knitro_rows) {
    r.knitro.codes.push_back(k.code);
    r.knitro.names.push_back(k.name);
    r.knitro.types.push_back(k.dbl ? 0x43A : 0x439);
  }
  for (table *t : {&r.slp, &r.knitro}) {
    t->codes.push_back(0);
    t->names.push_back("");
    t->types.push_back(0);
    slp_index_names(t->index, t->names, 1, t->rows());
  }
  /* every entry of the optimizer's list is indexed, its last one too */
  int count = 0;
  if (TRNSgetcalist(&count, &r.opt_codes, &r.opt_names, &r.opt_types) == 0 && r.opt_codes) {
    r.nopt = count;
    std::vector<const char *> names(r.opt_names, r.opt_names + count);
    for (const char *&s : names)
      if (!s) s = "";
    slp_index_names(r.opt_index, names, 0, count - 1);
    for (int k = 0; k < count; ++k) r.opt_by_code.push_back(k);
    std::stable_sort(r.opt_by_code.begin(), r.opt_by_code.end(),
                     [&](int a, int b) { return r.opt_codes[a] < r.opt_codes[b]; });
  }
  r.built = true;
}

void slp_registry_build() { std::call_once(g_once, slp_registry_fill); }

/* Where a name was found: the table and the position in it. */
enum { T_NONE, T_SLP, T_KNITRO, T_OPT };
struct slp_found { int table = T_NONE; int pos = -1; };

static int slp_search(const std::vector<std::pair<unsigned, int>> &index,
                      const char *const *names, const char *q) {
  unsigned key = slp_name_key(q);
  auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(key, -1),
                             [](const std::pair<unsigned, int> &a,
                                const std::pair<unsigned, int> &b) { return a.first < b.first; });
  for (; it != index.end() && it->first == key; ++it)
    if (slp_same_name(names[it->second] ? names[it->second] : "", q)) return it->second;
  return -1;
}

static std::string slp_cut(std::string q) {
  if (q.size() > 254) q.resize(254);
  return q;
}

slp_found slp_param_lookup(const char *s) {
  slp_found f;
  registry &r = g_reg;
  if (!r.built || !s) return f;
  if (slp_prefix(s, "TKTR")) {
    f.pos = slp_search(r.knitro.index, r.knitro.names.data(), s);
    f.table = T_KNITRO;
  } else if (slp_prefix(s, "TRNS")) {
    f.pos = strlen(s) >= 5 && r.opt_names ? slp_search(r.opt_index, r.opt_names, s + 5) : -1;
    f.table = T_OPT;
  } else {
    size_t len = strlen(s);
    std::string q;
    if (slp_prefix(s, "TSLP") || slp_prefix(s, "TNLP")) q = s;
    else if (slp_prefix(s, "SLP") || slp_prefix(s, "NLP")) q = "TSLP_" + std::string(len > 4 ? s + 4 : "");
    else if (s[0] == 'T' || s[0] == 't') q = "TSLP_" + std::string(len > 5 ? s + 5 : "");
    else q = "TSLP_" + std::string(s);
    q = slp_cut(q);
    f.table = T_SLP;
    f.pos = slp_search(r.slp.index, r.slp.names.data(), q.c_str());
    if (f.pos < 0 && slp_prefix(s, "TNLP_"))
      f.pos = slp_search(r.slp.index, r.slp.names.data(), slp_cut("TSLP_" + std::string(s + 5)).c_str());
  }
  if (f.pos < 0) f.table = T_NONE;
  return f;
}

static void slp_found_row(const slp_found &f, int *code, int *type, const char **name) {
  const registry &r = g_reg;
  int c = 0, t = 0;
  const char *n = "";
  if (f.table == T_SLP || f.table == T_KNITRO) {
    const table &tb = f.table == T_SLP ? r.slp : r.knitro;
    c = tb.codes[f.pos];
    t = tb.types[f.pos];
    n = tb.names[f.pos];
  } else if (f.table == T_OPT) {
    c = r.opt_codes[f.pos];
    t = r.opt_types ? r.opt_types[f.pos] : 0;
    n = r.opt_names[f.pos] ? r.opt_names[f.pos] : "";
  }
  if (code) *code = c;
  if (type) *type = t;
  if (name) *name = n;
}

/* Position of a code: the optimizer's list below 11990 (0-based), else
 * the parameter table (1-based), a range name giving way to a neighbour
 * with the same code; -1 when absent. */
int slp_param_index(int code) {
  const registry &r = g_reg;
  if (!r.built) return -1;
  if (code < 11990) {
    auto it = std::lower_bound(r.opt_by_code.begin(), r.opt_by_code.end(), code,
                               [&](int k, int c) { return r.opt_codes[k] < c; });
    return it != r.opt_by_code.end() && r.opt_codes[*it] == code ? *it : -1;
  }
  int n = r.slp.rows();
  auto first = r.slp.codes.begin() + 1, last = r.slp.codes.begin() + 1 + n;
  auto it = std::lower_bound(first, last, code);
  if (it == last || *it != code) return -1;
  int k = (int)(it - r.slp.codes.begin());
  auto ends = [](const char *s, const char *suffix) {
    size_t ls = strlen(s), lx = strlen(suffix);
    return ls >= lx && strcmp(s + ls - lx, suffix) == 0;
  };
  /* the first row with the code was found: a later one may share it */
  for (int j = k; j <= n && r.slp.codes[j] == code; ++j) {
    if (!ends(r.slp.names[j], "END") && !ends(r.slp.names[j], "START")) return j;
  }
  return k;
}

const char *slp_param_name(int code, int *type) {
  const registry &r = g_reg;
  int k = slp_param_index(code);
  if (type) *type = 0;
  if (k < 0) return "";
  if (code < 11990) {
    if (type && r.opt_types) *type = r.opt_types[k];
    return r.opt_names[k] ? r.opt_names[k] : "";
  }
  if (type) *type = r.slp.types[k];
  return r.slp.names[k];
}

extern "C" TSLP_API int TSLPcontrolname(int code, char *name, int *type) {
  int t = 0;
  const char *n = slp_param_name(code, &t);
  if (type) *type = t;
  if (name) snprintf(name, 64, "%s%s", code < 11990 && *n ? "TRNS_" : "", n);
  return 0;
}

extern "C" TSLP_API int TSLPcontrolcode(int *code, const char *name, int *type) {
  if (code) *code = 0;
  if (type) *type = 0;
  slp_found f = slp_param_lookup(name);
  if (f.table == T_NONE) return SLP_ERR_CHECK;
  slp_found_row(f, code, type, nullptr);
  return 0;
}

extern "C" TSLP_API int TSLPnextparam(char *name, int *code, int *type, int *pos) {
  const registry &r = g_reg;
  int p = pos ? *pos : -1, n = r.built ? r.slp.rows() : 0;
  if (p < 0 || p >= n) {
    if (pos) *pos = 0;
    return SLP_ERR_CHECK;
  }
  int k = p + 1;
  if (name) strcpy(name, r.slp.names[k]);
  if (code) *code = r.slp.codes[k];
  if (type) *type = r.slp.types[k];
  if (pos) *pos = k == n ? 0 : k;
  return 0;
}

static int slp_hand_out(const table &t, const int **codes, const char *const **names,
                        const int **types) {
  if (codes) *codes = t.codes.data();
  if (names) *names = t.names.data();
  if (types) *types = t.types.data();
  return 0;
}
extern "C" TSLP_API int TSLPgetcalist(const int **codes, const char *const **names,
                                      const int **types) {
  return slp_hand_out(g_reg.slp, codes, names, types);
}
extern "C" TSLP_API int TSLPgetKTRcalist(const int **codes, const char *const **names,
                                         const int **types) {
  return slp_hand_out(g_reg.knitro, codes, names, types);
}

/* A control of the optimizer set by its name (without the prefix) and its
 * value as text, through the optimizer's own by-name setter. */
static int slp_set_trns_param(TSLPprob p, const char *name, const char *value) {
  if (!p->trns) return slp_report(p, 12157, name), SLP_ERR_CHECK;
  int rc = TRNSsetparam((TRNSprob)p->trns, name, value);
  if (rc) slp_trns_failed(p);
  return rc;
}

/* The code and type word of a parameter by name; reports an unknown name,
 * or the code (with report number denied) when the type lacks access. */
static int slp_param_for(TSLPprob p, const char *name, int access, int denied, int *code,
                         int *type) {
  slp_found f = slp_param_lookup(name);
  slp_found_row(f, code, type, nullptr);
  if (f.table == T_NONE || *code == 0) {
    slp_report(p, 12157, name);
    return SLP_ERR_CHECK;
  }
  if (!(*type & access)) {
    slp_report(p, denied, *code);
    return SLP_ERR_CHECK;
  }
  return 0;
}

static int slp_setparam(TSLPprob p, const char *name, const char *value) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!name) return slp_report(p, 12157, ""), SLP_ERR_CHECK;
  if (!value) value = "";
  if (slp_prefix(name, "TRNS_")) return slp_set_trns_param(p, name + 5, value);
  int code = 0, type = 0;
  if (int rc = slp_param_for(p, name, TW_WRITE, 12158, &code, &type)) return rc;
  switch (type & 0xC7) {
    case TW_INT:
    case TW_MEM | TW_INT: {
      long v = strtol(value, nullptr, 0);
      if (v > 2147483647L) v = 2147483647L;
      if (v < -2147483647L - 1) v = -2147483647L - 1;
      return TSLPsetintcontrol(p, code, (int)v);
    }
    case TW_DBL: return TSLPsetdblcontrol(p, code, strtod(value, nullptr));
    case TW_STR: return TSLPsetstrcontrol(p, code, value);
  }
  slp_report(p, 12156, type & 0xC7);
  return SLP_ERR_CHECK;
}

static int slp_getparam(TSLPprob p, const char *name, char *buffer) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!name || !buffer) return slp_report(p, 12157, name ? name : ""), SLP_ERR_CHECK;
  int code = 0, type = 0;
  if (int rc = slp_param_for(p, name, TW_READ, 12159, &code, &type)) return rc;
  bool control = type & TW_CONTROL;
  int rc = 0;
  switch (type & 0xC7) {
    case TW_INT:
    case TW_MEM | TW_INT: {
      int v = 0;
      rc = control ? TSLPgetintcontrol(p, code, &v) : TSLPgetintattrib(p, code, &v);
      sprintf(buffer, "%d", v);
      return rc;
    }
    case TW_DBL: {
      double v = 0;
      rc = control ? TSLPgetdblcontrol(p, code, &v) : TSLPgetdblattrib(p, code, &v);
      sprintf(buffer, "%lg", v);
      return rc;
    }
    case TW_STR:
      buffer[0] = 0;
      return control ? TSLPgetstrcontrol(p, code, buffer) : TSLPgetstrattrib(p, code, buffer);
    case TW_PTR: {
      void *v = nullptr;
      rc = TSLPgetptrattrib(p, code, &v);
      sprintf(buffer, "%p", v);
      return rc;
    }
  }
  slp_report(p, 12156, type & 0xC7);
  return SLP_ERR_CHECK;
}

extern "C" TSLP_API int TSLPsetparam(TSLPprob p, const char *name, const char *value) {
  SLP_WRAP(slp_setparam(p, name, value));
}
extern "C" TSLP_API int TSLPgetparam(TSLPprob p, const char *name, char *buffer) {
  SLP_WRAP(slp_getparam(p, name, buffer));
}
