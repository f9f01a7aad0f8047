/*
 * The evaluation structure a solver module asks for: the classification
 * of the stated constraints and of the objective (constant, linear,
 * quadratic, nonlinear) with the annotation of every node by its offset
 * in the evaluation workspace, the variable index, the runtime's matrix
 * generation with this module's solver operations, and the loader that
 * completes the structure from the runtime's matrix description: module
 * rows first (nonlinear, quadratic, linear), then the runtime's rows, in
 * a row-wise form for the evaluators and a column-wise form for loading.
 */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <new>
#include <set>

#include "vlmatrix.h"
#include "vlnl.h"

// Null when no matrix interface was obtained; nl_buildeval tests it first and returns -1, and the
// later uses in this file rely on that test.
#define MX ((const vlmatrixif *)vlnl_mxif)

namespace {

/* The records kept for the module rows of the structure being built. */
struct buildrows {
    // In the final row order, nonlinear, then quadratic, then linear, as classify_rows rebuilt the
    // problem's list. The index here becomes the row number of the structure.
    std::vector<nlctr *> rows;
};

// Hands the row list from nl_buildeval to load, since the runtime's call between them carries no
// place for it. It is set just around that call and null otherwise, and load refuses to run when
// it is null. Being thread-local, it keeps builds on different threads apart.
thread_local buildrows *pending;

// Number of workspace doubles a node takes. A negation needs none, and without derivatives a unary
// node needs 1 and a binary node 2. With derivatives abs takes 1, exp 2 and the remaining unary
// kinds 3, while a product takes 4, a quotient 6 and the other binary kinds 7.
int reserve(const nlnode *n, bool deriv)
{
    int k = nk(n);
    if (k == NK_NEG)
        return 0;
    if (nshape(n) == NS_UNARY) {
        if (!deriv)
            return 1;
        return k == NK_ABS ? 1 : k == NK_EXP ? 2 : 3;
    }
    if (!deriv)
        return 2;
    return k == NK_PROD ? 4 : k == NK_QUOT ? 6 : 7;
}

// Gives the node the current offset and moves the cursor past its share. The cursor restarts at 0
// for each row and for the objective, so wslen keeps the largest need rather than the sum. With
// derivatives, exp(x)*y puts the product at 0 and exp at 4, and raises wslen to at least 6.
void annotate(nlbuild *st, nlnode *n)
{
    uint32_t off = (uint32_t)st->curoff;
    // The low 8 bits hold kind and shape and must survive. The offset has the 24 bits above them,
    // which is why fill_state rejects an overlong workspace.
    n->kw = (n->kw & 0xffu) | (off << 8);
    st->curoff += reserve(n, st->deriv != 0);
    if (st->curoff > st->wslen)
        st->wslen = st->curoff;
}

int var_class(TRNMcontext *ctx, nlbuild *st, void *var, uint32_t mode, int row)
{
    return nl_regvar(ctx, st, var, mode, row) ? 31 : 1;
}

} // namespace

// Finds the variable in its hash bucket or adds it at the head of the chain, and keeps the usage
// counts up to date. Returns 0, or 1 after a failure that also sets nvars to -1, the mark later
// steps test.
int nl_regvar(TRNMcontext *ctx, nlbuild *st, void *var, uint32_t mode, int row)
{
    // There is no index after a failed start_state or after free_index, so a late registration
    // ends as an error instead of touching freed buckets.
    if (!st->index) {
        st->nvars = -1;
        return 1;
    }
    nlvarentry **head = &st->index[vlnl_varbucket(var)];
    nlvarentry *e = *head;
    while (e && e->var != var)
        e = e->next;
    if (!e) {
        e = (nlvarentry *)malloc(sizeof *e);
        if (!e) {
            vlnl_msg(ctx, NLMSG_NOMEM);
            st->nvars = -1;
            return 1;
        }
        *e = nlvarentry{var, row, (mode & 0x40) ? 1 : 0, mode, *head};
        *head = e;
        // A kept variable is registered with mode 0 and row -1, so it counts as a variable but in
        // no row and not in the objective.
        st->nvars++;
        if (mode & 0x20)
            st->nobjvars++;
        return 0;
    }
    // Repeats inside one row count once. A variable met in rows 0, 0 and 2 ends with nlrows 2.
    // This relies on each row being classified completely before the next one starts.
    if (e->lastrow != row) {
        e->lastrow = row;
        if (mode & 0x40)
            e->nlrows++;
        else if (mode & 0x20)
            st->nobjvars++;
    }
    // Modes accumulate, so the entry tells every kind of place where the variable was met,
    // whichever came first.
    e->mode |= mode;
    return 0;
}

// Returns a bit set: 0 constant, 1 linear, 2 quadratic, 4 nonlinear, with 8 added when a token is
// involved; 31 is an error. On the way it registers the variables and gives the operator nodes
// their workspace offsets. Mode 0x40 stands for a constraint and 0x20 for the objective.
int nl_classify(TRNMcontext *ctx, nlbuild *st, nlnode *t, uint32_t mode, int row)
{
    if (!t)
        return 0;
    int kind = nk(t);
    // Mode for operands of an operator: 0x80 says the variable sits inside one, and 0x100 is added
    // when that happens in a constraint.
    uint32_t inner = mode | 0x80 | ((mode & 0x40) ? 0x100 : 0);
    switch (kind) {
    case NK_CONST: return 0;
    case NK_VAR: return var_class(ctx, st, t->var, mode, row);
    case NK_TOKEN: {
        vlnl_token *tok = (vlnl_token *)t->p.tentry;
        // A token that cannot classify itself is taken as nonlinear, and no variable is registered
        // for it here.
        if (!tok || !tok->ops || !tok->ops->classify)
            return 4 | 8;
        int r = tok->ops->classify(ctx, tok->id, st, tok->ops->data, t->p.tdata,
                                   (int)(mode | ((mode & 0x40) ? 0x500 : 0x280)), row);
        // The error value has the token bit set already and must be passed on unchanged, as
        // callers compare it with 31.
        return r == 31 ? 31 : r | 8;
    }
    case NK_NEG: return nl_classify(ctx, st, t->a, mode, row);
    case NK_SUM: {
        int r = 0;
        // A sum is chained through its second operand, so the loop walks the chain instead of
        // recursing once for each term. After it, t is the last operand, which is not a sum
        // itself. Classes are joined by or: x + y*z gives 1 | 2 = 3, still quadratic.
        for (; t && nk(t) == NK_SUM; t = t->p.b) {
            int a = nl_classify(ctx, st, t->a, mode, row);
            if (a == 31)
                return 31;
            r |= a;
        }
        int b = nl_classify(ctx, st, t, mode, row);
        return b == 31 ? 31 : r | b;
    }
    case NK_LIST: {
        int r = 0;
        for (nlcell *k = t->first; k; k = k->next) {
            int a = nl_classify(ctx, st, k->e, mode, row);
            if (a == 31)
                return 31;
            r |= a;
        }
        return r;
    }
    default: break;
    }
    if (nshape(t) == NS_UNARY) {
        // The node takes its offset before its operand is visited, so a parent stands ahead of its
        // operands in the workspace.
        annotate(st, t);
        int a = nl_classify(ctx, st, t->a, inner, row);
        if (a == 31)
            return 31;
        // The square of a linear operand is quadratic: (x+1)^2 gives 1 | 2 = 3. The token bit is
        // masked for the test but stays in the result, which then is 8 or more and ends up with
        // the nonlinear rows.
        if (kind == NK_POWC && t->d == 2.0 && (a & ~8) <= 1)
            return a | 2;
        return a | 4;
    }
    if (nshape(t) != NS_BINARY) {
        vlnl_msg(ctx, NLMSG_INTERNAL, "countvars");
        return 31;
    }
    annotate(st, t);
    if (kind == NK_QUOT) {
        // The denominator goes first because its class decides the mode of the numerator. In x/2
        // the denominator is constant, so the numerator keeps the outer mode and the quotient
        // keeps the numerator's class 1. In 2/x the result has bit 4.
        int b = nl_classify(ctx, st, t->p.b, inner, row);
        if (b == 31)
            return 31;
        int a = nl_classify(ctx, st, t->a, (b & ~8) ? inner : mode, row);
        if (a == 31)
            return 31;
        return (b & ~8) ? a | 4 | (b & 8) : a | (b & 8);
    }
    if (kind == NK_PROD) {
        int a = nl_classify(ctx, st, t->a, inner, row);
        if (a == 31)
            return 31;
        int b = nl_classify(ctx, st, t->p.b, inner, row);
        if (b == 31)
            return 31;
        // Token bits are set aside so that the comparisons below see the pure class, and are put
        // back in each result.
        int tok = (a | b) & 8;
        a &= ~8;
        b &= ~8;
        // A constant factor leaves the other class as it is, so 3*x stays 1. Two linear factors
        // make 2, and a quadratic factor times a constant stays 2. Higher products get bit 4:
        // x*y^2 has classes 1 and 3 and gives 7.
        if (a == 0)
            return b | tok;
        if (a == 1)
            return (b == 1 ? 2 : b == 0 ? 1 : b | 4) | tok;
        if (!(a & 4) && (a & 2))
            return (b == 0 ? 2 : b | 4) | tok;
        return b | 4 | tok;
    }
    // The binary operators left over count as nonlinear whatever their operands are, even two
    // constants.
    int a = nl_classify(ctx, st, t->a, inner, row);
    if (a == 31)
        return 31;
    int b = nl_classify(ctx, st, t->p.b, inner, row);
    if (b == 31)
        return 31;
    return a | b | 4;
}

/* ---- Building ------------------------------------------------------------------------------ */

static bool start_state(TRNMcontext *ctx, nlbuild *st, int flags)
{
    // Clears without freeing, so a state that still owns an index or a variable array must go
    // through nl_freevarindex first.
    memset(st, 0, sizeof *st);
    st->deriv = flags & VLNL_BF_DERIVS;
    st->index = (nlvarentry **)calloc(VLNL_VARBUCKETS, sizeof(nlvarentry *));
    if (!st->index) {
        vlnl_msg(ctx, NLMSG_NOMEM);
        // The value -1 marks the whole state as failed; classify_rows, classify_objective and load
        // test for a negative count.
        st->nvars = -1;
        return false;
    }
    return true;
}

/* Frees the entries and the buckets of the index. */
static void free_index(nlbuild *st)
{
    if (!st->index)
        return;
    for (int b = 0; b < VLNL_VARBUCKETS; b++)
        for (nlvarentry *e = st->index[b], *n; e; e = n) {
            // The successor is read before the entry is freed.
            n = e->next;
            free(e);
        }
    free(st->index);
    st->index = nullptr;
}

// Frees what the state owns but not the state itself. The clearing at the end allows a second call
// on the same state; st must not be null.
void nl_freevarindex(TRNMcontext *, nlbuild *st)
{
    free_index(st);
    free(st->vars);
    memset(st, 0, sizeof *st);
}

/* Classifies the current problem's constraints into st, reorders the
 * problem's list (nonlinear, quadratic, linear) and fills rows with the
 * kept records in that order; 31 after an error. */
static int classify_rows(TRNMcontext *ctx, vlnl_ctx *c, nlbuild *st, std::vector<nlctr *> *rows)
{
    nlprob *p = nl_curprob(ctx, c);
    if (!p)
        return 0;
    std::vector<nlcell *> nl, quad, lin;
    // The link points at the pointer that leads to the current cell, so a cell can be taken out
    // without a special case for the head of the list.
    nlcell **link = &p->ctrs;
    while (*link) {
        nlcell *k = *link;
        nlctr *r = (nlctr *)k->e;
        // Clears the changed mark and the class bits; the class is set anew below. With the
        // changed mark gone, reusable can accept this structure later.
        r->flags &= ~0xf00u;
        // Hidden records and expressions without a constraint type leave the problem for good. The
        // cell is unlinked before it is freed, and the record's stated bit and problem index are
        // cleared before the release, which may end the record.
        if ((r->flags & NF_HIDDEN) || !(r->flags & NF_TYPE)) {
            *link = k->next;
            r->flags &= 0xffffu & ~NF_STATED;
            nl_free(c, k, NL_CELLUNITS);
            nl_release(ctx, c, r);
            continue;
        }
        // Rows share the workspace, so each one starts again at offset 0.
        st->curoff = 0;
        // The number passed is the position in the old list order, which the regrouping below may
        // change. nl_regvar uses it just to tell one row from another.
        int cls = nl_classify(ctx, st, r->tree, 0x40, st->nkept);
        if (cls == 31 || st->nvars < 0)
            return 31;
        // Classes 0 and 1 are linear, 2 and 3 quadratic, and the rest nonlinear. A linear
        // expression with a token has class 9 and so lands with the nonlinear rows.
        if (cls < 2) {
            lin.push_back(k);
        } else if (cls <= 3) {
            r->flags |= NF_NL | NF_QUAD;
            // A quadratic row counts in both nnl and nq. The rows from nnl - nq up to nnl are
            // therefore the quadratic ones, which name_module_rows depends on.
            st->nnl++;
            st->nq++;
            quad.push_back(k);
        } else {
            r->flags |= NF_NL;
            if (cls & 8) {
                r->flags |= NF_TOKEN;
                // Bit 2 records a token in a constraint and bit 1 one in the objective; load
                // rejects the structure when either is set.
                st->tokenbits |= 2;
            }
            st->nnl++;
            nl.push_back(k);
        }
        st->nkept++;
        link = &k->next;
    }
    // The list is relinked only after all rows were classified, so an error return above leaves
    // the remaining cells chained. The same cells are reused, and rows of one group keep their
    // relative order.
    nlcell *head = nullptr, **tail = &head;
    for (auto *group : {&nl, &quad, &lin})
        for (nlcell *k : *group) {
            *tail = k;
            tail = &k->next;
            rows->push_back((nlctr *)k->e);
        }
    *tail = nullptr;
    p->ctrs = head;
    return 0;
}

// Without a module objective the class is linear, and objective_terms later takes the coefficients
// from the runtime's description.
static int classify_objective(TRNMcontext *ctx, nlbuild *st, nlctr *obj, uint32_t *flags)
{
    st->objclass = VLNL_OBJ_LINEAR;
    if (!obj)
        return 0;
    obj->flags &= ~0xf00u;
    st->curoff = 0;
    // The row number nkept is one past the last constraint row, so a variable last seen in a
    // constraint is still counted as new for the objective.
    int cls = nl_classify(ctx, st, obj->tree, 0x20, st->nkept);
    if (cls == 31 || st->nvars < 0)
        return 31;
    if (cls == 2 || cls == 3) {
        st->objclass = VLNL_OBJ_QUADRATIC;
        obj->flags |= NF_NL | NF_QUAD;
    } else if (cls >= 4) {
        st->objclass = VLNL_OBJ_NONLINEAR;
        obj->flags |= NF_NL;
        if (cls & 8) {
            obj->flags |= NF_TOKEN;
            st->tokenbits |= 1;
        }
    }
    (void)flags;
    return 0;
}

// Lists the registered variables in address order, so the result does not depend on how they fell
// into buckets. A null return means that memory ran out; with no variables the array holds just
// its terminating null.
static void **variable_array(TRNMcontext *ctx, nlbuild *st)
{
    size_t n = st->nvars > 0 ? (size_t)st->nvars : 0;
    // The extra zeroed entry ends the list.
    void **vars = (void **)calloc(n + 1, sizeof(void *));
    if (!vars) {
        vlnl_msg(ctx, NLMSG_NOMEM);
        return nullptr;
    }
    size_t i = 0;
    if (st->index)
        for (int b = 0; b < VLNL_VARBUCKETS; b++)
            for (nlvarentry *e = st->index[b]; e && i < n; e = e->next)
                vars[i++] = e->var;
    std::sort(vars, vars + i, [](void *a, void *b) { return (uintptr_t)a < (uintptr_t)b; });
    return vars;
}

// Fills the state in a fixed order: kept variables, constraints, objective. The objective must
// come last because it uses the final nkept as its row number. Returns 31 after an error.
static int fill_state(TRNMcontext *ctx, vlnl_ctx *c, nlbuild *st, nlctr *obj, void **keep,
                      std::vector<nlctr *> *rows)
{
    // The keep list ends with a null entry, and the list itself may be null. Registering its
    // variables puts them in the variable array even when no expression uses them.
    for (void **k = keep; k && *k; k++)
        if (nl_regvar(ctx, st, *k, 0, -1))
            return 31;
    if (classify_rows(ctx, c, st, rows) == 31)
        return 31;
    if (classify_objective(ctx, st, obj, nullptr) == 31)
        return 31;
    // Offsets are stored in 24 bits of a node's first word, so a larger workspace could not be
    // addressed.
    if (st->wslen >= 0xffffff) {
        vlnl_msg(ctx, NLMSG_TOOLONG);
        return 31;
    }
    return 0;
}

// Returns 0 in each case; the caller has to look for nvars == -1 to see a failure. Though it
// builds no structure, it regroups the problem's constraint list and drops hidden or untyped
// records as classify_rows does. The variable array stays with st until nl_freevarindex.
int nl_buildvarindex(TRNMcontext *ctx, vlnl_ctx *c, nlctr *obj, nlbuild *st, int flags,
                     void **keep)
{
    if (!start_state(ctx, st, flags))
        return 0;
    std::vector<nlctr *> rows;
    if (fill_state(ctx, c, st, obj, keep, &rows) == 31) {
        st->nvars = -1;
        return 0;
    }
    st->vars = variable_array(ctx, st);
    if (!st->vars)
        st->nvars = -1;
    free_index(st);
    return 0;
}

// Tells whether the existing structure still fits: same objective record and objective constraint,
// no changed mark on the problem or the objective, and a column for each variable of the keep
// list. A single miss makes nl_buildeval build again.
static bool reusable(TRNMcontext *ctx, vlnl_ctx *c, vlnl_eval *s, void *objctr, nlctr *obj,
                     void **keep)
{
    nlprob *p = nl_curprob(ctx, c);
    if (!s || s->objective != obj || (p && (p->changed & 1)) ||
        (obj && (obj->flags & NF_CHANGED)))
        return false;
    if ((void *)MX->getobjctr(ctx) != objctr || (vlnl_ni->vlgetprobflags(ctx) & 0x30))
        return false;
    for (void **k = keep; k && *k; k++)
        if (vlnl_ni->vlgetvarcol(ctx, *k) < 0)
            return false;
    return true;
}

// Classifies the problem, then lets the runtime generate its matrix, in the course of which load
// completes the structure. Returns 0 with *handle set, -1 without a matrix interface or memory for
// the structure, or else the nonzero result of the generation with *handle null.
int nl_buildeval(TRNMcontext *ctx, vlnl_ctx *c, vlnl_eval **handle, int flags, void *objctr,
                 nlctr *obj, void **keep, vlnl_colorder order, void *odata)
{
    if (!MX)
        return -1;
    if (*handle && reusable(ctx, c, *handle, objctr, obj, keep))
        return 0;
    MX->setprobstat(ctx, 0, 0);
    // A sparse Hessian requested alone also brings in first derivatives.
    if ((flags & VLNL_BF_DERIVS) == VLNL_BF_SPHESS)
        flags |= VLNL_BF_DERIV1;
    vlnl_evalx *e = (vlnl_evalx *)calloc(1, sizeof(vlnl_evalx));
    nlbuild *st = (nlbuild *)calloc(1, sizeof(nlbuild));
    if (!e || !st) {
        free(e);
        free(st);
        vlnl_msg(ctx, NLMSG_NOMEM);
        return -1;
    }
    // The public part is the first member, so one address serves as vlnl_eval and vlnl_evalx; load
    // and the release functions cast between the two.
    vlnl_eval *s = &e->pub;
    s->owner = c;
    s->flags = flags;
    s->objective = obj;
    // On loan until load: the field carries the column order function here, and load clears it so
    // that the owner can later put its value function there.
    s->ocolval = (void *)order;
    s->odata = odata;
    e->state = st;
    buildrows rows;
    // A failure is not returned at once but noted as nvars -1, which makes load refuse. The error
    // then takes the common cleanup path below.
    if (start_state(ctx, st, flags) && fill_state(ctx, c, st, obj, keep, &rows.rows) == 31)
        st->nvars = -1;
    // Cleared after the classification, so later changes to the problem's constraints can mark it
    // again for reusable.
    if (nlprob *p = nl_curprob(ctx, c))
        p->changed &= ~1;
    void **vars = st->nvars >= 0 ? variable_array(ctx, st) : nullptr;
    if (!vars)
        st->nvars = -1;
    free_index(st);
    // The list lives on this stack frame, so pending must be null again before the function
    // returns.
    pending = &rows;
    int rc = MX->loadmat(ctx, objctr, vars, 1, (const vlsolverops *)vlnl_solverops, s);
    pending = nullptr;
    free(vars);
    if (rc != 0) {
        // A positive result is a status of the problem rather than a plain failure; a message goes
        // out only if the caller asked for them.
        if (rc > 0 && (flags & VLNL_BF_VERBOSE)) {
            /* the status is the variable whose bounds conflict (a
             * reference of the runtime's arena), not a column number */
            void *bad = (void *)(uintptr_t)(uint32_t)MX->getmatstatus(ctx);
            void *list[2] = {bad, nullptr};
            if (bad)
                MX->genmatnames(ctx, nullptr, list, 0);
            int col = bad ? vlnl_ni->vlgetvarcol(ctx, bad) : -1;
            const char *name = col >= 0 ? MX->getmatname(ctx, 0, col) : nullptr;
            if (name)
                vlnl_ni->vlprintf(ctx, NLMSG_INCONSISTENT_BOUNDS_FOR, name);
        }
        MX->setprobstat(ctx, rc > 0 ? rc : 0, 0);
        /* the runtime released a structure it had bound; one it did not
         * bind (a failure before the load) is ours to free */
        const vlsolverops *ops = nullptr;
        void *bound = nullptr;
        if (MX->getsolverbinding(ctx, &ops, &bound) != 0 || bound != s)
            nl_freeeval(ctx, s);
        else
            MX->unloadmat(ctx);
        *handle = nullptr;
        return rc;
    }
    *handle = s;
    return 0;
}

/* ---- Loader ------------------------------------------------------------------------------- */

namespace {

bool has_token(const nlnode *t)
{
    if (!t)
        return false;
    switch (nshape(t)) {
    case NS_LEAF: return nk(t) == NK_TOKEN;
    case NS_UNARY: return has_token(t->a);
    case NS_BINARY: return has_token(t->a) || has_token(t->p.b);
    default:
        for (const nlcell *k = t->first; k; k = k->next)
            if (has_token(k->e))
                return true;
        return false;
    }
}

/* Writes each variable leaf's column + 1 into its offset bits. */
void set_columns(TRNMcontext *ctx, nlnode *t)
{
    // The last operand is followed by the loop and the first by recursion, so a long chain of sums
    // does not deepen the stack.
    while (t) {
        switch (nshape(t)) {
        case NS_LEAF:
            if (nk(t) == NK_VAR) {
                int col = vlnl_ni->vlgetvarcol(ctx, t->var);
                // Storing the column plus one leaves 0 for a variable without a column: column 4
                // is stored as 5, and -1 as 0. Workspace offsets are not disturbed, since annotate
                // writes these bits in operator nodes and this line in variable leaves.
                t->kw = (t->kw & 0xffu) | ((uint32_t)(col + 1) << 8);
            }
            return;
        case NS_UNARY: t = t->a; continue;
        case NS_BINARY: set_columns(ctx, t->a); t = t->p.b; continue;
        default:
            for (nlcell *k = t->first; k; k = k->next)
                set_columns(ctx, k->e);
            return;
        }
    }
}

// Returns a zeroed array of at least one element, so null can mean just one thing, lack of memory.
// The flag is set but not reset, which lets callers make several allocations and test once.
template <class T> T *alloc_n(size_t n, bool *failed)
{
    T *p = (T *)calloc(n > 0 ? n : 1, sizeof(T));
    if (!p)
        *failed = true;
    return p;
}

// The runtime gives the column starts in one of two fields. The result may be null, and load skips
// the runtime's entries in that case.
const int32_t *desc_starts(const vlmatrixdesc *d)
{
    return d->colstart ? d->colstart : d->colstartw;
}

// An explicit length has priority, as columns then need not lie back to back. Otherwise the next
// start bounds the column: starts 0, 3, 5 give column 1 two entries.
int32_t desc_len(const vlmatrixdesc *d, int32_t j)
{
    const int32_t *s = desc_starts(d);
    return d->collen ? d->collen[j] : s[j + 1] - s[j];
}

/* One module row: its columns (ascending) and linear coefficients. */
struct modrow {
    std::vector<int32_t> cols;
    std::vector<double> vals;
    // Stays 0 for nonlinear rows, apart from quadratic ones whose terms were requested.
    double rhs = 0;
};

/* Linear terms and constant of a quadratic row or objective (all terms). */
bool quad_linear(TRNMcontext *ctx, vlnl_ctx *c, nlctr *r, std::map<int32_t, double> *lin,
                 double *constant)
{
    vlnl_qterm *terms = nullptr;
    int n = 0;
    double k = 0;
    int cls = nl_quadlin(ctx, c, r, 0, &terms, &n, &k);
    // A class above 3 means the tree is not quadratic after all; the caller reports that as an
    // internal error.
    if (cls < 0 || cls > 3) {
        free(terms);
        return false;
    }
    // A term with just the second variable set is linear. Coefficients are added up because a
    // variable may occur in more than one such term.
    for (int i = 0; i < n; i++)
        if (!terms[i].v1 && terms[i].v2) {
            int col = vlnl_ni->vlgetvarcol(ctx, terms[i].v2);
            if (col >= 0)
                (*lin)[col] += terms[i].coef;
        }
    free(terms);
    *constant = k;
    return true;
}

// Collects the columns, linear coefficients and right-hand side of a row. The dense array is
// scratch of one zero per column, shared by all rows, and has to be handed back zeroed. A linear
// row 2x + 3 gives coefficient 2 and right-hand side -3.
bool module_row(TRNMcontext *ctx, vlnl_eval *s, int i, nlctr *r, std::vector<double> &dense,
                modrow *out)
{
    int n = s->ncols;
    std::vector<int32_t> list((size_t)n + 1, 0);
    bool quadterms = (s->flags & VLNL_BF_QUADTERMS) && (r->flags & NF_QUAD);
    std::map<int32_t, double> qlin;
    double qconst = 0;
    if (quadterms && !quad_linear(ctx, s->owner, r, &qlin, &qconst)) {
        vlnl_msg(ctx, NLMSG_INTERNAL, "getquadlin");
        return false;
    }
    int32_t k = nl_lincoefs(ctx, r->tree, dense.data(), nullptr, list.data(), n + 1);
    out->cols.assign(list.begin(), list.begin() + k);
    for (int32_t col : out->cols) {
        // With quadratic terms requested, a column found just in products or squares gets 0. It
        // stays in the row's pattern but carries no linear coefficient.
        double v = quadterms ? (qlin.count(col) ? qlin[col] : 0) : dense[(size_t)col];
        out->vals.push_back(v);
        dense[(size_t)col] = 0;
    }
    // A row classed as linear must have at least one column; nonlinear rows may come without.
    if (i >= s->nnlrows && out->cols.empty()) {
        vlnl_msg(ctx, NLMSG_INTERNAL, "loadmat");
        return false;
    }
    // The tree is compared with zero, so its constant moves to the other side with its sign
    // reversed.
    if (quadterms)
        out->rhs = -qconst;
    else if (i >= s->nnlrows)
        out->rhs = -nl_constvalue(r->tree);
    return true;
}

// Fills the objective's columns, coefficients and constant, either from the runtime's objective
// row or from the module's expression. It uses the same shared scratch array as module_row and
// leaves it zeroed.
bool objective_terms(TRNMcontext *ctx, vlnl_eval *s, vlnl_evalx *e, const vlmatrixdesc *d,
                     std::vector<double> &dense)
{
    int n = s->ncols;
    std::vector<int32_t> cols;
    std::vector<double> vals;
    nlctr *obj = s->objective;
    if (!obj) {
        for (int j = 0; j < n; j++)
            if (d->obj && d->obj[j] != 0) {
                cols.push_back(j);
                vals.push_back(d->obj[j]);
            }
        // The runtime states the constant as a right-hand side, hence the sign change; a constant
        // taken from the module's own tree keeps its sign.
        s->objconst = -d->objrhs;
    } else {
        std::vector<int32_t> list((size_t)n + 1, 0);
        int32_t k = nl_lincoefs(ctx, obj->tree, dense.data(), nullptr, list.data(), n + 1);
        std::map<int32_t, double> qlin;
        double qconst = 0;
        bool quad = s->objclass == VLNL_OBJ_QUADRATIC && (s->flags & VLNL_BF_QUADTERMS);
        if (quad && !quad_linear(ctx, s->owner, obj, &qlin, &qconst)) {
            vlnl_msg(ctx, NLMSG_INTERNAL, "getquadlin");
            return false;
        }
        for (int32_t i = 0; i < k; i++) {
            int32_t col = list[(size_t)i];
            cols.push_back(col);
            vals.push_back(quad ? (qlin.count(col) ? qlin[col] : 0) : dense[(size_t)col]);
            dense[(size_t)col] = 0;
        }
        if (quad)
            s->objconst = qconst;
        else if (s->objclass == VLNL_OBJ_LINEAR)
            s->objconst = nl_constvalue(obj->tree);
    }
    bool failed = false;
    s->nobjterms = (int32_t)cols.size();
    s->objcols = alloc_n<int32_t>(cols.size(), &failed);
    // The coefficients come in two layouts. With this flag they run parallel to objcols, otherwise
    // they are indexed by column. For 3 on column 2 and 5 on column 7 that is {3, 5}, or an array
    // of ncols with entries 2 and 7 filled.
    bool terms = s->flags & VLNL_BF_OBJTERMS;
    s->objcoefs = alloc_n<double>(terms ? cols.size() : (size_t)n, &failed);
    if (failed) {
        vlnl_msg(ctx, NLMSG_NOMEM);
        return false;
    }
    for (size_t i = 0; i < cols.size(); i++) {
        s->objcols[i] = cols[i];
        s->objcoefs[terms ? i : (size_t)cols[i]] = vals[i];
    }
    (void)e;
    return true;
}

/* Columns met inside the nonlinear nodes of a tree: each group couples. */
void hess_groups(TRNMcontext *ctx, const nlnode *t, bool inside, std::set<int32_t> *cur,
                 std::vector<std::set<int32_t>> *groups)
{
    if (!t)
        return;
    int kind = nk(t);
    // Outside any nonlinear operator these kinds just pass through, so their operands do not
    // couple with each other.
    bool linear = kind == NK_NEG || kind == NK_SUM || kind == NK_LIST || nshape(t) == NS_LEAF;
    // The outermost nonlinear operator opens a group that takes in every column below it. For x*y
    // + z^2 the groups are {x, y} and {z}, so no entry for x with z arises. The pattern may be too
    // large, as 3*x also forms a group, but it misses no coupling within an operator.
    if (!inside && !linear) {
        std::set<int32_t> g;
        hess_groups(ctx, t, true, &g, groups);
        groups->push_back(std::move(g));
        return;
    }
    switch (nshape(t)) {
    case NS_LEAF:
        if (inside && kind == NK_VAR) {
            int col = nl_leafcol(ctx, t);
            if (col >= 0)
                cur->insert(col);
        }
        return;
    case NS_UNARY: hess_groups(ctx, t->a, inside, cur, groups); return;
    case NS_BINARY:
        hess_groups(ctx, t->a, inside, cur, groups);
        hess_groups(ctx, t->p.b, inside, cur, groups);
        return;
    default:
        for (const nlcell *k = t->first; k; k = k->next)
            hess_groups(ctx, k->e, inside, cur, groups);
    }
}

// Builds the column-wise Hessian pattern from the groups of the objective and of the nonlinear
// rows. The trees must have their columns by now. Returns false when an array cannot be allocated.
bool sparse_hessian(TRNMcontext *ctx, vlnl_eval *s, vlnl_evalx *e)
{
    int n = s->ncols;
    std::vector<std::set<int32_t>> groups;
    std::set<int32_t> none;
    if (s->objective)
        hess_groups(ctx, s->objective->tree, false, &none, &groups);
    for (int i = 0; i < s->nnlrows; i++)
        hess_groups(ctx, s->rowrecs[i]->tree, false, &none, &groups);
    // The flag is a mask, so it is compared as a whole rather than tested for a nonzero result.
    bool square = (s->flags & VLNL_BF_SQUAREH) == VLNL_BF_SQUAREH;
    std::vector<std::set<int32_t>> cols((size_t)n);
    // Each pair within a group becomes an entry, in the lower triangle unless the square form is
    // wanted. Group {1, 4} gives (1,1), (4,1) and (4,4), or four entries in square form.
    for (auto &g : groups)
        for (int32_t j : g)
            for (int32_t k : g)
                if (square || k >= j)
                    cols[(size_t)j].insert(k);
    // Counted in 64 bits because n * n can exceed the int range.
    long long count = 0;
    for (auto &c : cols)
        count += (long long)c.size();
    long long dense = square ? (long long)n * n : (long long)n * (n + 1) / 2;
    // If the pattern is full, the sparse form gains nothing: the flag is dropped and no index
    // arrays are made. Later code has to go by the flag in the structure, not by the one
    // requested.
    if (count == dense) {
        s->flags &= ~VLNL_BF_SPHESS;
        return true;
    }
    bool failed = false;
    e->hstart = alloc_n<int32_t>((size_t)n + 1, &failed);
    e->hrow = alloc_n<int32_t>((size_t)count, &failed);
    if (failed)
        return false;
    int32_t k = 0;
    // The sets iterate in ascending order, so row indices ascend within each column. The extra
    // start at n closes the last column.
    for (int j = 0; j < n; j++) {
        e->hstart[j] = k;
        for (int32_t r : cols[(size_t)j])
            e->hrow[k++] = r;
    }
    e->hstart[n] = k;
    e->nhess = k;
    return true;
}

/* The entity of the model that holds a module row's record names the row:
 * the visit hands over each global nlctr with the text "name(i1,...)". */
int name_from_entity(TRNMcontext *, void *user, int, void *obj, const char *name)
{
    vlnl_eval *s = (vlnl_eval *)user;
    const nlctr *r = (const nlctr *)obj;
    // The row number is 1-based, and 0 outside a structure. Comparing the record itself rules out
    // one whose number belongs to another structure.
    if (!r || !name || r->row < 1 || r->row > s->nmodrows || s->rowrecs[r->row - 1] != r)
        return 0;
    char *&slot = s->rownames[r->row - 1];
    // The first entity found for a record gives the name; further ones holding the same record are
    // ignored.
    if (!slot) {
        slot = strdup(name);
        if (!slot)
            return 1; /* stops the visit; the caller reports the memory failure */
    }
    return 0;
}

/* Names of the module rows: the model's entity names first, then
 * "_NL", "_Q" or "_L" with the row's number for rows no entity holds.
 * False when memory ran out. */
bool name_module_rows(TRNMcontext *ctx, vlnl_eval *s)
{
    // The caller makes sure there is at least one module row, so a null result here does mean lack
    // of memory. The names belong to the structure and are freed under mask 64.
    s->rownames = (char **)calloc((size_t)s->nmodrows, sizeof(char *));
    if (!s->rownames)
        return false;
    int type = vlnl_ni->vlfindtypecode(ctx, "nlctr");
    if (type >= 0) {
        TRNMscanhandler handler = name_from_entity;
        void *user = s;
        // The result 1 is the handler's own stop value, returned when copying a name failed.
        if (vlnl_ni->vlscanentities(ctx, 1, &type, nullptr, &handler, &user) == 1)
            return false;
    }
    for (int i = 0; i < s->nmodrows; i++) {
        if (s->rownames[i])
            continue;
        char buf[192];
        // Follows the row order. With nnlrows 5 and nqrows 2, rows 0 to 2 are "_NL", 3 and 4 "_Q"
        // and the rest "_L". The number is the position among all module rows, not within the
        // group.
        const char *prefix = i < s->nnlrows - s->nqrows ? "_NL"
                             : i < s->nnlrows            ? "_Q"
                                                         : "_L";
        nl_rowname(ctx, s->owner, prefix, i + 1, s->rowrecs[(size_t)i], buf, sizeof buf);
        s->rownames[i] = strdup(buf);
        if (!s->rownames[i])
            return false;
    }
    return true;
}

// Called during matrix generation to complete the structure from the runtime's description.
// Returns 1 after a failure and then frees nothing: what was allocated already hangs on the
// structure, and its release takes care of it.
int load(TRNMcontext *ctx, void *handle, void *descp)
{
    vlnl_evalx *e = (vlnl_evalx *)handle;
    vlnl_eval *s = &e->pub;
    vlmatrixdesc *d = (vlmatrixdesc *)descp;
    nlbuild *st = e->state;
    if (!st || st->nvars < 0 || !pending)
        return 1;
    std::vector<nlctr *> &recs = pending->rows;
    if (st->tokenbits || (s->objective && has_token(s->objective->tree))) {
        vlnl_msg(ctx, NLMSG_TOKENS);
        return 1;
    }
    // The order function runs before columns are read from the description or written into the
    // trees. The two fields are cleared afterwards because getcolsol interprets them as the
    // owner's value function and its data.
    if (s->ocolval) {
        vlnl_colorder order = (vlnl_colorder)s->ocolval;
        int rc = order(ctx, s->odata, d);
        s->ocolval = nullptr;
        s->odata = nullptr;
        if (rc)
            return 1;
    }
    int n = d->ncols;
    s->ncols = n;
    s->nmodrows = (int32_t)recs.size();
    s->nrows = d->nrows + s->nmodrows;
    s->nnlrows = st->nnl;
    s->nqrows = st->nq;
    s->objclass = st->objclass;
    e->wslen = st->wslen;
    // A plain free is enough, since nl_buildeval has already released the index and this path does
    // not set the state's variable array. The null pointer keeps nl_freeeval from freeing it
    // again.
    free(st);
    e->state = nullptr;
    bool failed = false;
    s->rowrecs = alloc_n<nlctr *>(recs.size(), &failed);
    if (failed) {
        vlnl_msg(ctx, NLMSG_NOMEM);
        return 1;
    }
    for (size_t i = 0; i < recs.size(); i++) {
        s->rowrecs[i] = recs[i];
        // Numbered from 1, so that 0 can mean that the record is in no structure; nl_freeeval
        // resets it.
        recs[i]->row = (int32_t)i + 1;
        // Has to precede the steps below that work with column numbers, such as the Hessian
        // pattern.
        set_columns(ctx, recs[i]->tree);
    }
    if (s->objective)
        set_columns(ctx, s->objective->tree);
    // The vectors, maps and sets throw when memory runs out, while alloc_n sets a flag; both end
    // in the same message and result.
    try {
        std::vector<double> dense((size_t)n, 0.0);
        std::vector<modrow> mrows(recs.size());
        for (size_t i = 0; i < recs.size(); i++)
            if (!module_row(ctx, s, (int)i, recs[i], dense, &mrows[i]))
                return 1;
        if (!objective_terms(ctx, s, e, d, dense))
            return 1;
        /* derivative level */
        bool allquad = s->nqrows == s->nnlrows && s->objclass != VLNL_OBJ_NONLINEAR;
        // If the quadratic terms are delivered and nothing beyond quadratic occurs, derivatives
        // are not needed. Dropping the flags also skips the workspace and the Hessian pattern
        // below.
        if ((s->flags & VLNL_BF_QUADTERMS) && allquad)
            s->flags &= ~VLNL_BF_DERIVS;
        /* row-wise arrays: module rows, then the runtime's (unless flag 8) */
        bool linrows = !(s->flags & VLNL_BF_NOLINROWS);
        std::vector<int32_t> cnt((size_t)s->nrows + 1, 0);
        for (size_t i = 0; i < mrows.size(); i++)
            cnt[i] = (int32_t)mrows[i].cols.size();
        const int32_t *starts = desc_starts(d);
        if (linrows && starts)
            for (int j = 0; j < n; j++)
                for (int32_t k = starts[j]; k < starts[j] + desc_len(d, j); k++)
                    cnt[(size_t)(s->nmodrows + d->rowind[k])]++;
        // Row starts are running sums of the counts: 2, 0, 3 entries give 0, 2, 2, 5.
        e->rowstart = alloc_n<int32_t>((size_t)s->nrows + 1, &failed);
        int32_t total = 0;
        for (int i = 0; i < s->nrows && !failed; i++) {
            e->rowstart[i] = total;
            total += cnt[(size_t)i];
        }
        if (!failed)
            e->rowstart[s->nrows] = total;
        e->rowcol = alloc_n<int32_t>((size_t)total, &failed);
        e->rowval = alloc_n<double>((size_t)total, &failed);
        if (failed) {
            vlnl_msg(ctx, NLMSG_NOMEM);
            return 1;
        }
        // A write cursor for each row, starting at the row's first entry. The runtime's columns
        // are visited in ascending order, so the entries of its rows ascend too.
        std::vector<int32_t> pos(e->rowstart, e->rowstart + s->nrows);
        int32_t nlin = 0;
        for (size_t i = 0; i < mrows.size(); i++)
            for (size_t k = 0; k < mrows[i].cols.size(); k++) {
                e->rowcol[pos[i]] = mrows[i].cols[k];
                e->rowval[pos[i]++] = mrows[i].vals[k];
                // Counts the linear entries: those of linear rows, and in nonlinear rows the ones
                // with a nonzero coefficient. njac in contrast counts the whole pattern.
                if ((int)i >= s->nnlrows || mrows[i].vals[k] != 0)
                    nlin++;
            }
        if (linrows && starts)
            for (int j = 0; j < n; j++)
                for (int32_t k = starts[j]; k < starts[j] + desc_len(d, j); k++) {
                    size_t r = (size_t)(s->nmodrows + d->rowind[k]);
                    e->rowcol[pos[r]] = j;
                    e->rowval[pos[r]++] = d->coef[k];
                    nlin++;
                }
        s->njac = total;
        s->nlin = nlin;
        /* column-wise arrays of every row for loading */
        std::vector<int32_t> ccnt((size_t)n + 1, 0);
        // Zero coefficients are left out of the column-wise form, so a column that occurs only
        // nonlinearly in a row appears in the row-wise form alone.
        for (size_t i = 0; i < mrows.size(); i++)
            for (size_t k = 0; k < mrows[i].cols.size(); k++)
                if (mrows[i].vals[k] != 0)
                    ccnt[(size_t)mrows[i].cols[k]]++;
        // The runtime's entries go in regardless of the flag that keeps its rows out of the
        // row-wise form.
        for (int j = 0; j < n && starts; j++)
            ccnt[(size_t)j] += desc_len(d, j);
        s->colstart = alloc_n<int32_t>((size_t)n + 1, &failed);
        int32_t cnnz = 0;
        for (int j = 0; j < n && !failed; j++) {
            s->colstart[j] = cnnz;
            cnnz += ccnt[(size_t)j];
        }
        if (!failed)
            s->colstart[n] = cnnz;
        s->rowind = alloc_n<int32_t>((size_t)cnnz, &failed);
        s->coef = alloc_n<double>((size_t)cnnz, &failed);
        s->rowtype = alloc_n<char>((size_t)s->nrows, &failed);
        s->rhs = alloc_n<double>((size_t)s->nrows, &failed);
        s->range = alloc_n<double>((size_t)s->nrows, &failed);
        s->lb = alloc_n<double>((size_t)n, &failed);
        s->ub = alloc_n<double>((size_t)n, &failed);
        if (failed) {
            vlnl_msg(ctx, NLMSG_NOMEM);
            return 1;
        }
        std::vector<int32_t> cpos(s->colstart, s->colstart + n);
        for (size_t i = 0; i < mrows.size(); i++)
            for (size_t k = 0; k < mrows[i].cols.size(); k++)
                if (mrows[i].vals[k] != 0) {
                    size_t j = (size_t)mrows[i].cols[k];
                    s->rowind[cpos[j]] = (int32_t)i;
                    s->coef[cpos[j]++] = mrows[i].vals[k];
                }
        // The runtime's rows are shifted behind the module rows: its row 0 becomes row nmodrows.
        for (int j = 0; j < n && starts; j++)
            for (int32_t k = starts[j]; k < starts[j] + desc_len(d, j); k++) {
                s->rowind[cpos[(size_t)j]] = s->nmodrows + d->rowind[k];
                s->coef[cpos[(size_t)j]++] = d->coef[k];
            }
        for (int i = 0; i < s->nrows; i++) {
            if (i < s->nmodrows) {
                // The type comes straight from the record's type bits. The range of a module row
                // remains 0 from the allocation.
                s->rowtype[i] = (char)(recs[(size_t)i]->flags & NF_TYPE);
                s->rhs[i] = mrows[(size_t)i].rhs;
            } else {
                int r = i - s->nmodrows;
                s->rowtype[i] = d->rowtype ? d->rowtype[r] : 0;
                s->rhs[i] = d->rhs ? d->rhs[r] : 0;
                s->range[i] = d->range ? d->range[r] : 0;
            }
        }
        for (int j = 0; j < n; j++) {
            double lo = d->lb ? d->lb[j] : 0, hi = d->ub ? d->ub[j] : VLMAT_INF;
            // Unless the caller keeps the runtime's coding, a lower bound of -VLMAT_INF becomes 0,
            // and VLMAT_FREELB becomes -VLMAT_INF.
            if (!(s->flags & VLNL_BF_KEEPLB)) {
                if (lo == -VLMAT_INF)
                    lo = 0;
                else if (lo == VLMAT_FREELB)
                    lo = -VLMAT_INF;
            }
            s->lb[j] = lo;
            s->ub[j] = hi;
        }
        s->nents = d->nents;
        if (d->nents > 0) {
            s->enttype = alloc_n<char>((size_t)d->nents, &failed);
            s->entcol = alloc_n<int32_t>((size_t)d->nents, &failed);
            s->entlim = alloc_n<double>((size_t)d->nents, &failed);
            if (failed) {
                vlnl_msg(ctx, NLMSG_NOMEM);
                return 1;
            }
            memcpy(s->enttype, d->enttype, (size_t)d->nents);
            memcpy(s->entcol, d->entcol, sizeof(int32_t) * (size_t)d->nents);
            // The limits are optional in the description; without them the entries stay 0.
            if (d->entlim)
                memcpy(s->entlim, d->entlim, sizeof(double) * (size_t)d->nents);
        }
        s->nsos = d->nsos;
        if (d->nsos > 0) {
            const int32_t *ss = d->sosstart ? d->sosstart : d->sosstartw;
            // The last start is the total number of set members, which sizes the column and weight
            // arrays.
            int32_t nm = ss[d->nsos];
            s->sostype = alloc_n<char>((size_t)d->nsos, &failed);
            s->sosstart = alloc_n<int32_t>((size_t)d->nsos + 1, &failed);
            s->soscol = alloc_n<int32_t>((size_t)nm, &failed);
            s->soswt = alloc_n<double>((size_t)nm, &failed);
            if (failed) {
                vlnl_msg(ctx, NLMSG_NOMEM);
                return 1;
            }
            memcpy(s->sostype, d->sostype, (size_t)d->nsos);
            memcpy(s->sosstart, ss, sizeof(int32_t) * ((size_t)d->nsos + 1));
            memcpy(s->soscol, d->soscol, sizeof(int32_t) * (size_t)nm);
            memcpy(s->soswt, d->soswt, sizeof(double) * (size_t)nm);
        }
        /* workspace and Hessian structure */
        if ((s->flags & VLNL_BF_DERIVS) && (s->njac > 0 || s->nobjterms > 0 || s->objective)) {
            // Room for the partials, then one gradient and one saved point of n values each: wslen
            // 6 and 3 columns make 12 doubles.
            e->ws = alloc_n<double>((size_t)e->wslen + 2 * (size_t)n, &failed);
            if (failed) {
                vlnl_msg(ctx, NLMSG_NOMEM);
                return 1;
            }
            if ((s->flags & VLNL_BF_SPHESS) && !sparse_hessian(ctx, s, e)) {
                vlnl_msg(ctx, NLMSG_MATH, "sphess");
                return 1;
            }
        }
        if ((s->flags & VLNL_BF_NAMES) && s->nmodrows > 0 && !name_module_rows(ctx, s)) {
            vlnl_msg(ctx, NLMSG_NOMEM);
            return 1;
        }
    } catch (const std::bad_alloc &) {
        vlnl_msg(ctx, NLMSG_NOMEM);
        return 1;
    }
    return 0;
}

double getcolsol(TRNMcontext *ctx, void *handle, int kind, int col)
{
    vlnl_eval *s = (vlnl_eval *)handle;
    // Until load has run, ocolval may still hold the column order function, so it is called as a
    // value function only once the owner has also set its release function.
    if (!s || !s->ocolval || !s->orelease)
        return 0;
    return ((vlnl_ownerval)s->ocolval)(ctx, s->odata, kind, col);
}

double getrowsol(TRNMcontext *ctx, void *handle, int kind, int row)
{
    vlnl_eval *s = (vlnl_eval *)handle;
    if (!s || !s->orowval)
        return 0;
    // The owner numbers rows over the whole structure, so the runtime's row is moved past the
    // module rows. Adding 2 to kind separates row requests from column requests.
    return s->orowval(ctx, s->odata, kind + 2, row + s->nmodrows);
}

} // namespace

/* The loader and the value functions of the solver operations record,
 * which stands behind the table (vlnl_srvtab.cpp). */
int nl_loadmatrix(TRNMcontext *ctx, void *handle, void *desc)
{
    return load(ctx, handle, desc);
}

double nl_getcolsol(TRNMcontext *ctx, void *handle, int kind, int col)
{
    return getcolsol(ctx, handle, kind, col);
}

double nl_getrowsol(TRNMcontext *ctx, void *handle, int kind, int row)
{
    return getrowsol(ctx, handle, kind, row);
}

/* ---- Release -------------------------------------------------------------------------------- */

#define FREE_FIELD(p) \
    do {              \
        free(p);      \
        (p) = nullptr; \
    } while (0)

// Frees groups of arrays chosen by mask: 1 bounds, entities and sets, 8 the Hessian pattern, 16
// the objective and the column-wise matrix, 32 the workspace, 64 the row names. Pointers are
// nulled, so a group can be dropped early and again later. The row-wise arrays belong to no group
// and last until nl_freeeval.
void nl_freeevalparts(TRNMcontext *, vlnl_eval *s, int mask)
{
    if (!s)
        return;
    vlnl_evalx *e = (vlnl_evalx *)s;
    if (mask & 1) {
        FREE_FIELD(s->lb);
        FREE_FIELD(s->ub);
        FREE_FIELD(s->enttype);
        FREE_FIELD(s->entcol);
        FREE_FIELD(s->entlim);
        FREE_FIELD(s->sostype);
        FREE_FIELD(s->sosstart);
        FREE_FIELD(s->soscol);
        FREE_FIELD(s->soswt);
        s->nents = s->nsos = 0;
    }
    if (mask & 8) {
        FREE_FIELD(e->hstart);
        FREE_FIELD(e->hrow);
        e->nhess = 0;
    }
    if (mask & 16) {
        FREE_FIELD(s->objcols);
        FREE_FIELD(s->objcoefs);
        FREE_FIELD(s->colstart);
        FREE_FIELD(s->rowind);
        FREE_FIELD(s->coef);
        FREE_FIELD(s->rowtype);
        FREE_FIELD(s->rhs);
        FREE_FIELD(s->range);
        s->nobjterms = 0;
    }
    if (mask & 32) {
        FREE_FIELD(e->ws);
        // The saved point lies in the workspace, so it must count as absent once that is gone.
        e->havex = 0;
    }
    if (mask & 64) {
        if (s->rownames)
            for (int i = 0; i < s->nmodrows; i++)
                free(s->rownames[i]);
        FREE_FIELD(s->rownames);
    }
}

// Releases a structure at any stage, including one load did not reach or left half filled; null is
// accepted. The owner's release function runs first, while the arrays still exist.
void nl_freeeval(TRNMcontext *ctx, void *handle)
{
    vlnl_eval *s = (vlnl_eval *)handle;
    if (!s)
        return;
    vlnl_evalx *e = (vlnl_evalx *)s;
    if (s->orelease)
        s->orelease(ctx, s->odata);
    // nmodrows is set before rowrecs is allocated, so after a failed load the array may be missing
    // although the count is not 0.
    for (int i = 0; s->rowrecs && i < s->nmodrows; i++)
        if (s->rowrecs[i])
            s->rowrecs[i]->row = 0;
    nl_freeevalparts(ctx, s, 0xff);
    free(e->rowstart);
    free(e->rowcol);
    free(e->rowval);
    free(s->rowrecs);
    // The state is still here only if load did not take it over.
    if (e->state)
        nl_freevarindex(ctx, e->state);
    free(e->state);
    free(e);
}
