/* analytic_setup.cpp: symbolic derivative formulas of the coefficient
 * formulas, and the formula flag bits that tell evaluation which
 * formulas have them.
 *
 * Each differentiable coefficient formula is expanded once into a work
 * tree; per distinct column the tree is differentiated along the marked
 * paths of that column, the derivative folded, and the folded tokens
 * entered into the formula store (identical derivatives share one
 * formula). The derivative's formula number goes into the column's item
 * of the formula's "FormValue" run. */
#include "instances.h"
#include "coef.h"

#include <cstdio>
#include <vector>

namespace {

using slpf::slp_token;

enum : unsigned {
  F_CACHED = 0x2, F_SPECIAL = 0x20000, F_NODIFF = 0x10000000, F_EMBNUM = 0x40000000,
  F_DERIVS = 0x80000000u
};

bool inline_function(int fn) { return (fn >= 13 && fn <= 18) || (fn >= 27 && fn <= 32) || fn == 46; }

unsigned &fflags(TSLPprob p, int f) {
  return (unsigned &)slp_formula_store_of(p).formulas[(size_t)f].flags;
}

bool valid_formula(TSLPprob p, int f) { return f >= 1 && f <= slp_formula_store_of(p).count(); }

/* Turns a root "+" whose region of "+" nodes (through first and second
 * operands) holds 5 or more of them into one sum node over its terms. */
void flatten_sum(slpa::slp_difftree &t, int root) {
  auto plus = [&](int v) {
    return v > 0 && t.FBType[(size_t)v] == slpf::TSLP_TOKEN_OPERATOR &&
           (int)t.FBValu[(size_t)v] == slpf::TSLP_OPERATOR_PLUS;
  };
  if (!plus(root)) return;
  std::vector<int> terms;
  int nplus = 0;
  struct step { int v, stage; };
  std::vector<step> st{{root, 0}};
  while (!st.empty()) {
    step &s = st.back();
    int v = s.v;
    if (s.stage == 0) ++nplus;
    if (s.stage < 2) {
      int o = s.stage == 0 ? t.FBBck1[(size_t)v] : t.FBBck2[(size_t)v];
      ++s.stage;
      if (plus(o)) st.push_back({o, 0});
      else terms.push_back(o);
      continue;
    }
    st.pop_back();
  }
  if (nplus < 5) return;
  int p = t.spec_fill, count = (int)terms.size();
  t.FBSpec[(size_t)p] = count;
  for (int k = 0; k <= count; ++k) t.FBSpecB[(size_t)(p + k)] = 0;
  for (int k = 0; k < count; ++k) {
    t.FBSpec[(size_t)(p + 1 + k)] = terms[(size_t)k];
    t.FBFwd[(size_t)terms[(size_t)k]] = root;
  }
  t.FBType[(size_t)root] = slpa::SLPA_KIND_SUM;
  t.FBValu[(size_t)root] = p;
  t.spec_fill = p + count + 1;
}

}  // namespace

/* The derivative of the linked tree t (root) with respect to column c,
 * folded and entered into the formula store: its formula number and its
 * folded length. The occurrences of c (runs of FBTerm) are marked for the
 * walk and cleared again. */
int slp_inst_derive_column(TSLPprob p, slpa::slpa_host *h, slpa::slp_difftree *t,
                           slpa::slp_difftree *d, int root, int c, int *formula, int *length) {
  for (int k = 1; k <= t->occurrences; ++k)
    if (t->FBTerm[(size_t)k] == c) slpa::slp_analytic_mark_path(h, t, t->FBStrt[(size_t)k]);
  int m = 0;
  int rc = slpa::slp_analytic_differentiate_tree(h, t, root, &m, 1, c);
  std::vector<slp_token> out;
  if (!rc) {
    if (m <= 0) {
      out = {slpf::slp_tok_const(0.0), slpf::slp_tok_index(0, 0)};
    } else {
      if (d->capacity < m + 10) {
        d->request = (int)(m + 0.1 * m + 10);
        rc = slpa::slp_analytic_grow(h, d, d->request);
      }
      if (!rc) rc = slpa::slp_analytic_tree_from_tokens(h, d, t->SType.data(), t->SValu.data(),
                                                         t->FBSInst.data(), m);
      if (!rc) {
        slpa::AnalyticTree(h, d, 1, m + 1);
        slpa::slp_analytic_fold_constants(h, d, m);
        std::vector<int32_t> ty((size_t)d->capacity + 2), in((size_t)d->capacity + 2);
        std::vector<double> va((size_t)d->capacity + 2);
        int k = 0;
        slpa::slp_analytic_unroll_tree(h, d, m, ty.data(), va.data(), in.data(), &k);
        out = slpa::slp_analytic_tokens(ty.data(), va.data(), in.data(), k);
      }
    }
  }
  for (int k = 1; k <= t->occurrences; ++k)
    if (t->FBTerm[(size_t)k] == c) slpa::slp_analytic_clear_path(h, t, t->FBStrt[(size_t)k]);
  if (rc) return rc;
  *length = (int)out.size() - 1;
  return slp_coef_store_tokens(p, out, formula) ? -1 : 0;
}

/* Expands formula f into t (embedded formulas expanded) and links it; the
 * root node, 0 on failure (*rc set). */
int slp_inst_expand(TSLPprob p, slpa::slpa_host *h, slpa::slp_difftree *t, int f, int *rc) {
  t->used = 1;
  *rc = slpa::slp_analytic_expand_formula(h, slp_formula_store_of(p).formulas[(size_t)f].start, t,
                                          1, 0);
  if (!*rc) *rc = slpa::slp_analytic_end_node(h, t);
  return *rc ? 0 : t->used - 1;
}

namespace {

struct setup {
  TSLPprob p;
  slpa::slpa_host h;
  std::vector<slpa::slp_symb_ufdiff> symb;
  slpa::slp_difftree base, deriv;
  unsigned nondiff = 0, embnum = 0;

  explicit setup(TSLPprob q) : p(q) {
    slp_inst_host(p, &h, &symb);
    slpa::slp_analytic_init_tree(&h, &base);
    slpa::slp_analytic_init_tree(&h, &deriv);
  }
  ~setup() {
    slpa::slp_analytic_free_tree(&h, &base);
    slpa::slp_analytic_free_tree(&h, &deriv);
  }

  /* the formula's text on standard output; -1 when it cannot be made */
  int print_text(const char *fmt, const char *label, int f) {
    char buf[1025];
    if (slpf::slp_formula_to_text(slp_formula_host(p),
                                  &slp_formula_store_of(p).tokens[(size_t)slp_formula_start(p, f)],
                                  buf, sizeof buf) < 0)
      return -1;
    if (label) printf(fmt, label, buf);
    else printf(fmt, buf);
    return 0;
  }

  /* A user-function call is left to numerical derivatives when a solver
   * other than the SLP method is chosen (1 the external solver, 2 the
   * optimizer alone) or the call has no instance. A choice not made yet
   * (-1) counts as the SLP method: the set-up runs during construction,
   * and construction before any choice is the SLP method's own. */
  unsigned classify(int used) {
    unsigned add = 0;
    int solver = slp_ia(p, SLP_A_SOLVERSELECTED), use = slp_ia(p, SLP_A_USEDERIVATIVES);
    for (int k = 1; k < used; ++k) {
      int ty = base.FBType[(size_t)k];
      if (ty == slpf::TSLP_TOKEN_USERFUNC) {
        int inst = base.FBInst[(size_t)k];
        if (solver > 0 || !inst) add |= F_NODIFF | F_SPECIAL;
        else if (!(slp_inst_flags(p, inst) & SLP_XF_DELTAS35))
          add |= (use & 2) ? (F_NODIFF | F_SPECIAL) : F_EMBNUM;
      } else if (ty == slpf::TSLP_TOKEN_INTLFUNC) {
        if (!inline_function((int)base.FBValu[(size_t)k])) add |= F_NODIFF;
      } else if (ty == slpf::TSLP_TOKEN_ELIMINATED) {
        add |= F_NODIFF;
      }
    }
    return add;
  }

  int formula(int f) {
    if (slp_ic(p, SLP_C_TESTDERIVATIVES) == 2 && print_text("--Base: %s\n", nullptr, f)) return -1;
    int rc = 0, root = slp_inst_expand(p, &h, &base, f, &rc);
    if (rc) return rc;
    fflags(p, f) |= classify(base.used);
    if (fflags(p, f) & F_NODIFF) {
      ++nondiff;
      fflags(p, f) &= ~F_EMBNUM;
      return 0;
    }
    if (fflags(p, f) & F_EMBNUM) ++embnum;
    if (slp_ia(p, SLP_A_JACOBIAN_MODE) == 3) return 0;
    slpa::AnalyticTree(&h, &base, 1, base.used);
    for (int k = 1; k < base.used; ++k) base.FBNeed[(size_t)k] = base.FBSign[(size_t)k] = 0;
    if (root > 0) flatten_sum(base, root);
    int n = slp_formula_ncols(p, f), s = slp_formula_fvstart(p, f);
    slp_ia(p, SLP_A_AD_BASESIZE) += base.used;
    slp_ia(p, SLP_A_AD_NFORMULAS) += 1;
    slp_ia(p, SLP_A_AD_NFORMULAVARS) += n;
    if (n > 0 && root > 0) {
      for (int k = 1; k <= base.occurrences; ++k) {
        int c = base.FBTerm[(size_t)k];
        if (k > 1 && base.FBTerm[(size_t)k - 1] == c) continue;
        int slot = 0;
        slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
        for (int j = 1; fv && j <= n && !slot; ++j)
          if (fv[s + j].column == c) slot = s + j;
        if (!slot) continue;
        int d = 0, len = 0;
        if (int e = slp_inst_derive_column(p, &h, &base, &deriv, root, c, &d, &len)) return e;
        slp_items<slp_formvalue>(p, A_FORMVALUE)[slot].pad = d;
        if (slp_ic(p, SLP_C_TESTDERIVATIVES) == 2) {
          const char *name = slp_colname(p, c);
          if (print_text("  --D(%s): %s\n", name ? name : "", d)) return -1;
        }
        slp_ia(p, SLP_A_AD_JACOBIANSIZE) += len;
        slp_ia(p, SLP_A_AD_NJACOBIANFORMULAS) += 1;
      }
    }
    fflags(p, f) |= F_DERIVS;
    return 0;
  }

  void statistics() {
    unsigned nf = (unsigned)slp_ia(p, SLP_A_AD_NFORMULAS), nj = (unsigned)slp_ia(p, SLP_A_AD_NJACOBIANFORMULAS);
    if (nf) ts_printf(p, "1%12u base AD formula, %g average complexity", nf,
                      (double)slp_ia(p, SLP_A_AD_BASESIZE) / nf);
    if (nj) ts_printf(p, "1%12u in the Jacobian, %g average complexity", nj,
                      (double)slp_ia(p, SLP_A_AD_JACOBIANSIZE) / nj);
    if (nondiff) ts_printf(p, nondiff == 1 ? "1%12u non-differentiable formula"
                                           : "1%12u non-differentiable formulas", nondiff);
    if (embnum) ts_printf(p, embnum == 1 ? "1%12u formula with embedded numeric partials"
                                         : "1%12u formulae with embedded numeric partials", embnum);
  }
};

}  // namespace

int slp_analytic_setup(TSLPprob p) {
  bool dbg = slp_ic(p, SLP_C_DEBUG) == 1;
  if (dbg) {
    slp_ts_dprintf(p, "\nStart Analytic-1");
    slp_inst_time(p);
  }
  slp_ia(p, SLP_A_AD_FIRSTFORMULA) = slp_formula_store_of(p).count() + 1;
  slp_ia(p, SLP_A_AD_NFORMULAVARS) = slp_ia(p, SLP_A_AD_NFORMULAS) = 0;
  slp_ia(p, SLP_A_AD_BASESIZE) = slp_ia(p, SLP_A_AD_NJACOBIANFORMULAS) = 0;
  slp_ia(p, SLP_A_AD_JACOBIANSIZE) = 0;
  int rc = 0;
  {
    setup s(p);
    const int nc = slp_ncoefs(p);
    for (int i = 1; i <= nc; ++i) {
      int f = slp_coefs(p)[i].formula;
      if (valid_formula(p, f)) fflags(p, f) &= 0x6fffffffu;
    }
    for (int i = 1; i <= nc && !rc; ++i) {
      const slp_coef c = slp_coefs(p)[i];
      if (!c.row || !c.col || (c.flags & 0x10) || !valid_formula(p, c.formula)) continue;
      if (fflags(p, c.formula) & (F_NODIFF | F_DERIVS)) continue;
      rc = s.formula(c.formula);
    }
    if (!rc) {
      s.statistics();
      rc = slp_inst_host_done(p, s.symb);
    }
  }
  if (dbg && !rc) {
    slp_ts_dprintf(p, "\nEnd Analytic-1");
    slp_inst_time(p);
  }
  return rc;
}

int slp_mark_formula_columns(TSLPprob p) {
  slpf::slp_formula_store &st = slp_formula_store_of(p);
  const int nc = slp_ncoefs(p);
  for (int i = 1; i <= nc; ++i) {
    int f = slp_coefs(p)[i].formula;
    if (valid_formula(p, f)) fflags(p, f) &= 0xeffffffdu;
  }
  const int32_t *e = slp_items<int32_t>(p, A_EMBED);
  for (unsigned k = 1; e && k <= p->dims[SLP_D_EMBED].used; ++k) {
    int f = e[2 * k + 1];
    if (!valid_formula(p, f)) continue;
    fflags(p, f) &= 0xeffffffdu;
    st.formulas[(size_t)f].calc_cache = 0;
  }
  p->dims[SLP_D_CALCCACHE].used = 0;
  for (int i = 1; i <= nc; ++i) {
    int f = slp_coefs(p)[i].formula;
    if (!valid_formula(p, f) || (fflags(p, f) & (F_NODIFF | F_CACHED))) continue;
    unsigned add = 0;
    for (size_t j = (size_t)st.formulas[(size_t)f].start; j < st.tokens.size(); ++j) {
      slp_token &t = st.tokens[j];
      if (t.type == slpf::TSLP_TOKEN_END) break;
      if (t.type == slpf::TSLP_TOKEN_XV || t.type == slpf::TSLP_TOKEN_SEPARATOR) {
        add |= F_NODIFF | F_SPECIAL;
      } else if (t.type == slpf::TSLP_TOKEN_USERFUNC) {
        unsigned ty = (unsigned)slp_inst_userfunc_type(p, t.v.w.index);
        if ((ty & 0x1000000u) || !(ty & 0x1000u)) add |= F_NODIFF;
        add |= F_SPECIAL;
        int inst = t.v.w.aux, pos = slp_inst_call_position(p, inst);
        if (inst && pos > 0 && (size_t)pos < st.tokens.size()) st.tokens[(size_t)pos].v.w.aux = inst;
      } else if (t.type == slpf::TSLP_TOKEN_INTLFUNC && !inline_function(t.v.w.index)) {
        add |= F_NODIFF;
      }
    }
    fflags(p, f) |= add;
  }
  return 0;
}

int slp_analytic_reset_formula_marks(TSLPprob p, int all, unsigned mask) {
  slpf::slp_formula_store &st = slp_formula_store_of(p);
  if (all) {
    for (int f = 1; f <= st.count(); ++f) fflags(p, f) &= mask;
  } else {
    for (int i = 1; i <= slp_ncoefs(p); ++i) {
      int f = slp_coefs(p)[i].formula;
      if (valid_formula(p, f)) fflags(p, f) &= mask;
    }
  }
  const int32_t *e = slp_items<int32_t>(p, A_EMBED);
  for (unsigned k = 1; e && k <= p->dims[SLP_D_EMBED].used; ++k) {
    int f = e[2 * k + 1];
    if (!valid_formula(p, f)) continue;
    fflags(p, f) &= mask;
    st.formulas[(size_t)f].calc_cache = 0;
  }
  p->dims[SLP_D_CALCCACHE].used = 0;
  return 0;
}
