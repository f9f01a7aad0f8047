/* trns.h: public C interface of the LP/MIP optimizer library trns.
 *
 * A problem is an opaque handle made by TRNScreateprob. Every function
 * returns an int, 0 on success and one of the TRNS_ERR_* codes on failure;
 * the text of the last failure of a problem is read with TRNSgetlasterror
 * and is also sent to the problem's message callbacks as an error (type 4).
 * Controls and attributes are integer identifiers; the registry lists them
 * (TRNSgetcalist_n) with their names and property flags. Columns and rows
 * keep their numbers through every solve: presolve is internal. */
#ifndef TRNS_H
#define TRNS_H

#include <stddef.h>

#if defined(__GNUC__)
#define TRNS_API __attribute__((visibility("default")))
#else
#define TRNS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct trns_prob_s *TRNSprob;

/* Results of every function. */
#define TRNS_ERR_NONE        0
#define TRNS_ERR_NOTINIT     1   /* library not initialised */
#define TRNS_ERR_HANDLE      2   /* not a live problem handle */
#define TRNS_ERR_ARG         3   /* missing or invalid argument */
#define TRNS_ERR_INDEX       4   /* row, column or set index out of range */
#define TRNS_ERR_CONTROL     5   /* unknown control or attribute identifier */
#define TRNS_ERR_TYPE        6   /* identifier of another type, or read-only */
#define TRNS_ERR_NOMEM       7
#define TRNS_ERR_FILE        8   /* a file cannot be opened, read or written */
#define TRNS_ERR_FORMAT      9   /* malformed problem or basis file */
#define TRNS_ERR_NOPROB     10   /* no problem (or no MIP) loaded */
#define TRNS_ERR_NOSOL      11   /* no solution available */
#define TRNS_ERR_SOLVER     12   /* the underlying solver failed */
#define TRNS_ERR_BUSY       13   /* the problem is being optimised */
#define TRNS_ERR_UNSUPPORTED 14  /* a feature this library does not offer */

/* LP status, integer attribute TRNS_LPSTATUS. */
#define TRNS_LP_UNSTARTED      0
#define TRNS_LP_OPTIMAL        1
#define TRNS_LP_INFEAS         2
#define TRNS_LP_CUTOFF         3
#define TRNS_LP_UNFINISHED     4
#define TRNS_LP_UNBOUNDED      5
#define TRNS_LP_CUTOFF_IN_DUAL 6
#define TRNS_LP_UNSOLVED       7
#define TRNS_LP_NONCONVEX      8

/* MIP status, integer attribute TRNS_MIPSTATUS. */
#define TRNS_MIP_NOT_LOADED     0
#define TRNS_MIP_LP_NOT_OPTIMAL 1
#define TRNS_MIP_LP_OPTIMAL     2
#define TRNS_MIP_NO_SOL_FOUND   3
#define TRNS_MIP_SOLUTION       4
#define TRNS_MIP_INFEAS         5
#define TRNS_MIP_OPTIMAL        6
#define TRNS_MIP_UNBOUNDED      7

/* Reasons given to TRNSinterrupt, read back as attribute TRNS_STOPSTATUS. */
#define TRNS_STOP_NONE      0
#define TRNS_STOP_TIMELIMIT 1
#define TRNS_STOP_CTRLC     2
#define TRNS_STOP_NODELIMIT 3
#define TRNS_STOP_ITERLIMIT 4
#define TRNS_STOP_MIPGAP    5
#define TRNS_STOP_SOLLIMIT  6
#define TRNS_STOP_USER      9

/* Values of control TRNS_DEFAULTALG. */
#define TRNS_ALG_DEFAULT 1
#define TRNS_ALG_DUAL    2
#define TRNS_ALG_PRIMAL  3
#define TRNS_ALG_BARRIER 4

/* Property flags of TRNSgetcalist_n and TRNSgetparamflags. */
#define TRNS_PF_INT      0x01
#define TRNS_PF_DBL      0x02
#define TRNS_PF_STR      0x04
#define TRNS_PF_READ     0x08
#define TRNS_PF_WRITE    0x10
#define TRNS_PF_CONTROL  0x20

/* Basis statuses of TRNSgetbasis and TRNSloadbasis. */
#define TRNS_BS_LOWER 0
#define TRNS_BS_BASIC 1
#define TRNS_BS_UPPER 2
#define TRNS_BS_SUPER 3

/* Frequently used identifiers (the registry holds them all). */
#define TRNS_ROWS          1001
#define TRNS_SETS          1004
#define TRNS_SETMEMBERS    1005
#define TRNS_ELEMS         1006
#define TRNS_SIMPLEXITER   1009
#define TRNS_LPSTATUS      1010
#define TRNS_MIPSTATUS     1011
#define TRNS_NODES         1013
#define TRNS_MIPSOLS       1017
#define TRNS_COLS          1018
#define TRNS_ERRORCODE     1023
#define TRNS_PRESOLVESTATE 1026
#define TRNS_QELEMS        1030
#define TRNS_MIPENTS       1032
/* The LP algorithm of the LP being solved or solved last: 0 primal
 * simplex, 1 dual simplex, 2 barrier (a QP, also in a MIQP search, reads
 * as the method asked for); a MIP search's node LPs are dual simplex.
 * Set when an optimisation call begins (before its presolve callback),
 * which also sets the simplex and barrier iterations (1009, 5001) to 0
 * unless it continues a search. */
#define TRNS_LPALGORITHM   1047
#define TRNS_MODELCUTS     1064  /* rows loaded as model cuts */
#define TRNS_DELAYEDROWS   1066  /* rows loaded as delayed rows */
#define TRNS_ORIGINALROWS  1124
#define TRNS_INDICATORS    1254  /* indicator rows */
#define TRNS_STOPSTATUS    1179
#define TRNS_ORIGINALSETS  1194
#define TRNS_ORIGINALCOLS  1214
#define TRNS_LPOBJVAL      2001
#define TRNS_MIPOBJVAL     2003
#define TRNS_BESTBOUND     2004
/* The objective of the best integer solution so far: inside the callbacks
 * of a running search its incumbent, else the last search's; +1e40 when
 * minimising (-1e40 maximising) while there is none. */
#define TRNS_BESTOBJSOFAR  2006
/* The estimated degradation of the last branch made on this problem by a
 * MIP search that calls chgbranch handlers (a worker copy's own in the
 * library's branch and bound), as handed to them and, after them, as they
 * left it; 1e40 before the first branch of a search. */
#define TRNS_BRANCHESTIMATE 2009
#define TRNS_OBJRHS        2005
#define TRNS_OBJSENSE      2008
#define TRNS_MATRIXNAME    3001
#define TRNS_TUNERMETHODFILE 6017
#define TRNS_TUNEROUTPUTPATH 6018
#define TRNS_MATRIXTOL     7001
#define TRNS_FEASTOL       7003
#define TRNS_OPTIMALITYTOL 7006
#define TRNS_MIPTOL        7009
#define TRNS_MIPABSCUTOFF  7013
#define TRNS_PSEUDOCOST    7015
#define TRNS_MIPABSSTOP    7019
#define TRNS_MIPRELSTOP    7020
#define TRNS_LPITERLIMIT   8007
#define TRNS_LPLOG         8009
#define TRNS_PRESOLVE      8011
#define TRNS_MAXNODE       8018
#define TRNS_MAXTIME       8020
#define TRNS_MAXMIPSOL     8021
#define TRNS_DEFAULTALG    8023
#define TRNS_MIPLOG        8028
#define TRNS_OUTPUTLOG     8035
#define TRNS_VERSION       8061
#define TRNS_MPSFORMAT     8137
#define TRNS_NAMESLOADED   8228
#define TRNS_TUNER         8359

/* Presolve-state bits (attribute TRNS_PRESOLVESTATE). */
#define TRNS_PS_LOADED    1
#define TRNS_PS_SOLUTION  128

/* Callback types. The user data is the pointer given when adding. */
typedef int (*TRNScblog)(TRNSprob p, void *data);
typedef void (*TRNScbmessage)(TRNSprob p, void *data, const char *text,
                              int len, int type);

/* Lifetime and texts. TRNSinit and TRNSfree are counted: the library is
 * live from the first TRNSinit to the matching last TRNSfree. */
TRNS_API int TRNSinit(const char *path);
TRNS_API int TRNSfree(void);
TRNS_API int TRNSgetversion(char *buf);          /* room for 16 bytes */
TRNS_API int TRNSgetbanner(char *buf);           /* room for 256 bytes */
TRNS_API int TRNSgetlasterror(TRNSprob p, char *buf, int size);

/* Problems. */
TRNS_API int TRNScreateprob(TRNSprob *p);
TRNS_API int TRNSdestroyprob(TRNSprob p);
TRNS_API int TRNScopyprob(TRNSprob dest, TRNSprob src, const char *name);
TRNS_API int TRNSsetprobname(TRNSprob p, const char *name);
TRNS_API int TRNSgetprobname(TRNSprob p, char *buf, int size, int *len);
TRNS_API int TRNSgetprobmaster(TRNSprob p, TRNSprob *master);

/* Controls and attributes. */
TRNS_API int TRNSgetcalist_n(const int **ids, const char *const **names,
                             const int **flags);
TRNS_API int TRNSgetcalist(int *count, const int **ids,
                           const char *const **names, const int **flags);
TRNS_API int TRNSgetparamflags(TRNSprob p, const char *name, int id,
                               int *flags);
TRNS_API int TRNSgetcontrolid(const char *name, int *id);
TRNS_API int TRNSgetintcontrol(TRNSprob p, int id, int *v);
TRNS_API int TRNSsetintcontrol(TRNSprob p, int id, int v);
TRNS_API int TRNSgetdblcontrol(TRNSprob p, int id, double *v);
TRNS_API int TRNSsetdblcontrol(TRNSprob p, int id, double v);
TRNS_API int TRNSgetstrcontrol(TRNSprob p, int id, char *buf, int size,
                               int *len);
TRNS_API int TRNSsetstrcontrol(TRNSprob p, int id, const char *v);
TRNS_API int TRNSsetdefaultcontrol(TRNSprob p, int id);
TRNS_API int TRNSsetdefaults(TRNSprob p);
TRNS_API int TRNSgetintattrib(TRNSprob p, int id, int *v);
TRNS_API int TRNSgetdblattrib(TRNSprob p, int id, double *v);
TRNS_API int TRNSgetstrattrib(TRNSprob p, int id, char *buf, int size,
                              int *len);

/* Loading. Row types 'N' free, 'L' <=, 'G' >=, 'E' =, 'R' range
 * rhs-|range| <= a.x <= rhs. Columns in column-major form: mstart has
 * ncol+1 entries, or ncol entries plus the lengths mnel. Infinite bounds
 * are +-1e20 or beyond. The quadratic objective is 1/2 x'Qx: an
 * off-diagonal (i,j) is given once and means both Q(i,j) and Q(j,i).
 * Entities: 'I' integer, 'B' binary, 'S' semi-continuous, 'R'
 * semi-continuous integer, 'P' partial integer, with limit; SOS of type
 * '1' or '2' with member columns and reference values. */
TRNS_API int TRNSloadlp(TRNSprob p, const char *name, int ncol, int nrow,
                        const char *rowtype, const double *rhs,
                        const double *range, const double *obj,
                        const int *mstart, const int *mnel, const int *mrwind,
                        const double *dmatval, const double *lb,
                        const double *ub);
TRNS_API int TRNSloadqp(TRNSprob p, const char *name, int ncol, int nrow,
                        const char *rowtype, const double *rhs,
                        const double *range, const double *obj,
                        const int *mstart, const int *mnel, const int *mrwind,
                        const double *dmatval, const double *lb,
                        const double *ub, int nq, const int *qcol1,
                        const int *qcol2, const double *qval);
TRNS_API int TRNSloadglobal(TRNSprob p, const char *name, int ncol, int nrow,
                            const char *rowtype, const double *rhs,
                            const double *range, const double *obj,
                            const int *mstart, const int *mnel,
                            const int *mrwind, const double *dmatval,
                            const double *lb, const double *ub, int nent,
                            int nsets, const char *enttype, const int *entcol,
                            const double *limit, const char *settype,
                            const int *setstart, const int *setcol,
                            const double *refval);
/* Quadratically constrained problems: the arrays of TRNSloadqp, then nqc
 * quadratic constraints, constraint k adding x'Q_k x to row qcrows[k] with
 * qcnterms[k] terms taken in turn from qccol1/qccol2/qcval (an
 * off-diagonal (i,j) given once means both Q_k(i,j) and Q_k(j,i)); the
 * global form takes the entity and set part of TRNSloadqglobal. Solved by
 * an interior point method, with integers by a branch and bound over it;
 * a problem that is not convex ends with TRNS_LP_NONCONVEX. */
TRNS_API int TRNSloadqcqp(TRNSprob p, const char *name, int ncol, int nrow,
                          const char *rowtype, const double *rhs,
                          const double *range, const double *obj,
                          const int *mstart, const int *mnel, const int *mrwind,
                          const double *dmatval, const double *lb,
                          const double *ub, int nq, const int *qcol1,
                          const int *qcol2, const double *qval, int nqc,
                          const int *qcrows, const int *qcnterms,
                          const int *qccol1, const int *qccol2,
                          const double *qcval);
TRNS_API int TRNSloadqcqpglobal(TRNSprob p, const char *name, int ncol, int nrow,
                                const char *rowtype, const double *rhs,
                                const double *range, const double *obj,
                                const int *mstart, const int *mnel,
                                const int *mrwind, const double *dmatval,
                                const double *lb, const double *ub, int nq,
                                const int *qcol1, const int *qcol2,
                                const double *qval, int nqc, const int *qcrows,
                                const int *qcnterms, const int *qccol1,
                                const int *qccol2, const double *qcval, int nent,
                                int nsets, const char *enttype, const int *entcol,
                                const double *limit, const char *settype,
                                const int *setstart, const int *setcol,
                                const double *refval);
TRNS_API int TRNSloadqglobal(TRNSprob p, const char *name, int ncol, int nrow,
                             const char *rowtype, const double *rhs,
                             const double *range, const double *obj,
                             const int *mstart, const int *mnel,
                             const int *mrwind, const double *dmatval,
                             const double *lb, const double *ub, int nq,
                             const int *qcol1, const int *qcol2,
                             const double *qval, int nent, int nsets,
                             const char *enttype, const int *entcol,
                             const double *limit, const char *settype,
                             const int *setstart, const int *setcol,
                             const double *refval);

/* Changes and reading back. Column -1 of TRNSchgobj is the objective's
 * right-hand side: the objective constant is minus that value. */
TRNS_API int TRNSchgobj(TRNSprob p, int n, const int *cols,
                        const double *vals);
TRNS_API int TRNSchgobjsense(TRNSprob p, int sense); /* 1 min, -1 max */
TRNS_API int TRNSchgbounds(TRNSprob p, int n, const int *cols,
                           const char *type, const double *vals);
TRNS_API int TRNSgetlb(TRNSprob p, double *lb, int first, int last);
TRNS_API int TRNSgetub(TRNSprob p, double *ub, int first, int last);
TRNS_API int TRNSgetobj(TRNSprob p, double *obj, int first, int last);
TRNS_API int TRNSgetrhs(TRNSprob p, double *rhs, int first, int last);
TRNS_API int TRNSgetrhsrange(TRNSprob p, double *range, int first, int last);
TRNS_API int TRNSgetrowtype(TRNSprob p, char *type, int first, int last);
TRNS_API int TRNSgetcoltype(TRNSprob p, char *type, int first, int last);

/* Names: type 1 rows, 2 columns, 3 sets; names separated by zero bytes. */
TRNS_API int TRNSaddnames(TRNSprob p, int type, const char *names, int first,
                          int last);
TRNS_API int TRNSgetnames(TRNSprob p, int type, char *buf, int size,
                          int *len, int first, int last);
/* The names of entries first..last as they were given (an entry never
 * named reads as an empty name, where TRNSgetnames makes up R<n>, C<n> or
 * S<n>), each followed by a zero byte. *len (when not null) is the length
 * of that list less its final zero byte, so one entry's *len is its
 * name's length; the buffer (null: only *len) needs *len + 1 bytes. */
TRNS_API int TRNSgetnamelist(TRNSprob p, int type, char *names, int size, int *len,
                             int first, int last);

/* Optimisation. Letters: 'd' dual, 'p' primal, 'b' barrier, 'n' network
 * (primal), 'l' stop a MIP after the root LP, 'g' (TRNSminim/TRNSmaxim
 * only) run the MIP search. */
TRNS_API int TRNSlpoptimize(TRNSprob p, const char *flags);
TRNS_API int TRNSmipoptimize(TRNSprob p, const char *flags);
TRNS_API int TRNSglobal(TRNSprob p);
TRNS_API int TRNSinitglobal(TRNSprob p);
TRNS_API int TRNSpostsolve(TRNSprob p);
TRNS_API int TRNSminim(TRNSprob p, const char *flags);
TRNS_API int TRNSmaxim(TRNSprob p, const char *flags);
TRNS_API int TRNSinterrupt(TRNSprob p, int reason);

/* Solutions: any array may be null. */
TRNS_API int TRNSgetlpsol(TRNSprob p, double *x, double *slack,
                          double *dual, double *dj);
TRNS_API int TRNSgetmipsol(TRNSprob p, double *x, double *slack);

/* Bases: one status per row and per column; files in the text basis
 * format, named <problem name>.bss when no file name is given. */
TRNS_API int TRNSgetbasis(TRNSprob p, int *rstatus, int *cstatus);
TRNS_API int TRNSloadbasis(TRNSprob p, const int *rstatus,
                           const int *cstatus);
TRNS_API int TRNSwritebasis(TRNSprob p, const char *file, const char *flags);
/* The basic variable of each basis position (one entry per row): row r's
 * slack is r, column j is rows + spare rows + j (spare rows: attribute
 * 1019), -1 for a position left without a basic variable. Positions whose
 * row slack is basic hold that slack; the basic columns fill the other
 * positions in column order. */
TRNS_API int TRNSgetpivotorder(TRNSprob p, int *pivots);
TRNS_API int TRNSreadbasis(TRNSprob p, const char *file, const char *flags);

/* Problem files: MPS (free or fixed) or LP. Letter 'l' chooses LP, 'm'
 * MPS; otherwise a name ending in ".lp" is LP and any other MPS. Letter
 * 'z', or a file that starts with the gzip signature, reads a gzip
 * compressed file; its format is then told by the name less ".gz".
 * TRNSwriteprob: letter 'x' writes the MPS numbers as the bits of the
 * double ("0x" and 16 hexadecimal digits, which the reader takes back). */
TRNS_API int TRNSreadprob(TRNSprob p, const char *file, const char *flags);
/* The SLP library's hooks into TRNSreadprob's MPS reader, called on the
 * reading thread one at a time: one call per formula coefficient (a
 * COLUMNS line whose value field is "=": column, row (-1 the objective),
 * the text after "="), one per record of an SLPDATA section (record type,
 * first name field, the column and the row the record names (-1 when
 * none or unknown), the rest of the line or null). A status set non-zero
 * ends the read with an error. Without a callback such lines are an
 * error of the file. A null function removes the hook. */
typedef void (*TRNScbSLPparseformula)(TRNSprob p, void *data, int col, int row,
                                      const char *text, int *status);
typedef void (*TRNScbSLPparsedata)(TRNSprob p, void *data, const char *type,
                                   const char *name, int col, int row,
                                   const char *text, int *status);
TRNS_API int TRNSsetcbSLPparseformula(TRNSprob p, TRNScbSLPparseformula f, void *data);
TRNS_API int TRNSsetcbSLPparsedata(TRNSprob p, TRNScbSLPparsedata f, void *data);
/* Replaces the loaded problem by an empty one (no rows, no columns). */
TRNS_API int TRNSunloadprob(TRNSprob p);
TRNS_API int TRNSwriteprob(TRNSprob p, const char *file, const char *flags);

/* Callbacks: added with a priority (higher first), removed by handler
 * and data (a null handler matches any, null data with null handler
 * removes all); the set forms replace every handler of the kind. */
TRNS_API int TRNSaddcbmessage(TRNSprob p, TRNScbmessage f, void *data,
                              int priority);
TRNS_API int TRNSremovecbmessage(TRNSprob p, TRNScbmessage f, void *data);
TRNS_API int TRNSsetcbmessage(TRNSprob p, TRNScbmessage f, void *data);

/* File access of a problem. When set, every file the library opens for the
 * problem (problems, bases, solutions, directives, state, and those named in
 * console commands) goes through them, so that the caller's own rules on
 * file names apply. open: a descriptor open for reading, or -1 with errno.
 * write: the whole file's bytes; 0, or an errno value. Null functions
 * restore the library's own access (files written as a whole, through a
 * new file beside the target). */
typedef int (*TRNSfileopen)(TRNSprob p, void *data, const char *path);
typedef int (*TRNSfilewrite)(TRNSprob p, void *data, const char *path, const char *bytes,
                             size_t len);
TRNS_API int TRNSsetfileio(TRNSprob p, TRNSfileopen open, TRNSfilewrite write, void *data);
TRNS_API int TRNSaddcblplog(TRNSprob p, TRNScblog f, void *data,
                            int priority);
TRNS_API int TRNSremovecblplog(TRNSprob p, TRNScblog f, void *data);
TRNS_API int TRNSsetcblplog(TRNSprob p, TRNScblog f, void *data);
TRNS_API int TRNSaddcbgloballog(TRNSprob p, TRNScblog f, void *data,
                                int priority);
TRNS_API int TRNSremovecbgloballog(TRNSprob p, TRNScblog f, void *data);
TRNS_API int TRNSaddcbcutlog(TRNSprob p, TRNScblog f, void *data,
                             int priority);
TRNS_API int TRNSremovecbcutlog(TRNSprob p, TRNScblog f, void *data);
/* The stop probe: called at every event of a MIP search (nodes, cut
 * rounds, solutions), on the preprocessed problem too; non-zero stops the
 * search as a log callback's answer does. It is no log callback: it looks
 * at nothing of the search, so it leaves the search free to run on the
 * preprocessed problem. One per problem; a null f removes it. */
TRNS_API int TRNSsetstopprobe(TRNSprob p, TRNScblog f, void *data);
TRNS_API int TRNSaddcbbarlog(TRNSprob p, TRNScblog f, void *data,
                             int priority);
TRNS_API int TRNSremovecbbarlog(TRNSprob p, TRNScblog f, void *data);
TRNS_API int TRNSsetcbbarlog(TRNSprob p, TRNScblog f, void *data);

/* Infeasibility analysis. An IIS is a set of row limits and column bounds
 * that cannot hold together while every proper subset can; the LP
 * relaxation is analysed (integrality and sets are not members). IIS 0 is
 * the initial infeasible subsystem, not necessarily irreducible; IIS 1, 2,
 * ... are irreducible, numbered in the order found. Search statuses of
 * TRNSiisfirst and TRNSiisnext: 0 an IIS was found, 1 none (the problem is
 * feasible, or every IIS has been found), 2 the search stopped at its
 * limit. Row letters: 'G' lower limit, 'L' upper limit, 'E' both; bound
 * letters: 'L' lower, 'U' upper, 'F' both of a fixed column (both bounds of
 * other columns are two consecutive entries 'L', 'U'). Isolation flags are
 * 1 for an entry in no other IIS found, 0 otherwise, -1 before
 * TRNSiisisolations computed them. TRNSiisstatus gives count -1 before
 * any search; its arrays (each may be null) have count+1 entries, IIS 0
 * first. */
#define TRNS_NUMIIS       1031
#define TRNS_IISSOLSTATUS 1238  /* 0 no search, 1 feasible, 2 all found,
                                   3 more may follow, 4 stopped at limit */
#define TRNS_MAXIIS       8131  /* TRNSiisall stops after this many; <=0 all */
#define TRNS_IIS_FOUND    0
#define TRNS_IIS_NOMORE   1
#define TRNS_IIS_STOPPED  2
TRNS_API int TRNSiisfirst(TRNSprob p, int mode, int *status);
TRNS_API int TRNSiisnext(TRNSprob p, int *status);
TRNS_API int TRNSiisall(TRNSprob p);
TRNS_API int TRNSiisstatus(TRNSprob p, int *count, int *rowsizes,
                           int *colsizes, double *suminfeas, int *numinfeas);
TRNS_API int TRNSiisisolations(TRNSprob p, int num);
TRNS_API int TRNSiisclear(TRNSprob p);
/* Prints IIS num (0 the initial subsystem) through the message callbacks. */
TRNS_API int TRNSiisprint(TRNSprob p, int num);
/* Writes IIS num. Type 0: the subsystem as a problem of its own (the member
 * rows with the sides that take part, the columns they use with only the
 * member bounds, every other bound free, no objective), MPS or with the
 * flag 'l' LP; a file name without an extension gets ".mps" or ".lp".
 * Type 1: a CSV listing, the line "Name,Type,Sense,Bound,Dual" and one
 * line per member: name, "row" or "col", LE/GE/EQ or LO/UP/FX, the limit
 * and the multiplier (reduced cost of a bound). Flag 'x': numbers as the
 * bits of the double ("0x" and 16 hexadecimal digits, which the MPS
 * reader takes back); other letters (such as 'p') change nothing. */
TRNS_API int TRNSiiswrite(TRNSprob p, int num, const char *file, int type,
                          const char *flags);
TRNS_API int TRNSgetiisdata(TRNSprob p, int num, int *nrows, int *ncols,
                            int *rows, int *cols, char *contype,
                            char *bndtype, double *duals, double *rdcs,
                            char *isolrows, char *isolcols);
/* Entries of the last LP solution beyond the feasibility tolerance (primal
 * columns and rows) or the optimality tolerance (dual rows and columns).
 * Counts first (lists null), then the lists. */
TRNS_API int TRNSgetinfeas(TRNSprob p, int *npc, int *npr, int *ndr,
                           int *ndc, int *pc, int *pr, int *dr, int *dc);

/* Rays. The dual ray (one value per row) proves infeasibility: y > 0 uses
 * a row's lower limit, y < 0 its upper limit, and the sum of y times those
 * limits exceeds the largest value of y'Ax within the column bounds. The
 * primal ray (one value per column, within -1..1) of a problem whose LP
 * status is unbounded is a direction along which every row and bound
 * keeps holding and the objective improves. *found is 0 when there is
 * none. Not available for quadratic objectives. */
TRNS_API int TRNSgetdualray(TRNSprob p, double *ray, int *found);
TRNS_API int TRNSgetprimalray(TRNSprob p, double *ray, int *found);

/* Infeasibility repair. Preferences per row side and bound: a positive
 * preference w lets that limit be violated at the cost 1/w per unit; zero
 * keeps it hard (lrp: upper limits of L, E and R rows; grp: lower limits
 * of G, E and R rows; lbp, ubp: column bounds; null vectors are all zero).
 * The bounds form adds the largest violation allowed per side (lrb, grb,
 * lbb, ubb; zero or null: no limit). Phase letter 'd' or 'o' (or 0): after
 * the least weighted violation v is found, optimise the objective with the
 * weighted violation kept within (1 + delta) v; 'n': stop after v. The
 * solution of the relaxed problem becomes the problem's solution (slacks
 * and bounds show the violations); a problem with entities is solved by
 * the MIP search. The flags text is reserved. TRNSrepairinfeas applies one
 * preference to every side: penalty letter 'c', phase letter 'o' or 'n',
 * search letter 'g' (MIP search when there are entities) or 'l' (LP
 * relaxation). Status: 0 repaired, 1 no repair within the preferences,
 * 2 the second phase is unbounded (the first phase's solution is kept),
 * 3 a solve stopped or failed. */
TRNS_API int TRNSrepairweightedinfeas(TRNSprob p, int *status, const double *lrp,
                                      const double *grp, const double *lbp,
                                      const double *ubp, char phase2, double delta,
                                      const char *flags);
TRNS_API int TRNSrepairweightedinfeasbounds(
    TRNSprob p, int *status, const double *lrp, const double *grp, const double *lbp,
    const double *ubp, const double *lrb, const double *grb, const double *lbb,
    const double *ubb, char phase2, double delta, const char *flags);
TRNS_API int TRNSrepairinfeas(TRNSprob p, int *status, char penalty, char phase2,
                              char global, double lrp, double grp, double lbp,
                              double ubp, double delta);

/* Ranging of an optimal LP basis (not for quadratic objectives). Per row
 * and column: upact, loact, the largest and smallest activity a nonbasic
 * entry can be moved to while the basis stays feasible (a basic entry's
 * own activity); uup, udn, the objective change per unit of increase and
 * of decrease of the activity in that range (d and -d, d the dual value or
 * reduced cost; 0 when basic). Per column also ucost, lcost: the range of
 * the objective coefficient over which the basis stays optimal. Infinite
 * values are +-1e20. TRNSrange computes them, the getters copy them out
 * (any array may be null). */
TRNS_API int TRNSrange(TRNSprob p);
TRNS_API int TRNSgetrowrange(TRNSprob p, double *upact, double *loact, double *uup,
                             double *udn);
TRNS_API int TRNSgetcolrange(TRNSprob p, double *upact, double *loact, double *uup,
                             double *udn, double *ucost, double *lcost);

/* Strong branching: for candidate k, column cols[k]'s bound type[k] ('L'
 * lower, 'U' upper, 'B' both) is set to vals[k] and the LP re-solved from
 * the current basis within itlim iterations (0: no limit), on a copy: the
 * problem is unchanged. objs[k] is the objective reached (+-1e20 when
 * infeasible), status[k] an LP status: 1 optimal, 2 infeasible, 4 stopped
 * at the limit, 7 failed. */
TRNS_API int TRNSstrongbranch(TRNSprob p, int n, const int *cols, const char *type,
                              const double *vals, int itlim, double *objs, int *status);

/* Dual value ranges of rows at an optimal basis: the slopes of the optimal
 * value just below and just above the row's held limit (each from a
 * re-solve within itlim iterations, 0 no limit, on a copy), smaller in lo,
 * larger in hi. They differ only at a degenerate optimum. */
TRNS_API int TRNSestimaterowdualranges(TRNSprob p, int n, const int *rows, int itlim,
                                       double *lo, double *hi);


/* Search callbacks. Each kind is added with (problem, handler, data,
 * priority) and removed with (problem, handler or null, data), like the log
 * callbacks. Handlers receive the problem being searched; inside a handler
 * TRNSgetlpsol gives the LP of the current node; the attributes
 * TRNS_NODES (the current node's number: nodes are numbered 1, 2, ... in
 * the order they are created, the root is 1), TRNS_PARENTNODE and
 * TRNS_NODEDEPTH (root 1) describe it, 1036 is the column last branched on. A CBC search
 * that search callbacks watch runs on one thread, so every handler runs on the
 * caller's thread, and none runs after the optimisation has returned.
 * (An unwatched search runs on MIPTHREADS 8079, else THREADS 8278, else
 * one thread; on several, its message callbacks and stop probe may be
 * called from CBC's threads, one at a time.)
 * Flags: prenode's *infeasible and optnode's *feasible (the node's
 * feasibility flag) both start 0; a non-zero value declares the node
 * infeasible, so a handler that leaves it alone keeps the node.
 * newnode's branch is 0 for the down child, 1 for the up child. chgbranch
 * gets the column (set k as -(k+1)), up (1 up first) and the estimated
 * degradation; a new direction and estimate are used, a new entity is
 * not. preintsol: soltype 0 for a node's LP solution, 1 otherwise (the
 * candidate is the LP solution inside the handler); *reject non-zero
 * drops it; a changed *cutoff applies. gapnotify targets (relative gap,
 * absolute gap, objective, bound) start from the controls 7065, 7064,
 * 7108, 7109; 0 means no target; a reached target is notified once
 * unless the handler sets a new one. nodelpsolved: a node's LP relaxation
 * has been solved to optimality (before optnode; the search engines that
 * call prenode after the LP call it before prenode). mipthread and destroymt
 * handlers are called by the library's own branch and bound, which makes
 * worker copies; a plain CBC search makes no copies and calls neither.
 * bariteration handlers are kept but never called.
 * The cut manager's frame: initcutmgr is called once when a MIP search
 * begins (after the root LP, before the root's cut rounds), freecutmgr
 * once when it ends, however it ends (also when it was interrupted or
 * failed), so that a handler can set up and release what its cutmgr
 * handler uses. topcutmgr is called at the root node when CBC's loop of
 * cut rounds there reaches its end (CBC may still add rounds of its own at
 * the root afterwards), before the first branch, with a cut round open
 * (TRNSaddcuts); a non-zero answer asks for the node's LP to be re-solved
 * with the cuts added, after which topcutmgr is called again; the root
 * stops asking after 100 answers. The search over QPs calls cutmgr at
 * each node (after optnode, in rounds while cuts are added; no topcutmgr);
 * the own branch and bound takes no cuts and calls only initcutmgr and
 * freecutmgr. */
#define TRNS_NODEDEPTH   1014
#define TRNS_PARENTNODE  1027
/* The presolve callback is called once by every optimisation call
 * (TRNSlpoptimize, TRNSmipoptimize, TRNSglobal, TRNSminim, TRNSmaxim) with
 * PRESOLVE (8011) not 0, after presolve and before the first LP or the
 * search, on the caller's thread, whatever the problem's kind. Presolve
 * works inside the solves and every solve ends in the original numbering,
 * so the sizes read there are the loaded problem's. It makes no MIP search
 * a watched one. */
typedef void (*TRNScbpresolve)(TRNSprob p, void *data);
typedef void (*TRNScbmipthread)(TRNSprob master, void *data, TRNSprob worker);
typedef void (*TRNScbdestroymt)(TRNSprob worker, void *data);
typedef void (*TRNScbchgnode)(TRNSprob p, void *data, int *node);
typedef void (*TRNScbprenode)(TRNSprob p, void *data, int *infeasible);
typedef void (*TRNScboptnode)(TRNSprob p, void *data, int *feasible);
typedef void (*TRNScbinfnode)(TRNSprob p, void *data);
typedef void (*TRNScbintsol)(TRNSprob p, void *data);
typedef void (*TRNScbnodelpsolved)(TRNSprob p, void *data);
typedef void (*TRNScbnodecutoff)(TRNSprob p, void *data, int node);
typedef void (*TRNScbnewnode)(TRNSprob p, void *data, int parent, int node, int branch);
typedef void (*TRNScbbariteration)(TRNSprob p, void *data, int *action);
typedef int (*TRNScbcutmgr)(TRNSprob p, void *data);
typedef void (*TRNScbinitcutmgr)(TRNSprob p, void *data);
typedef void (*TRNScbfreecutmgr)(TRNSprob p, void *data);
typedef int (*TRNScbtopcutmgr)(TRNSprob p, void *data);
typedef void (*TRNScbchgbranch)(TRNSprob p, void *data, int *entity, int *up,
                                double *estdeg);
typedef void (*TRNScbpreintsol)(TRNSprob p, void *data, int soltype, int *reject,
                                double *cutoff);
typedef void (*TRNScbgapnotify)(TRNSprob p, void *data, double *relgapnotifytarget,
                                double *absgapnotifytarget, double *absgapnotifyobjtarget,
                                double *absgapnotifyboundtarget);
typedef void (*TRNScbusersolnotify)(TRNSprob p, void *data, const char *name, int status);

#define TRNS_CB_KIND(kind, type)                                                        \
    TRNS_API int TRNSaddcb##kind(TRNSprob p, type f, void *data, int priority);       \
    TRNS_API int TRNSremovecb##kind(TRNSprob p, type f, void *data);
TRNS_CB_KIND(mipthread, TRNScbmipthread)
TRNS_CB_KIND(destroymt, TRNScbdestroymt)
TRNS_CB_KIND(chgnode, TRNScbchgnode)
TRNS_CB_KIND(prenode, TRNScbprenode)
TRNS_CB_KIND(optnode, TRNScboptnode)
TRNS_CB_KIND(infnode, TRNScbinfnode)
TRNS_CB_KIND(intsol, TRNScbintsol)
TRNS_CB_KIND(nodecutoff, TRNScbnodecutoff)
TRNS_CB_KIND(newnode, TRNScbnewnode)
TRNS_CB_KIND(bariteration, TRNScbbariteration)
TRNS_CB_KIND(cutmgr, TRNScbcutmgr)
TRNS_CB_KIND(chgbranch, TRNScbchgbranch)
TRNS_CB_KIND(preintsol, TRNScbpreintsol)
TRNS_CB_KIND(gapnotify, TRNScbgapnotify)
TRNS_CB_KIND(usersolnotify, TRNScbusersolnotify)
TRNS_CB_KIND(nodelpsolved, TRNScbnodelpsolved)
TRNS_CB_KIND(initcutmgr, TRNScbinitcutmgr)
TRNS_CB_KIND(freecutmgr, TRNScbfreecutmgr)
TRNS_CB_KIND(topcutmgr, TRNScbtopcutmgr)
TRNS_CB_KIND(presolve, TRNScbpresolve)
#undef TRNS_CB_KIND

/* MIP start solutions. TRNSloadmipsol takes a value for every column; its
 * status: 0 accepted as the new incumbent, 1 infeasible, 2 not better than
 * the incumbent, 3 rejected by a callback. TRNSaddmipsol keeps a partial
 * (or full) user solution, named, for the next search: the integer
 * columns given are fixed and the rest solved; the outcome is reported
 * through the usersolnotify callbacks, with the status of TRNSloadmipsol.
 * Outside a search a start waits for the next search; inside a handler
 * it is offered to the running search at its next node. */
TRNS_API int TRNSloadmipsol(TRNSprob p, const double *x, int *status);
TRNS_API int TRNSaddmipsol(TRNSprob p, int n, const double *vals, const int *cols,
                           const char *name);

/* Cuts. A cut is a row with a class chosen by the caller, a type letter
 * ('G', 'L', 'E'), a right-hand side and terms (start has n+1 entries).
 * TRNSaddcuts adds cuts to the node being processed (only inside an
 * optnode or cutmgr callback); the pool keeps cuts stored with
 * TRNSstorecuts under indices (never 0) until dropped; TRNSloadcuts puts
 * pool cuts into the current node. Selection by class: mode -1 all cuts,
 * 1 class equal, 2 any bit of the class in common, 3 all bits of the
 * class present; n = -1 takes every cut selected, else the n indices
 * given (which must also match the class). TRNSdelcuts takes from the
 * node's list the selected cuts whose slack at the LP solution exceeds
 * tol; TRNSgetcpcutlist lists the selected pool cuts whose violation
 * there (negative: the slack) exceeds tol, with that violation. */
TRNS_API int TRNSaddcuts(TRNSprob p, int n, const int *cls, const char *type,
                         const double *rhs, const int *start, const int *cols,
                         const double *coef);
TRNS_API int TRNSstorecuts(TRNSprob p, int n, int nodupl, const int *cls, const char *type,
                           const double *rhs, const int *start, int *idx, const int *cols,
                           const double *coef);
TRNS_API int TRNSloadcuts(TRNSprob p, int cls, int mode, int n, const int *idx);
TRNS_API int TRNSdelcuts(TRNSprob p, int keepbasis, int cls, int mode, double tol, int n,
                         const int *idx);
TRNS_API int TRNSdelcpcuts(TRNSprob p, int cls, int mode, int n, const int *idx);
TRNS_API int TRNSgetcutlist(TRNSprob p, int cls, int mode, int *n, int room, int *idx);
TRNS_API int TRNSgetcpcutlist(TRNSprob p, int cls, int mode, double tol, int *n, int room,
                              int *idx, double *viol);
/* Presolve is invisible (the problem is always in its original numbering),
 * so a row translates into itself; room is the size of ncols/ncoef. */
TRNS_API int TRNSpresolverow(TRNSprob p, char type, int nin, const int *cols,
                             const double *coef, double rhs, int room, int *nout,
                             int *ncols, double *ncoef, double *nrhs, int *status);

/* The console: one command line (without its line end). */
TRNS_API int TRNScommand(TRNSprob p, const char *line);

/* Directives. Entity e >= 0 is a column, e < 0 the set -(e+1). Priorities:
 * smaller is branched on first; directions 'U' up first, 'D' down first,
 * 'N' none; up and down pseudo-costs (each array may be null). Directives
 * replace the earlier ones and stay until the next load. Branch
 * directions by column (dirs: 1 up, -1 down, 0 none). */
TRNS_API int TRNSloaddirs(TRNSprob p, int n, const int *ent, const int *prio, const char *dir,
                          const double *uppc, const double *dnpc);
TRNS_API int TRNSloadbranchdirs(TRNSprob p, int n, const int *cols, const int *dirs);
TRNS_API int TRNSgetdirs(TRNSprob p, int *n, int *ent, int *prio, char *dir, double *uppc,
                         double *dnpc, int room);
/* Rows the MIP search may treat specially: model cuts, delayed rows. Both
 * are kept (and written to directive files) and stay ordinary rows of the
 * LP, so the optimum is that of the full problem. Secure vectors are
 * checked; with presolve invisible nothing is ever removed. */
TRNS_API int TRNSloadmodelcuts(TRNSprob p, int n, const int *rows);
TRNS_API int TRNSloaddelayedrows(TRNSprob p, int n, const int *rows);
TRNS_API int TRNSloadsecurevecs(TRNSprob p, int nr, int nc, const int *rows, const int *cols);
/* Indicator rows: row rows[k] must hold only while the binary column
 * cols[k] is 1 (senses[k] 1) or 0 (-1); sense 0 clears the row's indicator.
 * The MIP search enforces them (see README); a load drops them. */
TRNS_API int TRNSsetindicators(TRNSprob p, int n, const int *rows, const int *cols,
                               const int *senses);
TRNS_API int TRNSgetindicators(TRNSprob p, int *n, int *rows, int *cols, int *senses, int room);
/* Fixes the entities at the values of the incumbent (round != 0: rounded);
 * without one, at an accepted start waiting for the next search.
 * TRNSfixglobal is the same operation. */
TRNS_API int TRNSfixglobals(TRNSprob p, int round);
TRNS_API int TRNSfixglobal(TRNSprob p, int round);

/* Files. Solution files: "NAME <problem>" then "C <column name> <value>"
 * per column (values in full precision, or "0x" and 16 hexadecimal digits
 * of the bits with the flag 'x'), "ENDATA". Directive files: one line per
 * directive, " PR name v", " UP name", " DN name", " BR name", " PU name v",
 * " PD name v", " MC name", " DR name"; a set is named by its set name.
 * The state file holds the problem, its controls, basis and solutions;
 * TRNSrestore reads it back. A null file name means <problem name>.<ext>
 * with ext "slx", "dir" or "svf". */
TRNS_API int TRNSwriteslxsol(TRNSprob p, const char *file, const char *flags);
/* The solution print for reading: "Problem: <problem>", a table of the rows
 * (number, type, name, activity, slack, dual) and one of the columns
 * (number, type, name, value, reduced cost), "-" for what the solution
 * does not give (the incumbent has no duals; without a solution only the
 * names). Null or empty file: <problem name>.prt. No flags are defined. */
TRNS_API int TRNSwriteprtsol(TRNSprob p, const char *file, const char *flags);
TRNS_API int TRNSreadslxsol(TRNSprob p, const char *file, const char *flags);
TRNS_API int TRNSwritedirs(TRNSprob p, const char *file);
TRNS_API int TRNSreaddirs(TRNSprob p, const char *file);
TRNS_API int TRNSsave(TRNSprob p);
TRNS_API int TRNSrestore(TRNSprob p, const char *file, const char *flags);

/* Solution measures of x (null: the current solution): code 0 largest
 * absolute row/bound violation, 1 largest violation relative to the row's
 * size, 4 largest distance of an integer column from an integer. */
TRNS_API int TRNScalcsolinfo(TRNSprob p, const double *x, const double *duals, int code,
                             double *result);
/* Fixes the integer columns of xin at their rounded values and re-solves
 * the LP: status 1 when that LP is optimal (xout receives its solution),
 * else 0 (xout receives xin unchanged). Options and flags are reserved. */
TRNS_API int TRNSrefinemipsol(TRNSprob p, int options, const char *flags, const double *xin,
                              double *xout, int *status);

/* Sensitivity of single entries at an optimal basis: the objective
 * coefficient range of columns, the right-hand-side range of rows. */
TRNS_API int TRNSobjsa(TRNSprob p, int n, const int *cols, double *lo, double *up);
TRNS_API int TRNSrhssa(TRNSprob p, int n, const int *rows, double *lo, double *up);
/* Condition estimate of the basis (type 0 basis, 1 basis inverse). */
TRNS_API int TRNSbasisstability(TRNSprob p, int type, int norm, int scaled, double *value);

/* ---- Tree callbacks and the own branch and bound (trns_tree*.cpp).
 * When a solvenode or resolvenode handler is set, TRNSmipoptimize runs
 * the library's own branch and bound over node LPs instead of CBC: best
 * bound first (NODESELECTION 8026 value 4: depth first), on
 * max(1, MIPTHREADS 8079, else THREADS 8278) worker threads (one when
 * neither is above 0), at most 32,
 * each with its own copy of the problem (made by TRNScopyprob: controls
 * and callbacks included, SLP context null). Handlers receive the
 * worker's problem; its column bounds are the node's, its basis the
 * parent node's final one. It branches on integer, binary,
 * semi-continuous, semi-integer and partial-integer columns and on sets;
 * the MIP starts waiting for it are its first candidates.
 *
 * solvenode: *status starts 0 (not solved); a handler that solves the
 * node sets an LP status (1 optimal, 2 infeasible, 5 unbounded, others
 * failed) and fills x (and optionally slack, dual, dj; 0-based, the
 * worker's columns and rows); *basisloaded 1 says the worker's problem
 * holds the node's final basis (kept for the children). A handler may
 * rewrite the worker's coefficients, right-hand sides, bounds and
 * objective; the node's bound is the worker's objective at x. With
 * *status left 0 the library solves the worker's LP itself.
 * resolvenode: mode 1 when the node is still unsolved after solvenode
 * (same answers as solvenode, *status starts 0); mode 2 after every
 * optimal node with x the node's solution (a check: answers ignored
 * except a non-zero return, which stops the search). *flag is reserved. */
typedef int (*TRNScbsolvenode)(TRNSprob p, void *data, int *status, int *basisloaded,
                               double *x, double *slack, double *dual, double *dj);
typedef int (*TRNScbresolvenode)(TRNSprob p, void *data, int mode, int *status, int *flag,
                                 int *basisloaded, double *x, double *slack, double *dual,
                                 double *dj);
/* Named callbacks: "BEFORE_PROBLEM_DESTROY_BEFORE_MUTEXING" is called as
 * f(p, 0, 0, 0, 0, 0, data) just before p is destroyed (TRNSdestroyprob,
 * or the end of a search for worker copies). Not copied with a problem. */
typedef int (*TRNScbnamed)(TRNSprob p, void *r1, void *r2, void *r3, void *r4, void *r5,
                           void *data);
/* The set forms replace every handler of the kind by f (null: none). */
TRNS_API int TRNSsetcbsolvenode(TRNSprob p, TRNScbsolvenode f, void *data);
TRNS_API int TRNSsetcbresolvenode(TRNSprob p, TRNScbresolvenode f, void *data);
TRNS_API int TRNSsetcbpreintsol(TRNSprob p, TRNScbpreintsol f, void *data);
TRNS_API int TRNSsetcboptnode(TRNSprob p, TRNScboptnode f, void *data);
TRNS_API int TRNSsetcbgloballog(TRNSprob p, TRNScblog f, void *data);
TRNS_API int TRNSsetcb(TRNSprob p, const char *name, TRNScbnamed f, void *data);

/* One pointer per problem for the SLP library (null at creation and in
 * every copy). */
TRNS_API int TRNSsetTSLPcontext(TRNSprob p, void *context);
TRNS_API int TRNSgetTSLPcontext(TRNSprob p, void **context);

/* Nodes of the running own search; p is the searched problem or any of
 * its workers. Nodes are numbered from 1 (the root) in creation order;
 * the parent of the root is 0. Node data: blocks of doubles by kind,
 * zero-filled at allocation (a new block replaces the node's earlier one
 * of that kind); TRNSgetnodedata gives the node's own block or, when it
 * has none, the nearest ancestor's (children inherit). *size: on entry
 * the doubles needed at least (0: any), on return the doubles held.
 * Locks: mode 0 shared (reading), 1 exclusive (writing); a node and its
 * data live while it or a descendant waits or is processed. */
TRNS_API int TRNSgetcurrentnode(TRNSprob p, int *node);
TRNS_API int TRNSgetparentnode(TRNSprob p, int node, int *parent);
TRNS_API int TRNSlocknode(TRNSprob p, int node, int mode);
TRNS_API int TRNSunlocknode(TRNSprob p, int node, int mode);
TRNS_API int TRNSallocnodedata(TRNSprob p, int node, int kind, int size, double **data);
TRNS_API int TRNSgetnodedata(TRNSprob p, int node, int kind, int *size, double **data);

/* The LP of the node being processed on p (p's matrix with the node's
 * bounds, no entities) loaded into dest; outside a search p's LP
 * relaxation. */
TRNS_API int TRNSextractnodelp(TRNSprob p, TRNSprob dest);
/* Copies src's LP results into dest (same numbers of rows and columns):
 * mode bit 1 the solution (values, slacks, duals, reduced costs,
 * objective, LP status), bit 4 then marks dest's LP status infeasible.
 * Into a problem whose own search is running, from one of its worker
 * threads, the copy goes to that worker's problem. */
TRNS_API int TRNScopysolution(TRNSprob dest, TRNSprob src, int mode);
/* Deterministic work charged to p (to its search when p is a worker). */
TRNS_API int TRNSadvancedetimer(TRNSprob p, double work);

/* Attributes of the own search inside its handlers (on any worker):
 * 1013 nodes solved, 1014 depth of the current node (root 1), 1015
 * waiting nodes, 1024 entity columns off their allowed values in the
 * current node's solution (-1 before it is solved), 1027 parent, 1248 current node,
 * 1249 origin of a candidate in preintsol ('*' a node, 'U' a start or
 * user solution). Outside a search TRNSsetintattrib may set 1011, 1027
 * and 1248 (read back until the next optimisation) and TRNSsetdblattrib
 * 2004 and 2079. */
#define TRNS_CURRENTNODE 1248
#define TRNS_SOLORIGIN   1249

/* ---- Task queue on a thread pool (trns_dpq.cpp). A task is the caller's
 * pointer. Each scheduled task runs run(p, q, task, context) on a pool
 * thread, then complete(p, task, context) and release(p, task) on the
 * thread inside TRNS_dpq_wait, one task at a time, in the order the
 * tasks were scheduled (so a run's outcome does not depend on the
 * timing of the threads). A completion may schedule further tasks. TRNS_dpq_wait
 * returns when no task is left, with the first non-zero answer of a run
 * or completion (the later tasks still run and are released).
 * TRNS_dpq_advancetimer charges work to the task running on the calling
 * thread (and to the queue). p is the problem given at creation. */
typedef struct trns_dpq_s *TRNSdpq;
typedef int (*TRNSdpqrun)(TRNSprob p, TRNSdpq q, void *task, void *context);
typedef int (*TRNSdpqcomplete)(TRNSprob p, void *task, void *context);
typedef int (*TRNSdpqrelease)(TRNSprob p, void *task);
TRNS_API int TRNS_dpq_create(TRNSprob p, TRNSdpq *q, TRNSdpqrun run, TRNSdpqcomplete complete,
                             TRNSdpqrelease release);
/* tasks: the number of tasks the caller keeps scheduled (a hint);
 * threads: pool threads, 1 to 64. */
TRNS_API int TRNS_dpq_start(TRNSdpq q, int tasks, int threads, void *context);
TRNS_API int TRNS_dpq_scheduletask(TRNSdpq q, void *task);
TRNS_API int TRNS_dpq_wait(TRNSdpq q);
TRNS_API int TRNS_dpq_destroy(TRNSdpq q);
TRNS_API int TRNS_dpq_advancetimer(TRNSdpq q, double work);

/* ---- Problem database (trns_probdb.cpp): the file of a problem named
 * name, looked up as given and then in each directory of the environment
 * variable TRNS_PROBDB (separated by ':'), trying the name itself, then
 * with ".mps" and ".lp" added. The first existing regular file's path is
 * copied into path (size bytes). flags: 0 (no other value is defined).
 * 0 when found; TRNS_ERR_ARG for a bad argument or a path longer than
 * size; TRNS_ERR_FILE when no file is found. */
TRNS_API int TRNSfindprobdb(const char *name, char *path, int size, int flags);

#ifdef __cplusplus
}
#endif
#endif
