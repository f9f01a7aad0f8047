/*
 * What the dispatcher does with one complete message from a link: forward
 * it toward its destination, or take it as this node's own (router control,
 * replies for waiting slots, queries for the node-command queue, stream
 * data). The wire protocol carries no authentication, so the router checks
 * every message against the link it came in on: a source must be routed
 * over that link, numbering and keepalive settings come only from the
 * parent link, routes are learned from grants only when they come down
 * from the root, released only by the branch that holds them, and a reply
 * reaches a slot only from the node and the link its question went to; a
 * stream takes messages only from the node it was opened for. A direct
 * neighbour that breaks the protocol (a query too long, an unknown control
 * code or kind, a forged source) gets the error answer and loses its link;
 * nothing else changes.
 */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "router_int.h"

enum { READ_OK = 0, READ_END = 1, READ_FAIL = 2 };

int processmessage(Router *r, WaitEntry *e, RouterMessage *msg);

/* The payload as a terminated text of at most 63 characters. */
static void payloadtext(const RouterMessage *msg, char *out, size_t size)
{
    size_t n = msg->length < size - 1 ? msg->length : size - 1;
    memcpy(out, msg->payload, n);
    out[n] = 0;
}

static long payloadnumber(const RouterMessage *msg)
{
    char text[64];
    payloadtext(msg, text, sizeof text);
    return strtol(text, nullptr, 10);
}

static RouterChannel *parentlink(Router *r)
{
    if (r->nodenum == 0 || !r->nodes || r->nodecap < 1 || r->nodes[0].number != 0)
        return nullptr;
    return r->nodes[0].channel;
}

/* The node at the other end of the entry's link. */
static int directpeer(Router *r, WaitEntry *e)
{
    if (e->channel && e->channel == parentlink(r))
        return r->parentnum;
    return e->channel ? e->channel->peer : -1;
}

/* A protocol fault of the peer: closes the link when the message came
 * from the neighbour itself; a fault of a node further away only gets its
 * error answer, since its own link is not this one. */
static int fault(Router *r, WaitEntry *e, RouterMessage *msg)
{
    if (msg->source != directpeer(r, e))
        return READ_OK;
    TRACE(2, r, "Protocol error from node %d: closing connection.\n", msg->source);
    return READ_FAIL;
}

/* A message whose source is routed over another link than the one it came
 * in on, or that claims this node as its source, is forged. */
static int forgedsource(Router *r, WaitEntry *e, RouterMessage *msg)
{
    if (r->nodenum == 0xFFFF)
        return 0;
    if (msg->source == r->nodenum)
        return 1;
    RouterNode *src = validnode(r, msg->source);
    return src && src->channel != e->channel;
}

static RouterChannel *routeof(Router *r, int n)
{
    RouterNode *node = validnode(r, n);
    return node ? node->channel : nullptr;
}

/* ---- Forwarding */

/* A grant passing by teaches the route to the new node, when it comes from
 * the root down the parent link. */
static void learngrant(Router *r, WaitEntry *e, RouterMessage *msg, RouterChannel *dest)
{
    if (r->nodenum == 0 || msg->source != 0 || e->channel != parentlink(r))
        return;
    long n = payloadnumber(msg);
    if (n < 1 || n > 0xFFF7 || n == r->nodenum || n == r->parentnum)
        return;
    RL(r);
    if (n < r->nodecap && r->nodes[n].number != 0xFFFF &&
        (r->nodes[n].number != n || r->nodes[n].channel != dest)) {
        TRACE(2, r, "Redefining route to %d.\n", (int)n);
        delnode(r, (int)n);
    }
    addroute(r, (int)n, dest);
    RU(r);
}

/* A release passing by drops this router's route to the node, when the
 * route leads into the branch the release comes from. */
static void learnrelease(Router *r, WaitEntry *e, RouterMessage *msg)
{
    long n = payloadnumber(msg);
    RL(r);
    if (n > 0 && n < r->nodecap && r->nodes[n].number == n && r->nodes[n].channel == e->channel)
        removeroute(r, (int)n);
    RU(r);
}

static int forward(Router *r, WaitEntry *e, RouterMessage *msg, RouterChannel *dest)
{
    if (!dest || dest->closed) {
        /* Answered in the name of the node that cannot be reached, so that
         * the asker's slot, taken for that node, learns of the loss. A reply
         * is never answered: it would land on a slot of the other side. */
        if (msg->kind == (int16_t)ROUTER_KIND_REPLY)
            return READ_OK;
        uint16_t fields[6] = {msg->destination, msg->source, msg->slot, ROUTER_KIND_REPLY,
                              (uint16_t)ROUTER_UNREACHABLE, 23};
        if (msg->channel) {
            TRACE(5, r, "SENDREPLY (%d->%d): %d %d %d\n", r->nodenum, msg->source, -1,
                  ROUTER_UNREACHABLE, msg->slot);
            router_write(r, msg->channel, fields, "destination unreachable");
        }
        return READ_OK;
    }
    if (msg->kind == (int16_t)ROUTER_KIND_REPLY && msg->code == ROUTER_GRANT)
        learngrant(r, e, msg, dest);
    else if (msg->kind == (int16_t)ROUTER_KIND_CONTROL && msg->code == ROUTER_CTL_RELEASE)
        learnrelease(r, e, msg);
    uint16_t fields[6] = {msg->source, msg->destination, msg->slot, (uint16_t)msg->kind,
                          (uint16_t)msg->code, msg->length};
    router_write(r, dest, fields, msg->length ? msg->payload : nullptr);
    return READ_OK;
}

/* ---- Router control for this node */

static int asknumber(Router *r, WaitEntry *e, RouterMessage *msg)
{
    if (r->nodenum != 0) {
        replyerror(r, msg, -1, "not root node");
        return READ_OK;
    }
    if (!msg->channel) {
        replyerror(r, msg, -1, "too many nodes");
        return READ_OK;
    }
    RL(r);
    int n = newnodenum(r);
    if (n < 0) {
        RU(r);
        replyerror(r, msg, -1, "too many nodes");
        return READ_OK;
    }
    addroute(r, n, msg->channel);
    RU(r);
    char text[16];
    int len = snprintf(text, sizeof text, "%d", n);
    sendreply(r, msg, ROUTER_GRANT, len, text);
    return READ_OK;
}

static int setnumber(Router *r, WaitEntry *e, RouterMessage *msg)
{
    if (r->nodenum != 0xFFFF || e->channel != r->nodes[0].channel) {
        replyerror(r, msg, -1, "node number already set");
        return READ_OK;
    }
    if (msg->destination == 0 || msg->destination > 0xFFF7 || msg->destination == msg->source ||
        msg->source > 0xFFF7) {
        replyerror(r, msg, -1, "operation not allowed");
        return fault(r, e, msg);
    }
    RL(r);
    r->nodenum = msg->destination;
    r->parentnum = msg->source;
    if (msg->source != 0) {
        addroute(r, msg->source, r->nodes[0].channel);
        msg->channel = r->nodes[0].channel;
    }
    RU(r);
    replyheader(r, msg, ROUTER_DONE);
    return READ_OK;
}

/* "count/interval": a decimal count, a slash, a digit and the interval. */
static int parsetiming(const RouterMessage *msg, int *count, int *interval)
{
    char text[64];
    payloadtext(msg, text, sizeof text);
    char *end;
    long c = strtol(text, &end, 10);
    if (end == text || *end != '/' || !isdigit((unsigned char)end[1]))
        return -1;
    *count = (int)c;
    *interval = atoi(end + 1);
    return 0;
}

static int katiming(Router *r, WaitEntry *e, RouterMessage *msg)
{
    if (r->nodenum == 0 || r->nchannels != 1 || e->channel != parentlink(r) ||
        msg->source != r->parentnum) {
        replyerror(r, msg, -1, "operation not allowed");
        return READ_OK;
    }
    int count, interval;
    if (parsetiming(msg, &count, &interval) != 0) {
        replyerror(r, msg, -1, "invalid KA timing");
        return READ_OK;
    }
    if (setkatimer(r, interval, count) != 0)
        replyerror(r, msg, -1, "changetimer failed");
    else
        replyheader(r, msg, ROUTER_DONE);
    return READ_OK;
}

static int control(Router *r, WaitEntry *e, RouterMessage *msg)
{
    switch ((uint16_t)msg->code) {
    case ROUTER_CTL_ASKNUM:
        return asknumber(r, e, msg);
    case ROUTER_CTL_RELEASE:
        if (r->nodenum == 0)
            learnrelease(r, e, msg);
        return READ_OK;
    case ROUTER_CTL_SETNUM:
        return setnumber(r, e, msg);
    case ROUTER_CTL_KATIMING:
        return katiming(r, e, msg);
    case ROUTER_CTL_PING:
        replyheader(r, msg, ROUTER_DONE);
        return READ_OK;
    default:
        replyerror(r, msg, -1, "unknown message flag");
        return fault(r, e, msg);
    }
}

/* A reply goes to its slot only when the slot waits for an answer from
 * that node over that link. */
static void reply(Router *r, WaitEntry *e, RouterMessage *msg)
{
    RouterSlot *slot = nullptr;
    RL(r);
    if (msg->slot < r->nslots && r->slots[msg->slot]) {
        RouterSlot *s = r->slots[msg->slot];
        if (s->node == msg->source && s->channel == e->channel)
            slot = s;
    }
    RU(r);
    if (slot)
        deliverreply(r, msg, slot);
}

static int stream(Router *r, WaitEntry *e, RouterMessage *msg)
{
    RouterStream *s = nullptr;
    if (msg->kind < r->streamcap && r->streams[msg->kind].cb &&
        r->streams[msg->kind].node == msg->source)
        s = &r->streams[msg->kind];
    if (!s) {
        /* Not a fault: a stream may end while its peer still sends. */
        replyerror(r, msg, -1, "unknown message flag");
        return READ_OK;
    }
    s->cb(r, s->data, msg);
    return READ_OK;
}

int processmessage(Router *r, WaitEntry *e, RouterMessage *msg)
{
    RL(r);
    int forged = forgedsource(r, e, msg);
    RouterChannel *dest = routeof(r, msg->destination);
    msg->channel = routeof(r, msg->source);
    RU(r);
    if (forged) {
        TRACE(2, r, "Message from node %d on a wrong link: closing connection.\n", msg->source);
        return READ_FAIL;
    }
    if (r->nodenum != 0xFFFF && msg->destination != r->nodenum)
        return forward(r, e, msg, dest);
    switch (msg->kind) {
    case (int16_t)ROUTER_KIND_CONTROL:
        return control(r, e, msg);
    case (int16_t)ROUTER_KIND_REPLY:
        reply(r, e, msg);
        return READ_OK;
    case ROUTER_KIND_QUERY:
        if (queuequery(r, msg), msg->length > ROUTER_QUERY_MAX)
            return fault(r, e, msg);
        return READ_OK;
    default:
        if (msg->kind > 0)
            return stream(r, e, msg);
        replyerror(r, msg, -1, "unknown message flag");
        return fault(r, e, msg);
    }
}
