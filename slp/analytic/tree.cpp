/* tree.cpp: the analytic work tree: registration, expansion of formula
 * tokens into nodes, linking, write-back as postfix tokens, path marks. */
#include "analytic.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <numeric>
#include <algorithm>

namespace slpa {

using namespace slpf;

// Turns postfix tokens into a tree held in parallel arrays and writes trees back as postfix. Node
// i is entry i of the arrays, counted from 1, so a link of 0 means no node, and the root is the
// last node. The caller sets used to 1, expands tokens into nodes and closes them with the end
// node; AnalyticTree then links operands to the operators and calls above them. Path marking and
// write-back follow these links, so both need a linked tree.
static const int kMemDerivatives = 12837;  /* TSLP_MEM_DERIVATIVES */

int slp_analytic_init_tree(slpa_host *, slp_difftree *t) {
  *t = slp_difftree();
  t->memory_control = kMemDerivatives;
  return 0;
}

// Resizing keeps existing entries and zeroes the added ones, so the tree can grow in the middle of
// an expansion.
template <class V> static void fit(V &v, size_t n) { if (v.size() < n) v.resize(n); }

int slp_analytic_grow(slpa_host *, slp_difftree *t, int n) {
  if (n <= t->capacity) { t->request = 0; return 0; }
  try {
    size_t c = (size_t)n;
    fit(t->FBType, c); fit(t->FBValu, c); fit(t->FBInst, c); fit(t->FBFwd, c);
    fit(t->FBUsed, c); fit(t->FBBck1, c); fit(t->FBBck2, c); fit(t->FBDWhr, c);
    fit(t->SType, c); fit(t->SValu, c); fit(t->FBSInst, c); fit(t->FBNeed, c);
    fit(t->FBStrt, c); fit(t->FBTerm, c); fit(t->FBSign, c); fit(t->FBCValu, c);
    fit(t->FBSpec, c); fit(t->FBSpecB, c); fit(t->IsShft, c);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  // Capacity is raised only after all the arrays have grown. If memory runs out halfway, the old
  // capacity still holds for the longer and the shorter arrays alike.
  t->capacity = n;
  t->request = 0;
  return 0;
}

/* room for four more nodes, growing by a tenth plus four */
static int room4(slpa_host *h, slp_difftree *t) {
  if (t->capacity >= t->used + 4) return 0;
  // With used = 100 the request is 100 + 10 + 4 = 114. The fraction is cut off, which cannot take
  // the result below used + 4.
  t->request = (int)(unsigned)(t->used + 0.1 * t->used + 4);
  return slp_analytic_grow(h, t, t->request);
}

// Does not check the capacity, so room must have been made before. The links stay 0 until
// AnalyticTree sets them.
static void put_node(slp_difftree *t, int type, double value, int inst, int shift) {
  int i = t->used++;
  t->FBType[i] = type;
  t->FBValu[i] = value;
  t->FBInst[i] = inst;
  t->FBFwd[i] = t->FBBck1[i] = t->FBBck2[i] = 0;
  t->FBUsed[i] = t->FBNeed[i] = 0;
  t->IsShft[i] = shift;
}

int slp_analytic_expand_formula(slpa_host *h, int p, slp_difftree *t,
                                int expand_embedded, int shifted) {
  std::vector<slp_token> &tk = h->store->tokens;
  for (;; ++p) {
    // One pass of the loop adds at most one node itself; nested expansions make their own room.
    if (int rc = room4(h, t)) return rc;
    const slp_token &k = tk[p];
    if (k.type == TSLP_TOKEN_END) return 0;
    switch (k.type) {
      case TSLP_TOKEN_XV:
        if (int rc = slp_analytic_expand_xv(h, k.v.w.index, t)) return rc;
        break;
      case TSLP_TOKEN_USERFUNC:
        put_node(t, k.type, k.v.w.index, k.v.w.aux, shifted);
        break;
      case TSLP_TOKEN_INTLFUNC:
        put_node(t, k.type, k.v.w.index, 0, shifted);
        break;
      case TSLP_TOKEN_SEPARATOR: {
        // The token before the delimiter carries its list number: a constant 2 gives 2 by value,
        // another token gives its second word. link_call later copies this number to the bracket.
        const slp_token &b = tk[p - 1];
        int inst = b.type == TSLP_TOKEN_CONSTANT ? (int)b.v.d : b.v.w.aux;
        put_node(t, k.type, k.v.w.index, inst, shifted);
        break;
      }
      case TSLP_TOKEN_ELIMINATED:
        if (expand_embedded) {
          int f = k.v.w.index;
          // Formulas count from 1; an index outside the store ends the expansion with code 32.
          if (f < 1 || f > h->store->count()) return 32;
          int rc = slp_analytic_expand_formula(h, h->store->formulas[f].start, t, 1, 1);
          if (rc) return rc;
          // The embedded formula may take several nodes for one token, so later nodes no longer
          // sit at their token's offset. In x E +, with E being y 2 *, the + is the third token
          // but node 5.
          shifted = 1;
          break;
        }
        /* fall through */
      default:
        put_node(t, k.type, k.type == TSLP_TOKEN_CONSTANT ? k.v.d : (double)k.v.w.index,
                 0, shifted);
    }
  }
}

// Writes a type 0 node at used without advancing it, so the root remains used - 1.
int slp_analytic_end_node(slpa_host *h, slp_difftree *t) {
  if (int rc = room4(h, t)) return rc;
  int u = t->used;
  t->FBType[u] = 0;
  t->FBValu[u] = 0;
  t->FBInst[u] = 0;
  t->FBFwd[u] = t->FBBck1[u] = t->FBBck2[u] = 0;
  return 0;
}

int slp_analytic_tree_from_tokens(slpa_host *h, slp_difftree *t, const int32_t *types,
                                  const double *values, const int32_t *insts, int m) {
  t->used = 1;
  // The nodes fill 1 to m, which leaves used at m + 1; m + 6 covers the four spare entries that
  // the end node asks for.
  if (int rc = slp_analytic_grow(h, t, m + 6)) return rc;
  for (int i = 0; i < m; ++i) put_node(t, types[i], values[i], insts ? insts[i] : 0, 0);
  return slp_analytic_end_node(h, t);
}

// Bit 1 marks a node taken as an operand, bit 2 an operator. An operand without bit 2 clears the
// whole word of the operator above it, which loses nothing of bit 1 because that is set later,
// when the operator itself becomes an operand.
static void link_operand(slp_difftree *t, int i, int o) {
  t->FBFwd[o] = i;
  t->FBUsed[o] |= 1;
  if (!(t->FBUsed[o] & 2)) t->FBUsed[i] = 0;
}

/* a function call takes the entries below it down to its bracket */
static void link_call(slpa_host *h, slp_difftree *t, int i, int &top, bool one) {
  int32_t *st = t->FBSign.data();
  int args = 0, list = 1, e = top - 2; /* top - 1 holds i */
  for (; e >= 1; --e) {
    int o = st[e];
    t->FBFwd[o] = i;
    t->FBBck1[i] = o;
    // A one-argument call has no bracket on the stack: its first back link is the argument itself.
    if (one) break;
    int kind = t->FBType[o];
    if (kind == TSLP_TOKEN_SEPARATOR) {
      // Takes back the count of the list number that stands before the delimiter. For bracket, 2,
      // delimiter, x, y the count runs 1, 2, 1, 2 and ends at the two real arguments.
      --args;
      list = t->FBInst[o];
    } else if (kind == TSLP_TOKEN_RIGHTBRACKET) {
      t->FBInst[o] = list;
      break;
    } else {
      ++args;
    }
  }
  // Without a bracket the walk runs off the bottom, and the call takes slot 1.
  if (e < 1) e = 1;
  int inst = t->FBInst[i];
  if (!one && t->FBType[i] == TSLP_TOKEN_USERFUNC && inst && h->instance_argcount &&
      h->instance_raise_argcount && args > h->instance_argcount(h->ctx, inst))
    h->instance_raise_argcount(h->ctx, inst, args);
  t->FBBck2[i] = i - 1;
  // The call replaces its bracket and all above it. With x, bracket, y, z, call in slots 1 to 5,
  // it moves to slot 2 and the next free slot is 3.
  st[e] = i;
  top = e + 1;
}

int AnalyticTree(slpa_host *h, slp_difftree *t, int a, int n) {
  if (h->debug == 1 && h->trace) {
    char buf[64];
    snprintf(buf, sizeof buf, "\nAnalyticTree %d to %d", a, n);
    h->trace(h->ctx, buf);
  }
  t->occurrences = 0;
  t->spec_fill = 0;
  int top = 1; /* next free stack slot (FBSign, from 1) */
  for (int i = a; i < n; ++i) {
    t->FBBck1[i] = t->FBBck2[i] = 0;
    t->FBSign[top++] = i;
    // A node that nothing takes as operand keeps pointing to itself, which the path walks treat as
    // an end.
    t->FBFwd[i] = i;
    switch (t->FBType[i]) {
      case TSLP_TOKEN_COLUMN:
        ++t->occurrences;
        t->FBTerm[t->occurrences] = (int)t->FBValu[i];
        t->FBStrt[t->occurrences] = i;
        break;
      case TSLP_TOKEN_USERFUNC: case TSLP_TOKEN_INTLFUNC:
        link_call(h, t, i, top, false);
        break;
      case SLPA_KIND_FUNC1:
        link_call(h, t, i, top, true);
        break;
      case TSLP_TOKEN_OPERATOR: {
        t->FBUsed[i] = 2;
        --top; /* i itself */
        if ((int)t->FBValu[i] == TSLP_OPERATOR_NEGATE) {
          // With too few operands on the stack the operator goes back as a leaf with zero back
          // links.
          if (top < 2) { t->FBSign[top++] = i; break; }
          int o = t->FBSign[--top];
          t->FBBck1[i] = o;
          link_operand(t, i, o);
        } else {
          if (top < 3) { t->FBSign[top++] = i; break; }
          // Postfix pushes the left operand first, so the right one comes off first: x y - gives x
          // as first and y as second back link.
          int r = t->FBSign[--top], l = t->FBSign[--top];
          t->FBBck1[i] = l;
          t->FBBck2[i] = r;
          link_operand(t, i, l);
          link_operand(t, i, r);
        }
        t->FBSign[top++] = i;
        break;
      }
      default:
        break;
    }
  }
  if (n - 1 >= 1) t->FBFwd[n - 1] = 0;
  /* occurrences ascending by column, nodes kept with their columns */
  int m = t->occurrences;
  std::vector<int> ord(m);
  std::iota(ord.begin(), ord.end(), 1);
  // Stability keeps nodes of one column in postfix order. For y * x + x ^ 2 the columns 2, 1, 1 at
  // nodes 1, 2, 4 become 1, 1, 2 at nodes 2, 4, 1.
  std::stable_sort(ord.begin(), ord.end(),
                   [&](int x, int y) { return t->FBTerm[x] < t->FBTerm[y]; });
  std::vector<int> c(m), s(m);
  for (int k = 0; k < m; ++k) { c[k] = t->FBTerm[ord[k]]; s[k] = t->FBStrt[ord[k]]; }
  for (int k = 0; k < m; ++k) { t->FBTerm[k + 1] = c[k]; t->FBStrt[k + 1] = s[k]; }
  return 0;
}

static bool is_call(int kind) {
  return kind == TSLP_TOKEN_USERFUNC || kind == TSLP_TOKEN_INTLFUNC || kind == SLPA_KIND_FUNC1;
}

void slp_analytic_call_arguments(const slp_difftree *t, int call, std::vector<int> &out) {
  out.clear();
  int kind = t->FBType[call], bracket = t->FBBck1[call];
  if (kind == SLPA_KIND_FUNC1 || !bracket || t->FBType[bracket] != TSLP_TOKEN_RIGHTBRACKET) {
    if (t->FBBck2[call]) out.push_back(t->FBBck2[call]);
    return;
  }
  // Nodes inside an argument point to their own operator and are passed over. For bracket, y, 2,
  // *, x, MAX at nodes 1 to 6 the result is 4 and 5.
  for (int j = bracket + 1; j < call; ++j)
    if (t->FBFwd[j] == call) out.push_back(j);
}

/* Post-order write-back. A call writes its bracket and then every argument
 * (and delimiter) in order: walking the links alone would reach only the
 * last argument and drop the others. */
void slp_analytic_unroll_tree(slpa_host *, slp_difftree *t, int root, int32_t *types,
                              double *values, int32_t *insts, int *count) {
  int n = 0;
  struct step { int node; bool emit; };
  std::vector<step> todo{{root, false}};
  std::vector<int> args;
  while (!todo.empty()) {
    step s = todo.back();
    todo.pop_back();
    int v = s.node, ty = t->FBType[v];
    if (s.emit) {
      types[n] = ty == SLPA_KIND_FUNC1 ? TSLP_TOKEN_INTLFUNC : ty;
      values[n] = t->FBValu[v];
      insts[n] = t->FBInst[v];
      ++n;
      continue;
    }
    // Pushed before the operands, so it comes off after them and the node is written last.
    todo.push_back({v, true});
    if (is_call(ty) && t->FBBck1[v]) {
      slp_analytic_call_arguments(t, v, args);
      for (size_t i = args.size(); i-- > 0;) todo.push_back({args[i], false});
      // A one-argument call has no bracket node, so its bracket is made here; the output arrays
      // need room for these extra entries.
      types[n] = TSLP_TOKEN_RIGHTBRACKET; values[n] = 0; insts[n] = 0; ++n;
      continue;
    }
    if (t->FBBck2[v]) todo.push_back({t->FBBck2[v], false});
    if (t->FBBck1[v]) todo.push_back({t->FBBck1[v], false});
  }
  *count = n;
}

// Walks up from v to the root, or to the first node already marked, since the path above that is
// marked too.
void slp_analytic_mark_path(slpa_host *, slp_difftree *t, int v) {
  for (;;) {
    t->FBNeed[v] = 1;
    int w = t->FBFwd[v];
    if (!w || w == v) return;
    if (t->FBType[w] > 999) {
      int p = (int)t->FBValu[w];
      // Entry p of the list holds the count and the operands follow it. Registering comes before
      // the test of the parent's mark, otherwise a second operand of a marked sum would be missed.
      int k = ++t->FBSpecB[p];
      t->FBSpecB[p + k] = v;
    }
    if (t->FBNeed[w]) return;
    v = w;
  }
}

// Undoes mark_path by the same walk and lowers only the counts. Nodes shared by several marked
// leaves are cleared with the first of them, so all marked leaves have to be cleared together.
void slp_analytic_clear_path(slpa_host *, slp_difftree *t, int v) {
  for (;;) {
    t->FBNeed[v] = 0;
    int w = t->FBFwd[v];
    if (!w || w == v) return;
    if (t->FBType[w] > 999) --t->FBSpecB[(int)t->FBValu[w]];
    if (!t->FBNeed[w]) return;
    v = w;
  }
}

int slp_analytic_free_tree(slpa_host *h, slp_difftree *t) {
  slp_analytic_init_tree(h, t);
  return 0;
}

static slp_token make_token(int type, double v, int inst) {
  if (type == TSLP_TOKEN_CONSTANT) return slp_tok_const(v);
  return slp_tok_index(type, (int32_t)v, inst);
}

// The result has count + 1 tokens because of the end token; a null insts gives zeros.
std::vector<slp_token> slp_analytic_tokens(const int32_t *types, const double *values,
                                           const int32_t *insts, int count) {
  std::vector<slp_token> out;
  out.reserve(count + 1);
  for (int i = 0; i < count; ++i) out.push_back(make_token(types[i], values[i], insts ? insts[i] : 0));
  out.push_back(slp_tok_index(TSLP_TOKEN_END, 0));
  return out;
}

std::vector<slp_token> slp_analytic_output_tokens(const slp_difftree *t, int count) {
  return slp_analytic_tokens(t->SType.data(), t->SValu.data(), t->FBSInst.data(), count);
}

}  // namespace slpa
