/*
 * Changing a document: deleting nodes and attributes, copying a subtree
 * (also within one document), renaming, and setting values and attributes
 * from texts, strings, integers, booleans and reals. Names given here
 * must be XML names (attribute and element names) or processing-
 * instruction targets, so that a saved document stays well-formed.
 */
#include <stdio.h>
#include <string.h>

#include "vlxml.h"

// Each fx_ function here pops its arguments from the run's stack, checks the document and node,
// then edits the node array, where nodes refer to each other by index. The setvalue and setattr
// entry points only choose a value kind; set_value and set_attr do the work, sharing format_value
// to turn the argument into characters. Names pass through the dictionary first, because attribute
// lookup compares name pointers rather than characters. Failures are reported by the return code,
// often with a message.
static const char *intern(TRNMcontext *ctx, const char *s)
{
    return s ? vlxml_ni->vldictword(ctx, s) : nullptr;
}

int fx_delnode(TRNMcontext *ctx, void *libctx)
{
    xmlctx *xc = (xmlctx *)libctx;
    xmldoc *d = (xmldoc *)TRNM_POP_REF(ctx);
    int n = TRNM_POP_INT(ctx);
    if (!d)
        return xml_nodoc(ctx);
    if (!node_valid(d, n, XML_ATTR))
        return xml_badnode(ctx);
    // Node 0 is the document itself, so deleting it empties the whole document rather than freeing
    // one slot.
    if (n == 0) {
        doc_clear(ctx, xc, d);
        return RC_OK;
    }
    // Attributes hang on a singly linked list that starts at their element, so an attribute must
    // be taken out of that list before its slot is freed. With attributes 5, 7, 9 and n = 7, the
    // walk stops at 5 and sets its next to 9.
    if (d->nodes[n].kind == XML_ATTR) {
        int e = (int)d->nodes[n].parent;
        if (FIRST_ATTR(d, e) == n) {
            FIRST_ATTR(d, e) = d->nodes[n].next;
        } else {
            int a = (int)FIRST_ATTR(d, e);
            while (a >= 0 && d->nodes[a].next != n)
                a = (int)d->nodes[a].next;
            if (a >= 0)
                d->nodes[a].next = d->nodes[n].next;
        }
    }
    node_delete(ctx, xc, d, n);
    return RC_OK;
}

// The copy is built detached and linked in only afterwards, so source and target may be the same
// document. The new node's index is pushed only on success.
int fx_copynode(TRNMcontext *ctx, void *libctx)
{
    xmlctx *xc = (xmlctx *)libctx;
    xmldoc *ds = (xmldoc *)TRNM_POP_REF(ctx);
    int ns = TRNM_POP_INT(ctx);
    xmldoc *dt = (xmldoc *)TRNM_POP_REF(ctx);
    int nt = TRNM_POP_INT(ctx);
    int p = TRNM_POP_INT(ctx);
    if (!ds || !dt)
        return xml_nodoc(ctx);
    // Indices below 1 are refused, so the document node itself can't be copied.
    if (!node_valid(ds, ns, XML_PINST) || ns < 1)
        return xml_badnode(ctx);
    // A target without nodes gets its root first; otherwise nt = 0 would have nothing to refer to
    // in the check that follows.
    if ((!dt->nodes || dt->count == 0) && doc_ensure_root(dt) != 0)
        return xml_nodoc(ctx);
    if (!node_valid(dt, nt, XML_PINST))
        return xml_badnode(ctx);
    int c = node_copy(ctx, xc, dt, ds, ns);
    if (c < 0)
        return xml_nomem(ctx);
    // The copy belongs to no parent until node_link succeeds, so a refused position must delete it
    // here or its slots would stay occupied.
    if (node_link(ctx, dt, nt, p, c) != 0) {
        node_delete(ctx, xc, dt, c);
        return RC_ERR;
    }
    TRNM_PUSH_INT(ctx, c);
    return RC_OK;
}

int fx_setname(TRNMcontext *ctx, void *)
{
    xmldoc *d = (xmldoc *)TRNM_POP_REF(ctx);
    int n = TRNM_POP_INT(ctx);
    const char *s = intern(ctx, TRNM_POP_STRING(ctx));
    if (!d)
        return xml_nodoc(ctx);
    if (!node_valid(d, n, XML_ATTR))
        return xml_badnode(ctx);
    int k = d->nodes[n].kind;
    // The name rule depends on the kind: an element needs an XML name, a processing instruction a
    // valid target. An empty or null name is refused for all kinds.
    if (!s || !*s || (k == XML_ELT && !xml_isname(s)) || (k == XML_PINST && !xml_ispitarget(s))) {
        xml_msg(ctx, XMLMSG_INVALID_NAME);
        return RC_ERR;
    }
    // An element keeps its name in its own data field, a processing instruction in its name-value
    // slot. Attributes pass node_valid but end in the last branch, so they can't be renamed.
    if (k == XML_ELT)
        d->nodes[n].data = xml_word(s);
    else if (k == XML_PINST)
        NV_NAME(d, n) = xml_word(s);
    else {
        xml_msg(ctx, XMLMSG_NAME_OF_THIS);
        return RC_ERR;
    }
    return RC_OK;
}

/* ---- Values ---------------------------------------------------------------------------- */

/* The characters of the fourth (setattr) or third (setvalue) argument as
 * text: formatted into buf for numbers and booleans. */
enum { V_TEXT, V_STR, V_INT, V_BOOL, V_REAL };

// The result may point into buf, so it is valid only as long as the caller's buffer. A text's
// length comes from txt_len, other lengths from strlen; a null value gives length 0.
static const char *format_value(TRNMcontext *ctx, xmlctx *xc, TRNMcell v, int how, char *buf,
                                int size, int *len)
{
    const char *s = nullptr;
    switch (how) {
    case V_TEXT:
        s = v.p ? txt_bytes(ctx, xc, v.p) : nullptr;
        *len = v.p ? txt_len(ctx, xc, v.p) : 0;
        return s;
    case V_STR: s = v.s; break;
    case V_INT: snprintf(buf, (size_t)size, "%d", v.i); s = buf; break;
    case V_BOOL: s = v.i ? "true" : "false"; break;
    default:
        // Keeps buf a valid empty string should the formatter write nothing.
        buf[0] = 0;
        vlxml_ni->vlfmtreal(ctx, buf, size, nullptr, v.r);
        s = buf;
        break;
    }
    *len = s ? (int)strlen(s) : 0;
    return s;
}

static int set_value(TRNMcontext *ctx, void *libctx, int how)
{
    xmlctx *xc = (xmlctx *)libctx;
    xmldoc *d = (xmldoc *)TRNM_POP_REF(ctx);
    int n = TRNM_POP_INT(ctx);
    // The value is taken off before any check, so that an error return leaves no argument on the
    // stack.
    TRNMcell v = *TRNM_TOP(ctx);
    TRNM_TOP(ctx)--;
    if (!d)
        return xml_nodoc(ctx);
    if (!node_valid(d, n, XML_ATTR))
        return xml_badnode(ctx);
    char buf[256];
    int len = 0;
    const char *s = format_value(ctx, xc, v, how, buf, sizeof buf, &len);
    void *target = node_value(d, n);
    // An element without a text to overwrite gets a new text node as its first child: the integer
    // 42 on an empty element adds the text "42". An empty value adds nothing and still succeeds.
    if (d->nodes[n].kind == XML_ELT && !target) {
        if (len == 0)
            return RC_OK;
        void *t = txt_newfrom(ctx, xc, s, len);
        if (!t)
            return xml_nomem(ctx);
        return node_create(ctx, xc, d, n, XML_FIRSTCHILD, XML_TXT, nullptr, t, 1) < 0 ? RC_ERR
                                                                                      : RC_OK;
    }
    if (!target)
        return RC_ERR;
    /* the characters may be the target's own: copy through a new text */
    if (how == V_TEXT && v.p == target)
        return RC_OK;
    // For an attribute the address of its value field is passed, not just the text it refers to.
    int rc = d->nodes[n].kind == XML_ATTR ? txt_set_value(ctx, xc, &NV_VALUE(d, n), s, len)
                                          : txt_set(ctx, xc, target, s, len);
    return rc ? xml_nomem(ctx) : RC_OK;
}

int fx_setvalue_t(TRNMcontext *ctx, void *x) { return set_value(ctx, x, V_TEXT); }
int fx_setvalue_s(TRNMcontext *ctx, void *x) { return set_value(ctx, x, V_STR); }
int fx_setvalue_i(TRNMcontext *ctx, void *x) { return set_value(ctx, x, V_INT); }
int fx_setvalue_b(TRNMcontext *ctx, void *x) { return set_value(ctx, x, V_BOOL); }
int fx_setvalue_r(TRNMcontext *ctx, void *x) { return set_value(ctx, x, V_REAL); }

/* ---- Attributes ------------------------------------------------------------------------- */

static int new_attr(TRNMcontext *ctx, xmlctx *xc, xmldoc *d, int n, const char *name,
                    const char *s, int len)
{
    // An attribute takes two slots: its own, whose data is the index of a second one, and that
    // second one, which holds the name in next and the text in data.
    int a = slot_alloc(d, XML_ATTR);
    if (a < 0)
        return xml_nomem(ctx);
    int nv = slot_alloc(d, KIND_NAMEVAL);
    void *t = nv >= 0 ? txt_newfrom(ctx, xc, s, len) : nullptr;
    if (!t) {
        d->nodes[a].kind = XML_TXT; /* freed as a plain slot */
        if (nv >= 0) {
            d->nodes[nv].kind = XML_TXT;
            // In a name-value slot these fields aren't node links, so they are set to -1 before
            // the slot is deleted as an ordinary node.
            d->nodes[nv].next = d->nodes[nv].parent = -1;
            node_delete(ctx, xc, d, nv);
        }
        node_delete(ctx, xc, d, a);
        return xml_nomem(ctx);
    }
    d->nodes[a].data = nv;
    d->nodes[nv].next = xml_word(name);
    d->nodes[nv].data = xml_word(t);
    d->nodes[a].parent = n;
    if (FIRST_ATTR(d, n) < 0) {
        FIRST_ATTR(d, n) = a;
    } else {
        int last = (int)FIRST_ATTR(d, n);
        // New attributes go last, keeping the order in which they were set. The walk ends at a
        // negative next, which slot_alloc must have left in the new slot, as it isn't set here.
        while (d->nodes[last].next >= 0)
            last = (int)d->nodes[last].next;
        d->nodes[last].next = a;
    }
    return RC_OK;
}

static int set_attr(TRNMcontext *ctx, void *libctx, int how)
{
    xmlctx *xc = (xmlctx *)libctx;
    xmldoc *d = (xmldoc *)TRNM_POP_REF(ctx);
    int n = TRNM_POP_INT(ctx);
    const char *name = intern(ctx, TRNM_POP_STRING(ctx));
    TRNMcell v = *TRNM_TOP(ctx);
    TRNM_TOP(ctx)--;
    if (!d)
        return xml_nodoc(ctx);
    // With a text value a null name passes this test and ends in the plain RC_ERR further down,
    // without a message.
    if (how != V_TEXT && !name) {
        xml_msg(ctx, XMLMSG_INVALID_NAME);
        return RC_ERR;
    }
    if (!node_valid(d, n, XML_ELT))
        return xml_badnode(ctx);
    char buf[256];
    int len = 0;
    const char *s = format_value(ctx, xc, v, how, buf, sizeof buf, &len);
    int a = name ? attr_find(d, n, name) : -1;
    if (a >= 0) {
        void *target = xml_ptr(NV_VALUE(d, a));
        if (!target)
            return RC_ERR;
        // The attribute already holds this very text, so there is nothing to copy.
        if (how == V_TEXT && v.p == target)
            return RC_OK;
        return txt_set_value(ctx, xc, &NV_VALUE(d, a), s, len) ? xml_nomem(ctx) : RC_OK;
    }
    if (!name || !*name)
        return RC_ERR;
    if (!xml_isname(name)) {
        xml_msg(ctx, XMLMSG_INVALID_NAME);
        return RC_ERR;
    }
    return new_attr(ctx, xc, d, n, name, s, len);
}

int fx_setattr_t(TRNMcontext *ctx, void *x) { return set_attr(ctx, x, V_TEXT); }
int fx_setattr_s(TRNMcontext *ctx, void *x) { return set_attr(ctx, x, V_STR); }
int fx_setattr_i(TRNMcontext *ctx, void *x) { return set_attr(ctx, x, V_INT); }
int fx_setattr_b(TRNMcontext *ctx, void *x) { return set_attr(ctx, x, V_BOOL); }
int fx_setattr_r(TRNMcontext *ctx, void *x) { return set_attr(ctx, x, V_REAL); }

int fx_delattr(TRNMcontext *ctx, void *libctx)
{
    xmlctx *xc = (xmlctx *)libctx;
    xmldoc *d = (xmldoc *)TRNM_POP_REF(ctx);
    int n = TRNM_POP_INT(ctx);
    const char *name = intern(ctx, TRNM_POP_STRING(ctx));
    if (!d)
        return xml_nodoc(ctx);
    if (!node_valid(d, n, XML_ELT))
        return xml_badnode(ctx);
    // link points at the index field that leads to the current attribute, first the element's,
    // then each next. Removing the first attribute therefore needs no separate case.
    int32_t *link = &FIRST_ATTR(d, n);
    while (*link >= 0 && NODE_NAMEOF(d, (int)*link) != name)
        link = &d->nodes[*link].next;
    // Deleting an attribute the element doesn't have counts as success.
    if (*link < 0)
        return RC_OK;
    int a = (int)*link;
    *link = d->nodes[a].next;
    node_delete(ctx, xc, d, a);
    return RC_OK;
}
