/*
 * The runtime's built-in I/O drivers and the operations built on the
 * driver contract: the file driver (plain names), "tmp" (files of the
 * process's temporary directory), "sysfd" (standard and given descriptors),
 * "mem" (blocks of memory, named blocks owned by the model), "null", "tee"
 * (one output copied to several streams), "cb" (functions of the host
 * program, vlcb.h), "bin" (initialisations data in a tagged binary
 * format, vlbin.h), "raw" (initialisations data as plain machine data),
 * and the removal, copy and move of
 * files named by stream names.
 *
 * Start-up registers the list returned by vlbuiltindrivers with
 * initdrivers. The records below are fixed 32-bit layouts: hosts and
 * modules reach a memory block's {data, size} pair directly.
 */
#ifndef VORLA_VLDRIVERS_H
#define VORLA_VLDRIVERS_H

#include <stdint.h>

#include "rt_export.h"
#include "vldico.h"
#include "vlstream.h"

/* ---- File handle record (file, tmp, sysfd) ------------------------------ */
#define VLFH_KINDMASK 0x3 /* 0 own descriptor, 1-3 standard input/output/error */
#define VLFH_APPEND 0x4   /* move to the end before every write */
#define VLFH_NOSEEK 0x8   /* not a disk file: cannot skip */
#define VLFH_REPLACE 0x10 /* a vlreplacehandle: a whole-file write */

typedef struct vlfilehandle {
    int32_t kind;
    int32_t handle; /* the descriptor (kind 0), -1 for the standard ones */
} vlfilehandle;

/* ---- Memory block record (mem) ------------------------------------------- */
#define VLMEMBLK_TYPE 0x7000 /* type word of a named block's dictionary word */
#define VLMEMLIST_TYPE 9     /* type word of the list word "!memblst" */

typedef struct vlmemblk {
    char *data;        /* malloc'ed for growable blocks */
    int32_t size;      /* bytes available at data */
    htentry *word;     /* named block: its dictionary entry */
    void *link;        /* named: next block's entry; indirect: caller's pair */
    int32_t position;  /* bytes read or written; -1: named block not open */
    int32_t *sizeaddr; /* address form: where the length goes at close */
    int32_t step;      /* growth step; 0 for the address form */
} vlmemblk;

/* x86-64: data 0, size 8, word 16, link 24, position 32, sizeaddr 40,
 * step 48; 56 bytes. */
#if defined(__x86_64__) && defined(__LP64__) && defined(__cplusplus)
static_assert(offsetof(vlmemblk, word) == 16, "vlmemblk layout");
static_assert(offsetof(vlmemblk, sizeaddr) == 40, "vlmemblk layout");
static_assert(sizeof(vlmemblk) == 56, "vlmemblk layout");
static_assert(sizeof(vlfilehandle) == 8, "vlfilehandle layout");
#endif

/* Named blocks live in the model's dictionary; the model layer says which
 * dictionary that is. Without it named blocks need "an execution context". */
typedef dico *(*vlmodeldicofct)(TRNMmodel *model);
void vlsetmemdico(vlmodeldicofct fn);

/* ---- Operation tables (one per driver) ----------------------------------- */
extern vliodriver vldrv_file_ops[];
extern vliodriver vldrv_tmp_ops[];
extern vliodriver vldrv_sysfd_ops[];
extern vliodriver vldrv_mem_ops[];
extern vliodriver vldrv_null_ops[];
extern vliodriver vldrv_tee_ops[];
extern vliodriver vldrv_cb_ops[];
extern vliodriver vldrv_bin_ops[];
extern vliodriver vldrv_raw_ops[];

/* The built-in list for initdrivers, ended by a null pair. */
inline const vldrvdecl *vlbuiltindrivers(void)
{
    static const vldrvdecl list[] = {
        {"", vldrv_file_ops},       {"bin", vldrv_bin_ops},
        {"cb", vldrv_cb_ops},
        {"mem", vldrv_mem_ops},
        {"null", vldrv_null_ops},   {"raw", vldrv_raw_ops},
        {"sysfd", vldrv_sysfd_ops},
        {"tee", vldrv_tee_ops},     {"tmp", vldrv_tmp_ops},
        {nullptr, nullptr}};
    return list;
}

/* ---- File, tmp, sysfd (vldrv_file.cpp, vldrv_sys.cpp) ------------------- */
/* The explanation of a failed system call: the text of the error number. */
void vlexplain_errno(TRNMcontext *ctx, int err);
/* Set the id of an encoding word to that of the named encoding. */
void vlsetencid(int *enc, const char *name);

void *file_openbody(TRNMcontext *ctx, int *mode, const char *path, int *enc);
void *file_open(TRNMcontext *ctx, int *mode, const char *arg, int *enc);
int file_close(TRNMcontext *ctx, void *handle, int mode);
int file_read(TRNMcontext *ctx, void *handle, char *buf, int size);
int file_write(TRNMcontext *ctx, void *handle, char *bytes, int count);
int file_skip(TRNMcontext *ctx, void *handle, int count);
int file_delete(TRNMcontext *ctx, const char *arg);
int file_move(TRNMcontext *ctx, const char *src, const char *dst);
void *tmp_open(TRNMcontext *ctx, int *mode, const char *arg, int *enc);
int tmp_delete(TRNMcontext *ctx, const char *arg);
int tmp_move(TRNMcontext *ctx, const char *src, const char *dst);
void *sysfd_open(TRNMcontext *ctx, int *mode, const char *arg, int *enc);

/* Report an initialisations item that could not be read from the current
 * input stream (messages 37, 38 or 39; nothing for a silent stream). */
void initreaderr(TRNMcontext *ctx, const char *label, unsigned long position);

/* ---- mem (vldrv_mem.cpp) ------------------------------------------------- */
void *mem_driver_open(TRNMcontext *ctx, int *mode, const char *arg, int *enc);
int mem_close(TRNMcontext *ctx, void *handle, int mode);
int mem_read(TRNMcontext *ctx, void *handle, char *buf, int size);
int mem_write(TRNMcontext *ctx, void *handle, char *bytes, int count);
int mem_skip(TRNMcontext *ctx, void *handle, int count);
int mem_delete(TRNMcontext *ctx, const char *arg);
/* Free the data of a {data, size} pair and zero it: 0, or 1 for null. */
TRNM_API int TRNMfreememblk(void *pair);
/* Free the data of every named block of the context's model. */
void freememblocks(TRNMcontext *ctx);

/* ---- tee (vldrv_tee.cpp) ------------------------------------------------- */
#define VLTEE_SLOTS 7
void *tee_open(TRNMcontext *ctx, int *mode, const char *arg, int *enc);
int tee_close(TRNMcontext *ctx, void *handle, int mode);
int tee_write(TRNMcontext *ctx, void *handle, char *bytes, int count);

/* ---- Removal, copy and move through drivers (vlfileops.cpp) -------------- */
/* 0 or the driver's result; 1 bad name or no driver; 4 no delete. */
VL_API int vlfremove(TRNMcontext *ctx, const char *name);
/* 0; 1 source not opened; 2 destination not opened; 3 transfer failed. */
int vlfcopy(TRNMcontext *ctx, const char *src, const char *dst);
/* The driver's move result, else the copy's failure or the removal's. */
int vlfmove(TRNMcontext *ctx, const char *src, const char *dst);

#endif
