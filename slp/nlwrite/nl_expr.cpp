/* nl_expr.cpp: the expressions of the .nl writer: the operator table and
 * its lookup array, the formula terms of one row (the library's postfix
 * tokens turned into the prefix notation of the nl format, without
 * recursion) and the quadratic triplets of one row or of the objective. */
#include "nlwrite.h"
#include "coef.h"

#include <algorithm>
#include <string>

/* {nl operator, key (SLP operator code or internal-function number, -1
 * for none), operand class}; the last record ends the table. LOG is the
 * base-10 logarithm in this library, like LOG10 (42); LN is the natural
 * logarithm (43). */
const slp_nl_operator nl_operator_table[70] = {
    {16, 1, 1},  {5, 2, 2},   {2, 3, 2},   {3, 4, 2},   {0, 5, 2},   {1, 6, 2},
    {42, 13, 1}, {42, 14, 1}, {43, 15, 1}, {44, 16, 1}, {15, 17, 1}, {39, 18, 1},
    {24, 19, 2}, {23, 20, 2}, {28, 21, 2}, {30, 22, 2}, {22, 23, 2}, {29, 24, 2},
    {35, 25, 3}, {34, 26, 1}, {41, 27, 1}, {46, 28, 1}, {38, 29, 1}, {51, 30, 1},
    {53, 31, 1}, {49, 32, 1}, {11, 33, 3}, {12, 34, 3},
    {4, -1, 0},  {6, -1, 0},  {13, -1, 0}, {14, -1, 0}, {20, -1, 0}, {21, -1, 0},
    {37, -1, 0}, {40, -1, 0}, {45, -1, 0}, {47, -1, 0}, {48, -1, 0}, {50, -1, 0},
    {52, -1, 0}, {54, -1, 0}, {55, -1, 0}, {56, -1, 0}, {57, -1, 0}, {58, -1, 0},
    {59, -1, 0}, {60, -1, 0}, {61, -1, 0}, {62, -1, 0}, {63, -1, 0}, {64, -1, 0},
    {65, -1, 0}, {66, -1, 0}, {67, -1, 0}, {68, -1, 0}, {69, -1, 0}, {70, -1, 0},
    {71, -1, 0}, {72, -1, 0}, {73, -1, 0}, {74, -1, 0}, {76, -1, 0}, {77, -1, 0},
    {78, -1, 0}, {79, -1, 0}, {80, -1, 0}, {81, -1, 0}, {82, -1, 0}, {-1, -1, 0}};

void slp_nl_build_opcode_map(std::vector<int> &map) {
  int top = 0;
  for (const slp_nl_operator *r = nl_operator_table; r->op != -1 || r->key != -1; ++r)
    if (r->key > top) top = r->key;
  map.assign((size_t)top + 1, -1);
  for (const slp_nl_operator *r = nl_operator_table; r->op != -1 || r->key != -1; ++r)
    if (r->key >= 0) map[(size_t)r->key] = r->op;
}

namespace {

/* A sum of n parts: nothing for one, operator 0 for two, the list 54. */
int nl_sum_wrapper(FILE *f, int n) {
  if (n == 2) return slpf::slp_fprintf(f, "o%d\n", 0);
  if (n > 2) return slpf::slp_fprintf(f, "o%d\n%d\n", 54, n);
  return 0;
}

int nl_bad_token(TSLPprob p, int type) {
  ts_printf(p, "4Error: unknown operator type %d found in formula", type);
  return -3;
}

/* The operand tree of a postfix formula: each operator or function gets
 * the roots of its operands, in formula order. Returns the root, or -1 for
 * a formula whose operands do not add up (its first bad type in *bad). */
int nl_operands(const ftok *t, int n, std::vector<std::vector<int>> &kids, int *bad) {
  const int mark = -2;
  std::vector<int> st;
  kids.assign((size_t)n, std::vector<int>());
  *bad = 0;
  for (int i = 0; i < n; ++i) {
    int type = t[i].type, v = t[i].v.w.index;
    if (type == slpf::TSLP_TOKEN_CONSTANT || type == slpf::TSLP_TOKEN_COLUMN) {
      st.push_back(i);
    } else if (type == slpf::TSLP_TOKEN_RIGHTBRACKET) {
      st.push_back(mark);
    } else if (type == slpf::TSLP_TOKEN_OPERATOR) {
      int need = v == slpf::TSLP_OPERATOR_NEGATE ? 1 : 2;
      if ((int)st.size() < need) return *bad = type, -1;
      for (int k = need; k >= 1; --k) {
        int a = st[st.size() - (size_t)k];
        if (a == mark) return *bad = type, -1;
        kids[(size_t)i].push_back(a);
      }
      st.resize(st.size() - (size_t)need);
      st.push_back(i);
    } else if (type == slpf::TSLP_TOKEN_INTLFUNC) {
      size_t m = st.size();
      while (m > 0 && st[m - 1] != mark) --m;
      if (m == 0) return *bad = type, -1;
      kids[(size_t)i].assign(st.begin() + (long)m, st.end());
      st.resize(m - 1);
      st.push_back(i);
    } else {
      return *bad = type, -1;
    }
  }
  if (st.size() != 1 || st[0] < 0) return *bad = slpf::TSLP_TOKEN_END, -1;
  return st[0];
}

/* The library's comparisons, NOT and IF are numbers (1 or 0): the file
 * states each as an if-then-else over the nl format's logical operator,
 * "o35", the comparison, then the values 1 and 0. NOT(x) is x = 0 and
 * IF(x) is x <> 0 there (one operand each). */
bool nl_is_test(int fn) { return fn >= 19 && fn <= 26; }

int nl_write_token(TSLPprob p, FILE *f, const ftok &t, size_t nargs, const int *map,
                   const int *var_index) {
  char num[32];
  int v = t.v.w.index;
  switch (t.type) {
    case slpf::TSLP_TOKEN_CONSTANT: return slpf::slp_fprintf(f, "n%s\n", slp_nl_number(t.v.d, num));
    case slpf::TSLP_TOKEN_COLUMN:
      /* the "=" column is fixed at 1 */
      if (v >= 1 && var_index[v] >= 0) return slpf::slp_fprintf(f, "v%d\n", var_index[v]);
      return slpf::slp_fprintf(f, "n1\n");
    case slpf::TSLP_TOKEN_OPERATOR:
      if (v >= 1 && v <= 6) return slpf::slp_fprintf(f, "o%d\n", map[v]);
      return nl_bad_token(p, t.type);
    case slpf::TSLP_TOKEN_INTLFUNC:
      if (v == 33 || v == 34) return slpf::slp_fprintf(f, "o%d\n%d\n", map[v], (int)nargs);
      if (v == 25) return slpf::slp_fprintf(f, "o%d\no%d\n", 35, 30);  /* x <> 0 */
      if (v == 26) return slpf::slp_fprintf(f, "o%d\no%d\n", 35, 24);  /* x = 0 */
      if (nl_is_test(v)) return slpf::slp_fprintf(f, "o%d\no%d\n", 35, map[v]);
      if (v >= 13 && v <= 34) return slpf::slp_fprintf(f, "o%d\n", map[v]);
      break;
  }
  return nl_bad_token(p, t.type);
}

/* Pending items of the prefix writer besides tokens. */
enum { NL_THEN_ONE_ELSE_ZERO = -1, NL_ZERO = -2 };

/* One formula in prefix order: from the root, each token before its
 * operands, through an explicit stack. A function's operands are stored
 * last argument first; the file takes them in argument order. */
int nl_write_formula(TSLPprob p, FILE *f, const ftok *t, const int *map, const int *var_index) {
  int n = 0;
  while (t && t[n].type != slpf::TSLP_TOKEN_END) ++n;
  if (n == 0) return slpf::slp_fprintf(f, "n0\n");  /* an empty formula is 0 */
  std::vector<std::vector<int>> kids;
  int bad = 0, root = nl_operands(t, n, kids, &bad);
  if (root < 0) return nl_bad_token(p, bad);
  std::vector<int> todo(1, root);
  while (!todo.empty()) {
    int i = todo.back();
    todo.pop_back();
    if (i == NL_THEN_ONE_ELSE_ZERO) {
      if (int rc = slpf::slp_fprintf(f, "n1\nn0\n")) return rc;
      continue;
    }
    if (i == NL_ZERO) {
      if (int rc = slpf::slp_fprintf(f, "n0\n")) return rc;
      continue;
    }
    std::vector<int> k = kids[(size_t)i];
    bool fn = t[i].type == slpf::TSLP_TOKEN_INTLFUNC;
    int v = t[i].v.w.index;
    if (fn) std::reverse(k.begin(), k.end());
    if (fn && (v == 25 || v == 26) && k.size() != 1) return nl_bad_token(p, t[i].type);
    if (fn && nl_is_test(v) && v != 25 && v != 26 && k.size() != 2)
      return nl_bad_token(p, t[i].type);
    if (int rc = nl_write_token(p, f, t[i], k.size(), map, var_index)) return rc;
    if (fn && nl_is_test(v)) {
      todo.push_back(NL_THEN_ONE_ELSE_ZERO);
      if (v == 25 || v == 26) todo.push_back(NL_ZERO);
    }
    for (size_t j = k.size(); j-- > 0;) todo.push_back(k[j]);
  }
  return 0;
}

}  // namespace

namespace {

/* One term: the product of the coefficient's column with its formula, or
 * the formula alone in the "=" column. */
int nl_write_term(TSLPprob p, FILE *f, const slp_coef &c, const int *map, const int *var_index) {
  if (c.col != slp_ia(p, TSLP_EQUALSCOLUMN))
    if (int rc = slpf::slp_fprintf(f, "o%d\nv%d\n", 2, var_index[c.col])) return rc;
  int first = slp_coef_formula_first(p, c.formula);
  const ftok *tok = slp_coef_tokens(p);
  return nl_write_formula(p, f, first >= 0 && tok ? tok + first : nullptr, map, var_index);
}

bool nl_term_of(TSLPprob p, const slp_coef &c, int row, const int *var_index) {
  if ((c.flags & SLP_COEF_DELETED) || c.row != row) return false;
  if (c.col == slp_ia(p, TSLP_EQUALSCOLUMN)) return true;
  return c.col >= 1 && c.col <= slp_ncols(p) && var_index[c.col] >= 0;
}

}  // namespace

int slp_nl_write_formula_terms(TSLPprob p, FILE *f, int row, int terms, const int *nl_opcode_map,
                               const int *nl_var_index) {
  if (terms <= 0) return 0;
  try {
    std::vector<int> list;
    const slp_coef *c = slp_coefs(p);
    for (int k = 1; c && k <= slp_ncoefs(p) && (int)list.size() < terms; ++k)
      if (nl_term_of(p, c[k], row, nl_var_index)) list.push_back(k);
    return slp_nl_write_formula_list(p, f, list, nl_opcode_map, nl_var_index);
  } catch (const std::bad_alloc &) {
    return slp_nl_alloc_failed(p);
  }
}

int slp_nl_write_formula_list(TSLPprob p, FILE *f, const std::vector<int> &coefs,
                              const int *nl_opcode_map, const int *nl_var_index) {
  if (coefs.empty()) return 0;
  try {
    if (int rc = nl_sum_wrapper(f, (int)coefs.size())) return rc;
    const slp_coef *c = slp_coefs(p);
    for (int k : coefs)
      if (int rc = nl_write_term(p, f, c[k], nl_opcode_map, nl_var_index)) return rc;
  } catch (const std::bad_alloc &) {
    return slp_nl_alloc_failed(p);
  }
  return 0;
}

int slp_nl_write_quadratic_terms(TSLPprob p, FILE *f, int row, int count,
                                 const int *nl_var_index) {
  if (count <= 0) return 0;
  try {
    std::vector<int> c1((size_t)count), c2((size_t)count);
    std::vector<double> v((size_t)count);
    int nq = count;
    if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets((TRNSprob)p->trns, row - 1, &nq,
                                                         c1.data(), c2.data(), v.data())))
      return rc;
    if (nq > count) nq = count;
    int m = 0;
    for (int k = 0; k < nq; ++k) m += v[(size_t)k] != 0;
    if (int rc = nl_sum_wrapper(f, m)) return rc;
    char num[32];
    for (int k = 0; k < nq; ++k) {
      double q = v[(size_t)k];
      if (q == 0) continue;
      int i = nl_var_index[c1[(size_t)k] + 1], j = nl_var_index[c2[(size_t)k] + 1];
      bool diag = c1[(size_t)k] == c2[(size_t)k];
      double factor = diag ? q : 2 * q;
      if (!(diag && q == 1))
        if (int rc = slpf::slp_fprintf(f, "o%d\nn%s\n", 2, slp_nl_number(factor, num))) return rc;
      /* a column the file does not hold is the "=" column, fixed at 1 */
      std::string a = i >= 0 ? "v" + std::to_string(i) : "n1";
      std::string b = j >= 0 ? "v" + std::to_string(j) : "n1";
      int rc = diag ? slpf::slp_fprintf(f, "o%d\n%s\nn2\n", 5, a.c_str())
                    : slpf::slp_fprintf(f, "o%d\n%s\n%s\n", 2, a.c_str(), b.c_str());
      if (rc) return rc;
    }
  } catch (const std::bad_alloc &) {
    return slp_nl_alloc_failed(p);
  }
  return 0;
}
