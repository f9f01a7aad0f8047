/*
 * The model record of a load: created in its own memory with the content
 * block of the memory image and entered in the model list at once (so that
 * it has a number), named when the text block is known, and freed again
 * when the load fails. Naming a model like a loaded idle model replaces
 * that model: it is unloaded and the new model takes over its number.
 */
#include <stdio.h>
#include <string.h>

#include "vlloader.h"
#include "vlmodel.h"
#include "vlstate.h"

TRNMmodel *allocmodel(uint32_t size, void **content)
{
    TRNMmodel *m = vlnewmodelrec();
    if (!m)
        return nullptr;
    *content = size ? vlallocmem(&m->own, (size + 7u) & ~7u, 1) : nullptr;
    m->name = "";
    vl_dblock();
    vllinkmodel(m);
    vl_dbunlock();
    return m;
}

void freemodel(TRNMmodel *m)
{
    if (!m)
        return;
    vl_dblock();
    vlunlinkmodel(m);
    vl_dbunlock();
    vlfreemodelrec(m);
}

/* The loaded model other than self with this name, or null. */
static TRNMmodel *find_named(const TRNMmodel *self, const char *name)
{
    for (TRNMmodel *o = TRNMgetnextmod(nullptr); o; o = TRNMgetnextmod(o))
        if (o != self && o->name && strcmp(o->name, name) == 0)
            return o;
    return nullptr;
}

/* "model_" and the lowest hexadecimal number from the model's own up that
 * no other loaded model carries. */
static void unique_name(const TRNMmodel *m, char *buf, int size)
{
    for (uint32_t n = (uint32_t)m->number;; n++) {
        snprintf(buf, (size_t)size, "model_%x", n);
        if (!find_named(m, buf))
            return;
    }
}

/* Unload the idle model old and give its number to m. */
static int replace_model(TRNMcontext *ctx, TRNMmodel *m, TRNMmodel *old)
{
    int number = old->number;
    if (old->running || vlunloadmod(ctx, old) != 0)
        return 1;
    vlunlinkmodel(m);
    vllinkmodelas(m, number);
    return 0;
}

int namemodel(TRNMcontext *ctx, TRNMmodel *m, const char *name)
{
    char buf[32];
    vl_dblock();
    int r = 0;
    if (strcmp(name, "*") == 0) {
        unique_name(m, buf, (int)sizeof buf);
        name = buf;
    } else {
        TRNMmodel *old = find_named(m, name);
        if (old)
            r = replace_model(ctx, m, old);
    }
    if (r == 0) {
        const char *s = *name ? vlfindword(&m->dict, name, 0)->name : nullptr;
        m->name = s ? s : "";
    }
    vl_dbunlock();
    return r;
}
