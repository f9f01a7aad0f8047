/*
 * Programs the generator refuses: each reports its error once, with its
 * number at its own line, and nothing is written (result 2). Also the
 * message form, and trees the parser's recovery leaves behind.
 */
#include "genfixture.h"

using namespace gentest;

namespace {

class GenErrors : public GenTest {};

struct Broken {
    const char *src;          /* the model body; line 2 is the body's first */
    std::vector<int> numbers; /* expected message numbers, in order */
    std::vector<int> lines;
};

TEST_F(GenErrors, SemanticErrorsAtTheirLines)
{
    const Broken cases[] = {
        {"options noimplicit\nx := 1", {200}, {3}},
        {"declarations a: integer\n a: real end-declarations", {201}, {3}},
        {"writeln(1 + \"a\" * 2)", {202}, {2}},
        {"declarations a: integer end-declarations\na := 2.5", {203}, {3}},
        {"declarations N = 3 end-declarations\nN := 4", {204}, {3}},
        {"writeln(abs(1, 2))", {205}, {2}},
        {"procedure p(a: integer)\nend-procedure\np(\"x\")", {206}, {4}},
        {"procedure p\nend-procedure\nwriteln(p)", {207}, {4}},
        {"break", {208}, {2}},
        {"if 1 then writeln(1) end-if", {209}, {2}},
        {"forall(i in 1..2.5) writeln(i)", {210}, {2}},
        {"declarations k: integer end-declarations\ncase 1 of\nk: writeln\nend-case", {211}, {4}},
        {"returned := 1", {212}, {2}},
        {"forward procedure q\nq", {213}, {2}},
        {"procedure p\nend-procedure\nprocedure p\nend-procedure", {214}, {4}},
        {"writeln(getparam(\"nosuch\"))", {215}, {2}},
        {"setparam(\"modelname\", \"x\")", {216}, {2}},
        {"declarations s: array(1..2) of set of mpvar end-declarations", {217}, {2}},
        /* no second message for the uses of what could not be declared */
        {"declarations s: array(1..2) of set of mpvar end-declarations\ns := 1\nwriteln(s)", {217}, {2}},
        {"procedure p(a: array(1..2) of list of integer)\nend-procedure\np(1)", {217}, {2}},
        /* messages in source order although headers are read first */
        {"options noimplicit\nx := 1\nprocedure p(a: array(1..2) of list of integer)\nend-procedure\nprocedure p\nend-procedure\nprocedure p\nend-procedure",
         {200, 217, 214}, {3, 4, 8}},
        /* reset takes one value of a module type that can be reset */
        {"declarations k: integer end-declarations\nreset(k)", {217}, {3}},
        {"declarations r: record a: integer end-record end-declarations\nreset(r)", {217}, {3}},
        {"reset", {205}, {2}},
        {"declarations k: integer end-declarations\nk := reset(k)", {217}, {3}},
        {"case 2 of\n1: writeln\n1: writeln\nend-case", {219}, {4}},
        {"forall(i in 1..3) i := 2", {222}, {2}},
        {"declarations s: string end-declarations\nsetparam(\"realfmt\", s)\nwriteln(getparam(s))", {229}, {4}},
        {"forward function f(a: integer): real\nfunction f(a: integer): integer\nend-function", {226}, {3}},
        {"uses \"nosuchmodule\"", {230}, {2}},
        {"options noimplicit\nwriteln(1)\nq := 2\nwriteln(q + 1)\nwriteln(\"a\" - 1)", {200, 200, 202}, {4, 5, 6}},
        {"declarations a: integer end-declarations\nfunction f(x: integer): integer\n returned := y\nend-function\na := f(1, 2)",
         {200, 206}, {4, 6}},
    };
    for (const Broken &c : cases) {
        Result r = run(model(c.src));
        EXPECT_EQ(r.rc, 2) << c.src << "\n" << r.msgs;
        EXPECT_EQ(r.numbers, c.numbers) << c.src << "\n" << r.msgs;
        EXPECT_EQ(r.lines, c.lines) << c.src << "\n" << r.msgs;
    }
}

TEST_F(GenErrors, MessagesNameTheCandidates)
{
    Result r = run(model("function f(a: integer): integer\nend-function\nfunction f(a: string): integer\nend-function\n"
                         "writeln(f(true))"));
    EXPECT_EQ(r.msgs,
              "Vorla: E-206 at (6,9) of `t.vrl': No version of `f' takes (boolean); candidates: "
              "f(integer): integer; f(string): integer.\n");
    r = run(model("declarations a: integer end-declarations\na := \"x\""));
    EXPECT_EQ(r.msgs, "Vorla: E-203 at (3,6) of `t.vrl': Cannot assign a value of type string to "
                      "`a' of type integer.\n");
}

TEST_F(GenErrors, NoOutputAfterErrorsAndNoCrashOnPartialTrees)
{
    bimwriter *w = reinterpret_cast<bimwriter *>(1);
    Result r = compile(model("options noimplicit\nx := 1"), vc_genopts{}, &w);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(w, nullptr);
    /* Broken sources: the front end reports, the generator must not crash
     * on what its recovery left (run on the tree even after syntax errors). */
    const char *broken[] = {
        "model t\nif then\nend-if\nend-model\n",
        "model t\nforall(in 1..) do\nend-do\nend-model\n",
        "model t\nfunction f(: integer\nend-function\nwriteln(f(\nend-model\n",
        "model t\ndeclarations a: end-declarations\na := \nend-model\n",
        "model t\ncase of\n: writeln\nend-case\nend-model\n",
        "model t\nwriteln(1 +)\nprocedure\nend-procedure\nwhile do end-do\nrepeat until\nend-model\n",
        "model t\nparameters\nN =\nend-parameters\nwriteln(N:)\nexit(\nend-model\n",
    };
    for (const char *src : broken) {
        vf_diag d;
        vf_unit u;
        vf_parse_text("t.vrl", src, strlen(src), vf_file_reader(), &d, &u);
        vc_genopts o = {};
        bimwriter *out = nullptr;
        std::string info;
        int rc = vc_generate(&u, &o, &d, &out, &info);
        if (out)
            bimw_destroy(out);
        EXPECT_TRUE(rc == 0 || rc == 2) << src;
        vf_unit_free(&u);
    }
}

} // namespace
