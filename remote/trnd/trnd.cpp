/*
 * trnd: library context, router use, connecting and disconnecting
 * instances and remote command calls.
 *
 * The connection drivers are the jobs module's own (remote_conn.h): a
 * command is split into an argument vector and started without a shell,
 * the launcher login and the wait for "*READY*" are the same code.
 */
#include <errno.h>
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

static const char BUILTIN_SSH[] = "trnmsrv -sshclt %h -p %p -kh %f";

struct trnd_instance {
    trnd_context *context;
    connrec *conn;
    int node;
    trnd_model *models;
    trnd_instance *next;
};

struct trnd_event {
    trnd_model *sender;
    int cls;
    double value;
};

struct trnd_context {
    trnd_instance *instances;
    pthread_mutex_t lock;
    pthread_cond_t wake; /* with the flag below: an auto-reset event */
    int signalled;
    trnd_event *events; /* ring of the event queue */
    unsigned capacity, head, tail;
    const char *sshcmd; /* BUILTIN_SSH or a heap copy */
};

struct trnd_model {
    pthread_mutex_t lock;
    trnd_instance *instance; /* null once orphaned by a disconnect */
    int number, rmtid, evtout, evstream, exitcode, status;
    void *data;
    trnd_model *next;
};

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

/* A standard stream of this process served to an instance: the stream's
 * data is the descriptor number. */
static int sysfd_serve(Router *r, void *data, RouterMessage *msg)
{
    int fd = (int)(intptr_t)data;
    if (msg == ROUTER_CLOSING)
        return 0;
    if (msg->code == 1) {
        removestream(r, msg->kind);
        return replyheader(r, msg, ROUTER_DONE);
    }
    if (msg->code != 0 || fd == 0)
        return replyerror(r, msg, -1, "Incorrect option (syncstream).");
    if (vljobs_writeall(fd, msg->payload, msg->length) != 0)
        return replyerror(r, msg, -1, "Write failed (syncstream).");
    return replyheader(r, msg, ROUTER_DONE);
}

/* Queries addressed to this node, on the router's queue thread. Only the
 * instances this process connected are served, and of the host's files
 * only its standard output and error ("sysfd:1", "sysfd:2"); everything
 * else is refused, so no asker waits for ever. */
static int nodecmd(Router *r, void *, RouterMessage *msg)
{
    if (!msg || msg == ROUTER_CLOSING)
        return 0;
    pthread_mutex_lock(&global_lock);
    int known = 0;
    for (int n : host_nodes)
        known |= n == msg->source;
    pthread_mutex_unlock(&global_lock);
    if (msg->code != 2 || !known)
        return replyerror(r, msg, -1, "not supported");
    std::string texts((const char *)msg->payload, msg->length);
    size_t z = texts.find('\0');
    if (z == std::string::npos)
        return replyerror(r, msg, -1, "Missing parameters");
    long mode = strtol(texts.c_str(), nullptr, 0);
    std::string name = texts.substr(z + 1);
    name = name.c_str();
    distlog(4, r, "Openning <%s> for node %d\n", name.c_str(), msg->source);
    int fd = name == "sysfd:1" ? 1 : name == "sysfd:2" ? 2 : -1;
    if (fd < 0 || !(mode & 0x2))
        return replyerror(r, msg, -1, "Failed to open file.");
    int number = newstream(r, msg->source, sysfd_serve, (void *)(intptr_t)fd);
    if (number <= 0)
        return replyerror(r, msg, -1, "Failed to create the stream.");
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

static int connected(trnd_instance *inst)
{
    return inst && inst->context && inst->node > 0 && inst->conn;
}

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
    if (msg == ROUTER_CLOSING)
        return 0;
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
        pthread_mutex_unlock(&m->lock);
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
        /* Long parameters go through the instance's memory file, which
         * needs the remote files: not available yet. */
        removestream(r, stream);
        m->evstream = 0;
        slotfree(r, slot);
        return 4;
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
    distlog(3, router_now(), "Connecting to <%s>...\n", vljobs_withoutpassword(arg).c_str());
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
    distlog(3, router_now(), "Connecting to <%s>...\n", vljobs_withoutpassword(arg).c_str());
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

/* Unlinks the instance, points its streams away from this process,
 * detaches its node and closes the link. */
static void drop_instance(trnd_instance *inst, int finishing)
{
    trnd_context *ctx = inst->context;
    for (;;) {
        pthread_mutex_lock(&ctx->lock);
        trnd_model *m = inst->models;
        pthread_mutex_unlock(&ctx->lock);
        if (!m)
            break;
        if (finishing && TRNDgetstatus(m) == -1) {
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
        drop_instance(inst, 0);
}

extern "C" void TRNDfinish(trnd_context *ctx)
{
    for (;;) {
        pthread_mutex_lock(&ctx->lock);
        trnd_instance *inst = ctx->instances;
        pthread_mutex_unlock(&ctx->lock);
        if (!inst)
            break;
        drop_instance(inst, 1);
    }
    free(ctx->events);
    pthread_cond_destroy(&ctx->wake);
    pthread_mutex_destroy(&ctx->lock);
    if (ctx->sshcmd != BUILTIN_SSH)
        free((void *)ctx->sshcmd);
    free(ctx);
}
