/* slp_numfmt.cpp: the library's number formatters. Bounded formatting that
 * always terminates, the fixed-width log field, the exact decimal form of
 * fifteen significant digits, the hexadecimal bit form and the compact form
 * used in formula text. The field and exact forms are built digit by digit
 * so that their texts do not depend on the C library's rounding. */
#include "formula.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace slpf {

// Turns doubles into text in several shapes, with slp_format_double choosing by mode between the
// bit form, the 12-character field and the exact form. The field is laid out by field_fixed or
// field_exponent according to the size of the value, and pow10_int supplies the scaling to both
// and to the exact form. slp_snprintf returns the number of characters really stored, at most len
// - 1, so callers can index the buffer with the result.
int slp_snprintf(char *buf, size_t len, const char *fmt, ...) {
  if (!len) return 0;
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, len, fmt, ap);
  va_end(ap);
  if (n < 0 || (size_t)n >= len) n = (int)len - 1;
  buf[n] = 0;
  return n;
}

static double pow10_int(int e) {
  double p = 1;
  for (int i = 0; i < (e < 0 ? -e : e); ++i) p *= 10;
  return p;
}

// buf must hold 23 bytes: sign, digit, point, 14 decimals, a five-character exponent and the NUL.
// 1500 gives " 1.5E+3" and 2 gives " 2.0".
int slp_format_exact(double v, char *buf) {
  double m = fabs(v);
  buf[0] = v < 0 ? '-' : ' ';
  // Written as a negated comparison so that a NaN takes this branch too.
  if (!(m >= 1e-300)) {
    strcpy(buf, " 0.0");
    return 4;
  }
  // The nudge by one part in 2^52 keeps log10 of an exact power of ten from truncating to the
  // exponent below. The cast truncates toward zero, so values below 1 need one more step down:
  // 0.05 has log10 -1.3, which becomes -1 and then -2.
  double mp = m * (1 + ldexp(1.0, -52));
  int e = (int)log10(mp);
  if (mp < 1) e -= 1;
  double p = pow10_int(e);
  // Adding half a unit of the 14th decimal makes the digit truncation below round. The sum can
  // reach 10, which the next test moves into the exponent.
  double mant = (e > 0 ? m / p : m * p) + 5e-15;
  if ((int)mant >= 10) {
    mant *= 0.1;
    ++e;
  }
  int d = (int)mant;
  buf[1] = (char)('0' + d);
  buf[2] = '.';
  double frac = mant - d;
  for (int i = 3; i <= 16; ++i) {
    frac *= 10;
    int k = (int)frac;
    if (k > 9) k = 9;
    buf[i] = (char)('0' + k);
    frac -= k;
  }
  int n = 17;
  while (n > 4 && buf[n - 1] == '0') --n;
  if (e != 0) n += sprintf(buf + n, "E%c%d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  buf[n] = 0;
  return n;
}

int slp_format_number(double x, char *buf, size_t len) {
  if (x > 1e6 || x < -1e6) return slp_snprintf(buf, len, "%le", x);
  if (x == 0) return slp_snprintf(buf, len, "0");
  if (x > -1e-4 && x < 1e-4) return slp_snprintf(buf, len, "%le", x);
  double a = fabs(x);
  // Fewer decimals for larger values keep roughly nine significant digits: 1234.5 prints with five
  // decimals and is then trimmed to " 1234.5".
  int dec = a > 1e5 ? 3 : a > 1e4 ? 4 : a > 1e3 ? 5 : a > 100 ? 6 : a > 10 ? 7
          : a > 1 ? 8 : a > 0.1 ? 9 : a > 0.01 ? 10 : 11;
  int n = slp_snprintf(buf, len, " %.*lf", dec, x);
  // The decimal point stops the zero loop, so 200000 keeps its own zeros.
  if (n > 0 && (buf[n - 1] == '0' || buf[n - 1] == '.')) {
    while (n > 0 && buf[n - 1] == '0') buf[--n] = 0;
    if (n > 0 && buf[n - 1] == '.') buf[--n] = 0;
  }
  return n;
}

static void put_digits(char *w, int pos, long long v, int count) {
  for (int i = count - 1; i >= 0; --i) {
    w[pos + i] = (char)('0' + v % 10);
    v /= 10;
  }
}

static void field_fixed(double m, int k, char sign, int w, char *a) {
  double v = m;
  memset(a, '0', 12);
  a[5] = '.';
  // Large values are scaled to four integer digits and the point is moved right afterwards. For
  // 123456.7, k is 6, v is 1234.567 and the field "01234.567000" becomes "0123456.7000".
  if (k >= 5) v = m * (1.0 / pow10_int(k - 4));
  double vp = v + 5e-7;
  long long I = (long long)vp;
  double r = (vp - (double)I) * 1e4;
  long long F = (long long)r;
  long long G = (long long)((r - (double)F) * 100);
  put_digits(a, 0, I, 5);
  put_digits(a, 6, F, 4);
  put_digits(a, 10, G, 2);
  if (k >= 5) {
    for (int i = 6; i <= k + 1; ++i) a[i - 1] = a[i];
    a[k + 1] = '.';
  }
  int i = 0;
  while (i <= w - 2 && a[i] == '0') a[i++] = ' ';
  if (i > 0) a[i - 1] = sign;
}

static void field_exponent(double m, int e, char sign, int w, char *a) {
  double p = pow10_int(e);
  double mant = (e > 0 ? m / p : m * p) + 5e-15;
  int d = (int)mant;
  if (d >= 10) {
    d = 1;
    mant *= 0.1;
    ++e;
  }
  a[0] = sign;
  a[1] = (char)('0' + d);
  a[2] = '.';
  // Decimals fill what the width leaves, five at width 12: 0.0005 gives " 5.00000E-04".
  double frac = mant - (int)mant;
  for (int i = 3; i < w - 4; ++i) {
    frac *= 10;
    int k = (int)frac;
    if (k > 9) k = 9;
    a[i] = (char)('0' + k);
    frac -= k;
  }
  a[w - 4] = 'E';
  a[w - 3] = e < 0 ? '-' : '+';
  int ae = e < 0 ? -e : e;
  a[w - 2] = (char)('0' + ae / 10 % 10);
  a[w - 1] = (char)('0' + ae % 10);
}

void slp_format_width12(double v, char *buf, size_t len, int w) {
  char a[13];
  if (w > 12) w = 12;
  if (w < 7) w = 7;
  int f = 12 - w;
  memset(a, ' ', 12);
  a[12] = 0;
  if (v != v || std::isinf(v)) {
    memcpy(a, v != v ? "   NAN             " : "   INF             ", 12);
  } else {
    double m = fabs(v);
    // Clamping to 1e-99 and 1e99 lets the exponent fit its two digits.
    if (m < 1e-99) m = 0;
    if (m > 1e99) m = 1e99;
    char sign = v < 0 && m > 0 ? '-' : ' ';
    // k is the count of integer digits. The small factor makes 9999.999 count as five digits, so
    // rounding in field_fixed cannot carry into the place kept for the sign.
    int k = m < 1e-300 ? 0 : (int)(log10(m * 1.00000011921) + 1);
    if (m < 1e-300 || (k >= -1 && k <= 10 - f))
      field_fixed(m, k, sign, w, a);
    else
      field_exponent(m, k > 10 - f ? k - 1 : k - 2, sign, w, a);
  }
  if (w < 12) a[w] = 0;
  size_t n = len < 12 ? len : 12;
  memcpy(buf, a, n);
  /* end the text right after the field: a longer buffer keeps no bytes of
   * its own between the field and the end */
  if (len) buf[n < len ? n : len - 1] = 0;
}

char *slp_format_double(double v, char *buf, size_t len, int mode) {
  if (v != v || std::isinf(v)) {
    slp_snprintf(buf, len < 12 ? len : 12, "%s", "float error");
    return buf;
  }
  if (mode == 2) {
    uint64_t b;
    memcpy(&b, &v, 8);
    slp_snprintf(buf, len, "0x%08x%08x", (unsigned)(b >> 32), (unsigned)b);
  } else if (mode == 0) {
    // len plays no part here or in the exact form: buf must hold at least 13 bytes for the field
    // and 23 for the exact text.
    slp_format_width12(v, buf, 20, 12);
    buf[12] = 0;
  } else {
    slp_format_exact(v, buf);
  }
  return buf;
}

}  // namespace slpf
