/*
 * Tests of binding models to modules: built-in 0 (per-model contexts, the
 * pairs the interpreter calls through, messages 57/64/65, the control
 * parameters of the run's text with their value conversions and warning
 * 67), calls of one module function (directly and from the public API),
 * the per-model context slot, reading control parameters on a run's stack,
 * finding function codes, and the drivers a module publishes (base-driver
 * fill-in, rejections).
 */
#include <gtest/gtest.h>
#include <math.h>

#include <string>

#include "bindfixture.h"
#include "vlbind.h"
#include "vlopcodes.h"
#include "vlstream.h"

#ifdef VORLA_HAVE_BIMWRITER
#include <unistd.h>

#include "bimwriter.h"
#include "vlintrospect.h"
#include "vlloader.h"
#endif

using namespace bindtest;
using modeltest::capture_stderr;

namespace {

/* Runs built-in 0 for the module on the given codes; the pairs land in
 * pairs. Returns its status; the stack must be back where it was. */
int bind(TRNMmodel *m, const char *name, std::initializer_list<int32_t> codes, void **pairs)
{
    // A call may list at most 16 codes. The table is shared by all calls and refilled from its
    // start, so the codes of an earlier call are gone once the next one begins.
    static int32_t table[16];
    int n = 0;
    for (int32_t c : codes)
        table[n++] = c;
    TmpCtx ctx(m);
    // The top points at the last used cell, so each push increments first. The pushes below go
    // count, pairs, module name, code table, which leaves the table on top; the compiled model in
    // write_model pushes in the same order.
    vlcell *base = ctx->top;
    (++ctx->top)->i = n;
    (++ctx->top)->p = pairs;
    (++ctx->top)->s = name;
    (++ctx->top)->p = table;
    int st = vlbindfcts(ctx.get());
    EXPECT_EQ(ctx->top, base) << "the four cells are popped";
    return st;
}

/* The record binding slot i (8 bytes each) of a table names, or null. */
const vlbinding *bound(const void *pairs, int i)
{
    // The index is scaled in bytes, not in pointers: slot 1 starts at byte 8 whatever the size of
    // a pointer.
    return vlbindingof((const char *)pairs + 8 * i);
}

// Builds one list node as the binding finds it in dsopars, with name and value interned in the
// model's dictionary. Tests that use it skip parserunpars, so they control the exact text and the
// order of the list; they link the nodes through next themselves.
vlrunpar *setting(TRNMmodel *m, const char *name, const char *value)
{
    vlrunpar *p = (vlrunpar *)vlallocmem(&m->own, sizeof(vlrunpar), 1);
    p->name = vlfindword(&m->dict, name, 1)->name;
    p->value = vlfindword(&m->dict, value, 1)->name;
    return p;
}

class Binding : public BindTest {};

// Compiled code reaches the binding by its number, through VLOP_BUILTIN with 0, so this entry has
// to be that very function and not merely some non-null one.
TEST_F(Binding, BuiltinZeroIsTheBinding)
{
    EXPECT_EQ(vlbuiltins[0], &vlbindfcts);
}

TEST_F(Binding, BindsPairsWithThePerModelContext)
{
    TRNMmodel *m = model_with({"tbind", "tbplain"});
    // All zero means that no slot names a record yet, which is the state bound() reports as null.
    void *pairs[4] = {};
    ASSERT_EQ(bind(m, "tbind", {1001, 1004}, pairs), 0);
    EXPECT_EQ(seen().resets, 1);
    EXPECT_EQ(seen().lastver, TRNM_MKVER(2, 1, 0)) << "reset gets the required version";
    // Contexts are kept per model, in an array indexed by the number of the module.
    void *libctx = m->dsoctx[tb->number];
    ASSERT_NE(libctx, nullptr);
    for (int i = 0; i < 2; i++) {
        ASSERT_NE(bound(pairs, i), nullptr) << i;
        EXPECT_EQ(bound(pairs, i)->fct, (TRNMfctptr)tb_add);
        EXPECT_EQ(bound(pairs, i)->libctx, libctx);
        // Slot i covers the 32-bit words 2*i and 2*i+1, so this looks at words 1 and 3. The first
        // word of each is what names the record.
        EXPECT_EQ(((uint32_t *)pairs)[2 * i + 1], 0u) << "the slot's second word";
    }

    /* A second binding of the run reuses the context, and the record a
     * slot names already. */
    const vlbinding *first = bound(pairs, 0);
    // The pairs are passed again unchanged, so slot 0 still names its record and must keep it. The
    // zeroed array after this needs a record of its own but shares the context, hence the reset
    // count stays at 1.
    ASSERT_EQ(bind(m, "tbind", {1001}, pairs), 0);
    EXPECT_EQ(bound(pairs, 0), first);
    void *again[2] = {};
    ASSERT_EQ(bind(m, "tbind", {1001}, again), 0);
    EXPECT_EQ(seen().resets, 1);
    ASSERT_NE(bound(again, 0), nullptr);
    EXPECT_EQ(bound(again, 0)->libctx, libctx);

    /* A module without reset service binds with a null context; a slot
     * that named nothing gets a record. */
    void *plainpairs[2] = {(void *)1, (void *)1};
    // The slots start as 1, a value that is not zero and names no record. The binding must
    // recognise that and replace it instead of following it as a record.
    ASSERT_EQ(bind(m, "tbplain", {1001}, plainpairs), 0);
    ASSERT_NE(bound(plainpairs, 0), nullptr);
    EXPECT_EQ(bound(plainpairs, 0)->fct, (TRNMfctptr)tb_add);
    EXPECT_EQ(bound(plainpairs, 0)->libctx, nullptr);

    /* The model's reset frees the context through the same service. */
    TRNMresetmod(m);
    // One free matches the one reset above, although three bindings used the context.
    EXPECT_EQ(seen().frees, 1);
    EXPECT_EQ(m->dsoctx[tb->number], nullptr);
}

// A missing code does not end the loop over the codes. Code 1002 is absent from the table and 1003
// is listed with a null function; one call reports both, binds 1001 all the same, and only then
// fails with 11.
TEST_F(Binding, MissingCodesAreAllReported)
{
    TRNMmodel *m = model_with({"tbind"});
    void *pairs[6] = {};
    int st = 0;
    std::string out = capture_stderr([&] { st = bind(m, "tbind", {1001, 1002, 1003}, pairs); });
    EXPECT_EQ(st, 11);
    ASSERT_NE(bound(pairs, 0), nullptr);
    EXPECT_EQ(bound(pairs, 0)->fct, (TRNMfctptr)tb_add) << "found codes are still bound";
    EXPECT_NE(out.find("Function code 1002 not found in module `tbind'"), std::string::npos) << out;
    EXPECT_NE(out.find("Function code 1003 not found in module `tbind'"), std::string::npos)
        << "a null function counts as absent: " << out;
}

// The name is looked up among the modules the model requires, not among all that are loaded. Both
// kinds of failure therefore give the same message and the same status 11.
TEST_F(Binding, UnknownOrUnrequiredModuleStops)
{
    TRNMmodel *m = model_with({"tbplain"});
    void *pairs[2] = {};
    int st = 0;
    std::string out = capture_stderr([&] { st = bind(m, "nosuch", {1001}, pairs); });
    EXPECT_EQ(st, 11);
    EXPECT_NE(out.find("Module `nosuch' not found"), std::string::npos) << out;
    /* tbind is loaded, but this model does not require it. */
    out = capture_stderr([&] { st = bind(m, "tbind", {1001}, pairs); });
    EXPECT_EQ(st, 11);
    EXPECT_NE(out.find("Module `tbind' not found"), std::string::npos) << out;
    // The lookup comes before the reset service, so a refused name must leave no context behind.
    EXPECT_EQ(seen().resets, 0);
}

TEST_F(Binding, FailingResetStops)
{
    TRNMmodel *m = model_with({"tbind"});
    seen().failreset = true;
    void *pairs[2] = {};
    int st = 0;
    std::string out = capture_stderr([&] { st = bind(m, "tbind", {1001}, pairs); });
    EXPECT_EQ(st, 11);
    EXPECT_NE(out.find("Error when resetting module `tbind'"), std::string::npos) << out;
    // The reset runs before any slot is filled: code 1001 exists in the table, yet its slot still
    // names nothing.
    EXPECT_EQ(bound(pairs, 0), nullptr);
}

TEST_F(Binding, RunParametersReachTheModule)
{
    TRNMmodel *m = model_with({"tbind"});
    // The upper-case TOL must arrive at the parameter tol, and the quotes around the label must
    // not become part of its value.
    parserunpars(m, "tbind.depth=42, tbind.TOL=+INF, tbind.label='hi there', tbind.ro=3, "
                    "tbind.nosuch=1, tbind.wo=5");
    ASSERT_NE(m->dsopars[tb->number], nullptr);
    void *pairs[2] = {};
    int st = 0;
    std::string out = capture_stderr([&] { st = bind(m, "tbind", {1001}, pairs); });
    // The two warnings do not turn into an error; the binding goes on and succeeds.
    EXPECT_EQ(st, 0);
    EXPECT_EQ(seen().depth, 42);
    EXPECT_TRUE(isinf(seen().tol) && seen().tol > 0) << seen().tol;
    EXPECT_STREQ(seen().label, "hi there");
    EXPECT_EQ(seen().lastwhy, TRNM_PARAM_SET);
    EXPECT_EQ(seen().lastlibctx, m->dsoctx[tb->number]);
    // Six settings give four calls: ro and nosuch are turned down before the setter is asked, so
    // they only produce the warnings checked below.
    EXPECT_EQ(seen().setcalls, 4) << "depth, tol, label and the write-only wo";
    EXPECT_NE(out.find("Control parameter `tbind.ro' unknown (setting ignored)"),
              std::string::npos)
        << "read-only: " << out;
    EXPECT_NE(out.find("Control parameter `tbind.nosuch' unknown"), std::string::npos) << out;
    EXPECT_EQ(m->dsopars[tb->number], nullptr) << "the settings are consumed";
}

TEST_F(Binding, SettingTextsConvertAsUsersWriteThem)
{
    // Numbers are read as a prefix after leading blanks: "-.25x" gives -0.25 and " -12xyz" gives
    // -12. A text with no number at its start gives 0, and an integer too large saturates, so
    // 99999999999 becomes 2147483647.
    struct Case {
        const char *par, *text;
        double want; /* NAN: expect a NaN */
    } cases[] = {
        {"tol", "  -inf", -INFINITY}, {"tol", "Infinity", INFINITY}, {"tol", "NaN", NAN},
        {"tol", "-nan", NAN},         {"tol", "1e3", 1000},          {"tol", ".5", 0.5},
        {"tol", "-.25x", -0.25},      {"tol", "abc", 0},             {"tol", "-", 0},
        {"depth", " -12xyz", -12},    {"depth", "+7", 7},            {"depth", "abc", 0},
        {"depth", "99999999999", 2147483647.0},
    };
    TRNMmodel *m = model_with({"tbind"});
    for (const Case &c : cases) {
        // Both fields get 123, which no case expects. A case that wants 0 can then pass only if
        // the setter really ran.
        seen().tol = 123;
        seen().depth = 123;
        // A binding consumes the settings it applies, so each case hangs a new one on the same
        // model.
        m->dsopars[tb->number] = setting(m, c.par, c.text);
        void *pairs[2] = {};
        ASSERT_EQ(bind(m, "tbind", {1001}, pairs), 0) << c.text;
        // An int fits a double exactly, so one comparison serves both parameters.
        double got = strcmp(c.par, "tol") == 0 ? seen().tol : seen().depth;
        // A NaN is unequal to itself, so EXPECT_EQ would fail even on the right result.
        if (isnan(c.want))
            EXPECT_TRUE(isnan(got)) << c.text << " gave " << got;
        else
            EXPECT_EQ(got, c.want) << c.text;
    }
}

// Settings are applied in list order and each is unlinked once it has succeeded. With a, b, c in
// the list and b failing, a is gone, b heads the list and c is never tried.
TEST_F(Binding, FailingSetterStopsAndKeepsTheRest)
{
    TRNMmodel *m = model_with({"tbind"});
    vlrunpar *a = setting(m, "depth", "1"), *b = setting(m, "bad", "2"),
             *c = setting(m, "depth", "3");
    a->next = b;
    b->next = c;
    m->dsopars[tb->number] = a;
    void *pairs[2] = {};
    EXPECT_EQ(bind(m, "tbind", {1001}, pairs), 11);
    // Still 1, not 3: the second depth setting comes after the failing one.
    EXPECT_EQ(seen().depth, 1);
    EXPECT_EQ(m->dsopars[tb->number], b) << "the failing setting and those after it stay";
}

TEST_F(Binding, ModuleWithoutSetterWarnsAndKeepsSettings)
{
    TRNMmodel *m = model_with({"tbplain"});
    vlrunpar *a = setting(m, "x", "1"), *b = setting(m, "y", "2");
    a->next = b;
    m->dsopars[plain->number] = a;
    void *pairs[2] = {};
    // Starts at 1 so that the 0 expected below can only come from the binding.
    int st = 1;
    std::string out = capture_stderr([&] { st = bind(m, "tbplain", {1001}, pairs); });
    EXPECT_EQ(st, 0);
    EXPECT_NE(out.find("`tbplain.x'"), std::string::npos) << out;
    EXPECT_NE(out.find("`tbplain.y'"), std::string::npos) << out;
    // Unlike the unknown names of a module that has a setter, which are dropped after the warning,
    // the settings here remain on the model with their head unchanged.
    EXPECT_EQ(m->dsopars[plain->number], a);
}

/* ---- One function ----------------------------------------------------------------- */

TEST_F(Binding, CallFunctionNeedsAnActiveModule)
{
    TRNMmodel *m = model_with({"tbind"});
    TmpCtx ctx(m);
    vlcell *base = ctx->top;
    (++ctx->top)->i = 2;
    (++ctx->top)->i = 3;
    /* Not bound yet: the reset service exists but no context. */
    EXPECT_EQ(vlcallfct(ctx.get(), tb, 1001), 9);
    // Calls the reset service by hand and stores its result, which makes the module active for
    // this model without a run of built-in 0.
    m->dsoctx[tb->number] = tb_reset(nullptr, nullptr, 0);
    // The failing calls must leave the two arguments on the stack, since the successful call
    // further down still uses the 2 and 3 pushed at the start.
    EXPECT_EQ(vlcallfct(ctx.get(), tb, 1002), 9) << "absent code";
    EXPECT_EQ(vlcallfct(ctx.get(), tb, 1003), 9) << "null function";
    EXPECT_EQ(vlcallfct(nullptr, tb, 1001), 9);
    ASSERT_EQ(vlcallfct(ctx.get(), tb, 1001), 0);
    // Two arguments are popped and one result is pushed, so the top ends one cell above where it
    // began.
    EXPECT_EQ(ctx->top, base + 1);
    // The 3 was pushed last and is the first argument: 10 * 3 + 2 = 32. The context adds 77000,
    // which shows that the model's own context was passed along.
    EXPECT_EQ(ctx->top->i, 77000 + 32) << "first argument on top, the model's context";
}

TEST_F(Binding, PublicApiCallsReachModuleFunctions)
{
    TRNMmodel *m = model_with({"tbplain"});
    void *sel[2] = {};
    m->pbselection = sel;
    vlcell out = {};
    ASSERT_EQ(callsc_pp(m, plain, 1001, &out, "ii", 4, 5), 0);
    // 10 * 4 + 5 = 45, with no 77000 added because this module has no reset service and so no
    // context.
    EXPECT_EQ(out.i, 45);
    // The model must not stay marked as running once the call from outside has returned.
    EXPECT_EQ(m->running, nullptr);
}

TEST_F(Binding, ContextSlotAndModuleTable)
{
    TRNMmodel *m = model_with({"tbind", "tbplain"});
    TmpCtx ctx(m);
    // Pointing at itself makes the variable non-null and different from any module table, so both
    // the table and the null expected later must have been written by the call.
    void *table = &table;
    // What comes back is the address of the slot, not the context in it. Nothing has bound the
    // module here, so the slot can be had while it is still empty.
    EXPECT_EQ(vlgetdsoctx(ctx.get(), tb, &table), &m->dsoctx[tb->number]);
    EXPECT_EQ(table, (void *)tb_table());
    table = &table;
    EXPECT_EQ(vlgetdsoctx(ctx.get(), plain, &table), nullptr) << "no reset service";
    EXPECT_EQ(table, nullptr);
    // Without a running context there is no model to take a slot from; the table argument may be
    // null too.
    EXPECT_EQ(vlgetdsoctx(nullptr, tb, nullptr), nullptr);
}

/* ---- Control parameters on a run's stack ------------------------------------------------ */

TEST_F(Binding, ReadingParametersLeavesTheStack)
{
    TRNMmodel *m = model_with({"tbind"});
    // A module with a reset service gives no parameter values before it has a context, as
    // InactiveModuleHasNoParameterValue checks, so one is installed first.
    m->dsoctx[tb->number] = tb_reset(nullptr, nullptr, 0);
    seen().depth = 17;
    TmpCtx ctx(m);
    vlcell *base = ctx->top;
    int type = 0;
    vlcell v = {};
    ASSERT_EQ(vlgetdsoparam(ctx.get(), tb, "depth", &type, &v), 0);
    EXPECT_EQ(v.i, 17);
    // The type tells which member of the cell to read: the integer depth gives 0x3001 and is read
    // from i, the real zerotol further down gives 0x3002 and is read from r.
    EXPECT_EQ(type, 0x3001);
    EXPECT_EQ(seen().lastwhy, TRNM_PARAM_READ);
    EXPECT_EQ(vlgetdsoparam(ctx.get(), tb, "wo", &type, &v), 1) << "write-only";
    EXPECT_EQ(vlgetdsoparam(ctx.get(), tb, "nosuch", &type, &v), 1);
    EXPECT_EQ(vlgetdsoparam(ctx.get(), tb, "broken", &type, &v), 1) << "getter fails";
    // Holds after the one successful read and the three failed ones together, so the error paths
    // too must give back what they pushed.
    EXPECT_EQ(ctx->top, base);
    EXPECT_EQ(vlgetdsoparam(ctx.get(), plain, "x", &type, &v), 1) << "no parameter service";

    /* The runtime's own parameters. */
    ASSERT_EQ(vlgetdsoparam(ctx.get(), nullptr, "zerotol", &type, &v), 0);
    EXPECT_EQ(v.r, 1e-13);
    EXPECT_EQ(type, 0x3002);
    EXPECT_EQ(vlgetdsoparam(ctx.get(), nullptr, "nosuch", &type, &v), 1);

    /* No room for one cell. */
    ctx->top = ctx->limit;
    // A full stack has its own status, 4, distinct from the 1 of a parameter that cannot be read,
    // and the top must not move past the limit.
    EXPECT_EQ(vlgetdsoparam(ctx.get(), tb, "depth", &type, &v), 4);
    EXPECT_EQ(ctx->top, ctx->limit);
    ctx->top = base;
}

TEST_F(Binding, InactiveModuleHasNoParameterValue)
{
    TRNMmodel *m = model_with({"tbind"});
    TmpCtx ctx(m);
    vlcell v = {};
    EXPECT_EQ(vlgetdsoparam(ctx.get(), tb, "depth", nullptr, &v), 1)
        << "reset service but no context yet";
}

TEST_F(Binding, FunctionCodesByNameAndSignature)
{
    // Name, signature and type must all match, and 0 means no match. A null signature equals an
    // empty one. tbnull gives 1003 although its function is null: the search reports the code, and
    // only binding or calling it fails.
    struct Case {
        const char *name, *sig;
        int type, code;
    } cases[] = {
        {"tbadd", "ii", TRNM_TYP_INT, 1001},
        {"tbadd", "i", TRNM_TYP_INT, 0},
        {"tbadd", "ii", TRNM_TYP_REAL, 0},
        {"tbadd", "ii", TRNM_TYP_INT | 0x1000, 1001}, /* low 12 bits only */
        {"tbnosig", nullptr, TRNM_TYP_NOT, 1004},
        {"tbnosig", "", TRNM_TYP_NOT, 1004},
        {"tbnull", nullptr, TRNM_TYP_INT, 1003},
        {"@+", "tbobj:|tbobj||tbobj|", TRNM_TYP_EXTN, 0},
        {"", nullptr, TRNM_TYP_NOT, 0},
        {"1tbadd", "ii", TRNM_TYP_INT, 0},
        {nullptr, "ii", TRNM_TYP_INT, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vlfindfctcode(tb, c.name, c.sig, c.type), c.code)
            << (c.name ? c.name : "(null)") << " " << (c.sig ? c.sig : "(null)");
    EXPECT_EQ(vlfindfctcode(nullptr, "tbadd", "ii", TRNM_TYP_INT), 0);
}

// The slots are compared by address, so a module calling through the table gets the same functions
// that the tests above call directly.
TEST_F(Binding, NativeInterfaceSlots)
{
    const TRNMnitable *ni = vlgetnifct();
    EXPECT_EQ(ni->vlcallfct, &vlcallfct);
    EXPECT_EQ(ni->vlgetdsoctx, &vlgetdsoctx);
    EXPECT_EQ(ni->vlgetdsoparam, &vlgetdsoparam);
    EXPECT_EQ(ni->vlfindfctcode, &vlfindfctcode);
}

/* ---- Drivers a module publishes ---------------------------------------------------------- */

TEST_F(Binding, PublishedDriversAndRejections)
{
    // Nothing in this test registers the module, so the rejections must already be in regout, the
    // text kept by the fixture.
    EXPECT_NE(regout.find("Driver `tbind.ab' rejected (name not valid)"), std::string::npos)
        << regout;
    EXPECT_NE(regout.find("Driver `tbind.tb.x' rejected (name not valid)"), std::string::npos)
        << regout;
    EXPECT_NE(regout.find("Driver `tbind.tbonly' rejected (missing functions)"),
              std::string::npos)
        << regout;

    // A driver that is found counts as in use until vlreleasedrv, so each successful lookup here
    // is paired with a release. The name may be qualified by its module, as here, or bare, as with
    // tbmem below.
    vldrvent *good = vlfinddrv(nullptr, "tbind.tbgood");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->owner, tb);
    EXPECT_STREQ(good->syntax, "tbsyntax");
    vlreleasedrv(good);

    /* Base driver: the null entries come from the built-in mem driver. */
    vldrvent *mem = vlfinddrv(nullptr, "mem");
    vldrvent *based = vlfinddrv(nullptr, "tbmem");
    ASSERT_NE(mem, nullptr);
    ASSERT_NE(based, nullptr);
    EXPECT_EQ(based->owner, tb);
    // The open and write functions are shared with mem, yet the driver belongs to the module, not
    // to the owner of mem.
    EXPECT_EQ((void *)based->open, (void *)mem->open);
    EXPECT_EQ((void *)based->write, (void *)mem->write);
    EXPECT_EQ(based->read, nullptr) << "only the listed codes are filled";
    vlreleasedrv(based);
    vlreleasedrv(mem);
    EXPECT_EQ(vlfinddrv(nullptr, "tbind.ab"), nullptr);
    // The count is taken before a lookup that finds the module but not the driver. A failed lookup
    // must not leave a use behind on the owner.
    int users = tb->users;
    EXPECT_EQ(vlfinddrv(nullptr, "tbind.mem"), nullptr) << "tbind publishes no mem driver";
    EXPECT_EQ(tb->users, users);
    good = vlfinddrv(nullptr, "tbgood");
    EXPECT_EQ(tb->users, users + 1) << "a use of the owner while the driver is held";
    vlreleasedrv(good);
    EXPECT_EQ(tb->users, users);
}

#ifdef VORLA_HAVE_BIMWRITER
/* ---- Compiled models on the real interpreter ---------------------------------------------- */

/* A model requiring tbind 2.1.0 whose main procedure binds the codes,
 * calls the first bound function with (3, 2) through opcode 28 and stores
 * the result in the global res. */
std::string write_model(const std::string &dir, std::initializer_list<int32_t> codes)
{
    bimwriter *w = bimw_create(0, BIM_MKVERSION(1, 0, 0), "binder", "", "");
    const char *names[] = {"tbind"};
    uint32_t versions[] = {TRNM_MKVER(2, 1, 0)};
    bimw_requirements(w, names, versions, 1);
    // Room for at most 8 codes.
    uint32_t table[8];
    int n = 0;
    for (int32_t c : codes)
        table[n++] = (uint32_t)c;
    uint32_t coderef = bimw_datawords(w, table, n);
    // Eight bytes for each code, the slot size that bound() steps by. The binding fills this area
    // at run time.
    uint32_t pairs = bimw_global(w, 8 * n, 4);
    uint32_t res = bimw_global(w, 4, 4);
    uint32_t modname = bimw_text(w, "tbind");
    int lmain = bimw_newlabel(w);
    bimw_place(w, lmain);
    const uint32_t header[2] = {0, 0};
    bimw_opinline(w, 2, header, 8);
    // The four cells of built-in 0 in the order bind() pushes them: count, pairs, module name,
    // codes.
    bimw_opimm(w, VLOP_PUSHI, n);
    bimw_opref(w, VLOP_PUSHR, pairs);
    bimw_opref(w, VLOP_PUSHR, modname);
    bimw_opref(w, VLOP_PUSHR, coderef);
    bimw_op(w, VLOP_BUILTIN); /* built-in 0 */
    bimw_opimm(w, VLOP_PUSHI, 2);
    bimw_opimm(w, VLOP_PUSHI, 3); /* the first argument goes on top */
    // The operand is the address of the pairs, which is also that of slot 0, so the first code of
    // the list is the one called. It must come after the built-in, which fills the slot.
    bimw_opref(w, VLOP_MODFCT, pairs);
    bimw_opref(w, VLOP_POPGI, res);
    bimw_op(w, VLOP_RET);
    // Publishing the symbol lets the tests look the result up by name with TRNMfindident.
    bimw_symref(w, "res", BIMK_SCALAR | BIMT_INTEGER, res);
    bimw_symsubr(w, "!zoumai", BIMK_SUBR, bimw_labelref(w, lmain), 0, 0);
    std::string path = dir + "/binder.bim";
    bimwopts o = {};
    // The error text is fetched from the writer, so this check has to stay before bimw_destroy.
    EXPECT_EQ(bimw_writefile(w, &o, path.c_str()), 0) << bimw_error(w);
    bimw_destroy(w);
    return path;
}

// Writes a model file into a temporary directory of its own, loads it and runs it on the real
// interpreter, so that the binding is reached through opcodes instead of by the direct calls of
// bind().
class CompiledBinding : public BindTest {
  protected:
    void SetUp() override
    {
        BindTest::SetUp();
        // Comes after the base SetUp so that the interpreter chosen here is the one in force.
        vlsetinterp(vlinterp_default()); /* the real interpreter */
        // An array, not a pointer to a literal, because mkdtemp writes the final name over the X
        // characters.
        char tmpl[] = "/tmp/binding_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        BindTest::TearDown();
        // The file has to go first, as rmdir removes only an empty directory.
        unlink((dir + "/binder.bim").c_str());
        rmdir(dir.c_str());
    }
    TRNMmodel *load(std::initializer_list<int32_t> codes)
    {
        std::string path = write_model(dir, codes);
        TRNMmodel *m = nullptr;
        // Messages are captured so that a failed load shows its reason in the test output.
        std::string out = capture_stderr([&] { m = TRNMloadmod(path.c_str(), nullptr); });
        EXPECT_NE(m, nullptr) << out;
        return m;
    }
    std::string dir;
};

TEST_F(CompiledBinding, RunBindsCallsAndSetsParameters)
{
    TRNMmodel *m = load({1001});
    ASSERT_NE(m, nullptr);
    int exitcode = -1;
    std::string out;
    int st = -1;
    out = capture_stderr([&] { st = TRNMrunmod(m, &exitcode, "tbind.depth=5,tbind.tol=-Inf"); });
    ASSERT_EQ(st, 0) << out;
    uint32_t v = 0;
    ASSERT_EQ(TRNMfindident(m, "res", &v), 0x1001);
    // The call goes (3, 2) through the first slot: 10 * 3 + 2 = 32, plus 77 * 1000 from the
    // context.
    EXPECT_EQ(v, 77032u) << "10 * 3 + 2 with the per-model context's 77";
    EXPECT_EQ(seen().resets, 1);
    EXPECT_EQ(seen().lastver, TRNM_MKVER(2, 1, 0));
    EXPECT_EQ(seen().depth, 5);
    EXPECT_TRUE(isinf(seen().tol) && seen().tol < 0);

    /* The next run resets the model: a fresh context, bound again. */
    out = capture_stderr([&] { st = TRNMrunmod(m, &exitcode, nullptr); });
    ASSERT_EQ(st, 0) << out;
    // The context of the first run is freed once and a second one made; the new one is still alive
    // here, so the frees stay one behind the resets.
    EXPECT_EQ(seen().frees, 1);
    EXPECT_EQ(seen().resets, 2);
}

TEST_F(CompiledBinding, MissingFunctionStopsTheRun)
{
    TRNMmodel *m = load({1001, 1002});
    ASSERT_NE(m, nullptr);
    int exitcode = -1, st = 0;
    std::string out = capture_stderr([&] { st = TRNMrunmod(m, &exitcode, nullptr); });
    // The status 11 of the binding becomes the status of the whole run, even though code 1001 was
    // found and bound.
    EXPECT_EQ(st, 11) << out;
    EXPECT_NE(out.find("Function code 1002 not found in module `tbind'"), std::string::npos)
        << out;
    // Starts at 1 so that the 0 below must have been read from the model, where nothing was stored
    // in res.
    uint32_t v = 1;
    TRNMfindident(m, "res", &v);
    EXPECT_EQ(v, 0u) << "the run stopped before the call";
}
#endif

} // namespace
