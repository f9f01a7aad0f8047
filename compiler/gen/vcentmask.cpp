/*
 * Loops over the entries of an array under fixed indices. An index whose
 * condition is
 *
 *     c in COLS | exists(A(r, c))
 *
 * where c is the only index of A's entry named by the loop, its source is
 * A's own index set for that dimension and every other index of the entry
 * is fixed during the loop (a constant, or a loop index or model parameter,
 * which nothing can assign), visits exactly the values of c for which the
 * entry exists, in the order of COLS. It is compiled as one level driven
 * by the runtime's masked entry search: the first matching entry (built-in
 * 121), then the next one (122) after each pass, so that a sparse row is
 * walked in the time of its entries rather than of the whole index set.
 *
 * What the loop computes stays that of the loop over COLS with the test:
 * - the entries follow each other in ascending position of the free
 *   dimension, which is the order of COLS itself (the array indexes its
 *   dimension by positions in that very set object);
 * - a fixed value missing from its index set (position -1) matches no
 *   entry, as its test would fail at every c;
 * - each step searches again from the current entry, so entries the body
 *   adds after it or deletes are seen as the test would see them;
 * - the loop over COLS runs over the positions COLS had when the loop
 *   started: an entry the body adds at a value new to COLS lies past that
 *   bound, and the walk stops there too.
 * The fixed positions are found once when the loop starts; the arrays'
 * index sets never lose elements, so they keep their positions.
 *
 * Taken for global arrays over named global sets or constant ranges (as
 * the whole-tuple form of vcentries.cpp); any other form is left to the
 * loop with the condition tested at each value.
 */
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

enum {
    BI_ARRSET = 19,
    BI_SETELEM = 49,
    BI_SETBOUNDS = 123,
    BI_FIRSTMASKED = 121,
    BI_NEXTMASKED = 122
};

struct maskform {
    const vcsym *arr = nullptr;
    const vcsym *set = nullptr; /* the free dimension's named set, null for a range */
    int free = -1;              /* the free dimension */
    std::vector<const vf_node *> args;
};

static int position_builtin(int elem)
{
    if (elem == VT_STR || elem == VT_BOOL)
        return 161;
    return elem == VT_REAL ? 163 : 162;
}

static int fits(int type, int dim)
{
    return type == dim || (type == VT_INT && dim == VT_REAL);
}

/* An integer constant outside the constant range declared as the index
 * set: left to the test's own compile, which reports it. */
static int outside_range(vcgen *g, const vf_node *set, const vcconst *c)
{
    vcconst lo, hi;
    if (c->type != VT_INT || !set || set->kind != N_BINOP || strcmp(set->text, "..") != 0 ||
        set->nkids != 2 || !vc_fold(g, set->kids[0], &lo) || !vc_fold(g, set->kids[1], &hi))
        return 0;
    return lo.type == VT_INT && hi.type == VT_INT && (c->i < lo.i || c->i > hi.i);
}

/* A fixed index: a constant, or a name nothing can assign while the loop
 * runs (a loop index, a model parameter), of the dimension's type. */
static int fixed_ok(vcgen *g, const vcsym *a, size_t k, const vf_node *arg)
{
    int dim = a->dims[k];
    vcconst c;
    if (vc_fold(g, arg, &c)) {
        const vf_node *set = k < a->dimsrc.size() ? a->dimsrc[k] : nullptr;
        return fits(c.type, dim) && !outside_range(g, set, &c);
    }
    if (arg->kind != N_IDENT)
        return 0;
    const vcsym *s = vc_lookup(g, arg->text);
    return s && s->readonly && (s->kind == SK_LOCAL || s->kind == SK_GLOBAL) &&
           fits(s->type, dim);
}

static int matches(vcgen *g, const vf_node *name, const vf_node *src, const vf_node *cond,
                   maskform *f)
{
    if (!name || !name->text[0] || !cond || cond->kind != N_CALL || cond->nkids != 2)
        return 0;
    const vf_node *fn = cond->kids[0], *entry = cond->kids[1];
    if (!fn || fn->kind != N_IDENT || strcmp(fn->text, "exists") != 0 || vc_lookup(g, "exists"))
        return 0;
    if (!entry || entry->kind != N_CALL || entry->nkids < 3 || !entry->kids[0])
        return 0;
    const vcsym *a = vc_entries_global(g, entry->kids[0]);
    size_t n = (size_t)entry->nkids - 1;
    if (!a || !vc_isarr(a->type) || a->dims.size() != n || n > 31)
        return 0;
    for (size_t k = 0; k < n; k++) {
        const vf_node *arg = entry->kids[k + 1];
        if (!arg)
            return 0;
        if (arg->kind == N_IDENT && strcmp(arg->text, name->text) == 0) {
            if (f->free >= 0)
                return 0;
            f->free = (int)k;
        } else if (!fixed_ok(g, a, k, arg)) {
            return 0;
        }
        f->args.push_back(arg);
    }
    if (f->free < 0 || !vc_entries_sameset(g, a, f->free, src))
        return 0;
    f->arr = a;
    f->set = vc_entries_global(g, src);
    return 1;
}

/* The cells of the masked search, the last dimension first: the free
 * dimension's variable by address, the fixed positions by value; then the
 * array and the mask. */
static void push_search(vcgen *g, const vclevel *lv)
{
    for (size_t k = lv->tuple.size(); k-- > 0;) {
        if (lv->mask >> k & 1u)
            vc_op(g, VLOP_LOCADDR, lv->tuple[k]);
        else
            vc_pushslot(g, VT_INT, lv->tuple[k]);
    }
    vc_pushsym(g, lv->arr);
    vc_opimm(g, VLOP_PUSHI, (int32_t)lv->mask);
}

/* Each fixed index's position in its index set, into its slot. */
static void fixed_positions(vcgen *g, const maskform *f, vclevel *lv, const vf_node *at)
{
    for (size_t k = 0; k < f->args.size(); k++) {
        int slot = vc_newslot(g, at);
        lv->tuple.push_back(slot);
        if ((int)k == f->free)
            continue;
        int dim = f->arr->dims[k];
        vc_exprto(g, f->args[k], dim);
        vc_opimm(g, VLOP_PUSHI, (int32_t)k);
        vc_pushsym(g, f->arr);
        vc_op(g, VLOP_BUILTIN, BI_ARRSET);
        vc_op(g, VLOP_BUILTIN, position_builtin(dim));
        vc_popslot(g, VT_INT, slot);
    }
}

/* The last position of the set when the loop starts (123 leaves the
 * first position on top of the last). */
static void take_bound(vcgen *g, const maskform *f, vclevel *lv, const vf_node *at)
{
    lv->hislot = vc_newslot(g, at);
    vc_pushsym(g, f->set);
    vc_op(g, VLOP_BUILTIN, BI_SETBOUNDS);
    vc_popslot(g, VT_INT, lv->tuple[(size_t)f->free]);
    vc_popslot(g, VT_INT, lv->hislot);
}

static void declare(vcgen *g, const vf_node *name, const vclevel *lv, int slot)
{
    vcsym *s = vc_declare(g, name, name->text, SK_LOCAL, lv->elem);
    if (!s)
        return;
    s->slot = slot;
    s->readonly = 1;
    if (lv->debug)
        vc_addlocal(g, name->text, slot, lv->elem);
}

int vc_masked_open(vcgen *g, const vf_node *name, const vf_node *src, const vf_node *cond,
                   vclevel *lv)
{
    maskform f;
    if (!matches(g, name, src, cond, &f))
        return 0;
    lv->kind = LV_ENTRIES;
    lv->arr = f.arr;
    lv->mask = 1u << f.free;
    lv->elem = f.arr->dims[(size_t)f.free];
    lv->top = vc_label(g);
    lv->cont = vc_label(g);
    lv->exit = vc_label(g);
    fixed_positions(g, &f, lv, name);
    int var = lv->tuple[(size_t)f.free];
    if (f.set)
        take_bound(g, &f, lv, name);
    push_search(g, lv);
    vc_op(g, VLOP_BUILTIN, BI_FIRSTMASKED);
    vc_jump(g, VLOP_JNZ, lv->exit);
    vc_place(g, lv->top);
    int elem = var;
    if (f.set) {
        vc_pushslot(g, VT_INT, var);
        vc_pushslot(g, VT_INT, lv->hislot);
        vc_op(g, VLOP_GTI);
        vc_jump(g, VLOP_JNZ, lv->exit);
        elem = vc_newslot(g, name);
        vc_pushslot(g, VT_INT, var);
        vc_pushsym(g, f.set);
        vc_op(g, VLOP_BUILTIN, BI_SETELEM);
        vc_popslot(g, lv->elem, elem);
    }
    lv->elems.push_back(elem);
    declare(g, name, lv, elem);
    return 1;
}

void vc_masked_close(vcgen *g, const vclevel *lv)
{
    vc_place(g, lv->cont);
    push_search(g, lv);
    vc_op(g, VLOP_BUILTIN, BI_NEXTMASKED);
    vc_jump(g, VLOP_JZ, lv->top);
    vc_place(g, lv->exit);
}
