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

/* ---- Stack helpers ----------------------------------------------------- */
/* Non-zero when a push would leave no free cell (the built-in returns 4). */
static inline int vlbi_noroom(const TRNMcontext *ctx)
{
    return ctx->top >= ctx->limit;
}

/* ---- Texts (vlstrings.cpp) ---------------------------------------------- */
/* The dictionary's stored copy of a text at level 1 (slots 57 and 121);
 * null for an empty text or without a model. */
const char *vldictword(TRNMcontext *ctx, const char *text);
const char *vldictstring(TRNMcontext *ctx, const char *text, int length);
/* Number of UTF-8 characters of the first n bytes of a text: a byte below
 * 0x80 is one character, a byte from 0x80 up starts one that also takes
 * the continuation bytes (10xxxxxx) following it. */
int vlutf8count(const char *text, int n);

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
