/*
 * Matching call arguments against signatures and choosing overloads, on a
 * module description built in memory: a table of calls with the overload
 * expected (by signature text), or the failure, and the conversion each
 * argument needs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modsig.h"

namespace {

// Parses the signature with the real parser, so these tests depend on vms_parse_sig as well. If
// the text is refused, the assertion leaves this helper before the function is added, but
// make_module carries on with the next one.
void add(vms_module *m, const char *name, const char *sig, int result = VMS_INT,
         bool usable = true)
{
    vms_function f;
    f.name = name;
    // Derived from the position, so codes are unique and start at 1000.
    f.code = 1000 + (int)m->functions.size();
    f.result = result;
    f.signature = sig;
    f.is_operator = name[0] == '@';
    ASSERT_EQ(vms_parse_sig(sig, &f.sig, nullptr), 0) << sig;
    f.usable = usable;
    if (!usable)
        f.problem = "no implementation";
    m->functions.push_back(f);
}

// The order of overloads under one name matters to the tests below: ties and rendered candidates
// come out in table order.
vms_module make_module()
{
    vms_module m;
    m.name = "mm";
    add(&m, "add", "ii");
    add(&m, "add", "rr", VMS_REAL);
    add(&m, "add", "ss", VMS_STRING);
    add(&m, "amb", "ir");
    add(&m, "amb", "ri");
    add(&m, "sum", "A.r", VMS_REAL);
    add(&m, "sum", "AI.i");
    add(&m, "grid", "Ais.r", VMS_REAL);
    add(&m, "names", "Es");
    add(&m, "count", "e");
    add(&m, "len", "Li");
    add(&m, "print", "s*", VMS_NONE);
    add(&m, "minim", "c", VMS_NONE);
    add(&m, "minim", "ic", VMS_NONE);
    add(&m, "fix", "v", VMS_NONE);
    add(&m, "name", "|obj|", VMS_STRING);
    add(&m, "@+", "obj:|obj||obj|", VMS_EXTN);
    add(&m, "@+", "|obj|:|obj|i", VMS_EXTN);
    // For one integer both overloads fit the argument exactly. Only the extra rank for the
    // trailing '*' separates them: {0, 0} beats {0, 5}.
    add(&m, "ov", "i");
    add(&m, "ov", "i*");
    add(&m, "rv", "r");
    add(&m, "rv", "*");
    add(&m, "rc", "r");
    add(&m, "rc", "c");
    add(&m, "arr", "a");
    add(&m, "arr", "A.r");
    add(&m, "arr", "AI.r");
    add(&m, "st", "e");
    add(&m, "st", "Ei");
    // Identical signatures get identical ranks, so neither beats the other and the call is
    // ambiguous.
    add(&m, "twice", "ii");
    add(&m, "twice", "ii");
    add(&m, "load", "cEv", VMS_NONE);
    add(&m, "vecs", "Av.r", VMS_NONE);
    add(&m, "vecs", "Ac.r", VMS_NONE);
    // The name exists but its one overload is unusable, which must give VMS_MATCH_NONE and not
    // VMS_MATCH_NONAME.
    add(&m, "dead", "i", VMS_INT, false);
    add(&m, "half", "i");
    add(&m, "half", "s", VMS_INT, false);
    return m;
}

vms_arg A(int kind, const char *tname = "")
{
    vms_arg a;
    a.kind = kind;
    a.tname = tname;
    return a;
}
// A container argument with its element type. The index list stays empty; arrays that need one go
// through Arr. An element kind of VMS_NONE makes the empty literal.
vms_arg C(int kind, int elem, const char *etname = "")
{
    vms_arg a;
    a.kind = kind;
    a.elem = elem;
    a.elem_tname = etname;
    return a;
}
vms_arg Arr(int elem, std::vector<int> index)
{
    vms_arg a = C(VMS_ARRAY, elem);
    a.index = index;
    return a;
}

// Arguments without an element type, shared by the table and the tie test. They are set up before
// any test runs, and the table is built on the first call of cases(), so it copies finished
// values.
const vms_arg I = A(VMS_INT), R = A(VMS_REAL), S = A(VMS_STRING), B = A(VMS_BOOL),
              V = A(VMS_MPVAR), L = A(VMS_LINCTR), X = A(VMS_LINEXP), OBJ = A(VMS_EXTN, "obj"),
              OTHER = A(VMS_EXTN, "other"), RANGE = A(VMS_RANGE);

const int N = VMS_CV_NONE, IR = VMS_CV_INT2REAL, TC = VMS_CV_TOCTR, ANY = VMS_CV_ANY;

// The signature and the conversions are compared only when the result is VMS_MATCH_OK; other rows
// leave them empty.
struct match_case {
    const char *name;
    std::vector<vms_arg> args;
    int result;
    const char *sig;        /* the overload chosen */
    std::vector<int> conv;  /* per argument */
};

// Rows follow from the ranks. For add with an integer and a real, "ii" and "ss" do not fit and
// "rr" ranks {3, 0, 0}, hence the conversions IR and N. For amb with two integers, "ir" ranks {0,
// 3, 0} and "ri" {3, 0, 0}; each is better in one place, so the call is ambiguous. For rc with an
// integer, making a real (3) beats making a constraint (4). Elements are never converted, so an
// array of integer does not fit "Ais.r".
const std::vector<match_case> &cases()
{
    static const std::vector<match_case> t = {
        {"add", {I, I}, VMS_MATCH_OK, "ii", {N, N}},
        {"add", {I, R}, VMS_MATCH_OK, "rr", {IR, N}},
        {"add", {R, I}, VMS_MATCH_OK, "rr", {N, IR}},
        {"add", {S, S}, VMS_MATCH_OK, "ss", {N, N}},
        {"add", {S, I}, VMS_MATCH_NONE, "", {}},
        {"add", {I}, VMS_MATCH_NONE, "", {}},
        {"add", {I, I, I}, VMS_MATCH_NONE, "", {}},
        {"add", {B, B}, VMS_MATCH_NONE, "", {}},
        {"amb", {I, R}, VMS_MATCH_OK, "ir", {N, N}},
        {"amb", {I, I}, VMS_MATCH_AMBIGUOUS, "", {}},
        {"sum", {Arr(VMS_INT, {VMS_RANGE})}, VMS_MATCH_OK, "AI.i", {N}},
        /* I takes any integer index set, not only a range */
        {"sum", {Arr(VMS_INT, {VMS_INT})}, VMS_MATCH_OK, "AI.i", {N}},
        {"sum", {Arr(VMS_REAL, {VMS_STRING, VMS_INT})}, VMS_MATCH_OK, "A.r", {ANY}},
        {"grid", {Arr(VMS_REAL, {VMS_INT, VMS_STRING})}, VMS_MATCH_OK, "Ais.r", {N}},
        {"grid", {Arr(VMS_REAL, {VMS_RANGE, VMS_STRING})}, VMS_MATCH_OK, "Ais.r", {N}},
        {"grid", {Arr(VMS_REAL, {VMS_STRING, VMS_INT})}, VMS_MATCH_NONE, "", {}},
        {"grid", {Arr(VMS_INT, {VMS_INT, VMS_STRING})}, VMS_MATCH_NONE, "", {}},
        {"grid", {Arr(VMS_REAL, {VMS_INT})}, VMS_MATCH_NONE, "", {}},
        {"names", {C(VMS_SET, VMS_STRING)}, VMS_MATCH_OK, "Es", {N}},
        {"names", {C(VMS_SET, VMS_INT)}, VMS_MATCH_NONE, "", {}},
        /* the empty literal {} has no element kind: it fits any set */
        {"names", {C(VMS_SET, VMS_NONE)}, VMS_MATCH_OK, "Es", {N}},
        {"load", {L, C(VMS_SET, VMS_MPVAR)}, VMS_MATCH_OK, "cEv", {N, N}},
        {"load", {X, C(VMS_SET, VMS_MPVAR)}, VMS_MATCH_OK, "cEv", {TC, N}},
        {"load", {L, C(VMS_SET, VMS_LINCTR)}, VMS_MATCH_NONE, "", {}},
        {"vecs", {Arr(VMS_REAL, {VMS_MPVAR})}, VMS_MATCH_OK, "Av.r", {N}},
        {"vecs", {Arr(VMS_REAL, {VMS_LINCTR})}, VMS_MATCH_OK, "Ac.r", {N}},
        {"vecs", {Arr(VMS_INT, {VMS_LINCTR})}, VMS_MATCH_NONE, "", {}},
        {"vecs", {Arr(VMS_REAL, {VMS_INT})}, VMS_MATCH_NONE, "", {}},
        {"names", {C(VMS_LIST, VMS_STRING)}, VMS_MATCH_NONE, "", {}},
        {"count", {C(VMS_SET, VMS_INT)}, VMS_MATCH_OK, "e", {ANY}},
        {"count", {RANGE}, VMS_MATCH_OK, "e", {ANY}},
        {"count", {C(VMS_ARRAY, VMS_INT)}, VMS_MATCH_NONE, "", {}},
        {"len", {C(VMS_LIST, VMS_INT)}, VMS_MATCH_OK, "Li", {N}},
        {"len", {C(VMS_LIST, VMS_REAL)}, VMS_MATCH_NONE, "", {}},
        {"print", {S}, VMS_MATCH_OK, "s*", {N}},
        {"print", {S, I, R, C(VMS_SET, VMS_INT)}, VMS_MATCH_OK, "s*", {N, ANY, ANY, ANY}},
        {"print", {}, VMS_MATCH_NONE, "", {}},
        {"print", {I}, VMS_MATCH_NONE, "", {}},
        {"minim", {X}, VMS_MATCH_OK, "c", {TC}},
        {"minim", {L}, VMS_MATCH_OK, "c", {N}},
        {"minim", {V}, VMS_MATCH_OK, "c", {TC}},
        {"minim", {R}, VMS_MATCH_OK, "c", {TC}},
        {"minim", {I, L}, VMS_MATCH_OK, "ic", {N, N}},
        {"minim", {I, X}, VMS_MATCH_OK, "ic", {N, TC}},
        {"minim", {S}, VMS_MATCH_NONE, "", {}},
        {"fix", {V}, VMS_MATCH_OK, "v", {N}},
        {"fix", {I}, VMS_MATCH_NONE, "", {}},
        {"fix", {X}, VMS_MATCH_NONE, "", {}},
        {"name", {OBJ}, VMS_MATCH_OK, "|obj|", {N}},
        {"name", {OTHER}, VMS_MATCH_NONE, "", {}},
        {"@+", {OBJ, OBJ}, VMS_MATCH_OK, "obj:|obj||obj|", {N, N}},
        {"@+", {OBJ, I}, VMS_MATCH_OK, "|obj|:|obj|i", {N, N}},
        {"@+", {OBJ, R}, VMS_MATCH_NONE, "", {}},
        {"@+", {I, OBJ}, VMS_MATCH_NONE, "", {}},
        {"ov", {I}, VMS_MATCH_OK, "i", {N}},
        {"ov", {I, S}, VMS_MATCH_OK, "i*", {N, ANY}},
        {"rv", {I}, VMS_MATCH_OK, "r", {IR}},
        {"rv", {S}, VMS_MATCH_OK, "*", {ANY}},
        {"rc", {I}, VMS_MATCH_OK, "r", {IR}},
        {"rc", {X}, VMS_MATCH_OK, "c", {TC}},
        {"arr", {Arr(VMS_REAL, {VMS_RANGE})}, VMS_MATCH_OK, "AI.r", {N}},
        {"arr", {Arr(VMS_REAL, {VMS_STRING})}, VMS_MATCH_OK, "A.r", {ANY}},
        {"arr", {Arr(VMS_STRING, {VMS_STRING})}, VMS_MATCH_OK, "a", {ANY}},
        {"st", {RANGE}, VMS_MATCH_OK, "Ei", {N}},
        {"st", {C(VMS_SET, VMS_STRING)}, VMS_MATCH_OK, "e", {ANY}},
        {"twice", {I, I}, VMS_MATCH_AMBIGUOUS, "", {}},
        {"dead", {I}, VMS_MATCH_NONE, "", {}},
        {"half", {S}, VMS_MATCH_NONE, "", {}},
        {"half", {I}, VMS_MATCH_OK, "i", {N}},
        {"nosuch", {I}, VMS_MATCH_NONAME, "", {}},
    };
    return t;
}

// Runs each row through vms_choose, then asks vms_accepts about the winner, so the two entry
// points cannot drift apart on conversions.
TEST(Match, ChoosesOverloadsOnATableOfCalls)
{
    vms_module m = make_module();
    for (const match_case &c : cases()) {
        // Names repeat across rows, so the argument count is added to help find the failing one.
        std::string what = std::string(c.name) + "/" + std::to_string(c.args.size()) + " args";
        vms_choice ch;
        int r = vms_choose(&m, c.name, c.args.data(), (int)c.args.size(), &ch);
        // A wrong result ends the whole table, since the checks after it would index with a choice
        // that may not exist. Later mismatches are only recorded and the loop goes on.
        ASSERT_EQ(r, c.result) << what;
        if (r != VMS_MATCH_OK) {
            // The index must stay at -1 for every failure, ambiguity included, so a caller cannot
            // take a tied overload for a chosen one.
            EXPECT_EQ(ch.index, -1) << what;
            continue;
        }
        ASSERT_GE(ch.index, 0);
        // Comparing the signature text instead of the index keeps the rows independent of where
        // make_module puts an overload.
        EXPECT_EQ(m.functions[(size_t)ch.index].signature, c.sig) << what;
        EXPECT_EQ(ch.conv, c.conv) << what;
        /* vms_accepts agrees on the chosen overload. */
        std::vector<int> conv;
        EXPECT_EQ(vms_accepts(m.functions[(size_t)ch.index], c.args.data(), (int)c.args.size(),
                              &conv), 0) << what;
        EXPECT_EQ(conv, c.conv) << what;
    }
}

// Checks what an ambiguous call leaves for the error message, then the inputs that must be turned
// away.
TEST(Match, ReportsTheOverloadsThatTie)
{
    vms_module m = make_module();
    vms_arg args[] = {I, I};
    vms_choice ch;
    ASSERT_EQ(vms_choose(&m, "amb", args, 2, &ch), VMS_MATCH_AMBIGUOUS);
    // The entries are indices into the module's functions, in table order: here 3 and 4, after the
    // three add overloads.
    ASSERT_EQ(ch.tied.size(), 2u);
    EXPECT_EQ(m.functions[(size_t)ch.tied[0]].signature, "ir");
    EXPECT_EQ(m.functions[(size_t)ch.tied[1]].signature, "ri");
    /* Null and empty inputs are refusals, not crashes. */
    EXPECT_EQ(vms_choose(nullptr, "amb", args, 2, &ch), VMS_MATCH_NONAME);
    // A missing name is reported like an unknown one, before any argument is looked at.
    EXPECT_EQ(vms_choose(&m, nullptr, args, 2, &ch), VMS_MATCH_NONAME);
    // The name is found here, so a null argument array with a count of 2, like the negative count
    // below, means that no overload fits rather than that there is no such name.
    EXPECT_EQ(vms_choose(&m, "add", nullptr, 2, &ch), VMS_MATCH_NONE);
    EXPECT_EQ(vms_choose(&m, "add", args, -1, &ch), VMS_MATCH_NONE);
}

// Pins the exact text, including the newline after each candidate.
TEST(Match, RendersTheCandidatesOfAName)
{
    vms_module m = make_module();
    EXPECT_EQ(vms_render_candidates(&m, "add"),
              "add(integer, integer): integer\n"
              "add(real, real): real\n"
              "add(string, string): string\n");
    // The two overloads write their result prefix as "obj:" and "|obj|:"; both must render as the
    // bare type name.
    EXPECT_EQ(vms_render_candidates(&m, "@+"),
              "@+(obj, obj): obj\n"
              "@+(obj, integer): obj\n");
    // The unusable overload is still shown, with its problem, so the reader of an error can see
    // why the call did not match.
    EXPECT_EQ(vms_render_candidates(&m, "half"),
              "half(integer): integer\n"
              "half(string): integer (unusable: no implementation)\n");
    // With no result type the ": type" ending is dropped, and the '*' shows as "...".
    EXPECT_EQ(vms_render_candidates(&m, "print"), "print(string, ...)\n");
    EXPECT_EQ(vms_render_candidates(&m, "nosuch"), "");
}

} // namespace
