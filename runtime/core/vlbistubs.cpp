/*
 * Stand-ins for the built-ins whose bodies are not written yet: each one
 * reports "not implemented" and fails the run. The list is explicit, one
 * line per built-in, and the definitions are ordinary (not weak): when a
 * body lands in its own file, its line here is deleted, so that a body and
 * a stand-in of the same name are a link error instead of a silent choice
 * of one of them.
 *
 * Also here until the message domains of a model are built: the setting
 * of the run's catalogue directory, which the control parameter
 * "localedir" calls.
 */
#include <string.h>

#include "trnnls.h"
#include "vlinit.h"
#include "vlmodel.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlpath.h"
#include "vlstate.h"

static int not_built(TRNMcontext *ctx, const char *name)
{
    vlerror(ctx, VLE_GENERAL, name, "not implemented");
    return VLST_ERROR;
}

#define VL_NOT_BUILT(num, name)                                                    \
    int name(TRNMcontext *ctx) { return not_built(ctx, #name); }

VL_NOT_BUILT(4, sclinconst)
VL_NOT_BUILT(5, sclinterm)
VL_NOT_BUILT(6, scmultterm)
VL_NOT_BUILT(7, scaddtermlin)
VL_NOT_BUILT(8, scnegterm)
VL_NOT_BUILT(9, scterm2lin)
VL_NOT_BUILT(10, scaddterms)
VL_NOT_BUILT(11, scmultlin)
VL_NOT_BUILT(12, scaddlin)
VL_NOT_BUILT(13, scneglin)
VL_NOT_BUILT(14, scnewarray)
VL_NOT_BUILT(15, scdelarray)
VL_NOT_BUILT(16, scarrref)
VL_NOT_BUILT(17, scarrget)
VL_NOT_BUILT(18, scarrget8)
VL_NOT_BUILT(19, scarrindexset)
VL_NOT_BUILT(20, scarrdim)
VL_NOT_BUILT(21, scarrsize)
VL_NOT_BUILT(22, scinitarr)
VL_NOT_BUILT(23, scresetarr)
VL_NOT_BUILT(24, scdelentry)
VL_NOT_BUILT(25, sccopyarray)
VL_NOT_BUILT(52, sccreatevar)
VL_NOT_BUILT(53, scsetnewctl)
VL_NOT_BUILT(54, scdelctr)
VL_NOT_BUILT(55, scnewctr)
VL_NOT_BUILT(56, scmakectr)
VL_NOT_BUILT(57, scsetctr)
VL_NOT_BUILT(58, scaddctr)
VL_NOT_BUILT(59, scgetctrexp)
VL_NOT_BUILT(60, scishidden)
VL_NOT_BUILT(61, scsethidden)
VL_NOT_BUILT(62, scgetctrtype)
VL_NOT_BUILT(63, scsetctrtype)
VL_NOT_BUILT(64, scgetcoeff)
VL_NOT_BUILT(65, scgetctrconst)
VL_NOT_BUILT(66, scsetcoeff)
VL_NOT_BUILT(67, scsetctrconst)
VL_NOT_BUILT(68, getvars)
VL_NOT_BUILT(69, scgetnbterms)
VL_NOT_BUILT(70, scmakesos)
VL_NOT_BUILT(71, scdelvar)
VL_NOT_BUILT(72, scassignctr)
VL_NOT_BUILT(73, scpostctr)
VL_NOT_BUILT(74, scctr2lin)
VL_NOT_BUILT(75, scopenpb)
VL_NOT_BUILT(76, scpbclose)
VL_NOT_BUILT(77, scpbcopy)
VL_NOT_BUILT(78, scexportprob)
VL_NOT_BUILT(79, scexportprob2)
VL_NOT_BUILT(80, scexportprob3)
VL_NOT_BUILT(81, scexportprob4)
VL_NOT_BUILT(82, scexportprob5)
VL_NOT_BUILT(83, scgetobjval)
VL_NOT_BUILT(84, scgetsol)
VL_NOT_BUILT(85, scgetrcost)
VL_NOT_BUILT(86, scgetdual)
VL_NOT_BUILT(87, scgetslack)
VL_NOT_BUILT(88, scgetact)
VL_NOT_BUILT(89, scgetlinval)
VL_NOT_BUILT(114, scfinit)
VL_NOT_BUILT(116, scexistsidx)
VL_NOT_BUILT(117, scfirstent)
VL_NOT_BUILT(118, scnextent)
VL_NOT_BUILT(119, scnextent2)
VL_NOT_BUILT(120, exists2m)
VL_NOT_BUILT(121, firstentm)
VL_NOT_BUILT(122, nextentm)
VL_NOT_BUILT(124, extype)
VL_NOT_BUILT(125, scdelextype)
VL_NOT_BUILT(126, sccopyextype)
VL_NOT_BUILT(127, scextype2str)
VL_NOT_BUILT(128, scstr2extype)
VL_NOT_BUILT(159, xcmp)
VL_NOT_BUILT(160, sccmparray)
VL_NOT_BUILT(164, scgetcoeffs)
VL_NOT_BUILT(165, scsetctrloc)
VL_NOT_BUILT(167, scbindtextdom)
VL_NOT_BUILT(168, scgettextdict)
VL_NOT_BUILT(169, scgettext)
VL_NOT_BUILT(170, publish)
VL_NOT_BUILT(171, unpublish)
VL_NOT_BUILT(176, scarrisdyn)

/* ---- The run's catalogue directory ----------------------------------------- */

void setrunlocaledir(TRNMcontext *ctx, const char *dir);

static const char *intern_text(TRNMcontext *ctx, const char *text)
{
    if (!text || !ctx || !ctx->model)
        return text;
    htentry *e = vlfindword(&ctx->model->dict, text, 1);
    return e && e->name ? e->name : "";
}

/* A text through the path check (empty when refused); null: an existing
 * "./locale" allowed by the path check, else the runtime's directory. A
 * change is passed on to the model's domains. */
void setrunlocaledir(TRNMcontext *ctx, const char *dir)
{
    char buf[1024];
    const char *result;
    if (dir) {
        result = vlpathcheck(ctx, dir, buf, sizeof buf, VLPATH_READ) == 0 ? buf : "";
    } else if (vlpathcheck(ctx, "./locale", buf, sizeof buf, VLPATH_READ) == 0 && isdirectory(buf)) {
        result = buf;
    } else {
        vl_dblock();
        const char *rt = vllocaledir ? vllocaledir : "";
        size_t n = strlen(rt);
        if (n >= sizeof buf)
            n = sizeof buf - 1;
        memcpy(buf, rt, n);
        buf[n] = '\0';
        vl_dbunlock();
        result = buf;
    }
    if (ctx->localedir && strcmp(ctx->localedir, result) == 0)
        return;
    ctx->localedir = intern_text(ctx, result);
    TRNMmodel *m = ctx->model;
    if (!m)
        return;
    for (int i = 0; i < m->nbdomains; i++)
        if (m->domains[i])
            TNLSsetlocaledir(m->domains[i], ctx->localedir);
}
