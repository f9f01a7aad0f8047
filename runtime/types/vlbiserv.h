/*
 * The core built-ins of the language (formatted output, strings, model
 * parameters, random numbers, the clock, streams and reading) share a few
 * small services, and offer some of them to modules through the
 * native-interface table: interning texts in the model's dictionary, the
 * text of a real, printing one value with a format, the model's random
 * generator. This header declares them and the stack helpers the built-in
 * files use.
 */
#ifndef VORLA_VLBISERV_H
#define VORLA_VLBISERV_H

#include <stddef.h>
#include <stdint.h>

#include "vlmodel.h"
#include "vlrefcheck.h"

/* ---- Stack helpers ----------------------------------------------------- */
/* Non-zero when a push would leave no free cell (the built-in returns 4). */
static inline int vlbi_noroom(const TRNMcontext *ctx)
{
    return ctx->top >= ctx->limit;
}

/* A compiled model is outside input: counts and tables that a built-in
 * takes from the stack are checked before use. Non-zero when the stack
 * holds at least n cells (n counted from the stack, any value). */
static inline int vlbi_hascells(const TRNMcontext *ctx, int64_t n)
{
    return n >= 0 && n <= ctx->top - ctx->base;
}
/* Non-zero when bytes bytes at p can be read as a constant table: the
 * compiler places them in the model's data area, hosts and modules in
 * memory of their own, so both ends must lie in mapped memory and, inside
 * the model's image, in its data area. */
static inline int vlbi_intable(const TRNMcontext *ctx, const void *p, uint64_t bytes)
{
    const TRNMmodel *m = ctx->model;
    uintptr_t a = (uintptr_t)p;
    if (!p || bytes >= 0x80000000u || bytes > UINTPTR_MAX - a)
        return 0;
    if (m && m->imageend && a >= (uintptr_t)m->data && a < (uintptr_t)m->imageend)
        return a + bytes <= (uintptr_t)m->code;
    return bytes == 0 || (vlmapped(p) && vlmapped((const char *)p + bytes - 1));
}
/* Non-zero when n values (|n|) of a constructor lie where they are read:
 * size bytes each in a table inside the data area, or per cells each in the
 * cells from cells downwards. */
static inline int vlbi_valuesok(const TRNMcontext *ctx, int32_t n, const void *table,
                                const vlcell *cells, int per, int size)
{
    int64_t count = n < 0 ? -(int64_t)n : n;
    if (table)
        return vlbi_intable(ctx, table, (uint64_t)count * (uint64_t)size);
    return cells >= ctx->base && count * per <= cells - ctx->base;
}
/* The message and status of a built-in refusing its operands. */
int vlbi_badoperands(TRNMcontext *ctx, const char *routine);

/* ---- Texts (vlstrings.cpp) ---------------------------------------------- */
/* The dictionary's stored copy of a text at level 1 (slots 57 and 121);
 * null for an empty text or without a model. */
const char *vldictword(TRNMcontext *ctx, const char *text);
const char *vldictstring(TRNMcontext *ctx, const char *text, int length);
/* Number of UTF-8 characters of the first n bytes of a text: a byte below
 * 0x80 is one character, a byte from 0x80 up starts one that also takes
 * the continuation bytes (10xxxxxx) following it. */
int vlutf8count(const char *text, int n);
/* A chain of joins of texts (`a + b + c'), as the interpreter runs it in
 * one step: the pieces from left to right, each the text of a cell as the
 * join built-in takes it, or an integer that the conversion built-in would
 * have made a text of first. The text that the built-ins one after the
 * other give, without making the texts between. At most
 * VLJOIN_MAXPIECES pieces. */
#define VLJOIN_MAXPIECES 16
typedef struct vljoinpiece {
    const char *text;
    int32_t value;
    int isint;
} vljoinpiece;
const char *vljoinpieces(TRNMcontext *ctx, const vljoinpiece *pieces, int n);

/* ---- Arrays (vlarrbi.cpp) ------------------------------------------------ */
/* Built-in 16 (the address of an entry, made when the array makes entries
 * on a write) with the array's element code in *code when it is not null:
 * the status, the address in the result cell as the built-in leaves it. */
int vlarr_entryref(TRNMcontext *ctx, uint32_t *code);

/* ---- Sets (vlsetopsbi.cpp) ----------------------------------------------- */
/* `S += {v1, ..., vn}' as the constructor of a constant set of values (26)
 * and the += on a set variable (31) after it do it, without the set
 * between: the set variable at var (a reference slot), the n values of
 * element type `type' in the packed table, or without a table in the
 * constructor's cells (the first at cells[0], the next below it). 1 when
 * done, each value looked up with insertion as the union would add it;
 * 0, nothing changed, when the variable holds no modifiable general set
 * of that element type or the values are not all there (the built-ins
 * then run and report what they report). */
int vlset_varaddvalues(TRNMcontext *ctx, void *var, uint32_t type, int32_t n, const void *table,
                       const vlcell *cells);

/* ---- Text of a real (vlfmtreal.cpp) ------------------------------------- */
/* "nan", "inf" or "-inf" for non-finite values; otherwise the value printed
 * with fmt (the run's real format when null), a value within the run's
 * zero tolerance of 0 printed as 0. The buffer (size >= 5) is always
 * terminated; the length, or -1 when the text was cut (slot 126). */
int vlfmtreal(TRNMcontext *ctx, char *buf, int size, const char *fmt, double value);

/* ---- Fixed-point text of a real (vlfixtext.cpp) -------------------------- */
/* What snprintf(buf, size, "%*.*f", width, prec, x) writes, for a finite x
 * with prec at most 9 and |x| * 10^prec below 2^52 when it fits in size:
 * its length; -1 (nothing promised in buf) for every other case. */
int vlfixtext(char *buf, size_t size, int width, int prec, double x);

/* ---- Formatted output (vlprintfmt.cpp) ---------------------------------- */
/* One 32-bit value printed with a format of one conversion through
 * built-in 113 (slot 125): 0, 4 when the stack has not two free cells, 11
 * after a reported error. */
int vlfmtprint(TRNMcontext *ctx, const char *fmt, ...);

/* ---- Random numbers (vlrandom.cpp) -------------------------------------- */
/* The next real in (0, 1) of the model's generator, of the process
 * generator for a null context (slot 65). */
double vlrandom(TRNMcontext *ctx);

/* The generator itself, for the model's and the process state. */
#define VLRAND_NTAB 32
typedef struct vlrandstate {
    int32_t idum;
    int32_t iy;
    int32_t table[VLRAND_NTAB];
} vlrandstate;
/* One step of the minimal-standard generator (multiplier 16807, modulus
 * 2^31-1) without overflow. */
int32_t vlrandstep(int32_t idum);
void vlrandseed(vlrandstate *st, int32_t seed);
double vlranddraw(vlrandstate *st);

#endif
