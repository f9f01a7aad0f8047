/*
 * `save`: writes a document or one subtree as XML in one of three
 * indentation modes, and `xmlencode`/`xmldecode`. What is written is
 * always well-formed whatever the document holds: text and attribute
 * values are escaped (with character references for carriage returns, for
 * tabs and line feeds in attributes, and for characters the declared
 * encoding cannot hold); characters that XML cannot hold at all are
 * written as U+FFFD; "]]>" in CDATA sections is split over two sections,
 * "--" in comments and "?>" in processing instructions get a blank between
 * their characters, and data nodes that are not references or document
 * type markup are written as text (or, outside the root, as a comment).
 * A whole document whose top level cannot be well-formed (no root, several
 * roots, text outside the root, markup before it that is no document type
 * declaration) is refused before anything is opened or written.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "vlxml.h"
#include "vlxml_out.h"

typedef struct xmlwriter {
    TRNMcontext *ctx;
    xmlctx *xc;
    xmldoc *d;
    int mode;
    int ascii_only; /* non-ASCII characters of values as references */
    vlxml_outbuf o;
} xmlwriter;

static void out_flush(xmlwriter *w) { vlxml_out_flush(&w->o); }
static void out(xmlwriter *w, const char *s, int n) { vlxml_out(&w->o, s, n); }
static void outs(xmlwriter *w, const char *s) { vlxml_out(&w->o, s, (int)strlen(s)); }
static void out_spaces(xmlwriter *w, int n) { vlxml_out_spaces(&w->o, n); }

static void out_lines(xmlwriter *w, int n)
{
    while (n-- > 0)
        out(w, "\n", 1);
}

/* ---- Characters -------------------------------------------------------------------- */

/* The code point at s (length of its sequence in *len), or -1 for a byte
 * that starts no well-formed UTF-8 sequence (*len 1). */
static long decode(const unsigned char *s, const unsigned char *end, int *len)
{
    long c = s[0];
    *len = 1;
    if (c < 0x80)
        return c;
    int n = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (n < 0 || end - s <= n)
        return -1;
    c &= 0x3F >> n;
    for (int k = 1; k <= n; k++) {
        if ((s[k] & 0xC0) != 0x80)
            return -1;
        c = (c << 6) | (s[k] & 0x3F);
    }
    static const long least[] = {0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return -1;
    *len = n + 1;
    return c;
}

/* A character XML 1.0 can hold. */
static int xml_char(long c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

static const char REPLACEMENT[] = "\xEF\xBF\xBD";

/* Escaped text or attribute value; returns the bytes written. */
static int out_escaped(xmlwriter *w, const char *text, int n, int attr)
{
    const unsigned char *s = (const unsigned char *)text, *end = s + n;
    int written = 0;
    while (s < end) {
        int len;
        long c = decode(s, end, &len);
        const char *rep = nullptr;
        char ref[24];
        if (c < 0 || !xml_char(c)) {
            rep = w->ascii_only ? "&#xFFFD;" : REPLACEMENT;
        } else {
            switch (c) {
            case '&': rep = "&amp;"; break;
            case '<': rep = "&lt;"; break;
            case '>': rep = "&gt;"; break;
            case '"': rep = "&quot;"; break;
            case '\'': rep = "&apos;"; break;
            case '\r': rep = "&#13;"; break;
            case '\n': rep = attr ? "&#10;" : nullptr; break;
            case '\t': rep = attr ? "&#9;" : nullptr; break;
            default:
                if (c >= 0x80 && w->ascii_only) {
                    snprintf(ref, sizeof ref, "&#x%lX;", c);
                    rep = ref;
                }
                break;
            }
        }
        if (rep) {
            int k = (int)strlen(rep);
            out(w, rep, k);
            written += k;
        } else {
            out(w, (const char *)s, len);
            written += len;
        }
        s += len;
    }
    return written;
}

/* Markup content that has no escapes: characters XML cannot hold become
 * U+FFFD, and sep is put between the two characters of a forbidden pair
 * ("--" in comments, "?>" in processing instructions); a comment does not
 * end with '-'. CDATA content splits at "]]>". */
enum { RAW_COMMENT, RAW_PI, RAW_CDATA };

static void out_markup(xmlwriter *w, const char *text, int n, int kind)
{
    const unsigned char *s = (const unsigned char *)text, *end = s + n;
    long prev = 0, prev2 = 0;
    while (s < end) {
        int len;
        long c = decode(s, end, &len);
        if (c < 0 || !xml_char(c)) {
            out(w, REPLACEMENT, 3);
            c = 0xFFFD;
        } else {
            if (kind == RAW_COMMENT && c == '-' && prev == '-')
                out(w, " ", 1), c = '-', prev = ' ';
            else if (kind == RAW_PI && c == '>' && prev == '?')
                out(w, " ", 1);
            else if (kind == RAW_CDATA && c == '>' && prev == ']' && prev2 == ']')
                outs(w, "]]><![CDATA[");
            out(w, (const char *)s, len);
        }
        prev2 = prev;
        prev = c;
        s += len;
    }
    if (kind == RAW_COMMENT && prev == '-')
        out(w, " ", 1);
}

/* A data node made only of entity or character references. */
static int only_references(const char *s, int n)
{
    int i = 0;
    if (n == 0)
        return 0;
    while (i < n) {
        if (s[i] != '&')
            return 0;
        int j = i + 1;
        if (j < n && s[j] == '#') {
            j++;
            int hex = j < n && s[j] == 'x';
            j += hex;
            int start = j;
            while (j < n && (hex ? strchr("0123456789abcdefABCDEF", s[j]) != nullptr
                                 : s[j] >= '0' && s[j] <= '9') && s[j])
                j++;
            if (j == start)
                return 0;
        } else {
            int start = j;
            while (j < n && s[j] != ';' && s[j] != '&')
                j++;
            char name[256];
            if (j - start <= 0 || j - start >= (int)sizeof name)
                return 0;
            memcpy(name, s + start, (size_t)(j - start));
            name[j - start] = 0;
            if (!xml_isname(name))
                return 0;
        }
        if (j >= n || s[j] != ';')
            return 0;
        i = j + 1;
    }
    return 1;
}

/* Whether a child of the document node comes before every element there. */
static int before_root(xmldoc *d, int n)
{
    for (int c = (int)FIRST_CHILD(d, 0); c >= 0 && c != n; c = (int)d->nodes[c].next)
        if (d->nodes[c].kind == XML_ELT)
            return 0;
    return 1;
}

static void write_data(xmlwriter *w, int n)
{
    xmldoc *d = w->d;
    void *t = xml_ptr(d->nodes[n].data);
    const char *s = txt_bytes(w->ctx, w->xc, t);
    int len = txt_len(w->ctx, w->xc, t);
    if (only_references(s, len) && d->nodes[n].parent != 0) {
        out(w, s, len);
    } else if (d->nodes[n].parent == 0) {
        if (before_root(d, n)) {
            out(w, s, len); /* document type markup */
        } else {
            outs(w, "<!--");
            out_markup(w, s, len, RAW_COMMENT);
            outs(w, "-->");
        }
    } else {
        out_escaped(w, s, len, 0);
    }
}

/* ---- Nodes ---------------------------------------------------------------------------- */

static void leading_space(xmlwriter *w, int n, int k)
{
    if (w->mode == XML_MANUAL) {
        out_lines(w, w->d->nodes[n].vspace);
        out_spaces(w, w->d->nodes[n].hspace);
    } else if (w->mode == XML_AUTO && k > 0) {
        out(w, "\n", 1);
        out_spaces(w, k);
    }
}

static void write_leaf(xmlwriter *w, int n)
{
    xmldoc *d = w->d;
    int kind = d->nodes[n].kind;
    if (kind == XML_PINST) {
        void *t = xml_ptr(NV_VALUE(d, n));
        outs(w, "<?");
        outs(w, NODE_NAMEOF(d, n));
        out(w, " ", 1);
        out_markup(w, txt_bytes(w->ctx, w->xc, t), txt_len(w->ctx, w->xc, t), RAW_PI);
        outs(w, "?>");
        return;
    }
    void *t = xml_ptr(d->nodes[n].data);
    const char *s = txt_bytes(w->ctx, w->xc, t);
    int len = txt_len(w->ctx, w->xc, t);
    switch (kind) {
    case XML_TXT: out_escaped(w, s, len, 0); break;
    case XML_CDATA:
        outs(w, "<![CDATA[");
        out_markup(w, s, len, RAW_CDATA);
        outs(w, "]]>");
        break;
    case XML_COM:
        outs(w, "<!--");
        out_markup(w, s, len, RAW_COMMENT);
        outs(w, "-->");
        break;
    case XML_DATA: write_data(w, n); break;
    default: {
        char b[32];
        snprintf(b, sizeof b, "<INVALID type %d>", kind);
        outs(w, b);
    }
    }
}

/* The start tag; 1 when the element has children (then ">" was written). */
static int write_start(xmlwriter *w, int n, int k)
{
    xmldoc *d = w->d;
    const char *name = ELT_NAME(d, n);
    out(w, "<", 1);
    outs(w, name);
    int indent = w->mode == XML_MANUAL ? d->nodes[n].hspace : k;
    int col = 1 + (int)strlen(name) + indent;
    /* a continued attribute list is indented like the element, within the
     * writer's limit (a loaded element may stand far to the right) */
    int cont = indent < VLXML_MAX_INDENT ? indent : VLXML_MAX_INDENT;
    for (int a = (int)FIRST_ATTR(d, n); a >= 0; a = (int)d->nodes[a].next) {
        if (col >= d->line_len && w->mode != XML_NONE) {
            out(w, "\n", 1);
            out_spaces(w, cont);
            col = cont;
        }
        const char *an = NODE_NAMEOF(d, a);
        out(w, " ", 1);
        outs(w, an);
        out(w, "=\"", 2);
        void *t = xml_ptr(NV_VALUE(d, a));
        col += 3 + (int)strlen(an) + 1;
        col += out_escaped(w, txt_bytes(w->ctx, w->xc, t), txt_len(w->ctx, w->xc, t), 1);
        out(w, "\"", 1);
    }
    if (FIRST_CHILD(d, n) < 0) {
        out(w, "/>", 2);
        return 0;
    }
    out(w, ">", 1);
    return 1;
}

typedef struct wframe {
    int node, kchild, endindent, cursor;
} wframe;

static int child_count_over_one(xmldoc *d, int n)
{
    int c = (int)FIRST_CHILD(d, n);
    return c >= 0 && (d->nodes[c].next >= 0 || d->nodes[c].kind == XML_ELT);
}

static void frame_for(xmlwriter *w, int n, int k, wframe *f)
{
    xmldoc *d = w->d;
    f->node = n;
    f->cursor = (int)FIRST_CHILD(d, n);
    f->kchild = 0;
    f->endindent = -1;
    if (w->mode == XML_MANUAL) {
        if (d->nodes[f->cursor].vspace > 0)
            f->endindent = d->nodes[n].hspace;
    } else if (w->mode == XML_AUTO && child_count_over_one(d, n)) {
        f->kchild = vlxml_indent_below(k, d->indent_skip);
        f->endindent = k;
    }
}

/* Writes node n at indentation k with everything below it, without
 * recursion (documents may nest deeply). */
static int write_node(xmlwriter *w, int n, int k)
{
    xmldoc *d = w->d;
    wframe *stack = nullptr;
    int cap = 0, top = -1;
    leading_space(w, n, k);
    if (d->nodes[n].kind != XML_ELT) {
        write_leaf(w, n);
        return 0;
    }
    if (!write_start(w, n, k))
        return 0;
    cap = 64;
    stack = (wframe *)malloc(sizeof(wframe) * (size_t)cap);
    if (!stack)
        return 1;
    frame_for(w, n, k, &stack[++top]);
    while (top >= 0) {
        wframe *f = &stack[top];
        int c = f->cursor;
        if (c < 0) {
            if (f->endindent >= 0) {
                out(w, "\n", 1);
                out_spaces(w, f->endindent);
            }
            outs(w, "</");
            outs(w, ELT_NAME(d, f->node));
            out(w, ">", 1);
            top--;
            continue;
        }
        f->cursor = (int)d->nodes[c].next;
        int kc = f->kchild;
        leading_space(w, c, kc);
        if (d->nodes[c].kind != XML_ELT) {
            write_leaf(w, c);
            continue;
        }
        if (!write_start(w, c, kc))
            continue;
        if (top + 1 >= cap) {
            wframe *ns = (wframe *)realloc(stack, sizeof(wframe) * (size_t)(cap * 2));
            if (!ns) {
                free(stack);
                return 1;
            }
            stack = ns;
            cap *= 2;
        }
        frame_for(w, c, kc, &stack[++top]);
    }
    free(stack);
    return 0;
}

/* ---- save ------------------------------------------------------------------------------ */

static int is_unicode(const char *enc)
{
    return strncasecmp(enc, "UTF-8", 5) == 0 || strncasecmp(enc, "UTF8", 4) == 0 ||
           strncasecmp(enc, "UTF-16", 6) == 0 || strncasecmp(enc, "UTF16", 5) == 0 ||
           strncasecmp(enc, "UTF-32", 6) == 0 || strncasecmp(enc, "UTF32", 5) == 0;
}

/* A version text that the declaration can hold: digits, a point, digits. */
static const char *decl_version(const char *v)
{
    const char *p = v;
    if (!(*p >= '0' && *p <= '9'))
        return "1.0";
    while (*p >= '0' && *p <= '9')
        p++;
    if (*p++ != '.' || !(*p >= '0' && *p <= '9'))
        return "1.0";
    while (*p >= '0' && *p <= '9')
        p++;
    return *p ? "1.0" : v;
}

/* ---- The document's shape ---------------------------------------------------------------- */

static int blank_text(const char *s, int n)
{
    for (int i = 0; i < n; i++)
        if (!strchr(" \t\r\n", s[i]) || !s[i])
            return 0;
    return 1;
}

/* Data that opens a document type declaration: "<!DOCTYPE" and blank. */
static int opens_doctype(const char *s, int n)
{
    while (n > 0 && strchr(" \t\r\n", *s) && *s)
        s++, n--;
    return n > 9 && memcmp(s, "<!DOCTYPE", 9) == 0 && strchr(" \t\r\n", s[9]) && s[9];
}

/* Why the children of the document node cannot be written as a
 * well-formed document, or null when they can: exactly one element, text
 * outside it only blank, and data before it only the document type
 * declaration (which the first such data node must open; later ones
 * before the root continue it). Data after the root is written as a
 * comment and can always stand. */
static const char *shape_fault(TRNMcontext *ctx, xmlctx *xc, xmldoc *d)
{
    int roots = 0, doctype = 0;
    for (int c = (int)FIRST_CHILD(d, 0); c >= 0; c = (int)d->nodes[c].next) {
        int kind = d->nodes[c].kind;
        if (kind == XML_ELT) {
            roots++;
            continue;
        }
        if (kind != XML_TXT && kind != XML_CDATA && !(kind == XML_DATA && roots == 0))
            continue;
        void *t = xml_ptr(d->nodes[c].data);
        const char *s = txt_bytes(ctx, xc, t);
        int len = txt_len(ctx, xc, t);
        if (kind == XML_CDATA || (kind == XML_TXT && !blank_text(s, len)))
            return "text outside the root element";
        if (kind == XML_DATA && !doctype && !blank_text(s, len)) {
            if (!opens_doctype(s, len))
                return "markup before the root element that is no document type declaration";
            doctype = 1;
        }
    }
    if (roots == 0)
        return "no root element";
    return roots > 1 ? "more than one root element" : nullptr;
}

static int do_save(TRNMcontext *ctx, xmlctx *xc, xmldoc *d, int n, void *x)
{
    const char *fname = x && txt_len(ctx, xc, x) > 0 ? txt_bytes(ctx, xc, x) : nullptr;
    if (n == 0) {
        /* checked before any stream is opened: an old file stays as it is */
        if (const char *fault = shape_fault(ctx, xc, d)) {
            xml_msg(ctx, XMLMSG_DOCUMENT_NOT_WELL, fault);
            return RC_ERR;
        }
    }
    if (fname && vlxml_ni->vlopenfile(ctx, TRNM_F_OUTPUT | TRNM_F_WHOLE, fname) < 0)
        return RC_IO;
    xmlwriter *w = (xmlwriter *)malloc(sizeof(xmlwriter));
    if (!w) {
        if (fname)
            vlxml_ni->vlclosefile(ctx, TRNM_F_OUTPUT | TRNM_F_DISCARD);
        return xml_nomem(ctx);
    }
    w->ctx = ctx;
    w->o.ctx = ctx;
    w->o.len = 0;
    w->xc = xc;
    w->d = d;
    w->mode = d->indent_mode;
    w->ascii_only = 0;
    if (d->encoding) {
        int utf8 = strcasecmp(d->encoding, "UTF-8") == 0;
        if (vlxml_ni->vlsetenc(ctx, 0x2, utf8 ? "raw" : d->encoding) != 0) {
            xml_msg(ctx, XMLMSG_ENCODING_NOT_SUPPORTED, d->encoding);
            if (fname)
                vlxml_ni->vlclosefile(ctx, TRNM_F_OUTPUT | TRNM_F_DISCARD);
            free(w);
            return RC_IO;
        }
        w->ascii_only = !is_unicode(d->encoding);
    }
    int rc = 0;
    if (n == 0) {
        if (d->version && d->encoding) {
            outs(w, "<?xml version=\"");
            outs(w, decl_version(d->version));
            outs(w, "\" encoding=\"");
            out_escaped(w, d->encoding, (int)strlen(d->encoding), 1);
            outs(w, "\"");
            if (d->standalone < 0)
                outs(w, "?>");
            else
                outs(w, d->standalone ? " standalone=\"yes\"?>" : " standalone=\"no\"?>");
            if (w->mode == XML_AUTO)
                out(w, "\n", 1);
        }
        int any = 0;
        for (int c = (int)FIRST_CHILD(d, 0); c >= 0 && !rc; c = (int)d->nodes[c].next) {
            if (any && w->mode == XML_AUTO)
                out(w, "\n", 1);
            rc = write_node(w, c, 0);
            any = 1;
        }
        if (any)
            out(w, "\n", 1);
    } else {
        rc = write_node(w, n, 0);
        out(w, "\n", 1);
    }
    out_flush(w);
    free(w);
    if (rc)
        xml_nomem(ctx);
    /* an incomplete document is dropped: the file keeps what it held */
    int closed = fname ? vlxml_ni->vlclosefile(ctx, TRNM_F_OUTPUT | (rc ? TRNM_F_DISCARD : 0)) : 0;
    return rc ? RC_ERR : closed != 0 ? RC_IO : RC_OK;
}

int fx_save(TRNMcontext *ctx, void *libctx)
{
    xmldoc *d = (xmldoc *)TRNM_POP_REF(ctx);
    void *x = TRNM_POP_REF(ctx);
    if (!d)
        return xml_nodoc(ctx);
    if (d->count < 1 || !d->nodes)
        return RC_OK;
    return do_save(ctx, (xmlctx *)libctx, d, 0, x);
}

int fx_save_node(TRNMcontext *ctx, void *libctx)
{
    xmldoc *d = (xmldoc *)TRNM_POP_REF(ctx);
    int n = TRNM_POP_INT(ctx);
    void *x = TRNM_POP_REF(ctx);
    if (!d)
        return xml_nodoc(ctx);
    if (!node_valid(d, n, XML_PINST))
        return xml_badnode(ctx);
    return do_save(ctx, (xmlctx *)libctx, d, n, x);
}

/* ---- xmlencode, xmldecode ---------------------------------------------------------------- */

int fx_xmlencode(TRNMcontext *ctx, void *libctx)
{
    xmlctx *xc = (xmlctx *)libctx;
    void *x = TRNM_POP_REF(ctx);
    int n = x ? txt_len(ctx, xc, x) : 0;
    if (n == 0) {
        TRNM_PUSH_REF(ctx, nullptr);
        return RC_OK;
    }
    const char *s = txt_bytes(ctx, xc, x);
    char *buf = nullptr;
    int cap = 0, len = 0, fail = 0;
    for (int i = 0; i < n && !fail; i++) {
        const char *rep = nullptr;
        switch (s[i]) {
        case '&': rep = "&amp;"; break;
        case '<': rep = "&lt;"; break;
        case '>': rep = "&gt;"; break;
        case '"': rep = "&quot;"; break;
        case '\'': rep = "&apos;"; break;
        default: break;
        }
        fail = rep ? xml_append(&buf, &cap, &len, rep, (int)strlen(rep))
                   : xml_append(&buf, &cap, &len, s + i, 1);
    }
    void *t = fail ? nullptr : txt_newfrom(ctx, xc, buf, len);
    free(buf);
    TRNM_PUSH_REF(ctx, t);
    return t ? RC_OK : xml_nomem(ctx);
}

static char decode_ref(const char *name, int n)
{
    static const struct {
        const char *name;
        char c;
    } refs[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (auto &r : refs)
        if ((int)strlen(r.name) == n && strncmp(r.name, name, (size_t)n) == 0)
            return r.c;
    return '?';
}

int fx_xmldecode(TRNMcontext *ctx, void *libctx)
{
    xmlctx *xc = (xmlctx *)libctx;
    void *x = TRNM_POP_REF(ctx);
    int n = x ? txt_len(ctx, xc, x) : 0;
    if (n == 0) {
        TRNM_PUSH_REF(ctx, nullptr);
        return RC_OK;
    }
    const char *s = txt_bytes(ctx, xc, x);
    char *buf = nullptr;
    int cap = 0, len = 0, fail = 0;
    for (int i = 0; i < n && !fail;) {
        if (s[i] != '&') {
            fail = xml_append(&buf, &cap, &len, s + i, 1);
            i++;
            continue;
        }
        /* a reference runs from '&' to the next ';' */
        const char *semi = (const char *)memchr(s + i + 1, ';', (size_t)(n - i - 1));
        if (!semi) { /* no reference: the rest stands as it is */
            fail = xml_append(&buf, &cap, &len, s + i, n - i);
            break;
        }
        int namelen = (int)(semi - (s + i + 1));
        char c = decode_ref(s + i + 1, namelen);
        fail = xml_append(&buf, &cap, &len, &c, 1);
        i += 2 + namelen;
    }
    void *t = fail ? nullptr : txt_newfrom(ctx, xc, buf ? buf : "", len);
    free(buf);
    TRNM_PUSH_REF(ctx, t);
    return t ? RC_OK : xml_nomem(ctx);
}
