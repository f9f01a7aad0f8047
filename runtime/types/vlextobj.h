/*
 * Objects of the model's type table (module types and the model's own
 * named set, list, array and record types), the message domains a model
 * opens, and the names a running model publishes for its hosts.
 *
 * Every object of a type-table entry is created, released, copied,
 * compared and converted only through the operations of its entry, always
 * with the entry's context word (for a module type, the owning module's
 * per-model context). Conversion to and from text exists for module types
 * only.
 *
 * Implemented in vlextobj.cpp (built-ins 124-128 and 159, native-interface
 * slots 95, 97 and 99), vlextread.cpp (reading a module-type value of the
 * text data format), vlmsgdom.cpp (built-ins 167-169 and the run's
 * catalogue directory) and vlpublish.cpp (built-ins 170 and 171).
 */
#ifndef VORLA_VLEXTOBJ_H
#define VORLA_VLEXTOBJ_H

#include "vlmodel.h"
#include "vltypetab.h"

/* ---- Type-table entries (vlextobj.cpp) ------------------------------------- */
/* The entry of type number typnum (type code - 10), or null when the
 * context's model has no such entry. */
vltypeentry *vlextentry(TRNMcontext *ctx, int typnum);
/* The context word handed to every operation of an entry. */
void *vlextlibctx(const vltypeentry *te);

/* Native-interface slots 95, 97 and 99, by type code (10 and above for a
 * module type of the model). tostr: the length of the whole text, negative
 * when the type has no such operation; fromstr and copy: 0 when done,
 * non-zero otherwise. */
int vltypetostr(TRNMcontext *ctx, int type, void *obj, char *buf, int size);
int vltypefromstr(TRNMcontext *ctx, int type, void *obj, const char *text, void *extra);
int vltypecopy(TRNMcontext *ctx, int type, void *target, void *source);

/* The copy of a linear constraint into another (expression and constraint
 * type), lent by the constraints' data type; vltypecopy of code 6 answers
 * 1 until it is installed. */
typedef int (*vlctrcopyfct)(TRNMcontext *ctx, void *target, void *source);
void vlsetctrcopy(vlctrcopyfct fn);

/* ---- Text data format (vlextread.cpp) ---------------------------------------- */
/* Reads one value (a quoted text or a bare word) from the current input
 * stream and gives it to target through the from-text operation of type
 * number typnum: 0, or 11 after a failure. */
int vlreadextval(TRNMcontext *ctx, int typnum, void *target);

/* ---- Message domains (vlmsgdom.cpp) ------------------------------------------ */
/* The run's catalogue directory; the default is fixed at the first request
 * and handed to the domains already open. */
const char *ctxlocaledir(TRNMcontext *ctx);
/* Sets the run's catalogue directory (null or empty: the default). */
void vlsetctxlocaledir(TRNMcontext *ctx, const char *dir);
/* The same, as the control parameter "localedir" sets it. */
void setrunlocaledir(TRNMcontext *ctx, const char *dir);

/* ---- Published names (vlpublish.cpp) ------------------------------------------ */
/* Drops the references that the published names of the context's model
 * hold and empties the list; for the model's reset, before the modules are
 * reset and the model's memories cleared. */
void vlreleasepublished(TRNMcontext *ctx);

#endif
