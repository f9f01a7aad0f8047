/* slp_observer_rowreport.cpp: the report on one row or one column after a
 * solve: the constraint as text (as given and in the augmented problem),
 * its slack, dual, error and penalty data, the columns it uses with their
 * values, its share of the total infeasibility and a scaling analysis; for
 * a column its values, its delta and its linearized coefficients. */
#include "observer.h"
#include "coef.h"
#include "formula.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Length in characters at which constraint text is wrapped. It is compared with report::line, so
// it works only while that string mirrors what has been printed since the last break.
const int LINE_MAX = 150;

// State shared by the steps of one report; prepare fills it before anything else reads it. Index
// bases differ: x, dj, slack and dual start at 0 as the optimizer delivers them, while infeas,
// plus, minus and usage are indexed by the 1-based row or column number.
struct report {
  TSLPprob p;
  TRNSprob o;
  int rows = 0, cols = 0, W = 10, kind = 4, eqcol = 0;
  std::vector<double> x, dj, slack, dual, infeas, plus, minus;
  std::vector<int> usage;
  double sumabs = 0, maxabs = 0;
  std::string line;  /* the current output line, as printed so far */
};

std::string num12(double v) {
  char b[32];
  return slpf::slp_format_double(v, b, sizeof b, 0);
}

// Leading blanks are stripped so that the number can stand inside running text; num12 serves the
// tables instead.
std::string compact(double v) {
  char b[64];
  slpf::slp_format_number(v, b, sizeof b);
  const char *s = b;
  while (*s == ' ') ++s;
  return s;
}

/* A fragment of the current line through the line-fragment printer. */
void piece(report &r, const std::string &text) {
  // Text goes in as an argument, not as the format, so a percent sign in a name is not read as a
  // conversion here. The copy in r.line is what the wrapping tests measure, so constraint text has
  // to pass through this function.
  ts_printfbit(r.p, "1%s", text.c_str());
  r.line += text;
}
void end_line(report &r) {
  ts_printf(r.p, "1");
  r.line.clear();
}
// Clearing r.line makes the next width test count from the start of the new line.
void line_break(report &r) {
  ts_printf(r.p, "1\n%*s", 0, "");
  r.line.clear();
}

// The equals column stands for a constant, so it gets an empty name and its terms print as bare
// numbers.
std::string colname(report &r, int c) { return c == r.eqcol ? "" : slp_colname(r.p, c); }

// Index is 0-based. An error, or an answer that is not of kind 2, becomes 13 blanks, so one
// unavailable figure neither stops the report nor shifts the text after it.
std::string info(TSLPprob p, bool row, int type, int index) {
  TSLProwanswer a{};
  int rc = row ? TSLPgetrowinfo(p, type, index, &a) : TSLPgetcolinfo(p, type, index, &a);
  if (rc || a.kind != 2) return std::string(13, ' ');
  return num12(a.value.d);
}

int prepare(report &r) {
  TSLPprob p = r.p;
  slp_ic(p, 12331) = 0;  /* TSLP_SCRAMBLENAMES: every name in clear */
  r.rows = slp_nrows(p);
  r.cols = slp_ncols(p);
  // The start value 1 stands if the attribute cannot be read, which gives a width of 10; a length
  // of 2 gives 18.
  int L = 1;
  slp_trns(p, TRNSgetintattrib(r.o, TRNS_O_NAMELENGTH, &L));
  r.W = 8 * L + 2;
  r.infeas.assign((size_t)r.rows + 1, 0);
  r.plus.assign((size_t)r.rows + 1, 0);
  r.minus.assign((size_t)r.rows + 1, 0);
  // One merit evaluation supplies both the totals and the figures per row, so the percentages
  // printed later compare numbers taken at the same point.
  slp_linesearch_evaluate_merit(p, 0, &r.sumabs, nullptr, &r.maxabs, nullptr, nullptr,
                                r.infeas.data(), r.plus.data(), r.minus.data(), nullptr);
  r.x.assign((size_t)r.cols + 1, 0);
  r.dj.assign((size_t)r.cols + 1, 0);
  r.slack.assign((size_t)r.rows + 1, 0);
  r.dual.assign((size_t)r.rows + 1, 0);
  int state = 0, mip = 0, lp = 0;
  slp_trns(p, TRNSgetintattrib(r.o, TRNS_O_PRESOLVESTATE, &state));
  slp_trns(p, TRNSgetintattrib(r.o, TRNS_O_MIPSTATUS, &mip));
  slp_trns(p, TRNSgetintattrib(r.o, TRNS_O_LPSTATUS, &lp));
  // The MIP solution is tried first and wins when both exist. It brings no duals or reduced costs,
  // so those vectors keep their zeros.
  if ((state & 0x80) && (mip == 4 || mip == 6)) {
    r.kind = 2;
    if (int rc = slp_trns(p, TRNSgetmipsol(r.o, r.x.data(), r.slack.data()))) return rc;
  } else if ((state & 0x80) && lp == 1) {
    r.kind = 1;
    if (int rc = slp_trns(p, TRNSgetlpsol(r.o, r.x.data(), r.slack.data(), r.dual.data(),
                                          r.dj.data())))
      return rc;
  } else {
    // With no solution to read, the current column values are shown and slack, dual and dj stay
    // zero. The column store counts from 1, hence the shift by one.
    ts_printf(p, "1LP solution is not available");
    r.kind = 4;
    const slp_col *c = slp_items<slp_col>(p, A_COLS);
    for (int j = 1; j <= r.cols; ++j) r.x[(size_t)j - 1] = c[j].value;
  }
  // The equals column is sought in three ways, each tried only while the one before found nothing:
  // the attribute, a flag on the variable record, then the name "=". If all fail, eqcol stays 0,
  // which no column number matches.
  r.eqcol = slp_ia(p, SLP_V_EQUALSCOLUMN);
  for (int j = 1; !r.eqcol && j <= r.cols; ++j) {
    slp_var *v = slp_var_of(p, j);
    if (v && (v->flags & 0x4000)) r.eqcol = j;
  }
  for (int j = 1; !r.eqcol && j <= r.cols; ++j)
    if (strcmp(slp_colname(p, j), "=") == 0) r.eqcol = j;
  r.usage.assign((size_t)(r.cols > r.rows ? r.cols : r.rows) + 10, 0);
  return 0;
}

/* A term "+ a * name" (the magnitude left out when it is 1 on a named
 * column), with a line break before it when the line would grow too long. */
void term(report &r, double a, int c) {
  // A coefficient within 1e-8 of 1 in size shows no magnitude, so -1 on X prints as "- X". On the
  // equals column the 1 must be written, or the term would be a sign alone.
  std::string mag;
  if (fabs(fabs(a) - 1) <= 1e-8) mag = c == r.eqcol ? "1" : "";
  else mag = compact(fabs(a));
  std::string name = colname(r, c);
  std::string t = std::string(a < 0 ? "- " : "+ ") + mag + (mag.empty() || name.empty() ? "" : " * ") + name;
  // The extra 1 counts the blank put in front when the term stays on this line: 145 characters
  // plus a term of 5 make 151, so the line breaks first.
  if ((int)(r.line.size() + t.size() + 1) > LINE_MAX) line_break(r);
  else t = " " + t;
  piece(r, t);
}

// Prints each live coefficient of the row as column times formula, and marks the columns inside
// the formula as used. Without that marking, a column occurring only in formulas would be absent
// from the usage list.
int formula_terms(report &r, int row) {
  TSLPprob p = r.p;
  const slp_coef *k = slp_coefs(p);
  for (int i = 1; k && i <= slp_ncoefs(p); ++i) {
    if (k[i].row != row || !k[i].col || (k[i].flags & SLP_COEF_DELETED)) continue;
    std::vector<char> text(256);
    double factor = 1;
    // Text that fills the buffer may have been cut, so it is fetched again with twice the room,
    // and so is a call that returned an error. Sizes run from 256 bytes to 2 MiB; after that the
    // error code is returned, or SLP_ERR_CHECK if there was none.
    for (;;) {
      int rc = TSLPgetccoef(p, row - 1, k[i].col - 1, &factor, text.data(), (int)text.size());
      if (rc == 0 && strlen(text.data()) + 1 < text.size()) break;
      if (text.size() > (1u << 20)) return rc ? rc : SLP_ERR_CHECK;
      text.resize(text.size() * 2);
    }
    if ((int)r.line.size() > LINE_MAX - 5) line_break(r);
    piece(r, " +");
    std::string open = k[i].col == r.eqcol ? " (" : " " + colname(r, k[i].col) + " * (";
    if ((int)(r.line.size() + open.size()) > LINE_MAX) line_break(r);
    piece(r, open);
    std::string rest = text.data();
    while (!rest.empty()) {
      // Room left on the line, less one for the blank printed before the fragment. With 140
      // characters out, 9 remain, and the text is cut at the last blank at or before position 9.
      int room = LINE_MAX - (int)r.line.size() - 1;
      size_t cut = rest.size();
      if ((int)rest.size() > room) {
        size_t b = room > 0 ? rest.rfind(' ', (size_t)room) : std::string::npos;
        if (b == std::string::npos || b == 0) {
          // No usable blank fits here, so the same text is tried once more on a fresh line. The
          // line is then empty, so this branch cannot repeat without progress.
          if (!r.line.empty()) {
            line_break(r);
            continue;
          }
          // Even an empty line is too short for this token, so it is printed overlong up to the
          // next blank. Searching from position 1 avoids an empty cut at a leading blank, which
          // would print nothing.
          b = rest.find(' ', 1);
          cut = b == std::string::npos ? rest.size() : b;
        } else {
          cut = b;
        }
      }
      piece(r, " " + rest.substr(0, cut));
      // The blank at the cut is dropped, since the line break takes its place.
      rest = cut < rest.size() ? rest.substr(cut + 1) : "";
      if (!rest.empty()) line_break(r);
    }
    piece(r, " )");
    std::vector<int> deps;
    int bits = 0;
    // A negative start means there is no formula to scan. The counts in usage are later tested
    // only for being nonzero, so counting a column twice does no harm.
    int s = slp_coef_formula_first(p, k[i].formula);
    if (s >= 0) slpf::slp_formula_columns(slp_formula_store_of(p), slp_coef_tokens(p) + s, 0, deps, &bits);
    for (int c : deps)
      if (c >= 1 && (size_t)c < r.usage.size()) r.usage[(size_t)c]++;
  }
  return 0;
}

// Prints one row from the optimizer's matrix. The original form leaves out columns and entries
// that belong to the augmentation and writes the formulas in their place; the augmented form
// prints the matrix row as it stands.
int constraint_pass(report &r, int row, bool augmented) {
  TSLPprob p = r.p;
  const slp_row &rw = slp_items<slp_row>(p, A_ROWS)[row];
  ts_printf(p, "1");
  if (!augmented && (rw.status & 0xff) && !(rw.status & 0x40000)) return 0;
  // The first call has no room and only asks for the count, the second fetches. One spare element
  // keeps the buffers non-empty for a row without entries.
  int start[2] = {0, 0}, nz = 0;
  if (int rc = slp_trns(p, TRNSgetrows(r.o, start, nullptr, nullptr, 0, &nz, row - 1, row - 1)))
    return rc;
  std::vector<int> idx((size_t)nz + 1);
  std::vector<double> val((size_t)nz + 1);
  if (int rc = slp_trns(p, TRNSgetrows(r.o, start, idx.data(), val.data(), nz + 1, &nz, row - 1,
                                       row - 1)))
    return rc;
  double rhs = 0;
  if (int rc = slp_trns(p, TRNSgetrhs(r.o, &rhs, row - 1, row - 1))) return rc;
  bool has_coefs = false;
  const slp_coef *k = slp_coefs(p);
  for (int i = 1; k && i <= slp_ncoefs(p); ++i)
    has_coefs = has_coefs || (k[i].row == row && !(k[i].flags & SLP_COEF_DELETED));
  if (nz == 0 && !has_coefs && rhs == 0) return 0;
  ts_printf(p, augmented ? "1Constraint %s (augmented):" : "1Constraint %s (original):",
            slp_rowname(p, row));
  const slp_col *c = slp_items<slp_col>(p, A_COLS);
  for (int q = 0; q < nz; ++q) {
    int j = idx[(size_t)q] + 1;
    if (j < 1 || j > r.cols) continue;
    // Counted before the filter below, so a column left out of the original text still appears
    // under variable usage and scaling.
    r.usage[(size_t)j]++;
    // An entry with a coefficient record at this row and column is written by formula_terms;
    // printing it here too would show the term twice.
    if (!augmented && (((c[j].flags & 0xffff) && !(c[j].flags & 0x100000)) ||
                       slp_coef_find(p, row, j)))
      continue;
    term(r, val[(size_t)q], j);
  }
  int nq = 0;
  if (!slp_trns(p, TRNSgetqrowqmatrixtriplets(r.o, row - 1, &nq, nullptr, nullptr, nullptr)) &&
      nq > 0) {
    std::vector<int> c1((size_t)nq), c2((size_t)nq);
    std::vector<double> qv((size_t)nq);
    if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(r.o, row - 1, &nq, c1.data(), c2.data(),
                                                        qv.data())))
      return rc;
    piece(r, " + [ ");
    for (int t = 0; t < nq; ++t) {
      char b[256];
      const char *sign = qv[(size_t)t] < 0 ? "-" : "+";
      std::string n1 = colname(r, c1[(size_t)t] + 1), n2 = colname(r, c2[(size_t)t] + 1);
      if (c1[(size_t)t] == c2[(size_t)t])
        slpf::slp_snprintf(b, sizeof b, " %s %f * %s ^ 2", sign, fabs(qv[(size_t)t]), n1.c_str());
      else
        slpf::slp_snprintf(b, sizeof b, " %s %f * %s * %s", sign, fabs(qv[(size_t)t]), n1.c_str(),
                           n2.c_str());
      piece(r, b);
      // Quadratic terms break after passing 70 characters, not before reaching LINE_MAX.
      if (r.line.size() > 70) {
        ts_printf(p, "1\n          ");
        r.line.clear();
      }
    }
    piece(r, " ] ");
  }
  if (!augmented && has_coefs)
    if (int rc = formula_terms(r, row)) return rc;
  char type = 0;
  if (int rc = slp_trns(p, TRNSgetrowtype(r.o, &type, row - 1, row - 1))) return rc;
  std::string t;
  if (type == 'R') {
    double range = 0;
    if (int rc = slp_trns(p, TRNSgetrhsrange(r.o, &range, row - 1, row - 1))) return rc;
    // The right-hand side is the upper limit and the range reaches down from it: 10 with a range
    // of 4 prints as ">= 6 & <= 10".
    t = "  >= " + compact(rhs - range) + " & <= " + compact(rhs);
  } else {
    const char *op = type == 'L' ? "<=" : type == 'G' ? ">=" : type == 'E' ? "=" : "<=>";
    t = std::string("  ") + op + " " + compact(rhs);
  }
  if ((int)(r.line.size() + t.size()) > LINE_MAX) line_break(r);
  piece(r, t);
  end_line(r);
  return 0;
}

void usage_header(report &r) {
  ts_printf(r.p, "1     %*s            Value          Rdj        Internal       SB", r.W, "");
}

void column_line(report &r, int c) {
  std::vector<char> buf((size_t)r.W + 256);
  slp_trace_column_line(r.p, buf.data(), (int)buf.size(), c, colname(r, c).c_str(), r.kind,
                        r.x.data(), r.dj.data(), r.slack.data(), r.dual.data(), 0xfffff);
  ts_printf(r.p, "1%s", buf.data() + 1);
}

// Compares the smallest and largest nonzero of each used column over the whole matrix, not just
// the reported row. It depends on the usage marks left by constraint_pass.
int scaling(report &r) {
  TSLPprob p = r.p;
  ts_printf(p, "1");
  ts_printf(p, "1Scaling analysis:");
  std::string minrow = "min_row", maxrow = "max_row";
  minrow.resize((size_t)r.W - 1, ' ');
  maxrow.resize((size_t)r.W - 1, ' ');
  ts_printf(p, "1 %*s       min          max           ratio     %s %s ", r.W, "", minrow.c_str(),
            maxrow.c_str());
  for (int c = 1; c <= r.cols; ++c) {
    if (!r.usage[(size_t)c]) continue;
    int start[2] = {0, 0}, nz = 0;
    if (int rc = slp_trns(p, TRNSgetcols(r.o, start, nullptr, nullptr, 0, &nz, c - 1, c - 1)))
      return rc;
    std::vector<int> idx((size_t)nz + 1);
    std::vector<double> val((size_t)nz + 1);
    if (int rc = slp_trns(p, TRNSgetcols(r.o, start, idx.data(), val.data(), nz + 1, &nz, c - 1,
                                         c - 1)))
      return rc;
    int lo = -1, hi = -1;
    for (int q = 0; q < nz; ++q) {
      double a = fabs(val[(size_t)q]);
      // Zeros are skipped, so the ratio below never divides by zero. Entries 0.5 and -20 give 0.5,
      // 20 and a ratio of 40; on a tie the first entry is named.
      if (a == 0) continue;
      if (lo < 0 || a < fabs(val[(size_t)lo])) lo = q;
      if (hi < 0 || a > fabs(val[(size_t)hi])) hi = q;
    }
    std::string name = colname(r, c);
    // A column without nonzeros keeps its line, with blanks where the figures and row names would
    // go.
    if (lo < 0) {
      std::string b13(13, ' '), bw((size_t)r.W - 1, ' ');
      ts_printf(p, "1 %s   %s  %s  %s  %s  %s", name.c_str(), b13.c_str(), b13.c_str(), b13.c_str(),
                bw.c_str(), bw.c_str());
      continue;
    }
    double mn = fabs(val[(size_t)lo]), mx = fabs(val[(size_t)hi]);
    ts_printf(p, "1 %s   %s  %s  %s  %s  %s", name.c_str(), num12(mn).c_str(), num12(mx).c_str(),
              num12(mx / mn).c_str(), slp_rowname(p, idx[(size_t)lo] + 1),
              slp_rowname(p, idx[(size_t)hi] + 1));
  }
  return 0;
}

int row_report(report &r, int row) {
  TSLPprob p = r.p;
  ts_printf(p, "1Row sequence number is %i", row);
  if (row == slp_ia(p, 12032))
    ts_printf(p, "1Constraint %s is the objective transfer row", slp_rowname(p, row));
  ts_printf(p, "1\n Slack value : %s   Dual mutiplier: %s", info(p, true, 1, row - 1).c_str(),
            info(p, true, 2, row - 1).c_str());
  ts_printf(p, "1 Error value : %s   Penalty factor: %s", info(p, true, 6, row - 1).c_str(),
            info(p, true, 7, row - 1).c_str());
  bool augmented = slp_ia(p, SLP_V_STATE) & 1;
  if (int rc = constraint_pass(r, row, false)) return rc;
  // Without an augmented problem the report ends here, with no usage list, infeasibility or
  // scaling part.
  if (!augmented) return 0;
  if (int rc = constraint_pass(r, row, true)) return rc;
  ts_printf(p, "1");
  ts_printf(p, "1Variable usage:");
  usage_header(r);
  for (int c = 1; c <= r.cols; ++c)
    if (r.usage[(size_t)c]) column_line(r, c);
  ts_printf(p, "1");
  double t = r.infeas[(size_t)row];
  if (t > 0) {
    // The violation is measured against the larger of the two sums, but at least 1, so small rows
    // are not exaggerated: 0.5 against sums of 200 and 199.5 gives 0.0025.
    double big = fmax(1.0, fmax(fabs(r.plus[(size_t)row]), fabs(r.minus[(size_t)row])));
    ts_printf(p, "1Constraint infeasibility: %s", num12(t).c_str());
    ts_printf(p, "1       Plus / Minus sum : %s / %s", num12(r.plus[(size_t)row]).c_str(),
              num12(r.minus[(size_t)row]).c_str());
    ts_printf(p, "1       Relative         : %s", num12(t / big).c_str());
    ts_printf(p, "1Total infeasibility / max violator: %s / %s", num12(r.sumabs).c_str(),
              num12(r.maxabs).c_str());
    ts_printf(p, "1  Contribution to total    : %s%c",
              num12(r.sumabs > 0 ? 100 * t / r.sumabs : 0).c_str(), '%');
    ts_printf(p, "1  Realtive to max violator : %s%c",
              num12(r.maxabs > 0 ? 100 * t / r.maxabs : 0).c_str(), '%');
  }
  return scaling(r);
}

int col_report(report &r, int c) {
  TSLPprob p = r.p;
  ts_printf(p, "1Col sequence number is %i", c);
  usage_header(r);
  column_line(r, c);
  ts_printf(p, "1\n Delta: %s   Dual on step bound: %s", info(p, false, 4, c - 1).c_str(),
            info(p, false, 8, c - 1).c_str());
  int start[2] = {0, 0}, nz = 0;
  if (int rc = slp_trns(p, TRNSgetcols(r.o, start, nullptr, nullptr, 0, &nz, c - 1, c - 1)))
    return rc;
  std::vector<int> idx((size_t)nz + 1);
  std::vector<double> val((size_t)nz + 1);
  if (int rc = slp_trns(p, TRNSgetcols(r.o, start, idx.data(), val.data(), nz + 1, &nz, c - 1,
                                       c - 1)))
    return rc;
  ts_printf(p, "1");
  ts_printf(p, "1Linearized columns coefficients:");
  ts_printf(p, "1");
  for (int q = 0; q < nz; ++q) {
    // The matrix gives 0-based rows, which fit dual directly, while names need the 1-based number.
    // Duals exist only for an LP solution, so otherwise the column shows 0.
    int row = idx[(size_t)q];
    double d = r.kind == 1 ? r.dual[(size_t)row] : 0;
    ts_printf(p, "1 %s   %s  %s", slp_rowname(p, row + 1), num12(val[(size_t)q]).c_str(),
              num12(d).c_str());
  }
  return 0;
}

}  // namespace

int slp_row_report(TSLPprob p, const char *name, int number) {
  TRNSprob o = (TRNSprob)p->trns;
  if (!o) return SLP_ERR_CHECK;
  int rows = slp_nrows(p), cols = slp_ncols(p);
  if (number == 0) {
    if (!name) return 0;
    int k = -1;
    // Rows are searched before columns, so a name carried by both reports the row. Optimizer
    // indices start at 0; adding 1 keeps the first column distinct from 0, which means lookup by
    // name.
    if (TRNSgetindex(o, 1, name, &k) == 0 && k >= 0) number = k + 1;
    else if (TRNSgetindex(o, 2, name, &k) == 0 && k >= 0) number = -(k + 1);
    else return 0;
  }
  // A number out of range ends quietly with 0, as an unknown or null name does above.
  if (number > rows || -number > cols) return 0;
  report r;
  r.p = p;
  r.o = o;
  if (int rc = prepare(r)) return rc;
  return number > 0 ? row_report(r, number) : col_report(r, -number);
}

int slp_validaterow(TSLPprob p, int row) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_sync_dimensions(p);
  // The check must come before the shift to 1-based: row -1 would become 0 and mean a lookup by
  // name, and -2 would become -1 and report a column.
  if (row < 0 || row >= slp_nrows(p)) {
    ts_printf(p, "1Invalid row");
    return SLP_ERR_CHECK;
  }
  return slp_row_report(p, nullptr, row + 1);
}

int slp_validate_console(TSLPprob p, const char *name, int number) {
  if (int rc = slp_check_problem(p)) return rc;
  // Dimensions are synchronised first because the range test in slp_row_report relies on the row
  // and column counts. The number passes through unchanged, with its sign choosing row or column.
  slp_sync_dimensions(p);
  return slp_row_report(p, name, number);
}

extern "C" TSLP_API int TSLPvalidaterow(TSLPprob p, int row) { SLP_WRAP(slp_validaterow(p, row)); }
