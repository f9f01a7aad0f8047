/*
 * The type model of the code generator: the basic types of the language
 * with the runtime's type codes, their names for messages, their letters
 * in subroutine signatures, and the conversions an assignment allows
 * (an integer may be stored where a real is expected, nothing else).
 */
#include <string.h>

#include "vcint.h"

const char *vc_typename(int t)
{
    switch (t) {
    case VT_INT: return "integer";
    case VT_REAL: return "real";
    case VT_STR: return "string";
    case VT_BOOL: return "boolean";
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
    default: return 0;
    }
}

int vc_isnum(int t)
{
    return t == VT_INT || t == VT_REAL;
}

int vc_assignable(int to, int from)
{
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
