/*
 * The server side of the launcher login on one connection: USE, the
 * password check by challenge (HASH, PASS), settings lines, START. The
 * login is a machine fed one line at a time, so that the server can carry
 * many logins in one process; tlogin_serve drives it on blocking
 * descriptors.
 */
#ifndef VORLA_TRNMSRV_LOGIN_H
#define VORLA_TRNMSRV_LOGIN_H

#include <string>

#include "tsettings.h"

struct tlogin {
    std::string context; /* the context named by USE */
    tcontext ctx;        /* its settings, copied when USE found it */
    int found = 0, passed = 0, challenged = 0;
    unsigned char challenge[16];
};

enum {
    TLOGIN_MORE = 0,     /* the answer goes out, the next line follows */
    TLOGIN_START = 1,    /* START after a login that passed */
    TLOGIN_REFUSED = -1, /* the answer goes out, then the link ends */
    TLOGIN_DENIED = -2   /* as REFUSED, for a context or password that was
                          * wrong: a failed guess */
};

/* One line of the client (without its line end): the answer to send in
 * *answer (may be empty) and what follows. s is read at USE. */
int tlogin_step(tlogin *st, const tsettings &s, const std::string &line, std::string *answer);

/* Reads the client's lines from in and answers on out. 0 when the client
 * asked for START after a login that passed (*context set), -1 when it was
 * refused or the link ended. */
int tlogin_serve(int in, int out, const tsettings &s, std::string *context);

#endif
