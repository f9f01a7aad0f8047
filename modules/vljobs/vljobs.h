/*
 * The jobs module vljobs: a model loads further models into this process
 * and runs each in a thread of its own (local submodels), hands them run
 * parameters, exchanges events with them and data through the "shmem"
 * memory files and "mempipe" memory pipes, and stops or resets them.
 *
 * This header holds what the module's files share: the process-wide state,
 * the per-model context vljobs_ctx, the Model record, the event records,
 * the run context a submodel's thread publishes in a thread slot, and the
 * functions the files offer each other. Locks, in the order they may be
 * taken: a context's qlock (the owner's before its submodel's), then the
 * event free-list lock. The memory-pipe list lock is never held while the
 * memory-file lock is taken.
 */
#ifndef VORLA_VLJOBS_H
#define VORLA_VLJOBS_H

#include <stdint.h>

#include <atomic>

#include <string>

#include "plat.h"
#include "plat_thread.h"
#include "trnm_ni.h"

typedef struct msgdom msgdom;
typedef struct vliodriver vliodriver;

#define VLJOBS_VERSION TRNM_MKVER(2, 12, 0)

/* Statuses of a Model. */
#define RT_STARTING (-5)
#define RT_DETACHED (-4)
#define RT_FDCLOSED (-3)
#define RT_NOTINIT (-2)
#define RT_RUNNING (-1)
#define RT_OK 0
#define RT_ERROR 11
#define EVENT_END 1
/* The runtime's status of a run that ended on a stop request. */
#define VLJOBS_RUN_STOPPED 128

/* How long the release of a running Model waits for its thread at most:
 * rounds of a stop request and a wait of VLJOBS_STOPSTEP_MS. */
#define VLJOBS_STOPROUNDS 50
#define VLJOBS_STOPSTEP_MS 100

/* ---- Events */
typedef struct jobevent {
    int32_t fromid;
    int32_t evclass;
    int32_t fromuid;
    int32_t fromgid;
    double value;
    struct jobevent *next;
    struct jobevent *prev; /* in eventvals only */
} jobevent;

typedef struct vljobs_ctx vljobs_ctx;
typedef struct jobmodel jobmodel;
typedef struct jobinst jobinst;
typedef struct Router Router;
typedef struct RouterSlot RouterSlot;
typedef struct RouterMessage RouterMessage;
typedef struct connrec connrec;

/* ---- A Vorla value: an instance of the runtime in another process */
struct jobinst {
    int32_t stream;         /* connection stream of the owner; 0 when not connected */
    int32_t nbmods;         /* Models loaded on it */
    uint16_t node;          /* its node number; 0xFFFF when none */
    connrec *conn;          /* the connection record of its driver */
    char *shown;            /* its connection text, password masked (malloc) */
    vljobs_ctx *owner;
    jobinst *next;
};

/* ---- A Model value */
struct jobmodel {
    TRNMmodel *model;       /* the loaded local model, or null */
    int32_t id;             /* sender id of its events within the owner */
    int32_t uid, gid;
    char *runparams;        /* handed to a starting run */
    char *workdir;          /* setworkdir */
    volatile int32_t status; /* RT_* or the status of the last run */
    int32_t exitcode;
    vljobs_ctx *owner;
    vljobs_ctx *subctx;     /* the running submodel's context (owner's qlock) */
    jobmodel *next;
    plat_thread thread;     /* the thread of the last run, while joinable */
    int32_t joinable;
    plat_event done;        /* manual reset: set when the thread's run is over */
    int32_t orphan;         /* released while it ran: the thread cleans up */
    /* While a run starts (owner's qlock): a stop asked before the local
     * run took it, and the events sent before the run made its context
     * (a remote run: before it announced its stream for events); the run
     * takes them when it has its context. */
    int32_t stopask;
    uint32_t startmark;     /* the model's count of runs begun before this run */
    jobevent *early, *earlytail; /* also of a remote run before its stream is known */
    int32_t flushing;       /* the events kept for a remote run are going out */
    jobinst *instance;      /* the instance holding a remote model, else null */
    int32_t rmtid;          /* the model's id on that instance */
    char *file;             /* the file loaded there (malloc), for messages */
    int32_t evtout;         /* stream of the running remote model for events to it */
    int32_t evtin;          /* stream of this node for its events; 0 none */
    RouterSlot *runslot;    /* reply slot of the running remote run */
};

/* ---- The per-model context */
struct vljobs_ctx {
    char *instream, *outstream, *errstream;
    int32_t inflags, outflags, errflags;
    int32_t expired;
    void **txtops;          /* vlsystem's table, or null */
    void **txtctx;          /* slot of vlsystem's per-model context */
    plat_lock qlock;
    plat_event qevent;      /* auto-reset: an event was queued */
    plat_event startevent;  /* auto-reset: a submodel thread started */
    int32_t nextid;
    int32_t nbrunning;
    jobevent *qhead, *qtail;
    jobevent *eventvals;
    jobmodel *parentmodel;  /* set when this model runs as a local submodel */
    jobmodel *models;
    int32_t jobid;
    jobinst *instances;
    int32_t parentnode;     /* node that asked for this model's run */
    int32_t fromparent;     /* stream of this node for its parent's events */
    int32_t toparent;       /* the parent's event stream for this model */
    char *sshcmd;           /* ssh command template; null: the default */
    char **aliases;         /* host aliases sorted by alias: "alias\0host\0" each */
    int32_t nbaliases, maxaliases;
    uint16_t fsrvport;      /* discovery: UDP port, rounds, wait per round (ms) */
    int32_t fsrvnbiter, fsrvdelay;
    char *conntmpl;         /* template for bare host names; null: "tsrv:%h" */
};

/* What a thread that runs a model for this module publishes in its slot. */
typedef struct vljobs_runctx {
    jobmodel *model;
    int32_t id;
    int32_t node;
    int32_t stream;
} vljobs_runctx;

/* ---- Process-wide state (vljobs_frame.cpp) */
extern const TRNMnitable *vljobs_ni;
extern plat_tls vljobs_tlsslot;
extern plat_lock vljobs_evtlock;
extern int32_t vljobs_defnode;
/* Deadlines in seconds (0 or less: none): a connect with its login and
 * the instance's ready mark (control conntimeout, default 30); the answer
 * to a remote call while the keepalive is off (control rmttimeout,
 * default 120), past which the instance's link is closed as lost. */
#define VLJOBS_CONNTIMEOUT_DEFAULT 30
#define VLJOBS_RMTTIMEOUT_DEFAULT 120
extern std::atomic<int> vljobs_conntimeout;
extern std::atomic<int> vljobs_rmttimeout;

/* Messages: translated through the domain "vljobs" (raw: untranslated),
 * printed through the runtime's message output of the run. */
void vljobs_error(TRNMcontext *ctx, const char *fmt, ...);
void vljobs_error_raw(TRNMcontext *ctx, const char *fmt, ...);
/* A message's text in the process's language. */
const char *vljobs_translate(const char *fmt);
/* The function table (vljobs_frame.cpp). */
extern TRNMdsofct vljobs_fcts[];
extern const int vljobs_nbfcts;

/* ---- Events (vljobs_events.cpp) */
/* A record from the free list (zeroed), or null after the message. */
jobevent *vljobs_takeevent(void);
void vljobs_giveevent(jobevent *e);
/* Queues an event in the context (takes its qlock): 0, or 11 when no
 * record could be had. */
int vljobs_post(vljobs_ctx *c, int fromid, int evclass, int fromuid, int fromgid, double value);
/* Gives back every queued event and every Event value of the context. */
void vljobs_dropevents(vljobs_ctx *c);
void vljobs_freeevtblocks(void);
void *Event_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum);
void Event_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum);
int Event_tostr(TRNMcontext *ctx, void *libctx, void *obj, char *buf, int size, int typnum);
int Event_copy(TRNMcontext *ctx, void *libctx, void *target, void *source, int typnum);
int Event_compare(TRNMcontext *ctx, void *libctx, void *a, void *b, int type);
int vljobs_evcopy(TRNMcontext *ctx, void *libctx);
int vljobs_evassign(TRNMcontext *ctx, void *libctx);
int vljobs_evequal(TRNMcontext *ctx, void *libctx);
int vljobs_sendto(TRNMcontext *ctx, void *libctx);
int vljobs_sendparent(TRNMcontext *ctx, void *libctx);
int vljobs_wait(TRNMcontext *ctx, void *libctx);
int vljobs_waitn(TRNMcontext *ctx, void *libctx);
int vljobs_waitfor1(TRNMcontext *ctx, void *libctx);
int vljobs_waitfor2(TRNMcontext *ctx, void *libctx);
int vljobs_waitfor3(TRNMcontext *ctx, void *libctx);
int vljobs_waitfor4(TRNMcontext *ctx, void *libctx);
int vljobs_waitexpired(TRNMcontext *ctx, void *libctx);
int vljobs_nullevent(TRNMcontext *ctx, void *libctx);
int vljobs_getnextevent(TRNMcontext *ctx, void *libctx);
int vljobs_peeknextevent(TRNMcontext *ctx, void *libctx);
int vljobs_dropnextevent(TRNMcontext *ctx, void *libctx);
int vljobs_isqueueempty(TRNMcontext *ctx, void *libctx);
int vljobs_getfromid(TRNMcontext *ctx, void *libctx);
int vljobs_getclass(TRNMcontext *ctx, void *libctx);
int vljobs_getvalue(TRNMcontext *ctx, void *libctx);
int vljobs_getfromuid(TRNMcontext *ctx, void *libctx);
int vljobs_getfromgid(TRNMcontext *ctx, void *libctx);
/* For other modules (table entry 3). */
int vljobs_postevent(vljobs_ctx *c, int evclass, double value);
/* The events sent to a local Model whose run has not made its context
 * yet (the caller holds the owner's qlock): kept in the Model, handed to
 * the context when the run makes it, dropped when the run ends first. */
int vljobs_keepearly(jobmodel *m, int evclass, double value);
void vljobs_handearly(jobmodel *m, vljobs_ctx *c);
void vljobs_dropearly(jobmodel *m);

/* ---- Models (vljobs_models.cpp) */
void *Model_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum);
void Model_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum);
int Model_tostr(TRNMcontext *ctx, void *libctx, void *obj, char *buf, int size, int typnum);
int Model_copy(TRNMcontext *ctx, void *libctx, void *target, void *source, int typnum);
int vljobs_compile3(TRNMcontext *ctx, void *libctx);
int vljobs_compile2(TRNMcontext *ctx, void *libctx);
int vljobs_compile1(TRNMcontext *ctx, void *libctx);
int vljobs_compile7(TRNMcontext *ctx, void *libctx);
int vljobs_setcontrol(TRNMcontext *ctx, void *libctx);
int vljobs_load(TRNMcontext *ctx, void *libctx);
int vljobs_load7(TRNMcontext *ctx, void *libctx);
int vljobs_runpar(TRNMcontext *ctx, void *libctx);
int vljobs_run(TRNMcontext *ctx, void *libctx);
int vljobs_runtext(TRNMcontext *ctx, void *libctx);
int vljobs_stop(TRNMcontext *ctx, void *libctx);
int vljobs_unload(TRNMcontext *ctx, void *libctx);
int vljobs_getstatus(TRNMcontext *ctx, void *libctx);
int vljobs_getid(TRNMcontext *ctx, void *libctx);
int vljobs_getexitcode(TRNMcontext *ctx, void *libctx);
int vljobs_getuid(TRNMcontext *ctx, void *libctx);
int vljobs_getgid(TRNMcontext *ctx, void *libctx);
int vljobs_setuid(TRNMcontext *ctx, void *libctx);
int vljobs_setgid(TRNMcontext *ctx, void *libctx);
int vljobs_setworkdir(TRNMcontext *ctx, void *libctx);
int vljobs_setdefstream3(TRNMcontext *ctx, void *libctx);
int vljobs_setdefstream2(TRNMcontext *ctx, void *libctx);
int vljobs_getrmtid(TRNMcontext *ctx, void *libctx);
int vljobs_getnode(TRNMcontext *ctx, void *libctx);
/* The end-of-run service, and the release of a context's Models: 0, or -1
 * when a submodel's run does not end (its record is kept). */
void vljobs_endrun(TRNMcontext *ctx, void *libctx, int zero);
int vljobs_releasemodels(TRNMcontext *ctx, vljobs_ctx *c);
/* The run of a local submodel has made its context c: it takes the stop
 * and the events asked for while it started (vljobs_frame.cpp calls it). */
void vljobs_runstarted(jobmodel *m, vljobs_ctx *c);
/* Releases what a Model holds (a local model, or a remote one after its
 * run): 0, or -1 when it cannot be released. */
int vljobs_dropmodel(TRNMcontext *ctx, jobmodel *m);

/* ---- Run-parameter texts (vljobs_modpar.cpp) */
int vljobs_resetmodpar(TRNMcontext *ctx, void *libctx);
int vljobs_setmodpar_i(TRNMcontext *ctx, void *libctx);
int vljobs_setmodpar_r(TRNMcontext *ctx, void *libctx);
int vljobs_setmodpar_b(TRNMcontext *ctx, void *libctx);
int vljobs_setmodpar_s(TRNMcontext *ctx, void *libctx);
int vljobs_setmodpar_t(TRNMcontext *ctx, void *libctx);
/* The quoted form of a string value for a run-parameter text, in a
 * malloc'ed text; null when the value is too long (*toolong set) or memory
 * runs out. */
char *vljobs_quotevalue(const char *value, int *toolong);
/* Characters of a text value through vlsystem's table ("" for null). */
const char *vljobs_textchars(vljobs_ctx *c, TRNMcontext *ctx, void *text);

/* ---- Memory files and pipes (vljobs_shmem.cpp, vljobs_mempipe.cpp) */
extern vliodriver vljobs_shmem_ops[];
extern vliodriver vljobs_mempipe_ops[];
void vljobs_shmem_init(void);
void vljobs_shmem_unload(void);
void vljobs_mempipe_init(void);
void vljobs_mempipe_unload(void);
/* A memory file opened without a run context (mode word with the module's
 * internal-name bit 0x40000000 for names not beginning with a letter):
 * the open, or null with *why set. The transfers return -2 instead of
 * waiting when wait is 0 and the file is busy. */
void *vljobs_shmemopen(int mode, const char *arg, int *code, const char **why);
int vljobs_shmemread(void *handle, char *buf, int size, int wait);
int vljobs_shmemwrite(void *handle, const char *bytes, int n, int wait);
int vljobs_shmemskip(void *handle, int count, int wait);
void vljobs_shmemclose(void *handle);
/* A request of another node on a served open waits for a busy file:
 * vljobs_shmempark keeps it in the file's list (1), or answers 0 when the
 * open may go on at once, -1 when it cannot be kept (out of memory, or the
 * open has a request waiting already). A kept request is handed to fn
 * exactly once: with go 1 once its open has started on the file (run it
 * then), with go 0 when its open closes first (drop it unanswered). fn
 * runs without the memory-file lock, on the thread that let the file go. */
typedef void (*vljobs_parkfn)(void *request, int go);
int vljobs_shmempark(void *handle, vljobs_parkfn fn, void *request);
/* Deletes the memory file unless it is open: 0, 1 missing, 4 open. */
int vljobs_shmemremove(const char *name);
/* Renames an unused memory file: 0, 1 source missing or open, 2 bad or
 * open destination. */
int vljobs_shmemmove(const char *src, const char *dst);

/* ---- Table for other modules (vljobs_srvtab.cpp) */
extern void *vljobs_srvtab[];

/* ---- The router of the process (vljobs_node.cpp) */
/* The router; with start set a root router is started when there is none.
 * Null when there is none (or it cannot start). */
Router *vljobs_router(int start);
void vljobs_stoprouter(void);
/* The node-command handler (the router's stream 0). */
int vljobs_nodecmd(Router *r, void *extra, RouterMessage *msg);
/* Entries 2, 4, 5, 6 and 10 of the table for other modules. */
int vljobs_startnode(int readfd, int writefd, int flags, void *extra);
void vljobs_runrequest(RouterMessage *query);
void vljobs_nodeprintf(int level, const char *fmt, ...);
int vljobs_reply(RouterMessage *query, int status, int length, const char *text);
void vljobs_openvia(RouterMessage *query, int a, int mode, int b, const char *text);
/* A peer may open as "cb:" target only a callback handed to it: connect
 * hands the callback streams of the model's defaults to the new node. */
void vljobs_handcb(int node, const char *name);
void vljobs_dropcbs(int node);
/* A file opened here as a peer's open would be (plain, "tmp:", "sysfd:"
 * 0 to 2), for the "rmt" driver's local case. */
typedef struct nodefile nodefile;
nodefile *vljobs_openlocal(const char *name, int mode, const char **why);
int vljobs_localfd(nodefile *f);
int vljobs_localdisk(nodefile *f);
void vljobs_closelocal(nodefile *f);
/* 0 when a peer may reach the file (checked path into out), else 1
 * (vljobs_peerpath.cpp). */
int vljobs_peerpath(const char *name, int write, char *out, int size);
/* Number of open "rmt" handles of the process (vljobs_rmt.cpp). */
int vljobs_rmtcount(void);
/* Writes the bytes to the "rmt" name opened with the mode word and closes
 * it: 0, or -1 when the open, a write or the close failed. */
/* One read of at most size bytes of the "rmt" name (without the prefix)
 * opened with the mode word: the bytes read, or -1. */
int vljobs_rmtgetline(TRNMcontext *ctx, int mode, const char *name, char *buf, int size);
int vljobs_rmtputfile(TRNMcontext *ctx, int mode, const char *name, const char *data, int length);
extern vliodriver vljobs_rmt_ops[];

/* ---- Remote commands (vljobs_rmtcall.cpp) */
/* Packs the arguments by the signature ("i", "s"; a leading "!" is quiet),
 * asks the node and waits: the result read from the reply, or -1. */
int vljobs_rmtcall(TRNMcontext *ctx, int code, int node, const char *sig, ...);
/* The wait of every remote question of the module: with the keepalive on,
 * until the answer comes or the keepalive finds the link lost; with it
 * off, at most rmttimeout seconds, after which the link is closed as lost
 * (the answer's status, -2 for a lost link). */
int vljobs_slotwait(Router *r, RouterSlot *slot);

/* ---- Connections (vljobs_conn.cpp) */
extern vliodriver vljobs_rcmd_ops[];
extern vliodriver vljobs_tsrv_ops[];
extern vliodriver vljobs_tssh_ops[];
/* The default ssh command template: trnmsrv beside the runtime's programs
 * as an ssh client; "" when it cannot be found. */
std::string vljobs_sshdefault(void);
/* The connection record the calling thread's last successful open of a
 * connection driver made (taken once: a second call gives null). */
connrec *vljobs_takeconn(void);
void vljobs_connfds(connrec *c, int *readfd, int *writefd, int *socket);
/* The banner the instance printed before its ready mark. */
const char *vljobs_connbanner(connrec *c);
/* The router owns the two descriptors now; closing the record leaves them. */
void vljobs_connattached(connrec *c);
void vljobs_connnowait(connrec *c);

/* ---- Instances (vljobs_inst.cpp) */
void *Vorla_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum);
void Vorla_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum);
int Vorla_tostr(TRNMcontext *ctx, void *libctx, void *obj, char *buf, int size, int typnum);
int vljobs_connect(TRNMcontext *ctx, void *libctx);
int vljobs_disconnect(TRNMcontext *ctx, void *libctx);
int vljobs_instatus(TRNMcontext *ctx, void *libctx);
int vljobs_instnode(TRNMcontext *ctx, void *libctx);
int vljobs_getbanner(TRNMcontext *ctx, void *libctx);
int vljobs_getsysinfo2(TRNMcontext *ctx, void *libctx);
int vljobs_getsysinfo1(TRNMcontext *ctx, void *libctx);
int vljobs_instload(TRNMcontext *ctx, void *libctx);
int vljobs_instload7(TRNMcontext *ctx, void *libctx);
int vljobs_instcompile(TRNMcontext *ctx, void *libctx);
int vljobs_instcompile7(TRNMcontext *ctx, void *libctx);
int vljobs_instsetcontrol(TRNMcontext *ctx, void *libctx);
int vljobs_detach(TRNMcontext *ctx, void *libctx);
int vljobs_getmodprop1(TRNMcontext *ctx, void *libctx);
/* vljobs_models.cpp: the refusals of functions that need a loaded model
 * at rest: 0, or TRNM_RT_ERROR after the message */
int vljobs_checkloaded(TRNMcontext *ctx, jobmodel *m);
/* vljobs_annot.cpp: a model's annotations into sets, arrays and lists */
int vljobs_getannidents_m(TRNMcontext *ctx, void *libctx);
int vljobs_getannidents(TRNMcontext *ctx, void *libctx);
int vljobs_getannotations_ma(TRNMcontext *ctx, void *libctx);
int vljobs_getannotations_ml(TRNMcontext *ctx, void *libctx);
int vljobs_getannotations_a(TRNMcontext *ctx, void *libctx);
int vljobs_getannotations_l(TRNMcontext *ctx, void *libctx);
/* vljobs_events.cpp: one more cell fits on the evaluation stack */
int vljobs_stackroom(TRNMcontext *ctx);
int vljobs_sethostalias(TRNMcontext *ctx, void *libctx);
int vljobs_gethostalias(TRNMcontext *ctx, void *libctx);
int vljobs_clearaliases(TRNMcontext *ctx, void *libctx);
int vljobs_getaliases(TRNMcontext *ctx, void *libctx);
void vljobs_freealiases(vljobs_ctx *c);
int vljobs_getmodprop2(TRNMcontext *ctx, void *libctx);
/* A model property as text: of the model m of this process, or of the
 * calling model when m is null (vljobs_models.cpp). */
std::string vljobs_proptext(TRNMcontext *ctx, TRNMmodel *m, int prop);
int vljobs_findtsrvs(TRNMcontext *ctx, void *libctx);
int vljobs_instdefstream3(TRNMcontext *ctx, void *libctx);
int vljobs_instdefstream2(TRNMcontext *ctx, void *libctx);
/* Remote command 1 for one stream by its selector: 0, or 13. */
int vljobs_rmtdefstream(TRNMcontext *ctx, int node, int id, int selector, const char *name);
/* Disconnects every instance of the context (end of run): 0, or -1 when one
 * stays connected. */
int vljobs_dropinstances(TRNMcontext *ctx, vljobs_ctx *c);

/* ---- Remote models (vljobs_rmodel.cpp) */
/* Release of a Model's remote model: 0, or -1 after a failed unload. */
int vljobs_rmtrelease(TRNMcontext *ctx, jobmodel *m);
int vljobs_rmtrun(TRNMcontext *ctx, jobmodel *m, char *params);
void vljobs_rmtstop(TRNMcontext *ctx, jobmodel *m);
/* Sends an event on a router stream and waits for its answer: 0 or 11. */
int vljobs_streamevent(int node, int stream, int evclass, double value);
/* Sends an event on a router stream without waiting for its answer (the
 * dispatcher's way: the answer frees the question's slot). */
void vljobs_sendeventlater(Router *r, int node, int stream, int evclass, double value);
/* An event for a running remote Model (the caller holds the owner's
 * qlock): kept while the run has not announced its stream for events or
 * the events kept before are still going out (1), else 0. */
int vljobs_rmtkeepevent(jobmodel *m, int evclass, double value, int *rc);
/* The link of a model run for another node: its event stream from the
 * parent, announced to the parent (reset service), and its end. */
void vljobs_linkparent(vljobs_ctx *c);
void vljobs_unlinkparent(vljobs_ctx *c);

#ifdef __cplusplus
#include <string>
#include "vljobs_msgs.h"
/* A peer's text made printable (control characters as escapes, at most
 * 255 bytes, up to its first zero byte). */
std::string vljobs_peertext(const void *data, int length);
/* The text answer of a node command, printable; "" when it fails. */
std::string vljobs_rmttext(int node, int code, const std::string &payload);
#endif

#endif
