/*
 * The frame of the jobs module: the process-wide state, the init entry
 * `vljobs_init` with the module's description (constants, functions, types,
 * services), the per-model context's creation and release (reset), the
 * control parameters, the version services, the messages and the unload.
 */
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <stdint.h>
#include <unistd.h>

#include "trnnls.h"
#include "router.h"
#include "trnm_rt.h"
#include "vljobs.h"
#include "vljobs_conn.h"

// Set once by vljobs_init and used by the event, message and parameter code to reach the runtime.
// It stays null until then, which is why emit tests it before calling dispmsg.
const TRNMnitable *vljobs_ni;
// Thread slot that holds the vljobs_runctx of a submodel's run. create_context reads it to learn
// whether the model being set up has a parent.
plat_tls vljobs_tlsslot = PLAT_TLS_NONE;
// Guards the free list of event records. vljobs_post takes it while already holding a context's
// qlock, so code that holds this lock must not go on to take a qlock.
plat_lock vljobs_evtlock;
int32_t vljobs_defnode;
// These two timeouts belong to the process and not to a context: a model that sets control
// parameter 11 or 12 changes them for every other model too. They are atomic because models run on
// several threads.
std::atomic<int> vljobs_conntimeout{VLJOBS_CONNTIMEOUT_DEFAULT};
std::atomic<int> vljobs_rmttimeout{VLJOBS_RMTTIMEOUT_DEFAULT};
static msgdom *vljobs_dom;

/* ---- Messages */

static void emit(TRNMcontext *ctx, const char *fmt, va_list args)
{
    // Messages up to 511 characters are formatted here without allocating; longer ones take a
    // second pass into a block of the exact size.
    char buf[512];
    va_list copy;
    // The first vsnprintf uses up the list it is given, so it works on a copy and args stays fresh
    // for a possible second pass.
    va_copy(copy, args);
    int n = vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    char *text = buf;
    // vsnprintf returns the full length without the terminator. With n = 512 the buffer has
    // already cut one character, hence the test with >=. If the larger block cannot be had, the
    // message is dropped silently.
    if (n >= (int)sizeof buf) {
        text = (char *)malloc((size_t)n + 1);
        if (!text)
            return;
        vsnprintf(text, (size_t)n + 1, fmt, args);
    }
    // The text is already expanded, so it goes out through "%s"; a percent sign inside a name or
    // value would otherwise be read as a format again. Callers without a context, such as
    // vljobs_takeevent, end up on stderr.
    if (vljobs_ni && ctx)
        vljobs_ni->dispmsg(ctx, "%s", text);
    else
        fputs(text, stderr);
    if (text != buf)
        free(text);
}

// Looks fmt up in the message catalogue before expanding it, so a translation must keep the same
// conversions in the same order as the original. Without an open catalogue fmt is used as it is.
void vljobs_error(TRNMcontext *ctx, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    emit(ctx, vljobs_dom ? TNLSgettext(vljobs_dom, fmt) : fmt, args);
    va_end(args);
}

const char *vljobs_translate(const char *fmt)
{
    return vljobs_dom ? TNLSgettext(vljobs_dom, fmt) : fmt;
}

// As vljobs_error, but fmt is never looked up in the catalogue; for text that is already
// translated or must stay as written.
void vljobs_error_raw(TRNMcontext *ctx, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    emit(ctx, fmt, args);
    va_end(args);
}

/* ---- Description */

static TRNMdsoconst consts[] = {
    TRNM_CST_INT("WAIT_KEEP", 2),    TRNM_CST_INT("WAIT_EXACT", 1),
    TRNM_CST_INT("WAIT_ID", 4),      TRNM_CST_INT("WAIT_UID", 8),
    TRNM_CST_INT("WAIT_GID", 12),    TRNM_CST_INT("EVENT_END", 1),
    TRNM_CST_INT("PROP_NAME", 0),    TRNM_CST_INT("PROP_ID", 1),
    TRNM_CST_INT("PROP_VERSION", 2), TRNM_CST_INT("PROP_SYSCOM", 3),
    TRNM_CST_INT("PROP_USRCOM", 4),  TRNM_CST_INT("PROP_SIZE", 5),
    TRNM_CST_INT("PROP_DATE", 7),    TRNM_CST_INT("PROP_UNAME", 15),
    TRNM_CST_INT("RT_DETACHED", -4), TRNM_CST_INT("RT_FDCLOSED", -3),
    TRNM_CST_INT("RT_NOTINIT", -2),  TRNM_CST_INT("RT_RUNNING", -1),
    TRNM_CST_INT("RT_OK", 0),        TRNM_CST_INT("RT_MATHERR", 3),
    TRNM_CST_INT("RT_ERROR", 11),    TRNM_CST_INT("RT_IOERR", 13),
    TRNM_CST_INT("RT_NULL", 16),     TRNM_CST_INT("RT_STOP", 128),
};

// Declared ahead because the function table below refers to both, while their bodies need the
// parameter list that comes later.
static int vljobs_getpar(TRNMcontext *ctx, void *libctx);
static int vljobs_setpar(TRNMcontext *ctx, void *libctx);

// Short names for the rows of the table only; all of them are undefined again after it, since
// single letters would clash with later code.
#define F(name, code, type, nb, sig, fn) {name, code, type, nb, sig, (TRNMfctptr)fn}
#define I TRNM_TYP_INT
#define R TRNM_TYP_REAL
#define B TRNM_TYP_BOOL
#define X TRNM_TYP_EXTN
#define N TRNM_TYP_NOT
/* Functions that keep no text of the run (trnm_ni.h). */
#define K(type) ((type) | TRNM_TYP_KEEPSNOTEXT)

// Each row gives name, code, result type, argument count, signature and handler. A handler pops
// its arguments in signature order, the first one first: "|Model|ir" is popped as reference,
// integer, real in vljobs_sendto. A changed signature therefore needs the same change in the
// handler's pops. vljobs_minver tests the codes 1217, 1340 and 1341, so renumbering those rows
// means changing it as well.
TRNMdsofct vljobs_fcts[] = {
    F("", 0, 0, 0, "", vljobs_getpar),
    F("", 1, 0, 0, "", vljobs_setpar),
    F("@&", 1000, X, 1, "Event:|Event|", vljobs_evcopy),
    F("@:", 1001, N, 2, "|Event||Event|", vljobs_evassign),
    F("@=", 1002, B, 2, "|Event||Event|", vljobs_evequal),
    F("compile", 1050, I, 3, "sss", vljobs_compile3),
    F("compile", 1051, I, 2, "ss", vljobs_compile2),
    F("compile", 1052, I, 1, "s", vljobs_compile1),
    F("compile", 1053, I, 4, "|Vorla|sss", vljobs_instcompile),
    F("load", 1100, N, 2, "|Model|s", vljobs_load),
    F("run", 1101, N, 2, "|Model|s", vljobs_runpar),
    F("run", 1102, N, 1, "|Model|", vljobs_run),
    F("stop", 1104, N, 1, "|Model|", vljobs_stop),
    F("unload", 1105, N, 1, "|Model|", vljobs_unload),
    F("getstatus", 1106, I, 1, "|Model|", vljobs_getstatus),
    F("getid", 1107, I, 1, "|Model|", vljobs_getid),
    F("getexitcode", 1108, I, 1, "|Model|", vljobs_getexitcode),
    F("setdefstream", 1109, N, 4, "|Model|sss", vljobs_setdefstream3),
    F("setdefstream", 1110, N, 3, "|Model|is", vljobs_setdefstream2),
    F("setdefstream", 1111, N, 4, "|Vorla|sss", vljobs_instdefstream3),
    F("setdefstream", 1112, N, 3, "|Vorla|is", vljobs_instdefstream2),
    F("load", 1113, N, 3, "|Vorla||Model|s", vljobs_instload),
    F("send", 1200, K(N), 3, "|Model|ir", vljobs_sendto),
    F("send", 1201, K(N), 2, "ir", vljobs_sendparent),
    F("wait", 1202, K(N), 0, "", vljobs_wait),
    F("wait", 1203, K(N), 1, "i", vljobs_waitn),
    F("waitfor", 1204, K(N), 1, "i", vljobs_waitfor1),
    F("waitfor", 1205, K(N), 2, "ii", vljobs_waitfor2),
    F("waitfor", 1206, K(N), 3, "iii", vljobs_waitfor3),
    F("nullevent", 1207, K(X), 0, "Event:", vljobs_nullevent),
    F("getnextevent", 1208, K(X), 0, "Event:", vljobs_getnextevent),
    F("dropnextevent", 1209, K(N), 0, "", vljobs_dropnextevent),
    F("getfromid", 1210, K(I), 1, "|Event|", vljobs_getfromid),
    F("getclass", 1211, K(I), 1, "|Event|", vljobs_getclass),
    F("getvalue", 1212, K(R), 1, "|Event|", vljobs_getvalue),
    F("isqueueempty", 1213, K(B), 0, "", vljobs_isqueueempty),
    F("getfromuid", 1214, K(I), 1, "|Event|", vljobs_getfromuid),
    F("getfromgid", 1215, K(I), 1, "|Event|", vljobs_getfromgid),
    F("waitfor", 1216, K(N), 4, "iiii", vljobs_waitfor4),
    F("waitexpired", 1217, K(B), 0, "", vljobs_waitexpired),
    F("connect", 1300, I, 2, "|Vorla|s", vljobs_connect),
    F("disconnect", 1301, N, 1, "|Vorla|", vljobs_disconnect),
    F("getstatus", 1302, I, 1, "|Vorla|", vljobs_instatus),
    F("getid", 1303, I, 1, "|Vorla|", vljobs_instnode),
    F("getnode", 1303, I, 1, "|Vorla|", vljobs_instnode),
    F("getbanner", 1304, TRNM_TYP_STRING, 1, "|Vorla|", vljobs_getbanner),
    F("getsysinfo", 1305, TRNM_TYP_STRING, 2, "|Vorla|i", vljobs_getsysinfo2),
    F("getsysinfo", 1306, TRNM_TYP_STRING, 1, "|Vorla|", vljobs_getsysinfo1),
    F("sethostalias", 1307, N, 2, "ss", vljobs_sethostalias),
    F("gethostalias", 1308, TRNM_TYP_STRING, 1, "s", vljobs_gethostalias),
    F("clearaliases", 1309, N, 0, "", vljobs_clearaliases),
    F("getaliases", 1310, N, 1, "Ls", vljobs_getaliases),
    F("findtsrvs", 1311, N, 3, "iiEs", vljobs_findtsrvs),
    F("setworkdir", 1312, N, 2, "|Model|s", vljobs_setworkdir),
    F("setcontrol", 1313, N, 3, "|Model|ss", vljobs_setcontrol),
    F("setcontrol", 1314, N, 3, "|Vorla|ss", vljobs_instsetcontrol),
    F("peeknextevent", 1315, X, 0, "Event:", vljobs_peeknextevent),
    F("detach", 1316, N, 0, "", vljobs_detach),
    F("getrmtid", 1317, I, 1, "|Model|", vljobs_getrmtid),
    F("getnode", 1318, I, 1, "|Model|", vljobs_getnode),
    F("resetmodpar", 1319, N, 2, "|text|s", vljobs_resetmodpar),
    F("setmodpar", 1320, N, 3, "|text|si", vljobs_setmodpar_i),
    F("setmodpar", 1321, N, 3, "|text|sr", vljobs_setmodpar_r),
    F("setmodpar", 1322, N, 3, "|text|sb", vljobs_setmodpar_b),
    F("setmodpar", 1323, N, 3, "|text|ss", vljobs_setmodpar_s),
    F("setmodpar", 1324, N, 3, "|text|s|text|", vljobs_setmodpar_t),
    F("run", 1325, N, 2, "|Model||text|", vljobs_runtext),
    F("compile", 1326, I, 7, "sssssss", vljobs_compile7),
    F("compile", 1327, I, 8, "|Vorla|sssssss", vljobs_instcompile7),
    F("load", 1328, N, 6, "|Model|sssss", vljobs_load7),
    F("load", 1329, N, 7, "|Vorla||Model|sssss", vljobs_instload7),
    F("getannidents", 1330, N, 2, "|Model|Es", vljobs_getannidents_m),
    F("getannotations", 1331, N, 5, "|Model|ssEsAs.s", vljobs_getannotations_ma),
    F("getannotations", 1332, N, 4, "|Model|ssLs", vljobs_getannotations_ml),
    F("getannidents", 1333, N, 1, "Es", vljobs_getannidents),
    F("getannotations", 1334, N, 4, "ssEsAs.s", vljobs_getannotations_a),
    F("getannotations", 1335, N, 3, "ssLs", vljobs_getannotations_l),
    F("getuid", 1336, I, 1, "|Model|", vljobs_getuid),
    F("getgid", 1337, I, 1, "|Model|", vljobs_getgid),
    F("setuid", 1338, N, 2, "|Model|i", vljobs_setuid),
    F("setgid", 1339, N, 2, "|Model|i", vljobs_setgid),
    F("getmodprop", 1340, TRNM_TYP_STRING, 1, "i", vljobs_getmodprop1),
    F("getmodprop", 1341, TRNM_TYP_STRING, 2, "|Model|i", vljobs_getmodprop2),
};
// Derived from the array, so a new row is counted without further change; vljobs_init copies it
// into the interface.
const int vljobs_nbfcts = (int)(sizeof vljobs_fcts / sizeof vljobs_fcts[0]);

#undef F
#undef K
#undef I
#undef R
#undef B
#undef X
#undef N

// Event is the one type here with a compare handler, and that handler answers only equal and not
// equal; any other operator gets -13 from Event_compare.
static TRNMdsotyp types[] = {
    {"Model", 1, TRNM_DTYP_PNCTX | TRNM_DTYP_COPY2, Model_create, Model_delete, Model_tostr,
     nullptr, Model_copy, nullptr},
    {"Event", 2, TRNM_DTYP_PNCTX, Event_create, Event_delete, Event_tostr, nullptr, Event_copy,
     Event_compare},
    {"Vorla", 3, TRNM_DTYP_PNCTX, Vorla_create, Vorla_delete, Vorla_tostr, nullptr, nullptr,
     nullptr},
};

// The module that defines the text type named as "|text|" in the signatures above. The list ends
// with a null pointer.
static const char *type_imports[] = {"vlsystem.text", nullptr};

/* {name, operation list} pairs ended by a null pair (the runtime's driver
 * list form). */
struct drvdecl {
    const char *name;
    vliodriver *ops;
};
// The list carries no count: the null pair must stay last, and new drivers go before it.
static drvdecl drivers[] = {
    {"shmem", vljobs_shmem_ops},
    {"mempipe", vljobs_mempipe_ops},
    {"rcmd", vljobs_rcmd_ops},
    {"tsrv", vljobs_tsrv_ops},
    {"tssh", vljobs_tssh_ops},
    {"rmt", vljobs_rmt_ops},
    {nullptr, nullptr},
};

static int vljobs_findparam(const char *name, int *type, int why, TRNMcontext *ctx, void *libctx);
static void *vljobs_nextparam(void *ref, const char **name, const char **desc, int *type);
static void *vljobs_reset(TRNMcontext *ctx, void *libctx, int version);
static int vljobs_chkver(int version);
static void vljobs_unloadsrv(void);
static void vljobs_minver(int kind, int code, int *version);

/* Restriction bits 4 (no commands started from models) and 0x40 (no
 * connections); the connection drivers read them. */
static int vljobs_setrestr(int flags)
{
    // The new bits replace the old ones and the rest of flags is ignored: 0x47 is stored as 0x44,
    // and a later call with 0 lifts both restrictions. vljobs_setpar also reads bit 4, to refuse a
    // change of sshcmd.
    vljobs_restrbits = flags & 0x44;
    return 0;
}

// Each entry pairs a service kind with an untyped pointer, to a function for some kinds and to a
// table for others. The casts hide a wrong signature from the compiler, so a changed service
// function must be checked by hand.
static TRNMdsoserv services[] = {
    {TRNM_SRV_PARAM, (void *)vljobs_findparam},
    {TRNM_SRV_RESET, (void *)vljobs_reset},
    {TRNM_SRV_VERCHECK, (void *)vljobs_chkver},
    {TRNM_SRV_ONUNLOAD, (void *)vljobs_unloadsrv},
    {TRNM_SRV_PARLST, (void *)vljobs_nextparam},
    {TRNM_SRV_MODTABLE, (void *)vljobs_srvtab},
    {TRNM_SRV_DRIVERS, (void *)drivers},
    {TRNM_SRV_ENDRUN, (void *)vljobs_endrun},
    {TRNM_SRV_MINVERSION, (void *)vljobs_minver},
    {TRNM_SRV_RESTRICT, (void *)vljobs_setrestr},
    {TRNM_SRV_TYPEIMPORTS, (void *)type_imports},
};

// The function count and table are left empty here and filled in by vljobs_init; the other counts
// come from the array sizes.
static TRNMdsointer interf = {
    (int32_t)(sizeof consts / sizeof consts[0]), consts, 0, nullptr,
    (int32_t)(sizeof types / sizeof types[0]), types,
    (int32_t)(sizeof services / sizeof services[0]), services,
};

/* ---- Init and unload */

static int started;

DSO_INIT vljobs_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **out)
{
    // Filled in before the test of started, so that a repeated registration also receives a
    // complete interface.
    interf.nbfct = vljobs_nbfcts;
    interf.fcts = vljobs_fcts;
    *interver = TRNM_NIVERS;
    *libver = VLJOBS_VERSION;
    *out = &interf;
    if (started) /* a second registration of the same code: state exists */
        return 0;
    vljobs_ni = nifct;
    plat_lock_init(&vljobs_evtlock);
    vljobs_tlsslot = plat_tls_alloc(nullptr);
    // The lock is undone and started stays 0, so a later call can try the whole set-up again.
    if (vljobs_tlsslot == PLAT_TLS_NONE) {
        plat_lock_destroy(&vljobs_evtlock);
        return 1;
    }
    vljobs_shmem_init();
    vljobs_mempipe_init();
    // A failed open leaves no catalogue and is not an error for init: messages then appear
    // untranslated.
    vljobs_dom = TNLSopenmsgdom("vljobs", nifct && nifct->TRNMgetlocaledir
                                              ? nifct->TRNMgetlocaledir() : nullptr);
    vljobs_defnode = 0;
    started = 1;
    return 0;
}

static void vljobs_unloadsrv(void)
{
    if (!started)
        return;
    // The router is stopped before the event blocks and their lock go away, because
    // vljobs_freeevtblocks takes no lock itself and needs that no other thread still takes or
    // returns records. Every jobevent pointer is invalid after it.
    vljobs_stoprouter();
    vljobs_freeevtblocks();
    plat_lock_destroy(&vljobs_evtlock);
    vljobs_shmem_unload();
    vljobs_mempipe_unload();
    plat_tls_free(vljobs_tlsslot);
    vljobs_tlsslot = PLAT_TLS_NONE;
    if (vljobs_dom)
        TNLSclosemsgdom(vljobs_dom);
    // Cleared so that a message sent after the unload falls back to the plain format and does not
    // touch the closed catalogue.
    vljobs_dom = nullptr;
    started = 0;
}

static int vljobs_chkver(int version)
{
    // 0 for versions from 2000000 up to and including VLJOBS_VERSION, 1 for older or newer ones:
    // 1999999 gives 1.
    return version < 2000000 || version > VLJOBS_VERSION ? 1 : 0;
}

// Raises *version to what a used feature needs and never lowers it. For kind 1, code is a function
// code from vljobs_fcts; for kind 0 it is not looked at. With code 1340, a version of 2010000
// becomes 2010001, while 2011000 stays.
static void vljobs_minver(int kind, int code, int *version)
{
    if (!version)
        return;
    if (kind == 0 && *version < 2009000)
        *version = 2009000;
    else if (kind == 1 && (code == 1340 || code == 1341) && *version <= 2010000)
        *version = 2010001;
    else if (kind == 1 && code == 1217 && *version < 2011000)
        *version = 2011000;
}

/* ---- Control parameters: this process's node facts and the job id. Without
 * a router the process is node 0 with no parent. */

struct jobparam {
    const char *name;
    int type;
};
// The position in this list is the selector that vljobs_findparam returns and that vljobs_getpar
// and vljobs_setpar switch on, so entries may only be added at the end, together with their cases.
// Positions 0 to 3 have no branch in vljobs_setpar and position 9 has none in vljobs_getpar; using
// them that way ends in the wrong-parameter error.
static const jobparam params[] = {
    {"nodenumber", 0x1001}, {"parentnumber", 0x1001}, {"jobid", 0x1001},
    {"defaultnode", 0x1001}, {"sshcmd", 0x3003},
    {"fsrvport", 0x3001}, {"fsrvnbiter", 0x3001}, {"fsrvdelay", 0x3001},
    {"conntmpl", 0x3003}, {"distverb", 0x2001}, {"keepalive", 0x3003},
    {"conntimeout", 0x3001}, {"rmttimeout", 0x3001},
};
#define NBPARAMS ((int)(sizeof params / sizeof params[0]))

static int vljobs_findparam(const char *name, int *type, int, TRNMcontext *, void *)
{
    // A null name skips the loop and counts as unknown, giving -1.
    for (int i = 0; name && i < NBPARAMS; i++) {
        if (strcmp(params[i].name, name) == 0) {
            if (type)
                *type = params[i].type;
            return i;
        }
    }
    return -1;
}

static void *vljobs_nextparam(void *ref, const char **name, const char **desc, int *type)
{
    // The cursor is a plain index carried in a pointer. Null starts at entry 0, and each call
    // returns the index plus one, so null can only mean the end: cursor 12 delivers the last of
    // the 13 entries and returns 13, and cursor 13 returns null with the outputs untouched.
    intptr_t pos = (intptr_t)ref;
    if (pos < 0 || pos >= NBPARAMS)
        return nullptr;
    if (name)
        *name = params[pos].name;
    if (desc)
        *desc = "";
    if (type)
        *type = params[pos].type;
    return (void *)(pos + 1);
}

static int vljobs_getpar(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    // The selector is the position in params. Integer cases set v and share the push at the end;
    // text cases push their own result and return.
    int n = TRNM_POP_INT(ctx);
    int v;
    switch (n) {
    // Argument 0 only asks for an existing router, so reading a parameter does not start one.
    case 0: v = vljobs_router(0) ? getnodenum(vljobs_router(0)) : 0; break;
    case 1: v = vljobs_router(0) ? getparentnum(vljobs_router(0)) : -1; break;
    case 2: v = c ? c->jobid : 0; break;
    case 3: v = vljobs_defnode; break;
    case 4: {
        // The default command is worked out anew at each read while the context has none of its
        // own.
        std::string t = c && c->sshcmd ? c->sshcmd : vljobs_sshdefault();
        TRNM_PUSH_STRING(ctx, vljobs_ni->vldictword(ctx, t.c_str()));
        return TRNM_RT_OK;
    }
    // This and the other fallbacks for a missing context repeat the starting values of
    // create_context; change both together.
    case 5: v = c ? c->fsrvport : 2514; break;
    case 6: v = c ? c->fsrvnbiter : 1; break;
    case 7: v = c ? c->fsrvdelay : 1000; break;
    case 8:
        TRNM_PUSH_STRING(ctx, vljobs_ni->vldictword(ctx, c && c->conntmpl ? c->conntmpl : "tsrv:%h"));
        return TRNM_RT_OK;
    case 10: {
        int count, interval;
        getkeepalive(vljobs_router(0), &count, &interval);
        char text[32];
        snprintf(text, sizeof text, "%d/%d", count, interval);
        TRNM_PUSH_STRING(ctx, vljobs_ni->vldictword(ctx, text));
        return TRNM_RT_OK;
    }
    case 11: v = vljobs_conntimeout; break;
    case 12: v = vljobs_rmttimeout; break;
    default:
        vljobs_error(ctx, JOBSMSG_WRONG_CONTROL_PARAMETER);
        return TRNM_RT_ERROR;
    }
    TRNM_PUSH_INT(ctx, v);
    return TRNM_RT_OK;
}

/* A template without "%h" (or an empty one) gives back the default. */
static int set_conntmpl(vljobs_ctx *c, const char *t)
{
    // The copy is made before the old template is freed, so t may even point into the old one.
    // "tssh:%h" is kept, while "tssh:box" leaves null, which vljobs_getpar reads back as
    // "tsrv:%h".
    char *copy = t && strstr(t, "%h") ? strdup(t) : nullptr;
    free(c->conntmpl);
    c->conntmpl = copy;
    return TRNM_RT_OK;
}

/* "count/interval": an integer, a slash and a digit that begins the second
 * integer; nothing may follow. The router is started when there is none. */
static int parse_pair(const char *t, int *count, int *interval)
{
    if (!t)
        return -1;
    char *end = nullptr;
    errno = 0;
    long a = strtol(t, &end, 10);
    // The digit test after the slash refuses forms strtol itself would accept, such as "5/ 3",
    // "5/+3" or "5/-3". The first number may carry a sign. Empty text fails because end has not
    // moved.
    if (end == t || *end != '/' || end[1] < '0' || end[1] > '9' || errno)
        return -1;
    const char *second = end + 1;
    long b = strtol(second, &end, 10);
    // b needs no lower bound since it begins with a digit. The outputs are written only once both
    // numbers are accepted.
    if (*end || errno || a < INT32_MIN || a > INT32_MAX || b > INT32_MAX)
        return -1;
    *count = (int)a;
    *interval = (int)b;
    return 0;
}

static int set_keepalive(TRNMcontext *ctx, const char *t)
{
    int count, interval;
    Router *r = vljobs_router(1);
    // Malformed text, a missing router and a refused post all end in the same message; count and
    // interval are read only after parse_pair has filled them.
    if (parse_pair(t, &count, &interval) != 0 || !r || postkeepalive(r, count, interval) != 0) {
        vljobs_error(ctx, JOBSMSG_INVALID_KEEPALIVE_SETTINGS);
        return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

static int vljobs_setpar(TRNMcontext *ctx, void *libctx)
{
    vljobs_ctx *c = (vljobs_ctx *)libctx;
    int n = TRNM_POP_INT(ctx);
    if (n == 4 && c) {
        // The text is popped before the restriction is tested, so the operand is off the stack on
        // the error path too.
        const char *t = TRNM_POP_STRING(ctx);
        if (vljobs_restrbits & 4) {
            vljobs_error(ctx, JOBSMSG_OPERATION_DISABLED_BY);
            return TRNM_RT_ERROR;
        }
        // Empty or null text removes the model's own command, and reads then give
        // vljobs_sshdefault again.
        char *copy = t && *t ? strdup(t) : nullptr;
        free(c->sshcmd);
        c->sshcmd = copy;
        return TRNM_RT_OK;
    }
    if (n >= 5 && n <= 7 && c) {
        // The values are stored without a check here; vljobs_findtsrvs tests them and finds
        // nothing when the port is 0 or the rounds or the delay are not positive.
        int v = TRNM_POP_INT(ctx);
        if (n == 5)
            c->fsrvport = (uint16_t)v;
        else if (n == 6)
            c->fsrvnbiter = v;
        else
            c->fsrvdelay = v;
        return TRNM_RT_OK;
    }
    if (n == 8 && c)
        return set_conntmpl(c, TRNM_POP_STRING(ctx));
    if (n == 9) {
        distsetlevel(TRNM_POP_INT(ctx));
        return TRNM_RT_OK;
    }
    if (n == 10)
        return set_keepalive(ctx, TRNM_POP_STRING(ctx));
    if (n == 11 || n == 12) {
        // Negative values are stored as 0, so readers of the two timeouts never see one below
        // zero.
        int v = TRNM_POP_INT(ctx);
        (n == 11 ? vljobs_conntimeout : vljobs_rmttimeout) = v > 0 ? v : 0;
        return TRNM_RT_OK;
    }
    (void)TRNM_POP_INT(ctx);
    vljobs_error(ctx, JOBSMSG_WRONG_CONTROL_PARAMETER);
    return TRNM_RT_ERROR;
}

// Builds the command around the trnmsrv program next to the library directory: for a library path
// of /opt/v/lib it is "/opt/v/lib/../bin/trnmsrv -sshclt %h -p %p -kh %f". The percent marks are
// left in the text as they are. An empty result means the path is unknown or the program cannot be
// executed.
std::string vljobs_sshdefault(void)
{
    const char *lib = TRNMgetlibpath();
    if (!lib || !*lib)
        return "";
    std::string prog = std::string(lib) + "/../bin/trnmsrv";
    if (access(prog.c_str(), X_OK) != 0)
        return "";
    return prog + " -sshclt %h -p %p -kh %f";
}

/* ---- Per-model context */

static char *dup_text(const char *s)
{
    return s ? strdup(s) : nullptr;
}

/* The name (as opened) and mode word of one of the run's current streams
 * (selector 0 input, 2 output, 8 error). */
static char *stream_of(TRNMcontext *ctx, int selector, int *flags)
{
    // mode works both ways: it carries the selector into the call and the stream's mode word out
    // of it. When no name comes back, *flags keeps its old value, and the returned null is a valid
    // state of the context. The caller owns the copy.
    int mode = selector;
    const char *name = nullptr;
    if (vljobs_ni->vlgetstreaminfo(ctx, &mode, nullptr, nullptr, nullptr, &name) < 0 || !name)
        return nullptr;
    *flags = mode;
    return dup_text(name);
}

static void find_text_module(TRNMcontext *ctx, vljobs_ctx *c)
{
    // The table and its context slot are stored together or not at all; without vlsystem both stay
    // null from the calloc.
    vldso *sys = vljobs_ni->TRNMfinddso("vlsystem");
    if (!sys)
        return;
    void *table = nullptr;
    void **slot = vljobs_ni->vlgetdsoctx(ctx, sys, &table);
    if (slot && table) {
        c->txtops = (void **)table;
        c->txtctx = slot;
    }
}

static vljobs_ctx *create_context(TRNMcontext *ctx)
{
    // The zero fill matters: the queue, the list of Event values, the texts and the parent fields
    // all count as empty when null or 0.
    vljobs_ctx *c = (vljobs_ctx *)calloc(1, sizeof(vljobs_ctx));
    if (!c) {
        vljobs_error(ctx, JOBSMSG_OUT_OF_MEMORY);
        return nullptr;
    }
    if (plat_event_init(&c->qevent, 1, 0) != 0 || plat_event_init(&c->startevent, 1, 0) != 0) {
        free(c);
        vljobs_error(ctx, JOBSMSG_OUT_OF_MEMORY);
        return nullptr;
    }
    plat_lock_init(&c->qlock);
    c->instream = stream_of(ctx, 0, &c->inflags);
    c->outstream = stream_of(ctx, 2, &c->outflags);
    c->errstream = stream_of(ctx, 8, &c->errflags);
    // Input and output lose the bits 0x88 and the error stream gains 0x08, whatever the runtime
    // reported: an output mode of 0x8A is kept as 0x02. A stream that could not be read starts
    // from 0, so errflags is then 0x08.
    c->inflags &= ~0x88;
    c->outflags &= ~0x88;
    c->errflags |= 0x08;
    find_text_module(ctx, c);
    // Starts at 1; in a local submodel's queue, sender 0 marks events sent by the parent through
    // vljobs_sendto.
    c->nextid = 1;
    c->fsrvport = 2514;
    c->fsrvnbiter = 1;
    c->fsrvdelay = 1000;
    vljobs_runctx *rc = (vljobs_runctx *)plat_tls_get(vljobs_tlsslot);
    // No run context on this thread means a root model: jobid stays 0 and there is no parent, so
    // vljobs_sendparent succeeds without sending.
    if (!rc)
        return c;
    c->parentmodel = rc->model;
    c->jobid = rc->id;
    c->parentnode = rc->node;
    c->toparent = rc->stream;
    // A parent in this process is known by its Model record, a remote one only by a stream number
    // above 0; the link is made for the second kind alone.
    if (!c->parentmodel && c->toparent > 0)
        vljobs_linkparent(c);
    // Comes last because it hands the context to the parent's side, and posting to it needs qlock,
    // qevent and the queue fields ready.
    if (c->parentmodel)
        vljobs_runstarted(c->parentmodel, c);
    return c;
}

static void free_context(TRNMcontext *ctx, vljobs_ctx *c)
{
    /* Submodels still running are stopped and waited for (a bounded wait);
     * the whole process is never ended from here. A context whose submodel
     * does not stop is kept: its thread still posts to it. */
    if (vljobs_releasemodels(ctx, c) != 0) {
        vljobs_error(ctx, JOBSMSG_SUBMODEL_S_STILL);
        return;
    }
    // The order matters: the sources of new events are cut off first, then vljobs_dropevents
    // empties the queue and gives back all Event values under qlock, and only then may the events
    // and the lock be destroyed.
    vljobs_dropinstances(ctx, c);
    vljobs_unlinkparent(c);
    vljobs_dropevents(c);
    plat_event_destroy(&c->qevent);
    plat_event_destroy(&c->startevent);
    plat_lock_destroy(&c->qlock);
    free(c->instream);
    free(c->outstream);
    free(c->errstream);
    free(c->sshcmd);
    free(c->conntmpl);
    vljobs_freealiases(c);
    free(c);
}

static void *vljobs_reset(TRNMcontext *ctx, void *libctx, int)
{
    // One service does both jobs: a null libctx asks for a new context, anything else for its
    // release. The null returned after a release does not tell whether free_context had to keep
    // the context.
    if (!libctx)
        return create_context(ctx);
    free_context(ctx, (vljobs_ctx *)libctx);
    return nullptr;
}
