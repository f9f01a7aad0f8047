/*
 * Client connections: the URL parsed once (scheme, host, port), the pool
 * asked first, then the name (or the proxy's) resolved for IPv4, a TCP
 * connection with a deadline, a tunnel through the proxy and a TLS
 * handshake for https. In restricted mode the address actually connected
 * to must be a public one unless the URL is on the allow-list, so that no
 * spelling of a name or number reaches a local or private host. Bytes a
 * step receives past its need stay in the connection's buffer.
 */
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include "vlhttp_client.h"

int vlhttp_parseurl(const char *url, vlhttp_url *u)
{
    if (!url)
        return 1;
    const char *p;
    if (strncmp(url, "http://", 7) == 0) {
        u->tls = false;
        p = url + 7;
    } else if (strncmp(url, "https://", 8) == 0) {
        u->tls = true;
        p = url + 8;
    } else {
        return 1;
    }
    for (const unsigned char *q = (const unsigned char *)url; *q; q++)
        if (*q <= ' ' || *q == 0x7f)
            return 3;
    size_t n = strcspn(p, "/?#");
    std::string auth(p, n);
    u->port = u->tls ? 443 : 80;
    u->portgiven = false;
    u->host = auth;
    size_t colon = auth.find(':');
    if (colon != std::string::npos && colon + 1 < auth.size() && auth[colon + 1] >= '0' &&
        auth[colon + 1] <= '9') {
        /* the port is digits to the end of the authority, 1 to 65535;
         * anything else stays part of the host, which then names none */
        std::string digits = auth.substr(colon + 1);
        if (digits.size() <= 5 && strspn(digits.c_str(), "0123456789") == digits.size()) {
            long port = atol(digits.c_str());
            if (port >= 1 && port <= 65535) {
                u->host = auth.substr(0, colon);
                u->port = (int)port;
                u->portgiven = true;
            }
        }
    }
    return u->host.size() >= 960 ? 2 : 0;
}

bool vlhttp_allowed(const char *url)
{
    for (const std::string &a : vlhttp_allowlist)
        if (strncasecmp(url, a.c_str(), a.size()) == 0)
            return true;
    return false;
}

/* Loopback, private, shared, link-local, unspecified, benchmark,
 * documentation, multicast and reserved IPv4 ranges. */
static bool public_v4(uint32_t a)
{
    static const struct {
        uint32_t net, mask;
    } closed[] = {
        {0x00000000, 0xff000000}, {0x0a000000, 0xff000000}, {0x64400000, 0xffc00000},
        {0x7f000000, 0xff000000}, {0xa9fe0000, 0xffff0000}, {0xac100000, 0xfff00000},
        {0xc0000000, 0xffffff00}, {0xc0000200, 0xffffff00}, {0xc0a80000, 0xffff0000},
        {0xc6120000, 0xfffe0000}, {0xc6336400, 0xffffff00}, {0xcb007100, 0xffffff00},
        {0xe0000000, 0xe0000000},
    };
    for (const auto &r : closed)
        if ((a & r.mask) == r.net)
            return false;
    return true;
}

bool vlhttp_addrok(const char *url, const struct sockaddr *addr)
{
    if (vlhttp_allowed(url))
        return true;
    if (!addr || addr->sa_family != AF_INET)
        return false;
    return public_v4(ntohl(((const struct sockaddr_in *)addr)->sin_addr.s_addr));
}

void vlhttp_setblocking(int sock, bool blocking)
{
    int fl = fcntl(sock, F_GETFL);
    if (fl >= 0)
        fcntl(sock, F_SETFL, blocking ? (fl & ~O_NONBLOCK) : (fl | O_NONBLOCK));
}

int vlhttp_tcpconnect(int sock, const struct sockaddr *addr, unsigned len, int64_t deadline)
{
    if (connect(sock, addr, len) == 0)
        return 0;
    if (errno != EINPROGRESS && errno != EAGAIN && errno != EINTR)
        return -1;
    struct pollfd p = {sock, POLLOUT, 0};
    int r;
    while ((r = poll(&p, 1, vlhttp_msuntil(deadline))) < 0 && errno == EINTR) {
    }
    if (r == 0) {
        errno = ETIMEDOUT;
        return -1;
    }
    if (r < 0)
        return -1;
    int soerr = 0;
    socklen_t sl = sizeof soerr;
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &soerr, &sl) != 0)
        soerr = ETIMEDOUT;
    if (soerr != 0) {
        errno = soerr;
        return -1;
    }
    return 0;
}

/* ---- Buffered reading */

int vlhttp_cltrecv(vlhttp_conn *k, void *buf, int size, int64_t deadline)
{
    if (k->rpos < k->rlen) {
        int n = k->rlen - k->rpos < size ? k->rlen - k->rpos : size;
        memcpy(buf, k->rbuf + k->rpos, (size_t)n);
        k->rpos += n;
        return n;
    }
    return k->ops.recv(k->handle, buf, size, deadline);
}

int vlhttp_cltline(vlhttp_conn *k, char *buf, int size, int64_t deadline)
{
    int n = 0;
    for (;;) {
        if (k->rpos >= k->rlen) {
            int got = k->ops.recv(k->handle, k->rbuf, (int)sizeof k->rbuf, deadline);
            if (got <= 0)
                return -1;
            k->rpos = 0;
            k->rlen = got;
        }
        while (k->rpos < k->rlen) {
            if (n >= size - 1) {
                buf[n] = 0;
                return -2;
            }
            char ch = k->rbuf[k->rpos++];
            buf[n++] = ch;
            if (ch == '\n') {
                buf[n] = 0;
                return n;
            }
        }
    }
}

/* ---- Opening */

typedef const char *(*ssl_text)(void *s);
typedef void (*ssl_free)(void *s);
typedef void (*ssl_cleanup)(void *obj, int zero);

static void tls_closeclient(void *h)
{
    if (vlhttp_ssltab) {
        ((ssl_free)vlhttp_ssltab[4])(h);
        ((ssl_cleanup)vlhttp_ssltab[9])(nullptr, 0);
    }
    vlhttp_ni->vlclosedso_locked("vlssl");
}

static void fmt_err(char *err, int size, const char *label, const char *text)
{
    snprintf(err, (size_t)size, "%s: %s", label, text);
}

static std::string tr(const char *msg)
{
    return msg; /* the module's domain translates at print time */
}

bool vlhttp_hostchars(const std::string &h)
{
    if (h.empty())
        return false;
    for (char ch : h)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
              ch == '-' || ch == '.' || ch == '_'))
            return false;
    return true;
}

static bool open_ssl(TRNMcontext *ctx)
{
    void *table = nullptr;
    vldso *d = vlhttp_ni->vlopendso_locked(ctx, "vlssl", &table);
    uintptr_t version = 0; /* module properties are words of the pointer's width */
    if (d && (vlhttp_ni->TRNMgetdsoprop(d, 2, &version) != 0 || version < 1003000 || !table)) {
        vlhttp_ni->vlclosedso_locked("vlssl");
        return false;
    }
    if (!d)
        return false;
    vlhttp_ssltab = (void **)table;
    return true;
}

/* Resolves and connects: the socket, or -1 with err filled (*code is the
 * result to give). */
static int open_socket(vlhttp_ctx *c, const char *url, const vlhttp_url &u, const char *label,
                       char *err, int errsize, int64_t deadline, int *code)
{
    bool viaproxy = c && !c->proxy.empty();
    std::string name = viaproxy ? c->proxy : u.host;
    std::string service = std::to_string(viaproxy ? c->proxyport : u.port);
    *code = -1;
    struct addrinfo hints = {}, *res = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    int rc = vlhttp_hostchars(name) ? getaddrinfo(name.c_str(), service.c_str(), &hints, &res)
                                  : EAI_NONAME;
    if (rc != 0 || !res) {
        fmt_err(err, errsize, label, rc == EAI_SYSTEM ? strerror(errno) : gai_strerror(rc));
        return -1;
    }
    if (vlhttp_restricted && !viaproxy && !vlhttp_addrok(url, res->ai_addr)) {
        freeaddrinfo(res);
        snprintf(err, (size_t)errsize, "%s", "Operation disabled by restrictions");
        *code = TRNM_RT_ERROR;
        return -1;
    }
    if (deadline > 0 && vlhttp_now() > deadline) {
        freeaddrinfo(res);
        fmt_err(err, errsize, label, strerror(ETIMEDOUT));
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && deadline > 0)
        vlhttp_setblocking(fd, false);
    int one = 1;
    if (fd >= 0) /* a body follows its headers at once */
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (fd < 0 || vlhttp_tcpconnect(fd, res->ai_addr, res->ai_addrlen, deadline) != 0) {
        fmt_err(err, errsize, label, strerror(errno));
        if (fd >= 0)
            close(fd);
        freeaddrinfo(res);
        return -1;
    }
    freeaddrinfo(res);
    return fd;
}

static int fail_tls(bool tls, int code)
{
    if (tls)
        vlhttp_ni->vlclosedso_locked("vlssl");
    return code;
}

int vlhttp_connect(TRNMcontext *ctx, vlhttp_ctx *c, const char *url, const char *label,
                   vlhttp_conn **out, char *err, int errsize, int64_t deadline)
{
    *out = nullptr;
    vlhttp_url u;
    int pr = vlhttp_parseurl(url, &u);
    if (pr == 1 || pr == 3) {
        snprintf(err, (size_t)errsize,
                 tr(pr == 1 ? "%s: Invalid query (only 'http' or 'https')"
                            : "%s: Invalid character in query").c_str(),
                 label);
        return TRNM_RT_ERROR;
    }
    if (u.tls && !open_ssl(ctx)) {
        snprintf(err, (size_t)errsize, "%s", "Failed to load `vlssl' for https");
        return TRNM_RT_ERROR;
    }
    if (pr == 2) {
        snprintf(err, (size_t)errsize, "%s: Query too long", label);
        return fail_tls(u.tls, TRNM_RT_ERROR);
    }
    if (c && c->maxconn > 0) {
        vlhttp_conn *k = vlhttp_poolget(c, u);
        if (k) {
            if (c->debug > 0)
                vlhttp_trace("Restore connection %p (%s:%d)\n", (void *)k, k->host.c_str(),
                             k->port);
            *out = k;
            return fail_tls(u.tls, 0); /* the pooled connection holds its own use */
        }
    }
    int code;
    int fd = open_socket(c, url, u, label, err, errsize, deadline, &code);
    if (fd < 0)
        return fail_tls(u.tls, code);
    vlhttp_conn *k = new (std::nothrow) vlhttp_conn();
    if (!k) {
        close(fd);
        vlhttp_nomem(ctx);
        return fail_tls(u.tls, TRNM_RT_ERROR);
    }
    k->owner = c;
    k->host = u.host;
    k->port = u.port;
    k->tls = u.tls;
    k->ops = vlhttp_plainops;
    k->handle = (void *)(intptr_t)fd;
    if (u.tls) {
        if (c && !c->proxy.empty() && vlhttp_tunnel(fd, u.host, u.port, deadline) != 0) {
            snprintf(err, (size_t)errsize, "%s", "Failed to connect through proxy");
            close(fd);
            delete k;
            return fail_tls(true, -1);
        }
        char sslerr[1024] = "";
        void *s = ((vlhttp_sslconnect)vlhttp_ssltab[20])(ctx, fd, sslerr, (int)sizeof sslerr,
                                                         deadline);
        if (!s) {
            snprintf(err, (size_t)errsize, "SSL connect failed (%s)", sslerr);
            close(fd);
            delete k;
            return fail_tls(true, -1);
        }
        if (c && c->debug > 0)
            vlhttp_trace("SSL cipher: %s\n", ((ssl_text)vlhttp_ssltab[3])(s));
        k->handle = s;
        k->ops = vlhttp_tlsops;
        k->ops.closeclient = tls_closeclient;
    }
    *out = k;
    if (c && c->debug > 0)
        vlhttp_trace("Open connection %p (%s:%d)\n", (void *)k, k->host.c_str(), k->port);
    return 0;
}
