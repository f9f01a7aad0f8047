/* tslp.h: public C interface of the SLP library tslp (sequential linear
 * programming over the trns optimizer library).
 *
 * An SLP problem (TSLPprob) is made on an optimizer problem that the host
 * owns and keeps the nonlinear data beside it. Functions return 0 on
 * success; 8 a bad handle (32 through the exported wrappers after message
 * 12003 or 12004), 279 when the library is not initialised, 32 after a
 * reported message, -1 when memory runs out, or the optimizer's own code.
 * Rows and columns are 0-based at this interface; the library's own items
 * (character variables, tolerance sets, ...) are 1-based. */
#ifndef TSLP_H
#define TSLP_H

#include <stddef.h>

#if defined(__GNUC__)
#define TSLP_API __attribute__((visibility("default")))
#else
#define TSLP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tslp_prob_s *TSLPprob;
typedef struct trns_prob_s *TSLPtrnsprob; /* the optimizer's TRNSprob */

/* A dimension record of managed arrays: six 32-bit words and the share
 * link (32 bytes on x86-64, the link at byte 24). */
typedef struct TSLPdim {
  unsigned used, capacity, step, need, memcontrol, sharecount;
  struct TSLPdim *sharelink;
} TSLPdim;

/* Callback types: every callback gets the problem and its user data first. */
typedef int (*TSLPcbvoid)(TSLPprob p, void *data);
typedef int (*TSLPcbcol)(TSLPprob p, void *data, int col);
typedef int (*TSLPcbcolF)(TSLPprob p, void *data, int *col);
typedef void (*TSLPcbmessage)(TSLPprob p, void *data, const char *text, int len, int type);
typedef void (*TSLPcbmessageF)(TSLPprob p, void *data, const char *text, int *len, int *type);
typedef int (*TSLPcbnode)(TSLPprob p, void *data, int *flag);
typedef int (*TSLPcbformula)(TSLPprob p, void *data, double value, double *result);
typedef int (*TSLPcbdrcol)(TSLPprob p, void *data, int col, int row, double value,
                           double *newvalue, double a, double b);
typedef int (*TSLPcbmsjob)(TSLPprob p, void *data, void *job, const char *name, int *result);
typedef int (*TSLPcbmswinner)(TSLPprob p, void *data, void *job, const char *name);
typedef int (*TSLPcbcoefevalerror)(TSLPprob p, void *data, int row, int col);

/* Frequently used codes. */
#define TSLP_ORIGINALROWS   11999
#define TSLP_ORIGINALCOLS   12000
#define TSLP_UNCONVERGED    12003
#define TSLP_CVS            12005
#define TSLP_XVS            12006
#define TSLP_UFS            12007
#define TSLP_IFS            12008
#define TSLP_EQUALSCOLUMN   12013
#define TSLP_VARIABLES      12014
#define TSLP_COEFFICIENTS   12016
#define TSLP_VERSION        12024
#define TSLP_MINORVERSION   12025
#define TSLP_ERRORTRAP      12027
#define TSLP_TOLSETS        12028
#define TSLP_UFINSTANCES    12034
#define TSLP_INTERRUPT      12039
#define TSLP_USEDFORMULAHASH 12040
#define TSLP_NLPSTATUS      12044
#define TSLP_OBJTRANSFERROW 12060
#define TSLP_OBJTRANSFERCOL 12061
#define TSLP_STATE          12062
#define TSLP_SOLVERSELECTED 12075
#define TSLP_MODELROWS      12079
#define TSLP_MODELCOLS      12080
#define TSLP_REVISION       12083
#define TSLP_PRESOLVESTATE  12087
#define TSLP_STOPSTATUS     12089
#define TSLP_MEMORY_BALANCE 12091
#define TSLP_EVALUATIONERRORS 12092
#define TSLP_CTOL           12124
#define TSLP_ATOL_A         12125
#define TSLP_ATOL_R         12126
#define TSLP_OBJSENSE       12146
#define TSLP_OPTTIME        12147
#define TSLP_ERRORCOSTS     12153
#define TSLP_DELTA_Z        12108
#define TSLP_OBJVAL         12179
#define TSLP_MEMORYFACTOR   12164
#define TSLP_CONTROL        12307
#define TSLP_LOG            12316
#define TSLP_PROFILE        12318
#define TSLP_EXTRACVS       12323
#define TSLP_EXTRAUFS       12324
#define TSLP_EXTRAXVS       12325
#define TSLP_EXTRAXVITEMS   12326
#define TSLP_IFCONTINUE     12328
#define TSLP_DCLIMIT        12309
#define TSLP_SOLVER         12352
#define TSLP_TRACE_TRNS     12391
#define TSLP_ECHOTRNSMESSAGES 12401
#define TSLP_DCLOG          12385
#define TSLP_ZEROCRITERION  12378
#define TSLP_UNIQUEPREFIX   12501
#define TSLP_VERSIONDATE    12502
#define TSLP_TRNSPROBLEM    12601
#define TSLP_TSLPPROBLEM    12602
#define TSLP_MIPPROBLEM     12611
#define TSLP_SOLUTIONPOOL   12613
#define TSLP_CURRENTERRORCOST 12702
#define TSLP_CLOCKSTART     12709
#define TSLP_MEM_STRING     12801
#define TSLP_MEM_VAR        12806
#define TSLP_MEM_DERIVATIVES 12837

/* Library, banner, clock, locks. */
TSLP_API int TSLPinit(void);
TSLP_API int TSLPfree(void);
TSLP_API int TSLPgetbanner(char *buffer);                 /* 256 characters */
TSLP_API int TSLPgetversion(int *major, int *minor);
TSLP_API int TSLPstartclock(TSLPprob p);
TSLP_API int TSLPstopclock(TSLPprob p);
TSLP_API int TSLPgetdtime(TSLPprob p, double *seconds);
TSLP_API int TSLPgettime(TSLPprob p, int *seconds, int *milliseconds);
TSLP_API int TSLPtime(TSLPprob p);
TSLP_API void TSLPProbLock(TSLPprob p);
TSLP_API void TSLPProbUnlock(TSLPprob p);
TSLP_API void TSLPnetlockinfo(void *ignored, void **area, void **ptrcell, int **intcell);
TSLP_API void TSLPnetlock(void *ignored, void **area, void **ptrcell, int **intcell);
TSLP_API void TSLPnetunlock(void *ignored);

/* Callbacks (slots 0..27) and interrupts. */
TSLP_API int TSLPsetcbiterend(TSLPprob p, TSLPcbvoid f, void *data);
TSLP_API int TSLPsetcbiterstart(TSLPprob p, TSLPcbvoid f, void *data);
TSLP_API int TSLPsetcbitervar(TSLPprob p, TSLPcbcol f, void *data);
TSLP_API int TSLPsetcbitervarF(TSLPprob p, TSLPcbcolF f, void *data);
TSLP_API int TSLPsetcbcascadestart(TSLPprob p, TSLPcbvoid f, void *data);
TSLP_API int TSLPsetcbcascadevar(TSLPprob p, TSLPcbcol f, void *data);
TSLP_API int TSLPsetcbcascadevarF(TSLPprob p, TSLPcbcolF f, void *data);
TSLP_API int TSLPsetcbcascadeend(TSLPprob p, TSLPcbvoid f, void *data);
TSLP_API int TSLPsetcbslpend(TSLPprob p, TSLPcbvoid f, void *data);
TSLP_API int TSLPsetcbmessage(TSLPprob p, TSLPcbmessage f, void *data);
TSLP_API int TSLPsetcbmessageF(TSLPprob p, TSLPcbmessageF f, void *data);
TSLP_API int TSLPsetcbslpstart(TSLPprob p, TSLPcbvoid f, void *data);
TSLP_API int TSLPsetcbprenode(TSLPprob p, TSLPcbnode f, void *data);
TSLP_API int TSLPsetcbslpnode(TSLPprob p, TSLPcbnode f, void *data);
TSLP_API int TSLPsetcbdestroy(TSLPprob p, TSLPcbvoid f, void *data);
TSLP_API int TSLPsetcbintsol(TSLPprob p, TSLPcbvoid f, void *data);
TSLP_API int TSLPsetcboptnode(TSLPprob p, TSLPcbnode f, void *data);
TSLP_API int TSLPsetcbinterrupt(TSLPprob p, TSLPcbvoid f, void *data);
TSLP_API int TSLPsetcbconstruct(TSLPprob p, TSLPcbvoid f, void *data);
TSLP_API int TSLPsetcbformula(TSLPprob p, TSLPcbformula f, void *data);
TSLP_API int TSLPsetcbdrcol(TSLPprob p, TSLPcbdrcol f, void *data);
TSLP_API int TSLPsetcbcascadevarfail(TSLPprob p, TSLPcbcol f, void *data);
TSLP_API int TSLPsetcbitersol(TSLPprob p, TSLPcbvoid f, void *data);
TSLP_API int TSLPsetcbmsjobstart(TSLPprob p, TSLPcbmsjob f, void *data);
TSLP_API int TSLPsetcbmsjobend(TSLPprob p, TSLPcbmsjob f, void *data);
TSLP_API int TSLPsetcbmswinner(TSLPprob p, TSLPcbmswinner f, void *data);
TSLP_API int TSLPsetcbcoefevalerror(TSLPprob p, TSLPcbcoefevalerror f, void *data);
TSLP_API int TSLPsetcbxxx(TSLPprob p, void *f, void *data, int slot);
TSLP_API int TSLPgetcbiterend(TSLPprob p, TSLPcbvoid *f, void **data);
TSLP_API int TSLPgetcbdestroy(TSLPprob p, TSLPcbvoid *f, void **data);
TSLP_API int TSLPgetcbintsol(TSLPprob p, TSLPcbvoid *f, void **data);
TSLP_API int TSLPcopycallbacks(TSLPprob dest, TSLPprob src);
TSLP_API int TSLPinterrupt(TSLPprob p, int code);
TSLP_API int TSLPcheckinterrupt(TSLPprob p);

/* Messages. */
TSLP_API int TSLPprintf(TSLPprob p, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
TSLP_API int TSLPprintmsg(TSLPprob p, int type, const char *text);
TSLP_API int TSLPgetlibstring(int number, char *buffer);   /* 260 characters */
/* A message catalogue: texts[n - first] for first < n < end. */
typedef struct TSLPcatalogue {
  const char *const *texts;
  const char *domain;
  int first, end;
} TSLPcatalogue;
TSLP_API const char *TSLPgettext(const TSLPcatalogue *catalogue, int number);  /* null: ours */
TSLP_API const char *TSLPfindlocale(const char *unused);
TSLP_API const char *TSLPbindtextdomain(const char *unused1, const char *unused2);
TSLP_API int TSLPgetmessagetype(int number, int *type);
TSLP_API int TSLPsetlogfile(TSLPprob p, const char *file, int both);

/* Managed arrays. */
TSLP_API int TSLPexpandmemory(TSLPprob p, TSLPdim *dim);
TSLP_API int TSLPfreememory(TSLPprob p, TSLPdim *dim);
TSLP_API int TSLPinitmemorylist(TSLPprob p, const char *name, void **data, TSLPdim *dim,
                                int itemsize, int flags);
TSLP_API int TSLPprintmemory(TSLPprob p);
TSLP_API int TSLPuprintmemory(TSLPprob p);

/* The problem object. keep: null, or a zero-terminated list of dimension
 * numbers 1..48 whose arrays survive the reset. */
TSLP_API int TSLPcreateprob(TSLPprob *p, TSLPtrnsprob *trnsprob);
TSLP_API int TSLPdestroyprob(TSLPprob p);
TSLP_API int TSLPresetprob(TSLPprob p, const int *keep);
TSLP_API int TSLPcopyprob(TSLPprob dest, TSLPprob src, const char *name);
TSLP_API int TSLPreleaseTRNS(TSLPprob p);
TSLP_API int TSLPsetprobstatus(TSLPprob p, int value);
TSLP_API int TSLPgetprobstatus(TSLPprob p, int *value);
TSLP_API int TSLPgetlasterror(TSLPprob p, int *code, char *text); /* text: 1024 chars */

/* Controls and attributes. */
TSLP_API int TSLPsetintcontrol(TSLPprob p, int code, int value);
TSLP_API int TSLPgetintcontrol(TSLPprob p, int code, int *value);
TSLP_API int TSLPsetdblcontrol(TSLPprob p, int code, double value);
TSLP_API int TSLPgetdblcontrol(TSLPprob p, int code, double *value);
TSLP_API int TSLPsetstrcontrol(TSLPprob p, int code, const char *text);
TSLP_API int TSLPgetstrcontrol(TSLPprob p, int code, char *buffer);
TSLP_API int TSLPgetstrattrib(TSLPprob p, int code, char *buffer);
TSLP_API int TSLPgetstring(TSLPprob p, int handle, char *buffer);
TSLP_API int TSLPgetstringptr(TSLPprob p, int handle, const char **text);
TSLP_API int TSLPsetstring(TSLPprob p, int *handle, const char *text);
TSLP_API int TSLPgetintattrib(TSLPprob p, int code, int *value);
TSLP_API int TSLPsetintattrib(TSLPprob p, int code, int value);
TSLP_API int TSLPgetdblattrib(TSLPprob p, int code, double *value);
TSLP_API int TSLPsetdblattrib(TSLPprob p, int code, double value);
TSLP_API int TSLPgetptrattrib(TSLPprob p, int code, void **value);
TSLP_API int TSLPgetpointercontrol(TSLPprob p, int code, void **value);
TSLP_API int TSLPsetpointercontrol(TSLPprob p, int code, void *value);
TSLP_API int TSLPcopycontrols(TSLPprob dest, TSLPprob src);
/* By name: TSLP_, TNLP_, SLP_, NLP_ or no prefix; TRNS_ for the optimizer,
 * TKTR_ for the external solver's controls. Values as text. */
TSLP_API int TSLPsetdefaultcontrol(TSLPprob p, int code);  /* negative: all controls */
TSLP_API int TSLPresetattributes(TSLPprob p);
TSLP_API int TSLPdescribeparam(int code, int length, char *buffer);
TSLP_API int TSLPdumpcontrols(TSLPprob p);
TSLP_API int TSLPdumpattributes(TSLPprob p);
/* the changed integer controls as "vltnlp.NAME=value, ..."; give the
 * text back with a null problem */
TSLP_API int TSLPdumpcontrols_tostring(TSLPprob p, char **text);
TSLP_API int TSLPsetparam(TSLPprob p, const char *name, const char *value);
TSLP_API int TSLPgetparam(TSLPprob p, const char *name, char *buffer);
TSLP_API int TSLPcontrolname(int code, char *name, int *type);
TSLP_API int TSLPcontrolcode(int *code, const char *name, int *type);
TSLP_API int TSLPnextparam(char *name, int *code, int *type, int *pos);
TSLP_API int TSLPgetcalist(const int **codes, const char *const **names, const int **types);
TSLP_API int TSLPgetKTRcalist(const int **codes, const char *const **names, const int **types);
TSLP_API int TSLPsetdefaults(TSLPprob p);

/* Names. Types: 1 rows, 2 columns, 3 character variables, 4 extended
 * variable arrays, 5 user functions, 6 internal functions (7, 8: user and
 * internal functions found regardless of letter case, TSLPgetindex). */
TSLP_API int TSLPaddnames(TSLPprob p, int type, const char *names, int first, int last);
TSLP_API int TSLPgetnames(TSLPprob p, int type, char *buffer, int first, int last);
TSLP_API int TSLPgetname(TSLPprob p, int type, const char **name, int index);
TSLP_API int TSLPgetindex(TSLPprob p, int type, const char *name, int *index);
TSLP_API int TSLPqparse(const char *text, const char **words, int max);

/* Formulas: text to infix tokens (names unresolved), text or infix tokens
 * to postfix tokens (names resolved), one token's text, evaluation. */
TSLP_API int TSLPpreparseformula(TSLPprob p, const char *text, int *count, int *types,
                                 double *values, char *names, int *nbytes);
TSLP_API int TSLPparsecformula(TSLPprob p, const char *text, int *count, int *types,
                               double *values);
TSLP_API int TSLPparseformula(TSLPprob p, const int *types, const double *values, int *count,
                              int *ptypes, double *pvalues);
TSLP_API int TSLPtokencount(const char *text);
/* a value in the 12-character field of the logs; the buffer holds 20 bytes */
TSLP_API int TSLPformatvalue(double value, char *buffer);
TSLP_API int TSLPitemname(TSLPprob p, int type, double value, char *buffer);
TSLP_API int TSLPvalidformula(const int *types, const double *values, int *pos, char *name,
                              const char *names);
TSLP_API int TSLPevaluateformula(TSLPprob p, int parsed, const int *types, const double *values,
                                 double *value);
TSLP_API int TSLPevaluateformulax(TSLPprob p, int parsed, const int *types,
                                  const double *values, double *value, int flags);
TSLP_API int TSLPsetuniqueprefix(TSLPprob p);

/* Extended variable arrays: tokens 71 item type, 72 item index, 73
 * parameter (string handle), 74 and 75 values, 0 ends an item, anything
 * else begins the item's formula (up to its end token). */
TSLP_API int TSLPloadxvs(TSLPprob p, int count, const int *starts, int parsed, const int *types,
                         const double *values);
TSLP_API int TSLPaddxvs(TSLPprob p, int count, const int *starts, int parsed, const int *types,
                        const double *values);
TSLP_API int TSLPgetxv(TSLPprob p, int n, int *count);
TSLP_API int TSLPchgxv(TSLPprob p, int n, const int *count);   /* n 0: a new XV */
TSLP_API int TSLPgetxvitem(TSLPprob p, int n, int m, int parsed, int *type, int *index,
                           int *param, double *value, double *value2, int *flags, int *ftypes,
                           double *fvalues);
TSLP_API int TSLPgetxvitemformula(TSLPprob p, int n, int m, int parsed, int *type, int *index,
                                  int *param, double *value, double *value2, int *flags,
                                  int size, int *len, int *ftypes, double *fvalues);
TSLP_API int TSLPchgxvitem(TSLPprob p, int n, int m, int parsed, const int *type,
                           const int *index, const int *param, const double *value,
                           const double *value2, const int *flags, const int *ftypes,
                           const double *fvalues);
TSLP_API int TSLPdelxvs(TSLPprob p, int count, const int *indices);   /* 0-based */

/* SLP variables. */
TSLP_API int TSLPloadvars(TSLPprob p, int count, const int *cols, const int *flags,
                          const int *drows, const int *given, const int *tolsets,
                          const double *ivs, const double *sbs);
TSLP_API int TSLPaddvars(TSLPprob p, int count, const int *cols, const int *flags,
                         const int *drows, const int *given, const int *tolsets,
                         const double *ivs, const double *sbs);
TSLP_API int TSLPgetvar(TSLPprob p, int col, int *drow, double *sb, double *csb,
                        double *cfactor, double *damp, double *iv, double *value,
                        int *tolset, int *history, int *converged, int *flags,
                        int *deltacol, int *pdeltacol, int *updaterow, double *prev);
TSLP_API int TSLPchgvar(TSLPprob p, int col, const int *drow, const double *sb,
                        const double *csb, const double *cfactor, const double *damp,
                        const double *iv, const double *value, const int *tolset,
                        const int *history, const int *converged, const int *flags);
TSLP_API int TSLPdelvars(TSLPprob p, int count, const int *cols);
TSLP_API int TSLPchgcascadenlimit(TSLPprob p, int col, int limit);
TSLP_API int TSLPgetcascadenlimit(TSLPprob p, int col, int *limit);
TSLP_API int TSLPaddcomplementaryvars(TSLPprob p, int count, const int *a, const int *b);

/* SLP rows. TSLPgetrowinfo answers an 8-byte value and a kind (0 none,
 * 1 integer in the first 4 bytes, 2 double). */
typedef struct TSLProwanswer {
  union { double d; int i; } value;
  int kind;
  int reserved;
} TSLProwanswer;
/* One item of a column's SLP data: 1 value, 2 reduced cost, 3 delta
 * column, 4 delta value, 5 delta reduced cost, 6 step-bound row, 7 step
 * bound, 8 step-bound row dual. */
TSLP_API int TSLPgetcolinfo(TSLPprob p, int type, int col, TSLProwanswer *value);
TSLP_API int TSLPgetrow(TSLPprob p, int row, int *status);
TSLP_API int TSLPchgrow(TSLPprob p, int row, const int *status);
TSLP_API int TSLPgetrowwt(TSLPprob p, int row, double *weight);
TSLP_API int TSLPchgrowwt(TSLPprob p, int row, const double *weight);
TSLP_API int TSLProwinfo(TSLPprob p, int row, int type, void *value);
TSLP_API int TSLPgetrowinfo(TSLPprob p, int type, int row, TSLProwanswer *answer);

/* Character variables and delayed constraints. Formulas are given as token
 * types and values in postfix order (parsed != 0), ended by type 0. */
TSLP_API int TSLPloadcvars(TSLPprob p, int count, const char *values);
TSLP_API int TSLPaddcvars(TSLPprob p, int count, const char *values);
TSLP_API int TSLPchgcvar(TSLPprob p, int n, const char *value);
TSLP_API int TSLPgetcvar(TSLPprob p, int n, char *buffer);
TSLP_API int TSLPdelcvars(TSLPprob p, int count, const int *indices);
TSLP_API int TSLPloaddcs(TSLPprob p, int count, const int *rows, const int *delays,
                         const int *starts, int parsed, const int *types, const double *values);
TSLP_API int TSLPadddcs(TSLPprob p, int count, const int *rows, const int *delays,
                        const int *starts, int parsed, const int *types, const double *values);
TSLP_API int TSLPchgdc(TSLPprob p, int row, const char *type, const int *delay,
                       const int *count, int parsed, const int *types, const double *values);
TSLP_API int TSLPgetdc(TSLPprob p, int row, char *type, int *delay, int *count, int raw,
                       int *types, double *values);
TSLP_API int TSLPgetdcformula(TSLPprob p, int row, char *type, int *delay, int *count,
                              int raw, int size, int *len, int *types, double *values);
TSLP_API int TSLPdeldcs(TSLPprob p, int count, const int *rows);

/* Tolerance sets: nine tolerances each (TC TA RA TM RM TI RI TS RS). */
TSLP_API int TSLPloadtolsets(TSLPprob p, int count, const double *tols);
TSLP_API int TSLPaddtolsets(TSLPprob p, int count, const double *tols);
TSLP_API int TSLPchgtolset(TSLPprob p, int n, const int *status, const double *tols);
TSLP_API int TSLPgettolset(TSLPprob p, int n, int *status, double *tols);
TSLP_API int TSLPdeltolsets(TSLPprob p, int count, const int *sets);

/* Nonlinear coefficients: rows and columns 0-based; formulas as token
 * arrays (parsed non-zero: postfix) with one start per coefficient, or as
 * text; a factor multiplies the formula (null: 1). */
TSLP_API int TSLPloadcoefs(TSLPprob p, int n, const int *rows, const int *cols,
                           const double *factors, const int *starts, int parsed,
                           const int *types, const double *values);
TSLP_API int TSLPaddcoefs(TSLPprob p, int n, const int *rows, const int *cols,
                          const double *factors, const int *starts, int parsed,
                          const int *types, const double *values);
TSLP_API int TSLPchgcoef(TSLPprob p, int row, int col, const double *factor, int parsed,
                         const int *types, const double *values);
TSLP_API int TSLPchgccoef(TSLPprob p, int row, int col, const double *factor, const char *text);
TSLP_API int TSLPdelcoefs(TSLPprob p, int n, const int *rows, const int *cols);
TSLP_API int TSLPgetcoefs(TSLPprob p, int *count, int *rows, int *cols);
TSLP_API int TSLPgetcoef(TSLPprob p, int row, int col, double *factor, int parsed, int *types,
                         double *values);
TSLP_API int TSLPgetccoef(TSLPprob p, int row, int col, double *factor, char *text, int len);
TSLP_API int TSLPgetcoefformula(TSLPprob p, int row, int col, double *factor, int parsed,
                                int size, int *count, int *types, double *values);
TSLP_API int TSLPevaluatecoef(TSLPprob p, int row, int col, double *value);
TSLP_API int TSLPprintevalinfo(TSLPprob p);
TSLP_API int TSLPgetsol(TSLPprob p);

/* Save files (<name>.svx beside the optimizer's own save). */
TSLP_API int TSLPsave(TSLPprob p);
TSLP_API int TSLPsaveas(TSLPprob p, const char *name);
TSLP_API int TSLPrestore(TSLPprob p, const char *name);

/* Initial values. */
TSLP_API int TSLPloadivfs(TSLPprob p, int count, const int *cols, const int *starts,
                          int parsed, const int *types, const double *values);
TSLP_API int TSLPaddivfs(TSLPprob p, int count, const int *cols, const int *starts,
                         int parsed, const int *types, const double *values);
TSLP_API int TSLPchgivf(TSLPprob p, int col, int parsed, const int *types,
                        const double *values);
TSLP_API int TSLPgetivf(TSLPprob p, int col, int raw, int *types, double *values);
TSLP_API int TSLPgetivformula(TSLPprob p, int col, int raw, int size, int *len, int *types,
                              double *values);
TSLP_API int TSLPdelivfs(TSLPprob p, int count, const int *cols);
TSLP_API int TSLPloadivs(TSLPprob p, const char *file, int nameword, int valueword,
                         int setstepbounds);

/* User functions (1-based numbers) and internal functions. A user function
 * receives the argument groups its argument-type word names, among them
 * the twelve-integer function-call context read by TSLPgetfuncinfo. */
TSLP_API int TSLPloaduserfuncs(TSLPprob p, int count, const int *types, const double *values);
TSLP_API int TSLPadduserfuncs(TSLPprob p, int count, const int *types, const double *values);
TSLP_API int TSLPchguserfunc(TSLPprob p, int n, const char *name, const int *argtype,
                             const int *type, const char *item1, const char *item2,
                             const char *item3);
TSLP_API int TSLPgetuserfunc(TSLPprob p, int n, char *name, int *argtype, int *type, char *item1,
                             char *item2, char *item3);
TSLP_API int TSLPuserfuncinfo(TSLPprob p, int n, int item, void *value);
TSLP_API int TSLPdeluserfuncs(TSLPprob p, int count, const int *list);
TSLP_API int TSLPsetuserfuncobject(TSLPprob p, int n, void *object);
TSLP_API int TSLPchguserfuncobject(TSLPprob p, int n, void **object);
TSLP_API int TSLPgetuserfuncobject(TSLPprob p, int n, void **object);
TSLP_API int TSLPgetfuncobject(int *context, int code, void **object);
TSLP_API int TSLPsetfuncobject(int *context, int code, void *object);
TSLP_API int TSLPgetfuncobjectV(const void *context, int code, void **object);
TSLP_API int TSLPgetuserfuncaddress(TSLPprob p, int n, void **address);
TSLP_API int TSLPsetuserfuncaddress(TSLPprob p, int n, void *address);
TSLP_API int TSLPchguserfuncaddress(TSLPprob p, int n, void **address);
TSLP_API int TSLPregisteruserfunc(TSLPprob p, int n);
TSLP_API int TSLPsetfunctionerror(TSLPprob p);
TSLP_API int TSLPsetuserfuncinfo(TSLPprob p, int *context, int i1, int i2, int i3, int i4, int i5,
                                 int i6);
TSLP_API int TSLPgetfuncinfo(const int *context, int *i1, int *i2, int *i3, int *i4, int *i5,
                             int *i6, int *i7, int *i8);
TSLP_API int TSLPgetfuncinfoV(const void *context, int *i1, int *i2, int *i3, int *i4, int *i5,
                              int *i6, int *i7, int *i8);
TSLP_API int TSLPgetfuncattrib(const int *context, int item, int *value);
TSLP_API double TSLPcalluserfunc(TSLPprob p, int n, double *values, int *context, char *innames,
                                 char *retnames, double *deltas, double *results);
TSLP_API int TSLPgetfunctioninstance(TSLPprob p, int n, int *func, int size, int *count,
                                     int *types, double *values);
TSLP_API int TSLPgetinternalfunc(int n, char *name, int *flags, int *nargs);
TSLP_API double TSLP_interp(TSLPprob p, int n, const double *args, const int *context);
TSLP_API int TSLPnetsetmessage(TSLPprob p, int n, int msg, int arg);
TSLP_API int TSLPnetfuncview(TSLPprob p, int n);
TSLP_API int TSLPinitOLE(TSLPprob p, int hostinitialised);
TSLP_API int TSLPreleaseExcel(TSLPprob p);

/* Solution text files. */
TSLP_API int TSLPfilesol(TSLPprob p, const char *file);
TSLP_API int TSLPwriteslxsol(TSLPprob p, const char *file, const char *flags);

/* Bound reduction: column bounds tightened by interval propagation over
 * the formulas and rows and written to the optimizer problem; count (may
 * be null): the bounds changed, or -1 when the problem is infeasible. */
TSLP_API int TSLPboundtighten(TSLPprob p, int *count);

/* Exports whose parts are not built yet: each refuses with 32 and the
 * message "<name> is not yet available in this library". */
TSLP_API int TSLPsetstatusfromTRNS(TSLPprob p);
TSLP_API int TSLPsetnlpstatus(TSLPprob p);
TSLP_API int TSLPchgdeltatype(TSLPprob p, int n, const int *cols, const int *types, const double *values);
TSLP_API int TSLPloaddfs(TSLPprob p, int n, const int *cols, const int *rows, const double *values);
TSLP_API int TSLPadddfs(TSLPprob p, int n, const int *cols, const int *rows, const double *values);
TSLP_API int TSLPchgdf(TSLPprob p, int col, int row, const double *value);
TSLP_API int TSLPgetdf(TSLPprob p, int col, int row, double *value);
TSLP_API int TSLPconstruct(TSLPprob p);
TSLP_API int TSLPunconstruct(TSLPprob p);
TSLP_API int TSLPminim(TSLPprob p, const char *flags);
TSLP_API int TSLPmaxim(TSLPprob p, const char *flags);
TSLP_API int TSLPopt(TSLPprob p, const char *flags);
TSLP_API int TSLPreminim(TSLPprob p, const char *flags);
TSLP_API int TSLPremaxim(TSLPprob p, const char *flags);
TSLP_API int TSLPiter(TSLPprob p, int flags);
TSLP_API int TSLPglobal(TSLPprob p);
TSLP_API int TSLPpresolve(TSLPprob p);
TSLP_API int TSLPpostsolve(TSLPprob p);
TSLP_API int TSLPcascade(TSLPprob p);
TSLP_API int TSLPcascadeorder(TSLPprob p);
TSLP_API int TSLPupdatelinearization(TSLPprob p);
TSLP_API int TSLPreinitialize(TSLPprob p);
TSLP_API int TSLPfixpenalties(TSLPprob p, int *status);
TSLP_API int TSLPscaling(TSLPprob p);
TSLP_API int TSLPsetcurrentiv(TSLPprob p);
TSLP_API int TSLPhook_knitro(TSLPprob p, int flag, int len, char *release, char *path);
TSLP_API int TSLPgetslpsol(TSLPprob p, double *x, double *slacks, double *duals, double *djs);
TSLP_API int TSLPgetcolact(TSLPprob p, int col, double *value);
TSLP_API int TSLPcalcslacks(TSLPprob p, const double *x, double *slacks);
TSLP_API int TSLPvalidate(TSLPprob p);
TSLP_API int TSLPvalidatevector(TSLPprob p, const double *x, double *suminf, double *scaledsuminf, double *obj);
TSLP_API int TSLPvalidaterow(TSLPprob p, int row);
TSLP_API int TSLPvalidatekkt(TSLPprob p, int calcmode, int qualmode, int update, double tolerance);
TSLP_API int TSLPgetimpliedfixed(TSLPprob p, int *lower, int *upper);
TSLP_API int TSLPgetobjectusage(TSLPprob p, int type, int index, int where, int *count, int *first, int *second);
/* The SLP content of a problem in the layout of the loading functions;
 * every pointer may be null (counts first, then the arrays). */
TSLP_API int TSLPgetprob(TSLPprob p, int *nvars, int *vcols, int *vdrows, double *vsbs,
                         double *vivs, int *vtolsets, int *ncoefs, int *crows, int *ccols,
                         double *cfactors, int *cstarts, int *ctypes, double *cvalues,
                         int *nivfs, int *icols, int *istarts, int *itypes, double *ivalues,
                         int *ncvars, int *cvlens, char *cvtexts, int *ntolsets, double *tol1,
                         double *tol2, double *tol3, double *tol4, double *tol5, double *tol6,
                         double *tol7, double *tol8, double *tol9, int *ndcs, int *drows,
                         char *dctypes, int *ddelays, int *dstarts, int *dtypes, double *dvalues,
                         int *nxvs, int *xstarts, int *xitypes, int *xinums, int *xfstarts,
                         int *xftypes, double *xfvalues);
TSLP_API int TSLPreadprob(TSLPprob p, const char *file, const char *flags);
TSLP_API int TSLPwriteprob(TSLPprob p, const char *file, const char *flags);
TSLP_API int TSLPrevise(TSLPprob p, const char *file);
TSLP_API int TSLPmsaddjob(TSLPprob p, const char *description, int nivs, const int *cols, const double *values, int nint, const int *icodes, const int *ivalues, int ndbl, const int *dcodes, const double *dvalues, void *data);
TSLP_API int TSLPmsaddpreset(TSLPprob p, const char *description, int preset, int count, void *data);
TSLP_API int TSLPmsaddcustompreset(TSLPprob p, const char *description, int preset, int count, int nivs, const int *cols, const double *values, int nint, const int *icodes, const int *ivalues, int ndbl, const int *dcodes, const double *dvalues, void *data);
TSLP_API int TSLPmsclear(TSLPprob p);

#ifdef __cplusplus
}
#endif
#endif
