/*
 * vlssl (stand-in over OpenSSL): the TLS module that other modules open
 * by name. Its table for other modules (service 5) has the positions its
 * callers use: TLS server contexts and sessions for the HTTP module's
 * server, client sessions, reads and writes with deadlines. Certificates
 * and keys come from the settings file, never from the code.
 */
#ifndef VORLA_VLSSL_H
#define VORLA_VLSSL_H

#include <stdint.h>

#include <string>

#include "trnm_ni.h"

#define VLSSL_VERSION TRNM_MKVER(1, 3, 0)
#define VLSSL_TABSIZE 23

extern const TRNMnitable *vlssl_ni;

/* The value of one setting (empty when unset): the file named by
 * VLSSL_SETTINGS, else $XDG_CONFIG_HOME/vorla/vlssl.conf (~/.config when
 * unset), lines "name = value", '#' starts a comment. */
std::string vlssl_setting(const char *name);

/* The table entries (vlssl_tls.cpp). */
void *vlssl_newserver(TRNMcontext *ctx, int cltauth, char *err, int size);
void *vlssl_accept(void *srv, int sock, char *err, int size, int64_t deadline);
const char *vlssl_cipher(void *session);
void vlssl_free(void *obj);
int vlssl_socket(void *session);
const char *vlssl_errtext(void *session);
void vlssl_cleanup(void *obj, int zero);
void *vlssl_connect(TRNMcontext *ctx, int sock, char *err, int size, int64_t deadline);
int vlssl_write(void *session, void *data, int len, int64_t deadline);
int vlssl_read(void *session, void *buf, int size, int64_t deadline);

/* Fills positions 10 to 19: signatures and ciphers (vlssl_sig.cpp). */
void vlssl_sigslots(void **table);

#endif
