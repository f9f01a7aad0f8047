/* trees.cpp: building and freeing the expression graph of a problem.
 * Column nodes first (shared by every row), then one tree per SLP
 * coefficient, the terms of each row summed under its row node (with the
 * row's linear and quadratic columns as one more term when
 * TSLP_LINQUADBR is on), then signatures and the merge of equal
 * subexpressions. A formula the interval rules cannot read leaves the
 * problem without a graph, which turns bound reduction off. */
#include "graph.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace slpg {

namespace {

// Term roots by row, index r - 1. Coefficients of a row need not arrive together, so they are
// collected here and summed in build_rows.
struct row_terms {
  std::vector<std::vector<slp_etrn *>> terms;
};

// Smallest power of two not below n: 5 gives 8, and 8 stays 8.
int next_pow2(int n) {
  int c = 1;
  while (c < n) c *= 2;
  return c;
}

int alloc_container(slpg_problem *p, int nc, int nr) {
  slp_etrn_trees *t = (slp_etrn_trees *)calloc(1, sizeof *t);
  int n = nc + nr;
  int cap = next_pow2(n > 1 ? n : 1);
  slp_etrn **nodes = t ? (slp_etrn **)calloc((size_t)cap, sizeof(slp_etrn *)) : nullptr;
  if (!t || !nodes) {
    // One branch covers failure of either allocation, since free accepts null.
    free(t);
    free(nodes);
    slpg_nomem(p);
    return -1;
  }
  t->nodes = nodes;
  t->capacity = cap;
  t->nnodes = n;
  t->nrows = nr;
  t->ncols = nc;
  t->tol = 1e-6;
  p->trees = t;
  slpg_read_tol(p);   /* a failure is only counted by the host */
  return 0;
}

int build_columns(slpg_problem *p) {
  slpg_host *h = p->host;
  slp_etrn_trees *t = p->trees;
  int objcol = slpg_int(p, G_OBJTRANSFERCOL);
  for (int c = 1; c <= t->ncols; ++c) {
    bool aug = h->column_is_augmentation && h->column_is_augmentation(h->ctx, c);
    // Leaves the slot null; build_coefficients and linear_part test for that before using a
    // column.
    if (aug && c != objcol) continue;
    slp_etrn *n;
    if (slp_etrn_new_node(p, &n, c, ET_X, 0, nullptr)) return -1;
    t->nodes[c - 1] = n;
  }
  return 0;
}

bool row_skipped(slpg_problem *p, int r) {
  slpg_host *h = p->host;
  // The objective transfer row is kept even when the host calls it free.
  if (r == slpg_int(p, G_OBJTRANSFERROW)) return false;
  return h->row_is_augmentation_or_free && h->row_is_augmentation_or_free(h->ctx, r);
}

/* 1: the graph cannot be built (message printed); -1 memory; 0 done */
int build_coefficients(slpg_problem *p, row_terms &rt) {
  slpg_host *h = p->host;
  slp_etrn_trees *t = p->trees;
  int n = h->coefficient_count ? h->coefficient_count(h->ctx) : 0;
  int eqcol = slpg_int(p, G_EQUALSCOLUMN);
  for (int k = 1; k <= n; ++k) {
    int r = 0, c = 0, pos = 0;
    const slpf::slp_token *f = nullptr;
    // A failing host or a row out of range gives up the graph, not the caller's run:
    // slp_build_etrntrees turns this 1 into a return of 0.
    if (h->coefficient(h->ctx, k, &r, &c, &f, &pos) || r < 1 || r > t->nrows) return 1;
    // Comes before the parse, so an unreadable formula in a skipped row does not cost the graph.
    if (row_skipped(p, r)) continue;
    slp_etrn *root = nullptr;
    int rc = slp_build_etrn_tokens(p, f, pos, &root);
    if (rc == -1) return -1;
    if (rc) return 1;
    slp_etrn *term = root;
    // In the equals column the formula stands alone; elsewhere the term is column * formula, on
    // the shared column node.
    if (c != eqcol) {
      slp_etrn *col = c >= 1 && c <= t->ncols ? t->nodes[c - 1] : nullptr;
      if (!col) return 1;   /* a coefficient in a column without a node */
      if (slp_etrn_new_binary(p, &term, 0, ET_TIMES, col, root)) return -1;
    }
    rt.terms[r - 1].push_back(term);
  }
  return 0;
}

/* The row's linear and quadratic columns as one linear-part node. */
int linear_part(slpg_problem *p, int r, std::vector<char> &marks, std::vector<int> &cols,
                std::vector<double> &vals, slp_etrn **out) {
  slpg_host *h = p->host;
  slp_etrn_trees *t = p->trees;
  *out = nullptr;
  int cnt = 0;
  if (h->getrowcoefs) {
    // The first call, with null arrays, asks for the count; the second fills them. Host rows and
    // columns count from 0, hence r - 1.
    if (int rc = h->getrowcoefs(h->ctx, r - 1, nullptr, nullptr, 0, &cnt)) return rc;
    if ((int)cols.size() < cnt) cols.resize(cnt), vals.resize(cnt);
    if (cnt > 0)
      if (int rc = h->getrowcoefs(h->ctx, r - 1, cols.data(), vals.data(), cnt, &cnt))
        return rc;
    // Marking merges the linear and quadratic lists, so a column in both becomes one child. The
    // values read are not put into the node.
    for (int i = 0; i < cnt; ++i)
      if (cols[i] >= 0 && cols[i] < t->ncols) marks[cols[i]] = 1;
  }
  if (h->getrowquad) {
    int nq = 0;
    if (int rc = h->getrowquad(h->ctx, r - 1, nullptr, nullptr, nullptr, 0, &nq)) return rc;
    if (nq > 0) {
      std::vector<int> c1(nq), c2(nq);
      std::vector<double> q(nq);
      if (int rc = h->getrowquad(h->ctx, r - 1, c1.data(), c2.data(), q.data(), nq, &nq))
        return rc;
      for (int i = 0; i < nq; ++i) {
        if (c1[i] >= 0 && c1[i] < t->ncols) marks[c1[i]] = 1;
        if (c2[i] >= 0 && c2[i] < t->ncols) marks[c2[i]] = 1;
      }
    }
  }
  bool any = false;
  for (int c = 0; c < t->ncols; ++c) any = any || marks[c];
  if (!any) return 0;
  slp_etrn *n;
  if (slp_etrn_new_node(p, &n, r - 1, ET_NULL, 0, nullptr)) return -1;
  for (int c = 0; c < t->ncols; ++c) {
    if (!marks[c]) continue;
    // Cleared before the null test, so marks is zero again for the next row, which shares it.
    marks[c] = 0;
    slp_etrn *col = t->nodes[c];
    if (!col) continue;
    if (slp_etrn_add_child(p, n, col) || slp_etrn_add_parent(p, col, n)) return -1;
  }
  *out = n;
  return 0;
}

int build_rows(slpg_problem *p, row_terms &rt) {
  slp_etrn_trees *t = p->trees;
  int objrow = slpg_int(p, G_OBJTRANSFERROW);
  bool linquad = slpg_int(p, G_LINQUADBR) != 0;
  std::vector<char> marks(t->ncols, 0);
  std::vector<int> cols;
  std::vector<double> vals;
  for (int r = 1; r <= t->nrows; ++r) {
    std::vector<slp_etrn *> &terms = rt.terms[r - 1];
    if (row_skipped(p, r)) continue;
    if (linquad) {
      slp_etrn *lp = nullptr;
      if (int rc = linear_part(p, r, marks, cols, vals, &lp)) return rc;
      if (lp) terms.push_back(lp);
    }
    // Leaves the row's slot null; signatures skips it.
    if (terms.empty()) continue;
    slp_etrn *expr = terms[0];
    // A lone term hangs directly under the row, with no sum node between.
    if (terms.size() > 1) {
      if (slp_etrn_new_node(p, &expr, 0, ET_SUM, 0, nullptr)) return -1;
      for (slp_etrn *e : terms)
        if (slp_etrn_add_child(p, expr, e) || slp_etrn_add_parent(p, e, expr)) return -1;
    }
    slp_etrn *row;
    int rc = r == objrow ? slp_etrn_new_obj(p, &row, r, expr) : slp_etrn_new_con(p, &row, r, expr);
    if (rc) return -1;
    t->nodes[t->ncols + r - 1] = row;
  }
  return 0;
}

int signatures(slpg_problem *p) {
  slp_etrn_trees *t = p->trees;
  for (int r = 0; r < t->nrows; ++r)
    if (slp_etrn *n = t->nodes[t->ncols + r]) slp_etrn_walk(p, n, slp_etrn_signature, nullptr);
  return 0;
}

}  // namespace

int slp_build_etrntrees(slpg_problem *p) {
  slpg_host *h = p->host;
  slpg_profile(p, 19, 1);
  int nc = 0, nr = 0, rc = 0;
  // A failure here returns before the old graph is freed, so that graph stays in place.
  if ((rc = h->getintattrib(h->ctx, 1018, &nc)) || (rc = h->getintattrib(h->ctx, 1001, &nr))) {
    slpg_profile(p, 19, 0);
    return rc;
  }
  if (p->trees) slp_free_etrntrees(p);
  if (alloc_container(p, nc, nr)) {
    slpg_profile(p, 19, 0);
    return -1;
  }
  row_terms rt;
  rt.terms.resize(nr);
  rc = build_columns(p);
  if (!rc) rc = build_coefficients(p, rt);
  // Tested before build_rows runs: from there a 1 could be a host's return code and must reach the
  // caller as an error.
  if (rc == 1) {
    if (slpg_int(p, G_LOG) > 0) slpg_print(p, "4Bound reduction cannot be performed, disabled");
    // The return is still 0, so callers tell by p->trees whether there is a graph.
    slp_free_etrntrees(p);
    slpg_profile(p, 19, 0);
    return 0;
  }
  if (!rc) rc = build_rows(p, rt);
  // Needs the rows linked, since its walk starts at the row nodes.
  if (!rc) rc = signatures(p);
  if (!rc) rc = slp_merge_equal_etrns(p);
  // A half-built graph is dropped, so p->trees is null after a failure in these steps.
  if (rc) slp_free_etrntrees(p);
  slpg_profile(p, 19, 0);
  return rc;
}

int slp_free_etrntrees(slpg_problem *p) {
  slp_etrn_trees *t = p->trees;
  if (!t) return 0;
  // The pools are part of t and have to go before it. The nodes are released with them; t->nodes
  // holds pointers alone.
  slp_pool_free(&t->nodepool);
  slp_pool_free(&t->ptrpool);
  free(t->work_cols);
  free(t->work_cols2);
  free(t->work_vals);
  free(t->nodes);
  free(t);
  // Makes a second call return at once and tells later callers that no graph exists.
  p->trees = nullptr;
  return 0;
}

}  // namespace slpg
