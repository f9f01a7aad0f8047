/*
 * Resealing a compiled model file: the header's check word (format 6) and
 * the 16-byte digest at the end are recomputed as the writer computes them.
 * The digest is unkeyed, so anyone can do this to a changed file; the fuzz
 * target of crafted models and the tests of its reproducers reseal their
 * inputs so that the loader's own checks, not the digest, must refuse them.
 */
#ifndef VORLA_BIMRESEAL_H
#define VORLA_BIMRESEAL_H

#include <stdint.h>
#include <string.h>

#include <vector>

#include "vlbimfmt.h"

namespace bimreseal {

inline uint32_t get_word(const uint8_t *p, int swapped)
{
    uint32_t w;
    memcpy(&w, p, 4);
    return swapped ? bim_swap32(w) : w;
}

inline void put_word(uint8_t *p, uint32_t w, int swapped)
{
    if (swapped)
        w = bim_swap32(w);
    memcpy(p, &w, 4);
}

/* The header words in this machine's order; 0 when f is no BIM file. */
inline int header(const std::vector<uint8_t> &f, uint32_t h[BIM_HDRWORDS], int *swapped)
{
    if (f.size() < 4 * BIM_HDRWORDS + BIM_DIGEST_SIZE)
        return 0;
    uint32_t magic;
    memcpy(&magic, f.data(), 4);
    if (magic != BIM_MAGIC && magic != BIM_MAGIC_SWAPPED)
        return 0;
    *swapped = magic == BIM_MAGIC_SWAPPED;
    for (int i = 0; i < BIM_HDRWORDS; i++)
        h[i] = get_word(f.data() + 4 * i, *swapped);
    return 1;
}

/* Reseal f in place: 0 when it is too short or not a BIM file. */
inline int reseal(std::vector<uint8_t> &f)
{
    uint32_t h[BIM_HDRWORDS];
    int swapped;
    if (!header(f, h, &swapped))
        return 0;
    int masklen = 0;
    unsigned char key[BIM_MASKLEN] = {0};
    if (h[BIMH_FORMAT] / 1000 == 6) {
        h[BIMH_CHECK] = bim_checkword(h);
        put_word(f.data() + 4 * BIMH_CHECK, h[BIMH_CHECK], swapped);
        bim_maskkey(bim_maskseed(h[BIMH_CHECK], h[BIMH_DAY], h[BIMH_MS]), key);
        if (h[BIMH_FLAGS] & BIMF_MASKED)
            masklen = BIM_MASKLEN;
    }
    size_t body = f.size() - BIM_DIGEST_SIZE;
    vlmd5 md;
    vlmd5_init(&md);
    vlmd5_update(&md, f.data(), body);
    bim_digest_finish(&md, masklen, key, h[BIMH_MS], f.data() + body);
    return 1;
}

} // namespace bimreseal

#endif
