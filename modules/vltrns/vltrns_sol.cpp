/*
 * vltrns: the module type `mpsol`, a solution kept as pairs (decision
 * variable, value) independent of the matrix. A model saves the current
 * solution into it, edits it, evaluates constraints on it, compares and
 * copies solutions, writes them as text and hands them back to the
 * optimizer as a MIP start, a user solution, for a quality measure or for
 * refinement.
 *
 * Entries are sorted by variable reference, so a lookup is a binary
 * search. Each entry holds one runtime reference to its variable. The
 * values come first in the shared block, the references after them.
 *
 * The dense copy (one per model) holds one solution's values indexed by
 * variable serial number for fast evaluation of constraints. The runtime
 * renumbers serials when it compacts the columns, so the copy also keeps
 * the variable of each slot and a lookup whose slot holds another
 * variable falls back to the binary search: a stale copy never gives the
 * value of another variable.
 *
 * Nonlinear expressions and initial values of the nonlinear module are
 * not offered: that module is not part of the system.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vlnl_srv.h"
#include "vltrns.h"

#define GROW_BY 64
#define ST_IOERR 13
#define SET_MODIFIABLE 0x20000u /* type-word flag of a set that may change */
#define PSTATE_PRESOLVED 6      /* presolved forms of the optimizer problem */
#define REFINED 1               /* refinement status: the second vector holds it */

typedef struct trnssolcache {
    trnssol *owner;
    int32_t low, high;
    double *values;
    TRNMmpvar *vars;
} trnssolcache;

static void out_of_memory(TRNMcontext *ctx)
{
    vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
}

static int serial_of(TRNMcontext *ctx, TRNMmpvar v)
{
    int s = vltrns_mx ? vltrns_mx->getvarnum(ctx, (vlmpvar *)v) : 0;
    return s > 0 ? s : 0;
}

/* ---- Dense copy -------------------------------------------------------------------- */

static void cache_drop(trnsctx *tc)
{
    if (!tc || !tc->solcache)
        return;
    free(tc->solcache->values);
    free(tc->solcache);
    tc->solcache = nullptr;
}

static void cache_drop_of(trnsctx *tc, const trnssol *s)
{
    if (tc && tc->solcache && tc->solcache->owner == s)
        cache_drop(tc);
}

/* The dense copy of s, built when it belongs to another solution or does
 * not exist; null after a message when it cannot be allocated. */
static trnssolcache *cache_of(TRNMcontext *ctx, trnsctx *tc, trnssol *s)
{
    if (tc->solcache && tc->solcache->owner == s)
        return tc->solcache;
    cache_drop(tc);
    size_t n = (size_t)(s->highserial - s->lowserial) + 1;
    trnssolcache *c = (trnssolcache *)calloc(1, sizeof *c);
    char *block = (char *)calloc(n, sizeof(double) + sizeof(TRNMmpvar));
    if (!c || !block) {
        free(c);
        free(block);
        out_of_memory(ctx);
        return nullptr;
    }
    c->owner = s;
    c->low = s->lowserial;
    c->high = s->highserial;
    c->values = (double *)block;
    c->vars = (TRNMmpvar *)(block + n * sizeof(double));
    for (int32_t i = 0; i < s->count; i++) {
        int32_t k = serial_of(ctx, s->vars[i]);
        if (k >= c->low && k <= c->high) {
            c->values[k - c->low] = s->values[i];
            c->vars[k - c->low] = s->vars[i];
        }
    }
    tc->solcache = c;
    return c;
}

/* ---- Entries ----------------------------------------------------------------------- */

/* Position of v, or -(insertion point)-1. */
static int32_t sol_find(const trnssol *s, TRNMmpvar v)
{
    int32_t lo = 0, hi = s->count - 1;
    uintptr_t key = (uintptr_t)v;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        uintptr_t r = (uintptr_t)s->vars[mid];
        if (r == key)
            return mid;
        if (r < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -lo - 1;
}

static double sol_value(TRNMcontext *ctx, trnsctx *tc, const trnssol *s, TRNMmpvar v)
{
    if (!s || !v || s->count == 0)
        return 0;
    trnssolcache *c = tc ? tc->solcache : nullptr;
    if (c && c->owner == s) {
        int32_t k = serial_of(ctx, v);
        if (k >= c->low && k <= c->high && c->vars[k - c->low] == v)
            return c->values[k - c->low];
    }
    int32_t at = sol_find(s, v);
    return at >= 0 ? s->values[at] : 0;
}

/* A block of cap entries; the old entries (count of them) are moved. */
static int sol_reserve(trnssol *s, int32_t cap)
{
    char *block = (char *)malloc((size_t)cap * (sizeof(double) + sizeof(TRNMmpvar)));
    if (!block)
        return 1;
    double *values = (double *)block;
    TRNMmpvar *vars = (TRNMmpvar *)(block + (size_t)cap * sizeof(double));
    if (s->count > 0) {
        memcpy(values, s->values, (size_t)s->count * sizeof(double));
        memcpy(vars, s->vars, (size_t)s->count * sizeof(TRNMmpvar));
    }
    free(s->values);
    s->values = values;
    s->vars = vars;
    s->capacity = cap;
    return 0;
}

static void sol_widen(TRNMcontext *ctx, trnssol *s, TRNMmpvar v)
{
    int32_t k = serial_of(ctx, v);
    if (k > s->highserial)
        s->highserial = k;
}

/* Empties s: the dense copy dropped, references released (with release). */
static void sol_empty(TRNMcontext *ctx, trnsctx *tc, trnssol *s, int release)
{
    cache_drop_of(tc, s);
    if (release && ctx)
        for (int32_t i = 0; i < s->count; i++)
            vltrns_ni->vldelobj(ctx, TRNM_TYP_MPVAR, s->vars[i]);
    free(s->values);
    s->values = nullptr;
    s->vars = nullptr;
    s->capacity = s->count = 0;
    s->lowserial = s->highserial = 0;
}

/* d (empty) receives src's entries with new references; 0 or 1. */
static int sol_copyentries(TRNMcontext *ctx, trnssol *d, const trnssol *src)
{
    if (src->count == 0)
        return 0;
    if (sol_reserve(d, src->count))
        return 1;
    memcpy(d->values, src->values, (size_t)src->count * sizeof(double));
    memcpy(d->vars, src->vars, (size_t)src->count * sizeof(TRNMmpvar));
    d->count = src->count;
    d->lowserial = src->lowserial;
    d->highserial = src->highserial;
    for (int32_t i = 0; i < d->count; i++)
        vltrns_ni->vlnewobj(ctx, TRNM_TYP_MPVAR, d->vars[i]);
    return 0;
}

/* ---- Objects ----------------------------------------------------------------------- */

static trnssol *sol_new(trnsctx *tc)
{
    /* in the runtime's arena: the runtime keeps solutions in 4-byte slots */
    trnssol *s = (trnssol *)vltrns_ni->vlallocobj(nullptr, sizeof(trnssol));
    s->refcount = 1;
    s->next = tc->sols;
    if (tc->sols)
        tc->sols->prev = s;
    tc->sols = s;
    return s;
}

static void sol_unlink_free(trnsctx *tc, trnssol *s)
{
    if (s->prev)
        s->prev->next = s->next;
    else if (tc->sols == s)
        tc->sols = s->next;
    if (s->next)
        s->next->prev = s->prev;
    vltrns_ni->vlfreeobj(nullptr, s, sizeof(trnssol));
}

void *mpsol_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum)
{
    (void)typnum;
    if (ref) {
        ((trnssol *)ref)->refcount++;
        return ref;
    }
    trnssol *s = sol_new((trnsctx *)libctx);
    if (!s)
        out_of_memory(ctx);
    return s;
}

void mpsol_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum)
{
    trnssol *s = (trnssol *)obj;
    if (!s || --s->refcount > 0)
        return;
    sol_empty(ctx, (trnsctx *)libctx, s, typnum >= 0);
    sol_unlink_free((trnsctx *)libctx, s);
}

int mpsol_copy(TRNMcontext *ctx, void *libctx, void *dst, void *src, int typnum)
{
    (void)typnum;
    trnssol *d = (trnssol *)dst, *s = (trnssol *)src;
    if (!d || d == s)
        return 0;
    sol_empty(ctx, (trnsctx *)libctx, d, 1);
    if (!s)
        return 0;
    if (sol_copyentries(ctx, d, s)) {
        out_of_memory(ctx);
        return 1;
    }
    return 0;
}

void vltrns_freesols(trnsctx *tc)
{
    cache_drop(tc);
    while (tc->sols) {
        trnssol *s = tc->sols;
        sol_empty(nullptr, tc, s, 0);
        sol_unlink_free(tc, s);
    }
}

int vltrns_getsolentry(TRNMcontext *ctx, void *sol, int index, void **var, double *value)
{
    (void)ctx;
    const trnssol *s = (const trnssol *)sol;
    if (!s || index < 0 || index >= s->count)
        return -1;
    if (var)
        *var = s->vars[index];
    if (value)
        *value = s->values[index];
    return s->count - index - 1;
}

/* ---- Comparison -------------------------------------------------------------------- */

static double zero_tolerance(TRNMcontext *ctx)
{
    double tol = 0;
    if (!ctx || vltrns_ni->vlgetctrlpar(ctx, 0, &tol) != 0)
        tol = 0;
    return tol;
}

static int sol_equal(const trnssol *a, const trnssol *b, double tol)
{
    if (!a || !b) {
        const trnssol *o = a ? a : b;
        return !o || o->count == 0;
    }
    if (a->count != b->count)
        return 0;
    for (int32_t i = 0; i < a->count; i++) {
        double d = a->values[i] - b->values[i];
        if (a->vars[i] != b->vars[i] || d > tol || -d > tol)
            return 0;
    }
    return 1;
}

/* The type's comparison for `=` and `<>` (operator code in bits 12-16). */
int mpsol_compare(TRNMcontext *ctx, void *libctx, void *first, void *second, int type)
{
    (void)libctx;
    unsigned op = ((unsigned)type >> 12) & 0x1F;
    if (op > 1)
        return -13;
    int same = sol_equal((const trnssol *)first, (const trnssol *)second, zero_tolerance(ctx));
    return op == 0 ? same : !same;
}

/* ---- Entries from the language ----------------------------------------------------- */

int vltrns_resetsol(TRNMcontext *ctx, void *libctx)
{
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    if (s)
        sol_empty(ctx, (trnsctx *)libctx, s, 1);
    return TRNM_RT_OK;
}

int vltrns_getsize_sol(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, s ? s->count : 0);
    return TRNM_RT_OK;
}

int vltrns_setsol(TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    TRNMmpvar v = TRNM_POP_REF(ctx);
    double value = TRNM_POP_REAL(ctx);
    if (!s || !v) {
        vltrns_error(ctx, TRNSMSG_INVALID_PARAMETER_FOR, "setsol");
        return TRNM_RT_ERROR;
    }
    int32_t at = s->count > 0 && (uintptr_t)v > (uintptr_t)s->vars[s->count - 1]
                     ? -s->count - 1
                     : sol_find(s, v);
    if (at >= 0) {
        s->values[at] = value;
        trnssolcache *c = tc->solcache;
        int32_t k = serial_of(ctx, v);
        if (c && c->owner == s && k >= c->low && k <= c->high && c->vars[k - c->low] == v)
            c->values[k - c->low] = value;
        return TRNM_RT_OK;
    }
    cache_drop_of(tc, s);
    if (s->count == s->capacity && sol_reserve(s, s->capacity + GROW_BY)) {
        out_of_memory(ctx);
        return TRNM_RT_ERROR;
    }
    at = -at - 1;
    size_t tail = (size_t)(s->count - at);
    memmove(s->values + at + 1, s->values + at, tail * sizeof(double));
    memmove(s->vars + at + 1, s->vars + at, tail * sizeof(TRNMmpvar));
    s->values[at] = value;
    s->vars[at] = v;
    s->count++;
    sol_widen(ctx, s, v);
    vltrns_ni->vlnewobj(ctx, TRNM_TYP_MPVAR, v);
    return TRNM_RT_OK;
}

int vltrns_getsol_v(TRNMcontext *ctx, void *libctx)
{
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    TRNMmpvar v = TRNM_POP_REF(ctx);
    TRNM_PUSH_REAL(ctx, sol_value(ctx, (trnsctx *)libctx, s, v));
    return TRNM_RT_OK;
}

/* The value of the constraint's expression (constant included) on s. */
static double eval_ctr(TRNMcontext *ctx, trnsctx *tc, trnssol *s, TRNMlinctr c)
{
    if (!c || !s || s->count == 0)
        return 0;
    cache_of(ctx, tc, s); /* without it the binary search still answers */
    TRNMmpvar v = nullptr;
    double coef = 0, sum = 0;
    void *cur = vltrns_ni->vlnextctrterm(ctx, c, nullptr, &v, &coef);
    sum = coef;
    while (cur) {
        cur = vltrns_ni->vlnextctrterm(ctx, c, cur, &v, &coef);
        if (v)
            sum += coef * sol_value(ctx, tc, s, v);
    }
    return sum;
}

int vltrns_getsol_c(TRNMcontext *ctx, void *libctx)
{
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    TRNMlinctr c = TRNM_POP_REF(ctx);
    TRNM_PUSH_REAL(ctx, eval_ctr(ctx, (trnsctx *)libctx, s, c));
    return TRNM_RT_OK;
}

/* ---- Through the nonlinear module ------------------------------------------------------- */

/* The runtime's status of a math error (division by zero, a domain error). */
#define STATUS_MATH 3

typedef double (*nl_solprovider)(void *data, void *var);
typedef void (*nl_setsolprovider_fn)(TRNMcontext *ctx, void *nlctx, nl_solprovider fn,
                                     void *data);
typedef void *(*nl_etrntree_fn)(void *expr);
typedef double (*nl_evaletrn_fn)(TRNMcontext *ctx, void *tree, int *status, const char **text);
typedef int (*nl_setinitval_fn)(TRNMcontext *ctx, void *nlctx);

struct solprobe {
    TRNMcontext *ctx;
    trnsctx *tc;
    trnssol *s;
};

/* vlnl's value of a variable while it evaluates on a solution. */
static double value_in_solution(void *data, void *var)
{
    solprobe *p = (solprobe *)data;
    return sol_value(p->ctx, p->tc, p->s, (TRNMmpvar)var);
}

int vltrns_getsol_n(TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    void *expr = TRNM_POP_REF(ctx);
    void *nlctx = nullptr;
    auto setprov = (nl_setsolprovider_fn)vltrns_nlentry(ctx, VLNL_SRV_SETSOLPROVIDER, &nlctx);
    auto tree = (nl_etrntree_fn)vltrns_nlentry(ctx, VLNL_SRV_ETRNTREE, &nlctx);
    auto eval = (nl_evaletrn_fn)vltrns_nlentry(ctx, VLNL_SRV_EVALETRN, &nlctx);
    if (!setprov || !tree || !eval) {
        vltrns_error(ctx, TRNSMSG_INTERNAL_ERROR);
        return TRNM_RT_ERROR;
    }
    if (!expr || !s || s->count == 0) {
        TRNM_PUSH_REAL(ctx, 0.0);
        return TRNM_RT_OK;
    }
    cache_of(ctx, tc, s); /* without it the binary search still answers */
    solprobe probe = {ctx, tc, s};
    setprov(ctx, nlctx, value_in_solution, &probe);
    int status = 0;
    const char *text = nullptr;
    double v = eval(ctx, tree(expr), &status, &text);
    setprov(ctx, nlctx, nullptr, nullptr);
    TRNM_PUSH_REAL(ctx, status == 0 ? v : 0.0);
    if (status == 0)
        return TRNM_RT_OK;
    if (status == 1)
        vltrns_error(ctx, TRNSMSG_DIVISION_BY);
    else if (status == 2)
        vltrns_error(ctx, TRNSMSG_MATH_ERROR, text ? text : "");
    else
        vltrns_error(ctx, TRNSMSG_INTERNAL_ERROR_IN, "getsol");
    return STATUS_MATH;
}

/* Room on the evaluation stack for n more cells (the context's first
 * words: top, base, limit). */
static int stack_room(TRNMcontext *ctx, int n)
{
    TRNMcell **words = (TRNMcell **)ctx;
    return words[0] + n <= words[2];
}

int vltrns_copysoltoinit(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    void *nlctx = nullptr;
    auto setinit = (nl_setinitval_fn)vltrns_nlentry(ctx, VLNL_SRV_SETINITVAL, &nlctx);
    if (!setinit) {
        vltrns_error(ctx, TRNSMSG_THIS_ROUTINE_REQUIRES);
        return TRNM_RT_ERROR;
    }
    if (!stack_room(ctx, 2))
        return TRNM_RT_STACK;
    for (int32_t i = 0; s && i < s->count; i++) {
        TRNM_PUSH_REAL(ctx, s->values[i]);
        TRNM_PUSH_REF(ctx, s->vars[i]);
        if (setinit(ctx, nlctx) != 0)
            return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

int vltrns_getvars_sol(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    void *set = TRNM_POP_REF(ctx);
    if (!set) {
        vltrns_error(ctx, TRNSMSG_TRYING_TO_ACCESS_AN);
        return TRNM_RT_ERROR;
    }
    if (!((uint32_t)vltrns_ni->TRNMgetsettype(set) & SET_MODIFIABLE)) {
        vltrns_error(ctx, TRNSMSG_PLEASE_USE_A, "getvars");
        return TRNM_RT_ERROR;
    }
    if (vltrns_ni->vlclearset(ctx, set) != 0)
        return TRNM_RT_ERROR;
    for (int32_t i = 0; s && i < s->count; i++) {
        void *v = s->vars[i];
        int pos = 0;
        if (vltrns_ni->vlsetaddelt(ctx, set, &v, &pos) != 0)
            return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

/* ---- Operators --------------------------------------------------------------------- */

int vltrns_sol_dup(TRNMcontext *ctx, void *libctx)
{
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    if (!s) {
        TRNM_PUSH_REF(ctx, nullptr);
        return TRNM_RT_OK;
    }
    trnssol *d = sol_new((trnsctx *)libctx);
    if (!d) {
        out_of_memory(ctx);
        return TRNM_RT_ERROR;
    }
    if (sol_copyentries(ctx, d, s))
        out_of_memory(ctx);
    TRNM_PUSH_REF(ctx, d);
    return TRNM_RT_OK;
}

/* @:: the destination takes over the source's arrays and bounds; the
 * source, normally the temporary of @&, loses one reference. */
int vltrns_sol_assign(TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    trnssol *d = (trnssol *)TRNM_POP_REF(ctx);
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    if (!d || d == s)
        return TRNM_RT_OK;
    sol_empty(ctx, tc, d, 1);
    if (!s)
        return TRNM_RT_OK;
    cache_drop_of(tc, s);
    d->capacity = s->capacity;
    d->count = s->count;
    d->lowserial = s->lowserial;
    d->highserial = s->highserial;
    d->values = s->values;
    d->vars = s->vars;
    s->values = nullptr;
    s->vars = nullptr;
    s->capacity = s->count = s->lowserial = s->highserial = 0;
    mpsol_delete(ctx, libctx, s, 0);
    return TRNM_RT_OK;
}

int vltrns_sol_eq(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    trnssol *a = (trnssol *)TRNM_POP_REF(ctx);
    trnssol *b = (trnssol *)TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, sol_equal(a, b, zero_tolerance(ctx)) ? TRNM_TRUE : 0);
    return TRNM_RT_OK;
}

/* ---- Saving the current solution --------------------------------------------------- */

static trnsprob *sol_record(TRNMcontext *ctx, void *libctx)
{
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    if (!rec || !rec->activeprob || !vltrns_mx) {
        vltrns_error(ctx, TRNSMSG_INTERNAL_ERROR);
        return nullptr;
    }
    return rec;
}

static int compare_refs(const void *a, const void *b)
{
    uintptr_t x = (uintptr_t) * (const TRNMmpvar *)a, y = (uintptr_t) * (const TRNMmpvar *)b;
    return x < y ? -1 : x > y;
}

/* Column letters of the optimizer ("I" when they cannot be read); null
 * after a message when no array can be had. */
static char *column_types(TRNMcontext *ctx, trnsprob *rec, int ncols)
{
    char *types = (char *)malloc((size_t)ncols);
    if (!types) {
        out_of_memory(ctx);
        return nullptr;
    }
    memset(types, 'I', (size_t)ncols);
    int state = 0, ocols = 0;
    if (TRNSgetintattrib(rec->activeprob, TRNS_PRESOLVESTATE, &state) != 0)
        state = 0;
    if (!(state & PSTATE_PRESOLVED) &&
        TRNSgetintattrib(rec->activeprob, TRNS_COLS, &ocols) == 0 && ocols >= ncols &&
        TRNSgetcoltype(rec->activeprob, types, 0, ncols - 1) != 0)
        memset(types, 'I', (size_t)ncols);
    return types;
}

/* Fills the empty s with the matrix columns (all, or the non-continuous
 * ones with mip) and their current values; 0 or 11 after a message. */
static int fill_from_matrix(TRNMcontext *ctx, trnsprob *rec, trnssol *s, int ncols, int mip)
{
    char *types = mip ? column_types(ctx, rec, ncols) : nullptr;
    if (mip && !types)
        return TRNM_RT_ERROR;
    if (sol_reserve(s, ncols)) {
        free(types);
        out_of_memory(ctx);
        return TRNM_RT_ERROR;
    }
    for (int i = 0; i < ncols; i++) {
        vlmpvar *v = nullptr;
        int col = -1;
        if (!vltrns_mx->getmatcol(ctx, i, &v, &col) || !v)
            continue;
        if (!types || types[col >= 0 && col < ncols ? col : i] != 'C')
            s->vars[s->count++] = v;
    }
    free(types);
    if (s->count == 0) {
        sol_empty(ctx, (trnsctx *)rec->owner, s, 0);
        return TRNM_RT_OK;
    }
    qsort(s->vars, (size_t)s->count, sizeof(TRNMmpvar), compare_refs);
    for (int32_t i = 0; i < s->count; i++) {
        s->values[i] = vltrns_ni->vlgetvsol(ctx, s->vars[i]);
        sol_widen(ctx, s, s->vars[i]);
        vltrns_ni->vlnewobj(ctx, TRNM_TYP_MPVAR, s->vars[i]);
    }
    return TRNM_RT_OK;
}

static int save_current(TRNMcontext *ctx, void *libctx, int mip)
{
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    trnsprob *rec = sol_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    int ncols = 0, nrows, nsos, nents;
    vltrns_mx->getmatsizes(ctx, &ncols, &nrows, &nsos, &nents);
    if (ncols <= 0) {
        vltrns_error(ctx, TRNSMSG_NO_PROBLEM_AVAILABLE);
        return TRNM_RT_ERROR;
    }
    if (!(vltrns_ni->vlgetprobflags(ctx) & 1)) {
        vltrns_error(ctx, TRNSMSG_NO_SOLUTION_AVAILABLE);
        return TRNM_RT_ERROR;
    }
    if (!s) {
        vltrns_error(ctx, TRNSMSG_NULL_MPSOL);
        return TRNM_RT_ERROR;
    }
    sol_empty(ctx, (trnsctx *)libctx, s, 1);
    return fill_from_matrix(ctx, rec, s, ncols, mip);
}

int vltrns_savesol(TRNMcontext *ctx, void *libctx) { return save_current(ctx, libctx, 0); }
int vltrns_savemipsol(TRNMcontext *ctx, void *libctx) { return save_current(ctx, libctx, 1); }

/* ---- Handing solutions to the optimizer -------------------------------------------- */

static int no_solution(TRNMcontext *ctx)
{
    vltrns_error(ctx, TRNSMSG_NO_SOLUTION_PROVIDED);
    return TRNM_RT_ERROR;
}

static int intattr(trnsprob *rec, int id)
{
    int v = 0;
    return TRNSgetintattrib(rec->activeprob, id, &v) == 0 ? v : 0;
}

/* A zero-filled vector of n reals with each entry's value at its
 * variable's column (columns outside 0..n-1 left out); null after a
 * message. */
static double *dense_vector(TRNMcontext *ctx, const trnssol *s, int n)
{
    double *x = (double *)calloc((size_t)(n > 0 ? n : 1), sizeof(double));
    if (!x) {
        out_of_memory(ctx);
        return nullptr;
    }
    for (int32_t i = 0; i < s->count; i++) {
        int col = vltrns_ni->vlgetvarcol(ctx, s->vars[i]);
        if (col >= 0 && col < n)
            x[col] = s->values[i];
    }
    return x;
}

int vltrns_loadmipsol(TRNMcontext *ctx, void *libctx)
{
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    trnsprob *rec = sol_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    if (!s || s->count == 0)
        return no_solution(ctx);
    int n = vltrns_startcols(ctx, rec);
    if (n == 0)
        return TRNM_RT_ERROR;
    double *x = dense_vector(ctx, s, n);
    if (!x)
        return TRNM_RT_ERROR;
    return vltrns_loadstart(ctx, rec, x);
}

int vltrns_addmipsol(TRNMcontext *ctx, void *libctx)
{
    const char *name = TRNM_POP_STRING(ctx);
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    trnsprob *rec = sol_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    if (!s || s->count == 0)
        return no_solution(ctx);
    int ncols = intattr(rec, ATT_ORIGCOLS);
    double *vals = (double *)malloc((size_t)s->count * sizeof(double));
    int *cols = (int *)malloc((size_t)s->count * sizeof(int));
    if (!vals || !cols) {
        free(vals);
        free(cols);
        out_of_memory(ctx);
        return TRNM_RT_ERROR;
    }
    int n = 0;
    for (int32_t i = 0; i < s->count; i++) {
        int col = vltrns_ni->vlgetvarcol(ctx, s->vars[i]);
        if (col >= 0 && col < ncols) {
            vals[n] = s->values[i];
            cols[n++] = col;
        }
    }
    int rc = n > 0 ? TRNSaddmipsol(rec->activeprob, n, vals, cols, name ? name : "") : 0;
    free(vals);
    free(cols);
    if (n == 0)
        return no_solution(ctx);
    return rc == 0 ? TRNM_RT_OK : TRNM_RT_ERROR;
}

static int call_failed(TRNMcontext *ctx, const char *what)
{
    vltrns_error(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, what);
    return TRNM_RT_ERROR;
}

int vltrns_calcsolinfo(TRNMcontext *ctx, void *libctx)
{
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    int code = TRNM_POP_INT(ctx);
    trnsprob *rec = sol_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    if (!s || s->count == 0)
        return no_solution(ctx);
    double *x = dense_vector(ctx, s, intattr(rec, TRNS_COLS));
    if (!x)
        return TRNM_RT_ERROR;
    double result = 0;
    int rc = TRNScalcsolinfo(rec->activeprob, x, nullptr, code, &result);
    free(x);
    if (rc != 0)
        return call_failed(ctx, "calcsolinfo");
    TRNM_PUSH_REAL(ctx, result);
    return TRNM_RT_OK;
}

/* A new solution over every matrix column with its value read from x at
 * the variable's column; null after a message. */
static trnssol *sol_from_vector(TRNMcontext *ctx, trnsctx *tc, const double *x, int n)
{
    trnssol *s = sol_new(tc);
    int ncols = 0, nrows, nsos, nents;
    vltrns_mx->getmatsizes(ctx, &ncols, &nrows, &nsos, &nents);
    if (!s || (ncols > 0 && sol_reserve(s, ncols))) {
        if (s)
            sol_unlink_free(tc, s);
        out_of_memory(ctx);
        return nullptr;
    }
    for (int i = 0; i < ncols; i++) {
        vlmpvar *v = nullptr;
        int col = -1;
        if (vltrns_mx->getmatcol(ctx, i, &v, &col) && v)
            s->vars[s->count++] = v;
    }
    if (s->count > 0)
        qsort(s->vars, (size_t)s->count, sizeof(TRNMmpvar), compare_refs);
    for (int32_t i = 0; i < s->count; i++) {
        int col = vltrns_ni->vlgetvarcol(ctx, s->vars[i]);
        s->values[i] = col >= 0 && col < n ? x[col] : 0;
        sol_widen(ctx, s, s->vars[i]);
        vltrns_ni->vlnewobj(ctx, TRNM_TYP_MPVAR, s->vars[i]);
    }
    return s;
}

static int refine(TRNMcontext *ctx, void *libctx, trnssol *s, int options)
{
    trnsprob *rec = sol_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    if (!s || s->count == 0)
        return no_solution(ctx);
    int n = intattr(rec, ATT_ORIGCOLS);
    double *xin = dense_vector(ctx, s, n);
    double *xout = (double *)calloc((size_t)(n > 0 ? n : 1), sizeof(double));
    if (!xin || !xout) {
        if (xin && !xout)
            out_of_memory(ctx);
        free(xin);
        free(xout);
        return TRNM_RT_ERROR;
    }
    int status = 0;
    int rc = TRNSrefinemipsol(rec->activeprob, options, "", xin, xout, &status);
    trnssol *r = rc == 0 ? sol_from_vector(ctx, (trnsctx *)libctx, status == REFINED ? xout : xin, n)
                         : nullptr;
    free(xin);
    free(xout);
    if (rc != 0)
        return call_failed(ctx, "refinemipsol");
    if (!r)
        return TRNM_RT_ERROR;
    TRNM_PUSH_REF(ctx, r);
    return TRNM_RT_OK;
}

int vltrns_refinemipsol(TRNMcontext *ctx, void *libctx)
{
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    return refine(ctx, libctx, s, 0);
}

int vltrns_refinemipsol_i(TRNMcontext *ctx, void *libctx)
{
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    int options = TRNM_POP_INT(ctx);
    return refine(ctx, libctx, s, options);
}

/* ---- The text file ----------------------------------------------------------------- */

typedef struct serialpos {
    int32_t serial, index;
} serialpos;

static int compare_serials(const void *a, const void *b)
{
    const serialpos *x = (const serialpos *)a, *y = (const serialpos *)b;
    if (x->serial != y->serial)
        return x->serial < y->serial ? -1 : 1;
    return x->index < y->index ? -1 : x->index > y->index;
}

static void write_entry(TRNMcontext *ctx, TRNMmpvar v, double value, int hex)
{
    int col = vltrns_ni->vlgetvarcol(ctx, v);
    const char *name = col >= 0 ? vltrns_mx->getmatname(ctx, 0, col) : nullptr;
    char buf[32];
    if (!name) {
        snprintf(buf, sizeof buf, "_CS%d", serial_of(ctx, v));
        name = buf;
    }
    if (!hex) {
        vltrns_ni->vlprintf(ctx, " C %s %r\n", name, value);
        return;
    }
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    unsigned char b[8];
    for (int k = 0; k < 8; k++)
        b[k] = (unsigned char)(bits >> (56 - 8 * k));
    vltrns_ni->vlprintf(ctx, " C %s 0x%02x%02x%02x%02x%02x%02x%02x%02x\n", name, b[0], b[1],
                        b[2], b[3], b[4], b[5], b[6], b[7]);
}

/* writesol (solution, name, file, options): the solution as text, its
 * lines in the order of the variables' serial numbers. */
int vltrns_writesol_obj(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    trnssol *s = (trnssol *)TRNM_POP_REF(ctx);
    const char *name = TRNM_POP_STRING(ctx);
    const char *file = TRNM_POP_STRING(ctx);
    const char *opts = TRNM_POP_STRING(ctx);
    int hex = opts && strchr(opts, 'x') != nullptr;
    if (!vltrns_mx)
        return TRNM_RT_ERROR;
    vltrns_mx->genmatnames(ctx, (void *)1, nullptr, 0);
    serialpos *order = nullptr;
    if (s && s->count > 0) {
        order = (serialpos *)malloc((size_t)s->count * sizeof(serialpos));
        if (!order) {
            out_of_memory(ctx);
            return TRNM_RT_ERROR;
        }
        for (int32_t i = 0; i < s->count; i++)
            order[i] = {serial_of(ctx, s->vars[i]), i};
        qsort(order, (size_t)s->count, sizeof(serialpos), compare_serials);
    }
    /* a named file is written as a whole (the old one stays when the write
     * fails); without a name the run's output is written as it goes */
    int whole = file && *file ? TRNM_F_WHOLE : 0;
    if (vltrns_ni->vlopenfile(ctx, TRNM_F_OUTPUT | whole, file ? file : "") < 0) {
        free(order);
        return ST_IOERR;
    }
    vltrns_ni->vlprintf(ctx, "NAME %s\n", name ? name : "solution");
    for (int32_t i = 0; order && i < s->count; i++)
        write_entry(ctx, s->vars[order[i].index], s->values[order[i].index], hex);
    free(order);
    vltrns_ni->vlprintf(ctx, "ENDATA\n");
    return vltrns_ni->vlclosefile(ctx, TRNM_F_OUTPUT) == 0 ? TRNM_RT_OK : ST_IOERR;
}
