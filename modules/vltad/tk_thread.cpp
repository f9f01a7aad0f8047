/*
 * tk_thread: the queues and the rendezvous of the marshalled mode (see
 * tk_thread.h). One lock guards both queues; each side, while it waits
 * for its own job, runs the jobs the other side queued for it. Jobs live
 * on the stack of the thread that waits for them.
 */
#include "tk_thread.h"

#include <condition_variable>
#include <deque>
#include <chrono>
#include <mutex>

namespace {

struct job {
    const std::function<void()> *fn;
    bool done;
    bool nested; /* raised while the toolkit's thread ran a model call */
    int depth;   /* the model's pump depth when it took the job; -1 not yet */
};

std::mutex mu;
std::condition_variable cv;
std::deque<job *> togui, tomodel;
bool marshalled = false;
bool attached = false;
int guidepth = 0;   /* model calls the toolkit's thread is running */
int modeldepth = 0; /* pump loops the model's thread is in */
void (*wakegui)(void) = nullptr;
bool (*isgui)(void) = nullptr;
bool (*guidispatch)(void) = nullptr;

/* Runs a job without the lock and marks it done. */
void run(std::unique_lock<std::mutex> &lk, job *j)
{
    j->depth = modeldepth;
    lk.unlock();
    (*j->fn)();
    lk.lock();
    j->done = true;
    cv.notify_all();
}

job *take(std::deque<job *> &q, bool nestedonly)
{
    for (auto it = q.begin(); it != q.end(); ++it)
        if (!nestedonly || (*it)->nested) {
            job *j = *it;
            q.erase(it);
            return j;
        }
    return nullptr;
}

void run_gui_job(std::unique_lock<std::mutex> &lk, job *j)
{
    guidepth++;
    run(lk, j);
    guidepth--;
}

} // namespace

void tk_thread_setup(bool m, void (*wake)(void), bool (*ongui)(void), bool (*dispatch)(void))
{
    std::lock_guard<std::mutex> lk(mu);
    marshalled = m;
    wakegui = wake;
    isgui = ongui;
    guidispatch = dispatch;
}

bool tk_thread_marshalled() { return marshalled; }

bool tk_on_toolkit_thread()
{
    return !marshalled || isgui();
}

void tk_thread_attach()
{
    std::lock_guard<std::mutex> lk(mu);
    attached = true;
}

void tk_thread_detach()
{
    std::lock_guard<std::mutex> lk(mu);
    attached = false;
    for (job *j : tomodel)
        j->done = true;
    tomodel.clear();
    cv.notify_all();
}

void tk_on_gui(const std::function<void()> &fn)
{
    if (tk_on_toolkit_thread()) {
        fn();
        return;
    }
    job j{&fn, false, false, -1};
    std::unique_lock<std::mutex> lk(mu);
    togui.push_back(&j);
    cv.notify_all(); /* the toolkit's thread may be waiting for an event */
    lk.unlock();
    wakegui();
    lk.lock();
    while (!j.done) {
        job *e = take(tomodel, true);
        if (e)
            run(lk, e);
        else
            cv.wait(lk);
    }
}

void tk_on_model(const std::function<void()> &fn)
{
    if (!marshalled || !isgui()) {
        fn();
        return;
    }
    std::unique_lock<std::mutex> lk(mu);
    if (!attached)
        return;
    job j{&fn, false, guidepth > 0, -1};
    tomodel.push_back(&j);
    cv.notify_all();
    while (!j.done) {
        job *c = take(togui, false);
        if (c) {
            run_gui_job(lk, c);
        } else if (j.depth >= 0 && modeldepth > j.depth) {
            /* the event's procedure pumps again (a nested modal window):
             * the toolkit's loop must run for it meanwhile */
            lk.unlock();
            bool busy = guidispatch();
            lk.lock();
            if (!busy)
                cv.wait_for(lk, std::chrono::milliseconds(5));
        } else {
            cv.wait(lk);
        }
    }
}

void tk_gui_drain()
{
    std::unique_lock<std::mutex> lk(mu);
    while (job *c = take(togui, false))
        run_gui_job(lk, c);
}

/* The model's pump depth, raised for the life of a pump loop. */
struct pumping {
    std::unique_lock<std::mutex> &lk;
    explicit pumping(std::unique_lock<std::mutex> &l) : lk(l)
    {
        modeldepth++;
        cv.notify_all();
    }
    ~pumping()
    {
        modeldepth--;
        cv.notify_all();
    }
};

void tk_model_pump()
{
    std::unique_lock<std::mutex> lk(mu);
    pumping p(lk);
    while (job *e = take(tomodel, false))
        run(lk, e);
}

void tk_model_wait()
{
    std::unique_lock<std::mutex> lk(mu);
    cv.wait(lk, [] { return !tomodel.empty(); });
}

void tk_model_until(const bool *flag)
{
    std::unique_lock<std::mutex> lk(mu);
    pumping p(lk);
    while (!*flag) {
        job *e = take(tomodel, false);
        if (e)
            run(lk, e);
        else
            cv.wait(lk);
    }
}
