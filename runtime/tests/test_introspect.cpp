/*
 * Tests of module, type and attribute introspection and of the model
 * introspection and solution API: module properties and tables, the
 * model's type table, attribute descriptors (built, found, listed in name
 * order, evaluated on a run's stack and from the public API), versions,
 * identifiers with their values (globals, and locals of the running
 * subroutine's scopes), annotations, parameters, dependencies,
 * requirements, subroutines, control parameters as the model sees them
 * and the solution getters.
 */
#include <gtest/gtest.h>
#include <inttypes.h>
#include <math.h>

#include <string>
#include <vector>

#include "bindfixture.h"
#include "vlintrospect.h"
#include "vlloader.h"
#include "vlopcodes.h"

using namespace bindtest;
using modeltest::capture_stderr;

namespace {

// The TRNM functions tested here take a module or a model, while vl counterparts such as
// vlgettypeprop, vlfindtypecode and vlgetattr take the context of a running model, which a TmpCtx
// provides for as long as it lives.
class Introspect : public BindTest {};

/* ---- Modules ------------------------------------------------------------------------ */

TEST_F(Introspect, ModuleProperties)
{
    uintptr_t v = 0;
    struct Case {
        int prop;
        uintptr_t want;
    } cases[] = {
        {0, (uintptr_t)tb->name}, {15, (uintptr_t)tb->name}, {1, (uintptr_t)tb->number},
        {2, 2001000},             {8, 0},                     {9, (uintptr_t)tb_table()},
        {10, 0x1111},             {13, 3},                    {14, 0x2222},
        {6, 0} /* pinned, nobody else */,
    };
    for (const Case &c : cases) {
        // A value no case expects, so that a property wanted as 0 passes only if the call really
        // stored that 0.
        v = 12345;
        ASSERT_EQ(TRNMgetdsoprop(tb, c.prop, &v), 0) << c.prop;
        EXPECT_EQ(v, c.want) << c.prop;
    }
    EXPECT_EQ(TRNMgetdsoprop(tb, 3, &v), 1);
    EXPECT_EQ(TRNMgetdsoprop(nullptr, 0, &v), 1);
    ASSERT_EQ(TRNMgetdsoprop(plain, 9, &v), 0);
    EXPECT_EQ(v, 0u) << "no table for other modules";

    // The module lock is held just for the open and given back before the property is read again.
    vl_dblock();
    int req = 0;
    ASSERT_EQ(vlopendso(nullptr, "tbind", &req), tb);
    vl_dbunlock();
    TRNMgetdsoprop(tb, 6, &v);
    EXPECT_EQ(v, 1u) << "pinned with one further user";
    // A negative user count must come out as 0. The property is unsigned, so a raw -2 would read
    // as a huge number.
    tb->users = -2; /* as an unused module that has aged */
    tb->pinned = 0;
    TRNMgetdsoprop(tb, 6, &v);
    EXPECT_EQ(v, 0u);
}

TEST_F(Introspect, ModuleAnnotations)
{
    const char *t[8] = {};
    // Names and values alternate, so 8 strings are 4 pairs and the names stand at even positions.
    // The result counts strings, not pairs.
    EXPECT_EQ(TRNMgetdsoannotations(tb, nullptr, t, 8), 8);
    EXPECT_STREQ(t[0], "doc");
    EXPECT_STREQ(t[6], "tb.z");

    /* Size 5 behaves as 4: the first two selected pairs, sorted. */
    const char *s[6] = {};
    // The result counts all strings that match the prefix, even those that did not fit: 3 pairs
    // make 6, while 2 pairs are stored. A result above the size passed tells the caller that the
    // list was cut.
    EXPECT_EQ(TRNMgetdsoannotations(tb, "tb.", s, 5), 6);
    EXPECT_STREQ(s[0], "tb.a");
    EXPECT_STREQ(s[1], "first");
    EXPECT_STREQ(s[2], "tb.z");
    EXPECT_STREQ(s[3], "last");
    EXPECT_EQ(s[4], nullptr);

    const char *u[2] = {"x", "y"};
    EXPECT_EQ(TRNMgetdsoannotations(tb, "zz", u, 2), 0);
    EXPECT_STREQ(u[0], "x") << "nothing stored";
    // Two kinds of nothing to return: a prefix without a match leaves the array alone, whereas a
    // module without annotations gets both elements set to null, replacing the "x" and "y" still
    // there from the call before.
    EXPECT_EQ(TRNMgetdsoannotations(plain, nullptr, u, 2), 0);
    EXPECT_EQ(u[0], nullptr);
    EXPECT_EQ(u[1], nullptr);
}

TEST_F(Introspect, ModuleFunctionsAndDependencies)
{
    const char *name, *sig;
    int nbpar, type;
    // The index is a cursor: 0 starts the listing, each result is passed to the next call, and 0
    // comes back at the end. The result is one past the table position used, so 3 means that
    // positions 0 and 1 were passed over.
    int i = TRNMgetnextdsoproc(tb, 0, &name, &sig, &nbpar, &type);
    EXPECT_EQ(i, 3) << "the parameter pair is skipped";
    EXPECT_STREQ(name, "tbadd");
    EXPECT_STREQ(sig, "ii");
    EXPECT_EQ(nbpar, 2);
    EXPECT_EQ(type, TRNM_TYP_INT);
    // Starts at 1 because tbadd has already been fetched. The loop counts the rest, and the total
    // lacks the two skipped table entries.
    int count = 1;
    while ((i = TRNMgetnextdsoproc(tb, i, &name, &sig, &nbpar, &type)) != 0)
        count++;
    EXPECT_EQ(count, kNbFcts - 2);
    // A negative index starts from the beginning, as 0 does, and the signature and parameter count
    // may be left out by passing null.
    EXPECT_EQ(TRNMgetnextdsoproc(tb, -5, &name, nullptr, nullptr, &type), 3);
    TRNMgetnextdsoproc(tb, 8, &name, nullptr, nullptr, &type);
    EXPECT_STREQ(name, "gethidden");
    EXPECT_EQ(type, TRNM_TYP_INT) << "low 12 bits";

    std::vector<std::string> deps;
    // Here the cursor is a pointer: null starts the listing and null ends it. The call that ends
    // it also sets the name to null, which is checked after the loop.
    void *c = TRNMgetnextdsodep(tb, nullptr, &name);
    for (; c; c = TRNMgetnextdsodep(tb, c, &name))
        deps.push_back(name);
    EXPECT_EQ(deps, (std::vector<std::string>{"tbplain", "other"}));
    EXPECT_EQ(name, nullptr);
    // Set again to something not null, so that the check below shows that the call itself clears
    // the name when there is no dependency at all.
    name = "x";
    EXPECT_EQ(TRNMgetnextdsodep(plain, nullptr, &name), nullptr);
    EXPECT_EQ(name, nullptr);
}

TEST_F(Introspect, ModuleConstantsTypesAndParameters)
{
    const char *name;
    int type;
    unsigned char cell[8];
    // The filler shows how many bytes the call writes, since bytes it leaves alone stay 0xEE. This
    // is what proves that a boolean takes one byte and not a whole word.
    memset(cell, 0xEE, sizeof cell);
    ASSERT_EQ(TRNMgetnextdsoconst(tb, 1, &name, &type, cell), 2);
    double pi;
    memcpy(&pi, cell, 8);
    EXPECT_EQ(pi, 3.25);
    memset(cell, 0xEE, sizeof cell);
    ASSERT_EQ(TRNMgetnextdsoconst(tb, 3, &name, &type, cell), 4);
    EXPECT_STREQ(name, "TB_YES");
    EXPECT_EQ(cell[0], 1);
    EXPECT_EQ(cell[1], 0xEE) << "a boolean is one byte";
    ASSERT_EQ(TRNMgetnextdsoconst(tb, 2, &name, &type, cell), 3);
    EXPECT_STREQ(*(const char **)cell, "tb");
    EXPECT_EQ(TRNMgetnextdsoconst(tb, 4, &name, &type, cell), 0);
    // Unlike the subroutine listing, where -5 works as 0, a negative index here ends the listing
    // at once.
    EXPECT_EQ(TRNMgetnextdsoconst(tb, -1, &name, &type, cell), 0);

    struct Case {
        int index;
        const char *name;
        int props;
    } types[] = {{0, "tbobj", 0x47F}, {1, "tbprob", 0x2C4}, {2, "tbplain", 0x101}};
    for (const Case &t : types) {
        int props = 0;
        EXPECT_EQ(TRNMgetnextdsotype(tb, t.index, &name, &props), t.index + 1);
        EXPECT_STREQ(name, t.name);
        EXPECT_EQ(props, t.props) << t.name;
    }
    EXPECT_EQ(TRNMgetnextdsotype(tb, 3, &name, nullptr), 0);

    const char *desc;
    int n = 0;
    // The loop condition both advances the cursor and tests it, and n counts the entries. A null
    // module lists the control parameters of the core.
    for (int i = 0; (i = TRNMgetnextdsoparam(nullptr, i, &name, &desc, &type)) != 0; n++)
        if (n == 0) {
            EXPECT_STREQ(name, "zerotol");
        }
    EXPECT_EQ(n, 17);
    n = 0;
    for (int i = 0; (i = TRNMgetnextdsoparam(tb, i, &name, &desc, &type)) != 0; n++)
        if (n == 1) {
            EXPECT_STREQ(name, "tol");
            EXPECT_STREQ(desc, "tolerance");
            EXPECT_EQ(type, 0x3002);
        }
    EXPECT_EQ(n, 7);
    EXPECT_EQ(TRNMgetnextdsoparam(plain, 0, &name, &desc, &type), 0);
}

/* ---- Types of a model ----------------------------------------------------------------- */

/* A model with the types tbobj (10), tbprob (11, problem rank 0) and a
 * record type of its own named myrec (12). */
TRNMmodel *typed_model()
{
    TRNMmodel *m = model_with({"tbind"}, 3);
    vldso *tb = TRNMfinddso("tbind");
    // Entry i of the model's type table has type code 10 + i. The last argument counts the
    // module's types from 1, so 1 is tbobj and 2 is tbprob, which the module's own listing has at
    // 0 and 1.
    bind_type(m, 0, tb, 1);
    bind_type(m, 1, tb, 2);
    // The problem rank that property 3 returns for code 11. The entry of tbobj has none set here
    // and is expected to answer -1.
    vltypeentries(m)[1].pbentry = 0;
    vltypeentry *rec = &vltypeentries(m)[2];
    // The type word and count come back as properties 2 and 3 of code 12.
    rec->typeword = 0xA000;
    rec->count = 2;
    rec->bound = VLTE_MODEL;
    // A record type has no module to take its name from. Its name comes from an identifier in the
    // model's entry list whose type is 0x8000 with the type code in the low bits, here 0x8000 |
    // 12.
    m->entries = (htentry **)vlallocmem(&m->own, 2 * sizeof(htentry *), 1);
    htentry *e = vlfindword(&m->dict, "myrec", 0);
    e->type = 0x8000 | 12;
    e->value = 0xA000;
    m->entries[0] = e;
    m->nbentries = 1;
    // Comes after every word and allocation that belongs to the loaded model, here as in
    // Idents::SetUp. Additions to the model should stay above it.
    setloadmark(m);
    return m;
}

TEST_F(Introspect, TypeProperties)
{
    TRNMmodel *m = typed_model();
    uintptr_t v = 0;
    // Three outcomes are told apart: 0 with a value stored, 1 for a built-in type or a property
    // the type does not have, and -1 for a code past the end of the type table.
    EXPECT_EQ(TRNMgettypeprop(m, 2, 0, &v), 1) << "built-in type";
    EXPECT_EQ(TRNMgettypeprop(m, 13, 0, &v), -1) << "beyond the model's types";
    // Module types answer property 1 but not 2, and the record type the other way round. The last
    // case shows that bits above the type code are ignored: 10 | 0x3000 gives the same answer as
    // 10.
    struct Case {
        int code, prop, result;
        uintptr_t want;
    } cases[] = {
        {10, 1, 0, 0x47F}, {10, 3, 0, (uintptr_t)-1}, {10, 2, 1, 0},  {11, 3, 0, 0},
        {12, 2, 0, 0xA000}, {12, 3, 0, 2},            {12, 1, 1, 0},  {10 | 0x3000, 1, 0, 0x47F},
    };
    for (const Case &c : cases) {
        v = 0;
        EXPECT_EQ(TRNMgettypeprop(m, c.code, c.prop, &v), c.result) << c.code << "/" << c.prop;
        if (c.result == 0) {
            EXPECT_EQ(v, c.want) << c.code << "/" << c.prop;
        }
    }
    const char *name = nullptr;
    ASSERT_EQ(TRNMgettypeprop(m, 10, 0, &name), 0);
    EXPECT_STREQ(name, "tbobj");
    ASSERT_EQ(TRNMgettypeprop(m, 12, 0, &name), 0);
    EXPECT_STREQ(name, "myrec");

    EXPECT_EQ(TRNMfindtypecode(m, "tbprob"), 11);
    EXPECT_EQ(TRNMfindtypecode(m, "myrec"), 12);
    // tbplain is a type of the module, but no entry of this model is bound to it. The search
    // covers the model's type table and not all that its modules offer.
    EXPECT_EQ(TRNMfindtypecode(m, "tbplain"), -1) << "not one of the model's types";
    EXPECT_EQ(TRNMfindtypecode(nullptr, "tbobj"), -1);

    TmpCtx ctx(m);
    EXPECT_EQ(vlgettypeprop(ctx.get(), 10, 1, &v), 0);
    EXPECT_EQ(v, 0x47Fu);
    EXPECT_EQ(vlfindtypecode(ctx.get(), "tbobj"), 10);
}

TEST_F(Introspect, TypeValuesAsText)
{
    TRNMmodel *m = typed_model();
    int obj = 5;
    char buf[64];
    /* tbobj may print without a run context. */
    int n = TRNMdsotyptostr(m, 10, &obj, buf, sizeof buf);
    EXPECT_STREQ(buf, "obj 5 ctx 0 lib 0 idx 0");
    EXPECT_EQ(n, (int)strlen(buf));
    /* tbprob needs one, and the record type has no to-text operation. */
    char want[64];
    // Without a usable to-text operation the text is the address of the object in hexadecimal. The
    // # flag adds the leading 0x that the call is expected to write as well.
    snprintf(want, sizeof want, "%#" PRIxPTR, (uintptr_t)&obj);
    // Three ways to the same fallback: a module type that needs a context while none exists, a
    // record type, and a built-in type code.
    for (int code : {11, 12, 2}) {
        n = TRNMdsotyptostr(m, code, &obj, buf, sizeof buf);
        EXPECT_STREQ(buf, want) << code;
        EXPECT_EQ(n, (int)strlen(want));
        EXPECT_EQ(strncmp(buf, "0x", 2), 0);
    }
    // With room for 4 bytes the text is cut to 3 characters and the terminator. The result is then
    // -1 and not the length, so it cannot be used as an offset without a test.
    EXPECT_EQ(TRNMdsotyptostr(m, 12, &obj, buf, 4), -1) << "cut";
    EXPECT_EQ(strlen(buf), 3u);
    /* While running, the context goes to the operation too. */
    TmpCtx ctx(m);
    TRNMdsotyptostr(m, 11, &obj, buf, sizeof buf);
    EXPECT_STREQ(buf, "obj 5 ctx 1 lib 0 idx 1");
}

/* ---- Attributes -------------------------------------------------------------------------- */

TEST_F(Introspect, AttributeDescriptorsAreFound)
{
    TRNMmodel *m = typed_model();
    // Codes 84 to 89 are the core built-ins that the solution getters run as well, for example 84
    // for both sol of type 5 and TRNMgetvsol. Codes from 1010 belong to the module, and only those
    // have an owner. Names are looked up per type, so size exists for type 10 and not for type 5.
    struct Case {
        int code;
        const char *name;
        int fcode; /* 0: no descriptor */
        bool module;
        int rtype;
    } cases[] = {
        {5, "sol", 84, false, 2},      {6, "sol", 89, false, 2},     {5, "rcost", 85, false, 2},
        {6, "type", 62, false, 1},     {6, "act", 88, false, 2},     {5, "weight", 1010, true, 2},
        {10, "size", 1011, true, 1},   {6, "dual", 1015, true, 2} /* the first found wins */,
        {5, "hidden", 0, false, 0},    {5, "pair", 0, false, 0},     {5, "", 0, false, 0},
        {10, "sol", 0, false, 0},      {5, "other", 0, false, 0},    {5, "size", 0, false, 0},
    };
    for (const Case &c : cases) {
        vlattrdesc *d = TRNMfindattrdesc(m, c.code, c.name);
        if (!c.fcode) {
            EXPECT_EQ(d, nullptr) << c.code << "." << c.name;
            continue;
        }
        ASSERT_NE(d, nullptr) << c.code << "." << c.name;
        EXPECT_EQ(d->code, c.fcode) << c.name;
        EXPECT_EQ(d->owner, c.module ? tb : nullptr) << c.name;
        EXPECT_EQ(d->rtype, c.rtype) << c.name;
    }
    TmpCtx ctx(m);
    // Compares pointers: a descriptor is built once per model and then shared, whether it is asked
    // for through the context or through the model.
    EXPECT_EQ(vlfindattrdesc(ctx.get(), 5, "sol"), TRNMfindattrdesc(m, 5, "sol"));
}

TEST_F(Introspect, AttributeDescriptorsInNameOrder)
{
    TRNMmodel *m = typed_model();
    std::vector<std::string> got;
    int code, rtype;
    const char *name;
    // The first descriptor is fetched apart to check its outputs. The loop below then records
    // before it advances, so this one is not lost.
    vlattrdesc *d = TRNMgetnextattrdesc(m, nullptr, &code, &name, &rtype);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(code, 5);
    EXPECT_STREQ(name, "rcost");
    for (; d; d = TRNMgetnextattrdesc(m, d, &code, &name, &rtype))
        got.push_back(std::to_string(code) + "." + name);
    // Sorted by type code as a number and then by name: 10.size comes last, although as plain text
    // it would come before 5.rcost.
    std::vector<std::string> want = {"5.rcost",  "5.sol",   "5.weight", "6.act",
                                     "6.broken", "6.dual",  "6.slack",  "6.sol",
                                     "6.type",   "10.size"};
    EXPECT_EQ(got, want);
    /* Listing again starts over; a reset forgets the descriptors. */
    EXPECT_EQ(TRNMgetnextattrdesc(m, nullptr, nullptr, nullptr, nullptr)->code, 85);
    TRNMresetmod(m);
    EXPECT_EQ(m->attrdescs, nullptr);
    // Descriptors are kept in the dictionary under the type code padded to three digits and the
    // attribute name. The padding makes such keys sort by number, as 005 comes before 010.
    EXPECT_EQ(vlfindword(&m->dict, "!.005.sol", VLLEV_LOOKUP), nullptr);
    EXPECT_NE(TRNMfindattrdesc(m, 5, "sol"), nullptr) << "built again on use";
}

TEST_F(Introspect, AttributeValues)
{
    TRNMmodel *m = typed_model();
    int calls = 0;
    // Stands in for the core built-ins. The argument is on top of the stack and the result
    // replaces it in the same cell; a return value other than 0 means failure. The address of
    // calls serves as the object, so a null object fails with 11.
    modeltest::builtin() = [&](TRNMcontext *ctx, int code) {
        calls++;
        if (code == 84 && ctx->top->p == (void *)&calls) {
            ctx->top->r = 4.5;
            return 0;
        }
        return 11;
    };
    vlattrdesc *sol = TRNMfindattrdesc(m, 5, "sol");
    vlattrdesc *weight = TRNMfindattrdesc(m, 5, "weight");
    vlattrdesc *broken = TRNMfindattrdesc(m, 6, "broken");
    vlcell v = {};
    {
        TmpCtx ctx(m);
        // Each evaluation, whether it succeeds or fails, must leave the stack top where it was;
        // this is compared after the whole series.
        vlcell *base = ctx->top;
        // The result is the type of the value, 2 for a real found in v.r, and 0 when the
        // evaluation failed.
        EXPECT_EQ(vlgetattr(ctx.get(), sol, &calls, &v), 2);
        EXPECT_EQ(v.r, 4.5);
        EXPECT_EQ(vlgetattr(ctx.get(), sol, nullptr, &v), 0) << "the built-in fails";
        EXPECT_EQ(vlgetattr(ctx.get(), weight, &calls, &v), 0) << "module not active yet";
        // Gives the module a context of its own, as activation in a run would. Attributes computed
        // by the module fail until this is set, while built-in ones such as sol do not need it.
        m->dsoctx[tb->number] = tb_reset(nullptr, nullptr, 0);
        EXPECT_EQ(vlgetattr(ctx.get(), weight, &calls, &v), 2);
        EXPECT_EQ(v.r, 2.5);
        EXPECT_EQ(vlgetattr(ctx.get(), broken, &calls, &v), 0);
        EXPECT_EQ(vlgetattr(ctx.get(), nullptr, &calls, &v), 0);
        EXPECT_EQ(ctx->top, base);
        // With the top at the limit there is no cell left for the argument. This gives -1,
        // distinct from the 0 of a failed evaluation, and the top must be put back before the
        // context is used further.
        ctx->top = ctx->limit;
        EXPECT_EQ(vlgetattr(ctx.get(), weight, &calls, &v), -1);
        ctx->top = base;
    }
    /* From the public API: a model never run has no problem selection. */
    EXPECT_EQ(TRNMgetattr(m, weight, &calls, &v), 0);
    void *sel[2] = {};
    m->pbselection = sel;
    v.r = 0;
    EXPECT_EQ(TRNMgetattr(m, weight, &calls, &v), 2);
    EXPECT_EQ(v.r, 2.5);
    EXPECT_EQ(TRNMgetattr(m, sol, &calls, &v), 2);
    EXPECT_EQ(v.r, 4.5);
    // The public call runs on a context of its own and must detach it afterwards, or the model
    // would look as if it were still running.
    EXPECT_EQ(m->running, nullptr);
    EXPECT_EQ(TRNMgetattr(nullptr, sol, &calls, &v), 0);
}

/* ---- Versions --------------------------------------------------------------------------- */

TEST_F(Introspect, VersionsAndListingDepth)
{
    EXPECT_STREQ(TRNMgetversion(), "4.4.0");
    // A version is coded as major * 1000000 + minor * 1000 + patch, so 4.4.0 is 4004000. Unknown
    // selectors, 3 and -1 here, give 0.
    int want[] = {4004000, 6102, 5015, 0, 0};
    int which[] = {0, 1, 2, 3, -1};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(TRNMgetversions(which[i]), want[i]) << which[i];
    EXPECT_EQ(vlgetnifct()->TRNMgetversions(2), TRNM_NIVERS);
    TRNMsetsdmax(-3);
    EXPECT_EQ(TRNMgetsdmax(), 0);
    TRNMsetsdmax(5);
    EXPECT_EQ(TRNMgetsdmax(), 5);
    // The depth is set without naming a model, so it would outlast this test; 0 is put back for
    // the tests that follow.
    TRNMsetsdmax(0);
}

/* ---- Identifiers --------------------------------------------------------------------------- */

/* A model as the loader leaves it: internal tables, globals, subroutines
 * with an overload, requirements of a package, and the locals of two
 * nested blocks (block 2 inside block 1). */
class Idents : public Introspect {
  protected:
    void SetUp() override
    {
        Introspect::SetUp();
        m = modeltest::make_model("idents");
        // Room for 64 entries. The set-up uses 25, and entry() appends without looking at the
        // limit, so raise the number when many more are added.
        m->entries = (htentry **)vlallocmem(&m->own, 64 * sizeof(htentry *), 1);
        table("!parlst", 0x7003, {"p1", "p2"});
        table("!reqlib", 0x7003, {"modA", "modB"});
        // Runs parallel to !reqlib, one word per name. The top two bits are not part of the
        // version: 0xC2000000 without them is 0x02000000, the 33554432 expected for modB.
        numbers("!libver", 0x7001, {1002003, 0xC2000000u});
        table("!pkglst", 0x7003, {"pkg1"});
        numbers("!pkgver", 0x7001, {0x40000000u | 3000000u});
        // Annotations are name and value in turn. The table !@ belongs to the model, and !@
        // followed by an identifier, as in !@x, to that identifier.
        table("!@", 0x7003, {"author", "me", "doc", "model"});
        table("!@x", 0x7003, {"descr", "an x"});
        entry("!nbreq", 1, 1);
        entry("x", 0x1001, (intptr_t)word(42));
        entry("r", 0x1002, (intptr_t)real(2.5));
        entry("s", 0x3001, (intptr_t)word(0));
        uint32_t *cell = word(0);
        // The cell refers to itself. arr is expected to read as null and to be listed among the
        // model's requirements, whereas s with a plain zero cell is not listed.
        cell[0] = vlrefenc(cell);
        entry("arr", 0x2002, (intptr_t)cell);
        // An integer constant is held in the entry itself, a real constant through an address, as
        // the next entry shows. Variables such as x give the address of their cell.
        entry("c", 0x0001, 7);
        entry("cr", 0x0002, (intptr_t)real(-1.5));
        f1 = entry("f", 0x5001, (intptr_t)sub(1, 1, "i"));
        // The record has code 0, where both f have 1, and this subroutine is expected among the
        // requirements.
        entry("req", 0x5000, (intptr_t)sub(0, 0, ""));
        f2 = entry("f", 0x5001, (intptr_t)sub(1, 2, "ii"));
        entry("u", 0x1003, 0);
        // Names that start with $, % or = are left out when identifiers are walked, as are the
        // internal ones that start with an exclamation mark.
        entry("$hidden", 0x1001, (intptr_t)word(1));
        entry("%pkg", 0x1001, 0);
        entry("=x", 0x1001, (intptr_t)word(1));
        entry("t", 0x800C, 0xA000);
        // Locals keep their frame slot in the type, from bit 20 up: 3u << 20 makes x read
        // frame[3], and 4u << 20 makes y read frame[4]. Slot 0xFFE means that the value is not in
        // the frame but at the address in the entry, as for z.
        entry("!#1~x", 0x1001 | (3u << 20), 0);
        entry("!#1~z", 0x1001 | (0xFFEu << 20), (intptr_t)word(9));
        entry("!#0~y", 0x1002 | (4u << 20), 0);
        vlfindword(&m->dict, "plain", 0); /* an interned text, no identifier */
        m->nbblocks = 2;
        // Three integers per block, the first being the number of the enclosing block, with 0 for
        // none. Blocks count from 1, so block 2 starts at element 3.
        int32_t *blocks = (int32_t *)vlallocmem(&m->own, 6 * sizeof(int32_t), 1);
        blocks[0] = 0; /* block 1: outermost */
        blocks[3] = 1; /* block 2: inside block 1 */
        m->blocks = blocks;
        m->nblndx = 3;
        m->lndxblock = (int32_t *)vlallocmem(&m->own, 2 * sizeof(int32_t), 1);
        // Maps a line index to its block: index 0 lies in block 1 and index 1 in block 2. The
        // tests choose the scope by setting ctx->lndx to one of these.
        m->lndxblock[0] = 1;
        m->lndxblock[1] = 2;
        setloadmark(m);
    }
    uint32_t *word(uint32_t v)
    {
        // 8 bytes although one word is set, because a reference such as s is read as a whole
        // pointer.
        uint32_t *p = (uint32_t *)vlallocmem(&m->own, 8, 1);
        p[0] = v;
        return p;
    }
    double *real(double v)
    {
        double *p = (double *)vlallocmem(&m->own, 8, 1);
        *p = v;
        return p;
    }
    uint32_t *sub(uint32_t code, uint32_t nbpar, const char *sig)
    {
        uint32_t *rec = (uint32_t *)vlallocmem(&m->own, 12, 1);
        rec[0] = code;
        rec[1] = nbpar;
        // The signature is interned in the model's dictionary and stored as a 4-byte reference, so
        // the record needs no text of its own.
        rec[2] = vlrefenc(vlfindword(&m->dict, sig, 0)->name);
        return rec;
    }
    htentry *entry(const char *name, uint32_t type, intptr_t value)
    {
        htentry *e = vlfindword(&m->dict, name, 0);
        // A type other than 0 means that the name is already an identifier, so a second entry is
        // made for the overload and the first stays valid; f1 and f2 are such a pair. A word that
        // is merely interned has type 0 and is used as it is.
        if (e->type)
            e = vlduphtentry(&m->dict, e, 0);
        e->type = type;
        e->value = value;
        m->entries[m->nbentries++] = e;
        return e;
    }
    void numbers(const char *name, uint32_t type, std::initializer_list<uint32_t> items)
    {
        // One word more than the items need, so that an empty list still gets memory. The size
        // stored with the table leaves it out and is in bytes: two items give 8.
        uint32_t *a = (uint32_t *)vlallocmem(&m->own, 4 * (uint32_t)items.size() + 4, 1);
        int i = 0;
        for (uint32_t w : items)
            a[i++] = w;
        vltablepair *t = (vltablepair *)vlallocmem(&m->own, sizeof *t, 1);
        t->addr = a;
        t->size = 4 * (uint32_t)items.size();
        entry(name, type, (intptr_t)t);
    }
    void table(const char *name, uint32_t type, std::initializer_list<const char *> items)
    {
        /* 4-byte text references, as in a model's image */
        uint32_t *a = (uint32_t *)vlallocmem(&m->own, 4 * (uint32_t)items.size() + 4, 1);
        int i = 0;
        for (const char *s : items)
            vlrefput(&a[i++], s ? vlfindword(&m->dict, s, 1)->name : nullptr);
        vltablepair *t = (vltablepair *)vlallocmem(&m->own, sizeof *t, 1);
        t->addr = a;
        t->size = 4 * (uint32_t)items.size();
        entry(name, type, (intptr_t)t);
    }
    TRNMmodel *m = nullptr;
    htentry *f1 = nullptr, *f2 = nullptr;
};

TEST_F(Idents, GlobalValues)
{
    /* Integers are one word; references (sets, arrays, texts) the whole
     * pointer of the cell, here null. */
    struct Case {
        const char *name;
        int type;
        uint32_t word; /* expected first word, for non-reals */
        bool ref;
    } cases[] = {
        {"x", 0x1001, 42, false}, {"s", 0x3001, 0, true},        {"arr", 0x2002, 0, true},
        {"c", 0x0001, 7, false},  {"u", 0x1003, 0, true},        {"t", 0x800C, 0xA000, false},
        {"!parlst", 0, 0, false}, {"nosuch", 0, 0, false},       {"plain", 0, 0, false},
        {"", 0, 0, false},
    };
    for (const Case &c : cases) {
        // The second filler word tells a 4-byte store from an 8-byte one: 0xBEEF survives an
        // integer, while a null reference clears it.
        uint32_t v[2] = {0xDEAD, 0xBEEF};
        EXPECT_EQ(TRNMfindident(m, c.name, v), c.type) << c.name;
        if (c.type) {
            EXPECT_EQ(v[0], c.word) << c.name;
            EXPECT_EQ(v[1], c.ref ? 0u : 0xBEEFu) << c.name << (c.ref ? ": the whole pointer" : ": one word only");
        }
    }
    double r = 0;
    EXPECT_EQ(TRNMfindident(m, "r", &r), 0x1002);
    EXPECT_EQ(r, 2.5);
    EXPECT_EQ(TRNMfindident(m, "cr", &r), 0x0002);
    EXPECT_EQ(r, -1.5);
    void *p = nullptr;
    // For a subroutine the value is its dictionary entry, which TRNMgetprocinfo and
    // TRNMgetnextproc take.
    EXPECT_EQ(TRNMfindident(m, "f", &p), 0x5001);
    EXPECT_EQ(p, f2) << "the latest overload is visible";
    EXPECT_EQ(TRNMfindident(m, "x", nullptr), 0x1001);
    EXPECT_EQ(TRNMfindident(nullptr, "x", nullptr), 0);
}

TEST_F(Idents, ConstantOfUnexpectedTypeIsFatal)
{
    entry("bad", 0x0005, 0);
    uint32_t v[2];
    // The call runs in a child process, so its exit with code 1 does not end the test program. The
    // last argument is matched against what the child writes to stderr.
    EXPECT_EXIT(TRNMfindident(m, "bad", v), ::testing::ExitedWithCode(1), "findident");
}

TEST_F(Idents, LocalsOfTheRunningSubroutine)
{
    // Two frames with different values in slot 3, 31 and 13, so that the value read for x tells
    // which frame was used.
    vlcell frame[8] = {};
    vlcell other[8] = {};
    frame[3].i = 31;
    frame[4].r = 4.25;
    other[3].i = 13;
    TmpCtx ctx(m);
    uint32_t v[2] = {};
    double r = 0;

    /* Not inside a subroutine: the globals. */
    EXPECT_EQ(TRNMfindident(m, "x", v), 0x1001);
    EXPECT_EQ(v[0], 42u);

    ctx->frame = frame;
    // Index 1 leads to block 2, whose search goes on to the enclosing block 1 and then to the
    // globals. Here x therefore gives 31 from slot 3 and not the global 42.
    ctx->lndx = 1; /* a statement of block 2 */
    EXPECT_EQ(TRNMfindident(m, "y", &r), 0x1002) << "no slot bits in the result";
    EXPECT_EQ(r, 4.25);
    EXPECT_EQ(TRNMfindident(m, "x", v), 0x1001) << "block 1 encloses block 2";
    EXPECT_EQ(v[0], 31u);
    EXPECT_EQ(TRNMfindident(m, "z", v), 0x1001);
    EXPECT_EQ(v[0], 9u) << "slot 0xFFE: the entry's own value";
    EXPECT_EQ(TRNMfindident(m, "r", &r), 0x1002) << "globals stay visible";

    ctx->lndx = 0; /* block 1: y is out of scope */
    EXPECT_EQ(TRNMfindident(m, "y", &r), 0);
    // Without a position no scope can be chosen, so locals are passed over even though a frame is
    // set, and x is the global again.
    ctx->lndx = -1; /* right after a call: the position is unknown */
    EXPECT_EQ(TRNMfindident(m, "x", v), 0x1001);
    EXPECT_EQ(v[0], 42u);

    /* While the debugger runs, its frame and chosen line index count. */
    ctx->lndx = 1;
    // Both the debugger's frame and its line index must be set for them to count. With the index
    // back at -1 below, the running frame is used again although dbgframe still points to the
    // other one.
    ctx->savedlndx = 1;
    ctx->dbgframe = other;
    EXPECT_EQ(TRNMfindident(m, "x", v), 0x1001);
    EXPECT_EQ(v[0], 13u);
    ctx->savedlndx = -1;
    EXPECT_EQ(TRNMfindident(m, "x", v), 0x1001);
    EXPECT_EQ(v[0], 31u) << "a stale debugger frame is not used";

    EXPECT_EQ(vlgetnifct()->vlfindident(ctx.get(), "x", v), 0x1001);
    ctx->frame = nullptr;
}

TEST_F(Idents, WalkingIdentifiersAndSubroutines)
{
    std::vector<std::string> got;
    void *cur = nullptr;
    for (const char *n; (n = TRNMgetnextident(m, &cur));)
        got.push_back(n);
    // The order is that in which the entries were added. f appears once in spite of its two
    // entries, and plain is missing because it has no type.
    EXPECT_EQ(got, (std::vector<std::string>{"x", "r", "s", "arr", "c", "cr", "f", "req", "u",
                                             "t"}));
    EXPECT_EQ(cur, nullptr);
    EXPECT_EQ(TRNMgetnextident(m, &cur), std::string("x")) << "starts over";

    cur = nullptr;
    std::vector<std::string> an;
    for (const char *n; (n = TRNMgetnextanident(m, &cur));)
        an.push_back(n);
    EXPECT_EQ(an, (std::vector<std::string>{"x"}));

    const char *sig;
    int nbpar, type;
    ASSERT_EQ(TRNMgetprocinfo(f2, &sig, &nbpar, &type), 0);
    EXPECT_STREQ(sig, "ii");
    EXPECT_EQ(nbpar, 2);
    EXPECT_EQ(type, 1);
    // The chain of overloads runs from the latest to the earliest and ends with null. Since a
    // lookup by name finds the latest, following the chain from there reaches them all.
    EXPECT_EQ(TRNMgetnextproc(f2), f1);
    EXPECT_EQ(TRNMgetnextproc(f1), nullptr);
    void *x = nullptr;
    TRNMfindident(m, "c", &x);
    EXPECT_EQ(TRNMgetprocinfo(vlfindword(&m->dict, "x", VLLEV_LOOKUP), &sig, &nbpar, &type), 1);
    EXPECT_EQ(TRNMgetprocinfo(nullptr, &sig, &nbpar, &type), 1);
}

TEST_F(Idents, Annotations)
{
    const char *t[4] = {};
    // A null identifier and an empty one both mean the annotations of the model itself.
    EXPECT_EQ(TRNMgetannotations(m, nullptr, nullptr, t, 4), 4);
    EXPECT_STREQ(t[0], "author");
    EXPECT_STREQ(t[3], "model");
    const char *u[3] = {};
    EXPECT_EQ(TRNMgetannotations(m, "", nullptr, u, 3), 4) << "size 3 stores one pair";
    EXPECT_STREQ(u[1], "me");
    EXPECT_EQ(u[2], nullptr);
    EXPECT_EQ(TRNMgetannotations(m, nullptr, "d", t, 4), 2);
    EXPECT_STREQ(t[0], "doc");
    EXPECT_EQ(TRNMgetannotations(m, nullptr, "zz", t, 4), 0);
    EXPECT_EQ(TRNMgetannotations(m, "x", nullptr, t, 4), 2);
    EXPECT_STREQ(t[1], "an x");
    // An unknown identifier also clears the array: t[1] still held "an x" from the call before.
    EXPECT_EQ(TRNMgetannotations(m, "nosuch", nullptr, t, 4), 0);
    EXPECT_EQ(t[0], nullptr);
    EXPECT_EQ(t[1], nullptr);
}

TEST_F(Idents, ParametersDependenciesAndRequirements)
{
    int i = 0;
    EXPECT_STREQ(TRNMgetnextparam(m, &i), "p1");
    EXPECT_STREQ(TRNMgetnextparam(m, &i), "p2");
    EXPECT_EQ(TRNMgetnextparam(m, &i), nullptr);
    EXPECT_EQ(i, 0);
    TRNMmodel *bare = modeltest::make_model("bare");
    // Only reaching the end of a list sets the index back to 0. A model without a parameter list
    // does not touch it, so the 5 must survive.
    i = 5;
    EXPECT_EQ(TRNMgetnextparam(bare, &i), nullptr);
    EXPECT_EQ(i, 5) << "left as it was";

    std::vector<std::string> deps;
    const char *name;
    int version, kind;
    for (void *c = TRNMgetnextdep(m, nullptr, &name, &version, &kind); c;
         c = TRNMgetnextdep(m, c, &name, &version, &kind))
        deps.push_back(std::string(name) + "/" + std::to_string(version) + "/" +
                       std::to_string(kind));
    // Modules come first with kind 0, then packages with kind 1. All versions are without their
    // top two bits.
    EXPECT_EQ(deps, (std::vector<std::string>{"modA/1002003/0", "modB/33554432/0",
                                              "pkg1/3000000/1"}));
    EXPECT_EQ(TRNMgetnextdep(bare, nullptr, &name, &version, &kind), nullptr);

    std::vector<std::string> reqs;
    int type;
    void *ref;
    for (void *c = TRNMgetnextreq(m, nullptr, &name, &type, &ref); c;
         c = TRNMgetnextreq(m, c, &name, &type, &ref)) {
        reqs.push_back(std::string(name) + "/" + std::to_string(type));
        if (strcmp(name, "req") == 0) {
            EXPECT_EQ(ref, (void *)vlfindword(&m->dict, "req", VLLEV_LOOKUP));
        }
    }
    // The numbers are the types given in SetUp, in decimal: 8194 is 0x2002, 20480 is 0x5000 and
    // 4099 is 0x1003.
    EXPECT_EQ(reqs, (std::vector<std::string>{"arr/8194", "req/20480", "u/4099"}));
    EXPECT_EQ(TRNMgetnextreq(bare, nullptr, &name, &type, &ref), nullptr);
}

/* ---- Parameters and solutions ------------------------------------------------------------ */

TEST_F(Introspect, ControlParametersAsTheModelSeesThem)
{
    TRNMmodel *m = model_with({"tbind"});
    vlcell v = {};
    int type = 0;
    ASSERT_EQ(TRNMgetdsoparam(m, nullptr, "zerotol", &type, &v), 0);
    EXPECT_EQ(v.r, 1e-13);
    EXPECT_EQ(m->running, nullptr);
    ASSERT_EQ(TRNMgetdsoparam(m, nullptr, "modelname", &type, &v), 0);
    EXPECT_STREQ(v.s, "bound");
    EXPECT_EQ(TRNMgetdsoparam(m, nullptr, "nosuch", &type, &v), 1);

    seen().depth = 8;
    // A parameter of a module needs a problem selection and a module context, both set below. Core
    // parameters such as zerotol were already readable without them.
    EXPECT_EQ(TRNMgetdsoparam(m, tb, "depth", &type, &v), 1) << "never run";
    void *sel[2] = {};
    m->pbselection = sel;
    m->dsoctx[tb->number] = tb_reset(nullptr, nullptr, 0);
    ASSERT_EQ(TRNMgetdsoparam(m, tb, "depth", &type, &v), 0);
    EXPECT_EQ(v.i, 8);
    EXPECT_EQ(type, 0x3001);
    // The module is told why it is asked, and a call through the public API counts as one from the
    // host.
    EXPECT_EQ(seen().lastwhy, TRNM_PARAM_HOST);
    EXPECT_EQ(TRNMgetdsoparam(m, tb, "wo", &type, &v), 1);
    EXPECT_EQ(TRNMgetdsoparam(m, tb, "broken", &type, &v), 1);
    EXPECT_EQ(m->running, nullptr);
}

TEST_F(Introspect, SolutionValuesRunTheCoreBuiltins)
{
    TRNMmodel *m = model_with({});
    // Before a run the value getters return 0.0, which cannot be told from a real zero, whereas
    // the export reports the failure with 11.
    EXPECT_EQ(TRNMgetvsol(m, &m), 0.0) << "never run";
    EXPECT_EQ(TRNMgetobjval(m), 0.0);
    EXPECT_EQ(TRNMexportprob(m, "p", "out.lp", nullptr), 11);

    std::vector<int> codes;
    modeltest::builtin() = [&](TRNMcontext *ctx, int code) {
        codes.push_back(code);
        // Code 83 takes no argument and so pushes its result. The codes handled at the end have
        // one and overwrite it in place.
        if (code == 83) {
            (++ctx->top)->r = 9.5;
            return 0;
        }
        if (code == 78) {
            /* First argument on top: flags, then the file name, then the objective. */
            EXPECT_EQ(ctx->top[0].i, 1 | 4);
            EXPECT_STREQ(ctx->top[-1].s, "out.lp");
            EXPECT_EQ(ctx->top[-2].p, (void *)&codes);
            return 0;
        }
        // Makes each result name the built-in that produced it: 84 gives 84.5, so a getter wired
        // to the wrong code is caught by its value.
        ctx->top->r = code + 0.5;
        return 0;
    };
    void *sel[2] = {};
    m->pbselection = sel;
    EXPECT_EQ(TRNMgetobjval(m), 9.5);
    EXPECT_EQ(TRNMgetvsol(m, &m), 84.5);
    EXPECT_EQ(TRNMgetrcost(m, &m), 85.5);
    EXPECT_EQ(TRNMgetdual(m, &m), 86.5);
    EXPECT_EQ(TRNMgetslack(m, &m), 87.5);
    EXPECT_EQ(TRNMgetact(m, &m), 88.5);
    EXPECT_EQ(TRNMgetcsol(m, &m), 89.5);
    EXPECT_EQ(TRNMexportprob(m, "sp", "out.lp", &codes), 0);
    EXPECT_EQ(codes, (std::vector<int>{83, 84, 85, 86, 87, 88, 89, 78}));
    EXPECT_EQ(m->running, nullptr);

    /* A selection without a current problem: no matrix numbers, no status. */
    EXPECT_EQ(TRNMgetvarnum(m, &m), -1);
    EXPECT_EQ(TRNMgetctrnum(m, &m), -1);
    EXPECT_EQ(TRNMgetprobstat(m), -1);
}

TEST_F(Introspect, NativeInterfaceSlots)
{
    const TRNMnitable *ni = vlgetnifct();
    // Compares addresses and not results, so a function placed in the wrong slot of the table is
    // found even where two functions would give the same answer.
    EXPECT_EQ(ni->TRNMgetdsoprop, &TRNMgetdsoprop);
    EXPECT_EQ(ni->TRNMgetprocinfo, &TRNMgetprocinfo);
    EXPECT_EQ(ni->TRNMgetnextproc, &TRNMgetnextproc);
    EXPECT_EQ(ni->vlgetattr, &vlgetattr);
    EXPECT_EQ(ni->vlfindattrdesc, &vlfindattrdesc);
    EXPECT_EQ(ni->vlgetnextparam, &vlgetnextparam);
    EXPECT_EQ(ni->vlgetnextident, &vlgetnextident);
    EXPECT_EQ(ni->vlgettypeprop, &vlgettypeprop);
    EXPECT_EQ(ni->vlfindtypecode, &vlfindtypecode);
}

} // namespace
