/* lpw_terms.cpp: the two line-wrapping term writers of the text writers.
 * The position is the running column of the line; a negative position -p
 * means column p with no term on the line yet (no blank, no plus sign). */
#include "lpwrite.h"

#include <cmath>
#include <cstring>

static int lpw_newline(FILE *f, int indent) {
  return slpf::slp_fprintf(f, "\n%*s", indent, "");
}

int slp_write_linear_term(FILE *f, int *pos, int width, int indent, const char *name,
                          double value) {
  int p = *pos;
  const char *blank = p < 0 ? "" : " ";
  const char *sign = "";
  int s = 0;
  if (!(p < 0 && value >= 0)) {
    sign = value < 0 ? "- " : "+ ";
    s = 2;
  }
  bool named = name && *name;
  char number[64] = "";
  const char *times = "";
  if (std::fabs(std::fabs(value) - 1) <= 1e-8) {
    if (!named) strcpy(number, "1");
  } else {
    char t[64];
    int len = slpf::slp_format_number(std::fabs(value), t, sizeof t);
    strcpy(number, t[0] == ' ' ? t + 1 : t);
    if (named) times = " * ";
    s += len + 2;
  }
  int L = s + (named ? (int)strlen(name) : 0);
  if (p > 0 && p + L > width) {
    if (lpw_newline(f, indent)) return 32;
    p = indent;
    blank = "";
    L -= 1;
  }
  if (slpf::slp_fprintf(f, "%s%s%s%s%s", blank, sign, number, times, named ? name : ""))
    return 32;
  *pos = std::abs(p) + L;
  return 0;
}

/* The next piece of the formula text at cur (rest characters left) for a
 * line at position *p: its length, its end terminated in place when it is
 * not the rest. -1 when a line break was written and the piece is to be
 * looked for again. */
static int lpw_formula_piece(FILE *f, char *cur, int rest, int *p, int width, int indent,
                             int *written_fail) {
  int room = width - *p > 0 ? width - *p : 0;
  if (room == 0) {
    if (lpw_newline(f, indent)) return *written_fail = 1, 0;
    *p = indent;
    room = width - indent;
  }
  int j = room < rest ? room : rest;
  if (j == rest) return rest;
  for (int b = j; b >= 1; --b)
    if (b < rest && cur[b] == ' ') {
      cur[b] = 0;
      return b;
    }
  if (*p > indent) {
    if (lpw_newline(f, indent)) return *written_fail = 1, 0;
    *p = indent;
    return -1;
  }
  int e = 0;
  while (e < rest && cur[e] != ' ') ++e;
  if (e < rest) cur[e] = 0;
  return e;
}

int slp_write_formula_term(FILE *f, int *pos, int width, int indent, const char *name,
                           char *formula, double value) {
  int p = *pos;
  double a = std::fabs(value);
  char number[64] = "";
  int n = 0;
  if (a != 1) {
    char t[64];
    n = slpf::slp_format_number(a, t, sizeof t);
    if (t[0] == ' ') --n;
    strcpy(number, t[0] == ' ' ? t + 1 : t);
  }
  if (p > 0 && p + n + 5 > width) {
    if (lpw_newline(f, indent)) return 32;
    p = indent;
  }
  const char *sign = p >= 0 ? " +" : "";
  if (value < 0) sign = " -";
  if (slpf::slp_fprintf(f, "%s", sign)) return 32;
  p += n + (int)strlen(sign);
  if (a != 1) {
    if (slpf::slp_fprintf(f, " %s *", number)) return 32;
    p += 3;
  }
  bool named = name && *name;
  int need = named ? (int)strlen(name) + 5 : 2;
  if (p > 0 && p + need > width) {
    if (lpw_newline(f, indent)) return 32;
    p = indent;
  }
  if (p < 0) p = indent;
  if (named ? slpf::slp_fprintf(f, " %s * (", name) : slpf::slp_fprintf(f, " ("))
    return 32;
  p += need;
  char *cur = formula ? formula : (char *)"";
  int rest = (int)strlen(cur);
  while (rest > 0) {
    int fail = 0;
    int len = lpw_formula_piece(f, cur, rest, &p, width, indent, &fail);
    if (fail) return 32;
    if (len < 0) continue;
    if (slpf::slp_fprintf(f, " %s", cur)) return 32;
    p += len + 1;
    rest -= len + 1;
    cur += len + 1;
  }
  if (slpf::slp_fprintf(f, " )")) return 32;
  *pos = p + 2;
  return 0;
}
