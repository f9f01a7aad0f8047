/*
 * The type model of the code generator: the basic types of the language
 * with the runtime's type codes, sets and lists of them (the runtime's
 * structure bits with the element code), their names for messages, their
 * letters in subroutine signatures, and the conversions an assignment
 * allows (an integer may be stored where a real is expected, an empty
 * literal where any set or list of its kind is, nothing else).
 */
#include <string.h>

#include "vcint.h"

static const char *coll_typename(int t)
{
    static const char *sets[] = {"set", "set of integer", "set of real", "set of string",
                                 "set of boolean"};
    static const char *lists[] = {"list", "list of integer", "list of real", "list of string",
                                  "list of boolean"};
    int e = vc_elemtype(t);
    if (e == VT_MPVAR && vc_isset(t))
        return "set of mpvar";
    if (e == VT_LINCTR && vc_isset(t))
        return "set of linctr";
    if (e == VT_ANYARRAY && vc_islist(t))
        return "list of arrays";
    if (e > VT_BOOL)
        return "?";
    return vc_isset(t) ? sets[e] : lists[e];
}

const char *vc_typename(int t)
{
    if (vc_iscoll(t))
        return coll_typename(t);
    if (vc_isarr(t)) {
        static const char *arrays[] = {"array", "array of integer", "array of real",
                                       "array of string", "array of boolean", "array of mpvar",
                                       "array of linctr"};
        return vc_elemtype(t) <= VT_LINCTR ? arrays[vc_elemtype(t)]
               : vc_isuser(vc_elemtype(t)) ? "array" : "?";
    }
    if (vc_isuser(t) && vc_usertypename(t))
        return vc_usertypename(t); /* records and module types */
    switch (t) {
    case VT_INT: return "integer";
    case VT_REAL: return "real";
    case VT_STR: return "string";
    case VT_BOOL: return "boolean";
    case VT_MPVAR: return "mpvar";
    case VT_LINCTR: return "linctr";
    case VT_LINEXP: return "linear expression";
    case VT_NONE: return "no value";
    default: return "?";
    }
}

char vc_typeletter(int t)
{
    switch (t) {
    case VT_INT: return 'i';
    case VT_REAL: return 'r';
    case VT_STR: return 's';
    case VT_BOOL: return 'b';
    case VT_MPVAR: return 'v';
    case VT_LINCTR: return 'c';
    default: return 0;
    }
}

std::string vc_typesig(int t)
{
    if (vc_iscoll(t)) {
        char l = vc_typeletter(vc_elemtype(t));
        return std::string(vc_isset(t) ? "E" : "L") + (l ? std::string(1, l) : "");
    }
    if (vc_isarr(t)) {
        char l = vc_typeletter(vc_elemtype(t));
        return std::string("A") + (l ? std::string(1, l) : "");
    }
    if (vc_isuser(t) && vc_usertypename(t))
        return std::string("|") + vc_usertypename(t) + "|"; /* records and module types */
    char l = vc_typeletter(t);
    return l ? std::string(1, l) : std::string();
}

uint32_t vc_symkind(int t)
{
    return vc_iscoll(t) || vc_isarr(t) ? (uint32_t)t : 0x1000u | (uint32_t)t;
}

int vc_isnum(int t)
{
    return t == VT_INT || t == VT_REAL;
}

int vc_assignable(int to, int from)
{
    if (vc_iscoll(to) && vc_iscoll(from))
        return to == from || ((to & 0xF000) == (from & 0xF000) && vc_elemtype(from) == 0);
    return to == from || (to == VT_REAL && from == VT_INT);
}

int vc_basictype(const vf_node *t)
{
    if (!t || t->kind != N_TBASIC)
        return VT_NONE;
    static const struct {
        const char *name;
        int type;
    } names[] = {{"integer", VT_INT}, {"real", VT_REAL}, {"string", VT_STR}, {"boolean", VT_BOOL}};
    for (auto &n : names)
        if (strcmp(t->text, n.name) == 0)
            return n.type;
    return VT_NONE;
}

int vc_decltype(const vf_node *t, int *isrange)
{
    *isrange = 0;
    if (!t)
        return VT_NONE;
    if (t->kind == N_TBASIC && strcmp(t->text, "range") == 0) {
        *isrange = 1;
        return VT_SETOF(VT_INT);
    }
    if ((t->kind == N_TSET || t->kind == N_TLIST) && t->nkids == 1) {
        int e = vc_basictype(t->kids[0]);
        if (!e && t->kind == N_TSET && vc_lintype(t->kids[0]))
            e = vc_lintype(t->kids[0]); /* sets of decision variables or constraints */
        if (!e)
            return VT_NONE;
        return t->kind == N_TSET ? VT_SETOF(e) : VT_LISTOF(e);
    }
    int lt = vc_lintype(t);
    return lt ? lt : vc_basictype(t);
}
