/*
 * Starting and stopping the embedded server, its listener thread and its
 * connection threads. The listener only accepts: every connection goes to
 * a queue served by the connection threads, each of which reads one
 * request within its deadlines (the head within a total deadline counted
 * from the accept), so a client that sends half a request, or its headers
 * a line at a time, holds one thread until its deadline and delays nobody
 * else. When every thread is busy and a connection waits, one more thread
 * is started, up to VLHTTP_MAXTHREADS; threads beyond VLHTTP_WORKERS end
 * after VLHTTP_THREADIDLE_S without work. A connection that finds the
 * queue full is answered 503 at once. Stopping wakes every wait through
 * the stop pipe, joins the threads and answers the requests still waiting
 * for the model with 410.
 */
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <list>
#include <system_error>

#include "vlhttp.h"

extern char **environ;

struct pending_conn {
    int fd;
    bool tls;
    int64_t accepted; /* when, for the deadlines of the head */
    char from[16];
};

/* A connection thread; done once it has left its loop for good. */
struct worker_slot {
    std::thread t;
    bool done = false;
};

struct vlhttp_server {
    vlhttp_ctx *c;
    int plainfd = -1, tlsfd = -1;
    int stoppipe[2] = {-1, -1};
    std::thread listener;
    std::mutex qlock; /* guards the fields below */
    std::condition_variable qcond;
    std::list<worker_slot> workers;
    int alive = 0; /* threads in their loop */
    int idle = 0;  /* of them, waiting for a connection */
    int ndone = 0; /* threads that ended, not joined yet */
    std::deque<pending_conn> queue;
    bool stopping = false;
    vldso *ssldso = nullptr;
};

/* ---- TLS module */

typedef void *(*ssl_newsrv)(TRNMcontext *ctx, int cltauth, char *err, int size);
typedef void *(*ssl_accept)(void *srvctx, int sock, char *err, int size, int64_t deadline);
typedef void (*ssl_free)(void *obj);
typedef void (*ssl_cleanup)(void *obj, int zero);

static void ssl_thread_cleanup(void *obj)
{
    if (vlhttp_ssltab && vlhttp_ssltab[9])
        ((ssl_cleanup)vlhttp_ssltab[9])(obj, 0);
}

static void release_tls(void *srvtls)
{
    if (!srvtls || !vlhttp_ssltab)
        return;
    ((ssl_free)vlhttp_ssltab[4])(srvtls);
    ssl_thread_cleanup(nullptr);
    vlhttp_ni->vlclosedso_locked("vlssl");
}

/* Opens the TLS module and makes a server context: 0, or 11 after the
 * message. */
static int open_tls(TRNMcontext *ctx, vlhttp_ctx *c, void **srvtls)
{
    void *table = nullptr;
    vldso *d = vlhttp_ni->vlopendso_locked(ctx, "vlssl", &table);
    uintptr_t version = 0; /* module properties are words of the pointer's width */
    if (d && (vlhttp_ni->TRNMgetdsoprop(d, 2, &version) != 0 || version < 1003000 || !table)) {
        vlhttp_ni->vlclosedso_locked("vlssl");
        d = nullptr;
    }
    if (!d) {
        vlhttp_msg(ctx, HTTPMSG_FAILED_TO_LOAD);
        return TRNM_RT_ERROR;
    }
    vlhttp_ssltab = (void **)table;
    char err[1024] = "";
    *srvtls = ((ssl_newsrv)vlhttp_ssltab[1])(ctx, (c->srvconfig & HTTP_CLTAUTH) ? 1 : 0, err,
                                             (int)sizeof err);
    if (!*srvtls) {
        vlhttp_msg(ctx, HTTPMSG_FAILED_TO_INITIALISE, err);
        ssl_thread_cleanup(nullptr);
        vlhttp_ni->vlclosedso_locked("vlssl");
        return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

/* ---- Sockets */

static int open_listener(uint32_t addr, int port, int *bound)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        vlhttp_trace("I cannot create socket (%s)\n", strerror(errno));
        return -1;
    }
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    sa.sin_port = htons((uint16_t)(port > 0 ? port : 0));
    socklen_t len = sizeof sa;
    /* a burst of connections waits in the system's queue while the
     * listener starts their threads, instead of being dropped (a dropped
     * connection tries again only after a second) */
    if (bind(fd, (struct sockaddr *)&sa, sizeof sa) != 0 || listen(fd, SOMAXCONN) != 0 ||
        getsockname(fd, (struct sockaddr *)&sa, &len) != 0) {
        vlhttp_trace("I cannot bind socket (%s)\n", strerror(errno));
        close(fd);
        return -1;
    }
    *bound = ntohs(sa.sin_port);
    return fd;
}

/* ---- Connection threads */

static void serve_one(vlhttp_server *s, const pending_conn &p)
{
    vlhttp_ctx *c = s->c;
    if (c->debug >= 1)
        vlhttp_trace("Connection from %s.\n", p.from);
    int64_t first = p.accepted + VLHTTP_FIRSTBYTE_S - vlhttp_now();
    if (vlhttp_waitdata(p.fd, s->stoppipe[0], first > 0 ? (int)first * 1000 : 0) != 1) {
        close(p.fd);
        return;
    }
    int64_t head = p.accepted + VLHTTP_HEADER_S;
    if (!p.tls) {
        vlhttp_parsereq(c, s->stoppipe[0], (void *)(intptr_t)p.fd, &vlhttp_plainops, p.from, head);
        return;
    }
    char err[8192] = "";
    void *session =
        ((ssl_accept)vlhttp_ssltab[2])(c->srvtls, p.fd, err, (int)sizeof err, head);
    if (!session) {
        if (c->debug >= 1)
            vlhttp_trace("SSL accept failed: %s\n", err);
        close(p.fd);
        return;
    }
    if (c->debug >= 1 && vlhttp_ssltab[3])
        vlhttp_trace("SSL cipher: %s\n", ((const char *(*)(void *))vlhttp_ssltab[3])(session));
    vlhttp_parsereq(c, s->stoppipe[0], session, &vlhttp_tlsops, p.from, head);
}

static void worker(vlhttp_server *s, worker_slot *self)
{
    std::unique_lock<std::mutex> g(s->qlock);
    for (;;) {
        s->idle++;
        bool work = s->qcond.wait_for(g, std::chrono::seconds(VLHTTP_THREADIDLE_S),
                                      [s] { return s->stopping || !s->queue.empty(); });
        s->idle--;
        if (s->stopping || (!work && s->alive > VLHTTP_WORKERS))
            break;
        if (!work)
            continue;
        pending_conn p = s->queue.front();
        s->queue.pop_front();
        g.unlock();
        serve_one(s, p);
        g.lock();
    }
    s->alive--;
    g.unlock();
    if (s->c->srvtls)
        ssl_thread_cleanup(s->c->srvtls);
    g.lock();
    self->done = true; /* the thread touches nothing of the server after this */
    s->ndone++;
}

/* Joins the threads that ended; under qlock. They are past their last use
 * of the lock, so the joins do not wait. */
static void reap_workers(vlhttp_server *s)
{
    for (auto it = s->workers.begin(); s->ndone > 0 && it != s->workers.end();) {
        if (it->done) {
            it->t.join();
            it = s->workers.erase(it);
            s->ndone--;
        } else {
            ++it;
        }
    }
}

/* Starts a connection thread; under qlock. False when none could be
 * started. */
static bool add_worker(vlhttp_server *s)
{
    s->workers.emplace_back();
    worker_slot *slot = &s->workers.back();
    try {
        slot->t = std::thread(worker, s, slot);
    } catch (const std::system_error &) {
        s->workers.pop_back();
        return false;
    }
    s->alive++;
    return true;
}

/* ---- The listener */

static void busy(int fd)
{
    static const char text[] = "HTTP/1.1 503 Service Unavailable\nServer: Vorla\n"
                               "Content-Length: 0\nConnection: close\n\n";
    send(fd, text, sizeof text - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    close(fd);
}

static void accept_one(vlhttp_server *s, int lfd, bool tls)
{
    struct sockaddr_in sa = {};
    socklen_t len = sizeof sa;
    int fd = accept4(lfd, (struct sockaddr *)&sa, &len, SOCK_CLOEXEC);
    if (fd < 0) {
        if (s->c->debug > 0)
            vlhttp_trace("Accept failed (%s)\n", strerror(errno));
        return;
    }
    pending_conn p;
    p.fd = fd;
    p.tls = tls;
    p.accepted = vlhttp_now();
    inet_ntop(AF_INET, &sa.sin_addr, p.from, sizeof p.from);
    {
        std::lock_guard<std::mutex> g(s->qlock);
        reap_workers(s);
        if (s->queue.size() < VLHTTP_QUEUE) {
            s->queue.push_back(p);
            /* a connection no idle thread will take gets a thread of its
             * own, so that slow clients do not keep it waiting */
            if ((int)s->queue.size() > s->idle && s->alive < VLHTTP_MAXTHREADS)
                add_worker(s);
            s->qcond.notify_one();
            return;
        }
    }
    if (tls)
        close(fd);
    else
        busy(fd);
}

static void listener(vlhttp_server *s)
{
    for (;;) {
        struct pollfd p[3] = {{s->stoppipe[0], POLLIN, 0}, {s->plainfd, POLLIN, 0},
                              {s->tlsfd, POLLIN, 0}};
        int r = poll(p, 3, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            vlhttp_trace("Select failed (%s)\n", strerror(errno));
            break;
        }
        if (p[0].revents)
            break;
        if (p[1].revents)
            accept_one(s, s->plainfd, false);
        if (p[2].revents)
            accept_one(s, s->tlsfd, true);
    }
    if (s->c->srvtls)
        ssl_thread_cleanup(s->c->srvtls);
}

/* ---- Start */

static void start_browser(vlhttp_ctx *c)
{
    if (c->browser.empty())
        return;
    std::string url = "http://127.0.0.1:" + std::to_string(c->port);
    std::vector<char *> argv;
    argv.push_back((char *)c->browser.c_str());
    if (c->browser.find("firefox") != std::string::npos)
        argv.push_back((char *)"-new-window");
    argv.push_back((char *)url.c_str());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    pid_t pid;
    if (posix_spawn(&pid, c->browser.c_str(), nullptr, &attr, argv.data(), environ) != 0)
        vlhttp_trace("Failed to start browser\n");
    posix_spawnattr_destroy(&attr);
}

/* The server directory as a real path with one trailing '/': 0, or 11
 * after the message. */
static int server_dir(TRNMcontext *ctx, const char *dir, std::string *out)
{
    char norm[1023];
    char real[PATH_MAX];
    struct stat st;
    if (vlhttp_ni->vlpathcheck(ctx, dir, norm, (int)sizeof norm, 0) != 0 || !realpath(norm, real) ||
        stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
        vlhttp_msg(ctx, HTTPMSG_ACCESS_TO_SERVER);
        return TRNM_RT_ERROR;
    }
    *out = real;
    if (out->back() != '/')
        *out += '/';
    return TRNM_RT_OK;
}

static void close_fd(int *fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

static void free_server(vlhttp_server *s)
{
    close_fd(&s->plainfd);
    close_fd(&s->tlsfd);
    close_fd(&s->stoppipe[0]);
    close_fd(&s->stoppipe[1]);
    delete s;
}

/* Opens the sockets and starts the threads: 0, or 13. */
static int run_server(vlhttp_ctx *c)
{
    vlhttp_server *s = new vlhttp_server;
    s->c = c;
    bool ok = pipe2(s->stoppipe, O_CLOEXEC) == 0;
    if (ok && !(c->srvconfig & HTTP_SSLONLY))
        ok = (s->plainfd = open_listener(c->listenaddr, c->defport, &c->port)) >= 0;
    if (ok && (c->srvconfig & (HTTP_SSL | HTTP_SSLONLY))) {
        if (!c->srvtls) {
            vlhttp_trace("Internal error: missing SSL context!\n");
            ok = false;
        } else {
            ok = (s->tlsfd = open_listener(c->slistenaddr, c->sdefport, &c->sport)) >= 0;
        }
    }
    if (!ok) {
        free_server(s);
        return 13;
    }
    if (c->debug > 0) {
        if (s->plainfd >= 0)
            vlhttp_trace("Listening on TCP port %d.\n", c->port);
        if (s->tlsfd >= 0)
            vlhttp_trace("Listening on TCP port %d (SSL).\n", c->sport);
    }
    {
        std::lock_guard<std::mutex> g(s->qlock);
        for (int i = 0; i < VLHTTP_WORKERS; i++)
            add_worker(s);
    }
    s->listener = std::thread(listener, s);
    c->srv = s;
    return 0;
}

static int start_common(TRNMcontext *ctx, vlhttp_ctx *c, const char *dir, const char *prefix)
{
    if (vlhttp_restricted) {
        vlhttp_msg(ctx, HTTPMSG_OPERATION_DISABLED_BY);
        return TRNM_RT_ERROR;
    }
    std::string srvdir;
    bool hasdir = dir && *dir;
    if (hasdir && server_dir(ctx, dir, &srvdir) != 0)
        return TRNM_RT_ERROR;
    {
        std::lock_guard<std::mutex> g(c->lock);
        if (c->srvstate != 0)
            return TRNM_RT_OK;
    }
    void *srvtls = nullptr;
    if ((c->srvconfig & (HTTP_SSL | HTTP_SSLONLY)) && open_tls(ctx, c, &srvtls) != 0)
        return TRNM_RT_ERROR;
    std::unique_lock<std::mutex> g(c->lock);
    c->srvdir = srvdir;
    c->hasdir = hasdir;
    c->srvprefix = hasdir && prefix ? prefix : "";
    c->hasprefix = !c->srvprefix.empty();
    c->srvtls = srvtls;
    c->port = c->sport = 0;
    int rc = run_server(c);
    c->srvstate = rc == 0 ? 1 : 0;
    c->changed.notify_all();
    g.unlock();
    if (rc != 0) {
        release_tls(srvtls);
        c->srvtls = nullptr;
        c->srvdir.clear();
        c->hasdir = c->hasprefix = false;
        return rc;
    }
    if (c->startwb)
        start_browser(c);
    return TRNM_RT_OK;
}

int vlhttp_startsrv0(TRNMcontext *ctx, void *libctx)
{
    return start_common(ctx, (vlhttp_ctx *)libctx, nullptr, nullptr);
}

int vlhttp_startsrv(TRNMcontext *ctx, void *libctx)
{
    const char *dir = TRNM_POP_STRING(ctx);
    const char *prefix = TRNM_POP_STRING(ctx);
    return start_common(ctx, (vlhttp_ctx *)libctx, dir, prefix);
}

/* ---- Stop */

static void finish_pending(vlhttp_ctx *c)
{
    std::vector<int> numbers;
    {
        std::lock_guard<std::mutex> g(c->lock);
        for (size_t i = 0; i < c->reqs.size(); i++)
            if (c->reqs[i].status != 0)
                numbers.push_back((int)i);
    }
    for (int n : numbers) {
        vlhttp_req r;
        {
            std::lock_guard<std::mutex> g(c->lock);
            r.handle = c->reqs[(size_t)n].handle;
            r.ops = c->reqs[(size_t)n].ops;
            r.method = c->reqs[(size_t)n].method;
        }
        vlhttp_srverror(r.handle, r.ops, 410, "Server terminating", nullptr, r.method == 5);
        vlhttp_closereq(c, n);
    }
}

void vlhttp_stopsrv(TRNMcontext *, vlhttp_ctx *c)
{
    vlhttp_server *s;
    {
        std::lock_guard<std::mutex> g(c->lock);
        if (c->srvstate == 0 || !c->srv)
            return;
        s = c->srv;
    }
    {
        std::lock_guard<std::mutex> g(s->qlock);
        s->stopping = true;
        s->qcond.notify_all();
    }
    char one = 1;
    (void)!write(s->stoppipe[1], &one, 1);
    s->listener.join();
    /* the listener has ended: nobody adds threads any more */
    for (worker_slot &w : s->workers)
        w.t.join();
    for (const pending_conn &p : s->queue)
        close(p.fd);
    close_fd(&s->plainfd);
    close_fd(&s->tlsfd);
    finish_pending(c);
    if (c->debug > 0)
        vlhttp_trace("Server terminating.\n");
    release_tls(c->srvtls);
    std::lock_guard<std::mutex> g(c->lock);
    c->srvtls = nullptr;
    c->srv = nullptr;
    c->srvstate = 0;
    c->srvdir.clear();
    c->srvprefix.clear();
    c->hasdir = c->hasprefix = false;
    c->changed.notify_all();
    free_server(s);
}

int vlhttp_stopsrvfct(TRNMcontext *ctx, void *libctx)
{
    vlhttp_stopsrv(ctx, (vlhttp_ctx *)libctx);
    return TRNM_RT_OK;
}
