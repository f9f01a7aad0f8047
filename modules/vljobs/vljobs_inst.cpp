/*
 * Instances: the type `Vorla`, a runtime in another process attached to
 * this process's router as a child node. `connect` opens the connection
 * string as an input stream (a connection driver starts or reaches the
 * instance and waits for its ready mark), attaches the link and gives the
 * instance its settings and default streams (its output and errors come
 * back to this model's streams through "rmt:[0]"). The link's record is
 * taken from the driver directly and kept with the instance; nothing of a
 * text the peer printed is ever read as an address.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "router.h"
#include "trnnls.h"
#include "vlintrospect.h"
#include "vljobs.h"
#include "vljobs_conn.h"
#include "vlmodel.h"
#include "vlstream.h"

static int check_inst(TRNMcontext *ctx, jobinst *in, int connected)
{
    if (!in) {
        vljobs_error(ctx, JOBSMSG_INSTANCE_NOT_INITIALISED);
        return TRNM_RT_ERROR;
    }
    if (connected && !in->stream) {
        vljobs_error(ctx, JOBSMSG_INSTANCE_NOT_CONNECTED);
        return TRNM_RT_ERROR;
    }
    return 0;
}

void *Vorla_create(TRNMcontext *, void *libctx, void *, int)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    if (!c)
        return nullptr;
    /* in the runtime's arena: instances are kept in 4-byte slots */
    jobinst *in = (jobinst *)vljobs_ni->vlallocobj(nullptr, sizeof(jobinst));
    in->node = 0xFFFF;
    in->owner = c;
    plat_lock_enter(&c->qlock);
    in->next = c->instances;
    c->instances = in;
    plat_lock_leave(&c->qlock);
    return in;
}

/* Closes the connection stream, keeping the model's current input. */
static void close_stream(TRNMcontext *ctx, int stream)
{
    int mode = 0;
    int prev = vljobs_ni->vlgetstreaminfo(ctx, &mode, nullptr, nullptr, nullptr, nullptr);
    if (vljobs_ni->vlselect_file(ctx, stream) >= 0)
        vljobs_ni->vlclosefile(ctx, 0);
    if (prev >= 0 && prev != stream)
        vljobs_ni->vlselect_file(ctx, prev);
}

/* Releases the Models on the instance and ends the link. 0, or -1 when a
 * Model runs or its release failed (the instance stays connected); every
 * Model that can be released is released all the same, so that a lost
 * link costs one bounded wait and nothing is left to release at the end
 * of the run. */
static int drop_link(TRNMcontext *ctx, jobinst *in, int quiet)
{
    vljobs_ctx *c = in->owner;
    int kept = 0;
    for (jobmodel *m = c->models; m && in->nbmods > 0; m = m->next) {
        if (m->instance != in)
            continue;
        if (m->status == RT_RUNNING || vljobs_rmtrelease(ctx, m) != 0)
            kept = 1;
    }
    if (kept) {
        if (!quiet)
            vljobs_error(ctx, JOBSMSG_INSTANCE_CANNOT_BE);
        return -1;
    }
    if (in->nbmods != 0)
        vljobs_error_raw(ctx, DISTMSG_CORRUPTED_NBMODS, in->nbmods);
    Router *r = vljobs_router(0);
    if (r && nodechannel(r, in->node) == 0)
        vljobs_rmtcall(ctx, 1, in->node, "!isss", 0, "null:", "null:", "sysfd:2");
    if (r && in->node != 0xFFFF)
        detachbranch(r, in->node);
    vljobs_dropcbs(in->node);
    if (in->stream)
        close_stream(ctx, in->stream);
    in->stream = 0;
    in->node = 0xFFFF;
    in->conn = nullptr;
    free(in->shown);
    in->shown = nullptr;
    return 0;
}

void Vorla_delete(TRNMcontext *ctx, void *libctx, void *obj, int)
{
    jobinst *in = (jobinst *)obj;
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    if (!in || !c)
        return;
    if (in->stream && drop_link(ctx, in, 1) != 0)
        return; /* Models still name it: the record stays listed */
    for (jobmodel *m = c->models; m; m = m->next)
        if (m->instance == in)
            m->instance = nullptr;
    plat_lock_enter(&c->qlock);
    for (jobinst **pp = &c->instances; *pp; pp = &(*pp)->next) {
        if (*pp == in) {
            *pp = in->next;
            break;
        }
    }
    plat_lock_leave(&c->qlock);
    free(in->shown);
    vljobs_ni->vlfreeobj(ctx, in, sizeof(jobinst));
}

int Vorla_tostr(TRNMcontext *, void *, void *obj, char *buf, int size, int)
{
    jobinst *in = (jobinst *)obj;
    Router *r = vljobs_router(0);
    int state = in && r && in->node != 0xFFFF ? nodechannel(r, in->node) : -1;
    return snprintf(buf, (size_t)size, "stream:%3d node:%3d status:%3d nbmods: %d",
                    in ? in->stream : 0, in && in->node != 0xFFFF ? in->node : -1, state,
                    in ? in->nbmods : 0);
}

/* ---- connect */

/* The connection text: "rcmd:" for none, a bare host through the
 * template "tsrv:%h". */
/* ---- Host aliases */

/* Index of the alias, or -(insertion place) - 1. */
static int find_alias(const vljobs_ctx *c, const char *alias)
{
    int lo = 0, hi = c->nbaliases - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int d = strcmp(c->aliases[mid], alias);
        if (d == 0)
            return mid;
        if (d < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -lo - 1;
}

static const char *alias_host(const char *entry) { return entry + strlen(entry) + 1; }

void vljobs_freealiases(vljobs_ctx *c)
{
    for (int i = 0; i < c->nbaliases; i++)
        free(c->aliases[i]);
    free(c->aliases);
    c->aliases = nullptr;
    c->nbaliases = c->maxaliases = 0;
}

int vljobs_sethostalias(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    const char *alias = TRNM_POP_STRING(ctx);
    const char *host = TRNM_POP_STRING(ctx);
    if (!alias || !*alias) {
        vljobs_error(ctx, JOBSMSG_AN_ALIAS_MUST);
        return TRNM_RT_ERROR;
    }
    int at = find_alias(c, alias);
    if (!host || !*host) {
        if (at >= 0) {
            free(c->aliases[at]);
            memmove(c->aliases + at, c->aliases + at + 1,
                    (size_t)(c->nbaliases - at - 1) * sizeof(char *));
            c->aliases[--c->nbaliases] = nullptr;
        }
        return TRNM_RT_OK;
    }
    size_t la = strlen(alias), lh = strlen(host);
    char *entry = (char *)malloc(la + lh + 2);
    if (!entry) {
        vljobs_error(ctx, JOBSMSG_OUT_OF_MEMORY);
        return TRNM_RT_ERROR;
    }
    memcpy(entry, alias, la + 1);
    memcpy(entry + la + 1, host, lh + 1);
    if (at >= 0) {
        free(c->aliases[at]);
        c->aliases[at] = entry;
        return TRNM_RT_OK;
    }
    if (c->nbaliases == c->maxaliases) {
        char **grown = (char **)realloc(c->aliases, (size_t)(c->maxaliases + 10) * sizeof(char *));
        if (!grown) {
            free(entry);
            vljobs_error(ctx, JOBSMSG_OUT_OF_MEMORY);
            return TRNM_RT_ERROR;
        }
        memset(grown + c->maxaliases, 0, 10 * sizeof(char *));
        c->aliases = grown;
        c->maxaliases += 10;
    }
    at = -at - 1;
    memmove(c->aliases + at + 1, c->aliases + at, (size_t)(c->nbaliases - at) * sizeof(char *));
    c->aliases[at] = entry;
    c->nbaliases++;
    return TRNM_RT_OK;
}

int vljobs_gethostalias(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    const char *name = TRNM_POP_STRING(ctx);
    if (!name || !*name) {
        TRNM_PUSH_STRING(ctx, vljobs_ni->vldictword(ctx, ""));
        return TRNM_RT_OK;
    }
    int at = find_alias(c, name);
    TRNM_PUSH_STRING(ctx, at >= 0 ? vljobs_ni->vldictword(ctx, alias_host(c->aliases[at])) : name);
    return TRNM_RT_OK;
}

int vljobs_clearaliases(TRNMcontext *, void *libctx)
{
    vljobs_freealiases((vljobs_ctx *)libctx);
    return TRNM_RT_OK;
}

int vljobs_getaliases(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    void *list = TRNM_POP_REF(ctx);
    if (!list || vljobs_ni->vllistclear(ctx, list) != 0) {
        vljobs_error(ctx, JOBSMSG_LIST_NOT_VALID);
        return TRNM_RT_ERROR;
    }
    for (int i = 0; i < c->nbaliases; i++) {
        TRNMcell v;
        v.s = vljobs_ni->vldictword(ctx, c->aliases[i]);
        if (vljobs_ni->vllistappend(ctx, list, TRNM_TYP_STRING, &v) != 0)
            break;
    }
    return TRNM_RT_OK;
}

/* The connection text of connect: empty means "rcmd:"; an alias gives its
 * host text; a text without a colon is a host name for the template. */
static std::string connection_text(const vljobs_ctx *c, const char *text)
{
    if (!text || !*text)
        return "rcmd:";
    int at = find_alias(c, text);
    std::string t = at >= 0 ? alias_host(c->aliases[at]) : text;
    if (t.find(':') != std::string::npos)
        return t;
    std::string out = c->conntmpl ? c->conntmpl : "tsrv:%h", res;
    for (size_t i = 0; i < out.size(); i++) {
        if (out.compare(i, 2, "%h") == 0) {
            res += t;
            i++;
        } else {
            res += out[i];
        }
    }
    return res;
}

/* The name of a default stream as the instance opens it: back here. */
static std::string back_here(int flags, const char *name)
{
    if (!name || strcmp(name, "null:") == 0)
        return "null:";
    return std::to_string(flags) + "/rmt:[0]" + name;
}

static void give_defaults(TRNMcontext *ctx, vljobs_ctx *c, jobinst *in)
{
    std::string out = back_here(c->outflags | VLF_WRITE, c->outstream);
    std::string err = back_here(c->errflags, c->errstream);
    vljobs_handcb(in->node, c->outstream);
    vljobs_handcb(in->node, c->errstream);
    if (vljobs_rmtcall(ctx, 1, in->node, "!isss", 0, "null:", out.c_str(), err.c_str()) != 0)
        vljobs_rmtcall(ctx, 1, in->node, "isss", 0, "null:", "rmt:[0]sysfd:1", "rmt:[0]sysfd:2");
}

static int do_connect(TRNMcontext *ctx, vljobs_ctx *c, jobinst *in, const char *text)
{
    std::string name = connection_text(c, text);
    int mode = 0;
    int prev = vljobs_ni->vlgetstreaminfo(ctx, &mode, nullptr, nullptr, nullptr, nullptr);
    vljobs_takeconn();
    name = vljobs_lendconn(name);
    int stream = vljobs_ni->vlopenfile(ctx, 0, name.c_str());
    vljobs_lendconn("");
    connrec *conn = stream >= 0 ? vljobs_takeconn() : nullptr;
    if (prev >= 0)
        vljobs_ni->vlselect_file(ctx, prev);
    if (stream < 0)
        return 1;
    if (!conn) {
        vljobs_error(ctx, JOBSMSG_INVALID_DATA_PROVIDED, name.c_str());
        close_stream(ctx, stream);
        return 1;
    }
    Router *r = vljobs_router(1);
    if (!r) {
        close_stream(ctx, stream);
        return -1;
    }
    int rd, wr, sock;
    vljobs_connfds(conn, &rd, &wr, &sock);
    int node = attachnode(r, rd, wr, sock ? ROUTER_SOCKET : 0);
    if (node < 0) {
        close_stream(ctx, stream);
        return node;
    }
    vljobs_connattached(conn);
    if (nodechannel(r, node) != 0) {
        /* the link went while the new node took its number (an instance
           that fell silent after its ready mark): nothing is connected */
        detachbranch(r, node);
        close_stream(ctx, stream);
        return -1;
    }
    free(in->shown);
    in->shown = strdup(name.c_str());
    in->node = (uint16_t)node;
    in->stream = stream;
    in->conn = conn;
    /* The language code fills at most four bytes, without a terminator
     * when it fills them all. */
    const char *held = TNLSsetlang(nullptr);
    std::string lang = held ? std::string(held, strnlen(held, 4)) : "";
    if (!lang.empty() && lang != "en")
        vljobs_rmtcall(ctx, 12, node, "!iss", 0, "lang", lang.c_str());
    if (TRNMgetsdmax() > 0)
        vljobs_rmtcall(ctx, 12, node, "!isi", 0, "sdmax", TRNMgetsdmax());
    if (vljobs_defnode != 0)
        vljobs_rmtcall(ctx, 12, node, "!isi", 0, "defnode", vljobs_defnode);
    give_defaults(ctx, c, in);
    return 0;
}

int vljobs_connect(TRNMcontext *ctx, void *libctx)
{
    jobinst *in = (jobinst *)TRNM_POP_REF(ctx);
    const char *text = TRNM_POP_STRING(ctx);
    if (vljobs_restrbits & 0x40) {
        vljobs_error(ctx, JOBSMSG_OPERATION_DISABLED_BY);
        return TRNM_RT_ERROR;
    }
    if (check_inst(ctx, in, 0) != 0)
        return TRNM_RT_ERROR;
    if (in->stream) {
        vljobs_error(ctx, JOBSMSG_INSTANCE_ALREADY_CONNECTED);
        return TRNM_RT_ERROR;
    }
    TRNM_PUSH_INT(ctx, do_connect(ctx, (vljobs_ctx *)libctx, in, text));
    return TRNM_RT_OK;
}

int vljobs_disconnect(TRNMcontext *ctx, void *)
{
    jobinst *in = (jobinst *)TRNM_POP_REF(ctx);
    if (check_inst(ctx, in, 0) != 0)
        return TRNM_RT_ERROR;
    if (!in->stream)
        return TRNM_RT_OK;
    return drop_link(ctx, in, 0) == 0 ? TRNM_RT_OK : TRNM_RT_ERROR;
}

int vljobs_dropinstances(TRNMcontext *ctx, vljobs_ctx *c)
{
    int kept = 0;
    for (jobinst *in = c->instances; in; in = in->next)
        if (in->stream && drop_link(ctx, in, 1) != 0) {
            vljobs_error(ctx, JOBSMSG_INSTANCE_STILL_CONNECTED, (void *)in);
            kept = -1;
        }
    return kept;
}

/* ---- Accessors */

int vljobs_instatus(TRNMcontext *ctx, void *)
{
    jobinst *in = (jobinst *)TRNM_POP_REF(ctx);
    if (check_inst(ctx, in, 0) != 0)
        return TRNM_RT_ERROR;
    Router *r = vljobs_router(0);
    TRNM_PUSH_INT(ctx, in->stream && r ? nodechannel(r, in->node) : -1);
    return TRNM_RT_OK;
}

int vljobs_instnode(TRNMcontext *ctx, void *)
{
    jobinst *in = (jobinst *)TRNM_POP_REF(ctx);
    if (check_inst(ctx, in, 0) != 0)
        return TRNM_RT_ERROR;
    TRNM_PUSH_INT(ctx, in->stream ? in->node : -1);
    return TRNM_RT_OK;
}

static int push_text(TRNMcontext *ctx, const std::string &s)
{
    TRNM_PUSH_STRING(ctx, vljobs_ni->vldictword(ctx, s.c_str()));
    return TRNM_RT_OK;
}

int vljobs_getbanner(TRNMcontext *ctx, void *)
{
    jobinst *in = (jobinst *)TRNM_POP_REF(ctx);
    if (check_inst(ctx, in, 0) != 0)
        return TRNM_RT_ERROR;
    std::string banner = in->stream && in->conn ? vljobs_connbanner(in->conn) : "";
    if (banner.size() >= 1024)
        banner.clear();
    return push_text(ctx, banner);
}

static int sysinfo(TRNMcontext *ctx, jobinst *in, int items)
{
    if (check_inst(ctx, in, 0) != 0)
        return TRNM_RT_ERROR;
    if (!in->stream)
        return push_text(ctx, "");
    std::string payload = std::to_string(items < 0 ? -items : items);
    payload += '\0';
    return push_text(ctx, vljobs_rmttext(in->node, 9, payload));
}

int vljobs_getsysinfo2(TRNMcontext *ctx, void *)
{
    jobinst *in = (jobinst *)TRNM_POP_REF(ctx);
    int items = TRNM_POP_INT(ctx);
    return sysinfo(ctx, in, items);
}

int vljobs_getsysinfo1(TRNMcontext *ctx, void *)
{
    jobinst *in = (jobinst *)TRNM_POP_REF(ctx);
    return sysinfo(ctx, in, 0x7fff);
}

/* ---- Compiling and loading on an instance */

int vljobs_instcompile(TRNMcontext *ctx, void *)
{
    jobinst *in = (jobinst *)TRNM_POP_REF(ctx);
    const char *options = TRNM_POP_STRING(ctx);
    const char *source = TRNM_POP_STRING(ctx);
    const char *target = TRNM_POP_STRING(ctx);
    if (check_inst(ctx, in, 1) != 0)
        return TRNM_RT_ERROR;
    int r = vljobs_rmtcall(ctx, 3, in->node, "sss", options, source && *source ? source : ":",
                           target);
    TRNM_PUSH_INT(ctx, r);
    return r < 0 ? 13 : TRNM_RT_OK;
}

int vljobs_instcompile7(TRNMcontext *ctx, void *)
{
    jobinst *in = (jobinst *)TRNM_POP_REF(ctx);
    const char *t[7];
    for (int i = 0; i < 7; i++)
        t[i] = TRNM_POP_STRING(ctx);
    if (check_inst(ctx, in, 1) != 0)
        return TRNM_RT_ERROR;
    int r = vljobs_rmtcall(ctx, 3, in->node, "sssssss", t[0], t[1] && *t[1] ? t[1] : ":", t[2],
                           t[3], t[4], t[5], t[6]);
    TRNM_PUSH_INT(ctx, r);
    return r < 0 ? 13 : TRNM_RT_OK;
}

int vljobs_instsetcontrol(TRNMcontext *ctx, void *)
{
    jobinst *in = (jobinst *)TRNM_POP_REF(ctx);
    const char *name = TRNM_POP_STRING(ctx);
    const char *value = TRNM_POP_STRING(ctx);
    if (check_inst(ctx, in, 1) != 0)
        return TRNM_RT_ERROR;
    return vljobs_rmtcall(ctx, 12, in->node, "iss", 0, name, value) != 0 ? 13 : TRNM_RT_OK;
}

int vljobs_setcontrol(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    const char *name = TRNM_POP_STRING(ctx);
    const char *value = TRNM_POP_STRING(ctx);
    if (!m) {
        vljobs_error(ctx, JOBSMSG_MODEL_NOT_INITIALISED);
        return TRNM_RT_ERROR;
    }
    if (m->model) {
        vljobs_error(ctx, JOBSMSG_MODEL_NOT_RUNNING);
        return TRNM_RT_ERROR;
    }
    if (!m->instance) {
        vljobs_error(ctx, JOBSMSG_NO_MODEL_LOADED);
        return TRNM_RT_ERROR;
    }
    return vljobs_rmtcall(ctx, 12, m->instance->node, "iss", m->rmtid, name, value) != 0
               ? 13
               : TRNM_RT_OK;
}

/* Remote command 4 with the file and the four further texts (empty in the
 * short form). */
static int load_there(TRNMcontext *ctx, jobinst *in, jobmodel *m, const char *file,
                      const char *const t[4])
{
    if (check_inst(ctx, in, 1) != 0)
        return TRNM_RT_ERROR;
    if (!m) {
        vljobs_error(ctx, JOBSMSG_MODEL_NOT_INITIALISED);
        return TRNM_RT_ERROR;
    }
    if (!file || !*file) {
        vljobs_error(ctx, JOBSMSG_EMPTY_FILE_NAME);
        return TRNM_RT_ERROR;
    }
    if (m->status == RT_RUNNING || m->status == RT_STARTING) {
        vljobs_error(ctx, JOBSMSG_TRYING_TO_REPLACE);
        return TRNM_RT_ERROR;
    }
    if (vljobs_dropmodel(ctx, m) != 0)
        return TRNM_RT_ERROR;
    m->exitcode = 0;
    int id = vljobs_rmtcall(ctx, 4, in->node, "sssss", file, t[0], t[1], t[2], t[3]);
    plat_lock_enter(&m->owner->qlock);
    if (id <= 0) {
        m->status = RT_NOTINIT;
    } else {
        m->rmtid = id;
        free(m->file);
        m->file = strdup(file);
        m->instance = in;
        in->nbmods++;
        m->status = RT_OK;
    }
    plat_lock_leave(&m->owner->qlock);
    return id <= 0 ? 13 : TRNM_RT_OK;
}

int vljobs_instload(TRNMcontext *ctx, void *)
{
    jobinst *in = (jobinst *)TRNM_POP_REF(ctx);
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    const char *file = TRNM_POP_STRING(ctx);
    const char *const none[4] = {"", "", "", ""};
    return load_there(ctx, in, m, file, none);
}

int vljobs_instload7(TRNMcontext *ctx, void *)
{
    jobinst *in = (jobinst *)TRNM_POP_REF(ctx);
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    const char *file = TRNM_POP_STRING(ctx);
    const char *t[4];
    for (int i = 0; i < 4; i++)
        t[i] = TRNM_POP_STRING(ctx);
    return load_there(ctx, in, m, file, t);
}

int vljobs_instdefstream3(TRNMcontext *ctx, void *)
{
    jobinst *in = (jobinst *)TRNM_POP_REF(ctx);
    const char *i = TRNM_POP_STRING(ctx);
    const char *o = TRNM_POP_STRING(ctx);
    const char *e = TRNM_POP_STRING(ctx);
    if (check_inst(ctx, in, 1) != 0)
        return TRNM_RT_ERROR;
    return vljobs_rmtcall(ctx, 1, in->node, "isss", 0, i, o, e) != 0 ? 13 : TRNM_RT_OK;
}

int vljobs_instdefstream2(TRNMcontext *ctx, void *)
{
    jobinst *in = (jobinst *)TRNM_POP_REF(ctx);
    int selector = TRNM_POP_INT(ctx);
    const char *name = TRNM_POP_STRING(ctx);
    if (check_inst(ctx, in, 1) != 0)
        return TRNM_RT_ERROR;
    return vljobs_rmtdefstream(ctx, in->node, 0, selector, name);
}

/* ---- Leaving the parent's job tree */

static int several_models(vljobs_ctx *c)
{
    for (jobmodel *m = c->models; m; m = m->next)
        if (m->model || m->instance)
            return 1;
    for (jobinst *in = c->instances; in; in = in->next)
        if (in->stream || in->node != 0xFFFF)
            return 1;
    TRNMmodel *first = TRNMgetnextmod(nullptr);
    return first && TRNMgetnextmod(first) ? 1 : 0;
}

int vljobs_detach(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    if (vljobs_restrbits & 0x40) {
        vljobs_error(ctx, JOBSMSG_OPERATION_DISABLED_BY);
        return TRNM_RT_ERROR;
    }
    Router *r = vljobs_router(0);
    if (!r || getnodenum(r) <= 0)
        return TRNM_RT_OK;
    if (several_models(c)) {
        vljobs_error(ctx, JOBSMSG_DETACH_NOT_ALLOWED);
        return TRNM_RT_ERROR;
    }
    int streams = 0, slots = 0;
    if (vljobs_rmtcount() > 0 || postcountopen(r, -1, &streams, &slots) < 0 || streams > 1 ||
        slots > 0) {
        vljobs_error(ctx, JOBSMSG_DETACH_NOT_ALLOWED_WHEN);
        return TRNM_RT_ERROR;
    }
    if (c->fromparent > 0) {
        if (c->toparent > 0)
            vljobs_streamevent(c->parentnode, c->toparent, 1, -1.0);
        removestream(r, c->fromparent);
        c->parentnode = 0;
        c->toparent = 0;
        c->fromparent = 0;
        c->jobid = 0;
    }
    return postdetach(r) != 0 ? TRNM_RT_ERROR : TRNM_RT_OK;
}
