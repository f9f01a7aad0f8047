/*
 * The launcher login (USE context, then HASH and PASS with the HMAC-MD5
 * answer to the server's challenge when it asks for a password, the
 * settings, START), the "tsrv" connection-string grammar and the TCP
 * connection.
 *
 * A server that keeps only salted hashes of its passwords says so in its
 * password request: "PASS? <salt in hexadecimal>". The password then
 * enters the answer as its derived key (vljobs_derivekey, the same on both
 * sides), so the server never needs it in clear; a bare "PASS?" keeps the
 * password itself in the answer.
 */
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "remote_conn.h"
#include "vljobs_hmac.h"

static int hexval(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* n bytes from 2n hexadecimal digits: 0, or -1. */
static int unhex(const char *s, unsigned char *out, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        int hi = hexval(s[2 * i]), lo = hi < 0 ? -1 : hexval(s[2 * i + 1]);
        if (lo < 0)
            return -1;
        out[i] = (unsigned char)(hi * 16 + lo);
    }
    return 0;
}

std::string vljobs_maskpassword(const std::string &text)
{
    size_t bar = text.find('|');
    std::string head = text.substr(0, bar), tail = bar == std::string::npos ? "" : text.substr(bar);
    /* the password is what follows the second "/" outside the port's
       parenthesis (which may hold a path with slashes of its own) */
    int slashes = 0;
    for (size_t i = 0; i < head.size(); i++) {
        size_t close = head[i] == '(' ? head.find(')', i) : std::string::npos;
        if (close != std::string::npos) {
            i = close;
        } else if (head[i] == '/' && ++slashes == 2) {
            if (i + 1 < head.size())
                head.replace(i + 1, std::string::npos, "****");
            break;
        }
    }
    return head + tail;
}

/* ---- The login */

enum { ANS_OK, ANS_PASS, ANS_ERROR, ANS_LOST };

/* The link of a login: one socket, or the two pipes of a child. */
struct loginlink {
    int rd, wr, socket;
    Router *trace;
    int (*stopcheck)(void *data);
    void *stopdata;
    long deadline;
};

static ssize_t put(const loginlink &l, const char *p, size_t n)
{
    return l.socket ? send(l.wr, p, n, MSG_NOSIGNAL) : write(l.wr, p, n);
}

/* One byte of the server's answer; -1 with errno ECANCELED when the
 * stop check asks for it, ETIMEDOUT past the deadline. */
static ssize_t get(const loginlink &l, char *c)
{
    while (l.stopcheck || l.deadline) {
        long wait = 200;
        if (l.deadline) {
            long left = l.deadline - vljobs_nowms();
            if (left <= 0) {
                errno = ETIMEDOUT;
                return -1;
            }
            wait = left < wait ? left : wait;
        }
        struct pollfd p = {l.rd, POLLIN, 0};
        int n = poll(&p, 1, (int)wait);
        if (n > 0 || (n < 0 && errno != EINTR))
            break;
        if (l.stopcheck && l.stopcheck(l.stopdata)) {
            errno = ECANCELED;
            return -1;
        }
    }
    return l.socket ? recv(l.rd, c, 1, 0) : read(l.rd, c, 1);
}

static int sendline(const loginlink &s, std::string line)
{
    if (line.size() > 511)
        line.resize(511);
    if (line.compare(0, 5, "START") != 0)
        distlog(5, s.trace, "tsrv send <%s>\n", line.c_str());
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = put(s, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += (size_t)n;
    }
    return 0;
}

/* One answer line of the server, read byte by byte up to its line feed
 * (at most 512 bytes) so that nothing after it is taken from the link. */
static int answer(const loginlink &s, std::string *line)
{
    line->clear();
    while (line->size() < 512) {
        char c;
        ssize_t n = get(s, &c);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return line->empty() ? ANS_LOST : ANS_ERROR;
        *line += c;
        if (c == '\n')
            break;
    }
    if (line->compare(0, 2, "OK") == 0)
        return ANS_OK;
    if (line->compare(0, 5, "PASS?") == 0)
        return ANS_PASS;
    if (!line->empty() && line->back() == '\n') {
        line->pop_back();
        if (!line->empty() && line->back() == '\r')
            line->pop_back();
    }
    *line = vljobs_peertext(line->data(), (int)line->size());
    distlog(5, s.trace, "tsrv error <%s>\n", line->c_str());
    return ANS_ERROR;
}

/* The salt of a password request "PASS? <hex>", or "" for a bare one. */
static std::string salt_of(const std::string &line)
{
    size_t p = 5;
    while (p < line.size() && line[p] == ' ')
        p++;
    std::string salt;
    while (p < line.size() && hexval(line[p]) >= 0 && salt.size() < 128)
        salt += line[p++];
    return salt;
}

static int password_step(const loginlink &s, const std::string &context, std::string password,
                         const std::string &salt, std::string *why)
{
    if (password.empty()) {
        *why = "password required";
        return 1;
    }
    *why = "incorrect password";
    std::string line;
    if (sendline(s, "HASH\n") != 0 || answer(s, &line) != ANS_OK || line.size() < 35)
        return 1;
    unsigned char challenge[16];
    if (unhex(line.c_str() + 3, challenge, 16) != 0)
        return 1;
    if (!salt.empty())
        password = vljobs_derivekey(salt, password);
    if (sendline(s, vljobs_passline(challenge, context, password)) != 0 || answer(s, &line) != ANS_OK)
        return 1;
    return 0;
}

/* 0 logged in and started, 1 refused (*why set), 2 link failure. */
int vljobs_login(connrec *c, const std::string &context, const std::string &password,
                 const std::string &settings, std::string *why)
{
    loginlink s = {c->rd, c->wr, c->socket, c->trace, c->stopcheck, c->stopdata, c->deadline};
    std::string line;
    if (sendline(s, "USE " + context + "\n") != 0)
        return 2;
    int a = answer(s, &line);
    if (a == ANS_LOST)
        return 2;
    if (a == ANS_ERROR) {
        *why = line.empty() ? "context not found" : line;
        return 1;
    }
    if (a == ANS_PASS && password_step(s, context, password, salt_of(line), why) != 0)
        return 1;
    std::string rest = settings;
    while (!rest.empty()) {
        size_t bar = rest.find('|');
        std::string item = rest.substr(0, bar);
        if (sendline(s, item + "\n") != 0)
            return 2;
        a = answer(s, &line);
        if (a == ANS_LOST)
            return 2;
        if (a != ANS_OK) {
            *why = a == ANS_PASS || line.empty() || line == "ERROR" ? "error with `" + item + "'"
                                                                   : line;
            return 1;
        }
        rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
    }
    return sendline(s, "START\n") == 0 ? 0 : 2;
}

/* ---- Connection strings */

/* host[(port)][/ctx[/pass]][|settings]: 0, or -1 with *why. */
int vljobs_parsetsrv(const std::string &text, std::string *host, std::string *port,
                     std::string *context, std::string *password, std::string *settings,
                     const char **why)
{
    std::string t = text;
    size_t bar = t.find('|');
    *settings = bar == std::string::npos ? "" : t.substr(bar + 1);
    if (bar != std::string::npos)
        t.resize(bar);
    std::string rest;
    size_t open = t.find('(');
    *port = "2513";
    if (open != std::string::npos) {
        size_t close = t.find(')', open);
        size_t b = open + 1;
        while (b < t.size() && t[b] == ' ')
            b++;
        if (close == std::string::npos || close <= b) {
            *why = "wrong port number";
            return -1;
        }
        *port = t.substr(b, close - b);
        *host = t.substr(0, open);
        rest = t.substr(close + 1);
    } else {
        size_t slash = t.find('/');
        *host = t.substr(0, slash);
        rest = slash == std::string::npos ? "" : t.substr(slash);
    }
    if (host->find('/') != std::string::npos) {
        size_t slash = host->find('/');
        rest = host->substr(slash) + rest;
        host->resize(slash);
    }
    *context = "tarnel";
    password->clear();
    if (!rest.empty() && rest[0] == '/') {
        std::string cp = rest.substr(1);
        if (!cp.empty() && cp[0] != '/') {
            size_t s2 = cp.find('/');
            *context = cp.substr(0, s2);
            if (s2 != std::string::npos)
                *password = cp.substr(s2 + 1);
        }
    }
    size_t h = host->find_first_not_of(' ');
    *host = h == std::string::npos ? "" : host->substr(h);
    if (host->empty()) {
        *why = "host not found";
        return -1;
    }
    for (char c : *port)
        if (c < '0' || c > '9') {
            *why = "wrong port number";
            return -1;
        }
    return 0;
}

/* Waits for a non-blocking connect to finish: 0 connected, else -1 with
 * *why set ("timeout" past the deadline). */
static int connect_finish(int s, long deadline, std::string *why)
{
    for (;;) {
        long left = deadline - vljobs_nowms();
        if (left <= 0) {
            *why = "timeout";
            return -1;
        }
        struct pollfd p = {s, POLLOUT, 0};
        int n = poll(&p, 1, left > 1000 ? 1000 : (int)left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = strerror(errno);
            return -1;
        }
        if (n == 0)
            continue;
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            err = errno;
        if (err != 0) {
            *why = strerror(err);
            return -1;
        }
        return 0;
    }
}

/* Connects s, within the deadline when there is one: 0, or -1. */
static int connect_within(int s, const struct addrinfo *a, long deadline, std::string *why)
{
    if (!deadline) {
        if (connect(s, a->ai_addr, a->ai_addrlen) == 0)
            return 0;
        *why = strerror(errno);
        return -1;
    }
    int fl = fcntl(s, F_GETFL);
    if (fl < 0 || fcntl(s, F_SETFL, fl | O_NONBLOCK) != 0) {
        *why = strerror(errno);
        return -1;
    }
    int rc = connect(s, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno != EINPROGRESS) {
        *why = strerror(errno);
        return -1;
    }
    if (rc != 0 && connect_finish(s, deadline, why) != 0)
        return -1;
    if (fcntl(s, F_SETFL, fl) != 0) {
        *why = strerror(errno);
        return -1;
    }
    return 0;
}

int vljobs_tcpconnect(const std::string &host, const std::string &port, std::string *why,
                      long deadline)
{
    struct addrinfo hints = {}, *res = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &res);
    if (rc != 0 || !res) {
        *why = gai_strerror(rc);
        return -1;
    }
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        *why = strerror(errno);
    } else if (connect_within(s, res, deadline, why) != 0) {
        close(s);
        s = -1;
    }
    freeaddrinfo(res);
    if (s >= 0) {
        int one = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return s;
}

/* ---- "tssh": the launcher server's ssh client mode on this machine */

/* A host name that cannot be taken for an option of the ssh client. */
int vljobs_plainhost(const std::string &h)
{
    if (h.empty() || h[0] == '-')
        return 0;
    for (char c : h)
        if (!isalnum((unsigned char)c) && !strchr("._-:@[]", c))
            return 0;
    return 1;
}

/* host(port[,khfile]) or host(khfile[,port]): the parenthesis taken out
 * of text. 0, or -1 ("wrong port number"). */
int vljobs_sshparens(std::string *text, std::string *port, std::string *kh)
{
    size_t bar = text->find('|');
    std::string head = text->substr(0, bar), tail = bar == std::string::npos ? "" : text->substr(bar);
    size_t open = head.find('(');
    if (open == std::string::npos)
        return 0;
    size_t close = head.find(')', open);
    size_t b = head.find_first_not_of(' ', open + 1);
    if (close == std::string::npos || b == std::string::npos || b >= close)
        return -1;
    std::string inner = head.substr(b, close - b), first = inner, second;
    size_t comma = inner.find(',');
    if (comma != std::string::npos) {
        first = inner.substr(0, comma);
        size_t c2 = inner.find_first_not_of(' ', comma + 1);
        second = c2 == std::string::npos ? "" : inner.substr(c2);
        if (second.empty())
            return -1;
    }
    if (first.empty())
        return -1;
    if (isdigit((unsigned char)first[0])) {
        *port = first;
        *kh = second;
    } else {
        *kh = first;
        if (!second.empty() && !isdigit((unsigned char)second[0]))
            return -1;
        *port = second;
    }
    *text = head.substr(0, open) + head.substr(close + 1) + tail;
    return 0;
}

/* The template's words with the first %h, %p and %f each replaced by
 * their value inside the word that holds it: a value is always one
 * argument of its own, whatever it contains. */
std::vector<std::string> vljobs_sshargv(const std::string &tmpl, const std::string &host,
                                        const std::string &port, const std::string &kh)
{
    std::vector<std::string> argv;
    if (vljobs_splitcommand(tmpl.c_str(), &argv) != 0)
        return argv;
    const char *marks[3] = {"%h", "%p", "%f"};
    const std::string *vals[3] = {&host, &port, &kh};
    for (int k = 0; k < 3; k++) {
        for (std::string &w : argv) {
            size_t at = w.find(marks[k]);
            if (at != std::string::npos) {
                w.replace(at, 2, *vals[k]);
                break;
            }
        }
    }
    return argv;
}
