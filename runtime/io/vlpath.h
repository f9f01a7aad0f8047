/*
 * File names and the file system: the path check that turns a name into a
 * normalised absolute path and decides whether a restricted run may read or
 * write it, the process's temporary directory, the test of whether a path
 * lies inside a directory, removal of directory trees, default extensions,
 * and the directory of the runtime library file. Texts are UTF-8; names are
 * converted to the file-name encoding at each system call.
 *
 * Linux forms: '/' is the only separator ('\' is an ordinary character),
 * names are case-sensitive, there are no drive letters, path lists are
 * separated by ':', and "/dev/null" stands for "no temporary directory".
 */
#ifndef VORLA_VLPATH_H
#define VORLA_VLPATH_H

#include "rt_export.h"
#include "trnm_rt.h"

typedef struct TRNMcontext TRNMcontext;

/* The text that stands for a temporary directory that is not available. */
#define VL_NOTMPDIR "/dev/null"

/* Path check modes. */
#define VLPATH_READ 0
#define VLPATH_NORM 1    /* normalise only, no access check */
#define VLPATH_WRITE 2
#define VLPATH_PREFIX 4  /* the name may carry a driver prefix ("tmp:") */

/* Restriction word bits (set by start-up, read by the access check). */
#define VLRESTR_WRITETMP 0x01 /* writing only inside the temporary directory */
#define VLRESTR_ALLTMP 0x02   /* reading and writing only inside it */
#define VLRESTR_WORKDIR 0x08  /* access only inside the allowed directories */
#define VLRESTR_NOTMP 0x10    /* no temporary directory */

/* Directory record of a path list: {directory text, flags, next}. */
typedef struct vldirrec {
    char *dir;
    int flags;
    struct vldirrec *next;
} vldirrec;

/* Process-wide values owned by start-up and the settings, read here. */
extern int vlrestrictions;          /* restriction word, 0 = none */
extern const void *vlunrestricted;  /* a read by this caller is never checked */
extern vldirrec *vlrwpath;          /* read-write path list (VORLA_RWPATH) */
extern vldirrec *vlropath;          /* read-only path list (VORLA_ROPATH) */
extern char *vldefworkdir;          /* default working directory or null */
extern int vlnbrunning;             /* number of running models */

/* A UTF-8 name in the file-name encoding, and back, copied into out: the
 * length, or -1 when it cannot be converted or does not fit. */
int vlpath_to_os(const char *text, char *out, int size);
int vlpath_from_os(const char *name, char *out, int size);

/* The path check: 0 accepted, 1 refused by the restrictions (the buffer holds
 * the normalised path in both cases), -1 empty name, -2 does not fit or no
 * working directory, -3 a driver prefix other than "tmp:". */
VL_API int vlpathcheck(TRNMcontext *ctx, const char *name, char *buf, int size, int mode);
int checkpath(TRNMcontext *ctx, const char *name, char *buf, int size, int mode);

/* Opening a path that checkpath accepted so that the run's restrictions
 * hold for the file actually opened: every place the open reaches (links
 * followed one by one, the directory read back through its descriptor) is
 * checked again, so a link swapped after the check cannot lead outside.
 * vlpath_open: open(2) flags, the descriptor or -1 with errno (EACCES for
 * a refusal). vlpath_replace: starts a whole-file write (plat_safefile.h),
 * 0 or -1 with errno. mode is checkpath's (VLPATH_READ or VLPATH_WRITE). */
struct plat_replace;
int vlpath_open(TRNMcontext *ctx, const char *path, int mode, int flags, int perm);
int vlpath_replace(TRNMcontext *ctx, const char *path, struct plat_replace *r);

/* -2 cannot tell, -1 outside, 0 the directory itself, 1 inside (also for a
 * path of which a missing tail was cut off). */
int isinsidedir(const char *dir, const char *path);
/* 1 when the path names an existing directory, else 0. */
int isdirectory(const char *path);
/* Default extensions, in place in the caller's buffer. */
VL_API char *vlnormfname(char *name, const char *ext, int replace);
/* An environment variable's value (copied into a malloc'ed text that the
 * caller frees), or null when unset, empty or of 1024 bytes or more. */
char *getenvstr(const char *name);
/* Read a ':'-separated directory list from an environment variable into a
 * list (appended), keeping the entries that normalise, and write the checked
 * list back to the environment. Returns the number of entries kept. */
int readpathenv(const char *var, vldirrec **list);
/* Free the records of a path list. */
void freepathlist(vldirrec **list);

/* The temporary directory: made on first use; VL_NOTMPDIR when there is
 * none; never null. */
const char *gettmpdir(void);
/* 1 when the temporary directory has been made (and not removed), else 0. */
int hastmpdir(void);
/* At the last shut-down: remove the temporary directory with everything in
 * it, whatever the settings, and forget its text (a failure text too), so
 * that a later start-up makes a new one. 0, or 1 when removal failed. */
int cleartmpdir(void);
/* Remove a directory and everything in it: 0 success, 1 failure. */
int removetree(const char *dir);

/* Record the library's directory at load; forget it at unload. */
void setlibdir(void);
void clearlibpath(void);

#endif
