/*
 * Solution values of whole arrays: `getsol(x)' where x is an array of
 * decision variables (or of constraints) stands for an array of reals over
 * x's own index sets that holds the solution value of each existing entry
 * of x, as `evaluation of getsol(x)' in an initialisations block writes
 * it. The array is made with built-in 14 from x's index sets (dense when x
 * was declared dense), filled by walking x's existing entries with the
 * runtime's entry iteration (118, 119): each entry's tuple of positions
 * reads x's element (18), whose value (84 for a variable, 89 for a
 * constraint) is stored at the same positions of the new array (16). The
 * caller owns the new array and releases it (built-in 15).
 */
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

enum {
    BI_NEWARR = 14, BI_ARRREF = 16, BI_ARRGET8 = 18, BI_ARRSET = 19, BI_GETSOL = 84,
    BI_GETLINVAL = 89, BI_FIRSTENT = 118, BI_NEXTENT = 119
};

#define ARR_TREEBITS 0x20000

const vcsym *vc_solarray_of(vcgen *g, const vf_node *e)
{
    if (!e || e->kind != N_CALL || e->nkids != 2 || !e->kids[0] || e->kids[0]->kind != N_IDENT ||
        strcmp(e->kids[0]->text, "getsol") != 0 || vc_lookup(g, "getsol"))
        return nullptr;
    const vf_node *a = e->kids[1];
    const vcsym *s = a && a->kind == N_IDENT ? vc_lookup(g, a->text) : nullptr;
    if (!s || (s->kind != SK_GLOBAL && s->kind != SK_LOCAL) || !vc_isarr(s->type) ||
        !vc_islinobj(vc_elemtype(s->type)) || s->dims.empty())
        return nullptr;
    return s;
}

/* a's index sets are all known when the model is compiled (constant
 * sets, ranges with constant bounds) and a is not dynamic: the array of
 * its values is dense too. */
static int dense_like(vcgen *g, const vcsym *a)
{
    if (!a->arrword || (a->arrword & ARR_TREEBITS) || a->dimsrc.size() != a->dims.size())
        return 0;
    for (const vf_node *e : a->dimsrc) {
        vcconst lo, hi;
        if (e && e->kind == N_IDENT) {
            const vcsym *s = vc_lookup(g, e->text);
            if (!s || !s->readonly || s->isparam || !vc_isset(s->type))
                return 0;
        } else if (!e || e->kind != N_BINOP || strcmp(e->text, "..") != 0 || e->nkids != 2 ||
                   !vc_fold(g, e->kids[0], &lo) || !vc_fold(g, e->kids[1], &hi)) {
            return 0;
        }
    }
    return 1;
}

/* The positions of the current tuple, the last dimension first. */
static void push_positions(vcgen *g, const std::vector<int> &tuple)
{
    for (size_t k = tuple.size(); k-- > 0;)
        vc_pushslot(g, VT_INT, tuple[k]);
}

/* The operands of the entry iteration: the tuple slots' addresses, the
 * last dimension first, then the array. */
static void push_walk(vcgen *g, const vcsym *a, const std::vector<int> &tuple)
{
    for (size_t k = tuple.size(); k-- > 0;)
        vc_op(g, VLOP_LOCADDR, tuple[k]);
    vc_pushsym(g, a);
}

int vc_solarray(vcgen *g, const vcsym *a, const vf_node *at)
{
    int n = (int)a->dims.size();
    int result = vc_newslot(g, at);
    /* the new array over a's index sets: set_{n-1} ... set_0, n, type word */
    for (int k = n - 1; k >= 0; k--) {
        vc_opimm(g, VLOP_PUSHI, k);
        vc_pushsym(g, a);
        vc_op(g, VLOP_BUILTIN, BI_ARRSET);
    }
    int dense = dense_like(g, a);
    vc_opimm(g, VLOP_PUSHI, n);
    vc_opimm(g, VLOP_PUSHI, VT_REAL | (dense ? 0 : ARR_TREEBITS));
    vc_op(g, VLOP_BUILTIN, BI_NEWARR);
    vc_popslot(g, VT_ARRAYOF(VT_REAL), result);
    /* every existing entry of a */
    int mark = vc_slotmark(g);
    std::vector<int> tuple;
    for (int k = 0; k < n; k++)
        tuple.push_back(vc_newslot(g, at));
    int top = vc_label(g), done = vc_label(g);
    push_walk(g, a, tuple);
    vc_op(g, VLOP_BUILTIN, BI_FIRSTENT);
    vc_jump(g, VLOP_JNZ, done);
    vc_place(g, top);
    push_positions(g, tuple);
    vc_pushsym(g, a);
    vc_op(g, VLOP_BUILTIN, BI_ARRGET8);
    vc_op(g, VLOP_BUILTIN, vc_elemtype(a->type) == VT_MPVAR ? BI_GETSOL : BI_GETLINVAL);
    push_positions(g, tuple);
    vc_pushslot(g, VT_ARRAYOF(VT_REAL), result);
    vc_op(g, VLOP_BUILTIN, BI_ARRREF);
    vc_op(g, VLOP_STORED);
    push_walk(g, a, tuple);
    vc_op(g, VLOP_BUILTIN, BI_NEXTENT);
    vc_jump(g, VLOP_JZ, top);
    vc_place(g, done);
    vc_slotrelease(g, mark);
    return result;
}
