/* revise_file.cpp: revise files, small MPS-like texts that change a
 * loaded problem: row types, matrix coefficients (numbers, or formulas
 * given to the SLP coefficient store), right-hand sides, ranges and
 * bounds. One pass over the lines; each change goes at once to the main
 * optimizer problem through its own change functions, so the change
 * guards see them. Bad lines are reported and skipped; a failing change
 * stops the reading with its code (earlier lines stay applied). */
#include "guards.h"

#include "coef.h"
#include "slp_util.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

enum Section { S_NONE, S_ROWS, S_COLUMNS, S_RHS, S_RANGES, S_BOUNDS, S_IGNORED };

const int REVISE_LINE = 31024;   /* characters a line may hold */

struct Field {
  std::string text;
  size_t at;                     /* offset in the line */
};

struct Reader {
  TSLPprob p;
  TRNSprob o;
  Section section = S_NONE;
  const char *line = "";
};

std::vector<Field> split_fields(const char *line) {
  std::vector<Field> out;
  size_t i = 0, n = strlen(line);
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    size_t s = i;
    while (i < n && line[i] != ' ' && line[i] != '\t') ++i;
    out.push_back({std::string(line + s, i - s), s});
  }
  return out;
}

/* The number at the start of a field in the usual notation (sign, digits,
 * decimal point, exponent); 0 when the field does not begin with one. */
double field_value(const std::string &f) {
  size_t i = 0, n = f.size();
  if (i < n && (f[i] == '+' || f[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && isdigit((unsigned char)f[i])) ++i, ++digits;
  if (i < n && f[i] == '.') {
    ++i;
    while (i < n && isdigit((unsigned char)f[i])) ++i, ++digits;
  }
  if (!digits) return 0.0;
  if (i < n && (f[i] == 'e' || f[i] == 'E')) {
    size_t j = i + 1;
    if (j < n && (f[j] == '+' || f[j] == '-')) ++j;
    if (j < n && isdigit((unsigned char)f[j])) {
      while (j < n && isdigit((unsigned char)f[j])) ++j;
      i = j;
    }
  }
  return strtod(f.substr(0, i).c_str(), nullptr);
}

/* The section a section line selects: its first 8 characters (blanks
 * after the end of the line) against each keyword padded to 8. */
Section section_of(const char *line) {
  char head[9];
  size_t n = strlen(line);
  for (size_t k = 0; k < 8; ++k) head[k] = k < n ? line[k] : ' ';
  head[8] = 0;
  static const struct { const char *word; Section s; } words[] = {
      {"ROWS", S_ROWS},     {"COLUMNS", S_COLUMNS}, {"RHS", S_RHS},     {"RANGES", S_RANGES},
      {"BOUNDS", S_BOUNDS}, {"MODIFY", S_IGNORED},  {"AFTER", S_IGNORED}, {"BEFORE", S_IGNORED},
      {"ENDATA", S_IGNORED}, {"NAME", S_IGNORED}};
  for (auto &w : words) {
    char pad[9];
    snprintf(pad, sizeof pad, "%-8s", w.word);
    if (memcmp(head, pad, 8) == 0) return w.s;
  }
  return S_NONE;
}

/* 0-based index of a row (type 1) or column (type 2): 0 and the index,
 * 0 and -1 when the name is unknown (reported), or the lookup's code. */
int lookup(Reader &r, int type, const std::string &name, int *index) {
  *index = -1;
  if (int rc = slp_trns(r.p, TRNSgetindex(r.o, type, name.c_str(), index))) return rc;
  if (*index < 0) slp_report(r.p, type == 1 ? 12112 : 12114, r.line);
  return 0;
}

int do_rows(Reader &r, const std::vector<Field> &f) {
  if (f.size() < 2) return 0;
  char t = (char)toupper((unsigned char)f[0].text[0]);
  if (!strchr("EGLN", t)) {
    slp_report(r.p, 12111, r.line);
    return 0;
  }
  int row;
  if (int rc = lookup(r, 1, f[1].text, &row)) return rc;
  if (row < 0) return 0;
  return slp_trns(r.p, TRNSchgrowtype(r.o, 1, &row, &t));
}

int do_columns(Reader &r, const std::vector<Field> &f) {
  if (f.size() < 3) return 0;
  bool formula = f[2].text[0] == '=';
  if (formula && f.size() < 4) return 0;
  int col, row;
  if (int rc = lookup(r, 2, f[0].text, &col)) return rc;
  if (col < 0) return 0;
  if (int rc = lookup(r, 1, f[1].text, &row)) return rc;
  if (row < 0) return 0;
  if (formula) return slp_chgccoef(r.p, row, col, nullptr, r.line + f[3].at);
  return slp_trns(r.p, TRNSchgcoef(r.o, row, col, field_value(f[2].text)));
}

int do_row_value(Reader &r, const std::vector<Field> &f) {
  if (f.size() < 3) return 0;
  int row;
  if (int rc = lookup(r, 1, f[1].text, &row)) return rc;
  if (row < 0) return 0;
  double v = field_value(f[2].text);
  if (r.section == S_RHS) return slp_trns(r.p, TRNSchgrhs(r.o, 1, &row, &v));
  return slp_trns(r.p, TRNSchgrhsrange(r.o, 1, &row, &v));
}

int do_bounds(Reader &r, const std::vector<Field> &f) {
  if (f.size() < 4) return 0;
  const std::string &t = f[0].text;
  if (t != "LO" && t != "UP" && t != "FX" && t != "FR") {
    slp_report(r.p, 12113, r.line);
    return 0;
  }
  int col;
  if (int rc = lookup(r, 2, f[2].text, &col)) return rc;
  if (col < 0) return 0;
  double v = field_value(f[3].text);
  if (t == "FR") {
    int cols[2] = {col, col};
    double b[2] = {-1e20, 1e20};
    return slp_trns(r.p, TRNSchgbounds(r.o, 2, cols, "LU", b));
  }
  char type = t == "LO" ? 'L' : t == "UP" ? 'U' : 'B';
  return slp_trns(r.p, TRNSchgbounds(r.o, 1, &col, &type, &v));
}

int do_line(Reader &r, const char *line) {
  r.line = line;
  if (!line[0] || line[0] == '*') return 0;
  if (line[0] != ' ' && line[0] != '\t') {
    r.section = section_of(line);
    if (r.section == S_NONE) {
      slp_report(r.p, 12110, line);
      r.section = S_IGNORED;
    }
    return 0;
  }
  std::vector<Field> f = split_fields(line);
  switch (r.section) {
    case S_ROWS: return do_rows(r, f);
    case S_COLUMNS: return do_columns(r, f);
    case S_RHS:
    case S_RANGES: return do_row_value(r, f);
    case S_BOUNDS: return do_bounds(r, f);
    default: return 0;
  }
}

/* One line of at most REVISE_LINE characters; the rest of a longer line
 * is read and dropped. -1 at the end of the file. */
int read_line(std::vector<char> &buf, FILE *f) {
  int n = slpf::slp_read_line(buf.data(), (int)buf.size(), f);
  if (n < 0) return n;
  if (n == (int)buf.size() - 1) {
    int c;
    while ((c = fgetc(f)) != EOF && c != '\n') {}
    if (n && buf[(size_t)n - 1] == '\r') buf[(size_t)--n] = 0;
  }
  return n;
}

}  // namespace

int slp_revise(TSLPprob p, const char *file) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!file) {
    slp_report(p, 12008, "");
    return SLP_ERR_CHECK;
  }
  FILE *f = nullptr;
  if (slpf::slp_fopen(slp_formula_host(p), file, "r", &f)) return SLP_ERR_CHECK;
  Reader r{p, (TRNSprob)p->trns};
  std::vector<char> buf((size_t)REVISE_LINE + 2);
  int rc = 0;
  while (!rc && read_line(buf, f) >= 0) rc = do_line(r, buf.data());
  slpf::slp_fclose(f);
  return rc;
}

extern "C" TSLP_API int TSLPrevise(TSLPprob p, const char *file) {
  SLP_WRAP(slp_revise(p, file));
}
