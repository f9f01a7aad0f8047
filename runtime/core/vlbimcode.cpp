/*
 * Masking and coded blocks of compiled model files. The text block and the
 * code of a file whose plain flag is clear are stored as coded blocks: a
 * table of the distinct byte values and a bit stream of codes into it,
 * either fixed-width codes or variable-length ones (a 1 bit for symbol 0;
 * k zero bits, a 1 bit and k value bits for symbol 2^k - 1 + v). The table
 * is XORed with the masking key when the file is masked; key-block chunks
 * and the signature block are XORed with the key's running cycle.
 */
#include <stdlib.h>
#include <string.h>

#include "vlbimsig.h"
#include "vlstream.h"

void bimunmask(void *buf, int length, bimreader *rd)
{
    unsigned char *p = (unsigned char *)buf;
    for (int i = 0; i < length; i++) {
        p[i] ^= rd->maskkey[rd->maskpos % BIM_MASKLEN];
        rd->maskpos = (rd->maskpos + 1) % BIM_MASKLEN;
    }
}

/* ---- Bit stream ----------------------------------------------------------- */

typedef struct bitreader {
    const unsigned char *p;
    int len;   /* bytes available */
    int pos;   /* next byte */
    int bit;   /* next bit of p[pos], 0 = least significant */
} bitreader;

/* The next bit, or -1 when the bytes are used up. */
static int next_bit(bitreader *b)
{
    if (b->pos >= b->len)
        return -1;
    int v = (b->p[b->pos] >> b->bit) & 1;
    if (++b->bit == 8) {
        b->bit = 0;
        b->pos++;
    }
    return v;
}

static int fixed_width(int nsym)
{
    int w = 1;
    while ((1 << w) < nsym)
        w++;
    return w;
}

/* One fixed-width code, first bit most significant; -1 at the end. */
static int fixed_symbol(bitreader *b, int width)
{
    int v = 0;
    for (int i = 0; i < width; i++) {
        int bit = next_bit(b);
        if (bit < 0)
            return -1;
        v = (v << 1) | bit;
    }
    return v;
}

/* One variable-length code; -1 at the end or for a code no table holds. */
static int variable_symbol(bitreader *b)
{
    int k = 0, bit;
    while ((bit = next_bit(b)) == 0)
        if (++k > 8)
            return -1;
    if (bit < 0)
        return -1;
    int v = 0;
    for (int i = 0; i < k; i++) {
        if ((bit = next_bit(b)) < 0)
            return -1;
        v |= bit << i;
    }
    return (1 << k) - 1 + v;
}

/* Decode the codes into dest with the (unmasked) table. */
static int decode_codes(const unsigned char *codes, int ncodes,
                        const unsigned char *table, int nsym, int fixed,
                        unsigned char *dest, int expected)
{
    bitreader b = {codes, ncodes, 0, 0};
    int width = fixed_width(nsym);
    int n = 0;
    while (n < expected) {
        int s = fixed ? fixed_symbol(&b, width) : variable_symbol(&b);
        if (s < 0 || s >= nsym)
            break;
        dest[n++] = table[s];
    }
    return n;
}

static int32_t le32(const unsigned char *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 |
                     (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

static void unmask_table(unsigned char *table, int nsym,
                         const unsigned char *key, int keylen)
{
    if (keylen != BIM_MASKLEN)
        return;
    for (int i = 0; i < nsym; i++)
        table[i] ^= key[i % BIM_MASKLEN];
}

/* Magnitude of a count, or -1 when it is below the minimum. */
static int32_t block_size(int32_t count)
{
    if (count == INT32_MIN)
        return -1;
    int32_t mag = count < 0 ? -count : count;
    return mag < BIMCODE_MINCOUNT ? -1 : mag;
}

int bimblkdecode_mem(const unsigned char *src, int srclen, void *dest,
                     int expected, const unsigned char *key, int keylen)
{
    if (srclen < 5)
        return -1;
    int32_t count = le32(src);
    int32_t mag = block_size(count);
    int nsym = src[4] + 1;
    if (mag < 0 || 1 + nsym > mag || 5 + nsym > srclen)
        return -1;
    unsigned char table[256];
    memcpy(table, src + 5, (size_t)nsym);
    unmask_table(table, nsym, key, keylen);
    int avail = srclen - 4 < mag ? srclen - 4 : mag;
    return decode_codes(src + 5 + nsym, avail - 1 - nsym, table, nsym, count < 0,
                        (unsigned char *)dest, expected);
}

int vlblkdecode(TRNMcontext *ctx, void *dest, int expected,
                const unsigned char *key, int keylen)
{
    unsigned char head[5];
    if (vlread_bytes(ctx, head, 4) != 4)
        return -1;
    int32_t count = le32(head);
    int32_t mag = block_size(count);
    if (mag < 0 || vlread_bytes(ctx, head + 4, 1) != 1)
        return -1;
    int nsym = head[4] + 1;
    unsigned char table[256];
    if (1 + nsym > mag || vlread_bytes(ctx, table, nsym) != nsym)
        return -1;
    unmask_table(table, nsym, key, keylen);
    int ncodes = mag - 1 - nsym;
    unsigned char *codes = (unsigned char *)malloc(ncodes > 0 ? (size_t)ncodes : 1);
    if (!codes)
        return -1;
    int got = ncodes > 0 ? vlread_bytes(ctx, codes, ncodes) : 0;
    int n = got < 0 ? 0
                    : decode_codes(codes, got, table, nsym, count < 0,
                                   (unsigned char *)dest, expected);
    free(codes);
    return n;
}
