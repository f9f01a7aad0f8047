/*
 * Loops over index lists, shared by `forall' and the aggregates (sum,
 * prod, min, max, and, or, union, inter): one level per index name, over
 * an integer range (bounds evaluated once), a set (positions from first to
 * last, each element fetched by position) or a list (its nodes in order).
 * `|' conditions skip to the next value of the last index before them.
 *
 * A set or list that is not a named variable is computed once per pass of
 * the enclosing level into a temporary slot and released when its level
 * ends; leaving every level at once (`break', a decided `and'/`or') goes
 * through a path that releases the temporaries of all levels.
 */
#include <stdint.h>
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

enum { LV_RANGE, LV_SET, LV_LIST };

static const vf_node *kid(const vf_node *n, int k)
{
    return n && k < n->nkids ? n->kids[k] : nullptr;
}

static int is_range(const vf_node *e)
{
    return e && e->kind == N_BINOP && strcmp(e->text, "..") == 0 && e->nkids == 2 && e->kids[0] &&
           e->kids[1];
}

/* Index type of a source: integer for a range, the element type of a set
 * or list; VT_ERR when it is neither. */
static int source_type(vcgen *g, const vf_node *src, int *kind)
{
    if (is_range(src)) {
        *kind = LV_RANGE;
        return VT_INT;
    }
    int t = vc_typeof(g, src);
    *kind = vc_isset(t) ? LV_SET : LV_LIST;
    if (!vc_iscoll(t))
        return VT_ERR;
    return vc_elemtype(t) ? vc_elemtype(t) : VT_INT;
}

void vc_declareindices(vcgen *g, const vf_node *iters)
{
    for (int k = 0; iters && k < iters->nkids; k++) {
        const vf_node *it = iters->kids[k], *names = kid(it, 0);
        int kind;
        int t = kid(it, 1) ? source_type(g, kid(it, 1), &kind) : VT_ERR;
        for (int j = 0; names && j < names->nkids; j++) {
            const vf_node *n = names->kids[j];
            if (!n || !n->text[0] || g->scopes.back().names.count(n->text))
                continue;
            vcsym *s = vc_newsym(g);
            s->kind = SK_LOCAL;
            s->type = t;
            s->name = n->text;
            s->readonly = 1;
            g->scopes.back().names[n->text] = s;
        }
    }
}

/* ---- Levels -------------------------------------------------------------------------- */

static int source_ok(vcgen *g, const vf_node *src)
{
    if (is_range(src)) {
        int ok = 1;
        for (int k = 0; k < 2; k++) {
            int t = vc_typeof(g, src->kids[k]);
            if (t == VT_ERR)
                vc_expr(g, src->kids[k]), ok = 0;
            else if (t != VT_INT)
                vc_error(g, src->kids[k], VC_E_INT_EXPECTED), ok = 0;
        }
        return ok;
    }
    int t = vc_typeof(g, src);
    if (vc_iscoll(t))
        return 1;
    if (t == VT_ERR)
        vc_expr(g, src);
    else
        vc_error(g, src, VC_E_VALUE_TYPE, "range, set or list");
    return 0;
}

static void declare_index(vcgen *g, const vf_node *name, vclevel *lv, int slot)
{
    vcsym *s = vc_declare(g, name, name->text, SK_LOCAL, lv->elem);
    if (s) {
        s->slot = slot;
        s->readonly = 1;
        if (lv->debug)
            vc_addlocal(g, name->text, slot, lv->elem);
    }
}

/* The upper bound of a range, pushed: the constant, or its slot. */
static void push_upper(vcgen *g, const vclevel *lv)
{
    if (lv->consthi)
        vc_opimm(g, VLOP_PUSHI, lv->hival);
    else
        vc_pushslot(g, VT_INT, lv->hislot);
}

/* The bounds are evaluated once, the lower first; an upper bound that is
 * a constant is not kept in a slot. */
static void open_range(vcgen *g, const vf_node *name, const vf_node *src, vclevel *lv)
{
    vcconst hi;
    lv->slot = vc_newslot(g, name);
    lv->hislot = vc_newslot(g, name);
    vc_exprto(g, src->kids[0], VT_INT);
    vc_popslot(g, VT_INT, lv->slot);
    if (vc_fold(g, src->kids[1], &hi) && hi.type == VT_INT && hi.i < INT32_MAX) {
        lv->consthi = 1;
        lv->hival = hi.i;
    } else {
        vc_exprto(g, src->kids[1], VT_INT);
        vc_popslot(g, VT_INT, lv->hislot);
    }
    vc_pushslot(g, VT_INT, lv->slot);
    push_upper(g, lv);
    vc_op(g, VLOP_GTI);
    vc_jump(g, VLOP_JNZ, lv->exit);
    vc_place(g, lv->top);
    declare_index(g, name, lv, lv->slot);
}

/* Positions from the first to the last (a range's values, a general
 * set's 1..size); the element at each position goes to the index. */
static void open_set(vcgen *g, const vf_node *name, vclevel *lv)
{
    lv->slot = vc_newslot(g, name);
    lv->hislot = vc_newslot(g, name);
    int idx = vc_newslot(g, name);
    vc_collpush(g, &lv->h);
    vc_op(g, VLOP_BUILTIN, 123); /* the last position, the first on top */
    vc_popslot(g, VT_INT, lv->slot);
    vc_popslot(g, VT_INT, lv->hislot);
    vc_pushslot(g, VT_INT, lv->slot);
    vc_pushslot(g, VT_INT, lv->hislot);
    vc_op(g, VLOP_GTI);
    vc_jump(g, VLOP_JNZ, lv->exit);
    vc_place(g, lv->top);
    vc_pushslot(g, VT_INT, lv->slot);
    vc_collpush(g, &lv->h);
    vc_op(g, VLOP_BUILTIN, 49);
    vc_popslot(g, lv->elem, idx);
    declare_index(g, name, lv, idx);
}

/* The list's iteration built-in copies each element into the index. */
static void open_list(vcgen *g, const vf_node *name, vclevel *lv)
{
    lv->slot = vc_newslot(g, name);
    lv->hislot = vc_newslot(g, name);
    vc_opimm(g, VLOP_PUSHI, 0);
    vc_popslot(g, VT_INT, lv->hislot);
    vc_place(g, lv->top);
    vc_op(g, VLOP_LOCADDR, lv->slot);
    vc_op(g, VLOP_LOCADDR, lv->hislot);
    vc_collpush(g, &lv->h);
    vc_op(g, VLOP_BUILTIN, 142);
    vc_jump(g, VLOP_JNZ, lv->exit);
    declare_index(g, name, lv, lv->slot);
}

/* A constant set declared as `a..b': a range object made without the
 * changeable flag, so that no run alters it. */
static const vf_node *fixed_range(vcgen *g, const vf_node *src)
{
    if (src->kind != N_IDENT)
        return nullptr;
    const vcsym *s = vc_lookup(g, src->text);
    if (!s || (s->kind != SK_GLOBAL && s->kind != SK_LOCAL) || !s->readonly || s->isparam ||
        s->type != VT_SETOF(VT_INT) || !is_range(s->value))
        return nullptr;
    return s->value;
}

/* The loop over a fixed range is the range loop: in a range an integer is
 * its own position, so the index runs over the bounds the set gives once
 * (built-in 123), and no element is fetched per pass. Bounds written as
 * integers are taken as written (a constant upper bound); others are the
 * set's, since their names may mean something else here. */
static void open_fixed_range(vcgen *g, const vf_node *name, const vf_node *src,
                             const vf_node *value, vclevel *lv)
{
    lv->kind = LV_RANGE;
    if (value->kids[0]->kind == N_INT && value->kids[1]->kind == N_INT) {
        open_range(g, name, value, lv);
        return;
    }
    lv->slot = vc_newslot(g, name);
    lv->hislot = vc_newslot(g, name);
    vchold h;
    vc_collhold(g, src, VT_NONE, &h);
    vc_collpush(g, &h);
    vc_op(g, VLOP_BUILTIN, 123); /* the last value, the first on top */
    vc_popslot(g, VT_INT, lv->slot);
    vc_popslot(g, VT_INT, lv->hislot);
    vc_collfree(g, &h);
    vc_pushslot(g, VT_INT, lv->slot);
    vc_pushslot(g, VT_INT, lv->hislot);
    vc_op(g, VLOP_GTI);
    vc_jump(g, VLOP_JNZ, lv->exit);
    vc_place(g, lv->top);
    declare_index(g, name, lv, lv->slot);
}

static void open_level(vcgen *g, const vf_node *name, const vf_node *src, vclevel *lv)
{
    lv->top = vc_label(g);
    lv->cont = vc_label(g);
    lv->exit = vc_label(g);
    lv->elem = source_type(g, src, &lv->kind);
    if (lv->kind == LV_RANGE) {
        open_range(g, name, src, lv);
        return;
    }
    if (const vf_node *value = lv->kind == LV_SET ? fixed_range(g, src) : nullptr) {
        open_fixed_range(g, name, src, value, lv);
        return;
    }
    if (lv->kind == LV_SET) {
        vc_collhold(g, src, VT_NONE, &lv->h);
        open_set(g, name, lv);
        return;
    }
    /* The walk keeps a node of the list: a body that cut or reversed the
     * list it walks would leave that node dangling, so the walk goes over
     * a private copy. */
    lv->h.sym = nullptr;
    lv->h.type = vc_collvalue(g, src, VT_NONE, CM_PRIV);
    lv->h.slot = vc_newslot(g, name);
    vc_op(g, VLOP_POPLR, lv->h.slot);
    open_list(g, name, lv);
}

/* The index stops at the upper bound before it is increased, so that a
 * bound of the largest integer does not wrap around; below a constant
 * bound smaller than that, the index is increased first and the loop
 * goes on while it is within the bound (one test and jump per pass). */
static void close_level(vcgen *g, const vclevel *lv)
{
    if (lv->kind == LV_ENTRIES)
        return vc_entries_close(g, lv);
    vc_place(g, lv->cont);
    if (lv->kind == LV_RANGE && lv->consthi) {
        vc_op(g, VLOP_INCL, lv->slot);
        vc_pushslot(g, VT_INT, lv->slot);
        push_upper(g, lv);
        vc_op(g, VLOP_LEI);
        vc_jump(g, VLOP_JNZ, lv->top);
        vc_place(g, lv->exit);
        vc_collfree(g, &lv->h);
        return;
    }
    if (lv->kind != LV_LIST) {
        vc_pushslot(g, VT_INT, lv->slot);
        vc_pushslot(g, VT_INT, lv->hislot);
        vc_op(g, VLOP_GEI);
        vc_jump(g, VLOP_JNZ, lv->exit);
        vc_op(g, VLOP_INCL, lv->slot);
    }
    vc_jump(g, VLOP_JMP, lv->top);
    vc_place(g, lv->exit);
    vc_collfree(g, &lv->h);
}

void vc_nestopen(vcgen *g, const vf_node *iters, vcnest *n)
{
    n->brk = vc_label(g);
    n->ok = 1;
    if (vc_entries_open(g, iters, n))
        return;
    for (int k = 0; iters && k < iters->nkids; k++) {
        const vf_node *it = iters->kids[k], *names = kid(it, 0), *src = kid(it, 1);
        if (!names || names->nkids == 0 || !src || !source_ok(g, src)) {
            n->ok = 0;
            return;
        }
        const vf_node *cond = kid(it, 2);
        int walked = 0; /* the condition is the last index's entry walk */
        for (int j = 0; j < names->nkids; j++) {
            if (!names->kids[j])
                continue;
            vclevel lv;
            lv.debug = n->debug;
            walked = j == names->nkids - 1 && vc_masked_open(g, names->kids[j], src, cond, &lv);
            if (!walked)
                open_level(g, names->kids[j], src, &lv);
            n->levels.push_back(lv);
        }
        if (cond && !walked && !n->levels.empty())
            vc_branch(g, cond, n->levels.back().cont, 0);
    }
    if (n->levels.empty())
        n->ok = 0;
}

void vc_nestclose(vcgen *g, vcnest *n)
{
    int temps = 0;
    for (size_t k = n->levels.size(); k-- > 0;) {
        close_level(g, &n->levels[k]);
        temps += n->levels[k].kind != LV_RANGE && n->levels[k].kind != LV_ENTRIES &&
                 !n->levels[k].h.sym;
    }
    if (!temps) {
        vc_place(g, n->brk);
        return;
    }
    int done = vc_label(g);
    vc_jump(g, VLOP_JMP, done);
    vc_place(g, n->brk);
    for (size_t k = n->levels.size(); k-- > 0;)
        vc_collfree(g, &n->levels[k].h);
    vc_place(g, done);
}

/* ---- Aggregates ------------------------------------------------------------------------- */

static int is(const vf_node *e, const char *op)
{
    return strcmp(e->text, op) == 0;
}

static int operand_type(vcgen *g, const vf_node *e)
{
    vc_pushscope(g);
    vc_declareindices(g, kid(e, 0));
    int t = vc_typeof(g, kid(e, 1));
    vc_popscope(g);
    return t;
}

int vc_aggtypeof(vcgen *g, const vf_node *e)
{
    int mt = vc_modoptypeof(g, e); /* a sum of module objects */
    if (mt != VT_NONE)
        return mt;
    int t = operand_type(g, e);
    if (t == VT_ERR)
        return VT_ERR;
    if (is(e, "sum") && vc_lintypeof(g, e) == VT_LINEXP)
        return VT_LINEXP;
    if (is(e, "sum") || is(e, "prod") || is(e, "min") || is(e, "max"))
        return vc_isnum(t) ? t : VT_ERR;
    if (is(e, "and") || is(e, "or"))
        return t == VT_BOOL ? t : VT_ERR;
    if (is(e, "union") || is(e, "inter"))
        return vc_isset(t) ? t : VT_ERR;
    return VT_ERR;
}

static void init_acc(vcgen *g, const vf_node *e, int t, int acc, int flag)
{
    if (is(e, "union")) {
        vc_opimm(g, VLOP_PUSHI, 0x60000 | (vc_elemtype(t) ? vc_elemtype(t) : VT_INT));
        vc_op(g, VLOP_BUILTIN, 26);
        vc_op(g, VLOP_POPLR, acc);
        return;
    }
    if (is(e, "min") || is(e, "max")) {
        vc_opimm(g, VLOP_PUSHI, 1);
        vc_popslot(g, VT_INT, flag);
    }
    int one = is(e, "prod") || is(e, "and") || is(e, "inter"); /* inter: the start marker */
    if (t == VT_REAL)
        vc_opreal(g, VLOP_PUSHD, one ? 1.0 : 0.0);
    else
        vc_opimm(g, VLOP_PUSHI, one);
    vc_popslot(g, t == VT_REAL ? VT_REAL : VT_INT, acc);
}

/* min and max: the first value is taken, later ones when better. */
static void extreme(vcgen *g, const vf_node *e, int t, int acc, int flag, int tmp)
{
    int take = vc_label(g), skip = vc_label(g);
    int real = t == VT_REAL;
    vc_exprto(g, kid(e, 1), t);
    vc_popslot(g, t, tmp);
    vc_pushslot(g, VT_INT, flag);
    vc_jump(g, VLOP_JNZ, take);
    vc_pushslot(g, t, tmp);
    vc_pushslot(g, t, acc);
    vc_op(g, is(e, "max") ? (real ? VLOP_GTD : VLOP_GTI) : (real ? VLOP_LTD : VLOP_LTI));
    vc_jump(g, VLOP_JZ, skip);
    vc_place(g, take);
    vc_pushslot(g, t, tmp);
    vc_popslot(g, t, acc);
    vc_opimm(g, VLOP_PUSHI, 0);
    vc_popslot(g, VT_INT, flag);
    vc_place(g, skip);
}

static void agg_body(vcgen *g, const vf_node *e, int t, int acc, int flag, int tmp, int brk)
{
    const vf_node *x = kid(e, 1);
    int real = t == VT_REAL;
    if (is(e, "sum") || is(e, "prod")) {
        vc_pushslot(g, t, acc);
        vc_exprto(g, x, t);
        vc_op(g, is(e, "sum") ? (real ? VLOP_ADDD : VLOP_ADDI) : (real ? VLOP_MULD : VLOP_MULI));
        vc_popslot(g, t, acc);
    } else if (is(e, "min") || is(e, "max")) {
        extreme(g, e, t, acc, flag, tmp);
    } else if (is(e, "and") || is(e, "or")) {
        /* the first false (and) or true (or) operand decides */
        int keep = vc_label(g);
        int conj = is(e, "and");
        vc_branch(g, x, keep, conj);
        vc_opimm(g, VLOP_PUSHI, conj ? 0 : 1);
        vc_popslot(g, VT_INT, acc);
        vc_jump(g, VLOP_JMP, brk);
        vc_place(g, keep);
    } else {
        vc_op(g, VLOP_PUSHLR, acc);
        vc_collvalue(g, x, t, is(e, "union") ? CM_OWN : CM_PRIV);
        vc_op(g, VLOP_BUILTIN, is(e, "union") ? 33 : 35);
        vc_op(g, VLOP_POPLR, acc);
    }
}

/* An intersection over nothing is the empty set. */
static void inter_empty(vcgen *g, int t, int acc)
{
    int done = vc_label(g);
    vc_op(g, VLOP_PUSHLI, acc);
    vc_opimm(g, VLOP_PUSHI, 1);
    vc_op(g, VLOP_EQI);
    vc_jump(g, VLOP_JZ, done);
    vc_opimm(g, VLOP_PUSHI, 0);
    vc_opimm(g, VLOP_PUSHI, 0x40000 | (vc_elemtype(t) ? vc_elemtype(t) : VT_INT));
    vc_op(g, VLOP_BUILTIN, 26);
    vc_op(g, VLOP_POPLR, acc);
    vc_place(g, done);
}

int vc_aggregate(vcgen *g, const vf_node *e)
{
    int t = vc_aggtypeof(g, e);
    if (t == VT_LINEXP)
        return vc_linexpr(g, e);
    if (vc_modoptypeof(g, e) != VT_NONE)
        return vc_modop(g, e);
    int mark = vc_slotmark(g);
    int acc = vc_newslot(g, e), flag = vc_newslot(g, e), tmp = vc_newslot(g, e);
    if (t != VT_ERR)
        init_acc(g, e, t, acc, flag);
    vc_pushscope(g);
    vcnest n;
    n.debug = 0;
    vc_nestopen(g, kid(e, 0), &n);
    if (n.ok && t == VT_ERR) {
        int r = vc_expr(g, kid(e, 1));
        if (r != VT_ERR)
            vc_error(g, kid(e, 1), VC_E_VALUE_TYPE,
                     is(e, "and") || is(e, "or") ? "boolean"
                     : is(e, "union") || is(e, "inter") ? "set" : "integer or real");
    } else if (n.ok) {
        agg_body(g, e, t, acc, flag, tmp, n.brk);
    }
    vc_nestclose(g, &n);
    vc_popscope(g);
    if (t != VT_ERR) {
        if (is(e, "inter"))
            inter_empty(g, t, acc);
        vc_pushslot(g, vc_iscoll(t) ? VT_STR : t == VT_REAL ? VT_REAL : VT_INT, acc);
    }
    vc_slotrelease(g, mark);
    return n.ok ? t : VT_ERR;
}
