/* presolve_quad_objrow.cpp: an objective transfer row whose formula is
 * quadratic goes back into the optimizer's objective. The row
 *   lin . x + m t + f(x) = b   (f in the "=" column)
 * with t carrying the objective coefficient c gives c t = r (lin . x +
 * f(x) - b) with r = c / (-m). f is read at the point where every column
 * is 0 (its value the constant, its gradient the linear part, its second
 * partials the quadratic part), the objective gains r times each part,
 * and the row becomes free with t's objective 0.
 *
 * The objective's constant also takes r b: the right-hand side of the row
 * is part of what t stood for, and leaving it out would shift every
 * objective value reported after the change. And the row is no transfer
 * row afterwards: the transfer attributes and t's column mark are
 * cleared, so that no later stage (the external solver's problem build
 * takes a transfer row's linear part into its objective) counts the row's
 * part a second time. What t's value needs at a solution (the row, t, the
 * formula of the deleted coefficient, m) is kept on the problem. */
#include "presolve_quad.h"

#include "../analytic/analytic.h"
#include "../coef/coef.h"
#include "../construct/construct.h"
#include "../partials/partials.h"

#include <algorithm>
#include <numeric>

using namespace slpf;

namespace {

struct transfer {
  int row = 0, col = 0;      /* 0-based */
  int coef = 0;              /* coefficient number (1-based) in the "=" column */
  int formula = 0;
  double r = 0;
};

/* The last coefficient of the transfer row in the "=" column. */
int equals_coefficient(TSLPprob p, int row1, int eq1) {
  const slp_coef *c = slp_coefs(p);
  int found = 0;
  for (int k = 1; c && k <= slp_ncoefs(p); ++k)
    if (!(c[k].flags & SLP_COEF_DELETED) && c[k].row == row1 && c[k].col == eq1) found = k;
  return found;
}

/* Whether the step applies; fills tr when it does. */
int qualifies(TSLPprob p, TRNSprob o, transfer *tr, bool *ok) {
  *ok = false;
  int col1 = slp_ia(p, TSLP_OBJTRANSFERCOL), row1 = slp_ia(p, TSLP_OBJTRANSFERROW);
  if (col1 <= 0 || row1 <= 0) return 0;
  double c = p->da[SLP_A_OBJTRANSFEROBJCOEFF - SLP_DA0];
  double m = p->da[SLP_A_OBJTRANSFERMATRIXCOEFF - SLP_DA0];
  if (m == 0 || c == 0) return 0;
  tr->r = c / (-m);
  if (int rc = slp_ensure_equals_column(p)) return rc;
  tr->coef = equals_coefficient(p, row1, slp_ia(p, TSLP_EQUALSCOLUMN));
  if (!tr->coef) return 0;
  int nq = 0;
  if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(o, -1, &nq, nullptr, nullptr, nullptr)))
    return rc;
  if (nq != 0) return 0;
  tr->formula = slp_coefs(p)[tr->coef].formula;
  slpa::slpa_host h;
  slp_partials_analytic_host(p, &h);
  int kind = 0, function = 0;
  double value = 0;
  if (int rc = slpa::slp_analytic_classify_formula(&h, tr->formula, &kind, &function, &value))
    return rc;
  if (kind != slpa::SLPA_CLASS_POLY || function != 0) return 0;
  tr->row = row1 - 1;
  tr->col = col1 - 1;
  *ok = true;
  return 0;
}

/* The term marks of the formula's additions and subtractions. */
int mark_terms(TSLPprob p, int start) {
  ftok *t = slp_coef_tokens(p) + start;
  for (int n = 0; t[n].type != TSLP_TOKEN_END; ++n)
    if (t[n].type == TSLP_TOKEN_OPERATOR) t[n].v.w.aux = 0;
  slpa::slpa_host h;
  slp_partials_analytic_host(p, &h);
  slpa::slp_difftree tree;
  slpa::slp_analytic_init_tree(&h, &tree);
  tree.used = 1;
  int rc = slpa::slp_analytic_expand_formula(&h, start, &tree, 0, 0);
  if (!rc) rc = slpa::slp_analytic_end_node(&h, &tree);
  if (!rc) {
    slpa::AnalyticTree(&h, &tree, 1, tree.used);
    slpa::slp_analytic_mark_special_nodes(&h, &tree, tree.used - 1, start);
  }
  slpa::slp_analytic_free_tree(&h, &tree);
  return rc < 0 ? -1 : rc;
}

/* Value, gradient and second partials of the formula at the point. */
struct derivatives {
  std::vector<int32_t> cols, present, c1, c2;
  std::vector<double> first, second;
  slp_derivative_record rec;
};

bool eval_failed(int rc) { return rc < 0 || (rc > 0 && rc < 100); }

int evaluate(TSLPprob p, int start, derivatives *d) {
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  slp_ad_formula f{start, 0, 0, nullptr, nullptr};
  slp_ia(p, SLP_A_AD_NFORMULAVARS) = 0;
  int rc = slp_analytic_eval_with_derivatives(p, &f, 0.0, eq, SLP_EVAL_COUNT, nullptr);
  if (eval_failed(rc)) return rc;
  int pos = (int)p->dims[D_CALCSTAK].used;
  slp_analytic_stack_frame_size(p, slp_items<slp_calcstack_entry>(p, A_CALCSTAK), &pos);
  size_t n = (size_t)slp_ncols(p) + 1, s = (size_t)slp_ia(p, SLP_A_AD_NFORMULAVARS) + 1;
  d->cols.assign(n, 0), d->present.assign(n, 0), d->first.assign(n, 0.0);
  d->c1.assign(s, 0), d->c2.assign(s, 0), d->second.assign(s, 0.0);
  d->rec = slp_derivative_record();
  d->rec.cols = d->cols.data(), d->rec.present = d->present.data(), d->rec.first = d->first.data();
  d->rec.second_col1 = d->c1.data(), d->rec.second_col2 = d->c2.data();
  d->rec.second = d->second.data();
  rc = slp_analytic_eval_with_derivatives(p, &f, 0.0, eq, SLP_EVAL_COPY, &d->rec);
  if (eval_failed(rc)) return rc;
  pos = (int)p->dims[D_CALCSTAK].used;
  slp_analytic_stack_copy_partials(&pos, slp_items<slp_calcstack_entry>(p, A_CALCSTAK), 1,
                                   &d->rec);
  return 0;
}

/* Second partials sorted by column pair, times r, pairs summed, 0-based. */
slp_qtriplets hessian(const derivatives &d, double r) {
  std::vector<int> order((size_t)d.rec.nsecond);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return d.c1[(size_t)a] != d.c1[(size_t)b] ? d.c1[(size_t)a] < d.c1[(size_t)b]
                                              : d.c2[(size_t)a] < d.c2[(size_t)b];
  });
  slp_qtriplets t;
  for (int k : order) {
    int a = d.c1[(size_t)k] - 1, b = d.c2[(size_t)k] - 1;
    double v = r * d.second[(size_t)k];
    if (!t.v.empty() && t.c1.back() == a && t.c2.back() == b) {
      t.v.back() += v;
      continue;
    }
    t.c1.push_back(a), t.c2.push_back(b), t.v.push_back(v);
  }
  return t;
}

int add_to_objective(TSLPprob p, TRNSprob o, int col, double delta) {
  double c = 0;
  if (int rc = slp_trns(p, TRNSgetobj(o, &c, col, col))) return rc;
  c += delta;
  return slp_trns(p, TRNSchgobj(o, 1, &col, &c));
}

void forget_transfer(TSLPprob p, const transfer &tr) {
  p->moved_transfer_row = tr.row + 1;
  p->moved_transfer_col = tr.col + 1;
  p->moved_transfer_formula = tr.formula;
  p->moved_transfer_coef = slp_da(p, SLPK_OBJTRANSFERMATRIXCOEFF);
  slp_col *c = slp_construct_cols(p);
  if (c && tr.col + 1 <= slp_ncols(p)) c[tr.col + 1].flags &= ~SLPC_OBJTRANSFER;
  slp_ia(p, TSLP_OBJTRANSFERCOL) = slp_ia(p, TSLP_OBJTRANSFERROW) = 0;
  slp_da(p, SLPK_OBJTRANSFEROBJCOEFF) = slp_da(p, SLPK_OBJTRANSFERMATRIXCOEFF) = 0;
}

/* Steps on the optimizer problem once the triplets are accepted. */
int move_to_objective(TSLPprob p, TRNSprob o, const transfer &tr, const derivatives &d,
                      const slp_qtriplets &q) {
  int nz = 0;
  if (int rc = slp_trns(p, TRNSgetrows(o, nullptr, nullptr, nullptr, 0, &nz, tr.row, tr.row)))
    return rc;
  std::vector<int> start(2), idx((size_t)nz + 1);
  std::vector<double> val((size_t)nz + 1);
  if (int rc = slp_trns(p, TRNSgetrows(o, start.data(), idx.data(), val.data(), nz + 1, &nz,
                                       tr.row, tr.row)))
    return rc;
  slp_trns(p, TRNSchgmqobj(o, (int)q.size(), q.c1.data(), q.c2.data(), q.v.data()));
  for (int k = 0; k < nz; ++k)
    if (int rc = add_to_objective(p, o, idx[(size_t)k], tr.r * val[(size_t)k])) return rc;
  for (int k = 0; k < d.rec.ncols; ++k) {
    int c = d.cols[(size_t)k];
    if (int rc = add_to_objective(p, o, c - 1, tr.r * d.first[(size_t)c])) return rc;
  }
  double rhs = 0, constant = 0;
  if (int rc = slp_trns(p, TRNSgetrhs(o, &rhs, tr.row, tr.row))) return rc;
  if (!slp_trns(p, TRNSgetdblattrib(o, SLP_TRNS_OBJRHS, &constant))) {
    constant += tr.r * rhs - tr.r * d.rec.value;
    int minus1 = -1;
    slp_trns(p, TRNSchgobj(o, 1, &minus1, &constant));
  }
  p->moved_transfer_rhs = rhs;
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN) - 1, row = tr.row, col = tr.col;
  slp_delcoefs(p, 1, &row, &eq);
  if (int rc = slp_trns(p, TRNSchgrowtype(o, 1, &row, "N"))) return rc;
  double zero = 0;
  if (int rc = slp_trns(p, TRNSchgobj(o, 1, &col, &zero))) return rc;
  forget_transfer(p, tr);
  ts_printf(p, "1Converted objective transfer row to quadratic objective");
  return 0;
}

}  // namespace

int slp_transform_objective_row(TSLPprob p, int notknitro) {
  TRNSprob o = (TRNSprob)p->trns;
  transfer tr;
  bool ok = false;
  if (int rc = qualifies(p, o, &tr, &ok)) return rc;
  if (!ok) return 0;
  int start = slp_coef_formula_first(p, tr.formula);
  if (start <= 0) return 0;
  if (int rc = mark_terms(p, start)) return rc;
  derivatives d;
  if (int rc = evaluate(p, start, &d)) return rc;
  if (d.rec.nsecond == 0) return 0;
  slp_qtriplets q = hessian(d, tr.r);
  if (notknitro) {
    int answer = 0;
    int sense = (int)slp_dc(p, TSLP_OBJSENSE);
    if (int rc = slp_counted_TRNScheckqconvexity(p, o, (int)q.size(), q.c1.data(), q.c2.data(),
                                                 q.v.data(), sense, &answer))
      return rc;
    if (answer) return 0;
  }
  return move_to_objective(p, o, tr, d, q);
}
