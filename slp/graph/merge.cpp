/* merge.cpp: equal subexpressions become one node with several parents,
 * so that a bound derived for a subexpression in one row holds wherever it
 * occurs. Candidates are only the parents of shared nodes: each shared
 * node's parent list is sorted so that equal parents stand together, and
 * every merge queues the survivor so that its own parents are compared in
 * turn. Parent lists stay contiguous slices of the pointer pool. */
#include "graph.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace slpg {

static bool keyed_by_index(int type) {
  return type == ET_X || type == ET_CON || type == ET_OBJ || type == ET_NULL;
}

int slp_etrn_compare_key(const slp_etrn *a, const slp_etrn *b) {
  if (a == b) return 0;
  if (a->type != b->type) return a->type < b->type ? -1 : 1;
  if (a->nchildren != b->nchildren) return a->nchildren < b->nchildren ? -1 : 1;
  if (keyed_by_index(a->type)) {
    if (a->index != b->index) return a->index < b->index ? -1 : 1;
  } else if (a->type == ET_CONST) {
    if (a->lb < b->lb) return -1;
    if (b->lb < a->lb) return 1;
  } else if (a->signature != b->signature) {
    return a->signature < b->signature ? -1 : 1;
  }
  return 0;
}

/* The key order extended to the whole subgraph: the first pair of
 * different children decides, depth first. Two nodes made from the same
 * formula token are equal without looking further. */
int slp_etrn_compare_deep(slp_etrn *a, slp_etrn *b) {
  struct pair { slp_etrn *a, *b; int pos; };
  std::vector<pair> path;
  path.push_back({a, b, -1});
  while (!path.empty()) {
    pair &top = path.back();
    if (top.pos < 0) {
      if (top.a == top.b) { path.pop_back(); continue; }
      if (int c = slp_etrn_compare_key(top.a, top.b)) return c;
      int t = top.a->type;
      if (!keyed_by_index(t) && t != ET_CONST && top.a->index == top.b->index &&
          top.a->index != 0) {
        path.pop_back();
        continue;
      }
      top.pos = 0;
    }
    if (top.pos >= top.a->nchildren) {
      path.pop_back();
      continue;
    }
    slp_etrn *ca = top.a->children[top.pos], *cb = top.b->children[top.pos];
    ++top.pos;
    if (ca != cb) path.push_back({ca, cb, -1});
  }
  return 0;
}

int slp_etrn_merge_into(slpg_problem *p, slp_etrn *u, slp_etrn *g) {
  for (int i = 0; i < u->nchildren; ++i) {
    slp_etrn *q = u->children[i];
    int k = 0;
    for (int j = 0; j < q->nparents; ++j)
      if (q->parents[j] != u) q->parents[k++] = q->parents[j];
    for (int j = k; j < q->nparents; ++j) q->parents[j] = nullptr;
    q->nparents = k;
  }
  for (int i = 0; i < u->nparents; ++i) {
    slp_etrn *q = u->parents[i];
    for (int j = 0; j < q->nchildren; ++j)
      if (q->children[j] == u) q->children[j] = g;
  }
  for (int i = 0; i < u->nparents; ++i)
    if (slp_etrn_add_parent(p, g, u->parents[i])) return -1;
  u->nparents = 0;
  u->type = ET_RESERVED;
  return 0;
}

static void sort_parents_deep(slp_etrn *n) {
  std::stable_sort(n->parents, n->parents + n->nparents,
                   [](slp_etrn *a, slp_etrn *b) { return slp_etrn_compare_deep(a, b) < 0; });
}

static void sort_parents_key(slp_etrn *n) {
  std::stable_sort(n->parents, n->parents + n->nparents,
                   [](slp_etrn *a, slp_etrn *b) { return slp_etrn_compare_key(a, b) < 0; });
}

/* Scans one node's sorted parent list and merges runs of equal parents. */
static int scan_parents(slpg_problem *p, slp_queue *q, slp_etrn *node, int *pairs) {
  std::vector<slp_etrn *> list(node->parents, node->parents + node->nparents);
  slp_etrn *g = nullptr;
  bool merged = false;
  for (size_t i = 0; i <= list.size(); ++i) {
    slp_etrn *u = i < list.size() ? list[i] : nullptr;
    if (u && (u->type == ET_CON || u->type == ET_OBJ || u->type == ET_RESERVED || u == g))
      continue;
    if (u && g && slp_etrn_compare_deep(u, g) == 0) {
      if (slp_etrn_merge_into(p, u, g)) return -1;
      ++*pairs;
      merged = true;
      continue;
    }
    if (g && merged && g->nparents >= 2 && slp_queue_push(p, q, g)) return -1;
    g = u;
    merged = false;
  }
  return 0;
}

int slp_merge_equal_etrns(slpg_problem *p) {
  slp_etrn_trees *t = p->trees;
  slp_queue *q = nullptr;
  if (slp_queue_create(p, &q)) return 0;
  int rc = 0, pairs = 0;
  for (int i = 0; i < t->nnodes && !rc; ++i) {
    slp_etrn *n = t->nodes[i];
    if (!n || n->nparents <= 1) continue;
    rc = slp_queue_push(p, q, n);
    sort_parents_deep(n);
  }
  int limit = p->host->token_count ? p->host->token_count(p->host->ctx) : t->nnodes;
  int taken = 0;
  for (;;) {
    if (rc) break;
    int empty;
    slp_queue_is_empty(q, &empty);
    if (empty || taken >= limit) break;
    void *item;
    slp_queue_pop(p, q, &item);
    ++taken;
    slp_etrn *n = (slp_etrn *)item;
    if (n->type == ET_RESERVED) continue;
    if (n->nparents >= 2) sort_parents_key(n);
    rc = scan_parents(p, q, n, &pairs);
  }
  if (pairs > 0) {
    if (slpg_int(p, G_LOG) > 0)
      slpg_print(p, "1Found %d pair%s of equal expressions", pairs, pairs > 1 ? "s" : "");
    for (int i = 0; i < t->nnodes; ++i)
      if (t->nodes[i] && t->nodes[i]->type == ET_RESERVED) t->nodes[i] = nullptr;
  }
  slp_queue_free(p, &q);
  return rc;
}

}  // namespace slpg
