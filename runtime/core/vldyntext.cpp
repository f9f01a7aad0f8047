/*
 * The per-thread growing text buffer. A thread's slot holds null or one
 * block: a 32-bit capacity word (block size minus 4) followed by the text
 * area. Block sizes are multiples of 2048 bytes. A thread that ends frees
 * its block through the slot's exit hook.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "plat.h"
#include "vldyntext.h"
#include "vlmsg.h"
#include "vlstate.h"

#define DYN_STEP 2048

static plat_tls dyn_slot = PLAT_TLS_NONE;

static void free_block(void *block)
{
    free(block);
}

int vlinitdyntext(void)
{
    vl_dblock();
    if (dyn_slot == PLAT_TLS_NONE)
        dyn_slot = plat_tls_alloc(free_block);
    int ok = dyn_slot != PLAT_TLS_NONE;
    vl_dbunlock();
    return ok ? 0 : -1;
}

void vlfinishdyntext(void)
{
    vl_dblock();
    if (dyn_slot != PLAT_TLS_NONE) {
        free(plat_tls_get(dyn_slot));
        plat_tls_set(dyn_slot, nullptr);
        plat_tls_free(dyn_slot);
        dyn_slot = PLAT_TLS_NONE;
    }
    vl_dbunlock();
}

static char *text_area(void *block)
{
    return (char *)block + 4;
}

static int32_t capacity_of(void *block)
{
    int32_t cap;
    memcpy(&cap, block, 4);
    return cap;
}

/* The bytes of the caller's text that the block can take. */
static size_t keep_size(int size, void *block)
{
    if (size <= 0)
        return 0;
    int32_t room = capacity_of(block) - 1;
    return (size_t)(size < room ? size : room);
}

int vlgetdyntext(int need, char **text, int *size)
{
    if (dyn_slot == PLAT_TLS_NONE && vlinitdyntext() != 0) {
        vlerror(nullptr, VLE_NOMEM);
        abort();
    }
    void *block = plat_tls_get(dyn_slot);
    if (block && need < capacity_of(block) - 1) {
        /* memmove: the caller's text may already be this very area. */
        size_t keep = keep_size(*size, block);
        if (keep && *text != text_area(block))
            memmove(text_area(block), *text, keep);
    } else {
        int elsewhere = !block || *text != text_area(block);
        if (need < 0)
            need = 0;
        size_t bytes = ((size_t)need + 8 + DYN_STEP - 1) / DYN_STEP * DYN_STEP;
        void *grown = realloc(block, bytes);
        if (!grown || plat_tls_set(dyn_slot, grown) != 0) {
            vlerror(nullptr, VLE_NOMEM); /* fatal: does not return */
            abort();
        }
        int32_t cap = (int32_t)(bytes - 4);
        memcpy(grown, &cap, 4);
        block = grown;
        size_t keep = keep_size(*size, block);
        if (elsewhere && keep)
            memcpy(text_area(block), *text, keep);
    }
    *text = text_area(block);
    *size = capacity_of(block) - 1;
    return *size;
}

void vlresetdyntext(void)
{
    if (dyn_slot == PLAT_TLS_NONE)
        return;
    free(plat_tls_get(dyn_slot));
    plat_tls_set(dyn_slot, nullptr);
}
