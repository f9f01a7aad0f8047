/*
 * The I/O driver "url": a stream named url:http://... reads the body of a
 * GET (status 2xx only), a stream opened for writing collects its bytes
 * in a temporary file that is sent with PUT when the stream is closed,
 * and deleting such a name sends DELETE. Each failure sets the driver's
 * explanation.
 */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "vlhttp_client.h"
#include "vlstream.h"

namespace {

const char *const IDENTITY = "Accept-Encoding: identity";

struct reader {
    HttpQueryRecord q;
    long chunkleft;
};

struct writer {
    std::string url, path;
    FILE *f;
};

void explain(TRNMcontext *ctx, const char *text)
{
    vlhttp_ni->vlsetioerrmsg(ctx, text);
}

void explain_status(TRNMcontext *ctx, int status)
{
    const char *p = vlhttp_reason(status);
    char buf[64];
    if (!p) {
        snprintf(buf, sizeof buf, "HTTP error %d", status);
        p = buf;
    }
    explain(ctx, p);
}

bool scheme_ok(const char *name)
{
    return name && (strncmp(name, "http://", 7) == 0 || strncmp(name, "https://", 8) == 0);
}

void *open_writer(TRNMcontext *ctx, const char *name)
{
    static int counter;
    writer *w = new (std::nothrow) writer;
    if (!w) {
        explain(ctx, "out of memory");
        return nullptr;
    }
    char tmp[64];
    snprintf(tmp, sizeof tmp, "tmp:httpiodrv_%lx_%d", (unsigned long)(uintptr_t)ctx,
             counter & 0xffff);
    w->url = name;
    w->path = vlhttp_tmpname(ctx, tmp);
    w->f = fopen(w->path.c_str(), "wbe");
    if (!w->f) {
        explain(ctx, "cannot create a temporary file");
        delete w;
        return nullptr;
    }
    counter++;
    return w;
}

void *url_open(TRNMcontext *ctx, int *mode, const char *name, int *)
{
    if (!scheme_ok(name)) {
        explain(ctx, "invalid query (only 'http' or 'https')");
        return nullptr;
    }
    if (*mode & VLF_WRITE)
        return open_writer(ctx, name);
    reader *r = new (std::nothrow) reader();
    if (!r) {
        explain(ctx, "out of memory");
        return nullptr;
    }
    if (vlhttp_restricted && !vlhttp_hostok(name)) {
        explain(ctx, "access denied");
        delete r;
        return nullptr;
    }
    char err[128] = "";
    int rc = vlhttp_sendreq(ctx, vlhttp_modelctx(ctx), HTTP_GET, name, nullptr, IDENTITY, &r->q,
                            err, (int)sizeof err);
    if (rc != 0) {
        explain(ctx, err[0] ? err : "I/O Error (connection lost)");
        delete r;
        return nullptr;
    }
    r->q.flags &= ~2;
    r->q.output = 0;
    return r;
}

const char *conn_error(reader *r)
{
    return r->q.conn ? r->q.conn->ops.errtext(r->q.conn->handle) : "I/O Error (connection lost)";
}

int fail_read(TRNMcontext *ctx, reader *r, const char *why)
{
    explain(ctx, why ? why : conn_error(r));
    r->q.flags |= 1;
    r->q.bodylen = 0;
    return -1;
}

int read_chunked(TRNMcontext *ctx, reader *r, char *buf, int size)
{
    vlhttp_conn *k = r->q.conn;
    if (r->chunkleft == 0) {
        char line[2048];
        if (vlhttp_cltline(k, line, (int)sizeof line, r->q.deadline) < 0)
            return fail_read(ctx, r, nullptr);
        char *end;
        r->chunkleft = (long)strtoul(line, &end, 16);
        if (end == line)
            return fail_read(ctx, r, "corrupted data stream");
        if (r->chunkleft == 0) {
            if (vlhttp_cltline(k, line, (int)sizeof line, r->q.deadline) < 0 ||
                (strcmp(line, "\n") != 0 && strcmp(line, "\r\n") != 0))
                return fail_read(ctx, r, "corrupted data stream");
            r->q.bodylen = 0;
            return 0;
        }
    }
    int want = r->chunkleft < size ? (int)r->chunkleft : size;
    int got = vlhttp_cltrecv(k, buf, want, r->q.deadline);
    if (got < 1)
        return fail_read(ctx, r, nullptr);
    r->chunkleft -= got;
    if (r->chunkleft == 0) {
        char line[8];
        if (vlhttp_cltline(k, line, (int)sizeof line, r->q.deadline) < 0 ||
            (strcmp(line, "\n") != 0 && strcmp(line, "\r\n") != 0))
            return fail_read(ctx, r, "corrupted data stream");
    }
    return got;
}

int url_read(TRNMcontext *ctx, void *handle, char *buf, int size)
{
    reader *r = (reader *)handle;
    HttpQueryRecord &q = r->q;
    if (!q.conn)
        return q.bodylen == 0 ? 0 : -1;
    if (q.bodylen == -1) {
        int n = vlhttp_readresp(ctx, &q, buf, size);
        if (n < 0)
            return fail_read(ctx, r, n == -3 ? "cannot decode the gzip body" : nullptr);
        if (n > 0)
            return n;
        if (q.flags & 16)
            return fail_read(ctx, r, "cannot decode the gzip body");
        if (q.status / 100 != 2) {
            q.flags |= 1;
            explain_status(ctx, q.status);
            q.bodylen = 0;
            return -1;
        }
    }
    if (q.bodylen == -3)
        return read_chunked(ctx, r, buf, size);
    if (q.bodylen == -2) {
        int got = vlhttp_cltrecv(q.conn, buf, size, q.deadline);
        if (got < 0)
            return fail_read(ctx, r, nullptr);
        if (got == 0)
            q.bodylen = 0;
        return got;
    }
    if (q.bodylen == 0)
        return 0;
    int want = q.bodylen < size ? q.bodylen : size;
    int got = vlhttp_cltrecv(q.conn, buf, want, q.deadline);
    if (got < 1)
        return fail_read(ctx, r, nullptr);
    q.bodylen -= got;
    return got;
}

int url_write(TRNMcontext *, void *handle, char *bytes, int n)
{
    writer *w = (writer *)handle;
    return fwrite(bytes, 1, (size_t)n, w->f) == (size_t)n ? n : -1;
}

/* Sends method for the URL, the answer discarded: its status, or -1 when
 * sending failed (err filled). */
int plain_query(TRNMcontext *ctx, int method, const char *url, const char *in, char *err,
                int size)
{
    HttpQueryRecord q;
    if (vlhttp_sendreq(ctx, vlhttp_modelctx(ctx), method, url, in, IDENTITY, &q, err, size) != 0)
        return -1;
    q.output = 0;
    vlhttp_readreply(ctx, &q);
    return q.status;
}

int close_writer(TRNMcontext *ctx, writer *w)
{
    int rc = 0;
    if (fclose(w->f) != 0) {
        rc = 1;
    } else if (vlhttp_restricted && !vlhttp_hostok(w->url.c_str())) {
        explain(ctx, "access denied");
        rc = -1;
    } else {
        char err[128] = "";
        std::string in = ":" + w->path;
        int st = plain_query(ctx, HTTP_PUT, w->url.c_str(), in.c_str(), err, (int)sizeof err);
        if (st < 0) {
            explain(ctx, err);
            rc = -2;
        } else if (st >= 900) {
            explain(ctx, "");
            rc = -3;
        } else if (st / 100 != 2) {
            explain_status(ctx, st);
            rc = -4;
        }
    }
    unlink(w->path.c_str());
    delete w;
    return rc;
}

int url_close(TRNMcontext *ctx, void *handle, int mode)
{
    if (mode & VLF_WRITE)
        return close_writer(ctx, (writer *)handle);
    reader *r = (reader *)handle;
    vlhttp_saveconn(&r->q.conn, (r->q.flags & 1) || r->q.bodylen != 0);
    delete r;
    return 0;
}

int url_delete(TRNMcontext *ctx, const char *name)
{
    if (vlhttp_restricted && !vlhttp_hostok(name)) {
        explain(ctx, "access denied");
        return 4;
    }
    char err[128] = "";
    int st = plain_query(ctx, HTTP_DELETE, name, nullptr, err, (int)sizeof err);
    if (st / 100 == 2)
        return 0;
    if (st < 0)
        explain(ctx, err);
    else
        explain_status(ctx, st);
    return 4;
}

} // namespace

vliodriver vlhttp_urlops[] = {
    {VLDRV_OPEN, (void *)url_open},     {VLDRV_CLOSE, (void *)url_close},
    {VLDRV_READ, (void *)url_read},     {VLDRV_WRITE, (void *)url_write},
    {VLDRV_SYNTAX, (void *)"URL"},      {VLDRV_DELETE, (void *)url_delete},
    {0, nullptr},
};
