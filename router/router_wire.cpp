/*
 * The wire format of router messages: a 12-byte header of six big-endian
 * unsigned 16-bit fields (source, destination, slot, kind, code, length)
 * followed by the payload. A message is written whole under the write lock
 * of its channel, so messages of different threads never interleave; a
 * write that falls short fails the message.
 */
#include <errno.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "router_int.h"

void router_putheader(unsigned char *out, const uint16_t fields[6])
{
    for (int i = 0; i < 6; i++) {
        out[2 * i] = (unsigned char)(fields[i] >> 8);
        out[2 * i + 1] = (unsigned char)(fields[i] & 0xFF);
    }
}

static uint16_t be16(const unsigned char *p) { return (uint16_t)((p[0] << 8) | p[1]); }

void router_getheader(const unsigned char *in, RouterMessage *msg)
{
    msg->source = be16(in);
    msg->destination = be16(in + 2);
    msg->slot = be16(in + 4);
    msg->kind = (int16_t)be16(in + 6);
    msg->code = (int16_t)be16(in + 8);
    msg->length = be16(in + 10);
}

/* Writes every byte of the vector, resuming after partial writes. */
static int writeall(RouterChannel *ch, struct iovec *iov, int count)
{
    while (count > 0) {
        ssize_t n;
        if (ch->flags & ROUTER_SOCKET) {
            struct msghdr mh = {};
            mh.msg_iov = iov;
            mh.msg_iovlen = count;
            n = sendmsg(ch->writefd, &mh, MSG_NOSIGNAL);
        } else {
            n = writev(ch->writefd, iov, count);
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        while (count > 0 && (size_t)n >= iov->iov_len) {
            n -= iov->iov_len;
            iov++;
            count--;
        }
        if (count > 0) {
            iov->iov_base = (char *)iov->iov_base + n;
            iov->iov_len -= n;
        }
    }
    return 0;
}

int router_write(RouterChannel *ch, const uint16_t fields[6], const void *payload)
{
    unsigned char head[12];
    router_putheader(head, fields);
    struct iovec iov[2];
    iov[0].iov_base = head;
    iov[0].iov_len = 12;
    iov[1].iov_base = (void *)payload;
    iov[1].iov_len = payload ? fields[5] : 0;
    plat_lock_enter(&ch->wlock);
    int rc = ch->closed ? -1 : writeall(ch, iov, iov[1].iov_len ? 2 : 1);
    plat_lock_leave(&ch->wlock);
    return rc;
}

int router_writeraw(RouterChannel *ch, const void *data, size_t len)
{
    struct iovec iov;
    iov.iov_base = (void *)data;
    iov.iov_len = len;
    plat_lock_enter(&ch->wlock);
    int rc = writeall(ch, &iov, 1);
    plat_lock_leave(&ch->wlock);
    return rc;
}
