/*
 * Problems and solutions in a model: the main problems opened by built-in
 * 75 (type word 0) at the start of the main program, after the modules
 * are bound; the solution getters (getsol, getrcost, getdual, getslack,
 * getact, getobjval: built-ins 83-89) and exportprob in its five forms
 * (78-82) with the flag constants EP_MIN, EP_MAX, EP_MPS and EP_STRIP.
 */
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

const vclinfct vc_pbfcts[] = {
    {"getsol", "v", 84, VT_REAL},
    {"getsol", "L", 89, VT_REAL},   /* the value of a constraint's expression */
    {"getrcost", "v", 85, VT_REAL},
    {"getdual", "C", 86, VT_REAL},
    {"getslack", "C", 87, VT_REAL},
    {"getact", "C", 88, VT_REAL},
    {"getobjval", "", 83, VT_REAL},
    /* flags (bit 0 maximise, 1 MPS, 2 generated names), file, objective */
    {"exportprob", "isL", 78, VT_NONE},
    {"exportprob", "", 79, VT_NONE},
    {"exportprob", "s", 80, VT_NONE},
    {"exportprob", "sL", 81, VT_NONE},
    {"exportprob", "is", 82, VT_NONE},
};
const int vc_npbfcts = (int)(sizeof vc_pbfcts / sizeof vc_pbfcts[0]);

/* the flags of exportprob */
static const struct {
    const char *name;
    int value;
} k_epconsts[] = {{"EP_MIN", 0}, {"EP_MAX", 1}, {"EP_MPS", 2}, {"EP_STRIP", 4}};

/* the functions, each name once (a name's forms are side by side), then
 * the constants */
const char *vc_problem_word(int i)
{
    for (int k = 0; k < vc_npbfcts; k++)
        if ((k == 0 || strcmp(vc_pbfcts[k].name, vc_pbfcts[k - 1].name) != 0) && i-- == 0)
            return vc_pbfcts[k].name;
    const int n = (int)(sizeof k_epconsts / sizeof k_epconsts[0]);
    return i >= 0 && i < n ? k_epconsts[i].name : nullptr;
}

int vc_linconst(const char *name, vcconst *out)
{
    for (auto &c : k_epconsts)
        if (strcmp(name, c.name) == 0) {
            out->type = VT_INT;
            out->i = c.value;
            out->r = 0;
            out->s.clear();
            return 1;
        }
    return 0;
}

int vc_pbtypeofcall(vcgen *g, const char *name, const vf_node *call)
{
    (void)g;
    (void)name;
    (void)call;
    return VT_NONE;
}

int vc_pbcall(vcgen *g, const char *name, const vf_node *call, int asstmt, int *handled)
{
    (void)g;
    (void)name;
    (void)call;
    (void)asstmt;
    *handled = 0;
    return VT_NONE;
}

int vc_pbtype(vcgen *g)
{
    int code = vc_typetab_problem(g, vc_typetab_mpcomponents(g));
    vctypeslot *s = vc_typetab_slot(g, code);
    if (s && s->name.empty())
        s->name = "mpproblem";
    return code;
}

static int is_problem(vcgen *g, int t)
{
    const vctypeslot *s = vc_isuser(t) ? vc_typetab_slot(g, t) : nullptr;
    return s && s->kind == TS_PROBLEM;
}

/* The problem is pushed current (75 with its type code), the statements
 * run, and it is closed (76). `break' and `next' cannot leave the block,
 * so that every way out closes the problem. */
void vc_with(vcgen *g, const vf_node *s)
{
    const vf_node *p = s->nkids > 0 ? s->kids[0] : nullptr;
    int t = p ? vc_typeof(g, p) : VT_ERR;
    if (t == VT_ERR) {
        if (p)
            vc_expr(g, p);
        return;
    }
    if (!is_problem(g, t)) {
        vc_error(g, p, VC_E_VALUE_TYPE, "mpproblem");
        return;
    }
    vc_expr(g, p);
    vc_opimm(g, VLOP_PUSHI, t);
    vc_op(g, VLOP_BUILTIN, 75);
    std::vector<vcloop> loops;
    loops.swap(g->loops);
    vc_block(g, s->nkids > 1 ? s->kids[1] : nullptr);
    g->loops.swap(loops);
    vc_op(g, VLOP_BUILTIN, 76);
}

/* ---- Opening the main problems ------------------------------------------------------ */

static int is_mp_builtin(int n)
{
    return (n >= 4 && n <= 13) || (n >= 52 && n <= 89) || n == 164 || n == 165;
}

static int uses_mp(const vcgen *g)
{
    if (!g->mods.empty())
        return 1;
    /* a declared problem must not become the main problem */
    for (const vctypeslot &s : g->types)
        if (s.kind == TS_PROBLEM)
            return 1;
    for (const vcfunc &f : g->funcs)
        for (const vcins &i : f.code)
            if (i.kind == IK_OP && (i.word & 0xFF) == VLOP_BUILTIN && is_mp_builtin((int)(i.word >> 16)))
                return 1;
    return 0;
}

void vc_linprologue(vcgen *g)
{
    if (g->funcs.empty() || !uses_mp(g))
        return;
    std::vector<vcins> pro;
    pro.push_back({IK_IMM, vlop_word(VLOP_PUSHI, 0, 0), 0, 0});
    pro.push_back({IK_OP, vlop_word(VLOP_BUILTIN, 0, 75), 0, 0});
    std::vector<vcins> &main = g->funcs[0].code;
    main.insert(main.begin() + 1, pro.begin(), pro.end());
}
