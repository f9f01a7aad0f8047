/*
 * The compiler library's entry points (placeholder until the driver lands).
 */
#include "trnm_mc.h"

TRNMC_API int TRNMcompmod(const char *options, const char *source, const char *target,
                          const char *comment)
{
    (void)options, (void)source, (void)target, (void)comment;
    return 1;
}

TRNMC_API int vlcompmod(struct TRNMcontext *ctx, const char *options, const char *source,
                        const char *target, const char *t1, const char *t2, const char *t3,
                        const char *t4)
{
    (void)ctx, (void)t1, (void)t2, (void)t3, (void)t4;
    return TRNMcompmod(options, source, target, nullptr);
}
