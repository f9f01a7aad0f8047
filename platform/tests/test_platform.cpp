// Tests of the operating-system layer: recursive locks, thread slots and
// their exit hooks, locale facts and UTF-16 helpers.
#include "plat.h"
#include "plat_fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

TEST(PlatLock, RecursiveAndTryEnterFromOtherThread)
{
    plat_lock lock;
    plat_lock_init(&lock);
    plat_lock_enter(&lock);
    EXPECT_EQ(plat_lock_tryenter(&lock), 1); // same thread enters again
    int other = -1;
    std::thread t([&] { other = plat_lock_tryenter(&lock); });
    t.join();
    EXPECT_EQ(other, 0);
    plat_lock_leave(&lock);
    plat_lock_leave(&lock);
    std::thread t2([&] {
        other = plat_lock_tryenter(&lock);
        if (other)
            plat_lock_leave(&lock);
    });
    t2.join();
    EXPECT_EQ(other, 1);
    plat_lock_destroy(&lock);
}

static std::atomic<int> exits{0};
static void count_exit(void *value)
{
    exits++;
    free(value);
}

TEST(PlatTls, ValuesArePerThreadAndExitHookRuns)
{
    plat_tls slot = plat_tls_alloc(count_exit);
    ASSERT_NE(slot, PLAT_TLS_NONE);
    int mine = 7;
    ASSERT_EQ(plat_tls_set(slot, &mine), 0);
    exits = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; i++)
        threads.emplace_back([slot, i] {
            EXPECT_EQ(plat_tls_get(slot), nullptr);
            if (i % 2 == 0)
                plat_tls_set(slot, malloc(16)); // odd threads never set a value
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(exits.load(), 4);
    EXPECT_EQ(plat_tls_get(slot), &mine);
    plat_tls_set(slot, nullptr);
    plat_tls_free(slot);
    EXPECT_EQ(plat_tls_get(PLAT_TLS_NONE), nullptr);
    EXPECT_EQ(plat_tls_set(PLAT_TLS_NONE, &mine), -1);
}

struct LocaleCase {
    const char *lc_all, *lc_messages, *lang;
    const char *language;
    const char *charset;
};

TEST(PlatLocale, LanguageAndCharsetFromEnvironment)
{
    const LocaleCase cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", "fr", "UTF-8"},
        {nullptr, "de_DE", "fr_FR.ISO-8859-1", "de", "ISO-8859-1"},
        {"pt_BR.ISO-8859-15@euro", "de_DE", "fr_FR", "pt", "ISO-8859-15"},
        {nullptr, nullptr, "C", "", "UTF-8"},
        {nullptr, nullptr, "POSIX", "", "UTF-8"},
        {nullptr, nullptr, "en_US.ANSI_X3.4-1968", "en", "UTF-8"},
        {nullptr, nullptr, nullptr, "", "UTF-8"},
        {"", nullptr, "ast_ES.UTF-8", "ast", "UTF-8"},
    };
    for (const auto &c : cases) {
        plat_setenv("LC_ALL", c.lc_all);
        plat_setenv("LC_MESSAGES", c.lc_messages);
        plat_setenv("LC_CTYPE", nullptr);
        plat_setenv("LANG", c.lang);
        char lang[8] = "x";
        int n = plat_user_language(lang, sizeof lang);
        EXPECT_EQ(n, (int)strlen(c.language)) << (c.lang ? c.lang : "(none)");
        if (n) {
            EXPECT_STREQ(lang, c.language);
        }
        EXPECT_STREQ(plat_locale_charset(), c.charset);
    }
    plat_setenv("LC_ALL", nullptr);
    plat_setenv("LC_MESSAGES", nullptr);
    plat_setenv("LANG", "sv_SE");
    char small[3];
    EXPECT_EQ(plat_user_language(small, sizeof small), 2);
    EXPECT_STREQ(small, "sv");
}

TEST(PlatEnv, SetAndRemove)
{
    EXPECT_EQ(plat_setenv("VORLA_PLAT_TEST", "a:b"), 0);
    EXPECT_STREQ(plat_getenv("VORLA_PLAT_TEST"), "a:b");
    EXPECT_EQ(plat_setenv("VORLA_PLAT_TEST", nullptr), 0);
    EXPECT_EQ(plat_getenv("VORLA_PLAT_TEST"), nullptr);
    EXPECT_EQ(plat_setenv("BAD=NAME", "x"), -1);
    EXPECT_EQ(plat_setenv("", "x"), -1);
}

TEST(PlatUtf16, FromUtf8WithSurrogatesAndBadBytes)
{
    char16_t *w = plat_u16from8("A\xC3\xA9\xF0\x9F\x98\x80\xFFz");
    ASSERT_NE(w, nullptr);
    const char16_t want[] = {u'A', 0xE9, 0xD83D, 0xDE00, 0xFFFD, u'z', 0};
    EXPECT_EQ(plat_u16len(w), 6u);
    EXPECT_EQ(memcmp(w, want, sizeof want), 0);
    free(w);
    EXPECT_EQ(plat_u16len(nullptr), 0u);
}

TEST(PlatProcess, ExePathAndTime)
{
    char path[4096];
    int n = plat_exe_path(path, sizeof path);
    ASSERT_GT(n, 0);
    EXPECT_EQ(path[0], '/');
    // the program as started, whichever test program holds this case
    std::string exe(path);
    EXPECT_EQ(exe.substr(exe.rfind('/') + 1), program_invocation_short_name) << exe;
    char tiny[4];
    EXPECT_EQ(plat_exe_path(tiny, sizeof tiny), 0);
    EXPECT_GT(plat_time_us(), 1700000000LL * 1000000);
    int64_t a = plat_monotonic_ms();
    EXPECT_GE(plat_monotonic_ms(), a);
    EXPECT_GT(plat_pid(), 0);
}

/* A move to a new name never replaces what stands there: a file, a link
 * (nor its target) or a device; a free name takes the file. */
TEST(PlatFs, RenameNoReplaceKeepsWhatTheNewNameHolds)
{
    char tmpl[] = "/tmp/platfs_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string d = tmpl, from = d + "/from", file = d + "/file", link = d + "/link",
                target = d + "/target", free_name = d + "/free";
    auto write = [](const std::string &p, const char *text) {
        FILE *f = fopen(p.c_str(), "w");
        fputs(text, f);
        fclose(f);
    };
    auto read = [](const std::string &p) {
        char buf[16] = {0};
        FILE *f = fopen(p.c_str(), "r");
        if (!f) return std::string("(none)");
        size_t n = fread(buf, 1, sizeof buf - 1, f);
        fclose(f);
        return std::string(buf, n);
    };
    write(from, "moved");
    write(file, "kept");
    write(target, "target");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    std::vector<std::string> taken_names = {file, link};
    std::string device = d + "/device";  /* a null device of the test's own, where one can be made */
    if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        taken_names.push_back(device);
    for (const std::string &taken : taken_names) {
        errno = 0;
        EXPECT_EQ(plat_fs_rename_noreplace(from.c_str(), taken.c_str()), -1) << taken;
        EXPECT_EQ(errno, EEXIST) << taken;
        EXPECT_EQ(read(from), "moved") << taken;
    }
    EXPECT_EQ(read(file), "kept");
    EXPECT_EQ(read(target), "target");
    struct stat st;
    if (taken_names.size() == 3) {
        ASSERT_EQ(lstat(device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_EQ(plat_fs_rename_noreplace(from.c_str(), free_name.c_str()), 0);
    EXPECT_EQ(read(free_name), "moved");
    EXPECT_EQ(read(from), "(none)");
    for (const std::string &p : {free_name, file, link, target, device})
        unlink(p.c_str());
    rmdir(d.c_str());
}
