/*
 * The requirements of a compiled model, processed between the two passes
 * over its symbol table: the modules named by "!reqlib" (opened with the
 * versions of "!libver", one use each, kept until the model is unloaded),
 * the module types bound to the type table by "!libtyp" (with the problem
 * types ranked by name in the problem-type table) and the components that
 * "!libpex" gives module problem types.
 */
#include <string.h>

#include "vldso.h"
#include "vlextref.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vlmsg.h"
#include "vltypetab.h"

/* ---- Operations of module types ----------------------------------------------- */

/* Creation forwarder of a type without a delete operation: a new object
 * for a null one, nothing for an existing one. */
static void *create_forwarder(TRNMcontext *ctx, void *libctx, void *obj, int typnum)
{
    // An existing object comes back unchanged: the matching delete_nothing does no work, so there
    // is no use to count.
    if (obj)
        return obj;
    const TRNMdsotyp *t = vltypeentries(ctx->model)[typnum].dsotyp;
    return t && t->create ? t->create(ctx, libctx, nullptr, typnum) : nullptr;
}

// Pairs with create_forwarder in bind_module_type, so the delete slot holds a callable function
// even when the module type has none.
static void delete_nothing(TRNMcontext *, void *, void *, int) {}

// rank_problem_type puts this in the problem-type entry when the module type has no copy
// operation, so that entry's copy is not null.
static int copy_unsupported(TRNMcontext *ctx, void *, void *, void *, int)
{
    vlerror(ctx, VLE_GENERAL, "copy", "operation not supported");
    return 1;
}

/* The module's own type record behind entry typnum (reference counting). */
static const TRNMdsotyp *module_type_of(TRNMcontext *ctx, int typnum)
{
    TRNMmodel *m = ctx ? ctx->model : nullptr;
    if (!m || typnum < 0 || typnum >= m->nbtypes)
        return nullptr;
    return vltypeentries(m)[typnum].dsotyp;
}

/* ---- Requirements ----------------------------------------------------------------- */

void vlload_release(vlload *ld)
{
    // opened lists just the names whose opening succeeded, so a load that stops halfway closes
    // exactly what it opened. Clearing the count makes a second call do nothing.
    for (int i = 0; i < ld->nopened; i++)
        vlclosedso(ld->opened[i]);
    ld->nopened = 0;
}

// A size of zero becomes 4, so a requirement list without modules still asks for a real block for
// each array.
static void *own_alloc(vlload *ld, uint32_t size)
{
    return vlallocmem(&ld->m->own, size ? size : 4, 1);
}

/* The table's words when it lies inside the model, else null (n words). */
static uint32_t *table_words(vlload *ld, const vltablepair *t, int32_t *n)
{
    *n = (int32_t)(t->size / 4);
    // The size is cut to whole words: 10 bytes give n = 2, and 8 bytes are checked. An empty table
    // skips the check and may have a null address, so callers treat null as an error only when n
    // is not zero.
    vltablepair whole = {t->addr, 4u * (uint32_t)*n};
    if (*n == 0)
        return (uint32_t *)t->addr;
    return (uint32_t *)vlload_tabledata(ld, &whole);
}

/* The per-module arrays, indexed by module number. */
static void module_arrays(vlload *ld, vldso **dsos, const int32_t *vers, int n)
{
    TRNMmodel *m = ld->m;
    // Two indexes are in use: i is the place in the required list, while most arrays go by module
    // number. Modules numbered 5 and 2 give nbreq = 2 but nbdso = 6.
    int nb = 0;
    for (int i = 0; i < n; i++)
        if (dsos[i]->number + 1 > nb)
            nb = dsos[i]->number + 1;
    uint32_t words = 4u * (uint32_t)nb, ptrs = (uint32_t)sizeof(void *) * (uint32_t)nb;
    m->nbdso = nb;
    m->nbreq = n;
    m->dsoctx = (void **)own_alloc(ld, ptrs);
    m->reqver = (int32_t *)own_alloc(ld, words);
    m->resetfcts = (vldsoresetfct *)own_alloc(ld, ptrs);
    m->endfcts = (vldsoendfct *)own_alloc(ld, ptrs);
    m->dsopars = (vlrunpar **)own_alloc(ld, ptrs);
    m->dsoorder = (int32_t *)own_alloc(ld, words);
    m->reqdso = dsos;
    // A place without a module holds -1. The loop below fills the front in reverse order of
    // requirement: modules 5 and 2 give 2, 5, -1, -1, -1, -1.
    for (int i = 0; i < nb; i++)
        m->dsoorder[i] = -1;
    for (int i = 0; i < n; i++) {
        int k = dsos[i]->number;
        m->reqver[k] = vers[i];
        m->resetfcts[k] = (vldsoresetfct)vlfindsvc(dsos[i], TRNM_SRV_RESET);
        m->endfcts[k] = (vldsoendfct)vlfindsvc(dsos[i], TRNM_SRV_ENDRUN);
        m->dsoorder[i] = dsos[n - 1 - i]->number;
    }
}

/* Open every required module and fill the per-module arrays. 0 or -1. */
static int open_modules(vlload *ld, const vltablepair *req, const vltablepair *ver)
{
    int32_t n, nv;
    uint32_t *names = table_words(ld, req, &n);
    uint32_t *vers = table_words(ld, ver, &nv);
    if ((n && !names) || (n && (!vers || nv < n)))
        return -1;
    // All names are checked before the first module is opened, so a bad name fails with nothing to
    // close.
    for (int i = 0; i < n; i++)
        if (!vlload_istext(ld, vlrefdec(names[i])))
            return -1;
    vldso **dsos = (vldso **)own_alloc(ld, (uint32_t)sizeof(vldso *) * (uint32_t)n);
    int32_t *got = (int32_t *)own_alloc(ld, 4u * (uint32_t)n);
    ld->opened = (const char **)own_alloc(ld, (uint32_t)sizeof(char *) * (uint32_t)n);
    for (int i = 0; i < n; i++) {
        const char *name = (const char *)vlrefdec(names[i]);
        int v = (int)vers[i];
        dsos[i] = vlopendso(ld->ctx, name, &v);
        if (!dsos[i]) {
            vlload_release(ld);
            return -1;
        }
        ld->opened[ld->nopened++] = name;
        // vlopendso was given the address of v, so this keeps the value v has after the opening,
        // which module_arrays stores as reqver.
        got[i] = v;
    }
    module_arrays(ld, dsos, got, n);
    return 0;
}

/* ---- Module types ------------------------------------------------------------------- */

static const char *type_name(TRNMmodel *m, int typeindex)
{
    const TRNMdsotyp *t = vltypeentries(m)[typeindex].dsotyp;
    return t && t->name ? t->name : "";
}

/* Rank a module problem type by name among the entries in use (equal names
 * after); entries that move are renumbered in the type table. */
static int rank_problem_type(vlload *ld, int d, const TRNMdsotyp *t)
{
    // The search finds the first place whose name sorts after the new one. With "a", "c", "c" in
    // use, "b" goes to place 1 and another "c" to place 3.
    TRNMmodel *m = ld->m;
    if (ld->npbused >= m->nbpbtypes) {
        vlerror(ld->ctx, VLE_USERTYPE_CORRUPT);
        return -1;
    }
    vlpbtypeentry *pb = vlpbtypeentries(m);
    const char *name = t->name ? t->name : "";
    int lo = 0, hi = ld->npbused;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (strcmp(type_name(m, pb[mid].typeindex), name) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Entries move from the end down so that none is overwritten before it is copied, and each
    // moved type gets its new number at once.
    for (int k = ld->npbused; k > lo; k--) {
        pb[k] = pb[k - 1];
        vltypeentries(m)[pb[k].typeindex].pbentry = k;
    }
    memset(&pb[lo], 0, sizeof pb[lo]);
    pb[lo].typeindex = d;
    pb[lo].flag = 1;
    pb[lo].copy = t->copy ? (void *)t->copy : (void *)copy_unsupported;
    vltypeentries(m)[d].pbentry = lo;
    ld->npbused++;
    return 0;
}

static int bind_module_type(vlload *ld, int d, vldso *dso, const TRNMdsotyp *t)
{
    TRNMmodel *m = ld->m;
    vltypeentry *te = &vltypeentries(m)[d];
    te->bound |= VLTE_MODULE;
    // This is the address of the module's context slot, not its content, so a later change of the
    // slot is seen here. module_arrays must have run first, and dsoctx must not move afterwards.
    te->ctxref = &m->dsoctx[dso->number];
    te->dsotyp = t;
    te->typeword = 0;
    te->tostr = (void *)t->tostr;
    te->fromstr = (void *)t->fromstr;
    te->copy = (void *)t->copy;
    te->compare = (void *)t->compare;
    // A type that counts its own references supplies both operations itself. One that can only
    // delete gets the extref pair, which finds the type through module_type_of. One without delete
    // gets the forwarder and the empty delete.
    if (t->del && (t->flags & TRNM_DTYP_RFCNT)) {
        te->create = (void *)t->create;
        te->del = (void *)t->del;
    } else if (t->del) {
        te->create = (void *)extref_add;
        te->del = (void *)extref_release;
    } else {
        te->create = (void *)create_forwarder;
        te->del = (void *)delete_nothing;
    }
    // -1 means "not a problem type". It is set before the ranking, which replaces it with the real
    // number.
    te->pbentry = -1;
    if (t->flags & TRNM_DTYP_PROB)
        return rank_problem_type(ld, d, t);
    return 0;
}

static int bind_module_types(vlload *ld, const vltablepair *tab)
{
    TRNMmodel *m = ld->m;
    int32_t n;
    uint32_t *words = table_words(ld, tab, &n);
    if (n > m->nbtypes || (n && !words)) {
        vlerror(ld->ctx, VLE_USERTYPE_CORRUPT);
        return -1;
    }
    vlsetextreftype(module_type_of);
    for (int d = 0; d < n; d++) {
        uint32_t w = words[d];
        if (w == BIM_LIBTYP_UNUSED)
            continue;
        // Word d describes entry d of the type table: 0x00020005 means type code 5 of the module
        // at place 2 of the required list, which is not its module number.
        uint32_t req = w >> 16, code = w & 0xFFFFu;
        const TRNMdsotyp *t =
            req < (uint32_t)m->nbreq ? vlfindtype(m->reqdso[req], (int)code) : nullptr;
        if (!t) {
            vlload_release(ld);
            vlerror(ld->ctx, VLE_NO_TYPE_MODULE, (int)code);
            return -1;
        }
        if (bind_module_type(ld, d, m->reqdso[req], t))
            return -1;
    }
    return 0;
}

/* ---- Components of module problem types ------------------------------------------------ */

static int pex_record(vlload *ld, const uint32_t *rec, int32_t k)
{
    TRNMmodel *m = ld->m;
    uint32_t code = rec[0] & BIMT_CODEMASK;
    // The first word of a record names the type being extended. It must be a user type within the
    // table, already ranked as a problem type, and not extended before, which a non-zero ncomps
    // would show.
    if (code < BIMT_FIRSTUSER || code - BIMT_FIRSTUSER >= (uint32_t)m->nbtypes)
        return -1;
    vltypeentry *te = &vltypeentries(m)[code - BIMT_FIRSTUSER];
    if (te->pbentry < 0)
        return -1;
    vlpbtypeentry *p = &vlpbtypeentries(m)[te->pbentry];
    if (p->ncomps != 0)
        return -1;
    p->ncomps = k;
    p->comptypes = rec;
    p->compentries = (int32_t *)own_alloc(ld, 4u * (uint32_t)k);
    for (int j = 0; j < k; j++) {
        uint32_t c = rec[j] & BIMT_CODEMASK;
        p->compentries[j] = (c >= BIMT_FIRSTUSER && c - BIMT_FIRSTUSER < (uint32_t)m->nbtypes)
                                ? vltypeentries(m)[c - BIMT_FIRSTUSER].pbentry
                                : -1;
    }
    const vltypeloadops *ops = vlgettypeloadops();
    // With the load operations set, create, delete and copy are replaced for the extended type;
    // compare stays the module's own.
    if (ops) {
        te->create = ops->modprobops[0];
        te->del = ops->modprobops[1];
        te->copy = ops->modprobops[2];
    }
    return 0;
}

static int problem_extensions(vlload *ld, const vltablepair *tab)
{
    int32_t n;
    uint32_t *words = table_words(ld, tab, &n);
    if (n && !words)
        return -1;
    for (int32_t pos = 0; pos < n;) {
        int32_t k = (int32_t)words[pos];
        // A record is a count k followed by k words. For the words 3,a,b,c,2,d,e, pos goes 0, 4, 7
        // and ends exactly at n. Requiring k >= 1 ensures that rec[0] exists and that the loop
        // advances.
        if (k < 1 || k > n - pos - 1 || pex_record(ld, words + pos + 1, k))
            return -1;
        pos += 1 + k;
    }
    return 0;
}

/* ---- Entry ------------------------------------------------------------------------------------ */

int check_bim_requirements(vlload *ld, int nprobtypes)
{
    (void)nprobtypes; /* the same as the model's problem-type count */
    TRNMmodel *m = ld->m;
    // The order matters: types need the opened modules, and extensions store problem-type numbers,
    // which are final only once all module types are ranked.
    const vltablepair *req = vlload_table(m, "!reqlib");
    const vltablepair *ver = vlload_table(m, "!libver");
    if (req && ver && open_modules(ld, req, ver))
        return -1;
    const vltablepair *typ = vlload_table(m, "!libtyp");
    if (typ && bind_module_types(ld, typ))
        return -1;
    const vltablepair *pex = vlload_table(m, "!libpex");
    // problem_extensions gives no message of its own, unlike bind_module_types, so it is given
    // here.
    if (pex && problem_extensions(ld, pex)) {
        vlerror(ld->ctx, VLE_USERTYPE_CORRUPT);
        return -1;
    }
    return 0;
}

int vlload_pbentry(vlload *ld)
{
    // Entries are appended behind the ranked module types, so the numbers given out earlier stay
    // valid.
    if (ld->npbused >= ld->m->nbpbtypes) {
        vlerror(ld->ctx, VLE_USERTYPE_CORRUPT);
        return -1;
    }
    return ld->npbused++;
}
