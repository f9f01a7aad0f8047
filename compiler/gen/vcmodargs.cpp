/*
 * Module function arguments that are sets, lists or arrays. The module
 * receives the object itself (its reference on the stack), so whatever it
 * adds to a set or list or stores into an array that the model passed is
 * there for the model after the call. A named set, list or array is passed
 * as it is, without a count: the variable keeps it alive for the call, as
 * for the array parameters of the model's subroutines. Any other set or
 * list value (a literal, an operator's result, a function's result, a
 * field) is computed into a slot and released after the call.
 */
#include "vcint.h"
#include "vlopcodes.h"

const vcsym *vc_modarrsym(vcgen *g, const vf_node *arg)
{
    if (!arg || arg->kind != N_IDENT)
        return nullptr;
    const vcsym *s = vc_lookup(g, arg->text);
    return s && vc_isarr(s->type) && (s->kind == SK_GLOBAL || s->kind == SK_LOCAL) ? s : nullptr;
}

/* The compiler type of an element item of a signature, VT_NONE when the
 * language has no set or list of it. */
static int item_type(const vms_item &it)
{
    return it.kind >= VMS_INT && it.kind <= VMS_LINCTR ? it.kind : VT_NONE;
}

int vc_modargwant(const vms_item *param, int argtype)
{
    if (!vc_iscoll(argtype) || vc_elemtype(argtype) != 0 || !param)
        return argtype;
    /* an empty literal takes the element type the parameter names */
    int e = param->elem.empty() ? VT_NONE : item_type(param->elem[0]);
    if (!e)
        return argtype;
    return vc_isset(argtype) ? VT_SETOF(e) : VT_LISTOF(e);
}

int vc_modcontainer(int want)
{
    return vc_iscoll(want) || vc_isarr(want);
}

int vc_modcollarg(vcgen *g, const vf_node *arg, int want, std::vector<int> *temps)
{
    if (vc_isarr(want)) {
        const vcsym *s = vc_modarrsym(g, arg);
        if (!s) {
            vc_error(g, arg, VC_E_UNSUPPORTED, "Array arguments other than named arrays");
            return 0;
        }
        vc_pushsym(g, s);
        return 1;
    }
    vchold h;
    if (vc_collhold(g, arg, want, &h) == VT_ERR)
        return 0;
    vc_collpush(g, &h);
    if (h.slot >= 0) {
        /* released after the call, as new objects are */
        temps->push_back(-h.type);
        temps->push_back(h.slot);
    }
    return 1;
}
