/* mpsread_load.cpp: what the callbacks collected, loaded into the SLP
 * problem once the optimizer holds the file's linear problem: names of the
 * file's character variables, arrays and user functions first (a record
 * may use one that a later record defines), then the words resolved, the
 * new columns appended, and the loads in their fixed order. */
#include "mpsread.h"

#include <cmath>
#include <cstring>

int slp_chgdeltatype(TSLPprob p, int n, const int *cols, const int *types,
                     const double *values);   /* grid/ */

namespace {

using namespace slpf;

enum { VF_VARIABLE = 2, VF_IV = 0x4, VF_EQUALS = 0x4000, ROW_ENFORCED = 1 << 11 };

TRNSprob T(rp_state &s) { return (TRNSprob)s.p->trns; }

int find_or_add(std::vector<std::string> &names, std::unordered_map<std::string, int> &idx,
                const std::string &w) {
  auto it = idx.find(w);
  if (it != idx.end()) return it->second;
  names.push_back(w);
  return idx[w] = (int)names.size();
}

/* The first word of a text and the rest after it (blanks kept inside). */
void split_first(const std::string &t, std::string *first, std::string *rest) {
  size_t b = t.find_first_not_of(" \t"), e = t.find_first_of(" \t", b);
  *first = b == std::string::npos ? "" : t.substr(b, e == std::string::npos ? e : e - b);
  size_t r = e == std::string::npos ? std::string::npos : t.find_first_not_of(" \t", e);
  *rest = r == std::string::npos ? "" : t.substr(r);
}

/* Character variables, arrays and user functions of the file, in order of
 * first appearance. */
void collect_names(rp_state &s) {
  for (rp_record &r : s.records) {
    std::string first, rest;
    split_first(r.text, &first, &rest);
    if (r.type == "CV") {
      int n = find_or_add(s.cvs, s.cvIndex, first);
      s.cvValues.resize(s.cvs.size());
      s.cvValues[n - 1] = rest;
    } else if (r.type == "XV") {
      find_or_add(s.xvs, s.xvIndex, first);
    } else if (r.type == "UF") {
      find_or_add(s.ufs, s.ufIndex, first);
    }
  }
}

int names_to(TSLPprob p, int type, const std::vector<std::string> &names) {
  if (names.empty()) return 0;
  std::string buf;
  for (const std::string &n : names) buf.append(n).push_back(0);
  return TSLPaddnames(p, type, buf.data(), 1, (int)names.size());
}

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

const char *colname(rp_state &s, int c, std::string *buf) {
  if (c < 0) return "(unknown column)";
  const char *n = nullptr;
  if (c < s.ncols0 && TRNSgetnamepointer(T(s), 2, &n, c) == 0 && n) return n;
  if (c >= s.ncols0 && c - s.ncols0 < (int)s.newCols.size()) return s.newCols[c - s.ncols0].c_str();
  *buf = "C" + std::to_string(c + 1);
  return buf->c_str();
}

struct loads {
  rp_tokens coef, dc, uf, xv, ivf;
  std::vector<int> coefRow, coefCol, coefStart;
  std::vector<int> dcRow, dcDelay, dcStart;
  std::vector<int> xvStart;                  /* per array, one more at the end */
  std::vector<int> ivfCol, ivfStart;
};

/* Step 11: the words of every text resolved, the columns marked. */
int resolve(rp_state &s, loads &L) {
  for (rp_formula &f : s.formulas) {
    if (f.row < 0) {
      std::string b;
      ts_printf(s.p, "4Tarnel-SLP error: TSLPreadprob formula of column %s in the objective; "
                "nonlinear objectives go into a row", colname(s, f.col, &b));
      s.severity = SLP_ERR_CHECK;
      return SLP_ERR_CHECK;
    }
    s.marks[f.col] |= RP_MARK_COEF;
    L.coefRow.push_back(f.row);
    L.coefCol.push_back(f.col);
    L.coefStart.push_back(L.coef.start());
    if (int rc = slp_rp_formula_tokens(s, f.text.c_str(), RP_CTX_FORMULA, L.coef)) return rc;
  }
  /* the items of one array stand together; each array's first item gives
   * its start */
  std::vector<std::vector<const rp_record *>> items(s.xvs.size());
  for (rp_record &r : s.records) {
    const std::string &t = r.type;
    std::string first, rest;
    if (t == "DC" && r.row >= 0) {
      ++s.counts[5];
      L.dcRow.push_back(r.row);
      int at = L.dc.start();
      if (int rc = slp_rp_formula_tokens(s, r.text.c_str(), RP_CTX_FORMULA, L.dc)) return rc;
      int delay = 0, start = at;
      if (L.dc.types[start] == TSLP_TOKEN_CONSTANT) delay = (int)L.dc.values[start++];
      bool eq = L.dc.types[start] == TSLP_TOKEN_OPERATOR &&
                (int)L.dc.values[start] == TSLP_OPERATOR_EQUALS;
      L.dcDelay.push_back(delay);
      L.dcStart.push_back(eq ? start + 1 : -1);
    } else if (t == "EC" && r.row >= 0) {
      ++s.counts[6];
    } else if (t == "IV" && !r.text.empty() && r.text[0] == '=') {
      if (r.col < 0) continue;
      L.ivfCol.push_back(r.col);
      L.ivfStart.push_back(L.ivf.start() + 1);
      if (int rc = slp_rp_formula_tokens(s, r.text.c_str(), RP_CTX_FORMULA, L.ivf)) return rc;
    } else if (t == "UF") {
      split_first(r.text, &first, &rest);
      if (int rc = slp_rp_uf_tokens(s, rest, L.uf)) return rc;
    } else if (t == "XV") {
      split_first(r.text, &first, &rest);
      items[s.xvIndex[first] - 1].push_back(&r);
    } else if (r.col >= 0 && (t == "DR" || t == "GR" || t == "SW" || t == "IV")) {
      s.marks[r.col] |= RP_MARK_VAR;
    } else if (r.col >= 0 && (t == "SB" || t == "EX")) {
      s.marks[r.col] |= RP_MARK_STEP;
    }
  }
  for (auto &array : items) {
    L.xvStart.push_back(L.xv.start());
    for (const rp_record *r : array) {
      std::string first, rest;
      split_first(r->text, &first, &rest);
      if (int rc = slp_rp_xv_tokens(s, rest, L.xv)) return rc;
    }
  }
  L.xvStart.push_back(L.xv.start());
  for (int &m : s.marks)
    if (m & RP_MARK_STEP) m |= RP_MARK_VAR;
  int eq = -1;
  if (TRNSgetindex(T(s), 2, "=", &eq) == 0 && eq >= 0) s.marks[eq] |= RP_MARK_VAR;
  return 0;
}

/* Tolerance records of the variables, merged into sets (step 15). */
void tolerance_sets(rp_state &s, std::vector<int> &varOf, std::vector<int> &tolOf,
                    std::vector<rp_tolset> &kept) {
  std::vector<rp_tolset> sets;
  std::vector<int> setOfCol(s.marks.size(), -1), cols;
  for (rp_record &r : s.records) {
    const std::string &t = r.type;
    if (t.empty() || (t[0] != 'T' && t[0] != 'R') || r.col < 0) continue;
    int &k = setOfCol[r.col];
    if (k < 0) {
      k = (int)sets.size();
      sets.push_back(rp_tolset{{0}, 0});
      cols.push_back(r.col);
    }
    int place = tol_place(t);
    sets[k].tol[place - 1] = slp_rp_number(r.text.c_str(), nullptr);
    sets[k].mask |= 1 << (place - 1);
  }
  std::vector<int> number;
  slp_rp_merge_tolsets(sets, &number, &kept);
  for (size_t k = 0; k < sets.size(); ++k) {
    int c = cols[k];
    if (varOf[c] < 0) {
      std::string b;
      slp_report(s.p, 12023, colname(s, c, &b));
      continue;
    }
    tolOf[varOf[c]] = number[k];
  }
}

void statistics(rp_state &s) {
  bool any = false;
  for (int c : s.counts) any = any || c;
  if (!any) return;
  slp_report(s.p, 12043);
  for (int k = 0; k < 8; ++k)
    if (s.counts[k]) ts_printf(s.p, "1%12u %s", (unsigned)s.counts[k], slp_msgtext(12094 + k));
}

struct vars {
  std::vector<int> cols, flags, drows, seq, tols, lims;
  std::vector<double> ivs, sbs;
};

/* The value records into the variables; warnings for columns that are no
 * SLP variable. */
void value_records(rp_state &s, const std::vector<int> &varOf, vars &V,
                   std::vector<int> &ccA, std::vector<int> &ccB,
                   std::vector<int> &dtCol, std::vector<int> &dtType, std::vector<double> &dtVal) {
  for (rp_record &r : s.records) {
    const std::string &t = r.type;
    int v = r.col >= 0 && r.col < (int)varOf.size() ? varOf[r.col] : -1;
    double x = slp_rp_number(r.text.c_str(), nullptr);
    bool isIV = t == "IV" && !(r.text.size() && r.text[0] == '=');
    if (t == "DR" || isIV || t == "SB") {
      if (v < 0) {
        std::string b;
        slp_report(s.p, 12024, colname(s, r.col, &b), t.c_str());
        continue;
      }
      if (t == "DR") {
        V.drows[v] = r.row;
        V.seq[v] = (int)x;
        /* the second number is the cascade iteration limit */
        size_t at = r.text.find_first_not_of(" \t");
        at = at == std::string::npos ? at : r.text.find_first_of(" \t", at);
        if (at != std::string::npos) V.lims[v] = (int)slp_rp_number(r.text.c_str() + at, nullptr);
      } else if (isIV) {
        V.ivs[v] = x;
        V.flags[v] |= VF_IV;
      } else {
        V.sbs[v] = x;
      }
    } else if (t == "CC" && r.col >= 0 && r.row >= 0) {
      ccA.push_back(r.col);
      ccB.push_back(r.row);
    } else if ((t == "GR" || t == "SW" || t == "EX") && v >= 0) {
      dtCol.push_back(r.col);
      dtType.push_back(t == "GR" ? 2 : t == "SW" ? 1 : 3);
      dtVal.push_back(x);
    } else if (t == "DL" && r.col < 0) {
      std::string b;
      slp_report(s.p, 12024, colname(s, r.col, &b), t.c_str());
    }
  }
}

int load_vars_and_more(rp_state &s, loads &L) {
  TSLPprob p = s.p;
  int ncols = (int)s.marks.size();
  std::vector<int> varOf((size_t)ncols, -1);
  vars V;
  int eq = -1;
  TRNSgetindex(T(s), 2, "=", &eq);
  for (int c = 0; c < ncols; ++c) {
    if (!(s.marks[c] & (RP_MARK_COEF | RP_MARK_VAR))) continue;
    varOf[c] = (int)V.cols.size();
    V.cols.push_back(c);
    V.flags.push_back(((s.marks[c] & RP_MARK_VAR) ? VF_VARIABLE : 0) | (c == eq ? VF_EQUALS : 0));
    V.drows.push_back(-1);
    V.seq.push_back(0);
    V.lims.push_back(0);
    V.tols.push_back(0);
    V.ivs.push_back(0);
    V.sbs.push_back(0);
  }
  s.counts[4] = (int)V.cols.size();
  std::vector<rp_tolset> kept;
  tolerance_sets(s, varOf, V.tols, kept);
  s.counts[7] = (int)kept.size();
  statistics(s);
  std::vector<int> ccA, ccB, dtCol, dtType;
  std::vector<double> dtVal;
  value_records(s, varOf, V, ccA, ccB, dtCol, dtType, dtVal);
  if (!kept.empty()) {
    std::vector<double> tols;
    for (auto &k : kept) tols.insert(tols.end(), k.tol, k.tol + 9);
    if (int rc = TSLPloadtolsets(p, (int)kept.size(), tols.data())) return rc;
    /* the places given, zero tolerances included */
    int base = (int)p->dims[D_TOLS].used - (int)kept.size();
    for (size_t k = 0; k < kept.size(); ++k)
      if (int rc = TSLPchgtolset(p, base + (int)k + 1, &kept[k].mask, kept[k].tol)) return rc;
    for (int &t : V.tols)
      if (t) t += base;
  }
  if (int n = (int)V.cols.size())
    if (int rc = TSLPloadvars(p, n, V.cols.data(), V.flags.data(), V.drows.data(), V.seq.data(),
                              V.tols.data(), V.ivs.data(), V.sbs.data()))
      return rc;
  for (size_t v = 0; v < V.cols.size(); ++v)
    if (V.drows[v] >= 0 && V.lims[v] >= 1)
      if (int rc = TSLPchgcascadenlimit(p, V.cols[v], V.lims[v])) return rc;
  for (rp_record &r : s.records) {
    if (r.type != "DL" || r.col < 0) continue;
    int v = varOf[r.col], lim = (int)slp_rp_number(r.text.c_str(), nullptr);
    if (v >= 0 && V.drows[v] >= 0 && lim >= 1)
      if (int rc = TSLPchgcascadenlimit(p, r.col, lim)) return rc;
  }
  /* complementary pairs only where the file defines SLP variables */
  if (!ccA.empty() && !V.cols.empty())
    if (TSLPaddcomplementaryvars(p, (int)ccA.size(), ccA.data(), ccB.data())) {
      slp_report(p, 12005);
      return 0;
    }
  if (!dtCol.empty() &&
      slp_chgdeltatype(p, (int)dtCol.size(), dtCol.data(), dtType.data(), dtVal.data())) {
    slp_report(p, 12005);
    return 0;
  }
  for (rp_record &r : s.records) {
    if (r.type == "EC" && r.row >= 0) {
      int st = 0;
      if (TSLPgetrow(p, r.row, &st) == 0) {
        st |= ROW_ENFORCED;
        TSLPchgrow(p, r.row, &st);
      }
    } else if (r.type == "WT" && r.row >= 0) {
      bool present = false;
      double w = slp_rp_number(r.text.c_str(), &present);
      if (present) TSLPchgrowwt(p, r.row, &w);
    }
  }
  if (!L.ivfCol.empty())
    if (int rc = TSLPloadivfs(p, (int)L.ivfCol.size(), L.ivfCol.data(), L.ivfStart.data(), 0,
                              L.ivf.types.data(), L.ivf.values.data()))
      return rc;
  return 0;
}

}  // namespace

int slp_rp_load(rp_state &s) {
  TSLPprob p = s.p;
  collect_names(s);
  s.counts[1] = (int)s.cvs.size();
  s.counts[2] = (int)s.xvs.size();
  s.counts[3] = (int)s.ufs.size();
  loads L;
  if (int rc = resolve(s, L)) return rc;
  if (int rc = slp_rp_add_new_columns(s)) return rc;
  /* the column records follow the optimizer's columns, new ones included */
  slp_ia(p, TSLP_STATE) &= ~4;
  if (int rc = slp_sync_dimensions(p)) return rc;
  if (!L.dcRow.empty())
    if (int rc = TSLPloaddcs(p, (int)L.dcRow.size(), L.dcRow.data(), L.dcDelay.data(),
                             L.dcStart.data(), 0, L.dc.types.data(), L.dc.values.data()))
      return rc;
  if (!s.cvs.empty()) {
    std::string buf;
    for (const std::string &v : s.cvValues) buf.append(v).push_back(0);
    if (int rc = TSLPloadcvars(p, (int)s.cvs.size(), buf.data())) return rc;
    if (int rc = names_to(p, 3, s.cvs)) return rc;
  }
  if (!s.ufs.empty()) {
    if (int rc = TSLPloaduserfuncs(p, (int)s.ufs.size(), L.uf.types.data(), L.uf.values.data()))
      return rc;
    if (int rc = names_to(p, 5, s.ufs)) return rc;
  }
  if (!s.xvs.empty()) {
    if (int rc = TSLPloadxvs(p, (int)s.xvs.size(), L.xvStart.data(), 0, L.xv.types.data(),
                             L.xv.values.data()))
      return rc;
    if (int rc = names_to(p, 4, s.xvs)) return rc;
  }
  if (!L.coefRow.empty())
    if (TSLPloadcoefs(p, (int)L.coefRow.size(), L.coefRow.data(), L.coefCol.data(), nullptr,
                      L.coefStart.data(), 0, L.coef.types.data(), L.coef.values.data())) {
      slp_report(p, 12005);
      s.severity = SLP_ERR_CHECK;
      return 0;
    }
  return load_vars_and_more(s, L);
}
