/*
 * The text that "%*.*f" gives a real, made without the C library for the
 * common case: a precision of at most 9 digits and a value whose scaled
 * magnitude stays below 2^52. Formatting a number in a loop is one of the
 * most frequent things a model does with strings, and the library's exact
 * decimal conversion costs far more than this.
 *
 * The result is the library's, digit for digit: the scaled value x * 10^p
 * is rounded to the nearest integer as the exact product would be, ties to
 * even. The product y is rounded once, its exact error e is known through
 * Dekker's product of split halves (doubles are computed in SSE registers,
 * never in wider ones), and below 2^52 the fraction of y and one half are
 * multiples of y's unit in the last place while |e| is at most half of it,
 * so only an exact half of y needs e to decide. Every other case is left to
 * the caller (the answer -1).
 */
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "vlbiserv.h"

#define FIX_MAXPREC 9
#define FIX_LIMIT 4503599627370496.0 /* 2^52 */

static const double powers[FIX_MAXPREC + 1] = {1e0, 1e1, 1e2, 1e3, 1e4,
                                               1e5, 1e6, 1e7, 1e8, 1e9};
static const uint32_t ipowers[FIX_MAXPREC + 1] = {1u,      10u,      100u,      1000u,
                                                  10000u,  100000u,  1000000u,  10000000u,
                                                  100000000u, 1000000000u};

/* The two halves of a double whose products are exact (Veltkamp). */
static void split(double a, double *hi, double *lo)
{
    double c = 134217729.0 * a; /* 2^27 + 1 */
    *hi = c - (c - a);
    *lo = a - *hi;
}

/* a * b - y exactly, for y the rounded product of a and b (Dekker); no
 * overflow can happen below 2^52. */
static double product_error(double a, double b, double y)
{
    double ah, al, bh, bl;
    split(a, &ah, &al);
    split(b, &bh, &bl);
    return ((ah * bh - y) + ah * bl + al * bh) + al * bl;
}

/* |x| * 10^prec rounded to the nearest integer, ties to even; 0 when the
 * product is not below 2^52 or not a number. */
static int scaled(double ax, int prec, uint64_t *q)
{
    double scale = powers[prec];
    double y = ax * scale;
    if (!(y < FIX_LIMIT))
        return 0;
    double err = product_error(ax, scale, y);
    double f = floor(y);
    double d = y - f; /* exact below 2^52 */
    uint64_t n = (uint64_t)f;
    if (d > 0.5 || (d == 0.5 && (err > 0 || (err == 0 && (n & 1)))))
        n++;
    *q = n;
    return 1;
}

/* The digits of v, at least mindigits of them (leading zeros), written
 * backwards in front of end: their start. */
static char *digits(char *end, uint64_t v, int mindigits)
{
    char *p = end;
    while (v || mindigits > 0) {
        *--p = (char)('0' + (int)(v % 10));
        v /= 10;
        mindigits--;
    }
    return p;
}

int vlfixtext(char *buf, size_t size, int width, int prec, double x)
{
    if (prec < 0 || prec > FIX_MAXPREC || !isfinite(x))
        return -1;
    uint64_t q;
    if (!scaled(fabs(x), prec, &q))
        return -1;
    char text[40];
    char *end = text + sizeof text;
    char *p = digits(end, q % ipowers[prec], prec);
    if (prec)
        *--p = '.';
    p = digits(p, q / ipowers[prec], 1);
    if (signbit(x))
        *--p = '-';
    size_t n = (size_t)(end - p);
    size_t w = width < 0 ? (size_t)(-(int64_t)width) : (size_t)width;
    size_t total = n > w ? n : w;
    if (total >= size)
        return -1;
    size_t pad = total - n;
    if (width < 0) {
        memcpy(buf, p, n);
        memset(buf + n, ' ', pad);
    } else {
        memset(buf, ' ', pad);
        memcpy(buf + pad, p, n);
    }
    buf[total] = '\0';
    return (int)total;
}
