/* A module whose procedure qcrash(kind) ends in a hardware fault on purpose,
 * as a faulty module would: 1 a store through a null pointer (SIGSEGV), 2 an
 * integer division by zero (SIGFPE), 3 an invalid instruction (SIGILL), 4 a
 * read of a mapped page past the end of its file (SIGBUS), 5 a null store on
 * a thread of the module's own (joined), 6 SIGSEGV sent to the calling
 * thread (raise: no fault), 7 a stack overflow by recursion (SIGSEGV); 0
 * returns. Built without the sanitizers, as a module of another maker. */
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include "trnm_ni.h"

static int *volatile nowhere = 0;
static volatile int zero = 0, seven = 7;
static volatile int deeper = 1;

static void null_store(void) { *nowhere = 1; }

static int recurse(int n)
{
    volatile char frame[4096];
    frame[0] = (char)n;
    if (deeper) return recurse(n + 1) + frame[0];
    return frame[0];
}

static void bus_error(void)
{
    char name[] = "/tmp/qcrash_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return;
    unlink(name);
    /* the file is empty: the page exists, its contents do not */
    volatile char *p = mmap(NULL, 4096, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) return;
    (void)p[0];
}

static void *own_thread(void *arg)
{
    (void)arg;
    null_store();
    return NULL;
}

static int qc_crash(TRNMcontext *ctx, void *libctx)
{
    int kind = TRNM_POP_INT(ctx);
    pthread_t t;
    switch (kind) {
    case 1: null_store(); break;
    case 2: { volatile int q = seven / zero; (void)q; } break;
    case 3: __builtin_trap();
    case 4: bus_error(); break;
    case 5:
        if (pthread_create(&t, NULL, own_thread, NULL) == 0) pthread_join(t, NULL);
        break;
    case 6: raise(SIGSEGV); break;
    case 7: recurse(0); break;
    default: break;
    }
    return TRNM_RT_OK;
}

static TRNMdsofct fcts[] = {
    {"qcrash", 1000, TRNM_TYP_NOT, 1, "i", qc_crash},
};

static TRNMdsointer interf = {0, NULL, 1, fcts, 0, NULL, 0, NULL};

DSO_INIT qcrash_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    (void)nifct;
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interfp = &interf;
    return 0;
}
