/*
 * The module type `logctr`: logical combinations of linear constraints
 * (and, or, not, exclusive or, implication) and indicator constraints.
 * Objects, expression nodes and generated-row entries are four-word cells
 * from the context's cell pool (blocks of 1000 words, a free list). A
 * model states objects in its problem; before each load the driver has
 * them expanded (vltrns_postlogctrs): indicators by the module itself,
 * other expressions by the model procedure `trns_post`, which walks the
 * tree (gettype, getleft, getright, getlct, gety) and emits rows
 * (trns_addctr, trns_addindic). The rows' constraints are shown only while
 * a matrix is generated; their indicator variables become columns even
 * when no row uses them (the extra-column list).
 */
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "vltrns.h"

namespace {

/* Identifier kinds of the runtime's lookup (vlfindident). */
const int IDENT_KINDMASK = 0x1F000;
const int IDENT_SUBROUTINE = 0x5000;

/* Bits of an object's state word. */
const uint32_t LC_COUNT = 0xFFFFFFu;
const uint32_t LC_STATED = 1u << 24;
const uint32_t LC_HIDDEN = 1u << 25;

enum { K_IND0 = 1, K_IND1 = 2, K_LIN = 3, K_NOT = 4, K_AND = 5, K_OR = 6, K_XOR = 7, K_IMPL = 8 };

inline int kind_of(const lccell *c) { return (int)(c->w0 >> 28); }
inline bool is_object(const lccell *c) { return c && kind_of(c) == 0; }
inline bool combinable(int k) { return k >= K_LIN && k <= K_IMPL; }
/* A model walks its own constraints: an object stands for its
 * expression, so the walk functions take it as its root node. */
inline lccell *as_node(lccell *c) { return is_object(c) ? (lccell *)c->a : c; }

/* The constraint's type code: 1 ">=", 2 "<=", 3 "=", 0 none. */
int ctr_code(TRNMlinctr c) { return c ? (int)(((uint32_t)vltrns_ni->vlgetctrtype(c) >> 16) & 0xF) : 0; }

void nullref(TRNMcontext *ctx) { vltrns_error(ctx, TRNSMSG_NULL_OBJECT_REFERENCE); }
void badparam(TRNMcontext *ctx, const char *what)
{
    vltrns_error(ctx, TRNSMSG_INVALID_PARAMETER_FOR, what);
}
void nomem(TRNMcontext *ctx) { vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY); }

trnsprob *current(TRNMcontext *ctx, trnsctx *tc) { return vltrns_current(ctx, tc); }

} // namespace

/* ---- The cell pool ---------------------------------------------------------------------- */

/* Cells are cut from blocks in the runtime's arena: objects (a cell with a
 * count) are kept by the runtime in 4-byte slots. */
#define LC_BLOCKCELLS 250

struct lcblock {
    lccell cells[LC_BLOCKCELLS];
    int32_t used; /* cells cut so far */
    lcblock *next;
};

static lccell *cell_alloc(TRNMcontext *ctx, trnsctx *tc)
{
    lccell *c = tc->lcfree;
    if (c) {
        tc->lcfree = (lccell *)c->a;
    } else {
        lcblock *b = tc->lcblocks;
        if (!b || b->used >= LC_BLOCKCELLS) {
            b = (lcblock *)vltrns_ni->vlallocobj(ctx, sizeof(lcblock));
            b->next = tc->lcblocks;
            tc->lcblocks = b;
        }
        c = &b->cells[b->used++];
    }
    memset(c, 0, sizeof *c);
    return c;
}

static void cell_free(trnsctx *tc, lccell *c)
{
    lcblock *b = tc->lcblocks;
    if (b && b->used >= 1 && c == &b->cells[b->used - 1]) {
        b->used--;
        return;
    }
    c->w0 = 0;
    c->a = tc->lcfree;
    tc->lcfree = c;
}

void vltrns_freecells(trnsctx *tc)
{
    while (tc->lcblocks) {
        lcblock *n = tc->lcblocks->next;
        vltrns_ni->vlfreeobj(nullptr, tc->lcblocks, sizeof(lcblock));
        tc->lcblocks = n;
    }
    tc->lcfree = nullptr;
}

/* ---- References ------------------------------------------------------------------------- */

static void *addref(TRNMcontext *ctx, int type, void *obj)
{
    return obj ? vltrns_ni->vlnewobj(ctx, type, obj) : nullptr;
}

static void delref(TRNMcontext *ctx, int type, void *obj)
{
    if (obj && ctx)
        vltrns_ni->vldelobj(ctx, type, obj);
}

/* A private copy of a constraint: a new constraint with its expression
 * and type, attached to the current problem and hidden. */
static TRNMlinctr private_copy(TRNMcontext *ctx, TRNMlinctr src)
{
    TRNMlinctr c = vltrns_ni->vlnewobj(ctx, TRNM_TYP_LINCTR, nullptr);
    if (!c) {
        nomem(ctx);
        return nullptr;
    }
    if (vltrns_ni->vltypecopy(ctx, TRNM_TYP_LINCTR, c, src) != 0) {
        delref(ctx, TRNM_TYP_LINCTR, c);
        nomem(ctx);
        return nullptr;
    }
    vltrns_ni->vlsethidden(ctx, c, 1);
    return c;
}

/* ---- Trees, rows and objects ------------------------------------------------------------ */

void vltrns_dellogexpr(TRNMcontext *ctx, trnsctx *tc, lccell *n)
{
    if (!n)
        return;
    int k = kind_of(n);
    if (k >= 1 && k <= 3) {
        delref(ctx, TRNM_TYP_MPVAR, n->a);
        delref(ctx, TRNM_TYP_LINCTR, n->b);
    } else if (k == K_NOT) {
        delref(ctx, TRNM_TYP_MPVAR, n->a);
        vltrns_dellogexpr(ctx, tc, (lccell *)n->b);
    } else if (k >= K_AND && k <= K_IMPL) {
        delref(ctx, TRNM_TYP_MPVAR, n->a);
        vltrns_dellogexpr(ctx, tc, (lccell *)n->b);
        vltrns_dellogexpr(ctx, tc, (lccell *)n->c);
    } else {
        if (ctx)
            vltrns_error(ctx, TRNSMSG_INTERNAL_ERROR_IN, "dellogexpr");
        return;
    }
    cell_free(tc, n);
}

/* Releases an object's row entries: constraints hidden again. */
static void release_rows(TRNMcontext *ctx, trnsctx *tc, lccell *obj)
{
    lccell *r = (lccell *)obj->b;
    while (r) {
        lccell *next = (lccell *)r->c;
        delref(ctx, TRNM_TYP_MPVAR, r->a);
        if (r->b && ctx) {
            vltrns_ni->vlsethidden(ctx, r->b, 1);
            delref(ctx, TRNM_TYP_LINCTR, r->b);
        }
        cell_free(tc, r);
        r = next;
    }
    obj->b = nullptr;
}

static void release_object(TRNMcontext *ctx, trnsctx *tc, lccell *obj)
{
    vltrns_dellogexpr(ctx, tc, (lccell *)obj->a);
    obj->a = nullptr;
    release_rows(ctx, tc, obj);
    cell_free(tc, obj);
}

/* One reference less; released at the last. */
static void unref(TRNMcontext *ctx, trnsctx *tc, lccell *obj)
{
    if (!is_object(obj))
        return;
    if ((obj->w0 & LC_COUNT) > 1)
        obj->w0--;
    else
        release_object(ctx, tc, obj);
}

static lccell *new_object(TRNMcontext *ctx, trnsctx *tc)
{
    lccell *o = cell_alloc(ctx, tc);
    if (o)
        o->w0 = 1;
    return o;
}

static lccell *new_node(TRNMcontext *ctx, trnsctx *tc, int kind)
{
    lccell *n = cell_alloc(ctx, tc);
    if (n)
        n->w0 = (uint32_t)kind << 28;
    return n;
}

/* Deep copy of a tree ("duplogexpr"); null after a message on failure. */
static lccell *dup_tree(TRNMcontext *ctx, trnsctx *tc, const lccell *n, int *failed)
{
    if (!n || *failed)
        return nullptr;
    int k = kind_of(n);
    if (k < 1 || k > 8) {
        vltrns_error(ctx, TRNSMSG_INTERNAL_ERROR_IN, "duplogexpr");
        *failed = 1;
        return nullptr;
    }
    lccell *c = new_node(ctx, tc, k);
    if (!c) {
        *failed = 1;
        return nullptr;
    }
    if (k <= K_LIN) {
        if (k != K_LIN)
            c->a = addref(ctx, TRNM_TYP_MPVAR, n->a);
        c->b = n->b ? private_copy(ctx, n->b) : nullptr;
        if (n->b && !c->b)
            *failed = 1;
    } else {
        c->b = dup_tree(ctx, tc, (const lccell *)n->b, failed);
        if (k != K_NOT)
            c->c = dup_tree(ctx, tc, (const lccell *)n->c, failed);
    }
    return c;
}

static lccell *dup_checked(TRNMcontext *ctx, trnsctx *tc, const lccell *root)
{
    int failed = 0;
    lccell *t = dup_tree(ctx, tc, root, &failed);
    if (failed) {
        vltrns_dellogexpr(ctx, tc, t);
        return nullptr;
    }
    return t;
}

static void state(trnsprob *rec, lccell *obj)
{
    rec->logctrs_changed = 1;
    if (obj->w0 & LC_STATED)
        return;
    obj->c = rec->logctrs;
    rec->logctrs = obj;
    obj->w0 = (obj->w0 | LC_STATED) + 1;
}

/* ---- Type handlers ----------------------------------------------------------------------- */

void *logctr_create(TRNMcontext *ctx, void *libctx, void *ref, int)
{
    trnsctx *tc = (trnsctx *)libctx;
    if (ref) {
        lccell *o = (lccell *)ref;
        if (!is_object(o)) {
            if (ctx)
                vltrns_error_raw(ctx, "AIE %p\n", ref);
            return ref;
        }
        o->w0++;
        return o;
    }
    return new_object(ctx, tc);
}

void logctr_delete(TRNMcontext *ctx, void *libctx, void *obj, int)
{
    unref(ctx, (trnsctx *)libctx, (lccell *)obj);
}

int logctr_copy(TRNMcontext *ctx, void *libctx, void *dst, void *src, int)
{
    trnsctx *tc = (trnsctx *)libctx;
    lccell *d = (lccell *)dst, *s = (lccell *)src;
    if (!is_object(d) || d == s)
        return 0;
    vltrns_dellogexpr(ctx, tc, (lccell *)d->a);
    d->a = nullptr;
    release_rows(ctx, tc, d);
    /* the source may be a node of another tree (getleft, getright) */
    lccell *root = s ? as_node(s) : nullptr;
    if (root)
        d->a = dup_checked(ctx, tc, root);
    trnsprob *rec = current(ctx, tc);
    if (rec)
        state(rec, d);
    return 0;
}

/* ---- Operands --------------------------------------------------------------------------- */

/* A new object with a linear leaf made from c; null on failure (after the
 * message). */
static lccell *leaf_object(TRNMcontext *ctx, trnsctx *tc, TRNMlinctr c)
{
    int t = c ? ctr_code(c) : 0;
    if (t < 1 || t > 3) {
        vltrns_error(ctx, TRNSMSG_INVALID_LINEAR_CONSTRAINT);
        return nullptr;
    }
    lccell *o = new_object(ctx, tc);
    lccell *n = o ? new_node(ctx, tc, K_LIN) : nullptr;
    TRNMlinctr copy = n ? private_copy(ctx, c) : nullptr;
    if (!copy) {
        if (n)
            cell_free(tc, n);
        if (o)
            cell_free(tc, o);
        return nullptr;
    }
    n->b = copy;
    o->a = n;
    return o;
}

/* A copied operand of implies/xor ("asstat" for a bare node). */
static lccell *copied_operand(TRNMcontext *ctx, trnsctx *tc, lccell *src, int *ok)
{
    if (!src)
        return nullptr;
    if (!is_object(src)) {
        badparam(ctx, "asstat");
        *ok = 0;
        return nullptr;
    }
    lccell *o = new_object(ctx, tc);
    if (!o) {
        *ok = 0;
        return nullptr;
    }
    if (src->a && !(o->a = dup_checked(ctx, tc, (lccell *)src->a))) {
        cell_free(tc, o);
        *ok = 0;
        return nullptr;
    }
    return o;
}

/* Combines a and b (both taken over) into a node of kind k; the result is
 * a's object, b's cell becomes the node. Null after a message. */
static lccell *combine(TRNMcontext *ctx, trnsctx *tc, lccell *a, lccell *b, int k)
{
    if (!a || !b || !a->a || !b->a) {
        nullref(ctx);
        if (is_object(a))
            unref(ctx, tc, a);
        if (is_object(b))
            unref(ctx, tc, b);
        return nullptr;
    }
    if (!is_object(a) || !is_object(b) || !combinable(kind_of((lccell *)a->a)) ||
        !combinable(kind_of((lccell *)b->a))) {
        badparam(ctx, "mkbinary");
        if (is_object(a))
            unref(ctx, tc, a);
        if (is_object(b))
            unref(ctx, tc, b);
        return nullptr;
    }
    lccell *broot = (lccell *)b->a;
    release_rows(ctx, tc, b);
    memset(b, 0, sizeof *b);
    b->w0 = (uint32_t)k << 28;
    b->b = a->a;
    b->c = broot;
    a->a = b;
    return a;
}

static lccell *negate(TRNMcontext *ctx, trnsctx *tc, lccell *a)
{
    if (!a || !a->a) {
        nullref(ctx);
        if (is_object(a))
            unref(ctx, tc, a);
        return nullptr;
    }
    if (!is_object(a) || !combinable(kind_of((lccell *)a->a))) {
        badparam(ctx, "not");
        if (is_object(a))
            unref(ctx, tc, a);
        return nullptr;
    }
    lccell *root = (lccell *)a->a;
    if (kind_of(root) == K_NOT) {
        a->a = root->b;
        delref(ctx, TRNM_TYP_MPVAR, root->a);
        cell_free(tc, root);
        return a;
    }
    lccell *n = new_node(ctx, tc, K_NOT);
    if (!n) {
        unref(ctx, tc, a);
        return nullptr;
    }
    n->b = root;
    a->a = n;
    return a;
}

/* Operand forms by signature letter: 'c' a constraint made into a leaf,
 * 'l' a logctr taken over, 'k' a logctr copied. The compiler releases the
 * temporaries it passes to module functions after the call, so every
 * logctr operand is copied ('k'): taking one over would leave the
 * compiler releasing the result, and would change a model's variable. */
static lccell *operand(TRNMcontext *ctx, trnsctx *tc, char form, void *v, int *ok)
{
    if (form == 'c') {
        lccell *o = leaf_object(ctx, tc, (TRNMlinctr)v);
        if (!o)
            *ok = 0;
        return o;
    }
    if (form == 'k')
        return copied_operand(ctx, tc, (lccell *)v, ok);
    return (lccell *)v;
}

static int binary_op(TRNMcontext *ctx, void *libctx, int kind, char f1, char f2)
{
    trnsctx *tc = (trnsctx *)libctx;
    void *v1 = TRNM_POP_REF(ctx);
    void *v2 = TRNM_POP_REF(ctx);
    int ok = 1;
    lccell *a = operand(ctx, tc, f1, v1, &ok);
    lccell *b = ok ? operand(ctx, tc, f2, v2, &ok) : nullptr;
    if (!ok) {
        if (f1 != 'l' && is_object(a))
            unref(ctx, tc, a);
        TRNM_PUSH_REF(ctx, nullptr);
        return TRNM_RT_ERROR;
    }
    lccell *r = combine(ctx, tc, a, b, kind);
    TRNM_PUSH_REF(ctx, r);
    return r ? TRNM_RT_OK : TRNM_RT_ERROR;
}

/* ---- Language functions ------------------------------------------------------------------ */

int vltrns_lc_dup(TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    lccell *s = (lccell *)TRNM_POP_REF(ctx);
    int ok = 1;
    lccell *o = s ? copied_operand(ctx, tc, s, &ok) : new_object(ctx, tc);
    TRNM_PUSH_REF(ctx, o);
    return ok && o ? TRNM_RT_OK : TRNM_RT_ERROR;
}

int vltrns_lc_fromctr(TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    TRNMlinctr c = TRNM_POP_REF(ctx);
    lccell *o = leaf_object(ctx, tc, c);
    if (!o) {
        TRNM_PUSH_REF(ctx, new_object(nullptr, tc));
        return TRNM_RT_ERROR;
    }
    TRNM_PUSH_REF(ctx, o);
    return TRNM_RT_OK;
}

int vltrns_lc_statement(TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    lccell *o = (lccell *)TRNM_POP_REF(ctx);
    if (!o) {
        nullref(ctx);
        return TRNM_RT_ERROR;
    }
    if (!is_object(o)) {
        badparam(ctx, "asstat");
        return TRNM_RT_ERROR;
    }
    if (!o->a)
        return TRNM_RT_OK; /* empty: no trace; the caller releases its temporary */
    trnsprob *rec = current(ctx, tc);
    if (rec)
        state(rec, o);
    return TRNM_RT_OK;
}

/* The destination of @: takes root (may be null) and is stated. */
static int assign_root(TRNMcontext *ctx, trnsctx *tc, lccell *d, lccell *root)
{
    vltrns_dellogexpr(ctx, tc, (lccell *)d->a);
    release_rows(ctx, tc, d);
    d->a = root;
    trnsprob *rec = current(ctx, tc);
    if (rec)
        state(rec, d);
    return TRNM_RT_OK;
}

int vltrns_lc_assign(TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    lccell *d = (lccell *)TRNM_POP_REF(ctx);
    lccell *s = (lccell *)TRNM_POP_REF(ctx);
    if (!is_object(d)) {
        badparam(ctx, "asgn");
        return TRNM_RT_ERROR;
    }
    if (d == s)
        return TRNM_RT_OK;
    if (s && !is_object(s)) {
        /* a node of a tree (getleft, getright): the destination gets a
         * copy of the subtree, which stays in its own tree */
        lccell *copy = dup_checked(ctx, tc, s);
        return copy ? assign_root(ctx, tc, d, copy) : TRNM_RT_ERROR;
    }
    lccell *root = nullptr;
    if (s) {
        root = (lccell *)s->a;
        s->a = nullptr;
        unref(ctx, tc, s);
    }
    return assign_root(ctx, tc, d, root);
}

int vltrns_lc_assignctr(TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    lccell *d = (lccell *)TRNM_POP_REF(ctx);
    TRNMlinctr c = TRNM_POP_REF(ctx);
    if (!is_object(d)) {
        badparam(ctx, "asgn");
        return TRNM_RT_ERROR;
    }
    bool empty = !c;
    if (c && ctr_code(c) == 0) {
        TRNMmpvar v = nullptr;
        double coef = 0;
        empty = vltrns_ni->vlnextctrterm(ctx, c, nullptr, &v, &coef) == nullptr;
    }
    if (empty)
        return assign_root(ctx, tc, d, nullptr);
    lccell *o = leaf_object(ctx, tc, c);
    if (!o)
        return TRNM_RT_ERROR;
    lccell *root = (lccell *)o->a;
    o->a = nullptr;
    unref(ctx, tc, o);
    return assign_root(ctx, tc, d, root);
}

int vltrns_lc_and_ll(TRNMcontext *ctx, void *l) { return binary_op(ctx, l, K_AND, 'k', 'k'); }
int vltrns_lc_and_cl(TRNMcontext *ctx, void *l) { return binary_op(ctx, l, K_AND, 'c', 'k'); }
int vltrns_lc_and_cc(TRNMcontext *ctx, void *l) { return binary_op(ctx, l, K_AND, 'c', 'c'); }
int vltrns_lc_or_ll(TRNMcontext *ctx, void *l) { return binary_op(ctx, l, K_OR, 'k', 'k'); }
int vltrns_lc_or_cl(TRNMcontext *ctx, void *l) { return binary_op(ctx, l, K_OR, 'c', 'k'); }
int vltrns_lc_or_cc(TRNMcontext *ctx, void *l) { return binary_op(ctx, l, K_OR, 'c', 'c'); }
int vltrns_lc_impl_ll(TRNMcontext *ctx, void *l) { return binary_op(ctx, l, K_IMPL, 'k', 'k'); }
int vltrns_lc_impl_cl(TRNMcontext *ctx, void *l) { return binary_op(ctx, l, K_IMPL, 'c', 'k'); }
int vltrns_lc_impl_lc(TRNMcontext *ctx, void *l) { return binary_op(ctx, l, K_IMPL, 'k', 'c'); }
int vltrns_lc_impl_cc(TRNMcontext *ctx, void *l) { return binary_op(ctx, l, K_IMPL, 'c', 'c'); }
int vltrns_lc_xor_ll(TRNMcontext *ctx, void *l) { return binary_op(ctx, l, K_XOR, 'k', 'k'); }
int vltrns_lc_xor_cl(TRNMcontext *ctx, void *l) { return binary_op(ctx, l, K_XOR, 'c', 'k'); }
int vltrns_lc_xor_lc(TRNMcontext *ctx, void *l) { return binary_op(ctx, l, K_XOR, 'k', 'c'); }
int vltrns_lc_xor_cc(TRNMcontext *ctx, void *l) { return binary_op(ctx, l, K_XOR, 'c', 'c'); }

static int not_op(TRNMcontext *ctx, void *libctx, char form)
{
    trnsctx *tc = (trnsctx *)libctx;
    void *v = TRNM_POP_REF(ctx);
    int ok = 1;
    lccell *a = operand(ctx, tc, form, v, &ok);
    lccell *r = ok ? negate(ctx, tc, a) : nullptr;
    TRNM_PUSH_REF(ctx, r);
    return r ? TRNM_RT_OK : TRNM_RT_ERROR;
}

int vltrns_lc_not_l(TRNMcontext *ctx, void *l) { return not_op(ctx, l, 'k'); }
int vltrns_lc_not_c(TRNMcontext *ctx, void *l) { return not_op(ctx, l, 'c'); }

int vltrns_lc_indicator(TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    int sense = TRNM_POP_INT(ctx);
    TRNMmpvar v = TRNM_POP_REF(ctx);
    TRNMlinctr c = TRNM_POP_REF(ctx);
    lccell *o = nullptr;
    int st = TRNM_RT_ERROR;
    if (sense != 1 && sense != -1) {
        badparam(ctx, "indicator");
    } else if (!v || !c) {
        nullref(ctx);
    } else {
        int t = ctr_code(c);
        if (t != 1 && t != 2) {
            vltrns_error(ctx, TRNSMSG_INVALID_LINEAR_CONSTRAINT);
        } else if ((o = new_object(ctx, tc)) != nullptr) {
            lccell *n = new_node(ctx, tc, sense > 0 ? K_IND1 : K_IND0);
            TRNMlinctr copy = n ? private_copy(ctx, c) : nullptr;
            if (copy) {
                n->a = addref(ctx, TRNM_TYP_MPVAR, v);
                n->b = copy;
                o->a = n;
                st = TRNM_RT_OK;
            } else {
                if (n)
                    cell_free(tc, n);
                cell_free(tc, o);
                o = nullptr;
            }
        }
    }
    TRNM_PUSH_REF(ctx, o);
    return st;
}

int vltrns_lc_sethidden(TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    lccell *o = (lccell *)TRNM_POP_REF(ctx);
    int hide = TRNM_POP_INT(ctx);
    if (!o)
        return TRNM_RT_OK;
    if (!is_object(o)) {
        badparam(ctx, "sethidden");
        return TRNM_RT_ERROR;
    }
    trnsprob *rec = current(ctx, tc);
    if (hide) {
        if (o->w0 & LC_HIDDEN)
            return TRNM_RT_OK;
        o->w0 |= LC_HIDDEN;
        if ((o->w0 & LC_STATED) && rec)
            rec->logctrs_changed = 1;
    } else {
        if (!(o->w0 & LC_HIDDEN))
            return TRNM_RT_OK;
        o->w0 &= ~LC_HIDDEN;
        if (rec)
            state(rec, o);
    }
    return TRNM_RT_OK;
}

int vltrns_lc_ishidden(TRNMcontext *ctx, void *)
{
    lccell *o = (lccell *)TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, !o || (is_object(o) && (o->w0 & LC_HIDDEN)) ? 1 : 0);
    return TRNM_RT_OK;
}

/* The kind of a node, or of an object's root: 0 for an empty object. */
int vltrns_lc_gettype(TRNMcontext *ctx, void *)
{
    lccell *o = (lccell *)TRNM_POP_REF(ctx);
    if (!o) {
        nullref(ctx);
        TRNM_PUSH_INT(ctx, 0);
        return TRNM_RT_ERROR;
    }
    lccell *n = as_node(o);
    TRNM_PUSH_INT(ctx, n ? kind_of(n) : 0);
    return TRNM_RT_OK;
}

/* A node (or an object's root) of a kind in lo..hi, else the message
 * named what. */
static lccell *node_arg(TRNMcontext *ctx, const char *what, int lo, int hi)
{
    lccell *n = (lccell *)TRNM_POP_REF(ctx);
    if (is_object(n) && !n->a) {
        badparam(ctx, what);
        return nullptr;
    }
    n = n ? as_node(n) : nullptr;
    if (!n) {
        nullref(ctx);
        return nullptr;
    }
    int k = kind_of(n);
    if (k < lo || k > hi) {
        badparam(ctx, what);
        return nullptr;
    }
    return n;
}

int vltrns_lc_gety(TRNMcontext *ctx, void *)
{
    lccell *n = node_arg(ctx, "gety", K_LIN, K_IMPL);
    if (n && !n->a)
        n->a = vltrns_ni->vlnewobj(ctx, TRNM_TYP_MPVAR, nullptr);
    /* borrowed: the node keeps the variable (the compiler takes no count
     * of a variable a module function returns) */
    TRNM_PUSH_REF(ctx, n ? n->a : nullptr);
    return n && n->a ? TRNM_RT_OK : TRNM_RT_ERROR;
}

int vltrns_lc_getlct(TRNMcontext *ctx, void *)
{
    lccell *n = node_arg(ctx, "getlct", K_LIN, K_LIN);
    if (n && !n->b)
        nullref(ctx);
    TRNM_PUSH_REF(ctx, n ? n->b : nullptr);  /* borrowed, as for gety */
    return n && n->b ? TRNM_RT_OK : TRNM_RT_ERROR;
}

static int child(TRNMcontext *ctx, const char *what, int lo, bool right)
{
    lccell *n = node_arg(ctx, what, lo, K_IMPL);
    void *c = n ? (right ? n->c : n->b) : nullptr;
    if (n && !c)
        nullref(ctx);
    TRNM_PUSH_REF(ctx, c);
    return c ? TRNM_RT_OK : TRNM_RT_ERROR;
}

int vltrns_lc_getleft(TRNMcontext *ctx, void *) { return child(ctx, "getleft", K_NOT, false); }
int vltrns_lc_getright(TRNMcontext *ctx, void *) { return child(ctx, "getright", K_AND, true); }

/* Adds a row entry to the object under expansion. */
static int add_row(TRNMcontext *ctx, trnsctx *tc, int sense, TRNMmpvar v, TRNMlinctr c)
{
    if (sense < -1 || sense > 1) {
        badparam(ctx, "addindic");
        return TRNM_RT_ERROR;
    }
    trnsprob *rec = current(ctx, tc);
    if (!c || (sense != 0 && !v) || !rec || !rec->postctr) {
        nullref(ctx);
        return TRNM_RT_ERROR;
    }
    int t = ctr_code(c);
    if (t == 0 || (sense != 0 && t != 1 && t != 2) || (sense == 0 && v)) {
        badparam(ctx, "addindic");
        return TRNM_RT_ERROR;
    }
    /* the row is a copy attached to the problem: a constraint made for
     * the call is not part of the problem by itself */
    TRNMlinctr copy = private_copy(ctx, c);
    lccell *r = copy ? cell_alloc(ctx, tc) : nullptr;
    if (!r) {
        delref(ctx, TRNM_TYP_LINCTR, copy);
        return TRNM_RT_ERROR;
    }
    r->w0 = (uint32_t)sense;
    r->a = addref(ctx, TRNM_TYP_MPVAR, v);
    r->b = copy;
    vltrns_ni->vlsethidden(ctx, copy, 0);
    r->c = rec->postctr->b;
    rec->postctr->b = r;
    rec->nindrows++;
    return TRNM_RT_OK;
}

int vltrns_lc_addctr(TRNMcontext *ctx, void *libctx)
{
    TRNMlinctr c = TRNM_POP_REF(ctx);
    return add_row(ctx, (trnsctx *)libctx, 0, nullptr, c);
}

int vltrns_lc_addindic(TRNMcontext *ctx, void *libctx)
{
    int sense = TRNM_POP_INT(ctx);
    TRNMmpvar v = TRNM_POP_REF(ctx);
    TRNMlinctr c = TRNM_POP_REF(ctx);
    return add_row(ctx, (trnsctx *)libctx, sense, v, c);
}

/* ---- Expansion before a load ------------------------------------------------------------- */

/* The model's procedure trns_post: one parameter, no result. */
static TRNMproc find_post(TRNMcontext *ctx)
{
    void *entry = nullptr;
    int t = vltrns_ni->vlfindident(ctx, "trns_post", &entry);
    if ((t & IDENT_KINDMASK) != IDENT_SUBROUTINE)
        return nullptr;
    for (TRNMproc p = entry; p; p = vltrns_ni->TRNMgetnextproc(p)) {
        const char *sig = nullptr;
        int nbpar = 0, type = 0;
        if (vltrns_ni->TRNMgetprocinfo(p, &sig, &nbpar, &type) == 0 && nbpar == 1 &&
            type == TRNM_TYP_NOT)
            return p;
    }
    return nullptr;
}

/* Hides the generated rows of every stated object again. */
void vltrns_hidelogrows(TRNMcontext *ctx, trnsprob *rec)
{
    if (rec->nindrows > 0)
        rec->nindrows = -rec->nindrows;
    for (lccell *o = rec->logctrs; o; o = (lccell *)o->c)
        for (lccell *r = (lccell *)o->b; r; r = (lccell *)r->c)
            if (r->b)
                vltrns_ni->vlsethidden(ctx, r->b, 1);
}

static int expand_object(TRNMcontext *ctx, trnsctx *tc, trnsprob *rec, lccell *o)
{
    lccell *root = (lccell *)o->a;
    int k = kind_of(root);
    if (k == K_IND0 || k == K_IND1) {
        lccell *r = cell_alloc(ctx, tc);
        if (!r)
            return 11;
        r->w0 = (uint32_t)(k == K_IND1 ? 1 : -1);
        r->a = addref(ctx, TRNM_TYP_MPVAR, root->a);
        r->b = addref(ctx, TRNM_TYP_LINCTR, root->b);
        if (r->b)
            vltrns_ni->vlsethidden(ctx, r->b, 0);
        o->b = r;
        rec->nindrows++;
        return 0;
    }
    TRNMproc post = find_post(ctx);
    if (!post) {
        vltrns_error(ctx, TRNSMSG_PACKAGE_IS_REQUIRED, "auxpak");
        return 1;
    }
    TRNMcell cell;
    cell.p = root;
    rec->postctr = o;
    int st = vltrns_ni->vlcallproc(ctx, post, &cell);
    rec->postctr = nullptr;
    return st;
}

/* Indicator variables of objects with exactly one indicator row. */
static void indicator_vars(trnsprob *rec, std::vector<TRNMmpvar> *vars)
{
    for (lccell *o = rec->logctrs; o; o = (lccell *)o->c) {
        if (o->w0 & LC_HIDDEN)
            continue;
        lccell *r = (lccell *)o->b;
        if (r && !r->c && (int32_t)r->w0 != 0 && r->a)
            vars->push_back(r->a);
    }
}

/* Merges the indicator variables into *list (zero-terminated, ascending
 * by reference); *owned says whether *list is the caller's to release. */
static int merge_columns(TRNMcontext *ctx, trnsprob *rec, TRNMmpvar **list, int *owned)
{
    std::vector<TRNMmpvar> vars;
    indicator_vars(rec, &vars);
    if (vars.empty())
        return 0;
    std::vector<TRNMmpvar> all(vars);
    for (TRNMmpvar *p = *list; p && *p; ++p)
        all.push_back(*p);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    TRNMmpvar *merged = (TRNMmpvar *)malloc((all.size() + 1) * sizeof(TRNMmpvar));
    if (!merged) {
        nomem(ctx);
        return 2;
    }
    std::copy(all.begin(), all.end(), merged);
    merged[all.size()] = nullptr;
    if (*owned)
        free(*list);
    *list = merged;
    *owned = 1;
    return 0;
}

int vltrns_postlogctrs(TRNMcontext *ctx, trnsctx *tc, trnsprob *rec, TRNMmpvar **list, int *owned)
{
    rec->nindrows = 0;
    int result = 0;
    lccell **link = &rec->logctrs;
    while (*link) {
        lccell *o = *link;
        if ((o->w0 & LC_COUNT) == 1 && (!o->a || (o->w0 & LC_HIDDEN))) {
            *link = (lccell *)o->c;
            release_object(ctx, tc, o);
            continue;
        }
        link = (lccell **)&o->c;
        if ((o->w0 & LC_HIDDEN) || !o->a)
            continue;
        if (o->b) {
            for (lccell *r = (lccell *)o->b; r; r = (lccell *)r->c) {
                if (r->b)
                    vltrns_ni->vlsethidden(ctx, r->b, 0);
                rec->nindrows++;
            }
            continue;
        }
        result = expand_object(ctx, tc, rec, o);
        if (result) {
            release_rows(ctx, tc, o);
            break;
        }
    }
    if (result) {
        if (rec->nindrows > 0)
            vltrns_hidelogrows(ctx, rec);
    } else if (rec->nindrows > 0) {
        result = merge_columns(ctx, rec, list, owned);
    }
    rec->logctrs_changed = result;
    return result;
}

typedef std::unordered_map<const void *, std::string> lcnames;
static std::string object_name(TRNMcontext *ctx, const lcnames &names, lccell *o);
static lcnames entity_names(TRNMcontext *ctx);

/* Whether column col of the loaded problem may be an indicator's variable,
 * by the optimizer's rule: binary, or integer within 0 and 1. */
static bool binary_column(TRNSprob prob, int col)
{
    char type = 0;
    double lb = 0, ub = 0;
    if (TRNSgetcoltype(prob, &type, col, col) || TRNSgetlb(prob, &lb, col, col) ||
        TRNSgetub(prob, &ub, col, col))
        return true; /* the optimizer's own check then reports */
    return type == 'B' || (type == 'I' && lb > -1 + 1e-9 && ub < 2 - 1e-9);
}

/* The optimizer refuses an indicator whose variable is not binary by its
 * row and column numbers; the model hears it by its own names first: the
 * constraint's and the variable's. 0, or -1 once it was said. */
static int refuse_nonbinary(TRNMcontext *ctx, trnsprob *rec, const std::vector<int> &cols,
                            const std::vector<lccell *> &objects)
{
    for (size_t k = 0; k < cols.size(); ++k) {
        if (binary_column(rec->activeprob, cols[k]))
            continue;
        std::string name = object_name(ctx, entity_names(ctx), objects[k]);
        vltrns_error(ctx, TRNSMSG_INDICATOR_NOT_BINARY, name.c_str(),
                     vltrns_matrix_name(ctx, 0, cols[k]));
        return -1;
    }
    return 0;
}

/* Indicator rows of the load: row, column and sense of every generated
 * row with a sense; 0 or the optimizer's refusal. */
int vltrns_loadindicators(TRNMcontext *ctx, trnsprob *rec)
{
    /* negative: the rows are hidden again and this load only changed the
     * objective, so the optimizer keeps the indicators it was given */
    if (rec->nindrows <= 0)
        return 0;
    std::vector<int> rows, cols, senses;
    std::vector<lccell *> objects;
    int skipped = 0, ncols = vltrns_intattr(rec->activeprob, ATT_ORIGCOLS);
    int nrows = vltrns_intattr(rec->activeprob, ATT_ORIGROWS);
    for (lccell *o = rec->logctrs; o; o = (lccell *)o->c)
        for (lccell *r = (lccell *)o->b; r; r = (lccell *)r->c) {
            int sense = (int32_t)r->w0;
            if (sense == 0)
                continue;
            int row = r->b ? vltrns_ni->vlgetctrrow(ctx, r->b) : -1;
            int col = r->a ? vltrns_ni->vlgetvarcol(ctx, r->a) : -1;
            if (row >= 0)
                row += vltrns_rowoffset(rec);
            if (row < 0 || col < 0 || row >= nrows || col >= ncols) {
                ++skipped;
                continue;
            }
            rows.push_back(row);
            cols.push_back(col);
            senses.push_back(sense);
            objects.push_back(o);
        }
    if (skipped)
        vltrns_error_raw(ctx,
                         TRNSMSG_INDICATOR_S_IGNORED,
                         skipped);
    if (rows.empty())
        return 0;
    if (refuse_nonbinary(ctx, rec, cols, objects))
        return -1;
    return TRNSsetindicators(rec->activeprob, (int)rows.size(), rows.data(), cols.data(),
                             senses.data());
}

/* ---- exportprob ---------------------------------------------------------------------- */

/* The rows of the stated objects enter the file's matrix as for a load
 * (same rows, same extra columns, so the numbering the optimizer holds is
 * met again). The files have no form for an indicator row: an object that
 * needs one is left out whole, with a message, since its other rows mean
 * nothing without it. */
static int export_begin(TRNMcontext *ctx, void *libctx, void ***extra, int *owned)
{
    trnsctx *tc = (trnsctx *)libctx;
    trnsprob *rec = tc ? current(ctx, tc) : nullptr;
    if (!rec || !rec->logctrs)
        return 0;
    return vltrns_postlogctrs(ctx, tc, rec, (TRNMmpvar **)extra, owned) ? 1 : 0;
}

static int name_of_object(TRNMcontext *, void *user, int, void *obj, const char *name)
{
    if (obj && name)
        ((lcnames *)user)->emplace(obj, name); /* the first name an object gets stays */
    return 0;
}

/* The model's names of its logctr entities, in one visit. */
static lcnames entity_names(TRNMcontext *ctx)
{
    lcnames names;
    int type = vltrns_ni->vlfindtypecode(ctx, "logctr");
    if (type >= 0) {
        TRNMscanhandler handler = name_of_object;
        void *user = &names;
        vltrns_ni->vlscanentities(ctx, 1, &type, nullptr, &handler, &user);
    }
    return names;
}

/* The model's name of the object, else the name its first row would have. */
static std::string object_name(TRNMcontext *ctx, const lcnames &names, lccell *o)
{
    auto it = names.find(o);
    if (it != names.end())
        return it->second;
    lccell *r = (lccell *)o->b;
    int row = r && r->b ? vltrns_ni->vlgetctrrow(ctx, r->b) : -1;
    const char *rn = row >= 0 ? vltrns_matrix_name(ctx, 1, row) : "";
    return std::string("unnamed, row ") + (*rn ? rn : "?");
}

static bool has_indicator_row(const lccell *o)
{
    for (const lccell *r = (const lccell *)o->b; r; r = (const lccell *)r->c)
        if ((int32_t)r->w0 != 0)
            return true;
    return false;
}

static void export_ready(TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    trnsprob *rec = tc ? current(ctx, tc) : nullptr;
    lcnames names;
    bool named = false;
    for (lccell *o = rec ? rec->logctrs : nullptr; o; o = (lccell *)o->c) {
        if ((o->w0 & LC_HIDDEN) || !o->a || !has_indicator_row(o))
            continue;
        if (!named) {
            names = entity_names(ctx);
            named = true;
        }
        int k = kind_of((lccell *)o->a);
        std::string name = object_name(ctx, names, o);
        vltrns_error(ctx, TRNSMSG_LEFT_OUT_OF_EXPORT,
                     k == K_IND0 || k == K_IND1 ? "indicator constraint" : "logical constraint",
                     name.c_str());
        for (lccell *r = (lccell *)o->b; r; r = (lccell *)r->c)
            if (r->b)
                vltrns_ni->vlsethidden(ctx, r->b, 1);
    }
}

static void export_end(TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    trnsprob *rec = tc ? current(ctx, tc) : nullptr;
    if (rec && rec->logctrs)
        vltrns_hidelogrows(ctx, rec);
}

const TRNMexportext vltrns_exportext = {export_begin, export_ready, export_end, nullptr};

/* Problem reset: every stated object leaves the record's list. */
/* The logical constraints of s stated anew in d (a problem copy), after
 * d's own and in s's order: each a new object holding a deep copy of the
 * expression, hidden when its source is (a hidden constraint is no part
 * of the problem copied), with d the current record meanwhile so that
 * the private copies of its rows are d's. One without expression, or
 * whose expression cannot be copied (after the copy's message), is left
 * out. 0, or 1 after the message when no cell is left (the copies made so
 * far stay stated). */
int vltrns_copylogctrs(TRNMcontext *ctx, trnsprob *d, const trnsprob *s)
{
    trnsctx *tc = d->owner;
    std::vector<const lccell *> newest_first;
    for (const lccell *o = s->logctrs; o; o = (const lccell *)o->c)
        newest_first.push_back(o);
    void **slot = ctx && tc->probslot >= 0 && ctx->curprobs ? &ctx->curprobs[tc->probslot] : nullptr;
    void *was = slot ? *slot : nullptr;
    if (slot)
        *slot = d;
    int rc = 0;
    for (auto it = newest_first.rbegin(); it != newest_first.rend(); ++it) {
        const lccell *src = *it;
        if (!src->a)
            continue;
        lccell *o = new_object(ctx, tc);
        if (!o) {
            nomem(ctx);
            rc = 1;
            break;
        }
        o->a = dup_checked(ctx, tc, (const lccell *)src->a);
        if (o->a) {
            o->w0 |= src->w0 & LC_HIDDEN;
            state(d, o);
        }
        unref(ctx, tc, o);
    }
    if (slot)
        *slot = was;
    return rc;
}

void vltrns_detachlogctrs(TRNMcontext *ctx, trnsprob *rec)
{
    trnsctx *tc = rec->owner;
    while (rec->logctrs) {
        lccell *o = rec->logctrs;
        rec->logctrs = (lccell *)o->c;
        o->c = nullptr;
        release_rows(ctx, tc, o);
        o->w0 &= ~LC_STATED;
        if ((o->w0 & LC_COUNT) < 2)
            release_object(ctx, tc, o);
        else
            o->w0--;
    }
    rec->nindrows = 0;
    rec->logctrs_changed = 0;
}
