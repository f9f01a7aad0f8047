/* slpf_evaltool: reads formulas line by line and answers for the SymPy
 * check. A line is "MODE|x y z|text":
 *   g  parse with the text parser (general conversion), print the value
 *   c  convert as a coefficient (coefficient conversion), print the value
 *   t  text -> tokens -> text -> tokens ... until a round gives the text
 *      and tokens of the round before (at most five rounds): print "same"
 *      or "differ", the rounds taken and the last text
 *   r  parse with the text parser, write the text, parse that and print
 *      the value of the read-back formula */
#include "formula.h"
#include "../support/test_host.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

using namespace slpf;

static int parse_general(test_host &t, const std::string &text, std::vector<slp_token> &out) {
  int n = 2 * TSLPtokencount(text.c_str()) + 1;
  std::vector<int> ty(n);
  std::vector<double> va(n);
  int count = 0;
  if (int rc = slp_parsecformula(&t.h, text.c_str(), &count, ty.data(), va.data(), n)) return rc;
  out.clear();
  return slp_user_to_tokens(nullptr, ty.data(), va.data(), nullptr, out);
}

static int parse_coef(test_host &t, const std::string &text, std::vector<slp_token> &out) {
  int n = TSLPtokencount(text.c_str()) + 1;
  std::vector<int> ty(n);
  std::vector<double> va(n);
  std::vector<char> names(text.size() + 1);
  int count = 0;
  slp_preparseformula(&t.h, text.c_str(), &count, ty.data(), va.data(), names.data(), nullptr);
  for (int i = 0; i < count; ++i)
    if (ty[i] == TSLP_TOKEN_UNRESOLVED) {
      const char *nm = names.data() + (size_t)va[i];
      if (ty[i + 1] == TSLP_TOKEN_LEFTBRACKET) {
        ty[i] = TSLP_TOKEN_INTLFUNC;
        va[i] = t.h.find(t.h.ctx, 12, nm);
      } else {
        ty[i] = TSLP_TOKEN_COLINDEX;
        va[i] = t.column(nm) - 1;
      }
    }
  out.clear();
  int read = 0;
  if (int rc = slp_parse_infix(&t.h, &read, ty.data(), va.data(), out)) return rc;
  double f = 1;
  int end = slp_strip_constant_factor(out, 0, &f);
  out.resize(end - 1);
  if (f != 1) {
    out.push_back(slp_tok_const(f));
    out.push_back(slp_tok_index(TSLP_TOKEN_OPERATOR, 3));
  }
  out.push_back(slp_tok_index(TSLP_TOKEN_END, 0));
  return 0;
}

/* string tokens are appended to the string store anew by every parse:
 * they compare by their text */
static bool same(test_host &t, const std::vector<slp_token> &a, const std::vector<slp_token> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].type != b[i].type) return false;
    if (a[i].type == TSLP_TOKEN_STRING
            ? strcmp(t.strings.c_str() + a[i].v.w.index, t.strings.c_str() + b[i].v.w.index)
            : a[i].v.raw != b[i].v.raw)
      return false;
  }
  return true;
}

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    size_t a = line.find('|'), b = line.find('|', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    std::string mode = line.substr(0, a), text = line.substr(b + 1);
    test_host t;
    sscanf(line.c_str() + a + 1, "%lf %lf %lf", &t.values[0], &t.values[1], &t.values[2]);
    std::vector<slp_token> toks;
    if (mode == "t") {
      /* rounds of text -> tokens until two rounds agree (at most five) */
      char prev[4000] = "", cur[4000];
      std::vector<slp_token> k = toks, kn;
      int rc = parse_general(t, text, k), round = 0;
      bool fixed = false;
      for (; !rc && round < 5 && !fixed; ++round) {
        rc = slp_formula_to_text(&t.h, k.data(), cur, sizeof cur);
        rc = rc ? rc : parse_general(t, cur, kn);
        fixed = !rc && same(t, k, kn) && !strcmp(prev, cur);
        strcpy(prev, cur);
        k.swap(kn);
      }
      if (rc) printf("error %d\n", rc);
      else printf("%s|%d|%s\n", fixed ? "same" : "differ", round, cur);
    } else if (mode == "r") {
      char t1[4000];
      std::vector<slp_token> k2;
      double v = 0;
      int rc = parse_general(t, text, toks);
      rc = rc ? rc : slp_formula_to_text(&t.h, toks.data(), t1, sizeof t1);
      rc = rc ? rc : parse_general(t, t1, k2);
      rc = rc ? rc : slp_evaluate_formula(&t.h, nullptr, k2.data(), 0, &v);
      if (rc) printf("error %d\n", rc);
      else printf("%.17g\n", v);
    } else {
      int rc = mode == "c" ? parse_coef(t, text, toks) : parse_general(t, text, toks);
      double v = 0;
      if (!rc) rc = slp_evaluate_formula(&t.h, nullptr, toks.data(), 0, &v);
      if (rc) printf("error %d\n", rc);
      else printf("%.17g\n", v);
    }
    fflush(stdout);
  }
  return 0;
}
