/* hessian_formulas.cpp: the sparsity structure of the Hessian of the
 * Lagrangian for the external nonlinear solver, from the optimizer's
 * quadratic objective and quadratic constraints and from the nonlinear
 * coefficients, whose second-order terms come from their first-derivative
 * formulas (symbolic second derivatives, or the gradients of the
 * first-derivative formulas by automatic differentiation), or from every
 * pair of a formula's columns when the formula has no derivative formulas. */
#include "instances.h"
#include "coef.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct entry {
  int c1, c2;
  unsigned char kind;   /* 1 objective, 2 quadratic constraint, 0 coefficient */
  int owner, source, mult, slot;
};

slp_formvalue *fvs(TSLPprob p) { return slp_items<slp_formvalue>(p, A_FORMVALUE); }

/* Slices of "FormValue" for the first-derivative formulas: each gets its
 * own column list after everything in use. */
int slice_derivative_formulas(TSLPprob p) {
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  int first = slp_ia(p, SLP_A_AD_FIRSTFORMULA), last = s.count();
  if (first < 1) first = 1;
  /* the set-up's formulas, and older formulas that a derivative turned out
   * to equal when they have no column list of their own */
  std::vector<int> list;
  std::vector<char> seen((size_t)last + 1, 0);
  for (int f = first; f <= last; ++f) list.push_back(f), seen[(size_t)f] = 1;
  for (int i = 1; i <= slp_ncoefs(p); ++i) {
    int f = slp_coefs(p)[i].formula;
    if (f < 1 || f > last) continue;
    int n = slp_formula_ncols(p, f), st = slp_formula_fvstart(p, f);
    for (int j = 1; j <= n; ++j) {
      int d = fvs(p)[st + j].pad;
      if (d >= 1 && d < first && !seen[(size_t)d] && !slp_formula_fvstart(p, d))
        list.push_back(d), seen[(size_t)d] = 1;
    }
  }
  std::vector<std::vector<int>> cols;
  unsigned total = 0;
  for (int f : list) {
    std::vector<int> c;
    slpf::slp_formula_columns(s, &s.tokens[(size_t)s.formulas[(size_t)f].start], f, c, nullptr);
    total += (unsigned)c.size() + 1;
    cols.push_back(std::move(c));
  }
  if (cols.empty()) return 0;
  /* the first free item lies after the last one in use, so that no run
   * shares an item with the run before it */
  unsigned used = p->dims[D_FORMVALUE].used;
  if (int rc = slp_grow_to(p, D_FORMVALUE, used + total + 2)) return rc;
  int pos = (int)used + 1;
  for (size_t i = 0; i < list.size(); ++i) {
    int f = list[i];
    const std::vector<int> &c = cols[i];
    slp_formvalue *fv = fvs(p);
    fv[pos] = slp_formvalue{0.0, 0, 0};
    for (size_t k = 0; k < c.size(); ++k) fv[pos + 1 + (int)k] = slp_formvalue{0.0, c[k], 0};
    slp_formula_set_columns(p, f, (int)c.size(), pos);
    pos += (int)c.size() + 1;
  }
  p->dims[D_FORMVALUE].used = (unsigned)(pos - 1);
  return 0;
}

struct builder {
  TSLPprob p;
  slpa::slpa_host h;
  std::vector<slpa::slp_symb_ufdiff> symb;
  slpa::slp_difftree base, deriv;
  std::vector<entry> e;
  int eq, mode;

  explicit builder(TSLPprob q) : p(q), eq(slp_ia(q, SLP_A_EQUALSCOLUMN)),
                                 mode(slp_ia(q, SLP_A_HESSIAN_MODE)) {
    slp_inst_host(p, &h, &symb);
    slpa::slp_analytic_init_tree(&h, &base);
    slpa::slp_analytic_init_tree(&h, &deriv);
  }
  ~builder() {
    slpa::slp_analytic_free_tree(&h, &base);
    slpa::slp_analytic_free_tree(&h, &deriv);
  }

  void add(int a, int b, int kind, int owner, int source, int mult, int slot) {
    e.push_back(entry{std::min(a, b), std::max(a, b), (unsigned char)kind, owner, source, mult,
                      slot});
  }

  /* second derivatives of the first-derivative formula d of column v */
  int symbolic(int d, int v, int r, int c) {
    int rc = 0, root = slp_inst_expand(p, &h, &base, d, &rc);
    if (rc) return rc;
    if (!root) return 0;
    slpa::AnalyticTree(&h, &base, 1, base.used);
    for (int k = 1; k < base.used; ++k) base.FBNeed[(size_t)k] = base.FBSign[(size_t)k] = 0;
    for (int k = 1; k <= base.occurrences; ++k) {
      int w = base.FBTerm[(size_t)k];
      if ((k > 1 && base.FBTerm[(size_t)k - 1] == w) || w < v) continue;
      int second = 0, len = 0;
      if (int x = slp_inst_derive_column(p, &h, &base, &deriv, root, w, &second, &len)) return x;
      int n = slp_formula_ncols(p, d), s = slp_formula_fvstart(p, d);
      for (int j = 1; j <= n; ++j)
        if (fvs(p)[s + j].column == w) fvs(p)[s + j].pad = second;
      add(v, w, 0, r, second, c, 0);
      slp_ia(p, SLP_A_AD_HESSIANSIZE) += len;
      slp_ia(p, SLP_A_AD_NHESSIANFORMULAS) += 1;
    }
    return 0;
  }

  int coefficient(const slp_coef &k) {
    int f = k.formula, r = k.row, c = k.col;
    unsigned flags = (unsigned)slp_formula_store_of(p).formulas[(size_t)f].flags;
    int n = slp_formula_ncols(p, f), s = slp_formula_fvstart(p, f);
    /* a formula without stored derivative formulas has its second-order
     * terms taken as for one that cannot be differentiated */
    if (!(flags & 0x10000000u) && (flags & 0x80000000u) && mode != 1) {
      for (int j = 1; j <= n; ++j) {
        int v = fvs(p)[s + j].column, d = fvs(p)[s + j].pad;
        if (d < 1 || d > slp_formula_store_of(p).count()) continue;
        if (c != eq) {
          add(c, v, 0, r, d, eq, slp_formula_fvstart(p, d));
          if (v == c) add(c, v, 0, r, d, eq, slp_formula_fvstart(p, d));
        }
        if (mode == 3) {
          int nd = slp_formula_ncols(p, d), sd = slp_formula_fvstart(p, d);
          for (int q = 1; q <= nd; ++q) {
            int w = fvs(p)[sd + q].column;
            if (w >= v) add(v, w, 0, r, d, c, sd + q);
          }
        } else if (int rc = symbolic(d, v, r, c)) {
          return rc;
        }
      }
      return 0;
    }
    slpf::slp_formula_store &st = slp_formula_store_of(p);
    std::vector<int> cols;
    slpf::slp_formula_columns(st, &st.tokens[(size_t)st.formulas[(size_t)f].start], 0, cols,
                              nullptr);
    for (size_t a = 0; a < cols.size(); ++a)
      for (size_t b = a; b < cols.size(); ++b) add(cols[a], cols[b], 0, r, f, c, 0);
    if (c != eq)
      for (int v : cols) {
        add(c, v, 0, r, f, eq, 0);
        /* the diagonal of a column that is its own variable takes the first
         * derivative twice, as in the branch above */
        if (v == c) add(c, v, 0, r, f, eq, 0);
      }
    return 0;
  }
};

template <class T> T *take(size_t n) { return (T *)calloc(n ? n : 1, sizeof(T)); }

}  // namespace

int slp_analytic_build_hessian_formulas(
    TSLPprob p, int *nnz, int **hcol1, int **hcol2, int nobj, const double *unused1,
    const int *objcol1, const int *objcol2, int nquad, int nqrows, const int *qrows,
    const int *qstart, const double *unused2, const int *qcol1, const int *qcol2, int *objmap,
    int *qmap, int *nterms, int **tformula, int **tcol1, int **tcol2, int **trow, int **tpos,
    int **tmult, int **tslot, int *flag) {
  (void)unused1, (void)unused2, (void)nquad;
  if (flag) *flag = 0;
  *nnz = 0;
  *nterms = 0;
  *hcol1 = *hcol2 = nullptr;
  int **outs[7] = {tformula, tcol1, tcol2, trow, tpos, tmult, tslot};
  for (int **o : outs) *o = nullptr;
  slp_ia(p, SLP_A_AD_NFORMULAVARS) = slp_ia(p, SLP_A_AD_NFORMULAS) = 0;
  slp_ia(p, SLP_A_AD_BASESIZE) = 0;
  int rc = 0;
  std::vector<entry> e;
  {
    builder b(p);
    rc = slice_derivative_formulas(p);
    for (int k = 0; !rc && k < nobj; ++k) b.add(objcol1[k] + 1, objcol2[k] + 1, 1, -1, k, 0, 0);
    for (int i = 0; !rc && i < nqrows; ++i)
      for (int j = qstart[i]; j < qstart[i + 1]; ++j)
        b.add(qcol1[j] + 1, qcol2[j] + 1, 2, qrows[i], j, 0, 0);
    for (int i = 1; !rc && i <= slp_ncoefs(p); ++i) {
      const slp_coef k = slp_coefs(p)[i];
      if (!k.row || !k.col || (k.flags & 0x10)) continue;
      if (k.formula < 1 || k.formula > slp_formula_store_of(p).count()) continue;
      rc = b.coefficient(k);
    }
    if (!rc) rc = slp_inst_host_done(p, b.symb);
    e.swap(b.e);
  }
  if (rc) return rc;
  if (e.empty()) return 0;
  std::stable_sort(e.begin(), e.end(), [](const entry &a, const entry &b) {
    return a.c1 != b.c1 ? a.c1 < b.c1 : a.c2 < b.c2;
  });
  int distinct = 0, terms = 0;
  for (size_t i = 0; i < e.size(); ++i) {
    if (!i || e[i].c1 != e[i - 1].c1 || e[i].c2 != e[i - 1].c2) ++distinct;
    if (e[i].kind == 0) ++terms;
  }
  int *h1 = take<int>((size_t)distinct + 5), *h2 = take<int>((size_t)distinct + 5);
  int *t[7];
  bool ok = h1 && h2;
  for (int k = 0; k < 7; ++k) ok = (t[k] = take<int>((size_t)terms + 1)) && ok;
  if (!ok) {
    free(h1);
    free(h2);
    for (int *x : t) free(x);
    slp_report(p, 12005);
    return -1;
  }
  int pos = -1, n = 0;
  for (size_t i = 0; i < e.size(); ++i) {
    const entry &x = e[i];
    if (!i || x.c1 != e[i - 1].c1 || x.c2 != e[i - 1].c2) {
      ++pos;
      h1[pos] = x.c1 - 1;
      h2[pos] = x.c2 - 1;
    }
    if (x.kind == 1) {
      if (objmap) objmap[x.source] = pos;
    } else if (x.kind == 2) {
      if (qmap) qmap[x.source] = pos;
    } else {
      int v[7] = {x.source, x.c1, x.c2, x.owner, pos, x.mult, x.slot};
      for (int k = 0; k < 7; ++k) t[k][n] = v[k];
      ++n;
    }
  }
  *nnz = distinct;
  *hcol1 = h1;
  *hcol2 = h2;
  *nterms = terms;
  for (int k = 0; k < 7; ++k) *outs[k] = t[k];
  if (unsigned hs = (unsigned)slp_ia(p, SLP_A_AD_HESSIANSIZE)) {
    unsigned nh = (unsigned)slp_ia(p, SLP_A_AD_NHESSIANFORMULAS);
    ts_printf(p, "1%12u in the Hessian, %g average complexity", nh, nh ? (double)hs / nh : 0.0);
  }
  return 0;
}
