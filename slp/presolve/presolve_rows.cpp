/* presolve_rows.cpp: the row step of the presolve passes. Every row is
 * summarised from its linear entries and its SLP coefficients (their
 * value ranges from the formula intervals), and the summary decides the
 * reduction: fixing a determined column, tightening the single free
 * column of a row, marking a coefficient nonzero, fixing the free columns
 * of a row that leaves no room, bounding the columns of a row that can
 * only rise. Changes go to the working bounds and marks only.
 *
 * Each free term has a base value, its smallest (or largest) value over
 * the working box, and the sense bits say whether the row's activity can
 * rise (0x1) or fall (0x2) from the sum of the bases. A coefficient term
 * f*x takes its base from the product of the intervals of f and x at the
 * finite bound of x, so that the base is a true extreme of the term also
 * when x can be negative or f is negative; bounds derived from a single
 * coefficient term divide by the whole range of f, so that no point of
 * the row is cut off whatever the signs of the remainder and the range. */
#include "presolve.h"

#include "../coef/coef.h"

#include <algorithm>
#include <cmath>

namespace {

const double INF = SLP_PRESOLVE_INF;
bool infinite(double v) { return v <= -INF || v >= INF; }

struct term {
  int col = 0;
  bool coef = false;
  double a = 0;              /* linear coefficient (or a constant coefficient) */
  double clo = 0, chi = 0;   /* coefficient range */
  int formula = 0;
};

struct summary {
  char type = 'L';
  double rhs = 0, rest = 0, net = 0;
  int nlin = 0, ncoef = 0, sense = 0;
  term last;
};

struct row_step {
  TSLPprob p;
  slp_presolve_work &w;
  int row;   /* 1-based */
  int nlin = 0;   /* entries fetched into w.lincols / w.linvals */

  bool fixed(int c) const { return (w.marks[(size_t)c] & SLP_PM_FIXED) != 0; }
  bool verbose() const { return w.detail >= 6; }
  const char *rname() const { return slp_rowname(p, row); }
  const char *cname(int c) const { return slp_colname(p, c); }

  /* a linear-like term a*x on a free column (step 2 of the summary) */
  void linear_term(summary &s, int c, double a) {
    double lo = w.lo[(size_t)c], up = w.up[(size_t)c];
    if (a == 0) return;   /* contributes nothing in any direction */
    if (lo <= -INF) {
      if (up >= INF) {
        s.sense = 3;
      } else {
        s.net -= a * up;
        s.sense |= a > 0 ? 0x2 : 0x1;
      }
    } else {
      s.net -= a * lo;
      s.sense |= a > 0 ? 0x1 : 0x2;
    }
  }

  /* a coefficient term f*x with f in [clo, chi] of one sign */
  void coefficient_term(summary &s, int c, double clo, double chi) {
    double lo = w.lo[(size_t)c], up = w.up[(size_t)c];
    if (clo < 0 && chi > 0) {
      s.sense = 3;
      return;
    }
    double base = 0;
    int bit = 0;
    if (clo >= 0) {
      /* nonnegative f: the smallest product lies at x = lo */
      if (lo > -INF) {
        base = std::min(slp_presolve_product(lo, clo), slp_presolve_product(lo, chi));
        bit = 0x1;
      }
    } else if (lo > -INF) {
      /* nonpositive f: the largest product lies at x = lo */
      base = std::max(slp_presolve_product(lo, clo), slp_presolve_product(lo, chi));
      bit = 0x2;
    } else if (up < INF) {
      /* ... and the smallest at x = up */
      base = std::min(slp_presolve_product(up, clo), slp_presolve_product(up, chi));
      bit = 0x1;
    }
    if (!bit || infinite(base)) {
      s.sense = 3;
      return;
    }
    s.net -= base;
    s.sense |= bit;
  }

  int fetch() {
    TRNSprob o = (TRNSprob)p->trns;
    int start[2] = {0, 0}, nz = 0;
    int r = row - 1;
    w.lincols.resize((size_t)w.ncols + 1);
    w.linvals.resize((size_t)w.ncols + 1);
    if (int rc = slp_trns(p, TRNSgetrows(o, start, w.lincols.data(), w.linvals.data(), w.ncols,
                                         &nz, r, r)))
      return rc;
    nlin = nz;
    return 0;
  }

  int summarise(summary &s) {
    s.rest = s.net = s.rhs;
    for (int k = 0; k < nlin; ++k) {
      int c = w.lincols[(size_t)k] + 1;
      double a = w.linvals[(size_t)k];
      if (fixed(c)) {
        s.rest -= a * w.lo[(size_t)c];
        s.net -= a * w.lo[(size_t)c];
        continue;
      }
      ++s.nlin;
      s.last = term();
      s.last.col = c;
      s.last.a = a;
      linear_term(s, c, a);
    }
    slp_coef *cf = slp_coefs(p);
    for (int k : w.rowcoefs[(size_t)row]) {
      slp_coef &co = cf[k];
      int c = co.col;
      double lo = w.lo[(size_t)c], up = w.up[(size_t)c];
      if (lo == 0 && up == 0) continue;
      slp_formula_interval fi{0, 0, 0};
      int start = slp_coef_formula_first(p, co.formula);
      if (start > 0) {
        if (int rc = slp_presolve_formula_bounds(p, start, &fi, 0, &w.stack.dim, &w.stack.items,
                                                 w.lo.data(), w.up.data()))
          return rc;
      } else {
        fi = {co.value, co.value, 1.0};   /* a coefficient without formula: its value */
      }
      double clo = fi.lower, chi = fi.upper, ind = fi.fixed;
      if (clo == chi) ind = 1;
      if (clo > chi) std::swap(clo, chi);
      if (ind != 0 && !(co.flags & 0x4)) {
        co.flags |= 0x4;
        if (verbose())
          ts_printf(p, "1%s %s fixed formula %lg << %lg [%lg]", rname(), cname(c), clo, chi, ind);
      }
      if (co.formula > 0 && (size_t)co.formula < w.nonzero_formula.size() &&
          w.nonzero_formula[(size_t)co.formula]) {
        if (clo == 0) clo = w.pzero;
        if (chi == 0) chi = -w.pzero;
        if (clo > chi) std::swap(clo, chi);
      }
      w.crange_lo[(size_t)c] = clo;
      w.crange_up[(size_t)c] = chi;
      if (clo == chi) {
        double v = clo;
        if (fixed(c)) {
          s.rest -= lo * v;
          s.net -= lo * v;
          continue;
        }
        ++s.ncoef;
        s.last = term();
        s.last.col = c;
        s.last.coef = true;
        s.last.a = v;
        s.last.clo = s.last.chi = v;
        s.last.formula = co.formula;
        linear_term(s, c, v);
        continue;
      }
      ++s.ncoef;
      s.last = term();
      s.last.col = c;
      s.last.coef = true;
      s.last.clo = clo;
      s.last.chi = chi;
      s.last.formula = co.formula;
      coefficient_term(s, c, clo, chi);
    }
    if (slp_ic(p, SLP_C_PRESOLVEDEBUG) == 1)
      slp_ts_dprintf(p, "\n%s sense=%d Const=%d Coef=%d RHS=%lg Net=%g", rname(), s.sense, s.nlin,
                     s.ncoef, s.rhs, s.net);
    return 0;
  }

  void new_up(int c, double v, const char *what) {
    w.up[(size_t)c] = v;
    w.marks[(size_t)c] |= SLP_PM_TIGHTENED;
    w.changed = 1;
    if (verbose())
      ts_printf(p, "1%s %s New UP %s %lg << %lg", what, rname(), cname(c), w.lo[(size_t)c], v);
  }
  void new_lo(int c, double v, const char *what) {
    w.lo[(size_t)c] = v;
    w.marks[(size_t)c] |= SLP_PM_TIGHTENED;
    w.changed = 1;
    if (verbose())
      ts_printf(p, "1%s %s New LO %s %lg << %lg", what, rname(), cname(c), v, w.up[(size_t)c]);
  }

  void fix_check(int c) {
    if (w.up[(size_t)c] <= w.lo[(size_t)c] + 1e-12 && !fixed(c)) {
      w.marks[(size_t)c] |= SLP_PM_FIXED;
      w.changed = 1;
      if (verbose()) ts_printf(p, "1New Fix %s to %lg", cname(c), w.lo[(size_t)c]);
    }
  }

  void determined(const summary &) {
    int d = row < (int)w.determined.size() ? w.determined[(size_t)row] : 0;
    if (d <= 0 || fixed(d)) return;
    ++w.fixed_drows;
    double &lo = w.lo[(size_t)d], &up = w.up[(size_t)d];
    slp_var *v = slp_var_of(p, d - 1);
    if (v && (v->flags & 0x4)) {
      v->iv = std::min(std::max(v->iv, lo), up);
      lo = v->iv;
    }
    double x = lo;
    if (x <= -INF) x = lo = up;
    if (x >= INF) x = lo = 0;
    if (w.integer[(size_t)d]) x = lo = std::ceil(x);
    up = x;
    w.marks[(size_t)d] |= SLP_PM_FIXED | SLP_PM_DETERMINED;
    w.changed = 1;
    if (verbose()) ts_printf(p, "1Fixed DR %s - fix col %s to %lg", rname(), cname(d), x);
  }

  void linear_singleton(const summary &s) {
    int c = s.last.col;
    double a = s.last.a;
    if (a == 0) return;
    double &lo = w.lo[(size_t)c], &up = w.up[(size_t)c];
    if (s.type == 'E') {
      double q = s.rest / a;
      lo = up = q;
      w.marks[(size_t)c] |= SLP_PM_FIXED;
      w.changed = 1;
      if (verbose()) ts_printf(p, "1Singleton %s New FX %s %lg << %lg", rname(), cname(c), lo, up);
      return;
    }
    /* a bound derived by a rounded division keeps the point on it */
    bool upper = (s.type == 'G' && a <= 0) || (s.type == 'L' && a >= 0);
    if (upper) {
      double q = slp_outward_quotient(s.rest, a, 1);
      if (q < up) new_up(c, q, "Singleton");
    } else {
      double q = slp_outward_quotient(s.rest, a, -1);
      if (q > lo) new_lo(c, q, "Singleton");
    }
  }

  void nonzero_bound(int c, bool lower, const summary &s) {
    double &lo = w.lo[(size_t)c], &up = w.up[(size_t)c];
    if (verbose())
      ts_printf(p, "1Singleton %s %s: Coef %lg << %lg RHS=%lg", rname(), cname(c), s.last.clo,
                s.last.chi, s.rest);
    if (lower) lo = w.pzero; else up = -w.pzero;
    w.marks[(size_t)c] |= SLP_PM_TIGHTENED;
    w.changed = 1;
    if (verbose())
      ts_printf(p, lower ? "1Nonzero coef %s %s New LO %lg << %lg" : "1Nonzero coef %s %s New UP %lg << %lg",
                rname(), cname(c), lo, up);
  }

  void mark_nonzero(int f) {
    if (f > 0 && (size_t)f < w.nonzero_formula.size()) w.nonzero_formula[(size_t)f] = 1;
  }

  void coefficient_singleton(const summary &s) {
    const term &t = s.last;
    int c = t.col;
    double &lo = w.lo[(size_t)c], &up = w.up[(size_t)c];
    if (s.rest != 0) {
      if (s.type == 'E') {
        mark_nonzero(t.formula);
        if (lo == 0) nonzero_bound(c, true, s);
        if (up == 0) nonzero_bound(c, false, s);
      } else if (s.type == 'L' && s.rest < 0) {
        if (lo >= 0 && t.chi == 0) {
          mark_nonzero(t.formula);
          if (lo == 0) nonzero_bound(c, true, s);
        } else if (up <= 0 && t.clo == 0) {
          mark_nonzero(t.formula);
          if (up == 0) nonzero_bound(c, false, s);
        }
      }
    }
    /* x * f = rest (E), <= rest (L), >= rest (G) for some f in the range */
    double qmin = 0, qmax = 0;
    slp_ival_quotient_range(s.rest, t.clo, t.chi, &qmin, &qmax);
    bool positive = t.clo >= 0;
    bool tighten_up = s.type == 'E' || (s.type == 'L' && positive) || (s.type == 'G' && !positive);
    bool tighten_lo = s.type == 'E' || (s.type == 'L' && !positive) || (s.type == 'G' && positive);
    if (tighten_up && qmax < up) new_up(c, qmax, "Singleton");
    if (tighten_lo && qmin > lo) new_lo(c, qmin, "Singleton");
  }

  void fix_at_base(int c) {
    double &lo = w.lo[(size_t)c], &up = w.up[(size_t)c];
    if (lo == up || fixed(c)) return;
    if (lo > -INF) up = lo;
    else if (up < INF) lo = up;
    w.marks[(size_t)c] |= SLP_PM_FIXED;
    w.changed = 1;
    if (verbose()) ts_printf(p, "1Zero RHS %s New FX %s to %lg", rname(), cname(c), lo);
  }

  void zero_rhs(const summary &s) {
    if ((s.sense == 1 && s.type == 'G') || (s.sense == 2 && s.type == 'L')) return;
    for (int k = 0; k < nlin; ++k)
      if (w.linvals[(size_t)k] != 0) fix_at_base(w.lincols[(size_t)k] + 1);
    slp_coef *cf = slp_coefs(p);
    for (int k : w.rowcoefs[(size_t)row]) {
      int c = cf[k].col;
      if (w.crange_lo[(size_t)c] > 0 || w.crange_up[(size_t)c] < 0) fix_at_base(c);
    }
  }

  void nonzero_rhs(const summary &s) {
    if (s.sense != 1 || (s.type != 'L' && s.type != 'E')) return;
    for (int k = 0; k < nlin; ++k) {
      int c = w.lincols[(size_t)k] + 1;
      double a = w.linvals[(size_t)k];
      double &lo = w.lo[(size_t)c], &up = w.up[(size_t)c];
      if (a == 0 || fixed(c) || lo <= -INF) continue;
      double q = slp_outward_quotient(s.net, a, 1);
      if (q < 0) continue;
      double nu = slp_outward_sum(lo, q, 1);
      if (!(nu < up)) continue;
      if (verbose())
        ts_printf(p, "1NonZero RHS %s (%le) New UP %s from %lg to %lg", rname(), s.net, cname(c), up,
                  nu);
      up = nu;
      w.marks[(size_t)c] |= SLP_PM_TIGHTENED;
      w.changed = 1;
      if (up <= lo + 1e-12 && !fixed(c)) {
        w.marks[(size_t)c] |= SLP_PM_TIGHTENED | SLP_PM_FIXED;
        if (verbose()) ts_printf(p, "1New Fix %s to %lg", cname(c), lo);
      }
    }
  }

  int analyse(char type, double rhs) {
    summary s;
    s.type = type;
    s.rhs = rhs;
    if (int rc = summarise(s)) return rc;
    int n = s.nlin + s.ncoef;
    if (s.sense == 3 && n >= 2) return 0;
    if (n == 0) {
      determined(s);
    } else if (n == 1) {
      if (s.nlin == 1) linear_singleton(s);
      if (s.ncoef == 1 && s.last.clo * s.last.chi >= 0 && !(s.last.clo == 0 && s.last.chi == 0)) {
        if (s.last.clo == s.last.chi) linear_singleton(s);
        else coefficient_singleton(s);
      }
      fix_check(s.last.col);
    } else if (s.net == 0) {
      zero_rhs(s);
    } else if (std::fabs(s.net) > w.pzero) {
      nonzero_rhs(s);
    }
    return 0;
  }
};

}  // namespace

int slp_presolve_row(TSLPprob p, slp_presolve_work *w, int row) {
  TRNSprob o = (TRNSprob)p->trns;
  char type = 0;
  int r = row - 1;
  if (int rc = slp_trns(p, TRNSgetrowtype(o, &type, r, r))) return rc;
  if (type == 'N') return 0;
  double rhs = 0;
  if (int rc = slp_trns(p, TRNSgetrhs(o, &rhs, r, r))) return rc;
  row_step st{p, *w, row};
  if (type == 'R') {
    double range = 0;
    if (int rc = slp_trns(p, TRNSgetrhsrange(o, &range, r, r))) return rc;
    if (int rc = st.fetch()) return rc;
    if (int rc = st.analyse('L', rhs)) return rc;
    if (int rc = st.fetch()) return rc;
    return st.analyse('G', rhs - range);
  }
  if (int rc = st.fetch()) return rc;
  return st.analyse(type, rhs);
}

int slp_presolve_rows(TSLPprob p, slp_presolve_work *w) {
  for (int row = 1; row <= w->nrows; ++row)
    if (int rc = slp_presolve_row(p, w, row)) return rc;
  return 0;
}

/* The working state as the passes set it up: bounds from the optimizer,
 * equal bounds marked fixed, integer columns, determined columns, the row
 * index of the coefficients outside free rows, the work stack. */
int slp_presolve_work_init(TSLPprob p, slp_presolve_work *w) {
  if (int rc = slp_check_problem(p)) return rc;
  TRNSprob o = (TRNSprob)p->trns;
  if (!o) return SLP_ERR_CHECK;
  if (int rc = slp_sync_dimensions(p)) return rc;
  if (int rc = slp_trns(p, TRNSgetintattrib(o, 1018, &w->ncols))) return rc;
  if (int rc = slp_trns(p, TRNSgetintattrib(o, 1001, &w->nrows))) return rc;
  size_t n = (size_t)w->ncols + 1;
  w->lo.assign(n, 0);
  w->up.assign(n, 0);
  w->marks.assign(n, 0);
  w->crange_lo.assign(n, 0);
  w->crange_up.assign(n, 0);
  w->integer.assign(n, 0);
  w->rowcoefs.assign((size_t)w->nrows + 1, {});
  w->determined.assign((size_t)w->nrows + 1, 0);
  w->nonzero_formula.assign(slp_formula_store_of(p).formulas.size() + 1, 0);
  w->pzero = slp_dc(p, SLP_C_PRESOLVEZERO);
  w->detail = slp_ic(p, TSLP_LOG) & 7;
  for (int j = 1; j <= w->ncols; ++j) {
    int c = j - 1;
    char t = 'C';
    if (int rc = slp_trns(p, TRNSgetlb(o, &w->lo[(size_t)j], c, c))) return rc;
    if (int rc = slp_trns(p, TRNSgetub(o, &w->up[(size_t)j], c, c))) return rc;
    if (int rc = slp_trns(p, TRNSgetcoltype(o, &t, c, c))) return rc;
    w->integer[(size_t)j] = t == 'B' || t == 'I';
    if (w->lo[(size_t)j] == w->up[(size_t)j]) w->marks[(size_t)j] = SLP_PM_FIXED | SLP_PM_PREFIXED;
    slp_var *v = slp_var_of(p, c);
    if (v && v->drow >= 1 && v->drow <= w->nrows) w->determined[(size_t)v->drow] = j;
  }
  slp_coef *cf = slp_coefs(p);
  for (int k = 1; cf && k <= slp_ncoefs(p); ++k) {
    const slp_coef &co = cf[k];
    if (co.row < 1 || co.row > w->nrows || co.col < 1 || co.col > w->ncols) continue;
    if (co.flags & (0x10 | SLP_COEF_DELETED)) continue;
    w->rowcoefs[(size_t)co.row].push_back(k);
  }
  if (int rc = slp_cbstack_register(p, &w->stack)) return rc;
  w->stack_registered = true;
  return 0;
}

/* The stack leaves the problem's array list also when it never grew: the
 * list would keep the address of a work that is gone. */
void slp_presolve_work_free(TSLPprob p, slp_presolve_work *w) {
  if (w->stack_registered || w->stack.items || w->stack.dim.capacity) slp_cbstack_drop(p, &w->stack);
  w->stack_registered = false;
}
