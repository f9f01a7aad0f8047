/*
 * Tests of the module manager with real i386 shared objects built from
 * tests/modules/ into the build's testdso/ directory: search order and the
 * load failures with their messages, the interface-version window, version
 * and restriction services, ageing, numbering, static registration,
 * preloading, the native-interface entries for other modules, and
 * shut-down. Whether a library is really freed is asked of the system's
 * loader (RTLD_NOLOAD).
 */
#include "test_paths.h"
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "fdcapture.h"
#include "trnm_ni.h"
#include "trnm_rt.h"
#include "vldso.h"
#include "vldsopath.h"
#include "vlinit.h"
#include "vlmodel.h"
#include "vlpath.h"
#include "vlstate.h"
#include "vlstream.h"

namespace {

// SetUp puts this directory on the search path of every test here, and a loaded record's dir is
// compared with this very text.
const std::string kDsoDir = std::string(VORLA_BINARY_DIR) + "/testdso";

// Gives the path a module has inside a directory, so tests can plant or remove a copy there and
// predict the path quoted in a message.
std::string dso_file(const std::string &name, const std::string &dir = kDsoDir)
{
    return dir + "/" + name + ".dso";
}

/* 1 while the system still has the library loaded. */
bool library_loaded(const std::string &path)
{
    // RTLD_NOLOAD never maps anything: a handle comes back only if the library is already in the
    // process.
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return false;
    // A successful RTLD_NOLOAD call still takes a reference. Without giving it back, this question
    // would itself keep the library loaded.
    dlclose(h);
    return true;
}

// The test modules note their service calls in TM_EVENTS, one "module:call;" entry after another,
// so one comparison checks both which calls ran and their order. An unset variable reads as no
// events.
std::string events()
{
    const char *e = getenv("TM_EVENTS");
    return e ? e : "";
}


// Opens without a context, inside the lock that vlopendso is called under here. The required
// version is a local copy, so a version written back through the pointer is lost; a test that
// needs it calls vlopendso itself.
vldso *open_dso(const char *name, int required = 0)
{
    vl_dblock();
    vldso *r = vlopendso(nullptr, name, &required);
    vl_dbunlock();
    return r;
}

// Gives back one use by name. The record stays loaded at zero users until a flush or ageing
// removes it, so a test that wants a fresh load must also call TRNMflushdso.
void close_dso(const char *name)
{
    vl_dblock();
    vlclosedso(name);
    vl_dbunlock();
}

struct TempDir {
    std::string path;
    TempDir()
    {
        // This has to be a writable array, because mkdtemp replaces the six X characters in place.
        char tmpl[] = "/tmp/modules-XXXXXX";
        path = mkdtemp(tmpl);
    }
    // Removes the whole tree, including module copies the tests left in subdirectories.
    ~TempDir() { system(("rm -rf '" + path + "'").c_str()); }
    std::string sub(const char *name) const
    {
        std::string d = path + "/" + name;
        mkdir(d.c_str(), 0700);
        return d;
    }
};

// Both streams close on return, which flushes the copy, so the caller can load the new file at
// once.
void copy_file(const std::string &from, const std::string &to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

// Each test starts with a freshly initialised runtime and an empty event trail, so module numbers
// count from 0 and event texts can be compared whole.
class Modules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Events from an earlier test, and path settings inherited from the shell, must not reach
        // this one.
        unsetenv("TM_EVENTS");
        unsetenv("VORLA_RWPATH");
        unsetenv("VORLA_ROPATH");
        setenv("VORLA_DSO", kDsoDir.c_str(), 1);
        ASSERT_EQ(TRNMinit(), 0);
    }
    void TearDown() override
    {
        // The loop also covers a test that has already shut the runtime down, where it runs zero
        // times. The assertion leaves TearDown if a shut-down fails, so the loop cannot spin on a
        // runtime that stays started.
        while (vlisstarted())
            ASSERT_EQ(TRNMfinish(), 0);
        unsetenv("VORLA_DSO");
    }
};

/* ---- Loading and the records ------------------------------------------- */

TEST_F(Modules, LoadsFromThePathAndPublishesServices)
{
    // Only the address matters; the value is never read.
    static int matrix_table;
    // This has to come before the open, because the module asks for the table while it is being
    // loaded.
    vlsetmatrixif(&matrix_table);
    int required = 0;
    vl_dblock();
    vldso *r = vlopendso(nullptr, "tmgood", &required);
    vl_dbunlock();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "tmgood");
    EXPECT_EQ(std::string(r->dir), kDsoDir);
    EXPECT_EQ(r->version, TRNM_MKVER(1, 5, 2));
    EXPECT_EQ(required, TRNM_MKVER(1, 5, 2)) << "a required version of 0 receives the module's";
    EXPECT_EQ(r->users, 1);
    EXPECT_EQ(r->number, 0);
    EXPECT_EQ(r->pinned, 0);
    ASSERT_NE(r->interf, nullptr);
    EXPECT_EQ(r->interf->nbfct, 2);
    EXPECT_EQ(r->types, r->interf->types);
    // Type code 1 leads to the module's first type, and a code it does not define gives null.
    EXPECT_EQ(vlfindtype(r, 1), &r->types[0]);
    EXPECT_EQ(vlfindtype(r, 2), nullptr);
    EXPECT_EQ(events(), "tmgood:init;");
    EXPECT_EQ(TRNMfinddso("tmgood"), r);
    EXPECT_EQ(TRNMgetnextdso(nullptr), r);
    EXPECT_EQ(TRNMgetnextdso(r), nullptr);

    /* Service 7 got the getter: it answered 2 and handed the table over. */
    int *mif = (int *)plat_dl_sym(r->handle, "tmgood_mif_result");
    // These are tmgood's own variables, read out of the library to see what its request returned
    // and which table it received.
    void **mift = (void **)plat_dl_sym(r->handle, "tmgood_mif_table");
    ASSERT_TRUE(mif && mift);
    EXPECT_EQ(*mif, 2);
    EXPECT_EQ(*mift, &matrix_table);
    EXPECT_EQ(vlmatrixifgetter(nullptr, 0, 0, nullptr), 0);

    /* Service 8: the driver is in the registry, owned by the module. */
    const char *drvname = nullptr, *owner = nullptr;
    // The owner check sits inside the match, so a registry without tmdrv would pass it unnoticed;
    // the flag turns a missing driver into a failure.
    bool seen = false;
    for (vldrvent *e = TRNMgetnextiodrv(nullptr, &drvname, &owner, nullptr); e;
         e = TRNMgetnextiodrv(e, &drvname, &owner, nullptr))
        if (std::string(drvname) == "tmdrv") {
            seen = true;
            EXPECT_STREQ(owner, "tmgood");
        }
    EXPECT_TRUE(seen);

    /* The model layer finds module numbers by name (a prefix of a text). */
    const vlmodelmodops *mops = vlgetmodelmodops();
    ASSERT_NE(mops, nullptr);
    // The length limits the comparison to "tmgood" in "tmgood.param". The next call shows that the
    // whole module name must match: "tmgoo" finds nothing although it begins a loaded name.
    EXPECT_EQ(mops->dsonumber("tmgood.param", 6), 0);
    EXPECT_EQ(mops->dsonumber("tmgoo", 5), -1);
    /* Restrictions cannot be set once a module is loaded. */
    EXPECT_EQ(TRNMsetrestrictions(TRNM_RESTR_MODULES), 1);

    /* A second open finds the record and counts one more use. */
    EXPECT_EQ(open_dso("tmgood"), r);
    EXPECT_EQ(r->users, 2);

    /* Shut-down unloads whatever the count and frees the library; its code
       stays mapped, as every loaded module's does. */
    ASSERT_EQ(TRNMfinish(), 0);
    EXPECT_EQ(events(), "tmgood:init;tmgood:unload;");
    EXPECT_TRUE(library_loaded(dso_file("tmgood")));
    // The setting outlives the shut-down, so it is cleared to keep this test's table from showing
    // up in later ones.
    vlsetmatrixif(nullptr);
}

// One module name is looked up while the contents of two directories change: absent from the
// first, unloadable in the first, unloadable there and absent from the second, and finally present
// only in an excluded directory.
TEST_F(Modules, SearchesTheDirectoriesInOrder)
{
    TempDir tmp;
    std::string d1 = tmp.sub("d1"), d2 = tmp.sub("d2");
    copy_file(dso_file("tmgood"), dso_file("tmgood", d2));
    // This path replaces the one from SetUp, so the build's own copy of tmgood is out of reach and
    // only the files placed in d1 and d2 count.
    TRNMsetdsopath((d1 + ":" + d2).c_str());

    vldso *r = nullptr;
    std::string out = capture_stderr([&] { r = open_dso("tmgood"); });
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->dir), d2);
    EXPECT_EQ(out, "");
    close_dso("tmgood");
    // The close alone would leave the record in place, and the next open would return it without
    // searching the directories again.
    TRNMflushdso();
    EXPECT_EQ(TRNMfinddso("tmgood"), nullptr);

    /* A file in d1 that the system cannot load: skipped quietly when d2
     * has the module... */
    std::ofstream(dso_file("tmgood", d1)) << "not an ELF file\n";
    out = capture_stderr([&] { r = open_dso("tmgood"); });
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->dir), d2);
    EXPECT_EQ(out, "");
    close_dso("tmgood");
    TRNMflushdso();

    /* ... and reported with the system's text when no directory has it. */
    unlink(dso_file("tmgood", d2).c_str());
    out = capture_stderr([&] { r = open_dso("tmgood"); });
    EXPECT_EQ(r, nullptr);
    std::string m68 = "E-362: The operating system failed to load file `" + dso_file("tmgood", d1) + "' (";
    size_t p68 = out.find(m68);
    size_t p57 = out.find("E-350: Module `tmgood' not found");
    EXPECT_NE(p68, std::string::npos) << out;
    EXPECT_NE(p57, std::string::npos) << out;
    // The system's failure has to come before the general "not found" message.
    EXPECT_LT(p68, p57) << out;
    EXPECT_EQ(out.find("()"), std::string::npos) << "the system's text is quoted: " << out;

    /* A directory excluded from the search is not looked into. */
    copy_file(dso_file("tmgood"), dso_file("tmgood", d2));
    unlink(dso_file("tmgood", d1).c_str());
    // The second entry is d2. It holds a good copy again and the bad file in d1 is gone, so only
    // the flag can make this open fail.
    vldsodirs->next->flags |= VLDSODIR_EXCLUDED;
    out = capture_stderr([&] { r = open_dso("tmgood"); });
    EXPECT_EQ(r, nullptr);
    EXPECT_NE(out.find("E-350: Module `tmgood' not found"), std::string::npos) << out;
}

// The events column shows how far each load got. A module whose init succeeded but whose interface
// is refused gets its unload call (tmlow, tmhigh), while one whose init reports failure does not
// (tmfail).
TEST_F(Modules, RefusedModulesLeaveNothingLoaded)
{
    struct Case {
        const char *name;
        std::string message;
        const char *events;
    } cases[] = {
        {"nosuch", "E-350: Module `nosuch' not found", ""},
        /* the library without a module's init is named by its file */
        {"tmnoinit", "E-351: File `" + std::string(VORLA_BINARY_DIR) + "/testdso/tmnoinit.dso' is not a Vorla DSO", ""},
        {"tmlow", "E-352: Module `tmlow' requires a more recent version of Vorla (unsupported "
                  "interface)",
         "tmlow:init;tmlow:unload;"},
        {"tmhigh", "E-352: Module `tmhigh' requires a more recent version of Vorla",
         "tmhigh:init;tmhigh:unload;"},
        {"tmfail", "E-354: Error when initializing module `tmfail'", "tmfail:init;"},
        {"tmnull", "E-354: Error when initializing module `tmnull'", ""},
        {"../testdso/tmgood", "E-350: Module `../testdso/tmgood' not found", ""},
        {"", "E-350: Module `' not found", ""},
    };
    // The name "../testdso/tmgood" would reach a real file if it were simply joined to the search
    // directory, so its "not found" shows that a name cannot be used to walk the file system.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        unsetenv("TM_EVENTS");
        vldso *r = nullptr;
        std::string out = capture_stderr([&] { r = open_dso(c.name); });
        EXPECT_EQ(r, nullptr);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(events(), c.events);
        // With no record left after any case, the next one starts from an empty list.
        EXPECT_EQ(TRNMgetnextdso(nullptr), nullptr);
        EXPECT_EQ(TRNMfinddso(c.name), nullptr);
    }
}

TEST_F(Modules, InterfaceVersionWindow)
{
    /* 5000 is the oldest accepted interface, TRNM_NIVERS (tmgood) the newest. */
    vldso *old = open_dso("tmold");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->version, TRNM_MKVER(1, 0, 0));
    EXPECT_NE(open_dso("tmgood"), nullptr);
    vldso *cpp = open_dso("tmcpp"); /* a module written in C++ */
    ASSERT_NE(cpp, nullptr);
    EXPECT_EQ(cpp->interf->nbconst, 2);
    // The value field is a pointer that carries the integer itself, hence the cast instead of a
    // dereference.
    EXPECT_EQ((intptr_t)cpp->interf->consts[0].value, 2);
}

TEST_F(Modules, VersionNumberTruncatedToThirtyBits)
{
    vldso *r = nullptr;
    std::string out = capture_stderr([&] { r = open_dso("tmbig"); });
    ASSERT_NE(r, nullptr);
    // Truncation is only warned about and the load still succeeds. As an example of the
    // arithmetic, 1073741825 (2^30 + 1) cut to thirty bits is 1.
    EXPECT_EQ(r->version, 1);
    EXPECT_NE(out.find("W-361: Version number truncated (tmbig)"), std::string::npos) << out;
}

// Without a check service of its own, tmgood 1.5.2 satisfies requests for 1.5.0 and 1.5.2 but not
// 1.6.0, 2.0.0 or 0.9.0. So a newer version does not stand in for an older one with a different
// major number.
TEST_F(Modules, RequiredVersions)
{
    vldso *r = open_dso("tmgood");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(open_dso("tmgood", TRNM_MKVER(1, 5, 0)), r);
    EXPECT_EQ(open_dso("tmgood", TRNM_MKVER(1, 5, 2)), r);
    EXPECT_EQ(r->users, 3);
    struct {
        int required;
        const char *text;
    } refused[] = {
        {TRNM_MKVER(1, 6, 0), "E-355: Wrong version for module `tmgood' (using:1.5.2/required:1.6.0)"},
        {TRNM_MKVER(2, 0, 0), "(using:1.5.2/required:2.0.0)"},
        {TRNM_MKVER(0, 9, 0), "(using:1.5.2/required:0.9.0)"},
    };
    for (auto &c : refused) {
        // Starting from a non-null record makes the null below proof that the open returned it.
        vldso *got = r;
        std::string out = capture_stderr([&] { got = open_dso("tmgood", c.required); });
        EXPECT_EQ(got, nullptr);
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
        EXPECT_EQ(r->users, 3) << "a refusal leaves the count as it was";
    }

    /* With a version-check service the module decides. */
    vldso *v = open_dso("tmvchk", TRNM_MKVER(1, 0, 0));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(open_dso("tmvchk", TRNM_MKVER(2, 2, 2)), v);
    std::string out = capture_stderr([&] { EXPECT_EQ(open_dso("tmvchk", TRNM_MKVER(2, 2, 3)), nullptr); });
    EXPECT_NE(out.find("(using:2.2.2/required:2.2.3)"), std::string::npos) << out;
    // The service receives the packed number: major times 1000000 plus minor times 1000 plus the
    // last part, so 2.2.3 arrives as 2002003.
    EXPECT_EQ(events(), "tmgood:init;tmvchk:vercheck 1000000;tmvchk:vercheck 2002002;"
                        "tmvchk:vercheck 2002003;");
    EXPECT_EQ(v->users, 2);
}

TEST_F(Modules, RestrictionsAskTheModule)
{
    // Restrictions have to be set before the first module is loaded; afterwards the call returns
    // 1.
    ASSERT_EQ(TRNMsetrestrictions(TRNM_RESTR_MODULES), 0);
    vldso *r = nullptr;
    std::string out = capture_stderr([&] { r = open_dso("tmgood"); });
    EXPECT_EQ(r, nullptr);
    EXPECT_NE(out.find("E-353: Module `tmgood' disabled by restrictions"), std::string::npos) << out;
    // The refusal comes after init has run, so the module gets its unload call before the record
    // goes.
    EXPECT_EQ(events(), "tmgood:init;tmgood:unload;");
    EXPECT_EQ(TRNMfinddso("tmgood"), nullptr);

    unsetenv("TM_EVENTS");
    EXPECT_NE(open_dso("tmvchk"), nullptr);
    // This module has a service that answers the restriction question, and its answer lets it in.
    EXPECT_EQ(events(), "tmvchk:restrict 64;");
}

/* ---- Ageing and flushing ------------------------------------------------ */

TEST_F(Modules, UnusedModuleUnloadedOnTheFifthPass)
{
    ASSERT_NE(open_dso("tmold"), nullptr); /* older: searches for it pass tmgood */
    vldso *g = open_dso("tmgood");
    ASSERT_NE(g, nullptr);
    close_dso("tmgood");
    EXPECT_EQ(g->users, 0);
    // Each open of tmold is one ageing pass over the unused module. Its count goes from 0 to -1,
    // -2, -3 and -4 with the record still present, and the fifth pass, after the loop, removes it.
    for (int pass = 1; pass <= 4; pass++) {
        ASSERT_NE(open_dso("tmold"), nullptr);
        close_dso("tmold");
        ASSERT_EQ(TRNMfinddso("tmgood"), g) << "pass " << pass;
        EXPECT_EQ(g->users, -pass);
    }
    ASSERT_NE(open_dso("tmold"), nullptr);
    // The lookup goes by name, since the old pointer must not be read once the module is unloaded.
    // tmold survives because its first open was never closed.
    EXPECT_EQ(TRNMfinddso("tmgood"), nullptr);
    EXPECT_EQ(events(), "tmold:init;tmgood:init;tmgood:unload;");
    EXPECT_NE(TRNMfinddso("tmold"), nullptr);
}

TEST_F(Modules, AgeingSparesUsedPinnedAndDisabled)
{
    ASSERT_NE(open_dso("tmold"), nullptr);
    ASSERT_EQ(TRNMregstatdso("tmvchk", nullptr), 0); /* pinned from the path */
    close_dso("tmvchk");                             /* one close too many */
    ASSERT_NE(open_dso("tmgood"), nullptr);          /* in use */
    TRNMautounloaddso(0);
    vldso *b = nullptr;
    capture_stderr([&] { b = open_dso("tmbig"); }); /* its warning: another test */
    close_dso("tmbig");
    // Six passes are one more than an unused module survives, so tmbig can only still be there
    // because ageing is off. Its count also stays at 0, so the passes are not saved up for later.
    for (int i = 0; i < 6; i++)
        ASSERT_NE(open_dso("tmold"), nullptr);
    EXPECT_NE(TRNMfinddso("tmbig"), nullptr) << "no ageing while auto-unload is off";
    EXPECT_EQ(b->users, 0);
    TRNMautounloaddso(1);
    for (int i = 0; i < 6; i++)
        ASSERT_NE(open_dso("tmold"), nullptr);
    EXPECT_EQ(TRNMfinddso("tmbig"), nullptr);
    EXPECT_NE(TRNMfinddso("tmgood"), nullptr);
    EXPECT_NE(TRNMfinddso("tmvchk"), nullptr) << "a pinned module never ages";

    /* Flushing removes the unused and keeps the used and the pinned. */
    close_dso("tmgood");
    // tmgood has just lost its only use and goes at once, without waiting for five passes.
    TRNMflushdso();
    EXPECT_EQ(TRNMfinddso("tmgood"), nullptr);
    EXPECT_NE(TRNMfinddso("tmvchk"), nullptr);
    EXPECT_NE(TRNMfinddso("tmold"), nullptr);
}

TEST_F(Modules, OpenStreamOnAModuleDriverKeepsTheModule)
{
    // tmold is loaded first so that its later opens act as ageing passes on tmgood.
    ASSERT_NE(open_dso("tmold"), nullptr);
    // The text before the dot names the module and the text up to the colon its driver; opening
    // the file loads the module as a side effect.
    int num = vlopenfile(nullptr, 0, "tmgood.tmdrv:abc");
    ASSERT_GE(num, 0);
    vldso *g = TRNMfinddso("tmgood");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->users, 1) << "the stream's driver holds the use";
    for (int i = 0; i < 6; i++)
        ASSERT_NE(open_dso("tmold"), nullptr);
    EXPECT_EQ(TRNMfinddso("tmgood"), g);
    ASSERT_EQ(vlclosefile(nullptr, 0), 0);
    // Closing the stream gives the use back but does not unload, so the flush is still needed.
    EXPECT_EQ(g->users, 0);
    TRNMflushdso();
    EXPECT_EQ(TRNMfinddso("tmgood"), nullptr);
    EXPECT_EQ(vlfinddrv(nullptr, "tmdrv"), nullptr) << "its drivers went with it";
}

// A new module takes the lowest free number, so a number identifies a module only while that
// module stays loaded.
TEST_F(Modules, Numbering)
{
    // The three initialisers run from left to right, which fixes the numbers expected below.
    vldso *a = open_dso("tmgood"), *b = open_dso("tmold"), *c = open_dso("tmvchk");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->number, 0);
    EXPECT_EQ(b->number, 1);
    EXPECT_EQ(c->number, 2);
    close_dso("tmgood");
    TRNMflushdso(); /* {1, 2} in use */
    vldso *d = nullptr;
    capture_stderr([&] { d = open_dso("tmbig"); });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->number, 0);
    close_dso("tmold");
    TRNMflushdso(); /* {0, 2} */
    EXPECT_EQ(open_dso("tmgood")->number, 1);
    EXPECT_EQ(open_dso("tmold")->number, 3); /* {0, 1, 2} */
}

/* ---- Static registration and preloading --------------------------------- */

int g_static_interver = TRNM_NIVERS;
// The init function is passed as a plain function pointer and cannot capture anything, so tests
// steer it through these globals. A test that changes them must set them back, because they last
// for the whole process.
int g_static_result = 0;
TRNMnifct g_static_ni;
// An interface with every count at zero and every table null is accepted: a module need not offer
// anything.
TRNMdsointer g_static_interf = {0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr};

// Fills in all its outputs even when it is going to report failure; a result other than 0 means
// that the initialisation failed.
int static_init(TRNMnifct ni, int *interver, int *libver, TRNMdsointer **interf)
{
    g_static_ni = ni;
    *interver = g_static_interver;
    *libver = TRNM_MKVER(3, 1, 0);
    *interf = &g_static_interf;
    return g_static_result;
}

TEST_F(Modules, StaticRegistration)
{
    ASSERT_EQ(TRNMregstatdso("tmstat", static_init), 0);
    vldso *r = TRNMfinddso("tmstat");
    ASSERT_NE(r, nullptr);
    // A static module comes from no file, so it has neither a directory nor a library handle.
    EXPECT_EQ(r->dir, nullptr);
    EXPECT_EQ(r->handle, nullptr);
    EXPECT_EQ(r->users, 1);
    EXPECT_EQ(r->pinned, 1);
    EXPECT_EQ(r->version, TRNM_MKVER(3, 1, 0));
    EXPECT_EQ(g_static_ni, vlgetnifct());

    // The results tell the failures apart: 1 for a name already registered, 2 for a failed init, 3
    // for a refused interface version. PinningFromThePath adds 4 for a module that cannot be found
    // or is no module.
    std::string out = capture_stderr([] { EXPECT_EQ(TRNMregstatdso("tmstat", static_init), 1); });
    EXPECT_NE(out.find("E-356: Trying to re-register the static module `tmstat'"), std::string::npos)
        << out;
    EXPECT_EQ(TRNMregstatdso("tmstat", nullptr), 0);
    EXPECT_EQ(r->users, 1) << "already pinned: nothing changes";
    TRNMflushdso();
    EXPECT_EQ(TRNMfinddso("tmstat"), r);
    EXPECT_EQ(open_dso("tmstat"), r) << "found by name like any module";

    g_static_result = 7;
    out = capture_stderr([] { EXPECT_EQ(TRNMregstatdso("tmstat2", static_init), 2); });
    EXPECT_NE(out.find("E-354: Error when initializing module `tmstat2'"), std::string::npos);
    // Init has to succeed again, or the next case would stop at result 2 before the interface
    // version matters.
    g_static_result = 0;
    g_static_interver = TRNM_NIVERS + 1;
    out = capture_stderr([] { EXPECT_EQ(TRNMregstatdso("tmstat3", static_init), 3); });
    EXPECT_NE(out.find("E-352: Module `tmstat3' requires"), std::string::npos);
    g_static_interver = TRNM_NIVERS;
    EXPECT_EQ(TRNMfinddso("tmstat2"), nullptr);
    EXPECT_EQ(TRNMfinddso("tmstat3"), nullptr);

    /* Restrictions are not asked of static modules. */
    ASSERT_EQ(TRNMfinish(), 0);
    // A restart is needed because restrictions cannot be set while tmstat is loaded.
    ASSERT_EQ(TRNMinit(), 0);
    ASSERT_EQ(TRNMsetrestrictions(TRNM_RESTR_MODULES), 0);
    EXPECT_EQ(TRNMregstatdso("tmstat", static_init), 0);
}

TEST_F(Modules, PinningFromThePath)
{
    struct {
        const char *name;
        int result;
    } cases[] = {{"nosuch", 4}, {"tmnoinit", 4}, {"tmhigh", 3}, {"tmfail", 2}, {"tmold", 0}};
    for (auto &c : cases) {
        capture_stderr([&] { EXPECT_EQ(TRNMregstatdso(c.name, nullptr), c.result) << c.name; });
    }
    vldso *r = TRNMfinddso("tmold");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->pinned, 1);
    // The pin itself counts as one use, which is what keeps a flush from removing the module.
    EXPECT_EQ(r->users, 1);
    TRNMflushdso();
    EXPECT_EQ(TRNMfinddso("tmold"), r);

    /* Pinning a loaded, unused module gives it its permanent use. */
    vldso *g = open_dso("tmgood");
    close_dso("tmgood");
    // One close more than there were opens takes the count below zero, to the value one ageing
    // pass would give.
    close_dso("tmgood");
    EXPECT_EQ(g->users, -1);
    EXPECT_EQ(TRNMregstatdso("tmgood", nullptr), 0);
    // Pinning sets the count to 1 and does not add to it: from -1, adding one would give 0 and
    // leave the module looking unused.
    EXPECT_EQ(g->users, 1);
    EXPECT_EQ(g->pinned, 1);
}

TEST_F(Modules, PreloadLeavesTheModuleUnused)
{
    EXPECT_EQ(TRNMpreloaddso(nullptr), nullptr);
    vldso *r = TRNMpreloaddso("tmold");
    ASSERT_NE(r, nullptr);
    // Preloading holds no use, so the following open brings the count to 1, and a single close
    // makes the module removable.
    EXPECT_EQ(r->users, 0);
    EXPECT_EQ(open_dso("tmold"), r);
    EXPECT_EQ(r->users, 1);
    close_dso("tmold");
    TRNMflushdso();
    EXPECT_EQ(TRNMfinddso("tmold"), nullptr);
    capture_stderr([] { EXPECT_EQ(TRNMpreloaddso("nosuch"), nullptr); });
}

TEST_F(Modules, NotStartedLoadsNothing)
{
    ASSERT_EQ(TRNMfinish(), 0);
    EXPECT_EQ(open_dso("tmgood"), nullptr);
    EXPECT_EQ(TRNMregstatdso("tmstat", static_init), 2);
    EXPECT_EQ(TRNMpreloaddso("tmgood"), nullptr);
    // An empty trail shows that no test module's code ran, not merely that the calls failed.
    EXPECT_EQ(events(), "");
}

/* ---- Native-interface entries ------------------------------------------- */

TEST_F(Modules, OpenAndCloseForOtherModules)
{
    const TRNMnitable *ni = vlgetnifct();
    // The variable starts out pointing to itself, so a null afterwards proves that the call wrote
    // to it, on success and on failure alike.
    void *table = &table;
    vldso *r = ni->vlopendso_locked(nullptr, "tmgood", &table);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(table, nullptr) << "tmgood offers no table to other modules";
    EXPECT_EQ(ni->TRNMfinddso("tmgood"), r);
    ni->vlclosedso_locked("tmgood");
    EXPECT_EQ(r->users, 0);
    ni->vlclosedso_locked("nosuch"); /* nothing happens */

    table = &table;
    capture_stderr([&] { EXPECT_EQ(ni->vlopendso_locked(nullptr, "nosuch", &table), nullptr); });
    EXPECT_EQ(table, nullptr);
}

TEST_F(Modules, NativeInterfaceTableLayout)
{
    const TRNMnitable *ni = vlgetnifct();
    // The table is read as a plain array of pointers, which ties each entry to its slot number.
    // Inserting or moving an entry would shift the later ones and break the positions checked
    // here.
    void *const *slots = (void *const *)ni;
    EXPECT_EQ(slots[54], (void *)ni->vlopendso_locked);
    EXPECT_EQ(slots[62], (void *)ni->vlclosedso_locked);
    EXPECT_EQ(slots[67], (void *)ni->dispmsg);
    EXPECT_EQ(slots[40], slots[130]);
    for (int i = 0; i < TRNM_NI_NBSLOTS; i++)
        EXPECT_NE(slots[i], nullptr) << "slot " << i;
    /* Only the four empty slots hold the filler. */
    for (int i = 0; i < TRNM_NI_NBSLOTS; i++) {
        // A filler in any other slot would mean an entry that was left out of the table.
        if (i != 40 && i != 41 && i != 96 && i != 130) {
            EXPECT_NE(slots[i], slots[40]) << "slot " << i;
        }
    }
    /* Slots reached without a context refuse instead of crashing. */
    int line = 0;
    const char *file = nullptr;
    EXPECT_EQ(ni->vlsetident(nullptr, "x", nullptr), 1);
    EXPECT_EQ(ni->vlgetlocation(nullptr, 0, &line, &file), 1);
    EXPECT_EQ(ni->vlscanentities(nullptr, 0, nullptr, nullptr, nullptr, nullptr), -1);
}

TEST_F(Modules, EmptySlotIsFatal)
{
    const TRNMnitable *ni = vlgetnifct();
    // The call ends its process, so the macro runs it in a child and checks the exit code and the
    // error text there. The text is a regular expression, hence the escaped parentheses.
    EXPECT_EXIT(ni->vlnonifct41(), ::testing::ExitedWithCode(1),
                "Internal error in `module' \\(trying to call a non-existent NI routine\\)");
}

} // namespace
