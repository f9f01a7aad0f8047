/*
 * The request writer: the input file's length (or chunked for a stream),
 * the deadlines of the context, the connection, then the request line
 * (the method and the caller's URL in absolute form), the header block
 * and the body. A connection taken from the pool that fails on the first
 * send is replaced once by a fresh one. Caller texts that would end a
 * line early (CR or LF in the URL, CR or control characters inside a
 * header line) are refused: they would let the caller forge requests.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vlhttp_client.h"

std::string vlhttp_tmpname(TRNMcontext *ctx, const char *name)
{
    TRNMcell cell = {};
    vlhttp_ni->vlgetctrlpar(ctx, 8, &cell);
    std::string rest = std::string(name + 4).substr(0, 1023);
    return std::string(cell.p ? (const char *)cell.p : "") + "/" + rest;
}

/* The body length of an input: >= 0 a file's size, -1 chunked (a driver's
 * stream or a size unknown), -2 unreadable, -3 none. */
static long input_length(TRNMcontext *ctx, const char *in)
{
    if (!in || !*in || strcmp(in, "null:") == 0)
        return -3;
    std::string name = strncmp(in, "tmp:", 4) == 0 ? vlhttp_tmpname(ctx, in) : std::string(in);
    if (name[0] == ':')
        name = name.substr(1);
    else {
        size_t colon = name.find(':');
        if (colon != std::string::npos && colon != 1)
            return -1;
    }
    char norm[4096];
    if (vlhttp_ni->vlpathcheck(ctx, name.c_str(), norm, (int)sizeof norm, 0) != 0)
        return -2;
    int fd = open(norm, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -2;
    struct stat st;
    long len = fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                   ? (st.st_size > 2147483647 ? 2147483647L : (long)st.st_size)
                   : -1;
    close(fd);
    return len;
}

static const char *method_text(int method)
{
    switch (method) {
    case HTTP_GET: return "GET ";
    case HTTP_POST: return "POST ";
    case HTTP_PUT: return "PUT ";
    case HTTP_DELETE: return "DELETE ";
    case HTTP_HEAD: return "HEAD ";
    default: return nullptr;
    }
}

static void deadlines(vlhttp_ctx *c, int64_t *con, int64_t *req)
{
    *con = *req = 0;
    if (!c || (c->maxcontime == 0 && c->maxreqtime == 0))
        return;
    int64_t now = vlhttp_now();
    if (c->maxcontime && (c->maxcontime < c->maxreqtime || c->maxreqtime == 0)) {
        *con = now + c->maxcontime + 1;
        *req = c->maxreqtime ? now + c->maxreqtime + 1 : 0;
    } else {
        *con = *req = now + c->maxreqtime + 1;
    }
}

/* Header lines of the caller: each trimmed, ended by CRLF; false when one
 * holds a control character (other than a tab) inside it. */
static bool extra_lines(const char *text, std::vector<std::string> &lines)
{
    const char *p = text;
    while (p && *p) {
        while (*p && strchr(" \t\r\n", *p))
            p++;
        if (!*p)
            break;
        const char *e = strchr(p, '\n');
        size_t n = e ? (size_t)(e - p) : strlen(p);
        std::string line(p, n);
        p += e ? n + 1 : n;
        while (!line.empty() && strchr(" \t\r\n", line.back()))
            line.pop_back();
        for (unsigned char ch : line)
            if ((ch < ' ' && ch != '\t') || ch == 0x7f)
                return false;
        lines.push_back(line);
    }
    return true;
}

/* A pooled connection that is readable before any request was sent: the
 * server closed it (or sent what nobody asked for). */
static bool stale(vlhttp_conn *k)
{
    struct pollfd p = {k->ops.sock(k->handle), POLLIN, 0};
    return poll(&p, 1, 0) != 0;
}

static bool send_all(vlhttp_conn *k, const std::string &s, int64_t deadline)
{
    if (k->rlen < 0)
        return false;
    return k->ops.send(k->handle, s.data(), (int)s.size(), deadline) == (int)s.size();
}

static int send_body(TRNMcontext *ctx, vlhttp_conn *k, const char *in, long len,
                     int64_t deadline)
{
    if (vlhttp_ni->vlopenfile(ctx, 1, in) < 0)
        return 13;
    char buf[2048];
    int n, rc = 0;
    while ((n = vlhttp_ni->vlread_bytes(ctx, buf, (int)sizeof buf)) > 0) {
        std::string chunk;
        if (len == -1) {
            char hex[16];
            snprintf(hex, sizeof hex, "%x\r\n", n);
            chunk = hex + std::string(buf, (size_t)n) + "\r\n";
        } else {
            chunk.assign(buf, (size_t)n);
        }
        if (!send_all(k, chunk, deadline)) {
            rc = -2;
            break;
        }
    }
    vlhttp_ni->vlclosefile(ctx, 0);
    if (rc == 0 && n < 0)
        rc = 13;
    if (rc == 0 && len == -1 && !send_all(k, "0\r\n\r\n", deadline))
        rc = 13;
    return rc;
}

int vlhttp_sendreq(TRNMcontext *ctx, vlhttp_ctx *c, int method, const char *url,
                   const char *infile, const char *headers, HttpQueryRecord *q, char *err,
                   int errsize)
{
    *q = HttpQueryRecord{};
    q->bodylen = -1;
    q->flags = !c ? 1 : ((c->flags & 2) ? 2 : 0);
    long len = input_length(ctx, infile);
    if (len == -2) {
        snprintf(err, (size_t)errsize, "%s", "cannot read data file");
        return 13;
    }
    const char *label = method_text(method);
    if (!label) {
        snprintf(err, (size_t)errsize, "%s", "httpsend: Invalid query type");
        return TRNM_RT_ERROR;
    }
    if (method == HTTP_HEAD)
        q->flags |= 8;
    if (method == HTTP_GET || method == HTTP_DELETE || method == HTTP_HEAD)
        len = -3;
    else if (len == -3)
        len = 0;
    std::vector<std::string> lines;
    if (!extra_lines(headers, lines)) {
        snprintf(err, (size_t)errsize, "%sInvalid character in header lines", label);
        return TRNM_RT_ERROR;
    }
    int64_t condl, reqdl;
    deadlines(c, &condl, &reqdl);
    q->deadline = reqdl;
    int rc = vlhttp_connect(ctx, c, url, label, &q->conn, err, errsize, condl);
    if (rc != 0)
        return rc;
    vlhttp_conn *k = q->conn;
    std::string hdr = " HTTP/1.1\r\nHost: " + k->host;
    if (k->port != (k->tls ? 443 : 80))
        hdr += ":" + std::to_string(k->port);
    hdr += "\r\n";
    if (len >= 0)
        hdr += "Content-Length: " + std::to_string(len) + "\r\n";
    else if (len == -1)
        hdr += "Transfer-Encoding: chunked\r\n";
    if (!headers || !strstr(headers, "Accept-Encoding: ")) {
        hdr += "Accept-Encoding: gzip\r\n";
        q->flags |= 4;
    }
    if (c && c->maxconn < 1)
        hdr += "Connection: close\r\n";
    for (const std::string &l : lines)
        hdr += l + "\r\n";
    hdr += "\r\n";
    std::string line = std::string(label) + url;
    if (k->reused && stale(k))
        k->rlen = -1; /* fails the first send below: a fresh connection */
    /* the request line and the header block in one send: two small
     * writes would wait for the peer's delayed acknowledgement */
    line += hdr;
    while (!send_all(k, line, reqdl)) {
        if (!k->reused) {
            vlhttp_closeconn(&q->conn);
            return -2;
        }
        /* a pooled connection the server closed meanwhile: a fresh one */
        vlhttp_closeconn(&q->conn);
        if (c && c->maxconn > 0) {
            /* the next connection must not come from the pool again */
            vlhttp_dropconns(c);
        }
        rc = vlhttp_connect(ctx, c, url, label, &q->conn, err, errsize, condl);
        if (rc != 0)
            return rc;
        k = q->conn;
    }
    if (len > 0 || len == -1) {
        rc = send_body(ctx, k, infile, len, reqdl);
        if (rc != 0) {
            vlhttp_closeconn(&q->conn);
            return rc;
        }
    }
    vlhttp_setblocking(k->ops.sock(k->handle), reqdl <= 0);
    return 0;
}
