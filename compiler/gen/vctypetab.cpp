/*
 * The model's type table: every type a model names beyond the basic ones
 * (records, the set, list and array types their fields need, module types,
 * problem types) takes a slot, and its type code is 10 + the slot. At the
 * end of the compile the table becomes "!libtyp" (a module's type, or a
 * slot the model defines) and one type-definition entry per model-defined
 * slot; the problem-extension types of every used module are listed too,
 * because the runtime makes one main problem per problem type and the
 * modules find their own slot by name when a run starts.
 */
#include "vcint.h"

/* The most slots: type codes are 12 bits wide. */
#define VC_MAXTYPES (0xFFF - BIMT_FIRSTUSER + 1)

static int add_slot(vcgen *g, const vctypeslot &s)
{
    if ((int)g->types.size() >= VC_MAXTYPES) {
        vc_error(g, nullptr, VC_E_UNSUPPORTED, "more than 4086 types");
        return VT_ERR;
    }
    g->types.push_back(s);
    return BIMT_FIRSTUSER + (int)g->types.size() - 1;
}

vctypeslot *vc_typetab_slot(vcgen *g, int code)
{
    if (code < BIMT_FIRSTUSER || code - BIMT_FIRSTUSER >= (int)g->types.size())
        return nullptr;
    return &g->types[(size_t)(code - BIMT_FIRSTUSER)];
}

int vc_typetab_new(vcgen *g, int kind, const std::string &name)
{
    vctypeslot s;
    s.kind = kind;
    s.name = name;
    return add_slot(g, s);
}

int vc_typetab_module(vcgen *g, int mod, int mcode)
{
    for (size_t k = 0; k < g->types.size(); k++)
        if (g->types[k].kind == TS_MODULE && g->types[k].mod == mod && g->types[k].mcode == mcode)
            return BIMT_FIRSTUSER + (int)k;
    vctypeslot s;
    s.kind = TS_MODULE;
    s.mod = mod;
    s.mcode = mcode;
    if (mod >= 0 && mod < (int)g->mods.size())
        for (const vms_type &t : g->mods[(size_t)mod]->m.types)
            if (t.code == mcode) {
                s.name = t.name;
                s.probext = t.problem_ext;
            }
    return add_slot(g, s);
}

int vc_typetab_coll(vcgen *g, uint32_t d)
{
    int kind = (d & BIMT_KINDMASK) == BIMK_SET ? TS_SET : TS_LIST;
    for (size_t k = 0; k < g->types.size(); k++)
        if (g->types[k].kind == kind && g->types[k].d == d)
            return BIMT_FIRSTUSER + (int)k;
    vctypeslot s;
    s.kind = kind;
    s.d = d;
    return add_slot(g, s);
}

int vc_typetab_collof(vcgen *g, int t, int isrange)
{
    /* modifiable objects: general sets, or a range; lists */
    uint32_t d = (uint32_t)t | 0x20000u;
    if (vc_isset(t) && !isrange)
        d |= 0x40000u;
    return vc_typetab_coll(g, d);
}

/* Every problem-extension type of the used modules has its slot. */
static void problem_extensions(vcgen *g, std::vector<uint32_t> *codes)
{
    for (size_t m = 0; m < g->mods.size(); m++)
        for (const vms_type &t : g->mods[m]->m.types)
            if (t.problem_ext) {
                int code = vc_typetab_module(g, (int)m, t.code);
                if (codes && code > 0)
                    codes->push_back((uint32_t)code);
            }
}

/* Every type a used module imports from another used module has its
 * slot, so that the importing module finds its code by name at reset. */
static void imported_types(vcgen *g)
{
    for (size_t m = 0; m < g->mods.size(); m++)
        for (const std::string &imp : g->mods[m]->m.type_imports) {
            size_t dot = imp.rfind('.');
            if (dot == std::string::npos)
                continue;
            std::string owner = imp.substr(0, dot), tname = imp.substr(dot + 1);
            for (size_t k = 0; k < g->mods.size(); k++) {
                if (g->mods[k]->m.name != owner)
                    continue;
                if (const vms_type *t = vms_find_type(&g->mods[k]->m, tname.c_str()))
                    vc_typetab_module(g, (int)k, t->code);
            }
        }
}

std::vector<uint32_t> vc_typetab_mpcomponents(vcgen *g)
{
    std::vector<uint32_t> codes;
    problem_extensions(g, &codes);
    if (!codes.empty())
        codes.insert(codes.begin(), 0u);
    return codes;
}

int vc_typetab_problem(vcgen *g, const std::vector<uint32_t> &components)
{
    for (size_t k = 0; k < g->types.size(); k++)
        if (g->types[k].kind == TS_PROBLEM && g->types[k].refs == components)
            return BIMT_FIRSTUSER + (int)k;
    vctypeslot s;
    s.kind = TS_PROBLEM;
    s.refs = components;
    s.d = BIMK_PROBLEM | (uint32_t)components.size() << 20;
    return add_slot(g, s);
}

/* ---- Writing the table ----------------------------------------------------------- */

static void write_record(vcgen *g, const vctypeslot &s, uint32_t code)
{
    int n = (int)s.fields.size();
    /* a record without fields still names its (empty) field table, so
     * that it prints as one */
    std::vector<uint32_t> words(1, 0), names(1, 0);
    if (n > 0) {
        words.clear();
        names.clear();
    }
    for (const vcfield &f : s.fields) {
        words.push_back(f.word);
        names.push_back(bimw_text(g->w, f.name.c_str()));
    }
    uint32_t refs[2] = {bimw_datawords(g->w, words.data(), (int)words.size()),
                        bimw_datarefs(g->w, names.data(), (int)names.size(), BIMSECT_REFS)};
    bimw_symtypedef(g->w, s.name.c_str(), BIMK_TYPEDEF | code, 0,
                    BIMK_RECORD | (uint32_t)n << 20, refs, 2);
}

static void write_definition(vcgen *g, const vctypeslot &s, uint32_t code)
{
    std::string hidden = "=t" + std::to_string(code);
    uint32_t ref = 0;
    switch (s.kind) {
    case TS_RECORD:
        write_record(g, s, code);
        return;
    case TS_SET:
    case TS_LIST:
        bimw_symtypedef(g->w, hidden.c_str(), BIMK_TYPEDEF | code, 0, s.d, nullptr, 0);
        return;
    case TS_ARRAY:
        /* the index sets' global cells, last dimension first */
        if (!s.refs.empty())
            ref = bimw_datarefs(g->w, s.refs.data(), (int)s.refs.size(), BIMSECT_REFS);
        bimw_symtypedef(g->w, hidden.c_str(), BIMK_TYPEDEF | code, 0, s.d, &ref, 1);
        return;
    case TS_PROBLEM:
        if (!s.refs.empty())
            ref = bimw_datawords(g->w, s.refs.data(), (int)s.refs.size());
        bimw_symtypedef(g->w, hidden.c_str(), BIMK_TYPEDEF | code, 0, s.d, &ref, 1);
        return;
    default:
        return;
    }
}

void vc_typetab_finish(vcgen *g)
{
    problem_extensions(g, nullptr);
    imported_types(g);
    if (g->types.empty())
        return;
    std::vector<uint32_t> libtyp;
    int nprob = 0;
    for (const vctypeslot &s : g->types) {
        if (s.kind == TS_MODULE) {
            libtyp.push_back((uint32_t)s.mod << 16 | ((uint32_t)s.mcode & 0xFFFFu));
            nprob += s.probext;
        } else {
            libtyp.push_back(BIM_LIBTYP_UNUSED);
            nprob += s.kind == TS_PROBLEM;
        }
    }
    bimw_setcounts(g->w, (int)libtyp.size(), nprob);
    bimw_libtypes(g->w, libtyp.data(), (int)libtyp.size());
    for (size_t k = 0; k < g->types.size(); k++)
        if (g->types[k].kind != TS_MODULE)
            write_definition(g, g->types[k], (uint32_t)(BIMT_FIRSTUSER + k));
}
