/* ks_parallel.cpp: parallel evaluation of the formula terms on a task
 * queue: the set-up for one solve (tasks, the work list ordered by nesting
 * depth), the task body with its dynamic and static methods, a pass over
 * all tasks, and the release. Every task evaluates at its own copy of the
 * point; results meet in the link's formula cache, each formula written
 * by the one task that claimed it. */
#include "knitrosolve.h"

#include <algorithm>
#include <numeric>

namespace {

int take_item(slp_knitro_link &L) {
  std::lock_guard<std::mutex> g(L.lock);
  return L.next_item++;
}

/* Claims formula f for the pass's bit; false when another task has it. */
bool claim(ks_formula_cache &fc, int f, unsigned char bit) {
  return !(fc.claim[f].fetch_or(bit) & bit);
}

void value_of(slp_knitro_task &t, int f) {
  slp_knitro_link &L = *t.link;
  ks_formula_cache &fc = L.fc;
  if ((fc.mark[f] & 0x1) || !claim(fc, f, 0x1)) return;
  double v = 0;
  int errors = 0;
  int rc = ks_eval_formula_at(t.problem, f, t.point.data(), &v, &errors);
  if (rc || errors) L.task_errors = 1;
  fc.value[f] = v;
  fc.mark[f] |= 0x1;
}

void partials_of(slp_knitro_task &t, int f) {
  slp_knitro_link &L = *t.link;
  ks_formula_cache &fc = L.fc;
  if ((fc.mark[f] & 0x2) || !claim(fc, f, 0x2)) return;
  ks_formula_partials_at(t.problem, f, fc.cols.data() + fc.start[f], fc.count[f], t.point.data(),
                         fc.part.data() + fc.start[f]);
  fc.mark[f] |= 0x2;
}

void dynamic_method(slp_knitro_task &t) {
  slp_knitro_link &L = *t.link;
  for (;;) {
    int i = take_item(L);
    if (i >= L.n_work) break;
    int f = L.work_list[i];
    if (t.pass == 0) value_of(t, f);
    else partials_of(t, f);
  }
}

void static_method(slp_knitro_task &t) {
  slp_knitro_link &L = *t.link;
  TSLPprob p = t.problem;
  const slp_coef *c = slp_coefs(p);
  int eq = slp_ia(p, KS_EQUALSCOLUMN);
  for (int b = 1; b <= slp_ncoefs(p); ++b) {
    int f = c[b].formula;
    if (!c[b].row || !c[b].col || (c[b].flags & 0x10) || f < 1 || f > L.fc.nformulas) continue;
    if (f % t.task_number != 0 || (L.fc.mark[f] & 0x1) || !L.parallel_ok[f]) continue;
    if (t.pass == 2) {
      if (c[b].col == eq) partials_of(t, f);
    } else {
      value_of(t, f);
    }
  }
}

/* A formula that calls user or modelling-language functions: those run
 * through the problem's function-call driver, which the calling thread
 * keeps to itself. */
bool calls_out(TSLPprob p, int formula) {
  int start = slp_formula_start(p, formula);
  const std::vector<slp_token> &tk = slp_formula_store_of(p).tokens;
  for (size_t q = (size_t)std::max(start, 0); start > 0 && q < tk.size() && tk[q].type != slpf::TSLP_TOKEN_END; ++q)
    if (tk[q].type == slpf::TSLP_TOKEN_USERFUNC || tk[q].type == slpf::TSLP_TOKEN_VORLAFUNC ||
        tk[q].type == slpf::TSLP_TOKEN_UFDERIVATIVE)
      return true;
  return false;
}

}  // namespace

int slp_knitro_eval_task(void *task, void *) {
  slp_knitro_task &t = *(slp_knitro_task *)task;
  if (t.link->parallel_mode == 1) dynamic_method(t);
  else static_method(t);
  return 0;
}

int slp_knitro_formula_depth(TSLPprob p, int formula, int *depth, std::vector<int> &stored) {
  int start = slp_formula_start(p, formula);
  if (start <= 0 || formula >= (int)stored.size()) return 0;
  const std::vector<slp_token> &tk = slp_formula_store_of(p).tokens;
  for (size_t q = (size_t)start; q < tk.size() && tk[q].type != slpf::TSLP_TOKEN_END; ++q)
    if (tk[q].type == slpf::TSLP_TOKEN_ELIMINATED) {
      int d = 1;
      if (tk[q].v.w.index != formula) slp_knitro_formula_depth(p, tk[q].v.w.index, &d, stored);
      *depth = std::max(*depth, d + 1);
    }
  stored[formula] = std::max(stored[formula], *depth);
  return 0;
}

int slp_knitro_setup_parallel(TSLPprob p, slp_knitro_link &L) {
  int threads = slp_ia(p, KS_CALCTHREADSUSED), ncoef = slp_ncoefs(p);
  int hsize = slp_ia(p, KS_AD_HESSIANSIZE);
  if (!(threads >= 2 && L.parallel_mode == -1 && hsize >= 5 * ncoef && hsize >= 100 && ncoef > 1)) {
    L.parallel_mode = 0;
    return 0;
  }
  L.parallel_mode = 1;
  L.n_tasks = threads;
  L.queue = slp_knitro_solve_route.queue.create((TRNSprob)p->trns, slp_knitro_eval_task,
                                                &L.lock, 4);
  if (!L.queue) {
    ++slp_ia(p, KS_ERRORTRAP);
    L.parallel_mode = 0;
    L.n_tasks = 0;
    return SLP_ERR_CHECK;
  }
  L.next_item = 0;
  for (int k = 1; k <= L.n_tasks; ++k) {
    std::unique_ptr<slp_knitro_task> t(new slp_knitro_task());
    t->problem = p;
    t->task_number = k;
    t->link = &L;
    L.tasks.push_back(std::move(t));
  }
  std::vector<int> stored(L.fc.nformulas + 1, 0);
  const slp_coef *c = slp_coefs(p);
  for (int k = 1; k <= ncoef; ++k) {
    int d = 1;
    if (c[k].formula >= 1 && c[k].formula <= L.fc.nformulas) slp_knitro_formula_depth(p, c[k].formula, &d, stored);
  }
  /* Formulas that embed others read and cache the embedded values, and
   * formulas marked 0x20000 or 0x10000000 stay with the calling thread:
   * what the tasks leave unmarked is evaluated after the pass. */
  const slpf::slp_formula_store &fs = slp_formula_store_of(p);
  L.parallel_ok.assign(L.fc.nformulas + 1, 0);
  for (int f = 1; f <= L.fc.nformulas; ++f)
    L.parallel_ok[f] = stored[f] == 1 && !(fs.formulas[f].flags & (0x20000 | 0x10000000)) &&
                       !calls_out(p, f);
  if (slp_ic(p, KS_PARALLELADMETHOD) != 0) {
    L.parallel_mode = 2;
    return 0;
  }
  for (int f = 1; f <= L.fc.nformulas; ++f)
    if (stored[f] && L.parallel_ok[f]) {
      L.work_list.push_back(f);
      L.work_weights.push_back(stored[f]);
    }
  std::vector<int> order(L.work_list.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return L.work_weights[a] < L.work_weights[b]; });
  std::vector<int> wl, ww;
  for (int i : order) wl.push_back(L.work_list[i]), ww.push_back(L.work_weights[i]);
  L.work_list.swap(wl);
  L.work_weights.swap(ww);
  L.n_work = (int)L.work_list.size();
  return 0;
}

int ks_run_pass(TSLPprob p, slp_knitro_link &L, int pass) {
  L.next_item = 0;
  L.task_errors = 0;
  int rc = 0;
  for (auto &t : L.tasks) {
    t->pass = pass;
    t->point = L.point;
    if (slp_knitro_solve_route.queue.schedule(L.queue, t.get())) {
      ++slp_ia(p, KS_ERRORTRAP);
      rc = 1;
      break;
    }
  }
  if (slp_knitro_solve_route.queue.wait(L.queue)) {
    ++slp_ia(p, KS_ERRORTRAP);
    rc = 1;
  }
  return rc;
}

void slp_knitro_release_parallel(TSLPprob p, slp_knitro_link &L, int *result) {
  if (L.queue && slp_knitro_solve_route.queue.destroy(L.queue)) {
    ++slp_ia(p, KS_ERRORTRAP);
    *result = SLP_ERR_CHECK;
  }
  L.queue = nullptr;
  L.tasks.clear();
}
