/*
 * Decision variables and constraints in a model: their declarations
 * (scalars get their object where they are declared: built-in 52 for a
 * variable, 53 for a constraint; locals hold it in a reserved slot
 * released at the end of the subroutine), constraint assignments (57 sets
 * expression and type, 58 adds to the expression), constraint statements
 * (55: an anonymous constraint of the current problem; a single variable
 * with a constant becomes a bound), the unary types (`x is_integer', `x
 * is_semcont 5', ...), the coefficient and type functions of constraints,
 * `create' of array entries, and constraints given to module functions.
 */
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

// Operands of VLOP_BUILTIN used by name below. Others are written as plain numbers where they are
// emitted (4, 7, 68, 70) or sit in the table k_ctrfcts. 62 appears both here and in the gettype
// row, so the two must stay equal.
enum {
    BI_NEWVAR = 52, BI_NEWCTR = 53, BI_DELCTR = 54, BI_CTRSTMT = 55, BI_MAKECTR = 56,
    BI_SETCTR = 57, BI_ADDCTR = 58, BI_GETCTREXP = 59, BI_CTRTYPE = 62, BI_NEGLIN = 13,
    BI_DELVAR = 71, BI_ASSIGNCTR = 72
};

// Gives null for a null node or an index past the last child, so optional children can be read
// without a test. A negative k is not caught.
static const vf_node *kid(const vf_node *n, int k)
{
    return n && k < n->nkids ? n->kids[k] : nullptr;
}

static void builtin(vcgen *g, int n)
{
    vc_op(g, VLOP_BUILTIN, n);
}

// Child 0 of a call is what is called, so a node with three children has two arguments. A node of
// another kind counts as having none.
static int nargs_of(const vf_node *call)
{
    return call->kind == N_CALL ? call->nkids - 1 : 0;
}

// k is not checked against the number of arguments: callers keep it below nargs_of. The child
// itself may be null, which callers test before use.
static const vf_node *arg_of(const vf_node *call, int k)
{
    return call->kind == N_CALL ? call->kids[k + 1] : nullptr;
}

// Plain numbers are left out on purpose: callers add vc_isnum where a constant will do as well.
static int islin(int t)
{
    return t == VT_MPVAR || t == VT_LINCTR || t == VT_LINEXP;
}

/* ---- Declarations --------------------------------------------------------------- */

void vc_linrelease_top(vcgen *g, int type)
{
    // Expects the reference to release on top of the stack. Any type but VT_MPVAR is released as a
    // constraint.
    builtin(g, type == VT_MPVAR ? BI_DELVAR : BI_DELCTR);
}

static void push_address(vcgen *g, const vcsym *s)
{
    // Every symbol that is not global is taken as a local, so its slot must have been set before
    // this is called.
    if (s->kind == SK_GLOBAL)
        vc_opref(g, VLOP_PUSHR, s->gref);
    else
        vc_op(g, VLOP_LOCADDR, s->slot);
}

void vc_lindecl(vcgen *g, const vf_node *names, const vf_node *type, int local)
{
    int t = vc_lintype(type);
    for (int k = 0; k < names->nkids; k++) {
        const vf_node *n = names->kids[k];
        // A name that cannot be declared is skipped and the rest of the list is still declared,
        // all with the one type found above.
        vcsym *s = n ? vc_declare(g, n, n->text, local ? SK_LOCAL : SK_GLOBAL, t) : nullptr;
        if (!s)
            continue;
        if (local) {
            s->slot = vc_reserveslot(g, n);
            vc_addlocal(g, n->text, s->slot, t);
            g->funcs[g->cur].colls.push_back({s->slot, t});
            /* a declaration passed again (in a loop) starts afresh */
            vc_pushslot(g, t, s->slot);
            vc_linrelease_top(g, t);
            // The slot is cleared after the release so that it no longer holds the old reference
            // when the built-in below gets its address.
            vc_opimm(g, VLOP_PUSHI, 0);
            vc_popslot(g, t, s->slot);
        } else {
            s->gref = bimw_global(g->w, 4, 4);
            g->entries.push_back({s, nullptr});
        }
        // The built-in gets the address, not the value, and stores the new object there; slot or
        // gref must therefore be assigned before this point.
        push_address(g, s);
        builtin(g, t == VT_MPVAR ? BI_NEWVAR : BI_NEWCTR);
    }
}

/* ---- Assignments ----------------------------------------------------------------- */

static void push_target(vcgen *g, const vcsym *s, const vf_node *entry)
{
    // A null entry means a scalar target; otherwise entry is the indexed array node whose element
    // is addressed.
    if (entry)
        vc_arrentryaddr(g, s, entry);
    else
        push_address(g, s);
}

static void assign_error(vcgen *g, const vf_node *v, const vcsym *s, int t)
{
    vc_error(g, v, VC_E_ASSIGN_TYPE, vc_typename(t), s->name.c_str(), "linctr");
}

void vc_ctrassign(vcgen *g, const vf_node *a, const vcsym *s, const vf_node *entry,
                  const vf_node *v)
{
    // Four ways out: a comparison goes through 56 and 72, another constraint under `:=' is copied
    // through 56 and 72, any other linear or numeric value goes to 57 for `:=', and to 58 for the
    // other operators. In each of them the value is pushed first and the target's address last, on
    // top.
    int t = vc_typeof(g, v);
    if (t == VT_ERR) {
        // Generating an expression already known to be wrong is how its own error gets reported;
        // the same idiom is used further down.
        vc_expr(g, v);
        return;
    }
    int set = strcmp(a->text, ":=") == 0;
    /* A constraint is made as a value (56: a single variable with a
     * constant takes the bound form) and copied into the target (72,
     * which consumes it). */
    if (vc_isctrcmp(g, v)) {
        // A comparison can only be assigned: `c += x <= 3' has no meaning as an addition and is
        // refused.
        if (!set)
            return assign_error(g, v, s, t);
        if (!vc_linctrparts(g, v))
            return;
        builtin(g, BI_MAKECTR);
        push_target(g, s, entry);
        builtin(g, BI_ASSIGNCTR);
        return;
    }
    if (!islin(t) && !vc_isnum(t))
        return assign_error(g, v, s, t);
    // Only for `:='. With `+=' or `-=' a constraint on the right falls through and counts as a
    // linear value.
    if (set && t == VT_LINCTR) {
        /* another constraint: its expression copied and its type code,
         * so that it keeps its own count */
        vc_expr(g, v);
        builtin(g, BI_GETCTREXP);
        vc_expr(g, v);
        builtin(g, BI_CTRTYPE);
        // The type belongs in the upper 16 bits of the operand of 56, so it is multiplied by
        // 0x10000: type 8 gives 0x80000, the same layout as code << 16 in vc_ctrtype.
        vc_opimm(g, VLOP_PUSHI, 0x10000);
        vc_op(g, VLOP_MULI);
        builtin(g, BI_MAKECTR);
        push_target(g, s, entry);
        builtin(g, BI_ASSIGNCTR);
        return;
    }
    if (vc_linvalue(g, v) == VT_ERR)
        return;
    if (set) {
        vc_opimm(g, VLOP_PUSHI, 0); /* no sense: an objective or a free row */
        push_target(g, s, entry);
        builtin(g, BI_SETCTR);
        return;
    }
    // Subtraction is done as the addition of the negated value: `c -= 2*x' adds -2*x. The negation
    // must come before the address is pushed, while the value is still on top.
    if (strcmp(a->text, "-=") == 0)
        builtin(g, BI_NEGLIN);
    push_target(g, s, entry);
    builtin(g, BI_ADDCTR);
}

/* ---- Statements ------------------------------------------------------------------ */

int vc_ctrstmt(vcgen *g, const vf_node *e)
{
    // Returns 1 when the statement has been dealt with, errors included, and 0 when it is no
    // constraint matter and the caller must handle it. A comparison whose parts fail still gives
    // 1, so that it is not generated a second time.
    if (vc_isctrcmp(g, e)) {
        if (vc_linctrparts(g, e))
            builtin(g, BI_CTRSTMT);
        return 1;
    }
    int t = vc_typeof(g, e);
    // Expressions that compute something linear but compare nothing, such as `x + y' alone. A
    // constraint counts here only when an operator built it; a plain constraint name gives 0.
    if (t == VT_LINEXP || (t == VT_ERR && vc_lintypeof(g, e) == VT_ERR) ||
        (t == VT_LINCTR && (e->kind == N_BINOP))) {
        // If vc_expr fails it has given its own message, so the general one is added only when the
        // expression itself was good.
        if (vc_expr(g, e) != VT_ERR) {
            vc_error(g, e, VC_E_LIN_NOTCTR);
        }
        return 1;
    }
    return 0;
}

static int unary_code(const char *word)
{
    // The order of the codes matters to vc_ctrtype: 5 and 6 take a linear expression, 7 and above
    // a single variable. 0 is kept for an unknown word.
    static const struct {
        const char *name;
        int code;
    } codes[] = {{"is_sos1", 5},     {"is_sos2", 6},    {"is_continuous", 7}, {"is_integer", 8},
                 {"is_binary", 9},   {"is_partint", 10}, {"is_semcont", 11},  {"is_semint", 12},
                 {"is_free", 13}};
    for (auto &c : codes)
        if (strcmp(word, c.name) == 0)
            return c.code;
    return 0;
}

void vc_ctrtype(vcgen *g, const vf_node *s)
{
    const vf_node *x = kid(s, 0), *v = kid(s, 1);
    int code = unary_code(s->text ? s->text : "");
    int t = x ? vc_typeof(g, x) : VT_ERR;
    if (!code || !x)
        return;
    if (t == VT_ERR) {
        vc_expr(g, x);
        return;
    }
    // `x + y is_integer' stops here, while `x + y is_sos1' goes on. The error type was sorted out
    // before, so that a bad operand is not reported as a wrong type.
    if (code >= 7 && t != VT_MPVAR) {
        /* the runtime refuses more than one variable; the types show it */
        vc_error(g, x, VC_E_LIN_UNARY, s->text);
        return;
    }
    // A plain number is refused too, since islin does not accept it.
    if (code < 7 && !islin(t)) {
        vc_error(g, x, VC_E_LIN_NOTCTR);
        return;
    }
    if (vc_linvalue(g, x) == VT_ERR)
        return;
    if (v) {
        /* the limit b of x - b */
        if (vc_exprto(g, v, VT_REAL) == VT_ERR)
            return;
        // For `x is_semcont 5' the limit is pushed as the real 5.0 and negated to -5.0, and the
        // two built-ins bring it into the expression already on the stack, which becomes x - 5.
        vc_op(g, VLOP_NEGD);
        builtin(g, 4);
        builtin(g, 7);
    }
    // The type goes in the upper 16 bits and the lower ones stay 0: is_semcont, code 11, gives
    // 0xB0000. The result is posted like any other constraint statement.
    vc_opimm(g, VLOP_PUSHI, code << 16);
    builtin(g, BI_CTRSTMT);
}

/* ---- Arguments made constraints --------------------------------------------------- */

int vc_linneedsctr(vcgen *g, const vf_node *arg, int want, int toctr)
{
    // A comparison given for a linctr parameter has no object yet and needs one. An existing
    // constraint does not, unless toctr asks for it.
    return toctr || (want == VT_LINCTR && vc_isctrcmp(g, arg));
}

/* A constraint value of arg in a new temporary slot; its reference stays on
 * top. */
static void temp_ctr(vcgen *g, const vf_node *arg, std::vector<int> *temps)
{
    // The slot number is added to temps as a plain non-negative entry, which vc_lintemps_release
    // reads as a constraint to delete.
    if (vc_isctrcmp(g, arg)) {
        vc_linctrparts(g, arg);
    } else {
        vc_linvalue(g, arg);
        // Without a comparison there is no sense to give, so the type operand is 0.
        vc_opimm(g, VLOP_PUSHI, 0);
    }
    builtin(g, BI_MAKECTR);
    int slot = vc_newslot(g, arg);
    // One copy goes to the slot for the later release, the other remains as the argument.
    vc_op(g, VLOP_DUP);
    vc_op(g, VLOP_POPLR, slot);
    temps->push_back(slot);
}

static void reorder(vcgen *g, int n)
{
    // Reverses the top n values so that the first argument ends on top. With a, b, c pushed in
    // that order, moving c down three places gives c, a, b, and moving b down two gives c, b, a.
    // For n below 2 nothing is needed.
    if (n == 2) {
        vc_op(g, VLOP_SWAP);
    } else if (n >= 3) {
        for (int k = n; k >= 2; k--)
            vc_op(g, VLOP_MOVEDOWN, k);
    }
}

void vc_linargs(vcgen *g, const vf_node *const *args, const int *want, const int *toctr, int n,
                std::vector<int> *temps)
{
    // Arguments are evaluated from left to right and only then reversed, so their side effects
    // keep the written order. The caller must pass temps to vc_lintemps_release once the call is
    // done, while the slots are still reserved.
    for (int k = 0; k < n; k++) {
        if (vc_modcontainer(want[k])) {
            vc_modcollarg(g, args[k], want[k], temps);
        } else if (vc_linneedsctr(g, args[k], want[k], toctr[k])) {
            temp_ctr(g, args[k], temps);
        } else if (vc_objisnew(g, args[k])) {
            /* a new object: kept in a slot, its type below it, for the release */
            vc_exprto(g, args[k], want[k]);
            int slot = vc_newslot(g, args[k]);
            vc_op(g, VLOP_DUP);
            vc_op(g, VLOP_POPLR, slot);
            // A negative entry marks a pair: type 9 in slot 14 is stored as -9, 14. The type must
            // be above zero, or the entry would read as a constraint slot.
            temps->push_back(-want[k]);
            temps->push_back(slot);
        } else {
            vc_exprto(g, args[k], want[k]);
        }
    }
    reorder(g, n);
}

void vc_lintemps_release(vcgen *g, const std::vector<int> &temps)
{
    // Reads the list that temp_ctr and vc_linargs build. With {12, -9, 14}, slot 12 is deleted as
    // a constraint, then slot 14 is released as an object of type 9. It must run before
    // vc_slotrelease gives the slots back.
    for (size_t k = 0; k < temps.size(); k++) {
        if (temps[k] < 0) {
            // The increment moves on to the slot of the pair; without it the slot would be taken
            // as a constraint on the next turn.
            int type = -temps[k++];
            vc_op(g, VLOP_PUSHLR, temps[k]);
            if (vc_iscoll(type))
                vc_collrelease_top(g, type);
            else
                vc_objrelease_top(g, type);
            continue;
        }
        vc_op(g, VLOP_PUSHLR, temps[k]);
        builtin(g, BI_DELCTR);
    }
}

/* ---- Core functions ------------------------------------------------------------------ */

static const vclinfct k_ctrfcts[] = {
    {"getcoeff", "Lv", 64, VT_REAL},
    {"getcoeff", "L", 65, VT_REAL},  /* the constant term */
    {"setcoeff", "Cvr", 66, VT_NONE},
    {"setcoeff", "Cr", 67, VT_NONE},
    {"sethidden", "Cb", 61, VT_NONE},
    {"ishidden", "C", 60, VT_BOOL},
    {"gettype", "L", 62, VT_INT},
    {"settype", "Ci", 63, VT_NONE},
};

/* each name once: a name of several forms has them side by side */
const char *vc_ctr_word(int i)
{
    const int n = (int)(sizeof k_ctrfcts / sizeof k_ctrfcts[0]);
    // i is lowered only at the first row of each name, because && skips it for the others. For i =
    // 1, row 0 lowers it to 0, row 1 repeats getcoeff and is passed over, and row 2 returns
    // setcoeff. Past the last name the result is null, which ends a caller's count.
    for (int k = 0; k < n; k++)
        if ((k == 0 || strcmp(k_ctrfcts[k].name, k_ctrfcts[k - 1].name) != 0) && i-- == 0)
            return k_ctrfcts[k].name;
    return nullptr;
}

// `C' wants an existing constraint, because the function changes or queries the object itself; `L'
// takes anything linear or numeric, from which vc_linpushargs makes a constraint if needed. `r'
// accepts integers as well, but `i' does not accept reals. An unknown letter fits nothing.
static int letter_fits(vcgen *g, const vf_node *a, char l)
{
    int t = vc_typeof(g, a);
    switch (l) {
    case 'C': return t == VT_LINCTR && !vc_isctrcmp(g, a);
    case 'L': return islin(t) || vc_isnum(t);
    case 'v': return t == VT_MPVAR;
    case 'r': return vc_isnum(t);
    case 'i': return t == VT_INT;
    case 'b': return t == VT_BOOL;
    case 's': return t == VT_STR;
    default: return 0;
    }
}

int vc_linargsfit(vcgen *g, const vf_node *call, const char *letters)
{
    int n = nargs_of(call);
    // The count must match exactly, which is what tells forms of one name apart: getcoeff with two
    // arguments from getcoeff with one.
    if (n != (int)strlen(letters))
        return 0;
    for (int k = 0; k < n; k++)
        if (!arg_of(call, k) || !letter_fits(g, arg_of(call, k), letters[k]))
            return 0;
    return 1;
}

void vc_linpushargs(vcgen *g, const vf_node *call, const char *letters, std::vector<int> *temps)
{
    // Goes from the last argument to the first, so the first ends on top with no reordering:
    // getcoeff(c, x) pushes x, then c. The arguments must have passed vc_linargsfit with the same
    // letters, as neither count nor null is checked here.
    for (int k = (int)strlen(letters) - 1; k >= 0; k--) {
        const vf_node *a = arg_of(call, k);
        char l = letters[k];
        // An existing constraint is pushed as it is. A variable, a number, an expression or a
        // comparison becomes a temporary constraint, which the caller has to release through
        // temps.
        if (l == 'L' && !(vc_typeof(g, a) == VT_LINCTR && !vc_isctrcmp(g, a)))
            temp_ctr(g, a, temps);
        else
            vc_exprto(g, a, l == 'r' ? VT_REAL : vc_typeof(g, a));
    }
}

static const char *letter_name(char l)
{
    switch (l) {
    case 'C': return "linctr";
    case 'L': return "linctr";
    case 'v': return "mpvar";
    case 'r': return "real";
    case 'i': return "integer";
    case 'b': return "boolean";
    default: return "string";
    }
}

static std::string forms_of(const vclinfct *t, int n, const char *name)
{
    // Text for the overload error, one form after another: for setcoeff, `setcoeff(linctr, mpvar,
    // real); setcoeff(linctr, real)'. A result type is added only to forms that return something.
    std::string s;
    for (int k = 0; k < n; k++) {
        if (strcmp(t[k].name, name) != 0)
            continue;
        std::string f = std::string(name) + "(";
        for (const char *l = t[k].args; *l; l++)
            f += std::string(l == t[k].args ? "" : ", ") + letter_name(*l);
        f += ")";
        if (t[k].result != VT_NONE)
            f += std::string(": ") + vc_typename(t[k].result);
        s += (s.empty() ? "" : "; ") + f;
    }
    return s;
}

/* The row of name whose letters fit; *known tells that name is one. */
static const vclinfct *find_fct(vcgen *g, const char *name, const vf_node *call, int *known,
                                const vclinfct **table, int *count)
{
    const struct {
        const vclinfct *t;
        int n;
    } tables[] = {{k_ctrfcts, (int)(sizeof k_ctrfcts / sizeof k_ctrfcts[0])},
                  {vc_pbfcts, vc_npbfcts}};
    *known = 0;
    // The first row that fits wins, and k_ctrfcts is searched before vc_pbfcts. Null with *known
    // set means that the name exists but no form fits. *table and *count are written only when the
    // name is found, so callers must look at *known first.
    for (auto &tb : tables)
        for (int k = 0; k < tb.n; k++) {
            if (strcmp(tb.t[k].name, name) != 0)
                continue;
            *known = 1;
            *table = tb.t;
            *count = tb.n;
            if (vc_linargsfit(g, call, tb.t[k].args))
                return &tb.t[k];
        }
    return nullptr;
}

static int create_entry(vcgen *g, const vf_node *call)
{
    const vf_node *e = nargs_of(call) == 1 ? arg_of(call, 0) : nullptr;
    // An indexed entry `x(i)' has the same node kind as a call, with the array's name as child 0.
    const vcsym *s = e && e->kind == N_CALL && e->kids[0] && e->kids[0]->kind == N_IDENT
                         ? vc_lookup(g, e->kids[0]->text) : nullptr;
    // The symbol's declaration already failed, so no further message is given.
    if (s && s->type == VT_ERR)
        return VT_ERR;
    int elem = s && vc_isarr(s->type) ? vc_elemtype(s->type) : VT_NONE;
    if (!s || !(vc_islinobj(elem) || vc_isuser(elem))) {
        vc_error(g, e ? e : call, VC_E_NOT_ARRAY, "create");
        return VT_ERR;
    }
    if (vc_arrtypeof(g, s, e) == VT_ERR) {
        vc_arrget(g, s, e); /* reports the indices */
        return VT_ERR;
    }
    if (vc_isuser(elem)) {
        vc_arrget(g, s, e); /* a record or module object: fetched, made when missing */
    } else {
        vc_arrentryaddr(g, s, e);
    }
    // Reaching the entry is what creates it; the reference or address left on the stack is not
    // wanted by a statement and is dropped.
    vc_op(g, VLOP_POP);
    return VT_NONE;
}

/* ---- SOS from a set of variables -------------------------------------------------- */

static int is_makesos(const char *name)
{
    // makesos tells the two apart by the character at index 7, so any further name accepted here
    // must keep its digit there.
    return strcmp(name, "makesos1") == 0 || strcmp(name, "makesos2") == 0;
}

/* The constraint variable or entry given as a target: 1 with its symbol. */
static int sos_target(vcgen *g, const vf_node *a, const vcsym **s, const vf_node **entry)
{
    *entry = a && a->kind == N_CALL ? a : nullptr;
    const vf_node *id = *entry ? a->kids[0] : a;
    *s = id && id->kind == N_IDENT ? vc_lookup(g, id->text) : nullptr;
    // *s may already be set when 0 is returned, so callers must not use it after a failure.
    if (!*s || (*s)->kind == SK_CONST || (*s)->kind == SK_SUBR)
        return 0;
    // An array named without an index has the array's type, not linctr, and is refused. So is an
    // index on something that is no array.
    int t = *entry ? (vc_isarr((*s)->type) ? vc_arrtypeof(g, *s, *entry) : VT_ERR) : (*s)->type;
    return t == VT_LINCTR;
}

/* makesos1/makesos2([C,] S, W): an SOS over the variables of S with the
 * weights W gives them (built-in 70: flags on top, then the target's
 * address when there is one, the set, the reference constraint). */
static int makesos(vcgen *g, const char *name, const vf_node *call)
{
    int n = nargs_of(call);
    if (n != 2 && n != 3) {
        vc_error(g, call, VC_E_NARGS, name);
        return VT_ERR;
    }
    // Counted from the end, so the same lines serve both forms: arguments 0 and 1 of two, or 1 and
    // 2 of three.
    const vf_node *set = arg_of(call, n - 2), *w = arg_of(call, n - 1);
    const vcsym *s = nullptr;
    const vf_node *entry = nullptr;
    if (n == 3 && !sos_target(g, arg_of(call, 0), &s, &entry)) {
        vc_error(g, arg_of(call, 0), VC_E_VALUE_TYPE, "linctr");
        return VT_ERR;
    }
    int st = set ? vc_typeof(g, set) : VT_ERR, wt = w ? vc_typeof(g, w) : VT_ERR;
    if (st != VT_SETOF(VT_MPVAR)) {
        if (st == VT_ERR && set)
            vc_expr(g, set);
        else
            vc_error(g, set ? set : call, VC_E_VALUE_TYPE, "set of mpvar");
        return VT_ERR;
    }
    if (!islin(wt) && !vc_isnum(wt)) {
        if (wt == VT_ERR && w)
            vc_expr(g, w);
        else
            vc_error(g, w ? w : call, VC_E_VALUE_TYPE, "linctr");
        return VT_ERR;
    }
    int mark = vc_slotmark(g);
    std::vector<int> temps;
    // The pushes follow the stack that built-in 70 expects, from the bottom: reference constraint,
    // set, optional target address, flags. An existing constraint is used directly; other weights
    // go through a temporary one.
    if (wt == VT_LINCTR && !vc_isctrcmp(g, w))
        vc_expr(g, w);
    else
        temp_ctr(g, w, &temps);
    vchold h;
    vc_collhold(g, set, st, &h);
    vc_collpush(g, &h);
    if (s)
        push_target(g, s, entry);
    // Bit 0 selects the second kind and bit 1 says that a target address lies below: makesos1(S,
    // W) gives 0, makesos2(C, S, W) gives 3.
    vc_opimm(g, VLOP_PUSHI, (name[7] == '2' ? 1 : 0) | (s ? 2 : 0));
    builtin(g, 70);
    vc_collfree(g, &h);
    // The temporaries are read from their slots, so they are released before the slots are given
    // back.
    vc_lintemps_release(g, temps);
    vc_slotrelease(g, mark);
    return VT_NONE;
}

/* getvars(C, S): the variables of C into the set variable S (built-in
 * 68: the constraint on top, the set below; the set is only read as a
 * reference, so the variable's own one is pushed). */
static int getvars(vcgen *g, const char *name, const vf_node *call)
{
    if (nargs_of(call) != 2) {
        vc_error(g, call, VC_E_NARGS, name);
        return VT_ERR;
    }
    const vf_node *c = arg_of(call, 0), *set = arg_of(call, 1);
    int ct = c ? vc_typeof(g, c) : VT_ERR, st = set ? vc_typeof(g, set) : VT_ERR;
    // A comparison also has type linctr but is no existing constraint, so it is refused
    // separately.
    if (ct != VT_LINCTR || vc_isctrcmp(g, c)) {
        if (ct == VT_ERR && c)
            vc_expr(g, c);
        else
            vc_error(g, c ? c : call, VC_E_VALUE_TYPE, "linctr");
        return VT_ERR;
    }
    const vcsym *sv = set && set->kind == N_IDENT ? vc_lookup(g, set->text) : nullptr;
    // Only a named set that is not a constant is accepted, since the built-in fills the set behind
    // the pushed reference; a set expression would leave nobody to see the result.
    if (st != VT_SETOF(VT_MPVAR) || !sv || sv->kind == SK_CONST) {
        if (st == VT_ERR && set)
            vc_expr(g, set);
        else
            vc_error(g, set ? set : call, VC_E_VALUE_TYPE, "set of mpvar variable");
        return VT_ERR;
    }
    vchold h;
    vc_collhold(g, set, st, &h);
    vc_collpush(g, &h);
    vc_expr(g, c);
    builtin(g, 68);
    vc_collfree(g, &h);
    return VT_NONE;
}

int vc_lintypeofcall(vcgen *g, const char *name, const vf_node *call)
{
    // VT_ERR here means `no value', both for a procedure and for arguments that fit no form; the
    // message itself comes from vc_lincall. The names tested must match those that vc_lincall
    // treats first.
    if (strcmp(name, "create") == 0 || is_makesos(name) || strcmp(name, "getvars") == 0)
        return VT_ERR; /* a procedure */
    int known, n;
    const vclinfct *t;
    const vclinfct *f = find_fct(g, name, call, &known, &t, &n);
    if (!known)
        return vc_pbtypeofcall(g, name, call);
    return f && f->result != VT_NONE ? f->result : VT_ERR;
}

// Returns the result type, VT_NONE for a procedure, or VT_ERR after a reported error. asstmt tells
// that the call stands as a statement, the only place where procedures are allowed. For a name
// found nowhere here, vc_pbcall receives handled and decides.
int vc_lincall(vcgen *g, const char *name, const vf_node *call, int asstmt, int *handled)
{
    *handled = 1;
    if (strcmp(name, "create") == 0) {
        if (!asstmt) {
            vc_error(g, call, VC_E_NOT_FUNCTION, name);
            return VT_ERR;
        }
        return create_entry(g, call);
    }
    if (is_makesos(name) || strcmp(name, "getvars") == 0) {
        if (!asstmt) {
            vc_error(g, call, VC_E_NOT_FUNCTION, name);
            return VT_ERR;
        }
        return name[0] == 'g' ? getvars(g, name, call) : makesos(g, name, call);
    }
    int known, n;
    const vclinfct *t = nullptr;
    const vclinfct *f = find_fct(g, name, call, &known, &t, &n);
    if (!known)
        return vc_pbcall(g, name, call, asstmt, handled);
    if (!f) {
        std::string given;
        for (int k = 0; k < nargs_of(call); k++) {
            int at = vc_typeof(g, arg_of(call, k));
            // A wrong argument is reported by itself and ends the search, so that the user does
            // not also get an overload error caused by it.
            if (at == VT_ERR) {
                vc_expr(g, arg_of(call, k));
                return VT_ERR;
            }
            given += std::string(k ? ", " : "") + vc_typename(at);
        }
        vc_error(g, call, VC_E_NO_OVERLOAD, name, given.c_str(), forms_of(t, n, name).c_str());
        return VT_ERR;
    }
    if (f->result == VT_NONE && !asstmt) {
        vc_error(g, call, VC_E_NOT_FUNCTION, name);
        return VT_ERR;
    }
    // The mark is taken before any argument can reserve a slot, so that the release at the end
    // covers all temporaries of this call.
    int mark = vc_slotmark(g);
    std::vector<int> temps;
    vc_linpushargs(g, call, f->args, &temps);
    builtin(g, f->builtin);
    // Done after the built-in, which still uses the temporaries. Each release pushes its own
    // operand, so a result of the function stays untouched below it.
    vc_lintemps_release(g, temps);
    vc_slotrelease(g, mark);
    return f->result;
}
