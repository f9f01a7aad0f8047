/*
 * The "mempipe" driver: named memory pipes of the process with one reader
 * and any number of writers taking turns. A write hands its bytes to the
 * reader as one chunk and waits until the reader has taken all of them;
 * the writer keeps the turn until it closes. The close of the last writer
 * is the end mark: the reader's next read, with no chunk pending, gives 0.
 *
 * A chunk larger than the reader's buffer is delivered in pieces, each at
 * most the buffer's size, so the reader never receives more than it asked
 * for. Waits poll in steps of one second and give up when the run is asked
 * to stop; a writer whose reader has closed fails with "broken pipe".
 *
 * Initialisations through a pipe travel in the runtime's binary format,
 * whether the pipe is named as "bin:mempipe:name" or by its plain name
 * "mempipe:name": the driver's initialisations operations are those of
 * the "bin" driver (its base), and every open's handle begins as that
 * driver's handle does, so that the block is read and written as one
 * labelled stream through the pipe itself. Both forms give the same
 * bytes, so a writer of one form feeds a reader of the other.
 */
#include <stdlib.h>
#include <string.h>

#include <string>

#include "vlbin.h"
#include "vljobs.h"
#include "vlstream.h"

#define PIPE_NAMEMAX 31
#define PIPE_STEP_MS 1000

struct mempipe;

/* The handle of every open: the "bin" driver's handle words first (its
 * initialisations operations run on it), then the pipe. */
struct pipehandle {
    vlbinhandle bin;
    mempipe *pipe;
};

struct mempipe {
    pipehandle handle = {{0, nullptr, nullptr}, this};
    std::string name;
    int writers = 0;
    int reader = 0;        /* a reader has it open */
    int readergone = 0;    /* the reader closed while writers remain */
    TRNMcontext *owner = nullptr; /* the writer whose turn it is */
    const char *chunk = nullptr;
    int chunklen = 0, chunkpos = 0;
    int pending = 0;       /* a chunk waits to be taken */
    int end = 0;           /* the end mark waits to be seen */
    plat_lock lock;
    plat_cond wake;
    mempipe *next = nullptr;
};

static plat_lock pipelock;
static mempipe *pipes;

void vljobs_mempipe_init(void) { plat_lock_init(&pipelock); }

void vljobs_mempipe_unload(void)
{
    while (mempipe *p = pipes) {
        pipes = p->next;
        if (p->writers || p->reader)
            vljobs_error_raw(nullptr, JOBSMSG_MEMPIPE_BLOCK_STILL,
                             p->name.c_str());
        plat_cond_destroy(&p->wake);
        plat_lock_destroy(&p->lock);
        delete p;
    }
    plat_lock_destroy(&pipelock);
}

static int is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/* The pipe of that name; an unused pipe is taken over, or a new one made.
 * Null when memory runs out. */
static mempipe *find_pipe(const std::string &name)
{
    plat_lock_enter(&pipelock);
    mempipe *unused = nullptr, *p = pipes;
    for (; p && p->name != name; p = p->next) {
        plat_lock_enter(&p->lock);
        if (!unused && !p->writers && !p->reader)
            unused = p;
        plat_lock_leave(&p->lock);
    }
    if (!p && unused) {
        p = unused;
        plat_lock_enter(&p->lock);
        p->name = name;
        plat_lock_leave(&p->lock);
    } else if (!p) {
        p = new (std::nothrow) mempipe;
        if (p) {
            p->name = name;
            plat_lock_init(&p->lock);
            plat_cond_init(&p->wake);
            p->next = pipes;
            pipes = p;
        }
    }
    plat_lock_leave(&pipelock);
    return p;
}

static void *mempipe_open(TRNMcontext *ctx, int *mode, const char *arg, int *)
{
    if (!arg || !is_letter(arg[0])) {
        vljobs_ni->vlsetioerrmsg(ctx, "invalid file name");
        return nullptr;
    }
    const char *comma = strrchr(arg, ',');
    std::string name(comma ? comma + 1 : arg);
    if (name.size() > PIPE_NAMEMAX)
        name.resize(PIPE_NAMEMAX);
    /* initialisations: the block goes through the pipe as binary bytes */
    int init = (*mode & VLF_INIT) != 0;
    if (init)
        *mode = (*mode & ~VLF_INIT) | VLF_BINARY;
    mempipe *p = find_pipe(name);
    if (!p) {
        vljobs_ni->vlsetioerrmsg(ctx, "file not found");
        return nullptr;
    }
    plat_lock_enter(&p->lock);
    const char *why = nullptr;
    if (*mode & VLF_WRITE) {
        p->writers++;
        if (init)
            p->handle.bin.flags |= VLBIN_OUTPUT; /* the writer's side writes labels */
    } else if (p->reader) {
        why = "pipe already open for reading";
    } else {
        p->reader = 1;
        p->readergone = 0;
    }
    plat_lock_leave(&p->lock);
    if (why) {
        vljobs_ni->vlsetioerrmsg(ctx, why);
        return nullptr;
    }
    return &p->handle;
}

static mempipe *pipe_of(void *handle) { return ((pipehandle *)handle)->pipe; }

/* One step of a wait under the pipe's lock: 0 to go on, -1 when the run
 * is asked to stop. */
static int wait_step(TRNMcontext *ctx, mempipe *p)
{
    plat_cond_wait(&p->wake, &p->lock, PIPE_STEP_MS);
    return vljobs_ni->vlchkinterrupt(ctx) ? -1 : 0;
}

static int mempipe_write(TRNMcontext *ctx, void *handle, char *bytes, int n)
{
    mempipe *p = pipe_of(handle);
    if (n <= 0)
        return n;
    plat_lock_enter(&p->lock);
    int ok = 1;
    while (ok && p->owner != ctx && (p->owner || p->pending))
        ok = wait_step(ctx, p) == 0;
    if (ok) {
        p->owner = ctx;
        p->chunk = bytes;
        p->chunklen = n;
        p->chunkpos = 0;
        p->pending = 1;
        plat_cond_broadcast(&p->wake);
        while (ok && p->pending && !p->readergone)
            ok = wait_step(ctx, p) == 0;
    }
    int taken = ok && !p->pending;
    if (p->chunk == bytes && p->pending) { /* not taken: withdrawn */
        p->pending = 0;
        p->chunk = nullptr;
        p->chunklen = 0;
        plat_cond_broadcast(&p->wake);
    }
    plat_lock_leave(&p->lock);
    if (!taken) {
        vljobs_ni->vlsetioerrmsg(ctx, "broken pipe");
        return 0;
    }
    return n;
}

static int mempipe_read(TRNMcontext *ctx, void *handle, char *buf, int size)
{
    mempipe *p = pipe_of(handle);
    plat_lock_enter(&p->lock);
    int got = 0;
    for (;;) {
        if (p->pending) {
            int left = p->chunklen - p->chunkpos;
            got = left < size ? left : size;
            memcpy(buf, p->chunk + p->chunkpos, (size_t)got);
            p->chunkpos += got;
            if (p->chunkpos == p->chunklen) {
                p->pending = 0;
                p->chunk = nullptr;
                plat_cond_broadcast(&p->wake);
            }
            break;
        }
        if (p->end) {
            p->end = 0;
            break;
        }
        if (wait_step(ctx, p) != 0)
            break;
    }
    plat_lock_leave(&p->lock);
    return got;
}

static int mempipe_close(TRNMcontext *ctx, void *handle, int mode)
{
    mempipe *p = pipe_of(handle);
    plat_lock_enter(&p->lock);
    if (mode & VLF_WRITE) {
        p->writers--;
        if (p->owner == ctx)
            p->owner = nullptr;
        if (p->writers == 0)
            p->end = 1;
    } else {
        p->reader = 0;
        p->readergone = p->writers > 0;
    }
    if (!p->writers && !p->reader) {
        p->end = 0;
        p->pending = 0;
        p->chunk = nullptr;
        p->chunklen = p->chunkpos = 0;
        p->readergone = 0;
        p->handle.bin = {0, nullptr, nullptr}; /* the next block starts anew */
    }
    plat_cond_broadcast(&p->wake);
    plat_lock_leave(&p->lock);
    return 0;
}

/* The base "bin" fills the two initialisations entries when the driver
 * is registered. */
vliodriver vljobs_mempipe_ops[] = {
    {VLDRV_BASE, (void *)"bin"},        {VLDRV_OPEN, (void *)mempipe_open},
    {VLDRV_CLOSE, (void *)mempipe_close}, {VLDRV_READ, (void *)mempipe_read},
    {VLDRV_WRITE, (void *)mempipe_write}, {VLDRV_INITFROM, nullptr},
    {VLDRV_INITTO, nullptr},            {VLDRV_SYNTAX, (void *)"name"},
    {0, nullptr},
};
