/*
 * Values of the type table's object types (records and module types): an
 * assignment copies the source into the target's own object (built-in
 * 126), `=' and `<>' compare through the type (159), write prints with
 * the "%T" conversion (the value, then its type word), and a variable's
 * object is released with 125 when its subroutine ends. Objects named by
 * variables, fields and array entries are borrowed where they are used; a
 * module function's object result is new and its consumer releases it.
 */
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

static void builtin(vcgen *g, int n)
{
    vc_op(g, VLOP_BUILTIN, n);
}

static int typenum(int t)
{
    return t - BIMT_FIRSTUSER;
}

int vc_objisnew(vcgen *g, const vf_node *e)
{
    if (!e || !vc_isuser(vc_typeof(g, e)))
        return 0;
    if (vc_modopisnew(g, e))
        return 1; /* the result of a module's operator */
    const vf_node *callee = e->kind == N_CALL && e->nkids > 0 ? e->kids[0] : e;
    if (e->kind != N_CALL && e->kind != N_IDENT)
        return 0; /* a field */
    if (!callee || callee->kind != N_IDENT)
        return 0;
    const vcsym *s = vc_lookup(g, callee->text);
    if (s)
        return s->kind == SK_SUBR; /* a function of the model: its result */
    return vc_modhas(g, callee->text);
}

void vc_objrelease_top(vcgen *g, int type)
{
    vc_opimm(g, VLOP_PUSHI, typenum(type));
    builtin(g, 125);
}

void vc_objcopy_top(vcgen *g, const vf_node *v, int type)
{
    int isnew = vc_objisnew(g, v);
    if (isnew) {
        /* source, target -> source, source, target: one left to release */
        vc_op(g, VLOP_SWAP);
        vc_op(g, VLOP_DUP);
        vc_op(g, VLOP_MOVEDOWN, 3);
        vc_op(g, VLOP_SWAP);
    }
    vc_opimm(g, VLOP_PUSHI, typenum(type));
    builtin(g, 126);
    if (isnew)
        vc_objrelease_top(g, type);
}

void vc_objassign(vcgen *g, const vf_node *a, const vcsym *s, const vf_node *v)
{
    int t = vc_typeof(g, v);
    if (t == VT_ERR) {
        vc_expr(g, v);
        return;
    }
    if (vc_modopassign(g, a, s, v))
        return;
    if (strcmp(a->text, ":=") != 0) {
        vc_error(g, a, VC_E_OPERANDS, a->text, vc_typename(s->type), vc_typename(t));
        return;
    }
    if (t != s->type) {
        vc_error(g, v, VC_E_ASSIGN_TYPE, vc_typename(t), s->name.c_str(), vc_typename(s->type));
        return;
    }
    vc_expr(g, v);
    vc_pushsym(g, s);
    vc_objcopy_top(g, v, t);
}

/* ---- Held operands --------------------------------------------------------------- */

/* An operand used once: a new object is kept in a slot until released. */
struct objhold {
    const vf_node *e;
    int slot;
};

static void hold(vcgen *g, const vf_node *e, objhold *h)
{
    h->e = e;
    h->slot = -1;
    if (!vc_objisnew(g, e))
        return;
    h->slot = vc_newslot(g, e);
    vc_expr(g, e);
    vc_op(g, VLOP_POPLR, h->slot);
}

static void push(vcgen *g, const objhold *h)
{
    if (h->slot >= 0)
        vc_op(g, VLOP_PUSHLR, h->slot);
    else
        vc_expr(g, h->e);
}

static void release(vcgen *g, const objhold *h, int type)
{
    if (h->slot < 0)
        return;
    vc_op(g, VLOP_PUSHLR, h->slot);
    vc_objrelease_top(g, type);
}

/* ---- Comparison and output -------------------------------------------------------- */

/* The module's description of a module type's slot, or null. */
static const vms_type *module_type(vcgen *g, const vctypeslot *s)
{
    if (!s || s->kind != TS_MODULE || s->mod < 0 || s->mod >= (int)g->mods.size())
        return nullptr;
    for (const vms_type &mt : g->mods[(size_t)s->mod]->m.types)
        if (mt.code == s->mcode)
            return &mt;
    return nullptr;
}

int vc_objnocompare(vcgen *g, int t)
{
    if (vc_isarr(t))
        t = vc_elemtype(t);
    if (vc_islinobj(t))
        return t; /* variables and constraints have no compare operation */
    const vctypeslot *s = vc_isuser(t) ? vc_typetab_slot(g, t) : nullptr;
    if (!s)
        return VT_NONE;
    if (s->kind == TS_MODULE) {
        const vms_type *mt = module_type(g, s);
        return mt && !mt->has_compare ? t : VT_NONE;
    }
    if (s->kind == TS_RECORD) {
        /* the runtime compares field by field: each must be comparable
         * (a record cannot hold itself, so this ends) */
        for (const vcfield &f : s->fields) {
            int c = vc_objnocompare(g, f.type);
            if (c != VT_NONE)
                return c;
        }
    }
    return VT_NONE;
}

int vc_objcmptypeof(vcgen *g, const vf_node *e)
{
    if (e->kind != N_BINOP || e->nkids != 2 || !e->kids[0] || !e->kids[1])
        return VT_NONE;
    int a = vc_typeof(g, e->kids[0]), b = vc_typeof(g, e->kids[1]);
    if (!vc_isuser(a) && !vc_isuser(b))
        return VT_NONE;
    if (a == VT_ERR || b == VT_ERR)
        return VT_ERR;
    int eq = !strcmp(e->text, "="), ne = !strcmp(e->text, "<>");
    return (eq || ne) && a == b && vc_objnocompare(g, a) == VT_NONE ? VT_BOOL : VT_ERR;
}

int vc_objcompare(vcgen *g, const vf_node *e)
{
    int t = vc_typeof(g, e->kids[0]);
    int mark = vc_slotmark(g);
    objhold a, b;
    hold(g, e->kids[0], &a);
    hold(g, e->kids[1], &b);
    /* the first operand above the second, the word on top */
    push(g, &b);
    push(g, &a);
    int op = !strcmp(e->text, "=") ? 0 : 0x1000;
    vc_opimm(g, VLOP_PUSHI, typenum(t) | op);
    builtin(g, 159);
    release(g, &a, t);
    release(g, &b, t);
    vc_slotrelease(g, mark);
    return VT_BOOL;
}

void vc_objwrite(vcgen *g, const vf_node *v, const vf_node *width, std::string *fmt,
                 int fidslot)
{
    if (width) {
        vc_error(g, width, VC_E_UNSUPPORTED, "Widths of records and objects");
        return;
    }
    int t = vc_typeof(g, v);
    int mark = vc_slotmark(g);
    objhold h;
    hold(g, v, &h);
    push(g, &h);
    vc_opimm(g, VLOP_PUSHI, t);
    *fmt += "%T";
    vc_pushstr(g, fmt->c_str());
    if (fidslot >= 0) {
        vc_pushslot(g, VT_INT, fidslot);
        builtin(g, 172);
    } else {
        builtin(g, 113);
    }
    fmt->clear();
    release(g, &h, t);
    vc_slotrelease(g, mark);
}

/* ---- reset ------------------------------------------------------------------------- */

/* A module type whose copy handler serves the runtime's reset call (a
 * copy without a source, 0x1000 in bits 12-16 of the type word). */
static int resettable(vcgen *g, int t)
{
    const vms_type *mt = module_type(g, vc_isuser(t) ? vc_typetab_slot(g, t) : nullptr);
    return mt && mt->has_copy;
}

static int is_reset(vcgen *g, const char *name)
{
    return strcmp(name, "reset") == 0 && !vc_lookup(g, name);
}

int vc_objtypeofcore(vcgen *g, const char *name, const vf_node *call)
{
    (void)call;
    return is_reset(g, name) ? VT_ERR : VT_NONE; /* a procedure: no value */
}

int vc_objcore(vcgen *g, const char *name, const vf_node *call, int *handled)
{
    *handled = is_reset(g, name);
    if (!*handled)
        return VT_NONE;
    const vf_node *x = call->kind == N_CALL && call->nkids == 2 ? call->kids[1] : nullptr;
    if (!x) {
        vc_error(g, call, VC_E_NARGS, name);
        return VT_ERR;
    }
    int t = vc_typeof(g, x);
    if (t == VT_ERR) {
        vc_expr(g, x);
        return VT_ERR;
    }
    if (!resettable(g, t)) {
        vc_error(g, x, VC_E_UNSUPPORTED, "`reset' of a value of this type");
        return VT_ERR;
    }
    int mark = vc_slotmark(g);
    objhold h;
    hold(g, x, &h);
    vc_opimm(g, VLOP_PUSHR, 0); /* no source */
    push(g, &h);
    vc_opimm(g, VLOP_PUSHI, typenum(t) | 0x1000);
    builtin(g, 126);
    release(g, &h, t);
    vc_slotrelease(g, mark);
    return VT_NONE;
}

/* ---- Module types ------------------------------------------------------------------ */

int vc_objmodtype(vcgen *g, int mod, const std::string &tname)
{
    std::string owner;
    if (mod < 0 || mod >= (int)g->mods.size() ||
        vms_type_module(&g->mods[(size_t)mod]->m, tname.c_str(), &owner) != 0)
        return VT_ERR;
    int k = vc_modimport(g, owner); /* the owner of an imported type is used too */
    if (k < 0)
        return VT_ERR;
    const vms_type *t = vms_find_type(&g->mods[(size_t)k]->m, tname.c_str());
    return t ? vc_typetab_module(g, k, t->code) : VT_ERR;
}

/* A module type, or a record holding module objects (also in records of
 * its fields): a value that owns what the module made. */
static int holds_module_objects(vcgen *g, int t, int depth)
{
    const vctypeslot *s = vc_typetab_slot(g, t);
    if (!s || depth > 64)
        return 0;
    if (s->kind == TS_MODULE)
        return 1;
    if (s->kind != TS_RECORD)
        return 0;
    for (const vcfield &f : s->fields)
        if (vc_isuser(f.type) && holds_module_objects(g, f.type, depth + 1))
            return 1;
    return 0;
}

void vc_objepilogue(vcgen *g)
{
    for (auto &e : g->entries) {
        const vcsym *s = e.first;
        if (!s || s->kind != SK_GLOBAL)
            continue;
        int arr = vc_isarr(s->type);
        if (!holds_module_objects(g, arr ? vc_elemtype(s->type) : s->type, 0))
            continue;
        vc_opref(g, VLOP_PUSHGR, s->gref);
        if (arr)
            builtin(g, 15);
        else
            vc_objrelease_top(g, s->type);
        vc_opimm(g, VLOP_PUSHI, 0);
        vc_opref(g, VLOP_POPGR, s->gref);
    }
}

/* ---- New objects as arguments of module functions ------------------------------------ */

int vc_objargs(vcgen *g, const vf_node *const *args, const int *want, int n, int firstontop,
               std::vector<std::pair<int, int>> *held)
{
    int any = 0;
    for (int k = 0; k < n; k++)
        any |= vc_objisnew(g, args[k]);
    if (!any)
        return 0;
    /* evaluated from left to right into slots, then pushed in the order
     * the callee takes them */
    std::vector<int> slots((size_t)n);
    for (int k = 0; k < n; k++) {
        slots[(size_t)k] = vc_newslot(g, args[k]);
        int isnew = vc_objisnew(g, args[k]);
        vc_exprto(g, args[k], want[k]);
        vc_popslot(g, want[k], slots[(size_t)k]);
        if (isnew)
            held->push_back({slots[(size_t)k], want[k]});
    }
    for (int j = 0; j < n; j++) {
        int k = firstontop ? n - 1 - j : j;
        vc_pushslot(g, want[k], slots[(size_t)k]);
    }
    return 1;
}

void vc_objargs_release(vcgen *g, const std::vector<std::pair<int, int>> &held)
{
    for (const auto &h : held) {
        vc_op(g, VLOP_PUSHLR, h.first);
        vc_objrelease_top(g, h.second);
    }
}

/* ---- Results of the model's functions ------------------------------------------------ */

int vc_resulttype(vcgen *g, const vf_node *t)
{
    t = vc_resolvetype(g, t);
    int isrange;
    int c = vc_decltype(t, &isrange);
    if (vc_iscoll(c))
        return vc_typetab_collof(g, c, 0) > 0 ? c : VT_ERR;
    if (c)
        return c; /* a basic type named otherwise */
    return vc_usertype(g, t);
}

uint32_t vc_resultcode(vcgen *g, int rtype)
{
    if (vc_iscoll(rtype))
        return (uint32_t)vc_typetab_collof(g, rtype, 0);
    return (uint32_t)rtype;
}

void vc_resultmake(vcgen *g, const vcsym *r)
{
    if (vc_iscoll(r->type)) {
        vc_collcreate(g, r, 0);
    } else if (vc_isuser(r->type)) {
        vc_opimm(g, VLOP_PUSHI, 0);
        vc_op(g, VLOP_POPLR, r->slot);
        vc_op(g, VLOP_LOCADDR, r->slot);
        vc_opimm(g, VLOP_PUSHI, typenum(r->type));
        builtin(g, 124);
    }
}

void vc_dropresult(vcgen *g, const vf_node *call, int type)
{
    if (vc_isuser(type) && vc_objisnew(g, call))
        vc_objrelease_top(g, type);
    else if (vc_iscoll(type))
        vc_collrelease_top(g, type); /* set and list values are owned */
    else
        vc_op(g, VLOP_POP);
}
