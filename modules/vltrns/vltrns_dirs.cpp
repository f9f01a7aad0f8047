/*
 * vltrns: declarations a model makes for the MIP search of its current
 * problem, kept in the problem's record and handed to the optimizer by
 * every load: branching directives (`setmipdir`, `clearmipdir`), model
 * cuts (`setmodcut`, `clearmodcut`), secure vectors (`defsecurevecs`) and
 * delayed rows (`defdelayedrows`). Also the directives as text
 * (`writedirs`), and the small problem changes `fixglobal`,
 * `basisstability` and `setarchconsistency`.
 *
 * Records hold one runtime reference per declared object; the problem
 * reset releases them, the context's release only frees the nodes (the
 * run has released the objects by then).
 */
#include <float.h>
#include <limits.h>
#include <stdlib.h>

#include "vltrns.h"

// Stores what a model declares in lists and set references of the problem record, and turns them
// into index arrays for the optimizer when vltrns_loadextras runs. The language entry points pop
// their arguments, find the record through dirs_record and keep a runtime reference to the object.
// Row, column and set numbers are looked up only at load or write time, so an object that is not
// in the matrix then is skipped without an error. vltrns_writedirs walks the same lists and leaves
// them unchanged.
#define ST_IOERR 13
#define SETOF_MPVAR 0x3005  /* type word of a set of decision variables */
#define SETOF_LINCTR 0x3006 /* type word of a set of constraints */
#define SET_MODIFIABLE 0x20000u
// Shift and mask together pick bits 16 to 19: a type word of 0x23006 gives code 2.
#define CTR_CODESHIFT 16 /* the type code in a constraint's type word */
#define CTR_CODEBITS 0xF
#define DIR_MAXKIND 8
// The kinds are plain numbers, not bits to combine (3 is PU, not UP with DN). A stored type holds
// one kind plus the DIR_SOS flag, so code that compares kinds masks the flag off first.
#define DIR_PR 0
#define DIR_UP 1
#define DIR_DN 2
#define DIR_PU 3
#define DIR_PD 4
#define DIR_BR 8
// Priority of an entity that has some other directive but no PR.
#define DEFAULT_PRIORITY 500

static int out_of_memory(TRNMcontext *ctx)
{
    vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
    return TRNM_RT_ERROR;
}

// A null result means the error is already reported, so callers just return. Callers with
// arguments pop them before calling, which leaves the stack balanced on failure too.
static trnsprob *dirs_record(TRNMcontext *ctx, void *libctx)
{
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    if (!rec || !rec->activeprob) {
        vltrns_error(ctx, TRNSMSG_INTERNAL_ERROR);
        return nullptr;
    }
    return rec;
}

/* ---- Clearing ---------------------------------------------------------------------- */

void vltrns_cleardirs(TRNMcontext *ctx, trnsprob *rec)
{
    for (trnsdir *d = rec->dirs, *next; d; d = next) {
        next = d->next;
        // The type passed here must match the one add_directive gave to vlnewobj, hence the test
        // of the same flag. With a null context the reference is left alone and only the node
        // goes.
        if (ctx)
            vltrns_ni->vldelobj(ctx, d->type & DIR_SOS ? TRNM_TYP_LINCTR : TRNM_TYP_MPVAR, d->ref);
        free(d);
    }
    // Both ends are reset together: add_directive tests dirstail, and a stale tail would make it
    // write into a freed node.
    rec->dirs = rec->dirstail = nullptr;
    rec->ndirs = 0;
}

void vltrns_clearmodcuts(TRNMcontext *ctx, trnsprob *rec)
{
    for (trnsmodcut *m = rec->modcuts, *next; m; m = next) {
        next = m->next;
        if (ctx)
            vltrns_ni->vldelobj(ctx, TRNM_TYP_LINCTR, m->ctr);
        free(m);
    }
    rec->modcuts = nullptr;
    // load_modelcuts sizes its array from this count, so it has to follow the list.
    rec->nmodcuts = 0;
}

// The slot becomes null even without a context, so a second call finds nothing to release.
static void drop_set(TRNMcontext *ctx, void **slot, int type)
{
    if (*slot && ctx)
        vltrns_ni->vldelobj(ctx, type, *slot);
    *slot = nullptr;
}

void vltrns_cleardecls(TRNMcontext *ctx, trnsprob *rec)
{
    vltrns_cleardirs(ctx, rec);
    vltrns_clearmodcuts(ctx, rec);
    drop_set(ctx, &rec->securevars, SETOF_MPVAR);
    drop_set(ctx, &rec->securectrs, SETOF_LINCTR);
    drop_set(ctx, &rec->delayedrows, SETOF_LINCTR);
}

// The null context makes each clear skip the runtime calls. The main record is a member of the
// context, not allocated on its own, and gets its own call.
void vltrns_dropdecls(trnsctx *tc)
{
    for (trnsprob *rec = tc->probs; rec; rec = rec->next)
        vltrns_cleardecls(nullptr, rec);
    vltrns_cleardecls(nullptr, &tc->mainprob);
}

/* ---- Declarations from the language ------------------------------------------------ */

/* Replaces the stored set when set differs: a new reference when the set
 * may still change or is not empty, else null. */
static void store_set(TRNMcontext *ctx, void **slot, void *set, int type)
{
    // Declaring the same set again keeps the reference already held; going on would release it
    // just before taking a new one on the same set.
    if (set == *slot)
        return;
    // The old set goes whatever the new one is, so a null set or a fixed empty one withdraws the
    // declaration.
    drop_set(ctx, slot, type);
    // An empty set that may still change is kept because its size is read again at load time, when
    // it may have elements.
    if (set && (((uint32_t)vltrns_ni->TRNMgetsettype(set) & SET_MODIFIABLE) ||
                vltrns_ni->TRNMgetsetsize(set) > 0))
        *slot = vltrns_ni->vlnewobj(ctx, type, set);
}

int vltrns_defsecurevecs(TRNMcontext *ctx, void *libctx)
{
    void *vars = TRNM_POP_REF(ctx);
    void *ctrs = TRNM_POP_REF(ctx);
    trnsprob *rec = dirs_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    // Each call replaces both sets: passing variables and a null constraint set drops the
    // constraints declared earlier.
    store_set(ctx, &rec->securevars, vars, SETOF_MPVAR);
    store_set(ctx, &rec->securectrs, ctrs, SETOF_LINCTR);
    return TRNM_RT_OK;
}

int vltrns_defdelayedrows(TRNMcontext *ctx, void *libctx)
{
    void *ctrs = TRNM_POP_REF(ctx);
    trnsprob *rec = dirs_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    // A second call replaces the earlier set; the rows of two calls are not merged.
    store_set(ctx, &rec->delayedrows, ctrs, SETOF_LINCTR);
    return TRNM_RT_OK;
}

int vltrns_setmodcut(TRNMcontext *ctx, void *libctx)
{
    void *c = TRNM_POP_REF(ctx);
    trnsprob *rec = dirs_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    if (!c)
        return TRNM_RT_OK;
    int type = (vltrns_ni->vlgetctrtype(c) >> CTR_CODESHIFT) & CTR_CODEBITS;
    // Codes 1 to 3 are accepted; 0 and 4 to 15 are refused before anything is stored.
    if (type < 1 || type > 3) {
        vltrns_error(ctx, TRNSMSG_WRONG_CONSTRAINT_TYPE);
        return TRNM_RT_ERROR;
    }
    void *v = nullptr;
    double k = 0;
    // Asking for the term after null fetches the first one. The variable and coefficient are not
    // used, only whether a term exists.
    if (!vltrns_ni->vlnextctrterm(ctx, c, nullptr, &v, &k))
        return TRNM_RT_OK; /* a constant only */
    trnsmodcut *m = (trnsmodcut *)malloc(sizeof *m);
    if (!m)
        return out_of_memory(ctx);
    // The reference is taken after the allocation has succeeded, so the out-of-memory return
    // leaves none behind.
    m->ctr = vltrns_ni->vlnewobj(ctx, TRNM_TYP_LINCTR, c);
    // Insertion at the head reverses the order: cuts declared as A, B, C are loaded and written as
    // C, B, A.
    m->next = rec->modcuts;
    rec->modcuts = m;
    rec->nmodcuts++;
    return TRNM_RT_OK;
}

int vltrns_clearmodcut(TRNMcontext *ctx, void *libctx)
{
    trnsprob *rec = dirs_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    vltrns_clearmodcuts(ctx, rec);
    return TRNM_RT_OK;
}

/* Appends a directive {kind (+DIR_SOS for a set), entity, value}. */
static int add_directive(TRNMcontext *ctx, void *libctx, void *ent, int kind, double value, int sos)
{
    trnsprob *rec = dirs_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    // A null entity is ignored before the kind is looked at, so a wrong kind raises no error in
    // that case.
    if (!ent)
        return TRNM_RT_OK;
    if (kind < 0 || kind > DIR_MAXKIND) {
        vltrns_error(ctx, TRNSMSG_WRONG_DIRECTIVE_TYPE);
        return TRNM_RT_ERROR;
    }
    trnsdir *d = (trnsdir *)malloc(sizeof *d);
    if (!d)
        return out_of_memory(ctx);
    // DIR_SOS records which type of object ref is; clearing, loading and writing all rely on it to
    // pick the right runtime call.
    d->type = kind | (sos ? DIR_SOS : 0);
    d->ref = vltrns_ni->vlnewobj(ctx, sos ? TRNM_TYP_LINCTR : TRNM_TYP_MPVAR, ent);
    d->value = value;
    d->next = nullptr;
    // Appending keeps the order of declaration, which counts twice: a later directive overrides an
    // earlier one in dir_apply, and branching entities are passed on in list order.
    if (rec->dirstail)
        rec->dirstail->next = d;
    else
        rec->dirs = d;
    rec->dirstail = d;
    rec->ndirs++;
    return TRNM_RT_OK;
}

static int setmipdir(TRNMcontext *ctx, void *libctx, int sos, int withvalue)
{
    void *ent = TRNM_POP_REF(ctx);
    int kind = TRNM_POP_INT(ctx);
    // The value is popped only for the variants that have one; otherwise the pop would take
    // something that is not an argument of this call. Without it the value is 0, so a PR directive
    // then sets priority 0, not the default 500.
    double value = withvalue ? TRNM_POP_REAL(ctx) : 0;
    return add_directive(ctx, libctx, ent, kind, value, sos);
}

// The two flags say whether the entity is a constraint object (1) or a variable (0), and whether a
// value follows the kind on the stack.
int vltrns_setmipdir_cir(TRNMcontext *ctx, void *libctx) { return setmipdir(ctx, libctx, 1, 1); }
int vltrns_setmipdir_vir(TRNMcontext *ctx, void *libctx) { return setmipdir(ctx, libctx, 0, 1); }
int vltrns_setmipdir_ci(TRNMcontext *ctx, void *libctx) { return setmipdir(ctx, libctx, 1, 0); }
int vltrns_setmipdir_vi(TRNMcontext *ctx, void *libctx) { return setmipdir(ctx, libctx, 0, 0); }

int vltrns_clearmipdir(TRNMcontext *ctx, void *libctx)
{
    trnsprob *rec = dirs_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    // Directives only: model cuts, secure vectors and delayed rows stay declared.
    vltrns_cleardirs(ctx, rec);
    return TRNM_RT_OK;
}

/* ---- Problem changes --------------------------------------------------------------- */

static int fixglobal(TRNMcontext *ctx, void *libctx, int round)
{
    trnsprob *rec = dirs_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    // Done ahead of the call that changes the problem, so the maps are gone even when that call
    // fails.
    vltrns_dropmaps(rec, 0);
    return TRNSfixglobals(rec->activeprob, round) == 0 ? TRNM_RT_OK : TRNM_RT_ERROR;
}

int vltrns_fixglobal(TRNMcontext *ctx, void *libctx) { return fixglobal(ctx, libctx, 0); }

int vltrns_fixglobal_b(TRNMcontext *ctx, void *libctx)
{
    int round = TRNM_POP_INT(ctx);
    return fixglobal(ctx, libctx, round != 0);
}

int vltrns_basisstability(TRNMcontext *ctx, void *libctx)
{
    int type = TRNM_POP_INT(ctx);
    int norm = TRNM_POP_INT(ctx);
    int scaled = TRNM_POP_INT(ctx);
    trnsprob *rec = dirs_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    double value = 0;
    if (TRNSbasisstability(rec->activeprob, type, norm, scaled != 0, &value) != 0)
        return TRNM_RT_ERROR;
    // The result is pushed on success alone; after an error the stack holds nothing from this
    // call.
    TRNM_PUSH_REAL(ctx, value);
    return TRNM_RT_OK;
}

/* The optimizer library runs the same serial code on every platform, so
 * its results never depend on the architecture: every mode is accepted
 * and changes nothing. */
int vltrns_setarchconsistency(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    // The mode is popped although it is unused, since leaving it would shift the arguments of
    // whatever runs next.
    TRNM_POP_INT(ctx);
    return TRNM_RT_OK;
}

/* ---- Loading the declarations ------------------------------------------------------ */

/* The entity number of a directive: its column, or -(k+1) for the set k;
 * INT_MIN when the object is not in the matrix. */
static int dir_entity(TRNMcontext *ctx, const trnsdir *d, int ncols, int nsos)
{
    if (d->type & DIR_SOS) {
        int code = vltrns_ni->vlgetctrrow(ctx, d->ref);
        // Sets have row codes from -2 downwards: code -2 is set 0 and entity -1, code -3 is set 1
        // and entity -2. With nsos = 1 the code -3 is out of range and gives INT_MIN.
        int k = -(code + 2);
        return code < -1 && k < nsos ? -(k + 1) : INT_MIN;
    }
    int col = vltrns_ni->vlgetvarcol(ctx, d->ref);
    return col >= 0 && col < ncols ? col : INT_MIN;
}

/* Slot of entity e in the index over columns then sets. */
static int ent_slot(int e, int ncols) { return e >= 0 ? e : ncols - (e + 1); }

// Parallel arrays with one position per entity, the first n in use, in the layout TRNSloaddirs
// takes. index leads from an entity's slot to its position, or holds -1, so repeated directives
// for one entity meet in one entry without a search.
typedef struct dirarrays {
    int n;
    int *ent, *prio, *index;
    char *dir;
    double *up, *dn;
} dirarrays;

static void dirarrays_free(dirarrays *a)
{
    free(a->ent);
    free(a->prio);
    free(a->index);
    free(a->dir);
    free(a->up);
    free(a->dn);
}

// cap is the size of the entry arrays, nslots that of the index. On failure it returns 1 and
// leaves the arrays that were allocated to the caller's dirarrays_free.
static int dirarrays_alloc(dirarrays *a, int cap, int nslots)
{
    a->n = 0;
    a->ent = (int *)malloc((size_t)cap * sizeof(int));
    a->prio = (int *)malloc((size_t)cap * sizeof(int));
    a->dir = (char *)malloc((size_t)cap);
    a->up = (double *)malloc((size_t)cap * sizeof(double));
    a->dn = (double *)malloc((size_t)cap * sizeof(double));
    a->index = (int *)malloc((size_t)nslots * sizeof(int));
    // The test comes after all six allocations, so each pointer is either a block or null and can
    // be passed to free.
    if (!a->ent || !a->prio || !a->dir || !a->up || !a->dn || !a->index)
        return 1;
    // -1 marks a slot without an entry, because 0 is a valid position.
    for (int i = 0; i < nslots; i++)
        a->index[i] = -1;
    return 0;
}

/* The entry of entity e, made with the defaults when new; -1 when full. */
static int dir_entry(dirarrays *a, int e, int ncols, int cap, double pc)
{
    // With 10 columns, column 3 uses slot 3, set 0 (entity -1) slot 10 and set 1 (entity -2) slot
    // 11.
    int slot = ent_slot(e, ncols);
    if (a->index[slot] >= 0)
        return a->index[slot];
    if (a->n >= cap)
        return -1;
    int k = a->n++;
    a->index[slot] = k;
    a->ent[k] = e;
    // Every field gets a value here because the optimizer receives whole entries: an entity with
    // just a PU of 5 is loaded with priority 500, direction 'N', up cost 5 and down cost pc.
    a->prio[k] = DEFAULT_PRIORITY;
    a->dir[k] = 'N';
    a->up[k] = a->dn[k] = pc;
    return k;
}

static int to_int(double v)
{
    // NaN would fail both range tests below and reach the cast. Converting NaN or a value outside
    // the int range is undefined, so NaN gives 0 and large values are clamped: 3e10 becomes
    // INT_MAX, while 2.9 is cut to 2.
    if (v != v)
        return 0;
    if (v >= (double)INT_MAX)
        return INT_MAX;
    if (v <= (double)INT_MIN)
        return INT_MIN;
    return (int)v;
}

static void dir_apply(dirarrays *a, int k, const trnsdir *d)
{
    // Each kind sets its own field and the last one wins: UP followed by DN leaves 'D', and PR 10
    // followed by PR 20 leaves 20. A PR in between does not disturb the direction.
    switch (d->type & ~DIR_SOS) {
    case DIR_PR: a->prio[k] = to_int(d->value); break;
    case DIR_UP: a->dir[k] = 'U'; break;
    case DIR_DN: a->dir[k] = 'D'; break;
    case DIR_PU: a->up[k] = d->value; break;
    case DIR_PD: a->dn[k] = d->value; break;
    default: break;
    }
}

static int dirs_failed(TRNMcontext *ctx, const char *what)
{
    vltrns_error(ctx, TRNSMSG_ERROR_WHEN_LOADING_THE, what);
    return 1;
}

/* The distinct entities of branching directives, in list order. */
static int load_branchdirs(TRNMcontext *ctx, trnsprob *rec, dirarrays *a, int ncols, int nsos)
{
    int nslots = ncols + nsos, n = 0;
    // The index still holds positions from the first pass of load_dirs. Without this reset an
    // entity with both a PR and a BR directive would look like a duplicate and lose its branching
    // directive.
    for (int i = 0; i < nslots; i++)
        a->index[i] = -1;
    for (const trnsdir *d = rec->dirs; d; d = d->next) {
        // INT_MIN stands both for other kinds and for objects outside the matrix. The next test
        // checks it first, since ent_slot would overflow on it.
        int e = (d->type & ~DIR_SOS) == DIR_BR ? dir_entity(ctx, d, ncols, nsos) : INT_MIN;
        if (e == INT_MIN || a->index[ent_slot(e, ncols)] >= 0 || n >= nslots)
            continue;
        a->index[ent_slot(e, ncols)] = n;
        a->ent[n++] = e;
    }
    if (n > 0 && TRNSloadbranchdirs(rec->activeprob, n, a->ent, nullptr) != 0)
        return dirs_failed(ctx, "loadbranchdirs");
    return 0;
}

static int load_dirs(TRNMcontext *ctx, trnsprob *rec)
{
    int ncols = 0, nrows, nsos = 0, nents;
    vltrns_mx->getmatsizes(ctx, &ncols, &nrows, &nsos, &nents);
    // Having nothing to load counts as success. The directives stay in the record, so a later load
    // with integer entities can still use them.
    if (rec->ndirs < 1 || ncols <= 0 || !rec->ismip)
        return 0;
    int nslots = ncols + nsos;
    // Each entry needs a directive and a distinct slot, so the smaller count is enough: 3
    // directives on 100 slots make at most 3 entries.
    int cap = rec->ndirs < nslots ? rec->ndirs : nslots;
    double pc = 0;
    // An unreadable control is no error; the default pseudo cost is then 0.
    if (TRNSgetdblcontrol(rec->activeprob, TRNS_PSEUDOCOST, &pc) != 0)
        pc = 0;
    dirarrays a = {};
    /* the entity list is reused for branching entities: room for all */
    if (dirarrays_alloc(&a, nslots, nslots)) {
        dirarrays_free(&a);
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
        return 1;
    }
    int nbranch = 0, rc = 0;
    for (const trnsdir *d = rec->dirs; d; d = d->next) {
        int e = dir_entity(ctx, d, ncols, nsos);
        if (e == INT_MIN)
            continue;
        // Branching directives go to the optimizer by a separate call. Here they are merely
        // counted, duplicates included, since the count only decides whether that call is needed.
        if ((d->type & ~DIR_SOS) == DIR_BR) {
            nbranch++;
            continue;
        }
        int k = dir_entry(&a, e, ncols, cap, pc);
        if (k >= 0)
            dir_apply(&a, k, d);
    }
    // n is 0 when the list has nothing but branching directives or objects outside the matrix.
    if (a.n > 0 && TRNSloaddirs(rec->activeprob, a.n, a.ent, a.prio, a.dir, a.up, a.dn) != 0)
        rc = dirs_failed(ctx, "loaddirs");
    // Has to follow TRNSloaddirs, because load_branchdirs overwrites ent and index.
    if (rc == 0 && nbranch > 0) {
        a.n = 0;
        rc = load_branchdirs(ctx, rec, &a, ncols, nsos);
    }
    dirarrays_free(&a);
    return rc;
}

/* Rows (shifted by the offset) of the constraints of a set, or of the
 * model cuts, that are in the matrix. */
static int *set_rows(TRNMcontext *ctx, void *set, int offset, int *n)
{
    int size = set ? vltrns_ni->TRNMgetsetsize(set) : 0;
    *n = 0;
    // At least one element is requested because malloc(0) may return null, and callers read null
    // as out of memory. An empty or null set thus gives an array with *n = 0.
    int *rows = (int *)malloc((size_t)(size > 0 ? size : 1) * sizeof(int));
    // Set elements are numbered from 1.
    for (int p = 1; rows && p <= size; p++) {
        void *c = nullptr;
        if (!vltrns_ni->vlgetelsetval(ctx, set, p, &c) || !c)
            continue;
        int row = vltrns_ni->vlgetctrrow(ctx, c);
        // Matrix row 4 with offset 2 is passed on as row 6. Negative codes, which include sets,
        // are left out, so *n can be smaller than the size of the set.
        if (row >= 0)
            rows[(*n)++] = row + offset;
    }
    return rows;
}

// Counterpart of set_rows for variables; columns take no offset.
static int *set_cols(TRNMcontext *ctx, void *set, int *n)
{
    int size = set ? vltrns_ni->TRNMgetsetsize(set) : 0;
    *n = 0;
    int *cols = (int *)malloc((size_t)(size > 0 ? size : 1) * sizeof(int));
    for (int p = 1; cols && p <= size; p++) {
        void *v = nullptr;
        if (!vltrns_ni->vlgetelsetval(ctx, set, p, &v) || !v)
            continue;
        int col = vltrns_ni->vlgetvarcol(ctx, v);
        if (col >= 0)
            cols[(*n)++] = col;
    }
    return cols;
}

static int load_modelcuts(TRNMcontext *ctx, trnsprob *rec, int offset)
{
    if (rec->nmodcuts < 1)
        return 0;
    int *rows = (int *)malloc((size_t)rec->nmodcuts * sizeof(int));
    if (!rows) {
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
        return 1;
    }
    int n = 0;
    // The bound on n keeps the writes within the array, which was sized from the counter and not
    // from the list.
    for (const trnsmodcut *m = rec->modcuts; m && n < rec->nmodcuts; m = m->next) {
        int row = vltrns_ni->vlgetctrrow(ctx, m->ctr);
        if (row >= 0)
            rows[n++] = row + offset;
    }
    int rc = n > 0 ? TRNSloadmodelcuts(rec->activeprob, n, rows) : 0;
    free(rows);
    return rc;
}

static int load_securevecs(TRNMcontext *ctx, trnsprob *rec, int offset)
{
    if (!rec->securevars && !rec->securectrs)
        return 0;
    int nr = 0, nc = 0;
    int *rows = set_rows(ctx, rec->securectrs, offset, &nr);
    int *cols = set_cols(ctx, rec->securevars, &nc);
    int rc = 0;
    // Both arrays are built before the test, so one error path serves both, and free accepts the
    // null one.
    if (!rows || !cols) {
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
        rc = 1;
    } else if (nr > 0 || nc > 0) {
        rc = TRNSloadsecurevecs(rec->activeprob, nr, nc, rows, cols);
    }
    free(rows);
    free(cols);
    return rc;
}

static int load_delayed(TRNMcontext *ctx, trnsprob *rec, int offset)
{
    if (!rec->delayedrows)
        return 0;
    int n = 0;
    int *rows = set_rows(ctx, rec->delayedrows, offset, &n);
    if (!rows) {
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
        return 1;
    }
    // A set kept because it may change can be empty, or have no row in the matrix; the optimizer
    // is then not called.
    int rc = n > 0 ? TRNSloaddelayedrows(rec->activeprob, n, rows) : 0;
    free(rows);
    return rc;
}

int vltrns_loadextras(TRNMcontext *ctx, trnsprob *rec)
{
    // The offset applies to rows only. load_dirs does not take it, as directives name columns and
    // sets.
    int offset = vltrns_rowoffset(rec);
    // The first step that fails stops the rest, and its nonzero code is returned. What earlier
    // steps loaded is not undone here.
    int rc = load_dirs(ctx, rec);
    if (rc == 0)
        rc = load_modelcuts(ctx, rec, offset);
    if (rc == 0)
        rc = load_securevecs(ctx, rec, offset);
    if (rc == 0)
        rc = load_delayed(ctx, rec, offset);
    return rc;
}

/* ---- writedirs --------------------------------------------------------------------- */

static const char *dir_name(TRNMcontext *ctx, const trnsdir *d)
{
    if (d->type & DIR_SOS) {
        int code = vltrns_ni->vlgetctrrow(ctx, d->ref);
        // getmatname takes the raw code for a set, not the entity number dir_entity derives from
        // it. Its first argument after the context is 0 for columns, 1 for rows and 2 for sets.
        return code < -1 ? vltrns_mx->getmatname(ctx, 2, code) : nullptr;
    }
    int col = vltrns_ni->vlgetvarcol(ctx, d->ref);
    return col >= 0 ? vltrns_mx->getmatname(ctx, 0, col) : nullptr;
}

static void write_directive(TRNMcontext *ctx, const trnsdir *d)
{
    const char *name = dir_name(ctx, d);
    // Objects outside the matrix have no name and produce no line, as load_dirs skips them too.
    if (!name)
        return;
    switch (d->type & ~DIR_SOS) {
    // Printed through to_int like the loaded priority, so the text shows the number the optimizer
    // gets: a value of 2.9 is written as 2.
    case DIR_PR: vltrns_ni->vlprintf(ctx, " PR %-19s %d\n", name, to_int(d->value)); break;
    case DIR_UP: vltrns_ni->vlprintf(ctx, " UP %s\n", name); break;
    case DIR_DN: vltrns_ni->vlprintf(ctx, " DN %s\n", name); break;
    case DIR_PU: vltrns_ni->vlprintf(ctx, " PU %-19s %r\n", name, d->value); break;
    case DIR_PD: vltrns_ni->vlprintf(ctx, " PD %-19s %r\n", name, d->value); break;
    case DIR_BR: vltrns_ni->vlprintf(ctx, " BR %s\n", name); break;
    default: break;
    }
}

static void write_rowline(TRNMcontext *ctx, const char *tag, void *c)
{
    // A null element is treated like a constraint outside the matrix: no line.
    int row = c ? vltrns_ni->vlgetctrrow(ctx, c) : -1;
    const char *name = row >= 0 ? vltrns_mx->getmatname(ctx, 1, row) : nullptr;
    if (name)
        vltrns_ni->vlprintf(ctx, " %s %s\n", tag, name);
}

int vltrns_writedirs(TRNMcontext *ctx, void *libctx)
{
    const char *file = TRNM_POP_STRING(ctx);
    trnsprob *rec = dirs_record(ctx, libctx);
    if (!rec || !vltrns_mx)
        return TRNM_RT_ERROR;
    // Secure vectors have no text form here and do not count as something to write.
    int ndelayed = rec->delayedrows ? vltrns_ni->TRNMgetsetsize(rec->delayedrows) : 0;
    /* Nothing declared: nothing to write, and the file system (an
     * existing file included) is left as it is. */
    if (rec->ndirs <= 0 && rec->nmodcuts <= 0 && ndelayed <= 0)
        return TRNM_RT_OK;
    // Comes before the loops below, which fetch names through getmatname.
    vltrns_mx->genmatnames(ctx, (void *)1, nullptr, 0);
    /* a named file is written as a whole (the old one stays when the write
     * fails); without a name the run's output is written as it goes */
    int whole = file && *file ? TRNM_F_WHOLE : 0;
    if (vltrns_ni->vlopenfile(ctx, TRNM_F_OUTPUT | whole, file ? file : "") < 0)
        return ST_IOERR;
    for (const trnsdir *d = rec->dirs; d; d = d->next)
        write_directive(ctx, d);
    for (const trnsmodcut *m = rec->modcuts; m; m = m->next)
        write_rowline(ctx, "MC", m->ctr);
    for (int p = 1; p <= ndelayed; p++) {
        void *c = nullptr;
        // An element that cannot be read is passed over and the others are still written.
        if (vltrns_ni->vlgetelsetval(ctx, rec->delayedrows, p, &c))
            write_rowline(ctx, "DR", c);
    }
    /* A write that failed (reported by the stream) fails the call. */
    return vltrns_ni->vlclosefile(ctx, TRNM_F_OUTPUT) == 0 ? TRNM_RT_OK : ST_IOERR;
}
