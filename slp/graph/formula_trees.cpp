/* formula_trees.cpp: one coefficient formula as a tree of expression
 * nodes. The stored postfix tokens are read backwards, so every operator
 * or function comes before its operands and the tree grows from the root;
 * column tokens link to the shared column nodes. Anything the interval
 * rules cannot handle makes the formula unreadable (-3). */
#include "graph.h"

#include <algorithm>

namespace slpg {

using namespace slpf;

/* Operator and internal-function codes to node types; -1 unknown. */
static int node_type_of(int code) {
  switch (code) {
    case TSLP_OPERATOR_NEGATE: return ET_NEG;
    case TSLP_OPERATOR_POWER: return ET_POW;
    case TSLP_OPERATOR_TIMES: return ET_TIMES;
    case TSLP_OPERATOR_DIVIDE: return ET_DIV;
    case TSLP_OPERATOR_PLUS: return ET_PLUS;
    case TSLP_OPERATOR_MINUS: return ET_MINUS;
    case SLPF_LOG: case SLPF_LOG10: return ET_LOG10;
    case SLPF_LN: return ET_LOG;
    case SLPF_EXP: return ET_EXP;
    case SLPF_ABS: return ET_ABS;
    case SLPF_SQRT: return ET_SQRT;
    case SLPF_SIN: return ET_SIN;
    case SLPF_COS: return ET_COS;
    case SLPF_TAN: return ET_TAN;
    case SLPF_ARCSIN: return ET_ASIN;
    case SLPF_ARCCOS: return ET_ACOS;
    case SLPF_ARCTAN: return ET_ATAN;
    case 33: return ET_MIN;
    case 34: return ET_MAX;
    case SLPF_SIGN: return ET_SIGN;
  }
  return -1;
}

static void log_error(slpg_problem *p, const char *fmt, int a, int b) {
  if (slpg_int(p, G_LOG) > 0) slpg_print(p, fmt, a, b);
}

/* Sorting the children of a node of any arity, by the deep comparison. */
static void sort_children(slp_etrn *n) {
  std::stable_sort(n->children, n->children + n->nchildren,
                   [](slp_etrn *a, slp_etrn *b) { return slp_etrn_compare_deep(a, b) < 0; });
}

/* Finishes complete nodes from t upwards; t becomes the next open parent. */
static int complete(slpg_problem *p, slp_etrn **t, bool marker) {
  while (*t) {
    slp_etrn *n = *t;
    int arity = slp_etrn_ops[n->type].arity;
    /* functions wait for their argument-list marker; unary minus has none */
    bool done = (arity == 2 && n->nchildren == 2) || (n->type == ET_NEG && n->nchildren == 1) ||
                marker;
    if (!done) return 0;
    marker = false;
    if (arity == 2) {
      std::swap(n->children[0], n->children[1]);
    } else if (arity == -1) {
      /* A user function's arguments keep their order (they arrived last
       * first): f(x, y) and f(y, x) are different calls and must not be
       * merged. */
      if (n->type == ET_USERF) std::reverse(n->children, n->children + n->nchildren);
      else sort_children(n);
    } else if (arity != 1) {
      if (slpg_int(p, G_LOG) > 0) slpg_print(p, "4Error: incorrect arity for expression node");
      return -3;
    }
    *t = n->nparents > 0 ? n->parents[0] : nullptr;
  }
  return 0;
}

static int attach(slpg_problem *p, slp_etrn *t, slp_etrn *s) {
  if (!t) return 0;
  if (slp_etrn_add_child(p, t, s) || slp_etrn_add_parent(p, s, t)) return -1;
  return 0;
}

int slp_build_etrn_tokens(slpg_problem *p, const slp_token *f, int pos, slp_etrn **root) {
  *root = nullptr;
  if (!f) return -3;
  int len = 0;
  while (f[len].type != TSLP_TOKEN_END) {
    if (f[len].type == TSLP_TOKEN_XV) return -3;
    ++len;
  }
  if (len == 0) return -3;
  slp_etrn_trees *tr = p->trees;
  slp_etrn *t = nullptr;
  for (int l = len - 1; l >= 0; --l) {
    const slp_token &k = f[l];
    slp_etrn *s = nullptr;
    bool marker = false;
    switch (k.type) {
      case TSLP_TOKEN_CONSTANT:
        if (slp_etrn_new_node(p, &s, pos + l, ET_CONST, 0, nullptr)) return -1;
        s->lb = s->ub = k.v.d;
        break;
      case TSLP_TOKEN_COLUMN: {
        int c = k.v.w.index;
        s = c >= 1 && c <= tr->ncols ? tr->nodes[c - 1] : nullptr;
        if (!s) {
          log_error(p, "4Error: cannot read this expression for token %d", l, 0);
          return -3;
        }
        break;
      }
      case TSLP_TOKEN_STRING: case TSLP_TOKEN_SEPARATOR: continue;
      case TSLP_TOKEN_USERFUNC:
        if (slp_etrn_new_node(p, &s, pos + l, ET_USERF, 0, nullptr)) return -1;
        break;
      case TSLP_TOKEN_INTLFUNC: case TSLP_TOKEN_OPERATOR: {
        int type = node_type_of(k.v.w.index);
        if (type < 0) {
          log_error(p, "4Error: cannot read expression type %d at token %d", k.v.w.index, l);
          return -3;
        }
        int arity = slp_etrn_ops[type].arity;
        int rc;
        if (arity == 2) {
          rc = slp_etrn_new_binary(p, &s, pos + l, type, nullptr, nullptr);
        } else if (arity == 1) {
          slp_etrn **slot = (slp_etrn **)slp_pool_take(p, &tr->ptrpool, 1, sizeof(slp_etrn *));
          rc = slot ? slp_etrn_new_node(p, &s, pos + l, type, 0, slot) : -1;
          if (!rc) s->ccap = 1;
        } else {
          rc = slp_etrn_new_node(p, &s, pos + l, type, 0, nullptr);
        }
        if (rc) return -1;
        break;
      }
      case TSLP_TOKEN_RIGHTBRACKET: marker = true; break;
      case TSLP_TOKEN_ELIMINATED:
        if (slp_etrn_new_node(p, &s, k.v.w.index, ET_FORMULA, 0, nullptr)) return -1;
        break;
      default:
        log_error(p, "4Error: cannot read this expression for token %d", l, 0);
        return -3;
    }
    if (s) {
      if (!*root) *root = s;
      if (attach(p, t, s)) return -1;
      if (slp_etrn_ops[s->type].arity != 0) {
        t = s;
        continue;
      }
    }
    if (int rc = complete(p, &t, marker)) return rc;
  }
  return 0;
}

int slp_build_etrn_nodes(slpg_problem *p, int coef, slp_etrn **root) {
  *root = nullptr;
  slpg_host *h = p->host;
  int r, c, pos;
  const slp_token *f = nullptr;
  if (!h->coefficient || h->coefficient(h->ctx, coef, &r, &c, &f, &pos)) return -3;
  return slp_build_etrn_tokens(p, f, pos, root);
}

}  // namespace slpg
