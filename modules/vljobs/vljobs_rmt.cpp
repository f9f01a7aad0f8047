/*
 * The "rmt" driver: rmt:[n]name is the file name on node n of the job
 * tree (the default node when no number is given, -1 the parent). Opening
 * it asks node n to open the name there (node command 2), which answers
 * with the number of a router stream; every read, write, skip and close is
 * then one message on that stream and its reply. A name on this node is
 * opened here directly.
 *
 * Replies are taken only within the caller's buffer: a read asks for at
 * most that many bytes (a 4-byte count as the request's payload), and the
 * length a peer reports is never believed beyond what the buffer holds.
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "router.h"
#include "vljobs.h"
#include "vlstream.h"

struct rmthandle {
    int node;
    int stream;
    nodefile *local; /* opened on this node */
};

static std::atomic<int> openrmt;

int vljobs_rmtcount(void) { return openrmt.load(); }

/* The node and the name on it. 0, or -1 for a bad number. */
static int parse_name(const char *arg, int *node, std::string *name)
{
    *node = vljobs_defnode;
    const char *p = arg ? arg : "";
    for (;;) {
        if (*p == '[') {
            char *end = nullptr;
            long n = strtol(p + 1, &end, 10);
            if (end == p + 1 || *end != ']' || n < -1 || n > 0xFFF7)
                return -1;
            *node = (int)n;
            p = end + 1;
        }
        while (*p == ' ' || *p == ':')
            p++;
        if (strncmp(p, "rmt:", 4) == 0) {
            p += 4;
            continue;
        }
        break;
    }
    *name = p;
    return 0;
}

/* Resolves the node: 1 local, 0 remote (node set), -1 failure (text set). */
static int resolve(TRNMcontext *ctx, int *node, Router **rp)
{
    Router *r = vljobs_router(0);
    *rp = r;
    if (!r) {
        if (*node == 0)
            return 1;
        vljobs_ni->vlsetioerrmsg(ctx, "instance manager not running");
        return -1;
    }
    if (*node == -1)
        *node = getparentnum(r);
    if (*node == getnodenum(r))
        return 1;
    if (*node < 0) {
        char text[48];
        snprintf(text, sizeof text, "invalid node number %d", *node);
        vljobs_ni->vlsetioerrmsg(ctx, text);
        return -1;
    }
    return 0;
}

/* The reply text of a failed request as the driver's explanation. */
static void explain(TRNMcontext *ctx, RouterSlot *slot, const char *buf, int cap, const char *dflt)
{
    int got = slotresult(vljobs_router(0), slot, nullptr, nullptr);
    if (got > cap)
        got = cap;
    std::string text = got > 0 ? vljobs_peertext(buf, got) : std::string(dflt);
    vljobs_ni->vlsetioerrmsg(ctx, text.c_str());
}

static void *rmt_open(TRNMcontext *ctx, int *mode, const char *arg, int *)
{
    int node;
    std::string name;
    if (parse_name(arg, &node, &name) != 0) {
        vljobs_ni->vlsetioerrmsg(ctx, "invalid node number");
        return nullptr;
    }
    Router *r;
    int where = resolve(ctx, &node, &r);
    if (where < 0)
        return nullptr;
    if (where == 1) {
        const char *why = nullptr;
        nodefile *f = vljobs_openlocal(name.c_str(), *mode, &why);
        if (!f) {
            vljobs_ni->vlsetioerrmsg(ctx, why);
            return nullptr;
        }
        openrmt++;
        return new rmthandle{-1, 0, f};
    }
    int cap = (int)name.size() + 65;
    if (cap < 128)
        cap = 128;
    std::string payload = std::to_string(*mode);
    payload += '\0';
    payload += name;
    payload += '\0';
    std::string buf((size_t)cap, '\0');
    RouterSlot *slot = slotalloc(r, node, cap, &buf[0]);
    if (!slot) {
        vljobs_ni->vlsetioerrmsg(ctx, "out of memory or invalid node");
        return nullptr;
    }
    int status = -1;
    if (sendquery(r, slot, ROUTER_KIND_QUERY, 2, (int)payload.size(), payload.data()) == 0)
        status = vljobs_slotwait(r, slot);
    if (status != ROUTER_DONE) {
        explain(ctx, slot, buf.data(), cap, "open failed");
        slotfree(r, slot);
        return nullptr;
    }
    int got = slotresult(r, slot, nullptr, nullptr);
    std::string text = buf.substr(0, got > 0 && got < cap ? (size_t)got : 0);
    slotfree(r, slot);
    long stream = strtol(text.c_str(), nullptr, 0);
    if (stream <= 0 || stream > 0xFFFF) {
        vljobs_ni->vlsetioerrmsg(ctx, "open failed");
        return nullptr;
    }
    openrmt++;
    return new rmthandle{node, (int)stream, nullptr};
}

/* One message on the handle's stream and its status; the reply goes into
 * buf (cap bytes), *got its length within cap. */
static int ask(rmthandle *h, int code, const void *payload, int length, char *buf, int cap,
               int *got)
{
    Router *r = vljobs_router(0);
    *got = 0;
    if (!r || nodechannel(r, h->node) != 0)
        return ROUTER_UNREACHABLE;
    RouterSlot *slot = slotalloc(r, h->node, cap, buf);
    if (!slot)
        return ROUTER_UNREACHABLE;
    int status = -1;
    if (sendquery(r, slot, h->stream, code, length, payload) == 0)
        status = vljobs_slotwait(r, slot);
    int n = slotresult(r, slot, nullptr, nullptr);
    *got = n < 0 ? 0 : (n > cap ? cap : n);
    slotfree(r, slot);
    return status;
}

static int rmt_close(TRNMcontext *ctx, void *handle, int)
{
    rmthandle *h = (rmthandle *)handle;
    openrmt--;
    if (h->local) {
        vljobs_closelocal(h->local);
        delete h;
        return 0;
    }
    char buf[128];
    int got;
    int status = ask(h, 1, nullptr, 0, buf, sizeof buf, &got);
    delete h;
    if (status == ROUTER_DONE)
        return 0;
    vljobs_ni->vlsetioerrmsg(ctx, status == ROUTER_UNREACHABLE ? "node disconnected"
                                                               : vljobs_peertext(buf, got).c_str());
    return -1;
}

static int rmt_read(TRNMcontext *ctx, void *handle, char *buf, int size)
{
    rmthandle *h = (rmthandle *)handle;
    if (size <= 0)
        return 0;
    if (h->local) {
        ssize_t n;
        do
            n = read(vljobs_localfd(h->local), buf, (size_t)size);
        while (n < 0 && errno == EINTR);
        return n < 0 ? -1 : (int)n;
    }
    int want = size < 2048 ? size : 2048;
    unsigned char count[4] = {(unsigned char)(want >> 24), (unsigned char)(want >> 16),
                              (unsigned char)(want >> 8), (unsigned char)want};
    int got;
    int status = ask(h, 0, count, 4, buf, size, &got);
    if (status == ROUTER_DONE)
        return got;
    vljobs_ni->vlsetioerrmsg(ctx, status == ROUTER_UNREACHABLE ? "node disconnected"
                                                               : vljobs_peertext(buf, got).c_str());
    return -1;
}

static int rmt_write(TRNMcontext *ctx, void *handle, char *bytes, int length)
{
    rmthandle *h = (rmthandle *)handle;
    if (h->local) {
        int fd = vljobs_localfd(h->local);
        for (int done = 0; done < length;) {
            ssize_t n = write(fd, bytes + done, (size_t)(length - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return -1;
            done += (int)n;
        }
        return length;
    }
    for (int done = 0; done < length;) {
        int part = length - done < 2048 ? length - done : 2048;
        char buf[128];
        int got;
        int status = ask(h, 0, bytes + done, part, buf, sizeof buf, &got);
        if (status != ROUTER_DONE) {
            vljobs_ni->vlsetioerrmsg(ctx, status == ROUTER_UNREACHABLE
                                              ? "node disconnected"
                                              : vljobs_peertext(buf, got).c_str());
            return -1;
        }
        done += part;
    }
    return length;
}

static int rmt_skip(TRNMcontext *, void *handle, int count)
{
    rmthandle *h = (rmthandle *)handle;
    if (h->local) {
        if (!vljobs_localdisk(h->local))
            return -2;
        return lseek(vljobs_localfd(h->local), count, SEEK_CUR) < 0 ? -1 : 0;
    }
    unsigned char be[4] = {(unsigned char)((uint32_t)count >> 24), (unsigned char)(count >> 16),
                           (unsigned char)(count >> 8), (unsigned char)count};
    char buf[256];
    int got;
    int status = ask(h, 2, be, 4, buf, sizeof buf, &got);
    if (status == ROUTER_DONE)
        return 0;
    if (got > 16 && memcmp(buf, "Incorrect option", 16) == 0)
        return -2;
    return -1;
}

/* A file query (remove, move) to another node and its answer: 0 when it
 * is done, the number the node answers with otherwise, or noanswer when
 * the node sends no text; 1 when no reply slot is free. */
static int file_query(Router *r, int node, int code, int length, const char *payload,
                      int noanswer)
{
    char buf[128];
    RouterSlot *slot = slotalloc(r, node, sizeof buf, buf);
    if (!slot)
        return 1;
    int status = -1;
    if (sendquery(r, slot, ROUTER_KIND_QUERY, code, length, payload) == 0)
        status = vljobs_slotwait(r, slot);
    int got = slotresult(r, slot, nullptr, nullptr);
    slotfree(r, slot);
    if (status == ROUTER_DONE)
        return 0;
    if (got <= 0)
        return noanswer;
    std::string text = vljobs_peertext(buf, got > (int)sizeof buf ? (int)sizeof buf : got);
    return (int)strtol(text.c_str(), nullptr, 10);
}

static int rmt_delete(TRNMcontext *ctx, const char *arg)
{
    int node;
    std::string name;
    if (parse_name(arg, &node, &name) != 0)
        return 1;
    Router *r;
    int where = resolve(ctx, &node, &r);
    if (where < 0)
        return 1;
    if (where == 1)
        return vljobs_ni->vlfremove(ctx, name.c_str());
    return file_query(r, node, 10, (int)name.size() + 1, name.c_str(), 4);
}

/* A name's driver prefix as the serving node splits it; a "tmp:" name
 * keeps its prefix and has no driver. */
static std::string driver_of(const std::string &name, std::string *rest)
{
    if (!name.empty() && name[0] == ':') {
        *rest = name.substr(1);
        return "";
    }
    size_t colon = name.size() >= 2 ? name.find(':', 2) : std::string::npos;
    std::string drv = colon == std::string::npos ? "" : name.substr(0, colon);
    if (drv.empty() || drv == "tmp") {
        *rest = name;
        return "";
    }
    *rest = name.substr(colon + 1);
    return drv;
}

static int rmt_move(TRNMcontext *ctx, const char *src, const char *dst)
{
    int sn, dn;
    std::string sname, dname;
    Router *r;
    if (parse_name(src, &sn, &sname) != 0 || resolve(ctx, &sn, &r) < 0)
        return 1;
    int where = 0;
    if (parse_name(dst, &dn, &dname) != 0 || (where = resolve(ctx, &dn, &r)) < 0)
        return 2;
    if (sn != dn)
        return -1;
    if (where == 1)
        return vljobs_ni->vlfmove(ctx, sname.c_str(), dname.c_str());
    std::string sarg, darg;
    std::string sdrv = driver_of(sname, &sarg), ddrv = driver_of(dname, &darg);
    if (sdrv != ddrv)
        return -1;
    std::string payload = sdrv;
    payload += '\0';
    payload += sarg;
    payload += '\0';
    payload += darg;
    payload += '\0';
    return file_query(r, dn, 11, (int)payload.size(), payload.data(), 1);
}

int vljobs_rmtgetline(TRNMcontext *ctx, int mode, const char *name, char *buf, int size)
{
    void *h = rmt_open(ctx, &mode, name, nullptr);
    if (!h)
        return -1;
    int n = rmt_read(ctx, h, buf, size);
    rmt_close(ctx, h, mode);
    return n;
}

int vljobs_rmtputfile(TRNMcontext *ctx, int mode, const char *name, const char *data, int length)
{
    void *h = rmt_open(ctx, &mode, name, nullptr);
    if (!h)
        return -1;
    int rc = rmt_write(ctx, h, (char *)data, length) == length ? 0 : -1;
    if (rmt_close(ctx, h, mode) != 0)
        rc = -1;
    return rc;
}

vliodriver vljobs_rmt_ops[] = {
    {VLDRV_OPEN, (void *)rmt_open},     {VLDRV_CLOSE, (void *)rmt_close},
    {VLDRV_READ, (void *)rmt_read},     {VLDRV_WRITE, (void *)rmt_write},
    {VLDRV_SYNTAX, (void *)"[node]filename"},
    {VLDRV_DELETE, (void *)rmt_delete}, {VLDRV_MOVE, (void *)rmt_move},
    {VLDRV_SKIP, (void *)rmt_skip},
    {0, nullptr},
};
