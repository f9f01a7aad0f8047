/*
 * Remote files: a host program reads and writes files, streams and memory
 * files on the machine of a connected instance. The instance opens the
 * file for this node (a query of code 2) and serves it on a router stream;
 * bytes are buffered here in blocks of 2048, so that writes leave in full
 * blocks and reads fetch a block at a time. Each request has a reply slot
 * of its own; one file is used by one thread at a time.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "trnd_int.h"

#define RBLOCK 2048

struct trnd_rfile {
    int mode; /* bit 2: open for writing */
    int node;
    int stream;
    char buffer[RBLOCK]; /* unsent or untaken bytes; also the reply buffer */
    int position;        /* writing: bytes buffered; reading: next to take */
    int fill;            /* reading: valid bytes in the buffer */
    int eof;
};

static int writing(const trnd_rfile *f) { return (f->mode & 2) != 0; }

#define NOSLOT (-100)

/* One query through a slot of its own with reply buffer buf (cap bytes):
 * the reply's status (ROUTER_DONE when acknowledged; ROUTER_UNREACHABLE
 * also when it was not sent), NOSLOT when no slot could be had. *got
 * receives the length of the reply's payload kept in buf. */
static int ask(int node, int kind, int code, int length, const void *payload, void *buf, int cap,
               int *got)
{
    *got = 0;
    Router *r = trnd_router();
    RouterSlot *slot = r ? slotalloc(r, node, cap, buf) : nullptr;
    if (!slot)
        return NOSLOT;
    int st = sendquery(r, slot, kind, code, length, payload) == 0 ? slotwait(r, slot, 0)
                                                                  : ROUTER_UNREACHABLE;
    if (st != ROUTER_UNREACHABLE) {
        int n = slotresult(r, slot, nullptr, nullptr);
        *got = n < 0 ? 0 : n > cap ? cap : n;
    }
    slotfree(r, slot);
    return st;
}

static int request(trnd_rfile *f, int code, int length, const void *payload, void *buf, int cap,
                   int *got)
{
    return ask(f->node, f->stream, code, length, payload, buf, cap, got);
}

/* Sends the bytes as one write request: 0 acknowledged, 1 not, -1 no slot. */
static int sendblock(trnd_rfile *f, const char *data, int n)
{
    char reply[256];
    int got;
    int st = request(f, 0, n, data, reply, sizeof reply, &got);
    return st == ROUTER_DONE ? 0 : st == NOSLOT ? -1 : 1;
}

static void setmsg(char *msg, int size, const char *text, int length)
{
    if (!msg || size < 1)
        return;
    int n = 0;
    while (n < length && n < size - 1 && text[n])
        n++;
    memcpy(msg, text, (size_t)n);
    msg[n] = 0;
}

extern "C" trnd_rfile *TRNDfopen(trnd_instance *inst, const char *name, int mode, char *msg,
                                 int msglen)
{
    if (msg && msglen > 0)
        msg[0] = 0;
    if (!trnd_connected(inst)) {
        setmsg(msg, msglen, "instance not connected", 64);
        return nullptr;
    }
    trnd_rfile *f = (trnd_rfile *)calloc(1, sizeof *f);
    if (!f) {
        setmsg(msg, msglen, "memory error", 64);
        return nullptr;
    }
    /* The mode, then the name cut so that the payload fits the buffer. */
    char payload[RBLOCK];
    int len = snprintf(payload, RBLOCK, "%d", mode) + 1;
    snprintf(payload + len, (size_t)(RBLOCK - len), "%s", name ? name : "");
    payload[RBLOCK - 1] = 0;
    len += (int)strlen(payload + len) + 1;
    int got;
    int st = ask(inst->node, ROUTER_KIND_QUERY, 2, len, payload, f->buffer, RBLOCK, &got);
    if (st == NOSLOT) {
        free(f);
        setmsg(msg, msglen, "memory error or invalid node", 64);
        return nullptr;
    }
    if (st != ROUTER_DONE) {
        setmsg(msg, msglen, f->buffer, got);
        free(f);
        return nullptr;
    }
    f->buffer[got < RBLOCK ? got : RBLOCK - 1] = 0;
    f->mode = mode;
    f->node = inst->node;
    f->stream = (int)strtol(f->buffer, nullptr, 0);
    f->position = f->fill = f->eof = 0;
    return f;
}

extern "C" int TRNDfwrite(trnd_rfile *f, const void *buffer, int size)
{
    if (!writing(f))
        return -1;
    if (size <= 0 || !buffer)
        return 0;
    const char *p = (const char *)buffer;
    if (f->position + size <= RBLOCK) {
        memcpy(f->buffer + f->position, p, (size_t)size);
        f->position += (int)size;
        return size;
    }
    /* Full blocks leave while more bytes follow them; a block that ends
     * exactly with the data stays buffered for the next write or flush. */
    int left = size;
    int room = RBLOCK - f->position;
    memcpy(f->buffer + f->position, p, (size_t)room);
    p += room;
    left -= room;
    f->position = RBLOCK;
    int failed = 0;
    while (!failed) {
        int rc = sendblock(f, f->buffer, RBLOCK);
        if (rc < 0)
            return -1;
        failed = rc != 0;
        f->position = 0;
        int n = left >= RBLOCK ? RBLOCK : left;
        memcpy(f->buffer, p, (size_t)n);
        f->position = (int)n;
        p += n;
        left -= n;
        if (n < RBLOCK || left == 0)
            break;
    }
    return failed ? -1 : size;
}

extern "C" int TRNDfflush(trnd_rfile *f)
{
    if (!writing(f))
        return -1;
    if (f->position == 0)
        return 0;
    int rc = sendblock(f, f->buffer, f->position);
    if (rc < 0)
        return -1;
    f->position = 0; /* dropped also when not acknowledged */
    return rc;
}

/* Fetches the next block from the instance: its length (0 at the end), or
 * -1. */
static int fetch(trnd_rfile *f)
{
    int got;
    if (request(f, 0, 0, nullptr, f->buffer, RBLOCK, &got) != ROUTER_DONE)
        return -1;
    f->fill = got;
    f->position = 0;
    if (got == 0)
        f->eof = 1;
    return got;
}

extern "C" int TRNDfread(trnd_rfile *f, void *buffer, int size)
{
    if (writing(f) || size <= 0 || !buffer)
        return -1;
    if (f->eof)
        return 0;
    if (f->position >= f->fill && fetch(f) <= 0)
        return f->eof ? 0 : -1;
    int n = f->fill - f->position;
    if (n > size)
        n = size;
    memcpy(buffer, f->buffer + f->position, (size_t)n);
    f->position += (int)n;
    return n;
}

/* Skips by reading and dropping, for a stream that cannot skip: 0 (also
 * at the end of the file), or -1. */
static int skip_by_reading(trnd_rfile *f, int count)
{
    char sink[RBLOCK];
    while (count > 0) {
        int n = TRNDfread(f, sink, count > RBLOCK ? RBLOCK : count);
        if (n <= 0)
            return n == 0 ? 0 : -1;
        count -= n;
    }
    return 0;
}

extern "C" int TRNDfskip(trnd_rfile *f, int count)
{
    if (writing(f) || count < 0)
        return -1;
    if (count == 0)
        return 0;
    if (count <= f->fill - f->position) {
        f->position += (int)count;
        return 0;
    }
    count -= f->fill - f->position;
    f->position = f->fill;
    unsigned char be[4] = {(unsigned char)(count >> 24), (unsigned char)(count >> 16),
                           (unsigned char)(count >> 8), (unsigned char)count};
    char reply[256];
    int got;
    int st = request(f, 2, 4, be, reply, sizeof reply, &got);
    if (st == ROUTER_DONE)
        return 0;
    if (st != NOSLOT && st != ROUTER_UNREACHABLE && got > 16 &&
        memcmp(reply, "Incorrect option", 16) == 0)
        return skip_by_reading(f, count);
    return -1;
}

extern "C" int TRNDfclose(trnd_rfile *f)
{
    Router *r = trnd_router();
    int rc = -1;
    if (r && nodechannel(r, f->node) == 0 &&
        (!writing(f) || f->position == 0 || sendblock(f, f->buffer, f->position) == 0)) {
        f->position = 0;
        char reply[256];
        int got;
        rc = request(f, 1, 0, nullptr, reply, sizeof reply, &got) == ROUTER_DONE ? 0 : -1;
    }
    free(f);
    return rc;
}

int trnd_putfile(trnd_instance *inst, const char *name, int mode, const void *data, int size)
{
    trnd_rfile *f = TRNDfopen(inst, name, mode, nullptr, 0);
    if (!f)
        return -1;
    int written = (int)TRNDfwrite(f, data, size);
    int closed = TRNDfclose(f);
    return written > 0 && closed == 0 ? 0 : -1;
}
