/*
 * File names and the file system: normalisation of names, the access rules
 * of restricted runs (every spelling that tries to leave the allowed
 * directories, through '..', repeated '/', relative names or symbolic links,
 * must be refused), containment tests, the temporary directory (made private,
 * named after the process id, removed with its contents without following
 * links), directory trees, default extensions and the library directory.
 * Everything happens in a scratch directory under /tmp; cases that leave
 * process-wide state behind run in a child process.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "trnnls.h"
#include "vlpath.h"

namespace {

// Gives an empty string when the path cannot be resolved, for instance because it does not exist.
std::string real(const std::string &p)
{
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? buf : "";
}

// A failed ASSERT in these helpers returns from the helper alone; the calling test records the
// failure and goes on.
void make_dir(const std::string &p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0) << p; }

void make_file(const std::string &p, const char *text = "data")
{
    FILE *f = fopen(p.c_str(), "w");
    ASSERT_TRUE(f) << p;
    fputs(text, f);
    fclose(f);
}

// The target is stored as written and need not exist; a relative one is resolved from the
// directory that holds the link.
void make_link(const std::string &target, const std::string &p)
{
    ASSERT_EQ(symlink(target.c_str(), p.c_str()), 0) << p;
}

bool exists(const std::string &p)
{
    struct stat st;
    // lstat looks at the link itself, so a dangling link counts as existing.
    return lstat(p.c_str(), &st) == 0;
}

/* Runs fn in a child process; its exit status (fn returns it), or -1. */
template <class Fn> int in_child(Fn fn)
{
    // Pending output is flushed before the fork so that the child does not start with a copy it
    // could write a second time.
    fflush(nullptr);
    pid_t pid = fork();
    // _exit skips exit handlers and static destructors, so the test framework's closing work is
    // left to the parent.
    if (pid == 0)
        _exit(fn());
    int status = 0;
    // A child killed by a signal also ends up here, so a crash cannot be mistaken for a returned
    // status.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Uses the id of the calling process: process 255 gives "trnm_ff", and a forked child gets a
// different name from its parent.
std::string hexpid()
{
    char buf[32];
    snprintf(buf, sizeof buf, "trnm_%x", (unsigned)getpid());
    return buf;
}

// Gives each test a fresh scratch tree and its own temporary directory. The code under test keeps
// its settings in globals, the environment and the current directory, so whatever a test changes
// there has to be put back in TearDown.
class Paths : public ::testing::Test {
protected:
    std::string s;    /* the scratch directory, resolved */
    std::string tmp;  /* the process's temporary directory */
    std::string home; /* the current directory before the test */

    void SetUp() override
    {
        ASSERT_EQ(TNLSinit(), 0);
        char name[] = "/tmp/rtpath-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so name must be a writable array.
        ASSERT_TRUE(mkdtemp(name));
        // Resolved because getcwd reports paths without links; if /tmp were itself a link,
        // comparisons with s would otherwise fail.
        s = real(name);
        char cwd[PATH_MAX];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        home = cwd;
        make_dir(s + "/tmpbase");
        // Set before gettmpdir is called, because the directory is chosen on first use and then
        // kept.
        setenv("TMPDIR", (s + "/tmpbase").c_str(), 1);
        unsetenv("TMP");
        unsetenv("TEMP");
        tmp = gettmpdir();
    }
    void TearDown() override
    {
        // The settings are cleared before the temporary directory is removed: TRNMremovetmpdir
        // returns 1 while vlnbrunning is set or the working directory lies inside it.
        vlrestrictions = 0;
        vlnbrunning = 0;
        freepathlist(&vlrwpath);
        freepathlist(&vlropath);
        free(vldefworkdir);
        vldefworkdir = nullptr;
        EXPECT_EQ(TRNMremovetmpdir(), 0);
        // Some tests move into the scratch directory, so the old current directory is restored
        // before that tree is deleted.
        EXPECT_EQ(chdir(home.c_str()), 0);
        (void)!system(("rm -rf '" + s + "'").c_str());
        TNLSfinish();
    }
    void set_workdir(const std::string &dir)
    {
        // vldefworkdir owns heap memory, so the old value is freed first. An empty argument leaves
        // it null, and relative names then start from the current directory.
        free(vldefworkdir);
        vldefworkdir = dir.empty() ? nullptr : strdup(dir.c_str());
    }
    /* The result of a check and, for 0 and 1, the buffer. */
    std::string check(const std::string &name, int mode, TRNMcontext *ctx = nullptr)
    {
        char buf[1024];
        int r = vlpathcheck(ctx, name.c_str(), buf, sizeof buf, mode);
        // A success reads like "0 /a/b" and a refusal like "1 /a/b"; for a negative result the
        // number stands alone, as in "-2".
        return std::to_string(r) + (r == 0 || r == 1 ? std::string(" ") + buf : "");
    }
};

} // namespace

/* ---- Normalisation */

TEST_F(Paths, NamesNormaliseToAbsolutePaths)
{
    // The test makes none of these directories: the expected names follow from the text alone.
    set_workdir("/w/d");
    // Going up from the root stays at the root: "/a/b/../../.." drops b, then a, then has nothing
    // left to drop. A component made of dots is special only when it is exactly "." or "..", so
    // "..x" and "..." are kept as names.
    struct Case {
        const char *name;
        const char *want;
    } cases[] = {
        {"/", "/"},
        {"/a/..", "/"},
        {"/a/b/..", "/a"},
        {"/a/b/../c", "/a/c"},
        {"/../x", "/x"},
        {"/a/./b", "/a/b"},
        {"/a/b/../../..", "/"},
        {"/dir/", "/dir"},
        {"//a///b//", "/a/b"},
        {"  /a/b/  ", "/a/b"},
        {"\t\n/a", "/a"},
        {"a/b", "/w/d/a/b"},
        {".", "/w/d"},
        {"./x", "/w/d/x"},
        {"..", "/w"},
        {"../x", "/w/x"},
        {"../../../x", "/x"},
        {".x", "/w/d/.x"},
        {"/a/..x", "/a/..x"},
        {"/a/...", "/a/..."},
        {"/a/.b/.", "/a/.b"},
        {"a\\..\\b", "/w/d/a\\..\\b"}, /* '\' is an ordinary character here */
        {"tmp:x", "/w/d/tmp:x"},       /* no driver prefixes without the prefix mode */
    };
    for (const Case &c : cases)
        EXPECT_EQ(check(c.name, VLPATH_NORM), std::string("0 ") + c.want) << c.name;
    // With the root as working directory the join must not double the slash, which would give
    // "//x".
    set_workdir("/");
    EXPECT_EQ(check(".", VLPATH_NORM), "0 /");
    EXPECT_EQ(check("x", VLPATH_NORM), "0 /x");
}

TEST_F(Paths, DriverPrefixes)
{
    set_workdir("/w");
    char buf[1024];
    // An empty prefix is dropped (":x" becomes "x"), and a single letter before the colon is part
    // of the name. Longer prefixes other than "tmp" give -3, and the match is case-sensitive, so
    // "TMP:x" is refused too.
    struct Case {
        const char *name;
        int result;
        std::string want;
    } cases[] = {
        {"  tmp:x.txt", 0, tmp + "/x.txt"},
        {"tmp:a/../b", 0, tmp + "/b"},
        {"tmp:", 0, tmp},
        {":x", 0, "/w/x"},
        {"C:x", 0, "/w/C:x"},
        {"ab:x", -3, ""},
        {"file:x", -3, ""},
        {"TMP:x", -3, ""},
        {"mem:x", -3, ""},
    };
    for (const Case &c : cases) {
        int r = TRNMpathcheck(c.name, buf, sizeof buf, VLPATH_NORM);
        EXPECT_EQ(r, c.result) << c.name;
        // The buffer is compared on success alone; rows with -3 carry no expected name.
        if (r == 0) {
            EXPECT_EQ(std::string(buf), c.want) << c.name;
        }
    }
}

TEST_F(Paths, EmptyAndOverlongNames)
{
    char buf[64];
    // The buffer is filled with 'z' so that the empty string found afterwards must have been
    // written by the call, even though it failed.
    memset(buf, 'z', sizeof buf);
    EXPECT_EQ(vlpathcheck(nullptr, nullptr, buf, sizeof buf, 1), -1);
    EXPECT_STREQ(buf, "");
    memset(buf, 'z', sizeof buf);
    EXPECT_EQ(vlpathcheck(nullptr, " \t\r\n\v\f", buf, sizeof buf, 1), -1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(vlpathcheck(nullptr, "", buf, sizeof buf, 1), -1);
    // -1 stands for a name that is null or all white space, -2 for a result that cannot be stored,
    // including a buffer that is null or has size 0.
    EXPECT_EQ(vlpathcheck(nullptr, "/x", buf, 0, 1), -2);
    EXPECT_EQ(vlpathcheck(nullptr, "/x", nullptr, 10, 1), -2);

    std::string exact = "/" + std::string(63, 'a'); /* 64 bytes: no room for the terminator */
    EXPECT_EQ(vlpathcheck(nullptr, exact.c_str(), buf, sizeof buf, 1), -2);
    // Dropping one character leaves 63, which together with the terminator fills the 64 bytes
    // exactly.
    exact.pop_back();
    EXPECT_EQ(vlpathcheck(nullptr, exact.c_str(), buf, sizeof buf, 1), 0);
    EXPECT_EQ(std::string(buf), exact);

    set_workdir("/w");
    std::string rel(60, 'r'); /* "/w/" + 60 = 63 bytes fits, 61 does not */
    EXPECT_EQ(vlpathcheck(nullptr, rel.c_str(), buf, sizeof buf, 1), 0);
    rel += "r";
    EXPECT_EQ(vlpathcheck(nullptr, rel.c_str(), buf, sizeof buf, 1), -2);
    // The name is 60 characters long and would fit as it stands; the directory put in place of
    // "tmp:" makes the result too long. The limit therefore applies to the expanded name.
    std::string t = "tmp:" + std::string(60 - 4, 't');
    EXPECT_EQ(TRNMpathcheck(t.c_str(), buf, sizeof buf, 1), -2);

    std::string huge(100000, 'h');
    char big[1024];
    EXPECT_EQ(TRNMpathcheck(huge.c_str(), big, sizeof big, 0), -2);
}

TEST_F(Paths, RelativeNamesUseTheCurrentDirectoryAndFailWithoutOne)
{
    make_dir(s + "/cur");
    // No default working directory is set at this point, so relative names depend on the current
    // directory.
    ASSERT_EQ(chdir((s + "/cur").c_str()), 0);
    EXPECT_EQ(check("x/y", VLPATH_NORM), "0 " + s + "/cur/x/y");
    ASSERT_EQ(rmdir((s + "/cur").c_str()), 0); /* the current directory is gone */
    // With its directory removed the process can no longer find out where it is, so a relative
    // name fails with -2, while an absolute one needs no such lookup.
    EXPECT_EQ(check("x/y", VLPATH_NORM), "-2");
    EXPECT_EQ(check("/abs", VLPATH_NORM), "0 /abs");
    // A default working directory takes the place of the lookup, so relative names work again
    // although the current directory is still missing.
    set_workdir("/w");
    EXPECT_EQ(check("x/y", VLPATH_NORM), "0 /w/x/y");
}

/* ---- Restricted runs */

class Restricted : public Paths {
protected:
    // Builds a tree in which rw and rwlink are open for reading and writing, ro for reading, and
    // out for neither; rw2 is there because its name begins like that of rw. vlrestrictions stays
    // 0, so each test switches on the restrictions it needs.
    void SetUp() override
    {
        Paths::SetUp();
        for (const char *d : {"/rw", "/rw/sub", "/rw2", "/ro", "/out", "/wd"})
            make_dir(s + d);
        make_file(s + "/out/secret");
        make_file(s + "/rw/a.txt");
        // Links inside the writable directory lead out of it in several ways: to a directory, to a
        // file, to a file not yet made, and by a relative target. The loop link can never be
        // resolved.
        make_link(s + "/out", s + "/rw/esc");
        make_link(s + "/out/secret", s + "/rw/escfile");
        make_link(s + "/out/newfile", s + "/rw/dangle");
        make_link(s + "/rw/loop", s + "/rw/loop");
        make_link("../out", s + "/rw/relesc");
        make_link(s + "/rw", s + "/ro/inrw");
        // This list entry is itself a link, so files below it are really in rw.
        make_link(s + "/rw", s + "/rwlink");
        /* spelt untidily on purpose: normalised when read */
        setenv("VORLA_RWPATH", (s + "//rw/::" + s + "/wd/../rwlink/./").c_str(), 1);
        setenv("VORLA_ROPATH", (s + "/ro").c_str(), 1);
        // The result is the number of entries kept: the empty one between the two colons is
        // skipped, which leaves 2.
        ASSERT_EQ(readpathenv("VORLA_RWPATH", &vlrwpath), 2);
        ASSERT_EQ(readpathenv("VORLA_ROPATH", &vlropath), 1);
        set_workdir(s + "/wd");
    }
};

TEST_F(Restricted, PathListsAreNormalisedAndWrittenBack)
{
    // The variable holds the tidied text afterwards, but rwlink is still named as a link:
    // normalising works on the spelling and does not resolve links.
    EXPECT_EQ(std::string(getenv("VORLA_RWPATH")), s + "/rw:" + s + "/rwlink");
    EXPECT_EQ(std::string(getenv("VORLA_ROPATH")), s + "/ro");
    ASSERT_TRUE(vlrwpath && vlrwpath->next && !vlrwpath->next->next);
    EXPECT_EQ(std::string(vlrwpath->dir), s + "/rw");
    EXPECT_EQ(vlrwpath->flags, 0);
    // The list pointer starts as null and must stay so when no entry is usable.
    vldirrec *none = nullptr;
    setenv("VORLA_EMPTYLIST", ":::", 1);
    EXPECT_EQ(readpathenv("VORLA_EMPTYLIST", &none), 0);
    EXPECT_EQ(std::string(getenv("VORLA_EMPTYLIST")), ":::"); /* left as it was */
    unsetenv("VORLA_EMPTYLIST");
    EXPECT_EQ(readpathenv("VORLA_EMPTYLIST", &none), 0);
    EXPECT_EQ(none, nullptr);
    /* relative entries join the working directory; entries too long are dropped */
    std::string list = "rel/./a:/" + std::string(1030, 'q') + "::/x/../y/";
    // Of the four entries the 1031-character one and the empty one are dropped. "rel/./a" is
    // joined to the working directory and "/x/../y/" shrinks to "/y", so the count is 2.
    setenv("VORLA_EMPTYLIST", list.c_str(), 1);
    EXPECT_EQ(readpathenv("VORLA_EMPTYLIST", &none), 2);
    EXPECT_EQ(std::string(getenv("VORLA_EMPTYLIST")), s + "/wd/rel/a:/y");
    // Freeing also resets the caller's pointer to null, so the list can be freed again or
    // refilled.
    freepathlist(&none);
    EXPECT_EQ(none, nullptr);
    unsetenv("VORLA_EMPTYLIST");
}

TEST_F(Restricted, NoSpellingLeavesTheAllowedDirectories)
{
    vlrestrictions = VLRESTR_WORKDIR;
    // The read and write columns hold the expected result: 0 allowed, 1 refused. Names that merely
    // begin like an allowed directory are included, such as rw2 beside rw, or the temporary
    // directory's name with an x added, so a match has to end at a component boundary.
    struct Case {
        std::string name;
        int read, write;
    } cases[] = {
        /* allowed */
        {s + "/rw/a.txt", 0, 0},
        {s + "/rw/new.txt", 0, 0},
        {s + "/rw/sub/missing/deeper", 0, 0},
        {s + "/rw", 0, 0},
        {s + "/rwlink/x", 0, 0},
        {s + "/ro/a.txt", 0, 1},
        {s + "/ro/inrw/x", 0, 0}, /* a link from the read-only into the read-write list */
        {s + "/ro/../rw/x", 0, 0},
        {"x.txt", 0, 0},          /* the working directory */
        {"../rw/x", 0, 0},
        {"tmp:x", 0, 0},
        {s + "/rw/esc/../x", 0, 0}, /* resolved as written: the name is " + s + "/rw/x */
        /* refused */
        {s + "/out/secret", 1, 1},
        {s + "/rw/../out/secret", 1, 1},
        {s + "/rw//..//out/secret", 1, 1},
        {s + "/rw/./../out/x", 1, 1},
        {s + "/rw/missing/../../out/x", 1, 1},
        {s + "/rw/esc/secret", 1, 1},
        {s + "/rw/esc/new", 1, 1},
        {s + "/rw/esc", 1, 1},
        {s + "/rw/relesc/secret", 1, 1},
        {s + "/rw/escfile", 1, 1},
        {s + "/rw/dangle", 1, 1},
        {s + "/rw/loop", 1, 1},
        {s + "/rw2/x", 1, 1},
        {s + "/r", 1, 1},
        {s + "/rw\\..\\out", 1, 1},
        {"../out/secret", 1, 1},
        {"../../../../../../../../etc/passwd", 1, 1},
        {"/", 1, 1},
        {"/etc/passwd", 1, 1},
        {"tmp:../../out/secret", 1, 1},
        {"tmp:../" + hexpid() + "x/y", 1, 1},
    };
    for (const Case &c : cases) {
        // The first two characters are the result and the space after it; an error such as "-2"
        // therefore matches neither "0 " nor "1 ".
        EXPECT_EQ(check(c.name, VLPATH_READ | VLPATH_PREFIX).substr(0, 2), std::to_string(c.read) + " ")
            << "read " << c.name;
        EXPECT_EQ(check(c.name, VLPATH_WRITE | VLPATH_PREFIX).substr(0, 2), std::to_string(c.write) + " ")
            << "write " << c.name;
        // Checking the dangling link must not create its target, not even for writing.
        EXPECT_FALSE(exists(s + "/out/newfile"));
    }
    // The ".." cancels esc in the text before links are looked at, giving rw/x. Opened as
    // originally spelt, the same name would follow esc to out and end at x beside it, so a caller
    // has to open the name in the buffer, not the one it passed in.
    EXPECT_EQ(check(s + "/rw/esc/../x", VLPATH_WRITE), "0 " + s + "/rw/x");
    // A refused name is still normalised into the buffer, so a message can show what was refused.
    EXPECT_EQ(check(s + "/rw//../out/secret", VLPATH_READ), "1 " + s + "/out/secret");
    char buf[1024];
    EXPECT_EQ(TRNMpathcheck("tmp:../../out/secret", buf, sizeof buf, VLPATH_WRITE), 1);
    EXPECT_EQ(std::string(buf), s + "/out/secret");
}

TEST_F(Restricted, RestrictionWords)
{
    std::string out = s + "/out/secret";
    // A special value passed as a context pointer. In the rows below it lifts the ban on reading
    // under VLRESTR_ALLTMP, while writing outside the temporary directory remains refused.
    TRNMcontext *trusted = (TRNMcontext *)vlunrestricted;
    // Restrictions add up: with VLRESTR_WORKDIR and VLRESTR_WRITETMP together, rw/x may be read
    // because it is in the list, but not written because it is outside the temporary directory.
    // VLRESTR_NOTMP takes the temporary directory out of the allowed places.
    struct Case {
        int word;
        std::string name;
        TRNMcontext *ctx;
        int read, write;
    } cases[] = {
        {0, out, nullptr, 0, 0},
        {VLRESTR_WRITETMP, out, nullptr, 0, 1},
        {VLRESTR_WRITETMP, "tmp:x", nullptr, 0, 0},
        {VLRESTR_WRITETMP, s + "/rw/x", nullptr, 0, 1},
        {VLRESTR_ALLTMP | VLRESTR_WRITETMP, out, nullptr, 1, 1},
        {VLRESTR_ALLTMP | VLRESTR_WRITETMP, "tmp:x", nullptr, 0, 0},
        {VLRESTR_ALLTMP | VLRESTR_WRITETMP, out, trusted, 0, 1},
        {VLRESTR_ALLTMP | VLRESTR_NOTMP, out, nullptr, 1, 1},
        {VLRESTR_ALLTMP | VLRESTR_NOTMP, tmp + "/x", nullptr, 1, 1},
        {VLRESTR_ALLTMP | VLRESTR_NOTMP, out, trusted, 0, 1},
        {VLRESTR_WRITETMP | VLRESTR_NOTMP, out, nullptr, 0, 1},
        {VLRESTR_WORKDIR | VLRESTR_NOTMP, tmp + "/x", nullptr, 1, 1},
        {VLRESTR_WORKDIR | VLRESTR_NOTMP, s + "/rw/x", nullptr, 0, 0},
        {VLRESTR_WORKDIR | VLRESTR_NOTMP, s + "/ro/x", nullptr, 0, 1},
        {VLRESTR_WORKDIR, tmp + "/x", nullptr, 0, 0},
        {VLRESTR_WORKDIR | VLRESTR_WRITETMP, s + "/rw/x", nullptr, 0, 1},
        {VLRESTR_WORKDIR | VLRESTR_WRITETMP, out, nullptr, 1, 1},
    };
    for (const Case &c : cases) {
        vlrestrictions = c.word;
        EXPECT_EQ(check(c.name, VLPATH_READ | VLPATH_PREFIX, c.ctx).substr(0, 2), std::to_string(c.read) + " ")
            << std::hex << c.word << " read " << c.name;
        EXPECT_EQ(check(c.name, VLPATH_WRITE | VLPATH_PREFIX, c.ctx).substr(0, 2), std::to_string(c.write) + " ")
            << std::hex << c.word << " write " << c.name;
        // Plain normalising is not an access and succeeds under every word in the table.
        EXPECT_EQ(check(c.name, VLPATH_NORM | VLPATH_PREFIX, c.ctx).substr(0, 2), "0 ");
    }
}

TEST_F(Restricted, WithoutADefaultWorkingDirectoryTheCurrentOneCounts)
{
    // The temporary directory is excluded here, so the working directory is what decides about wd
    // and out.
    vlrestrictions = VLRESTR_WORKDIR | VLRESTR_NOTMP;
    set_workdir("");
    ASSERT_EQ(chdir((s + "/wd").c_str()), 0);
    EXPECT_EQ(check("x", VLPATH_WRITE), "0 " + s + "/wd/x");
    EXPECT_EQ(check(s + "/out/x", VLPATH_WRITE), "1 " + s + "/out/x");
    // The current directory is looked up at each check: out was refused a moment ago and is
    // allowed once the process has moved there.
    ASSERT_EQ(chdir((s + "/out").c_str()), 0);
    EXPECT_EQ(check("x", VLPATH_READ), "0 " + s + "/out/x");
}

/* ---- Inside a directory */

TEST_F(Paths, InsideADirectory)
{
    make_dir(s + "/d");
    make_dir(s + "/d/sub");
    make_dir(s + "/d2");
    make_link(s + "/d", s + "/dlink");
    std::string d = s + "/d";
    // Expected results: 0 for the directory itself, 1 for something below it, -1 for something
    // outside, and -2 when no answer is possible. The path need not exist, but the directory must.
    // Links are resolved on both sides, so d and dlink are the same place, while d2 is outside
    // although its name begins with d.
    struct Case {
        std::string dir, path;
        int want;
    } cases[] = {
        {d, d, 0},
        {d, d + "/", 0},
        {d, d + "/sub", 1},
        {d, d + "/new", 1},
        {d, d + "/new/file", 1},
        {d, s + "/d2/x", -1},
        {d, s + "/D/x", -1}, /* names are case-sensitive */
        {d, s, -1},
        {d, s + "/dlink/x", 1},
        {s + "/dlink", d + "/x", 1},
        {s + "/dlink", s + "/dlink", 0},
        {"/", d, 1},
        {s + "/missing", s + "/missing/x", -2},
        {d, "", -2},
        {d, "/" + std::string(1100, 'p'), -2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isinsidedir(c.dir.c_str(), c.path.c_str()), c.want) << c.dir << " | " << c.path;
    EXPECT_EQ(isinsidedir(nullptr, d.c_str()), -2);
    EXPECT_EQ(isinsidedir(d.c_str(), nullptr), -2);
    EXPECT_EQ(isdirectory(d.c_str()), 1);
    EXPECT_EQ(isdirectory(s.c_str()), 1);
    make_file(d + "/f");
    // A file, a missing name and null all give 0, so the result does not tell them apart.
    EXPECT_EQ(isdirectory((d + "/f").c_str()), 0);
    EXPECT_EQ(isdirectory((d + "/none").c_str()), 0);
    EXPECT_EQ(isdirectory(nullptr), 0);
}

/* ---- Temporary directory */

TEST_F(Paths, TemporaryDirectoryIsMadePrivateAndRemovedWithItsContents)
{
    EXPECT_EQ(tmp, s + "/tmpbase/" + hexpid());
    struct stat st;
    ASSERT_EQ(stat(tmp.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(std::string(gettmpdir()), tmp); /* kept */

    // The keep directory lies outside the temporary one and is reached from it through two links,
    // one to the directory and one to a file; both must be removed as links.
    make_dir(s + "/keep");
    make_file(s + "/keep/precious");
    make_dir(tmp + "/a");
    make_dir(tmp + "/a/b");
    make_file(tmp + "/a/b/f");
    make_file(tmp + "/top");
    make_link(s + "/keep", tmp + "/a/tokeep");
    make_link(s + "/keep/precious", tmp + "/fileln");

    // Three refusals in turn: while something is marked as running, with the working directory
    // below the temporary one, and with it exactly there.
    vlnbrunning = 1;
    EXPECT_EQ(TRNMremovetmpdir(), 1);
    vlnbrunning = 0;
    set_workdir(tmp + "/a");
    EXPECT_EQ(TRNMremovetmpdir(), 1);
    set_workdir(tmp);
    EXPECT_EQ(TRNMremovetmpdir(), 1);
    // The scratch directory is a parent of the temporary one, so it does not block removal.
    set_workdir(s);
    // The refused calls above must not have removed part of the tree.
    EXPECT_TRUE(exists(tmp + "/a/b/f"));
    EXPECT_EQ(TRNMremovetmpdir(), 0);
    EXPECT_FALSE(exists(tmp));
    EXPECT_TRUE(exists(s + "/keep/precious")); /* links were not followed */
    // With nothing left to remove the call still counts as a success.
    EXPECT_EQ(TRNMremovetmpdir(), 0);

    /* made again under the same name on next use */
    EXPECT_EQ(std::string(gettmpdir()), tmp);
    EXPECT_TRUE(exists(tmp));

    /* shut-down removes it even when the working directory lies in it */
    make_file(tmp + "/f");
    set_workdir(tmp);
    EXPECT_EQ(cleartmpdir(), 0);
    EXPECT_FALSE(exists(tmp));
    set_workdir("");
    // After shut-down, too, the next use makes the directory again under the same name.
    EXPECT_EQ(std::string(gettmpdir()), tmp);
}

TEST_F(Paths, TemporaryDirectoryNamesAndFailures)
{
    /* Each case runs in a child, which has its own process id and keeps a
     * failure for the rest of its life; the parent's directory goes first so
     * that no child removes it. */
    ASSERT_EQ(TRNMremovetmpdir(), 0);
    // Runs one naming case: prepare sets the environment inside the child, and base is where the
    // directory is expected. The status is 0 for a correct name, 10 for one ending in "_a", and 3
    // to 7 for the separate ways to fail, so a failed comparison shows which step went wrong.
    auto tmpdir_in_child = [&](const std::string &base, auto prepare) {
        return in_child([&] {
            unsetenv("TMPDIR");
            unsetenv("TMP");
            unsetenv("TEMP");
            prepare();
            std::string want = base == VL_NOTMPDIR ? base : base + "/" + hexpid();
            /* the plain name may be held already: made by the case, or left
             * in /tmp by an earlier process that had this process number */
            bool taken = base != VL_NOTMPDIR && exists(want);
            // The look for an existing plain name has to come before this call, which would create
            // it.
            std::string got = gettmpdir();
            // The name must start with the expected one and may be at most two characters longer,
            // enough for a suffix such as "_1" or "_a".
            if (got.rfind(want, 0) != 0 || (base != VL_NOTMPDIR && got.size() > want.size() + 2)) {
                fprintf(stderr, "got %s, want %s\n", got.c_str(), want.c_str());
                return 3;
            }
            if (base != VL_NOTMPDIR && !exists(got))
                return 4;
            // A second call must return the same name and not count on to another suffix.
            if (std::string(gettmpdir()) != got)
                return 5;
            if (got.size() > want.size() && got.substr(want.size()) == "_a")
                return TRNMremovetmpdir() == 0 ? 10 : 6;
            if (got.size() > want.size() && !taken)
                return 7; /* a suffix where the plain name was free */
            // The child removes its own directory, since the parent does not know it; in the case
            // that uses /tmp itself it would otherwise remain there.
            return TRNMremovetmpdir() == 0 ? 0 : 6;
        });
    };
    make_dir(s + "/t");
    make_dir(s + "/t/x");
    /* TEMP taken when TMPDIR and TMP are unset, spelt untidily */
    EXPECT_EQ(tmpdir_in_child(s + "/t/x", [&] { setenv("TEMP", (s + "/t//x/").c_str(), 1); }), 0);
    /* TMP before TEMP; an empty variable counts as unset */
    EXPECT_EQ(tmpdir_in_child(s + "/t",
                              [&] {
                                  setenv("TMPDIR", "", 1);
                                  setenv("TMP", (s + "/t").c_str(), 1);
                                  setenv("TEMP", "/nonexistent", 1);
                              }),
              0);
    /* collisions count on in hexadecimal: _1 to _9 taken, then _a */
    EXPECT_EQ(tmpdir_in_child(s + "/t",
                              [&] {
                                  setenv("TMPDIR", (s + "/t").c_str(), 1);
                                  // The names are made inside the child because they contain its
                                  // process id. The plain name and nine suffixed ones are taken,
                                  // so the tenth suffix is the first free one.
                                  std::string n = s + "/t/" + hexpid();
                                  mkdir(n.c_str(), 0700);
                                  for (int i = 1; i <= 9; i++)
                                      mkdir((n + "_" + std::to_string(i)).c_str(), 0700);
                              }),
              10);
    /* a base that does not exist, one that is too long, restriction 0x10 */
    EXPECT_EQ(tmpdir_in_child(VL_NOTMPDIR, [&] { setenv("TMPDIR", (s + "/none").c_str(), 1); }), 0);
    std::string longbase = s;
    while (longbase.size() < 991) { /* components stay below the file system's limit */
        // The extra 1 leaves room for the slash, so the last component brings the length to
        // exactly 991.
        size_t add = std::min<size_t>(200, 991 - longbase.size() - 1);
        longbase += "/" + std::string(add, 'l');
        make_dir(longbase);
    }
    ASSERT_EQ(longbase.size(), 991u);
    // 991 characters is a length still accepted; one more, tried next, yields VL_NOTMPDIR.
    EXPECT_EQ(tmpdir_in_child(longbase, [&] { setenv("TMPDIR", longbase.c_str(), 1); }), 0);
    std::string toolong = longbase + "l";
    // The longer directory is really made, so that its length and not its absence is the reason
    // for the failure.
    make_dir(toolong);
    EXPECT_EQ(tmpdir_in_child(VL_NOTMPDIR, [&] { setenv("TMPDIR", toolong.c_str(), 1); }), 0);
    EXPECT_EQ(tmpdir_in_child(VL_NOTMPDIR,
                              [&] {
                                  setenv("TMPDIR", (s + "/t").c_str(), 1);
                                  // Both the variable and this global are changed in the child's
                                  // copy of the process and vanish with it.
                                  vlrestrictions = VLRESTR_NOTMP;
                              }),
              0);
    /* none set: /tmp */
    EXPECT_EQ(tmpdir_in_child("/tmp", [] {}), 0);
    /* "tmp:" names under a failed temporary directory cannot be opened, and
     * the failure stays */
    EXPECT_EQ(in_child([&] {
                  // The check itself succeeds and yields a name below /dev/null, which is not a
                  // directory, so an attempt to open it must fail. The good TMPDIR set afterwards
                  // changes nothing, because the first outcome is kept.
                  setenv("TMPDIR", (s + "/none").c_str(), 1);
                  char buf[1024];
                  int r = TRNMpathcheck("tmp:x", buf, sizeof buf, VLPATH_NORM);
                  if (r != 0 || std::string(buf) != "/dev/null/x" || TRNMremovetmpdir() != 0)
                      return 3;
                  setenv("TMPDIR", (s + "/t").c_str(), 1);
                  return std::string(gettmpdir()) == VL_NOTMPDIR ? 0 : 4;
              }),
              0);
    /* nothing made: nothing to remove */
    EXPECT_EQ(in_child([] { return TRNMremovetmpdir() == 0 && TRNMremovetmpdir() == 0 ? 0 : 1; }), 0);
}

TEST_F(Paths, RemoveTree)
{
    std::string t = s + "/tree";
    make_dir(t);
    make_dir(t + "/x");
    // An asterisk in a name found inside the tree is an ordinary character and is removed like
    // others; in the name passed by the caller it is refused, as the calls further down show.
    make_dir(t + "/x/y*");
    make_file(t + "/x/y*/f");
    make_file(t + "/x/g");
    make_dir(s + "/outside");
    make_file(s + "/outside/f");
    make_link(s + "/outside", t + "/ln");
    EXPECT_EQ(removetree(t.c_str()), 0);
    EXPECT_FALSE(exists(t));
    // The link in the tree was deleted as an entry, without touching what it pointed to.
    EXPECT_TRUE(exists(s + "/outside/f"));
    EXPECT_EQ(removetree(t.c_str()), 1);               /* gone */
    EXPECT_EQ(removetree((s + "/outside/f").c_str()), 1); /* not a directory */
    EXPECT_TRUE(exists(s + "/outside/f"));
    EXPECT_EQ(removetree(nullptr), 1);
    // These patterns would match directories in the scratch area if they were expanded; the last
    // line of the test shows that outside survived.
    EXPECT_EQ(removetree((s + "/*").c_str()), 1);
    EXPECT_EQ(removetree((s + "/?").c_str()), 1);
    EXPECT_EQ(removetree(("/" + std::string(1017, 'n')).c_str()), 1);
    EXPECT_TRUE(exists(s + "/outside"));
}

/* ---- Default extensions and the library directory */

TEST(FileNames, DefaultExtensions)
{
    // A dot counts as an extension only in the last component, so "a.b/c" still gets one. With
    // replace set, an empty extension removes the old one with its dot; without it, "x" becomes
    // "x.". A null extension, an empty name and a "mem:" name leave the text unchanged.
    struct Case {
        const char *name;
        const char *ext;
        int replace;
        const char *want;
    } cases[] = {
        {"model", "dso", 0, "model.dso"},
        {"a.b/c", "dso", 0, "a.b/c.dso"},
        {"x.txt", "csv", 1, "x.csv"},
        {"x.txt", "", 1, "x"},
        {"x.txt", "csv", 0, "x.txt"},
        {"x", "", 0, "x."},
        {"x.txt", nullptr, 1, "x.txt"},
        {"mem:abc", "txt", 0, "mem:abc"},
        {"tmp:abc", "txt", 0, "tmp:abc.txt"},
        {":abc", "txt", 0, ":abc.txt"},
        {"C:abc", "txt", 0, "C:abc.txt"},
        {"dir.d/", "txt", 0, "dir.d/.txt"},
        {"", "txt", 0, ""},
    };
    for (const Case &c : cases) {
        // The name is edited in place and the same pointer returned, so the buffer needs room for
        // the added extension.
        char buf[64];
        strcpy(buf, c.name);
        EXPECT_EQ(vlnormfname(buf, c.ext, c.replace), buf);
        EXPECT_STREQ(buf, c.want) << c.name;
    }
    EXPECT_EQ(vlnormfname(nullptr, "x", 1), nullptr);
}

TEST(FileNames, LibraryDirectory)
{
    ASSERT_EQ(TNLSinit(), 0);
    char exe[PATH_MAX];
    // readlink does not add a terminator: one byte is held back for it and written at the returned
    // length.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    std::string dir = exe;
    // The program name is cut off at the last slash and the rest resolved, to match the form the
    // library reports.
    dir = real(dir.substr(0, dir.rfind('/')));
    const char *lib = TRNMgetlibpath();
    ASSERT_TRUE(lib);
    EXPECT_EQ(std::string(lib), dir); /* the tests link the library into the program */
    // The path is stored once: repeated calls return the same pointer, and TRNMfreelibpath leaves
    // it valid.
    EXPECT_EQ(TRNMgetlibpath(), lib);
    TRNMfreelibpath();
    EXPECT_EQ(TRNMgetlibpath(), lib);
    clearlibpath();
    // clearlibpath really empties it, and asking for the path does not search again: the answer is
    // an empty string, not null, until setlibdir is called.
    EXPECT_STREQ(TRNMgetlibpath(), "");
    // Besides being tested, this puts the process-wide path back for whatever runs next.
    setlibdir();
    EXPECT_EQ(std::string(TRNMgetlibpath()), dir);
    TNLSfinish();
}
