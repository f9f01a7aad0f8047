/*
 * Model values and local submodels: the type `Model` (a handle that holds
 * nothing or a model loaded into this process), compiling, loading,
 * running a loaded model on a thread of its own with its run-parameter
 * text, stopping, unloading, the accessors, and the end-of-run service
 * that stops and releases the submodels when the calling model's run ends.
 *
 * The submodel's thread changes a Model's status and exit code and its
 * owner's count of running submodels only under the owner's qlock; every
 * run ends with one EVENT_END posted to the owner. Releasing a Model whose
 * run goes on asks it to stop and waits for its thread, a bounded number
 * of rounds: one that still does not end is reported and left alone (its
 * record and its owner's context are kept, never freed under the thread).
 * A stop or an event for a run that is still starting is kept in the
 * Model until the run can take it.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <unistd.h>

#include "router.h"
#include "trnm_mc.h"
#include "trnm_rt.h"
#include "vljobs.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vlstream.h"

#define WORKDIR_MAX 1024

/* ---- Checks and status */

static int status_of(jobmodel *m)
{
    plat_lock_enter(&m->owner->qlock);
    int s = m->status;
    plat_lock_leave(&m->owner->qlock);
    return s;
}

static int is_running(jobmodel *m)
{
    int s = status_of(m);
    return s == RT_RUNNING || s == RT_STARTING;
}

/* The common refusals of the functions that need a loaded model at rest:
 * 0 when m may be used, else TRNM_RT_ERROR after the message. */
int vljobs_checkloaded(TRNMcontext *ctx, jobmodel *m)
{
    const char *msg = nullptr;
    if (!m)
        msg = JOBSMSG_MODEL_NOT_INITIALISED;
    else if (!m->model && !m->instance)
        msg = JOBSMSG_NO_MODEL_LOADED;
    else if (is_running(m))
        msg = JOBSMSG_OPERATION_FAILED_BECAUSE;
    if (!msg)
        return 0;
    vljobs_error(ctx, msg);
    return TRNM_RT_ERROR;
}

/* ---- The thread of a local run */

static void submodel_main(void *arg)
{
    jobmodel *m = (jobmodel *)arg;
    vljobs_ctx *owner = m->owner;
    vljobs_runctx rc = {m, m->id, 0, 0};
    plat_lock_enter(&owner->qlock);
    char *params = m->runparams;
    m->runparams = nullptr;
    m->status = RT_RUNNING;
    owner->nbrunning++;
    plat_event_set(&owner->startevent);
    plat_lock_leave(&owner->qlock);

    plat_lock_enter(&owner->qlock);
    int stopped = m->stopask; /* asked before the run began: not begun */
    plat_lock_leave(&owner->qlock);
    plat_tls_set(vljobs_tlsslot, &rc);
    int exitcode = 0;
    int status = stopped ? VLJOBS_RUN_STOPPED : TRNMrunmod(m->model, &exitcode, params ? params : "");
    plat_tls_set(vljobs_tlsslot, nullptr);
    free(params);

    plat_lock_enter(&owner->qlock);
    m->exitcode = exitcode;
    m->status = status;
    m->stopask = 0;
    vljobs_dropearly(m); /* the run ended before it made a context */
    vljobs_post(owner, m->id, EVENT_END, m->uid, m->gid, (double)status);
    owner->nbrunning--;
    plat_event_set(&m->done);
    plat_lock_leave(&owner->qlock);
}

/* Asks the local run of the Model to stop, also one that is still
 * starting. The runtime takes a stop request only once the run has begun
 * (the start of a run clears the requests), so the request is kept in the
 * Model: the thread does not begin the run when it finds it there, the
 * run's context takes it when it is made (before the model's first
 * statement, for a model that uses the module), and the call waits, a
 * bounded number of steps, until the runtime has begun the run, the run
 * has taken the request, or the run is over. */
static void stop_local(jobmodel *m)
{
    vljobs_ctx *owner = m->owner;
    plat_lock_enter(&owner->qlock);
    int live = m->status == RT_RUNNING || m->status == RT_STARTING;
    if (live)
        m->stopask = 1;
    plat_lock_leave(&owner->qlock);
    for (int step = 0; live && step < VLJOBS_STOPROUNDS * VLJOBS_STOPSTEP_MS; step++) {
        if (vlrunstarts(m->model) != m->startmark) {
            TRNMtermrunmod(m->model);
            return;
        }
        if (plat_event_wait(&m->done, 1))
            return;
        plat_lock_enter(&owner->qlock);
        live = m->stopask;
        plat_lock_leave(&owner->qlock);
    }
}

/* Waits for the end of the Model's thread, asking its run to stop when
 * stop is set, at most VLJOBS_STOPROUNDS rounds. 0 when the thread is
 * over (joined), -1 when it still runs. */
static int finish_thread(jobmodel *m, int stop)
{
    if (!m->joinable)
        return 0;
    for (int round = 0; round < VLJOBS_STOPROUNDS; round++) {
        if (plat_event_wait(&m->done, round == 0 ? 0 : VLJOBS_STOPSTEP_MS))
            break;
        if (!stop) {
            plat_event_wait(&m->done, -1);
            break;
        }
        if (round == 0)
            stop_local(m); /* reaches a run that is still starting */
        else
            TRNMtermrunmod(m->model);
        if (round + 1 == VLJOBS_STOPROUNDS)
            return -1;
    }
    plat_thread_join(&m->thread);
    m->joinable = 0;
    return 0;
}

/* Stops and unloads the Model's model. 0, or -1 when its run does not end
 * (reported; the model stays loaded). */
static int release_local(TRNMcontext *ctx, jobmodel *m)
{
    if (finish_thread(m, 1) != 0) {
        vljobs_error(ctx, JOBSMSG_MODEL_DOES_NOT, m->id);
        m->orphan = 1;
        return -1;
    }
    if (m->model) {
        vlunloadmod(ctx, m->model);
        m->model = nullptr;
    }
    return 0;
}

/* ---- The type Model */

void *Model_create(TRNMcontext *, void *libctx, void *, int)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    if (!c)
        return nullptr;
    /* in the runtime's arena: Models are kept in 4-byte slots */
    jobmodel *m = (jobmodel *)vljobs_ni->vlallocobj(nullptr, sizeof(jobmodel));
    if (plat_event_init(&m->done, 0, 1) != 0) {
        vljobs_ni->vlfreeobj(nullptr, m, sizeof(jobmodel));
        return nullptr;
    }
    m->status = RT_NOTINIT;
    m->owner = c;
    plat_lock_enter(&c->qlock);
    if (c->nextid == c->jobid)
        c->nextid++;
    m->id = c->nextid++;
    m->next = c->models;
    c->models = m;
    plat_lock_leave(&c->qlock);
    return m;
}

static void unlink_model(vljobs_ctx *c, jobmodel *m)
{
    plat_lock_enter(&c->qlock);
    for (jobmodel **pp = &c->models; *pp; pp = &(*pp)->next) {
        if (*pp == m) {
            *pp = m->next;
            break;
        }
    }
    plat_lock_leave(&c->qlock);
}

static void free_model(jobmodel *m)
{
    vljobs_dropearly(m);
    plat_event_destroy(&m->done);
    free(m->runparams);
    free(m->file);
    free(m->workdir);
    vljobs_ni->vlfreeobj(nullptr, m, sizeof(jobmodel));
}

/* Stops a running remote model and waits for its end, a bounded number
 * of rounds. 0 when it is not running (any more). */
static int finish_remote(TRNMcontext *ctx, jobmodel *m)
{
    for (int round = 0; round < VLJOBS_STOPROUNDS && status_of(m) == RT_RUNNING; round++) {
        vljobs_rmtstop(ctx, m);
        usleep(VLJOBS_STOPSTEP_MS * 1000);
    }
    return status_of(m) == RT_RUNNING ? -1 : 0;
}

int vljobs_dropmodel(TRNMcontext *ctx, jobmodel *m)
{
    if (m->instance) {
        if (finish_remote(ctx, m) != 0 || vljobs_rmtrelease(ctx, m) != 0)
            return -1;
        return 0;
    }
    return m->model ? release_local(ctx, m) : 0;
}

void Model_delete(TRNMcontext *ctx, void *libctx, void *obj, int)
{
    jobmodel *m = (jobmodel *)obj;
    if (!m || !libctx)
        return;
    if (m->instance && vljobs_dropmodel(ctx, m) != 0)
        return;
    if (release_local(ctx, m) != 0)
        return; /* kept in the owner's list; its thread still uses it */
    unlink_model((vljobs_ctx *)libctx, m);
    free_model(m);
}

int Model_tostr(TRNMcontext *, void *, void *obj, char *buf, int size, int)
{
    jobmodel *m = (jobmodel *)obj;
    int number = -1, status = 0, exitcode = 0;
    if (m && m->model)
        TRNMgetmodprop(m->model, 1, &number);
    if (m) {
        plat_lock_enter(&m->owner->qlock);
        status = m->status;
        exitcode = m->exitcode;
        plat_lock_leave(&m->owner->qlock);
    }
    return snprintf(buf, (size_t)size, "id:%3d status:%3d exit:%3d model: %p/%d", m ? m->id : 0,
                    status, exitcode, m ? (void *)m->model : nullptr, number);
}

int Model_copy(TRNMcontext *ctx, void *, void *target, void *source, int type)
{
    jobmodel *m = (jobmodel *)target;
    if (source || (type & 0x1F000) != 0x1000 || !m) {
        vljobs_error(ctx, JOBSMSG_OPERATION_NOT_SUPPORTED_HERE);
        return 1;
    }
    if (!m->model)
        return 0;
    if (is_running(m)) {
        vljobs_error(ctx, JOBSMSG_OPERATION_FAILED_BECAUSE);
        return 1;
    }
    finish_thread(m, 0);
    TRNMresetmod(m->model);
    return 0;
}

/* ---- Compiling */

static int compile_with(TRNMcontext *ctx, const char *options, const char *source,
                        const char *target)
{
    if (!source || !*source)
        source = ":";
    return vlcompmod(ctx, options, source, target, nullptr, nullptr, nullptr, nullptr);
}

int vljobs_compile3(TRNMcontext *ctx, void *)
{
    const char *options = TRNM_POP_STRING(ctx);
    const char *source = TRNM_POP_STRING(ctx);
    const char *target = TRNM_POP_STRING(ctx);
    TRNM_PUSH_INT(ctx, compile_with(ctx, options, source, target));
    return TRNM_RT_OK;
}

int vljobs_compile2(TRNMcontext *ctx, void *)
{
    const char *options = TRNM_POP_STRING(ctx);
    const char *source = TRNM_POP_STRING(ctx);
    TRNM_PUSH_INT(ctx, compile_with(ctx, options, source, nullptr));
    return TRNM_RT_OK;
}

int vljobs_compile7(TRNMcontext *ctx, void *)
{
    const char *t[7];
    for (int i = 0; i < 7; i++)
        t[i] = TRNM_POP_STRING(ctx);
    const char *source = t[1] && *t[1] ? t[1] : ":";
    TRNM_PUSH_INT(ctx, vlcompmod(ctx, t[0], source, t[2], t[3], t[4], t[5], t[6]));
    return TRNM_RT_OK;
}

int vljobs_compile1(TRNMcontext *ctx, void *)
{
    const char *source = TRNM_POP_STRING(ctx);
    TRNM_PUSH_INT(ctx, compile_with(ctx, nullptr, source, nullptr));
    return TRNM_RT_OK;
}

/* ---- Loading and unloading */

static void give_streams(vljobs_ctx *c, TRNMmodel *model)
{
    if (c->instream)
        TRNMsetdefstream(model, c->inflags & ~(VLF_WRITE | VLF_ERROR), c->instream);
    if (c->outstream)
        TRNMsetdefstream(model, (c->outflags | VLF_WRITE) & ~VLF_ERROR, c->outstream);
    if (c->errstream)
        TRNMsetdefstream(model, c->errflags | VLF_ERROR, c->errstream);
}

/* The load here with the four further texts of the long form (reader
 * flags, key, decryption text, signature text), null in the short one. */
static int load_here(TRNMcontext *ctx, vljobs_ctx *c, jobmodel *m, const char *file,
                     const char *const t[4])
{
    if (!m) {
        vljobs_error(ctx, JOBSMSG_MODEL_NOT_INITIALISED);
        return TRNM_RT_ERROR;
    }
    if (!file || !*file) {
        vljobs_error(ctx, JOBSMSG_EMPTY_FILE_NAME);
        return TRNM_RT_ERROR;
    }
    if ((m->model || m->instance) && is_running(m)) {
        vljobs_error(ctx, JOBSMSG_TRYING_TO_REPLACE);
        return TRNM_RT_ERROR;
    }
    if (vljobs_dropmodel(ctx, m) != 0)
        return TRNM_RT_ERROR;
    m->exitcode = 0;
    TRNMmodel *model = vlloadmod(ctx, file, "*", t[0], t[1], t[2], t[3]);
    plat_lock_enter(&m->owner->qlock);
    m->model = model;
    m->status = model ? RT_OK : RT_NOTINIT;
    plat_lock_leave(&m->owner->qlock);
    if (!model)
        return 13;
    give_streams(c, model);
    return TRNM_RT_OK;
}

int vljobs_load(TRNMcontext *ctx, void *libctx)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    const char *file = TRNM_POP_STRING(ctx);
    const char *const none[4] = {nullptr, nullptr, nullptr, nullptr};
    return load_here(ctx, (vljobs_ctx *)libctx, m, file, none);
}

int vljobs_load7(TRNMcontext *ctx, void *libctx)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    const char *file = TRNM_POP_STRING(ctx);
    const char *t[4];
    for (int i = 0; i < 4; i++)
        t[i] = TRNM_POP_STRING(ctx);
    return load_here(ctx, (vljobs_ctx *)libctx, m, file, t);
}

int vljobs_unload(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    if (!m || (!m->model && !m->instance))
        return TRNM_RT_OK;
    if (is_running(m)) {
        vljobs_error(ctx, JOBSMSG_OPERATION_FAILED_BECAUSE);
        return TRNM_RT_ERROR;
    }
    if (vljobs_dropmodel(ctx, m) != 0)
        return TRNM_RT_ERROR;
    plat_lock_enter(&m->owner->qlock);
    m->status = RT_NOTINIT;
    m->exitcode = 0;
    plat_lock_leave(&m->owner->qlock);
    return TRNM_RT_OK;
}

/* ---- Running */

/* "workdir=D" with D quoted so that the runtime's reader gives it back:
 * in single quotes, or in double quotes with every backslash and double
 * quote escaped when it holds a single quote; then ",P" when P is not
 * empty. Null when memory runs out. */
static char *with_workdir(const char *dir, const char *params)
{
    size_t dlen = strlen(dir), plen = params ? strlen(params) : 0;
    char *out = (char *)malloc(2 * dlen + plen + 16);
    if (!out)
        return nullptr;
    char *w = out + sprintf(out, "workdir=");
    if (!strchr(dir, '\'')) {
        w += sprintf(w, "'%s'", dir);
    } else {
        *w++ = '"';
        for (const char *p = dir; *p; p++) {
            if (*p == '\\' || *p == '"')
                *w++ = '\\';
            *w++ = *p;
        }
        *w++ = '"';
        *w = '\0';
    }
    if (plen)
        sprintf(w, ",%s", params);
    return out;
}

/* The run-parameter text of a run: P, or the working directory in front of
 * it. Null after the message when memory runs out. */
static char *run_text(TRNMcontext *ctx, jobmodel *m, const char *params)
{
    const char *dir = m->workdir;
    while (dir && (*dir == ' ' || *dir == '\t'))
        dir++;
    char checked[WORKDIR_MAX];
    char *text = nullptr;
    if (dir && *dir && vljobs_ni->vlpathcheck(ctx, dir, checked, WORKDIR_MAX, 1) == 0)
        text = with_workdir(checked, params);
    else
        text = strdup(params ? params : "");
    if (!text)
        vljobs_error(ctx, JOBSMSG_OUT_OF_MEMORY);
    return text;
}

static int start_run(TRNMcontext *ctx, jobmodel *m, const char *params)
{
    if (vljobs_checkloaded(ctx, m) != 0)
        return TRNM_RT_ERROR;
    char *text = run_text(ctx, m, params);
    if (!text)
        return TRNM_RT_ERROR;
    if (m->instance)
        return vljobs_rmtrun(ctx, m, text);
    finish_thread(m, 0); /* the thread of the last run has ended: join it */
    vljobs_ctx *owner = m->owner;
    plat_lock_enter(&owner->qlock);
    m->runparams = text;
    m->status = RT_STARTING;
    m->stopask = 0;
    m->startmark = vlrunstarts(m->model);
    plat_event_reset(&m->done);
    if (plat_thread_start(&m->thread, submodel_main, m) != 0) {
        m->runparams = nullptr;
        m->status = RT_OK;
        m->exitcode = 0;
        plat_event_set(&m->done);
        plat_lock_leave(&owner->qlock);
        free(text);
        vljobs_error(ctx, JOBSMSG_I_CANNOT_CREATE);
        return TRNM_RT_ERROR;
    }
    m->joinable = 1;
    while (m->status == RT_STARTING) {
        plat_lock_leave(&owner->qlock);
        plat_event_wait(&owner->startevent, -1);
        plat_lock_enter(&owner->qlock);
    }
    plat_lock_leave(&owner->qlock);
    return TRNM_RT_OK;
}

int vljobs_run(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    return start_run(ctx, m, nullptr);
}

int vljobs_runpar(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    const char *params = TRNM_POP_STRING(ctx);
    return start_run(ctx, m, params);
}

int vljobs_runtext(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    void *text = TRNM_POP_REF(ctx);
    if (!c->txtops) {
        vljobs_error_raw(ctx, JOBSMSG_INVALID_TEXT_TYPE);
        return TRNM_RT_ERROR;
    }
    return start_run(ctx, m, vljobs_textchars(c, ctx, text));
}

int vljobs_stop(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    if (m && m->instance && is_running(m))
        vljobs_rmtstop(ctx, m);
    else if (m && m->model)
        stop_local(m);
    return TRNM_RT_OK;
}

/* ---- Accessors */

int vljobs_getstatus(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, m ? status_of(m) : RT_NOTINIT);
    return TRNM_RT_OK;
}

int vljobs_getid(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, m ? m->id : -1);
    return TRNM_RT_OK;
}

int vljobs_getexitcode(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    int code = 0;
    if (m && (m->model || m->instance)) {
        plat_lock_enter(&m->owner->qlock);
        code = m->exitcode;
        plat_lock_leave(&m->owner->qlock);
    }
    TRNM_PUSH_INT(ctx, code);
    return TRNM_RT_OK;
}

int vljobs_getuid(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, m ? m->uid : -1);
    return TRNM_RT_OK;
}

int vljobs_getgid(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, m ? m->gid : -1);
    return TRNM_RT_OK;
}

static int set_id(TRNMcontext *ctx, int group)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    int v = TRNM_POP_INT(ctx);
    if (!m) {
        vljobs_error(ctx, JOBSMSG_MODEL_NOT_INITIALISED);
        return TRNM_RT_ERROR;
    }
    if (is_running(m)) {
        vljobs_error(ctx, JOBSMSG_OPERATION_FAILED_BECAUSE);
        return TRNM_RT_ERROR;
    }
    plat_lock_enter(&m->owner->qlock);
    if (group)
        m->gid = v;
    else
        m->uid = v;
    plat_lock_leave(&m->owner->qlock);
    return TRNM_RT_OK;
}

int vljobs_setuid(TRNMcontext *ctx, void *) { return set_id(ctx, 0); }
int vljobs_setgid(TRNMcontext *ctx, void *) { return set_id(ctx, 1); }

int vljobs_setworkdir(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    const char *dir = TRNM_POP_STRING(ctx);
    if (!m) {
        vljobs_error(ctx, JOBSMSG_MODEL_NOT_INITIALISED);
        return TRNM_RT_ERROR;
    }
    char *copy = dir ? strdup(dir) : nullptr;
    if (dir && !copy) {
        vljobs_error(ctx, JOBSMSG_OUT_OF_MEMORY);
        return TRNM_RT_ERROR;
    }
    free(m->workdir);
    m->workdir = copy;
    return TRNM_RT_OK;
}

int vljobs_setdefstream3(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    const char *in = TRNM_POP_STRING(ctx);
    const char *out = TRNM_POP_STRING(ctx);
    const char *err = TRNM_POP_STRING(ctx);
    if (vljobs_checkloaded(ctx, m) != 0)
        return TRNM_RT_ERROR;
    if (m->instance)
        return vljobs_rmtcall(ctx, 1, m->instance->node, "isss", m->rmtid, in, out, err) != 0
                   ? 13 : TRNM_RT_OK;
    if (TRNMsetdefstream(m->model, 0, in) != 0 || TRNMsetdefstream(m->model, VLF_WRITE, out) != 0 ||
        TRNMsetdefstream(m->model, VLF_ERROR, err) != 0)
        return 13;
    return TRNM_RT_OK;
}

int vljobs_setdefstream2(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    int selector = TRNM_POP_INT(ctx);
    const char *name = TRNM_POP_STRING(ctx);
    if (vljobs_checkloaded(ctx, m) != 0)
        return TRNM_RT_ERROR;
    if (m->instance)
        return vljobs_rmtdefstream(ctx, m->instance->node, m->rmtid, selector, name);
    return TRNMsetdefstream(m->model, selector, name) != 0 ? 13 : TRNM_RT_OK;
}

int vljobs_getrmtid(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, m && m->instance ? m->rmtid : -1);
    return TRNM_RT_OK;
}

int vljobs_getnode(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    Router *r = vljobs_router(0);
    int node = -1;
    if (m && m->instance)
        node = m->instance->node;
    else if (m && m->model)
        node = r ? getnodenum(r) : 0;
    TRNM_PUSH_INT(ctx, node);
    return TRNM_RT_OK;
}

/* ---- End of a run and release of a context */

/* Asks every running submodel to stop, waiting in rounds for their ends;
 * the events queued meanwhile are dropped. Gives up after the bounded
 * number of rounds. */
static void stop_submodels(TRNMcontext *ctx, vljobs_ctx *c)
{
    for (int round = 0; round < VLJOBS_STOPROUNDS; round++) {
        plat_lock_enter(&c->qlock);
        int running = c->nbrunning;
        int lost = 0;
        for (jobmodel *m = c->models; m && running; m = m->next) {
            if (m->status == RT_RUNNING && m->model) {
                m->stopask = 1; /* for a run that is still starting */
                TRNMtermrunmod(m->model);
            }
            else if (m->status == RT_RUNNING && !m->instance)
                lost = 1;
        }
        plat_lock_leave(&c->qlock);
        if (lost)
            vljobs_error_raw(ctx, JOBSMSG_INVALID_INTERNAL_STATE);
        for (jobmodel *m = c->models; m && running; m = m->next)
            if (m->status == RT_RUNNING && m->instance)
                vljobs_rmtstop(ctx, m);
        plat_lock_enter(&c->qlock);
        if (running)
            plat_event_reset(&c->qevent);
        plat_lock_leave(&c->qlock);
        if (!running)
            break;
        plat_event_wait(&c->qevent, VLJOBS_STOPSTEP_MS);
    }
}

void vljobs_endrun(TRNMcontext *ctx, void *libctx, int)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    if (!c)
        return;
    stop_submodels(ctx, c);
    plat_lock_enter(&c->qlock);
    int running = c->nbrunning;
    plat_lock_leave(&c->qlock);
    if (running == 0) {
        vljobs_dropevents(c);
        for (jobmodel *m = c->models; m; m = m->next)
            vljobs_dropmodel(ctx, m);
        vljobs_dropinstances(ctx, c);
    } else {
        vljobs_error(ctx, JOBSMSG_SUBMODEL_S_STILL);
    }
    vljobs_unlinkparent(c);
    if (c->parentmodel) {
        vljobs_ctx *owner = c->parentmodel->owner;
        plat_lock_enter(&owner->qlock);
        c->parentmodel->subctx = nullptr;
        plat_lock_leave(&owner->qlock);
    }
}

void vljobs_runstarted(jobmodel *m, vljobs_ctx *c)
{
    plat_lock_enter(&m->owner->qlock);
    m->subctx = c;
    vljobs_handearly(m, c);
    int stop = m->stopask;
    m->stopask = 0;
    plat_lock_leave(&m->owner->qlock);
    if (stop)
        TRNMtermrunmod(m->model);
}

int vljobs_releasemodels(TRNMcontext *ctx, vljobs_ctx *c)
{
    while (jobmodel *m = c->models) {
        if (vljobs_dropmodel(ctx, m) != 0) {
            const char *name = nullptr;
            if (m->model && TRNMgetmodprop(m->model, 15, &name) == 0)
                vljobs_error(ctx, JOBSMSG_MODEL_CANNOT_BE, name ? name : "");
            return -1;
        }
        c->models = m->next;
        free_model(m);
    }
    return 0;
}

/* setdefstream(selector, name) on an instance's model (id 0: the
 * instance's own defaults): the name goes as the stream the selector
 * names, the others are kept ("*"). */
int vljobs_rmtdefstream(TRNMcontext *ctx, int node, int id, int selector, const char *name)
{
    std::string n = name ? name : "";
    if (!n.empty() && (selector & ~(VLF_WRITE | VLF_ERROR)))
        n = std::to_string(selector) + "/" + n;
    const char *in = "*", *out = "*", *err = "*";
    if (selector & VLF_ERROR)
        err = n.c_str();
    else if (selector & VLF_WRITE)
        out = n.c_str();
    else
        in = n.c_str();
    return vljobs_rmtcall(ctx, 1, node, "isss", id, in, out, err) != 0 ? 13 : TRNM_RT_OK;
}

/* ---- Model properties */

/* The property as text (empty for a property that has none or a failure);
 * a model of this process when m is set, else the calling model. */
std::string vljobs_proptext(TRNMcontext *ctx, TRNMmodel *m, int prop)
{
    uintptr_t v = 0;
    int rc = m ? TRNMgetmodprop(m, prop, &v) : vljobs_ni->vlgetmodprop(ctx, prop, &v);
    if (rc != 0)
        return "";
    char buf[64];
    switch (prop) {
    case 0: case 3: case 4: case 12: case 15:
        return v ? std::string((const char *)v) : "";
    case 1: case 11: case 13:
        snprintf(buf, sizeof buf, "%d", (int)v);
        return buf;
    case 2:
        snprintf(buf, sizeof buf, "%d.%d.%d", (int)(v / 1000000), (int)(v % 1000000 / 1000),
                 (int)(v % 1000));
        return buf;
    case 5:
        snprintf(buf, sizeof buf, "%lu", (unsigned long)v);
        return buf;
    case 7: {
        time_t t = (time_t)v;
        struct tm tmv;
        if (!localtime_r(&t, &tmv))
            return "";
        strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tmv);
        return buf;
    }
    default:
        return "";
    }
}

static int push_prop(TRNMcontext *ctx, const std::string &s)
{
    TRNM_PUSH_STRING(ctx, vljobs_ni->vldictword(ctx, s.c_str()));
    return TRNM_RT_OK;
}

int vljobs_getmodprop1(TRNMcontext *ctx, void *)
{
    int prop = TRNM_POP_INT(ctx);
    return push_prop(ctx, vljobs_proptext(ctx, nullptr, prop));
}

/* The one-line answer of the instance: trailing blanks dropped, a quoted
 * text unquoted (backslashes of a double-quoted one removed). */
static std::string unquote_line(std::string line)
{
    size_t nl = line.find('\n');
    if (nl != std::string::npos)
        line.resize(nl);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.pop_back();
    if (line.size() >= 1 && line[0] == '\'')
        return line.size() >= 2 ? line.substr(1, line.size() - 2) : "";
    if (line.size() >= 1 && line[0] == '"') {
        std::string in = line.size() >= 2 ? line.substr(1, line.size() - 2) : "", out;
        for (size_t i = 0; i < in.size(); i++) {
            if (in[i] == '\\' && i + 1 < in.size())
                i++;
            else if (in[i] == '\\')
                continue;
            out += in[i];
        }
        return out;
    }
    return line;
}

int vljobs_getmodprop2(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    int prop = TRNM_POP_INT(ctx);
    if (!m) {
        vljobs_error(ctx, JOBSMSG_MODEL_NOT_INITIALISED);
        return TRNM_RT_ERROR;
    }
    if (m->model)
        return push_prop(ctx, vljobs_proptext(ctx, m->model, prop));
    if (!m->instance) {
        vljobs_error(ctx, JOBSMSG_NO_MODEL_LOADED);
        return TRNM_RT_ERROR;
    }
    char name[96];
    snprintf(name, sizeof name, "rmt:[%d]vcmd:eval-t@%d .:getmodprop(%d)", (int)m->instance->node,
             m->rmtid, prop);
    char line[128];
    int n = vljobs_rmtgetline(ctx, 65, name + 4, line, sizeof line);
    return push_prop(ctx, n > 0 ? unquote_line(std::string(line, (size_t)n)) : "");
}
