/* grid_random.cpp: the randomized grid search. Passes of the cyclic
 * coordinate moves at falling temperatures: a worse point is accepted
 * with a probability of the temperature, and a move may be enlarged at
 * random; the best point that validation found is kept and set at the
 * end. In mode 1 every new best point is also solved and the best solved
 * copy kept as the winner. */
#include "grid.h"
#include "multistart/multistart.h"

#include <cmath>

namespace {

struct annealing {
  TSLPprob p = nullptr;
  grid_winner *w = nullptr;
  int mode = 0;
  const char *flags = nullptr;
  std::vector<int> pos;
  uint32_t state = 0;
  int n = 0;
  double *X = nullptr, *P = nullptr, *m = nullptr, *lo = nullptr, *hi = nullptr;
  grid_copy c;
  grid_triple B{}, A{};
  int d = 1, H = 1;
  double bestobj = 1e20, tau = 0;
};

bool fits(const annealing &S, int H, double value) {
  return S.d > 0 ? value <= S.hi[H] + 1e-8 : value >= S.lo[H] - 1e-8;
}
double step(const annealing &S, int k) { return slp_grid_step(S.p, S.pos[(size_t)k - 1]); }

void set_main_values(annealing &S, const double *x) {
  for (int k = 1; k <= S.n; ++k) slp_grid_set_value(S.p, S.pos[(size_t)k - 1], x[k]);
}
void take_main_values(annealing &S, double *x) {
  for (int k = 1; k <= S.n; ++k) x[k] = slp_grid_value(S.p, S.pos[(size_t)k - 1]);
}

/* Mode 1: the new best point solved; q becomes the solved copy's triple. */
int solve_best(annealing &S, grid_triple *q) {
  int maxtime = slp_ic(S.c.p, GR_MAXTIME);
  if (int rc = slp_grid_copy_refresh(S.p, &S.c)) return rc;
  slp_ic(S.c.p, GR_MAXTIME) = maxtime;
  bool ok = false;
  if (int rc = slp_grid_solve(S.p, S.c.p, S.flags, &ok)) return rc;
  double obj = slp_dc(S.c.p, GR_OBJSENSE) * slp_dc(S.c.p, GR_OBJVAL);
  if (ok && S.bestobj >= obj) {
    S.bestobj = obj;
    if (int rc = slp_grid_keep_winner(S.p, S.w, S.c.p)) return rc;
    slp_grid_report_winner(S.p, S.w->p, true);
  }
  *q = slp_grid_triple_of(S.c.p);
  return 0;
}

/* Step 6 at position H: the move, enlarged at random. */
void random_move(annealing &S) {
  double mu = S.m[S.H];
  if (S.tau >= slp_ms_draw(&S.state)) {
    double u2 = slp_ms_draw(&S.state);
    mu = S.m[S.H] + S.m[S.H] * (u2 * 10 * S.tau);
  }
  slp_deltatype_round_step(S.p, S.pos[(size_t)S.H - 1], &mu);
  double to = S.X[S.H] + S.d * mu;
  if (!fits(S, S.H, to)) to = S.X[S.H] + S.d * (mu - S.m[S.H]);
  S.X[S.H] = to;
}

/* Step 6: true with a move made; false when the pass ends. */
bool scan(annealing &S) {
  for (;;) {
    for (; S.H <= S.n; ++S.H)
      if (S.m[S.H] >= step(S, S.H) && fits(S, S.H, S.X[S.H] + S.d * S.m[S.H])) {
        random_move(S);
        return true;
      }
    if (!slp_grid_shrink(S.p, S.pos, S.m)) return false;
    S.H = 1;
  }
}

/* Steps 4 and 5 for the candidate q: true to evaluate the plain move now. */
int judge(annealing &S, grid_triple q, bool *again) {
  *again = false;
  if (slp_grid_better(S.p, S.B, q)) {
    S.B = q;
    slp_grid_report_improvement(S.p, q);
    for (int k = 1; k <= S.n; ++k) S.P[k] = S.X[k];
    if (S.mode == 1)
      if (int rc = solve_best(S, &q)) return rc;
  }
  if (slp_grid_better(S.p, S.A, q)) {
    S.A = q;
    set_main_values(S, S.X);
    double to = S.X[S.H] + S.d * S.m[S.H];
    if (fits(S, S.H, to)) {
      S.X[S.H] = to;
      *again = true;
      return 0;
    }
    S.d = 1, ++S.H;
  } else if (S.tau >= slp_ms_draw(&S.state)) {
    S.A = q;
    set_main_values(S, S.X);
    S.d = 1, ++S.H;
  } else {
    take_main_values(S, S.X);
    if (S.d == 1) S.d = -1;
    else S.d = 1, ++S.H;
  }
  return 0;
}

/* One pass at the current temperature; *stop when the time is up. */
int pass(annealing &S, bool *stop) {
  for (int k = 1; k <= S.n; ++k) S.m[k] = 4 * step(S, k);
  S.H = 1, S.d = 1;
  for (;;) {
    if ((*stop = slp_grid_time_check(S.p, &S.c, S.w) != 0)) return 0;
    grid_triple q;
    if (int rc = slp_grid_evaluate(S.p, &S.c, S.pos, S.X, &q)) return rc;
    bool again = false;
    if (int rc = judge(S, q, &again)) return rc;
    if (!again && !scan(S)) return 0;
  }
}

int start_and_search(annealing &S, double t0, double tmin, double cooling) {
  for (int k = 1; k <= S.n; ++k) S.X[k] = S.P[k] = slp_grid_value(S.p, S.pos[(size_t)k - 1]);
  slp_grid_limits(S.p, S.pos, S.lo, S.hi);
  if (int rc = slp_grid_silent_validate(S.p)) return rc;
  S.B = S.A = slp_grid_initial_triple(S.p, S.w);
  for (S.tau = t0; S.tau >= tmin; S.tau *= cooling) {
    bool stop = false;
    if (int rc = pass(S, &stop)) return rc;
    if (stop || !(cooling > 0 && cooling < 1)) break;   /* a factor that never cools: one pass */
  }
  set_main_values(S, S.P);
  return 0;
}

int allocate(annealing &S) {
  double **v[] = {&S.X, &S.P, &S.m, &S.lo, &S.hi};
  for (double **q : v)
    if (!(*q = slp_grid_vector(S.p, S.n))) return -1;
  return 0;
}

}  // namespace

int slp_grid_enumerate(TSLPprob p, uint32_t seed, grid_winner *w, double t0, double tmin,
                       double cooling, int mode, const char *flags) {
  annealing S;
  S.p = p, S.w = w, S.mode = mode, S.flags = flags, S.pos = slp_grid_positions(p), S.state = seed;
  S.n = (int)S.pos.size();
  if (S.n == 0) return 0;
  int rc = allocate(S);
  if (!rc) {
    rc = slp_grid_copy_create(p, &S.c, "Enumerative grid heuristic");
    if (!rc) rc = start_and_search(S, t0, tmin, cooling);
    rc = slp_grid_copy_destroy(p, &S.c, rc);
  }
  for (double *v : {S.X, S.P, S.m, S.lo, S.hi}) slp_grid_free_vector(p, v);
  return rc;
}
