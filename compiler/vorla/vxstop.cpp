/*
 * How the `vorla` command ends early: on SIGINT, SIGTERM and SIGHUP, and on
 * a fatal runtime error (running out of memory).
 *
 * The first signal asks the run to stop cleanly: when the optimizer is
 * solving, the search is interrupted (it ends with its best solution and
 * the model's code after the solve runs); otherwise the running model gets
 * a stop request (it ends at its next instruction, the run fails with
 * status 5, and the runtime's shut-down removes the temporary directory).
 * A second signal, or a first one while no model runs, removes the
 * temporary directory and ends the process by the signal.
 *
 * The handlers only write the signal number to a pipe (async-signal-safe);
 * a watcher thread reads it and does the rest. The optimizer module tells
 * us when a solve starts and ends through its host hook (the module
 * setting "vltrns.trns_cblog": the address of a record whose first word
 * is the hook function), and the interrupt goes to the problem it named,
 * through the optimizer library the module loaded.
 *
 * A fatal runtime error ends the process inside the runtime; its on-exit
 * callback removes the temporary directory first, and running out of
 * memory ends with status 5 (the run failed). A small reserve of memory is
 * given back first so that the clean-up itself can allocate.
 */
#include "vxstop.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <unistd.h>

#include "trnm_rt.h"
#include "vlintrospect.h"

enum { VX_RUN_FAILED = 5 };

/* Events of the optimizer module's host hook. */
enum { HOOK_LOG = 0, HOOK_LPBEFORE = 3, HOOK_LPAFTER = 4, HOOK_MIPBEFORE = 5, HOOK_MIPAFTER = 6 };
enum { STOP_CTRLC = 2 }; /* the optimizer's reason for a user interrupt */
enum { NOMEM_NUMBER = 4 }; /* the runtime's "Not enough memory" */

typedef int (*vxhookfct)(void *ctx, void *prob, void *hook, int event);
typedef int (*vxinterruptfct)(void *prob, int reason);

static int g_pipe[2] = {-1, -1};
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static TRNMmodel *g_model;   /* the model that runs, under g_lock */
static void *g_solving;      /* the problem being solved, under g_lock */
static int g_interrupted;    /* the first signal came, atomic */
static void *g_reserve;      /* given back on a fatal error */
static pthread_t g_watcher;   /* joined at the end, so that the process ends alone */
static int g_watching;
enum { QUIT_WATCHER = 0 };    /* the byte that ends the watcher (no signal is 0) */

/* The record the optimizer module calls: its first word is the hook. */
static int vx_hook(void *ctx, void *prob, void *hook, int event);
static struct {
    vxhookfct fct;
} g_hookrec = {vx_hook};

/* ---- Signals ------------------------------------------------------------------------ */

static void on_signal(int sig)
{
    int saved = errno;
    unsigned char c = (unsigned char)sig;
    ssize_t n = write(g_pipe[1], &c, 1);
    (void)n;
    errno = saved;
}

static const char *signal_name(int sig)
{
    switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

[[noreturn]] static void end_by_signal(int sig)
{
    TRNMendtmpdir();
    signal(sig, SIG_DFL);
    raise(sig);
    _exit(128 + sig);
}

static vxinterruptfct optimizer_interrupt(void)
{
    void *lib = dlopen("libtrns.so", RTLD_LAZY | RTLD_NOLOAD);
    return lib ? (vxinterruptfct)dlsym(lib, "TRNSinterrupt") : nullptr;
}

/* Interrupts the running solve; 1 when one runs. */
static int interrupt_solve(void)
{
    pthread_mutex_lock(&g_lock);
    void *prob = g_solving;
    if (prob) {
        vxinterruptfct f = optimizer_interrupt();
        if (f)
            f(prob, STOP_CTRLC);
    }
    pthread_mutex_unlock(&g_lock);
    return prob != nullptr;
}

static void first_signal(int sig)
{
    __atomic_store_n(&g_interrupted, 1, __ATOMIC_SEQ_CST);
    if (interrupt_solve()) {
        fprintf(stderr, "vorla: %s: the optimizer stops with its best solution (a second "
                        "signal ends vorla at once)\n", signal_name(sig));
        return;
    }
    /* The message goes out before the stop request, under the lock the
     * main thread takes when the run ends: a model that stops at once must
     * not let the process exit before the message is written. */
    pthread_mutex_lock(&g_lock);
    TRNMmodel *m = g_model;
    if (m) {
        fprintf(stderr, "vorla: %s: the run stops (a second signal ends vorla at once)\n",
                signal_name(sig));
        TRNMstoprunmod(m);
    }
    pthread_mutex_unlock(&g_lock);
    if (!m)
        end_by_signal(sig);
}

/* A read of the pipe that gives up after 100 ms: 1 with a signal number. */
static int next_signal(int *sig)
{
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(g_pipe[0], &fds);
    struct timeval tv = {0, 100000};
    if (select(g_pipe[0] + 1, &fds, nullptr, nullptr, &tv) <= 0)
        return 0;
    unsigned char c;
    if (read(g_pipe[0], &c, 1) != 1)
        return 0;
    *sig = c;
    return 1;
}

static void *watch(void *)
{
    int count = 0;
    for (;;) {
        int sig;
        int got = next_signal(&sig);
        if (got && sig == QUIT_WATCHER)
            return nullptr;
        if (!got) {
            /* A solve that started just before the signal may have cleared
             * the interrupt when it began: ask again while it runs. */
            if (count > 0)
                interrupt_solve();
            continue;
        }
        if (++count == 1)
            first_signal(sig);
        else
            end_by_signal(sig);
    }
    return nullptr;
}

/* ---- The optimizer module's hook ------------------------------------------------------ */

static int vx_hook(void *ctx, void *prob, void *hook, int event)
{
    (void)ctx;
    (void)hook;
    switch (event) {
    case HOOK_LPBEFORE:
    case HOOK_MIPBEFORE:
        pthread_mutex_lock(&g_lock);
        __atomic_store_n(&g_solving, prob, __ATOMIC_SEQ_CST);
        pthread_mutex_unlock(&g_lock);
        return 0;
    case HOOK_LPAFTER:
    case HOOK_MIPAFTER:
        pthread_mutex_lock(&g_lock);
        __atomic_store_n(&g_solving, (void *)nullptr, __ATOMIC_SEQ_CST);
        pthread_mutex_unlock(&g_lock);
        return 0;
    case HOOK_LOG:
        /* the log poll of a search stops it too */
        return __atomic_load_n(&g_interrupted, __ATOMIC_SEQ_CST) && prob != nullptr &&
               prob == __atomic_load_n(&g_solving, __ATOMIC_SEQ_CST);
    default: return 0;
    }
}

std::string vx_stop_setting(TRNMmodel *m)
{
    const char *name = nullptr;
    int version = 0, kind = 0;
    int uses = 0;
    for (void *c = TRNMgetnextdep(m, nullptr, &name, &version, &kind); c;
         c = TRNMgetnextdep(m, c, &name, &version, &kind))
        uses |= name && strcmp(name, "vltrns") == 0;
    if (!uses)
        return "";
    char buf[64];
    snprintf(buf, sizeof buf, "vltrns.trns_cblog=%lx", (unsigned long)(uintptr_t)&g_hookrec);
    return buf;
}

/* ---- Fatal errors --------------------------------------------------------------------- */

static void on_fatal(int number, const char *text)
{
    (void)text;
    free(g_reserve);
    g_reserve = nullptr;
    TRNMendtmpdir();
    if (number != NOMEM_NUMBER)
        return;
    fputs("Fatal error. Exiting.\n", stderr);
    fflush(nullptr);
    _exit(VX_RUN_FAILED);
}

/* ---- Set-up ------------------------------------------------------------------------------ */

int vx_stop_start(void)
{
    g_reserve = malloc(1 << 20);
    TRNMsetonexit(on_fatal);
    if (pipe2(g_pipe, O_CLOEXEC) != 0)
        return -1;
    fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    pthread_t t;
    if (pthread_create(&t, nullptr, watch, nullptr) != 0)
        return -1;
    g_watcher = t;
    g_watching = 1;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    int sigs[] = {SIGINT, SIGTERM, SIGHUP};
    for (int s : sigs)
        sigaction(s, &sa, nullptr);
    return 0;
}

void vx_stop_end(void)
{
    if (!g_watching)
        return;
    int sigs[] = {SIGINT, SIGTERM, SIGHUP};
    for (int s : sigs)
        signal(s, SIG_DFL);
    unsigned char quit = QUIT_WATCHER;
    /* The pipe is non-blocking: when it is full the watcher is draining it,
     * and the quit byte goes in once there is room. */
    while (write(g_pipe[1], &quit, 1) < 0 && (errno == EINTR || errno == EAGAIN))
        usleep(1000);
    pthread_join(g_watcher, nullptr);
    g_watching = 0;
}

void vx_stop_running(TRNMmodel *m)
{
    pthread_mutex_lock(&g_lock);
    g_model = m;
    if (!m)
        g_solving = nullptr;
    pthread_mutex_unlock(&g_lock);
}
