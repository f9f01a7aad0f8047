/*
 * The "mem" driver: streams on blocks of memory. Three forms of argument:
 *   addr/size[/sizeaddr]  the caller's fixed block (never grows); at close
 *                         the length goes to the integer at sizeaddr;
 *   &pair[/min[/step]]    the caller's growable block, a {data, size} pair
 *                         of malloc'ed memory, handed back at close;
 *   name[/min[/step]]     a named block owned by the model: a word of the
 *                         model's dictionary (type word 0x7000) whose value
 *                         is the block record; the list word "!memblst"
 *                         chains the blocks so that they can be freed.
 * Growable blocks grow by whole steps or, with step 0, by doubling; a
 * written block is cut back to its length at close.
 *
 * The address forms reach any memory of the process: a run under
 * restrictions may use named blocks only.
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "vldrivers.h"
#include "vlpath.h"
#include "vltoken.h"

#define MEM_MAXSIZE 0x7fffffff
#define DEFAULT_STEP 4096

static const char k_badname[] = "name must be an identifier or address/size";
static const char k_noaddr[] = "base address is NULL or no size given";
static const char k_badsize[] = "invalid size or name";
static const char k_nomem[] = "out of memory";
static const char k_noctx[] = "named blocks require an execution context";
static const char k_notfound[] = "file not found or name already used";
static const char k_isopen[] = "file already open";
static const char k_listword[] = "!memblst";

static vlmodeldicofct g_dicofct;

void vlsetmemdico(vlmodeldicofct fn)
{
    g_dicofct = fn;
}

/* The {data, size} pair of the indirect form (and of every block record). */
typedef struct mempair {
    char *data;
    int32_t size;
} mempair;

static void explain(TRNMcontext *ctx, const char *text)
{
    vlsetioerrmsg(ctx, vlrttext(text));
}

/* ---- Numbers ------------------------------------------------------------- */

static int digit_value(char c, unsigned base)
{
    unsigned d;
    if (c >= '0' && c <= '9')
        d = (unsigned)(c - '0');
    else if (c >= 'a' && c <= 'f')
        d = (unsigned)(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        d = (unsigned)(c - 'A' + 10);
    else
        return -1;
    return d < base ? (int)d : -1;
}

/* Digits in base from *pp, at most max; the count of digits read, -1 when
 * the number is above max. */
static int read_digits(const char **pp, unsigned base, uint64_t max, uint64_t *v)
{
    uint64_t n = 0;
    int count = 0, d;
    for (; (d = digit_value(**pp, base)) >= 0; (*pp)++, count++) {
        if (n > (max - (unsigned)d) / base)
            return -1;
        n = n * base + (unsigned)d;
    }
    *v = n;
    return count;
}

/* A hexadecimal address of the process (full width), "0x" allowed; the
 * count of digits, -1 on overflow. */
static int read_hex(const char **pp, uintptr_t *v)
{
    const char *p = *pp;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2], 16) >= 0)
        p += 2;
    uint64_t a = 0;
    int n = read_digits(&p, 16, UINTPTR_MAX, &a);
    *v = (uintptr_t)a;
    *pp = p;
    return n;
}

/* An unsigned 32-bit integer: decimal, hexadecimal after 0x, octal after 0. */
static int read_uint(const char **pp, uint32_t *v)
{
    const char *p = *pp;
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2], 16) >= 0) {
        p += 2;
        base = 16;
    } else if (p[0] == '0') {
        base = 8;
    }
    uint64_t n = 0;
    int count = read_digits(&p, base, 0xffffffffu, &n);
    *v = (uint32_t)n;
    *pp = p;
    return count;
}

/* A size with an optional unit k or m; round: without a unit, up to a
 * multiple of 8. 1 read, 0 no digits, -1 invalid. */
static int read_size(const char **pp, int round, int32_t *out)
{
    uint32_t v;
    int n = read_uint(pp, &v);
    if (n <= 0)
        return n;
    uint64_t size = v;
    char u = **pp;
    if (u == 'k' || u == 'K') {
        if (v >= 0x3fffff)
            return -1;
        size = (uint64_t)v * 1024;
        (*pp)++;
    } else if (u == 'm' || u == 'M') {
        if (v >= 0xfff)
            return -1;
        size = (uint64_t)v * 1048576;
        (*pp)++;
    } else if (round) {
        size = (size + 7) & ~(uint64_t)7;
    }
    if (size > MEM_MAXSIZE)
        return -1;
    *out = (int32_t)size;
    return 1;
}

/* "[/min[/step]]" at the end of an argument. 0, or -1 invalid. */
static int read_min_step(const char *p, int32_t *min, int32_t *step)
{
    *min = 0;
    *step = DEFAULT_STEP;
    int32_t *slot[2] = {min, step};
    for (int i = 0; i < 2 && *p; i++) {
        if (p[0] != '/' || digit_value(p[1], 10) < 0)
            return -1;
        p++;
        if (read_size(&p, 1, slot[i]) <= 0)
            return -1;
    }
    return *p ? -1 : 0;
}

/* ---- The model's dictionary and memory ------------------------------------ */

static TRNMmodel *ctx_model(TRNMcontext *ctx)
{
    const vlstreamhost *h = vlgetstreamhost();
    return (ctx && h && h->ctxmodel) ? h->ctxmodel(ctx) : nullptr;
}

static dico *model_dico(TRNMcontext *ctx, TRNMmodel **model)
{
    const vlstreamhost *h = vlgetstreamhost();
    TRNMmodel *m = ctx_model(ctx);
    *model = m;
    if (!m || !g_dicofct || !h->alloc)
        return nullptr;
    return g_dicofct(m);
}

static void model_recycle(TRNMmodel *m, void *p, int size)
{
    const vlstreamhost *h = vlgetstreamhost();
    if (h && h->recycle)
        h->recycle(m, p, size);
}

/* The list word; create: made (at level 1 or above) when absent. */
static htentry *list_word(dico *d, int create)
{
    htentry *e = vlfindword(d, k_listword, create ? 1 : VLLEV_LOOKUP);
    if (e && create && e->level < 1)
        e = vlduphtentry(d, e, 1);
    return e;
}

static vlmemblk *block_of(const htentry *e)
{
    return (vlmemblk *)e->value;
}

/* The link that leads to e in the list, or null when e is not listed. */
static htentry **find_in_list(htentry *list, const htentry *e)
{
    htentry **pp = (htentry **)&list->value;
    while (*pp && *pp != e)
        pp = (htentry **)&block_of(*pp)->link;
    return *pp ? pp : nullptr;
}

/* The named block's word, when the name is one of the listed blocks. */
static htentry *find_block(dico *d, const char *name, int len)
{
    htentry *e = vlfindstring(d, name, len, VLLEV_LOOKUP);
    if (!e || e->type != VLMEMBLK_TYPE)
        return nullptr;
    htentry *list = list_word(d, 0);
    return (list && find_in_list(list, e)) ? e : nullptr;
}

/* ---- Resizing --------------------------------------------------------------- */

static int resize(vlmemblk *b, int32_t size)
{
    char *p = (char *)realloc(b->data, (size_t)size);
    if (!p && size > 0)
        return -1;
    b->data = p;
    b->size = size;
    return 0;
}

static int grow_to_min(TRNMcontext *ctx, vlmemblk *b, int mode, int32_t min)
{
    if (!(mode & VLF_WRITE) || b->size >= min)
        return 0;
    if (resize(b, min) == 0)
        return 0;
    explain(ctx, k_nomem);
    return -1;
}

/* ---- Open ---------------------------------------------------------------------- */

static int raw_refused(TRNMcontext *ctx)
{
    if (!vlrestrictions || !ctx)
        return 0;
    vlexplain_errno(ctx, EACCES);
    return 1;
}

static vlmemblk *new_record(TRNMcontext *ctx)
{
    return (vlmemblk *)vlstreamalloc(ctx, (int)sizeof(vlmemblk));
}

static void *open_address(TRNMcontext *ctx, int mode, const char *a)
{
    if (raw_refused(ctx))
        return nullptr;
    const char *p = a;
    uintptr_t addr = 0, sizeaddr = 0;
    int32_t size = 0;
    if (read_hex(&p, &addr) <= 0 || addr == 0 || *p != '/') {
        explain(ctx, k_noaddr);
        return nullptr;
    }
    p++;
    int r = read_size(&p, 0, &size);
    if (r <= 0) {
        explain(ctx, r == 0 ? k_noaddr : k_badsize);
        return nullptr;
    }
    if (*p == '/') {
        p += p[1] == '&' ? 2 : 1;
        if (read_hex(&p, &sizeaddr) <= 0 || sizeaddr == 0 || *p) {
            explain(ctx, k_badsize);
            return nullptr;
        }
    } else if (*p) {
        explain(ctx, k_badsize);
        return nullptr;
    }
    vlmemblk *b = new_record(ctx);
    b->data = (char *)(uintptr_t)addr;
    b->sizeaddr = (int32_t *)(uintptr_t)sizeaddr;
    b->size = size;
    int32_t given = b->sizeaddr ? *b->sizeaddr : -1;
    if (!(mode & VLF_WRITE) && given >= 0 && given < size)
        b->size = given;
    if ((mode & VLF_WRITE) && (mode & VLF_APPEND) && given >= 0 && given < size)
        b->position = given;
    return b;
}

static void *open_indirect(TRNMcontext *ctx, int mode, const char *a)
{
    if (raw_refused(ctx))
        return nullptr;
    const char *p = a + 1;
    uintptr_t addr = 0;
    if (read_hex(&p, &addr) <= 0 || addr == 0) {
        explain(ctx, k_noaddr);
        return nullptr;
    }
    int32_t min, step;
    if (read_min_step(p, &min, &step)) {
        explain(ctx, k_badsize);
        return nullptr;
    }
    mempair *pair = (mempair *)(uintptr_t)addr;
    vlmemblk *b = new_record(ctx);
    b->data = pair->data;
    b->size = pair->size > 0 ? pair->size : 0;
    b->link = pair;
    b->step = step;
    if (grow_to_min(ctx, b, mode, min)) {
        vlstreamfree(ctx, b, (int)sizeof(vlmemblk));
        return nullptr;
    }
    if ((mode & VLF_WRITE) && (mode & VLF_APPEND))
        b->position = pair->size > 0 ? pair->size : 0;
    return b;
}

/* A new named block on the word e (a word without a type). */
static vlmemblk *create_block(TRNMmodel *m, dico *d, htentry *e, htentry *list)
{
    if (e->level < 1)
        e = vlduphtentry(d, e, 1);
    vlmemblk *b = (vlmemblk *)vlgetstreamhost()->alloc(m, (int)sizeof(vlmemblk));
    b->word = e;
    b->link = (void *)list->value;
    e->value = (intptr_t)b;
    e->type = VLMEMBLK_TYPE;
    list->type = VLMEMLIST_TYPE;
    list->value = (intptr_t)e;
    return b;
}

static void *open_named(TRNMcontext *ctx, int mode, const char *a)
{
    TRNMmodel *m;
    dico *d = model_dico(ctx, &m);
    if (!d) {
        explain(ctx, k_noctx);
        return nullptr;
    }
    const char *slash = strchr(a, '/');
    int len = slash ? (int)(slash - a) : (int)strlen(a);
    int32_t min, step;
    if (read_min_step(a + len, &min, &step)) {
        explain(ctx, k_badsize);
        return nullptr;
    }
    int writing = (mode & VLF_WRITE) != 0;
    htentry *e = find_block(d, a, len);
    if (!e && writing) {
        e = vlfindstring(d, a, len, 1);
        if (e->type != 0)
            e = nullptr;
    }
    if (!e) {
        explain(ctx, k_notfound);
        return nullptr;
    }
    htentry *list = list_word(d, 1);
    vlmemblk *b;
    if (e->type == VLMEMBLK_TYPE) {
        b = block_of(e);
        if (b->position != -1) {
            explain(ctx, k_isopen);
            return nullptr;
        }
        b->position = (writing && (mode & VLF_APPEND)) ? b->size : 0;
    } else {
        b = create_block(m, d, e, list);
    }
    if (grow_to_min(ctx, b, mode, min)) {
        b->position = -1;
        return nullptr;
    }
    b->step = step;
    return b;
}

/* A run of 4 up to as many hexadecimal digits as an address has, '/' and a
 * decimal digit. */
#define ADDR_DIGITS ((int)(2 * sizeof(void *)))
static int hex_address_form(const char *a)
{
    int n = 0;
    while (n <= ADDR_DIGITS && digit_value(a[n], 16) >= 0)
        n++;
    return n >= 4 && n <= ADDR_DIGITS && a[n] == '/' && digit_value(a[n + 1], 10) >= 0;
}

void *mem_driver_open(TRNMcontext *ctx, int *mode, const char *arg, int *)
{
    const char *a = arg ? arg : "";
    int indirect = a[0] == '&' && digit_value(a[1], 16) >= 0;
    if (!indirect && !(VLCTYPE(a[0]) & VLC_ALNUM)) {
        explain(ctx, k_badname);
        return nullptr;
    }
    if (indirect)
        return open_indirect(ctx, *mode, a);
    if (digit_value(a[0], 10) >= 0 || hex_address_form(a))
        return open_address(ctx, *mode, a);
    return open_named(ctx, *mode, a);
}

/* ---- Transfers --------------------------------------------------------------------- */

static int32_t room_of(const vlmemblk *b)
{
    return b->position < b->size ? b->size - b->position : 0;
}

int mem_read(TRNMcontext *, void *handle, char *buf, int size)
{
    vlmemblk *b = (vlmemblk *)handle;
    int32_t n = room_of(b);
    if (n > size)
        n = size;
    if (n <= 0)
        return 0;
    memcpy(buf, b->data + b->position, (size_t)n);
    b->position += n;
    return n;
}

int mem_skip(TRNMcontext *, void *handle, int count)
{
    vlmemblk *b = (vlmemblk *)handle;
    int32_t n = room_of(b);
    if (count > 0)
        b->position += count < n ? count : n;
    return 0;
}

/* Copy what fits (at most count bytes) at the position. */
static int32_t put(vlmemblk *b, const char *bytes, int count)
{
    int32_t n = room_of(b);
    if (n > count)
        n = count;
    if (n > 0) {
        memcpy(b->data + b->position, bytes, (size_t)n);
        b->position += n;
    }
    return n;
}

/* The size a growable block needs to hold need bytes. */
static int64_t grown_size(const vlmemblk *b, int64_t need, int count)
{
    int64_t s;
    if (b->step > 0) {
        s = (need + b->step - 1) / b->step * b->step;
    } else if (b->size == 0) {
        s = ((int64_t)count + 7) & ~(int64_t)7;
    } else {
        s = ((int64_t)b->size + 7) & ~(int64_t)7;
        while (s < need && s < MEM_MAXSIZE)
            s *= 2;
    }
    return s > MEM_MAXSIZE ? MEM_MAXSIZE : s;
}

int mem_write(TRNMcontext *ctx, void *handle, char *bytes, int count)
{
    vlmemblk *b = (vlmemblk *)handle;
    if (count <= 0)
        return 1;
    if (count <= room_of(b)) {
        put(b, bytes, count);
        return count;
    }
    if (!b->word && !b->link) {
        put(b, bytes, count);
        return 0;
    }
    int64_t need = (int64_t)(b->position > 0 ? b->position : 0) + count;
    int64_t s = grown_size(b, need, count);
    if (need > MEM_MAXSIZE || resize(b, (int32_t)s) != 0 || s < need) {
        explain(ctx, k_nomem);
        put(b, bytes, count);
        return 0;
    }
    put(b, bytes, count);
    return count;
}

/* ---- Close and delete ------------------------------------------------------------------ */

static void free_pair(mempair *pair)
{
    free(pair->data);
    pair->data = nullptr;
    pair->size = 0;
}

/* Take a named block out of the model: unlink, free, clear its word. */
static void drop_block(TRNMmodel *m, htentry *list, htentry *e)
{
    htentry **pp = find_in_list(list, e);
    vlmemblk *b = block_of(e);
    if (pp)
        *pp = (htentry *)b->link;
    free(b->data);
    model_recycle(m, b, (int)sizeof(vlmemblk));
    e->type = 0;
    e->value = 0;
}

int mem_close(TRNMcontext *ctx, void *handle, int mode)
{
    vlmemblk *b = (vlmemblk *)handle;
    if (!b->word && !b->link) {
        if (b->sizeaddr)
            *b->sizeaddr = b->position;
        vlstreamfree(ctx, b, (int)sizeof(vlmemblk));
        return 0;
    }
    if ((mode & VLF_WRITE) && b->position >= 0 && b->position < b->size) {
        if (b->position == 0) {
            free(b->data);
            b->data = nullptr;
            b->size = 0;
        } else if (resize(b, b->position) != 0) {
            b->size = b->position; /* keep the larger area; only the length shrinks */
        }
    }
    if (b->word) {
        b->position = -1;
        TRNMmodel *m;
        dico *d = model_dico(ctx, &m);
        htentry *list = d ? list_word(d, 0) : nullptr;
        if ((mode & VLF_DELETE) && list)
            drop_block(m, list, b->word);
        return 0;
    }
    mempair *pair = (mempair *)b->link;
    if (mode & VLF_DELETE) {
        free(b->data);
        pair->data = nullptr;
        pair->size = 0;
    } else {
        pair->data = b->data;
        pair->size = b->size;
    }
    vlstreamfree(ctx, b, (int)sizeof(vlmemblk));
    return 0;
}

int mem_delete(TRNMcontext *ctx, const char *arg)
{
    const char *a = arg ? arg : "";
    if (a[0] == '&') {
        const char *p = a + 1;
        uintptr_t addr = 0;
        if ((vlrestrictions && ctx) || read_hex(&p, &addr) <= 0 || addr == 0)
            return 1;
        free_pair((mempair *)(uintptr_t)addr);
        return 0;
    }
    if (!(VLCTYPE(a[0]) & VLC_ALPHA))
        return 1;
    TRNMmodel *m;
    dico *d = model_dico(ctx, &m);
    if (!d)
        return 1;
    const char *slash = strchr(a, '/');
    htentry *e = find_block(d, a, slash ? (int)(slash - a) : (int)strlen(a));
    if (!e)
        return 1;
    if (block_of(e)->position != -1)
        return 4;
    drop_block(m, list_word(d, 0), e);
    return 0;
}

int TRNMfreememblk(void *pair)
{
    if (!pair)
        return 1;
    free_pair((mempair *)pair);
    return 0;
}

void freememblocks(TRNMcontext *ctx)
{
    TRNMmodel *m;
    dico *d = model_dico(ctx, &m);
    htentry *list = d ? list_word(d, 0) : nullptr;
    for (htentry *e = list ? (htentry *)list->value : nullptr; e;) {
        vlmemblk *b = block_of(e);
        free(b->data);
        b->data = nullptr;
        b->size = 0;
        e = (htentry *)b->link;
    }
}

/* ---- Operation table --------------------------------------------------------------------- */

vliodriver vldrv_mem_ops[] = {
    {VLDRV_OPEN, (void *)mem_driver_open},
    {VLDRV_CLOSE, (void *)mem_close},
    {VLDRV_READ, (void *)mem_read},
    {VLDRV_WRITE, (void *)mem_write},
    {VLDRV_SKIP, (void *)mem_skip},
    {VLDRV_DELETE, (void *)mem_delete},
    {VLDRV_SYNTAX, (void *)"addr/size[/&actualsize]|name[/minsize[/incstep]]"},
    {0, nullptr}};
