/*
 * Records and named types. `T = record ... end-record' takes a slot of the
 * type table with its fields (basic types, decision variables and
 * constraints, other records, module types, sets and lists of basic types:
 * a set or list field names a set or list type of its own, because the
 * runtime's layout reads only the type code of a field). `T = <type>'
 * names another type. The named types of the model's declarations blocks
 * are registered before the subroutine headers, so that parameters may be
 * of those types; their messages wait until the walk reaches them.
 *
 * A record variable holds a reference to its record, made where it is
 * declared (built-in 124); a field is read or written through the field
 * instructions, whose operand names the record type and the field's
 * declaration index (the loader puts the field's slot in its place).
 */
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

/* The compile whose types name the codes in messages and signatures. */
static thread_local vcgen *t_current;

static const vf_node *kid(const vf_node *n, int k)
{
    return n && k < n->nkids ? n->kids[k] : nullptr;
}

const char *vc_usertypename(int t)
{
    vctypeslot *s = t_current ? vc_typetab_slot(t_current, t) : nullptr;
    if (!s)
        return nullptr;
    return s->name.empty() || s->name[0] == '=' ? "record" : s->name.c_str();
}

/* A message now (hdr null) or when the walk reaches hdr. */
static void report(vcgen *g, const vf_node *hdr, const vf_node *at, int id, const char *arg)
{
    if (hdr)
        g->later[hdr].push_back({at, id, arg ? arg : ""});
    else
        vc_error(g, at, id, arg);
}

/* ---- Type nodes --------------------------------------------------------------- */

const vf_node *vc_resolvetype(vcgen *g, const vf_node *t)
{
    for (int n = 0; t && t->kind == N_TNAMED && n < 64; n++) {
        auto it = g->typenames.find(t->text);
        if (it == g->typenames.end() || it->second == t)
            return t;
        t = it->second;
    }
    return t;
}

static int record_code(vcgen *g, const vf_node *rec)
{
    for (size_t k = 0; k < g->types.size(); k++)
        if (g->types[k].kind == TS_RECORD && g->types[k].node == rec)
            return BIMT_FIRSTUSER + (int)k;
    return VT_NONE;
}

/* A type of a used module, or of the module a used module imports it
 * from (that module is then used too). */
static int module_type(vcgen *g, const char *name)
{
    for (size_t m = 0; m < g->mods.size(); m++) {
        const vms_type *t = vms_find_type(&g->mods[m]->m, name);
        if (t && !t->problem_ext)
            return vc_typetab_module(g, (int)m, t->code);
    }
    for (size_t m = 0; m < g->mods.size(); m++) {
        std::string owner;
        if (vms_type_module(&g->mods[m]->m, name, &owner) != 0 || owner == g->mods[m]->m.name)
            continue;
        int k = vc_modimport(g, owner);
        const vms_type *t = k >= 0 ? vms_find_type(&g->mods[(size_t)k]->m, name) : nullptr;
        if (t && !t->problem_ext)
            return vc_typetab_module(g, k, t->code);
    }
    return VT_NONE;
}

static int define_record(vcgen *g, const vf_node *hdr, const std::string &name,
                         const vf_node *rec);

int vc_usertype(vcgen *g, const vf_node *t)
{
    t = vc_resolvetype(g, t);
    if (!t)
        return VT_NONE;
    if (t->kind == N_TRECORD) {
        int code = record_code(g, t);
        return code ? code : define_record(g, nullptr, "", t);
    }
    if (t->kind == N_TNAMED && strcmp(t->text, "mpproblem") == 0)
        return vc_pbtype(g);
    if (t->kind == N_TNAMED)
        return module_type(g, t->text);
    return VT_NONE;
}

/* ---- Record types ----------------------------------------------------------------- */

/* An array field names an array type of its own: its element code, the
 * number of index sets and (once the walk reaches the definition) the
 * global cells holding them. */
static int array_field(vcgen *g, const vf_node *hdr, const vf_node *t, int *ft, uint32_t *word)
{
    const vf_node *idx = kid(t, 0), *et = vc_resolvetype(g, kid(t, 1));
    int e = vc_basictype(et);
    if (!e && et && et->kind == N_TBASIC &&
        (!strcmp(et->text, "mpvar") || !strcmp(et->text, "linctr")))
        e = !strcmp(et->text, "mpvar") ? VT_MPVAR : VT_LINCTR;
    if (!e)
        e = et ? vc_usertype(g, et) : VT_NONE;
    if (e <= 0 || !idx || idx->nkids < 1 || idx->nkids > 0xFFF) {
        if (e != VT_ERR)
            report(g, hdr, t, VC_E_UNSUPPORTED, "Arrays of this type in records");
        return 0;
    }
    int code = vc_typetab_new(g, TS_ARRAY, "");
    vctypeslot *s = vc_typetab_slot(g, code);
    if (!s)
        return 0;
    s->d = BIMK_ARRAY | (uint32_t)e | (uint32_t)idx->nkids << 20;
    s->node = t;
    *ft = VT_ARRAYOF(e);
    *word = (uint32_t)code;
    return 1;
}

/* The compiler type and type word of a field; 0 after a message. */
static int field_type(vcgen *g, const vf_node *hdr, const vf_node *type, int *ft, uint32_t *word)
{
    const vf_node *t = vc_resolvetype(g, type);
    int isrange;
    int b = vc_decltype(t, &isrange);
    if (b && !vc_iscoll(b)) {
        *ft = b;
        *word = (uint32_t)b;
        return 1;
    }
    if (b) {
        *ft = b;
        int code = vc_typetab_collof(g, b, isrange);
        *word = (uint32_t)code;
        return code > 0;
    }
    if (t && t->kind == N_TBASIC && (!strcmp(t->text, "mpvar") || !strcmp(t->text, "linctr"))) {
        *ft = !strcmp(t->text, "mpvar") ? VT_MPVAR : VT_LINCTR;
        *word = (uint32_t)*ft;
        return 1;
    }
    if (t && t->kind == N_TARRAY)
        return array_field(g, hdr, t, ft, word);
    int u = t ? vc_usertype(g, t) : VT_NONE;
    if (u > 0) {
        *ft = u;
        *word = (uint32_t)u;
        return 1;
    }
    if (u == VT_ERR)
        return 0;
    if (t && t->kind == N_TNAMED)
        report(g, hdr, t, VC_E_UNKNOWN_IDENT, t->text);
    else
        report(g, hdr, type, VC_E_UNSUPPORTED, "Record fields of this type");
    return 0;
}

/* ---- Index sets of array fields ------------------------------------------------ */

/* A set known when the model is compiled: a constant set or a range with
 * constant bounds. */
static int constant_set(vcgen *g, const vf_node *e)
{
    if (e->kind == N_IDENT) {
        const vcsym *s = vc_lookup(g, e->text);
        return s && s->readonly && !s->isparam && vc_isset(s->type);
    }
    vcconst a, b;
    return e->kind == N_BINOP && !strcmp(e->text, "..") && e->nkids == 2 &&
           vc_fold(g, e->kids[0], &a) && vc_fold(g, e->kids[1], &b);
}

/* The global cell holding index set e: a global set variable's own cell,
 * else a cell of the type that takes the set computed here. 0 after a
 * message. */
static uint32_t index_cell(vcgen *g, const vf_node *e, int *elem)
{
    int t = e->kind == N_NAMEDIDX ? VT_ERR : vc_typeof(g, e);
    if (t == VT_ERR || !vc_isset(t)) {
        if (e->kind == N_NAMEDIDX)
            vc_error(g, e, VC_E_UNSUPPORTED, "Named index sets");
        else if (vc_istypenode(e)) /* one set would serve every record of the type */
            vc_error(g, e, VC_E_UNSUPPORTED, "Index sets given by a type in record fields");
        else if (t == VT_ERR)
            vc_expr(g, e);
        else
            vc_error(g, e, VC_E_VALUE_TYPE, "set");
        return 0;
    }
    *elem = vc_elemtype(t) ? vc_elemtype(t) : VT_INT;
    const vcsym *s = e->kind == N_IDENT ? vc_lookup(g, e->text) : nullptr;
    if (s && s->kind == SK_GLOBAL)
        return s->gref;
    uint32_t cell = bimw_global(g->w, 4, 4);
    vc_collvalue(g, e, VT_SETOF(*elem), CM_OWN);
    vc_opref(g, VLOP_POPGR, cell);
    return cell;
}

/* Where the walk reaches a record type: the index sets of its array
 * fields are made (records of the type made before have none). */
static void resolve_arrays(vcgen *g, int code)
{
    vctypeslot *rs = vc_typetab_slot(g, code);
    for (size_t k = 0; rs && k < rs->fields.size(); k++) {
        vcfield &f = rs->fields[k];
        vctypeslot *as = vc_typetab_slot(g, (int)f.word);
        if (!f.src || !as || as->kind != TS_ARRAY || !as->refs.empty())
            continue;
        const vf_node *idx = kid(f.src, 0);
        std::vector<uint32_t> cells;
        std::vector<int> dims;
        int dense = !(f.src->flags & VF_DYNAMIC), ok = 1;
        for (int j = 0; j < idx->nkids && ok; j++) {
            int elem = VT_INT;
            const vf_node *e = idx->kids[j];
            uint32_t cell = e ? index_cell(g, e, &elem) : 0;
            ok = cell != 0;
            dense &= ok && constant_set(g, e);
            cells.insert(cells.begin(), cell); /* last dimension first */
            dims.push_back(elem);
        }
        as = vc_typetab_slot(g, (int)f.word); /* the table may have grown */
        rs = vc_typetab_slot(g, code);
        if (!ok)
            continue;
        as->refs = cells;
        if (!dense)
            as->d |= 0x20000u; /* a level tree */
        for (vcfield &same : rs->fields)
            if (same.word == rs->fields[k].word)
                same.dims = dims;
    }
}

static int define_record(vcgen *g, const vf_node *hdr, const std::string &name,
                         const vf_node *rec)
{
    std::vector<vcfield> fields;
    int ok = 1;
    for (int k = 0; k < rec->nkids; k++) {
        const vf_node *v = rec->kids[k], *names = kid(v, 0), *type = kid(v, 1);
        if (!v || v->kind != N_VAR || !names || !type)
            continue;
        int ft;
        uint32_t word;
        if (!field_type(g, hdr, type, &ft, &word)) {
            ok = 0;
            continue;
        }
        for (int j = 0; j < names->nkids; j++) {
            const vf_node *n = names->kids[j];
            if (!n)
                continue;
            int twice = 0;
            for (const vcfield &f : fields)
                twice |= f.name == n->text;
            if (twice) {
                report(g, hdr, n, VC_E_REDECLARED, n->text);
                ok = 0;
                continue;
            }
            vcfield f;
            f.name = n->text;
            f.type = ft;
            f.word = word;
            if (vc_isarr(ft))
                f.src = vc_resolvetype(g, type);
            fields.push_back(f);
        }
    }
    if (!ok)
        return VT_ERR;
    int code = vc_typetab_new(g, TS_RECORD, name.empty() ? "=record" : name);
    vctypeslot *s = vc_typetab_slot(g, code);
    if (!s)
        return VT_ERR;
    s->node = rec;
    s->fields = fields;
    if (!hdr)
        resolve_arrays(g, code);
    return code;
}

/* A named type: a record type, or another name of a type. */
static void define_named(vcgen *g, const vf_node *hdr, const vf_node *n)
{
    const vf_node *type = kid(n, 0);
    if (!type || !n->text[0])
        return;
    if (g->typenames.count(n->text) || vc_lookup(g, n->text)) {
        report(g, hdr, n, VC_E_REDECLARED, n->text);
        return;
    }
    if (type->kind == N_TRECORD && define_record(g, hdr, n->text, type) == VT_ERR) {
        /* known from now on, so that its uses give no further message */
        g->typenames[n->text] = type;
        return;
    }
    g->typenames[n->text] = type;
}

void vc_typedecls(vcgen *g, const vf_node *model)
{
    t_current = g;
    for (int k = 0; model && k < model->nkids; k++) {
        const vf_node *d = model->kids[k];
        if (d && d->kind == N_USES)
            vc_uses(g, d); /* module types may name fields and parameters */
        if (!d || d->kind != N_DECLS)
            continue;
        for (int j = 0; j < d->nkids; j++)
            if (d->kids[j] && d->kids[j]->kind == N_TYPEDEF)
                define_named(g, d->kids[j], d->kids[j]);
    }
}

void vc_typedecls_end(vcgen *g)
{
    if (t_current == g)
        t_current = nullptr;
}

void vc_typedef(vcgen *g, const vf_node *n, int local)
{
    (void)local;
    auto msgs = g->later.find(n);
    if (msgs != g->later.end()) {
        for (const vcgen::deferred &m : msgs->second)
            vc_error(g, m.at, m.id, m.arg.c_str());
        g->later.erase(msgs);
        return;
    }
    auto it = g->typenames.find(n->text);
    if (it == g->typenames.end() || it->second != kid(n, 0)) {
        define_named(g, nullptr, n); /* a local type: defined here */
        return;
    }
    /* registered before the headers: its array fields get their sets here */
    int code = kid(n, 0) && kid(n, 0)->kind == N_TRECORD ? record_code(g, kid(n, 0)) : 0;
    if (code > 0)
        resolve_arrays(g, code);
}

/* ---- Variables --------------------------------------------------------------------- */

/* The object of a variable made: built-in 124 with the cell's address and
 * the type number. */
static void create(vcgen *g, const vcsym *s)
{
    if (s->kind == SK_GLOBAL)
        vc_opref(g, VLOP_PUSHR, s->gref);
    else
        vc_op(g, VLOP_LOCADDR, s->slot);
    vc_opimm(g, VLOP_PUSHI, s->type - BIMT_FIRSTUSER);
    vc_op(g, VLOP_BUILTIN, 124);
}

int vc_objdecl(vcgen *g, const vf_node *names, const vf_node *type, int local)
{
    int code = vc_usertype(g, type);
    if (code == VT_NONE && type->kind == N_TNAMED) {
        /* no type of that name: the names stay known without a type */
        vc_error(g, type, VC_E_UNKNOWN_IDENT, type->text);
        code = VT_ERR;
    }
    if (code == VT_NONE)
        return 0;
    for (int k = 0; k < names->nkids; k++) {
        const vf_node *n = names->kids[k];
        if (!n)
            continue;
        vcsym *s = vc_declare(g, n, n->text, local ? SK_LOCAL : SK_GLOBAL, code);
        if (!s || code == VT_ERR)
            continue;
        if (local) {
            s->slot = vc_reserveslot(g, n);
            vc_addlocal(g, n->text, s->slot, code);
            g->funcs[g->cur].colls.push_back({s->slot, code});
            /* a declaration passed again (in a loop) starts afresh */
            vc_op(g, VLOP_PUSHLR, s->slot);
            vc_objrelease_top(g, code);
            vc_opimm(g, VLOP_PUSHI, 0);
            vc_op(g, VLOP_POPLR, s->slot);
        } else {
            s->gref = bimw_global(g->w, 4, 4);
            g->entries.push_back({s, nullptr});
        }
        create(g, s);
    }
    return 1;
}

/* ---- Fields ------------------------------------------------------------------------ */

/* The record type of r in r.f and the field's index; -1 when there is
 * none (with a message when report is set). */
static int locate(vcgen *g, const vf_node *e, int *rt, int report_errors)
{
    const vf_node *base = kid(e, 0);
    int t = base ? vc_typeof(g, base) : VT_ERR;
    if (t == VT_ERR) {
        if (report_errors && base)
            vc_expr(g, base); /* its own message */
        return -1;
    }
    vctypeslot *s = vc_typetab_slot(g, t);
    if (!s || s->kind != TS_RECORD) {
        if (report_errors)
            vc_error(g, base, VC_E_VALUE_TYPE, "record");
        return -1;
    }
    for (size_t k = 0; k < s->fields.size(); k++)
        if (s->fields[k].name == e->text) {
            *rt = t;
            return (int)k;
        }
    if (report_errors)
        vc_error(g, e, VC_E_NO_FIELD, vc_usertypename(t), e->text);
    return -1;
}

static const vcfield &field_of(vcgen *g, int rt, int k)
{
    return vc_typetab_slot(g, rt)->fields[(size_t)k];
}

/* A field instruction: bits 8-19 the record type, 20-31 the field. */
static void field_op(vcgen *g, int opcode, int rt, int k)
{
    vcins i;
    i.kind = IK_OP;
    i.word = (uint32_t)opcode | (uint32_t)rt << 8 | (uint32_t)k << 20;
    i.opnd = 0;
    i.real = 0;
    g->funcs[g->cur].code.push_back(i);
}

static int read_opcode(int t)
{
    return t == VT_REAL ? VLOP_FLDD : t == VT_INT ? VLOP_FLDI : t == VT_BOOL ? VLOP_FLDB
                                                                            : VLOP_FLDR;
}

static int addr_opcode(int t)
{
    return t == VT_REAL ? VLOP_FLDADDRD : t == VT_INT ? VLOP_FLDADDRI
           : t == VT_BOOL ? VLOP_FLDADDRB : VLOP_FLDADDRR;
}

int vc_fieldtypeof(vcgen *g, const vf_node *e)
{
    int rt, k = locate(g, e, &rt, 0);
    return k < 0 ? VT_ERR : field_of(g, rt, k).type;
}

int vc_field(vcgen *g, const vf_node *e)
{
    int rt, k = locate(g, e, &rt, 1);
    if (k < 0)
        return VT_ERR;
    int t = field_of(g, rt, k).type;
    /* a new record (a function's result) is released once the field is read */
    int isnew = vc_objisnew(g, kid(e, 0));
    if (isnew && (vc_isuser(t) || t == VT_MPVAR || t == VT_LINCTR)) {
        vc_error(g, e, VC_E_UNSUPPORTED, "Object fields of a function's result");
        return VT_ERR;
    }
    vc_expr(g, kid(e, 0));
    if (isnew)
        vc_op(g, VLOP_DUP);
    field_op(g, read_opcode(t), rt, k);
    if (vc_iscoll(t)) {
        /* the value is owned by its consumer: one more count */
        vc_opimm(g, VLOP_PUSHI, -1);
        vc_op(g, VLOP_BUILTIN, vc_isset(t) ? 26 : 129);
    }
    if (isnew) {
        vc_op(g, VLOP_SWAP);
        vc_objrelease_top(g, rt);
    }
    return t;
}

/* ---- Field assignments ---------------------------------------------------------------- */

static void field_error(vcgen *g, const vf_node *v, const vf_node *t, int vt, int ft)
{
    std::string name = std::string(".") + t->text;
    vc_error(g, v, VC_E_ASSIGN_TYPE, vc_typename(vt), name.c_str(), vc_typename(ft));
}

static void coll_field(vcgen *g, const vf_node *a, const vf_node *t, int rt, int k,
                       const vf_node *v, int vt)
{
    int ft = field_of(g, rt, k).type;
    if (!vc_iscoll(vt) || (ft & 0xF000) != (vt & 0xF000) ||
        (vc_elemtype(vt) && vc_elemtype(vt) != vc_elemtype(ft) &&
         !(vc_elemtype(ft) == VT_REAL && vc_elemtype(vt) == VT_INT)))
        return field_error(g, v, t, vt, ft);
    int op = !strcmp(a->text, ":=") ? 0 : !strcmp(a->text, "+=") ? 1 : 2;
    static const int sets[] = {30, 31, 32}, lists[] = {133, 134, 135};
    vc_collvalue(g, v, ft, CM_OWN);
    vc_expr(g, kid(t, 0));
    field_op(g, VLOP_FLDADDRR, rt, k);
    vc_op(g, VLOP_BUILTIN, vc_isset(ft) ? sets[op] : lists[op]);
}

/* The new value of f += v or f -= v on a number or a string field. */
static int update_value(vcgen *g, const vf_node *a, const vf_node *t, int rt, int k,
                        const vf_node *v, int vt)
{
    int ft = field_of(g, rt, k).type, add = !strcmp(a->text, "+=");
    if (ft == VT_STR) {
        if (add ? !(vt >= VT_INT && vt <= VT_BOOL) : vt != VT_STR)
            return field_error(g, v, t, vt, ft), 0;
        vc_expr(g, kid(t, 0));
        field_op(g, VLOP_FLDR, rt, k);
        vc_expr(g, v);
        if (vt != VT_STR)
            vc_op(g, VLOP_BUILTIN, vt == VT_INT ? 93 : vt == VT_REAL ? 94 : 95);
        vc_op(g, VLOP_BUILTIN, add ? 91 : 92);
        return 1;
    }
    if (!vc_isnum(ft) || !vc_assignable(ft, vt))
        return field_error(g, v, t, vt, ft), 0;
    vc_expr(g, kid(t, 0));
    field_op(g, read_opcode(ft), rt, k);
    vc_exprto(g, v, ft);
    int real = ft == VT_REAL;
    vc_op(g, add ? (real ? VLOP_ADDD : VLOP_ADDI) : (real ? VLOP_SUBD : VLOP_SUBI));
    return 1;
}

static int store_opcode(int t)
{
    return t == VT_REAL ? VLOP_STORED : t == VT_INT ? VLOP_STOREI
           : t == VT_BOOL ? VLOP_STOREB : VLOP_STORER;
}

void vc_fieldassign(vcgen *g, const vf_node *a)
{
    const vf_node *t = kid(a, 0), *v = kid(a, 1);
    int rt, k = locate(g, t, &rt, 1);
    if (k < 0 || !v) {
        if (v && vc_typeof(g, v) == VT_ERR)
            vc_expr(g, v);
        return;
    }
    int ft = field_of(g, rt, k).type;
    int vt = vc_typeof(g, v);
    if (vt == VT_ERR) {
        vc_expr(g, v);
        return;
    }
    int plain = !strcmp(a->text, ":=");
    if (vc_iscoll(ft))
        return coll_field(g, a, t, rt, k, v, vt);
    if (vc_isarr(ft)) {
        vc_error(g, a, VC_E_UNSUPPORTED, "Assignment of whole arrays");
        return;
    }
    if (vc_isuser(ft)) {
        if (!plain || vt != ft)
            return field_error(g, v, t, vt, ft);
        vc_expr(g, v);
        vc_expr(g, kid(t, 0));
        field_op(g, VLOP_FLDR, rt, k);
        vc_objcopy_top(g, v, ft);
        return;
    }
    if (ft == VT_MPVAR || ft == VT_LINCTR) {
        vc_error(g, a, VC_E_UNSUPPORTED, "Assignments to fields of this type");
        return;
    }
    if (!plain) {
        if (!update_value(g, a, t, rt, k, v, vt))
            return;
    } else {
        if (!vc_assignable(ft, vt))
            return field_error(g, v, t, vt, ft);
        vc_exprto(g, v, ft);
    }
    vc_expr(g, kid(t, 0));
    field_op(g, addr_opcode(ft), rt, k);
    vc_op(g, store_opcode(ft));
}

/* A field as the target of a value computed elsewhere (read): the
 * field's type when it is a basic type, VT_ERR after a message. */
int vc_fieldtarget(vcgen *g, const vf_node *e)
{
    int rt, k = locate(g, e, &rt, 1);
    if (k < 0)
        return VT_ERR;
    int ft = field_of(g, rt, k).type;
    if (ft < VT_INT || ft > VT_BOOL) {
        vc_error(g, e, VC_E_UNSUPPORTED, "Reading fields of this type");
        return VT_ERR;
    }
    return ft;
}

void vc_fieldstore_top(vcgen *g, const vf_node *e)
{
    int rt, k = locate(g, e, &rt, 0);
    if (k < 0)
        return;
    int ft = field_of(g, rt, k).type;
    vc_expr(g, kid(e, 0));
    field_op(g, addr_opcode(ft), rt, k);
    vc_op(g, store_opcode(ft));
}

/* ---- Entries of array fields --------------------------------------------------------- */

int vc_isfieldentry(const vf_node *e)
{
    return e && e->kind == N_CALL && e->nkids > 0 && e->kids[0] && e->kids[0]->kind == N_FIELD;
}

/* The array field of r.a(i...) with its indices checked: its index, -1
 * (after messages when report is set) when the entry is wrong. */
static int entry_field(vcgen *g, const vf_node *call, int *rt, int report_errors)
{
    const vf_node *fe = call->kids[0];
    int k = locate(g, fe, rt, report_errors);
    if (k < 0)
        return -1;
    const vcfield &f = field_of(g, *rt, k);
    std::string name = std::string(".") + fe->text;
    if (!vc_isarr(f.type)) {
        if (report_errors)
            vc_error(g, call, VC_E_NOT_CALLABLE, name.c_str());
        return -1;
    }
    if (vc_objisnew(g, kid(fe, 0))) {
        if (report_errors)
            vc_error(g, call, VC_E_UNSUPPORTED, "Array fields of a function's result");
        return -1;
    }
    int n = call->nkids - 1;
    if (n != (int)f.dims.size()) {
        if (report_errors)
            vc_error(g, call, VC_E_NINDICES, name.c_str(), (int)f.dims.size(), n);
        return -1;
    }
    for (int j = 0; j < n; j++) {
        const vf_node *a = call->kids[j + 1];
        int t = a ? vc_typeof(g, a) : VT_ERR;
        if (t == VT_ERR) {
            if (report_errors && a)
                vc_expr(g, a);
            return -1;
        }
        if (!vc_assignable(f.dims[j], t) || (f.dims[j] == VT_REAL && t != VT_REAL)) {
            if (report_errors)
                vc_error(g, a, VC_E_VALUE_TYPE, vc_typename(f.dims[j]));
            return -1;
        }
    }
    return k;
}

static void push_array(vcgen *g, const vf_node *call, int rt, int k)
{
    vc_expr(g, kid(call->kids[0], 0));
    field_op(g, VLOP_FLDR, rt, k);
}

static int position_builtin(int elem, int write)
{
    if (elem == VT_STR || elem == VT_BOOL)
        return write ? 40 : 161;
    return elem == VT_REAL ? (write ? 42 : 163) : (write ? 41 : 162);
}

/* i_{n-1} ... i_0 as positions of the index sets, then the array. */
static void push_tuple(vcgen *g, const vf_node *call, int rt, int k, int write)
{
    const vcfield &f = field_of(g, rt, k);
    std::vector<int> dims = f.dims;
    for (int j = (int)dims.size() - 1; j >= 0; j--) {
        vc_exprto(g, call->kids[j + 1], dims[(size_t)j]);
        vc_opimm(g, VLOP_PUSHI, j);
        push_array(g, call, rt, k);
        vc_op(g, VLOP_BUILTIN, 19);
        vc_op(g, VLOP_BUILTIN, position_builtin(dims[(size_t)j], write));
    }
    push_array(g, call, rt, k);
}

int vc_fieldentrytypeof(vcgen *g, const vf_node *call)
{
    int rt, k = entry_field(g, call, &rt, 0);
    return k < 0 ? VT_ERR : vc_elemtype(field_of(g, rt, k).type);
}

int vc_fieldentry(vcgen *g, const vf_node *call)
{
    int rt, k = entry_field(g, call, &rt, 1);
    if (k < 0)
        return VT_ERR;
    int e = vc_elemtype(field_of(g, rt, k).type);
    int obj = vc_isuser(e) || e == VT_MPVAR || e == VT_LINCTR;
    push_tuple(g, call, rt, k, obj);
    /* objects are made when missing; values read with their defaults */
    vc_op(g, VLOP_BUILTIN, obj ? 17 : 18);
    return e;
}

void vc_fieldentryassign(vcgen *g, const vf_node *a)
{
    const vf_node *t = kid(a, 0), *v = kid(a, 1);
    int rt, k = entry_field(g, t, &rt, 1);
    int vt = v ? vc_typeof(g, v) : VT_ERR;
    if (k < 0 || vt == VT_ERR) {
        if (v && vt == VT_ERR)
            vc_expr(g, v);
        return;
    }
    int e = vc_elemtype(field_of(g, rt, k).type);
    const vf_node *fe = t->kids[0];
    int plain = !strcmp(a->text, ":=");
    if (vc_isuser(e)) {
        if (!plain || vt != e)
            return field_error(g, v, fe, vt, e);
        vc_expr(g, v);
        push_tuple(g, t, rt, k, 1);
        vc_op(g, VLOP_BUILTIN, 17);
        vc_objcopy_top(g, v, e);
        return;
    }
    if (e == VT_MPVAR || e == VT_LINCTR) {
        vc_error(g, a, VC_E_UNSUPPORTED, "Assignments to fields of this type");
        return;
    }
    if (plain) {
        if (!vc_assignable(e, vt))
            return field_error(g, v, fe, vt, e);
        vc_exprto(g, v, e);
    } else if (vc_isnum(e) && vc_assignable(e, vt)) {
        vc_fieldentry(g, t);
        vc_exprto(g, v, e);
        int real = e == VT_REAL, add = !strcmp(a->text, "+=");
        vc_op(g, add ? (real ? VLOP_ADDD : VLOP_ADDI) : (real ? VLOP_SUBD : VLOP_SUBI));
    } else {
        return field_error(g, v, fe, vt, e);
    }
    push_tuple(g, t, rt, k, 1);
    vc_op(g, VLOP_BUILTIN, 16);
    vc_op(g, store_opcode(e));
}

/* ---- The identifier block ------------------------------------------------------------ */

int vc_isrecordtype(int t)
{
    vctypeslot *s = t_current ? vc_typetab_slot(t_current, t) : nullptr;
    return s && s->kind == TS_RECORD;
}

void vc_recinfo(vcgen *g, std::string *out)
{
    for (const vctypeslot &s : g->types) {
        if (s.kind != TS_RECORD || s.name.empty() || s.name[0] == '=')
            continue;
        std::string line = "TR" + s.name + "," + std::to_string(s.fields.size());
        for (const vcfield &f : s.fields)
            line += "," + f.name + ":" + vc_typename(f.type);
        *out += line + "\n";
    }
}
