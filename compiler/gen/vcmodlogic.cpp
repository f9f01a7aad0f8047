/*
 * `and`, `or` and `not` on values of module types or on linear constraints
 * (`(x >= 1) or (y >= 1)`, `not C`, `L1 and L2`): the used module's
 * operators "@a", "@o" and "@n" (a module type such as the optimizer
 * module's logical constraints), chosen and compiled exactly like a call
 * of a module function with the operands as arguments. `and` and `or`
 * also try the swapped operands, since a module lists one order of a
 * mixed pair. Boolean operands never come here. Written as a statement,
 * such an expression is handed to the module's "@_" (the module states it
 * in the current problem), and so is a function's result written as a
 * statement when a module's "@_" takes its type (`indicator(...)`).
 *
 * Comparisons `<=`, `>=` and `=` with an operand of a module type (the
 * nonlinear module's constraints) are the module's "@l", "@g" and "@="
 * the same way, without the swapped order (it would change the meaning);
 * linear operands alone keep the core rules.
 */
#include "vcint.h"

#include <cstring>

namespace {

/* A call node of the operator on the operands, built on the stack: the
 * code generator only reads nodes. */
struct opcall {
    vf_node ident{}, call{};
    vf_node *kids[3] = {};
};

const char *op_name(const vf_node *e)
{
    if (e->kind == N_BINOP && !strcmp(e->text, "and"))
        return "@a";
    if (e->kind == N_BINOP && !strcmp(e->text, "or"))
        return "@o";
    if (e->kind == N_UNOP && !strcmp(e->text, "not"))
        return "@n";
    if (e->kind == N_BINOP && !strcmp(e->text, "<="))
        return "@l";
    if (e->kind == N_BINOP && !strcmp(e->text, ">="))
        return "@g";
    if (e->kind == N_BINOP && !strcmp(e->text, "="))
        return "@=";
    return nullptr;
}

bool is_comparison(const char *name)
{
    return name[1] == 'l' || name[1] == 'g' || name[1] == '=';
}

/* The head of a call of name at e's place: its identifier and the call
 * node, without arguments yet. */
static void make_head(const vf_node *e, const char *name, opcall *c)
{
    c->ident.kind = N_IDENT;
    c->ident.text = name;
    c->ident.file = e->file;
    c->ident.line = e->line;
    c->ident.col = e->col;
    c->call = c->ident;
    c->call.kind = N_CALL;
    c->call.text = "";
    c->kids[0] = &c->ident;
}

void make_call(const vf_node *e, const char *name, bool swapped, opcall *c)
{
    make_head(e, name, c);
    int n = e->nkids < 2 ? e->nkids : 2;
    for (int k = 0; k < n; k++)
        c->kids[k + 1] = e->kids[swapped ? n - 1 - k : k];
    c->call.nkids = n + 1;
    c->call.kids = c->kids;
}

/* Whether an operand may be a logical operand of a module. */
bool candidate(int t) { return t == VT_LINCTR || vc_isuser(t); }

/* The call to compile (with swapped set when the other order fits), or
 * false when the operator is not a module's. */
bool choose(vcgen *g, const vf_node *e, opcall *c)
{
    const char *name = op_name(e);
    if (!name || !vc_modhas(g, name) || e->nkids < 1)
        return false;
    bool any = false;
    for (int k = 0; k < e->nkids && k < 2; k++) {
        int t = vc_typeof(g, e->kids[k]);
        if (t == VT_ERR)
            return false;
        any = any || (is_comparison(name) ? vc_isuser(t) : candidate(t));
    }
    if (!any)
        return false;
    make_call(e, name, false, c);
    if (e->nkids == 1 || is_comparison(name) || vc_modaccepts(g, &c->call))
        return true;
    make_call(e, name, true, c);
    if (vc_modaccepts(g, &c->call))
        return true;
    make_call(e, name, false, c); /* for the message */
    return true;
}

} // namespace

int vc_modlogictypeof(vcgen *g, const vf_node *e)
{
    opcall c;
    if (!choose(g, e, &c))
        return VT_NONE;
    int t = vc_modtypeof(g, &c.call);
    return t == VT_NONE ? VT_ERR : t;
}

int vc_modlogic(vcgen *g, const vf_node *e)
{
    opcall c;
    choose(g, e, &c);
    return vc_modcall(g, &c.call, 0);
}

/* The call "@_"(e), built on the stack like the operators' calls. */
static void make_stmt(const vf_node *e, opcall *c)
{
    make_head(e, "@_", c);
    c->kids[1] = const_cast<vf_node *>(e);
    c->call.nkids = 2;
    c->call.kids = c->kids;
}

int vc_modlogicstmt(vcgen *g, const vf_node *e)
{
    if (!vc_modhas(g, "@_"))
        return 0;
    opcall c;
    make_stmt(e, &c);
    if (e->kind == N_CALL || e->kind == N_IDENT) {
        /* a function's new object of a type whose module states such
         * values (`indicator(-1, b, x <= 2)`, `implies(C1, C2)`): stated
         * like an operator's result, not dropped */
        int t = vc_typeof(g, e);
        if (!vc_isuser(t) || !vc_objisnew(g, e) || !vc_modaccepts(g, &c.call))
            return 0;
    } else if (vc_modlogictypeof(g, e) == VT_NONE) {
        return 0;
    }
    vc_modcall(g, &c.call, 1);
    return 1;
}
