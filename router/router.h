/*
 * The message router that joins the processes of a job tree. Every process
 * that takes part in remote work owns one Router: a dispatcher thread that
 * reads every link (pipes to child processes, TCP connections), forwards
 * messages between nodes, delivers replies to waiting slots, data to
 * streams and queries to a node-command handler run on a queue thread of
 * its own. Other threads ask the dispatcher for work through its command
 * pipe. The wire format is a 12-byte header of six big-endian 16-bit
 * fields (source, destination, slot, kind, code, length) and a payload.
 *
 * Plain functions returning status values; nothing throws. Used by the
 * jobs module and by the remote launcher client library.
 */
#ifndef VORLA_ROUTER_H
#define VORLA_ROUTER_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Router Router;
typedef struct RouterChannel RouterChannel;
typedef struct RouterSlot RouterSlot;

/* Message kinds and router control codes of the wire format. */
#define ROUTER_KIND_QUERY 0
#define ROUTER_KIND_CONTROL 0xFFFE
#define ROUTER_KIND_REPLY 0xFFFF
#define ROUTER_NONODE 0xFFFF
#define ROUTER_CTL_ASKNUM 0
#define ROUTER_CTL_RELEASE 1
#define ROUTER_CTL_SETNUM 2
#define ROUTER_CTL_KATIMING 3
#define ROUTER_CTL_PING 4
#define ROUTER_CTL_CLOSE 0xFFFF
/* Reply statuses. */
#define ROUTER_DONE 3
#define ROUTER_GRANT 4
#define ROUTER_FAILED (-1)
#define ROUTER_UNREACHABLE (-2)
/* Largest payload of a query the queue takes. */
#define ROUTER_QUERY_MAX 2048
/* Flags of a link: bit 0 marks a socket. */
#define ROUTER_SOCKET 1

/* A received message in host byte order, as handed to the node-command
 * handler and to stream callbacks; the payload is valid during the call. */
typedef struct RouterMessage {
    uint16_t source;
    uint16_t destination;
    uint16_t slot;
    int16_t kind;
    int16_t code;
    uint16_t length;
    unsigned char *payload;
    int32_t capacity;
    RouterChannel *channel; /* link toward the source, or null */
    struct RouterMessage *next;
} RouterMessage;

/* Passed to stream callbacks (and the node-command handler) in place of a
 * message when the stream ends; null is passed to the handler once when
 * the dispatcher runs. */
#define ROUTER_CLOSING ((RouterMessage *)1)

typedef int (*RouterStreamFn)(Router *r, void *data, RouterMessage *msg);
typedef void (*RouterSlotFn)(Router *r, RouterSlot *slot, void *data, int status);

/* ---- Start and stop. */
/* Root router (node 0) with its dispatcher on a thread of its own; null
 * when it cannot be made or its dispatcher cannot start. */
Router *startrouter(RouterStreamFn handler, void *data);
/* Stops the router; a root router is freed, a child router returns from
 * startchild. Never call it on the dispatcher thread. */
void stoprouter(Router *r);
/* Router of a process started as a child: runs the dispatcher on the
 * calling thread around the link to the parent until that link closes or
 * the router is stopped. 0, or -1 when the router cannot be made. When
 * started is given, *started receives the router before it runs (for
 * threads that want to use it). The descriptors of a pipe link belong to
 * the router once its dispatcher runs: they are closed when the link goes
 * (a socket stays with the caller, except after a detach). The router is
 * freed before startchild returns: the handler's ROUTER_CLOSING call,
 * made once every link is down and every question on them has failed, is
 * where the caller makes sure that no other thread still uses it (a
 * thread woken by those failures still takes the router's locks). */
int startchild(int readfd, int writefd, int flags, RouterStreamFn handler, void *data,
               Router **started);

/* ---- Nodes. */
/* Makes the link a numbered neighbour of this node: its number, or -1.
 * From a successful attach on, the descriptors of a pipe link belong to the
 * router, which closes them when the link goes; the caller must not close
 * them. A socket stays with the caller (the router only shuts a broken
 * link's connection down). After -1 the caller keeps both. */
int attachnode(Router *r, int readfd, int writefd, int flags);
int detachbranch(Router *r, int node);
/* 0 when the node is known and its link open, nonzero while its link goes
 * away, -1 when unknown or this node. */
int nodechannel(Router *r, int node);
int getnodenum(Router *r);
int getparentnum(Router *r);
int isdetached(Router *r);
int postdetach(Router *r);
int postcountopen(Router *r, int node, int *streams, int *slots);

/* What the node table holds for one node (for diagnostics and tests). */
typedef struct RouterNodeInfo {
    int users;
    int route;  /* nonzero: learned route, 0: attached here or this node */
    int peer;   /* node number at the far end of its link, -1 without one */
    int closed; /* the link is going away */
} RouterNodeInfo;
/* 0 and *info filled when the node table holds the node, -1 otherwise. */
int routernodeinfo(Router *r, int node, RouterNodeInfo *info);

/* ---- Slots, queries and replies. */
RouterSlot *slotalloc(Router *r, int node, int capacity, void *buffer);
int setslotcb(Router *r, RouterSlot *slot, RouterSlotFn cb, void *data);
/* 0 sent, 1 not sent (state -2 or -1), -1 refused. Never waits for the
 * peer, except on a thread other than the dispatcher while the link has
 * much output queued: it then waits for that link alone, until the queue
 * shrinks or the link goes (state -2). */
int sendquery(Router *r, RouterSlot *slot, int kind, int code, int length, const void *payload);
/* The slot's state when the wait ends; seconds <= 0: no limit. */
int slotwait(Router *r, RouterSlot *slot, int seconds);
/* As slotwait, but a question still unanswered after seconds (> 0)
 * costs the peer its link: the link is closed as a lost one (every
 * question waiting on it gets -2) and the slot's final state, -2, is
 * returned. Never call it on the dispatcher thread. */
int slotwaitorlose(Router *r, RouterSlot *slot, int seconds);
int slotresult(Router *r, RouterSlot *slot, void **buffer, int *capacity);
int slotfree(Router *r, RouterSlot *slot);
int slotnumber(RouterSlot *slot);
/* Answers a received message: 0 sent, -1 link closing or write failed,
 * 1 no link toward the asker. A negative length sends a text without its
 * terminating zero. */
int sendreply(Router *r, RouterMessage *msg, int status, int length, const void *payload);
int replyheader(Router *r, RouterMessage *msg, int status);
int replyerror(Router *r, RouterMessage *msg, int status, const char *text);
/* Keeps the link toward a query's asker for an answer sent after the
 * handler has returned (hold 1, with a copy of the message), and lets it
 * go once that answer is sent (hold -1). */
void holdanswer(Router *r, RouterMessage *msg, int hold);

/* ---- Streams. */
int newstream(Router *r, int node, RouterStreamFn cb, void *data);
int removestream(Router *r, int number);

/* ---- Keepalive. */
int postkeepalive(Router *r, int count, int interval);
void getkeepalive(Router *r, int *count, int *interval);

/* ---- Trace log (process-wide). */
typedef void (*RouterTraceFn)(void *model, void *user, const char *line, int length);
void distsetlevel(int level);
int distgetlevel(void);
void distsetcallback(RouterTraceFn cb, void *user);
void distprintf(int level, Router *r, const char *format, va_list args);
void distlog(int level, Router *r, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void distsyserr(Router *r);

/* ---- Links to child processes and over TCP. */
/* Starts argv[0] (a path, no shell) with its standard input and output
 * joined to pipes; *readfd reads the child's output, *writefd feeds its
 * input; standard error is inherited. 0, or -1 with nothing left open.
 * Once attachnode has taken the pair, the router closes it. */
int routerspawn(char *const argv[], int *readfd, int *writefd, int *pid);
/* A TCP listener on 127.0.0.1 at an ephemeral port: the socket, or -1;
 * *port receives the port. */
int routerlisten(int *port);
/* Accepts one connection within ms milliseconds: the socket, or -1. */
int routeraccept(int listener, int ms);
/* Connects to host:port (numeric IPv4): the socket, or -1. */
int routerconnect(const char *host, int port);

#ifdef __cplusplus
}
#endif

#endif
