/*
 * Initialisations blocks in compiled models: every kind of item written in
 * one block and read back in another through the text, bin and raw
 * formats and the mem and tmp streams; the text the writer produces and
 * its update mode over an existing file; the run's counters after partial
 * reads; malformed files ending the run with the reader's message; and
 * items the compiler refuses.
 */
#include <fstream>

#include "genfixture.h"

using namespace gentest;

namespace {

class GenInits : public GenTest {
  protected:
    std::string file(const char *name)
    {
        std::string p = dir + "/" + name;
        made.push_back(p);
        return p;
    }
    static void spit(const std::string &p, const std::string &text)
    {
        std::ofstream(p, std::ios::binary) << text;
    }
};

/* Writes every kind of item under labels prefixed with LP (the raw format
 * takes a label as the name of the item's own file), then reads them back
 * in a procedure into locals and globals that start empty. */
const char *k_roundtrip =
    "model rt\n"
    "parameters\n F = \"\"\n LP = \"\"\nend-parameters\n"
    "declarations\n I = 1..3\n"
    " n: integer; r: real; s: string; b: boolean\n"
    " S: set of string; R: range; L: list of real\n"
    " A: array(I) of real; D: dynamic array(S, 1..2) of integer\n"
    " P: array(I) of integer; Q: array(I) of real\n"
    " T2: set of string; D2: dynamic array(T2, 1..2) of integer\n"
    " P2: array(I) of integer; Q2: array(I) of real\n"
    "end-declarations\n"
    "n := -42; r := 2.5e-3; s := \"a b's\"; b := true\n"
    "S := {\"x\", \"y\"}; R := 3..6; L := [1.5, -2, 3]\n"
    "A(1) := 1; A(3) := 3.25; D(\"x\", 1) := 5; D(\"y\", 2) := 7\n"
    "P(1) := 5; P(3) := 7; Q(2) := 0.5; Q(3) := 1.5\n"
    "initializations to F\n"
    "  n as LP + \"n\"  r as LP + \"r\"  s as LP + \"s\"  b as LP + \"b\"\n"
    "  S as LP + \"S\"  R as LP + \"R\"  L as LP + \"L\"  A as LP + \"A\"  D as LP + \"D\"\n"
    "  [P, Q] as LP + \"PQ\"\n"
    "  evaluation of n * 2 as LP + \"twice\"\n"
    "  evaluation of S + {\"z\"} as LP + \"S3\"\n"
    "end-initializations\n"
    "procedure readback\n"
    " declarations\n  n2: integer; r2: real; s2: string; b2: boolean; tw: integer\n"
    "  S2, S3: set of string; R2: range; L2: list of real; A2: array(I) of real\n"
    " end-declarations\n"
    " initializations from F\n"
    "  n2 as LP + \"n\"  r2 as LP + \"r\"  s2 as LP + \"s\"  b2 as LP + \"b\"  tw as LP + \"twice\"\n"
    "  S2 as LP + \"S\"  S3 as LP + \"S3\"  R2 as LP + \"R\"  L2 as LP + \"L\"  A2 as LP + \"A\"\n"
    "  D2 as LP + \"D\"  [P2, Q2] as LP + \"PQ\"\n"
    " end-initializations\n"
    " writeln(getparam(\"nbread\"))\n"
    " writeln(n2, \"|\", r2, \"|\", s2, \"|\", b2, \"|\", tw)\n"
    " writeln(S2, S3, R2, L2, A2)\n"
    " writeln(T2, D2, P2, Q2)\n"
    "end-procedure\n"
    "readback\n"
    "end-model\n";

const char *k_roundtrip_out =
    "23\n"
    "-42|0.0025|a b's|true|-84\n"
    "{`x',`y'}{`x',`y',`z'}3..6[1.5,-2,3][1,0,3.25]\n"
    "{`x',`y'}[(`x',1,5),(`y',2,7)][5,0,7][0,0.5,1.5]\n";

TEST_F(GenInits, EveryItemKindRoundTripsThroughEachFormat)
{
    const std::string text = file("d.txt"), bin = file("d.bin");
    for (const char *l : {"n", "r", "s", "b", "S", "R", "L", "A", "D", "PQ", "twice", "S3"})
        file(l);
    struct Stream {
        std::string f, lp;
    } streams[] = {
        {text, ""},
        {"bin:" + bin, ""},
        {"raw:", dir + "/"},
        {"tmp:inits_rt.txt", ""},
        {"bin:mem:blk", ""},
    };
    for (const Stream &s : streams) {
        std::string params = "F=" + s.f + ",LP=" + s.lp;
        EXPECT_EQ(output(k_roundtrip, params.c_str()), k_roundtrip_out) << s.f;
    }
}

TEST_F(GenInits, TextWriterOutputAndUpdateMode)
{
    /* no file name: the current output stream */
    EXPECT_EQ(output(model("declarations n: integer; S: set of integer end-declarations\n"
                           "n := 4; S := {3, 1}\n"
                           "initializations to \"\"\n n S\n end-initializations\n"
                           "writeln(\"after\")")),
              "n: 4\nS: [3 1]\nafter\n");

    const std::string f = file("u.dat");
    spit(f, "! kept comment\na: 1\nb: [1 2] ! old b\nc: 'x'\n");
    const std::string src = model(
        "parameters\n F = \"\"\nend-parameters\n"
        "declarations b: array(1..2) of real; d: string; a: integer; c: string end-declarations\n"
        "b(2) := 0.5; d := \"new\"\n"
        "initializations to F\n b d\n end-initializations\n"
        "initializations from F\n a c b d\n end-initializations\n"
        "writeln(a, c, b, d)");
    EXPECT_EQ(output(src, ("F=" + f).c_str()), "1x[0,0.5]new\n");
    EXPECT_EQ(slurp(f), "! kept comment\na: 1\nb: [(1) 0 0.5] ! old b\nc: 'x'\nd: new\n");
}

TEST_F(GenInits, CountersAfterPartialReadsAndOpenFailures)
{
    const std::string f = file("p.dat");
    spit(f, "a: 1 other: [1 2 3] c: [4 5]\n");
    const std::string src = model(
        "parameters\n F = \"\"\n G = \"\"\nend-parameters\n"
        "declarations a, b: integer; c: list of integer end-declarations\n"
        "setparam(\"ioctrl\", true)\n"
        "initializations from F\n a b c\n end-initializations\n"
        "writeln(a, \" \", c, \" \", getparam(\"nbread\"), \" \", getparam(\"iostatus\"))\n"
        "initializations to G\n a\n end-initializations\n"
        "writeln(getparam(\"iostatus\"))\n"
        "initializations from F\n a as \"nowhere\"\n end-initializations\n"
        "writeln(getparam(\"nbread\"), \" \", getparam(\"iostatus\"))\n"
        "setparam(\"ioctrl\", false)\n"
        "initializations from F\n b\n end-initializations\n"
        "writeln(\"not reached\")");
    Result r = run(src, ("F=" + f + ",G=" + dir + "/no/such/dir.dat").c_str());
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.out, "1 [4,5] 3 1\n2\n0 1\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("failed for: `b'."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("failed for: `nowhere'."), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Initialization to file"), std::string::npos) << r.err;
}

TEST_F(GenInits, MalformedFilesEndTheRunWithTheReadersMessage)
{
    struct Case {
        const char *text, *decl, *want;
    } cases[] = {
        {"v: 1\n\nw: [1 2\n", "w: set of integer", "line 3"},
        {"w: [(1) 2 (x) 3]", "w: array(1..3) of integer", "label `w'"},
        {"! c\nw: [a b]", "w: set of integer", "at (2,4) of"},
        {"w: [1 2 3 4]", "w: array(1..3) of integer", "out of range"},
        {"w: 2.5", "w: integer", "integer expected"},
    };
    const std::string f = file("bad.dat");
    for (const Case &c : cases) {
        spit(f, c.text);
        std::string src = model(std::string("parameters\n F = \"\"\nend-parameters\n") +
                                "declarations " + c.decl + " end-declarations\n" +
                                "initializations from F\n w\n end-initializations\n" +
                                "writeln(\"not reached\")");
        Result r = run(src, ("F=" + f).c_str());
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_NE(r.status, 0) << c.text;
        EXPECT_EQ(r.out, "") << c.text;
        EXPECT_NE(r.err.find(c.want), std::string::npos) << c.text << "\n" << r.err;
        EXPECT_NE(r.err.find("failed for: `w'"), std::string::npos) << c.text << "\n" << r.err;
    }
}

TEST_F(GenInits, ItemsTheCompilerRefuses)
{
    struct Case {
        const char *body;
        int number;
    } cases[] = {
        {"declarations x: integer end-declarations\n"
         "initializations from \"f\"\n evaluation of x + 1 as \"x\"\n end-initializations",
         260},
        {"declarations N = 3 end-declarations\ninitializations from \"f\"\n N\n end-initializations",
         222},
        {"declarations S = {1, 2} end-declarations\ninitializations from \"f\"\n S\n end-initializations",
         222},
        {"parameters\n P = 1\nend-parameters\ninitializations from \"f\"\n P\n end-initializations",
         222},
        {"forall(i in 1..2) do\n initializations from \"f\"\n i\n end-initializations\nend-do", 222},
        {"procedure p\nend-procedure\ninitializations to \"f\"\n p\n end-initializations", 261},
        {"declarations a: array(1..2) of real; x: real end-declarations\n"
         "initializations to \"f\"\n [a, x] as \"t\"\n end-initializations",
         262},
        {"declarations a: array(1..2) of real; c: array(1..2, 1..2) of real end-declarations\n"
         "initializations to \"f\"\n [a, c] as \"t\"\n end-initializations",
         263},
        {"declarations x: real end-declarations\ninitializations to \"f\"\n x as 5\n end-initializations",
         221},
        {"declarations x: real end-declarations\ninitializations to 7\n x\n end-initializations", 221},
        {"initializations to \"f\"\n nothing\n end-initializations", 200},
    };
    for (const Case &c : cases) {
        Result r = run(model(c.body));
        EXPECT_EQ(r.rc, 2) << c.body << "\n" << r.msgs;
        ASSERT_FALSE(r.numbers.empty()) << c.body;
        EXPECT_EQ(r.numbers[0], c.number) << c.body << "\n" << r.msgs;
    }
}

} // namespace
