/*
 * Stream states and the life of a stream after its open: the process-wide
 * state, the numbering of streams, the selection chains that make the
 * current input, output and error streams behave like stacks, the default
 * streams and their names, the replacement of the error stream, closing and
 * releasing streams, and the change of a text stream's encoding.
 *
 * A state is reached from a run context through the model layer's seam
 * (vlstreamhost); a null context is the process-wide state, whose opens and
 * closes run under dblock.
 */
#include <stdlib.h>
#include <string.h>

#include "trnnls.h"
#include "vlmsg.h"
#include "vlstate.h"
#include "vlstream.h"

const char vlsysfd0[] = "sysfd:0";
const char vlsysfd1[] = "sysfd:1";
const char vlsysfd2[] = "sysfd:2";
vlstreamstate vlprocstreams;

static const vlstreamhost *g_host;

void vlsetstreamhost(const vlstreamhost *host)
{
    g_host = host;
}

const vlstreamhost *vlgetstreamhost(void)
{
    return g_host;
}

/* The model whose stream state serves ctx, or null for the process-wide. */
static TRNMmodel *state_model(TRNMcontext *ctx)
{
    if (!ctx || !g_host || !g_host->ctxmodel || !g_host->getstate)
        return nullptr;
    TRNMmodel *m = g_host->ctxmodel(ctx);
    return (m && g_host->getstate(m)) ? m : nullptr;
}

/* Called for every byte a reader takes: one question to the model layer. */
vlstreamstate *vlgetstreamstate(TRNMcontext *ctx)
{
    const vlstreamhost *h = g_host;
    if (!ctx || !h || !h->ctxmodel || !h->getstate)
        return &vlprocstreams;
    TRNMmodel *m = h->ctxmodel(ctx);
    vlstreamstate *st = m ? h->getstate(m) : nullptr;
    return st ? st : &vlprocstreams;
}

void *vlstreamalloc(TRNMcontext *ctx, int size)
{
    TRNMmodel *m = state_model(ctx);
    if (m && g_host->alloc)
        return g_host->alloc(m, size);
    void *p = calloc(1, (size_t)size);
    if (!p)
        vlerror(ctx, VLE_NOMEM);
    return p;
}

void vlstreamfree(TRNMcontext *ctx, void *p, int size)
{
    TRNMmodel *m = state_model(ctx);
    if (m && g_host->alloc) {
        if (g_host->recycle)
            g_host->recycle(m, p, size);
        return;
    }
    free(p);
}

/* dblock is held for the work on the process-wide state. */
static int lock_state(vlstreamstate *st)
{
    if (st != &vlprocstreams)
        return 0;
    vl_dblock();
    return 1;
}

static void unlock_state(int locked)
{
    if (locked)
        vl_dbunlock();
}

static int is_output(const vlstream *s)
{
    return (s->mode & VLF_OUTPUT) != 0;
}

/* ---- Explanations and failure reports --------------------------------- */

const char *vlrttext(const char *msgid)
{
    msgdom *dom = TNLSfindmsgdom("vorla_rt");
    const char *t = dom ? TNLSgettext(dom, msgid) : nullptr;
    return t ? t : msgid;
}

void vlclearexplain(vlstreamstate *st)
{
    st->explain[0] = 0;
}

const char *vlexplanation(vlstreamstate *st)
{
    if (st->explain[0] == 0) {
        strncpy(st->explain, vlrttext("no explanation given by driver"),
                VLEXPLAIN_SIZE - 1);
        st->explain[VLEXPLAIN_SIZE - 1] = 0;
    }
    return st->explain;
}

void report_readfail(TRNMcontext *ctx, vlstream *s)
{
    if (!(s->mode & (VLF_FAILED | VLF_SILENT))) {
        vlstreamstate *st = vlgetstreamstate(ctx);
        vlerror(ctx, VLE_READ, s->name, vlexplanation(st));
        vlclearexplain(st);
    }
    s->mode |= VLF_FAILED;
}

void report_writefail(TRNMcontext *ctx, vlstream *s)
{
    if (!(s->mode & (VLF_FAILED | VLF_SILENT | VLF_ERROR))) {
        vlstreamstate *st = vlgetstreamstate(ctx);
        vlerror(ctx, VLE_WRITE, s->name, vlexplanation(st));
        vlclearexplain(st);
    }
    s->mode |= VLF_FAILED;
    s->position = 0;
}

/* ---- Driver call frame ------------------------------------------------- */

void drvframe_enter(TRNMcontext *ctx, vlstream *s, vldrvframe *f)
{
    f->st = vlgetstreamstate(ctx);
    f->setin = s->drvin != nullptr;
    f->setout = s->drvout != nullptr;
    f->savein = f->st->curin;
    f->saveout = f->st->curout;
    if (f->setin)
        f->st->curin = s->drvin;
    if (f->setout)
        f->st->curout = s->drvout;
    vlclearexplain(f->st);
}

void drvframe_leave(vldrvframe *f)
{
    if (f->setin)
        f->st->curin = f->savein;
    if (f->setout)
        f->st->curout = f->saveout;
}

/* ---- Releasing --------------------------------------------------------- */

static vlstream *find_number(vlstreamstate *st, int number)
{
    for (vlstream *x = st->openlist; x; x = x->nextopen)
        if (x->number == number)
            return x;
    return nullptr;
}

static int number_of(const vlstream *s)
{
    return s ? s->number : -1;
}

/* Call the driver's close; report a failure (code 44) when no earlier
 * failure of this close was seen. */
static int call_close(TRNMcontext *ctx, vlstream *s, vldrv_closefct close,
                      void *handle, int status, int quietbits)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    vlclearexplain(st);
    int r = close(ctx, handle, s->mode);
    if (r != 0 && status == 0) {
        if (!(s->mode & quietbits))
            vlerror(ctx, VLE_CLOSE, s->name, vlexplanation(st));
        vlclearexplain(st);
        status = r;
    }
    return status;
}

/* Close the driver side of an input stream; returns the status and the
 * number of the output stream to make current again (or -1). */
static int release_input(TRNMcontext *ctx, vlstream *s, int status, int *noted)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    vldrv_closefct close = (vldrv_closefct)vlgetdrvfct(s->driver, VLDRV_CLOSE);
    void *handle = s->handle;
    if (!(s->mode & VLF_BINARY)) {
        handle = vlcloseconv(ctx, (nlsconv *)s->handle, nullptr);
    }
    *noted = -1;
    if (!close)
        return status;
    if (s->drvin)
        st->curin = s->drvin;
    if (s->drvout) {
        *noted = number_of(st->curout);
        st->curout = s->drvout;
    }
    return call_close(ctx, s, close, handle, status, VLF_SILENT);
}

static int release_output(TRNMcontext *ctx, vlstream *s, int status, int *noted)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    vldrv_closefct close = (vldrv_closefct)vlgetdrvfct(s->driver, VLDRV_CLOSE);
    int binary = (s->mode & VLF_BINARY) != 0;
    *noted = -1;
    if (binary && !close)
        return status;
    if (s->drvout)
        st->curout = s->drvout;
    if (s->drvin) {
        *noted = number_of(st->curin);
        st->curin = s->drvin;
    }
    vlclearexplain(st);
    void *handle = s->handle;
    if (!binary) {
        int r;
        handle = vlcloseconv(ctx, (nlsconv *)s->handle, &r);
        if (r != 0 && status == 0) {
            if (!(s->mode & (VLF_SILENT | VLF_ERROR)))
                vlerror(ctx, VLE_CLOSE, s->name, vlexplanation(st));
            vlclearexplain(st);
            status = r;
        }
        if (r != 0)
            s->mode |= VLF_FAILED; /* the last bytes were lost: the driver must know */
        if (!close)
            return status;
    }
    return call_close(ctx, s, close, handle, status, VLF_SILENT | VLF_ERROR);
}

/* Take s out of the chains and forget every reference to it, so that no
 * current stream or driver link of the state is left pointing at it. */
static void unlink_stream(vlstreamstate *st, vlstream *s)
{
    if (s->prevsel)
        s->prevsel->nextsel = s->nextsel;
    if (s->nextsel)
        s->nextsel->prevsel = s->prevsel;
    for (vlstream **p = &st->openlist; *p; p = &(*p)->nextopen)
        if (*p == s) {
            *p = s->nextopen;
            break;
        }
    for (vlstream *x = st->openlist; x; x = x->nextopen) {
        if (x->drvin == s)
            x->drvin = nullptr;
        if (x->drvout == s)
            x->drvout = nullptr;
    }
    vlstream *heir = s->prevsel ? s->prevsel : s->nextsel;
    if (st->curin == s)
        st->curin = heir;
    if (st->curout == s)
        st->curout = heir;
    if (st->curerr == s)
        st->curerr = heir;
    if (st->deferrname == s->name && (s->mode & VLF_OWNNAME))
        st->deferrname = vlsysfd2;
}

static int name_size(const char *name)
{
    int n = ((int)strlen(name) + 4) & ~3;
    return n < 8 ? 8 : n;
}

int releasestream(TRNMcontext *ctx, vlstream *s, int dir, int status)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    int noted;
    if (dir == 0)
        status = release_input(ctx, s, status, &noted);
    else
        status = release_output(ctx, s, status, &noted);
    vlreleasedrv(s->driver);
    vlstream *heir = s->prevsel ? s->prevsel : s->nextsel;
    unlink_stream(st, s);
    if (s->mode & VLF_OWNNAME)
        vlstreamfree(ctx, (void *)s->name, name_size(s->name));
    vlstreamfree(ctx, s, (int)sizeof(vlstream));
    if (dir == 0)
        st->curin = heir;
    else
        st->curout = heir;
    if (noted != -1) {
        vlstream *x = find_number(st, noted);
        if (x) {
            if (dir == 0)
                st->curout = x;
            else
                st->curin = x;
        }
    }
    return status;
}

/* ---- Closing the current stream of a direction ------------------------- */

/* Hand the waiting bytes of an output stream over before its close. */
static int handover(TRNMcontext *ctx, vlstream *s)
{
    if (s->position > 0)
        return flush_outbuf(ctx, s) == 0 ? 0 : -1;
    return (s->mode & VLF_FAILED) ? 128 : 0;
}

static int close_error(TRNMcontext *ctx, vlstreamstate *st, int flags)
{
    vlstream *s = st->curerr;
    if (!s)
        return -1;
    int status = handover(ctx, s);
    if (!(flags & VLF_CLOSEDEF) && s->number == 2)
        return status;
    vlstream *saveout = st->curout;
    st->curout = s;
    status = releasestream(ctx, s, 1, status);
    st->curerr = st->curout;
    if (saveout != s)
        st->curout = saveout;
    return status;
}

int closestream(TRNMcontext *ctx, int flags)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    int locked = lock_state(st);
    int status;
    if (!(flags & VLF_OUTPUT)) {
        vlstream *s = st->curin;
        if (!s)
            status = -1;
        else if (s->number == 0 && !(flags & VLF_CLOSEDEF))
            status = 0;
        else
            status = releasestream(ctx, s, 0, (s->mode & VLF_FAILED) ? 128 : 0);
    } else if (flags & VLF_ERROR) {
        status = close_error(ctx, st, flags);
    } else {
        vlstream *s = st->curout;
        if (!s) {
            status = -1;
        } else {
            status = handover(ctx, s);
            if ((flags & VLF_DISCARD) && s->number != 1) {
                /* the caller has reported the failure; the driver drops a
                 * whole-file write */
                s->mode |= VLF_FAILED;
                status = status ? status : 128;
            }
            if ((flags & VLF_CLOSEDEF) || s->number != 1)
                status = releasestream(ctx, s, 1, status);
        }
    }
    unlock_state(locked);
    return status;
}

int vlclosefile(TRNMcontext *ctx, int flags)
{
    return closestream(ctx, flags);
}

/* ---- The error stream ---------------------------------------------------- */

int replace_errstream(TRNMcontext *ctx, const char *name)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    if (st->nesting >= VLMAX_NESTING) {
        vlerror(ctx, VLE_TOO_MANY_FILES);
        return 1;
    }
    st->nesting++;
    vlstream *saveout = st->curout;
    st->curout = st->curerr;
    if (!name || !*name)
        name = st->deferrname ? st->deferrname : vlsysfd2;
    vlstream *ns = open_stream(ctx, 0x1e, name);
    if (ns) {
        ns->mode |= VLF_SILENT | VLF_ERROR;
        st->curerr = ns;
    }
    st->curout = saveout;
    st->nesting--;
    if (!ns || ns->number < 0)
        return 1;
    if (ns->prevsel) {
        st->curerr = ns->prevsel;
        closestream(ctx, VLF_CLOSEDEF | VLF_ERROR);
        st->curerr = ns;
    }
    ns->number = 2;
    st->deferrname = ns->name;
    return 0;
}

static int bears_name(const vlstream *s, const char *name)
{
    return s && s->name && name && strcmp(s->name, name) == 0;
}

/* ---- Creating, resetting and closing all streams of a state ------------- */

static int init_model_err(TRNMcontext *ctx, void *arg)
{
    const char *name = (const char *)arg;
    vlstreamstate *st = vlgetstreamstate(ctx);
    if (bears_name(st->curerr, name))
        return 0;
    return replace_errstream(ctx, name);
}

int initstreams(TRNMmodel *model)
{
    if (!model) {
        memset(&vlprocstreams, 0, sizeof vlprocstreams);
        vlprocstreams.definname = vlsysfd0;
        vlprocstreams.defoutname = vlsysfd1;
        vlprocstreams.deferrname = vlsysfd2;
        vl_dblock();
        int r = replace_errstream(nullptr, vlsysfd2);
        vl_dbunlock();
        return r;
    }
    if (!g_host || !g_host->alloc || !g_host->setstate || !g_host->withctx)
        return 1;
    vlstreamstate *st =
        (vlstreamstate *)g_host->alloc(model, (int)sizeof(vlstreamstate));
    memset(st, 0, sizeof *st);
    g_host->setstate(model, st);
    st->definname = vlprocstreams.definname ? vlprocstreams.definname : vlsysfd0;
    st->defoutname = vlprocstreams.defoutname ? vlprocstreams.defoutname : vlsysfd1;
    st->defoutmode = vlprocstreams.defoutmode;
    const char *err = vlprocstreams.deferrname ? vlprocstreams.deferrname : vlsysfd2;
    if (g_host->withctx(model, init_model_err, (void *)err) == 0)
        return 0;
    return g_host->withctx(model, init_model_err, (void *)vlsysfd2);
}

/* Close the streams of the state from the head of the open list: those
 * above the error stream (number 2), or with all set every stream but it.
 * Returns the status of the last close. */
static int close_stack(TRNMcontext *ctx, int all)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    int status = 0;
    for (;;) {
        vlstream *h = st->openlist;
        if (all)
            while (h && h->number == 2)
                h = h->nextopen;
        if (!h || h->number == 2)
            break;
        if (is_output(h)) {
            st->curout = h;
            status = closestream(ctx, VLF_CLOSEDEF | VLF_WRITE);
        } else {
            st->curin = h;
            status = closestream(ctx, VLF_CLOSEDEF);
        }
    }
    return status;
}

static int closeall_fn(TRNMcontext *ctx, void *)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    int locked = lock_state(st);
    /* Every stream but the error stream, wherever it lies in the list, so
     * that nothing opened before an error-stream replacement stays open. */
    close_stack(ctx, 1);
    st->curerr = st->openlist;
    st->curout = nullptr;
    int status = closestream(ctx, VLF_CLOSEDEF | VLF_ERROR);
    st->curerr = nullptr;
    unlock_state(locked);
    return status;
}

static void set_procname(const char **slot, const char *stat, const char *name);

int closeallstreams(TRNMmodel *model)
{
    if (!model) {
        /* Shut-down of the process-wide state: the default names go back to
         * the static texts, giving their copies back. */
        int r = closeall_fn(nullptr, nullptr);
        vl_dblock();
        set_procname(&vlprocstreams.definname, vlsysfd0, nullptr);
        set_procname(&vlprocstreams.defoutname, vlsysfd1, nullptr);
        vlprocstreams.defoutmode = 0;
        vl_dbunlock();
        return r;
    }
    if (!g_host || !g_host->withctx || !g_host->getstate || !g_host->getstate(model))
        return -1;
    return g_host->withctx(model, closeall_fn, nullptr);
}

void closeuserstreams(TRNMcontext *ctx)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    int locked = lock_state(st);
    close_stack(ctx, 0);
    st->curerr = st->openlist;
    st->curout = nullptr;
    unlock_state(locked);
}

/* ---- Default stream names ------------------------------------------------ */

/* A process-wide default name: the static text or an own copy. */
static void set_procname(const char **slot, const char *stat, const char *name)
{
    if (*slot && *slot != stat)
        free((void *)*slot);
    if (!name || !*name || strcmp(name, stat) == 0) {
        *slot = stat;
        return;
    }
    char *copy = strdup(name);
    if (!copy)
        vlerror(nullptr, VLE_NOMEM);
    *slot = copy;
}

static int setdef_proc(int flags, const char *name)
{
    vlstreamstate *st = &vlprocstreams;
    vl_dblock();
    int r = 0;
    if (g_host && g_host->anyloaded && g_host->anyloaded()) {
        r = 1;
    } else if (flags & VLF_ERROR) {
        if (!name || !*name)
            name = vlsysfd2;
        if (!bears_name(st->curerr, name))
            r = replace_errstream(nullptr, name);
    } else if (flags & VLF_WRITE) {
        set_procname(&st->defoutname, vlsysfd1, name);
        st->defoutmode = (name && *name) ? (flags & VLF_LINEFLUSH) : 0;
    } else {
        set_procname(&st->definname, vlsysfd0, name);
    }
    vl_dbunlock();
    return r;
}

static int setdef_err_fn(TRNMcontext *ctx, void *arg)
{
    const char *name = (const char *)arg;
    if (bears_name(vlgetstreamstate(ctx)->curerr, name))
        return 0;
    return replace_errstream(ctx, name);
}

/* The name a model keeps for a default stream: the process-wide name, the
 * static text, or a word of the model's dictionary. */
static const char *model_defname(TRNMmodel *model, const char *name,
                                 const char *procname, const char *stat)
{
    if (!name || !*name || (procname && strcmp(name, procname) == 0))
        return procname ? procname : stat;
    if (strcmp(name, stat) == 0)
        return stat;
    const char *w = g_host->word ? g_host->word(model, name, 1) : nullptr;
    return w ? w : stat;
}

static int setdef_model(TRNMmodel *model, int flags, const char *name)
{
    const vlstreamhost *h = g_host;
    if (!h || !h->getstate || !h->getstate(model) || !h->withctx)
        return 1;
    if (h->running && h->running(model))
        return 1;
    if (h->reset)
        h->reset(model);
    vlstreamstate *st = h->getstate(model);
    const vlstreamstate *ps = &vlprocstreams;
    int r = 0;
    if (flags & VLF_ERROR) {
        const char *n = name;
        if (!n || !*n || (ps->deferrname && strcmp(n, ps->deferrname) == 0))
            n = ps->deferrname ? ps->deferrname : vlsysfd2;
        else if (strcmp(n, vlsysfd2) == 0)
            n = vlsysfd2;
        r = h->withctx(model, setdef_err_fn, (void *)n);
    } else if (flags & VLF_WRITE) {
        if (!name || !*name) {
            st->defoutname = ps->defoutname ? ps->defoutname : vlsysfd1;
            st->defoutmode = ps->defoutmode;
        } else {
            st->defoutname = model_defname(model, name, ps->defoutname, vlsysfd1);
            st->defoutmode = flags & VLF_LINEFLUSH;
        }
    } else {
        st->definname = model_defname(model, name, ps->definname, vlsysfd0);
    }
    if (h->setloadmark)
        h->setloadmark(model);
    return r;
}

int TRNMsetdefstream(TRNMmodel *model, int flags, const char *name)
{
    if (!model)
        return setdef_proc(flags, name);
    return setdef_model(model, flags, name);
}

/* ---- Selection ------------------------------------------------------------ */

int vlselect_file(TRNMcontext *ctx, int number)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    vlstream *s = number < 0 ? nullptr : find_number(st, number);
    if (!s || !(s->mode & VLF_USER)) {
        vlerror(ctx, VLE_BAD_FD, number);
        return -1;
    }
    if (s->mode & VLF_ERROR)
        st->curerr = s;
    else if (s->mode & VLF_OUTPUT)
        st->curout = s;
    else
        st->curin = s;
    return number;
}

vlstream *setoutstr(TRNMcontext *ctx, int number, vlstream *s)
{
    if (!ctx) {
        vlerror(ctx, VLE_GENERAL, "setoutstr", "NULL context");
        return nullptr;
    }
    vlstreamstate *st = vlgetstreamstate(ctx);
    if (!s) {
        s = find_number(st, number);
        if (!s || !is_output(s) || !(s->mode & VLF_USER)) {
            vlerror(ctx, VLE_BAD_FD, number);
            return nullptr;
        }
    }
    vlstream *prev = st->curout;
    st->curout = s;
    return prev;
}

/* The current stream of the direction that flags name (0x8 error, 0x2
 * output, else input). */
static vlstream *current_of(vlstreamstate *st, int flags)
{
    if (flags & VLF_ERROR)
        return st->curerr;
    if (flags & VLF_WRITE)
        return st->curout;
    return st->curin;
}

int vlgetstreaminfo(TRNMcontext *ctx, int *mode, int *line, int *column,
                    const char **drvname, const char **name)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    vlstream *s = current_of(st, mode ? *mode : 0);
    if (!s)
        return -2;
    if (mode)
        *mode = s->mode;
    if (line)
        *line = s->line;
    if (column)
        *column = s->column;
    if (drvname) {
        const char *d = (const char *)vlgetdrvfct(s->driver, VLDRV_NAME);
        *drvname = d ? d : "";
    }
    if (name)
        *name = s->name;
    return s->number;
}

/* ---- Encodings of text streams -------------------------------------------- */

/* Refill an input stream after its converter changed; a CR at the start of
 * the new data is folded with a following LF as the lookahead does. */
static void refill_after_switch(TRNMcontext *ctx, vlstream *s)
{
    char *b = VLS_DATA(s);
    int pending_cr = s->position == -1 && s->pushback == '\r';
    fill_inbuf(ctx, s);
    if (pending_cr) {
        if (s->count > 0 && b[0] == '\n')
            return;
        s->position = -1;
        return;
    }
    if (s->count < 1 || b[0] != '\r')
        return;
    if (s->count >= 2) {
        if (b[1] == '\n')
            s->position = 1;
        return;
    }
    fill_inbuf(ctx, s);
    if (s->count > 0 && b[0] == '\n')
        return;
    s->position = -1;
    s->pushback = '\r';
}

static int setenc_input(TRNMcontext *ctx, vlstream *s, int id)
{
    nlsconv *conv = (nlsconv *)s->handle;
    if (TNLSgetenc(conv, nullptr) == id)
        return 0;
    int used = s->position > 0 ? s->position : 0;
    if (TNLSbackconvread(conv, used) != 0)
        return -3;
    if (TNLSsetenc(conv, id) != 0)
        return -3;
    if (s->position >= 0)
        s->count = s->position;
    refill_after_switch(ctx, s);
    return 0;
}

int vlsetenc(TRNMcontext *ctx, int flags, const char *encname)
{
    int id = encname ? TNLSgetencid(encname) : -1;
    if (id < 0)
        return -1;
    vlstreamstate *st = vlgetstreamstate(ctx);
    vlstream *s = current_of(st, flags);
    if (!s || (s->mode & VLF_BINARY))
        return -2;
    if (!(flags & (VLF_WRITE | VLF_ERROR)))
        return setenc_input(ctx, s, id);
    nlsconv *conv = (nlsconv *)s->handle;
    if (TNLSgetenc(conv, nullptr) == id)
        return 0;
    if (st->curout && st->curout->position > 0)
        handover(ctx, st->curout);
    if (s != st->curout && s->position > 0)
        handover(ctx, s);
    return TNLSsetenc(conv, id);
}

int vlgetenc(TRNMcontext *ctx, int flags)
{
    vlstream *s = current_of(vlgetstreamstate(ctx), flags);
    if (!s || (s->mode & VLF_BINARY))
        return -1;
    return TNLSgetenc((nlsconv *)s->handle, nullptr);
}
