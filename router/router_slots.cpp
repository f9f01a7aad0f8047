/*
 * Reply slots, the two reply writers and the query queue. A thread asks
 * another node by taking a slot for it, sending a question that carries
 * the slot's number and waiting on the slot (or letting a callback take
 * the answer on the dispatcher thread). Queries for this node go through a
 * queue to the node-command handler, run one at a time on a thread of
 * their own so that the dispatcher never waits for the handler.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "router_int.h"

/* ---- Taking and giving back slots */

static RouterSlot *makeslot(Router *r)
{
    if (r->nslots >= r->slotcap) {
        if (r->slotcap >= 0xFFF7) {
            distlog(0, r, "Too many slots\n");
            return nullptr;
        }
        RouterSlot **t = (RouterSlot **)realloc(r->slots, (r->slotcap + 8) * sizeof(RouterSlot *));
        if (!t) {
            router_oom(r);
            return nullptr;
        }
        r->slots = t;
        r->slotcap += 8;
    }
    RouterSlot *s = (RouterSlot *)calloc(1, sizeof(RouterSlot));
    if (!s || plat_event_init(&s->event, 1, 0) != 0) {
        free(s);
        router_oom(r);
        return nullptr;
    }
    s->number = (uint16_t)r->nslots;
    s->node = 0xFFFF;
    r->slots[r->nslots++] = s;
    r->freeslots++;
    return s;
}

RouterSlot *slotalloc(Router *r, int node, int capacity, void *buffer)
{
    RL(r);
    RouterNode *n = validnode(r, node);
    if (!n || !n->channel || n->channel->closed) {
        RU(r);
        distlog(0, r, "Invalid node number for slotalloc (%d)\n", node);
        return nullptr;
    }
    RouterSlot *s = nullptr;
    if (r->freeslots > 0) {
        /* A slot in use changes its state under its channel's lock, not
         * the router's: its node, set and cleared under the router lock,
         * is tested first, so that only free slots have their state read. */
        for (int i = 0; i < r->nslots && !s; i++)
            if (r->slots[i]->node == 0xFFFF && r->slots[i]->state == 0)
                s = r->slots[i];
        if (!s) {
            RU(r);
            distlog(0, r, "Internal error (slotalloc)\n");
            return nullptr;
        }
    } else if (!(s = makeslot(r))) {
        RU(r);
        return nullptr;
    }
    s->state = 3;
    s->node = (uint16_t)node;
    s->channel = n->channel;
    s->capacity = capacity;
    s->buffer = capacity > 0 ? (unsigned char *)buffer : nullptr;
    s->replylen = 0;
    n->users++;
    r->freeslots--;
    RU(r);
    return s;
}

int setslotcb(Router *r, RouterSlot *slot, RouterSlotFn cb, void *data)
{
    slot->cb = cb;
    slot->cbdata = data;
    return 0;
}

int slotnumber(RouterSlot *slot) { return slot ? slot->number : -1; }

/* Under the router lock: the slot becomes free again. */
void releaseslot(Router *r, RouterSlot *s)
{
    if (s->capacity < 0)
        free(s->buffer);
    RouterNode *n = validnode(r, s->node);
    if (n && --n->users <= 0 && !n->route)
        delnode(r, s->node);
    s->node = 0xFFFF;
    s->channel = nullptr;
    s->cb = nullptr;
    s->cbdata = nullptr;
    s->state = 0;
    s->capacity = 0;
    s->buffer = nullptr;
    r->freeslots++;
}

int slotfree(Router *r, RouterSlot *s)
{
    if (!s)
        return -1;
    RouterChannel *ch = s->channel;
    if (!ch)
        return -1;
    chanlock(ch);
    if (s->state == 5) {
        s->state = 6;
        chanunlock(ch);
        return 0;
    }
    int st = s->state;
    chanunlock(ch);
    if (!(st < 0 || st == 3 || st == 4)) {
        distlog(0, r, "Slot in an invalid state (%d)\n", st);
        return -1;
    }
    RL(r);
    releaseslot(r, s);
    RU(r);
    return 0;
}

/* ---- Questions and answers */

int sendquery(Router *r, RouterSlot *s, int kind, int code, int length, const void *payload)
{
    if (!s) {
        distlog(0, r, "No slot provided (sendquery)\n");
        return -1;
    }
    if (length > 65535 || length < 0) {
        distlog(0, r, "Message too big (sendquery)\n");
        return -1;
    }
    RouterChannel *ch = s->channel;
    if (!ch) {
        distlog(0, r, "Slot in an invalid state (%d)\n", s->state);
        return -1;
    }
    chanlock(ch);
    if (!(s->state == 3 || s->state < 0)) {
        int st = s->state;
        chanunlock(ch);
        distlog(0, r, "Slot in an invalid state (%d)\n", st);
        return -1;
    }
    if (ch->closed) {
        s->state = -2;
        chanunlock(ch);
        return 1;
    }
    s->state = 1;
    plat_event_reset(&s->event);
    TRACE(5, r, "SENDQUERY (%d->%d): %d %d %d\n", r->nodenum, s->node, kind, code, s->number);
    uint16_t fields[6] = {r->nodenum, s->node, s->number, (uint16_t)kind, (uint16_t)code,
                          (uint16_t)length};
    /* The write may wait for room on this link alone; a link that goes
     * meanwhile fails the question as a link closing at send time. */
    int rc = router_write(r, ch, fields, length ? payload : nullptr);
    s->state = rc == 0 ? 2 : ch->closed || ch->stalled ? -2 : -1;
    chanunlock(ch);
    return rc == 0 ? 0 : 1;
}

int slotwait(Router *r, RouterSlot *s, int seconds)
{
    RouterChannel *ch = s->channel;
    chanlock(ch);
    if (seconds <= 0) {
        while (s->state == 2) {
            chanunlock(ch);
            plat_event_wait(&s->event, -1);
            chanlock(ch);
        }
    } else if (s->state == 2) {
        chanunlock(ch);
        plat_event_wait(&s->event, seconds * 1000);
        chanlock(ch);
    }
    int st = s->state;
    chanunlock(ch);
    return st;
}

int slotwaitorlose(Router *r, RouterSlot *s, int seconds)
{
    int st = slotwait(r, s, seconds);
    if (st != 2 || seconds <= 0)
        return st;
    distlog(2, r, "No answer from node %d within %d s: closing its link.\n", s->node, seconds);
    if (postcommand(r, CMD_LOSELINK, s->channel) != 0) {
        /* the link is already gone from the wait set: its questions are
           answered -2 by its removal */
        st = slotwait(r, s, 1);
        return st == 2 ? ROUTER_UNREACHABLE : st;
    }
    return slotwait(r, s, 0);
}

int slotresult(Router *r, RouterSlot *s, void **buffer, int *capacity)
{
    if (buffer)
        *buffer = s->buffer;
    if (capacity)
        *capacity = s->buffer ? (s->capacity < 0 ? -s->capacity : s->capacity) : 0;
    return s->replylen;
}

/* Keeps the answer's payload as the slot's capacity says. */
static void keeppayload(Router *r, RouterSlot *s, RouterMessage *msg)
{
    int len = msg->length;
    if (len > 0 && s->capacity < 0) {
        if (!s->buffer || -s->capacity < len) {
            int cap = (len + 2047) / 2048 * 2048;
            unsigned char *b = (unsigned char *)realloc(s->buffer, cap);
            if (b) {
                s->buffer = b;
                s->capacity = -cap;
            } else {
                TRACE(2, r, "Message truncated due to lack of memory.\n");
            }
        }
        int room = s->buffer ? -s->capacity : 0;
        memcpy(s->buffer, msg->payload, len < room ? len : room);
    } else if (len > 0 && s->capacity > 0) {
        memcpy(s->buffer, msg->payload, len < s->capacity ? len : s->capacity);
    }
}

/* On the dispatcher thread: an answer from the slot's node over the slot's
 * link. It is taken only while the slot waits for it; the state is tested
 * under the channel's write lock, which the asker holds from writing the
 * question until the slot waits, so a quick answer is never missed. */
void deliverreply(Router *r, RouterMessage *msg, RouterSlot *s)
{
    RouterChannel *ch = s->channel;
    chanlock(ch);
    if (s->state != 2 && s->state != 6) {
        chanunlock(ch);
        return;
    }
    s->replylen = msg->length;
    keeppayload(r, s, msg);
    if (s->cb) {
        s->state = 5;
        s->cb(r, s, s->cbdata, msg->code);
    }
    int release = s->state == 6;
    if (!release) {
        s->state = msg->code;
        plat_event_set(&s->event);
    }
    chanunlock(ch);
    if (release) {
        RL(r);
        releaseslot(r, s);
        RU(r);
    }
}

int sendreply(Router *r, RouterMessage *msg, int status, int length, const void *payload)
{
    if (length < 0)
        length = payload ? (int)strlen((const char *)payload) : 0;
    if (!msg->channel) {
        distlog(0, r, "cannot find destination %d for a reply. Message lost:%d <%.*s>.\n",
                msg->source, status, payload ? length : 1, payload ? (const char *)payload : "");
        return 1;
    }
    TRACE(5, r, "SENDREPLY (%d->%d): %d %d %d\n", r->nodenum, msg->source, -1, status, msg->slot);
    uint16_t fields[6] = {r->nodenum, msg->source, msg->slot, ROUTER_KIND_REPLY, (uint16_t)status,
                          (uint16_t)length};
    return router_write(r, msg->channel, fields, length ? payload : nullptr);
}

int replyheader(Router *r, RouterMessage *msg, int status)
{
    return sendreply(r, msg, status, 0, nullptr);
}

int replyerror(Router *r, RouterMessage *msg, int status, const char *text)
{
    return sendreply(r, msg, status, (int)strlen(text), text);
}

/* ---- The query queue */

/* A queued record: the message and room for the payload and a zero. */
static RouterMessage *newrecord()
{
    RouterMessage *m = (RouterMessage *)malloc(sizeof(RouterMessage) + ROUTER_QUERY_MAX + 1);
    if (m)
        m->payload = (unsigned char *)(m + 1);
    return m;
}

/* Holds the link toward the asker while its query waits or runs, so that
 * the answer never writes through a freed channel. */
static void holdlink(Router *r, RouterChannel *ch, int delta)
{
    if (!ch)
        return;
    RL(r);
    ch->refs += delta;
    if (ch->refs <= 0)
        delchannel(r, ch);
    RU(r);
}

void holdanswer(Router *r, RouterMessage *msg, int hold)
{
    if (r && msg && (hold == 1 || hold == -1))
        holdlink(r, msg->channel, hold);
}

void queuequery(Router *r, RouterMessage *msg)
{
    if (msg->kind == 0 && msg->length > ROUTER_QUERY_MAX) {
        replyerror(r, msg, -1, "Message too long");
        return;
    }
    /* The hold is taken before the queue thread can see the record. */
    if (msg->kind == 0)
        holdlink(r, msg->channel, 1);
    plat_lock_enter(&r->qlock);
    RouterMessage *rec = r->qfree;
    if (rec)
        r->qfree = rec->next;
    else
        rec = newrecord();
    if (!rec) {
        plat_lock_leave(&r->qlock);
        if (msg->kind == 0)
            holdlink(r, msg->channel, -1);
        replyerror(r, msg, -1, "Out of memory error");
        return;
    }
    unsigned char *area = rec->payload;
    *rec = *msg;
    rec->payload = area;
    rec->capacity = ROUTER_QUERY_MAX;
    rec->next = nullptr;
    if (msg->length)
        memcpy(area, msg->payload, msg->length);
    area[msg->length] = 0;
    if (r->qtail)
        r->qtail->next = rec;
    else
        r->qhead = rec;
    r->qtail = rec;
    plat_lock_leave(&r->qlock);
    plat_event_set(&r->qevent);
}

static void freelist(RouterMessage *m)
{
    while (m) {
        RouterMessage *next = m->next;
        free(m);
        m = next;
    }
}

static void *queuemanager(void *arg)
{
    Router *r = (Router *)arg;
    for (;;) {
        plat_lock_enter(&r->qlock);
        while (!r->qhead) {
            plat_lock_leave(&r->qlock);
            plat_event_wait(&r->qevent, -1);
            plat_lock_enter(&r->qlock);
        }
        RouterMessage *list = r->qhead;
        r->qhead = r->qtail = nullptr;
        plat_lock_leave(&r->qlock);
        while (list) {
            RouterMessage *rec = list;
            list = rec->next;
            if (rec->kind != 0) {
                for (RouterMessage *m = list; m; m = m->next)
                    if (m->kind == 0)
                        holdlink(r, m->channel, -1);
                free(rec);
                freelist(list);
                return nullptr;
            }
            if (r->qhandler.cb)
                r->qhandler.cb(r, r->qhandler.data, rec);
            holdlink(r, rec->channel, -1);
            plat_lock_enter(&r->qlock);
            rec->next = r->qfree;
            r->qfree = rec;
            plat_lock_leave(&r->qlock);
        }
    }
}

int startqueue(Router *r, pthread_t *thread)
{
    return pthread_create(thread, nullptr, queuemanager, r) == 0 ? 0 : -1;
}

void freequeue(Router *r)
{
    freelist(r->qfree);
    freelist(r->qhead);
    r->qfree = r->qhead = r->qtail = nullptr;
}

void freeslots(Router *r)
{
    for (int i = 0; i < r->nslots; i++) {
        if (r->slots[i]->capacity < 0)
            free(r->slots[i]->buffer);
        plat_event_destroy(&r->slots[i]->event);
        free(r->slots[i]);
    }
    free(r->slots);
    r->slots = nullptr;
    r->nslots = r->slotcap = 0;
}
