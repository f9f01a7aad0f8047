/*
 * What the model compiler learns of a language module for `uses "m"`: its
 * constants, functions, procedures and operators with their parameter
 * signatures, its types with their properties, its control parameters, its
 * I/O drivers and the module version a compiled model must require. The
 * module is loaded through the runtime's module manager (one use counted
 * from vms_load to vms_unload) and its static description copied into the
 * plain structures below; the signature texts are parsed into items so that
 * the code generator can match the arguments of a call against them and
 * choose among overloads.
 *
 * Signature texts (one item per parameter):
 *   i r s b      integer, real, string, boolean
 *   v c          decision variable, linear constraint (or expression)
 *   |name| !name!  a value of the module type name
 *   I            a range (a set of consecutive integers)
 *   E<item>      a set of that element type       L<item>  a list of it
 *   A<ix>.<item> an array: one index letter per indexing set (an item
 *                letter, I for a range of integers; none: any indexing);
 *                as index letters i and I both take any set of integers
 *   a e l        an array, a set, a list of any type
 *   *            any number of further arguments of any types (last)
 * A function whose result is a module type puts the result type in front,
 * either as "name:" ("text:|xmldoc|i") or as "|name|:" ("|text|:|xmldoc|i").
 */
#ifndef VORLA_MODSIG_H
#define VORLA_MODSIG_H

#include <string>
#include <vector>

/* ---- Kinds of values: signature items and call arguments ---------------- */
/* The first six are the runtime's type words (low 12 bits). */
enum vms_kind {
    VMS_NONE = 0,    /* no value: the result of a procedure */
    VMS_INT = 1,     /* 'i' */
    VMS_REAL = 2,    /* 'r' */
    VMS_STRING = 3,  /* 's' */
    VMS_BOOL = 4,    /* 'b' */
    VMS_MPVAR = 5,   /* 'v' */
    VMS_LINCTR = 6,  /* 'c': a linear constraint */
    VMS_LINEXP = 7,  /* an argument only: a linear expression (matches 'c') */
    VMS_EXTN = 8,    /* |name|: a value of a module type */
    VMS_RANGE = 9,   /* 'I' */
    VMS_SET = 10,    /* 'E' x, or 'e' (element kind VMS_NONE: any) */
    VMS_LIST = 11,   /* 'L' x, or 'l' */
    VMS_ARRAY = 12,  /* 'A' ... '.' x, or 'a' */
    VMS_VARIADIC = 13 /* '*' */
};

/* One parsed signature item. */
struct vms_item {
    int kind = VMS_NONE;        /* vms_kind */
    std::string tname;          /* VMS_EXTN: the type name */
    bool any = false;           /* 'a' 'e' 'l': a container of any type;
                                   'A.' (no index letter): any indexing */
    std::vector<vms_item> elem; /* sets, lists, arrays: one element item */
    std::vector<vms_item> index; /* arrays: one item per indexing set */
};

/* A parsed signature. */
struct vms_sig {
    int result_is_extn = 0;     /* 1 when the text had a result prefix */
    std::string result_tname;   /* its type name */
    std::vector<vms_item> params; /* a trailing '*' is the last item */
};

/* Parse a signature text (null counts as empty). 0 on success; -1 on a
 * malformed text with a short reason in *error (may be null). */
int vms_parse_sig(const char *text, vms_sig *out, std::string *error);
/* The text of one item as users read it ("integer", "set of string",
 * "array (string,integer) of real", "xmldoc", "..."). */
std::string vms_item_text(const vms_item &item);

/* ---- The module's description ------------------------------------------- */
struct vms_const {
    std::string name;  /* as the model writes it */
    int type = 0;      /* VMS_INT, VMS_REAL, VMS_STRING or VMS_BOOL */
    int ival = 0;      /* integer; boolean 0 or 1 */
    double rval = 0;   /* real */
    std::string sval;  /* string */
};

struct vms_function {
    std::string name;        /* language name; "@x" for operators */
    int code = 0;            /* what the binding table lists */
    int type = 0;            /* result type word, low 12 bits (0xFFF: module type) */
    int result = VMS_NONE;   /* the result as a kind (VMS_EXTN for 0xFFF) */
    int nbpar = 0;           /* as the module declares it */
    std::string signature;   /* the text as the module wrote it */
    vms_sig sig;             /* parsed; result_tname names a VMS_EXTN result */
    bool is_operator = false; /* the name begins with '@' */
    bool usable = true;      /* false: null implementation or malformed
                                signature; never chosen by vms_choose */
    std::string problem;     /* why it is not usable (empty when usable) */
};

struct vms_type {
    std::string name;        /* as the model writes it ("xmldoc", "mpproblem.x") */
    int code = 0;            /* the type's number in the module */
    int flags = 0;           /* TRNM_DTYP_* bits as the module declares them */
    bool problem_ext = false; /* flag 0x10: extends mpproblem */
    bool has_create = false, has_delete = false, has_tostr = false,
         has_fromstr = false, has_copy = false, has_compare = false;
};

/* Control-parameter access bits of vms_param::access. */
#define VMS_PAR_READ 1
#define VMS_PAR_WRITE 2

struct vms_param {
    std::string name;  /* lower-cased */
    std::string desc;  /* the module's description, may be empty */
    int number = -1;   /* what the getter and setter take */
    int type = 0;      /* VMS_INT, VMS_REAL, VMS_STRING or VMS_BOOL */
    int access = 0;    /* VMS_PAR_*; 0 for a type outside the four */
};

/* What vms_load holds of the runtime until vms_unload: the module's record
 * (one use counted), the services the lookups call, and whether it started
 * the runtime. It moves but never copies, so that one load is dropped once:
 * a vms_module can live in a container, but not be duplicated. */
struct vms_runtime_ref {
    void *dso = nullptr;       /* the module manager's record */
    void *parsvc = nullptr;    /* service 0 */
    void *minversvc = nullptr; /* service 12 */
    int runtime_started = 0;   /* 1: vms_load called TRNMinit */

    vms_runtime_ref() = default;
    vms_runtime_ref(const vms_runtime_ref &) = delete;
    vms_runtime_ref &operator=(const vms_runtime_ref &) = delete;
    vms_runtime_ref(vms_runtime_ref &&o) noexcept { take(o); }
    vms_runtime_ref &operator=(vms_runtime_ref &&o) noexcept
    {
        if (this != &o)
            take(o);
        return *this;
    }

private:
    void take(vms_runtime_ref &o)
    {
        dso = o.dso;
        parsvc = o.parsvc;
        minversvc = o.minversvc;
        runtime_started = o.runtime_started;
        o.dso = o.parsvc = o.minversvc = nullptr;
        o.runtime_started = 0;
    }
};

struct vms_module {
    std::string name;
    int version = 0;          /* TRNM_MKVER form */
    std::vector<vms_const> consts;
    std::vector<vms_function> functions; /* in table order, without codes 0/1 */
    bool has_getpar = false, has_setpar = false; /* functions of codes 0 and 1 */
    std::vector<vms_type> types;
    std::vector<vms_param> params;  /* those the module lists (service 4) */
    std::vector<std::string> drivers;   /* I/O driver names (service 8) */
    std::vector<std::string> needs;     /* modules it needs (service 6) */
    std::vector<std::string> type_imports; /* "module.type" (service 16) */
    unsigned services = 0;    /* bit c set: service code c present, non-null */
    vms_runtime_ref rt;       /* the use of the loaded module; do not touch */
};

/* Results of vms_load. */
#define VMS_OK 0
#define VMS_ENOTFOUND 1   /* no file of that name on the module path */
#define VMS_ELOAD 2       /* found but not loaded (not a module, refused by
                             its interface version or restrictions, init
                             failed); the runtime printed why */
#define VMS_EDESC 3       /* loaded but its description is unusable */
#define VMS_ERUNTIME 4    /* the runtime could not be started */

/* Load the module name through the module manager (starting the runtime
 * when needed) and fill *out, which must not hold a loaded module. VMS_OK,
 * or another VMS_* with the text of the failure in *error (may be null):
 * "Module `m' not found", "Module `m' cannot be loaded", "Module `m' has a
 * corrupt description". The runtime prints its own messages (why a module
 * could not be loaded) on the process error stream as it does for a run.
 * After a failure *out holds nothing that needs vms_unload (calling it is
 * harmless). */
int vms_load(const char *name, vms_module *out, std::string *error);
/* Drop the use of the module and the runtime start vms_load made; the
 * description stays readable, the lookups that need the module (parameters
 * by name, required version) then work from the copied data only. */
void vms_unload(vms_module *m);

/* The first file name + ext in a directory of the module path (VORLA_DSO,
 * then the module directory beside the runtime library), or "" (also for
 * a name holding '/'). The runtime must be started. */
std::string vms_path_file(const char *name, const char *ext);

/* ---- Packages (modsig_pkg.cpp) ---------------------------------------------- */
/* A compiled package: its version word as the model lists it in "!pkgver"
 * (file type bits and version) and the sources it was compiled from, the
 * package's own file first, then the files it included, each with the
 * name it was read under. */
struct vms_package {
    std::string name;
    std::string path;         /* the package file found */
    uint32_t version = 0;
    std::vector<std::pair<std::string, std::string>> files;
};
/* Finds NAME.bim on the module path and reads it through the runtime's
 * loader. VMS_OK; VMS_ENOTFOUND when there is no such file; VMS_ELOAD when
 * it is no package or cannot be loaded; VMS_EDESC when it carries no
 * sources (written by another compiler); the reason in *error. */
int vms_load_package(const char *name, vms_package *out, std::string *error);

/* ---- Lookups -------------------------------------------------------------- */
const vms_const *vms_find_const(const vms_module *m, const char *name);
/* The type of that name, or null. */
const vms_type *vms_find_type(const vms_module *m, const char *name);
/* The module that defines a type named in the module's signatures: the
 * module itself for one of its own types, else the module of the matching
 * type import ("vlsystem" for "text" when it imports "vlsystem.text").
 * 0 with the name in *module, -1 when the type is unknown. */
int vms_type_module(const vms_module *m, const char *tname, std::string *module);
/* Indices into m->functions of the entries of that name, in table order. */
std::vector<int> vms_find_functions(const vms_module *m, const char *name);
/* The control parameter of that name (any case): from the listed ones,
 * else by asking the module's service 0 (purpose "host") while loaded.
 * 0 found, -1 not. */
int vms_find_param(const vms_module *m, const char *name, vms_param *out);

/* The module version a compiled model must require: with service 12, the
 * version it raises from 0 for the module (kind 0), each function code used
 * (kind 1), each parameter number read (kind 3) and set (kind 4); without
 * it, the module's version. The module must be loaded for service 12. */
int vms_required_version(const vms_module *m, const int *codes, int ncodes,
                         const int *readpars, int nread, const int *setpars, int nset);

/* ---- Matching calls against signatures --------------------------------- */
/* The type of one argument of a call. */
struct vms_arg {
    int kind = VMS_NONE;       /* vms_kind (not VMS_VARIADIC) */
    std::string tname;         /* VMS_EXTN: its type name */
    int elem = VMS_NONE;       /* sets, lists, arrays: element kind (VMS_NONE
                                  for the empty literal: it fits any) */
    std::string elem_tname;    /* element VMS_EXTN: its type name */
    std::vector<int> index;    /* arrays: kind of each indexing set's elements
                                  (VMS_RANGE for a range of integers) */
};

/* What an argument needs before it is passed. */
enum vms_conv {
    VMS_CV_NONE = 0,      /* as it is */
    VMS_CV_INT2REAL = 1,  /* an integer passed as a real */
    VMS_CV_TOCTR = 2,     /* a number, variable or linear expression passed
                             as 'c': made into an anonymous constraint */
    VMS_CV_ANY = 3        /* taken by 'a' 'e' 'l', any indexing or '*' */
};

/* Whether the function's signature accepts the arguments: 0 yes with the
 * conversion of each argument in *conv (may be null), -1 no. */
int vms_accepts(const vms_function &f, const vms_arg *args, int nargs,
                std::vector<int> *conv);

/* Results of vms_choose. */
#define VMS_MATCH_OK 0
#define VMS_MATCH_NONAME 1    /* no function or operator of that name */
#define VMS_MATCH_NONE 2      /* none of its usable signatures accepts the
                                 arguments */
#define VMS_MATCH_AMBIGUOUS 3 /* several fit equally well */

struct vms_choice {
    int index = -1;           /* into m->functions */
    std::vector<int> conv;    /* vms_conv per argument */
    std::vector<int> tied;    /* VMS_MATCH_AMBIGUOUS: the indices that tie */
};

/* Choose the overload of name for the arguments: an exact match before a
 * converted one; among converted ones, the one that needs no worse
 * conversion for any argument and a better one for some; otherwise
 * ambiguous. */
int vms_choose(const vms_module *m, const char *name, const vms_arg *args, int nargs,
               vms_choice *out);

/* One function readably: "name(integer, set of string): real"; operators
 * keep their "@" name. */
std::string vms_render_function(const vms_function &f);
/* Every signature of name, one rendered function per line (each ending
 * with '\n'; an unusable one followed by " (unusable: <why>)"), for the
 * "no signature matches" compile error. */
std::string vms_render_candidates(const vms_module *m, const char *name);

#endif
