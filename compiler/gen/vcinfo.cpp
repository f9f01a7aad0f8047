/*
 * The identifier block of the information option: the line "DICO_START",
 * one line per public identifier in declaration order, and "DICO_END".
 * The first letter gives the kind: `U<name>,<nparams>,<signature>:<result>'
 * subroutines (empty result for procedures), `C<name>:<type>' constants,
 * `X<name>:<type>' scalar variables, `P<name>:<type>' model parameters,
 * `A<name>,<dimensions>,<index set>,...:<element type>' arrays (each
 * index set by its name, or `@' and its element type letter when it has no
 * name of its own: a range or a literal set), `R<name>:<record type>' record
 * variables, after the record types' lines
 * `TR<name>,<number of fields>,<field>:<type>,...'. The format is defined in
 * compiler/README.md; the IDE reads it.
 */
#include "vcint.h"

static std::string sub_line(const vcsub *s)
{
    std::string sig;
    for (int t : s->ptypes)
        sig += vc_typesig(t);
    return "U" + s->name + "," + std::to_string(s->ptypes.size()) + "," + sig + ":" +
           (s->rtype == VT_NONE ? "" : vc_typename(s->rtype));
}

static std::string sym_line(const vcsym *s)
{
    if (vc_isarr(s->type)) {
        std::string sets;
        for (size_t k = 0; k < s->dims.size(); k++) {
            const vf_node *src = k < s->dimsrc.size() ? s->dimsrc[k] : nullptr;
            sets += ",";
            if (src && src->kind == N_IDENT && src->text[0])
                sets += src->text;
            else
                sets += "@" + vc_typesig(s->dims[k]);
        }
        return "A" + s->name + "," + std::to_string(s->dims.size()) + sets + ":" +
               vc_typename(vc_elemtype(s->type));
    }
    char kind = s->isparam ? 'P' : s->kind == SK_CONST ? 'C' : vc_isrecordtype(s->type) ? 'R' : 'X';
    return std::string(1, kind) + s->name + ":" + vc_typename(s->type);
}

void vc_info(vcgen *g, std::string *out)
{
    out->assign("DICO_START\n");
    vc_recinfo(g, out); /* record types: `TR<name>,<fields>,<field>:<type>,...' */
    for (auto &e : g->entries) {
        if (e.first && e.first->type == VT_ERR)
            continue;
        /* the private names of a package the model uses ("pkg~name") */
        const std::string &name = e.first ? e.first->name : e.second->name;
        if (name.find('~') != std::string::npos)
            continue;
        *out += (e.first ? sym_line(e.first) : sub_line(e.second)) + "\n";
    }
    *out += "DICO_END\n";
}
