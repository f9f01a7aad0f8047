/*
 * Output of the links. No write on a link ever waits for its peer: a
 * message goes out at once as far as the link takes it, and the rest waits
 * in the channel's output queue, which the dispatcher writes on when poll
 * says the link has room. Messages stay whole and in the order in which
 * the writers took the channel's write lock. A thread other than the
 * dispatcher that writes to a link with more than ROUTER_OUTSOFT bytes
 * queued waits for that link alone (or fails when it goes); the dispatcher
 * and threads that hold the router lock never wait, so a link that would
 * queue more than ROUTER_OUTHARD bytes, or whose queued output made no
 * progress for the keepalive's lost limit, is closed like a broken link.
 *
 * The descriptors of a pipe link belong to the router once the link has
 * joined the dispatcher's wait set: they are closed when the link goes, so
 * that the peer sees the end and no descriptor is left behind. A socket
 * stays with whoever opened it.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "router_int.h"

/* Router locks the calling thread holds, across routers. */
static thread_local int routerlocks;

void routerlock(Router *r)
{
    plat_lock_enter(&r->command.wlock);
    routerlocks++;
}

void routerunlock(Router *r)
{
    routerlocks--;
    plat_lock_leave(&r->command.wlock);
}

void chanlock(RouterChannel *ch)
{
    plat_lock_enter(&ch->wlock);
    ch->lockdepth++;
}

void chanunlock(RouterChannel *ch)
{
    ch->lockdepth--;
    plat_lock_leave(&ch->wlock);
}

void router_outinit(RouterChannel *ch) { plat_cond_init(&ch->room); }

void router_outfree(RouterChannel *ch)
{
    free(ch->out);
    ch->out = nullptr;
    ch->outpos = ch->outcap = 0;
    ch->outlen = 0;
    plat_cond_destroy(&ch->room);
}

/* Writes what the link takes now: the bytes written, or -1 when it broke. */
static ssize_t writesome(RouterChannel *ch, struct iovec *iov, int count)
{
    for (;;) {
        ssize_t n;
        if (ch->flags & ROUTER_SOCKET) {
            struct msghdr mh = {};
            mh.msg_iov = iov;
            mh.msg_iovlen = count;
            n = sendmsg(ch->writefd, &mh, MSG_NOSIGNAL | MSG_DONTWAIT);
        } else {
            n = writev(ch->writefd, iov, count);
        }
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

static int writable(RouterChannel *ch) { return !ch->closed && !ch->stalled; }

/* Tells the dispatcher that the link has output waiting; it then polls the
 * link for room. A 4-byte write into the command pipe is atomic. */
static void wake(Router *r)
{
    RouterCommand *value = ROUTER_WAKE;
    ssize_t n;
    do
        n = write(r->command.writefd, &value, sizeof value);
    while (n < 0 && errno == EINTR);
}

static void markstalled(Router *r, RouterChannel *ch)
{
    if (ch->stalled.exchange(1))
        return;
    plat_cond_broadcast(&ch->room);
    if (!on_dispatcher(r))
        wake(r);
}

/* Appends bytes to the queue: 0, or -1 without memory. */
static int append(RouterChannel *ch, const unsigned char *data, size_t len)
{
    size_t queued = ch->outlen;
    if (ch->outpos + queued + len > ch->outcap && ch->outpos > 0) {
        memmove(ch->out, ch->out + ch->outpos, queued);
        ch->outpos = 0;
    }
    if (queued + len > ch->outcap) {
        size_t cap = ch->outcap ? ch->outcap : 65536;
        while (cap < queued + len)
            cap *= 2;
        unsigned char *b = (unsigned char *)realloc(ch->out, cap);
        if (!b)
            return -1;
        ch->out = b;
        ch->outcap = cap;
    }
    memcpy(ch->out + ch->outpos + queued, data, len);
    ch->outlen = queued + len;
    return 0;
}

/* Waits, with the write lock held (perhaps several times), until the queue
 * is below the bound or the link goes. The lock is released fully while
 * waiting, so that the dispatcher can write the queue out. */
static void waitroom(RouterChannel *ch)
{
    int depth = ch->lockdepth;
    for (int i = 1; i < depth; i++)
        plat_lock_leave(&ch->wlock);
    ch->lockdepth = 0;
    while (ch->outlen >= ROUTER_OUTSOFT && writable(ch))
        plat_cond_wait(&ch->room, &ch->wlock, -1);
    ch->lockdepth = depth;
    for (int i = 1; i < depth; i++)
        plat_lock_enter(&ch->wlock);
}

/* Queues the part of the message from byte `done` on. */
static int queuerest(Router *r, RouterChannel *ch, const unsigned char *head,
                     const unsigned char *payload, size_t len, size_t done)
{
    size_t total = 12 + len;
    if (ch->outlen + (total - done) > ROUTER_OUTHARD) {
        markstalled(r, ch);
        return -1;
    }
    int empty = ch->outlen == 0;
    int rc = 0;
    if (done < 12)
        rc = append(ch, head + done, 12 - done);
    if (rc == 0 && len > 0) {
        size_t from = done > 12 ? done - 12 : 0;
        rc = append(ch, payload + from, len - from);
    }
    if (rc != 0) {
        /* Part of the message may be out already: the link cannot go on. */
        router_oom(r);
        markstalled(r, ch);
        return -1;
    }
    if (empty) {
        ch->outtick = r->tick;
        if (!on_dispatcher(r) && !ch->wakeposted.exchange(1))
            wake(r);
    }
    return 0;
}

int router_write(Router *r, RouterChannel *ch, const uint16_t fields[6], const void *payload)
{
    unsigned char head[12];
    router_putheader(head, fields);
    size_t len = payload ? fields[5] : 0;
    struct iovec iov[2];
    iov[0].iov_base = head;
    iov[0].iov_len = 12;
    iov[1].iov_base = (void *)payload;
    iov[1].iov_len = len;
    chanlock(ch);
    int rc = -1;
    if (writable(ch) && ch->outlen >= ROUTER_OUTSOFT && !on_dispatcher(r) && routerlocks == 0)
        waitroom(ch);
    if (writable(ch)) {
        ssize_t done = ch->outlen == 0 ? writesome(ch, iov, len ? 2 : 1) : 0;
        if (done >= 0 && (size_t)done == 12 + len)
            rc = 0;
        else if (done >= 0)
            rc = queuerest(r, ch, head, (const unsigned char *)payload, len, (size_t)done);
    }
    chanunlock(ch);
    return rc;
}

int router_flush(Router *r, RouterChannel *ch)
{
    chanlock(ch);
    int rc = 0;
    size_t before = ch->outlen;
    while (ch->outlen > 0 && writable(ch)) {
        struct iovec iov = {ch->out + ch->outpos, ch->outlen};
        ssize_t n = writesome(ch, &iov, 1);
        if (n < 0) {
            rc = -1;
            break;
        }
        if (n == 0)
            break;
        ch->outpos += (size_t)n;
        ch->outlen -= (size_t)n;
        ch->outtick = r->tick;
    }
    if (ch->outlen == 0) {
        ch->outpos = 0;
        ch->wakeposted = 0; /* the next output after an empty queue wakes again */
        if (ch->outcap > 4 * 65536) {
            free(ch->out);
            ch->out = nullptr;
            ch->outcap = 0;
        }
    }
    if (before >= ROUTER_OUTSOFT && ch->outlen < ROUTER_OUTSOFT)
        plat_cond_broadcast(&ch->room);
    chanunlock(ch);
    return rc;
}

void router_linkgone(RouterChannel *ch)
{
    free(ch->out);
    ch->out = nullptr;
    ch->outcap = ch->outpos = 0;
    ch->outlen = 0;
    plat_cond_broadcast(&ch->room);
}

void router_outdeadline(Router *r, RouterChannel *ch, uint32_t now)
{
    chanlock(ch);
    if (ch->outlen > 0 && writable(ch) && (int32_t)(now - (ch->outtick + (uint32_t)r->kalost)) > 0)
        markstalled(r, ch);
    chanunlock(ch);
}

void router_takefds(RouterChannel *ch)
{
    if (ch->flags & ROUTER_SOCKET)
        return;
    ch->ownfds = 1;
    int fl = fcntl(ch->writefd, F_GETFL);
    if (fl >= 0)
        fcntl(ch->writefd, F_SETFL, fl | O_NONBLOCK);
}

/* A standard descriptor (a child's link on its standard input and output)
 * is pointed at /dev/null rather than closed, so that no file opened later
 * takes its number and receives what is meant for standard output. */
static void releasefd(int fd)
{
    if (fd > 2) {
        close(fd);
        return;
    }
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0 && dup2(null, fd) >= 0) {
        close(null);
        return;
    }
    if (null >= 0)
        close(null);
    close(fd);
}

void router_releasefds(RouterChannel *ch)
{
    if (!ch->ownfds)
        return;
    ch->ownfds = 0;
    releasefd(ch->readfd);
    if (ch->writefd != ch->readfd)
        releasefd(ch->writefd);
    ch->readfd = ch->writefd = -1;
}

void router_lastflush(RouterChannel *ch)
{
    chanlock(ch);
    if (ch->outlen > 0 && writable(ch)) {
        struct iovec iov = {ch->out + ch->outpos, ch->outlen};
        writesome(ch, &iov, 1);
    }
    chanunlock(ch);
}
