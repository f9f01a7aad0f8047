/*
 * Strings that a running model builds and drops are given back while it
 * runs: a long loop of joins and formatted numbers leaves a bounded number
 * of entries in the model's dictionary, while every place that holds a
 * string (global, local of a subroutine that is running, dense and dynamic
 * array, set, list, record field, module function) keeps its text, and
 * keeps its address: strings compare by address, so a text given back and
 * made again elsewhere would compare unequal. A module may keep the
 * texts it is given until the end of the run.
 */
#include "genfixture.h"

#include <string>

#include "trnm_ni.h"
#include "vldso.h"
#include "vltemps.h"

using namespace gentest;

namespace {

class GenStrTemps : public GenTest {
  protected:
    /* Compiles, runs with params and hands the model to look at (after
     * the run, before it is unloaded); the run's output is returned. */
    template <typename Look>
    std::string run_and_look(const std::string &src, const char *params, Look look)
    {
        bimwriter *w = nullptr;
        Result r = compile(src, vc_genopts{}, &w);
        EXPECT_EQ(r.rc, 0) << r.msgs;
        if (r.rc != 0)
            return "";
        std::string n = std::to_string(++runs);
        std::string bim = dir + "/k" + n + ".bim", out = dir + "/kout" + n + ".txt",
                    err = dir + "/kerr" + n + ".txt";
        made.insert(made.end(), {bim, out, err});
        bimwopts wo = {};
        EXPECT_EQ(bimw_writefile(w, &wo, bim.c_str()), 0) << bimw_error(w);
        bimw_destroy(w);
        EXPECT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, out.c_str()), 0);
        EXPECT_EQ(TRNMsetdefstream(nullptr, VLF_ERROR, err.c_str()), 0);
        TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
        EXPECT_NE(m, nullptr);
        if (m) {
            int code = -1;
            EXPECT_EQ(TRNMrunmod(m, &code, params), 0);
            look(m);
            TRNMunloadmod(m);
        }
        TRNMsetdefstream(nullptr, VLF_WRITE, nullptr);
        TRNMsetdefstream(nullptr, VLF_ERROR, nullptr);
        EXPECT_EQ(slurp(err), "");
        return slurp(out);
    }
};

const char *const k_loop = R"(model t
parameters
  N = 1000
end-parameters
declarations
  ring: array(0..9) of string
  s: string
  total: integer
end-declarations
forall(i in 1..N) do
  s := "item " + i + ": " + strfmt(i * 0.25, 9, 2) + " / " + strfmt(i mod 97, 3) + string(isodd(i))
  ring(i mod 10) := s
  total := total + strlen(s)
end-do
writeln(total, "|", ring(3), "|", s)
end-model
)";

/* Seven new texts per round: without their release the dictionary would
 * hold more than 7 * N entries after the run. The bound holds for a run
 * four times as long, and the results are those of the loop. */
TEST_F(GenStrTemps, LongStringLoopKeepsDictionaryBounded)
{
    struct {
        const char *params;
        const char *want;
    } runs[] = {
        {"N=20000", "618894|item 19993:   4998.25 /  11true|item 20000:   5000.00 /  18false\n"},
        {"N=80000",
         "2508894|item 79993:  19998.25 /  65true|item 80000:  20000.00 /  72false\n"},
    };
    for (const auto &r : runs) {
        int entries = 0;
        uint32_t collections = 0;
        std::string out = run_and_look(k_loop, r.params, [&](TRNMmodel *m) {
            entries = m->dict.nentries;
            collections = m->temps ? ((vltemps *)m->temps)->collections : 0;
        });
        EXPECT_EQ(out, r.want) << r.params;
        EXPECT_LT(entries, 12000) << r.params;
        EXPECT_GT(collections, 0u) << r.params;
    }
}

/* Strings held in every kind of place live through many collections, with
 * their text and their address (the comparison with the same text made
 * again is by address). */
TEST_F(GenStrTemps, HeldStringsSurviveTheRelease)
{
    const char *src = R"(model t
declarations
  Item = record
    label: string
    n: integer
  end-record
  g: string
  arr: array(1..3) of string
  dyn: dynamic array(string) of string
  S: set of string
  L: list of string
  rec: Item
  recs: array(1..2) of Item
  lo: string
end-declarations

procedure churn(n: integer)
  declarations t: string end-declarations
  forall(i in 1..n) t := "churn " + i + "/" + strfmt(i * 1.5, 10, 3)
end-procedure

function holdlocal(k: integer): string
  declarations loc: string end-declarations
  loc := "local" + k
  churn(15000)
  returned := loc
end-function

g := "glob" + 1
arr(2) := "arr" + 2
dyn("key" + 3) := "dyn" + 3
S += {"set" + 4, "set" + 5}
L += ["list" + 6]
rec.label := "rec" + 7
recs(2).label := "recs" + 8
churn(15000)
lo := holdlocal(9)
churn(15000)
writeln(g, " ", arr(2), " ", dyn("key3"), " ", S, " ", L, " ", rec.label, " ", recs(2).label, " ", lo)
writeln(g = "glob" + 1, arr(2) = "arr" + 2, dyn("key" + 3) = "dyn" + 3,
        ("set" + 4) in S, getfirst(L) = "list" + 6, rec.label = "rec" + 7,
        recs(2).label = "recs" + 8, lo = "local" + 9, exists(dyn("key" + 3)))
end-model
)";
    uint32_t collections = 0;
    std::string out = run_and_look(src, "", [&](TRNMmodel *m) {
        collections = m->temps ? ((vltemps *)m->temps)->collections : 0;
    });
    EXPECT_EQ(out, "glob1 arr2 dyn3 {`set4',`set5'} [`list6'] rec7 recs8 local9\n"
                   "truetruetruetruetruetruetruetruetrue\n");
    EXPECT_GT(collections, 5u);
}

/* A module that keeps the text it is given and hands it back later. */
const char *g_kept = nullptr;

int kp_keep(TRNMcontext *ctx, void *)
{
    g_kept = TRNM_POP_STRING(ctx);
    return 0;
}

int kp_kept(TRNMcontext *ctx, void *)
{
    TRNM_PUSH_STRING(ctx, g_kept);
    return 0;
}

int kp_init(TRNMnifct, int *interver, int *libver, TRNMdsointer **interf)
{
    static TRNMdsofct f[] = {
        {"kpkeep", 1000, TRNM_TYP_NOT, 1, "s", kp_keep},
        {"kpkept", 1001, TRNM_TYP_STRING, 0, "", kp_kept},
    };
    static TRNMdsointer in = {0, nullptr, 2, f, 0, nullptr, 0, nullptr};
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interf = &in;
    return 0;
}

TEST_F(GenStrTemps, ModulesKeepTheTextsTheyAreGiven)
{
    ASSERT_EQ(TRNMregstatdso("kpmod", kp_init), 0);
    g_kept = nullptr;
    const char *src = R"(model t
uses "kpmod"
declarations t: string end-declarations
kpkeep("kept" + 1 + "." + strfmt(2.5, 4, 1))
forall(i in 1..30000) t := "churn " + i + "/" + strfmt(i * 1.5, 10, 3)
writeln(kpkept, " ", kpkept = "kept1." + strfmt(2.5, 4, 1))
end-model
)";
    EXPECT_EQ(run_and_look(src, "", [](TRNMmodel *) {}), "kept1. 2.5 true\n");
}

/* A module whose functions make a new text from the run's: "lab" +
 * the integer, of n bytes. Each function exists marked as keeping no text
 * and unmarked. */
TRNMnifct g_ni = nullptr;

int mk_label(TRNMcontext *ctx, void *)
{
    int n = TRNM_POP_INT(ctx);
    int k = TRNM_POP_INT(ctx);
    std::string t = "lab" + std::to_string(k);
    if ((int)t.size() < n)
        t.append((size_t)n - t.size(), 'x');
    TRNM_PUSH_STRING(ctx, g_ni->vldictstring(ctx, t.c_str(), (int)t.size()));
    return 0;
}

int mk_word(TRNMcontext *ctx, void *)
{
    int k = TRNM_POP_INT(ctx);
    TRNM_PUSH_STRING(ctx, g_ni->vldictword(ctx, ("w" + std::to_string(k)).c_str()));
    return 0;
}

int mk_init(TRNMnifct ni, int *interver, int *libver, TRNMdsointer **interf)
{
    g_ni = ni;
    const int K = TRNM_TYP_KEEPSNOTEXT;
    static TRNMdsofct f[] = {
        {"mklabel", 1000, TRNM_TYP_STRING | K, 2, "ii", mk_label},
        {"mkword", 1001, TRNM_TYP_STRING | K, 1, "i", mk_word},
        {"kplabel", 1002, TRNM_TYP_STRING, 2, "ii", mk_label},
    };
    static TRNMdsointer in = {0, nullptr, 3, f, 0, nullptr, 0, nullptr};
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interf = &in;
    return 0;
}

/* Texts that a function keeping none interns are given back once no value
 * holds them, short ones by their number and long ones by their bytes
 * (4 KB texts: fewer than the count that starts a collection); those the
 * model holds keep their text and address; an unmarked function's texts
 * all stay until the end of the run. */
TEST_F(GenStrTemps, TextsOfFunctionsKeepingNoneAreGivenBack)
{
    ASSERT_EQ(TRNMregstatdso("mkmod", mk_init), 0);
    const char *src = R"(model t
uses "mkmod"
parameters
  N = 100
  LEN = 0
  KEEP = 0
end-parameters
declarations
  held: array(1..3) of string
  t, u: string
  total: integer
end-declarations
forall(i in 1..N) do
  if KEEP = 1 then
    t := kplabel(LEN, i)
  else
    t := mklabel(LEN, i)
  end-if
  u := mkword(i)
  total := total + strlen(t) + strlen(u)
  if i = 7 then held(1) := t; held(2) := u; end-if
  if i = N then held(3) := t; end-if
end-do
writeln(total, " ", substr(held(1), 1, 5), " ", held(2), " ", held(1) = mklabel(LEN, 7),
        held(2) = mkword(7), held(3) = mklabel(LEN, N))
end-model
)";
    struct {
        const char *params;
        const char *want;
        int maxentries, minentries; /* dictionary entries after the run */
        bool collects;
    } cases[] = {
        {"N=30000", "397788 lab7 w7 truetruetrue\n", 12000, 0, true},
        {"N=3000,LEN=4096", "12301893 lab7x w7 truetruetrue\n", 1000, 0, true},
        {"N=3000,LEN=4096,KEEP=1", "12301893 lab7x w7 truetruetrue\n", 1 << 30, 3000, false},
    };
    for (const auto &c : cases) {
        int entries = 0;
        uint32_t collections = 0;
        std::string out = run_and_look(src, c.params, [&](TRNMmodel *m) {
            entries = m->dict.nentries;
            collections = m->temps ? ((vltemps *)m->temps)->collections : 0;
        });
        EXPECT_EQ(out, c.want) << c.params;
        EXPECT_LT(entries, c.maxentries) << c.params;
        EXPECT_GE(entries, c.minentries) << c.params;
        if (c.collects) {
            EXPECT_GT(collections, 0u) << c.params;
        }
    }
}

} // namespace
