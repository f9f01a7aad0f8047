/* slp_text.cpp: stored formulas and single tokens as text. Formulas are
 * written in infix with brackets placed by operator precedence, every item
 * its own blank-separated word, so that the text parsers read them back. */
#include "formula.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace slpf {

static const char *op_text(int code) {
  switch (code) {
    case 1: case 6: return "-";
    case 2: return "^";
    case 3: return "*";
    case 4: return "/";
    case 5: return "+";
  }
  return "";
}

static int generic(slpf_host *h, const char *kind, int n, char *buf, size_t size) {
  const char *suffix = (!strcmp(kind, "UFUN") || !strcmp(kind, "IFUN")) ? " (" : "";
  slp_snprintf(buf, size, "%s%s%d%s", h->unique_prefix ? h->unique_prefix : "",
               kind, n, suffix);
  return 0;
}

static bool blank_padded_empty(const char *s) {
  if (!s) return true;
  while (*s == ' ') ++s;
  return !*s;
}

static int stored_name(slpf_host *h, int type, int n, const char *kind,
                       const char *suffix, char *buf, size_t size) {
  const char *name = nullptr;
  if (h->scramble_names == 0 || h->scramble_names == 2) {
    if (type == TSLP_TOKEN_STRING)
      name = h->string_at ? h->string_at(h->ctx, n) : nullptr;
    else
      name = h->object_name ? h->object_name(h->ctx, type, n) : nullptr;
  }
  if (blank_padded_empty(name)) return generic(h, kind, n, buf, size);
  slp_snprintf(buf, size, "%s%s", name, suffix);
  return 0;
}

static int matrix_name(slpf_host *h, bool column, int n, char *buf, size_t size) {
  const char *kind = column ? "COL" : "ROW";
  if (h->scramble_names != 0 && h->scramble_names != 2)
    return generic(h, kind, n, buf, size);
  char name[5000] = "";
  auto get = column ? h->column_name : h->row_name;
  if (!get || get(h->ctx, n, name, sizeof name)) ++h->counters.optimizer_errors;
  size_t len = strlen(name);
  while (len && (name[len - 1] == ' ' || name[len - 1] == '\t')) name[--len] = 0;
  bool inner_blank = strpbrk(name, " \t") != nullptr;
  if (h->scramble_names == 2 && inner_blank) {
    for (char *c = name; *c; ++c)
      if (*c == ' ' || *c == '\t') *c = '_';
    slp_snprintf(buf, size, "%s%d_%s", kind, n, name);
  } else {
    slp_snprintf(buf, size, "%s", name);
  }
  return 0;
}

int slp_token_to_text(slpf_host *h, slp_token t, char *buf, size_t size) {
  int n = t.v.w.index;
  switch (t.type) {
    case TSLP_TOKEN_CONSTANT: slp_format_number(t.v.d, buf, size); return 0;
    case TSLP_TOKEN_CHARVAR: return stored_name(h, t.type, n, "CV", "", buf, size);
    case TSLP_TOKEN_XV: return stored_name(h, t.type, n, "XV", "", buf, size);
    case TSLP_TOKEN_STRING: return stored_name(h, t.type, n, "STRING", "", buf, size);
    case TSLP_TOKEN_USERFUNC: return stored_name(h, t.type, n, "UFUN", " (", buf, size);
    case TSLP_TOKEN_INTLFUNC: return stored_name(h, t.type, n, "IFUN", " (", buf, size);
    case TSLP_TOKEN_COLUMN: case TSLP_TOKEN_COLUMNREF:
      return matrix_name(h, true, n, buf, size);
    case TSLP_TOKEN_COLINDEX: return matrix_name(h, true, n + 1, buf, size);
    case TSLP_TOKEN_ROW: return matrix_name(h, false, n, buf, size);
    case TSLP_TOKEN_ROWINDEX: return matrix_name(h, false, n + 1, buf, size);
    case TSLP_TOKEN_LEFTBRACKET: slp_snprintf(buf, size, "("); return 0;
    case TSLP_TOKEN_RIGHTBRACKET: slp_snprintf(buf, size, ")"); return 0;
    case TSLP_TOKEN_SEPARATOR: slp_snprintf(buf, size, "%s", n == 1 ? "," : ":"); return 0;
    case TSLP_TOKEN_VORLASTRING: case TSLP_TOKEN_VORLAFUNC: {
      const char *s = h->string_at ? h->string_at(h->ctx, n) : nullptr;
      slp_snprintf(buf, size, "%s%s%s",
                   t.type == TSLP_TOKEN_VORLASTRING ? "VORLASTR=" : "VORLAFRM=",
                   s ? s : "", t.type == TSLP_TOKEN_VORLAFUNC ? " (" : "");
      return 0;
    }
    case TSLP_TOKEN_OPERATOR: slp_snprintf(buf, size, "%s", op_text(n)); return 0;
    case TSLP_TOKEN_UNRESOLVED: slp_snprintf(buf, size, "???"); return 0;
    case TSLP_TOKEN_ELIMINATED: {
      char a[5000], b[5000] = "_";
      matrix_name(h, true, t.v.w.aux, a, sizeof a);
      int sv = h->slp_var_column ? h->slp_var_column(h->ctx, t.v.w.aux) : 0;
      if (sv > 0) matrix_name(h, true, sv, b, sizeof b);
      slp_snprintf(buf, size, "[%s@%s]", a, b);
      return 0;
    }
  }
  return 0;
}

int slp_itemtext(slpf_host *h, int type, double value, char *buf, size_t size) {
  slp_token t = type == TSLP_TOKEN_CONSTANT
                    ? slp_tok_const(value)
                    : slp_tok_index(type, (int32_t)(uint32_t)(int64_t)value);
  t.type = type;
  return slp_token_to_text(h, t, buf, size);
}

namespace {

/* An operand of the infix rebuild: its tokens in infix order (brackets as
 * tokens 21 and 22, commas as separators) and its outermost code. A call's
 * own opening bracket is marked with pad 1. */
struct infix_operand {
  std::vector<slp_token> toks;
  int code = 0;
};

slp_token left_bracket() { return slp_tok_index(TSLP_TOKEN_LEFTBRACKET, 21); }
slp_token right_bracket() { return slp_tok_index(TSLP_TOKEN_RIGHTBRACKET, 22); }

void bracket(infix_operand &p) {
  p.toks.insert(p.toks.begin(), left_bracket());
  p.toks.push_back(right_bracket());
}

bool right_needs(int c, int r) {
  if (c == 6) return r >= 5;
  if (c == 4) return r >= 3;
  return r > c;
}

bool is_call(int type) {
  return type == TSLP_TOKEN_USERFUNC || type == TSLP_TOKEN_INTLFUNC ||
         type == TSLP_TOKEN_VORLAFUNC;
}

}  // namespace

/* Rebuilds the infix order of n postfix tokens. Entries of the operand
 * stack with code -22 are call markers, -24 colon separators. */
int slp_rebuild_infix(const slp_token *f, int n, std::vector<slp_token> &out,
                      int *outer) {
  std::vector<infix_operand> st;
  for (int i = 0; i < n; ++i) {
    const slp_token &t = f[i];
    if (t.type == TSLP_TOKEN_OPERATOR && t.v.w.index == TSLP_OPERATOR_NEGATE) {
      if (st.empty() || st.back().code < 0) return 32;
      infix_operand &a = st.back();
      if (a.code > 1) bracket(a);
      a.toks.insert(a.toks.begin(), t);
      a.code = 1;
    } else if (t.type == TSLP_TOKEN_OPERATOR && t.v.w.index >= 2 && t.v.w.index <= 6) {
      if (st.size() < 2 || st.back().code < 0 || st[st.size() - 2].code < 0) return 32;
      int c = t.v.w.index;
      infix_operand r = std::move(st.back());
      st.pop_back();
      infix_operand &l = st.back();
      /* a left-nested power is bracketed: the parsers read a ^ b ^ c as
       * a ^ (b ^ c) */
      if (c < l.code || (c == TSLP_OPERATOR_POWER && l.code == c)) bracket(l);
      if (right_needs(c, r.code)) bracket(r);
      l.toks.push_back(t);
      l.toks.insert(l.toks.end(), r.toks.begin(), r.toks.end());
      l.code = c;
    } else if (is_call(t.type)) {
      int m = (int)st.size() - 1;
      while (m >= 0 && st[m].code != -22) --m;
      if (m < 0) return 32;
      infix_operand call;
      call.toks.push_back(t);
      if (t.type != TSLP_TOKEN_VORLAFUNC) {
        call.toks.push_back(left_bracket());
        call.toks.back().pad = 1;
      }
      for (int k = (int)st.size() - 1; k > m; --k) {
        bool colon = st[k].code == -24;
        if (k != (int)st.size() - 1 && !colon && st[k + 1].code != -24)
          call.toks.push_back(slp_tok_index(TSLP_TOKEN_SEPARATOR, 1));
        call.toks.insert(call.toks.end(), st[k].toks.begin(), st[k].toks.end());
      }
      call.toks.push_back(right_bracket());
      st.resize(m);
      st.push_back(std::move(call));
    } else {
      infix_operand p;
      p.toks.push_back(t);
      if (t.type == TSLP_TOKEN_RIGHTBRACKET) p.code = -22;
      if (t.type == TSLP_TOKEN_SEPARATOR) p.code = -24;
      st.push_back(std::move(p));
    }
  }
  out.clear();
  *outer = 0;
  if (!st.empty()) {
    if (st[0].code < 0) return 32;
    out = std::move(st[0].toks);
    *outer = st[0].code;
  }
  return 0;
}

/* A trailing constant factor is written first. It is written in the exact
 * form (fifteen significant digits), so that small factors survive a
 * read-back. */
int slp_formula_to_text(slpf_host *h, const slp_token *f, char *buf, size_t size) {
  if (!size) return 1;
  buf[0] = 0;
  int n = slp_formula_length(f);
  std::string lead;
  if (n >= 4 && f[n - 2].type == TSLP_TOKEN_CONSTANT &&
      f[n - 1].type == TSLP_TOKEN_OPERATOR && f[n - 1].v.w.index == TSLP_OPERATOR_TIMES) {
    double c = f[n - 2].v.d;
    if (c == -1) {
      lead = "- ";
    } else if (c != 1) {
      char e[32];
      slp_format_exact(c, e);
      lead = std::string(e[0] == ' ' ? e + 1 : e) + " * ";
    }
    n -= 2;
  }
  std::vector<slp_token> toks;
  int outer = 0;
  if (slp_rebuild_infix(f, n, toks, &outer)) {
    slpf_report(h, 12005, "4memory manager error - allocation error");
    return 32;
  }
  /* the rest is bracketed where the prefix would otherwise bind to its
   * first operand only: c * ( x + y ), - ( x ^ 2 ) */
  if ((lead == "- " && (outer == 2 || outer >= 5)) ||
      (!lead.empty() && lead != "- " && outer >= 5)) {
    toks.insert(toks.begin(), left_bracket());
    toks.push_back(right_bracket());
  }
  std::string text = lead;
  char tb[1000];
  bool firstw = true;
  for (const slp_token &t : toks) {
    if (t.type == TSLP_TOKEN_LEFTBRACKET && t.pad == 1) continue;  /* in " (" */
    if (slp_token_to_text(h, t, tb, sizeof tb)) {
      slpf_report(h, 12005, "4memory manager error - allocation error");
      return 32;
    }
    if (!firstw) text += ' ';
    text += tb[0] == ' ' ? tb + 1 : tb;
    firstw = false;
  }
  if (text.size() + 1 > size) {
    memcpy(buf, text.data(), size - 1);
    buf[size - 1] = 0;
    return 1;
  }
  memcpy(buf, text.c_str(), text.size() + 1);
  return 0;
}

}  // namespace slpf
