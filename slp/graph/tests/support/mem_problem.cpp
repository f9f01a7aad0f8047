/* mem_problem.cpp: the in-memory problem of the graph tests. */
#include "mem_problem.h"

#include <cstdlib>
#include <sstream>

using namespace slpf;
using namespace slpg;

namespace {

// Keeps a small optimization problem in vectors and maps and serves it to the graph through a
// table of callbacks. The constructor fills the table and stores the object's own address as ctx,
// which M turns back into a mem_problem. A test adds columns first, then rows, terms and formulas
// that refer to them, and then runs the graph. Results come back in the same object: new bounds in
// cols and changes, messages in log, starting values in ivs.
mem_problem *M(void *ctx) { return (mem_problem *)ctx; }

int intattr(void *ctx, int id, int *v) {
  mem_problem *m = M(ctx);
  if (id == 1018) *v = (int)m->cols.size();
  else if (id == 1001) *v = (int)m->rows.size();
  else if (id == 1032) {
    *v = 0;
    for (auto &c : m->cols) *v += c.type == 'I' || c.type == 'B';
  } else return 32;
  return 0;
}
int dblctl(void *ctx, int id, double *v) {
  if (id != 7003) return 32;
  *v = M(ctx)->feastol;
  return 0;
}
// c is 0-based here, as in coltype, rowdata and chgbound, while augcol, augrow and colname take
// 1-based numbers; at() throws on an index out of range.
int bounds(void *ctx, int c, double *lb, double *ub) {
  *lb = M(ctx)->cols.at(c).lb;
  *ub = M(ctx)->cols.at(c).ub;
  return 0;
}
int coltype(void *ctx, int c, char *t) {
  // A nonzero fail_coltype comes back as the error code before *t is written, so a test can make
  // this one callback fail.
  if (M(ctx)->fail_coltype) return M(ctx)->fail_coltype;
  *t = M(ctx)->cols.at(c).type;
  return 0;
}
int rowdata(void *ctx, int r, char *t, double *rhs, double *range) {
  auto &w = M(ctx)->rows.at(r);
  *t = w.type, *rhs = w.rhs, *range = w.range;
  return 0;
}
// A null cols asks for the count alone. *count is the full number of terms even when room is
// smaller, and then only the first room entries are written.
int rowcoefs(void *ctx, int r, int *cols, double *vals, int room, int *count) {
  auto &w = M(ctx)->rows.at(r);
  *count = (int)w.lin.size();
  if (cols)
    for (int i = 0; i < *count && i < room; ++i) cols[i] = w.lin[i].first, vals[i] = w.lin[i].second;
  return 0;
}
int rowquad(void *ctx, int r, int *c1, int *c2, double *q, int room, int *count) {
  auto &w = M(ctx)->rows.at(r);
  *count = (int)w.quad.size();
  if (c1)
    for (int i = 0; i < *count && i < room; ++i)
      c1[i] = w.quad[i].first.first, c2[i] = w.quad[i].first.second, q[i] = w.quad[i].second;
  return 0;
}
// Applies the bound at once and also records it with a 1-based column: c = 0, t = 'U', v = 3 is
// stored as "1 U 3". The 17 digits let the text reproduce the double exactly.
int chgbound(void *ctx, int c, char t, double v) {
  mem_problem *m = M(ctx);
  if (t == 'L') m->cols.at(c).lb = v;
  else m->cols.at(c).ub = v;
  char buf[64];
  snprintf(buf, sizeof buf, "%d %c %.17g", c + 1, t, v);
  m->changes.push_back(buf);
  return 0;
}
int augcol(void *ctx, int c) { return M(ctx)->cols.at(c - 1).aug; }
int augrow(void *ctx, int r) { return M(ctx)->rows.at(r - 1).skip; }
int ncoef(void *ctx) { return (int)M(ctx)->coefs.size(); }
// Numbers coefficients from 1 and answers 32 outside that range. *f points into tokens, so it is
// valid only until a later add_coef makes the vector reallocate.
int coefficient(void *ctx, int k, int *row, int *col, const slp_token **f, int *pos) {
  mem_problem *m = M(ctx);
  if (k < 1 || k > (int)m->coefs.size()) return 32;
  auto &c = m->coefs[k - 1];
  *row = c.row, *col = c.col, *pos = c.start, *f = &m->tokens[c.start];
  return 0;
}
int ntokens(void *ctx) { return (int)M(ctx)->tokens.size(); }
// A value stored in ints wins over the defaults, even a stored 0; other codes read as 0, except
// G_PROBING, which reads as -1.
int intvalue(void *ctx, int code) {
  auto &m = M(ctx)->ints;
  auto it = m.find(code);
  if (it != m.end()) return it->second;
  if (code == G_PROBING) return -1;
  return 0;
}
double dblvalue(void *ctx, int code) {
  auto &m = M(ctx)->dbls;
  auto it = m.find(code);
  if (it != m.end()) return it->second;
  if (code == G_INFINITY) return 1e10;
  if (code == G_DEFAULTIV) return 100;
  return 0;
}
// Three results: -1 for a column not in vars, 0 for one listed without a value, 1 with *iv set.
// *iv is untouched in the first two cases.
int ivalue(void *ctx, int col, double *iv) {
  mem_problem *m = M(ctx);
  auto it = m->vars.find(col);
  if (it == m->vars.end()) return -1;
  if (!it->second) return 0;
  *iv = m->ivs[col];
  return 1;
}
void set_iv(void *ctx, int col, double v) {
  M(ctx)->ivs[col] = v;
  M(ctx)->vars[col] = 1;
}
double elapsed(void *ctx) { return M(ctx)->clock; }
void print(void *ctx, const char *text) { M(ctx)->log.push_back(text); }
void nomem(void *ctx) { M(ctx)->log.push_back("12005"); }
const char *colname(void *ctx, int c) { return M(ctx)->cols.at(c - 1).name.c_str(); }

}  // namespace


mem_problem::mem_problem() {
  static bool ops = (slp_init_etrn_ops(), true);
  (void)ops;
  host.ctx = this;
  host.getintattrib = intattr;
  host.getdblcontrol = dblctl;
  host.getbounds = bounds;
  host.getcoltype = coltype;
  host.getrowdata = rowdata;
  host.getrowcoefs = rowcoefs;
  host.getrowquad = rowquad;
  host.chgbound = chgbound;
  host.column_is_augmentation = augcol;
  host.row_is_augmentation_or_free = augrow;
  host.coefficient_count = ncoef;
  host.coefficient = coefficient;
  host.token_count = ntokens;
  host.intvalue = intvalue;
  host.dblvalue = dblvalue;
  host.initial_value = ivalue;
  host.set_initial_value = set_iv;
  host.elapsed = elapsed;
  host.print = print;
  host.out_of_memory = nomem;
  host.column_name = colname;
  prob.host = &host;
  // Switched on here because intvalue would otherwise read 0; tests that want the row's child to
  // be the formula itself set it back to 0.
  ints[G_LINQUADBR] = 1;
}

mem_problem::~mem_problem() { slp_free_etrntrees(&prob); }

int mem_problem::add_col(const std::string &name, double lb, double ub, char type) {
  cols.push_back({name, lb, ub, type, 0});
  return (int)cols.size();
}
int mem_problem::add_row(char type, double rhs, double range) {
  rows.push_back({type, rhs, range, {}, {}, 0});
  return (int)rows.size();
}
int mem_problem::colno(const std::string &name) const {
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].name == name) return (int)i + 1;
  return 0;
}
// The name must exist, because an absent one gives colno 0 and would be stored as column -1.
void mem_problem::lin(int row, const std::string &col, double a) {
  rows.at(row - 1).lin.push_back({colno(col) - 1, a});
}
void mem_problem::quad(int row, const std::string &c1, const std::string &c2, double q) {
  rows.at(row - 1).quad.push_back({{colno(c1) - 1, colno(c2) - 1}, q});
}
// All formulas share one token array and are found by start position. Position 0 is taken, so "y 2
// ^" as the first formula fills 1 to 4 with its end token, and the next starts at 5.
int mem_problem::add_coef(int row, const std::string &col, const std::string &words) {
  std::vector<slp_token> f = postfix(*this, words);
  int start = (int)tokens.size();
  tokens.insert(tokens.end(), f.begin(), f.end());
  coefs.push_back({row, col.empty() ? 0 : colno(col), start});
  return (int)coefs.size();
}
bool mem_problem::logged(const std::string &text) const {
  for (auto &l : log)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

std::vector<slp_token> postfix(const mem_problem &m, const std::string &words) {
  static const std::map<std::string, int> fns = {
      {"LOG", 13}, {"LOG10", 14}, {"LN", 15}, {"EXP", 16}, {"ABS", 17}, {"SQRT", 18},
      {"SIN", 27}, {"COS", 28}, {"TAN", 29}, {"ARCSIN", 30}, {"ARCCOS", 31}, {"ARCTAN", 32},
      {"MIN", 33}, {"MAX", 34}, {"SIGN", 46}, {"IF", 40}};
  static const std::map<std::string, int> ops = {
      {"~", TSLP_OPERATOR_NEGATE}, {"^", TSLP_OPERATOR_POWER}, {"*", TSLP_OPERATOR_TIMES},
      {"/", TSLP_OPERATOR_DIVIDE}, {"+", TSLP_OPERATOR_PLUS}, {"-", TSLP_OPERATOR_MINUS}};
  std::vector<slp_token> out;
  std::istringstream in(words);
  std::string w;
  while (in >> w) {
    char *end;
    double d = strtod(w.c_str(), &end);
    // A word is a constant only when strtod consumes all of it: "-2" is a number, while "-" falls
    // through to the operators. A word that matches nothing becomes a column token, with column 0
    // if the name is unknown.
    if (*end == 0 && end != w.c_str()) out.push_back(slp_tok_const(d));
    else if (ops.count(w)) out.push_back(slp_tok_index(TSLP_TOKEN_OPERATOR, ops.at(w)));
    else if (fns.count(w)) out.push_back(slp_tok_index(TSLP_TOKEN_INTLFUNC, fns.at(w)));
    else if (w == ")") out.push_back(slp_tok_index(TSLP_TOKEN_RIGHTBRACKET, 0));
    else if (w == ",") out.push_back(slp_tok_index(TSLP_TOKEN_SEPARATOR, 0));
    else if (w == "UF") out.push_back(slp_tok_index(TSLP_TOKEN_USERFUNC, 1));
    else if (w == "XV") out.push_back(slp_tok_index(TSLP_TOKEN_XV, 1));
    else if (w == "CV") out.push_back(slp_tok_index(TSLP_TOKEN_CHARVAR, 1));
    else if (w == "ELIM") out.push_back(slp_tok_index(TSLP_TOKEN_ELIMINATED, 7));
    else out.push_back(slp_tok_index(TSLP_TOKEN_COLUMN, m.colno(w)));
  }
  out.push_back(slp_tok_index(TSLP_TOKEN_END, 0));
  return out;
}
