/*
 * Optimizer callbacks of the optimizer module: the table of the 22
 * callbacks (name, the model subroutine each accepts, the library's add and
 * remove functions, the module's handlers), `setcallback` that binds a
 * model subroutine to a callback by name, the handlers that run the bound
 * subroutine while the optimizer searches, the procedures that only work
 * inside particular callbacks (`setucbdata`, `rejectintsol`, `setcbcutoff`,
 * `setgndata`), `flushmsgq`, `stopoptimize`, and the installation and
 * removal of every handler of a record around an optimisation.
 *
 * Model code of a record runs under the record's critical section whenever
 * another optimizer thread could interfere (more than one thread, or a
 * worker's problem calling): the interpreter and the run context serve one
 * thread at a time.
 */
#include <string.h>

#include "vltrns.h"

/* Kind bits of an identifier's type word that mark a subroutine. */
#define IDENT_KINDMASK 0x1F000
#define IDENT_SUBROUTINE 0x5000

enum {
    CB_LPLOG, CB_CUTLOG, CB_GLOBALLOG, CB_BARLOG, CB_MIPTHREAD, CB_DESTROYMT, CB_CHGNODE,
    CB_PRENODE, CB_OPTNODE, CB_INFNODE, CB_INTSOL, CB_NODECUTOFF, CB_NEWNODE, CB_BARITER,
    CB_CUTMGR, CB_CHGBRANCH, CB_PREINTSOL, CB_GAPNOTIFY, CB_SOLNOTIFY, CB_INITCUTMGR,
    CB_FREECUTMGR, CB_TOPCUTMGR
};

/* Output values of the library that a callback-only procedure writes:
 * CHGBRANCH entity, direction, estimate; PREINTSOL reject flag, cutoff;
 * GAPNOTIFY the four targets. */
typedef struct trnscbdata {
    int code;
    void *out[4];
} trnscbdata;

/* ---- The common frame ---------------------------------------------------------------- */

typedef struct cbframe {
    trnsprob *rec;
    TRNSprob saved;
    int entered;
} cbframe;

static void frame_enter(cbframe *f, trnsprob *rec, TRNSprob caller)
{
    f->rec = rec;
    f->saved = rec->activeprob;
    f->entered = rec->threads > 1 || caller != rec->activeprob;
    if (f->entered) {
        pthread_mutex_lock(&rec->lock);
        rec->activeprob = caller;
    }
}

static void frame_leave(cbframe *f)
{
    if (!f->entered)
        return;
    f->rec->activeprob = f->saved;
    pthread_mutex_unlock(&f->rec->lock);
}

/* Runs the subroutine bound to code with the argument cells (the first
 * argument in cells[0], as the model's own calls place them; the result
 * comes back in cells[0]); 0, or 1 after a failure that stopped the run
 * and interrupted the optimizer. */
static int call_bound(trnsprob *rec, int code, TRNMcell *cells, trnscbdata *data)
{
    rec->solstatus = 0;
    TRNMcontext *ctx = rec->ctx;
    if (!ctx || !rec->cbfuncs[code] || !vltrns_ni)
        return 1;
    void *outer = rec->cbdata;
    rec->cbdata = data;
    int status = vltrns_ni->vlcallproc(ctx, rec->cbfuncs[code], cells);
    rec->cbdata = outer;
    if (status == 0)
        return 0;
    vltrns_ni->vlstoprun(ctx);
    TRNSinterrupt(rec->activeprob, TRNS_STOP_CTRLC);
    return 1;
}

/* ---- Log callbacks --------------------------------------------------------------------- */

/* Host hook (event 0) first, then the runtime's stop request: 1 stops. */
static int stop_wanted(trnsprob *rec)
{
    trnsctx *tc = rec->owner;
    if (tc && tc->cblog) {
        trns_hookfct f = *(trns_hookfct *)tc->cblog;
        if (f && f(rec->ctx, rec->activeprob, tc->cblog, HOOK_LOG) != 0)
            return 1;
    }
    return rec->ctx && vltrns_ni && vltrns_ni->vlchkinterrupt(rec->ctx) != 0;
}

static int log_bound(TRNSprob p, void *data, int code)
{
    trnsprob *rec = (trnsprob *)data;
    cbframe f;
    frame_enter(&f, rec, p);
    TRNMcell cells[1];
    cells[0].i = 0;
    int stop = 1;
    if (call_bound(rec, code, cells, nullptr) == 0)
        stop = cells[0].i ? 1 : stop_wanted(rec);
    frame_leave(&f);
    return stop;
}

static int h_lplog(TRNSprob p, void *d) { return log_bound(p, d, CB_LPLOG); }
static int h_cutlog(TRNSprob p, void *d) { return log_bound(p, d, CB_CUTLOG); }
static int h_globallog(TRNSprob p, void *d) { return log_bound(p, d, CB_GLOBALLOG); }
static int h_barlog(TRNSprob p, void *d) { return log_bound(p, d, CB_BARLOG); }

/* The handler of log callbacks without a binding: no model code. */
static int h_logpoll(TRNSprob p, void *data)
{
    trnsprob *rec = (trnsprob *)data;
    cbframe f;
    frame_enter(&f, rec, p);
    int stop = stop_wanted(rec);
    frame_leave(&f);
    return stop;
}

/* ---- Worker threads -------------------------------------------------------------------- */

static void worker_event(trnsprob *rec, TRNSprob worker, int code)
{
    pthread_mutex_lock(&rec->lock);
    rec->solstatus = 0;
    if (rec->cbfuncs[code]) {
        TRNSprob saved = rec->activeprob;
        rec->activeprob = worker;
        TRNMcell cells[1];
        cells[0].i = 0;
        call_bound(rec, code, cells, nullptr);
        rec->activeprob = saved;
    }
    pthread_mutex_unlock(&rec->lock);
}

static void h_mipthread(TRNSprob master, void *data, TRNSprob worker)
{
    worker_event((trnsprob *)data, worker, CB_MIPTHREAD);
}

static void h_destroymt(TRNSprob worker, void *data)
{
    worker_event((trnsprob *)data, worker, CB_DESTROYMT);
}

/* ---- Search callbacks ------------------------------------------------------------------- */

/* Runs the binding of code in the common frame; 0 or 1 as call_bound. */
static int run_framed(TRNSprob p, void *data, int code, TRNMcell *cells, trnscbdata *cbd)
{
    trnsprob *rec = (trnsprob *)data;
    cbframe f;
    frame_enter(&f, rec, p);
    int rc = call_bound(rec, code, cells, cbd);
    frame_leave(&f);
    return rc;
}

/* Runs a binding that takes one integer: in on the way in, the value the
 * binding left copied to *out (when out is given) if it ran; 0 or 1. */
static int run_int(TRNSprob p, void *data, int code, int in, int *out)
{
    TRNMcell c[1];
    c[0].i = in;
    int rc = run_framed(p, data, code, c, nullptr);
    if (rc == 0 && out)
        *out = c[0].i;
    return rc;
}

static void h_chgnode(TRNSprob p, void *data, int *node)
{
    run_int(p, data, CB_CHGNODE, *node, node);
}

/* The integer form of a PRENODE binding receives the flag's value. */
static void h_prenode(TRNSprob p, void *data, int *infeasible)
{
    run_int(p, data, CB_PRENODE, *infeasible, infeasible);
}

static void h_optnode(TRNSprob p, void *data, int *feasible)
{
    run_int(p, data, CB_OPTNODE, 0, feasible);
}

static void h_infnode(TRNSprob p, void *data)
{
    run_int(p, data, CB_INFNODE, 0, nullptr);
}

static void h_intsol(TRNSprob p, void *data)
{
    run_int(p, data, CB_INTSOL, 0, nullptr);
}

static void h_nodecutoff(TRNSprob p, void *data, int node)
{
    run_int(p, data, CB_NODECUTOFF, node, nullptr);
}

static void h_newnode(TRNSprob p, void *data, int parent, int node, int branch)
{
    TRNMcell c[3];
    c[0].i = parent;
    c[1].i = node;
    c[2].i = branch;
    run_framed(p, data, CB_NEWNODE, c, nullptr);
}

static void h_bariter(TRNSprob p, void *data, int *action)
{
    run_int(p, data, CB_BARITER, 0, action);
}

static int h_cutmgr(TRNSprob p, void *data)
{
    int more = 0;
    return run_int(p, data, CB_CUTMGR, 0, &more) == 0 && more ? 1 : 0;
}

/* The cut manager's frame around a search: procedures without results. */
static void h_initcutmgr(TRNSprob p, void *data)
{
    run_int(p, data, CB_INITCUTMGR, 0, nullptr);
}

static void h_freecutmgr(TRNSprob p, void *data)
{
    run_int(p, data, CB_FREECUTMGR, 0, nullptr);
}

/* At the top node, like CUTMGR: true asks for the node to be re-solved. */
static int h_topcutmgr(TRNSprob p, void *data)
{
    int more = 0;
    return run_int(p, data, CB_TOPCUTMGR, 0, &more) == 0 && more ? 1 : 0;
}

static void h_chgbranch(TRNSprob p, void *data, int *entity, int *up, double *estdeg)
{
    trnscbdata cbd = {CB_CHGBRANCH, {entity, up, estdeg, nullptr}};
    TRNMcell c[3];
    c[0].i = *entity;
    c[1].i = *up;
    c[2].r = *estdeg;
    run_framed(p, data, CB_CHGBRANCH, c, &cbd);
}

static void h_preintsol(TRNSprob p, void *data, int soltype, int *reject, double *cutoff)
{
    trnscbdata cbd = {CB_PREINTSOL, {reject, cutoff, nullptr, nullptr}};
    TRNMcell c[2];
    c[0].i = soltype ? 1 : 0;
    c[1].r = *cutoff;
    run_framed(p, data, CB_PREINTSOL, c, &cbd);
}

static void h_gapnotify(TRNSprob p, void *data, double *rel, double *abs, double *absobj,
                        double *absbound)
{
    trnscbdata cbd = {CB_GAPNOTIFY, {rel, abs, absobj, absbound}};
    TRNMcell c[4];
    c[0].r = *rel;
    c[1].r = *abs;
    c[2].r = *absobj;
    c[3].r = *absbound;
    run_framed(p, data, CB_GAPNOTIFY, c, &cbd);
}

static void h_solnotify(TRNSprob p, void *data, const char *name, int status)
{
    trnsprob *rec = (trnsprob *)data;
    cbframe f;
    frame_enter(&f, rec, p);
    TRNMcell c[2];
    c[0].s = rec->ctx ? vltrns_ni->vldictword(rec->ctx, name ? name : "") : "";
    c[1].i = status;
    call_bound(rec, CB_SOLNOTIFY, c, nullptr);
    frame_leave(&f);
}

/* ---- The table ------------------------------------------------------------------------ */

typedef int (*cbaddfct)(TRNSprob p, void *handler, void *data);
typedef int (*cbremovefct)(TRNSprob p, void *data);

#define CB_LIBFCTS(kind, type)                                                               \
    static int add_##kind(TRNSprob p, void *h, void *d)                                      \
    {                                                                                        \
        return TRNSaddcb##kind(p, (type)h, d, 0);                                            \
    }                                                                                        \
    static int remove_##kind(TRNSprob p, void *d) { return TRNSremovecb##kind(p, nullptr, d); }
CB_LIBFCTS(lplog, TRNScblog)
CB_LIBFCTS(cutlog, TRNScblog)
CB_LIBFCTS(globallog, TRNScblog)
CB_LIBFCTS(barlog, TRNScblog)
CB_LIBFCTS(mipthread, TRNScbmipthread)
CB_LIBFCTS(destroymt, TRNScbdestroymt)
CB_LIBFCTS(chgnode, TRNScbchgnode)
CB_LIBFCTS(prenode, TRNScbprenode)
CB_LIBFCTS(optnode, TRNScboptnode)
CB_LIBFCTS(infnode, TRNScbinfnode)
CB_LIBFCTS(intsol, TRNScbintsol)
CB_LIBFCTS(nodecutoff, TRNScbnodecutoff)
CB_LIBFCTS(newnode, TRNScbnewnode)
CB_LIBFCTS(bariteration, TRNScbbariteration)
CB_LIBFCTS(cutmgr, TRNScbcutmgr)
CB_LIBFCTS(chgbranch, TRNScbchgbranch)
CB_LIBFCTS(preintsol, TRNScbpreintsol)
CB_LIBFCTS(gapnotify, TRNScbgapnotify)
CB_LIBFCTS(usersolnotify, TRNScbusersolnotify)
CB_LIBFCTS(initcutmgr, TRNScbinitcutmgr)
CB_LIBFCTS(freecutmgr, TRNScbfreecutmgr)
CB_LIBFCTS(topcutmgr, TRNScbtopcutmgr)
#undef CB_LIBFCTS

typedef struct cbrow {
    const char *name;
    int nbpar;
    const char *sig; /* null: no parameters */
    int rtype;       /* 0 procedure, 1 integer, 4 boolean */
    cbaddfct add;
    cbremovefct remove;
    void *handler;   /* for a bound subroutine */
    void *unbound;   /* installed without a binding, or null */
} cbrow;

#define H(f) ((void *)(f))
static const cbrow cbtab[VLTRNS_NBCB] = {
    {"LPLOG", 0, nullptr, 4, add_lplog, remove_lplog, H(h_lplog), H(h_logpoll)},
    {"CUTLOG", 0, nullptr, 4, add_cutlog, remove_cutlog, H(h_cutlog), nullptr},
    {"GLOBALLOG", 0, nullptr, 4, add_globallog, remove_globallog, H(h_globallog), nullptr},
    {"BARLOG", 0, nullptr, 4, add_barlog, remove_barlog, H(h_barlog), H(h_logpoll)},
    {"MIPTHREAD", 0, nullptr, 0, add_mipthread, remove_mipthread, H(h_mipthread),
     H(h_mipthread)},
    {"DESTROYMT", 0, nullptr, 0, add_destroymt, remove_destroymt, H(h_destroymt),
     H(h_destroymt)},
    {"CHGNODE", 1, "i", 1, add_chgnode, remove_chgnode, H(h_chgnode), nullptr},
    {"PRENODE", 0, nullptr, 4, add_prenode, remove_prenode, H(h_prenode), nullptr},
    {"OPTNODE", 0, nullptr, 4, add_optnode, remove_optnode, H(h_optnode), nullptr},
    {"INFNODE", 0, nullptr, 0, add_infnode, remove_infnode, H(h_infnode), nullptr},
    {"INTSOL", 0, nullptr, 0, add_intsol, remove_intsol, H(h_intsol), nullptr},
    {"NODECUTOFF", 1, "i", 0, add_nodecutoff, remove_nodecutoff, H(h_nodecutoff), nullptr},
    {"NEWNODE", 3, "iii", 0, add_newnode, remove_newnode, H(h_newnode), nullptr},
    {"BARITER", 0, nullptr, 1, add_bariteration, remove_bariteration, H(h_bariter), nullptr},
    {"CUTMGR", 0, nullptr, 4, add_cutmgr, remove_cutmgr, H(h_cutmgr), nullptr},
    {"CHGBRANCH", 3, "iir", 0, add_chgbranch, remove_chgbranch, H(h_chgbranch), nullptr},
    {"PREINTSOL", 2, "br", 0, add_preintsol, remove_preintsol, H(h_preintsol), nullptr},
    {"GAPNOTIFY", 4, "rrrr", 0, add_gapnotify, remove_gapnotify, H(h_gapnotify), nullptr},
    {"SOLNOTIFY", 2, "si", 0, add_usersolnotify, remove_usersolnotify, H(h_solnotify),
     nullptr},
    {"INITCUTMGR", 0, nullptr, 0, add_initcutmgr, remove_initcutmgr, H(h_initcutmgr), nullptr},
    {"FREECUTMGR", 0, nullptr, 0, add_freecutmgr, remove_freecutmgr, H(h_freecutmgr), nullptr},
    {"TOPCUTMGR", 0, nullptr, 4, add_topcutmgr, remove_topcutmgr, H(h_topcutmgr), nullptr},
};
#undef H

/* ---- Installing and removing ------------------------------------------------------------ */

/* A MIP search polls the stop requests through the library's stop probe,
 * not through unbound log callbacks, which would keep the search from the
 * preprocessed problem. */
void vltrns_addcallbacks(trnsprob *rec)
{
    TRNSsetstopprobe(rec->activeprob, h_logpoll, rec);
    for (int code = 0; code < VLTRNS_NBCB; code++) {
        const cbrow &r = cbtab[code];
        void *h = rec->cbfuncs[code] ? r.handler : r.unbound;
        if (h)
            r.add(rec->activeprob, h, rec);
    }
}

void vltrns_removecallbacks(trnsprob *rec)
{
    TRNSsetstopprobe(rec->activeprob, nullptr, nullptr);
    for (int code = 0; code < VLTRNS_NBCB; code++)
        if (rec->cbfuncs[code] || cbtab[code].unbound)
            cbtab[code].remove(rec->activeprob, rec);
}

void vltrns_setcallbacks(TRNMcontext *ctx, void *libctx)
{
    trnsctx *tc = (trnsctx *)libctx;
    trnsprob *rec = tc ? vltrns_current(ctx, tc) : nullptr;
    if (!rec)
        return;
    if (ctx)
        vltrns_addcallbacks(rec);
    else
        vltrns_removecallbacks(rec);
}

void vltrns_switchcallbacks(TRNMcontext *ctx, void *libctx, int flag)
{
    trnsprob *rec = libctx ? vltrns_current(ctx, (trnsctx *)libctx) : nullptr;
    if (!rec)
        return;
    if (flag == 0)
        vltrns_addcallbacks(rec);
    else
        vltrns_removecallbacks(rec);
}

/* ---- Binding ---------------------------------------------------------------------------- */

static int same_sig(const char *a, const char *b)
{
    if (!a || !a[0] || !b || !b[0])
        return (!a || !a[0]) && (!b || !b[0]);
    return strcmp(a, b) == 0;
}

static int fits(const cbrow &r, int code, const char *sig, int nbpar, int type)
{
    if (type == r.rtype && nbpar == r.nbpar && same_sig(sig, r.sig))
        return 1;
    return code == CB_PRENODE && type == TRNM_TYP_INT && nbpar == 1 && same_sig(sig, "i");
}

/* The first overload of the named subroutine that fits the callback, or
 * null (the name is no subroutine, or no overload fits). */
static TRNMproc find_binding(TRNMcontext *ctx, int code, const char *name)
{
    void *entry = nullptr;
    int t = vltrns_ni->vlfindident(ctx, name, &entry);
    if ((t & IDENT_KINDMASK) != IDENT_SUBROUTINE)
        return nullptr;
    for (TRNMproc p = entry; p; p = vltrns_ni->TRNMgetnextproc(p)) {
        const char *sig = nullptr;
        int nbpar = 0, type = 0;
        if (vltrns_ni->TRNMgetprocinfo(p, &sig, &nbpar, &type) == 0 &&
            fits(cbtab[code], code, sig, nbpar, type))
            return p;
    }
    return nullptr;
}

/* A binding changed while a search runs on the record (from a callback). */
static void rebind_running(trnsprob *rec, int code, TRNMproc old, TRNMproc now)
{
    const cbrow &r = cbtab[code];
    if (old && !now) {
        r.remove(rec->activeprob, rec);
        if (r.unbound)
            r.add(rec->activeprob, r.unbound, rec);
    } else if (!old && now) {
        if (r.unbound)
            r.remove(rec->activeprob, rec);
        r.add(rec->activeprob, r.handler, rec);
    }
}

int vltrns_setcallback(TRNMcontext *ctx, void *libctx)
{
    int code = TRNM_POP_INT(ctx);
    const char *name = TRNM_POP_STRING(ctx);
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    if (code < 0 || code >= VLTRNS_NBCB) {
        vltrns_error(ctx, TRNSMSG_WRONG_CALLBACK_CODE);
        return TRNM_RT_ERROR;
    }
    TRNMproc proc = nullptr;
    if (name && name[0]) {
        proc = find_binding(ctx, code, name);
        if (!proc) {
            vltrns_error(ctx, TRNSMSG_WRONG_PROCEDURE_TYPE,
                         cbtab[code].name);
            return TRNM_RT_ERROR;
        }
    }
    if (rec->threads > 1) {
        vltrns_error(ctx, TRNSMSG_CALLBACKS_CANNOT_BE);
        return TRNM_RT_ERROR;
    }
    TRNMproc old = rec->cbfuncs[code];
    if (old == proc)
        return TRNM_RT_OK;
    if (rec->threads == 1)
        rebind_running(rec, code, old, proc);
    rec->cbfuncs[code] = proc;
    return TRNM_RT_OK;
}

/* ---- Procedures for inside callbacks ---------------------------------------------------- */

/* The running callback's output values when it is the given one, else
 * null after the message. */
static trnscbdata *inside(TRNMcontext *ctx, void *libctx, int code, const char *self)
{
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    trnscbdata *d = rec ? (trnscbdata *)rec->cbdata : nullptr;
    if (d && d->code == code)
        return d;
    vltrns_error(ctx, TRNSMSG_CAN_ONLY_BE, self,
                 cbtab[code].name);
    return nullptr;
}

static void set_branch(trnscbdata *d, int entity, int dir, double est)
{
    *(int *)d->out[0] = entity;
    *(int *)d->out[1] = dir;
    *(double *)d->out[2] = est;
}

int vltrns_setucbdata_i(TRNMcontext *ctx, void *libctx)
{
    int entity = TRNM_POP_INT(ctx);
    int dir = TRNM_POP_INT(ctx);
    double est = TRNM_POP_REAL(ctx);
    trnscbdata *d = inside(ctx, libctx, CB_CHGBRANCH, "setucbdata");
    if (!d)
        return TRNM_RT_ERROR;
    set_branch(d, entity, dir < 0 ? 0 : dir > 3 ? 3 : dir, est);
    return TRNM_RT_OK;
}

int vltrns_setucbdata_v(TRNMcontext *ctx, void *libctx)
{
    TRNMmpvar var = TRNM_POP_REF(ctx);
    int dir = TRNM_POP_INT(ctx);
    double est = TRNM_POP_REAL(ctx);
    trnscbdata *d = inside(ctx, libctx, CB_CHGBRANCH, "setucbdata");
    if (!d)
        return TRNM_RT_ERROR;
    int col = var ? vltrns_ni->vlgetvarcol(ctx, var) : -1;
    if (col >= 0)
        set_branch(d, col, dir > 0 ? 1 : 0, est);
    return TRNM_RT_OK;
}

/* A constraint names a set: its matrix number is -2 - k for set k. */
int vltrns_setucbdata_c(TRNMcontext *ctx, void *libctx)
{
    TRNMlinctr ctr = TRNM_POP_REF(ctx);
    int dir = TRNM_POP_INT(ctx);
    double est = TRNM_POP_REAL(ctx);
    trnscbdata *d = inside(ctx, libctx, CB_CHGBRANCH, "setucbdata");
    if (!d)
        return TRNM_RT_ERROR;
    int row = ctr ? vltrns_ni->vlgetctrrow(ctx, ctr) : -1;
    if (row < -1)
        set_branch(d, -2 - row, dir <= 0 || dir == 2 ? 2 : 3, est);
    return TRNM_RT_OK;
}

int vltrns_rejectintsol(TRNMcontext *ctx, void *libctx)
{
    trnscbdata *d = inside(ctx, libctx, CB_PREINTSOL, "rejectintsol");
    if (!d)
        return TRNM_RT_ERROR;
    *(int *)d->out[0] = 1;
    return TRNM_RT_OK;
}

int vltrns_setcbcutoff(TRNMcontext *ctx, void *libctx)
{
    double cutoff = TRNM_POP_REAL(ctx);
    trnscbdata *d = inside(ctx, libctx, CB_PREINTSOL, "setcbcutoff");
    if (!d)
        return TRNM_RT_ERROR;
    *(double *)d->out[1] = cutoff;
    return TRNM_RT_OK;
}

int vltrns_setgndata(TRNMcontext *ctx, void *libctx)
{
    int kind = TRNM_POP_INT(ctx);
    double value = TRNM_POP_REAL(ctx);
    trnscbdata *d = inside(ctx, libctx, CB_GAPNOTIFY, "setgndata");
    if (!d)
        return TRNM_RT_ERROR;
    if (kind >= 0 && kind <= 3)
        *(double *)d->out[kind] = value;
    return TRNM_RT_OK;
}

/* ---- Messages and stops ----------------------------------------------------------------- */

/* The queue is emptied without the record's section, so that a callback
 * can print it while the search goes on. */
int vltrns_flushmsgq(TRNMcontext *ctx, void *libctx)
{
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    if (rec && rec->threads != 0)
        trnsprob_flushmsgs(rec);
    return TRNM_RT_OK;
}

int vltrns_stopoptimize(TRNMcontext *ctx, void *libctx)
{
    int reason = TRNM_POP_INT(ctx);
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    if (rec && rec->threads != 0)
        TRNSinterrupt(rec->activeprob, reason);
    return TRNM_RT_OK;
}
