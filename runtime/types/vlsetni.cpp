/*
 * Sets as modules and hosts see them: the native-interface entries and the
 * public functions. The header readers serve sets, arrays and lists alike
 * (type word, second header word, size word), as the three records share
 * those words. Values are passed by address: a 32-bit word for integers,
 * booleans, strings (interned references) and objects, a double for reals.
 * Most entries answer a status and print nothing; the element accessors
 * report their failures themselves.
 */
#include <string.h>

#include "vlbiserv.h"
#include "vlmsg.h"
#include "vltypes.h"

/* The header words shared by sets, arrays and lists. */
typedef struct vlobjhead {
    uint32_t type;
    int32_t second;
    int32_t size;
} vlobjhead;

static const vlobjhead *head(const void *obj) { return (const vlobjhead *)obj; }

TRNM_API int TRNMgetsetsize(void *set) { return set ? head(set)->size : 0; }
TRNM_API int TRNMgetsettype(void *set) { return set ? (int)head(set)->type : 0; }
TRNM_API int TRNMgetfirstsetndx(void *set) { return set ? head(set)->second : 0; }

TRNM_API int TRNMgetlastsetndx(void *set)
{
    return set ? set_last((const vlset *)set) : -1;
}

TRNM_API int TRNMgetarrsize(void *array) { return TRNMgetsetsize(array); }
TRNM_API int TRNMgetarrtype(void *array) { return TRNMgetsettype(array); }
TRNM_API int TRNMgetarrdim(void *array) { return TRNMgetfirstsetndx(array); }
TRNM_API int TRNMgetlistsize(void *list) { return TRNMgetfirstsetndx(list); }
TRNM_API int TRNMgetlisttype(void *list) { return TRNMgetsettype(list); }

/* ---- Changes ---------------------------------------------------------------------- */

int vlclearset(TRNMcontext *ctx, void *set)
{
    vlset *s = (vlset *)set;
    if (!ctx || !s || !set_ismodif(s) || set_isfixed(s))
        return 1;
    set_clear(ctx, s);
    return 0;
}

void vlfinalizeset(TRNMcontext *ctx, void *set)
{
    if (ctx && set)
        set_finalize(ctx, (vlset *)set);
}

void vlsetposindex_on(TRNMcontext *ctx, void *set)
{
    if (ctx && set)
        set_posindex_on(ctx, (vlset *)set);
}

void vlsetposindex_off(TRNMcontext *ctx, void *set)
{
    if (ctx && set)
        set_posindex_off(ctx, (vlset *)set);
}

/* ---- Values by address ---------------------------------------------------------------- */
/* The values of a general set's elements are given and taken by address:
 * 8 bytes for reals, a pointer for strings and objects, 4 bytes for
 * integers and booleans. */

/* 1 when the elements are strings or objects (held as references). */
static int elem_isref(const vlset *s)
{
    uint32_t code = VLTY_CODE(s->type);
    return code == VLTY_STRING || set_keyisobj(code);
}


/* The value at an address as a cell, by the set's element type. */
static void value_cell(const vlset *s, const void *value, vlcell *v)
{
    memset(v, 0, sizeof *v);
    if (set_isreal(s))
        memcpy(&v->r, value, 8);
    else if (set_isgeneral(s) && elem_isref(s))
        memcpy(&v->p, value, sizeof v->p);
    else
        memcpy(&v->i, value, 4);
}

/* A text of a module stands for the model's interned copy of it (the set
 * holds and compares those): made when adding, else looked up, a text the
 * model never saw being no element. 0, or -1 for such a text. */
static int own_text(TRNMcontext *ctx, const vlset *s, vlcell *v, int add)
{
    if (VLTY_CODE(s->type) != VLTY_STRING || !set_isgeneral(s) || !v->s || !ctx)
        return 0;
    if (!*v->s) { /* the empty text is the null reference */
        v->s = nullptr;
        return 0;
    }
    if (add) {
        v->s = vldictword(ctx, v->s);
        return 0;
    }
    htentry *e = vlfindword(&ctx->model->dict, v->s, VLLEV_LOOKUP);
    if (!e)
        return -1;
    v->s = e->name;
    return 0;
}

static int in_range(const vlset *s, int32_t v)
{
    return s->count && v >= s->first && v <= set_last(s);
}

int vlgetsetpos(TRNMcontext *ctx, void *set, void *value)
{
    vlset *s = (vlset *)set;
    if (!s || !value)
        return -1;
    vlcell v;
    value_cell(s, value, &v);
    if (!set_isgeneral(s))
        return v.i;
    if (own_text(ctx, s, &v, 0))
        return -1;
    vlsetnode *n = set_lookup_cell(ctx, s, &v, 1);
    return n ? n->pos : -1;
}

int vlsetcontains(TRNMcontext *ctx, void *set, void *value)
{
    vlset *s = (vlset *)set;
    if (!s || !value)
        return 0;
    vlcell v;
    value_cell(s, value, &v);
    if (!set_isgeneral(s))
        return in_range(s, v.i);
    if (own_text(ctx, s, &v, 0))
        return 0;
    return set_lookup_cell(ctx, s, &v, 1) != nullptr;
}

int vlsetaddelt(TRNMcontext *ctx, void *set, void *value, int *pos)
{
    vlset *s = (vlset *)set;
    if (!ctx || !s || !value)
        return 1;
    vlcell v;
    value_cell(s, value, &v);
    if (set_isgeneral(s)) {
        vlsetnode *n = own_text(ctx, s, &v, set_ismodif(s))
                           ? nullptr
                           : set_lookup_cell(ctx, s, &v, !set_ismodif(s));
        if (pos)
            *pos = n ? n->pos : -1;
        return n ? 0 : 1;
    }
    if (set_ismodif(s)) {
        if (set_range_include(ctx, s, v.i) != 0)
            return 1;
    } else if (!in_range(s, v.i))
        return 1;
    if (pos)
        *pos = v.i;
    return 0;
}

/* ---- Elements by position ------------------------------------------------------------- */

static void *element_at(TRNMcontext *ctx, vlset *s, int pos, void *value)
{
    if (!s) {
        vlerror(ctx, VLE_UNINITIALIZED, "set");
        return nullptr;
    }
    if (!in_range(s, pos)) {
        vlerror(ctx, VLE_INDEX_RANGE);
        return nullptr;
    }
    if (!value) {
        vlerror(ctx, VLE_NULL_REF, "getelsetval");
        return nullptr;
    }
    if (!set_isgeneral(s)) {
        memcpy(value, &pos, 4);
        return value;
    }
    vlsetnode *n = set_nodeat(ctx, s, pos);
    if (set_isreal(s))
        memcpy(value, &n->real, 8);
    else if (elem_isref(s)) {
        void *p = vlrefdec(n->word);
        memcpy(value, &p, sizeof p);
    } else
        memcpy(value, &n->word, 4);
    return value;
}

void *vlgetelsetval(TRNMcontext *ctx, void *set, int pos, void *value)
{
    return element_at(ctx, (vlset *)set, pos, value);
}

TRNM_API void *TRNMgetelsetval(void *set, int pos, void *value)
{
    return element_at(nullptr, (vlset *)set, pos, value);
}

TRNM_API int TRNMgetelsetndx(TRNMmodel *model, void *set, void *value)
{
    vlset *s = (vlset *)set;
    if (!s || !value)
        return -1;
    if (VLTY_CODE(s->type) != VLTY_STRING || !set_isgeneral(s)) {
        vlcell v;
        value_cell(s, value, &v);
        if (!set_isgeneral(s))
            return v.i;
        vlsetnode *n = set_lookup_cell(nullptr, s, &v, 1);
        return n ? n->pos : -1;
    }
    const char *text = *(const char *const *)value;
    const char *key = nullptr;
    if (text && *text) {
        htentry *e = model ? vlfindword(&model->dict, text, VLLEV_LOOKUP) : nullptr;
        if (!e)
            return -1;
        key = e->name;
    }
    vlsetnode *n = set_lookup_key(nullptr, s, key, 1);
    return n ? n->pos : -1;
}
