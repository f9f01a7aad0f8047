/*
 * vltrns: the module type `basis`, a simplex basis kept in terms of the
 * model's own decision variables and constraints rather than matrix
 * column and row numbers, so that a basis saved after one optimisation can
 * be loaded after the problem changed and was regenerated (objects no
 * longer in the matrix are skipped, new ones take default statuses).
 *
 * An entry is one word: the object reference with the status (0-3) in its
 * two low bits (runtime references are at least 4-byte aligned). Both
 * tables stay sorted by word, so a lookup is a binary search. Each entry
 * holds one runtime reference to its object.
 */
#include <stdlib.h>
#include <string.h>

#include "vltrns.h"

#define ST_BITS ((uintptr_t)3)
#define GROW_BY 64

// A word of 0x1006 splits into the reference 0x1004 and status 2. A result of 0 means the entry
// names no object, which happens for matrix positions saved without one.
static uintptr_t ref_of(uintptr_t word) { return word & ~ST_BITS; }

static void out_of_memory(TRNMcontext *ctx)
{
    vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
}

/* ---- Tables ------------------------------------------------------------------------ */

static void table_release(TRNMcontext *ctx, basistab *t, int type, int release)
{
    if (release && ctx)
        for (int32_t i = 0; i < t->count; i++)
            if (ref_of(t->words[i]))
                vltrns_ni->vldelobj(ctx, type, (void *)ref_of(t->words[i]));
    free(t->words);
    t->words = nullptr;
    t->cap = t->count = 0;
}

static void basis_empty(TRNMcontext *ctx, trnsbasis *b, int release)
{
    table_release(ctx, &b->vars, TRNM_TYP_MPVAR, release);
    table_release(ctx, &b->ctrs, TRNM_TYP_LINCTR, release);
}

/* dst (empty) receives src's words with a new reference each; 0 or 1. */
static int table_copy(TRNMcontext *ctx, basistab *dst, const basistab *src, int type)
{
    if (src->count == 0)
        return 0;
    // The block is exactly count words, so cap equals count and the next insertion into the copy
    // has to grow it. When the allocation fails, dst is still a valid empty table.
    dst->words = (uintptr_t *)malloc((size_t)src->count * sizeof(uintptr_t));
    if (!dst->words)
        return 1;
    dst->cap = dst->count = src->count;
    memcpy(dst->words, src->words, (size_t)src->count * sizeof(uintptr_t));
    for (int32_t i = 0; i < dst->count; i++)
        if (ref_of(dst->words[i]))
            vltrns_ni->vlnewobj(ctx, type, (void *)ref_of(dst->words[i]));
    return 0;
}

/* Position of ref, or -(insertion point)-1. */
static int32_t table_find(const basistab *t, uintptr_t ref)
{
    int32_t lo = 0, hi = t->count - 1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        // Status bits are masked off before comparing, so an object is found whatever its status.
        // Sorting by whole word also sorts by reference, since the status only fills the two low
        // bits.
        uintptr_t r = ref_of(t->words[mid]);
        if (r == ref)
            return mid;
        if (r < ref)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // With references 0x10, 0x20 and 0x30, a search for 0x28 ends with lo = 2 and returns -3; the
    // caller turns that back into insertion point 2. The extra -1 keeps insertion point 0 distinct
    // from a hit at position 0.
    return -lo - 1;
}

/* The entry of ref, inserted (with a new reference) when missing; -1 after
 * an allocation failure. */
static int32_t table_entry(TRNMcontext *ctx, basistab *t, uintptr_t ref, int type)
{
    // Objects arriving in ascending reference order skip the search. With three entries and a
    // larger ref this yields -4, which decodes below to position 3, the end of the table.
    int32_t at = t->count > 0 && ref > ref_of(t->words[t->count - 1]) ? -t->count - 1
                                                                        : table_find(t, ref);
    if (at >= 0)
        return at;
    at = -at - 1;
    if (t->count == t->cap) {
        // The result goes to a temporary because a failed realloc leaves the old block allocated;
        // t then still owns its words and stays usable. An empty table has a null pointer and cap
        // 0, so its first insertion allocates 64 words.
        uintptr_t *w = (uintptr_t *)realloc(t->words, (size_t)(t->cap + GROW_BY) * sizeof(uintptr_t));
        if (!w)
            return -1;
        t->words = w;
        t->cap += GROW_BY;
    }
    memmove(t->words + at + 1, t->words + at, (size_t)(t->count - at) * sizeof(uintptr_t));
    // The new entry starts with status 0; set_status puts the wanted bits in afterwards.
    t->words[at] = ref;
    t->count++;
    vltrns_ni->vlnewobj(ctx, type, (void *)ref);
    return at;
}

static int compare_words(const void *a, const void *b)
{
    uintptr_t x = *(const uintptr_t *)a, y = *(const uintptr_t *)b;
    // Compares instead of subtracting, because the difference of two pointer-sized words may not
    // fit the int that qsort expects.
    return x < y ? -1 : x > y;
}

/* ---- Objects ----------------------------------------------------------------------- */

static trnsbasis *basis_new(trnsctx *tc)
{
    /* in the runtime's arena: the runtime keeps bases in 4-byte slots */
    trnsbasis *b = (trnsbasis *)vltrns_ni->vlallocobj(nullptr, sizeof(trnsbasis));
    // This one reference belongs to the creator. basis_create adds one when it is handed an
    // existing basis, and basis_delete takes one away.
    b->refcount = 1;
    // Each basis is pushed at the head of the context's doubly linked list, which lets
    // vltrns_freebases reach those still alive whatever their reference counts.
    b->next = tc->bases;
    if (tc->bases)
        tc->bases->prev = b;
    tc->bases = b;
    return b;
}

static void basis_unlink_free(trnsctx *tc, trnsbasis *b)
{
    // A basis without a predecessor is the list head, so tc->bases has to move on to its
    // successor. The test against b leaves the head alone if b is not it.
    if (b->prev)
        b->prev->next = b->next;
    else if (tc->bases == b)
        tc->bases = b->next;
    if (b->next)
        b->next->prev = b->prev;
    vltrns_ni->vlfreeobj(nullptr, b, sizeof(trnsbasis));
}

// A non-null ref asks for another share of an existing basis: its count goes up and the same
// pointer comes back. Otherwise a new empty basis is made and linked into the context.
void *basis_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum)
{
    (void)typnum;
    if (ref) {
        ((trnsbasis *)ref)->refcount++;
        return ref;
    }
    trnsbasis *b = basis_new((trnsctx *)libctx);
    if (!b)
        out_of_memory(ctx);
    return b;
}

void basis_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum)
{
    trnsbasis *b = (trnsbasis *)obj;
    // Only the call that brings the count to zero goes on to destroy the basis; earlier calls just
    // drop their share.
    if (!b || --b->refcount > 0)
        return;
    // A negative typnum frees the tables without giving the object references back to the runtime.
    basis_empty(ctx, b, typnum >= 0);
    basis_unlink_free((trnsctx *)libctx, b);
}

int basis_copy(TRNMcontext *ctx, void *libctx, void *dst, void *src, int typnum)
{
    (void)libctx;
    (void)typnum;
    trnsbasis *d = (trnsbasis *)dst, *s = (trnsbasis *)src;
    // Copying a basis onto itself must stop here, since emptying d below would also destroy the
    // source.
    if (!d || d == s)
        return 0;
    basis_empty(ctx, d, 1);
    if (!s)
        return 0;
    // If the second copy fails, d keeps the variables already copied, with their references
    // counted, and has no constraint entries. It can still be emptied or deleted normally.
    if (table_copy(ctx, &d->vars, &s->vars, TRNM_TYP_MPVAR) ||
        table_copy(ctx, &d->ctrs, &s->ctrs, TRNM_TYP_LINCTR)) {
        out_of_memory(ctx);
        return 1;
    }
    return 0;
}

void vltrns_freebases(trnsctx *tc)
{
    while (tc->bases) {
        trnsbasis *b = tc->bases;
        // With no run context no object can be handed back to the runtime, so only the word arrays
        // are freed. Unlinking then advances tc->bases, which ends the loop.
        basis_empty(nullptr, b, 0);
        basis_unlink_free(tc, b);
    }
}

/* ---- savebasis, loadbasis ---------------------------------------------------------- */

static int optimizer_sizes(TRNSprob p, int *nrows, int *ncols)
{
    return TRNSgetintattrib(p, TRNS_ROWS, nrows) || TRNSgetintattrib(p, TRNS_COLS, ncols) ||
           *nrows < 0 || *ncols < 0;
}

/* Fills the empty basis b from the optimizer's basis; 0 or 1 (printed). */
static int fill_from_optimizer(TRNMcontext *ctx, trnsprob *rec, trnsbasis *b)
{
    int ncols = 0, nrows = 0, nsos, nents;
    vltrns_mx->getmatsizes(ctx, &ncols, &nrows, &nsos, &nents);
    int orows = 0, ocols = 0;
    // Model matrix and optimizer problem must agree in both dimensions, because the status arrays
    // are indexed by the optimizer's positions and the objects by the matrix's.
    if (ncols <= 0 || optimizer_sizes(rec->activeprob, &orows, &ocols) || ocols != ncols ||
        orows != nrows) {
        vltrns_error(ctx, TRNSMSG_NO_MATRIX_TO);
        return 1;
    }
    int *cs = (int *)calloc((size_t)ncols, sizeof(int));
    // A problem may have columns but no rows. Asking for at least one element keeps calloc from
    // returning null for a zero size, which the test below would take for lack of memory.
    int *rs = (int *)calloc((size_t)(nrows > 0 ? nrows : 1), sizeof(int));
    b->vars.words = (uintptr_t *)calloc((size_t)ncols, sizeof(uintptr_t));
    b->ctrs.words = (uintptr_t *)calloc((size_t)(nrows > 0 ? nrows : 1), sizeof(uintptr_t));
    int rc = 0;
    if (!cs || !rs || !b->vars.words || !b->ctrs.words) {
        out_of_memory(ctx);
        rc = 1;
    } else if (TRNSgetbasis(rec->activeprob, rs, cs) != 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_SAVING, "getbasis");
        rc = 1;
    }
    if (rc) {
        free(cs);
        free(rs);
        // The counts are still zero here, so this only frees whichever word arrays were allocated.
        // The basis is left empty.
        basis_empty(ctx, b, 0);
        return 1;
    }
    // Counts are set only once the statuses have been read; from here on the tables count as
    // filled.
    b->vars.cap = b->vars.count = ncols;
    b->ctrs.cap = b->ctrs.count = nrows;
    // Until the sort below, a word's index is its column or row number. Statuses go in first and
    // the object references are then merged into the same words.
    for (int i = 0; i < ncols; i++)
        b->vars.words[i] = (uintptr_t)cs[i] & ST_BITS;
    for (int i = 0; i < nrows; i++)
        b->ctrs.words[i] = (uintptr_t)rs[i] & ST_BITS;
    free(cs);
    free(rs);
    for (int i = 0; i < ncols; i++) {
        vlmpvar *v = nullptr;
        int col = -1;
        // A column for which no object is reported keeps reference 0 and just its status. Such
        // words sort to the front, are passed over by vltrns_loadbasis and hold no runtime
        // reference.
        if (vltrns_mx->getmatcol(ctx, i, &v, &col) && v && col >= 0 && col < ncols) {
            b->vars.words[col] |= (uintptr_t)v;
            vltrns_ni->vlnewobj(ctx, TRNM_TYP_MPVAR, v);
        }
    }
    vllinctr *c = nullptr, *out = nullptr;
    int row = -1;
    // The first constraint reported for a row keeps it. A second one would be merged bitwise into
    // the first reference and corrupt the word, hence the ref_of test.
    while ((c = vltrns_mx->nextmatrow(ctx, c, &out, &row)) != nullptr)
        if (row >= 0 && row < nrows && !ref_of(b->ctrs.words[row])) {
            b->ctrs.words[row] |= (uintptr_t)out;
            vltrns_ni->vlnewobj(ctx, TRNM_TYP_LINCTR, out);
        }
    // Sorting gives up the link between index and matrix position, so it has to come after all
    // references are merged. Lookups and comparisons depend on this order.
    qsort(b->vars.words, (size_t)ncols, sizeof(uintptr_t), compare_words);
    qsort(b->ctrs.words, (size_t)nrows, sizeof(uintptr_t), compare_words);
    return 0;
}

// Both save and load call through vltrns_mx and rec->activeprob without further checks, so this
// test has to come before them.
static trnsprob *basis_record(TRNMcontext *ctx, void *libctx)
{
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    if (!rec || !rec->activeprob || !vltrns_mx) {
        vltrns_error(ctx, TRNSMSG_INTERNAL_ERROR);
        return nullptr;
    }
    return rec;
}

int vltrns_savebasis(TRNMcontext *ctx, void *libctx)
{
    trnsbasis *b = (trnsbasis *)TRNM_POP_REF(ctx);
    if (!b) {
        vltrns_error(ctx, TRNSMSG_NULL_BASIS);
        return TRNM_RT_ERROR;
    }
    trnsprob *rec = basis_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    // fill_from_optimizer overwrites the word pointers, so the old tables must be released first.
    // A save that fails after this point leaves the basis empty instead of restoring its former
    // content.
    basis_empty(ctx, b, 1);
    return fill_from_optimizer(ctx, rec, b) ? TRNM_RT_ERROR : TRNM_RT_OK;
}

int vltrns_loadbasis(TRNMcontext *ctx, void *libctx)
{
    trnsbasis *b = (trnsbasis *)TRNM_POP_REF(ctx);
    if (!b) {
        vltrns_error(ctx, TRNSMSG_NULL_BASIS);
        return TRNM_RT_ERROR;
    }
    trnsprob *rec = basis_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    int ncols = 0, nrows = 0, nsos, nents, state = 0, orows = 0, ocols = 0;
    vltrns_mx->getmatsizes(ctx, &ncols, &nrows, &nsos, &nents);
    // If the state cannot be read it counts as 0, which the next test rejects.
    if (TRNSgetintattrib(rec->activeprob, TRNS_PRESOLVESTATE, &state) != 0)
        state = 0;
    if (!(state & 7) || ncols <= 0 || optimizer_sizes(rec->activeprob, &orows, &ocols) ||
        ocols != ncols || orows != nrows) {
        vltrns_error(ctx, TRNSMSG_NO_MATRIX_TO_LOAD);
        return TRNM_RT_ERROR;
    }
    // One block serves both arrays: with 3 rows and 5 columns it holds 8 ints, rs covering 0 to 2
    // and cs 3 to 7. A single free releases both.
    int *st = (int *)malloc((size_t)(nrows + ncols) * sizeof(int));
    if (!st) {
        out_of_memory(ctx);
        return TRNM_RT_ERROR;
    }
    int *rs = st, *cs = st + nrows;
    // Every position gets a default before the saved entries are applied: rows basic, columns at
    // their lower bound. An empty basis therefore loads as the all-slack basis.
    for (int i = 0; i < nrows; i++)
        rs[i] = TRNS_BS_BASIC;
    for (int i = 0; i < ncols; i++)
        cs[i] = TRNS_BS_LOWER;
    for (int32_t i = 0; i < b->ctrs.count; i++) {
        void *c = (void *)ref_of(b->ctrs.words[i]);
        // The position is asked for anew at each load, which is what lets a basis survive a
        // regenerated matrix. Negative or out-of-range answers are skipped and the default stays.
        int row = c ? vltrns_ni->vlgetctrrow(ctx, c) : -1;
        if (row >= 0 && row < nrows)
            rs[row] = (int)(b->ctrs.words[i] & ST_BITS);
    }
    for (int32_t i = 0; i < b->vars.count; i++) {
        void *v = (void *)ref_of(b->vars.words[i]);
        int col = v ? vltrns_ni->vlgetvarcol(ctx, v) : -1;
        if (col >= 0 && col < ncols)
            cs[col] = (int)(b->vars.words[i] & ST_BITS);
    }
    int rc = TRNSloadbasis(rec->activeprob, rs, cs);
    free(st);
    if (rc != 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_LOADING, "loadbasis");
        return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

int vltrns_resetbasis(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    trnsbasis *b = (trnsbasis *)TRNM_POP_REF(ctx);
    if (b)
        basis_empty(ctx, b, 1);
    return TRNM_RT_OK;
}

/* ---- Single statuses --------------------------------------------------------------- */

static int lookup_status(const basistab *t, void *obj)
{
    // A null object must not reach the search, as it would match the words with reference 0 that a
    // save can leave.
    if (!obj || t->count == 0)
        return -1;
    int32_t at = table_find(t, (uintptr_t)obj);
    return at >= 0 ? (int)(t->words[at] & ST_BITS) : -1;
}

int vltrns_getbstat_v(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    trnsbasis *b = (trnsbasis *)TRNM_POP_REF(ctx);
    // The object is popped even if the basis is null, so the stack stays balanced; the answer is
    // then -1, the same as for an object without an entry.
    void *v = TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, b ? lookup_status(&b->vars, v) : -1);
    return TRNM_RT_OK;
}

int vltrns_getbstat_c(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    trnsbasis *b = (trnsbasis *)TRNM_POP_REF(ctx);
    void *c = TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, b ? lookup_status(&b->ctrs, c) : -1);
    return TRNM_RT_OK;
}

static int invalid_setbstat(TRNMcontext *ctx)
{
    vltrns_error(ctx, TRNSMSG_INVALID_PARAMETER_FOR, "setbstat");
    return TRNM_RT_ERROR;
}

/* Sets obj's status in t (found or inserted); 0, or 11 after a message. */
static int set_status(TRNMcontext *ctx, basistab *t, void *obj, int type, int status)
{
    int32_t at = table_entry(ctx, t, (uintptr_t)obj, type);
    if (at < 0) {
        out_of_memory(ctx);
        return TRNM_RT_ERROR;
    }
    // Old status bits are cleared before the new ones go in; a plain OR would turn status 1 set to
    // 2 into 3. The reference is unchanged, so the entry keeps its sorted place.
    t->words[at] = ref_of(t->words[at]) | ((uintptr_t)status & ST_BITS);
    return TRNM_RT_OK;
}

int vltrns_setbstat_v(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    trnsbasis *b = (trnsbasis *)TRNM_POP_REF(ctx);
    void *v = TRNM_POP_REF(ctx);
    int status = TRNM_POP_INT(ctx);
    if (!b || !v || status < -1 || status > 3)
        return invalid_setbstat(ctx);
    // Statuses 0 to 3 are stored; the one other value let through, -1, removes the variable's
    // entry.
    if (status >= 0)
        return set_status(ctx, &b->vars, v, TRNM_TYP_MPVAR, status);
    int32_t at = table_find(&b->vars, (uintptr_t)v);
    if (at >= 0) {
        // Closes the gap and keeps the order: removing position 2 of 5 moves two words down. The
        // entry's reference is given back through v, as its word has been overwritten by then.
        memmove(b->vars.words + at, b->vars.words + at + 1,
                (size_t)(b->vars.count - at - 1) * sizeof(uintptr_t));
        b->vars.count--;
        vltrns_ni->vldelobj(ctx, TRNM_TYP_MPVAR, v);
    }
    return TRNM_RT_OK;
}

int vltrns_setbstat_c(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    trnsbasis *b = (trnsbasis *)TRNM_POP_REF(ctx);
    void *c = TRNM_POP_REF(ctx);
    int status = TRNM_POP_INT(ctx);
    if (!b || !c)
        return invalid_setbstat(ctx);
    return set_status(ctx, &b->ctrs, c, TRNM_TYP_LINCTR, status);
}

/* ---- Operators --------------------------------------------------------------------- */

/* @&: a new basis holding copies of the argument's entries. */
int vltrns_basis_dup(TRNMcontext *ctx, void *libctx)
{
    trnsbasis *s = (trnsbasis *)TRNM_POP_REF(ctx);
    if (!s) {
        TRNM_PUSH_REF(ctx, nullptr);
        return TRNM_RT_OK;
    }
    trnsbasis *d = basis_new((trnsctx *)libctx);
    if (!d) {
        out_of_memory(ctx);
        return TRNM_RT_ERROR;
    }
    if (table_copy(ctx, &d->vars, &s->vars, TRNM_TYP_MPVAR) ||
        table_copy(ctx, &d->ctrs, &s->ctrs, TRNM_TYP_LINCTR))
        out_of_memory(ctx);
    TRNM_PUSH_REF(ctx, d);
    return TRNM_RT_OK;
}

/* @:: the destination takes over the source's tables; the source, normally
 * the temporary of @&, loses one reference. */
int vltrns_basis_assign(TRNMcontext *ctx, void *libctx)
{
    trnsbasis *d = (trnsbasis *)TRNM_POP_REF(ctx);
    trnsbasis *s = (trnsbasis *)TRNM_POP_REF(ctx);
    if (!d || d == s)
        return TRNM_RT_OK;
    basis_empty(ctx, d, 1);
    if (!s)
        return TRNM_RT_OK;
    // The arrays change owner without copying, so no object reference is taken or given back.
    d->vars = s->vars;
    d->ctrs = s->ctrs;
    // The source must forget the arrays before basis_delete, which would otherwise free words that
    // d now owns. If the source has other holders, it lives on as an empty basis.
    memset(&s->vars, 0, sizeof s->vars);
    memset(&s->ctrs, 0, sizeof s->ctrs);
    basis_delete(ctx, libctx, s, 0);
    return TRNM_RT_OK;
}

static int basis_entries(const trnsbasis *b) { return b->vars.count + b->ctrs.count; }

static int same_table(const basistab *a, const basistab *b)
{
    // Because tables are sorted, equal contents give identical arrays whatever the insertion
    // order, and a bytewise comparison covers objects and statuses together. Empty tables may have
    // null arrays, so memcmp is skipped for them.
    return a->count == b->count &&
           (a->count == 0 || memcmp(a->words, b->words, (size_t)a->count * sizeof(uintptr_t)) == 0);
}

int vltrns_basis_equal(const trnsbasis *a, const trnsbasis *b)
{
    if (!a || !b) {
        // A null basis equals another null one and also a basis without entries.
        const trnsbasis *o = a ? a : b;
        return !o || basis_entries(o) == 0;
    }
    return same_table(&a->vars, &b->vars) && same_table(&a->ctrs, &b->ctrs);
}

/* @=: equality of two bases. */
int vltrns_basis_eq(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    trnsbasis *a = (trnsbasis *)TRNM_POP_REF(ctx);
    trnsbasis *b = (trnsbasis *)TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, vltrns_basis_equal(a, b) ? TRNM_TRUE : 0);
    return TRNM_RT_OK;
}

/* The type's comparison for the language's `=` and `<>` (operator code in
 * bits 12-16: 0 equal, 1 different), by the rule of @=. */
int basis_compare(TRNMcontext *ctx, void *libctx, void *first, void *second, int type)
{
    (void)ctx;
    (void)libctx;
    // A type word of 0x1003 gives operator 1, so the result is the negated equality. Operators
    // above 1 are answered with -13, as bases have no ordering.
    unsigned op = ((unsigned)type >> 12) & 0x1F;
    if (op > 1)
        return -13;
    int same = vltrns_basis_equal((const trnsbasis *)first, (const trnsbasis *)second);
    return op == 0 ? same : !same;
}
