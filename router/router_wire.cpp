/*
 * The wire format of router messages: a 12-byte header of six big-endian
 * unsigned 16-bit fields (source, destination, slot, kind, code, length)
 * followed by the payload. Messages are written whole under the write lock
 * of their channel (router_output.cpp), so messages of different threads
 * never interleave.
 */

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
