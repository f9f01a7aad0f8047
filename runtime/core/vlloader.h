/*
 * The compiled-model loader: turns a BIM file into a loaded model. The
 * public entries take dblock and call load_bim_body, which reads the file
 * through the "!bim" pseudo-driver, checks the header, lays the memory
 * image out, reads the text block, data sections, code and symbol table,
 * opens the modules the model requires, binds its types, fixes the code up,
 * builds the debug tables, names and numbers the model and resets it.
 *
 * vlloader.cpp holds the entries and the reading of the file; vlloadsym.cpp
 * the symbol table, the model's own types and the debug tables;
 * vlloadreq.cpp the requirements (modules, module types, problem types);
 * vlloadname.cpp the model record's creation, naming and freeing.
 */
#ifndef VORLA_VLLOADER_H
#define VORLA_VLLOADER_H

#include <stdint.h>

#include "rt_export.h"
#include "vlbimsig.h"
#include "vldico.h"

typedef struct TRNMmodel TRNMmodel;
typedef struct TRNMcontext TRNMcontext;

/* ---- Public entries ----------------------------------------------------- */
TRNM_API TRNMmodel *TRNMloadmod(const char *fname, const char *mname);
TRNM_API TRNMmodel *TRNMloadmodsec(const char *fname, const char *mname,
                                   const char *flags, const char *key,
                                   const char *dectext, const char *vtext);
VL_API TRNMmodel *vlloadmod(TRNMcontext *ctx, const char *fname,
                            const char *mname, const char *flags,
                            const char *key, const char *dectext,
                            const char *vtext);

/* Reader flag word. */
#define VLRF_CHECK 0x1   /* c */
#define VLRF_VERIFY 0x2  /* V */
#define VLRF_TRUSTED 0x6 /* T (includes V) */
#define VLRF_KEYFILE 0x8 /* F: the key argument is a stream name */

/* The flag word of a reader flags text; unknown letters get warning 48. */
int vlparsereaderflags(TRNMcontext *ctx, const char *text);
/* The key argument as a stream name: key data shorter than 1024 bytes
 * becomes "mem:0x<address>/<length>" in buf (size >= 64); a key file name
 * (F) or a longer text stays as it is; empty gives null. */
const char *vlkeyargument(const char *key, int flagword, char *buf, int size);

/* The loader proper; the caller holds dblock. */
TRNMmodel *load_bim_body(TRNMcontext *ctx, const char *fname, const char *mname,
                         int flagword, const char *key, const char *dectext,
                         const char *vtext);

/* ---- Shared by the loader's files ---------------------------------------- */
/* Limits of the memory image for references. */
typedef struct vlreflimits {
    char *text;
    uint32_t textsize;
    char *data;
    uint32_t datasize, datapart2; /* part 2: offset of the second part */
    char *code;
    uint32_t codesize;
    char *glob;
    uint32_t globsize, globpart2;
    int package;
} vlreflimits;

/* State of one load (on the loader's stack). */
typedef struct vlload {
    TRNMcontext *ctx;
    TRNMmodel *m;
    const char *fname;
    bimreader rd;
    bimhdrinfo h;
    vlreflimits lim;
    int flagword;
    char *work;              /* 4096-byte work buffer from vlintdefs */
    int32_t npbused;         /* problem-type entries in use */
    const char **opened;     /* names of the modules opened for the model */
    int32_t nopened;
    unsigned char *codemap;  /* instruction starts and headers (vlcodecheck) */
} vlload;

/* Converts a reference word in place: 2 for a valid reference, -1 for an
 * invalid one (the word is then left as it was). */
int relocref(TRNMmodel *m, uint32_t *ref, const vlreflimits *lim);
/* Reads n bytes of the file; 0, or -1 when it comes short. */
int vlload_read(vlload *ld, void *buf, int n);
/* Reads one word, converted to this machine's order; 0 or -1. */
int vlload_word(vlload *ld, uint32_t *w);

/* The value {address, size} of a system table, or null. */
typedef struct vltablepair {
    void *addr;
    uint32_t size;
} vltablepair;
VL_API const vltablepair *vlload_table(TRNMmodel *m, const char *name);
/* A table's address when its size bytes lie inside the data area,
 * 4-aligned, else null. */
void *vlload_tabledata(vlload *ld, const vltablepair *t);
/* Non-zero when p is a zero-terminated text inside the text block. */
int vlload_istext(const vlload *ld, const void *p);

/* Symbol table (vlloadsym.cpp): first pass, second pass; 0 or -1 after
 * messages other than 10 (the caller prints 10 for -1, nothing for -2). */
int vlload_firstpass(vlload *ld, int *next, uint32_t *name, uint32_t *type);
int vlload_secondpass(vlload *ld, int next, uint32_t name, uint32_t type);
/* Debug tables; 0 or -1. */
int vlload_debug(vlload *ld);
/* The check of the code before it runs (vlcodecheck.cpp): 0, or -1 when
 * the code is not fit to run; the map it builds answers vlload_isentry (an
 * address where an instruction starts) until vlload_dropcodemap. */
int vlload_checkcode(vlload *ld);
int vlload_isentry(const vlload *ld, const void *addr);
void vlload_dropcodemap(vlload *ld);
/* Fix-up of the record-field operations of one instruction word; 0 or -1
 * after message 14. */
int vlload_fieldop(vlload *ld, uint32_t *w);

/* Requirements (vlloadreq.cpp): 0, -1 (message 10 follows) or -2 after a
 * message that is the load's last (none). */
int check_bim_requirements(vlload *ld, int nprobtypes);
/* Closes the modules opened for a load that fails. */
void vlload_release(vlload *ld);
/* The next free problem-type entry for a model problem type: its number,
 * or -1 after message 14. */
int vlload_pbentry(vlload *ld);

/* Records (vlloadname.cpp). */
TRNMmodel *allocmodel(uint32_t size, void **content);
void freemodel(TRNMmodel *m);
/* 0, or 1 when the name is taken by a running model. */
int namemodel(TRNMcontext *ctx, TRNMmodel *m, const char *name);

#endif
