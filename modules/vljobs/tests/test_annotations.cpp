// Annotations read by getannidents and getannotations: of the calling
// model and of a loaded submodel, into a set and an array indexed by the
// names or into a list of names and values, selected by a prefix; more
// than 256 texts come back whole; a container that cannot take them and a
// Model that holds nothing are refused.
#include "jobsfixture.h"

namespace {

using jobstest::vrlstr;

class JobsAnnotations : public jobstest::JobsTest {};

const char k_annotated[] =
    "!@doc.title Annotation reader\n"
    "model ann\nuses \"vljobs\"\n"
    "declarations\n"
    "  !@doc.descr number of items\n"
    "  !@doc.unit pieces\n"
    "  N: integer\n"
    "  !@doc.descr a text\n"
    "  T: string\n"
    "end-declarations\n";

TEST_F(JobsAnnotations, OfTheCallingModel)
{
    struct Case {
        const char *stmts, *out;
    } cases[] = {
        {"getannidents(S)\nwriteln(S)\n", "{`N',`T'}\n"},
        {"getannotations(\"N\", \"\", S, V)\nwriteln(S, \" \", V)\n",
         "{`doc.descr',`doc.unit'} [(`doc.descr',number of items),(`doc.unit',pieces)]\n"},
        {"getannotations(\"N\", \"doc.u\", L)\nwriteln(L)\n", "[`doc.unit',`pieces']\n"},
        {"getannotations(\"\", \"\", L)\nwriteln(L)\n", "[`doc.title',`Annotation reader']\n"},
        {"getannotations(\"N\", \"zz\", L)\nwriteln(L, getsize(L))\n", "[]0\n"},
        {"getannotations(\"nosuch\", \"\", S, V)\nwriteln(S, V)\n", "{}[]\n"},
    };
    for (const Case &c : cases) {
        std::string src = std::string(k_annotated) +
                          "declarations\n  S: set of string\n  V: array(string) of string\n"
                          "  L: list of string\nend-declarations\n" + c.stmts + "end-model\n";
        EXPECT_EQ(output(src), c.out) << c.stmts;
    }
}

TEST_F(JobsAnnotations, OfALoadedSubmodel)
{
    std::string many = "model many\n";
    for (int k = 0; k < 150; k++)
        many += "!@a" + std::to_string(1000 + k) + " v" + std::to_string(k) + "\n";
    many += "end-model\n";
    std::string sub = bim("ann", std::string(k_annotated) + "end-model\n");
    std::string big = bim("many", many);
    std::string out = output(
        "model m\nuses \"vljobs\"\n"
        "declarations\n  M, B: Model\n  S: set of string\n  L: list of string\n"
        "  V: array(string) of string\nend-declarations\n"
        "load(M, " + vrlstr(sub) + ")\n"
        "getannotations(M, \"T\", \"doc\", L)\nwriteln(L)\n"
        "getannidents(M, S)\nwriteln(S)\n"
        "load(B, " + vrlstr(big) + ")\n"
        "getannotations(B, \"\", \"\", L)\nwriteln(getsize(L), \" \", getlast(L))\n"
        "getannotations(B, \"\", \"a\", S, V)\nwriteln(getsize(S), \" \", V(\"a1149\"))\n"
        "end-model\n");
    EXPECT_EQ(out, "[`doc.descr',`a text']\n{`N',`T'}\n300 v149\n150 v149\n");
}

TEST_F(JobsAnnotations, RefusalsGiveMessages)
{
    gentest::Result r = run("model m\nuses \"vljobs\"\n"
                            "declarations\n  M: Model\n  L: list of string\nend-declarations\n"
                            "getannotations(M, \"\", \"\", L)\nend-model\n");
    EXPECT_NE(r.err.find("JOBS: No model loaded."), std::string::npos) << r.err;
    r = run("model m\nuses \"vljobs\"\n"
            "declarations\n  S = {\"x\"}\nend-declarations\n"
            "getannidents(S)\nend-model\n");
    EXPECT_NE(r.err.find("JOBS: Set not valid"), std::string::npos) << r.err;
}

} // namespace
