/* slp_cascade_order.cpp: the cascade order. Every SLP variable with a
 * determining row gets a position after the variables with determining
 * rows whose columns enter its row (linearly, or through the row's
 * coefficient formulas), by a depth-first search started in the previous
 * order. Cycles through determining rows are reported and broken; every
 * variable on them still gets a position. An optional second pass moves
 * the users of shared multi-output function instances behind the last of
 * them. */
#include "cascade.h"
#include "../formula/slp_util.h"

#include <cstdlib>
#include <vector>

namespace {

enum { UNVISITED = 0, IN_PROGRESS = 1, DONE = 2, SELF_REF = 3 };

struct order_search {
  TSLPprob p = nullptr;
  TRNSprob o = nullptr;
  slp_var *vars = nullptr;
  slp_col *cols = nullptr;
  int32_t *state = nullptr;        /* per variable */
  unsigned counter = 0;    /* last position handed out */
  int ncols = 0;
  bool augmented = false;
  int cascade = 0;
  std::vector<int> owner;  /* column -> variable owning it as a delta column */
};

int order_visit(order_search &s, int v, int32_t *cbuf, double *vbuf, int room);

/* One dependency of v's row r on variable u (through column c): the
 * rule of the search. linear: u came from the row's matrix entries. */
int order_depend(order_search &s, int v, int r, int u, int c, bool linear, int32_t *cbuf,
                 double *vbuf, int room) {
  if (!u || u == v) return 0;
  switch (s.state[u]) {
    case UNVISITED:
      if (s.vars[u].drow && (!linear || s.cascade)) {
        s.state[u] = IN_PROGRESS;
        return order_visit(s, u, cbuf, vbuf, room);
      }
      s.state[u] = DONE;
      return 0;
    case IN_PROGRESS:
      slp_report_info(s.p, 12044, slp_colname(s.p, linear ? c : s.vars[u].col),
                      slp_rowname(s.p, r));
      s.state[u] = s.state[v] = SELF_REF;
      return 0;
    case SELF_REF:
      slp_report_info(s.p, 12045, slp_colname(s.p, s.vars[v].col),
                      slp_colname(s.p, linear ? c : s.vars[u].col));
      s.state[v] = SELF_REF;
      return 0;
    default:
      return 0;
  }
}

/* The variables that the formulas of row r depend on: through the
 * placeholders of the row once the augmented problem exists, else
 * through the columns of the row's coefficient formulas. */
int order_nonlinear(order_search &s, int r, std::vector<int> &us) {
  us.clear();
  if (s.augmented) {
    const slp_row *rw = slp_cascade_rows(s.p);
    const int32_t *prow = slp_items<int32_t>(s.p, A_PHROW);
    const int32_t *pcol = slp_items<int32_t>(s.p, A_PHCOL);
    unsigned n = s.p->dims[D_PLACEHOLDER].used;
    unsigned q = (unsigned)slp_row_first_placeholder(rw[r]);
    for (; q >= 1 && q <= n && prow && pcol && prow[q] == r; ++q) {
      int c = pcol[q];
      if (c < 1 || c > s.ncols) continue;
      int u = s.cols[c].var ? s.cols[c].var : s.owner[(size_t)c];
      if (u) us.push_back(u);
    }
    return 0;
  }
  std::vector<int> cols;
  if (int rc = slp_cascade_row_columns(s.p, r, cols)) return rc;
  for (int c : cols)
    if (c >= 1 && c <= s.ncols && s.cols[c].var) us.push_back(s.cols[c].var);
  return 0;
}

int order_visit(order_search &s, int v, int32_t *cbuf, double *vbuf, int room) {
  int r = s.vars[v].drow;
  if (!r) return 0;
  int start[2] = {0, 0}, nz = 0;
  if (int rc = slp_trns_ok(s.p, TRNSgetrows(s.o, start, cbuf, vbuf, s.ncols, &nz, r - 1, r - 1)))
    return rc;
  /* Children get the rest of these buffers while more than a full row is
   * left, otherwise a fresh pair of two full rows. */
  int32_t *ccb = cbuf + nz;
  double *cvb = vbuf + nz;
  int crest = room - nz;
  int32_t *own_c = nullptr;
  double *own_v = nullptr;
  if (crest <= s.ncols) {
    crest = 2 * s.ncols + 1;
    own_c = (int32_t *)slp_calloc((size_t)crest, sizeof(int32_t));
    own_v = (double *)slp_calloc((size_t)crest, sizeof(double));
    if (!own_c || !own_v) {
      free(own_c);
      free(own_v);
      slp_report(s.p, 12005);
      return -1;
    }
    ccb = own_c;
    cvb = own_v;
  }
  int rc = 0;
  for (int q = 0; q < nz && !rc; ++q) {
    int c = cbuf[q] + 1;
    if (c < 1 || c > s.ncols) continue;
    rc = order_depend(s, v, r, s.cols[c].var, c, true, ccb, cvb, crest);
  }
  std::vector<int> us;
  if (!rc) rc = order_nonlinear(s, r, us);
  for (size_t i = 0; i < us.size() && !rc; ++i)
    rc = order_depend(s, v, r, us[i], 0, false, ccb, cvb, crest);
  free(own_c);
  free(own_v);
  if (rc) return rc;
  if (s.state[v] != SELF_REF) s.state[v] = DONE;
  slp_var_set_cascade_position(s.vars[v], ++s.counter);
  return 0;
}

/* One pass: the visit list starts in the order of the keys (the previous
 * positions, new variables after them by number), then every variable
 * with a determining row not yet reached starts a search. */
int order_pass(order_search &s, int n, int32_t *cbuf, double *vbuf, int room) {
  for (int v = 0; v <= n; ++v) s.state[v] = UNVISITED;
  s.counter = 0;
  std::vector<int32_t> list((size_t)n + 1), keys((size_t)n + 1);
  unsigned m = 0;
  for (int v = 1; v <= n; ++v) {
    list[(size_t)v] = v;
    keys[(size_t)v] = (int32_t)slp_var_cascade_position(s.vars[v]);
    if ((unsigned)keys[(size_t)v] > m) m = (unsigned)keys[(size_t)v];
  }
  if (m > 0) {
    for (int v = 1; v <= n; ++v)
      if (!keys[(size_t)v]) keys[(size_t)v] = (int32_t)(m + (unsigned)v);
    const void *kl[] = {keys.data() + 1, nullptr};
    const int32_t strides[] = {sizeof(int32_t), 0};
    void *al[] = {list.data() + 1, nullptr};
    const int32_t sizes[] = {sizeof(int32_t), 0};
    if (int rc = slpf::slp_permute_arrays(n, kl, strides, al, sizes)) return rc;
  }
  for (int v = 1; v <= n; ++v) slp_var_set_cascade_position(s.vars[v], 0);
  for (int i = 1; i <= n; ++i) {
    int v = list[(size_t)i];
    if (s.state[v] != UNVISITED || !s.vars[v].drow) continue;
    s.state[v] = IN_PROGRESS;
    if (int rc = order_visit(s, v, cbuf, vbuf, room)) return rc;
  }
  return 0;
}

bool order_has_qualifying_instance(TSLPprob p) {
  int n = slp_cascade_instances.count(p);
  for (int i = 1; i <= n; ++i)
    if (slp_cascade_instances.qualifies(p, i)) return true;
  return false;
}

struct instance_marks {
  std::vector<char> marked;
};
void instance_mark(void *ctx, int i) {
  instance_marks *m = (instance_marks *)ctx;
  if (i >= 1 && (size_t)i < m->marked.size()) m->marked[(size_t)i] = 1;
}

/* The keys of the secondary order: 1 for a variable whose row uses no
 * instance, else the last first-pass position among the users of its
 * instance (the highest-numbered instance it uses) plus n. */
int order_secondary_keys(TSLPprob p, slp_var *vars, int n) {
  std::vector<int> inverse((size_t)n + 1, 0);
  for (int v = 1; v <= n; ++v) {
    unsigned pos = slp_var_cascade_position(vars[v]);
    if (pos >= 1 && pos <= (unsigned)n) inverse[pos] = v;
    slp_var_set_cascade_position(vars[v], 1);
  }
  int ni = slp_cascade_instances.count(p), changes = 0;
  std::vector<unsigned> latest((size_t)ni + 1, 0);
  instance_marks m;
  m.marked.assign((size_t)ni + 1, 0);
  for (int pos = n; pos >= 1; --pos) {
    int v = inverse[(size_t)pos];
    if (!v || !vars[v].drow) continue;
    slp_cascade_instances.row_instances(p, vars[v].drow, instance_mark, &m);
    for (int i = 1; i <= ni; ++i) {
      if (!m.marked[(size_t)i]) continue;
      if ((unsigned)pos > latest[(size_t)i]) latest[(size_t)i] = (unsigned)pos;
      slp_var_set_cascade_position(vars[v], latest[(size_t)i] + (unsigned)n);
      m.marked[(size_t)i] = 0;
      ++changes;
    }
  }
  return changes;
}

}  // namespace

int slp_cascadeorder(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_profile_start(p, 33, 3);
  if (!(slp_ia(p, SLP_K_STATE) & SLP_ST_DIMSYNC)) slp_sync_dimensions(p);
  int rc = 0;
  if (!(slp_ic(p, SLP_K_CASCADE) & 1)) {
    slp_ia(p, SLP_K_STATE) |= SLP_ST_ORDERED;
    slp_profile_stop(p, 33, 3);
    return 0;
  }
  order_search s;
  s.p = p;
  s.o = (TRNSprob)p->trns;
  s.vars = slp_cascade_vars(p);
  s.cols = slp_cascade_cols(p);
  s.ncols = slp_ncols(p);
  s.augmented = (slp_ia(p, SLP_K_STATE) & SLP_ST_AUGMENTED) != 0;
  s.cascade = slp_ic(p, SLP_K_CASCADE);
  int n = slp_cascade_nvars(p), rows = slp_nrows(p);
  size_t bufn = 2 * ((size_t)rows + (size_t)s.ncols) + 1;
  s.state = (int32_t *)slp_calloc((size_t)s.ncols + 2 + (size_t)n, sizeof(int32_t));
  int32_t *cbuf = (int32_t *)slp_calloc(bufn, sizeof(int32_t));
  double *vbuf = (double *)slp_calloc(bufn, sizeof(double));
  if (!s.state || !cbuf || !vbuf || !s.vars || !s.cols) {
    if (n > 0 || !s.state || !cbuf || !vbuf) {
      slp_report(p, 12005);
      rc = -1;
    }
  } else {
    s.owner.assign((size_t)s.ncols + 1, 0);
    for (int v = 1; v <= n; ++v)
      if (s.vars[v].deltacol >= 1 && s.vars[v].deltacol <= s.ncols)
        s.owner[(size_t)s.vars[v].deltacol] = v;
    rc = order_pass(s, n, cbuf, vbuf, 2 * s.ncols);
    if (!rc && (slp_ic(p, SLP_K_CASCADE) & 0x20) && order_has_qualifying_instance(p)) {
      int changes = order_secondary_keys(p, s.vars, n);
      if (changes) {
        ts_printf(p, "1Secondary cascade order for instantiated functions (%i changes)",
                  changes);
        rc = order_pass(s, n, cbuf, vbuf, 2 * s.ncols);
      }
    }
  }
  if (!rc) slp_ia(p, SLP_K_STATE) |= SLP_ST_ORDERED;
  free(s.state);
  free(cbuf);
  free(vbuf);
  slp_profile_stop(p, 33, 3);
  return rc;
}
