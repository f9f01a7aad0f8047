/*
 * Modules of `uses': each is loaded through the module reader (modsig) for
 * its constants (inlined), functions and procedures (chosen by signature,
 * called through opcode 28 with the first argument on top) and control
 * parameters (read and set through the module's getter and setter, codes
 * 0 and 1). The codes a model uses make the module's binding table, bound
 * by built-in 0 at the start of the main program; "!reqlib" and "!libver"
 * name each module with the version the model needs.
 */
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

static vcmod *find_mod(vcgen *g, const std::string &name)
{
    for (vcmod *m : g->mods)
        if (m->m.name == name)
            return m;
    return nullptr;
}

/* The modules a used module requires (its service 6) are used too, so
 * that the types it imports from them are known and the runtime opens
 * them with the model; the model may still name them in `uses' itself. */
static void vc_uses_needs(vcgen *g, const vf_node *at, vcmod *user)
{
    for (const std::string &need : std::vector<std::string>(user->m.needs)) {
        if (need.empty() || find_mod(g, need))
            continue;
        vcmod *m = new vcmod();
        std::string err;
        int rc = vms_load(need.c_str(), &m->m, &err);
        if (rc != VMS_OK) {
            if (rc == VMS_ENOTFOUND)
                vc_error(g, at, VC_E_UNKNOWN_MODULE, need.c_str());
            else
                vc_error(g, at, VC_E_MODULE_LOAD, need.c_str(), err.c_str());
            vms_unload(&m->m);
            delete m;
            continue;
        }
        m->implicit = true;
        g->mods.push_back(m);
        vc_uses_needs(g, at, m);
    }
}

int vc_modimport(vcgen *g, const std::string &owner)
{
    for (size_t k = 0; k < g->mods.size(); k++)
        if (g->mods[k]->m.name == owner)
            return (int)k;
    bool imported = false;
    for (const vcmod *m : g->mods)
        for (const std::string &imp : m->m.type_imports)
            imported = imported || imp.compare(0, owner.size() + 1, owner + ".") == 0;
    if (!imported)
        return -1;
    vcmod *m = new vcmod();
    std::string err;
    if (vms_load(owner.c_str(), &m->m, &err) != VMS_OK) {
        vms_unload(&m->m);
        delete m;
        return -1;
    }
    m->implicit = true;
    g->mods.push_back(m);
    int index = (int)g->mods.size() - 1;
    vc_uses_needs(g, nullptr, m);
    return index;
}

void vc_uses(vcgen *g, const vf_node *u)
{
    for (int k = 0; k < u->nkids; k++) {
        const vf_node *n = u->kids[k];
        if (!n)
            continue;
        if (vcmod *known = find_mod(g, n->text)) {
            if (known->implicit)
                known->implicit = false; /* required by a module used before */
            else
                vc_error(g, n, VC_E_MODULE_TWICE, n->text);
            continue;
        }
        vcmod *m = new vcmod();
        std::string err;
        int rc = vms_load(n->text, &m->m, &err);
        if (rc != VMS_OK) {
            if (rc == VMS_ENOTFOUND)
                vc_error(g, n, VC_E_UNKNOWN_MODULE, n->text);
            else
                vc_error(g, n, VC_E_MODULE_LOAD, n->text, err.c_str());
            vms_unload(&m->m);
            delete m;
            continue;
        }
        g->mods.push_back(m);
        vc_uses_needs(g, n, m);
    }
}

int vc_modconst(vcgen *g, const char *name, vcconst *out)
{
    if (vc_ioconst(name, out) || vc_linconst(name, out))
        return 1;
    for (vcmod *m : g->mods) {
        const vms_const *c = vms_find_const(&m->m, name);
        if (!c)
            continue;
        out->type = c->type;
        out->i = c->ival;
        out->r = c->rval;
        out->s = c->sval;
        return 1;
    }
    return 0;
}

int vc_modhas(vcgen *g, const char *name)
{
    for (vcmod *m : g->mods)
        if (!vms_find_functions(&m->m, name).empty())
            return 1;
    return 0;
}

/* ---- Calls --------------------------------------------------------------------- */

static int slot_of(vcmod *m, int code)
{
    for (size_t k = 0; k < m->codes.size(); k++)
        if (m->codes[k] == code)
            return (int)k;
    m->codes.push_back(code);
    return (int)m->codes.size() - 1;
}

static void emit_modfct(vcgen *g, int mod, int code)
{
    int slot = slot_of(g->mods[mod], code);
    vcins i;
    i.kind = IK_MODFCT;
    i.word = vlop_word(VLOP_MODFCT, 0, 0);
    i.opnd = ((uint32_t)mod << 16) | (uint32_t)slot;
    i.real = 0;
    g->funcs[g->cur].code.push_back(i);
}

void vc_modfct(vcgen *g, int mod, int code)
{
    emit_modfct(g, mod, code);
}

static int nargs_of(const vf_node *call)
{
    return call->kind == N_CALL ? call->nkids - 1 : 0;
}

static const vf_node *arg_of(const vf_node *call, int k)
{
    return call->kind == N_CALL ? call->kids[k + 1] : nullptr;
}

static const char *name_of(const vf_node *call)
{
    return call->kind == N_IDENT ? call->text : call->kids[0]->text;
}

struct modpick {
    int rc;       /* VMS_MATCH_* */
    int mod;
    vms_choice choice;
};

/* The kind of a value of compiler type t as the signatures name it. */
static void kind_of(int t, int *kind, std::string *tname)
{
    *kind = t;
    if (vc_isuser(t) && vc_usertypename(t)) {
        *kind = VMS_EXTN; /* a module-type object */
        *tname = vc_usertypename(t);
    }
}

/* A call argument as the module reader matches it: sets and lists with
 * their element kind (none for an empty literal), arrays with the element
 * kind of each index set of the named array. */
static vms_arg arg_kind(vcgen *g, const vf_node *call, int k, int t)
{
    vms_arg a;
    if (vc_iscoll(t) || vc_isarr(t)) {
        a.kind = vc_isarr(t) ? VMS_ARRAY : vc_isset(t) ? VMS_SET : VMS_LIST;
        kind_of(vc_elemtype(t), &a.elem, &a.elem_tname);
        const vcsym *s = vc_isarr(t) ? vc_modarrsym(g, arg_of(call, k)) : nullptr;
        if (s)
            a.index = s->dims;
        return a;
    }
    kind_of(t, &a.kind, &a.tname);
    return a;
}

static modpick pick(vcgen *g, const vf_node *call, const std::vector<int> &types)
{
    std::vector<vms_arg> args(types.size());
    for (size_t k = 0; k < types.size(); k++)
        args[k] = arg_kind(g, call, (int)k, types[k]);
    modpick p;
    p.rc = VMS_MATCH_NONAME;
    p.mod = -1;
    for (size_t k = 0; k < g->mods.size(); k++) {
        vms_choice c;
        int rc = vms_choose(&g->mods[k]->m, name_of(call), args.data(), (int)args.size(), &c);
        if (rc == VMS_MATCH_NONAME)
            continue;
        if (p.rc == VMS_MATCH_NONAME || rc == VMS_MATCH_OK) {
            p.rc = rc;
            p.mod = (int)k;
            p.choice = c;
        }
        if (rc == VMS_MATCH_OK)
            break;
    }
    return p;
}

static int result_of(vcgen *g, int mod, const vms_function &f)
{
    if (f.result == VMS_EXTN)
        return vc_objmodtype(g, mod, f.sig.result_tname); /* a new object */
    /* a decision variable or constraint result is borrowed from the
     * module (it holds the object): no count taken, none released */
    if (f.result == VMS_MPVAR || f.result == VMS_LINCTR)
        return f.result;
    return f.result >= VMS_NONE && f.result <= VMS_BOOL ? f.result : VT_ERR;
}

static std::vector<int> types_of(vcgen *g, const vf_node *call)
{
    std::vector<int> t;
    for (int k = 0; k < nargs_of(call); k++)
        t.push_back(vc_typeof(g, arg_of(call, k)));
    return t;
}

int vc_modtypeof(vcgen *g, const vf_node *call)
{
    std::vector<int> types = types_of(g, call);
    for (int t : types)
        if (t == VT_ERR)
            return VT_ERR;
    modpick p = pick(g, call, types);
    if (p.rc != VMS_MATCH_OK)
        return VT_ERR;
    int r = result_of(g, p.mod, g->mods[p.mod]->m.functions[p.choice.index]);
    return r == VT_NONE ? VT_ERR : r;
}

int vc_modaccepts(vcgen *g, const vf_node *call)
{
    if ((call->kind != N_CALL && call->kind != N_IDENT) || !name_of(call) ||
        !vc_modhas(g, name_of(call)))
        return 0;
    std::vector<int> types = types_of(g, call);
    for (int t : types)
        if (t == VT_ERR)
            return 0;
    return pick(g, call, types).rc == VMS_MATCH_OK;
}

int vc_modnumbersonly(vcgen *g, const vf_node *call)
{
    std::vector<int> types = types_of(g, call);
    if (types.empty())
        return 0;
    for (int t : types)
        if (t != VT_INT && t != VT_REAL)
            return 0;
    modpick p = pick(g, call, types);
    if (p.rc != VMS_MATCH_OK)
        return 0;
    for (int c : p.choice.conv)
        if (c == VMS_CV_TOCTR)
            return 1;
    return 0;
}

static std::string one_line(std::string s)
{
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    for (size_t k; (k = s.find('\n')) != std::string::npos;)
        s.replace(k, 1, "; ");
    return s;
}

/* An argument's type as the candidates show theirs: a named array with
 * the element types of its index sets ("array (mpvar) of real"). */
static std::string arg_text(vcgen *g, const vf_node *call, int k, int t)
{
    const vcsym *s = vc_isarr(t) ? vc_modarrsym(g, arg_of(call, k)) : nullptr;
    if (!s || s->dims.empty())
        return vc_typename(t);
    std::string ix;
    for (int d : s->dims)
        ix += std::string(ix.empty() ? "" : ",") + vc_typename(d);
    return "array (" + ix + ") of " + vc_typename(vc_elemtype(t));
}

static void pick_error(vcgen *g, const vf_node *call, const modpick &p,
                       const std::vector<int> &types)
{
    const char *name = name_of(call);
    if (p.rc == VMS_MATCH_AMBIGUOUS) {
        std::string tied;
        for (int i : p.choice.tied)
            tied += (tied.empty() ? "" : "; ") +
                    vms_render_function(g->mods[p.mod]->m.functions[i]);
        vc_error(g, call, VC_E_AMBIGUOUS, name, tied.c_str());
        return;
    }
    std::string given, cands;
    for (size_t k = 0; k < types.size(); k++)
        given += std::string(k ? ", " : "") + arg_text(g, call, (int)k, types[k]);
    for (vcmod *m : g->mods) {
        std::string c = one_line(vms_render_candidates(&m->m, name));
        if (!c.empty())
            cands += (cands.empty() ? "" : "; ") + c;
    }
    vc_error(g, call, VC_E_NO_OVERLOAD, name, given.c_str(), cands.c_str());
}

/* A set, list or array variable of the model: the list takes a reference
 * to it, which the variable outlives. */
static bool named_container(vcgen *g, const vf_node *e)
{
    if (!e || e->kind != N_IDENT)
        return false;
    const vcsym *s = vc_lookup(g, e->text);
    return s && (s->kind == SK_GLOBAL || s->kind == SK_LOCAL) &&
           (vc_isarr(s->type) || vc_iscoll(s->type));
}

/* Arguments taken by a trailing '*': an untyped list of the values, each
 * with its type word (built-in 129 with (type, value) pairs under the
 * table, count and list type), kept in a slot, passed as the last
 * parameter and released after the call. The values are evaluated from
 * the last to the first. Basic values, objects named by the model and
 * its set, list and array variables only: a new object would have no
 * owner. */
static int variadic_list(vcgen *g, const vf_node *call, const std::vector<const vf_node *> &extra,
                         int *slot)
{
    for (int j = (int)extra.size() - 1; j >= 0; j--) {
        const vf_node *e = extra[(size_t)j];
        int t = vc_typeof(g, e);
        if (vc_isarr(t) || vc_iscoll(t)) {
            if (!named_container(g, e)) {
                vc_error(g, e, VC_E_UNSUPPORTED, "Arguments of this type for '...'");
                return 1;
            }
            vc_pushsym(g, vc_lookup(g, e->text));
            vc_opimm(g, VLOP_PUSHI, t);
            continue;
        }
        if (!((t >= VT_INT && t <= VT_BOOL) || (vc_isuser(t) && !vc_objisnew(g, e)))) {
            vc_error(g, e, VC_E_UNSUPPORTED, "Arguments of this type for '...'");
            return 1;
        }
        vc_exprto(g, e, t);
        vc_opimm(g, VLOP_PUSHI, t);
    }
    vc_opimm(g, VLOP_PUSHI, 0);
    vc_opimm(g, VLOP_PUSHI, (int32_t)extra.size());
    vc_opimm(g, VLOP_PUSHI, 0);
    vc_op(g, VLOP_BUILTIN, 129);
    *slot = vc_newslot(g, call);
    vc_popslot(g, VT_LISTOF(VT_INT), *slot);
    return 0;
}

/* The list under the nfixed arguments already pushed. */
static void variadic_pass(vcgen *g, int slot, int nfixed)
{
    if (slot < 0)
        return;
    vc_pushslot(g, VT_LISTOF(VT_INT), slot);
    if (nfixed > 0)
        vc_op(g, VLOP_MOVEDOWN, nfixed + 1);
}

static void variadic_release(vcgen *g, int slot)
{
    if (slot < 0)
        return;
    vc_pushslot(g, VT_LISTOF(VT_INT), slot);
    vc_op(g, VLOP_BUILTIN, 131);
}

int vc_modcall(vcgen *g, const vf_node *call, int asstmt)
{
    std::vector<int> types = types_of(g, call);
    for (int k = 0; k < nargs_of(call); k++)
        if (types[k] == VT_ERR) {
            vc_expr(g, arg_of(call, k));
            return VT_ERR;
        }
    modpick p = pick(g, call, types);
    if (p.rc != VMS_MATCH_OK) {
        pick_error(g, call, p, types);
        return VT_ERR;
    }
    const vms_function &f = g->mods[p.mod]->m.functions[p.choice.index];
    int r = result_of(g, p.mod, f);
    if (r == VT_ERR) {
        vc_error(g, call, VC_E_MODULE_TYPE, f.sig.result_tname.c_str());
        return VT_ERR;
    }
    if (r == VT_NONE && !asstmt) {
        vc_error(g, call, VC_E_NOT_FUNCTION, name_of(call));
        return VT_ERR;
    }
    std::vector<const vf_node *> args, extra;
    std::vector<int> want, toctr;
    int temps = 0;
    int nfixed = (int)f.sig.params.size();
    if (nfixed > 0 && f.sig.params.back().kind == VMS_VARIADIC)
        nfixed--;
    else
        nfixed = nargs_of(call);
    for (int k = 0; k < nargs_of(call); k++) {
        if (k >= nfixed) {
            extra.push_back(arg_of(call, k));
            continue;
        }
        args.push_back(arg_of(call, k));
        int cv = k < (int)p.choice.conv.size() ? p.choice.conv[k] : VMS_CV_NONE;
        const vms_item *param = k < (int)f.sig.params.size() ? &f.sig.params[k] : nullptr;
        /* A value taken by a variadic parameter needs what later steps
         * build; containers of any type are passed as any other. */
        if (cv == VMS_CV_ANY && (!param || param->kind == VMS_VARIADIC)) {
            vc_error(g, args.back(), VC_E_UNSUPPORTED, "Arguments of any type");
            return VT_ERR;
        }
        want.push_back(cv == VMS_CV_INT2REAL ? VT_REAL
                       : cv == VMS_CV_TOCTR  ? VT_LINCTR
                                             : vc_modargwant(param, types[k]));
        if (vc_isarr(want.back()) && !vc_modarrsym(g, args.back())) {
            vc_error(g, args.back(), VC_E_UNSUPPORTED, "Array arguments other than named arrays");
            return VT_ERR;
        }
        toctr.push_back(cv == VMS_CV_TOCTR);
        temps += vc_linneedsctr(g, args.back(), want.back(), toctr.back()) ||
                 vc_modcontainer(want.back());
    }
    int variadic = nfixed < (int)f.sig.params.size();
    int mark = vc_slotmark(g);
    int listslot = -1;
    if (variadic && variadic_list(g, call, extra, &listslot) != 0) {
        vc_slotrelease(g, mark);
        return VT_ERR;
    }
    if (!temps) {
        /* new objects passed are released after the call */
        std::vector<std::pair<int, int>> held;
        if (!vc_objargs(g, args.data(), want.data(), (int)args.size(), 1, &held))
            vc_args_firstontop(g, args.data(), want.data(), (int)args.size());
        variadic_pass(g, listslot, (int)args.size());
        emit_modfct(g, p.mod, f.code);
        variadic_release(g, listslot);
        vc_objargs_release(g, held);
        vc_slotrelease(g, mark);
        return r;
    }
    /* constraints and sets or lists made for the call are released after it */
    std::vector<int> slots;
    vc_linargs(g, args.data(), want.data(), toctr.data(), (int)args.size(), &slots);
    variadic_pass(g, listslot, (int)args.size());
    emit_modfct(g, p.mod, f.code);
    variadic_release(g, listslot);
    vc_lintemps_release(g, slots);
    vc_slotrelease(g, mark);
    return r;
}

/* ---- Control parameters ------------------------------------------------------------- */

int vc_modparam(vcgen *g, const char *name, int *number, int *type, int *mod)
{
    for (size_t k = 0; k < g->mods.size(); k++) {
        vms_param p;
        const vms_module *m = &g->mods[k]->m;
        if (vms_find_param(m, name, &p) != 0)
            continue;
        int access = 0;
        if ((p.access & VMS_PAR_READ) && m->has_getpar)
            access |= 0x1000;
        if ((p.access & VMS_PAR_WRITE) && m->has_setpar)
            access |= 0x2000;
        *number = p.number;
        *type = p.type | access;
        *mod = (int)k;
        return 1;
    }
    return 0;
}

void vc_modgetpar(vcgen *g, int mod, int number)
{
    vc_opimm(g, VLOP_PUSHI, number);
    emit_modfct(g, mod, 0);
    g->mods[mod]->readpars.push_back(number);
}

void vc_modsetpar(vcgen *g, int mod, int number)
{
    vc_opimm(g, VLOP_PUSHI, number);
    emit_modfct(g, mod, 1);
    g->mods[mod]->setpars.push_back(number);
}

/* ---- Binding and requirements ----------------------------------------------------------- */

static void binding(vcgen *g, vcmod *m, std::vector<vcins> *pro)
{
    int n = (int)m->codes.size();
    std::vector<uint32_t> codes(m->codes.begin(), m->codes.end());
    m->pairs = bimw_global(g->w, 8 * (n > 0 ? n : 1), 4); /* a reference needs room */
    uint32_t table = bimw_datawords(g->w, codes.data(), n);
    uint32_t name = bimw_text(g->w, m->m.name.c_str());
    pro->push_back({IK_IMM, vlop_word(VLOP_PUSHI, 0, 0), (uint32_t)n, 0});
    pro->push_back({IK_REF, vlop_word(VLOP_PUSHR, 0, 0), m->pairs, 0});
    pro->push_back({IK_REF, vlop_word(VLOP_PUSHR, 0, 0), name, 0});
    pro->push_back({IK_REF, vlop_word(VLOP_PUSHR, 0, 0), table, 0});
    pro->push_back({IK_OP, vlop_word(VLOP_BUILTIN, 0, 0), 0, 0});
}

void vc_modfinish(vcgen *g)
{
    if (g->mods.empty())
        return;
    std::vector<vcins> pro;
    std::vector<const char *> names;
    std::vector<uint32_t> versions;
    for (vcmod *m : g->mods) {
        /* every module is bound, also one whose functions the model never
         * calls: its per-model context carries its problem extension and
         * the control parameters the run's parameters set */
        binding(g, m, &pro);
        std::vector<int> fcodes;
        for (int c : m->codes)
            if (c > 1)
                fcodes.push_back(c);
        names.push_back(m->m.name.c_str());
        versions.push_back((uint32_t)vms_required_version(
            &m->m, fcodes.data(), (int)fcodes.size(), m->readpars.data(), (int)m->readpars.size(),
            m->setpars.data(), (int)m->setpars.size()));
    }
    std::vector<vcins> &main = g->funcs[0].code;
    main.insert(main.begin() + 1, pro.begin(), pro.end());
    bimw_requirements(g->w, names.data(), versions.data(), (int)names.size());
}

void vc_modrelease(vcgen *g)
{
    for (vcmod *m : g->mods) {
        vms_unload(&m->m);
        delete m;
    }
    g->mods.clear();
}
