/*
 * Reading a value of a module type in the text data format of
 * initialisations blocks: one text is taken from the current input stream
 * (a text between double quotes with escapes, a text between single quotes
 * taken as it stands, or a bare word) and handed to the type's from-text
 * operation, which decides what the text means.
 *
 * The text is collected in a 512-byte buffer of the call and moves to the
 * calling thread's growing text buffer when it is longer; that buffer is
 * released at the end when it was used.
 */
#include <string.h>

#include "trnnls.h"
#include "vldyntext.h"
#include "vlextobj.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlstream.h"

#define READ_TEXTBUF 512

typedef struct readtext {
    char local[READ_TEXTBUF];
    char *buf;
    int cap;  /* bytes usable in buf, the terminating zero included */
    int len;
    int dyn;  /* buf is the thread's text buffer */
} readtext;

static void text_init(readtext *t)
{
    t->buf = t->local;
    t->cap = READ_TEXTBUF;
    t->len = 0;
    t->dyn = 0;
}

static void text_add(readtext *t, const char *bytes, int n)
{
    if (t->len + n + 1 > t->cap) {
        char *b = t->buf;
        int size = t->len;
        vlgetdyntext(t->len + n + 1, &b, &size);
        t->buf = b;
        t->cap = size;
        t->dyn = 1;
    }
    memcpy(t->buf + t->len, bytes, (size_t)n);
    t->len += n;
}

static void text_addc(readtext *t, int c)
{
    char b = (char)c;
    text_add(t, &b, 1);
}

static int is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static int ends_word(int c)
{
    return c == 0 || is_space(c) || (c != 0 && strchr("!(),:[]", c) != nullptr);
}

static int hex_value(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Consumes the current character; the next one in *c. */
static void advance(TRNMcontext *ctx, int *c)
{
    vlread_char(ctx, c);
}

static int invalid_char(TRNMcontext *ctx)
{
    vlerror(ctx, VLE_INVALID_CHAR);
    return VLST_ERROR;
}

/* One to three octal digits from *c: the character of that value. */
static int octal_escape(TRNMcontext *ctx, readtext *t, int *c)
{
    int value = 0;
    for (int n = 0; n < 3 && *c >= '0' && *c <= '7'; n++) {
        value = value * 8 + (*c - '0');
        advance(ctx, c);
    }
    if (value == 0 || value > 255)
        return invalid_char(ctx);
    if (value < 128) {
        text_addc(t, value);
    } else {
        text_addc(t, 0xC0 | (value >> 6));
        text_addc(t, 0x80 | (value & 0x3F));
    }
    return VLST_OK;
}

/* After \u (consumed): four hexadecimal digits give a code point in UTF-8;
 * fewer give the character 11, and the character after them is read as
 * ordinary text. */
static int unicode_escape(TRNMcontext *ctx, readtext *t, int *c)
{
    int value = 0, digits = 0;
    for (int d; digits < 4 && (d = hex_value(*c)) >= 0; digits++) {
        value = value * 16 + d;
        advance(ctx, c);
    }
    if (digits < 4) {
        text_addc(t, 11);
        return VLST_OK;
    }
    char utf8[8];
    int n = value ? TNLScodetoutf8(value, utf8) : 0;
    if (n <= 0)
        return invalid_char(ctx);
    text_add(t, utf8, n);
    return VLST_OK;
}

/* The escape whose letter is the current character *c. */
static int escape(TRNMcontext *ctx, readtext *t, int *c)
{
    static const char letters[] = "abfnrtv";
    static const char codes[] = {7, 8, 12, 10, 13, 9, 11};
    const char *l = strchr(letters, *c);
    if (l && *c) {
        text_addc(t, codes[l - letters]);
        advance(ctx, c);
        return VLST_OK;
    }
    if (*c >= '0' && *c <= '7')
        return octal_escape(ctx, t, c);
    if (*c == 'u') {
        advance(ctx, c);
        return unicode_escape(ctx, t, c);
    }
    text_addc(t, *c);
    advance(ctx, c);
    return VLST_OK;
}

/* A quoted text; the current character is the opening quote. */
static int quoted(TRNMcontext *ctx, readtext *t, int quote)
{
    int c;
    advance(ctx, &c);
    for (;;) {
        if (c == 0) {
            vlerror(ctx, VLE_UNFINISHED_STRING);
            return VLST_ERROR;
        }
        if (c == quote) {
            advance(ctx, nullptr);
            return VLST_OK;
        }
        if (c == '\\' && quote == '"') {
            advance(ctx, &c);
            if (c == 0)
                continue; /* unfinished */
            int st = escape(ctx, t, &c);
            if (st != VLST_OK)
                return st;
            continue;
        }
        text_addc(t, c);
        advance(ctx, &c);
    }
}

/* A bare word from the current character c up to a delimiter. */
static void bare_word(TRNMcontext *ctx, readtext *t, int c)
{
    while (!ends_word(c)) {
        text_addc(t, c);
        advance(ctx, &c);
    }
}

static int read_text(TRNMcontext *ctx, readtext *t)
{
    int c = vlnextchar(ctx);
    if (c == '"' || c == '\'')
        return quoted(ctx, t, c);
    bare_word(ctx, t, c); /* white space or a delimiter: the empty text */
    return VLST_OK;
}

int vlreadextval(TRNMcontext *ctx, int typnum, void *target)
{
    vltypeentry *te = vlextentry(ctx, typnum);
    if (!te || !te->fromstr) {
        vlerror(ctx, VLE_GENERAL, "readextval", te ? "operation not supported" : "unknown type");
        return VLST_ERROR;
    }
    if (!target) {
        vlerror(ctx, VLE_NULL_REF, "readextval");
        return VLST_ERROR;
    }
    readtext t;
    text_init(&t);
    int st = read_text(ctx, &t);
    if (st == VLST_OK) {
        t.buf[t.len] = '\0';
        TRNMtypfromstr fromstr = (TRNMtypfromstr)te->fromstr;
        if (fromstr(ctx, vlextlibctx(te), target, t.buf, typnum, nullptr) != 0)
            st = VLST_ERROR;
    }
    if (t.dyn)
        vlresetdyntext();
    return st;
}
