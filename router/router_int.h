/*
 * The router's records and the routines its files share. The router lock
 * (a recursive lock) guards the node table, the slot table, the channel
 * list and every write into the command pipe; each channel's write lock
 * (recursive too) guards the writes on that link and the delivery of
 * replies to the slots routed over it. The router lock is taken before a
 * channel's write lock, never the reverse.
 */
#ifndef VORLA_ROUTER_INT_H
#define VORLA_ROUTER_INT_H

#include <atomic>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include "plat.h"
#include "plat_thread.h"
#include "router.h"

/* Most entries of the dispatcher's wait set: the command pipe and 63 links. */
#define ROUTER_MAXWAIT 64

struct RouterChannel {
    int32_t refs;
    int32_t closed;
    int readfd;
    int writefd;
    uint16_t peer;
    int32_t flags;
    plat_lock wlock;
    RouterChannel *next;
    /* Output the link could not take yet, whole messages in order; written
     * on by the dispatcher when the link can take more (router_output.cpp). */
    int32_t lockdepth;          /* entries of wlock by its holder */
    int32_t ownfds;             /* the router closes the descriptors when the link goes */
    std::atomic<int32_t> stalled; /* the peer does not drain: the dispatcher closes the link */
    std::atomic<int32_t> wakeposted; /* the dispatcher was told that output waits */
    std::atomic<size_t> outlen; /* bytes queued */
    unsigned char *out;
    size_t outpos;              /* first queued byte in out */
    size_t outcap;
    uint32_t outtick;           /* tick of the last progress of the queued output */
    plat_cond room;             /* the queue fell below the bound, or the link went */
};

struct RouterNode {
    int32_t users;
    uint16_t number; /* 0xFFFF free, 0xFFFE reserved */
    int16_t route;
    RouterChannel *channel;
};

struct RouterSlot {
    uint16_t number;
    uint16_t node;
    RouterChannel *channel;
    plat_event event;
    RouterSlotFn cb;
    void *cbdata;
    int32_t state;
    int32_t replylen;
    int32_t capacity;
    unsigned char *buffer;
};

struct RouterStream {
    int32_t node;
    RouterStreamFn cb;
    void *data;
};

struct RouterCommand {
    int32_t code;
    int32_t result;
    plat_event wake;
    void *arg;
};

/* Seconds a new neighbour has to answer its number and keepalive timing. */
#define ROUTER_ATTACH_WAIT 30

enum {
    CMD_ADDCHANNEL = 1,
    CMD_CLOSECHANNEL,
    CMD_ADDSTREAM,
    CMD_REMOVESTREAM,
    CMD_DELSTREAMS,
    CMD_STOP,
    CMD_SETKEEPALIVE,
    CMD_UNSUPERVISE,
    CMD_DETACH,
    CMD_COUNTOPEN,
    CMD_LOSELINK
};

/* One entry of the dispatcher's wait set: index 0 is the command pipe,
 * the others are links, each with its own buffer of received bytes so that
 * a peer that stops in the middle of a message holds up only its link. */
struct WaitEntry {
    int fd;
    RouterChannel *channel;
    int lost;
    int dead; /* removed while the dispatcher was busy; dropped after the pass */
    int ready; /* poll found data or an end on it in this pass */
    int writable; /* poll found room for queued output in this pass */
    uint32_t lasttick;
    int supervised;
    unsigned char *in;
    size_t incap;
    size_t have;
};

struct KeepaliveTimer;

struct Router {
    int32_t detached;
    uint16_t nodenum;
    uint16_t parentnum;
    RouterChannel command; /* command pipe; its write lock is the router lock */
    RouterChannel *channels;
    int32_t nchannels;
    RouterNode *nodes;
    int32_t nodecap;
    RouterSlot **slots;
    int32_t nslots;
    int32_t slotcap;
    int32_t freeslots;
    /* query queue */
    plat_lock qlock;
    plat_event qevent;
    RouterMessage *qfree;
    RouterMessage *qhead;
    RouterMessage *qtail;
    pthread_t dispatcher_thread;
    int has_thread; /* a root: the dispatcher runs on a thread of its own */
    RouterStream qhandler;
    RouterStream *streams;
    int32_t streamcap;
    /* keepalive */
    KeepaliveTimer *timer;
    std::atomic<uint32_t> tick;
    int32_t kainterval;
    int32_t kacount;
    std::atomic<uint32_t> nextsignal;
    int32_t katicks;
    int32_t kalost;
    /* dispatcher */
    int running;      /* the dispatcher executes posted commands */
    pthread_t dispatcher_id;
    int have_id;
    WaitEntry **wait;
    std::atomic<int> nwait; /* changed by the dispatcher alone, read by attachnode too */
    int waitcap;
    int waitchanged;
    int stopping;     /* the loop ends after this pass */
    plat_event started; /* set once the dispatcher runs or failed to start */
    int startresult;
    Router **publish; /* receives the router once its dispatcher runs */
    std::atomic<int> posting; /* threads inside postcommand: the record outlives them */
};

/* The router lock; a thread that holds it never waits for a link's room. */
void routerlock(Router *r);
void routerunlock(Router *r);
#define RL(r) routerlock(r)
#define RU(r) routerunlock(r)

/* trace */
#define TRACE(lvl, r, ...)                                                     \
    do {                                                                       \
        if ((lvl) < distgetlevel())                                            \
            distlog((lvl), (r), __VA_ARGS__);                                  \
    } while (0)
void router_oom(Router *r);

/* wire */
void router_putheader(unsigned char *out, const uint16_t fields[6]);
void router_getheader(const unsigned char *in, RouterMessage *msg);
/* Sends header and payload as one whole message under the channel's write
 * lock, queueing what the link cannot take at once: 0, or -1 when the
 * channel is closed, its write failed or its peer does not drain. */
int router_write(Router *r, RouterChannel *ch, const uint16_t fields[6], const void *payload);

/* output queues (router_output.cpp) */
enum {
    ROUTER_OUTSOFT = 256 * 1024,     /* posters wait above this many queued bytes */
    ROUTER_OUTHARD = 4 * 1024 * 1024 /* a link that would queue more is closed */
};
void chanlock(RouterChannel *ch);
void chanunlock(RouterChannel *ch);
void router_outinit(RouterChannel *ch);
void router_outfree(RouterChannel *ch);
/* The dispatcher writes queued output: 0, or -1 when the link broke. */
int router_flush(Router *r, RouterChannel *ch);
/* Under the write lock: the link went; queued output is dropped, waiters wake. */
void router_linkgone(RouterChannel *ch);
/* The dispatcher's check of the deadline: output that made no progress for
 * the keepalive's lost limit marks its link stalled. */
void router_outdeadline(Router *r, RouterChannel *ch, uint32_t now);
/* The router takes the descriptors of a pipe link that joined the wait set
 * (and makes its writes non-blocking); released when the link goes. */
void router_takefds(RouterChannel *ch);
void router_releasefds(RouterChannel *ch);
/* One last attempt, without waiting, to write queued output of a link that
 * is removed in order. */
void router_lastflush(RouterChannel *ch);

/* dispatcher */
Router *newdispatcher(RouterStreamFn handler, void *data);
void freerouter(Router *r);
int dispatcher(Router *r);
int on_dispatcher(Router *r);
int postcommand(Router *r, int code, void *arg);
void removewaitentry(Router *r, RouterChannel *ch);
/* Value written into the command pipe to wake the dispatcher for output. */
#define ROUTER_WAKE ((RouterCommand *)2)

/* channels and streams */
RouterChannel *addchannel(Router *r, int readfd, int writefd, int flags);
int openchannel(Router *r, int index, RouterChannel *ch);
int closechannel(Router *r, RouterChannel *ch);
int addstream(Router *r, RouterStream *s);
int clearstream(Router *r, int number);
int delstream(Router *r, int node);
int countopen(Router *r, int node, int *streams, int *slots);
void chanref(RouterChannel *ch, uint16_t node);

/* nodes and removal */
RouterNode *validnode(Router *r, int n);
int newnodenum(Router *r);
int addroute(Router *r, int n, RouterChannel *ch);
int removeroute(Router *r, int n);
int growtable(Router *r, int n);
int routermaketable(Router *r);
int delroute(Router *r, RouterChannel *ch);
int delnode(Router *r, int n);
int delchannel(Router *r, RouterChannel *ch);
int detachparent(Router *r);
int sendrmtcmd(Router *r, int node, int code);
int sendroot(Router *r, int code, int length, const void *payload);

/* slots and queue */
void deliverreply(Router *r, RouterMessage *msg, RouterSlot *slot);
void releaseslot(Router *r, RouterSlot *slot);
void queuequery(Router *r, RouterMessage *msg);
int startqueue(Router *r, pthread_t *thread);
void freeslots(Router *r);
void freequeue(Router *r);

/* keepalive */
int setkatimer(Router *r, int interval, int count);
int startkatimer(Router *r);
void stopkatimer(Router *r);

#endif
