/*
 * `vorla -ra`: the remote instance mode. The process is an instance of the
 * runtime that another process drives through the message router: it
 * prints its banner and "*READY*" on the link (its standard input and
 * output, or the socket it was given as standard input), then loads the
 * jobs module and runs the module's router on that link until the parent
 * closes it. The remote commands (default streams, compile, load, unload,
 * reset, settings) are executed here; run requests and stops go to the
 * jobs module's runner, which knows the runs that are still starting.
 *
 * Everything a command carries comes from the peer: arguments are read
 * only within the payload's length, and a model id must name a model
 * loaded in this process.
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "router.h"
#include "trnm_mc.h"
#include "trnm_rt.h"
#include "trnnls.h"
#include "vlctrlset.h"
#include "vlintrospect.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vlstream.h"
#include "vxremote.h"

typedef int (*startnode_fn)(int readfd, int writefd, int flags, void *extra);
typedef void (*runrequest_fn)(RouterMessage *query);
typedef int (*reply_fn)(RouterMessage *query, int status, int length, const char *text);
typedef int (*setdefnode_fn)(int node);

static void **jobs; /* the jobs module's table for other modules */

static int reply(RouterMessage *msg, int status, const std::string &text)
{
    return ((reply_fn)jobs[6])(msg, status, (int)text.size() + 1, text.c_str());
}

static int reply_number(RouterMessage *msg, long n) { return reply(msg, 3, std::to_string(n)); }

/* The n zero-terminated arguments of a command. 0, or -1 when they are not
 * all inside the payload. */
static int args_of(const RouterMessage *msg, const char **out, int n)
{
    const char *p = (const char *)msg->payload, *end = p + msg->length;
    for (int i = 0; i < n; i++) {
        const char *z = p < end ? (const char *)memchr(p, 0, (size_t)(end - p)) : nullptr;
        if (!z)
            return -1;
        out[i] = p;
        p = z + 1;
    }
    return 0;
}

static int to_int(const char *s, long *v)
{
    char *end = nullptr;
    *v = strtol(s, &end, 0);
    return end != s && !*end ? 0 : -1;
}

/* The model of an id given by the peer; 0 is the instance itself. */
static int model_of(const char *text, TRNMmodel **m)
{
    long id;
    if (to_int(text, &id) != 0 || id < 0)
        return -1;
    *m = nullptr;
    if (id == 0)
        return 0;
    *m = TRNMfindmod(nullptr, (int)id);
    return *m ? 0 : -1;
}

/* One default stream: "*" keeps it, an optional mode word and "/" lead the
 * name. */
static int set_default(TRNMmodel *m, int base, const char *name)
{
    if (strcmp(name, "*") == 0)
        return 0;
    int flags = 0;
    const char *p = name;
    while (*p >= '0' && *p <= '9')
        p++;
    if (p > name && *p == '/') {
        flags = atoi(name) & (VLF_BINARY | VLF_APPEND | VLF_LINEFLUSH);
        name = p + 1;
    }
    return TRNMsetdefstream(m, flags | base, name);
}

static void cmd_streams(RouterMessage *msg)
{
    const char *a[4];
    TRNMmodel *m;
    if (args_of(msg, a, 4) != 0 || model_of(a[0], &m) != 0) {
        reply(msg, -1, "Invalid parameters.");
        return;
    }
    int r = set_default(m, 0, a[1]) | set_default(m, VLF_WRITE, a[2]) |
            set_default(m, VLF_ERROR, a[3]);
    if (r)
        reply(msg, -1, "Cannot set the default streams.");
    else
        reply_number(msg, 0);
}

static void cmd_compile(RouterMessage *msg)
{
    /* Three texts, or seven: the last four go to the compiler as given
     * (the first of them is the user comment). */
    const char *a[7] = {};
    int seven = args_of(msg, a, 7) == 0;
    if (!seven && args_of(msg, a, 3) != 0) {
        reply(msg, -1, "Invalid parameters.");
        return;
    }
    int r;
    if (seven)
        r = vlcompmod(nullptr, a[0], a[1], *a[2] ? a[2] : nullptr, *a[3] ? a[3] : nullptr,
                      *a[4] ? a[4] : nullptr, *a[5] ? a[5] : nullptr, *a[6] ? a[6] : nullptr);
    else
        r = TRNMcompmod(a[0], a[1], *a[2] ? a[2] : nullptr, nullptr);
    reply_number(msg, r);
}

static void cmd_load(RouterMessage *msg)
{
    /* The file and four further texts (reader flags, key, decryption and
     * signature texts; empty means none), or the file alone. */
    const char *a[5] = {};
    int five = args_of(msg, a, 5) == 0;
    if ((!five && args_of(msg, a, 1) != 0) || !*a[0]) {
        reply(msg, -1, "Invalid parameters.");
        return;
    }
    const char *t[4];
    for (int i = 0; i < 4; i++)
        t[i] = five && *a[i + 1] ? a[i + 1] : nullptr;
    /* Under a name of its own: a load never replaces another model. */
    TRNMmodel *m = TRNMloadmodsec(a[0], "*", t[0], t[1], t[2], t[3]);
    int number = 0;
    if (!m || TRNMgetmodprop(m, 1, &number) != 0) {
        reply(msg, -1, "Cannot load the model.");
        return;
    }
    reply_number(msg, number);
}

static void cmd_model(RouterMessage *msg)
{
    const char *a[1];
    TRNMmodel *m = nullptr;
    if (args_of(msg, a, 1) != 0 || model_of(a[0], &m) != 0 || !m) {
        reply(msg, -1, "Model not found.");
        return;
    }
    if (TRNMisrunmod(m)) {
        reply(msg, -1, "Model is running.");
    } else if (msg->code == 5) {
        reply_number(msg, TRNMunloadmod(m));
    } else {
        TRNMresetmod(m);
        reply_number(msg, 0);
    }
}

/* A runtime control parameter of a model loaded here, kept for its runs. */
static void model_setting(RouterMessage *msg, TRNMmodel *m, const char *name, const char *value)
{
    int r = TRNMsetctrlpar(m, name, value);
    if (r == 0)
        reply_number(msg, 0);
    else if (r == 2)
        reply(msg, -1, "Invalid value.");
    else
        reply(msg, -1, "Unknown setting.");
}

static void cmd_setting(RouterMessage *msg)
{
    const char *a[3];
    long v;
    TRNMmodel *m = nullptr;
    if (args_of(msg, a, 3) != 0) {
        reply(msg, -1, "Invalid parameters.");
        return;
    }
    if (to_int(a[0], &v) != 0 || v != 0) {
        if (model_of(a[0], &m) != 0 || !m)
            reply(msg, -1, "Model not found.");
        else
            model_setting(msg, m, a[1], a[2]);
        return;
    }
    /* Model id 0: settings of the instance itself. */
    if (strcmp(a[1], "defnode") == 0 && to_int(a[2], &v) == 0 &&
        ((setdefnode_fn)jobs[9])((int)v) == 0)
        reply_number(msg, 0);
    else if (strcmp(a[1], "lang") == 0 && *a[2]) {
        TNLSsetlang(a[2]);
        reply_number(msg, 0);
    } else if (strcmp(a[1], "sdmax") == 0 && to_int(a[2], &v) == 0 && v >= 0 && v <= 0x7fffffff) {
        TRNMsetsdmax((int)v);
        reply_number(msg, 0);
    }
    else
        reply(msg, -1, "Unknown setting.");
}

/* Sees each query first: 0 when it was served here. */
static int commands(RouterMessage *msg, int)
{
    if (!msg || msg == ROUTER_CLOSING)
        return 0;
    switch (msg->code) {
    case 1: cmd_streams(msg); return 0;
    case 3: cmd_compile(msg); return 0;
    case 4: cmd_load(msg); return 0;
    case 5:
    case 8: cmd_model(msg); return 0;
    case 6: ((runrequest_fn)jobs[4])(msg); return 0;
    case 12: cmd_setting(msg); return 0;
    default: return 1;
    }
}

/* Takes the link off the standard descriptors so that nothing printed
 * later can mix with the router's messages. */
static int take_link(int *rd, int *wr, int *sock)
{
    struct stat st;
    *sock = fstat(0, &st) == 0 && S_ISSOCK(st.st_mode);
    *rd = fcntl(0, F_DUPFD_CLOEXEC, 3);
    *wr = *sock ? *rd : fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (*rd < 0 || *wr < 0)
        return -1;
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, 0);
        close(null);
    }
    dup2(2, 1);
    return 0;
}

/* The banner goes out at once, the ready mark once the runtime and the
 * jobs module are up: a slow start still shows the connecting side that
 * the instance lives. */
static int banner(int wr)
{
    char text[128];
    int n = snprintf(text, sizeof text, "Vorla remote instance %d\n", (int)getpid());
    return write(wr, text, (size_t)n) == n ? 0 : -1;
}

static int announce(int wr) { return write(wr, "*READY*", 7) == 7 ? 0 : -1; }

/* The restriction word a launcher puts on its instance, from
 * VORLA_RA_RESTRICT (a number, decimal or 0x-hexadecimal), set before any
 * model or module is loaded so that nothing escapes it. 0 when none is
 * asked or it is in force; -1 when one is asked and cannot be applied: the
 * instance must then not serve at all. */
static int take_restrictions(void)
{
    const char *text = getenv("VORLA_RA_RESTRICT");
    if (!text || !*text)
        return 0;
    char *end = nullptr;
    long flags = strtol(text, &end, 0);
    if (*end || flags < 0 || flags > 0x7fffffff)
        return -1;
    return flags == 0 || TRNMsetrestrictions((int)flags) == 0 ? 0 : -1;
}

int vx_remote(void)
{
    int rd, wr, sock;
    if (take_link(&rd, &wr, &sock) != 0 || banner(wr) != 0)
        return 1;
    if (TRNMinit() != 0) {
        const char failed[] = "the runtime cannot start\n";
        if (write(wr, failed, sizeof failed - 1) < 0)
            return 7;
        return 7;
    }
    if (take_restrictions() != 0) {
        const char failed[] = "the restrictions cannot be set\n";
        if (write(wr, failed, sizeof failed - 1) < 0)
            return 7;
        TRNMfinish();
        return 7;
    }
    TRNMregstatdso("vljobs", nullptr);
    vldso *dso = TRNMpreloaddso("vljobs");
    if (!dso || TRNMgetdsoprop(dso, 9, &jobs) != 0 || !jobs || !jobs[2]) {
        const char failed[] = "the jobs module cannot be loaded\n";
        if (write(wr, failed, sizeof failed - 1) < 0)
            return 7;
        TRNMfinish();
        return 7;
    }
    int rc = announce(wr) == 0 ? ((startnode_fn)jobs[2])(rd, wr, sock ? ROUTER_SOCKET : 0,
                                                          (void *)commands)
                               : 2;
    TRNMfinish();
    return rc == 0 ? 0 : 1;
}
