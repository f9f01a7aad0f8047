/*
 * The instruction set of the model interpreter, seen from the interpreter's
 * side: opcode numbers, the layout of an instruction word, the words with a
 * fixed form (subroutine header, line mark), the built-in table, and the
 * interpreter's entry points for the run layer, the loader and the debugger.
 *
 * An instruction word is 32 bits: bits 0-7 the opcode (number * 4 + type),
 * bits 8-9 the parameter kind (which operand words follow), bits 16-31 an
 * unsigned parameter. Operands that name memory are absolute addresses fixed
 * by the loader. The evaluation stack is made of 8-byte cells: integers,
 * booleans and references in the first 4 bytes, reals in all 8.
 *
 * The code walk of the loader uses vlop_length and vlop_unsupported so
 * that both sides agree on instruction lengths and on what this runtime
 * can execute.
 */
#ifndef VORLA_VLOPCODES_H
#define VORLA_VLOPCODES_H

#include <stdint.h>

#include "rt_export.h"

typedef struct TRNMcontext TRNMcontext;
typedef struct TRNMmodel TRNMmodel;
typedef union vlcell vlcell;

/* ---- Opcodes ----------------------------------------------------------- */
enum vlopcode {
    VLOP_NOP = 0,
    VLOP_LINE = 2,      /* line mark; operand: line index */
    VLOP_CALL = 4,      /* 4-7; operand: subroutine code */
    VLOP_RET = 8,       /* 8-11 */
    VLOP_JMP = 12,      /* operand: the word before the target */
    VLOP_JNZ = 16,      /* pop, jump when non-zero */
    VLOP_JZ = 20,       /* pop, jump when zero */
    VLOP_BUILTIN = 24,  /* parameter: built-in number */
    VLOP_MODFCT = 28,   /* operand: {function, module context} pair */
    VLOP_INLINE = 32,   /* 32-35; parameter: inline function code */
    VLOP_END = 36,
    VLOP_LOCADDR = 40,  /* push address of local slot n */
    VLOP_PUSHGI = 45,   /* operand: address; push int / ref / real */
    VLOP_PUSHGR = 46,
    VLOP_PUSHGD = 47,
    VLOP_PUSHLI = 49,   /* push local slot n */
    VLOP_PUSHLR = 50,
    VLOP_PUSHLD = 51,
    VLOP_PUSHI = 53,    /* push the operand word */
    VLOP_PUSHR = 54,
    VLOP_PUSHD = 55,    /* two operand words: an 8-byte value */
    VLOP_FLDB = 56,     /* field reads through the reference on top */
    VLOP_FLDI = 57,
    VLOP_FLDR = 58,
    VLOP_FLDD = 59,
    VLOP_FLDADDRB = 60, /* field addresses */
    VLOP_FLDADDRI = 61,
    VLOP_FLDADDRR = 62,
    VLOP_FLDADDRD = 63,
    VLOP_POPGI = 65,    /* operand: address; pop into it */
    VLOP_POPGR = 66,
    VLOP_POPGD = 67,
    VLOP_POPLI = 69,    /* pop into local slot n */
    VLOP_POPLR = 70,
    VLOP_POPLD = 71,
    VLOP_STOREB = 72,   /* store the second at the address on top */
    VLOP_STOREI = 73,
    VLOP_STORER = 74,
    VLOP_STORED = 75,
    VLOP_SWAP = 76,     /* 76-79 */
    VLOP_MOVEDOWN = 80, /* 80-83 */
    VLOP_POP = 84,      /* 84-87 */
    VLOP_POPN = 88,     /* 88-91 */
    VLOP_DUP = 92,      /* 92-95 */
    VLOP_DUPN = 96,     /* 96-99 */
    VLOP_ADDI = 102,
    VLOP_ADDD = 103,
    VLOP_SUBI = 106,
    VLOP_SUBD = 107,
    VLOP_MULI = 110,
    VLOP_MULD = 111,
    VLOP_DIVI = 114,
    VLOP_DIVD = 115,
    VLOP_NEGI = 118,
    VLOP_NEGD = 119,
    VLOP_D2I = 120,
    VLOP_I2D = 124,
    VLOP_LTI = 130,
    VLOP_LTD = 131,
    VLOP_LEI = 134,
    VLOP_LED = 135,
    VLOP_GEI = 138,
    VLOP_GED = 139,
    VLOP_GTI = 142,
    VLOP_GTD = 143,
    VLOP_EQI = 145,
    VLOP_EQR = 146,
    VLOP_EQD = 147,
    VLOP_NEI = 149,
    VLOP_NER = 150,
    VLOP_NED = 151,
    VLOP_NOT = 152,
    VLOP_INC = 158,
    VLOP_INCL = 162,
    VLOP_DEC = 166,
    VLOP_DECL = 170,
    VLOP_DATAB = 172,   /* n words of inline byte data follow */
    VLOP_SKIP = 173,    /* 173-175: skip the next n words */
    VLOP_SKIPW = 174,
    VLOP_SKIPD = 175,
    VLOP_SETPAR = 176,  /* set runtime control parameter n from top */
    VLOP_COUNT = 180    /* opcodes 180-255 are unknown */
};

/* Parameter kinds (bits 8-9). */
#define VLK_NONE 0x000  /* the word alone */
#define VLK_REF 0x100   /* one operand word: a reference */
#define VLK_IMM 0x200   /* one operand word: an immediate value */
#define VLK_REAL 0x300  /* two operand words: an 8-byte real */

static inline uint32_t vlop_word(int opcode, int kind, int param)
{
    return (uint32_t)(opcode & 0xff) | (uint32_t)(kind & 0x300) | ((uint32_t)param << 16);
}
static inline int vlop_opcode(uint32_t w) { return (int)(w & 0xff); }
static inline int vlop_type(uint32_t w) { return (int)(w & 3); }
static inline int vlop_number(uint32_t w) { return (int)((w >> 2) & 0x3f); }
static inline int vlop_kind(uint32_t w) { return (int)((w >> 8) & 3); }
static inline int vlop_param(uint32_t w) { return (int)(w >> 16); }

/* Subroutine header: skip 2, then the local count (low 12 bits), then the
 * argument count (low byte). Bits 11-15 of the first word are free. */
#define VLOP_SUBHDR 0x200AEu
#define VLOP_SUBHDR_FREE 0xF800u
#define VLOP_SUBHDR_WORDS 3
static inline int vlop_issubhdr(uint32_t w) { return (w & ~VLOP_SUBHDR_FREE) == VLOP_SUBHDR; }

/* Line mark: 0x202 with the breakpoint bit 16 and the flags 11-15 free. */
#define VLOP_LINEMARK 0x202u
#define VLOP_LINEMARK_FREE 0x1F800u
#define VLOP_BRKP 0x10000u
static inline int vlop_islinemark(uint32_t w) { return (w & ~VLOP_LINEMARK_FREE) == VLOP_LINEMARK; }

/* Length of an instruction in words, as the loader steps through code:
 * field operations one word, inline data (172-175, kind 0) 1 + n, else one
 * word plus the operands of the parameter kind. */
static inline int vlop_length(uint32_t w)
{
    int op = vlop_opcode(w);
    if ((op & 0xF8) == 0x38)
        return 1;
    if ((op & 0xFC) == 0xAC && vlop_kind(w) == 0)
        return 1 + vlop_param(w);
    static const int extra[4] = {0, 1, 1, 2};
    return 1 + extra[vlop_kind(w)];
}

/* The version check of code from a newer file: non-zero when the
 * instruction w (preceded by the word prev) uses something this runtime
 * lacks: a control parameter above 16, a built-in above the last one, an
 * inline function above 33, or reading a control parameter above 16. */
#define VL_NBUILTINS 184
#define VL_LASTBUILTIN 177
#define VL_NINLINE 34
#define VL_NCTRLPAR 17
static inline int vlop_unsupported(uint32_t w, uint32_t prev)
{
    int op = vlop_opcode(w), n = vlop_param(w);
    if (op >= 176 && op <= 179)
        return n >= VL_NCTRLPAR;
    if (op >= 24 && op <= 27)
        return n > VL_LASTBUILTIN;
    if (op >= 32 && op <= 35)
        return n >= VL_NINLINE || (n == 17 && prev > 16);
    return 0;
}

/* ---- Interpreter statuses ------------------------------------------------ */
enum vlstatus {
    VLST_OK = 0,
    VLST_UNKNOWN_INSTR = 1,
    VLST_END = 2,
    VLST_MATH = 3,
    VLST_NOROOM = 4,
    VLST_MISSING_PROC = 5,
    VLST_UNKNOWN_FCT = 9,
    VLST_ERROR = 11,
    VLST_EXIT = 12,
    VLST_IO = 13,
    VLST_BREAK = 14,
    VLST_NULLREF = 16,
    VLST_STOP = 128
};

/* ---- Call frames ---------------------------------------------------------- */
/* A frame is four header cells followed by the local slots; the frame
 * pointer is the address of slot 0, right after the header. */
#define VLFRAME_HDRCELLS 4
#define VLFRAME_MARK (-4)    /* the frame's own address: the run memory mark */
#define VLFRAME_CALLER (-3)  /* the caller's frame pointer, null outermost */
#define VLFRAME_RETURN (-2)  /* the call instruction's operand word */
#define VLFRAME_PBSTACK (-1) /* the caller's problem-stack word */

/* ---- Built-in table ------------------------------------------------------ */
typedef int (*vlbuiltinfct)(TRNMcontext *ctx);
extern const vlbuiltinfct vlbuiltins[VL_NBUILTINS];

/* The built-ins by number and name; the bodies of the data types and
 * built-in procedures are theirs, each a function of the run context
 * returning a status. Entries 1 and 177 are one function. */
#define VL_BUILTIN_LIST(X)                                                              \
    X(0, vlbindfcts) X(1, scstoprun) X(2, scgetmodpar) X(3, scsetrandseed)              \
    X(4, sclinconst) X(5, sclinterm) X(6, scmultterm) X(7, scaddtermlin)                \
    X(8, scnegterm) X(9, scterm2lin) X(10, scaddterms) X(11, scmultlin)                 \
    X(12, scaddlin) X(13, scneglin) X(14, scnewarray) X(15, scdelarray)                 \
    X(16, scarrref) X(17, scarrget) X(18, scarrget8) X(19, scarrindexset)               \
    X(20, scarrdim) X(21, scarrsize) X(22, scinitarr) X(23, scresetarr)                 \
    X(24, scdelentry) X(25, sccopyarray) X(26, scnewset) X(27, sccopyset)               \
    X(28, scdelset) X(29, scclearset) X(30, scassignset) X(31, scaddset)                \
    X(32, scsubset) X(33, scsetunion) X(34, scsetdiff) X(35, scsetinter)                \
    X(36, scfinalizeset) X(37, scrangefirst) X(38, scrangelast) X(39, scsetsize)        \
    X(40, scindexstr) X(41, scindexint) X(42, scindexreal) X(43, scinstr)               \
    X(44, scinint) X(45, scinreal) X(46, scsetincl) X(47, scseteq)                      \
    X(48, scsetmapidx) X(49, scsetelt) X(50, scsetinit) X(51, scsethull)                \
    X(52, sccreatevar) X(53, scsetnewctl) X(54, scdelctr) X(55, scnewctr)               \
    X(56, scmakectr) X(57, scsetctr) X(58, scaddctr) X(59, scgetctrexp)                 \
    X(60, scishidden) X(61, scsethidden) X(62, scgetctrtype) X(63, scsetctrtype)        \
    X(64, scgetcoeff) X(65, scgetctrconst) X(66, scsetcoeff) X(67, scsetctrconst)       \
    X(68, getvars) X(69, scgetnbterms) X(70, scmakesos) X(71, scdelvar)                 \
    X(72, scassignctr) X(73, scpostctr) X(74, scctr2lin) X(75, scopenpb)                \
    X(76, scpbclose) X(77, scpbcopy) X(78, scexportprob) X(79, scexportprob2)           \
    X(80, scexportprob3) X(81, scexportprob4) X(82, scexportprob5) X(83, scgetobjval)   \
    X(84, scgetsol) X(85, scgetrcost) X(86, scgetdual) X(87, scgetslack)                \
    X(88, scgetact) X(89, scgetlinval) X(90, scsubstr) X(91, scstrcat)                  \
    X(92, scstrdif) X(93, scint2str) X(94, scdbl2str) X(95, scbool2str)                 \
    X(96, scstr2bool) X(97, scstrfmt) X(98, scint2strw) X(99, scdbl2strw)               \
    X(100, strfmtr2) X(101, scstrlen) X(102, scfopen) X(103, scfclose)                  \
    X(104, scfselect) X(105, scfflush) X(106, scgetfid) X(107, sciseof)                 \
    X(108, scresetnbread) X(109, scread) X(110, screadstring) X(111, scskipeol)         \
    X(112, scfskipline) X(113, scprintf) X(114, scfinit) X(115, scgetreadcnt)           \
    X(116, scexistsidx) X(117, scfirstent) X(118, scnextent) X(119, scnextent2)         \
    X(120, exists2m) X(121, firstentm) X(122, nextentm) X(123, scrangebounds)           \
    X(124, extype) X(125, scdelextype) X(126, sccopyextype) X(127, scextype2str)        \
    X(128, scstr2extype) X(129, newlist) X(130, sccopylist) X(131, scdellist)           \
    X(132, scclearlist) X(133, scassignlist) X(134, scappendlist) X(135, sclistdiff)    \
    X(136, sclistconcat) X(137, sclistdiff2) X(138, sclistsize) X(139, scfinalizelist)  \
    X(140, sclisteq) X(141, sclistadd) X(142, sclistnext) X(143, firstl)                \
    X(144, lastl) X(145, sccuthead) X(146, sccuttail) X(147, splith)                    \
    X(148, scsplittail) X(149, screverselist) X(150, scgetreverse) X(151, findfirst)    \
    X(152, findlast) X(153, scgethead) X(154, scgettail) X(155, scgetfname)             \
    X(156, scgetdate) X(157, scgettime) X(158, scgetclock) X(159, xcmp)                 \
    X(160, sccmparray) X(161, scfindstr) X(162, scfindint) X(163, scfindreal)           \
    X(164, scgetcoeffs) X(165, scsetctrloc) X(166, scfatalerr) X(167, scbindtextdom)    \
    X(168, scgettextdict) X(169, scgettext) X(170, publish) X(171, unpublish)           \
    X(172, scfprintf) X(173, scfatal) X(174, scsetismod) X(175, sclistismod)            \
    X(176, scarrisdyn)

#define VL_DECLARE_BUILTIN(num, name) int name(TRNMcontext *ctx);
VL_BUILTIN_LIST(VL_DECLARE_BUILTIN)
#undef VL_DECLARE_BUILTIN

/* The names of the entries, for messages ("" for an empty entry). */
const char *vlbuiltinname(int code);

/* ---- Interpreter entry points (vlinterp.cpp) ------------------------------ */
/* Runs one subroutine to its end: cells holds its arguments (first argument
 * first) and receives the top cell at the end in its first cell. top is
 * non-zero for the main procedure of a run. Returns the status, the normal
 * end as 0. */
int run_bytecode(TRNMcontext *ctx, uint32_t *code, vlcell *cells, int top);
/* The line index of a code address, -1 when there is none. */
int lndxofaddr(const TRNMmodel *model, const uint32_t *addr);
/* The call-stack listing depth of run-time error reports (0: none). */
extern int vlsdmax;

/* ---- Inline functions and control parameters (vlbuiltins.cpp) ------------ */
/* Inline function n on the top cells: a status (9 for an unknown code). */
int vlinlinefct(TRNMcontext *ctx, int n);
/* The value of runtime control parameter n into *cell (reals in 8 bytes,
 * the others in the first 4): 0, or 1 for an unknown number. */
int vlreadctrlpar(TRNMcontext *ctx, int n, vlcell *cell);
/* Sets runtime control parameter n from the cell: 0, or 1 for a read-only
 * or unknown number. */
int vlwritectrlpar(TRNMcontext *ctx, int n, const vlcell *cell);
/* 1 when fmt is a valid real format: exactly one conversion %[flag][0...]
 * [ddd][.0...dd]{eEfgG}, "%%" pairs anywhere. */
int vlvalidrealfmt(const char *fmt);

/* ---- Debugger interface (vldebug.cpp) ------------------------------------ */
typedef struct htentry htentry;
TRNM_API int TRNMdbg_getnblndx(TRNMmodel *model);
TRNM_API void TRNMdbg_getlndx(TRNMmodel *model, int *count, uint32_t *lines, int *nbfiles,
                              const char **files);
TRNM_API int TRNMdbg_getlocation(TRNMmodel *model, int lndx, int *line, const char **file);
TRNM_API int TRNMdbg_findproclndx(TRNMmodel *model, htentry *entry);
TRNM_API int TRNMdbg_setbrkp(TRNMmodel *model, int lndx);
TRNM_API int TRNMdbg_clearbrkp(TRNMmodel *model, int lndx);
TRNM_API int TRNMdbg_setstacklev(TRNMmodel *model, int level);
TRNM_API const char *TRNMdbg_getnextlocal(TRNMmodel *model, int *cursor);
int vlgetlocation(TRNMcontext *ctx, int lndx, int *line, const char **file);
void buildlocsymbs(TRNMmodel *model);

#endif
