/*
 * Files and directories for the runtime's path layer: existence and kind of
 * a path, making and removing directories and files, listing a directory,
 * the canonical form of an existing path, the current directory and the file
 * of a loaded library. Names are the operating system's bytes (the file-name
 * encoding); POSIX underneath. Symbolic links are never followed when
 * listing or removing, so that removal stays inside the tree it was given.
 */
#ifndef VORLA_PLAT_FS_H
#define VORLA_PLAT_FS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The directory that stands for "no temporary directory": it cannot be
 * written, so opens inside it fail in the file system. */
#define PLAT_FS_NULLDEV "/dev/null"
/* The temporary directory's base when no environment variable names one. */
#define PLAT_FS_TMPBASE "/tmp"

/* 1 when the path names an existing directory (links followed), else 0. */
int plat_fs_isdir(const char *path);
/* 1 when an entry of that name exists, a dangling link included, else 0. */
int plat_fs_lexists(const char *path);

/* Make a directory private to the user: 0 made, 1 the name exists,
 * -1 any other failure. */
int plat_fs_mkdir(const char *path);
/* 0 on success, -1 on failure. */
int plat_fs_rmdir(const char *path);
/* Remove a file or a link (never its target): 0 on success, -1 on failure. */
int plat_fs_remove(const char *path);
/* Move a file to a new name that must not exist: never replaces what
 * stands there (a file, a link, a device). 0 on success, -1 with errno
 * (EEXIST when the new name is taken). */
int plat_fs_rename_noreplace(const char *from, const char *to);

/* Listing a directory. Each entry is reported without "." and ".."; isdir
 * is 1 only for a real directory, 0 for a link to one. */
typedef struct plat_dir plat_dir;
plat_dir *plat_fs_opendir(const char *path);
/* 1 with the entry's name, 0 at the end or on error. The name lives until
 * the next call. */
int plat_fs_readdir(plat_dir *dir, const char **name, int *isdir);
void plat_fs_closedir(plat_dir *dir);

/* The canonical absolute form of an existing path (links resolved, no "."
 * or ".." left) into out: its length, -1 when the path does not exist or
 * cannot be resolved, -2 when it does not fit into size bytes. */
int plat_fs_realpath(const char *path, char *out, int size);
/* The current directory into out: its length, -1 on failure or when it does
 * not fit into size bytes. */
int plat_fs_getcwd(char *out, int size);
/* The full name of the loaded file (library or program) holding address:
 * its length, -1 when unknown or when it does not fit. */
int plat_fs_module_file(const void *address, char *out, int size);

#ifdef __cplusplus
}
#endif

#endif
