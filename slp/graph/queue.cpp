/* queue.cpp: the first-in, first-out work queue of expression nodes that
 * drives merging and propagation. A ring that quadruples when a push fills
 * it, copying only the shorter of its two wrapped parts. */
#include "graph.h"

#include <cstdlib>
#include <cstring>

namespace slpg {

int slp_queue_create(slpg_problem *p, slp_queue **q) {
  *q = nullptr;
  slp_queue *r = (slp_queue *)calloc(1, sizeof *r);
  void **items = (void **)calloc(256, sizeof(void *));
  if (!r || !items) {
    free(r);
    free(items);
    slpg_nomem(p);
    return -1;
  }
  r->head = -1;
  r->tail = 0;
  r->capacity = 256;
  r->items = items;
  *q = r;
  return 0;
}

/* A full ring (tail met head) becomes four times larger, in order. */
static int grow(slpg_problem *p, slp_queue *q) {
  int c = q->capacity;
  void **n = (void **)realloc(q->items, sizeof(void *) * 4 * (size_t)c);
  if (!n) {
    slpg_nomem(p);
    return -1;
  }
  memset(n + c, 0, sizeof(void *) * 3 * (size_t)c);
  q->items = n;
  if (q->head == 0) {
    q->tail = c;
  } else if (q->tail < c - q->head) {
    memcpy(n + c, n, sizeof(void *) * (size_t)q->tail);
    memset(n, 0, sizeof(void *) * (size_t)q->tail);
    q->tail += c;
  } else {
    int back = c - q->head;
    memmove(n + 4 * c - back, n + q->head, sizeof(void *) * (size_t)back);
    memset(n + q->head, 0, sizeof(void *) * (size_t)back);
    q->head += 3 * c;
  }
  q->capacity = 4 * c;
  return 0;
}

int slp_queue_push(slpg_problem *p, slp_queue *q, void *item) {
  if (!q) return 0;
  bool was_empty = q->head < 0;
  if (was_empty) q->head = q->tail = 0;
  q->items[q->tail] = item;
  if (++q->tail == q->capacity) q->tail = 0;
  if (q->tail == q->head && !was_empty) return grow(p, q);
  return 0;
}

int slp_queue_pop(slpg_problem *, slp_queue *q, void **item) {
  *item = nullptr;
  if (!q || q->head < 0) return 0;
  *item = q->items[q->head];
  q->items[q->head] = nullptr;
  if (++q->head == q->capacity) q->head = 0;
  if (q->head == q->tail) {
    q->head = -1;
    q->tail = 0;
  }
  return 0;
}

int slp_queue_is_empty(slp_queue *q, int *flag) {
  *flag = !q || q->head < 0;
  return 0;
}

int slp_queue_clear(slpg_problem *, slp_queue *q) {
  if (!q) return 0;
  memset(q->items, 0, sizeof(void *) * (size_t)q->capacity);
  q->head = -1;
  q->tail = 0;
  return 0;
}

int slp_queue_free(slpg_problem *, slp_queue **q) {
  if (!q || !*q) return 0;
  free((*q)->items);
  free(*q);
  *q = nullptr;
  return 0;
}

}  // namespace slpg
