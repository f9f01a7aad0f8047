/*
 * The table the module offers other modules of the process (service 5):
 * entries called directly, not through the evaluation stack. This build
 * has no router: the entries for remote nodes (2, 4 to 7, 10) are null;
 * the trace level and callback are kept for when one exists.
 */
#include "vljobs.h"

typedef void (*tracecb)(int zero, void *user, const char *line, int len);

static int tracelevel = 1;
static void *traceuser;
static tracecb tracefct;

static void vljobs_setmsglev(int level) { tracelevel = level; }

static void vljobs_setmsgcb(void *user, tracecb fct)
{
    traceuser = fct ? user : nullptr;
    tracefct = fct;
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
    (void *)vljobs_setmsglev, (void *)vljobs_setmsgcb, nullptr,
    (void *)vljobs_postevent, nullptr, nullptr, nullptr, nullptr,
    (void *)vljobs_getrunctx, (void *)vljobs_setdefnode, nullptr,
};
