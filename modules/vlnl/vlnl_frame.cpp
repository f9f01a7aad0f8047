/*
 * The frame of `vlnl`: module globals, the init entry with the module's
 * description (82 functions, the types `nlctr` and `mpproblem.nl`, seven
 * services), the per-model context (reset service), version range and
 * minimal versions, the matrix interface, the operations of both types,
 * the initial values of a problem (`setinitval`, `copysoltoinit`,
 * `clearinitvals`) and the row names that solver modules ask for.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "trnnls.h"
#include "vlmatrix.h"
#include "vlnl.h"

// Set by vlnl_init before it fills in the description it hands back. The module reaches the
// runtime through this table, so nothing here that calls vlnl_ni may run before the init entry.
const TRNMnitable *vlnl_ni;
// Null until vlnl_setmatif has fetched the matrix interface, so code that uses MX tests it first,
// as vlnl_copysoltoinit does.
const void *vlnl_mxif;
extern msgdom *vlnl_dom;

#define MX ((const vlmatrixif *)vlnl_mxif)

/* ---- The type nlctr ---------------------------------------------------------------- */

static void *nlctr_create(TRNMcontext *ctx, void *libctx, void *ref, int)
{
    // With a reference given, no record is made: the same one is shared and its count goes up, so
    // each such call must be matched by one nlctr_delete.
    if (ref) {
        ((nlctr *)ref)->refs++;
        return ref;
    }
    return libctx ? nl_newrec(ctx, (vlnl_ctx *)libctx) : nullptr;
}

static void nlctr_delete(TRNMcontext *ctx, void *libctx, void *obj, int)
{
    if (obj && libctx)
        nl_release(ctx, (vlnl_ctx *)libctx, (nlctr *)obj);
}

static int nlctr_copy(TRNMcontext *ctx, void *libctx, void *target, void *source, int)
{
    vlnl_ctx *c = (vlnl_ctx *)libctx;
    nlctr *t = (nlctr *)target, *s = (nlctr *)source;
    // The test for the same record must come before the tree is freed, since the source's tree
    // would be gone before it could be copied.
    if (!t || t == s)
        return 0;
    nl_freetree(ctx, c, t->tree);
    t->tree = nullptr;
    // The old type goes together with the old tree, so a null source leaves the target as an
    // untyped zero.
    t->flags &= ~NF_TYPE;
    int failed = 0;
    if (s) {
        t->tree = nl_copytree(ctx, c, s->tree, &failed);
        t->flags |= s->flags & NF_TYPE;
    }
    t->flags |= NF_CHANGED;
    if (failed)
        return 11;
    // A target already in a problem's list must not be entered again. Its problem is only marked,
    // while a target not yet stated goes through nl_state.
    if (t->flags & NF_STATED) {
        nl_markprob(ctx, c, t);
        return 0;
    }
    return nl_state(ctx, c, t) ? 11 : 0;
}

/* ---- The problem extension --------------------------------------------------------- */

static void *nlprob_create(TRNMcontext *ctx, void *libctx, void *ref, int)
{
    vlnl_ctx *c = (vlnl_ctx *)libctx;
    if (ref || !c)
        return ref;
    // Unused table slots form a chain in which each holds the index of the next and 0 ends it. On
    // the first call the capacity is 0, so slots 0 to 7 are made, slot 7 ends the chain, the new
    // problem takes slot 0 and the head becomes 1.
    if (c->nlprob_free < 1) {
        // The capacity grows in steps of eight and stops at 65528, because the next step would
        // give 65536, which is above the limit.
        if (c->nlprob_cap + 8 > 65534) {
            vlnl_msg(ctx, NLMSG_TOOMANY);
            return nullptr;
        }
        uintptr_t *t = (uintptr_t *)realloc(c->nlprob_table,
                                            sizeof(uintptr_t) * (size_t)(c->nlprob_cap + 8));
        if (!t) {
            vlnl_msg(ctx, NLMSG_NOMEM);
            return nullptr;
        }
        // The context still points at the old table until the realloc has succeeded, so running
        // out of memory leaves the existing problems and their indexes as they were.
        for (int i = c->nlprob_cap; i < c->nlprob_cap + 8; i++)
            t[i] = (uintptr_t)(i + 1);
        t[c->nlprob_cap + 7] = 0;
        c->nlprob_free = c->nlprob_cap;
        c->nlprob_cap += 8;
        c->nlprob_table = t;
    }
    // The slot is taken off the chain only after the allocation has succeeded, so a failure here
    // loses no slot.
    nlprob *p = (nlprob *)nl_alloc(ctx, c, NL_PROBUNITS);
    if (!p)
        return nullptr;
    p->index = c->nlprob_free;
    c->nlprob_free = (int32_t)c->nlprob_table[p->index];
    // A slot in use holds the problem's address instead of a chain index; p->index is the way back
    // to it.
    c->nlprob_table[p->index] = (uintptr_t)p;
    return p;
}

static void empty_list(TRNMcontext *ctx, vlnl_ctx *c, nlprob *p)
{
    // The cell is unlinked before its record is released, so the list never holds a cell that is
    // already freed.
    while (p->ctrs) {
        nlcell *k = p->ctrs;
        p->ctrs = k->next;
        nlctr *r = (nlctr *)k->e;
        // A record can outlive the list when something else holds a reference. It must then no
        // longer count as stated, and the flag bits above the low sixteen are dropped as well.
        r->flags &= 0xffffu & ~NF_STATED;
        nl_free(c, k, NL_CELLUNITS);
        nl_release(ctx, c, r);
    }
}

static void nlprob_delete(TRNMcontext *ctx, void *libctx, void *obj, int)
{
    vlnl_ctx *c = (vlnl_ctx *)libctx;
    nlprob *p = (nlprob *)obj;
    if (!c || !p)
        return;
    // The constraints go first, since the list is reached through the problem's own memory, which
    // is given back at the end.
    empty_list(ctx, c, p);
    c->nlprob_table[p->index] = (uintptr_t)c->nlprob_free;
    c->nlprob_free = p->index;
    nl_free(c, p, NL_PROBUNITS);
}

static int nlprob_copy(TRNMcontext *ctx, void *libctx, void *target, void *source, int mode)
{
    vlnl_ctx *c = (vlnl_ctx *)libctx;
    nlprob *t = (nlprob *)target, *s = (nlprob *)source;
    if (!c || !t)
        return 0;
    // The operation is read from bits 12 to 16 of the mode. The value 0x2000 adds to the target's
    // constraints; other values empty the target first.
    bool append = (mode & 0x1f000) == 0x2000;
    if (!append)
        empty_list(ctx, c, t);
    if (!s || !s->ctrs)
        return 0;
    // nl_state takes no problem argument, so the target is made the current problem for the length
    // of the loop. The saved pointer is put back on success and on failure alike.
    void **slot = &ctx->curprobs[c->nlprob_slot];
    void *saved = *slot;
    *slot = t;
    int rc = 0;
    for (nlcell *k = s->ctrs; k && !rc; k = k->next) {
        nlctr *src = (nlctr *)k->e;
        nlctr *r = nl_newrec(ctx, c);
        int failed = !r;
        if (r) {
            r->tree = nl_copytree(ctx, c, src->tree, &failed);
            r->flags = (src->flags & NF_TYPE) | NF_CHANGED;
        }
        // A record that could not be made sets failed, and the short circuit then keeps nl_state
        // from being called with null. The loop ends at the first failure and keeps what was
        // copied up to then.
        if (failed || nl_state(ctx, c, r))
            rc = 1;
        // This drops the reference from nl_newrec; the target's list holds its own, which
        // empty_list releases.
        if (r)
            nl_release(ctx, c, r);
    }
    *slot = saved;
    // After a full copy into an emptied target the links are turned round in place, so a list
    // built as C, B, A becomes A, B, C. An append skips this, since it would also turn round the
    // constraints that were there before.
    if (!rc && !append) {
        nlcell *prev = nullptr, *k = t->ctrs;
        while (k) {
            nlcell *n = k->next;
            k->next = prev;
            prev = k;
            k = n;
        }
        t->ctrs = prev;
    }
    return rc;
}

/* ---- Initial values ----------------------------------------------------------------- */

static int add_initval(TRNMcontext *ctx, vlnl_ctx *c, nlprob *p, void *var, double v)
{
    // An entry is a variable leaf carrying the value, or a plain constant when there is no
    // variable. It goes to the front of the list and no earlier entry is looked for, so a variable
    // set twice has two entries, the newer one first.
    nlnode *n = var ? nl_varleaf(ctx, c, var, v) : nl_const(ctx, c, v);
    nlcell *k = n ? nl_cell(ctx, c, n) : nullptr;
    if (!k) {
        nl_freetree(ctx, c, n);
        return 11;
    }
    k->next = p->initvals;
    p->initvals = k;
    return 0;
}

int vlnl_setinitval(TRNMcontext *ctx, void *libctx)
{
    // Both arguments are popped before any early return, so the stack is left balanced even when
    // there is nothing to set.
    void *v = TRNM_POP_REF(ctx);
    double r = TRNM_POP_REAL(ctx);
    vlnl_ctx *c = (vlnl_ctx *)libctx;
    nlprob *p = nl_curprob(ctx, c);
    if (!v || !p)
        return 0;
    // When a handler and its data are both present, the value goes to them and the problem's own
    // list stays untouched.
    if (p->initval_handler && p->initval_data) {
        p->initval_handler(ctx, p->initval_data, v, r);
        return 0;
    }
    return add_initval(ctx, c, p, v, r);
}

int vlnl_copysoltoinit(TRNMcontext *ctx, void *libctx)
{
    vlnl_ctx *c = (vlnl_ctx *)libctx;
    nlprob *p = nl_curprob(ctx, c);
    int ncols = 0, nrows = 0, nsos = 0, nents = 0;
    // Without a matrix interface the sizes stay 0, and the next test ends the call with nothing
    // changed.
    if (MX)
        MX->getmatsizes(ctx, &ncols, &nrows, &nsos, &nents);
    if (!p || ncols <= 0 || !(vlnl_ni->vlgetprobflags(ctx) & 1))
        return 0;
    std::vector<char> mark((size_t)ncols, 0);
    int set = 0;
    // The first pass refreshes existing entries in place. Two entries for one column both get the
    // solution value, but the mark makes the column count once.
    for (nlcell *k = p->initvals; k; k = k->next) {
        if (nk(k->e) != NK_VAR)
            continue;
        int col = vlnl_ni->vlgetvarcol(ctx, k->e->var);
        if (col < 0 || col >= ncols)
            continue;
        k->e->d = vlnl_ni->vlgetvsol(ctx, k->e->var);
        if (!mark[(size_t)col]) {
            mark[(size_t)col] = 1;
            set++;
        }
    }
    // The second pass adds the columns that had no entry. With three columns and an entry for
    // column 1, set starts at 1, columns 0 and 2 are added, and the loop can stop as soon as set
    // reaches 3.
    for (int j = 0; j < ncols && set < ncols; j++) {
        if (mark[(size_t)j])
            continue;
        vlmpvar *var = nullptr;
        int col = -1;
        if (MX->getmatcol(ctx, j, &var, &col) == 0)
            continue;
        double v = var ? vlnl_ni->vlgetvsol(ctx, var) : 0;
        // A column without a variable has the value 0 here and gets no entry, yet it still counts
        // as dealt with.
        if ((var || v != 0) && add_initval(ctx, c, p, var, v))
            return 11;
        set++;
    }
    return 0;
}

int vlnl_clearinitvals(TRNMcontext *ctx, void *libctx)
{
    vlnl_ctx *c = (vlnl_ctx *)libctx;
    nlprob *p = nl_curprob(ctx, c);
    while (p && p->initvals) {
        nlcell *k = p->initvals;
        p->initvals = k->next;
        nl_freetree(ctx, c, k->e);
        nl_free(c, k, NL_CELLUNITS);
    }
    return 0;
}

/* ---- Row names ---------------------------------------------------------------------- */

int nl_rowname(TRNMcontext *ctx, vlnl_ctx *c, const char *prefix, int number, const nlctr *r,
               char *buf, int size)
{
    // A negative n means that no name has been made yet; the fallback at the end relies on it.
    int n = -1;
    const nlname *entry = nullptr;
    if (c->names) {
        auto it = c->names->find(r);
        if (it != c->names->end())
            entry = &it->second;
    }
    if (entry) {
        const nlname &e = *entry;
        // A name starting with # is combined with the row number: "#cap" for row 3 gives
        // "(3,cap)". Other names are used as they are.
        if (e.position < 0 && !e.text.empty() && e.text[0] == '#')
            n = snprintf(buf, (size_t)size, "(%d,%s)", number, e.text.c_str() + 1);
        else if (e.position < 0)
            n = snprintf(buf, (size_t)size, "%s", e.text.c_str());
        else {
            int line = 0;
            const char *file = nullptr;
            if (vlnl_ni->vlgetlocation(ctx, e.position, &line, &file) >= 0 && file) {
                const char *base = file;
                for (const char *q = file; *q; q++)
                    if (*q == '/' || *q == '\\')
                        base = q + 1;
                int len = (int)strlen(base);
                if (len > 4 && !strcmp(base + len - 4, ".vrl"))
                    len -= 4;
                n = snprintf(buf, (size_t)size, "(%d,%.*s,%d)", number, len, base, line);
            }
        }
    }
    // snprintf returns the length the full text would have had, so n >= size means it was cut. An
    // empty, failed or cut name is replaced by prefix and number, such as "_NL3".
    if (n <= 0 || n >= size)
        snprintf(buf, (size_t)size, "%s%d", prefix, number);
    return 0;
}

/* ---- Services ----------------------------------------------------------------------- */

static void *vlnl_reset(TRNMcontext *ctx, void *libctx, int)
{
    // One service does both jobs: given a context it frees it and returns null, given null it
    // makes a new one.
    if (libctx) {
        vlnl_ctx *c = (vlnl_ctx *)libctx;
        nl_freeblocks(c);
        nl_exportdone(c);
        free(c->nlprob_table);
        // The context comes from calloc and goes with free, which runs no destructors, so its C++
        // members are pointers deleted by hand.
        delete c->names;
        delete c->tokens;
        free(c);
        return nullptr;
    }
    vlnl_ctx *c = (vlnl_ctx *)calloc(1, sizeof(vlnl_ctx));
    if (!c) {
        vlnl_msg(ctx, NLMSG_NOMEM);
        return nullptr;
    }
    // calloc has set the rest to zero, which gives an empty problem table and no name map. Slot 0
    // could be a real one, so -1 stands for a slot that was not found.
    c->nlprob_slot = -1;
    int code = vlnl_ni->vlfindtypecode(ctx, "mpproblem.nl");
    uintptr_t slot = 0;
    if (code >= 0 && vlnl_ni->vlgettypeprop(ctx, code, 3, &slot) == 0)
        c->nlprob_slot = (int32_t)slot;
    int line = 0;
    const char *file = nullptr;
    c->last_position = vlnl_ni->vlgetlocation(ctx, -2, &line, &file);
    return c;
}

static int vlnl_chkver(int version)
{
    // Both ends of the range are accepted; 1 means the version is refused.
    return version < VLNL_MINVERSION || version > VLNL_VERSION ? 1 : 0;
}

static void vlnl_unload(void)
{
    TNLSclosemsgdom(vlnl_dom);
    vlnl_dom = nullptr;
}

static int vlnl_setmatif(TRNMmatrixgetter getter, void *user)
{
    return getter ? getter(user, 0, 0, (void **)&vlnl_mxif) : 0;
}

static int vlnl_setrestr(int)
{
    return 0;
}

static void vlnl_minver(int kind, int code, int *version)
{
    // The version is only ever raised. For function code 1186, a value of 1003000 becomes 1004001,
    // while 1005000 stays. The codes are those of the function table, so renumbering a function
    // there means changing them here.
    if (kind == 0 && *version < VLNL_MINVERSION)
        *version = VLNL_MINVERSION;
    if (kind == 1 && (code == 1186 || code == 1187) && *version < 1004001)
        *version = 1004001;
    if (kind == 1 && code == 1912 && *version < 1005000)
        *version = 1005000;
}

// The runtime finds these types by name: vlnl_reset looks up "mpproblem.nl" and the export looks
// up "nlctr", so the strings must stay the same in all places.
static TRNMdsotyp types[] = {
    {"nlctr", 1, TRNM_DTYP_RFCNT | TRNM_DTYP_CTR, nlctr_create, nlctr_delete, nullptr, nullptr, nlctr_copy,
     nullptr},
    {"mpproblem.nl", 2, TRNM_DTYP_PROB | TRNM_DTYP_COPY1, nlprob_create, nlprob_delete, nullptr,
     nullptr, nlprob_copy, nullptr},
};

static TRNMdsoserv services[] = {
    {TRNM_SRV_RESET, (void *)vlnl_reset},
    {TRNM_SRV_VERCHECK, (void *)vlnl_chkver},
    {TRNM_SRV_ONUNLOAD, (void *)vlnl_unload},
    {TRNM_SRV_MODTABLE, (void *)&vlnl_srvdata},
    {TRNM_SRV_MATRIXIF, (void *)vlnl_setmatif},
    {TRNM_SRV_RESTRICT, (void *)vlnl_setrestr},
    {TRNM_SRV_MINVERSION, (void *)vlnl_minver},
    {TRNM_SRV_EXPORT, (void *)&vlnl_exportext},
};

// The function count and table are left empty here and filled in by vlnl_init, since both are
// defined with the language functions.
static TRNMdsointer interf = {
    0, nullptr, 0, nullptr, 2, types, (int32_t)(sizeof services / sizeof services[0]), services,
};

DSO_INIT vlnl_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **desc)
{
    vlnl_ni = nifct;
    interf.nbfct = vlnl_nbfcts;
    interf.fcts = vlnl_fcts;
    *interver = VLNL_NIVERSION;
    *libver = VLNL_VERSION;
    *desc = &interf;
    vlnl_dom = TNLSopenmsgdom("vlnl", nifct && nifct->TRNMgetlocaledir
                                          ? nifct->TRNMgetlocaledir() : nullptr);
    return 0;
}
