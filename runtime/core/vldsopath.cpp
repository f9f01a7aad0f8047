/*
 * The module search path: built by start-up from VORLA_DSO and the default
 * module directory, replaced by TRNMsetdsopath, listed by TRNMgetdsopath and
 * walked by the module manager. The text is cut in place at each ':' and
 * behind each directory's last character, so that the records point at
 * terminated directory texts inside it.
 */
#include "vldsopath.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vlinit.h"
#include "vlmem.h"
#include "vlpath.h"
#include "vlstate.h"

#define DSOPATH_SEP ':'
#define DSOCHECK_SIZE 1023

char *vldsopath;
vldirrec *vldsodirs;
int vldsomaxlen;
int vldsocount;

/* ---- Default module directory */

/* base/sub (heap) when it names an existing directory, else null. */
static char *existing_subdir(const char *base, int baselen, const char *sub)
{
    size_t n = (size_t)baselen + strlen(sub) + 2;
    char *dir = (char *)malloc(n);
    if (!dir)
        return nullptr;
    snprintf(dir, n, "%.*s/%s", baselen, base, sub);
    if (isdirectory(dir))
        return dir;
    free(dir);
    return nullptr;
}

char *defdsodir_in(const char *libdir)
{
    if (!libdir || !libdir[0])
        return nullptr;
    int base = vllibbaselen(libdir);
    char *dir = existing_subdir(libdir, base, "dso32");
    if (!dir)
        dir = existing_subdir(libdir, base, "dso");
    return dir ? dir : strdup(libdir);
}

char *defdsodir(void)
{
    return defdsodir_in(TRNMgetlibpath());
}

/* ---- Building the path */

void cleardsopath(void)
{
    while (vldsodirs) {
        vldirrec *next = vldsodirs->next;
        vlrecyclemem(&vlintdefs, vldsodirs, sizeof *vldsodirs);
        vldsodirs = next;
    }
    free(vldsopath);
    vldsopath = nullptr;
    vldsomaxlen = 0;
    vldsocount = 0;
}

/* The path text: path, ':' and the default directory; either alone when
 * the other is missing; null when neither exists. */
static char *join_path(const char *path, const char *defdir)
{
    int has_path = path && path[0];
    int has_def = defdir && defdir[0];
    if (!has_path && !has_def)
        return nullptr;
    if (!has_def)
        return strdup(path);
    if (!has_path)
        return strdup(defdir);
    size_t n = strlen(path) + strlen(defdir) + 2;
    char *text = (char *)malloc(n);
    if (text)
        snprintf(text, n, "%s%c%s", path, DSOPATH_SEP, defdir);
    return text;
}

static void add_dir(vldirrec ***tail, char *dir)
{
    vldirrec *rec = (vldirrec *)vlallocmem(&vlintdefs, sizeof *rec, 1);
    rec->dir = dir;
    rec->flags = 0;
    rec->next = nullptr;
    **tail = rec;
    *tail = &rec->next;
    int len = (int)strlen(dir);
    if (len > vldsomaxlen)
        vldsomaxlen = len;
    vldsocount++;
}

/* Cuts the text into directory records: empty pieces skipped, trailing '/'
 * removed (a piece keeps its first character). */
static void cut_dirs(char *text)
{
    vldirrec **tail = &vldsodirs;
    for (char *piece = text, *next; piece; piece = next) {
        next = strchr(piece, DSOPATH_SEP);
        if (next)
            *next++ = '\0';
        size_t len = strlen(piece);
        if (len == 0)
            continue;
        while (len > 1 && piece[len - 1] == '/')
            piece[--len] = '\0';
        add_dir(&tail, piece);
    }
}

void markdsodirs(void)
{
    if (!(vlrestrictions & 0x04))
        return;
    char buf[DSOCHECK_SIZE];
    for (vldirrec *r = vldsodirs; r; r = r->next)
        if (vlpathcheck(nullptr, r->dir, buf, sizeof buf, VLPATH_WRITE) != 1)
            r->flags |= VLDSODIR_EXCLUDED;
}

void vlbuilddsopath(const char *path, const char *defdir)
{
    /* The argument may point into the old text: copy it before freeing. */
    char *copy = path ? strdup(path) : nullptr;
    cleardsopath();
    vldsopath = join_path(copy, defdir);
    free(copy);
    if (vldsopath)
        cut_dirs(vldsopath);
    markdsodirs();
}

void setdsopath(const char *path)
{
    char *defdir = defdsodir();
    vlbuilddsopath(path, defdir);
    free(defdir);
}

/* ---- Public entries */

TRNM_API void TRNMsetdsopath(const char *path)
{
    vl_dblock();
    /* The records live in the runtime's own manager: only while started. */
    if (vlisstarted())
        setdsopath(path);
    vl_dbunlock();
}

TRNM_API int TRNMgetdsopath(char *buf, int size)
{
    if (!buf || size < 2)
        return -1;
    buf[0] = '\0';
    int used = 0, result = 0;
    vl_dblock();
    for (vldirrec *r = vldsodirs; r; r = r->next) {
        int room = size - used;
        int n = r->next ? snprintf(buf + used, (size_t)room, "%s%c", r->dir, DSOPATH_SEP)
                        : snprintf(buf + used, (size_t)room, "%s", r->dir);
        if (n < 0 || n >= room) {
            buf[used] = '\0'; /* no part of a piece that does not fit */
            result = 1;
            break;
        }
        used += n;
    }
    vl_dbunlock();
    return result;
}
