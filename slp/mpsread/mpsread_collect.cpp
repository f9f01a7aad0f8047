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

}  // namespace

void slp_rp_formula_cb(TRNSprob, void *data, int col, int row, const char *text, int *status) {
  *status = 0;
  rp_state &s = *(rp_state *)data;
  try {
    s.formulas.push_back({col, row, text ? text : ""});
  } catch (const std::bad_alloc &) {
    slp_report(s.p, 12005);
    *status = -1;
    return;
  }
  ++s.counts[0];
  if (slp_ic(s.p, IC_DEBUG) == 1)
    slp_ts_dprintf(s.p, "\nFormula#%d: Col#%d row#%d %s", s.counts[0], col + 1, row + 1,
                   text ? text : "");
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
  }
}

static void slp_rp_data(rp_state &s, const char *type, const char *name, int col, int row,
                        const char *text) {
  TSLPprob p = s.p;
  std::string t = type ? type : "", t2 = t.substr(0, 2), set = name ? name : "";
  rp_record r{t2, set, col, row, text != nullptr, text ? text : ""};
  bool tol = !t2.empty() && (t2[0] == 'T' || t2[0] == 'R') && !known_type(t2);
  if (tol) {
    if (t2.size() < 2 || !strchr("CAMIS", t2[1])) {
      slp_report(p, 12022, t.c_str());
      return;
    }
    if (in_current_set(p, SC_TOLNAME, set)) s.records.push_back(r);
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
    bool formula = r.text[0] == '=';
    if (!in_current_set(p, SC_IVNAME, set) && !formula) return;
  } else if (t2 == "SB") {
    if (!in_current_set(p, SC_SBNAME, set)) return;
  } else if (t2 == "WT") {
    if (!text || row < 0) return;
  }
  s.records.push_back(r);
}
