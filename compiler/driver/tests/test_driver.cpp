/*
 * The compiler library's entry points as hosts call them: the results 0 to
 * 3, the option letters (and the warning for unknown ones), the default
 * target beside the source, check-only compiles, memory sources and memory
 * targets that are too small and then large enough, the identifier block,
 * and every message on the error stream one line at a time in the form a
 * host parses back with its scanf patterns.
 *
 * Cases that need a working code generator are skipped while it refuses
 * every unit (a valid model then gives 2 without any message).
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <pthread.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "mc_support.h"
#include "mcdriver.h"
#include "trnm_mc.h"
#include "trnm_rt.h"
#include "trnnls.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vlopcodes.h"
#include "vlstream.h"

using namespace mct;

namespace {

// Capture is switched on from a namespace-scope initializer, so it is in place before the tests
// run; the value itself is not read again. What the library prints piles up until clear_captured()
// drops it. Tests read it back as one text with captured_text(), parsed with captured_messages(),
// or piece by piece as handed over with captured().
const int g_capture = capture_for_all_tests();

// The valid model of most tests. It also serves as a memory source, where the compile reads it
// through its address and strlen, so it needs static storage.
const char k_good[] =
    "model Good\n"
    "declarations\n"
    "  n: integer\n"
    "  r: real\n"
    "end-declarations\n"
    "n := 2\n"
    "r := n / 4\n"
    "writeln(\"n=\", n, \" r=\", r)\n"
    "end-model\n";

// One index is a range without a name, the other the named set S, so the identifier block has to
// show both ways of writing an index set.
const char k_arrays[] =
    "model Arrays\n"
    "declarations\n"
    "  S = {\"a\", \"b\"}\n"
    "  v: array(1..3, S) of real\n"
    "end-declarations\n"
    "v(1, \"a\") := 2\n"
    "end-model\n";

const char k_syntax[] =
    "model Bad\n"
    "  n := := 3\n"
    "end-model\n";

const char k_semantic[] =
    "model Sem\n"
    "  nosuch(1, 2)\n"
    "  declarations s: string end-declarations\n"
    "  s := 3 * \"x\"\n"
    "end-model\n";

// Googletest builds a new fixture object for each test, so each has its own Scratch, and clearing
// the captured text keeps messages of earlier tests out of its checks.
class CompilerLibrary : public ::testing::Test {
protected:
    Scratch tmp;
    void SetUp() override { clear_captured(); }
    // Writes the text into the scratch folder and returns the full path. Tests keep that path
    // because messages must name the source exactly as it was passed to the compile.
    std::string source(const std::string &name, const char *text)
    {
        std::string p = tmp.path(name);
        spit(p, text);
        return p;
    }
    /* The code generator works when a valid model compiles. */
    bool generator_ready()
    {
        // The probe compiles with S, so it leaves no probe.bim behind for a later exists() check
        // to trip over.
        std::string p = source("probe.vrl", "model Probe\nend-model\n");
        int r = TRNMcompmod("S", p.c_str(), nullptr, nullptr);
        // Everything captured so far goes, not just the probe's messages. A test that wants to
        // look at earlier messages has to do so before it uses NEED_GENERATOR.
        clear_captured();
        return r == 0;
    }
};

// ASSERT_TRUE returns from the enclosing function when it fails, so the macro belongs directly in
// a test body; inside a helper it would leave only the helper. The do-while makes it a single
// statement.
#define NEED_GENERATOR()                                                       \
    do {                                                                       \
        ASSERT_TRUE(generator_ready()) << "the code generator refuses an empty model"; \
    } while (0)

TEST(CompilerLibraryOptions, LettersAndDefaultTargets)
{
    // Case matters for s but not for g: S sets check, s sets secured, while G and g both set
    // debug. Dashes and white space are passed over and repeats are harmless. Letters that mean
    // nothing are kept in order without the blanks between them, so "-Gxq Z" gives debug and
    // "xqZ".
    struct Case {
        const char *letters;
        int debug, secured, check, print;
        const char *unknown;
    } cases[] = {
        {nullptr, 0, 0, 0, 0, ""},     {"", 0, 0, 0, 0, ""},
        {"-G", 1, 0, 0, 0, ""},        {"g", 1, 0, 0, 0, ""},
        {"Sp", 0, 0, 1, 1, ""},        {" - s\t", 0, 1, 0, 0, ""},
        {"-Gxq Z", 1, 0, 0, 0, "xqZ"}, {"GgGs", 1, 1, 0, 0, ""},
    };
    for (const Case &c : cases) {
        // A new mcopts for each case, so a flag left over from the case before cannot make a check
        // pass.
        mcopts o;
        mc_parseopts(c.letters, &o);
        SCOPED_TRACE(c.letters ? c.letters : "(null)");
        EXPECT_EQ(o.debug, c.debug);
        EXPECT_EQ(o.secured, c.secured);
        EXPECT_EQ(o.check, c.check);
        EXPECT_EQ(o.print, c.print);
        EXPECT_EQ(o.unknown, c.unknown);
    }
    // Only an extension in the last part of the path is replaced. The dot in "dir.x/m" belongs to
    // the folder and the one in ".hidden" begins the name, so both get .bim added; "a.b.vrl" loses
    // only its last extension. A stream prefix such as "tmp:" stays in front.
    struct Name {
        const char *source, *target;
    } names[] = {
        {"m.vrl", "m.bim"},          {"dir/m.vrl", "dir/m.bim"},
        {"dir.x/m", "dir.x/m.bim"},  {"a.b.vrl", "a.b.bim"},
        {".hidden", ".hidden.bim"},  {"tmp:x.vrl", "tmp:x.bim"},
        {"/p/q/M.VRL", "/p/q/M.bim"}, {"noext", "noext.bim"},
    };
    for (const Name &n : names)
        EXPECT_EQ(mc_default_target(n.source), n.target) << n.source;
}

TEST_F(CompilerLibrary, UnknownLettersGiveTheRuntimeWarning)
{
    // The broken source keeps this test independent of the generator: the warning comes out before
    // the syntax error, which is why it is looked for at index 0.
    std::string p = source("m.vrl", k_syntax);
    EXPECT_EQ(TRNMcompmod("-Gxq", p.c_str(), nullptr, nullptr), 1);
    std::vector<Parsed> msgs = captured_messages();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0].kind, 'W');
    // The known G is gone from the list and a dash is put before the rest, so "-Gxq" is reported
    // as `-xq'.
    EXPECT_NE(msgs[0].text.find("Unknown compiler flag(s) `-xq' ignored"), std::string::npos)
        << msgs[0].text;
    clear_captured();
    // The blank between G and S must not count as an unknown letter. The result is not looked at
    // here, as the source is broken anyway.
    TRNMcompmod("-G S", p.c_str(), nullptr, nullptr);
    EXPECT_EQ(captured_text().find("Unknown compiler flag"), std::string::npos);
}

TEST_F(CompilerLibrary, SourcesThatCannotBeReadGiveOne)
{
    std::string missing = tmp.path("missing.vrl");
    // A missing file, the form the jobs module uses for no source, an empty name, a null name and
    // an unknown driver prefix must all end the same way.
    const char *names[] = {missing.c_str(), ":", "", nullptr, "nosuchdriver:x.vrl"};
    for (const char *n : names) {
        clear_captured();
        EXPECT_EQ(TRNMcompmod("", n, nullptr, nullptr), 1) << (n ? n : "(null)");
        std::vector<Parsed> msgs = captured_messages();
        ASSERT_FALSE(msgs.empty()) << (n ? n : "(null)");
        // The error has to be the last message; others may come before it.
        EXPECT_EQ(msgs.back().kind, 'E');
    }
    /* The jobs module passes an empty source as ":". */
    EXPECT_EQ(vlcompmod(nullptr, nullptr, ":", nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    // A source that could not be read must not leave an empty default target behind.
    EXPECT_FALSE(exists(tmp.path("missing.bim")));
}

TEST_F(CompilerLibrary, SyntaxErrorsParseBackWithTheHostForms)
{
    // The space in the file name is deliberate input: a host's pattern has to take the whole path,
    // not stop at the first blank.
    std::string p = source("bad model.vrl", k_syntax);
    EXPECT_EQ(TRNMcompmod("-G", p.c_str(), nullptr, nullptr), 1);
    EXPECT_FALSE(exists(tmp.path("bad model.bim")));
    std::vector<Parsed> msgs = captured_messages();
    ASSERT_FALSE(msgs.empty());
    const Parsed &m = msgs[0];
    // Form 1 is the one that carries number, line, column and file, all of which are checked
    // below.
    EXPECT_EQ(m.form, 1);
    EXPECT_EQ(m.kind, 'E');
    EXPECT_GE(m.number, 100);
    EXPECT_EQ(m.line, 2);
    EXPECT_GT(m.column, 0);
    EXPECT_EQ(m.file, p);
    /* Each hand-over to the stream is exactly one line. */
    for (const std::string &piece : captured()) {
        // This has to come first. For an empty piece size() - 1 wraps round to npos, which is also
        // what find() gives when there is no newline, so the next check would pass.
        ASSERT_FALSE(piece.empty());
        // The first newline must be the last character, which rules out both two lines in one
        // piece and a line without its end.
        EXPECT_EQ(piece.find('\n'), piece.size() - 1) << piece;
    }
}

TEST_F(CompilerLibrary, ATargetThatWouldReplaceTheSourceIsRefused)
{
    // The default target swaps the extension for .bim, so a source already called m.bim is its own
    // target. The second half reaches the same clash through an explicit target. Both must give 3
    // and leave the source's contents as they were.
    std::string p = source("m.bim", k_good);
    EXPECT_EQ(TRNMcompmod("", p.c_str(), nullptr, nullptr), 3);
    EXPECT_EQ(slurp(p), k_good);
    std::string q = source("n.vrl", k_good);
    EXPECT_EQ(TRNMcompmod("", q.c_str(), q.c_str(), nullptr), 3);
    EXPECT_EQ(slurp(q), k_good);
    EXPECT_FALSE(captured_messages().empty());
}

TEST_F(CompilerLibrary, CompiledFileBesideTheSourceLoads)
{
    NEED_GENERATOR();
    std::string p = source("good.vrl", k_good);
    // No target is given, so the result goes to good.bim in the same folder. The last argument is
    // a comment that has to be found again as plain bytes in the compiled file.
    ASSERT_EQ(TRNMcompmod("-G", p.c_str(), nullptr, "Compiled by a test"), 0)
        << captured_text();
    std::string bim = tmp.path("good.bim");
    ASSERT_TRUE(exists(bim));
    EXPECT_NE(slurp(bim).find("Compiled by a test"), std::string::npos);
    TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
    ASSERT_NE(m, nullptr) << captured_text();
    TRNMunloadmod(m);
    /* An explicit target, and a stream name as target. */
    std::string other = tmp.path("other.bim");
    EXPECT_EQ(TRNMcompmod("", p.c_str(), other.c_str(), nullptr), 0);
    // The length 4 is given so that exactly the leading bytes are compared, the same ones the
    // memory target tests look for.
    EXPECT_EQ(slurp(other).substr(0, 4), std::string("\x1f\xc5\x5b\x65", 4));
}

/* "-G" and "g" give the line-index tables a debugger needs; a secured
 * file has none (without letters the generator decides). */
TEST_F(CompilerLibrary, DebugLettersGiveLineTables)
{
    NEED_GENERATOR();
    std::string p = source("good.vrl", k_good);
    std::string bim = tmp.path("dbg.bim");
    // The letters combine: in "Gs" the s wins over the G, so no tables are expected although
    // debugging was asked for.
    struct Case {
        const char *letters;
        bool tables;
    } cases[] = {{"-G", true}, {"g", true}, {"Gs", false}, {"s", false}};
    for (const Case &c : cases) {
        // Each round writes over the same dbg.bim, so the model of one round is unloaded before
        // the next compile.
        ASSERT_EQ(TRNMcompmod(c.letters, p.c_str(), bim.c_str(), nullptr), 0) << c.letters;
        TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
        ASSERT_NE(m, nullptr) << c.letters;
        EXPECT_EQ(TRNMdbg_getnblndx(m) > 0, c.tables) << c.letters;
        TRNMunloadmod(m);
    }
}

TEST_F(CompilerLibrary, CheckOnlyWritesNothing)
{
    NEED_GENERATOR();
    std::string p = source("good.vrl", k_good);
    std::string t = tmp.path("t.bim");
    // Check-only has to win over an explicit target as well as over the default one, hence two
    // compiles and two files that must not exist.
    EXPECT_EQ(TRNMcompmod("S", p.c_str(), t.c_str(), nullptr), 0);
    EXPECT_EQ(TRNMcompmod("S", p.c_str(), nullptr, nullptr), 0);
    EXPECT_FALSE(exists(t));
    EXPECT_FALSE(exists(tmp.path("good.bim")));
}

TEST_F(CompilerLibrary, SemanticErrorsGiveTwo)
{
    NEED_GENERATOR();
    std::string p = source("sem.vrl", k_semantic);
    // Errors found after parsing give 2, where a syntax error gives 1; hosts tell the two apart by
    // this number alone.
    EXPECT_EQ(TRNMcompmod("", p.c_str(), nullptr, nullptr), 2);
    EXPECT_FALSE(exists(tmp.path("sem.bim")));
    std::vector<Parsed> msgs = captured_messages();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0].kind, 'E');
    EXPECT_EQ(msgs[0].line, 2);
    EXPECT_EQ(msgs[0].file, p);
}

TEST_F(CompilerLibrary, UnwritableTargetsGiveThree)
{
    NEED_GENERATOR();
    std::string p = source("good.vrl", k_good);
    // The folders do not exist and the compile is not expected to create them, so opening the
    // target fails after a valid compile.
    std::string nodir = tmp.path("no/such/dir/x.bim");
    EXPECT_EQ(TRNMcompmod("", p.c_str(), nodir.c_str(), nullptr), 3);
    EXPECT_FALSE(captured_messages().empty());
    EXPECT_EQ(TRNMcompmod("", p.c_str(), "nosuchdriver:x", nullptr), 3);
    /* A named block needs a run context: without one the open fails, and
     * says so (only a host's fixed block too small stays quiet). */
    clear_captured();
    // The same kind of name works as a target in CompileFromARunContext below, where a context is
    // passed. The text was cleared just before, so the message checked next can only come from
    // this call.
    EXPECT_EQ(TRNMcompmod("", p.c_str(), "mem:named", nullptr), 3);
    EXPECT_FALSE(captured_messages().empty());
}

TEST_F(CompilerLibrary, MemorySourceAndTargetTooSmallThenLargeEnough)
{
    NEED_GENERATOR();
    char src[64];
    // A memory source is named by its address and its length in bytes, so the terminating zero is
    // not part of the text.
    snprintf(src, sizeof src, "mem:%p/%u", (void *)k_good, (unsigned)strlen(k_good));
    // Starts too small on purpose and doubles after each refusal: 16, 32, 64 and so on. With 20
    // rounds the last try has 16 * 2^19 bytes, 8 MiB, which bounds the loop if the compile keeps
    // returning 3.
    std::vector<char> buf(16);
    int32_t size = -1;
    char dst[96];
    for (int round = 0; round < 20; round++) {
        // The name is built again in each round because resize() may move the buffer and changes
        // its size. The third part is the address where the compile stores the number of bytes it
        // wrote.
        snprintf(dst, sizeof dst, "mem:%p/%u/%p", (void *)buf.data(), (unsigned)buf.size(),
                 (void *)&size);
        int r = TRNMcompmod("G", src, dst, nullptr);
        if (r == 0)
            break;
        // Anything but 3 would be a real failure, which a larger buffer could not cure.
        ASSERT_EQ(r, 3) << captured_text();
        buf.resize(buf.size() * 2);
    }
    /* A too small block is the host's cue to retry, not a fault to print. */
    EXPECT_EQ(captured_text(), "");
    // More than 16 bytes proves that the first block was too small and the retry path was really
    // taken. It also shows that size was filled in, as it started at -1.
    ASSERT_GT(size, 16);
    ASSERT_LE((size_t)size, buf.size());
    EXPECT_EQ(memcmp(buf.data(), "\x1f\xc5\x5b\x65", 4), 0);
    char name[64];
    // Loading uses the size reported by the compile and not that of the buffer, whose tail after
    // the last doubling holds nothing of the model.
    snprintf(name, sizeof name, "mem:%p/%d", (void *)buf.data(), (int)size);
    TRNMmodel *m = TRNMloadmod(name, nullptr);
    ASSERT_NE(m, nullptr) << captured_text();
    TRNMunloadmod(m);
}

/* The pieces of the identifier block, or empty when there is none. */
static std::vector<std::string> identifier_block()
{
    // Walks the pieces as they were handed over, so each entry of the result is one line with its
    // newline. Pieces before the start marker are left out, and so are the markers.
    const std::vector<std::string> &pieces = captured();
    std::vector<std::string> block;
    bool in = false;
    for (const std::string &p : pieces) {
        if (p == "DICO_START\n")
            in = true;
        else if (p == "DICO_END\n" && in)
            return block;
        else if (in)
            block.push_back(p);
    }
    // Also reached when a block was begun but not ended: what was collected is dropped, so a
    // cut-off block looks the same as none.
    return {};
}

TEST_F(CompilerLibrary, IdentifierBlockOneLineAtATime)
{
    NEED_GENERATOR();
    std::string p = source("good.vrl", k_good);
    // S and p together print the block without writing a file, which is how a host can ask for a
    // model's identifiers only.
    EXPECT_EQ(TRNMcompmod("Sp", p.c_str(), nullptr, nullptr), 0);
    std::string all = captured_text();
    ASSERT_NE(all.find("DICO_START\n"), std::string::npos) << all;
    ASSERT_NE(all.find("DICO_END\n"), std::string::npos) << all;
    EXPECT_LT(all.find("DICO_START\n"), all.find("DICO_END\n"));
    for (const std::string &piece : captured())
        EXPECT_EQ(piece.find('\n'), piece.size() - 1) << piece;
    EXPECT_FALSE(exists(tmp.path("good.bim")));
    /* Without p no block. */
    clear_captured();
    EXPECT_EQ(TRNMcompmod("S", p.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(captured_text().find("DICO_START"), std::string::npos);
}

/* An array's line names it and its index sets, as a host reads it. */
TEST_F(CompilerLibrary, IdentifierBlockNamesArrayIndexSets)
{
    NEED_GENERATOR();
    std::string q = source("arrays.vrl", k_arrays);
    clear_captured();
    ASSERT_EQ(TRNMcompmod("Sp", q.c_str(), nullptr, nullptr), 0) << captured_text();
    bool array_line = false;
    for (const std::string &l : identifier_block())
        if (l.compare(0, 5, "Av,2,") == 0) {
            // The flag is needed because the comparison sits inside the loop: without it a block
            // that lacks the line for v would pass unnoticed.
            array_line = true;
            EXPECT_EQ(l, "Av,2,@i,S:real\n"); /* the range has no name of its own */
        }
    EXPECT_TRUE(array_line) << captured_text();
}

/* Every line of the block has the form compiler/README.md defines for its
 * kind letter, and the block holds the model's declarations in order. */
TEST_F(CompilerLibrary, IdentifierBlockFollowsTheInformationLineFormat)
{
    NEED_GENERATOR();
    // The declarations cover constants, parameters, sets, scalars, a record and its use, arrays
    // over named and unnamed sets, and subroutines with and without parameters and result.
    const char *src =
        "model Forms\n"
        "parameters\n  P = 2.5\n  Q = \"q\"\nend-parameters\n"
        "declarations\n"
        "  N = 3\n  S = {\"a\", \"b\"}\n  R = 1..4\n  T: set of string\n"
        "  x: integer\n  y: mpvar\n"
        "  Pair = record\n    lo, hi: real\n    tag: string\n  end-record\n"
        "  p: Pair\n"
        "  v: array(S, 1..3) of real\n  w: array(R, T, {1, 5}) of mpvar\n"
        "  d: array(range) of integer\n  ps: array(S) of Pair\n"
        "end-declarations\n"
        "function f(a: integer, b: real, c: string): boolean\n  returned := true\nend-function\n"
        "procedure g\nend-procedure\n"
        "procedure h(q: Pair, n: integer)\nend-procedure\n"
        "end-model\n";
    std::string q = source("forms.vrl", src);
    clear_captured();
    ASSERT_EQ(TRNMcompmod("Sp", q.c_str(), nullptr, nullptr), 0) << captured_text();
    // The patterns stand for record types, subroutines, arrays and plain names, in that order. The
    // array form is picked out again below as forms[2], so its place must not change.
    static const std::regex forms[] = {
        std::regex("TR[A-Za-z_][A-Za-z0-9_]*,[0-9]+(,[A-Za-z_][A-Za-z0-9_]*:[^,:\n]+)*\n"),
        std::regex("U[A-Za-z_][A-Za-z0-9_]*,[0-9]+,([a-zA-Z]|\\|[^|,:\n]+\\|)*:[^,:\n]*\n"),
        std::regex("A[A-Za-z_][A-Za-z0-9_]*,([0-9]+)(,([A-Za-z_][A-Za-z0-9_]*|@[a-zA-Z|]*))+:[^,:\n]+\n"),
        std::regex("[PCXR][A-Za-z_][A-Za-z0-9_]*:[^,:\n]+\n"),
    };
    std::vector<std::string> block = identifier_block();
    ASSERT_FALSE(block.empty()) << captured_text();
    for (const std::string &l : block) {
        bool ok = false;
        for (const std::regex &re : forms)
            ok = ok || std::regex_match(l, re);
        EXPECT_TRUE(ok) << "line of no defined form: " << l;
        std::smatch m;
        if (std::regex_match(l, m, forms[2])) { /* the count matches the index sets */
            // One comma stands before the count and one before each index set. "Aw,3,R,T,@i:mpvar"
            // has 4 commas, which leaves 3 sets, as the count says.
            size_t commas = std::count(l.begin(), l.end(), ',');
            EXPECT_EQ(commas - 1, std::stoul(m[1].str())) << l;
        }
    }
    std::string all;
    for (const std::string &l : block)
        all += l;
    // The exact text also fixes the order: the record type leads although Pair is declared after
    // y, and subroutines come last. In Uf the letters irs are integer, real and string; a record
    // parameter is written with its name between bars, and a procedure has nothing after the
    // colon.
    EXPECT_EQ(all, "TRPair,3,lo:real,hi:real,tag:string\n"
                   "PP:real\nPQ:string\nCN:integer\nXS:set of string\nXR:set of integer\n"
                   "XT:set of string\nXx:integer\nXy:mpvar\nRp:Pair\n"
                   "Av,2,S,@i:real\nAw,3,R,T,@i:mpvar\nAd,1,@i:integer\nAps,1,S:Pair\n"
                   "Uf,3,irs:boolean\nUg,0,:\nUh,2,|Pair|i:\n");
}

TEST_F(CompilerLibrary, IncludesAreReadBesideTheSource)
{
    std::string sub = tmp.path("sub");
    mkdir(sub.c_str(), 0700);
    /* An include never reads raw memory. */
    char inc[200];
    // The address is that of a real four-byte text, so the compile has to refuse the name itself;
    // it would not fail for lack of readable memory. This part stands before NEED_GENERATOR
    // because it needs no generator.
    snprintf(inc, sizeof inc, "model Mem\ninclude \"mem:%p/4\"\nend-model\n", (void *)"n:=1");
    spit(sub + "/mem.vrl", inc);
    EXPECT_EQ(TRNMcompmod("S", (sub + "/mem.vrl").c_str(), nullptr, nullptr), 1);
    std::vector<Parsed> msgs = captured_messages();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0].line, 2);
    EXPECT_EQ(msgs[0].file, sub + "/mem.vrl");

    NEED_GENERATOR();
    // part.vrl exists only in the sub folder, so the bare name in the include can be found only by
    // looking beside main.vrl.
    spit(sub + "/part.vrl", "n := 4\n");
    spit(sub + "/main.vrl", "model Inc\ndeclarations n: integer end-declarations\n"
                            "include \"part.vrl\"\nwriteln(n)\nend-model\n");
    clear_captured();
    EXPECT_EQ(TRNMcompmod("S", (sub + "/main.vrl").c_str(), nullptr, nullptr), 0)
        << captured_text();
    /* A source that includes itself stops with a message. */
    spit(sub + "/self.vrl", "model Self\ninclude \"self.vrl\"\nend-model\n");
    clear_captured();
    EXPECT_EQ(TRNMcompmod("S", (sub + "/self.vrl").c_str(), nullptr, nullptr), 1);
    EXPECT_FALSE(captured_messages().empty());
}

/* Hosts and running models may compile at the same time: the process's
 * streams are shared, each compile keeps its own state. */
struct CompileJob {
    // The strings and the folder are borrowed from the test body, which joins the threads before
    // they go out of scope. Each thread writes only its own results, so these need no lock.
    const std::string *good, *bad;
    const Scratch *tmp;
    int thread, rounds;
    std::vector<int> results;
};

static std::string job_target(const Scratch &tmp, int t, int k)
{
    // Thread and round are both in the name, so no two compiles share a target: thread 1 in round
    // 2 writes c1_2.bim. The test uses the same function to find the files afterwards.
    return tmp.path("c" + std::to_string(t) + "_" + std::to_string(k) + ".bim");
}

static bool job_is_bad(int t, int k)
{
    // Mixes failing compiles among the good ones at different rounds in each thread: thread 0
    // fails at round 2, thread 1 at 1 and 4, thread 2 at 0 and 3. That makes 6 of the 20 compiles.
    return (t + k) % 3 == 2;
}

static void *run_job(void *arg)
{
    CompileJob *j = (CompileJob *)arg;
    for (int k = 0; k < j->rounds; k++) {
        std::string out = job_target(*j->tmp, j->thread, k);
        const std::string &src = job_is_bad(j->thread, k) ? *j->bad : *j->good;
        // Results are only recorded here and checked in the test body after the join.
        j->results.push_back(TRNMcompmod("G", src.c_str(), out.c_str(), nullptr));
    }
    return nullptr;
}

TEST_F(CompilerLibrary, ConcurrentCompilesEachGetTheirFile)
{
    NEED_GENERATOR();
    std::string good = source("good.vrl", k_good);
    std::string bad = source("bad.vrl", k_syntax);
    const int nthreads = 4, rounds = 5;
    // Sized once before any thread starts, because each thread holds a pointer to its element and
    // growing the vector would move it.
    std::vector<CompileJob> jobs(nthreads);
    std::vector<pthread_t> threads(nthreads);
    for (int t = 0; t < nthreads; t++) {
        jobs[t] = CompileJob{&good, &bad, &tmp, t, rounds, {}};
        ASSERT_EQ(pthread_create(&threads[t], nullptr, run_job, &jobs[t]), 0);
    }
    // The results and files may be looked at only after every thread has ended.
    for (int t = 0; t < nthreads; t++)
        pthread_join(threads[t], nullptr);
    for (int t = 0; t < nthreads; t++) {
        ASSERT_EQ(jobs[t].results.size(), (size_t)rounds);
        for (int k = 0; k < rounds; k++) {
            std::string out = job_target(tmp, t, k);
            if (job_is_bad(t, k)) {
                EXPECT_EQ(jobs[t].results[k], 1);
                EXPECT_FALSE(exists(out));
                continue;
            }
            ASSERT_EQ(jobs[t].results[k], 0) << out;
            TRNMmodel *m = TRNMloadmod(out.c_str(), nullptr);
            EXPECT_NE(m, nullptr) << out;
            // EXPECT_NE does not leave the test, so a failed load still gets here with a null
            // model.
            if (m)
                TRNMunloadmod(m);
        }
    }
    /* Every message line arrived whole. */
    for (const std::string &piece : captured())
        EXPECT_EQ(parse_message(piece).form, 1) << piece;
}

/* Message formats go through the compiler's domain "vorla_mc"; the
 * catalogue is compiled by GNU msgfmt. */
TEST_F(CompilerLibrary, MessagesAreTranslatedThroughTheCompilerDomain)
{
    msgdom *dom = TNLSfindmsgdom("vorla_mc");
    ASSERT_NE(dom, nullptr);
    // This is gettext's layout: the folder given to the domain, then the language, then
    // LC_MESSAGES and the domain's name with .mo.
    std::string lc = tmp.path("fr/LC_MESSAGES");
    ASSERT_EQ(system(("mkdir -p '" + lc + "'").c_str()), 0);
    // The entry with the empty msgid is the catalogue's header and tells the character set. The
    // other msgid must match the compiler's format letter for letter, quotes included, or the
    // lookup falls back to the original text.
    spit(tmp.path("mc.po"), "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                            "msgid \"Cannot open included file `%s'\"\n"
                            "msgstr \"Fichier inclus `%s' illisible\"\n");
    std::string cmd = "msgfmt -o '" + lc + "/vorla_mc.mo' '" + tmp.path("mc.po") + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    // A null argument asks for the present setting. Both answers are copied into strings because
    // they are needed after the settings have changed.
    std::string olddir = TNLSsetlocaledir(dom, nullptr);
    std::string oldlang = TNLSsetlang(nullptr);
    TNLSsetlocaledir(dom, tmp.dir.c_str());
    TNLSsetlang("fr");
    std::string src = tmp.path("inc.vrl");
    spit(src, "model M\ninclude \"none.vrl\"\nend-model\n");
    EXPECT_EQ(TRNMcompmod("", src.c_str(), nullptr, nullptr), 1);
    // Language and folder are put back before any check on the result, since a failing ASSERT
    // would return and leave later tests running in French.
    TNLSsetlang(oldlang.empty() ? "" : oldlang.c_str());
    TNLSsetlocaledir(dom, olddir.c_str());
    std::vector<Parsed> msgs = captured_messages();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back().number, 110);
    // The catalogue's text has neither the full stop nor the newline, so these are added after the
    // translation.
    EXPECT_EQ(msgs.back().text, "Fichier inclus `none.vrl' illisible.\n");
}

/* From a running model (the jobs module's compile): the run's streams, so
 * a named memory block of the model can take the compiled file, and the
 * run's error stream takes the messages. */
TEST_F(CompilerLibrary, CompileFromARunContext)
{
    NEED_GENERATOR();
    std::string p = source("good.vrl", k_good);
    std::string bim = tmp.path("good.bim");
    // This first file only serves to have a loaded model from which a run context can be made.
    ASSERT_EQ(TRNMcompmod("", p.c_str(), bim.c_str(), nullptr), 0);
    TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
    ASSERT_NE(m, nullptr);
    vltmpctx tc;
    vlinittmpctx(&tc, m);
    TRNMcontext *ctx = &tc.ctx;
    // The target is a named block that belongs to the run, so it has to be opened again through
    // the same context below.
    EXPECT_EQ(vlcompmod(ctx, "G", p.c_str(), "mem:compiled", "From a job", nullptr, nullptr,
                        nullptr),
              0)
        << captured_text();
    ASSERT_GE(vlopenfile(ctx, VLF_BINARY, "mem:compiled"), 0);
    std::string file;
    char buf[512];
    int n;
    // Reads in pieces of up to 512 bytes until nothing is left; the count is passed to append
    // because the bytes may contain zeros.
    while ((n = vlread_bytes(ctx, buf, (int)sizeof buf)) > 0)
        file.append(buf, (size_t)n);
    vlclosefile(ctx, 0);
    EXPECT_EQ(file.compare(0, 4, "\x1f\xc5\x5b\x65"), 0);
    EXPECT_NE(file.find("From a job"), std::string::npos);
    /* A null source arrives as ":"; an unreadable one is 1 with a message. */
    clear_captured();
    EXPECT_EQ(vlcompmod(ctx, nullptr, ":", nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_FALSE(captured_messages().empty());
    // The context was set up on the model, so it is closed down before the model is unloaded.
    vldonetmpctx(&tc);
    TRNMunloadmod(m);
}

} // namespace
