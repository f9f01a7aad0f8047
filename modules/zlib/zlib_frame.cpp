/*
 * zlib (stand-in over the system's zlib): the compression module that
 * other modules open by name. It has no constants, functions or types;
 * its table for other modules (service 5) holds a streaming gzip decoder:
 *   0 open(0, 0, work buffer, size) -> decoder or null
 *   1 end(decoder, 0, buffer, size, 0, 0) -> 0 when the gzip data ended
 *     complete and sound, not 0 otherwise; the decoder is freed
 *   2 read(decoder, buffer, size, source, read function) -> bytes
 *     decoded (0 at the end of the data, -1 on corrupt data), where the
 *     read function (source, buffer, count) delivers compressed bytes.
 * The work buffer holds compressed input between reads; the caller owns
 * it and keeps it alive until the end.
 */
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "trnm_ni.h"

#define ZLIB_STANDIN_VERSION TRNM_MKVER(1, 2, 13)

typedef int (*readfct)(void *source, void *buf, int count);

namespace {

struct decoder {
    z_stream z;
    unsigned char *work;
    int size;
    int state; /* 0 decoding, 1 gzip data complete, -1 corrupt or cut */
    bool eof;  /* the source delivered its last byte */
};

void *open_decoder(int, int, void *work, int size)
{
    if (!work || size <= 0)
        return nullptr;
    decoder *d = (decoder *)calloc(1, sizeof(decoder));
    if (!d)
        return nullptr;
    /* 16 + MAX_WBITS: gzip framing with its CRC and length check. */
    if (inflateInit2(&d->z, 16 + MAX_WBITS) != Z_OK) {
        free(d);
        return nullptr;
    }
    d->work = (unsigned char *)work;
    d->size = size;
    return d;
}

int read_decoded(void *dec, void *buf, int size, void *source, readfct rd)
{
    decoder *d = (decoder *)dec;
    if (!d || !buf || size <= 0 || d->state != 0)
        return d && d->state == 1 ? 0 : -1;
    d->z.next_out = (Bytef *)buf;
    d->z.avail_out = (uInt)size;
    while (d->z.avail_out == (uInt)size) {
        if (d->z.avail_in == 0 && !d->eof) {
            int n = rd ? rd(source, d->work, d->size) : 0;
            if (n <= 0)
                d->eof = true;
            else {
                d->z.next_in = d->work;
                d->z.avail_in = (uInt)n;
            }
        }
        int rc = inflate(&d->z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            d->state = 1;
            break;
        }
        if (rc == Z_BUF_ERROR && d->eof && d->z.avail_in == 0) {
            d->state = -1; /* cut short */
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            d->state = -1;
            break;
        }
    }
    int got = size - (int)d->z.avail_out;
    if (got == 0 && d->state == -1)
        return -1;
    return got;
}

int end_decoder(void *dec, int, void *, int, int, int)
{
    decoder *d = (decoder *)dec;
    if (!d)
        return 1;
    int rc = d->state == 1 ? 0 : 1;
    inflateEnd(&d->z);
    free(d);
    return rc;
}

void *table[] = {(void *)open_decoder, (void *)end_decoder, (void *)read_decoded};

int chkver(int version)
{
    return version > ZLIB_STANDIN_VERSION ? 1 : 0;
}

TRNMdsoserv services[] = {
    {TRNM_SRV_VERCHECK, (void *)chkver},
    {TRNM_SRV_MODTABLE, (void *)table},
};

TRNMdsointer interf = {
    0, nullptr, 0, nullptr, 0, nullptr, (int32_t)(sizeof services / sizeof services[0]), services,
};

} // namespace

DSO_INIT zlib_init(TRNMnifct, int *interver, int *libver, TRNMdsointer **out)
{
    *interver = TRNM_NIVERS;
    *libver = ZLIB_STANDIN_VERSION;
    *out = &interf;
    return 0;
}
