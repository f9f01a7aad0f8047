/*
 * Model records and the process-wide model list: creation of a record in
 * its own memory, numbering and linking, lookup and iteration, properties,
 * the monitor callback, stop and termination requests, the reset to the
 * loaded state and unloading. This file also installs the seams through
 * which the stream layer, the "mem" driver and start-up/shut-down reach the
 * models, so that those layers never depend on the record's layout.
 *
 * The list is changed and searched under dblock; stop requests are plain
 * words written by any thread and polled by the thread running the model.
 */
#include "vlmodel.h"

#include <string.h>

#include "trnnls.h"
#include "vlctrlset.h"
#include "vldrivers.h"
#include "vlextobj.h"
#include "vlinit.h"
#include "vlloader.h"
#include "vlmsg.h"
#include "vlrunclaim.h"
#include "vlstate.h"
#include "vltypetab.h"
#include "vlstream.h"
#include "vltemps.h"

static TRNMmodel *g_models; /* head: the highest number first */
static const vlmodelmodops *g_modops;
static const vlmodeltypeops *g_typeops;

void vlsetmodelmodops(const vlmodelmodops *ops)
{
    g_modops = ops;
}

const vlmodelmodops *vlgetmodelmodops(void)
{
    return g_modops;
}

void vlsetmodeltypeops(const vlmodeltypeops *ops)
{
    g_typeops = ops;
}

/* ---- Services of the data types (defaults: a model without problems) */

void delprobtable(TRNMmodel *model)
{
    if (g_typeops && g_typeops->delprobtable)
        g_typeops->delprobtable(model);
    else
        model->mainprobs = nullptr;
}

int savepbselection(TRNMcontext *ctx, TRNMmodel *model)
{
    if (g_typeops && g_typeops->savepbselection)
        return g_typeops->savepbselection(ctx, model);
    if (!model->pbselection)
        return 10;
    ctx->curprob = model->pbselection[0];
    for (int i = 0; i < model->nbpbtypes; i++)
        ctx->curprobs[i] = model->pbselection[i + 1];
    return 0;
}

/* ---- Seams of the stream layer, the mem driver and the life cycle */

static TRNMmodel *host_ctxmodel(TRNMcontext *ctx)
{
    return ctx ? ctx->model : nullptr;
}

static vlstreamstate *host_getstate(TRNMmodel *m)
{
    return m->streams;
}

static void host_setstate(TRNMmodel *m, vlstreamstate *st)
{
    m->streams = st;
}

static void *host_alloc(TRNMmodel *m, int size)
{
    return vlallocmem(&m->own, (uint32_t)size, 1);
}

static void host_recycle(TRNMmodel *m, void *p, int size)
{
    vlrecyclemem(&m->own, p, (uint32_t)size);
}

static const char *host_word(TRNMmodel *m, const char *text, int create)
{
    htentry *e = vlfindword(&m->dict, text, create ? 0 : VLLEV_LOOKUP);
    return e ? e->name : nullptr;
}

/* A running model lends its own context; an idle one gets a temporary one. */
static int host_withctx(TRNMmodel *m, int (*fn)(TRNMcontext *ctx, void *arg), void *arg)
{
    if (m->running)
        return fn(m->running, arg);
    vltmpctx tmp;
    vlinittmpctx(&tmp, m);
    int r = fn(&tmp.ctx, arg);
    vldonetmpctx(&tmp);
    return r;
}

static int host_running(TRNMmodel *m)
{
    return m->running != nullptr;
}

static int host_anyloaded(void)
{
    return g_models != nullptr;
}

static void host_realfmt(TRNMcontext *ctx, const char **fmt, double *zerotol)
{
    *fmt = ctx->realfmt ? ctx->realfmt : VL_DEFREALFMT;
    *zerotol = ctx->zerotol;
}

static dico *host_dico(TRNMmodel *m)
{
    return &m->dict;
}

static const vlstreamhost k_streamhost = {
    host_ctxmodel, host_getstate, host_setstate, host_alloc,
    host_recycle,  host_word,     host_withctx,  host_running,
    TRNMresetmod,  setloadmark,   host_anyloaded, host_realfmt};

static TRNMmodel *life_firstmodel(void)
{
    return g_models;
}

static int life_unloadmodel(TRNMmodel *m)
{
    return vlunloadmod(nullptr, m);
}

/* The life-cycle table is shared with the module manager: copy what is
 * there and fill in the model entries. */
static void install_lifehooks(void)
{
    static vllifehooks hooks;
    const vllifehooks *cur = vlgetlifehooks();
    if (cur == &hooks && hooks.firstmodel)
        return;
    if (cur && cur != &hooks)
        hooks = *cur;
    hooks.firstmodel = life_firstmodel;
    hooks.unloadmodel = life_unloadmodel;
    vlsetlifehooks(&hooks);
}

void vlmodel_install(void)
{
    if (vlgetstreamhost() != &k_streamhost)
        vlsetstreamhost(&k_streamhost);
    vlsetmemdico(host_dico);
    install_lifehooks();
}

/* ---- Records */

TRNMmodel *vlnewmodelrec(void)
{
    meman own;
    vlinitmeman(&own, VLMEM_DEFBLKSIZE, VLMEM_RECYCLING_ALIGNED);
    TRNMmodel *m = (TRNMmodel *)vlallocmem(&own, sizeof(TRNMmodel), 1);
    m->own = own;
    m->declname = "(none)";
    vlnewdico(&m->dict, 0);
    vlinitmeman(&m->valmem1, VLMEM_DEFBLKSIZE, VLMEM_RECYCLING_ALIGNED);
    vlinitmeman(&m->valmem2, VLMEM_DEFBLKSIZE, VLMEM_RECYCLING_ALIGNED);
    vlmodel_install();
    if (initstreams(m) != 0) {
        vlfreemodelrec(m);
        return nullptr;
    }
    return m;
}

void vlfreemodelrec(TRNMmodel *m)
{
    vlforgetctrlsets(m);
    delprobtable(m);
    if (m->streams)
        closeallstreams(m);
    vltemps_forget(m);
    vldeldico(&m->dict);
    vlclearmeman(&m->valmem1);
    vlclearmeman(&m->valmem2);
    meman own = m->own; /* the record lives in it */
    vlclearmeman(&own);
}

/* The smallest number from 1 up that no listed model has, in one walk of
 * the list (it runs from the highest number down): 1 when the lowest
 * positive number is above 1, else the one above the lowest number whose
 * neighbour up the list is not the next number. A process that keeps many
 * models loaded links each new one in time linear in their count. */
static int smallest_unused_number(void)
{
    int n = 1, above = 0;
    for (TRNMmodel *m = g_models; m && m->number >= 1; m = m->next) {
        if (above == 0 || above - m->number > 1)
            n = m->number + 1;
        above = m->number;
    }
    return above > 1 ? 1 : n;
}

void vllinkmodel(TRNMmodel *model)
{
    vllinkmodelas(model, smallest_unused_number());
}

void vllinkmodelas(TRNMmodel *model, int n)
{
    model->number = n;
    TRNMmodel **pp = &g_models;
    while (*pp && (*pp)->number > n)
        pp = &(*pp)->next;
    model->next = *pp;
    *pp = model;
}

void vlunlinkmodel(TRNMmodel *model)
{
    for (TRNMmodel **pp = &g_models; *pp; pp = &(*pp)->next) {
        if (*pp == model) {
            *pp = model->next;
            model->next = nullptr;
            return;
        }
    }
}

void setloadmark(TRNMmodel *model)
{
    model->loadmark = vlnextmemblk(&model->own, nullptr);
    vldicosetpres(&model->dict);
}

/* ---- Public functions of the list */

TRNM_API void TRNMsetmonitor(TRNMmodel *model, TRNMmonitorfct fct, void *data)
{
    if (!model)
        return;
    model->monitor = fct;
    model->monitordata = data;
}

TRNM_API TRNMmodel *TRNMfindmod(const char *name, int number)
{
    vl_dblock();
    TRNMmodel *found = nullptr;
    for (TRNMmodel *m = g_models; name && m && !found; m = m->next)
        if (m->name && strcmp(m->name, name) == 0)
            found = m;
    for (TRNMmodel *m = g_models; number >= 0 && m && !found; m = m->next)
        if (m->number == number)
            found = m;
    vl_dbunlock();
    if (!found) {
        if (name)
            vlerror(nullptr, VLE_NO_MODEL, name);
        else
            vlerror(nullptr, VLE_NO_MODEL_NUMBER, number);
    }
    return found;
}

TRNM_API TRNMmodel *TRNMgetnextmod(TRNMmodel *model)
{
    return model ? model->next : g_models;
}

TRNM_API int TRNMisrunmod(TRNMmodel *model)
{
    return model && vlrunningctx(model) && !vlstopword(&model->stopreq);
}

TRNM_API void TRNMstoprunmod(TRNMmodel *model)
{
    if (model && vlrunningctx(model) && !vlstopword(&model->stopreq))
        vlsetstopword(&model->stopreq, VLSTOP_REQUEST);
}

TRNM_API void TRNMtermrunmod(TRNMmodel *model)
{
    if (model && vlrunningctx(model) && !vlstopword(&model->stopreq)) {
        vlsetstopword(&model->termreq, VLSTOP_REQUEST);
        vlsetstopword(&model->stopreq, VLSTOP_REQUEST);
    }
}

/* ---- Properties */

static uint32_t memory_in_use(TRNMmodel *m)
{
    return vlsizememan(&m->own) + vlsizememan(&m->dict.mem) + vlsizememan(&m->valmem1) +
           vlsizememan(&m->valmem2);
}

TRNM_API int TRNMgetmodprop(TRNMmodel *m, int code, void *value)
{
    if (!m || !value)
        return 1;
    /* Texts are given as whole pointers, numbers as one 32-bit word: the
     * callers pass a pointer or an int. */
    const char *text;
    uint32_t word;
    switch (code) {
    case 0: text = m->declname; break;
    case 3: text = m->syscomment; break;
    case 4: text = m->usrcomment; break;
    case 12: text = (const char *)m->sigid; break;
    case 15: text = m->name; break;
    case 1: word = (uint32_t)m->number; goto number;
    case 2: word = (uint32_t)m->version; goto number;
    case 5: word = memory_in_use(m); goto number;
    case 7: word = (uint32_t)m->comptime; goto number;
    case 11: word = (uint32_t)m->secflags; goto number;
    case 13: word = (uint32_t)(m->nbtypes > 0 ? 9 + m->nbtypes : 6); goto number;
    default: return 1;
    }
    memcpy(value, &text, sizeof text);
    return 0;
number:
    memcpy(value, &word, sizeof word);
    return 0;
}

int vlgetmodprop(TRNMcontext *ctx, int code, void *value)
{
    return TRNMgetmodprop(ctx ? ctx->model : nullptr, code, value);
}

/* ---- Reset */

static void reset_modules(TRNMmodel *m, TRNMcontext *ctx)
{
    for (int k = 0; k < m->nbdso && m->dsoorder; k++) {
        int i = m->dsoorder[k];
        if (i < 0)
            break;
        if (i >= m->nbdso || !m->dsoctx[i])
            continue;
        if (m->resetfcts && m->resetfcts[i])
            m->resetfcts[i](ctx, m->dsoctx[i], m->reqver ? m->reqver[i] : 0);
        m->dsoctx[i] = nullptr;
    }
    if (m->dsopars)
        memset(m->dsopars, 0, sizeof(vlrunpar *) * (size_t)m->nbdso);
}

/* The cache of every type entry of an array type (structure 0x2000 of the
 * definition word). */
static void reset_typetable(TRNMmodel *m)
{
    for (int t = 0; t < m->nbtypes && m->typetable; t++) {
        vltypeentry *e = &vltypeentries(m)[t];
        if ((e->typeword & 0x1f000) == 0x2000)
            e->cache = nullptr;
    }
}

static void close_domains(TRNMmodel *m)
{
    for (int i = 0; i < m->nbdomains; i++)
        if (m->domains[i])
            TNLSclosemsgdom(m->domains[i]);
    m->nbdomains = 0;
    m->capdomains = 0;
    m->domains = nullptr;
}

static void clear_run_words(TRNMmodel *m)
{
    if (m->globals && m->globlen > 0)
        memset(m->globals, 0, (size_t)m->globlen);
    if (m->curprobs)
        memset(m->curprobs, 0, sizeof(void *) * (size_t)m->nbpbtypes);
    m->modpars = nullptr;
    m->workdir = nullptr;
    m->locsymbs = nullptr;
    m->locsymbidx = nullptr;
    m->randstate = nullptr;
    m->attrdescs = nullptr;
    m->namemap = nullptr;
    m->varstate = nullptr;
    m->varwords[0] = m->varwords[1] = nullptr;
    m->varfree = nullptr;
    m->extrefs = nullptr;
    m->pbselword = nullptr;
}

TRNM_API void TRNMresetmod(TRNMmodel *m)
{
    /* A running model keeps its state: its run owns it. The running word
     * is read and written atomically: another thread may ask the model to
     * stop meanwhile. */
    if (!m || vlrunningctx(m))
        return;
    delprobtable(m);
    vltmpctx tmp;
    vlinittmpctx(&tmp, m);
    vlreleasepublished(&tmp.ctx);
    reset_modules(m, &tmp.ctx);
    freememblocks(&tmp.ctx);
    vldonetmpctx(&tmp);
    vlsetrunningctx(m, nullptr);
    reset_typetable(m);
    close_domains(m);
    vlclearmeman(&m->valmem1);
    vlclearmeman(&m->valmem2);
    if (m->loadmark)
        vlfreemem(&m->own, m->loadmark);
    clear_run_words(m);
    vltemps_forget(m);
    vldicoreset(&m->dict, 1);
    m->haslastzerotol = 0;
}

/* ---- Unload */

/* The value of "!reqlib" (vltablepair): the table of the module names'
 * 4-byte text references and its size in bytes. */
static void release_modules(TRNMmodel *m)
{
    htentry *e = vlfindword(&m->dict, "!reqlib", VLLEV_LOOKUP);
    const vltablepair *req = e ? (const vltablepair *)e->value : nullptr;
    if (!req || !req->addr || !g_modops || !g_modops->closedso)
        return;
    for (uint32_t i = 0; i < req->size / 4; i++) {
        const char *name = (const char *)vlrefget((const char *)req->addr + 4 * i);
        if (name)
            g_modops->closedso(name);
    }
}

VL_API int vlunloadmod(TRNMcontext *ctx, TRNMmodel *m)
{
    if (!m)
        return 1;
    vl_dblock();
    if (m->running || vlisclaimed(m)) {
        vl_dbunlock();
        return 1;
    }
    TRNMmodel *caller = ctx ? ctx->model : nullptr;
    if (caller && caller->monitor)
        caller->monitor(caller->monitordata, VLMON_UNLOAD, m, 4);
    TRNMresetmod(m);
    release_modules(m);
    vlunlinkmodel(m);
    vlfreemodelrec(m);
    vl_dbunlock();
    return 0;
}

TRNM_API int TRNMunloadmod(TRNMmodel *m)
{
    return vlunloadmod(nullptr, m);
}
