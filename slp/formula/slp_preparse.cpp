/* slp_preparse.cpp: formula text to tokens. A text is a run of blank- or
 * tab-separated words, each word one token: brackets and operators, numbers
 * (scanned by the rule below so that a word like 1.5-3 reads its longest
 * number prefix), separators and names. The preparse leaves names
 * unresolved; the text parser resolves them against the problem and
 * converts the result to postfix. */
#include "formula.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace slpf {

static int g_warnings = 0;  /* process-wide; only limits printing */

void slpf_reset_warning_count() { g_warnings = 0; }

static void warn_non_numeric(slpf_host *h, const char *word, size_t upto) {
  if (g_warnings >= 4) return;
  ++g_warnings;
  std::string m = "3Warning: non-numeric string '" +
                  std::string(word, upto > 24 ? 24 : upto) +
                  "' beginning like a numeric one!";
  slpf_report(h, 0, m.c_str());
}

/* The number scan; on success the value is the longest valid prefix read
 * by the standard conversion with d and D taken as exponent letters. */
int slp_scan_number(slpf_host *h, const char *word, size_t len, double *value) {
  int digits = 0, marks = 0, esigns = 0, points = 0, signs = 0;
  bool numlike = len && (isdigit((unsigned char)word[0]) || word[0] == '.');
  for (size_t i = 0; i < len; ++i) {
    char c = word[i];
    if (isdigit((unsigned char)c)) {
      ++digits;
    } else if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
      if (!digits && !points) return 0;
      if (++marks == 2) return 0;
    } else if (c == '+' || c == '-') {
      if (marks) {
        if (++esigns == 2) return 0;
      } else if (numlike) {
        ++marks;
        ++esigns;
        if (marks >= 2 || esigns >= 2) return 0;
      } else {
        numlike = true;
        if (++signs == 2) return 0;
      }
    } else if (c == '.') {
      if (marks) return 0;
      if (++points == 2) return 0;
    } else {
      if (i > 0) warn_non_numeric(h, word, i + 1);
      return 0;
    }
  }
  std::string w(word, len);
  for (char &c : w)
    if (c == 'd' || c == 'D') c = 'e';
  *value = strtod(w.c_str(), nullptr);
  return 1;
}

namespace {
struct word { const char *s; size_t n; };
}

static std::vector<word> split_words(const char *text) {
  std::vector<word> out;
  const char *c = text ? text : "";
  while (*c) {
    while (*c == ' ' || *c == '\t') ++c;
    if (!*c) break;
    const char *b = c;
    while (*c && *c != ' ' && *c != '\t') ++c;
    out.push_back({b, (size_t)(c - b)});
  }
  return out;
}

static int one_char_token(char c, int *type, double *value) {
  switch (c) {
    case '(': *type = TSLP_TOKEN_LEFTBRACKET; *value = 21; return 1;
    case ')': *type = TSLP_TOKEN_RIGHTBRACKET; *value = 22; return 1;
    case '^': *type = TSLP_TOKEN_OPERATOR; *value = 2; return 1;
    case '*': *type = TSLP_TOKEN_OPERATOR; *value = 3; return 1;
    case '/': *type = TSLP_TOKEN_OPERATOR; *value = 4; return 1;
    case '+': *type = TSLP_TOKEN_OPERATOR; *value = 5; return 1;
    case '-': *type = TSLP_TOKEN_OPERATOR; *value = 6; return 1;
    case '=': *type = TSLP_TOKEN_OPERATOR; *value = 11; return 1;
  }
  return 0;
}

/* Classifies one word; a name gives type 99 and leaves the value alone. */
static void classify(slpf_host *h, const word &w, int prev_type, int *type, double *value) {
  if (w.n == 2 && w.s[0] == '*' && w.s[1] == '*') {
    *type = TSLP_TOKEN_OPERATOR;
    *value = 2;
  } else if (w.n == 1 && one_char_token(w.s[0], type, value)) {
    if (*value == 6 && *type == TSLP_TOKEN_OPERATOR &&
        (prev_type == TSLP_TOKEN_OPERATOR || prev_type == TSLP_TOKEN_SEPARATOR))
      *value = 1;
  } else if (slp_scan_number(h, w.s, w.n, value)) {
    *type = TSLP_TOKEN_CONSTANT;
  } else if (w.n == 1 && (w.s[0] == ',' || w.s[0] == ':')) {
    *type = TSLP_TOKEN_SEPARATOR;
    *value = w.s[0] == ',' ? 1 : 2;
  } else {
    *type = TSLP_TOKEN_UNRESOLVED;
  }
}

static size_t name_length(const word &w) {
  size_t n = 0;
  while (n < w.n && (unsigned char)w.s[n] > ' ') ++n;
  return n;
}

int slp_preparseformula(slpf_host *h, const char *text, int *count, int *types,
                        double *values, char *names, int *nbytes) {
  std::vector<word> ws = split_words(text);
  int prev = TSLP_TOKEN_OPERATOR, used = 0;
  for (size_t i = 0; i < ws.size(); ++i) {
    classify(h, ws[i], prev, &types[i], &values[i]);
    if (types[i] == TSLP_TOKEN_UNRESOLVED) {
      size_t n = name_length(ws[i]);
      values[i] = used;
      memcpy(names + used, ws[i].s, n);
      names[used + n] = 0;
      used += (int)n + 1;
    }
    prev = types[i];
  }
  types[ws.size()] = TSLP_TOKEN_END;
  values[ws.size()] = 0;
  if (count) *count = (int)ws.size();
  if (nbytes) *nbytes = used;
  return 0;
}

/* A name that is nothing of the problem where one is due. A word that
 * holds a bracket or an operator is most likely a formula written without
 * the blanks between its words. */
static int unknown_name(slpf_host *h, const std::string &name) {
  std::string m = "4Error: unknown name '" + name + "' in formula";
  if (name.find_first_of("()+-*/^,:=") != std::string::npos)
    m += " (the words of a formula are separated by blanks)";
  slpf_report(h, 0, m.c_str());
  return 32;
}

static int string_token(slpf_host *h, const std::string &name, double *value) {
  if (!h->string_add) return unknown_name(h, name); /* the host keeps no texts */
  int off = h->string_add(h->ctx, name.c_str());
  if (off < 0) {
    slpf_report(h, 12005, "4memory manager error - allocation error");
    return -1;
  }
  *value = off;
  return 0;
}

static int resolve_name(slpf_host *h, const std::vector<word> &ws, size_t i,
                        int prev_type, double prev_value, int in_user_args, int *type,
                        double *value) {
  std::string name(ws[i].s, name_length(ws[i]));
  auto find = [&](int kind) { return h->find ? h->find(h->ctx, kind, name.c_str()) : 0; };
  if (i + 1 < ws.size() && ws[i + 1].n == 1 && ws[i + 1].s[0] == '(') {
    int n;
    if ((n = find(11))) *type = TSLP_TOKEN_USERFUNC;
    else if ((n = find(12))) *type = TSLP_TOKEN_INTLFUNC;
    else if ((n = find(111))) *type = TSLP_TOKEN_USERFUNC;
    else {
      /* an unknown function name would later call a function numbered by a
       * string offset: refuse it here */
      std::string m = "4Error: unknown function '" + name + "' in formula";
      slpf_report(h, 0, m.c_str());
      return 32;
    }
    *value = n;
    return 0;
  }
  if (prev_type == TSLP_TOKEN_SEPARATOR && prev_value == 2) {
    *type = TSLP_TOKEN_STRING;
    return string_token(h, name, value);
  }
  int n;
  if ((n = find(4))) { *type = TSLP_TOKEN_COLUMN; *value = n; return 0; }
  if ((n = find(2))) { *type = TSLP_TOKEN_CHARVAR; *value = n; return 0; }
  if ((n = find(3))) { *type = TSLP_TOKEN_XV; *value = n; return 0; }
  if (h->names_must_resolve && !in_user_args) return unknown_name(h, name);
  *type = TSLP_TOKEN_STRING;
  return string_token(h, name, value);
}

/* The brackets open at a word: each one that opens the arguments of a
 * user function counts, so that names inside them may stand for texts. */
struct bracket_depth {
  std::vector<bool> user;
  int user_open = 0;
  void see(int type, int prev_type) {
    if (type == TSLP_TOKEN_LEFTBRACKET) {
      bool opens = prev_type == TSLP_TOKEN_USERFUNC;
      user.push_back(opens);
      user_open += opens;
    } else if (type == TSLP_TOKEN_RIGHTBRACKET && !user.empty()) {
      user_open -= user.back();
      user.pop_back();
    }
  }
};

/* Writes a postfix run into user arrays of size entries (end entry
 * included); a run that does not fit is refused, never written beyond.
 * The postfix can be longer than the text's word count: a division whose
 * divisor moves left becomes 1 a DIVIDE b TIMES. Twice the word count plus
 * one entries always suffice. */
static int copy_out(slpf_host *h, const std::vector<slp_token> &post, int size,
                    int *count, int *types, double *values) {
  int n = slp_formula_length(post.data());
  if (n + 1 > size) {
    slpf_report(h, 12192, "4provided buffer is too short");
    if (count) *count = 0;
    return 32;
  }
  if (count) *count = n;
  return slp_tokens_to_user_raw(h, post.data(), size, nullptr, types, values);
}

int slp_parsecformula(slpf_host *h, const char *text, int *count, int *types,
                      double *values, int size) {
  std::vector<word> ws = split_words(text);
  if (size < 0) size = (int)ws.size() + 1;
  int prev = TSLP_TOKEN_OPERATOR;
  double prevv = 0;
  bracket_depth depth;
  if (count) *count = 0;
  for (size_t i = 0; i < ws.size(); ++i) {
    classify(h, ws[i], prev, &types[i], &values[i]);
    if (types[i] == TSLP_TOKEN_UNRESOLVED) {
      int rc = resolve_name(h, ws, i, prev, prevv, depth.user_open > 0, &types[i], &values[i]);
      if (rc) return rc;
    }
    depth.see(types[i], prev);
    prev = types[i];
    prevv = values[i];
  }
  types[ws.size()] = TSLP_TOKEN_END;
  values[ws.size()] = 0;
  std::vector<slp_token> post;
  int read = 0;
  int rc = slp_infix_to_postfix(h, &read, types, values, post);
  if (rc) return rc;
  return copy_out(h, post, size, count, types, values);
}

int slp_parseformula(slpf_host *h, const int *types, const double *values,
                     int *count, int *ptypes, double *pvalues) {
  std::vector<slp_token> post;
  int read = 0;
  if (count) *count = 0;
  int rc = slp_infix_to_postfix(h, &read, types, values, post);
  if (rc) return rc;
  int n = slp_formula_length(post.data());
  if (count) *count = n;
  return slp_tokens_to_user_raw(h, post.data(), n + 1, nullptr, ptypes, pvalues);
}

}  // namespace slpf
