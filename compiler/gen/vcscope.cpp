/*
 * Scopes and symbols: a stack of name tables (the model's globals at the
 * bottom, then a subroutine's parameters and locals, then loop indices),
 * lookups from the innermost outwards, and the slots of the current
 * subroutine's frame. Symbols are owned by the compile and freed with it.
 */
#include "vcint.h"

void vc_pushscope(vcgen *g)
{
    g->scopes.emplace_back();
}

void vc_popscope(vcgen *g)
{
    if (g->scopes.size() > 1)
        g->scopes.pop_back();
}

vcsym *vc_lookup(vcgen *g, const char *name)
{
    for (size_t k = g->scopes.size(); k-- > 0;) {
        auto it = g->scopes[k].names.find(name);
        if (it != g->scopes[k].names.end())
            return it->second;
    }
    return nullptr;
}

vcsym *vc_newsym(vcgen *g)
{
    vcsym *s = new vcsym();
    s->kind = SK_CONST;
    s->type = VT_NONE;
    s->file = s->line = s->col = 0;
    s->readonly = s->isparam = s->broken = 0;
    s->ival = 0;
    s->rval = 0;
    s->gref = 0;
    s->slot = 0;
    g->allsyms.push_back(s);
    return s;
}

vcsym *vc_declare(vcgen *g, const vf_node *at, const char *name, int kind, int type)
{
    return vc_declare_in(g, g->scopes.size() - 1, at, name, kind, type);
}

vcsym *vc_declare_in(vcgen *g, size_t scope, const vf_node *at, const char *name, int kind,
                     int type)
{
    vcscope &sc = g->scopes[scope < g->scopes.size() ? scope : g->scopes.size() - 1];
    if (!name || !*name)
        return nullptr; /* a name the parser could not read: already reported */
    if (sc.names.count(name)) {
        vc_error(g, at, VC_E_REDECLARED, name);
        return nullptr;
    }
    vcsym *s = vc_newsym(g);
    s->kind = kind;
    s->type = type;
    s->name = name;
    if (at) {
        s->file = at->file;
        s->line = at->line;
        s->col = at->col;
    }
    sc.names[name] = s;
    if (type == VT_ERR && !g->errdecl)
        g->errdecl = s;
    return s;
}

/* Frame slots: 0 holds a function's result, the arguments follow from 1,
 * then the locals, loop indices and temporaries, taken and given back in
 * stack order; the frame has room for the most in use at any point.
 * Reserved slots (set and list locals, which hold an object until the
 * subroutine ends) are skipped. */
int vc_newslot(vcgen *g, const vf_node *at)
{
    vcfunc &f = g->funcs[g->cur];
    if (f.top >= 4095) {
        if (!f.full)
            vc_error(g, at, VC_E_TOO_MANY_LOCALS);
        f.full = 1;
        return 4095;
    }
    do
        ++f.top;
    while (f.top < (int)f.reserved.size() && f.reserved[f.top]);
    if (f.top > 4095) {
        if (!f.full)
            vc_error(g, at, VC_E_TOO_MANY_LOCALS);
        f.full = 1;
        f.top = 4095;
        return 4095;
    }
    if (f.top > f.nslots)
        f.nslots = f.top;
    return f.top;
}

int vc_reserveslot(vcgen *g, const vf_node *at)
{
    vcfunc &f = g->funcs[g->cur];
    int slot = (f.nslots > f.top ? f.nslots : f.top) + 1;
    if (slot > 4095) {
        if (!f.full)
            vc_error(g, at, VC_E_TOO_MANY_LOCALS);
        f.full = 1;
        return 4095;
    }
    f.nslots = slot;
    if ((int)f.reserved.size() <= slot)
        f.reserved.resize(slot + 1, 0);
    f.reserved[slot] = 1;
    return slot;
}

int vc_slotmark(vcgen *g)
{
    return g->funcs[g->cur].top;
}

void vc_slotrelease(vcgen *g, int mark)
{
    vcfunc &f = g->funcs[g->cur];
    if (mark < f.top)
        f.top = mark;
}
