/*
 * Where run-time errors are located, the line table and the debug
 * information of debug mode, the system comment and the identifier block.
 */
#include "genfixture.h"

#include <algorithm>

#include "vlintrospect.h"
#include "vlopcodes.h"

using namespace gentest;

namespace {

class GenDebug : public GenTest {};

const char *kDivModel = "model t\n"
                        "declarations a, b: integer end-declarations\n"
                        "function f(x: integer): integer\n"
                        "  returned := 10 div x\n"
                        "end-function\n"
                        "a := 1\n"
                        "b := f(a - 1)\n"
                        "writeln(b)\n"
                        "end-model\n";

TEST_F(GenDebug, RuntimeErrorsNameTheirSourceLine)
{
    // The location must be the same with and without debug mode, since it comes from the line
    // table and not from the line marks.
    for (int debug = 0; debug < 2; debug++) {
        vc_genopts o = {};
        o.debug = debug;
        Result r = run(kDivModel, "", o);
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_EQ(r.status, VLST_MATH);
        EXPECT_NE(r.err.find("Error located at line 4 of `t.vrl'"), std::string::npos)
            << "debug " << debug << ": " << r.err;
        EXPECT_EQ(r.out, "");
    }
    /* Secured: no line table, no location. */
    vc_genopts o = {};
    // The status is compared here too, so that the missing location cannot be due to a run that
    // simply did not fail.
    o.secured = 1;
    Result r = run(kDivModel, "", o);
    EXPECT_EQ(r.status, VLST_MATH);
    EXPECT_EQ(r.err.find("Error located"), std::string::npos) << r.err;
}

TEST_F(GenDebug, ExitFromASubroutineEndsTheRun)
{
    // exit inside a procedure must leave the main program as well, not just return to it. It
    // counts as a normal end: the status is 0 and the 4 is found in exitcode, while the text
    // written before the exit is kept.
    Result r = run(model("procedure stop(c: integer)\n writeln(\"bye\")\n exit(c)\nend-procedure\n"
                         "stop(4)\nwriteln(\"not reached\")"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.exitcode, 4);
    EXPECT_EQ(r.out, "bye\n");
}

/* The loaded model's line table: one index per statement, in code order,
 * line marks present only in debug mode. */
TEST_F(GenDebug, LineTableAndMarks)
{
    const std::string src = model("declarations a: integer end-declarations\n"
                                  "a := 1\n"
                                  "procedure p\n"
                                  "  a += 1\n"
                                  "end-procedure\n"
                                  "p\n");
    for (int debug = 0; debug < 2; debug++) {
        vc_genopts o = {};
        o.debug = debug;
        bimwriter *w = nullptr;
        Result r = compile(src, o, &w);
        ASSERT_EQ(r.rc, 0) << r.msgs;
        std::string bim = dir + "/lt" + std::to_string(debug) + ".bim";
        made.push_back(bim);
        bimwopts wo = {};
        ASSERT_EQ(bimw_writefile(w, &wo, bim.c_str()), 0) << bimw_error(w);
        bimw_destroy(w);
        TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
        ASSERT_NE(m, nullptr);
        int count = 0, nfiles = 0;
        uint32_t lines[8];
        const char *files[2];
        // Declarations and the procedure's heading and end have no index; the three are the two
        // assignments and the call.
        ASSERT_EQ(TRNMdbg_getnblndx(m), 3) << "three statements";
        // The call is given no array sizes, so lines and files must be large enough for the model
        // loaded. A longer source or more included files would need larger arrays.
        TRNMdbg_getlndx(m, &count, lines, &nfiles, files);
        ASSERT_GE(count, 3);
        /* main's statements first (main is at code offset 0), then p's */
        EXPECT_EQ(lines[0] & 0xFFFFFF, 3u);
        EXPECT_EQ(lines[1] & 0xFFFFFF, 7u);
        EXPECT_EQ(lines[2] & 0xFFFFFF, 5u);
        ASSERT_EQ(nfiles, 1);
        EXPECT_STREQ(files[0], "t.vrl");
        // A std::string must not be built from a null pointer, so a model without a comment is
        // treated as having an empty one. The next check works in both directions: the mark has to
        // be there in debug mode and absent otherwise.
        const char *sys = m->syscomment ? m->syscomment : "";
        EXPECT_EQ(std::string(sys).find(",debug") != std::string::npos, debug == 1) << sys;
        EXPECT_EQ(m->haslinemarks, debug);
        TRNMunloadmod(m);
    }
}

TEST_F(GenDebug, IdentifierBlock)
{
    vc_genopts o = {};
    o.info = 1;
    bimwriter *w = nullptr;
    Result r = compile("model t\nparameters\n P = 2.5\nend-parameters\n"
                       "declarations\n N = 3\n s: string\nend-declarations\n"
                       "function f(a: integer, b: real): string\nend-function\n"
                       "procedure g\nend-procedure\nend-model\n",
                       o, &w);
    ASSERT_EQ(r.rc, 0) << r.msgs;
    bimw_destroy(w);
    // Each entry is a letter for the kind, the name and the type: P for the parameter P, C for the
    // constant N, X for the variable s and U for subroutines. A subroutine also gives its number
    // of parameters and one letter for each, so f with an integer and a real is 2,ir followed by
    // its result type. The procedure g has neither parameters nor a result, which leaves both
    // places empty.
    EXPECT_EQ(r.info, "DICO_START\nPP:real\nCN:integer\nXs:string\nUf,2,ir:string\nUg,0,:\nDICO_END\n");
}

} // namespace

namespace {

struct Stop {
    int line;
    std::vector<std::string> locals;
    int i;  /* value of the local i, or -1 */
};

// Handed to the callback through its untyped data pointer. The model is only borrowed: the test
// loads it before the session starts and unloads it once the stops have been checked.
struct Session {
    TRNMmodel *m;
    std::vector<Stop> stops;
};

int step_cb(void *data, int event, int lndx)
{
    Session *s = (Session *)data;
    // Other events are not stops at a statement; they are left out of the record so that the list
    // of lines holds statements only.
    if (event != 0 && event != VLST_BREAK)
        return 0;
    Stop st;
    int line = 0;
    const char *file = nullptr;
    TRNMdbg_getlocation(s->m, lndx, &line, &file);
    st.line = line;
    int cursor = 0;
    const char *name;
    // The limit of 20 names ends the walk even if the cursor never reached its end, so such a
    // failure shows up as a wrong list and not as a test that hangs.
    while ((name = TRNMdbg_getnextlocal(s->m, &cursor)) != nullptr && st.locals.size() < 20)
        st.locals.push_back(name);
    uint32_t v[2] = {0, 0};
    // The lookup depends on where the run has stopped: i is found only while the loop's block is
    // active. As the loop gives i the values 1 and 2, -1 cannot be mistaken for one of them.
    st.i = TRNMfindident(s->m, "i", v) ? (int)v[0] : -1;
    s->stops.push_back(st);
    // The stop has been stored by now, so the 40th one is recorded and then lets the run go on
    // without further stops.
    return s->stops.size() < 40 ? -1 : 0; /* step into, then run on */
}

TEST_F(GenDebug, DebuggerSeesLocalsOfSubroutinesAndLoops)
{
    const std::string src = "model t\n"                              /* 1 */
                            "procedure p(a: integer)\n"              /* 2 */
                            "  declarations k: integer end-declarations\n"
                            "  k := a\n"                             /* 4 */
                            "  forall(i in 1..2) do\n"               /* 5 */
                            "    k += i\n"                           /* 6 */
                            "  end-do\n"
                            "end-procedure\n"
                            "p(5)\n"                                 /* 9 */
                            "end-model\n";
    vc_genopts o = {};
    o.debug = 1;
    bimwriter *w = nullptr;
    Result r = compile(src, o, &w);
    ASSERT_EQ(r.rc, 0) << r.msgs;
    std::string bim = dir + "/dbg.bim";
    made.push_back(bim);
    bimwopts wo = {};
    ASSERT_EQ(bimw_writefile(w, &wo, bim.c_str()), 0) << bimw_error(w);
    bimw_destroy(w);
    TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
    ASSERT_NE(m, nullptr);
    Session s{m, {}};
    ASSERT_EQ(TRNMdbg_setbrkp(m, 0), 0);
    int code = 0;
    ASSERT_EQ(TRNMdbg_runmod(m, &code, "", step_cb, &s), 0);
    std::vector<int> lines;
    for (const Stop &st : s.stops)
        lines.push_back(st.line);
    EXPECT_EQ(lines, (std::vector<int>{9, 4, 5, 6, 6}));
    ASSERT_EQ(s.stops.size(), 5u);
    EXPECT_TRUE(s.stops[0].locals.empty());
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Sorted because the order of a and k within one block is not part of what is tested. In the
    // loop body the order does matter: i has to come before the two names of the procedure.
    EXPECT_EQ(sorted(s.stops[1].locals), (std::vector<std::string>{"a", "k"}));
    EXPECT_EQ(s.stops[3].locals.size(), 3u);
    EXPECT_EQ(s.stops[3].locals[0], "i") << "the loop's block first";
    EXPECT_EQ(s.stops[3].i, 1);
    EXPECT_EQ(s.stops[4].i, 2);
    EXPECT_EQ(s.stops[1].i, -1);
    TRNMunloadmod(m);
}

} // namespace

namespace {

TEST_F(GenDebug, ErrorsInIncludedFilesNameThatFile)
{
    std::string main = dir + "/main.vrl", inc = dir + "/inc.vrl";
    made.insert(made.end(), {main, inc});
    FILE *f = fopen(inc.c_str(), "w");
    fputs("function g(x: integer): integer\n  returned := 1 div x\nend-function\n", f);
    fclose(f);
    f = fopen(main.c_str(), "w");
    fputs("model t\ninclude \"inc.vrl\"\nwriteln(g(1))\nwriteln(g(0))\nend-model\n", f);
    fclose(f);
    vf_diag d;
    vf_unit u;
    ASSERT_EQ(vf_parse_file(main.c_str(), vf_file_reader(), &d, &u), 0);
    vc_genopts o = {};
    bimwriter *w = nullptr;
    std::string info;
    ASSERT_EQ(vc_generate(&u, &o, &d, &w, &info), 0);
    // The parsed unit is needed only until the code has been generated; from here on the writer w
    // is used alone.
    vf_unit_free(&u);
    std::string bim = dir + "/inc.bim", out = dir + "/inc.out", err = dir + "/inc.err";
    made.insert(made.end(), {bim, out, err});
    bimwopts wo = {};
    ASSERT_EQ(bimw_writefile(w, &wo, bim.c_str()), 0) << bimw_error(w);
    bimw_destroy(w);
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, out.c_str()), 0);
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_ERROR, err.c_str()), 0);
    TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
    ASSERT_NE(m, nullptr);
    int code = 0;
    // g(1) prints 1 before g(0) divides by zero, so the output shows that the included function
    // also works, and that text written before the fault is kept.
    EXPECT_EQ(TRNMrunmod(m, &code, ""), VLST_MATH);
    TRNMunloadmod(m);
    TRNMsetdefstream(nullptr, VLF_WRITE, nullptr);
    TRNMsetdefstream(nullptr, VLF_ERROR, nullptr);
    EXPECT_EQ(slurp(out), "1\n");
    std::string e = slurp(err);
    EXPECT_NE(e.find("Error located at line 2 of `"), std::string::npos) << e;
    EXPECT_NE(e.find("inc.vrl'"), std::string::npos) << e;
}

} // namespace
