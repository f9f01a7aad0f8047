/*
 * findtsrvs: discovery of launcher servers by a UDP broadcast of
 * "TSRVGRP:0x<group>" on the discovery port; every datagram of more than 8
 * bytes that begins "TSRVACK:" and a digit adds its sender's IPv4 address
 * to a sorted list of distinct addresses. The answers are candidates only:
 * nothing is trusted for having answered, a connection still logs in.
 */
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>

#include "vljobs.h"

static int64_t now_ms(void) { return plat_monotonic_ms(); }

/* One round: the request, then answers until the delay passes. -1 when
 * the request could not be sent. */
static int one_round(int s, int port, int delay, int group, int maximum, std::set<uint32_t> *found)
{
    char req[32];
    int len = snprintf(req, sizeof req, "TSRVGRP:0x%x", (unsigned)group);
    struct sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons((uint16_t)port);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    if (sendto(s, req, (size_t)len, 0, (struct sockaddr *)&to, sizeof to) != len)
        return -1;
    int64_t end = now_ms() + delay;
    while ((int)found->size() < maximum) {
        int64_t left = end - now_ms();
        if (left <= 0)
            break;
        struct pollfd p = {s, POLLIN, 0};
        if (poll(&p, 1, (int)left) <= 0)
            break;
        char buf[128];
        struct sockaddr_in from = {};
        socklen_t flen = sizeof from;
        ssize_t n = recvfrom(s, buf, sizeof buf - 1, 0, (struct sockaddr *)&from, &flen);
        if (n > 8 && memcmp(buf, "TSRVACK:", 8) == 0 && buf[8] >= '0' && buf[8] <= '9')
            found->insert(ntohl(from.sin_addr.s_addr));
    }
    return 0;
}

int vljobs_findtsrvs(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    int group = TRNM_POP_INT(ctx);
    int maximum = TRNM_POP_INT(ctx);
    TRNMset set = (TRNMset)TRNM_POP_REF(ctx);
    if (maximum > 128)
        maximum = 128;
    if (!set || !(vljobs_ni->TRNMgetsettype(set) & 0x20000) || group == 0 || maximum <= 0 ||
        maximum <= vljobs_ni->TRNMgetsetsize(set) || !c || c->fsrvport == 0 ||
        c->fsrvnbiter <= 0 || c->fsrvdelay <= 0)
        return TRNM_RT_OK;
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int one = 1;
    if (s < 0 || setsockopt(s, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
        if (s >= 0)
            close(s);
        return TRNM_RT_OK;
    }
    std::set<uint32_t> found;
    for (int i = 0; i < c->fsrvnbiter && (int)found.size() < maximum; i++)
        if (one_round(s, c->fsrvport, c->fsrvdelay, group, maximum, &found) != 0)
            break;
    close(s);
    for (uint32_t a : found) {
        if (vljobs_ni->TRNMgetsetsize(set) >= maximum)
            break;
        char text[20];
        snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255,
                 a & 255);
        const char *w = vljobs_ni->vldictword(ctx, text);
        if (vljobs_ni->vlsetaddelt(ctx, set, &w, nullptr) != 0)
            break;
    }
    return TRNM_RT_OK;
}
