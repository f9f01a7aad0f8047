/* ms_presets.cpp: presets of multistart jobs. Presets 1 to 5 are fixed
 * lists of solver and strategy variations; presets 0 and 6 add jobs of
 * random initial points, preset 6 each the best point of a filtered
 * series of draws judged by evaluating the problem. */
#include "multistart.h"
#include "userfunc/userfunc.h"
#include "validate/validate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

/* One setting of a preset job: an integer entry unless dbl. */
struct preset_setting {
  // Handed on as the item's index; apply_setting in ms_take.cpp passes it to the control setter of
  // the worker, so it must be a number that setter knows.
  int code;
  // Picks both the item kind and the member of value that is filled, so it has to agree with the
  // control's own type.
  bool dbl;
  // Holds integer settings too. The integers of these tables are exact in a double, so the cast in
  // append_setting loses nothing.
  double value;
};
struct preset_job {
  // Serves twice: as the job's name in the pool and as the text of the line logged when the job is
  // added.
  const char *text;
  // Bounds the loop in add_fixed_job, so it must match the entries given in s and stay at 2 or
  // below. With 0 the job sets only the solver and the caller's own items.
  int nsettings;
  preset_setting s[2];
};

enum {
  SBSTART = 12320, PRESOLVE = 12344, JACOBIAN = 12360, HESSIAN = 12361, DEFAULTIV = 12145,
  CASCADE = 12304, AUGMENTATION = 12302, ALGORITHM = 12301, CONVERGENCEOPS = 12377,
  DELTAZLIMIT = 12311, EVALUATE = 12334, MINSBFACTOR = 12185, REFORMULATE = 12392,
  SHRINK = 12122, EXPAND = 12118,
  K_HONORBNDS = 101002, K_ALGORITHM = 101003, K_BAR_FEASIBLE = 101006, K_GRADOPT = 101007,
  K_HESSOPT = 101008, K_SOC = 101019, K_BAR_PENCONS = 101050, K_PRESOLVE = 101059
};

const preset_job SOLVERS[] = {
    {"Solver: Knitro active set", 1, {{K_ALGORITHM, false, 3}}},
    {"Solver: Knitro interior (conjugate gradient)", 1, {{K_ALGORITHM, false, 2}}},
    {"Solver: Knitro interior (direct)", 1, {{K_ALGORITHM, false, 1}}},
    {"Solver: SLP", 0, {}},
};
// Runs parallel to SOLVERS and is read by the same index, so a row added or moved there needs the
// same change here.
const int SOLVERS_SOLVER[] = {1, 1, 1, 0};

const preset_job SLP_BASIC[] = {
    {"SLP: early step bounding", 1, {{SBSTART, false, 1}}},
    {"SLP: no nonlinear presolve", 1, {{PRESOLVE, false, 0}}},
    {"SLP: automatic derivatives", 1, {{JACOBIAN, false, 3}}},
    {"SLP: symbolic derivatives", 1, {{JACOBIAN, false, 2}}},
    {"SLP: numerical derivatives", 1, {{JACOBIAN, false, 1}}},
    {"SLP: smaller defaultiv", 1, {{DEFAULTIV, true, 1.1}}},
    {"SLP: no cascading", 1, {{CASCADE, false, 0}}},
    {"SLP: minimum augmentation", 1, {{AUGMENTATION, false, 1}}},
    {"SLP: escalate penalties", 1, {{ALGORITHM, false, 422}}},
    {"SLP: no step bounds", 1, {{ALGORITHM, false, 165}}},
    {"SLP: default run", 0, {}},
};
const preset_job SLP_EXTENDED[] = {
    {"SLP: estimate step bounds from constraints", 1, {{AUGMENTATION, false, 76}}},
    {"SLP: strict convergence only", 1, {{CONVERGENCEOPS, false, 3}}},
    {"SLP: deltazlimit is on", 1, {{DELTAZLIMIT, false, 10}}},
    {"SLP: always re-evaluate", 1, {{EVALUATE, false, 1}}},
    {"SLP: allow step bounds to decrease beyond ATOL", 1, {{MINSBFACTOR, true, 0.3}}},
    {"SLP: no problem reformulation", 1, {{REFORMULATE, false, 0}}},
    {"SLP: aggressive shrinking of step bounds", 1, {{SHRINK, true, 0.2}}},
    {"SLP: aggressive expanding of step bounds", 1, {{EXPAND, true, 8.0}}},
};
const preset_job KNITRO_BASIC[] = {
    {"Knitro: numerical derivatives", 2, {{JACOBIAN, false, 2}, {HESSIAN, false, 1}}},
    {"Knitro: no presolve", 1, {{K_PRESOLVE, false, 0}}},
    {"Knitro: forward derivatives with BFGS", 2, {{K_GRADOPT, false, 1}, {K_HESSOPT, false, 2}}},
    {"Knitro: forward derivatives with LBFGS", 2, {{K_GRADOPT, false, 1}, {K_HESSOPT, false, 6}}},
    {"Knitro: BFGS for the Hessian", 1, {{K_HESSOPT, false, 2}}},
    {"Knitro: LBFGS for the Hessian", 1, {{K_HESSOPT, false, 6}}},
    {"Knitro: do not penalize constraints", 1, {{K_BAR_PENCONS, false, 0}}},
    {"Knitro: penalize constraints", 1, {{K_BAR_PENCONS, false, 1}}},
    {"Knitro: direct interior point", 1, {{K_ALGORITHM, false, 1}}},
    {"Knitro: conjugate-gradient interior point", 1, {{K_ALGORITHM, false, 2}}},
    {"Knitro: active set algorithm", 1, {{K_ALGORITHM, false, 3}}},
};
const preset_job KNITRO_EXTENDED[] = {
    {"Knitro: stay feasible", 1, {{K_BAR_FEASIBLE, false, 1}}},
    {"Knitro: get feasible", 1, {{K_BAR_FEASIBLE, false, 2}}},
    {"Knitro: get and stay feasbile", 1, {{K_BAR_FEASIBLE, false, 3}}},
    {"Knitro: always honor bounds", 1, {{K_HONORBNDS, false, 1}}},
    {"Knitro: initial point to honor bounds", 1, {{K_HONORBNDS, false, 1}}},
    {"Knitro: no second order corrections", 1, {{K_SOC, false, 0}}},
    {"Knitro: always attempt second order corrections", 1, {{K_SOC, false, 2}}},
};

// Takes the array by reference, so the count follows the table when rows are added; a plain
// pointer would not compile.
template <size_t N> int len(const preset_job (&)[N]) { return (int)N; }

/* The job list of a fixed preset: up to two tables, one after the other. */
struct preset_list {
  const preset_job *first;
  int nfirst;
  const preset_job *second;
  int nsecond;
  int solver;   /* TSLP_SOLVER of every job; -1: SOLVERS_SOLVER */
};

// Returns false for a preset number without a table and leaves *l unset, so the caller may read it
// only after true. Where there are two tables, the extended rows come first, so a small count
// picks those before the basic ones.
bool fixed_preset(int preset, preset_list *l) {
  switch (preset) {
    case 1: *l = {SOLVERS, len(SOLVERS), nullptr, 0, -1}; return true;
    case 2: *l = {SLP_BASIC, len(SLP_BASIC), nullptr, 0, 0}; return true;
    case 3: *l = {SLP_EXTENDED, len(SLP_EXTENDED), SLP_BASIC, len(SLP_BASIC), 0}; return true;
    case 4: *l = {KNITRO_BASIC, len(KNITRO_BASIC), nullptr, 0, 1}; return true;
    case 5:
      *l = {KNITRO_EXTENDED, len(KNITRO_EXTENDED), KNITRO_BASIC, len(KNITRO_BASIC), 1};
      return true;
  }
  return false;
}

// Appends one control setting to the pool. The kind tells apply_setting later which member of
// value to read back, so the two must be chosen together.
int append_setting(TSLPprob p, int code, bool dbl, double value) {
  slp_ms_item e{};
  e.kind = dbl ? MS_DBL_CONTROL : MS_INT_CONTROL;
  e.index = code;
  if (dbl) e.value.dvalue = value;
  else e.value.ivalue = (int32_t)value;
  return slp_ms_addcontrol(p, &e, nullptr);
}

// Closes a job. The pool is read from the top, so the start entry has to be appended after all
// settings of its job; settings appended later would belong to the next job. The data pointer is
// what the job callbacks are given.
int append_job_start(TSLPprob p, const char *name, void *data) {
  slp_ms_item e{};
  e.kind = MS_JOB_START;
  e.value.data = data;
  return slp_ms_addcontrol(p, &e, name);
}

// Entries are taken off in reverse: custom items are applied first, then the table's settings,
// then the solver. Where a custom item and the table set the same control, the table's value is
// applied last and stands. An error returns at once and leaves the entries appended so far in the
// pool.
int add_fixed_job(TSLPprob p, const preset_job &j, int solver, const slp_ms_settings &s) {
  if (int rc = append_setting(p, MS_SOLVER, false, solver)) return rc;
  for (int k = 0; k < j.nsettings; ++k)
    if (int rc = append_setting(p, j.s[k].code, j.s[k].dbl, j.s[k].value)) return rc;
  if (int rc = slp_ms_add_custom_items(p, s)) return rc;
  if (int rc = append_job_start(p, j.text, nullptr)) return rc;
  ts_printf(p, "1  +%s", j.text);
  return 0;
}

int add_fixed_preset(TSLPprob p, const preset_list &l, int count, const slp_ms_settings &s) {
  int total = l.nfirst + l.nsecond;
  for (int n = 1; n <= total; ++n) {
    // n runs on from the first table into the second. In preset 3, with 8 and 11 rows, n = 8 is
    // the last extended row and n = 9 reads l.second[0].
    const preset_job &j = n <= l.nfirst ? l.first[n - 1] : l.second[n - 1 - l.nfirst];
    // Only preset 1 has -1 here, and its total equals the length of SOLVERS_SOLVER, so n - 1 stays
    // in range.
    int solver = l.solver >= 0 ? l.solver : SOLVERS_SOLVER[n - 1];
    if (int rc = add_fixed_job(p, j, solver, s)) return rc;
    // Tested after the job is added, so count = 3 gives exactly three jobs. A negative count, or
    // one above total, never matches and the whole list is added.
    if (count == n) break;
  }
  return 0;
}

/* ---- random initial points ---- */

struct point_draw {
  TSLPprob p;
  int ncols;
  // Held at 1 in every draw and left out of the entries that append_point writes.
  int eqcol;   /* the "=" column, 1-based (0: none) */
  // Limit on the size of the bounds used for a draw, from MS_MSMAXBOUNDRANGE.
  double M;
};

// Fills x[1] to x[ncols]; x[0] is not touched. On an error the point is only partly written and
// the callers give it up.
int draw_point(const point_draw &d, double *x) {
  TRNSprob o = (TRNSprob)d.p->trns;
  for (int j = 1; j <= d.ncols; ++j) {
    if (j == d.eqcol) {
      x[j] = 1.0;
      continue;
    }
    double lb = 0, ub = 0;
    // The optimizer counts columns from 0 and x from 1, hence j - 1.
    if (int rc = slp_trns(d.p, TRNSgetlb(o, &lb, j - 1, j - 1))) return rc;
    if (int rc = slp_trns(d.p, TRNSgetub(o, &ub, j - 1, j - 1))) return rc;
    // Cuts very wide or infinite bounds to a usable size: with lb = 0, ub = 1e20 and M = 1000, lo
    // is 0 and hi is 1000.
    double lo = std::max(lb, -d.M), hi = std::min(ub, d.M);
    // Each call moves the seed stored in the problem, so the points depend on how many draws came
    // before, including those that the filter rejected.
    double r = slp_ms_random(d.p);
    x[j] = std::min(ub, std::max(lb, (hi - lo) * r));
  }
  return 0;
}

struct merit { double A, S, O; };

int evaluate(const point_draw &d, const double *x, merit *m) {
  return slp_linesearch_evaluate_point(d.p, x, &m->A, &m->S, nullptr, nullptr, &m->O);
}

/* The merit test without its first step: is the new point accepted? */
bool accepts(TSLPprob p, const merit &b, const merit &n) {
  // The tolerances decide which stage counts: S is compared first, then A, and the objective only
  // when neither has settled the matter.
  double TA = slp_effective_tolerance(p, MS_ECFTOL_A), TS = slp_effective_tolerance(p, MS_ECFTOL_R);
  double s = slp_dc(p, MS_OBJSENSE);
  // Both points are looked at, so a new point that breaks the tolerance cannot pass when the kept
  // one meets it: with TS = 0.001, b.S = 0 and n.S = 0.5 the test below rejects it.
  if (b.S > TS || n.S > TS) {
    // Differences within about 2% count as a tie. With b.S = 1, a new 0.97 is accepted, 1.03 is
    // rejected, and 1.01 goes on to the next stage.
    if (0.98 * std::fabs(b.S) > std::fabs(n.S)) return true;
    if (std::fabs(n.S) > 1.02 * std::fabs(b.S)) return false;
  }
  if (b.A > TA) {
    if (0.98 * std::fabs(b.A) > std::fabs(n.A)) return true;
    if (std::fabs(n.A) > 1.02 * std::fabs(b.A)) return false;
  }
  return slp_objective_improves(s, b.O, n.O) != 0;
}

/* Preset 6: the best of a series of draws; x holds the first on entry
 * and the best on return. The series ends at a rejected point once 100
 * points are evaluated, and at the latest after 1000. */
int filter(const point_draw &d, double *x, double *cur) {
  // The first point, drawn by the caller, is evaluated here so that later draws have something to
  // beat.
  merit best{}, now{};
  if (int rc = evaluate(d, x, &best)) return rc;
  // i counts evaluated points, the first included, and is raised inside the body, so the limit of
  // 1000 covers all evaluations.
  for (int i = 1; i < 1000;) {
    if (int rc = draw_point(d, cur)) return rc;
    if (int rc = evaluate(d, cur, &now)) return rc;
    ++i;
    if (accepts(d.p, best, now)) {
      best = now;
      // Copied, not swapped: x belongs to the caller and must hold the best point on return, while
      // cur is overwritten by the next draw.
      for (int j = 1; j <= d.ncols; ++j) x[j] = cur[j];
    } else if (i >= 100) {
      break;
    }
  }
  return 0;
}

// Writes entries only for columns that have a variable record. The draw still covers every column,
// since filter evaluates the whole point.
int append_point(TSLPprob p, const point_draw &d, const double *x) {
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  // A missing array counts as no variables, and the job then carries no initial values.
  int n = p->arr[A_VARS] ? (int)p->dims[D_VARS].used : 0;
  for (int i = 1; i <= n; ++i) {
    int c = v[i].col;
    // The range test also protects the read of x[c], which has ncols + 1 elements.
    if ((v[i].flags & 0x4000) || c == d.eqcol || c < 1 || c > d.ncols) continue;
    slp_ms_item e{};
    e.kind = MS_INITIAL_VALUE;
    e.index = c;
    e.value.dvalue = x[c];
    if (int rc = slp_ms_addcontrol(p, &e, nullptr)) return rc;
  }
  return 0;
}

int add_random_jobs(TSLPprob p, int count, bool filtered, const slp_ms_settings &s, void *data,
                    double *x, double *cur) {
  point_draw d{p, slp_ncols(p), slp_ia(p, MS_EQUALSCOLUMN), slp_dc(p, MS_MSMAXBOUNDRANGE)};
  for (int k = 1; k <= count; ++k) {
    // Appended below the point's entries, so they are applied after them: a custom initial value
    // for a column replaces the drawn one.
    if (int rc = slp_ms_add_custom_items(p, s)) return rc;
    if (int rc = draw_point(d, x)) return rc;
    if (filtered)
      if (int rc = filter(d, x, cur)) return rc;
    if (int rc = append_point(p, d, x)) return rc;
    char name[256];
    // k starts at 1 in each call, so two calls produce jobs of the same names.
    snprintf(name, sizeof name, "Initial Values %i", k);
    append_job_start(p, name, data);   /* a failure here does not stop the series */
  }
  return 0;
}

int add_random_preset(TSLPprob p, int count, bool filtered, const slp_ms_settings &s,
                      void *data) {
  // A negative count adds nothing here, unlike in the fixed presets, where it adds the whole list.
  if (count <= 0) return 0;
  // Comes before slp_ncols, because that count sizes both buffers and bounds the loops that fill
  // them.
  slp_sync_dimensions(p);
  // One element more than there are columns, because the points are indexed from 1.
  size_t n = (size_t)slp_ncols(p) + 1;
  double *x = (double *)slp_calloc(n, sizeof(double));
  // Allocated only when x was, so the single test of cur below covers a failure of either buffer.
  double *cur = x ? (double *)slp_calloc(n, sizeof(double)) : nullptr;
  int rc = 0;
  if (!cur) {
    slp_report(p, 12005);
    rc = -1;
  } else {
    slp_count_alloc(p);
    slp_count_alloc(p);
    rc = add_random_jobs(p, count, filtered, s, data, x, cur);
    slp_count_free(p);
    slp_count_free(p);
  }
  // Reached on every path past the allocation; free accepts the null pointers left by a failed
  // one.
  free(cur);
  free(x);
  return rc;
}

// A list with a count of 0 or less may have null arrays, so the empty settings of the plain
// presets pass.
bool settings_complete(const slp_ms_settings &s) {
  return (s.nivs <= 0 || (s.cols && s.values)) && (s.nint <= 0 || (s.icodes && s.ivalues)) &&
         (s.ndbl <= 0 || (s.dcodes && s.dvalues));
}

}  // namespace

int slp_msaddcustompreset(TSLPprob p, int preset, int count, const slp_ms_settings &s,
                          void *data) {
  if (int rc = slp_check_problem(p)) return rc;
  // Returns before the arrays are looked at, so a call for no jobs succeeds even with incomplete
  // settings.
  if (count == 0) return 0;
  if (!settings_complete(s)) {
    ts_printf(p, "4Tarnel-SLP error: TSLPmsaddcustompreset: missing array");
    return SLP_ERR_CHECK;
  }
  // Held across all the jobs, so the entries of one job stay together: take_entries removes jobs
  // under the same lock. The helpers hand errors back through rc, so the unlock is always reached.
  slp_lock_problem(p);
  int rc = 0;
  preset_list l;
  if (preset == 0 || preset == 6) rc = add_random_preset(p, count, preset == 6, s, data);
  else if (fixed_preset(preset, &l)) rc = add_fixed_preset(p, l, count, s);
  slp_unlock_problem(p);
  return rc;
}

int slp_ms_console_addpreset(TSLPprob p, const char *, int preset, int count, void *data) {
  return slp_msaddcustompreset(p, preset, count, slp_ms_settings{}, data);
}

extern "C" TSLP_API int TSLPmsaddpreset(TSLPprob p, const char *description, int preset,
                                        int count, void *data) {
  (void)description;
  SLP_WRAP(slp_msaddcustompreset(p, preset, count, slp_ms_settings{}, data));
}

extern "C" TSLP_API int TSLPmsaddcustompreset(TSLPprob p, const char *description, int preset,
                                              int count, int nivs, const int *cols,
                                              const double *values, int nint, const int *icodes,
                                              const int *ivalues, int ndbl, const int *dcodes,
                                              const double *dvalues, void *data) {
  (void)description;
  // Built in the member order of slp_ms_settings. Only the pointers are stored, and the arrays are
  // checked against their counts in slp_msaddcustompreset.
  slp_ms_settings s{nivs, cols, values, nint, icodes, ivalues, ndbl, dcodes, dvalues};
  SLP_WRAP(slp_msaddcustompreset(p, preset, count, s, data));
}
