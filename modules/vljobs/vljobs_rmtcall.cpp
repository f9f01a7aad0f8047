/*
 * Remote commands: a query of kind 0 to an instance's node with the
 * arguments packed as zero-terminated texts, and the wait for its reply.
 * The reply is read only within the bytes that arrived and the buffer that
 * holds them, and a refusal text of the peer is printed with its control
 * characters shown as escapes, so that a peer cannot write terminal
 * controls or forged lines into the model's output.
 *
 * No wait for an answer is without bound: the keepalive closes a silent
 * link (count x interval), and with the keepalive off a question not
 * answered within rmttimeout seconds closes the link itself, so that a
 * lost instance never holds a call, a disconnect or the end of the run.
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "remote_conn.h"
#include "router.h"
#include "vljobs.h"

#define CALLBUF 2048

int vljobs_slotwait(Router *r, RouterSlot *slot)
{
    int count = 0;
    getkeepalive(r, &count, nullptr);
    int deadline = vljobs_rmttimeout;
    if (count > 0 || deadline <= 0)
        return slotwait(r, slot, 0);
    return slotwaitorlose(r, slot, deadline);
}

int vljobs_rmtcall(TRNMcontext *ctx, int code, int node, const char *sig, ...)
{
    Router *r = vljobs_router(0);
    if (!r)
        return -1;
    char *buf = nullptr;
    RouterSlot *slot = vljobs_callslot(r, node, CALLBUF, &buf);
    if (!slot)
        return -1;
    int quiet = sig[0] == '!';
    va_list args;
    va_start(args, sig);
    int len = vljobs_packargs(buf, CALLBUF, sig + quiet, args);
    va_end(args);
    if (len < 0) {
        vljobs_error_raw(ctx, JOBSMSG_INVALID_PARAM_STRING);
        slotfree(r, slot);
        free(buf);
        return -1;
    }
    int result = -1;
    int sent = sendquery(r, slot, ROUTER_KIND_QUERY, code, len, buf);
    int status = sent == 0 ? vljobs_slotwait(r, slot) : -1;
    int got = sent == 0 ? slotresult(r, slot, nullptr, nullptr) : 0;
    if (got > CALLBUF - 1)
        got = CALLBUF - 1;
    if (got < 0)
        got = 0;
    if (status == ROUTER_DONE) {
        buf[got] = 0;
        result = got ? (int)strtol(buf, nullptr, 0) : 0;
    } else if (!quiet && got > 0) {
        vljobs_error_raw(ctx, JOBSMSG_REMOTE_MESSAGE, node, vljobs_peertext(buf, got).c_str());
    }
    slotfree(r, slot);
    free(buf);
    return result;
}

/* Asks the node for a text: the reply's text, or "" when it fails. */
std::string vljobs_rmttext(int node, int code, const std::string &payload)
{
    Router *r = vljobs_router(0);
    if (!r)
        return "";
    char buf[512];
    RouterSlot *slot = slotalloc(r, node, sizeof buf, buf);
    if (!slot)
        return "";
    std::string out;
    if (sendquery(r, slot, ROUTER_KIND_QUERY, code, (int)payload.size(), payload.data()) == 0 &&
        vljobs_slotwait(r, slot) == ROUTER_DONE) {
        int got = slotresult(r, slot, nullptr, nullptr);
        if (got > (int)sizeof buf)
            got = (int)sizeof buf;
        out = vljobs_peertext(buf, got);
    }
    slotfree(r, slot);
    return out;
}

/* An event's value as 8 big-endian bytes, its class as the message code. */
static int pack_event(int evclass, double value, unsigned char be[8])
{
    uint64_t bits;
    memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; i++)
        be[i] = (unsigned char)(bits >> (56 - 8 * i));
    return evclass > 32767 ? evclass - 65536 : evclass;
}

int vljobs_streamevent(int node, int stream, int evclass, double value)
{
    Router *r = vljobs_router(0);
    if (!r)
        return TRNM_RT_ERROR;
    RouterSlot *slot = slotalloc(r, node, 0, nullptr);
    if (!slot)
        return TRNM_RT_ERROR;
    unsigned char be[8];
    int code = pack_event(evclass, value, be);
    int ok = sendquery(r, slot, stream, code, 8, be) == 0 && vljobs_slotwait(r, slot) == ROUTER_DONE;
    slotfree(r, slot);
    return ok ? 0 : TRNM_RT_ERROR;
}

static void answered(Router *r, RouterSlot *slot, void *, int) { slotfree(r, slot); }

void vljobs_sendeventlater(Router *r, int node, int stream, int evclass, double value)
{
    RouterSlot *slot = slotalloc(r, node, 0, nullptr);
    if (!slot)
        return;
    setslotcb(r, slot, answered, nullptr);
    unsigned char be[8];
    int code = pack_event(evclass, value, be);
    if (sendquery(r, slot, stream, code, 8, be) != 0)
        slotfree(r, slot);
}
