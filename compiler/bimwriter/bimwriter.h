/*
 * The BIM file writer: the compiler's back end collects a program in memory
 * (texts, data sections, global cells, code words with labels and operands,
 * symbol entries and the system tables) and writes it as a compiled model
 * file that the runtime's loader accepts, in either byte order, plainly or
 * with coded text and code blocks, masked or not.
 *
 * References are the file's reference words (vlbimfmt.h). Code addresses are
 * given as label references (bimw_labelref) and resolved when the file is
 * written, wherever they appear: kind-1 operands, reference sections,
 * symbol entries. bimw_write checks the whole program first (every
 * reference valid, the code walk exact, the symbol entries of known kinds)
 * and refuses to write a file the loader would refuse, unless the options
 * ask for a deliberately broken file.
 */
#ifndef VORLA_BIMWRITER_H
#define VORLA_BIMWRITER_H

#include <stddef.h>
#include <stdint.h>

#include "vlbimfmt.h"

typedef struct bimwriter bimwriter;

/* A new program. package: 0 model, 1 package; version: the model version
 * (BIM_MKVERSION); the three texts lead the text block (null reads as
 * empty). Null when out of memory. */
bimwriter *bimw_create(int package, uint32_t version, const char *name,
                       const char *syscomment, const char *usrcomment);
void bimw_destroy(bimwriter *w);
/* The reason of the last failure, or "". */
const char *bimw_error(const bimwriter *w);

/* ---- Header ------------------------------------------------------------- */
void bimw_settime(bimwriter *w, uint32_t day, uint32_t ms);
/* Sizes of the type table and the problem-type table (header word 13). */
void bimw_setcounts(bimwriter *w, int ntypes, int nprobtypes);

/* ---- Texts --------------------------------------------------------------- */
/* The tag-0 reference of a text of the block; every distinct text is stored
 * once (the first three texts are not shared: the loader does not intern
 * them). */
uint32_t bimw_text(bimwriter *w, const char *s);

/* ---- Data area and global area -------------------------------------------- */
/* Each call adds one data section and returns the tag-1 reference of its
 * first element; n must be at least 1. kind for refs: 3 or 9. */
uint32_t bimw_datawords(bimwriter *w, const uint32_t *words, int n);
uint32_t bimw_datareals(bimwriter *w, const double *v, int n);
uint32_t bimw_datarefs(bimwriter *w, const uint32_t *refs, int n, int kind);
/* Global space in the first part (size bytes, aligned to align: 4 or 8), or
 * one 4-byte cell of the second part; tag-3 references. */
uint32_t bimw_global(bimwriter *w, int size, int align);
uint32_t bimw_globalcell(bimwriter *w);

/* ---- Code ------------------------------------------------------------------ */
int bimw_newlabel(bimwriter *w);
/* Place a label at the current code offset; 0, or -1 when placed before. */
int bimw_place(bimwriter *w, int label);
/* A code reference to a label, resolved when the file is written. */
uint32_t bimw_labelref(bimwriter *w, int label);
uint32_t bimw_codesize(const bimwriter *w); /* bytes emitted so far */
/* Instructions. word: opcode in bits 0-7, parameter in bits 16-31; the
 * parameter kind bits are set by the call. */
void bimw_op(bimwriter *w, uint32_t word);
void bimw_opref(bimwriter *w, uint32_t word, uint32_t ref);
void bimw_opimm(bimwriter *w, uint32_t word, int32_t value);
void bimw_opreal(bimwriter *w, uint32_t word, double value);
/* Inline data: type 0 bytes (nbytes, padded to words), 2 words, 3 reals
 * (opcodes 172, 174, 175); type 1 (opcode 173, data no reader of the other
 * byte order can convert) is refused by the check. */
void bimw_opinline(bimwriter *w, int type, const void *data, int nbytes);

/* ---- Symbol entries ---------------------------------------------------------- */
/* Constants: type code 1 or 4 with a word, 2 with a real, 3 with a text. */
void bimw_symint(bimwriter *w, const char *name, uint32_t typeword, int32_t v);
void bimw_symreal(bimwriter *w, const char *name, uint32_t typeword, double v);
/* Entries whose rest is one reference: constants of type 3 and type 0
 * (packages), kinds 0x1000, 0x2000, 0x3000, 0x4000, 0xC000, 0x9000. */
void bimw_symref(bimwriter *w, const char *name, uint32_t typeword, uint32_t ref);
/* A package array with bits 20-31 of its type word 0: two references. */
void bimw_symarray2(bimwriter *w, const char *name, uint32_t typeword,
                    uint32_t ref, uint32_t ref2);
/* A subroutine (kind 0x5000): code reference, parameter count, signature
 * text reference (0 for none). */
void bimw_symsubr(bimwriter *w, const char *name, uint32_t typeword,
                  uint32_t code, int32_t nparams, uint32_t signature);
/* A type definition (kind 0x8000): lead is the leading reference of a name
 * beginning with '%' (ignored otherwise); d the definition word; refs the
 * references its structure takes (0x2000 one, 0xA000 two, 0xB000 one). */
void bimw_symtypedef(bimwriter *w, const char *name, uint32_t typeword,
                     uint32_t lead, uint32_t d, const uint32_t *refs, int nrefs);
/* System entries, written before all others: a table {reference, size in
 * bytes} of type code code (kind 0x7000), and an integer. */
void bimw_systable(bimwriter *w, const char *name, uint32_t code, uint32_t ref,
                   uint32_t size);
void bimw_sysint(bimwriter *w, const char *name, int32_t v);

/* ---- Requirement and debug tables ---------------------------------------------- */
/* "!reqlib" (module names) and "!libver" (their required versions). */
void bimw_requirements(bimwriter *w, const char *const *names,
                       const uint32_t *versions, int n);
/* "!libtyp": one word per type slot ((requirement << 16) | type code, or
 * BIM_LIBTYP_UNUSED); "!libpex": records {n, n type words}. */
void bimw_libtypes(bimwriter *w, const uint32_t *words, int n);
void bimw_libpex(bimwriter *w, const uint32_t *words, int n);
/* "!dbg_lifis", "!dbg_adrs" (nlines words each), "!dbg_files" (nfiles
 * names) and, when nblks > 0, "!dbg_blks" (nblks records of three words). */
void bimw_debug(bimwriter *w, const uint32_t *lifis, const uint32_t *adrs,
                int nlines, const char *const *files, int nfiles,
                const uint32_t *blks, int nblks);

/* ---- Output ------------------------------------------------------------------------ */
#define BIMW_ORDER_HOST 0
#define BIMW_ORDER_LITTLE 1
#define BIMW_ORDER_BIG 2

/* Deliberate faults, for tests of readers only. */
#define BIMW_BREAK_DIGEST 0x01    /* one bit of the digest flipped */
#define BIMW_BREAK_TEXTNUL 0x02   /* the text block's last byte not zero */
#define BIMW_BREAK_SIGWORD 0x04   /* a nonzero signature word, no block */
#define BIMW_BREAK_TRAILING 0x08  /* one byte after the digest */
#define BIMW_BREAK_DATAEND 0x10   /* data bytes word 8 bytes too large */
#define BIMW_BREAK_UNCHECKED 0x20 /* skip the program check */

typedef struct bimwopts {
    int32_t byteorder;  /* BIMW_ORDER_* */
    int32_t coded;      /* text block and code as coded blocks */
    int32_t fixedcodes; /* coded blocks with fixed-width codes */
    int32_t masked;     /* flags bit 3: masking key in tables and digest */
    int32_t format;     /* format version; 0: BIM_FORMAT_VERSION */
    /* Tests only: header words replaced after the header is made (bit i of
     * setmask: word i); the check word is computed from the replaced words
     * unless word 15 is replaced too. */
    uint32_t setmask;
    uint32_t setwords[BIM_HDRWORDS];
    int32_t breaks;     /* BIMW_BREAK_* */
    int32_t truncate;   /* when > 0, only this many bytes are kept */
} bimwopts;

/* Write the file into a malloc'ed buffer (*out, *len): 0, or -1 with the
 * reason in bimw_error. The program stays as it is: it may be written
 * again with other options. */
int bimw_write(bimwriter *w, const bimwopts *opts, unsigned char **out,
               size_t *len);
int bimw_writefile(bimwriter *w, const bimwopts *opts, const char *path);

/* The coded block of n bytes (vlbimfmt.h): appended to a malloc'ed buffer
 * (*out, *len). key: the 17-byte masking key, or null for none. */
int bimw_codeblock(const unsigned char *src, int n, int fixed,
                   const unsigned char *key, unsigned char **out, size_t *len);

#endif
