/*
 * Temporary strings of a run: the texts that the string built-ins make
 * (joining, cutting, converting and formatting) are interned like every
 * string of the model, but entered as temporaries (VLLEV_TEMP, vldico.h) so
 * that those no value of the run holds any longer can be given back. Without
 * this, a model that builds strings in a loop keeps every intermediate text
 * until the run ends.
 *
 * A temporary can only be held where the run's own values live: the
 * evaluation stack, the frames in the run memory, the global data area, the
 * model's own and value memories, the run context, and the values of the
 * dictionary's entries. A collection marks every temporary whose address one
 * of these words holds and gives back the others. It runs only between two
 * instructions of the main procedure (after a built-in returned), never
 * while native code of a module or of a debugger is active, so no C local
 * holds a temporary then.
 *
 * Native code may keep any text it sees (the module interface promises texts
 * that last until the end of the run): every temporary becomes an ordinary
 * string of the run before and after each call of a module function, of a
 * debugger callback and of a module type's operation given a text, and
 * whenever an exported dictionary lookup finds one.
 */
#ifndef VORLA_VLTEMPS_H
#define VORLA_VLTEMPS_H

#include <stdint.h>

#include "vlmodel.h"

/* The run's temporaries: the entries still at VLLEV_TEMP or made ordinary
 * since the last collection, and when to collect next. */
typedef struct vltemps {
    htentry **entries;
    uint32_t *hashes;    /* the hash of each entry's text, to unlink it without hashing again */
    uint32_t count;
    uint32_t capacity;
    uint32_t trigger;    /* collect when count reaches it */
    uint32_t collections;
    uint64_t bytes;      /* text bytes of the temporaries made since the last collection */
    uint64_t bytetrigger; /* or when bytes reaches this */
} vltemps;

/* The interned text of the n bytes at text (null for n <= 0), a temporary
 * when it is new. */
const char *vltempstring(TRNMcontext *ctx, const char *text, int n);

/* A collection is due: the main procedure may run one now. */
static inline int vltemps_due(const TRNMmodel *m)
{
    const vltemps *t = (const vltemps *)m->temps;
    return t && t->count && (t->count >= t->trigger || t->bytes >= t->bytetrigger);
}

/* Gives back every temporary that no value of the run holds. Only between
 * two instructions of the main procedure of ctx's running model. */
void vltemps_collect(TRNMcontext *ctx);

/* Every temporary of the model becomes an ordinary string of the run. */
void vltemps_keepall(TRNMmodel *m);
static inline void vltemps_keepall_if(TRNMmodel *m)
{
    if (m && m->temps && ((vltemps *)m->temps)->count)
        vltemps_keepall(m);
}

/* The text, when it is a temporary of ctx's model, becomes ordinary. */
void vltemps_keep(TRNMcontext *ctx, const char *text);

/* Forgets the temporaries (the dictionary's reset gives their memory back)
 * and frees the bookkeeping; at every reset of the model. */
void vltemps_forget(TRNMmodel *m);

#endif
