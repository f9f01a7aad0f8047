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
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <mutex>

namespace {

struct span {
    uintptr_t lo, hi;
    int flags; /* 1 readable, 3 readable and writable */
};

struct maptable {
    int n;
    span spans[1];
};

maptable *current;
std::mutex reload_lock;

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

/* The table of readable mappings ("lo-hi r..."), in address order as the
 * kernel lists them. */
maptable *load_table()
{
    size_t len = 0;
    char *text = read_maps(&len);
    if (!text)
        return nullptr;
    int lines = 1;
    for (size_t i = 0; i < len; i++)
        lines += text[i] == '\n';
    maptable *t = (maptable *)malloc(sizeof(maptable) + sizeof(span) * (size_t)lines);
    if (!t) {
        free(text);
        return nullptr;
    }
    t->n = 0;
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
    return t;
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

/* The flags of the mapping of p (read again when none holds it). */
static int map_flags(const void *p)
{
    uintptr_t a = (uintptr_t)p;
    maptable *t = __atomic_load_n(&current, __ATOMIC_ACQUIRE);
    int f = t ? in_table(t, a) : 0;
    if (f)
        return f;
    std::lock_guard<std::mutex> guard(reload_lock);
    maptable *fresh = load_table();
    if (!fresh)
        return 3; /* the mappings cannot be read: nothing to tell */
    t = __atomic_load_n(&current, __ATOMIC_ACQUIRE);
    if (t && t->n == fresh->n && memcmp(t->spans, fresh->spans, sizeof(span) * (size_t)t->n) == 0) {
        free(fresh); /* nothing changed: the table stays */
        return in_table(t, a);
    }
    __atomic_store_n(&current, fresh, __ATOMIC_RELEASE);
    return in_table(fresh, a);
}

int vlmapped(const void *p) { return map_flags(p) != 0; }

int vlwritable(const void *p) { return (map_flags(p) & 2) != 0; }
