/* slp_parse_general.cpp: the general infix-to-postfix conversion used by
 * the text parser and every loader of unparsed formulas. Brackets and calls
 * are reduced innermost first; each group is then converted in four passes:
 * unary minus, "^" (right to left), "*" and "/" (with constants folded,
 * moved right and divisions by constants made multiplications by the
 * reciprocal), "+" and "-". A unary minus therefore binds tighter than
 * "^" here: - x ^ 2 is the square of the negated x. */
#include "formula.h"

#include <cmath>

namespace slpf {

namespace {

// Reduces an infix formula to one operand item whose post vector holds the finished postfix.
// normalise turns the entries into items, then slp_infix_to_postfix repeatedly replaces the
// rightmost bracket group or call by the operand that convert_group or convert_call makes of it.
// The passes inside a group shrink the item list in place by joining neighbouring operands. Errors
// are reported through fail, whose 32 travels up unchanged.
enum { K_OPERAND, K_OPERATOR, K_SEPARATOR, K_LEFT, K_RIGHT, K_FUNCTION };

// kind decides which members matter. divisor is used only within pass_times, which flags an
// operand that its product must divide by.
struct item {
  int kind = K_OPERAND;
  int code = 0;                 /* operator code or separator kind */
  slp_token tok{};              /* function token */
  std::vector<slp_token> post;  /* operand's postfix */
  bool divisor = false;
};

// A bracketed constant has been reduced to one token by then, so it qualifies as well.
bool is_const(const item &it) {
  return it.kind == K_OPERAND && it.post.size() == 1 &&
         it.post[0].type == TSLP_TOKEN_CONSTANT;
}

item operand(slp_token t) {
  item it;
  it.post.push_back(t);
  return it;
}

// Builds left postfix, right postfix, operator, as a new operand with its divisor flag clear.
item combine(const item &a, const item &b, int code) {
  item r;
  r.post = a.post;
  r.post.insert(r.post.end(), b.post.begin(), b.post.end());
  r.post.push_back(slp_tok_index(TSLP_TOKEN_OPERATOR, code));
  return r;
}

int fail(slpf_host *h, int code) {
  switch (code) {
    case 12016: slpf_report(h, code, "4missing left bracket in formula"); break;
    case 12017: slpf_report(h, code, "4missing left operand in formula"); break;
    case 12018: slpf_report(h, code, "4missing right operand in formula"); break;
    case 12019: slpf_report(h, code, "4missing right bracket in formula"); break;
  }
  return 32;
}

bool is_op(const item &it, int c1, int c2 = -1) {
  return it.kind == K_OPERATOR && (it.code == c1 || it.code == c2);
}

// Runs from the right so that in - - x the inner minus is applied first and the outer one then
// finds an operand beside it. A constant simply changes sign, adding no operator token.
int pass_negate(slpf_host *h, std::vector<item> &g) {
  for (int i = (int)g.size() - 1; i >= 0; --i) {
    if (!is_op(g[i], TSLP_OPERATOR_NEGATE)) continue;
    if (i + 1 >= (int)g.size() || g[i + 1].kind != K_OPERAND) return fail(h, 12018);
    item &x = g[i + 1];
    if (is_const(x)) {
      x.post[0].v.d = -x.post[0].v.d;
    } else {
      x.post.push_back(slp_tok_index(TSLP_TOKEN_OPERATOR, TSLP_OPERATOR_NEGATE));
    }
    g.erase(g.begin() + i);
  }
  return 0;
}

// Must succeed before g[i - 1] and g[i + 1] are read; a sign or separator beside the operator
// counts as a missing operand.
int binary_operands(slpf_host *h, std::vector<item> &g, int i) {
  if (i == 0 || g[i - 1].kind != K_OPERAND) return fail(h, 12017);
  if (i + 1 >= (int)g.size() || g[i + 1].kind != K_OPERAND) return fail(h, 12018);
  return 0;
}

// Puts the result in the left operand's place and removes the operator and the right operand, so
// the next operator slides to index i.
void replace3(std::vector<item> &g, int i, item r) {
  g[i - 1] = std::move(r);
  g.erase(g.begin() + i, g.begin() + i + 2);
}

int pass_power(slpf_host *h, std::vector<item> &g) {
  // Going from the right groups a ^ b ^ c as a ^ ( b ^ c ), written a b c ^ ^.
  for (int i = (int)g.size() - 1; i >= 0; --i) {
    if (i >= (int)g.size() || !is_op(g[i], TSLP_OPERATOR_POWER)) continue;
    if (int rc = binary_operands(h, g, i)) return rc;
    replace3(g, i, combine(g[i - 1], g[i + 1], TSLP_OPERATOR_POWER));
    --i;
  }
  return 0;
}

int pass_times(slpf_host *h, std::vector<item> &g) {
  for (auto &it : g) it.divisor = false;
  for (int i = 0; i < (int)g.size(); ++i) {
    if (!is_op(g[i], TSLP_OPERATOR_TIMES, TSLP_OPERATOR_DIVIDE)) continue;
    if (int rc = binary_operands(h, g, i)) return rc;
    // Once every division is a multiplication, factors may change places freely. x / 4 becomes x *
    // 0.25, while x / y keeps y with its divisor flag, which travels with the item when it is
    // swapped.
    if (g[i].code == TSLP_OPERATOR_DIVIDE) {
      g[i].code = TSLP_OPERATOR_TIMES;
      if (is_const(g[i + 1]))
        g[i + 1].post[0].v.d = 1.0 / g[i + 1].post[0].v.d;
      else
        g[i + 1].divisor = true;
    }
  }
  // Each sweep moves constants right past other factors and merges those that meet: 2 * x * 3
  // turns into x * 2 * 3 and then x * 6. Only multiplications are touched, so no constant crosses
  // a plus or minus. It ends because every swap moves a constant rightwards and every merge
  // removes one.
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 1; i + 1 < (int)g.size(); ++i) {
      if (!is_op(g[i], TSLP_OPERATOR_TIMES) || !is_const(g[i - 1])) continue;
      if (is_const(g[i + 1])) {
        g[i - 1].post[0].v.d *= g[i + 1].post[0].v.d;
        g.erase(g.begin() + i, g.begin() + i + 2);
        --i;
      } else {
        std::swap(g[i - 1], g[i + 1]);
      }
      changed = true;
    }
  }
  for (int i = 0; i < (int)g.size(); ++i) {
    if (!is_op(g[i], TSLP_OPERATOR_TIMES)) continue;
    item &a = g[i - 1], &b = g[i + 1];
    // a and b refer into g, so the result is completed here before replace3 changes the list.
    item r;
    if (is_const(b) && !b.divisor && b.post[0].v.d == 1.0) {
      /* a multiplication by 1 (left by a divisor that moved) is dropped, so
       * that ( 1 / a ) * b reads back as the formula it was written from */
      r = a.divisor ? combine(operand(slp_tok_const(1.0)), a, TSLP_OPERATOR_DIVIDE) : a;
    } else if (!a.divisor) {
      r = combine(a, b, b.divisor ? TSLP_OPERATOR_DIVIDE : TSLP_OPERATOR_TIMES);
    } else {
      // A leading divisor has nothing to its left to divide, so it is written as 1 / a first: 6 /
      // a was reordered to a * 6 and comes out as 1 a / 6 *.
      r = combine(operand(slp_tok_const(1.0)), a, TSLP_OPERATOR_DIVIDE);
      r = combine(r, b, b.divisor ? TSLP_OPERATOR_DIVIDE : TSLP_OPERATOR_TIMES);
    }
    replace3(g, i, std::move(r));
    // Together with the loop's increment this returns to index i, where the next operator now
    // stands, so products are joined from left to right.
    --i;
  }
  return 0;
}

int pass_plus(slpf_host *h, std::vector<item> &g) {
  for (auto &it : g) it.divisor = false;
  for (int i = 0; i < (int)g.size(); ++i) {
    if (!is_op(g[i], TSLP_OPERATOR_PLUS, TSLP_OPERATOR_MINUS)) continue;
    if (int rc = binary_operands(h, g, i)) return rc;
    // Joining from the left gives a - b + c as a b - c +. The operator code is read before
    // replace3 overwrites the items.
    replace3(g, i, combine(g[i - 1], g[i + 1], g[i].code));
    --i;
  }
  return 0;
}

/* Converts one group; the result is its leftmost operand (none: empty). */
int convert_group(slpf_host *h, std::vector<item> g, item *out) {
  // The order of the passes is the precedence: each one expects the tighter operators to have been
  // reduced to operands already.
  if (int rc = pass_negate(h, g)) return rc;
  if (int rc = pass_power(h, g)) return rc;
  if (int rc = pass_times(h, g)) return rc;
  if (int rc = pass_plus(h, g)) return rc;
  *out = item();
  for (auto &it : g)
    if (it.kind == K_OPERAND) {
      *out = it;
      break;
    }
  return 0;
}

int convert_call(slpf_host *h, const item &fn, std::vector<item> args,
                 item *out) {
  /* split at separators; arguments are written last to first, colons kept
   * at their places, commas dropped */
  std::vector<std::vector<item>> parts(1);
  // seps[k - 1] stands between parts k - 1 and k. With a comma and then a separator of kind 2, f (
  // a , b : c ) comes out as ) c : b a f.
  std::vector<int> seps;
  for (auto &it : args) {
    if (it.kind == K_SEPARATOR) {
      seps.push_back(it.code);
      parts.emplace_back();
    } else {
      parts.back().push_back(std::move(it));
    }
  }
  item r;
  r.post.push_back(slp_tok_index(TSLP_TOKEN_RIGHTBRACKET, 0));
  for (int k = (int)parts.size() - 1; k >= 0; --k) {
    item a;
    // An empty part gives an operand without tokens, so a call without arguments is just the
    // bracket token and the function.
    if (int rc = convert_group(h, parts[k], &a)) return rc;
    r.post.insert(r.post.end(), a.post.begin(), a.post.end());
    if (k > 0 && seps[k - 1] == 2)
      r.post.push_back(slp_tok_index(TSLP_TOKEN_SEPARATOR, 2));
  }
  r.post.push_back(fn.tok);
  *out = std::move(r);
  return 0;
}

/* Normalises the infix entries into items (step 1 of the conversion). */
std::vector<item> normalise(const int *types, const double *values, int *n) {
  std::vector<item> g;
  // p remembers what came before: 0 where an operand is expected, 11 after a function name,
  // otherwise the type of the entry that ended an operand.
  int p = 0, i = 0;
  for (; types[i] != TSLP_TOKEN_END; ++i) {
    int t = types[i];
    double v = values[i];
    int32_t ix = (int32_t)v;
    item it;
    if (t == TSLP_TOKEN_COLINDEX || t == TSLP_TOKEN_ROWINDEX) {
      it = operand(slp_tok_index(t == TSLP_TOKEN_COLINDEX ? TSLP_TOKEN_COLUMN
                                                           : TSLP_TOKEN_ROW,
                                 ix + 1));
      p = t;
    } else if (t == TSLP_TOKEN_OPERATOR) {
      int code = ix;
      int prev = p;
      p = 0;
      if (code == TSLP_OPERATOR_EQUALS) continue;
      // A minus with no operand before it is a sign, as in ( - a or a * - b; after an operand or a
      // closing bracket it stays a subtraction.
      if (code == TSLP_OPERATOR_MINUS && (prev == 0 || prev == 11))
        code = TSLP_OPERATOR_NEGATE;
      if (code == TSLP_OPERATOR_PLUS && prev == 0) continue;
      it.kind = K_OPERATOR;
      it.code = code;
    } else if (t == TSLP_TOKEN_LEFTBRACKET) {
      int prev = p;
      p = 0;
      // The function item itself opens the group, so the call's bracket is dropped and each
      // closing bracket still has exactly one opener.
      if (prev == 11) continue;
      it.kind = K_LEFT;
    } else if (t == TSLP_TOKEN_RIGHTBRACKET) {
      it.kind = K_RIGHT;
      p = t;
    } else if (t == TSLP_TOKEN_SEPARATOR) {
      it.kind = K_SEPARATOR;
      it.code = ix;
      p = 0;
    } else if (t == TSLP_TOKEN_USERFUNC || t == TSLP_TOKEN_INTLFUNC ||
               t == TSLP_TOKEN_VORLAFUNC ||
               (t == TSLP_TOKEN_UNRESOLVED &&
                types[i + 1] == TSLP_TOKEN_LEFTBRACKET)) {
      // An unresolved name counts as a function only when a bracket follows; otherwise it becomes
      // an ordinary operand below.
      it.kind = K_FUNCTION;
      it.tok = slp_tok_index(t, ix);
      p = 11;
    } else {
      it = operand(t == TSLP_TOKEN_CONSTANT ? slp_tok_const(v)
                                            : slp_tok_index(t, ix));
      p = t;
    }
    g.push_back(std::move(it));
  }
  *n = i;
  return g;
}

}  // namespace

int slp_infix_to_postfix(slpf_host *h, int *read, const int *types,
                         const double *values, std::vector<slp_token> &out) {
  int n = 0;
  std::vector<item> g = normalise(types, values, &n);
  // The count leaves out the end entry, and it is set even when the conversion fails later.
  if (read) *read = n;
  // Searching from the right means no opener remains beyond i, so the first closing bracket found
  // belongs to it.
  for (int i = (int)g.size() - 1; i >= 0; --i) {
    if (g[i].kind != K_LEFT && g[i].kind != K_FUNCTION) continue;
    int j = i + 1;
    while (j < (int)g.size() && g[j].kind != K_RIGHT) ++j;
    if (j >= (int)g.size()) return fail(h, 12019);
    std::vector<item> inner(g.begin() + i + 1, g.begin() + j);
    item r;
    int rc = g[i].kind == K_LEFT ? convert_group(h, std::move(inner), &r)
                                 : convert_call(h, g[i], std::move(inner), &r);
    if (rc) return rc;
    // The group becomes a single operand for whatever surrounds it: a * ( b + c ) is then a times
    // one item, and ends as a b c + *.
    g[i] = std::move(r);
    g.erase(g.begin() + i + 1, g.begin() + j + 1);
  }
  // All openers are gone by now, so a closing bracket still present never had one.
  for (auto &it : g)
    if (it.kind == K_RIGHT) return fail(h, 12016);
  item r;
  if (int rc = convert_group(h, std::move(g), &r)) return rc;
  // out is touched only after everything succeeded, so a failure leaves it as it was.
  out.insert(out.end(), r.post.begin(), r.post.end());
  out.push_back(slp_tok_index(TSLP_TOKEN_END, 0));
  return 0;
}

}  // namespace slpf
