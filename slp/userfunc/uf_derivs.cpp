/* uf_derivs.cpp: derivatives of user functions in the call driver. Each
 * argument that may be perturbed gets a step; after an instance call made
 * for derivatives they come from the function itself (its answer holds
 * them), from one- or two-sided differences computed here (with constant
 * derivatives asked for or deduced, so that they are not recomputed), or
 * from a simplex of n + 1 calls. Stored derivatives also give the
 * first-order estimate when stored results are reused. */
#include "uf_request.h"

#include <cmath>

// Turns argument steps into derivative values held with a function instance. The driver calls in
// while it gathers arguments, to set a step and an ordinal for each one that may vary, and again
// after a successful call, to fill the derivative rows. All routines work on one shared
// uf_request: steps of 0 mean "not perturbed", ordinals pick the row, and further calls go out
// through uf_call with arguments changed in place. Such changes are undone before control returns,
// since the driver goes on using the same request.
static const double uf_small = std::cbrt(2.220446049250313e-16);

// A result of 0 switches the shift off: uf_shifted tests fabs(v) < z, which no value meets when z
// is 0. That happens once the iteration count passes a positive limit; a limit of 0 or less never
// ends the shift.
static double uf_zero_step(TSLPprob p) {
  int limit = slp_ic(p, C_DELTAZLIMIT);
  if (limit > 0 && slp_ia(p, A_ITER) > limit) return 0;
  return slp_dc(p, C_DELTA_Z);
}

/* The point a small value is moved to: z with the value's sign (+z at 0). */
static double uf_shifted(double v, double z) {
  if (fabs(v) < z) return v < 0 ? -z : z;
  return v;
}

void uf_prepare_step(uf_request &q, int i, const slp_calc_entry &e) {
  TSLPprob p = q.p;
  q.z = uf_zero_step(p);
  double v = uf_shifted(q.args[i], q.z);
  double step = fabs(v * slp_dc(p, C_DELTA_R)) + slp_dc(p, C_DELTA_A);
  if (e.type == TK_COLUMN && e.index >= 1 && e.index <= slp_ncols(p)) {
    int col = e.index - 1;
    slp_var *var = slp_var_of(p, col);
    double lb, ub;
    uf_lower_upper(p, col, &lb, &ub);
    if (var) {
      // Returning here leaves the step at 0 and the ordinal at 0 as uf_gather set them, which is
      // how later loops know to pass over the argument.
      if (lb == ub) return;  /* a fixed variable takes no derivative */
      q.vars[i] = var - slp_items<slp_var>(p, A_VARS);
      q.cols[i] = col;
      if (v + step > ub) step = -step;
    }
  }
  q.steps[i] = step;
  // Ordinals number the varying arguments without gaps: if the second of three is fixed, they get
  // 1, 0 and 2. This relies on uf_gather preparing arguments in ascending order.
  int ord = 0;
  for (int k = 0; k < i; ++k) ord = std::max(ord, q.ords[k]);
  q.ords[i] = ord + 1;
}

// Precedence runs downwards: mode 2, then bit 0x100 of C_FUNCEVAL, which lets bit 0x80 overrule
// the function's own flags, then those flags. So 0x100 alone gives two-sided differences even for
// a UFF_ONESIDED function. Without any function flag, bit 0x80 decides.
void uf_choose_sides(uf_request &q) {
  int fe = slp_ic(q.p, C_FUNCEVAL);
  if (q.mode == 2) q.onesided = true;
  else if (fe & 0x100) q.onesided = fe & 0x80;
  else if (q.type & UFF_ONESIDED) q.onesided = true;
  else if (!(q.type & UFF_TWOSIDED)) q.onesided = fe & 0x80;
  else q.onesided = false;
}

static int *uf_cd(uf_request &q) { return (int *)q.p->arr[A_CD] + q.x->cdstart; }

int uf_setup_constant_block(uf_request &q) {
  if (q.trace) slp_trace(q.p, "1  -Interrogating for constant derivatives");
  TSLPdim *d = &q.p->dims[D_CD];
  // Blocks start at 2 or later because a cdstart of 1 is the driver's cue to set up a block and
  // uf_has_cd accepts just values above 1.
  unsigned start = std::max(2u, d->used);
  if (slp_grow_to(q.p, D_CD, start + (unsigned)q.nargs + 3)) {
    slp_report(q.p, 12005);
    return SLP_ERR_CHECK;
  }
  int *cd = (int *)q.p->arr[A_CD] + start;
  memset(cd, 0, sizeof(int) * (size_t)(q.nargs + 1));
  q.x->cdstart = (int32_t)start;
  d->used = start + (unsigned)q.nargs + 1;
  // The header cell says how constancy is found: 1 by comparing slopes, 2 by asking the function,
  // 0 not at all. Deduction wins if both flags are set. One cell per argument follows, where 0 is
  // undecided, 1 varying and 2 constant.
  cd[0] = (q.type & UFF_DEDUCECONST) ? 1 : (q.type & UFF_SOMECONST) ? 2 : 0;
  return 0;
}

/* One extra call for derivatives at the current arguments. */
static int uf_derivative_call(uf_request &q, const char *what) {
  if (q.trace && what) slp_trace(q.p, "%s", what);
  // The flag makes uf_call treat a nonzero code from a return-slot function as failure, so "no new
  // values" is not accepted for a perturbed point.
  q.derivcall = true;
  int rc = uf_call(q, q.form != UF_ARRAY);
  q.derivcall = false;
  return rc;
}

// Rows are per varying argument, counted from 1, with nret values in each: for nret = 2, row 3
// begins 4 doubles into the derivatives.
static double *uf_row(uf_request &q, int k) { return uf_stored_derivs(q) + (size_t)(k - 1) * q.nret; }

static bool uf_has_cd(uf_request &q) { return q.x->cdstart > 1; }

/* Asks the function once which derivatives are constant. */
static int uf_ask_constant(uf_request &q) {
  int *cd = uf_cd(q);
  int keep = q.ndelta;
  for (int i = 0; i < q.nargs; ++i) {
    if (q.steps[i] == 0) continue;
    // A negative delta count carries the question: -1 asks about the first argument, -2 about the
    // second. It also makes uf_collect read plain values, so the answer stands in q.res[0].
    q.ndelta = -1 - i;
    if (q.trace) slp_trace(q.p, "1  -Asking if derivative is constant or not...");
    if (int rc = uf_derivative_call(q, nullptr)) return q.ndelta = keep, rc;
    double answer = q.res.empty() ? 0 : q.res[0];
    if (q.trace) slp_trace(q.p, "1  -Returns %f", answer);
    cd[1 + i] = answer == 0 ? 1 : 2;
  }
  q.ndelta = keep;
  // State 3 means answered but not yet computed. uf_way2 skips constant arguments just under
  // header 1, so this first pass still calculates their derivatives before it lowers 3 to 1.
  cd[0] = 3;
  return 0;
}

/* Way 1: the answer holds, per result, its value and its n derivatives. */
static void uf_way1(uf_request &q, const double *a) {
  // With two deltas and two results the answer reads f1, d11, d12, f2, d21, d22; result 1 (from 0)
  // and ordinal 2 take a[1 * 3 + 2], the last cell.
  int n = q.ndelta;
  for (int r = 0; r < q.nret; ++r)
    for (int k = 1; k <= n && k <= q.x->nderiv; ++k) uf_row(q, k)[r] = a[r * (n + 1) + k];
}

/* Way 2: one- or two-sided differences around each argument. */
static int uf_way2(uf_request &q) {
  // Each further call overwrites q.res, so the values at the original point are kept here and put
  // back at the end, where the driver reads the call's value.
  std::vector<double> base = q.res, down, up;
  if (uf_has_cd(q) && uf_cd(q)[0] == 2)
    if (int rc = uf_ask_constant(q)) return rc;
  int header = uf_has_cd(q) ? uf_cd(q)[0] : 0;
  for (int i = 0; i < q.nargs; ++i) {
    double d = fabs(q.steps[i]);
    if (d == 0) continue;
    int k = q.ords[i];
    if (header == 1 && uf_cd(q)[1 + i] == 2) continue;  /* its stored derivatives serve */
    double value = q.args[i], xm = uf_shifted(value, q.z);
    double lb = -1e20, ub = 1e20;
    if (q.cols[i] >= 0) uf_lower_upper(q.p, q.cols[i], &lb, &ub);
    bool moved = false, limited = false;
    double pd = xm, ddist = 0;
    if (q.onesided) {
      down = base;
    } else {
      pd = xm - d;
      // A positive point is not stepped below zero: from 0.5 with d = 2 the lower point would be
      // -1.5, so it stays at 0.5 and the upper side alone gives the slope.
      if (xm > 0 && pd < 0) pd = xm, moved = true;
      if (q.cols[i] >= 0 && pd < lb) pd = lb, limited = true;
      if (fabs(xm - pd) < uf_small) pd = xm, moved = true;
      ddist = fabs(xm - pd);
      q.args[i] = pd;
      if (int rc = uf_derivative_call(q, "1  -Calling to calculate down numerical derivative..."))
        return q.args[i] = value, rc;
      down = q.res;
    }
    double qu = xm + d;
    // The mirror case for a negative point. One-sided differences need some distance, so they step
    // down instead: -0.5 with d = 2 goes to -2.5.
    if (xm < 0 && qu > 0) qu = q.onesided ? xm - d : xm, moved = true;
    if (q.cols[i] >= 0 && qu > ub) qu = ub, limited = true;
    if (fabs(xm - qu) < uf_small) qu = xm, moved = true;
    q.args[i] = qu;
    int rc = uf_derivative_call(q, "1  -Calling to calculate up numerical derivative...");
    q.args[i] = value;
    if (rc) return rc;
    up = q.res;
    double D = ddist + fabs(qu - xm);
    // A one-sided step may have gone down, which puts the "up" call at the lower point. Ordering
    // the two values keeps the slope's sign right while D stays positive.
    bool up_is_upper = qu >= pd;
    for (int r = 0; r < q.nret; ++r) {
      double hi = up_is_upper ? up[r] : down[r], lo = up_is_upper ? down[r] : up[r];
      uf_row(q, k)[r] = D == 0 ? 0 : (hi - lo) / D;
    }
    // Only two full, unclipped steps are compared, which also keeps both divisors away from zero.
    // Slopes must agree within both tolerances for every result: 2.1 and 1.9 differ by 0.2, so a
    // relative tolerance of 0.05 (limit 0.1) marks the argument as varying.
    if (header == 1 && uf_cd(q)[1 + i] == 0 && !q.onesided && !moved && !limited) {
      int flag = 2;
      for (int r = 0; r < q.nret; ++r) {
        double su = (up[r] - base[r]) / fabs(qu - xm), sd = (base[r] - down[r]) / fabs(xm - pd);
        double diff = fabs(su - sd);
        if (diff > slp_dc(q.p, C_CDTOL_A) || diff > slp_dc(q.p, C_CDTOL_R) * fabs(su + sd) / 2)
          flag = 1;
      }
      uf_cd(q)[1 + i] = flag;
    }
  }
  if (uf_has_cd(q) && uf_cd(q)[0] == 3) uf_cd(q)[0] = 1;
  q.res = base;
  return 0;
}

/* Way 3: a simplex of n raised points and one lowered point. */
static int uf_way3(uf_request &q) {
  std::vector<double> keep = q.args, half(q.args.size(), 0), low;
  std::vector<std::vector<double>> raised(q.args.size());
  int n = 0;
  for (int i = 0; i < q.nargs; ++i) {
    if (q.steps[i] == 0) continue;
    double v = q.args[i], h = fabs(v * slp_dc(q.p, C_DELTA_R)) + slp_dc(q.p, C_DELTA_A);
    double lo = v - h, hi = v + h;
    if (q.cols[i] >= 0) {
      double lb, ub;
      uf_lower_upper(q.p, q.cols[i], &lb, &ub);
      lo = std::max(lo, lb);
      hi = std::min(hi, ub);
    }
    // Clipping can make the interval lopsided, so the centre moves to its middle: v = 10, h = 2
    // and upper bound 11 give 8 to 11, centre 9.5 and half-width 1.5.
    q.args[i] = (lo + hi) / 2;
    half[i] = (hi - lo) / 2;
    ++n;
  }
  std::vector<double> centre = q.args;
  for (int i = 0; i < q.nargs; ++i) {
    if (q.steps[i] == 0) continue;
    q.args[i] = centre[i] + half[i];
    int rc = uf_derivative_call(q, "1  -Call to retrieve provided up derivative...");
    q.args[i] = centre[i];
    if (rc) return q.args = keep, rc;
    raised[i] = q.res;
  }
  for (int i = 0; i < q.nargs; ++i)
    if (q.steps[i] != 0) q.args[i] = centre[i] - half[i];
  int rc = uf_derivative_call(q, "1  -Call to retrieve provided down derivative...");
  q.args = keep;
  if (rc) return rc;
  low = q.res;
  for (int r = 0; r < q.nret; ++r) {
    // Over the n + 1 points each argument is raised once and lowered once, so for a linear
    // function the mean equals the centre value. For 3x + y around 0 with half-widths 1, the
    // values 3, 1 and -4 average 0, and the slopes come out as 3 and 1.
    double c = low[r];
    for (int i = 0; i < q.nargs; ++i)
      if (q.steps[i] != 0) c += raised[i][r];
    c /= n + 1;
    uf_stored_results(q)[r] = c;
    for (int i = 0; i < q.nargs; ++i)
      if (q.steps[i] != 0) uf_row(q, q.ords[i])[r] = half[i] == 0 ? 0 : (raised[i][r] - c) / half[i];
  }
  q.res.assign(uf_stored_results(q), uf_stored_results(q) + q.nret);
  return 0;
}

int uf_derivatives(uf_request &q, bool way1_possible) {
  const double *answer = q.form == UF_ARRAY ? q.array : uf_rtar(q.p);
  int k5 = q.kinds[5];
  if (k5 && k5 != 1 && way1_possible && answer) {
    uf_way1(q, answer);
    return 0;
  }
  /* differences: the calls pass no deltas */
  int keep = q.ndelta;
  // A count of 0 makes uf_collect read the answers without interleaved derivatives. The caller's
  // count is restored afterwards.
  q.ndelta = 0;
  for (int i = 0; i < q.nargs; ++i) q.deltas[i] = 0;
  int rc = (slp_ic(q.p, C_DERIVATIVES) & 0x10) ? uf_way3(q) : uf_way2(q);
  q.ndelta = keep;
  return rc;
}

// r counts from 0. A stored value of 10 with slopes 2 and -1 and moves of 0.5 and 0.25 gives 10 +
// 1 - 0.25 = 10.75. Neither the stored arguments nor the results change, so later estimates start
// from the same point.
double uf_estimate(uf_request &q, int r) {
  const double *stored = uf_stored_results(q), *sargs = uf_stored_args(q);
  double v = stored[r];
  bool dbg = slp_debug(q.p);
  if (dbg) slp_trace(q.p, "\nestimate delta from %lg", v);
  int k = 0;
  for (int i = 0; i < q.nargs; ++i) {
    if (q.steps[i] == 0) continue;
    if (++k > q.x->nderiv) break;
    double slope = uf_row(q, k)[r], diff = q.args[i] - sargs[i];
    double term = slope * diff;
    if (term != 0 && dbg) slp_trace(q.p, " Delta[%d] Slope=%lf Delta=%lf", i, slope, diff);
    v += term;
  }
  return v;
}
