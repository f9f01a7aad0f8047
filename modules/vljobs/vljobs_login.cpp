/*
 * The "tsrv" driver: a TCP connection to a launcher server, the text login
 * (USE context, then HASH and PASS with the HMAC-MD5 answer to the
 * server's challenge when it asks for a password, the settings, START) and
 * the wait for the instance's ready mark.
 *
 * A server that keeps only salted hashes of its passwords says so in its
 * password request: "PASS? <salt in hexadecimal>". The password then
 * enters the answer as its derived key (vljobs_derivekey, the same on both
 * sides), so the server never needs it in clear; a bare "PASS?" keeps the
 * password itself in the answer.
 *
 * A password never enters a stream's name: `connect` opens the string
 * with its password masked and lends the whole string to the driver that
 * this thread opens next (vljobs_lendconn), so the runtime's messages
 * about the stream (a failed login, a time-out, a cancel) show the mask.
 */
#include <ctype.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "router.h"
#include "vljobs.h"
#include "vljobs_conn.h"
#include "vljobs_hmac.h"
#include "vlstream.h"

/* A stop request of the opening run ends the login's wait as a lost
 * link; the connect's deadline (conntimeout) bounds the TCP connect, the
 * login and the wait for the ready mark together, so that a silent host
 * costs the connecting model that deadline and no more. */
static int run_stopped(void *ctx)
{
    return vljobs_ni->vlchkinterrupt((TRNMcontext *)ctx) != 0;
}

/* The deadline of a connect starting now, 0 for none. */
static long connect_deadline(void)
{
    int seconds = vljobs_conntimeout;
    return seconds > 0 ? vljobs_nowms() + seconds * 1000L : 0;
}

/* The connection string `connect` lends to the next open of this thread:
 * shown (masked) and real, the driver's name included. */
struct lentconn {
    std::string shown, real;
};
static thread_local lentconn lent;

std::string vljobs_lendconn(const std::string &name)
{
    size_t colon = name.find(':');
    std::string driver = name.substr(0, colon == std::string::npos ? 0 : colon + 1);
    if (driver != "tsrv:" && driver != "tssh:") {
        lent = lentconn();
        return name;
    }
    lent.real = name;
    lent.shown = driver + vljobs_maskpassword(name.substr(driver.size()));
    return lent.shown;
}

/* The argument the driver named by prefix ("tsrv:") works on: the real
 * string when arg is the masked form lent for this open, else arg. */
static std::string real_arg(const char *prefix, const char *arg)
{
    lentconn here = lent;
    lent = lentconn();
    if (!arg)
        return "";
    if (!here.shown.empty() && here.shown == std::string(prefix) + arg)
        return here.real.substr(strlen(prefix));
    return arg;
}

/* What both drivers check first: no write mode and a connection string.
 * The trace shows the string with its password masked; the link is binary.
 * 0, or -1 with the error message set. */
static int open_start(TRNMcontext *ctx, int *mode, const char *arg)
{
    if (*mode & VLF_WRITE) {
        vljobs_ni->vlsetioerrmsg(ctx, "file mode not supported");
        return -1;
    }
    if (!arg || !*arg) {
        vljobs_ni->vlsetioerrmsg(ctx, "host not found");
        return -1;
    }
    distlog(3, vljobs_router(0), "Connecting to <%s>...\n", vljobs_maskpassword(arg).c_str());
    *mode |= VLF_BINARY;
    return 0;
}

/* The login on an open link and the wait for the instance's ready mark
 * (a stop request of the opening run ends it): the connection, or
 * nullptr with the error message set and the link freed. A lost link is
 * reported as lost, or with errno's text when lost is nullptr. */
static void *open_finish(TRNMcontext *ctx, connrec *c, const std::string &context,
                         const std::string &password, const std::string &settings,
                         const char *lost, long deadline)
{
    std::string why;
    c->deadline = deadline;
    c->trace = vljobs_router(0);
    c->stopcheck = run_stopped;
    c->stopdata = ctx;
    int rc = vljobs_login(c, context, password, settings, &why);
    if (rc == 0 && vljobs_waitready(c, &why) == 0) {
        distlog(3, vljobs_router(0), "Connection %p established: %s\n", (void *)c,
                c->banner.empty() ? "?" : c->banner.c_str());
        vljobs_setlastconn(c);
        return c;
    }
    if (rc == 2)
        why = lost ? lost : strerror(errno ? errno : EPIPE);
    if (rc != 1 && deadline && vljobs_nowms() >= deadline)
        why = "timeout";
    vljobs_ni->vlsetioerrmsg(ctx, why.c_str());
    vljobs_freeconn(c);
    return nullptr;
}

static void *tsrv_open(TRNMcontext *ctx, int *mode, const char *shown, int *)
{
    std::string text = real_arg("tsrv:", shown);
    const char *arg = shown ? text.c_str() : nullptr;
    if (vljobs_restrbits & 0x40) {
        vljobs_ni->vlsetioerrmsg(ctx, "access denied");
        return nullptr;
    }
    if (open_start(ctx, mode, arg) != 0)
        return nullptr;
    std::string host, port, context, password, settings;
    const char *bad = nullptr;
    if (vljobs_parsetsrv(arg, &host, &port, &context, &password, &settings, &bad) != 0) {
        vljobs_ni->vlsetioerrmsg(ctx, bad);
        return nullptr;
    }
    std::string why;
    long deadline = connect_deadline();
    int s = vljobs_tcpconnect(host, port, &why, deadline);
    if (s < 0) {
        vljobs_ni->vlsetioerrmsg(ctx, why.c_str());
        return nullptr;
    }
    connrec *c = new connrec();
    c->rd = c->wr = s;
    c->socket = 1;
    return open_finish(ctx, c, context, password, settings, nullptr, deadline);
}

/* ---- "tssh": the launcher server's ssh client mode on this machine */

static std::string ssh_template(TRNMcontext *ctx)
{
    vldso *dso = ctx ? vljobs_ni->TRNMfinddso("vljobs") : nullptr;
    void *table = nullptr;
    void **slot = dso ? vljobs_ni->vlgetdsoctx(ctx, dso, &table) : nullptr;
    vljobs_ctx *c = slot ? (vljobs_ctx *)*slot : nullptr;
    if (c && c->sshcmd)
        return c->sshcmd;
    return vljobs_sshdefault();
}

static void *tssh_open(TRNMcontext *ctx, int *mode, const char *shown, int *)
{
    std::string real = real_arg("tssh:", shown);
    const char *arg = shown ? real.c_str() : nullptr;
    if (vljobs_restrbits & 0x44) {
        vljobs_ni->vlsetioerrmsg(ctx, "access denied");
        return nullptr;
    }
    std::string tmpl = ssh_template(ctx);
    if (tmpl.empty()) {
        vljobs_ni->vlsetioerrmsg(ctx, "trnmsrv could not be located");
        return nullptr;
    }
    if (open_start(ctx, mode, arg) != 0)
        return nullptr;
    std::string text = arg, port, kh, host, tport, context, password, settings;
    const char *bad = nullptr;
    if (vljobs_sshparens(&text, &port, &kh) != 0 ||
        vljobs_parsetsrv(text, &host, &tport, &context, &password, &settings, &bad) != 0) {
        vljobs_ni->vlsetioerrmsg(ctx, bad ? bad : "wrong port number");
        return nullptr;
    }
    if (port.empty())
        port = "2515";
    for (char ch : port)
        if (!isdigit((unsigned char)ch)) {
            vljobs_ni->vlsetioerrmsg(ctx, "wrong port number");
            return nullptr;
        }
    if (!vljobs_plainhost(host)) {
        vljobs_ni->vlsetioerrmsg(ctx, "host not found");
        return nullptr;
    }
    std::string khpath = "-";
    if (!kh.empty()) {
        char buf[1024];
        if (vljobs_ni->vlpathcheck(ctx, kh.c_str(), buf, sizeof buf, 0) != 0) {
            std::string why = "access to `" + kh + "' denied";
            vljobs_ni->vlsetioerrmsg(ctx, why.c_str());
            return nullptr;
        }
        khpath = buf;
    }
    long deadline = connect_deadline();
    std::vector<std::string> argv = vljobs_sshargv(tmpl, host, port, khpath);
    connrec *c = new connrec();
    const char *why = nullptr;
    if (argv.empty() || vljobs_spawnargv(argv, c, &why) != 0) {
        vljobs_ni->vlsetioerrmsg(ctx, why ? why : "trnmsrv could not be located");
        delete c;
        return nullptr;
    }
    return open_finish(ctx, c, context, password, settings, "execution error", deadline);
}

vliodriver vljobs_tssh_ops[] = {
    {VLDRV_OPEN, (void *)tssh_open},
    {VLDRV_CLOSE, nullptr},
    {VLDRV_READ, nullptr},
    {VLDRV_SYNTAX, (void *)"hostname[(port[,khfile])][/ctx[/pass]][|var=val...]"},
    {0, nullptr},
};

vliodriver vljobs_tsrv_ops[] = {
    {VLDRV_OPEN, (void *)tsrv_open},
    {VLDRV_CLOSE, nullptr},
    {VLDRV_READ, nullptr},
    {VLDRV_SYNTAX, (void *)"hostname[(port)][/ctx[/pass]][|var=val...]"},
    {0, nullptr},
};

/* The close and the read are the "rcmd" driver's. */
struct tsrvfill {
    tsrvfill()
    {
        vljobs_tsrv_ops[1].value = vljobs_connclose_fn();
        vljobs_tsrv_ops[2].value = vljobs_connread_fn();
        vljobs_tssh_ops[1].value = vljobs_connclose_fn();
        vljobs_tssh_ops[2].value = vljobs_connread_fn();
    }
} tsrvfill_once;
