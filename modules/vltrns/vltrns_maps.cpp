/*
 * vltrns: the maps from the loaded problem's column and row numbers back to
 * the model's decision variables and constraints, built on first need from
 * the runtime's matrix numbering and kept in the record until the cached
 * arrays are released (so a map never outlives the matrix it describes).
 * The row map has the rows first (shifted by the rows the nonlinear module
 * places before the model's rows; none while that module is absent), then
 * one entry per special ordered set. Also the small set and array helpers
 * that the analyses share.
 */
#include <stdlib.h>

#include "vlnl_srv.h"
#include "vltrns.h"

static int intattr(trnsprob *rec, int id)
{
    int v = 0;
    if (TRNSgetintattrib(rec->activeprob, id, &v) != 0)
        v = 0;
    return v;
}

int vltrns_rowoffset(const trnsprob *rec)
{
    /* a problem loaded through vlnl has vlnl's rows before the runtime's */
    return rec && rec->nlbinding ? ((const vlnl_eval *)rec->nlbinding)->nmodrows : 0;
}

void vltrns_dropmaps(trnsprob *rec, int ranges_too)
{
    free(rec->colmap);
    free(rec->rowmap);
    rec->colmap = nullptr;
    rec->rowmap = nullptr;
    rec->ncolmap = rec->nrowmap = 0;
    if (ranges_too)
        vltrns_dropranges(rec);
}

void vltrns_dropranges(trnsprob *rec)
{
    free(rec->ranges);
    rec->ranges = nullptr;
    rec->rangerows = rec->rangecols = 0;
}

TRNMmpvar *vltrns_colmap(TRNMcontext *ctx, trnsprob *rec)
{
    if (rec->colmap)
        return rec->colmap;
    int n = intattr(rec, ATT_ORIGCOLS);
    if (n <= 0 || !vltrns_mx)
        return nullptr;
    TRNMmpvar *map = (TRNMmpvar *)calloc((size_t)n, sizeof *map);
    if (!map) {
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
        return nullptr;
    }
    vlmpvar *v = nullptr;
    int col = -1;
    for (int i = 0; vltrns_mx->getmatcol(ctx, i, &v, &col) > 0; ++i)
        if (col >= 0 && col < n)
            map[col] = v;
    rec->colmap = map;
    rec->ncolmap = n;
    return map;
}

TRNMlinctr *vltrns_rowmap(TRNMcontext *ctx, trnsprob *rec)
{
    if (rec->rowmap)
        return rec->rowmap;
    int nrows = intattr(rec, ATT_ORIGROWS), nsets = intattr(rec, TRNS_ORIGINALSETS);
    if (nrows < 0)
        nrows = 0;
    if (nsets < 0)
        nsets = 0;
    int n = nrows + nsets;
    if (n <= 0 || !vltrns_mx)
        return nullptr;
    TRNMlinctr *map = (TRNMlinctr *)calloc((size_t)n, sizeof *map);
    if (!map) {
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
        return nullptr;
    }
    int offset = vltrns_rowoffset(rec), num = -1;
    vllinctr *c = nullptr, *out = nullptr;
    while ((c = vltrns_mx->nextmatrow(ctx, c, &out, &num)) != nullptr)
        if (num >= 0 && offset + num < nrows)
            map[offset + num] = out;
    if (nsets > 0) {
        c = nullptr;
        while ((c = vltrns_mx->nextmatsos(ctx, c, &out, &num)) != nullptr)
            if (num >= 0 && num < nsets)
                map[nrows + num] = out;
    }
    rec->rowmap = map;
    rec->nrowmap = n;
    return map;
}

/* ---- Sets and arrays -------------------------------------------------------------------- */

#define SET_MODIF 0x20000

int vltrns_setmodif(void *set)
{
    return set && (vltrns_ni->TRNMgetsettype(set) & SET_MODIF) != 0;
}

void vltrns_emptyset(TRNMcontext *ctx, void *set)
{
    if (vltrns_setmodif(set))
        vltrns_ni->vlclearset(ctx, set);
}

void *vltrns_firstset(void *array)
{
    if (!array || vltrns_ni->TRNMgetarrdim(array) < 1)
        return nullptr;
    TRNMset sets[8] = {};
    int dim = vltrns_ni->TRNMgetarrdim(array);
    if (dim > 8)
        return nullptr;
    vltrns_ni->TRNMgetarrsets(array, sets);
    return sets[0];
}

static int add_value(TRNMcontext *ctx, void *array, void *obj, void *value)
{
    void *set = vltrns_firstset(array);
    int pos = -1;
    if (!set || vltrns_ni->vlsetaddelt(ctx, set, &obj, &pos) != 0 || pos < 0)
        return 1;
    return vltrns_ni->vlsetarrval(ctx, array, &pos, value) != 0;
}

int vltrns_addreal(TRNMcontext *ctx, void *array, void *obj, double value)
{
    return add_value(ctx, array, obj, &value);
}

int vltrns_addint(TRNMcontext *ctx, void *array, void *obj, int value)
{
    int32_t v = value;
    return add_value(ctx, array, obj, &v);
}

int vltrns_addbool(TRNMcontext *ctx, void *array, void *obj, int value)
{
    int32_t v = value ? TRNM_TRUE : TRNM_FALSE;
    return add_value(ctx, array, obj, &v);
}
