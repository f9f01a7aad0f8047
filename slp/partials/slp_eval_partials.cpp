/* slp_eval_partials.cpp: a formula evaluated with its exact first and
 * second partial derivatives. Every evaluated sub-expression is one
 * operand group on the calculation stack (second partials at the bottom in
 * ascending pair order, first partials in descending column order, the
 * value, the end entry with the count); operators and the inline functions
 * combine the groups by the chain rule, sparsely: dense per-column arrays
 * are used only while one operation runs and are cleared element by
 * element. Marked terms of a sum can be taken off the stack as soon as
 * they are complete (counted, recorded for the Hessian structure,
 * accumulated into FormValue or moved into a caller's record).
 *
 * Where the documented substitutes would give a derivative that is wrong
 * at a point that is no domain edge, the exact one is used: x^b at a base
 * that counts as zero has the slope b*x^(b-1) for b >= 1 (x^1 has slope 1
 * at x = 0), and 0 only below that. A quotient whose divisor counts as
 * zero has no derivatives: when it has partials, it counts one domain
 * error even where its value is 0. Values that are not finite become
 * +-1e20 (a NaN +1e20), so no caller meets a NaN. */
#include "partials.h"

#include <climits>
#include <cmath>

using namespace slpf;

namespace {

double finite(double v) {
  if (std::isnan(v)) return 1e20;
  if (v > 1e20) return std::isinf(v) ? 1e20 : v;
  if (v < -1e20) return std::isinf(v) ? -1e20 : v;
  return v;
}

/* a^e where a negative base meets only whole exponents */
double power(double a, double e) {
  if (e == 0) return 1.0;
  if (a < 0 && e != std::trunc(e)) return std::pow(-a, e);
  return std::pow(a, e);
}

/* One operand gathered off the stack. */
struct operand {
  int first = 0, n = 0, top = 0;
  double value = 0;
  int32_t *list = nullptr, *mark = nullptr;
  double *dense = nullptr;
  slp_hess_work *ws = nullptr;
  /* the second partial of the pair when the work stack's top holds it */
  double take(int c1, int c2) {
    if (top > 0 && ws[top].c1 == c1 && ws[top].c2 == c2) return ws[top--].value;
    return 0.0;
  }
  bool has(int c1, int c2) const { return top > 0 && ws[top].c1 == c1 && ws[top].c2 == c2; }
  double d(int c) const { return dense[c]; }
  void clear() {
    for (int i = 0; i < n; ++i) {
      dense[list[i]] = 0;
      mark[list[i]] = 0;
      list[i] = 0;
    }
    n = 0;
  }
};

struct hs_eval {
  TSLPprob p;
  double tol;
  int mode;
  void *record;
  slp_calcstack_entry **st;
  TSLPdim *dim;
  slp_eval_scratch sc;
  slp_hess_work **w1, **w2;
  TSLPdim *wdim;
  double zero = 0, inv_ln10 = 0;
  int errors = 0;
  int ncols = 0;
  int depth = 0;           /* embedded formulas being evaluated around this one */

  slp_calcstack_entry &at(int i) { return (*st)[i]; }
  void put(int i, double v, int kind, int number, int second = 0) {
    at(i) = slp_calcstack_entry{v, number, kind, 0, second};
  }
  bool small(double x) const { return x < zero && x > -zero; }

  int room(unsigned need) {
    if (dim->capacity >= need) return 0;
    dim->need = (unsigned)(1.1 * need) + 1;
    return slp_grow(p, dim) ? -1 : 0;
  }
  int work_room(unsigned need) {
    if (wdim->capacity >= need) return 0;
    wdim->need = need;
    return slp_grow(p, wdim) ? -1 : 0;
  }

  int gather(int end, int32_t *list, double *dense, int32_t *mark, slp_hess_work *ws,
             operand *o);
  int unary(int h, int fn, int *hout);
  int binary(int h, int op, int *hout);
  int collect(int h, ftok &k, int *hout);
  int embedded(int h, int formula, int *hout);
  int run(ftok *t, int start, int *len);
};

/* Gathers the group ending at end: its first partials into the dense
 * array and the list (ascending columns), its second partials onto the
 * work stack (the smallest pair on top). */
int hs_eval::gather(int end, int32_t *list, double *dense, int32_t *mark, slp_hess_work *ws,
                    operand *o) {
  int v = end - 1;
  o->first = end - at(end).number;
  o->value = at(v).value;
  o->list = list;
  o->dense = dense;
  o->mark = mark;
  o->ws = ws;
  o->n = 0;
  o->top = 0;
  for (int q = v - 1; q >= o->first; --q) {
    const slp_calcstack_entry &e = at(q);
    if (e.kind == SLP_K_FIRST) {
      dense[e.number] = e.value;
      mark[e.number] = 1;
      list[o->n++] = e.number;
    } else if (e.kind == SLP_K_SECOND) {
      ws[++o->top] = slp_hess_work{e.value, e.number, e.second};
    }
  }
  return 0;
}

/* ---- one-argument functions ---- */

struct fvals {
  double f, d1, d2;
  bool err;
};

fvals function_values(int fn, double u, double inv_ln10) {
  fvals r{0, 0, 0, false};
  switch (fn) {
    case SLPF_LOG: case SLPF_LOG10:
      r.err = !(u > 0);
      r.f = r.err ? 1e20 : std::log(u) * inv_ln10;
      r.d1 = inv_ln10 / u;
      r.d2 = -inv_ln10 / (u * u);
      break;
    case SLPF_LN:
      r.err = !(u > 0);
      r.f = r.err ? 1e20 : std::log(u);
      r.d1 = 1 / u;
      r.d2 = -1 / (u * u);
      break;
    case SLPF_EXP:
      r.f = r.d1 = r.d2 = std::exp(u);
      break;
    case SLPF_SQRT:
      r.err = u < 0;
      r.f = r.err ? 1e20 : std::sqrt(u);
      r.d1 = 0.5 / std::sqrt(u);
      r.d2 = -0.25 / (std::sqrt(u) * u);
      break;
    case SLPF_SIN:
      r.f = std::sin(u), r.d1 = std::cos(u), r.d2 = -r.f;
      break;
    case SLPF_COS:
      r.f = std::cos(u), r.d1 = -std::sin(u), r.d2 = -r.f;
      break;
    case SLPF_TAN:
      r.f = std::tan(u), r.d1 = 1 + r.f * r.f, r.d2 = 2 * r.f * r.d1;
      break;
    case SLPF_ARCSIN: case SLPF_ARCCOS: {
      r.err = u > 1 || u < -1;
      double s = fn == SLPF_ARCSIN ? 1.0 : -1.0;
      r.f = r.err ? 1e20 : fn == SLPF_ARCSIN ? std::asin(u) : std::acos(u);
      r.d1 = s / std::sqrt(1 - u * u);
      r.d2 = s * u / std::pow(1 - u * u, 1.5);
      break;
    }
    case SLPF_ARCTAN:
      r.f = std::atan(u), r.d1 = 1 / (1 + u * u), r.d2 = -2 * u / ((1 + u * u) * (1 + u * u));
      break;
  }
  return r;
}

int hs_eval::unary(int h, int fn, int *hout) {
  int end = h - 1, v = end - 1, first = end - at(end).number;
  double u = at(v).value;
  *hout = h;
  if (fn == SLPF_ABS) {              /* negated in place below 0 */
    if (u < 0)
      for (int q = first; q < end; ++q) at(q).value = -at(q).value;
    return 0;
  }
  if (fn == SLPF_SIGN) {             /* a constant: the partials are dropped */
    double s = !(std::fabs(u) > tol) ? 0.0 : u > tol ? 1.0 : -1.0;
    put(first, s, SLP_K_VALUE, 0);
    put(first + 1, 0.0, SLP_K_END, 1);
    *hout = first + 2;
    return 0;
  }
  if (fn == TSLP_OPERATOR_NEGATE + 1000) {
    for (int q = first; q < end; ++q) at(q).value = -at(q).value;
    return 0;
  }
  if (work_room((unsigned)(end - first) + 100)) return -1;
  operand a;
  gather(end, sc.list_top, sc.dense_top, sc.mark_top, *w1, &a);
  unsigned n = (unsigned)a.n;
  if (room(n + n * n + (unsigned)h + 100)) {
    a.clear();
    return -1;
  }
  fvals r = function_values(fn, u, inv_ln10);
  if (r.err) ++errors;
  int w = first;
  for (int i = 0; i < a.n; ++i)
    for (int j = i; j < a.n; ++j) {
      int ci = a.list[i], cj = a.list[j];
      double s = a.take(ci, cj);
      put(w++, finite(r.d2 * a.d(ci) * a.d(cj) + r.d1 * s), SLP_K_SECOND, ci, cj);
    }
  for (int i = a.n - 1; i >= 0; --i) put(w++, finite(r.d1 * a.d(a.list[i])), SLP_K_FIRST, a.list[i]);
  put(w++, finite(r.f), SLP_K_VALUE, 0);
  put(w, 0.0, SLP_K_END, w - first);
  *hout = w + 1;
  a.clear();
  return 0;
}

/* ---- two-operand operators ---- */

struct binop {
  int op;
  double a, b;
  bool pa, pb;                /* the operands have partials */
  bool small_base;
  double lna;
  /* first partials of the two operands at a column */
  double first(double ai, double bi) const;
  double second(double aij, double bij, double ai, double aj, double bi, double bj) const;
};

double binop::first(double ai, double bi) const {
  switch (op) {
    case TSLP_OPERATOR_PLUS: return ai + bi;
    case TSLP_OPERATOR_MINUS: return ai - bi;
    case TSLP_OPERATOR_TIMES: return ai * b + a * bi;
    case TSLP_OPERATOR_DIVIDE: return ai / b - a * bi / (b * b);
  }
  /* power */
  double da = 0;
  if (small_base) da = b >= 1 ? b * power(a, b - 1) * ai : 0.0;
  else da = b * power(a, b - 1) * ai;
  double de = pb && !small_base && a > 0 ? power(a, b) * lna * bi : 0.0;
  return da + de;
}

double binop::second(double aij, double bij, double ai, double aj, double bi, double bj) const {
  switch (op) {
    case TSLP_OPERATOR_PLUS: return aij + bij;
    case TSLP_OPERATOR_MINUS: return aij - bij;
    case TSLP_OPERATOR_TIMES: return aij * b + a * bij + ai * bj + aj * bi;
    case TSLP_OPERATOR_DIVIDE:
      return aij / b - (ai * bj + aj * bi) / (b * b) - a * bij / (b * b) +
             2 * a * bi * bj / (b * b * b);
  }
  /* power: a varying exponent needs ln a, so a base that is positive and
   * not small */
  if (pb) {
    if (small_base || !(a > 0)) return 0.0;
    double ab = power(a, b);
    if (!pa) return ab * (lna * lna * bi * bj + lna * bij);
    double gi = bi * lna + b * ai / a, gj = bj * lna + b * aj / a;
    return ab * (gi * gj + bij * lna + (ai * bj + aj * bi) / a + b * aij / a -
                 b * ai * aj / (a * a));
  }
  /* only the base varies (or the exponent's partials do not count) */
  double t1 = b * (b - 1) == 0 ? 0.0 : b * (b - 1) * power(a, b - 2) * ai * aj;
  double t2 = b == 0 || aij == 0 ? 0.0 : b * power(a, b - 1) * aij;
  return t1 + t2;
}

int hs_eval::binary(int h, int op, int *hout) {
  int eb = h - 1, fb = eb - at(eb).number, ea = fb - 1;
  if (ea < 0) return SLP_ERR_CHECK;
  int fa = ea - at(ea).number;
  unsigned hb = (unsigned)(eb - fb), ha = (unsigned)(ea - fa);
  if (work_room(ha + hb + 100)) return -1;
  operand B, A;
  gather(eb, sc.list_top, sc.dense_top, sc.mark_top, *w1, &B);
  gather(ea, sc.list_second, sc.dense_second, sc.mark_second, *w2, &A);
  binop o{op, A.value, B.value, A.n > 0, B.n > 0, false, 0};
  double value = 0;
  switch (op) {
    case TSLP_OPERATOR_PLUS: value = o.a + o.b; break;
    case TSLP_OPERATOR_MINUS: value = o.a - o.b; break;
    case TSLP_OPERATOR_TIMES: value = o.a * o.b; break;
    case TSLP_OPERATOR_DIVIDE:
      if (small(o.b)) {
        value = small(o.a) ? 0.0 : 1e20;
        if (!small(o.a) || o.pa || o.pb) ++errors;
      } else {
        value = small(o.a) ? 0.0 : o.a / o.b;
      }
      break;
    case TSLP_OPERATOR_POWER:
      o.small_base = small(o.a);
      if (o.a < 0 && !o.small_base) {
        double n = std::trunc(o.b);
        if (o.b - n > zero || o.b - n < -zero) {
          slp_report(p, 12030);
          ++errors;
        }
        o.b = n;
        o.pb = false;        /* over whole exponents only: no slope in b */
      }
      value = power(o.a, o.b);
      if (!std::isfinite(value)) ++errors;
      if (o.a > 0) o.lna = std::log(o.a);
      break;
  }
  /* merged column list */
  int n = 0;
  {
    int i = 0, j = 0;
    while (i < A.n || j < B.n) {
      if (j >= B.n || (i < A.n && A.list[i] < B.list[j])) sc.merged[n++] = A.list[i++];
      else if (i >= A.n || B.list[j] < A.list[i]) sc.merged[n++] = B.list[j++];
      else sc.merged[n++] = A.list[i++], ++j;
    }
  }
  unsigned na = (unsigned)A.n, nb = (unsigned)B.n, hsa = (unsigned)A.top, hsb = (unsigned)B.top;
  unsigned need = na + nb + hsa + hsb + (unsigned)h + 100;
  if (op == TSLP_OPERATOR_TIMES) need += na * nb;
  if (op == TSLP_OPERATOR_DIVIDE || op == TSLP_OPERATOR_POWER) need += nb * (nb + na) + na * na;
  int rc = room(need);
  int w = fa;
  if (!rc && (op == TSLP_OPERATOR_PLUS || op == TSLP_OPERATOR_MINUS)) {
    /* the union of the two operands' pairs, merged in ascending order */
    double sgn = op == TSLP_OPERATOR_MINUS ? -1.0 : 1.0;
    while (A.top > 0 || B.top > 0) {
      const slp_hess_work *x = A.top > 0 ? &A.ws[A.top] : nullptr;
      const slp_hess_work *y = B.top > 0 ? &B.ws[B.top] : nullptr;
      bool ax = x && (!y || x->c1 < y->c1 || (x->c1 == y->c1 && x->c2 <= y->c2));
      bool by = y && (!x || y->c1 < x->c1 || (y->c1 == x->c1 && y->c2 <= x->c2));
      int c1 = ax ? x->c1 : y->c1, c2 = ax ? x->c2 : y->c2;
      double v = (ax ? x->value : 0.0) + sgn * (by ? y->value : 0.0);
      if (ax) --A.top;
      if (by) --B.top;
      put(w++, finite(v), SLP_K_SECOND, c1, c2);
    }
  } else if (!rc && op == TSLP_OPERATOR_TIMES && (!o.pa || !o.pb)) {
    /* one factor is constant: the other's entries, scaled */
    operand &g = o.pa ? A : B;
    double f = o.pa ? o.b : o.a;
    for (int t = g.top; t >= 1; --t) put(w++, finite(f * g.ws[t].value), SLP_K_SECOND, g.ws[t].c1, g.ws[t].c2);
    g.top = 0;
  } else if (!rc && op == TSLP_OPERATOR_DIVIDE && !o.pb) {
    for (int t = A.top; t >= 1; --t) put(w++, finite(A.ws[t].value / o.b), SLP_K_SECOND, A.ws[t].c1, A.ws[t].c2);
    A.top = 0;
  } else if (!rc) {
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) {
        int ci = sc.merged[i], cj = sc.merged[j];
        bool ap = A.has(ci, cj), bp = B.has(ci, cj);
        double aij = A.take(ci, cj), bij = B.take(ci, cj);
        bool ai = A.mark[ci], aj = A.mark[cj], bi = B.mark[ci], bj = B.mark[cj];
        bool wr = false;
        if (op == TSLP_OPERATOR_TIMES) wr = ap || bp || (ai && bj) || (bi && aj);
        else if (op == TSLP_OPERATOR_DIVIDE) wr = ap || bp || (ai && bj) || (bi && aj) || (bi && bj);
        else if (o.pa && o.pb) wr = true;
        else if (o.pb) wr = bi && bj;
        else wr = ai && aj;
        if (!wr) continue;
        double v = o.second(aij, bij, A.d(ci), A.d(cj), B.d(ci), B.d(cj));
        put(w++, finite(v), SLP_K_SECOND, ci, cj);
      }
  }
  if (!rc) {
    for (int i = n - 1; i >= 0; --i) {
      int c = sc.merged[i];
      put(w++, finite(o.first(A.d(c), B.d(c))), SLP_K_FIRST, c);
    }
    put(w++, finite(value), SLP_K_VALUE, 0);
    put(w, 0.0, SLP_K_END, w - fa);
    *hout = w + 1;
  }
  for (int i = 0; i < n; ++i) sc.merged[i] = 0;
  A.clear();
  B.clear();
  return rc;
}

/* ---- collection of a marked term ---- */

int hs_eval::collect(int h, ftok &k, int *hout) {
  int mark = k.v.w.aux, pos = h - 1;
  switch (mode) {
    case SLP_EVAL_COUNT:
      slp_analytic_stack_frame_size(p, *st, &pos);
      break;
    case SLP_EVAL_RECORD: {
      int len = h, firstslot = 0;
      slp_analytic_record_hessian_terms(p, *st, &len, &firstslot, (slp_hessian_record *)record);
      k.v.w.aux = mark < 0 ? -firstslot : firstslot;
      pos = len - 1;
      break;
    }
    case SLP_EVAL_COLLECT:
      slp_analytic_collect_partials(p, *st, &pos, mark, sc.slotmap);
      break;
    case SLP_EVAL_COPY:
      slp_analytic_stack_copy_partials(&pos, *st, mark, (slp_derivative_record *)record);
      break;
    default:
      return 0;
  }
  *hout = pos + 1;
  return 0;
}

bool inline_function(int fn) {
  return (fn >= 13 && fn <= 18) || (fn >= 27 && fn <= 32) || fn == 46;
}

int hs_eval::run(ftok *t, int start, int *len) {
  int h = start;
  for (int i = 0; t[i].type != TSLP_TOKEN_END; ++i) {
    if (room((unsigned)h + 2u * (unsigned)ncols + 100u)) return -1;
    ftok &k = t[i];
    int rc = 0;
    switch (k.type) {
      case TSLP_TOKEN_CONSTANT:
        put(h, k.v.d, SLP_K_VALUE, 0);
        put(h + 1, 0.0, SLP_K_END, 1);
        h += 2;
        break;
      case TSLP_TOKEN_COLUMN: {
        int c = k.v.w.index;
        if (c < 1 || c > ncols) return SLP_ERR_CHECK;
        put(h, 1.0, SLP_K_FIRST, c);
        put(h + 1, slp_items<slp_col>(p, A_COLS)[c].value, SLP_K_VALUE, c);
        put(h + 2, 0.0, SLP_K_END, 2);
        h += 3;
        break;
      }
      case TSLP_TOKEN_CHARVAR: case TSLP_TOKEN_STRING: case TSLP_TOKEN_RIGHTBRACKET:
      case TSLP_TOKEN_SEPARATOR:
        break;
      case TSLP_TOKEN_INTLFUNC:
        if (h == start || !inline_function(k.v.w.index)) return SLP_ERR_CHECK;
        rc = unary(h, k.v.w.index, &h);
        break;
      case TSLP_TOKEN_OPERATOR: {
        int op = k.v.w.index;
        if (slp_debug(p))
          slp_ts_dprintf(p, "\nCalcFormStack[%d] Type=%-3d Number=%d", h, k.type, at(h).number);
        if (h == start) return SLP_ERR_CHECK;
        if (op == TSLP_OPERATOR_NEGATE) rc = unary(h, TSLP_OPERATOR_NEGATE + 1000, &h);
        else if (op >= 2 && op <= 6) rc = binary(h, op, &h);
        else return SLP_ERR_CHECK;
        if (!rc && mode != SLP_EVAL_PLAIN && k.v.w.aux != 0 &&
            (op == TSLP_OPERATOR_NEGATE || op == TSLP_OPERATOR_PLUS || op == TSLP_OPERATOR_MINUS))
          rc = collect(h, k, &h);
        break;
      }
      case TSLP_TOKEN_ELIMINATED:
        rc = embedded(h, k.v.w.index, &h);
        break;
      default:
        return SLP_ERR_CHECK;   /* no such token reaches this evaluator */
    }
    if (rc) return rc;
  }
  *len = h;
  return 0;
}

}  // namespace

/* The embedded-formula cache of this evaluator (slp_partials_cache.cpp). */
int slp_partials_cache_fetch(TSLPprob p, int formula, slp_calcstack_entry **stack, TSLPdim *dim,
                             int at, int *count);
int slp_partials_cache_store(TSLPprob p, int formula, const slp_calcstack_entry *stack, int at,
                             int count);

int hs_eval::embedded(int h, int formula, int *hout) {
  std::vector<slpf::slp_formula> &f = slp_formula_store_of(p).formulas;
  if (formula < 1 || (size_t)formula >= f.size()) return SLP_ERR_CHECK;
  int count = 0;
  int rc = slp_partials_cache_fetch(p, formula, st, dim, h, &count);
  if (rc < 0) return -1;
  if (rc == 1) {
    *hout = h + count;
    return 0;
  }
  if (depth >= 64) return SLP_ERR_CHECK;   /* formulas that embed each other in a ring */
  hs_eval sub = *this;
  sub.mode = SLP_EVAL_PLAIN;
  sub.errors = 0;
  sub.depth = depth + 1;
  int len = h;
  rc = sub.run(slp_coef_tokens(p) + f[(size_t)formula].start, h, &len);
  if (!rc && sub.errors) rc = 100 * sub.errors;
  if (rc) return rc;
  if (room((unsigned)len + 2)) return -1;
  if (slp_partials_cache_store(p, formula, *st, h, len - h)) return -1;
  *hout = len;
  return 0;
}

int slp_analytic_eval_stack(TSLPprob p, ftok *first, double tol, int mode,
                            slp_calcstack_entry **stack, TSLPdim *dim, int start, void *record,
                            const slp_eval_scratch *scratch, slp_hess_work **ws1,
                            slp_hess_work **ws2, TSLPdim *wsdim) {
  hs_eval e{p, tol, mode, record, stack, dim, {}, ws1, ws2, wsdim};
  if (scratch && scratch->list_top) {
    e.sc = *scratch;
  } else {
    e.sc = slp_eval_scratch{slp_items<int32_t>(p, A_MTEMP), slp_items<int32_t>(p, A_ITEMP),
                            slp_items<double>(p, A_DTEMP),  slp_items<double>(p, A_GTEMP),
                            slp_items<int32_t>(p, A_JTEMP), slp_items<int32_t>(p, A_KTEMP),
                            slp_items<int32_t>(p, A_ATEMP), slp_items<int32_t>(p, A_BTEMP)};
  }
  if (!e.sc.list_top || !e.sc.list_second || !e.sc.dense_top || !e.sc.dense_second ||
      !e.sc.mark_top || !e.sc.mark_second || !e.sc.merged)
    return -1;
  e.inv_ln10 = 1.0 / std::log(10.0);
  e.zero = slp_dc(p, SLP_C_ZERO);
  e.ncols = slp_ncols(p);
  if (wsdim->capacity < 1) {
    wsdim->need = 1000;
    if (slp_grow(p, wsdim)) return -1;
  }
  (*ws1)[0] = slp_hess_work{0.0, INT_MAX, INT_MAX};
  (*ws2)[0] = slp_hess_work{0.0, INT_MAX, INT_MAX};
  if (first->type == TSLP_TOKEN_END) return 0;
  int len = start;
  int rc = e.run(first, start, &len);
  if (rc) return rc;
  dim->used = (unsigned)len;
  return 100 * e.errors;
}

int slp_analytic_eval_with_derivatives(TSLPprob p, const slp_ad_formula *f, double tol,
                                       int column, int mode, void *record) {
  slp_profile_start(p, 302, 3);
  TSLPdim *wd = &p->dims[D_HESSWORK];
  int rc = 0;
  if (wd->capacity < 1000) {
    wd->need = 1000;
    if (slp_grow(p, wd)) rc = SLP_ERR_CHECK;
  }
  TSLPdim *dim = &p->dims[D_CALCSTAK];
  slp_calcstack_entry **st = (slp_calcstack_entry **)&p->arr[A_CALCSTAK];
  dim->used = 0;
  ftok *t = slp_coef_tokens(p) + f->first;
  bool empty = t[0].type == TSLP_TOKEN_END;
  if (!rc && empty) {
    if (slp_grow_to(p, D_CALCSTAK, 2u * (unsigned)slp_ncols(p) + 100u)) rc = SLP_ERR_CHECK;
    else (*st)[0].value = 0.0;
  }
  if (!rc && mode == SLP_EVAL_COLLECT) {
    slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
    int32_t *map = slp_items<int32_t>(p, A_BTEMP);
    for (int i = 1; i <= f->nslots; ++i) {
      slp_formvalue &x = fv[f->value_item + i];
      x.value = 0;
      x.pad = 0;
      if (x.column >= 1 && x.column <= slp_ncols(p)) map[x.column] = f->value_item + i;
    }
  }
  slp_hess_work **w1 = (slp_hess_work **)&p->arr[A_HESS1];
  slp_hess_work **w2 = (slp_hess_work **)&p->arr[A_HESS2];
  if (!rc) rc = slp_analytic_eval_stack(p, t, tol, mode, st, dim, 0, record, nullptr, w1, w2, wd);
  if ((rc == 0 || rc >= 100) && !empty && column > 0 &&
      column != slp_ia(p, SLP_C_EQUALSCOLUMN)) {
    ftok times[3] = {slpf::slp_tok_index(TSLP_TOKEN_COLUMN, column),
                     slpf::slp_tok_index(TSLP_TOKEN_OPERATOR, TSLP_OPERATOR_TIMES),
                     slpf::slp_tok_index(TSLP_TOKEN_END, 0)};
    int rc2 = slp_analytic_eval_stack(p, times, tol, mode, st, dim, (int)dim->used, record,
                                      nullptr, w1, w2, wd);
    if (rc2 < 0 || (rc2 > 0 && rc2 < 100)) rc = rc2;
    else rc += rc2;
  }
  if (dim->used > 0) dim->used -= 1;   /* the top group's end entry */
  slp_profile_stop(p, 302, 3);
  return rc;
}
