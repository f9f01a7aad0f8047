/*
 * The tunnel of an https query through the proxy: "CONNECT host:port
 * HTTP/1.0", then the proxy's answer read a byte at a time (nothing of
 * the TLS stream that follows may be consumed), which must be a status
 * line with 200 and a header block ended by an empty line.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vlhttp_client.h"

/* One line of at most 1023 bytes: its length, or -1. */
static int proxy_line(int sock, char *buf, int64_t deadline)
{
    int n = 0;
    while (n < 1023) {
        if (vlhttp_plainops.recv((void *)(intptr_t)sock, buf + n, 1, deadline) != 1)
            return -1;
        if (buf[n++] == '\n') {
            buf[n] = 0;
            return n;
        }
    }
    return -1;
}

int vlhttp_tunnel(int sock, const std::string &host, int port, int64_t deadline)
{
    char buf[1024];
    int len = snprintf(buf, sizeof buf, "CONNECT %s:%d HTTP/1.0\n\n", host.c_str(), port);
    if (len <= 0 || len >= (int)sizeof buf)
        return -1;
    if (vlhttp_plainops.send((void *)(intptr_t)sock, buf, len, deadline) != len)
        return -1;
    int n = proxy_line(sock, buf, deadline);
    if (n < 8 || strncmp(buf, "HTTP/", 5) != 0)
        return -1;
    const char *blank = strchr(buf + 5, ' ');
    if (!blank || atol(blank + 1) != 200)
        return -1;
    for (;;) {
        n = proxy_line(sock, buf, deadline);
        if (n < 0)
            return -1;
        if (strcmp(buf, "\n") == 0 || strcmp(buf, "\r\n") == 0)
            return 0;
    }
}
