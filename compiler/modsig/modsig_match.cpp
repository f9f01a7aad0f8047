/*
 * Matching the arguments of a call against parsed signatures and choosing
 * among the overloads of a module function or operator. Each argument is
 * ranked by what passing it needs: nothing, an array of any indexing, a
 * container of any type, an integer made real, a value made into an anonymous
 * linear constraint, or absorption by '*'. An overload wins when no other
 * needs less for every argument; two that neither beats are ambiguous, so
 * the compiler reports them rather than picking one by table order.
 */
#include "modsig.h"

namespace {

/* Ranks, best first; conversions follow from them. */
enum {
    R_EXACT = 0,
    R_ANYINDEX = 1, /* 'A.x': the element type fits, any indexing */
    R_GENERIC = 2,  /* 'a' 'e' 'l': a container of any type */
    R_INT2REAL = 3,
    R_TOCTR = 4,
    R_VARIADIC = 5,
    R_NO = -1
};

int conv_of_rank(int rank)
{
    switch (rank) {
    case R_ANYINDEX:
    case R_GENERIC:
    case R_VARIADIC: return VMS_CV_ANY;
    case R_INT2REAL: return VMS_CV_INT2REAL;
    case R_TOCTR: return VMS_CV_TOCTR;
    default: return VMS_CV_NONE;
    }
}

/* An element of a container must be of the item's type exactly; an
 * argument without an element kind (the empty literal) takes any. */
bool same_element(const vms_item &it, int kind, const std::string &tname)
{
    if (kind == VMS_NONE)
        return true;
    if (it.kind != kind)
        return false;
    return kind != VMS_EXTN || it.tname == tname;
}

/* One indexing set: I and i take any set of integers, ranges included
 * (a model indexes by ranges and by sets of integers alike). */
bool index_fits(const vms_item &ix, int kind)
{
    if (ix.kind == VMS_INT || ix.kind == VMS_RANGE)
        return kind == VMS_INT || kind == VMS_RANGE;
    return ix.kind == kind;
}

int rank_array(const vms_item &it, const vms_arg &a)
{
    if (a.kind != VMS_ARRAY)
        return R_NO;
    if (it.elem.empty())
        return R_GENERIC; /* 'a' */
    if (!same_element(it.elem[0], a.elem, a.elem_tname))
        return R_NO;
    if (it.index.empty())
        return R_ANYINDEX;
    if (it.index.size() != a.index.size())
        return R_NO;
    for (size_t k = 0; k < it.index.size(); k++)
        if (!index_fits(it.index[k], a.index[k]))
            return R_NO;
    return R_EXACT;
}

int rank_set(const vms_item &it, const vms_arg &a)
{
    if (a.kind != VMS_SET && a.kind != VMS_RANGE)
        return R_NO;
    if (it.elem.empty())
        return R_GENERIC; /* 'e' */
    if (a.kind == VMS_RANGE)
        return it.elem[0].kind == VMS_INT ? R_EXACT : R_NO;
    return same_element(it.elem[0], a.elem, a.elem_tname) ? R_EXACT : R_NO;
}

int rank_list(const vms_item &it, const vms_arg &a)
{
    if (a.kind != VMS_LIST)
        return R_NO;
    if (it.elem.empty())
        return R_GENERIC; /* 'l' */
    return same_element(it.elem[0], a.elem, a.elem_tname) ? R_EXACT : R_NO;
}

int rank_arg(const vms_item &it, const vms_arg &a)
{
    switch (it.kind) {
    case VMS_INT:
    case VMS_STRING:
    case VMS_BOOL:
    case VMS_MPVAR:
    case VMS_RANGE: return a.kind == it.kind ? R_EXACT : R_NO;
    case VMS_REAL:
        if (a.kind == VMS_REAL)
            return R_EXACT;
        return a.kind == VMS_INT ? R_INT2REAL : R_NO;
    case VMS_LINCTR:
        if (a.kind == VMS_LINCTR)
            return R_EXACT;
        if (a.kind == VMS_LINEXP || a.kind == VMS_MPVAR || a.kind == VMS_INT ||
            a.kind == VMS_REAL)
            return R_TOCTR;
        return R_NO;
    case VMS_EXTN: return a.kind == VMS_EXTN && a.tname == it.tname ? R_EXACT : R_NO;
    case VMS_SET: return rank_set(it, a);
    case VMS_LIST: return rank_list(it, a);
    case VMS_ARRAY: return rank_array(it, a);
    default: return R_NO;
    }
}

/* The rank of each argument, with one more entry for a trailing '*' (so
 * that f(i) beats f(i*) for one integer); false when they do not fit. */
bool rank_call(const vms_function &f, const vms_arg *args, int nargs, std::vector<int> *ranks)
{
    ranks->clear();
    const std::vector<vms_item> &ps = f.sig.params;
    size_t p = 0;
    for (int i = 0; i < nargs; i++) {
        if (p < ps.size() && ps[p].kind == VMS_VARIADIC) {
            if (args[i].kind == VMS_NONE || args[i].kind == VMS_VARIADIC)
                return false;
            ranks->push_back(R_VARIADIC);
            continue;
        }
        if (p >= ps.size())
            return false;
        int r = rank_arg(ps[p++], args[i]);
        if (r == R_NO)
            return false;
        ranks->push_back(r);
    }
    bool variadic = p < ps.size() && ps[p].kind == VMS_VARIADIC;
    if (p < ps.size() && !variadic)
        return false;
    ranks->push_back(variadic ? R_VARIADIC : R_EXACT);
    return true;
}

/* a beats b: no worse anywhere, better somewhere. */
bool beats(const std::vector<int> &a, const std::vector<int> &b)
{
    bool better = false;
    for (size_t k = 0; k < a.size() && k < b.size(); k++) {
        if (a[k] > b[k])
            return false;
        if (a[k] < b[k])
            better = true;
    }
    return better;
}

} // namespace

int vms_accepts(const vms_function &f, const vms_arg *args, int nargs, std::vector<int> *conv)
{
    std::vector<int> ranks;
    if (nargs < 0 || (nargs > 0 && !args) || !rank_call(f, args, nargs, &ranks))
        return -1;
    if (conv) {
        conv->clear();
        for (int i = 0; i < nargs; i++)
            conv->push_back(conv_of_rank(ranks[(size_t)i]));
    }
    return 0;
}

int vms_choose(const vms_module *m, const char *name, const vms_arg *args, int nargs,
               vms_choice *out)
{
    *out = vms_choice();
    if (!m || !name)
        return VMS_MATCH_NONAME;
    bool named = false;
    std::vector<int> fits;
    std::vector<std::vector<int>> ranks;
    for (size_t i = 0; i < m->functions.size(); i++) {
        const vms_function &f = m->functions[i];
        if (f.name != name)
            continue;
        named = true;
        if (!f.usable)
            continue;
        std::vector<int> r;
        if (nargs < 0 || (nargs > 0 && !args) || !rank_call(f, args, nargs, &r))
            continue;
        fits.push_back((int)i);
        ranks.push_back(r);
    }
    if (!named)
        return VMS_MATCH_NONAME;
    if (fits.empty())
        return VMS_MATCH_NONE;
    for (size_t a = 0; a < fits.size(); a++) {
        bool beaten = false;
        for (size_t b = 0; b < fits.size() && !beaten; b++)
            beaten = b != a && beats(ranks[b], ranks[a]);
        if (!beaten)
            out->tied.push_back(fits[a]);
    }
    if (out->tied.size() != 1)
        return VMS_MATCH_AMBIGUOUS;
    out->index = out->tied[0];
    out->tied.clear();
    vms_accepts(m->functions[(size_t)out->index], args, nargs, &out->conv);
    return VMS_MATCH_OK;
}
