/*
 * Whether an address lies in memory the process has mapped, for the checks
 * of references a compiled model hands over (vlrefcheck.h). The mappings
 * are read from /proc/self/maps into a sorted table; an address found in
 * none of them reads the table again (the process may have mapped more
 * since) before it is refused. Lookups read the current table without a
 * lock: a new table replaces the old one whole, and old tables are kept
 * (a few kilobytes, replaced only when a reference was not found and the
 * mappings changed since), so a reader never sees one being freed.
 */
#include "vlrefcheck.h"

#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <mutex>

#include "vlarray.h"
#include "vllinexp.h"
#include "vltypes.h"

namespace {

struct span {
    uintptr_t lo, hi;
    int flags; /* 1 readable, 3 readable and writable */
};

/* The mappings, and the static data of the program and of every library
 * it has loaded (their writable segments, zero-initialised part included),
 * which holds no cell of a model: the locks, lists and tables of the C
 * library, the runtime and the modules. */
struct maptable {
    /* the table this one replaced: readers may still hold it, so it is
     * kept (and stays reachable) for the life of the process */
    maptable *older;
    int n;
    int nstatic;
    span *statics; /* after the spans, in address order */
    span spans[1];
};

maptable *current;
std::mutex reload_lock;
/* Set when a library was loaded or unloaded since the table was read. */
int stale;

/* One hexadecimal number at *p, which moves past it. */
uintptr_t hex(const char **p, const char *end)
{
    uintptr_t v = 0;
    for (; *p < end; (*p)++) {
        char c = **p;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            break;
        v = v * 16 + (uintptr_t)d;
    }
    return v;
}

/* The whole text of /proc/self/maps, null when it cannot be read. */
char *read_maps(size_t *len)
{
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    size_t cap = 16384, n = 0;
    char *buf = (char *)malloc(cap);
    for (;;) {
        if (!buf)
            break;
        if (n == cap) {
            char *more = (char *)realloc(buf, cap * 2);
            if (!more) {
                free(buf);
                buf = nullptr;
                break;
            }
            buf = more;
            cap *= 2;
        }
        ssize_t r = read(fd, buf + n, cap - n);
        if (r < 0) {
            free(buf);
            buf = nullptr;
            break;
        }
        if (r == 0)
            break;
        n += (size_t)r;
    }
    close(fd);
    *len = n;
    return buf;
}

/* The writable load segments of the loaded objects, as the dynamic
 * linker knows them: their memory size covers the zero-initialised data,
 * which the mappings list as unnamed memory like any heap block. */
struct statics {
    span *v;
    int n, cap;
};

int add_static(struct dl_phdr_info *info, size_t, void *data)
{
    statics *st = (statics *)data;
    for (int k = 0; k < info->dlpi_phnum; k++) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[k];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_W) || ph.p_memsz == 0)
            continue;
        if (st->n == st->cap) {
            int cap = st->cap ? st->cap * 2 : 32;
            span *more = (span *)realloc(st->v, sizeof(span) * (size_t)cap);
            if (!more)
                return 1;
            st->v = more;
            st->cap = cap;
        }
        uintptr_t lo = (uintptr_t)(info->dlpi_addr + ph.p_vaddr);
        uintptr_t hi = lo + (uintptr_t)ph.p_memsz;
        /* whole pages: the rest of the last one belongs to the segment */
        st->v[st->n++] = {lo & ~(uintptr_t)0xFFF, (hi + 0xFFF) & ~(uintptr_t)0xFFF, 0};
    }
    return 0;
}

int by_lo(const void *a, const void *b)
{
    uintptr_t x = ((const span *)a)->lo, y = ((const span *)b)->lo;
    return x < y ? -1 : x > y;
}

/* The table of readable mappings ("lo-hi r..."), in address order as the
 * kernel lists them, with the static data spans behind them. */
maptable *load_table()
{
    size_t len = 0;
    char *text = read_maps(&len);
    if (!text)
        return nullptr;
    statics st = {nullptr, 0, 0};
    dl_iterate_phdr(add_static, &st);
    if (st.n > 1)
        qsort(st.v, (size_t)st.n, sizeof(span), by_lo);
    int lines = 1;
    for (size_t i = 0; i < len; i++)
        lines += text[i] == '\n';
    maptable *t =
        (maptable *)malloc(sizeof(maptable) + sizeof(span) * ((size_t)lines + (size_t)st.n));
    if (!t) {
        free(st.v);
        free(text);
        return nullptr;
    }
    t->older = nullptr;
    t->n = 0;
    t->nstatic = st.n;
    const char *p = text, *end = text + len;
    while (p < end) {
        const char *eol = (const char *)memchr(p, '\n', (size_t)(end - p));
        if (!eol)
            eol = end;
        uintptr_t lo = hex(&p, eol);
        if (p < eol && *p == '-') {
            p++;
            uintptr_t hi = hex(&p, eol);
            if (p + 2 < eol && p[1] == 'r' && hi > lo)
                t->spans[t->n++] = {lo, hi, p[2] == 'w' ? 3 : 1};
        }
        p = eol + 1;
    }
    free(text);
    t->statics = t->spans + t->n;
    if (st.n)
        memcpy(t->statics, st.v, sizeof(span) * (size_t)st.n);
    free(st.v);
    return t;
}

/* 1 when a lies in the static data of a loaded object. */
int in_statics(const maptable *t, uintptr_t a)
{
    int lo = 0, hi = t->nstatic - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        if (a < t->statics[mid].lo)
            hi = mid - 1;
        else if (a >= t->statics[mid].hi)
            lo = mid + 1;
        else
            return 1;
    }
    return 0;
}

/* The span of the last hit: consecutive checks mostly land in the same
 * mapping (one memory manager's block), so it is tried before the search. */
int last_hit = 0;

/* The flags of the span holding a, 0 when none does. */
int in_table(const maptable *t, uintptr_t a)
{
    int last = __atomic_load_n(&last_hit, __ATOMIC_RELAXED);
    if (last < t->n && a >= t->spans[last].lo && a < t->spans[last].hi)
        return t->spans[last].flags;
    int lo = 0, hi = t->n - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        if (a < t->spans[mid].lo)
            hi = mid - 1;
        else if (a >= t->spans[mid].hi)
            lo = mid + 1;
        else {
            __atomic_store_n(&last_hit, mid, __ATOMIC_RELAXED);
            return t->spans[mid].flags;
        }
    }
    return 0;
}

} // namespace

/* The flags of the mapping of p (read again when none holds it, or when
 * a library came or went since). */
static int map_flags(const void *p)
{
    uintptr_t a = (uintptr_t)p;
    /* A page of a live block of the memory managers (the page map) is
     * mapped readable and writable: the texts and cells of models mostly
     * lie there, found without the table of mappings. */
    if (a / VLMEM_PAGE < VLMEM_NPAGES && __atomic_load_n(&vlmem_pages[a / VLMEM_PAGE], __ATOMIC_RELAXED))
        return 3;
    maptable *t = __atomic_load_n(&current, __ATOMIC_ACQUIRE);
    int f = t && !__atomic_load_n(&stale, __ATOMIC_ACQUIRE) ? in_table(t, a) : 0;
    if (f)
        return f;
    std::lock_guard<std::mutex> guard(reload_lock);
    __atomic_store_n(&stale, 0, __ATOMIC_RELEASE);
    maptable *fresh = load_table();
    if (!fresh)
        return 3; /* the mappings cannot be read: nothing to tell */
    t = __atomic_load_n(&current, __ATOMIC_ACQUIRE);
    if (t && t->n == fresh->n && t->nstatic == fresh->nstatic &&
        memcmp(t->spans, fresh->spans, sizeof(span) * (size_t)(t->n + t->nstatic)) == 0) {
        free(fresh); /* nothing changed: the table stays */
        return in_table(t, a);
    }
    fresh->older = t;
    __atomic_store_n(&current, fresh, __ATOMIC_RELEASE);
    return in_table(fresh, a);
}

int vlmapped(const void *p) { return map_flags(p) != 0; }

int vlwritable(const void *p) { return (map_flags(p) & 2) != 0; }

int vlstaticdata(const void *p)
{
    maptable *t = __atomic_load_n(&current, __ATOMIC_ACQUIRE);
    if (!t || __atomic_load_n(&stale, __ATOMIC_ACQUIRE)) {
        map_flags(p); /* reads the table */
        t = __atomic_load_n(&current, __ATOMIC_ACQUIRE);
    }
    return t ? in_statics(t, (uintptr_t)p) : 0;
}

void vlmaps_changed(void) { __atomic_store_n(&stale, 1, __ATOMIC_RELEASE); }

/* ---- Cells that are no cells of the code ----------------------------------- */

namespace {

/* The bytes of every object of each kind (records: any size). A word pair
 * counts as an object's header only with its kind's size, so a value that
 * happens to equal a kind word hardly ever passes for one. */
int header_size_ok(uint32_t kind, uint32_t size)
{
    switch (kind & ~VLK_OWNED) {
    case VLK_SET & ~VLK_OWNED: return size == VLSET_RANGE_BYTES || size == VLSET_GENERAL_BYTES;
    case VLK_LIST & ~VLK_OWNED: return size == sizeof(vllist);
    case VLK_LISTNODE & ~VLK_OWNED:
        return size == VLLIST_NODE_TYPED || size == VLLIST_NODE_UNTYPED;
    case VLK_ARRAY & ~VLK_OWNED: return size == sizeof(vlarray);
    case VLK_MPVAR & ~VLK_OWNED: return size == sizeof(vlmpvar);
    case VLK_LINCTR & ~VLK_OWNED: return size == sizeof(vllinctr);
    case VLK_LINEXP & ~VLK_OWNED: return size == sizeof(vllinexp);
    case VLK_TERM & ~VLK_OWNED: return size == sizeof(vlterm);
    case VLK_RECORD & ~VLK_OWNED: return 1;
    default: return 0;
    }
}

/* The largest object that is not a record: how far back from a word its
 * header may lie. */
constexpr uint32_t kMaxObject = 128;
static_assert(VLSET_GENERAL_BYTES <= kMaxObject && sizeof(vllist) <= kMaxObject &&
                  VLLIST_NODE_UNTYPED <= kMaxObject && sizeof(vlarray) <= kMaxObject &&
                  sizeof(vlmpvar) <= kMaxObject && sizeof(vllinctr) <= kMaxObject &&
                  sizeof(vllinexp) <= kMaxObject && sizeof(vlterm) <= kMaxObject,
              "an object kind outgrew the reach of the cell check");

/* 1 when the word at x (4-byte aligned) is a header word of an object, or
 * lies inside an object other than a record, outside a list node's value.
 * The words before x are read down to the start of its block's contents
 * at most (so only pages of that block are read). */
int word_in_object(uintptr_t x)
{
    /* Objects are pieces of the memory managers' blocks (vlobjhdr.h):
     * a word outside their contents is in none, and an object begins no
     * earlier than the contents of the block it lies in. */
    if (!vlmem_incontents(x, 4))
        return 0;
    uintptr_t lo = x >= VLOBJ_HDR + kMaxObject ? x - VLOBJ_HDR - kMaxObject : 0;
    uintptr_t span = __atomic_load_n(&vlmem_lowest, __ATOMIC_RELAXED);
    if (lo < span)
        lo = span;
    uintptr_t page = x & ~(uintptr_t)0xFFF;
    unsigned char part = __atomic_load_n(&vlmem_pages[page / VLMEM_PAGE], __ATOMIC_RELAXED);
    uintptr_t contents = page + vlmem_headbytes(part);
    if (part != VLMEM_PAGE_IN && lo < contents)
        lo = contents; /* a block's first page: its header words come before */
    /* The size word of a header at x itself is on the next page when x
     * ends its page: then it must continue the block. */
    int next_ok = (x & 0xFFF) != 0xFFC || vlmem_incontents(x + 4, 4);
    for (uintptr_t h = x;; h -= 4) {
        const uint32_t *w = (const uint32_t *)h;
        uint32_t off = (uint32_t)(x - h); /* x's offset from the header */
        if ((h != x || next_ok) && vlobj_iskindword(w[0]) && header_size_ok(w[0], w[1])) {
            if (off < VLOBJ_HDR)
                return 1;
            uint32_t in = off - VLOBJ_HDR, kind = w[0] & ~VLK_OWNED;
            if (kind == (VLK_RECORD & ~VLK_OWNED))
                return 0;
            if (in < w[1])
                return !(kind == (VLK_LISTNODE & ~VLK_OWNED) && in >= 8 && in < 16);
        }
        if (h < lo + 4)
            return 0;
    }
}

/* The calling thread's stack, found once per thread; an empty span when
 * the thread's attributes cannot be read. */
struct stackspan {
    uintptr_t lo, hi;
    int known;
};

thread_local stackspan this_stack;

const stackspan &thread_stack()
{
    if (!this_stack.known) {
        this_stack.known = 1;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void *base = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &base, &size) == 0 && base) {
                this_stack.lo = (uintptr_t)base;
                this_stack.hi = (uintptr_t)base + size;
            }
            pthread_attr_destroy(&attr);
        }
    }
    return this_stack;
}

} // namespace

int vlonstack(uintptr_t a, uintptr_t width)
{
    const stackspan &st = thread_stack();
    return a + width > st.lo && a < st.hi;
}

int vlcellforbidden(uintptr_t a, uintptr_t width)
{
    uintptr_t first = a & ~(uintptr_t)3, last = (a + width - 1) & ~(uintptr_t)3;
    if (last < __atomic_load_n(&vlmem_lowest, __ATOMIC_RELAXED) ||
        first >= __atomic_load_n(&vlmem_highest, __ATOMIC_RELAXED))
        return 0;
    for (uintptr_t x = first; x <= last; x += 4)
        if (word_in_object(x))
            return 1;
    return 0;
}
