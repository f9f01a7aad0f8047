/*
 * Calls: the model's own subroutines (overloads chosen by the argument
 * types, an exact match before one that needs integers widened to reals)
 * and the core functions that map to inline functions and built-ins (math,
 * conversions, string functions, control parameters). Built-ins take their
 * first argument on top of the stack; the arguments are still evaluated
 * from left to right and then reordered.
 */
#include <string.h>

#include "vcint.h"
#include "vlmodel.h"
#include "vlopcodes.h"

/* ---- Arguments ------------------------------------------------------------------- */

static int nargs_of(const vf_node *call)
{
    // A bare identifier counts as a call with no arguments, which lets random be written without
    // parentheses. In an N_CALL node kids[0] is the callee, hence the minus one.
    return call->kind == N_CALL ? call->nkids - 1 : 0;
}

// The index is not checked against nkids, so k must stay below nargs_of(call). Even then the node
// may be null, which both entry points test before anything else uses the arguments.
static const vf_node *arg_of(const vf_node *call, int k)
{
    return call->kind == N_CALL ? call->kids[k + 1] : nullptr;
}

// Both arrays must hold n entries. With three arguments a b c, the top cell c goes under the other
// two (c a b), then b goes under a (c b a). One argument, or none, needs no reordering.
void vc_args_firstontop(vcgen *g, const vf_node *const *args, const int *types, int n)
{
    for (int k = 0; k < n; k++)
        vc_exprto(g, args[k], types[k]);
    if (n == 2) {
        vc_op(g, VLOP_SWAP);
    } else if (n >= 3) {
        /* a b c -> c b a: each further cell moved down under the rest */
        for (int k = n; k >= 2; k--)
            vc_op(g, VLOP_MOVEDOWN, k);
    }
}

/* ---- Control parameters ------------------------------------------------------------- */

/* The runtime's own parameters, by the runtime's table: names in any case. */
int vc_ctrlpar(const char *name, int *type)
{
    std::string low(name ? name : "");
    // Only the ASCII letters are folded, so the result does not depend on the locale.
    for (char &c : low)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return vlfindvimapar(low.c_str(), type);
}

/* A control parameter named by a constant text: the runtime's own (mod
 * -1) first, then those of the modules. */
struct ctrlpar {
    int mod;
    // The number belongs to the table that mod selects and means nothing without it.
    int number;
    int type;   /* type code with the access bits 0x1000 read, 0x2000 write */
};

// Returns nonzero when the name is known. The runtime's table is asked first, so a module
// parameter with the same name as one of the runtime's is not reached.
static int find_ctrlpar(vcgen *g, const char *name, ctrlpar *p)
{
    p->mod = -1;
    p->number = vc_ctrlpar(name, &p->type);
    if (p->number >= 0)
        return 1;
    // The modules get the name as written; the lower-case folding applies to the runtime's table
    // alone.
    return vc_modparam(g, name, &p->number, &p->type, &p->mod);
}

/* The control parameter named by the first argument: 1, or 0 after a
 * message. */
static int ctrlpar_arg(vcgen *g, const vf_node *call, ctrlpar *p)
{
    const vf_node *a = arg_of(call, 0);
    vcconst c;
    // The name has to be known at compile time, because the parameter's number and type decide
    // which instructions are generated.
    if (!vc_fold(g, a, &c) || c.type != VT_STR) {
        // An argument that fails by itself makes vc_expr return VT_ERR, and the message about the
        // name is then left out.
        if (vc_expr(g, a) != VT_ERR)
            vc_error(g, a, VC_E_CTRLPAR_NAME, call->kids[0]->text);
        return 0;
    }
    if (!find_ctrlpar(g, c.s.c_str(), p)) {
        vc_error(g, a, VC_E_UNKNOWN_CTRLPAR, c.s.c_str());
        return 0;
    }
    return 1;
}

/* ---- Core functions ----------------------------------------------------------------- */

enum { F_ABS, F_MATH, F_ROUNDING, F_ISODD, F_BITTEST, F_RANDOM, F_INTEGER, F_REAL, F_STRING, F_BOOLEAN,
       F_STRLEN, F_SUBSTR, F_STRFMT, F_GETPARAM, F_SETPARAM };

// A core function is described here, but its kind drives the work: core_type checks the arguments
// by it and gen_core generates by it. A new kind needs a case in both, since their default
// branches treat it as a conversion.
struct corefct {
    const char *name;
    int kind;
    // gen_core reads this field for F_MATH and F_ROUNDING only. The other kinds have their numbers
    // written in the generating code, so a change in the table alone does not alter them.
    int code;    /* inline function or built-in */
    // Both bounds are inclusive.
    int nmin, nmax;
    const char *sig;   /* the accepted forms, for messages */
};

static const corefct k_core[] = {
    {"abs", F_ABS, 0, 1, 1, "abs(integer): integer; abs(real): real"},
    {"sqrt", F_MATH, 4, 1, 1, "sqrt(real): real"},
    {"exp", F_MATH, 5, 1, 1, "exp(real): real"},
    {"ln", F_MATH, 8, 1, 1, "ln(real): real"},
    {"log", F_MATH, 25, 1, 1, "log(real): real"},
    {"sin", F_MATH, 19, 1, 1, "sin(real): real"},
    {"cos", F_MATH, 20, 1, 1, "cos(real): real"},
    {"arctan", F_MATH, 21, 1, 1, "arctan(real): real"},
    {"ceil", F_ROUNDING, 2, 1, 1, "ceil(real): integer"},
    {"floor", F_ROUNDING, 6, 1, 1, "floor(real): integer"},
    {"round", F_ROUNDING, 15, 1, 1, "round(real): integer"},
    {"isodd", F_ISODD, 22, 1, 1, "isodd(integer): boolean"},
    {"bittest", F_BITTEST, 23, 2, 2, "bittest(integer, integer): integer"},
    {"random", F_RANDOM, 24, 0, 0, "random: real"},
    {"integer", F_INTEGER, 0, 1, 1, "integer(integer|real|string|boolean): integer"},
    {"real", F_REAL, 0, 1, 1, "real(integer|real|string): real"},
    {"string", F_STRING, 0, 1, 1, "string(integer|real|string|boolean): string"},
    {"boolean", F_BOOLEAN, 0, 1, 1, "boolean(boolean|integer|string): boolean"},
    {"strlen", F_STRLEN, 101, 1, 1, "strlen(string): integer"},
    {"substr", F_SUBSTR, 90, 3, 3, "substr(string, integer, integer): string"},
    {"strfmt", F_STRFMT, 0, 2, 3,
     "strfmt(integer|real|string|boolean, integer): string; strfmt(real, integer, integer): string"},
    {"getparam", F_GETPARAM, 17, 1, 1, "getparam(string)"},
    {"setparam", F_SETPARAM, 176, 2, 2, "setparam(string, value)"},
};

// Gives the names in table order and null outside the table, so a caller can count up from 0 until
// it gets null.
const char *vc_core_word(int i)
{
    const int n = (int)(sizeof k_core / sizeof k_core[0]);
    return i >= 0 && i < n ? k_core[i].name : nullptr;
}

static const corefct *find_core(const char *name)
{
    for (const corefct &f : k_core)
        if (strcmp(f.name, name) == 0)
            return &f;
    return nullptr;
}

// Target type of a conversion, or VT_ERR where none exists: a real does not convert to boolean,
// nor a boolean to real. gen_conversion relies on this check and does not repeat it.
static int conv_type(int kind, int a)
{
    switch (kind) {
    case F_INTEGER: return a == VT_INT || a == VT_REAL || a == VT_STR || a == VT_BOOL ? VT_INT : VT_ERR;
    case F_REAL: return vc_isnum(a) || a == VT_STR ? VT_REAL : VT_ERR;
    // The range test needs the codes of the basic types to stay consecutive from VT_INT to
    // VT_BOOL.
    case F_STRING: return a >= VT_INT && a <= VT_BOOL ? VT_STR : VT_ERR;
    case F_BOOLEAN: return a == VT_BOOL || a == VT_STR || a == VT_INT ? VT_BOOL : VT_ERR;
    default: return VT_ERR;
    }
}

/* Result type of a core call (VT_ERR for bad arguments, VT_NONE for a
 * procedure). */
static int core_type(vcgen *g, const corefct *f, const vf_node *call)
{
    int n = nargs_of(call);
    // The count is tested first, so the cases below can ask for the arguments their kind requires.
    if (n < f->nmin || n > f->nmax)
        return VT_ERR;
    // Absent arguments get VT_NONE, which fails the comparisons with a wanted type below.
    int a = n ? vc_typeof(g, arg_of(call, 0)) : VT_NONE;
    int b = n > 1 ? vc_typeof(g, arg_of(call, 1)) : VT_NONE;
    int c = n > 2 ? vc_typeof(g, arg_of(call, 2)) : VT_NONE;
    switch (f->kind) {
    case F_ABS: return vc_isnum(a) ? a : VT_ERR;
    case F_MATH: return vc_isnum(a) ? VT_REAL : VT_ERR;
    case F_ROUNDING: return vc_isnum(a) ? VT_INT : VT_ERR;
    case F_ISODD: return a == VT_INT ? VT_BOOL : VT_ERR;
    case F_BITTEST: return a == VT_INT && b == VT_INT ? VT_INT : VT_ERR;
    case F_RANDOM: return VT_REAL;
    case F_STRLEN: return a == VT_STR ? VT_INT : VT_ERR;
    case F_SUBSTR: return a == VT_STR && b == VT_INT && c == VT_INT ? VT_STR : VT_ERR;
    case F_STRFMT:
        // The width must be an integer. The third argument is accepted only with a number first:
        // strfmt(3, 8, 2) passes and its 3 is widened to a real later, while a string with two
        // integers is refused.
        if (b != VT_INT || (n == 3 && (c != VT_INT || !vc_isnum(a))))
            return VT_ERR;
        return a >= VT_INT && a <= VT_BOOL ? VT_STR : VT_ERR;
    case F_GETPARAM: {
        vcconst k;
        ctrlpar p;
        // The result type is that of the named parameter, so the name must fold here too. Failures
        // give no message at this point; core_error looks the name up again to find the reason.
        if (!vc_fold(g, arg_of(call, 0), &k) || k.type != VT_STR || !find_ctrlpar(g, k.s.c_str(), &p) ||
            !(p.type & 0x1000))
            return VT_ERR;
        // The mask drops the access bits: 0x3002 is type code 2, both readable and writable.
        return p.type & 0xFFF;
    }
    // The arguments are not examined here, because gen_setparam checks them itself.
    case F_SETPARAM: return VT_NONE;
    default: return conv_type(f->kind, a);
    }
}

/* One message for a core call whose arguments do not fit. */
static void core_error(vcgen *g, const corefct *f, const vf_node *call)
{
    int n = nargs_of(call);
    if (n < f->nmin || n > f->nmax) {
        vc_error(g, call, VC_E_NARGS, f->name);
        return;
    }
    // Generating the arguments brings out their own errors. The first one that fails ends the
    // work, so no second message blames the overload for it.
    for (int k = 0; k < n; k++)
        if (vc_expr(g, arg_of(call, k)) == VT_ERR)
            return;
    // With a sound argument, getparam fails for a name that is not constant or not known, both
    // reported by ctrlpar_arg, or for a parameter without the read bit, reported here.
    if (f->kind == F_GETPARAM) {
        ctrlpar p;
        if (ctrlpar_arg(g, call, &p))
            vc_error(g, arg_of(call, 0), VC_E_WRITEONLY_CTRLPAR, arg_of(call, 0)->text);
        return;
    }
    std::string given;
    for (int k = 0; k < n; k++)
        given += std::string(k ? ", " : "") + vc_typename(vc_typeof(g, arg_of(call, k)));
    vc_error(g, call, VC_E_NO_OVERLOAD, f->name, given.c_str(), f->sig);
}

static void gen_strfmt(vcgen *g, const vf_node *call)
{
    int n = nargs_of(call);
    const vf_node *args[3] = {arg_of(call, 0), arg_of(call, 1), n > 2 ? arg_of(call, 2) : nullptr};
    int a = vc_typeof(g, args[0]);
    if (n == 3) {
        int types[3] = {VT_REAL, VT_INT, VT_INT};
        vc_args_firstontop(g, args, types, 3);
        vc_op(g, VLOP_BUILTIN, 100);
        return;
    }
    // A boolean is first turned into its text (95, as in string(boolean)) and then formatted as a
    // string (97). The width is evaluated after the text to keep the source order, so the swap is
    // needed to bring the text back on top.
    if (a == VT_BOOL) {
        vc_expr(g, args[0]);
        vc_op(g, VLOP_BUILTIN, 95);
        vc_exprto(g, args[1], VT_INT);
        vc_op(g, VLOP_SWAP);
        vc_op(g, VLOP_BUILTIN, 97);
        return;
    }
    int types[2] = {a, VT_INT};
    vc_args_firstontop(g, args, types, 2);
    vc_op(g, VLOP_BUILTIN, a == VT_STR ? 97 : a == VT_INT ? 98 : 99);
}

// Expects a pair that conv_type accepted. Pairs without a branch, such as integer(boolean) or
// string(string), leave the value as it was pushed.
static void gen_conversion(vcgen *g, int kind, const vf_node *x, int a)
{
    vc_expr(g, x);
    if (kind == F_INTEGER && a == VT_REAL)
        vc_op(g, VLOP_D2I);
    else if (kind == F_INTEGER && a == VT_STR)
        vc_op(g, VLOP_INLINE, 7);
    else if (kind == F_REAL && a == VT_INT)
        vc_op(g, VLOP_I2D);
    else if (kind == F_REAL && a == VT_STR)
        vc_op(g, VLOP_INLINE, 3);
    else if (kind == F_STRING && a != VT_STR)
        vc_op(g, VLOP_BUILTIN, a == VT_INT ? 93 : a == VT_REAL ? 94 : 95);
    else if (kind == F_BOOLEAN && a == VT_STR)
        vc_op(g, VLOP_BUILTIN, 96);
    else if (kind == F_BOOLEAN && a == VT_INT) {
        // Comparing with zero turns any integer into a truth value: 5 gives true, 0 gives false.
        vc_opimm(g, VLOP_PUSHI, 0);
        vc_op(g, VLOP_NEI);
    }
}

static int gen_setparam(vcgen *g, const vf_node *call)
{
    ctrlpar p;
    const vf_node *v = arg_of(call, 1);
    if (!ctrlpar_arg(g, call, &p)) {
        // The value is still generated after a bad name, so that its own errors are reported in
        // the same run.
        vc_expr(g, v);
        return VT_ERR;
    }
    if (!(p.type & 0x2000)) {
        vc_error(g, arg_of(call, 0), VC_E_READONLY_CTRLPAR, arg_of(call, 0)->text);
        return VT_ERR;
    }
    // The value is converted to the parameter's own type, so an integer can be given for a real
    // parameter.
    if (vc_exprto(g, v, p.type & 0xFFF) == VT_ERR)
        return VT_ERR;
    if (p.mod < 0)
        vc_op(g, VLOP_SETPAR, p.number);
    else
        vc_modsetpar(g, p.mod, p.number);
    return VT_NONE;
}

static int gen_core(vcgen *g, const corefct *f, const vf_node *call)
{
    // A wrong count does not take this branch; core_type then returns VT_ERR and core_error
    // reports the count.
    if (f->kind == F_SETPARAM && nargs_of(call) == 2)
        return gen_setparam(g, call);
    // This check comes before any code is generated, and the cases below rely on it for the count
    // and types of the arguments.
    int r = core_type(g, f, call);
    if (r == VT_ERR) {
        core_error(g, f, call);
        return VT_ERR;
    }
    const vf_node *x = nargs_of(call) ? arg_of(call, 0) : nullptr;
    int a = x ? vc_typeof(g, x) : VT_NONE;
    switch (f->kind) {
    case F_ABS: vc_expr(g, x); vc_op(g, VLOP_INLINE, a == VT_REAL ? 1 : 0); break;
    case F_MATH: vc_exprto(g, x, VT_REAL); vc_op(g, VLOP_INLINE, f->code); break;
    case F_ROUNDING:
        // The rounding functions work on reals and leave a real, so an integer argument is widened
        // first and the result is converted back by the D2I.
        vc_exprto(g, x, VT_REAL);
        vc_op(g, VLOP_INLINE, f->code);
        vc_op(g, VLOP_D2I);
        break;
    case F_ISODD:
        vc_expr(g, x);
        vc_op(g, VLOP_INLINE, 22);
        // The comparison with zero makes a boolean of whatever nonzero value the function leaves.
        vc_opimm(g, VLOP_PUSHI, 0);
        vc_op(g, VLOP_NEI);
        break;
    case F_BITTEST:
        /* the bits of the first argument that the second (the mask) selects */
        vc_expr(g, x);
        vc_expr(g, arg_of(call, 1));
        vc_op(g, VLOP_INLINE, 23);
        break;
    case F_RANDOM: vc_op(g, VLOP_INLINE, 24); break;
    case F_STRLEN: vc_expr(g, x); vc_op(g, VLOP_BUILTIN, 101); break;
    case F_SUBSTR: {
        const vf_node *args[3] = {x, arg_of(call, 1), arg_of(call, 2)};
        int types[3] = {VT_STR, VT_INT, VT_INT};
        vc_args_firstontop(g, args, types, 3);
        vc_op(g, VLOP_BUILTIN, 90);
        break;
    }
    case F_STRFMT: gen_strfmt(g, call); break;
    case F_GETPARAM: {
        ctrlpar p;
        // The result needs no test, since core_type has already resolved the same name; the call
        // is repeated to fill p.
        ctrlpar_arg(g, call, &p);
        if (p.mod >= 0) {
            vc_modgetpar(g, p.mod, p.number);
        } else {
            // The inline function takes the number from the stack, whereas VLOP_SETPAR in
            // gen_setparam carries it in the instruction.
            vc_opimm(g, VLOP_PUSHI, p.number);
            vc_op(g, VLOP_INLINE, 17);
        }
        break;
    }
    default: gen_conversion(g, f->kind, x, a); break;
    }
    return r;
}

/* ---- The model's subroutines ------------------------------------------------------- */

static int match_cost(const vcsub *s, const std::vector<int> &types)
{
    // Returns -1 for no match, otherwise the number of arguments that need a conversion. For two
    // integers, a subroutine taking (integer, integer) costs 0 and one taking (real, integer)
    // costs 1.
    if (s->ptypes.size() != types.size())
        return -1;
    int cost = 0;
    for (size_t k = 0; k < types.size(); k++) {
        if (types[k] == s->ptypes[k])
            continue;
        if (!vc_assignable(s->ptypes[k], types[k]))
            return -1;
        cost++;
    }
    return cost;
}

vcsub *vc_findsub(vcgen *g, const vcsym *set, const std::vector<int> &types)
{
    (void)g;
    vcsub *best = nullptr;
    int bestcost = -1;
    for (vcsub *s : set->subs) {
        int c = match_cost(s, types);
        // The strict comparison keeps the earlier subroutine on a tie: with (real, integer) before
        // (integer, real), a call with two integers costs 1 for both and takes the first.
        if (c >= 0 && (bestcost < 0 || c < bestcost)) {
            best = s;
            bestcost = c;
        }
    }
    return best;
}

static std::vector<int> arg_types(vcgen *g, const vf_node *call)
{
    std::vector<int> t;
    // A faulty argument stays in the list as VT_ERR, so positions keep matching the arguments;
    // no_match looks for it there.
    for (int k = 0; k < nargs_of(call); k++)
        t.push_back(vc_typeof(g, arg_of(call, k)));
    return t;
}

static std::string signature_text(const vcsub *s)
{
    std::string t = s->name + "(";
    for (size_t k = 0; k < s->ptypes.size(); k++)
        t += std::string(k ? ", " : "") + vc_typename(s->ptypes[k]);
    t += ")";
    if (s->rtype != VT_NONE)
        t += std::string(": ") + vc_typename(s->rtype);
    return t;
}

static void no_match(vcgen *g, const vcsym *set, const vf_node *call, const std::vector<int> &types)
{
    for (int k = 0; k < nargs_of(call); k++)
        if (types[k] == VT_ERR) {
            vc_expr(g, arg_of(call, k)); /* reports the argument's own error */
            return;
        }
    std::string given, cands;
    for (size_t k = 0; k < types.size(); k++)
        given += std::string(k ? ", " : "") + vc_typename(types[k]);
    for (size_t k = 0; k < set->subs.size(); k++)
        cands += (k ? "; " : "") + signature_text(set->subs[k]);
    vc_error(g, call, VC_E_NO_OVERLOAD, set->name.c_str(), given.c_str(), cands.c_str());
}

static int gen_subcall(vcgen *g, const vcsym *set, const vf_node *call, int asstmt)
{
    std::vector<int> types = arg_types(g, call);
    vcsub *s = vc_findsub(g, set, types);
    if (!s) {
        // A set marked broken gets no message here, but the call still yields VT_ERR.
        if (!set->broken)
            no_match(g, set, call, types);
        return VT_ERR;
    }
    if (!asstmt && s->rtype == VT_NONE) {
        vc_error(g, call, VC_E_NOT_FUNCTION, set->name.c_str());
        return VT_ERR;
    }
    // Array arguments are checked before any argument is generated. The size test is there because
    // ptnodes may be shorter than ptypes.
    for (int k = 0; k < nargs_of(call); k++)
        if (vc_isarr(s->ptypes[k]) && k < (int)s->ptnodes.size() &&
            !vc_arrargcheck(g, arg_of(call, k), s->ptnodes[k]))
            return VT_ERR;
    /* new objects passed (module function results) are released after the call */
    int mark = vc_slotmark(g);
    std::vector<std::pair<int, int>> held;
    std::vector<const vf_node *> args;
    for (int k = 0; k < nargs_of(call); k++)
        args.push_back(arg_of(call, k));
    // A zero return means the arguments have not been pushed yet. They are then pushed from left
    // to right, each converted to its parameter's type, with the last on top.
    if (!vc_objargs(g, args.data(), s->ptypes.data(), (int)args.size(), 0, &held))
        for (int k = 0; k < nargs_of(call); k++)
            vc_exprto(g, arg_of(call, k), s->ptypes[k]);
    vc_call(g, s->func);
    // The held objects are released while the slots taken since mark are still reserved; giving
    // the slots back comes last.
    vc_objargs_release(g, held);
    vc_slotrelease(g, mark);
    // A function called as a statement returns its type too, which tells the caller that a value
    // was left.
    return s->rtype;
}

/* ---- Entry points -------------------------------------------------------------------- */

static const char *callee_name(const vf_node *call)
{
    if (call->kind == N_IDENT)
        return call->text;
    // A callee that is not a plain identifier has no name, and both entry points then give VT_ERR.
    if (call->nkids > 0 && call->kids[0] && call->kids[0]->kind == N_IDENT)
        return call->kids[0]->text;
    return nullptr;
}

/* A used module's function takes the call, unless it would take it only
 * by making plain numbers into constraints while the core has a function
 * of that name: sqrt(2.0) in a model using vlnl is the core's real, and
 * sqrt(x) of a variable the module's expression. */
static int module_takes(vcgen *g, const vf_node *call, const char *name)
{
    // find_core knows the names in k_core only. For core names handled elsewhere, such as getsize
    // or maxlist, a module that accepts the call takes it, numbers or not.
    return vc_modaccepts(g, call) && !(find_core(name) && vc_modnumbersonly(g, call));
}

// Gives the type without generating the call. The order of the lookups must match vc_callexpr,
// otherwise the predicted type could belong to a different function from the one generated.
int vc_typeofcall(vcgen *g, const vf_node *call)
{
    if (vc_isfieldentry(call))
        return vc_fieldentrytypeof(g, call); /* r.a(i...) */
    const char *name = callee_name(call);
    if (!name)
        return VT_ERR;
    for (int k = 0; k < nargs_of(call); k++)
        if (!arg_of(call, k))
            return VT_ERR;
    vcsym *s = vc_lookup(g, name);
    if (s && s->kind == SK_SUBR) {
        vcsub *sub = vc_findsub(g, s, arg_types(g, call));
        // A procedure has no value, so inside an expression its type is VT_ERR.
        return sub && sub->rtype != VT_NONE ? sub->rtype : VT_ERR;
    }
    if (s)
        return vc_arrtypeof(g, s, call);
    if (module_takes(g, call, name))
        return vc_modtypeof(g, call);
    int ar = vc_arrtypeofcore(g, name, call);
    // In this chain VT_NONE means that the group does not know the name and the next one is asked.
    // VT_ERR is a final answer, which is why vc_colltypeofcall returns it for a procedure such as
    // finalize.
    if (ar != VT_NONE)
        return ar;
    int orr = vc_objtypeofcore(g, name, call);
    if (orr != VT_NONE)
        return orr;
    int cr = vc_colltypeofcall(g, name, call);
    if (cr != VT_NONE)
        return cr;
    int ior = vc_iotypeofcall(g, name, call);
    if (ior != VT_NONE)
        return ior;
    int lr = vc_lintypeofcall(g, name, call);
    if (lr != VT_NONE)
        return lr;
    const corefct *f = find_core(name);
    // Reached when a module has the name but did not accept the arguments; the module's own typing
    // then decides the result.
    if (!f)
        return vc_modhas(g, name) ? vc_modtypeof(g, call) : VT_ERR;
    int r = core_type(g, f, call);
    return r == VT_NONE ? VT_ERR : r;
}

// Generates the call and returns its type, VT_NONE for a procedure or VT_ERR after a failure. A
// nonzero asstmt means the call stands as a statement, where a procedure is allowed. The model's
// own symbols come first and hide module and core functions of the same name.
int vc_callexpr(vcgen *g, const vf_node *call, int asstmt)
{
    if (vc_isfieldentry(call))
        return vc_fieldentry(g, call); /* r.a(i...) */
    const char *name = callee_name(call);
    if (!name) {
        vc_error(g, call, VC_E_UNSUPPORTED, "This call");
        return VT_ERR;
    }
    for (int k = 0; k < nargs_of(call); k++)
        if (!arg_of(call, k))
            return VT_ERR;
    vcsym *s = vc_lookup(g, name);
    if (s && s->kind == SK_SUBR)
        return gen_subcall(g, s, call, asstmt);
    // A symbol whose type is VT_ERR goes this way too, and so does not get the message below about
    // not being callable.
    if (s && (vc_isarr(s->type) || s->type == VT_ERR))
        return vc_arrget(g, s, call);
    if (s) {
        vc_error(g, call, VC_E_NOT_CALLABLE, name);
        return VT_ERR;
    }
    if (module_takes(g, call, name))
        return vc_modcall(g, call, asstmt);
    // Tells whether the group recognised the name. The returned type cannot say so: vc_collcall
    // returns VT_ERR both for a name it does not know and for a call that failed.
    int handled;
    int ar = vc_arrcore(g, name, call, &handled);
    if (handled) {
        // vc_arrcore and vc_objcore are not told whether the call is a statement, so a procedure
        // used as a value is caught here. The three groups after them receive asstmt.
        if (ar == VT_NONE && !asstmt) {
            vc_error(g, call, VC_E_NOT_FUNCTION, name);
            return VT_ERR;
        }
        return ar;
    }
    int orr = vc_objcore(g, name, call, &handled);
    if (handled) {
        if (orr == VT_NONE && !asstmt) {
            vc_error(g, call, VC_E_NOT_FUNCTION, name);
            return VT_ERR;
        }
        return orr;
    }
    int cr = vc_collcall(g, name, call, asstmt, &handled);
    if (handled)
        return cr;
    int ior = vc_iocall(g, name, call, asstmt, &handled);
    if (handled)
        return ior;
    int lr = vc_lincall(g, name, call, asstmt, &handled);
    if (handled)
        return lr;
    const corefct *f = find_core(name);
    // Modules get a second chance only when the core has no such function. With a core function of
    // that name, the mismatch is reported against the core's accepted forms.
    if (!f && vc_modhas(g, name))
        return vc_modcall(g, call, asstmt);
    if (!f) {
        vc_error(g, call, strcmp(name, "returned") == 0 ? VC_E_RETURNED : VC_E_UNKNOWN_IDENT, name);
        return VT_ERR;
    }
    int r = gen_core(g, f, call);
    // Among the functions of k_core this concerns setparam, the one whose result is VT_NONE.
    if (r == VT_NONE && !asstmt) {
        vc_error(g, call, VC_E_NOT_FUNCTION, name);
        return VT_ERR;
    }
    return r;
}
