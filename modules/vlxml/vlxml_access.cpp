/*
 * Reading a document node by node: the document settings and their
 * setters, navigation (children, attributes, parent, next), node kinds,
 * names and values read as text, integer, real, boolean or string, and
 * attribute lookups by name.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "vlxml.h"

// Answers calls from a running program by popping the arguments (document first, then node index,
// then name or new value), checking them and pushing one result, or nothing for the setters. The
// fx_ functions are thin entry points: each passes a selector to a shared static worker, which
// holds the checks and the switch. Nodes are passed as integer indexes into the document's nodes
// array, with -1 meaning no node. A null document ends in xml_nodoc and, in most workers, an index
// that node_valid rejects ends in xml_badnode. Value and attribute reads meet in push_value, which
// does the conversion.
#define POPDOC(ctx) ((xmldoc *)TRNM_POP_REF(ctx))

/* ---- Settings ------------------------------------------------------------------- */

static int get_setting(TRNMcontext *ctx, int which)
{
    xmldoc *d = POPDOC(ctx);
    if (!d)
        return xml_nodoc(ctx);
    switch (which) {
    case 0: TRNM_PUSH_INT(ctx, d->indent_mode); break;
    case 1: TRNM_PUSH_INT(ctx, d->indent_skip); break;
    case 2: TRNM_PUSH_INT(ctx, d->line_len); break;
    case 3: TRNM_PUSH_STRING(ctx, d->version); break;
    case 4: TRNM_PUSH_STRING(ctx, d->encoding); break;
    default: TRNM_PUSH_INT(ctx, d->standalone); break;
    }
    return RC_OK;
}

int fx_getindentmode(TRNMcontext *ctx, void *) { return get_setting(ctx, 0); }
int fx_getindentskip(TRNMcontext *ctx, void *) { return get_setting(ctx, 1); }
int fx_getlinelen(TRNMcontext *ctx, void *) { return get_setting(ctx, 2); }
int fx_getxmlversion(TRNMcontext *ctx, void *) { return get_setting(ctx, 3); }
int fx_getencoding(TRNMcontext *ctx, void *) { return get_setting(ctx, 4); }
int fx_getstandalone(TRNMcontext *ctx, void *) { return get_setting(ctx, 5); }

// The numbering here differs from get_setting: standalone is 3, not 5. Both arguments are popped
// before the null test, so the error path leaves no argument on the stack.
static int set_int_setting(TRNMcontext *ctx, int which)
{
    xmldoc *d = POPDOC(ctx);
    int v = TRNM_POP_INT(ctx);
    if (!d)
        return xml_nodoc(ctx);
    switch (which) {
    case 0: d->indent_mode = v; break;
    // Out-of-range values are replaced by a default instead of being refused: a negative skip
    // becomes 2, while 0 is kept.
    case 1: d->indent_skip = v < 0 ? 2 : v; break;
    // Zero counts as out of range here, so both 0 and -5 give 70.
    case 2: d->line_len = v <= 0 ? 70 : v; break;
    // Only -1, 0 and 1 are kept; 2 or -7 is stored as -1.
    default: d->standalone = v < -1 || v > 1 ? -1 : v; break;
    }
    return RC_OK;
}

int fx_setindentmode(TRNMcontext *ctx, void *) { return set_int_setting(ctx, 0); }
int fx_setindentskip(TRNMcontext *ctx, void *) { return set_int_setting(ctx, 1); }
int fx_setlinelen(TRNMcontext *ctx, void *) { return set_int_setting(ctx, 2); }
int fx_setstandalone(TRNMcontext *ctx, void *) { return set_int_setting(ctx, 3); }

// A null string is stored like any other value, and the matching getter then pushes null.
static int set_str_setting(TRNMcontext *ctx, int encoding)
{
    xmldoc *d = POPDOC(ctx);
    const char *s = TRNM_POP_STRING(ctx);
    if (!d)
        return xml_nodoc(ctx);
    if (encoding)
        d->encoding = s;
    else
        d->version = s;
    return RC_OK;
}

int fx_setxmlversion(TRNMcontext *ctx, void *) { return set_str_setting(ctx, 0); }
int fx_setencoding(TRNMcontext *ctx, void *) { return set_str_setting(ctx, 1); }

static int get_space(TRNMcontext *ctx, int h)
{
    xmldoc *d = POPDOC(ctx);
    int n = TRNM_POP_INT(ctx);
    if (!d)
        return xml_nodoc(ctx);
    if (!node_valid(d, n, XML_PINST))
        return xml_badnode(ctx);
    TRNM_PUSH_INT(ctx, h ? d->nodes[n].hspace : d->nodes[n].vspace);
    return RC_OK;
}

int fx_getvspace(TRNMcontext *ctx, void *) { return get_space(ctx, 0); }
int fx_gethspace(TRNMcontext *ctx, void *) { return get_space(ctx, 1); }

static int set_space(TRNMcontext *ctx, int h)
{
    xmldoc *d = POPDOC(ctx);
    int n = TRNM_POP_INT(ctx);
    int v = TRNM_POP_INT(ctx);
    if (!d)
        return xml_nodoc(ctx);
    if (!node_valid(d, n, XML_PINST))
        return xml_badnode(ctx);
    // The limits are those of the two fields, uint16_t for hspace and uint8_t for vspace. Clamping
    // first keeps the casts below from wrapping: a vspace of 300 is stored as 255, where the bare
    // cast would give 44, and -5 is stored as 0.
    int max = h ? 65535 : 255;
    v = v < 0 ? 0 : v > max ? max : v;
    if (h)
        d->nodes[n].hspace = (uint16_t)v;
    else
        d->nodes[n].vspace = (uint8_t)v;
    return RC_OK;
}

int fx_setvspace(TRNMcontext *ctx, void *) { return set_space(ctx, 0); }
int fx_sethspace(TRNMcontext *ctx, void *) { return set_space(ctx, 1); }

/* ---- Navigation ------------------------------------------------------------------------ */

static int navigate(TRNMcontext *ctx, int which)
{
    xmldoc *d = POPDOC(ctx);
    int n = TRNM_POP_INT(ctx);
    if (!d)
        return xml_nodoc(ctx);
    if (!node_valid(d, n, XML_ATTR))
        return xml_badnode(ctx);
    // Child and attribute links are read for elements only, as the builder makes an element with
    // pair_alloc but other kinds with slot_alloc. For those other kinds, asking for a child or
    // attribute is no error and yields -1.
    int elt = d->nodes[n].kind == XML_ELT;
    int32_t r;
    switch (which) {
    case 0: r = elt ? FIRST_CHILD(d, n) : -1; break;
    case 1: r = elt ? LAST_CHILD(d, n) : -1; break;
    case 2: r = elt ? FIRST_ATTR(d, n) : -1; break;
    case 3: r = d->nodes[n].parent; break;
    // The same link serves children and attributes: the builder chains an element's attributes
    // through next as well, so a caller walks them with fx_getfirstattr and then fx_getnext until
    // -1.
    default: r = d->nodes[n].next; break;
    }
    TRNM_PUSH_INT(ctx, (int)r);
    return RC_OK;
}

int fx_getfirstchild(TRNMcontext *ctx, void *) { return navigate(ctx, 0); }
int fx_getlastchild(TRNMcontext *ctx, void *) { return navigate(ctx, 1); }
int fx_getfirstattr(TRNMcontext *ctx, void *) { return navigate(ctx, 2); }
int fx_getparent(TRNMcontext *ctx, void *) { return navigate(ctx, 3); }
int fx_getnext(TRNMcontext *ctx, void *) { return navigate(ctx, 4); }

int fx_gettype(TRNMcontext *ctx, void *)
{
    xmldoc *d = POPDOC(ctx);
    int n = TRNM_POP_INT(ctx);
    if (!d)
        return xml_nodoc(ctx);
    // An invalid index gives -1 here instead of the xml_badnode error, so a program can use this
    // call to probe an index. A null document is still an error.
    TRNM_PUSH_INT(ctx, node_valid(d, n, XML_ATTR) ? d->nodes[n].kind : -1);
    return RC_OK;
}

int fx_getname(TRNMcontext *ctx, void *libctx)
{
    xmlctx *xc = (xmlctx *)libctx;
    xmldoc *d = POPDOC(ctx);
    int n = TRNM_POP_INT(ctx);
    if (!d)
        return xml_nodoc(ctx);
    if (!node_valid(d, n, XML_ATTR))
        return xml_badnode(ctx);
    int k = d->nodes[n].kind;
    // Three sources: an element has its own name, which is null when it was opened without one;
    // kinds up to XML_DATA have no name and get a fixed one from kindnames, indexed by kind; the
    // rest keep theirs in a name-value slot. The order of the kind constants matters to this test.
    const char *s = k == XML_ELT ? ELT_NAME(d, n)
                    : k <= XML_DATA ? xc->kindnames[k]
                                    : NODE_NAMEOF(d, n);
    TRNM_PUSH_STRING(ctx, s);
    return RC_OK;
}

/* ---- Values --------------------------------------------------------------------------- */

/* How a value text is handed back. */
enum { AS_TEXT, AS_INT, AS_REAL, AS_BOOL, AS_STR };

// Converts one value text to the form asked for. A null t is a missing value and gives 0, 0.0,
// false or a null string, so the caller can't tell it from a stored "0" or "false".
static void push_value(TRNMcontext *ctx, xmlctx *xc, void *t, int as)
{
    const char *s = t ? txt_bytes(ctx, xc, t) : nullptr;
    switch (as) {
    case AS_TEXT:
        // The text itself is handed out, not a copy, so a reference is added for the program
        // beside the one the document holds.
        txt_ref(ctx, xc, t);
        TRNM_PUSH_REF(ctx, t);
        break;
    // atol reads leading digits and ignores the rest: "12abc" gives 12, "3.9" gives 3 and "abc"
    // gives 0.
    case AS_INT: TRNM_PUSH_INT(ctx, s ? (int)atol(s) : 0); break;
    case AS_REAL: TRNM_PUSH_REAL(ctx, s ? vlxml_texttoreal_short(s) : 0.0); break;
    // The whole text must be "true" in any letter case. "TRUE" gives 1, while "1", "yes" and "
    // true" with its leading space give 0.
    case AS_BOOL: TRNM_PUSH_INT(ctx, s && strcasecmp(s, "true") == 0); break;
    default: TRNM_PUSH_STRING(ctx, s ? vlxml_ni->vldictword(ctx, s) : nullptr); break;
    }
}

static int get_value(TRNMcontext *ctx, xmlctx *xc, int as)
{
    xmldoc *d = POPDOC(ctx);
    int n = TRNM_POP_INT(ctx);
    if (!d)
        return xml_nodoc(ctx);
    if (!node_valid(d, n, XML_ATTR))
        return xml_badnode(ctx);
    push_value(ctx, xc, node_value(d, n), as);
    return RC_OK;
}

int fx_getvalue(TRNMcontext *ctx, void *x) { return get_value(ctx, (xmlctx *)x, AS_TEXT); }
int fx_getintvalue(TRNMcontext *ctx, void *x) { return get_value(ctx, (xmlctx *)x, AS_INT); }
int fx_getrealvalue(TRNMcontext *ctx, void *x) { return get_value(ctx, (xmlctx *)x, AS_REAL); }
int fx_getboolvalue(TRNMcontext *ctx, void *x) { return get_value(ctx, (xmlctx *)x, AS_BOOL); }
int fx_getstrvalue(TRNMcontext *ctx, void *x) { return get_value(ctx, (xmlctx *)x, AS_STR); }

/* ---- Attributes --------------------------------------------------------------------------- */

static int get_attr(TRNMcontext *ctx, xmlctx *xc, int as)
{
    xmldoc *d = POPDOC(ctx);
    int n = TRNM_POP_INT(ctx);
    const char *name = TRNM_POP_STRING(ctx);
    if (!d)
        return xml_nodoc(ctx);
    if (!node_valid(d, n, XML_ELT))
        return xml_badnode(ctx);
    // The builder stores attribute names as interned words, so the name looked up is interned too
    // before attr_find sees it. A null name is passed on unchanged.
    if (name)
        name = vlxml_ni->vldictword(ctx, name);
    int a = attr_find(d, n, name);
    if (as < 0) {
        TRNM_PUSH_INT(ctx, a >= 0);
        return RC_OK;
    }
    // The test on a keeps -1 from being used as a node index; an absent attribute becomes a null
    // text and so takes push_value's defaults.
    push_value(ctx, xc, a >= 0 ? xml_ptr(NV_VALUE(d, a)) : nullptr, as);
    return RC_OK;
}

int fx_getattr(TRNMcontext *ctx, void *x) { return get_attr(ctx, (xmlctx *)x, AS_TEXT); }
int fx_getintattr(TRNMcontext *ctx, void *x) { return get_attr(ctx, (xmlctx *)x, AS_INT); }
int fx_getrealattr(TRNMcontext *ctx, void *x) { return get_attr(ctx, (xmlctx *)x, AS_REAL); }
int fx_getboolattr(TRNMcontext *ctx, void *x) { return get_attr(ctx, (xmlctx *)x, AS_BOOL); }
int fx_getstrattr(TRNMcontext *ctx, void *x) { return get_attr(ctx, (xmlctx *)x, AS_STR); }
int fx_testattr(TRNMcontext *ctx, void *x) { return get_attr(ctx, (xmlctx *)x, -1); }
