/* slp_validate_core.cpp: the validation core. Evaluates every nonlinear
 * coefficient at the current column values, rebuilds the activity of each
 * model row from its linear terms, coefficients and quadratic terms, tests
 * it against its type with an absolute and a relative tolerance, tests the
 * complementary pairs, and computes the objective at the point. */
#include "validate.h"
#include "coef.h"
#include "formula.h"

#include <cmath>
#include <cstdlib>

namespace {

/* Everything one call of the core works with. */
struct core {
  TSLPprob p;
  TRNSprob o;
  int mode, level, rows, cols;
  int eqcol, nlobjcol, trrow, trcol;
  double ft = 0, tola, tolr;
  const slp_col *col;
  double *P = nullptr, *M = nullptr;        /* plus and minus parts, 1-based rows */
  double *val = nullptr;                    /* coefficient values, then one row's */
  int *ia = nullptr, *ib = nullptr;         /* their rows and columns, then one row's */
  int room = 0;
  double sumabs = 0, sumscaled = 0, maxabs = 0, maxa = 0, maxr = 0, obj = 0;
  int maxrow = -1, count = 0;
  bool header = false;
};

void add_term(core &c, int r, double v) {
  if (v < 0) c.M[r] += v;
  else c.P[r] += v;
}

/* The nonlinear coefficients at the point, each under the evaluation
 * purpose 0x40 with the error count cleared for it. */
int coefficients(core &c) {
  TSLPprob p = c.p;
  const slp_coef *k = slp_coefs(p);
  int n = slp_ncoefs(p);
  unsigned &state = (unsigned &)slp_ia(p, SLP_V_STATE);
  for (int i = 1; k && i <= n; ++i) {
    c.val[i] = 0;
    if (!k[i].row || !k[i].col || (k[i].flags & SLP_COEF_DELETED)) continue;
    state = (state & ~0x70u) | 0x40u;
    slp_ia(p, SLP_V_EVALERRORS) = 0;
    int rc = slp_coef_evaluate_index(p, i, &c.val[i]);
    if (!rc && slp_ia(p, SLP_V_EVALERRORS)) rc = slp_coef_note_eval_error(p, i);
    state &= ~0x70u;
    if (rc) return rc;
  }
  for (int i = 1; k && i <= n; ++i) {
    int r = k[i].row, j = k[i].col;
    if (!r || !j || (k[i].flags & SLP_COEF_DELETED) || r > c.rows || j > c.cols) continue;
    add_term(c, r, c.val[i] * c.col[j].value);
  }
  return 0;
}

/* The quadratic part of every row, into the problem's managed work
 * arrays; a row whose terms cannot be read gets none. A pair of
 * different columns is given once and stands for both halves of x'Qx. */
void quadratic_rows(core &c) {
  int any = 0;
  if (slp_trns(c.p, TRNSgetintattrib(c.o, TRNS_V_QROWELEMS, &any)) || !any) return;
  for (int r = 1; r <= c.rows; ++r) {
    int n = 0;
    if (slp_trns(c.p, TRNSgetqrowqmatrixtriplets(c.o, r - 1, &n, nullptr, nullptr, nullptr)) ||
        n <= 0)
      continue;
    if (slp_grow_to(c.p, slp_array_defs[A_QDQE].dim, (unsigned)n + 10)) continue;
    double *q = slp_items<double>(c.p, A_QDQE);
    int *c1 = slp_items<int>(c.p, A_QCOL1), *c2 = slp_items<int>(c.p, A_QCOL2);
    if (slp_trns(c.p, TRNSgetqrowqmatrixtriplets(c.o, r - 1, &n, c1, c2, q))) continue;
    for (int t = 0; t < n; ++t) {
      double v = q[t] * c.col[c1[t] + 1].value * c.col[c2[t] + 1].value;
      add_term(c, r, c1[t] == c2[t] ? v : 2 * v);
    }
  }
}

/* The linear terms of row r that the point's activity takes from the
 * matrix: not augmentation columns (the "=" and objective columns
 * excepted), not the transfer column, and on an augmented problem not
 * where a placeholder holds the linearized coefficient. */
int linear_terms(core &c, int r) {
  int start[2] = {0, 0}, nz = 0;
  if (int rc = slp_trns(c.p, TRNSgetrows(c.o, start, c.ib, c.val, c.room, &nz, r - 1, r - 1)))
    return rc;
  bool augmented = slp_ia(c.p, SLP_V_STATE) & 1;
  for (int q = 0; q < nz; ++q) {
    int j = c.ib[q] + 1;
    if (j < 1 || j > c.cols) continue;
    if ((c.col[j].flags & 0xffff) && j != c.eqcol && j != c.nlobjcol) continue;
    if (j == c.trcol) continue;
    if (augmented && slp_coef_has_placeholder(c.p, r, j)) continue;
    add_term(c, r, c.val[q] * c.col[j].value);
  }
  return 0;
}

bool type_satisfied(core &c, int r, char type, double t, int *rc) {
  switch (type) {
    case 'E': return fabs(t) < c.tola;
    case 'G': return t <= c.tola;
    case 'L': return t >= -c.tola;
    case 'N': return true;
    case 'R': {
      double range = 0;
      *rc = slp_trns(c.p, TRNSgetrhsrange(c.o, &range, r - 1, r - 1));
      return !*rc && -c.tola <= t && t < range + c.tola;
    }
    default: return false;
  }
}

/* A violated row: its index ratio, its line in the table and the sums. */
void count_violation(core &c, int r, char type, double t, double b) {
  double a = fabs(t), P = c.P[r], M = c.M[r];
  double scale = fmax(1.0, fmax(fabs(P), fabs(M)));
  double ratioa = fabs(t / c.tola);
  double ratiop = fabs(P) >= c.ft ? fabs(t / P) / c.tolr : 0;
  double ratiom = fabs(M) >= c.ft ? fabs(t / M) / c.tolr : 0;
  double rrel = ratiop && ratiom ? fmin(ratiop, ratiom) : (ratiop ? ratiop : ratiom);
  double ratio = ratioa;
  char kind = 'A';
  if (rrel != 0 && ratioa > rrel) {
    ratio = rrel;
    kind = 'R';
    c.maxr = fmax(c.maxr, rrel);
  } else {
    c.maxa = fmax(c.maxa, ratioa);
  }
  if (c.maxa > 0 && c.maxr == 0) c.maxr = c.maxa / scale;
  if (c.level >= 0) {
    if (!c.header)
      ts_printf(c.p, "1  RowName             Infeasibility    RHS              PlusValue        "
                     "MinusValue    Index Ratio");
    c.header = true;
    ts_printf(c.p, "1%c %-16s % 16le % 16le % 16le % 16le %c %lf", type, slp_rowname(c.p, r), t, b,
              P, M, kind, ratio);
  }
  if (a > c.maxabs) {
    c.maxabs = a;
    c.maxrow = r;
  }
  c.sumabs += a;
  c.sumscaled += a / scale;
  c.count++;
}

int rows(core &c, double *mark, double *plus, double *minus, double *infeas) {
  for (int r = 1; r <= c.rows; ++r) {
    if (slp_items<slp_row>(c.p, A_ROWS)[r].status & 0xff) continue;
    if (int rc = linear_terms(c, r)) return rc;
    double b = 0;
    char type = 0;
    if (int rc = slp_trns(c.p, TRNSgetrhs(c.o, &b, r - 1, r - 1))) return rc;
    double t = b - (c.P[r] + c.M[r]);
    if (infeas) infeas[r] = t;
    if (mark) mark[r] = -fabs(t);
    if (plus) plus[r] = c.P[r];
    if (minus) minus[r] = c.M[r];
    if (int rc = slp_trns(c.p, TRNSgetrowtype(c.o, &type, r - 1, r - 1))) return rc;
    if (r == c.trrow) {
      c.obj += t / slp_da(c.p, SLP_V_OBJTRANSFERMATRIXCOEFF) *
               slp_da(c.p, SLP_V_OBJTRANSFEROBJCOEFF);
      continue;
    }
    int rc = 0;
    bool ok = type_satisfied(c, r, type, t, &rc);
    if (rc) return rc;
    if (ok) continue;
    double a = fabs(t);
    if (fabs(c.tolr * c.P[r]) > a || fabs(c.tolr * c.M[r]) > a) continue;
    if (mark) mark[r] = a;
    count_violation(c, r, type, t, b);
  }
  return 0;
}

void complementarity(core &c) {
  const slp_cmpl *q = slp_items<slp_cmpl>(c.p, A_CMPL);
  unsigned n = c.p->dims[D_CMPL].used;
  for (unsigned k = 0; q && k < n; ++k) {
    int c1 = q[k].a, c2 = q[k].b;
    if (c1 < 1 || c2 < 1 || c1 > c.cols || c2 > c.cols) continue;
    double x1 = c.col[c1].value, x2 = c.col[c2].value, prod = fabs(x1 * x2);
    if (!(prod > c.tola)) continue;
    double rel = prod / fmax(1.0, fmax(fabs(x1), fabs(x2)));
    c.count++;
    c.maxa = fmax(c.maxa, prod);
    c.maxr = fmax(c.maxr, rel);
    if (c.level >= 0)
      ts_printf(c.p, "1Complementarity %-16s %-16s % 16le % 16le %lf", slp_colname(c.p, c1),
                slp_colname(c.p, c2), x1, x2, rel);
  }
}

/* Linear and quadratic objective at the point; a coefficient that cannot
 * be read contributes nothing. */
int objective(core &c) {
  for (int j = 1; j <= c.cols; ++j) {
    if ((c.col[j].flags & SLP_V_NOOBJ_COLS) || c.col[j].value == 0) continue;
    double f = 0;
    if (slp_trns(c.p, TRNSgetobj(c.o, &f, j - 1, j - 1))) continue;
    c.obj += f * c.col[j].value;
  }
  int n = 0;
  if (int rc = slp_trns(c.p, TRNSgetqrowqmatrixtriplets(c.o, -1, &n, nullptr, nullptr, nullptr)))
    return rc;
  if (n <= 0) return 0;
  int *c1 = (int *)slp_calloc((size_t)n, sizeof(int)), *c2 = (int *)slp_calloc((size_t)n, sizeof(int));
  double *q = (double *)slp_calloc((size_t)n, sizeof(double));
  int rc = 0;
  if (!c1 || !c2 || !q) {
    slp_report(c.p, 12005);
    rc = -1;
  } else if (!(rc = slp_trns(c.p, TRNSgetqrowqmatrixtriplets(c.o, -1, &n, c1, c2, q)))) {
    for (int t = 0; t < n; ++t) {
      double v = q[t] * c.col[c1[t] + 1].value * c.col[c2[t] + 1].value;
      c.obj += c1[t] == c2[t] ? v : 2 * v;
    }
  }
  free(c1);
  free(c2);
  free(q);
  return rc;
}

int run(core &c, double *maxabs, int *maxrow, double *obj, double *mark, double *plus,
        double *minus, double *infeas) {
  TSLPprob p = c.p;
  /* The optimizer keeps the objective's right-hand side: the constant is
   * minus that value. */
  double objrhs = 0;
  if (int rc = slp_trns(p, TRNSgetdblattrib(c.o, TRNS_V_OBJCONSTANT, &objrhs))) return rc;
  c.obj = -objrhs;
  int n = slp_ncoefs(p) > c.cols ? slp_ncoefs(p) : c.cols;
  c.room = n + 1;
  c.val = (double *)slp_calloc((size_t)c.room, sizeof(double));
  c.ia = (int *)slp_calloc((size_t)c.room, sizeof(int));
  c.ib = (int *)slp_calloc((size_t)c.room, sizeof(int));
  c.P = (double *)slp_calloc((size_t)c.rows + 1, sizeof(double));
  c.M = (double *)slp_calloc((size_t)c.rows + 1, sizeof(double));
  if (!c.val || !c.ia || !c.ib || !c.P || !c.M) {
    slp_report(p, 12005);
    return -1;
  }
  if (int rc = coefficients(c)) {
    c.sumabs = c.sumscaled = 0;
    return rc;
  }
  quadratic_rows(c);
  if (int rc = rows(c, mark, plus, minus, infeas)) return rc;
  complementarity(c);
  double indexa = c.maxa * c.tola, indexr = c.maxr * c.tolr;
  if (c.level >= 0)
    ts_printf(p, "1%d values outside feasibility tolerance.  Validation index: (A): %le  (R): %le",
              c.count, indexa, indexr);
  slp_dc(p, SLP_V_VALIDATIONINDEX_A) = indexa;
  slp_dc(p, SLP_V_VALIDATIONINDEX_R) = indexr;
  slp_ia(p, SLP_V_VALIDATIONCOUNT) = c.count;
  slp_da(p, SLP_V_VALIDATIONINDEX_S) = c.sumabs;
  if (int rc = objective(c)) return rc;
  slp_da(p, SLP_V_VALIDATIONNETOBJ) = c.obj;
  if (maxabs) *maxabs = c.maxabs;
  if (maxrow) *maxrow = c.maxrow;
  if (obj) *obj = c.obj;
  if (c.level >= 0) ts_printf(p, "1Validation objective = %le", c.obj);
  return 0;
}

}  // namespace

int slp_linesearch_evaluate_merit(TSLPprob p, int mode, double *sumabs, double *sumscaled,
                                  double *maxabs, int *maxrow, double *obj, double *mark,
                                  double *plus, double *minus, double *infeas) {
  slp_begin_change(p);
  core c;
  c.p = p;
  c.o = (TRNSprob)p->trns;
  c.mode = mode;
  c.level = mode ? slp_ic(p, SLP_V_LOG) : -1;
  c.rows = slp_nrows(p);
  c.cols = slp_ncols(p);
  c.eqcol = slp_ia(p, SLP_V_EQUALSCOLUMN);
  c.nlobjcol = slp_ia(p, SLP_V_NLOBJCOL);
  c.trrow = slp_ia(p, SLP_V_OBJTRANSFERROW);
  c.trcol = slp_ia(p, SLP_V_OBJTRANSFERCOL);
  c.tola = slp_dc(p, SLP_V_VALIDATIONTOL_A);
  c.tolr = slp_dc(p, SLP_V_VALIDATIONTOL_R);
  c.col = slp_items<slp_col>(p, A_COLS);
  int rc = c.o ? 0 : SLP_ERR_CHECK;
  if (!rc) slp_trns(p, TRNSgetdblcontrol(c.o, TRNS_V_FEASTOL, &c.ft));
  if (!rc) rc = run(c, maxabs, maxrow, obj, mark, plus, minus, infeas);
  free(c.val);
  free(c.ia);
  free(c.ib);
  free(c.P);
  free(c.M);
  if (sumabs) *sumabs = c.sumabs;
  if (sumscaled) *sumscaled = c.sumscaled;
  slp_end_change(p);
  return rc;
}
