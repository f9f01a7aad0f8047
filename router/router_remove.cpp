/*
 * Removing routes, nodes and channels, and detaching from the parent.
 * When a link breaks, the slots waiting on it fail with -2, the routes
 * through it are dropped and the nodes that nothing uses any more go,
 * their streams told with the closing mark; the channel record goes once
 * no node entry refers to it. A child that detaches becomes a root.
 */
#include <unistd.h>

#include <stdlib.h>

#include "router_int.h"

/* Fails the slots that wait on the channel (the router lock and the
 * channel's write lock are held). */
static void failslots(Router *r, RouterChannel *ch)
{
    for (int i = 0; i < r->nslots; i++) {
        RouterSlot *s = r->slots[i];
        /* A slot that no longer waits keeps its answer for its owner. */
        if (s->channel != ch || s->state != 2)
            continue;
        s->replylen = 0;
        if (s->cb) {
            s->state = 5;
            s->cb(r, s, s->cbdata, ROUTER_UNREACHABLE);
        }
        if (s->state == 6) {
            releaseslot(r, s);
        } else {
            s->state = ROUTER_UNREACHABLE;
            plat_event_set(&s->event);
        }
    }
}

int delroute(Router *r, RouterChannel *link)
{
    RL(r);
    RouterChannel *ch = r->channels;
    while (ch && ch != link)
        ch = ch->next;
    if (!ch) {
        RU(r);
        return 0;
    }
    chanlock(ch);
    ch->refs++;
    failslots(r, ch);
    ch->refs--;
    ch->closed = 1;
    router_linkgone(ch);
    chanunlock(ch);
    if (ch->refs <= 0) {
        delchannel(r, ch);
        RU(r);
        return 0;
    }
    TRACE(3, r, "Channel %p waiting for deletion (%d).\n", (void *)ch, ch->refs);
    for (int k = 1; k < r->nodecap; k++) {
        RouterNode *e = &r->nodes[k];
        if (k == r->parentnum || e->number != k || e->channel != ch || !e->route)
            continue;
        TRACE(3, r, "Del route -> %d.\n", k);
        e->route = 0;
        if (e->users <= 0)
            delnode(r, k);
    }
    RU(r);
    return 0;
}

int delnode(Router *r, int n)
{
    if (n == r->nodenum || n < 0 || n >= r->nodecap || r->nodes[n].number == 0xFFFF) {
        distlog(0, r, "Internal error (delnode)\n");
        return -1;
    }
    TRACE(3, r, "Removing node %d\n", n);
    if (r->running) {
        if (on_dispatcher(r)) {
            delstream(r, n);
        } else {
            RU(r);
            postcommand(r, CMD_DELSTREAMS, (void *)(intptr_t)n);
            RL(r);
        }
    }
    RouterNode *e = &r->nodes[n];
    RouterChannel *ch = e->channel;
    e->number = 0xFFFF;
    e->channel = nullptr;
    e->users = 0;
    e->route = 0;
    if (ch && --ch->refs <= 0)
        delchannel(r, ch);
    return 0;
}

int delchannel(Router *r, RouterChannel *ch)
{
    if (ch->refs > 0) {
        distlog(0, r, "Trying to remove channel in use!!!!\n");
        return -1;
    }
    RouterChannel **link = &r->channels;
    while (*link && *link != ch)
        link = &(*link)->next;
    if (!*link) {
        distlog(0, r, "Trying to remove an inexistant channel!!!!\n");
        return -1;
    }
    *link = ch->next;
    /* A leaving dispatcher no longer takes commands: the wait entry is
     * closed here, under the router lock it walks the entries with. */
    if (r->running)
        removewaitentry(r, ch);
    else
        closechannel(r, ch);
    TRACE(3, r, "Removing channel %p (%d)\n", (void *)ch, r->nchannels);
    router_lastflush(ch);
    router_releasefds(ch);
    router_outfree(ch);
    plat_lock_destroy(&ch->wlock);
    free(ch);
    r->nchannels--;
    return 0;
}

int detachparent(Router *r)
{
    if (r->nodenum == 0)
        return 0;
    int streams = 0, slots = 0;
    for (int k = 0; k < r->streamcap; k++) {
        int n = r->streams[k].node;
        if (r->streams[k].cb && n != r->nodenum && n != 0xFFFF)
            streams++;
    }
    for (int i = 0; i < r->nslots; i++)
        if (r->slots[i]->state != 0 && r->slots[i]->node != r->nodenum)
            slots++;
    if (r->nchannels > 1 || streams || slots) {
        distlog(0, r, "Detach rejected (chns=%d slots=%d streams=%d)\n", r->nchannels, slots,
                streams);
        return -1;
    }
    /* The parent link is closed (a socket too) when its channel goes with
     * the last node that uses it. */
    RouterChannel *parent = r->channels;
    if (parent)
        parent->ownfds = 1;
    for (int j = 0; j < r->nodecap; j++) {
        RouterNode *e = &r->nodes[j];
        if (j == r->nodenum || e->number == 0xFFFF)
            continue;
        if (e->route) {
            TRACE(3, r, "Del route -> %d.\n", j);
            e->route = 0;
            if (e->users <= 0)
                delnode(r, j);
        } else {
            delnode(r, j);
        }
    }
    TRACE(3, r, "Detached from %d. Becoming root node.\n", r->parentnum);
    r->detached = 1;
    r->nodenum = 0;
    TRACE(3, r, "Adding node %d\n", 0);
    r->nodes[0].users = 1;
    r->nodes[0].number = 0;
    r->nodes[0].route = 0;
    r->nodes[0].channel = nullptr;
    /* An answer still held for a query that came over the parent link (the
     * run of the model that detached) keeps the channel's record until it
     * is let go; the link itself is out of use from now on. */
    if (parent && r->channels == parent && !parent->next && parent->refs > 0) {
        chanlock(parent);
        parent->closed = 1;
        router_linkgone(parent);
        chanunlock(parent);
        removewaitentry(r, parent);
    }
    if (r->channels && !(r->channels == parent && !parent->next && parent->closed)) {
        distlog(0, r, "Internal error (detachparent)\n");
        return -1;
    }
    return 0;
}

int sendrmtcmd(Router *r, int node, int code)
{
    if (node < 0 || node >= r->nodecap || !r->nodes[node].channel)
        return 1;
    RouterChannel *ch = r->nodes[node].channel;
    if (ch->closed)
        return 0;
    TRACE(5, r, "SENDRMTCMD (%d->%d): %d\n", r->nodenum, node, code);
    uint16_t fields[6] = {r->nodenum, (uint16_t)node, 0xFFFF, ROUTER_KIND_CONTROL, (uint16_t)code, 0};
    return router_write(r, ch, fields, nullptr) == 0 ? 0 : 1;
}
