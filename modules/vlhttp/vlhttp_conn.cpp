/*
 * Byte transports of the server's connections and the buffered reader the
 * request parser uses. The plain table works on a socket, the TLS table on
 * a session of the TLS module (entries 3 cipher, 4 free, 7 socket, 8 error
 * text, 21 write, 22 read). Every wait has a deadline (calendar seconds),
 * so a client that stalls holds only its own connection thread, and only
 * until its deadline; a server stop ends the waits of plain connections
 * at once through the stop descriptor.
 */
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "vlhttp.h"

void **vlhttp_ssltab;

/* Both read the one clock, so that a wait that vlhttp_msuntil ends finds
 * its second reached by vlhttp_now. */
int64_t vlhttp_now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (int64_t)t.tv_sec;
}

/* A wait ends when its whole second begins, not that many whole seconds
 * from now (which overran the deadline by the part of the second gone). */
int vlhttp_msuntil(int64_t deadline)
{
    if (deadline <= 0)
        return -1;
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    int64_t left = deadline * 1000 - ((int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000);
    return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : (int)left;
}

static int fd_of(void *h)
{
    return (int)(intptr_t)h;
}

/* ---- Plain sockets */

static int plain_send(void *h, const void *data, int len, int64_t deadline)
{
    int fd = fd_of(h);
    int sent = 0;
    while (sent < len) {
        struct pollfd p = {fd, POLLOUT, 0};
        int r = poll(&p, 1, vlhttp_msuntil(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        ssize_t n = send(fd, (const char *)data + sent, (size_t)(len - sent), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        sent += (int)n;
    }
    return sent;
}

static int plain_recv(void *h, void *buf, int size, int64_t deadline)
{
    int fd = fd_of(h);
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        int r = poll(&p, 1, vlhttp_msuntil(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            errno = ETIMEDOUT;
        if (r <= 0)
            return -1;
        ssize_t n = recv(fd, buf, (size_t)size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        return (int)n;
    }
}

static int plain_sock(void *h)
{
    return fd_of(h);
}

static const char *plain_errtext(void *)
{
    return strerror(errno);
}

static void plain_close(void *h)
{
    close(fd_of(h));
}

const vlhttp_transport vlhttp_plainops = {plain_send,    plain_recv, plain_sock,
                                          plain_errtext, plain_close, plain_close};

/* ---- TLS sessions of the TLS module */

typedef int (*ssl_io)(void *s, void *buf, int len, int64_t deadline);
typedef int (*ssl_sock)(void *s);
typedef const char *(*ssl_text)(void *s);
typedef void (*ssl_free)(void *s);

static void *ssl_slot(int n)
{
    return vlhttp_ssltab ? vlhttp_ssltab[n] : nullptr;
}

static int tls_send(void *h, const void *data, int len, int64_t deadline)
{
    ssl_io f = (ssl_io)ssl_slot(21);
    return f ? f(h, (void *)data, len, deadline) : -1;
}

static int tls_recv(void *h, void *buf, int size, int64_t deadline)
{
    ssl_io f = (ssl_io)ssl_slot(22);
    return f ? f(h, buf, size, deadline) : -1;
}

static int tls_sock(void *h)
{
    ssl_sock f = (ssl_sock)ssl_slot(7);
    return f ? f(h) : -1;
}

static const char *tls_errtext(void *h)
{
    ssl_text f = (ssl_text)ssl_slot(8);
    return f ? f(h) : "";
}

/* The server's side: the session is freed, which closes its socket. */
static void tls_closeserver(void *h)
{
    ssl_free f = (ssl_free)ssl_slot(4);
    if (f)
        f(h);
}

const vlhttp_transport vlhttp_tlsops = {tls_send,    tls_recv,        tls_sock,
                                        tls_errtext, tls_closeserver, tls_closeserver};

int vlhttp_sendall(void *h, const vlhttp_transport *ops, const void *data, int len,
                   int64_t deadline)
{
    int sent = 0;
    while (sent < len) {
        int n = ops->send(h, (const char *)data + sent, len - sent, deadline);
        if (n <= 0)
            return -1;
        sent += n;
    }
    return 0;
}

/* ---- The reader */

int vlhttp_waitdata(int sock, int stopfd, int ms)
{
    struct pollfd p[2] = {{sock, POLLIN, 0}, {stopfd, POLLIN, 0}};
    for (;;) {
        int r = poll(p, stopfd >= 0 ? 2 : 1, ms);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0 || (stopfd >= 0 && p[1].revents))
            return 0;
        return 1;
    }
}

static int fill(vlhttp_reader *r)
{
    if (r->ops == &vlhttp_plainops && r->stopfd >= 0) {
        int left = vlhttp_msuntil(r->deadline);
        if (vlhttp_waitdata(fd_of(r->h), r->stopfd, left < 0 ? 0 : left) != 1)
            return -1;
    }
    int n = r->ops->recv(r->h, r->buf, (int)sizeof r->buf, r->deadline);
    if (n <= 0)
        return -1;
    r->pos = 0;
    r->len = n;
    return 0;
}

int vlhttp_readline(vlhttp_reader *r, std::string &line, size_t max)
{
    line.clear();
    for (;;) {
        if (r->pos >= r->len && fill(r) != 0)
            return -1;
        const char *start = r->buf + r->pos;
        const char *lf = (const char *)memchr(start, '\n', (size_t)(r->len - r->pos));
        size_t take = lf ? (size_t)(lf - start) + 1 : (size_t)(r->len - r->pos);
        if (line.size() + take > max)
            return 0;
        line.append(start, take);
        r->pos += (int)take;
        if (lf)
            return 1;
    }
}

int vlhttp_readbytes(vlhttp_reader *r, char *dst, int n)
{
    while (n > 0) {
        if (r->pos >= r->len && fill(r) != 0)
            return -1;
        int take = r->len - r->pos < n ? r->len - r->pos : n;
        memcpy(dst, r->buf + r->pos, (size_t)take);
        r->pos += take;
        dst += take;
        n -= take;
    }
    return 0;
}
