/*
 * The HTTP module vlhttp: a model turns itself into a small web server.
 * The server serves static files from a directory by itself and hands
 * every other request to the model as an EVENT_HTTPNEW event (posted
 * through the jobs module); the model reads the request with the request
 * accessors and answers it with the reply functions, which write on the
 * request's connection and close it.
 *
 * This header holds what the module's files share: the per-model context
 * vlhttp_ctx, the request record, the transport tables, the buffered
 * connection reader, the running server's state and the functions the
 * files offer each other. Lock order: the global list lock, then a
 * context's lock.
 */
#ifndef VORLA_VLHTTP_H
#define VORLA_VLHTTP_H

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "trnm_ni.h"
#include "vlhttp_msgs.h"

#define VLHTTP_VERSION TRNM_MKVER(2, 4, 0)

/* Method bits of http_srvconfig and httpreqtype. */
#define HTTP_GET 1
#define HTTP_POST 2
#define HTTP_PUT 4
#define HTTP_DELETE 8
#define HTTP_SSL 0x10
#define HTTP_SSLONLY 0x20
#define HTTP_CLTAUTH 0x40
#define HTTP_HEAD 0x80
#define EVENT_HTTPNEW 0x8000
#define EVENT_HTTPEND 0x8001

/* Limits of the server's connections (our choices: the server faces the
 * network). A connection must send its first byte within FIRSTBYTE_S and
 * its request line and headers within HEADER_S of being accepted (a total
 * deadline, however the bytes trickle in), and every later piece of its
 * body within IDLE_S of the previous one. */
#define VLHTTP_WORKERS 16        /* connection threads a running server keeps */
#define VLHTTP_MAXTHREADS 256    /* connection threads at most, one per connection */
#define VLHTTP_THREADIDLE_S 5    /* a thread beyond WORKERS ends after this idle */
#define VLHTTP_QUEUE 256         /* accepted connections waiting for a thread */
#define VLHTTP_FIRSTBYTE_S 5
#define VLHTTP_HEADER_S 10
#define VLHTTP_IDLE_S 10
#define VLHTTP_SEND_S 30         /* a reply that cannot be written within this is dropped */
#define VLHTTP_LINEMAX 8192      /* request line and header block */
#define VLHTTP_FORMMAX (1 << 20) /* form bodies read into memory */
#define VLHTTP_BODYMAX (64 << 20) /* bodies saved in request files */
/* A gzip body the client receives inflates to at most the larger of
 * VLHTTP_BODYMAX and VLHTTP_GZRATIO times its compressed size. */
#define VLHTTP_GZRATIO 100

/* ---- Transports: six operations on a connection handle, in a fixed order. */
struct vlhttp_transport {
    int (*send)(void *h, const void *data, int len, int64_t deadline);
    int (*recv)(void *h, void *buf, int size, int64_t deadline);
    int (*sock)(void *h);
    const char *(*errtext)(void *h);
    void (*closeclient)(void *h);
    void (*closeserver)(void *h);
};
extern const vlhttp_transport vlhttp_plainops;
extern const vlhttp_transport vlhttp_tlsops;

/* Seconds of the calendar clock: deadlines of the transports. */
int64_t vlhttp_now(void);
/* The poll() wait until the calendar clock reaches second deadline, in
 * milliseconds: -1 without one (deadline 0 or below), 0 once reached. */
int vlhttp_msuntil(int64_t deadline);
/* Sends all len bytes within the deadline: 0, or -1. */
int vlhttp_sendall(void *h, const vlhttp_transport *ops, const void *data, int len,
                   int64_t deadline);

/* The TLS module's table (set when the server first opens it). */
extern void **vlhttp_ssltab;

/* ---- One request of the server */
struct vlhttp_req {
    char from[16];
    std::string header;
    bool hasheader = false;
    std::string label;
    int8_t status = 0;  /* 0 free, -1 being received, 1 no file, 2 body, 3 parameters */
    uint8_t method = 0; /* 1 GET 2 POST 3 PUT 4 DELETE 5 HEAD */
    void *handle = nullptr;
    const vlhttp_transport *ops = nullptr;
};

struct vlhttp_server;
struct vlhttp_conn;
struct HttpQueryRecord;

/* ---- The per-model context */
struct vlhttp_ctx {
    int defport = 0, sdefport = 0;
    uint32_t listenaddr = 0, slistenaddr = 0; /* network order; 0 all interfaces */
    std::string defpage = "index.html";
    std::string browser;
    std::string srvdir, srvprefix; /* srvdir: real path with a trailing '/' */
    bool hasdir = false, hasprefix = false;
    void *srvtls = nullptr;
    int startwb = 0;
    int srvconfig = 15;
    std::vector<vlhttp_req> reqs = std::vector<vlhttp_req>(16);
    int nreqs = 0;
    int flags = 0; /* bit 0 http_async, bit 1 http_keephdr */
    /* http_debug, -1 when the model may not trace: atomic, as the server's
     * threads and the pool's expiry thread read it while the model sets it */
    std::atomic<int> debug{-1};
    std::string reqprefix;
    std::mutex lock;
    std::condition_variable changed; /* srvstate or the table changed */
    int srvstate = 0; /* 0 stopped, -1 starting, 1 running */
    vlhttp_server *srv = nullptr;
    int port = 0, sport = 0;
    void **jobstab = nullptr;
    void **jobsctx = nullptr;
    void **systab = nullptr;
    void **sysctx = nullptr;
    int texttype = -1;
    std::string proxy;
    int proxyport = 80;
    int maxasync = 8;
    int maxcontime = 0, maxreqtime = 0;
    int maxconn = 4;
    int expire = 5;
    /* the client: pooled connections (newest first), the asynchronous
     * queries, their thread and its wake-up pipe */
    vlhttp_conn *pool[8] = {};
    HttpQueryRecord *queries = nullptr;
    int asyncnum = 1000;
    std::thread asyncthread;
    int pipe_rd = -1, pipe_wr = -1;
};

/* ---- Frame (vlhttp_frame.cpp) */
extern const TRNMnitable *vlhttp_ni;
extern int vlhttp_restricted;
extern int vlhttp_nobrowser;
extern std::string vlhttp_defbrowser;
/* A message translated through the domain "vlhttp", printed on the run's
 * error stream. */
void vlhttp_msg(TRNMcontext *ctx, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
/* An untranslated trace line with the local time in front. */
void vlhttp_trace(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int vlhttp_nomem(TRNMcontext *ctx);

/* ---- Control parameters (vlhttp_params.cpp) */
int vlhttp_findparam(const char *name, int *type, int why, TRNMcontext *ctx, void *libctx);
void *vlhttp_nextparam(void *ref, const char **name, const char **desc, int *type);
int vlhttp_getpar(TRNMcontext *ctx, void *libctx);
int vlhttp_setpar(TRNMcontext *ctx, void *libctx);

/* ---- Server (vlhttp_server.cpp) */
int vlhttp_startsrv0(TRNMcontext *ctx, void *libctx);
int vlhttp_startsrv(TRNMcontext *ctx, void *libctx);
int vlhttp_stopsrvfct(TRNMcontext *ctx, void *libctx);
void vlhttp_stopsrv(TRNMcontext *ctx, vlhttp_ctx *c);

/* ---- Connections: a buffered reader with deadlines (vlhttp_conn.cpp) */
struct vlhttp_reader {
    void *h;
    const vlhttp_transport *ops;
    int stopfd;       /* readable when the server stops; -1 none */
    int64_t deadline; /* of the current step */
    char buf[4096];
    int pos = 0, len = 0;
};
/* One line up to and including its line feed, at most max bytes with it:
 * 1 read, 0 too long, -1 the connection failed or the deadline passed. */
int vlhttp_readline(vlhttp_reader *r, std::string &line, size_t max);
/* Exactly n bytes (buffered ones first): 0, or -1. */
int vlhttp_readbytes(vlhttp_reader *r, char *dst, int n);
/* Waits for the first byte (at most ms milliseconds): 1 data, 0 none in
 * time or stop, -1 failure. */
int vlhttp_waitdata(int sock, int stopfd, int ms);

/* ---- Requests (vlhttp_request.cpp) */
/* Reads, checks and dispatches one request of a new connection; its
 * request line and headers must have arrived by headdeadline. */
void vlhttp_parsereq(vlhttp_ctx *c, int stopfd, void *handle, const vlhttp_transport *ops,
                     const char *from, int64_t headdeadline);
int vlhttp_newreq(vlhttp_ctx *c, void *handle, const vlhttp_transport *ops, const char *from,
                  int method, const std::string *header);
void vlhttp_closereq(vlhttp_ctx *c, int n);
/* The request file of request n. */
std::string vlhttp_reqfile(const vlhttp_ctx *c, int n);
/* Writes the parameter file of request n from a query or form text. */
int vlhttp_formparams(const vlhttp_ctx *c, std::string text, int n);
/* Normalises a request target into a label. */
std::string vlhttp_label(const vlhttp_ctx *c, const std::string &target);
/* The value of header name (case-insensitive whole names), and how many
 * lines carry it. */
int vlhttp_findheader(const std::string &header, const char *name, std::string *value);
/* The size of a chunk-size line (hexadecimal digits, optional extensions,
 * the line end), or -1 when the line is anything else. */
long long vlhttp_chunksize(const std::string &line);
int vlhttp_reqfilefct(TRNMcontext *ctx, void *libctx);
int vlhttp_reqlabel(TRNMcontext *ctx, void *libctx);
int vlhttp_reqstat(TRNMcontext *ctx, void *libctx);
int vlhttp_reqtype(TRNMcontext *ctx, void *libctx);
int vlhttp_reqfrom(TRNMcontext *ctx, void *libctx);
int vlhttp_reqheader(TRNMcontext *ctx, void *libctx);
int vlhttp_reqcipher(TRNMcontext *ctx, void *libctx);
int vlhttp_pending(TRNMcontext *ctx, void *libctx);
int vlhttp_pending0(TRNMcontext *ctx, void *libctx);

/* ---- Static files (vlhttp_static.cpp) */
/* Decodes %XX escapes; false when the result holds a zero byte or an
 * escape is malformed. */
bool vlhttp_pctdecode(const std::string &in, std::string &out);
/* A ".." path component. */
bool vlhttp_hasdotdot(const std::string &label);
/* The real path of a regular file of the server directory named by the
 * (decoded) label; empty when there is none. */
std::string vlhttp_staticpath(const vlhttp_ctx *c, const std::string &label);

/* ---- Replies (vlhttp_reply.cpp) */
const char *vlhttp_reason(int code);
void vlhttp_writehdr(void *h, const vlhttp_transport *ops, const char *status, const char *body,
                     long long length, int nocache, const char *extra);
void vlhttp_srverror(void *h, const vlhttp_transport *ops, int code, const char *msg,
                     const char *extra, int nobody);
void vlhttp_replyfile(void *h, const vlhttp_transport *ops, const char *path, int nocache,
                      const char *extra, int nobody);
/* Checks request n for an answer: 0 with its transport and HEAD flag, or
 * 11 after the message. */
int vlhttp_takereq(TRNMcontext *ctx, vlhttp_ctx *c, int n, void **h,
                   const vlhttp_transport **ops, int *head);
int vlhttp_replycode2(TRNMcontext *ctx, void *libctx);
int vlhttp_replycode3(TRNMcontext *ctx, void *libctx);
int vlhttp_replycode4(TRNMcontext *ctx, void *libctx);
int vlhttp_replycode4t(TRNMcontext *ctx, void *libctx);
int vlhttp_reply1(TRNMcontext *ctx, void *libctx);
int vlhttp_reply2(TRNMcontext *ctx, void *libctx);
int vlhttp_reply3(TRNMcontext *ctx, void *libctx);
int vlhttp_reply3t(TRNMcontext *ctx, void *libctx);
int vlhttp_reasonfct(TRNMcontext *ctx, void *libctx);

/* ---- Texts of vlsystem (vlhttp_text.cpp) */
/* The characters of a text (empty for none). */
std::string vlhttp_textstr(TRNMcontext *ctx, vlhttp_ctx *c, void *t);
/* A new text holding n bytes, or null. */
void *vlhttp_newtext(TRNMcontext *ctx, vlhttp_ctx *c, const char *s, int n);
int vlhttp_urlencode(TRNMcontext *ctx, void *libctx);
int vlhttp_urlencodet(TRNMcontext *ctx, void *libctx);

/* ---- JSON (vlhttp_json.cpp) */
int vlhttp_jsonwrite(TRNMcontext *ctx, void *libctx);
int vlhttp_replyjson(TRNMcontext *ctx, void *libctx);
int vlhttp_replyjson0(TRNMcontext *ctx, void *libctx);

#endif
