/*
 * The "!bim" pseudo-driver: every compiled model file is read (and may be
 * written) through a stream named "!bim:0x<address of a reader record>".
 * The driver opens the record's real file through the stream layer and
 * sits between it and the loader: it keeps the MD5 digest of the bytes
 * that pass, feeds the signed region to the signature module and passes
 * the encrypted region through its cipher.
 *
 * On input a chunk is fed to the digest only when the next chunk is asked
 * for (or at close), so that the loader can still set the digest end and
 * the signed region's end inside the chunk it is reading. The stream layer
 * reuses a buffer's first byte as a marker before a refill; the record
 * keeps that byte of the last chunk.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vlbimsig.h"
#include "vlmsg.h"
#include "vlstate.h"
#include "vlstream.h"

void bimsig_finish_handles(TRNMcontext *ctx, bimreader *rd); /* vlbimsig.cpp */
void bimsig_feed(TRNMcontext *ctx, bimreader *rd, const char *p, int len);

void bimreader_init(bimreader *rd, const char *fname, int siglevel,
                    const char *vtext)
{
    memset(rd, 0, sizeof *rd);
    rd->fname = fname;
    rd->siglevel = siglevel;
    rd->vtext = vtext;
    rd->digestend = rd->signstart = rd->signend = BIM_NOLIMIT;
    rd->decstart = rd->decend = BIM_NOLIMIT;
    vlmd5_init(&rd->md5);
}

/* Records announced by bimstreamname and not yet opened. The stream name
 * carries a raw address, and any stream name can come from a model; the
 * driver opens only an address announced here, so that no name can make
 * it use memory that is not a live record. Each announcement serves one
 * open. */
#define BIM_MAXPENDING 64
static const bimreader *g_pending[BIM_MAXPENDING];

static int take_pending(const bimreader *rd)
{
    int found = 0;
    vl_dblock();
    for (int i = 0; i < BIM_MAXPENDING && !found; i++)
        if (g_pending[i] == rd) {
            g_pending[i] = nullptr;
            found = 1;
        }
    vl_dbunlock();
    return found;
}

static void announce(const bimreader *rd)
{
    vl_dblock();
    int free_slot = -1;
    for (int i = 0; i < BIM_MAXPENDING; i++) {
        if (g_pending[i] == rd) {
            free_slot = -2;
            break;
        }
        if (!g_pending[i] && free_slot == -1)
            free_slot = i;
    }
    if (free_slot >= 0)
        g_pending[free_slot] = rd;
    vl_dbunlock();
}

char *bimstreamname(const bimreader *rd, char *buf, int size)
{
    announce(rd);
    snprintf(buf, (size_t)size, "!bim:%#lx", (unsigned long)(uintptr_t)rd);
    return buf;
}

/* ---- Positions ------------------------------------------------------------- */

static vlstream *pseudo_stream(TRNMcontext *ctx, const bimreader *rd, int out)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    vlstream *s = out ? st->curout : st->curin;
    return (s && s->handle == rd) ? s : nullptr;
}

int32_t bimtell(TRNMcontext *ctx, const bimreader *rd)
{
    vlstream *s = pseudo_stream(ctx, rd, rd->writing);
    if (!s)
        return rd->position;
    if (rd->writing)
        return rd->position + s->position;
    int32_t ahead = s->count - s->position;
    return rd->position - (ahead > 0 ? ahead : 0);
}

/* The part [lo, hi) of the current chunk that falls inside [from, to),
 * as an offset and length into the chunk; 0 when none. */
static int chunk_part(const bimreader *rd, int32_t from, int32_t to, int *offset)
{
    int32_t start = rd->position - rd->chunklen;
    int32_t lo = from > start ? from : start;
    int32_t hi = to < rd->position ? to : rd->position;
    if (hi <= lo)
        return 0;
    *offset = lo - start;
    return hi - lo;
}

/* Feed a span of the last chunk to the digest, with its saved first byte. */
static void digest_span(bimreader *rd, int offset, int len)
{
    if (len <= 0)
        return;
    if (offset == 0) {
        vlmd5_update(&rd->md5, &rd->chunkfirst, 1);
        offset++;
        len--;
    }
    vlmd5_update(&rd->md5, rd->chunk + offset, (size_t)len);
}

static void signature_span(TRNMcontext *ctx, bimreader *rd, int offset, int len)
{
    if (len <= 0)
        return;
    if (offset == 0) {
        bimsig_feed(ctx, rd, &rd->chunkfirst, 1);
        offset++;
        len--;
    }
    if (len > 0)
        bimsig_feed(ctx, rd, rd->chunk + offset, len);
}

/* Feed the last chunk (the digest part, and the signed part with an open
 * signature handle), then forget it. Exported to the extension services. */
void bimdrv_feedchunk(TRNMcontext *ctx, bimreader *rd, int digest)
{
    if (!rd->chunk || rd->chunklen <= 0)
        return;
    int off = 0, n;
    if (rd->sighandle && (n = chunk_part(rd, rd->signstart, rd->signend, &off)) > 0)
        signature_span(ctx, rd, off, n);
    if (digest && (n = chunk_part(rd, 0, rd->digestend, &off)) > 0)
        digest_span(rd, off, n);
    if (digest)
        rd->chunklen = 0;
}

/* ---- Open ---------------------------------------------------------------- */

static bimreader *parse_record(const char *arg)
{
    if (!arg || !*arg)
        return nullptr;
    char *end = nullptr;
    unsigned long v = strtoul(arg, &end, 16);
    if (!end || *end || !v)
        return nullptr;
    bimreader *rd = (bimreader *)(uintptr_t)v;
    return take_pending(rd) ? rd : nullptr;
}

/* Open the real stream from inside our open, as a stream of the same state. */
static vlstream *open_real(TRNMcontext *ctx, int mode, const char *name)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    int locked = st == &vlprocstreams;
    if (locked)
        vl_dblock();
    vlstream *s = nullptr;
    if (st->nesting >= VLMAX_NESTING) {
        vlerror(ctx, VLE_TOO_MANY_FILES);
    } else {
        st->nesting++;
        s = open_stream(ctx, mode, name);
        st->nesting--;
    }
    if (locked)
        vl_dbunlock();
    return s;
}

static void *bimdrv_open(TRNMcontext *ctx, int *mode, const char *arg, int *)
{
    bimreader *rd = parse_record(arg);
    *mode |= VLF_SILENT;
    if (!rd || !rd->fname) {
        vlsetioerrmsg(ctx, vlrttext("invalid file name"));
        return nullptr;
    }
    int realmode = *mode & (VLF_BINARY | VLF_OUTPUT);
    vlstream *s = open_real(ctx, realmode, rd->fname);
    if (!s)
        return nullptr;
    rd->real = s;
    rd->writing = (*mode & VLF_OUTPUT) != 0;
    vlmd5_init(&rd->md5);
    rd->position = 0;
    rd->chunk = nullptr;
    rd->chunklen = 0;
    rd->digestend = rd->signstart = rd->signend = BIM_NOLIMIT;
    rd->decstart = rd->decend = BIM_NOLIMIT;
    return rd;
}

/* ---- Transfers ------------------------------------------------------------ */

static int cipher_transform(TRNMcontext *ctx, bimreader *rd, char *p, int len);

static int bimdrv_read(TRNMcontext *ctx, void *handle, char *buf, int size)
{
    bimreader *rd = (bimreader *)handle;
    bimdrv_feedchunk(ctx, rd, 1);
    if (!rd->real)
        return -1;
    vlstreamstate *st = vlgetstreamstate(ctx);
    vlstream *save = st->curin;
    st->curin = rd->real;
    int r = vlread_bytes(ctx, buf, size);
    st->curin = save;
    if (r <= 0)
        return r;
    rd->chunk = buf;
    rd->chunklen = r;
    rd->position += r;
    if (rd->cipherhandle) {
        int off = 0, n = chunk_part(rd, rd->decstart, rd->decend, &off);
        if (n > 0 && cipher_transform(ctx, rd, buf + off, n) != 0)
            return -1;
    }
    rd->chunkfirst = buf[0];
    return r;
}

/* The part of count bytes at file position start inside [from, to), as an
 * offset into them and a length (0 when none). */
static int span_of(int32_t start, int count, int32_t from, int32_t to, int *off)
{
    int64_t end = (int64_t)start + count;
    int64_t lo = from > start ? from : start, hi = to < end ? to : end;
    *off = (int)(lo - start);
    return hi > lo ? (int)(hi - lo) : 0;
}

static int bimdrv_write(TRNMcontext *ctx, void *handle, char *bytes, int count)
{
    bimreader *rd = (bimreader *)handle;
    if (!rd->real || count < 0)
        return 0;
    if (count == 0)
        return 1;
    vlmd5_update(&rd->md5, bytes, (size_t)count);
    int32_t start = rd->position;
    int off, n = span_of(start, count, rd->signstart, rd->signend, &off);
    if (rd->sighandle && n > 0)
        bimsig_feed(ctx, rd, bytes + off, n);
    n = span_of(start, count, rd->decstart, rd->decend, &off);
    if (rd->cipherhandle && n > 0 && cipher_transform(ctx, rd, bytes + off, n) != 0)
        return 0;
    rd->position += count;
    return write_stream(ctx, rd->real, bytes, count) == 0 ? 1 : 0;
}

/* ---- Close ------------------------------------------------------------------ */

static int close_real(TRNMcontext *ctx, bimreader *rd)
{
    if (!rd->real)
        return 0;
    vlstreamstate *st = vlgetstreamstate(ctx);
    int out = rd->writing;
    vlstream *save = out ? st->curout : st->curin;
    if (out)
        st->curout = rd->real;
    else
        st->curin = rd->real;
    int r = closestream(ctx, out ? VLF_WRITE : 0);
    /* closestream leaves the closed stream's heir current; put back ours
     * unless it was the closed one. */
    if (save != rd->real) {
        if (out)
            st->curout = save;
        else
            st->curin = save;
    }
    rd->real = nullptr;
    return r;
}

static int bimdrv_close(TRNMcontext *ctx, void *handle, int)
{
    bimreader *rd = (bimreader *)handle;
    bimsig_finish_handles(ctx, rd);
    unsigned char d[BIM_DIGEST_SIZE];
    if (rd->writing) {
        bim_digest_finish(&rd->md5, rd->masklen, rd->maskkey, rd->compms, d);
        int w = rd->real ? write_stream(ctx, rd->real, d, BIM_DIGEST_SIZE) : -1;
        int r = close_real(ctx, rd);
        return (w != 0 || r != 0) ? 1 : 0;
    }
    int r = close_real(ctx, rd);
    bimdrv_feedchunk(ctx, rd, 1);
    bim_digest_finish(&rd->md5, rd->masklen, rd->maskkey, rd->compms, d);
    if (memcmp(d, rd->digest, BIM_DIGEST_SIZE) != 0)
        return 1;
    return r != 0 ? 1 : 0;
}

/* ---- Cipher hook ---------------------------------------------------------- */

int bimsig_transform(TRNMcontext *ctx, bimreader *rd, char *p, int len); /* vlbimsig.cpp */

static int cipher_transform(TRNMcontext *ctx, bimreader *rd, char *p, int len)
{
    return bimsig_transform(ctx, rd, p, len);
}

/* ---- Registration --------------------------------------------------------- */

static vliodriver bimdrv_ops[] = {
    {VLDRV_OPEN, (void *)bimdrv_open},
    {VLDRV_CLOSE, (void *)bimdrv_close},
    {VLDRV_READ, (void *)bimdrv_read},
    {VLDRV_WRITE, (void *)bimdrv_write},
    {0, nullptr}};

void vlregbimdriver(void)
{
    vl_dblock();
    vldrvent *e = vlfinddrv(nullptr, "!bim");
    if (!e) {
        static const vldrvdecl list[] = {{"!bim", bimdrv_ops}, {nullptr, nullptr}};
        vlregdrivers(nullptr, nullptr, list);
    }
    vl_dbunlock();
}
