/*
 * Requests of the embedded server: reading one request from a new
 * connection (request line, headers, body) within its deadlines and size
 * limits, deciding whether the server answers it (a static file or an
 * error) or the model does, storing model requests in the request table
 * with their body or parameter file, announcing them as EVENT_HTTPNEW
 * through the jobs module, and the request accessors of the language.
 *
 * Header names are matched case-insensitively as whole names; a body is
 * framed by exactly one Content-Length or by a chunked Transfer-Encoding,
 * never both.
 */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "vlhttp.h"

static const int methodbits[] = {0, HTTP_GET, HTTP_POST, HTTP_PUT, HTTP_DELETE, HTTP_HEAD};

std::string vlhttp_reqfile(const vlhttp_ctx *c, int n)
{
    return c->reqprefix + std::to_string(n);
}

/* ---- The request table */

int vlhttp_newreq(vlhttp_ctx *c, void *handle, const vlhttp_transport *ops, const char *from,
                  int method, const std::string *header)
{
    std::lock_guard<std::mutex> g(c->lock);
    if ((size_t)c->nreqs >= c->reqs.size())
        return -1;
    for (size_t i = 0; i < c->reqs.size(); i++) {
        vlhttp_req &r = c->reqs[i];
        if (r.status != 0)
            continue;
        int idx = 0;
        for (int k = 1; k <= 5; k++)
            if (methodbits[k] == method)
                idx = k;
        r.method = (uint8_t)idx;
        snprintf(r.from, sizeof r.from, "%s", from);
        r.status = -1;
        r.handle = handle;
        r.ops = ops;
        r.hasheader = header && !header->empty();
        r.header = r.hasheader ? *header : std::string();
        r.label.clear();
        c->nreqs++;
        return (int)i;
    }
    return -1;
}

void vlhttp_closereq(vlhttp_ctx *c, int n)
{
    std::lock_guard<std::mutex> g(c->lock);
    if (n < 0 || (size_t)n >= c->reqs.size() || c->reqs[(size_t)n].status == 0)
        return;
    vlhttp_req &r = c->reqs[(size_t)n];
    r.ops->closeserver(r.handle);
    r.status = 0;
    r.method = 0;
    r.header.clear();
    r.hasheader = false;
    r.label.clear();
    c->nreqs--;
    c->changed.notify_all();
}

/* ---- Labels and headers */

std::string vlhttp_label(const vlhttp_ctx *c, const std::string &target)
{
    std::string t = target;
    for (const char *scheme : {"http://", "https://"}) {
        size_t n = strlen(scheme);
        if (t.compare(0, n, scheme) != 0)
            continue;
        size_t cut = t.find_first_of("/ ", n);
        if (cut != std::string::npos)
            t = t.substr(cut);
        break;
    }
    size_t blank = t.find(' ');
    if (blank != std::string::npos)
        t.resize(blank);
    if (t.empty() || t == "/")
        return c->defpage;
    return t[0] == '/' ? t.substr(1) : t;
}

int vlhttp_findheader(const std::string &header, const char *name, std::string *value)
{
    int count = 0;
    size_t nlen = strlen(name);
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find('\n', pos);
        if (end == std::string::npos)
            end = header.size();
        size_t colon = header.find(':', pos);
        if (colon != std::string::npos && colon < end && colon - pos == nlen &&
            strncasecmp(header.c_str() + pos, name, nlen) == 0) {
            size_t b = colon + 1, e = end;
            while (b < e && (header[b] == ' ' || header[b] == '\t'))
                b++;
            while (e > b && isspace((unsigned char)header[e - 1]))
                e--;
            if (value && (count == 0 || header.compare(b, e - b, *value) != 0))
                *value = count == 0 ? header.substr(b, e - b) : std::string("\n(differs)");
            count++;
        }
        pos = end + 1;
    }
    return count;
}

/* ---- Reading one request */

namespace {

struct request {
    vlhttp_ctx *c;
    void *h;
    const vlhttp_transport *ops;
    const char *from;
    int64_t headdeadline;
    vlhttp_reader rd;
    int method = 0; /* method bit */
    std::string label;
    std::string header;
};

void answer(request &q, int code, const char *msg)
{
    vlhttp_srverror(q.h, q.ops, code, msg, nullptr, q.method == HTTP_HEAD);
}

/* The header lines, each stored with a line feed only, up to the empty
 * line: 1, 0 when they do not fit in room bytes, -1 on a failure. */
int read_headers(request &q, size_t room)
{
    std::string line;
    for (;;) {
        int r = vlhttp_readline(&q.rd, line, room + 1);
        if (r <= 0)
            return r;
        size_t k = line.size();
        while (k > 0 && (line[k - 1] == '\n' || line[k - 1] == '\r'))
            k--;
        size_t w = 0;
        while (w < k && isspace((unsigned char)line[w]))
            w++;
        if (w == k)
            return 1;
        if (q.header.size() + k + 1 > room)
            return 0;
        q.header.append(line, 0, k);
        q.header += '\n';
    }
}

bool parse_decimal(const std::string &s, long long *v)
{
    if (s.empty() || s.size() > 18)
        return false;
    for (char ch : s)
        if (!isdigit((unsigned char)ch))
            return false;
    *v = atoll(s.c_str());
    return true;
}

enum { BODY_CHUNKED = -1, BODY_BAD = -2, BODY_TOOBIG = -3 };

/* The body's length, BODY_CHUNKED or BODY_BAD. */
long long body_length(const request &q)
{
    std::string cl, te;
    int ncl = vlhttp_findheader(q.header, "Content-Length", &cl);
    int nte = vlhttp_findheader(q.header, "Transfer-Encoding", &te);
    if (ncl && nte)
        return BODY_BAD;
    long long v;
    if (ncl)
        return parse_decimal(cl, &v) ? v : (long long)BODY_BAD;
    if (nte == 1 && strcasecmp(te.c_str(), "chunked") == 0)
        return BODY_CHUNKED;
    return BODY_BAD;
}

/* Copies len body bytes into f: 0, BODY_BAD or BODY_TOOBIG. */
int copy_body(request &q, FILE *f, long long len, long long *total)
{
    char buf[4096];
    if (*total + len > VLHTTP_BODYMAX)
        return BODY_TOOBIG;
    while (len > 0) {
        int n = len < (long long)sizeof buf ? (int)len : (int)sizeof buf;
        q.rd.deadline = vlhttp_now() + VLHTTP_IDLE_S;
        if (vlhttp_readbytes(&q.rd, buf, n) != 0 || fwrite(buf, 1, (size_t)n, f) != (size_t)n)
            return BODY_BAD;
        len -= n;
        *total += n;
    }
    return 0;
}

bool is_line_end(const std::string &line)
{
    return line == "\n" || line == "\r\n";
}

} // namespace

/* The size of a chunk-size line: hexadecimal digits, then optional
 * extensions (blanks, ";" and anything printable), then the line end.
 * -1 for any other line: a sign, "0x", a leading blank, junk after the
 * digits, no digits at all, or more than 15 digits (a size that cannot
 * be held). */
long long vlhttp_chunksize(const std::string &line)
{
    size_t end = line.size();
    if (end > 0 && line[end - 1] == '\n')
        end--;
    if (end > 0 && line[end - 1] == '\r')
        end--;
    size_t i = 0;
    long long size = 0;
    while (i < end && isxdigit((unsigned char)line[i])) {
        if (i == 15)
            return -1;
        char ch = line[i];
        size = size * 16 + (isdigit((unsigned char)ch) ? ch - '0' : tolower((unsigned char)ch) - 'a' + 10);
        i++;
    }
    if (i == 0)
        return -1;
    while (i < end && (line[i] == ' ' || line[i] == '\t'))
        i++;
    if (i == end)
        return size;
    if (line[i] != ';')
        return -1;
    for (; i < end; i++)
        if (((unsigned char)line[i] < 0x20 && line[i] != '\t') || line[i] == 0x7f)
            return -1;
    return size;
}

namespace {

int copy_chunked(request &q, FILE *f)
{
    long long total = 0;
    std::string line;
    for (;;) {
        q.rd.deadline = vlhttp_now() + VLHTTP_IDLE_S;
        if (vlhttp_readline(&q.rd, line, 4096) != 1)
            return BODY_BAD;
        long long size = vlhttp_chunksize(line);
        if (size < 0)
            return BODY_BAD;
        if (size == 0) {
            q.rd.deadline = vlhttp_now() + VLHTTP_IDLE_S;
            return vlhttp_readline(&q.rd, line, 4096) == 1 && is_line_end(line) ? 0 : BODY_BAD;
        }
        int r = copy_body(q, f, size, &total);
        if (r != 0)
            return r;
        q.rd.deadline = vlhttp_now() + VLHTTP_IDLE_S;
        if (vlhttp_readline(&q.rd, line, 4096) != 1 || !is_line_end(line))
            return BODY_BAD;
    }
}

void post_event(request &q, int n)
{
    vlhttp_ctx *c = q.c;
    typedef int (*postfct)(void *jobsctx, int evclass, double value);
    postfct post = c->jobstab ? (postfct)c->jobstab[3] : nullptr;
    if (post && c->jobsctx && post(*c->jobsctx, EVENT_HTTPNEW, (double)n) == 0)
        return;
    answer(q, 500, "Out of memory");
    vlhttp_closereq(c, n);
}

/* Stores the label and the status of request n and tells the model. */
void announce(request &q, int n, int status, const std::string &label)
{
    vlhttp_ctx *c = q.c;
    {
        std::lock_guard<std::mutex> g(c->lock);
        vlhttp_req &r = c->reqs[(size_t)n];
        size_t skip = c->hasprefix ? c->srvprefix.size() : 0;
        r.label = label.substr(skip < label.size() ? skip : label.size());
        r.status = (int8_t)status;
    }
    post_event(q, n);
}

bool starts_with_prefix(const vlhttp_ctx *c, const std::string &label)
{
    return label.compare(0, c->srvprefix.size(), c->srvprefix) == 0;
}

void serve_static(request &q, const std::string &label)
{
    std::string decoded;
    if (q.method == HTTP_DELETE || !vlhttp_pctdecode(label, decoded) ||
        vlhttp_hasdotdot(decoded)) {
        answer(q, 400, nullptr);
        return;
    }
    if (q.c->srvdir.size() + decoded.size() >= 8191) {
        answer(q, 414, nullptr);
        return;
    }
    std::string path = vlhttp_staticpath(q.c, decoded);
    if (path.empty())
        answer(q, 404, "File not found");
    else
        vlhttp_replyfile(q.h, q.ops, path.c_str(), 0, nullptr, q.method == HTTP_HEAD);
}

/* Whether the label names a static file (no-prefix mode: else the model
 * gets it). */
bool is_static_file(const vlhttp_ctx *c, const std::string &label)
{
    std::string decoded;
    return vlhttp_pctdecode(label, decoded) && !vlhttp_staticpath(c, decoded).empty();
}

/* GET, DELETE, HEAD. Returns true when the connection went to a record. */
bool nobody_request(request &q)
{
    vlhttp_ctx *c = q.c;
    std::string &label = q.label;
    if (label.empty()) {
        answer(q, 400, nullptr);
        return false;
    }
    size_t qm = label.find('?');
    bool query = qm != std::string::npos;
    if (c->hasprefix && query && !starts_with_prefix(c, label)) {
        answer(q, 400, nullptr);
        return false;
    }
    if (c->hasdir && !c->hasprefix && !query && is_static_file(c, label)) {
        serve_static(q, label);
        return false;
    }
    if (c->hasdir && c->hasprefix && !starts_with_prefix(c, label)) {
        if (query)
            answer(q, 400, nullptr);
        else
            serve_static(q, label);
        return false;
    }
    int n = vlhttp_newreq(c, q.h, q.ops, q.from, q.method, &q.header);
    if (n < 0) {
        answer(q, 500, "Too many requests");
        return false;
    }
    int status = 1;
    if (query) {
        vlhttp_formparams(c, label.substr(qm + 1), n);
        status = 3;
        label.resize(qm);
    }
    announce(q, n, status, label);
    return true;
}

bool is_form(const request &q)
{
    std::string type;
    return vlhttp_findheader(q.header, "Content-Type", &type) >= 1 &&
           type.compare(0, 33, "application/x-www-form-urlencoded") == 0;
}

/* POST, PUT. */
bool body_request(request &q)
{
    vlhttp_ctx *c = q.c;
    if (c->hasprefix && !starts_with_prefix(c, q.label)) {
        answer(q, 400, nullptr);
        return false;
    }
    long long len = body_length(q);
    if (len == BODY_BAD) {
        answer(q, 400, "invalid content length or memory error");
        return false;
    }
    if ((len > VLHTTP_BODYMAX) || (len > VLHTTP_FORMMAX && is_form(q))) {
        answer(q, 413, nullptr);
        return false;
    }
    int n = vlhttp_newreq(c, q.h, q.ops, q.from, q.method, &q.header);
    if (n < 0) {
        answer(q, 500, "Too many requests");
        return false;
    }
    int status = len == 0 ? 1 : 2;
    int r = 0;
    if (len > 0 && is_form(q)) {
        std::string text((size_t)len, '\0');
        q.rd.deadline = vlhttp_now() + VLHTTP_IDLE_S;
        r = vlhttp_readbytes(&q.rd, &text[0], (int)len) == 0 ? 0 : BODY_BAD;
        if (r == 0)
            vlhttp_formparams(c, text, n);
        status = 3;
    } else if (status == 2) {
        FILE *f = fopen(vlhttp_reqfile(c, n).c_str(), "wbe");
        long long total = 0;
        r = !f ? (int)BODY_BAD : len == BODY_CHUNKED ? copy_chunked(q, f) : copy_body(q, f, len, &total);
        if (f && fclose(f) != 0 && r == 0)
            r = BODY_BAD;
    }
    if (r != 0) {
        if (r == BODY_TOOBIG)
            answer(q, 413, nullptr);
        else
            answer(q, 400, "invalid content length or memory error");
        vlhttp_closereq(c, n); /* closes the connection too */
        return true;
    }
    announce(q, n, status, q.label);
    return true;
}

int method_of(std::string &line)
{
    static const struct {
        const char *word;
        int bit;
    } words[] = {{"GET ", HTTP_GET},   {"DELETE ", HTTP_DELETE}, {"HEAD ", HTTP_HEAD},
                 {"POST ", HTTP_POST}, {"PUT ", HTTP_PUT}};
    for (const auto &w : words) {
        size_t n = strlen(w.word);
        if (line.compare(0, n, w.word) == 0) {
            line.erase(0, n);
            return w.bit;
        }
    }
    return 0;
}

/* Returns true when the connection now belongs to a request record. */
bool read_request(request &q)
{
    std::string line;
    q.rd.deadline = q.headdeadline; /* for the request line and headers together */
    int r = vlhttp_readline(&q.rd, line, VLHTTP_LINEMAX - 1);
    if (r < 0) {
        answer(q, 400, nullptr);
        return false;
    }
    if (r == 0) {
        answer(q, 414, nullptr);
        return false;
    }
    if (line.size() < 13) {
        answer(q, 400, nullptr);
        return false;
    }
    line.pop_back();
    q.method = method_of(line);
    q.label = vlhttp_label(q.c, line);
    size_t room = q.label.size() < VLHTTP_LINEMAX - 1 ? VLHTTP_LINEMAX - 1 - q.label.size() : 0;
    int h = read_headers(q, room);
    if (!q.method) {
        answer(q, 400, nullptr);
        return false;
    }
    if (h <= 0) {
        answer(q, 500, "Header too long");
        return false;
    }
    if (!(q.c->srvconfig & q.method)) {
        answer(q, 501, nullptr);
        return false;
    }
    if (q.method == HTTP_POST || q.method == HTTP_PUT)
        return body_request(q);
    return nobody_request(q);
}

} // namespace

void vlhttp_parsereq(vlhttp_ctx *c, int stopfd, void *handle, const vlhttp_transport *ops,
                     const char *from, int64_t headdeadline)
{
    request q;
    q.headdeadline = headdeadline;
    q.c = c;
    q.h = handle;
    q.ops = ops;
    q.from = from;
    q.rd.h = handle;
    q.rd.ops = ops;
    q.rd.stopfd = stopfd;
    if (!read_request(q))
        ops->closeserver(handle);
}

/* ---- Accessors */

static vlhttp_req *valid(vlhttp_ctx *c, int n, int minstatus)
{
    if (n < 0 || (size_t)n >= c->reqs.size() || c->reqs[(size_t)n].status < minstatus)
        return nullptr;
    return &c->reqs[(size_t)n];
}

static void push_word(TRNMcontext *ctx, TRNMcell *slot, const std::string &s)
{
    slot->s = vlhttp_ni->vldictword(ctx, s.c_str());
}

int vlhttp_reqfilefct(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    TRNMcell *top = TRNM_TOP(ctx);
    int n = top->i;
    push_word(ctx, top, n >= 0 && (size_t)n < c->reqs.size() ? vlhttp_reqfile(c, n) : "null:");
    return TRNM_RT_OK;
}

int vlhttp_reqlabel(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    TRNMcell *top = TRNM_TOP(ctx);
    int n = top->i;
    std::string label;
    {
        std::lock_guard<std::mutex> g(c->lock);
        vlhttp_req *r = valid(c, n, 1);
        if (r)
            label = r->label;
        else
            n = -1 - n;
    }
    if (n < 0) {
        vlhttp_msg(ctx, HTTPMSG_INVALID_REQUEST_NUMBER, -1 - n);
        return TRNM_RT_ERROR;
    }
    push_word(ctx, top, label);
    return TRNM_RT_OK;
}

int vlhttp_reqstat(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    TRNMcell *top = TRNM_TOP(ctx);
    std::lock_guard<std::mutex> g(c->lock);
    vlhttp_req *r = valid(c, top->i, -128);
    top->i = r ? r->status : -2;
    return TRNM_RT_OK;
}

int vlhttp_reqtype(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    TRNMcell *top = TRNM_TOP(ctx);
    std::lock_guard<std::mutex> g(c->lock);
    vlhttp_req *r = valid(c, top->i, -128);
    top->i = r ? methodbits[r->method] : -2;
    return TRNM_RT_OK;
}

int vlhttp_reqfrom(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    TRNMcell *top = TRNM_TOP(ctx);
    std::string from;
    {
        std::lock_guard<std::mutex> g(c->lock);
        vlhttp_req *r = valid(c, top->i, -128);
        if (r)
            from = r->from;
    }
    push_word(ctx, top, from);
    return TRNM_RT_OK;
}

int vlhttp_reqheader(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    TRNMcell *top = TRNM_TOP(ctx);
    int n = top->i;
    std::string header;
    bool ok;
    {
        std::lock_guard<std::mutex> g(c->lock);
        vlhttp_req *r = valid(c, n, 1);
        ok = r != nullptr;
        if (r)
            header = r->header;
    }
    if (!ok) {
        vlhttp_msg(ctx, HTTPMSG_INVALID_REQUEST_NUMBER, n);
        return TRNM_RT_ERROR;
    }
    void *t = vlhttp_newtext(ctx, c, header.data(), (int)header.size());
    if (!t)
        return TRNM_RT_ERROR;
    top->p = t;
    return TRNM_RT_OK;
}

int vlhttp_reqcipher(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    TRNMcell *top = TRNM_TOP(ctx);
    std::string cipher;
    {
        std::lock_guard<std::mutex> g(c->lock);
        vlhttp_req *r = valid(c, top->i, -128);
        typedef const char *(*cipherfct)(void *);
        if (r && r->ops == &vlhttp_tlsops && vlhttp_ssltab && vlhttp_ssltab[3]) {
            const char *name = ((cipherfct)vlhttp_ssltab[3])(r->handle);
            cipher = name ? name : "";
        }
    }
    push_word(ctx, top, cipher);
    return TRNM_RT_OK;
}

/* ---- Pending requests */

static int pending(TRNMcontext *ctx, vlhttp_ctx *c, TRNMlist list)
{
    std::vector<int> numbers;
    int count;
    {
        std::lock_guard<std::mutex> g(c->lock);
        count = c->nreqs;
        for (size_t i = 0; i < c->reqs.size(); i++)
            if (c->reqs[i].status != 0)
                numbers.push_back((int)i);
    }
    if (list && (vlhttp_ni->TRNMgetlisttype(list) & 0x20000)) {
        vlhttp_ni->vllistclear(ctx, list);
        for (int n : numbers) {
            TRNMcell v = {};
            v.i = n;
            vlhttp_ni->vllistappend(ctx, list, TRNM_TYP_INT, &v);
        }
    }
    return count;
}

int vlhttp_pending(TRNMcontext *ctx, void *libctx)
{
    TRNMcell *top = TRNM_TOP(ctx);
    top->i = pending(ctx, (vlhttp_ctx *)libctx, top->p);
    return TRNM_RT_OK;
}

int vlhttp_pending0(TRNMcontext *ctx, void *libctx)
{
    TRNM_PUSH_INT(ctx, pending(ctx, (vlhttp_ctx *)libctx, nullptr));
    return TRNM_RT_OK;
}
