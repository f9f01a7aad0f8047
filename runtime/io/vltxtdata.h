/*
 * The text data format of initialisations blocks: labelled entries
 * ("label: value") whose values mirror the language's data. Declared here:
 * the reader (vltxtread.cpp), the writer with its update mode
 * (vltxtwrite.cpp), and the dispatch of a block's items to the stream's
 * driver or to this format (vlinitbi.cpp, which also holds built-in 114).
 * The item arrays are those of the driver contract (vlstream.h): labels,
 * type words followed by record descriptions, references and counts.
 */
#ifndef VORLA_VLTXTDATA_H
#define VORLA_VLTXTDATA_H

#include <stdint.h>

#include "vldico.h"
#include "vlmodel.h"

/* ---- Type words of items ------------------------------------------------ */
#define VLI_CODE(t) ((uint32_t)(t) & 0xFFFu)
#define VLI_STRUCT(t) ((uint32_t)(t) & 0x1F000u)
/* Signed 10-bit position of a record description. */
#define VLI_DESC(t) ((int32_t)(t) >> 22)
/* Scalar word of an element or entry of a structured value. */
#define VLI_ELEM(t) (((uint32_t)(t) & 0xFFFE0FFFu) | 0x1000u)
/* Scalar word of a record field word. */
#define VLI_FIELD(w) (((uint32_t)(w) & 0xFFC00FFFu) | 0x1000u)
#define VLI_FIELDNO(w) (((uint32_t)(w) >> 12) & 0x3FFu)

/* Definition word of a model type (code 10 and above), 0 for a module type
 * or an unknown code; *known is set to 0 when the code has no entry. */
uint32_t txt_typedef(TRNMcontext *ctx, uint32_t code, int *known);
static inline int txt_isrecorddef(uint32_t def) { return (def & 0x1F000u) == 0xA000u; }

/* ---- Old files of update mode (vltxtcheck.cpp) ---------------------------- */
/* 0 when the file open at fd can be rewritten entry by entry; 1 with the
 * reason in why when its brackets do not nest or close. */
int txt_checkold(int fd, char *why, int size);

/* ---- Reader (vltxtread.cpp) ---------------------------------------------- */
int txt_initfrom(TRNMcontext *ctx, void *handle, int n, const char **labels,
                 int32_t *types, void **refs, int32_t *counts);
int txt_readheader(TRNMcontext *ctx);
int txt_skipblanks(TRNMcontext *ctx);
/* Skip one value (mode 0) or the rest of an open bracket (mode 1); with
 * copy set the skipped text goes to the current output stream. */
int txt_skipvalue(TRNMcontext *ctx, int mode, int copy);
int txt_readstring(TRNMcontext *ctx, dico *d, htentry **entry);
/* A label: the interned text, how it was written (0 bare, '\'' or '"'),
 * 0 on success, -1 when no label could be read (message given). */
int txt_readlabel(TRNMcontext *ctx, const char **label, int *quote);
int readval(TRNMcontext *ctx, int c, uint32_t t, void *target, const int32_t *types,
            int wordbool);
/* Copied text of the update mode, in pieces of at most 248 bytes. */
typedef struct txtcopy {
    int copy;
    int len;
    char buf[248];
} txtcopy;
void txtcopy_put(TRNMcontext *ctx, txtcopy *cp, int c);
void txtcopy_flush(TRNMcontext *ctx, txtcopy *cp);
/* The separator loop and the skip of a value, copying through cp (null:
 * no copy). */
int txt_separators(TRNMcontext *ctx, txtcopy *cp);
int txt_skipvalue_cp(TRNMcontext *ctx, int mode, txtcopy *cp);
/* The header loop: hdr_line sees every comment (from its '!', n bytes,
 * room for a terminator) and returns 1 when it honoured it. */
int txt_header(TRNMcontext *ctx, txtcopy *cp,
               int (*hdr_line)(TRNMcontext *, txtcopy *, char *, int));
/* Switch the input's encoding by an encoding comment: 1 when honoured. */
int txt_encodingline(TRNMcontext *ctx, char *buf, int n);
int txt_readrecord(TRNMcontext *ctx, uint32_t t, void *record, const int32_t *types);
/* Message 36: a label given again (line of the file named). */
void txt_duplicate(TRNMcontext *ctx, const char *label, int line, const char *file);

/* ---- Writer (vltxtwrite.cpp) ----------------------------------------------- */
int txt_initto(TRNMcontext *ctx, void *handle, int n, const char **labels, int32_t *types,
               void **refs);
int writeset(TRNMcontext *ctx, uint32_t t, void *v, const int32_t *types);
int writetab(TRNMcontext *ctx, uint32_t t, void *array, const int32_t *types);
int writelstab(TRNMcontext *ctx, void *list, const int32_t *types);
int txt_writestring(TRNMcontext *ctx, const char *s);
int txt_copyheader(TRNMcontext *ctx);

/* ---- Dispatch (vlinitbi.cpp) ------------------------------------------------ */
int initfrom_dispatch(TRNMcontext *ctx, int n, const char **labels, int32_t *types,
                      void **refs, int32_t *counts);
int initto_dispatch(TRNMcontext *ctx, int n, const char **labels, int32_t *types,
                    void **refs);
int scfinit(TRNMcontext *ctx);

#endif
