/*
 * Opening files so that what is checked is what is opened, and replacing
 * files so that nothing is lost. Shared by the runtime's file driver and by
 * the optimizer module, whose files are written by the optimizer library.
 *
 * plat_fs_open_checked opens the parent directory first, reads back its
 * real path through the descriptor, asks the caller's rule about that real
 * path and then opens the last component relative to the descriptor
 * without following a link; a link met there is followed by hand, and the
 * rule is asked again about each place it leads to. A link swapped in
 * between the check and the open therefore never leads outside.
 *
 * plat_replace writes a file as a whole: for a regular target (links
 * followed) the data go to a new file beside it, which is synced and only
 * then renamed over the target, keeping its mode; a failed write leaves
 * the target as it was. A target that is a device, a FIFO or a socket is
 * written directly and never renamed; a directory is refused; a target the
 * user may not write is refused as opening it for writing would be.
 * A target that did not exist gets the permission bits the caller asks for
 * (less the umask), the usual 0666 by default; plat_replace_setmode gives
 * a regular target's new file a mode of the caller's own (a private file),
 * while a device or FIFO written in place always keeps its own.
 * Names are the operating system's bytes. Errors come back as -1 with errno.
 */
#ifndef VORLA_PLAT_SAFEFILE_H
#define VORLA_PLAT_SAFEFILE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The caller's rule: 0 when the file at the real absolute path may be
 * opened, anything else to refuse (the open fails with EACCES). */
typedef int (*plat_fs_allowfct)(void *data, const char *realpath);

/* open(2) of an absolute path with the rule asked on every place the open
 * reaches (null: no rule). flags are open(2)'s; O_NOFOLLOW and O_CLOEXEC
 * are added. The descriptor, or -1 with errno. */
int plat_fs_open_checked(const char *path, int flags, int perm, plat_fs_allowfct allow,
                         void *data);

/* A whole-file write in progress. */
typedef struct plat_replace {
    int fd;       /* where the data go */
    int dirfd;    /* the directory of the real target */
    int direct;   /* 1: the target itself is written (not a regular file) */
    int existed;  /* 1: a regular target existed */
    char base[256];
    char tmp[280];
} plat_replace;

/* Starts writing the file at an absolute path: 0, or -1 with errno. */
int plat_replace_open(plat_replace *r, const char *path, plat_fs_allowfct allow, void *data);
/* As plat_replace_open; a file that does not exist yet is made with the
 * permission bits perm less the umask (0777: an executable). */
int plat_replace_open_perm(plat_replace *r, const char *path, int perm, plat_fs_allowfct allow,
                           void *data);
/* Gives the new file of a regular target the permission bits mode, also
 * when the old file had others; a target written in place (a device, a
 * FIFO) keeps its own. 0, or -1 with errno. */
int plat_replace_setmode(plat_replace *r, int mode);
/* Syncs, closes and puts the new file in place. When backup_suffix is not
 * null, a regular target that existed is kept under its name followed by
 * the suffix (a hard link; skipped where that cannot be made). 0, or -1
 * with errno after which the old target is unchanged. */
int plat_replace_commit(plat_replace *r, const char *backup_suffix);
/* Drops the new file; the target stays as it was. */
void plat_replace_abort(plat_replace *r);
/* Writes len bytes to an opened replacement and commits it (no backup);
 * on a failed write the replacement is abandoned. 0 or an errno value. */
int plat_replace_write_all(plat_replace *r, const void *bytes, size_t len);

#ifdef __cplusplus
}
#endif

#endif
