/* grid_driver.cpp: the grid heuristics' driver, its full enumeration of
 * the grid points between the limits, and the candidate solves of the
 * current grid point. The driver runs the searches that TSLP_GRIDHEURSELECT
 * selects, keeps one winner for all of them and copies it back into the
 * main problem at the end. */
#include "grid.h"
#include "userfunc/userfunc.h"
#include "validate/validate.h"

namespace {

struct enumeration {
  TSLPprob p = nullptr;
  grid_winner *w = nullptr;
  const char *flags = nullptr;
  std::vector<int> pos;
  int n = 0;
  double *c = nullptr, *lo = nullptr, *hi = nullptr;
  grid_copy copy;
  grid_triple best{};
};

/* The next grid point in odometer order, position 1 fastest. */
bool advance(enumeration &E) {
  for (int k = 1; k <= E.n; ++k) {
    double s = slp_grid_step(E.p, E.pos[(size_t)k - 1]);
    if (E.c[k] + s <= E.hi[k] + 1e-8) {
      E.c[k] += s;
      for (int j = 1; j < k; ++j) E.c[j] = E.lo[j];
      return true;
    }
  }
  return false;
}

/* Steps 3 and 4 for one grid point. The solved copy is held against the
 * best triple as it stood before this point's own validation: where the
 * validation already gives the point's objective (the objective transfer
 * row is known, and no continuous column moves in the solve), the solve
 * equals that validation, and a comparison with it would never keep the
 * point that the enumeration has just found best. */
int judge_point(enumeration &E, const grid_triple &q) {
  const grid_triple before = E.best;
  if (slp_grid_better(E.p, E.best, q)) {
    E.best = q;
    slp_grid_report_improvement(E.p, q);
    for (int k = 1; k <= E.n; ++k) slp_grid_set_value(E.p, E.pos[(size_t)k - 1], E.c[k]);
  }
  bool ok = false;
  if (int rc = slp_grid_solve(E.p, E.copy.p, E.flags, &ok)) return rc;
  if (!ok) return 0;
  if (int rc = slp_validate(E.copy.p)) return rc;
  grid_triple s = slp_grid_triple_of(E.copy.p);
  double sense = slp_dc(E.copy.p, GR_OBJSENSE);
  if (!(sense * s.N < sense * before.N - 1e-8)) return 0;
  E.best = s;
  if (int rc = slp_grid_keep_winner(E.p, E.w, E.copy.p)) return rc;
  slp_grid_report_winner(E.p, E.w->p, false);
  return 0;
}

int enumerate_points(enumeration &E) {
  slp_grid_limits(E.p, E.pos, E.lo, E.hi);
  for (int k = 1; k <= E.n; ++k) E.c[k] = E.lo[k];
  if (int rc = slp_grid_silent_validate(E.p)) return rc;
  E.best = slp_grid_initial_triple(E.p, E.w);
  do {
    if (int rc = slp_grid_copy_refresh(E.p, &E.copy)) return rc;
    if (slp_grid_time_check(E.p, &E.copy, E.w)) return 0;
    grid_triple q;
    if (int rc = slp_grid_evaluate(E.p, &E.copy, E.pos, E.c, &q)) return rc;
    if (int rc = judge_point(E, q)) return rc;
  } while (advance(E));
  return 0;
}

/* The candidate solve after its copy exists. */
int solve_current_point(TSLPprob p, int snapmode, grid_winner *w, const char *flags,
                        grid_copy *c) {
  if (int rc = slp_grid_silent_validate(p)) return rc;
  if (int rc = slp_grid_copy_refresh(p, c)) return rc;
  slp_ic(c->p, GR_HEURSTRATEGY) = 0;
  for (int v : slp_grid_positions(c->p))
    if (int rc = slp_grid_snap_variable(c->p, v, snapmode == 1 ? 1 : 0)) return rc;
  if (slp_ic(p, GR_LOG) < 5) {
    slp_ic(c->p, GR_LOG) = -1;
    if (int rc = slp_trns(p, TRNSsetintcontrol(c->o, GR_TRNS_OUTPUTLOG, 4))) return rc;
  }
  bool ok = false;
  if (int rc = slp_grid_solve(p, c->p, flags, &ok)) return rc;
  if (int rc = slp_validate(c->p)) return rc;
  if (!ok) return 0;
  if (w->p && slp_dc(w->p, GR_OBJSENSE) * slp_dc(w->p, GR_OBJVAL) <
                  slp_dc(c->p, GR_OBJSENSE) * slp_dc(c->p, GR_OBJVAL))
    return 0;
  if (int rc = slp_grid_keep_winner(p, w, c->p)) return rc;
  slp_grid_report_winner(p, w->p, false);
  return 0;
}

/* The main problem becomes a copy of the winner but for its callbacks,
 * its log level and the start time of its solve. */
int copy_back(TSLPprob p, grid_winner *w) {
  double xtime = p->da[GR_XTIME - SLP_DA0];
  int log = slp_ic(p, GR_LOG);
  slp_add_userfunc_calls(p, w->p);
  int rc = slp_copyprob_ex(p, w->p, "Winner", 2);
  slp_ic(p, GR_LOG) = log;
  p->da[GR_XTIME - SLP_DA0] = xtime;
  return rc;
}

void start_at_initial_values(TSLPprob p) {
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  for (int k : slp_grid_positions(p))
    if (v[k].flags & 0x4) slp_grid_set_value(p, k, v[k].iv);
}

int run_searches(TSLPprob p, grid_winner *w, const char *flags) {
  int select = slp_ic(p, GR_GRIDHEURSELECT);
  const uint32_t seed = 1234;
  int rc = 0;
  if (!rc && (select & 2)) rc = slp_grid_cyclic_search(p, w, 0, flags);
  if (!rc && (select & 4)) rc = slp_grid_enumerate(p, seed, w, 0.5, 0.01, 0.5, 0, flags);
  if (!rc) rc = slp_grid_solve_candidate(p, 0, w, flags);
  if (!rc) rc = slp_grid_solve_candidate(p, 1, w, flags);
  if (!rc && (select & 1)) rc = slp_grid_full_enumeration(p, w, flags);
  if (!rc && (select & 2)) rc = slp_grid_cyclic_search(p, w, 1, flags);
  if (!rc && (select & 4)) rc = slp_grid_enumerate(p, seed, w, 0.5, 0.01, 0.5, 1, flags);
  return rc;
}

}  // namespace

int slp_grid_full_enumeration(TSLPprob p, grid_winner *w, const char *flags) {
  enumeration E;
  E.p = p, E.w = w, E.flags = flags, E.pos = slp_grid_positions(p);
  E.n = (int)E.pos.size();
  if (E.n == 0) return 0;
  int rc = 0;
  if (!(E.c = slp_grid_vector(p, E.n)) || !(E.lo = slp_grid_vector(p, E.n)) ||
      !(E.hi = slp_grid_vector(p, E.n)))
    rc = -1;
  if (!rc) {
    rc = slp_grid_copy_create(p, &E.copy, "Enumerative grid heuristic");
    if (!rc) rc = enumerate_points(E);
    rc = slp_grid_copy_destroy(p, &E.copy, rc);
  }
  for (double *v : {E.c, E.lo, E.hi}) slp_grid_free_vector(p, v);
  return rc;
}

int slp_grid_solve_candidate(TSLPprob p, int snapmode, grid_winner *w, const char *flags) {
  if (slp_ia(p, GR_INTEGERDELTAS) == 0) return 0;
  grid_copy c;
  int rc = slp_grid_copy_create(p, &c, "Cyclic coordinate grid search");
  if (!rc) rc = solve_current_point(p, snapmode, w, flags, &c);
  return slp_grid_copy_destroy(p, &c, rc);
}

int slp_grid_heuristics(TSLPprob p, const char *flags) {
  if (int rc = slp_check_problem(p)) return rc;
  grid_winner w;
  int rc = 0;
  if (slp_ia(p, GR_INTEGERDELTAS) != 0 && slp_ic(p, GR_GRIDHEURSELECT) != 0 &&
      !slp_grid_positions(p).empty()) {
    ts_printf(p, "1\nStarting grid heuristics");
    slp_print_iterlog_header(p);
    start_at_initial_values(p);
    rc = run_searches(p, &w, flags);
    if (!rc && w.p) {
      rc = copy_back(p, &w);
      if (!rc) ts_printf(p, "1\nGrid heuristics stop");
    }
  }
  /* a failure to destroy the winner is the result; an earlier failure
   * stays the result when the winner is destroyed cleanly */
  int drc = 0;
  if (w.p) drc = slp_destroyprob(w.p);
  if (w.o) drc = slp_trns(p, TRNSdestroyprob(w.o));
  if (drc) rc = drc;
  if (slp_ia(p, GR_STOPSTATUS) == 1) ts_printf(p, "1*** Time limit reached ***");
  return rc;
}
