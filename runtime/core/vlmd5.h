/*
 * A small MD5 (RFC 1321) for the integrity digest of compiled model files
 * and the masking key derived from their header. Header-only plain C so
 * that both the runtime's "!bim" pseudo-driver and the compiler's file
 * writer use the very same code without linking each other.
 *
 * Use: vlmd5_init, any number of vlmd5_update calls, vlmd5_final.
 */
#ifndef VORLA_VLMD5_H
#define VORLA_VLMD5_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* Turns a byte stream, fed in pieces of any length, into a 16-byte digest. Update first tops up a
   partly filled block, then transforms whole 64-byte blocks straight from the caller's memory and
   keeps the remainder in the context. Final pads by calling update itself, so the context must be
   initialised again before another message. */
typedef struct vlmd5 {
    uint32_t state[4];
    /* Also gives the fill level of block, (bits / 8) mod 64, so no separate counter has to be kept
       in step. */
    uint64_t bits;           /* message length so far, in bits */
    unsigned char block[64]; /* bytes of the current, incomplete block */
} vlmd5;

static inline void vlmd5_init(vlmd5 *m)
{
    m->state[0] = 0x67452301u;
    m->state[1] = 0xefcdab89u;
    m->state[2] = 0x98badcfeu;
    m->state[3] = 0x10325476u;
    m->bits = 0;
    memset(m->block, 0, sizeof m->block);
}

static inline uint32_t vlmd5_rotl(uint32_t x, int n)
{
    /* n must be 1 to 31, since a shift by 32 is undefined; the table R holds 4 to 23. */
    return (x << n) | (x >> (32 - n));
}

static inline void vlmd5_transform(uint32_t st[4], const unsigned char *p)
{
    static const uint32_t K[64] = {
        0xd76aa478u, 0xe8c7b756u, 0x242070dbu, 0xc1bdceeeu, 0xf57c0fafu,
        0x4787c62au, 0xa8304613u, 0xfd469501u, 0x698098d8u, 0x8b44f7afu,
        0xffff5bb1u, 0x895cd7beu, 0x6b901122u, 0xfd987193u, 0xa679438eu,
        0x49b40821u, 0xf61e2562u, 0xc040b340u, 0x265e5a51u, 0xe9b6c7aau,
        0xd62f105du, 0x02441453u, 0xd8a1e681u, 0xe7d3fbc8u, 0x21e1cde6u,
        0xc33707d6u, 0xf4d50d87u, 0x455a14edu, 0xa9e3e905u, 0xfcefa3f8u,
        0x676f02d9u, 0x8d2a4c8au, 0xfffa3942u, 0x8771f681u, 0x6d9d6122u,
        0xfde5380cu, 0xa4beea44u, 0x4bdecfa9u, 0xf6bb4b60u, 0xbebfbc70u,
        0x289b7ec6u, 0xeaa127fau, 0xd4ef3085u, 0x04881d05u, 0xd9d4d039u,
        0xe6db99e5u, 0x1fa27cf8u, 0xc4ac5665u, 0xf4292244u, 0x432aff97u,
        0xab9423a7u, 0xfc93a039u, 0x655b59c3u, 0x8f0ccc92u, 0xffeff47du,
        0x85845dd1u, 0x6fa87e4fu, 0xfe2ce6e0u, 0xa3014314u, 0x4e0811a1u,
        0xf7537e82u, 0xbd3af235u, 0x2ad7d2bbu, 0xeb86d391u};
    static const unsigned char R[16] = {7, 12, 17, 22, 5, 9,  14, 20,
                                        4, 11, 16, 23, 6, 10, 15, 21};
    uint32_t x[16];
    /* Built byte by byte, low byte first, so p needs no alignment and the host's byte order does
       not matter. */
    for (int i = 0; i < 16; i++)
        x[i] = (uint32_t)p[4 * i] | (uint32_t)p[4 * i + 1] << 8 |
               (uint32_t)p[4 * i + 2] << 16 | (uint32_t)p[4 * i + 3] << 24;
    uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
    for (int i = 0; i < 64; i++) {
        uint32_t f;
        int g, round = i / 16;
        if (round == 0) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (round == 1) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (round == 2) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        uint32_t t = d;
        d = c;
        c = b;
        /* Uses the old a, and f from the old b, c and d. Step 21, for example, is in round 1 and
           takes x[10] and R[5], a rotation by 9. */
        b = b + vlmd5_rotl(a + f + K[i] + x[g], R[round * 4 + i % 4]);
        a = t;
    }
    st[0] += a;
    st[1] += b;
    st[2] += c;
    st[3] += d;
}

static inline void vlmd5_update(vlmd5 *m, const void *data, size_t len)
{
    const unsigned char *p = (const unsigned char *)data;
    size_t have = (size_t)((m->bits >> 3) & 63);
    m->bits += (uint64_t)len << 3;
    if (have) {
        /* With 60 bytes held and 10 arriving, 4 complete the block and 6 remain for the code
           below. */
        size_t take = 64 - have < len ? 64 - have : len;
        memcpy(m->block + have, p, take);
        p += take;
        len -= take;
        if (have + take < 64)
            return;
        vlmd5_transform(m->state, m->block);
    }
    for (; len >= 64; p += 64, len -= 64)
        vlmd5_transform(m->state, p);
    if (len)
        memcpy(m->block, p, len);
}

static inline void vlmd5_final(vlmd5 *m, unsigned char out[16])
{
    unsigned char tail[8];
    /* Saved before padding, because the updates below also add to m->bits. */
    uint64_t bits = m->bits;
    for (int i = 0; i < 8; i++)
        tail[i] = (unsigned char)(bits >> (8 * i));
    static const unsigned char pad[64] = {0x80};
    size_t have = (size_t)((bits >> 3) & 63);
    /* Pads to 56 mod 64, leaving room for the length: 3 bytes held take 53 more, 60 take 60 and
       spill into a second block. */
    vlmd5_update(m, pad, have < 56 ? 56 - have : 120 - have);
    vlmd5_update(m, tail, 8);
    for (int i = 0; i < 16; i++)
        out[i] = (unsigned char)(m->state[i / 4] >> (8 * (i % 4)));
}

#endif
