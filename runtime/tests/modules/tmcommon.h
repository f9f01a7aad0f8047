/*
 * Shared pieces of the test modules: each module notes what the runtime
 * did to it (init, unload, service calls) in the environment variable
 * TM_EVENTS as "module:event;" items, which the tests read back even after
 * the library has been freed.
 */
#ifndef TMCOMMON_H
#define TMCOMMON_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "trnm_ni.h"

static inline void tm_note(const char *module, const char *event)
{
    const char *old = getenv("TM_EVENTS");
    char buf[4096];
    snprintf(buf, sizeof buf, "%s%s:%s;", old ? old : "", module, event);
    setenv("TM_EVENTS", buf, 1);
}

#endif
