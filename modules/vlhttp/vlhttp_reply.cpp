/*
 * Every answer of the server: the reason phrases, the media types by file
 * extension, the HTML error page, the response header writer and the
 * reply functions of the language. Answers use single line feeds as line
 * ends and the two-digit-year Date line on purpose (the wire form clients
 * of this server rely on); every answer closes its connection. A header
 * is gathered and sent in one piece.
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "vlhttp.h"

/* ---- Reason phrases */

struct reason {
    int code;
    const char *phrase;
};

// Codes 998 and 999 are the module's own and not HTTP's; the client side sets 999 for a query that
// failed. A code absent from here, such as 306, is sent by vlhttp_srverror with the phrase
// "Error".
static const reason reasons[] = {
    {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"},
    {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"},
    {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
    {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"},
    {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
    {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"}, {408, "Request Time-out"}, {409, "Conflict"},
    {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"},
    {413, "Request Entity Too Large"}, {414, "Request-URI Too Large"},
    {415, "Unsupported Media Type"}, {416, "Requested range not satisfiable"},
    {417, "Expectation Failed"},
    {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
    {503, "Service Unavailable"}, {504, "Gateway Time-out"}, {505, "HTTP Version not supported"},
    {998, "Request cancelled"}, {999, "I/O Error (connection lost)"},
};

// The phrase is static text that the caller must not free; null means the code is not listed, and
// each caller supplies its own substitute.
const char *vlhttp_reason(int code)
{
    for (const reason &r : reasons)
        if (r.code == code)
            return r.phrase;
    return nullptr;
}

int vlhttp_reasonfct(TRNMcontext *ctx, void *)
{
    TRNMcell *top = TRNM_TOP(ctx);
    const char *p = vlhttp_reason(top->i);
    top->s = vlhttp_ni->vldictword(ctx, p ? p : "");
    return TRNM_RT_OK;
}

/* ---- Media types (extensions compared exactly) */

static const char *const mimetab[][2] = {
    {"txt", "text/plain"},           {"htm", "text/html"},
    {"html", "text/html"},           {"dtd", "application/xml-dtd"},
    {"js", "application/x-javascript"}, {"json", "application/json"},
    {"jpeg", "image/jpeg"},          {"jpg", "image/jpeg"},
    {"gif", "image/gif"},            {"png", "image/png"},
    {"css", "text/css"},             {"xml", "application/xml"},
    {"xsl", "application/xml"},      {"ps", "application/postscript"},
    {"eps", "application/postscript"}, {"pdf", "application/pdf"},
    {"zip", "application/zip"},      {"tar", "application/x-tar"},
};

static const char *mimetype(const char *path)
{
    const char *dot = strrchr(path, '.');
    if (!dot)
        return nullptr;
    for (const auto &m : mimetab)
        if (strcmp(m[0], dot + 1) == 0)
            return m[1];
    return nullptr;
}

/* ---- The header writer */

/* "%a, %d %b %y %H:%M:%S GMT" in the C locale's names, whatever the
 * process's locale. */
static std::string date_line(void)
{
    // Indexed by tm_wday and tm_mon, which count from Sunday and January, so the order must stay.
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t now = time(nullptr);
    struct tm tm;
    gmtime_r(&now, &tm);
    char buf[80];
    // tm_year counts from 1900, so the remainder is needed to keep two digits: 105 is printed as
    // 05.
    snprintf(buf, sizeof buf, "Date: %s, %02d %s %02d %02d:%02d:%02d GMT\n", days[tm.tm_wday],
             tm.tm_mday, months[tm.tm_mon], tm.tm_year % 100, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

/* The caller's lines, one by one: leading white space (blank lines too)
 * skipped, trailing white space removed, each ended by one line feed.
 * Lines holding a carriage return or a line feed inside cannot occur:
 * they are the separators. */
static bool add_extra(std::string &out, const char *extra)
{
    bool hastype = false;
    const char *p = extra;
    while (p && *p) {
        // This also steps over the line feed at which the previous round stopped, since p advances
        // by n and not past the separator.
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')
            p++;
        if (!*p)
            break;
        const char *end = strchr(p, '\n');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        size_t k = n;
        // With "A: 1 \r\n\r\n B: 2", the first line has n = 6 and is cut to k = 4; the blank line
        // and the indent are then skipped, giving "A: 1" and "B: 2", each with one line feed.
        while (k > 0 && strchr(" \t\r\v\f", p[k - 1]))
            k--;
        // Only this exact spelling, with its single space, counts as a type and keeps the caller
        // from adding a default one.
        if (strncmp(p, "Content-Type: ", 14) == 0)
            hastype = true;
        out.append(p, k);
        out += '\n';
        p += n;
    }
    return hastype;
}

void vlhttp_writehdr(void *h, const vlhttp_transport *ops, const char *status, const char *body,
                     long long length, int nocache, const char *extra)
{
    // The status text must bring its own line feed, as the Date line is appended directly to it.
    std::string out = status;
    out += date_line();
    out += "Server: Vorla\n";
    if (nocache)
        out += "Cache-Control: no-cache\n";
    bool hastype = add_extra(out, extra);
    char num[48];
    // A non-null body is sent along with the header, and length is then ignored. A null body means
    // the caller sends the content itself afterwards, and length announces its size; a negative
    // length omits that line.
    if (body) {
        // An empty body gets neither a length nor a default type. The 204 answers and the error
        // answers to requests without a body rely on this.
        if (*body) {
            snprintf(num, sizeof num, "Content-Length: %d\n", (int)strlen(body));
            out += num;
            if (!hastype)
                out += "Content-Type: text/html\n";
        }
        out += "Connection: close\n\n";
        out += body;
    } else {
        if (length >= 0) {
            snprintf(num, sizeof num, "Content-Length: %lld\n", length);
            out += num;
        }
        if (!hastype)
            out += "Content-Type: application/octet-stream\n";
        out += "Connection: close\n\n";
    }
    vlhttp_sendall(h, ops, out.data(), (int)out.size(), vlhttp_now() + VLHTTP_SEND_S);
}

/* The text with the characters that HTML gives a meaning written as
 * entities: a message is shown as text, never read as markup. */
static std::string html_text(const char *s)
{
    std::string out;
    // A null message gives an empty text, so the error page then has an empty paragraph.
    for (; s && *s; s++) {
        switch (*s) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += *s;
        }
    }
    return out;
}

static std::string error_page(int code, const char *phrase, const char *msg)
{
    char head[256];
    // The fixed buffer takes only the constant text and the phrase twice, and the phrase comes
    // from the table or is "Error", so it is not escaped. The message can have any length and is
    // therefore appended as a string.
    snprintf(head, sizeof head,
             "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n<html><head><title>%d %s"
             "</title></head><body><h1>%s</h1><p>",
             code, phrase, phrase);
    return std::string(head) + html_text(msg) + "</p></body></html>";
}

void vlhttp_srverror(void *h, const vlhttp_transport *ops, int code, const char *msg,
                     const char *extra, int nobody)
{
    if (code == 204) {
        vlhttp_writehdr(h, ops, "HTTP/1.1 204 No Content\n", "", -1, 1, extra);
        return;
    }
    const char *phrase = vlhttp_reason(code);
    if (!phrase) {
        // The status line needs three digits: 42 becomes 100 and 1200 becomes 999. The phrase
        // stays "Error" even if the adjusted code has one in the table.
        code = code < 100 ? 100 : code > 999 ? 999 : code;
        phrase = "Error";
    }
    char status[64];
    snprintf(status, sizeof status, "HTTP/1.1 %d %s\n", code, phrase);
    // An empty page, not a null one, selects the branch of vlhttp_writehdr that sends a header
    // alone.
    std::string page = nobody ? std::string() : error_page(code, phrase, msg);
    vlhttp_writehdr(h, ops, status, page.c_str(), -1, 1, extra);
}

void vlhttp_replyfile(void *h, const vlhttp_transport *ops, const char *path, int nocache,
                      const char *extra, int nobody)
{
    if (!path) {
        vlhttp_writehdr(h, ops, "HTTP/1.1 204 No Content\n", "", -1, 1, extra);
        return;
    }
    /* O_NONBLOCK: opening a FIFO never waits; only regular files are sent. */
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    // The check uses the open descriptor, so the file tested and measured is the one sent even if
    // the path is replaced meanwhile. Directories can be opened for reading too and are turned
    // away here.
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        vlhttp_srverror(h, ops, 404, "File not found", nullptr, nobody);
        return;
    }
    std::string lines;
    // The extension is consulted only when the caller's lines give no type.
    const char *type = extra && strstr(extra, "Content-Type: ") ? nullptr : mimetype(path);
    // Placed among the extra lines, the type is noticed by add_extra, which keeps vlhttp_writehdr
    // from adding its default.
    if (type)
        lines = std::string("Content-Type: ") + type + "\n" + (extra ? extra : "");
    vlhttp_writehdr(h, ops, "HTTP/1.1 200 OK\n", nullptr, (long long)st.st_size, nocache,
                    type ? lines.c_str() : extra);
    // The header above announces the full size even when no body follows, as an answer to HEAD
    // should.
    if (!nobody) {
        char buf[4096];
        ssize_t n;
        // One deadline covers the whole file and is not renewed for each block. After a failed
        // send the loop just stops, since the 200 header is already out and no error answer can
        // follow.
        int64_t deadline = vlhttp_now() + VLHTTP_SEND_S;
        while ((n = read(fd, buf, sizeof buf)) > 0)
            if (vlhttp_sendall(h, ops, buf, (int)n, deadline) != 0)
                break;
    }
    close(fd);
}

/* ---- Reply functions */

int vlhttp_takereq(TRNMcontext *ctx, vlhttp_ctx *c, int n, void **h,
                   const vlhttp_transport **ops, int *head)
{
    {
        std::lock_guard<std::mutex> g(c->lock);
        // A slot counts as a request only with a status of at least 1. On failure the three
        // outputs are left unset, so callers must return at once.
        if (n >= 0 && (size_t)n < c->reqs.size() && c->reqs[(size_t)n].status >= 1) {
            // The fields are copied out under the lock because set_maxreq may resize the vector,
            // which would leave a reference to the slot dangling.
            const vlhttp_req &r = c->reqs[(size_t)n];
            *h = r.handle;
            *ops = r.ops;
            *head = r.method == 5;
            return TRNM_RT_OK;
        }
    }
    vlhttp_msg(ctx, HTTPMSG_INVALID_REQUEST_NUMBER, n);
    return TRNM_RT_ERROR;
}

static int replycode(TRNMcontext *ctx, vlhttp_ctx *c, int n, int code, const char *msg,
                     const char *extra)
{
    void *h;
    const vlhttp_transport *ops;
    int head;
    // An invalid number sends nothing and closes nothing.
    if (vlhttp_takereq(ctx, c, n, &h, &ops, &head) != 0)
        return TRNM_RT_ERROR;
    vlhttp_srverror(h, ops, code, msg, extra, head);
    // Closing comes last because the handle taken from the slot is used until the answer has been
    // sent.
    vlhttp_closereq(c, n);
    return TRNM_RT_OK;
}

int vlhttp_replycode2(TRNMcontext *ctx, void *libctx)
{
    // The request number is on top of the stack and the last argument deepest, so the pops must
    // keep this order in all the reply functions.
    int n = TRNM_POP_INT(ctx);
    int code = TRNM_POP_INT(ctx);
    return replycode(ctx, (vlhttp_ctx *)libctx, n, code, nullptr, nullptr);
}

int vlhttp_replycode3(TRNMcontext *ctx, void *libctx)
{
    int n = TRNM_POP_INT(ctx);
    int code = TRNM_POP_INT(ctx);
    const char *msg = TRNM_POP_STRING(ctx);
    return replycode(ctx, (vlhttp_ctx *)libctx, n, code, msg, nullptr);
}

int vlhttp_replycode4(TRNMcontext *ctx, void *libctx)
{
    int n = TRNM_POP_INT(ctx);
    int code = TRNM_POP_INT(ctx);
    const char *msg = TRNM_POP_STRING(ctx);
    const char *extra = TRNM_POP_STRING(ctx);
    return replycode(ctx, (vlhttp_ctx *)libctx, n, code, msg, extra);
}

int vlhttp_replycode4t(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    int n = TRNM_POP_INT(ctx);
    int code = TRNM_POP_INT(ctx);
    const char *msg = TRNM_POP_STRING(ctx);
    // The local string owns the converted text and outlives the call that uses its pointer. An
    // empty text is passed as null, meaning no extra lines.
    std::string extra = vlhttp_textstr(ctx, c, TRNM_POP_REF(ctx));
    return replycode(ctx, c, n, code, msg, extra.empty() ? nullptr : extra.c_str());
}

/* A runtime stream's content with its length, so that a client can tell
 * a whole answer from a cut one: the stream is read to its end into an
 * unnamed temporary file first (memory holds one 4096-byte block), then
 * sent from there. A stream that cannot be spooled gets a 500 answer. */
static void replystream(TRNMcontext *ctx, void *h, const vlhttp_transport *ops, const char *name,
                        const char *extra, int nobody)
{
    if (vlhttp_ni->vlopenfile(ctx, 0x41, name) < 0) {
        vlhttp_srverror(h, ops, 404, "File not found", nullptr, nobody);
        return;
    }
    FILE *spool = tmpfile();
    char buf[4096];
    long long length = 0;
    bool spooled = spool != nullptr;
    int n;
    while (spooled && (n = vlhttp_ni->vlread_bytes(ctx, buf, (int)sizeof buf)) > 0) {
        spooled = fwrite(buf, 1, (size_t)n, spool) == (size_t)n;
        length += n;
    }
    // The stream is closed before anything is sent, so a slow client does not hold it open.
    vlhttp_ni->vlclosefile(ctx, 0);
    // Flushing here reveals a failed write, such as on a full disk, while a 500 can still be sent.
    // The order of the test matters: with no spool file, fflush would receive null and flush every
    // open stream.
    if (!spooled || fflush(spool) != 0) {
        if (spool)
            fclose(spool);
        vlhttp_srverror(h, ops, 500, "Stream not readable", nullptr, nobody);
        return;
    }
    // No type is derived from the stream's name, so without one in the extra lines the answer is
    // application/octet-stream.
    vlhttp_writehdr(h, ops, "HTTP/1.1 200 OK\n", nullptr, length, 1, extra);
    if (!nobody) {
        // Needed between writing and reading the same file, besides returning to its start.
        rewind(spool);
        size_t got;
        int64_t deadline = vlhttp_now() + VLHTTP_SEND_S;
        while ((got = fread(buf, 1, sizeof buf, spool)) > 0)
            if (vlhttp_sendall(h, ops, buf, (int)got, deadline) != 0)
                break;
    }
    // Closing also removes the file, as tmpfile promises.
    fclose(spool);
}

/* A file answer: "tmp:" names the runtime's temporary directory; a name
 * with a driver prefix of two or more characters is a runtime stream. */
static int reply(TRNMcontext *ctx, vlhttp_ctx *c, int n, const char *file, const char *extra)
{
    void *h;
    const vlhttp_transport *ops;
    int head;
    if (vlhttp_takereq(ctx, c, n, &h, &ops, &head) != 0)
        return TRNM_RT_ERROR;
    // No file name means a 204 answer, through the null path of vlhttp_replyfile.
    if (!file || !*file) {
        vlhttp_replyfile(h, ops, nullptr, 1, extra, head);
        vlhttp_closereq(c, n);
        return TRNM_RT_OK;
    }
    std::string name = file;
    if (name.compare(0, 4, "tmp:") == 0) {
        // Zeroed so that the pointer is null if the call stores nothing; the directory is then
        // taken as empty.
        TRNMcell cell = {};
        vlhttp_ni->vlgetctrlpar(ctx, 8, &cell);
        name = std::string(cell.p ? (const char *)cell.p : "") + "/" + name.substr(4);
    } else if (name[0] == ':') {
        // Only the leading colon goes, and the rest is judged below: ":mem:x" becomes "mem:x",
        // which is a stream.
        name = name.substr(1);
    }
    // Receives the path from vlpathcheck, and it is this form, not the name given, that is opened.
    char norm[1024];
    size_t colon = name.find(':');
    // "ab:x" has its colon at 2 and is a stream; "c:x" has it at 1 and is treated as a file path.
    bool stream = colon != std::string::npos && colon >= 2;
    if (stream)
        replystream(ctx, h, ops, name.c_str(), extra, head);
    else if (vlhttp_ni->vlpathcheck(ctx, name.c_str(), norm, (int)sizeof norm, 0) != 0)
        vlhttp_srverror(h, ops, 404, "File not found", nullptr, head);
    else
        vlhttp_replyfile(h, ops, norm, 1, extra, head);
    // Reached by the 404 answers too: once vlhttp_takereq has succeeded, each path closes the
    // request.
    vlhttp_closereq(c, n);
    return TRNM_RT_OK;
}

int vlhttp_reply1(TRNMcontext *ctx, void *libctx)
{
    int n = TRNM_POP_INT(ctx);
    return reply(ctx, (vlhttp_ctx *)libctx, n, nullptr, nullptr);
}

int vlhttp_reply2(TRNMcontext *ctx, void *libctx)
{
    int n = TRNM_POP_INT(ctx);
    const char *file = TRNM_POP_STRING(ctx);
    return reply(ctx, (vlhttp_ctx *)libctx, n, file, nullptr);
}

int vlhttp_reply3(TRNMcontext *ctx, void *libctx)
{
    int n = TRNM_POP_INT(ctx);
    const char *file = TRNM_POP_STRING(ctx);
    const char *extra = TRNM_POP_STRING(ctx);
    return reply(ctx, (vlhttp_ctx *)libctx, n, file, extra);
}

int vlhttp_reply3t(TRNMcontext *ctx, void *libctx)
{
    vlhttp_ctx *c = (vlhttp_ctx *)libctx;
    int n = TRNM_POP_INT(ctx);
    std::string file = vlhttp_textstr(ctx, c, TRNM_POP_REF(ctx));
    std::string extra = vlhttp_textstr(ctx, c, TRNM_POP_REF(ctx));
    // An empty file text needs no special case, because reply treats it like null and answers 204.
    return reply(ctx, c, n, file.c_str(), extra.empty() ? nullptr : extra.c_str());
}
