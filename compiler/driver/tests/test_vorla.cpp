/*
 * The `vorla` command end to end: the built program runs in a child process
 * with its standard output and error in files. A suite of small models in
 * models/ (each <name>.vrl with the expected standard output <name>.out,
 * optionally its arguments <name>.args, one per line, its exit status
 * <name>.status and texts its standard error must hold <name>.err, one per
 * line) runs one test case per model. Around it: --help, wrong command
 * lines, compile errors with their message lines, -c and -o, running a
 * compiled file, check only and a file that is no compiled model.
 */
/* Directories are listed with 64-bit offsets (a 32-bit readdir stops early
 * in directories with 64-bit hash offsets). */
#define _FILE_OFFSET_BITS 64

#include "test_paths.h"
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mc_support.h"

extern char **environ;

using namespace mct;

namespace {

const std::string k_vorla = std::string(VORLA_BINARY_DIR) + "/bin/vorla";
const std::string k_models = std::string(VORLA_SOURCE_DIR) + "/compiler/driver/tests/models";

struct Result {
    int status = -1;
    std::string out, err;
};

/* Runs vorla with args in dir; the child's environment is ours with a
 * fixed locale. */
Result run(const std::vector<std::string> &args, const std::string &dir)
{
    Result res;
    std::string outf = dir + "/.stdout", errf = dir + "/.stderr";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char *> argv;
    argv.push_back((char *)k_vorla.c_str());
    for (const std::string &a : args)
        argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "LC_", 3) != 0 && strncmp(*e, "LANG", 4) != 0)
            env.push_back(*e);
    env.push_back("LC_ALL=C");
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back((char *)e.c_str());
    envp.push_back(nullptr);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid;
    int rc = posix_spawn(&pid, k_vorla.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return res;
    int ws = 0;
    if (waitpid(pid, &ws, 0) == pid && WIFEXITED(ws))
        res.status = WEXITSTATUS(ws);
    res.out = slurp(outf);
    res.err = slurp(errf);
    return res;
}

std::vector<std::string> lines_of(const std::string &path)
{
    bool ok = false;
    std::string text = slurp(path, &ok);
    std::vector<std::string> lines;
    if (!ok)
        return lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

/* The code generator works when a valid model checks. */
bool generator_ready()
{
    static int ready = -1;
    if (ready < 0) {
        Scratch tmp;
        spit(tmp.path("probe.vrl"), "model Probe\nend-model\n");
        ready = run({"-S", tmp.path("probe.vrl")}, tmp.dir).status == 0;
    }
    return ready == 1;
}

#define NEED_GENERATOR()                                                       \
    do {                                                                       \
        ASSERT_TRUE(generator_ready()) << "the code generator refuses an empty model"; \
    } while (0)

/* ---- The model suite ------------------------------------------------------- */

std::vector<std::string> model_names()
{
    std::vector<std::string> names;
    if (DIR *d = opendir(k_models.c_str())) {
        while (dirent64 *e = readdir64(d)) { /* 64-bit offsets: 32-bit readdir fails on them */
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".vrl") == 0)
                names.push_back(n.substr(0, n.size() - 4));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class VorlaModel : public ::testing::TestWithParam<std::string> {};

TEST_P(VorlaModel, RunsAsExpected)
{
    NEED_GENERATOR();
    const std::string base = k_models + "/" + GetParam();
    Scratch tmp;
    std::vector<std::string> args = {base + ".vrl"};
    for (const std::string &a : lines_of(base + ".args"))
        args.push_back(a);
    int want = 0;
    std::vector<std::string> st = lines_of(base + ".status");
    if (!st.empty())
        want = atoi(st[0].c_str());
    Result r = run(args, tmp.dir);
    /* The generator's "not supported" (E-217): a construct the model uses is not compiled */
    EXPECT_EQ(r.err.find("Vorla: E-217 "), std::string::npos) << "a construct not compiled:\n" << r.err;
    EXPECT_EQ(r.status, want) << r.err;
    EXPECT_EQ(r.out, slurp(base + ".out")) << r.err;
    for (const std::string &e : lines_of(base + ".err")) {
        EXPECT_NE(r.err.find(e), std::string::npos) << "missing `" << e << "' in\n" << r.err;
    }
    if (lines_of(base + ".err").empty() && want == 0) {
        EXPECT_EQ(r.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Suite, VorlaModel, ::testing::ValuesIn(model_names()),
                         [](const ::testing::TestParamInfo<std::string> &i) {
                             return i.param;
                         });

/* ---- The command line ----------------------------------------------------------- */

class VorlaCommand : public ::testing::Test {
protected:
    Scratch tmp;
    std::string model(const std::string &name, const std::string &text)
    {
        spit(tmp.path(name), text);
        return tmp.path(name);
    }
};

const char k_hello[] = "model Hello\n  writeln(\"hello\")\nend-model\n";

TEST_F(VorlaCommand, HelpPrintsTheUsage)
{
    Result r = run({"--help"}, tmp.dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.compare(0, 13, "Usage: vorla "), 0) << r.out;
    EXPECT_NE(r.out.find("Exit status"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

TEST_F(VorlaCommand, WrongCommandLinesGiveSix)
{
    std::string m = model("m.vrl", k_hello);
    std::vector<std::vector<std::string>> cases = {
        {},                          /* no model */
        {m, "notaparameter"},        {m, "=3"},
        {"--bogus", m},              {m, "-o"},
        {"-c", tmp.path("x.bim")},   {"-c", m, "N=1"},
    };
    for (const auto &c : cases) {
        Result r = run(c, tmp.dir);
        EXPECT_EQ(r.status, 6) << (c.empty() ? "" : c.back());
        EXPECT_NE(r.err.find("vorla: "), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(VorlaCommand, CompileErrorsGiveTheCompilerResult)
{
    std::string bad = model("bad.vrl", "model Bad\n  n := := 3\nend-model\n");
    Result r = run({bad}, tmp.dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    Parsed p = parse_message(r.err);
    EXPECT_EQ(p.form, 1) << r.err;
    EXPECT_EQ(p.kind, 'E');
    EXPECT_EQ(p.line, 2);
    EXPECT_EQ(p.file, bad);

    r = run({"-c", tmp.path("missing.vrl")}, tmp.dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Vorla: E-"), std::string::npos);
}

TEST_F(VorlaCommand, SemanticErrorsGiveTwo)
{
    NEED_GENERATOR();
    std::string sem = model("sem.vrl", "model Sem\n  nosuch(1, 2)\nend-model\n");
    Result r = run({sem}, tmp.dir);
    EXPECT_EQ(r.status, 2);
    Parsed p = parse_message(r.err);
    EXPECT_EQ(p.kind, 'E') << r.err;
    EXPECT_EQ(p.line, 2);
    EXPECT_FALSE(exists(tmp.path("sem.bim")));
}

TEST_F(VorlaCommand, CompileOnlyThenRunTheCompiledFile)
{
    NEED_GENERATOR();
    std::string m = model("hello.vrl", k_hello);
    Result r = run({"-c", m}, tmp.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    ASSERT_TRUE(exists(tmp.path("hello.bim")));
    r = run({tmp.path("hello.bim")}, tmp.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hello\n");

    std::string out = tmp.path("elsewhere.bim");
    r = run({"-c", m, "-o", out}, tmp.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists(out));
    /* -o without -c compiles to the file and runs it. */
    std::string out2 = tmp.path("andrun.bim");
    r = run({"-G", "-o", out2, m}, tmp.dir);
    EXPECT_EQ(r.out, "hello\n") << r.err;
    EXPECT_TRUE(exists(out2));
    /* An unwritable target. */
    r = run({"-c", m, "-o", tmp.path("no/dir/x.bim")}, tmp.dir);
    EXPECT_EQ(r.status, 3);
}

TEST_F(VorlaCommand, CheckOnlyWritesAndRunsNothing)
{
    NEED_GENERATOR();
    std::string m = model("hello.vrl", k_hello);
    Result r = run({"-S", m}, tmp.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(exists(tmp.path("hello.bim")));
    r = run({"-Sp", m}, tmp.dir);
    EXPECT_NE(r.err.find("DICO_START\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("DICO_END\n"), std::string::npos);
}

/* A source that cannot be opened is said once, with the system's reason. */
TEST_F(VorlaCommand, AMissingSourceIsSaidOnce)
{
    std::string missing = tmp.path("missing.vrl");
    Result r = run({missing}, tmp.dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Vorla: E-22: I cannot open file `" + missing +
                         "' for reading (No such file or directory).\n");
}

TEST_F(VorlaCommand, AFileThatIsNoCompiledModelGivesFour)
{
    std::string f = model("junk.bim", "this is not a compiled model\n");
    Result r = run({f}, tmp.dir);
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("Vorla: E-"), std::string::npos) << r.err;
    r = run({tmp.path("missing.bim")}, tmp.dir);
    EXPECT_EQ(r.status, 4);
    /* files too short for a header are said to be no compiled model too */
    for (const char *text : {"", "AB", "0123456789"}) {
        std::string tiny = model("tiny.bim", text);
        r = run({tiny}, tmp.dir);
        EXPECT_EQ(r.status, 4) << text;
        EXPECT_NE(r.err.find("Vorla: E-80: `" + tiny + "' is not a BIM file."), std::string::npos)
            << "'" << text << "': " << r.err;
    }
}

/* A compiled file cut at any length, or one whose first bytes are not the
 * magic word, is refused with one message that says what it is, and the
 * command ends with status 4: no magic word at all (fewer than 4 bytes, or
 * the wrong ones) is no compiled model; a file that ends inside its header
 * is damaged; one that ends inside its body cannot be loaded. */
TEST_F(VorlaCommand, EveryCutOfACompiledFileIsSaidOnce)
{
    NEED_GENERATOR();
    std::string m = model("hello.vrl", k_hello);
    ASSERT_EQ(run({"-c", m}, tmp.dir).status, 0);
    std::string whole = slurp(tmp.path("hello.bim"));
    const size_t header = 64; /* 16 words */
    ASSERT_GT(whole.size(), header);
    std::string cut = tmp.path("cut.bim");
    for (size_t n = 0; n < whole.size(); n++) {
        spit(cut, whole.substr(0, n));
        Result r = run({cut}, tmp.dir);
        SCOPED_TRACE("cut to " + std::to_string(n) + " bytes: " + r.err);
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.out, "");
        if (n < 4)
            EXPECT_EQ(r.err, "Vorla: E-80: `" + cut + "' is not a BIM file.\n");
        else if (n < header)
            EXPECT_EQ(r.err, "Vorla: E-88: Bim file `" + cut + "' corrupted.\n");
        else
            EXPECT_TRUE(r.err == "Vorla: E-83: Bim file `" + cut + "' cannot be loaded.\n" ||
                        r.err == "Vorla: E-88: Bim file `" + cut + "' corrupted.\n");
    }
    std::string garbled = whole;
    garbled[0] ^= 0x55;
    for (size_t n = 4; n <= header + 8; n++) {
        spit(cut, garbled.substr(0, n));
        Result r = run({cut}, tmp.dir);
        EXPECT_EQ(r.status, 4) << n;
        EXPECT_EQ(r.err, "Vorla: E-80: `" + cut + "' is not a BIM file.\n") << n;
    }
}

/* A package is compiled to be used by models, not run: running it, as its
 * compiled file or from its source, says so and fails. */
TEST_F(VorlaCommand, APackageIsNotRun)
{
    NEED_GENERATOR();
    std::string p = model("pkg.vrl", "package pkg\n  writeln(\"init\")\n"
                                     "  public procedure hello\n    writeln(\"hi\")\n"
                                     "  end-procedure\nend-package\n");
    Result r = run({"-c", p}, tmp.dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string &target : {tmp.path("pkg.bim"), p}) {
        r = run({target}, tmp.dir);
        EXPECT_EQ(r.status, 5) << target;
        EXPECT_EQ(r.out, "") << target;
        EXPECT_NE(r.err.find("Vorla: E-72: Not a runnable model (main procedure not found)."),
                  std::string::npos) << target << ": " << r.err;
    }
}

/* A setting the model does not declare, or a value that does not read as
 * its parameter's type, is a wrong command line; nothing runs. */
TEST_F(VorlaCommand, BadRunParametersGiveSix)
{
    NEED_GENERATOR();
    std::string m = model("p.vrl", "model P\n  parameters\n    N = 3\n    R = 0.5\n"
                                   "    B = false\n    S = \"s\"\n  end-parameters\n"
                                   "  writeln(N, \" \", R, \" \", B, \" \", S)\nend-model\n");
    struct Case {
        const char *setting, *message;
    } bad[] = {
        {"X=3", "`X' is not a parameter of the model"},
        {"n=3", "`n' is not a parameter of the model"},
        {"N=abc", "of parameter `N' is not an integer"},
        {"N=", "of parameter `N' is not an integer"},
        {"N=1.5", "of parameter `N' is not an integer"},
        {"N=7x", "of parameter `N' is not an integer"},
        {"N=2147483648", "of parameter `N' is not an integer"},
        {"R=1.5x", "of parameter `R' is not a real"},
        {"R=0x10", "of parameter `R' is not a real"},
        {"R=abc", "of parameter `R' is not a real"},
        {"B=yes", "of parameter `B' is not a boolean"},
        {"B=1", "of parameter `B' is not a boolean"},
    };
    for (const Case &c : bad) {
        Result r = run({m, c.setting}, tmp.dir);
        EXPECT_EQ(r.status, 6) << c.setting;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.setting << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.setting;
    }
    Result r = run({m, "N= -12 ", "R=1e3", "B=true", "S=abc", "workdir=."}, tmp.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "-12 1000 true abc\n");
    r = run({m, "N=-2147483648", "R=-.5"}, tmp.dir);
    EXPECT_EQ(r.out, "-2147483648 -0.5 false s\n") << r.err;
}

/* Sources and includes are regular files: a FIFO is refused at once (its
 * open never waits for a writer), a device is never read. */
TEST_F(VorlaCommand, SourcesAndIncludesAreRegularFilesOnly)
{
    std::string fifo = tmp.path("fifo.vrl");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> specials = {fifo, "/dev/zero"};
    for (const std::string &name : specials) {
        Result r = run({name}, tmp.dir);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << name << ": " << r.err;
        std::string inc = model("inc.vrl", "model Inc\n  include \"" + name +
                                               "\"\n  writeln(\"x\")\nend-model\n");
        r = run({inc}, tmp.dir);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

/* "t(1) op t(2) op ... op t(n)" */
std::string chain(const std::string &term, const std::string &op, int n, bool numbered)
{
    std::string out;
    out.reserve((size_t)n * (term.size() + op.size() + 10));
    for (int k = 1; k <= n; k++) {
        if (k > 1)
            out += op;
        out += term;
        if (numbered)
            out += "(" + std::to_string(k) + ")";
    }
    return out;
}

/* Generated models write single expressions of tens of thousands of
 * operators: parsing, folding, typing and code generation must not recurse
 * once per operator. */
TEST_F(VorlaCommand, LongOperatorChainsCompileAndRun)
{
    NEED_GENERATOR();
    const int n = 45000;
    std::string lin = model(
        "lin.vrl", "model Lin\n  uses \"vltrns\"\n  declarations\n    x: array(1.." +
                       std::to_string(n) + ") of mpvar\n    c: linctr\n  end-declarations\n"
                       "  forall(i in 1.." + std::to_string(n) + ") x(i) <= 1\n  c := " +
                       chain("x", " + ", n, true) + " - x(1) <= 100\n  maximize(" +
                       chain("x", " + ", n, true) + ")\n  writeln(getobjval)\nend-model\n");
    Result r = run({lin}, tmp.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "101\n");

    std::string logic = model(
        "and.vrl", "model And\n  declarations\n    b: array(1.." + std::to_string(n) +
                       ") of boolean\n    r: boolean\n  end-declarations\n"
                       "  forall(i in 1.." + std::to_string(n) + ") b(i) := true\n  r := " +
                       chain("b", " and ", n, true) + "\n  writeln(r)\n  b(" +
                       std::to_string(n) + ") := false\n  if " + chain("b", " and ", n, true) +
                       " then writeln(\"all\") else writeln(\"not all\") end-if\n  if " +
                       chain("b", " or ", n, true) + " then writeln(\"some\") end-if\nend-model\n");
    r = run({logic}, tmp.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "true\nnot all\nsome\n");

    std::string text = model(
        "str.vrl", "model Str\n  declarations\n    s, t: string\n    k: integer\n"
                   "  end-declarations\n  k := 7\n  t := " +
                       chain("s", " + ", n, false) + " + k\n  writeln(getsize(t))\n"
                       "  t := \"x\" + " + chain("\"y\"", " + ", n, false) +
                       "\n  writeln(getsize(t))\nend-model\n");
    r = run({text}, tmp.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1\n" + std::to_string(n + 1) + "\n");

    /* A wrong operand at the bottom of a long chain: one message. */
    std::string wrong = model(
        "wrong.vrl", "model Wrong\n  declarations\n    b: boolean\n    k: integer\n"
                     "  end-declarations\n  k := b * 2 + " + chain("k", " + ", n, false) +
                         "\nend-model\n");
    r = run({wrong}, tmp.dir);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("Vorla: E-"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

/* A sum of a million terms compiles and runs. */
TEST_F(VorlaCommand, SumOfAMillionTerms)
{
    NEED_GENERATOR();
    std::string m = model("sum.vrl", "model Sum\n  declarations\n    i, u: integer\n"
                                     "    r: real\n  end-declarations\n  i := 1\n  u := " +
                                         chain("i", " + ", 1000000, false) +
                                         "\n  r := 0.5 + " + chain("i", " - ", 1000, false) +
                                         "\n  writeln(u, \" \", r)\nend-model\n");
    Result r = run({m}, tmp.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1000000 -997.5\n");
}

/* ---- Early ends: signals and running out of memory -------------------------------- */

/* vorla running in a child with its temporary directories under tmp/ of
 * the scratch folder, standard input a pipe that stays open, output and
 * messages in files. */
struct Child {
    pid_t pid = -1;
    int input = -1;
    std::string dir;
    int status = -1, signal = 0;
    std::string out, err;
};

Child start(const std::vector<std::string> &args, const std::string &dir)
{
    Child c;
    c.dir = dir;
    mkdir((dir + "/tmp").c_str(), 0700);
    int in[2];
    if (pipe(in) != 0)
        return c;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addopen(&fa, 1, (dir + "/.stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, (dir + "/.stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    std::vector<char *> argv;
    argv.push_back((char *)k_vorla.c_str());
    for (const std::string &a : args)
        argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "LC_", 3) != 0 && strncmp(*e, "LANG", 4) != 0 &&
            strncmp(*e, "TMP", 3) != 0 && strncmp(*e, "TEMP", 4) != 0)
            env.push_back(*e);
    env.push_back("LC_ALL=C");
    env.push_back("TMPDIR=" + dir + "/tmp");
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back((char *)e.c_str());
    envp.push_back(nullptr);
    if (posix_spawn(&c.pid, k_vorla.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0)
        c.pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    c.input = in[1];
    return c;
}

/* The names in the temporary directories' parent. */
std::vector<std::string> tmp_entries(const Child &c)
{
    std::vector<std::string> names;
    if (DIR *d = opendir((c.dir + "/tmp").c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

/* Waits (at most two minutes) until the model made the file name in its
 * temporary directory, or until its messages hold text; false at once when
 * vorla ended before. */
bool wait_for(const Child &c, const std::string &name, const std::string &text = "")
{
    for (int k = 0; k < 1200; k++) {
        if (!text.empty() && slurp(c.dir + "/.stderr").find(text) != std::string::npos)
            return true;
        for (const std::string &t : tmp_entries(c))
            if (!name.empty() && exists(c.dir + "/tmp/" + t + "/" + name))
                return true;
        siginfo_t info = {};
        if (waitid(P_PID, (id_t)c.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == c.pid)
            return false; /* ended without it: its status stays for finish */
        usleep(100000);
    }
    kill(c.pid, SIGKILL); /* the test fails: leave no model running */
    return false;
}

/* Waits, with the child's input still open, until it ends by itself:
 * its status or signal go into c (finish then only gathers its output). */
bool wait_exit(Child *c)
{
    for (int k = 0; k < 1200; k++) {
        int ws = 0;
        if (waitpid(c->pid, &ws, WNOHANG) == c->pid) {
            if (WIFEXITED(ws))
                c->status = WEXITSTATUS(ws);
            if (WIFSIGNALED(ws))
                c->signal = WTERMSIG(ws);
            return true;
        }
        usleep(100000);
    }
    kill(c->pid, SIGKILL); /* the test fails: leave no model running */
    return false;
}

void finish(Child *c)
{
    close(c->input);
    int ws = 0;
    if (waitpid(c->pid, &ws, 0) == c->pid) {
        if (WIFEXITED(ws))
            c->status = WEXITSTATUS(ws);
        if (WIFSIGNALED(ws))
            c->signal = WTERMSIG(ws);
    }
    c->out = slurp(c->dir + "/.stdout");
    c->err = slurp(c->dir + "/.stderr");
}

const char k_loop[] =
    "model Loop\n  declarations\n    i: integer\n  end-declarations\n  writeln(\"start\")\n"
    "  fopen(\"tmp:running.txt\", F_OUTPUT)\n  writeln(\"running\")\n  fclose(F_OUTPUT)\n"
    "  forall(k in 1..2000000000) i := i + 1\n"
    "  writeln(\"after the loop\")\nend-model\n";

/* The first SIGINT, SIGTERM or SIGHUP stops the run: the output is whole,
 * the run fails (5) and the temporary directory is gone. */
TEST_F(VorlaCommand, AFirstSignalStopsTheRunCleanly)
{
    NEED_GENERATOR();
    std::string m = model("loop.vrl", k_loop);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        Child c = start({m}, tmp.dir);
        ASSERT_GT(c.pid, 0);
        ASSERT_TRUE(wait_for(c, "running.txt")) << sig;
        kill(c.pid, sig);
        finish(&c);
        EXPECT_EQ(c.signal, 0) << sig;
        EXPECT_EQ(c.status, 5) << sig << ": " << c.err;
        EXPECT_EQ(c.out, "start\n") << sig;
        EXPECT_NE(c.err.find("the run stops"), std::string::npos) << c.err;
        EXPECT_TRUE(tmp_entries(c).empty()) << sig;
    }
}

/* The five rows of a market split over x(1..40) with deviations sp, sm:
 * an instance whose search runs far longer than any test. */
std::string split_rows()
{
    std::string src;
    unsigned seed = 12345;
    for (int i = 1; i <= 5; i++) {
        int total = 0;
        src += "  ";
        for (int j = 1; j <= 40; j++) {
            seed = seed * 1103515245u + 12345u;
            int a = (int)((seed >> 16) % 100);
            total += a;
            src += std::to_string(a) + " * x(" + std::to_string(j) + ") + ";
        }
        src += "sp(" + std::to_string(i) + ") - sm(" + std::to_string(i) + ") = " +
               std::to_string(total / 2) + "\n";
    }
    return src;
}

/* Runs the model m, sends SIGINT once it made "found.txt" and checks that
 * the search ended with its best solution and the run went on to print
 * out. */
void interrupt_search(const std::string &m, const std::string &dir, const std::string &out)
{
    Child c = start({m}, dir);
    ASSERT_GT(c.pid, 0);
    ASSERT_TRUE(wait_for(c, "found.txt"));
    kill(c.pid, SIGINT);
    finish(&c);
    EXPECT_EQ(c.signal, 0);
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out, out) << c.err;
    EXPECT_NE(c.err.find("the optimizer stops with its best solution"), std::string::npos) << c.err;
    EXPECT_TRUE(tmp_entries(c).empty());
}

/* A signal during a search interrupts it: the search ends with its best
 * solution and the model's code after the solve runs. The instance (a
 * market split) keeps the search going far longer than any test runs; the
 * signal is sent once the search found a solution. */
TEST_F(VorlaCommand, AFirstSignalEndsTheSearchWithItsBestSolution)
{
    NEED_GENERATOR();
    std::string src = "model Split\n  uses \"vltrns\"\n  declarations\n    x: array(1..40) of mpvar\n"
                      "    sp, sm: array(1..5) of mpvar\n    Dev: linctr\n  end-declarations\n"
                      "  procedure found\n    fopen(\"tmp:found.txt\", F_OUTPUT)\n"
                      "    writeln(\"found\")\n    fclose(F_OUTPUT)\n  end-procedure\n"
                      "  forall(j in 1..40) x(j) is_binary\n";
    src += split_rows();
    src += "  Dev := sum(i in 1..5) (sp(i) + sm(i))\n  setcallback(TRNS_CB_INTSOL, \"found\")\n"
           "  minimize(Dev)\n  writeln(\"after the solve: \", getprobstat = TRNS_UNF, \" \", "
           "getobjval >= 0)\nend-model\n";
    interrupt_search(model("split.vrl", src), tmp.dir, "after the solve: true true\n");
}

/* The same for a search over logical constraints (expanded by auxpak into
 * indicator rows, so the optimizer searches a rewritten copy): the signal
 * reaches that search, which ends with its best solution, and the node and
 * incumbent callbacks the model set were called during it (the signal is
 * sent at an incumbent found after the first new node). */
TEST_F(VorlaCommand, AFirstSignalEndsASearchOverLogicalConstraints)
{
    NEED_GENERATOR();
    std::string src = "model Split\n  uses \"vltrns\", \"auxpak\"\n  declarations\n"
                      "    x: array(1..40) of mpvar\n    sp, sm: array(1..5) of mpvar\n"
                      "    Dev: linctr\n    L, M: logctr\n    nodes: integer\n  end-declarations\n"
                      "  procedure found\n    if nodes > 0 then\n"
                      "      fopen(\"tmp:found.txt\", F_OUTPUT)\n      writeln(\"found\")\n"
                      "      fclose(F_OUTPUT)\n    end-if\n  end-procedure\n"
                      "  procedure node(parent: integer, n: integer, branch: integer)\n"
                      "    nodes += 1\n  end-procedure\n"
                      "  forall(j in 1..40) x(j) is_binary\n";
    src += split_rows();
    src += "  L := (x(1) + x(2) <= 1) or (x(3) + x(4) >= 2)\n"
           "  M := implies(x(5) >= 1, x(6) + x(7) >= 1)\n"
           "  Dev := sum(i in 1..5) (sp(i) + sm(i))\n  setcallback(TRNS_CB_INTSOL, \"found\")\n"
           "  setcallback(TRNS_CB_NEWNODE, \"node\")\n"
           "  minimize(Dev)\n  writeln(\"after the solve: \", getprobstat = TRNS_UNF, \" \", "
           "getobjval >= 0, \" \", nodes > 0)\n"
           "  writeln(\"logic: \", getsol(x(1)) + getsol(x(2)) <= 1 or "
           "getsol(x(3)) + getsol(x(4)) >= 2, \" \", getsol(x(5)) < 0.5 or "
           "getsol(x(6)) + getsol(x(7)) >= 1)\nend-model\n";
    interrupt_search(model("splitlogic.vrl", src), tmp.dir,
                     "after the solve: true true true\nlogic: true true\n");
}

/* A second signal ends vorla at once, by that signal, after removing the
 * temporary directory: here the model waits in a read that the stop
 * request cannot end. */
TEST_F(VorlaCommand, ASecondSignalEndsAtOnce)
{
    NEED_GENERATOR();
    std::string m = model("block.vrl", "model Block\n  declarations\n    s: string\n"
                                       "  end-declarations\n  fopen(\"tmp:waiting.txt\", F_OUTPUT)\n"
                                       "  writeln(\"waiting\")\n  fclose(F_OUTPUT)\n  readln(s)\n"
                                       "  writeln(\"read \", s)\nend-model\n");
    Child c = start({m}, tmp.dir);
    ASSERT_GT(c.pid, 0);
    ASSERT_TRUE(wait_for(c, "waiting.txt"));
    EXPECT_FALSE(tmp_entries(c).empty());
    kill(c.pid, SIGINT);
    ASSERT_TRUE(wait_for(c, "", "the run stops"));
    kill(c.pid, SIGINT);
    /* the input stays open until vorla ends: closed, the read would end
     * and the model could end by the first signal's stop request */
    EXPECT_TRUE(wait_exit(&c));
    finish(&c);
    EXPECT_EQ(c.signal, SIGINT) << c.status << ": " << c.err;
    EXPECT_TRUE(tmp_entries(c).empty());
}

/* Running out of memory is a run failure (5), not a model that cannot be
 * loaded, and the temporary directory goes. */
TEST_F(VorlaCommand, RunningOutOfMemoryIsARunFailure)
{
    NEED_GENERATOR();
    std::string m = model("oom.vrl", "model Oom\n  fopen(\"tmp:before.txt\", F_OUTPUT)\n"
                                     "  writeln(\"before\")\n  fclose(F_OUTPUT)\n  writeln(\"start\")\n"
                                     "  declarations\n    a: array(1..400000000) of real\n"
                                     "  end-declarations\n  writeln(\"never\")\nend-model\n");
    Child c = start({m}, tmp.dir);
    ASSERT_GT(c.pid, 0);
    finish(&c);
    EXPECT_EQ(c.status, 5) << c.err;
    EXPECT_EQ(c.out, "start\n");
    EXPECT_NE(c.err.find("Not enough memory"), std::string::npos) << c.err;
    EXPECT_TRUE(tmp_entries(c).empty());
}

} // namespace
