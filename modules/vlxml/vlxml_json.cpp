/*
 * JSON documents: `jsonload` turns every JSON value into an element
 * (named "jsv", or after its member name) whose attribute "jst" records
 * the JSON kind, and `jsonsave` writes such elements back as JSON text.
 * The writer walks the tree with an explicit stack (no recursion, so any
 * depth saves) and always writes valid JSON: only element children of
 * containers are written, numbers only in JSON's form, strings as valid
 * UTF-8 with every control character escaped, and a top-level member
 * inside an object of its own.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "vlxml_build.h"
#include "vlxml_jsonread.h"
#include "vlxml_out.h"

/* ---- jsonload ------------------------------------------------------------------------ */

/* A member name met before: its interned string, when it is an XML name
 * without zero bytes (the names of a document's objects repeat). */
typedef struct membername {
    const char *word;
    int len;
} membername;

#define MEMBER_CACHE 512 /* a power of two */

typedef struct jsonloader {
    xmlbuilder b;
    int option;
    const char *w_jst, *w_jsv, *w_name;
    membername *names; /* MEMBER_CACHE entries, or null */
} jsonloader;

/* The kinds of values in the order of xmlctx.jsonkinds: the reader's
 * scalar kinds first. */
enum { LK_NULL, LK_STRING, LK_NUMBER, LK_BOOLEAN, LK_OBJECT, LK_ARRAY };
static const char *const KIND_WORDS[] = {"nul", "str", "num", "boo", "obj", "arr"};

/* The shared "jst" values of the model, made once; 0 ok. */
static int make_kind_texts(TRNMcontext *ctx, xmlctx *xc)
{
    for (int k = 0; k < 6; k++)
        if (!xc->jsonkinds[k] &&
            !(xc->jsonkinds[k] = txt_newfrom(ctx, xc, KIND_WORDS[k], (int)strlen(KIND_WORDS[k]))))
            return 1;
    return 0;
}

static unsigned name_hash(const char *s, int n)
{
    unsigned h = 2166136261u;
    for (int k = 0; k < n; k++)
        h = (h ^ (unsigned char)s[k]) * 16777619u;
    return h;
}

/* The interned member name when it can name the element (a non-empty XML
 * name without zero bytes), else null. */
static const char *member_element_name(jsonloader *l, const char *name, int namelen)
{
    if (namelen <= 0)
        return nullptr;
    membername *e = nullptr;
    if (l->names) {
        e = &l->names[name_hash(name, namelen) & (MEMBER_CACHE - 1)];
        if (e->word && e->len == namelen && memcmp(e->word, name, (size_t)namelen) == 0)
            return e->word;
    }
    if ((int)strlen(name) != namelen || !xml_isname(name))
        return nullptr;
    const char *w = vlxml_ni->vldictword(l->b.ctx, name);
    if (e && w) {
        e->word = w;
        e->len = namelen;
    }
    return w;
}

/* A member name becomes the element's name when option 0 asks for it and
 * it can be one: a non-empty XML name without zero bytes. Any other name
 * is kept whole in the "name" attribute of an element "jsv", so that
 * nothing of it is lost and the document saves as well-formed XML. */
static int open_element(jsonloader *l, const char *name, int namelen, int kind)
{
    const char *names[2] = {l->w_jst, l->w_name};
    void *texts[2] = {l->b.xc->jsonkinds[kind], nullptr}; /* the context's, not counted */
    if (!name)
        return xb_open_texts(&l->b, l->w_jsv, 1, names, texts);
    const char *elt = l->option == 0 ? member_element_name(l, name, namelen) : nullptr;
    if (elt)
        return xb_open_texts(&l->b, elt, 1, names, texts);
    texts[1] = txt_newfrom(l->b.ctx, l->b.xc, name, namelen);
    if (!texts[1]) {
        xml_nomem(l->b.ctx);
        xb_stop(&l->b);
        return 1;
    }
    return xb_open_texts(&l->b, l->w_jsv, 2, names, texts);
}

static int load_value(void *u, const char *name, int namelen, int kind, const char *text,
                      int len)
{
    jsonloader *l = (jsonloader *)u;
    if (open_element(l, name, namelen, kind))
        return 1;
    xb_text(&l->b, XML_TXT, text, len);
    xb_close(&l->b);
    return l->b.error;
}

static int load_object(void *u, const char *name, int namelen)
{
    jsonloader *l = (jsonloader *)u;
    return open_element(l, name, namelen, LK_OBJECT) || l->b.error;
}

static int load_array(void *u, const char *name, int namelen)
{
    jsonloader *l = (jsonloader *)u;
    return open_element(l, name, namelen, LK_ARRAY) || l->b.error;
}

static int load_close(void *u)
{
    jsonloader *l = (jsonloader *)u;
    xb_close(&l->b);
    return l->b.error;
}

static const jsonreader_callbacks LOAD_CALLBACKS = {load_value, load_object, load_close,
                                                    load_array, load_close};

static int do_jsonload(TRNMcontext *ctx, xmlctx *xc, xmldoc *d, void *x, int option)
{
    if (!d)
        return xml_nodoc(ctx);
    if (!x || txt_len(ctx, xc, x) == 0) {
        xml_msg(ctx, XMLMSG_EMPTY_FILE_NAME);
        return RC_ERR;
    }
    const char *fname = txt_bytes(ctx, xc, x);
    doc_empty_keep(ctx, xc, d);
    d->encoding = vlxml_ni->vldictword(ctx, "UTF-8");
    if (vlxml_ni->vlopenfile(ctx, 0, fname) < 0)
        return RC_IO;
    if (!xml_has_enc_prefix(fname))
        vlxml_ni->vlsetenc(ctx, 0, "RAW");
    jsonloader l;
    xb_init(&l.b, ctx, xc, d, nullptr);
    l.option = option;
    l.w_jst = vlxml_ni->vldictword(ctx, "jst");
    l.w_jsv = vlxml_ni->vldictword(ctx, "jsv");
    l.w_name = vlxml_ni->vldictword(ctx, "name");
    l.names = (membername *)calloc(MEMBER_CACHE, sizeof(membername)); /* none: no cache */
    int rc = RC_OK;
    if (make_kind_texts(ctx, xc)) {
        xml_nomem(ctx);
        rc = RC_ERR;
    } else if (xb_open(&l.b, nullptr, nullptr)) {
        rc = RC_IO;
    } else {
        jsonreader r;
        jsonreader_init(&r, ctx, &LOAD_CALLBACKS, &l);
        if (jsonreader_parse(&r)) {
            if (!l.b.error) /* a failed builder has printed its own message */
                jsonreader_report(&r);
            rc = RC_IO;
        }
        jsonreader_done(&r);
    }
    vlxml_ni->vlclosefile(ctx, 0);
    xb_flush(&l.b);
    xb_done(&l.b);
    free(l.names);
    return rc;
}

int fx_jsonload_opt(TRNMcontext *ctx, void *libctx)
{
    xmldoc *d = (xmldoc *)TRNM_POP_REF(ctx);
    void *x = TRNM_POP_REF(ctx);
    int option = TRNM_POP_INT(ctx);
    return do_jsonload(ctx, (xmlctx *)libctx, d, x, option);
}

int fx_jsonload(TRNMcontext *ctx, void *libctx)
{
    xmldoc *d = (xmldoc *)TRNM_POP_REF(ctx);
    void *x = TRNM_POP_REF(ctx);
    return do_jsonload(ctx, (xmlctx *)libctx, d, x, 0);
}

/* ---- Output --------------------------------------------------------------------------- */


/* The writer's own kinds. */
enum { K_UNKNOWN = -1, K_STRING = 1, K_NUMBER, K_BOOLEAN, K_NULL, K_OBJECT, K_ARRAY };

typedef struct jframe {
    int node;
    int kind;    /* K_OBJECT or K_ARRAY */
    int indent;  /* of the container's own line */
    int child;   /* next child to look at */
    int any;     /* a child was written */
} jframe;

typedef struct jsonwriter {
    TRNMcontext *ctx;
    xmlctx *xc;
    xmldoc *d;
    const char *w_jst, *w_name, *w_jsv;
    jframe *stack;
    int depth, cap;
    int failed;
    vlxml_outbuf o;
} jsonwriter;

static void out_flush(jsonwriter *w) { vlxml_out_flush(&w->o); }
static void out(jsonwriter *w, const char *s, int n) { vlxml_out(&w->o, s, n); }
static void outs(jsonwriter *w, const char *s) { vlxml_out(&w->o, s, (int)strlen(s)); }

static void new_line(jsonwriter *w, int indent)
{
    out(w, "\n", 1);
    vlxml_out_spaces(&w->o, indent);
}

/* ---- Strings ---------------------------------------------------------------------------- */

/* The length of the valid UTF-8 sequence at s (at most n bytes), 0 when
 * there is none; *surrogate is set for the three-byte form of a
 * surrogate code point, which the reader keeps for a lone escaped one. */
static int utf8_length(const unsigned char *s, int n, int *surrogate)
{
    *surrogate = 0;
    unsigned c = s[0];
    int len;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        len = 3, lo = c == 0xE0 ? 0xA0 : 0x80;
    else if (c >= 0xF0 && c <= 0xF4)
        len = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else
        return 0;
    if (n < len || s[1] < lo || s[1] > hi)
        return 0;
    for (int k = 2; k < len; k++)
        if (s[k] < 0x80 || s[k] > 0xBF)
            return 0;
    *surrogate = c == 0xED && s[1] >= 0xA0;
    return len;
}

static void out_code_escape(jsonwriter *w, unsigned cp)
{
    char esc[8];
    snprintf(esc, sizeof esc, "\\u%04x", cp);
    out(w, esc, 6);
}

/* A JSON string: quotation marks, the seven short escapes, \u escapes for
 * the other control characters and for surrogate code points, U+FFFD for
 * bytes that are no UTF-8. */
static void out_string(jsonwriter *w, const char *text, int n)
{
    const unsigned char *s = (const unsigned char *)text;
    out(w, "\"", 1);
    int run = 0; /* bytes copied as they are, pending */
    for (int i = 0; i < n;) {
        unsigned c = s[i];
        const char *esc = nullptr;
        switch (c) {
        case '"': esc = "\\\""; break;
        case '\\': esc = "\\\\"; break;
        case '\b': esc = "\\b"; break;
        case '\f': esc = "\\f"; break;
        case '\n': esc = "\\n"; break;
        case '\r': esc = "\\r"; break;
        case '\t': esc = "\\t"; break;
        default: break;
        }
        if (!esc && c >= 0x20 && c < 0x80) {
            run++;
            i++;
            continue;
        }
        int len = 1, surrogate = 0;
        if (!esc && c >= 0x80) {
            len = utf8_length(s + i, n - i, &surrogate);
            if (len > 0 && !surrogate) {
                run += len;
                i += len;
                continue;
            }
        }
        out(w, (const char *)s + i - run, run);
        run = 0;
        if (esc) {
            outs(w, esc);
        } else if (c < 0x20) {
            out_code_escape(w, c);
        } else if (surrogate) {
            out_code_escape(w, ((c & 0x0F) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu));
        } else {
            outs(w, "\\ufffd");
            len = 1;
        }
        i += len;
    }
    out(w, (const char *)s + n - run, run);
    out(w, "\"", 1);
}

/* ---- Scalars -------------------------------------------------------------------------------- */

/* Whether the text is a number in JSON's form. */
static int is_json_number(const char *s, int n)
{
    int i = 0;
    if (i < n && s[i] == '-')
        i++;
    if (i < n && s[i] == '0') {
        i++;
    } else {
        int start = i;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            i++;
        if (i == start)
            return 0;
    }
    if (i < n && s[i] == '.') {
        int start = ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            i++;
        if (i == start)
            return 0;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        i++;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            i++;
        int start = i;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            i++;
        if (i == start)
            return 0;
    }
    return i == n;
}

static int is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/* A number: as written when that is JSON's form; another text that reads
 * whole as a finite real in its shortest exact form; anything else
 * (infinities, NaN, words) as null, which JSON has in their place. */
static void out_number(jsonwriter *w, const char *s, int n)
{
    if (is_json_number(s, n)) {
        out(w, s, n);
        return;
    }
    const char *end = s;
    double v = (int)strlen(s) == n ? vlxml_texttoreal(s, &end) : NAN;
    while (end && *end && is_blank(*end))
        end++;
    if (end == s || *end || !isfinite(v)) {
        outs(w, "null");
        return;
    }
    char buf[40];
    for (int digits = 15; digits <= 17; digits++) {
        snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (strtod(buf, nullptr) == v)
            break;
    }
    outs(w, buf);
}

static int is_word(const char *s, int n, const char *word)
{
    return (int)strlen(word) == n && memcmp(s, word, (size_t)n) == 0;
}

/* A scalar's text by the kind of the element that holds it. */
static void out_scalar(jsonwriter *w, const char *s, int n, int kind)
{
    switch (kind) {
    case K_STRING: out_string(w, s, n); return;
    case K_NUMBER: out_number(w, s, n); return;
    case K_BOOLEAN:
        outs(w, (int)strlen(s) == n && strcasecmp(s, "true") == 0 ? "true" : "false");
        return;
    case K_NULL: outs(w, "null"); return;
    default: break;
    }
    if (is_word(s, n, "true") || is_word(s, n, "false") || is_word(s, n, "null") ||
        (n > 0 && is_json_number(s, n)))
        out(w, s, n);
    else
        out_string(w, s, n);
}

/* ---- Elements ------------------------------------------------------------------------------- */

static int kind_of_word(const char *s)
{
    static const char *const words[] = {"str", "num", "boo", "nul", "obj", "arr"};
    for (int k = 0; k < 6; k++)
        if (strcmp(s, words[k]) == 0)
            return k + 1;
    return K_UNKNOWN;
}

/* The kind from "jst" and the member name from "name" of an element. */
static int element_kind(jsonwriter *w, int n, void **name)
{
    xmldoc *d = w->d;
    int kind = K_UNKNOWN;
    *name = nullptr;
    for (int a = (int)FIRST_ATTR(d, n); a >= 0; a = (int)d->nodes[a].next) {
        const char *an = NODE_NAMEOF(d, a);
        void *v = xml_ptr(NV_VALUE(d, a));
        if (an == w->w_jst)
            kind = kind_of_word(txt_bytes(w->ctx, w->xc, v));
        else if (an == w->w_name)
            *name = v;
    }
    return kind;
}

static int guess_container(jsonwriter *w, int n)
{
    xmldoc *d = w->d;
    int c = (int)FIRST_CHILD(d, n);
    if (c < 0)
        return K_NULL;
    if (d->nodes[c].kind != XML_ELT)
        return K_UNKNOWN;
    if (ELT_NAME(d, c) != w->w_jsv)
        return K_OBJECT;
    return attr_find(d, c, w->w_name) >= 0 ? K_OBJECT : K_ARRAY;
}

static int next_element(xmldoc *d, int c)
{
    while (c >= 0 && d->nodes[c].kind != XML_ELT)
        c = (int)d->nodes[c].next;
    return c;
}

static void push_frame(jsonwriter *w, int n, int kind, int indent)
{
    if (w->depth == w->cap) {
        int cap = w->cap ? w->cap * 2 : 64;
        jframe *ns = (jframe *)realloc(w->stack, sizeof(jframe) * (size_t)cap);
        if (!ns) {
            w->failed = 1;
            return;
        }
        w->stack = ns;
        w->cap = cap;
    }
    jframe *f = &w->stack[w->depth++];
    f->node = n;
    f->kind = kind;
    f->indent = indent;
    f->child = next_element(w->d, (int)FIRST_CHILD(w->d, n));
    f->any = 0;
}

/* The member name of an element: its "name" attribute, else its own name. */
static void out_member_name(jsonwriter *w, int n, void *name)
{
    if (name) {
        out_string(w, txt_bytes(w->ctx, w->xc, name), txt_len(w->ctx, w->xc, name));
    } else {
        const char *s = ELT_NAME(w->d, n);
        out_string(w, s ? s : "", s ? (int)strlen(s) : 0);
    }
    out(w, ":", 1);
}

/* The value of an element of a scalar or unknown kind: its first text
 * or CDATA child. */
static void out_element_scalar(jsonwriter *w, int n, int kind)
{
    xmldoc *d = w->d;
    int c = (int)FIRST_CHILD(d, n);
    while (c >= 0 && d->nodes[c].kind != XML_TXT && d->nodes[c].kind != XML_CDATA)
        c = (int)d->nodes[c].next;
    if (c < 0) {
        outs(w, kind == K_STRING ? "\"\"" : "null");
        return;
    }
    void *t = xml_ptr(d->nodes[c].data);
    out_scalar(w, txt_bytes(w->ctx, w->xc, t), txt_len(w->ctx, w->xc, t), kind);
}

/* Writes node n as a value at the indentation, inside a container of the
 * given kind (K_UNKNOWN at the top); a container with element children is
 * left open on the stack. */
static void open_value(jsonwriter *w, int n, int indent, int parent)
{
    xmldoc *d = w->d;
    if (d->indent_mode != XML_NONE && indent > 0)
        new_line(w, indent);
    int k = d->nodes[n].kind;
    if (k == XML_TXT || k == XML_CDATA) {
        void *t = xml_ptr(d->nodes[n].data);
        out_scalar(w, txt_bytes(w->ctx, w->xc, t), txt_len(w->ctx, w->xc, t), K_UNKNOWN);
        return;
    }
    if (k != XML_ELT) {
        outs(w, "null");
        return;
    }
    void *name;
    int kind = element_kind(w, n, &name);
    if (parent == K_OBJECT)
        out_member_name(w, n, name);
    if (kind == K_UNKNOWN)
        kind = guess_container(w, n);
    if (kind != K_OBJECT && kind != K_ARRAY) {
        out_element_scalar(w, n, kind);
        return;
    }
    out(w, kind == K_OBJECT ? "{" : "[", 1);
    if (next_element(d, (int)FIRST_CHILD(d, n)) < 0) {
        out(w, kind == K_OBJECT ? "}" : "]", 1);
        return;
    }
    push_frame(w, n, kind, indent);
}

/* Whether the top-level node writes a member name, so that it must stand
 * inside an object of its own to be a JSON text. */
static int is_member(jsonwriter *w, int n)
{
    xmldoc *d = w->d;
    if (d->nodes[n].kind != XML_ELT)
        return 0;
    void *name;
    element_kind(w, n, &name);
    return name || ELT_NAME(d, n) != w->w_jsv;
}

static int write_json(jsonwriter *w, int root)
{
    xmldoc *d = w->d;
    int skip = d->indent_mode == XML_NONE ? 0 : d->indent_skip;
    int wrap = root >= 0 && is_member(w, root);
    if (root < 0) {
        outs(w, "null");
    } else if (wrap) {
        out(w, "{", 1);
        open_value(w, root, vlxml_indent_below(0, skip), K_OBJECT);
    } else {
        open_value(w, root, 0, K_UNKNOWN);
    }
    while (w->depth > 0 && !w->failed) {
        jframe *f = &w->stack[w->depth - 1];
        int c = f->child;
        if (c < 0) {
            if (d->indent_mode != XML_NONE)
                new_line(w, f->indent);
            out(w, f->kind == K_OBJECT ? "}" : "]", 1);
            w->depth--;
            continue;
        }
        f->child = next_element(d, (int)d->nodes[c].next);
        if (f->any)
            out(w, ",", 1);
        f->any = 1;
        int kind = f->kind, indent = vlxml_indent_below(f->indent, skip);
        open_value(w, c, indent, kind);
    }
    if (wrap) {
        if (d->indent_mode != XML_NONE)
            new_line(w, 0);
        out(w, "}", 1);
    }
    out(w, "\n", 1);
    out_flush(w);
    return w->failed;
}

/* ---- jsonsave -------------------------------------------------------------------------------- */

static int do_jsonsave(TRNMcontext *ctx, xmlctx *xc, xmldoc *d, int node, void *x)
{
    if (!d)
        return xml_nodoc(ctx);
    int root;
    if (node < 0) { /* the whole document */
        if (d->count == 0)
            return RC_OK;
        root = (int)FIRST_CHILD(d, 0);
    } else {
        if (!node_valid(d, node, XML_PINST))
            return xml_badnode(ctx);
        root = node == 0 ? (int)FIRST_CHILD(d, 0) : node;
    }
    const char *fname = x && txt_len(ctx, xc, x) > 0 ? txt_bytes(ctx, xc, x) : nullptr;
    if (fname) {
        if (vlxml_ni->vlopenfile(ctx, TRNM_F_OUTPUT | TRNM_F_WHOLE, fname) < 0)
            return RC_IO;
        if (!xml_has_enc_prefix(fname))
            vlxml_ni->vlsetenc(ctx, 2, "raw");
    }
    jsonwriter *w = (jsonwriter *)calloc(1, sizeof(jsonwriter));
    int rc = RC_OK;
    if (!w) {
        rc = xml_nomem(ctx);
    } else {
        w->ctx = ctx;
        w->o.ctx = ctx;
        w->xc = xc;
        w->d = d;
        w->w_jst = vlxml_ni->vldictword(ctx, "jst");
        w->w_name = vlxml_ni->vldictword(ctx, "name");
        w->w_jsv = vlxml_ni->vldictword(ctx, "jsv");
        if (write_json(w, root))
            rc = xml_nomem(ctx);
        free(w->stack);
        free(w);
    }
    /* an incomplete document is dropped: the file keeps what it held */
    int closed = fname ? vlxml_ni->vlclosefile(ctx, TRNM_F_OUTPUT | (rc ? TRNM_F_DISCARD : 0)) : 0;
    return rc != RC_OK ? rc : closed != 0 ? RC_IO : RC_OK;
}

int fx_jsonsave(TRNMcontext *ctx, void *libctx)
{
    xmldoc *d = (xmldoc *)TRNM_POP_REF(ctx);
    void *x = TRNM_POP_REF(ctx);
    return do_jsonsave(ctx, (xmlctx *)libctx, d, -1, x);
}

int fx_jsonsave_node(TRNMcontext *ctx, void *libctx)
{
    xmldoc *d = (xmldoc *)TRNM_POP_REF(ctx);
    int node = TRNM_POP_INT(ctx);
    void *x = TRNM_POP_REF(ctx);
    return do_jsonsave(ctx, (xmlctx *)libctx, d, node, x);
}
