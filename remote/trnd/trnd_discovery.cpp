/*
 * Server discovery: launcher servers of the local network answer a UDP
 * broadcast of "TSRVGRP:0x<group>" with "TSRVACK:" and a digit; the
 * senders' IPv4 addresses are what is found. The answers are candidates
 * only: a connection to one of them still logs in. The options (port,
 * passes, delay) live in the library context.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "trnd_int.h"

static const uint16_t DEFAULT_PORT = 2514;
static const int DEFAULT_PASSES = 1, DEFAULT_DELAY = 1000;

extern "C" void TRNDsetfsrvopt(trnd_context *ctx, int port, int passes, int delay)
{
    ctx->fsrvport = (uint16_t)port;
    ctx->fsrvpasses = passes;
    ctx->fsrvdelay = delay;
}

extern "C" void TRNDgetfsrvopt(trnd_context *ctx, unsigned short *port, int *passes, int *delay)
{
    if (port)
        *port = ctx ? ctx->fsrvport : DEFAULT_PORT;
    if (passes)
        *passes = ctx ? ctx->fsrvpasses : DEFAULT_PASSES;
    if (delay)
        *delay = ctx ? ctx->fsrvdelay : DEFAULT_DELAY;
}

static long long now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* Puts the address into the array kept ascending (as plain unsigned
 * values) and without duplicates: the new count. */
static int insert_address(unsigned int *a, int count, unsigned int v)
{
    int k = 0;
    while (k < count && a[k] < v)
        k++;
    if (k < count && a[k] == v)
        return count;
    memmove(a + k + 1, a + k, (size_t)(count - k) * sizeof *a);
    a[k] = v;
    return count + 1;
}

static int valid_answer(const char *buf, ssize_t n)
{
    return n > 8 && memcmp(buf, "TSRVACK:", 8) == 0 && buf[8] >= '0' && buf[8] <= '9';
}

/* One pass: the announcement, then answers until the delay has passed or
 * the array is full. The new count, or -1 when the send failed. */
static int one_pass(int s, uint16_t port, int delay, int group, int maximum, unsigned int *a,
                    int count)
{
    char text[32];
    int len = snprintf(text, sizeof text, "TSRVGRP:0x%x", (unsigned)group);
    struct sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    if (sendto(s, text, (size_t)len, 0, (struct sockaddr *)&to, sizeof to) <= 0)
        return -1;
    long long end = now_ms() + delay;
    while (count < maximum) {
        long long left = end - now_ms();
        struct pollfd p = {s, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, (int)left) <= 0)
            break;
        char buf[128];
        struct sockaddr_in from = {};
        socklen_t flen = sizeof from;
        ssize_t n = recvfrom(s, buf, 127, 0, (struct sockaddr *)&from, &flen);
        if (valid_answer(buf, n) && flen >= sizeof from && from.sin_family == AF_INET)
            count = insert_address(a, count, from.sin_addr.s_addr);
    }
    return count;
}

extern "C" int TRNDfindtsrvs(trnd_context *ctx, int group, int maximum, unsigned int *addresses)
{
    unsigned short port;
    int passes, delay;
    TRNDgetfsrvopt(ctx, &port, &passes, &delay);
    if (group == 0 || port == 0 || passes <= 0 || delay <= 0 || !addresses || maximum <= 0)
        return -1;
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    int count = 0;
    for (int i = 0; i < passes && count < maximum; i++) {
        int n = one_pass(s, port, delay, group, maximum, addresses, count);
        if (n < 0)
            break;
        count = n;
    }
    close(s);
    return count;
}
