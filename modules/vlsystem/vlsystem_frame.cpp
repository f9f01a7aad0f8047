/*
 * The frame of the stand-in vlsystem: the init entry `vlsystem_init`, the
 * module's description (one function, the type `text`, its services) and
 * the per-model context made and released by the reset service. The
 * table for other modules (service 5) has the entries its callers use:
 * 3 length, 4 bytes, 5 set length; the others are null.
 */
#include <stdlib.h>

#include "vlsystem.h"

const TRNMnitable *vlsystem_ni;

static TRNMdsofct fcts[] = {
    {"text", 1000, TRNM_TYP_EXTN, 1, "text:s", vlsystem_fct_text},
};

static TRNMdsotyp types[] = {
    {"text", 1, TRNM_DTYP_RFCNT | TRNM_DTYP_PNCTX, vlsystem_text_create,
     vlsystem_text_delete, vlsystem_text_tostr, vlsystem_text_fromstr, vlsystem_text_copy,
     nullptr},
};

/* What other modules call, by entry number. */
static void *srvtab[] = {
    nullptr, nullptr, nullptr, (void *)vlsystem_textlen, (void *)vlsystem_textbytes,
    (void *)vlsystem_textsetlen, nullptr, nullptr,
};

static void *reset(TRNMcontext *ctx, void *libctx, int version)
{
    (void)ctx;
    (void)version;
    if (!libctx)
        return vlsystem_newctx();
    vlsystem_freetexts((vlsysctx *)libctx);
    return nullptr;
}

static int chkver(int version)
{
    return version < TRNM_MKVER(1, 0, 0) || version > VLSYSTEM_VERSION ? 1 : 0;
}

static TRNMdsoserv services[] = {
    {TRNM_SRV_RESET, (void *)reset},
    {TRNM_SRV_VERCHECK, (void *)chkver},
    {TRNM_SRV_MODTABLE, (void *)srvtab},
};

static TRNMdsointer interf = {
    0, nullptr,
    (int32_t)(sizeof fcts / sizeof fcts[0]), fcts,
    (int32_t)(sizeof types / sizeof types[0]), types,
    (int32_t)(sizeof services / sizeof services[0]), services,
};

DSO_INIT vlsystem_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **out)
{
    vlsystem_ni = nifct;
    *interver = TRNM_NIVERS;
    *libver = VLSYSTEM_VERSION;
    *out = &interf;
    return 0;
}
