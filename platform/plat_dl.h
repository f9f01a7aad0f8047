/*
 * Dynamic libraries for the module manager: loading a shared object by its
 * path, finding an exported name in it, freeing it, and the text in which
 * the system explains a failed load. POSIX dlopen underneath; a library is
 * loaded with its symbols local to it, so that modules with equal internal
 * names do not meet.
 * A library, once loaded, stays mapped until the process ends: freeing it
 * drops the handle but never unmaps its code. A module's own libraries (the
 * toolkit's web engine, for one) start threads that outlive the module's
 * release, and unmapping their code under them ends the process.
 */
#ifndef VORLA_PLAT_DL_H
#define VORLA_PLAT_DL_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct plat_dl plat_dl;

/* 1 when path names an existing regular file (links followed): the only
 * kind of entry worth trying to load. 0 for nothing, a directory, a device. */
int plat_dl_isfile(const char *path);

/* Load the library at path, resolving all its references now. Null on
 * failure, with the system's explanation copied into err (size bytes,
 * trailing white space and a final '.' removed, and without the path that
 * the system puts in front); err may be null. An empty text when the system
 * gives none. */
plat_dl *plat_dl_open(const char *path, char *err, int size);
/* The address of an exported name, or null. */
void *plat_dl_sym(plat_dl *lib, const char *name);
/* Release a library loaded by plat_dl_open (its code stays mapped); 0 on
 * success, -1 on failure. */
int plat_dl_close(plat_dl *lib);

#ifdef __cplusplus
}
#endif

#endif
