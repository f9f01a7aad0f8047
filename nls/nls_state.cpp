/*
 * The text library's process-wide state and its life cycle: the lock made
 * when the library is loaded, the use count that TNLSinit and TNLSfinish
 * move, start-up (encoding table, thread slot, system code page, language)
 * and the full finish. Also the per-thread result buffer in which every
 * text the library hands out is built.
 *
 * Each result buffer is kept on a list besides its thread slot, so that the
 * last finish can free the buffers of threads that are still running: once
 * the slot is released their exit hooks no longer run.
 */
#include "nls_internal.h"
#include "plat_codepage.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

nlsstate nls_state;
plat_lock nls_lock;
plat_tls nls_slot = PLAT_TLS_NONE;

#define NLS_BUF_INITIAL 256

/* A result buffer and its place on the list of all buffers; the list is
 * guarded by nls_lock. */
typedef struct nlsbufrec {
    nlsbuf buf;
    struct nlsbufrec *next, *prev;
} nlsbufrec;

static nlsbufrec *nls_buffers;

PLAT_ON_LOAD(nls_on_load) { plat_lock_init(&nls_lock); }
PLAT_ON_UNLOAD(nls_on_unload) { plat_lock_destroy(&nls_lock); }

static void unlink_buffer(nlsbufrec *rec)
{
    if (rec->prev)
        rec->prev->next = rec->next;
    else
        nls_buffers = rec->next;
    if (rec->next)
        rec->next->prev = rec->prev;
}

static void free_buffer(nlsbufrec *rec)
{
    if (rec->buf.size > 0)
        free(rec->buf.data);
    free(rec);
}

/* Exit hook of the thread slot: frees the ending thread's buffer, unless a
 * last finish running at the same time has freed it already. */
static void nls_thread_exit(void *value)
{
    nlsbufrec *rec = (nlsbufrec *)value, *r;
    plat_lock_enter(&nls_lock);
    for (r = nls_buffers; r && r != rec; r = r->next) {
    }
    if (r)
        unlink_buffer(rec);
    plat_lock_leave(&nls_lock);
    if (r)
        free_buffer(rec);
}

nlsbuf *nls_getbuf(void)
{
    plat_tls slot = __atomic_load_n(&nls_slot, __ATOMIC_ACQUIRE);
    if (slot == PLAT_TLS_NONE)
        return NULL;
    nlsbufrec *rec = (nlsbufrec *)plat_tls_get(slot);
    if (rec)
        return &rec->buf;
    rec = (nlsbufrec *)calloc(1, sizeof *rec);
    if (!rec)
        return NULL;
    rec->buf.data = (char *)malloc(NLS_BUF_INITIAL);
    if (!rec->buf.data || plat_tls_set(slot, rec) != 0) {
        free(rec->buf.data);
        free(rec);
        return NULL;
    }
    rec->buf.size = NLS_BUF_INITIAL;
    plat_lock_enter(&nls_lock);
    rec->next = nls_buffers;
    if (nls_buffers)
        nls_buffers->prev = rec;
    nls_buffers = rec;
    plat_lock_leave(&nls_lock);
    return &rec->buf;
}

int nls_buffer_count(void)
{
    int n = 0;
    plat_lock_enter(&nls_lock);
    for (nlsbufrec *r = nls_buffers; r; r = r->next)
        n++;
    plat_lock_leave(&nls_lock);
    return n;
}

int nls_growbuf(nlsbuf *buf)
{
    if (buf->size <= 0 || buf->size > 0x3FFFFFFF)
        return -1;
    char *data = (char *)realloc(buf->data, (size_t)buf->size * 2);
    if (!data)
        return -1;
    buf->data = data;
    buf->size *= 2;
    return 0;
}

void nls_locale_language(char code[NLS_LANG_SIZE])
{
    char name[256];
    memset(code, 0, NLS_LANG_SIZE);
    if (plat_user_language(name, sizeof name) <= 0 &&
        plat_system_language(name, sizeof name) <= 0) {
        code[0] = 'e';
        code[1] = 'n';
        return;
    }
    for (int i = 0; i < NLS_LANG_SIZE; i++) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c < 'a' || c > 'z')
            break;
        code[i] = c;
    }
}

/* The encoding of the system code page, US-ASCII when it cannot be used. */
static int system_encoding(void)
{
    char name[32];
    snprintf(name, sizeof name, "CP%u", plat_locale_codepage());
    int id = nls_getencid_locked(name);
    return id >= 0 ? id : TNLS_ENC_ASCII;
}

static int startup(void)
{
    memset(&nls_state, 0, sizeof nls_state);
    nls_state.enctab = (nlsenc **)calloc(16, sizeof(nlsenc *));
    if (!nls_state.enctab)
        return 1;
    for (int i = 0; i < NLS_BUILTIN_COUNT; i++)
        nls_state.enctab[i] = &nls_builtin[i];
    nls_state.enccount = NLS_BUILTIN_COUNT;
    nls_state.enccap = 16;
    __atomic_store_n(&nls_slot, plat_tls_alloc(nls_thread_exit), __ATOMIC_RELEASE);
    nls_state.usecount = 1;
    nls_state.special[5] = TNLS_ENC_UTF32LE;
    nls_state.special[4] = TNLS_ENC_UTF16LE;
    nls_state.special[2] = TNLS_ENC_UTF16LE;
    int sys = system_encoding();
    nls_state.special[1] = sys;
    nls_state.special[3] = sys;
    nls_locale_language(nls_state.lang);
    return 0;
}

/* Frees every result buffer: the caller's, and those of threads that are
 * still running, whose exit hooks will no longer see them. */
static void free_all_buffers(void)
{
    if (nls_slot != PLAT_TLS_NONE)
        plat_tls_set(nls_slot, NULL);
    while (nls_buffers) {
        nlsbufrec *rec = nls_buffers;
        unlink_buffer(rec);
        free_buffer(rec);
    }
}

static void finish(void)
{
    free_all_buffers();
    plat_tls_free(nls_slot);
    __atomic_store_n(&nls_slot, PLAT_TLS_NONE, __ATOMIC_RELEASE);
    for (int i = NLS_BUILTIN_COUNT; i < nls_state.enccount; i++) {
        nlsenc *e = nls_state.enctab[i];
        if (!e)
            continue;
        if (e->state)
            nls_cp_free(e->state);
        free(e);
    }
    free(nls_state.enctab);
    free(nls_state.localedir);
    memset(&nls_state, 0, sizeof nls_state);
}

int nls_beginuse(void)
{
    int rc = 0;
    plat_lock_enter(&nls_lock);
    if (nls_state.usecount > 0)
        nls_state.usecount++;
    else
        rc = startup();
    plat_lock_leave(&nls_lock);
    return rc;
}

void nls_enduse(void)
{
    plat_lock_enter(&nls_lock);
    if (nls_state.usecount-- == 1)
        finish();
    plat_lock_leave(&nls_lock);
}

TNLS_API int TNLSinit(void) { return nls_beginuse(); }

TNLS_API void TNLSfinish(void) { nls_enduse(); }
