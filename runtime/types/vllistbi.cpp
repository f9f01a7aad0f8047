/*
 * Built-ins of list values: the constructor and initialisation, copy,
 * release, clearing, assignment, concatenation and trailing-run
 * difference, size, finalisation, equality, iteration, first and last
 * elements, head and tail copies, cuts and splits, reversal and search;
 * and the operations of the model's named list types.
 *
 * Operands are cells of the evaluation stack, the first on top; variable
 * address cells hold the address of the model's cell that holds the list.
 * Lists given by value are not released unless the built-in consumes
 * them. A count n below zero counts from the other end (n + length).
 */
#include <string.h>

#include "vlbiserv.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"
#include "vltypes.h"

static vllist *list_of(const TRNMcontext *ctx, const vlcell *c) { return vlreflist(ctx, c->p); }

static vllist *list_of_var(const TRNMcontext *ctx, const vlcell *c)
{
    /* the variable is a reference slot (4 bytes, vlrefget) */
    void *var = vlrefcell(ctx, c->p);
    return var ? vlreflist(ctx, vlrefget(var)) : nullptr;
}

static int no_list(TRNMcontext *ctx)
{
    vlerror(ctx, VLE_UNINITIALIZED, "list");
    return VLST_ERROR;
}

static int constant_list(TRNMcontext *ctx)
{
    vlerror(ctx, VLE_CONST_LIST);
    return VLST_ERROR;
}

static int wrong_type(TRNMcontext *ctx, const char *name)
{
    vlerror(ctx, VLE_GENERAL_TYPE, name);
    return VLST_ERROR;
}

static void put_int(vlcell *c, int32_t v)
{
    c->r = 0;
    c->i = v;
}

static void put_ref(vlcell *c, void *p)
{
    c->r = 0;
    c->p = p;
}

/* A type word a list or an untyped element may have: 0 (no type), an
 * element code 1-6 or from 10 on, or an array, set or list structure. */
static int allowed_type(uint32_t t)
{
    uint32_t s = VLTY_STRUCT(t), code = VLTY_CODE(t);
    if (s == VLTY_SCALAR || s == VLTY_ENTITY)
        return (code >= 1 && code <= 6) || code >= VLTY_FIRSTTYPE;
    return s == VLTY_ARRAY || s == VLTY_SET || s == VLTY_LIST;
}

static vllist *new_like(TRNMcontext *ctx, const vllist *l)
{
    return list_new(ctx, VLTY_ELEMWORD(l->type) | VLTY_MODIF);
}

/* l takes m's elements (m consumed): its chain when m is the only holder's
 * and has nodes of l's kind and element type, else copies of them (a
 * crafted model may assign a list of reals to a list of texts: the copies
 * are checked as they enter). */
static int take_elements(TRNMcontext *ctx, vllist *l, vllist *m)
{
    int status = 0;
    if (m->refcnt > 1 || m == l || list_isuntyped(m) != list_isuntyped(l) ||
        VLTY_ELEMWORD(m->type) != VLTY_ELEMWORD(l->type))
        status = list_copy_nodes(ctx, l, m, m->first, nullptr);
    else
        list_takechain(l, m);
    list_release(ctx, m);
    return status;
}

/* ---- Initialisation ------------------------------------------------------------------ */

/* Number of stack cells n values take. */
static int64_t value_cells(const vllist *l, int32_t n, const void *table)
{
    int64_t count = n < 0 ? -(int64_t)n : n;
    if (table)
        return 0;
    return l && list_isuntyped(l) ? 2 * count : count;
}

/* The values lie where they are read: the cells on the stack, or a
 * table of the model's data area. */
static int values_ok(const TRNMcontext *ctx, const vllist *l, int32_t n, const void *table,
                     const vlcell *cells)
{
    int real = l && VLTY_CODE(l->type) == VLTY_REAL;
    return vlbi_valuesok(ctx, n, table, cells, l && list_isuntyped(l) ? 2 : 1, real ? 8 : 4);
}

static int add_from_table(TRNMcontext *ctx, vllist *l, int64_t count, const void *table)
{
    uint32_t elem = VLTY_ELEMWORD(l->type), code = VLTY_CODE(elem);
    int real = code == VLTY_REAL;
    if (VLTY_STRUCT(elem) > VLTY_ENTITY ||
        (code != VLTY_INT && code != VLTY_BOOL && code != VLTY_STRING && !real))
        return wrong_type(ctx, "initlist");
    for (int64_t k = 0; k < count; k++) {
        vlcell v;
        memset(&v, 0, sizeof v);
        if (code == VLTY_STRING)
            v.p = vlrefget((const char *)table + 4 * k); /* a reference word */
        else
            memcpy(&v, (const char *)table + (real ? 8 : 4) * k, real ? 8 : 4);
        if (int status = list_append(ctx, l, elem, &v))
            return status;
    }
    return 0;
}

static int add_from_cells(TRNMcontext *ctx, vllist *l, int64_t count, const vlcell *cells)
{
    int untyped = list_isuntyped(l);
    for (int64_t k = 0; k < count; k++) {
        uint32_t type = VLTY_ELEMWORD(l->type);
        if (untyped) {
            type = cells->u;
            cells--;
            if (type != 0 && !allowed_type(type))
                return wrong_type(ctx, "initlist");
        }
        if (int status = list_append(ctx, l, type, cells))
            return status;
        cells--;
    }
    return 0;
}

/* Adds n values (n < 0: empties l first and adds -n) from a packed table
 * or, with a null table, from the cells from cells downwards. */
static int list_add_values(TRNMcontext *ctx, vllist *l, int32_t n, const void *table,
                           const vlcell *cells)
{
    if (n == 0 || !l)
        return no_list(ctx);
    if (!list_ismodif(l))
        return constant_list(ctx);
    int64_t count = n;
    if (n < 0) {
        list_clear(ctx, l);
        count = -(int64_t)n;
    }
    return table ? add_from_table(ctx, l, count, table) : add_from_cells(ctx, l, count, cells);
}

int sclistadd(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    vllist *l = list_of_var(ctx, t);
    int32_t n = t[-1].i;
    const void *table = t[-2].p;
    if (!values_ok(ctx, l, n, table, t - 3))
        return vlbi_badoperands(ctx, "listadd");
    ctx->top = t - 3 - value_cells(l, n, table);
    return list_add_values(ctx, l, n, table, t - 3);
}

/* ---- Constructor (129) ------------------------------------------------------------------ */

static int new_constant_list(TRNMcontext *ctx, uint32_t type)
{
    vlcell *t = ctx->top;
    int32_t n = t[-1].i;
    vllist *l = list_new(ctx, type | VLTY_MODIF);
    vlcell *result = t - 1;
    int status = 0;
    if (n != 0) {
        const void *table = t[-2].p;
        if (!values_ok(ctx, l, n, table, t - 3)) {
            list_release(ctx, l);
            return vlbi_badoperands(ctx, "newlist");
        }
        result = t - 2 - value_cells(l, n, table);
        status = list_add_values(ctx, l, n, table, t - 3);
    }
    l->type &= ~VLTY_MODIF;
    if (status) {
        list_release(ctx, l);
        l = nullptr;
    }
    ctx->top = result;
    put_ref(result, l);
    return status;
}

int newlist(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    if (t->i == -1) {
        vllist *l = list_of(ctx, t - 1);
        ctx->top = t - 1;
        if (!l)
            return no_list(ctx);
        list_addref(l);
        return 0;
    }
    uint32_t type = t->u & (0x1FFFFu | VLTY_MODIF);
    if (VLTY_ELEMWORD(type) != 0 && !allowed_type(type)) {
        put_ref(t, nullptr);
        return wrong_type(ctx, "newlist");
    }
    if (type & VLTY_MODIF) {
        put_ref(t, list_new(ctx, type));
        return 0;
    }
    return new_constant_list(ctx, type);
}

/* ---- Copy, release, clearing, assignment (130-135) ------------------------------------- */

int sccopylist(TRNMcontext *ctx)
{
    vllist *l = list_of(ctx, ctx->top);
    if (!l)
        return no_list(ctx);
    put_ref(ctx->top, list_copy(ctx, l));
    return 0;
}

int scdellist(TRNMcontext *ctx)
{
    vllist *l = list_of(ctx, ctx->top);
    ctx->top--;
    list_release(ctx, l);
    return 0;
}

int scclearlist(TRNMcontext *ctx)
{
    vllist *l = list_of_var(ctx, ctx->top);
    ctx->top--;
    if (!l)
        return no_list(ctx);
    if (!list_ismodif(l))
        return constant_list(ctx);
    list_clear(ctx, l);
    return 0;
}

/* The variable's list and the list below it, checked. */
static int var_and_value(TRNMcontext *ctx, vllist **l, vllist **m)
{
    vlcell *t = ctx->top;
    *l = list_of_var(ctx, t);
    *m = list_of(ctx, t - 1);
    ctx->top = t - 2;
    if (!*l || !*m)
        return no_list(ctx);
    if (!list_ismodif(*l))
        return constant_list(ctx);
    return 0;
}

int scassignlist(TRNMcontext *ctx)
{
    vllist *l, *m;
    int status = var_and_value(ctx, &l, &m);
    if (status)
        return status;
    if (m == l) {
        list_release(ctx, m); /* L := L leaves L as it is */
        return 0;
    }
    list_clear(ctx, l);
    return take_elements(ctx, l, m);
}

int scappendlist(TRNMcontext *ctx)
{
    vllist *l, *m;
    int status = var_and_value(ctx, &l, &m);
    if (status)
        return status;
    return take_elements(ctx, l, m);
}

int sclistdiff(TRNMcontext *ctx)
{
    vllist *l, *m;
    int status = var_and_value(ctx, &l, &m);
    if (status)
        return status;
    list_trailremove(ctx, l, m);
    list_release(ctx, m);
    return 0;
}

/* ---- Values (136, 137) ------------------------------------------------------------------ */

static int value_pair(TRNMcontext *ctx, vllist **l, vllist **m)
{
    vlcell *t = ctx->top;
    *m = list_of(ctx, t);
    *l = list_of(ctx, t - 1);
    ctx->top = t - 1;
    return *m && *l ? 0 : no_list(ctx);
}

int sclistconcat(TRNMcontext *ctx)
{
    vllist *l, *m;
    if (value_pair(ctx, &l, &m))
        return VLST_ERROR;
    l->type |= VLTY_MODIF;
    take_elements(ctx, l, m);
    return 0;
}

int sclistdiff2(TRNMcontext *ctx)
{
    vllist *l, *m;
    if (value_pair(ctx, &l, &m))
        return VLST_ERROR;
    l->type |= VLTY_MODIF;
    list_trailremove(ctx, l, m);
    list_release(ctx, m);
    return 0;
}

/* ---- Queries (138-140, 175) ------------------------------------------------------------------ */

int sclistsize(TRNMcontext *ctx)
{
    vllist *l = list_of(ctx, ctx->top);
    if (!l)
        return no_list(ctx);
    put_int(ctx->top, (int32_t)l->length);
    return 0;
}

int scfinalizelist(TRNMcontext *ctx)
{
    vllist *l = list_of(ctx, ctx->top);
    ctx->top--;
    if (!l)
        return no_list(ctx);
    l->type &= ~VLTY_MODIF;
    return 0;
}

int sclisteq(TRNMcontext *ctx)
{
    vllist *l, *m;
    if (value_pair(ctx, &l, &m))
        return VLST_ERROR;
    put_int(ctx->top, list_equal(ctx, l, m));
    return 0;
}

int sclistismod(TRNMcontext *ctx)
{
    vllist *l = list_of(ctx, ctx->top);
    if (!l)
        return no_list(ctx);
    put_int(ctx->top, list_ismodif(l) ? 1 : 0);
    return 0;
}

/* ---- Iteration and ends (142-144) ------------------------------------------------------------ */

int sclistnext(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    vllist *l = list_of(ctx, t);
    /* the iterator variable holds a node as a 4-byte reference */
    void *iter = vlrefcell(ctx, t[-1].p);
    void *value = vlrefcell(ctx, t[-2].p, 4, 8);
    ctx->top = t - 2;
    if (!l || !iter || !value)
        return no_list(ctx);
    /* The iterator is a node of a list with nodes of this list's size. */
    void *was = vlrefget(iter);
    vllistnode *at = (vllistnode *)vlrefkind_nocache(ctx, was, VLK_LISTNODE);
    uint32_t nodebytes = list_isuntyped(l) ? VLLIST_NODE_UNTYPED : VLLIST_NODE_TYPED;
    if (at && vlobj_size(at) != nodebytes)
        at = nullptr;
    if (was && !at)
        return no_list(ctx);
    vllistnode *n = at ? at->next : l->first;
    vlrefput(iter, n);
    if (!n) {
        put_int(ctx->top, 1);
        return 0;
    }
    vlvar_store(value, list_elemtype(l, n), &n->value);
    put_int(ctx->top, 0);
    return 0;
}

static int end_element(TRNMcontext *ctx, int last, const char *name)
{
    vllist *l = list_of(ctx, ctx->top);
    if (!l)
        return no_list(ctx);
    if (!l->length) {
        vlerror(ctx, VLE_EMPTY_LIST);
        return VLST_ERROR;
    }
    if (list_isuntyped(l))
        return wrong_type(ctx, name);
    const vllistnode *n = last ? l->last : l->first;
    uint32_t elem = VLTY_ELEMWORD(l->type);
    vlcell v;
    memset(&v, 0, sizeof v);
    memcpy(&v, &n->value, list_valuebytes(elem));
    if (vlty_isref(elem))
        vladdref(ctx, elem, v.p);
    *ctx->top = v;
    return 0;
}

int firstl(TRNMcontext *ctx) { return end_element(ctx, 0, "firstl"); }
int lastl(TRNMcontext *ctx) { return end_element(ctx, 1, "lastl"); }

/* ---- Heads and tails (145-148, 153, 154) --------------------------------------------------- */

/* The count operand below the list, adjusted for negative counts. */
static int64_t count_arg(const vllist *l, const vlcell *c)
{
    int64_t n = c->i;
    return n < 0 ? n + l->length : n;
}

/* The first (or last) n nodes of l: first and last node of the run. */
static void end_run(const vllist *l, int64_t n, int tail, vllistnode **a, vllistnode **b)
{
    if (!tail) {
        *a = l->first;
        *b = list_nodeat(l, (uint32_t)n);
    } else {
        *a = list_nodeat(l, (uint32_t)(l->length - n + 1));
        *b = l->last;
    }
}

static int copy_end(TRNMcontext *ctx, int tail)
{
    vlcell *t = ctx->top;
    vllist *l = list_of(ctx, t);
    ctx->top = t - 1;
    if (!l)
        return no_list(ctx);
    int64_t n = count_arg(l, t - 1);
    vllist *c = new_like(ctx, l);
    if (n > (int64_t)l->length)
        n = l->length;
    if (n > 0) {
        vllistnode *a, *b;
        end_run(l, n, tail, &a, &b);
        list_copy_nodes(ctx, c, l, a, b->next);
    }
    put_ref(ctx->top, c);
    return 0;
}

int scgethead(TRNMcontext *ctx) { return copy_end(ctx, 0); }
int scgettail(TRNMcontext *ctx) { return copy_end(ctx, 1); }

static int cut_end(TRNMcontext *ctx, int tail)
{
    vlcell *t = ctx->top;
    vllist *l = list_of(ctx, t);
    ctx->top = t - 2;
    if (!l)
        return no_list(ctx);
    int64_t n = count_arg(l, t - 1);
    if (!list_ismodif(l))
        return constant_list(ctx);
    if (!l->length || n <= 0)
        return 0;
    if (n >= (int64_t)l->length) {
        list_clear(ctx, l);
        return 0;
    }
    vllistnode *a, *b;
    end_run(l, n, tail, &a, &b);
    list_cut(ctx, l, a, b, (uint32_t)n);
    return 0;
}

int sccuthead(TRNMcontext *ctx) { return cut_end(ctx, 0); }
int sccuttail(TRNMcontext *ctx) { return cut_end(ctx, 1); }

/* Moves the run a..b of n nodes from l into the empty list into. */
static void move_run(vllist *l, vllistnode *a, vllistnode *b, uint32_t n, vllist *into)
{
    vllistnode *before = a->prev, *after = b->next;
    if (before)
        before->next = after;
    else
        l->first = after;
    if (after)
        after->prev = before;
    else
        l->last = before;
    l->length -= n;
    a->prev = nullptr;
    b->next = nullptr;
    into->first = a;
    into->last = b;
    into->length = n;
}

static int split_end(TRNMcontext *ctx, int tail)
{
    vlcell *t = ctx->top;
    vllist *l = list_of(ctx, t);
    ctx->top = t - 1;
    if (!l)
        return no_list(ctx);
    int64_t n = count_arg(l, t - 1);
    if (!list_ismodif(l))
        return constant_list(ctx);
    if (list_isuntyped(l) && n > 0 && n < (int64_t)l->length)
        return wrong_type(ctx, "splith");
    vllist *part = new_like(ctx, l);
    if (n >= (int64_t)l->length)
        list_takechain(part, l);
    else if (n > 0 && l->length) {
        vllistnode *a, *b;
        end_run(l, n, tail, &a, &b);
        move_run(l, a, b, (uint32_t)n, part);
    }
    put_ref(ctx->top, part);
    return 0;
}

int splith(TRNMcontext *ctx) { return split_end(ctx, 0); }
int scsplittail(TRNMcontext *ctx) { return split_end(ctx, 1); }

/* ---- Reversal (149, 150) -------------------------------------------------------------------- */

int screverselist(TRNMcontext *ctx)
{
    vllist *l = list_of(ctx, ctx->top);
    ctx->top--;
    if (!l)
        return no_list(ctx);
    if (!list_ismodif(l))
        return constant_list(ctx);
    for (vllistnode *n = l->first; n;) {
        vllistnode *next = n->next;
        n->next = n->prev;
        n->prev = next;
        n = next;
    }
    vllistnode *first = l->first;
    l->first = l->last;
    l->last = first;
    return 0;
}

int scgetreverse(TRNMcontext *ctx)
{
    vllist *l = list_of(ctx, ctx->top);
    if (!l)
        return no_list(ctx);
    vllist *c = new_like(ctx, l);
    for (const vllistnode *n = l->last; n; n = n->prev)
        list_append(ctx, c, list_elemtype(l, n), &n->value);
    put_ref(ctx->top, c);
    return 0;
}

/* ---- Search (151, 152) ------------------------------------------------------------------------ */

static int find_value(TRNMcontext *ctx, int last, const char *name)
{
    vlcell *t = ctx->top;
    vllist *l = list_of(ctx, t);
    vlcell *v = t - 1;
    ctx->top = v;
    if (!l)
        return no_list(ctx);
    if (list_isuntyped(l) && l->length)
        return wrong_type(ctx, name);
    uint32_t elem = VLTY_ELEMWORD(l->type);
    int real = vlty_isreal(elem), ref = vlty_isref(elem);
    int32_t found = 0, pos = 0;
    for (const vllistnode *n = l->first; n; n = n->next) {
        pos++;
        if (real ? n->value.r == v->r : ref ? n->value.p == v->p : n->value.u == v->u) {
            found = pos;
            if (!last)
                break;
        }
    }
    put_int(v, found);
    return 0;
}

int findfirst(TRNMcontext *ctx) { return find_value(ctx, 0, "findfirst"); }
int findlast(TRNMcontext *ctx) { return find_value(ctx, 1, "findlast"); }

/* ---- Operations of the model's list types ------------------------------------------------------- */

void *listtype_create(TRNMcontext *ctx, void *, void *obj, int index)
{
    if (obj)
        return list_addref((vllist *)obj);
    TRNMmodel *m = ctx ? ctx->model : nullptr;
    if (!m || !m->typetable || index < 0 || index >= m->nbtypes)
        return nullptr;
    return list_new(ctx, VLTY_CODE(vltypeentries(m)[index].typeword) | VLTY_MODIF);
}

void listtype_delete(TRNMcontext *ctx, void *, void *obj, int)
{
    list_release(ctx, (vllist *)obj);
}

int listtype_copy(TRNMcontext *ctx, void *, void *target, void *source, int)
{
    vllist *t = (vllist *)target, *s = (vllist *)source;
    if (!t)
        return 1;
    if (s == t)
        return 0;
    list_clear(ctx, t);
    if (s && list_copy_nodes(ctx, t, s, s->first, nullptr))
        return 1;
    return 0;
}

int listtype_compare(TRNMcontext *ctx, void *, void *a, void *b, int flags)
{
    uint32_t op = VLTY_STRUCT(flags);
    if (op != VLTY_OP_EQ && op != VLTY_OP_NE)
        return VLTY_CMPFAIL;
    if (!a || !b) {
        vlerror(ctx, VLE_UNINITIALIZED, "list");
        return VLTY_CMPFAIL;
    }
    int equal = list_equal(ctx, (vllist *)a, (vllist *)b);
    return op == VLTY_OP_EQ ? equal : !equal;
}
