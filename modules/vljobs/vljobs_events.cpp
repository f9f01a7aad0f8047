/*
 * Events between a model and its submodels: the process-wide free list of
 * event records (blocks of 50, under vljobs_evtlock), the queue of each
 * context (under its qlock, qevent set at every addition), the language
 * functions that send, wait for, take and read events, and the type
 * `Event` whose values hold copies of taken events. Events sent to a
 * local submodel whose run has not yet made its context wait in its Model
 * and join the context's queue when the run makes it.
 *
 * Waits poll in steps of at most one second so that a stop request of the
 * run is seen; deadlines count on the monotonic clock.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vljobs.h"

#define EVBLOCK 50
#define WAITSTEP_MS 1000

#define WAIT_EXACT 1
#define WAIT_KEEP 2
#define WAIT_ID 4
#define WAIT_UID 8
#define WAIT_GID 12

struct evblock {
    evblock *next;
    jobevent recs[EVBLOCK];
};

static evblock *blocks;
static jobevent *freelist;

/* ---- Records */

/* Blocks lie in the runtime's arena: Event values are kept by the runtime
 * in 4-byte slots. */
static int grow_freelist(void)
{
    evblock *b = (evblock *)vljobs_ni->vlallocobj(nullptr, sizeof(evblock));
    b->next = blocks;
    blocks = b;
    for (int i = 0; i < EVBLOCK; i++) {
        b->recs[i].next = freelist;
        freelist = &b->recs[i];
    }
    return 0;
}

jobevent *vljobs_takeevent(void)
{
    plat_lock_enter(&vljobs_evtlock);
    jobevent *e = nullptr;
    if (freelist || grow_freelist() == 0) {
        e = freelist;
        freelist = e->next;
        memset(e, 0, sizeof *e);
    }
    plat_lock_leave(&vljobs_evtlock);
    if (!e)
        vljobs_error(nullptr, JOBSMSG_OUT_OF_MEMORY);
    return e;
}

void vljobs_giveevent(jobevent *e)
{
    if (!e)
        return;
    plat_lock_enter(&vljobs_evtlock);
    e->next = freelist;
    freelist = e;
    plat_lock_leave(&vljobs_evtlock);
}

void vljobs_freeevtblocks(void)
{
    while (blocks) {
        evblock *b = blocks;
        blocks = b->next;
        vljobs_ni->vlfreeobj(nullptr, b, sizeof(evblock));
    }
    freelist = nullptr;
}

/* ---- Queue */

int vljobs_post(vljobs_ctx *c, int fromid, int evclass, int fromuid, int fromgid, double value)
{
    plat_lock_enter(&c->qlock);
    jobevent *e = vljobs_takeevent();
    if (!e) {
        plat_lock_leave(&c->qlock);
        return TRNM_RT_ERROR;
    }
    e->fromid = fromid;
    e->evclass = evclass;
    e->fromuid = fromuid;
    e->fromgid = fromgid;
    e->value = value;
    if (c->qtail)
        c->qtail->next = e;
    else
        c->qhead = e;
    c->qtail = e;
    plat_event_set(&c->qevent);
    plat_lock_leave(&c->qlock);
    return TRNM_RT_OK;
}

/* Unlinks the first queued event (caller holds qlock). */
static jobevent *unlink_head(vljobs_ctx *c)
{
    jobevent *e = c->qhead;
    if (e) {
        c->qhead = e->next;
        if (!c->qhead)
            c->qtail = nullptr;
        e->next = nullptr;
    }
    return e;
}

static void hold_value(vljobs_ctx *c, jobevent *e)
{
    e->prev = nullptr;
    e->next = c->eventvals;
    if (c->eventvals)
        c->eventvals->prev = e;
    c->eventvals = e;
}

static void release_value(vljobs_ctx *c, jobevent *e)
{
    if (e->prev)
        e->prev->next = e->next;
    else if (c->eventvals == e)
        c->eventvals = e->next;
    if (e->next)
        e->next->prev = e->prev;
    vljobs_giveevent(e);
}

void vljobs_dropevents(vljobs_ctx *c)
{
    plat_lock_enter(&c->qlock);
    while (jobevent *e = unlink_head(c))
        vljobs_giveevent(e);
    while (c->eventvals)
        release_value(c, c->eventvals);
    plat_lock_leave(&c->qlock);
}

int vljobs_postevent(vljobs_ctx *c, int evclass, double value)
{
    if (!c || evclass <= 1)
        return TRNM_RT_ERROR;
    return vljobs_post(c, c->jobid, evclass, 0, 0, value);
}

/* ---- Events for a local submodel that is still starting */

int vljobs_keepearly(jobmodel *m, int evclass, double value)
{
    jobevent *e = vljobs_takeevent();
    if (!e)
        return TRNM_RT_ERROR;
    e->evclass = evclass;
    e->value = value;
    if (m->earlytail)
        m->earlytail->next = e;
    else
        m->early = e;
    m->earlytail = e;
    return TRNM_RT_OK;
}

void vljobs_handearly(jobmodel *m, vljobs_ctx *c)
{
    if (!m->early)
        return;
    plat_lock_enter(&c->qlock);
    if (c->qtail)
        c->qtail->next = m->early;
    else
        c->qhead = m->early;
    c->qtail = m->earlytail;
    plat_event_set(&c->qevent);
    plat_lock_leave(&c->qlock);
    m->early = m->earlytail = nullptr;
}

void vljobs_dropearly(jobmodel *m)
{
    while (jobevent *e = m->early) {
        m->early = e->next;
        vljobs_giveevent(e);
    }
    m->earlytail = nullptr;
}

/* ---- Sending */

static int class_ok(TRNMcontext *ctx, int evclass)
{
    if (evclass >= 2 && evclass <= 65535)
        return 1;
    vljobs_error(ctx, JOBSMSG_EVENT_CLASS_MUST);
    return 0;
}

int vljobs_sendto(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    int evclass = TRNM_POP_INT(ctx);
    double value = TRNM_POP_REAL(ctx);
    if (!class_ok(ctx, evclass))
        return TRNM_RT_ERROR;
    if (m && m->instance) {
        int rc = TRNM_RT_OK;
        plat_lock_enter(&m->owner->qlock);
        int kept = vljobs_rmtkeepevent(m, evclass, value, &rc);
        int out = m->evtout;
        plat_lock_leave(&m->owner->qlock);
        if (kept)
            return rc;
        return out > 0 ? vljobs_streamevent(m->instance->node, out, evclass, value) : TRNM_RT_OK;
    }
    if (!m || !m->model)
        return TRNM_RT_OK;
    /* A run that has not made its context yet gets the event when it
     * makes it; a Model that does not run drops it. */
    int rc = TRNM_RT_OK;
    plat_lock_enter(&m->owner->qlock);
    if (m->subctx)
        rc = vljobs_post(m->subctx, 0, evclass, 0, 0, value);
    else if (m->status == RT_STARTING || m->status == RT_RUNNING)
        rc = vljobs_keepearly(m, evclass, value);
    plat_lock_leave(&m->owner->qlock);
    return rc;
}

int vljobs_sendparent(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    int evclass = TRNM_POP_INT(ctx);
    double value = TRNM_POP_REAL(ctx);
    if (!class_ok(ctx, evclass))
        return TRNM_RT_ERROR;
    jobmodel *pm = c ? c->parentmodel : nullptr;
    if (!pm && c && c->toparent > 0)
        return vljobs_streamevent(c->parentnode, c->toparent, evclass, value);
    if (!pm)
        return TRNM_RT_OK; /* a root model has nobody to tell */
    return vljobs_post(pm->owner, pm->id, evclass, pm->uid, pm->gid, value);
}

/* ---- Waiting */

static int stop_requested(TRNMcontext *ctx)
{
    return vljobs_ni->vlchkinterrupt(ctx) != 0;
}

/* Under qlock: 1 when the queue holds an event; else qevent is reset so
 * that an event queued from now on wakes the waiter. */
static int queue_ready(vljobs_ctx *c)
{
    plat_lock_enter(&c->qlock);
    int ready = c->qhead != nullptr;
    if (!ready)
        plat_event_reset(&c->qevent);
    plat_lock_leave(&c->qlock);
    return ready;
}

/* A wait of at most one step, or less when the deadline comes first. */
static int wait_step(vljobs_ctx *c, int64_t deadline)
{
    int ms = WAITSTEP_MS;
    if (deadline >= 0) {
        int64_t left = deadline - plat_monotonic_ms();
        ms = left < 0 ? 0 : (left < ms ? (int)left : ms);
    }
    return plat_event_wait(&c->qevent, ms);
}

static int64_t deadline_in(int seconds)
{
    return plat_monotonic_ms() + (int64_t)(seconds < 1 ? 1 : seconds) * 1000;
}

static int passed(int64_t deadline)
{
    return deadline >= 0 && plat_monotonic_ms() >= deadline;
}

/* wait() and wait(n): returns when an event is queued; with a deadline
 * (n given), also when it passes or a stop is asked (expired set). */
static void wait_any(TRNMcontext *ctx, vljobs_ctx *c, int64_t deadline)
{
    c->expired = 0;
    if (queue_ready(c))
        return;
    for (;;) {
        if (wait_step(c, deadline))
            return;
        if (stop_requested(ctx)) {
            c->expired = deadline >= 0;
            return;
        }
        if (passed(deadline)) {
            c->expired = 1;
            return;
        }
        if (queue_ready(c))
            return;
    }
}

int vljobs_wait(TRNMcontext *ctx, void *libctx)
{
    wait_any(ctx, (vljobs_ctx *)libctx, -1);
    return TRNM_RT_OK;
}

int vljobs_waitn(TRNMcontext *ctx, void *libctx)
{
    int n = TRNM_POP_INT(ctx);
    wait_any(ctx, (vljobs_ctx *)libctx, deadline_in(n));
    return TRNM_RT_OK;
}

static int matches(const jobevent *e, int evclass, int sender, int flags)
{
    int cls = (flags & WAIT_EXACT) ? e->evclass == evclass : (e->evclass & evclass) != 0;
    if (!cls)
        return 0;
    switch (flags & 12) {
    case WAIT_ID: return e->fromid == sender;
    case WAIT_UID: return e->fromuid == sender;
    case WAIT_GID: return e->fromgid == sender;
    default: return 1;
    }
}

/* Without WAIT_KEEP: the events in front of the first matching one are
 * dropped. 1 when a matching event is first. */
static int drop_to_match(vljobs_ctx *c, int evclass, int sender, int flags)
{
    plat_lock_enter(&c->qlock);
    while (c->qhead && !matches(c->qhead, evclass, sender, flags))
        vljobs_giveevent(unlink_head(c));
    int found = c->qhead != nullptr;
    plat_lock_leave(&c->qlock);
    return found;
}

/* With WAIT_KEEP: the first matching event moves to the front, the others
 * keep their order. 1 when one was found. */
static int move_match_first(vljobs_ctx *c, int evclass, int sender, int flags)
{
    plat_lock_enter(&c->qlock);
    jobevent *prev = nullptr, *e = c->qhead;
    while (e && !matches(e, evclass, sender, flags)) {
        prev = e;
        e = e->next;
    }
    if (e && prev) {
        prev->next = e->next;
        if (c->qtail == e)
            c->qtail = prev;
        e->next = c->qhead;
        c->qhead = e;
    }
    plat_lock_leave(&c->qlock);
    return e != nullptr;
}

static void wait_for(TRNMcontext *ctx, vljobs_ctx *c, int evclass, int sender, int timeout,
                     int flags)
{
    int64_t deadline = timeout > 0 ? deadline_in(timeout) : -1;
    c->expired = 0;
    for (;;) {
        /* The look at the queue and the reset of qevent are one step under
         * qlock, so that an event queued after the look wakes the wait. */
        plat_lock_enter(&c->qlock);
        int found = (flags & WAIT_KEEP) ? move_match_first(c, evclass, sender, flags)
                                        : drop_to_match(c, evclass, sender, flags);
        if (!found && timeout != 0)
            plat_event_reset(&c->qevent);
        plat_lock_leave(&c->qlock);
        if (found || timeout == 0)
            return;
        if (passed(deadline) || stop_requested(ctx)) {
            c->expired = 1;
            return;
        }
        wait_step(c, deadline);
    }
}

int vljobs_waitfor1(TRNMcontext *ctx, void *libctx)
{
    int evclass = TRNM_POP_INT(ctx);
    wait_for(ctx, (vljobs_ctx *)libctx, evclass, 0, -1, 0);
    return TRNM_RT_OK;
}

int vljobs_waitfor2(TRNMcontext *ctx, void *libctx)
{
    int evclass = TRNM_POP_INT(ctx);
    int timeout = TRNM_POP_INT(ctx);
    wait_for(ctx, (vljobs_ctx *)libctx, evclass, 0, timeout, 0);
    return TRNM_RT_OK;
}

int vljobs_waitfor3(TRNMcontext *ctx, void *libctx)
{
    int evclass = TRNM_POP_INT(ctx);
    int timeout = TRNM_POP_INT(ctx);
    int flags = TRNM_POP_INT(ctx);
    wait_for(ctx, (vljobs_ctx *)libctx, evclass, 0, timeout, flags & (WAIT_EXACT | WAIT_KEEP));
    return TRNM_RT_OK;
}

int vljobs_waitfor4(TRNMcontext *ctx, void *libctx)
{
    int evclass = TRNM_POP_INT(ctx);
    int sender = TRNM_POP_INT(ctx);
    int timeout = TRNM_POP_INT(ctx);
    int flags = TRNM_POP_INT(ctx);
    if ((flags & 12) == 0)
        flags |= WAIT_ID;
    wait_for(ctx, (vljobs_ctx *)libctx, evclass, sender, timeout, flags);
    return TRNM_RT_OK;
}

int vljobs_waitexpired(TRNMcontext *ctx, void *libctx)
{
    TRNM_PUSH_INT(ctx, ((vljobs_ctx *)libctx)->expired ? TRNM_TRUE : TRNM_FALSE);
    return TRNM_RT_OK;
}

/* ---- Taking events */

/* A new Event value holding a copy of the fields (null src: the null
 * Event). Null after the message when no record can be had. */
static jobevent *new_value(vljobs_ctx *c, const jobevent *src)
{
    jobevent *v = vljobs_takeevent();
    if (!v)
        return nullptr;
    if (src) {
        v->fromid = src->fromid;
        v->evclass = src->evclass;
        v->fromuid = src->fromuid;
        v->fromgid = src->fromgid;
        v->value = src->value;
    }
    plat_lock_enter(&c->qlock);
    hold_value(c, v);
    plat_lock_leave(&c->qlock);
    return v;
}

static int take_first(TRNMcontext *ctx, vljobs_ctx *c, int remove)
{
    jobevent copy;
    int have = 0;
    plat_lock_enter(&c->qlock);
    if (c->qhead) {
        copy = *c->qhead;
        have = 1;
        if (remove)
            vljobs_giveevent(unlink_head(c));
    }
    plat_lock_leave(&c->qlock);
    if (!have) {
        TRNM_PUSH_REF(ctx, nullptr);
        return TRNM_RT_OK;
    }
    jobevent *v = new_value(c, &copy);
    if (!v)
        return TRNM_RT_ERROR;
    TRNM_PUSH_REF(ctx, v);
    return TRNM_RT_OK;
}

int vljobs_stackroom(TRNMcontext *ctx)
{
    /* The context's first words: top, base, limit (vlmodel.h). */
    TRNMcell **words = (TRNMcell **)ctx;
    return words[0] < words[2];
}

int vljobs_getnextevent(TRNMcontext *ctx, void *libctx)
{
    if (!vljobs_stackroom(ctx))
        return TRNM_RT_STACK;
    return take_first(ctx, (vljobs_ctx *)libctx, 1);
}

int vljobs_peeknextevent(TRNMcontext *ctx, void *libctx)
{
    if (!vljobs_stackroom(ctx))
        return TRNM_RT_STACK;
    return take_first(ctx, (vljobs_ctx *)libctx, 0);
}

int vljobs_nullevent(TRNMcontext *ctx, void *)
{
    if (!vljobs_stackroom(ctx))
        return TRNM_RT_STACK;
    TRNM_PUSH_REF(ctx, nullptr);
    return TRNM_RT_OK;
}

int vljobs_dropnextevent(TRNMcontext *, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    plat_lock_enter(&c->qlock);
    vljobs_giveevent(unlink_head(c));
    plat_lock_leave(&c->qlock);
    return TRNM_RT_OK;
}

int vljobs_isqueueempty(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    plat_lock_enter(&c->qlock);
    int empty = c->qhead == nullptr;
    plat_lock_leave(&c->qlock);
    TRNM_PUSH_INT(ctx, empty ? TRNM_TRUE : TRNM_FALSE);
    return TRNM_RT_OK;
}

/* ---- Fields of an Event */

#define FIELD_GETTER(fn, field)                                                                  \
    int fn(TRNMcontext *ctx, void *)                                                             \
    {                                                                                            \
        const jobevent *e = (const jobevent *)TRNM_POP_REF(ctx);                                 \
        TRNM_PUSH_INT(ctx, e ? e->field : 0);                                                    \
        return TRNM_RT_OK;                                                                       \
    }
FIELD_GETTER(vljobs_getfromid, fromid)
FIELD_GETTER(vljobs_getclass, evclass)
FIELD_GETTER(vljobs_getfromuid, fromuid)
FIELD_GETTER(vljobs_getfromgid, fromgid)
#undef FIELD_GETTER

int vljobs_getvalue(TRNMcontext *ctx, void *)
{
    const jobevent *e = (const jobevent *)TRNM_POP_REF(ctx);
    TRNM_PUSH_REAL(ctx, e ? e->value : 0.0);
    return TRNM_RT_OK;
}

/* ---- The type Event and its operators */

static void copy_fields(jobevent *t, const jobevent *s)
{
    t->fromid = s ? s->fromid : 0;
    t->evclass = s ? s->evclass : 0;
    t->fromuid = s ? s->fromuid : 0;
    t->fromgid = s ? s->fromgid : 0;
    t->value = s ? s->value : 0.0;
}

static int all_zero(const jobevent *e)
{
    return !e->fromid && !e->evclass && !e->fromuid && !e->fromgid && e->value == 0.0;
}

static int events_equal(const jobevent *a, const jobevent *b)
{
    if (!a && !b)
        return 1;
    if (!a || !b)
        return all_zero(a ? a : b);
    return a->fromid == b->fromid && a->evclass == b->evclass && a->fromuid == b->fromuid &&
           a->fromgid == b->fromgid && a->value == b->value; /* NaN equals nothing */
}

void *Event_create(TRNMcontext *, void *libctx, void *, int)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    return c ? new_value(c, nullptr) : nullptr;
}

void Event_delete(TRNMcontext *, void *libctx, void *obj, int)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    if (!c || !obj)
        return;
    plat_lock_enter(&c->qlock);
    release_value(c, (jobevent *)obj);
    plat_lock_leave(&c->qlock);
}

int Event_tostr(TRNMcontext *ctx, void *, void *obj, char *buf, int size, int)
{
    static const jobevent none = {};
    const jobevent *e = obj ? (const jobevent *)obj : &none;
    char val[80] = "0";
    if (obj && vljobs_ni && ctx)
        vljobs_ni->vlfmtreal(ctx, val, (int)sizeof val, nullptr, e->value);
    else if (obj)
        snprintf(val, sizeof val, "%g", e->value);
    return snprintf(buf, (size_t)size, "from:%d/%d/%d class:%3d value:%s", e->fromid, e->fromuid,
                    e->fromgid, e->evclass, val);
}

int Event_copy(TRNMcontext *, void *, void *target, void *source, int)
{
    if (target)
        copy_fields((jobevent *)target, (const jobevent *)source);
    return 0;
}

int Event_compare(TRNMcontext *, void *, void *a, void *b, int type)
{
    unsigned op = ((unsigned)type >> 12) & 0x1F;
    if (op > 1)
        return -13;
    int same = events_equal((const jobevent *)a, (const jobevent *)b);
    return op == 0 ? same : !same;
}

int vljobs_evcopy(TRNMcontext *ctx, void *libctx)
{
    const jobevent *e = (const jobevent *)TRNM_POP_REF(ctx);
    if (!e) {
        TRNM_PUSH_REF(ctx, nullptr);
        return TRNM_RT_OK;
    }
    jobevent *v = new_value((vljobs_ctx *)libctx, e);
    if (!v)
        return TRNM_RT_ERROR;
    TRNM_PUSH_REF(ctx, v);
    return TRNM_RT_OK;
}

int vljobs_evassign(TRNMcontext *ctx, void *libctx)
{
    jobevent *target = (jobevent *)TRNM_POP_REF(ctx);
    jobevent *source = (jobevent *)TRNM_POP_REF(ctx);
    if (target)
        copy_fields(target, source);
    /* The source is a temporary (a copy or a taken event): it goes back. */
    if (source && source != target)
        Event_delete(ctx, libctx, source, 0);
    return TRNM_RT_OK;
}

int vljobs_evequal(TRNMcontext *ctx, void *)
{
    const jobevent *a = (const jobevent *)TRNM_POP_REF(ctx);
    const jobevent *b = (const jobevent *)TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, events_equal(a, b) ? TRNM_TRUE : TRNM_FALSE);
    return TRNM_RT_OK;
}
