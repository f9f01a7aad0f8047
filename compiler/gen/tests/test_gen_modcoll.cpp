/*
 * Sets, lists and arrays given to module functions. A module registered
 * statically in the test program has one overload per container signature
 * (answering which one was chosen), functions that read what they receive
 * and functions that add to a set or list and store into an array that
 * the model passed, so that the model prints what the module changed. A
 * pair of functions keeps a reference to what it received and reports the
 * reference count afterwards: a set or list made for the call must have
 * been released by the model once the call returned.
 */
#include "genfixture.h"

#include "trnm_ni.h"
#include "vldso.h"
#include "vltypes.h"

using namespace gentest;

namespace {

TRNMnifct g_ni = nullptr;
void *g_held = nullptr;
int g_heldtype = 0;

/* One overload per signature: it drops its argument and answers its number. */
template <int N> int gc_kind(TRNMcontext *ctx, void *)
{
    (void)TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, N);
    return 0;
}

int gc_setsize(TRNMcontext *ctx, void *)
{
    void *obj = TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, g_ni->TRNMgetsetsize(obj));
    return 0;
}

int gc_listsize(TRNMcontext *ctx, void *)
{
    void *obj = TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, g_ni->TRNMgetlistsize(obj));
    return 0;
}

/* 100 + the number of entries of an array (a core function's name). */
int gc_arrsize(TRNMcontext *ctx, void *)
{
    void *obj = TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, 100 + g_ni->TRNMgetarrsize(obj));
    return 0;
}

/* The sum of the entries of a real array indexed by integers. */
int gc_sum(TRNMcontext *ctx, void *)
{
    TRNMarray a = TRNM_POP_REF(ctx);
    double sum = 0, v;
    int ix[1];
    if (g_ni->TRNMgetarrdim(a) != 1)
        return TRNM_RT_ERROR;
    for (int r = g_ni->TRNMgetfirstarrentry(a, ix); r == 0; r = g_ni->TRNMgetnextarrentry(a, ix))
        if (g_ni->TRNMgetarrval(a, ix, &v) == 0)
            sum += v;
    TRNM_PUSH_REAL(ctx, sum);
    return 0;
}

/* The number of entries of an array of constraints that hold one. */
int gc_count(TRNMcontext *ctx, void *)
{
    TRNMarray a = TRNM_POP_REF(ctx);
    int n = 0, ix[1];
    void *c[2];
    for (int r = g_ni->TRNMgetfirstarrentry(a, ix); r == 0; r = g_ni->TRNMgetnextarrentry(a, ix))
        if (g_ni->TRNMgetarrval(a, ix, c) == 0 && c[0])
            n++;
    TRNM_PUSH_INT(ctx, n);
    return 0;
}

/* (set, from, to): adds from..to to the set. */
int gc_fill(TRNMcontext *ctx, void *)
{
    TRNMset s = TRNM_POP_REF(ctx);
    int from = TRNM_POP_INT(ctx), to = TRNM_POP_INT(ctx);
    for (int v = from; v <= to; v++)
        if (g_ni->vlsetaddelt(ctx, s, &v, nullptr))
            return TRNM_RT_ERROR;
    return 0;
}

/* (list, from, to): appends from..to to the list. */
int gc_append(TRNMcontext *ctx, void *)
{
    TRNMlist l = TRNM_POP_REF(ctx);
    int from = TRNM_POP_INT(ctx), to = TRNM_POP_INT(ctx);
    for (int v = from; v <= to; v++) {
        double cell = 0;
        memcpy(&cell, &v, sizeof v);
        if (g_ni->vllistappend(ctx, l, TRNM_TYP_INT, &cell))
            return TRNM_RT_ERROR;
    }
    return 0;
}

/* Every entry of an integer array over integers becomes its index squared. */
int gc_squares(TRNMcontext *ctx, void *)
{
    TRNMarray a = TRNM_POP_REF(ctx);
    TRNMset sets[1];
    int ix[1];
    g_ni->TRNMgetarrsets(a, sets);
    for (int r = g_ni->TRNMgetfirstarrentry(a, ix); r == 0; r = g_ni->TRNMgetnextarrentry(a, ix)) {
        int v[2] = {0, 0};
        if (!g_ni->vlgetelsetval(ctx, sets[0], ix[0], v) ||
            g_ni->vlsetarrint(ctx, a, ix, v[0] * v[0]))
            return TRNM_RT_ERROR;
    }
    return 0;
}

/* (set of variables or constraints, array over them): the entry of each
 * member becomes its position in the set. */
int gc_rank(TRNMcontext *ctx, void *)
{
    TRNMset s = TRNM_POP_REF(ctx);
    TRNMarray a = TRNM_POP_REF(ctx);
    TRNMset sets[1];
    g_ni->TRNMgetarrsets(a, sets);
    int last = g_ni->TRNMgetlastsetndx(s);
    for (int p = g_ni->TRNMgetfirstsetndx(s); g_ni->TRNMgetsetsize(s) > 0 && p <= last; p++) {
        void *member[2] = {nullptr, nullptr};
        g_ni->vlgetelsetval(ctx, s, p, member);
        int ix = g_ni->vlgetsetpos(ctx, sets[0], member);
        if (ix < 0 || g_ni->vlsetarrreal(ctx, a, &ix, p))
            return TRNM_RT_ERROR;
    }
    return 0;
}

/* Keeps a reference to the set or list it receives. */
template <int TYPE> int gc_hold(TRNMcontext *ctx, void *)
{
    void *obj = TRNM_POP_REF(ctx);
    if (g_held)
        g_ni->vldelobj(ctx, g_heldtype, g_held);
    g_held = g_ni->vlnewobj(ctx, TYPE, obj);
    g_heldtype = TYPE;
    return 0;
}

/* The reference count of what gc_hold kept; the reference is dropped. */
int gc_held(TRNMcontext *ctx, void *)
{
    if (!g_held)
        return TRNM_RT_ERROR;
    int refs = g_heldtype == 0x3000 ? ((vlset *)g_held)->refcnt : ((vllist *)g_held)->refcnt;
    g_ni->vldelobj(ctx, g_heldtype, g_held);
    g_held = nullptr;
    TRNM_PUSH_INT(ctx, refs);
    return 0;
}

int gc_init(TRNMnifct ni, int *interver, int *libver, TRNMdsointer **interf)
{
    static TRNMdsofct f[] = {
        {"gckind", 1000, TRNM_TYP_INT, 1, "Ei", gc_kind<1>},
        {"gckind", 1001, TRNM_TYP_INT, 1, "Ev", gc_kind<2>},
        {"gckind", 1002, TRNM_TYP_INT, 1, "Ec", gc_kind<3>},
        {"gckind", 1003, TRNM_TYP_INT, 1, "AI.i", gc_kind<4>},
        {"gckind", 1004, TRNM_TYP_INT, 1, "AI.r", gc_kind<5>},
        {"gckind", 1005, TRNM_TYP_INT, 1, "AI.c", gc_kind<6>},
        {"gckind", 1006, TRNM_TYP_INT, 1, "Av.r", gc_kind<7>},
        {"gckind", 1007, TRNM_TYP_INT, 1, "Av.b", gc_kind<8>},
        {"gckind", 1008, TRNM_TYP_INT, 1, "Av.i", gc_kind<9>},
        {"gckind", 1009, TRNM_TYP_INT, 1, "Ac.r", gc_kind<10>},
        {"gckind", 1010, TRNM_TYP_INT, 1, "Ac.b", gc_kind<11>},
        {"gckind", 1011, TRNM_TYP_INT, 1, "Ac.i", gc_kind<12>},
        {"gckind", 1012, TRNM_TYP_INT, 1, "Li", gc_kind<13>},
        {"gcsize", 1020, TRNM_TYP_INT, 1, "e", gc_setsize},
        {"gcsize", 1021, TRNM_TYP_INT, 1, "l", gc_listsize},
        {"gcsum", 1022, TRNM_TYP_REAL, 1, "AI.r", gc_sum},
        {"gccount", 1023, TRNM_TYP_INT, 1, "AI.c", gc_count},
        {"gcfill", 1024, TRNM_TYP_NOT, 3, "Eiii", gc_fill},
        {"gcappend", 1025, TRNM_TYP_NOT, 3, "Liii", gc_append},
        {"gcsquares", 1026, TRNM_TYP_NOT, 1, "AI.i", gc_squares},
        {"gcrank", 1027, TRNM_TYP_NOT, 2, "EvAv.r", gc_rank},
        {"gcrank", 1028, TRNM_TYP_NOT, 2, "EcAc.r", gc_rank},
        {"gchold", 1029, TRNM_TYP_NOT, 1, "e", gc_hold<0x3000>},
        {"gchold", 1030, TRNM_TYP_NOT, 1, "l", gc_hold<0x4000>},
        {"gcheld", 1031, TRNM_TYP_INT, 0, "", gc_held},
        {"getfirst", 1032, TRNM_TYP_INT, 1, "AI.i", gc_arrsize},
        {"gcentries", 1033, TRNM_TYP_INT, 1, "a", gc_arrsize},
    };
    static TRNMdsointer in = {0, nullptr, (int)(sizeof f / sizeof f[0]), f, 0, nullptr, 0, nullptr};
    g_ni = ni;
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interf = &in;
    return 0;
}

class GenModColl : public GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("gcmod", gc_init), 0);
        g_held = nullptr;
    }
};

const char *k_decls =
    "uses \"gcmod\"\n"
    "declarations\n"
    "  x, y, z: mpvar\n  c1, c2: linctr\n"
    "  SI: set of integer\n  R: range\n  SV: set of mpvar\n  SC: set of linctr\n"
    "  LI: list of integer\n  LS: list of string\n"
    "  AI: array(1..3) of integer\n  AR: array(SI) of real\n  AC: dynamic array(1..4) of linctr\n"
    "  VR: array(SV) of real\n  VB: array(SV) of boolean\n  VI: array(SV) of integer\n"
    "  CR: array(SC) of real\n  CB: array(SC) of boolean\n  CI: array(SC) of integer\n"
    "end-declarations\n"
    "c1 := x + y >= 1\nc2 := x - z <= 2\n";

std::string body(const std::string &stmts)
{
    return model(std::string(k_decls) + stmts);
}

TEST_F(GenModColl, EachContainerSignatureIsChosenByItsArgument)
{
    const struct {
        const char *arg;
        const char *kind;
    } cases[] = {
        {"SI", "1"}, {"R", "1"}, {"{1, 2}", "1"}, {"1..3", "1"}, {"SV", "2"}, {"{x, y}", "2"},
        {"SC", "3"}, {"{c1}", "3"}, {"AI", "4"}, {"AR", "5"}, {"AC", "6"}, {"VR", "7"},
        {"VB", "8"}, {"VI", "9"}, {"CR", "10"}, {"CB", "11"}, {"CI", "12"}, {"LI", "13"},
        {"[4, 5]", "13"},
    };
    for (const auto &c : cases) {
        std::string out = output(body(std::string("writeln(gckind(") + c.arg + "))"));
        EXPECT_EQ(out, std::string(c.kind) + "\n") << c.arg;
    }
}

TEST_F(GenModColl, ModulesReadWhatTheModelPasses)
{
    std::string out = output(body(
        "SI := {2, 4, 8}\nforall(i in SI) AR(i) := i / 2\n"
        "AC(1) := x + z >= 3\nAC(3) := c2\n"
        "LS := [\"a\", \"b\"]\n"
        "writeln(gcsum(AR), \" \", gccount(AC), \" \", gcsize(SI), \" \", gcsize(SI + {9}))\n"
        "writeln(gcsize(LS), \" \", gcsize([1, 2, 3]), \" \", gcsize({\"u\"}), \" \", gcsize({x, y, z}))"));
    EXPECT_EQ(out, "7 2 3 4\n2 3 1 3\n");
}

TEST_F(GenModColl, ModulesChangeWhatTheModelPasses)
{
    std::string out = output(body(
        "gcfill(SI, 3, 5)\ngcfill(SI, 1, 1)\nwriteln(SI)\n"
        "gcappend(LI, 7, 9)\nwriteln(LI)\n"
        "gcsquares(AI)\nwriteln(AI)\n"
        "SV := {z, x}\ngcrank(SV, VR)\nwriteln(VR(x), \" \", VR(z), \" \", exists(VR(y)))\n"
        "SC += {c2, c1}\ngcrank(SC, CR)\nwriteln(CR(c1), \" \", CR(c2))\n"
        /* a set made for the call takes the values, the variable does not */
        "gcfill(SI + {}, 10, 12)\nwriteln(SI)\n"));
    EXPECT_EQ(out, "{3,4,5,1}\n[7,8,9]\n[1,4,9]\n2 1 false\n2 1\n{3,4,5,1}\n");
}

TEST_F(GenModColl, InsideSubroutinesTheParametersArePassed)
{
    std::string out = output(body(
        "procedure p(S: set of integer, A: array(I: range) of integer, L: list of integer)\n"
        "  declarations T: set of integer end-declarations\n"
        "  gcfill(S, 1, 2)\n  gcfill(T, 5, 5)\n  gcsquares(A)\n  gcappend(L, 0, 0)\n"
        "  writeln(T, \" \", gckind(A))\n"
        "end-procedure\n"
        "p(SI, AI, LI)\nwriteln(SI, \" \", AI, \" \", LI)"));
    EXPECT_EQ(out, "{5} 4\n{1,2} [1,4,9] [0]\n");
}

TEST_F(GenModColl, AModuleFunctionWithACoreFunctionsNameTakesItsOwnArguments)
{
    std::string out = output(body(
        "SI := {7, 3}\nwriteln(getfirst(AI) + 1, \" \", getfirst(SI), \" \", getfirst(LI + [5]))"));
    EXPECT_EQ(out, "104 7 5\n");
    Result r = run(body("writeln(getfirst(AR))"));
    EXPECT_EQ(r.numbers, (std::vector<int>{221})) << r.msgs; /* the core function's message */
}

/* Index sets given by their type (`range', `string', `set of T') are the
 * array's own; they grow as entries are made, and the module sees them. */
TEST_F(GenModColl, ArraysOverIndexSetsGivenByTheirTypeArePassed)
{
    std::string out = output(body(
        "declarations D: dynamic array(range) of real end-declarations\n"
        "D(2) := 1.5\nD(5) := 2\nwriteln(gcsum(D), \" \", gckind(D), \" \", D)\n"
        "procedure p(A: array(range) of real)\n"
        "  declarations L: array(range) of real end-declarations\n"
        "  L(7) := 1\n  writeln(gcsum(A) + gcsum(L))\n"
        "end-procedure\np(D)"));
    EXPECT_EQ(out, "3.5 5 [(2,1.5),(5,2)]\n4.5\n");
    /* every element type reaches an any-array parameter with its entries */
    const struct {
        const char *type, *fill;
        int entries;
    } cases[] = {
        {"dynamic array(range) of integer", "A(3) := 1", 101},
        {"array(string) of string", "A(\"a\") := \"x\"; A(\"b\") := \"y\"", 102},
        {"dynamic array(set of integer) of boolean", "A(-4) := true", 101},
        {"dynamic array(range, string) of real", "A(1, \"u\") := 1; A(1, \"v\") := 2", 102},
        {"dynamic array(range) of mpvar", "create(A(4)); create(A(9))", 102},
        {"dynamic array(string) of linctr", "A(\"c\") := x + y >= 1", 101},
        {"array(range) of T", "A(6).v := 2", 101},
        {"array(SS) of real", "SS += {\"p\", \"q\"}; A(\"q\") := 1", 301}, /* a set that changes */
    };
    for (const auto &c : cases) {
        out = output(body(std::string("declarations\n  T = record v: real end-record\n"
                                      "  SS: set of string\n  A: ") +
                          c.type + "\nend-declarations\n" + c.fill +
                          "\nwriteln(gcentries(A) + 100 * getsize(SS))"));
        EXPECT_EQ(out, std::to_string(c.entries) + "\n") << c.type;
    }
}

TEST_F(GenModColl, IndexSetsOfOtherTypesAreRefused)
{
    const char *decls[] = {
        "A: array(list of integer) of real",
        "A: array(mpvar) of real",
        "A: array(UNKNOWN) of real",         /* was dropped without a word */
        "R = record a: array(range) of real end-record", /* one set would serve every record */
    };
    for (const char *d : decls) {
        Result r = run(body(std::string("declarations\n  ") + d + "\nend-declarations\n"));
        EXPECT_EQ(r.rc, 2) << d;
        EXPECT_EQ(r.numbers.size(), 1u) << d << "\n" << r.msgs;
    }
}

TEST_F(GenModColl, SetsAndListsMadeForACallAreReleasedAfterIt)
{
    std::string out = output(body(
        "declarations T: set of integer end-declarations\n"
        "T := {1}\n"
        "gchold(T)\nwriteln(gcheld)\n"
        "gchold({1, 2})\nwriteln(gcheld)\n"
        "gchold(T + {3})\nwriteln(gcheld)\n"
        "gchold(LI)\nwriteln(gcheld)\n"
        "gchold([1] + LI)\nwriteln(gcheld)\n"
        "forall(i in 1..3) gchold({i})\nwriteln(gcheld)"));
    /* the variable's own reference and the module's; then the module's only */
    EXPECT_EQ(out, "2\n1\n1\n2\n1\n1\n");
}

TEST_F(GenModColl, ValuesOfOtherTypesAreRefused)
{
    const struct {
        const char *stmt;
        int msg;
    } cases[] = {
        {"writeln(gckind({\"a\"}))", 206},      /* no set of strings overload */
        {"writeln(gckind([1.5]))", 206},       /* a list of reals */
        {"writeln(gcsum(AI))", 206},           /* an integer array for a real one */
        {"writeln(gccount(VR))", 206},         /* indexed by variables, not integers */
        {"gcrank(SV, CR)", 206},               /* the set and the index set disagree */
        {"gcfill(1, 2, 3)", 206},
        {"gcsize(AI)", 206},
        {"writeln(gckind({}))", 232},          /* the empty set fits every set overload */
    };
    for (const auto &c : cases) {
        Result r = run(body(c.stmt));
        EXPECT_EQ(r.rc, 2) << c.stmt;
        EXPECT_EQ(r.numbers, (std::vector<int>{c.msg})) << c.stmt << "\n" << r.msgs;
    }
    /* the message names the argument as the candidates name parameters */
    Result r = run(body("writeln(gccount(VR))"));
    EXPECT_NE(r.msgs.find("No version of `gccount' takes (array (mpvar) of real); "
                          "candidates: gccount(array (range) of linctr): integer"),
              std::string::npos)
        << r.msgs;
}

} // namespace
