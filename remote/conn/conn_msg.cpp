/*
 * Small pieces of the message and descriptor handling that the jobs
 * module and the remote launcher library both need: one implementation
 * of each, so the two sides read and write the link the same way.
 */
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include "remote_conn.h"

double vljobs_bedouble(const RouterMessage *msg)
{
    if (msg->length < 8)
        return 0.0;
    uint64_t bits = 0;
    for (int i = 0; i < 8; i++)
        bits = (bits << 8) | msg->payload[i];
    double v;
    memcpy(&v, &bits, 8);
    return v;
}

int vljobs_writeall(int fd, const void *data, size_t length)
{
    const unsigned char *p = (const unsigned char *)data;
    size_t left = length;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        p += n;
        left -= (size_t)n;
    }
    return 0;
}

int vljobs_packargs(char *buf, int size, const char *sig, va_list args)
{
    int used = 0;
    for (const char *p = sig; *p; p++) {
        char num[24];
        const char *text;
        if (*p == 'i') {
            snprintf(num, sizeof num, "%ld", (long)va_arg(args, int));
            text = num;
        } else if (*p == 's') {
            text = va_arg(args, const char *);
            if (!text)
                text = "";
        } else if (*p == 'p') {
            snprintf(num, sizeof num, "%#lx", (unsigned long)(uintptr_t)va_arg(args, void *));
            text = num;
        } else {
            return -1;
        }
        size_t n = strlen(text) + 1;
        if ((size_t)used + n > (size_t)size - 1)
            return -1;
        memcpy(buf + used, text, n);
        used += (int)n;
    }
    return used;
}

RouterSlot *vljobs_callslot(Router *r, int node, int size, char **buf)
{
    char *b = (char *)malloc((size_t)size);
    if (!b)
        return nullptr;
    RouterSlot *slot = slotalloc(r, node, size, b);
    if (!slot) {
        free(b);
        return nullptr;
    }
    *buf = b;
    return slot;
}
