/*
 * The events of the remote launcher library as the tests read them: the
 * next one of a context, waiting for it.
 */
#ifndef VORLA_REMOTE_TEST_TRND_EVENTS_H
#define VORLA_REMOTE_TEST_TRND_EVENTS_H

#include "trnd.h"

namespace rtest {

struct Ev {
    trnd_model *m;
    int cls;
    double value;
};

inline Ev next_event(trnd_context *ctx)
{
    Ev e{nullptr, -1, 0};
    while (TRNDgetevent(ctx, &e.m, &e.cls, &e.value) != 0)
        TRNDwaitevent(ctx, 0);
    return e;
}

} // namespace rtest

#endif
