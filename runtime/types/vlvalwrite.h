/*
 * The text forms of language values, as formatted output prints them: the
 * element form of one value by its type code (sets, lists, records and
 * array indices use it), the typed form of a value of an entry of the
 * model's type table, and one writer per structured kind. Every writer
 * prints on the run's current output stream through vlprintf and returns
 * the number of characters printed (what vlprintf returned). A writer that
 * refuses a value reports a message and returns VLWRITE_REFUSED, which ends
 * the formatted output with an error.
 *
 * The writers of sets, arrays, lists and records belong to those data
 * types (vlwritecoll.cpp, vlwritearr.cpp, vlrecwrite.cpp).
 */
#ifndef VORLA_VLVALWRITE_H
#define VORLA_VLVALWRITE_H

#include <stdint.h>

#include "vlmodel.h"
#include "vltypetab.h"

/* Type words: type code in bits 0-11, structure in bits 12-16. */
#define VLTW_CODE(w) ((uint32_t)(w) & 0xFFFu)
#define VLTW_STRUCT(w) ((uint32_t)(w) & 0x1F000u)
#define VLTW_SCALAR 0x0000u
#define VLTW_REF 0x1000u
#define VLTW_ARRAY 0x2000u
#define VLTW_SET 0x3000u
#define VLTW_LIST 0x4000u
#define VLTW_RECORD 0xA000u
#define VLTC_FIRSTTYPE 10 /* type codes from here name type-table entries */

#define VLWRITE_REFUSED (-2147483647 - 1)

/* The element form of a value of type code code held in a cell (integers
 * and booleans in the first 4 bytes, reals in 8, texts and objects as
 * whole pointers). */
int vlwriteelem(TRNMcontext *ctx, uint32_t code, const vlcell *value);
/* A value by its type word; value points at the value (a real for type
 * code 2, a 32-bit word for integers and booleans, a pointer for texts
 * and objects). */
int vlwriteval(TRNMcontext *ctx, uint32_t typeword, const void *value);
/* The typed form of an object of type-table entry index (type code - 10). */
int vlwritetyped(TRNMcontext *ctx, int index, void *obj);

/* Structured kinds (null objects print as "(nil)"). */
int vlwriteset(TRNMcontext *ctx, void *set);
int vlwritearr(TRNMcontext *ctx, void *array);
int vlwritelist(TRNMcontext *ctx, void *list);
int vlwriterecord(TRNMcontext *ctx, const vltypeentry *type, void *record);

#endif
