/*
 * vlxml: the XML module. Documents (`xmldoc`) are tables of node slots;
 * this header holds the records every file of the module shares (the
 * per-model context, the document, the slot), the node-table primitives,
 * the access to texts of the module vlsystem, messages, and the language
 * functions each file implements.
 */
#ifndef VORLA_VLXML_H
#define VORLA_VLXML_H

#include <stdint.h>

#include "trnm_ni.h"
#include "vlxml_msgs.h"

#define VLXML_VERSION TRNM_MKVER(2, 2, 2)

/* Node kinds, positions and indentation modes as models see them. */
enum { XML_ELT = 0, XML_TXT, XML_CDATA, XML_COM, XML_DATA, XML_PINST, XML_ATTR };
#define KIND_NAMEVAL 7
#define KIND_LINK 8
#define KIND_FREE 255
#define XML_NEXT (-1)
#define XML_FIRST (-2)
#define XML_LAST (-3)
#define XML_FIRSTCHILD (-4)
#define XML_LASTCHILD (-5)
#define XML_AUTO 0
#define XML_NONE 1
#define XML_MANUAL 2

/* The deepest nesting that loading accepts, in XML (elements) and in JSON
 * (containers); deeper input is refused with a message. */
#define VLXML_MAX_DEPTH 10000

/* Return codes of language functions. */
#define RC_OK 0
#define RC_NOROOM 4
#define RC_ERR 11
#define RC_IO 13

typedef struct xmlnode {
    uint8_t kind;
    uint8_t vspace;
    uint16_t hspace;
    int32_t next;    /* name/value slot: the name */
    int32_t data;    /* element: name; kinds 1-4: value text; 5, 6: name/value slot;
                        name/value slot: the value text; link slot: last child */
    int32_t parent;  /* link slot: first attribute */
} xmlnode;
static_assert(sizeof(xmlnode) == 16, "a slot takes 16 bytes");

/* Names (strings of the model's dictionary) and value texts (objects made
 * by the runtime) lie in the runtime's arena, below 4 GiB, so a slot keeps
 * them in the bits of 32-bit words, as the runtime's own 4-byte slots do. A pointer
 * that does not fit stops the process rather than being cut short. */
[[noreturn]] void xml_word_fault(const void *p);
static inline int32_t xml_word(const void *p)
{
    if (__builtin_expect((uintptr_t)p >> 32 != 0, 0))
        xml_word_fault(p);
    return (int32_t)(uint32_t)(uintptr_t)p;
}
static inline void *xml_ptr(int32_t w) { return (void *)(uintptr_t)(uint32_t)w; }

typedef struct xmldoc {
    int refcount;
    int capacity;
    int count;
    int end;
    int free_slots;
    int free_pairs;
    xmlnode *nodes;
    const char *version;
    const char *encoding;
    int standalone;
    int indent_mode;
    int indent_skip;
    int line_len;
    struct xmldoc *next;
} xmldoc;

typedef struct xmlctx {
    xmldoc *docs;
    void **txtops;    /* vlsystem's table for other modules */
    void **txtctx;    /* the slot of vlsystem's per-model context */
    int textcode;     /* type code of text */
    const char *kindnames[5]; /* [1..4] "#text" ... */
    const char *defversion, *defencoding;
    const char **curatts; /* during an xmlparse start-element call */
    int curnatts;
    /* The values of "jst" ("nul", "str", "num", "boo", "obj", "arr"),
     * made at the first jsonload and shared by every node that holds one:
     * the context holds their one reference, so that dropping a node's
     * value (txt_drop) leaves them alone; a change of such a value gives
     * the node a text of its own (txt_set_value). */
    void *jsonkinds[6];
} xmlctx;

extern const TRNMnitable *vlxml_ni;

/* ---- Messages (vlxml_frame.cpp) ---- */
void xml_msg(TRNMcontext *ctx, const char *fmt, ...);
const char *xml_translate(const char *msg); /* through the module's message domain */
int xml_nodoc(TRNMcontext *ctx);    /* "xmldoc not initialised", RC_ERR */
int xml_badnode(TRNMcontext *ctx);  /* "invalid node number", RC_ERR */
int xml_nomem(TRNMcontext *ctx);    /* "Out of memory error", RC_ERR */

/* ---- Texts of vlsystem (vlxml_text.cpp) ---- */
void *txt_new(TRNMcontext *ctx, xmlctx *xc);                 /* empty text or null */
void *txt_newfrom(TRNMcontext *ctx, xmlctx *xc, const char *s, int n); /* null: no memory */
/* Sets the value text held in *word to s: in place, or as a new text when
 * the held one is one of the shared JSON kind values; 0 ok. */
int txt_set_value(TRNMcontext *ctx, xmlctx *xc, int32_t *word, const char *s, int n);
void txt_ref(TRNMcontext *ctx, xmlctx *xc, void *t);
void txt_drop(TRNMcontext *ctx, xmlctx *xc, void *t); /* not the shared kind values */
int txt_len(TRNMcontext *ctx, xmlctx *xc, void *t);
const char *txt_bytes(TRNMcontext *ctx, xmlctx *xc, void *t); /* "" for null */
int txt_set(TRNMcontext *ctx, xmlctx *xc, void *t, const char *s, int n); /* 0 ok */

/* ---- Node table (vlxml_doc.cpp) ---- */
int slot_alloc_any(xmldoc *d, int kind); /* -1 when out of memory */
int pair_alloc_any(xmldoc *d);           /* an element's two slots */

/* The same, a table without free slots and with room at its end (a
 * document being built) giving its next slots inline. */
static inline int slot_alloc(xmldoc *d, int kind)
{
    if (d->free_slots >= 0 || d->free_pairs >= 0 || d->end >= d->capacity)
        return slot_alloc_any(d, kind);
    int n = d->end++, none = kind == KIND_NAMEVAL ? 0 : -1;
    d->nodes[n] = xmlnode{(uint8_t)kind, 0, 0, none, 0, none};
    d->count++;
    return n;
}

static inline int pair_alloc(xmldoc *d)
{
    if (d->free_slots >= 0 || d->free_pairs >= 0 || d->end + 2 > d->capacity)
        return pair_alloc_any(d);
    int n = d->end;
    d->end += 2;
    d->nodes[n] = xmlnode{XML_ELT, 0, 0, -1, 0, -1};
    d->nodes[n + 1] = xmlnode{KIND_LINK, 0, 0, -1, -1, -1}; /* no child, no attribute */
    d->count++;
    return n;
}
void node_delete(TRNMcontext *ctx, xmlctx *xc, xmldoc *d, int n);
void doc_clear(TRNMcontext *ctx, xmlctx *xc, xmldoc *d);
void doc_empty_keep(TRNMcontext *ctx, xmlctx *xc, xmldoc *d); /* start of a load */
void doc_defaults(xmlctx *xc, xmldoc *d);
int node_copy(TRNMcontext *ctx, xmlctx *xc, xmldoc *dt, xmldoc *ds, int ns); /* -1 fails */
int doc_ensure_root(xmldoc *d);       /* node 0; 0 ok */
void *xmldoc_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum);
void xmldoc_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum);
int xmldoc_copy(TRNMcontext *ctx, void *libctx, void *dst, void *src, int op);
void xml_freectx(xmlctx *xc);

/* Slot fields by role (lvalues). */
#define FIRST_CHILD(d, n) ((d)->nodes[(n) + 1].next)
#define LAST_CHILD(d, n) ((d)->nodes[(n) + 1].data)
#define FIRST_ATTR(d, n) ((d)->nodes[(n) + 1].parent)
#define NV_SLOT(d, n) ((int)(d)->nodes[n].data)
#define NV_NAME(d, n) ((d)->nodes[NV_SLOT(d, n)].next)
#define NV_VALUE(d, n) ((d)->nodes[NV_SLOT(d, n)].data)
#define ELT_NAME(d, n) ((const char *)xml_ptr((d)->nodes[n].data))
#define NODE_NAMEOF(d, n) ((const char *)xml_ptr(NV_NAME(d, n)))
int node_valid(xmldoc *d, int n, int maxkind);
void *node_value(xmldoc *d, int n);   /* the value text of a node, or null */
int attr_find(xmldoc *d, int n, const char *name); /* attribute node or -1 */

/* ---- Editing primitives (vlxml_edit.cpp) ---- */
int node_link(TRNMcontext *ctx, xmldoc *d, int r, int p, int c);
int node_create(TRNMcontext *ctx, xmlctx *xc, xmldoc *d, int n, int p, int t, const char *name,
                void *value, int owned);

/* ---- Names (vlxml_names.cpp) ---- */
int xml_isname(const char *s);        /* an XML 1.0 Name in UTF-8 */
int xml_ispitarget(const char *s);    /* a Name other than "xml" in any case */

/* ---- Conversions (vlxml_real.cpp) ---- */
double vlxml_texttoreal(const char *s, const char **end);
double vlxml_texttoreal_short(const char *s);

/* Text gathering: appends to a growing buffer (capacity rounded up to
 * 4096); 0 ok, 1 out of memory (vlxml_build.cpp). */
int xml_append(char **buf, int *cap, int *len, const char *s, int n);
/* Event functions of the model, shared by xmlparse and jsonparse
 * (vlxml_parse.cpp): the signature code of the extra value's type (1 when
 * it cannot be passed), and the overload of a function with the expected
 * parameters and an integer result (1 after the message). */
int xml_extra_sig(TRNMcontext *ctx, int type, char *out, int size);
int xml_find_callback(TRNMcontext *ctx, const char *name, const char *want, int npar,
                      TRNMproc *out);
/* Shared by loading and event parsing (vlxml_load.cpp). */
int xml_has_enc_prefix(const char *name);

/* ---- Language functions ---- */
#define XFN(name) int name(TRNMcontext *ctx, void *libctx)
/* vlxml_doc.cpp */
XFN(fx_getmaxnodes); XFN(fx_setmaxnodes); XFN(fx_getsize);
/* vlxml_access.cpp */
XFN(fx_getindentmode); XFN(fx_getindentskip); XFN(fx_getlinelen); XFN(fx_getvspace);
XFN(fx_gethspace); XFN(fx_getxmlversion); XFN(fx_getencoding); XFN(fx_getstandalone);
XFN(fx_setindentmode); XFN(fx_setindentskip); XFN(fx_setlinelen); XFN(fx_setvspace);
XFN(fx_sethspace); XFN(fx_setxmlversion); XFN(fx_setencoding); XFN(fx_setstandalone);
XFN(fx_getfirstchild); XFN(fx_getlastchild); XFN(fx_getfirstattr); XFN(fx_getparent);
XFN(fx_getnext); XFN(fx_gettype); XFN(fx_getname); XFN(fx_getvalue); XFN(fx_getintvalue);
XFN(fx_getrealvalue); XFN(fx_getboolvalue); XFN(fx_getstrvalue); XFN(fx_getattr);
XFN(fx_getintattr); XFN(fx_getrealattr); XFN(fx_getboolattr); XFN(fx_getstrattr);
XFN(fx_testattr);
/* vlxml_edit.cpp */
XFN(fx_addnode_1080); XFN(fx_addnode_1081); XFN(fx_addnode_1082); XFN(fx_addnode_1083);
XFN(fx_addnode_1084); XFN(fx_addnode_1085); XFN(fx_addnode_1086); XFN(fx_addnode_1087);
XFN(fx_addnode_1088); XFN(fx_addnode_1089); XFN(fx_addnode_1090); XFN(fx_addnode_1091);
/* vlxml_modify.cpp */
XFN(fx_delnode); XFN(fx_copynode); XFN(fx_setname); XFN(fx_setvalue_t); XFN(fx_setvalue_s);
XFN(fx_setvalue_i); XFN(fx_setvalue_b); XFN(fx_setvalue_r); XFN(fx_setattr_t);
XFN(fx_setattr_s); XFN(fx_setattr_i); XFN(fx_setattr_b); XFN(fx_setattr_r); XFN(fx_delattr);
/* vlxml_load.cpp */
XFN(fx_load);
/* vlxml_save.cpp */
XFN(fx_save); XFN(fx_save_node); XFN(fx_xmlencode); XFN(fx_xmldecode);
/* vlxml_parse.cpp */
XFN(fx_xmlparse); XFN(fx_xmlattr_i); XFN(fx_xmlattr_s);
/* vlxml_qeval.cpp */
XFN(fx_getnodes_nsl); XFN(fx_getnodes_sl); XFN(fx_getnodes_nl); XFN(fx_getnodes_ntl);
XFN(fx_getnode_ns); XFN(fx_getnode_s); XFN(fx_getnode_nt);
/* vlxml_json.cpp */
XFN(fx_jsonload_opt); XFN(fx_jsonload); XFN(fx_jsonsave); XFN(fx_jsonsave_node);
/* vlxml_jsonparse.cpp */
XFN(fx_jsonparse);

#endif
