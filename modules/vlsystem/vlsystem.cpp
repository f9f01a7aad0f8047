/*
 * The stand-in of the module vlsystem (README.md): the type `text`, a
 * reference-counted byte string with a zero byte after its last byte, and
 * the table through which other modules read and resize texts.
 */
#include <stdlib.h>
#include <string.h>

#include "trnm_ni.h"

#define VLSYSTEM_VERSION TRNM_MKVER(1, 15, 0)

struct vltext {
    int refcount;
    int length;
    int capacity; /* bytes at data, the zero byte included */
    char *data;
};

static char empty_text[1];

static void *text_create(TRNMcontext *, void *, void *ref, int)
{
    if (ref) {
        ((vltext *)ref)->refcount++;
        return ref;
    }
    vltext *t = (vltext *)calloc(1, sizeof(vltext));
    if (t)
        t->refcount = 1;
    return t;
}

static void text_delete(TRNMcontext *, void *, void *obj, int)
{
    vltext *t = (vltext *)obj;
    if (!t || --t->refcount > 0)
        return;
    free(t->data);
    free(t);
}

static const char *text_chars(const vltext *t)
{
    return t && t->data ? t->data : empty_text;
}

/* Makes room for n bytes and the zero byte: the buffer, or null. */
static char *text_setlength(vltext *t, int n)
{
    if (!t || n < 0)
        return nullptr;
    if (n + 1 > t->capacity) {
        int cap = t->capacity > 0 ? t->capacity : 16;
        while (cap < n + 1)
            cap = cap > (1 << 29) ? n + 1 : cap * 2;
        char *d = (char *)realloc(t->data, (size_t)cap);
        if (!d)
            return nullptr;
        t->data = d;
        t->capacity = cap;
    }
    t->length = n;
    t->data[n] = '\0';
    return t->data;
}

static int text_tostr(TRNMcontext *, void *, void *obj, char *buf, int size, int)
{
    const vltext *t = (const vltext *)obj;
    int n = t ? t->length : 0;
    if (buf && size > 0) {
        int k = n < size - 1 ? n : size - 1;
        memcpy(buf, text_chars(t), (size_t)k);
        buf[k] = '\0';
    }
    return n;
}

static int text_fromstr(TRNMcontext *, void *, void *obj, const char *text, int, void *)
{
    int n = text ? (int)strlen(text) : 0;
    char *d = text_setlength((vltext *)obj, n);
    if (!d)
        return 1;
    memcpy(d, text ? text : "", (size_t)n);
    return 0;
}

static int text_copy(TRNMcontext *, void *, void *target, void *source, int)
{
    const vltext *s = (const vltext *)source;
    int n = s ? s->length : 0;
    char *d = text_setlength((vltext *)target, n);
    if (!d)
        return 1;
    memmove(d, text_chars(s), (size_t)n);
    return 0;
}

/* ---- The table for other modules */

static int tab_length(TRNMcontext *, void *, vltext *t) { return t ? t->length : 0; }
static const char *tab_chars(TRNMcontext *, void *, vltext *t) { return text_chars(t); }
static char *tab_setlength(TRNMcontext *, void *, vltext *t, int n) { return text_setlength(t, n); }

static void *srvtab[] = {nullptr, nullptr, nullptr, (void *)tab_length, (void *)tab_chars,
                         (void *)tab_setlength};

/* The per-model context carries nothing: a non-null word so that the
 * runtime lists the module as in use. */
static void *vlsystem_reset(TRNMcontext *, void *libctx, int)
{
    return libctx ? nullptr : (void *)srvtab;
}

static int vlsystem_chkver(int version)
{
    return version < TRNM_MKVER(1, 0, 0) || version > VLSYSTEM_VERSION ? 1 : 0;
}

static TRNMdsotyp types[] = {
    {"text", 1, TRNM_DTYP_PNCTX | TRNM_DTYP_RFCNT, text_create, text_delete, text_tostr,
     text_fromstr, text_copy, nullptr},
};

static TRNMdsoserv services[] = {
    {TRNM_SRV_RESET, (void *)vlsystem_reset},
    {TRNM_SRV_VERCHECK, (void *)vlsystem_chkver},
    {TRNM_SRV_MODTABLE, (void *)srvtab},
};

static TRNMdsointer interf = {0, nullptr, 0, nullptr, 1, types,
                              (int32_t)(sizeof services / sizeof services[0]), services};

DSO_INIT vlsystem_init(TRNMnifct, int *interver, int *libver, TRNMdsointer **out)
{
    *interver = TRNM_NIVERS;
    *libver = VLSYSTEM_VERSION;
    *out = &interf;
    return 0;
}
