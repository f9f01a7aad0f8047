/*
 * Running a model: the run parameter text (model parameters, quoting and
 * escapes, module settings and the warning for unknown ones), the working
 * directory of a run, monitor events 3 and 4, statuses and exit codes, the
 * run context and default streams, modules told of the end of a run,
 * breakpoints cleared, the runtime control parameters, and the calls from
 * native code: subroutines, built-ins on cells, callsc_pp and stop checks.
 */
#include "modelfixture.h"

#include <sys/stat.h>

#include <thread>

#include <vector>

#include "vlopcodes.h"
#include "vlpath.h"

using namespace modeltest;

namespace {

class Run : public ModelTest {};

// Flattens a parameter list in list order; a null name or value becomes an empty text, so it can
// be compared like the others.
std::vector<std::pair<std::string, std::string>> params_of(const vlrunpar *p)
{
    std::vector<std::pair<std::string, std::string>> v;
    for (; p; p = p->next)
        v.push_back({p->name ? p->name : "", p->value ? p->value : ""});
    return v;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST_F(Run, ParameterTextGivesModelParametersLastFirst)
{
    TRNMmodel *m = make_model("p");
    // The cases show where a value ends: a quoted one at the next matching quote, so 'it''s' gives
    // "it"; an unquoted one at a blank, so "v w" gives "v"; an unclosed quote at the end of the
    // text. Entries without an equals sign, without a name or with a name ending in a dot are
    // dropped, while "k=" keeps an empty value.
    struct {
        const char *text;
        Pairs want;
    } cases[] = {
        {"a=1,b = \"x,y\",c='it''s'", {{"c", "it"}, {"b", "x,y"}, {"a", "1"}}},
        {"  n = v w, flag, =3, k=", {{"k", ""}, {"n", "v"}}},
        {"e=\"\\n\\t\\q\\\\\\\"\"", {{"e", "\n\tq\\\""}}},
        {"u=\"open", {{"u", "open"}}},
        {".x=1,y.=2", {{".x", "1"}}},
        {"", {}},
    };
    for (auto &c : cases) {
        // Resetting drops the parameters of the previous case, which would otherwise still be in
        // the list.
        TRNMresetmod(m);
        EXPECT_EQ(parserunpars(m, c.text), nullptr) << c.text;
        EXPECT_EQ(params_of(m->modpars), c.want) << c.text;
    }
    TRNMresetmod(m);
    // The working directory is the function's result; null in the cases above means that the text
    // named none.
    const char *wd = parserunpars(m, "workdir='/some/where',x=2");
    ASSERT_NE(wd, nullptr);
    EXPECT_STREQ(wd, "/some/where");
    EXPECT_EQ(wd, vlfindword(&m->dict, "/some/where", VLLEV_LOOKUP)->name); /* interned */
}

// Stands in for the module lookup: 1 is a module the model has, 7 a number beyond its three
// modules, -1 an unknown name. The name comes with its length, so it is compared by bytes and not
// as a terminated text.
int number_of_vltrns(const char *name, int len)
{
    return (len == 6 && memcmp(name, "vltrns", 6) == 0) ? 1 : (len == 5 && memcmp(name, "other", 5) == 0) ? 7 : -1;
}
const vlmodelmodops k_numberops = {number_of_vltrns, nullptr, nullptr};

TEST_F(Run, ModuleSettingsGoToTheModuleOrWarn)
{
    TRNMmodel *m = make_model("mods");
    give_modules(m, 3);
    // The table of operations is global, so the previous one is kept and put back once the text
    // has been parsed.
    const vlmodelmodops *saved = vlgetmodelmodops();
    vlsetmodelmodops(&k_numberops);
    std::string out = capture_stderr([&] {
        parserunpars(m, "vltrns.VERBOSE=3,vltrns.Log='a b',other.x=1,nomod.P=2,a.b.C=4");
    });
    vlsetmodelmodops(saved);
    // Setting names are turned into lower case while values keep theirs. The list is in the order
    // given, unlike the model parameters, which come last first.
    EXPECT_EQ(params_of(m->dsopars[1]), (Pairs{{"verbose", "3"}, {"log", "a b"}}));
    EXPECT_EQ(m->dsopars[0], nullptr);
    EXPECT_EQ(m->modpars, nullptr);
    /* "other" has number 7, beyond the model's three modules. */
    EXPECT_NE(out.find("Control parameter `other.x' unknown (setting ignored)"), std::string::npos) << out;
    EXPECT_NE(out.find("Control parameter `nomod.p' unknown"), std::string::npos) << out;
    EXPECT_NE(out.find("Control parameter `a.b.c' unknown"), std::string::npos) << out;
    // Parsing and warning outside a run must not leave a context attached, or the model would
    // count as running.
    EXPECT_EQ(m->running, nullptr);
}

TEST_F(Run, WorkingDirectoryForTheRunOnly)
{
    char dir[] = "/tmp/vlrunXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    TRNMmodel *m = make_model("wd");
    std::string seen;
    // The body stands in for the model's main procedure, so it sees the directory as code does
    // during the run.
    body() = [&](TRNMcontext *ctx, uint32_t *, vlcell *, int) {
        seen = run_workdir(ctx) ? run_workdir(ctx) : "(null)";
        return 0;
    };
    // The trailing "/./" must disappear from the path that the run sees.
    std::string given = std::string("workdir=\"") + dir + "/./\"";
    EXPECT_EQ(TRNMrunmod(m, nullptr, given.c_str()), 0);
    EXPECT_EQ(seen, dir);
    // The directory belongs to the run and is taken away from the model when the run ends.
    EXPECT_EQ(m->workdir, nullptr);
    std::string missing = std::string("workdir=") + dir + "/none";
    EXPECT_EQ(TRNMrunmod(m, nullptr, missing.c_str()), 0);
    // A path that cannot be used does not stop the run; it gets /dev/null as its directory
    // instead. A plain file further down is treated the same way.
    EXPECT_EQ(seen, "/dev/null");
    std::string file = std::string(dir) + "/f";
    FILE *f = fopen(file.c_str(), "w");
    fclose(f);
    EXPECT_EQ(TRNMrunmod(m, nullptr, ("workdir=" + file).c_str()), 0);
    EXPECT_EQ(seen, "/dev/null");
    EXPECT_EQ(TRNMrunmod(m, nullptr, nullptr), 0); /* "." resolves to a directory */
    EXPECT_EQ(seen[0], '/');
    EXPECT_NE(seen, "/dev/null");
    // The file goes first, because rmdir removes only an empty directory.
    unlink(file.c_str());
    rmdir(dir);
}

/* ---- Monitor, statuses and exit codes */

struct Monitor {
    // Returned for the event before the run: negative refuses the run, 1 accepts the debugger
    // placed in the record, 0 runs without it.
    int answer = 0;
    TRNMdbgfct give = nullptr;
    std::vector<int> events;
    // Copies of the records as they were on entry, so they can be examined after the callback has
    // returned.
    std::vector<TRNMmonrec> recs;
};

// Logs the event and its record, then acts only on the event before the run; the event after it
// gets 0.
int monitor(void *data, int event, void *arg, int size)
{
    Monitor *mon = (Monitor *)data;
    EXPECT_EQ(size, (int)sizeof(TRNMmonrec)); /* model, debugger, its data, result */
    TRNMmonrec *rec = (TRNMmonrec *)arg;
    mon->events.push_back(event);
    mon->recs.push_back(*rec);
    // Written into the caller's record after the copy was taken, so the first logged record still
    // shows the debugger as it was before.
    if (event == VLMON_BEFORE && mon->give)
        rec->dbgfct = mon->give;
    return event == VLMON_BEFORE ? mon->answer : 0;
}

// Does nothing; its address serves to recognise which debugger a run received.
int some_debugger(void *, int, int)
{
    return 0;
}

TEST_F(Run, MonitorAnswersBeforeTheRun)
{
    TRNMmodel *m = make_model("mon");
    Monitor mon;
    TRNMsetmonitor(m, monitor, &mon);
    int ran = 0;
    TRNMdbgfct dbg_in_run = nullptr;
    body() = [&](TRNMcontext *ctx, uint32_t *, vlcell *, int) {
        ran++;
        dbg_in_run = ctx->dbgfct;
        return 11;
    };
    mon.answer = -5;
    int code = 99;
    // The negative answer becomes the result of the run. The body is not entered, the exit code
    // variable keeps its 99, and no event 4 follows event 3.
    EXPECT_EQ(TRNMrunmod(m, &code, nullptr), -5);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(code, 99);
    EXPECT_EQ(mon.events, (std::vector<int>{3}));

    mon = Monitor();
    mon.answer = 1;
    mon.give = some_debugger;
    EXPECT_EQ(TRNMrunmod(m, &code, nullptr), 11);
    EXPECT_EQ(dbg_in_run, some_debugger);
    ASSERT_EQ(mon.events, (std::vector<int>{3, 4}));
    EXPECT_EQ(mon.recs[1].model, m);
    EXPECT_EQ(mon.recs[1].dbgfct, some_debugger);
    EXPECT_EQ(mon.recs[1].result, 11);
    // Status 11 is passed on as the result, while the exit code is set to 0 because the run did
    // not end through an exit.
    EXPECT_EQ(code, 0);

    mon = Monitor();
    mon.give = some_debugger; /* answer 0: the debugger given is not taken */
    EXPECT_EQ(TRNMrunmod(m, &code, nullptr), 11);
    EXPECT_EQ(dbg_in_run, nullptr);
}

TEST_F(Run, StatusesAndExitCodes)
{
    TRNMmodel *m = make_model("st");
    struct {
        // The body returns interp and leaves exitval in the first cell. Results 2 and 12 both
        // count as a normal end with status 0, but only 12 takes the exit code from the cell; 13
        // ignores the 5 it finds there.
        int interp, exitval, status, code;
    } cases[] = {{2, 0, 0, 0}, {12, 3, 0, 3}, {12, -7, 0, -7}, {13, 5, 13, 0}, {128, 0, 128, 0}};
    for (auto &c : cases) {
        body() = [&](TRNMcontext *, uint32_t *code, vlcell *cells, int top) {
            EXPECT_EQ(code, m->code);
            EXPECT_EQ(top, 1);
            cells[0].i = c.exitval;
            return c.interp;
        };
        // A value that no case expects, so a code that was not written would be noticed.
        int code = 1234;
        EXPECT_EQ(TRNMrunmod(m, &code, nullptr), c.status) << c.interp;
        EXPECT_EQ(code, c.code) << c.interp;
        EXPECT_EQ(m->running, nullptr);
    }
    int inner = -1;
    body() = [&](TRNMcontext *, uint32_t *, vlcell *, int) {
        // Starting the model again from inside its own run is refused with 10, and the outer run
        // still ends normally.
        inner = TRNMrunmod(m, nullptr, nullptr);
        return 0;
    };
    EXPECT_EQ(TRNMrunmod(m, nullptr, nullptr), 0);
    EXPECT_EQ(inner, 10);
}

TEST_F(Run, NotRunnableWithoutMainProcedure)
{
    TRNMmodel *m = make_model("lib", 0);
    int code = 5, r = 0;
    std::string out = capture_stderr([&] { r = TRNMrunmod(m, &code, nullptr); });
    EXPECT_EQ(r, -1);
    // The code is set to 0 even though nothing ran, in contrast to a run refused by the monitor.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m->running, nullptr);
    EXPECT_NE(out.find("Not a runnable model (main procedure not found)"), std::string::npos) << out;
}

std::vector<int> g_ended;
// Records which module was told, by the number its context points to. The last argument must be 0
// in this kind of call.
void end0(TRNMcontext *ctx, void *modctx, int zero)
{
    EXPECT_NE(ctx, nullptr);
    EXPECT_EQ(zero, 0);
    g_ended.push_back(*(int *)modctx);
}

TEST_F(Run, ContextStreamsEndOfRunAndBreakpoints)
{
    TRNMmodel *m = make_model("ctx");
    give_modules(m, 3);
    // Determines how many current-problem entries the run context gets; the body checks that all
    // three start as null.
    m->nbpbtypes = 3;
    /* Two line marks, one with its breakpoint bit, and the end notification. */
    m->code[3] = 0x202 | 0x10000;
    m->code[4] = 0;
    m->code[5] = 0x202 | 0x10000 | 0x800;
    m->code[6] = 1;
    // Room for three 4-byte offsets; the two set below are the positions of the line marks in the
    // code.
    m->stmtoffsets = (uint32_t *)vlallocmem(&m->own, 12, 1);
    m->stmtoffsets[0] = 3;
    m->stmtoffsets[1] = 5;
    m->nblndx = 3;
    m->haslinemarks = 1;
    m->dbgflags = VLDBG_ENDNOTIFY;
    setloadmark(m);
    int ids[3] = {10, 11, 12};
    // Module 1 has no end function, so it must be passed over although it gets a context during
    // the run.
    m->endfcts[0] = end0;
    m->endfcts[2] = end0;
    g_ended.clear();
    body() = [&](TRNMcontext *ctx, uint32_t *, vlcell *, int) {
        EXPECT_EQ(ctx->model, m);
        EXPECT_EQ(m->running, ctx);
        // The problem array lies directly behind the context, so both have to come from one block
        // large enough for the two.
        EXPECT_EQ(ctx->curprobs, (void **)(ctx + 1));
        EXPECT_EQ(ctx->zerotol, 1e-13);
        EXPECT_STREQ(ctx->realfmt, "%g");
        EXPECT_EQ(((uintptr_t)&ctx->zerotol) % 8, 0u);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(ctx->curprobs[i], nullptr);
        vlstreamstate *st = m->streams;
        EXPECT_TRUE(st->curout && st->curout->number == 1);
        EXPECT_TRUE(st->curin && st->curin->number == 0);
        // Binding a context is what makes a module take part in the end of the run, and it has to
        // happen inside the run because the start resets these pointers.
        m->dsoctx[0] = &ids[0]; /* bound during the run */
        m->dsoctx[1] = &ids[1]; /* no end-of-run service */
        m->dsoctx[2] = &ids[2];
        return 0;
    };
    EXPECT_EQ(TRNMrunmod(m, nullptr, nullptr), 0);
    EXPECT_EQ(g_ended, (std::vector<int>{12, 10})); /* module order 2, 1, 0 */
    // Bit 0x10000 has been removed from both marks, while bit 0x800 of the second one is still
    // there.
    EXPECT_EQ(m->code[3], 0x202u);
    EXPECT_EQ(m->code[5], 0x202u | 0x800u);
    EXPECT_EQ(m->dbgflags & VLDBG_ENDNOTIFY, 0u);
    EXPECT_EQ(m->streams->curout, nullptr);
    EXPECT_EQ(m->streams->curin, nullptr);
    /* The next run resets the modules' contexts first. */
    g_ended.clear();
    // An empty body binds no contexts, so a notification here could only come from pointers left
    // by the first run.
    body() = nullptr;
    EXPECT_EQ(TRNMrunmod(m, nullptr, nullptr), 0);
    EXPECT_TRUE(g_ended.empty());
}

/* ---- Control parameters */

TEST_F(Run, ControlParameters)
{
    // The type is optional: null may be passed when only the number is wanted.
    EXPECT_EQ(vlfindvimapar("zerotol", nullptr), 0);
    int type = 0;
    EXPECT_EQ(vlfindvimapar("mathctrl", &type), 16);
    EXPECT_EQ(type, 0x3004);
    EXPECT_EQ(vlfindvimapar("tmpdir", &type), 8);
    EXPECT_EQ(type, 0x1003);
    // Names must match exactly: another case or an extra letter finds nothing.
    EXPECT_EQ(vlfindvimapar("Zerotol", &type), -1);
    EXPECT_EQ(vlfindvimapar("zerotolx", &type), -1);
    const char *name = nullptr, *descr = nullptr;
    // Reports the parameter at the given position and returns the next one. Position 17 is past
    // the last parameter, and the 0 it gives ends an enumeration.
    EXPECT_EQ(nextctrlpar(16, &name, &descr, &type), 17);
    EXPECT_STREQ(name, "mathctrl");
    EXPECT_STREQ(descr, "");
    EXPECT_EQ(nextctrlpar(17, &name, &descr, &type), 0);

    TRNMmodel *m = make_model("cp");
    body() = [&](TRNMcontext *ctx, uint32_t *, vlcell *, int) {
        // A real parameter is written as a double; the others below fill a pointer-sized integer,
        // so the caller has to supply the right kind of variable.
        double zt = 0;
        EXPECT_EQ(vlgetctrlpar(ctx, 0, &zt), 0);
        EXPECT_EQ(zt, 1e-13);
        uintptr_t v = 0;
        // Reading parameter 3 also resets the status: the first read gives 7, the second 0.
        ctx->iostatus = 7;
        EXPECT_EQ(vlgetctrlpar(ctx, 3, &v), 0);
        EXPECT_EQ(v, 7u);
        EXPECT_EQ(vlgetctrlpar(ctx, 3, &v), 0);
        EXPECT_EQ(v, 0u);
        ctx->flags = VLCTX_IOCTRL | VLCTX_MATHCTRL;
        // Both flags were set in the context just above, and each is reported as a plain 1 rather
        // than as its bit value.
        for (int n : {2, 16}) {
            EXPECT_EQ(vlgetctrlpar(ctx, n, &v), 0);
            EXPECT_EQ(v, 1u) << n;
        }
        for (int n : {5, 6, 7, 13}) {
            EXPECT_EQ(vlgetctrlpar(ctx, n, &v), 0);
            EXPECT_EQ(v, 0u) << n;
        }
        EXPECT_EQ(vlgetctrlpar(ctx, 11, &v), 0);
        EXPECT_STREQ((const char *)v, "cp");
        EXPECT_EQ(vlgetctrlpar(ctx, 12, &v), 0);
        EXPECT_EQ(v, 1u);
        EXPECT_EQ(vlgetctrlpar(ctx, 9, &v), 0);
        EXPECT_EQ((const char *)v, m->workdir);
        EXPECT_EQ(vlgetctrlpar(ctx, 8, &v), 0);
        EXPECT_NE((const char *)v, nullptr);
        EXPECT_EQ(vlgetctrlpar(ctx, 15, &v), 0);
        EXPECT_NE((const char *)v, nullptr);
        EXPECT_EQ(vlgetctrlpar(ctx, 17, &v), 1);
        return 0;
    };
    EXPECT_EQ(TRNMrunmod(m, nullptr, nullptr), 0);
    // A temporary context without a model: the parameters that describe the model answer -1 and
    // null instead of failing.
    vltmpctx tmp;
    vlinittmpctx(&tmp, nullptr);
    uintptr_t v = 0;
    EXPECT_EQ(vlgetctrlpar(&tmp.ctx, 12, &v), 0);
    EXPECT_EQ((int)v, -1);
    EXPECT_EQ(vlgetctrlpar(&tmp.ctx, 11, &v), 0);
    EXPECT_EQ(v, 0u);
    // The stack starts empty, and its cells lie inside the temporary structure itself.
    EXPECT_EQ(tmp.ctx.top, tmp.ctx.base);
    EXPECT_EQ(tmp.ctx.base, tmp.cells);
}

/* ---- Calls from native code */

TEST_F(Run, BuiltinOnCellsGetsArgumentsAndMoreRoom)
{
    TRNMmodel *m = make_model("bi");
    int calls = 0;
    builtin() = [&](TRNMcontext *ctx, int code) {
        calls++;
        if (code != 5)
            return 1;
        // Status 4 asks the caller for a larger stack and a second call. Nothing may be changed
        // before it is returned, because the call starts over with the same arguments.
        if (ctx->limit - ctx->top < 20)
            return 4; /* wants 20 cells of room, changes nothing first */
        int a = ctx->top[-1].i, b = ctx->top[0].i;
        // Two arguments are replaced by one result, so the stack ends one cell lower than it was.
        ctx->top--;
        ctx->top->i = a * 10 + b; /* second * 10 + top */
        return 0;
    };
    int status = -1;
    vlcell cells[2];
    body() = [&](TRNMcontext *ctx, uint32_t *, vlcell *, int) {
        vlcell *top = ctx->top;
        cells[0].i = 4;
        cells[1].i = 2;
        // The arguments 4 and 2 give 4 * 10 + 2 = 42, and the result comes back in the first cell
        // of the caller's array.
        status = vlcallbuiltin(ctx, 5, 2, cells);
        EXPECT_EQ(ctx->top, top); /* the run's stack is back */
        return 0;
    };
    EXPECT_EQ(TRNMrunmod(m, nullptr, nullptr), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(cells[0].i, 42);
    // At least one call was turned down for lack of room and one did the work.
    EXPECT_GE(calls, 2);
}

TEST_F(Run, CallscFormatsArgumentsAndContexts)
{
    TRNMmodel *m = make_model("sc");
    int r = 0;
    // The letter x is no argument type, so the call fails with 11 and a message.
    std::string out = capture_stderr([&] { r = callsc_pp(m, nullptr, 83, nullptr, "ix", 1, 2); });
    EXPECT_EQ(r, 11);
    EXPECT_NE(out.find("Wrong stack format for vlcallsc"), std::string::npos) << out;

    std::vector<std::string> seen;
    builtin() = [&](TRNMcontext *ctx, int code) {
        EXPECT_EQ(code, 84);
        EXPECT_EQ(ctx->model, m);
        EXPECT_EQ(m->running, ctx);
        /* First argument on top. */
        EXPECT_EQ(ctx->top[0].i, 7);
        EXPECT_STREQ((const char *)ctx->top[-1].p, "name");
        EXPECT_EQ(ctx->top[-2].r, 2.5);
        EXPECT_EQ(ctx->curprob, (void *)&seen);
        // Three argument cells go and one result cell remains, which the caller receives in res.
        ctx->top -= 2;
        ctx->top->r = 0.75;
        return 0;
    };
    double res = 0;
    // Without a problem selection this call ends with 10 and leaves the result variable as it was.
    EXPECT_EQ(callsc_pp(m, nullptr, 84, &res, "ipr", 7, "name", 2.5), 10); /* no selection */
    EXPECT_EQ(res, 0.0);
    // The first entry of the selection becomes the current problem of the call. The address only
    // has to be recognisable.
    void *selection[1] = {&seen};
    m->pbselection = selection;
    EXPECT_EQ(callsc_pp(m, nullptr, 84, &res, "ipr", 7, "name", 2.5), 0);
    EXPECT_EQ(res, 0.75);
    // The context made for the call is detached again, so the model does not look as if it were
    // running.
    EXPECT_EQ(m->running, nullptr);

    /* While the model runs, its own context serves with a stack of the call. */
    TRNMcontext *runctx = nullptr;
    builtin() = [&](TRNMcontext *ctx, int) {
        EXPECT_EQ(ctx, runctx);
        ctx->top->i += 1;
        return 0;
    };
    int inner = -1;
    int32_t got[2] = {0, 0};
    body() = [&](TRNMcontext *ctx, uint32_t *, vlcell *, int) {
        runctx = ctx;
        // Adding 1 to the argument turns 41 into 42 in place, which shows that argument and result
        // share the cell.
        inner = callsc_pp(m, nullptr, 1, got, "i", 41);
        // The nested call must leave the run's own context attached, since the run goes on
        // afterwards.
        EXPECT_EQ(m->running, ctx);
        return 0;
    };
    EXPECT_EQ(TRNMrunmod(m, nullptr, nullptr), 0);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(got[0], 42);
}

TEST_F(Run, CallprocReleasesLeftOverFrames)
{
    TRNMmodel *m = make_model("cpr");
    /* code and subroutine record in the model's memory, as the loader
     * makes them: the record's first word references the code */
    uint32_t *sub_code = (uint32_t *)vlallocmem(&m->own, 16, 1);
    const uint32_t words[4] = {0x200AE, 0, 1, 0};
    memcpy(sub_code, words, sizeof words);
    uint32_t *subrec = (uint32_t *)vlallocmem(&m->own, 12, 1);
    vlrefput(subrec, sub_code);
    htentry sub = {};
    sub.value = (intptr_t)subrec;
    // Marker values; the test expects the third word to be cleared when the record is given back
    // to the problem stack.
    void *pbrecord[3] = {(void *)1, (void *)2, (void *)3};
    int status = -1;
    void *frame_after = nullptr;
    int lndx_after = 0;
    void *mark_after = nullptr, *mark_before = nullptr;
    // Serves both levels: the main procedure enters with a non-zero top, the called subroutine
    // with 0. In the inner call cells holds the arguments.
    body() = [&](TRNMcontext *ctx, uint32_t *code, vlcell *cells, int top) {
        if (top) {
            int outer;
            // The address of a local variable stands for the caller's frame; it is compared and
            // not followed.
            ctx->frame = &outer;
            ctx->lndx = 4;
            // Notes the position in the run's memory. The same position after the call proves that
            // the two left-over frames were freed.
            mark_before = vlnextmemblk(&ctx->runmem, nullptr);
            vlcell args[1];
            args[0].i = 6;
            status = vlcallproc(ctx, &sub, args);
            frame_after = ctx->frame == &outer ? ctx->frame : nullptr;
            lndx_after = ctx->lndx;
            mark_after = vlnextmemblk(&ctx->runmem, nullptr);
            // The subroutine multiplies its argument by 6, and the 36 arrives in the caller's
            // array even though the call ended with status 11.
            EXPECT_EQ(args[0].i, 36);
            EXPECT_EQ(ctx->pbstack[2], (void *)pbrecord);
            EXPECT_EQ(pbrecord[2], nullptr);
            // The marker must not stay behind as a frame: it points to a local that is about to
            // vanish, and the end of the run would find it.
            ctx->frame = nullptr;
            return 0;
        }
        EXPECT_EQ(code, sub_code);
        // The subroutine starts with an empty chain, which lets the clean-up tell its frames from
        // those of the caller.
        EXPECT_EQ(ctx->frame, nullptr);
        /* Two frames left by an error: the outer with the problem word. */
        for (int k = 0; k < 2; k++) {
            // Builds a frame by hand: cell 0 refers to the block, cell 1 to the previous frame and
            // cell 3 to the problem record, if there is one. The frame pointer itself points
            // behind these four cells.
            vlcell *f = (vlcell *)vlallocmem(&ctx->runmem, 6 * sizeof(vlcell), 1);
            f[0].p = f;
            f[1].p = ctx->frame;
            f[3].p = k == 0 ? (void *)pbrecord : nullptr;
            ctx->frame = f + 4;
        }
        // Changes the line index so that its return to 4 after the call can be observed.
        ctx->lndx = 9;
        cells[0].i = cells[0].i * 6;
        return 11;
    };
    EXPECT_EQ(TRNMrunmod(m, nullptr, nullptr), 0);
    EXPECT_EQ(status, 11);
    EXPECT_NE(frame_after, nullptr);
    EXPECT_EQ(lndx_after, 4);
    EXPECT_EQ(mark_after, mark_before);
}

/* ---- Stop checks */

struct Dbg {
    int answer = 0;
    std::vector<int> events;
    std::vector<int> lines;
    // Starts at -2 because -1 is what the context holds when no line is saved.
    int saved_seen = -2;
    TRNMcontext *ctx = nullptr;
};
Dbg g_dbg;

// Records the event and line together with the line index saved in the context at that moment,
// then gives the prepared answer.
int dbg(void *, int event, int lndx)
{
    g_dbg.events.push_back(event);
    g_dbg.lines.push_back(lndx);
    g_dbg.saved_seen = g_dbg.ctx ? g_dbg.ctx->savedlndx : -2;
    return g_dbg.answer;
}

TEST_F(Run, InterruptChecks)
{
    TRNMmodel *m = make_model("int");
    // The first four values set up the check, the last four are expected. Answers 0 and -1
    // withdraw the stop request and the run goes on; -3 turns it into a termination with both
    // requests at 128. A termination already requested does not ask the debugger.
    struct {
        int debugger, stop, term, answer;
        int result, calls, stop_after, term_after;
    } cases[] = {
        {1, 0, 0, -3, 0, 0, 0, 0},      /* no request: no callback */
        {0, 128, 0, 0, 128, 0, 128, 0}, /* no debugger */
        {1, 128, 128, 0, 128, 0, 128, 128},
        {1, 128, 0, 0, 0, 1, 0, 0},     /* the debugger lets it go on */
        {1, 128, 0, -1, 0, 1, 0, 0},
        {1, 128, 0, -3, 128, 1, 128, 128},
    };
    for (auto &c : cases) {
        // A fresh record for each case, since the debugger function writes to this global one.
        g_dbg = Dbg();
        g_dbg.answer = c.answer;
        int result = -1, lndx_after = -1;
        body() = [&](TRNMcontext *ctx, uint32_t *, vlcell *, int) {
            g_dbg.ctx = ctx;
            ctx->lndx = 5;
            m->stopreq = c.stop;
            m->termreq = c.term;
            result = vlchkinterrupt(ctx);
            lndx_after = ctx->lndx;
            EXPECT_EQ(m->stopreq, c.stop_after);
            EXPECT_EQ(m->termreq, c.term_after);
            // The saved line is valid during the callback only and is back to -1 when the check
            // returns.
            EXPECT_EQ(ctx->savedlndx, -1);
            return 0;
        };
        EXPECT_EQ(TRNMdbg_runmod(m, nullptr, nullptr, c.debugger ? dbg : nullptr, nullptr), 0);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ((int)g_dbg.events.size(), c.calls);
        if (c.calls) {
            EXPECT_EQ(g_dbg.events[0], 15);
            EXPECT_EQ(g_dbg.lines[0], 5);
            // While the debugger is called, the saved index equals the current line, 5.
            EXPECT_EQ(g_dbg.saved_seen, 5);
        }
        EXPECT_EQ(lndx_after, 5);
    }
    int stopped = 0;
    body() = [&](TRNMcontext *ctx, uint32_t *, vlcell *, int) {
        // Stopping from inside the run sets both requests, so a debugger gets no chance to let it
        // continue.
        stopped = vlstoprun(ctx);
        EXPECT_EQ(m->stopreq, 128);
        EXPECT_EQ(m->termreq, 128);
        return 0;
    };
    EXPECT_EQ(TRNMrunmod(m, nullptr, nullptr), 0);
    EXPECT_EQ(stopped, 128);
    TRNMresetmod(m); /* a temporary context clears the requests */
    EXPECT_EQ(m->stopreq, 0);
    EXPECT_EQ(m->termreq, 0);
}

TEST_F(Run, StopFromAnotherThreadEndsThePollingRun)
{
    TRNMmodel *m = make_model("far");
    // The first round asks for a stop, the second for a termination; both end the run with 128 and
    // differ in the termination request that remains.
    for (int terminate = 0; terminate < 2; terminate++) {
        volatile int started = 0;
        body() = [&](TRNMcontext *ctx, uint32_t *, vlcell *, int) {
            // Tells the other thread that the run has begun, so the request is made during the run
            // and not before it.
            started = 1;
            int s;
            // The run ends only because the check returns a non-zero value, which the body passes
            // on as its status.
            while ((s = vlchkinterrupt(ctx)) == 0)
                std::this_thread::yield();
            return s;
        };
        std::thread stopper([&] {
            while (!started)
                std::this_thread::yield();
            if (terminate)
                TRNMtermrunmod(m);
            else
                TRNMstoprunmod(m);
        });
        EXPECT_EQ(TRNMrunmod(m, nullptr, nullptr), 128);
        // The thread uses locals of this round, so it has to finish before they go out of scope.
        stopper.join();
        EXPECT_EQ(m->termreq, terminate ? 128 : 0);
        EXPECT_EQ(TRNMisrunmod(m), 0);
    }
}

/* With the real interpreter: a main procedure "exit(3)". */
int real_builtin(TRNMcontext *ctx, int code)
{
    // The code is used directly as an index into the table of built-ins, so it must be a valid
    // one.
    return vlbuiltins[code](ctx);
}

TEST_F(Run, ExitCodeThroughTheInterpreter)
{
    static const vlinterpops real = {run_bytecode, real_builtin};
    // The interpreter is a global setting: the stub that the other tests rely on is put back at
    // the end.
    vlsetinterp(&real);
    TRNMmodel *m = make_model("exit3");
    const uint32_t prog[] = {0x200AE, 0, 0, 0x235, 3, (1u << 16) | 0x18, 0x08};
    memcpy(m->code, prog, sizeof prog);
    int code = -1;
    EXPECT_EQ(TRNMrunmod(m, &code, nullptr), 0);
    // The exit code comes from the program itself, while the status of the run is 0 because an
    // exit counts as a normal end.
    EXPECT_EQ(code, 3);
    vlsetinterp(stub_interp());
}

} // namespace
