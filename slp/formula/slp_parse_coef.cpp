/* slp_parse_coef.cpp: the conversion of unparsed coefficient formulas, an
 * operator-precedence conversion with an operator stack. Here "^" binds
 * tighter than a unary minus (- x ^ 2 is the negated square), unlike the
 * general conversion. Calls with several arguments are first rewritten with
 * their arguments reversed, so the postfix holds them last to first. */
#include "formula.h"

namespace slpf {

namespace {

// Converts one infix formula, given as parallel type and value arrays, into postfix tokens
// appended to the caller's vector. slp_parse_infix collects the entries, has structure_check
// verify brackets and separators, lets rewrite_run and rewrite_call reverse argument lists, and
// then feeds the converter one entry at a time. The check must come first, because the rewriting
// relies on matched brackets. slp_strip_constant_factor works later, on finished postfix.
struct entry { int type; double value; };

bool is_function(int t) { return t == TSLP_TOKEN_USERFUNC || t == TSLP_TOKEN_INTLFUNC; }

// A higher number binds tighter. Code 1 is the negation that step() stacks for a prefix minus; it
// ranks below code 2, so - x ^ 2 becomes x 2 ^ followed by the negation.
int precedence(int code) {
  switch (code) {
    case 1: return 4;
    case 2: return 5;
    case 3: case 4: return 3;
    case 5: case 6: return 2;
  }
  return 0;
}

// Keeps one stack element per open bracket, with a call and its bracket sharing one. A separator
// is accepted only when the innermost open bracket belongs to a call, so f ( ( a , b ) ) is
// refused.
int structure_check(slpf_host *h, const std::vector<entry> &in) {
  std::vector<int> open;  /* 1 call, 0 plain bracket */
  for (size_t i = 0; i < in.size(); ++i) {
    int t = in[i].type;
    if (is_function(t)) {
      if (i + 1 >= in.size() || in[i + 1].type != TSLP_TOKEN_LEFTBRACKET) {
        slpf_report(h, 12016, "4missing left bracket in formula");
        return 32;
      }
      open.push_back(1);
      // Steps over the call's own bracket, which would otherwise be pushed a second time as a
      // plain one.
      ++i;
    } else if (t == TSLP_TOKEN_LEFTBRACKET) {
      open.push_back(0);
    } else if (t == TSLP_TOKEN_SEPARATOR) {
      if (open.empty() || open.back() != 1) {
        slpf_report(h, 0, "1Parsing error: separator outside of a function scope");
        return 32;
      }
    } else if (t == TSLP_TOKEN_RIGHTBRACKET) {
      if (open.empty()) {
        slpf_report(h, 12016, "4missing left bracket in formula");
        return 32;
      }
      open.pop_back();
    }
  }
  if (!open.empty()) {
    slpf_report(h, 12019, "4missing right bracket in formula");
    return 32;
  }
  return 0;
}

/* Rewrites in[i..] (a function token, its "(") reversing the arguments of
 * calls with two or more; returns the position after the call's ")". */
size_t rewrite_call(const std::vector<entry> &in, size_t i, std::vector<entry> &out);

// Copies entries and hands each call to rewrite_call, which consumes it whole, so depth counts
// plain brackets only. With stop_at_arg_end set, the separator or bracket that ends the argument
// is left unread for the caller.
size_t rewrite_run(const std::vector<entry> &in, size_t i, std::vector<entry> &out,
                   bool stop_at_arg_end) {
  int depth = 0;
  while (i < in.size()) {
    int t = in[i].type;
    if (stop_at_arg_end && depth == 0 &&
        (t == TSLP_TOKEN_SEPARATOR || t == TSLP_TOKEN_RIGHTBRACKET))
      return i;
    if (is_function(t)) {
      i = rewrite_call(in, i, out);
      continue;
    }
    if (t == TSLP_TOKEN_LEFTBRACKET) ++depth;
    if (t == TSLP_TOKEN_RIGHTBRACKET) --depth;
    out.push_back(in[i++]);
  }
  return i;
}

// Collects each argument through rewrite_run, which rewrites nested calls on the way, and writes
// them back last first: f ( a , b , c ) becomes f ( c , b , a ).
size_t rewrite_call(const std::vector<entry> &in, size_t i, std::vector<entry> &out) {
  std::vector<std::vector<entry>> args;
  std::vector<entry> seps;
  entry fn = in[i], lb = in[i + 1];
  i += 2;
  for (;;) {
    args.emplace_back();
    i = rewrite_run(in, i, args.back(), true);
    if (i >= in.size() || in[i].type == TSLP_TOKEN_RIGHTBRACKET) break;
    seps.push_back(in[i++]);
  }
  entry rb = i < in.size() ? in[i++] : entry{TSLP_TOKEN_RIGHTBRACKET, 22};
  out.push_back(fn);
  out.push_back(lb);
  size_t n = args.size();
  if (n < 2) {
    out.insert(out.end(), args[0].begin(), args[0].end());
  } else {
    for (size_t k = n; k-- > 0;) {
      if (k + 1 < n) {
        entry s{TSLP_TOKEN_SEPARATOR, 1};
        // seps[n - 2] stood between the last two arguments, which now come first, so it keeps its
        // value there; the separators after it are written with value 1.
        if (k == n - 2) s = seps[n - 2];
        out.push_back(s);
      }
      out.insert(out.end(), args[k].begin(), args[k].end());
    }
  }
  out.push_back(rb);
  return i;
}

// Holds the state of one conversion. Operands go straight to out, while operators, brackets and
// functions wait on the stack. want_operand tells a prefix sign from a binary one, and
// after_operator marks an operator still lacking its right operand.
struct converter {
  slpf_host *h;
  std::vector<slp_token> &out;
  std::vector<entry> stack;
  bool want_operand = true;   /* the next entry should be an operand */
  bool after_operator = false;

  void emit_op(int code) { out.push_back(slp_tok_index(TSLP_TOKEN_OPERATOR, code)); }

  // Writes the stacked operators that must act before the new one. On equal precedence a
  // left-associative operator pops: a - b - c gives a b - c -. The right-associative one waits: a
  // ^ b ^ c gives a b c ^ ^.
  void pop_while(int prec, bool right_assoc) {
    while (!stack.empty() && stack.back().type == TSLP_TOKEN_OPERATOR) {
      int p = precedence((int)stack.back().value);
      if (p > prec || (!right_assoc && p == prec)) {
        emit_op((int)stack.back().value);
        stack.pop_back();
      } else {
        break;
      }
    }
  }

  // The open bracket itself stays on the stack; the caller decides whether to remove it.
  void pop_to_open() {
    while (!stack.empty() && stack.back().type == TSLP_TOKEN_OPERATOR) {
      emit_op((int)stack.back().value);
      stack.pop_back();
    }
  }

  int missing_right() {
    slpf_report(h, 12018, "4missing right operand in formula");
    return 32;
  }

  void operand_seen() { want_operand = false; after_operator = false; }

  int step(const entry &e, bool first) {
    int t = e.type;
    if (t == TSLP_TOKEN_CONSTANT || t == TSLP_TOKEN_UNRESOLVED) {
      slp_token k = slp_tok_const(e.value);
      k.type = t;
      out.push_back(k);
      operand_seen();
    } else if (t == TSLP_TOKEN_COLINDEX || t == TSLP_TOKEN_COLUMN) {
      // The index types count from 0 and the postfix types from 1: a COLINDEX of 4 and a COLUMN of
      // 5 both become column 5.
      out.push_back(slp_tok_index(TSLP_TOKEN_COLUMN, (int32_t)e.value + (t == TSLP_TOKEN_COLINDEX)));
      operand_seen();
    } else if (t == TSLP_TOKEN_ROWINDEX || t == TSLP_TOKEN_ROW) {
      out.push_back(slp_tok_index(TSLP_TOKEN_ROW, (int32_t)e.value + (t == TSLP_TOKEN_ROWINDEX)));
      operand_seen();
    } else if (t == TSLP_TOKEN_OPERATOR) {
      int code = (int)e.value;
      // A prefix minus is stacked without popping anything, since its operand is yet to come. In x
      // ^ - 2 it lies above the power and is written first: x 2, negation, ^.
      if (want_operand && (code == 6 || code == 1)) {
        stack.push_back({TSLP_TOKEN_OPERATOR, 1});
        after_operator = true;
        return 0;
      }
      // A prefix plus has no effect and is dropped.
      if (want_operand && code == 5) return 0;
      if (want_operand) {
        slpf_report(h, 12017, "4missing left operand in formula");
        return 32;
      }
      (void)first;
      pop_while(precedence(code), code == 2);
      stack.push_back({TSLP_TOKEN_OPERATOR, (double)code});
      want_operand = true;
      after_operator = true;
    } else if (is_function(t)) {
      stack.push_back(e);
      // This bracket token precedes the arguments in the postfix and marks where they begin: f ( a
      // , b ), already reversed, comes out as ) b a f.
      out.push_back(slp_tok_index(TSLP_TOKEN_RIGHTBRACKET, 0));
    } else if (t == TSLP_TOKEN_LEFTBRACKET) {
      stack.push_back(e);
      want_operand = true;
      after_operator = false;
    } else if (t == TSLP_TOKEN_RIGHTBRACKET) {
      if (after_operator) return missing_right();
      pop_to_open();
      // Below the bracket lies the function when this was a call; it is written now, after its
      // arguments.
      if (!stack.empty()) stack.pop_back();  /* the "(" */
      if (!stack.empty() && is_function(stack.back().type)) {
        out.push_back(slp_tok_index(stack.back().type, (int32_t)stack.back().value));
        stack.pop_back();
      }
      operand_seen();
    } else if (t == TSLP_TOKEN_SEPARATOR) {
      if (after_operator) return missing_right();
      // Finishes the current argument but leaves the call's bracket stacked for the next one. Of
      // the separators, only those with value 2 reach the postfix.
      while (!stack.empty() && stack.back().type == TSLP_TOKEN_OPERATOR) {
        emit_op((int)stack.back().value);
        stack.pop_back();
      }
      if (e.value == 2) out.push_back(slp_tok_index(TSLP_TOKEN_SEPARATOR, 2));
      want_operand = true;
      after_operator = false;
    } else {
      // Going through 64 and then 32 unsigned bits keeps the bit pattern of large values:
      // 4294967295 becomes -1.
      out.push_back(slp_tok_index(t, (int32_t)(uint32_t)(int64_t)e.value));
      operand_seen();
    }
    return 0;
  }
};

}  // namespace

int slp_parse_infix(slpf_host *h, int *read, const int *types,
                    const double *values, std::vector<slp_token> &out) {
  // A leading operator of value 11 is skipped, yet it still counts in *read, as does the end
  // entry.
  int i0 = (types[0] == TSLP_TOKEN_OPERATOR && values[0] == 11) ? 1 : 0;
  std::vector<entry> in;
  bool seps = false;
  int n = i0;
  for (; types[n] != TSLP_TOKEN_END; ++n) {
    in.push_back({types[n], values[n]});
    seps |= types[n] == TSLP_TOKEN_SEPARATOR;
  }
  if (read) *read = n + 1;
  if (int rc = structure_check(h, in)) return rc;
  if (seps) {
    std::vector<entry> rw;
    rewrite_run(in, 0, rw, false);
    in.swap(rw);
  }
  // out may already hold earlier formulas, so a failure cuts it back to this length and leaves
  // those untouched.
  size_t mark = out.size();
  converter c{h, out, {}};
  for (size_t i = 0; i < in.size(); ++i) {
    if (int rc = c.step(in[i], i == 0)) {
      out.resize(mark);
      return rc;
    }
  }
  if (c.after_operator) {
    out.resize(mark);
    return c.missing_right();
  }
  // The brackets were checked as matched, so only operators can remain on the stack here.
  c.pop_to_open();
  out.push_back(slp_tok_index(TSLP_TOKEN_END, 0));
  return 0;
}

// Peels trailing negations and multiplications by a constant off the postfix that begins at start.
// For x 2 * and a negation the factor goes to -1 and then -2, leaving x and the end token. A
// constant counts only directly before its operator. The vector is not shortened; the result is
// the position after the new end token.
int slp_strip_constant_factor(std::vector<slp_token> &t, int start, double *factor) {
  *factor = 1;
  int end = start;
  while (t[end].type != TSLP_TOKEN_END) ++end;
  int k = end - 1;
  while (k >= start) {
    if (t[k].type == TSLP_TOKEN_OPERATOR && t[k].v.w.index == TSLP_OPERATOR_TIMES &&
        k - 1 >= start && t[k - 1].type == TSLP_TOKEN_CONSTANT) {
      *factor *= t[k - 1].v.d;
      k -= 2;
    } else if (t[k].type == TSLP_TOKEN_OPERATOR && t[k].v.w.index == TSLP_OPERATOR_NEGATE) {
      *factor = -*factor;
      k -= 1;
    } else {
      break;
    }
  }
  t[k + 1] = slp_tok_index(TSLP_TOKEN_END, 0);
  return k + 2;
}

}  // namespace slpf
