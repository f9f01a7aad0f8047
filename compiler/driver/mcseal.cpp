/*
 * The file of a secured compile (option s). Its names are already stripped
 * by the generator; here it is signed and/or encrypted by the runtime's
 * sealing (the signature module "vlssl" with the keys of its own settings)
 * as far as those settings allow: signed when they give a usable signing
 * key, encrypted when they name recipients. Whatever is missing is said in
 * a warning with the module's reason, so that nobody takes an unsigned file
 * for a signed one. Keys never pass through the compiler.
 */
#include "mcdriver.h"
#include "trnm_rt.h"
#include "vlbimsig.h"
#include "vlstate.h"

/* The warning for what the written file lacks; none when it is both signed
 * and encrypted. */
static void say_what_was_written(vf_diag *d, const char *source, const vlsealkeys &k)
{
    int sign = k.how & VLSEAL_SIGN, encrypt = k.how & VLSEAL_ENCRYPT;
    if (!sign && !encrypt)
        mc_warn(d, MC_W_SECURED_PLAIN, source, k.nosign, k.noencrypt);
    else if (!sign)
        mc_warn(d, MC_W_SECURED_UNSIGNED, source, k.nosign);
    else if (!encrypt)
        mc_warn(d, MC_W_SECURED_UNENCRYPTED, source, k.noencrypt);
}

int mc_writesecured(TRNMcontext *ctx, const char *source, const char *name,
                    const unsigned char *data, size_t len, vf_diag *d)
{
    if (!name || !*name)
        return MC_TARGET;
    int shared = ctx == nullptr;
    vlsealkeys k;
    if (shared)
        vl_dblock();
    vlsealprobe(ctx, &k);
    int r = MC_OK;
    const char *err = nullptr;
    if (k.how && vlsealbimdata(ctx, data, len, name, k.how, &err) != 0)
        r = MC_TARGET;
    if (shared)
        vl_dbunlock();
    if (r != MC_OK) {
        mc_report(d, MC_E_SEAL, -1, source, err ? err : "cannot write the file");
        return r;
    }
    if (!k.how)
        r = mc_writetarget(ctx, name, data, len);
    if (r == MC_OK)
        say_what_was_written(d, source, k);
    return r;
}
