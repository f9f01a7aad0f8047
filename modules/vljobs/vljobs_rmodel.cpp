/*
 * Remote submodels: a Model whose model is loaded on an instance. A run is
 * a run request (command 6) whose reply arrives when the run ends; while it
 * runs, the submodel's events come in on a router stream of this node
 * (evtin) and events to it go out on the stream it announces (evtout);
 * events sent before the announcement wait in the Model and go out first
 * when it comes. A lost link ends the run with RT_FDCLOSED (RT_DETACHED
 * after the submodel detached), and the owner still gets its EVENT_END.
 *
 * On the instance's side the same file links a model run for another node
 * to its parent: its context registers the stream for the parent's events
 * and announces it, and takes it down at the end of the run.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "remote_conn.h"
#include "router.h"
#include "vljobs.h"

static int class_of(const RouterMessage *msg)
{
    int code = msg->code;
    return code < 0 ? code + 65536 : code;
}

/* ---- The asking side */

int vljobs_rmtkeepevent(jobmodel *m, int evclass, double value, int *rc)
{
    if (!m->flushing && !(m->evtout == 0 && m->status == RT_RUNNING))
        return 0;
    *rc = vljobs_keepearly(m, evclass, value);
    return 1;
}

/* The events kept for the run, first to last (owner's qlock held). */
static jobevent *take_early(jobmodel *m)
{
    jobevent *list = m->early;
    m->early = m->earlytail = nullptr;
    return list;
}

/* The run announced its stream for events: the events sent before go out
 * first, in their order, also those sent while they go; then the Model's
 * sends go out directly again. On the dispatcher, so without waiting for
 * the answers. */
static void announced(Router *r, jobmodel *m, double v)
{
    vljobs_ctx *owner = m->owner;
    plat_lock_enter(&owner->qlock);
    m->evtout = v > 0 && v < 65536 ? (int32_t)v : (v < 0 ? -1 : 0);
    int out = m->evtout;
    jobevent *list = out > 0 ? take_early(m) : nullptr;
    if (out <= 0)
        vljobs_dropearly(m); /* its run ended or left: nobody takes them */
    m->flushing = list != nullptr;
    plat_lock_leave(&owner->qlock);
    while (list) {
        for (jobevent *e = list, *next; e; e = next) {
            next = e->next;
            vljobs_sendeventlater(r, m->instance->node, out, e->evclass, e->value);
            vljobs_giveevent(e);
        }
        plat_lock_enter(&owner->qlock);
        list = take_early(m);
        m->flushing = list != nullptr;
        plat_lock_leave(&owner->qlock);
    }
}

static int evtin(Router *r, void *data, RouterMessage *msg)
{
    jobmodel *m = (jobmodel *)data;
    if (msg == ROUTER_CLOSING)
        return 0;
    double v = vljobs_bedouble(msg);
    vljobs_ctx *owner = m->owner;
    if (msg->code == 1) {
        announced(r, m, v);
    } else {
        vljobs_post(owner, m->id, class_of(msg), m->uid, m->gid, v);
    }
    return replyheader(r, msg, ROUTER_DONE);
}

/* A remote run that ended with an error: the instance's own messages
 * (the error and its line) reach the master's output without saying
 * where they come from, so this line names the Model, the file it runs,
 * its node and the connection (password masked). On the dispatcher
 * thread: printed on the process's error stream under the runtime's
 * lock. */
static void report_failed_run(const jobmodel *m, int status)
{
    const jobinst *in = m->instance;
    const char *fmt = JOBSMSG_REMOTE_RUN_FAILED;
    vljobs_ni->dispmsg(nullptr, vljobs_translate(fmt), m->id, m->file ? m->file : "?",
                       in ? (int)in->node : -1, in && in->shown ? in->shown : "?", status);
}

static void runended(Router *r, RouterSlot *slot, void *data, int status)
{
    jobmodel *m = (jobmodel *)data;
    vljobs_ctx *owner = m->owner;
    void *buf = nullptr;
    int cap = 0;
    int got = slotresult(r, slot, &buf, &cap);
    if (got > cap)
        got = cap;
    std::string text = buf && got > 0 ? vljobs_peertext(buf, got) : "";
    int exitcode = 0, st;
    if (status == ROUTER_DONE) {
        exitcode = (int)strtol(text.c_str(), nullptr, 0);
        st = RT_OK;
    } else if (status == ROUTER_UNREACHABLE) {
        st = m->evtout == -1 ? RT_DETACHED : RT_FDCLOSED;
    } else {
        st = !text.empty() && text[0] >= '0' && text[0] <= '9' ? (int)strtol(text.c_str(), nullptr, 10)
                                                                : RT_ERROR;
    }
    if (status == ROUTER_FAILED && st != RT_OK && st != VLJOBS_RUN_STOPPED)
        report_failed_run(m, st);
    int stream = m->evtin;
    plat_lock_enter(&owner->qlock);
    m->exitcode = exitcode;
    m->status = st;
    m->evtin = 0;
    if (m->evtout > 0)
        distlog(2, r, JOBSMSG_EVTOUT_NOT_SERVER);
    m->evtout = 0;
    m->runslot = nullptr;
    vljobs_dropearly(m); /* the run never announced its stream */
    m->flushing = 0;
    vljobs_post(owner, m->id, EVENT_END, m->uid, m->gid, (double)st);
    owner->nbrunning--;
    plat_lock_leave(&owner->qlock);
    if (stream > 0)
        removestream(r, stream);
    slotfree(r, slot);
}

int vljobs_rmtrun(TRNMcontext *ctx, jobmodel *m, char *params)
{
    Router *r = vljobs_router(0);
    jobinst *in = m->instance;
    if (!r || !in || m->status == RT_FDCLOSED || m->status == RT_DETACHED) {
        vljobs_error(ctx, JOBSMSG_NO_MODEL_LOADED);
        free(params);
        return TRNM_RT_ERROR;
    }
    RouterSlot *slot = slotalloc(r, in->node, -1, nullptr);
    if (!slot) {
        free(params);
        return TRNM_RT_ERROR;
    }
    int stream = newstream(r, in->node, evtin, m);
    if (stream <= 0) {
        slotfree(r, slot);
        free(params);
        return TRNM_RT_ERROR;
    }
    std::string payload = std::to_string(m->rmtid);
    payload += '\0';
    payload += std::to_string(m->id);
    payload += '\0';
    payload += std::to_string(stream);
    payload += '\0';
    std::string head = payload;
    payload += params ? params : "";
    payload += '\0';
    if (payload.size() >= 2048) {
        /* Too long for the request: the text goes into a memory file of the
         * instance, and the request names it. */
        int here = getnodenum(r);
        size_t len = strlen(params) + 1;
        char ref[96], file[128];
        snprintf(ref, sizeof ref, "!parms-%d-%d-%d/%u", here, m->rmtid, m->id, (unsigned)len);
        snprintf(file, sizeof file, "rmt:[%d]shmem:!parms-%d-%d-%d", (int)in->node, here, m->rmtid,
                 m->id);
        if (vljobs_rmtputfile(ctx, 0x40000043, file, params, (int)len) != 0) {
            vljobs_error(ctx, JOBSMSG_TOO_MANY_PARAMETERS);
            free(params);
            removestream(r, stream);
            slotfree(r, slot);
            return TRNM_RT_ERROR;
        }
        payload = head + ref;
        payload += '\0';
    }
    free(params);
    vljobs_ctx *owner = m->owner;
    plat_lock_enter(&owner->qlock);
    m->evtin = stream;
    m->evtout = 0;
    m->status = RT_RUNNING;
    m->exitcode = 0;
    m->runslot = slot;
    owner->nbrunning++;
    plat_lock_leave(&owner->qlock);
    setslotcb(r, slot, runended, m);
    if (sendquery(r, slot, ROUTER_KIND_QUERY, 6, (int)payload.size(), payload.data()) != 0) {
        /* Not sent, or the link is gone: the run ends here as a lost one. */
        plat_lock_enter(&owner->qlock);
        int still = m->runslot == slot;
        if (still) {
            m->status = RT_FDCLOSED;
            m->evtin = 0;
            m->runslot = nullptr;
            vljobs_post(owner, m->id, EVENT_END, m->uid, m->gid, (double)RT_FDCLOSED);
            owner->nbrunning--;
        }
        plat_lock_leave(&owner->qlock);
        if (still) {
            removestream(r, stream);
            slotfree(r, slot);
        }
        return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

void vljobs_rmtstop(TRNMcontext *ctx, jobmodel *m)
{
    if (m->instance)
        vljobs_rmtcall(ctx, 7, m->instance->node, "!i", m->rmtid);
}

int vljobs_rmtrelease(TRNMcontext *ctx, jobmodel *m)
{
    jobinst *in = m->instance;
    if (!in)
        return 0;
    Router *r = vljobs_router(0);
    int failed = m->status != RT_FDCLOSED && m->status != RT_DETACHED && r &&
                 nodechannel(r, in->node) == 0 &&
                 vljobs_rmtcall(ctx, 5, in->node, "i", m->rmtid) != 0;
    /* an unload refused by a live instance keeps the Model; one whose
       link was lost meanwhile has nothing left to unload there: the Model
       is released here all the same, and the failure still reported */
    if (failed && r && nodechannel(r, in->node) == 0)
        return -1;
    if (m->status == RT_DETACHED && in->conn)
        vljobs_connnowait(in->conn);
    plat_lock_enter(&m->owner->qlock);
    m->status = RT_NOTINIT;
    m->exitcode = 0;
    in->nbmods--;
    m->instance = nullptr;
    m->rmtid = 0;
    plat_lock_leave(&m->owner->qlock);
    return failed ? -1 : 0;
}

/* ---- The instance's side */

static int parentevt(Router *r, void *data, RouterMessage *msg)
{
    if (msg == ROUTER_CLOSING)
        return 0;
    vljobs_post((vljobs_ctx *)data, 0, class_of(msg), 0, 0, vljobs_bedouble(msg));
    return replyheader(r, msg, ROUTER_DONE);
}

void vljobs_linkparent(vljobs_ctx *c)
{
    Router *r = vljobs_router(0);
    if (!r || c->toparent <= 0)
        return;
    int stream = newstream(r, c->parentnode, parentevt, c);
    if (stream <= 0)
        return;
    c->fromparent = stream;
    vljobs_streamevent(c->parentnode, c->toparent, 1, (double)stream);
}

void vljobs_unlinkparent(vljobs_ctx *c)
{
    Router *r = vljobs_router(0);
    if (!r || c->fromparent <= 0)
        return;
    if (c->toparent > 0)
        vljobs_streamevent(c->parentnode, c->toparent, 1, 0.0);
    removestream(r, c->fromparent);
    c->fromparent = 0;
    c->toparent = 0;
}
