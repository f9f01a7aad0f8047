/*
 * vltrns: MIP start solutions and the optimizer console. The solution
 * procedures move values between a model's arrays indexed by decision
 * variables and the optimizer: `loadmipsol` hands a start solution (or an
 * enumerated solution) to the search, `addmipsol` adds a named partial
 * solution to the optimizer's user solutions, `savemipsol` copies the
 * current solution into an array. `command` runs the optimizer's own
 * command interpreter, interactively on the model's input and output
 * streams or on command lines given by the model; what the commands
 * solved becomes the model's problem status and objective, and a problem
 * they changed (one read in place of the loaded one) is no longer taken
 * for the model's matrix. Every column number
 * taken from the runtime is checked against the optimizer's column count
 * before it indexes a vector.
 */
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <vector>

#include "trns_revise.h"
#include "vltrns.h"

#define SET_MODIFIABLE 0x20000 /* type-word bit of a set that may still change */
#define CONSOLE_LINE 512       /* longest line read by the interactive console */
#define COMMAND_CUT 511        /* longest command handed over by the one-shot console */

typedef void (*switchcb_fct)(TRNMcontext *ctx, void *libctx, int remove);

static trnsprob *sol_record(TRNMcontext *ctx, void *libctx)
{
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    return rec && rec->activeprob ? rec : nullptr;
}

/* Columns of the problem as loaded in the optimizer (0 without one). */
static int loaded_columns(trnsprob *rec)
{
    int n = 0;
    if (!rec || TRNSgetintattrib(rec->activeprob, ATT_ORIGCOLS, &n) != 0)
        return 0;
    return n;
}

int vltrns_startcols(TRNMcontext *ctx, trnsprob *rec)
{
    int n = loaded_columns(rec);
    if (n > 0)
        return n;
    vltrns_error(ctx, TRNSMSG_NO_PROBLEM_AVAILABLE);
    return 0;
}

int vltrns_loadstart(TRNMcontext *ctx, trnsprob *rec, double *x)
{
    int status = 0;
    int rc = TRNSloadmipsol(rec->activeprob, x, &status);
    free(x);
    if (rc != 0)
        return TRNM_RT_ERROR;
    TRNM_PUSH_INT(ctx, status);
    return TRNM_RT_OK;
}

static TRNMset index_set(TRNMarray arr)
{
    TRNMset sets[8] = {nullptr};
    int dim = arr ? vltrns_ni->TRNMgetarrdim(arr) : 0;
    if (dim < 1 || dim > 8 || vltrns_ni->TRNMgetarrsets(arr, sets) != 0)
        return nullptr;
    return sets[0];
}

/* Calls f(column, value) for each existing entry of a solution array
 * whose index variable is a column below ncols. */
template <class F> static void each_column_value(TRNMcontext *ctx, TRNMarray arr, int ncols, F f)
{
    TRNMset set = index_set(arr);
    if (!set)
        return;
    std::vector<int> t((size_t)vltrns_ni->TRNMgetarrdim(arr), 0);
    for (int r = vltrns_ni->TRNMgetfirstarrtruentry(arr, t.data()); r == 0;
         r = vltrns_ni->TRNMgetnextarrtruentry(arr, t.data())) {
        TRNMcell var, val;
        var.p = nullptr;
        val.r = 0;
        if (!vltrns_ni->vlgetelsetval(ctx, set, t[0], &var) || !var.p)
            continue;
        int col = vltrns_ni->vlgetvarcol(ctx, var.p);
        if (col < 0 || col >= ncols || vltrns_ni->TRNMgetarrval(arr, t.data(), &val) != 0)
            continue;
        f(col, val.r);
    }
}

static int has_entries(TRNMarray arr)
{
    return arr && vltrns_ni->TRNMgetarrsize(arr) > 0;
}

/* ---- Start solutions ----------------------------------------------------------------- */

int vltrns_loadmipsol_a(TRNMcontext *ctx, void *libctx)
{
    TRNMarray arr = TRNM_POP_REF(ctx);
    if (!has_entries(arr)) {
        vltrns_error(ctx, TRNSMSG_NO_SOLUTION_PROVIDED);
        return TRNM_RT_ERROR;
    }
    trnsprob *rec = sol_record(ctx, libctx);
    int n = vltrns_startcols(ctx, rec);
    if (n == 0)
        return TRNM_RT_ERROR;
    double *x = (double *)calloc((size_t)n, sizeof(double));
    if (!x) {
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
        return TRNM_RT_ERROR;
    }
    each_column_value(ctx, arr, n, [x](int col, double v) { x[col] = v; });
    return vltrns_loadstart(ctx, rec, x);
}

int vltrns_addmipsol_a(TRNMcontext *ctx, void *libctx)
{
    const char *name = TRNM_POP_STRING(ctx);
    TRNMarray arr = TRNM_POP_REF(ctx);
    if (!has_entries(arr)) {
        vltrns_error(ctx, TRNSMSG_NO_SOLUTION_PROVIDED);
        return TRNM_RT_ERROR;
    }
    trnsprob *rec = sol_record(ctx, libctx);
    std::vector<double> vals;
    std::vector<int> cols;
    try {
        vals.reserve((size_t)vltrns_ni->TRNMgetarrsize(arr));
        cols.reserve(vals.capacity());
    } catch (...) {
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
        return TRNM_RT_ERROR;
    }
    each_column_value(ctx, arr, loaded_columns(rec), [&](int col, double v) {
        if (vals.size() < vals.capacity()) {
            vals.push_back(v);
            cols.push_back(col);
        }
    });
    if (vals.empty()) {
        vltrns_error(ctx, TRNSMSG_NO_SOLUTION_PROVIDED);
        return TRNM_RT_ERROR;
    }
    int rc = TRNSaddmipsol(rec->activeprob, (int)vals.size(), vals.data(), cols.data(),
                           name ? name : "");
    return rc == 0 ? TRNM_RT_OK : TRNM_RT_ERROR;
}

/* The n-th solution of the last enumeration as MIP start: selected as by
 * selectsol (its column values and objective become current), then
 * handed to the optimizer. */
int vltrns_loadmipsol_n(TRNMcontext *ctx, void *libctx)
{
    int n = TRNM_POP_INT(ctx);
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    if (vltrns_selectsol(ctx, rec, n))
        return TRNM_RT_ERROR;
    int status = -1;
    if (TRNSloadmipsol(rec->activeprob, rec->colvals, &status) != 0)
        return TRNM_RT_ERROR;
    /* the optimizer holds the start now: the record's copies are not current */
    if (status == 0)
        rec->solstatus &= ~(SOL_COLVALS | SOL_SLACKS);
    TRNM_PUSH_INT(ctx, status);
    return TRNM_RT_OK;
}

/* Position of var in the array's index set (added when the set is
 * modifiable); -1 when it is not there. */
static int var_position(TRNMcontext *ctx, TRNMset set, void *var)
{
    if (vltrns_ni->TRNMgetsettype(set) & SET_MODIFIABLE) {
        int pos = -1;
        return vltrns_ni->vlsetaddelt(ctx, set, &var, &pos) == 0 ? pos : -1;
    }
    return vltrns_ni->vlgetsetpos(ctx, set, &var);
}

int vltrns_savemipsol_a(TRNMcontext *ctx, void *libctx)
{
    TRNMarray arr = TRNM_POP_REF(ctx);
    trnsprob *rec = sol_record(ctx, libctx);
    if (loaded_columns(rec) <= 0) {
        vltrns_error(ctx, TRNSMSG_NO_PROBLEM_AVAILABLE);
        return TRNM_RT_ERROR;
    }
    if (!(vltrns_ni->vlgetprobflags(ctx) & 1)) {
        vltrns_error(ctx, TRNSMSG_NO_SOLUTION_AVAILABLE);
        return TRNM_RT_ERROR;
    }
    TRNMset set = index_set(arr);
    if (!arr || !set || vltrns_ni->TRNMgetarrdim(arr) != 1)
        return TRNM_RT_OK;
    vlmpvar *var;
    int col;
    for (int i = 0; vltrns_mx->getmatcol(ctx, i, &var, &col) != 0; i++) {
        if (!var)
            continue;
        int pos = var_position(ctx, set, var);
        if (pos < 0)
            continue;
        vltrns_ni->vlsetarrreal(ctx, arr, &pos, vltrns_colvalue(ctx, rec, 0, col));
    }
    return TRNM_RT_OK;
}

/* ---- Console ----------------------------------------------------------------------- */

static void switch_callbacks(TRNMcontext *ctx, void *libctx, int remove)
{
    switchcb_fct f = (switchcb_fct)vltrns_srvtab[2];
    if (f)
        f(ctx, libctx, remove);
}

/* Problem status and objective from the optimizer's state, as after a
 * run; 0, or 1 when a status is outside the known tables. */
static int optimizer_status(trnsprob *rec, int *status, double *obj)
{
    int mip = 0, lp = 0, ps = 0;
    TRNSgetintattrib(rec->activeprob, ATT_MIPSTATUS, &mip);
    *obj = 0;
    switch (mip) {
    case 0:
    case 1:
    case 2: break;
    case 3: *status = 4; return 0;
    case 4: *status = 5; break;
    case 5: *status = 6; return 0;
    case 6: *status = 3; break;
    case 7: *status = 8; return 0;
    default: return 1;
    }
    if (mip >= 3) {
        TRNSgetdblattrib(rec->activeprob, ATT_MIPOBJVAL, obj);
        rec->solstatus |= SOL_MIP;
        return 0;
    }
    TRNSgetintattrib(rec->activeprob, ATT_PRESOLVESTATE, &ps);
    int s = (ps & TRNS_PS_SOLUTION) ? 1 : 0;
    if (s)
        TRNSgetdblattrib(rec->activeprob, ATT_LPOBJVAL, obj);
    TRNSgetintattrib(rec->activeprob, ATT_LPSTATUS, &lp);
    static const int lpmap[8] = {0, 2, 6, 10, 4, 8, 10, 10};
    if (lp < 0 || lp > 7)
        return 1;
    *status = s + lpmap[lp];
    return 0;
}

/* Told before each change a console command makes to the optimizer's
 * problem. Every solve sets the objective's sense and names change no
 * column; any other change (a problem read in place of the loaded one
 * above all) leaves the model's matrix no longer the problem the
 * optimizer holds. */
static int console_change(TRNSprob, void *data, int fn, char *)
{
    if (fn != TRNS_FN_CHGOBJSENSE && fn != TRNS_FN_ADDNAMES)
        *(int *)data = 1;
    return 0;
}

/* Enters the console: busy mark, callbacks when no optimisation runs,
 * and a watch on the changes its commands make to the problem. */
static int console_enter(TRNMcontext *ctx, void *libctx, trnsprob *rec, int *changed)
{
    rec->threads += 2;
    int installed = rec->threads == 2;
    if (installed) {
        switch_callbacks(ctx, libctx, 0);
        *changed = 0;
        TRNSsetcbrevisemodule_ifallowchange(rec->activeprob, console_change, changed);
    }
    return installed;
}

/* Ends the watch: a problem the commands changed is no longer the model's
 * matrix, which is forgotten (its variables are no columns of the problem
 * held, and the model's next solve loads its own problem again). */
static void console_unwatch(TRNMcontext *ctx, trnsprob *rec, const int *changed)
{
    TRNSsetcbrevisemodule_ifallowchange(rec->activeprob, nullptr, nullptr);
    if (*changed && vltrns_mx)
        vltrns_mx->unloadmat(ctx);
}

/* Leaves the console: the status of what the commands did, callbacks off. */
static void console_leave(TRNMcontext *ctx, void *libctx, trnsprob *rec, const int *changed)
{
    if (rec->threads == 2) {
        console_unwatch(ctx, rec, changed);
        rec->solstatus = 0;
        int status = 0;
        double obj = 0;
        if (optimizer_status(rec, &status, &obj) == 0 && vltrns_mx)
            vltrns_mx->setprobstat(ctx, status, obj);
        switch_callbacks(ctx, libctx, 1);
    }
    rec->threads -= 2;
}

static int refuse_restricted(TRNMcontext *ctx)
{
    if (!vltrns_restrict4)
        return 0;
    vltrns_error(ctx, TRNSMSG_OPERATION_DENIED);
    return 1;
}

int vltrns_command(TRNMcontext *ctx, void *libctx)
{
    if (refuse_restricted(ctx))
        return TRNM_RT_ERROR;
    trnsprob *rec = sol_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    vltrns_fileaccess(rec);
    uint32_t flags = rec->flags;
    rec->flags |= PF_VERBOSE;
    int changed = 0;
    console_enter(ctx, libctx, rec, &changed);
    char banner[512] = "";
    if (TRNSgetbanner(banner) != 0)
        banner[0] = 0;
    vltrns_ni->vlprintf(ctx, "%s\nTRNS>", banner);
    vltrns_ni->vlwrite_flush(ctx);
    char line[CONSOLE_LINE + 1];
    while (vltrns_ni->vlfgetsl(ctx, line, sizeof line) > 0 && strcasecmp(line, "quit\n") != 0) {
        size_t len = strlen(line);
        if (len > 0 && line[len - 1] == '\n') /* a last line without line end stays whole */
            line[len - 1] = 0;
        TRNScommand(rec->activeprob, line);
        if (vltrns_ni->vlchkinterrupt(ctx))
            break;
        vltrns_ni->vlprintf(ctx, "TRNS>");
        vltrns_ni->vlwrite_flush(ctx);
    }
    console_leave(ctx, libctx, rec, &changed);
    if (!(flags & PF_VERBOSE))
        rec->flags &= ~(uint32_t)PF_VERBOSE;
    return TRNM_RT_OK;
}

int vltrns_command_s(TRNMcontext *ctx, void *libctx)
{
    const char *text = TRNM_POP_STRING(ctx);
    if (refuse_restricted(ctx))
        return TRNM_RT_ERROR;
    if (!text || !text[0])
        return TRNM_RT_OK;
    trnsprob *rec = sol_record(ctx, libctx);
    if (!rec)
        return TRNM_RT_ERROR;
    vltrns_fileaccess(rec);
    int changed = 0;
    int installed = console_enter(ctx, libctx, rec, &changed);
    char piece[COMMAND_CUT + 1];
    for (const char *p = text; *p;) {
        size_t len = strcspn(p, "\n");
        size_t cut = len < COMMAND_CUT ? len : COMMAND_CUT;
        memcpy(piece, p, cut);
        piece[cut] = 0;
        if (TRNScommand(rec->activeprob, piece) != 0) {
            if (installed) {
                console_unwatch(ctx, rec, &changed);
                switch_callbacks(ctx, libctx, 1);
            }
            rec->threads -= 2;
            return TRNM_RT_ERROR;
        }
        p += len;
        if (*p == '\n')
            p++;
        if (vltrns_ni->vlchkinterrupt(ctx))
            break;
    }
    console_leave(ctx, libctx, rec, &changed);
    return TRNM_RT_OK;
}
