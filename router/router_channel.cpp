/*
 * Channels, wait entries and streams. A channel is the router's record of
 * one link to a neighbouring process (a pair of pipes or a socket); its
 * wait entry puts it into the dispatcher's poll set. Streams are numbered
 * mailboxes opened for one peer node: messages whose kind is the stream
 * number go to the stream's callback on the dispatcher thread. This file
 * also holds startchild, the router of a process started as a child,
 * which runs its dispatcher on the calling thread around the parent link.
 */
#include <stdlib.h>
#include <string.h>

#include "router_int.h"

RouterChannel *addchannel(Router *r, int readfd, int writefd, int flags)
{
    if (readfd < 0 || writefd < 0)
        return nullptr;
    /* A closed link waiting for deletion no longer holds its descriptors. */
    for (RouterChannel *c = r->channels; c; c = c->next)
        if (!c->closed && (c->readfd == readfd || c->writefd == writefd)) {
            distlog(0, r, "Adding the same channel twice (addchannel)\n");
            return nullptr;
        }
    RouterChannel *ch = (RouterChannel *)calloc(1, sizeof(RouterChannel));
    if (!ch) {
        router_oom(r);
        return nullptr;
    }
    TRACE(3, r, "Adding channel %p (%d)\n", (void *)ch, r->nchannels + 1);
    ch->readfd = readfd;
    ch->writefd = writefd;
    ch->flags = flags;
    plat_lock_init(&ch->wlock);
    router_outinit(ch);
    ch->next = r->channels;
    r->channels = ch;
    r->nchannels++;
    return ch;
}

void chanref(RouterChannel *ch, uint16_t node)
{
    if (!ch)
        return;
    if (ch->refs++ == 0)
        ch->peer = node;
}

int openchannel(Router *r, int index, RouterChannel *ch)
{
    WaitEntry *e = (WaitEntry *)calloc(1, sizeof(WaitEntry));
    if (!e) {
        router_oom(r);
        return 1;
    }
    e->fd = ch->readfd;
    e->channel = index > 0 ? ch : nullptr;
    e->lasttick = r->tick;
    e->supervised = 1;
    r->wait[index] = e;
    return 0;
}

int closechannel(Router *r, RouterChannel *ch)
{
    for (int i = 1; i < r->nwait; i++) {
        WaitEntry *e = r->wait[i];
        if (!e->dead && e->channel == ch) {
            e->dead = 1;
            e->channel = nullptr;
            return 0;
        }
    }
    return 1;
}

/* ---- Streams */

int addstream(Router *r, RouterStream *s)
{
    int k = 1;
    while (k < r->streamcap && r->streams[k].cb)
        k++;
    if (k == r->streamcap) {
        RouterStream *t =
            (RouterStream *)realloc(r->streams, (r->streamcap + 8) * sizeof(RouterStream));
        if (!t) {
            router_oom(r);
            return -1;
        }
        memset(t + r->streamcap, 0, 8 * sizeof(RouterStream));
        r->streams = t;
        r->streamcap += 8;
    }
    r->streams[k] = *s;
    TRACE(4, r, "Adding stream %d (%d-%p/%p).\n", k, s->node, (void *)s->cb, s->data);
    return k;
}

int clearstream(Router *r, int number)
{
    if (number < 1 || number >= r->streamcap)
        return -1;
    TRACE(4, r, "Removing stream %d (%d).\n", number, r->streams[number].node);
    r->streams[number].node = 0xFFFF;
    r->streams[number].cb = nullptr;
    r->streams[number].data = nullptr;
    return 0;
}

int delstream(Router *r, int node)
{
    for (int k = r->streamcap - 1; k >= 1; k--) {
        if (!r->streams[k].cb || r->streams[k].node != node)
            continue;
        r->streams[k].cb(r, r->streams[k].data, ROUTER_CLOSING);
        if (k < r->streamcap)
            clearstream(r, k);
    }
    return 0;
}

/* The dispatcher's tables may be changed directly: on its own thread, or
 * while no dispatcher runs. */
static int direct(Router *r)
{
    if (on_dispatcher(r))
        return 1;
    RL(r);
    int running = r->running;
    RU(r);
    return !running;
}

int newstream(Router *r, int node, RouterStreamFn cb, void *data)
{
    RouterStream s = {node, cb, data};
    if (direct(r)) {
        RL(r);
        int k = addstream(r, &s);
        RU(r);
        return k;
    }
    return postcommand(r, CMD_ADDSTREAM, &s);
}

int removestream(Router *r, int number)
{
    if (direct(r)) {
        RL(r);
        int rc = clearstream(r, number);
        RU(r);
        return rc;
    }
    return postcommand(r, CMD_REMOVESTREAM, (void *)(intptr_t)number);
}

int countopen(Router *r, int node, int *streams, int *slots)
{
    *streams = 0;
    *slots = 0;
    if (node == r->nodenum)
        return -1;
    for (int k = 0; k < r->streamcap; k++) {
        int n = r->streams[k].node;
        if (r->streams[k].cb && n != r->nodenum && (n == node || (node < 0 && n != 0xFFFF)))
            (*streams)++;
    }
    for (int i = 0; i < r->nslots; i++) {
        RouterSlot *s = r->slots[i];
        if (s->state != 0 && s->node != r->nodenum && (s->node == node || node < 0))
            (*slots)++;
    }
    return 0;
}

int postcountopen(Router *r, int node, int *streams, int *slots)
{
    int c[3] = {node, 0, 0};
    int rc;
    if (direct(r)) {
        RL(r);
        rc = countopen(r, node, &c[1], &c[2]);
        RU(r);
    } else {
        rc = postcommand(r, CMD_COUNTOPEN, c);
    }
    if (streams)
        *streams = c[1];
    if (slots)
        *slots = c[2];
    return rc;
}

int postdetach(Router *r)
{
    if (on_dispatcher(r)) {
        RL(r);
        int rc = detachparent(r);
        RU(r);
        return rc;
    }
    return postcommand(r, CMD_DETACH, nullptr);
}

int isdetached(Router *r) { return r ? r->detached : 0; }

/* ---- The router of a child process */

static int makenodetable(Router *r)
{
    if (r->nodes)
        return 0;
    r->nodes = (RouterNode *)calloc(8, sizeof(RouterNode));
    if (!r->nodes) {
        router_oom(r);
        return -1;
    }
    for (int i = 0; i < 8; i++)
        r->nodes[i].number = 0xFFFF;
    r->nodecap = 8;
    return 0;
}

int startchild(int readfd, int writefd, int flags, RouterStreamFn handler, void *data,
               Router **started)
{
    Router *r = newdispatcher(handler, data);
    if (!r)
        return -1;
    RouterChannel *ch = addchannel(r, readfd, writefd, flags);
    if (!ch) {
        freerouter(r);
        return -1;
    }
    TRACE(3, r, "Adding node %d\n", 0);
    if (makenodetable(r) != 0) {
        freerouter(r);
        return -1;
    }
    r->nodes[0].users = 1;
    r->nodes[0].number = 0;
    r->nodes[0].route = 0;
    r->nodes[0].channel = ch;
    chanref(ch, 0);
    r->publish = started;
    dispatcher(r);
    int rc = r->startresult;
    if (!r->detached) {
        RL(r);
        delnode(r, 0);
        RU(r);
    }
    freerouter(r);
    return rc;
}

int routermaketable(Router *r) { return makenodetable(r); }
