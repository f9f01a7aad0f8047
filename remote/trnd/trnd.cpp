/*
 * trnd: library context, router use, connecting and disconnecting
 * instances and remote command calls.
 *
 * The connection drivers are the jobs module's own (remote_conn.h): a
 * command is split into an argument vector and started without a shell,
 * the launcher login and the wait for "*READY*" are the same code.
 */
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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
    void *models;
    trnd_instance *next;
};

struct trnd_context {
    trnd_instance *instances;
    pthread_mutex_t lock;
    const char *sshcmd; /* BUILTIN_SSH or a heap copy */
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

/* Queries addressed to this node. Files asked for by instances are not
 * served yet: every query is refused, so no asker waits for ever. */
static int nodecmd(Router *r, void *, RouterMessage *msg)
{
    if (!msg || msg == ROUTER_CLOSING)
        return 0;
    replyerror(r, msg, ROUTER_FAILED, "not supported");
    return 0;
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
    char *buf = (char *)malloc(CALLBUF);
    if (!buf)
        return -1;
    RouterSlot *slot = slotalloc(r, node, CALLBUF, buf);
    if (!slot) {
        free(buf);
        return -1;
    }
    va_list ap;
    va_start(ap, sig);
    const char *s = sig;
    if (*s == '!')
        s++;
    int n = 0;
    for (; *s && n < CALLBUF - 1; s++) {
        int room = CALLBUF - 1 - n, k;
        if (*s == 'i')
            k = snprintf(buf + n, room, "%ld", (long)va_arg(ap, int));
        else if (*s == 'p')
            k = snprintf(buf + n, room, "%#lx", (unsigned long)va_arg(ap, void *));
        else if (*s == 's') {
            const char *t = va_arg(ap, const char *);
            k = snprintf(buf + n, room, "%s", t ? t : "");
        } else
            break;
        if (k < 0 || k >= room)
            break;
        n += k + 1;
        buf[n - 1] = 0;
    }
    va_end(ap);
    int result = -1;
    if (!*s && sendquery(r, slot, ROUTER_KIND_QUERY, code, n, buf) == 0 &&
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

/* The connection text for the trace: the password left out. */
static std::string without_password(const std::string &text)
{
    std::string head = text.substr(0, text.find('|'));
    size_t s1 = head.find('/');
    size_t s2 = s1 == std::string::npos ? s1 : head.find('/', s1 + 1);
    return s2 == std::string::npos ? head : head.substr(0, s2);
}

static connrec *open_tsrv(const std::string &arg, std::string *why)
{
    distlog(3, router_now(), "Connecting to <%s>...\n", without_password(arg).c_str());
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
    c->trace = router_now();
    int rc = vljobs_login(c, context, password, settings, why);
    if (rc == 2)
        *why = "connection lost";
    if (rc != 0 || vljobs_waitready(c, why) != 0) {
        vljobs_freeconn(c);
        return nullptr;
    }
    return c;
}

static connrec *open_tssh(const std::string &tmpl, const std::string &arg, std::string *why)
{
    distlog(3, router_now(), "Connecting to <%s>...\n", without_password(arg).c_str());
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
    c->trace = router_now();
    int rc = vljobs_login(c, context, password, settings, why);
    if (rc == 2)
        *why = "execution error";
    if (rc != 0 || vljobs_waitready(c, why) != 0) {
        vljobs_freeconn(c);
        return nullptr;
    }
    return c;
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
static void drop_instance(trnd_instance *inst)
{
    trnd_context *ctx = inst->context;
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
    pthread_mutex_destroy(&ctx->lock);
    if (ctx->sshcmd != BUILTIN_SSH)
        free((void *)ctx->sshcmd);
    free(ctx);
}
