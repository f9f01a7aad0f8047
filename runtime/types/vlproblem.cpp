/*
 * Mathematical-programming problems: the problem record in its own memory
 * manager, the problem table kept by the model's main problem (numbers
 * handed out last in, first out, growing by 8), release and copy of a
 * problem's constraints, the compound problem types (with an MP part, or
 * of module parts only), the problem stack of a run context with the
 * built-ins that open, close and copy problems, the selection of problems
 * for the public API and the model's reset of its problems.
 *
 * The stack's three context words are {top entry, bottom entry, topmost
 * allocated entry}. Entries come from the run's memory and are reused; a
 * call frame saves the third word and its return restores it (clearing the
 * restored entry's link up), so entries allocated inside a frame vanish with
 * the frame's memory without dangling links.
 */
#include <stdlib.h>
#include <string.h>

#include "vlexportkeep.h"
#include "vlextref.h"
#include "vllinexp.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vltypes.h"

/* ---- Types of problems ---------------------------------------------------------------- */

enum { PK_NONE, PK_MP, PK_MODULE, PK_COMPOUND };
#define MP_TYPE (-1) /* the runtime's own problem type in stack entries */

static vltypeentry *type_entry(TRNMmodel *m, int t)
{
    if (!m->typetable || t < 0 || t >= m->nbtypes)
        return nullptr;
    return &vltypeentries(m)[t];
}

static vlpbtypeentry *pbtype_of(TRNMmodel *m, int t)
{
    vltypeentry *te = type_entry(m, t);
    if (!te || te->pbentry < 0 || te->pbentry >= m->nbpbtypes || !m->pbtypetable)
        return nullptr;
    return &vlpbtypeentries(m)[te->pbentry];
}

static int kind_of(TRNMmodel *m, int t)
{
    if (t == MP_TYPE)
        return PK_MP;
    vlpbtypeentry *p = pbtype_of(m, t);
    if (!p)
        return PK_NONE;
    if (p->flag)
        return PK_MODULE;
    return p->ncomps > 0 ? PK_COMPOUND : PK_MP;
}

/* The type index a component word names (-1 for the MP part). */
static int comp_type(uint32_t w)
{
    uint32_t code = w & 0xFFFu;
    return code == 0 ? MP_TYPE : (int)code - VLTY_FIRSTTYPE;
}

static void *entry_ctxword(const vltypeentry *te)
{
    return te->ctxref ? *te->ctxref : nullptr;
}

/* The run context's current-problem word of a simple type. */
static void **type_slot(TRNMcontext *ctx, int t)
{
    TRNMmodel *m = ctx->model;
    switch (kind_of(m, t)) {
    case PK_MP:
        return &ctx->curprob;
    case PK_MODULE:
        return &ctx->curprobs[type_entry(m, t)->pbentry];
    default:
        return nullptr;
    }
}

/* A new problem of a type (obj null) or one more reference on obj. */
static void *type_create(TRNMcontext *ctx, int t, void *obj)
{
    if (t == MP_TYPE)
        return resizepb(ctx, (vlmpproblem *)obj);
    vltypeentry *te = type_entry(ctx->model, t);
    if (!te || !te->create || kind_of(ctx->model, t) == PK_NONE)
        return nullptr;
    return ((TRNMtypcreate)te->create)(ctx, entry_ctxword(te), obj, t);
}

static void type_release(TRNMcontext *ctx, int t, void *obj)
{
    if (!obj)
        return;
    if (t == MP_TYPE) {
        delmpproblem(ctx, (vlmpproblem *)obj);
        return;
    }
    vltypeentry *te = type_entry(ctx->model, t);
    if (te && te->del)
        ((TRNMtypdelete)te->del)(ctx, entry_ctxword(te), obj, t);
}

/* ---- The problem table ------------------------------------------------------------------- */

vlmpproblem *vlmp_problem(TRNMmodel *m, uint32_t number)
{
    vlmpstate *st = (vlmpstate *)m->varstate;
    vlmpproblem *h = st ? st->holder : nullptr;
    if (!h || number >= (uint32_t)h->tabcap)
        return nullptr;
    uintptr_t w = h->table[number];
    /* Free entries hold numbers below the table's limit; live ones point. */
    return w > (uintptr_t)PB_MAXTABLE ? (vlmpproblem *)w : nullptr;
}

/* Eight more entries, chained in increasing order, the chain starting at
 * the old capacity; kept right behind the record while it can be. */
static int table_grow(TRNMcontext *ctx, vlmpproblem *h)
{
    int32_t old = h->tabcap, cap = old + 8;
    if (cap > PB_MAXTABLE) {
        vlerror(ctx, VLE_GENERAL, "resizepb", "Too many MP problems");
        return -1;
    }
    uint32_t room = 0;
    char *mark = (char *)vlnextmemblk(&h->mem, &room);
    char *end = h->table ? (char *)(h->table + old) : (char *)h + sizeof(vlmpproblem);
    if (mark == end && room >= 8 * sizeof(uintptr_t) && (h->table || old == 0)) {
        uintptr_t *p = (uintptr_t *)vlallocmem(&h->mem, 8 * sizeof(uintptr_t), 0);
        if (!h->table)
            h->table = p;
    } else {
        uintptr_t *p = (uintptr_t *)vlallocmem(&h->mem, (uint32_t)cap * sizeof(uintptr_t), 0);
        if (old)
            memcpy(p, h->table, (size_t)old * sizeof(uintptr_t));
        h->table = p;
        h->tabmoved = 1;
    }
    for (int32_t i = old; i < cap; i++)
        h->table[i] = (uintptr_t)(i + 1 < cap ? i + 1 : 0);
    h->tabcap = cap;
    h->freehead = old;
    return 0;
}

static void problem_init(vlmpproblem *pb)
{
    pb->refcnt = 1;
    pb->serlow = 2147483647;
    pb->serhigh = -2147483647 - 1;
}

vlmpproblem *resizepb(TRNMcontext *ctx, vlmpproblem *pb)
{
    if (pb) {
        pb->refcnt++;
        return pb;
    }
    vlmpstate *st = vlmp_state(ctx->model);
    vlmpproblem *h = st->holder;
    if (h && h->freehead == 0 && table_grow(ctx, h))
        return nullptr;
    meman mm;
    vlinitmeman(&mm, VLMEM_DEFBLKSIZE, VLMEM_ALIGNED);
    uint32_t size = h ? PB_SIMPLE_BYTES : (uint32_t)sizeof(vlmpproblem);
    pb = (vlmpproblem *)vlallocmem(&mm, size, 1);
    pb->mem = mm;
    problem_init(pb);
    if (!h) {
        h = st->holder = pb;
        table_grow(ctx, h);
        pb->number = 0;
        h->freehead = (int32_t)h->table[0];
    } else {
        pb->number = h->freehead;
        h->freehead = (int32_t)h->table[pb->number];
    }
    h->table[pb->number] = (uintptr_t)pb;
    return pb;
}

/* Releases the problem's memory back to the end of its record; the main
 * problem keeps its table right behind the record, moving it back there
 * when it had to move. */
void pb_releasemem(vlmpproblem *pb)
{
    /* Only the main problem (number 0) has the table fields. */
    int holder = pb->number == 0;
    char *recend = (char *)pb + (holder ? sizeof(vlmpproblem) : PB_SIMPLE_BYTES);
    if (!holder || !pb->table) {
        vlfreemem(&pb->mem, recend);
        return;
    }
    if (!pb->tabmoved) {
        vlfreemem(&pb->mem, (char *)(pb->table + pb->tabcap));
        return;
    }
    size_t bytes = (size_t)pb->tabcap * sizeof(uintptr_t);
    uintptr_t *save = (uintptr_t *)malloc(bytes);
    if (!save)
        vlerror(nullptr, VLE_NOMEM);
    memcpy(save, pb->table, bytes);
    vlfreemem(&pb->mem, recend);
    pb->table = (uintptr_t *)vlallocmem(&pb->mem, (uint32_t)bytes, 0);
    memcpy(pb->table, save, bytes);
    free(save);
    pb->tabmoved = (char *)pb->table != recend;
}

/* ---- Forgetting a matrix ---------------------------------------------------------------- */

static void dropmat(TRNMcontext *ctx, vlmpproblem *pb)
{
    vlmpstate *st = ctx ? (vlmpstate *)ctx->model->varstate : nullptr;
    if (st && st->active == pb) {
        for (int32_t j = 0; pb->colmap && j < pb->ncols; j++)
            if (pb->colmap[j] && pb->colmap[j] != &pb->placeholder)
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
}

void unloadmat_body(TRNMcontext *ctx, vlmpproblem *pb)
{
    dropmat(ctx, pb);
    vlsol_drop(pb);
    if (pb->solver && pb->solver->release)
        pb->solver->release(ctx, pb->handle);
    pb->solver = nullptr;
    pb->handle = nullptr;
}

/* ---- Release and copy ---------------------------------------------------------------------- */

/* Every constraint of the list becomes pending; those without references
 * are freed. The objective's reference is released first. */
static void detach_all(TRNMcontext *ctx, vlmpproblem *pb)
{
    vllinctr *obj = pb->objective;
    pb->objective = nullptr;
    ctrdelref(ctx, obj);
    vllinctr *c = pb->ctrs;
    pb->ctrs = nullptr;
    while (c) {
        vllinctr *next = c->next;
        c->type = (c->type & ~CT_PBMASK) | CT_PENDING;
        c->row = -1;
        c->next = nullptr;
        if (c->refcnt <= 0)
            ctr_recycle(ctx, c);
        c = next;
    }
}

void delmpproblem(TRNMcontext *ctx, vlmpproblem *pb)
{
    if (!pb || --pb->refcnt > 0)
        return;
    vlmpstate *st = vlmp_state(ctx->model);
    if (pb == st->holder) {
        /* The main problem holds the table: it lives until the reset. */
        pb->refcnt = 0;
        return;
    }
    unloadmat_body(ctx, pb);
    detach_all(ctx, pb);
    vlmpproblem *h = st->holder;
    if (h && pb->number > 0 && pb->number < h->tabcap) {
        h->table[pb->number] = (uintptr_t)h->freehead;
        h->freehead = pb->number;
    }
    meman mm = pb->mem;
    vlclearmeman(&mm);
}

/* Reverses the list from head up to (not including) stop; returns the new
 * head, which is linked to stop. */
static vllinctr *reverse_prefix(vllinctr *head, vllinctr *stop)
{
    vllinctr *rev = stop;
    while (head != stop) {
        vllinctr *next = head->next;
        head->next = rev;
        rev = head;
        head = next;
    }
    return rev;
}

int copympproblem(TRNMcontext *ctx, vlmpproblem *dst, vlmpproblem *src, int mode)
{
    unloadmat_body(ctx, dst);
    if (((uint32_t)mode & 0x1F000u) != VLTY_ARRAY)
        detach_all(ctx, dst);
    if (!src || src == dst)
        return 0;
    void *save = ctx->curprob;
    ctx->curprob = dst;
    vllinctr *old = dst->ctrs;
    for (vllinctr *c = src->ctrs; c; c = c->next) {
        if (!ctr_isreal(c))
            continue;
        vllinctr *n = ctr_alloc(ctx, (c->type & CT_COPYBITS) | CT_PENDING,
                                linexp_copy(ctx, c->exp), 0);
        ctr_attach(ctx, n, dst);
    }
    /* The copies keep the source's order, ahead of what was there. */
    dst->ctrs = reverse_prefix(dst->ctrs, old);
    ctx->curprob = save;
    return 0;
}

/* ---- Operations of problem types ---------------------------------------------------------- */

void *mpproblem_create(TRNMcontext *ctx, void *, void *obj, int)
{
    return resizepb(ctx, (vlmpproblem *)obj);
}

void mpproblem_release(TRNMcontext *ctx, void *, void *obj, int)
{
    delmpproblem(ctx, (vlmpproblem *)obj);
}

int mpproblem_copy(TRNMcontext *ctx, void *, void *dst, void *src, int flags)
{
    if (!dst)
        return 1;
    return copympproblem(ctx, (vlmpproblem *)dst, (vlmpproblem *)src, flags);
}

/* Component count and words of a compound type. */
static int comps_of(TRNMmodel *m, int t, const uint32_t **words)
{
    vlpbtypeentry *p = pbtype_of(m, t);
    *words = p ? p->comptypes : nullptr;
    return p && p->comptypes ? p->ncomps : 0;
}

/* Releases components first..last of an array, from the last down. */
static void release_comps(TRNMcontext *ctx, const uint32_t *words, void **arr, int first, int last)
{
    for (int k = last; k >= first; k--)
        type_release(ctx, comp_type(words[k]), arr[k]);
}

/* Creates components first..n-1 into arr; 0, or -1 after releasing the
 * ones made. */
static int create_comps(TRNMcontext *ctx, const uint32_t *words, void **arr, int first, int n)
{
    for (int k = first; k < n; k++) {
        arr[k] = type_create(ctx, comp_type(words[k]), nullptr);
        if (!arr[k]) {
            release_comps(ctx, words, arr, first, k - 1);
            return -1;
        }
    }
    return 0;
}

void *pbcomp_create(TRNMcontext *ctx, void *, void *obj, int index)
{
    if (obj) {
        ((vlmpproblem *)((void **)obj)[0])->refcnt++;
        return obj;
    }
    const uint32_t *words;
    int n = comps_of(ctx->model, index, &words);
    if (n < 1)
        return nullptr;
    void **arr = (void **)vlallocmem(vlmpmem(ctx->model), (uint32_t)n * sizeof(void *), 1);
    arr[0] = resizepb(ctx, nullptr);
    if (!arr[0] || create_comps(ctx, words, arr, 1, n)) {
        delmpproblem(ctx, (vlmpproblem *)arr[0]);
        vlrecyclemem(vlmpmem(ctx->model), arr, (uint32_t)n * sizeof(void *));
        return nullptr;
    }
    return arr;
}

void pbcomp_release(TRNMcontext *ctx, void *, void *obj, int index)
{
    if (!obj)
        return;
    void **arr = (void **)obj;
    vlmpproblem *mp = (vlmpproblem *)arr[0];
    if (mp->refcnt > 1) {
        mp->refcnt--;
        return;
    }
    const uint32_t *words;
    int n = comps_of(ctx->model, index, &words);
    dropmat(ctx, mp);
    release_comps(ctx, words, arr, 1, n - 1);
    delmpproblem(ctx, mp);
    vlrecyclemem(vlmpmem(ctx->model), arr, (uint32_t)n * sizeof(void *));
}

/* Copies the parts of compound src into compound dst of the same type.
 * dst's MP part is the current problem meanwhile, so that what a module
 * part states anew for dst (the private rows of the logical constraints
 * it copies) belongs to dst, as the copies of the MP part do. */
static int copy_parts(TRNMcontext *ctx, const uint32_t *words, int n, void **d, void **s, int flags)
{
    TRNMmodel *m = ctx->model;
    void *was = ctx->curprob;
    for (int k = 0; k < n; k++)
        if (comp_type(words[k]) == MP_TYPE)
            ctx->curprob = d[k];
    int rc = 0;
    for (int k = 0; k < n && rc == 0; k++) {
        int t = comp_type(words[k]);
        if (t == MP_TYPE) {
            rc = copympproblem(ctx, (vlmpproblem *)d[k], (vlmpproblem *)s[k], flags) ? 1 : 0;
            continue;
        }
        vltypeentry *te = type_entry(m, t);
        int mode = (flags & 0x1F000) | t;
        if (!te || !te->copy ||
            ((TRNMtypcopy)te->copy)(ctx, entry_ctxword(te), d[k], s ? s[k] : nullptr, mode))
            rc = 1;
    }
    ctx->curprob = was;
    return rc;
}

int pbcomp_copy(TRNMcontext *ctx, void *, void *dst, void *src, int flags)
{
    const uint32_t *words;
    int n = comps_of(ctx->model, flags & 0xFFF, &words);
    if (!dst)
        return 1;
    return copy_parts(ctx, words, n, (void **)dst, (void **)src, flags);
}

/* A compound of module parts: {reference count, component 0, ...}. */
void *pbgroup_create(TRNMcontext *ctx, void *, void *obj, int index)
{
    if (obj) {
        ((int32_t *)obj)[0]++;
        return obj;
    }
    const uint32_t *words;
    int n = comps_of(ctx->model, index, &words);
    if (n < 1)
        return nullptr;
    uint32_t bytes = (uint32_t)(n + 1) * sizeof(void *);
    void **arr = (void **)vlallocmem(vlmpmem(ctx->model), bytes, 1);
    ((int32_t *)arr)[0] = 1;
    if (create_comps(ctx, words, arr + 1, 0, n)) {
        vlrecyclemem(vlmpmem(ctx->model), arr, bytes);
        return nullptr;
    }
    return arr;
}

void pbgroup_release(TRNMcontext *ctx, void *, void *obj, int index)
{
    if (!obj || --((int32_t *)obj)[0] > 0)
        return;
    const uint32_t *words;
    int n = comps_of(ctx->model, index, &words);
    void **arr = (void **)obj;
    release_comps(ctx, words, arr + 1, 0, n - 1);
    vlrecyclemem(vlmpmem(ctx->model), arr, (uint32_t)(n + 1) * sizeof(void *));
}

int pbgroup_copy(TRNMcontext *ctx, void *, void *dst, void *src, int flags)
{
    const uint32_t *words;
    int n = comps_of(ctx->model, flags & 0xFFF, &words);
    if (!dst)
        return 1;
    return copy_parts(ctx, words, n, (void **)dst + 1, src ? (void **)src + 1 : nullptr, flags);
}

/* Module problem types the model gives components ("!libpex") keep their
 * place as module problem types: these forward to the module's own
 * operations as the loader binds them for any module type. */
static const TRNMdsotyp *dso_type(TRNMcontext *ctx, int index)
{
    vltypeentry *te = type_entry(ctx->model, index);
    return te ? te->dsotyp : nullptr;
}

static void *modprob_create(TRNMcontext *ctx, void *libctx, void *obj, int index)
{
    const TRNMdsotyp *t = dso_type(ctx, index);
    if (!t || !t->create)
        return nullptr;
    if (t->del && (t->flags & TRNM_DTYP_RFCNT))
        return t->create(ctx, libctx, obj, index);
    if (t->del)
        return extref_add(ctx, libctx, obj, index);
    return obj ? obj : t->create(ctx, libctx, nullptr, index);
}

static void modprob_release(TRNMcontext *ctx, void *libctx, void *obj, int index)
{
    const TRNMdsotyp *t = dso_type(ctx, index);
    if (!t || !t->del)
        return;
    if (t->flags & TRNM_DTYP_RFCNT)
        t->del(ctx, libctx, obj, index);
    else
        extref_release(ctx, libctx, obj, index);
}

static int modprob_copy(TRNMcontext *ctx, void *libctx, void *dst, void *src, int flags)
{
    const TRNMdsotyp *t = dso_type(ctx, flags & 0xFFF);
    return t && t->copy ? t->copy(ctx, libctx, dst, src, flags) : 1;
}

void vlprob_fillloadops(vltypeloadops *ops)
{
    ops->modprobops[0] = (void *)modprob_create;
    ops->modprobops[1] = (void *)modprob_release;
    ops->modprobops[2] = (void *)modprob_copy;
    ops->probops[0] = (void *)mpproblem_create;
    ops->probops[1] = (void *)mpproblem_release;
    ops->probops[2] = (void *)mpproblem_copy;
    ops->probcompops[0] = (void *)pbgroup_create;
    ops->probcompops[1] = (void *)pbgroup_release;
    ops->probcompops[2] = (void *)pbgroup_copy;
    ops->probcompops2[0] = (void *)pbcomp_create;
    ops->probcompops2[1] = (void *)pbcomp_release;
    ops->probcompops2[2] = (void *)pbcomp_copy;
}

/* The components of a compound object: count, words and objects. */
static int compound_parts(TRNMmodel *m, int t, void *obj, const uint32_t **words, void ***objs)
{
    int n = comps_of(m, t, words);
    int withmp = n > 0 && comp_type((*words)[0]) == MP_TYPE;
    *objs = withmp ? (void **)obj : (void **)obj + 1;
    return n;
}

/* ---- The problem stack ---------------------------------------------------------------------- */

static vlpbentry *stack_push(TRNMcontext *ctx, int32_t type, void *prev)
{
    vlpbentry *top = (vlpbentry *)ctx->pbstack[0];
    vlpbentry *e = top ? top->up : (ctx->pbstack[2] ? (vlpbentry *)ctx->pbstack[1] : nullptr);
    if (!e) {
        e = (vlpbentry *)vlallocmem(&ctx->runmem, sizeof(vlpbentry), 1);
        e->down = top;
        if (top)
            top->up = e;
        else
            ctx->pbstack[1] = e;
        ctx->pbstack[2] = e;
    }
    e->type = type;
    e->prev = prev;
    ctx->pbstack[0] = e;
    return e;
}

static vlpbentry *stack_pop(TRNMcontext *ctx)
{
    vlpbentry *top = (vlpbentry *)ctx->pbstack[0];
    if (top)
        ctx->pbstack[0] = top->down;
    return top;
}

/* Makes obj (of type t) current, remembering the previous one. */
static void push_problem(TRNMcontext *ctx, int t, void *obj)
{
    TRNMmodel *m = ctx->model;
    if (kind_of(m, t) != PK_COMPOUND) {
        void **slot = type_slot(ctx, t);
        stack_push(ctx, t, *slot);
        *slot = obj;
        return;
    }
    const uint32_t *words;
    void **objs;
    int n = compound_parts(m, t, obj, &words, &objs);
    for (int k = n - 1; k >= 0; k--) {
        int ct = comp_type(words[k]);
        void **slot = type_slot(ctx, ct);
        stack_push(ctx, ct, slot ? *slot : nullptr);
        if (slot)
            *slot = objs[k];
    }
    stack_push(ctx, t, obj);
}

static int openpb_failed(TRNMcontext *ctx)
{
    vlerror(ctx, VLE_NULL_REF, "openpb");
    return VLST_ERROR;
}

/* Creates the model's main problems (type word 0). */
static int open_main_problems(TRNMcontext *ctx)
{
    TRNMmodel *m = ctx->model;
    vlmpstate *st = vlmp_state(m);
    if (ctx->curprob || st->holder || m->mainprobs)
        return 10;
    int n = m->nbpbtypes > 0 ? m->nbpbtypes : 0;
    void **mains = (void **)vlallocmem(vlgenmem(m), (uint32_t)(n + 1) * sizeof(void *), 1);
    mains[0] = resizepb(ctx, nullptr);
    for (int k = 0; k < n; k++) {
        const vlpbtypeentry *p = &vlpbtypeentries(m)[k];
        if (!p->flag)
            continue;
        mains[k + 1] = type_create(ctx, p->typeindex, nullptr);
        if (!mains[k + 1]) {
            for (int j = k - 1; j >= 0; j--)
                if (mains[j + 1])
                    type_release(ctx, vlpbtypeentries(m)[j].typeindex, mains[j + 1]);
            vlmpproblem *h = (vlmpproblem *)mains[0];
            st->holder = nullptr;
            meman mm = h->mem;
            vlclearmeman(&mm);
            vlrecyclemem(vlgenmem(m), mains, (uint32_t)(n + 1) * sizeof(void *));
            return openpb_failed(ctx);
        }
    }
    m->mainprobs = mains;
    void **sel = (void **)vlallocmem(vlgenmem(m), (uint32_t)(n + 1) * sizeof(void *), 1);
    memcpy(sel, mains, (size_t)(n + 1) * sizeof(void *));
    m->pbselection = sel;
    ctx->curprob = mains[0];
    for (int k = 0; k < n; k++)
        ctx->curprobs[k] = mains[k + 1];
    return 0;
}

/* 75: type word (top) [, problem]. */
int scopenpb(TRNMcontext *ctx)
{
    int32_t w = ctx->top->i;
    ctx->top--;
    if (w == 0)
        return open_main_problems(ctx);
    TRNMmodel *m = ctx->model;
    void *obj = nullptr;
    int t;
    if (w < 0) {
        t = (int)((uint32_t)-w & 0xFFFu) - VLTY_FIRSTTYPE;
    } else {
        t = (int)((uint32_t)w & 0xFFFu) - VLTY_FIRSTTYPE;
        obj = ctx->top->p;
        ctx->top--;
        if (!obj)
            return openpb_failed(ctx);
    }
    if (kind_of(m, t) == PK_NONE)
        return openpb_failed(ctx);
    void *pb = type_create(ctx, t, obj);
    if (!pb)
        return openpb_failed(ctx);
    push_problem(ctx, t, pb);
    return 0;
}

/* 76: closes the problem on top of the stack. */
int scpbclose(TRNMcontext *ctx)
{
    vlpbentry *e = stack_pop(ctx);
    if (!e) {
        vlerror(ctx, VLE_GENERAL, "pbclose", "no pb!");
        return VLST_ERROR;
    }
    TRNMmodel *m = ctx->model;
    if (kind_of(m, e->type) == PK_COMPOUND) {
        const uint32_t *words;
        int n = comps_of(m, e->type, &words);
        type_release(ctx, e->type, e->prev);
        for (int k = 0; k < n; k++) {
            vlpbentry *c = stack_pop(ctx);
            void **slot = c ? type_slot(ctx, c->type) : nullptr;
            if (slot)
                *slot = c->prev;
        }
        return 0;
    }
    void **slot = type_slot(ctx, e->type);
    if (!slot)
        return 0;
    type_release(ctx, e->type, *slot);
    *slot = e->prev;
    return 0;
}

/* ---- Copy between problems ------------------------------------------------------------------ */

#define PB_MAXPARTS 64

/* The parts of a problem of type t: count, type codes and objects. */
static int problem_parts(TRNMmodel *m, int t, void *obj, uint32_t *codes, void **objs)
{
    int kind = kind_of(m, t);
    if (kind == PK_NONE || !obj)
        return -1;
    if (kind != PK_COMPOUND) {
        codes[0] = kind == PK_MP ? 0u : (uint32_t)(t + VLTY_FIRSTTYPE);
        objs[0] = obj;
        return 1;
    }
    const uint32_t *words;
    void **parts;
    int n = compound_parts(m, t, obj, &words, &parts);
    if (n > PB_MAXPARTS)
        return -1;
    for (int k = 0; k < n; k++) {
        codes[k] = words[k] & 0xFFFu;
        objs[k] = parts[k];
    }
    return n;
}

static int pbcopy_error(TRNMcontext *ctx, const char *why)
{
    vlerror(ctx, VLE_GENERAL, "pbcopy", why);
    return VLST_ERROR;
}

static int copy_part(TRNMcontext *ctx, uint32_t code, void *d, void *s, int mode)
{
    if (code == 0)
        return copympproblem(ctx, (vlmpproblem *)d, (vlmpproblem *)s, mode);
    int t = (int)code - VLTY_FIRSTTYPE;
    vltypeentry *te = type_entry(ctx->model, t);
    if (!te || !te->copy)
        return 1;
    return ((TRNMtypcopy)te->copy)(ctx, entry_ctxword(te), d, s, mode | t);
}

/* 77: destination type | mode (top), destination, source type, source. */
int scpbcopy(TRNMcontext *ctx)
{
    uint32_t dw = ctx->top->u;
    void *dst = ctx->top[-1].p;
    int st_ = ctx->top[-2].i & 0xFFF;
    void *src = ctx->top[-3].p;
    ctx->top -= 4;
    TRNMmodel *m = ctx->model;
    int mode = (int)(dw & 0x1F000u);
    uint32_t dcodes[PB_MAXPARTS], scodes[PB_MAXPARTS];
    void *dobjs[PB_MAXPARTS], *sobjs[PB_MAXPARTS];
    int nd = problem_parts(m, (int)(dw & 0xFFFu), dst, dcodes, dobjs);
    int ns = problem_parts(m, st_, src, scodes, sobjs);
    if (nd < 0 || ns < 0) {
        vlerror(ctx, VLE_NULL_REF, "pbcopy");
        return VLST_ERROR;
    }
    int j = 0;
    for (int i = 0; i < ns; i++) {
        while (j < nd && dcodes[j] != scodes[i])
            j++;
        if (j >= nd)
            return pbcopy_error(ctx, "type not found");
        if (copy_part(ctx, scodes[i], dobjs[j], sobjs[i], mode))
            return VLST_ERROR;
        j++;
    }
    return 0;
}

/* ---- Public selection and the model's reset --------------------------------------------------- */

int vlgetprobflags(TRNMcontext *ctx)
{
    vlmpproblem *pb = ctx ? vlcurprob(ctx) : nullptr;
    if (!pb)
        return 0;
    uint32_t s = pb->status;
    if (s & PB_MATCOMPUTED)
        s |= PB_CHANGED;
    if (s & PB_OBJCOMPUTED)
        s |= PB_OBJCHANGED;
    return (int)s;
}

TRNM_API int TRNMgetnextpbcomp(TRNMmodel *m, int pos, int type, int *out)
{
    int t = (int)((uint32_t)type & 0xFFFu) - VLTY_FIRSTTYPE;
    if (!m || !out || pos < 0)
        return 0;
    int kind = kind_of(m, t);
    if (kind == PK_NONE || t < 0)
        return 0;
    if (kind != PK_COMPOUND) {
        if (pos != 0)
            return 0;
        *out = kind == PK_MODULE ? t + VLTY_FIRSTTYPE : 0;
        return 1;
    }
    const uint32_t *words;
    int n = comps_of(m, t, &words);
    if (pos >= n)
        return 0;
    *out = (int)(words[pos] & 0xFFFu);
    return pos + 1;
}

int vlgetnextpbcomp(TRNMcontext *ctx, int type, int pos, int *out)
{
    return TRNMgetnextpbcomp(ctx ? ctx->model : nullptr, pos, type, out);
}

/* The selection word of a problem type (0 for the MP type), -1 when none. */
static int selection_index(TRNMmodel *m, int t)
{
    int kind = kind_of(m, t);
    if (kind == PK_MP)
        return 0;
    if (kind == PK_MODULE)
        return type_entry(m, t)->pbentry + 1;
    return -1;
}

TRNM_API int TRNMselectprob(TRNMmodel *m, int type, void **problems)
{
    if (!m || !m->pbselection || m->running || !m->mainprobs)
        return 1;
    int n = m->nbpbtypes > 0 ? m->nbpbtypes : 0;
    int t = (int)((uint32_t)type & 0xFFFu) - VLTY_FIRSTTYPE;
    if (type != 0 && (t < 0 || kind_of(m, t) == PK_NONE || !problems))
        return 1;
    void **sel = m->pbselection;
    memcpy(sel, m->mainprobs, (size_t)(n + 1) * sizeof(void *));
    if (type == 0)
        return 0;
    if (kind_of(m, t) == PK_COMPOUND) {
        const uint32_t *words;
        int nc = comps_of(m, t, &words);
        for (int k = 0; k < nc; k++) {
            int i = selection_index(m, comp_type(words[k]));
            if (i >= 0)
                sel[i] = problems[k];
        }
        return 0;
    }
    sel[selection_index(m, t)] = (void *)problems;
    return 0;
}

static int savepbselection_impl(TRNMcontext *ctx, TRNMmodel *m)
{
    if (!m->pbselection)
        return 10;
    ctx->curprob = m->pbselection[0];
    for (int i = 0; i < m->nbpbtypes; i++)
        ctx->curprobs[i] = m->pbselection[i + 1];
    return 0;
}

static void delprobtable_impl(TRNMmodel *m)
{
    vlmpstate *st = (vlmpstate *)m->varstate;
    vlmpproblem *h = st ? st->holder : nullptr;
    if (h) {
        for (int32_t k = h->freehead; k > 0 && k < h->tabcap;) {
            int32_t next = (int32_t)h->table[k];
            h->table[k] = 0;
            k = next;
        }
        for (int32_t k = h->tabcap - 1; k > 0; k--) {
            vlmpproblem *pb = vlmp_problem(m, (uint32_t)k);
            if (!pb)
                continue;
            unloadmat_body(nullptr, pb);
            meman mm = pb->mem;
            vlclearmeman(&mm);
        }
        unloadmat_body(nullptr, h);
        st->holder = nullptr;
        st->active = nullptr;
        meman mm = h->mem;
        vlclearmeman(&mm);
    }
    m->mainprobs = nullptr;
    m->pbselection = nullptr;
}

static const vlmodeltypeops k_probtypeops = {delprobtable_impl, savepbselection_impl};

void vlproblem_install(void)
{
    vlsetmodeltypeops(&k_probtypeops);
}

__attribute__((constructor)) static void install_problems(void)
{
    vlproblem_install();
}
