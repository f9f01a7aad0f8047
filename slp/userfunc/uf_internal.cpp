/* uf_internal.cpp: the functions the library supplies itself. One static
 * table lists them (and the linkage shims through which user functions are
 * called) with their argument groups, flags and result bounds; LoadIF
 * copies it into each problem's "IntlFunc" list, whose record numbers are
 * the table's row numbers. The handlers compute the mathematical
 * functions with their domain rules, the comparisons, MIN and MAX,
 * interpolation, the quadratic form IAC, PARAM and the problem-data
 * functions. */
#include "userfunc.h"

#include "trns.h"

#include <cmath>
#include <vector>

/* The optimizer's column read, when the optimizer library offers it. */
extern "C" int TRNSgetcols(TRNSprob p, int *start, int *rows, double *values, int room,
                           int *count, int first, int last) __attribute__((weak));

namespace {

typedef double (*handler)(TSLPprob, int, const double *, const int *);

double slp_ifun_iac(TSLPprob, int, const double *, const int *);
double slp_ifun_math(TSLPprob, int, const double *, const int *);
double slp_ifun_compare(TSLPprob, int, const double *, const int *);
double slp_ifun_minmax(TSLPprob, int, const double *, const int *);
double slp_ifun_interp(TSLPprob, int, const double *, const int *);
double slp_ifun_param(TSLPprob, int, const double *, const int *);
double slp_ifun_problemdata(TSLPprob, int, const double *, const int *);

struct ifun_row {
  const char *name;
  void *handler;
  uint32_t flags;
  int nargs;
  double lo, up;
};

#define HALFPI 1.5707963267948966
#define SH(f) ((void *)&f)
#define HF(f) ((void *)(handler)&f)
const ifun_row slp_ifun_table[] = {
    {"", nullptr, 0, -1, 0, 0},
    {"TSLPuserfunc1", SH(TSLPuserfunc1), 0x13, -1, -1e20, 1e20},
    {"TSLPvorlafunc1", SH(TSLPvorlafunc1), 0x13, -1, -1e20, 1e20},
    {"TSLPuserfunca", SH(TSLPuserfunca), 0x8013, -1, -1e20, 1e20},
    {"TSLPexcelfunca", SH(TSLPexcelfunca), 0x8013, -1, -1e20, 1e20},
    {"TSLPexcelmacro", SH(TSLPexcelmacro), 0x8013, -1, -1e20, 1e20},
    {"TSLPexcelfunc1", SH(TSLPexcelfunc1), 0x13, -1, -1e20, 1e20},
    {"TSLPexcelmacro1", SH(TSLPexcelmacro1), 0x13, -1, -1e20, 1e20},
    {"TSLPVBfunc1", SH(TSLPVBfunc1), 0x13, -1, -1e20, 1e20},
    {"TSLPVBfunca", SH(TSLPVBfunca), 0x13, -1, -1e20, 1e20},
    {"TSLPCOMfunc1", SH(TSLPCOMfunc1), 0x13, -1, -1e20, 1e20},
    {"TSLPCOMfunca", SH(TSLPCOMfunca), 0x13, -1, -1e20, 1e20},
    {"IAC", HF(slp_ifun_iac), 0x13, -1, -1e20, 1e20},
    {"LOG", HF(slp_ifun_math), 0x13, 1, -1e20, 1e20},
    {"LOG10", HF(slp_ifun_math), 0x13, 1, -1e20, 1e20},
    {"LN", HF(slp_ifun_math), 0x13, 1, -1e20, 1e20},
    {"EXP", HF(slp_ifun_math), 0x13, 1, 0, 1e20},
    {"ABS", HF(slp_ifun_math), 0x13, 1, 0, 1e20},
    {"SQRT", HF(slp_ifun_math), 0x13, 1, 0, 1e20},
    {"EQ", HF(slp_ifun_compare), 0x10000013, 2, 0, 1},
    {"LE", HF(slp_ifun_compare), 0x10000013, 2, 0, 1},
    {"GE", HF(slp_ifun_compare), 0x10000013, 2, 0, 1},
    {"NE", HF(slp_ifun_compare), 0x10000013, 2, 0, 1},
    {"LT", HF(slp_ifun_compare), 0x10000013, 2, 0, 1},
    {"GT", HF(slp_ifun_compare), 0x10000013, 2, 0, 1},
    {"IF", HF(slp_ifun_compare), 0x10000013, 1, 0, 1},
    {"NOT", HF(slp_ifun_compare), 0x10000013, 1, 0, 1},
    {"SIN", HF(slp_ifun_math), 0x13, 1, -1, 1},
    {"COS", HF(slp_ifun_math), 0x13, 1, -1, 1},
    {"TAN", HF(slp_ifun_math), 0x13, 1, -1e20, 1e20},
    {"ARCSIN", HF(slp_ifun_math), 0x10000013, 1, -HALFPI, HALFPI},
    {"ARCCOS", HF(slp_ifun_math), 0x10000013, 1, 0, 3.141592653589793},
    {"ARCTAN", HF(slp_ifun_math), 0x10000013, 1, -HALFPI, HALFPI},
    {"MIN", HF(slp_ifun_minmax), 0x10000013, -1, -1e20, 1e20},
    {"MAX", HF(slp_ifun_minmax), 0x10000013, -1, -1e20, 1e20},
    {"INTERP", HF(slp_ifun_interp), 0x13, -1, -1e20, 1e20},
    {"PARAM", HF(slp_ifun_param), 0x10000013, 1, -1e20, 1e20},
    {"MV", HF(slp_ifun_problemdata), 0x14000013, 1, -1e20, 1e20},
    {"ACT", HF(slp_ifun_problemdata), 0x14000013, 1, -1e20, 1e20},
    {"SLACK", HF(slp_ifun_problemdata), 0x14000013, 1, -1e20, 1e20},
    {"RHS", HF(slp_ifun_problemdata), 0x14000013, 1, -1e20, 1e20},
    {"RHSRANGE", HF(slp_ifun_problemdata), 0x14000013, 1, -1e20, 1e20},
    {"DJ", HF(slp_ifun_problemdata), 0x18000013, 1, -1e20, 1e20},
    {"LO", HF(slp_ifun_problemdata), 0x18000013, 1, -1e20, 1e20},
    {"UP", HF(slp_ifun_problemdata), 0x18000013, 1, -1e20, 1e20},
    {"MATRIX", HF(slp_ifun_problemdata), 0x1C000013, 1, -1e20, 1e20},
    {"SIGN", HF(slp_ifun_math), 0x13, 1, -1, 1},
    {"TSLPNETfunc1", SH(TSLPNETfunc1), 0x13, -1, -1e20, 1e20},
    {"TSLPNETfunca", SH(TSLPNETfunca), 0x13, -1, -1e20, 1e20},
    {"", nullptr, 0, -1, 0, 0},
};
const int slp_ifun_rows = 48;

enum { F_IAC = 12, F_LOG, F_LOG10, F_LN, F_EXP, F_ABS, F_SQRT, F_EQ, F_LE, F_GE, F_NE, F_LT, F_GT,
       F_IF, F_NOT, F_SIN, F_COS, F_TAN, F_ARCSIN, F_ARCCOS, F_ARCTAN, F_MIN, F_MAX, F_INTERP,
       F_PARAM, F_MV, F_ACT, F_SLACK, F_RHS, F_RHSRANGE, F_DJ, F_LO, F_UP, F_MATRIX, F_SIGN };

const char *slp_if_name(TSLPprob p, int n) {
  return n >= 1 && (unsigned)n <= p->dims[D_IF].used && p->arr[A_IF] ? slp_uf_name(p, slp_if(p, n))
                                                                      : slp_ifun_table[n].name;
}

/* A handler that needs a fixed number of arguments refuses any other. */
bool slp_wrong_count(TSLPprob p, int n, int have, int want) {
  if (have == want) return false;
  slp_report(p, 12032, have, slp_if_name(p, n));
  slp_setfunctionerror(p);
  return true;
}

double slp_ifun_iac(TSLPprob p, int n, const double *x, const int *ctx) {
  int na = ctx[0];
  if (na == 0) return slp_wrong_count(p, n, na, -1), 0;
  double d = x[0];
  if (d == 0) return 0;
  int m = (int)((sqrt(8.0 * na - 7) - 1) * 0.5 + 0.1);
  if (na != 1 + m + m * (m - 1) / 2) return slp_wrong_count(p, n, na, -1), 0;
  double s = 0;
  const double *a = x + 1 + m;
  for (int i = 0; i < m; ++i)
    for (int j = i + 1; j < m; ++j) s += *a++ * x[1 + i] * x[1 + j];
  return s / (d * d);
}

/* An argument outside a function's domain: noted, and reported only when
 * the problem asks to stop on it; the clamped value serves either way. */
double slp_out_of_range(TSLPprob p, int n, double x, double value) {
  slp_ia(p, TSLP_EVALUATIONERRORS) = 1;
  if (slp_ic(p, C_STOPOUTOFRANGE)) {
    slp_report(p, 12033, x, slp_if_name(p, n));
    slp_setfunctionerror(p);
  }
  return value;
}

double slp_ifun_math(TSLPprob p, int n, const double *a, const int *ctx) {
  if (slp_wrong_count(p, n, ctx[0], 1)) return 0;
  double x = a[0];
  switch (n) {
    case F_LOG: case F_LOG10: return x < 1e-300 ? slp_out_of_range(p, n, x, -300) : log10(x);
    case F_LN: return x < 1e-300 ? slp_out_of_range(p, n, x, -690) : log(x);
    case F_EXP: return exp(x);
    case F_ABS: return fabs(x);
    case F_SQRT: return x < 0 ? slp_out_of_range(p, n, x, 0) : sqrt(x);
    case F_SIN: return sin(x);
    case F_COS: return cos(x);
    case F_TAN: return tan(x);
    case F_ARCSIN:
      if (x > 1) return slp_out_of_range(p, n, x, HALFPI);
      if (x < -1) return slp_out_of_range(p, n, x, -HALFPI);
      return asin(x);
    case F_ARCCOS:
      if (x > 1) return slp_out_of_range(p, n, x, 0);
      if (x < -1) return slp_out_of_range(p, n, x, 3.141592653589793);
      return acos(x);
    case F_ARCTAN: return atan(x);
    case F_SIGN: return x < 0 ? -1 : x > 0 ? 1 : x;
  }
  return 0;
}

double slp_ifun_compare(TSLPprob p, int n, const double *x, const int *ctx) {
  bool unary = n == F_IF || n == F_NOT;
  if (slp_wrong_count(p, n, ctx[0], unary ? 1 : 2)) return 0;
  double a = x[0], b = unary ? 0 : x[1], d = fabs(a - b);
  bool eq = d < slp_dc(p, C_EQTOL_A) || d < slp_dc(p, C_EQTOL_R) * fabs(a);
  bool lt = !eq && a < b, gt = !eq && a > b;
  switch (n) {
    case F_EQ: case F_NOT: return eq;
    case F_LE: return eq || lt;
    case F_GE: return eq || gt;
    case F_NE: case F_IF: return !eq;
    case F_LT: return lt;
    case F_GT: return gt;
  }
  return 0;
}

double slp_ifun_minmax(TSLPprob, int n, const double *x, const int *ctx) {
  int na = ctx[0];
  if (na <= 0) return 0;
  double r = x[0];
  for (int i = 1; i < na; ++i)
    if (n == F_MIN ? x[i] < r : x[i] > r) r = x[i];
  return r;
}

double slp_ifun_interp(TSLPprob, int, const double *a, const int *ctx) {
  int na = ctx[0];
  if (na <= 1) return 0;
  double x = a[0];
  if (x <= a[1]) return na > 2 ? a[2] : 0;
  if (x >= a[na - 2]) return a[na - 1];
  for (int k = 1; k + 3 < na; k += 2) {
    double xk = a[k], yk = a[k + 1], xn = a[k + 2], yn = a[k + 3];
    if (x < xk || x > xn) continue;
    return xk == xn ? yk : yk + (x - xk) * (yn - yk) / (xn - xk);
  }
  return 0;
}

double slp_ifun_param(TSLPprob p, int n, const double *x, const int *ctx) {
  if (slp_wrong_count(p, n, ctx[0], 1)) return 0;
  int c = (int)x[0];
  int iv = 0;
  double dv = 0;
  TRNSprob o = (TRNSprob)p->trns;
  auto trns_int = [&](int (*get)(TRNSprob, int, int *)) {
    if (!o || get(o, c, &iv)) ++slp_ia(p, TSLP_ERRORTRAP), iv = 0;
    return (double)iv;
  };
  auto trns_dbl = [&](int (*get)(TRNSprob, int, double *)) {
    if (!o || get(o, c, &dv)) ++slp_ia(p, TSLP_ERRORTRAP), dv = 0;
    return dv;
  };
  if (c >= 12800 || (c >= 12300 && c < 12450)) return TSLPgetintcontrol(p, c, &iv), (double)iv;
  if (c >= 12700) return TSLPgetdblattrib(p, c, &dv), dv;
  if (c >= 12450) return 0;
  if (c >= 12100) return TSLPgetdblcontrol(p, c, &dv), dv;
  if (c >= 11990) return TSLPgetintattrib(p, c, &iv), (double)iv;
  if (c >= 8000) return trns_int(TRNSgetintcontrol);
  if (c >= 7000) return trns_dbl(TRNSgetdblcontrol);
  if (c >= 5000) return trns_int(TRNSgetintattrib);
  if (c >= 2000) return trns_dbl(TRNSgetdblattrib);
  if (c >= 1000) return trns_int(TRNSgetintattrib);
  return 0;
}

/* A solution array item, or 0 beyond the array. */
double slp_solution_item(TSLPprob p, int arr, int n) {
  const double *v = (const double *)p->arr[arr];
  unsigned used = p->dims[slp_array_defs[arr].dim].used;
  return v && n >= 1 && (unsigned)n <= used ? v[n] : 0;
}

double slp_optimizer_value(TSLPprob p, int (*get)(TRNSprob, double *, int, int), int i) {
  double v = 0;
  TRNSprob o = (TRNSprob)p->trns;
  if (!o || get(o, &v, i, i)) ++slp_ia(p, TSLP_ERRORTRAP), v = 0;
  return v;
}

double slp_matrix_entry(TSLPprob p, int r, int k) {
  int nrows = slp_nrows(p) + 1;
  std::vector<int> rows, start(2);
  std::vector<double> vals;
  try {
    rows.resize((size_t)nrows);
    vals.resize((size_t)nrows);
  } catch (...) {
    slp_report(p, 12005);
    slp_setfunctionerror(p);
    return 0;
  }
  int count = 0;
  if (!TRNSgetcols || !p->trns ||
      TRNSgetcols((TRNSprob)p->trns, start.data(), rows.data(), vals.data(), nrows, &count, k - 1,
                  k - 1)) {
    ++slp_ia(p, TSLP_ERRORTRAP);
    return 0;
  }
  for (int i = 0; i < count && i < nrows; ++i)
    if (rows[i] == r - 1) return vals[i];
  return 0;
}

double slp_ifun_problemdata(TSLPprob p, int n, const double *x, const int *ctx) {
  if (slp_wrong_count(p, n, ctx[0], n == F_MATRIX ? 2 : 1)) return 0;
  int a = (int)x[0];
  if (a == 0) return 0;
  switch (n) {
    case F_MV: return slp_solution_item(p, A_RMV, a);
    case F_ACT: return slp_optimizer_value(p, TRNSgetrhs, a - 1) - slp_solution_item(p, A_RSOL, a);
    case F_SLACK: return slp_solution_item(p, A_RSOL, a);
    case F_RHS: return slp_optimizer_value(p, TRNSgetrhs, a - 1);
    case F_RHSRANGE: return slp_optimizer_value(p, TRNSgetrhsrange, a - 1);
    case F_DJ: return slp_solution_item(p, A_CDJ, a);
    case F_LO: return slp_optimizer_value(p, TRNSgetlb, a - 1);
    case F_UP: return slp_optimizer_value(p, TRNSgetub, a - 1);
    case F_MATRIX: {
      int k = (int)x[1];
      return k == 0 ? 0 : slp_matrix_entry(p, a, k);
    }
  }
  return 0;
}

}  // namespace

int LoadIF(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  TSLPdim *d = &p->dims[D_IF];
  d->used = 0;
  if (slp_grow_to(p, D_IF, slp_ifun_rows + 3)) {
    slp_report(p, 12005);
    return SLP_ERR_CHECK;
  }
  slp_namelist nl;
  slp_namelist_init(p, "LoadIF", &nl, A_IF, 32, -1);
  /* The list starts empty and the table's names differ, so a search
   * before each add (find or add) would never find one: each name is
   * added at once (mode 2), at the index of its row. */
  for (int k = 1; *slp_ifun_table[k].name; ++k) {
    int n = slp_find_name(p, slp_ifun_table[k].name, 2, &nl);
    if (n != k) {
      slp_report(p, 12005);
      return SLP_ERR_CHECK;
    }
    int32_t *r = slp_if(p, n);
    int32_t name = r[UF_NAME];
    memset(r, 0, sizeof(slp_namedfunc));
    r[UF_NAME] = name;
    if (int rc = slp_uf_setptr(p, r, UF_ENTRY, slp_ifun_table[k].handler)) return rc;
    r[UF_ARGTYPE] = (int32_t)(slp_ifun_table[k].flags & ~UFF_NODERIV);
    r[UF_TYPE] = (int32_t)(slp_ifun_table[k].flags & UFF_NODERIV);
  }
  return 0;
}

/* Records read from a save file keep their names; their handlers are
 * this process's. A list that is not the table's is loaded afresh. */
int slp_refresh_internal_functions(TSLPprob p) {
  if (!p->arr[A_IF] || p->dims[D_IF].used != (unsigned)slp_ifun_rows) return LoadIF(p);
  for (int k = 1; k <= slp_ifun_rows; ++k) {
    int32_t *r = slp_if(p, k);
    if (strcmp(slp_uf_name(p, r), slp_ifun_table[k].name) != 0) return LoadIF(p);
    if (int rc = slp_uf_setptr(p, r, UF_ENTRY, slp_ifun_table[k].handler)) return rc;
  }
  return 0;
}

void *slp_shim_entry(TSLPprob p, int row) {
  if (p->arr[A_IF] && row >= 1 && (unsigned)row <= p->dims[D_IF].used)
    return slp_uf_ptr(p, slp_if(p, row), UF_ENTRY);
  return row >= 1 && row <= slp_ifun_rows ? slp_ifun_table[row].handler : nullptr;
}

int slp_intfunc_result_bounds(int n, double *bounds) {
  if (n < 1 || n > 46) return 1;
  if (bounds) {
    bounds[0] = slp_ifun_table[n].lo;
    bounds[1] = slp_ifun_table[n].up;
  }
  return 0;
}

extern "C" TSLP_API int TSLPgetinternalfunc(int n, char *name, int *flags, int *nargs) {
  if (n < 1 || n > 46) return 1;
  if (name) strcpy(name, slp_ifun_table[n].name);
  if (flags) *flags = (int)slp_ifun_table[n].flags;
  if (nargs) *nargs = slp_ifun_table[n].nargs;
  return 0;
}

extern "C" TSLP_API double TSLP_interp(TSLPprob p, int n, const double *args, const int *ctx) {
  return slp_ifun_interp(p, n, args, ctx);
}
