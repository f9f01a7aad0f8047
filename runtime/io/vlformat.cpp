/*
 * The formatted-output engine: one printf-style formatter that writes
 * straight into the 2048-byte buffer of the target stream. Literal text and
 * %s texts are copied into the buffer, numeric conversions are handed to
 * the C library's formatter in place at the position of their percent sign
 * (formatted a second time into the emptied buffer only when they do not fit
 * in the room left), and full buffers are handed to the driver as they fill;
 * a line-flushed stream gets its buffer handed over after every LF.
 *
 * Its own conversion %r prints a real with the run's real format and zero
 * tolerance. Where it departs from the C library: infinities and NaNs print
 * as "inf", "-inf" and "nan" without padding; at most three flags; a
 * negative precision argument counts as 0; l is accepted with every
 * conversion and only makes %s count UTF-8 characters; %p is always the
 * alternate-form hexadecimal of the address (all of its bits); G, a, A, n, F and the other
 * length modifiers are invalid; one conversion gives at most 2048 bytes.
 */
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "vlmsg.h"
#include "vlstream.h"

#define BUFSZ VLSTREAM_BUFSIZE

/* The engine's running state: the stream's buffer is written at pos; total
 * started at minus the stream's position, so that it counts only this
 * call's bytes. */
typedef struct fmtout {
    TRNMcontext *ctx;
    vlstream *s;
    char *b;
    int pos;
    int total;
    int lineflush;
} fmtout;

/* A parsed conversion specification. */
typedef struct fmtspec {
    char flags[4];
    int haswidth, width; /* negative width: left-justify */
    int hasprec, prec;
    int lmod;
    char conv;
} fmtspec;

/* ---- Buffer ----------------------------------------------------------------- */

/* Store the running position in the stream and hand the buffer over. */
static int hand_over(fmtout *o)
{
    o->s->position = o->pos;
    o->total += o->pos;
    if (flush_outbuf(o->ctx, o->s) < 0)
        return -1;
    o->pos = 0;
    return 0;
}

/* Append bytes, handing full buffers over and, on a line-flushed stream,
 * the buffer after every LF. 0 or -1. */
static int put_text(fmtout *o, const char *bytes, size_t n)
{
    while (n > 0) {
        if (o->pos == BUFSZ && hand_over(o) < 0)
            return -1;
        size_t k = (size_t)(BUFSZ - o->pos);
        if (k > n)
            k = n;
        const char *nl = o->lineflush ? (const char *)memchr(bytes, '\n', k) : nullptr;
        if (nl)
            k = (size_t)(nl - bytes) + 1;
        memcpy(o->b + o->pos, bytes, k);
        o->pos += (int)k;
        bytes += k;
        n -= k;
        if (nl && hand_over(o) < 0)
            return -1;
    }
    return 0;
}

/* Append count spaces with block fills, handing full buffers over. */
static int pad_output(fmtout *o, int count)
{
    while (count > 0) {
        if (o->pos == BUFSZ && hand_over(o) < 0)
            return -1;
        int k = BUFSZ - o->pos;
        if (k > count)
            k = count;
        memset(o->b + o->pos, ' ', (size_t)k);
        o->pos += k;
        count -= k;
    }
    return 0;
}

/* ---- Parsing ----------------------------------------------------------------- */

/* Decimal digits, saturating at the largest int. */
static int read_count(const char **f)
{
    int v = 0;
    while (**f >= '0' && **f <= '9') {
        int d = **f - '0';
        v = v > (INT_MAX - d) / 10 ? INT_MAX : v * 10 + d;
        (*f)++;
    }
    return v;
}

static void parse_spec(const char **fp, va_list *ap, fmtspec *sp)
{
    const char *f = *fp;
    int nflags = 0, left = 0;
    while (nflags < 3 && *f && strchr("#0- +", *f)) {
        left |= *f == '-';
        sp->flags[nflags++] = *f++;
    }
    sp->flags[nflags] = 0;
    sp->haswidth = sp->width = 0;
    if (*f == '*') {
        sp->haswidth = 1;
        sp->width = va_arg(*ap, int);
        f++;
    } else if (*f >= '0' && *f <= '9') {
        sp->haswidth = 1;
        sp->width = read_count(&f);
    }
    if (sp->width == INT_MIN)
        sp->width = -INT_MAX;
    if (left && sp->width > 0)
        sp->width = -sp->width;
    sp->hasprec = 0;
    sp->prec = INT_MAX;
    if (*f == '.') {
        f++;
        sp->hasprec = 1;
        if (*f == '*') {
            sp->prec = va_arg(*ap, int);
            f++;
        } else {
            sp->prec = read_count(&f);
        }
        if (sp->prec < 0)
            sp->prec = 0;
    }
    sp->lmod = *f == 'l';
    if (sp->lmod)
        f++;
    sp->conv = *f;
    if (*f)
        f++;
    *fp = f;
}

/* The template handed to the C library: %, the flags, * for a width, .*
 * for a precision, the conversion. The l modifier changes nothing visible
 * and is left out, so that an int is never read as a long. */
static void build_template(const fmtspec *sp, char conv, char *tmpl)
{
    char *t = tmpl;
    *t++ = '%';
    for (const char *fl = sp->flags; *fl; fl++)
        *t++ = *fl;
    if (sp->haswidth)
        *t++ = '*';
    if (sp->hasprec) {
        *t++ = '.';
        *t++ = '*';
    }
    *t++ = conv;
    *t = 0;
}

/* ---- Conversions through the C library ----------------------------------------- */

template <typename T>
static int c_format(char *dst, size_t room, const char *tmpl, const fmtspec *sp, T v)
{
    if (sp->haswidth && sp->hasprec)
        return snprintf(dst, room, tmpl, sp->width, sp->prec, v);
    if (sp->haswidth)
        return snprintf(dst, room, tmpl, sp->width, v);
    if (sp->hasprec)
        return snprintf(dst, room, tmpl, sp->prec, v);
    return snprintf(dst, room, tmpl, v);
}

/* Format at the running position; when the output does not fit, hand the
 * bytes before it over and format again into the empty buffer, cutting
 * what still does not fit after 2048 bytes. */
template <typename T>
static int platform_out(fmtout *o, const char *tmpl, const fmtspec *sp, T v)
{
    int room = BUFSZ - o->pos;
    int n = c_format(o->b + o->pos, (size_t)room, tmpl, sp, v);
    if (n >= 0 && n < room) {
        o->pos += n;
        return 0;
    }
    if (hand_over(o) < 0)
        return -1;
    char again[BUFSZ + 1];
    n = c_format(again, sizeof again, tmpl, sp, v);
    if (n <= 0)
        return 0; /* the C library refused it: nothing to print */
    if (n > BUFSZ)
        n = BUFSZ;
    memcpy(o->b, again, (size_t)n);
    o->pos = n;
    return 0;
}

/* Infinities and NaNs as fixed texts; 1 when v was one of them. */
static int special_real(fmtout *o, double v, int *r)
{
    if (isnan(v))
        *r = put_text(o, "nan", 3);
    else if (isinf(v))
        *r = v < 0 ? put_text(o, "-inf", 4) : put_text(o, "inf", 3);
    else
        return 0;
    return 1;
}

static int conv_real(fmtout *o, const fmtspec *sp, double v)
{
    int r;
    if (special_real(o, v, &r))
        return r;
    char tmpl[16];
    build_template(sp, sp->conv, tmpl);
    return platform_out(o, tmpl, sp, v);
}

/* %r: the real format alone, zero below the tolerance. */
static int conv_runreal(fmtout *o, const char *realfmt, double zerotol, double v)
{
    int r;
    if (special_real(o, v, &r))
        return r;
    if (fabs(v) <= zerotol)
        v = 0.0;
    fmtspec plain = {};
    return platform_out(o, realfmt ? realfmt : "%g", &plain, v);
}

/* %p: alternate-form hexadecimal of the whole address, with the width. */
static int conv_pointer(fmtout *o, const fmtspec *sp, const void *p)
{
    fmtspec w = {};
    w.haswidth = sp->haswidth;
    w.width = sp->width;
    return platform_out(o, w.haswidth ? "%#*jx" : "%#jx", &w, (uintmax_t)(uintptr_t)p);
}

/* ---- Characters and texts ---------------------------------------------------------- */

static int conv_char(fmtout *o, const fmtspec *sp, int c)
{
    char ch = (char)c;
    if (sp->width > 1 && pad_output(o, sp->width - 1) < 0)
        return -1;
    if (put_text(o, &ch, 1) < 0)
        return -1;
    if (sp->width < -1 && pad_output(o, -sp->width - 1) < 0)
        return -1;
    return 0;
}

/* The bytes of the first maxchars UTF-8 characters of t; *chars gets their
 * number. A character starts at every byte that is not a continuation byte
 * (10xxxxxx) following a byte from 0x80 up. */
static size_t utf8_prefix(const char *t, int maxchars, int *chars)
{
    size_t i = 0;
    int n = 0;
    unsigned prev = 0;
    for (; t[i]; i++) {
        unsigned c = (unsigned char)t[i];
        if (!((c & 0xC0) == 0x80 && prev >= 0x80)) {
            if (n == maxchars)
                break;
            n++;
        }
        prev = c;
    }
    *chars = n;
    return i;
}

static int conv_text(fmtout *o, const fmtspec *sp, const char *t)
{
    if (!t)
        t = "(null)";
    if (!sp->haswidth && !sp->hasprec)
        return put_text(o, t, strlen(t));
    size_t len;
    int shown;
    if (sp->lmod) {
        len = utf8_prefix(t, sp->prec, &shown);
    } else {
        len = strnlen(t, (size_t)sp->prec);
        shown = (int)len;
    }
    int width = sp->width < 0 ? -sp->width : sp->width;
    int pad = width > shown ? width - shown : 0;
    if (sp->width > 0 && pad_output(o, pad) < 0)
        return -1;
    if (put_text(o, t, len) < 0)
        return -1;
    if (sp->width < 0 && pad_output(o, pad) < 0)
        return -1;
    return 0;
}

/* ---- Engine ------------------------------------------------------------------------------ */

/* One conversion, the percent sign already read. 0, -1 on a failed
 * hand-over, -2 for an invalid conversion. */
static int conversion(fmtout *o, const char **f, va_list *ap, const char *realfmt,
                      double zerotol)
{
    fmtspec sp;
    parse_spec(f, ap, &sp);
    char tmpl[16];
    switch (sp.conv) {
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        build_template(&sp, sp.conv, tmpl);
        return platform_out(o, tmpl, &sp, va_arg(*ap, int));
    case 'e': case 'E': case 'f': case 'g':
        return conv_real(o, &sp, va_arg(*ap, double));
    case 'r':
        return conv_runreal(o, realfmt, zerotol, va_arg(*ap, double));
    case 'p':
        return conv_pointer(o, &sp, va_arg(*ap, void *));
    case 'c':
        return conv_char(o, &sp, va_arg(*ap, int));
    case 's':
        return conv_text(o, &sp, va_arg(*ap, const char *));
    case '%':
        return put_text(o, "%", 1);
    default:
        return -2;
    }
}

int format_value_printf(TRNMcontext *ctx, vlstream *s, const char *realfmt,
                        double zerotol, const char *fmt, va_list args)
{
    if (!s || !fmt)
        return -1;
    fmtout o = {ctx, s, VLS_DATA(s), s->position, -s->position,
                (s->mode & VLF_LINEFLUSH) != 0};
    va_list ap;
    va_copy(ap, args);
    int r = 0;
    for (const char *f = fmt; *f && r == 0;) {
        if (o.pos >= BUFSZ && hand_over(&o) < 0) {
            r = -1;
            break;
        }
        char c = *f++;
        if (c == '%') {
            r = conversion(&o, &f, &ap, realfmt, zerotol);
        } else {
            o.b[o.pos++] = c;
            if (c == '\n' && o.lineflush)
                r = hand_over(&o);
        }
    }
    va_end(ap);
    if (r == -2) {
        if (!(s->mode & VLF_SILENT))
            vlerror(ctx, VLE_PRINTF_FORMAT);
        return -1;
    }
    if (r < 0)
        return -1;
    s->position = o.pos;
    return o.total + o.pos;
}
