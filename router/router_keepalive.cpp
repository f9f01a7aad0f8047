/*
 * Keepalive: a timer thread per router counts ticks (a quarter of the
 * interval each) and writes the timer signal (the value 1) into the
 * command pipe at every tick; the dispatcher then declares lost the links
 * silent for more than count intervals and pings a parent silent for one.
 * Looking at every tick, not once per interval, finds a silent link lost
 * within one tick of its count intervals, whatever the timer's phase at
 * its last message (once per interval, a link could stay count + 1
 * intervals). The pair count/interval is set at
 * the root and handed down to every attached node. Stopping the timer
 * joins its thread, so no tick runs after the router changed or went.
 */
#include <errno.h>
#include <time.h>
#include <unistd.h>

#include <new>

#include "router_int.h"

struct KeepaliveTimer {
    pthread_t thread;
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int stop;
    int period_ms;
    Router *router;
};

static void tickonce(Router *r)
{
    uint32_t now = ++r->tick;
    if ((int32_t)(now - r->nextsignal.load()) >= 0) {
        void *signal = (void *)1;
        ssize_t n;
        do
            n = write(r->command.writefd, &signal, sizeof signal);
        while (n < 0 && errno == EINTR);
        r->nextsignal = now + 1;
    }
}

static void addms(struct timespec *ts, int ms)
{
    ts->tv_sec += ms / 1000;
    ts->tv_nsec += (long)(ms % 1000) * 1000000L;
    if (ts->tv_nsec >= 1000000000L) {
        ts->tv_sec++;
        ts->tv_nsec -= 1000000000L;
    }
}

static void *timerthread(void *arg)
{
    KeepaliveTimer *t = (KeepaliveTimer *)arg;
    struct timespec due;
    clock_gettime(CLOCK_MONOTONIC, &due);
    pthread_mutex_lock(&t->mutex);
    for (;;) {
        addms(&due, t->period_ms);
        int rc = 0;
        while (!t->stop && rc != ETIMEDOUT)
            rc = pthread_cond_timedwait(&t->cond, &t->mutex, &due);
        if (t->stop)
            break;
        pthread_mutex_unlock(&t->mutex);
        tickonce(t->router);
        pthread_mutex_lock(&t->mutex);
    }
    pthread_mutex_unlock(&t->mutex);
    return nullptr;
}

static KeepaliveTimer *newtimer(Router *r, int period_ms)
{
    KeepaliveTimer *t = new (std::nothrow) KeepaliveTimer();
    if (!t)
        return nullptr;
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&t->cond, &attr);
    pthread_condattr_destroy(&attr);
    pthread_mutex_init(&t->mutex, nullptr);
    t->period_ms = period_ms;
    t->router = r;
    if (pthread_create(&t->thread, nullptr, timerthread, t) != 0) {
        pthread_cond_destroy(&t->cond);
        pthread_mutex_destroy(&t->mutex);
        delete t;
        return nullptr;
    }
    return t;
}

static void deletetimer(KeepaliveTimer *t)
{
    pthread_mutex_lock(&t->mutex);
    t->stop = 1;
    pthread_cond_signal(&t->cond);
    pthread_mutex_unlock(&t->mutex);
    pthread_join(t->thread, nullptr);
    pthread_cond_destroy(&t->cond);
    pthread_mutex_destroy(&t->mutex);
    delete t;
}

void stopkatimer(Router *r)
{
    if (!r->timer)
        return;
    deletetimer(r->timer);
    r->timer = nullptr;
    TRACE(3, r, "KeepAlive timer stopped\n");
}

/* Stores the pair and starts a timer for it: 0, or 1 without a timer. */
static int starttimer(Router *r, int interval, int count)
{
    int period = interval / 4;
    r->kainterval = interval;
    r->kacount = count;
    r->katicks = interval / period;
    r->kalost = count * r->katicks;
    r->nextsignal = r->tick + 1;
    r->timer = newtimer(r, period * 1000);
    if (!r->timer)
        return 1;
    TRACE(3, r, "KeepAlive timer (%d/%d) started\n", count, interval);
    return 0;
}

int setkatimer(Router *r, int interval, int count)
{
    if (interval < 5)
        interval = 4;
    if (count < 1)
        count = 0;
    if (r->kacount && count && interval == r->kainterval) {
        r->kacount = count;
        r->kalost = count * r->katicks;
        TRACE(3, r, "KeepAlive timer (%d/%d) updated\n", count, interval);
        return 0;
    }
    stopkatimer(r);
    if (count == 0) {
        TRACE(3, r, "KeepAlive disabled\n");
        r->kacount = 0;
        r->kainterval = 0;
        return 0;
    }
    return starttimer(r, interval, count);
}

int startkatimer(Router *r) { return starttimer(r, 60, 2); }

int postkeepalive(Router *r, int count, int interval)
{
    int pair[2] = {interval, count};
    return postcommand(r, CMD_SETKEEPALIVE, pair);
}

void getkeepalive(Router *r, int *count, int *interval)
{
    if (count)
        *count = r ? r->kacount : 2;
    if (interval)
        *interval = r ? r->kainterval : 60;
}
