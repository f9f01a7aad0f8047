/*
 * Introspection of modules and models. What is loaded is read without
 * running anything: module properties and tables, the model's type table,
 * its dictionary and identifier table, the internal tables the compiler
 * wrote ("!parlst", "!reqlib"/"!libver", "!pkglst"/"!pkgver", "!nbreq",
 * "!@..." annotations). Values that must be computed (solution values,
 * attributes, module control parameters) are computed by running the
 * core's built-in or the module's function for the model, on its running
 * context or on a context made for the call.
 *
 * Local identifiers. A run context shows which subroutine runs and where:
 * its frame pointer (non-null inside any subroutine, the main procedure
 * included) and its line index (the statement last started, -1 right after
 * a call or return until the next line mark). While the debugger callback
 * runs (saved line index set), the debugger frame and the context's line
 * index stand for the level of the call stack the debugger chose. The
 * scope of a position is the model's block of that line index, and each
 * block names the block enclosing it (the loader's block table from
 * "!dbg_blks"); a local identifier of block d is the entry "!#<N-d>~name"
 * with N the number of blocks, its value in the frame cell its type word's
 * slot bits name. Without a frame, a line index or block tables only the
 * global identifiers are visible.
 */
#include "vlintrospect.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vlbimfmt.h"
#include "vlbind.h"
#include "vldso.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vltypetab.h"

#define KIND(t) ((uint32_t)(t) & BIMT_KINDMASK)
#define CODE(t) ((uint32_t)(t) & BIMT_CODEMASK)
#define SLOT(t) ((uint32_t)(t) >> 20)
#define SLOT_NONE 0xFFEu
#define RESULT_MASK 0x9FFFFu
#define REQ_TYPE_MASK 0x1FFFFu
#define ANNOT_TYPE 0x7003u
#define ATTR_TYPE 0x7000u
#define VERSION_MASK 0x3FFFFFFF

/* Built-ins of the core behind the public solution functions. */
enum {
    BI_EXPORTPROB = 78, BI_OBJVAL = 83, BI_VSOL = 84, BI_RCOST = 85, BI_DUAL = 86,
    BI_SLACK = 87, BI_ACT = 88, BI_CSOL = 89, BI_CTRTYPE = 62
};

/* The element of a set at a position (the data types define it; until they
 * are linked in, set-iterator aliases have no value). */
__attribute__((weak)) void *vlgetelsetval(TRNMcontext *, TRNMset, int, void *)
{
    return nullptr;
}

/* ---- Small helpers ------------------------------------------------------------ */

static void put_word(void *addr, uintptr_t v)
{
    if (addr)
        memcpy(addr, &v, sizeof(uint32_t));
}

/* A reference into a host's 8-byte cell: the whole pointer. */
static void put_ref(void *addr, const void *p)
{
    if (addr)
        memcpy(addr, &p, sizeof p);
}

/* Item k of a table of 4-byte reference words. */
static const char *table_text(const vltablepair *t, int k)
{
    return (const char *)vlrefget((const char *)t->addr + 4 * (size_t)k);
}

template <class T> static void put(T *addr, T v)
{
    if (addr)
        *addr = v;
}

static htentry *lookup(TRNMmodel *m, const char *name)
{
    return vlfindword(&m->dict, name, VLLEV_LOOKUP);
}

/* The {address, size} value of an internal table of the model, or null. */
static const vltablepair *model_table(TRNMmodel *m, const char *name)
{
    htentry *e = m ? lookup(m, name) : nullptr;
    if (!e || KIND(e->type) != BIMK_TABLE || !e->value)
        return nullptr;
    return (const vltablepair *)e->value;
}

/* The items of these tables are 4-byte words (texts' references, versions):
 * a table whose address is not word-aligned (a changed file may point it at
 * any byte of the image) has none. */
static int table_count(const vltablepair *t, int itemsize)
{
    if (!t || !t->addr || ((uintptr_t)t->addr & 3))
        return 0;
    return (int)(t->size / (uint32_t)itemsize);
}

/* The bounded formatter: the length, or -1 when the text was cut. */
static int bounded_print(char *buf, int size, const char *fmt, uintptr_t v)
{
    if (!buf || size <= 0)
        return -1;
    int n = snprintf(buf, (size_t)size, fmt, v);
    return (n < 0 || n >= size) ? -1 : n;
}

/* ---- Module properties -------------------------------------------------------------- */

TRNM_API int TRNMgetdsoprop(vldso *dso, int prop, void *value)
{
    if (!dso)
        return 1;
    uintptr_t v;
    switch (prop) {
    case 0:
    case 15: v = (uintptr_t)dso->name; break;
    case 1: v = (uintptr_t)dso->number; break;
    case 2: v = (uintptr_t)dso->version; break;
    case 6: {
        int n = dso->users - (dso->pinned ? 1 : 0); /* the permanent use is nobody's */
        v = n > 0 ? (uintptr_t)n : 0;
        break;
    }
    case 8: v = (uintptr_t)dso->dir; break;
    case 9: v = (uintptr_t)vlfindsvc(dso, TRNM_SRV_MODTABLE); break;
    case 10: v = (uintptr_t)vlfindsvc(dso, TRNM_SRV_PROPWORD10); break;
    case 13: v = (uintptr_t)(dso->interf ? dso->interf->nbtypes : 0); break;
    case 14: v = (uintptr_t)vlfindsvc(dso, TRNM_SRV_PROPWORD14); break;
    default: return 1;
    }
    /* a word of the pointer's width: several properties are addresses */
    if (value)
        memcpy(value, &v, sizeof v);
    return 0;
}

static int cmp_pairs(const void *a, const void *b)
{
    return strcmp(*(const char *const *)a, *(const char *const *)b);
}

static void clear_two(const char **texts, int size)
{
    if (texts && size >= 2)
        texts[0] = texts[1] = nullptr;
}

TRNM_API int TRNMgetdsoannotations(vldso *dso, const char *prefix, const char **texts, int size)
{
    const char *const *list = (const char *const *)vlfindsvc(dso, TRNM_SRV_ANNOTLIST);
    if (!list) {
        clear_two(texts, size);
        return 0;
    }
    size &= ~1;
    size_t plen = prefix ? strlen(prefix) : 0;
    int n = 0;
    for (int i = 0; list[2 * i]; i++) {
        if (plen && strncmp(list[2 * i], prefix, plen) != 0)
            continue;
        if (texts && n + 1 < size) {
            texts[n] = list[2 * i];
            texts[n + 1] = list[2 * i + 1];
        }
        n += 2;
    }
    int stored = n < size ? n : size;
    if (texts && stored > 0)
        qsort(texts, (size_t)stored / 2, 2 * sizeof(const char *), cmp_pairs);
    return n;
}

TRNM_API int TRNMgetnextdsoproc(vldso *dso, int index, const char **name, const char **sig,
                                int *nbpar, int *type)
{
    if (!dso || !dso->interf || !dso->interf->fcts)
        return 0;
    const TRNMdsointer *in = dso->interf;
    for (int i = index < 0 ? 0 : index; i < in->nbfct; i++) {
        const TRNMdsofct *f = &in->fcts[i];
        if (!f->name || !f->name[0])
            continue;
        put(name, f->name);
        put(sig, f->signature);
        put(nbpar, (int)f->nbpar);
        put(type, (int)(f->type & TRNM_TYP_MASK));
        return i + 1;
    }
    return 0;
}

/* The list ends at its first null name: a cursor never moves past it. */
TRNM_API void *TRNMgetnextdsodep(vldso *dso, void *cursor, const char **name)
{
    const char *const *slot = (const char *const *)cursor;
    if (!slot)
        slot = (const char *const *)vlfindsvc(dso, TRNM_SRV_NEEDS);
    else if (*slot)
        slot++;
    else
        slot = nullptr;
    put(name, slot ? *slot : (const char *)nullptr);
    return slot && *slot ? (void *)slot : nullptr;
}

TRNM_API int TRNMgetnextdsoconst(vldso *dso, int index, const char **name, int *type,
                                 void *value)
{
    if (!dso || !dso->interf || !dso->interf->consts || index < 0 ||
        index >= dso->interf->nbconst)
        return 0;
    const TRNMdsoconst *c = &dso->interf->consts[index];
    put(name, c->name);
    put(type, (int)c->type);
    if (value) {
        switch (c->type & TRNM_TYP_MASK) {
        case TRNM_TYP_REAL:
            if (c->value)
                memcpy(value, c->value, sizeof(double));
            break;
        case TRNM_TYP_BOOL: *(unsigned char *)value = (unsigned char)(uintptr_t)c->value; break;
        case TRNM_TYP_STRING: put_ref(value, c->value); break;
        default: put_word(value, (uintptr_t)c->value); break;
        }
    }
    return index + 1;
}

/* The property bits that hosts see, from the module's type record. */
static int type_bits(const TRNMdsotyp *t)
{
    int f = t->flags, b = 0;
    if (t->create) b |= 0x1;
    if (t->del) b |= 0x2;
    if (t->tostr) b |= (f & TRNM_DTYP_PNCTX) ? 0x14 : 0x4;
    if (t->fromstr) b |= 0x8;
    if (t->create && t->del && (f & TRNM_DTYP_RFCNT)) b |= 0x20;
    if (t->copy) {
        if (f & TRNM_DTYP_COPY1)
            b |= 0xC0;
        else if (f & TRNM_DTYP_COPY2)
            b |= 0x100;
        else
            b |= 0x40;
    }
    if (f & TRNM_DTYP_PROB) b |= 0x200;
    if (t->compare) b |= 0x400;
    return b;
}

TRNM_API int TRNMgetnextdsotype(vldso *dso, int index, const char **name, int *props)
{
    if (!dso || !dso->interf || !dso->types || index < 0 || index >= dso->interf->nbtypes)
        return 0;
    const TRNMdsotyp *t = &dso->types[index];
    put(props, type_bits(t));
    put(name, t->name);
    return index + 1;
}

TRNM_API int TRNMgetnextdsoparam(vldso *dso, int index, const char **name, const char **desc,
                                 int *type)
{
    if (!dso)
        return nextctrlpar(index, name, desc, type);
    TRNMsrvparlst list = (TRNMsrvparlst)vlfindsvc(dso, TRNM_SRV_PARLST);
    if (!list)
        return 0;
    /* The index is the service's cursor: one word either way. */
    return (int)(intptr_t)list((void *)(intptr_t)index, name, desc, type);
}

/* ---- Types of a model ----------------------------------------------------------------- */

static vltypeentry *type_entry(TRNMmodel *m, int index)
{
    return (m && m->typetable && index >= 0 && index < m->nbtypes) ? &vltypeentries(m)[index]
                                                                    : nullptr;
}

static int is_module_type(const vltypeentry *te)
{
    return te->typeword == 0 && te->dsotyp;
}

/* The name of a type the model defines: its type-definition entry. */
static const char *model_type_name(TRNMmodel *m, int index)
{
    uint32_t code = (uint32_t)index + BIMT_FIRSTUSER;
    for (int i = 0; m->entries && i < m->nbentries; i++) {
        htentry *e = m->entries[i];
        if (e && KIND(e->type) == BIMK_TYPEDEF && CODE(e->type) == code)
            return e->name;
    }
    return nullptr;
}

static const char *type_name(TRNMmodel *m, int index)
{
    vltypeentry *te = type_entry(m, index);
    if (!te)
        return nullptr;
    return is_module_type(te) ? te->dsotyp->name : model_type_name(m, index);
}

TRNM_API int TRNMgettypeprop(TRNMmodel *m, int code, int prop, void *value)
{
    int index = (code & 0xFFF) - BIMT_FIRSTUSER;
    if (index < 0 || !m)
        return 1;
    vltypeentry *te = type_entry(m, index);
    if (!te)
        return -1;
    uintptr_t v;
    if (is_module_type(te)) {
        switch (prop) {
        case 0: v = (uintptr_t)te->dsotyp->name; break;
        case 1: v = (uintptr_t)type_bits(te->dsotyp); break;
        case 3: v = (uintptr_t)te->pbentry; break;
        default: return 1;
        }
    } else {
        switch (prop) {
        case 0: v = (uintptr_t)model_type_name(m, index); break;
        case 2: v = te->typeword; break;
        case 3: v = (uintptr_t)te->count; break;
        default: return 1;
        }
    }
    if (!value)
        return 1;
    memcpy(value, &v, sizeof v); /* a word of the pointer's width, as for modules */
    return 0;
}

TRNM_API int TRNMfindtypecode(TRNMmodel *m, const char *name)
{
    if (!m || !name)
        return -1;
    for (int i = 0; i < m->nbtypes; i++) {
        const char *n = type_name(m, i);
        if (n && strcmp(n, name) == 0)
            return i + BIMT_FIRSTUSER;
    }
    return -1;
}

TRNM_API int TRNMdsotyptostr(TRNMmodel *m, int code, void *value, char *buf, int size)
{
    int index = (code & 0xFFF) - BIMT_FIRSTUSER;
    vltypeentry *te = type_entry(m, index);
    if (te && is_module_type(te) && te->dsotyp->tostr &&
        ((te->dsotyp->flags & TRNM_DTYP_PNCTX) || m->running))
        return te->dsotyp->tostr(m->running, te->ctxref ? *te->ctxref : nullptr, value, buf,
                                 size, index);
    return bounded_print(buf, size, "%#" PRIxPTR, (uintptr_t)value);
}

/* ---- Attribute descriptors --------------------------------------------------------------- */

typedef struct builtinattr {
    int type;
    const char *name;
    int code;
    int rtype;
} builtinattr;

static const builtinattr k_builtin_attrs[] = {
    {TRNM_TYP_MPVAR, "rcost", BI_RCOST, TRNM_TYP_REAL},
    {TRNM_TYP_LINCTR, "dual", BI_DUAL, TRNM_TYP_REAL},
    {TRNM_TYP_LINCTR, "sol", BI_CSOL, TRNM_TYP_REAL},
    {TRNM_TYP_MPVAR, "sol", BI_VSOL, TRNM_TYP_REAL},
    {TRNM_TYP_LINCTR, "slack", BI_SLACK, TRNM_TYP_REAL},
    {TRNM_TYP_LINCTR, "act", BI_ACT, TRNM_TYP_REAL},
    {TRNM_TYP_LINCTR, "type", BI_CTRTYPE, TRNM_TYP_INT},
};

/* The dictionary name of an attribute, in buf (or null when too long). */
static const char *attr_key(char *buf, size_t size, int code, const char *name)
{
    int n = snprintf(buf, size, "!.%03x.%s", (unsigned)code, name);
    return (n < 0 || (size_t)n >= size) ? nullptr : buf;
}

/* Enters one attribute; the first of a name and type wins. */
static void add_attr(TRNMmodel *m, int code, const char *name, vldso *owner, int fcode,
                     int rtype)
{
    char buf[512];
    const char *key = attr_key(buf, sizeof buf, code, name);
    if (!key)
        return;
    htentry *e = vlfindword(&m->dict, key, 1);
    if (e->level < 1)
        e = vlduphtentry(&m->dict, e, 1);
    if (e->type != 0)
        return;
    vlattrdesc *d = (vlattrdesc *)vlallocmem(&m->own, sizeof(vlattrdesc), 1);
    d->name = e->name;
    d->owner = owner;
    d->code = fcode;
    d->rtype = rtype;
    d->next = (vlattrdesc *)m->attrdescs;
    m->attrdescs = d;
    e->type = ATTR_TYPE;
    e->value = (intptr_t)d;
}

/* The code of the model's module type named between the bars of sig. */
static int bar_type_code(TRNMmodel *m, const char *sig)
{
    const char *end = strchr(sig + 1, '|');
    if (!end)
        return -1;
    size_t len = (size_t)(end - sig - 1);
    for (int i = 0; i < m->nbtypes; i++) {
        const vltypeentry *te = &vltypeentries(m)[i];
        if (is_module_type(te) && te->dsotyp->name && strlen(te->dsotyp->name) == len &&
            strncmp(te->dsotyp->name, sig + 1, len) == 0)
            return i + BIMT_FIRSTUSER;
    }
    return -1;
}

/* The type code a one-parameter "get" function gives an attribute of. */
static int getter_type(TRNMmodel *m, const TRNMdsofct *f)
{
    int rt = f->type & TRNM_TYP_MASK;
    if (f->nbpar != 1 || !f->name || strncmp(f->name, "get", 3) != 0 || !f->name[3] ||
        (f->type & TRNM_TYP_NOATTR) || rt < TRNM_TYP_INT || rt > TRNM_TYP_BOOL || !f->signature)
        return -1;
    switch (f->signature[0]) {
    case 'v': return TRNM_TYP_MPVAR;
    case 'c': return TRNM_TYP_LINCTR;
    case '|': return bar_type_code(m, f->signature);
    default: return -1;
    }
}

static void build_attrs(TRNMmodel *m)
{
    for (int r = 0; r < m->nbreq && m->reqdso; r++) {
        vldso *dso = m->reqdso[r];
        if (!dso || !dso->interf || !dso->interf->fcts)
            continue;
        for (int i = 0; i < dso->interf->nbfct; i++) {
            const TRNMdsofct *f = &dso->interf->fcts[i];
            int code = getter_type(m, f);
            if (code > 0)
                add_attr(m, code, f->name + 3, dso, f->code, f->type & TRNM_TYP_MASK);
        }
    }
    for (const builtinattr &b : k_builtin_attrs)
        add_attr(m, b.type, b.name, nullptr, b.code, b.rtype);
}

static vlattrdesc *attr_list(TRNMmodel *m)
{
    if (!m->attrdescs)
        build_attrs(m);
    return (vlattrdesc *)m->attrdescs;
}

TRNM_API vlattrdesc *TRNMfindattrdesc(TRNMmodel *m, int code, const char *name)
{
    if (!m || !name)
        return nullptr;
    attr_list(m);
    char buf[512];
    const char *key = attr_key(buf, sizeof buf, code & 0xFFF, name);
    htentry *e = key ? lookup(m, key) : nullptr;
    return e && e->type == ATTR_TYPE ? (vlattrdesc *)e->value : nullptr;
}

void *vlfindattrdesc(TRNMcontext *ctx, int type, const char *name)
{
    return TRNMfindattrdesc(ctx ? ctx->model : nullptr, type, name);
}

static int cmp_descs(const void *a, const void *b)
{
    return strcmp((*(vlattrdesc *const *)a)->name, (*(vlattrdesc *const *)b)->name);
}

/* The list in name order (it is built newest first). */
static void sort_attrs(TRNMmodel *m)
{
    int n = 0, sorted = 1;
    for (vlattrdesc *d = (vlattrdesc *)m->attrdescs; d; d = d->next, n++)
        if (d->next && strcmp(d->name, d->next->name) > 0)
            sorted = 0;
    if (sorted)
        return;
    vlattrdesc **v = (vlattrdesc **)malloc(sizeof(vlattrdesc *) * (size_t)n);
    if (!v)
        vlerror(nullptr, VLE_NOMEM);
    int i = 0;
    for (vlattrdesc *d = (vlattrdesc *)m->attrdescs; d; d = d->next)
        v[i++] = d;
    qsort(v, (size_t)n, sizeof *v, cmp_descs);
    for (i = 0; i < n; i++)
        v[i]->next = i + 1 < n ? v[i + 1] : nullptr;
    m->attrdescs = v[0];
    free(v);
}

TRNM_API vlattrdesc *TRNMgetnextattrdesc(TRNMmodel *m, vlattrdesc *prev, int *code,
                                         const char **name, int *rtype)
{
    if (!m)
        return nullptr;
    vlattrdesc *d;
    if (prev) {
        d = prev->next;
    } else {
        attr_list(m);
        sort_attrs(m);
        d = (vlattrdesc *)m->attrdescs;
    }
    if (!d)
        return nullptr;
    put(code, (int)strtol(d->name + 2, nullptr, 16));
    put(name, (const char *)strchr(d->name + 2, '.') + 1);
    put(rtype, (int)d->rtype);
    return d;
}

int vlgetattr(TRNMcontext *ctx, void *desc, void *obj, void *value)
{
    const vlattrdesc *d = (const vlattrdesc *)desc;
    if (!d || !ctx)
        return 0;
    if (ctx->top + 1 > ctx->limit)
        return -1;
    vlcell cell = {};
    if (!d->owner) {
        cell.p = obj;
        if (vlcallbuiltin(ctx, d->code, 1, &cell) != 0)
            return 0;
    } else {
        vlcell *saved = ctx->top;
        (++ctx->top)->p = obj;
        int st = vlcallfct(ctx, d->owner, d->code);
        int ok = st == 0 && ctx->top == saved + 1;
        cell = *ctx->top;
        ctx->top = saved;
        if (!ok)
            return 0;
    }
    if (value)
        memcpy(value, &cell, sizeof cell);
    return d->rtype;
}

TRNM_API int TRNMgetattr(TRNMmodel *m, void *desc, void *obj, void *value)
{
    const vlattrdesc *d = (const vlattrdesc *)desc;
    if (!m || !d)
        return 0;
    if (m->running)
        return vlgetattr(m->running, desc, obj, value);
    /* A context of its own with the model's problem selection. */
    vlcell cell = {};
    if (callsc_pp(m, d->owner, d->code, &cell, "p", obj) != 0)
        return 0;
    if (value)
        memcpy(value, &cell, sizeof cell);
    return d->rtype;
}

/* ---- Versions and settings ------------------------------------------------------------------ */

TRNM_API const char *TRNMgetversion(void)
{
    return VL_VERSION_TEXT;
}

/* The TRNM_MKVER form of a "major.minor.patch" text. */
static int version_of_text(const char *text)
{
    int part[3] = {0, 0, 0};
    for (int k = 0; k < 3 && *text; k++) {
        part[k] = (int)strtol(text, (char **)&text, 10);
        if (*text == '.')
            text++;
    }
    return TRNM_MKVER(part[0], part[1], part[2]);
}

TRNM_API int TRNMgetversions(int which)
{
    switch (which) {
    case 0: return version_of_text(VL_VERSION_TEXT);
    case 1: return BIM_FORMAT_VERSION;
    case 2: return TRNM_NIVERS;
    default: return 0;
    }
}

TRNM_API void TRNMsetsdmax(int depth)
{
    vlsdmax = depth > 0 ? depth : 0;
}

TRNM_API int TRNMgetsdmax(void)
{
    return vlsdmax;
}

/* ---- Finding identifiers ----------------------------------------------------------------------- */

/* Where a running model stands: the frame and the block of its line
 * index, or frame null when no local can be visible. */
typedef struct vlposition {
    vlcell *frame;
    int block;
} vlposition;

static int enclosing_block(const TRNMmodel *m, int block)
{
    return ((const int32_t *)m->blocks)[3 * (block - 1)];
}

static vlposition current_position(const TRNMmodel *m)
{
    vlposition pos = {nullptr, 0};
    const TRNMcontext *ctx = m->running;
    if (!ctx || !m->lndxblock || !m->blocks || m->nbblocks <= 0)
        return pos;
    int debugging = ctx->savedlndx >= 0 && ctx->dbgframe;
    vlcell *frame = (vlcell *)(debugging ? ctx->dbgframe : ctx->frame);
    int lndx = ctx->lndx;
    if (!frame || lndx < 0 || lndx > m->nblndx - 2)
        return pos;
    int block = m->lndxblock[lndx];
    if (block < 1 || block > m->nbblocks)
        return pos;
    pos.frame = frame;
    pos.block = block;
    return pos;
}

/* The entry of name in block b: "!#<N-b>~name", or null. */
static htentry *local_entry(TRNMmodel *m, int block, const char *name)
{
    size_t n = strlen(name) + 16;
    char local[256];
    char *buf = n <= sizeof local ? local : (char *)malloc(n);
    if (!buf)
        vlerror(nullptr, VLE_NOMEM);
    snprintf(buf, n, "!#%x~%s", (unsigned)(m->nbblocks - block), name);
    htentry *e = lookup(m, buf);
    if (buf != local)
        free(buf);
    return e;
}

/* A hit and where its value lies: a frame cell for a local with a slot,
 * else what the entry's value word points to. */
typedef struct vlhit {
    htentry *e;
    uint32_t type;
    void *addr;  /* a frame cell (incell) or a 4-byte global slot */
    int incell;
    vlcell elem; /* the element of a set-iterator alias */
    int haselem;
} vlhit;

static void *value_addr(const vlposition *pos, const htentry *e)
{
    uint32_t slot = SLOT(e->type);
    if (pos->frame && slot != 0 && slot != SLOT_NONE)
        return &pos->frame[slot];
    return (void *)e->value;
}

static htentry *scoped_entry(TRNMmodel *m, const vlposition *pos, const char *name)
{
    int steps = 0;
    for (int b = pos->block; b >= 1 && b <= m->nbblocks && steps <= m->nbblocks;
         b = enclosing_block(m, b), steps++) {
        htentry *e = local_entry(m, b, name);
        if (e)
            return e;
    }
    return nullptr;
}

/* The set an alias iterates over and its entry, or null: a name with '!'
 * is a frame slot of its own, any other is found as identifiers are. */
static void *alias_set(TRNMmodel *m, const vlposition *pos, const char *setname,
                       htentry **entry)
{
    if (!setname)
        return nullptr;
    htentry *e;
    void *addr = nullptr;
    if (setname[0] == '!') {
        e = lookup(m, setname);
        uint32_t slot = e ? SLOT(e->type) : 0;
        if (slot != 0 && slot != SLOT_NONE)
            addr = &pos->frame[slot];
    } else {
        e = scoped_entry(m, pos, setname);
        if (e) {
            addr = value_addr(pos, e);
        } else {
            e = lookup(m, setname);
            addr = e ? (void *)e->value : nullptr;
        }
    }
    if (!e || KIND(e->type) != BIMK_SET || !addr)
        return nullptr;
    *entry = e;
    return addr == (void *)e->value ? vlrefget(addr) : ((vlcell *)addr)->p;
}

/* An alias: the element at the position the frame holds for it, with the
 * set's type as a scalar. */
static int alias_value(TRNMmodel *m, const vlposition *pos, vlhit *h)
{
    htentry *se = nullptr;
    void *set = alias_set(m, pos, (const char *)h->e->value, &se);
    uint32_t slot = SLOT(h->e->type);
    if (!set || slot == 0 || slot == SLOT_NONE)
        return 0;
    if (!vlgetelsetval(m->running, set, pos->frame[slot].i, &h->elem))
        return 0;
    h->haselem = 1;
    h->type = (se->type & RESULT_MASK & ~BIMT_KINDMASK) | BIMK_SCALAR;
    return 1;
}

static int find_hit(TRNMmodel *m, const char *name, vlhit *h)
{
    memset(h, 0, sizeof *h);
    vlposition pos = current_position(m);
    if (pos.frame) {
        htentry *e = scoped_entry(m, &pos, name);
        if (e) {
            h->e = e;
            h->type = e->type;
            if (KIND(e->type) == BIMK_ALIAS)
                return alias_value(m, &pos, h);
            h->addr = value_addr(&pos, e);
            h->incell = h->addr != (void *)e->value;
            return 1;
        }
    }
    htentry *e = lookup(m, name);
    if (!e)
        return 0;
    h->e = e;
    h->type = e->type;
    h->addr = (void *)e->value;
    return 1;
}

static int visible_kind(uint32_t type)
{
    uint32_t kind = KIND(type);
    if (CODE(type) == 0 && kind <= BIMK_LIST)
        return 0;
    return kind <= BIMK_SUBR || kind == BIMK_TABLE || kind == BIMK_TYPEDEF ||
           kind == BIMK_CHECKREF;
}

static void store_constant(const vlhit *h, void *value)
{
    switch (CODE(h->type)) {
    case BIMT_INTEGER:
    case BIMT_BOOLEAN: put_word(value, (uintptr_t)h->e->value); break;
    case BIMT_STRING: put_ref(value, (const void *)h->e->value); break;
    case BIMT_REAL:
        if (h->e->value)
            memcpy(value, (const void *)h->e->value, sizeof(double));
        break;
    default: vlerror(nullptr, VLE_INTERNAL_TYPE, "findident");
    }
}

/* The reference the hit's place holds: a frame cell holds the whole
 * pointer, a global slot its 4-byte reference. */
static void *hit_ref(const vlhit *h)
{
    if (!h->addr)
        return nullptr;
    return h->incell ? ((const vlcell *)h->addr)->p : vlrefget(h->addr);
}

/* Integers and booleans are one word; reals 8 bytes; every reference (a
 * text, an object, a set, a list, an array, a subroutine, a table) the
 * whole pointer of the 8-byte cell. */
static void store_value(const vlhit *h, void *value)
{
    const void *ref = h->addr;
    switch (KIND(h->type)) {
    case BIMK_CONST: store_constant(h, value); break;
    case BIMK_SCALAR:
        if (CODE(h->type) == BIMT_REAL) {
            double r = 0.0;
            if (ref)
                memcpy(&r, ref, sizeof r);
            memcpy(value, &r, sizeof r);
        } else if (CODE(h->type) == BIMT_INTEGER || CODE(h->type) == BIMT_BOOLEAN) {
            put_word(value, ref ? *(const uint32_t *)ref : 0);
        } else {
            put_ref(value, hit_ref(h));
        }
        break;
    case BIMK_ARRAY: {
        /* an open requirement names its own slot */
        void *a = hit_ref(h);
        put_ref(value, a == ref ? nullptr : a);
        break;
    }
    case BIMK_SET:
    case BIMK_LIST: put_ref(value, hit_ref(h)); break;
    case BIMK_SUBR: put_ref(value, h->e); break;
    case BIMK_TABLE: put_ref(value, (const void *)h->e->value); break;
    case BIMK_TYPEDEF: put_word(value, (uintptr_t)h->e->value); break;
    default: put_word(value, 0); break;
    }
}

TRNM_API int TRNMfindident(TRNMmodel *m, const char *name, void *value)
{
    if (!m || !name || !name[0] || name[0] == '!')
        return 0;
    vlhit h;
    if (!find_hit(m, name, &h) || !visible_kind(h.type))
        return 0;
    if (value) {
        if (h.haselem) {
            /* one word for integers and booleans; a real, or a reference's
             * whole pointer, in the 8 bytes */
            size_t n = CODE(h.type) == BIMT_INTEGER || CODE(h.type) == BIMT_BOOLEAN
                           ? sizeof(uint32_t)
                           : sizeof(vlcell);
            memcpy(value, &h.elem, n);
        } else {
            store_value(&h, value);
        }
    }
    return (int)(h.type & RESULT_MASK);
}

int vlfindident(TRNMcontext *ctx, const char *name, void *value)
{
    return TRNMfindident(ctx ? ctx->model : nullptr, name, value);
}

/* ---- Walking the identifier table ----------------------------------------------------------------- */

/* The slot after the cursor's, or the first for a null cursor; null when
 * the cursor lies outside the table or the table is done. */
static htentry **next_slot(TRNMmodel *m, void *cursor)
{
    if (!m || !m->entries || m->nbentries <= 0)
        return nullptr;
    htentry **slot = (htentry **)cursor;
    htentry **end = m->entries + m->nbentries;
    if (!slot)
        return m->entries;
    if (slot < m->entries || slot >= end)
        return nullptr;
    return slot + 1 < end ? slot + 1 : nullptr;
}

static int hidden_name(const char *n)
{
    return !n || !n[0] || n[0] == '!' || n[0] == '$' || n[0] == '%' || n[0] == '=';
}

TRNM_API const char *TRNMgetnextident(TRNMmodel *m, void **cursor)
{
    if (!cursor)
        return nullptr;
    for (htentry **s = next_slot(m, *cursor); s; s = next_slot(m, s)) {
        htentry *e = *s;
        if (!e || hidden_name(e->name) || e->shadowed)
            continue;
        *cursor = s;
        return e->name;
    }
    *cursor = nullptr;
    return nullptr;
}

const char *vlgetnextident(TRNMcontext *ctx, void **cursor)
{
    return TRNMgetnextident(ctx ? ctx->model : nullptr, cursor);
}

TRNM_API const char *TRNMgetnextanident(TRNMmodel *m, void **cursor)
{
    if (!cursor)
        return nullptr;
    for (htentry **s = next_slot(m, *cursor); s; s = next_slot(m, s)) {
        htentry *e = *s;
        if (!e || !e->name || strncmp(e->name, "!@", 2) != 0 || !e->name[2])
            continue;
        *cursor = s;
        return e->name + 2;
    }
    *cursor = nullptr;
    return nullptr;
}

TRNM_API int TRNMgetannotations(TRNMmodel *m, const char *ident, const char *prefix,
                                const char **texts, int size)
{
    htentry *e = nullptr;
    if (m) {
        size_t n = (ident ? strlen(ident) : 0) + 3;
        char *key = (char *)malloc(n);
        if (!key)
            vlerror(nullptr, VLE_NOMEM);
        snprintf(key, n, "!@%s", ident ? ident : "");
        e = lookup(m, key);
        free(key);
    }
    const vltablepair *t = e ? (const vltablepair *)e->value : nullptr;
    if (!e || (e->type & REQ_TYPE_MASK) != ANNOT_TYPE || !t || !t->addr || t->size < 8 ||
        t->size % 8) {
        clear_two(texts, size);
        return 0;
    }
    size &= ~1;
    /* pairs of 4-byte text references: name, value */
    int npairs = (int)(t->size / 8), n = 0;
    size_t plen = prefix ? strlen(prefix) : 0;
    int i = 0;
    while (plen && i < npairs && strncmp(table_text(t, 2 * i), prefix, plen) < 0)
        i++;
    for (; i < npairs && (!plen || strncmp(table_text(t, 2 * i), prefix, plen) == 0); i++) {
        if (texts && n + 1 < size) {
            texts[n] = table_text(t, 2 * i);
            texts[n + 1] = table_text(t, 2 * i + 1);
        }
        n += 2;
    }
    return n;
}

TRNM_API const char *TRNMgetnextparam(TRNMmodel *m, int *index)
{
    const vltablepair *t = model_table(m, "!parlst");
    if (!t || !index)
        return nullptr;
    int n = table_count(t, 4);
    int i = *index;
    if (i < 0 || i >= n) {
        *index = 0;
        return nullptr;
    }
    *index = i + 1;
    return table_text(t, i);
}

const char *vlgetnextparam(TRNMcontext *ctx, int *index)
{
    return TRNMgetnextparam(ctx ? ctx->model : nullptr, index);
}

TRNMmodel *vlcontextmodel(TRNMcontext *ctx)
{
    return ctx ? ctx->model : nullptr;
}

/* ---- Dependencies and requirements ------------------------------------------------------------------- */

/* The cursor of TRNMgetnextdep, in the model's memory. */
typedef struct vldepcursor {
    const vltablepair *names;
    const vltablepair *versions;
    int32_t pos;
    int32_t count; /* negative: modules; positive: packages */
} vldepcursor;

static void dep_start(vldepcursor *c, const vltablepair *names, const vltablepair *vers,
                      int modules)
{
    c->names = names;
    c->versions = vers;
    c->pos = 0;
    int n = table_count(names, 4);
    c->count = modules ? -n : n;
}

static uint32_t dep_version(const vldepcursor *c)
{
    if (c->pos >= table_count(c->versions, (int)sizeof(uint32_t)))
        return 0;
    return ((const uint32_t *)c->versions->addr)[c->pos];
}

TRNM_API void *TRNMgetnextdep(TRNMmodel *m, void *cursor, const char **name, int *version,
                              int *kind)
{
    if (!m)
        return nullptr;
    vldepcursor *c = (vldepcursor *)cursor;
    const vltablepair *pkgs = model_table(m, "!pkglst");
    if (!c) {
        const vltablepair *mods = model_table(m, "!reqlib");
        if (!mods && !pkgs)
            return nullptr;
        c = (vldepcursor *)vlallocmem(&m->own, sizeof *c, 1);
        if (mods)
            dep_start(c, mods, model_table(m, "!libver"), 1);
        else
            dep_start(c, pkgs, model_table(m, "!pkgver"), 0);
    } else {
        c->pos++;
    }
    while (c->pos >= abs(c->count)) {
        if (c->count > 0 || !pkgs) {
            vlrecyclemem(&m->own, c, sizeof *c);
            return nullptr;
        }
        dep_start(c, pkgs, model_table(m, "!pkgver"), 0);
        if (c->count == 0) {
            vlrecyclemem(&m->own, c, sizeof *c);
            return nullptr;
        }
    }
    uint32_t v = dep_version(c);
    put(name, table_text(c->names, c->pos));
    put(version, (int)(v & VERSION_MASK));
    put(kind, c->count < 0 ? 0 : ((v >> 30) == 1 ? 1 : 2));
    return c;
}

/* The reference a requirement leaves open, or 0 when the entry is none. */
static int requirement(htentry *e, void **ref)
{
    switch (KIND(e->type)) {
    case BIMK_SCALAR:
    case BIMK_SET:
    case BIMK_LIST:
        *ref = nullptr;
        return e->value == 0;
    case BIMK_ARRAY: {
        /* an open array requirement: a word naming itself, then the
         * reference it leaves open (4-byte words) */
        const uint32_t *cell = (const uint32_t *)e->value;
        if (!cell || vlrefget(cell) != (const void *)cell)
            return 0;
        *ref = vlrefget(cell + 1);
        return 1;
    }
    case BIMK_SUBR: {
        const uint32_t *rec = (const uint32_t *)e->value;
        *ref = e;
        return rec && rec[0] == 0;
    }
    default: return 0;
    }
}

TRNM_API void *TRNMgetnextreq(TRNMmodel *m, void *cursor, const char **name, int *type,
                              void **ref)
{
    if (!m || !m->entries || m->nbentries <= 0)
        return nullptr;
    if (!cursor && !lookup(m, "!nbreq"))
        return nullptr;
    for (htentry **s = next_slot(m, cursor); s; s = next_slot(m, s)) {
        htentry *e = *s;
        void *r = nullptr;
        if (!e || !e->name || e->name[0] == '!' || e->name[0] == '%' || !requirement(e, &r))
            continue;
        put(name, e->name);
        put(type, (int)(e->type & REQ_TYPE_MASK));
        put(ref, r);
        return s;
    }
    return nullptr;
}

TRNM_API int TRNMgetprocinfo(TRNMproc proc, const char **sig, int *nbpar, int *type)
{
    const htentry *e = (const htentry *)proc;
    if (!e || KIND(e->type) != BIMK_SUBR)
        return 1;
    const uint32_t *rec = (const uint32_t *)e->value;
    put(sig, rec ? (const char *)vlrefdec(rec[2]) : (const char *)nullptr);
    put(nbpar, rec ? (int)rec[1] : 0);
    put(type, (int)CODE(e->type));
    return 0;
}

TRNM_API TRNMproc TRNMgetnextproc(TRNMproc proc)
{
    const htentry *e = (const htentry *)proc;
    if (!e || KIND(e->type) != BIMK_SUBR)
        return nullptr;
    const htentry *h = e->shadowed;
    return h && KIND(h->type) == BIMK_SUBR ? (TRNMproc)h : nullptr;
}

/* ---- Parameters and problems --------------------------------------------------------------------- */

static int own_param(TRNMmodel *m, const char *name, int *type, void *value)
{
    int t = 0;
    int num = vlfindvimapar(name, &t);
    if (num < 0 || !(t & TRNM_CPAR_READ))
        return 1;
    vlcell cell = {};
    int st;
    if (m->running) {
        st = vlgetctrlpar(m->running, num, &cell);
    } else {
        vltmpctx tmp;
        vlinittmpctx(&tmp, m);
        st = vlgetctrlpar(&tmp.ctx, num, &cell);
        vldonetmpctx(&tmp);
    }
    if (st)
        return 1;
    put(type, t);
    if (value)
        memcpy(value, &cell, sizeof cell);
    return 0;
}

TRNM_API int TRNMgetdsoparam(TRNMmodel *m, vldso *dso, const char *name, int *type, void *value)
{
    if (!m || !name)
        return 1;
    if (!dso)
        return own_param(m, name, type, value);
    if (!m->pbselection || !dso->paramsvc)
        return 1;
    int t = 0;
    int num = dso->paramsvc(name, &t, TRNM_PARAM_HOST, nullptr, nullptr);
    if (num < 0 || !(t & TRNM_CPAR_READ))
        return 1;
    vlcell cell = {};
    if (callsc_pp(m, dso, TRNM_FCT_GETPAR, &cell, "i", num) != 0)
        return 1;
    put(type, t);
    if (value)
        memcpy(value, &cell, sizeof cell);
    return 0;
}

static int export_flags(const char *options)
{
    int flags = 0;
    for (const char *p = options ? options : ""; *p; p++) {
        if (*p == 'p') flags |= 1;
        else if (*p == 'm') flags |= 2;
        else if (*p == 's') flags |= 4;
    }
    return flags;
}

TRNM_API int TRNMexportprob(TRNMmodel *m, const char *options, const char *fname, void *obj)
{
    if (!m || !m->pbselection)
        return VLST_ERROR;
    return callsc_pp(m, nullptr, BI_EXPORTPROB, nullptr, "ipp", export_flags(options), fname,
                     obj);
}

/* TRNMgetvarnum, TRNMgetctrnum and TRNMgetprobstat read the problems of
 * the data types: runtime/types/vlpbquery.cpp. */

/* A real result of the core's built-in for the model's current problem. */
static double solution_value(TRNMmodel *m, int code, void *obj, int hasarg)
{
    if (!m || !m->pbselection)
        return 0;
    vlcell cell = {};
    int st = hasarg ? callsc_pp(m, nullptr, code, &cell, "p", obj)
                    : callsc_pp(m, nullptr, code, &cell, "");
    return st == 0 ? cell.r : 0;
}

TRNM_API double TRNMgetobjval(TRNMmodel *m) { return solution_value(m, BI_OBJVAL, nullptr, 0); }
TRNM_API double TRNMgetvsol(TRNMmodel *m, void *v) { return solution_value(m, BI_VSOL, v, 1); }
TRNM_API double TRNMgetrcost(TRNMmodel *m, void *v) { return solution_value(m, BI_RCOST, v, 1); }
TRNM_API double TRNMgetcsol(TRNMmodel *m, void *c) { return solution_value(m, BI_CSOL, c, 1); }
TRNM_API double TRNMgetdual(TRNMmodel *m, void *c) { return solution_value(m, BI_DUAL, c, 1); }
TRNM_API double TRNMgetslack(TRNMmodel *m, void *c) { return solution_value(m, BI_SLACK, c, 1); }
TRNM_API double TRNMgetact(TRNMmodel *m, void *c) { return solution_value(m, BI_ACT, c, 1); }

/* ---- Native-interface forms -------------------------------------------------------------------- */

int vlgettypeprop(TRNMcontext *ctx, int type, int prop, void *value)
{
    return TRNMgettypeprop(ctx ? ctx->model : nullptr, type, prop, value);
}

int vlfindtypecode(TRNMcontext *ctx, const char *name)
{
    return TRNMfindtypecode(ctx ? ctx->model : nullptr, name);
}
