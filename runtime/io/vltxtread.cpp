/*
 * The reader of the text data format: fills the items of an
 * "initialisations from" block from the run's current input stream. A file
 * is a sequence of "label: value" entries separated by blanks, comments
 * ('!' to the end of the line) and commas (accepted with a warning once per
 * run); the first comments may name the file's encoding. Values follow the
 * item's type word: scalars, sets and lists in brackets, arrays with
 * optional index tuples, records by selected fields, and tables of several
 * arrays. A '*' stands for "no value here".
 *
 * The separator and skip loops can copy what they consume to the current
 * output stream: the writer's update mode rewrites an old file through
 * them so that comments and unknown entries survive unchanged.
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vlarray.h"
#include "vldrivers.h"
#include "vlextobj.h"
#include "vlmem.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlrecord.h"
#include "vlstream.h"
#include "vltoken.h"
#include "vltxtdata.h"
#include "vltypes.h"

#define MAXDIMS 64

static const char k_commawarn[] =
    "Vorla: WARNING: the symbol ',' cannot be used as a separator in data files "
    "(use exclusively spaces)\n";

/* ---- Characters and copies --------------------------------------------- */

/* The reader looks at the current input's buffer itself while the byte at
 * hand and the one after it are plain bytes of the buffer; a CR, the end of
 * the buffer or the pushback byte go through the byte layer's lookahead,
 * which folds CR LF, refills and counts exactly as vlnextchar and
 * vlread_char do. A loop that makes no call out of this file finds the
 * stream once. The reader always runs on a model (its dictionary, its
 * counters), so it takes the model's stream state from the model record,
 * where the model layer keeps it, instead of asking the stream layer for
 * every character; a model without one uses the stream layer's answer. */
static vlstream *cur_in(TRNMcontext *ctx)
{
    vlstreamstate *st = ctx && ctx->model ? ctx->model->streams : nullptr;
    return (st ? st : vlgetstreamstate(ctx))->curin;
}

static inline int peek_s(TRNMcontext *ctx, vlstream *s)
{
    if (!s)
        return 0;
    int p = s->position;
    if (p >= 0 && p < s->count) {
        char c = VLS_DATA(s)[p];
        if (c != '\r')
            return (signed char)c;
    }
    return nextchar_stream(ctx, s);
}

/* Consume the next character; the following one is returned. */
static inline int take_s(TRNMcontext *ctx, vlstream *s)
{
    if (!s)
        return 0;
    int p = s->position;
    if (p >= 0 && p + 1 < s->count) {
        const char *b = VLS_DATA(s);
        char c = b[p];
        if (c == '\n') {
            s->line++;
            s->column = 0;
        } else if (((unsigned char)c & 0xC0) != 0x80) {
            s->column++;
        }
        s->position = p + 1;
        if (b[p + 1] != '\r')
            return (signed char)b[p + 1];
        return nextchar_stream(ctx, s);
    }
    int next = 0;
    readchar_stream(ctx, s, &next);
    return next;
}

static int peekc(TRNMcontext *ctx) { return peek_s(ctx, cur_in(ctx)); }

static int takec(TRNMcontext *ctx) { return take_s(ctx, cur_in(ctx)); }

static int is_blank(int c) { return c != 0 && (VLCTYPE(c) & VLC_SPACE) != 0; }
static int is_digit(int c) { return c >= '0' && c <= '9'; }

/* Characters that end a bare word and cannot start one. */
static int ends_word(int c)
{
    return c == 0 || is_blank(c) || strchr("[]():,!", c) != nullptr;
}

void txtcopy_flush(TRNMcontext *ctx, txtcopy *cp)
{
    if (cp && cp->len > 0)
        vlwrite_bytes(ctx, cp->buf, cp->len);
    if (cp)
        cp->len = 0;
}

void txtcopy_put(TRNMcontext *ctx, txtcopy *cp, int c)
{
    if (!cp || !cp->copy)
        return;
    if (cp->len == (int)sizeof cp->buf)
        txtcopy_flush(ctx, cp);
    cp->buf[cp->len++] = (char)c;
}

/* Consume the next character, copying it. */
static int takecopy_s(TRNMcontext *ctx, vlstream *s, txtcopy *cp)
{
    int c = peek_s(ctx, s);
    if (cp && cp->copy)
        txtcopy_put(ctx, cp, c);
    return take_s(ctx, s);
}

static int takecopy(TRNMcontext *ctx, txtcopy *cp) { return takecopy_s(ctx, cur_in(ctx), cp); }

static void comma_warning(TRNMcontext *ctx)
{
    if (!ctx || (ctx->flags & VLCTX_COMMAWARN))
        return;
    ctx->flags |= VLCTX_COMMAWARN;
    vldispmsg(ctx, "%s", vlrttext(k_commawarn));
}

/* Blanks, commas and comments; the stream is found again after the
 * warning, which prints. */
static int skip_sep(TRNMcontext *ctx, txtcopy *cp)
{
    vlstream *s = cur_in(ctx);
    int c = peek_s(ctx, s);
    for (;;) {
        if (is_blank(c)) {
            c = takecopy_s(ctx, s, cp);
        } else if (c == ',') {
            comma_warning(ctx);
            s = cur_in(ctx);
            c = takecopy_s(ctx, s, cp);
        } else if (c == '!') {
            while (c != 0 && c != '\n')
                c = takecopy_s(ctx, s, cp);
        } else {
            return c;
        }
    }
}

int txt_separators(TRNMcontext *ctx, txtcopy *cp) { return skip_sep(ctx, cp); }

int txt_skipblanks(TRNMcontext *ctx) { return skip_sep(ctx, nullptr); }

/* The faults about the file that the reader reported (or would have, on a
 * silent stream) on this thread. A block compares it before and after: a
 * fault reported where no item failed still fails the block. */
static thread_local unsigned reported_faults;

/* Every message of the reader names the place of the file it is at. */
static int read_error(TRNMcontext *ctx, const char *text)
{
    reported_faults++;
    vlinputerror(ctx, VLE_READ_ERROR, vlrttext(text));
    return VLST_ERROR;
}

/* The brackets of the value being read that are open: after a failed
 * value the item loop skips to their ends, so that reading goes on at the
 * next entry. Kept per thread: the reader runs on the run's thread. */
static thread_local int open_brackets;

/* Consume a '[' of a value; the next character after separators. */
static int open_bracket(TRNMcontext *ctx)
{
    takec(ctx);
    open_brackets++;
    return skip_sep(ctx, nullptr);
}

/* Consume the ']' closing a bracket of a value, and the separators after. */
static void close_bracket(TRNMcontext *ctx)
{
    takec(ctx);
    open_brackets--;
    skip_sep(ctx, nullptr);
}

/* ---- Encoding lines ------------------------------------------------------ */

/* A comment held in buf (length n, from its '!'): switch the input's
 * encoding when it is an encoding line. 1 when honoured. */
static int encoding_line(TRNMcontext *ctx, char *buf, int n)
{
    if (n < 13 || strncmp(buf, "!@encoding", 10) != 0 ||
        (buf[10] != ':' && buf[10] != '=' && buf[10] != ' '))
        return 0;
    while (n > 0 && is_blank(buf[n - 1]))
        n--;
    if (n <= 12)
        return 0;
    buf[n] = 0;
    const char *name = buf + 11;
    while (is_blank(*name))
        name++;
    if (vlsetenc(ctx, 0, name) != 0) {
        read_error(ctx, "unsupported encoding or binary stream");
        return 0;
    }
    return 1;
}

/* The header loop shared with the writer's copy of it: hdr_line receives
 * every complete comment. */
int txt_header(TRNMcontext *ctx, txtcopy *cp, int (*hdr_line)(TRNMcontext *, txtcopy *, char *, int))
{
    char buf[249];
    int honoured = 0;
    int c = peekc(ctx);
    for (;;) {
        if (is_blank(c)) {
            c = takecopy(ctx, cp);
        } else if (c == ',') {
            comma_warning(ctx);
            c = takecopy(ctx, cp);
        } else if (c == '!') {
            int n = 0;
            while (c != 0 && c != '\n') {
                if (n == 248)
                    n = 0;
                buf[n++] = (char)c;
                c = takec(ctx);
            }
            honoured |= hdr_line(ctx, cp, buf, n);
        } else {
            return honoured;
        }
    }
}

static int read_hdrline(TRNMcontext *ctx, txtcopy *, char *buf, int n)
{
    return encoding_line(ctx, buf, n);
}

int txt_readheader(TRNMcontext *ctx) { return txt_header(ctx, nullptr, read_hdrline); }

/* Used by the writer: the comment is copied unless it is an encoding line,
 * which the writer handles itself. */
int txt_encodingline(TRNMcontext *ctx, char *buf, int n) { return encoding_line(ctx, buf, n); }

/* A place of the current input, taken before reading on. */
typedef struct place {
    int line, column;
} place;

static place here(TRNMcontext *ctx)
{
    vlstream *s = cur_in(ctx);
    place p = {s ? s->line : 0, s ? s->column : 0};
    return p;
}

/* A message located at a place of the current input taken before;
 * nothing on a silent stream. */
static void error_at(TRNMcontext *ctx, place at, int code, ...)
{
    reported_faults++;
    vlstream *s = cur_in(ctx);
    if (s && (s->mode & VLF_SILENT))
        return;
    char where[256];
    where[0] = 0;
    if (s)
        vllocation_text(where, sizeof where, s->name, at.line, at.column);
    va_list args;
    va_start(args, code);
    vlerrorat(ctx, where[0] ? where : nullptr, code, args);
    va_end(args);
}

/* ---- Strings and labels ---------------------------------------------------- */

static dico *dict_of(TRNMcontext *ctx) { return &ctx->model->dict; }

/* A bare word interned at level 1. */
static const char *bare_word(TRNMcontext *ctx)
{
    char local[512];
    char *buf = local;
    int cap = (int)sizeof local, n = 0;
    int c = peekc(ctx);
    while (!ends_word(c)) {
        if (n + 1 >= cap) {
            char *bigger = (char *)malloc((size_t)cap * 2);
            if (!bigger)
                break;
            memcpy(bigger, buf, (size_t)n);
            if (buf != local)
                free(buf);
            buf = bigger;
            cap *= 2;
        }
        buf[n++] = (char)c;
        c = takec(ctx);
    }
    htentry *e = vlfindstring(dict_of(ctx), buf, n, 1);
    if (buf != local)
        free(buf);
    return e ? e->name : nullptr;
}

/* Reported at the place of the character itself, which is not consumed. */
static void cannot_start(TRNMcontext *ctx, int c)
{
    char text[80];
    snprintf(text, sizeof text, vlrttext("character `%c' cannot start a string"), c ? c : ' ');
    place at = here(ctx);
    at.column++;
    error_at(ctx, at, VLE_READ_ERROR, text);
}

int txt_readstring(TRNMcontext *ctx, dico *d, htentry **entry)
{
    int c = peekc(ctx);
    if (c == '\'' || c == '"')
        return vlread_string(ctx, d, entry, 1);
    if (ends_word(c)) {
        cannot_start(ctx, c);
        return VLT_NOTOKEN;
    }
    const char *w = bare_word(ctx);
    *entry = w ? vlfindstring(d, w, (int)strlen(w), 1) : nullptr;
    return *entry ? VLT_STRING : VLT_NOTOKEN;
}

int txt_readlabel(TRNMcontext *ctx, const char **label, int *quote)
{
    htentry *e = nullptr;
    int c = peekc(ctx);
    *quote = (c == '\'' || c == '"') ? c : 0;
    if (txt_readstring(ctx, dict_of(ctx), &e) != VLT_STRING || !e)
        return -1;
    *label = e->name ? e->name : "";
    return 0;
}

/* ---- Skipping values --------------------------------------------------------- */

static int skip_quoted(TRNMcontext *ctx, txtcopy *cp, int q)
{
    int c = takecopy(ctx, cp);
    while (c != 0 && c != q && c != '\n') {
        if (q == '"' && c == '\\') {
            c = takecopy(ctx, cp);
            if (c == 0)
                break;
        }
        c = takecopy(ctx, cp);
    }
    if (c == q)
        c = takecopy(ctx, cp);
    return c;
}

static int skip_bracket(TRNMcontext *ctx, txtcopy *cp)
{
    int depth = 1;
    int c = peekc(ctx);
    while (c != 0) {
        if (c == '!') {
            c = skip_sep(ctx, cp);
        } else if (c == '\'' || c == '"') {
            c = skip_quoted(ctx, cp, c);
        } else {
            if (c == '[')
                depth++;
            int closes = c == ']' && --depth == 0;
            c = takecopy(ctx, cp);
            if (closes)
                break;
        }
    }
    return c;
}

int txt_skipvalue_cp(TRNMcontext *ctx, int mode, txtcopy *cp)
{
    int c = skip_sep(ctx, cp);
    if (mode == 1)
        return skip_bracket(ctx, cp);
    if (c == '[') {
        takecopy(ctx, cp);
        skip_sep(ctx, cp);
        return skip_bracket(ctx, cp);
    }
    if (c == '\'' || c == '"')
        return skip_quoted(ctx, cp, c);
    while (c != 0 && !is_blank(c) && c != '!')
        c = takecopy(ctx, cp);
    return c;
}

int txt_skipvalue(TRNMcontext *ctx, int mode, int copy)
{
    txtcopy cp;
    cp.copy = copy;
    cp.len = 0;
    int c = txt_skipvalue_cp(ctx, mode, &cp);
    txtcopy_flush(ctx, &cp);
    return c;
}

/* ---- Model types ---------------------------------------------------------------- */

uint32_t txt_typedef(TRNMcontext *ctx, uint32_t code, int *known)
{
    TRNMmodel *m = ctx ? ctx->model : nullptr;
    int idx = (int)code - VLTY_FIRSTTYPE;
    if (!m || !m->typetable || idx < 0 || idx >= m->nbtypes) {
        if (known)
            *known = 0;
        return 0;
    }
    if (known)
        *known = 1;
    const vltypeentry *te = (const vltypeentry *)m->typetable + idx;
    return te->typeword;
}

/* ---- Scalars ------------------------------------------------------------------------- */

/* A number token of a value, which must end where a word would: "3x.25"
 * is not the number 3 followed by a value "x.25" (which would fill the
 * next entry, or overrun the array and be reported as an index out of
 * range), but a malformed value. It fails without a message of its own,
 * so that the report of the item, naming its label and the position in
 * the file, is the first the user reads. */
static int read_value_number(TRNMcontext *ctx, int *iv, double *rv)
{
    int r = vlread_number(ctx, iv, rv, 0);
    if ((r == VLT_INTEGER || r == VLT_REAL) && !ends_word(peekc(ctx)))
        return VLT_NOTOKEN;
    return r;
}

static int read_int(TRNMcontext *ctx, int32_t *target)
{
    int iv = 0;
    double rv = 0;
    int r = read_value_number(ctx, &iv, &rv);
    *target = r == VLT_INTEGER ? iv : 0;
    if (r == VLT_INTEGER)
        return 0;
    if (r == VLT_REAL)
        read_error(ctx, "integer expected");
    return VLST_ERROR;
}

static int read_real(TRNMcontext *ctx, double *target)
{
    int iv = 0;
    double rv = 0;
    int r = read_value_number(ctx, &iv, &rv);
    *target = r == VLT_INTEGER ? (double)iv : r == VLT_REAL ? rv : 0.0;
    return (r == VLT_INTEGER || r == VLT_REAL) ? 0 : VLST_ERROR;
}

static void store_bool(void *target, int v, int wordbool)
{
    if (wordbool)
        *(int32_t *)target = v ? 1 : 0;
    else
        *(unsigned char *)target = v ? 1 : 0;
}

/* The words a boolean may be written as: the language's constants true and
 * false, in lower or upper case. Any other word is an error rather than
 * false, so that a value like "yes" or "True" is not silently read wrong. */
static int bool_word(const char *w, int *v)
{
    static const char *const words[][2] = {{"true", "TRUE"}, {"false", "FALSE"}};
    for (int k = 0; k < 2; k++)
        if (w && (strcmp(w, words[k][0]) == 0 || strcmp(w, words[k][1]) == 0)) {
            *v = k == 0;
            return 1;
        }
    return 0;
}

static int read_bool(TRNMcontext *ctx, int c, void *target, int wordbool)
{
    int v = 0, st = 0;
    if (is_digit(c)) {
        int iv = 0;
        double rv = 0;
        int r = read_value_number(ctx, &iv, &rv);
        if (r == VLT_INTEGER)
            v = iv != 0;
        else if (r == VLT_REAL)
            v = rv != 0.0;
        else
            st = read_error(ctx, "Boolean expected");
    } else {
        htentry *e = nullptr;
        if (txt_readstring(ctx, dict_of(ctx), &e) != VLT_STRING || !e)
            st = read_error(ctx, "Boolean expected");
        else if (!bool_word(e->name, &v))
            st = read_error(ctx, "Boolean expected");
    }
    store_bool(target, v, wordbool);
    return st;
}

static int read_modtype(TRNMcontext *ctx, uint32_t code, void *obj)
{
    return vlreadextval(ctx, (int)code - VLTY_FIRSTTYPE, obj) == 0 ? 0 : VLST_ERROR;
}

/* Bits of the last argument of readval: a boolean target is a 4-byte word
 * (else one byte); the value is a part of a structure (an element, an entry,
 * an index or a field), where a scalar cannot stand between brackets of its
 * own: "[[1] 2]" for a set of integers is refused, not read as {1, 2}. */
enum { VAL_WORDBOOL = 1, VAL_NESTED = 2 };

int txt_readrecord(TRNMcontext *ctx, uint32_t t, void *record, const int32_t *types);
static int readtab(TRNMcontext *ctx, uint32_t t, void *array, const int32_t *types);
static int readlstab(TRNMcontext *ctx, void *list, const int32_t *types);
static int readcoll(TRNMcontext *ctx, uint32_t t, void *obj, const int32_t *types, int isset);

static int read_scalar(TRNMcontext *ctx, int c, uint32_t t, void *target, const int32_t *types,
                       int w)
{
    uint32_t code = VLI_CODE(t);
    switch (code) {
    case VLTY_INT:
        return read_int(ctx, (int32_t *)target);
    case VLTY_REAL:
        return read_real(ctx, (double *)target);
    case VLTY_STRING: {
        htentry *e = nullptr;
        int r = txt_readstring(ctx, dict_of(ctx), &e);
        /* a 4-byte slot (a variable, a field, an entry) or a zeroed cell */
        vlrefput(target, (r == VLT_STRING && e) ? e->name : nullptr);
        return (r == VLT_STRING && e) ? 0 : VLST_ERROR;
    }
    case VLTY_BOOL:
        return read_bool(ctx, c, target, w & VAL_WORDBOOL);
    default:
        break;
    }
    if (code < VLTY_FIRSTTYPE) {
        vlinputerror(ctx, VLE_GENERAL_TYPE, "read");
        return VLST_ERROR;
    }
    int known = 0;
    uint32_t def = txt_typedef(ctx, code, &known);
    if (!known) {
        vlinputerror(ctx, VLE_GENERAL_TYPE, "read");
        return VLST_ERROR;
    }
    if (def == 0)
        return read_modtype(ctx, code, target);
    if (txt_isrecorddef(def))
        return txt_readrecord(ctx, t, target, types);
    uint32_t at = (t & 0xFFC00000u) | (def & 0x1FFFFu);
    return readval(ctx, c, at, target, types, w);
}

int readval(TRNMcontext *ctx, int c, uint32_t t, void *target, const int32_t *types, int w)
{
    if (c == 0)
        return read_error(ctx, "unexpected end of file");
    if (!target) {
        vlinputerror(ctx, VLE_NULL_REF, "initialisations");
        return VLST_ERROR;
    }
    switch (VLI_STRUCT(t)) {
    case 0x1000u:
        break;
    case 0x2000u:
        return readtab(ctx, t, target, types);
    case 0x3000u:
        return readcoll(ctx, t, target, types, 1);
    case 0x4000u:
        return VLI_CODE(t) == 0 ? readlstab(ctx, target, types)
                                : readcoll(ctx, t, target, types, 0);
    default:
        vlinputerror(ctx, VLE_GENERAL_TYPE, "readval");
        return VLST_ERROR;
    }
    if (VLI_CODE(t) >= VLTY_FIRSTTYPE) {
        uint32_t def = txt_typedef(ctx, VLI_CODE(t), nullptr);
        if (txt_isrecorddef(def)) /* its brackets hold the fields */
            return txt_readrecord(ctx, t, target, types);
        if (def)
            return readval(ctx, c, (t & 0xFFC00000u) | (def & 0x1FFFFu), target, types, w);
    }
    int bracket = c == '[';
    if (bracket && (w & VAL_NESTED))
        return read_error(ctx, "unexpected `['");
    if (bracket) {
        c = open_bracket(ctx);
        if (c == 0)
            return read_error(ctx, "unexpected end of file");
    }
    int st = read_scalar(ctx, c, t, target, types, w);
    if (st != 0)
        return st;
    if (bracket) {
        txt_skipvalue_cp(ctx, 1, nullptr);
        open_brackets--;
    }
    skip_sep(ctx, nullptr);
    return 0;
}

/* '*' and the separators after it: 1 when it was a star. */
static int star(TRNMcontext *ctx)
{
    if (peekc(ctx) != '*')
        return 0;
    takec(ctx);
    skip_sep(ctx, nullptr);
    return 1;
}

/* ---- Records --------------------------------------------------------------------------- */

static int read_field(TRNMcontext *ctx, uint32_t code, void *record, const int32_t *fw)
{
    uint32_t word = (uint32_t)*fw;
    void *place = vlgetfieldref(ctx, (int)code, record, (int)VLI_FIELDNO(word));
    if (!place)
        return VLST_ERROR;
    uint32_t fcode = VLI_CODE(word);
    if (fcode >= VLTY_FIRSTTYPE) {
        place = vlrefget(place); /* the field's 4-byte reference */
        if (!place) {
            vlinputerror(ctx, VLE_NULL_REF, "initialisations");
            return VLST_ERROR;
        }
    }
    return readval(ctx, peekc(ctx), VLI_FIELD(word), place, fw, VAL_NESTED);
}

int txt_readrecord(TRNMcontext *ctx, uint32_t t, void *record, const int32_t *types)
{
    const int32_t *desc = types + VLI_DESC(t);
    int k = desc[0];
    uint32_t code = VLI_CODE(t);
    int c = peekc(ctx);
    if (k <= 0) /* no field selected: the value is skipped, nothing assigned */
        return txt_skipvalue_cp(ctx, 0, nullptr), skip_sep(ctx, nullptr), 0;
    if (c != '[') { /* a single value for the first field */
        if (star(ctx))
            return 0;
        return read_field(ctx, code, record, desc + 1);
    }
    c = open_bracket(ctx);
    for (int j = 1; j <= k && c != ']'; j++) {
        if (c == 0)
            return read_error(ctx, "unexpected end of file");
        if (!star(ctx) && read_field(ctx, code, record, desc + j) != 0)
            return VLST_ERROR;
        c = peekc(ctx);
    }
    if (c != ']')
        return read_error(ctx, "`]' expected");
    close_bracket(ctx);
    return 0;
}

/* ---- Sets and lists ------------------------------------------------------------------------ */

static uint32_t element_word(TRNMcontext *ctx, uint32_t t)
{
    uint32_t et = VLI_ELEM(t);
    uint32_t code = VLI_CODE(t);
    if (code >= VLTY_FIRSTTYPE) {
        uint32_t def = txt_typedef(ctx, code, nullptr);
        if (def && !txt_isrecorddef(def))
            et = (t & 0xFFC00000u) | (def & 0x1FFFFu);
    }
    return et;
}

static int add_element(TRNMcontext *ctx, void *obj, int isset, uint32_t et, void *value)
{
    if (isset) {
        int pos = 0;
        if (vlsetaddelt(ctx, obj, value, &pos) != 0) {
            vlinputerror(ctx, VLE_FIXED_SET);
            return VLST_ERROR;
        }
        return 0;
    }
    uint32_t lt = VLTY_STRUCT(et) == 0x1000u ? VLTY_CODE(et) : VLTY_ELEMWORD(et);
    return vllistappend(ctx, obj, (int)lt, value) == 0 ? 0 : VLST_ERROR;
}

static int read_element(TRNMcontext *ctx, void *obj, int isset, uint32_t et,
                        const int32_t *types)
{
    uint32_t code = VLI_CODE(et);
    if (code >= VLTY_FIRSTTYPE && txt_typedef(ctx, code, nullptr) == 0) {
        void *o = vlnewobj(ctx, (int)code, nullptr);
        if (!o)
            return VLST_ERROR;
        int st = readval(ctx, peekc(ctx), et, o, types, VAL_WORDBOOL | VAL_NESTED);
        if (st == 0)
            st = add_element(ctx, obj, isset, et, &o);
        vldelobj(ctx, (int)code, o);
        return st;
    }
    vlcell v;
    memset(&v, 0, sizeof v);
    int st = readval(ctx, peekc(ctx), et, &v, types, VAL_WORDBOOL | VAL_NESTED);
    return st == 0 ? add_element(ctx, obj, isset, et, &v) : st;
}

static int readcoll(TRNMcontext *ctx, uint32_t t, void *obj, const int32_t *types, int isset)
{
    if (VLTY_CODE(TRNMgetarrtype(obj)) != VLI_CODE(t)) {
        vlinputerror(ctx, VLE_GENERAL_TYPE, isset ? "readset" : "readlist");
        return VLST_ERROR;
    }
    uint32_t et = element_word(ctx, t);
    int st = 0;
    if (peekc(ctx) != '[') {
        st = read_element(ctx, obj, isset, et, types);
    } else {
        int c = open_bracket(ctx);
        while (st == 0 && c != ']') {
            if (c == 0) {
                st = read_error(ctx, "unexpected end of file");
                break;
            }
            if (!star(ctx)) {
                st = read_element(ctx, obj, isset, et, types);
                if (st == 0)
                    ctx->nbread++;
            }
            c = peekc(ctx);
        }
        if (st == 0) {
            close_bracket(ctx);
            ctx->nbread--;
        }
    }
    if (isset && (ctx->flags & VLCTX_AUTOFINAL))
        vlfinalizeset(ctx, obj);
    return st;
}

/* ---- Arrays ------------------------------------------------------------------------------- */

/* The cursor of an array being filled: its index sets and the tuple. */
typedef struct tabcursor {
    void *array;
    int dim;
    void *sets[MAXDIMS];
    int32_t tuple[MAXDIMS];
    int fresh; /* no entry placed yet: the next plain entry is the first */
} tabcursor;

static int cursor_init(TRNMcontext *ctx, tabcursor *cur, void *array)
{
    cur->array = array;
    cur->dim = TRNMgetarrdim(array);
    if (cur->dim < 1 || cur->dim > MAXDIMS) {
        vlinputerror(ctx, VLE_WRONG_DIM);
        return VLST_ERROR;
    }
    TRNMgetarrsets(array, cur->sets);
    TRNMgetfirstarrentry(array, cur->tuple);
    cur->fresh = 1;
    return 0;
}

/* The index tuple "(" i1 ... id ")" of an entry. */
static int read_tuple(TRNMcontext *ctx, tabcursor *cur, const int32_t *types)
{
    takec(ctx);
    skip_sep(ctx, nullptr);
    for (int k = 0; k < cur->dim; k++) {
        if (star(ctx))
            continue;
        vlcell v;
        memset(&v, 0, sizeof v);
        uint32_t it = VLI_ELEM((uint32_t)TRNMgetarrtype(cur->sets[k]));
        if (readval(ctx, peekc(ctx), it, &v, types, VAL_WORDBOOL | VAL_NESTED) != 0)
            return VLST_ERROR;
        int pos = 0;
        if (vlsetaddelt(ctx, cur->sets[k], &v, &pos) != 0) {
            vlinputerror(ctx, VLE_FIXED_SET);
            return VLST_ERROR;
        }
        cur->tuple[k] = pos;
    }
    if (peekc(ctx) != ')')
        return read_error(ctx, "`)' expected");
    takec(ctx);
    skip_sep(ctx, nullptr);
    cur->fresh = 0;
    return 0;
}

/* The position of an entry: its tuple when it has one, else the next. */
static int place_entry(TRNMcontext *ctx, tabcursor *cur, const int32_t *types)
{
    if (peekc(ctx) == '(')
        return read_tuple(ctx, cur, types);
    if (cur->fresh) {
        cur->fresh = 0;
        for (int k = 0; k < cur->dim; k++)
            if (TRNMgetsetsize(cur->sets[k]) == 0) {
                vlinputerror(ctx, VLE_INDEX_RANGE);
                return VLST_ERROR;
            }
        return 0;
    }
    if (TRNMgetnextarrentry(cur->array, cur->tuple) != 0) {
        vlinputerror(ctx, VLE_INDEX_RANGE);
        return VLST_ERROR;
    }
    return 0;
}

/* One value (or '*') into the entry of array at the cursor's tuple. */
static int read_entry(TRNMcontext *ctx, void *array, int32_t *tuple, uint32_t vt,
                      const int32_t *types)
{
    if (star(ctx))
        return 0;
    void *place = vlgetarrref(ctx, array, tuple);
    if (!place)
        return VLST_ERROR;
    /* entries of the type table's types (records, module objects, sets,
     * lists) hold their object; vt, an alias already followed, still
     * names the entry's kind through the array's own element code */
    if (VLI_CODE(TRNMgetarrtype(array)) >= VLTY_FIRSTTYPE) {
        place = vlrefget(place); /* the entry's 4-byte reference */
        if (!place) {
            vlinputerror(ctx, VLE_NULL_REF, "initialisations");
            return VLST_ERROR;
        }
    }
    return readval(ctx, peekc(ctx), vt, place, types, VAL_NESTED);
}

static uint32_t entry_word(TRNMcontext *ctx, uint32_t t)
{
    uint32_t code = VLI_CODE(t);
    if (code >= VLTY_FIRSTTYPE) {
        uint32_t def = txt_typedef(ctx, code, nullptr);
        if (def && !txt_isrecorddef(def))
            return (t & 0xFFC00000u) | (def & 0x1FFFFu);
    }
    return VLI_ELEM(t);
}

static int readtab_body(TRNMcontext *ctx, tabcursor *cur, uint32_t vt, const int32_t *types)
{
    if (peekc(ctx) != '[') {
        cur->fresh = 0;
        return read_entry(ctx, cur->array, cur->tuple, vt, types);
    }
    int c = open_bracket(ctx);
    while (c != ']') {
        if (c == 0)
            return read_error(ctx, "unexpected end of file");
        if (place_entry(ctx, cur, types) != 0 ||
            read_entry(ctx, cur->array, cur->tuple, vt, types) != 0)
            return VLST_ERROR;
        ctx->nbread++;
        c = peekc(ctx);
    }
    close_bracket(ctx);
    ctx->nbread--;
    return 0;
}

static int readtab(TRNMcontext *ctx, uint32_t t, void *array, const int32_t *types)
{
    if (VLTY_CODE(TRNMgetarrtype(array)) != VLI_CODE(t)) {
        vlinputerror(ctx, VLE_GENERAL_TYPE, "readtab");
        return VLST_ERROR;
    }
    tabcursor cur;
    if (cursor_init(ctx, &cur, array) != 0)
        return VLST_ERROR;
    if (vlarrsetaccess(ctx, array) != 0)
        return VLST_ERROR;
    int st = readtab_body(ctx, &cur, entry_word(ctx, t), types);
    return vlarrfinalize(ctx, array, st);
}

/* ---- Tables of several arrays -------------------------------------------------------------- */

typedef struct lstab {
    int n;
    void **arrays;
    uint32_t *words;
} lstab;

static int lstab_row(TRNMcontext *ctx, lstab *lt, tabcursor *cur, const int32_t *types)
{
    if (peekc(ctx) != '[')
        return read_entry(ctx, lt->arrays[0], cur->tuple, lt->words[0], types);
    int c = open_bracket(ctx);
    for (int j = 0; j < lt->n && c != ']'; j++) {
        if (c == 0)
            return read_error(ctx, "unexpected end of file");
        if (read_entry(ctx, lt->arrays[j], cur->tuple, lt->words[j], types) != 0)
            return VLST_ERROR;
        c = peekc(ctx);
    }
    if (c != ']') {
        txt_skipvalue_cp(ctx, 1, nullptr);
        open_brackets--;
        skip_sep(ctx, nullptr);
    } else {
        close_bracket(ctx);
    }
    return 0;
}

static int lstab_body(TRNMcontext *ctx, lstab *lt, const int32_t *types)
{
    tabcursor cur;
    if (cursor_init(ctx, &cur, lt->arrays[0]) != 0)
        return VLST_ERROR;
    if (peekc(ctx) != '[')
        return read_entry(ctx, lt->arrays[0], cur.tuple, lt->words[0], types);
    int c = open_bracket(ctx);
    while (c != ']') {
        if (c == 0)
            return read_error(ctx, "unexpected end of file");
        if (place_entry(ctx, &cur, types) != 0 || lstab_row(ctx, lt, &cur, types) != 0)
            return VLST_ERROR;
        ctx->nbread++;
        c = peekc(ctx);
    }
    close_bracket(ctx);
    ctx->nbread--;
    return 0;
}

/* The arrays of a table list into lt (malloc'ed): 0, or failure after
 * message 3 when an element is not an array or has an alias value type. */
static int lstab_collect(TRNMcontext *ctx, void *list, lstab *lt)
{
    int n = TRNMgetlistsize(list);
    lt->n = 0;
    lt->arrays = (void **)calloc((size_t)(n > 0 ? n : 1), sizeof(void *));
    lt->words = (uint32_t *)calloc((size_t)(n > 0 ? n : 1), sizeof(uint32_t));
    if (!lt->arrays || !lt->words)
        return VLST_ERROR;
    void *elt = nullptr;
    int type = 0;
    vlcell v;
    while ((elt = TRNMgetnextlistelt(list, elt, &type, &v)) != nullptr && lt->n < n) {
        uint32_t code = VLTY_CODE(v.p ? TRNMgetarrtype(v.p) : 0);
        if (VLTY_STRUCT(type) != VLTY_ARRAY || !v.p ||
            (code >= VLTY_FIRSTTYPE && txt_typedef(ctx, code, nullptr) != 0)) {
            vlinputerror(ctx, VLE_GENERAL_TYPE, "readlstab");
            return VLST_ERROR;
        }
        lt->arrays[lt->n] = v.p;
        lt->words[lt->n] = code | 0x1000u;
        lt->n++;
    }
    if (lt->n == 0) {
        vlinputerror(ctx, VLE_GENERAL_TYPE, "readlstab");
        return VLST_ERROR;
    }
    return 0;
}

static int readlstab(TRNMcontext *ctx, void *list, const int32_t *types)
{
    lstab lt;
    int st = lstab_collect(ctx, list, &lt);
    int prepared = 0;
    while (st == 0 && prepared < lt.n) {
        if (vlarrsetaccess(ctx, lt.arrays[prepared]) != 0)
            st = VLST_ERROR;
        else
            prepared++;
    }
    if (st == 0)
        st = lstab_body(ctx, &lt, types);
    for (int j = prepared - 1; j >= 0; j--)
        st = vlarrfinalize(ctx, lt.arrays[j], st);
    free(lt.arrays);
    free(lt.words);
    return st;
}

/* ---- Items ------------------------------------------------------------------------------- */

static int find_label(int n, const char **labels, const char *label)
{
    for (int i = 0; i < n; i++) {
        const char *l = labels[i] ? labels[i] : "";
        if (l == label || strcmp(l, label) == 0)
            return i;
    }
    return -1;
}

static const char *input_name(TRNMcontext *ctx, int *line)
{
    int mode = 0, column = 0;
    const char *name = nullptr;
    *line = 0;
    vlgetstreaminfo(ctx, &mode, line, &column, nullptr, &name);
    return name ? name : "";
}

void txt_duplicate(TRNMcontext *ctx, const char *label, int line, const char *file)
{
    vlerror(ctx, VLE_DUP_LABEL, label, line, file);
}

/* Read the value of item i: 0, or -1 after the item's report. */
static int fill_item(TRNMcontext *ctx, const char *label, uint32_t t, void *ref,
                     const int32_t *types, int32_t *count)
{
    ctx->nbread = 0;
    if (star(ctx)) {
        *count = 0;
        return 0;
    }
    if (readval(ctx, peekc(ctx), t, ref, types, 1) != 0) {
        initreaderr(ctx, label, 0);
        *count = ctx->nbread;
        return -1;
    }
    ctx->nbread++;
    *count = ctx->nbread;
    return 0;
}

/* After a value that failed: the rest of its word, or the rest of the
 * brackets it opened, so that reading goes on at the next entry. */
static void skip_failed_value(TRNMcontext *ctx)
{
    int depth = open_brackets;
    open_brackets = 0;
    if (depth == 0) {
        int c = peekc(ctx);
        while (c != 0 && !is_blank(c) && c != '!')
            c = takec(ctx);
        return;
    }
    while (depth-- > 0 && peekc(ctx) != 0)
        skip_bracket(ctx, nullptr);
}

/* The reader's place between entries. After text that is no entry, or a
 * value that failed, it is lost: what follows is skipped without a word
 * up to the next "label:", so that one fault gives one message. */
typedef struct entryscan {
    int lost;
} entryscan;

/* Text at the place of an entry that cannot start a label: reported,
 * then skipped (a bracket as a whole). */
static void stray_text(TRNMcontext *ctx, entryscan *sc, int c)
{
    if (!sc->lost)
        cannot_start(ctx, c);
    sc->lost = 1;
    if (c == '[')
        txt_skipvalue_cp(ctx, 0, nullptr);
    else
        takec(ctx);
}

/* A word not followed by ':' is no label: reported at the place right
 * after it, where the ':' is missing. */
static void missing_colon(TRNMcontext *ctx, entryscan *sc, const char *word, place at)
{
    if (!sc->lost) {
        char text[160];
        snprintf(text, sizeof text, vlrttext("`:' expected after `%.100s'"), word);
        error_at(ctx, at, VLE_READ_ERROR, text);
    }
    sc->lost = 1;
}

/* The label of the next entry with its ':' consumed: 0, or -1 when the
 * text there is no entry (then skipped; the loop goes on). */
static int entry_label(TRNMcontext *ctx, entryscan *sc, int c, const char **label)
{
    if (ends_word(c) && c != 0) {
        stray_text(ctx, sc, c);
        return -1;
    }
    int quote = 0;
    if (txt_readlabel(ctx, label, &quote) != 0) {
        reported_faults++; /* the tokenizer's message about a quoted label */
        sc->lost = 1;
        return -1;
    }
    place after = here(ctx);
    if (skip_sep(ctx, nullptr) != ':') {
        missing_colon(ctx, sc, *label, after);
        return -1;
    }
    takec(ctx);
    sc->lost = 0;
    return 0;
}

enum { ITEM_OPEN = 0, ITEM_FILLED = 1, ITEM_FAILED = 2 };

int txt_initfrom(TRNMcontext *ctx, void *, int n, const char **labels, int32_t *types,
                 void **refs, int32_t *counts)
{
    int pending = 0;
    for (int i = 0; i < n; i++)
        pending += refs[i] != nullptr;
    if (!ctx || !ctx->model)
        return pending;
    unsigned faults_before = reported_faults;
    txt_readheader(ctx);
    char *state = (char *)calloc((size_t)(n > 0 ? n : 1), 1);
    int failed = 0, outer_brackets = open_brackets;
    entryscan sc = {0};
    open_brackets = 0;
    while (pending > 0 && state) {
        int c = skip_sep(ctx, nullptr);
        if (c == 0)
            break;
        const char *label = nullptr;
        if (entry_label(ctx, &sc, c, &label) != 0)
            continue;
        if (skip_sep(ctx, nullptr) == 0) {
            read_error(ctx, "unexpected end of file");
            break;
        }
        int i = find_label(n, labels, label);
        if (i >= 0 && state[i] != ITEM_OPEN) {
            int line = 0;
            const char *file = input_name(ctx, &line);
            txt_duplicate(ctx, label, line, file);
        }
        if (i < 0 || state[i] != ITEM_OPEN || !refs[i]) {
            txt_skipvalue_cp(ctx, 0, nullptr);
            continue;
        }
        int32_t count = 0;
        int r = fill_item(ctx, label, (uint32_t)types[i], refs[i], types, &count);
        if (counts)
            counts[i] = count;
        pending--;
        if (r != 0) {
            state[i] = ITEM_FAILED;
            failed++;
            skip_failed_value(ctx);
            sc.lost = 1;
            continue;
        }
        state[i] = ITEM_FILLED;
        refs[i] = nullptr;
    }
    free(state);
    open_brackets = outer_brackets;
    int left = pending + failed;
    /* Every item filled but a fault reported: the block fails without a
     * list of items (its messages said what was wrong, and where). */
    if (left == 0 && reported_faults != faults_before)
        return -1;
    return left;
}
