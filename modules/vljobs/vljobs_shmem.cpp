/*
 * The "shmem" driver: named memory files of the process, through which
 * models of the same process (a model and its local submodels) exchange
 * data without the file system. A memory file is made by its first
 * writer, read by any number of readers, keeps its contents after it is
 * closed, and can be deleted and renamed. A writer holds the file alone
 * from its first write to its close; readers wait until no writer holds
 * it, and a writer waits until no reader reads it.
 *
 * One lock (memlock) guards the list and every file; waiters sleep on one
 * condition variable of the list, woken whenever a file is released, and
 * look at their file's state again.
 *
 * Names: "name[/minsize[/incstep]]"; sizes in decimal, 0x hexadecimal or
 * 0 octal, with an optional k or m suffix.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "vljobs.h"
#include "vlstream.h"

#define SHM_IDLE 1
#define SHM_READING 2

#define SHM_INTERNAL 0x40000000 /* the module's own names need no letter first */

/* A request of another node waiting for the file (served opens only). */
struct parkedreq {
    struct memopen *open;
    vljobs_parkfn fn;
    void *request;
};

struct memfile {
    std::string name;
    char *data = nullptr;
    uint32_t length = 0;
    int writers = 0, readers = 0, active = 0;
    int delete_unused = 0;
    int state = SHM_IDLE;    /* or SHM_HELD while a writer holds it */
    struct memopen *holder = nullptr;
    int waiting = 0;                 /* local threads waiting to start */
    std::vector<parkedreq> parked;   /* requests of other nodes, in arrival order */
    memfile *next = nullptr;
};
#define SHM_HELD 3

struct memopen {
    memfile *file;
    uint32_t position;  /* write or read offset; a writer's minimum size before it starts */
    uint32_t step;
    int started;
    int mode;           /* output (2) and append (4) bits */
    int parked;         /* a request of this open waits in the file's list */
};

static plat_lock memlock;
static plat_cond memwake;
static memfile *files;

void vljobs_shmem_init(void)
{
    plat_lock_init(&memlock);
    plat_cond_init(&memwake);
}

static void free_file(memfile *f)
{
    free(f->data);
    delete f;
}

void vljobs_shmem_unload(void)
{
    while (memfile *f = files) {
        files = f->next;
        if (f->readers || f->writers)
            vljobs_error_raw(nullptr, JOBSMSG_MEMORY_BLOCK_STILL,
                             f->name.c_str());
        free_file(f);
    }
    plat_cond_destroy(&memwake);
    plat_lock_destroy(&memlock);
}

static memfile *find_file(const std::string &name, memfile ***link)
{
    for (memfile **pp = &files; *pp; pp = &(*pp)->next) {
        if ((*pp)->name == name) {
            if (link)
                *link = pp;
            return *pp;
        }
    }
    return nullptr;
}

static int is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/* One size at p: the number with its base prefix and k/m suffix. 0, or -1
 * when it is not a size. */
static int read_size(const char **p, uint32_t *out, int round8)
{
    if (**p < '0' || **p > '9')
        return -1;
    char *end = nullptr;
    unsigned long v = strtoul(*p, &end, 0);
    if (v == 0xFFFFFFFFul)
        return -1;
    if (*end == 'k' || *end == 'K') {
        if (v >= 4194303ul)
            return -1;
        v *= 1024;
        end++;
    } else if (*end == 'm' || *end == 'M') {
        if (v >= 4095ul)
            return -1;
        v *= 1048576ul;
        end++;
    } else if (round8) {
        v = (v + 7) & ~7ul;
    }
    *out = (uint32_t)v;
    *p = end;
    return 0;
}

/* Splits "name/min/step". 0, or -1 for a bad size part. */
static int parse_name(const char *arg, std::string *name, uint32_t *minsize, uint32_t *step)
{
    const char *slash = strchr(arg, '/');
    *name = slash ? std::string(arg, (size_t)(slash - arg)) : std::string(arg);
    *minsize = 0;
    *step = 4096;
    if (!slash)
        return 0;
    const char *p = slash + 1;
    if (read_size(&p, minsize, 1) != 0)
        return -1;
    if (*p == '/') {
        p++;
        if (read_size(&p, step, 0) != 0)
            return -1;
    }
    return *p ? -1 : 0;
}

void *vljobs_shmemopen(int mode, const char *arg, int *code, const char **why)
{
    if (!arg || !*arg || (!(mode & SHM_INTERNAL) && !is_letter(arg[0]))) {
        *code = 5;
        *why = "invalid file name";
        return nullptr;
    }
    std::string name;
    uint32_t minsize, step;
    if (parse_name(arg, &name, &minsize, &step) != 0) {
        *code = 2;
        *why = "file not found";
        return nullptr;
    }
    int output = (mode & VLF_WRITE) != 0;
    plat_lock_enter(&memlock);
    memfile *f = find_file(name, nullptr);
    if (!f && output) {
        f = new (std::nothrow) memfile;
        if (f) {
            f->name = name;
            f->next = files;
            files = f;
        }
    }
    memopen *o = f ? (memopen *)calloc(1, sizeof(memopen)) : nullptr;
    if (!o) {
        plat_lock_leave(&memlock);
        *code = f ? 1 : 2;
        *why = f ? "out of memory" : "file not found";
        return nullptr;
    }
    o->file = f;
    o->position = output ? minsize : 0;
    o->step = step;
    o->mode = mode & (VLF_WRITE | VLF_APPEND);
    if (output)
        f->writers++;
    else
        f->readers++;
    if (mode & VLF_DELETE)
        f->delete_unused = 1;
    plat_lock_leave(&memlock);
    *code = 0;
    return o;
}

static void *shmem_open(TRNMcontext *ctx, int *mode, const char *arg, int *)
{
    int code = 0;
    const char *why = nullptr;
    memopen *o = (memopen *)vljobs_shmemopen(*mode & ~SHM_INTERNAL, arg, &code, &why);
    if (!o)
        vljobs_ni->vlsetioerrmsg(ctx, why);
    return o;
}

/* ---- Starting (caller holds memlock) */

static void start_reader(memopen *o)
{
    memfile *f = o->file;
    while (f->state != SHM_IDLE && f->state != SHM_READING) {
        f->waiting++;
        plat_cond_wait(&memwake, &memlock, -1);
        f->waiting--;
    }
    o->started = 1;
    f->state = SHM_READING;
    f->active++;
}

static void start_writer(memopen *o)
{
    memfile *f = o->file;
    while (f->state != SHM_IDLE) {
        f->waiting++;
        plat_cond_wait(&memwake, &memlock, -1);
        f->waiting--;
    }
    uint32_t minsize = o->position;
    if (f->length < minsize) {
        char *d = (char *)realloc(f->data, minsize);
        if (d) {
            f->data = d;
            f->length = minsize;
        }
    }
    o->position = (o->mode & VLF_APPEND) ? f->length : 0;
    o->started = 1;
    f->state = SHM_HELD;
    f->holder = o;
}

/* ---- Transfers */

static uint32_t grown_size(uint32_t length, uint32_t need, uint32_t step)
{
    if (step > 0)
        return (uint32_t)(((uint64_t)need + step - 1) / step * step);
    if (length == 0)
        return (need + 7) & ~7u;
    uint64_t n = (length + 7) & ~7u;
    while (n < need && n < 0x80000000ull)
        n *= 2;
    return n > 0xFFFFFFF8ull ? 0xFFFFFFF8u : (uint32_t)n;
}

/* A writer may start now: nobody else holds or reads the file. */
static int writer_free(memopen *o)
{
    return o->file->holder == o || o->file->state == SHM_IDLE;
}

static int reader_free(memopen *o)
{
    return o->started || o->file->state == SHM_IDLE || o->file->state == SHM_READING;
}

/* The transfers; with wait 0 they return -2 instead of waiting for the
 * file (the router's dispatcher serves other nodes and must not sleep). */
static int write_part(memopen *o, const char *bytes, int n, int wait)
{
    plat_lock_enter(&memlock);
    memfile *f = o->file;
    if (!wait && !writer_free(o)) {
        plat_lock_leave(&memlock);
        return -2;
    }
    if (f->holder != o)
        start_writer(o);
    int result = n;
    if ((uint64_t)o->position + (uint32_t)n > f->length) {
        uint32_t size = grown_size(f->length, o->position + (uint32_t)n, o->step);
        char *d = size >= o->position + (uint32_t)n ? (char *)realloc(f->data, size) : nullptr;
        if (d) {
            f->data = d;
            f->length = size;
        } else {
            n = (int)(f->length - o->position); /* only the room left is filled */
            result = 0;
        }
    }
    if (n > 0)
        memcpy(f->data + o->position, bytes, (size_t)n);
    o->position += (uint32_t)n;
    plat_lock_leave(&memlock);
    return result;
}

static int read_part(memopen *o, char *buf, int size, int wait)
{
    plat_lock_enter(&memlock);
    if (!wait && !reader_free(o)) {
        plat_lock_leave(&memlock);
        return -2;
    }
    if (!o->started)
        start_reader(o);
    memfile *f = o->file;
    uint32_t left = f->length > o->position ? f->length - o->position : 0;
    uint32_t k = left < (uint32_t)size ? left : (uint32_t)size;
    if (k > 0)
        memcpy(buf, f->data + o->position, k);
    o->position += k;
    plat_lock_leave(&memlock);
    return (int)k;
}

static int skip_part(memopen *o, int count, int wait)
{
    plat_lock_enter(&memlock);
    if (!wait && !reader_free(o)) {
        plat_lock_leave(&memlock);
        return -2;
    }
    if (!o->started)
        start_reader(o);
    memfile *f = o->file;
    uint32_t left = f->length > o->position ? f->length - o->position : 0;
    o->position += (uint32_t)count < left ? (uint32_t)count : left;
    plat_lock_leave(&memlock);
    return 0;
}

static int shmem_write(TRNMcontext *, void *handle, char *bytes, int n)
{
    return write_part((memopen *)handle, bytes, n, 1);
}

static int shmem_read(TRNMcontext *, void *handle, char *buf, int size)
{
    return read_part((memopen *)handle, buf, size, 1);
}

static int shmem_skip(TRNMcontext *, void *handle, int count)
{
    return skip_part((memopen *)handle, count, 1);
}

static void unlink_file(memfile *f)
{
    memfile **link = nullptr;
    if (find_file(f->name, &link) == f)
        *link = f->next;
}

/* ---- Parked requests (caller holds memlock) */

/* Takes the requests of the open out of the file's list: they are dropped
 * unanswered because the open closes. */
static void take_parked_of(memopen *o, std::vector<parkedreq> *out)
{
    memfile *f = o->file;
    for (size_t i = 0; i < f->parked.size();) {
        if (f->parked[i].open == o) {
            out->push_back(f->parked[i]);
            f->parked.erase(f->parked.begin() + (long)i);
        } else {
            i++;
        }
    }
    o->parked = 0;
}

static uint32_t seed = 0x2545F491u;

static uint32_t next_random(void)
{
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

/* The file has become idle: one waiting party gets it, drawn among the
 * parked requests and the local threads that wait for it. A parked request
 * drawn is started here (it holds the file from now on) and handed back to
 * run outside the lock; otherwise the local waiters are woken. Drawing only
 * among those who wait means a parked request is never left waiting for a
 * file nobody else wants. */
static int release_file(memfile *f, parkedreq *chosen)
{
    size_t p = f->parked.size();
    if (p == 0) {
        plat_cond_broadcast(&memwake);
        return 0;
    }
    uint32_t r = next_random() % (uint32_t)(p + (size_t)f->waiting);
    if (r >= p) {
        plat_cond_broadcast(&memwake);
        return 0;
    }
    *chosen = f->parked[r];
    f->parked.erase(f->parked.begin() + (long)r);
    chosen->open->parked = 0;
    if (chosen->open->mode & VLF_WRITE) {
        start_writer(chosen->open);
    } else {
        start_reader(chosen->open);
        plat_cond_broadcast(&memwake); /* local readers may read beside it */
    }
    return 1;
}

static int shmem_close(TRNMcontext *, void *handle, int)
{
    memopen *o = (memopen *)handle;
    std::vector<parkedreq> dropped;
    parkedreq chosen{};
    int resume = 0;
    plat_lock_enter(&memlock);
    memfile *f = o->file;
    if (o->parked)
        take_parked_of(o, &dropped);
    int writer = (o->mode & VLF_WRITE) != 0;
    if (writer)
        f->writers--;
    else
        f->readers--;
    if (f->holder == o) {
        f->length = o->position;
        if (o->position == 0) {
            free(f->data);
            f->data = nullptr;
        }
        f->holder = nullptr;
        f->state = SHM_IDLE;
        resume = release_file(f, &chosen);
    } else if (writer && f->state == SHM_IDLE && !(o->mode & VLF_APPEND) && f->writers == 0 &&
               f->length > 0) {
        free(f->data); /* opened for writing and closed unwritten: emptied */
        f->data = nullptr;
        f->length = 0;
    } else if (!writer && o->started && --f->active == 0 && f->state == SHM_READING) {
        f->state = SHM_IDLE;
        resume = release_file(f, &chosen);
    }
    if (f->delete_unused && !f->readers && !f->writers) {
        unlink_file(f);
        free_file(f);
    }
    plat_lock_leave(&memlock);
    free(o);
    for (const parkedreq &d : dropped)
        d.fn(d.request, 0);
    if (resume)
        chosen.fn(chosen.request, 1);
    return 0;
}

static int shmem_delete(TRNMcontext *, const char *arg)
{
    plat_lock_enter(&memlock);
    int rc = 0;
    if (arg && strcmp(arg, "*") == 0) {
        while (files && !files->readers && !files->writers) {
            memfile *f = files;
            files = f->next;
            free_file(f);
        }
        rc = files ? 4 : 0;
    } else {
        memfile **link = nullptr;
        memfile *f = arg ? find_file(arg, &link) : nullptr;
        if (!f)
            rc = 1;
        else if (f->readers || f->writers)
            rc = 4;
        else {
            *link = f->next;
            free_file(f);
        }
    }
    plat_lock_leave(&memlock);
    return rc;
}

static int shmem_move(TRNMcontext *, const char *src, const char *dst)
{
    plat_lock_enter(&memlock);
    int rc = 0;
    memfile *f = src ? find_file(src, nullptr) : nullptr;
    if (!f || f->readers || f->writers) {
        rc = 1;
    } else if (!dst || !is_letter(dst[0])) {
        rc = 2;
    } else if (strcmp(src, dst) != 0) { /* onto its own name: left in place */
        memfile **link = nullptr;
        memfile *old = find_file(dst, &link);
        if (old && (old->readers || old->writers)) {
            rc = 2;
        } else {
            if (old) {
                *link = old->next;
                free_file(old);
            }
            f->name = dst;
        }
    }
    plat_lock_leave(&memlock);
    return rc;
}

/* ---- For the node: opens served for other nodes and the run parameters
 * stored by the asking node */

int vljobs_shmemread(void *handle, char *buf, int size, int wait)
{
    return read_part((memopen *)handle, buf, size, wait);
}

int vljobs_shmemwrite(void *handle, const char *bytes, int n, int wait)
{
    return write_part((memopen *)handle, bytes, n, wait);
}

int vljobs_shmemskip(void *handle, int count, int wait)
{
    return skip_part((memopen *)handle, count, wait);
}

void vljobs_shmemclose(void *handle) { shmem_close(nullptr, handle, 0); }

int vljobs_shmempark(void *handle, vljobs_parkfn fn, void *request)
{
    memopen *o = (memopen *)handle;
    plat_lock_enter(&memlock);
    int busy = (o->mode & VLF_WRITE) ? !writer_free(o) : !reader_free(o);
    int rc = 0;
    if (busy && o->parked) {
        rc = -1;
    } else if (busy) {
        try {
            o->file->parked.push_back(parkedreq{o, fn, request});
            o->parked = 1;
            rc = 1;
        } catch (const std::bad_alloc &) {
            rc = -1;
        }
    }
    plat_lock_leave(&memlock);
    return rc;
}

int vljobs_shmemremove(const char *name) { return shmem_delete(nullptr, name); }

int vljobs_shmemmove(const char *src, const char *dst) { return shmem_move(nullptr, src, dst); }

vliodriver vljobs_shmem_ops[] = {
    {VLDRV_OPEN, (void *)shmem_open},   {VLDRV_CLOSE, (void *)shmem_close},
    {VLDRV_READ, (void *)shmem_read},   {VLDRV_WRITE, (void *)shmem_write},
    {VLDRV_SYNTAX, (void *)"name[/minsize[/incstep]]"},
    {VLDRV_DELETE, (void *)shmem_delete}, {VLDRV_MOVE, (void *)shmem_move},
    {VLDRV_SKIP, (void *)shmem_skip},   {0, nullptr},
};
