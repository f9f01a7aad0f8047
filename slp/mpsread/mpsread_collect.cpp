/* mpsread_collect.cpp: the two callbacks that the optimizer's MPS reader
 * calls while it reads the file, one at a time on the reading thread. They
 * keep what later steps need: every formula coefficient, and every SLPDATA
 * record of a known type whose set is the current one (the set-name
 * controls take the first set met when they are empty). */
#include "mpsread.h"

#include <cstring>
#include <new>

namespace {

enum { SC_CVNAME = 12451, SC_IVNAME = 12453, SC_SBNAME = 12460, SC_TOLNAME = 12461,
       IC_DEBUG = 12310 };

/* The current set of a set-name control; an empty control takes the set
 * of the first record read. */
bool in_current_set(TSLPprob p, int code, const std::string &set) {
  int &h = p->sc[code - SLP_SC0];
  const char *cur = h ? slp_string(p, h) : nullptr;
  if (!cur || !*cur) {
    h = set.empty() ? 0 : slp_intern_string(p, set.c_str(), -1);
    return true;
  }
  return set == cur;
}

bool known_type(const std::string &t2) {
  static const char *kinds[] = {"UF", "CV", "XV", "DC", "EC", "WT", "IV", "DR", "SB",
                                "GR", "SW", "EX", "DL", "CC"};
  for (const char *k : kinds)
    if (t2 == k) return true;
  return false;
}

/* The place of a tolerance record in its set (1 to 9): TC, TA, RA, TM,
 * RM, TI, RI, TS, RS. */
int tol_place(const std::string &t) {
  bool r = t[0] == 'R';
  switch (t[1]) {
    case 'C': return 1;
    case 'A': return r ? 3 : 2;
    case 'M': return r ? 5 : 4;
    case 'I': return r ? 7 : 6;
    default: return r ? 9 : 8;
  }
}

int value_code(const std::string &t2) {
  static const struct { const char *type; int code; } codes[] = {
      {"DR", RP_DR}, {"WT", RP_WT}, {"IV", RP_IV}, {"SB", RP_SB}, {"DL", RP_DL},
      {"CC", RP_CC}, {"GR", RP_GR}, {"SW", RP_SW}, {"EX", RP_EX}};
  for (auto &c : codes)
    if (t2 == c.type) return c.code;
  return 0;
}

/* The first word of a text and the rest after it (blanks kept inside). */
void split_first(const std::string &t, std::string *first, std::string *rest) {
  size_t b = t.find_first_not_of(" \t"), e = t.find_first_of(" \t", b);
  *first = b == std::string::npos ? "" : t.substr(b, e == std::string::npos ? e : e - b);
  size_t r = e == std::string::npos ? std::string::npos : t.find_first_not_of(" \t", e);
  *rest = r == std::string::npos ? "" : t.substr(r);
}

/* One run of the record stream. */
void append_run(rp_state &s, int kind, int code, int col, int row, const std::string &text) {
  int h = s.intern(text);
  s.pair(kind, code);
  s.pair(col + 1, row + 1);
  s.pair(RP_TEXT, h);
  s.pair(0, 0.0);
}

}  // namespace

void slp_rp_formula_cb(TRNSprob, void *data, int col, int row, const char *text, int *status) {
  *status = 0;
  rp_state &s = *(rp_state *)data;
  try {
    unsigned k = s.add(RD_COEF);
    s.at<int>(RA_COEFCOL)[k] = col;
    s.at<int>(RA_COEFROW)[k] = row;
    s.at<int>(RA_COEFSTAK)[k] = (int)s.used(RD_STREAM);
    append_run(s, RP_FORMULA, 0, col, row, text ? text : "");
  } catch (const std::bad_alloc &) {
    slp_report(s.p, 12005);
    *status = -1;
    return;
  } catch (const rp_grow_failed &g) {
    *status = g.rc;
    return;
  }
  ++s.counts[0];
  if (slp_ic(s.p, IC_DEBUG) == 1)
    slp_ts_dprintf(s.p, "\nFormula#%d: Col#%d row#%d %s", s.counts[0], col + 1, row + 1,
                   text ? text : "");
}

/* A record taken: a run of its kind; the names of the file's character
 * variables, arrays and user functions in order of first appearance. */
static void keep(rp_state &s, const std::string &t2, int col, int row, const std::string &body) {
  std::string first, rest;
  if (t2 == "CV" || t2 == "XV" || t2 == "UF") {
    split_first(body, &first, &rest);
    int list = t2 == "CV" ? RN_CVS : t2 == "XV" ? RN_XVS : RN_UFS;
    int n = slp_rp_find_or_add(s, list, first.c_str());
    if (t2 == "CV") append_run(s, RP_VALUE, RP_CV, n - 1, -1, rest);
    else append_run(s, t2 == "XV" ? RP_XV : RP_UF, n, col, row, rest);
  } else if (t2 == "DC" || t2 == "EC") {
    append_run(s, t2 == "DC" ? RP_DC : RP_EC, 0, col, row, body);
  } else if (t2 == "IV" && body[0] == '=') {
    append_run(s, RP_IVFORMULA, 0, col, row, body);
  } else {
    append_run(s, RP_VALUE, value_code(t2), col, row, body);
  }
}

static void slp_rp_data(rp_state &s, const char *type, const char *name, int col, int row,
                        const char *text);

void slp_rp_data_cb(TRNSprob, void *data, const char *type, const char *name, int col, int row,
                    const char *text, int *status) {
  *status = 0;
  rp_state &s = *(rp_state *)data;
  try {
    slp_rp_data(s, type, name, col, row, text);
  } catch (const std::bad_alloc &) {
    slp_report(s.p, 12005);
    *status = -1;
  } catch (const rp_grow_failed &g) {
    *status = g.rc;
  }
}

static void slp_rp_data(rp_state &s, const char *type, const char *name, int col, int row,
                        const char *text) {
  TSLPprob p = s.p;
  std::string t = type ? type : "", t2 = t.substr(0, 2), set = name ? name : "";
  std::string body = text ? text : "";
  bool tol = !t2.empty() && (t2[0] == 'T' || t2[0] == 'R') && !known_type(t2);
  if (tol) {
    if (t2.size() < 2 || !strchr("CAMIS", t2[1])) {
      slp_report(p, 12022, t.c_str());
      return;
    }
    if (in_current_set(p, SC_TOLNAME, set))
      append_run(s, RP_VALUE, RP_TOL0 + tol_place(t2), col, row, body);
    return;
  }
  if (!known_type(t2)) {
    slp_report(p, 12011, t.c_str());
    return;
  }
  if (t2 == "CV") {
    if (!in_current_set(p, SC_CVNAME, set)) return;
  } else if (t2 == "IV") {
    if (!text) {
      slp_report(p, 12141, ("IV " + set).c_str());
      return;
    }
    bool formula = body[0] == '=';
    if (!in_current_set(p, SC_IVNAME, set) && !formula) return;
  } else if (t2 == "SB") {
    if (!in_current_set(p, SC_SBNAME, set)) return;
  } else if (t2 == "WT") {
    if (!text || row < 0) return;
  }
  keep(s, t2, col, row, body);
}
