/* mpsread_load.cpp: what the callbacks collected, loaded into the SLP
 * problem once the optimizer holds the file's linear problem: the words
 * resolved, the new columns appended, and the loads in their fixed order.
 * The names of the file's character variables, arrays and user functions
 * were listed as the records came (a record may use one that a later
 * record defines). */
#include "mpsread.h"

#include <cmath>
#include <cstring>

int slp_chgdeltatype(TSLPprob p, int n, const int *cols, const int *types,
                     const double *values);   /* grid/ */

namespace {

using namespace slpf;

enum { VF_VARIABLE = 2, VF_IV = 0x4, VF_EQUALS = 0x4000, ROW_ENFORCED = 1 << 11 };

TRNSprob T(rp_state &s) { return (TRNSprob)s.p->trns; }

/* The names of list items 1..n of a read array, one after the other. */
int names_to(rp_state &s, int type, int items, int dim) {
  unsigned n = s.used(dim) - 1;
  if (!n) return 0;
  std::string buf;
  for (unsigned k = 1; k <= n; ++k) buf.append(s.text(s.at<int>(items)[k])).push_back(0);
  return TSLPaddnames(s.p, type, buf.data(), 1, (int)n);
}

const char *colname(rp_state &s, int c, std::string *buf) {
  if (c < 0) return "(unknown column)";
  const char *n = nullptr;
  if (c < s.ncols0 && TRNSgetnamepointer(T(s), 2, &n, c) == 0 && n) return n;
  if (const char *w = slp_rp_new_column_name(s, c, buf)) return w;
  *buf = "C" + std::to_string(c + 1);
  return buf->c_str();
}

int *marks(rp_state &s) { return s.at<int>(RA_MARKS); }

/* Every collected run but the formula coefficients, in file order. */
template <class F> void each_record(rp_state &s, F f) {
  rp_run r;
  for (int pos = 1; pos < s.collected;) {
    pos = s.next_run(pos, &r);
    if (r.kind != RP_FORMULA) f(r);
  }
}

struct loads {
  int ufStart = 0;
  std::vector<int> xvStart;                  /* per array, one more at the end */
};

/* Step 11: the words of every text resolved, the columns marked. Tokens
 * go to the record stream after the collected runs. */
int resolve(rp_state &s, loads &L) {
  rp_tokens out(s);
  for (unsigned k = 0; k < s.used(RD_COEF); ++k) {
    int col = s.at<int>(RA_COEFCOL)[k], row = s.at<int>(RA_COEFROW)[k];
    if (row < 0) {
      std::string b;
      ts_printf(s.p, "4Tarnel-SLP error: TSLPreadprob formula of column %s in the objective; "
                "nonlinear objectives go into a row", colname(s, col, &b));
      s.severity = SLP_ERR_CHECK;
      return SLP_ERR_CHECK;
    }
    marks(s)[col] |= RP_MARK_COEF;
    rp_run r;
    s.next_run(s.at<int>(RA_COEFSTAK)[k], &r);
    std::string text = s.text(r.text);
    s.at<int>(RA_COEFSTAK)[k] = out.start();
    if (int rc = slp_rp_formula_tokens(s, text.c_str(), RP_CTX_FORMULA, out)) return rc;
  }
  /* the items of one array stand together; each array's first item gives
   * its start */
  std::vector<std::vector<int>> items(s.used(RD_XVS) - 1);
  int rc = 0;
  /* the definitions stand together in the stream, after the pass */
  std::vector<int> ufTypes;
  std::vector<double> ufValues;
  rp_tokens uf(s, &ufTypes, &ufValues);
  each_record(s, [&](const rp_run &r) {
    if (rc) return;
    if (r.kind == RP_DC && r.row >= 0) {
      ++s.counts[5];
      unsigned k = s.add(RD_DC);
      int at = out.start();
      std::string text = s.text(r.text);
      if ((rc = slp_rp_formula_tokens(s, text.c_str(), RP_CTX_FORMULA, out))) return;
      int delay = 0, start = at;
      if (out.type(start) == TSLP_TOKEN_CONSTANT) delay = (int)out.value(start++);
      bool eq = out.type(start) == TSLP_TOKEN_OPERATOR &&
                (int)out.value(start) == TSLP_OPERATOR_EQUALS;
      s.at<int>(RA_DCROW)[k] = r.row;
      s.at<int>(RA_DCDLAY)[k] = delay;
      s.at<int>(RA_DCSTRT)[k] = eq ? start + 1 : -1;
    } else if (r.kind == RP_EC && r.row >= 0) {
      ++s.counts[6];
    } else if (r.kind == RP_IVFORMULA) {
      if (r.col < 0) return;
      unsigned k = s.add(RD_IVF);
      s.at<int>(RA_IVFCOL)[k] = r.col;
      s.at<int>(RA_IVFSTT)[k] = out.start() + 1;
      std::string text = s.text(r.text);
      rc = slp_rp_formula_tokens(s, text.c_str(), RP_CTX_FORMULA, out);
    } else if (r.kind == RP_UF) {
      rc = slp_rp_uf_tokens(s, s.text(r.text), uf);
    } else if (r.kind == RP_XV) {
      items[(size_t)r.code - 1].push_back(r.text);
    } else if (r.kind == RP_VALUE && r.col >= 0 &&
               (r.code == RP_DR || r.code == RP_GR || r.code == RP_SW || r.code == RP_IV)) {
      marks(s)[r.col] |= RP_MARK_VAR;
    } else if (r.kind == RP_VALUE && r.col >= 0 && (r.code == RP_SB || r.code == RP_EX)) {
      marks(s)[r.col] |= RP_MARK_STEP;
    }
  });
  if (rc) return rc;
  L.ufStart = out.start();
  for (size_t k = 0; k < ufTypes.size(); ++k) out.add(ufTypes[k], ufValues[k]);
  for (auto &array : items) {
    L.xvStart.push_back(out.start());
    for (int text : array)
      if (int rc = slp_rp_xv_tokens(s, s.text(text), out)) return rc;
  }
  L.xvStart.push_back(out.start());
  int ncols = (int)s.used(RD_MARKS);
  for (int c = 0; c < ncols; ++c)
    if (marks(s)[c] & RP_MARK_STEP) marks(s)[c] |= RP_MARK_VAR;
  int eq = -1;
  if (TRNSgetindex(T(s), 2, "=", &eq) == 0 && eq >= 0) marks(s)[eq] |= RP_MARK_VAR;
  return 0;
}

/* Tolerance records of the variables, merged into sets (step 15); kept[k]
 * marks the sets that stay. */
void tolerance_sets(rp_state &s, const std::vector<int> &varOf, std::vector<char> &kept) {
  std::vector<int> setOfCol(s.used(RD_MARKS), -1);
  each_record(s, [&](const rp_run &r) {
    if (r.kind != RP_VALUE || r.code <= RP_TOL0 || r.code > RP_TOL0 + 9 || r.col < 0) return;
    int &k = setOfCol[(size_t)r.col];
    if (k < 0) {
      k = (int)s.add(RD_TOL);
      s.at<int>(RA_TOLCOL)[k] = r.col;
    }
    int place = r.code - RP_TOL0;
    std::string text = s.text(r.text);
    s.at<double>(RA_TOLSET)[9 * k + place - 1] = slp_rp_number(text.c_str(), nullptr);
    s.at<int>(RA_TOLTYP)[k] |= 1 << (place - 1);
  });
  int n = (int)s.used(RD_TOL);
  std::vector<int> number;
  slp_rp_merge_tolsets(s.at<double>(RA_TOLSET), s.at<int>(RA_TOLTYP), n, &number, &kept);
  for (int k = 0; k < n; ++k) {
    int c = s.at<int>(RA_TOLCOL)[k];
    if (varOf[(size_t)c] < 0) {
      std::string b;
      slp_report(s.p, 12023, colname(s, c, &b));
      continue;
    }
    s.at<int>(RA_VARSTL)[varOf[(size_t)c] + 1] = number[(size_t)k];
  }
}

/* The kept sets loaded, with the places given (zero tolerances
 * included); the variables' set numbers moved to the problem's. */
int load_tolsets(rp_state &s, const std::vector<char> &kept, int nkept, int nvars) {
  if (!nkept) return 0;
  TSLPprob p = s.p;
  int n = (int)s.used(RD_TOL);
  std::vector<double> tols;
  std::vector<int> masks;
  for (int k = 0; k < n; ++k)
    if (kept[(size_t)k]) {
      const double *t = s.at<double>(RA_TOLSET) + 9 * k;
      tols.insert(tols.end(), t, t + 9);
      masks.push_back(s.at<int>(RA_TOLTYP)[k]);
    }
  if (int rc = TSLPloadtolsets(p, nkept, tols.data())) return rc;
  int base = (int)p->dims[D_TOLS].used - nkept;
  for (int k = 0; k < nkept; ++k)
    if (int rc = TSLPchgtolset(p, base + k + 1, &masks[(size_t)k], &tols[9 * (size_t)k]))
      return rc;
  for (int v = 1; v <= nvars; ++v)
    if (int &t = s.at<int>(RA_VARSTL)[v]) t += base;
  return 0;
}

void statistics(rp_state &s) {
  bool any = false;
  for (int c : s.counts) any = any || c;
  if (!any) return;
  slp_report(s.p, 12043);
  for (int k = 0; k < 8; ++k)
    if (s.counts[k]) ts_printf(s.p, "1%12u %s", (unsigned)s.counts[k], slp_msgtext(12094 + k));
}

const char *record_type(int code) {
  switch (code) {
    case RP_DR: return "DR";
    case RP_IV: return "IV";
    case RP_SB: return "SB";
    default: return "DL";
  }
}

/* The value records into the variables (1-based), the complementary pairs
 * and the delta records; warnings for columns that are no SLP variable. */
void value_records(rp_state &s, const std::vector<int> &varOf) {
  each_record(s, [&](const rp_run &r) {
    if (r.kind != RP_VALUE || r.code == RP_CV) return;
    int t = r.code;
    int v = r.col >= 0 && r.col < (int)varOf.size() ? varOf[(size_t)r.col] + 1 : 0;
    std::string text = s.text(r.text);
    double x = slp_rp_number(text.c_str(), nullptr);
    if (t == RP_DR || t == RP_IV || t == RP_SB) {
      if (!v) {
        std::string b;
        slp_report(s.p, 12024, colname(s, r.col, &b), record_type(t));
        return;
      }
      if (t == RP_DR) {
        s.at<int>(RA_VARSDR)[v] = r.row;
        s.at<int>(RA_VARSEQ)[v] = (int)x;
        /* the second number is the cascade iteration limit */
        size_t at = text.find_first_not_of(" \t");
        at = at == std::string::npos ? at : text.find_first_of(" \t", at);
        if (at != std::string::npos)
          s.at<int>(RA_VARSLM)[v] = (int)slp_rp_number(text.c_str() + at, nullptr);
      } else if (t == RP_IV) {
        s.at<double>(RA_VARSIV)[v] = x;
        s.at<int>(RA_VARSBM)[v] |= VF_IV;
      } else {
        s.at<double>(RA_VARSSB)[v] = x;
      }
    } else if (t == RP_CC && r.col >= 0 && r.row >= 0) {
      unsigned k = s.add(RD_CC);
      s.at<int>(RA_CCCOL1)[k] = r.col;
      s.at<int>(RA_CCCOL2)[k] = r.row;
    } else if ((t == RP_GR || t == RP_SW || t == RP_EX) && v) {
      unsigned k = s.add(RD_DELT);
      s.at<int>(RA_DELTTY)[k] = r.col;
      s.at<int>(RA_DELTTI)[k] = t == RP_GR ? 2 : t == RP_SW ? 1 : 3;
      s.at<double>(RA_DELTTV)[k] = x;
    } else if (t == RP_DL && r.col < 0) {
      std::string b;
      slp_report(s.p, 12024, colname(s, r.col, &b), "DL");
    }
  });
}

/* Cascade iteration limits: the DR records' second numbers, then the DL
 * records, for variables with a determining row. */
int cascade_limits(rp_state &s, const std::vector<int> &varOf, int nvars) {
  for (int v = 1; v <= nvars; ++v)
    if (s.at<int>(RA_VARSDR)[v] >= 0 && s.at<int>(RA_VARSLM)[v] >= 1)
      if (int rc = TSLPchgcascadenlimit(s.p, s.at<int>(RA_VARS)[v], s.at<int>(RA_VARSLM)[v]))
        return rc;
  int rc = 0;
  each_record(s, [&](const rp_run &r) {
    if (rc || r.kind != RP_VALUE || r.code != RP_DL || r.col < 0) return;
    int v = varOf[(size_t)r.col] + 1;
    std::string text = s.text(r.text);
    int lim = (int)slp_rp_number(text.c_str(), nullptr);
    if (v && s.at<int>(RA_VARSDR)[v] >= 0 && lim >= 1)
      rc = TSLPchgcascadenlimit(s.p, r.col, lim);
  });
  return rc;
}

/* EC records mark their rows enforced, WT records set row weights. */
void row_records(rp_state &s) {
  TSLPprob p = s.p;
  each_record(s, [&](const rp_run &r) {
    if (r.kind == RP_EC && r.row >= 0) {
      int st = 0;
      if (TSLPgetrow(p, r.row, &st) == 0) {
        st |= ROW_ENFORCED;
        TSLPchgrow(p, r.row, &st);
      }
    } else if (r.kind == RP_VALUE && r.code == RP_WT && r.row >= 0) {
      bool present = false;
      std::string text = s.text(r.text);
      double w = slp_rp_number(text.c_str(), &present);
      if (present) TSLPchgrowwt(p, r.row, &w);
    }
  });
}

int load_vars_and_more(rp_state &s) {
  TSLPprob p = s.p;
  int ncols = (int)s.used(RD_MARKS);
  std::vector<int> varOf((size_t)ncols, -1);
  int eq = -1;
  TRNSgetindex(T(s), 2, "=", &eq);
  for (int c = 0; c < ncols; ++c) {
    int m = marks(s)[c];
    if (!(m & (RP_MARK_COEF | RP_MARK_VAR))) continue;
    unsigned v = s.add(RD_VARS);
    varOf[(size_t)c] = (int)v - 1;
    s.at<int>(RA_VARS)[v] = c;
    s.at<int>(RA_VARSBM)[v] = ((m & RP_MARK_VAR) ? VF_VARIABLE : 0) | (c == eq ? VF_EQUALS : 0);
    s.at<int>(RA_VARSDR)[v] = -1;
  }
  int nvars = (int)s.used(RD_VARS) - 1;
  s.counts[4] = nvars;
  std::vector<char> kept;
  tolerance_sets(s, varOf, kept);
  int nkept = 0;
  for (char k : kept) nkept += k;
  s.counts[7] = nkept;
  statistics(s);
  value_records(s, varOf);
  if (int rc = load_tolsets(s, kept, nkept, nvars)) return rc;
  if (nvars)
    if (int rc = TSLPloadvars(p, nvars, s.at<int>(RA_VARS) + 1, s.at<int>(RA_VARSBM) + 1,
                              s.at<int>(RA_VARSDR) + 1, s.at<int>(RA_VARSEQ) + 1,
                              s.at<int>(RA_VARSTL) + 1, s.at<double>(RA_VARSIV) + 1,
                              s.at<double>(RA_VARSSB) + 1))
      return rc;
  if (int rc = cascade_limits(s, varOf, nvars)) return rc;
  /* complementary pairs only where the file defines SLP variables */
  if (int n = (int)s.used(RD_CC))
    if (nvars && TSLPaddcomplementaryvars(p, n, s.at<int>(RA_CCCOL1), s.at<int>(RA_CCCOL2))) {
      slp_report(p, 12005);
      return 0;
    }
  if (int n = (int)s.used(RD_DELT))
    if (slp_chgdeltatype(p, n, s.at<int>(RA_DELTTY), s.at<int>(RA_DELTTI),
                         s.at<double>(RA_DELTTV))) {
      slp_report(p, 12005);
      return 0;
    }
  row_records(s);
  if (int n = (int)s.used(RD_IVF))
    if (int rc = TSLPloadivfs(p, n, s.at<int>(RA_IVFCOL), s.at<int>(RA_IVFSTT), 0,
                              s.at<int>(RA_UPSTYPE), s.at<double>(RA_UPSVALUE)))
      return rc;
  return 0;
}

/* The values of the character variables, the last record of each winning,
 * one after the other. */
std::string cv_values(rp_state &s) {
  std::vector<int> value(s.used(RD_CVS), 0);
  each_record(s, [&](const rp_run &r) {
    if (r.kind == RP_VALUE && r.code == RP_CV) value[(size_t)r.col + 1] = r.text;
  });
  std::string buf;
  for (size_t n = 1; n < value.size(); ++n) buf.append(s.text(value[n])).push_back(0);
  return buf;
}

}  // namespace

int slp_rp_load(rp_state &s) {
  TSLPprob p = s.p;
  s.counts[1] = (int)s.used(RD_CVS) - 1;
  s.counts[2] = (int)s.used(RD_XVS) - 1;
  s.counts[3] = (int)s.used(RD_UFS) - 1;
  loads L;
  if (int rc = resolve(s, L)) return rc;
  if (int rc = slp_rp_add_new_columns(s)) return rc;
  /* the column records follow the optimizer's columns, new ones included */
  slp_ia(p, TSLP_STATE) &= ~4;
  if (int rc = slp_sync_dimensions(p)) return rc;
  const int *types = s.at<int>(RA_UPSTYPE);
  const double *values = s.at<double>(RA_UPSVALUE);
  if (int n = (int)s.used(RD_DC))
    if (int rc = TSLPloaddcs(p, n, s.at<int>(RA_DCROW), s.at<int>(RA_DCDLAY),
                             s.at<int>(RA_DCSTRT), 0, types, values))
      return rc;
  if (s.counts[1]) {
    std::string buf = cv_values(s);
    if (int rc = TSLPloadcvars(p, s.counts[1], buf.data())) return rc;
    if (int rc = names_to(s, 3, RA_CVS, RD_CVS)) return rc;
  }
  if (s.counts[3]) {
    if (int rc = TSLPloaduserfuncs(p, s.counts[3], types + L.ufStart, values + L.ufStart))
      return rc;
    if (int rc = names_to(s, 5, RA_UFS, RD_UFS)) return rc;
  }
  if (s.counts[2]) {
    if (int rc = TSLPloadxvs(p, s.counts[2], L.xvStart.data(), 0, types, values)) return rc;
    if (int rc = names_to(s, 4, RA_XVS, RD_XVS)) return rc;
  }
  if (int n = (int)s.used(RD_COEF))
    if (TSLPloadcoefs(p, n, s.at<int>(RA_COEFROW), s.at<int>(RA_COEFCOL), nullptr,
                      s.at<int>(RA_COEFSTAK), 0, types, values)) {
      slp_report(p, 12005);
      s.severity = SLP_ERR_CHECK;
      return 0;
    }
  return load_vars_and_more(s);
}
