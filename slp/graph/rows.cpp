/* rows.cpp: propagation through a row node. The row's activity is its
 * child expression plus the linear coefficients and quadratic terms that
 * stay in the optimizer problem; the handler reads those each time and
 * narrows the row from the activity, the child from the row and the row's
 * columns from the row. Columns without a node (augmentation columns)
 * count as unbounded and are never narrowed. */
#include "handler.h"

#include <cstdlib>

namespace slpg {

namespace {

/* Grows the three work arrays of the container to n entries. */
int work_room(slpg_problem *p, int n) {
  slp_etrn_trees *t = p->trees;
  if (n <= t->work_n) return 0;
  // Each pointer is stored as soon as its array has grown, because realloc may have released the
  // old block. If a later array fails, work_n keeps its old value, which all three arrays still
  // satisfy.
  int *a = (int *)realloc(t->work_cols, sizeof(int) * (size_t)n);
  if (a) t->work_cols = a;
  int *b = a ? (int *)realloc(t->work_cols2, sizeof(int) * (size_t)n) : nullptr;
  if (b) t->work_cols2 = b;
  double *c = b ? (double *)realloc(t->work_vals, sizeof(double) * (size_t)n) : nullptr;
  if (c) t->work_vals = c;
  if (!c) {
    slpg_nomem(p);
    return -1;
  }
  t->work_n = n;
  return 0;
}

slp_etrn *column_node(slpg_problem *p, int col) {
  slp_etrn_trees *t = p->trees;
  return col >= 0 && col < t->ncols ? t->nodes[col] : nullptr;
}

void column_interval(slpg_problem *p, int col, double *l, double *u) {
  slp_etrn *c = column_node(p, col);
  *l = c ? c->lb : -SLPG_INF;
  *u = c ? c->ub : SLPG_INF;
}

int read_row(slpg_problem *p, int row, int *count) {
  slpg_host *h = p->host;
  *count = 0;
  if (!h->getrowcoefs) return 0;
  int n = 0;
  // The first call passes no arrays and only asks for the number of coefficients; the second
  // fetches them into arrays known to be large enough.
  if (int rc = h->getrowcoefs(h->ctx, row, nullptr, nullptr, 0, &n)) return rc;
  if (int rc = work_room(p, n > p->trees->ncols ? n : p->trees->ncols)) return rc;
  if (n == 0) return 0;
  return h->getrowcoefs(h->ctx, row, p->trees->work_cols, p->trees->work_vals, n, count);
}

// Bounds of the linear and quadratic parts. Infinite linear terms are left out of linLo and linUp
// and recorded in infLo and infUp: -1 means none, a value from 0 up is the position of the single
// one, and -2 means several.
struct sums {
  double linLo = 0, linUp = 0, quadLo = 0, quadUp = 0;
  int infLo = -1, infUp = -1;
};

// The first infinite term stores its position, the second turns it into -2, and further ones leave
// it there.
void mark(int *inf, int pos) { *inf = *inf == -1 ? pos : -2; }

void linear_sums(slpg_problem *p, int n, sums &s) {
  slp_etrn_trees *t = p->trees;
  for (int j = n - 1; j >= 0; --j) {
    double a = t->work_vals[j];
    if (a == 0) continue;
    double l, u;
    // A negative coefficient swaps the ends: -2x with x in [1, 3] adds -6 to the lower sum and -2
    // to the upper.
    column_interval(p, t->work_cols[j], &l, &u);
    if (l <= -SLPG_BIG) mark(a > 0 ? &s.infLo : &s.infUp, j);
    else if (a > 0) s.linLo += a * l;
    else s.linUp += a * l;
    if (u >= SLPG_BIG) mark(a < 0 ? &s.infLo : &s.infUp, j);
    else if (a < 0) s.linLo += a * u;
    else s.linUp += a * u;
    // With several infinite terms on both sides neither sum can be used any more, so it does not
    // matter that they are incomplete.
    if (s.infLo == -2 && s.infUp == -2) return;
  }
}

int quad_sums(slpg_problem *p, int row, sums &s) {
  slpg_host *h = p->host;
  if (!h->getrowquad) return 0;
  int n = 0;
  if (int rc = h->getrowquad(h->ctx, row, nullptr, nullptr, nullptr, 0, &n)) return rc;
  if (n == 0) return 0;
  if (int rc = work_room(p, n)) return rc;
  slp_etrn_trees *t = p->trees;
  if (int rc = h->getrowquad(h->ctx, row, t->work_cols, t->work_cols2, t->work_vals, n, &n))
    return rc;
  for (int k = n - 1; k >= 0; --k) {
    int c1 = t->work_cols[k], c2 = t->work_cols2[k];
    // An off-diagonal pair is listed once but stands for two symmetric entries, so its coefficient
    // counts twice: a value of 1.5 for columns 1 and 2 contributes 3 times their product.
    double qv = t->work_vals[k], w = c1 == c2 ? qv : 2 * qv;
    double l1, u1, l2, u2, pl, pu;
    column_interval(p, c1, &l1, &u1);
    column_interval(p, c2, &l2, &u2);
    slp_interval_product(l1, u1, l2, u2, &pl, &pu);
    if (qv > 0) {
      // An infinite end is sticky: once quadLo or quadUp has become infinite, later finite terms
      // cannot make it finite again.
      s.quadLo = pl < -SLPG_BIG || s.quadLo <= -SLPG_BIG ? -SLPG_INF : s.quadLo + w * pl;
      s.quadUp = pu > SLPG_BIG || s.quadUp >= SLPG_BIG ? SLPG_INF : s.quadUp + w * pu;
    } else if (qv < 0) {
      s.quadUp = pl < -SLPG_BIG || s.quadUp >= SLPG_BIG ? SLPG_INF : s.quadUp + w * pl;
      s.quadLo = pu > SLPG_BIG || s.quadLo <= -SLPG_BIG ? -SLPG_INF : s.quadLo + w * pu;
    } else if (pl < -SLPG_BIG || pu > SLPG_BIG) {
      s.quadUp = SLPG_INF;
    }
    if (s.quadLo < -SLPG_BIG && s.quadUp > SLPG_BIG) break;
  }
  return 0;
}

}  // namespace

int slp_etrn_row_up(slpg_problem *p, slp_etrn *R, slp_queue *q, int *status) {
  slpg_host *h = p->host;
  int row = R->index - 1, n = 0, st = 0;
  auto fin = [&](int rc) {
    if (status) *status = st;
    return rc;
  };
  if (int rc = read_row(p, row, &n)) return fin(rc);
  sums s;
  linear_sums(p, n, s);
  /* The quadratic part enters every bound below that uses it, also those
   * of step 8 with one unbounded linear term, so it is read whenever any
   * side of the linear sums is usable. */
  if (s.infLo != -2 || s.infUp != -2)
    if (int rc = quad_sums(p, row, s)) return fin(rc);
  slp_etrn *E = R->children[0];
  double EL = E->lb, EU = E->ub;
  // The row's lower bound rises to the activity's only if every part is finite. With the child in
  // [1, 5] and a linear part in [0, 6], the row lies in [1, 11], so an upper bound of 20 drops to
  // 11.
  if (EL > -SLPG_BIG && s.infLo == -1 && s.quadLo > -SLPG_BIG && EL + s.linLo + s.quadLo > R->lb + 1e-6)
    R->lb = EL + s.linLo + s.quadLo;
  if (EU < SLPG_BIG && s.infUp == -1 && s.quadUp < SLPG_BIG && EU + s.linUp + s.quadUp < R->ub - 1e-6)
    R->ub = EU + s.linUp + s.quadUp;
  if (slp_etrn_crosses(p->trees, R->lb, R->ub)) {
    st = -1;
    return fin(0);
  }
  double RL = R->lb, RU = R->ub;
  int s1 = 0, s2 = 0;
  bool changed = false;
  if (RL > -SLPG_BIG && s.infUp == -1 && s.quadUp < SLPG_BIG) {
    // The child must supply what the other parts cannot: if the row needs at least 10 and the
    // linear part reaches at most 6, the child is at least 4.
    if (int rc = slp_etrn_tighten(p, E, R, END_LOWER, DIR_DOWN, &s1, RL - s.linUp - s.quadUp, q))
      return fin(rc);
    if (s1 == -1) { st = -1; return fin(0); }
    changed = changed || s1 == 1;
  }
  if (RU < SLPG_BIG && s.infLo == -1 && s.quadLo > -SLPG_BIG) {
    if (int rc = slp_etrn_tighten(p, E, R, END_UPPER, DIR_DOWN, &s2, RU - s.linLo - s.quadLo, q))
      return fin(rc);
    if (s2 == -1) { st = -1; return fin(0); }
    changed = changed || s2 == 1;
  }
  // One infinite linear term is tolerated, since the column that causes it can still be bounded
  // from the finite rest. Two would leave nothing to solve for.
  bool fromU = s.infLo != -2 && s.quadLo > -SLPG_BIG && RU < SLPG_BIG;
  bool fromL = s.infUp != -2 && s.quadUp < SLPG_BIG && RL > -SLPG_BIG;
  if (fromU || fromL) {
    // quad_sums uses the same work arrays and may have overwritten the linear coefficients, so
    // they are read again. The positions must match those stored in infLo and infUp.
    if (int rc = read_row(p, row, &n)) return fin(rc);
    slp_etrn_trees *t = p->trees;
    int objcol = slpg_int(p, G_OBJTRANSFERCOL);
    for (int j = n - 1; j >= 0; --j) {
      double a = t->work_vals[j];
      int col = t->work_cols[j];
      if (a == 0 || col + 1 == objcol) continue;
      slp_etrn *x = column_node(p, col);
      if (!x) continue;
      // Copies of the ends that went into the sums. The first block below may narrow x, and the
      // second must still take out the old contribution, not the new one.
      double lj = x->lb, uj = x->ub;
      if ((s.infLo == -1 || s.infLo == j) && RU < SLPG_BIG && s.quadLo > -SLPG_BIG && EL > -SLPG_BIG) {
        // Takes the column's own share out of the sum; if it is the single infinite term, it was
        // never added. For 2x + 3y <= 12 with x in [0, 10], y in [1, 4] and the rest zero, linLo
        // is 3. Then x gets (12 - 3) / 2 = 4.5, and y gets (12 - 3 + 3) / 3 = 4.
        double own = s.infLo == -1 ? (a > 0 ? a * lj : a * uj) : 0;
        double v = (RU - s.linLo + own - s.quadLo - EL) / a;
        int rc;
        if (a > 0) {
          // A result that misses the opposite end by at most 1e-6 is moved onto it, so that
          // rounding fixes the column instead of producing an empty range.
          if (lj - 1e-6 <= v && v < lj) v = lj;
          rc = slp_etrn_tighten(p, x, R, END_UPPER, DIR_DOWN, &s2, v, q);
        } else {
          if (uj < v && v <= uj + 1e-6) v = uj;
          rc = slp_etrn_tighten(p, x, R, END_LOWER, DIR_DOWN, &s1, v, q);
        }
        if (rc) return fin(rc);
      }
      if ((s.infUp == -1 || s.infUp == j) && RL > -SLPG_BIG && s.quadUp < SLPG_BIG && EU < SLPG_BIG) {
        double own = s.infUp == -1 ? (a > 0 ? a * uj : a * lj) : 0;
        double v = (RL - s.linUp + own - s.quadUp - EU) / a;
        int rc;
        if (a > 0) {
          // Uses the live bound, not uj, because the block above may just have lowered it.
          if (x->ub < v && v <= x->ub + 1e-6) v = x->ub;
          rc = slp_etrn_tighten(p, x, R, END_LOWER, DIR_DOWN, &s1, v, q);
        } else {
          if (x->lb - 1e-6 <= v && v < x->lb) v = x->lb;
          rc = slp_etrn_tighten(p, x, R, END_UPPER, DIR_DOWN, &s2, v, q);
        }
        if (rc) return fin(rc);
      }
      // Checked after both blocks, so a contradiction found on one column ends the scan before the
      // next column is touched.
      if (s1 == -1 || s2 == -1) {
        st = -1;
        return fin(0);
      }
    }
  }
  (void)h;
  st = (s1 || s2 || changed) ? 1 : 0;
  return fin(0);
}

}  // namespace slpg
