/*
 * Running a model: TRNMrunmod and TRNMdbg_runmod (reset, run parameters,
 * working directory, monitor events around the run), start_model_run (the
 * run context on the running thread's stack, default streams, the main
 * procedure, the modules' end of run), temporary contexts, the runtime
 * control parameters as modules read them, and the ways native code calls
 * back into a model: subroutines, built-ins on given cells, built-ins and
 * module functions from the public API, and stop checks.
 *
 * The interpreter is reached through the vlinterpops seam; module functions
 * through the module manager's seam (vlmodel.h).
 */
#include <exception>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "trnnls.h"
#include "vlctrlset.h"
#include "vlextobj.h"
#include "vlinit.h"
#include "vlmodel.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlpath.h"
#include "vlrunclaim.h"
#include "vlstate.h"
#include "vlstream.h"
#include "vltemps.h"

#define RUN_PATHSIZE 1024
#define RUN_ROOMCELLS 8   /* room for pushes on a stack made for a call */
#define RUN_MAXROOM 4096  /* cells: beyond this a built-in asking for room fails */
#define RUN_MAINCELLS 256 /* argument cells for the main procedure (at most 255) */

static const vlinterpops *g_interp;

void vlsetinterp(const vlinterpops *ops)
{
    g_interp = ops;
}

const vlinterpops *vlgetinterp(void)
{
    if (!g_interp)
        g_interp = vlinterp_default();
    return g_interp;
}

static const vlmodelmodops *modops(void)
{
    return vlgetmodelmodops();
}

/* ---- Contexts */

static void init_fields(TRNMcontext *ctx, TRNMmodel *model)
{
    ctx->model = model;
    ctx->zerotol = VL_DEFZEROTOL;
    ctx->realfmt = VL_DEFREALFMT;
    ctx->iostatus = 0;
    ctx->nbread = 0;
    ctx->flags = 0;
    ctx->lndx = -1;
    ctx->savedlndx = -1;
}

void vlinitctx(TRNMcontext *ctx, TRNMmodel *model)
{
    memset(ctx, 0, sizeof *ctx + sizeof(vlcell) * VLTMPCTX_CELLS);
    if (model) {
        vlsetstopword(&model->stopreq, 0);
        vlsetstopword(&model->termreq, 0);
        vlsetrunningctx(model, ctx);
        ctx->curprobs = model->curprobs;
    }
    init_fields(ctx, model);
    vlcell *cells = (vlcell *)(ctx + 1);
    ctx->base = cells;
    ctx->top = cells;
    ctx->limit = cells + VLTMPCTX_CELLS - 2;
}

void vlinittmpctx(vltmpctx *tmp, TRNMmodel *model)
{
    vlinitctx(&tmp->ctx, model);
    if (model && model->haslastzerotol)
        tmp->ctx.zerotol = model->lastzerotol;
}

void vldonetmpctx(vltmpctx *tmp)
{
    TRNMmodel *m = tmp->ctx.model;
    if (m && vlrunningctx(m) == &tmp->ctx)
        vlsetrunningctx(m, nullptr);
}

/* Room for a run context and the problem words of every problem type: the
 * caller's buffer when it is large enough, else the heap (*heap is set). */
#define RUN_LOCALCTX (sizeof(TRNMcontext) + 64 * sizeof(void *))

static TRNMcontext *run_context(TRNMmodel *m, void *local, void **heap)
{
    size_t need = sizeof(TRNMcontext) + sizeof(void *) * (size_t)(m->nbpbtypes > 0 ? m->nbpbtypes : 0);
    *heap = nullptr;
    void *room = local;
    if (need > RUN_LOCALCTX) {
        room = *heap = calloc(1, need);
        if (!room)
            vlerror(nullptr, VLE_NOMEM);
    }
    TRNMcontext *ctx = (TRNMcontext *)room;
    memset(ctx, 0, need);
    vlsetstopword(&m->stopreq, 0);
    vlsetstopword(&m->termreq, 0);
    vlsetrunningctx(m, ctx);
    __atomic_add_fetch(&m->runstarts, 1, __ATOMIC_RELEASE);
    init_fields(ctx, m);
    ctx->curprobs = (void **)(ctx + 1);
    return ctx;
}

const char *run_workdir(TRNMcontext *ctx)
{
    return (ctx && ctx->model) ? ctx->model->workdir : nullptr;
}

/* ---- Run parameters */

static int is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

static const char *intern(TRNMmodel *m, const char *text, int len)
{
    return vlfindstring(&m->dict, text, len, 1)->name;
}

static char escape_of(char c)
{
    switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: return c;
    }
}

/* Reads a value at p into out; returns the position after it. */
static const char *read_value(const char *p, char *out, int *len)
{
    int n = 0;
    if (*p == '"') {
        for (p++; *p && *p != '"'; p++) {
            if (*p == '\\' && p[1])
                p++, out[n++] = escape_of(*p);
            else
                out[n++] = *p;
        }
        if (*p == '"')
            p++;
    } else if (*p == '\'') {
        for (p++; *p && *p != '\''; p++)
            out[n++] = *p;
        if (*p == '\'')
            p++;
    } else {
        while (*p && *p != ',' && !is_blank(*p))
            out[n++] = *p++;
    }
    out[n] = '\0';
    *len = n;
    return p;
}

static int warn_fn(TRNMcontext *ctx, void *arg)
{
    const char **parts = (const char **)arg;
    vlerror(ctx, VLW_CONTROL_UNKNOWN, parts[0], parts[1]);
    return 0;
}

static void warn_unknown(TRNMmodel *m, const char *mod, const char *par)
{
    const char *parts[2] = {mod, par};
    if (m->running) {
        warn_fn(m->running, parts);
        return;
    }
    vltmpctx tmp;
    vlinittmpctx(&tmp, m);
    warn_fn(&tmp.ctx, parts);
    vldonetmpctx(&tmp);
}

static vlrunpar *new_par(TRNMmodel *m, const char *name, const char *value)
{
    vlrunpar *r = (vlrunpar *)vlallocmem(&m->own, sizeof(vlrunpar), 1);
    r->name = name;
    r->value = value;
    return r;
}

/* A setting module.param (dot at position dot of name, len bytes). */
static void module_setting(TRNMmodel *m, char *name, int len, int dot, const char *value)
{
    char *par = name + dot + 1;
    for (char *c = par; *c; c++)
        if (*c >= 'A' && *c <= 'Z')
            *c = (char)(*c - 'A' + 'a');
    const vlmodelmodops *ops = modops();
    int num = (ops && ops->dsonumber) ? ops->dsonumber(name, dot) : -1;
    if (num < 0 || num >= m->nbdso || !m->dsopars) {
        name[dot] = '\0';
        warn_unknown(m, name, par);
        return;
    }
    vlrunpar *r = new_par(m, intern(m, par, len - dot - 1), value);
    vlrunpar **pp = &m->dsopars[num];
    while (*pp)
        pp = &(*pp)->next;
    *pp = r;
}

/* One item at p (blanks skipped); returns the position of its end. */
static const char *parse_item(TRNMmodel *m, const char *p, char *buf, const char **workdir)
{
    const char *name = p;
    int lastdot = -1;
    while (*p && *p != ',' && *p != '=' && !is_blank(*p)) {
        if (*p == '.')
            lastdot = (int)(p - name);
        p++;
    }
    int nlen = (int)(p - name);
    while (*p && *p != '=' && *p != ',')
        p++;
    if (*p != '=')
        return p;
    for (p++; is_blank(*p); p++) {
    }
    memcpy(buf, name, (size_t)nlen);
    buf[nlen] = '\0';
    char *val = buf + nlen + 1;
    int vlen;
    p = read_value(p, val, &vlen);
    while (*p && *p != ',')
        p++;
    if (nlen == 0 || lastdot == nlen - 1)
        return p;
    const char *value = intern(m, val, vlen);
    if (lastdot <= 0) {
        vlrunpar *r = new_par(m, intern(m, buf, nlen), value);
        r->next = m->modpars;
        m->modpars = r;
        if (strcmp(buf, "workdir") == 0)
            *workdir = value;
        return p;
    }
    module_setting(m, buf, nlen, lastdot, value);
    return p;
}

const char *parserunpars(TRNMmodel *model, const char *params)
{
    const char *workdir = nullptr;
    if (!model || !params || !*params)
        return nullptr;
    char *buf = (char *)malloc(strlen(params) + 2);
    if (!buf)
        vlerror(nullptr, VLE_NOMEM);
    for (const char *p = params; *p;) {
        while (is_blank(*p))
            p++;
        p = parse_item(model, p, buf, &workdir);
        if (*p == ',')
            p++;
    }
    free(buf);
    return workdir;
}

/* ---- The run */

static void end_modules(TRNMmodel *m, TRNMcontext *ctx)
{
    for (int k = 0; k < m->nbdso && m->dsoorder; k++) {
        int i = m->dsoorder[k];
        if (i < 0)
            break;
        if (i < m->nbdso && m->dsoctx[i] && m->endfcts && m->endfcts[i])
            m->endfcts[i](ctx, m->dsoctx[i], 0);
    }
}

/* The end-notification request and every breakpoint bit go at run end. */
static void clear_breakpoints(TRNMmodel *m)
{
    m->dbgflags &= ~(uint32_t)VLDBG_ENDNOTIFY;
    for (int k = 0; k + 1 < m->nblndx && m->stmtoffsets && m->code; k++) {
        uint32_t *w = m->code + m->stmtoffsets[k];
        if ((*w & ~0x1F800u) == 0x202u)
            *w &= ~0x10000u;
    }
}

static void count_running(int delta)
{
    vl_dblock();
    vlnbrunning += delta;
    vl_dbunlock();
}

/* The code of the main procedure, or null when the model cannot run. */
static uint32_t *main_code(TRNMmodel *m)
{
    if (!m->code)
        return nullptr;
    htentry *e = vlfindword(&m->dict, "!zoumai", VLLEV_LOOKUP);
    if (!e || !e->value)
        return nullptr;
    return (uint32_t *)vlrefget((const void *)e->value);
}

static int run_main(TRNMcontext *ctx, uint32_t *code, vlcell *result)
{
    if (vlopenfile(ctx, VLF_WRITE | VLF_APPEND, nullptr) != 1 ||
        vlopenfile(ctx, 0, nullptr) != 0)
        return 13;
    const vlinterpops *interp = vlgetinterp();
    if (!interp || !interp->run_bytecode) {
        vlerror(ctx, VLE_INTERNAL, "start_model_run", "no interpreter");
        return 11;
    }
    /* Nothing thrown by the code the model calls may leave the runtime's C
     * interface: it ends the run with an error. */
    int depth = vl_dbdepth();
    try {
        return interp->run_bytecode(ctx, code, result, 1);
    } catch (const std::exception &e) {
        vl_dbrestore(depth);
        vlerror(ctx, VLE_GENERAL, "vima", e.what());
    } catch (...) {
        vl_dbrestore(depth);
        vlerror(ctx, VLE_GENERAL, "vima", "unexpected exception");
    }
    return 11; /* the status of a run error */
}

/* Hands the waiting output of the run's streams over before the run ends,
 * so that a write failing only now (a full disk under buffered output)
 * still fails the run. 1 when such a write failed (reported). */
static int flush_run_output(TRNMcontext *ctx)
{
    int failed = 0;
    vlstreamstate *st = vlgetstreamstate(ctx);
    int locked = st == &vlprocstreams;
    if (locked)
        vl_dblock();
    for (vlstream *s = st->openlist; s; s = s->nextopen) {
        if (!(s->mode & VLF_OUTPUT) || (s->mode & (VLF_ERROR | VLF_FAILED)) || s->position <= 0)
            continue;
        flush_outbuf(ctx, s);
        failed |= (s->mode & VLF_FAILED) != 0;
    }
    if (locked)
        vl_dbunlock();
    return failed;
}

int start_model_run(TRNMmodel *m, int *exitcode, TRNMdbgfct dbgfct, void *dbgdata)
{
    alignas(8) char local[RUN_LOCALCTX];
    void *heap;
    TRNMcontext *ctx = run_context(m, local, &heap);
    /* a package's main code is its start, run only for a model using it */
    uint32_t *code = m->ispackage ? nullptr : main_code(m);
    if (!code) {
        vlerror(ctx, VLE_NOT_RUNNABLE);
        vlsetrunningctx(m, nullptr);
        free(heap);
        if (exitcode)
            *exitcode = 0;
        return -1;
    }
    count_running(1);
    vlinitmeman(&ctx->runmem, VLMEM_DEFBLKSIZE, VLMEM_ALIGNED);
    ctx->dbgfct = dbgfct;
    ctx->dbgdata = dbgdata;
    vlapplyctrlsets(ctx);
    vlcell *result = (vlcell *)calloc(RUN_MAINCELLS, sizeof(vlcell));
    if (!result)
        vlerror(ctx, VLE_NOMEM);
    int status = run_main(ctx, code, result);
    if ((status == 0 || status == 12) && flush_run_output(ctx))
        status = VLST_IO;
    end_modules(m, ctx);
    if (m->haslinemarks)
        clear_breakpoints(m);
    closeuserstreams(ctx);
    vlclearmeman(&ctx->runmem);
    m->lastzerotol = ctx->zerotol;
    m->haslastzerotol = 1;
    vlsetrunningctx(m, nullptr);
    count_running(-1);
    int exitval = result[0].i;
    free(result);
    free(heap);
    if (exitcode)
        *exitcode = status == 12 ? exitval : 0;
    return status == 12 ? 0 : status;
}

/* The run's working directory: the path check of the value (or "."), an
 * existing directory; else the null device, so that nothing lands in an
 * unintended place. */
static const char *choose_workdir(TRNMmodel *m, const char *value)
{
    char buf[RUN_PATHSIZE];
    const char *dir = VL_NOTMPDIR;
    if (vlpathcheck(nullptr, value ? value : ".", buf, sizeof buf,
                    VLPATH_NORM | VLPATH_PREFIX) == 0 &&
        isdirectory(buf))
        dir = buf;
    return vlfindword(&m->dict, dir, 1)->name;
}

static int run_claimed(TRNMmodel *m, int *exitcode, const char *params,
                       TRNMdbgfct dbgfct, void *dbgdata);

/* A model runs on one thread at a time: the claim makes the test for a
 * running model and the start one step, so that a second run of the same
 * model started on another thread meanwhile is refused (10). */
TRNM_API int TRNMdbg_runmod(TRNMmodel *m, int *exitcode, const char *params,
                            TRNMdbgfct dbgfct, void *dbgdata)
{
    if (!m)
        return -1;
    if (!vlclaimrun(m))
        return 10;
    int status = run_claimed(m, exitcode, params, dbgfct, dbgdata);
    vlreleaserun(m);
    return status;
}

static int run_claimed(TRNMmodel *m, int *exitcode, const char *params,
                       TRNMdbgfct dbgfct, void *dbgdata)
{
    if (vlrunningctx(m))
        return 10;
    TRNMmonrec rec = {m, dbgfct, dbgdata, 0};
    if (m->monitor) {
        int answer = m->monitor(m->monitordata, VLMON_BEFORE, &rec, (int)sizeof rec);
        if (answer < 0)
            return answer;
        if (answer > 0) {
            dbgfct = rec.dbgfct;
            dbgdata = rec.dbgdata;
        }
    }
    TRNMresetmod(m);
    const char *wd = parserunpars(m, params);
    m->workdir = choose_workdir(m, wd);
    int status = start_model_run(m, exitcode, dbgfct, dbgdata);
    m->workdir = nullptr;
    if (m->monitor) {
        TRNMmonrec after = {m, dbgfct, dbgdata, status};
        m->monitor(m->monitordata, VLMON_AFTER, &after, (int)sizeof after);
    }
    return status;
}

TRNM_API int TRNMrunmod(TRNMmodel *m, int *exitcode, const char *params)
{
    return TRNMdbg_runmod(m, exitcode, params, nullptr, nullptr);
}

TRNM_API void TRNMabandonmod(TRNMmodel *m)
{
    /* no run is started under the lock: what this thread holds of it was
     * taken by the abandoned run */
    vl_dbrestore(0);
    if (!m)
        return;
    vl_dblock();
    for (TRNMmodel *o = TRNMgetnextmod(nullptr); o; o = TRNMgetnextmod(o)) {
        if (o != m)
            continue;
        vlunlinkmodel(m);
        if (vlrunningctx(m) && vlnbrunning > 0)
            vlnbrunning--;
        break;
    }
    vl_dbunlock();
}

/* ---- Control parameters */

typedef struct ctrlpardesc {
    const char *name;
    int type;
} ctrlpardesc;

static const ctrlpardesc k_ctrlpars[VLP_COUNT] = {
    {"zerotol", 0x3002},   {"realfmt", 0x3003},    {"ioctrl", 0x3004},
    {"iostatus", 0x1001},  {"nbread", 0x1001},     {"readcnt", 0x3004},
    {"utc", 0x3004},       {"autofinal", 0x3004},  {"tmpdir", 0x1003},
    {"workdir", 0x3003},   {"restrict", 0x1001},   {"modelname", 0x1003},
    {"modelnumber", 0x1001}, {"recloc", 0x3004},   {"localedir", 0x3003},
    {"lang", 0x1003},      {"mathctrl", 0x3004}};

VL_API int vlfindvimapar(const char *name, int *type)
{
    for (int i = 0; name && i < VLP_COUNT; i++) {
        if (strcmp(k_ctrlpars[i].name, name) == 0) {
            if (type)
                *type = k_ctrlpars[i].type;
            return i;
        }
    }
    return -1;
}

int nextctrlpar(int index, const char **name, const char **descr, int *type)
{
    if (index < 0 || index >= VLP_COUNT)
        return 0;
    if (name)
        *name = k_ctrlpars[index].name;
    if (descr)
        *descr = "";
    if (type)
        *type = k_ctrlpars[index].type;
    return index + 1;
}

static const char *ctx_intern(TRNMcontext *ctx, const char *text)
{
    if (!text || !ctx->model)
        return text;
    return vlfindword(&ctx->model->dict, text, 1)->name;
}

/* The run's catalogue directory, as the message domains keep it (read once,
 * the default is stored and handed to the open domains). */
static const char *run_localedir(TRNMcontext *ctx)
{
    return ctxlocaledir(ctx);
}

static int flag_bit(int number)
{
    switch (number) {
    case VLP_IOCTRL: return VLCTX_IOCTRL;
    case VLP_READCNT: return VLCTX_READCNT;
    case VLP_UTC: return VLCTX_UTC;
    case VLP_AUTOFINAL: return VLCTX_AUTOFINAL;
    case VLP_RECLOC: return VLCTX_RECLOC;
    case VLP_MATHCTRL: return VLCTX_MATHCTRL;
    default: return 0;
    }
}

int vlgetctrlpar(TRNMcontext *ctx, int number, void *value)
{
    if (!ctx || !value || number < 0 || number >= VLP_COUNT)
        return 1;
    TRNMmodel *m = ctx->model;
    uintptr_t v = 0;
    switch (number) {
    case VLP_ZEROTOL: memcpy(value, &ctx->zerotol, sizeof(double)); return 0;
    case VLP_REALFMT: v = (uintptr_t)ctx->realfmt; break;
    case VLP_IOSTATUS: v = (uintptr_t)ctx->iostatus; ctx->iostatus = 0; break;
    case VLP_NBREAD: v = (uintptr_t)ctx->nbread; break;
    case VLP_TMPDIR: v = (uintptr_t)gettmpdir(); break;
    case VLP_WORKDIR: v = (uintptr_t)(m ? m->workdir : nullptr); break;
    case VLP_RESTRICT: v = (uintptr_t)vlrestrictions; break;
    case VLP_MODELNAME: v = (uintptr_t)(m ? m->name : nullptr); break;
    case VLP_MODELNUMBER: v = (uintptr_t)(m ? m->number : -1); break;
    case VLP_LOCALEDIR: v = (uintptr_t)run_localedir(ctx); break;
    case VLP_LANG: v = (uintptr_t)ctx_intern(ctx, TNLSsetlang(nullptr)); break;
    default: v = (ctx->flags & (uint32_t)flag_bit(number)) ? 1 : 0; break;
    }
    *(uintptr_t *)value = v;
    return 0;
}

/* ---- Calls from native code */

void vlreleaseframes(TRNMcontext *ctx, void *stop)
{
    while (ctx->frame && ctx->frame != stop) {
        vlcell *hdr = (vlcell *)ctx->frame - 4;
        void *mark = hdr[0].p;
        void *caller = hdr[1].p;
        void **pb = (void **)hdr[3].p;
        ctx->pbstack[2] = pb;
        if (pb)
            pb[2] = nullptr;
        ctx->frame = caller;
        vlfreemem(&ctx->runmem, mark);
    }
}

int vlcallproc(TRNMcontext *ctx, htentry *sub, vlcell *cells)
{
    const vlinterpops *interp = vlgetinterp();
    if (!ctx || !sub || !sub->value || !interp || !interp->run_bytecode)
        return 5;
    uint32_t *code = (uint32_t *)vlrefget((const void *)sub->value);
    void *frame = ctx->frame;
    int lndx = ctx->lndx;
    ctx->frame = nullptr;
    int status = interp->run_bytecode(ctx, code, cells, 0);
    vlreleaseframes(ctx, nullptr);
    ctx->frame = frame;
    ctx->lndx = lndx;
    return status;
}

/* A stack of its own for one call: the base cell, the arguments and room
 * for pushes, all on the heap when they outgrow the caller's block. */
typedef struct callstack {
    vlcell local[32];
    vlcell *cells;
    int size;
} callstack;

static vlcell *stack_cells(callstack *cs, int size)
{
    if (cs->cells && cs->cells != cs->local)
        free(cs->cells);
    cs->cells = cs->local;
    if (size > (int)(sizeof cs->local / sizeof(vlcell))) {
        cs->cells = (vlcell *)malloc(sizeof(vlcell) * (size_t)size);
        if (!cs->cells)
            vlerror(nullptr, VLE_NOMEM);
    }
    memset(cs->cells, 0, sizeof(vlcell) * (size_t)size);
    cs->size = size;
    return cs->cells;
}

static void stack_done(callstack *cs)
{
    if (cs->cells && cs->cells != cs->local)
        free(cs->cells);
    cs->cells = nullptr;
}

/* Runs a built-in (dso null) or a module function on the context with the
 * given argument cells (the last on top; nargs may be 0), enlarging the
 * room while the callee asks for it. The top cell at the end goes to out
 * (zeros when the stack is empty). */
static int call_on_stack(TRNMcontext *ctx, vldso *dso, int code, const vlcell *args,
                         int nargs, vlcell *out)
{
    vlcell *top = ctx->top, *base = ctx->base, *limit = ctx->limit;
    /* The caller (a host or a module) may hand cells of its own frames. */
    uint32_t codecall = ctx->flags & VLCTX_CODECALL;
    ctx->flags &= ~VLCTX_CODECALL;
    callstack cs = {};
    int status = 4;
    for (int room = RUN_ROOMCELLS; status == 4 && room <= RUN_MAXROOM; room *= 2) {
        vlcell *s = stack_cells(&cs, nargs + room + 3);
        if (nargs > 0)
            memcpy(s + 1, args, sizeof(vlcell) * (size_t)nargs);
        ctx->base = s;
        ctx->top = s + nargs;
        ctx->limit = s + nargs + room;
        if (dso) {
            const vlmodelmodops *ops = modops();
            status = (ops && ops->callfct) ? ops->callfct(ctx, dso, code) : 9;
        } else {
            status = vlgetinterp()->builtin ? vlgetinterp()->builtin(ctx, code) : 1;
        }
    }
    if (out)
        *out = ctx->top > ctx->base ? *ctx->top : vlcell{};
    stack_done(&cs);
    ctx->top = top;
    ctx->base = base;
    ctx->limit = limit;
    ctx->flags |= codecall;
    return status;
}

int vlcallbuiltin(TRNMcontext *ctx, int code, int count, vlcell *cells)
{
    if (!ctx || count < 0 || (count > 0 && !cells))
        return 11;
    vlcell result;
    int status = call_on_stack(ctx, nullptr, code, cells, count, &result);
    if (cells)
        cells[0] = result;
    return status;
}

/* Arguments of callsc_pp in stack order (first argument on top). */
static int stack_args(TRNMcontext *errctx, const char *format, va_list ap, vlcell *args, int n)
{
    for (int k = 0; k < n; k++) {
        vlcell c = {};
        switch (format[k]) {
        case 'i': c.i = va_arg(ap, int); break;
        case 'p': c.p = va_arg(ap, void *); break;
        case 'r': c.r = va_arg(ap, double); break;
        default:
            vlerror(errctx, VLE_GENERAL, "callsc_pp", "Wrong stack format for vlcallsc");
            return 11;
        }
        args[n - 1 - k] = c;
    }
    return 0;
}

static int call_idle_model(TRNMmodel *m, vldso *dso, int code, const vlcell *args, int n,
                           vlcell *out, int *called)
{
    alignas(8) char local[RUN_LOCALCTX];
    void *heap;
    TRNMcontext *ctx = run_context(m, local, &heap);
    int status = savepbselection(ctx, m);
    *called = status == 0;
    if (status == 0) {
        vlinitmeman(&ctx->runmem, VLMEM_DEFBLKSIZE, VLMEM_ALIGNED);
        status = call_on_stack(ctx, dso, code, args, n, out);
        vlclearmeman(&ctx->runmem);
    }
    vlsetrunningctx(m, nullptr);
    free(heap);
    return status;
}

int callsc_pp(TRNMmodel *m, vldso *dso, int code, void *result, const char *format, ...)
{
    if (!m)
        return 11;
    int n = format ? (int)strlen(format) : 0;
    vlcell local[16];
    vlcell *args = n <= 16 ? local : (vlcell *)malloc(sizeof(vlcell) * (size_t)n);
    if (!args)
        vlerror(nullptr, VLE_NOMEM);
    va_list ap;
    va_start(ap, format);
    int status = stack_args(m->running, format, ap, args, n);
    va_end(ap);
    vlcell out = {};
    int called = status == 0;
    if (called) {
        if (m->running)
            status = call_on_stack(m->running, dso, code, args, n, &out);
        else
            status = call_idle_model(m, dso, code, args, n, &out, &called);
    }
    if (args != local)
        free(args);
    if (called && result)
        memcpy(result, &out, sizeof out);
    return status;
}

/* ---- Stops */

int vlchkinterrupt(TRNMcontext *ctx)
{
    TRNMmodel *m = ctx ? ctx->model : nullptr;
    if (!m || !vlstopword(&m->stopreq))
        return 0;
    if (!ctx->dbgfct || vlstopword(&m->termreq))
        return VLSTOP_REQUEST;
    ctx->dbgframe = ctx->frame;
    ctx->savedlndx = ctx->lndx;
    vltemps_keepall_if(m); /* a debugger may keep any text it sees */
    int answer = ctx->dbgfct(ctx->dbgdata, 15, ctx->savedlndx);
    vltemps_keepall_if(m);
    ctx->lndx = ctx->savedlndx;
    ctx->savedlndx = -1;
    if (answer == -3) {
        vlsetstopword(&m->termreq, VLSTOP_REQUEST);
        return VLSTOP_REQUEST;
    }
    vlsetstopword(&m->stopreq, vlstopword(&m->termreq));
    return vlstopword(&m->stopreq);
}

int vlstoprun(TRNMcontext *ctx)
{
    TRNMmodel *m = ctx ? ctx->model : nullptr;
    if (m) {
        vlsetstopword(&m->termreq, VLSTOP_REQUEST);
        vlsetstopword(&m->stopreq, VLSTOP_REQUEST);
    }
    return VLSTOP_REQUEST;
}
