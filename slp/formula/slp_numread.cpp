/* slp_numread.cpp: the number parser of the library's files. It reads the
 * hexadecimal bit form written by the double formatter bit for bit, and
 * decimal numbers from at most 18 significant digits scaled by tables of
 * exact powers of ten. */
#include "formula.h"

#include <cctype>
#include <cfloat>
#include <cstring>

namespace slpf {

// Reads a number from text, with slp_strtod passing an unsigned 0x prefix to read_hex and handling
// decimals itself. Up to 18 significant digits are gathered into two integers, scaled by the
// fraction length with kPow or kBin, and then by the written exponent digit by digit in
// exponent(). The end pointer, when given, receives the first character not used.
static const double kPow[19] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
static const double kBin[9] = {1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256};

static int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Digits fill the bits from the top, and missing ones count as zero. Three digits "3ff" give
// 0x3f0f followed by zeros.
static double read_hex(const char *p, const char **end) {
  uint64_t bits = 0;
  int n = 0;
  for (; n < 16 && hexval(p[n]) >= 0; ++n)
    bits |= (uint64_t)hexval(p[n]) << (60 - 4 * n);
  if (n & 1) {
    /* an odd last digit alone is the value of its byte */
    int sh = 60 - 4 * (n - 1);
    bits &= ~((uint64_t)0xF << sh);
    bits |= (uint64_t)hexval(p[n - 1]) << (sh - 4);
  }
  if (end) *end = p + n;
  double v;
  memcpy(&v, &bits, 8);
  return v;
}

static double exponent(double v, const char *d, int q, bool neg) {
  static const double units[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  static const double tens[10] = {1e0, 1e10, 1e20, 1e30, 1e40, 1e50, 1e60, 1e70, 1e80, 1e90};
  static const double hundreds[10] = {1e0, 1e100, 1e200, 1e300, DBL_MAX, DBL_MAX,
                                      DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX};
  const double *tab[3] = {units, tens, hundreds};
  for (int i = 0; i < q; ++i) {
    int digit = d[i] - '0';
    if (!digit) continue;
    // Each exponent digit picks a power by its position: 123 scales by 1e100, 1e20 and 1e3 in
    // turn.
    double f = tab[q - 1 - i][digit];
    v = neg ? v / f : v * f;
  }
  // After a three-digit negative exponent, a result below the smallest normal double becomes zero.
  if (neg && q == 3 && v > -2.2250738585072014e-308 && v < 2.2250738585072014e-308) v = 0;
  return v;
}

double slp_strtod(const char *text, const char **end) {
  const char *p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
  bool neg = false, sign = false;
  if (*p == '-' || *p == '+') {
    neg = *p == '-';
    sign = true;
    ++p;
  }
  if (!sign && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return read_hex(p + 2, end);
  long long g1 = 0, g2 = 0;
  int u = 0, digits = 0, left_over = 0, frac_used = 0;
  bool point = false, point_after_used = false;
  for (;; ++p) {
    if (*p == '.' && !point) {
      point = true;
      if (u >= 18) point_after_used = true;
      continue;
    }
    if (!isdigit((unsigned char)*p)) break;
    ++digits;
    int d = *p - '0';
    // Leading zeros do not use up the 18 digits. 0.05 ends with g1 = 5 and frac_used = 2, which
    // gives 5 / 100.
    if (u == 0 && d == 0) {
      if (point) ++frac_used;  /* a leading zero after the point still scales */
      continue;
    }
    if (u < 18) {
      // Nine digits per integer keep both parts exact as doubles.
      if (u < 9) g1 = g1 * 10 + d; else g2 = g2 * 10 + d;
      ++u;
      if (point) ++frac_used;
    } else if (!point) {
      // Integer digits past the 18th are replaced by a factor of ten each; fraction digits past it
      // are dropped.
      ++left_over;
    }
  }
  // Without a digit nothing is consumed, not even blanks or a sign, so a caller can tell this from
  // a real zero by end == text.
  if (!digits) {
    if (end) *end = text;
    return 0;
  }
  if (point && u > 9) {
    // Dropping trailing fraction zeros keeps the division small: 1.5000000000 becomes 150000000 /
    // 1e8.
    while (u > 9 && frac_used > 0 && g2 % 10 == 0) {
      g2 /= 10;
      --u;
      --frac_used;
    }
  }
  double v = u <= 9 ? (double)g1 : (double)g1 * kPow[u - 9] + (double)g2;
  (void)point_after_used;
  int s = frac_used;
  if (s > 0) {
    if (s < 18) {
      v /= kPow[s];
    } else {
      // Longer fractions are divided by the powers whose bits are set in s: 20 decimals divide by
      // 1e4 and 1e16.
      for (int b = 0; b < 9; ++b)
        if (s & (1 << b)) v /= kBin[b];
    }
  }
  for (int i = 0; i < left_over; ++i) v *= 10;
  if (neg) v = -v;
  if ((*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')) {
    const char *e = p + 1;
    bool eneg = false;
    if (*e == '+' || *e == '-') eneg = *e++ == '-';
    // An exponent letter without digits is left unread: "2e+" gives 2 and end points at the e.
    if (isdigit((unsigned char)*e)) {
      while (*e == '0') ++e;
      const char *d = e;
      while (isdigit((unsigned char)*e)) ++e;
      int q = (int)(e - d);
      // The texts of the largest and smallest normal doubles are matched by their digits, because
      // stepwise scaling could round them out of range.
      bool max308 = q == 3 && !strncmp(d, "308", 3);
      if (max308 && !eneg && g1 == 179769313 && g2 == 48623158) {
        v = neg ? -DBL_MAX : DBL_MAX;
      } else if (max308 && eneg && g1 == 222507385 && g2 <= 85072017) {
        double m = g2 >= 85072013 ? 2.2250738585072014e-308 : 0;
        // Leading exponent zeros are already skipped, so more than three digits means at least
        // 1000 and the result saturates.
        v = neg ? -m : m;
      } else if (q > 3) {
        v = eneg ? 0 : (neg ? -DBL_MAX : DBL_MAX);
      } else {
        v = exponent(v, d, q, eneg);
      }
      p = e;
    }
  }
  if (end) *end = p;
  return v;
}

}  // namespace slpf
