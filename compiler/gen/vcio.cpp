/*
 * The language's stream, reading, clock, random-seed, message-domain and
 * publication functions, and the stream mode constants (F_INPUT, F_OUTPUT,
 * F_APPEND, F_ERROR). Most are one built-in whose operands are the
 * arguments with the first on top; read/readln and publish need
 * code of their own:
 * - read(x, ...) sets nbread to 0, then reads each target in turn (one
 *   built-in 109 per value, with the line flag for readln, which then
 *   skips the rest of the line, also after a failure); a value that
 *   cannot be read stops the statement with an input/output failure
 *   carrying the target's name (built-in 166), so a bad token never
 *   passes silently: with ioctrl on the run goes on with iostatus set and
 *   nbread counting what was read.
 * - fwrite(fid, ...) and fwriteln are statements compiled with write
 *   (vcwrite.cpp); they stand in the table so that a use as a value is
 *   reported as one.
 * - publish(name, x) enters a set, list, array, record or module object
 *   under a new name for the hosts; the runtime takes its own reference.
 */
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

/* ---- Constants --------------------------------------------------------------------- */

struct ioconst {
    const char *name;
    int value;
};

/* Stream mode words of the stream layer: input, output, append, error. */
static const ioconst k_ioconsts[] = {
    {"F_INPUT", 0},
    {"F_OUTPUT", 2},
    {"F_APPEND", 4},
    {"F_ERROR", 8},
};

int vc_ioconst(const char *name, vcconst *out)
{
    for (const ioconst &c : k_ioconsts)
        if (name && strcmp(c.name, name) == 0) {
            out->type = VT_INT;
            out->i = c.value;
            out->r = 0;
            out->s.clear();
            return 1;
        }
    return 0;
}

/* ---- The function table ---------------------------------------------------------- */

enum { IK_PLAIN, IK_READ, IK_READLN, IK_FWRITE, IK_FWRITELN, IK_PUBLISH };

struct iofct {
    const char *name;
    int kind;
    int builtin;
    int rtype;          /* VT_NONE for a procedure */
    int nargs;
    int args[2];
    const char *sig;    /* the accepted form, for messages */
};

static const iofct k_iofcts[] = {
    {"fopen", IK_PLAIN, 102, VT_NONE, 2, {VT_STR, VT_INT}, "fopen(string, integer)"},
    {"fclose", IK_PLAIN, 103, VT_NONE, 1, {VT_INT}, "fclose(integer)"},
    {"fselect", IK_PLAIN, 104, VT_NONE, 1, {VT_INT}, "fselect(integer)"},
    {"fflush", IK_PLAIN, 105, VT_NONE, 0, {}, "fflush"},
    {"getfid", IK_PLAIN, 106, VT_INT, 1, {VT_INT}, "getfid(integer): integer"},
    {"getfname", IK_PLAIN, 155, VT_STR, 1, {VT_INT}, "getfname(integer): string"},
    {"iseof", IK_PLAIN, 107, VT_BOOL, 0, {}, "iseof: boolean"},
    {"fskipline", IK_PLAIN, 112, VT_NONE, 1, {VT_STR}, "fskipline(string)"},
    {"getreadcnt", IK_PLAIN, 115, VT_INT, 1, {VT_STR}, "getreadcnt(string): integer"},
    {"setrandseed", IK_PLAIN, 3, VT_NONE, 1, {VT_INT}, "setrandseed(integer)"},
    {"getdate", IK_PLAIN, 156, VT_INT, 0, {}, "getdate: integer"},
    {"gettime", IK_PLAIN, 157, VT_INT, 0, {}, "gettime: integer"},
    {"getclock", IK_PLAIN, 158, VT_REAL, 0, {}, "getclock: real"},
    {"bindtextdomain", IK_PLAIN, 167, VT_INT, 1, {VT_STR}, "bindtextdomain(string): integer"},
    {"gettext", IK_PLAIN, 168, VT_STR, 2, {VT_INT, VT_STR}, "gettext(integer, string): string"},
    {"unpublish", IK_PLAIN, 171, VT_NONE, 1, {VT_STR}, "unpublish(string)"},
    {"publish", IK_PUBLISH, 170, VT_NONE, 2, {VT_STR, VT_NONE},
     "publish(string, set|list|array|record|module object)"},
    {"read", IK_READ, 109, VT_NONE, -1, {}, "read(variables)"},
    {"readln", IK_READLN, 109, VT_NONE, -1, {}, "readln(variables)"},
    {"fwrite", IK_FWRITE, 172, VT_NONE, -1, {}, "fwrite(integer, values)"},
    {"fwriteln", IK_FWRITELN, 172, VT_NONE, -1, {}, "fwriteln(integer, values)"},
};

static const iofct *find_io(const char *name)
{
    for (const iofct &f : k_iofcts)
        if (name && strcmp(f.name, name) == 0)
            return &f;
    return nullptr;
}

const char *vc_io_word(int i)
{
    const int nfcts = (int)(sizeof k_iofcts / sizeof k_iofcts[0]);
    const int nconsts = (int)(sizeof k_ioconsts / sizeof k_ioconsts[0]);
    if (i < 0 || i >= nfcts + nconsts)
        return nullptr;
    return i < nfcts ? k_iofcts[i].name : k_ioconsts[i - nfcts].name;
}

static int nargs_of(const vf_node *call)
{
    return call->kind == N_CALL ? call->nkids - 1 : 0;
}

static const vf_node *arg_of(const vf_node *call, int k)
{
    return call->kind == N_CALL ? call->kids[k + 1] : nullptr;
}

static void builtin(vcgen *g, int n)
{
    vc_op(g, VLOP_BUILTIN, n);
}

/* ---- Fixed signatures ------------------------------------------------------------ */

static int plain_fits(vcgen *g, const iofct *f, const vf_node *call)
{
    if (nargs_of(call) != f->nargs)
        return 0;
    for (int k = 0; k < f->nargs; k++)
        if (!vc_assignable(f->args[k], vc_typeof(g, arg_of(call, k))))
            return 0;
    return 1;
}

/* One message for arguments that do not fit: the argument's own error
 * when it has one, else the accepted form. */
static void args_error(vcgen *g, const iofct *f, const vf_node *call)
{
    int n = nargs_of(call);
    if (f->nargs >= 0 && n != f->nargs) {
        vc_error(g, call, VC_E_NARGS, f->name);
        return;
    }
    std::string given;
    for (int k = 0; k < n; k++) {
        int t = vc_typeof(g, arg_of(call, k));
        if (t == VT_ERR) {
            vc_expr(g, arg_of(call, k));
            return;
        }
        given += std::string(k ? ", " : "") + vc_typename(t);
    }
    vc_error(g, call, VC_E_NO_OVERLOAD, f->name, given.c_str(), f->sig);
}

static int gen_plain(vcgen *g, const iofct *f, const vf_node *call)
{
    if (!plain_fits(g, f, call)) {
        args_error(g, f, call);
        return VT_ERR;
    }
    const vf_node *args[2] = {f->nargs > 0 ? arg_of(call, 0) : nullptr,
                              f->nargs > 1 ? arg_of(call, 1) : nullptr};
    vc_args_firstontop(g, args, f->args, f->nargs);
    builtin(g, f->builtin);
    return f->rtype;
}

/* ---- read and readln --------------------------------------------------------------- */

/* A target of read: a scalar variable or an array entry of a basic type. */
struct readtarget {
    const vcsym *sym = nullptr;
    const vf_node *entry = nullptr;   /* the call a(i...) of an array entry */
    const vf_node *field = nullptr;   /* r.f of a record field */
    int type = VT_ERR;
};

static int basic(int t)
{
    return t >= VT_INT && t <= VT_BOOL;
}

static int scalar_target(vcgen *g, const vf_node *a, readtarget *rt)
{
    vcsym *s = vc_lookup(g, a->text);
    if (!s) {
        vc_error(g, a, VC_E_UNKNOWN_IDENT, a->text);
        return 0;
    }
    if (s->type == VT_ERR)
        return 0;
    if (s->kind == SK_CONST || s->kind == SK_SUBR) {
        vc_error(g, a, VC_E_NOT_ASSIGNABLE, a->text);
        return 0;
    }
    if (s->readonly) {
        vc_error(g, a, VC_E_READONLY, a->text);
        return 0;
    }
    if (!basic(s->type)) {
        vc_error(g, a, VC_E_UNSUPPORTED, "Reading sets, lists or whole arrays");
        return 0;
    }
    rt->sym = s;
    rt->type = s->type;
    return 1;
}

static int entry_target(vcgen *g, const vf_node *a, readtarget *rt)
{
    const vf_node *callee = a->kids[0];
    vcsym *s = callee && callee->kind == N_IDENT ? vc_lookup(g, callee->text) : nullptr;
    if (!s || !vc_isarr(s->type)) {
        if (s && s->type == VT_ERR)
            return 0;
        if (vc_expr(g, a) != VT_ERR)
            vc_error(g, a, VC_E_NOT_ASSIGNABLE, callee ? callee->text : "");
        return 0;
    }
    if (!basic(vc_elemtype(s->type))) {
        vc_error(g, a, VC_E_UNSUPPORTED, "Reading entries of this type");
        return 0;
    }
    if (vc_arrtypeof(g, s, a) == VT_ERR) {
        vc_arrget(g, s, a); /* reports the indices' error */
        return 0;
    }
    rt->sym = s;
    rt->entry = a;
    rt->type = vc_elemtype(s->type);
    return 1;
}

static int read_target(vcgen *g, const vf_node *a, readtarget *rt)
{
    if (!a)
        return 0;
    if (a->kind == N_IDENT)
        return scalar_target(g, a, rt);
    if (a->kind == N_CALL && a->nkids > 0)
        return entry_target(g, a, rt);
    if (a->kind == N_FIELD) {
        rt->field = a;
        rt->type = vc_fieldtarget(g, a);
        return rt->type != VT_ERR;
    }
    if (vc_expr(g, a) != VT_ERR)
        vc_error(g, a, VC_E_NOT_ASSIGNABLE, "expression");
    return 0;
}

static int position_builtin(int elem)
{
    if (elem == VT_STR || elem == VT_BOOL)
        return 40;
    return elem == VT_REAL ? 42 : 41;
}

/* Stores the value on top into an array entry: the index positions (a
 * modifiable index set takes a new value), the entry's address (made when
 * missing), then the store. */
static void store_entry(vcgen *g, const readtarget *rt)
{
    const vcsym *s = rt->sym;
    int n = nargs_of(rt->entry);
    for (int k = n - 1; k >= 0; k--) {
        vc_exprto(g, arg_of(rt->entry, k), s->dims[k]);
        vc_opimm(g, VLOP_PUSHI, k);
        vc_pushsym(g, s);
        builtin(g, 19);
        builtin(g, position_builtin(s->dims[k]));
    }
    vc_pushsym(g, s);
    builtin(g, 16);
    int e = rt->type;
    vc_op(g, e == VT_REAL ? VLOP_STORED : e == VT_STR ? VLOP_STORER
             : e == VT_BOOL ? VLOP_STOREB : VLOP_STOREI);
}

static std::string target_name(const vf_node *a)
{
    if (a->kind == N_IDENT)
        return a->text;
    if (a->kind == N_CALL && a->kids[0] && a->kids[0]->kind == N_IDENT)
        return std::string(a->kids[0]->text) + "(...)";
    if (a->kind == N_FIELD && a->kids[0])
        return target_name(a->kids[0]) + "." + a->text;
    return "?";
}

static int gen_read(vcgen *g, const vf_node *call, int line)
{
    int n = nargs_of(call);
    std::vector<readtarget> targets(n);
    int ok = 1;
    for (int k = 0; k < n; k++)
        ok &= read_target(g, arg_of(call, k), &targets[k]);
    if (!ok)
        return VT_ERR;
    builtin(g, 108);
    int done = vc_label(g);
    std::vector<int> fails(n);
    for (int k = 0; k < n; k++) {
        const readtarget &rt = targets[k];
        fails[k] = vc_label(g);
        vc_opimm(g, VLOP_PUSHI, rt.type | (line ? 0x1000 : 0));
        builtin(g, 109);
        vc_jump(g, VLOP_JZ, fails[k]);
        if (rt.type == VT_BOOL) {
            /* a number read as a boolean keeps its value: make it 0 or 1 */
            vc_opimm(g, VLOP_PUSHI, 0);
            vc_op(g, VLOP_NEI);
        }
        if (rt.entry)
            store_entry(g, &rt);
        else if (rt.field)
            vc_fieldstore_top(g, rt.field);
        else
            vc_storesym(g, rt.sym);
    }
    if (line)
        builtin(g, 111);
    vc_jump(g, VLOP_JMP, done);
    for (int k = 0; k < n; k++) {
        vc_place(g, fails[k]);
        if (line)
            builtin(g, 111); /* the next readln starts on the next line */
        std::string msg = "Vorla: E-36: Read error (`" + target_name(arg_of(call, k)) + "').";
        vc_pushstr(g, msg.c_str());
        builtin(g, 166);
        if (k + 1 < n)
            vc_jump(g, VLOP_JMP, done);
    }
    vc_place(g, done);
    return VT_NONE;
}

/* ---- publish ----------------------------------------------------------------------- */

static int gen_publish(vcgen *g, const iofct *f, const vf_node *call)
{
    if (nargs_of(call) != 2) {
        vc_error(g, call, VC_E_NARGS, f->name);
        return VT_ERR;
    }
    const vf_node *name = arg_of(call, 0), *obj = arg_of(call, 1);
    int nt = vc_typeof(g, name), ot = vc_typeof(g, obj);
    if (nt != VT_STR || !(vc_iscoll(ot) || vc_isarr(ot) || vc_isuser(ot))) {
        args_error(g, f, call);
        return VT_ERR;
    }
    if (vc_objisnew(g, obj)) {
        /* the name would hold the only reference of a value nobody owns */
        vc_error(g, obj, VC_E_UNSUPPORTED, "Publishing a value that is not a variable");
        return VT_ERR;
    }
    vc_opimm(g, VLOP_PUSHI, ot);
    int mark = vc_slotmark(g);
    vchold h;
    if (vc_iscoll(ot)) {
        if (vc_collhold(g, obj, VT_NONE, &h) == VT_ERR)
            return VT_ERR;
        vc_collpush(g, &h);
    } else {
        vc_expr(g, obj);
    }
    vc_exprto(g, name, VT_STR);
    builtin(g, 170);
    if (vc_iscoll(ot))
        vc_collfree(g, &h);
    vc_slotrelease(g, mark);
    return VT_NONE;
}

/* ---- Entry points ------------------------------------------------------------------- */

int vc_iotypeofcall(vcgen *g, const char *name, const vf_node *call)
{
    const iofct *f = find_io(name);
    if (!f)
        return VT_NONE;
    if (f->kind == IK_PLAIN)
        return plain_fits(g, f, call) && f->rtype != VT_NONE ? f->rtype : VT_ERR;
    return VT_ERR; /* the others are procedures */
}

int vc_iocall(vcgen *g, const char *name, const vf_node *call, int asstmt, int *handled)
{
    const iofct *f = find_io(name);
    *handled = f != nullptr;
    if (!f)
        return VT_NONE;
    if (!asstmt && f->rtype == VT_NONE) {
        vc_error(g, call, VC_E_NOT_FUNCTION, name);
        return VT_ERR;
    }
    switch (f->kind) {
    case IK_READ: return gen_read(g, call, 0);
    case IK_READLN: return gen_read(g, call, 1);
    case IK_FWRITE:
    case IK_FWRITELN: /* statements of their own: only a value use gets here */
        vc_error(g, call, VC_E_NOT_FUNCTION, name);
        return VT_ERR;
    case IK_PUBLISH: return gen_publish(g, f, call);
    default: return gen_plain(g, f, call);
    }
}
