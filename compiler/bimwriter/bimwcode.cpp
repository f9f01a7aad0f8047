/*
 * Coded blocks of the BIM writer: the table of distinct byte values, most
 * frequent first (so that variable-length codes are short where it counts),
 * and the bit stream of codes, bits filled into each byte from bit 0 up.
 * Fixed-width codes are written most significant bit first; variable-length
 * codes as k zero bits, a 1 bit and the k value bits, least significant
 * first, for symbol 2^k - 1 + v.
 */
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "bimwriter.h"

struct bitwriter {
    std::vector<unsigned char> bytes;
    int bit = 8; /* next bit of the last byte; 8: a new byte is needed */
    void put(int v)
    {
        if (bit == 8) {
            bytes.push_back(0);
            bit = 0;
        }
        if (v)
            bytes.back() |= (unsigned char)(1 << bit);
        bit++;
    }
};

static int width_for(int nsym)
{
    int w = 1;
    while ((1 << w) < nsym)
        w++;
    return w;
}

static void put_variable(bitwriter &b, int s)
{
    int k = 0;
    while ((2 << k) - 1 <= s)
        k++;
    int v = s - ((1 << k) - 1);
    for (int i = 0; i < k; i++)
        b.put(0);
    b.put(1);
    for (int i = 0; i < k; i++)
        b.put((v >> i) & 1);
}

static void put_fixed(bitwriter &b, int s, int width)
{
    for (int i = width - 1; i >= 0; i--)
        b.put((s >> i) & 1);
}

int bimw_codeblock(const unsigned char *src, int n, int fixed,
                   const unsigned char *key, unsigned char **out, size_t *len)
{
    if (n <= 0)
        return -1;
    long freq[256] = {};
    for (int i = 0; i < n; i++)
        freq[src[i]]++;
    std::vector<int> table;
    for (int c = 0; c < 256; c++)
        if (freq[c])
            table.push_back(c);
    std::stable_sort(table.begin(), table.end(),
                     [&](int a, int b) { return freq[a] > freq[b]; });
    int symbol[256] = {};
    for (size_t i = 0; i < table.size(); i++)
        symbol[table[i]] = (int)i;
    int nsym = (int)table.size(), width = width_for(nsym);
    bitwriter b;
    for (int i = 0; i < n; i++) {
        if (fixed)
            put_fixed(b, symbol[src[i]], width);
        else
            put_variable(b, symbol[src[i]]);
    }
    size_t size = 4 + 1 + (size_t)nsym + b.bytes.size();
    unsigned char *p = (unsigned char *)realloc(*out, *len + size);
    if (!p)
        return -1;
    *out = p;
    p += *len;
    uint32_t mag = (uint32_t)(size - 4);
    uint32_t count = fixed ? (uint32_t)-(int32_t)mag : mag;
    for (int i = 0; i < 4; i++)
        p[i] = (unsigned char)(count >> (8 * i));
    p[4] = (unsigned char)(nsym - 1);
    for (int i = 0; i < nsym; i++)
        p[5 + i] = (unsigned char)(table[i] ^ (key ? key[i % BIM_MASKLEN] : 0));
    if (!b.bytes.empty())
        memcpy(p + 5 + nsym, b.bytes.data(), b.bytes.size());
    *len += size;
    return 0;
}
