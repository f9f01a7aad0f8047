/*
 * Matrix generation: the numbering of columns (by variable serial), rows
 * and special ordered sets (by list position, newest first), the serial
 * compaction that keeps columns dense, the activation of one problem's
 * numbering at a time, and the loading of a column-wise description into
 * the bound solver. The numbering of an inactive problem is kept in its
 * serial-to-column index, rebuilt whenever the problem is deactivated or
 * serials are renumbered, and freed variables are removed from every
 * problem's column map so that no map ever refers to a freed record.
 */
#include <stdlib.h>
#include <string.h>

#include "vlmatrix.h"
#include "vlmsg.h"

/* ---- Numbering of inactive problems -------------------------------------------- */

static int is_colvar(const vlmpproblem *pb, const vlmpvar *v)
{
    // A column whose variable was freed holds the address of pb->placeholder in colmap; it keeps
    // its position but has no serial or column to read or write.
    return v && v != &pb->placeholder;
}

/* Rebuilds pb's serial-to-column index from its column map. */
static void index_rebuild(vlmpproblem *pb)
{
    // The limits start as an empty range, so a problem without column variables ends with hi < lo
    // and a null index. With column serials 3, 5 and 9 the index has 7 entries, and the column of
    // serial 5 is at entry 2.
    int32_t lo = 2147483647, hi = -2147483647 - 1;
    for (int32_t j = 0; j < pb->ncols; j++) {
        vlmpvar *v = pb->colmap[j];
        if (!is_colvar(pb, v))
            continue;
        if (v->serial < lo)
            lo = v->serial;
        if (v->serial > hi)
            hi = v->serial;
    }
    /* An index of the same range is reused, else a fresh one is made. */
    if (!pb->ser2col || lo != pb->serlow || hi != pb->serhigh)
        pb->ser2col = hi < lo ? nullptr
                              : (int32_t *)vlallocmem(&pb->mem, (uint32_t)(hi - lo + 1) * 4, 0);
    pb->serlow = lo;
    pb->serhigh = hi;
    if (hi < lo)
        return;
    // Entries are reset first because serials inside the range may belong to variables that are no
    // columns of pb, and a reused index still holds the former columns.
    for (int32_t s = 0; s <= hi - lo; s++)
        pb->ser2col[s] = -1;
    for (int32_t j = 0; j < pb->ncols; j++)
        if (is_colvar(pb, pb->colmap[j]))
            pb->ser2col[pb->colmap[j]->serial - lo] = j;
}

// Saves the active numbering in ser2col and takes it out of the variables. The reset to -1 matters
// because number_var takes a col of 0 or more as a column already numbered, so values left from
// one problem would corrupt the next.
static void deactivate(vlmpstate *st)
{
    vlmpproblem *a = st->active;
    if (!a)
        return;
    if (a->colmap) {
        index_rebuild(a);
        for (int32_t j = 0; j < a->ncols; j++)
            if (is_colvar(a, a->colmap[j]))
                a->colmap[j]->col = -1;
    }
    st->active = nullptr;
}

// A variable has one col field for all problems, so at most one numbering can be written there.
// After a call with a null pb, or one that has no matrix or is marked PB_CHANGED, no problem is
// active.
void mat_activate(TRNMcontext *ctx, vlmpproblem *pb)
{
    vlmpstate *st = vlmp_state(ctx->model);
    if (st->active == pb)
        return;
    deactivate(st);
    if (!pb || !pb->colmap || (pb->status & PB_CHANGED))
        return;
    for (int32_t j = 0; j < pb->ncols; j++)
        if (is_colvar(pb, pb->colmap[j]))
            pb->colmap[j]->col = j;
    st->active = pb;
}

// For the active problem the answer is read from the variable; for another it comes from ser2col,
// offset by serlow. The final comparison with colmap rejects an index entry whose column now holds
// another record or the placeholder.
int mat_varcol(TRNMcontext *ctx, vlmpproblem *pb, const vlmpvar *v)
{
    if (!pb || !v || !pb->colmap)
        return -1;
    vlmpstate *st = vlmp_state(ctx->model);
    if (st->active == pb)
        return v->col >= 0 && v->col < pb->ncols ? v->col : -1;
    if (!pb->ser2col || v->serial < pb->serlow || v->serial > pb->serhigh)
        return -1;
    int32_t j = pb->ser2col[v->serial - pb->serlow];
    return j >= 0 && j < pb->ncols && pb->colmap[j] == v ? j : -1;
}

// Must run while v still has its serial and col, since the lookup uses them. The column is not
// removed but given the placeholder, so ncols and the positions of the other columns stay valid.
void mat_forgetvar(TRNMcontext *ctx, vlmpvar *v)
{
    vlmpstate *st = vlmp_state(ctx->model);
    vlmpproblem *h = st->holder;
    for (int32_t k = 0; h && k < h->tabcap; k++) {
        vlmpproblem *pb = vlmp_problem(ctx->model, (uint32_t)k);
        if (!pb || !pb->colmap)
            continue;
        int j = mat_varcol(ctx, pb, v);
        if (j < 0)
            continue;
        pb->colmap[j] = &pb->placeholder;
        if (st->active != pb && pb->ser2col)
            pb->ser2col[v->serial - pb->serlow] = -1;
    }
}

/* Serials were renumbered: every inactive index is rebuilt. */
static void reindex_others(TRNMcontext *ctx, vlmpproblem *self)
{
    // Variables keep their columns in other problems when compact changes their serials, but
    // ser2col is addressed by serial and would point to the wrong entries. The problem being
    // generated is skipped: it is active and is looked up through col.
    vlmpproblem *h = vlmp_state(ctx->model)->holder;
    for (int32_t k = 0; h && k < h->tabcap; k++) {
        vlmpproblem *pb = vlmp_problem(ctx->model, (uint32_t)k);
        if (pb && pb != self && pb->colmap)
            index_rebuild(pb);
    }
}

/* ---- Forgetting a matrix ---------------------------------------------------------- */

void dropmat_mx(TRNMcontext *ctx, vlmpproblem *pb)
{
    // Only the active problem has its columns written in the variables; for an inactive one, col
    // belongs to another numbering and is left alone. The reset needs colmap and ncols, so it
    // comes before they are cleared.
    vlmpstate *st = vlmp_state(ctx->model);
    if (st->active == pb) {
        for (int32_t j = 0; pb->colmap && j < pb->ncols; j++)
            if (is_colvar(pb, pb->colmap[j]))
                pb->colmap[j]->col = -1;
        st->active = nullptr;
    }
    pb->ncols = pb->nrows = pb->nnz = pb->nsos = pb->nsosnnz = pb->nents = 0;
    pb->colmap = nullptr;
    pb->colcounts = nullptr;
    pb->entmarks = nullptr;
    pb->ser2col = nullptr;
    pb->colnames = pb->rownames = pb->sosnames = nullptr;
    pb->serlow = 2147483647;
    pb->serhigh = -2147483647 - 1;
    pb->objval = 0;
    memset(&pb->placeholder, 0, sizeof pb->placeholder);
    pb->status = 0;
    // The arrays cleared above came from pb->mem, so this comes last, when no field of pb refers
    // to them any more.
    pb_releasemem(pb);
}

/* ---- Generation ----------------------------------------------------------------------- */

vllinctr *mat_objective(vlmpproblem *pb, void *obj)
{
    // The value 1 is a marker and never dereferenced; null passes through and means no objective.
    return (uintptr_t)obj == 1 ? pb->objective : (vllinctr *)obj;
}

/* Scratch of one generation, indexed by serial. */
typedef struct genstate {
    // Null for a serial whose variable is not a column; compact also enters free records here.
    vlmpvar **byser;
    // Number of row terms per column; bounds, sets and the objective add nothing.
    int32_t *counts;
    // 1 for a column with a type constraint, 0xff for a free record during compaction.
    unsigned char *marks;
    int32_t ncols, nrows, nnz, nsos, nsosnnz, nents;
} genstate;

// Makes v a column on first use, with col telling the state: -1 not met, -2 only met in a type
// constraint, 0 or more already a column. If a type constraint on x comes first, col is -2; a
// later row then sets its count to 1, its mark to 1 and adds one to nents.
static void number_var(genstate *g, vlmpvar *v, int fromrow)
{
    if (v->col >= 0) {
        if (fromrow)
            g->counts[v->serial]++;
        return;
    }
    g->byser[v->serial] = v;
    g->counts[v->serial] = fromrow ? 1 : 0;
    if (v->col <= -2) {
        g->marks[v->serial] = 1;
        g->nents++;
    }
    // The serial is a provisional column number; compact replaces it by the final position when
    // the serials are not dense.
    v->col = v->serial;
    g->ncols++;
}

static int is_unary(const vllinctr *c)
{
    return (c->type & CT_FORMMASK) == CT_UNARY;
}

// Terms with a null var are passed over, and null is returned when no variable is found. coef may
// be null if the caller needs only the variable.
static vlmpvar *unary_var(const vllinctr *c, double *coef)
{
    for (vlterm *t = c->exp ? c->exp->first : nullptr; t; t = t->next)
        if (t->var) {
            if (coef)
                *coef = t->coef;
            return t->var;
        }
    return nullptr;
}

// Sorts one constraint into row, set, bound or type entity. Whatever is skipped keeps row -1,
// which means outside the matrix.
static void number_ctr(TRNMcontext *ctx, genstate *g, vllinctr *c)
{
    uint32_t code = CT_CODE(c->type);
    c->row = -1;
    if (code == 0 || (c->type & (CT_HIDDEN | CT_PENDING)) ||
        (c->type & CT_FORMMASK) == CT_CONSTFORM)
        return;
    if (is_unary(c)) {
        vlmpvar *v = unary_var(c, nullptr);
        if (!v)
            return;
        // Codes below CTR_CONT make the variable a column even if no row uses it. The other unary
        // codes do not create a column: they mark an existing one, or leave -2 for number_var to
        // find.
        if (code < CTR_CONT) {
            number_var(g, v, 0);
        } else if (v->col >= 0) {
            g->marks[v->serial] = 1;
            g->nents++;
        } else {
            v->col = -2;
        }
        return;
    }
    // Normalization comes before counting, because nnz and the column counts take one for each
    // term with a variable.
    ctrnormalize(ctx, c);
    if (code <= CTR_RANGE) {
        for (vlterm *t = c->exp ? c->exp->first : nullptr; t; t = t->next)
            if (t->var) {
                number_var(g, t->var, 1);
                g->nnz++;
            }
        c->row = g->nrows++;
        return;
    }
    if (!c->exp || linexp_isconst(c->exp))
        return;
    for (vlterm *t = c->exp->first; t; t = t->next)
        if (t->var) {
            number_var(g, t->var, 0);
            g->nsosnnz++;
        }
    // Sets are numbered downwards from -2, as -1 means no row: the first gets -2, the second -3.
    // The set index is recovered as -(row + 2).
    c->row = -(g->nsos++ + 2);
}

// Columns found only here have a row count of 0. The extra list ends at its first null pointer; a
// null list is allowed.
static void number_objective(TRNMcontext *ctx, genstate *g, vllinctr *obj, void **extra)
{
    if (obj && obj->exp) {
        linexp_normalize(ctx, obj->exp);
        for (vlterm *t = obj->exp->first; t; t = t->next)
            if (t->var)
                number_var(g, t->var, 0);
    }
    for (int i = 0; extra && extra[i]; i++)
        number_var(g, (vlmpvar *)extra[i], 0);
}

/* Drops the free records beyond the highest live serial. */
static void trim_free(vlmpstate *st, genstate *g)
{
    // Only the unbroken run of free serials at the end can go; a live variable stops the scan even
    // if it is no column. The free list is then filtered and recounted to match the new
    // serialcount.
    int32_t n = st->serialcount;
    while (n > 0 && g->marks[n - 1] == 0xff)
        n--;
    if (n == st->serialcount)
        return;
    st->serialcount = n;
    vlfreevar **link = &st->freelist;
    st->nfree = 0;
    while (*link) {
        if ((*link)->serial >= n) {
            *link = (*link)->next;
        } else {
            st->nfree++;
            link = &(*link)->next;
        }
    }
}

/* Gives the columns the positions 0..ncols-1 in serial order, moving the
 * highest column variables into freed serials. Returns 1 when serials
 * changed. */
static int compact(vlmpstate *st, genstate *g)
{
    int32_t k = -1;
    for (int32_t s = st->serialcount - 1; s >= 0 && k < 0; s--)
        if (g->byser[s])
            k = s;
    // With k below ncols, the columns fill serials 0 to ncols-1 and col already equals the
    // position. If free records account for all the rest, as with 3 columns, 2 free and
    // serialcount 5, the free list is simply dropped.
    if (k < g->ncols && g->ncols + st->nfree == st->serialcount) {
        st->serialcount = g->ncols;
        st->freelist = nullptr;
        st->nfree = 0;
        return 0;
    }
    for (vlfreevar *f = st->freelist; f; f = f->next) {
        g->byser[f->serial] = (vlmpvar *)f;
        g->marks[f->serial] = 0xff;
    }
    int moved = 0;
    // m is minus the number of live non-column serials passed, so l + m is the next position. Take
    // columns at 0, 3 and 4, a non-column at 1 and a free record at 2: serial 0 gets column 0, the
    // variable at 4 moves to serial 2 and gets 2 - 1 = 1, and serial 3 gets 2. Serial 4 is then
    // free and trimmed.
    int32_t m = 0;
    for (int32_t l = 0; l <= k; l++) {
        vlmpvar *v = g->byser[l];
        if (!v) {
            m--;
            continue;
        }
        if (g->marks[l] == 0xff) {
            /* The free record takes serial k, the column at k takes l. */
            vlfreevar *f = (vlfreevar *)v;
            vlmpvar *top = g->byser[k];
            f->serial = k;
            g->byser[k] = (vlmpvar *)f;
            unsigned char mk = g->marks[k];
            int32_t cnt = g->counts[k];
            g->marks[k] = 0xff;
            top->serial = l;
            g->byser[l] = top;
            g->marks[l] = mk;
            g->counts[l] = cnt;
            moved = 1;
            v = top;
            // Moves k down to the next live column, or to l, so that a later free record never
            // swaps with an empty or free serial.
            do
                k--;
            while (k > l && (!g->byser[k] || g->marks[k] == 0xff));
        }
        v->col = l + m;
    }
    trim_free(st, g);
    return moved;
}

static int pack_columns(TRNMcontext *ctx, vlmpproblem *pb, genstate *g)
{
    vlmpstate *st = vlmp_state(ctx->model);
    // The extra element keeps the size above zero for a matrix without columns.
    pb->colmap = (vlmpvar **)vlallocmem(&pb->mem, (uint32_t)(g->ncols + 1) * sizeof(void *), 1);
    pb->colcounts = (int32_t *)vlallocmem(&pb->mem, (uint32_t)(g->ncols + 1) * 4, 1);
    /* rounded to 8 bytes: the words and reals allocated after it stay aligned */
    pb->entmarks = (unsigned char *)vlallocmem(&pb->mem, ((uint32_t)g->ncols + 8u) & ~7u, 1);
    for (int32_t s = 0; s < st->serialcount; s++) {
        vlmpvar *v = g->byser[s];
        if (!v || g->marks[s] == 0xff || v->col < 0)
            continue;
        if (v->col >= g->ncols) {
            vlerror(ctx, VLE_INTERNAL, "cptsizmat", "Wrong nbvarmax");
            return -1;
        }
        pb->colmap[v->col] = v;
        pb->colcounts[v->col] = g->counts[s];
        pb->entmarks[v->col] = g->marks[s];
    }
    return 0;
}

static void record_objective(TRNMcontext *ctx, vlmpproblem *pb, vllinctr *obj)
{
    // Returning early for the same objective keeps its reference count from growing with each
    // generation. Otherwise the new reference is taken before the old one is given up.
    if (obj == pb->objective)
        return;
    if (obj) {
        obj->refcnt++;
        obj->type &= ~(CT_ANON | CT_UNARY);
    }
    vllinctr *old = pb->objective;
    pb->objective = obj;
    ctrdelref(ctx, old);
}

static int regenerate(TRNMcontext *ctx, vlmpproblem *pb, vllinctr *obj, void **extra)
{
    vlmpstate *st = vlmp_state(ctx->model);
    // Activating first puts pb's columns into the variables when its matrix is usable, and
    // dropmat_mx then resets them to -1. Numbering must start without columns left from any
    // problem.
    mat_activate(ctx, pb);
    dropmat_mx(ctx, pb);
    deactivate(st);
    st->active = pb;
    int32_t n = st->serialcount;
    genstate g = {};
    // One element more than needed, since calloc of size zero may return null and would be taken
    // for lack of memory.
    g.byser = (vlmpvar **)calloc((size_t)n + 1, sizeof(void *));
    g.counts = (int32_t *)calloc((size_t)n + 1, 4);
    g.marks = (unsigned char *)calloc((size_t)n + 1, 1);
    if (!g.byser || !g.counts || !g.marks)
        vlerror(ctx, VLE_NOMEM);
    for (vllinctr *c = pb->ctrs; c; c = c->next)
        number_ctr(ctx, &g, c);
    number_objective(ctx, &g, obj, extra);
    // When ncols equals serialcount every serial is a column, and the provisional numbers are
    // already final.
    int moved = g.ncols < st->serialcount ? compact(st, &g) : 0;
    int rc = pack_columns(ctx, pb, &g);
    free(g.byser);
    free(g.counts);
    free(g.marks);
    if (rc) {
        dropmat_mx(ctx, pb);
        return -1;
    }
    if (moved)
        reindex_others(ctx, pb);
    pb->ncols = g.ncols;
    pb->nrows = g.nrows;
    pb->nnz = g.nnz;
    pb->nsos = g.nsos;
    pb->nents = g.nents;
    pb->nsosnnz = g.nsosnnz;
    // Replaces all flags, so PB_CHANGED is gone and names have to be generated again.
    pb->status = PB_MATCOMPUTED;
    record_objective(ctx, pb, obj);
    return 0;
}

// Reads col directly, so pb must be the active problem.
static int has_noncolumn(const vllinctr *obj)
{
    for (vlterm *t = obj && obj->exp ? obj->exp->first : nullptr; t; t = t->next)
        if (t->var && t->var->col < 0)
            return 1;
    return 0;
}

// Keeps the existing matrix where possible. A changed objective whose variables all have columns
// is only recorded; a variable without a column, in the objective or in extra, forces a full
// generation. The activation comes first because these tests read col.
int cptsizmat(TRNMcontext *ctx, vlmpproblem *pb, void *objarg, void **extra, int force)
{
    vllinctr *obj = mat_objective(pb, objarg);
    mat_activate(ctx, pb);
    if (force || !pb->colmap || (pb->status & PB_CHANGED))
        return regenerate(ctx, pb, obj, extra);
    if (obj != pb->objective)
        pb->status |= PB_OBJCHANGED;
    for (int i = 0; extra && extra[i]; i++)
        if (((vlmpvar *)extra[i])->col < 0)
            return regenerate(ctx, pb, obj, extra);
    if (!(pb->status & PB_OBJCHANGED))
        return 0;
    if (obj && obj->exp)
        linexp_normalize(ctx, obj->exp);
    if (has_noncolumn(obj))
        return regenerate(ctx, pb, obj, extra);
    // Only the objective flags change, so names already generated stay valid with the unchanged
    // columns and rows.
    pb->status = (pb->status & ~PB_OBJCHANGED) | PB_OBJCOMPUTED;
    record_objective(ctx, pb, obj);
    return 0;
}
