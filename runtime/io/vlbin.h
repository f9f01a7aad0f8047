/*
 * The "bin" driver and its data format, shared between the driver and its
 * writer (vldrv_bin.cpp) and the reader of the format (vlbinread.cpp).
 *
 * The format is a stream of tagged tokens: one lead byte whose top three
 * bits give the class (integers, reals, strings, booleans, control codes),
 * followed by the token's bytes. The driver handle is three words so that
 * module drivers based on "bin" can hand their own handles to the
 * initialisations operations.
 */
#ifndef VORLA_VLBIN_H
#define VORLA_VLBIN_H

#include <stdint.h>

#include "vlmodel.h"

/* Handle flags. */
#define VLBIN_OUTPUT 0x1
#define VLBIN_APPEND 0x2
#define VLBIN_ONESTREAM 0x4

typedef int (*vlbinbeginfct)(TRNMcontext *ctx, int32_t *flags, const char *label);
typedef int (*vlbinendfct)(TRNMcontext *ctx, int32_t flags, int begin);

typedef struct vlbinhandle {
    int32_t flags;
    vlbinbeginfct begin; /* item begin: label writer or per-item open */
    vlbinendfct end;     /* item end */
} vlbinhandle;

/* The most dimensions of an array the driver reads or writes. */
#define VLBIN_MAXDIM 64

/* Control codes (lead byte 0xE0 + code). */
#define VLBIN_NONE 0
#define VLBIN_LABEL 1
#define VLBIN_OPEN 2
#define VLBIN_CLOSE 3
#define VLBIN_OPENIDX 4
#define VLBIN_CLOSEIDX 5

/* Token kinds. */
#define VLBIN_TK_INT 0
#define VLBIN_TK_REAL 1
#define VLBIN_TK_STRING 2
#define VLBIN_TK_BOOL 3
#define VLBIN_TK_CTRL 4
#define VLBIN_TK_ERROR 5

typedef struct vlbintoken {
    int32_t kind;
    int32_t i; /* integer, string length, boolean bit or control code */
    double r;
} vlbintoken;

/* Option words of the raw and bin drivers: letters, and whether the len
 * letters at w begin the option name (any case). */
static inline int vlopt_isletter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
static inline int vlopt_prefix(const char *w, int len, const char *name)
{
    for (int k = 0; k < len; k++)
        if (!name[k] || (w[k] | 0x20) != name[k])
            return 0;
    return 1;
}

/* Turns a handle whose item begin is null into a one-stream handle. */
void bin_onestream(vlbinhandle *h);
/* Option words of a driver argument or label: the name that follows
 * (null when the text ends after an option), append flag in *append. */
const char *bin_options(const char *text, int label, int *append);
/* Per-item file operations. */
int bin_itemopen(TRNMcontext *ctx, int32_t *flags, const char *label);
int bin_itemclose(TRNMcontext *ctx, int32_t flags, int begin);

/* Token reader: the kind (VLBIN_TK_ERROR after its message). */
int bin_readtoken(TRNMcontext *ctx, vlbintoken *t);
int bin_initfrom(TRNMcontext *ctx, void *handle, int n, const char **labels, int32_t *types,
                 void **refs, int32_t *counts);
int bin_initto(TRNMcontext *ctx, void *handle, int n, const char **labels, int32_t *types,
               void **refs);

#endif
