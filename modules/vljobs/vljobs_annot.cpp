/*
 * The annotation functions: the identifiers of a model that carry
 * annotations (getannidents) and an identifier's annotations selected by
 * a name prefix (getannotations) into a set of names and an array of
 * values indexed by the names, or into a list of names and values in
 * turn. The forms without a Model read the calling model. The runtime
 * serves the annotations the compiler wrote (TRNMgetannotations,
 * TRNMgetnextanident).
 */
#include <stdlib.h>

#include <vector>

#include "trnm_rt.h"
#include "vlintrospect.h"
#include "vljobs.h"

namespace {

#define ANNOT_BATCH 256

/* The model a Model argument holds, or null after the message. */
TRNMmodel *local_model(TRNMcontext *ctx, jobmodel *m)
{
    if (vljobs_checkloaded(ctx, m) != 0)
        return nullptr;
    if (!m->model) {
        vljobs_error(ctx, JOBSMSG_OPERATION_NOT_SUPPORTED);
        return nullptr;
    }
    return m->model;
}

bool modifiable(TRNMset set)
{
    return set && (vljobs_ni->TRNMgetsettype(set) & 0x20000);
}

/* The texts of the annotations: name, value, name, value ... Returns
 * false after the out-of-memory message. */
bool annotation_texts(TRNMcontext *ctx, TRNMmodel *model, const char *ident, const char *prefix,
                      std::vector<const char *> *texts)
{
    texts->assign(ANNOT_BATCH, nullptr);
    int n = TRNMgetannotations(model, ident, prefix, texts->data(), ANNOT_BATCH);
    if (n <= 0) {
        texts->clear();
        return true;
    }
    if (n > ANNOT_BATCH) {
        try {
            texts->assign((size_t)n, nullptr);
        } catch (...) {
            vljobs_error(ctx, JOBSMSG_OUT_OF_MEMORY);
            return false;
        }
        n = TRNMgetannotations(model, ident, prefix, texts->data(), n);
    }
    texts->resize((size_t)(n & ~1));
    return true;
}

int idents(TRNMcontext *ctx, TRNMmodel *model, TRNMset set)
{
    if (!modifiable(set)) {
        vljobs_error(ctx, JOBSMSG_SET_NOT_VALID);
        return TRNM_RT_ERROR;
    }
    vljobs_ni->vlclearset(ctx, set);
    void *cursor = nullptr;
    for (const char *n; (n = TRNMgetnextanident(model, &cursor));) {
        const char *w = vljobs_ni->vldictword(ctx, n);
        if (vljobs_ni->vlsetaddelt(ctx, set, &w, nullptr) != 0)
            break;
    }
    return TRNM_RT_OK;
}

int into_array(TRNMcontext *ctx, TRNMmodel *model, const char *ident, const char *prefix,
               TRNMset set, TRNMarray arr)
{
    if (!arr || (set && !modifiable(set))) {
        vljobs_error(ctx, JOBSMSG_INVALID_SET_OR);
        return TRNM_RT_ERROR;
    }
    if (set)
        vljobs_ni->vlclearset(ctx, set);
    std::vector<const char *> texts;
    if (!annotation_texts(ctx, model, ident, prefix, &texts))
        return TRNM_RT_ERROR;
    TRNMset index = nullptr;
    vljobs_ni->TRNMgetarrsets(arr, &index);
    for (size_t k = 0; k + 1 < texts.size(); k += 2) {
        const char *name = vljobs_ni->vldictword(ctx, texts[k] ? texts[k] : "");
        const char *value = vljobs_ni->vldictword(ctx, texts[k + 1] ? texts[k + 1] : "");
        if (set)
            vljobs_ni->vlsetaddelt(ctx, set, &name, nullptr);
        int pos = 0;
        if (index && vljobs_ni->vlsetaddelt(ctx, index, &name, &pos) == 0)
            vljobs_ni->vlsetarrstr(ctx, arr, &pos, value);
    }
    return TRNM_RT_OK;
}

int into_list(TRNMcontext *ctx, TRNMmodel *model, const char *ident, const char *prefix,
              TRNMlist list)
{
    if (!list || vljobs_ni->vllistclear(ctx, list) != 0) {
        vljobs_error(ctx, JOBSMSG_INVALID_LIST);
        return TRNM_RT_ERROR;
    }
    std::vector<const char *> texts;
    if (!annotation_texts(ctx, model, ident, prefix, &texts))
        return TRNM_RT_ERROR;
    for (const char *t : texts) {
        TRNMcell v;
        v.s = vljobs_ni->vldictword(ctx, t ? t : "");
        if (vljobs_ni->vllistappend(ctx, list, TRNM_TYP_STRING, &v) != 0)
            break;
    }
    return TRNM_RT_OK;
}

} // namespace

int vljobs_getannidents_m(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    TRNMset set = TRNM_POP_REF(ctx);
    TRNMmodel *model = local_model(ctx, m);
    return model ? idents(ctx, model, set) : TRNM_RT_ERROR;
}

int vljobs_getannidents(TRNMcontext *ctx, void *)
{
    if (!vljobs_stackroom(ctx))
        return TRNM_RT_STACK;
    TRNMset set = TRNM_POP_REF(ctx);
    return idents(ctx, vlcontextmodel(ctx), set);
}

int vljobs_getannotations_ma(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    const char *ident = TRNM_POP_STRING(ctx);
    const char *prefix = TRNM_POP_STRING(ctx);
    TRNMset set = TRNM_POP_REF(ctx);
    TRNMarray arr = TRNM_POP_REF(ctx);
    TRNMmodel *model = local_model(ctx, m);
    return model ? into_array(ctx, model, ident, prefix, set, arr) : TRNM_RT_ERROR;
}

int vljobs_getannotations_ml(TRNMcontext *ctx, void *)
{
    jobmodel *m = (jobmodel *)TRNM_POP_REF(ctx);
    const char *ident = TRNM_POP_STRING(ctx);
    const char *prefix = TRNM_POP_STRING(ctx);
    TRNMlist list = TRNM_POP_REF(ctx);
    TRNMmodel *model = local_model(ctx, m);
    return model ? into_list(ctx, model, ident, prefix, list) : TRNM_RT_ERROR;
}

int vljobs_getannotations_a(TRNMcontext *ctx, void *)
{
    if (!vljobs_stackroom(ctx))
        return TRNM_RT_STACK;
    const char *ident = TRNM_POP_STRING(ctx);
    const char *prefix = TRNM_POP_STRING(ctx);
    TRNMset set = TRNM_POP_REF(ctx);
    TRNMarray arr = TRNM_POP_REF(ctx);
    return into_array(ctx, vlcontextmodel(ctx), ident, prefix, set, arr);
}

int vljobs_getannotations_l(TRNMcontext *ctx, void *)
{
    if (!vljobs_stackroom(ctx))
        return TRNM_RT_STACK;
    const char *ident = TRNM_POP_STRING(ctx);
    const char *prefix = TRNM_POP_STRING(ctx);
    TRNMlist list = TRNM_POP_REF(ctx);
    return into_list(ctx, vlcontextmodel(ctx), ident, prefix, list);
}
