/*
 * trnd: the remote launcher library. A host program that does not embed
 * the runtime connects instances of it (child processes, launcher servers
 * over TCP, the launcher server started as a secure-shell client), runs
 * remote commands on them and disconnects them. The host is node 0 of its
 * own job tree on the message router.
 *
 * All texts are UTF-8. Nothing here throws; failures are status values.
 */
#ifndef VORLA_TRND_H
#define VORLA_TRND_H

#ifdef __cplusplus
extern "C" {
#endif

#define TRND_API __attribute__((visibility("default")))

typedef struct trnd_context trnd_context;
typedef struct trnd_instance trnd_instance;
typedef struct trnd_model trnd_model;
typedef struct trnd_rfile trnd_rfile;

/* Serves a file that an instance asks this process to open (may be null):
 * called as (data, name, mode, read-or-write function, close function,
 * skip function, message buffer, 256). */
typedef int (*TRNDfopen_fn)(void *data, const char *name, int mode, void **rwfn,
                            void **closefn, void **skipfn, char *msg, int msglen);
/* Receives each trace line instead of standard error: (0, data, line,
 * length in bytes; the line is also zero-terminated). It is called from
 * the caller's threads and the library's own, one line at a time. */
typedef void (*TRNDmsg_fn)(void *zero, void *data, const char *line, int length);

TRND_API trnd_context *TRNDinit(void);
TRND_API void TRNDfinish(trnd_context *ctx);
TRND_API int TRNDstart(void);
TRND_API void TRNDshutdown(void);
TRND_API void TRNDsetmsglev(int level);
TRND_API void TRNDsetmsgcb(void *data, TRNDmsg_fn cb);
TRND_API int TRNDsetkeepalive(trnd_context *ctx, int count, int interval);
TRND_API void TRNDgetkeepalive(trnd_context *ctx, int *count, int *interval);
TRND_API int TRNDsetsshcmd(trnd_context *ctx, const char *tmpl);
TRND_API const char *TRNDgetsshcmd(trnd_context *ctx);
TRND_API trnd_context *TRNDgettrnd(trnd_instance *inst);

TRND_API trnd_instance *TRNDconnect(trnd_context *ctx, const char *conn, TRNDfopen_fn fopen_cb,
                           void *fopen_data, char *msg, int msglen);
TRND_API void TRNDdisconnect(trnd_instance *inst);
/* 1 while the instance's link is open; its node number; what it printed
 * before its ready mark ("" when nothing). */
TRND_API int TRNDconnected(trnd_instance *inst);
TRND_API int TRNDinstid(trnd_instance *inst);
TRND_API const char *TRNDbanner(trnd_instance *inst);

/* Models on an instance (names of files as the instance sees them). */
TRND_API int TRNDcompmod(trnd_instance *inst, const char *options, const char *src,
                         const char *dst, const char *comment);
TRND_API int TRNDcompmodsec(trnd_instance *inst, const char *options, const char *src,
                            const char *dst, const char *comment, const char *t1,
                            const char *t2, const char *t3);
TRND_API trnd_model *TRNDloadmod(trnd_instance *inst, const char *file);
TRND_API trnd_model *TRNDloadmodsec(trnd_instance *inst, const char *file, const char *t1,
                                    const char *t2, const char *t3, const char *t4);
TRND_API int TRNDunloadmod(trnd_model *m);
TRND_API int TRNDrunmod(trnd_model *m, const char *parms);
TRND_API void TRNDstoprunmod(trnd_model *m);
TRND_API void TRNDresetmod(trnd_model *m);
TRND_API int TRNDsendevent(trnd_model *m, int cls, double value);
TRND_API int TRNDgetstatus(trnd_model *m);
TRND_API int TRNDgetexitcode(trnd_model *m);
TRND_API int TRNDgetnumber(trnd_model *m);
TRND_API int TRNDgetrmtid(trnd_model *m);
TRND_API trnd_instance *TRNDgetvorla(trnd_model *m);
TRND_API void *TRNDgetdata(trnd_model *m);
TRND_API void TRNDsetdata(trnd_model *m, void *data);

/* The instance's system: items of the bit set (1 system name, 2 version,
 * 4 build, 8 processor, 16 word size, 32 computer name) into buf. */
TRND_API char *TRNDsysinfo(trnd_instance *inst, int items, char *buf, int size);

/* Settings of an instance (model null) or of one of its models: default
 * streams (selector: 0 input, 2 output, 8 error, further bits applied to
 * the stream) and control parameters; the command's result or -1. */
TRND_API int TRNDsetdefstream(trnd_instance *inst, trnd_model *m, int selector, const char *name);
TRND_API int TRNDsetcontrol(trnd_instance *inst, trnd_model *m, const char *name,
                            const char *value);

/* The event queue: runs' ends (class 1, value the new status) and the
 * events running models send to this process. */
TRND_API int TRNDqueueempty(trnd_context *ctx);
TRND_API int TRNDgetevent(trnd_context *ctx, trnd_model **sender, int *cls, double *value);
TRND_API void TRNDdropevent(trnd_context *ctx);
/* 1 when the time-out (seconds; 0 or less: none) passed, else 0. */
TRND_API int TRNDwaitevent(trnd_context *ctx, int seconds);
TRND_API void TRNDabortwait(trnd_context *ctx);

/* Files on the machine of an instance (names as the instance sees them,
 * mode the runtime's stream-open flags, 2 for writing): buffered here in
 * blocks of 2048 bytes. */
TRND_API trnd_rfile *TRNDfopen(trnd_instance *inst, const char *name, int mode, char *msg,
                               int msglen);
/* Bytes taken (0 at the end of the file) or written, -1 on error. */
TRND_API int TRNDfread(trnd_rfile *f, void *buffer, int size);
TRND_API int TRNDfwrite(trnd_rfile *f, const void *buffer, int size);
TRND_API int TRNDfskip(trnd_rfile *f, int count);
/* 0 done, 1 the block was sent but not acknowledged, -1 not writing or no
 * slot. */
TRND_API int TRNDfflush(trnd_rfile *f);
/* 0, or -1; the file is gone in either case. */
TRND_API int TRNDfclose(trnd_rfile *f);

/* Launcher servers of the local network: a broadcast on the UDP port
 * (passes times, collecting answers delay milliseconds after each); their
 * IPv4 addresses in network byte order, ascending and distinct. The number
 * found, or -1. A null context uses 2514, 1 and 1000. */
TRND_API void TRNDsetfsrvopt(trnd_context *ctx, int port, int passes, int delay);
TRND_API void TRNDgetfsrvopt(trnd_context *ctx, unsigned short *port, int *passes, int *delay);
TRND_API int TRNDfindtsrvs(trnd_context *ctx, int group, int maximum, unsigned int *addresses);

#ifdef __cplusplus
}
#endif

#endif
