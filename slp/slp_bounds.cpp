/* slp_bounds.cpp: the expression graph of a problem and TSLPboundtighten.
 * The graph (slp/graph) reaches the problem only through its host table;
 * this file fills that table from the problem object, its coefficient
 * store and its optimizer problem (rows with their linear coefficients and
 * quadratic terms) and keeps one graph per problem, freed with the
 * problem. */
#include "slp_internal.h"
#include "graph.h"
#include "coef.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#define V_IVGIVEN 0x4           /* the SLP variable's flag, as slp_vars.cpp */

namespace {

struct slp_graph_owner {
  slpg::slpg_host host;
  slpg::slpg_problem prob;
  std::vector<int> live;  /* coefficient records the graph sees, 1-based */
};

TSLPprob P(void *ctx) { return (TSLPprob)ctx; }
TRNSprob T(void *ctx) { return (TRNSprob)P(ctx)->trns; }

int getintattrib(void *ctx, int id, int *v) { return slp_trns(P(ctx), TRNSgetintattrib(T(ctx), id, v)); }
int getdblcontrol(void *ctx, int id, double *v) { return slp_trns(P(ctx), TRNSgetdblcontrol(T(ctx), id, v)); }
int getbounds(void *ctx, int col, double *lb, double *ub) {
  if (int rc = slp_trns(P(ctx), TRNSgetlb(T(ctx), lb, col, col))) return rc;
  return slp_trns(P(ctx), TRNSgetub(T(ctx), ub, col, col));
}
int getcoltype(void *ctx, int col, char *type) {
  return slp_trns(P(ctx), TRNSgetcoltype(T(ctx), type, col, col));
}
int getrowdata(void *ctx, int row, char *type, double *rhs, double *range) {
  if (int rc = slp_trns(P(ctx), TRNSgetrowtype(T(ctx), type, row, row))) return rc;
  if (int rc = slp_trns(P(ctx), TRNSgetrhs(T(ctx), rhs, row, row))) return rc;
  return slp_trns(P(ctx), TRNSgetrhsrange(T(ctx), range, row, row));
}
int chgbound(void *ctx, int col, char type, double v) {
  return slp_trns(P(ctx), TRNSchgbounds(T(ctx), 1, &col, &type, &v));
}
/* A row's linear coefficients (the matrix entries under SLP coefficients
 * are 0: their constants moved into the formulas) and quadratic terms. */
int getrowcoefs(void *ctx, int row, int *cols, double *vals, int room, int *count) {
  int start[2];
  return slp_trns(P(ctx), TRNSgetrows(T(ctx), start, cols, vals, room, count, row, row));
}
/* The optimizer writes every term it has: the count comes first, so the
 * terms are read only when they fit. */
int getrowquad(void *ctx, int row, int *c1, int *c2, double *q, int room, int *count) {
  int n = 0;
  if (int rc = slp_trns(P(ctx), TRNSgetqrowqmatrixtriplets(T(ctx), row, &n, nullptr, nullptr,
                                                           nullptr)))
    return rc;
  *count = n;
  if ((!c1 && !c2 && !q) || n == 0) return 0;
  if (n > room) return slp_trns(P(ctx), 32);
  return slp_trns(P(ctx), TRNSgetqrowqmatrixtriplets(T(ctx), row, &n, c1, c2, q));
}
/* Columns of the augmentation (kind bits, penalty columns) and the "="
 * column have no column node; a column marked as the user's own (0x100000)
 * keeps its node whatever its kind bits. */
int column_augmentation(void *ctx, int col) {
  TSLPprob p = P(ctx);
  if (col == slp_ia(p, TSLP_EQUALSCOLUMN) || col == slp_ia(p, TSLP_OBJTRANSFERCOL)) return 1;
  const slp_col *c = slp_items<slp_col>(p, A_COLS);
  if (!c || col < 1 || col > slp_ncols(p)) return 0;
  int f = c[col].flags;
  return (f & 0xFFFF) && !(f & 0x100000);
}
/* The coefficients the graph sees: records in place (a row and a column)
 * whose formula has tokens; an empty formula adds nothing to its row. The
 * list is taken when the graph counts them, at the start of a build. */
bool coefficient_live(TSLPprob p, const slp_coef &c) {
  if (c.flags & SLP_COEF_DELETED) return false;
  if (c.row < 1 || c.row > slp_nrows(p) || c.col < 1 || c.col > slp_ncols(p)) return false;
  int s = slp_coef_formula_first(p, c.formula);
  return s >= 0 && slp_coef_tokens(p)[s].type != slpf::TSLP_TOKEN_END;
}
int coefficient_count(void *ctx) {
  TSLPprob p = P(ctx);
  slp_graph_owner *o = (slp_graph_owner *)p->etrn;
  o->live.clear();
  const slp_coef *c = slp_coefs(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k)
    if (coefficient_live(p, c[k])) o->live.push_back(k);
  return (int)o->live.size();
}
int coefficient(void *ctx, int k, int *row, int *col, const slpf::slp_token **f, int *pos) {
  TSLPprob p = P(ctx);
  slp_graph_owner *o = (slp_graph_owner *)p->etrn;
  if (k < 1 || k > (int)o->live.size()) return -1;
  const slp_coef &c = slp_coefs(p)[o->live[(size_t)k - 1]];
  int s = slp_coef_formula_first(p, c.formula);
  if (s < 0) return -1;
  *row = c.row;
  *col = c.col;
  *f = slp_coef_tokens(p) + s;
  *pos = s;
  return 0;
}
/* free rows carry no bounds; augmentation rows come with the augmented
 * problem, which marks them in the row records */
int row_free(void *ctx, int row) {
  char type = 'N';
  if (TRNSgetrowtype(T(ctx), &type, row - 1, row - 1)) return 1;
  return type == 'N';
}
int token_count(void *ctx) { return (int)P(ctx)->dims[D_TOKEN].used; }
int intvalue(void *ctx, int code) {
  return code >= SLP_IC0 ? slp_ic(P(ctx), code) : slp_ia(P(ctx), code);
}
double dblvalue(void *ctx, int code) {
  if (code >= SLP_DA0) return P(ctx)->da[code - SLP_DA0];
  return slp_dc(P(ctx), code);
}
int initial_value(void *ctx, int col, double *iv) {
  slp_var *v = slp_var_of(P(ctx), col - 1);
  if (!v) return -1;
  if (!(v->flags & V_IVGIVEN)) return 0;
  *iv = v->iv;
  return 1;
}
void set_initial_value(void *ctx, int col, double x) {
  TSLPprob p = P(ctx);
  slp_var *v = slp_var_of(p, col - 1);
  if (!v) return;
  v->iv = x;
  v->flags |= V_IVGIVEN;
  slp_items<slp_col>(p, A_COLS)[col].value = x;
}
double elapsed(void *ctx) { return slp_now() - P(ctx)->da[TSLP_CLOCKSTART - SLP_DA0]; }
void print(void *ctx, const char *text) {
  if (!text || !*text) return;
  char fmt[4] = {text[0], '%', 's', 0};
  ts_printf(P(ctx), fmt, text + 1);
}
void out_of_memory(void *ctx) { slp_report(P(ctx), 12005); }
const char *column_name(void *ctx, int col) { return slp_colname(P(ctx), col); }
void profile(void *ctx, int section, int start) {
  if (start) slp_profile_start(P(ctx), section, 1);
  else slp_profile_stop(P(ctx), section, 1);
}

}  // namespace

/* The problem's graph record, made on first use. */
static slpg::slpg_problem *slp_graph(TSLPprob p) {
  static std::once_flag ops;
  std::call_once(ops, [] { slpg::slp_init_etrn_ops(); });
  if (!p->etrn) {
    slp_graph_owner *o = new (std::nothrow) slp_graph_owner;
    if (!o) return nullptr;
    slpg::slpg_host &h = o->host;
    h.ctx = p;
    h.getintattrib = getintattrib;
    h.getdblcontrol = getdblcontrol;
    h.getbounds = getbounds;
    h.getcoltype = getcoltype;
    h.getrowdata = getrowdata;
    h.chgbound = chgbound;
    h.getrowcoefs = getrowcoefs;
    h.getrowquad = getrowquad;
    h.column_is_augmentation = column_augmentation;
    h.coefficient_count = coefficient_count;
    h.coefficient = coefficient;
    h.row_is_augmentation_or_free = row_free;
    h.token_count = token_count;
    h.intvalue = intvalue;
    h.dblvalue = dblvalue;
    h.initial_value = initial_value;
    h.set_initial_value = set_initial_value;
    h.elapsed = elapsed;
    h.print = print;
    h.out_of_memory = out_of_memory;
    h.column_name = column_name;
    h.profile = profile;
    o->prob.host = &o->host;
    p->etrn = o;
  }
  return &((slp_graph_owner *)p->etrn)->prob;
}

void slp_free_graph(TSLPprob p) {
  slp_graph_owner *o = (slp_graph_owner *)p->etrn;
  if (!o) return;
  slpg::slp_free_etrntrees(&o->prob);
  delete o;
  p->etrn = nullptr;
}

bool slp_has_graph_trees(TSLPprob p) {
  return p->etrn && ((slp_graph_owner *)p->etrn)->prob.trees;
}

/* The trees of the bound reduction, built for a solve that asks for them. */
int slp_build_graph_trees(TSLPprob p) {
  slpg::slpg_problem *g = slp_graph(p);
  if (!g) {
    slp_report(p, 12005);
    return -1;
  }
  return g->trees ? 0 : slpg::slp_build_etrntrees(g);
}

/* A full bound reduction on the trees (limit code -4), verbose on request. */
int slp_graph_full_reduction(TSLPprob p, bool verbose) {
  if (!slp_has_graph_trees(p)) return 0;
  slpg::slpg_problem *g = slp_graph(p);
  int keep = g->trees->report;
  g->trees->report = verbose ? 1 : 0;
  int rc = slpg::slp_reduce_bounds(g, nullptr, -4, nullptr);
  g->trees->report = keep;
  return rc;
}

/* The quiet reduction the presolve runs after a bound change; *count is
 * -1 when it proves the problem infeasible. */
int slp_graph_quiet_reduction(TSLPprob p, int *count) {
  *count = 0;
  if (!slp_has_graph_trees(p)) return 0;
  slpg::slpg_problem *g = slp_graph(p);
  g->trees->report = 0;
  return slpg::slp_reduce_bounds(g, nullptr, -4, count);
}

/* The nonlinear presolve's bound tightening: trees built, a reduction
 * with its warnings (limit code -2), *count -1 when infeasible; then, on
 * request, probing with the warnings off. */
int slp_graph_presolve_reduction(TSLPprob p, int *count, bool *trees) {
  *count = 0;
  *trees = false;
  if (int rc = slp_build_graph_trees(p)) return rc;
  if (!slp_has_graph_trees(p)) return 0;
  *trees = true;
  slpg::slpg_problem *g = slp_graph(p);
  g->trees->report = 1;
  return slpg::slp_reduce_bounds(g, nullptr, -2, count);
}

int slp_graph_presolve_probing(TSLPprob p, int *count) {
  *count = 0;
  if (!slp_has_graph_trees(p)) return 0;
  slpg::slpg_problem *g = slp_graph(p);
  g->trees->report = 0;
  return slpg::slp_probe_bounds(g, count, 1);
}

int slp_graph_free_trees(TSLPprob p) {
  if (!p->etrn) return 0;
  slpg::slpg_problem *g = slp_graph(p);
  return g ? slpg::slp_free_etrntrees(g) : 0;
}

int slp_boundtighten(TSLPprob p, int *count) {
  if (count) *count = 0;
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->trns) return SLP_ERR_CHECK;
  slpg::slpg_problem *g = slp_graph(p);
  if (!g) {
    slp_report(p, 12005);
    return -1;
  }
  return slpg::slp_boundtighten(g, count);
}

/* Domain reduction for initial values, as construction asks for it. */
int slp_reduce_domains(TSLPprob p) {
  if (!p->trns) return SLP_ERR_CHECK;
  slpg::slpg_problem *g = slp_graph(p);
  if (!g) {
    slp_report(p, 12005);
    return -1;
  }
  return slpg::slp_reduce_domains(g);
}

extern "C" TSLP_API int TSLPboundtighten(TSLPprob p, int *count) {
  SLP_WRAP(slp_boundtighten(p, count));
}
