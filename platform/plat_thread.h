/*
 * Threads and events of the operating-system layer. An event is a flag
 * that one thread sets and others wait for; an auto-reset event lets one
 * waiter through per setting and clears itself, a manual-reset event stays
 * set until it is reset. Waits with a time limit count on the monotonic
 * clock, so that a change of the wall clock neither shortens nor stretches
 * them. Threads are joinable; plat_thread_join waits for the end of one.
 * Plain C over POSIX threads; nothing throws.
 */
#ifndef VORLA_PLAT_THREAD_H
#define VORLA_PLAT_THREAD_H

#include <pthread.h>
#include <stdint.h>

#include "plat.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Events */
typedef struct plat_event {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int set;
    int autoreset;
} plat_event;

/* 0, or -1 when the event cannot be made. */
int plat_event_init(plat_event *ev, int autoreset, int initially_set);
void plat_event_destroy(plat_event *ev);
void plat_event_set(plat_event *ev);
void plat_event_reset(plat_event *ev);
/* Waits until the event is set, at most ms milliseconds (a negative value:
 * no limit). 1 when it was set (an auto-reset event is cleared again), 0
 * when the time ran out. */
int plat_event_wait(plat_event *ev, int ms);

/* ---- Condition variables, used with a plat_lock held once by the caller.
 * Waits with a limit count on the monotonic clock. */
typedef struct plat_cond {
    pthread_cond_t cond;
} plat_cond;

int plat_cond_init(plat_cond *cv);
void plat_cond_destroy(plat_cond *cv);
void plat_cond_broadcast(plat_cond *cv);
/* Releases the lock while waiting, at most ms milliseconds (negative: no
 * limit); 0 when woken, 1 when the time ran out. */
int plat_cond_wait(plat_cond *cv, struct plat_lock *lock, int ms);

/* ---- Threads */
typedef struct plat_thread {
    pthread_t id;
} plat_thread;

typedef void (*plat_threadfct)(void *arg);

/* Starts fct(arg) on a new thread: 0, or -1 when no thread can be made. */
int plat_thread_start(plat_thread *t, plat_threadfct fct, void *arg);
/* Waits for the thread's end and releases it. */
void plat_thread_join(plat_thread *t);
/* Lets the thread's resources go when it ends, without a join. */
void plat_thread_detach(plat_thread *t);

#ifdef __cplusplus
}
#endif

#endif
