/*
 * String built-ins 90-101 and the interning entries of modules (slots 57
 * and 121). Strings are texts stored in the model's dictionary, the null
 * reference being the empty string. The texts that modules intern are
 * ordinary strings of level 1, kept until the end of the run; the new texts
 * that the built-ins make are temporaries, given back once no value of the
 * run holds them (vltemps.h). Lengths,
 * positions and widths count UTF-8 characters: a byte below 0x80 is one
 * character, a byte from 0x80 up starts one that also takes the
 * continuation bytes following it.
 *
 * Widths are taken as 64-bit magnitudes (the smallest integer has no
 * 32-bit magnitude); a result longer than VLSTR_MAXLEN bytes is refused
 * with "String too long in conversion" rather than exhausting memory.
 */
#include <inttypes.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vlbiserv.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vltemps.h"
#include "vlrefcheck.h"

#define VLSTR_MAXLEN (1 << 24)
#define REALTEXT_SIZE 512

/* ---- Interning ----------------------------------------------------------- */

const char *vldictword(TRNMcontext *ctx, const char *text)
{
    if (!ctx || !ctx->model || !text)
        return nullptr;
    return vlfindword(&ctx->model->dict, text, 1)->name;
}

const char *vldictstring(TRNMcontext *ctx, const char *text, int length)
{
    if (!ctx || !ctx->model || !text || length <= 0)
        return nullptr;
    return vlfindstring(&ctx->model->dict, text, length, 1)->name;
}

/* A new text of a built-in: a temporary string of the run. */
static const char *made_text(TRNMcontext *ctx, const char *text, int length)
{
    return vltempstring(ctx, text, length);
}

/* ---- UTF-8 characters ------------------------------------------------------ */

static int is_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

/* The position after n characters of s (the end of s when it has fewer). */
static const char *skip_chars(const char *s, int64_t n)
{
    for (; n > 0 && *s; n--) {
        unsigned char c = (unsigned char)*s++;
        if (c >= 0x80)
            while (is_continuation((unsigned char)*s))
                s++;
    }
    return s;
}

int vlutf8count(const char *text, int n)
{
    if (!text)
        return 0;
    if (n < 0)
        n = (int)strlen(text);
    int count = 0;
    for (int i = 0; i < n;) {
        unsigned char c = (unsigned char)text[i++];
        if (c >= 0x80)
            while (i < n && is_continuation((unsigned char)text[i]))
                i++;
        count++;
    }
    return count;
}

/* ---- Helpers --------------------------------------------------------------- */

static int too_long(TRNMcontext *ctx, const char *builtin)
{
    vlerror(ctx, VLE_GENERAL, builtin, "String too long in conversion");
    return VLST_ERROR;
}

static int64_t magnitude(int32_t v)
{
    return v < 0 ? -(int64_t)v : v;
}

/* A buffer of size bytes: the local one when it is large enough. */
static char *text_buffer(char *local, size_t localsize, size_t size)
{
    return size <= localsize ? local : (char *)malloc(size);
}

static void release_buffer(char *buf, const char *local)
{
    if (buf != local)
        free(buf);
}

/* Replace the n top cells by one text cell. */
static int text_result(TRNMcontext *ctx, int consumed, const char *text)
{
    ctx->top -= consumed - 1;
    ctx->top->s = text;
    return 0;
}

static int int_result(TRNMcontext *ctx, int consumed, int32_t value)
{
    ctx->top -= consumed - 1;
    ctx->top->i = value;
    return 0;
}

/* ---- Built-ins ----------------------------------------------------------------- */

/* 90: text s, start i, end j: characters i to j, 1-based and included. */
int scsubstr(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    const char *s = vlrefstr(t[0].s);
    int64_t i = t[-1].i, j = t[-2].i;
    int64_t k = i - 1 > 0 ? i - 1 : 0;
    if (!s || k > j - 1)
        return text_result(ctx, 3, nullptr);
    const char *from = skip_chars(s, k);
    if (!*from)
        return text_result(ctx, 3, nullptr);
    const char *to = skip_chars(from, j - k);
    return text_result(ctx, 3, made_text(ctx, from, (int)(to - from)));
}

/* The texts a and b joined, as vlstrcat joins them: b when a is the empty
 * string, a when b is. */
static const char *joined(TRNMcontext *ctx, const char *a, const char *b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    size_t la = strlen(a), lb = strlen(b);
    char local[1024];
    char *buf = la + lb <= (size_t)INT32_MAX ? text_buffer(local, sizeof local, la + lb) : nullptr;
    if (!buf) {
        vlerror(ctx, VLE_NOMEM); /* fatal */
        abort();
    }
    memcpy(buf, a, la);
    memcpy(buf + la, b, lb);
    const char *r = made_text(ctx, buf, (int)(la + lb));
    release_buffer(buf, local);
    return r;
}

/* 91: text a, text b: the second cell followed by the top one. */
int scstrcat(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    return text_result(ctx, 2, joined(ctx, vlrefstr(t[-1].s), vlrefstr(t[0].s)));
}

static char *decimal(char *end, int32_t v);

/* A chain of joins at once (vlbiserv.h): the joins one after the other
 * would keep a side as it is when the other is null, and otherwise make a
 * new text of both, never empty, so the result is the one piece left as it
 * is when no two pieces met, else the text of every piece from the first
 * that met another on. Only the last text is made. */
const char *vljoinpieces(TRNMcontext *ctx, const vljoinpiece *pieces, int n)
{
    char digits[VLJOIN_MAXPIECES][12];
    const char *text[VLJOIN_MAXPIECES];
    size_t len[VLJOIN_MAXPIECES];
    size_t total = 0;
    if (n > VLJOIN_MAXPIECES)
        n = VLJOIN_MAXPIECES;
    for (int k = 0; k < n; k++) {
        if (pieces[k].isint) {
            char *end = digits[k] + sizeof digits[k];
            text[k] = decimal(end, pieces[k].value);
            len[k] = (size_t)(end - text[k]);
        } else {
            text[k] = pieces[k].text;
            len[k] = text[k] ? strlen(text[k]) : 0;
        }
        total += len[k];
    }
    char local[1024];
    char *buf = total <= (size_t)INT32_MAX ? text_buffer(local, sizeof local, total) : nullptr;
    if (!buf) {
        vlerror(ctx, VLE_NOMEM); /* fatal, as a single join */
        abort();
    }
    int single = -1; /* the result so far: this piece as it is */
    size_t used = 0; /* or, when above 0, the bytes in buf */
    for (int k = 0; k < n; k++) {
        if (!text[k])
            continue;
        if (single < 0 && used == 0) {
            single = k;
            continue;
        }
        if (single >= 0) {
            memcpy(buf, text[single], len[single]);
            used = len[single];
            single = -1;
        }
        memcpy(buf + used, text[k], len[k]);
        used += len[k];
    }
    const char *r = nullptr;
    if (used)
        r = made_text(ctx, buf, (int)used);
    else if (single >= 0)
        r = pieces[single].isint ? made_text(ctx, text[single], (int)len[single]) : text[single];
    release_buffer(buf, local);
    return r;
}

/* 92: the second cell without the top one at its end, as vlstrdif cuts:
 * the empty string for the same text, the second cell unchanged when it
 * does not end with the top one. */
int scstrdif(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    const char *a = vlrefstr(t[-1].s), *b = vlrefstr(t[0].s);
    if (!a || a == b)
        return text_result(ctx, 2, nullptr);
    if (!b)
        return text_result(ctx, 2, a);
    size_t la = strlen(a), lb = strlen(b);
    if (lb >= la || memcmp(a + la - lb, b, lb) != 0)
        return text_result(ctx, 2, a);
    return text_result(ctx, 2, made_text(ctx, a, (int)(la - lb)));
}

/* The decimal digits of v at the end of a 12-byte buffer: their start. */
static char *decimal(char *end, int32_t v)
{
    uint32_t u = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
    char *p = end;
    do {
        *--p = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0)
        *--p = '-';
    return p;
}

int scint2str(TRNMcontext *ctx)
{
    char buf[12];
    char *p = decimal(buf + sizeof buf, ctx->top->i);
    return text_result(ctx, 1, made_text(ctx, p, (int)(buf + sizeof buf - p)));
}

/* The real as text with the run's real format into a 512-byte buffer. */
static int real_text(TRNMcontext *ctx, const char *builtin, double x, const char **out)
{
    char buf[REALTEXT_SIZE];
    int n = vlfmtreal(ctx, buf, sizeof buf, nullptr, x);
    if (n < 0 || n >= REALTEXT_SIZE)
        return too_long(ctx, builtin);
    *out = made_text(ctx, buf, n);
    return 0;
}

int scdbl2str(TRNMcontext *ctx)
{
    const char *text;
    int status = real_text(ctx, "scdbl2str", ctx->top->r, &text);
    return status ? status : text_result(ctx, 1, text);
}

int scbool2str(TRNMcontext *ctx)
{
    const char *text = ctx->top->i ? "true" : "false";
    return text_result(ctx, 1, made_text(ctx, text, (int)strlen(text)));
}

int scstr2bool(TRNMcontext *ctx)
{
    const char *s = vlrefstr(ctx->top->s);
    return int_result(ctx, 1, s && (strcmp(s, "true") == 0 || strcmp(s, "TRUE") == 0));
}

/* 97: text s, width w: s filled with blanks to |w| characters, in front
 * for w > 0, after for w < 0; the empty string for w = 0. */
int scstrfmt(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    const char *s = vlrefstr(t[0].s);
    int32_t w = t[-1].i;
    int64_t bytes = s ? (int64_t)strlen(s) : 0;
    int64_t chars = vlutf8count(s, (int)bytes);
    int64_t width = magnitude(w);
    if (chars >= width)
        return text_result(ctx, 2, w ? s : nullptr);
    int64_t pad = width - chars, total = bytes + pad;
    if (total > VLSTR_MAXLEN)
        return too_long(ctx, "scstrfmt");
    char local[512];
    char *buf = text_buffer(local, sizeof local, (size_t)total);
    if (!buf)
        return too_long(ctx, "scstrfmt");
    char *text = w > 0 ? buf + pad : buf;
    memset(w > 0 ? buf : buf + bytes, ' ', (size_t)pad);
    if (bytes)
        memcpy(text, s, (size_t)bytes);
    const char *r = made_text(ctx, buf, (int)total);
    release_buffer(buf, local);
    return text_result(ctx, 2, r);
}

/* Print one value with a width into a buffer of at least minsize and
 * |width|+1 bytes: 0 with the stored text in *out, or the status after a
 * reported error. */
static int print_with_width(char *buf, size_t size, int w, int32_t v)
{
    char text[12];
    char *p = decimal(text + sizeof text, v);
    size_t n = (size_t)(text + sizeof text - p);
    size_t width = (size_t)magnitude(w);
    size_t total = n > width ? n : width;
    if (total >= size)
        return (int)total; /* what does not fit is refused by the caller */
    size_t pad = total - n;
    if (w < 0) {
        memcpy(buf, p, n);
        memset(buf + n, ' ', pad);
    } else {
        memset(buf, ' ', pad);
        memcpy(buf + pad, p, n);
    }
    buf[total] = '\0';
    return (int)total;
}

static int print_with_width(char *buf, size_t size, int w, double v)
{
    return snprintf(buf, size, "%*g", w, v);
}

template <typename T>
static int print_width(TRNMcontext *ctx, const char *builtin, int32_t w, T v, size_t minsize,
                       const char **out)
{
    int64_t width = magnitude(w);
    if (width > VLSTR_MAXLEN)
        return too_long(ctx, builtin);
    size_t size = (size_t)width + 1 > minsize ? (size_t)width + 1 : minsize;
    char local[512];
    char *buf = text_buffer(local, sizeof local, size);
    if (!buf)
        return too_long(ctx, builtin);
    int n = print_with_width(buf, size, (int)w, v);
    int status = 0;
    if (n < 0 || (size_t)n >= size)
        status = too_long(ctx, builtin);
    else
        *out = made_text(ctx, buf, n);
    release_buffer(buf, local);
    return status;
}

/* 98: integer v, width w: "%*d". */
int scint2strw(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    const char *text = nullptr;
    int status = print_width(ctx, "scint2strw", t[-1].i, t[0].i, 16, &text);
    return status ? status : text_result(ctx, 2, text);
}

/* 99: real x, width w: "%*g" whatever the run's real format. */
int scdbl2strw(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    const char *text = nullptr;
    int status = print_width(ctx, "scdbl2strw", t[-1].i, t[0].r, 128, &text);
    return status ? status : text_result(ctx, 2, text);
}

/* 100: real x, width w, precision p: "%*.*f" with w, |p| and x; a
 * non-finite x as built-in 94 gives it. */
int strfmtr2(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    double x = t[0].r;
    int32_t w = t[-1].i;
    int64_t width = magnitude(w), prec = magnitude(t[-2].i);
    const char *text = nullptr;
    if (!isfinite(x)) {
        int status = real_text(ctx, "strfmtr2", x, &text);
        return status ? status : text_result(ctx, 3, text);
    }
    if (width > VLSTR_MAXLEN)
        return too_long(ctx, "strfmtr2");
    size_t size = width + 1 > REALTEXT_SIZE ? (size_t)width + 1 : REALTEXT_SIZE;
    /* "0." and the precision's digits must fit at the least. */
    if (prec + 2 >= (int64_t)size)
        return too_long(ctx, "strfmtr2");
    char local[REALTEXT_SIZE];
    char *buf = text_buffer(local, sizeof local, size);
    if (!buf)
        return too_long(ctx, "strfmtr2");
    int n = vlfixtext(buf, size, (int)w, (int)prec, x);
    if (n < 0)
        n = snprintf(buf, size, "%*.*f", (int)w, (int)prec, x);
    int status = 0;
    if (n < 0 || (size_t)n >= size)
        status = too_long(ctx, "strfmtr2");
    else
        text = made_text(ctx, buf, n);
    release_buffer(buf, local);
    return status ? status : text_result(ctx, 3, text);
}

int scstrlen(TRNMcontext *ctx)
{
    return int_result(ctx, 1, vlutf8count(vlrefstr(ctx->top->s), -1));
}
