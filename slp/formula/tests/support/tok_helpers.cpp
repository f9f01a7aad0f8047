/*
 * Turns formula texts into the token runs and user arrays the tests feed to the library, and token
 * runs back into short strings for comparison. One path goes through the text parser to postfix
 * tokens, the other stops at infix arrays and resolves the names itself.
 */
#include "tok_helpers.h"

#include <cstdio>

using namespace slpf;

std::vector<slp_token> parse_text(test_host &t, const std::string &text, int *rc) {
  // Postfix can be longer than the text: "2 / x" has 3 words but becomes 5 tokens and an end,
  // which fits the 7 entries made here.
  int n = 2 * TSLPtokencount(text.c_str()) + 1;
  std::vector<int> ty(n);
  std::vector<double> va(n);
  int count = 0;
  int r = slp_parsecformula(&t.h, text.c_str(), &count, ty.data(), va.data(), n);
  if (rc) *rc = r;
  std::vector<slp_token> out;
  if (!r) slp_user_to_tokens(nullptr, ty.data(), va.data(), nullptr, out);
  return out;
}

void infix_arrays(test_host &t, const std::string &text, std::vector<int> &types,
                  std::vector<double> &values) {
  int n = TSLPtokencount(text.c_str()) + 1;
  types.assign(n, 0);
  values.assign(n, 0);
  std::vector<char> names(text.size() + 1);
  int count = 0;
  slp_preparseformula(&t.h, text.c_str(), &count, types.data(), values.data(), names.data(),
                      nullptr);
  for (int i = 0; i < count; ++i) {
    if (types[i] != TSLP_TOKEN_UNRESOLVED) continue;
    // For an unresolved entry the value is the offset of its name in the names buffer.
    std::string nm = names.data() + (size_t)values[i];
    // Reading one entry ahead stays inside the arrays, because the end entry follows the last
    // word.
    if (types[i + 1] == TSLP_TOKEN_LEFTBRACKET) {
      int f = t.h.find(t.h.ctx, 12, nm.c_str());
      types[i] = f ? TSLP_TOKEN_INTLFUNC : TSLP_TOKEN_USERFUNC;
      values[i] = f ? f : 1;
    } else {
      types[i] = TSLP_TOKEN_COLUMN;
      values[i] = t.column(nm);
    }
  }
}

std::string show(const slp_token *f) {
  std::string s;
  char b[64];
  for (int i = 0; f[i].type != TSLP_TOKEN_END; ++i) {
    if (f[i].type == TSLP_TOKEN_CONSTANT)
      snprintf(b, sizeof b, "%s1:%g", s.empty() ? "" : " ", f[i].v.d);
    else
      snprintf(b, sizeof b, "%s%d:%d", s.empty() ? "" : " ", f[i].type, f[i].v.w.index);
    s += b;
  }
  return s;
}

std::string show(const std::vector<slp_token> &f) { return f.empty() ? "<none>" : show(f.data()); }
