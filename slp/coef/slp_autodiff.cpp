/* slp_autodiff.cpp: forward automatic differentiation. One pass over a
 * formula's postfix tokens keeps, on the calculation stack, one gradient
 * group per evaluated sub-expression: its value entry, one first-partial
 * entry per column with a partial (in no particular order), and an end
 * entry counting the entries below it. Operators and the inline functions
 * combine the groups by the chain rule; embedded formulas are evaluated
 * once and their groups kept in CalcCache. Domain errors do not stop the
 * pass: each adds 100 to the result, with a documented substitute value.
 *
 * Where the substitutes would give a derivative that is wrong at a point
 * that is not a domain edge, the exact derivative is used instead: x^b at
 * a base that counts as zero has the derivative b*|x|^(b-1) for b >= 1
 * (so x^1 has slope 1 at x = 0), and 0 only below that.
 *
 * At a point of the caller's own (slp_analytic_gradient_at) the pass reads
 * the point instead of the columns and works on the caller's stack and
 * scratch, touching nothing of the problem: several threads may run it
 * at once. It takes formulas without embedded formulas and calls through
 * the function driver (those share the problem's stores). */
#include "coef.h"

#include <cmath>
#include <vector>

using namespace slpf;

namespace {

struct ad_pass {
  TSLPprob p;
  slp_calcstack_entry **st;
  TSLPdim *dim;
  double z, zero;
  int errors = 0;
  double *dA = nullptr, *dB = nullptr; /* dtempvec, gtempvec: dense partials of the two operands */
  int32_t *mark = nullptr, *list = nullptr; /* itempvec, mtempvec: columns in the merged list */
  /* at a point of the caller's own: the column values and the stack */
  const double *point = nullptr;
  std::vector<slp_calcstack_entry> *own = nullptr;

  slp_calcstack_entry &at(int i) { return (*st)[i]; }
  void put(int i, double v, int kind, int number) {
    at(i) = slp_calcstack_entry{v, number, kind, 0, 0};
  }
  bool is_zero(double x) const { return zero > x && x > -zero; }

  double column_value(int c) {
    if (point) return point[c];
    slp_col *col = slp_items<slp_col>(p, A_COLS);
    if (!col || c < 1 || c > slp_ncols(p)) return 0.0;
    double x = col[c].value;
    if (z > std::fabs(x) && !(col[c].flags & 0x2000000)) x = x < 0 ? -z : z;
    return x;
  }

  int grow(int h) {
    (*dim).used = (unsigned)h;
    unsigned room = (unsigned)h + 2u * (unsigned)slp_ncols(p) + 100u;
    if (dim->capacity >= room) return 0;
    unsigned need = 3u * (unsigned)h + 100u;
    if (own) {
      own->resize(need > room ? need : room);
      *st = own->data();
      dim->capacity = (unsigned)own->size();
      return 0;
    }
    dim->need = need > room ? need : room;
    return slp_grow(p, dim) ? -1 : 0;
  }

  /* The value entry of the group whose end entry is at e. */
  int value_pos(int e) { return e - at(e).number; }

  void unary(int h, int fn);
  void binary(int h, int op, int *hout);
  int embedded(int h, int formula, int *hout);
  int call(int h, const ftok &k, int *hout);
  int body(int first, int start);
  int run(int first, int start) {
    int outer = errors;
    errors = 0;
    int rc = body(first, start);
    int mine = errors;
    errors = outer;
    return rc ? rc : 100 * mine;
  }
};

void ad_pass::unary(int h, int fn) {
  int e = h - 1, v = value_pos(e);
  double x = at(v).value, f = 0;
  bool err = false;
  auto scale = [&](auto g) {
    for (int k = v + 1; k < e; ++k) at(k).value = g(at(k).value);
  };
  switch (fn) {
    case TSLP_OPERATOR_NEGATE + 1000:
      f = -x;
      scale([](double d) { return -d; });
      break;
    case SLPF_LOG: case SLPF_LOG10:
      err = x <= 0;
      f = err ? 1e20 : std::log10(x);
      scale([&](double d) { return err ? 1e20 : d / x / std::log(10.0); });
      break;
    case SLPF_LN:
      err = x <= 0;
      f = err ? 1e20 : std::log(x);
      scale([&](double d) { return err ? 1e20 : d / x; });
      break;
    case SLPF_EXP:
      f = std::exp(x);
      scale([&](double d) { return d * f; });
      break;
    case SLPF_ABS:
      f = std::fabs(x);
      scale([&](double d) { return z >= std::fabs(x) ? 0.0 : x > z ? d : -d; });
      break;
    case SLPF_SQRT:
      err = x < 0;
      f = err ? 0.0 : std::sqrt(x);
      scale([&](double d) { return err ? 0.0 : d * 0.5 / f; });
      break;
    case SLPF_SIN:
      f = std::sin(x);
      scale([&](double d) { return d * std::cos(x); });
      break;
    case SLPF_COS:
      f = std::cos(x);
      scale([&](double d) { return -d * std::sin(x); });
      break;
    case SLPF_TAN:
      f = std::tan(x);
      scale([&](double d) { return d * (f * f + 1); });
      break;
    case SLPF_ARCSIN: case SLPF_ARCCOS: {
      err = x > 1 || x < -1;
      f = err ? 1e20 : fn == SLPF_ARCSIN ? std::asin(x) : std::acos(x);
      double s = fn == SLPF_ARCSIN ? 1.0 : -1.0;
      scale([&](double d) { return err ? 1e20 : s * d / std::sqrt(1 - x * x); });
      break;
    }
    case SLPF_ARCTAN:
      f = std::atan(x);
      scale([&](double d) { return d / (1 + x * x); });
      break;
    case SLPF_SIGN:
      f = z >= std::fabs(x) ? 0.0 : x > z ? 1.0 : -1.0;
      scale([](double) { return 0.0; });
      break;
  }
  if (err) errors += 1 + (e - v - 1);   /* the value and each partial */
  at(v).value = f;
}

void ad_pass::binary(int h, int op, int *hout) {
  int eb = h - 1, vb = value_pos(eb), ea = vb - 1, va = value_pos(ea);
  double a = at(va).value, b = at(vb).value;
  int n = 0;
  for (int k = eb - 1; k > vb; --k) {
    int c = at(k).number;
    dB[c] = at(k).value;
    list[++n] = c;
    mark[c] = 1;
  }
  for (int k = ea - 1; k > va; --k) {
    int c = at(k).number;
    if (!mark[c]) list[++n] = c, mark[c] = 1;
    dA[c] = at(k).value;
  }
  double r = 0;
  bool bz = is_zero(b), az = is_zero(a);
  switch (op) {
    case TSLP_OPERATOR_PLUS: r = a + b; break;
    case TSLP_OPERATOR_MINUS: r = a - b; break;
    case TSLP_OPERATOR_TIMES: r = a * b; break;
    case TSLP_OPERATOR_DIVIDE:
      if (az) r = 0;
      else if (bz) r = a >= 0 ? 1e20 : -1e20, ++errors;
      else r = a / b;
      break;
    case TSLP_OPERATOR_POWER:
      if (bz) {
        r = 1;
      } else if (az) {
        r = 0;
      } else if (a < 0) {
        if (b - std::trunc(b) != 0) slp_report(p, 12030);
        b = std::trunc(b);
        r = std::pow(a, b);
      } else {
        r = std::pow(a, b);
      }
      break;
  }
  at(va).value = r;
  at(va).kind = SLP_K_VALUE;
  for (int i = 1; i <= n; ++i) {
    int c = list[i];
    double da = dA[c], db = dB[c], d = 0;
    switch (op) {
      case TSLP_OPERATOR_PLUS: d = da + db; break;
      case TSLP_OPERATOR_MINUS: d = da - db; break;
      case TSLP_OPERATOR_TIMES: d = db * a + da * b; break;
      case TSLP_OPERATOR_DIVIDE: d = (da * b - db * a) / (b * b); break;
      case TSLP_OPERATOR_POWER:
        if (az) d = b >= 1 ? b * std::pow(std::fabs(a), b - 1) * da : 0.0;
        else if (a < 0) d = std::pow(a, b) * b * da / a;
        else d = std::pow(a, b) * (b * da / a + std::log(a) * db);
        break;
    }
    put(va + i, d, SLP_K_FIRST, c);
    dA[c] = dB[c] = 0;
    mark[c] = 0;
    list[i] = 0;
  }
  put(va + n + 1, 0.0, SLP_K_END, n + 1);
  *hout = va + n + 2;
}

int ad_pass::embedded(int h, int formula, int *hout) {
  if (own) return SLP_ERR_CHECK;
  std::vector<slpf::slp_formula> &f = slp_formula_store_of(p).formulas;
  if (formula < 1 || (size_t)formula >= f.size()) return SLP_ERR_CHECK;
  TSLPdim *cd = &p->dims[D_CALCCACHE];
  slp_calcstack_entry **cache = (slp_calcstack_entry **)&p->arr[A_CALCCACHE];
  if (f[formula].flags & 0x2) {
    int e = f[formula].calc_cache, s = (*cache)[e].start;
    if (slp_analytic_push_partials(p, *cache, s, e - s - 1, st, dim, h)) return -1;
    *hout = h + e - s - 1;
    return 0;
  }
  if (int rc = run(f[formula].start, h)) return rc;
  int g = (int)dim->used - h, c0 = (int)cd->used;
  if (slp_analytic_push_partials(p, *st, h, g + 1, cache, cd, c0)) return -1;
  cd->used = (unsigned)(c0 + g + 1);
  (*cache)[cd->used] = slp_calcstack_entry{0.0, formula, SLP_K_CACHED, c0, 0};
  f[formula].flags |= 0x2;
  f[formula].calc_cache = (int)cd->used;
  cd->used++;
  *hout = h + g;
  return 0;
}

bool inline_function(int fn) { return (fn >= 13 && fn <= 18) || (fn >= 27 && fn <= 32) || fn == 46; }

/* User functions and the internal functions that are not computed inline
 * go through the call driver. */
bool through_driver(const ftok &t) {
  return t.type == TSLP_TOKEN_USERFUNC || t.type == 95 ||
         (t.type == TSLP_TOKEN_INTLFUNC && !inline_function(t.v.w.index));
}

/* Which closing brackets push the delimiter below a call's arguments: the
 * parsers put one closing bracket before the arguments of every call, so
 * each function token takes the nearest unclaimed bracket before it; the
 * bracket pushes a delimiter when its call goes through the driver. A
 * bracket that belongs to no call pushes one when it says so itself (its
 * second word is not zero). */
std::vector<char> call_delimiters(const ftok *t) {
  std::vector<char> push;
  std::vector<int> open;
  for (int i = 0; t[i].type != TSLP_TOKEN_END; ++i) {
    push.push_back(0);
    if (t[i].type == TSLP_TOKEN_RIGHTBRACKET) {
      open.push_back(i);
    } else if (t[i].type == TSLP_TOKEN_USERFUNC || t[i].type == TSLP_TOKEN_INTLFUNC ||
               t[i].type == 95) {
      if (open.empty()) continue;
      push[open.back()] = through_driver(t[i]) ? 1 : 2;
      open.pop_back();
    }
  }
  for (int j : open) push[j] = t[j].v.w.aux != 0;
  for (char &c : push) c = c == 1;
  return push;
}

/* A call through the driver. The argument groups stand above the
 * delimiter, the first argument on top; a group without partials is
 * flagged so that the driver takes no derivative for it. The driver gives
 * the value and its derivatives with respect to the arguments; the chain
 * rule gathers the result's gradient in dtempvec, and the result's group
 * replaces the delimiter and the arguments. */
int ad_pass::call(int h, const ftok &k, int *hout) {
  if (own) return SLP_ERR_CHECK;
  int e = h - 1, n = 0;
  while (e >= 0 && at(e).kind == SLP_K_END) {
    int v = value_pos(e);
    at(v).second = e - v == 1;
    ++n;
    e = v - 1;
  }
  if (e < 0 || at(e).kind != TSLP_TOKEN_RIGHTBRACKET) return SLP_ERR_CHECK;
  at(h) = slp_calcstack_entry{0.0, k.v.w.index, k.type, k.v.w.aux, 0};
  slp_ia(p, SLP_C_STATE) |= 0x30;
  std::vector<double> d((size_t)n + 1, 0.0);
  int m = -1;
  if (slp_call_function_partials(p, h, &m, *st, n, d.data()) || m != e) return SLP_ERR_CHECK;
  int top = h - 1;
  for (int i = 0; i < n; ++i) {
    int v = value_pos(top);
    for (int q = top - 1; q > v; --q) dA[at(q).number] += d[(size_t)i] * at(q).value;
    top = v - 1;
  }
  put(m, at(m).value, SLP_K_VALUE, 0);
  int w = m + 1, nc = slp_ncols(p);
  for (int c = 1; c <= nc; ++c) {
    if (dA[c] == 0) continue;   /* NaN counts as nonzero */
    put(w++, dA[c], SLP_K_FIRST, c);
    dA[c] = 0;
  }
  put(w, 0.0, SLP_K_END, w - m);
  *hout = w + 1;
  return 0;
}

/* Returns 0 (the errors counted in the pass), -1 on a failed growth, 32
 * on a failed function call, or the nonzero result of an embedded
 * formula, which ends the pass. */
int ad_pass::body(int first, int start) {
  const ftok *t = slp_coef_tokens(p) + first;
  std::vector<char> delimiter = call_delimiters(t);
  int h = start;
  for (int i = 0; t[i].type != TSLP_TOKEN_END; ++i) {
    if (grow(h)) return -1;
    const ftok &k = t[i];
    switch (k.type) {
      case TSLP_TOKEN_CONSTANT:
        put(h, k.v.d, SLP_K_VALUE, 0);
        put(h + 1, 0.0, SLP_K_END, 1);
        h += 2;
        break;
      case TSLP_TOKEN_COLUMN:
        if (k.v.w.index < 1 || k.v.w.index > slp_ncols(p)) return SLP_ERR_CHECK;
        put(h, column_value(k.v.w.index), TSLP_TOKEN_COLUMN, k.v.w.index);
        put(h + 1, 1.0, SLP_K_FIRST, k.v.w.index);
        put(h + 2, 0.0, SLP_K_END, 2);
        h += 3;
        break;
      case TSLP_TOKEN_CHARVAR: case TSLP_TOKEN_STRING: case TSLP_TOKEN_SEPARATOR:
        break;
      case TSLP_TOKEN_RIGHTBRACKET:
        if (delimiter[(size_t)i]) put(h++, 0.0, TSLP_TOKEN_RIGHTBRACKET, 0);
        break;
      case TSLP_TOKEN_INTLFUNC: {
        if (inline_function(k.v.w.index)) {
          unary(h, k.v.w.index);
          break;
        }
        if (call(h, k, &h)) return SLP_ERR_CHECK;
        break;
      }
      case TSLP_TOKEN_USERFUNC: case 95:
        if (call(h, k, &h)) return SLP_ERR_CHECK;
        break;
      case TSLP_TOKEN_OPERATOR: {
        int op = k.v.w.index;
        if (slp_debug(p))
          slp_ts_dprintf(p, "\nCalcFormStack[%d] Type=%-3d Number=%d", h, k.type, at(h).number);
        if (op == TSLP_OPERATOR_NEGATE) unary(h, TSLP_OPERATOR_NEGATE + 1000);
        else if (op >= 2 && op <= 6) binary(h, op, &h);
        else ++h;
        break;
      }
      case TSLP_TOKEN_ELIMINATED: {
        int rc = embedded(h, k.v.w.index, &h);
        if (rc) return rc;
        break;
      }
      default:
        ++h;
        break;
    }
  }
  dim->used = (unsigned)h;
  return 0;
}

}  // namespace

int slp_analytic_eval_gradient(TSLPprob p, int first, slp_calcstack_entry **stack, TSLPdim *dim,
                               int start, double z) {
  ad_pass a{p, stack, dim, z, slp_dc(p, SLP_C_ZERO)};
  a.dA = slp_items<double>(p, A_DTEMP);
  a.dB = slp_items<double>(p, A_GTEMP);
  a.mark = slp_items<int32_t>(p, A_ITEMP);
  a.list = slp_items<int32_t>(p, A_MTEMP);
  if (!a.dA || !a.dB || !a.mark || !a.list) return -1;
  return a.run(first, start);
}

int slp_analytic_eval_automatic(TSLPprob p, const slp_ad_formula *f, double z) {
  slp_profile_start(p, 302, 3);
  TSLPdim *dim = &p->dims[D_CALCSTAK];
  slp_calcstack_entry **st = (slp_calcstack_entry **)&p->arr[A_CALCSTAK];
  dim->used = 0;
  const ftok *t = slp_coef_tokens(p) + f->first;
  int rc = 0;
  if (t[0].type == TSLP_TOKEN_END) {
    unsigned room = 2u * (unsigned)slp_ncols(p) + 100u;
    if (dim->capacity < room) {
      dim->need = room;
      if (slp_grow(p, dim)) rc = SLP_ERR_CHECK;
    }
    if (!rc) (*st)[0].value = 0.0;
  }
  if (!rc) rc = slp_analytic_eval_gradient(p, f->first, st, dim, 0, z);
  slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
  int d = (int)dim->used;
  if (!rc && d > 0) {
    double *dense = slp_items<double>(p, A_DTEMP);
    int32_t *list = slp_items<int32_t>(p, A_MTEMP);
    int e = d - 1, nf = (*st)[e].number, n = 0;
    for (int k = d - 2; k > d - 1 - nf; --k) {
      dense[(*st)[k].number] = (*st)[k].value;
      list[++n] = (*st)[k].number;
    }
    fv[f->value_item].value = (*st)[d - 1 - nf].value;
    for (int k = 1; k <= f->nslots; ++k) {
      int c = fv[f->value_item + k].column;
      fv[f->value_item + k].value = c >= 1 && c <= slp_ncols(p) ? dense[c] : 0.0;
    }
    for (int i = 1; i <= n; ++i) dense[list[i]] = 0, list[i] = 0;
  } else if (!rc) {
    for (int k = 1; k <= f->nslots; ++k) fv[f->value_item + k].value = 0.0;
  }
  slp_profile_stop(p, 302, 3);
  return rc;
}

int slp_analytic_gradient_at(TSLPprob p, int first, const double *point, slp_ad_work &w,
                             double *value, const int *cols, int n, double *out) {
  unsigned nc = (unsigned)slp_ncols(p) + 1;
  if (w.dA.size() < nc) {
    w.dA.assign(nc, 0.0), w.dB.assign(nc, 0.0), w.dense.assign(nc, 0.0);
    w.mark.assign(nc, 0), w.list.assign(nc, 0);
  }
  slp_calcstack_entry *raw = w.stack.data();
  TSLPdim dim{};
  dim.capacity = (unsigned)w.stack.size();
  ad_pass a{p, &raw, &dim, 0.0, slp_dc(p, SLP_C_ZERO)};
  a.dA = w.dA.data(), a.dB = w.dB.data();
  a.mark = w.mark.data(), a.list = w.list.data();
  a.point = point;
  a.own = &w.stack;
  *value = 0;
  for (int k = 0; k < n; ++k) out[k] = 0;
  int rc = a.run(first, 0);
  if (rc && !(rc > 0 && rc % 100 == 0)) return rc;  /* evaluation errors: the numbers stand */
  int d = (int)dim.used;
  if (d <= 0) return rc;
  slp_calcstack_entry *st = w.stack.data();
  int nf = st[d - 1].number;
  *value = st[d - 1 - nf].value;
  for (int k = d - 2; k > d - 1 - nf; --k) w.dense[(size_t)st[k].number] += st[k].value;
  for (int k = 0; k < n; ++k)
    if (cols[k] >= 1 && (unsigned)cols[k] < nc) out[k] = w.dense[(size_t)cols[k]];
  for (int k = d - 2; k > d - 1 - nf; --k) w.dense[(size_t)st[k].number] = 0;
  return rc;
}
