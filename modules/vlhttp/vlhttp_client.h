/*
 * The HTTP client of the module: what its files share. A query opens a
 * connection (vlhttp_cltconn.cpp; through a proxy tunnel for https,
 * vlhttp_proxy.cpp), writes its request (vlhttp_sendreq.cpp), reads the
 * answer into its output and inflates a gzip body (vlhttp_readreply.cpp),
 * and hands the connection to the model's pool (vlhttp_pool.cpp), whose
 * expiry thread closes idle ones. The language functions
 * (vlhttp_reqfct.cpp), the asynchronous client (vlhttp_async.cpp), the
 * "url" driver (vlhttp_urldrv.cpp), the query service and the
 * restricted-host check (vlhttp_query.cpp) all go through these steps.
 */
#ifndef VORLA_VLHTTP_CLIENT_H
#define VORLA_VLHTTP_CLIENT_H

#include <stdio.h>

#include "vlhttp.h"

/* A URL parsed once: what the host check and the connector both use. */
struct vlhttp_url {
    bool tls = false;
    std::string host; /* as written, without port */
    int port = 0;
    bool portgiven = false;
};
/* 0 parsed; 1 not http(s); 2 the host is too long; 3 a character the
 * request line cannot carry (control characters, blanks). */
int vlhttp_parseurl(const char *url, vlhttp_url *u);

/* A client connection. Bytes received past what a step needed wait in
 * rbuf for the next step of the same query. */
struct vlhttp_conn {
    vlhttp_ctx *owner;
    std::string host;
    int reused;
    int port;
    void *handle;
    vlhttp_transport ops;
    int64_t expires;
    bool tls;
    char rbuf[4096];
    int rpos, rlen;
};

/* One query (an element of the asynchronous table, the handle of a
 * reading "url" stream). */
struct HttpQueryRecord {
    uintptr_t output; /* 0 discard, 1 current output (closed at the end), 2 current output, else FILE* */
    FILE *gzfile;
    vlhttp_conn *conn;
    int32_t bodylen; /* -1 status not read, -2 until the end, -3 chunked, 0 none, n bytes left */
    int64_t deadline;
    int32_t status;
    int32_t flags; /* 1 close, 2 keep headers, 4 gzip asked, 8 HEAD */
    int32_t number;
};

/* ---- Connections (vlhttp_cltconn.cpp) */
int vlhttp_connect(TRNMcontext *ctx, vlhttp_ctx *c, const char *url, const char *label,
                   vlhttp_conn **out, char *err, int errsize, int64_t deadline);
int vlhttp_tcpconnect(int sock, const struct sockaddr *addr, unsigned len, int64_t deadline);
/* Buffered receive on a client connection: as the transport's receive. */
int vlhttp_cltrecv(vlhttp_conn *k, void *buf, int size, int64_t deadline);
/* One line up to and including its line feed: its length, -1 failure,
 * -2 no line feed within size - 1 bytes (buf holds size - 1 bytes). */
int vlhttp_cltline(vlhttp_conn *k, char *buf, int size, int64_t deadline);
void vlhttp_setblocking(int sock, bool blocking);
/* The allow-list of restricted mode and whether a URL starts with one of
 * its entries. */
extern std::vector<std::string> vlhttp_allowlist;
bool vlhttp_allowed(const char *url);
/* Letters, digits, '-', '.', '_': what a host name may hold. */
bool vlhttp_hostchars(const std::string &h);
/* Restricted mode: whether an address may be connected to for url. */
bool vlhttp_addrok(const char *url, const struct sockaddr *addr);
/* The TLS module's client entries (positions of its table). */
typedef void *(*vlhttp_sslconnect)(TRNMcontext *ctx, int sock, char *err, int size,
                                   int64_t deadline);

/* ---- Proxy tunnel (vlhttp_proxy.cpp): 0 open, -1 refused or broken. */
int vlhttp_tunnel(int sock, const std::string &host, int port, int64_t deadline);

/* ---- Pool (vlhttp_pool.cpp) */
vlhttp_conn *vlhttp_poolget(vlhttp_ctx *c, const vlhttp_url &u);
void vlhttp_saveconn(vlhttp_conn **k, int close);
void vlhttp_closeconn(vlhttp_conn **k);
void vlhttp_dropconns(vlhttp_ctx *c);
void vlhttp_poolreg(vlhttp_ctx *c);
void vlhttp_poolunreg(vlhttp_ctx *c);
void vlhttp_stopexpiry(void);

/* ---- Request writer (vlhttp_sendreq.cpp) */
int vlhttp_sendreq(TRNMcontext *ctx, vlhttp_ctx *c, int method, const char *url,
                   const char *infile, const char *headers, HttpQueryRecord *q, char *err,
                   int errsize);
/* "tmp:" names in the runtime's temporary directory. */
std::string vlhttp_tmpname(TRNMcontext *ctx, const char *name);

/* ---- Response reader (vlhttp_readreply.cpp) */
int vlhttp_readresp(TRNMcontext *ctx, HttpQueryRecord *q, char *buf, int size);
int vlhttp_readreply(TRNMcontext *ctx, HttpQueryRecord *q);
int vlhttp_gunzip(TRNMcontext *ctx, HttpQueryRecord *q);
/* Writes to the query's output: 0, or -1. */
int vlhttp_qwrite(TRNMcontext *ctx, HttpQueryRecord *q, const void *data, int n);

/* ---- Language functions (vlhttp_reqfct.cpp) */
int vlhttp_request(TRNMcontext *ctx, vlhttp_ctx *c, int method, const char *url,
                   const char *in, const char *out, const char *headers, TRNMcell *result);

/* ---- Asynchronous client (vlhttp_async.cpp) */
int vlhttp_startasync(TRNMcontext *ctx, vlhttp_ctx *c);
void vlhttp_stopasync(vlhttp_ctx *c);
int vlhttp_asyncqueue(TRNMcontext *ctx, vlhttp_ctx *c, TRNMcell *result, int method,
                      const char *url, const char *in, const char *out, const char *headers);
bool vlhttp_asyncbusy(vlhttp_ctx *c);

/* ---- Query service and host check (vlhttp_query.cpp) */
int vlhttp_query(TRNMcontext *ctx, vlhttp_ctx *c, int *status, int method, const char *url,
                 const char *in, const char *out, const char *headers);
int vlhttp_hostok(const char *url);
vlhttp_ctx *vlhttp_modelctx(TRNMcontext *ctx);
extern void *vlhttp_srvtab[];

/* ---- "url" driver (vlhttp_urldrv.cpp) */
struct vliodriver;
extern struct vliodriver vlhttp_urlops[];

/* ---- Language entries */
#define VLHTTP_FORMS(name)                                                                     \
    int name##_1(TRNMcontext *, void *);                                                       \
    int name##_2(TRNMcontext *, void *);                                                       \
    int name##_3(TRNMcontext *, void *);                                                       \
    int name##_4(TRNMcontext *, void *);                                                       \
    int name##_5(TRNMcontext *, void *);
VLHTTP_FORMS(vlhttp_get)
VLHTTP_FORMS(vlhttp_del)
VLHTTP_FORMS(vlhttp_head)
VLHTTP_FORMS(vlhttp_post)
VLHTTP_FORMS(vlhttp_put)
int vlhttp_getheader1(TRNMcontext *ctx, void *libctx);
int vlhttp_getheader1t(TRNMcontext *ctx, void *libctx);
int vlhttp_getheader2(TRNMcontext *ctx, void *libctx);
int vlhttp_getheader2t(TRNMcontext *ctx, void *libctx);
int vlhttp_cancel(TRNMcontext *ctx, void *libctx);
int vlhttp_splithdr(TRNMcontext *ctx, vlhttp_ctx *c, const char *f1, const char *f2);

#endif
