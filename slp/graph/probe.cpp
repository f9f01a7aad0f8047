/* probe.cpp: bound probing. A column is restricted for a trial to a part
 * of its range next to one of its bounds and the graph propagated; when
 * the tried part proves infeasible, the bound moves to the end of it. Up
 * to four trials per side, chosen from the size and sign of the range. */
#include "graph.h"

#include <cmath>
#include <vector>

namespace slpg {

namespace {

// Tries to cut columns from either end by assuming a part of the range and letting propagation
// refute it. slp_probe_bounds loads the intervals, keeps a copy in slo and sup, and sends the
// columns one by one through prober::column, which calls side for each admitted end. The saved
// arrays hold what is proven so far, while the node bounds are scratch that a trial may spoil, so
// restore() has to run before bounds are read as facts again. After a column gains something, its
// consequences are propagated and saved as the starting point for the next column.
const double K = 0.03162277660168379;   /* sqrt(1e-3) */
const double TENTH = 0.09999999999999998;

/* v_i for the saved range [R, S] of a side, after compression of infinite
 * ends to +-5e19. */
double trial_value(int i, double R, double S) {
  // Geometric mean of the magnitudes, taken root by root so that the product of two huge ends is
  // never formed.
  auto gm = [](double a, double b) { return sqrt(fabs(a) * fabs(b)); };
  if (S >= 1e7) {
    if (R <= -1e7) { const double v[4] = {-1e7, -1e4, 0, 1e4}; return v[i]; }
    if (R < -0.01) { const double v[4] = {K * R, R * 1e4 / 1e7, 0, 1e4}; return v[i]; }
    if (R <= 0.01) {
      const double v[4] = {100, 1e4, 316227.7660168379, sqrt(1e7 * fabs(S))};
      return v[i];
    }
    if (R <= 1e7) {
      const double v[4] = {sqrt(fabs(R) * sqrt(1e7 * fabs(R))), sqrt(1e7 * fabs(R)), 1e7,
                           sqrt(1e7 * fabs(S))};
      return v[i];
    }
    const double v[4] = {sqrt(fabs(R) * gm(R, S)), gm(R, S), sqrt(fabs(S) * gm(R, S)),
                         pow(S, 0.9) * pow(R, TENTH)};
    return v[i];
  }
  // Both ends are negative here, and the values step from R toward S by magnitude: for [-10000,
  // -1] they are -1000, -100, -10 and about -2.5.
  auto neg_geo = [&](int k) {
    const double v[4] = {-sqrt(fabs(R) * gm(R, S)), -gm(R, S), -sqrt(fabs(S) * gm(R, S)),
                         -(pow(fabs(S), 0.9) * pow(fabs(R), TENTH))};
    return v[k];
  };
  if (R <= -1e7) {
    if (S > 0.01) { const double v[4] = {-1e7, -1e4, 0, K * S}; return v[i]; }
    if (S >= -0.01) { const double v[4] = {-1e7, -1e4, -100, -1}; return v[i]; }
    return neg_geo(i);
  }
  if (R < -0.01) {
    if (S < 0) return neg_geo(i);
    if (S > 0.01) { const double v[4] = {K * R, R * 1e4 / 1e7, 0, K * S}; return v[i]; }
    const double v[4] = {0.5 * R, 0.1 * R, -0.001, 0.9 * S - 0.001};
    return v[i];
  }
  // Moderate ranges are cut by plain weights, so [0, 10] is tried up to 1, 3, 5 and 8.
  const double v[4] = {0.9 * R + 0.1 * S, 0.7 * R + 0.3 * S, 0.5 * (R + S), 0.2 * R + 0.8 * S};
  return v[i];
}

// Holds the state of one probing run. slo and sup are indexed by node, marks by column, with bit 0
// for a raised lower bound and bit 1 for a lowered upper one.
struct prober {
  slpg_problem *p;
  slp_etrn_trees *t;
  slpg_host *h;
  int apply;
  int level;
  double tol;
  std::vector<double> slo, sup;
  std::vector<unsigned char> marks;
  slp_queue *q = nullptr;
  int status = 0;

  void restore() {
    for (int i = 0; i < t->nnodes; ++i)
      if (slp_etrn *n = t->nodes[i]) n->lb = slo[i], n->ub = sup[i];
  }
  void save() {
    for (int i = 0; i < t->nnodes; ++i) {
      slp_etrn *n = t->nodes[i];
      slo[i] = n ? n->lb : -SLPG_INF;
      sup[i] = n ? n->ub : SLPG_INF;
    }
  }
  // Reads the saved bounds of cur, so column() must set cur first. Higher levels admit more: level
  // 2 adds integers that are unbounded on the side in question, level 4 adds other types under the
  // same condition.
  bool admits(char type, int side) {
    bool unb = side == 0 ? slo[cur] <= -SLPG_BIG : sup[cur] >= SLPG_BIG;
    switch (level) {
      case 1: return type == 'B';
      case 2: return type == 'B' || (type == 'I' && unb);
      case 3: return type == 'B' || type == 'I';
      case 4: return type == 'B' || type == 'I' || unb;
      case 5: return true;
    }
    return false;
  }
  int cur = 0;
  bool tightened = false;

  /* Every propagation starts from status 0: a -1 left by an earlier
   * infeasible trial would otherwise end the next propagation at its first
   * handler and be taken for a proof that the next trial is infeasible too. */
  int propagate() {
    status = 0;
    return slp_reduce_propagate_sqrt(p, q, &status);
  }

  int side(int c, char type, int s) {
    slp_etrn *n = t->nodes[c];
    double prev = 0;
    int trials = type == 'B' ? 1 : 4;
    // The saved bounds are read afresh on each pass, so after a success the next trial is chosen
    // from the shortened range, and the loop stops once the column is fixed within tol.
    for (int i = 0; i < trials && slo[c] < sup[c] - tol; ++i) {
      double lb = slo[c], ub = sup[c];
      // The upper side is handled as the mirror image of the lower: the range is negated,
      // trial_value picks a point near its low end, and the sign is turned back below. For [2, 8]
      // the upper side works on [-8, -2].
      double R = s == 0 ? lb : -ub, S = s == 0 ? ub : -lb;
      if (R <= -SLPG_BIG) R = -5e19;
      if (S >= SLPG_BIG) S = 5e19;
      restore();
      double v = type == 'B' ? (s == 0 ? 0 : 1) : (s == 0 ? 1 : -1) * trial_value(i, R, S);
      if (type == 'I') {
        v = s == 0 ? floor(v + tol) : ceil(v - tol);
        // Rounding can give the same integer twice. One step further in keeps the trial from
        // repeating a part already tested.
        if (i > 0 && fabs(v - prev) <= tol) v += s == 0 ? 1 : -1;
      }
      prev = v;
      double before = s == 0 ? ub : lb;
      if (s == 0) n->ub = v, sup[c] = v;
      else n->lb = v, slo[c] = v;
      if (slp_queue_push(p, q, n)) return -1;
      if (int rc = propagate()) return rc;
      bool infeasible = status == -1;
      // The end moved for the trial goes back into the saved copy before restore() runs; otherwise
      // the assumption would stay behind as if it were proven.
      if (s == 0) sup[c] = before;
      else slo[c] = before;
      if (infeasible) {
        double nv = v;
        if (type == 'B' || type == 'I') {
          // An integer column skips the refuted value itself: on [0, 10] the first trial covers
          // [0, 1], and if that is infeasible the lower bound becomes 2. A continuous column keeps
          // v, since only the part up to v is excluded.
          if (s == 0 && before > v + tol) nv = v + 1;
          if (s == 1 && before < v - tol) nv = v - 1;
        }
        if (slpg_int(p, G_LOG) >= 4) {
          const char *name = h->column_name ? h->column_name(h->ctx, c + 1) : "";
          slpg_print(p, "1Variable %s (%d) probed %s bound from %g to %g", name ? name : "",
                     c + 1, s == 0 ? "lower" : "upper", s == 0 ? n->lb : n->ub, nv);
        }
        if (s == 0) slo[c] = nv;
        else sup[c] = nv;
        if (apply)
          if (int rc = h->chgbound(h->ctx, c, s == 0 ? 'L' : 'U', nv)) return rc;
        marks[c] |= (unsigned char)(1 << s);
        tightened = true;
      }
      restore();
      // Propagation may stop at its iteration limit with nodes still queued; they belong to the
      // trial and must not leak into the next one.
      slp_queue_clear(p, q);
      // Later trial values lie farther from the probed end, so their parts would contain this one,
      // which was not refuted.
      if (!infeasible) break;
    }
    return 0;
  }

  /* Both sides of column c, then one propagation of what they proved. */
  int column(int c, int *count) {
    char type = 'C';
    if (int rc = h->getcoltype(h->ctx, c, &type)) return rc;
    slp_etrn *n = t->nodes[c];
    // Skips columns without a node, columns that no expression or row uses, and columns already
    // fixed within tol.
    if (!n || n->nparents < 1 || !(slo[c] < sup[c] - tol)) return 0;
    cur = c;
    tightened = false;
    for (int s = 0; s < 2; ++s)
      if (admits(type, s))
        if (int rc = side(c, type, s)) return rc;
    if (!tightened) return 0;
    restore();
    // One more run, now from proven bounds instead of an assumption, so a contradiction here
    // condemns the whole problem. It is reported by a count of -1 and the return value 1, which
    // the caller turns back into success.
    if (slp_queue_push(p, q, n)) return -1;
    if (int rc = propagate()) return rc;
    slp_queue_clear(p, q);
    if (status == -1) {
      if (count) *count = -1;
      return 1;
    }
    if (status == 1) {
      for (int i = 0; i < t->nnodes; ++i) {
        slp_etrn *m = t->nodes[i];
        if (!m) continue;
        // Node indices below ncols are the columns, and only those exist in the optimizer. Gains
        // of 1e-6 or less are not written out, though save() still keeps them for later columns.
        if (i < t->ncols && m->lb - slo[i] > 1e-6) {
          if (apply)
            if (int rc = h->chgbound(h->ctx, i, 'L', m->lb)) return rc;
          marks[i] |= 1;
        }
        if (i < t->ncols && sup[i] - m->ub > 1e-6) {
          if (apply)
            if (int rc = h->chgbound(h->ctx, i, 'U', m->ub)) return rc;
          marks[i] |= 2;
        }
      }
      save();
    }
    return 0;
  }
};

int probing_level(slpg_problem *p) {
  int level = slpg_int(p, G_PROBING);
  if (level < -1) level = -1;
  if (level > 5) level = 5;
  if (level != -1) return level;
  int tokens = p->host->token_count ? p->host->token_count(p->host->ctx) : 0;
  // The automatic level falls as columns times tokens grows: 1000 columns and 500 tokens give 5e5
  // and so level 4. Without a token_count callback the product is 0 and the level 5.
  double v = (double)p->trees->ncols * tokens;
  return v <= 1e5 ? 5 : v <= 1e6 ? 4 : v <= 1e7 ? 3 : v <= 1e8 ? 2 : v <= 1e9 ? 1 : 0;
}

}  // namespace

int slp_probe_bounds(slpg_problem *p, int *count, int apply) {
  if (!p->trees) return 0;
  slpg_profile(p, 232, 1);
  prober b{p, p->trees, p->host, apply, 0, 0, {}, {}, {}};
  slp_etrn_trees *t = p->trees;
  b.slo.assign(t->nnodes, -SLPG_INF);
  b.sup.assign(t->nnodes, SLPG_INF);
  b.marks.assign(t->ncols, 0);
  int nent = 0, rc = slpg_read_tol(p);
  if (!rc) rc = p->host->getintattrib(p->host->ctx, 1032, &nent);
  // Without apply, the column nodes keep the bounds they already carry.
  if (!rc && apply) rc = slp_etrn_column_intervals(p);
  if (!rc && slp_queue_create(p, &b.q)) rc = -1;
  if (!rc) rc = slp_etrn_row_intervals(p);
  if (!rc) rc = slpg_read_tol(p);
  if (!rc) rc = slp_etrn_evaluate(p);
  b.tol = t->tol;
  if (!rc) {
    b.save();
    b.level = probing_level(p);
    bool runs = (nent > 0 && b.level >= 1) || (nent == 0 && b.level >= 4);
    int proven = 0;
    for (int c = 0; runs && c < t->ncols && !rc && !proven; ++c) {
      rc = b.column(c, count);
      if (rc == 1) proven = 1, rc = 0;
    }
    if (!rc && !proven && count)
      for (unsigned char m : b.marks) *count += (m & 1) + ((m >> 1) & 1);
  }
  slp_queue_free(p, &b.q);
  slpg_profile(p, 232, 0);
  return rc;
}

}  // namespace slpg
