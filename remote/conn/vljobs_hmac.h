/*
 * HMAC-MD5 (RFC 2104 over RFC 1321) and what the launcher login builds
 * from it: the answer to a server's challenge and the derived key that
 * stands for a password under a salt. Shared by the jobs module (client)
 * and the launcher server trnmsrv; it depends on nothing but the MD5 of
 * the runtime's header.
 */
#ifndef VORLA_VLJOBS_HMAC_H
#define VORLA_VLJOBS_HMAC_H

#include <stddef.h>

#include <string>

/* Rounds of the key derivation. */
#define VLJOBS_KEYROUNDS 10000

void vljobs_hmac_md5(const unsigned char *key, size_t keylen, const unsigned char *data,
                     size_t len, unsigned char out[16]);
std::string vljobs_hex(const unsigned char *p, size_t n);
/* The key a password stands for under a salt (32 hexadecimal digits). */
std::string vljobs_derivekey(const std::string &salt, const std::string &password);
/* "PASS <32 digits>\n": HMAC-MD5 keyed by the challenge over the context,
 * two challenge bytes chosen by the lengths (hex) and the password. */
std::string vljobs_passline(const unsigned char challenge[16], const std::string &context,
                            const std::string &password);

#endif
