/*
 * The table the module offers other modules of the process (service 5):
 * entries called directly, not through the evaluation stack: the trace
 * settings, the router of an instance program and its runs and replies,
 * events for models of this or another node, the run context of a thread
 * and the default node.
 */
#include "router.h"
#include "vljobs.h"

typedef void (*tracecb)(int zero, void *user, const char *line, int len);

static int tracelevel = 1;
static void *traceuser;
static tracecb tracefct;

static void vljobs_setmsglev(int level)
{
    tracelevel = level;
    distsetlevel(level);
}

static void trace_to_user(void *, void *user, const char *line, int len)
{
    if (tracefct)
        tracefct(0, user, line, len);
}

static void vljobs_setmsgcb(void *user, tracecb fct)
{
    traceuser = fct ? user : nullptr;
    tracefct = fct;
    distsetcallback(fct ? trace_to_user : nullptr, traceuser);
}

static int vljobs_sendevent(int node, int stream, int evclass, double value)
{
    if (evclass <= 1)
        return 11;
    return vljobs_streamevent(node, stream, evclass, value);
}

/* 1 when the calling thread runs no model for another node (none, or a
 * local submodel); else 0 with its model id, node and stream. */
static int vljobs_getrunctx(int *id, int *node, int *stream)
{
    vljobs_runctx *rc = (vljobs_runctx *)plat_tls_get(vljobs_tlsslot);
    if (!rc || rc->model)
        return 1;
    if (id)
        *id = rc->id;
    if (node)
        *node = rc->node;
    if (stream)
        *stream = rc->stream;
    return 0;
}

static int vljobs_setdefnode(int node)
{
    if (node < 0)
        return -1;
    vljobs_defnode = node;
    return 0;
}

void *vljobs_srvtab[] = {
    (void *)vljobs_setmsglev, (void *)vljobs_setmsgcb, (void *)vljobs_startnode,
    (void *)vljobs_postevent, (void *)vljobs_runrequest, (void *)vljobs_nodeprintf,
    (void *)vljobs_reply, (void *)vljobs_sendevent, (void *)vljobs_getrunctx,
    (void *)vljobs_setdefnode, (void *)vljobs_openvia,
};
