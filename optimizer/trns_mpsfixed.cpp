/* trns_mpsfixed.cpp: the field layout of fixed-format MPS lines. A data
 * line holds up to six fields at fixed columns (counted from 1): 2-3 a
 * type, 5-12 a name, 15-22 a name, 25-36 a number, 40-47 a name and 50-61
 * a number. Names may hold blanks: a blank inside a name is kept, blanks
 * at its ends are cut. The columns between the fields must be blank and
 * nothing may follow column 61; a tab makes the columns unknowable, so a
 * line holding one is not fixed format either. A marker line names its
 * marker in the column name's field (which may hold blanks too), then
 * 'MARKER' and the marker's kind anywhere after that field. */
#include "trns_internal.h"

#include <cstring>

namespace {

struct FixedField {
  int first, last;  /* columns, counted from 1, inclusive */
};

const FixedField kFields[6] = {{2, 3}, {5, 12}, {15, 22}, {25, 36}, {40, 47}, {50, 61}};

std::string trimmed(const char *b, const char *e) {
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  return std::string(b, e);
}

/* Whether the text at columns first..last (clipped to the line) is blank. */
bool blankAt(const char *b, const char *e, int first, int last) {
  for (int c = first; c <= last && b + c - 1 < e; ++c)
    if (b[c - 1] != ' ') return false;
  return true;
}

}  // namespace

const char *trns_mps_fixed_fields(const char *b, const char *e, std::string field[6]) {
  if (memchr(b, '\t', e - b)) return "a tab in a fixed-format line";
  if (e - b > 61 && !blankAt(b, e, 62, (int)(e - b)))
    return "text beyond column 61 of a fixed-format line";
  int gapFrom = 1;
  for (int k = 0; k < 6; ++k) {
    if (!blankAt(b, e, gapFrom, kFields[k].first - 1))
      return "text between the fields of a fixed-format line";
    const char *s = b + kFields[k].first - 1, *t = b + kFields[k].last;
    if (s > e) s = e;
    if (t > e) t = e;
    field[k] = trimmed(s, t);
    gapFrom = kFields[k].last + 1;
  }
  return nullptr;
}

std::string trns_mps_fixed_name(const char *b, const char *e) {
  const char *s = b + 14, *t = b + 22;
  if (s > e) s = e;
  if (t > e) t = e;
  return trimmed(s, t);
}

bool trns_mps_fixed_marker(const char *b, const char *e, std::string *kind) {
  const char *s = b + kFields[1].last;
  if (s >= e) return false;
  std::string words[3];
  int n = 0;
  while (s < e) {
    while (s < e && *s == ' ') ++s;
    const char *w = s;
    while (s < e && *s != ' ') ++s;
    if (s == w) break;
    if (n == 3) return false;
    words[n++].assign(w, s);
  }
  if (n != 2 || words[0] != "'MARKER'") return false;
  *kind = words[1];
  return true;
}
