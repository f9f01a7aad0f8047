/*
 * vltad_values: the lookups of the later controls' functions and the
 * texts and numbers of runtime values shown in lists and menus.
 */
#include <stdio.h>

#include "vltad.h"
#include "vltad_msgs.h"

// Turns object ids into nodes and native controls, and typed runtime cells into text or doubles.
// Both conversions switch on the masked type and read a null variable or constraint reference as
// 0, so a cell shows and sorts by the same value. The set walk feeds its elements through the text
// conversion, so they read like single cells. A failed id lookup yields null, which callers must
// test.
CGUINode *tad_object(TRNMcontext *ctx, CGUIContext *gui, int id)
{
    CGUINode *o = tad_findobject(gui, id);
    if (!o)
        tad_error(ctx, TADMSG_COULD_NOT_FIND_OBJECT, id);
    return o;
}

// With objectfirst set, a missing object gets its own message before the control lookup runs. *obj
// is written once tad_findcontrol succeeds and stays untouched on the earlier returns.
tk_ctl *tad_control(TRNMcontext *ctx, CGUIContext *gui, int id, const char *kind,
                    bool objectfirst, CGUINode **obj)
{
    if (objectfirst && !tad_object(ctx, gui, id))
        return nullptr;
    int ctrlid = 0;
    if (!tad_findcontrol(ctx, gui, id, &ctrlid, kind))
        return nullptr;
    CGUINode *o = tad_findobject(gui, id);
    if (obj)
        *obj = o;
    return o ? o->ownwin : nullptr;
}

static std::string fmt_real(double v)
{
    // %g keeps six significant digits: 2.50 becomes 2.5 and 1234567 becomes 1.23457e+06.
    char buf[64];
    snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string tad_valuetext(TRNMcontext *ctx, int type, const TRNMcell *v)
{
    switch (type & TRNM_TYP_MASK) {
    case TRNM_TYP_INT: return std::to_string(v->i);
    case TRNM_TYP_REAL: return fmt_real(v->r);
    case TRNM_TYP_STRING: return v->s ? v->s : "";
    case TRNM_TYP_BOOL: return v->i ? "true" : "false";
    case TRNM_TYP_MPVAR: return fmt_real(v->p ? vltad_ni->vlgetvsol(ctx, v->p) : 0);
    case TRNM_TYP_LINCTR: return fmt_real(v->p ? vltad_ni->vlgetact(ctx, v->p) : 0);
    default: break;
    }
    char buf[1024];
    buf[0] = '\0';
    // A negative result discards whatever was written, and the forced last terminator keeps a full
    // buffer a valid string.
    if (vltad_ni->vltypetostr(ctx, type, v->p, buf, (int)sizeof buf) < 0)
        buf[0] = '\0';
    buf[sizeof buf - 1] = '\0';
    return buf;
}

double tad_valuenum(TRNMcontext *ctx, int type, const TRNMcell *v)
{
    switch (type & TRNM_TYP_MASK) {
    case TRNM_TYP_INT: return v->i;
    case TRNM_TYP_REAL: return v->r;
    case TRNM_TYP_BOOL: return v->i ? 1 : 0;
    case TRNM_TYP_MPVAR: return v->p ? vltad_ni->vlgetvsol(ctx, v->p) : 0;
    case TRNM_TYP_LINCTR: return v->p ? vltad_ni->vlgetact(ctx, v->p) : 0;
    default: return 0;
    }
}

bool tad_isnumerictype(int type)
{
    int t = type & TRNM_TYP_MASK;
    return t >= 1 && t <= 6 && t != TRNM_TYP_STRING;
}

std::vector<std::string> tad_settexts(TRNMcontext *ctx, TRNMset set)
{
    std::vector<std::string> out;
    int n = set ? vltad_ni->TRNMgetsetsize(set) : 0;
    if (n <= 0)
        return out;
    int type = vltad_ni->TRNMgetsettype(set);
    int first = vltad_ni->TRNMgetfirstsetndx(set), last = vltad_ni->TRNMgetlastsetndx(set);
    // Both ends are inclusive. Positions without an element are skipped, so gaps in the index
    // range add no empty texts.
    for (int p = first; p <= last; p++) {
        TRNMcell v;
        v.p = nullptr;
        v.r = 0;
        if (vltad_ni->vlgetelsetval(ctx, set, p, &v))
            out.push_back(tad_valuetext(ctx, type, &v));
    }
    return out;
}
