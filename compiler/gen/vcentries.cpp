/*
 * Loops over the existing entries of an array. An index list of the form
 *
 *     i in I, j in J | exists(A(i, j))
 *
 * where I and J are the index sets of A in their order, the condition is
 * the only one and names every index once in order, visits exactly the
 * tuples of A's entries, in the same order as the nested loops would. It
 * is compiled as one level driven by the runtime's entry iteration: the
 * first entry (built-in 118), then the next one (119) after each pass;
 * each index name gets the element at its tuple component (the value for
 * a range, the element at the position for a set). A sparse array is so
 * walked in the time of its entries, not of the product of its sets.
 *
 * Only global arrays over named global sets or constant ranges are taken:
 * their index sets are then the very objects the loop names (a set keeps
 * its object when it is assigned). Anything else is left to the nested
 * loops with the condition tested at each tuple.
 */
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

enum { BI_SETELEM = 49, BI_FIRSTENT = 118, BI_NEXTENT = 119 };

static const vf_node *kid(const vf_node *n, int k)
{
    return n && k < n->nkids ? n->kids[k] : nullptr;
}

static int is_range(const vf_node *e)
{
    return e && e->kind == N_BINOP && strcmp(e->text, "..") == 0 && e->nkids == 2 && e->kids[0] &&
           e->kids[1];
}

static vcsym *global_named(vcgen *g, const vf_node *e)
{
    if (!e || e->kind != N_IDENT)
        return nullptr;
    vcsym *s = vc_lookup(g, e->text);
    auto it = g->scopes[0].names.find(e->text);
    if (!s || it == g->scopes[0].names.end() || it->second != s || s->kind != SK_GLOBAL)
        return nullptr;
    return s;
}

/* Both ends fold to the same integers. */
static int same_range(vcgen *g, const vf_node *a, const vf_node *b)
{
    vcconst c[4];
    if (!is_range(a) || !is_range(b))
        return 0;
    if (!vc_fold(g, a->kids[0], &c[0]) || !vc_fold(g, a->kids[1], &c[1]) ||
        !vc_fold(g, b->kids[0], &c[2]) || !vc_fold(g, b->kids[1], &c[3]))
        return 0;
    for (auto &v : c)
        if (v.type != VT_INT)
            return 0;
    return c[0].i == c[2].i && c[1].i == c[3].i;
}

/* The loop source src is the index set declared as dimension k of a. */
static int same_set(vcgen *g, const vcsym *a, int k, const vf_node *src)
{
    const vf_node *d = k < (int)a->dimsrc.size() ? a->dimsrc[k] : nullptr;
    if (is_range(src))
        return same_range(g, src, d);
    const vcsym *s = global_named(g, src);
    return s && vc_isset(s->type) && d && d->kind == N_IDENT && global_named(g, d) == s;
}

struct entryform {
    const vcsym *arr = nullptr;
    std::vector<const vf_node *> names, sources;
};

/* The index names and their sources, in order; 0 when a condition other
 * than one on the last iterator appears. */
static int collect(const vf_node *iters, entryform *f, const vf_node **cond)
{
    *cond = nullptr;
    for (int k = 0; k < iters->nkids; k++) {
        const vf_node *it = iters->kids[k], *names = kid(it, 0), *src = kid(it, 1);
        if (!it || !names || !src || names->nkids == 0)
            return 0;
        if (kid(it, 2) && k != iters->nkids - 1)
            return 0;
        *cond = kid(it, 2);
        for (int j = 0; j < names->nkids; j++) {
            if (!names->kids[j] || !names->kids[j]->text[0])
                return 0;
            f->names.push_back(names->kids[j]);
            f->sources.push_back(src);
        }
    }
    return 1;
}

static int matches(vcgen *g, const vf_node *iters, entryform *f)
{
    const vf_node *cond;
    if (!iters || !collect(iters, f, &cond) || !cond || cond->kind != N_CALL || cond->nkids != 2)
        return 0;
    const vf_node *fn = cond->kids[0], *entry = cond->kids[1];
    if (!fn || fn->kind != N_IDENT || strcmp(fn->text, "exists") != 0 || vc_lookup(g, "exists"))
        return 0;
    if (!entry || entry->kind != N_CALL || entry->nkids < 2)
        return 0;
    const vcsym *a = global_named(g, entry->kids[0]);
    size_t n = f->names.size();
    if (!a || !vc_isarr(a->type) || a->dims.size() != n || (size_t)entry->nkids != n + 1)
        return 0;
    for (size_t k = 0; k < n; k++) {
        const vf_node *arg = entry->kids[k + 1];
        if (!arg || arg->kind != N_IDENT || strcmp(arg->text, f->names[k]->text) != 0)
            return 0;
        for (size_t j = 0; j < k; j++)
            if (strcmp(f->names[j]->text, f->names[k]->text) == 0)
                return 0;
        if (!same_set(g, a, (int)k, f->sources[k]))
            return 0;
    }
    f->arr = a;
    return 1;
}

/* The addresses of the tuple's slots, the last dimension first, then the
 * array: the operands of the entry iteration. */
static void push_walk(vcgen *g, const vclevel *lv)
{
    for (size_t k = lv->tuple.size(); k-- > 0;)
        vc_op(g, VLOP_LOCADDR, lv->tuple[k]);
    vc_pushsym(g, lv->arr);
}

static void declare(vcgen *g, const vf_node *name, const vclevel *lv, int slot, int type)
{
    vcsym *s = vc_declare(g, name, name->text, SK_LOCAL, type);
    if (!s)
        return;
    s->slot = slot;
    s->readonly = 1;
    if (lv->debug)
        vc_addlocal(g, name->text, slot, type);
}

/* Each name's value at the current tuple. */
static void fetch_indices(vcgen *g, const entryform *f, const vclevel *lv)
{
    for (size_t k = 0; k < f->names.size(); k++) {
        if (is_range(f->sources[k]))
            continue;
        const vcsym *set = global_named(g, f->sources[k]);
        vc_pushslot(g, VT_INT, lv->tuple[k]);
        vc_pushsym(g, set);
        vc_op(g, VLOP_BUILTIN, BI_SETELEM);
        vc_popslot(g, f->arr->dims[k], lv->elems[k]);
    }
}

int vc_entries_open(vcgen *g, const vf_node *iters, vcnest *n)
{
    entryform f;
    if (!matches(g, iters, &f))
        return 0;
    vclevel lv;
    lv.kind = LV_ENTRIES;
    lv.debug = n->debug;
    lv.arr = f.arr;
    lv.top = vc_label(g);
    lv.cont = vc_label(g);
    lv.exit = vc_label(g);
    lv.elem = VT_INT;
    for (size_t k = 0; k < f.names.size(); k++) {
        int t = vc_newslot(g, f.names[k]);
        lv.tuple.push_back(t);
        lv.elems.push_back(is_range(f.sources[k]) ? t : vc_newslot(g, f.names[k]));
    }
    push_walk(g, &lv);
    vc_op(g, VLOP_BUILTIN, BI_FIRSTENT);
    vc_jump(g, VLOP_JNZ, lv.exit);
    vc_place(g, lv.top);
    fetch_indices(g, &f, &lv);
    for (size_t k = 0; k < f.names.size(); k++)
        declare(g, f.names[k], &lv, lv.elems[k], f.arr->dims[k]);
    n->levels.push_back(lv);
    return 1;
}

void vc_entries_close(vcgen *g, const vclevel *lv)
{
    if (lv->mask)
        return vc_masked_close(g, lv);
    vc_place(g, lv->cont);
    push_walk(g, lv);
    vc_op(g, VLOP_BUILTIN, BI_NEXTENT);
    vc_jump(g, VLOP_JZ, lv->top);
    vc_place(g, lv->exit);
}

const vcsym *vc_entries_global(vcgen *g, const vf_node *e)
{
    return global_named(g, e);
}

int vc_entries_sameset(vcgen *g, const vcsym *a, int k, const vf_node *src)
{
    return same_set(g, a, k, src);
}
