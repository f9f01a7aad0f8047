/*
 * The node commands of the router tests (see nodecmds.h). The handler runs
 * on the router's queue thread, so it may itself ask other nodes and wait.
 */
#include "nodecmds.h"

#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// The count is never reset here, so n is a total since the state was made, not a number of new
// notices. The result is false when ms pass first.
bool NodeState::waitnotices(int n, int ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return notices >= n; });
}

// Returns the state the slot ends in, which is the answer's code once one arrives, or -100 when no
// slot could be had or the question was refused before sending.
int asknode(Router *r, int node, int code, const std::string &payload, std::string *answer)
{
    // A capacity of -1 lets the slot allocate its own buffer for the answer, and slotfree releases
    // it, so the text must be copied out before that call.
    RouterSlot *s = slotalloc(r, node, -1, nullptr);
    if (!s)
        return -100;
    int sent = sendquery(r, s, ROUTER_KIND_QUERY, code, (int)payload.size(), payload.data());
    // A send that failed on the link returns 1 and has already left a negative state, so slotwait
    // returns at once instead of blocking.
    int st = sent < 0 ? -100 : slotwait(r, s, 0);
    void *buf;
    int len = slotresult(r, s, &buf, nullptr);
    if (answer)
        answer->assign(buf ? (const char *)buf : "", buf ? len : 0);
    slotfree(r, s);
    return st;
}

int spawnchild(Router *r, const std::string &program, bool tcp, int *pid)
{
    int readfd, writefd;
    if (!tcp) {
        char *argv[] = {(char *)program.c_str(), (char *)"--pipe", nullptr};
        if (routerspawn(argv, &readfd, &writefd, pid) != 0)
            return -1;
        return attachnode(r, readfd, writefd, 0);
    }
    int port;
    // Listening starts before the spawn, so the port is known for the command line and open when
    // the child connects.
    int listener = routerlisten(&port);
    if (listener < 0)
        return -1;
    char portText[16];
    snprintf(portText, sizeof portText, "%d", port);
    char *argv[] = {(char *)program.c_str(), (char *)"--tcp", portText, nullptr};
    int rc = routerspawn(argv, &readfd, &writefd, pid);
    // This child talks over the socket, so the pipe ends from the spawn are not kept.
    if (rc == 0) {
        close(readfd);
        close(writefd);
    }
    int s = rc == 0 ? routeraccept(listener, 120000) : -1;
    close(listener);
    if (s < 0)
        return -1;
    return attachnode(r, s, s, ROUTER_SOCKET);
}

static int streamcb(Router *r, void *data, RouterMessage *msg)
{
    // ROUTER_CLOSING is a marker, not a message, and must be tested before any field is read.
    if (msg == ROUTER_CLOSING)
        return 0;
    char text[16];
    int len = snprintf(text, sizeof text, "%d", msg->length);
    sendreply(r, msg, ROUTER_DONE, len, text);
    return 0;
}

static std::string routes(Router *r)
{
    std::string out;
    for (int n = 0; n < 64; n++) {
        RouterNodeInfo info;
        if (routernodeinfo(r, n, &info) != 0)
            continue;
        char line[64];
        snprintf(line, sizeof line, "%d:%d:%d:%d:%d\n", n, info.users, info.route, info.peer,
                 info.closed);
        out += line;
    }
    return out;
}

std::string fill(int n)
{
    std::string text(n > 0 ? n : 0, ' ');
    // The pattern repeats every 26 letters, so fill(28) ends in "zab", and lost or shifted bytes
    // show up.
    for (int i = 0; i < n; i++)
        text[i] = (char)('a' + i % 26);
    return text;
}

static void answer(Router *r, RouterMessage *msg, const std::string &text)
{
    sendreply(r, msg, ROUTER_DONE, (int)text.size(), text.data());
}

static void ask(Router *r, RouterMessage *msg)
{
    int node = 0, code = 0, used = 0;
    const char *text = (const char *)msg->payload;
    // %n is not counted in the result, hence the test against 2. "3 7 hello" gives node 3, code 7
    // and used 4, leaving "hello" as the payload.
    if (sscanf(text, "%d %d %n", &node, &code, &used) < 2) {
        replyerror(r, msg, -1, "bad ask");
        return;
    }
    std::string reply;
    int st = asknode(r, node, code, std::string(text + used, msg->length - used), &reply);
    answer(r, msg, std::to_string(st) + " " + reply);
}

// Tells node 0 that the command was reached, then returns without replying, so whoever sent
// NC_HANG gets no answer from this handler.
static void hang(Router *r, NodeState *state)
{
    std::string ignored;
    asknode(r, 0, NC_NOTIFY, "", &ignored);
}

int nodehandler(Router *r, void *data, RouterMessage *msg)
{
    NodeState *state = (NodeState *)data;
    if (!msg || msg == ROUTER_CLOSING)
        return 0;
    switch (msg->code) {
    case NC_ECHO:
        sendreply(r, msg, ROUTER_DONE, msg->length, msg->payload);
        break;
    case NC_INFO:
        answer(r, msg, std::to_string(getnodenum(r)) + " " + std::to_string(getparentnum(r)));
        break;
    case NC_SPAWN: {
        int pid = 0;
        bool tcp = msg->length == 3 && memcmp(msg->payload, "tcp", 3) == 0;
        int n = spawnchild(r, state->program, tcp, &pid);
        answer(r, msg, std::to_string(n) + " " + std::to_string(pid));
        break;
    }
    case NC_ASK:
        ask(r, msg);
        break;
    case NC_HANG:
        hang(r, state);
        break;
    case NC_ROUTES:
        answer(r, msg, routes(r));
        break;
    case NC_STREAM:
        answer(r, msg, std::to_string(newstream(r, msg->source, streamcb, nullptr)));
        break;
    case NC_DETACH:
        // atoi can read the payload as text because queuequery puts a zero byte after it.
        answer(r, msg, std::to_string(detachbranch(r, atoi((const char *)msg->payload))));
        break;
    case NC_NOTIFY: {
        // The reply leaves before the count goes up, so an asker holding its answer may still see
        // the old count; waitnotices covers that gap.
        replyheader(r, msg, ROUTER_DONE);
        std::lock_guard<std::mutex> lock(state->mutex);
        state->notices++;
        state->changed.notify_all();
        break;
    }
    case NC_KEEPALIVE: {
        int count, interval;
        getkeepalive(r, &count, &interval);
        answer(r, msg, std::to_string(count) + "/" + std::to_string(interval));
        break;
    }
    case NC_FILL:
        answer(r, msg, fill(atoi((const char *)msg->payload)));
        break;
    default:
        replyerror(r, msg, -1, "unknown command");
    }
    return 0;
}

/* ROUTER_TRACE=<level> in the environment sets the trace level of the
 * test programs, for looking into a failing test. */
static int tracefromenv = [] {
    // Runs before main, so a --trace option read there overrides it.
    if (const char *level = getenv("ROUTER_TRACE"))
        distsetlevel(atoi(level));
    return 0;
}();
