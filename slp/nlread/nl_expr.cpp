/* nl_expr.cpp: one .nl expression (prefix tokens) read into the library's
 * postfix formula tokens. The prefix items are read until no operand is
 * missing, a tree is built over them from the last item to the first
 * (operands keep their order) and written out from its root without
 * recursion, so a deeply nested expression cannot exhaust the stack. */
#include "nlread.h"
#include "formula.h"

using namespace slpf;

namespace {

enum { K_CONST, K_COLUMN, K_OPERATOR, K_FUNCTION, K_SUM };

struct item {
  int kind;
  double value;     /* constant, 1-based column, operator code, function number */
  int arity;
  int first_child;  /* into the child list */
};

// Maps an operator number of the file to the library's token kind, code and operand count. A
// number that is not here is refused by read_items, except 54, which carries its own operand
// count.
struct op_map { int nl, kind, code, arity; };

const op_map nl_ops[] = {
    {0, K_OPERATOR, TSLP_OPERATOR_PLUS, 2},   {1, K_OPERATOR, TSLP_OPERATOR_MINUS, 2},
    {2, K_OPERATOR, TSLP_OPERATOR_TIMES, 2},  {3, K_OPERATOR, TSLP_OPERATOR_DIVIDE, 2},
    {5, K_OPERATOR, TSLP_OPERATOR_POWER, 2},  {16, K_OPERATOR, TSLP_OPERATOR_NEGATE, 1},
    {15, K_FUNCTION, SLPF_ABS, 1},            {38, K_FUNCTION, SLPF_TAN, 1},
    {39, K_FUNCTION, SLPF_SQRT, 1},           {41, K_FUNCTION, SLPF_SIN, 1},
    {42, K_FUNCTION, SLPF_LOG10, 1},          {43, K_FUNCTION, SLPF_LN, 1},
    {44, K_FUNCTION, SLPF_EXP, 1},            {46, K_FUNCTION, SLPF_COS, 1},
    {49, K_FUNCTION, SLPF_ARCTAN, 1},         {51, K_FUNCTION, SLPF_ARCSIN, 1},
    {53, K_FUNCTION, SLPF_ARCCOS, 1},
};

bool is_token_letter(int c) { return c == 'n' || c == 's' || c == 'l' || c == 'v' || c == 'o'; }

/* Reads the prefix items of one expression. */
int read_items(TSLPprob p, slp_nl_input *in, int ncols, std::vector<item> &items) {
  // Counts the operands still missing. Each item fills one place and opens as many as its arity:
  // for o0 v0 n2 the count goes 1, 2, 1, 0, and reading stops right after the last token of the
  // expression.
  long need = 1;
  while (need > 0) {
    slp_nl_skip_space(in);
    int c;
    if (!slp_nl_get(in, &c)) {
      ts_printf(p, "1NL format error: a formula was expected\n");
      return 1;
    }
    if (!is_token_letter(c)) {
      ts_printf(p, "1Unsupported token '%c' in NL formula\n", c);
      return 1;
    }
    item it{K_CONST, 0.0, 0, 0};
    int v = 0;
    switch (c) {
      case 'n':
        if (slp_nl_read_double(p, in, &it.value)) return 1;
        break;
      case 's':
        if (in->binary ? slp_nl_read_short(in, &v) : slp_nl_read_int(p, in, &v)) return 1;
        it.value = v;
        break;
      case 'l':
        if (slp_nl_read_int(p, in, &v)) return 1;
        it.value = v;
        break;
      case 'v':
        if (slp_nl_read_int(p, in, &v)) return 1;
        // Columns are 0-based in the file and 1-based in the tokens, so v0 is stored as 1. The
        // range check comes before the shift.
        if (v < 0 || v >= ncols) {
          ts_printf(p, "1NL format error: a formula was expected\n");
          return 1;
        }
        it.kind = K_COLUMN;
        it.value = v + 1;
        break;
      case 'o': {
        if (slp_nl_read_int(p, in, &v)) return 1;
        if (v == 54) {
          int k = 0;
          slp_nl_skip_space(in);
          if (slp_nl_read_int(p, in, &k)) return 1;
          // Zero operands are accepted: such a sum closes its place like a constant, and
          // write_postfix turns it into 0.
          if (k < 0) {
            ts_printf(p, "1NL format error: a formula was expected\n");
            return 1;
          }
          it.kind = K_SUM;
          it.arity = k;
          break;
        }
        const op_map *m = nullptr;
        for (const op_map &o : nl_ops)
          if (o.nl == v) m = &o;
        if (!m) {
          ts_printf(p, "1Unsupported operator '%i' in NL formula\n", v);
          return 1;
        }
        it.kind = m->kind;
        it.value = m->code;
        it.arity = m->arity;
        break;
      }
    }
    items.push_back(it);
    need += it.arity - 1;
  }
  return 0;
}

/* Links every item to its operands: children of item i are
 * kids[items[i].first_child .. + arity). */
void link_items(std::vector<item> &items, std::vector<int> &kids) {
  // Holds the roots of finished subtrees, the leftmost on top. Going backwards, an item's operands
  // are all there when it is reached, and back() cannot meet an empty stack because read_items
  // stops exactly when no operand is missing. For o1 v0 n2, items 2 and 1 are pushed, then item 0
  // pops 1 and 2, which keeps the minus operands in order.
  std::vector<int> stack;
  size_t total = 0;
  for (const item &it : items) total += (size_t)it.arity;
  kids.resize(total);
  size_t next = 0;
  for (size_t i = items.size(); i-- > 0;) {
    item &it = items[i];
    it.first_child = (int)next;
    for (int k = 0; k < it.arity; ++k) {
      kids[next++] = stack.back();   /* the first popped is the first operand */
      stack.pop_back();
    }
    stack.push_back((int)i);
  }
}

void push(slp_nl_expr *e, int type, double value) {
  e->types.push_back(type);
  e->values.push_back(value);
}

void write_postfix(const std::vector<item> &items, const std::vector<int> &kids,
                   slp_nl_expr *e) {
  // next is the number of operands already handed out, so a node is looked at once before its
  // first operand and once after each one.
  struct frame { int node, next; };
  std::vector<frame> st{{0, 0}};
  while (!st.empty()) {
    frame &f = st.back();
    const item &it = items[f.node];
    if (f.next == 0) {
      if (it.kind == K_CONST) push(e, TSLP_TOKEN_CONSTANT, it.value);
      if (it.kind == K_COLUMN) push(e, TSLP_TOKEN_COLUMN, it.value);
      // A function is written as a bracket, its argument and then the function token, so the
      // bracket has to go out before the descent.
      if (it.kind == K_FUNCTION) push(e, TSLP_TOKEN_RIGHTBRACKET, 0);
      if (it.kind == K_SUM && it.arity == 0) push(e, TSLP_TOKEN_CONSTANT, 0.0);
    } else if (it.kind == K_SUM && f.next >= 2) {
      // A sum becomes binary additions, one after each operand from the second on: a, b, c gives a
      // b + c +. A sum of one operand gets no operator.
      push(e, TSLP_TOKEN_OPERATOR, TSLP_OPERATOR_PLUS);
    }
    if (f.next < it.arity) {
      int child = kids[it.first_child + f.next];
      // Must precede push_back, which may move the frames and leave f dangling.
      ++f.next;
      st.push_back({child, 0});
      continue;
    }
    if (it.kind == K_OPERATOR) push(e, TSLP_TOKEN_OPERATOR, it.value);
    if (it.kind == K_FUNCTION) push(e, TSLP_TOKEN_INTLFUNC, it.value);
    st.pop_back();
  }
  push(e, TSLP_TOKEN_END, 0);
}

}  // namespace

int slp_nl_read_expression(TSLPprob p, slp_nl_input *in, int ncols, slp_nl_expr *e) {
  std::vector<item> items;
  // On failure e keeps its former content, as it is cleared only afterwards.
  if (read_items(p, in, ncols, items)) return 1;
  e->types.clear();
  e->values.clear();
  // True only for a lone constant 0; nothing is folded, so a sum of zeros does not count.
  e->zero = items.size() == 1 && items[0].kind == K_CONST && items[0].value == 0.0;
  std::vector<int> kids;
  link_items(items, kids);
  write_postfix(items, kids, e);
  return 0;
}

int slp_nl_count_expression(TSLPprob p, slp_nl_input *in, int ncols, int *tokens, bool *zero) {
  slp_nl_expr e;
  if (slp_nl_read_expression(p, in, ncols, &e)) return 1;
  *tokens = (int)e.types.size();
  *zero = e.zero;
  return 0;
}
