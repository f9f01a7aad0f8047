/* trns_solfile.cpp: solution files and solution measures.
 *
 * Solution file: "NAME <problem>", one " C <column> <value>" line per
 * column (17 significant digits, or with the flag 'x' "0x" and the 16
 * hexadecimal digits of the value's bits, most significant first),
 * "ENDATA". Reading takes both forms, names with blanks (the value is the
 * last word), and files that give only some columns (the others are 0);
 * lines named "_CS<n>" (variables outside the matrix) are skipped; any
 * other unknown column, a column given twice, a bad value, a missing NAME or
 * ENDATA line refuse the whole file. The values read become the problem's
 * solution: its LP solution (slacks from the matrix, duals and reduced
 * costs 0) and, for a problem with entities, its MIP solution too; the
 * statuses are left as they were.
 *
 * Measures (TRNScalcsolinfo): 0 the largest violation of a row limit or
 * column bound, 1 the same with each violation divided by the larger of 1
 * and the largest absolute coefficient of its row (or the bound's size),
 * 4 the largest distance of an integer-valued column from an integer.
 *
 * Refinement (TRNSrefinemipsol): the entity columns are fixed at the
 * rounded input (semi-continuous columns at 0 or kept above their limit,
 * set members at 0 where the input is 0) and the LP is re-solved on a
 * copy; status 1 and the LP's point when it is optimal, else status 0
 * and the input unchanged. */
#include "trns_internal.h"
#include "trns_textio.h"

#include "ClpSimplex.hpp"
#include "CoinFinite.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

/* The solution a file is written from: the incumbent, else the LP's. */
static const std::vector<double> *trns_current_x(TRNSprob p) {
  if (p->mipsolAvail && (int)p->mipx.size() == p->m.ncols) return &p->mipx;
  if (p->lpsolAvail && (int)p->lpx.size() == p->m.ncols) return &p->lpx;
  return nullptr;
}

std::string trns_format_slx(const TRNSprob p, const double *x, bool hex) {
  std::string out = "NAME " + p->name + "\n";
  for (int j = 0; j < p->m.ncols; ++j)
    out += " C " + trns_name(p, 2, j) + " " +
           (hex ? trns_hex_double(x[j]) : trns_dec_double(x[j])) + "\n";
  return out + "ENDATA\n";
}

static int trns_slx_fail(std::string *err, size_t line, const std::string &why) {
  *err = "line " + std::to_string(line + 1) + ": " + why;
  return TRNS_ERR_FORMAT;
}

/* "_CS<n>": the name the module gives a variable that is not a column. */
static bool trns_outside_name(const std::string &name) {
  if (name.size() < 4 || name.compare(0, 3, "_CS") != 0) return false;
  return name.find_first_not_of("0123456789", 3) == std::string::npos;
}

static int trns_slx_entry(const std::map<std::string, int> &cols, const std::string &line,
                          size_t no, std::vector<double> *x, std::vector<char> *seen,
                          std::string *err) {
  std::vector<std::string> w = trns_split_words(line);
  if (w[0] != "C" || w.size() < 3) return trns_slx_fail(err, no, "expected a C line");
  std::string name = trns_middle_words(line, true);
  auto it = cols.find(name);
  if (it == cols.end() && trns_outside_name(name)) return 0;
  if (it == cols.end()) return trns_slx_fail(err, no, "unknown column '" + name + "'");
  if ((*seen)[it->second]) return trns_slx_fail(err, no, "column '" + name + "' given twice");
  if (!trns_parse_double(w.back(), &(*x)[it->second]))
    return trns_slx_fail(err, no, "invalid value '" + w.back() + "'");
  (*seen)[it->second] = 1;
  return 0;
}

int trns_parse_slx(const TRNSprob p, const char *text, size_t len, std::vector<double> *x,
                   std::string *err) {
  std::vector<std::string> lines;
  if (!trns_split_lines(text, len, &lines)) return *err = "zero byte in file", TRNS_ERR_FORMAT;
  std::map<std::string, int> cols;
  for (int j = p->m.ncols - 1; j >= 0; --j) cols[trns_name(p, 2, j)] = j;
  x->assign(p->m.ncols, 0.0);
  std::vector<char> seen(p->m.ncols, 0);
  bool named = false, ended = false;
  for (size_t k = 0; k < lines.size(); ++k) {
    std::vector<std::string> w = trns_split_words(lines[k]);
    if (w.empty()) continue;
    if (ended) return trns_slx_fail(err, k, "text after ENDATA");
    if (!named) {
      if (w[0] != "NAME") return trns_slx_fail(err, k, "expected the NAME line");
      named = true;
    } else if (w[0] == "ENDATA" && w.size() == 1) {
      ended = true;
    } else if (int rc = trns_slx_entry(cols, lines[k], k, x, &seen, err)) {
      return rc;
    }
  }
  if (!ended) return *err = "missing ENDATA: file truncated", TRNS_ERR_FORMAT;
  return 0;
}

static void trns_activity(const TrnsMatrix &m, const double *x, std::vector<double> *act) {
  act->assign(m.nrows, 0.0);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) (*act)[m.index[k]] += m.value[k] * x[j];
}

static void trns_take_solution(TRNSprob p, const std::vector<double> &x) {
  std::vector<double> act;
  trns_activity(p->m, x.data(), &act);
  p->lpx = x;
  p->lpslack.resize(p->m.nrows);
  trns_row_slacks(p, act.data(), p->lpslack.data());
  p->lpdual.assign(p->m.nrows, 0.0);
  p->lpdj.assign(p->m.ncols, 0.0);
  p->lpobj = trns_objective_of(p, x.data());
  p->lpsolAvail = true;
  if (p->m.nents() + p->m.nsets() > 0) {
    p->mipx = x;
    p->mipobj = p->lpobj;
    p->mipsolAvail = true;
  }
}

extern "C" TRNS_API int TRNSwriteslxsol(TRNSprob p, const char *file, const char *flags) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  const std::vector<double> *x = trns_current_x(p);
  if (!x) return trns_fail(p, TRNS_ERR_NOSOL, "no solution to write");
  return trns_guard(p, [&] {
    std::string path = trns_default_file(p, file, ".slx"), err;
    bool hex = flags && strchr(flags, 'x');
    if (int rc = trns_text_write(p, path, trns_format_slx(p, x->data(), hex), &err))
      return trns_fail(p, rc, "%s", err.c_str());
    return 0;
  });
}

/* The solution print: "Problem: <name>", then a table of the rows (number,
   type, name, activity, slack, dual) and one of the columns (number, type,
   name, value, reduced cost); a value the solution does not give is "-".
   The incumbent when there is one (no duals or reduced costs), else the
   LP's solution, else the names alone. */
static std::string trns_format_prt(const TRNSprob p) {
  const TrnsMatrix &m = p->m;
  const bool mip = p->mipsolAvail && (int)p->mipx.size() == m.ncols;
  const bool lp = !mip && p->lpsolAvail && (int)p->lpx.size() == m.ncols &&
                  (int)p->lpslack.size() == m.nrows;
  std::vector<double> slack;
  if (mip) {
    std::vector<double> act(m.nrows, 0.0);
    for (int j = 0; j < m.ncols; ++j)
      for (int k = m.start[j]; k < m.start[j + 1]; ++k) act[m.index[k]] += m.value[k] * p->mipx[j];
    slack.assign(m.nrows, 0.0);
    trns_row_slacks(p, act.data(), slack.data());
  } else if (lp) {
    slack = p->lpslack;
  }
  auto num = [](bool have, double v) {
    if (!have) return std::string("-");
    char buf[40];
    snprintf(buf, sizeof buf, "%.10g", v);
    return std::string(buf);
  };
  const bool duals = lp && (int)p->lpdual.size() == m.nrows;
  const bool dj = lp && (int)p->lpdj.size() == m.ncols;
  std::string out = "Problem: " + p->name + "\n\nRows:\n  Number  Type  Name  Activity  Slack  Dual\n";
  for (int i = 0; i < m.nrows; ++i) {
    bool have = !slack.empty();
    double s = have ? slack[i] : 0.0;
    out += "  " + std::to_string(i) + "  " + std::string(1, m.rowtype[i]) + "  " + trns_name(p, 1, i) + "  " +
           num(have, have ? m.rhs[i] - s : 0.0) + "  " + num(have, s) + "  " +
           num(duals, duals ? p->lpdual[i] : 0.0) + "\n";
  }
  out += "\nColumns:\n  Number  Type  Name  Value  Reduced cost\n";
  const std::vector<double> *x = mip ? &p->mipx : lp ? &p->lpx : nullptr;
  for (int j = 0; j < m.ncols; ++j) {
    char type = j < (int)m.coltype.size() && m.coltype[j] ? m.coltype[j] : 'C';
    out += "  " + std::to_string(j) + "  " + std::string(1, type) + "  " + trns_name(p, 2, j) + "  " +
           num(x != nullptr, x ? (*x)[j] : 0.0) + "  " + num(dj, dj ? p->lpdj[j] : 0.0) + "\n";
  }
  return out;
}

extern "C" TRNS_API int TRNSwriteprtsol(TRNSprob p, const char *file, const char *flags) {
  TRNS_CHECK(p);
  (void)flags;  /* no flags are defined */
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  return trns_guard(p, [&] {
    std::string path = trns_default_file(p, file, ".prt"), err;
    if (int rc = trns_text_write(p, path, trns_format_prt(p), &err)) return trns_fail(p, rc, "%s", err.c_str());
    return 0;
  });
}

extern "C" TRNS_API int TRNSreadslxsol(TRNSprob p, const char *file, const char *flags) {
  TRNS_CHECK(p);
  (void)flags;  /* both value forms are read whatever the flags */
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  return trns_guard(p, [&] {
    std::string path = trns_default_file(p, file, ".slx"), text, err;
    if (int rc = trns_text_read(p, path, &text, &err)) return trns_fail(p, rc, "%s", err.c_str());
    std::vector<double> x;
    if (int rc = trns_parse_slx(p, text.data(), text.size(), &x, &err))
      return trns_fail(p, rc, "%s: %s", path.c_str(), err.c_str());
    trns_take_solution(p, x);
    return 0;
  });
}

/* Largest violation of the row limits and column bounds at x. */
static double trns_max_violation(const TrnsMatrix &m, const double *x, bool relative) {
  std::vector<double> act, rowmax(m.nrows, 1.0);
  trns_activity(m, x, &act);
  if (relative)
    for (size_t k = 0; k < m.index.size(); ++k)
      rowmax[m.index[k]] = std::max(rowmax[m.index[k]], std::fabs(m.value[k]));
  double worst = 0;
  for (int r = 0; r < m.nrows; ++r) {
    double lo, up;
    trns_row_bounds(m, r, &lo, &up);
    double v = std::max(lo - act[r], act[r] - up);
    if (v > 0) worst = std::max(worst, v / rowmax[r]);
  }
  for (int j = 0; j < m.ncols; ++j) {
    bool semi = strchr("SR", m.coltype[j]) && x[j] == 0;  /* 0 is allowed below lb */
    double v = std::max(semi ? 0.0 : m.lb[j] - x[j], x[j] - m.ub[j]);
    double size = relative ? std::max(1.0, std::fabs(x[j] < m.lb[j] ? m.lb[j] : m.ub[j])) : 1;
    if (v > 0) worst = std::max(worst, v / size);
  }
  return worst;
}

static bool trns_integer_valued(const TrnsMatrix &m, int j, double v) {
  char t = m.coltype[j];
  return t == 'I' || t == 'B' || t == 'R' || (t == 'P' && v < m.collimit[j]);
}

static double trns_max_fractional(const TrnsMatrix &m, const double *x) {
  double worst = 0;
  for (int j = 0; j < m.ncols; ++j)
    if (trns_integer_valued(m, j, x[j])) worst = std::max(worst, std::fabs(x[j] - std::floor(x[j] + 0.5)));
  return worst;
}

extern "C" TRNS_API int TRNScalcsolinfo(TRNSprob p, const double *x, const double *duals,
                                        int code, double *result) {
  TRNS_CHECK(p);
  (void)duals;  /* none of the measures uses duals */
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (!result) return trns_fail(p, TRNS_ERR_ARG, "null result pointer");
  if (code != 0 && code != 1 && code != 4)
    return trns_fail(p, TRNS_ERR_ARG, "unknown solution measure %d", code);
  if (!x) {
    const std::vector<double> *cur = trns_current_x(p);
    if (!cur) return trns_fail(p, TRNS_ERR_NOSOL, "no solution to measure");
    x = cur->data();
  }
  return trns_guard(p, [&] {
    *result = code == 4 ? trns_max_fractional(p->m, x) : trns_max_violation(p->m, x, code == 1);
    return 0;
  });
}

/* Fixes the entities of lp at the rounded point x. */
static void trns_fix_entities(const TrnsMatrix &m, const double *x, ClpSimplex &lp) {
  for (int j = 0; j < m.ncols; ++j) {
    char t = m.coltype[j];
    double v = std::floor(x[j] + 0.5);
    bool below = (t == 'S' || t == 'R') && x[j] < m.collimit[j] / 2;
    if (below) {
      lp.setColumnBounds(j, 0, 0);
    } else if (t == 'S' || (t == 'P' && x[j] >= m.collimit[j])) {
      lp.setColumnLower(j, std::max(m.lb[j], m.collimit[j]));
    } else if (t != 'C') {
      lp.setColumnBounds(j, v, v);
    }
  }
  for (int c : m.setcol)
    if (x[c] == 0) lp.setColumnBounds(c, 0, 0);
}

extern "C" TRNS_API int TRNSrefinemipsol(TRNSprob p, int options, const char *flags,
                                         const double *xin, double *xout, int *status) {
  TRNS_CHECK(p);
  (void)options;
  (void)flags;  /* reserved: one way of refining */
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  if ((!xin && p->m.ncols) || (!xout && p->m.ncols) || !status)
    return trns_fail(p, TRNS_ERR_ARG, "missing argument");
  return trns_guard(p, [&] {
    int n = p->m.ncols;
    ClpSimplex lp(*p->lp);
    lp.setLogLevel(0);
    trns_fix_entities(p->m, xin, lp);
    if (p->m.qval.empty()) lp.dual(0);
    else lp.primal(0);
    bool ok = lp.isProvenOptimal();
    const double *src = ok ? lp.primalColumnSolution() : xin;
    if (n) memmove(xout, src, n * sizeof(double));
    *status = ok ? 1 : 0;
    return 0;
  });
}
