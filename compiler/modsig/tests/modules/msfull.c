/* A module of version 2.3.4 with everything the compiler reads: constants
 * of each type, overloaded functions and procedures, operators of its own
 * type, a problem extension, control parameters (listed and unlisted), an
 * I/O driver, needed modules, type imports and the minimal-version service. */
#include <string.h>
#include <strings.h>

#include "trnm_ni.h"

static TRNMnifct vl;
/* The constant table takes a real by address, so the value needs static storage. */
static double ms_pi = 3.25;

/* Shared by every function entry except msnull, whose implementation is null. */
static int ms_stub(TRNMcontext *ctx, void *libctx) { return TRNM_RT_OK; }

static TRNMdsoconst consts[] = {
    TRNM_CST_INT("MSF_ONE", 1),       TRNM_CST_INT("MSF_NEG", -7),
    TRNM_CST_REAL("MSF_PI", &ms_pi),  TRNM_CST_STRING("MSF_NAME", "full"),
    TRNM_CST_STRING("MSF_EMPTY", 0),  TRNM_CST_BOOL("MSF_YES", TRNM_TRUE),
    TRNM_CST_BOOL("MSF_NO", TRNM_FALSE),
};

/* Codes rise from 1000 in table order, and ms_minver singles out 1000, 1010 and 1021, so
   renumbering an entry means changing it there too. Some rows are odd on purpose: msnull has no
   implementation, msbad uses a letter the signature parser rejects, msghost names a type absent
   from the type table, and the msamb pair ties for two integers. The count for msprint is 1
   because the '*' is left out of it. */
static TRNMdsofct fcts[] = {
    {"", TRNM_FCT_GETPAR, TRNM_TYP_NOT, 0, 0, ms_stub},
    {"", TRNM_FCT_SETPAR, TRNM_TYP_NOT, 0, 0, ms_stub},
    {"msadd", 1000, TRNM_TYP_INT, 2, "ii", ms_stub},
    {"msadd", 1001, TRNM_TYP_REAL, 2, "rr", ms_stub},
    {"msadd", 1002, TRNM_TYP_STRING, 2, "ss", ms_stub},
    {"mssum", 1003, TRNM_TYP_REAL, 1, "A.r", ms_stub},
    {"mssum", 1004, TRNM_TYP_INT, 1, "AI.i", ms_stub},
    {"msnames", 1005, TRNM_TYP_INT, 1, "Es", ms_stub},
    {"mscount", 1006, TRNM_TYP_INT, 1, "e", ms_stub},
    {"mslen", 1007, TRNM_TYP_INT, 1, "Li", ms_stub},
    {"msnew", 1008, TRNM_TYP_EXTN, 1, "msobj:s", ms_stub},
    {"msname", 1009, TRNM_TYP_STRING, 1, "|msobj|", ms_stub},
    {"msprint", 1010, TRNM_TYP_NOT, 1, "s*", ms_stub},
    {"msmin", 1011, TRNM_TYP_NOT, 1, "c", ms_stub},
    {"msmin", 1012, TRNM_TYP_NOT, 2, "ic", ms_stub},
    {"@+", 1013, TRNM_TYP_EXTN, 2, "msobj:|msobj||msobj|", ms_stub},
    {"@+", 1014, TRNM_TYP_EXTN, 2, "|msobj|:|msobj|i", ms_stub},
    {"@=", 1015, TRNM_TYP_BOOL, 2, "|msobj||msobj|", ms_stub},
    {"@&", 1016, TRNM_TYP_EXTN, 1, "msobj:s", ms_stub},
    {"msnull", 1017, TRNM_TYP_INT, 1, "i", 0},
    {"msamb", 1018, TRNM_TYP_INT, 2, "ir", ms_stub},
    {"msamb", 1019, TRNM_TYP_INT, 2, "ri", ms_stub},
    {"msbad", 1020, TRNM_TYP_INT, 1, "q", ms_stub},
    {"msgrid", 1021, TRNM_TYP_REAL, 1, "Ais.r", ms_stub},
    {"msnoargs", 1022, TRNM_TYP_REAL, 0, 0, ms_stub},
    {"mstext", 1023, TRNM_TYP_EXTN, 1, "text:L|text|", ms_stub},
    {"msghost", 1024, TRNM_TYP_INT, 1, "A|ghost|.i", ms_stub},
};

static TRNMdsotyp types[] = {
    {"msobj", 1, TRNM_DTYP_PNCTX | TRNM_DTYP_RFCNT, 0, 0, 0, 0, 0, 0},
    {"mpproblem.ms", 2, TRNM_DTYP_PROB, 0, 0, 0, 0, 0, 0},
};

/* Parameters: number, name, description, type word; the last is known to
 * service 0 only. */
static const struct {
    const char *name, *desc;
    int type;
} params[] = {
    {"MS_Level", "the level", TRNM_TYP_INT | TRNM_CPAR_READ | TRNM_CPAR_WRITE},
    {"ms_tol", "a tolerance", TRNM_TYP_REAL | TRNM_CPAR_READ},
    {"ms_hidden", 0, TRNM_TYP_BOOL | TRNM_CPAR_WRITE},
};
/* The listing stops after this many entries, so ms_hidden can be found by name but is never
   enumerated. Unlisted parameters must therefore stay at the end of params. */
#define NB_LISTED 2
#define NB_PARAMS 3

/* The position in params serves as the parameter's number, so 0 is a valid answer and only -1
   means unknown. Case is ignored: "ms_level" finds "MS_Level". *type is written only on a match. */
static int ms_findparam(const char *name, int *type, int why, TRNMcontext *ctx, void *libctx)
{
    for (int i = 0; i < NB_PARAMS; i++)
        if (strcasecmp(name, params[i].name) == 0) {
            *type = params[i].type;
            return i;
        }
    return -1;
}

/* The reference is the next position disguised as a pointer. A null one starts at 0; the calls
   then return 1 and 2, and the third returns null without writing the outputs. A non-null return
   thus means that an entry was delivered, not that another follows. */
static void *ms_nextparam(void *ref, const char **name, const char **desc, int *type)
{
    long i = (long)ref;
    if (i >= NB_LISTED)
        return 0;
    *name = params[i].name;
    *desc = params[i].desc;
    *type = params[i].type;
    return (void *)(i + 1);
}

/* *version is both input and output, and apart from code 1000 it is only ever raised. Starting
   from 0, kind 0 gives 2000000, kind 1 with code 1021 then gives 2003000, and a later code 1010
   leaves that alone. Items not named here keep the value passed in. */
static void ms_minver(int kind, int code, int *version)
{
    int v = *version;
    if (kind == 0 && v < 2000000)
        v = 2000000;
    if (kind == 1 && code == 1021 && v < 2003000)
        v = 2003000;
    if (kind == 1 && code == 1010 && v < 2001000)
        v = 2001000;
    if (kind == 1 && code == 1000)
        v = 5; /* a faulty service that lowers: the compiler keeps the higher */
    if (kind == 3 && code == 1 && v < 2002000)
        v = 2002000;
    if (kind == 4 && code == 0 && v < 2003004)
        v = 2003004;
    *version = v;
}

/* The handle is a dummy that is merely non-null, and the other driver stubs never dereference it.
   Reading returns 0 bytes. */
static void *drv_open(TRNMcontext *ctx, int *mode, const char *arg, int *enc) { return (void *)1; }
static int drv_close(TRNMcontext *ctx, void *handle, int mode) { return 0; }
static int drv_read(TRNMcontext *ctx, void *handle, char *buf, int size) { return 0; }

/* A zero code ends the operations, and a null name ends the driver list below. */
static struct {
    int32_t code;
    void *value;
} drvops[] = {{1, (void *)drv_open}, {2, (void *)drv_close}, {3, (void *)drv_read}, {0, 0}};

static struct {
    const char *name;
    void *ops;
} drivers[] = {{"msdrv", drvops}, {0, 0}};

static const char *needs[] = {"msplain", 0};
static const char *imports[] = {"vlsystem.text", 0};

static TRNMdsoserv services[] = {
    {TRNM_SRV_PARAM, (void *)ms_findparam},   {TRNM_SRV_PARLST, (void *)ms_nextparam},
    {TRNM_SRV_NEEDS, (void *)needs},          {TRNM_SRV_DRIVERS, (void *)drivers},
    {TRNM_SRV_MINVERSION, (void *)ms_minver}, {TRNM_SRV_TYPEIMPORTS, (void *)imports},
    {TRNM_SRV_ANNOTLIST, 0},
};

/* Counts come from the array sizes, so a new row needs no change here, unlike params with its two
   hand-kept counts. */
static TRNMdsointer interf = {sizeof consts / sizeof consts[0], consts,
                              sizeof fcts / sizeof fcts[0],     fcts,
                              sizeof types / sizeof types[0],   types,
                              sizeof services / sizeof services[0], services};

/* What is handed over points to static tables, which stay valid after the return. */
DSO_INIT msfull_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    vl = nifct;
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(2, 3, 4);
    *interfp = &interf;
    return 0;
}
