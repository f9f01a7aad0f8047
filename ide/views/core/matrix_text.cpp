/*
 * Turns one column, one row or the objective of an optimizer problem into plain text. Both
 * builders check the index against the problem's present size and ask the library for the number
 * of entries before fetching any. That count decides whether the wait callback is called or the
 * list refused, and it sizes the buffers for the real fetch. Rows and the objective are written as
 * sums through `appendTerm`, a column as a table with one line for each row. Nothing is kept
 * between calls, and a failed fetch of the entries gives an empty text.
 */
#include "matrix_text.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "matrix_view.h"
#include "trns.h"
#include "trns_revise.h"

namespace qen {

namespace {

TRNSprob P(void *p) { return static_cast<TRNSprob>(p); }

std::string g(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// With a tolerance of 0 this still turns a negative zero into 0, so "-0" is not printed for it.
double zero(double v, const MatrixTextOptions &o) { return std::fabs(v) <= std::fabs(o.zeroTolerance) ? 0.0 : v; }

std::string trim(std::string s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::string();
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

} // namespace

// A coefficient within 1e-6 of 1 or -1 is left out and only its sign kept: 2.5 for x, then -1 for
// y, gives "2.5*x - y".
void appendTerm(std::string *t, double c, const std::string &name, bool first) {
  bool unit = std::fabs(std::fabs(c) - 1) <= 1e-6;
  std::string T = g(c);
  if (first) {
    if (std::fabs(c + 1) <= 1e-6) *t += "-" + name;
    else if (!unit) *t += T + "*" + name;
    else *t += name;
    return;
  }
  if (c < 0) {
    *t += " - ";
    // The separator already carries the minus, so the one `g` printed is cut off: -3 becomes " -
    // 3*".
    T = T.substr(1);
  } else {
    *t += " + ";
  }
  if (!unit) *t += T + "*";
  *t += name;
}

std::string buildColumnText(void *problem, int column, const MatrixTextOptions &o) {
  if (!problem) return std::string();
  int nc = 0;
  TRNSgetintattrib(P(problem), 1018, &nc);
  if (column < 0 || column >= nc) return std::string();
  std::string head = trim(problemName(problem, 2, column));
  int nz = 0;
  if (TRNSgetcols(P(problem), nullptr, nullptr, nullptr, 0, &nz, column, column) != 0) return std::string();
  if (nz > kMatrixTextWaitAbove && o.wait) o.wait("Getting column references...");
  if (nz > kMatrixTextLimit) return "Cannot display columns with more than 20,000 references here.";
  std::vector<int> idx((size_t)nz + 1);
  std::vector<double> val((size_t)nz + 1);
  int start[2], got = 0;
  if (TRNSgetcols(P(problem), start, idx.data(), val.data(), nz, &got, column, column) != 0) return std::string();
  std::string t;
  t.reserve((size_t)got * 64 + 128);
  t += head + "\n\n" + "    Row   Row name          Coefficient\n\n";
  for (int k = 0; k < got; ++k) {
    int r = idx[(size_t)k];
    std::string name = trim(problemName(problem, 1, r));
    char num[32];
    std::snprintf(num, sizeof num, "%7d   ", r);
    t += num;
    t += name;
    if (name.size() < 16) t.append(16 - name.size(), ' ');
    t += "  " + g(zero(val[(size_t)k], o)) + "\n";
  }
  return t;
}

std::string buildRowText(void *problem, int row, const MatrixTextOptions &o) {
  if (!problem) return std::string();
  TRNSprob p = P(problem);
  std::string t;
  if (row == -1) {
    /* the problem's own columns, not those of an older snapshot */
    int n = 0;
    TRNSgetintattrib(p, 1018, &n);
    std::vector<double> obj((size_t)std::max(n, 0), 0.0);
    if (n > 0 && TRNSgetobj(p, obj.data(), 0, n - 1) != 0) return std::string();
    int m = 0;
    // Counts the raw coefficients, so m is an upper bound: the loop below may drop more through
    // the zero tolerance.
    for (double v : obj) m += std::fabs(v) > 1e-12;
    if (m > kMatrixTextWaitAbove && o.wait) o.wait("Getting objective contents...");
    if (m > kMatrixTextLimit) return "Cannot display more than 20,000 variables here.";
    t.reserve((size_t)m * 64 + 64);
    t += "*OBJECTIVE*\n\n";
    bool first = true;
    for (int j = 0; j < n; ++j) {
      double c = zero(obj[(size_t)j], o);
      if (std::fabs(c) <= 1e-12) continue;
      appendTerm(&t, c, trim(problemName(problem, 2, j)), first);
      // Cleared only once a term is written, since skipped columns must not use up the unsigned
      // first place.
      first = false;
      if ((j + 1) % 5 == 0) t += "\n";
    }
    return t;
  }
  int nr = 0;
  TRNSgetintattrib(p, 1001, &nr);
  if (row < 0 || row >= nr) return std::string();
  std::string head = problemName(problem, 1, row);
  int nz = 0;
  if (TRNSgetrows(p, nullptr, nullptr, nullptr, 0, &nz, row, row) != 0) return std::string();
  if (nz > kMatrixTextWaitAbove && o.wait) o.wait("Getting row contents...");
  if (nz > kMatrixTextLimit) return "Cannot display rows with more than 20,000 variables here.";
  std::vector<int> idx((size_t)nz + 1);
  std::vector<double> val((size_t)nz + 1);
  int start[2], got = 0;
  if (TRNSgetrows(p, start, idx.data(), val.data(), nz, &got, row, row) != 0) return std::string();
  t.reserve((size_t)got * 64 + 128);
  t += head + "\n\n";
  for (int k = 0; k < got; ++k) {
    // Unlike in the objective, a coefficient set to zero stays as "0*name", so k == 0 is sure to
    // be the first term written.
    appendTerm(&t, zero(val[(size_t)k], o), trim(problemName(problem, 2, idx[(size_t)k])), k == 0);
    if ((k + 1) % 5 == 0) t += "\n";
  }
  double rhs = 0, range = 0;
  char type = 0;
  TRNSgetrhs(p, &rhs, row, row);
  TRNSgetrowtype(p, &type, row, row);
  switch (type) {
  case 'E': t += " = " + g(zero(rhs, o)); break;
  case 'G': t += " >= " + g(zero(rhs, o)); break;
  case 'L': t += " <= " + g(zero(rhs, o)); break;
  case 'N': t += " = free"; break;
  // The right-hand side is the upper end and the range the width below it: 10 with range 4 gives "
  // in [6,10]".
  case 'R':
    TRNSgetrhsrange(p, &range, row, row);
    t += " in [" + g(zero(rhs - range, o)) + "," + g(zero(rhs, o)) + "]";
    break;
  default: break;
  }
  return t;
}

} // namespace qen
