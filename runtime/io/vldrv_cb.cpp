/*
 * The "cb" driver: a stream on functions of the host program. The argument
 * "0x<function>[/<user word>]" (both hexadecimal) names a host function and
 * a word handed back to it. As an ordinary stream every block of output is
 * given to the function (followed by a zero byte) and every request for
 * input is answered by it; this is how hosts capture a run's output.
 * Opened by an initialisations block, the driver exchanges the block's
 * items with the host directly: "to" hands over each item's label, type
 * word and value location, "from" asks for each item and parses the tokens
 * the host sends back (vlcbparse.cpp).
 *
 * The name holds a code address, so it is parsed strictly: a malformed name
 * fails to open instead of calling whatever its digits happen to spell. A
 * run under restrictions may use only the callback names its host gave as
 * default streams: any other address could run arbitrary code.
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "vlcb.h"
#include "vldrivers.h"
#include "vlmsg.h"
#include "vlpath.h"
#include "vltypes.h"

static const char k_badname[] = "callback name must be: fct_ptr/info_ptr";
static const char k_toomuch[] = "callback returned more bytes than requested";

/* ---- The name ------------------------------------------------------------ */

static int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* A hexadecimal address at *pp (the full width of a pointer), "0x" allowed
 * in front: 0, or -1 when there are no digits or the value does not fit. */
static int read_hex(const char **pp, uintptr_t *v)
{
    const char *p = *pp;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hex_digit(p[2]) >= 0)
        p += 2;
    if (hex_digit(*p) < 0)
        return -1;
    uintptr_t n = 0;
    for (int d; (d = hex_digit(*p)) >= 0; p++) {
        if (n > (UINTPTR_MAX >> 4))
            return -1;
        n = n * 16 + (unsigned)d;
    }
    *v = n;
    *pp = p;
    return 0;
}

/* Function address and user word of an argument: 0, or -1 when malformed. */
static int parse_arg(const char *arg, uintptr_t *fct, uintptr_t *info)
{
    const char *p = arg ? arg : "";
    *info = 0;
    if (read_hex(&p, fct) != 0 || *fct == 0 || *fct == UINTPTR_MAX)
        return -1;
    if (*p == '/') {
        p++;
        if (read_hex(&p, info) != 0)
            return -1;
    }
    return *p ? -1 : 0;
}

/* ---- Names given by the host ------------------------------------------------ */

/* 1 when name is a "cb" stream name whose argument is arg. */
static int names_arg(const char *name, const char *arg)
{
    vlstreamname sn;
    if (!name || vlsplitname(name, &sn, nullptr, 0) != 0)
        return 0;
    return sn.driverlen == 2 && strncmp(sn.driver, "cb", 2) == 0 &&
           strcmp(sn.arg, arg) == 0;
}

static int default_name(const vlstreamstate *st, const char *arg)
{
    return names_arg(st->definname, arg) || names_arg(st->defoutname, arg) ||
           names_arg(st->deferrname, arg) ||
           (st->curerr && names_arg(st->curerr->name, arg));
}

/* A restricted run may open only the callback names of its default
 * streams, which the host set. */
static int refused(TRNMcontext *ctx, const char *arg)
{
    if (!vlrestrictions || !ctx)
        return 0;
    if (default_name(vlgetstreamstate(ctx), arg) || default_name(&vlprocstreams, arg))
        return 0;
    vlexplain_errno(ctx, EACCES);
    return 1;
}

/* ---- Open and close ------------------------------------------------------------ */

static const char *driver_name(const vlstream *s)
{
    const char *d = s ? (const char *)vlgetdrvfct(s->driver, VLDRV_NAME) : nullptr;
    return d ? d : "";
}

static int is_same_cb(const vlstream *s, const char *arg)
{
    return s && strcmp(driver_name(s), "cb") == 0 && names_arg(s->name, arg);
}

static vlstream *default_stream(vlstreamstate *st, int output)
{
    int number = output ? 1 : 0;
    for (vlstream *s = st->openlist; s; s = s->nextopen)
        if (s->number == number)
            return s;
    return nullptr;
}

/* Whether the run's current stream of the direction (or the default one)
 * is this very callback stream: then the block goes through its text. */
static int is_current_stream(TRNMcontext *ctx, int output, const char *arg)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    vlstream *cur = output ? st->curout : st->curin;
    if (is_same_cb(cur, arg))
        return 1;
    if (cur && cur->number == (output ? 1 : 0))
        return 0;
    return is_same_cb(default_stream(st, output), arg);
}

static void *cb_open(TRNMcontext *ctx, int *mode, const char *arg, int *)
{
    uintptr_t fct, info;
    if (parse_arg(arg, &fct, &info) != 0) {
        vlsetioerrmsg(ctx, vlrttext(k_badname));
        return nullptr;
    }
    if (refused(ctx, arg))
        return nullptr;
    if (!(*mode & VLF_INIT))
        *mode |= VLF_LINEFLUSH;
    else if (is_current_stream(ctx, (*mode & VLF_WRITE) != 0, arg))
        *mode |= VLF_LINEFLUSH;
    else
        *mode = (*mode & ~VLF_INIT) | VLF_BINARY;
    vlcbhandle *h = (vlcbhandle *)vlstreamalloc(ctx, (int)sizeof(vlcbhandle));
    h->fct = (void *)(uintptr_t)fct;
    h->info = (void *)(uintptr_t)info;
    return h;
}

static int cb_close(TRNMcontext *ctx, void *handle, int)
{
    vlstreamfree(ctx, handle, (int)sizeof(vlcbhandle));
    return 0;
}

/* ---- Transfers ---------------------------------------------------------------------- */

static TRNMmodel *model_of(TRNMcontext *ctx)
{
    const vlstreamhost *h = vlgetstreamhost();
    return (ctx && h && h->ctxmodel) ? h->ctxmodel(ctx) : nullptr;
}

static int cb_read(TRNMcontext *ctx, void *handle, char *buf, int size)
{
    vlcbhandle *h = (vlcbhandle *)handle;
    int n = ((TRNMcbreadfct)h->fct)(model_of(ctx), h->info, buf, size);
    if (n > size) {
        vlsetioerrmsg(ctx, vlrttext(k_toomuch));
        return -1;
    }
    return n;
}

/* The host receives a zero-terminated copy: the bytes handed to a driver
 * may lie in a buffer that has no room after them. */
static int cb_write(TRNMcontext *ctx, void *handle, char *bytes, int count)
{
    if (count <= 0)
        return 1;
    vlcbhandle *h = (vlcbhandle *)handle;
    char local[2 * VLSTREAM_BUFSIZE + 1];
    char *text = (size_t)count < sizeof local ? local : (char *)malloc((size_t)count + 1);
    if (!text) {
        vlsetioerrmsg(ctx, vlrttext("out of memory"));
        return -1;
    }
    memcpy(text, bytes, (size_t)count);
    text[count] = 0;
    ((TRNMcbwritefct)h->fct)(model_of(ctx), h->info, text, count);
    if (text != local)
        free(text);
    return count;
}

/* ---- Initialisations ------------------------------------------------------------------ */

static int count_pending(int n, void **refs)
{
    int k = 0;
    for (int i = 0; i < n; i++)
        k += refs[i] != nullptr;
    return k;
}

static int cb_initto(TRNMcontext *, void *handle, int n, const char **labels,
                     int32_t *types, void **refs)
{
    vlcbhandle *h = (vlcbhandle *)handle;
    TRNMcbinittofct fct = (TRNMcbinittofct)h->fct;
    int remaining = count_pending(n, refs);
    for (int i = 0; i < n && remaining > 0; i++) {
        if (!refs[i])
            continue;
        uint32_t t = (uint32_t)types[i];
        uint32_t st = t & 0x1F000u, code = t & 0xFFFu;
        /* Objects are handed over through a cell that holds them, as
         * scalars of codes 1 to 4 are through their own cell. */
        void *cell = refs[i];
        int through_cell = (st == 0x1000u && code >= 10) || st == 0x2000u ||
                           st == 0x3000u || st == 0x4000u;
        void *loc = through_cell ? (void *)&cell : refs[i];
        /* A string variable is a 4-byte slot: the host reads a whole
         * pointer at the location, so it gets one holding the text. */
        const char *text = nullptr;
        if (st == 0x1000u && code == VLTY_STRING) {
            text = (const char *)vlrefget(refs[i]);
            loc = (void *)&text;
        }
        if (fct(nullptr, h->info, labels[i] ? labels[i] : "", (int)t, loc) != 0)
            return remaining;
        refs[i] = nullptr;
        remaining--;
    }
    return remaining;
}

/* One item: the host is asked, then the tokens still buffered are parsed.
 * 0 filled, -1 failed (reported). */
static int fill_item(vlcbctx *rc, vlcbhandle *h, const char *label, int32_t type,
                     void *ref, const int32_t *types, int32_t *count)
{
    rc->nbread = 0;
    cb_beginitem(rc, (uint32_t)type, ref, types);
    int r = ((TRNMcbinitfromfct)h->fct)(rc, h->info, label, (int)type, ref);
    if (r == 0 && cbflush(rc) > 0) {
        *count = rc->nbread + 1;
        return 0;
    }
    if (!cb_itemdone(rc))
        vlerror(rc->ctx, VLE_READ_ERROR, vlrttext("unexpected end of file"));
    initreaderr(rc->ctx, label, rc->consumed);
    cb_abandon(rc);
    *count = rc->nbread;
    return -1;
}

static int cb_initfrom(TRNMcontext *ctx, void *handle, int n, const char **labels,
                       int32_t *types, void **refs, int32_t *counts)
{
    vlcbhandle *h = (vlcbhandle *)handle;
    vlcbctx rc;
    cb_ctxinit(&rc, ctx);
    int remaining = count_pending(n, refs);
    for (int i = 0; i < n && remaining > 0; i++) {
        if (!refs[i])
            continue;
        const char *label = labels[i] ? labels[i] : "";
        int32_t count = 0;
        int r = fill_item(&rc, h, label, types[i], refs[i], types, &count);
        if (counts)
            counts[i] = count;
        if (r != 0)
            break;
        refs[i] = nullptr;
        remaining--;
    }
    cb_ctxclear(&rc);
    return remaining;
}

/* ---- Operation table ------------------------------------------------------------------- */

vliodriver vldrv_cb_ops[] = {
    {VLDRV_OPEN, (void *)cb_open},         {VLDRV_CLOSE, (void *)cb_close},
    {VLDRV_READ, (void *)cb_read},         {VLDRV_WRITE, (void *)cb_write},
    {VLDRV_INITFROM, (void *)cb_initfrom}, {VLDRV_INITTO, (void *)cb_initto},
    {VLDRV_SYNTAX, (void *)"callback_ptr[/ptr]"}, {0, nullptr}};
