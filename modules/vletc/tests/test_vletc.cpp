/*
 * Tests of the diskdata module: files written in each layout (dense,
 * transposed, sparse, without zeros, strings quoted three ways) are read
 * back into fresh arrays and written again unchanged, and Python's csv
 * module reads the same values from them; several arrays in one file
 * (a list literal of arrays) are written as a hand-written file holds
 * them and read back from one; the "diskdata" driver serves
 * initialisations blocks with option words and label prefixes; project
 * and disc; and bad input (fields of the wrong kind, unsuitable arrays,
 * unfinished strings, texts an index set cannot take) gives its message
 * and a failed run; a file is written as a whole, so that a full disk or
 * a kill mid-way keeps the old one, while appending adds to it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "../../../compiler/gen/tests/genfixture.h"
#include "../../../runtime/tests/support/savefaults.h"

DSO_INIT vletc_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

namespace {

class Etc : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vletc", vletc_init), 0);
    }
    std::string file(const std::string &name)
    {
        std::string f = dir + "/" + name;
        made.push_back(f);
        return f;
    }
    static std::string slurp_file(const std::string &f)
    {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    /* The rows Python's csv module reads, one line per row, fields joined
     * by '|' (quotes of either kind taken off as csv does). */
    std::string csv_rows(const std::string &f, char quote)
    {
        std::string py = file("readcsv.py");
        std::ofstream(py) << "import csv, sys\n"
                             "for row in csv.reader(open(sys.argv[1], newline=''), quotechar='\"' if sys.argv[2] == 'd' else \"'\"):\n"
                             "    print('|'.join(row))\n";
        std::string cmd = "python3 " + py + " " + f + (quote == '"' ? " d" : " s");
        std::string out;
        if (FILE *p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0)
                out.append(buf, n);
            pclose(p);
        }
        return out;
    }
};

std::string etcmodel(const std::string &body)
{
    return "model t\nuses \"vletc\"\ndeclarations\n S = {\"a\", \"b\", \"c\"}\n"
           " A, A2: array(1..2, 1..3) of integer\n R, R2: array(S) of real\n"
           " T, T2: array(S) of string\n V, V2: array(1..4) of real\n"
           " D, D2: dynamic array(S, 1..2) of real\n end-declarations\n"
           "forall(i in 1..2, j in 1..3) A(i, j) := 3*(i - 1) + j\n"
           "R(\"a\") := 1.5; R(\"c\") := -2.25\nT(\"a\") := \"x y\"; T(\"b\") := \"z\"\n"
           "forall(i in 1..4) V(i) := i/4\nD(\"b\", 2) := 7; D(\"a\", 1) := 0.5\n" +
           body + "\nend-model\n";
}

TEST_F(Etc, FilesAreReadBackUnchangedAndReadByPythonCsv)
{
    struct Case {
        const char *opts, *from, *to;
        const char *text; /* the file */
        const char *csv;  /* what csv reads */
        char quote;
    } cases[] = {
        {"0", "A", "A2", "1,2,3\n4,5,6\n", "1|2|3\n4|5|6\n", '"'},
        {"ETC_TRANS", "A", "A2", "1,4\n2,5\n3,6\n", "1|4\n2|5\n3|6\n", '"'},
        {"ETC_SPARSE", "A", "A2", "1,1,1\n1,2,2\n1,3,3\n2,1,4\n2,2,5\n2,3,6\n",
         "1|1|1\n1|2|2\n1|3|3\n2|1|4\n2|2|5\n2|3|6\n", '"'},
        {"ETC_SPARSE", "R", "R2", "\"a\",1.5\n\"b\",0\n\"c\",-2.25\n", "a|1.5\nb|0\nc|-2.25\n", '"'},
        {"ETC_SPARSE + ETC_NOZEROS", "R", "R2", "\"a\",1.5\n\"c\",-2.25\n", "a|1.5\nc|-2.25\n", '"'},
        {"0", "T", "T2", "\"x y\"\n\"z\"\n\"\"\n", "x y\nz\n\n", '"'},
        {"ETC_SGLQ", "T", "T2", "'x y'\n'z'\n''\n", "x y\nz\n\n", '\''},
        {"ETC_TRANS", "V", "V2", "0.25,0.5,0.75,1\n", "0.25|0.5|0.75|1\n", '"'},
        {"0", "D", "D2", "\"a\",1,0.5\n\"b\",2,7\n", "a|1|0.5\nb|2|7\n", '"'},
    };
    for (const Case &c : cases) {
        std::string f1 = file("one.txt"), f2 = file("two.txt");
        std::string body = std::string("diskdata(ETC_OUT + ") + c.opts + ", \"" + f1 + "\", " +
                           c.from + ")\ndiskdata(ETC_IN + " + c.opts + ", \"" + f1 + "\", " +
                           c.to + ")\ndiskdata(ETC_OUT + " + c.opts + ", \"" + f2 + "\", " +
                           c.to + ")\nwriteln(" + c.from + " = " + c.to + ")";
        EXPECT_EQ(output(etcmodel(body)), "true\n") << c.opts << " " << c.from;
        EXPECT_EQ(slurp_file(f1), c.text) << c.opts << " " << c.from;
        EXPECT_EQ(slurp_file(f2), c.text) << c.opts << " " << c.from;
        EXPECT_EQ(csv_rows(f1, c.quote), c.csv) << c.opts << " " << c.from;
    }
}

TEST_F(Etc, SeveralArraysShareOneFile)
{
    struct Case {
        const char *opts, *from, *to;
        const char *text; /* the file as written by hand */
    } cases[] = {
        {"ETC_SPARSE", "[R, T]", "[R2, T2]", "\"a\",1.5,\"x y\"\n\"b\",0,\"z\"\n\"c\",-2.25,\"\"\n"},
        {"0", "[V, V]", "[V2, V2]", "1,0.25,0.25\n2,0.5,0.5\n3,0.75,0.75\n4,1,1\n"},
    };
    for (const Case &c : cases) {
        std::string written = file("written.txt"), hand = file("hand.txt"), again = file("again.txt");
        std::ofstream(hand) << c.text;
        std::string body = std::string("diskdata(ETC_OUT + ") + c.opts + ", \"" + written +
                           "\", " + c.from + ")\ndiskdata(ETC_IN + " + c.opts + ", \"" + hand +
                           "\", " + c.to + ")\ndiskdata(ETC_OUT + " + c.opts + ", \"" + again +
                           "\", " + c.to + ")\nwriteln(R = R2, T = T2, V = V2)";
        std::string out = output(etcmodel(body));
        EXPECT_EQ(slurp_file(written), c.text) << c.from;
        EXPECT_EQ(slurp_file(again), c.text) << c.to;
        EXPECT_NE(out.find("true"), std::string::npos) << out;
    }
    gentest::Result r = run(etcmodel("diskdata(ETC_OUT, \"" + file("x.txt") + "\", [R, A])"));
    EXPECT_NE(r.err.find("ETC: Tables of different dimensions for `diskdata'."),
              std::string::npos) << r.err;
}

TEST_F(Etc, DriverServesInitialisationsWithOptionsAndPrefixes)
{
    std::string r = file("r.txt"), a = file("a.txt");
    gentest::Result res = run(etcmodel(
        "initializations to \"diskdata:noz,tr,x,xyz\"\n R as \"sparse," + r + "\"\n A as \"" + a +
        "\"\nend-initializations\n"
        "initializations from \"diskdata:\"\n R2 as \"sparse," + r + "\"\n A2 as \"trans," + a +
        "\"\nend-initializations\nwriteln(R = R2, A = A2)"));
    ASSERT_EQ(res.rc, 0) << res.msgs;
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_EQ(res.out, "truetrue\n");
    EXPECT_EQ(res.err, "ETC: option `xyz' ignored.\n");
    EXPECT_EQ(slurp_file(r), "\"a\",1.5\n\"c\",-2.25\n"); /* no zeros */
    EXPECT_EQ(slurp_file(a), "1,4\n2,5\n3,6\n");           /* transposed */
}

TEST_F(Etc, ProjectAndDisc)
{
    std::string out = output(etcmodel(
        "declarations\n P: dynamic array(S) of real\n B: array(1..2, 1..1) of string\n"
        "end-declarations\nP(\"b\") := 1; P(\"c\") := 2\nproject(P, B)\n"
        "writeln(B(1, 1), B(2, 1))\nwriteln(disc(0.1, 1), \" \", disc(0.1, 3) * 1.21)"));
    EXPECT_EQ(out, "bc\n1 1\n");
    gentest::Result r = run(etcmodel("writeln(disc(-1, 3))"));
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err.find("ETC: Division by 0 in function `disc'.\n"), 0u) << r.err;
}

TEST_F(Etc, BadInputGivesItsMessageAndAFailedRun)
{
    std::string f = file("bad.txt");
    struct Case {
        const char *text, *body, *err;
    } cases[] = {
        {"1,abc,3\n", "diskdata(ETC_IN, F, A2)", "ETC: Unexpected token at 1:"},
        {"1,2,3\n4,5,\"x\n", "diskdata(ETC_IN, F, A2)", "ETC: Unfinished string at (2,5)"},
        {"\"q\",1\n", "diskdata(ETC_IN + ETC_SPARSE, F, R2)",
         "ETC: The text `q' not found in the set (1:"},
        {"1,-,3\n", "diskdata(ETC_IN, F, A2)", "ETC: Number expected at (1,"},
        /* a fault after the last value the array needs fails too */
        {"1,2,3\n4,5,6,+x\n", "diskdata(ETC_IN, F, A2)", "ETC: Number expected at (2,"},
        {"1,2,3\n4,5,6 \"x\n", "diskdata(ETC_IN, F, A2)", "ETC: Unfinished string at (2,"},
        {"1,2,3\n4,5,6,+x\n", "initializations from \"diskdata:\"\n A2 as F\nend-initializations",
         "ETC: Number expected at (2,"},
        {"", "declarations\n Bo: array(1..2) of boolean\nend-declarations\n"
             "diskdata(ETC_OUT, F, Bo)",
         "ETC: Wrong type for `diskdata'."},
    };
    for (const Case &c : cases) {
        std::ofstream(f, std::ios::binary) << c.text;
        gentest::Result r = run(etcmodel(std::string("declarations\n F = \"") + f +
                                         "\"\nend-declarations\n" + c.body +
                                         "\nwriteln(\"not reached\")"));
        ASSERT_EQ(r.rc, 0) << r.msgs << c.body;
        EXPECT_NE(r.status, 0) << c.body;
        EXPECT_EQ(r.out, "") << c.body;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.body << ": " << r.err;
    }
}

/* A new file is written beside the old one and put in place when it is
 * whole: a full disk or a run killed mid-way keeps the old file (and the
 * run fails); appending adds to the file as before. */
TEST_F(Etc, FilesAreWrittenAsAWhole)
{
    std::string sub = dir + "/out";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    std::string f = sub + "/table.txt";
    const std::string big = "declarations\n B: array(1..300000) of real\nend-declarations\n"
                            "forall(i in 1..300000) B(i) := i + 0.25\n";
    auto model = [&](const std::string &body) {
        return etcmodel("declarations\n F = \"" + f + "\"\nend-declarations\n" + big + body);
    };
    std::ofstream(f, std::ios::binary) << "old\n";
    gentest::Result r;
    savefaults::with_full_disk(64 * 1024, [&] { r = run(model("diskdata(ETC_OUT, F, B)")); });
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_NE(r.status, 0) << "the failed write fails the run";
    EXPECT_TRUE(slurp_file(f) == "old\n") << slurp_file(f).size() << " bytes";
    EXPECT_EQ(savefaults::hidden(sub), "") << "nothing is left beside it";

    int killed = savefaults::kill_while_saving(sub, f, [&] { run(model("diskdata(ETC_OUT, F, B)")); });
    ASSERT_EQ(killed, 1) << "the write ended before it could be stopped";
    EXPECT_TRUE(slurp_file(f) == "old\n") << slurp_file(f).size() << " bytes";
    (void)!system(("rm -f " + sub + "/.table*").c_str());

    r = run(model("diskdata(ETC_OUT, F, V)\ndiskdata(ETC_OUT + ETC_APPEND, F, V)"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp_file(f), "0.25\n0.5\n0.75\n1\n0.25\n0.5\n0.75\n1\n");
    EXPECT_EQ(savefaults::hidden(sub), "");
    unlink(f.c_str());
    rmdir(sub.c_str());
}

} // namespace
