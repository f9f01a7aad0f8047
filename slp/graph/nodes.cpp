/* nodes.cpp: storage of the expression graph. Nodes and all parent and
 * child lists come from two pools of blocks that grow geometrically
 * (block k holds 1024 * 2^k entries) and are freed only as a whole; lists
 * double by taking a new slice. Also the node creation operations and the
 * iterative post-order walk whose state lives in the nodes. */
#include "graph.h"

#include <cstdlib>
#include <cstring>

namespace slpg {

void *slp_pool_take(slpg_problem *p, slp_pool *pool, int n, size_t size) {
  int k = pool->current;
  if (pool->block[k] && pool->used + n > pool->count[k]) {
    ++k;
    pool->used = 0;
  }
  for (;;) {
    if (k > 29) return nullptr;   /* a 31st block: the pool is full */
    int room = 1024 << k;
    if (n <= room) break;
    ++k;                          /* a request larger than a block */
  }
  if (!pool->block[k]) {
    pool->block[k] = calloc((size_t)(1024 << k), size);
    if (!pool->block[k]) {
      slpg_nomem(p);
      return nullptr;
    }
    pool->count[k] = 1024 << k;
  }
  pool->current = k;
  char *r = (char *)pool->block[k] + (size_t)pool->used * size;
  pool->used += n;
  return r;
}

void slp_pool_free(slp_pool *pool) {
  for (int k = 0; k < 30; ++k) {
    free(pool->block[k]);
    pool->block[k] = nullptr;
    pool->count[k] = 0;
  }
  pool->current = 0;
  pool->used = 0;
}

static slp_etrn **take_slots(slpg_problem *p, int n) {
  return (slp_etrn **)slp_pool_take(p, &p->trees->ptrpool, n, sizeof(slp_etrn *));
}

/* Appends an entry to a list that doubles in place when full. */
static int list_append(slpg_problem *p, slp_etrn ***list, int32_t *count, int32_t *cap,
                       slp_etrn *e) {
  if (*count >= *cap) {
    int ncap = *cap > 0 ? 2 * *cap : 1;
    slp_etrn **n = take_slots(p, ncap);
    if (!n) return -1;
    if (*count) memcpy(n, *list, sizeof(slp_etrn *) * (size_t)*count);
    *list = n;
    *cap = ncap;
  }
  (*list)[(*count)++] = e;
  return 0;
}

int slp_etrn_add_parent(slpg_problem *p, slp_etrn *n, slp_etrn *parent) {
  return list_append(p, &n->parents, &n->nparents, &n->pcap, parent);
}

int slp_etrn_add_child(slpg_problem *p, slp_etrn *n, slp_etrn *child) {
  return list_append(p, &n->children, &n->nchildren, &n->ccap, child);
}

static int node_list_append(slpg_problem *p, slp_etrn *n) {
  slp_etrn_trees *t = p->trees;
  if (t->nnodes >= t->capacity) {
    int ncap = t->capacity ? 2 * t->capacity : 1;
    slp_etrn **l = (slp_etrn **)realloc(t->nodes, sizeof(slp_etrn *) * (size_t)ncap);
    if (!l) {
      slpg_nomem(p);
      return -1;
    }
    memset(l + t->capacity, 0, sizeof(slp_etrn *) * (size_t)(ncap - t->capacity));
    t->nodes = l;
    t->capacity = ncap;
  }
  t->nodes[t->nnodes++] = n;
  return 0;
}

int slp_etrn_new_node(slpg_problem *p, slp_etrn **out, int index, int type, int nchildren,
                      slp_etrn **children) {
  *out = nullptr;
  slp_etrn *n = (slp_etrn *)slp_pool_take(p, &p->trees->nodepool, 1, sizeof(slp_etrn));
  if (!n) return -1;
  n->type = type;
  n->index = index;
  n->parents = take_slots(p, 1);
  if (!n->parents) return -1;
  n->pcap = 1;
  n->nchildren = nchildren;
  n->children = children;
  n->ccap = nchildren;
  if (type != ET_X && type != ET_CON && type != ET_OBJ && node_list_append(p, n)) return -1;
  *out = n;
  return 0;
}

int slp_etrn_new_binary(slpg_problem *p, slp_etrn **out, int index, int type, slp_etrn *left,
                        slp_etrn *right) {
  slp_etrn **slots = take_slots(p, 2);
  if (!slots) return -1;
  if (slp_etrn_new_node(p, out, index, type, 0, slots)) return -1;
  (*out)->ccap = 2;
  if (left && (slp_etrn_add_child(p, *out, left) || slp_etrn_add_parent(p, left, *out)))
    return -1;
  if (right && (slp_etrn_add_child(p, *out, right) || slp_etrn_add_parent(p, right, *out)))
    return -1;
  return 0;
}

static int new_row(slpg_problem *p, slp_etrn **out, int index, int type, slp_etrn *child) {
  slp_etrn **slots = take_slots(p, 1);
  if (!slots) return -1;
  if (slp_etrn_new_node(p, out, index, type, 0, slots)) return -1;
  (*out)->ccap = 1;
  if (slp_etrn_add_child(p, *out, child) || slp_etrn_add_parent(p, child, *out)) return -1;
  return 0;
}

int slp_etrn_new_con(slpg_problem *p, slp_etrn **out, int index, slp_etrn *child) {
  return new_row(p, out, index, ET_CON, child);
}

int slp_etrn_new_obj(slpg_problem *p, slp_etrn **out, int index, slp_etrn *child) {
  return new_row(p, out, index, ET_OBJ, child);
}

static bool is_row(const slp_etrn *n) { return n->type == ET_CON || n->type == ET_OBJ; }

/* Post-order: every node below start after all of its children; a node
 * reached on several paths is visited once per path. Row and objective
 * nodes are never visited. */
int slp_etrn_walk(slpg_problem *p, slp_etrn *start, slp_etrn_visitor visit, void *arg) {
  if (!start || start->nchildren == 0) return 0;
  slp_etrn *cur = start;
  for (;;) {
    while (cur->nchildren > 0) {          /* down the first children */
      slp_etrn **slot = &cur->children[0];
      cur->cursor = slot;
      (*slot)->link = cur;
      cur = *slot;
    }
    if (int rc = visit(p, cur, arg)) return rc;
    for (;;) {                            /* back up to a node with a next child */
      slp_etrn *up = cur->link;
      if (is_row(up)) return 0;
      slp_etrn **slot = (slp_etrn **)up->cursor;
      if (slot + 1 < up->children + up->nchildren) {
        up->cursor = slot + 1;
        slot[1]->link = up;
        cur = slot[1];
        break;
      }
      if (int rc = visit(p, up, arg)) return rc;
      if (up == start) return 0;
      cur = up;
    }
  }
}

}  // namespace slpg
