/*
 * The code generator's internal header, shared by its files: the type
 * model, symbols and scopes, subroutines with their overloads, the
 * instruction buffer of each subroutine (with labels resolved when the
 * program is laid out), and the state of one compile. Each file of the
 * generator owns one concern and uses the others through the functions
 * declared here.
 */
#ifndef VORLA_GEN_VCINT_H
#define VORLA_GEN_VCINT_H

#include <stdint.h>

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "modsig.h"
#include "vcgen.h"
#include "vlbimfmt.h"

/* ---- Types (vctypes.cpp) ------------------------------------------------ */
/* Basic types carry the runtime's type codes; VT_ERR marks an expression
 * whose error was already reported (no further message for it). */
enum vctype { VT_ERR = -1, VT_NONE = 0, VT_INT = 1, VT_REAL = 2, VT_STR = 3, VT_BOOL = 4,
              /* decision variables, constraints, and linear expressions (a value
               * on the stack only; see vclinear.cpp) */
              VT_MPVAR = 5, VT_LINCTR = 6, VT_LINEXP = 7 };
/* Sets and lists: the runtime's structure bits with the element type code
 * (element 0: the empty literal, whose element type the context gives). */
#define VT_SETOF(e) (0x3000 | (e))
#define VT_LISTOF(e) (0x4000 | (e))
static inline int vc_isset(int t) { return t > 0 && (t & 0xF000) == 0x3000; }
static inline int vc_islist(int t) { return t > 0 && (t & 0xF000) == 0x4000; }
static inline int vc_iscoll(int t) { return vc_isset(t) || vc_islist(t); }
static inline int vc_elemtype(int t) { return t & 0xFFF; }
/* Arrays: structure bits 0x2000 with the element type code; the index
 * sets are described by the symbol (vcsym::dims). */
#define VT_ARRAYOF(e) (0x2000 | (e))
/* The element type of a list literal of named arrays ([A, B] for diskdata):
 * each element keeps its own array type (an untyped runtime list). */
#define VT_ANYARRAY 0xFFE
static inline int vc_isarr(int t) { return t > 0 && (t & 0xF000) == 0x2000; }
/* Records and module types: type codes of the model's type table (10 and
 * above, no structure bits); their values are object references. */
static inline int vc_isuser(int t) { return t >= 10 && t <= 0xFFF; }
/* Values held by reference in cells: strings, sets, lists, arrays. */
static inline int vc_isref(int t)
{
    return t == VT_STR || vc_iscoll(t) || vc_isarr(t) || (t >= VT_MPVAR && t <= VT_LINEXP) ||
           vc_isuser(t);
}

const char *vc_typename(int t);
char vc_typeletter(int t);            /* i r s b, or 0 */
std::string vc_typesig(int t);        /* signature letters: i r s b, Ei, Ls ... */
int vc_isnum(int t);                  /* integer or real */
int vc_assignable(int to, int from);  /* a value of from may be stored in to */
int vc_basictype(const vf_node *t);   /* type of an N_TBASIC node, or VT_NONE */
/* Type of a declared type node: a basic type, a set or list of a basic
 * type (*isrange set for `range'), or VT_NONE. */
int vc_decltype(const vf_node *t, int *isrange);
/* Symbol-table kind and type word of a variable of type t. */
uint32_t vc_symkind(int t);

/* ---- Symbols and scopes (vcscope.cpp) ----------------------------------- */
enum vcsymkind {
    SK_CONST,   /* a compile-time constant: value inlined */
    SK_GLOBAL,  /* a global cell (declared variable or model parameter) */
    SK_LOCAL,   /* a frame slot (argument, local, loop index, temporary) */
    SK_SUBR,    /* an overload set of subroutines */
    SK_RETURNED /* the result slot of the function being compiled */
};

struct vcsub;

struct vcsym {
    int kind;
    int type;
    std::string name;
    int file, line, col;
    int readonly;          /* loop indices and model parameters */
    int isparam;           /* a model parameter */
    int broken;            /* SK_SUBR: an overload's header had errors */
    /* constants */
    int32_t ival;
    double rval;
    std::string sval;
    /* storage */
    uint32_t gref;         /* SK_GLOBAL: tag-3 reference */
    int slot;              /* SK_LOCAL: frame slot */
    std::vector<vcsub *> subs; /* SK_SUBR: overloads in declaration order */
    std::vector<int> dims; /* arrays: element type of each index set */
    std::vector<const vf_node *> dimsrc; /* arrays: the index set expressions */
    const vf_node *value = nullptr; /* constant sets and lists: the declared value */
    uint32_t arrword = 0;  /* arrays declared in the model: the type word made with */
    std::vector<char> rangedims; /* such arrays: 1 where the index set is a range */
    int implicit = 0;      /* declared by its first assignment */
    int req = 0;           /* a package's requirement: its entry has no value */
};

struct vcscope {
    std::map<std::string, vcsym *> names;
};

/* A subroutine: procedure (rtype VT_NONE) or function. */
struct vcsub {
    std::string name;
    int rtype;
    std::vector<int> ptypes;
    std::vector<std::string> pnames;
    std::vector<const vf_node *> ptnodes; /* declared type of each parameter */
    int func;             /* index in the compile's function list */
    int defined;          /* its body was compiled or is being compiled */
    int entered;          /* its public symbol entry is listed */
    int file, line, col;  /* where it was first declared */
    int req = 0;          /* a package's required subroutine: entry without code */
};

/* ---- Instruction buffers (vcemit.cpp) ----------------------------------- */
enum vcinskind {
    IK_OP,     /* the word alone */
    IK_REF,    /* word + reference operand */
    IK_IMM,    /* word + immediate */
    IK_REAL,   /* word + 8-byte real */
    IK_HDR,    /* subroutine header: skip 2, locals, arguments */
    IK_JUMP,   /* word + code reference to the word before a label */
    IK_CALL,   /* call of function number opnd */
    IK_LINE,   /* a statement start: line mark (debug) or offset only */
    IK_LABEL,  /* a label position (no code) */
    IK_MODFCT, /* module function: opnd = module << 16 | slot in its pair table */
    IK_BLKOPEN, /* a debug block starts (opnd: block number; no code) */
    IK_BLKCLOSE,
    IK_NONE    /* an instruction taken out again (no code) */
};

struct vcins {
    int kind;
    uint32_t word;
    uint32_t opnd;   /* reference, immediate, label, function number, line word */
    double real;
};

struct vcfunc {
    std::string name;      /* symbol name ("!zoumai" for the main procedure) */
    std::vector<vcins> code;
    int nargs = 0;
    int nslots = 0;        /* highest slot used */
    int top = 0;           /* highest slot in use at this point */
    int full = 0;          /* the slot limit was reported */
    /* slots of set and list locals (cleared on entry, released at the
     * end) and of set and list parameters (released at the end) */
    std::vector<std::pair<int, int>> colls;   /* slot, type */
    std::vector<char> reserved;                /* slots no temporary may take */
    std::vector<std::pair<int, int>> collargs;
    /* slots of scalar locals declared by their first assignment: cleared
     * on entry, so that a read on a path that skipped the assignment
     * finds zero */
    std::vector<std::pair<int, int>> zeroed;   /* slot, type */
};

/* A scope of local names for the debugger: a subroutine's body or a loop's. */
struct vclocal {
    std::string name;
    int slot;
    int type;
};

struct vcblock {
    int bystmt;            /* opened by a statement (a loop), else 0 */
    std::vector<vclocal> locals;
    /* after layout: line index of the opening statement + 1 (0: none),
     * first and last line index inside, order in which it closed */
    int open = 0, first = 0, last = -1, closed = -1;
};

/* ---- Loops ----------------------------------------------------------------- */
struct vcloop {
    int brk;   /* label after the loop */
    int nxt;   /* label of the next iteration */
};

/* ---- Modules (vcmodule.cpp) ------------------------------------------------ */
struct vcmod {
    vms_module m;
    std::vector<int> codes;      /* the binding table: codes in first-use order */
    std::vector<int> readpars, setpars;
    uint32_t pairs = 0;          /* the pair table in the global area */
    bool implicit = false;       /* used because a used module requires it */
};

/* ---- The type table (vctypetab.cpp) -------------------------------------------- */
/* One slot of the model's type table (type code 10 + its index). */
enum vctslotkind { TS_MODULE, TS_RECORD, TS_SET, TS_LIST, TS_ARRAY, TS_PROBLEM };
struct vcfield {
    std::string name;
    int type;              /* compiler type of the field */
    uint32_t word;         /* the field's type word in the definition */
    std::vector<int> dims; /* array fields: element type of each index set */
    const vf_node *src = nullptr; /* array fields: the declared type */
};
struct vctypeslot {
    int kind;              /* vctslotkind */
    std::string name;      /* record types: the model's name; module types: the module's */
    int mod = -1;          /* module types: index in vcgen::mods */
    int mcode = 0;         /* module types: the type's code in its module */
    int probext = 0;       /* module types extending mpproblem */
    uint32_t d = 0;        /* definition word of a model-defined slot */
    std::vector<uint32_t> refs;   /* problem components; array index-set cells */
    std::vector<vcfield> fields;  /* records */
    const vf_node *node = nullptr; /* records: the record type node */
};

/* ---- The compile -------------------------------------------------------------- */
struct vcgen {
    const vc_genopts *o;
    vf_diag *d;
    bimwriter *w;
    std::vector<vcscope> scopes;        /* 0: global */
    std::vector<vcsym *> allsyms;       /* owned */
    std::vector<vcsub *> allsubs;       /* owned */
    std::vector<vcfunc> funcs;          /* 0: main */
    int cur = 0;                        /* function being compiled */
    std::vector<int> labels;            /* label -> its instruction index (-1 until placed) */
    std::vector<vcloop> loops;
    /* public symbol entries in declaration order: a symbol or a subroutine */
    std::vector<std::pair<vcsym *, vcsub *>> entries;
    std::vector<vcsym *> params;        /* model parameters, in declaration order */
    std::map<const vf_node *, vcsub *> subof; /* subroutine of each header node */
    std::vector<vcmod *> mods;          /* modules of `uses', in order */
    /* messages about subroutine headers, found before any code is compiled
     * and reported when the walk reaches the header (source order) */
    struct deferred {
        const vf_node *at;
        int id;
        std::string arg;
    };
    std::map<const vf_node *, std::vector<deferred>> later;
    std::vector<vcblock> blocks;        /* debug blocks */
    std::vector<int> blkstack;          /* blocks open at this point */
    int nerrors = 0;
    /* the first name declared with an unusable type: its declaration must
     * have been reported, else the compile fails here rather than leaving
     * every use of the name without code */
    const vcsym *errdecl = nullptr;
    /* line table after layout */
    std::vector<uint32_t> lifis, adrs;
    std::vector<uint32_t> funcoff;      /* byte offset of each function */
    /* memos by node, looked up once or more per operator: hashed, so that
     * a chain of a million operators is not a million tree searches */
    std::unordered_map<const vf_node *, int> notconst; /* folding: subtrees known not constant */
    std::unordered_map<const vf_node *, int> typememo; /* types of operator nodes already computed */
    std::vector<vctypeslot> types;      /* the model's type table */
    std::map<std::string, const vf_node *> typenames; /* named types: their type nodes */
    int noimplicit = 0;                 /* `options noimplicit': every name declared */
    int subscope = 0;                   /* scope of the current subroutine's locals (0: main) */
    /* index sets written as constant ranges: one shared range per bounds */
    std::map<std::pair<int32_t, int32_t>, vcsym *> ranges;
    /* packages (vcpackage.cpp): the unit compiled is one; the packages the
     * model uses ("!pkglst", "!pkgver"), their parsed sources and the
     * tree that joins their items with the model's; the declarations
     * their requirements ask the model for (with the package's name) */
    int package = 0;
    std::vector<std::pair<std::string, uint32_t>> pkgs;
    std::vector<vf_unit *> pkgunits;
    vf_ast *splice = nullptr;
    std::vector<std::pair<const vf_node *, std::string>> reqdecls;
    int nreqs = 0;                      /* requirements of the package compiled */
    /* sets named by a `finalize' compiled so far (source order): arrays
     * declared over them afterwards leave the storage to the runtime */
    std::set<const vcsym *> finalized;
    /* annotations (vcannot.cpp): per identifier ("" the unit's own), name -> value */
    std::map<std::string, std::map<std::string, std::string>> annots;
};

/* vcgen.cpp: messages */
void vc_error(vcgen *g, const vf_node *at, int id, ...);

/* vcscope.cpp */
void vc_pushscope(vcgen *g);
void vc_popscope(vcgen *g);
vcsym *vc_lookup(vcgen *g, const char *name);
/* A new symbol in the innermost scope; null (after message) when the name
 * is taken in that scope. */
vcsym *vc_declare(vcgen *g, const vf_node *at, const char *name, int kind, int type);
/* The same in the scope of that index. */
vcsym *vc_declare_in(vcgen *g, size_t scope, const vf_node *at, const char *name, int kind,
                     int type);
vcsym *vc_newsym(vcgen *g);
int vc_newslot(vcgen *g, const vf_node *at);
/* A slot of the whole subroutine that no other name or temporary ever
 * shares (set and list locals). */
int vc_reserveslot(vcgen *g, const vf_node *at);
/* Slots taken after a mark are given back when the construct that took
 * them (a loop, a case, a temporary) ends. */
int vc_slotmark(vcgen *g);
void vc_slotrelease(vcgen *g, int mark);

/* vcemit.cpp */
int vc_newfunc(vcgen *g, const std::string &name, int nargs);
void vc_op(vcgen *g, int opcode, int param = 0);
void vc_opref(vcgen *g, int opcode, uint32_t ref);
void vc_opimm(vcgen *g, int opcode, int32_t v);
void vc_opreal(vcgen *g, int opcode, double v);
void vc_pushstr(vcgen *g, const char *s);   /* a text reference (null for "") */
int vc_label(vcgen *g);
void vc_place(vcgen *g, int label);
void vc_jump(vcgen *g, int opcode, int label);
void vc_call(vcgen *g, int func);
void vc_line(vcgen *g, const vf_node *at);
/* A function's `returned := v' right before its end, or jumping there,
 * returns v from the stack (vcemit.cpp); not in debug mode. */
void vc_shortreturns(vcgen *g);
void vc_pushslot(vcgen *g, int type, int slot);
void vc_popslot(vcgen *g, int type, int slot);
/* Lays out every function (main first) into the writer. */
void vc_flush(vcgen *g);

/* vcexpr.cpp */
/* Type of an expression without emitting or reporting (VT_ERR when it
 * would give an error). */
int vc_typeof(vcgen *g, const vf_node *e);
/* Emits the expression; returns the type pushed (VT_ERR after a message). */
int vc_expr(vcgen *g, const vf_node *e);
/* Emits the expression converted to type want (integer to real); reports
 * a mismatch with message id; returns want or VT_ERR. */
int vc_exprto(vcgen *g, const vf_node *e, int want);
void vc_convert(vcgen *g, int from, int to);
void vc_cond(vcgen *g, const vf_node *e);   /* a boolean on top */
/* Jumps to target when the condition is `when' (1 true, 0 false). */
void vc_branch(vcgen *g, const vf_node *e, int target, int when);
void vc_pushsym(vcgen *g, const vcsym *s);
void vc_storesym(vcgen *g, const vcsym *s);

/* vcfold.cpp: constant folding */
struct vcconst {
    int type;
    int32_t i;
    double r;
    std::string s;
};
/* 1 with the value when e is a constant expression, 0 otherwise. */
int vc_fold(vcgen *g, const vf_node *e, vcconst *out);
void vc_pushconst(vcgen *g, const vcconst *c);

/* vccall.cpp: calls of subroutines and built-in functions */
int vc_callexpr(vcgen *g, const vf_node *call, int asstmt);
int vc_typeofcall(vcgen *g, const vf_node *call);
/* Pushes the arguments so that the first is on top. */
void vc_args_firstontop(vcgen *g, const vf_node *const *args, const int *types, int n);

/* vcstmt.cpp */
void vc_block(vcgen *g, const vf_node *b);
void vc_stmt(vcgen *g, const vf_node *s);

/* vcwrite.cpp */
void vc_write(vcgen *g, const vf_node *s);

/* vcdecl.cpp */
void vc_decls(vcgen *g, const vf_node *decls, int local);
/* `name := v' with name not declared: without `options noimplicit', a
 * variable of the value's type declared there (a global in the main
 * program, a local of the subroutine); null when it cannot be one. */
vcsym *vc_implicit(vcgen *g, const vf_node *name, const vf_node *v);
void vc_parameters(vcgen *g, const vf_node *params);
void vc_symentries(vcgen *g);

/* vcpackage.cpp */
/* The unit's items with those of the packages its `uses' names joined in:
 * a package's declarations and statements where it is used, its
 * subroutine bodies after the model's items (they may use what the
 * model defines for the package's requirements). The model itself when
 * it uses no package. */
const vf_node *vc_pkgsplice(vcgen *g, const vf_node *model);
/* File type and version word of the unit for the writer's header. */
int vc_pkgheader(const vf_node *model, uint32_t *version);
/* A package's own `requirements' block (compiled alone). */
void vc_pkgreqs(vcgen *g, const vf_node *reqs);
/* Each declaration a used package requires is defined by the model. */
void vc_pkgcheck(vcgen *g);
/* "!pkglst", "!pkgver"; for a package "!nbreq" and "!pkgsrc". */
void vc_pkgfinish(vcgen *g);
void vc_pkgrelease(vcgen *g);

/* vcannot.cpp: `!@name value' annotations, written as "!@" tables */
void vc_annotations(vcgen *g, const vf_unit *u, const vf_node *model);
void vc_annotfinish(vcgen *g);

/* vcsubr.cpp */
void vc_subheaders(vcgen *g, const vf_node *model);
void vc_subroutine(vcgen *g, const vf_node *n);
void vc_checkforwards(vcgen *g);
vcsub *vc_findsub(vcgen *g, const vcsym *set, const std::vector<int> &ptypes);

/* vcdebug.cpp */
void vc_blockopen(vcgen *g, int bystmt);
void vc_blockclose(vcgen *g);
/* A local name visible to the debugger in the innermost block. */
void vc_addlocal(vcgen *g, const std::string &name, int slot, int type);
void vc_debugtables(vcgen *g);

/* vcmodule.cpp */
void vc_uses(vcgen *g, const vf_node *u);
/* The module owner, whose type a used module imports, used too (its
 * index in g->mods), so that the model may name that type without `uses';
 * -1 when no used module imports from it or it cannot be loaded. */
int vc_modimport(vcgen *g, const std::string &owner);
/* A module constant of that name: 1 with its value. */
int vc_modconst(vcgen *g, const char *name, vcconst *out);
/* A module function of that name exists. */
int vc_modhas(vcgen *g, const char *name);
int vc_modtypeof(vcgen *g, const vf_node *call);
/* A used module has a function of the call's name that takes its
 * arguments: it is called even where a core function has that name
 * (getsize of a module's object), no message otherwise. */
int vc_modaccepts(vcgen *g, const vf_node *call);
/* Every argument of the call is an integer or a real, and the module
 * function chosen for it takes one of them only as a constraint ('c'). */
int vc_modnumbersonly(vcgen *g, const vf_node *call);
int vc_modcall(vcgen *g, const vf_node *call, int asstmt);
/* vcmodlogic.cpp: and, or, not on module values or linear constraints
 * through a used module's operators; VT_NONE when they do not apply. */
int vc_modlogictypeof(vcgen *g, const vf_node *e);
int vc_modlogic(vcgen *g, const vf_node *e);
/* Such an expression, or a function's new object of a type that a module's
 * "@_" takes, as a statement: 1 when compiled (the module's "@_"). */
int vc_modlogicstmt(vcgen *g, const vf_node *e);
/* Module control parameters: 1 when found (number, type word with access
 * bits 0x1000 read, 0x2000 write, module index). */
int vc_modparam(vcgen *g, const char *name, int *number, int *type, int *mod);
void vc_modgetpar(vcgen *g, int mod, int number);
void vc_modsetpar(vcgen *g, int mod, int number);
/* The binding prologue (inserted at the start of the main program), the
 * pair tables and the requirement tables; then the modules are released. */
void vc_modfinish(vcgen *g);
void vc_modrelease(vcgen *g);

/* vccoll.cpp: set and list values. A set or list expression compiled by
 * vc_expr leaves a reference that its consumer owns (released by it or
 * consumed by a built-in). */
enum { CM_OWN, CM_PRIV, CM_BORROW };
/* Types of the set and list operators; VT_NONE when none applies. */
int vc_colltypeof(vcgen *g, const vf_node *e);
/* Emits a set or list expression: CM_OWN an owned reference (possibly
 * shared), CM_PRIV an owned reference that nothing else holds (may be
 * changed in place). want gives the element type of empty literals. */
int vc_collvalue(vcgen *g, const vf_node *e, int want, int mode);
/* A set or list held for a while: a named variable as it is, anything
 * else computed into a temporary slot (released by vc_collfree). */
struct vchold {
    const vcsym *sym = nullptr;
    int slot = -1;
    int type = VT_ERR;
};
int vc_collhold(vcgen *g, const vf_node *e, int want, vchold *h);
void vc_collpush(vcgen *g, const vchold *h);
void vc_collfree(vcgen *g, const vchold *h);
void vc_collrelease_top(vcgen *g, int type);  /* releases the reference on top */
int vc_collbinop(vcgen *g, const vf_node *e);  /* operators on sets and lists */
/* `:=', `+=', `-=' on a set or list variable. */
void vc_collassign(vcgen *g, const vf_node *a, vcsym *s, const vf_node *v);
/* A new empty set or list stored into the symbol's storage. */
void vc_collcreate(vcgen *g, const vcsym *s, int isrange);
/* A new empty modifiable set (a range when isrange) or list of the
 * compiler type, its reference pushed. */
void vc_collnew(vcgen *g, int type, int isrange);
/* Core functions on sets and lists: the result type, or VT_NONE when the
 * call is not one of them. */
int vc_colltypeofcall(vcgen *g, const char *name, const vf_node *call);
int vc_collcall(vcgen *g, const char *name, const vf_node *call, int asstmt, int *handled);
/* The prologue and epilogue of a function owning set and list slots. */
void vc_collepilogue(vcgen *g);
void vc_collprologue(vcgen *g, int func);

/* vcarray.cpp: arrays */
/* Declares the names of an N_VAR of array type and makes the arrays; an
 * index set given by its type (`range', `set of string', `string') is a
 * new empty set of the array's own, which grows as entries are made. */
void vc_arrdecl(vcgen *g, const vf_node *names, const vf_node *type, int local);
/* The element type of an entry a(i...), VT_ERR when the call is wrong. */
int vc_arrtypeof(vcgen *g, const vcsym *s, const vf_node *call);
int vc_arrget(vcgen *g, const vcsym *s, const vf_node *call);
/* a(i...) := v, += v, -= v. */
void vc_arrassign(vcgen *g, const vf_node *a, const vcsym *s, const vf_node *call, const vf_node *v);
/* Element type of an array parameter's type node, VT_NONE when it is not
 * one the generator takes. */
int vc_arrparamtype(vcgen *g, const vf_node *type);
/* The node is a type (an index set given by its type). */
int vc_istypenode(const vf_node *e);
/* In a subroutine's body: the index sets of array parameter p (named
 * index sets become read-only locals bound to the array's sets). */
void vc_arrparam(vcgen *g, vcsym *p, const vf_node *type);
/* An array argument has the dimensions of its parameter: 0 after a message. */
int vc_arrargcheck(vcgen *g, const vf_node *arg, const vf_node *ptype);
/* exists(a(i...)) and delcell(a(i...)): VT_NONE when the call is not one. */
int vc_arrtypeofcore(vcgen *g, const char *name, const vf_node *call);
int vc_arrcore(vcgen *g, const char *name, const vf_node *call, int *handled);
/* a(i...) :: [values] and a :: (indices) [values]. */
void vc_arrinit(vcgen *g, const vf_node *s);

/* vcarrwhole.cpp: whole arrays */
/* The hidden global holding the shared range of an index set written as
 * a constant range (lo <= hi), null for any other index set. */
const vcsym *vc_sharedrange(vcgen *g, const vf_node *e);
/* Makes the shared ranges at the start of the main program. */
void vc_rangeprologue(vcgen *g);
/* A := B for a named array s. */
void vc_arrcopy(vcgen *g, const vf_node *a, const vcsym *s, const vf_node *v);
/* A = B, A <> B: VT_BOOL, VT_ERR for arrays that cannot be compared,
 * VT_NONE when no operand is a named array; and the code. */
int vc_arrcmptypeof(vcgen *g, const vf_node *e);
int vc_arrcompare(vcgen *g, const vf_node *e);

/* vciter.cpp: loops over ranges, sets and lists (forall and aggregates) */
struct vclevel {
    int kind;           /* 0 range, 1 set, 2 list */
    int slot, hislot;   /* index (range), position (set) or value (list); bound or iterator */
    int top, cont, exit;
    int elem;           /* index type */
    int debug = 1;
    int consthi = 0;    /* a range whose upper bound is a constant below the largest integer */
    int32_t hival = 0;  /* that bound */
    vchold h;
    /* a loop over the existing entries of an array (vcentries.cpp): the
     * array, the tuple's slots and each index name's slot */
    const vcsym *arr = nullptr;
    std::vector<int> tuple, elems;
    /* a walk under fixed indices (vcentmask.cpp): the free dimensions */
    uint32_t mask = 0;
};
struct vcnest {
    std::vector<vclevel> levels;
    int brk = -1;       /* leave every level (temporaries released) */
    int ok = 1;
    int debug = 1;      /* indices listed for the debugger (forall, not aggregates) */
};
/* Opens the index levels of an N_ITERS node (names declared in the
 * innermost scope); the body follows, then vc_nestclose. */
void vc_nestopen(vcgen *g, const vf_node *iters, vcnest *n);
void vc_nestclose(vcgen *g, vcnest *n);
/* The type of an aggregate and its code. */
int vc_aggtypeof(vcgen *g, const vf_node *e);
int vc_aggregate(vcgen *g, const vf_node *e);
/* Declares the index names of iters with their types, without code (for
 * typing the expressions that use them). */
void vc_declareindices(vcgen *g, const vf_node *iters);

/* vcentries.cpp: `forall(i in I, j in J | exists(A(i,j)))' over the
 * index sets of A walks A's existing entries instead of every tuple. */
enum { LV_ENTRIES = 3 };
/* 1 when iters has that form: the single level is opened (names
 * declared), 0 when it has not (nothing emitted). */
int vc_entries_open(vcgen *g, const vf_node *iters, vcnest *n);
void vc_entries_close(vcgen *g, const vclevel *lv);
/* The global named symbol e names, null for anything else; whether the
 * loop source src is the index set of dimension k of the array a. */
const vcsym *vc_entries_global(vcgen *g, const vf_node *e);
int vc_entries_sameset(vcgen *g, const vcsym *a, int k, const vf_node *src);

/* vcentmask.cpp: `c in COLS | exists(A(r, c))' with the other indices
 * fixed walks the entries of A under them. 1 when the index name, its
 * source and its condition have that form: the level is opened (the name
 * declared, the condition implied), 0 when not (nothing emitted). */
int vc_masked_open(vcgen *g, const vf_node *name, const vf_node *src, const vf_node *cond,
                   vclevel *lv);
void vc_masked_close(vcgen *g, const vclevel *lv);

/* vcinfo.cpp */
void vc_info(vcgen *g, std::string *out);

/* Runtime control parameters (vccall.cpp): number and type word, -1 when
 * unknown. */
int vc_ctrlpar(const char *name, int *type);

/* vctypetab.cpp: the model's type table (records, module types, problem
 * types). Type codes are 10 + the slot; "!libtyp" gets one word per slot
 * and each model-defined slot its type-definition entry. */
/* The code of a problem type with these component type words (0 for the
 * mathematical-programming part), made once per distinct list. */
int vc_typetab_problem(vcgen *g, const std::vector<uint32_t> &components);
/* Writes "!libtyp" and the type definitions (called once, at the end). */
void vc_typetab_finish(vcgen *g);
/* The code of a module's type (mod: index in g->mods, mcode: the type's
 * number in the module), one slot per type. */
int vc_typetab_module(vcgen *g, int mod, int mcode);
/* The components of the model's problems: empty when no used module
 * extends mpproblem, else 0 (the mathematical-programming part) and the
 * code of each extension type of the used modules. */
std::vector<uint32_t> vc_typetab_mpcomponents(vcgen *g);
/* Model-defined slots (records, and the set, list and array types that
 * record fields need); the slot is filled by the caller. */
int vc_typetab_new(vcgen *g, int kind, const std::string &name);
/* The code of a set or list type of that definition word (the runtime's
 * type word: structure, element code, modifiable and general bits), one
 * slot per distinct type. */
int vc_typetab_coll(vcgen *g, uint32_t d);
/* The same for the compiler type of a set (a range when isrange) or list. */
int vc_typetab_collof(vcgen *g, int t, int isrange);
/* The slot of a type code, null when the code is not one of the table. */
vctypeslot *vc_typetab_slot(vcgen *g, int code);

/* ---- Sections owned by later concerns: declarations of vcrecord.cpp,
 * vcobject.cpp, vclinear.cpp, vcproblem.cpp, vcinits.cpp, vcio.cpp
 * follow, each under its own heading. */

/* ---- vcrecord.cpp, vcobject.cpp: records, named types, module-type
 * objects ---------------------------------------------------------------- */
/* The name of a record or module type code for messages and signatures,
 * null when the code names no such type of the compile. */
const char *vc_usertypename(int t);
/* t is a record type of the compile. */
int vc_isrecordtype(int t);
/* The identifier block's lines of the named record types. */
void vc_recinfo(vcgen *g, std::string *out);
/* Reads the model's `uses' (the modules' types) and registers the named
 * types of its declarations blocks before the subroutine headers are read
 * (so that parameters may be of those types). */
void vc_typedecls(vcgen *g, const vf_node *model);
/* The compile is over: type codes name no types any more (no pointer to
 * its state is kept). */
void vc_typedecls_end(vcgen *g);
/* An N_TYPEDEF reached by the walk: its deferred messages and the code
 * it needs (the index sets of array fields). */
void vc_typedef(vcgen *g, const vf_node *n, int local);
/* The type node a named type stands for (aliases followed), or t. */
const vf_node *vc_resolvetype(vcgen *g, const vf_node *t);
/* The code of a record or module type node, VT_NONE when t is not one. */
int vc_usertype(vcgen *g, const vf_node *t);
/* Declares variables of a record or module type: 1 when handled. */
int vc_objdecl(vcgen *g, const vf_node *names, const vf_node *type, int local);
/* r.f: type (no message) and code. */
int vc_fieldtypeof(vcgen *g, const vf_node *e);
int vc_field(vcgen *g, const vf_node *e);
/* r.f := v, += v, -= v. */
void vc_fieldassign(vcgen *g, const vf_node *a);
/* A field as the target of read: its basic type, VT_ERR after a message;
 * then the value on top stored into it. */
int vc_fieldtarget(vcgen *g, const vf_node *e);
void vc_fieldstore_top(vcgen *g, const vf_node *e);
/* Entries of array fields: r.a(i...) read, its type, and assigned. */
int vc_isfieldentry(const vf_node *e);
int vc_fieldentrytypeof(vcgen *g, const vf_node *call);
int vc_fieldentry(vcgen *g, const vf_node *call);
void vc_fieldentryassign(vcgen *g, const vf_node *a);
/* x := v for a variable of a record or module type: a copy. */
void vc_objassign(vcgen *g, const vf_node *a, const vcsym *s, const vf_node *v);
/* With the source object (the value of v) below the target on the stack:
 * the source copied into the target, both taken off (a source that was a
 * new object is released). */
void vc_objcopy_top(vcgen *g, const vf_node *v, int type);
/* Releases the object on top (built-in 125). */
void vc_objrelease_top(vcgen *g, int type);
/* A value of a record or module type printed with "%T" (on the stream
 * whose number is in fidslot, or the current output when it is -1). */
void vc_objwrite(vcgen *g, const vf_node *v, const vf_node *width, std::string *fmt,
                 int fidslot);
/* = and <> on records and module objects: the type (VT_BOOL, or VT_NONE
 * when the operands are not such values) and the code. */
int vc_objcmptypeof(vcgen *g, const vf_node *e);
int vc_objcompare(vcgen *g, const vf_node *e);
/* The type that keeps values of type t (an array: its entries) from being
 * compared, or VT_NONE when they can be: a module type without a compare
 * operation, decision variables and constraints, also as fields of a
 * record or entries of an array field. */
int vc_objnocompare(vcgen *g, int t);
/* `reset(x)' of a module-type value: its type (VT_NONE when the call is
 * no reset), and the code (*handled set when the call is one). */
int vc_objtypeofcore(vcgen *g, const char *name, const vf_node *call);
int vc_objcore(vcgen *g, const char *name, const vf_node *call, int *handled);
/* The expression is a new object that its consumer must release (a module
 * function's result). */
int vc_objisnew(vcgen *g, const vf_node *e);
/* The code of the module type tname as module mod's signatures name it,
 * VT_ERR when it is not a type of a used module. */
int vc_objmodtype(vcgen *g, int mod, const std::string &tname);
/* The arguments of a call pushed first on top when one of them is a new
 * object (1; the slots of the new ones in *held, released after the call
 * with vc_objargs_release), else nothing done (0). */
int vc_objargs(vcgen *g, const vf_node *const *args, const int *want, int n, int firstontop,
               std::vector<std::pair<int, int>> *held);
/* Results of the model's functions: sets, lists, records, module types
 * (VT_NONE for another type node); the code of the result in the
 * subroutine's entry (a set or list result names a set or list type of
 * the type table, made when the header is read); the empty object or set
 * a function's `returned' starts with; a result a call statement drops. */
int vc_resulttype(vcgen *g, const vf_node *t);
uint32_t vc_resultcode(vcgen *g, int rtype);
void vc_resultmake(vcgen *g, const vcsym *r);
void vc_dropresult(vcgen *g, const vf_node *call, int type);
void vc_objargs_release(vcgen *g, const std::vector<std::pair<int, int>> &held);
/* At the end of the main program: the global variables and arrays that
 * hold module objects (module types, records with such fields) released,
 * their cells cleared. */
void vc_objepilogue(vcgen *g);

/* ---- vclinear.cpp, vcctr.cpp, vcproblem.cpp: decision variables,
 * linear expressions, constraints and problems ---- */
static inline int vc_islinobj(int t) { return t == VT_MPVAR || t == VT_LINCTR; }
/* Element type of mpvar or linctr type nodes, VT_NONE for other nodes. */
int vc_lintype(const vf_node *t);
/* The linear type of an operator or aggregate node: VT_LINEXP for a
 * linear expression, VT_LINCTR for a comparison of linear expressions (a
 * constraint), VT_ERR for a wrong use of linear operands, VT_NONE when no
 * operand is linear. */
int vc_lintypeof(vcgen *g, const vf_node *e);
/* Emits such a node: a linear expression (VT_LINEXP), or a comparison
 * made a pending constraint by built-in 56 (VT_LINCTR, owned). */
int vc_linexpr(vcgen *g, const vf_node *e);
/* Emits any expression as a linear expression (numbers, variables and
 * constraints converted); VT_ERR after a message. */
int vc_linvalue(vcgen *g, const vf_node *e);
/* A comparison of linear operands (a constraint). */
int vc_isctrcmp(vcgen *g, const vf_node *e);
/* Pushes the expression of such a comparison, then its type word; 0
 * after a message. */
int vc_linctrparts(vcgen *g, const vf_node *e);
/* Module arguments: those made constraints for the call (a number, a
 * variable, an expression or a comparison given for a constraint) are
 * built into temporaries, released by vc_lintemps_release after the call,
 * and so are new module objects given (function results); the others are
 * compiled as vc_args_firstontop does. */
int vc_linneedsctr(vcgen *g, const vf_node *arg, int want, int toctr);
void vc_linargs(vcgen *g, const vf_node *const *args, const int *want, const int *toctr, int n,
                std::vector<int> *temps);
void vc_lintemps_release(vcgen *g, const std::vector<int> &temps);
/* Core functions of one built-in each. Argument letters: C a linctr, L
 * any linear value or number (made a temporary constraint), v an mpvar, r
 * a real, i an integer, b a boolean, s a string; the first argument is
 * pushed last (on top). */
struct vclinfct {
    const char *name;
    const char *args;
    int builtin;
    int result;        /* VT_NONE for a procedure */
};
extern const vclinfct vc_pbfcts[];
extern const int vc_npbfcts;
/* exportprob, and problems in declarations (vcproblem.cpp). */
int vc_pbtypeofcall(vcgen *g, const char *name, const vf_node *call);
int vc_pbcall(vcgen *g, const char *name, const vf_node *call, int asstmt, int *handled);
/* 1 when the arguments fit the letters (no message). */
int vc_linargsfit(vcgen *g, const vf_node *call, const char *letters);
/* Pushes the arguments by the letters, temporaries into slots. */
void vc_linpushargs(vcgen *g, const vf_node *call, const char *letters, std::vector<int> *temps);
/* EP_MIN, EP_MAX, EP_MPS, EP_STRIP: 1 with the value. */
int vc_linconst(const char *name, vcconst *out);
/* Declarations of scalars of type mpvar or linctr. */
void vc_lindecl(vcgen *g, const vf_node *names, const vf_node *type, int local);
/* Releases the variable or constraint reference on top. */
void vc_linrelease_top(vcgen *g, int type);
/* c := v, c += v, c -= v on a linctr variable or array entry (entry: the
 * call node, s the array). */
void vc_ctrassign(vcgen *g, const vf_node *a, const vcsym *s, const vf_node *entry,
                  const vf_node *v);
/* Expression statements that are constraints; 0 when e is not one. */
int vc_ctrstmt(vcgen *g, const vf_node *e);
/* x is_integer ... statements. */
void vc_ctrtype(vcgen *g, const vf_node *s);
/* Core functions of variables, constraints and problems (getsol, ...,
 * exportprob): result type, VT_NONE when the name is not one of them. */
int vc_lintypeofcall(vcgen *g, const char *name, const vf_node *call);
int vc_lincall(vcgen *g, const char *name, const vf_node *call, int asstmt, int *handled);
/* The type code of the model's problems (mpproblem with the used
 * modules' problem extensions). */
int vc_pbtype(vcgen *g);
/* `with P do ... end-do'. */
void vc_with(vcgen *g, const vf_node *s);
/* Opens the main problems (built-in 75 with 0) at the start of the main
 * program when the program works on variables, constraints or problems or
 * uses a module; called before the module binding is inserted. */
void vc_linprologue(vcgen *g);
/* vcarray.cpp: the address of an entry (made when missing), for entries
 * of object type. */
void vc_arrentryaddr(vcgen *g, const vcsym *s, const vf_node *call);

/* ---- vcsolarr.cpp: solution values of whole arrays ---- */
/* The array x when e is getsol(x) with x an array of decision variables
 * or constraints, else null. */
const vcsym *vc_solarray_of(vcgen *g, const vf_node *e);
/* Makes the array of reals holding the solution value of each existing
 * entry of a, over a's index sets; returns the slot that holds it (the
 * caller releases it with built-in 15). */
int vc_solarray(vcgen *g, const vcsym *a, const vf_node *at);

/* ---- vcinits.cpp: initialisations blocks ---- */
/* An N_INITS block compiled into one call of built-in 114. */
void vc_inits(vcgen *g, const vf_node *s);

/* ---- vcio.cpp: stream, reading, clock, message-domain and publication
 * functions, stream mode constants ---------------------------------------- */
/* F_INPUT, F_OUTPUT, F_APPEND, F_ERROR: 1 with the value. */
int vc_ioconst(const char *name, vcconst *out);
/* Result type of such a call (VT_NONE when name is not one of them). */
int vc_iotypeofcall(vcgen *g, const char *name, const vf_node *call);
int vc_iocall(vcgen *g, const char *name, const vf_node *call, int asstmt, int *handled);

/* ---- vcmodargs.cpp: sets, lists and arrays passed to module functions ---- */
/* The named array an argument names (a global, local or parameter), or
 * null. */
const vcsym *vc_modarrsym(vcgen *g, const vf_node *arg);
/* The type a set or list argument is built as for the parameter item (an
 * empty literal takes the item's element type); argtype otherwise. */
int vc_modargwant(const vms_item *param, int argtype);
/* The type is one that vc_modcollarg passes. */
int vc_modcontainer(int want);
/* Pushes the object of a set, list or array argument: a named one as it
 * is, any other set or list value computed into a slot that is appended
 * to temps (as -type, slot) for vc_lintemps_release. 0 after a message. */
int vc_modcollarg(vcgen *g, const vf_node *arg, int want, std::vector<int> *temps);

/* ---- vcmodop.cpp: operators defined by modules ---- */
/* The type of an operator node (binary arithmetic, negation, `sum') that a
 * used module's operator takes; VT_NONE when no module operator applies,
 * VT_ERR when the operands ask for one that no module has. */
int vc_modoptypeof(vcgen *g, const vf_node *e);
/* Compiles such a node; its result is a new object. */
int vc_modop(vcgen *g, const vf_node *e);
int vc_modopisnew(vcgen *g, const vf_node *e);
/* `:=', `+=', `-=' on a variable of a module type through the module's
 * "@:", "@P", "@M"; 0 when the module has none for the value. */
int vc_modopassign(vcgen *g, const vf_node *a, const vcsym *s, const vf_node *v);
/* vcmodule.cpp: a call of the module function code of module mod. */
void vc_modfct(vcgen *g, int mod, int code);

/* Message numbers of the generator (texts in the front end's table). */
#endif
