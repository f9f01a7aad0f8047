/*
 * trnm_ni: the native interface between the runtime and its language
 * modules. A module is a shared object <name>.dso exporting one function,
 * <name>_init, which the module manager calls once per load with the
 * runtime's native-interface table; the module stores its interface
 * version, its own version and the address of its static description (the
 * TRNMdsointer record and the tables it points to) and calls the runtime
 * only through the table from then on.
 *
 * The records and the table take the target's natural layout (8-byte
 * addresses on x86-64; the sizes in the section titles are x86-64's, the
 * asserts at the end check them): modules are compiled against them, so
 * member order never changes and new table entries are appended. Plain C,
 * usable from C and C++ modules.
 *
 * Objects of a module's types are kept by the runtime in 4-byte reference
 * slots (array elements, record fields, set elements, list values), which
 * hold only addresses in the runtime's arena: a module allocates every
 * object it hands to the runtime as a value of one of its types with
 * vlallocobj and gives it back with vlfreeobj (for C++ classes: TRNMnewobj
 * and TRNMdelobj below), never with malloc or new.
 */
#ifndef VORLA_TRNM_NI_H
#define VORLA_TRNM_NI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Versions ---------------------------------------------------------- */
/* A version in one word: 2.10.1 is 2010001. */
#define TRNM_MKVER(major, minor, patch) ((major) * 1000000 + (minor) * 1000 + (patch))
/* The interface version this header describes; the runtime accepts modules
 * built for TRNM_NIVERS_MIN to TRNM_NIVERS. */
#define TRNM_NIVERS 5015
#define TRNM_NIVERS_MIN 5000

/* ---- Opaque runtime objects -------------------------------------------- */
typedef struct TRNMcontext TRNMcontext; /* the run context of a running model */
typedef struct TRNMmodel TRNMmodel;     /* a loaded model */
typedef struct vldso vldso;             /* the runtime's record of a module */
typedef struct vlhashmap vlhashmap;     /* a hash map of the runtime */
/* References to values of a model; void pointers so that C++ modules can
 * assign the result of TRNM_POP_REF to them without a cast. */
typedef void *TRNMref;
typedef void *TRNMset;
typedef void *TRNMarray;
typedef void *TRNMlist;
typedef void *TRNMmpvar;
typedef void *TRNMlinctr;
typedef void *TRNMproc; /* a subroutine entry of a model */

/* ---- Type words -------------------------------------------------------- */
#define TRNM_TYP_NOT 0     /* no value: a procedure */
#define TRNM_TYP_INT 1
#define TRNM_TYP_REAL 2
#define TRNM_TYP_STRING 3
#define TRNM_TYP_BOOL 4
#define TRNM_TYP_MPVAR 5   /* decision variable */
#define TRNM_TYP_LINCTR 6  /* linear constraint */
#define TRNM_TYP_EXTN 0xFFF /* a value of a module type, named in the signature */
#define TRNM_TYP_MASK 0xFFF
/* A getter function kept out of the attribute descriptors. */
#define TRNM_TYP_NOATTR 0x20000000
/* A function that keeps no text of the run beyond its call: the texts it is
 * given or finds it copies when it needs them later, and the texts it
 * interns (slots 57 and 121) it only returns. The runtime may then give
 * such texts back once no value of the run holds them, so that a model
 * calling it in a long loop runs in bounded memory. */
#define TRNM_TYP_KEEPSNOTEXT 0x10000000

#define TRNM_TRUE 1
#define TRNM_FALSE 0

/* Control-parameter access bits, added to the value type. */
#define TRNM_CPAR_READ 0x1000
#define TRNM_CPAR_WRITE 0x2000

/* Return codes of module functions. */
#define TRNM_RT_OK 0
#define TRNM_RT_STACK 4    /* the evaluation stack is full */
#define TRNM_RT_ERROR 11   /* an error was printed: stop the run */

/* ---- Constants (24 bytes) ---------------------------------------------- */
typedef struct TRNMdsoconst {
    const char *name;  /* as the model writes it (XML_ELT) */
    int32_t type;      /* TRNM_TYP_INT, _REAL, _STRING or _BOOL */
    const void *value; /* integer or boolean value; address of a double or text */
} TRNMdsoconst;

#define TRNM_CST_INT(name, v) {name, TRNM_TYP_INT, (const void *)(intptr_t)(v)}
#define TRNM_CST_REAL(name, addr) {name, TRNM_TYP_REAL, (const void *)(addr)}
#define TRNM_CST_STRING(name, text) {name, TRNM_TYP_STRING, (const void *)(text)}
#define TRNM_CST_BOOL(name, v) {name, TRNM_TYP_BOOL, (const void *)(intptr_t)(v)}

/* ---- Functions (40 bytes) ---------------------------------------------- */
/* A module function: (run context, per-model context) -> return code. Its
 * arguments are on the evaluation stack, the first on top. */
typedef int (*TRNMfctptr)(TRNMcontext *ctx, void *libctx);

typedef struct TRNMdsofct {
    const char *name;      /* language name; "" for the parameter pair; "@x" operators */
    int32_t code;          /* unique; the table is sorted by ascending code */
    int32_t type;          /* result type in the low 12 bits */
    int32_t nbpar;         /* number of parameters */
    const char *signature; /* parameter signature text (below) */
    TRNMfctptr fct;        /* the implementation; null: unusable */
} TRNMdsofct;

/* Reserved codes: the control-parameter getter and setter. */
#define TRNM_FCT_GETPAR 0
#define TRNM_FCT_SETPAR 1

/*
 * Signature texts list the parameters in order, one item each; a result of
 * type TRNM_TYP_EXTN puts its type's name and a colon in front
 * ("text:|xmldoc|i").
 *   i r s b      integer, real, text, boolean
 *   v c          decision variable, linear constraint (or expression)
 *   |name|       a value of the module type name
 *   E<item>      a set of that element type ("Es")
 *   L<item>      a list of that element type ("Li")
 *   A<ix>.<item> an array: one letter per indexing set (I a range of
 *                integers, none for any indexing), a point, the element
 *                ("Av.r", "As.s", "A.r")
 *   a e l        an array, a set, a list of any type
 *   *            any number of further arguments
 */

/* Operator names: functions whose names begin with '@' implement language
 * operators for a module type. */
#define TRNM_OP_CONSTRUCT "@&" /* construction from another value */
#define TRNM_OP_ASSIGN "@:"
#define TRNM_OP_EQUAL "@="     /* equality test or "=" constraint */
#define TRNM_OP_STATEMENT "@_" /* a constraint written as a statement */
#define TRNM_OP_ZERO "@0"
#define TRNM_OP_ONE "@1"
#define TRNM_OP_NEGATE "@-"
#define TRNM_OP_SUM "@+"
#define TRNM_OP_PRODUCT "@*"
#define TRNM_OP_QUOTIENT "@/"
#define TRNM_OP_POWER "@^"
#define TRNM_OP_DIV "@d"
#define TRNM_OP_MOD "@m"
#define TRNM_OP_AND "@a"
#define TRNM_OP_OR "@o"
#define TRNM_OP_NOT "@n"
#define TRNM_OP_LEQ "@l"       /* constraint "<=" */
#define TRNM_OP_GEQ "@g"       /* constraint ">=" */
#define TRNM_OP_ADDTO "@P"     /* "+=" */
#define TRNM_OP_SUBFROM "@M"   /* "-=" */

/* ---- Types (64 bytes) -------------------------------------------------- */
/* typnum: the type's index in the model's table of module types. */
typedef void *(*TRNMtypcreate)(TRNMcontext *ctx, void *libctx, void *ref, int typnum);
typedef void (*TRNMtypdelete)(TRNMcontext *ctx, void *libctx, void *obj, int typnum);
typedef int (*TRNMtyptostr)(TRNMcontext *ctx, void *libctx, void *obj, char *buf,
                            int size, int typnum);
typedef int (*TRNMtypfromstr)(TRNMcontext *ctx, void *libctx, void *obj,
                              const char *text, int typnum, void *extra);
typedef int (*TRNMtypcopy)(TRNMcontext *ctx, void *libctx, void *target,
                           void *source, int typnum);
/* -> what the comparison of two objects pushes; -13 when it failed. */
typedef int (*TRNMtypcompare)(TRNMcontext *ctx, void *libctx, void *first,
                              void *second, int type);

typedef struct TRNMdsotyp {
    const char *name;  /* as the model writes it (xmldoc) */
    int32_t code;      /* the type's number in the module: 1, 2, ... */
    int32_t flags;     /* TRNM_DTYP_* */
    TRNMtypcreate create;
    TRNMtypdelete del;
    TRNMtyptostr tostr;
    TRNMtypfromstr fromstr;
    TRNMtypcopy copy;
    TRNMtypcompare compare;
} TRNMdsotyp;

#define TRNM_DTYP_PNCTX 0x1  /* tostr/fromstr work without a run context */
#define TRNM_DTYP_RFCNT 0x2  /* the module counts references itself */
#define TRNM_DTYP_COPY1 0x4  /* kinds of copy operation */
#define TRNM_DTYP_COPY2 0x8
#define TRNM_DTYP_PROB 0x10  /* extension of the mathematical-programming problem */
/* Objects are constraints stated in a problem: when an array entry that
 * holds one is deleted, the object is first emptied by the copy operation
 * with no source, so that it leaves the problem with the entry. */
#define TRNM_DTYP_CTR 0x20

/* ---- Services (16 bytes) ------------------------------------------------ */
typedef struct TRNMdsoserv {
    int32_t code;  /* TRNM_SRV_* */
    void *value;   /* a function or a data address, by code */
} TRNMdsoserv;

#define TRNM_SRV_PARAM 0
#define TRNM_SRV_RESET 1
#define TRNM_SRV_VERCHECK 2
#define TRNM_SRV_ONUNLOAD 3
#define TRNM_SRV_PARLST 4
#define TRNM_SRV_MODTABLE 5
#define TRNM_SRV_NEEDS 6
#define TRNM_SRV_MATRIXIF 7
#define TRNM_SRV_DRIVERS 8
#define TRNM_SRV_ENDRUN 9
#define TRNM_SRV_RESTRICT 10
#define TRNM_SRV_PROPWORD10 11 /* a word handed back as module property 10 */
#define TRNM_SRV_MINVERSION 12
#define TRNM_SRV_ANNOTLIST 14
#define TRNM_SRV_PROPWORD14 15 /* a word handed back as module property 14 */
#define TRNM_SRV_TYPEIMPORTS 16
#define TRNM_SRV_EXPORT 17 /* data: a TRNMexportext */

/* A row a module writes into an exported file itself: type 1 ">=", 2 "<=",
 * 3 "="; linear terms and the products of a quadratic part (col1 <= col2,
 * the coefficient of col1*col2 as the constraint holds it), all over the
 * columns of the generated matrix. */
typedef struct TRNMexportrow {
    const char *name;
    int type;
    double rhs;
    int nlin;
    const int *lincol;
    const double *linval;
    int nquad;
    const int *qcol1, *qcol2;
    const double *qval;
} TRNMexportrow;

/* What a module adds to exportprob when it keeps constraints of its own
 * beside the linear ones. `begin` runs before the matrix is generated for
 * the file: it makes the module's rows part of the problem as for a load
 * and may hand over extra columns (zero-terminated; *owned when the caller
 * is to free the list). `ready` runs once the matrix and its names exist:
 * the module hides the rows the file cannot carry and says which
 * constraints they belong to. `row` then gives the rows the module writes
 * itself, the k-th (from 0) into *out, 0 after the last; they stay valid
 * until `end`. `end` runs after the file is written and undoes `begin`.
 * Each receives the module's context for the model; any may be null. */
typedef struct TRNMexportext {
    int (*begin)(TRNMcontext *ctx, void *libctx, void ***extra, int *owned);
    void (*ready)(TRNMcontext *ctx, void *libctx);
    void (*end)(TRNMcontext *ctx, void *libctx);
    int (*row)(TRNMcontext *ctx, void *libctx, int k, TRNMexportrow *out);
} TRNMexportext;

/* Stream modes of vlopenfile (44) that modules use, and a flag of
 * vlclosefile (45). A whole-file output writes beside the file and puts
 * the new one in place at close, so the old file is kept whole when the
 * write fails or the process dies first; closing it with TRNM_F_DISCARD
 * drops what was written (an incomplete save). */
#define TRNM_F_OUTPUT 0x2
#define TRNM_F_APPEND 0x4
#define TRNM_F_WHOLE 0x40000
#define TRNM_F_DISCARD 0x200

/* Purposes of a parameter lookup. */
#define TRNM_PARAM_SET 2
#define TRNM_PARAM_READ 3
#define TRNM_PARAM_HOST 4

/* The shapes of the function services. */
typedef int (*TRNMsrvparam)(const char *name, int *type, int why, TRNMcontext *ctx,
                            void *libctx);
typedef void *(*TRNMsrvreset)(TRNMcontext *ctx, void *libctx, int version);
typedef int (*TRNMsrvvercheck)(int version);
typedef void (*TRNMsrvonunload)(void);
typedef void *(*TRNMsrvparlst)(void *ref, const char **name, const char **desc,
                               int *type);
typedef int (*TRNMmatrixgetter)(void *user, int a, int b, void **table);
typedef int (*TRNMsrvmatrixif)(TRNMmatrixgetter getter, void *user);
typedef void (*TRNMsrvendrun)(TRNMcontext *ctx, void *libctx, int zero);
typedef int (*TRNMsrvrestrict)(int flags);
typedef void (*TRNMsrvminversion)(int kind, int code, int *version);

/* ---- The module's description (64 bytes) ------------------------------- */
typedef struct TRNMdsointer {
    int32_t nbconst;
    TRNMdsoconst *consts;
    int32_t nbfct;
    TRNMdsofct *fcts; /* sorted by ascending code */
    int32_t nbtypes;
    TRNMdsotyp *types;
    int32_t nbserv;
    TRNMdsoserv *services;
} TRNMdsointer;

/* ---- Evaluation stack --------------------------------------------------- */
/* One 8-byte cell; the context's first word points at the top cell. */
typedef union TRNMcell {
    int32_t i;
    double r;
    const char *s;
    void *p;
} TRNMcell;

#define TRNM_TOP(ctx) (*(TRNMcell **)(ctx))
#define TRNM_POP_INT(ctx) ((TRNM_TOP(ctx)--)->i)
#define TRNM_POP_REAL(ctx) ((TRNM_TOP(ctx)--)->r)
#define TRNM_POP_STRING(ctx) ((TRNM_TOP(ctx)--)->s)
#define TRNM_POP_REF(ctx) ((TRNM_TOP(ctx)--)->p)
#define TRNM_PUSH_INT(ctx, v) ((++TRNM_TOP(ctx))->i = (v))
#define TRNM_PUSH_REAL(ctx, v) ((++TRNM_TOP(ctx))->r = (v))
#define TRNM_PUSH_STRING(ctx, v) ((++TRNM_TOP(ctx))->s = (v))
#define TRNM_PUSH_REF(ctx, v) ((++TRNM_TOP(ctx))->p = (void *)(v))

/* ---- The native-interface table ---------------------------------------- */
typedef int (*TRNMscanfilter)(TRNMcontext *ctx, void *user, int type, void *obj);
typedef int (*TRNMscanhandler)(TRNMcontext *ctx, void *user, int type, void *obj,
                               const char *name);

/* Slot numbers in comments; value: the address of an 8-byte cell. */
typedef struct TRNMnitable {
    /* 0 */ int (*vlgetctrlpar)(TRNMcontext *ctx, int num, void *value);
    /* 1 */ int (*vlcallproc)(TRNMcontext *ctx, TRNMproc proc, void *cells);
    /* 2 */ int (*vlcallfct)(TRNMcontext *ctx, vldso *dso, int code);
    /* 3 */ int (*vlstoprun)(TRNMcontext *ctx);
    /* 4 */ int (*TRNMgetsetsize)(TRNMset set);
    /* 5 */ int (*TRNMgetsettype)(TRNMset set);
    /* 6 */ int (*TRNMgetfirstsetndx)(TRNMset set);
    /* 7 */ int (*TRNMgetlastsetndx)(TRNMset set);
    /* 8 */ int (*vlclearset)(TRNMcontext *ctx, TRNMset set);
    /* 9 */ int (*vlgetsetpos)(TRNMcontext *ctx, TRNMset set, void *value);
    /* 10 */ int (*vlsetcontains)(TRNMcontext *ctx, TRNMset set, void *value);
    /* 11 */ int (*vlsetaddelt)(TRNMcontext *ctx, TRNMset set, void *value, int *pos);
    /* 12 */ int (*TRNMgetarrval)(TRNMarray arr, int *indices, void *value);
    /* 13 */ int (*TRNMgetarrsets)(TRNMarray arr, TRNMset *sets);
    /* 14 */ int (*TRNMgetarrdim)(TRNMarray arr);
    /* 15 */ int (*TRNMgetarrtype)(TRNMarray arr);
    /* 16 */ int (*TRNMgetarrsize)(TRNMarray arr);
    /* 17 */ int (*TRNMgetfirstarrentry)(TRNMarray arr, int *indices);
    /* 18 */ int (*TRNMgetfirstarrtruentry)(TRNMarray arr, int *indices);
    /* 19 */ int (*TRNMgetlastarrentry)(TRNMarray arr, int *indices);
    /* 20 */ int (*TRNMgetnextarrentry)(TRNMarray arr, int *indices);
    /* 21 */ int (*TRNMgetnextarrtruentry)(TRNMarray arr, int *indices);
    /* 22 */ int (*TRNMchkarrind)(TRNMarray arr, int *indices);
    /* 23 */ int (*TRNMcmpindices)(int nb, int *first, int *second);
    /* 24 */ int (*vlsetarrval)(TRNMcontext *ctx, TRNMarray arr, int *indices, void *value);
    /* 25 */ int (*vlsetarrint)(TRNMcontext *ctx, TRNMarray arr, int *indices, int v);
    /* 26 */ int (*vlsetarrreal)(TRNMcontext *ctx, TRNMarray arr, int *indices, double v);
    /* 27 */ int (*vlsetarrstr)(TRNMcontext *ctx, TRNMarray arr, int *indices, const char *v);
    /* 28 */ int (*vlsetarrbool)(TRNMcontext *ctx, TRNMarray arr, int *indices, int v);
    /* 29 */ int (*vlgetprobflags)(TRNMcontext *ctx);
    /* 30 */ double (*vlgetobjval)(TRNMcontext *ctx);
    /* 31 */ double (*vlgetvsol)(TRNMcontext *ctx, TRNMmpvar var);
    /* 32 */ double (*vlgetcsol)(TRNMcontext *ctx, TRNMlinctr ctr);
    /* 33 */ double (*vlgetrcost)(TRNMcontext *ctx, TRNMmpvar var);
    /* 34 */ double (*vlgetdual)(TRNMcontext *ctx, TRNMlinctr ctr);
    /* 35 */ double (*vlgetslack)(TRNMcontext *ctx, TRNMlinctr ctr);
    /* 36 */ double (*vlgetact)(TRNMcontext *ctx, TRNMlinctr ctr);
    /* 37 */ int (*vlgetctrtype)(TRNMlinctr ctr);
    /* 38 */ void *(*vlnextctrterm)(TRNMcontext *ctx, TRNMlinctr ctr, void *cursor,
                                    TRNMmpvar *var, double *coef);
    /* 39 */ int (*vlsethidden)(TRNMcontext *ctx, TRNMlinctr ctr, int flag);
    /* 40 */ void (*vlnonifct40)(void);
    /* 41 */ void (*vlnonifct41)(void);
    /* 42 */ int (*vlexportprob)(TRNMcontext *ctx, const char *options,
                                 const char *fname, TRNMlinctr obj);
    /* 43 */ int (*vlgettypeprop)(TRNMcontext *ctx, int type, int prop, void *value);
    /* 44 */ int (*vlopenfile)(TRNMcontext *ctx, int mode, const char *name);
    /* 45 */ int (*vlclosefile)(TRNMcontext *ctx, int flags);
    /* 46 */ int (*vlselect_file)(TRNMcontext *ctx, int number);
    /* 47 */ int (*vlgetstreaminfo_va)(TRNMcontext *ctx, int flags);
    /* 48 */ int (*vlfeof)(TRNMcontext *ctx);
    /* 49 */ int (*vlprintf)(TRNMcontext *ctx, const char *fmt, ...);
    /* 50 */ char *(*vlfgets)(TRNMcontext *ctx, char *buf, int size);
    /* 51 */ int (*vlwrite_flush)(TRNMcontext *ctx);
    /* 52 */ int (*vlfindident)(TRNMcontext *ctx, const char *name, void *value);
    /* 53 */ const char *(*vlgetnextident)(TRNMcontext *ctx, void **cursor);
    /* 54 */ vldso *(*vlopendso_locked)(TRNMcontext *ctx, const char *name, void **table);
    /* 55 */ int (*TRNMgetprocinfo)(TRNMproc proc, const char **sig, int *nbpar, int *type);
    /* 56 */ TRNMproc (*TRNMgetnextproc)(TRNMproc proc);
    /* 57 */ const char *(*vldictword)(TRNMcontext *ctx, const char *text);
    /* 58 */ const char *(*TRNMgetlocaledir)(void);
    /* 59 */ char *(*vlnormfname)(char *name, const char *ext, int replace);
    /* 60 */ int (*vlsetident)(TRNMcontext *ctx, const char *name, void *value);
    /* 61 */ vldso *(*TRNMfinddso)(const char *name);
    /* 62 */ void (*vlclosedso_locked)(const char *name);
    /* 63 */ void **(*vlgetdsoctx)(TRNMcontext *ctx, vldso *dso, void **table);
    /* 64 */ int (*vlgetdsoparam)(TRNMcontext *ctx, vldso *dso, const char *name,
                                  int *type, void *value);
    /* 65 */ double (*vlrandom)(TRNMcontext *ctx);
    /* 66 */ int (*TRNMgetversions)(int which);
    /* 67 */ void (*dispmsg)(TRNMcontext *ctx, const char *fmt, ...);
    /* 68 */ void *(*vlgetelsetval)(TRNMcontext *ctx, TRNMset set, int pos, void *value);
    /* 69 */ int (*vlgetstreaminfo)(TRNMcontext *ctx, int *mode, int *line, int *column,
                                    const char **drvname, const char **name);
    /* 70 */ int (*vlread_bytes)(TRNMcontext *ctx, void *buf, int length);
    /* 71 */ int (*vlwrite_bytes)(TRNMcontext *ctx, const void *bytes, int length);
    /* 72 */ int (*vlfremove)(TRNMcontext *ctx, const char *name);
    /* 73 */ int (*vlfcopy)(TRNMcontext *ctx, const char *src, const char *dst);
    /* 74 */ int (*vlfmove)(TRNMcontext *ctx, const char *src, const char *dst);
    /* 75 */ int (*vlchkinterrupt)(TRNMcontext *ctx);
    /* 76 */ TRNMcontext *(*vlgetrunctx)(TRNMmodel *model);
    /* 77 */ void (*vlsetposindex_on)(TRNMcontext *ctx, TRNMset set);
    /* 78 */ void (*vlsetposindex_off)(TRNMcontext *ctx, TRNMset set);
    /* 79 */ void *(*vlnewobj)(TRNMcontext *ctx, int type, void *obj);
    /* 80 */ void (*vldelobj)(TRNMcontext *ctx, int type, void *obj);
    /* 81 */ int (*TRNMgetdsoprop)(vldso *dso, int prop, void *value);
    /* 82 */ int (*TRNMgetlistsize)(TRNMlist list);
    /* 83 */ int (*TRNMgetlisttype)(TRNMlist list);
    /* 84 */ void *(*TRNMgetnextlistelt)(TRNMlist list, void *elt, int *type, void *value);
    /* 85 */ void *(*TRNMgetprevlistelt)(TRNMlist list, void *elt, int *type, void *value);
    /* 86 */ int (*vllistappend)(TRNMcontext *ctx, TRNMlist list, int type, void *value);
    /* 87 */ int (*vllistprepend)(TRNMcontext *ctx, TRNMlist list, int type, void *value);
    /* 88 */ int (*vllistclear)(TRNMcontext *ctx, TRNMlist list);
    /* 89 */ int (*vlgetnextfield)(TRNMcontext *ctx, int pos, int rectype, const char **name,
                                   int *ftype, int *fslot);
    /* 90 */ void (*vlgetfieldval)(TRNMcontext *ctx, int rectype, void *rec, int field,
                                   void *value);
    /* 91 */ int (*vlsetfieldval)(TRNMcontext *ctx, int rectype, void *rec, int field,
                                  void *value);
    /* 92 */ int (*TRNMdate2jdn)(int year, int month, int day);
    /* 93 */ void (*TRNMjdn2date)(int jdn, int *year, int *month, int *day);
    /* 94 */ int (*vltime)(TRNMcontext *ctx, int *days, int *millis, int local);
    /* 95 */ int (*vltypetostr)(TRNMcontext *ctx, int type, void *obj, char *buf, int size);
    /* 96 */ void (*vlnonifct96)(void);
    /* 97 */ int (*vltypecopy)(TRNMcontext *ctx, int type, void *target, void *source);
    /* 98 */ int (*vlfindtypecode)(TRNMcontext *ctx, const char *name);
    /* 99 */ int (*vltypefromstr)(TRNMcontext *ctx, int type, void *obj, const char *text,
                                  void *extra);
    /* 100 */ int (*vlgetvarcol)(TRNMcontext *ctx, TRNMmpvar var);
    /* 101 */ int (*vlgetctrrow)(TRNMcontext *ctx, TRNMlinctr ctr);
    /* 102 */ int (*vlgetnextpbcomp)(TRNMcontext *ctx, int pbtype, int pos, int *type);
    /* 103 */ void (*vlfinalizeset)(TRNMcontext *ctx, TRNMset set);
    /* 104 */ void (*vlarrsetaccess)(TRNMcontext *ctx, TRNMarray arr);
    /* 105 */ void (*vlarrfinalize)(TRNMcontext *ctx, TRNMarray arr, int flag);
    /* 106 */ int (*vlpathcheck)(TRNMcontext *ctx, const char *name, char *buf, int size,
                                 int mode);
    /* 107 */ const char *(*vlgetnextparam)(TRNMcontext *ctx, int *index);
    /* 108 */ int (*vlskip_bytes)(TRNMcontext *ctx, int count);
    /* 109 */ TRNMarray (*vlnewarray)(TRNMcontext *ctx, int type, int nbdim, TRNMset *sets);
    /* 110 */ void (*vlsetioerrmsg)(TRNMcontext *ctx, const char *text);
    /* 111 */ int (*vlgetlocation)(TRNMcontext *ctx, int lndx, int *line, const char **file);
    /* 112 */ int (*vlscanentities)(TRNMcontext *ctx, int nb, int *types,
                                    TRNMscanfilter *filters, TRNMscanhandler *handlers,
                                    void **users);
    /* 113 */ vlhashmap *(*vlhmnewctx)(TRNMcontext *ctx, uint32_t size);
    /* 114 */ int (*vlhmdelctx)(TRNMcontext *ctx, vlhashmap *map);
    /* 115 */ uintptr_t (*vlhmsetctx)(TRNMcontext *ctx, vlhashmap *map, uint32_t key,
                                     uintptr_t value, int mode);
    /* 116 */ uintptr_t (*vlhmgetctx)(TRNMcontext *ctx, vlhashmap *map, uint32_t key);
    /* 117 */ uint32_t (*vlhmdumpctx)(TRNMcontext *ctx, vlhashmap *map, uint32_t *keys,
                                     uintptr_t *values, uint32_t nb);
    /* 118 */ int (*vlparsenc)(const char *name, int *enc, const char **rest, char *msg,
                               int size);
    /* 119 */ int (*vlsetenc)(TRNMcontext *ctx, int flags, const char *encname);
    /* 120 */ int (*vlfgetsl)(TRNMcontext *ctx, char *buf, int size);
    /* 121 */ const char *(*vldictstring)(TRNMcontext *ctx, const char *text, int length);
    /* 122 */ int (*vlgetmodprop)(TRNMcontext *ctx, int prop, void *value);
    /* 123 */ int (*vlgetenc)(TRNMcontext *ctx, int flags);
    /* 124 */ int (*vlfindfctcode)(vldso *dso, const char *name, const char *sig, int type);
    /* 125 */ int (*vlfmtprint)(TRNMcontext *ctx, const char *fmt, ...);
    /* 126 */ int (*vlfmtreal)(TRNMcontext *ctx, char *buf, int size, const char *fmt,
                               double value);
    /* 127 */ uintptr_t *(*vlhmfindctx)(TRNMcontext *ctx, vlhashmap *map, uint32_t key,
                                       int mode);
    /* 128 */ void *(*vlfindattrdesc)(TRNMcontext *ctx, int type, const char *name);
    /* 129 */ int (*vlgetattr)(TRNMcontext *ctx, void *desc, void *obj, void *value);
    /* 130 */ void (*vlnonifct130)(void);
    /* Memory for the objects of a module's types (interface 5015 on): size
     * zeroed bytes, 8-byte aligned, in the runtime's arena, never null
     * (running out of memory is fatal); freed with the same size. ctx may
     * be null; both may be called from any thread. */
    /* 131 */ void *(*vlallocobj)(TRNMcontext *ctx, size_t size);
    /* 132 */ void (*vlfreeobj)(TRNMcontext *ctx, void *obj, size_t size);
} TRNMnitable;

#define TRNM_NI_NBSLOTS 133

/* What a module's init entry receives: the address of the table. */
typedef const TRNMnitable *TRNMnifct;

/* The init entry: DSO_INIT name_init(TRNMnifct nifct, int *interver,
 * int *libver, TRNMdsointer **interf) stores TRNM_NIVERS, its version and
 * its description, and returns 0 (anything else refuses the load). */
typedef int (*TRNMdsoinitfct)(TRNMnifct nifct, int *interver, int *libver,
                              TRNMdsointer **interf);
#ifdef __cplusplus
#define DSO_INIT extern "C" __attribute__((visibility("default"))) int
#else
#define DSO_INIT __attribute__((visibility("default"))) int
#endif

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <new>
#include <utility>

/* An object of class T of a module type, built in memory of vlallocobj
 * (zeroed before the constructor runs), and its destruction. The members'
 * own heap memory (containers, strings) stays in the C heap: only the
 * object's address reaches the runtime's 4-byte slots. */
template <class T, class... Args>
inline T *TRNMnewobj(const TRNMnitable *ni, TRNMcontext *ctx, Args &&...args)
{
    static_assert(alignof(T) <= 8, "objects of module types are 8-byte aligned");
    void *mem = ni->vlallocobj(ctx, sizeof(T));
    try {
        return new (mem) T(std::forward<Args>(args)...);
    } catch (...) {
        ni->vlfreeobj(ctx, mem, sizeof(T));
        throw;
    }
}

template <class T> inline void TRNMdelobj(const TRNMnitable *ni, TRNMcontext *ctx, T *obj)
{
    if (!obj)
        return;
    obj->~T();
    ni->vlfreeobj(ctx, obj, sizeof(T));
}
#endif

#if defined(__x86_64__) && defined(__cplusplus)
static_assert(sizeof(TRNMdsoconst) == 24 && offsetof(TRNMdsoconst, type) == 8 &&
                  offsetof(TRNMdsoconst, value) == 16,
              "TRNMdsoconst layout");
static_assert(sizeof(TRNMdsofct) == 40 && offsetof(TRNMdsofct, code) == 8 &&
                  offsetof(TRNMdsofct, nbpar) == 16 && offsetof(TRNMdsofct, signature) == 24 &&
                  offsetof(TRNMdsofct, fct) == 32,
              "TRNMdsofct layout");
static_assert(sizeof(TRNMdsotyp) == 64 && offsetof(TRNMdsotyp, flags) == 12 &&
                  offsetof(TRNMdsotyp, create) == 16 && offsetof(TRNMdsotyp, compare) == 56,
              "TRNMdsotyp layout");
static_assert(sizeof(TRNMdsoserv) == 16 && offsetof(TRNMdsoserv, value) == 8,
              "TRNMdsoserv layout");
static_assert(sizeof(TRNMdsointer) == 64 && offsetof(TRNMdsointer, fcts) == 24 &&
                  offsetof(TRNMdsointer, services) == 56,
              "TRNMdsointer layout");
static_assert(sizeof(TRNMcell) == 8, "cell size");
static_assert(sizeof(TRNMnitable) == 8 * TRNM_NI_NBSLOTS &&
                  offsetof(TRNMnitable, vlallocobj) == 8 * 131,
              "native-interface table");
#endif

#endif
