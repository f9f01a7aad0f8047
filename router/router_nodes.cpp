/*
 * The node table, node numbering and routes. The root hands out node
 * numbers; a router that attaches a new neighbour gets a number for it
 * (from its own table at the root, by asking the root elsewhere), makes
 * the link a channel, tells the neighbour its number and the keepalive
 * timing, and from then on routes that number over the link. Routers on
 * the way learn routes from the grants that pass by (see the dispatcher's
 * message processing).
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "router_int.h"

int routermaketable(Router *r);

RouterNode *validnode(Router *r, int n)
{
    if (n < 0 || n >= r->nodecap || n == r->nodenum || !r->nodes || r->nodes[n].number != n)
        return nullptr;
    return &r->nodes[n];
}

/* Grows the node table so that it holds n: to (n + 8) rounded down to a
 * multiple of 8 entries. 0, or 1 when memory runs out. */
int growtable(Router *r, int n)
{
    if (n < r->nodecap)
        return 0;
    int cap = (n + 8) / 8 * 8;
    RouterNode *t = (RouterNode *)realloc(r->nodes, cap * sizeof(RouterNode));
    if (!t) {
        router_oom(r);
        return 1;
    }
    for (int i = r->nodecap; i < cap; i++) {
        t[i] = RouterNode();
        t[i].number = 0xFFFF;
    }
    r->nodes = t;
    r->nodecap = cap;
    return 0;
}

int newnodenum(Router *r)
{
    if (!r->nodes) {
        distlog(0, r, "Internal error (newnodenum)\n");
        return -1;
    }
    for (int i = 1; i < r->nodecap; i++)
        if (r->nodes[i].number == 0xFFFF) {
            r->nodes[i].number = 0xFFFE;
            return i;
        }
    if (r->nodecap >= 0xFFF8) {
        distlog(0, r, "Too many nodes\n");
        return -1;
    }
    int n = r->nodecap;
    if (growtable(r, n) != 0)
        return -1;
    r->nodes[n].number = 0xFFFE;
    return n;
}

int addroute(Router *r, int n, RouterChannel *ch)
{
    if (!ch && r->nodenum != 0)
        return 1;
    TRACE(3, r, "Adding node %d\n", n);
    if (growtable(r, n) != 0)
        return 1;
    RouterNode *e = &r->nodes[n];
    e->number = (uint16_t)n;
    e->route = 1;
    e->users = 0;
    e->channel = ch;
    chanref(ch, (uint16_t)n);
    TRACE(3, r, "New route -> %d/%d.\n", n, 0);
    return 0;
}

int removeroute(Router *r, int n)
{
    if (n == r->nodenum || n < 0 || n >= r->nodecap || r->nodes[n].number == 0xFFFF) {
        distlog(0, r, "Internal error (delroute)\n");
        return -1;
    }
    if (!r->nodes[n].route)
        return 1;
    TRACE(3, r, "Del route -> %d.\n", n);
    r->nodes[n].route = 0;
    if (r->nodes[n].users > 0)
        return 0;
    return delnode(r, n);
}

int sendroot(Router *r, int code, int length, const void *payload)
{
    if (!r->nodes || r->nodecap < 1 || !r->nodes[0].channel || r->nodes[0].channel->closed)
        return 0;
    TRACE(5, r, "SENDRMTCMD (%d->%d): %d\n", r->nodenum, 0, code);
    uint16_t fields[6] = {r->nodenum, 0, 0xFFFF, ROUTER_KIND_CONTROL, (uint16_t)code,
                          (uint16_t)length};
    return router_write(r, r->nodes[0].channel, fields, length ? payload : nullptr) == 0 ? 0 : 1;
}

/* ---- Attaching a neighbour */

/* Asks the root for a number: the grant, or -1. */
static int asknumber(Router *r)
{
    char answer[128];
    RouterSlot *s = slotalloc(r, 0, sizeof answer, answer);
    if (!s)
        return -1;
    int n = -1;
    if (sendquery(r, s, ROUTER_KIND_CONTROL, ROUTER_CTL_ASKNUM, 0, nullptr) == 0 &&
        slotwait(r, s, 0) == ROUTER_GRANT) {
        int len = slotresult(r, s, nullptr, nullptr);
        if (len > 127)
            len = 127;
        answer[len] = 0;
        n = (int)(strtol(answer, nullptr, 10) & 0xFFFF);
        if (n == 0)
            n = -1;
    }
    slotfree(r, s);
    return n;
}

static int getnumber(Router *r)
{
    if (r->nodenum != 0)
        return asknumber(r);
    RL(r);
    int n = newnodenum(r);
    RU(r);
    return n;
}

/* Undoes a failed attach: the entry, the channel and the number. */
static void undoattach(Router *r, int n, RouterChannel *ch, int entry)
{
    RL(r);
    if (entry)
        delnode(r, n);
    else if (ch)
        delchannel(r, ch);
    if (r->nodenum == 0) {
        if (n < r->nodecap && r->nodes[n].number == 0xFFFE)
            r->nodes[n].number = 0xFFFF;
    } else {
        char text[16];
        int len = snprintf(text, sizeof text, "%d", n);
        sendroot(r, ROUTER_CTL_RELEASE, len, text);
    }
    RU(r);
}

/* The links of the wait set, which only the dispatcher changes. */
static int linkcount(Router *r) { return r->nwait.load(); }

int attachnode(Router *r, int readfd, int writefd, int flags)
{
    if (linkcount(r) >= ROUTER_MAXWAIT) {
        distlog(0, r, "Too many connections\n");
        return -1;
    }
    int n = getnumber(r);
    if (n < 0)
        return -1;
    RL(r);
    RouterChannel *ch = addchannel(r, readfd, writefd, flags);
    if (!ch || growtable(r, n) != 0) {
        RU(r);
        undoattach(r, n, ch, 0);
        return -1;
    }
    TRACE(3, r, "Adding node %d\n", n);
    RouterNode *e = &r->nodes[n];
    e->users = 1;
    e->number = (uint16_t)n;
    e->route = 0;
    e->channel = ch;
    chanref(ch, (uint16_t)n);
    RU(r);
    if (postcommand(r, CMD_ADDCHANNEL, ch) != 0) {
        undoattach(r, n, ch, 1);
        return -1;
    }
    TRACE(3, r, "Attaching node %d\n", n);
    char answer[128];
    RouterSlot *s = slotalloc(r, n, sizeof answer, answer);
    if (!s)
        return n;
    /* A neighbour answers these on its dispatcher at once; one that stays
     * silent past the bound loses its link, keepalive or not. */
    if (sendquery(r, s, ROUTER_KIND_CONTROL, ROUTER_CTL_SETNUM, 0, nullptr) == 0)
        slotwaitorlose(r, s, ROUTER_ATTACH_WAIT);
    int count, interval;
    getkeepalive(r, &count, &interval);
    char text[32];
    int len = snprintf(text, sizeof text, "%d/%d", count, interval);
    int st = -1;
    if (sendquery(r, s, ROUTER_KIND_CONTROL, ROUTER_CTL_KATIMING, len, text) == 0)
        st = slotwaitorlose(r, s, ROUTER_ATTACH_WAIT);
    if (st != ROUTER_DONE) {
        TRACE(3, r, "Disabling keepalive on node %d\n", n);
        postcommand(r, CMD_UNSUPERVISE, ch);
    }
    slotfree(r, s);
    return n;
}

int detachbranch(Router *r, int n)
{
    RL(r);
    if (n == r->nodenum || n < 0 || n >= r->nodecap || r->nodes[n].number == 0xFFFF) {
        RU(r);
        distlog(0, r, "Invalid node number %d (detachbranch)\n", n);
        return -1;
    }
    TRACE(3, r, "Detaching node %d\n", n);
    sendrmtcmd(r, n, ROUTER_CTL_CLOSE);
    int rc = 0;
    if (--r->nodes[n].users <= 0)
        rc = delnode(r, n);
    if (r->nodenum != 0) {
        char text[16];
        int len = snprintf(text, sizeof text, "%d", n);
        sendroot(r, ROUTER_CTL_RELEASE, len, text);
    }
    RU(r);
    return rc;
}

/* ---- Small queries */

int nodechannel(Router *r, int n)
{
    RL(r);
    RouterNode *e = validnode(r, n);
    int rc = !e ? -1 : e->channel ? e->channel->closed : 0;
    RU(r);
    return rc;
}

int getnodenum(Router *r) { return r->nodenum; }

int getparentnum(Router *r) { return r->nodenum == 0 ? -1 : r->parentnum; }

int routernodeinfo(Router *r, int n, RouterNodeInfo *info)
{
    RL(r);
    int rc = -1;
    if (r->nodes && n >= 0 && n < r->nodecap && r->nodes[n].number == n) {
        const RouterNode *e = &r->nodes[n];
        info->users = e->users;
        info->route = e->route;
        int parent = r->nodenum != 0 && e->channel && e->channel == r->nodes[0].channel;
        info->peer = !e->channel ? -1 : parent ? r->parentnum : e->channel->peer;
        info->closed = e->channel ? e->channel->closed : 0;
        rc = 0;
    }
    RU(r);
    return rc;
}
