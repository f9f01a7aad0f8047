/*
 * Adding nodes: linking a new node at a position relative to another
 * (node_link), making a node of a kind with its name and value
 * (node_create) and the twelve forms of `addnode`. Element names and
 * processing-instruction targets must be XML names, so that what is saved
 * stays well-formed.
 */
#include <stdio.h>
#include <string.h>

#include "vlxml.h"

static int bad_insertion(TRNMcontext *ctx)
{
    xml_msg(ctx, XMLMSG_INVALID_INSERTION_MODE);
    return 1;
}

static void link_last(xmldoc *d, int q, int c)
{
    d->nodes[c].next = -1;
    if (LAST_CHILD(d, q) >= 0)
        d->nodes[LAST_CHILD(d, q)].next = c;
    else
        FIRST_CHILD(d, q) = c;
    LAST_CHILD(d, q) = c;
    d->nodes[c].parent = q;
}

static void link_first(xmldoc *d, int q, int c)
{
    d->nodes[c].next = FIRST_CHILD(d, q);
    FIRST_CHILD(d, q) = c;
    if (LAST_CHILD(d, q) < 0)
        LAST_CHILD(d, q) = c;
    d->nodes[c].parent = q;
}

int node_link(TRNMcontext *ctx, xmldoc *d, int r, int p, int c)
{
    int elt = d->nodes[r].kind == XML_ELT;
    int q = (int)d->nodes[r].parent;
    switch (p) {
    case XML_LASTCHILD:
        if (!elt)
            return bad_insertion(ctx);
        link_last(d, r, c);
        return 0;
    case XML_FIRSTCHILD:
        if (!elt)
            return bad_insertion(ctx);
        link_first(d, r, c);
        return 0;
    case XML_LAST:
    case XML_FIRST:
    case XML_NEXT:
        if (r < 1 || q < 0)
            return bad_insertion(ctx);
        if (p == XML_LAST)
            link_last(d, q, c);
        else if (p == XML_FIRST)
            link_first(d, q, c);
        else {
            d->nodes[c].next = d->nodes[r].next;
            d->nodes[r].next = c;
            if (d->nodes[c].next < 0)
                LAST_CHILD(d, q) = c;
            d->nodes[c].parent = q;
        }
        return 0;
    default:
        return bad_insertion(ctx);
    }
}

/* A name for an element or a processing instruction: 0 when usable. */
static int check_name(TRNMcontext *ctx, int t, const char *name)
{
    if (!name || !*name) {
        xml_msg(ctx, XMLMSG_THIS_NODE_TYPE);
        return 1;
    }
    if (t == XML_ELT ? !xml_isname(name) : !xml_ispitarget(name)) {
        xml_msg(ctx, XMLMSG_INVALID_NAME);
        return 1;
    }
    return 0;
}

/* The value text of a new node: the caller's own text when owned, else a
 * copy of the given one, else an empty text; null when it cannot be made. */
static void *value_for(TRNMcontext *ctx, xmlctx *xc, void *value, int owned)
{
    if (value && owned)
        return value;
    if (value && txt_len(ctx, xc, value) > 0)
        return txt_newfrom(ctx, xc, txt_bytes(ctx, xc, value), txt_len(ctx, xc, value));
    return txt_new(ctx, xc);
}

/* -1 on failure (message printed); owned values are taken over or dropped. */
int node_create(TRNMcontext *ctx, xmlctx *xc, xmldoc *d, int n, int p, int t, const char *name,
                void *value, int owned)
{
    int c = -1;
    if (t == XML_ELT) {
        if (check_name(ctx, t, name))
            goto fail;
        if ((c = pair_alloc(d)) < 0) {
            xml_nomem(ctx);
            goto fail;
        }
        d->nodes[c].data = xml_word(name);
        if (value && txt_len(ctx, xc, value) > 0 &&
            node_create(ctx, xc, d, c, XML_FIRSTCHILD, XML_TXT, nullptr, value, owned) < 0) {
            node_delete(ctx, xc, d, c);
            return -1;
        }
        if (value && owned && txt_len(ctx, xc, value) == 0)
            txt_drop(ctx, xc, value);
        owned = 0;
    } else if (t == XML_PINST) {
        if (check_name(ctx, t, name))
            goto fail;
        if ((c = slot_alloc(d, XML_PINST)) < 0) {
            xml_nomem(ctx);
            goto fail;
        }
        int nv = slot_alloc(d, KIND_NAMEVAL);
        if (nv < 0) {
            d->nodes[c].kind = XML_TXT; /* deletable as a single slot */
            d->nodes[c].data = 0;
            node_delete(ctx, xc, d, c);
            xml_nomem(ctx);
            goto fail;
        }
        d->nodes[c].data = nv;
        d->nodes[nv].next = xml_word(name);
        void *v = value_for(ctx, xc, value, owned);
        owned = 0;
        if (!v) {
            node_delete(ctx, xc, d, c);
            xml_nomem(ctx);
            return -1;
        }
        d->nodes[nv].data = xml_word(v);
    } else if (t >= XML_TXT && t <= XML_DATA) {
        if (name && *name) {
            xml_msg(ctx, XMLMSG_THIS_NODE_TYPE_HAS);
            goto fail;
        }
        if ((c = slot_alloc(d, t)) < 0) {
            xml_nomem(ctx);
            goto fail;
        }
        void *v = value_for(ctx, xc, value, owned);
        owned = 0;
        if (!v) {
            node_delete(ctx, xc, d, c);
            xml_nomem(ctx);
            return -1;
        }
        d->nodes[c].data = xml_word(v);
    } else {
        xml_msg(ctx, XMLMSG_INVALID_NODE_TYPE);
        goto fail;
    }
    if (node_link(ctx, d, n, p, c) != 0) {
        node_delete(ctx, xc, d, c);
        return -1;
    }
    return c;
fail:
    if (owned && value)
        txt_drop(ctx, xc, value);
    return -1;
}

/* ---- addnode ------------------------------------------------------------------------- */

/* The common steps of every form: the document and node checks, then the
 * node. s is the name string or (stext) a text whose characters are the
 * name or value, v a value text. */
struct addargs {
    xmldoc *d;
    int n, p, t;
    const char *s;   /* string argument, or null */
    void *x;         /* text argument, or null */
    int has_s, has_x, s_is_name; /* which arguments the form has */
};

static int add_common(TRNMcontext *ctx, xmlctx *xc, addargs *a)
{
    xmldoc *d = a->d;
    if (!d)
        return xml_nodoc(ctx);
    if ((!d->nodes || d->count == 0) && doc_ensure_root(d) != 0)
        return xml_nodoc(ctx);
    if (!node_valid(d, a->n, XML_PINST))
        return xml_badnode(ctx);
    if (a->n == 0 && a->p != XML_FIRSTCHILD && a->p != XML_LASTCHILD) {
        xml_msg(ctx, XMLMSG_INVALID_INSERTION_MODE);
        return RC_ERR;
    }
    const char *name = nullptr;
    void *value = nullptr;
    int owned = 0;
    int named = a->t == XML_ELT || a->t == XML_PINST;
    if (a->has_s && a->has_x) { /* name and value given */
        name = a->s;
        value = a->x;
    } else if (a->has_s) {
        if (named) {
            name = a->s;
        } else if (a->s) {
            value = txt_newfrom(ctx, xc, a->s, (int)strlen(a->s));
            if (!value)
                return xml_nomem(ctx);
            owned = 1;
        }
    } else if (a->has_x) {
        if (named) {
            if (a->x && txt_len(ctx, xc, a->x) > 0)
                name = vlxml_ni->vldictword(ctx, txt_bytes(ctx, xc, a->x));
        } else {
            value = a->x;
        }
    }
    if (name && !*name)
        name = nullptr;
    int c = node_create(ctx, xc, d, a->n, a->p, a->t, name, value, owned);
    if (c < 0)
        return RC_ERR;
    TRNM_PUSH_INT(ctx, c);
    return RC_OK;
}

static int add_form(TRNMcontext *ctx, void *libctx, int haspos, int hastype, int has_s,
                    int has_x, int deftype)
{
    addargs a = {};
    a.d = (xmldoc *)TRNM_POP_REF(ctx);
    a.n = TRNM_POP_INT(ctx);
    a.p = haspos ? TRNM_POP_INT(ctx) : XML_LASTCHILD;
    a.t = hastype ? TRNM_POP_INT(ctx) : deftype;
    a.has_s = has_s;
    a.has_x = has_x;
    if (has_s)
        a.s = TRNM_POP_STRING(ctx);
    if (has_x)
        a.x = TRNM_POP_REF(ctx);
    return add_common(ctx, (xmlctx *)libctx, &a);
}

int fx_addnode_1080(TRNMcontext *ctx, void *x) { return add_form(ctx, x, 1, 1, 1, 0, 0); }
int fx_addnode_1081(TRNMcontext *ctx, void *x) { return add_form(ctx, x, 1, 1, 0, 1, 0); }
int fx_addnode_1082(TRNMcontext *ctx, void *x) { return add_form(ctx, x, 1, 1, 1, 1, 0); }
int fx_addnode_1083(TRNMcontext *ctx, void *x) { return add_form(ctx, x, 0, 1, 1, 0, 0); }
int fx_addnode_1084(TRNMcontext *ctx, void *x) { return add_form(ctx, x, 0, 1, 0, 1, 0); }
int fx_addnode_1085(TRNMcontext *ctx, void *x) { return add_form(ctx, x, 0, 1, 1, 1, 0); }
int fx_addnode_1086(TRNMcontext *ctx, void *x) { return add_form(ctx, x, 0, 1, 0, 0, 0); }
int fx_addnode_1087(TRNMcontext *ctx, void *x) { return add_form(ctx, x, 1, 1, 0, 0, 0); }
int fx_addnode_1088(TRNMcontext *ctx, void *x)
{
    return add_form(ctx, x, 0, 0, 1, 1, XML_ELT);
}

/* Forms 1089 to 1091: an element named s holding a formatted value. */
static int add_valued(TRNMcontext *ctx, xmlctx *xc, const char *text)
{
    /* the stack holds d, n, s with d on top: below them the value was popped */
    addargs a = {};
    a.d = (xmldoc *)TRNM_POP_REF(ctx);
    a.n = TRNM_POP_INT(ctx);
    a.p = XML_LASTCHILD;
    a.t = XML_ELT;
    a.s = TRNM_POP_STRING(ctx);
    a.has_s = a.has_x = 1;
    TRNM_TOP(ctx)--; /* the value itself, already formatted */
    void *v = txt_newfrom(ctx, xc, text, (int)strlen(text));
    if (!v)
        return xml_nomem(ctx);
    a.x = v;
    int rc = add_common(ctx, xc, &a);
    txt_drop(ctx, xc, v);
    return rc;
}

/* The value is the fourth argument, three cells below the top. */
static TRNMcell *fourth(TRNMcontext *ctx)
{
    return TRNM_TOP(ctx) - 3;
}

int fx_addnode_1089(TRNMcontext *ctx, void *x)
{
    return add_valued(ctx, (xmlctx *)x, fourth(ctx)->i ? "true" : "false");
}

int fx_addnode_1090(TRNMcontext *ctx, void *x)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%d", fourth(ctx)->i);
    return add_valued(ctx, (xmlctx *)x, buf);
}

int fx_addnode_1091(TRNMcontext *ctx, void *x)
{
    char buf[256];
    buf[0] = 0;
    vlxml_ni->vlfmtreal(ctx, buf, sizeof buf, nullptr, fourth(ctx)->r);
    return add_valued(ctx, (xmlctx *)x, buf);
}
