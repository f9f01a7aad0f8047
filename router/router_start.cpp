/*
 * Starting and stopping a root router: node number 0, a node table whose
 * entry 0 is this node, and the dispatcher on a thread of its own. The
 * start waits until the dispatcher runs (or failed), so that a router it
 * returns always executes the commands posted to it.
 */
#include "router_int.h"

int routermaketable(Router *r);

static void *dispatcherthread(void *arg)
{
    dispatcher((Router *)arg);
    return nullptr;
}

Router *startrouter(RouterStreamFn handler, void *data)
{
    Router *r = newdispatcher(handler, data);
    if (!r)
        return nullptr;
    r->nodenum = 0;
    TRACE(3, r, "Adding node %d\n", 0);
    if (routermaketable(r) == 0) {
        r->nodes[0].users = 1;
        r->nodes[0].number = 0;
        r->nodes[0].route = 0;
        r->nodes[0].channel = nullptr;
    }
    r->has_thread = 1;
    if (pthread_create(&r->dispatcher_thread, nullptr, dispatcherthread, r) != 0) {
        distlog(0, r, "Cannot start dispatcher\n");
        freerouter(r);
        return nullptr;
    }
    plat_event_wait(&r->started, -1);
    if (r->startresult != 0) {
        pthread_join(r->dispatcher_thread, nullptr);
        freerouter(r);
        return nullptr;
    }
    return r;
}

void stoprouter(Router *r)
{
    if (!r)
        return;
    /* A child router runs on its caller's thread, which frees it once the
     * stop is taken: nothing of it is read after the post. */
    int joined = r->has_thread;
    postcommand(r, CMD_STOP, nullptr);
    if (joined) {
        pthread_join(r->dispatcher_thread, nullptr);
        freerouter(r);
    }
}
