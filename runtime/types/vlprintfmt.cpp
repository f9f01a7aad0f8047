/*
 * Formatted output of language values: built-in 113 (scprintf) prints on
 * the run's current output stream, built-in 172 (scfprintf) on an open
 * output stream chosen by number, and vlfmtprint lets a module print one
 * value through the same walk.
 *
 * The format (top cell) is copied into run memory and walked once. It is
 * cut at every '%' into segments of one conversion each: an elementary
 * conversion hands its segment (literal text included) to the stream
 * printf together with one value; a structured one (%A %S %L %T) prints
 * the text before its '%', then the value through its writer, then the text
 * after its letter. The values come off the stack in the order of the
 * conversions.
 *
 * A write that fails on its stream (a full device, a closed pipe) fails the
 * statement with an input/output failure, as a failed read does; the
 * stream's own report (message 29) names the file.
 *
 * A conversion is accepted only in the form the stream printf understands
 * without further arguments: up to three flags, a width, a precision, an l
 * (a '*' would make it read a value that was never passed). Anything else,
 * and a format that ends inside a conversion, is a corrupted format.
 */
#include <stdarg.h>
#include <string.h>

#include "vlbiserv.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"
#include "vlstream.h"
#include "vlvalwrite.h"

static int is_conv_letter(char c)
{
    return c && strchr("cdiouxXefgErspbASLT", c) != nullptr;
}

static int is_structured(char c)
{
    return c == 'A' || c == 'S' || c == 'L' || c == 'T';
}

static int is_digit(char c)
{
    return c >= '0' && c <= '9';
}

/* The characters between '%' and the conversion letter: [flags, at most
 * three] [width digits] [. precision digits] [l]. */
static int spec_ok(const char *p, const char *end)
{
    for (int n = 0; n < 3 && p < end && strchr("#0- +", *p); n++)
        p++;
    while (p < end && is_digit(*p))
        p++;
    if (p < end && *p == '.')
        for (p++; p < end && is_digit(*p);)
            p++;
    if (p < end && *p == 'l')
        p++;
    return p == end;
}

static int corrupted(TRNMcontext *ctx)
{
    vlerror(ctx, VLE_PRINTF_FORMAT);
    return VLST_ERROR;
}

/* Take the top cell; -1 when the stack holds no more values. */
static int pop_cell(TRNMcontext *ctx, vlcell *v)
{
    if (ctx->top <= ctx->base)
        return -1;
    *v = *ctx->top--;
    return 0;
}

/* Print the text from `from` up to cut (the end when cut is null) with no
 * value: only "%%" pairs can be in it. */
static void print_plain(TRNMcontext *ctx, char *from, char *cut)
{
    if (cut)
        *cut = '\0';
    if (*from)
        vlprintf(ctx, from);
    if (cut)
        *cut = '%';
}

/* Print the segment up to cut with one value for the letter. */
static void print_value(TRNMcontext *ctx, char *seg, char *cut, char letter, const vlcell *v)
{
    if (cut)
        *cut = '\0';
    switch (letter) {
    case 'e': case 'f': case 'g': case 'E': case 'r':
        vlprintf(ctx, seg, v->r);
        break;
    case 's':
        vlprintf(ctx, seg, vlrefstr(v->s) ? v->s : "");
        break;
    case 'p':
        vlprintf(ctx, seg, v->p);
        break;
    case 'b':
        vlprintf(ctx, seg, v->i ? "true" : "false");
        break;
    default:
        vlprintf(ctx, seg, v->i);
        break;
    }
    if (cut)
        *cut = '%';
}

/* Between '%' and a structured letter anything goes, except for T: nothing
 * (a type word comes with the value) or exactly three digits (the type). */
static int structured_ok(const char *p, const char *q)
{
    if (*q != 'T' || q == p + 1)
        return 1;
    return q == p + 4 && is_digit(p[1]) && is_digit(p[2]) && is_digit(p[3]);
}

/* The value of a structured conversion (letter at q, its '%' at p): 0, or a
 * status after a reported error. */
static int write_structured(TRNMcontext *ctx, char *p, char *q)
{
    vlcell v, tw;
    int typed2 = *q == 'T' && q == p + 1;
    if ((typed2 && pop_cell(ctx, &tw) < 0) || pop_cell(ctx, &v) < 0)
        return corrupted(ctx);
    int r;
    switch (*q) {
    case 'A':
        r = vlwritearr(ctx, vlrefarray(ctx, v.p));
        break;
    case 'S':
        r = vlwriteset(ctx, vlrefset(ctx, v.p));
        break;
    case 'L':
        r = vlwritelist(ctx, vlreflist(ctx, v.p));
        break;
    default: /* 'T': after a type word, or with three digits naming the type */
        if (typed2)
            r = vlwritetyped(ctx, (int)VLTW_CODE(tw.u) - VLTC_FIRSTTYPE, v.p);
        else
            r = vlwritetyped(ctx, (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0'), v.p);
        break;
    }
    return r == VLWRITE_REFUSED ? VLST_ERROR : 0;
}

/* The walk over a writable copy of the format. */
static int walk_format(TRNMcontext *ctx, char *fmt)
{
    char *seg = fmt;
    char *p = strchr(fmt, '%');
    if (!p) {
        print_plain(ctx, fmt, nullptr);
        return 0;
    }
    while (p) {
        char *q = p + 1;
        while (*q && *q != '%' && !is_conv_letter(*q))
            q++;
        if (!*q)
            return corrupted(ctx);
        char *cut;
        if (is_structured(*q)) {
            if (!structured_ok(p, q))
                return corrupted(ctx);
            if (p > seg) {
                *p = '\0';
                vlprintf(ctx, seg);
                *p = '%';
            }
            int r = write_structured(ctx, p, q);
            if (r)
                return r;
            cut = strchr(q + 1, '%');
            print_plain(ctx, q + 1, cut);
        } else if (!spec_ok(p + 1, q)) {
            return corrupted(ctx);
        } else if (*q == '%') {
            cut = strchr(q + 1, '%');
            print_plain(ctx, seg, cut);
        } else {
            vlcell v;
            if (pop_cell(ctx, &v) < 0)
                return corrupted(ctx);
            char letter = *q;
            if (letter == 'b')
                *q = 's';
            cut = strchr(q + 1, '%');
            print_value(ctx, seg, cut, letter, &v);
        }
        seg = p = cut;
    }
    return 0;
}

/* Built-in 113 on the current output stream: the format on top. */
static int print_formatted(TRNMcontext *ctx)
{
    vlcell f;
    if (pop_cell(ctx, &f) < 0)
        return corrupted(ctx);
    if (!vlrefstr(f.s) || !*f.s)
        return 0;
    uint32_t room;
    void *mark = vlnextmemblk(&ctx->runmem, &room);
    size_t len = strlen(f.s);
    char *copy = (char *)vlallocmem(&ctx->runmem, (uint32_t)len + 1, 0);
    memcpy(copy, f.s, len + 1);
    int status = walk_format(ctx, copy);
    vlfreemem(&ctx->runmem, mark);
    return status;
}

/* The statement's status after printing on s: a write failure of the
 * stream (its failed state, never for the error stream, whose failures are
 * not reported) is an output failure of the run. */
static int written(TRNMcontext *ctx, const vlstream *s, int status)
{
    if (status == 0 && s && (s->mode & VLF_FAILED) && !(s->mode & VLF_ERROR)) {
        ctx->iostatus |= 2;
        return VLST_IO;
    }
    return status;
}

int scprintf(TRNMcontext *ctx)
{
    vlstream *out = vlgetstreamstate(ctx)->curout;
    int status = print_formatted(ctx);
    return written(ctx, out, status);
}

/* Built-in 172: the stream number on top, then as built-in 113; the output
 * stream current before the call is current again afterwards. */
int scfprintf(TRNMcontext *ctx)
{
    vlcell n;
    if (pop_cell(ctx, &n) < 0)
        return corrupted(ctx);
    vlstreamstate *st = vlgetstreamstate(ctx);
    vlstream *before = st->curout;
    vlstream *prev = setoutstr(ctx, n.i, nullptr);
    if (!prev && st->curout == before)
        return VLST_ERROR; /* no such output stream: reported */
    vlstream *out = st->curout;
    int status = written(ctx, out, print_formatted(ctx));
    if (prev)
        setoutstr(ctx, 0, prev);
    else
        st->curout = nullptr;
    return status;
}

int vlfmtprint(TRNMcontext *ctx, const char *fmt, ...)
{
    if (!ctx)
        return VLST_ERROR;
    if (ctx->top + 2 > ctx->limit)
        return VLST_NOROOM;
    /* the one value is read as the C caller passed it for the format's
     * first conversion: a double for reals, a pointer for texts, addresses
     * and structured values, else an int */
    char letter = 0;
    for (const char *p = fmt ? strchr(fmt, '%') : nullptr; p; p = strchr(p + 2, '%')) {
        if (p[1] == '%')
            continue;
        const char *q = p + 1;
        while (*q && !is_conv_letter(*q))
            q++;
        letter = *q;
        break;
    }
    va_list args;
    va_start(args, fmt);
    vlcell *v = ++ctx->top;
    v->r = 0;
    if (letter && strchr("efgEr", letter))
        v->r = va_arg(args, double);
    else if (letter == 's' || letter == 'p' || is_structured(letter))
        v->p = va_arg(args, void *);
    else
        v->i = va_arg(args, int);
    va_end(args);
    (++ctx->top)->s = fmt;
    return print_formatted(ctx);
}
