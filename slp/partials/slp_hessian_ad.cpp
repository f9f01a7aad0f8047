/* slp_hessian_ad.cpp: the Hessian structure of the Lagrangian for
 * automatic differentiation. No derivative formulas are made: each
 * coefficient formula is evaluated once with second partials to count the
 * second-order entries of its marked terms and once to record them, each
 * second partial of each term receiving a FormValue slot into which later
 * evaluations store its value. Objective and quadratic-constraint entries
 * join them; the entries are sorted by (first column, second column,
 * source) and merged into distinct pairs, with maps for the quadratic
 * entries and the term list of the coefficients.
 *
 * Decisions: the term list names columns 1-based, like its owner rows and
 * multiplier columns (the distinct pairs are 0-based); FormValue's used
 * count is advanced past the slots handed out, so that nothing else takes
 * them; the recording refuses to write past the entry arrays sized from
 * the first pass. */
#include "partials.h"
#include "analytic.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace slpf;

enum {
  C_AD_NFORMULAVARS = 12064, C_AD_NFORMULAS = 12065, C_AD_BASESIZE = 12066,
  C_AD_NHESSIANFORMULAS = 12069, C_AD_HESSIANSIZE = 12070, C_ERRORTRAP = 12027
};
// A formula with F_NOTDIFF is not evaluated by the builder: its pairs are laid out as a full
// triangle over its columns.
#define F_NOTDIFF 0x10000000
#define F_OUTSIDE 0x20000
#define F_EVALUATED 0x2

/* ---- recording, comparison ---- */

int slp_analytic_record_hessian_terms(TSLPprob p, slp_calcstack_entry *st, int *len,
                                      int *first_slot, slp_hessian_record *rec) {
  // One counter serves both passes. It is zeroed before each count, so it ends as the number of
  // entries, and it is set to the first free FormValue index before recording, so it then names
  // the next slot.
  int &next = slp_ia(p, C_AD_NFORMULAVARS);
  *first_slot = next;
  // *len is one past the group's end entry, so *len - 2 is its value. The walk goes down to the
  // end entry of the group below, or to the bottom of the stack.
  int q = *len - 2;
  for (; q >= 0 && st[q].kind != SLP_K_END; --q) {
    if (st[q].kind != SLP_K_SECOND) continue;
    int k = rec->count;
    if (rec->first && k < rec->capacity) {
      (*rec->first)[k] = st[q].number;
      (*rec->second)[k] = st[q].second;
      (*rec->source)[k] = rec->ctx_source;
      (*rec->owner)[k] = rec->ctx_owner;
      (*rec->multiplier)[k] = rec->ctx_multiplier;
      (*rec->slot)[k] = next;
      (*rec->kind)[k] = rec->ctx_kind;
      rec->count = k + 1;
    }
    // The slot number advances even when the entry is not stored, so the numbering does not depend
    // on the record's capacity.
    ++next;
  }
  // The group shrinks to the constant 0 instead of vanishing, because the enclosing operators
  // still expect an operand. For x*y alone on the stack, one second partial, two first partials,
  // the value and the end entry (*len 5) become two entries (*len 2), and one slot is used.
  st[q + 1] = slp_calcstack_entry{0.0, 0, SLP_K_VALUE, 0, 0};
  st[q + 2] = slp_calcstack_entry{0.0, 1, SLP_K_END, 0, 0};
  *len = q + 3;
  return 0;
}

// Compares two entry numbers through the key arrays. Entries equal in all three keys give 0, and
// the stable sort then keeps them in the order they were added.
int slp_analytic_hessian_compare(const int32_t *a, const int32_t *b, const int32_t *const *keys) {
  for (int k = 0; k < 3; ++k) {
    int32_t x = keys[k][*a], y = keys[k][*b];
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

int slp_call_with_context(void *context, const void *a, const void *b) {
  const slp_compare_context *c = (const slp_compare_context *)context;
  return c->compare((const int32_t *)a, (const int32_t *)b, c->keys);
}

/* ---- the builder ---- */

namespace {

// Must accept the same functions as inline_function in the evaluator, which stops with
// SLP_ERR_CHECK at any other; a number added only here would make the whole build fail.
bool differentiable_function(int fn) {
  return (fn >= 13 && fn <= 18) || (fn >= 27 && fn <= 32) || fn == 46;
}

/* The distinct columns of a formula, ascending (embedded formulas walked). */
void formula_columns(TSLPprob p, int start, std::vector<int> &out, int depth = 0) {
  const ftok *t = slp_coef_tokens(p) + start;
  std::vector<slpf::slp_formula> &f = slp_formula_store_of(p).formulas;
  for (int i = 0; t[i].type != TSLP_TOKEN_END; ++i) {
    if (t[i].type == TSLP_TOKEN_COLUMN) out.push_back(t[i].v.w.index);
    int k = t[i].v.w.index;
    // The depth limit ends the recursion when formulas embed each other in a ring.
    if (t[i].type == TSLP_TOKEN_ELIMINATED && depth < 64 && k >= 1 && (size_t)k < f.size())
      formula_columns(p, f[(size_t)k].start, out, depth + 1);
  }
  // Inner calls only append; the outermost one sorts and removes duplicates for the whole nest.
  if (depth) return;
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Parallel arrays with one element per Hessian entry, columns 1-based. rec points at the pointer
// members of this same object, so after size() the object must not be copied or moved, nor its
// vectors resized.
struct entries {
  std::vector<int32_t> c1, c2, source, owner, mult, slot;
  std::vector<signed char> kind;
  int32_t *pc1, *pc2, *psource, *powner, *pmult, *pslot;
  signed char *pkind;
  slp_hessian_record rec{};
  void size(int n) {
    c1.assign((size_t)n, 0), c2 = source = owner = mult = slot = c1;
    kind.assign((size_t)n, 0);
    pc1 = c1.data(), pc2 = c2.data(), psource = source.data(), powner = owner.data();
    pmult = mult.data(), pslot = slot.data(), pkind = kind.data();
    rec.first = &pc1, rec.second = &pc2, rec.source = &psource, rec.owner = &powner;
    rec.multiplier = &pmult, rec.slot = &pslot, rec.kind = &pkind;
    rec.capacity = n;
    rec.count = 0;
  }
  // Stores the pair with the smaller column first. The evaluator's pairs already come in that
  // order, so equal pairs from all sources become neighbours after sorting.
  void add(int a, int b, int k, int own, int src, int m, int s) {
    if (rec.count >= rec.capacity) return;
    int i = rec.count++;
    c1[(size_t)i] = std::min(a, b), c2[(size_t)i] = std::max(a, b);
    kind[(size_t)i] = (signed char)k, owner[(size_t)i] = own, source[(size_t)i] = src;
    mult[(size_t)i] = m, slot[(size_t)i] = s;
  }
};

// What is remembered per formula, so that coefficients sharing it in the equals column reuse one
// count and one set of slots.
struct per_formula {
  bool evaluated = false, recorded = false;
  int count = 0, field = 0, first_slot = 0;
};

struct builder {
  TSLPprob p;
  int eq = 0;
  std::vector<char> rowtype;
  std::vector<per_formula> pf;
  slpa::slpa_host host;

  // Both passes must leave out the same coefficients, or the counts and slots of the first would
  // not fit the second. Rows are 1-based, rowtype is 0-based.
  bool skip(const slp_coef &c) const {
    return c.row < 1 || c.col < 1 || c.formula < 1 || (size_t)c.row > rowtype.size() ||
           rowtype[(size_t)c.row - 1] == 'N';
  }
  slpf::slp_formula &formula(int f) { return slp_formula_store_of(p).formulas[(size_t)f]; }
  void classify(int f);
  int mark(int f, bool terms);
  int evaluate(int f, int mode, entries *e, int *remainder);
};

void builder::classify(int f) {
  slpf::slp_formula &r = formula(f);
  if (r.flags & (F_NOTDIFF | F_EVALUATED)) return;
  for (const ftok *t = slp_coef_tokens(p) + r.start; t->type != TSLP_TOKEN_END; ++t) {
    if (t->type == TSLP_TOKEN_XV || t->type == TSLP_TOKEN_USERFUNC || t->type == 95 ||
        t->type == TSLP_TOKEN_SEPARATOR)
      r.flags |= F_NOTDIFF | F_OUTSIDE;
    else if (t->type == TSLP_TOKEN_INTLFUNC && !differentiable_function(t->v.w.index))
      r.flags |= F_NOTDIFF;
  }
}

/* Writes the term marks into the formula's tokens: the top-level terms of
 * a sum, or the whole formula as one term. */
int builder::mark(int f, bool terms) {
  // Marks are cleared first because recording overwrites them with slot numbers, which would
  // otherwise pass for marks of this run.
  int start = formula(f).start;
  ftok *t = slp_coef_tokens(p) + start;
  int n = 0;
  for (; t[n].type != TSLP_TOKEN_END; ++n)
    if (t[n].type == TSLP_TOKEN_OPERATOR) t[n].v.w.aux = 0;
  if (n == 0) return 0;
  const ftok &last = t[n - 1];
  // The tokens are postfix, so the last one is the root: x*y + z*z ends in a plus and is split
  // into terms, while (x + y)*z ends in a times and stays whole.
  bool sum = last.type == TSLP_TOKEN_OPERATOR &&
             (last.v.w.index == TSLP_OPERATOR_PLUS || last.v.w.index == TSLP_OPERATOR_MINUS ||
              last.v.w.index == TSLP_OPERATOR_NEGATE);
  if (!terms || !sum) {
    // The evaluator takes groups off the stack only at plus, minus and negate. Under another root
    // operator the second partials stay on the stack, and evaluate() picks them up as the
    // remainder.
    if (last.type == TSLP_TOKEN_OPERATOR) t[n - 1].v.w.aux = 1;
    return 0;
  }
  slpa::slp_difftree tree;
  slpa::slp_analytic_init_tree(&host, &tree);
  tree.used = 1;
  int rc = slpa::slp_analytic_expand_formula(&host, start, &tree, 0, 0);
  if (!rc) rc = slpa::slp_analytic_end_node(&host, &tree);
  if (!rc) {
    AnalyticTree(&host, &tree, 1, tree.used);
    slpa::slp_analytic_mark_special_nodes(&host, &tree, tree.used - 1, start);
  }
  slpa::slp_analytic_free_tree(&host, &tree);
  return rc < 0 ? -1 : rc;
}

/* One evaluation of f (mode 1 counts, mode 2 records); the second
 * partials outside the marked terms are counted or recorded as one more
 * term, whose count or first slot comes back in remainder. */
int builder::evaluate(int f, int mode, entries *e, int *remainder) {
  slp_ad_formula d{formula(f).start, 0, 0, nullptr, nullptr};
  // Column 0 keeps the evaluator from multiplying by the coefficient's column; the builder adds
  // the mixed pairs with that column itself.
  int rc = slp_analytic_eval_with_derivatives(p, &d, 0.0, 0, mode, e ? &e->rec : nullptr);
  // Codes of 100 and more are 100 times the number of domain errors at the current point, which do
  // not stop the build.
  if (rc < 0 || (rc > 0 && rc < 100)) return rc;
  slp_calcstack_entry *st = slp_items<slp_calcstack_entry>(p, A_CALCSTAK);
  int pos = (int)p->dims[D_CALCSTAK].used;
  *remainder = 0;
  // An empty formula leaves no group on the stack to count or record.
  if (formula(f).start < 1 || slp_coef_tokens(p)[formula(f).start].type == TSLP_TOKEN_END)
    return 0;
  if (mode == SLP_EVAL_COUNT) {
    int before = slp_ia(p, C_AD_NFORMULAVARS);
    slp_analytic_stack_frame_size(p, st, &pos);
    *remainder = slp_ia(p, C_AD_NFORMULAVARS) - before;
  } else {
    int len = pos + 1, first = 0, before = e->rec.count;
    slp_analytic_record_hessian_terms(p, st, &len, &first, &e->rec);
    *remainder = e->rec.count > before ? first : 0;
  }
  return 0;
}

// The copy is made with malloc and is released with free. A positive extra keeps the size above
// zero, so null means that memory ran out.
int *copy_out(const std::vector<int> &v, size_t extra) {
  int *a = (int *)malloc(sizeof(int) * (v.size() + extra));
  if (a && !v.empty()) memcpy(a, v.data(), sizeof(int) * v.size());
  return a;
}

}  // namespace

// Returns 0 with *nnz 0 and the output arrays unset when there are no entries or the row types
// cannot be read, so the caller must check *nnz before using them. After a successful build the
// caller owns the arrays.
int slp_analytic_build_hessian_structure(
    TSLPprob p, int *nnz, int **col1, int **col2, int nobj, const void *, const int *obj1,
    const int *obj2, int nquad, int nqrows, const int *qrows, const int *qstart, const void *,
    const int *q1, const int *q2, int *objmap, int *quadmap, int *nterms, int **t_source,
    int **t_col1, int **t_col2, int **t_owner, int **t_pos, int **t_mult, int **t_slot,
    int *flag) {
  if (flag) *flag = 0;
  *nnz = 0;
  if (nterms) *nterms = 0;
  slp_ia(p, C_AD_NFORMULAVARS) = slp_ia(p, C_AD_NFORMULAS) = slp_ia(p, C_AD_BASESIZE) = 0;
  builder b;
  b.p = p;
  int nrows = slp_nrows(p);
  b.rowtype.assign((size_t)std::max(nrows, 1), 'N');
  if (nrows > 0 && TRNSgetrowtype((TRNSprob)p->trns, b.rowtype.data(), 0, nrows - 1)) {
    slp_ia(p, C_ERRORTRAP) += 1;
    return 0;
  }
  b.rowtype.resize((size_t)nrows);
  b.eq = slp_ia(p, SLP_C_EQUALSCOLUMN);
  b.pf.assign((size_t)slp_formula_store_of(p).count() + 1, per_formula());
  slp_partials_analytic_host(p, &b.host);
  slp_analytic_clear_calc_cache(p, ~0x2);
  slp_coef *c = slp_coefs(p);
  int n = slp_ncoefs(p);
  int &hsize = slp_ia(p, C_AD_HESSIANSIZE);
  int &nhf = slp_ia(p, C_AD_NHESSIANFORMULAS);
  std::vector<int> cols;

  /* first pass: count */
  for (int k = 1; k <= n; ++k) {
    if (b.skip(c[k])) continue;
    int f = c[k].formula, col = c[k].col;
    slpf::slp_formula &r = b.formula(f);
    if (col != b.eq) r.flags |= F_OUTSIDE;
    b.classify(f);
    per_formula &w = b.pf[(size_t)f];
    if (r.flags & F_NOTDIFF) {
      cols.clear();
      formula_columns(p, r.start, cols);
      int m = (int)cols.size();
      // Pairs of m columns including the diagonal, plus one mixed pair per column when the
      // coefficient has its own: m = 3 gives 6 + 3 = 9.
      hsize += m * (m + 1) / 2 + (col != b.eq ? m : 0);
    } else if (!w.evaluated || col != b.eq) {
      if (int rc = b.mark(f, col == b.eq)) return rc;
      slp_ia(p, C_AD_NFORMULAVARS) = 0;
      int rest = 0;
      if (int rc = b.evaluate(f, SLP_EVAL_COUNT, nullptr, &rest)) return rc;
      int total = slp_ia(p, C_AD_NFORMULAVARS);
      // Only a yes/no at this stage; the recording pass replaces it with the remainder's first
      // slot.
      c[k].hessian = rest > 0 ? 1 : 0;
      nhf += total;
      hsize += total;
      w.count = total;
      w.field = c[k].hessian;
      w.evaluated = true;
      r.hess_slot = c[k].hessian;
      r.flags |= F_EVALUATED;
    } else {
      // A shared formula adds entries but no slots: with 4 second partials in three equals-column
      // coefficients, hsize grows by 12 and nhf by 4.
      hsize += w.count;
      c[k].hessian = w.field;
    }
  }

  /* slots and entry arrays */
  TSLPdim *fd = &p->dims[D_FORMVALUE];
  unsigned used = fd->used;
  if (slp_grow_to(p, D_FORMVALUE, used + (unsigned)nhf + 2)) return -1;
  // Starting at used + 1 also keeps slot numbers above 0, which matters because a token mark of 0
  // means unmarked.
  slp_ia(p, C_AD_NFORMULAVARS) = (int)used + 1;
  entries e;
  try {
    e.size(hsize + nobj + nquad + 10);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
  slp_analytic_clear_calc_cache(p, ~0x2);

  /* collection */
  for (int k = 0; k < nobj; ++k) e.add(obj1[k] + 1, obj2[k] + 1, 1, -1, k, 0, 0);
  // Input columns are 0-based and become 1-based here. The source is the position j in q1 and q2,
  // by which quadmap is filled later.
  for (int i = 0; i < nqrows; ++i)
    for (int j = qstart[i]; j < qstart[i + 1] && j < nquad; ++j)
      e.add(q1[j] + 1, q2[j] + 1, 2, qrows[i], j, 0, 0);
  for (int k = 1; k <= n; ++k) {
    if (b.skip(c[k])) continue;
    int f = c[k].formula, col = c[k].col, row = c[k].row;
    slpf::slp_formula &r = b.formula(f);
    cols.clear();
    formula_columns(p, r.start, cols);
    if (!(r.flags & F_NOTDIFF)) {
      per_formula &w = b.pf[(size_t)f];
      e.rec.ctx_source = f, e.rec.ctx_owner = row, e.rec.ctx_multiplier = col;
      e.rec.ctx_kind = 0;
      int keep = slp_ia(p, C_AD_NFORMULAVARS);
      bool again = w.recorded && col == b.eq;
      // Rewinding hands out the same slots again. The tokens keep only the slots of the latest
      // recording, so new numbers would leave the earlier coefficients' entries naming slots that
      // are no longer filled.
      if (again) slp_ia(p, C_AD_NFORMULAVARS) = w.first_slot;
      else w.first_slot = keep;
      int rest = 0;
      if (int rc = b.evaluate(f, SLP_EVAL_RECORD, &e, &rest)) return rc;
      if (again) {
        slp_ia(p, C_AD_NFORMULAVARS) = keep;
        c[k].hessian = w.field;
      } else {
        c[k].hessian = w.field ? rest : 0;
        w.field = c[k].hessian;
        w.recorded = true;
      }
      r.hess_slot = c[k].hessian;
      // In c*f(x), the mixed second partial of c and a column of f is f's first partial. Such
      // pairs have slot 0 and the equals column as multiplier.
      if (col != b.eq)
        for (int v : cols) e.add(col, v, 0, row, f, b.eq, 0);
    } else {
      for (size_t i = 0; i < cols.size(); ++i)
        for (size_t j = i; j < cols.size(); ++j) e.add(cols[i], cols[j], 0, row, f, col, 0);
      if (col != b.eq)
        for (int v : cols) e.add(col, v, 0, row, f, b.eq, 0);
    }
  }
  // The counter stands one past the last slot: with 10 used and 4 slots handed out (11 to 14),
  // used becomes 15.
  if ((unsigned)slp_ia(p, C_AD_NFORMULAVARS) > fd->used)
    fd->used = std::min((unsigned)slp_ia(p, C_AD_NFORMULAVARS), fd->capacity);
  int count = e.rec.count;
  hsize = count;
  if (count == 0) return 0;

  /* sort by (first column, second column, source) */
  std::vector<int32_t> order((size_t)count);
  // Only the index list is sorted; the entry arrays stay in place and serve as keys.
  for (int i = 0; i < count; ++i) order[(size_t)i] = i;
  const int32_t *keys[3] = {e.pc1, e.pc2, e.psource};
  slp_compare_context ctx{keys, slp_analytic_hessian_compare};
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t x) {
    return slp_call_with_context(&ctx, &a, &x) < 0;
  });

  /* distinct pairs, maps, the term list */
  std::vector<int> d1, d2, ts, tc1, tc2, tow, tpos, tm, tsl;
  for (int i : order) {
    size_t q = (size_t)i;
    // Equal pairs are adjacent after the sort, so comparing with the last one is enough. Sorted
    // entries (1,2), (1,2), (1,4) give the pairs (0,1), (0,3) and positions 0, 0, 1.
    if (d1.empty() || d1.back() != e.c1[q] - 1 || d2.back() != e.c2[q] - 1) {
      d1.push_back(e.c1[q] - 1);
      d2.push_back(e.c2[q] - 1);
    }
    int pos = (int)d1.size() - 1;
    if (e.kind[q] == 1) {
      if (objmap) objmap[e.source[q]] = pos;
    } else if (e.kind[q] == 2) {
      if (quadmap) quadmap[e.source[q]] = pos;
    } else {
      ts.push_back(e.source[q]), tc1.push_back(e.c1[q]), tc2.push_back(e.c2[q]);
      tow.push_back(e.owner[q]), tpos.push_back(pos), tm.push_back(e.mult[q]);
      tsl.push_back(e.slot[q]);
    }
  }
  *nnz = (int)d1.size();
  *col1 = copy_out(d1, 5);
  *col2 = copy_out(d2, 5);
  int **outs[7] = {t_source, t_col1, t_col2, t_owner, t_pos, t_mult, t_slot};
  const std::vector<int> *vals[7] = {&ts, &tc1, &tc2, &tow, &tpos, &tm, &tsl};
  // The loop goes on after a failure, so every requested pointer is set, to a block or to null,
  // before the cleanup frees them.
  bool failed = !*col1 || !*col2;
  for (int i = 0; i < 7; ++i)
    if (outs[i]) failed |= !(*outs[i] = copy_out(*vals[i], 1));
  if (failed) {
    free(*col1), free(*col2);
    *col1 = *col2 = nullptr;
    for (int i = 0; i < 7; ++i)
      if (outs[i]) free(*outs[i]), *outs[i] = nullptr;
    *nnz = 0;
    slp_report(p, 12005);
    return -1;
  }
  if (nterms) *nterms = (int)ts.size();
  if (hsize) ts_printf(p, "1%12u Hessian entries, %u cumulative size", (unsigned)*nnz,
                       (unsigned)hsize + 1);
  return 0;
}
