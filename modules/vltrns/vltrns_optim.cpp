/*
 * Optimisation and loading entry points of the optimizer module and the
 * optimisation driver: `minimise`/`maximise` with a linear objective (with
 * or without option flags), `loadprob`, `unloadprob`, `postsolve`,
 * `initglobal` and `getprobstat`. The driver has the runtime generate and
 * load the matrix, turns the option flags into the optimizer's algorithm
 * letters, runs an LP solve or a MIP search and stores the problem status
 * and objective value back in the runtime.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vltrns.h"

// Capacity of the buffer that receives the checked tuner path. The buffer for the parent path is 8
// bytes longer, so a path of up to 1023 characters still has room for the "/.." appended to it.
#define PATHBUF 1024

/* Objective kinds. */
#define OBJ_LINEAR 0
// Any kind other than these two is taken by vltrns_optimize as a quadratic objective and goes to
// the quadratic loader.
#define OBJ_NL 4

/* ---- Statuses --------------------------------------------------------------------------- */

static int presolve_state(trnsprob *rec)
{
    // Starting from 0 makes a query that writes nothing read as "no bit set". The callers test
    // single bits of this value, so they then take the branch for a problem without a solution.
    int st = 0;
    TRNSgetintattrib(rec->activeprob, ATT_PRESOLVESTATE, &st);
    return st;
}

/* Problem status of an LP status, -1 for a value outside the table. */
static int lp_status(int lp)
{
    // These are base statuses without a solution. status_after_lp adds 1 when a solution is
    // available, so the code depends on each PST value used here being followed by its "with
    // solution" variant.
    switch (lp) {
    case TRNS_LP_OPTIMAL: return PST_OPT;
    case TRNS_LP_INFEAS: return PST_INF;
    case TRNS_LP_CUTOFF:
    case TRNS_LP_CUTOFF_IN_DUAL:
    case TRNS_LP_UNSOLVED:
    case TRNS_LP_NONCONVEX: return PST_OTH; /* a quadratic objective refused */
    case TRNS_LP_UNFINISHED: return PST_UNF;
    case TRNS_LP_UNBOUNDED: return PST_UNB;
    default: return -1;
    }
}

/* A problem the optimizer refuses as not convex ends with the status
 * "other" and no solution; the run says why (the optimizer's own message,
 * naming the objective or the rows, is shown only when verbose). */
static void say_if_not_convex(trnsprob *rec, int lp)
{
    // Only the refusal itself is reported here. The status "other" comes from lp_status, and the
    // run does not fail because of it.
    if (lp == TRNS_LP_NONCONVEX && rec->ctx)
        vltrns_error(rec->ctx, TRNSMSG_NOT_CONVEX);
}

/* LP table plus the solution rule; 0 or 2 for an unknown status. */
static int status_after_lp(trnsprob *rec, int *status, double *obj)
{
    // Both outputs are left alone when 2 is returned, so a caller must not read them after a
    // failure. On success the objective is 0 unless a solution exists.
    int lp = 0;
    TRNSgetintattrib(rec->activeprob, ATT_LPSTATUS, &lp);
    say_if_not_convex(rec, lp);
    int s = lp_status(lp);
    if (s < 0)
        return 2;
    *obj = 0;
    // The solution bit decides both the status and the objective: an optimal LP whose solution is
    // present gives PST_OPT + 1 and the LP objective value, and without the bit it gives PST_OPT
    // and 0.
    if (presolve_state(rec) & TRNS_PS_SOLUTION) {
        s += 1;
        TRNSgetdblattrib(rec->activeprob, ATT_LPOBJVAL, obj);
    }
    *status = s;
    return 0;
}

/* MIP table plus the solution rule; 0 or 2 for an unknown status. */
static int status_after_mip(trnsprob *rec, int lpstop, int *status, double *obj)
{
    // Reads both statuses, because a problem refused as not convex shows up in the LP status while
    // the MIP status is what gets mapped.
    int mip = 0, lp = 0;
    TRNSgetintattrib(rec->activeprob, ATT_MIPSTATUS, &mip);
    TRNSgetintattrib(rec->activeprob, ATT_LPSTATUS, &lp);
    // The LP status is consulted only when the MIP status is 1. For later stages a refusal message
    // would not describe how the search ended.
    if (mip == 1)
        say_if_not_convex(rec, lp);
    int s;
    *obj = 0;
    // In this table odd results carry an integer solution and even ones do not. For example MIP
    // status 6 gives 3 and status 5 gives 6. A value outside 1 to 7 returns 2, which the callers
    // treat as a failed optimisation.
    switch (mip) {
    case 1:
    case 2:
    case 3: s = 4; break;
    // When the run was asked to stop after the LP, status 4 is not reported as a finished search:
    // it maps to the even value 4, so the objective is taken from the LP below and SOL_MIP stays
    // unset.
    case 4: s = lpstop ? 4 : 5; break;
    case 5: s = 6; break;
    case 6: s = 3; break;
    case 7: s = 8; break;
    default: return 2;
    }
    // An odd status takes the MIP objective and sets SOL_MIP, which later decides whether an
    // enumerated solution may be selected. An even one may still have an LP solution: MIP status 2
    // gives 4, then 5 with the LP objective, but without SOL_MIP. This bit is therefore the way to
    // tell the two kinds of 5 apart.
    if (s & 1) {
        TRNSgetdblattrib(rec->activeprob, ATT_MIPOBJVAL, obj);
        rec->solstatus |= SOL_MIP;
    } else if (presolve_state(rec) & TRNS_PS_SOLUTION) {
        s += 1;
        TRNSgetdblattrib(rec->activeprob, ATT_LPOBJVAL, obj);
    }
    *status = s;
    return 0;
}

/* ---- Pieces of the driver -------------------------------------------------------------- */

static void verbose_note(trnsprob *rec, TRNMcontext *ctx, const char *fmt, const char *a,
                         const char *b)
{
    // Notes about ignored options are given only in verbose mode. The option itself is dropped by
    // the caller whether or not the note is shown.
    if (rec->flags & PF_VERBOSE)
        vltrns_note(ctx, fmt, a, b);
}

// Called after a load that returned a positive result. It records the offending variable in the
// problem record in every case, and looks up its name only when there is a variable and the output
// is verbose.
static void report_badvar(TRNMcontext *ctx, trnsprob *rec)
{
    rec->badvar = (TRNMmpvar)(uintptr_t)(uint32_t)vltrns_mx->getmatstatus(ctx);
    if (!(rec->flags & PF_VERBOSE) || !rec->badvar)
        return;
    // The name generator takes a null-terminated list, so the single variable is wrapped in one.
    // Names must be generated before getmatname is asked for the column's name, and a variable
    // without a column (negative index) gives no note.
    void *list[2] = {rec->badvar, nullptr};
    vltrns_mx->genmatnames(ctx, nullptr, list, 0);
    int col = vltrns_ni->vlgetvarcol(ctx, rec->badvar);
    const char *name = col >= 0 ? vltrns_mx->getmatname(ctx, 0, col) : nullptr;
    if (name)
        vltrns_note(ctx, TRNSMSG_INCONSISTENT_BOUNDS_FOR, name);
}

/* Whether the matrix must be regenerated for a linear objective. */
static int need_reload(TRNMcontext *ctx, trnsprob *rec, void *obj)
{
    // Two bits of the problem flags are compared together: 0x20 alone passes, while 0x30 or 0x10
    // does not. When it passes, the objective test below is skipped and the presolve state alone
    // decides.
    int pf = vltrns_ni->vlgetprobflags(ctx);
    int objonly = (pf & 0x30) == 0x20;
    // With no objective given, or the one already loaded, this function asks for no reload. That
    // is not final: load_with_logic can still force one for the logical constraints.
    if (!objonly && (!obj || obj == (void *)vltrns_mx->getobjctr(ctx)))
        return 0;
    // A new objective needs a fresh matrix only if one of these two presolve bits is set.
    // Otherwise 0 is returned and the load is called without a forced reload.
    return (presolve_state(rec) & 6) != 0;
}

/* The tuner request: control 8359 and the output path, or a refusal. */
static void setup_tuner(TRNMcontext *ctx, trnsprob *rec, int *flags)
{
    // The tuner control is written on each path through this function, so a setting from an
    // earlier run does not carry over. Tuning is wanted if this run has the flag or the library
    // context has its tuner mode on.
    trnsctx *tc = rec->owner;
    if (!(*flags & OPT_TUNE) && !tc->tunermode) {
        TRNSsetintcontrol(rec->activeprob, CTL_TUNER, 0);
        return;
    }
    *flags &= ~OPT_TUNE;
    // The flag has just been cleared because choose_options compares the remaining flags for
    // equality with a single option. A leftover tuner bit would make it report a conflict that is
    // not there.
    const char *path = tc->tuneroutputpath;
    char parent[PATHBUF + 8], checked[PATHBUF];
    int ok = path && path[0];
    if (ok) {
        // The parent directory is checked first and the path itself second, both into the same
        // buffer. The order matters: after the second call the buffer holds the checked form of
        // the path, which is what the optimizer is given. For "out/t" the first check is made on
        // "out/t/..".
        snprintf(parent, sizeof parent, "%s/..", path);
        ok = vltrns_ni->vlpathcheck(ctx, parent, checked, PATHBUF, 6) == 0 &&
             vltrns_ni->vlpathcheck(ctx, path, checked, PATHBUF, 6) == 0;
    }
    if (!ok)
        vltrns_error(ctx, TRNSMSG_INVALID_TUNER_OUTPUT);
    // The control is switched on only once the output path has been accepted. Short-circuit
    // evaluation keeps the buffer from being read when a check was refused.
    if (ok && TRNSsetstrcontrol(rec->activeprob, CTL_TUNEROUTPUT, checked) == 0) {
        TRNSsetintcontrol(rec->activeprob, CTL_TUNER, 1);
        return;
    }
    // A refused path does not stop the run: the tuner is switched off and the problem is solved in
    // the ordinary way.
    TRNSsetintcontrol(rec->activeprob, CTL_TUNER, 0);
    verbose_note(rec, ctx, TRNSMSG_OPTION_IGNORED, "TRNS_TUNE", nullptr);
}

/* Options of the current mode and the algorithm letters. */
static void choose_options(TRNMcontext *ctx, trnsprob *rec, int *flags, char *letters)
{
    // Works on a copy and writes it back at the end, so that solve sees only options that apply.
    // The caller must already have removed OPT_MAXIM and OPT_TUNE, since the equality tests below
    // would count them as conflicting options.
    int f = *flags;
    if (f & OPT_CONT) {
        // A negative lastsolve means that there is no earlier run to continue. The option is then
        // dropped and a fresh run starts.
        if (rec->lastsolve < 0) {
            verbose_note(rec, ctx, TRNSMSG_OPTION_IGNORED, "TRNS_CONT", nullptr);
            f &= ~OPT_CONT;
        } else {
            // Continuing excludes other options, because the run goes on as it was started.
            // OPT_LIN is put back from bit 16 of lastsolve. For example CONT with BAR after an LP
            // run becomes CONT with LIN, and the letters stay empty.
            if (f != OPT_CONT)
                verbose_note(rec, ctx,
                             TRNSMSG_OPTION_CANNOT_BE, "TRNS_CONT", "TRNS_CONT");
            f = OPT_CONT;
            if (rec->lastsolve & 16)
                f |= OPT_LIN;
        }
    }
    int n = 0;
    if (f & OPT_LPSTOP) {
        // Stopping after the LP makes sense only for a MIP, and there it wins over OPT_LIN and
        // OPT_ENUM. For example LPSTOP, LIN and DUAL on a MIP leave LPSTOP and DUAL, with the
        // letters "ld". On a pure LP the option is dropped and the others stay.
        if (rec->ismip) {
            if (f & OPT_LIN)
                verbose_note(rec, ctx, TRNSMSG_OPTION_IGNORED, "TRNS_LIN", nullptr);
            if (f & OPT_ENUM)
                verbose_note(rec, ctx, TRNSMSG_OPTION_IGNORED, "TRNS_ENUM", nullptr);
            f &= ~(OPT_LIN | OPT_ENUM);
            letters[n++] = 'l';
        } else {
            verbose_note(rec, ctx, TRNSMSG_OPTION_IGNORED_PROBLEM,
                         "TRNS_LPSTOP", nullptr);
            f &= ~OPT_LPSTOP;
        }
    }
    if (f & OPT_ENUM) {
        if (!rec->ismip) {
            verbose_note(rec, ctx, TRNSMSG_OPTION_IGNORED_PROBLEM,
                         "TRNS_ENUM", nullptr);
            f &= ~OPT_ENUM;
        } else {
            // Enumeration is exclusive as well: the flags are cut down to exactly OPT_ENUM, which
            // both solve and vltrns_optimize test for by equality. An algorithm choice such as
            // OPT_BAR is lost here, so no letter is added for it.
            if (f != OPT_ENUM)
                verbose_note(rec, ctx,
                             TRNSMSG_OPTION_CANNOT_BE, "TRNS_ENUM", "TRNS_ENUM");
            f = OPT_ENUM;
            n = 0;
        }
    }
    // The letters are appended in table order, not in the order the user named the options: BAR
    // with PRI gives "bp". At most 'l', these four and the terminator are written, 6 characters in
    // the caller's buffer of 8.
    static const struct { int bit; char letter; } algs[] = {
        {OPT_BAR, 'b'}, {OPT_DUAL, 'd'}, {OPT_NET, 'n'}, {OPT_PRI, 'p'}};
    for (const auto &a : algs)
        if (f & a.bit)
            letters[n++] = a.letter;
    // With no algorithm option the string is empty, which is passed on to the optimizer as it is.
    letters[n] = 0;
    *flags = f;
}

// Stores the status in the runtime, not in the problem record. The solve paths use it twice: once
// to mark the start and once for the result.
static void setstatus(TRNMcontext *ctx, int status, double obj)
{
    vltrns_mx->setprobstat(ctx, status, obj);
}

/* The LP solve or MIP search of the current mode; 0 or 2. */
static int solve(TRNMcontext *ctx, trnsprob *rec, int flags, int maxim, const char *letters,
                 int *status, double *obj)
{
    // Expects flags already reduced by choose_options. The direction comes separately in maxim,
    // which is either 0 or the OPT_MAXIM bit, so that lastsolve can be compared later with the
    // flags of a request to continue.
    trnsctx *tc = rec->owner;
    TRNSprob p = rec->activeprob;
    int cont = flags & OPT_CONT;
    // A fresh run first postsolves a problem in this presolve state, so that it starts from the
    // original problem. A continued run must not do so, because the state is what it resumes from.
    if (!cont && (presolve_state(rec) & 16))
        TRNSpostsolve(p);
    // Results of an earlier enumeration are dropped before the runtime's status is replaced, as
    // they do not belong to the run about to start.
    vltrns_dropenum(rec);
    // Status 1 with objective 0 stands while the run is under way. On success vltrns_optimize
    // overwrites it, and on failure vltrns_optimise_kind resets it to 0.
    setstatus(ctx, 1, 0);
    int rc = 0;
    if (flags == OPT_ENUM && rec->ismip) {
        rec->lastsolve = maxim;
        rc = vltrns_enumerate(ctx, rec);
        // The solution status must be cleared after the run and before status_after_mip, which
        // sets SOL_MIP again when an integer solution was found. Clearing it later would lose that
        // bit. The same order is kept in the LP and MIP branches.
        rec->solstatus = 0;
        // Pending messages are flushed before the hook runs, so that they appear ahead of anything
        // the hook prints.
        trnsprob_flushmsgs(rec);
        vltrns_callhook(tc, ctx, p, HOOK_MIPAFTER);
        return rc ? 2 : status_after_mip(rec, 0, status, obj);
    }
    if ((flags & OPT_LIN) || !rec->ismip) {
        // Bit 16 marks an LP run in lastsolve, next to the direction bit. choose_options reads it
        // to resume the same kind of run. It is unrelated to the presolve bit 16 tested in this
        // function.
        rec->lastsolve = 16 | maxim;
        vltrns_callhook(tc, ctx, p, HOOK_LPBEFORE);
        int lp = 0;
        TRNSgetintattrib(p, ATT_LPSTATUS, &lp);
        // A continued LP is run again only if it was left unfinished. Otherwise rc stays 0 and the
        // status is read again from the existing result. The LP status is queried after the
        // "before" hook, so a change made there counts.
        if (!cont || lp == TRNS_LP_UNFINISHED)
            rc = TRNSlpoptimize(p, letters);
        rec->solstatus = 0;
        trnsprob_flushmsgs(rec);
        vltrns_callhook(tc, ctx, p, HOOK_LPAFTER);
        return rc ? 2 : status_after_lp(rec, status, obj);
    }
    rec->lastsolve = maxim;
    vltrns_callhook(tc, ctx, p, HOOK_MIPBEFORE);
    // A continued search goes on only while the presolve state still has the bit that a fresh run
    // would have postsolved away. Without it there is nothing to resume, and the existing MIP
    // status is reported again.
    if (!cont || (presolve_state(rec) & 16))
        rc = TRNSmipoptimize(p, letters);
    rec->solstatus = 0;
    trnsprob_flushmsgs(rec);
    vltrns_callhook(tc, ctx, p, HOOK_MIPAFTER);
    // The LPSTOP flag is passed on as it is, so it arrives as some nonzero value. status_after_mip
    // only tests it for being nonzero.
    return rc ? 2 : status_after_mip(rec, flags & OPT_LPSTOP, status, obj);
}

/* The deprecated mode of the options TRNS_TOP, TRNS_GLB and TRNS_NIG. */
static int solve_compat(TRNMcontext *ctx, trnsprob *rec, int flags, int loadrc)
{
    trnsctx *tc = rec->owner;
    TRNSprob p = rec->activeprob;
    // The mode is kept in the library context, not in the problem record. Once set,
    // vltrns_optimize sends later runs here even without one of the three options, and the notes
    // appear only on the switch.
    if (!tc->compatmode) {
        vltrns_note_raw(ctx, TRNSMSG_SWITCHING_TO_COMPATIBILITY);
        vltrns_note_raw(ctx, TRNSMSG_OPTIONS_TRNS_TOP);
        vltrns_note_raw(ctx, TRNSMSG_PLEASE_USE_TRNS);
        tc->compatmode = 1;
    }
    int status = 0;
    double obj = 0;
    // A positive load result becomes the problem status and counts as a completed call. It is
    // handled before the callbacks are added, since nothing will be solved.
    if (loadrc > 0) {
        report_badvar(ctx, rec);
        setstatus(ctx, loadrc, 0);
        return 0;
    }
    vltrns_addcallbacks(rec);
    // These three options have no effect in this mode. They are reported when verbose but not
    // cleared, and the code below does not act on them.
    if (flags & OPT_LPSTOP)
        verbose_note(rec, ctx, TRNSMSG_OPTION_IGNORED, "TRNS_LPSTOP", nullptr);
    if (flags & OPT_CONT)
        verbose_note(rec, ctx, TRNSMSG_OPTION_IGNORED, "TRNS_CONT", nullptr);
    if ((flags & OPT_TUNE) || tc->tunermode)
        verbose_note(rec, ctx, TRNSMSG_OPTION_IGNORED, "TRNS_TUNE", nullptr);
    TRNSsetintcontrol(p, CTL_TUNER, 0);
    char letters[8];
    int n = 0;
    // For a MIP, OPT_TOP is turned into the letter 'l', unless OPT_LIN asks for the LP alone. The
    // algorithm letters follow in the same order as in choose_options.
    if (rec->ismip && (flags & OPT_TOP) && !(flags & OPT_LIN))
        letters[n++] = 'l';
    if (flags & OPT_BAR) letters[n++] = 'b';
    if (flags & OPT_DUAL) letters[n++] = 'd';
    if (flags & OPT_NET) letters[n++] = 'n';
    if (flags & OPT_PRI) letters[n++] = 'p';
    letters[n] = 0;
    // The objective sense is -1 for maximising and 1 for minimising. Here the direction is still
    // part of the flags, because this function is called before vltrns_optimize removes it.
    TRNSchgobjsense(p, (flags & OPT_MAXIM) ? -1 : 1);
    // The global search is reset for a MIP unless OPT_NIG or OPT_GLB is given or the MIP status is
    // 2. OPT_GLB has to be left out because it goes on with the search from its present state.
    int mipst = 0;
    TRNSgetintattrib(p, ATT_MIPSTATUS, &mipst);
    if (rec->ismip && !(flags & OPT_NIG) && mipst != 2 && !(flags & OPT_GLB))
        TRNSinitglobal(p);
    vltrns_dropenum(rec);
    setstatus(ctx, 1, 0);
    int rc;
    // OPT_LIN wins over OPT_ENUM here, while in the ordinary mode choose_options lets OPT_ENUM win
    // on a MIP. The difference must be kept in mind when code is shared between the two.
    if (!(flags & OPT_LIN) && rec->ismip && (flags & OPT_ENUM)) {
        rc = vltrns_enumerate(ctx, rec);
        rec->solstatus = 0;
        trnsprob_flushmsgs(rec);
        vltrns_callhook(tc, ctx, p, HOOK_MIPAFTER);
        if (rc || status_after_mip(rec, 0, &status, &obj))
            return 2;
        // The status is stored before the solution is selected. If the selection then fails, the
        // result 3 makes vltrns_optimise_kind put the status back to 0.
        setstatus(ctx, status, obj);
        // Selecting solution 1 needs only SOL_MIP in this mode, whereas the ordinary mode also
        // requires rec->mse.
        if ((rec->solstatus & SOL_MIP) && vltrns_selectsol(ctx, rec, 1) != 0)
            return 3;
        return 0;
    }
    if ((flags & OPT_LIN) || !rec->ismip) {
        vltrns_callhook(tc, ctx, p, HOOK_LPBEFORE);
        rc = TRNSlpoptimize(p, letters);
        rec->solstatus = 0;
        trnsprob_flushmsgs(rec);
        vltrns_callhook(tc, ctx, p, HOOK_LPAFTER);
        if (rc || status_after_lp(rec, &status, &obj))
            return 2;
    } else {
        vltrns_callhook(tc, ctx, p, HOOK_MIPBEFORE);
        // With OPT_GLB the search is started on its own and the letters are not used. Otherwise
        // the full MIP optimisation runs with them.
        rc = (flags & OPT_GLB) ? TRNSglobal(p) : TRNSmipoptimize(p, letters);
        rec->solstatus = 0;
        trnsprob_flushmsgs(rec);
        vltrns_callhook(tc, ctx, p, HOOK_MIPAFTER);
        if (rc)
            return 2;
        // With OPT_TOP the run stopped after the LP, so the result is read from the LP status even
        // though the problem is a MIP. A status outside either table ends the call with 2.
        if ((flags & OPT_TOP) ? status_after_lp(rec, &status, &obj)
                              : status_after_mip(rec, 0, &status, &obj))
            return 2;
    }
    setstatus(ctx, status, obj);
    return 0;
}

/* Whether this load posts the logical constraints (and the matrix is
 * generated afresh): they changed, or the matrix is, because of a reload,
 * a change of the problem, or because there is none (forgotten by
 * unloadprob, or by a console command that replaced the optimizer's
 * problem), which a load generates without them otherwise. */
static int logic_posted(TRNMcontext *ctx, trnsprob *rec, int reload)
{
    // This test comes before the one for existing constraints, so that a change which removed the
    // last of them still leads to a fresh matrix without their rows.
    if (rec->logctrs_changed)
        return 1;
    if (!rec->logctrs)
        return 0;
    // Only the number of columns is wanted. A matrix without columns counts as not loaded.
    int ncols = 0;
    vltrns_mx->getmatsizes(ctx, &ncols, nullptr, nullptr, nullptr);
    return reload || (vltrns_ni->vlgetprobflags(ctx) & 0x30) || ncols == 0;
}

/* Loads the current problem's matrix, through vlnl when nl is set: the
 * logical constraints expanded first when logic_posted says so (the load
 * then generates the matrix afresh, their indicator variables joining
 * cols, a null-terminated list or null), and the rows made from them
 * hidden again after it. The load's result, or -1 when the expansion
 * failed. */
static int load_with_logic(TRNMcontext *ctx, trnsprob *rec, int nl, int kind, void *obj, int reload,
                           TRNMmpvar *cols)
{
    // The list may be replaced by a longer one holding the indicator variables. The owned flag
    // records whether that happened, so that only a list made here is freed and the caller's stays
    // the caller's.
    TRNMmpvar *list = cols;
    int owned = 0;
    if (logic_posted(ctx, rec, reload)) {
        // A forced reload goes with posting: rows and columns of the constraints can only enter
        // the matrix if it is generated again.
        reload = 1;
        if (vltrns_postlogctrs(ctx, rec->owner, rec, &list, &owned) != 0)
            return -1;
    }
    // Both loaders share one convention for the result: negative for a failure, 0 for a loaded
    // matrix, and positive for a status to be stored as the problem's.
    int rc = nl ? vltrns_loadnlprob(ctx, rec, reload, kind, obj, (void **)list)
                : vltrns_mx->loadmat(ctx, obj, (void **)list, reload, &vltrns_ops, rec);
    // Done whatever the load returned, so that the rows made for the logical constraints do not
    // stay visible in the model after a failed load.
    if (rec->nindrows > 0)
        vltrns_hidelogrows(ctx, rec);
    if (owned)
        free(list);
    return rc;
}

// Loads and solves one problem. Returns 0 when a status was stored, 1 when loading failed, 2 when
// the solve failed and 3 when an enumerated solution could not be selected. The caller must hold
// rec->threads and remove the callbacks afterwards, as vltrns_optimise_kind does.
int vltrns_optimize(TRNMcontext *ctx, int flags, int kind, void *obj, trnsprob *rec)
{
    trnsctx *tc = rec->owner;
    rec->solstatus = 0;
    /* with vlnl the problem goes through its structure (bound to the
     * runtime by vlnl); a problem still bound so is released by the next
     * matrix load, never rebound by hand */
    int nl = (kind == OBJ_LINEAR || kind == OBJ_NL) && vltrns_nlattached(ctx);
    if (!nl && !rec->nlbinding)
        vltrns_mx->setsolverbinding(ctx, &vltrns_ops, rec);
    int loadrc;
    // The loader depends on both the attachment of vlnl and the objective kind. A linear objective
    // works either way, a nonlinear one needs vlnl, and a quadratic one has a loader of its own
    // that deals with the logical constraints itself.
    if (nl) {
        // need_reload compares the objective with the runtime's linear one, so it is asked only
        // for a linear objective. A nonlinear one passes 0 and leaves a reload to logic_posted.
        int reload = kind == OBJ_LINEAR ? need_reload(ctx, rec, obj) : 0;
        loadrc = load_with_logic(ctx, rec, 1, kind, obj, reload, nullptr);
    } else if (kind == OBJ_NL) {
        vltrns_error(ctx, TRNSMSG_INTERNAL_ERROR);
        return 1;
    } else if (kind == OBJ_LINEAR) {
        loadrc = load_with_logic(ctx, rec, 0, kind, obj, need_reload(ctx, rec, obj), nullptr);
    } else {
        loadrc = vltrns_quadloadlogic(ctx, rec, obj, nullptr); /* a qexp */
    }
    if (loadrc < 0)
        return 1;
    // Tested after the load, because the compatibility mode shares the loading but handles a
    // positive load result, the callbacks and the options itself.
    if ((flags & (OPT_TOP | OPT_GLB | OPT_NIG)) || tc->compatmode)
        return solve_compat(ctx, rec, flags, loadrc);
    // A matrix with inconsistent bounds is an answer, not an error: the load result is stored as
    // the status and the language call succeeds without a solve.
    if (loadrc > 0) {
        report_badvar(ctx, rec);
        setstatus(ctx, loadrc, 0);
        return 0;
    }
    vltrns_addcallbacks(rec);
    // A run cannot be continued in the other direction: CONT with maximise after a minimise is
    // dropped and a fresh run starts. The case of no earlier run (negative lastsolve) is left to
    // choose_options, which gives the note for it, so the note is not shown twice.
    if ((flags & OPT_CONT) && rec->lastsolve >= 0 &&
        (rec->lastsolve & OPT_MAXIM) != (flags & OPT_MAXIM)) {
        verbose_note(rec, ctx, TRNSMSG_OPTION_IGNORED, "TRNS_CONT", nullptr);
        flags &= ~OPT_CONT;
    }
    // The order of the next steps matters. The tuner and direction bits are taken out of the flags
    // first, so that choose_options sees only options of the solve and can compare them for
    // equality.
    setup_tuner(ctx, rec, &flags);
    int maxim = flags & OPT_MAXIM;
    flags &= ~OPT_MAXIM;
    char letters[8];
    choose_options(ctx, rec, &flags, letters);
    // The sense is set on each run, since the optimizer's problem may still have the one of an
    // earlier run.
    TRNSchgobjsense(rec->activeprob, maxim ? -1 : 1);
    int status = 0;
    double objval = 0;
    int rc = solve(ctx, rec, flags, maxim, letters, &status, &objval);
    if (rc)
        return rc;
    setstatus(ctx, status, objval);
    // Solution 1 is selected only after an enumeration that found an integer solution and only
    // when rec->mse is set. The flags can equal OPT_ENUM here only for a MIP, because
    // choose_options clears the option otherwise.
    if (flags == OPT_ENUM && (rec->solstatus & SOL_MIP) && rec->mse &&
        vltrns_selectsol(ctx, rec, 1) != 0)
        return 3;
    return 0;
}

/* ---- Language functions ------------------------------------------------------------------ */

static trnsprob *record_of(TRNMcontext *ctx, void *libctx)
{
    // The library context reaches each language function as an untyped pointer. The result can be
    // null, and callers test for that before using it.
    return vltrns_current(ctx, (trnsctx *)libctx);
}

// The common guard of the functions that load or solve. It reports the error itself, so callers
// only return. The record is tested first because the second test reads it, and after a 0 both the
// record and vltrns_mx can be used without further tests.
static int refuse_running(TRNMcontext *ctx, trnsprob *rec)
{
    if (!rec) {
        vltrns_error(ctx, TRNSMSG_INTERNAL_ERROR);
        return 1;
    }
    // The field serves as a busy mark: it is 1 for the length of a load or solve. A callback that
    // calls minimise or loadprob on the same problem is refused here instead of changing the
    // matrix under the running optimizer.
    if (rec->threads != 0) {
        vltrns_error(ctx, TRNSMSG_OPTIMIZER_ALREADY_RUNNING);
        return 1;
    }
    if (!vltrns_mx) {
        vltrns_error(ctx, TRNSMSG_INTERNAL_ERROR);
        return 1;
    }
    return 0;
}

// The shared frame around vltrns_optimize for the objective kinds. It sets the busy mark, runs the
// problem, cleans up, and turns the result code into one error message and the return value of the
// language function.
int vltrns_optimise_kind(TRNMcontext *ctx, void *libctx, int flags, int kind, void *obj)
{
    trnsprob *rec = record_of(ctx, libctx);
    if (refuse_running(ctx, rec))
        return TRNM_RT_ERROR;
    rec->threads = 1;
    int rc = vltrns_optimize(ctx, flags, kind, obj, rec);
    // Runs on each outcome, including a failed load for which no callbacks were added. The busy
    // mark is released only afterwards, so the problem is not open to a new run while callbacks
    // are still attached.
    vltrns_removecallbacks(rec);
    rec->threads = 0;
    if (rc == 0)
        return TRNM_RT_OK;
    // Result 1 means that the load failed; 2 and 3 both count as a failed optimisation.
    if (rc == 1)
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_LOADING_THE_PROBLEM);
    else
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_OPTIMISING);
    // Resets the status and objective, so that a model which reads them after an error does not
    // see the "under way" status 1 or a result stored just before the failure.
    vltrns_mx->setprobstat(ctx, 0, 0);
    return TRNM_RT_ERROR;
}

// The entry for linear objectives: the four functions below differ only in their flags and in what
// they take from the stack.
static int optimise(TRNMcontext *ctx, void *libctx, int flags, void *obj)
{
    return vltrns_optimise_kind(ctx, libctx, flags, OBJ_LINEAR, obj);
}

// Arguments are popped in the order of the signature in the table, here "ic": first the integer,
// then the constraint. Popping them the other way round would swap an integer and a reference.
static int fmin_ic(TRNMcontext *ctx, void *lc)
{
    int f = TRNM_POP_INT(ctx);
    void *obj = TRNM_POP_REF(ctx);
    return optimise(ctx, lc, f, obj);
}

// Maximising is the same call with the direction bit added to the user's options. vltrns_optimize
// separates it again before it looks at the rest.
static int fmax_ic(TRNMcontext *ctx, void *lc)
{
    int f = TRNM_POP_INT(ctx);
    void *obj = TRNM_POP_REF(ctx);
    return optimise(ctx, lc, f + OPT_MAXIM, obj);
}

// Without an option argument the flags are 0: minimise, with no algorithm letter.
static int fmin_c(TRNMcontext *ctx, void *lc)
{
    return optimise(ctx, lc, 0, TRNM_POP_REF(ctx));
}

// The direction bit is the only flag, so after its removal the run has no options, just as in
// fmin_c.
static int fmax_c(TRNMcontext *ctx, void *lc)
{
    return optimise(ctx, lc, OPT_MAXIM, TRNM_POP_REF(ctx));
}

/* The decision variables of a set as a null-terminated list (null for an
 * empty or missing set); 1 when out of memory. */
static int column_list(TRNMcontext *ctx, TRNMset set, void ***list)
{
    *list = nullptr;
    // A missing set counts as size 0 and gives a null list with result 0. The loaders therefore
    // see no difference between an empty set and none.
    int n = set ? vltrns_ni->TRNMgetsetsize(set) : 0;
    if (n <= 0)
        return 0;
    // One entry more than the set has, all zeroed, so the list is null-terminated even when every
    // element is used. The caller must free it.
    void **l = (void **)calloc((size_t)n + 1, sizeof(void *));
    if (!l) {
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
        return 1;
    }
    int k = 0;
    // Set positions start at 1. Elements without a value are skipped and the rest moved together,
    // because a null in the middle would end the list early: with three elements and the second
    // one null, the list holds two.
    for (int pos = 1; pos <= n; pos++) {
        TRNMcell v;
        v.p = nullptr;
        if (vltrns_ni->vlgetelsetval(ctx, set, pos, &v) && v.p)
            l[k++] = v.p;
    }
    *list = l;
    return 0;
}

// Loads the matrix without solving. The set adds variables as columns, and force asks for a
// regenerated matrix even if the present one would do. A refusal or a failed load is an error,
// while a positive load result is stored as the status and the call succeeds.
static int load(TRNMcontext *ctx, void *libctx, int force, void *obj, TRNMset set)
{
    trnsprob *rec = record_of(ctx, libctx);
    if (refuse_running(ctx, rec))
        return TRNM_RT_ERROR;
    void **cols;
    if (column_list(ctx, set, &cols))
        return TRNM_RT_ERROR;
    int nl = vltrns_nlattached(ctx);
    // Without vlnl an unforced load still regenerates the matrix when the objective changes in a
    // presolved problem. With vlnl the user's choice is passed on unchanged.
    if (!force && !nl)
        force = need_reload(ctx, rec, obj);
    rec->threads = 1;
    int rc = load_with_logic(ctx, rec, nl, OBJ_LINEAR, obj, force, (TRNMmpvar *)cols);
    // Released directly after the load, ahead of the error handling, so that a failed load does
    // not leave the problem marked as running.
    rec->threads = 0;
    // The list belongs to this function whatever the load did, as load_with_logic frees only a
    // list it obtained itself. Freeing null for an empty set does nothing.
    free(cols);
    if (rc < 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_LOADING_THE_PROBLEM);
        return TRNM_RT_ERROR;
    }
    // The same treatment as in vltrns_optimize: the offending variable is recorded and the load
    // result becomes the problem status with objective 0.
    if (rc > 0) {
        report_badvar(ctx, rec);
        vltrns_mx->setprobstat(ctx, rc, 0);
    }
    return TRNM_RT_OK;
}

// Passes force as 0, so need_reload or the logical constraints decide whether the matrix is made
// anew.
static int fload_c(TRNMcontext *ctx, void *lc)
{
    void *obj = TRNM_POP_REF(ctx);
    return load(ctx, lc, 0, obj, nullptr);
}

static int fload_bc(TRNMcontext *ctx, void *lc)
{
    int force = TRNM_POP_INT(ctx);
    void *obj = TRNM_POP_REF(ctx);
    return load(ctx, lc, force, obj, nullptr);
}

// The set comes last in the signature "bcEv" and is therefore popped last.
static int fload_bcEv(TRNMcontext *ctx, void *lc)
{
    int force = TRNM_POP_INT(ctx);
    void *obj = TRNM_POP_REF(ctx);
    TRNMset set = TRNM_POP_REF(ctx);
    return load(ctx, lc, force, obj, set);
}

static int fload_cEv(TRNMcontext *ctx, void *lc)
{
    void *obj = TRNM_POP_REF(ctx);
    TRNMset set = TRNM_POP_REF(ctx);
    return load(ctx, lc, 0, obj, set);
}

/* loadprob with a quadratic objective: the matrix is always made anew
 * (the objective is not the runtime's), with the set's variables and then
 * the objective's among the columns. */
static int loadq(TRNMcontext *ctx, void *libctx, void *obj, TRNMset set)
{
    trnsprob *rec = record_of(ctx, libctx);
    if (refuse_running(ctx, rec))
        return TRNM_RT_ERROR;
    void **cols;
    if (column_list(ctx, set, &cols))
        return TRNM_RT_ERROR;
    rec->threads = 1;
    // Takes no force argument and skips need_reload, since the matrix is regenerated in any case.
    int rc = vltrns_quadloadlogic(ctx, rec, obj, cols);
    rec->threads = 0;
    // The loader is given the list only for the call, and it is released here on success and
    // failure alike.
    free(cols);
    if (rc < 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_LOADING_THE_PROBLEM);
        return TRNM_RT_ERROR;
    }
    // A positive result is stored as the status and does not make loadprob fail, as with a linear
    // objective.
    if (rc > 0) {
        report_badvar(ctx, rec);
        vltrns_mx->setprobstat(ctx, rc, 0);
    }
    return TRNM_RT_OK;
}

static int fload_q(TRNMcontext *ctx, void *lc)
{
    void *obj = TRNM_POP_REF(ctx);
    return loadq(ctx, lc, obj, nullptr);
}

static int fload_qEv(TRNMcontext *ctx, void *lc)
{
    void *obj = TRNM_POP_REF(ctx);
    TRNMset set = TRNM_POP_REF(ctx);
    return loadq(ctx, lc, obj, set);
}

// Refused while the problem is being loaded or solved, because it would take the matrix away from
// the running optimizer.
static int funloadprob(TRNMcontext *ctx, void *lc)
{
    trnsprob *rec = record_of(ctx, lc);
    if (refuse_running(ctx, rec))
        return TRNM_RT_ERROR;
    // The runtime gives up its matrix first, and the optimizer's problem is then replaced by an
    // empty one so that the two agree. With no columns left, logic_posted makes the next load post
    // the logical constraints again.
    vltrns_mx->unloadmat(ctx);
    vltrns_loadempty(ctx, rec);
    return TRNM_RT_OK;
}

// Without a problem record there is nothing to postsolve, and the call still succeeds. The
// optimizer's return value is not passed on to the model.
static int fpostsolve(TRNMcontext *ctx, void *lc)
{
    trnsprob *rec = record_of(ctx, lc);
    if (rec)
        TRNSpostsolve(rec->activeprob);
    return TRNM_RT_OK;
}

// Calling this procedure also switches the library context to the compatibility mode, so later
// optimisations go through solve_compat even without its options. With no problem record it
// returns before the switch.
static int finitglobal(TRNMcontext *ctx, void *lc)
{
    trnsctx *tc = (trnsctx *)lc;
    trnsprob *rec = record_of(ctx, lc);
    if (!rec)
        return TRNM_RT_OK;
    if (!tc->compatmode) {
        vltrns_note_raw(ctx, TRNSMSG_SWITCHING_TO_COMPATIBILITY);
        vltrns_note_raw(ctx, TRNSMSG_PROCEDURE_INITGLOBAL_HAS);
        vltrns_note_raw(ctx, TRNSMSG_PLEASE_USE_POSTSOLVE);
        tc->compatmode = 1;
    }
    TRNSinitglobal(rec->activeprob);
    return TRNM_RT_OK;
}

// Keeps bits 1 to 3 of the problem flags, so the result is an even number from 0 to 14: flags of
// 0x2A give 10. The bits 0x30 in the same word, which need_reload and logic_posted read, are
// masked out and do not reach the model.
static int fgetprobstat(TRNMcontext *ctx, void *lc)
{
    int st = vltrns_ni->vlgetprobflags(ctx) & 0xE;
    TRNM_PUSH_INT(ctx, st);
    return TRNM_RT_OK;
}

/* Sorted by code; names sharing a code are adjacent. Within a code the
 * spelling in "-ize" sits where a binary search on the code lands, so
 * that it is the entry found by readers that take one entry per code. */
TRNMdsofct vltrns_fcts[] = {
    {"", TRNM_FCT_GETPAR, TRNM_TYP_NOT, 0, nullptr, vltrns_getpar},
    {"", TRNM_FCT_SETPAR, TRNM_TYP_NOT, 0, nullptr, vltrns_setpar},
    {"minimize", 1000, TRNM_TYP_NOT, 2, "ic", fmin_ic},
    {"minimise", 1000, TRNM_TYP_NOT, 2, "ic", fmin_ic},
    {"maximize", 1001, TRNM_TYP_NOT, 2, "ic", fmax_ic},
    {"maximise", 1001, TRNM_TYP_NOT, 2, "ic", fmax_ic},
    {"minimise", 1002, TRNM_TYP_NOT, 1, "c", fmin_c},
    {"minimize", 1002, TRNM_TYP_NOT, 1, "c", fmin_c},
    {"maximise", 1003, TRNM_TYP_NOT, 1, "c", fmax_c},
    {"maximize", 1003, TRNM_TYP_NOT, 1, "c", fmax_c},
    {"defsecurevecs", 1004, TRNM_TYP_NOT, 2, "EvEc", vltrns_defsecurevecs},
    {"loadprob", 1005, TRNM_TYP_NOT, 1, "c", fload_c},
    {"setmodcut", 1006, TRNM_TYP_NOT, 1, "c", vltrns_setmodcut},
    {"setmipdir", 1007, TRNM_TYP_NOT, 3, "cir", vltrns_setmipdir_cir},
    {"setmipdir", 1008, TRNM_TYP_NOT, 3, "vir", vltrns_setmipdir_vir},
    {"getlb", 1100, TRNM_TYP_REAL, 1, "v", vltrns_getlb},
    {"getub", 1101, TRNM_TYP_REAL, 1, "v", vltrns_getub},
    {"setlb", 1102, TRNM_TYP_NOT, 2, "vr", vltrns_setlb},
    {"setub", 1103, TRNM_TYP_NOT, 2, "vr", vltrns_setub},
    {"savebasis", 1104, TRNM_TYP_NOT, 1, "|basis|", vltrns_savebasis},
    {"loadbasis", 1105, TRNM_TYP_NOT, 1, "|basis|", vltrns_loadbasis},
    {"resetbasis", 1106, TRNM_TYP_NOT, 1, "|basis|", vltrns_resetbasis},
    {"getprobstat", 1107, TRNM_TYP_INT, 0, "", fgetprobstat},
    {"clearmodcut", 1108, TRNM_TYP_NOT, 0, "", vltrns_clearmodcut},
    {"clearmipdir", 1109, TRNM_TYP_NOT, 0, "", vltrns_clearmipdir},
    {"setmipdir", 1110, TRNM_TYP_NOT, 2, "ci", vltrns_setmipdir_ci},
    {"setmipdir", 1111, TRNM_TYP_NOT, 2, "vi", vltrns_setmipdir_vi},
    {"loadprob", 1112, TRNM_TYP_NOT, 2, "bc", fload_bc},
    {"loadprob", 1113, TRNM_TYP_NOT, 3, "bcEv", fload_bcEv},
    {"loadprob", 1114, TRNM_TYP_NOT, 2, "cEv", fload_cEv},
    {"unloadprob", 1115, TRNM_TYP_NOT, 0, "", funloadprob},
    {"addcut", 1116, TRNM_TYP_NOT, 3, "iic", vltrns_addcut},
    {"addcuts", 1117, TRNM_TYP_NOT, 3, "AI.iAI.iAI.c", vltrns_addcuts},
    {"storecut", 1118, TRNM_TYP_INT, 4, "iiic", vltrns_storecut},
    {"storecuts", 1119, TRNM_TYP_NOT, 5, "iAI.iAI.iAI.cAI.i", vltrns_storecuts_a},
    {"storecuts", 1120, TRNM_TYP_NOT, 5, "iAI.iAI.iAI.cEi", vltrns_storecuts_e},
    {"loadcuts", 1121, TRNM_TYP_NOT, 3, "iiEi", vltrns_loadcuts_e},
    {"loadcuts", 1122, TRNM_TYP_NOT, 2, "ii", vltrns_loadcuts},
    {"delcuts", 1123, TRNM_TYP_NOT, 5, "biirEi", vltrns_delcuts_e},
    {"delcuts", 1124, TRNM_TYP_NOT, 4, "biir", vltrns_delcuts},
    {"dropcuts", 1125, TRNM_TYP_NOT, 3, "iiEi", vltrns_dropcuts_e},
    {"dropcuts", 1126, TRNM_TYP_NOT, 2, "ii", vltrns_dropcuts},
    {"getcnlist", 1127, TRNM_TYP_NOT, 3, "iiEi", vltrns_getcnlist},
    {"getcplist", 1128, TRNM_TYP_NOT, 5, "iirEiAI.r", vltrns_getcplist},
    {"initglobal", 1129, TRNM_TYP_NOT, 0, "", finitglobal},
    {"writebasis", 1130, TRNM_TYP_NOT, 2, "ss", vltrns_writebasis},
    {"postsolve", 1131, TRNM_TYP_NOT, 0, "", fpostsolve},
    {"readbasis", 1132, TRNM_TYP_NOT, 2, "ss", vltrns_readbasis},
    {"writeprob", 1133, TRNM_TYP_NOT, 2, "ss", vltrns_writeprob},
    {"minimize", 1134, TRNM_TYP_NOT, 2, "i|qexp|", vltrns_fmin_iq},
    {"minimise", 1134, TRNM_TYP_NOT, 2, "i|qexp|", vltrns_fmin_iq},
    {"maximize", 1135, TRNM_TYP_NOT, 2, "i|qexp|", vltrns_fmax_iq},
    {"maximise", 1135, TRNM_TYP_NOT, 2, "i|qexp|", vltrns_fmax_iq},
    {"minimise", 1136, TRNM_TYP_NOT, 1, "|qexp|", vltrns_fmin_q},
    {"minimize", 1136, TRNM_TYP_NOT, 1, "|qexp|", vltrns_fmin_q},
    {"maximise", 1137, TRNM_TYP_NOT, 1, "|qexp|", vltrns_fmax_q},
    {"maximize", 1137, TRNM_TYP_NOT, 1, "|qexp|", vltrns_fmax_q},
    {"loadprob", 1138, TRNM_TYP_NOT, 1, "|qexp|", fload_q},
    {"loadprob", 1139, TRNM_TYP_NOT, 2, "|qexp|Ev", fload_qEv},
    {"writedirs", 1140, TRNM_TYP_NOT, 1, "s", vltrns_writedirs},
    {"readdirs", 1141, TRNM_TYP_NOT, 1, "s", vltrns_readdirs},
    {"savestate", 1142, TRNM_TYP_NOT, 1, "s", vltrns_savestate},
    {"getbstat", 1143, TRNM_TYP_INT, 2, "|basis|v", vltrns_getbstat_v},
    {"getbstat", 1144, TRNM_TYP_INT, 2, "|basis|c", vltrns_getbstat_c},
    {"stopoptimise", 1145, TRNM_TYP_NOT, 1, "i", vltrns_stopoptimize},
    {"stopoptimize", 1145, TRNM_TYP_NOT, 1, "i", vltrns_stopoptimize},
    {"setucbdata", 1146, TRNM_TYP_NOT, 3, "cir", vltrns_setucbdata_c},
    {"setucbdata", 1147, TRNM_TYP_NOT, 3, "vir", vltrns_setucbdata_v},
    {"setucbdata", 1148, TRNM_TYP_NOT, 3, "iir", vltrns_setucbdata_i},
    {"getiis", 1149, TRNM_TYP_NOT, 2, "EvEc", vltrns_getiis},
    {"getrange", 1150, TRNM_TYP_REAL, 2, "ic", vltrns_getrange_c},
    {"getrange", 1151, TRNM_TYP_REAL, 2, "iv", vltrns_getrange_v},
    {"fixglobal", 1152, TRNM_TYP_NOT, 0, "", vltrns_fixglobal},
    {"getname", 1153, TRNM_TYP_STRING, 1, "v", vltrns_getname_v},
    {"getname", 1154, TRNM_TYP_STRING, 1, "c", vltrns_getname_c},
    {"isintegral", 1155, TRNM_TYP_BOOL, 1, "v", vltrns_isintegral_v},
    {"isintegral", 1156, TRNM_TYP_BOOL, 1, "Ev", vltrns_isintegral_set},
    {"command", 1157, TRNM_TYP_NOT, 0, "", vltrns_command},
    {"command", 1158, TRNM_TYP_NOT, 1, "s", vltrns_command_s},
    {"getsensrng", 1159, TRNM_TYP_REAL, 2, "ic", vltrns_getsensrng_c},
    {"getsensrng", 1160, TRNM_TYP_REAL, 2, "iv", vltrns_getsensrng_v},
    {"setcallback", 1161, TRNM_TYP_NOT, 2, "is", vltrns_setcallback},
    {"getinfeas", 1162, TRNM_TYP_NOT, 4, "EvEcEcEv", vltrns_getinfeas},
    {"savemipsol", 1163, TRNM_TYP_NOT, 1, "Av.r", vltrns_savemipsol_a},
    {"loadmipsol", 1164, TRNM_TYP_INT, 1, "Av.r", vltrns_loadmipsol_a},
    {"setbstat", 1165, TRNM_TYP_NOT, 3, "|basis|vi", vltrns_setbstat_v},
    {"setbstat", 1166, TRNM_TYP_NOT, 3, "|basis|ci", vltrns_setbstat_c},
    {"defdelayedrows", 1173, TRNM_TYP_NOT, 1, "Ec", vltrns_defdelayedrows},
    {"resetiis", 1174, TRNM_TYP_NOT, 0, "", vltrns_resetiis},
    {"getiis", 1175, TRNM_TYP_NOT, 3, "iEvEc", vltrns_getiis_n},
    {"getiis", 1176, TRNM_TYP_NOT, 2, "iAc.r", vltrns_getiis_cdual},
    {"getiis", 1177, TRNM_TYP_NOT, 2, "iAc.i", vltrns_getiis_ctype},
    {"getiis", 1178, TRNM_TYP_NOT, 2, "iAc.b", vltrns_getiis_ciso},
    {"getiis", 1179, TRNM_TYP_NOT, 2, "iAv.r", vltrns_getiis_vrdc},
    {"getiis", 1180, TRNM_TYP_NOT, 2, "iAv.i", vltrns_getiis_vtype},
    {"getiis", 1181, TRNM_TYP_NOT, 2, "iAv.b", vltrns_getiis_viso},
    {"writeprob", 1182, TRNM_TYP_NOT, 3, "sss", vltrns_writeprob_dirs},
    {"isiisvalid", 1183, TRNM_TYP_BOOL, 1, "i", vltrns_isiisvalid},
    {"rejectintsol", 1184, TRNM_TYP_NOT, 0, "", vltrns_rejectintsol},
    {"setcbcutoff", 1185, TRNM_TYP_NOT, 1, "r", vltrns_setcbcutoff},
    {"selectsol", 1186, TRNM_TYP_NOT, 1, "i", vltrns_selectsol_f},
    {"repairinfeas_deprec", 1187, TRNM_TYP_INT, 7, "Ac.rAc.rAv.rAv.rsrs", vltrns_repair4t_d},
    {"repairinfeas_deprec", 1188, TRNM_TYP_INT, 4, "Ac.rAc.rAv.rAv.r", vltrns_repair4_d},
    {"repairinfeas_deprec", 1189, TRNM_TYP_INT, 6, "srrrrr", vltrns_repairp_d},
    {"repairinfeas_deprec", 1190, TRNM_TYP_INT, 1, "s", vltrns_repair1_d},
    {"loadmipsol", 1191, TRNM_TYP_INT, 1, "i", vltrns_loadmipsol_n},
    {"fixglobal", 1192, TRNM_TYP_NOT, 1, "b", vltrns_fixglobal_b},
    {"flushmsgq", 1193, TRNM_TYP_NOT, 0, "", vltrns_flushmsgq},
    {"getiissense", 1194, TRNM_TYP_INT, 1, "i", vltrns_getiissense},
    {"getiistype", 1195, TRNM_TYP_INT, 1, "i", vltrns_getiistype},
    {"getinfcause", 1196, TRNM_TYP_NOT, 2, "EvEc", vltrns_getinfcause},
    {"setgndata", 1197, TRNM_TYP_NOT, 2, "ir", vltrns_setgndata},
    {"basisstability", 1198, TRNM_TYP_REAL, 3, "iib", vltrns_basisstability},
    {"addmipsol", 1199, TRNM_TYP_NOT, 2, "sAv.r", vltrns_addmipsol_a},
    {"savestate", 1200, TRNM_TYP_NOT, 2, "ss", vltrns_savestate2},
    {"repairinfeas_deprec", 1201, TRNM_TYP_INT, 11, "Ac.rAc.rAv.rAv.rAc.rAc.rAv.rAv.rsrs", vltrns_repair8_d},
    {"estimatemarginals", 1202, TRNM_TYP_NOT, 1, "Av.r", vltrns_estmarg_v},
    {"estimatemarginals", 1203, TRNM_TYP_NOT, 3, "Av.rir", vltrns_estmarg_vis},
    {"getprimalray", 1204, TRNM_TYP_BOOL, 1, "Av.r", vltrns_getprimalray},
    {"getdualray", 1205, TRNM_TYP_BOOL, 1, "Ac.r", vltrns_getdualray},
    {"getloadedmpvars", 1206, TRNM_TYP_NOT, 1, "Ev", vltrns_getloadedmpvars},
    {"getloadedlinctrs", 1207, TRNM_TYP_NOT, 1, "Ec", vltrns_getloadedlinctrs},
    {"resetsol", 1214, TRNM_TYP_NOT, 1, "|mpsol|", vltrns_resetsol},
    {"savesol", 1215, TRNM_TYP_NOT, 1, "|mpsol|", vltrns_savesol},
    {"savemipsol", 1216, TRNM_TYP_NOT, 1, "|mpsol|", vltrns_savemipsol},
    {"loadmipsol", 1217, TRNM_TYP_INT, 1, "|mpsol|", vltrns_loadmipsol},
    {"addmipsol", 1218, TRNM_TYP_NOT, 2, "s|mpsol|", vltrns_addmipsol},
    {"setsol", 1219, TRNM_TYP_NOT, 3, "|mpsol|vr", vltrns_setsol},
    {"getsol", 1220, TRNM_TYP_REAL, 2, "|mpsol|v", vltrns_getsol_v},
    {"getsol", 1221, TRNM_TYP_REAL, 2, "|mpsol|c", vltrns_getsol_c},
    {"getsol", 1222, TRNM_TYP_REAL, 2, "|mpsol||nlctr|", vltrns_getsol_n},
    {"copysoltoinit", 1223, TRNM_TYP_NOT, 1, "|mpsol|", vltrns_copysoltoinit},
    {"writesol", 1224, TRNM_TYP_NOT, 2, "ss", vltrns_writesol},
    {"writesol", 1225, TRNM_TYP_NOT, 4, "|mpsol|sss", vltrns_writesol_obj},
    {"readsol", 1226, TRNM_TYP_NOT, 2, "ss", vltrns_readsol},
    {"getsize", 1227, TRNM_TYP_INT, 1, "|mpsol|", vltrns_getsize_sol},
    {"getvars", 1228, TRNM_TYP_NOT, 2, "|mpsol|Ev", vltrns_getvars_sol},
    {"repairinfeas", 1229, TRNM_TYP_NOT, 7, "Ac.rAc.rAv.rAv.rsrs", vltrns_repair4t},
    {"repairinfeas", 1230, TRNM_TYP_NOT, 4, "Ac.rAc.rAv.rAv.r", vltrns_repair4},
    {"repairinfeas", 1231, TRNM_TYP_NOT, 6, "srrrrr", vltrns_repairp},
    {"repairinfeas", 1232, TRNM_TYP_NOT, 1, "s", vltrns_repair1},
    {"repairinfeas", 1233, TRNM_TYP_NOT, 11, "Ac.rAc.rAv.rAv.rAc.rAc.rAv.rAv.rsrs", vltrns_repair8},
    {"calcsolinfo", 1234, TRNM_TYP_REAL, 2, "|mpsol|i", vltrns_calcsolinfo},
    {"refinemipsol", 1235, TRNM_TYP_EXTN, 1, "mpsol:|mpsol|", vltrns_refinemipsol},
    {"refinemipsol", 1236, TRNM_TYP_EXTN, 2, "mpsol:|mpsol|i", vltrns_refinemipsol_i},
    {"estimatemarginals", 1237, TRNM_TYP_NOT, 2, "Ac.rAc.r", vltrns_estmarg_c},
    {"estimatemarginals", 1238, TRNM_TYP_NOT, 3, "Ac.rAc.ri", vltrns_estmarg_ci},
    {"setarchconsistency", 1239, TRNM_TYP_NOT, 1, "i", vltrns_setarchconsistency},
    {"@&", 1500, TRNM_TYP_EXTN, 1, "basis:|basis|", vltrns_basis_dup},
    {"@:", 1501, TRNM_TYP_NOT, 2, "|basis||basis|", vltrns_basis_assign},
    {"@=", 1502, TRNM_TYP_BOOL, 2, "|basis||basis|", vltrns_basis_eq},
    {"@&", 1550, TRNM_TYP_EXTN, 1, "mpsol:|mpsol|", vltrns_sol_dup},
    {"@:", 1551, TRNM_TYP_NOT, 2, "|mpsol||mpsol|", vltrns_sol_assign},
    {"@=", 1552, TRNM_TYP_BOOL, 2, "|mpsol||mpsol|", vltrns_sol_eq},
    {"@&", 1600, TRNM_TYP_EXTN, 1, "logctr:|logctr|", vltrns_lc_dup},
    {"@&", 1601, TRNM_TYP_EXTN, 1, "logctr:c", vltrns_lc_fromctr},
    {"@_", 1602, TRNM_TYP_NOT, 1, "|logctr|", vltrns_lc_statement},
    {"@:", 1603, TRNM_TYP_NOT, 2, "|logctr||logctr|", vltrns_lc_assign},
    {"@:", 1604, TRNM_TYP_NOT, 2, "|logctr|c", vltrns_lc_assignctr},
    {"@a", 1605, TRNM_TYP_EXTN, 2, "logctr:|logctr||logctr|", vltrns_lc_and_ll},
    {"@a", 1606, TRNM_TYP_EXTN, 2, "logctr:c|logctr|", vltrns_lc_and_cl},
    {"@a", 1607, TRNM_TYP_EXTN, 2, "logctr:cc", vltrns_lc_and_cc},
    {"@o", 1608, TRNM_TYP_EXTN, 2, "logctr:|logctr||logctr|", vltrns_lc_or_ll},
    {"@o", 1609, TRNM_TYP_EXTN, 2, "logctr:c|logctr|", vltrns_lc_or_cl},
    {"@o", 1610, TRNM_TYP_EXTN, 2, "logctr:cc", vltrns_lc_or_cc},
    {"@n", 1611, TRNM_TYP_EXTN, 1, "logctr:|logctr|", vltrns_lc_not_l},
    {"@n", 1612, TRNM_TYP_EXTN, 1, "logctr:c", vltrns_lc_not_c},
    {"implies", 1613, TRNM_TYP_EXTN, 2, "logctr:|logctr||logctr|", vltrns_lc_impl_ll},
    {"implies", 1614, TRNM_TYP_EXTN, 2, "logctr:c|logctr|", vltrns_lc_impl_cl},
    {"implies", 1615, TRNM_TYP_EXTN, 2, "logctr:|logctr|c", vltrns_lc_impl_lc},
    {"implies", 1616, TRNM_TYP_EXTN, 2, "logctr:cc", vltrns_lc_impl_cc},
    {"indicator", 1617, TRNM_TYP_EXTN, 3, "logctr:ivc", vltrns_lc_indicator},
    {"xor", 1618, TRNM_TYP_EXTN, 2, "logctr:|logctr||logctr|", vltrns_lc_xor_ll},
    {"xor", 1619, TRNM_TYP_EXTN, 2, "logctr:c|logctr|", vltrns_lc_xor_cl},
    {"xor", 1620, TRNM_TYP_EXTN, 2, "logctr:|logctr|c", vltrns_lc_xor_lc},
    {"xor", 1621, TRNM_TYP_EXTN, 2, "logctr:cc", vltrns_lc_xor_cc},
    {"sethidden", 1622, TRNM_TYP_NOT, 2, "|logctr|b", vltrns_lc_sethidden},
    {"ishidden", 1623, TRNM_TYP_BOOL, 1, "|logctr|", vltrns_lc_ishidden},
    {"gettype", 1700, TRNM_TYP_INT, 1, "|logctr|", vltrns_lc_gettype},
    {"gety", 1701, TRNM_TYP_MPVAR, 1, "|logctr|", vltrns_lc_gety},
    {"getlct", 1702, TRNM_TYP_LINCTR, 1, "|logctr|", vltrns_lc_getlct},
    {"getleft", 1703, TRNM_TYP_EXTN, 1, "logctr:|logctr|", vltrns_lc_getleft},
    {"getright", 1704, TRNM_TYP_EXTN, 1, "logctr:|logctr|", vltrns_lc_getright},
    {"trns_addctr", 1710, TRNM_TYP_NOT, 1, "c", vltrns_lc_addctr},
    {"trns_addindic", 1711, TRNM_TYP_NOT, 3, "ivc", vltrns_lc_addindic},
    {"minimise", 1720, TRNM_TYP_NOT, 2, "i|nlctr|", vltrns_fmin_in},
    {"minimize", 1720, TRNM_TYP_NOT, 2, "i|nlctr|", vltrns_fmin_in},
    {"maximise", 1721, TRNM_TYP_NOT, 2, "i|nlctr|", vltrns_fmax_in},
    {"maximize", 1721, TRNM_TYP_NOT, 2, "i|nlctr|", vltrns_fmax_in},
    {"minimise", 1722, TRNM_TYP_NOT, 1, "|nlctr|", vltrns_fmin_n},
    {"minimize", 1722, TRNM_TYP_NOT, 1, "|nlctr|", vltrns_fmin_n},
    {"maximise", 1723, TRNM_TYP_NOT, 1, "|nlctr|", vltrns_fmax_n},
    {"maximize", 1723, TRNM_TYP_NOT, 1, "|nlctr|", vltrns_fmax_n},
};

// Taken from the size of the array, so a row added to the table is counted without further change.
// The table has no terminating entry, which makes this count the only mark of its end.
const int vltrns_nbfcts = (int)(sizeof vltrns_fcts / sizeof vltrns_fcts[0]);
