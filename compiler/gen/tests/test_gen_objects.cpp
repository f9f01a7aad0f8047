/*
 * Objects of module types in compiled models: a module linked into the
 * test program with two types holding an integer ("tok", whose extra
 * references the runtime counts, and "tokrc", which counts its own), a
 * function making a new object, one reading it and one procedure changing
 * it. Variables, array entries, record fields and locals (also in a
 * recursion) of those types are created, copied, compared, printed and
 * released: every object made is freed when the run ends.
 */
#include "genfixture.h"

#include <stdio.h>
#include <stdlib.h>

#include "trnm_ni.h"
#include "vldso.h"

using namespace gentest;

namespace {

// One payload serves all module types here. The count lives in the object itself, so every handler
// that adds or drops a reference must go through tk_create and tk_delete.
struct tok {
    int refs;
    int value;
};

// g_live goes up with each allocation and down with each release of memory, so 0 after a run means
// nothing was left behind. g_made only goes up during a run and shows how many separate objects
// the model needed.
int g_live = 0, g_made = 0;
TRNMnifct g_tk_ni = nullptr;

/* Objects live in the runtime's arena: the model keeps them in 4-byte slots. */
void *tk_create(TRNMcontext *ctx, void *, void *ref, int)
{
    // With an existing object this adds a reference and hands back the same pointer; neither
    // counter moves, because no memory was taken.
    if (ref) {
        ((tok *)ref)->refs++;
        return ref;
    }
    tok *t = (tok *)g_tk_ni->vlallocobj(ctx, sizeof *t);
    t->refs = 1;
    g_live++;
    g_made++;
    return t;
}

// Drops one reference and frees the memory only when the last one goes: with refs at 2 the first
// call just leaves 1, the second frees. obj must not be null, and the size passed on has to match
// the one given to vlallocobj.
void tk_delete(TRNMcontext *ctx, void *, void *obj, int)
{
    tok *t = (tok *)obj;
    if (--t->refs > 0)
        return;
    g_live--;
    g_tk_ni->vlfreeobj(ctx, t, sizeof *t);
}

// Returns snprintf's length, which does not count the terminator and can exceed size when the text
// was cut; a null object gives -1 and leaves buf untouched.
int tk_tostr(TRNMcontext *, void *, void *obj, char *buf, int size, int)
{
    return obj ? snprintf(buf, (size_t)size, "tok%d", ((tok *)obj)->value) : -1;
}

// atoi takes a leading number, so "12" stores 12, while text that does not start with a number
// stores 0; success is reported in both cases.
int tk_fromstr(TRNMcontext *, void *, void *obj, const char *text, int, void *)
{
    ((tok *)obj)->value = atoi(text);
    return 0;
}

// Copies the value alone. The target keeps its own refs, since the references to it do not change
// when its content does. A null on either side gives 1 and changes nothing.
int tk_copy(TRNMcontext *, void *, void *target, void *source, int)
{
    if (!target || !source)
        return 1;
    ((tok *)target)->value = ((tok *)source)->value;
    return 0;
}

// Compares by value, not by pointer, so two separate objects holding 5 are equal. Only the masked
// bits of op choose the operation: 0 answers equality, 0x1000 its negation, and anything else
// gives -13, as does a null operand.
int tk_compare(TRNMcontext *, void *, void *a, void *b, int op)
{
    if (!a || !b)
        return -13;
    int eq = ((tok *)a)->value == ((tok *)b)->value;
    return (op & 0x1F000) == 0 ? eq : (op & 0x1F000) == 0x1000 ? !eq : -13;
}

/* mktok(i): a new tok holding i; tokval(t): its value; tokset(t, i). */
int tk_make(TRNMcontext *ctx, void *)
{
    int v = TRNM_POP_INT(ctx);
    // A null ref forces a new object with refs at 1. That single reference goes to the model with
    // the push, so whoever consumes the result has to release it.
    tok *t = (tok *)tk_create(ctx, nullptr, nullptr, 0);
    t->value = v;
    TRNM_PUSH_REF(ctx, t);
    return 0;
}

// Reads the argument without dropping a reference; releasing a temporary such as mktok(7) is left
// to the model. A null object answers -1.
int tk_value(TRNMcontext *ctx, void *)
{
    tok *t = (tok *)TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, t ? t->value : -1);
    return 0;
}

int tk_set(TRNMcontext *ctx, void *)
{
    tok *t = (tok *)TRNM_POP_REF(ctx); /* the first argument is on top */
    int v = TRNM_POP_INT(ctx);
    if (t)
        t->value = v;
    return 0;
}

int tk_init(TRNMnifct ni, int *interver, int *libver, TRNMdsointer **interf)
{
    // Must be set before any object is made, because tk_create and tk_delete reach the runtime's
    // allocator through it.
    g_tk_ni = ni;
    // The types share their handlers, so any difference in behaviour between tok and tokrc comes
    // from the TRNM_DTYP_RFCNT flag alone. The tables are static because the caller keeps a
    // pointer to them after this function returns.
    static TRNMdsotyp types[] = {
        {"tok", 1, TRNM_DTYP_PNCTX, tk_create, tk_delete, tk_tostr, tk_fromstr, tk_copy,
         tk_compare},
        {"tokrc", 2, TRNM_DTYP_PNCTX | TRNM_DTYP_RFCNT, tk_create, tk_delete, tk_tostr,
         tk_fromstr, tk_copy, tk_compare},
        {"tokns", 3, TRNM_DTYP_PNCTX, tk_create, tk_delete, tk_tostr, tk_fromstr, tk_copy,
         nullptr}, /* no compare operation */
    };
    static TRNMdsofct f[] = {
        {"mktok", 1000, TRNM_TYP_EXTN, 1, "tok:i", tk_make},
        {"tokval", 1001, TRNM_TYP_INT, 1, "|tok|", tk_value},
        {"tokval", 1002, TRNM_TYP_INT, 1, "|tokrc|", tk_value},
        {"tokset", 1003, TRNM_TYP_NOT, 2, "|tok|i", tk_set},
        {"tokset", 1004, TRNM_TYP_NOT, 2, "|tokrc|i", tk_set},
    };
    // The counts 5 and 3 are written by hand and have to follow the function and type tables when
    // an entry is added or removed.
    static TRNMdsointer in = {0, nullptr, 5, f, 3, types, 0, nullptr};
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interf = &in;
    return 0;
}

class GenObjects : public GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("tkmod", tk_init), 0);
        // Cleared for each test, so that objects left by a failed one do not upset the next count.
        g_live = g_made = 0;
    }
    /* The output of a model using the module; every object freed. */
    std::string objects(const std::string &body)
    {
        std::string out = output("model t\nuses \"tkmod\"\n" + body + "\nend-model\n");
        EXPECT_EQ(g_live, 0) << body;
        return out;
    }
};

TEST_F(GenObjects, VariablesAreMadeCopiedComparedPrintedAndReleased)
{
    for (const char *type : {"tok", "tokrc"}) {
        // SetUp runs once for the whole test, so the second type needs its own reset for the count
        // of 2 below to hold.
        g_made = 0;
        std::string decl = std::string("declarations a, b: ") + type + " end-declarations\n";
        EXPECT_EQ(objects(decl + "tokset(a, 3)\nwriteln(a, \" \", b, \" \", a = b, a <> b)\n"
                                 "b := a\ntokset(b, 4)\n"
                                 "writeln(tokval(a), tokval(b), \" \", a = b)\nb := a\n"
                                 "writeln(a = b, \" \", b)"),
                  "tok3 tok0 falsetrue\n34 false\ntrue tok3\n")
            << type;
        // Two variables, two objects: the assignments b := a copy into the object b already has.
        // That is also why tokset(b, 4) leaves a at 3 and the second line prints 34.
        EXPECT_EQ(g_made, 2) << type;
    }
}

TEST_F(GenObjects, NewObjectsOfFunctionsAreReleasedByTheirConsumer)
{
    // Each mktok result has a different consumer: an assignment, writeln, a function argument, a
    // comparison and finally a statement that ignores it. The live count checked in objects()
    // fails if any of them forgets the release.
    EXPECT_EQ(objects("declarations a: tok end-declarations\n"
                      "a := mktok(5)\nwriteln(a, \" \", mktok(6), \" \", tokval(mktok(7)) > 0)\n"
                      "writeln(a = mktok(5), mktok(1) <> a)\nmktok(8)"),
              "tok5 tok6 true\ntruetrue\n");
}

TEST_F(GenObjects, ArraysRecordFieldsAndLocals)
{
    // deep(4) adds 4 + 3 + 2 + 1 + 0 = 10 only if each level has its own l, since the inner calls
    // set theirs before the outer value is added. Likewise q := r must copy the field: setting q.t
    // to 99 leaves r.t at 30, which makes r = q false.
    EXPECT_EQ(objects("declarations\n"
                      "  A: array(1..3) of tok\n  D: dynamic array(1..5) of tok\n"
                      "  R = record\n    t: tok\n    n: integer\n  end-record\n"
                      "  r, q: R\nend-declarations\n"
                      "function deep(n: integer): integer\n"
                      "  declarations l: tok end-declarations\n"
                      "  tokset(l, n)\n"
                      "  if n > 0 then returned := deep(n - 1) + tokval(l) else returned := 0 end-if\n"
                      "end-function\n"
                      "forall(i in 1..3) tokset(A(i), i * 10)\n"
                      "D(4) := A(2)\nr.t := A(3); r.n := 1\nq := r\ntokset(q.t, 99)\n"
                      "forall(i in 1..3) do\n  declarations x: tok end-declarations\n"
                      "  x := A(i); write(tokval(x), \" \")\nend-do\n"
                      "writeln(D(4), \" \", r.t, \" \", q.t, \" \", r = q, \" \", deep(4))\nwriteln(A)"),
              "10 20 30 tok20 tok30 tok99 false 10\n[tok10,tok20,tok30]\n");
}

TEST_F(GenObjects, ModelFunctionsTakeAndReturnObjects)
{
    // Inside bump, returned is a copy of t, so changing it does not touch the argument: bump(a,
    // 10) shows 13 and a still prints 3 afterwards. The nested call gives 3 + 1 + 1 = 5, equal to
    // the fresh mktok(5).
    EXPECT_EQ(objects("declarations a: tok end-declarations\n"
                      "function bump(t: tok, d: integer): tok\n"
                      "  returned := t\n  tokset(returned, tokval(t) + d)\nend-function\n"
                      "procedure show(t: tok)\n  write(t, \" \")\nend-procedure\n"
                      "a := bump(mktok(1), 2)\nshow(a)\nshow(mktok(4))\nshow(bump(a, 10))\n"
                      "bump(a, 1)\nwriteln(a, \" \", bump(bump(a, 1), 1) = mktok(5))"),
              "tok3 tok4 tok13 tok3 true\n");
}

TEST_F(GenObjects, WrongUsesGiveMessages)
{
    struct {
        const char *body;
        // Expected message numbers in statement order; a case with several shows that compilation
        // goes on after the first error.
        std::vector<int> numbers;
    } cases[] = {
        {"declarations a: tok\n b: tokrc end-declarations\na := b\nwriteln(a = b)\nwriteln(a < a)",
         {203, 202, 202}},
        {"declarations a: tok end-declarations\na := 1\na += a\nwriteln(a + 1)", {203, 202, 202}},
        {"declarations a: tok end-declarations\nwriteln(a.x)\ntokval(1)", {221, 206}},
    };
    for (const auto &c : cases) {
        Result r = run("model t\nuses \"tkmod\"\n" + std::string(c.body) + "\nend-model\n");
        EXPECT_EQ(r.rc, 2) << c.body;
        EXPECT_EQ(r.numbers, c.numbers) << c.body << "\n" << r.msgs;
    }
}

/* = and <> on values whose type has no compare operation (a module type
 * without one, decision variables, constraints), also inside records and
 * as array entries, are refused when compiled, naming the type; ordering
 * operators stay wrong operands; types that compare still do. */
TEST_F(GenObjects, ValuesWithoutComparisonAreRefused)
{
    const std::string decls =
        "declarations\n a, b: tokns\n A, B: array(1..2) of tokns\n"
        " R = record\n n: integer\n t: tokns\n end-record\n r, q: R\n"
        " V = record\n x: mpvar\n end-record\n v, w: V\n"
        " X, Y: array(1..2) of mpvar\n C, D: array(1..2) of linctr\n"
        " S = record\n n: integer\n s: set of string\n end-record\n s1, s2: S\n"
        "end-declarations\n";
    struct {
        const char *expr, *type;
    } cases[] = {
        {"a = b", "tokns"}, {"a <> b", "tokns"}, {"A = B", "tokns"}, {"r = q", "tokns"},
        {"r <> q", "tokns"}, {"v = w", "mpvar"}, {"X = Y", "mpvar"}, {"C <> D", "linctr"},
    };
    for (const auto &c : cases) {
        Result r = run("model t\nuses \"tkmod\"\n" + decls + "writeln(" + c.expr + ")\nend-model\n");
        EXPECT_EQ(r.rc, 2) << c.expr;
        EXPECT_EQ(r.numbers, std::vector<int>{258}) << c.expr << "\n" << r.msgs;
        // The type named is the one that lacks the operation, not the one written in the
        // expression: r = q compares records, yet the message names the field's type tokns.
        EXPECT_NE(r.msgs.find(std::string("type ") + c.type + " has no comparison"), std::string::npos)
            << c.expr << "\n" << r.msgs;
    }
    Result r = run("model t\nuses \"tkmod\"\n" + decls + "writeln(a < b)\nend-model\n");
    EXPECT_EQ(r.numbers, std::vector<int>{202}) << r.msgs;
    // Records with a set field compare by the set's content: {"x"} against an empty set differs,
    // and adding "x" to the second makes them equal.
    EXPECT_EQ(objects(decls + "s1.s := {\"x\"}\nwriteln(s1 = s2, \" \", s1 <> s2)\n"
                              "s2.s += {\"x\"}\nwriteln(s1 = s2)"),
              "false true\ntrue\n");
}

} // namespace

#include "vcint.h"
#include "vlopcodes.h"
#include "vltypetab.h"

namespace {

// A second module without functions, used only for its types: an ordinary one and a problem
// extension, which has neither text conversion nor comparison.
int tp_init(TRNMnifct ni, int *interver, int *libver, TRNMdsointer **interf)
{
    g_tk_ni = ni;
    static TRNMdsotyp types[] = {
        {"plain", 1, TRNM_DTYP_PNCTX, tk_create, tk_delete, tk_tostr, tk_fromstr, tk_copy,
         tk_compare},
        {"mpproblem.tkp", 2, TRNM_DTYP_PROB, tk_create, tk_delete, nullptr, nullptr, tk_copy,
         nullptr},
    };
    static TRNMdsointer in = {0, nullptr, 0, nullptr, 2, types, 0, nullptr};
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interf = &in;
    return 0;
}

/* The type table of a program holding a module type, the module's
 * problem extension and two problem types of the model: what the loader
 * binds from "!libtyp", the problem-type counts and the definitions. */
TEST_F(GenObjects, ProblemTypesBindInTheLoadedTypeTable)
{
    // The generator is driven by hand here instead of compiling source text. The program is only
    // written, loaded and inspected, never run, so a body holding a single return is enough.
    ASSERT_EQ(TRNMregstatdso("tkprob", tp_init), 0);
    vc_genopts o = {};
    vf_diag d;
    vcgen g;
    g.o = &o;
    g.d = &d;
    g.w = bimw_create(0, 0, "p", "", "");
    vcmod *mod = new vcmod();
    std::string err;
    ASSERT_EQ(vms_load("tkprob", &mod->m, &err), VMS_OK) << err;
    g.mods.push_back(mod);
    g.scopes.emplace_back();
    vc_newfunc(&g, "!zoumai", 0);
    vc_op(&g, VLOP_RET);
    int plain = vc_typetab_module(&g, 0, 1);
    std::vector<uint32_t> comps = vc_typetab_mpcomponents(&g);
    ASSERT_EQ(comps.size(), 2u);
    EXPECT_EQ(comps[0], 0u);
    int bare = vc_typetab_problem(&g, {});
    int full = vc_typetab_problem(&g, comps);
    // Asking again for the same components or module type must give the earlier number; a new slot
    // each time would break the count of 4 types checked after loading.
    EXPECT_EQ(vc_typetab_problem(&g, comps), full); /* one slot per component list */
    EXPECT_EQ(vc_typetab_module(&g, 0, 1), plain);
    vc_modfinish(&g);
    vc_typetab_finish(&g);
    vc_flush(&g);
    vc_symentries(&g);
    vc_modrelease(&g);
    std::string bim = dir + "/prob.bim";
    made.push_back(bim);
    bimwopts wo = {};
    ASSERT_EQ(bimw_writefile(g.w, &wo, bim.c_str()), 0) << bimw_error(g.w);
    bimw_destroy(g.w);
    TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
    ASSERT_NE(m, nullptr);
    // The four are plain, the module's extension, bare and full; all but plain are problem types,
    // hence 3 in the next check.
    ASSERT_EQ(m->nbtypes, 4);
    EXPECT_EQ(m->nbpbtypes, 3);
    vltypeentry *te = vltypeentries(m);
    // Type numbers start at 10 while the loaded table is indexed from 0, so 10 is subtracted
    // before each lookup.
    int ext = (int)comps[1] - 10;
    EXPECT_EQ(te[plain - 10].bound, (uint32_t)VLTE_MODULE);
    EXPECT_EQ(te[plain - 10].pbentry, -1);
    EXPECT_EQ(te[ext].bound, (uint32_t)VLTE_MODULE);
    EXPECT_EQ(te[bare - 10].bound, (uint32_t)VLTE_MODEL);
    vlpbtypeentry *pb = vlpbtypeentries(m);
    ASSERT_GE(te[ext].pbentry, 0);
    ASSERT_GE(te[full - 10].pbentry, 0);
    ASSERT_GE(te[bare - 10].pbentry, 0);
    EXPECT_EQ(pb[te[ext].pbentry].flag, 1);
    EXPECT_EQ(pb[te[bare - 10].pbentry].ncomps, 0);
    const vlpbtypeentry &f = pb[te[full - 10].pbentry];
    ASSERT_EQ(f.ncomps, 2);
    // Component 0 of the generator's list is loaded as -1, whereas the module's extension is
    // loaded as its index in the problem-type table, not as its type number.
    EXPECT_EQ(f.compentries[0], -1);
    EXPECT_EQ(f.compentries[1], te[ext].pbentry);
    TRNMunloadmod(m);
    for (vcsym *s : g.allsyms)
        delete s;
}

} // namespace
