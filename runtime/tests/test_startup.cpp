/*
 * Tests of the runtime's life cycle inside a host: counted start-up and
 * shut-down, the module search path and the directories beside the library,
 * the settings (catalogue directory, default working directory,
 * restrictions), a host session over the built-in drivers and default
 * streams that must leave nothing behind, and the per-thread text buffer.
 * The model list and the module manager are stood in for by fake hooks.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "trnm_rt.h"
#include "trnnls.h"
#include "vldrivers.h"
#include "vldsopath.h"
#include "vldyntext.h"
#include "vlinit.h"
#include "vlmsg.h"
#include "vlpath.h"
#include "vlstate.h"
#include "vlstream.h"

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool is_dir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct TempDir {
    std::string path;
    TempDir()
    {
        char tmpl[] = "/tmp/vlstartup_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir()
    {
        TNLSinit(); /* names go through the text library */
        removetree(path.c_str());
        TNLSfinish();
    }
    std::string sub(const std::string &name) const { return path + "/" + name; }
    std::string mkdir(const std::string &name) const
    {
        std::string p = sub(name);
        ::mkdir(p.c_str(), 0700);
        return p;
    }
};

/* ---- Fake model list and module manager behind the life-cycle hooks */

struct FakeModel {
    bool running;
};
std::vector<FakeModel *> g_models;
int g_dsos;
int g_unloadall;

const vllifehooks fake_hooks = {
    []() -> TRNMmodel * {
        return g_models.empty() ? nullptr : reinterpret_cast<TRNMmodel *>(g_models.front());
    },
    [](TRNMmodel *m) -> int {
        auto *fm = reinterpret_cast<FakeModel *>(m);
        if (fm->running)
            return 1;
        g_models.erase(g_models.begin());
        return 0;
    },
    []() -> int { return g_dsos > 0; },
    []() {
        g_unloadall++;
        g_dsos = 0;
    },
};

std::vector<std::string> dso_dirs(std::vector<int> *flags = nullptr)
{
    std::vector<std::string> dirs;
    for (vldirrec *r = vldsodirs; r; r = r->next) {
        dirs.push_back(r->dir);
        if (flags)
            flags->push_back(r->flags);
    }
    return dirs;
}

class Startup : public ::testing::Test {
protected:
    TempDir tmp;
    const vllifehooks *saved_hooks = nullptr;
    void SetUp() override
    {
        /* Nothing from the machine's environment; the process's temporary
         * directory is made inside this test's own directory. */
        unsetenv("VORLA_DSO");
        unsetenv("VORLA_RWPATH");
        unsetenv("VORLA_ROPATH");
        setenv("TMPDIR", tmp.path.c_str(), 1);
        g_models.clear();
        g_dsos = 0;
        g_unloadall = 0;
        saved_hooks = vlgetlifehooks();
        vlsetlifehooks(&fake_hooks);
    }
    void TearDown() override
    {
        g_models.clear();
        g_dsos = 0;
        while (vlisstarted())
            ASSERT_EQ(TRNMfinish(), 0);
        vlsetlifehooks(saved_hooks);
        unsetenv("TMPDIR");
    }
};

bool domain_open(const char *name)
{
    TNLSinit();
    bool open = TNLSfindmsgdom(name) != nullptr;
    TNLSfinish();
    return open;
}

/* ---- Counted start-up and shut-down */

TEST_F(Startup, NestedCallsAreCountedAndOnlyTheLastFinishShutsDown)
{
    EXPECT_EQ(TRNMfinish(), 1) << "not started";
    ASSERT_EQ(TRNMinit(), 0);
    ASSERT_EQ(TRNMinit(), 0);
    EXPECT_EQ(TRNMfinish(), 0);
    EXPECT_TRUE(vlisstarted());
    EXPECT_NE(vlprocstreams.curerr, nullptr) << "error stream opened at start-up";
    EXPECT_EQ(vlprocstreams.curout, nullptr) << "default output opened on first use only";
    EXPECT_TRUE(domain_open("vorla_rt"));
    EXPECT_TRUE(domain_open("vorla_mc"));
    EXPECT_EQ(vlautounload, 1);

    EXPECT_EQ(TRNMfinish(), 0);
    EXPECT_FALSE(vlisstarted());
    EXPECT_EQ(vlprocstreams.curerr, nullptr);
    EXPECT_EQ(vlprocstreams.openlist, nullptr);
    EXPECT_FALSE(domain_open("vorla_rt"));
    EXPECT_FALSE(domain_open("vorla_mc"));
    EXPECT_EQ(vlautounload, 0);
    EXPECT_EQ(vldsodirs, nullptr);
    EXPECT_EQ(TRNMgetnextiodrv(nullptr, nullptr, nullptr, nullptr), nullptr)
        << "driver registry emptied";
    EXPECT_EQ(TRNMfinish(), 1);
}

TEST_F(Startup, FinishIsRefusedWhileAModelRunsAndSucceedsAfterwards)
{
    FakeModel idle{false}, busy{false};
    ASSERT_EQ(TRNMinit(), 0);
    g_models = {&idle, &busy};
    busy.running = true;
    g_dsos = 1;

    EXPECT_EQ(TRNMfinish(), 1);
    EXPECT_TRUE(vlisstarted());
    ASSERT_EQ(g_models.size(), 1u) << "the idle model stays unloaded";
    EXPECT_EQ(g_models.front(), &busy);
    EXPECT_EQ(g_unloadall, 0) << "modules stay while a model runs";
    EXPECT_NE(vlprocstreams.curerr, nullptr) << "runtime still usable";

    busy.running = false;
    EXPECT_EQ(TRNMfinish(), 0);
    EXPECT_TRUE(g_models.empty());
    EXPECT_EQ(g_unloadall, 1);
    EXPECT_FALSE(vlisstarted());
}

/* ---- Module search path and the directories beside the library */

TEST_F(Startup, ModuleSearchPathIsCutIntoDirectories)
{
    struct Case {
        const char *path, *defdir;
        std::vector<std::string> dirs;
        const char *joined;
    } cases[] = {
        {"/mods/::/x//", "/lib/dso32", {"/mods", "/x", "/lib/dso32"}, "/mods:/x:/lib/dso32"},
        {nullptr, "/d", {"/d"}, "/d"},
        {"", "/d/", {"/d"}, "/d"},
        {"/a:", nullptr, {"/a"}, "/a"},
        {"///:b", nullptr, {"/", "b"}, "/:b"},
        {nullptr, nullptr, {}, ""},
        {":::", nullptr, {}, ""},
    };
    ASSERT_EQ(TRNMinit(), 0);
    for (const Case &c : cases) {
        vl_dblock();
        vlbuilddsopath(c.path, c.defdir);
        vl_dbunlock();
        EXPECT_EQ(dso_dirs(), c.dirs) << (c.path ? c.path : "(null)");
        EXPECT_EQ(vldsocount, (int)c.dirs.size());
        size_t longest = 0;
        for (const std::string &d : c.dirs)
            longest = std::max(longest, d.size());
        EXPECT_EQ(vldsomaxlen, (int)longest);
        char buf[256];
        EXPECT_EQ(TRNMgetdsopath(buf, sizeof buf), 0);
        EXPECT_STREQ(buf, c.joined);
    }
}

TEST_F(Startup, GetDsoPathStopsAtTheFirstDirectoryThatDoesNotFit)
{
    ASSERT_EQ(TRNMinit(), 0);
    vl_dblock();
    vlbuilddsopath("ab:cd", nullptr);
    vl_dbunlock();
    struct Case {
        int size, result;
        const char *text;
    } cases[] = {{4, 1, "ab:"}, {5, 1, "ab:"}, {6, 0, "ab:cd"}, {3, 1, ""}, {2, 1, ""}};
    for (const Case &c : cases) {
        char buf[16];
        memset(buf, 'z', sizeof buf);
        EXPECT_EQ(TRNMgetdsopath(buf, c.size), c.result) << c.size;
        EXPECT_STREQ(buf, c.text) << c.size;
    }
    char buf[4];
    EXPECT_EQ(TRNMgetdsopath(nullptr, 10), -1);
    EXPECT_EQ(TRNMgetdsopath(buf, 1), -1);
}

TEST_F(Startup, EachStartReadsVorlaDsoAgainBeforeTheDefaultDirectory)
{
    /* the default directory as a started runtime finds it (its library's
     * directory is known only then) */
    unsetenv("VORLA_DSO");
    ASSERT_EQ(TRNMinit(), 0);
    std::vector<std::string> plain = dso_dirs();
    ASSERT_EQ(TRNMfinish(), 0);
    ASSERT_EQ(plain.size(), 1u) << "only the default directory";
    std::string defdir = plain[0];

    setenv("VORLA_DSO", "/m1:/m2/", 1);
    ASSERT_EQ(TRNMinit(), 0);
    EXPECT_EQ(dso_dirs(), (std::vector<std::string>{"/m1", "/m2", defdir}));
    ASSERT_EQ(TRNMfinish(), 0);

    setenv("VORLA_DSO", "/m3", 1);
    ASSERT_EQ(TRNMinit(), 0);
    EXPECT_EQ(dso_dirs(), (std::vector<std::string>{"/m3", defdir}));
    TRNMsetdsopath(nullptr);
    EXPECT_EQ(dso_dirs(), (std::vector<std::string>{defdir}));
    ASSERT_EQ(TRNMfinish(), 0);
    TRNMsetdsopath("/ignored");
    EXPECT_EQ(vldsodirs, nullptr) << "no search path while not started";
}

TEST_F(Startup, DefaultModuleDirectoryPrefersDso32ThenDsoThenTheLibraryDirectory)
{
    ASSERT_EQ(TRNMinit(), 0); /* names go through the text library */
    std::string bin = tmp.mkdir("bin"), lib = tmp.mkdir("lib"), other = tmp.mkdir("x");
    auto dso_of = [](const std::string &libdir) {
        char *d = defdsodir_in(libdir.c_str());
        std::string s = d ? d : "(null)";
        free(d);
        return s;
    };
    EXPECT_EQ(dso_of(bin), bin);
    std::string dso = tmp.mkdir("dso");
    EXPECT_EQ(dso_of(bin), dso);
    EXPECT_EQ(dso_of(lib), dso);
    EXPECT_EQ(dso_of(other), other) << "no dso directory inside x";
    std::string dso32 = tmp.mkdir("dso32");
    EXPECT_EQ(dso_of(bin), dso32);
    EXPECT_EQ(dso_of(""), "(null)");
    EXPECT_EQ(defdsodir_in(nullptr), nullptr);
}

TEST_F(Startup, CatalogueDirectoryIsBesideTheLibrary)
{
    struct Case {
        const char *libdir, *expected;
    } cases[] = {
        {"/prod/bin32", "/prod/locale"}, {"/bin32x", "/bin32x/locale"},
        {"/prod/bin", "/prod/locale"},   {"/prod/lib", "/prod/locale"},
        {"/prod/xbin", "/prod/xbin/locale"}, {"/bin", "/locale"},
        {"/", "/locale"},                {"", nullptr},
    };
    for (const Case &c : cases) {
        char *dir = deflocaledir_in(c.libdir, "locale");
        if (c.expected)
            EXPECT_STREQ(dir, c.expected) << c.libdir;
        else
            EXPECT_EQ(dir, nullptr) << c.libdir;
        free(dir);
    }
    char *expected = deflocaledir("locale");
    ASSERT_EQ(TRNMinit(), 0);
    EXPECT_STREQ(TRNMgetlocaledir(), expected ? expected : "");
    free(expected);
}

/* ---- Settings */

TEST_F(Startup, DefaultWorkingDirectoryIsNormalisedOrRefused)
{
    EXPECT_EQ(TRNMsetdefworkdir("/a"), 1) << "not started";
    ASSERT_EQ(TRNMinit(), 0);
    EXPECT_EQ(TRNMgetdefworkdir(), nullptr);
    EXPECT_EQ(TRNMsetdefworkdir(" \t\n/a/b/../c//"), 0);
    EXPECT_STREQ(TRNMgetdefworkdir(), "/a/c");
    EXPECT_EQ(TRNMsetdefworkdir("d/./e"), 0);
    EXPECT_STREQ(TRNMgetdefworkdir(), "/a/c/d/e") << "relative to the old setting";
    std::string longname = "/" + std::string(2000, 'a');
    EXPECT_EQ(TRNMsetdefworkdir(longname.c_str()), 1);
    EXPECT_STREQ(TRNMgetdefworkdir(), "/a/c/d/e") << "old setting kept";
    EXPECT_EQ(TRNMsetdefworkdir("  "), 0);
    EXPECT_EQ(TRNMgetdefworkdir(), nullptr);
    EXPECT_EQ(TRNMsetdefworkdir("/x"), 0);
    EXPECT_EQ(TRNMsetdefworkdir(nullptr), 0);
    EXPECT_EQ(TRNMgetdefworkdir(), nullptr);
    EXPECT_EQ(TRNMsetdefworkdir("/y"), 0);
    ASSERT_EQ(TRNMfinish(), 0);
    EXPECT_EQ(TRNMgetdefworkdir(), nullptr) << "dropped at shut-down";
}

TEST_F(Startup, AllInTmpMakesTheTemporaryDirectoryTheWorkingDirectory)
{
    ASSERT_EQ(TRNMinit(), 0);
    EXPECT_EQ(TRNMsetrestrictions(0), 1);
    EXPECT_EQ(TRNMsetrestrictions(2), 0);
    EXPECT_EQ(vlrestrictions, 3);
    std::string tmpdir = gettmpdir();
    EXPECT_EQ(tmpdir.rfind(tmp.path + "/trnm_", 0), 0u) << tmpdir;
    EXPECT_TRUE(is_dir(tmpdir));
    ASSERT_NE(TRNMgetdefworkdir(), nullptr);
    EXPECT_EQ(TRNMgetdefworkdir(), tmpdir);
    EXPECT_EQ(TRNMsetrestrictions(1), 1) << "set once only";
    EXPECT_EQ(TRNMsetdefworkdir("/tmp"), 1);
    EXPECT_EQ(TRNMgetdefworkdir(), tmpdir);

    ASSERT_EQ(TRNMfinish(), 0);
    EXPECT_FALSE(is_dir(tmpdir)) << "temporary directory removed at shut-down";
    EXPECT_EQ(vlrestrictions, 0);
    EXPECT_EQ(TRNMgetdefworkdir(), nullptr);
}

TEST_F(Startup, RestrictionsAreRefusedOnceSomethingIsLoadedOrTheTmpDirExists)
{
    FakeModel m{false};
    ASSERT_EQ(TRNMinit(), 0);
    g_models = {&m};
    EXPECT_EQ(TRNMsetrestrictions(1), 1) << "a model is loaded";
    g_models.clear();
    g_dsos = 1;
    EXPECT_EQ(TRNMsetrestrictions(1), 1) << "a module is loaded";
    g_dsos = 0;
    gettmpdir();
    EXPECT_EQ(TRNMsetrestrictions(0x10), 1) << "temporary directory exists";
    EXPECT_EQ(vlrestrictions, 0);
    EXPECT_EQ(TRNMsetrestrictions(0x08), 0);
    EXPECT_EQ(vlrestrictions, 8);
    ASSERT_EQ(TRNMfinish(), 0);
    EXPECT_EQ(TRNMsetrestrictions(1), 1) << "not started";
}

TEST_F(Startup, NoTmpWithAllInTmpUsesTheNullDirectory)
{
    ASSERT_EQ(TRNMinit(), 0);
    EXPECT_EQ(TRNMsetrestrictions(0x12), 0);
    EXPECT_EQ(vlrestrictions, 0x13);
    EXPECT_STREQ(gettmpdir(), VL_NOTMPDIR);
    EXPECT_STREQ(TRNMgetdefworkdir(), VL_NOTMPDIR);
    ASSERT_EQ(TRNMfinish(), 0);

    ASSERT_EQ(TRNMinit(), 0);
    EXPECT_EQ(std::string(gettmpdir()).rfind(tmp.path, 0), 0u) << "a new start begins afresh";
}

TEST_F(Startup, RestrictedModuleSearchLeavesOutDirectoriesRunsCanWrite)
{
    ASSERT_EQ(TRNMinit(), 0);
    std::string mods = std::string(gettmpdir()) + "/mods";
    ::mkdir(mods.c_str(), 0700);
    TRNMsetdsopath((mods + ":/usr").c_str());
    EXPECT_EQ(TRNMsetrestrictions(0x05), 0);
    std::vector<int> flags;
    std::vector<std::string> dirs = dso_dirs(&flags);
    ASSERT_GE(dirs.size(), 2u);
    EXPECT_EQ(dirs[0], mods);
    EXPECT_EQ(flags[0], VLDSODIR_EXCLUDED) << "inside the temporary directory";
    EXPECT_EQ(flags[1], 0) << "a restricted run cannot write to /usr";

    TRNMsetdsopath(("/usr:" + mods).c_str());
    flags.clear();
    dso_dirs(&flags);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], VLDSODIR_EXCLUDED) << "a new path is marked too";
}

TEST_F(Startup, DirectoryListsOfRestrictedRunsAreReadAndWrittenBack)
{
    std::string a = tmp.mkdir("a");
    setenv("VORLA_RWPATH", (a + "/./:" + a + "/../a//").c_str(), 1);
    setenv("VORLA_ROPATH", "", 1);
    ASSERT_EQ(TRNMinit(), 0);
    ASSERT_NE(vlrwpath, nullptr);
    EXPECT_STREQ(vlrwpath->dir, a.c_str());
    EXPECT_EQ(vlropath, nullptr);
    EXPECT_EQ(std::string(getenv("VORLA_RWPATH")), a + ":" + a);
    ASSERT_EQ(TRNMfinish(), 0);
    EXPECT_EQ(vlrwpath, nullptr);
}

/* ---- A host session over the built-in drivers */

TEST_F(Startup, HostSessionOverBuiltinDriversLeavesNothingBehind)
{
    ASSERT_EQ(TRNMinit(), 0);
    std::vector<std::string> names;
    const char *name;
    for (vldrvent *d = TRNMgetnextiodrv(nullptr, &name, nullptr, nullptr); d;
         d = TRNMgetnextiodrv(d, &name, nullptr, nullptr))
        names.push_back(name);
    for (const char *builtin : {"", "mem", "null", "sysfd", "tee", "tmp"})
        EXPECT_NE(std::find(names.begin(), names.end(), builtin), names.end()) << builtin;

    std::string out = tmp.sub("out.txt"), a = tmp.sub("a.txt"), b = tmp.sub("b.txt");
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, out.c_str()), 0);
    ASSERT_EQ(vlopenfile(nullptr, VLF_WRITE, nullptr), 1) << "default output";
    vlprintf(nullptr, "%s=%d\n", "x", 5);

    ASSERT_GE(vlopenfile(nullptr, VLF_WRITE, "tmp:t.txt"), 3);
    vlprintf(nullptr, "in tmp\n");
    EXPECT_EQ(vlclosefile(nullptr, VLF_WRITE), 0);
    ASSERT_GE(vlopenfile(nullptr, VLF_WRITE, "null:"), 3);
    vlprintf(nullptr, "nowhere\n");
    EXPECT_EQ(vlclosefile(nullptr, VLF_WRITE), 0);
    ASSERT_GE(vlopenfile(nullptr, VLF_WRITE, ("tee:" + a + "&" + b).c_str()), 3);
    vlprintf(nullptr, "both\n");
    EXPECT_EQ(vlclosefile(nullptr, VLF_WRITE), 0);

    ASSERT_GE(vlopenfile(nullptr, 0, "tmp:t.txt"), 3);
    char line[64];
    EXPECT_GT(vlfgetsl(nullptr, line, sizeof line), 0);
    EXPECT_STREQ(line, "in tmp\n");
    EXPECT_EQ(vlclosefile(nullptr, 0), 0);
    std::string tmpdir = gettmpdir();
    EXPECT_TRUE(is_dir(tmpdir));

    /* The default output stays open until shut-down closes it. */
    ASSERT_EQ(TRNMfinish(), 0);
    EXPECT_EQ(slurp(out), "x=5\n");
    EXPECT_EQ(slurp(a), "both\n");
    EXPECT_EQ(slurp(b), "both\n");
    EXPECT_FALSE(is_dir(tmpdir));
    EXPECT_STREQ(vlprocstreams.defoutname, vlsysfd1) << "default names back to their texts";
    EXPECT_STREQ(vlprocstreams.deferrname, vlsysfd2);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "nothing leaked by the session";
#endif
}

TEST_F(Startup, MessagesGoToTheErrorStreamTranslatedFromTheCatalogueDirectory)
{
    ASSERT_EQ(system("msgfmt --version >/dev/null 2>&1"), 0)
        << "msgfmt is missing (scripts/install-deps installs gettext)";
    std::string po = tmp.sub("fr.po"), locale = tmp.mkdir("locale");
    tmp.mkdir("locale/fr");
    std::string mo = tmp.mkdir("locale/fr/LC_MESSAGES") + "/vorla_rt.mo";
    std::ofstream(po) << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                         "msgid \"Wrong file descriptor number for selection (%d)\"\n"
                         "msgstr \"Numéro de flux erroné (%d)\"\n";
    ASSERT_EQ(system(("msgfmt -o " + mo + " " + po).c_str()), 0);

    ASSERT_EQ(TRNMinit(), 0);
    TRNMsetlocaledir(locale.c_str());
    EXPECT_EQ(TRNMgetlocaledir(), locale);
    TNLSsetlang("fr");
    std::string err = tmp.sub("err.txt");
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_ERROR, err.c_str()), 0);
    vlerror(nullptr, VLE_BAD_FD, 9);
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_ERROR, nullptr), 0);
    TNLSsetlang("C");
    EXPECT_EQ(slurp(err), "Vorla: E-29: Numéro de flux erroné (9).\n");

    TRNMsetlocaledir(nullptr);
    EXPECT_STREQ(TRNMgetlocaledir(), "");
}

std::string g_onexit_file;

TEST_F(Startup, FatalMessageReachesTheErrorStreamBeforeTheProcessEnds)
{
    std::string err = tmp.sub("fatal.txt");
    g_onexit_file = tmp.sub("onexit.txt");
    EXPECT_EXIT(
        {
            TRNMinit();
            TRNMsetdefstream(nullptr, VLF_ERROR, err.c_str());
            TRNMsetonexit([](int number, const char *text) {
                std::ofstream(g_onexit_file) << number << ":" << text;
            });
            vlerror(nullptr, VLE_NOMEM);
        },
        ::testing::ExitedWithCode(4), "");
    EXPECT_EQ(slurp(err), "Vorla: E-4: Not enough memory.\nFatal error. Exiting.\n");
    EXPECT_EQ(slurp(g_onexit_file), "4:Not enough memory");
}

TEST_F(Startup, StartAndFinishFromManyThreadsKeepOneCount)
{
    ASSERT_EQ(TRNMinit(), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([] {
            for (int i = 0; i < 50; i++) {
                EXPECT_EQ(TRNMinit(), 0);
                EXPECT_EQ(TRNMfinish(), 0);
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_TRUE(vlisstarted());
    EXPECT_EQ(TRNMfinish(), 0);
    EXPECT_FALSE(vlisstarted());
}

/* ---- Per-thread text buffer */

TEST_F(Startup, TextBufferGrowsInStepsOf2048AndKeepsTheText)
{
    ASSERT_EQ(TRNMinit(), 0);
    char local[512];
    memset(local, 'q', sizeof local);
    char *text = local;
    int size = 512;
    EXPECT_EQ(vlgetdyntext(600, &text, &size), 2043);
    EXPECT_EQ(size, 2043);
    EXPECT_NE(text, local);
    EXPECT_EQ(std::string(text, 512), std::string(512, 'q'));
    text[2042] = 'z';
    EXPECT_EQ(vlgetdyntext(2043, &text, &size), 4091);
    EXPECT_EQ(text[2042], 'z');
    EXPECT_EQ(text[0], 'q');

    char *other = nullptr;
    std::thread([&other] {
        char mine[4] = "abc";
        char *t = mine;
        int n = 3;
        vlgetdyntext(10, &t, &n);
        other = t;
        EXPECT_EQ(std::string(t, 3), "abc");
        /* freed by the thread's exit hook */
    }).join();
    EXPECT_NE(other, text) << "each thread has its own buffer";
    vlresetdyntext();
}

} // namespace
