/*
 * The document builder's operations (see vlxml_build.h), the text buffer
 * shared with event parsing, the input loop and the handling of declared
 * encodings that the parser does not know.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "trnnls.h"
#include "vlxml_build.h"

int xml_append(char **buf, int *cap, int *len, const char *s, int n)
{
    if (n <= 0)
        return 0;
    if (*len + n >= *cap) {
        long want = ((long)*cap + n + 4095) / 4096 * 4096;
        if (want <= *len + n)
            want = ((long)*len + n + 1 + 4095) / 4096 * 4096;
        if (want > 0x7FFFFFFF)
            return 1;
        char *nb = (char *)realloc(*buf, (size_t)want);
        if (!nb)
            return 1;
        *buf = nb;
        *cap = (int)want;
    }
    memcpy(*buf + *len, s, (size_t)n);
    *len += n;
    return 0;
}

void xb_init(xmlbuilder *b, TRNMcontext *ctx, xmlctx *xc, xmldoc *d, XML_Parser p)
{
    memset(b, 0, sizeof *b);
    b->ctx = ctx;
    b->xc = xc;
    b->doc = d;
    b->parser = p;
    b->pend_kind = PEND_NONE;
    b->top = -1;
}

void xb_done(xmlbuilder *b)
{
    free(b->buf);
    free(b->stack);
    free(b->names);
    b->buf = nullptr;
    b->stack = nullptr;
    b->names = nullptr;
}

void xb_stop(xmlbuilder *b)
{
    if (b->parser)
        XML_StopParser(b->parser, XML_FALSE);
    b->error = 1;
}

static void nomem_stop(xmlbuilder *b)
{
    xml_nomem(b->ctx);
    xb_stop(b);
}

static void take_pending(xmlbuilder *b, int n)
{
    b->doc->nodes[n].vspace = b->pend_breaks;
    b->doc->nodes[n].hspace = b->pend_spaces;
    b->pend_breaks = 0;
    b->pend_spaces = 0;
}

static void link_top(xmlbuilder *b, int n)
{
    if (b->top < 0)
        return;
    xmldoc *d = b->doc;
    int q = b->stack[b->top];
    d->nodes[n].next = -1;
    if (LAST_CHILD(d, q) >= 0)
        d->nodes[LAST_CHILD(d, q)].next = n;
    else
        FIRST_CHILD(d, q) = n;
    LAST_CHILD(d, q) = n;
    d->nodes[n].parent = q;
}

static int is_ws(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/* Node n, just made, gets a text of the n bytes at s and its link under
 * the current element; when no text can be had it is deleted again and
 * the load stops. */
static void fill_text(xmlbuilder *b, int n, const char *s, int len)
{
    void *t = txt_newfrom(b->ctx, b->xc, s, len);
    if (!t) {
        b->doc->nodes[n].data = 0;
        node_delete(b->ctx, b->xc, b->doc, n);
        nomem_stop(b);
        return;
    }
    b->doc->nodes[n].data = xml_word(t);
    link_top(b, n);
}

void xb_flush(xmlbuilder *b)
{
    if (b->pend_kind == PEND_NONE)
        return;
    int kind = b->pend_kind;
    b->pend_kind = PEND_NONE;
    int n = slot_alloc(b->doc, kind);
    if (n < 0) {
        b->len = 0;
        nomem_stop(b);
        return;
    }
    take_pending(b, n);
    int len = b->len;
    if (b->parser && (kind == XML_TXT || kind == XML_DATA)) {
        while (len > 0 && b->buf[len - 1] == ' ') {
            len--;
            if (b->pend_spaces < 0xFFFF)
                b->pend_spaces++;
        }
        while (len > 0 && is_ws(b->buf[len - 1])) {
            if (b->buf[len - 1] == '\n')
                b->pend_breaks++;
            len--;
        }
    }
    fill_text(b, n, b->buf, len);
    b->len = 0;
}

void xb_text(xmlbuilder *b, int kind, const char *s, int len)
{
    xb_flush(b);
    int n = slot_alloc(b->doc, kind);
    if (n < 0) {
        nomem_stop(b);
        return;
    }
    take_pending(b, n);
    fill_text(b, n, s, len);
}

static int push(xmlbuilder *b, int n)
{
    if (b->top + 1 >= b->stack_cap) {
        int *s = (int *)realloc(b->stack, sizeof(int) * (size_t)(b->stack_cap + 64));
        if (!s)
            return 1;
        b->stack = s;
        b->stack_cap += 64;
    }
    b->stack[++b->top] = n;
    return 0;
}

/* Puts an attribute (an interned name, a value text whose reference it
 * takes) in front of e's list; 1 when out of memory (t dropped). */
static int add_attr_text(xmlbuilder *b, int e, const char *name, void *t)
{
    xmldoc *d = b->doc;
    int a = slot_alloc(d, XML_ATTR);
    int nv = a >= 0 ? slot_alloc(d, KIND_NAMEVAL) : -1;
    if (nv < 0) {
        txt_drop(b->ctx, b->xc, t);
        if (a >= 0) {
            d->nodes[a].kind = XML_TXT;
            node_delete(b->ctx, b->xc, d, a);
        }
        return 1;
    }
    d->nodes[a].data = nv;
    d->nodes[nv].next = xml_word(name);
    d->nodes[nv].data = xml_word(t);
    d->nodes[a].parent = e;
    d->nodes[a].next = FIRST_ATTR(d, e);
    FIRST_ATTR(d, e) = a;
    return 0;
}

/* Starts element n: the pending text before it, its pending white space,
 * its interned name (null for none) and its link under the current
 * element. */
static void open_pair(xmlbuilder *b, int n, const char *name)
{
    xb_flush(b);
    take_pending(b, n);
    b->doc->nodes[n].data = xml_word(name);
    if (b->top == 0)
        xml_check_root(b->check);
    link_top(b, n);
}

#define NAME_CACHE 256 /* a power of two */

/* The interned word of an element or attribute name. The parser hands a
 * name that recurs at the same address (an attribute's name, an element's
 * name in the buffer of its depth), so the word last interned for that
 * address is taken again when its bytes still match. */
static const char *intern_name(xmlbuilder *b, const char *name)
{
    if (!b->names && !(b->names = (xmlname *)calloc(NAME_CACHE, sizeof(xmlname))))
        return vlxml_ni->vldictword(b->ctx, name);
    uintptr_t a = (uintptr_t)name;
    xmlname *e = &b->names[(a ^ (a >> 9)) & (NAME_CACHE - 1)];
    if (e->at == name && e->word && strcmp(e->word, name) == 0)
        return e->word;
    const char *w = vlxml_ni->vldictword(b->ctx, name);
    if (w) {
        e->at = name;
        e->word = w;
    }
    return w;
}

/* Opens an element with natts attributes (names, values and their
 * lengths, kept in the order given); 0 ok. */
int xb_open_attrs(xmlbuilder *b, const char *name, int natts, const char *const *names,
                  const char *const *values, const int *lens)
{
    int n = pair_alloc(b->doc);
    if (n < 0) {
        nomem_stop(b);
        return 1;
    }
    open_pair(b, n, name && *name ? intern_name(b, name) : nullptr);
    for (int k = natts - 1; k >= 0; k--) { /* each is put in front of the list */
        void *t = txt_newfrom(b->ctx, b->xc, values[k], lens[k]);
        if (!t || add_attr_text(b, n, intern_name(b, names[k]), t)) {
            nomem_stop(b);
            return 1;
        }
    }
    if (push(b, n)) {
        nomem_stop(b);
        return 1;
    }
    return 0;
}

int xb_open_texts(xmlbuilder *b, const char *name, int natts, const char *const *names,
                  void *const *texts)
{
    int n = pair_alloc(b->doc);
    int k = natts - 1;
    if (n >= 0) {
        open_pair(b, n, name);
        for (; k >= 0; k--) /* each is put in front of the list */
            if (add_attr_text(b, n, names[k], texts[k]))
                break;
    }
    if (n < 0 || k >= 0 || push(b, n)) {
        /* the texts not handed to a slot: all of them without an element,
         * else those before the attribute that failed */
        for (int j = n < 0 ? k : k - 1; j >= 0; j--)
            txt_drop(b->ctx, b->xc, texts[j]);
        nomem_stop(b);
        return 1;
    }
    return 0;
}

int xb_open(xmlbuilder *b, const char *name, const char **atts)
{
    enum { FEW = 16 };
    const char *names[FEW], *values[FEW];
    int lens[FEW];
    int natts = 0;
    while (atts && atts[2 * natts])
        natts++;
    const char **nm = names, **vl = values;
    int *ln = lens;
    if (natts > FEW) {
        nm = (const char **)malloc(sizeof(char *) * (size_t)natts);
        vl = (const char **)malloc(sizeof(char *) * (size_t)natts);
        ln = (int *)malloc(sizeof(int) * (size_t)natts);
    }
    int rc = 1;
    if (nm && vl && ln) {
        for (int k = 0; k < natts; k++) {
            nm[k] = atts[2 * k];
            vl[k] = atts[2 * k + 1];
            ln[k] = (int)strlen(vl[k]);
        }
        rc = xb_open_attrs(b, name, natts, nm, vl, ln);
    } else {
        nomem_stop(b);
    }
    if (nm != names) {
        free(nm);
        free(vl);
        free(ln);
    }
    return rc;
}

void xb_close(xmlbuilder *b)
{
    xb_flush(b);
    b->pend_breaks = 0;
    b->pend_spaces = 0;
    if (b->top >= 0)
        b->top--;
}

void xb_chars(xmlbuilder *b, int kind, const char *s, int len)
{
    if (b->pend_kind == kind) {
        if (xml_append(&b->buf, &b->cap, &b->len, s, len))
            nomem_stop(b);
        return;
    }
    xb_flush(b);
    if (b->parser) {
        while (len > 0 && is_ws(*s)) {
            if (*s == '\n') {
                b->pend_breaks++;
                b->pend_spaces = 0;
            } else if (b->pend_spaces < 0xFFFF) {
                b->pend_spaces++;
            }
            s++;
            len--;
        }
        if (len == 0)
            return;
    }
    b->pend_kind = kind;
    if (xml_append(&b->buf, &b->cap, &b->len, s, len))
        nomem_stop(b);
}

void xb_comment(xmlbuilder *b, const char *s)
{
    int len = (int)strlen(s);
    if (b->pend_kind != XML_COM) {
        xb_flush(b);
        if (len == 0)
            return;
        b->pend_kind = XML_COM;
    }
    if (xml_append(&b->buf, &b->cap, &b->len, s, len))
        nomem_stop(b);
}

void xb_cdata_start(xmlbuilder *b)
{
    xb_flush(b);
    b->pend_kind = XML_TXT;
}

void xb_cdata_end(xmlbuilder *b)
{
    b->pend_kind = XML_CDATA;
    xb_flush(b);
}

void xb_pinst(xmlbuilder *b, const char *target, const char *data)
{
    xmldoc *d = b->doc;
    int n = slot_alloc(d, XML_PINST);
    int nv = n >= 0 ? slot_alloc(d, KIND_NAMEVAL) : -1;
    if (nv < 0) {
        if (n >= 0) {
            d->nodes[n].kind = XML_TXT;
            node_delete(b->ctx, b->xc, d, n);
        }
        nomem_stop(b);
        return;
    }
    d->nodes[n].data = nv;
    xb_flush(b);
    take_pending(b, n);
    d->nodes[nv].next = xml_word(vlxml_ni->vldictword(b->ctx, target));
    void *t = txt_newfrom(b->ctx, b->xc, data ? data : "", data ? (int)strlen(data) : 0);
    if (!t) {
        node_delete(b->ctx, b->xc, d, n);
        nomem_stop(b);
        return;
    }
    d->nodes[nv].data = xml_word(t);
    link_top(b, n);
}

void xb_decl(xmlbuilder *b, const char *version, const char *encoding, int standalone)
{
    xb_flush(b);
    if (version)
        b->doc->version = vlxml_ni->vldictword(b->ctx, version);
    if (encoding)
        b->doc->encoding = vlxml_ni->vldictword(b->ctx, encoding);
    b->doc->standalone = standalone;
}

/* ---- Input ------------------------------------------------------------------------- */

void xml_check_markup(xmlcheck *c, const char *s, int len)
{
    if (c && !c->wanted && !c->in_root && len >= 8 && memmem(s, (size_t)len, "<!ENTITY", 8))
        c->wanted = 1;
}

void xml_check_root(xmlcheck *c)
{
    if (c)
        c->in_root = 1;
}

XML_Parser xml_check_refusal(const xmlcheck *c)
{
    return c && c->failed ? c->parser : nullptr;
}

void xml_check_done(xmlcheck *c)
{
    if (c->parser)
        XML_ParserFree(c->parser);
    free(c->prolog);
    c->parser = nullptr;
    c->prolog = nullptr;
}

static int XMLCALL check_unknown(void *data, const XML_Char *name, XML_Encoding *info)
{
    return xml_unknown_encoding(data, name, info);
}

/* Makes the check parser and gives it the kept prolog; 0 when it runs. */
static int start_check(TRNMcontext *ctx, xmlcheck *c, int final)
{
    c->parser = XML_ParserCreate(nullptr);
    if (!c->parser) {
        c->failed = 1;
        return 1;
    }
    XML_SetUnknownEncodingHandler(c->parser, check_unknown, ctx);
    XML_SetParamEntityParsing(c->parser, XML_PARAM_ENTITY_PARSING_NEVER);
    c->fed = c->len;
    if (XML_Parse(c->parser, c->prolog, c->len, final) != XML_STATUS_OK)
        c->failed = 1;
    free(c->prolog);
    c->prolog = nullptr;
    c->len = 0;
    return c->failed;
}

/* Before the first parser reads a piece: a running check (or one wanted
 * from the start) reads it first; when it refuses the piece, the number of
 * the piece's bytes before the error, so that the first parser reports
 * nothing a plain parser would not; n otherwise. A check not yet wanted
 * keeps the piece while in the prolog. */
static int check_before(TRNMcontext *ctx, xmlcheck *c, const char *buf, int n, int final)
{
    if (!c || c->failed)
        return n;
    if (!c->parser && !c->wanted) {
        if (!c->in_root && xml_append(&c->prolog, &c->cap, &c->len, buf, n))
            c->failed = 1;
        return n;
    }
    if (!c->parser && start_check(ctx, c, 0))
        return n;
    long long before = c->fed;
    c->fed += n;
    if (XML_Parse(c->parser, buf, n, final) == XML_STATUS_OK)
        return n;
    c->failed = 1;
    long long at = (long long)XML_GetCurrentByteIndex(c->parser) - before;
    return at < 0 ? 0 : at > n ? n : (int)at;
}

/* After the first parser read a piece: start the check when the piece
 * made it wanted (with the kept prolog, which holds this piece); drop the
 * prolog once the root element started, as no entity is declared after
 * it. */
static void check_after(TRNMcontext *ctx, xmlcheck *c, int final)
{
    if (!c || c->failed || c->parser)
        return;
    if (c->wanted) {
        start_check(ctx, c, final);
    } else if (c->in_root) {
        free(c->prolog);
        c->prolog = nullptr;
        c->len = 0;
    }
}

static int parse_piece(TRNMcontext *ctx, XML_Parser p, xmlcheck *c, char *buf, int n, int final)
{
    int upto = check_before(ctx, c, buf, n, final);
    int ok = XML_ParseBuffer(p, upto, final && upto == n ? XML_TRUE : XML_FALSE) ==
             XML_STATUS_OK;
    check_after(ctx, c, final);
    return ok;
}

int xml_feed(TRNMcontext *ctx, XML_Parser p, xmlcheck *check, int piece)
{
    /* the first piece: up to and including the first '>', read byte by
     * byte, so that nothing after the declaration is read before its
     * encoding is known */
    char *buf = (char *)XML_GetBuffer(p, XML_FIRST_PIECE);
    if (!buf)
        return 2;
    int n = 0;
    while (n < XML_FIRST_PIECE) {
        if (vlxml_ni->vlread_bytes(ctx, buf + n, 1) <= 0)
            break;
        if (buf[n++] == '>')
            break;
    }
    if (n == 0)
        return parse_piece(ctx, p, check, buf, 0, 1) && !xml_check_refusal(check) ? 0 : 1;
    if (!parse_piece(ctx, p, check, buf, n, 0) || xml_check_refusal(check))
        return 1;
    for (;;) {
        buf = (char *)XML_GetBuffer(p, piece);
        if (!buf)
            return 2;
        n = vlxml_ni->vlread_bytes(ctx, buf, piece);
        if (n <= 0)
            return parse_piece(ctx, p, check, buf, 0, 1) && !xml_check_refusal(check) ? 0 : 1;
        if (!parse_piece(ctx, p, check, buf, n, 0) || xml_check_refusal(check))
            return 1;
    }
}

/* ---- Encodings the parser does not know ------------------------------------------------ */

/* A declared encoding that Expat does not know is decoded through the
 * text library, byte sequence by byte sequence: each byte that converts
 * alone to one character maps to it; a byte that starts a sequence of
 * two or three bytes (the multi-byte code pages) is marked with that
 * length and its sequences are converted when met. Stateful encodings,
 * whose bytes mean nothing alone, are refused. */
typedef struct xmlcodepage {
    int enc;
} xmlcodepage;

/* The one code point that bytes convert to, or -1; a conversion that does
 * not give the same bytes back is a replacement, not the character. */
static int one_char(int enc, const char *bytes, int n)
{
    int len = 0;
    const char *u = TNLSconvstrfrom(enc, bytes, n, &len);
    if (!u || len <= 0 || len > 8)
        return -1;
    char utf8[8];
    memcpy(utf8, u, (size_t)len);
    const char *p = utf8;
    int c = TNLSutf8tocode(&p, utf8 + len);
    if (c < 0 || p != utf8 + len)
        return -1;
    int back = 0;
    const char *b = TNLSconvstrto(enc, utf8, len, &back);
    if (!b || back != n || memcmp(b, bytes, (size_t)n) != 0)
        return -1;
    return c;
}

static int lead_length(int enc, unsigned char b)
{
    char seq[3] = {(char)b, 0, 0};
    for (int second = 0x40; second <= 0xFE; second++) {
        seq[1] = (char)second;
        if (one_char(enc, seq, 2) >= 0)
            return 2;
    }
    for (int second = 0xA1; second <= 0xFE; second++) {
        seq[1] = (char)second;
        seq[2] = (char)0xA1;
        if (one_char(enc, seq, 3) >= 0)
            return 3;
    }
    return 0;
}

static int XMLCALL codepage_convert(void *data, const char *s)
{
    const xmlcodepage *cp = (const xmlcodepage *)data;
    for (int n = 2; n <= 3; n++) {
        int c = one_char(cp->enc, s, n);
        if (c >= 0)
            return c;
    }
    return -1;
}

static void XMLCALL codepage_release(void *data)
{
    free(data);
}

int xml_unknown_encoding(void *data, const XML_Char *name, XML_Encoding *info)
{
    TRNMcontext *ctx = (TRNMcontext *)data;
    int enc = TNLSgetencid(name);
    int multi = 0;
    if (enc >= 0) {
        for (int b = 0; b < 256; b++) {
            char byte = (char)b;
            int c = one_char(enc, &byte, 1);
            if (c >= 0) {
                info->map[b] = c;
                continue;
            }
            int n = b >= 0x80 ? lead_length(enc, (unsigned char)b) : 0;
            info->map[b] = n ? -n : -1;
            multi |= n != 0;
        }
        if (info->map['<'] != '<' || info->map['?'] != '?')
            enc = -1; /* not a superset of ASCII (or stateful) */
    }
    xmlcodepage *cp = enc >= 0 && multi ? (xmlcodepage *)malloc(sizeof *cp) : nullptr;
    if (enc < 0 || (multi && !cp)) {
        xml_msg(ctx, XMLMSG_ENCODING_NOT_SUPPORTED, name);
        return XML_STATUS_ERROR;
    }
    if (cp)
        cp->enc = enc;
    info->data = cp;
    info->convert = cp ? codepage_convert : nullptr;
    info->release = cp ? codepage_release : nullptr;
    return XML_STATUS_OK;
}
