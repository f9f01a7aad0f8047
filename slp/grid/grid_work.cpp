/* grid_work.cpp: what the grid heuristics' searches share: the grid
 * positions and their limits, working copies and the winner, the silent
 * validation, the time check, the evaluation of a trial point, the solve
 * of a candidate, the comparison of validation triples, the report lines
 * and the shrinking of move sizes. */
#include "grid.h"
#include "userfunc/userfunc.h"
#include "validate/validate.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

slp_var *vars(TSLPprob p) { return slp_items<slp_var>(p, A_VARS); }
int nvars(TSLPprob p) { return p->arr[A_VARS] ? (int)p->dims[D_VARS].used : 0; }
double &dattr(TSLPprob p, int code) { return p->da[code - SLP_DA0]; }

bool solved(TSLPprob p) {
  int s = slp_ia(p, GR_NLPSTATUS);
  return s == 1 || s == 2;
}

}  // namespace

// Collects the variables in ascending index order. Those without a column are left out, because
// the value accessors below index the column array with col. The vector counts from 0, while the
// x, lo, hi and m arrays that go with it count from 1.
std::vector<int> slp_grid_positions(TSLPprob p) {
  std::vector<int> pos;
  for (int i = 1; i <= nvars(p); ++i)
    if (vars(p)[i].deltatype == SLP_DELTA_INTEGER && vars(p)[i].col >= 1) pos.push_back(i);
  return pos;
}

// This and the next two accessors check no range, so var must come from slp_grid_positions.
double slp_grid_step(TSLPprob p, int var) { return vars(p)[var].stepvalue; }
double slp_grid_value(TSLPprob p, int var) {
  return slp_items<slp_col>(p, A_COLS)[vars(p)[var].col].value;
}
void slp_grid_set_value(TSLPprob p, int var, double v) {
  slp_items<slp_col>(p, A_COLS)[vars(p)[var].col].value = v;
}

// A missing bound becomes 1000 steps from zero, not from the current value: step 0.5 without
// bounds gives -500 to 500.
int slp_grid_limits(TSLPprob p, const std::vector<int> &pos, double *lo, double *hi) {
  for (size_t k = 1; k <= pos.size(); ++k) {
    int v = pos[k - 1];
    double lb, ub, s = slp_grid_step(p, v);
    slp_grid_var_bounds(p, v, &lb, &ub);
    lo[k] = lb > -1e20 ? lb : -1000 * s;
    hi[k] = ub < 1e20 ? ub : 1000 * s;
  }
  return 0;
}

grid_triple slp_grid_triple_of(TSLPprob p) {
  return {dattr(p, GR_VALIDATIONNETOBJ), dattr(p, GR_VALIDATIONINDEX_S),
          slp_dc(p, GR_VALIDATIONINDEX_R)};
}

/* Rules 2 and 3 of the comparison on one figure: 1 better, 0 not, -1 on. */
static int figure_decides(double best, double cand, double T) {
  // With T = 0.01 and best = 1, a cand of 0.9 wins, 1.02 loses, and 0.97 is too close to call and
  // passes the decision on. A best already within T decides nothing either.
  if (!(best > T)) return -1;
  if (cand <= T || cand < 0.95 * best) return 1;
  if (cand > 1.01 * best) return 0;
  return -1;
}

// Compares R first, then S, and the objective only when both leave it open. The objective must
// gain a margin: minimizing with sense 1, b.N = 100 and K = 1, c.N has to fall below 94.
int slp_grid_better(TSLPprob p, const grid_triple &b, const grid_triple &c) {
  double T = slp_dc(p, GR_VALIDATIONTARGET_R), K = slp_dc(p, GR_VALIDATIONTARGET_K);
  double s = slp_dc(p, GR_OBJSENSE);
  // A best point within the target is not given up for one outside it, whatever its objective.
  if (b.R <= T && c.R > T) return 0;
  int d = figure_decides(b.R, c.R, T);
  if (d < 0) d = figure_decides(b.S, c.S, T);
  if (d >= 0) return d;
  return s * c.N < 0.95 * s * b.N - K ? 1 : 0;
}

// The extra element lets callers index from 1 to n. Each vector is counted here and has to go back
// through slp_grid_free_vector, which takes it off the count.
double *slp_grid_vector(TSLPprob p, int n) {
  double *v = (double *)slp_calloc((size_t)n + 1, sizeof(double));
  if (!v) {
    slp_report(p, 12005);
    return nullptr;
  }
  slp_count_alloc(p);
  return v;
}

void slp_grid_free_vector(TSLPprob p, double *v) {
  if (!v) return;
  slp_count_free(p);
  free(v);
}

// A failure can leave the optimizer problem behind in c, so callers run slp_grid_copy_destroy even
// when this returns an error.
int slp_grid_copy_create(TSLPprob p, grid_copy *c, const char *name) {
  if (int rc = slp_trns(p, TRNScreateprob(&c->o))) {
    c->o = nullptr;
    return rc;
  }
  if (int rc = slp_createprob(&c->p, &c->o)) {
    c->p = nullptr;
    return rc;
  }
  return slp_copyprob_ex(c->p, p, name, 0);
}

// The time limit that slp_grid_time_check put into the copy has to be saved across this call, or
// the check run after it.
int slp_grid_copy_refresh(TSLPprob p, grid_copy *c) {
  return slp_copyprob_ex(c->p, p, "Enumerative grid heuristic", 2);
}

int slp_grid_copy_destroy(TSLPprob p, grid_copy *c, int rc) {
  if (c->p) rc = slp_destroyprob(c->p);
  c->p = nullptr;
  if (c->o) rc = slp_trns(p, TRNSdestroyprob(c->o));
  c->o = nullptr;
  return rc;
}

int slp_grid_silent_validate(TSLPprob p) {
  int log = slp_ic(p, GR_LOG);
  slp_ic(p, GR_LOG) = -1;
  int rc = slp_validate(p);
  slp_ic(p, GR_LOG) = log;
  return rc;
}

// Once a winner exists, a later search has to beat it and not just its own starting point. Without
// one the figures come from p, which must have been validated just before.
grid_triple slp_grid_initial_triple(TSLPprob p, const grid_winner *w) {
  return slp_grid_triple_of(w->p ? w->p : p);
}

double slp_grid_elapsed(TSLPprob p) {
  return slp_now() - dattr(p, TSLP_CLOCKSTART) - dattr(p, GR_XTIME);
}

// A negative limit stops the search as soon as it has run out; a positive one waits until there is
// a solved winner. With M = 60, 70 seconds gone and no winner, r is -10 and the copy gets a limit
// of 10.
int slp_grid_time_check(TSLPprob p, grid_copy *c, const grid_winner *w) {
  int M = slp_ic(p, GR_MAXTIME);
  if (M == 0) return 0;
  double r = std::abs(M) - slp_grid_elapsed(p);
  if (r < 0 && (M < 0 || (w->p && solved(w->p)))) {
    slp_ia(p, GR_STOPSTATUS) = 1;
    // The winner is marked too, because copying it back into the main problem would otherwise
    // overwrite the stop status there.
    if (w->p) slp_ia(w->p, GR_STOPSTATUS) = 1;
    return 1;
  }
  double whole = std::trunc(std::fabs(r));
  // The cap comes before the cast, since converting a double beyond the int range is undefined.
  int limit = whole < 2147483647.0 ? (int)whole : 2147483647;
  slp_ic(c->p, GR_MAXTIME) = M > 0 ? limit : -limit;
  return 0;
}

/* The copy prints nothing unless the main problem logs at level 5. */
static int silence(TSLPprob p, grid_copy *c) {
  if (slp_ic(p, GR_LOG) >= 5) return 0;
  slp_ic(c->p, GR_LOG) = -1;
  return slp_trns(p, TRNSsetintcontrol(c->o, GR_TRNS_OUTPUTLOG, 4));
}

/* The copy's grid columns get the main problem's bounds back, which the
 * last evaluation fixed: without a bound snapshot of the construction
 * they are the bounds a snap clamps into. */
static int unfix(TSLPprob p, grid_copy *c, int var) {
  double b[2];
  slp_grid_var_bounds(p, var, &b[0], &b[1]);
  int col = slp_items<slp_var>(c->p, A_VARS)[var].col - 1, cols[2] = {col, col};
  char t[2] = {'L', 'U'};
  return slp_trns(p, TRNSchgbounds(c->o, 2, cols, t, b));
}

// For each position the order is unfix, set, snap: the snap clamps into the bounds and then fixes
// the column at the result. The columns stay fixed afterwards, so a solve of this same copy moves
// only the other columns. Neither x nor the main problem's grid values change; the caller stores
// an accepted point.
int slp_grid_evaluate(TSLPprob p, grid_copy *c, const std::vector<int> &pos, const double *x,
                      grid_triple *q) {
  slp_ic(c->p, GR_HEURSTRATEGY) = 0;
  for (size_t k = 1; k <= pos.size(); ++k) {
    if (int rc = unfix(p, c, pos[k - 1])) return rc;
    slp_grid_set_value(c->p, pos[k - 1], x[k]);
    if (int rc = slp_grid_snap_variable(c->p, pos[k - 1], 1)) return rc;
  }
  if (int rc = silence(p, c)) return rc;
  if (int rc = slp_validate(c->p)) return rc;
  *q = slp_grid_triple_of(c->p);
  return 0;
}

int slp_grid_solve(TSLPprob p, TSLPprob copy, const char *flags, bool *ok) {
  /* a copy never runs grid heuristics of its own: its solve would start
   * the same searches on further copies without end */
  slp_ic(copy, GR_HEURSTRATEGY) = 0;
  int rc = slp_dc(p, GR_OBJSENSE) > 0 ? slp_minim(copy, flags) : slp_maxim(copy, flags);
  slp_add_userfunc_calls(copy, p);
  *ok = solved(copy);
  return rc;
}

// The winner is created on first use and overwritten later. It holds its own copy, so it outlives
// the search's working copy; slp_grid_heuristics destroys it.
int slp_grid_keep_winner(TSLPprob p, grid_winner *w, TSLPprob solved_copy) {
  if (!w->p) {
    if (int rc = slp_trns(p, TRNScreateprob(&w->o))) {
      w->o = nullptr;
      return rc;
    }
    if (int rc = slp_createprob(&w->p, &w->o)) {
      w->p = nullptr;
      return rc;
    }
  }
  return slp_copyprob_ex(w->p, solved_copy, "Winner", 2);
}

static double error_cost(TSLPprob p) {
  return std::max(slp_dc(p, GR_ERRORCOST), dattr(p, GR_CURRENTERRORCOST));
}

static void print_line(TSLPprob p, const slp_iterlog_entry &e) {
  if (slp_ic(p, GR_LOG) < 0) return;
  slp_print_iterlog_line(p, &e, 0);
}

static slp_iterlog_entry report_record(TSLPprob p) {
  slp_iterlog_entry e;
  memset(&e, 0, sizeof e);
  e.validR = e.kkt = -1.0;
  e.time = slp_grid_elapsed(p);
  return e;
}

void slp_grid_report_improvement(TSLPprob p, const grid_triple &q) {
  slp_iterlog_entry e = report_record(p);
  e.lpstatus = 0;
  e.netobj = q.N;
  e.errorsum = q.S;
  e.errorcost = q.S * error_cost(p);
  e.unconverged = e.extended = -1;
  print_line(p, e);
}

void slp_grid_report_winner(TSLPprob p, TSLPprob w, bool always_converged) {
  slp_iterlog_entry e = report_record(p);
  e.lpstatus = always_converged ? 1 : slp_ia(w, GR_NLPSTATUS);
  e.netobj = slp_dc(w, GR_OBJVAL);
  e.errorsum = 2 * dattr(w, GR_PENALTYDELTATOTAL);
  e.errorcost = e.errorsum * error_cost(p);
  bool converged = e.lpstatus == 1;
  e.unconverged = converged ? slp_ia(p, GR_UNCONVERGED) : -1;
  e.extended = converged ? slp_ia(p, GR_SBXCONVERGED) : -1;
  print_line(p, e);
}

// With step 1, a size of 4 goes to 2, then 1, then 0, and the third call returns false. Both
// searches start every position at four steps, so all positions run out in the same call.
bool slp_grid_shrink(TSLPprob p, const std::vector<int> &pos, double *m) {
  bool moving = false;
  for (size_t k = 1; k <= pos.size(); ++k) {
    double s = slp_grid_step(p, pos[k - 1]);
    double next = std::fabs(m[k] * 0.5);
    slp_deltatype_round_step(p, pos[k - 1], &next);
    // Rounding up to whole steps turns half of 1 back into 1, so a size that did not change loses
    // one step.
    if (std::fabs(next - m[k]) < 1e-10) next -= s;
    // Tests the old size, so it has to come before the assignment below.
    if (m[k] * 0.5 >= s) moving = true;
    m[k] = next;
  }
  return moving;
}
