/* nl_load.cpp: what the .nl reader loads once the file is read: the
 * optimizer problem in one load operation (with the integer columns as
 * global entities when there are any), the "=" column, the SLP variables
 * (initial guesses, common expressions determined by their rows), the
 * formula coefficients, the statistics and the problem's attributes. */
#include "nlread.h"
#include "formula.h"
#include "coef.h"

#include <algorithm>

namespace {

/* Integer columns from the header's counts, clipped to the variables. */
void integer_columns(const slp_nl_header &h, std::vector<char> &types, std::vector<int> &cols) {
  // Adds the 0-based columns from "from" up to but not including "to"; an empty or reversed range
  // adds nothing.
  auto add = [&](int from, int to, char t) {
    for (int j = std::max(from, 0); j < std::min(to, h.n_var); ++j) {
      types.push_back(t);
      cols.push_back(j);
    }
  };
  // The integer columns are the last ones of each nonlinear block: nlvb 5 with nlvbi 2 marks
  // columns 3 and 4.
  add(h.nlvb - h.nlvbi, h.nlvb, 'I');
  add(h.nlvc - h.nlvci, h.nlvc, 'I');
  add(h.nlvo - h.nlvoi, h.nlvo, 'I');
  // The linear binaries and integers close the column order: n_var 10, nbv 2 and niv 3 give
  // binaries 5 and 6, then integers 7 to 9.
  add(h.n_var - h.niv - h.nbv, h.n_var - h.niv, 'B');
  add(h.n_var - h.niv, h.n_var, 'I');
}

int load_optimizer(TSLPprob p, const char *file, slp_nl_read_state *s) {
  int n = slp_nl_columns(s), m = slp_nl_rows(s);
  // A nonlinear objective is moved into the last row, where the last column has coefficient -1,
  // and that column becomes the objective with cost 1. This has to happen before the entries are
  // counted, since it adds one.
  if (s->obj_expr) {
    int col = n - 1, row = m - 1;
    s->obj[col] = 1.0;
    s->matrix.push_back({row, col, -1.0});
  }
  std::vector<int> start((size_t)n + 1, 0), rows(s->matrix.size());
  std::vector<double> vals(s->matrix.size());
  // Counts go one place further on, so that the running sum yields the column starts: columns with
  // 2, 0 and 3 entries give 0, 2, 2, 5.
  for (const slp_nl_triplet &t : s->matrix) ++start[t.col + 1];
  for (int j = 0; j < n; ++j) start[j + 1] += start[j];
  // A separate write position per column, because start itself is passed to the optimizer
  // unchanged. Entries of one column keep the order in which they were read.
  std::vector<int> fill(start.begin(), start.end() - 1);
  for (const slp_nl_triplet &t : s->matrix) {
    rows[fill[t.col]] = t.row;
    vals[fill[t.col]++] = t.value;
  }
  std::vector<char> etype;
  std::vector<int> ecol;
  integer_columns(s->h, etype, ecol);
  TRNSprob o = (TRNSprob)p->trns;
  int rc;
  if (etype.empty()) {
    rc = TRNSloadlp(o, file, n, m, s->rowtype.data(), s->rhs.data(), s->range.data(),
                    s->obj.data(), start.data(), nullptr, rows.data(), vals.data(),
                    s->lb.data(), s->ub.data());
  } else {
    std::vector<double> limit(etype.size(), 0.0);
    int setstart = 0;
    rc = TRNSloadglobal(o, file, n, m, s->rowtype.data(), s->rhs.data(), s->range.data(),
                        s->obj.data(), start.data(), nullptr, rows.data(), vals.data(),
                        s->lb.data(), s->ub.data(), (int)etype.size(), 0, etype.data(),
                        ecol.data(), limit.data(), nullptr, &setstart, nullptr, nullptr);
  }
  return slp_trns(p, rc) ? 32 : 0;
}

int load_slp(TSLPprob p, slp_nl_read_state *s) {
  // The column has to exist before its number is read. Every formula is placed in it with factor
  // 1.
  if (int rc = slp_nlread_route.ensure_equals_column(p)) return rc;
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN) - 1;
  // These arrays and ivs run in parallel, one entry per variable. Initial guesses carry flag 4 and
  // no row (-1); common expressions are appended with flag 0 and their determining row.
  std::vector<int> cols(s->iv_cols), flags(cols.size(), 4), drows(cols.size(), -1);
  std::vector<double> ivs(s->iv_values);
  for (size_t k = 0; k < s->common_cols.size(); ++k) {
    cols.push_back(s->common_cols[k]);
    flags.push_back(0);
    drows.push_back(s->common_rows[k]);
    ivs.push_back(0.0);
  }
  if (!cols.empty() && TSLPaddvars(p, (int)cols.size(), cols.data(), flags.data(), drows.data(),
                                   nullptr, nullptr, ivs.data(), nullptr))
    return 32;
  int nc = (int)s->coef_rows.size();
  if (nc) {
    std::vector<int> ccols((size_t)nc, eq);
    std::vector<double> factors((size_t)nc, 1.0);
    if (slp_addcoefs(p, nc, s->coef_rows.data(), ccols.data(), factors.data(),
                     s->coef_starts.data(), 1, s->tok_types.data(), s->tok_values.data()))
      return 32;
  }
  return 0;
}

void statistics(TSLPprob p, const slp_nl_read_state *s) {
  ts_printf(p, "1Ampl .nl file statistics:\n");
  ts_printf(p, "1%12u non-linear coefficients\n", (unsigned)s->coef_rows.size());
  if (s->commons) ts_printf(p, "1%12u common expressions\n", (unsigned)s->commons);
  if (s->initial) ts_printf(p, "1%12u initial values\n", (unsigned)s->initial);
  if (s->duals) ts_printf(p, "1Warning: dual initial values have been ignored\n");
  if (s->complements)
    ts_printf(p, "1Warning: %u complementary expressions have been ignored\n",
              (unsigned)s->complements);
}

}  // namespace

int slp_nl_load(TSLPprob p, const char *file, slp_nl_read_state *s) {
  if (int rc = load_optimizer(p, file, s)) return rc;
  slp_ia(p, TSLP_STATE) &= ~4;   /* the shape changed: the records follow it */
  // The optimizer problem is loaded and the dimensions are synced before load_slp, which refers to
  // its rows and columns. The first failure returns at once, and the steps already done stay in
  // place.
  if (int rc = slp_sync_dimensions(p)) return rc;
  if (int rc = load_slp(p, s)) return rc;
  TRNSprob o = (TRNSprob)p->trns;
  if (int rc = slp_trns(p, TRNSsetintattrib(o, 1264, 1))) return rc;
  statistics(p, s);
  slp_ia(p, 12086) = s->commons;   /* TSLP_NL_COMMONEXPRESSIONS */
  // Without a kept objective or a known sense the control keeps its value.
  if (s->kept_obj >= 0 && s->obj_sense >= 0) slp_dc(p, TSLP_OBJSENSE) = s->obj_sense ? -1.0 : 1.0;
  slp_ia(p, 12078) = 3;            /* TSLP_PROBLEMSOURCE: an .nl file */
  // Taken after load_slp so that they include what it added. They go to three consecutive
  // attributes, 1265 to 1267, so their order matters.
  int counts[3] = {slp_formula_store_of(p).count(), slp_ncoefs(p), (int)p->dims[D_VARS].used};
  for (int k = 0; k < 3; ++k)
    if (int rc = slp_trns(p, TRNSsetintattrib(o, 1265 + k, counts[k]))) return rc;
  return 0;
}
