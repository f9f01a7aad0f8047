/*
 * The one parameter of a scripted test module: a read-write text named
 * WORD_PARAMETER_NAME, kept in word_parameter (the IDE writes the address of
 * its callback word there before a run). Included by a module's source after
 * it defines WORD_PARAMETER_NAME and its `static TRNMnifct vl;`.
 */
#ifndef QEN_TEST_WORD_PARAMETER_H
#define QEN_TEST_WORD_PARAMETER_H

#define WORD_PARAMETER_TYPE (TRNM_TYP_STRING | TRNM_CPAR_READ | TRNM_CPAR_WRITE)

static char word_parameter[64];

static int findparam(const char *name, int *type, int why, TRNMcontext *ctx, void *libctx)
{
    if (!name || strcmp(name, WORD_PARAMETER_NAME) != 0) return -1;
    if (type) *type = WORD_PARAMETER_TYPE;
    return 0;
}

static void *nextparam(void *ref, const char **name, const char **desc, int *type)
{
    if ((intptr_t)ref != 0) return NULL;
    if (name) *name = WORD_PARAMETER_NAME;
    if (desc) *desc = "";
    if (type) *type = WORD_PARAMETER_TYPE;
    return (void *)1;
}

static int getpar(TRNMcontext *ctx, void *libctx)
{
    TRNMcell *top = TRNM_TOP(ctx);
    if (top->i != 0) return TRNM_RT_ERROR;
    top->s = vl->vldictword(ctx, word_parameter);
    return TRNM_RT_OK;
}

static int setpar(TRNMcontext *ctx, void *libctx)
{
    int n = TRNM_POP_INT(ctx);
    TRNMcell v = *TRNM_TOP(ctx);
    TRNM_TOP(ctx)--;
    if (n != 0) return TRNM_RT_ERROR;
    snprintf(word_parameter, sizeof word_parameter, "%s", v.s ? v.s : "");
    return TRNM_RT_OK;
}

#endif
