/*
 * The tokenizer: the readers of identifiers, strings, numbers and symbols
 * on the current input stream, and the line skip, with the character-class
 * table that the whole runtime shares.
 *
 * A reader looks at its first character through the stream's text
 * lookahead (CR LF reads as LF), then takes the bytes of its token straight
 * from the stream buffer, refilling it when used up; quoted strings use the
 * lookahead throughout so that a CR LF inside them becomes one LF. Token
 * texts are collected in a 512-byte local buffer and moved into the calling
 * thread's growing text buffer when longer. Errors are printed with a
 * location text (line, or line and column, and the stream's name) unless
 * the stream is silent.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "trnnls.h"
#include "vldyntext.h"
#include "vlmsg.h"
#include "vlstream.h"
#include "vltoken.h"

/* Index 0 is the byte value -128: entries -128..-1 for signed characters,
 * then the 256 byte values. */
VL_DATA const unsigned char vlctype[VLCTYPE_SIZE] = {
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x28, 0x20, 0x00, 0x20, 0x20, 0x20, 0x20, 0x00, 0x20, 0x20, 0x20, 0x60, 0x20, 0x60, 0x60, 0x20,
    0x76, 0x76, 0x76, 0x76, 0x76, 0x76, 0x76, 0x76, 0x76, 0x76, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x75, 0x75, 0x75, 0x75, 0x75, 0x75, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71,
    0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x20, 0x00, 0x20, 0x20, 0x60,
    0x20, 0x75, 0x75, 0x75, 0x75, 0x75, 0x75, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71,
    0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x71, 0x20, 0x20, 0x20, 0x20, 0x00,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00,
};

/* ---- Stream access -------------------------------------------------------- */

static vlstream *cur_in(TRNMcontext *ctx)
{
    return vlgetstreamstate(ctx)->curin;
}

/* The first character of a token through the text lookahead, as a byte
 * value; 0 at the end of the data. */
static int first_char(TRNMcontext *ctx, vlstream *s)
{
    return nextchar_stream(ctx, s) & 0xFF;
}

/* The byte at the position without CR LF folding, refilling the buffer when
 * it is used up; 0 at the end of the data. */
static inline int peek_byte(TRNMcontext *ctx, vlstream *s)
{
    if (s->position >= s->count && (fill_inbuf(ctx, s) < 0 || s->count == 0))
        return 0;
    return (unsigned char)VLS_DATA(s)[s->position];
}

static inline void consume(vlstream *s)
{
    s->position++;
    s->column++;
}

/* Consume a character of a quoted string: a LF starts a new line. */
static void consume_text_char(vlstream *s, int c)
{
    s->position++;
    if (c == '\n') {
        s->line++;
        s->column = 0;
    } else {
        s->column++;
    }
}

/* ---- Token texts ----------------------------------------------------------- */

typedef struct tokbuf {
    char *text;
    int size; /* usable bytes; text[size] holds the terminator */
    int n;
    char local[512];
} tokbuf;

static void tok_init(tokbuf *t)
{
    t->text = t->local;
    t->size = (int)sizeof t->local - 1;
    t->n = 0;
}

/* Move the text into the thread's buffer, which then holds at least need
 * usable bytes. */
static void tok_grow(tokbuf *t, int need)
{
    int keep = t->n;
    t->size = vlgetdyntext(need, &t->text, &keep);
}

static inline void tok_add(tokbuf *t, char c)
{
    if (t->n >= t->size)
        tok_grow(t, t->n + 1);
    t->text[t->n++] = c;
}

static void tok_append(tokbuf *t, const char *bytes, int n)
{
    if (t->n + n > t->size)
        tok_grow(t, t->n + n);
    memcpy(t->text + t->n, bytes, (size_t)n);
    t->n += n;
}

static void tok_release(tokbuf *t)
{
    if (t->text != t->local)
        vlresetdyntext();
}

/* The dictionary keeps a text given at level -1 in place; a token's text
 * lives only during the call, so it is copied (level 0) instead. */
static htentry *intern(dico *d, tokbuf *t, int level)
{
    if (level == VLLEV_INPLACE)
        level = 0;
    htentry *e = vlfindstring(d, t->text, t->n, level);
    tok_release(t);
    return e;
}

/* ---- Errors ------------------------------------------------------------------ */

/* The location text of a place of a stream: the line that ended when the
 * column is 0 (just after a line end), else the line and the column. */
void vllocation_text(char *where, size_t size, const char *name, int line, int column)
{
    if (!name)
        name = "";
    if (column == 0)
        snprintf(where, size, vlrttext(" at line %d of `%s'"), line - 1, name);
    else
        snprintf(where, size, vlrttext(" at (%d,%d) of `%s'"), line, column, name);
}

static void located_error(TRNMcontext *ctx, vlstream *s, int code, va_list args)
{
    if (!s) {
        vlerrorat(ctx, nullptr, code, args);
        return;
    }
    if (s->mode & VLF_SILENT)
        return;
    char where[256];
    vllocation_text(where, sizeof where, s->name, s->line, s->column);
    vlerrorat(ctx, where, code, args);
}

/* Print a message with the stream's location unless the stream is silent. */
static void token_error(TRNMcontext *ctx, vlstream *s, int code, ...)
{
    va_list args;
    va_start(args, code);
    located_error(ctx, s, code, args);
    va_end(args);
}

void vlinputerror(TRNMcontext *ctx, int code, ...)
{
    va_list args;
    va_start(args, code);
    located_error(ctx, cur_in(ctx), code, args);
    va_end(args);
}

/* ---- Identifiers --------------------------------------------------------------- */

static inline int ident_char(int c)
{
    return (VLCTYPE(c) & VLC_ALNUM) || c == '_';
}

static inline int bare_char(int c)
{
    return c != 0 && !(VLCTYPE(c) & VLC_SPACE);
}

/* Collect the run of bytes of a class straight from the buffer, across
 * refills. Bare words count columns by characters: a UTF-8 continuation
 * byte adds none. */
static void collect_run(TRNMcontext *ctx, vlstream *s, tokbuf *t, int bare)
{
    for (;;) {
        const char *b = VLS_DATA(s);
        int p = s->position, end = s->count, start = p, cols = 0;
        if (bare) {
            for (; p < end && bare_char((unsigned char)b[p]); p++)
                cols += ((unsigned char)b[p] & 0xC0) != 0x80;
        } else {
            for (; p < end && ident_char((unsigned char)b[p]); p++)
                ;
            cols = p - start;
        }
        tok_append(t, b + start, p - start);
        s->position = p;
        s->column += cols;
        if (p < end || fill_inbuf(ctx, s) < 0 || s->count == 0)
            return;
    }
}

int vlread_ident(TRNMcontext *ctx, dico *d, htentry **entry, int level)
{
    vlstream *s = cur_in(ctx);
    if (!s)
        return VLT_NOTOKEN;
    int c = first_char(ctx, s);
    if (!(VLCTYPE(c) & VLC_ALPHA) && c != '_') {
        token_error(ctx, s, VLE_IDENT_EXPECTED);
        return VLT_NOTOKEN;
    }
    tokbuf t;
    tok_init(&t);
    collect_run(ctx, s, &t, 0);
    htentry *e = intern(d, &t, level);
    if (!e) {
        token_error(ctx, s, VLE_GENERAL, "read_ident",
                    vlrttext("Use of CKLEV where not expected"));
        return VLT_NOTOKEN;
    }
    *entry = e;
    return e->level == VLLEV_KEYWORD ? (int)e->type : VLT_IDENT;
}

/* ---- Strings ----------------------------------------------------------------------- */

static void add_code_point(tokbuf *t, int code)
{
    char out[4];
    int n = TNLScodetoutf8(code, out);
    tok_append(t, out, n);
}

static int octal_escape(TRNMcontext *ctx, vlstream *s, tokbuf *t, int c)
{
    int value = 0;
    for (int k = 0; k < 3 && c >= '0' && c <= '7'; k++) {
        value = value * 8 + (c - '0');
        consume(s);
        c = first_char(ctx, s);
    }
    if (value == 0 || value > 255) {
        token_error(ctx, s, VLE_INVALID_CHAR);
        return -1;
    }
    add_code_point(t, value);
    return 0;
}

/* Up to four hexadecimal digits; the string goes on with the first
 * character that is not one of them. */
static int unicode_escape(TRNMcontext *ctx, vlstream *s, tokbuf *t)
{
    consume(s);
    int value = 0;
    int c = first_char(ctx, s);
    for (int k = 0; k < 4 && (VLCTYPE(c) & VLC_XDIGIT); k++) {
        value = value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        consume(s);
        c = first_char(ctx, s);
    }
    char out[4];
    int n = value ? TNLScodetoutf8(value, out) : 0;
    if (n == 0) {
        token_error(ctx, s, VLE_INVALID_CHAR);
        return -1;
    }
    tok_append(t, out, n);
    return 0;
}

/* The escape after a backslash (already consumed); 0, or -1 after an
 * error. */
static int read_escape(TRNMcontext *ctx, vlstream *s, tokbuf *t)
{
    int c = first_char(ctx, s);
    char stored;
    switch (c) {
    case 0:
        token_error(ctx, s, VLE_UNFINISHED_STRING);
        return -1;
    case 'a': stored = 7; break;
    case 'b': stored = 8; break;
    case 'f': stored = 12; break;
    case 'n': stored = 10; break;
    case 'r': stored = 13; break;
    case 't': stored = 9; break;
    case 'v': stored = 11; break;
    case 'u':
        return unicode_escape(ctx, s, t);
    default:
        if (c >= '0' && c <= '7')
            return octal_escape(ctx, s, t, c);
        tok_add(t, (char)c);
        consume_text_char(s, c);
        return 0;
    }
    tok_add(t, stored);
    consume(s);
    return 0;
}

/* The text between quotes (the opening one is current); 0, or -1 after an
 * error. */
static int read_quoted(TRNMcontext *ctx, vlstream *s, tokbuf *t, int quote)
{
    consume(s);
    for (;;) {
        int c = first_char(ctx, s);
        if (c == 0) {
            token_error(ctx, s, VLE_UNFINISHED_STRING);
            return -1;
        }
        if (c == quote) {
            consume(s);
            return 0;
        }
        if (c == '\\' && quote == '"') {
            consume(s);
            if (read_escape(ctx, s, t) != 0)
                return -1;
            continue;
        }
        tok_add(t, (char)c);
        consume_text_char(s, c);
    }
}

int vlread_string(TRNMcontext *ctx, dico *d, htentry **entry, int level)
{
    vlstream *s = cur_in(ctx);
    if (!s)
        return VLT_NOTOKEN;
    tokbuf t;
    tok_init(&t);
    int c = first_char(ctx, s);
    if (c == '"' || c == '\'') {
        if (read_quoted(ctx, s, &t, c) != 0) {
            tok_release(&t);
            return VLT_NOTOKEN;
        }
    } else if (bare_char(c)) {
        collect_run(ctx, s, &t, 1);
    }
    *entry = intern(d, &t, level);
    return VLT_STRING;
}

/* ---- Numbers --------------------------------------------------------------------------- */

static inline int is_digit(int c)
{
    return (VLCTYPE(c) & VLC_DIGIT) != 0;
}

/* Accumulate digits: value = 10 * value + digit; *count gets their number. */
static double read_digits(TRNMcontext *ctx, vlstream *s, int *c, int *count)
{
    double value = 0;
    int n = 0;
    while (is_digit(*c)) {
        value = 10 * value + (*c - '0');
        consume(s);
        *c = peek_byte(ctx, s);
        n++;
    }
    *count = n;
    return value;
}

/* inf (with its sign) or nan, in either case of letters. */
static int read_special(TRNMcontext *ctx, vlstream *s, int c, double sign, int *ival,
                        double *rval)
{
    const char *word = (c | 0x20) == 'i' ? "inf" : (c | 0x20) == 'n' ? "nan" : nullptr;
    int k = 0;
    while (word && k < 3 && (c | 0x20) == word[k]) {
        consume(s);
        if (++k < 3)
            c = peek_byte(ctx, s);
    }
    *ival = 0;
    if (k < 3) {
        token_error(ctx, s, VLE_NUMBER_EXPECTED);
        return VLT_NOTOKEN;
    }
    *rval = word[0] == 'i' ? sign * INFINITY : NAN;
    return VLT_REAL;
}

/* A value without fraction or exponent: an integer when it fits. */
static int integer_or_real(double value, int *ival, double *rval)
{
    if (value >= -2147483648.0 && value <= 2147483647.0) {
        *ival = (int)value;
        *rval = 0;
        return VLT_INTEGER;
    }
    *ival = 0;
    *rval = value;
    return VLT_REAL;
}

/* Give the consumed full stop back: it is stored in front of the position,
 * which may be the pushback byte after a refill. */
static void put_back_stop(vlstream *s)
{
    s->position--;
    s->column--;
    VLS_DATA(s)[s->position] = '.';
}

/* A full stop without digits on either side (already put back). */
static int lone_stop(TRNMcontext *ctx, vlstream *s, int *ival, double *rval, int clear_real,
                     int quiet)
{
    *ival = 1;
    if (clear_real)
        *rval = 0;
    if (!quiet)
        token_error(ctx, s, VLE_NUMBER_EXPECTED);
    return VLT_NOTOKEN;
}

/* The exponent after e or E (current): the value times ten to its power. */
static int read_exponent(TRNMcontext *ctx, vlstream *s, double value, int *ival, double *rval)
{
    consume(s);
    int c = peek_byte(ctx, s);
    double esign = 1;
    if (c == '+' || c == '-') {
        esign = c == '-' ? -1 : 1;
        consume(s);
        c = peek_byte(ctx, s);
    }
    if (!is_digit(c)) {
        token_error(ctx, s, VLE_EXPONENT_DIGIT);
        *ival = 0;
        return VLT_NOTOKEN;
    }
    int n;
    double e = read_digits(ctx, s, &c, &n);
    /* a zero stays zero whatever the exponent (0 times an infinite power
     * would be no number) */
    *rval = value == 0 ? value : value * pow(10.0, esign * e);
    return VLT_REAL;
}

static int digits_number(TRNMcontext *ctx, vlstream *s, int c, double sign, int *ival,
                         double *rval, int quiet);

int vlread_number(TRNMcontext *ctx, int *ival, double *rval, int quiet)
{
    vlstream *s = cur_in(ctx);
    if (!s) {
        *ival = 0;
        return VLT_NOTOKEN;
    }
    int c = first_char(ctx, s);
    double sign = 1;
    if (c == '+' || c == '-') {
        sign = c == '-' ? -1 : 1;
        consume(s);
        c = peek_byte(ctx, s);
    }
    if (!is_digit(c) && c != '.')
        return read_special(ctx, s, c, sign, ival, rval);
    int r = digits_number(ctx, s, c, sign, ival, rval, quiet);
    /* Digits whose value lies beyond the largest real are no number:
     * only a written inf stands for infinity. */
    if (r == VLT_REAL && !isfinite(*rval)) {
        if (!quiet)
            token_error(ctx, s, VLE_READ_ERROR, vlrttext("real number out of range"));
        *ival = 0;
        *rval = 0;
        return VLT_NOTOKEN;
    }
    return r;
}

/* The number of the digits at c (a digit or a full stop), the sign
 * already read. */
static int digits_number(TRNMcontext *ctx, vlstream *s, int c, double sign, int *ival,
                         double *rval, int quiet)
{
    int before;
    double value = sign * read_digits(ctx, s, &c, &before);
    if (c == '.') {
        consume(s);
        c = peek_byte(ctx, s);
        if (is_digit(c)) {
            double f = 0, d = sign;
            while (is_digit(c)) {
                f = 10 * f + (c - '0');
                d *= 10;
                consume(s);
                c = peek_byte(ctx, s);
            }
            value += f / d;
        } else {
            int letter_or_stop = (VLCTYPE(c) & VLC_ALPHA) || c == '.';
            if (letter_or_stop || before == 0)
                put_back_stop(s);
            if (before == 0)
                return lone_stop(ctx, s, ival, rval, letter_or_stop, quiet);
            if (letter_or_stop)
                return integer_or_real(value, ival, rval);
            *rval = value; /* "3." is the real 3.0 */
            return VLT_REAL;
        }
    } else if (c != 'e' && c != 'E') {
        return integer_or_real(value, ival, rval);
    }
    if (c == 'e' || c == 'E')
        return read_exponent(ctx, s, value, ival, rval);
    *rval = value;
    return VLT_REAL;
}

/* ---- Symbols ------------------------------------------------------------------------------- */

/* The second character of a two-character operator, consumed when it is
 * there; the operator's code, or 0. */
static int second_char(TRNMcontext *ctx, vlstream *s, int first)
{
    int c = peek_byte(ctx, s);
    int code = 0;
    switch (first) {
    case '+': code = c == '=' ? VLT_PLUSEQ : 0; break;
    case '-': code = c == '=' ? VLT_MINUSEQ : 0; break;
    case ':': code = c == '=' ? VLT_ASSIGN : c == ':' ? VLT_SCOPE : 0; break;
    case '<': code = c == '=' ? VLT_LE : c == '>' ? VLT_NE : 0; break;
    case '=': code = c == '=' ? VLT_EQEQ : 0; break;
    case '>': code = c == '=' ? VLT_GE : 0; break;
    }
    if (code)
        consume(s);
    return code;
}

/* A UTF-8 character whose lead byte (consumed) is c: its code point, or
 * that of the question mark when it does not decode. */
static int read_utf8_char(TRNMcontext *ctx, vlstream *s, int c)
{
    char bytes[4];
    int n = 1;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    bytes[0] = (char)c;
    for (; more > 0; more--) {
        int b = peek_byte(ctx, s);
        if (b == 0)
            break;
        bytes[n++] = (char)b;
        s->position++; /* the whole character counts as one column */
    }
    const char *cursor = bytes;
    int code = TNLSutf8tocode(&cursor, bytes + n);
    return code < 0 ? '?' : code;
}

int vlread_symbol(TRNMcontext *ctx, int *code)
{
    vlstream *s = cur_in(ctx);
    int c = s ? first_char(ctx, s) : 0;
    if (c == 0) {
        *code = 0;
        return VLT_EOF;
    }
    consume(s);
    int token = c;
    if (c == '\n') {
        s->line++;
        s->column = 0;
        token = VLT_NEWLINE;
    } else if (c >= 0xC0) {
        token = read_utf8_char(ctx, s, c);
    } else if (strchr("+-:<=>", c)) {
        int op = second_char(ctx, s, c);
        if (op)
            token = op;
    }
    *code = token;
    return token >= 192 && c >= 0xC0 ? VLT_WIDECHAR : token;
}

/* ---- Line skip ------------------------------------------------------------------------------- */

void vlskipline(TRNMcontext *ctx)
{
    vlstream *s = cur_in(ctx);
    if (!s || first_char(ctx, s) == 0)
        return;
    for (;;) {
        const char *b = VLS_DATA(s);
        int p = s->position, end = s->count;
        while (p < end && b[p] != '\n' && b[p] != 0)
            p++;
        s->column += p - s->position;
        s->position = p;
        if (p < end || fill_inbuf(ctx, s) < 0 || s->count == 0)
            return;
    }
}
