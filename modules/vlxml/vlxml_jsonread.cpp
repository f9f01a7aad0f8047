/*
 * The JSON reader (see vlxml_jsonread.h). It accepts exactly the JSON
 * grammar: numbers in JSON's own form only, no raw control characters in
 * strings, no escapes but JSON's. Escaped surrogate pairs become one UTF-8
 * character; an escaped surrogate without its partner is kept as the
 * three-byte form of its code point (which the writer escapes again), and
 * \u0000 as a zero byte, so that what was read can be written back
 * unchanged. Input comes in blocks from the current input stream; the
 * line and column of the last byte read locate errors.
 */
#include <stdlib.h>
#include <string.h>

#include "vlxml_jsonread.h"

#define INBLOCK 65536

void jsonreader_init(jsonreader *r, TRNMcontext *ctx, const jsonreader_callbacks *cb, void *user)
{
    memset(r, 0, sizeof *r);
    r->ctx = ctx;
    r->cb = cb;
    r->user = user;
    r->line = 1;
}

void jsonreader_done(jsonreader *r)
{
    free(r->in);
    free(r->acc);
    free(r->open);
    r->in = nullptr;
    r->acc = nullptr;
    r->open = nullptr;
}

/* ---- Input --------------------------------------------------------------------------- */

static int refill(jsonreader *r)
{
    if (r->at_end)
        return 0;
    if (!r->in && !(r->in = (char *)malloc(INBLOCK))) {
        r->at_end = 1;
        return 0;
    }
    int n = vlxml_ni->vlread_bytes(r->ctx, r->in, INBLOCK);
    r->inpos = 0;
    r->inlen = n > 0 ? n : 0;
    if (n <= 0)
        r->at_end = 1;
    return r->inlen;
}

/* The next byte without taking it, -1 at the end of the input. */
static inline int peek(jsonreader *r)
{
    if (r->inpos >= r->inlen && !refill(r))
        return -1;
    return (unsigned char)r->in[r->inpos];
}

static inline int take(jsonreader *r)
{
    int c = peek(r);
    if (c < 0)
        return -1;
    r->inpos++;
    if (c == '\n') {
        r->line++;
        r->column = 0;
    } else {
        r->column++;
    }
    return c;
}

/* Skips blanks; the next byte (not taken), -1 at the end. */
static int skip_blanks_loop(jsonreader *r)
{
    for (;;) {
        if (r->inpos >= r->inlen && !refill(r))
            return -1;
        const char *in = r->in;
        int pos = r->inpos, len = r->inlen;
        while (pos < len) {
            unsigned char c = (unsigned char)in[pos];
            if (c == ' ' || c == '\t' || c == '\r') {
                r->column++;
            } else if (c == '\n') {
                r->line++;
                r->column = 0;
            } else {
                r->inpos = pos;
                return c;
            }
            pos++;
        }
        r->inpos = pos;
    }
}

/* The same, the common cases inline: no blank, or one space, before a
 * byte of the same block (every byte above the space is no blank). */
static inline int skip_blanks(jsonreader *r)
{
    int pos = r->inpos;
    if (pos + 1 < r->inlen) {
        unsigned char c = (unsigned char)r->in[pos];
        if (c > ' ')
            return c;
        unsigned char d = (unsigned char)r->in[pos + 1];
        if (c == ' ' && d > ' ') {
            r->inpos = pos + 1;
            r->column++;
            return d;
        }
    }
    return skip_blanks_loop(r);
}

static int fail(jsonreader *r, const char *msg)
{
    r->msg = msg;
    return 1;
}

/* ---- The accumulator ----------------------------------------------------------------- */

static int acc_grow(jsonreader *r, int n)
{
    int cap = (r->acclen + n + 1 + 2047) / 2048 * 2048;
    char *nb = (char *)realloc(r->acc, (size_t)cap);
    if (!nb)
        return fail(r, "Out of memory error");
    r->acc = nb;
    r->acccap = cap;
    return 0;
}

static inline int acc_put(jsonreader *r, const char *s, int n)
{
    if (r->acclen + n + 1 > r->acccap && acc_grow(r, n))
        return 1;
    memcpy(r->acc + r->acclen, s, (size_t)n);
    r->acclen += n;
    r->acc[r->acclen] = 0;
    return 0;
}

static int acc_byte(jsonreader *r, int c)
{
    if (r->acclen + 2 <= r->acccap) {
        r->acc[r->acclen++] = (char)c;
        r->acc[r->acclen] = 0;
        return 0;
    }
    char b = (char)c;
    return acc_put(r, &b, 1);
}

/* A code point in UTF-8; surrogates get the three-byte form of their
 * value, zero one zero byte. */
static int acc_code(jsonreader *r, unsigned cp)
{
    char b[4];
    int n;
    if (cp < 0x80) {
        b[0] = (char)cp;
        n = 1;
    } else if (cp < 0x800) {
        b[0] = (char)(0xC0 | (cp >> 6));
        b[1] = (char)(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        b[0] = (char)(0xE0 | (cp >> 12));
        b[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
        b[2] = (char)(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        b[0] = (char)(0xF0 | (cp >> 18));
        b[1] = (char)(0x80 | ((cp >> 12) & 0x3F));
        b[2] = (char)(0x80 | ((cp >> 6) & 0x3F));
        b[3] = (char)(0x80 | (cp & 0x3F));
        n = 4;
    }
    return acc_put(r, b, n);
}

/* ---- Scalars ------------------------------------------------------------------------- */

static int hex4(jsonreader *r, unsigned *cp)
{
    unsigned v = 0;
    for (int k = 0; k < 4; k++) {
        int c = peek(r);
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0)
            return fail(r, "invalid UTF sequence");
        take(r);
        v = v * 16 + (unsigned)d;
    }
    *cp = v;
    return 0;
}

static int is_high(unsigned cp)
{
    return cp >= 0xD800 && cp <= 0xDBFF;
}

static int is_low(unsigned cp)
{
    return cp >= 0xDC00 && cp <= 0xDFFF;
}

/* A \u escape (the "\u" taken); *pending holds a high surrogate waiting
 * for its low half, or 0. */
static int unicode_escape(jsonreader *r, unsigned *pending)
{
    unsigned cp;
    if (hex4(r, &cp))
        return 1;
    if (*pending) {
        unsigned high = *pending;
        *pending = 0;
        if (is_low(cp))
            return acc_code(r, 0x10000 + ((high - 0xD800) << 10) + (cp - 0xDC00));
        if (acc_code(r, high))
            return 1;
    }
    if (is_high(cp)) {
        *pending = cp;
        return 0;
    }
    return acc_code(r, cp);
}

static int simple_escape(jsonreader *r, int e)
{
    switch (e) {
    case '"': return acc_byte(r, '"');
    case '\\': return acc_byte(r, '\\');
    case '/': return acc_byte(r, '/');
    case 'b': return acc_byte(r, '\b');
    case 'f': return acc_byte(r, '\f');
    case 'n': return acc_byte(r, '\n');
    case 'r': return acc_byte(r, '\r');
    case 't': return acc_byte(r, '\t');
    default: return fail(r, "invalid escape sequence");
    }
}

/* The bytes that end a run of plain string bytes: the quotation mark,
 * the backslash and the control characters. */
struct stop_table {
    unsigned char stop[256];
    constexpr stop_table() : stop()
    {
        for (int c = 0; c < 256; c++)
            stop[c] = c < 0x20 || c == '"' || c == '\\';
    }
};
static constexpr stop_table STRING_STOP;

/* The end of the run of plain bytes from pos (at most len). */
static inline int plain_run(const char *in, int pos, int len)
{
    const unsigned char *u = (const unsigned char *)in;
    while (pos < len && !STRING_STOP.stop[u[pos]])
        pos++;
    return pos;
}

/* A string, the opening quotation mark not yet taken: its bytes in
 * r->text and r->textlen, which are those of the input block for a string
 * without escapes that ends in the block it starts in, else those of the
 * accumulator. */
static int read_string(jsonreader *r)
{
    take(r);
    r->acclen = 0;
    if (acc_put(r, "", 0))
        return 1;
    unsigned pending = 0;
    for (;;) {
        /* a run of plain bytes (no quotation mark, backslash or control
         * character, so no line feed) in one piece; the common string,
         * closed in the same block, ends here */
        if (!pending && r->inpos < r->inlen) {
            int start = r->inpos, pos = plain_run(r->in, start, r->inlen);
            if (pos < r->inlen && r->in[pos] == '"') {
                if (r->acclen == 0) { /* the whole string: its bytes in the block */
                    r->text = r->in + start;
                    r->textlen = pos - start;
                } else if (acc_put(r, r->in + start, pos - start)) {
                    return 1;
                } else {
                    r->text = r->acc;
                    r->textlen = r->acclen;
                }
                r->column += pos - start + 1;
                r->inpos = pos + 1;
                return 0;
            }
            if (pos > start) {
                if (acc_put(r, r->in + start, pos - start))
                    return 1;
                r->column += pos - start;
                r->inpos = pos;
                continue;
            }
        }
        int c = take(r);
        if (c < 0)
            return fail(r, "unfinished string.");
        if (c == '\\') {
            int e = take(r);
            if (e == 'u') {
                if (unicode_escape(r, &pending))
                    return 1;
                continue;
            }
            if (pending && acc_code(r, pending))
                return 1;
            pending = 0;
            if (e < 0)
                return fail(r, "unfinished string.");
            if (simple_escape(r, e))
                return 1;
            continue;
        }
        if (pending) {
            if (acc_code(r, pending))
                return 1;
            pending = 0;
        }
        if (c == '"') {
            r->text = r->acc;
            r->textlen = r->acclen;
            return 0;
        }
        if (c < 0x20)
            return fail(r, "control character in string");
        if (acc_byte(r, c))
            return 1;
    }
}

static int is_digit(int c)
{
    return c >= '0' && c <= '9';
}

static int digits(jsonreader *r)
{
    int n = 0;
    for (;;) {
        if (r->inpos >= r->inlen && !refill(r))
            return n;
        int start = r->inpos, pos = start, len = r->inlen;
        while (pos < len && is_digit((unsigned char)r->in[pos]))
            pos++;
        if (pos > start && acc_put(r, r->in + start, pos - start))
            return -1;
        r->column += pos - start;
        r->inpos = pos;
        n += pos - start;
        if (pos < len)
            return n;
    }
}

/* A number in JSON's form: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? */
static int read_number(jsonreader *r)
{
    r->acclen = 0;
    if (acc_put(r, "", 0))
        return 1;
    if (peek(r) == '-' && acc_byte(r, take(r)))
        return 1;
    int c = peek(r);
    if (c == '0') {
        if (acc_byte(r, take(r)))
            return 1;
    } else {
        int n = digits(r);
        if (n < 0)
            return 1;
        if (n == 0)
            return fail(r, "invalid number");
    }
    if (peek(r) == '.') {
        if (acc_byte(r, take(r)))
            return 1;
        int n = digits(r);
        if (n <= 0)
            return n < 0 ? 1 : fail(r, "invalid number");
    }
    c = peek(r);
    if (c == 'e' || c == 'E') {
        if (acc_byte(r, take(r)))
            return 1;
        c = peek(r);
        if ((c == '+' || c == '-') && acc_byte(r, take(r)))
            return 1;
        int n = digits(r);
        if (n <= 0)
            return n < 0 ? 1 : fail(r, "invalid number");
    }
    c = peek(r);
    if (is_digit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')
        return fail(r, "invalid number");
    return 0;
}

static int read_literal(jsonreader *r, const char *word, const char *msg)
{
    for (const char *w = word; *w; w++) {
        if (peek(r) != *w)
            return fail(r, msg);
        take(r);
    }
    return 0;
}

/* ---- Values and containers --------------------------------------------------------------- */

static_assert(JSON_MAX_DEPTH == 10000, "the message below names the limit");

static int push_open(jsonreader *r, int bracket)
{
    if (r->depth >= JSON_MAX_DEPTH)
        return fail(r, "nesting deeper than 10000 levels");
    if (r->depth >= r->opencap) {
        int cap = r->opencap ? r->opencap * 2 : 64;
        unsigned char *nb = (unsigned char *)realloc(r->open, (size_t)cap);
        if (!nb)
            return fail(r, "Out of memory error");
        r->open = nb;
        r->opencap = cap;
    }
    r->open[r->depth++] = (unsigned char)bracket;
    return 0;
}

static int aborted(jsonreader *r)
{
    r->msg = nullptr;
    return 1;
}

/* Starts a value at c: a scalar is read whole and reported; a container
 * is opened (*opened set). */
static int start_value(jsonreader *r, int c, const char *name, int namelen, int *opened)
{
    *opened = 0;
    const jsonreader_callbacks *cb = r->cb;
    if (c == '"') {
        if (read_string(r))
            return 1;
        return cb->value(r->user, name, namelen, JSON_STRING, r->text, r->textlen) ? aborted(r)
                                                                                     : 0;
    }
    if (c == '-' || is_digit(c)) {
        if (read_number(r))
            return 1;
        return cb->value(r->user, name, namelen, JSON_NUMBER, r->acc, r->acclen) ? aborted(r) : 0;
    }
    if (c == 't' || c == 'f' || c == 'n') {
        static const char *const words[] = {"true", "false", "null"};
        static const char *const msgs[] = {"expecting 'true' here", "expecting 'false' here",
                                           "expecting 'null' here"};
        int k = c == 't' ? 0 : c == 'f' ? 1 : 2;
        if (read_literal(r, words[k], msgs[k]))
            return 1;
        int kind = k == 2 ? JSON_NULL : JSON_BOOLEAN;
        return cb->value(r->user, name, namelen, kind, words[k], (int)strlen(words[k])) ? aborted(r)
                                                                                       : 0;
    }
    if (c == '[' || c == '{') {
        take(r);
        if (push_open(r, c))
            return 1;
        *opened = 1;
        int stop = c == '[' ? cb->open_array(r->user, name, namelen)
                            : cb->open_object(r->user, name, namelen);
        return stop ? aborted(r) : 0;
    }
    if (c >= 0)
        take(r);
    return fail(r, "expecting a JSON value here");
}

static int close_top(jsonreader *r)
{
    take(r);
    int bracket = r->open[--r->depth];
    int stop = bracket == '[' ? r->cb->close_array(r->user) : r->cb->close_object(r->user);
    return stop ? aborted(r) : 0;
}

/* An object member: its name, the colon, its value. */
static int member(jsonreader *r, int c, int *opened)
{
    if (c != '"') {
        if (c >= 0)
            take(r);
        return fail(r, "expecting a string here");
    }
    if (read_string(r))
        return 1;
    r->namelen = r->textlen < JSON_NAME_MAX ? r->textlen : JSON_NAME_MAX;
    memcpy(r->name, r->text, (size_t)r->namelen);
    r->name[r->namelen] = 0;
    if (skip_blanks(r) != ':') {
        take(r);
        return fail(r, "expecting ':' here");
    }
    take(r);
    return start_value(r, skip_blanks(r), r->name, r->namelen, opened);
}

int jsonreader_parse(jsonreader *r)
{
    int fresh = 0; /* the top container has no item yet */
    if (start_value(r, skip_blanks(r), nullptr, 0, &fresh))
        return 1;
    while (r->depth > 0) {
        int c = skip_blanks(r);
        int bracket = r->open[r->depth - 1];
        int closing = bracket == '[' ? ']' : '}';
        if (c == closing) {
            if (close_top(r))
                return 1;
            fresh = 0;
            continue;
        }
        if (!fresh) {
            if (c != ',') {
                if (c >= 0)
                    take(r);
                return fail(r, bracket == '[' ? "expecting ',' or ']' here"
                                              : "expecting ',' or '}' here");
            }
            take(r);
            c = skip_blanks(r);
        }
        int rc = bracket == '[' ? start_value(r, c, nullptr, 0, &fresh) : member(r, c, &fresh);
        if (rc)
            return 1;
    }
    if (skip_blanks(r) >= 0) {
        take(r);
        return aborted(r); /* text after the value */
    }
    return 0;
}

void jsonreader_report(jsonreader *r)
{
    xml_msg(r->ctx, XMLMSG_JSON_PARSER_ERROR, r->line, r->column,
            r->msg ? r->msg : "parsing aborted");
}
