/*
 * HMAC-MD5 and the login's answer and key derivation (see vljobs_hmac.h).
 */
#include <stdio.h>
#include <string.h>

#include "vljobs_hmac.h"
#include "vlmd5.h"

/* ---- HMAC-MD5 */

static void md5(const void *data, size_t len, unsigned char out[16])
{
    vlmd5 m;
    vlmd5_init(&m);
    vlmd5_update(&m, data, len);
    vlmd5_final(&m, out);
}

void vljobs_hmac_md5(const unsigned char *key, size_t keylen, const unsigned char *data,
                     size_t len, unsigned char out[16])
{
    unsigned char k[64] = {0};
    if (keylen > 64)
        md5(key, keylen, k);
    else
        memcpy(k, key, keylen);
    unsigned char ipad[64], opad[64];
    for (int i = 0; i < 64; i++) {
        ipad[i] = (unsigned char)(k[i] ^ 0x36);
        opad[i] = (unsigned char)(k[i] ^ 0x5c);
    }
    unsigned char inner[16];
    vlmd5 m;
    vlmd5_init(&m);
    vlmd5_update(&m, ipad, 64);
    vlmd5_update(&m, data, len);
    vlmd5_final(&m, inner);
    vlmd5_init(&m);
    vlmd5_update(&m, opad, 64);
    vlmd5_update(&m, inner, 16);
    vlmd5_final(&m, out);
}

std::string vljobs_hex(const unsigned char *p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

/* The key a password stands for under a salt: HMAC-MD5 iterated and
 * chained (each round keyed by the salt over the last result and the
 * password), written as 32 hexadecimal digits. */
std::string vljobs_derivekey(const std::string &salt, const std::string &password)
{
    unsigned char acc[16] = {0}, cur[16];
    std::string data = password;
    for (int i = 0; i < VLJOBS_KEYROUNDS; i++) {
        vljobs_hmac_md5((const unsigned char *)salt.data(), salt.size(),
                        (const unsigned char *)data.data(), data.size(), cur);
        for (int k = 0; k < 16; k++)
            acc[k] ^= cur[k];
        data.assign((const char *)cur, 16);
        data += password;
    }
    return vljobs_hex(acc, 16);
}

/* The answer to a challenge: PASS and 32 lowercase digits. */
std::string vljobs_passline(const unsigned char challenge[16], const std::string &context,
                            const std::string &password)
{
    char mid[8];
    snprintf(mid, sizeof mid, "%02x%02x", challenge[context.size() % 16],
             challenge[password.size() % 16]);
    std::string text = context + mid + password;
    unsigned char out[16];
    vljobs_hmac_md5(challenge, 16, (const unsigned char *)text.data(), text.size(), out);
    return "PASS " + vljobs_hex(out, 16) + "\n";
}

