/* trns_setsplit.cpp: the MIP search of a problem whose root LP is
 * unbounded. Without special ordered sets that LP decides the question
 * with a feasibility search: a problem with rational data whose
 * relaxation has an improving ray is unbounded as soon as it has one
 * integer point. A set breaks that rule: the ray may need members
 * together that the set keeps apart (an indicator's side without bound
 * is a column t in a set with the indicator, free in the relaxation
 * while the indicator is on), so the problem may be bounded or
 * infeasible. Such a problem is split on a set that still allows a
 * support the set forbids: each part keeps the members on one side of a
 * position and fixes the others at 0, as the search branches, and splits
 * again while its LP stays unbounded. A set is settled when its free
 * members form a support it allows (every point of the part keeps it), or
 * when none of them lacks an upper bound (no ray moves them); once every
 * set of a part with an unbounded LP is settled the feasibility search
 * decides the part. So whether the problem is unbounded is known before
 * any search, as it is from the root LP of a problem without sets (a
 * search stopped at its first solution does not hide it). Then the parts
 * with a bounded LP are searched in turn, each on a copy of its own that
 * carries the caller's callbacks; their answers make the problem's: the
 * best incumbent, optimal only when every part was searched to its end. */
#include "trns_setsplit.h"

#include "trns_searchcopy.h"

#include "trns_enginefix.h"
#include "trns_internal.h"
#include "trns_revise.h"
#include "trns_search.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool free_member(const TrnsMatrix &m, int c) { return m.ub[c] > 0; }

/* The positions, in set s, of the members not fixed at 0. */
std::vector<int> free_positions(const TrnsMatrix &m, int s) {
  std::vector<int> at;
  for (int k = m.setstart[s]; k < m.setstart[s + 1]; ++k)
    if (free_member(m, m.setcol[k])) at.push_back(k - m.setstart[s]);
  return at;
}

bool settled(const TrnsMatrix &m, int s) {
  std::vector<int> at = free_positions(m, s);
  int type = m.settype[s] == '1' ? 1 : 2;
  if (at.empty() || at.back() - at.front() < type) return true;
  for (int k = m.setstart[s]; k < m.setstart[s + 1]; ++k) {
    int c = m.setcol[k];
    if (free_member(m, c) && m.ub[c] >= TRNS_INF) return false;
  }
  return true;
}

/* The first set not settled, or -1. */
int set_to_split(const TrnsMatrix &m) {
  for (int s = 0; s < m.nsets(); ++s)
    if (!settled(m, s)) return s;
  return -1;
}

/* The two parts of set s at the middle of its free members: the first
 * keeps the members up to that position, the second those after it
 * (type 1) or from it on (type 2, whose supports of two neighbours then
 * lie in one part). Each lists the members it fixes at 0. */
void split_members(const TrnsMatrix &m, int s, std::vector<int> *first, std::vector<int> *second) {
  std::vector<int> at = free_positions(m, s);
  int mid = (at.front() + at.back()) / 2;
  bool type1 = m.settype[s] == '1';
  for (int k = m.setstart[s]; k < m.setstart[s + 1]; ++k) {
    int pos = k - m.setstart[s], c = m.setcol[k];
    if (!free_member(m, c)) continue;
    if (pos > mid) first->push_back(c);
    if (type1 ? pos <= mid : pos < mid) second->push_back(c);
  }
}

/* The answers of the parts searched so far. */
struct Tally {
  bool unbounded = false, complete = true, incumbent = false, bounded = false;
  std::vector<double> x;
  double obj = 0, bound = 0;
  int nodes = 0, sols = 0, iterations = 0, stopStatus = TRNS_STOP_NONE;
};

/* The part of p with the given members fixed at 0; null after a failure,
 * reported on p. */
TRNSprob part_of(TRNSprob p, const std::vector<int> &zero) {
  TrnsMatrix m = p->m;
  for (int j : zero) m.ub[j] = 0;
  return trns_search_copy(p, std::move(m), "part of the search");
}

void take_part(TRNSprob p, TRNSprob c, Tally &t) {
  t.nodes += c->nodes;
  t.sols += c->mipsols;
  t.iterations += c->iterations;
  if (c->stopStatus != TRNS_STOP_NONE) t.stopStatus = c->stopStatus;
  int st = c->mipstatus;
  if (st == TRNS_MIP_UNBOUNDED) {
    t.unbounded = true;
    return;
  }
  if (st == TRNS_MIP_INFEAS) return;
  if (st != TRNS_MIP_OPTIMAL) t.complete = false;
  bool known = st == TRNS_MIP_OPTIMAL || st == TRNS_MIP_SOLUTION || st == TRNS_MIP_NO_SOL_FOUND;
  double b = known ? c->bestbound : -p->sense * TRNS_INF;
  if (!t.bounded || p->sense * b < p->sense * t.bound) t.bound = b;
  t.bounded = true;
  if (!c->mipsolAvail || (int)c->mipx.size() != p->m.ncols) return;
  double obj = trns_objective_of(p, c->mipx.data());
  if (t.incumbent && p->sense * obj >= p->sense * t.obj) return;
  t.incumbent = true;
  t.x = c->mipx;
  t.obj = obj;
}

void release(TRNSprob c) { trns_search_copy_release(c); }

/* Searches the part of p without the given members; false when the
 * search could not run (reported on p). */
bool search_part(TRNSprob p, const std::vector<int> &zero, const char *flags, Tally &t) {
  TRNSprob c = part_of(p, zero);
  if (!c) return false;
  trns_cb_mipthread(p, c);  /* the part carries p's search, as a worker does */
  int rc = TRNSmipoptimize(c, flags);
  trns_cb_destroymt(c);
  if (rc == 0) take_part(p, c, t);
  else trns_fail(p, rc, "part of the search failed: %s", c->lastmsg.c_str());
  release(c);
  return rc == 0;
}

double seconds_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/* Whether the finding of parts must stop: an interrupt, or MAXNODE (each
 * part's LP counts as a node) or MAXTIME reached; the reason goes into
 * the tally. */
bool finding_stops(TRNSprob p, Tally &t, double started) {
  if (t.stopStatus != TRNS_STOP_NONE) return true;
  int maxtime = trns_ictl(p, TRNS_MAXTIME);
  if (int reason = trns_stop_reason(p)) t.stopStatus = reason - 1;
  else if (t.nodes >= trns_ictl(p, TRNS_MAXNODE)) t.stopStatus = TRNS_STOP_NODELIMIT;
  else if (maxtime > 0 && seconds_now() - started >= maxtime) t.stopStatus = TRNS_STOP_TIMELIMIT;
  return t.stopStatus != TRNS_STOP_NONE;
}

/* The parts to search, in `parts` (each by the members it fixes at 0):
 * the part without `zero` is split while its LP is unbounded and a set is
 * not settled; a part whose LP is infeasible is dropped, one that is
 * settled with an unbounded LP is decided by the feasibility search
 * (t.unbounded when it has a point). Nothing is shown to the caller's
 * callbacks here: these are the search's own relaxations. False when a
 * part could not be made (reported on p). */
bool find_parts(TRNSprob p, const std::vector<int> &zero, const char *flags, double started,
                std::vector<std::vector<int>> *parts, Tally &t) {
  if (t.unbounded || finding_stops(p, t, started)) return true;
  TRNSprob c = part_of(p, zero);
  if (!c) return false;
  for (auto &cbs : c->cbs) cbs.clear();
  int rc = TRNSlpoptimize(c, flags);
  t.nodes++;
  t.iterations += c->iterations;
  int status = rc == 0 ? c->lpstatus : TRNS_LP_UNFINISHED;
  int s = status == TRNS_LP_UNBOUNDED ? set_to_split(c->m) : -1;
  std::vector<int> first(zero), second(zero);
  if (s >= 0) split_members(c->m, s, &first, &second);
  else if (status == TRNS_LP_UNBOUNDED)
    t.unbounded = trns_unbounded_relaxation_status(c) != TRNS_MIP_INFEAS;
  else if (status != TRNS_LP_INFEAS)
    parts->push_back(zero);  /* its own search decides what its LP left open */
  release(c);
  if (s < 0) return true;
  return find_parts(p, first, flags, started, parts, t) &&
         find_parts(p, second, flags, started, parts, t);
}

void take_tally(TRNSprob p, const Tally &t) {
  p->nodes = t.nodes;
  p->mipsols = t.sols;
  p->iterations += t.iterations;
  p->stopStatus = t.stopStatus;
  p->mipsolAvail = t.incumbent;
  p->mipx = t.x;
  p->mipobj = t.obj;
  if (t.unbounded) {
    p->mipstatus = TRNS_MIP_UNBOUNDED;
    return;
  }
  if (t.complete) p->mipstatus = t.incumbent ? TRNS_MIP_OPTIMAL : TRNS_MIP_INFEAS;
  else p->mipstatus = t.incumbent ? TRNS_MIP_SOLUTION : TRNS_MIP_NO_SOL_FOUND;
  p->bestbound = t.complete && t.incumbent ? t.obj : t.bounded ? t.bound : -p->sense * TRNS_INF;
  if (t.incumbent && p->sense * p->bestbound > p->sense * t.obj) p->bestbound = t.obj;
}

}  // namespace

int trns_unbounded_root(TRNSprob p, const char *flags) {
  if (set_to_split(p->m) < 0) {
    p->mipstatus = trns_unbounded_relaxation_status(p);
    return 0;
  }
  if (flags && strchr(flags, 'l')) {  /* the root alone decides nothing */
    p->mipstatus = TRNS_MIP_LP_NOT_OPTIMAL;
    return 0;
  }
  std::vector<std::vector<int>> parts;
  Tally t;
  if (!find_parts(p, {}, flags, seconds_now(), &parts, t))
    return p->lasterr ? p->lasterr : TRNS_ERR_SOLVER;
  for (const std::vector<int> &zero : parts) {
    if (t.unbounded) break;
    if (int reason = trns_stop_reason(p)) t.stopStatus = reason - 1;
    if (t.stopStatus != TRNS_STOP_NONE) break;
    if (!search_part(p, zero, flags, t)) return p->lasterr ? p->lasterr : TRNS_ERR_SOLVER;
  }
  if (int reason = trns_stop_reason(p))
    if (t.stopStatus == TRNS_STOP_NONE) t.stopStatus = reason - 1;
  if (t.stopStatus != TRNS_STOP_NONE && !t.unbounded) {
    /* parts left unfound or unsearched bound nothing */
    t.complete = false;
    t.bounded = true;
    t.bound = -p->sense * TRNS_INF;
  }
  take_tally(p, t);
  return 0;
}
