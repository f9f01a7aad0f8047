/*
 * The asynchronous client: with http_async on, a request is sent on the
 * model's thread and its slot index written into a pipe; one thread per
 * context polls the pipe and the sockets of the pending queries, reads
 * each answer once it begins to arrive (or ends it at its deadline, or
 * on a cancel), finishes its output and posts EVENT_HTTPEND with the
 * value number + status / 1000 through the jobs module. Pipe messages:
 * a slot index, -1 - index to cancel, END to stop the thread.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include "vlhttp_client.h"

// The model's thread and the background thread meet in the slots of c->queries and in the pipe. A
// slot is in use while its number is above 0: vlhttp_asyncqueue fills it, finish empties it.
// vlhttp_startasync has to run first, as it makes the table, the pipe and the thread;
// vlhttp_stopasync joins the thread before it frees them. END cannot clash with a cancel, since
// the 58 slots give only -1 to -58.
static const int32_t END = (int32_t)0x80000001u;

// Number and status share one double: query 1000 ending with status 200 is posted as 1000.2, a
// cancelled one as 1000.998. Without the jobs module nothing is posted.
static void post_end(vlhttp_ctx *c, int number, int status)
{
    typedef int (*postfct)(void *jobsctx, int evclass, double value);
    postfct post = c->jobstab ? (postfct)c->jobstab[3] : nullptr;
    if (post && c->jobsctx)
        post(*c->jobsctx, EVENT_HTTPEND, number + status / 1000.0);
}

static bool put_msg(vlhttp_ctx *c, int32_t m)
{
    return c->pipe_wr >= 0 && write(c->pipe_wr, &m, sizeof m) == (ssize_t)sizeof m;
}

// The thread's own note of a pending query; entry i of the list belongs to element i + 1 of the
// poll array, because element 0 is the pipe.
struct entry {
    int slot;
    int sock;
    bool cancel;
};

/* Reads one answer (or ends a cancelled query) and tells the model. */
static void finish(vlhttp_ctx *c, const entry &e)
{
    HttpQueryRecord q;
    {
        // The record is copied out and its slot cleared under the lock, so the slot can be reused
        // and the lock is free during the slow read.
        std::lock_guard<std::mutex> g(c->lock);
        q = c->queries[e.slot];
        c->queries[e.slot] = HttpQueryRecord{};
    }
    if (q.deadline <= 0)
        vlhttp_setblocking(e.sock, true);
    if (e.cancel) {
        q.status = 998;
        vlhttp_closeconn(&q.conn);
    } else if (vlhttp_readreply(nullptr, &q) != 0 && q.status < 900) {
        // A status of 900 or above already names the failure and is kept; a lower one would look
        // like a server's answer, so 999 replaces it.
        q.status = 999;
    }
    if (vlhttp_gunzip(nullptr, &q) != 0 && q.status < 900)
        q.status = 999;
    post_end(c, q.number, q.status);
}

// Picks the earliest deadline among the entries; deadlines of 0 or below do not count, and with
// none left poll waits without limit. For a deadline of 100 it wakes at 101, because async_loop
// tests d < now; waking at 100 would make the loop spin for a second.
static int wait_time(vlhttp_ctx *c, const std::vector<entry> &es)
{
    int64_t first = 0;
    std::lock_guard<std::mutex> g(c->lock);
    for (const entry &e : es) {
        int64_t d = c->queries[e.slot].deadline;
        if (d > 0 && (first == 0 || d < first))
            first = d;
    }
    if (first == 0)
        return -1;
    /* a query ends once its deadline is past: when the next second begins */
    return vlhttp_msuntil(first + 1);
}

static void async_loop(vlhttp_ctx *c)
{
    std::vector<entry> es;
    if (c->debug > 0)
        vlhttp_trace("Async handler starting.\n");
    for (;;) {
        std::vector<struct pollfd> p(es.size() + 1);
        p[0] = {c->pipe_rd, POLLIN, 0};
        for (size_t i = 0; i < es.size(); i++)
            p[i + 1] = {es[i].sock, POLLIN, 0};
        int r = poll(p.data(), (nfds_t)p.size(), wait_time(c, es));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            vlhttp_trace("Poll error.\n");
            break;
        }
        // One message is taken per round; further ones stay in the pipe and make the next poll
        // return at once.
        if (p[0].revents) {
            int32_t m;
            if (read(c->pipe_rd, &m, sizeof m) != (ssize_t)sizeof m || m == END)
                break;
            if (m < 0) {
                // Slot 3 is cancelled by -4, as -1 - -4 is 3. A query whose socket has already
                // reported something is left to be read normally.
                for (size_t i = 0; i < es.size(); i++)
                    if (es[i].slot == -1 - m && !p[i + 1].revents)
                        es[i].cancel = true;
            } else {
                vlhttp_conn *k = c->queries[m].conn;
                es.push_back({m, k->ops.sock(k->handle), false});
                // A dummy element without events keeps p in step with es for the loop below; the
                // new socket is polled from the next round on.
                p.push_back({-1, 0, 0});
            }
        }
        int64_t now = vlhttp_now();
        for (size_t i = 0; i < es.size();) {
            int64_t d;
            {
                std::lock_guard<std::mutex> g(c->lock);
                d = c->queries[es[i].slot].deadline;
            }
            bool ready = p[i + 1].revents != 0;
            if (es[i].cancel || ready || (d > 0 && d < now)) {
                // Copied before the erase, which would invalidate a reference. The index i stays
                // put, as the next entry moves into its place.
                entry e = es[i];
                es.erase(es.begin() + (long)i);
                p.erase(p.begin() + (long)i + 1);
                finish(c, e);
            } else {
                i++;
            }
        }
    }
    if (c->debug > 0)
        vlhttp_trace("Async handler terminating.\n");
    // Queries still pending keep their slots and get no event here; vlhttp_stopasync ends them
    // after the join.
    std::lock_guard<std::mutex> g(c->lock);
    for (const entry &e : es)
        if (c->queries[e.slot].deadline <= 0)
            vlhttp_setblocking(e.sock, true);
}

// Does nothing when the thread already runs. A table left from a failed start is reused, and its
// zeroed records count as free slots.
int vlhttp_startasync(TRNMcontext *ctx, vlhttp_ctx *c)
{
    if (c->asyncthread.joinable())
        return TRNM_RT_OK;
    if (!c->queries) {
        c->queries = new (std::nothrow) HttpQueryRecord[58]();
        if (!c->queries)
            return vlhttp_nomem(ctx);
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        vlhttp_msg(ctx, HTTPMSG_I_CANNOT_CREATE);
        return TRNM_RT_ERROR;
    }
    // Both ends are stored before the thread starts, because async_loop reads pipe_rd at once.
    c->pipe_rd = fds[0];
    c->pipe_wr = fds[1];
    try {
        c->asyncthread = std::thread(async_loop, c);
    } catch (...) {
        vlhttp_msg(ctx, HTTPMSG_I_CANNOT_CREATE_A);
        close(fds[0]);
        close(fds[1]);
        c->pipe_rd = c->pipe_wr = -1;
        return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

bool vlhttp_asyncbusy(vlhttp_ctx *c)
{
    if (!c->queries)
        return false;
    std::lock_guard<std::mutex> g(c->lock);
    for (int i = 0; i < c->maxasync; i++)
        if (c->queries[i].number > 0)
            return true;
    return false;
}

void vlhttp_stopasync(vlhttp_ctx *c)
{
    if (c->asyncthread.joinable()) {
        put_msg(c, END);
        c->asyncthread.join();
        close(c->pipe_wr);
        close(c->pipe_rd);
        c->pipe_rd = c->pipe_wr = -1;
    }
    if (!c->queries)
        return;
    // No lock is needed once the thread has been joined. The whole table is walked, not just the
    // first maxasync slots, and no events are posted.
    for (int i = 0; i < 58; i++) {
        HttpQueryRecord &q = c->queries[i];
        if (q.number <= 0)
            continue;
        vlhttp_closeconn(&q.conn);
        q.status = 998;
        vlhttp_gunzip(nullptr, &q);
    }
    delete[] c->queries;
    c->queries = nullptr;
}

/* The output of an asynchronous query: a plain file, or "null:". */
static int open_output(TRNMcontext *ctx, const char *out, uintptr_t *output)
{
    if (!out)
        return 13;
    if (strcmp(out, "null:") == 0) {
        *output = 0;
        return 0;
    }
    std::string name = strncmp(out, "tmp:", 4) == 0 ? vlhttp_tmpname(ctx, out) : std::string(out);
    // A leading ':' is dropped and lets the rest contain colons. Otherwise a colon after two or
    // more characters counts as a driver prefix: "url:x" is refused, "C:x" passes.
    if (name[0] == ':')
        name = name.substr(1);
    else {
        size_t colon = name.find(':');
        if (colon != std::string::npos && colon > 1)
            return 13;
    }
    char norm[4096];
    if (vlhttp_ni->vlpathcheck(ctx, name.c_str(), norm, (int)sizeof norm, 2) != 0)
        return 13;
    // Opening truncates an existing file, and this happens before the request is sent, so a failed
    // request leaves it emptied.
    FILE *f = fopen(norm, "wbe");
    if (!f)
        return 13;
    *output = (uintptr_t)f;
    return 0;
}

int vlhttp_asyncqueue(TRNMcontext *ctx, vlhttp_ctx *c, TRNMcell *result, int method,
                      const char *url, const char *in, const char *out, const char *headers)
{
    int slot = -1;
    {
        std::lock_guard<std::mutex> g(c->lock);
        for (int i = 0; c->queries && i < c->maxasync; i++)
            if (c->queries[i].number <= 0) {
                slot = i;
                break;
            }
    }
    if (slot < 0) {
        vlhttp_msg(ctx, HTTPMSG_TOO_MANY_ASYNCHRONOUS);
        return TRNM_RT_ERROR;
    }
    uintptr_t output = 0;
    if (open_output(ctx, out, &output) != 0) {
        vlhttp_msg(ctx, HTTPMSG_INVALID_FILE_FOR);
        return 13;
    }
    HttpQueryRecord q;
    char err[1024] = "";
    int rc = vlhttp_sendreq(ctx, c, method, url, in, headers, &q, err, (int)sizeof err);
    q.output = output;
    if (err[0])
        vlhttp_msg(ctx, HTTPMSG_QUERY_FAILED, 1023, err);
    // The model gets 999, which lies below the request numbers. Only TRNM_RT_ERROR and 13 are
    // passed on as errors; after other failures the run continues.
    if (rc != 0) {
        result->i = 999;
        q.status = 999;
        vlhttp_gunzip(ctx, &q);
        return rc == TRNM_RT_ERROR || rc == 13 ? rc : 0;
    }
    // Numbers run from 1000 to 9999 and then start again, which is the range vlhttp_cancel
    // accepts.
    if (c->asyncnum < 1000 || c->asyncnum > 9999)
        c->asyncnum = 1000;
    q.number = c->asyncnum++;
    result->i = q.number;
    {
        std::lock_guard<std::mutex> g(c->lock);
        c->queries[slot] = q;
    }
    // Sent only after the record is stored, since the thread looks up the connection in the slot
    // as soon as it reads the index.
    put_msg(c, slot);
    return 0;
}

// Only asks the thread to cancel; the result arrives later as the query's event. A number in range
// that matches no pending query is ignored without an error.
int vlhttp_cancel(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    int n = TRNM_POP_INT(ctx);
    if (n < 1000 || n > 9999) {
        vlhttp_msg(ctx, HTTPMSG_INVALID_REQUEST_NUMBER, n);
        return TRNM_RT_ERROR;
    }
    std::lock_guard<std::mutex> g(c->lock);
    for (int i = 0; c->queries && i < c->maxasync; i++)
        if (c->queries[i].number == n) {
            put_msg(c, -1 - i);
            break;
        }
    return TRNM_RT_OK;
}
