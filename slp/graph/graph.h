/* graph.h: the expression graph of an SLP problem and the bound reduction
 * built on it.
 *
 * Every kept row of the optimizer problem becomes a tree whose leaves are
 * column nodes and constants and whose inner nodes are the operators and
 * mathematical functions of the row's coefficient formulas; column nodes
 * are shared and equal subexpressions are merged, so the structure is a
 * directed acyclic graph. Each node carries an interval that local
 * propagation rules narrow; bound reduction, probing and the initial-value
 * pass drive those rules and write what they prove back to the optimizer.
 *
 * The graph reaches its problem only through slpg_host: the optimizer
 * operations it needs, the coefficient list, the controls it reads, the
 * SLP variables' initial values and the message path. The library core
 * fills one host per problem; the tests fill their own over an in-memory
 * problem. */
#ifndef TSLP_GRAPH_H
#define TSLP_GRAPH_H

#include "formula.h"

#include <cstdint>

namespace slpg {

/* Controls and attributes the graph reads (codes of the registry). */
enum {
  G_EQUALSCOLUMN = 12013, G_OBJTRANSFERROW = 12060, G_OBJTRANSFERCOL = 12061,
  G_INFINITY = 12119, G_DEFAULTIV = 12145, G_LOG = 12316, G_MAXTIME = 12366,
  G_PRESOLVEOPS = 12393, G_PROBING = 12403, G_LINQUADBR = 12414, G_XTIME = 12703
};

/* What the graph needs of its problem. Rows and columns are 0-based in the
 * optimizer calls; coefficients name 1-based rows and columns. Every call
 * returns 0 or the optimizer's code; the host counts failures itself. */
struct slpg_host {
  void *ctx = nullptr;
  /* optimizer problem */
  int (*getintattrib)(void *ctx, int id, int *v) = nullptr;   /* 1001, 1018, 1032 */
  int (*getdblcontrol)(void *ctx, int id, double *v) = nullptr; /* 7003 */
  int (*getbounds)(void *ctx, int col, double *lb, double *ub) = nullptr;
  int (*getcoltype)(void *ctx, int col, char *type) = nullptr;
  int (*getrowdata)(void *ctx, int row, char *type, double *rhs, double *range) = nullptr;
  /* a row's linear coefficients; with null arrays only the count */
  int (*getrowcoefs)(void *ctx, int row, int *cols, double *vals, int room,
                     int *count) = nullptr;
  /* a row's quadratic terms (off-diagonal pairs once); null arrays: count */
  int (*getrowquad)(void *ctx, int row, int *c1, int *c2, double *q, int room,
                    int *count) = nullptr;
  int (*chgbound)(void *ctx, int col, char type, double v) = nullptr;
  /* SLP problem: flags of columns and rows (1-based) */
  int (*column_is_augmentation)(void *ctx, int col) = nullptr;
  int (*row_is_augmentation_or_free)(void *ctx, int row) = nullptr;
  /* SLP coefficients k = 1..n: row, column, the formula's tokens (ended by
   * an end token) and their position in the token store; 0 or nonzero */
  int (*coefficient_count)(void *ctx) = nullptr;
  int (*coefficient)(void *ctx, int k, int *row, int *col, const slpf::slp_token **f,
                     int *pos) = nullptr;
  int (*token_count)(void *ctx) = nullptr;
  /* controls and attributes by code */
  int (*intvalue)(void *ctx, int code) = nullptr;
  double (*dblvalue)(void *ctx, int code) = nullptr;
  /* SLP variables of columns (1-based): -1 none, 0 without, 1 with an
   * initial value (then *iv holds it); setting one makes it given */
  int (*initial_value)(void *ctx, int col, double *iv) = nullptr;
  void (*set_initial_value)(void *ctx, int col, double v) = nullptr;
  double (*elapsed)(void *ctx) = nullptr;       /* the problem's clock */
  /* messages: text with its type digit first; 12005 on memory exhaustion */
  void (*print)(void *ctx, const char *text) = nullptr;
  void (*out_of_memory)(void *ctx) = nullptr;
  const char *(*column_name)(void *ctx, int col) = nullptr;   /* 1-based */
  void (*profile)(void *ctx, int section, int start) = nullptr;
};

/* Node types. */
enum {
  ET_X = 0, ET_CON = 1, ET_CONST = 2, ET_OBJ = 3, ET_PLUS = 4, ET_SUM = 5, ET_MINUS = 6,
  ET_NEG = 7, ET_TIMES = 8, ET_DIV = 9, ET_POW = 10, ET_EXP = 11, ET_MAX = 12, ET_MIN = 13,
  ET_ABS = 14, ET_LOG = 15, ET_LOG10 = 16, ET_SQRT = 17, ET_SIN = 18, ET_COS = 19,
  ET_TAN = 20, ET_ASIN = 21, ET_ACOS = 22, ET_ATAN = 23, ET_SIGN = 24, ET_NULL = 25,
  ET_FORMULA = 26, ET_USERF = 27, ET_RESERVED = 28, ET_NTYPES = 29
};

#define SLPG_INF 1e40
#define SLPG_BIG 1e20

/* Expression node. During walks link/cursor hold the path; during
 * propagation they are the down-pending and up-pending words. */
struct slp_etrn {
  int32_t type;
  int32_t nparents;
  int32_t nchildren;
  slp_etrn **parents;
  slp_etrn **children;
  slp_etrn *link;        /* walk link / down-pending (the parent that narrowed it) */
  void *cursor;          /* walk cursor (a child slot) / up-pending (the child) */
  double lb, ub;
  int32_t index;
  int32_t pcap;          /* room of the parent slice */
  int32_t ccap;          /* room of the child slice */
  uint64_t signature;
};

struct slp_pool {
  int count[30];
  void *block[30];
  int current;
  int used;              /* entries taken from the current block */
};

struct slp_etrn_trees {
  int nnodes;
  int capacity;
  slp_etrn **nodes;
  int nrows, ncols;
  slp_pool nodepool, ptrpool;
  /* work arrays of the row handler */
  int *work_cols;
  int *work_cols2;
  double *work_vals;
  int work_n;
  int report;            /* 0 quiet; 1 the reduction's warnings */
  double tol;            /* optimizer double control 7003 */
};

/* One graph per problem: the host and the pointer to the container. */
struct slpg_problem {
  slpg_host *host = nullptr;
  slp_etrn_trees *trees = nullptr;
};

/* ---- work queue (queue.cpp) ---- */
struct slp_queue {
  int tail;
  int head;
  int capacity;
  void **items;
};
int slp_queue_create(slpg_problem *p, slp_queue **q);
int slp_queue_push(slpg_problem *p, slp_queue *q, void *item);
int slp_queue_pop(slpg_problem *p, slp_queue *q, void **item);
int slp_queue_is_empty(slp_queue *q, int *flag);
int slp_queue_clear(slpg_problem *p, slp_queue *q);
int slp_queue_free(slpg_problem *p, slp_queue **q);

/* ---- the graph (trees.cpp, nodes.cpp, walk.cpp) ---- */
int slp_build_etrntrees(slpg_problem *p);
int slp_free_etrntrees(slpg_problem *p);
int slp_etrn_new_node(slpg_problem *p, slp_etrn **out, int index, int type, int nchildren,
                      slp_etrn **children);
int slp_etrn_new_binary(slpg_problem *p, slp_etrn **out, int index, int type, slp_etrn *left,
                        slp_etrn *right);
int slp_etrn_new_con(slpg_problem *p, slp_etrn **out, int index, slp_etrn *child);
int slp_etrn_new_obj(slpg_problem *p, slp_etrn **out, int index, slp_etrn *child);
int slp_etrn_add_parent(slpg_problem *p, slp_etrn *n, slp_etrn *parent);
int slp_etrn_add_child(slpg_problem *p, slp_etrn *n, slp_etrn *child);
typedef int (*slp_etrn_visitor)(slpg_problem *p, slp_etrn *n, void *arg);
int slp_etrn_walk(slpg_problem *p, slp_etrn *start, slp_etrn_visitor visit, void *arg);
/* 0, or -1 on memory exhaustion (message) or a full pool (none) */
void *slp_pool_take(slpg_problem *p, slp_pool *pool, int n, size_t size);
void slp_pool_free(slp_pool *pool);

/* ---- formula trees (formula_trees.cpp) ---- */
int slp_build_etrn_nodes(slpg_problem *p, int coef, slp_etrn **root);
/* the same from a token run at a store position (the build's worker) */
int slp_build_etrn_tokens(slpg_problem *p, const slpf::slp_token *f, int pos,
                          slp_etrn **root);

/* ---- merging (merge.cpp) ---- */
int slp_etrn_compare_key(const slp_etrn *a, const slp_etrn *b);
int slp_etrn_compare_deep(slp_etrn *a, slp_etrn *b);
int slp_merge_equal_etrns(slpg_problem *p);
int slp_etrn_merge_into(slpg_problem *p, slp_etrn *u, slp_etrn *g);

/* ---- node operations (ops.cpp) ---- */
typedef int (*slp_etrn_handler)(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status);
struct slp_etrn_op {
  int arity;
  const char *name;
  slp_etrn_handler propagate_down;
  slp_etrn_handler propagate_up;
};
extern slp_etrn_op slp_etrn_ops[ET_NTYPES];
int slp_init_etrn_ops();
enum { END_LOWER = 0, END_UPPER = 1 };
enum { DIR_UP = 0, DIR_DOWN = 1 };
int slp_etrn_tighten(slpg_problem *p, slp_etrn *n, slp_etrn *source, int end, int dir,
                     int *status, double v, slp_queue *q);
struct slp_parent_cursor { int pos; };
slp_etrn *slp_etrn_first_parent(slp_etrn *n, slp_parent_cursor *c);
slp_etrn *slp_etrn_next_parent(slp_etrn *n, slp_parent_cursor *c);
int slp_etrn_signature(slpg_problem *p, slp_etrn *n, void *arg);
int slp_decompose(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status);
int slp_etrn_reserved_error(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status);
bool slp_etrn_crosses(const slp_etrn_trees *t, double l, double u);
int slp_etrn_cross_test(slpg_problem *p, slp_etrn *n, int *status);

/* ---- arithmetic (arith.cpp) ---- */
double slp_extended_product(double a, double b, int *undetermined);
void slp_interval_product(double a, double b, double c, double d, double *lo, double *up);
void slp_register_arith_ops();
void slp_register_power_ops();

/* ---- functions and rows (funcs.cpp, rows.cpp) ---- */
void slp_register_function_ops();
int slp_etrn_row_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status);

/* ---- reduction (reduce.cpp) ---- */
int slp_boundtighten(slpg_problem *p, int *count);
int slp_reduce_bounds(slpg_problem *p, slp_queue *q, int mode, int *count);
int slp_reduce_propagate(slpg_problem *p, slp_queue *q, int mode, int *status);
int slp_reduce_propagate_sqrt(slpg_problem *p, slp_queue *q, int *status);
int slp_reduce_propagate_own(slpg_problem *p, int *status);
int slp_etrn_row_intervals(slpg_problem *p);
int slp_etrn_reset_interval(slpg_problem *p, slp_etrn *n, void *arg);
/* column intervals from the optimizer (infinite beyond TSLP_INFINITY) */
int slp_etrn_column_intervals(slpg_problem *p);
/* the resetting walk and the first bottom-up evaluation from every row */
int slp_etrn_evaluate(slpg_problem *p);

/* ---- probing and initial values (probe.cpp, initval.cpp) ---- */
int slp_probe_bounds(slpg_problem *p, int *count, int apply);
int slp_reduce_domains(slpg_problem *p);
double slp_range_point(double a, double b, double c);

/* ---- small services shared by the files (host.cpp) ---- */
void slpg_print(slpg_problem *p, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void slpg_nomem(slpg_problem *p);
int slpg_int(slpg_problem *p, int code);
double slpg_dbl(slpg_problem *p, int code);
int slpg_read_tol(slpg_problem *p);
void slpg_profile(slpg_problem *p, int section, int start);

}  // namespace slpg

#endif
