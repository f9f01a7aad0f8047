/*
 * trnm_rt: the public interface of the runtime library for hosts (the IDE,
 * the runner, the jobs and application modules). Plain C functions; texts
 * are UTF-8; results are status integers (0 success) or pointers (null on
 * failure). Nothing is thrown across this interface.
 */
#ifndef VORLA_TRNM_RT_H
#define VORLA_TRNM_RT_H

#include "rt_export.h"
#include "trnm_ni.h"

/* ---- Start-up, settings and shut-down */
/* Start the runtime (counted: nested calls only count). 0, or -1 when the
 * thread slot of the text buffers cannot be had. */
TRNM_API int TRNMinit(void);
/* Undo one TRNMinit; the last one shuts the runtime down. 0 when done or
 * counted down; 1 when not started or a loaded model runs (stop it and call
 * again). */
TRNM_API int TRNMfinish(void);
/* The message catalogue directory of the runtime's and the compiler's
 * message domains; null clears the stored text only. The getter gives ""
 * when none is set. */
TRNM_API void TRNMsetlocaledir(const char *dir);
TRNM_API const char *TRNMgetlocaledir(void);
/* The directory relative file names of runs are resolved against; null or
 * empty clears it. 0, or 1 when refused (restriction 0x02, a name that does
 * not normalise, or the runtime not started). The getter gives null when
 * none is set. */
TRNM_API int TRNMsetdefworkdir(const char *dir);
TRNM_API const char *TRNMgetdefworkdir(void);
/* Restriction bits of TRNMsetrestrictions. */
#define TRNM_RESTR_WRITETMP 0x01 /* writing only inside the temporary directory */
#define TRNM_RESTR_ALLTMP 0x02   /* all file access only inside it */
#define TRNM_RESTR_DSODIRS 0x04  /* no modules from directories runs can write */
#define TRNM_RESTR_WORKDIR 0x08  /* access only inside the allowed directories */
#define TRNM_RESTR_NOTMP 0x10    /* no temporary directory */
#define TRNM_RESTR_MODULES 0x40  /* restricted mode of modules */
/* Set the restrictions once, before any model or module is loaded: 0, or
 * 1 when refused. */
TRNM_API int TRNMsetrestrictions(int flags);
/* The module search path: a ':' list followed by the default module
 * directory. The getter joins the directories with ':' into buf: 0, 1 when
 * they did not all fit, -1 for a null buffer or a size below 2. */
TRNM_API void TRNMsetdsopath(const char *path);
TRNM_API int TRNMgetdsopath(char *buf, int size);

/* ---- Modules (records of the module manager; interface in trnm_ni.h) */
/* Register a module linked into the host under name (init: its init
 * entry), or, with a null init, pin a module from the search path so that
 * it is never unloaded before shut-down. 0; 1 when a module of that name is
 * already registered with an init entry; 2 when its init failed (or the
 * runtime is not started); 3 for an unsupported interface; 4 when it is
 * not found or not a module. */
TRNM_API int TRNMregstatdso(const char *name, TRNMdsoinitfct init);
/* Load a module ahead of use, leaving it loaded but unused: its record, or
 * null. */
TRNM_API vldso *TRNMpreloaddso(const char *name);
/* Automatic unloading of unused modules on (1, the default) or off (0). */
TRNM_API void TRNMautounloaddso(int flag);
/* Unload every module nobody uses. */
TRNM_API void TRNMflushdso(void);
/* The loaded module of that name, or null. */
TRNM_API vldso *TRNMfinddso(const char *name);
/* The loaded module after prev (the newest for null), null at the end. */
TRNM_API vldso *TRNMgetnextdso(vldso *prev);

/* ---- Fatal errors */
/* Called with the message number and text of a fatal runtime error just
 * before the process ends; TRNMsetonexit(null) removes it. */
typedef void (*TRNMonexitfct)(int number, const char *text);
TRNM_API void TRNMsetonexit(TRNMonexitfct callback);

/* ---- Paths, temporary directory, library directory */
/* Path check modes for TRNMpathcheck (a "tmp:" prefix is always read). */
#define TRNM_PATH_READ 0
#define TRNM_PATH_NORM 1
#define TRNM_PATH_WRITE 2
/* Normalises a file name into buf (size bytes) and checks it against the
 * restrictions: 0 accepted, 1 refused (buf holds the normalised path in both
 * cases), -1 empty name, -2 too long or no working directory, -3 a driver
 * prefix other than "tmp:". */
TRNM_API int TRNMpathcheck(const char *name, char *buf, int size, int mode);
/* Removes the temporary directory with its contents: 0 when it is gone or
 * never existed, 1 when it was kept (a model runs, the default working
 * directory lies in it, or removal failed). */
TRNM_API int TRNMremovetmpdir(void);
/* Removes the temporary directory when the process is about to end, also
 * while a model runs (a host's last step after a fatal error or a
 * signal). It takes no lock, since the thread that holds it may be the one
 * that cannot go on; the directory is kept when the default working
 * directory lies in it. 0 when it is gone or never existed, 1 when kept. */
TRNM_API int TRNMendtmpdir(void);
/* The directory of the runtime library file; "" when unknown, null when the
 * text library cannot start. The text stays owned by the library. */
TRNM_API const char *TRNMgetlibpath(void);
TRNM_API void TRNMfreelibpath(void);

/* ---- Models: the calls a host needs to run a compiled model */
/* Load a compiled model from a file or stream name (mname: the model's
 * name, or null): the model, or null when it did not load (the loader says
 * why on the error stream). */
TRNM_API TRNMmodel *TRNMloadmod(const char *fname, const char *mname);
/* Run a loaded model with its run-parameter text (null: the defaults):
 * 0 when the run ended normally, *exitcode the model's exit value. */
TRNM_API int TRNMrunmod(TRNMmodel *model, int *exitcode, const char *params);
/* Unload a model that is not running: 0. */
TRNM_API int TRNMunloadmod(TRNMmodel *model);
/* Give up a model whose run on the calling thread was abandoned (a fault
 * ended it there and its frames are gone): the runtime's lock is given
 * back as far as this thread still holds it, the model leaves the list of
 * loaded models (its name and number are free for the next load; the
 * shut-down does not unload it) and no longer counts as running. The model
 * is never unloaded or freed and must not be used again. */
TRNM_API void TRNMabandonmod(TRNMmodel *model);

/* ---- Callback streams ("cb:0x<function>[/<user word>]", both in hex) */
/* Stream read: bytes placed in buf (at most size), 0 at the end, negative
 * on failure. Stream write: text holds len bytes followed by a zero byte;
 * the result is ignored. model is the run's model, or null. */
typedef int (*TRNMcbreadfct)(TRNMmodel *model, void *info, char *buf, int size);
typedef int (*TRNMcbwritefct)(TRNMmodel *model, void *info, const char *text,
                              int len);
/* The read context handed to an "initialisations from" function. */
typedef struct vlcbctx vlcbctx;
/* Initialisations to: (null, user word, label, type word, value location):
 * 0 to go on, non-zero to stop the block. */
typedef int (*TRNMcbinittofct)(void *none, void *info, const char *label,
                               int type, void *location);
/* Initialisations from: (read context, user word, label, type word,
 * reference): the value is sent with the functions below; 0 when done,
 * non-zero to stop the block. */
typedef int (*TRNMcbinitfromfct)(vlcbctx *rc, void *info, const char *label,
                                 int type, void *ref);
/* Control codes of TRNMcb_sendctrl. */
#define TRNM_CB_NONE 0     /* no value here */
#define TRNM_CB_OPEN 1     /* opening bracket */
#define TRNM_CB_CLOSE 2    /* closing bracket */
#define TRNM_CB_OPENIDX 3  /* opening parenthesis of an index tuple */
#define TRNM_CB_CLOSEIDX 4 /* closing parenthesis */
/* Send one token of the item being asked for (flush non-zero: parse now).
 * 0 accepted, more expected; 1 the value is complete; 2 no value is being
 * read, or it was completed by an earlier token of this flush (the rest is
 * ignored); -1 the reading failed (a message was printed). A string with a
 * negative length ends with a zero byte; it is copied. Control codes above
 * 120 add no token and parse what was sent. */
TRNM_API int TRNMcb_sendint(vlcbctx *rc, int value, int flush);
TRNM_API int TRNMcb_sendreal(vlcbctx *rc, double value, int flush);
TRNM_API int TRNMcb_sendstring(vlcbctx *rc, const char *text, int len, int flush);
TRNM_API int TRNMcb_sendctrl(vlcbctx *rc, int code, int flush);

/* ---- Sets, arrays and lists of a model (read-only accessors) */
/* Number of elements of a set, or of entries of an array. */
TRNM_API int TRNMgetsetsize(void *set);
/* The type word of a set, an array or a list (its first word: structure,
 * flags and element type code). */
TRNM_API int TRNMgetsettype(void *set);
/* First and last position of a set (a range set: its first and last
 * integer). */
TRNM_API int TRNMgetfirstsetndx(void *set);
TRNM_API int TRNMgetlastsetndx(void *set);
/* Number of entries, type word and number of dimensions of an array. */
TRNM_API int TRNMgetarrsize(void *array);
TRNM_API int TRNMgetarrtype(void *array);
TRNM_API int TRNMgetarrdim(void *array);
/* Length and type word of a list. */
TRNM_API int TRNMgetlistsize(void *list);
TRNM_API int TRNMgetlisttype(void *list);
/* The element of a set at a position (1 .. size) copied into value (8
 * bytes for reals, else 4): value, or null after a message. */
TRNM_API void *TRNMgetelsetval(void *set, int pos, void *value);
/* Position of a value in a set, -1 when absent (a string is given as text
 * and never added to the model's dictionary). */
TRNM_API int TRNMgetelsetndx(TRNMmodel *model, void *set, void *value);
/* The element after elt (the first for null), or before it (the last for
 * null); its type word and value are copied. Null at the end. */
TRNM_API void *TRNMgetnextlistelt(void *list, void *elt, int *type, void *value);
TRNM_API void *TRNMgetprevlistelt(void *list, void *elt, int *type, void *value);

/* ---- Dates and time */
/* Day number of a date, 0 = 1970-01-01, proleptic Gregorian calendar. */
TRNM_API int TRNMdate2jdn(int year, int month, int day);
TRNM_API void TRNMjdn2date(int jdn, int *year, int *month, int *day);
/* Days since 1970-01-01 and milliseconds into the day, universal time (local
 * time when local is 1); returns the milliseconds. */
TRNM_API int TRNMtime(int *days, int *millis, int local);

#endif
