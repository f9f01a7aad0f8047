/*
 * Loading a generated matrix into the bound solver: binding the solver
 * table, filling the column-wise description (rows, right-hand sides,
 * coefficients, SOS, bounds and entities folded from the unary
 * constraints), calling the solver's load operation, and permuting a
 * description's columns on a solver's request.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "vlmatrix.h"
#include "vlmsg.h"

// Turns the current problem's constraints into a column-wise matrix description, hands it to the
// bound solver and then gives the working memory back. loadmat drives this: it binds the solver,
// has the matrix computed, lets alloc_desc lay out the arrays and fill_matrix fill them, adds the
// objective and calls load. The loadstate carries the fill positions and running counts between
// these steps. The description lives in the problem's memory only until load returns, so a solver
// that wants its columns permuted must call reordermat before then.
typedef struct loadstate {
    vlmpproblem *pb;
    const vlsolverops *ops;
    vlmatrixdesc *d;
    int32_t *fill;   /* next position per column */
    int32_t nsos, sospos, nents;
    vlmpvar *bad;    /* variable with inconsistent bounds */
} loadstate;

/* An array of the description, 8-aligned: the problem's memory hands out
 * pieces back to back, so an odd-sized array of row or entity letters
 * would leave the integer and real arrays after it misaligned. The pieces
 * go back all at once (the mark taken before loading). */
static void *palloc(vlmpproblem *pb, int32_t n, uint32_t size)
{
    // A count of zero still gets one element, and the 7 spare bytes leave room for the shift
    // below: an address with remainder 3 moves up by 5, an aligned one by 0.
    char *p = (char *)vlallocmem(&pb->mem, (uint32_t)(n > 0 ? n : 1) * size + 7, 1);
    return p + ((8 - (uintptr_t)p % 8) % 8);
}

static void alloc_desc(loadstate *s)
{
    vlmpproblem *pb = s->pb;
    vlmatrixdesc *d = s->d;
    int32_t nc = pb->ncols;
    d->rowtype = (char *)palloc(pb, pb->nrows, 1);
    d->rhs = (double *)palloc(pb, pb->nrows, 8);
    int32_t *starts = (int32_t *)palloc(pb, nc + 1, 4);
    d->collen = (int32_t *)palloc(pb, nc, 4);
    d->rowind = (int32_t *)palloc(pb, pb->nnz, 4);
    d->coef = (double *)palloc(pb, pb->nnz, 8);
    d->lb = (double *)palloc(pb, nc, 8);
    d->ub = (double *)palloc(pb, nc, 8);
    d->enttype = (char *)palloc(pb, pb->nents, 1);
    d->entcol = (int32_t *)palloc(pb, pb->nents, 4);
    d->entlim = (double *)palloc(pb, pb->nents, 8);
    d->sostype = (char *)palloc(pb, pb->nsos, 1);
    int32_t *sstarts = (int32_t *)palloc(pb, pb->nsos + 1, 4);
    d->soscol = (int32_t *)palloc(pb, pb->nsosnnz, 4);
    d->soswt = (double *)palloc(pb, pb->nsosnnz, 8);
    for (int32_t j = 0; j < nc; j++) {
        // Prefix sums over the column counts: counts 2, 1, 3 give starts 0, 2, 3, 6. The entry at
        // 0 is not written here, so the sum relies on zeroed memory, as do the collen counters.
        starts[j + 1] = starts[j] + pb->colcounts[j];
        // Bounds start fully open; add_bound narrows them, and a lower bound still at -VLMAT_INF
        // later means that none was given.
        d->lb[j] = -VLMAT_INF;
        d->ub[j] = VLMAT_INF;
    }
    s->fill = (int32_t *)palloc(pb, nc, 4);
    // add_row advances these copies, so the start array itself stays intact for the solver.
    memcpy(s->fill, starts, (size_t)nc * 4);
    // A negative count, set by loadmat for the wide form, selects which start field is filled. The
    // other stays null, and sos_starts and reordermat rely on that to find the array.
    if (d->nnz < 0)
        d->colstartw = starts;
    else
        d->colstart = starts;
    if (d->nsosnnz < 0)
        d->sosstartw = sstarts;
    else
        d->sosstart = sstarts;
}

static int32_t *sos_starts(vlmatrixdesc *d)
{
    return d->sosstart ? d->sosstart : d->sosstartw;
}

static void add_row(loadstate *s, vllinctr *c)
{
    vlmatrixdesc *d = s->d;
    d->rowtype[c->row] = s->ops->letters[CT_CODE(c->type)];
    // The constant changes sides: x + 2y - 5 yields a right-hand side of 5.
    d->rhs[c->row] = c->exp ? -linexp_const(c->exp) : 0;
    for (vlterm *t = c->exp ? c->exp->first : nullptr; t; t = t->next) {
        if (!t->var || t->var->col < 0)
            continue;
        // Constraints arrive row by row while storage is by column, so each term goes to its
        // column's next free position. With starts 0, 2, 3, the second term met for column 0 lands
        // at position 1.
        int32_t j = t->var->col, p = s->fill[j]++;
        d->rowind[p] = c->row;
        d->coef[p] = t->coef;
        d->collen[j]++;
    }
}

static void add_sos(loadstate *s, vllinctr *c)
{
    vlmatrixdesc *d = s->d;
    int32_t n = -(c->row + 2);
    int32_t *st = sos_starts(d);
    d->sostype[n] = s->ops->letters[CT_CODE(c->type)];
    // The start of set n was written as the end of set n - 1, so SOS constraints must be met in
    // ascending order of their number.
    int32_t p = st[n];
    for (vlterm *t = c->exp->first; t; t = t->next)
        if (t->var && t->var->col >= 0 && p < s->pb->nsosnnz) {
            d->soscol[p] = t->var->col;
            d->soswt[p++] = t->coef;
        }
    st[n + 1] = p;
    s->nsos++;
}

static void add_entity(loadstate *s, uint32_t code, int32_t j, double lim)
{
    // Entities beyond the allotted count are counted but not stored, so the arrays are not overrun
    // and fill_matrix can detect the mismatch afterwards.
    if (s->nents < s->pb->nents) {
        s->d->enttype[s->nents] = s->ops->letters[code];
        s->d->entcol[s->nents] = j;
        s->d->entlim[s->nents] = lim;
    }
    s->nents++;
}

/* Folds one unary constraint into its column; 0, 1 inconsistent, -1 bad type. */
static int add_bound(loadstate *s, vllinctr *c)
{
    double a = 0;
    vlmpvar *v = nullptr;
    // A unary constraint is judged by its first term that has a variable.
    for (vlterm *t = c->exp ? c->exp->first : nullptr; t && !v; t = t->next)
        if (t->var) {
            v = t->var;
            a = t->coef;
        }
    if (!v || v->col < 0)
        return 0;
    int32_t j = v->col;
    double *lb = &s->d->lb[j], *ub = &s->d->ub[j];
    // Solves for the variable: 2x - 6 gives 6 / 2 = 3.
    double b = -linexp_const(c->exp) / a;
    uint32_t code = CT_CODE(c->type);
    // Dividing by a negative coefficient turns the inequality round: -2x + 6 >= 0 gives b = 3 and
    // becomes x <= 3.
    if (a < 0 && (code == CTR_GEQ || code == CTR_LEQ))
        code = code == CTR_GEQ ? CTR_LEQ : CTR_GEQ;
    unsigned char *mark = &s->pb->entmarks[j];
    switch (code) {
    case CTR_GEQ:
        // A bound beyond the opposite one leaves the switch and reports the variable as
        // inconsistent; equal bounds are accepted and fix the column.
        if (b > *ub)
            break;
        if (b > *lb)
            *lb = b;
        return 0;
    case CTR_LEQ:
        if (b < *lb)
            break;
        if (b < *ub)
            *ub = b;
        return 0;
    case CTR_EQ:
        if (b < *lb || b > *ub)
            break;
        *lb = *ub = b;
        return 0;
    case CTR_FREE: case CTR_RANGE: case CTR_SOS1: case CTR_SOS2:
        return 0;
    case CTR_CONT: case CTR_INT: case CTR_BIN: case CTR_PINT: case CTR_SEMC: case CTR_SEMI:
        // A column takes one entity constraint, the first in list order. The mark goes from 1 to 2
        // there, and later ones are ignored; CTR_CONT also uses up the mark but adds no entity.
        if (*mark != 1)
            return 0;
        *mark = 2;
        if (code == CTR_CONT)
            return 0;
        if (code == CTR_BIN) {
            if (*lb > 1)
                break;
            if (*ub > 1)
                *ub = 1;
        }
        // Codes from CTR_PINT upwards carry the constraint's value as their limit; the lower ones
        // store 0.
        add_entity(s, code, j, code >= CTR_PINT ? b : 0);
        return 0;
    case CTR_ISFREE:
        // Once raised, the bound no longer equals -VLMAT_INF, so the zero default in fill_matrix
        // leaves a free column alone.
        if (*lb < VLMAT_FREELB) {
            if (*ub < VLMAT_FREELB)
                break;
            *lb = VLMAT_FREELB;
        }
        return 0;
    default:
        return -1;
    }
    s->bad = v;
    return 1;
}

static int fill_matrix(TRNMcontext *ctx, loadstate *s)
{
    vlmpproblem *pb = s->pb;
    // The row field picks the treatment: a matrix row, an SOS, or, at -1, a visible unary
    // constraint folded into a bound or entity. Other constraints without a place are skipped.
    for (vllinctr *c = pb->ctrs; c; c = c->next) {
        if (c->row >= 0) {
            add_row(s, c);
        } else if (c->row < -1) {
            add_sos(s, c);
        } else if (!(c->type & (CT_HIDDEN | CT_PENDING)) && (c->type & CT_FORMMASK) == CT_UNARY) {
            int rc = add_bound(s, c);
            if (rc < 0) {
                vlerror(ctx, VLE_GENERAL_TYPE, "loadmat");
                return -1;
            }
            if (rc > 0)
                return 6;
        }
    }
    // For a solver with this letter, columns without a lower bound get 0. This must follow the
    // loop, since a later constraint could still supply one; an upper bound below 0 then makes the
    // column inconsistent.
    if (s->ops->letters[CTR_CONT] == '+')
        for (int32_t j = 0; j < pb->ncols; j++)
            if (s->d->lb[j] == -VLMAT_INF) {
                if (s->d->ub[j] < 0) {
                    s->bad = pb->colmap[j];
                    return 6;
                }
                s->d->lb[j] = 0;
            }
    // Fewer entities than reserved is fine, as the real count is stored below; the SOS count must
    // match exactly.
    if (s->nents > pb->nents) {
        vlerror(ctx, VLE_GENERAL, "loadmat", "ngents counting corrupted");
        return -1;
    }
    if (s->nsos != pb->nsos) {
        vlerror(ctx, VLE_GENERAL, "loadmat", "SOS counting corrupted");
        return -1;
    }
    s->d->nents = s->nents;
    return 0;
}

static void fill_objective(vlmpproblem *pb, vlmatrixdesc *d)
{
    // Terms are added up, so a variable occurring twice in the objective gets the sum of both
    // coefficients; this needs the array zeroed.
    d->obj = (double *)palloc(pb, pb->ncols, 8);
    vllinctr *o = pb->objective;
    for (vlterm *t = o && o->exp ? o->exp->first : nullptr; t; t = t->next)
        if (t->var && t->var->col >= 0 && t->var->col < pb->ncols)
            d->obj[t->var->col] += t->coef;
    d->objrhs = o && o->exp ? -linexp_const(o->exp) : 0;
}

static int bind_solver(TRNMcontext *ctx, vlmpproblem *pb, const vlsolverops *ops, void *handle)
{
    if (pb->solver == ops && pb->handle == handle)
        return 0;
    // The old solver must release its handle before the binding is overwritten, as the handle is
    // then lost from the problem.
    if (pb->solver && pb->solver->release)
        pb->solver->release(ctx, pb->handle);
    pb->solver = ops;
    pb->handle = handle;
    return 1;
}

static int fail_drop(TRNMcontext *ctx, vlmpproblem *pb, int msg)
{
    // A negative msg means the error has already been reported.
    if (msg >= 0)
        vlerror(ctx, msg);
    dropmat_mx(ctx, pb);
    return -1;
}

int loadmat(TRNMcontext *ctx, void *obj, void **extra, int flags, const vlsolverops *ops,
            void *handle)
{
    vlmpproblem *pb = ctx ? vlcurprob(ctx) : nullptr;
    if (!pb)
        return -1;
    if (!ops || !ops->load || !ops->release || !ops->colvalue) {
        vlerror(ctx, VLE_MIP_SOLVER);
        return -2;
    }
    // A new binding forces bit 0, passed to cptsizmat below, while bit 1, which selects the wide
    // form, stays as the caller set it.
    if (bind_solver(ctx, pb, ops, handle))
        flags |= ~2;
    if (cptsizmat(ctx, pb, obj, extra, flags & 1))
        return -1;
    // Neither matrix nor objective was computed anew, so the solver is not called.
    if (!(pb->status & (PB_MATCOMPUTED | PB_OBJCOMPUTED)))
        return 0;
    if (pb->ncols == 0)
        return fail_drop(ctx, pb, VLE_EMPTY_PROBLEM);
    vlmatrixdesc d = {};
    d.ncols = pb->ncols;
    d.nrows = pb->nrows;
    // Everything allocated after the column map is temporary. The map itself lies before the mark
    // and stays usable once the load is done.
    char *mark = (char *)(pb->colmap + pb->ncols + 1);
    // When just the objective was computed, the row, bound and SOS arrays stay null and the solver
    // receives sizes and objective alone.
    if (pb->status & PB_MATCOMPUTED) {
        int wide = flags & 2;
        d.nnz = wide ? -1 : pb->nnz;
        d.nsosnnz = wide ? -1 : pb->nsosnnz;
        d.nnzall = pb->nnz;
        d.nsosnnzall = pb->nsosnnz;
        d.nsos = pb->nsos;
        loadstate s = {pb, ops, &d, nullptr, 0, 0, 0, nullptr};
        alloc_desc(&s);
        int rc = fill_matrix(ctx, &s);
        if (rc == 6) {
            vlmpvar *bad = s.bad;
            dropmat_mx(ctx, pb);
            memcpy(&pb->objval, &bad, sizeof bad);
            return 6;
        }
        if (rc)
            return fail_drop(ctx, pb, -1);
    }
    fill_objective(pb, &d);
    if (ops->load(ctx, handle, &d)) {
        dropmat_mx(ctx, pb);
        return -1;
    }
    // Frees the description together with the working arrays, so the solver must have copied what
    // it keeps. The pointers cleared below would otherwise refer to released memory.
    vlfreemem(&pb->mem, mark);
    pb->colcounts = nullptr;
    pb->entmarks = nullptr;
    pb->colnames = pb->rownames = pb->sosnames = nullptr;
    pb->ser2col = nullptr;
    pb->status = 0;
    return 0;
}

/* ---- Reordering ------------------------------------------------------------------------- */

static void permute_reals(double *a, const int32_t *order, int32_t n, double *tmp)
{
    if (!a)
        return;
    for (int32_t i = 0; i < n; i++)
        tmp[i] = a[order[i]];
    memcpy(a, tmp, (size_t)n * 8);
}

// Here order[k] names the old column that moves to position k, and it must be a permutation of 0
// to n - 1. Returns 1 when there is no start array or order, 0 when done or when the order changes
// nothing.
int reordermat(TRNMcontext *ctx, vlmatrixdesc *d, const int32_t *order)
{
    int32_t *starts = d ? (d->colstart ? d->colstart : d->colstartw) : nullptr;
    if (!starts || !order)
        return 1;
    int32_t n = d->ncols, nnz = d->nnz >= 0 ? d->nnz : d->nnzall;
    int32_t i = 0;
    while (i < n && order[i] == i)
        i++;
    if (i == n)
        return 0;
    vlmpproblem *pb = vlcurprob(ctx);
    // The scratch arrays serve both coefficients and per-column values, hence the larger of the
    // two sizes.
    int32_t big = nnz > n ? nnz : n;
    double *tmp = (double *)malloc((size_t)(big > 0 ? big : 1) * 8);
    int32_t *itmp = (int32_t *)malloc((size_t)(big > 0 ? big : 1) * 4);
    int32_t *lens = (int32_t *)malloc((size_t)(n > 0 ? n : 1) * 4);
    if (!tmp || !itmp || !lens)
        vlerror(ctx, VLE_NOMEM);
    int32_t p = 0;
    for (int32_t k = 0; k < n; k++) {
        // Columns are copied in their new order, packed one after another. The old starts are
        // still needed here, so they may be overwritten only after this loop.
        int32_t o = order[k], b = starts[o];
        lens[k] = d->collen[o];
        for (int32_t q = 0; q < lens[k]; q++, p++) {
            tmp[p] = d->coef[b + q];
            itmp[p] = d->rowind[b + q];
        }
    }
    memcpy(d->coef, tmp, (size_t)p * 8);
    memcpy(d->rowind, itmp, (size_t)p * 4);
    memcpy(d->collen, lens, (size_t)n * 4);
    permute_reals(d->obj, order, n, tmp);
    permute_reals(d->lb, order, n, tmp);
    permute_reals(d->ub, order, n, tmp);
    // The problem's own map, names and variable columns follow the permutation, so that getmatcol
    // and vlgetvarcol agree with what the solver sees.
    if (pb && pb->colmap && pb->ncols == n) {
        vlmpvar **map = (vlmpvar **)malloc((size_t)n * sizeof(void *));
        const char **names = (const char **)malloc((size_t)n * sizeof(void *));
        for (int32_t k = 0; k < n; k++) {
            map[k] = pb->colmap[order[k]];
            if (pb->colnames)
                names[k] = pb->colnames[order[k]];
        }
        memcpy(pb->colmap, map, (size_t)n * sizeof(void *));
        if (pb->colnames)
            memcpy(pb->colnames, names, (size_t)n * sizeof(void *));
        // Null entries and the shared placeholder stand for no live variable, so they get no
        // column number.
        for (int32_t k = 0; k < n; k++)
            if (map[k] && map[k] != &pb->placeholder)
                map[k]->col = k;
        free(map);
        free(names);
    }
    /* The start array serves as the old-to-new map for entities and SOS. */
    for (int32_t k = 0; k < n; k++)
        starts[order[k]] = k;
    // With order 2, 0, 1 the map holds 1, 2, 0, so an entity on old column 2 moves to column 0.
    for (int32_t e = 0; e < d->nents; e++)
        d->entcol[e] = starts[d->entcol[e]];
    int32_t sn = d->nsosnnz >= 0 ? d->nsosnnz : d->nsosnnzall;
    for (int32_t e = 0; e < sn; e++)
        d->soscol[e] = starts[d->soscol[e]];
    // The map has served its purpose; the starts are rebuilt from the permuted lengths, so lengths
    // 3, 2, 1 give 0, 3, 5, 6.
    starts[0] = 0;
    for (int32_t k = 0; k < n; k++)
        starts[k + 1] = starts[k] + d->collen[k];
    free(tmp);
    free(itmp);
    free(lens);
    return 0;
}
