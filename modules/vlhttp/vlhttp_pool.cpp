/*
 * The per-model pool of kept-alive client connections (newest first,
 * http_maxconn entries used) and the process-wide expiry thread, which
 * wakes every 5 seconds and closes the pooled connections whose idle time
 * has passed http_expire. Lock order: the list lock, then a context's.
 *
 * The expiry thread touches a context only under both locks: a context
 * leaves the list (the model's reset) before it is freed, so once the
 * thread lets go of the locks, the connections it took out are its own
 * (their owner cleared) and their close reads nothing of the context.
 */
#include <strings.h>

#include <condition_variable>

#include "vlhttp_client.h"

static std::mutex listlock;
static std::vector<vlhttp_ctx *> pooled; /* the live contexts */
static std::thread *expiry; /* never destroyed: a process may end with it running */
static std::mutex wakelock;
static std::condition_variable wake;
static bool stopflag;

/* Closes and frees a connection record; trace: its context's http_debug
 * asks for the line, read by whoever may still read that context. */
static void close_record(vlhttp_conn *k, bool trace)
{
    int sock = k->ops.sock(k->handle);
    if (sock >= 0)
        vlhttp_setblocking(sock, true);
    if (trace)
        vlhttp_trace("Close connection %p (%s:%d)\n", (void *)k, k->host.c_str(), k->port);
    k->ops.closeclient(k->handle);
    delete k;
}

void vlhttp_closeconn(vlhttp_conn **k)
{
    if (*k)
        close_record(*k, (*k)->owner && (*k)->owner->debug > 0);
    *k = nullptr;
}

vlhttp_conn *vlhttp_poolget(vlhttp_ctx *c, const vlhttp_url &u)
{
    std::lock_guard<std::mutex> g(c->lock);
    int n = c->maxconn;
    for (int i = 0; i < n && c->pool[i]; i++) {
        vlhttp_conn *k = c->pool[i];
        if (k->port == u.port && k->tls == u.tls && strcasecmp(k->host.c_str(), u.host.c_str()) == 0) {
            for (int j = i; j + 1 < n; j++)
                c->pool[j] = c->pool[j + 1];
            c->pool[n - 1] = nullptr;
            return k;
        }
    }
    return nullptr;
}

static void start_expiry(void);

void vlhttp_saveconn(vlhttp_conn **kp, int closeflag)
{
    vlhttp_conn *k = *kp;
    *kp = nullptr;
    if (!k)
        return;
    int sock = k->ops.sock(k->handle);
    if (sock >= 0)
        vlhttp_setblocking(sock, true);
    vlhttp_ctx *c = k->owner;
    /* bytes the server sent past its answer: the connection is out of step */
    if (closeflag || !c || c->maxconn <= 0 || k->rpos < k->rlen) {
        close_record(k, c && c->debug > 0);
        return;
    }
    if (c->debug > 0)
        vlhttp_trace("Save connection %p (%s:%d)\n", (void *)k, k->host.c_str(), k->port);
    k->reused = 1;
    k->expires = vlhttp_now() + c->expire;
    start_expiry();
    vlhttp_conn *oldest = nullptr;
    {
        std::lock_guard<std::mutex> g(c->lock);
        int n = c->maxconn;
        if (c->pool[0]) {
            oldest = c->pool[n - 1];
            for (int j = n - 1; j > 0; j--)
                c->pool[j] = c->pool[j - 1];
        }
        c->pool[0] = k;
    }
    /* closed outside the lock: closing a TLS session releases a module */
    vlhttp_closeconn(&oldest);
}

void vlhttp_dropconns(vlhttp_ctx *c)
{
    vlhttp_conn *all[8];
    {
        std::lock_guard<std::mutex> g(c->lock);
        for (int i = 0; i < 8; i++) {
            all[i] = c->pool[i];
            c->pool[i] = nullptr;
        }
    }
    for (vlhttp_conn *&k : all)
        vlhttp_closeconn(&k);
}

void vlhttp_poolreg(vlhttp_ctx *c)
{
    std::lock_guard<std::mutex> g(listlock);
    pooled.push_back(c);
}

void vlhttp_poolunreg(vlhttp_ctx *c)
{
    std::lock_guard<std::mutex> g(listlock);
    for (size_t i = 0; i < pooled.size(); i++)
        if (pooled[i] == c) {
            pooled.erase(pooled.begin() + (long)i);
            break;
        }
}

/* An expired connection taken out of its pool, with what its close needs
 * of the context (which may be freed as soon as the locks are let go). */
struct due_conn {
    vlhttp_conn *conn;
    bool trace;
};

/* Takes the expired connections out under the locks and closes them
 * after: closing may take the runtime's module lock. */
static void expire_pass(void)
{
    int64_t now = vlhttp_now();
    std::vector<due_conn> due;
    {
        std::lock_guard<std::mutex> g(listlock);
        for (vlhttp_ctx *c : pooled) {
            /* the pool is read under its own lock: the model's thread
             * keeps connections in it at the same time */
            std::lock_guard<std::mutex> h(c->lock);
            if (c->maxconn <= 0 || !c->pool[0])
                continue;
            for (int i = c->maxconn - 1; i >= 0; i--) {
                if (!c->pool[i])
                    continue;
                if (c->pool[i]->expires > now)
                    break;
                c->pool[i]->owner = nullptr;
                due.push_back({c->pool[i], c->debug > 0});
                c->pool[i] = nullptr;
            }
        }
    }
    for (const due_conn &d : due)
        close_record(d.conn, d.trace);
}

static void expiry_loop(void)
{
    std::unique_lock<std::mutex> g(wakelock);
    while (!stopflag) {
        if (wake.wait_for(g, std::chrono::milliseconds(5000), [] { return stopflag; }))
            break;
        g.unlock();
        expire_pass();
        g.lock();
    }
}

/* The thread starts with the first connection kept in a pool. */
static void start_expiry(void)
{
    std::lock_guard<std::mutex> g(wakelock);
    if (expiry)
        return;
    stopflag = false;
    expiry = new std::thread(expiry_loop);
}

void vlhttp_stopexpiry(void)
{
    {
        std::lock_guard<std::mutex> g(wakelock);
        if (!expiry)
            return;
        stopflag = true;
        wake.notify_all();
    }
    expiry->join();
    delete expiry;
    expiry = nullptr;
}
