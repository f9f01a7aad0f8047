/*
 * The stream layer of the runtime: every byte that a model, a module, the
 * loader or the message printer reads or writes goes through a stream.
 *
 * A stream (vlstream) binds an I/O driver's handle to a 2048-byte buffer, a
 * transfer function, line and column counters and a number. Streams live in
 * a stream state (vlstreamstate): one per loaded model and one process-wide
 * for calls without a run context. A stream is opened from a stream name:
 * "enc:" prefixes, an optional driver prefix and the driver's argument; the
 * driver is found in the driver registry and follows the driver contract
 * below (a table of {operation code, function} pairs).
 *
 * This header is the contract between the stream core (state, selection,
 * opening, byte-level I/O) and everything built on it: the drivers, the
 * tokenizer, the formatted-output engine, the file operations, the data
 * formats and the model layer. Record layouts are fixed because modules
 * and the other layers address their fields directly: on Linux x86-64 they
 * take the natural layout with 8-byte pointers (asserted below).
 */
#ifndef VORLA_VLSTREAM_H
#define VORLA_VLSTREAM_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "rt_export.h"

typedef struct TRNMcontext TRNMcontext;
typedef struct TRNMmodel TRNMmodel;
typedef struct nlsconv nlsconv;
typedef struct vldso vldso;

/* ---- Mode word of a stream (vlfmode) ---------------------------------- */
typedef int32_t vlfmode;

#define VLF_BINARY 0x1       /* no text conversion */
#define VLF_WRITE 0x2        /* output stream */
#define VLF_APPEND 0x4       /* output added to existing data; no BOM */
#define VLF_ERROR 0x8        /* error stream: write failures not reported */
#define VLF_LINEFLUSH 0x10   /* buffer handed over after every LF */
#define VLF_INIT 0x20        /* initialisations access (operations 5/6) */
#define VLF_SILENT 0x40      /* no message for any failure of this stream */
#define VLF_FAILED 0x80      /* error state: a transfer failed */
#define VLF_DELETE 0x100     /* delete file at open / named block at close */
#define VLF_USER 0x1000      /* opened at nesting level 1: selectable */
#define VLF_QUIET 0x2000     /* no message for a failed open */
#define VLF_OWNNAME 0x4000   /* the stream owns its copy of the name */
#define VLF_BACKUP 0x10000   /* update mode: a backup input closes with it */
#define VLF_OWNHANDLE 0x20000 /* the OS handle is closed with the stream */
#define VLF_REPLACE 0x40000  /* written as a whole: the old file is replaced at close */
#define VLF_REGULAR 0x80000  /* input from a regular file only (sources, includes) */

#define VLF_OUTPUT (VLF_WRITE | VLF_APPEND | VLF_ERROR) /* any: output */
/* Flag of vlclosefile/closestream (not a mode bit): close a default stream
 * (numbers 0, 1, 2) too. */
#define VLF_CLOSEDEF 0x8000
/* Flag of vlclosefile/closestream for an output (not a mode bit): what was
 * written is incomplete, so the stream closes in its error state and a file
 * written as a whole (VLF_REPLACE, VLF_INIT) keeps its old contents. */
#define VLF_DISCARD 0x200

/* ---- Encoding word (vlencflags) --------------------------------------- */
typedef int32_t vlencflags;

#define VLENC_IDMASK 0xffff   /* bits 0-15: encoding id */
#define VLENC_NONE 0x7fff     /* no encoding given */
#define VLENC_STRICT 0x10000  /* invalid character is an error */
#define VLENC_UNIX 0x20000    /* LF written as it is */
#define VLENC_DOS 0x40000     /* LF written as CR LF */
#define VLENC_BOM 0x80000     /* write a byte-order mark, UTF-8 too */
#define VLENC_NOBOM 0x100000  /* no byte-order mark written or looked for */

/* ---- Driver contract -------------------------------------------------- */
/* Operation codes (vliodrvop). */
enum vliodrvop {
    VLDRV_NAME = 0,     /* vlgetdrvfct only: the driver's name */
    VLDRV_OPEN = 1,     /* vldrv_openfct */
    VLDRV_CLOSE = 2,    /* vldrv_closefct */
    VLDRV_READ = 3,     /* vliofct: bytes delivered, 0 at end, <0 failure */
    VLDRV_WRITE = 4,    /* vliofct: >0 all taken, <=0 failure */
    VLDRV_INITFROM = 5, /* vldrv_initfromfct */
    VLDRV_INITTO = 6,   /* vldrv_inittofct */
    VLDRV_SYNTAX = 7,   /* data: text describing the argument syntax */
    VLDRV_DELETE = 9,   /* vldrv_deletefct */
    VLDRV_MOVE = 10,    /* vldrv_movefct */
    VLDRV_BASE = 11,    /* data: name of the base driver filling null entries */
    VLDRV_SKIP = 12     /* vldrv_skipfct */
};
/* vlgetdrvfct only: the operation list and the owner. */
#define VLDRV_OPLIST (-2)
#define VLDRV_OWNER (-1)

/* open (context, mode in/out, argument, encoding in/out) -> handle or null.
 * The driver may change the mode (bits 0x2, 0x4, 0x8 excepted) and the
 * encoding word, and explains a failure with vlsetioerrmsg; setting
 * VLF_SILENT or VLF_QUIET before failing keeps the stream layer quiet. */
typedef void *(*vldrv_openfct)(TRNMcontext *ctx, int *mode, const char *arg,
                               int *enc);
/* close (context, handle, mode) -> 0, or non-zero on failure. */
typedef int (*vldrv_closefct)(TRNMcontext *ctx, void *handle, int mode);
/* read (context, handle, buffer, size) and write (context, handle, bytes,
 * count): the transfer functions. One type for both directions so that a
 * stream's transfer field and the channel of a conversion stream hold
 * either. */
typedef int (*vliofct)(TRNMcontext *ctx, void *handle, char *bytes, int count);
/* skip (context, handle, count) -> 0, -2 cannot skip, other <0 failure. */
typedef int (*vldrv_skipfct)(TRNMcontext *ctx, void *handle, int count);
/* delete (context, argument) -> 0 on success. */
typedef int (*vldrv_deletefct)(TRNMcontext *ctx, const char *arg);
/* move (context, source, destination) -> 0, -1 when the caller must copy. */
typedef int (*vldrv_movefct)(TRNMcontext *ctx, const char *src, const char *dst);
/* initialisations from (fill items) and to (write items): the number of
 * items not filled/written, negative after a reported failure; a handled
 * item's reference is set to null (and its count stored, from). */
typedef int (*vldrv_initfromfct)(TRNMcontext *ctx, void *handle, int nbitems,
                                 const char **labels, int32_t *types,
                                 void **refs, int32_t *counts);
typedef int (*vldrv_inittofct)(TRNMcontext *ctx, void *handle, int nbitems,
                               const char **labels, int32_t *types, void **refs);

/* Driver descriptor (vliodriver): a table of these pairs ended by a pair
 * with code 0 (or any code below 1). A null value counts as absent unless a
 * base driver (code 11) fills it when the driver is registered. */
typedef struct vliodriver {
    int32_t code;
    void *value; /* function (cast) or data (texts of codes 7, 11) */
} vliodriver;

/* One {name, descriptor} pair of a driver list (a module's I/O-driver
 * service or the runtime's built-in list), ended by a null name or list. */
typedef struct vldrvdecl {
    const char *name;
    vliodriver *ops;
} vldrvdecl;

/* Entry of the driver registry (a list sorted by name). */
typedef struct vldrvent {
    const char *name;   /* the driver's name */
    const char *syntax; /* value of code 7, or null */
    vldso *owner;       /* publishing module; null for built-ins */
    vliodriver *ops;    /* the operation list as registered */
    vldrv_openfct open;
    vldrv_closefct close;
    vliofct read;
    vliofct write;
    struct vldrvent *next;
} vldrvent;

/* ---- Streams ----------------------------------------------------------- */
#define VLSTREAM_BUFSIZE 2048
#define VLEXPLAIN_SIZE 128
#define VLMAX_NESTING 24 /* opens in progress on one stream state */

typedef struct vlstream {
    int32_t number;    /* 0 default input, 1 output, 2 error, 3.. others */
    vlfmode mode;      /* mode bits as the open left them */
    const char *name;  /* full stream name as given to the open */
    void *handle;      /* driver handle, or the nlsconv of a text stream */
    vldrvent *driver;  /* registry entry (one use held) */
    vliofct rw;        /* read (input) or write (output) */
    vldrv_skipfct skip; /* binary input streams only, else null */
    int32_t line;      /* 1 at open */
    int32_t column;    /* 0 at open (input), 1 (output) */
    int32_t position;  /* input: next index (may be -1); output: bytes waiting */
    int32_t count;     /* input: valid bytes in the buffer */
    char pushback;     /* index -1 of the buffer: must come right before it */
    char buffer[VLSTREAM_BUFSIZE]; /* first byte: end marker on input */
    struct vlstream *drvin;   /* stream the driver's open left as current input */
    struct vlstream *drvout;  /* ... as current output */
    struct vlstream *nextopen; /* next (older) stream of the open list */
    struct vlstream *prevsel;  /* stream of the direction current at open */
    struct vlstream *nextsel;  /* stream opened later with this as prevsel */
} vlstream;

/* The data buffer with its index -1 (the pushback byte) addressable. */
#define VLS_DATA(s) ((char *)(s)->buffer)

typedef struct vlstreamstate {
    const char *definname;  /* "sysfd:0" unless changed */
    const char *defoutname; /* "sysfd:1" unless changed */
    const char *deferrname; /* "sysfd:2", later the error stream's name */
    vlstream *curin;
    vlstream *curout;
    vlstream *curerr;
    vlstream *openlist;   /* newest first */
    int32_t defoutmode;   /* 0 or VLF_LINEFLUSH, added to the default output */
    int32_t nesting;      /* opens in progress */
    char explain[VLEXPLAIN_SIZE]; /* driver's explanation of the last failure */
} vlstreamstate;

#ifdef __cplusplus
/* The pushback byte is the buffer's index -1 (VLS_DATA(s)[-1]). */
static_assert(offsetof(vlstream, buffer) == offsetof(vlstream, pushback) + 1,
              "pushback before buffer");
#endif
/* The x86-64 layouts: vlstream holds seven words of 4 bytes and pointers
 * before the pushback byte (64 bytes), the 2048-byte buffer from offset 65,
 * then five pointers from offset 2120; vlstreamstate: seven pointers, two
 * words and the 128-byte explanation; vldrvent: nine pointers. */
#if defined(__x86_64__) && defined(__LP64__) && defined(__cplusplus)
static_assert(offsetof(vlstream, name) == 8, "vlstream layout");
static_assert(offsetof(vlstream, line) == 48, "vlstream layout");
static_assert(offsetof(vlstream, pushback) == 64, "vlstream layout");
static_assert(offsetof(vlstream, drvin) == 2120, "vlstream layout");
static_assert(sizeof(vlstream) == 2160, "vlstream layout");
static_assert(offsetof(vlstreamstate, defoutmode) == 56, "vlstreamstate layout");
static_assert(sizeof(vlstreamstate) == 192, "vlstreamstate layout");
static_assert(sizeof(vldrvent) == 72, "vldrvent layout");
static_assert(sizeof(vliodriver) == 16, "vliodriver layout");
#endif

/* Parsed stream name (vlstreamname): encoding word, driver name (pointer
 * into the name and its length; empty: the default file driver) and the
 * driver's argument. */
typedef struct vlstreamname {
    vlencflags enc;
    const char *driver;
    int driverlen;
    const char *arg;
} vlstreamname;

/* Static default stream names; a stream keeps them without copying. */
extern const char vlsysfd0[]; /* "sysfd:0" */
extern const char vlsysfd1[]; /* "sysfd:1" */
extern const char vlsysfd2[]; /* "sysfd:2" */

/* The process-wide stream state (calls with a null context). */
extern vlstreamstate vlprocstreams;

/* ---- Seam to the model layer ----------------------------------------- */
/* The stream layer reaches models and run contexts only through this table,
 * installed by the model layer (vlsetstreamhost). Without it, every context
 * maps to the process-wide state and model calls fail. */
typedef struct vlstreamhost {
    TRNMmodel *(*ctxmodel)(TRNMcontext *ctx);
    vlstreamstate *(*getstate)(TRNMmodel *m);
    void (*setstate)(TRNMmodel *m, vlstreamstate *st);
    /* Zeroed memory from the model's own memory manager, and giving a
     * piece back with the size it was allocated with. */
    void *(*alloc)(TRNMmodel *m, int size);
    void (*recycle)(TRNMmodel *m, void *p, int size);
    /* Interned text of a word of the model's dictionary: create 0 looks up
     * only (null when absent), create 1 enters it at level 0. */
    const char *(*word)(TRNMmodel *m, const char *text, int create);
    /* Build a temporary run context for the model, call fn with it, then
     * mark the model idle; returns fn's result. */
    int (*withctx)(TRNMmodel *m, int (*fn)(TRNMcontext *ctx, void *arg),
                   void *arg);
    int (*running)(TRNMmodel *m);  /* non-zero while the model runs */
    void (*reset)(TRNMmodel *m);   /* TRNMresetmod */
    void (*setloadmark)(TRNMmodel *m);
    int (*anyloaded)(void);        /* non-zero when a model is loaded */
    /* The run's real format and zero tolerance. */
    void (*realfmt)(TRNMcontext *ctx, const char **fmt, double *zerotol);
} vlstreamhost;

void vlsetstreamhost(const vlstreamhost *host);
const vlstreamhost *vlgetstreamhost(void);

/* ---- Stream state, selection, closing (vlstream.cpp) ------------------- */
/* The stream state of the context's model, or the process-wide one. */
vlstreamstate *vlgetstreamstate(TRNMcontext *ctx);
/* Memory for stream records and name copies: the context's model's memory
 * manager, or the runtime's own for a null context. */
void *vlstreamalloc(TRNMcontext *ctx, int size);
void vlstreamfree(TRNMcontext *ctx, void *p, int size);

int initstreams(TRNMmodel *model);
int closeallstreams(TRNMmodel *model);
void closeuserstreams(TRNMcontext *ctx);
TRNM_API int TRNMsetdefstream(TRNMmodel *model, int flags, const char *name);
VL_API int vlclosefile(TRNMcontext *ctx, int flags);
int closestream(TRNMcontext *ctx, int flags);
int releasestream(TRNMcontext *ctx, vlstream *s, int dir, int status);
/* Replace the error stream by a stream on name (empty: the state's default
 * error name). 0 on success, 1 on failure. */
int replace_errstream(TRNMcontext *ctx, const char *name);
VL_API int vlselect_file(TRNMcontext *ctx, int number);
vlstream *setoutstr(TRNMcontext *ctx, int number, vlstream *s);
VL_API int vlgetstreaminfo(TRNMcontext *ctx, int *mode, int *line, int *column,
                           const char **drvname, const char **name);
VL_API int vlsetenc(TRNMcontext *ctx, int flags, const char *encname);
VL_API int vlgetenc(TRNMcontext *ctx, int flags);

/* Driver call frame: the stream's driver input/output streams made current
 * around a call of its driver or transfer function, the explanation
 * cleared. */
typedef struct vldrvframe {
    vlstreamstate *st;
    vlstream *savein, *saveout;
    int setin, setout;
} vldrvframe;
void drvframe_enter(TRNMcontext *ctx, vlstream *s, vldrvframe *f);
void drvframe_leave(vldrvframe *f);

/* A text of the runtime's message domain, translated ("vorla_rt"). */
const char *vlrttext(const char *msgid);
/* The explanation for a failure report: the driver's text, or the
 * translated "no explanation given by driver" copied into the buffer. */
const char *vlexplanation(vlstreamstate *st);
void vlclearexplain(vlstreamstate *st);
/* Report a failed read (code 30) or write (code 29) as the byte layer does:
 * message unless silent (and, for writes, error streams) or already failed;
 * the error state is set. A write failure also drops the waiting bytes. */
void report_readfail(TRNMcontext *ctx, vlstream *s);
void report_writefail(TRNMcontext *ctx, vlstream *s);

/* Exported under their names: the TRNM functions and those marked VL_API;
 * the others reach modules through the native-interface table. */

/* ---- Opening (vlopen.cpp) ---------------------------------------------- */
vlstream *open_stream(TRNMcontext *ctx, int mode, const char *name);
VL_API int vlopenfile(TRNMcontext *ctx, int mode, const char *name);
VL_API int vlparsenc(const char *name, int *enc, const char **rest,
                     char *msg, int size);
/* Split a name into encoding word, driver name and argument (vlparsenc
 * followed by the driver prefix rule). 0, or 1 with the message. */
int vlsplitname(const char *name, vlstreamname *out, char *msg, int size);
void vlsetioerrmsg(TRNMcontext *ctx, const char *text);
int conv_write(TRNMcontext *ctx, void *conv, char *bytes, int count);
/* Closes the conversion stream of a text stream (flushing it through the
 * driver) and gives back the driver's handle; result gets the close's
 * result (0, or 1 when the final flush failed). */
void *vlcloseconv(TRNMcontext *ctx, nlsconv *conv, int *result);
/* The driver's handle under the conversion stream of a text stream. */
void *vlconvhandle(nlsconv *conv);
int nullrw(TRNMcontext *ctx, void *handle, char *bytes, int count);

/* ---- Driver registry (vldriver.cpp) ------------------------------------ */
/* Module-manager services the registry needs; installed by the module
 * manager. Without them, "module.driver" names find nothing. */
typedef struct vldrvmodops {
    vldso *(*open)(const char *name); /* open by name, one use; null absent */
    void (*release)(vldso *dso);      /* one use ends */
    const char *(*name)(vldso *dso);
} vldrvmodops;
void vlsetdrvmodops(const vldrvmodops *ops);

/* Register a driver list for a module (owner, its name) or, with a null
 * owner, the runtime's built-in list. The caller holds dblock. */
void vlregdrivers(vldso *owner, const char *ownername, const vldrvdecl *list);
/* Register the built-in list once, when the registry is empty. */
void initdrivers(const vldrvdecl *builtins);
/* Remove the drivers of a module; with null, those without owner. */
void vlunregdrivers(vldso *owner);
/* Remove every entry (shut-down). */
void vlcleardrivers(void);
vldrvent *vlfinddrv(TRNMcontext *ctx, const char *name);
void vlreleasedrv(vldrvent *drv);
void *vlgetdrvfct(vldrvent *drv, int code);
TRNM_API vldrvent *TRNMgetnextiodrv(vldrvent *prev, const char **name,
                                    const char **module, const char **syntax);

/* ---- Byte-level I/O (vlbyteio.cpp) ------------------------------------- */
VL_API int vlnextchar(TRNMcontext *ctx);
VL_API int vlread_char(TRNMcontext *ctx, int *next);
VL_API int vlfgetsl(TRNMcontext *ctx, char *buf, int size);
char *vlfgets(TRNMcontext *ctx, char *buf, int size);
VL_API int vlfeof(TRNMcontext *ctx);
VL_API int vlread_bytes(TRNMcontext *ctx, void *buf, int length);
int vlskip_bytes(TRNMcontext *ctx, int count);
VL_API int vlwrite_bytes(TRNMcontext *ctx, const void *bytes, int length);
VL_API int vlwrite_flush(TRNMcontext *ctx);
int fill_inbuf(TRNMcontext *ctx, vlstream *s);
int flush_outbuf(TRNMcontext *ctx, vlstream *s);
/* Append bytes to a given output stream's buffer, handing full buffers
 * over (vlwrite_bytes on a stream). 0 or -1. */
int write_stream(TRNMcontext *ctx, vlstream *s, const void *bytes, int length);
/* The text lookahead of vlnextchar on a given input stream. */
int nextchar_stream(TRNMcontext *ctx, vlstream *s);
/* vlread_char on a given input stream. */
int readchar_stream(TRNMcontext *ctx, vlstream *s, int *next);

/* ---- Formatted output (vlprint.cpp; engine in its own file) ------------ */
VL_API int vlprintf(TRNMcontext *ctx, const char *fmt, ...);
VL_API int vldispmsg(TRNMcontext *ctx, const char *fmt, ...);
void vldispmsg_locked(TRNMcontext *ctx, const char *fmt, ...);
/* The formatting engine: prints into the stream's buffer. Bytes produced,
 * or -1 for a null stream, a failed hand-over or an invalid conversion. */
int format_value_printf(TRNMcontext *ctx, vlstream *s, const char *realfmt,
                        double zerotol, const char *fmt, va_list args);

#endif
