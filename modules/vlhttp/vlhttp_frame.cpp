/*
 * The frame of the HTTP module: the init entry `vlhttp_init` with the
 * module's description (constants, functions sorted by code, services),
 * the per-model context made and freed by the reset service, the end of
 * a run, the run restrictions, the version services, the messages
 * (translated through the domain "vlhttp") and the trace lines.
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "trnnls.h"
#include "vlhttp.h"
#include "vlhttp_client.h"
#include "vlstream.h"

// Connects the module to the runtime: vlhttp_init stores the runtime's function table and hands
// back one static description, through whose services the runtime then calls in. The reset service
// makes a vlhttp_ctx for a model and later frees it, while the end-of-run service stops the
// server, asynchronous work and connections but keeps the context. Messages and trace lines are
// formatted into a fixed buffer and printed through vlhttp_ni, or to stderr while that is null.
// The restriction flags, the allowlist and the message domain are globals shared by the models;
// the list of contexts is changed under ctxlist_lock.
const TRNMnitable *vlhttp_ni;
// Null before vlhttp_init and after vlhttp_unload; vlhttp_msg then prints its text untranslated.
static msgdom *vlhttp_dom;
int vlhttp_restricted;
int vlhttp_nobrowser;
// Starting value for the browser of a new context, handed over in create_context.
std::string vlhttp_defbrowser;
std::vector<std::string> vlhttp_allowlist;
// Another name for vlhttp_allowlist, not a second list: what read_allowlist stores here is what
// the other sources see.
static std::vector<std::string> &allowlist = vlhttp_allowlist;

/* ---- Messages and trace lines */

void vlhttp_msg(TRNMcontext *ctx, const char *fmt, ...)
{
    // The untranslated text is the lookup key. A translation must keep the same conversions in the
    // same order, because the arguments in ap are read through it.
    const char *f = vlhttp_dom ? TNLSgettext(vlhttp_dom, fmt) : fmt;
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    // Text beyond 1023 bytes is cut, and the buffer stays terminated.
    vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    // The finished text is passed as an argument of "%s", so a percent sign that came in with an
    // argument is not taken for a conversion again.
    if (vlhttp_ni)
        vlhttp_ni->dispmsg(ctx, "%s", buf);
    else
        fputs(buf, stderr);
}

// Returns the error code so that a runtime function can report and leave in one statement;
// create_context uses it for the message alone.
int vlhttp_nomem(TRNMcontext *ctx)
{
    vlhttp_msg(ctx, HTTPMSG_OUT_OF_MEMORY);
    return TRNM_RT_ERROR;
}

void vlhttp_trace(const char *fmt, ...)
{
    char buf[1024];
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    // The stamp takes 18 characters, which leaves 1006 bytes for the message and its terminator.
    size_t n = strftime(buf, sizeof buf, "%d/%m/%y %H:%M:%S ", &tm);
    va_list ap;
    va_start(ap, fmt);
    int m = vsnprintf(buf + n, sizeof buf - n, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length the whole text would have had, so m of 1006 or more means it
    // was cut. The last two characters then become dots, and the line loses its newline.
    if (m < 0 || (size_t)m >= sizeof buf - n) {
        buf[sizeof buf - 3] = '.';
        buf[sizeof buf - 2] = '.';
        buf[sizeof buf - 1] = 0;
    }
    // A trace line belongs to no model, hence the null context.
    if (vlhttp_ni)
        vlhttp_ni->dispmsg(nullptr, "%s", buf);
    else
        fputs(buf, stderr);
}

/* ---- Description */

static TRNMdsoconst consts[] = {
    TRNM_CST_INT("HTTP_OK", 200),
    TRNM_CST_INT("HTTP_CREATED", 201),
    TRNM_CST_INT("HTTP_ACCEPTED", 202),
    TRNM_CST_INT("HTTP_NO_CONTENT", 204),
    TRNM_CST_INT("HTTP_RESET_CONTENT", 205),
    TRNM_CST_INT("HTTP_BAD_REQUEST", 400),
    TRNM_CST_INT("HTTP_UNAUTHORIZED", 401),
    TRNM_CST_INT("HTTP_PAYMENT_REQUIRED", 402),
    TRNM_CST_INT("HTTP_FORBIDDEN", 403),
    TRNM_CST_INT("HTTP_NOT_FOUND", 404),
    TRNM_CST_INT("HTTP_METHOD_NOT_ALLOWED", 405),
    TRNM_CST_INT("HTTP_NOT_ACCEPTABLE", 406),
    TRNM_CST_INT("HTTP_PROXY_AUTHENTICATION_REQUIRED", 407),
    TRNM_CST_INT("HTTP_REQUEST_TIMEOUT", 408),
    TRNM_CST_INT("EVENT_HTTPNEW", EVENT_HTTPNEW),
    TRNM_CST_INT("EVENT_HTTPEND", EVENT_HTTPEND),
    TRNM_CST_INT("HTTP_GET", HTTP_GET),
    TRNM_CST_INT("HTTP_HEAD", HTTP_HEAD),
    TRNM_CST_INT("HTTP_POST", HTTP_POST),
    TRNM_CST_INT("HTTP_PUT", HTTP_PUT),
    TRNM_CST_INT("HTTP_DELETE", HTTP_DELETE),
    TRNM_CST_INT("HTTP_SSL", HTTP_SSL),
    TRNM_CST_INT("HTTP_SSLONLY", HTTP_SSLONLY),
    TRNM_CST_INT("HTTP_CLTAUTH", HTTP_CLTAUTH),
};

// One row of the table below. The cast to TRNMfctptr hides the real signature, so the compiler
// does not notice a function of the wrong type.
#define F(name, code, type, nb, sig, fn) {name, code, type, nb, sig, (TRNMfctptr)fn}
// Shorthands for the table alone. They are undefined right after it, since macros with one-letter
// names would rewrite ordinary identifiers further down.
#define I TRNM_TYP_INT
#define S TRNM_TYP_STRING
#define X TRNM_TYP_EXTN
#define N TRNM_TYP_NOT
/* Functions that keep no text of the run (trnm_ni.h). */
#define K(type) ((type) | TRNM_TYP_KEEPSNOTEXT)

/* Sorted by code: the server's functions and the client's (httpget,
 * httpdel, httppost, httpput, httphead in all forms, httpcancel,
 * httpgetheader). */
static TRNMdsofct fcts[] = {
    F("", 0, 0, 0, nullptr, vlhttp_getpar),
    F("", 1, 0, 0, nullptr, vlhttp_setpar),
    F("httpstartsrv", 1000, N, 0, "", vlhttp_startsrv0),
    F("httpstartsrv", 1001, N, 2, "ss", vlhttp_startsrv),
    F("httpstopsrv", 1002, N, 0, "", vlhttp_stopsrvfct),
    F("httpreqfile", 1003, K(S), 1, "i", vlhttp_reqfilefct),
    F("httpreqlabel", 1004, K(S), 1, "i", vlhttp_reqlabel),
    F("httpreqstat", 1005, K(I), 1, "i", vlhttp_reqstat),
    F("httpreqtype", 1006, K(I), 1, "i", vlhttp_reqtype),
    F("httpreqfrom", 1007, K(S), 1, "i", vlhttp_reqfrom),
    F("httpreplycode", 1009, K(N), 2, "ii", vlhttp_replycode2),
    F("httpreplycode", 1010, K(N), 3, "iis", vlhttp_replycode3),
    F("httpreply", 1011, N, 2, "is", vlhttp_reply2),
    F("httpreply", 1012, K(N), 1, "i", vlhttp_reply1),
    F("jsonwrite", 1014, N, 2, "s*", vlhttp_jsonwrite),
    F("httpreplyjson", 1015, K(N), 2, "i*", vlhttp_replyjson),
    F("httpreplyjson", 1016, K(N), 1, "i", vlhttp_replyjson0),
    F("urlencode", 1020, K(X), 1, "text:s", vlhttp_urlencode),
    F("urlencode", 1021, K(X), 1, "text:|text|", vlhttp_urlencodet),
    F("httpget", 1022, I, 2, "ss", vlhttp_get_1),
    F("httpget", 1023, I, 2, "|text|s", vlhttp_get_2),
    F("httpget", 1024, I, 3, "sss", vlhttp_get_3),
    F("httpget", 1025, I, 3, "|text|ss", vlhttp_get_4),
    F("httpdel", 1026, I, 2, "ss", vlhttp_del_1),
    F("httpdel", 1027, I, 2, "|text|s", vlhttp_del_2),
    F("httpdel", 1028, I, 3, "sss", vlhttp_del_3),
    F("httpdel", 1029, I, 3, "|text|ss", vlhttp_del_4),
    F("httppost", 1030, I, 3, "sss", vlhttp_post_1),
    F("httppost", 1031, I, 3, "|text|ss", vlhttp_post_2),
    F("httppost", 1032, I, 4, "ssss", vlhttp_post_3),
    F("httppost", 1033, I, 4, "|text|sss", vlhttp_post_4),
    F("httpput", 1034, I, 3, "sss", vlhttp_put_1),
    F("httpput", 1035, I, 3, "|text|ss", vlhttp_put_2),
    F("httpput", 1036, I, 4, "ssss", vlhttp_put_3),
    F("httpput", 1037, I, 4, "|text|sss", vlhttp_put_4),
    F("httpreason", 1038, K(S), 1, "i", vlhttp_reasonfct),
    F("httpreqcipher", 1039, K(S), 1, "i", vlhttp_reqcipher),
    F("httpreqheader", 1040, K(X), 1, "text:i", vlhttp_reqheader),
    F("httpget", 1041, I, 3, "|text|s|text|", vlhttp_get_5),
    F("httpdel", 1042, I, 3, "|text|s|text|", vlhttp_del_5),
    F("httppost", 1043, I, 4, "|text|ss|text|", vlhttp_post_5),
    F("httpput", 1044, I, 4, "|text|ss|text|", vlhttp_put_5),
    F("httpcancel", 1045, N, 1, "i", vlhttp_cancel),
    F("httpgetheader", 1046, X, 1, "text:s", vlhttp_getheader1),
    F("httpgetheader", 1047, X, 1, "text:|text|", vlhttp_getheader1t),
    F("httpgetheader", 1048, X, 2, "text:ss", vlhttp_getheader2),
    F("httpgetheader", 1049, X, 2, "text:|text||text|", vlhttp_getheader2t),
    F("httpreply", 1050, N, 3, "iss", vlhttp_reply3),
    F("httpreply", 1051, N, 3, "i|text||text|", vlhttp_reply3t),
    F("httpreplycode", 1052, K(N), 4, "iiss", vlhttp_replycode4),
    F("httpreplycode", 1053, K(N), 4, "iis|text|", vlhttp_replycode4t),
    F("httphead", 1054, I, 2, "ss", vlhttp_head_1),
    F("httphead", 1055, I, 2, "|text|s", vlhttp_head_2),
    F("httphead", 1056, I, 3, "sss", vlhttp_head_3),
    F("httphead", 1057, I, 3, "|text|ss", vlhttp_head_4),
    F("httphead", 1058, I, 3, "|text|s|text|", vlhttp_head_5),
    F("httppending", 1059, I, 1, "Li", vlhttp_pending),
    F("httppending", 1060, I, 0, "", vlhttp_pending0),
};

#undef F
#undef K
#undef I
#undef S
#undef X
#undef N

/* ---- Per-model context */

static std::mutex ctxlist_lock;
// Guarded by ctxlist_lock. A context enters as the last step of create_context and leaves as the
// first step of free_context.
static std::vector<vlhttp_ctx *> contexts;

// Gives 1 when the property text contains ",debug", and 0 when the property cannot be read or is
// null.
static int model_allows_debug(TRNMcontext *ctx)
{
    const char *syscom = nullptr;
    if (vlhttp_ni->vlgetmodprop(ctx, 3, &syscom) != 0 || !syscom)
        return 0;
    return strstr(syscom, ",debug") != nullptr;
}

// Both outputs become null when the module is not found, so users of the stored pointers have to
// test them.
static void find_module(TRNMcontext *ctx, const char *name, void ***table, void ***slot)
{
    vldso *d = vlhttp_ni->TRNMfinddso(name);
    void *t = nullptr;
    void **s = d ? vlhttp_ni->vlgetdsoctx(ctx, d, &t) : nullptr;
    *table = (void **)t;
    *slot = s;
}

// Builds the context of one model, or prints a message and returns null. The path is checked
// before anything is allocated, so that failure has nothing to undo.
static vlhttp_ctx *create_context(TRNMcontext *ctx)
{
    char tmp[1024];
    const char *tmpdir = nullptr;
    int32_t number = 0;
    TRNMcell cell = {};
    if (vlhttp_ni->vlgetctrlpar(ctx, 8, &cell) == 0)
        tmpdir = (const char *)cell.p;
    // The cell is cleared for the second query; tmpdir already holds the pointer taken from the
    // first.
    cell = TRNMcell{};
    if (vlhttp_ni->vlgetctrlpar(ctx, 12, &cell) == 0)
        number = cell.i;
    // With the directory "/tmp/m" and the number 3 the prefix is "/tmp/m/httpreq_3_".
    snprintf(tmp, sizeof tmp, "%s/httpreq_%d_", tmpdir ? tmpdir : "", (int)number);
    char norm[1008];
    // From here on norm, the form vlpathcheck produced, is used and tmp is dropped.
    if (vlhttp_ni->vlpathcheck(ctx, tmp, norm, (int)sizeof norm, 2) != 0) {
        vlhttp_msg(ctx, HTTPMSG_CANNOT_ACCESS_TEMPORARY);
        return nullptr;
    }
    // The nothrow form gives null when memory is short, which the test below turns into a message.
    vlhttp_ctx *c = new (std::nothrow) vlhttp_ctx;
    if (!c) {
        vlhttp_nomem(ctx);
        return nullptr;
    }
    c->reqprefix = norm;
    c->browser = vlhttp_defbrowser;
    find_module(ctx, "vljobs", &c->jobstab, &c->jobsctx);
    find_module(ctx, "vlsystem", &c->systab, &c->sysctx);
    c->texttype = vlhttp_ni->vlfindtypecode(ctx, "text");
    // 0 when the model allows debugging, -1 when it does not.
    c->debug = model_allows_debug(ctx) ? 0 : -1;
    vlhttp_poolreg(c);
    std::lock_guard<std::mutex> g(ctxlist_lock);
    contexts.push_back(c);
    return c;
}

/* Everything of a run stops with it: the server and its connections. */
static void end_of_run(TRNMcontext *ctx, vlhttp_ctx *c)
{
    vlhttp_stopsrv(ctx, c);
    vlhttp_stopasync(c);
    vlhttp_dropconns(c);
}

// Undoes create_context in reverse: out of the list, out of the pool, then everything still
// running is stopped. The delete has to come last because the earlier steps still use the context.
static void free_context(TRNMcontext *ctx, vlhttp_ctx *c)
{
    {
        std::lock_guard<std::mutex> g(ctxlist_lock);
        for (size_t i = 0; i < contexts.size(); i++)
            if (contexts[i] == c) {
                contexts.erase(contexts.begin() + (long)i);
                break;
            }
    }
    vlhttp_poolunreg(c);
    end_of_run(ctx, c);
    delete c;
}

// One entry for both directions: a null libctx asks for a new context, any other value is freed
// and null is returned. Null from the first case means that creation failed.
static void *vlhttp_reset(TRNMcontext *ctx, void *libctx, int)
{
    if (!libctx)
        return create_context(ctx);
    free_context(ctx, (vlhttp_ctx *)libctx);
    return nullptr;
}

// The context survives the end of a run. free_context calls end_of_run again later, so its three
// steps must bear being repeated on a context already stopped.
static void vlhttp_endrun(TRNMcontext *ctx, void *libctx, int)
{
    if (libctx)
        end_of_run(ctx, (vlhttp_ctx *)libctx);
}

/* ---- Versions, restrictions, unload */

static int vlhttp_chkver(int version)
{
    // An equal or older version gives 0.
    return version > VLHTTP_VERSION ? 1 : 0;
}

// Raises *version to what the given item needs and never lowers it. For kind 1, code 1054
// (httphead) turns 1005000 into 2003000, while a value of 2003000 or more stays. The code ranges
// follow the function table, so functions added there may need a range here.
static void vlhttp_minver(int kind, int code, int *version)
{
    if (!version)
        return;
    if (kind == 0 && *version < 1005000)
        *version = 1005000;
    else if (kind == 1 && code >= 1045 && code <= 1053 && *version <= 2000999)
        *version = 2001000;
    else if (kind == 1 && code >= 1054 && code <= 1060 && *version <= 2002999)
        *version = 2003000;
    else if ((kind == 3 || kind == 4) && (code == 19 || code == 20) && *version < 2001000)
        *version = 2001000;
}

static void read_allowlist(void)
{
    // Cleared first, so an unset variable leaves an empty list and a repeated call does not double
    // the words.
    allowlist.clear();
    const char *v = getenv("VLHTTP_ZOM_ALLOW");
    if (!v)
        return;
    std::string word;
    // The loop also handles the terminating zero, which is what stores the last word. "a  b" gives
    // "a" and "b", the empty word between the two blanks being skipped.
    for (const char *p = v;; p++) {
        if (*p && !strchr(" \t\n\v\f\r", *p)) {
            word += *p;
            continue;
        }
        if (!word.empty())
            allowlist.push_back(word);
        word.clear();
        if (!*p)
            break;
    }
}

static int vlhttp_setrestr(int flags)
{
    // Flag 0x10 is answered with 1 before any global is touched.
    if (flags & 0x10)
        return 1;
    // The flags are independent: 0x44 sets both globals, and a later call without them clears
    // both.
    vlhttp_nobrowser = (flags & 4) != 0;
    vlhttp_restricted = (flags & 0x40) != 0;
    if (vlhttp_restricted)
        read_allowlist();
    return 0;
}

// Set by the first vlhttp_init and cleared by vlhttp_unload, so that a module loaded again opens
// its message domain anew.
static int started;

static void vlhttp_unload(void)
{
    if (vlhttp_dom)
        TNLSclosemsgdom(vlhttp_dom);
    // Reset after closing, or a later vlhttp_msg would use a closed domain.
    vlhttp_dom = nullptr;
    allowlist.clear();
    vlhttp_stopexpiry();
    started = 0;
}

// This list and the next end with a null pointer instead of carrying a count.
static const char *const needs[] = {"vljobs", "vlsystem", nullptr};
static const char *const imports[] = {"vlsystem.text", nullptr};

static vldrvdecl drivers[] = {{"url", vlhttp_urlops}, {nullptr, nullptr}};

// Functions and tables alike pass as void pointers, so the service code in front is all that tells
// how an entry is to be used.
static TRNMdsoserv services[] = {
    {TRNM_SRV_PARAM, (void *)vlhttp_findparam},
    {TRNM_SRV_RESET, (void *)vlhttp_reset},
    {TRNM_SRV_VERCHECK, (void *)vlhttp_chkver},
    {TRNM_SRV_ONUNLOAD, (void *)vlhttp_unload},
    {TRNM_SRV_PARLST, (void *)vlhttp_nextparam},
    {TRNM_SRV_NEEDS, (void *)needs},
    {TRNM_SRV_ENDRUN, (void *)vlhttp_endrun},
    {TRNM_SRV_RESTRICT, (void *)vlhttp_setrestr},
    {TRNM_SRV_MINVERSION, (void *)vlhttp_minver},
    {TRNM_SRV_TYPEIMPORTS, (void *)imports},
    {TRNM_SRV_MODTABLE, (void *)vlhttp_srvtab},
    {TRNM_SRV_DRIVERS, (void *)drivers},
};

// The counts come from sizeof, so a row added to a table needs no change here.
static TRNMdsointer interf = {
    (int32_t)(sizeof consts / sizeof consts[0]), consts,
    (int32_t)(sizeof fcts / sizeof fcts[0]),     fcts,
    0,                                           nullptr,
    (int32_t)(sizeof services / sizeof services[0]), services,
};

/* On Linux no browser is started unless the model names one: the
 * default browser is empty (a desktop's opener is a choice of the user). */
DSO_INIT vlhttp_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **out)
{
    *interver = TRNM_NIVERS;
    *libver = VLHTTP_VERSION;
    *out = &interf;
    // The outputs above are filled on each call, whereas the globals are set once per load.
    if (started)
        return 0;
    vlhttp_ni = nifct;
    // A null table, or one without TRNMgetlocaledir, gives a null directory.
    vlhttp_dom = TNLSopenmsgdom("vlhttp", nifct && nifct->TRNMgetlocaledir
                                              ? nifct->TRNMgetlocaledir() : nullptr);
    vlhttp_defbrowser = "";
    started = 1;
    return 0;
}
