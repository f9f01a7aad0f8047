/*
 * Stream, reading, clock, random, message-domain and publication functions
 * compiled from Vorla source and run: output conversions against glibc's
 * snprintf, values read from a data file against strtol/strtod (bad tokens
 * reported as read errors), streams opened, selected and written by
 * number, the random generator's check value, a model's own message
 * domain through a catalogue made by GNU msgfmt, names published for a
 * host, and a stop request from the host interrupting a running model.
 */
#include <errno.h>
#include <stdarg.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

#include "genfixture.h"
#include "trnnls.h"
#include "vlintrospect.h"

using namespace gentest;

class GenIO : public GenTest {
  protected:
    std::string file(const std::string &name, const std::string &text)
    {
        std::string p = dir + "/" + name;
        std::ofstream(p, std::ios::binary) << text;
        made.push_back(p);
        return p;
    }

    /* Compiles src, loads it and hands it to use before unloading; the
     * text printed on the default output goes to *printed. */
    template <class F> void with_model(const std::string &src, F use, std::string *printed = nullptr)
    {
        bimwriter *w = nullptr;
        Result r = compile(src, vc_genopts{}, &w);
        ASSERT_EQ(r.rc, 0) << r.msgs;
        std::string bim = dir + "/h" + std::to_string(++runs) + ".bim";
        std::string out = dir + "/hout" + std::to_string(runs) + ".txt";
        made.insert(made.end(), {bim, out});
        bimwopts wo = {};
        ASSERT_EQ(bimw_writefile(w, &wo, bim.c_str()), 0);
        bimw_destroy(w);
        ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, out.c_str()), 0);
        TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
        ASSERT_NE(m, nullptr);
        use(m);
        TRNMunloadmod(m);
        TRNMsetdefstream(nullptr, VLF_WRITE, nullptr);
        if (printed)
            *printed = slurp(out);
    }
};

static std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
static std::string fmt(const char *f, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, f);
    vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

/* write/fwrite conversions and strfmt against snprintf for a grid of
 * values, widths and precisions (the conversions both share). */
TEST_F(GenIO, ConversionsMatchSnprintf)
{
    const double reals[] = {0.0, 3.14159, -2.5, 1234.5678, 1e-5, -0.000123, 98765.4321};
    const int ints[] = {0, 7, -42, 123456, INT_MIN + 1};
    const int widths[] = {0, 1, 6, 12, -9};
    const int precs[] = {0, 2, 5};
    std::string src = "model t\ndeclarations k: integer end-declarations\n", want;
    for (double x : reals)
        for (int w : widths) {
            for (int p : precs) {
                src += fmt("writeln(%.17g:%d:%d, \"|\", strfmt(%.17g, %d, %d))\n", x, w, p, x, w, p);
                want += fmt("%*.*f|%*.*f\n", w, p, x, w, p, x);
            }
            src += fmt("writeln(strfmt(%.17g, %d))\n", x, w);
            want += fmt("%*g\n", w, x);
        }
    for (int i : ints)
        for (int w : widths) {
            src += fmt("writeln(%d:%d, \"|\", strfmt(%d, %d))\n", i, w, i, w);
            want += fmt("%*d|%*d\n", w, i, w, i);
        }
    /* values on a stream chosen by number while another one is current */
    std::string path = dir + "/fw.txt", other = dir + "/other.txt", fwant;
    made.insert(made.end(), {path, other});
    src += "fopen(\"" + path + "\", F_OUTPUT)\nk := getfid(F_OUTPUT)\nfopen(\"" + other +
           "\", F_OUTPUT)\n";
    for (int i : ints) {
        src += fmt("fwrite(k, %d, \" 100%% \", %d > 0, \",\")\nwrite(\"-\")\n", i, i);
        fwant += fmt("%d 100%% %s,", i, i > 0 ? "true" : "false");
    }
    /* fwrite takes widths and precisions as write does */
    for (int w : widths) {
        for (double x : reals) {
            src += fmt("fwrite(k, %.17g:%d:%d, \"|\", %.17g:%d, \"|\")\n", x, w, 3, x, w);
            fwant += fmt("%*.*f|%*s|", w, 3, x, w, fmt("%g", x).c_str());
        }
        src += fmt("fwrite(k, %d:%d, \"|\", \"ab\":%d, \"|\", true:%d)\n", ints[2], w, w, w);
        fwant += fmt("%*d|%*s|%*s", w, ints[2], w, "ab", w, "true");
        src += fmt("fwriteln(k, %d:k-k+%d:2)\n", 5, w);
        fwant += fmt("%*.2f\n", w, 5.0);
    }
    src += "fwriteln(k, \"s\", 2.5, {1, 3}, [\"a\"])\nfflush\nfclose(F_OUTPUT)\n"
           "fselect(k)\nfclose(F_OUTPUT)\nend-model\n";
    fwant += "s2.5{1,3}[`a']\n";
    EXPECT_EQ(output(src), want);
    EXPECT_EQ(slurp(path), fwant);
    EXPECT_EQ(slurp(other), std::string(sizeof ints / sizeof ints[0], '-'));
}

/* Values read by readln from a data file: integers against strtol (within 32 bits), reals
 * against strtod (for texts whose digit-by-digit value is the nearest
 * double: the tokenizer does not round like strtod); a token that is no value of the type is a read error,
 * which with ioctrl on sets iostatus and leaves the rest of the line. */
TEST_F(GenIO, ReadingMatchesStrtolAndStrtod)
{
    const char *itoks[] = {"42", "-17", "+8", "0", "2147483647", "12.5", "abc", "99999999999"};
    const char *rtoks[] = {"3.5", "-0.25", "1e3", "2.5E-2", ".5", "7", "-7", "1.5e10", "x1", "-"};
    std::string data, want;
    for (const char *t : itoks) {
        data += std::string("i ") + t + " rest\n";
        errno = 0;
        char *end;
        long v = strtol(t, &end, 10);
        /* a model's integer has 32 bits: a value beyond them is a read error */
        bool fits = v >= INT32_MIN && v <= INT32_MAX;
        want += *end || errno || !fits ? "bad\n" : fmt("%ld\n", v);
    }
    for (const char *t : rtoks) {
        data += std::string("r ") + t + "\n";
        char *end;
        double v = strtod(t, &end);
        want += *end || end == t ? "bad\n" : fmt("%.17g\n", v);
    }
    std::string path = file("data.txt", "! a comment\n\n" + data);
    std::string src = model("declarations k: string; i: integer; r: real end-declarations\n"
                            "setparam(\"ioctrl\", true)\nsetparam(\"realfmt\", \"%.17g\")\n"
                            "fopen(\"" + path + "\", F_INPUT)\n"
                            "while (not iseof) do\n"
                            "  fskipline(\"!\\n\")\n"
                            "  read(k)\n"
                            "  if k = \"i\" then readln(i) else readln(r) end-if\n"
                            "  if getparam(\"iostatus\") <> 0 then writeln(\"bad\")\n"
                            "  elif k = \"i\" then writeln(i) else writeln(r) end-if\n"
                            "end-do\nfclose(F_INPUT)");
    Result r = run(src);
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, want);
    EXPECT_NE(r.err.find("Read error (`i')"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Read error (`r')"), std::string::npos) << r.err;
}

/* Several targets: scalars of every basic type and array entries, nbread
 * counting the values of the last read; without ioctrl a bad token ends
 * the run in error, naming the target. */
TEST_F(GenIO, ReadTargetsAndFailures)
{
    std::string path = file("v.txt", "5 'two words' TRUE 0\n7 yes 2\n2.5 'z'\n");
    std::string decls = "declarations i: integer; s: string; b, c: boolean; I: set of string\n"
                        "  A: dynamic array(I, 1..3) of real; S: array(1..2) of string\n"
                        "end-declarations\nfopen(\"" + path + "\", F_INPUT)\n";
    EXPECT_EQ(output(model(decls + "read(i, s, b, c)\nwriteln(i, s, b, c, getparam(\"nbread\"))\n"
                                   "readln\nreadln(i, b, c)\nwriteln(i, b, c = true, getparam(\"nbread\"))\n"
                                   "read(A(\"x\", i - 5), S(2))\n"
                                   "writeln(A, S, getparam(\"nbread\"))\n")),
              "5two wordstruefalse4\n7falsetrue3\n[(`x',2,2.5)][,z]2\n");
    Result r = run(model(decls + "read(i)\nread(s)\nread(i, i)\nwriteln(\"not reached\")"));
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Read error (`i')"), std::string::npos) << r.err;
    /* fields of records, also of records in arrays */
    std::string rec = "declarations R = record n: integer; t: string; ok: boolean end-record\n"
                      "  r: R; Q: array(1..2) of R\nend-declarations\nfopen(\"" + path +
                      "\", F_INPUT)\n";
    EXPECT_EQ(output(model(rec + "read(r.n, r.t, r.ok)\nreadln\nread(Q(2).n)\n"
                                 "writeln(r.n, r.t, r.ok, Q(2).n, Q(1).n)\n")),
              "5two wordstrue70\n");
    r = run(model(rec + "readln\nreadln\nread(r.n)\n"));
    EXPECT_NE(r.err.find("Read error (`r.n')"), std::string::npos) << r.err;
}

/* Compile-time errors of the new functions. */
TEST_F(GenIO, Errors)
{
    struct {
        const char *body;
        int number;
    } cases[] = {
        {"declarations N = 3 end-declarations\nread(N)", VC_E_NOT_ASSIGNABLE},
        {"forall(i in 1..2) read(i)", VC_E_READONLY},
        {"declarations i: integer end-declarations\nread(i + 1)", VC_E_NOT_ASSIGNABLE},
        {"fopen(3, F_INPUT)", VC_E_NO_OVERLOAD},
        {"fclose", VC_E_NARGS},
        {"declarations x: boolean end-declarations\nx := iseof(1)", VC_E_NARGS},
        {"declarations x: integer end-declarations\nx := gettext(\"a\", 1)", VC_E_NO_OVERLOAD},
        {"writeln(fopen(\"a\", F_INPUT))", VC_E_NOT_FUNCTION},
        {"declarations i: integer end-declarations\npublish(\"n\", i)", VC_E_NO_OVERLOAD},
        {"fwrite(\"a\", 1)", VC_E_VALUE_TYPE},
        {"declarations A: array(1..2) of real end-declarations\nread(A(3))", VC_E_INDEX_RANGE},
    };
    for (const auto &c : cases) {
        bimwriter *w = nullptr;
        Result r = compile(model(c.body), vc_genopts{}, &w);
        bimw_destroy(w);
        EXPECT_EQ(r.rc, 2) << c.body;
        ASSERT_FALSE(r.numbers.empty()) << c.body;
        EXPECT_EQ(r.numbers[0], c.number) << c.body << "\n" << r.msgs;
    }
}

/* Opening a missing file with ioctrl on: iostatus 1, reads read nothing;
 * a wrong stream number for fselect gives iostatus 3; stream names. */
TEST_F(GenIO, StreamFailuresWithIoctrl)
{
    std::string src = model("setparam(\"ioctrl\", true)\n"
                            "fopen(\"" + dir + "/missing.txt\", F_INPUT)\n"
                            "writeln(getparam(\"iostatus\"), \" \", getparam(\"iostatus\"))\n"
                            "fselect(99)\nwriteln(getparam(\"iostatus\"))\n"
                            "fopen(\"null:\", F_OUTPUT)\nwriteln(\"hidden\")\n"
                            "writeln(F_ERROR, getfname(F_OUTPUT))\nfclose(F_OUTPUT)\n"
                            "writeln(\"back\")");
    Result r = run(src);
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 0\n3\nback\n");
}

/* The generator's check value: 10 000 steps from seed 1 give 1043618065;
 * that state is drawn a little later through the shuffle table. Seeds 0
 * and 1, 5 and -5 give the same sequences; every value lies in (0, 1). */
TEST_F(GenIO, RandomCheckValueAndSeeds)
{
    std::string src =
        model("declarations v: integer; found: integer; ok: boolean; a, b: real end-declarations\n"
              "setrandseed(1)\nok := true\n"
              "forall(k in 1..11000) do\n"
              "  a := random\n  ok := ok and a > 0 and a < 1\n"
              "  if round(a * 2147483647) = 1043618065 and found = 0 then found := k end-if\n"
              "end-do\n"
              "writeln(ok, \" \", found > 9959)\n"
              "setrandseed(0); a := random; setrandseed(1); b := random; writeln(a = b)\n"
              "setrandseed(5); a := random; setrandseed(-5); b := random; writeln(a = b)\n"
              "setrandseed(5); a := random; setrandseed(6); b := random; writeln(a = b)");
    EXPECT_EQ(output(src), "true true\ntrue\ntrue\nfalse\n");
}

/* The clock: with utc on, getclock is getdate days plus gettime ms. */
TEST_F(GenIO, Clock)
{
    std::string src = model("declarations d, t: integer; c: real end-declarations\n"
                            "setparam(\"utc\", true)\n"
                            "d := getdate; t := gettime; c := getclock\n"
                            "writeln(abs(c - (d * 86400 + t / 1000)) < 2, \" \", t >= 0 and t < 86400000)");
    EXPECT_EQ(output(src), "true true\n");
}

/* A model's own message domain, translated through a catalogue that GNU
 * msgfmt made; unknown domains and messages leave the text unchanged. */
TEST_F(GenIO, MessageDomainThroughMsgfmtCatalogue)
{
    std::string po = file("vtest.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                      "msgid \"Hello\"\nmsgstr \"Bonjour\"\n\n"
                                      "msgid \"Bye %d\"\nmsgstr \"Au revoir \xc3\xa9 %d\"\n");
    std::string ldir = dir + "/locale";
    std::string cmd = "mkdir -p " + ldir + "/fr/LC_MESSAGES && msgfmt -o " + ldir +
                      "/fr/LC_MESSAGES/vtest.mo " + po;
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::string old = TNLSsetlang(nullptr);
    TNLSsetlang("fr");
    std::string src = model("declarations d, e: integer end-declarations\n"
                            "setparam(\"localedir\", \"" + ldir + "\")\n"
                            "d := bindtextdomain(\"vtest\")\ne := bindtextdomain(\"\")\n"
                            "writeln(d, \" \", e, \" \", gettext(d, \"Hello\"), \"|\", gettext(d, \"Other\"),"
                            " \"|\", gettext(e, \"Hello\"), \"|\", gettext(7, \"Hello\"), \"|\", gettext(d, \"Bye %d\"))");
    std::string out = output(src);
    TNLSsetlang(old.c_str());
    system(("rm -rf " + ldir).c_str());
    EXPECT_EQ(out, "0 -1 Bonjour|Other|Hello|Hello|Au revoir \xc3\xa9 %d\n");
}

/* Published names are found by the host after the run, with the set
 * structure and element type; withdrawn names are gone; a bad name is an
 * input/output failure. */
TEST_F(GenIO, PublishedNamesFoundByHost)
{
    std::string src = model("declarations S: set of string; L: list of integer\n"
                            "  A: array(1..3) of real; P: record x: real end-record end-declarations\n"
                            "S := {\"a\", \"b\"}; L := [4, 5]; A(2) := 1.5\n"
                            "publish(\"pubS\", S); publish(\"pubL\", L); publish(\"pubA\", A)\n"
                            "publish(\"pubP\", P)\n"
                            "publish(\"gone\", S); unpublish(\"gone\"); unpublish(\"never\")\n"
                            "publish(\"pubT\", S + {\"c\"})\n"
                            "setparam(\"ioctrl\", true)\n"
                            "publish(\"bad name\", S); writeln(getparam(\"iostatus\"))\n"
                            "publish(\"pubS\", L); writeln(getparam(\"iostatus\"))");
    std::string printed;
    with_model(src, [&](TRNMmodel *m) {
        int code = -1;
        ASSERT_EQ(TRNMrunmod(m, &code, ""), 0);
        void *v = nullptr;
        EXPECT_EQ(TRNMfindident(m, "pubS", &v), 0x3003);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(TRNMgetsetsize(v), 2);
        EXPECT_EQ(TRNMfindident(m, "pubT", &v), 0x3003);
        EXPECT_EQ(TRNMgetsetsize(v), 3);
        EXPECT_EQ(TRNMfindident(m, "pubL", &v), 0x4001);
        EXPECT_EQ(TRNMgetlistsize(v), 2);
        EXPECT_EQ(TRNMfindident(m, "pubA", &v) & 0xFFFF, 0x2002);
        EXPECT_EQ(TRNMgetarrdim(v), 1);
        EXPECT_EQ(TRNMfindident(m, "pubP", &v) & 0xF000, 0x1000);
        EXPECT_NE(v, nullptr);
        EXPECT_EQ(TRNMfindident(m, "gone", nullptr), 0);
        EXPECT_EQ(TRNMfindident(m, "bad name", nullptr), 0);
    }, &printed);
    EXPECT_EQ(printed, "3\n3\n");
}

/* A stop request from the host ends a model that would run forever. */
TEST_F(GenIO, StopRequestInterruptsRun)
{
    std::string src = model("declarations n: integer end-declarations\n"
                            "while (true) do n += 1; if n mod 1000 = 0 then fflush end-if end-do");
    with_model(src, [&](TRNMmodel *m) {
        int status = -1, code = -1;
        std::atomic<int> done(0);
        std::thread t([&] {
            status = TRNMrunmod(m, &code, "");
            done = 1;
        });
        usleep(20000);
        /* a request made before the run starts is not kept: ask until it ends */
        for (int k = 0; !done && k < 10000; k++) {
            TRNMstoprunmod(m);
            usleep(1000);
        }
        t.join();
        EXPECT_NE(status, 0);
        EXPECT_FALSE(TRNMisrunmod(m));
    });
}
