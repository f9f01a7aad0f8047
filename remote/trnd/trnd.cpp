/*
 * trnd: library context, router use, connecting and disconnecting
 * instances and remote command calls.
 *
 * The connection drivers are the jobs module's own (remote_conn.h): a
 * command is split into an argument vector and started without a shell,
 * the launcher login and the wait for "*READY*" are the same code.
 */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <pthread.h>
#include <stdint.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "remote_conn.h"
#include "router.h"
#include "trnd.h"
#include "trnd_int.h"

static const char BUILTIN_SSH[] = "trnmsrv -sshclt %h -p %p -kh %f";

struct fopenpair {
    TRNDfopen_fn cb;
    void *data;
};

/* The process-wide state. */
static pthread_mutex_t global_lock = PTHREAD_MUTEX_INITIALIZER;
static Router *the_router;
static int router_uses;
static fopenpair *fopen_table;
static int fopen_cap;
static int model_counter;

static std::vector<int> host_nodes; /* the nodes this process connected */

static int reply_number(Router *r, RouterMessage *msg, long n)
{
    char text[24];
    int len = snprintf(text, sizeof text, "%ld", n);
    return sendreply(r, msg, ROUTER_DONE, len + 1, text);
}

/* ---- Host files served to instances */

/* A file of this process served to a node: the standard streams (flags
 * 1, 2, 3 in the low bits) or a file opened here (flag 16, closed with the
 * stream); flag 4 appends, flag 8 refuses skipping. */
struct trnd_localfile {
    int flags;
    int fd;
};

/* A file the host's own callback opened. */
typedef long (*hostrw_fn)(void *handle, void *buf, long size);
typedef long (*hostskip_fn)(void *handle, long count);
typedef int (*hostclose_fn)(void *handle);

struct trnd_hostfile {
    void *handle;
    hostrw_fn rw;
    hostskip_fn skip;
    hostclose_fn close;
};

static int localfd(const trnd_localfile *f)
{
    return (f->flags & 3) ? (f->flags & 3) - 1 : f->fd;
}

static void localfile_free(trnd_localfile *f)
{
    if (f->flags & 16)
        close(f->fd);
    free(f);
}

static int localfile_close(Router *r, trnd_localfile *f, RouterMessage *msg)
{
    localfile_free(f);
    removestream(r, msg->kind);
    return replyheader(r, msg, ROUTER_DONE);
}

static int localfile_read(Router *r, void *data, RouterMessage *msg)
{
    trnd_localfile *f = (trnd_localfile *)data;
    if (msg == ROUTER_CLOSING) {
        localfile_free(f);
        return 0;
    }
    if (msg->code == 1)
        return localfile_close(r, f, msg);
    if (msg->code == 2) {
        if ((f->flags & 8) || msg->length != 4)
            return replyerror(r, msg, -1, "Incorrect option (syncstream).");
        const unsigned char *p = msg->payload;
        int32_t count = (int32_t)((uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 |
                                  (uint32_t)p[2] << 8 | p[3]);
        if (count < 0 || lseek(localfd(f), (off_t)count, SEEK_CUR) < 0)
            return replyerror(r, msg, -1, "Read failed (syncstream).");
        return replyheader(r, msg, ROUTER_DONE);
    }
    if (msg->code != 0)
        return replyerror(r, msg, -1, "Incorrect option (syncstream).");
    char buf[2048];
    ssize_t n;
    do
        n = read(localfd(f), buf, sizeof buf);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return replyerror(r, msg, -1, "Read failed (syncstream).");
    return sendreply(r, msg, ROUTER_DONE, (int)n, buf);
}

static int localfile_write(Router *r, void *data, RouterMessage *msg)
{
    trnd_localfile *f = (trnd_localfile *)data;
    if (msg == ROUTER_CLOSING) {
        localfile_free(f);
        return 0;
    }
    if (msg->code == 1)
        return localfile_close(r, f, msg);
    if (msg->code != 0)
        return replyerror(r, msg, -1, "Incorrect option (syncstream).");
    int fd = localfd(f);
    if ((f->flags & 4) && lseek(fd, 0, SEEK_END) < 0)
        return replyerror(r, msg, -1, "Write failed (syncstream).");
    if (vljobs_writeall(fd, msg->payload, msg->length) != 0)
        return replyerror(r, msg, -1, "Write failed (syncstream).");
    return replyheader(r, msg, ROUTER_DONE);
}

static int nothing_to_close(void *) { return 0; }

static int hostfile_close(Router *r, trnd_hostfile *f, RouterMessage *msg)
{
    f->close(f->handle);
    free(f);
    if (msg == ROUTER_CLOSING)
        return 0;
    removestream(r, msg->kind);
    return replyheader(r, msg, ROUTER_DONE);
}

static int hostfile_read(Router *r, void *data, RouterMessage *msg)
{
    trnd_hostfile *f = (trnd_hostfile *)data;
    if (msg == ROUTER_CLOSING || msg->code == 1)
        return hostfile_close(r, f, msg);
    if (msg->code == 2) {
        const unsigned char *p = msg->payload;
        int32_t count = msg->length == 4 ? (int32_t)((uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 |
                                                     (uint32_t)p[2] << 8 | p[3])
                                         : -1;
        long rc = count < 0 || !f->skip ? -2 : f->skip(f->handle, count);
        if (rc == -2) {
            f->skip = nullptr;
            return replyerror(r, msg, -1, "Incorrect option (syncstream).");
        }
        if (rc < 0)
            return replyerror(r, msg, -1, "Read failed (syncstream).");
        return replyheader(r, msg, ROUTER_DONE);
    }
    if (msg->code != 0)
        return replyerror(r, msg, -1, "Incorrect option (syncstream).");
    char buf[2048];
    long n = f->rw(f->handle, buf, sizeof buf);
    if (n < 0 || n > (long)sizeof buf)
        return replyerror(r, msg, -1, "Read failed (syncstream).");
    return sendreply(r, msg, ROUTER_DONE, (int)n, buf);
}

static int hostfile_write(Router *r, void *data, RouterMessage *msg)
{
    trnd_hostfile *f = (trnd_hostfile *)data;
    if (msg == ROUTER_CLOSING || msg->code == 1)
        return hostfile_close(r, f, msg);
    if (msg->code != 0)
        return replyerror(r, msg, -1, "Incorrect option (syncstream).");
    if (f->rw(f->handle, msg->payload, msg->length) != (long)msg->length)
        return replyerror(r, msg, -1, "Write failed (syncstream).");
    return replyheader(r, msg, ROUTER_DONE);
}

/* ---- Which host files a node may open: the working directory and the
 * directories of VORLA_RWPATH, for reading also those of VORLA_ROPATH. The
 * test is made on the path of the opened descriptor, so a link inside an
 * offered directory does not lead outside it. */

static std::string real_of(const char *path)
{
    return conn_realpath(path);
}

static std::string fd_path(int fd)
{
    char link[64], buf[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    buf[n] = '\0';
    return buf[0] == '/' ? std::string(buf) : std::string();
}

static int allowed_path(const std::string &path, int write)
{
    std::vector<std::string> roots;
    roots.push_back(real_of("."));
    conn_add_roots(&roots, "VORLA_RWPATH");
    if (!write)
        conn_add_roots(&roots, "VORLA_ROPATH");
    for (const std::string &root : roots)
        if (conn_inside(root, path))
            return 1;
    return 0;
}

static int allowed_fd(int fd, int write) { return allowed_path(fd_path(fd), write); }

int trnd_admitted(const char *name, int write, std::string *path)
{
    if (!name || !*name)
        return -1;
    std::string full = real_of(name);
    if (full.empty()) {
        /* Not there (yet): its directory must be, the last name plain. */
        std::string n = name;
        size_t slash = n.rfind('/');
        std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : n.substr(0, slash);
        std::string base = slash == std::string::npos ? n : n.substr(slash + 1);
        std::string rdir = real_of(dir.c_str());
        if (rdir.empty() || base.empty() || base == "." || base == "..")
            return -1;
        full = rdir == "/" ? "/" + base : rdir + "/" + base;
    }
    if (!allowed_path(full, write))
        return -1;
    *path = full;
    return 0;
}

/* Opens a plain host file for a node: a descriptor, or -1 when it cannot
 * be opened or lies outside the offered directories. Only regular files
 * are served (a pipe or device would stall the router's threads). A file
 * to write is created only in an offered directory, never through a link;
 * an existing link is followed without creating or truncating, checked,
 * and only then truncated. */
static int open_plain(const std::string &name, long mode)
{
    int write = (mode & 2) != 0;
    int fd = -1;
    if (!write) {
        /* Nothing outside is even opened (a device may act on an open);
         * the descriptor's own check below is the one that counts. */
        if (!allowed_path(real_of(name.c_str()), 0))
            return -1;
        fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } else {
        size_t slash = name.rfind('/');
        std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
        std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
        if (base.empty() || base == "." || base == "..")
            return -1;
        int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0)
            return -1;
        if (!allowed_fd(dfd, 1)) {
            close(dfd);
            return -1;
        }
        int trunc = (mode & 4) ? 0 : O_TRUNC;
        fd = openat(dfd, base.c_str(),
                    O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | trunc, 0666);
        if (fd < 0 && errno == ELOOP) {
            fd = openat(dfd, base.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            struct stat st;
            if (fd >= 0 && (!allowed_fd(fd, 1) || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
                            (trunc && ftruncate(fd, 0) != 0))) {
                close(fd);
                fd = -1;
            }
        }
        if (fd >= 0 && (mode & 256))
            unlinkat(dfd, base.c_str(), 0);
        close(dfd);
    }
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !allowed_fd(fd, write))) {
        close(fd);
        return -1;
    }
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

/* The built-in opener: the standard streams of this process ("sysfd:0"
 * to "sysfd:2") and plain files within the offered directories. Other
 * descriptors of this process are never handed out. */
static int openfornode(Router *r, RouterMessage *msg)
{
    const char *p = (const char *)msg->payload;
    int len = msg->length;
    if (len < 2 || !memchr(p, '\0', (size_t)len - 1))
        return replyerror(r, msg, -1, "Missing parameters");
    long mode = strtol(p, nullptr, 0);
    std::string name(p + strlen(p) + 1, strnlen(p + strlen(p) + 1, (size_t)(len - strlen(p) - 1)));
    distlog(4, r, "Openning <%s> for node %d\n", name.c_str(), msg->source);
    size_t colon = name[0] == ':' ? std::string::npos : name.find(':', 2);
    trnd_localfile f = {0, -1};
    if (colon != std::string::npos) {
        std::string drv = name.substr(0, colon), arg = name.substr(colon + 1);
        if (drv.size() >= 2048 || arg.size() >= 2048)
            return replyerror(r, msg, -1, "Failed to open file.");
        if (drv != "sysfd") {
            char text[2100];
            snprintf(text, sizeof text, "driver `%s' not supported", drv.c_str());
            return replyerror(r, msg, -1, text);
        }
        char *end = nullptr;
        unsigned long n = strtoul(arg.c_str(), &end, 0);
        if (*end || n > 2 || (n == 0) == ((mode & 2) != 0))
            return replyerror(r, msg, -1, "Failed to open file.");
        f.flags = (int)n + 1;
        struct stat st;
        if (n > 0 && (mode & 4) && fstat((int)n, &st) == 0 && S_ISREG(st.st_mode))
            f.flags |= 4;
        if (fstat((int)n, &st) != 0 || !S_ISREG(st.st_mode))
            f.flags |= 8;
    } else {
        if (name.empty() || name.size() >= 2048)
            return replyerror(r, msg, -1, "Failed to open file.");
        f.fd = open_plain(name, mode);
        if (f.fd < 0)
            return replyerror(r, msg, -1, "Failed to open file.");
        f.flags = 16 | ((mode & 2) && (mode & 4) ? 4 : 0);
    }
    trnd_localfile *rec = (trnd_localfile *)malloc(sizeof *rec);
    if (!rec) {
        if (f.flags & 16)
            close(f.fd);
        return replyerror(r, msg, -1, "Failed to open file.");
    }
    *rec = f;
    int number = newstream(r, msg->source, (mode & 2) ? localfile_write : localfile_read, rec);
    if (number <= 0) {
        localfile_free(rec);
        return replyerror(r, msg, -1, "Failed to create the stream.");
    }
    return reply_number(r, msg, number);
}

/* Queries addressed to this node, on the router's queue thread. Only the
 * instances this process connected are served; the host's file-open
 * callback of the instance comes first, the built-in opener after it. */
static int nodecmd(Router *r, void *, RouterMessage *msg)
{
    if (!msg || msg == ROUTER_CLOSING)
        return 0;
    if (msg->code != 2)
        return replyerror(r, msg, -1, "Unknown command.");
    pthread_mutex_lock(&global_lock);
    int known = 0;
    for (int n : host_nodes)
        known |= n == msg->source;
    fopenpair pair = {nullptr, nullptr};
    if (known && msg->source >= 1 && msg->source <= fopen_cap)
        pair = fopen_table[msg->source - 1];
    pthread_mutex_unlock(&global_lock);
    if (!known)
        return replyerror(r, msg, -1, "Failed to open file.");
    if (!pair.cb)
        return openfornode(r, msg);
    std::string texts((const char *)msg->payload, msg->length);
    char *end = nullptr;
    long mode = strtol(texts.c_str(), &end, 0);
    size_t at = (size_t)(end - texts.c_str()) + 1;
    std::string name = at < texts.size() ? std::string(texts.c_str() + at) : std::string();
    void *rw = nullptr, *closefn = nullptr, *skip = nullptr;
    char text[256] = "";
    int h = pair.cb(pair.data, name.c_str(), (int)mode, &rw, &closefn, &skip, text, sizeof text);
    if (h == 0)
        return openfornode(r, msg);
    text[sizeof text - 1] = '\0';
    if (h == -1)
        return replyerror(r, msg, -1, text);
    hostclose_fn cl = closefn ? (hostclose_fn)closefn : nothing_to_close;
    void *handle = (void *)(intptr_t)h;
    if (!rw) {
        cl(handle);
        return replyerror(r, msg, -1, "Failed to open file.");
    }
    trnd_hostfile *f = (trnd_hostfile *)malloc(sizeof *f);
    if (!f) {
        cl(handle);
        return replyerror(r, msg, -1, "Out of memory.");
    }
    *f = trnd_hostfile{handle, (hostrw_fn)rw, (hostskip_fn)skip, cl};
    int number = newstream(r, msg->source, (mode & 2) ? hostfile_write : hostfile_read, f);
    if (number <= 0) {
        cl(handle);
        free(f);
        return replyerror(r, msg, -1, "Failed to create the stream.");
    }
    return reply_number(r, msg, number);
}

/* ---- Trace */

extern "C" void TRNDsetmsglev(int level) { distsetlevel(level); }

extern "C" void TRNDsetmsgcb(void *data, TRNDmsg_fn cb)
{
    distsetcallback((RouterTraceFn)cb, data);
}

/* ---- Context */

extern "C" trnd_context *TRNDinit(void)
{
    trnd_context *ctx = (trnd_context *)calloc(1, sizeof *ctx);
    if (!ctx)
        return nullptr;
    pthread_mutex_init(&ctx->lock, nullptr);
    pthread_cond_init(&ctx->wake, nullptr);
    ctx->sshcmd = BUILTIN_SSH;
    ctx->fsrvport = 2514;
    ctx->fsrvpasses = 1;
    ctx->fsrvdelay = 1000;
    return ctx;
}

/* ---- Router uses */

static int start_locked(void)
{
    if (router_uses > 0 && the_router) {
        router_uses++;
        return 0;
    }
    Router *r = startrouter(nodecmd, nullptr);
    if (!r) {
        distlog(0, nullptr, "Cannot start dispatcher\n");
        return 1;
    }
    the_router = r;
    router_uses = 1;
    return 0;
}

extern "C" int TRNDstart(void)
{
    pthread_mutex_lock(&global_lock);
    int rc = start_locked();
    pthread_mutex_unlock(&global_lock);
    return rc;
}

extern "C" void TRNDshutdown(void)
{
    Router *stop = nullptr;
    pthread_mutex_lock(&global_lock);
    if (router_uses == 1) {
        stop = the_router;
        the_router = nullptr;
        router_uses = 0;
        free(fopen_table);
        fopen_table = nullptr;
        fopen_cap = 0;
        model_counter = 0;
    } else if (router_uses > 1) {
        router_uses--;
    }
    pthread_mutex_unlock(&global_lock);
    /* Never under the global lock: the stop waits for the dispatcher. */
    if (stop)
        stoprouter(stop);
}

static Router *router_now(void)
{
    pthread_mutex_lock(&global_lock);
    Router *r = the_router;
    pthread_mutex_unlock(&global_lock);
    return r;
}

Router *trnd_router(void) { return router_now(); }

extern "C" int TRNDsetkeepalive(trnd_context *, int count, int interval)
{
    Router *r = router_now();
    if (!r)
        return 1; /* no router: nothing to set */
    return postkeepalive(r, count, interval) == 0 ? 0 : 1;
}

extern "C" void TRNDgetkeepalive(trnd_context *, int *count, int *interval)
{
    int c = 2, i = 60;
    Router *r = router_now();
    if (r)
        getkeepalive(r, &c, &i);
    if (count)
        *count = c;
    if (interval)
        *interval = i;
}

extern "C" int TRNDsetsshcmd(trnd_context *ctx, const char *tmpl)
{
    const char *n = BUILTIN_SSH;
    if (tmpl) {
        n = strdup(tmpl);
        if (!n)
            return 1;
    }
    if (ctx->sshcmd != BUILTIN_SSH)
        free((void *)ctx->sshcmd);
    ctx->sshcmd = n;
    return 0;
}

extern "C" const char *TRNDgetsshcmd(trnd_context *ctx) { return ctx->sshcmd; }
extern "C" trnd_context *TRNDgettrnd(trnd_instance *inst) { return inst->context; }

/* ---- Remote command calls */

#define CALLBUF 2048

/* Packs the arguments by the signature ("i" integer, "p" pointer, "s"
 * text, a leading "!" skipped), sends the query and waits for the reply:
 * its number (automatic base), 0 for an empty reply, -1 on any failure. */
int trnd_rmtcall(int code, int node, const char *sig, ...)
{
    Router *r = router_now();
    if (!r)
        return -1;
    char *buf = nullptr;
    RouterSlot *slot = vljobs_callslot(r, node, CALLBUF, &buf);
    if (!slot)
        return -1;
    va_list ap;
    va_start(ap, sig);
    const char *s = sig;
    if (*s == '!')
        s++;
    int n = vljobs_packargs(buf, CALLBUF, s, ap);
    va_end(ap);
    int result = -1;
    if (n >= 0 && sendquery(r, slot, ROUTER_KIND_QUERY, code, n, buf) == 0 &&
        slotwait(r, slot, 0) == ROUTER_DONE) {
        int got = slotresult(r, slot, nullptr, nullptr);
        if (got > CALLBUF - 1)
            got = CALLBUF - 1;
        if (got < 0)
            got = 0;
        buf[got] = 0;
        result = got ? (int)strtol(buf, nullptr, 0) : 0;
    }
    slotfree(r, slot);
    free(buf);
    return result;
}

/* ---- The event queue */

/* On the dispatcher thread. The ring grows by 16 entries when full; the
 * entries from head to the old end move up so that the free part stays
 * between tail and head. */
static void queue_append(trnd_context *ctx, trnd_model *sender, int cls, double value)
{
    pthread_mutex_lock(&ctx->lock);
    unsigned cap = ctx->capacity;
    if (cap == 0 || (ctx->tail + 1) % cap == ctx->head) {
        trnd_event *e = (trnd_event *)realloc(ctx->events, (cap + 16) * sizeof *e);
        if (!e) {
            pthread_mutex_unlock(&ctx->lock);
            return;
        }
        if (ctx->head > ctx->tail) {
            memmove(e + ctx->head + 16, e + ctx->head, (cap - ctx->head) * sizeof *e);
            ctx->head += 16;
        }
        ctx->events = e;
        ctx->capacity = cap + 16;
    }
    ctx->events[ctx->tail] = trnd_event{sender, cls, value};
    ctx->tail = (ctx->tail + 1) % ctx->capacity;
    ctx->signalled = 1;
    pthread_cond_signal(&ctx->wake);
    pthread_mutex_unlock(&ctx->lock);
}

extern "C" int TRNDqueueempty(trnd_context *ctx)
{
    pthread_mutex_lock(&ctx->lock);
    int empty = ctx->head == ctx->tail;
    pthread_mutex_unlock(&ctx->lock);
    return empty;
}

extern "C" int TRNDgetevent(trnd_context *ctx, trnd_model **sender, int *cls, double *value)
{
    pthread_mutex_lock(&ctx->lock);
    int rc = 1;
    if (ctx->head == ctx->tail) {
        *sender = nullptr;
        *cls = -1;
        *value = 0;
    } else {
        trnd_event &e = ctx->events[ctx->head];
        *sender = e.sender;
        *cls = e.cls;
        *value = e.value;
        ctx->head = (ctx->head + 1) % ctx->capacity;
        rc = 0;
    }
    pthread_mutex_unlock(&ctx->lock);
    return rc;
}

extern "C" void TRNDdropevent(trnd_context *ctx)
{
    pthread_mutex_lock(&ctx->lock);
    if (ctx->head != ctx->tail)
        ctx->head = (ctx->head + 1) % ctx->capacity;
    pthread_mutex_unlock(&ctx->lock);
}

extern "C" int TRNDwaitevent(trnd_context *ctx, int seconds)
{
    pthread_mutex_lock(&ctx->lock);
    int rc = 0;
    if (ctx->head != ctx->tail) {
        ctx->signalled = 0;
    } else {
        struct timespec until;
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_sec += seconds;
        while (!ctx->signalled && rc == 0) {
            if (seconds <= 0)
                pthread_cond_wait(&ctx->wake, &ctx->lock);
            else if (pthread_cond_timedwait(&ctx->wake, &ctx->lock, &until) != 0)
                rc = 1;
        }
        if (ctx->signalled) {
            ctx->signalled = 0;
            rc = 0;
        }
    }
    pthread_mutex_unlock(&ctx->lock);
    return rc;
}

extern "C" void TRNDabortwait(trnd_context *ctx)
{
    pthread_mutex_lock(&ctx->lock);
    ctx->signalled = 1;
    pthread_cond_signal(&ctx->wake);
    pthread_mutex_unlock(&ctx->lock);
}

/* ---- Models */

int trnd_connected(const trnd_instance *inst)
{
    return inst && inst->context && inst->node > 0 && inst->conn;
}

static int connected(const trnd_instance *inst) { return trnd_connected(inst); }

static int empty(const char *s) { return !s || !*s; }

extern "C" int TRNDcompmod(trnd_instance *inst, const char *options, const char *src,
                           const char *dst, const char *comment)
{
    if (!connected(inst) || empty(src) || empty(dst))
        return -1;
    return trnd_rmtcall(3, inst->node, "ssss", options, src, dst, comment);
}

extern "C" int TRNDcompmodsec(trnd_instance *inst, const char *options, const char *src,
                              const char *dst, const char *comment, const char *t1,
                              const char *t2, const char *t3)
{
    if (!connected(inst) || empty(src) || empty(dst))
        return -1;
    return trnd_rmtcall(3, inst->node, "sssssss", options, src, dst, comment, t1, t2, t3);
}

extern "C" trnd_model *TRNDloadmodsec(trnd_instance *inst, const char *file, const char *t1,
                                      const char *t2, const char *t3, const char *t4)
{
    if (!connected(inst) || empty(file))
        return nullptr;
    trnd_model *m = (trnd_model *)calloc(1, sizeof *m);
    if (!m)
        return nullptr;
    int id = trnd_rmtcall(4, inst->node, "sssss", file, t1, t2, t3, t4);
    if (id < 0) {
        free(m);
        return nullptr;
    }
    pthread_mutex_init(&m->lock, nullptr);
    m->rmtid = id;
    m->instance = inst;
    pthread_mutex_lock(&inst->context->lock);
    m->next = inst->models;
    inst->models = m;
    pthread_mutex_unlock(&inst->context->lock);
    pthread_mutex_lock(&global_lock);
    m->number = ++model_counter;
    pthread_mutex_unlock(&global_lock);
    return m;
}

extern "C" trnd_model *TRNDloadmod(trnd_instance *inst, const char *file)
{
    return TRNDloadmodsec(inst, file, "", "", "", "");
}

/* Events of a running model, on the dispatcher thread. */
static int evtin(Router *r, void *data, RouterMessage *msg)
{
    trnd_model *m = (trnd_model *)data;
    if (msg == ROUTER_CLOSING) {
        /* The node went with its streams: nothing left to remove. */
        pthread_mutex_lock(&m->lock);
        m->evstream = 0;
        pthread_mutex_unlock(&m->lock);
        return 0;
    }
    double v = vljobs_bedouble(msg);
    if (msg->code == 1) {
        pthread_mutex_lock(&m->lock);
        m->evtout = v > 0 && v < 65536 ? (int)v : (v < 0 ? -1 : 0);
        pthread_mutex_unlock(&m->lock);
    } else {
        pthread_mutex_lock(&m->lock);
        trnd_instance *inst = m->instance;
        if (inst)
            queue_append(inst->context, m, msg->code < 0 ? msg->code + 65536 : msg->code, v);
        pthread_mutex_unlock(&m->lock);
    }
    return replyheader(r, msg, ROUTER_DONE);
}

static void free_model(trnd_model *m)
{
    pthread_mutex_destroy(&m->lock);
    free(m);
}

/* The reply to the run message, or the loss of the node. */
static void runended(Router *r, RouterSlot *slot, void *data, int status)
{
    trnd_model *m = (trnd_model *)data;
    pthread_mutex_lock(&m->lock);
    if (!m->instance) {
        /* Orphaned by a disconnect: the record goes, and its event stream
         * with it first, so that nothing the node still sends on that
         * stream reaches the freed record. */
        int stream = m->evstream;
        pthread_mutex_unlock(&m->lock);
        if (stream > 0)
            removestream(r, stream);
        slotfree(r, slot);
        free_model(m);
        return;
    }
    void *buf = nullptr;
    int cap = 0;
    int got = slotresult(r, slot, &buf, &cap);
    if (got > cap)
        got = cap;
    std::string text = buf && got > 0 ? std::string((const char *)buf, (size_t)got) : "";
    text = text.c_str();
    int st;
    m->exitcode = 0;
    if (status == ROUTER_DONE) {
        m->exitcode = (int)strtol(text.c_str(), nullptr, 0);
        st = 0;
    } else if (status == ROUTER_UNREACHABLE) {
        st = m->evtout == -1 ? -4 : -3;
        if (st == -4 && m->instance->conn)
            m->instance->conn->nowait = 1;
    } else {
        st = !text.empty() && text[0] >= '0' && text[0] <= '9' ? (int)strtol(text.c_str(), nullptr, 0)
                                                                : 11;
    }
    m->status = st;
    queue_append(m->instance->context, m, 1, (double)st);
    int stream = m->evstream;
    m->evstream = 0;
    m->evtout = 0;
    pthread_mutex_unlock(&m->lock);
    if (stream > 0)
        removestream(r, stream);
    slotfree(r, slot);
}

extern "C" int TRNDrunmod(trnd_model *m, const char *parms)
{
    if (m->status < 0 || !m->instance)
        return 1;
    Router *r = router_now();
    RouterSlot *slot = r ? slotalloc(r, m->instance->node, -1, nullptr) : nullptr;
    if (!slot)
        return 2;
    int stream = newstream(r, m->instance->node, evtin, m);
    if (stream < 0) {
        slotfree(r, slot);
        return 3;
    }
    m->evstream = stream;
    setslotcb(r, slot, runended, m);
    std::string payload = std::to_string(m->rmtid) + '\0' + std::to_string(m->number) + '\0' +
                          std::to_string(stream) + '\0';
    std::string p = parms ? parms : "";
    if (payload.size() + p.size() + 1 >= 2048) {
        /* Long parameters go through a memory file of the instance; the
         * run message names it with their length (the NUL counted). */
        char name[64], ref[80];
        snprintf(name, sizeof name, "shmem:!parms-0-%d-%d", m->rmtid, m->number);
        snprintf(ref, sizeof ref, "!parms-0-%d-%d/%d", m->rmtid, m->number, (int)p.size() + 1);
        if (trnd_putfile(m->instance, name, 0x40000043, p.c_str(), (int)p.size() + 1) != 0) {
            removestream(r, stream);
            m->evstream = 0;
            slotfree(r, slot);
            return 4;
        }
        p = ref;
    }
    payload += p + '\0';
    m->exitcode = 0;
    m->evtout = 0;
    m->status = -1;
    return sendquery(r, slot, ROUTER_KIND_QUERY, 6, (int)payload.size(), payload.data());
}

extern "C" void TRNDstoprunmod(trnd_model *m)
{
    if (m->status == -1 && m->instance)
        trnd_rmtcall(7, m->instance->node, "i", m->rmtid);
}

extern "C" void TRNDresetmod(trnd_model *m)
{
    if (connected(m->instance) && m->status != -1 && m->status != -3 && m->status != -4)
        trnd_rmtcall(8, m->instance->node, "i", m->rmtid);
}

/* Takes the model off its instance: unloads it when idle, orphans it
 * when a run is under way (the end of the run frees it). */
static void unlink_model(trnd_model *m)
{
    trnd_instance *inst = m->instance;
    pthread_mutex_lock(&inst->context->lock);
    for (trnd_model **p = &inst->models; *p; p = &(*p)->next)
        if (*p == m) {
            *p = m->next;
            break;
        }
    pthread_mutex_unlock(&inst->context->lock);
    pthread_mutex_lock(&m->lock);
    if (m->status >= 0)
        trnd_rmtcall(5, inst->node, "i", m->rmtid);
    int running = m->status == -1;
    if (running)
        m->instance = nullptr;
    pthread_mutex_unlock(&m->lock);
    if (!running)
        free_model(m);
}

extern "C" int TRNDunloadmod(trnd_model *m)
{
    if (m->status == -1)
        return 1;
    unlink_model(m);
    return 0;
}

extern "C" int TRNDsendevent(trnd_model *m, int cls, double value)
{
    if (cls < 2 || cls > 65535)
        return 1;
    pthread_mutex_lock(&m->lock);
    trnd_instance *inst = m->instance;
    int evtout = m->evtout;
    pthread_mutex_unlock(&m->lock);
    if (!inst || evtout <= 0)
        return 0;
    Router *r = router_now();
    RouterSlot *slot = r ? slotalloc(r, inst->node, 0, nullptr) : nullptr;
    if (!slot)
        return 3;
    unsigned char be[8];
    uint64_t bits;
    memcpy(&bits, &value, 8);
    for (int i = 7; i >= 0; i--, bits >>= 8)
        be[i] = (unsigned char)bits;
    int code = cls >= 32768 ? cls - 65536 : cls;
    int st = sendquery(r, slot, evtout, code, 8, be) == 0 ? slotwait(r, slot, 0) : -1;
    slotfree(r, slot);
    return st == ROUTER_DONE ? 0 : 3;
}

extern "C" int TRNDgetstatus(trnd_model *m)
{
    pthread_mutex_lock(&m->lock);
    int st = m->status;
    pthread_mutex_unlock(&m->lock);
    return st;
}
extern "C" int TRNDgetexitcode(trnd_model *m) { return m->exitcode; }
extern "C" int TRNDgetnumber(trnd_model *m) { return m->number; }
extern "C" int TRNDgetrmtid(trnd_model *m) { return m->rmtid; }
extern "C" trnd_instance *TRNDgetvorla(trnd_model *m) { return m->instance; }
extern "C" void *TRNDgetdata(trnd_model *m) { return m->data; }
extern "C" void TRNDsetdata(trnd_model *m, void *data) { m->data = data; }

/* ---- Connecting */

static void setmsg(char *msg, int size, const std::string &text)
{
    if (!msg || size < 1)
        return;
    size_t n = text.size() < (size_t)(size - 1) ? text.size() : (size_t)(size - 1);
    memcpy(msg, text.data(), n);
    msg[n] = 0;
}

static connrec *open_rcmd(const std::string &arg, std::string *why)
{
    std::string command = arg.empty() ? "*vorla -ra" : arg;
    if (command[0] == '*')
        command.erase(0, 1);
    distlog(3, router_now(), "Connecting to <%s>...\n", command.c_str());
    std::vector<std::string> argv;
    if (vljobs_splitcommand(command.c_str(), &argv) != 0) {
        *why = "invalid command";
        return nullptr;
    }
    connrec *c = new connrec();
    const char *bad = nullptr;
    if (vljobs_spawnargv(argv, c, &bad) != 0) {
        *why = bad ? bad : "execution error";
        delete c;
        return nullptr;
    }
    if (vljobs_waitready(c, why) != 0) {
        vljobs_freeconn(c);
        return nullptr;
    }
    return c;
}

/* The login on an open link and the wait for the ready mark: the
 * connection, or nullptr with *why set (lost for a lost link) and the
 * link freed. */
static connrec *login_ready(connrec *c, const std::string &context, const std::string &password,
                            const std::string &settings, const char *lost, std::string *why)
{
    c->trace = router_now();
    int rc = vljobs_login(c, context, password, settings, why);
    if (rc == 2)
        *why = lost;
    if (rc != 0 || vljobs_waitready(c, why) != 0) {
        vljobs_freeconn(c);
        return nullptr;
    }
    return c;
}

static connrec *open_tsrv(const std::string &arg, std::string *why)
{
    distlog(3, router_now(), "Connecting to <%s>...\n", vljobs_maskpassword(arg).c_str());
    std::string host, port, context, password, settings;
    const char *bad = nullptr;
    if (vljobs_parsetsrv(arg, &host, &port, &context, &password, &settings, &bad) != 0) {
        *why = bad;
        return nullptr;
    }
    int s = vljobs_tcpconnect(host, port, why);
    if (s < 0)
        return nullptr;
    connrec *c = new connrec();
    c->rd = c->wr = s;
    c->socket = 1;
    return login_ready(c, context, password, settings, "connection lost", why);
}

static connrec *open_tssh(const std::string &tmpl, const std::string &arg, std::string *why)
{
    distlog(3, router_now(), "Connecting to <%s>...\n", vljobs_maskpassword(arg).c_str());
    std::string text = arg, port, kh, host, tport, context, password, settings;
    const char *bad = nullptr;
    if (vljobs_sshparens(&text, &port, &kh) != 0 ||
        vljobs_parsetsrv(text, &host, &tport, &context, &password, &settings, &bad) != 0) {
        *why = bad ? bad : "wrong port number";
        return nullptr;
    }
    if (port.empty())
        port = "2515";
    if (kh.empty())
        kh = "-";
    if (!vljobs_plainhost(host)) {
        *why = "host not found";
        return nullptr;
    }
    /* The ssh client reads the known-hosts file: only one that the
     * host's path restrictions admit for reading, as the jobs module
     * checks it, passed on by its absolute name ("-" is none). */
    std::string khpath;
    if (kh != "-" && trnd_admitted(kh.c_str(), 0, &khpath) != 0) {
        *why = "access to `" + kh + "' denied";
        return nullptr;
    }
    if (kh != "-")
        kh = khpath;
    std::vector<std::string> argv = vljobs_sshargv(tmpl, host, port, kh);
    connrec *c = new connrec();
    if (argv.empty() || vljobs_spawnargv(argv, c, &bad) != 0) {
        *why = "execution error";
        delete c;
        return nullptr;
    }
    return login_ready(c, context, password, settings, "execution error", why);
}

static void store_fopen(int node, TRNDfopen_fn cb, void *data)
{
    pthread_mutex_lock(&global_lock);
    if (node > fopen_cap && cb) {
        int cap = (node + 7) / 8 * 8;
        fopenpair *t = (fopenpair *)realloc(fopen_table, cap * sizeof *t);
        if (t) {
            memset(t + fopen_cap, 0, (cap - fopen_cap) * sizeof *t);
            fopen_table = t;
            fopen_cap = cap;
        }
    }
    if (node >= 1 && node <= fopen_cap) {
        fopen_table[node - 1].cb = cb;
        fopen_table[node - 1].data = data;
    }
    pthread_mutex_unlock(&global_lock);
}

extern "C" trnd_instance *TRNDconnect(trnd_context *ctx, const char *conn, TRNDfopen_fn fopen_cb,
                                      void *fopen_data, char *msg, int msglen)
{
    if (msg && msglen >= 1)
        msg[0] = 0;
    trnd_instance *inst = (trnd_instance *)calloc(1, sizeof *inst);
    if (!inst) {
        setmsg(msg, msglen, "memory error");
        return nullptr;
    }
    if (TRNDstart() != 0) {
        setmsg(msg, msglen, "failed to start dispatcher");
        free(inst);
        return nullptr;
    }
    std::string text = conn ? conn : "", why;
    connrec *c = nullptr;
    if (text.empty() || text.compare(0, 5, "rcmd:") == 0)
        c = open_rcmd(text.empty() ? "" : text.substr(5), &why);
    else if (text.compare(0, 5, "tsrv:") == 0)
        c = open_tsrv(text.substr(5), &why);
    else if (text.compare(0, 5, "tssh:") == 0)
        c = open_tssh(ctx->sshcmd, text.substr(5), &why);
    else if (text.find(':') == std::string::npos)
        c = open_tsrv(text, &why);
    else
        why = "invalid connection string";
    Router *r = router_now();
    if (c) {
        distlog(3, r, "Connection %p established: %s", (void *)c,
                c->banner.empty() ? "?" : c->banner.c_str());
        int node = attachnode(r, c->rd, c->wr, c->socket ? ROUTER_SOCKET : 0);
        if (node < 1) {
            why = "failed to attach new node";
            distlog(3, r, "Closing connection %p\n", (void *)c);
            vljobs_freeconn(c);
            c = nullptr;
        } else {
            c->attached = 1;
            inst->node = node;
            pthread_mutex_lock(&global_lock);
            host_nodes.push_back(node);
            pthread_mutex_unlock(&global_lock);
        }
    }
    if (!c) {
        setmsg(msg, msglen, why);
        free(inst);
        TRNDshutdown();
        return nullptr;
    }
    inst->context = ctx;
    inst->conn = c;
    pthread_mutex_lock(&ctx->lock);
    inst->next = ctx->instances;
    ctx->instances = inst;
    pthread_mutex_unlock(&ctx->lock);
    store_fopen(inst->node, fopen_cb, fopen_data);
    trnd_rmtcall(1, inst->node, "isss", 0, "null:", "16/rmt:[0]sysfd:1", "rmt:[0]sysfd:2");
    return inst;
}

/* ---- Instances */

extern "C" int TRNDconnected(trnd_instance *inst)
{
    Router *r = router_now();
    return inst && inst->conn && r && nodechannel(r, inst->node) == 0;
}

extern "C" int TRNDinstid(trnd_instance *inst) { return inst->node; }

extern "C" const char *TRNDbanner(trnd_instance *inst)
{
    return inst && inst->conn ? inst->conn->banner.c_str() : "";
}

/* Asks the instance's running models to stop (about 30 s at most each),
 * unlinks the instance, points its streams away from this process,
 * detaches its node and closes the link. */
static void drop_instance(trnd_instance *inst)
{
    trnd_context *ctx = inst->context;
    for (;;) {
        pthread_mutex_lock(&ctx->lock);
        trnd_model *m = inst->models;
        pthread_mutex_unlock(&ctx->lock);
        if (!m)
            break;
        if (TRNDgetstatus(m) == -1) {
            /* A run is asked to stop, about 30 s at most. */
            TRNDstoprunmod(m);
            usleep(300000);
            for (int k = 0; k < 20 && TRNDgetstatus(m) == -1; k++) {
                TRNDstoprunmod(m);
                usleep(1500000);
            }
        }
        unlink_model(m);
    }
    pthread_mutex_lock(&ctx->lock);
    for (trnd_instance **p = &ctx->instances; *p; p = &(*p)->next)
        if (*p == inst) {
            *p = inst->next;
            break;
        }
    pthread_mutex_unlock(&ctx->lock);
    pthread_mutex_lock(&global_lock);
    if (inst->node >= 1 && inst->node <= fopen_cap)
        fopen_table[inst->node - 1] = fopenpair{nullptr, nullptr};
    for (size_t k = 0; k < host_nodes.size(); k++)
        if (host_nodes[k] == inst->node) {
            host_nodes.erase(host_nodes.begin() + k);
            break;
        }
    pthread_mutex_unlock(&global_lock);
    Router *r = router_now();
    if (r && nodechannel(r, inst->node) == 0)
        trnd_rmtcall(1, inst->node, "isss", 0, "null:", "null:", "sysfd:2");
    if (r)
        detachbranch(r, inst->node);
    distlog(3, r, "Closing connection %p\n", (void *)inst->conn);
    vljobs_freeconn(inst->conn);
    free(inst);
}

extern "C" void TRNDdisconnect(trnd_instance *inst)
{
    if (inst)
        drop_instance(inst);
}

extern "C" void TRNDfinish(trnd_context *ctx)
{
    for (;;) {
        pthread_mutex_lock(&ctx->lock);
        trnd_instance *inst = ctx->instances;
        pthread_mutex_unlock(&ctx->lock);
        if (!inst)
            break;
        drop_instance(inst);
    }
    free(ctx->events);
    pthread_cond_destroy(&ctx->wake);
    pthread_mutex_destroy(&ctx->lock);
    if (ctx->sshcmd != BUILTIN_SSH)
        free((void *)ctx->sshcmd);
    free(ctx);
}

/* ---- Settings of an instance or of one of its models */

/* The node and remote target of a settings call: 0, or -1 when the
 * instance is missing or not connected or the model is lost, detached or
 * (when running counts) running. */
static int settings_target(trnd_instance *inst, trnd_model *m, int refuse_running, int *node,
                           int *target)
{
    *target = 0;
    if (m) {
        pthread_mutex_lock(&m->lock);
        inst = m->instance;
        int st = m->status;
        *target = m->rmtid;
        pthread_mutex_unlock(&m->lock);
        if (st == -3 || st == -4 || (refuse_running && st == -1))
            return -1;
    }
    if (!inst || !TRNDconnected(inst))
        return -1;
    *node = inst->node;
    return 0;
}

extern "C" int TRNDsetdefstream(trnd_instance *inst, trnd_model *m, int selector, const char *name)
{
    int node, target;
    if (settings_target(inst, m, 1, &node, &target) != 0)
        return -1;
    std::string text = name ? name : "";
    if (!text.empty() && (selector & ~(2 | 8)) != 0)
        text = std::to_string(selector) + "/" + text;
    const char *s[3] = {"*", "*", "*"};
    s[(selector & 8) ? 2 : (selector & 2) ? 1 : 0] = text.c_str();
    return trnd_rmtcall(1, node, "isss", target, s[0], s[1], s[2]);
}

extern "C" int TRNDsetcontrol(trnd_instance *inst, trnd_model *m, const char *name,
                              const char *value)
{
    int node, target;
    if (settings_target(inst, m, 0, &node, &target) != 0)
        return -1;
    return trnd_rmtcall(12, node, "iss", target, name ? name : "", value ? value : "");
}

/* What the instance tells of its system: the items of the bit set (its
 * absolute value), an empty text when the query fails; null only for a
 * bad argument, an unconnected instance or no slot. */
extern "C" char *TRNDsysinfo(trnd_instance *inst, int items, char *buf, int size)
{
    if (!inst || !buf || size < 1 || !TRNDconnected(inst))
        return nullptr;
    Router *r = router_now();
    char reply[512];
    RouterSlot *slot = r ? slotalloc(r, inst->node, sizeof reply, reply) : nullptr;
    if (!slot)
        return nullptr;
    char text[24];
    long set = items < 0 ? -(long)items : (long)items;
    int len = snprintf(text, sizeof text, "%ld", set) + 1;
    buf[0] = '\0';
    if (sendquery(r, slot, ROUTER_KIND_QUERY, 9, len, text) == 0 &&
        slotwait(r, slot, 0) == ROUTER_DONE) {
        int got = slotresult(r, slot, nullptr, nullptr);
        if (got > (int)sizeof reply)
            got = (int)sizeof reply;
        int n = 0;
        while (n < got && n < size - 1 && reply[n])
            n++;
        memcpy(buf, reply, (size_t)n);
        buf[n] = '\0';
    }
    slotfree(r, slot);
    return buf;
}
