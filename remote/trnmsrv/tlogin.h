/*
 * The server side of the launcher login on one connection: USE, the
 * password check by challenge (HASH, PASS), settings lines, START.
 */
#ifndef VORLA_TRNMSRV_LOGIN_H
#define VORLA_TRNMSRV_LOGIN_H

#include <string>

#include "tsettings.h"

/* Reads the client's lines from in and answers on out. 0 when the client
 * asked for START after a login that passed (*context set), -1 when it was
 * refused or the link ended. */
int tlogin_serve(int in, int out, const tsettings &s, std::string *context);

#endif
