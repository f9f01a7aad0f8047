/* grid_cyclic.cpp: the cyclic coordinate search over the grid variables.
 * From the current grid point it moves one position at a time by its
 * move size, first up, then down, keeps every move that validation finds
 * better, and halves the move sizes (to whole steps) once no position can
 * move; in mode 1 every accepted point is also solved and the best solved
 * copy kept as the winner. */
#include "grid.h"

#include <cmath>

namespace {

struct cyclic {
  TSLPprob p = nullptr;
  grid_winner *w = nullptr;
  int mode = 0;
  const char *flags = nullptr;
  std::vector<int> pos;
  int n = 0;
  double *x = nullptr, *m = nullptr, *lo = nullptr, *hi = nullptr;
  grid_copy c;
  grid_triple best{};
  int d = 1, H = 1;
  double bestobj = 1e20;
};

/* The move of position H in direction d stays within the limit it heads for. */
bool fits(const cyclic &S, int H, double value) {
  return S.d > 0 ? value <= S.hi[H] + 1e-8 : value >= S.lo[H] - 1e-8;
}

void set_main_values(cyclic &S, const double *x) {
  for (int k = 1; k <= S.n; ++k) slp_grid_set_value(S.p, S.pos[(size_t)k - 1], x[k]);
}
void take_main_values(cyclic &S, double *x) {
  for (int k = 1; k <= S.n; ++k) x[k] = slp_grid_value(S.p, S.pos[(size_t)k - 1]);
}

/* Mode 1: the accepted point is solved from the main problem's state. */
int solve_accepted(cyclic &S) {
  int maxtime = slp_ic(S.c.p, GR_MAXTIME);
  if (int rc = slp_grid_copy_refresh(S.p, &S.c)) return rc;
  slp_ic(S.c.p, GR_MAXTIME) = maxtime;
  bool ok = false;
  if (int rc = slp_grid_solve(S.p, S.c.p, S.flags, &ok)) return rc;
  double obj = slp_dc(S.c.p, GR_OBJSENSE) * slp_dc(S.c.p, GR_OBJVAL);
  if (!ok || S.bestobj < obj) return 0;
  S.bestobj = obj;
  if (int rc = slp_grid_keep_winner(S.p, S.w, S.c.p)) return rc;
  slp_grid_report_winner(S.p, S.w->p, false);
  return 0;
}

/* Step 5: the next position that can move; false when the sizes stop. */
bool scan(cyclic &S) {
  for (;;) {
    for (; S.H <= S.n; ++S.H) {
      double to = S.x[S.H] + S.d * S.m[S.H];
      if (S.m[S.H] >= slp_grid_step(S.p, S.pos[(size_t)S.H - 1]) && fits(S, S.H, to)) {
        S.x[S.H] = to;
        return true;
      }
    }
    if (!slp_grid_shrink(S.p, S.pos, S.m)) return false;
    S.H = 1;
    return true;
  }
}

int search(cyclic &S) {
  for (;;) {
    if (slp_grid_time_check(S.p, &S.c, S.w)) return 0;
    grid_triple q;
    if (int rc = slp_grid_evaluate(S.p, &S.c, S.pos, S.x, &q)) return rc;
    if (slp_grid_better(S.p, S.best, q)) {
      slp_grid_report_improvement(S.p, q);
      S.best = q;
      set_main_values(S, S.x);
      if (S.mode == 1)
        if (int rc = solve_accepted(S)) return rc;
      double to = S.x[S.H] + S.d * S.m[S.H];
      if (fits(S, S.H, to)) {
        S.x[S.H] = to;
        continue;
      }
      S.d = 1, ++S.H;
    } else {
      take_main_values(S, S.x);
      if (S.d == 1) S.d = -1;
      else S.d = 1, ++S.H;
    }
    if (!scan(S)) return 0;
  }
}

int allocate(cyclic &S) {
  S.x = slp_grid_vector(S.p, S.n);
  if (S.x) S.m = slp_grid_vector(S.p, S.n);
  if (S.m) S.lo = slp_grid_vector(S.p, S.n);
  if (S.lo) S.hi = slp_grid_vector(S.p, S.n);
  return S.hi ? 0 : -1;
}

void release(cyclic &S) {
  for (double *v : {S.x, S.m, S.lo, S.hi}) slp_grid_free_vector(S.p, v);
}

int start_and_search(cyclic &S) {
  for (int k = 1; k <= S.n; ++k) {
    int v = S.pos[(size_t)k - 1];
    S.x[k] = slp_grid_value(S.p, v);
    S.m[k] = 4 * slp_grid_step(S.p, v);
  }
  slp_grid_limits(S.p, S.pos, S.lo, S.hi);
  if (int rc = slp_grid_silent_validate(S.p)) return rc;
  S.best = slp_grid_initial_triple(S.p, S.w);
  return search(S);
}

}  // namespace

int slp_grid_cyclic_search(TSLPprob p, grid_winner *w, int mode, const char *flags) {
  cyclic S;
  S.p = p, S.w = w, S.mode = mode, S.flags = flags, S.pos = slp_grid_positions(p);
  S.n = (int)S.pos.size();
  if (S.n == 0) return 0;
  int rc = allocate(S);
  if (!rc) {
    rc = slp_grid_copy_create(p, &S.c, "Cyclic coordinate grid search");
    if (!rc) rc = start_and_search(S);
    rc = slp_grid_copy_destroy(p, &S.c, rc);
  }
  release(S);
  return rc;
}
