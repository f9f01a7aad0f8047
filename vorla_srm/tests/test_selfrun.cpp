/*
 * Tests of the self-running runner: the marker scan on synthetic files
 * (the model must start just after the last copy of the first marker run,
 * wherever the run lies and whatever surrounds it), the runner's own file
 * holding no marker, and whole images (the runner's bytes, padding, ten
 * marker copies, a compiled model from the BIM writer) run as programs,
 * with their exit codes and console output.
 */
#include "test_paths.h"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bimwriter.h"
#include "front.h"
#include "srm_scan.h"
#include "trnm_rt.h"
#include "vcgen.h"
#include "vlopcodes.h"
#include "vlstream.h"

extern char **environ;

namespace {

const std::string k_marker = std::string("FILL") + "ERS";

std::string markers(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += k_marker;
    return s;
}

std::string read_file(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

void write_file(const std::string &path, const std::string &bytes, mode_t mode = 0644)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
    chmod(path.c_str(), mode);
}

std::string runner_path()
{
    return std::string(VORLA_BINARY_DIR) + "/bin/SelfRunVorla";
}

/* The copy beside the runtime library that the IDE writes executables from. */
std::string installed_runner_path()
{
    return std::string(VORLA_BINARY_DIR) + "/lib/Tools_SRAssist/SelfRunVorla_linux64";
}

class TmpDir : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/srm_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
};

/* ---- The marker scan ------------------------------------------------------ */

class MarkerScan : public TmpDir {
  protected:
    /* The scan's result on a file of the given bytes; *offset set when found. */
    int scan(const std::string &bytes, int64_t *offset)
    {
        std::string path = dir + "/image";
        write_file(path, bytes);
        FILE *f = fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        int r = srm_find_model(f, offset);
        fclose(f);
        return r;
    }
};

TEST_F(MarkerScan, MarkerIsBuiltAtRunTime)
{
    unsigned char m[SRM_MARKER_LEN];
    srm_marker(m);
    EXPECT_EQ(std::string((const char *)m, SRM_MARKER_LEN), k_marker);
}

TEST_F(MarkerScan, ModelStartsJustAfterTheLastCopy)
{
    struct Case {
        const char *what;
        std::string head, model;
        int copies;
    };
    const std::string big(70000, 'F'); /* the run crosses a read block */
    const Case cases[] = {
        {"no padding", "", "BIMDATA", 10},
        {"one byte", "x", "BIMDATA", 10},
        {"letters F in the padding", "FxF", "BIMDATA", 10},
        {"six letters F", "FFFFFF", "model", 10},
        {"padding of 5", "abcde", "model", 10},
        {"a marker prefix before the run", "FILLER", "model", 10},
        {"model beginning with F", "ab", "FILLmodel", 10},
        {"model beginning with FF", "abcd", "FFxFILLERz", 10},
        {"eleven copies", "runner", "model", 11},
        {"a shorter run in the runner first", "ab" + markers(3) + "cd", "model", 10},
        {"nine copies and a damaged one first", markers(9) + "FILLERZ", "model", 10},
        {"a single copy in the runner first", "x" + k_marker + "y", "model", 10},
        {"run across a block boundary", big, "model", 10},
        {"model holding the marker later", "abc", "m" + k_marker + "m", 10},
        {"short model", "abc", "xy", 10},
        {"nothing behind the run", "abcdef", "", 10},
    };
    for (const Case &c : cases) {
        std::string image = c.head + markers(c.copies) + c.model;
        int64_t off = -1;
        ASSERT_EQ(scan(image, &off), SRM_FOUND) << c.what;
        EXPECT_EQ(off, (int64_t)(c.head.size() + 7 * c.copies)) << c.what;
        EXPECT_EQ(image.substr((size_t)off), c.model) << c.what;
    }
}

TEST_F(MarkerScan, NoMarkerIsReported)
{
    const std::string cases[] = {"", "F", "FILLER", "FILLERFILLER", std::string(100000, 'F'),
                                 "FILLERs and FILLERs", k_marker + "model", markers(9) + "model",
                                 markers(5) + "x" + markers(5) + "model",
                                 markers(9) + "FILLER" + "model"};
    for (const std::string &b : cases) {
        int64_t off = -1;
        EXPECT_EQ(scan(b, &off), SRM_NOMARKER) << b.substr(0, 20);
    }
}

/* The runner's own file never holds the marker: else a copy inside it
 * would end the scan early. */
TEST_F(MarkerScan, RunnerHoldsNoMarker)
{
    for (const std::string &path : {runner_path(), installed_runner_path()}) {
        std::string bytes = read_file(path);
        ASSERT_FALSE(bytes.empty()) << path;
        EXPECT_EQ(bytes.find(k_marker), std::string::npos) << path;
    }
}

/* ---- Models --------------------------------------------------------------------- */

std::string finish(bimwriter *w, int lmain)
{
    bimw_op(w, VLOP_RET);
    bimw_symsubr(w, "!zoumai", BIMK_SUBR, bimw_labelref(w, lmain), 0, 0);
    bimwopts o = {};
    unsigned char *out = nullptr;
    size_t len = 0;
    std::string bim;
    EXPECT_EQ(bimw_write(w, &o, &out, &len), 0) << bimw_error(w);
    if (out)
        bim.assign((const char *)out, len);
    free(out);
    bimw_destroy(w);
    return bim;
}

int begin(bimwriter *w)
{
    int lmain = bimw_newlabel(w);
    bimw_place(w, lmain);
    const uint32_t header[2] = {0, 0};
    bimw_opinline(w, 2, header, 8);
    return lmain;
}

/* A model that ends with exit(code). */
std::string exit_model(int code)
{
    bimwriter *w = bimw_create(0, BIM_MKVERSION(1, 0, 0), "exits", "", "");
    int lmain = begin(w);
    bimw_opimm(w, VLOP_PUSHI, code);
    bimw_op(w, VLOP_BUILTIN | (1u << 16));
    return finish(w, lmain);
}

/* A model whose run fails: an integer division by zero. */
std::string failing_model()
{
    bimwriter *w = bimw_create(0, BIM_MKVERSION(1, 0, 0), "fails", "", "");
    int lmain = begin(w);
    bimw_opimm(w, VLOP_PUSHI, 1);
    bimw_opimm(w, VLOP_PUSHI, 0);
    bimw_op(w, VLOP_DIVI);
    bimw_op(w, VLOP_POP);
    return finish(w, lmain);
}

/* A model that requires the module and exits. */
std::string requiring_model(const char *module)
{
    bimwriter *w = bimw_create(0, BIM_MKVERSION(1, 0, 0), "requires", "", "");
    const char *names[1] = {module};
    uint32_t versions[1] = {0};
    bimw_requirements(w, names, versions, 1);
    int lmain = begin(w);
    bimw_opimm(w, VLOP_PUSHI, 0);
    bimw_op(w, VLOP_BUILTIN | (1u << 16));
    return finish(w, lmain);
}

/* A model that prints the text through the output built-in, then exits
 * with code 5. */
std::string print_model(const char *text)
{
    bimwriter *w = bimw_create(0, BIM_MKVERSION(1, 0, 0), "prints", "", "");
    int lmain = begin(w);
    bimw_opref(w, VLOP_PUSHR, bimw_text(w, text));
    bimw_op(w, VLOP_BUILTIN | (113u << 16));
    bimw_opimm(w, VLOP_PUSHI, 5);
    bimw_op(w, VLOP_BUILTIN | (1u << 16));
    return finish(w, lmain);
}

/* The example model compiled from its source; empty when it does not
 * compile. */
std::string compiled_example(const std::string &name)
{
    std::string path = std::string(VORLA_SOURCE_DIR) + "/examples/" + name + ".vrl";
    vf_diag d;
    vf_unit u;
    bimwriter *w = nullptr;
    vc_genopts o = {};
    std::string info, bim;
    if (vf_parse_file(path.c_str(), vf_file_reader(), &d, &u) == 0 &&
        vc_generate(&u, &o, &d, &w, &info) == 0) {
        bimwopts wo = {};
        unsigned char *out = nullptr;
        size_t len = 0;
        if (bimw_write(w, &wo, &out, &len) == 0)
            bim.assign((const char *)out, len);
        free(out);
        bimw_destroy(w);
    }
    vf_unit_free(&u);
    return bim;
}

/* ---- Images run as programs ------------------------------------------------------- */

/* Whether the runtime has the callback driver that the runner's output
 * goes through: without it every run fails on opening its output. */
bool have_cb_driver()
{
    static int known = -1;
    if (known < 0) {
        TRNMinit();
        vldrvent *d = vlfinddrv(nullptr, "cb");
        known = d != nullptr;
        if (d)
            vlreleasedrv(d);
        TRNMfinish();
    }
    return known == 1;
}

#define NEED_CB_DRIVER() ASSERT_TRUE(have_cb_driver()) << "the runtime has no \"cb\" driver"

struct RunResult {
    int status = -1; /* exit code, -1 when not exited normally */
    std::string out, err;
};

class Image : public TmpDir {
  protected:
    std::string runner;
    void SetUp() override
    {
        TmpDir::SetUp();
        runner = read_file(runner_path());
        ASSERT_FALSE(runner.empty()) << runner_path();
    }

    std::string make(const std::string &name, const std::string &rest)
    {
        std::string path = dir + "/" + name;
        write_file(path, runner + rest, 0755);
        return path;
    }

    std::string image(const std::string &name, const std::string &padding,
                      const std::string &bim)
    {
        return make(name, padding + markers(10) + bim);
    }

    /* Run path with argv[0] as given (the path when empty); stdout and
     * stderr to files. */
    RunResult run(const std::string &path, const std::string &argv0 = "",
                  const std::string &libpath = "")
    {
        RunResult r;
        std::string outp = dir + "/stdout", errp = dir + "/stderr";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, outp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, errp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string a0 = argv0.empty() ? path : argv0;
        char *argv[] = {(char *)a0.c_str(), nullptr};
        pid_t pid;
        std::vector<std::string> env;
        for (char **e = environ; *e; e++)
            if (strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0)
                env.push_back(*e);
        if (!libpath.empty())
            env.push_back("LD_LIBRARY_PATH=" + libpath);
        std::vector<char *> envp;
        for (std::string &v : env)
            envp.push_back((char *)v.c_str());
        envp.push_back(nullptr);
        int e = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&fa);
        EXPECT_EQ(e, 0) << strerror(e);
        if (e)
            return r;
        wait_for(pid, &r);
        r.out = read_file(outp);
        r.err = read_file(errp);
        return r;
    }

    /* Run path with the given arguments (argv[0] the path). */
    RunResult run_args(const std::string &path, const std::vector<std::string> &args)
    {
        RunResult r;
        std::string outp = dir + "/stdout", errp = dir + "/stderr";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, outp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, errp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char *> argv = {(char *)path.c_str()};
        for (const std::string &a : args)
            argv.push_back((char *)a.c_str());
        argv.push_back(nullptr);
        pid_t pid;
        int e = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        EXPECT_EQ(e, 0) << strerror(e);
        if (e)
            return r;
        wait_for(pid, &r);
        r.out = read_file(outp);
        r.err = read_file(errp);
        return r;
    }

    static void wait_for(pid_t pid, RunResult *r)
    {
        int ws = 0;
        if (waitpid(pid, &ws, 0) == pid && WIFEXITED(ws))
            r->status = WEXITSTATUS(ws);
    }

    /* Run the image's bytes from a memory file: the system then knows no
     * path of the executable, and argv[0] is all the runner has. */
    RunResult run_from_memory(const std::string &path, const std::string &argv0)
    {
        RunResult r;
        std::string bytes = read_file(path);
        int fd = memfd_create("srmimage", MFD_CLOEXEC);
        EXPECT_GE(fd, 0);
        if (fd < 0)
            return r;
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
        std::string outp = dir + "/stdout", errp = dir + "/stderr";
        pid_t pid = fork();
        if (pid == 0) {
            int o = open(outp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int er = open(errp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(o, 1);
            dup2(er, 2);
            char *argv[] = {(char *)argv0.c_str(), nullptr};
            fexecve(fd, argv, environ);
            _exit(127);
        }
        close(fd);
        wait_for(pid, &r);
        r.out = read_file(outp);
        r.err = read_file(errp);
        return r;
    }
};

TEST_F(Image, ModelExitValueIsNotTheRunnersExitCode)
{
    NEED_CB_DRIVER();
    std::string bim = exit_model(7);
    ASSERT_FALSE(bim.empty());
    const char *paddings[] = {"", "F", "xF", "FFF", "abcd", "FxFxF", "FFFFFF"};
    int n = 0;
    for (const char *pad : paddings) {
        std::string path = image("exits" + std::to_string(n++), pad, bim);
        RunResult r = run(path);
        EXPECT_EQ(r.status, 0) << "padding '" << pad << "': " << r.err;
        EXPECT_EQ(r.out, "") << pad;
    }
}

TEST_F(Image, FailedRunGivesFour)
{
    RunResult r = run(image("fails", "ab", failing_model()));
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(r.out, "");
}

/* Crafted files: whatever is wrong with the marker run or the model, the
 * runner refuses with exit code 3 and its own line on the error stream,
 * and never crashes. A marker text inside the runner's bytes (not a run of
 * ten) does not hide the real run behind it. */
TEST_F(Image, CraftedFilesAreRefusedWithTheRunnersMessage)
{
    std::string bim = exit_model(0);
    ASSERT_FALSE(bim.empty());
    const std::string no_model = "SelfRunVorla: no run of ten markers";
    const std::string not_loaded = "SelfRunVorla: the compiled model in its own file did not load.";
    struct Case {
        const char *what;
        std::string rest;
        int status;
        std::string message; /* a line the error stream holds; empty: none */
    };
    std::string damaged = markers(10);
    damaged[30] = 'X';
    const Case cases[] = {
        {"no marker run", "", 3, no_model},
        {"nine markers", markers(9) + bim, 3, no_model},
        {"a marker damaged in the run", damaged + bim, 3, no_model},
        {"a run cut short by the model's letters", markers(9) + "FILLER" + bim, 3, no_model},
        {"nothing behind the run", "FF" + markers(10), 3, not_loaded},
        {"garbage behind the run", "F" + markers(10) + "not a compiled model at all", 3, not_loaded},
        {"a truncated model", markers(10) + bim.substr(0, bim.size() / 2), 3, not_loaded},
        {"the model cut to one byte", markers(10) + bim.substr(0, 1), 3, not_loaded},
        {"the model's last byte cut", markers(10) + bim.substr(0, bim.size() - 1), 3, not_loaded},
        {"a marker text in the runner before the run",
         "data " + k_marker + " more" + markers(10) + bim, 0, ""},
        {"three markers in the runner before the run", markers(3) + "x" + markers(10) + bim, 0, ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        RunResult r = run(make("bad" + std::to_string(n++), c.rest));
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.what;
        if (!c.message.empty())
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        else
            EXPECT_EQ(r.err.find("SelfRunVorla:"), std::string::npos) << c.what << ": " << r.err;
    }
}

/* The runner takes no arguments and no run parameters: whatever it is
 * given, the model runs with its defaults. */
TEST_F(Image, ArgumentsAreIgnored)
{
    NEED_CB_DRIVER();
    std::string bim = compiled_example("loan");
    ASSERT_FALSE(bim.empty());
    std::string path = image("loan", "", bim);
    const std::string expected = read_file(std::string(VORLA_SOURCE_DIR) + "/examples/loan.out");
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"YEARS=7"}, std::vector<std::string>{"notaparameter", "=5"}}) {
        RunResult r = run_args(path, args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        EXPECT_EQ(r.out, expected) << args[0];
    }
}

TEST_F(Image, OutputReachesTheConsoleAsWritten)
{
    NEED_CB_DRIVER();
    const char *text = "Hello from a self-running model\nsecond line without end";
    RunResult r = run(image("prints", "FxF", print_model(text)));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, text);
}

/* The example model run from an image prints what the example's
 * expected output holds, byte for byte. */
TEST_F(Image, CompiledExampleRunsAsItsOwnProgram)
{
    NEED_CB_DRIVER();
    std::string bim = compiled_example("loan");
    ASSERT_FALSE(bim.empty()) << "examples/loan.vrl does not compile";
    std::string expected = read_file(std::string(VORLA_SOURCE_DIR) + "/examples/loan.out");
    RunResult r = run(image("loan", "FF", bim));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected) << r.err;
}

/* Modules are looked for in the "dso" folder inside the runtime
 * library's own folder (a place the runtime alone does not search), also
 * when that folder's name is longer than the usual path buffer holds. The
 * runtime library is copied to a new tree and found there first. */
TEST_F(Image, ModulesAreFoundBesideTheRuntimeLibrary)
{
    std::string bim = requiring_model("tmgood");
    std::string module = std::string(VORLA_BINARY_DIR) + "/testdso/tmgood.dso";
    ASSERT_FALSE(read_file(module).empty()) << module;
    std::string image_path = image("requires", "F", bim);
    const std::string deep = std::string(120, 'a') + "/" + std::string(120, 'b') + "/" +
                             std::string(120, 'c');
    struct Case {
        const char *what;
        std::string tree;
        bool with_module;
    };
    const Case cases[] = {
        {"module in lib/dso", "/short", true},
        {"a library folder of over 360 characters", "/" + deep, true},
        {"no module anywhere", "/none", false},
    };
    for (const Case &c : cases) {
        std::string lib = dir + c.tree + "/lib";
        std::string cmd = "mkdir -p '" + lib + "/dso'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        for (const char *so : {"libtrnm_rt.so", "libtrnnls.so"})
            write_file(lib + "/" + so, read_file(std::string(VORLA_BINARY_DIR) + "/lib/" + so));
        if (c.with_module)
            write_file(lib + "/dso/tmgood.dso", read_file(module));
        RunResult r = run(image_path, "", lib);
        if (c.with_module)
            EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        else
            EXPECT_EQ(r.status, 3) << c.what << ": " << r.err;
    }
}

TEST_F(Image, NameTheProgramWasStartedUnderIsTheFallback)
{
    std::string path = image("fallback", "F", exit_model(2));
    RunResult r = run_from_memory(path, path);
    /* Found under argv[0], the model loads; its run needs the callback
     * driver for the output. */
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Image, OwnFileNotFoundGivesNinetyNine)
{
    std::string path = image("lost", "F", exit_model(2));
    RunResult r = run_from_memory(path, dir + "/no-such-program");
    EXPECT_EQ(r.status, 99) << r.err;
    EXPECT_EQ(r.out, "");
}

} // namespace
