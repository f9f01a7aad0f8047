/*
 * The response reader: the status line and the header block (one line at
 * a time from the connection's buffer), then the body, framed by a
 * length, by chunks or by the end of the connection, into the query's
 * output; and the finish of the output, which inflates a gzip body
 * through the module zlib. A gzip body is always inflated: when the
 * module or the temporary file cannot be had, or the data are corrupt,
 * the query fails with a message instead of handing over compressed bytes.
 * Header names are compared without regard to case, as servers may write
 * them either way.
 */
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "vlhttp_client.h"

static void **ztab; /* the zlib module's table */

int vlhttp_qwrite(TRNMcontext *ctx, HttpQueryRecord *q, const void *data, int n)
{
    if (n <= 0 || q->output == 0)
        return 0;
    if (q->gzfile)
        return fwrite(data, 1, (size_t)n, q->gzfile) == (size_t)n ? 0 : -1;
    if (q->output == 1 || q->output == 2)
        return vlhttp_ni->vlwrite_bytes(ctx, data, n) == 0 ? 0 : -1;
    return fwrite(data, 1, (size_t)n, (FILE *)q->output) == (size_t)n ? 0 : -1;
}

static bool header_is(const char *line, const char *name)
{
    return strncasecmp(line, name, strlen(name)) == 0;
}

static const char *header_value(const char *line)
{
    const char *v = strchr(line, ':');
    v = v ? v + 1 : line + strlen(line);
    while (*v == ' ' || *v == '\t')
        v++;
    return v;
}

/* Whether the comma-separated value holds the token (any case). */
static bool has_token(const char *v, const char *token)
{
    size_t n = strlen(token);
    for (const char *p = v; *p;) {
        while (*p == ' ' || *p == '\t' || *p == ',')
            p++;
        size_t len = strcspn(p, ",\r\n");
        size_t t = len;
        while (t > 0 && (p[t - 1] == ' ' || p[t - 1] == '\t'))
            t--;
        if (t == n && strncasecmp(p, token, n) == 0)
            return true;
        p += len;
        if (*p == '\r' || *p == '\n')
            break;
    }
    return false;
}

/* The temporary file of a gzip body in the runtime's temporary directory,
 * gone once closed; and the zlib module, one use per body. */
static FILE *open_gzfile(TRNMcontext *ctx, HttpQueryRecord *q)
{
    void *table = nullptr;
    vldso *d = vlhttp_ni->vlopendso_locked(ctx, "zlib", &table);
    if (!d || !table) {
        if (d)
            vlhttp_ni->vlclosedso_locked("zlib");
        return nullptr;
    }
    ztab = (void **)table;
    std::string dir;
    vlhttp_ctx *c = q->conn->owner;
    if (c) {
        size_t slash = c->reqprefix.rfind('/');
        dir = slash == std::string::npos ? "." : c->reqprefix.substr(0, slash);
    } else {
        const char *t = getenv("TMPDIR");
        dir = t && *t ? t : "/tmp";
    }
    std::string name = dir + "/httpgz_XXXXXX";
    std::vector<char> path(name.begin(), name.end());
    path.push_back(0);
    int fd = mkstemp(path.data());
    FILE *f = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
    if (fd >= 0)
        unlink(path.data());
    if (!f) {
        if (fd >= 0)
            close(fd);
        vlhttp_ni->vlclosedso_locked("zlib");
    }
    return f;
}

/* Fails the gzip body that could not be prepared: the query ends 999. */
#define GZ_FAILED (-3)

static int header_line(TRNMcontext *ctx, HttpQueryRecord *q, const char *line, int n,
                       FILE **gz)
{
    bool head = (q->flags & 8) != 0;
    if (header_is(line, "Content-Encoding:") && has_token(header_value(line), "gzip") && !head &&
        q->bodylen != 0) {
        if (q->output == 0)
            q->flags |= 16; /* a gzip body nobody inflates: the stream reader refuses it */
        if (q->output == 0 || *gz)
            return 0;
        *gz = open_gzfile(ctx, q);
        if (!*gz) {
            vlhttp_msg(ctx, HTTPMSG_CANNOT_DECODE_THE);
            return GZ_FAILED;
        }
        return 0;
    }
    if ((q->flags & 2) && vlhttp_qwrite(ctx, q, line, n) != 0)
        return -1;
    if (header_is(line, "Connection:") && has_token(header_value(line), "close"))
        q->flags |= 1;
    else if (header_is(line, "Transfer-Encoding:") &&
             strncasecmp(header_value(line), "chunked", 7) == 0 && !head)
        q->bodylen = -3;
    else if (header_is(line, "Content-Length:") && q->bodylen == -2) {
        long v = atol(header_value(line));
        q->bodylen = v < 0 ? 0 : (int32_t)(v > 0x7fffffff ? 0x7fffffff : v);
        if (v < 0)
            q->flags |= 1;
    }
    return 0;
}

int vlhttp_readresp(TRNMcontext *ctx, HttpQueryRecord *q, char *buf, int size)
{
    vlhttp_conn *k = q->conn;
    int n = vlhttp_cltline(k, buf, size, q->deadline);
    if (n == -1)
        return -1;
    q->bodylen = -2;
    if (n == -2 || n < 8 || strncmp(buf, "HTTP/", 5) != 0) {
        q->status = 200;
        q->flags |= 1;
        return n == -2 ? size - 1 : n;
    }
    if (strncmp(buf + 5, "1.1", 3) != 0)
        q->flags |= 1;
    const char *blank = strchr(buf + 5, ' ');
    if (blank) {
        q->status = (int32_t)atol(blank + 1);
    } else {
        /* no status number: kept as a failed query, the connection closed */
        q->status = 999;
        q->flags |= 1;
    }
    if ((q->status >= 100 && q->status <= 199) || q->status == 204 || q->status == 304 ||
        (q->flags & 8))
        q->bodylen = 0;
    if ((q->flags & 2) && vlhttp_qwrite(ctx, q, buf, n) != 0)
        return -1;
    FILE *gz = nullptr;
    for (;;) {
        n = vlhttp_cltline(k, buf, size, q->deadline);
        if (n < 0) {
            q->gzfile = gz;
            return n;
        }
        if (strcmp(buf, "\n") == 0 || strcmp(buf, "\r\n") == 0) {
            if ((q->flags & 2) && vlhttp_qwrite(ctx, q, buf, n) != 0)
                return -1;
            q->gzfile = gz;
            return 0;
        }
        int rc = header_line(ctx, q, buf, n, &gz);
        if (rc != 0) {
            q->gzfile = gz;
            return rc;
        }
    }
}

static bool empty_line(const char *b)
{
    return strcmp(b, "\n") == 0 || strcmp(b, "\r\n") == 0;
}

/* Reads n bytes of the body into the output: 0, -1 connection, -2 output. */
static int body_bytes(TRNMcontext *ctx, HttpQueryRecord *q, long n, char *buf)
{
    while (n > 0) {
        int want = n < 2048 ? (int)n : 2048;
        int got = vlhttp_cltrecv(q->conn, buf, want, q->deadline);
        if (got < 1)
            return -1;
        if (vlhttp_qwrite(ctx, q, buf, got) != 0)
            return -2;
        n -= got;
    }
    return 0;
}

static int chunked_body(TRNMcontext *ctx, HttpQueryRecord *q, char *buf)
{
    for (;;) {
        if (vlhttp_cltline(q->conn, buf, 2048, q->deadline) < 0)
            return -1;
        char *end = nullptr;
        unsigned long size = strtoul(buf, &end, 16);
        if (end == buf)
            return -1;
        if (size > 0) {
            int rc = body_bytes(ctx, q, (long)size, buf);
            if (rc != 0)
                return rc;
        }
        if (vlhttp_cltline(q->conn, buf, 2048, q->deadline) < 0 || !empty_line(buf))
            return -1;
        if (size == 0)
            return 0;
    }
}

static int until_end(TRNMcontext *ctx, HttpQueryRecord *q, char *buf)
{
    for (;;) {
        int got = vlhttp_cltrecv(q->conn, buf, 2048, q->deadline);
        if (got == 0)
            return 0;
        if (got < 0)
            return -1;
        if (vlhttp_qwrite(ctx, q, buf, got) != 0)
            return -2;
    }
}

int vlhttp_readreply(TRNMcontext *ctx, HttpQueryRecord *q)
{
    char buf[2048];
    int r = vlhttp_readresp(ctx, q, buf, (int)sizeof buf);
    int rc = r < 0 ? -1 : 0;
    if (r > 0 && vlhttp_qwrite(ctx, q, buf, r) != 0)
        rc = -2;
    if (rc == 0 && q->bodylen == -3)
        rc = chunked_body(ctx, q, buf);
    else if (rc == 0 && q->bodylen == -2)
        rc = until_end(ctx, q, buf);
    else if (rc == 0 && q->bodylen > 0)
        rc = body_bytes(ctx, q, q->bodylen, buf);
    if (rc == 0) {
        q->bodylen = 0;
        vlhttp_saveconn(&q->conn, q->flags & 1);
        return 0;
    }
    q->status = 999;
    vlhttp_closeconn(&q->conn);
    return rc == -2 ? 13 : 0;
}

typedef void *(*zopen)(int, int, void *, int);
typedef int (*zend)(void *, int, void *, int, int, int);
typedef int (*zfeed)(void *, void *, int);
typedef int (*zread)(void *, void *, int, void *, zfeed);

static int feed(void *file, void *buf, int n)
{
    return (int)fread(buf, 1, (size_t)n, (FILE *)file);
}

/* Inflates the attached gzip file into the output: 0, or 1. */
static int inflate_body(TRNMcontext *ctx, HttpQueryRecord *q)
{
    FILE *gz = q->gzfile;
    q->gzfile = nullptr;
    int fail = 0;
    if (q->status < 900) {
        /* the bound of the inflated size: a small body that inflates to
         * gigabytes fails instead of filling the disk */
        long compressed = ftell(gz);
        unsigned long long limit = VLHTTP_BODYMAX;
        if (compressed > 0 && (unsigned long long)compressed * VLHTTP_GZRATIO > limit)
            limit = (unsigned long long)compressed * VLHTTP_GZRATIO;
        rewind(gz);
        char work[2048], buf[2048];
        void *d = ((zopen)ztab[0])(0, 0, work, (int)sizeof work);
        if (!d) {
            fail = 1;
        } else {
            unsigned long long total = 0;
            int n;
            while (!fail && (n = ((zread)ztab[2])(d, buf, (int)sizeof buf, gz, feed)) > 0) {
                total += (unsigned long long)n;
                if (total > limit || vlhttp_qwrite(ctx, q, buf, n) != 0)
                    fail = 1;
            }
            if (((zend)ztab[1])(d, 0, buf, (int)sizeof buf, 0, 0) != 0)
                fail = 1;
        }
        if (fail)
            vlhttp_msg(ctx, HTTPMSG_CANNOT_DECODE_THE);
    }
    fclose(gz);
    vlhttp_ni->vlclosedso_locked("zlib");
    return fail;
}

int vlhttp_gunzip(TRNMcontext *ctx, HttpQueryRecord *q)
{
    if (q->output == 0)
        return 0;
    int fail = q->gzfile ? inflate_body(ctx, q) : 0;
    if (q->output == 1) {
        if (vlhttp_ni->vlclosefile(ctx, 2) != 0)
            fail = 1;
    } else if (q->output != 2) {
        if (fclose((FILE *)q->output) != 0)
            fail = 1;
    }
    q->output = 0;
    return fail;
}
