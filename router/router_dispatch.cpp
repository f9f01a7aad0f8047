/*
 * The dispatcher: the one thread of a router that reads every link. Its
 * loop polls the command pipe and the links (at most 64 entries in all),
 * executes one posted command per pass, then reads what each ready link
 * delivered into that link's own buffer and processes every complete
 * message in it. Reads never wait for the rest of a message, so a peer that
 * stops half-way holds up only its own link; writes never wait either
 * (router_output.cpp): what a link cannot take stays in its output queue,
 * written on when poll finds room. Other threads post commands
 * (the address of a RouterCommand, 4 bytes on i386) into the command pipe
 * and wait until the dispatcher has executed them.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <new>

#include "router_int.h"

int processmessage(Router *r, WaitEntry *e, RouterMessage *msg);

enum { LINKBUF = 16384 };

Router *newdispatcher(RouterStreamFn handler, void *data)
{
    Router *r = new (std::nothrow) Router();
    if (!r) {
        router_oom(nullptr);
        return nullptr;
    }
    r->nodenum = 0xFFFF;
    r->parentnum = 0xFFFF;
    r->streams = (RouterStream *)calloc(8, sizeof(RouterStream));
    if (!r->streams) {
        router_oom(nullptr);
        delete r;
        return nullptr;
    }
    r->streamcap = 8;
    r->streams[0].node = 0xFFFF;
    r->streams[0].cb = handler;
    r->streams[0].data = data;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        distsyserr(nullptr);
        distlog(0, nullptr, "Cannot create communication pipe\n");
        free(r->streams);
        delete r;
        return nullptr;
    }
    /* Writes into a link whose reader went away must fail, not end us. */
    struct sigaction old;
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
    plat_lock_init(&r->command.wlock);
    r->command.refs = 1;
    r->command.readfd = fds[0];
    r->command.writefd = fds[1];
    plat_lock_init(&r->qlock);
    plat_event_init(&r->qevent, 1, 0);
    plat_event_init(&r->started, 0, 0);
    return r;
}

void freerouter(Router *r)
{
    /* A thread that posted the stop of a child router may still be on its
     * way out of postcommand when the dispatcher has returned. */
    while (r->posting.load() > 0)
        sched_yield();
    while (r->channels) {
        RouterChannel *next = r->channels->next;
        router_releasefds(r->channels);
        router_outfree(r->channels);
        plat_lock_destroy(&r->channels->wlock);
        free(r->channels);
        r->channels = next;
    }
    plat_lock_destroy(&r->command.wlock);
    plat_lock_destroy(&r->qlock);
    plat_event_destroy(&r->qevent);
    plat_event_destroy(&r->started);
    close(r->command.readfd);
    close(r->command.writefd);
    freeslots(r);
    freequeue(r);
    free(r->nodes);
    free(r->streams);
    delete r;
}

int on_dispatcher(Router *r)
{
    return r->have_id && pthread_equal(pthread_self(), r->dispatcher_id);
}

int postcommand(Router *r, int code, void *arg)
{
    RouterCommand cmd;
    cmd.code = code;
    cmd.result = -13;
    cmd.arg = arg;
    if (plat_event_init(&cmd.wake, 1, 0) != 0)
        return -1;
    RouterCommand *addr = &cmd;
    r->posting++;
    RL(r);
    TRACE(5, r, "SENDCMD: %d %p [%p]\n", code, arg, (void *)addr);
    int ok = r->running;
    while (ok) {
        ssize_t n = write(r->command.writefd, &addr, sizeof addr);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n == (ssize_t)sizeof addr;
        break;
    }
    RU(r);
    if (ok)
        plat_event_wait(&cmd.wake, -1);
    else
        cmd.result = -1;
    RL(r);
    plat_event_destroy(&cmd.wake);
    int result = cmd.result;
    RU(r);
    r->posting--;
    return result;
}

/* ---- Wait entries */

static void freeentry(WaitEntry *e)
{
    free(e->in);
    free(e);
}

/* Drops entry i from the wait set; the parent link (entry 1) of a node
 * that is not the root takes the router down with it. */
static void dropentry(Router *r, int i)
{
    freeentry(r->wait[i]);
    memmove(&r->wait[i], &r->wait[i + 1], (r->nwait - i - 1) * sizeof(WaitEntry *));
    r->nwait--;
    r->wait[r->nwait] = nullptr;
    if (i == 1 && r->nodenum != 0)
        r->stopping = 1;
}

/* Removes the wait entry of a channel that is being freed (the caller
 * holds the router lock and has unlinked the channel). */
void removewaitentry(Router *r, RouterChannel *ch)
{
    if (on_dispatcher(r)) {
        closechannel(r, ch);
        return;
    }
    RU(r);
    postcommand(r, CMD_CLOSECHANNEL, ch);
    RL(r);
}

/* The link of entry e went: its routes and waiting questions with it, and
 * the descriptors of a pipe link (those of a channel freed on the way are
 * released by its removal). */
static void linkdown(Router *r, WaitEntry *e)
{
    if (e->dead || !e->channel)
        return;
    delroute(r, e->channel);
    if (!e->dead && e->channel)
        router_releasefds(e->channel);
}

/* Closes entry i after a loss, a read failure or the peer's close. */
static void closeentry(Router *r, int i)
{
    WaitEntry *e = r->wait[i];
    /* A socket stays with whoever opened it, but its connection ends here,
     * so that the peer learns it lost the link. */
    if (!e->dead && e->channel && (e->channel->flags & ROUTER_SOCKET))
        shutdown(e->fd, SHUT_RDWR);
    linkdown(r, e);
    dropentry(r, i);
}

/* ---- Commands */

static int growwait(Router *r)
{
    int cap = r->waitcap + 8;
    WaitEntry **w = (WaitEntry **)realloc(r->wait, cap * sizeof(WaitEntry *));
    if (!w)
        return -1;
    memset(w + r->waitcap, 0, 8 * sizeof(WaitEntry *));
    r->wait = w;
    r->waitcap = cap;
    return 0;
}

static int livelinks(Router *r)
{
    int n = 0;
    for (int i = 1; i < r->nwait; i++)
        n += !r->wait[i]->dead;
    return n;
}

/* A link whose peer let a question go unanswered past its asker's
 * deadline: marked lost, closed in this pass like a link the keepalive
 * found silent. 0, or -1 when the link is no longer in the wait set. */
static int loselink(Router *r, RouterChannel *ch)
{
    for (int i = r->nwait - 1; i >= 1; i--)
        if (!r->wait[i]->dead && r->wait[i]->channel == ch) {
            TRACE(3, r, "Lost connection to channel %d\n", i);
            r->wait[i]->lost = 1;
            return 0;
        }
    return -1;
}

static int execute(Router *r, RouterCommand *cmd)
{
    switch (cmd->code) {
    case CMD_ADDCHANNEL:
        if (r->nwait >= r->waitcap && growwait(r) != 0) {
            router_oom(r);
            return -1;
        }
        if (openchannel(r, r->nwait, (RouterChannel *)cmd->arg) != 0)
            return -1;
        router_takefds((RouterChannel *)cmd->arg);
        r->nwait++;
        return 0;
    case CMD_CLOSECHANNEL:
        return closechannel(r, (RouterChannel *)cmd->arg);
    case CMD_ADDSTREAM:
        return addstream(r, (RouterStream *)cmd->arg);
    case CMD_REMOVESTREAM:
        return clearstream(r, (int)(intptr_t)cmd->arg);
    case CMD_DELSTREAMS:
        return delstream(r, (int)(intptr_t)cmd->arg);
    case CMD_STOP:
        r->stopping = 1;
        return 0;
    case CMD_SETKEEPALIVE: {
        int *pair = (int *)cmd->arg;
        if (r->nodenum != 0 || livelinks(r) != 0)
            return -1;
        return setkatimer(r, pair[0], pair[1]);
    }
    case CMD_UNSUPERVISE: {
        RouterChannel *ch = (RouterChannel *)cmd->arg;
        for (int i = r->nwait - 1; i >= 1; i--)
            if (!r->wait[i]->dead && r->wait[i]->channel == ch) {
                r->wait[i]->supervised = 0;
                return 0;
            }
        return -1;
    }
    case CMD_DETACH:
        return detachparent(r);
    case CMD_COUNTOPEN: {
        int *c = (int *)cmd->arg;
        return countopen(r, c[0], &c[1], &c[2]);
    }
    case CMD_LOSELINK:
        return loselink(r, (RouterChannel *)cmd->arg);
    default:
        distlog(0, r, "Dispatcher has received an invalid command (%d/%p/%p)\n", cmd->code,
                cmd->arg, (void *)cmd);
        return -1;
    }
}

/* The keepalive's timer signal, at every tick: supervised links silent
 * for more than the lost limit are declared lost; a node that is not the
 * root pings a parent silent for one interval. */
static void timersignal(Router *r, uint32_t now)
{
    TRACE(5, r, "Timer signal - time %d\n", (int)now);
    for (int j = 1; j < r->nwait; j++) {
        WaitEntry *e = r->wait[j];
        if (!e->dead && e->channel)
            router_outdeadline(r, e->channel, now);
        if (e->dead || !e->supervised || e->lost || e->ready)
            continue;
        if ((int32_t)(now - (e->lasttick + (uint32_t)r->kalost)) > 0) {
            TRACE(3, r, "Lost connection to channel %d\n", j);
            e->lost = 1;
        }
    }
    if (r->nodenum == 0 || r->nwait < 2)
        return;
    WaitEntry *p = r->wait[1];
    if (p->dead || p->lost || p->ready)
        return;
    if ((int32_t)(now - (p->lasttick + (uint32_t)r->katicks)) >= 0) {
        if (r->parentnum == 0xFFFF)
            p->lost = 1;
        else if (sendrmtcmd(r, r->parentnum, ROUTER_CTL_PING) != 0)
            p->lost = 1;
    }
}

/* Executes one value read from the command pipe: 0, or -1 when the pipe
 * broke and the dispatcher must leave. */
static int commandturn(Router *r, uint32_t now)
{
    RouterCommand *cmd = nullptr;
    ssize_t n;
    do
        n = read(r->command.readfd, &cmd, sizeof cmd);
    while (n < 0 && errno == EINTR);
    if (n != (ssize_t)sizeof cmd || !cmd) {
        distsyserr(r);
        distlog(0, r, "Internal error (dispatch)\n");
        return -1;
    }
    if (cmd == (RouterCommand *)1) {
        timersignal(r, now);
        return 0;
    }
    if (cmd == ROUTER_WAKE)
        return 0;
    RL(r);
    cmd->result = execute(r, cmd);
    RU(r);
    plat_event_set(&cmd->wake);
    return 0;
}

/* ---- Reading links */

static int ensureroom(WaitEntry *e, size_t need)
{
    if (need <= e->incap)
        return 0;
    size_t cap = (need + 1 + 2047) / 2048 * 2048;
    unsigned char *b = (unsigned char *)realloc(e->in, cap);
    if (!b)
        return -1;
    e->in = b;
    e->incap = cap;
    return 0;
}

enum { READ_OK = 0, READ_END = 1, READ_FAIL = 2 };

/* Reads what the link has and processes every complete message. */
static int readentry(Router *r, WaitEntry *e, uint32_t now)
{
    if (ensureroom(e, e->have + LINKBUF) != 0 && e->have >= e->incap) {
        distlog(0, r, "Out of memory error.\n");
        return READ_FAIL;
    }
    ssize_t n;
    if (e->channel && (e->channel->flags & ROUTER_SOCKET))
        n = recv(e->fd, e->in + e->have, e->incap - e->have, MSG_DONTWAIT);
    else
        n = read(e->fd, e->in + e->have, e->incap - e->have);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return READ_OK;
    if (n == 0 || (n < 0 && (errno == EPIPE || errno == ECONNRESET)))
        return READ_END;
    if (n < 0)
        return READ_FAIL;
    e->have += (size_t)n;
    size_t pos = 0;
    while (e->have - pos >= 12 && !e->dead) {
        RouterMessage msg = {};
        router_getheader(e->in + pos, &msg);
        if (msg.kind == (int16_t)ROUTER_KIND_CONTROL && msg.code == (int16_t)ROUTER_CTL_CLOSE)
            return READ_END;
        size_t need = 12 + (size_t)msg.length;
        if (e->have - pos < need) {
            if (ensureroom(e, need) != 0) {
                distlog(0, r, "Out of memory error.\n");
                return READ_FAIL;
            }
            break;
        }
        msg.payload = e->in + pos + 12;
        msg.capacity = (int32_t)(e->incap - pos - 12);
        e->lasttick = now;
        int rc = processmessage(r, e, &msg);
        pos += need;
        if (rc != READ_OK)
            return rc;
    }
    if (pos > 0) {
        memmove(e->in, e->in + pos, e->have - pos);
        e->have -= pos;
    }
    return READ_OK;
}

/* ---- The loop */

/* Fills the poll set: every entry for reading, links with queued output
 * for room as well. The number of descriptors polled. */
static int pollset(Router *r, struct pollfd *pfd, int *writer)
{
    int extra = r->nwait;
    for (int i = 0; i < r->nwait; i++) {
        WaitEntry *e = r->wait[i];
        pfd[i].fd = e->fd;
        pfd[i].events = POLLIN;
        pfd[i].revents = 0;
        e->writable = 0;
        RouterChannel *ch = e->channel;
        if (i == 0 || !ch || ch->outlen == 0)
            continue;
        ch->wakeposted = 0;
        if (ch->writefd == e->fd) {
            pfd[i].events |= POLLOUT;
            continue;
        }
        pfd[extra].fd = ch->writefd;
        pfd[extra].events = POLLOUT;
        pfd[extra].revents = 0;
        writer[extra - r->nwait] = i;
        extra++;
    }
    return extra;
}

/* One link's turn in a pass: closes it when it went (stalled output, a
 * loss, a broken write or read), else writes its queued output and reads
 * what arrived. 0 when the entry stays at index i, 1 when it was removed. */
static int linkturn(Router *r, int i, uint32_t now)
{
    WaitEntry *e = r->wait[i];
    if (e->dead) {
        dropentry(r, i);
        return 1;
    }
    if (e->channel && e->channel->stalled) {
        TRACE(2, r, "Link to node %d does not take its output: closing connection.\n",
              e->channel->peer);
        closeentry(r, i);
        return 1;
    }
    if (e->lost) {
        TRACE(2, r, "Read error on a pipe: closing connection.\n");
        closeentry(r, i);
        return 1;
    }
    if (e->writable && e->channel && router_flush(r, e->channel) != 0) {
        closeentry(r, i);
        return 1;
    }
    if (!e->ready)
        return 0;
    e->ready = 0;
    int rc = readentry(r, e, now);
    if (rc == READ_OK)
        return 0;
    if (rc == READ_FAIL)
        TRACE(2, r, "Read error on a pipe: closing connection.\n");
    closeentry(r, i);
    return 1;
}

static int startup(Router *r)
{
    TRACE(3, r, "Starting dispatcher %p...\n", (void *)r);
    r->waitcap = 8;
    r->wait = (WaitEntry **)calloc(r->waitcap, sizeof(WaitEntry *));
    if (!r->wait) {
        router_oom(r);
        return -1;
    }
    r->dispatcher_id = pthread_self();
    r->have_id = 1;
    if (openchannel(r, 0, &r->command) != 0)
        return -1;
    r->nwait = 1;
    if (!r->has_thread) {
        if (!r->channels || openchannel(r, 1, r->channels) != 0)
            return -1;
        r->nwait = 2;
    }
    if (startkatimer(r) != 0) {
        distlog(0, r, "Cannot start timer\n");
        return -1;
    }
    r->qhandler = r->streams[0];
    return 0;
}

static void closeall(Router *r)
{
    for (int i = 0; i < r->nwait; i++)
        freeentry(r->wait[i]);
    free(r->wait);
    r->wait = nullptr;
    r->nwait = 0;
}

/* Completes the commands still in the pipe with -1 once the dispatcher no
 * longer runs, so that no poster waits for ever. */
static void refusepending(Router *r)
{
    int fl = fcntl(r->command.readfd, F_GETFL);
    fcntl(r->command.readfd, F_SETFL, fl | O_NONBLOCK);
    RouterCommand *cmd;
    while (read(r->command.readfd, &cmd, sizeof cmd) == (ssize_t)sizeof cmd) {
        if (cmd && cmd != (RouterCommand *)1 && cmd != ROUTER_WAKE) {
            cmd->result = -1;
            plat_event_set(&cmd->wake);
        }
    }
    fcntl(r->command.readfd, F_SETFL, fl);
}

static void leave(Router *r, pthread_t queue)
{
    TRACE(3, r, "Dispatcher %p leaving\n", (void *)r);
    RL(r);
    r->running = 0;
    refusepending(r);
    RU(r);
    stopkatimer(r);
    /* The links go with the router: questions still waiting on them fail,
     * so that the handler (and the queue thread) can end. The queue thread
     * may drop the last hold on a channel meanwhile: the entries are walked
     * under the router lock, which that removal takes. */
    RL(r);
    for (int i = 1; i < r->nwait; i++)
        linkdown(r, r->wait[i]);
    RU(r);
    RouterMessage stop = {};
    stop.kind = -1;
    queuequery(r, &stop);
    pthread_join(queue, nullptr);
    for (int k = r->streamcap - 1; k >= 0; k--) {
        if (!r->streams[k].cb)
            continue;
        r->streams[k].cb(r, r->streams[k].data, ROUTER_CLOSING);
        if (k > 0)
            clearstream(r, k);
    }
    r->qhandler = RouterStream();
    closeall(r);
}

static void startfailed(Router *r)
{
    closeall(r);
    r->startresult = -1;
    plat_event_set(&r->started);
}

int dispatcher(Router *r)
{
    if (startup(r) != 0) {
        startfailed(r);
        return 0;
    }
    pthread_t queue;
    if (startqueue(r, &queue) != 0) {
        distlog(0, r, "Cannot start queue manager\n");
        stopkatimer(r);
        startfailed(r);
        return 0;
    }
    RL(r);
    r->running = 1;
    if (!r->has_thread)
        router_takefds(r->wait[1]->channel);
    RU(r);
    if (r->publish)
        *r->publish = r;
    r->startresult = 0;
    plat_event_set(&r->started);
    if (r->streams[0].cb)
        r->streams[0].cb(r, r->streams[0].data, nullptr);
    TRACE(3, r, "Dispatcher %p running.\n", (void *)r);

    /* Entry i polls its read handle at pfd[i]; a pipe link with queued
     * output also polls its write handle, after the entries. */
    struct pollfd pfd[2 * ROUTER_MAXWAIT];
    int writer[ROUTER_MAXWAIT];
    while (!r->stopping && r->nwait > 0) {
        for (int i = 1; i < r->nwait && !r->stopping;)
            if (r->wait[i]->dead)
                dropentry(r, i);
            else
                i++;
        if (r->stopping)
            break;
        if (r->nwait > ROUTER_MAXWAIT) {
            distlog(0, r, "Too many connections\n");
            break;
        }
        int npoll = pollset(r, pfd, writer);
        int nready = poll(pfd, npoll, -1);
        if (nready < 0 && errno == EINTR)
            continue;
        if (nready < 0) {
            distsyserr(r);
            break;
        }
        int count = r->nwait;
        for (int i = 0; i < count; i++) {
            WaitEntry *e = r->wait[i];
            short ev = pfd[i].revents;
            e->ready = (ev & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
            e->writable = i > 0 && (ev & (POLLOUT | POLLERR | POLLHUP)) != 0;
        }
        for (int k = count; k < npoll; k++)
            if (pfd[k].revents)
                r->wait[writer[k - count]]->writable = 1;
        uint32_t now = r->tick;
        if (r->wait[0]->ready && commandturn(r, now) != 0)
            break;
        for (int i = 1; i < r->nwait && !r->stopping;)
            if (linkturn(r, i, now) == 0)
                i++;
    }
    leave(r, queue);
    return 0;
}
