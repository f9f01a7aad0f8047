/*
 * POSIX implementation of the threads and events of plat_thread.h: an
 * event is a mutex, a condition variable on CLOCK_MONOTONIC and a flag.
 */
#include "plat_thread.h"

#include <errno.h>
#include <stdlib.h>
#include <time.h>

/* ---- Events */

int plat_event_init(plat_event *ev, int autoreset, int initially_set)
{
    pthread_condattr_t attr;
    if (pthread_condattr_init(&attr) != 0)
        return -1;
    // Must be the clock deadline_after reads, since pthread_cond_timedwait compares its absolute
    // deadline against the condition variable's own clock.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    int rc = pthread_cond_init(&ev->cond, &attr);
    pthread_condattr_destroy(&attr);
    if (rc != 0)
        return -1;
    if (pthread_mutex_init(&ev->mutex, nullptr) != 0) {
        pthread_cond_destroy(&ev->cond);
        return -1;
    }
    ev->set = initially_set ? 1 : 0;
    ev->autoreset = autoreset ? 1 : 0;
    return 0;
}

void plat_event_destroy(plat_event *ev)
{
    pthread_cond_destroy(&ev->cond);
    pthread_mutex_destroy(&ev->mutex);
}

void plat_event_set(plat_event *ev)
{
    pthread_mutex_lock(&ev->mutex);
    ev->set = 1;
    // One setting lets one waiter through, so waking one is enough; a manual-reset event must
    // release them all. Settings don't add up: two before a waiter runs let only one through.
    if (ev->autoreset)
        pthread_cond_signal(&ev->cond);
    else
        pthread_cond_broadcast(&ev->cond);
    pthread_mutex_unlock(&ev->mutex);
}

void plat_event_reset(plat_event *ev)
{
    pthread_mutex_lock(&ev->mutex);
    ev->set = 0;
    pthread_mutex_unlock(&ev->mutex);
}

// Turns a limit of zero or more into an absolute time. From 10.7 s, 1500 ms gives 11 s and
// 1200000000 ns, carried to 12.2 s; one carry suffices as both nanosecond parts are below a
// second.
static struct timespec deadline_after(int ms)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += ms / 1000;
    ts.tv_nsec += (long)(ms % 1000) * 1000000L;
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

int plat_event_wait(plat_event *ev, int ms)
{
    // Fixed once before the loop, so that early wakeups don't extend the limit. A negative ms
    // never uses it.
    struct timespec until = deadline_after(ms > 0 ? ms : 0);
    pthread_mutex_lock(&ev->mutex);
    while (!ev->set) {
        if (ms < 0) {
            pthread_cond_wait(&ev->cond, &ev->mutex);
        } else if (ms == 0 || pthread_cond_timedwait(&ev->cond, &ev->mutex, &until) == ETIMEDOUT) {
            break;
        }
    }
    // Read again under the mutex: a setting that arrives just as the time runs out still counts.
    int got = ev->set;
    if (got && ev->autoreset)
        ev->set = 0;
    pthread_mutex_unlock(&ev->mutex);
    return got;
}

/* ---- Condition variables */

int plat_cond_init(plat_cond *cv)
{
    pthread_condattr_t attr;
    if (pthread_condattr_init(&attr) != 0)
        return -1;
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    int rc = pthread_cond_init(&cv->cond, &attr);
    pthread_condattr_destroy(&attr);
    return rc == 0 ? 0 : -1;
}

void plat_cond_destroy(plat_cond *cv) { pthread_cond_destroy(&cv->cond); }

void plat_cond_broadcast(plat_cond *cv) { pthread_cond_broadcast(&cv->cond); }

// A wakeup may be spurious, so 0 doesn't prove the caller's condition: test it again in a loop.
// Each call starts a fresh limit.
int plat_cond_wait(plat_cond *cv, plat_lock *lock, int ms)
{
    if (ms < 0) {
        pthread_cond_wait(&cv->cond, &lock->mutex);
        return 0;
    }
    struct timespec until = deadline_after(ms);
    return pthread_cond_timedwait(&cv->cond, &lock->mutex, &until) == ETIMEDOUT ? 1 : 0;
}

/* ---- Threads */

struct thread_start {
    plat_threadfct fct;
    void *arg;
};

static void *thread_main(void *p)
{
    // The new thread owns the block and frees it before the call, so nothing leaks if fct never
    // returns.
    thread_start s = *(thread_start *)p;
    free(p);
    s.fct(s.arg);
    return nullptr;
}

int plat_thread_start(plat_thread *t, plat_threadfct fct, void *arg)
{
    thread_start *s = (thread_start *)malloc(sizeof *s);
    if (!s)
        return -1;
    s->fct = fct;
    s->arg = arg;
    if (pthread_create(&t->id, nullptr, thread_main, s) != 0) {
        // No thread took the block over, so it is still ours to free.
        free(s);
        return -1;
    }
    return 0;
}

void plat_thread_join(plat_thread *t) { pthread_join(t->id, nullptr); }

void plat_thread_detach(plat_thread *t) { pthread_detach(t->id); }
