/*
 * The module search path: the directories in which the module manager looks
 * for a module's file, in order. It is the value of VORLA_DSO (a ':' list)
 * followed by the default module directory beside the runtime library. The
 * path text lives on the heap; its directory records ({text, flags, next},
 * the texts pointing into the path text) live in vlintdefs. A record with
 * flags bit 0 set is left out of the search (restriction bit 0x04: a
 * directory into which a restricted run could write).
 */
#ifndef VORLA_VLDSOPATH_H
#define VORLA_VLDSOPATH_H

#include "rt_export.h"
#include "trnm_rt.h"
#include "vlpath.h"

#define VLDSODIR_EXCLUDED 0x1

/* The process-wide search path (callers hold dblock). */
extern char *vldsopath;      /* the path text as built, cut in place */
extern vldirrec *vldsodirs;  /* directory records in order */
extern int vldsomaxlen;      /* length of the longest directory */
extern int vldsocount;       /* number of directories */

/* The default module directory for a library directory: base/dso32 or
 * base/dso when it is a directory (base as vllibbaselen cuts it), else the
 * library directory itself. Heap text; null when libdir is null or empty. */
char *defdsodir_in(const char *libdir);
/* The same for the directory of the runtime library. */
char *defdsodir(void);

/* Replace the search path by path (null counts as empty) followed by the
 * default directory defdir (may be null). Caller holds dblock. */
void vlbuilddsopath(const char *path, const char *defdir);
/* The same with the default module directory (TRNMsetdsopath's body). */
void setdsopath(const char *path);
/* Under restriction bit 0x04, mark every directory into which a restricted
 * run could write as excluded. Caller holds dblock. */
void markdsodirs(void);
/* Give the records and the text back (shut-down). Caller holds dblock. */
void cleardsopath(void);

#endif
