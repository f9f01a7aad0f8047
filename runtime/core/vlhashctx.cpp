/*
 * Hash maps of a run context: the same maps as vlhash.cpp, with the record
 * and the entries in the own memory of the context's model and the bucket
 * array in its second value memory, so that they end with the model's next
 * reset or unload. These are the forms modules reach through the native
 * interface.
 */
#include "vlhash.h"
#include "vlmodel.h"

VL_API vlhashmap *vlhmnewctx(TRNMcontext *ctx, uint32_t size)
{
    if (!ctx || !ctx->model)
        return nullptr;
    return vlhm_newin(&ctx->model->valmem2, &ctx->model->own, size);
}

VL_API int vlhmdelctx(TRNMcontext *, vlhashmap *map) { return vlhmdel(map); }

VL_API uintptr_t vlhmsetctx(TRNMcontext *, vlhashmap *map, uint32_t key, uintptr_t value,
                            int mode)
{
    return vlhmset(map, key, value, mode);
}

VL_API uintptr_t vlhmgetctx(TRNMcontext *, vlhashmap *map, uint32_t key)
{
    return vlhmget(map, key);
}

VL_API uint32_t vlhmdumpctx(TRNMcontext *, vlhashmap *map, uint32_t *keys, uintptr_t *values,
                            uint32_t n)
{
    return vlhmdump(map, keys, values, n);
}

VL_API uintptr_t *vlhmfindctx(TRNMcontext *, vlhashmap *map, uint32_t key, int mode)
{
    return vlhmfind(map, key, mode);
}
