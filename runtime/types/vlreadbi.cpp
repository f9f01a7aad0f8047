/*
 * Reading values from the run's current input stream: 107 (sciseof) tells
 * the end of the input, 108 (scresetnbread) clears the count of values
 * read, 109 (scread) reads one value of a type, 110 (screadstring) checks
 * that the input holds an expected value, 111 (scskipeol) skips the rest of
 * the line, 112 (scfskipline) skips blanks and comment lines, and 115
 * (scgetreadcnt) gives the count of values an initialisations block read
 * for a label (the dictionary word "!#" followed by the label, written
 * when "readcnt" is on). Characters
 * and tokens come from the stream layer; this file decides what is
 * skipped, what counts as a value and what goes back on the stack.
 *
 * A type word carries the type code in bits 0-11 and the line flag 0x1000:
 * without it a line end counts as a blank, with it a line end ends the
 * read. A pending input error (bit 0 of the run's iostatus) makes reads
 * fail and the skips do nothing until the model reads "iostatus".
 */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "vlbiserv.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"
#include "vlstream.h"
#include "vltoken.h"

#define READ_LINEFLAG 0x1000
#define IOST_INPUT 1

static int input_error(const TRNMcontext *ctx)
{
    return (ctx->iostatus & IOST_INPUT) != 0;
}

/* Skip spaces and tabs, and line ends unless line is set; the current
 * character after them (0 at the end of the input). */
static int skip_blanks(TRNMcontext *ctx, int line)
{
    int c = vlnextchar(ctx);
    while (c == ' ' || c == '\t' || (!line && c == '\n'))
        vlread_char(ctx, &c);
    return c;
}

/* Drop the rest of the line and its line end. */
static void skip_line(TRNMcontext *ctx)
{
    vlskipline(ctx);
    if (vlnextchar(ctx) == '\n')
        vlread_char(ctx, nullptr);
}

static int is_true_text(const char *s)
{
    return s && (strcmp(s, "true") == 0 || strcmp(s, "TRUE") == 0);
}

/* A number token, when the current character c can start one (a digit, a
 * sign, a full stop, or the i and n of inf and nan): anything else is no
 * number, and the tokenizer is not asked to complain about it. */
static int read_number(TRNMcontext *ctx, int c, int *iv, double *rv)
{
    *iv = 0;
    *rv = 0;
    if (!((c >= '0' && c <= '9') || strchr("+-.iInN", c)))
        return VLT_NOTOKEN;
    return vlread_number(ctx, iv, rv, 1);
}

/* A boolean: a number when a digit comes, else a word. */
static int read_boolean(TRNMcontext *ctx, int c, vlcell *out)
{
    int iv;
    double rv;
    if (c >= '0' && c <= '9') {
        int tok = read_number(ctx, c, &iv, &rv);
        if (tok == VLT_INTEGER)
            out->i = iv;
        else if (tok == VLT_REAL)
            out->i = rv != 0.0;
        return tok == VLT_INTEGER || tok == VLT_REAL;
    }
    htentry *e = nullptr;
    if (vlread_string(ctx, &ctx->model->dict, &e, 1) != VLT_STRING)
        return 0;
    out->i = is_true_text(e ? e->name : nullptr);
    return 1;
}

/* One value of the type word into out: 1 read, 0 not read, or minus the
 * status after a reported error. */
static int read_value(TRNMcontext *ctx, uint32_t typeword, vlcell *out)
{
    if (input_error(ctx))
        return 0;
    int c = skip_blanks(ctx, typeword & READ_LINEFLAG);
    if (c == 0 || c == '\n')
        return 0;
    int iv, tok;
    double rv;
    htentry *e = nullptr;
    memset(out, 0, sizeof *out);
    switch (typeword & 0xFFF) {
    case 1:
        tok = read_number(ctx, c, &iv, &rv);
        out->i = iv;
        return tok == VLT_INTEGER;
    case 2:
        tok = read_number(ctx, c, &iv, &rv);
        out->r = tok == VLT_INTEGER ? (double)iv : rv;
        return tok == VLT_INTEGER || tok == VLT_REAL;
    case 3:
        if (vlread_string(ctx, &ctx->model->dict, &e, 1) != VLT_STRING)
            return 0;
        out->s = e ? e->name : nullptr;
        return 1;
    case 4:
        return read_boolean(ctx, c, out);
    default:
        vlerror(ctx, VLE_GENERAL_TYPE, "read");
        return -VLST_ERROR;
    }
}

/* 107: push 1 at the end of the input, else 0. */
int sciseof(TRNMcontext *ctx)
{
    if (vlbi_noroom(ctx))
        return VLST_NOROOM;
    int eof = vlfeof(ctx) ? 1 : 0;
    (++ctx->top)->i = eof;
    return 0;
}

int scresetnbread(TRNMcontext *ctx)
{
    ctx->nbread = 0;
    return 0;
}

/* 109: type word (top). Read: the value in its place and 1 above it; not
 * read: the cell becomes 0. */
int scread(TRNMcontext *ctx)
{
    if (vlbi_noroom(ctx))
        return VLST_NOROOM;
    vlcell *cell = ctx->top, v;
    int r = read_value(ctx, cell->u, &v);
    if (r < 0)
        return -r;
    if (!r) {
        memset(cell, 0, sizeof *cell);
        return 0;
    }
    *cell = v;
    (++ctx->top)->i = 1;
    ctx->nbread++;
    return 0;
}

/* The input matches the expected text: blanks in front of both skipped,
 * then character by character; what matched is consumed. */
static int match_text(TRNMcontext *ctx, int line, const char *expected)
{
    skip_blanks(ctx, line);
    while (*expected == ' ' || *expected == '\t' || *expected == '\n')
        expected++;
    int c = vlnextchar(ctx);
    while (*expected && c == (int)(signed char)*expected) {
        vlread_char(ctx, &c);
        expected++;
    }
    return *expected == '\0';
}

/* 110: type word (top), expected value: both replaced by 1 when the input
 * holds that value, else 0. */
int screadstring(TRNMcontext *ctx)
{
    uint32_t typeword = ctx->top->u;
    vlcell expected = ctx->top[-1];
    vlcell *result = --ctx->top;
    int match = 0;
    if (!input_error(ctx)) {
        if ((typeword & 0xFFF) == 3) {
            if (!expected.s) {
                vlerror(ctx, VLE_NULL_REF, "readstring");
                return VLST_ERROR;
            }
            match = match_text(ctx, typeword & READ_LINEFLAG, expected.s);
        } else {
            vlcell v;
            int r = read_value(ctx, typeword, &v);
            if (r < 0)
                return -r;
            if (r && (typeword & 0xFFF) == 2)
                match = fabs(v.r - expected.r) <= ctx->zerotol;
            else if (r)
                match = v.i == expected.i;
        }
    }
    memset(result, 0, sizeof *result);
    result->i = match;
    if (match)
        ctx->nbread++;
    return 0;
}

/* 111: the rest of the current line and its line end. */
int scskipeol(TRNMcontext *ctx)
{
    if (!input_error(ctx) && !vlfeof(ctx))
        skip_line(ctx);
    return 0;
}

/* 112: comment characters (top): blanks, then every line whose first
 * non-blank character is one of them. */
int scfskipline(TRNMcontext *ctx)
{
    const char *chars = vlrefstr(ctx->top->s) ? vlrefstr(ctx->top->s) : "";
    ctx->top--;
    if (input_error(ctx))
        return 0;
    int c = skip_blanks(ctx, 1);
    while (!input_error(ctx) && c != 0 && strchr(chars, c)) {
        skip_line(ctx);
        c = skip_blanks(ctx, 1);
    }
    return 0;
}

/* 115: label (top), replaced by the count read for it (0: none). */
int scgetreadcnt(TRNMcontext *ctx)
{
    const char *label = vlrefstr(ctx->top->s);
    int32_t count = 0;
    if (label && *label && ctx->model) {
        size_t n = strlen(label);
        char local[256];
        char *name = n + 3 <= sizeof local ? local : (char *)malloc(n + 3);
        if (name) {
            name[0] = '!';
            name[1] = '#';
            memcpy(name + 2, label, n + 1);
            htentry *e = vlfindword(&ctx->model->dict, name, VLLEV_LOOKUP);
            if (e && e->type == 1)
                count = (int32_t)e->value;
            if (name != local)
                free(name);
        }
    }
    ctx->top->i = count;
    return 0;
}
