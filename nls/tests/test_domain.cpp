/*
 * Tests of message domains: opening and closing with their use counts,
 * translation through catalogues that GNU msgfmt compiles at test time,
 * the language and directory settings and the reloads they cause, missing
 * and corrupt catalogues, lookups racing a language change, the printf
 * compatibility check, and the gettext-compatible functions.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "mo_fixture.h"
#include "nls_internal.h"
#include "tnls_gettext.h"

namespace {

// Fixture with a started library, a temporary catalogue tree and French as the language. Tests put
// catalogues into the tree with install(), open a domain on it and watch loadstate: 0 means not
// read yet, 1 means tried without a usable catalogue, 2 means loaded.
class MsgDomain : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        ASSERT_EQ(TNLSinit(), 0);
        dir = mofix::make_tempdir();
        ASSERT_FALSE(dir.empty());
        // A language other than English is needed, because English lookups do not read a catalogue
        // at all.
        TNLSsetlang("fr");
    }
    void TearDown() override
    {
        // The default directory is shared by the whole process; clearing it keeps one test's
        // setting from reaching the next.
        TNLSsetlocaledir(nullptr, "");
        mofix::remove_tree(dir);
        TNLSfinish();
    }
    /* Installs dir/lang/LC_MESSAGES/domain.mo with one message. */
    void install(const std::string &lang, const std::string &domain, const std::string &msg,
                 const std::string &tr)
    {
        // The header entry declares UTF-8 as the catalogue's charset. A failed ASSERT leaves only
        // this helper, not the calling test.
        std::string mo = mofix::msgfmt(dir, mofix::po_header("UTF-8") + mofix::po_entry(msg, tr));
        ASSERT_FALSE(mo.empty());
        ASSERT_TRUE(mofix::install(dir, lang, domain, mo));
    }
};

TEST_F(MsgDomain, OpenTwiceCloseTwiceRestoresUseCount)
{
    int before = nls_state.usecount;
    msgdom *a = TNLSopenmsgdom("tnls_twice", nullptr);
    ASSERT_NE(a, nullptr);
    // A second open finds the domain by name and only adds a reference; its directory argument is
    // dropped, so dir stays null.
    EXPECT_EQ(TNLSopenmsgdom("tnls_twice", "/ignored"), a);
    EXPECT_EQ(a->refs, 2);
    EXPECT_EQ(a->dir, nullptr);
    // Each open also holds one use of the library, and each close gives one back.
    EXPECT_EQ(nls_state.usecount, before + 2);
    EXPECT_EQ(TNLSfindmsgdom("tnls_twice"), a);
    // Domain names are compared with case.
    EXPECT_EQ(TNLSfindmsgdom("TNLS_TWICE"), nullptr);
    TNLSclosemsgdom(a);
    EXPECT_EQ(TNLSfindmsgdom("tnls_twice"), a);
    TNLSclosemsgdom(a);
    // The last close took the domain off the list, so from here on it is looked up by name only
    // and not read through the pointer.
    EXPECT_EQ(TNLSfindmsgdom("tnls_twice"), nullptr);
    EXPECT_EQ(nls_state.usecount, before);
    TNLSclosemsgdom(nullptr);
    EXPECT_EQ(nls_state.usecount, before);
}

TEST_F(MsgDomain, BadNamesGiveNullWithoutAUse)
{
    int before = nls_state.usecount;
    EXPECT_EQ(TNLSopenmsgdom(nullptr, nullptr), nullptr);
    EXPECT_EQ(TNLSopenmsgdom("", nullptr), nullptr);
    EXPECT_EQ(TNLSfindmsgdom(nullptr), nullptr);
    EXPECT_EQ(TNLSfindmsgdom(""), nullptr);
    EXPECT_EQ(nls_state.usecount, before);
}

TEST_F(MsgDomain, DomainsAreListedNewestFirst)
{
    // Each open puts its domain at the head, so the list reads c, b, a.
    msgdom *a = TNLSopenmsgdom("tnls_a", nullptr);
    msgdom *b = TNLSopenmsgdom("tnls_b", nullptr);
    msgdom *c = TNLSopenmsgdom("tnls_c", nullptr);
    EXPECT_EQ(nls_state.domains, c);
    EXPECT_EQ(c->next, b);
    EXPECT_EQ(b->next, a);
    // Taking out the middle one must join both neighbours: c->next and a->prev.
    TNLSclosemsgdom(b);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->prev, c);
    TNLSclosemsgdom(c);
    // Closing the head moves the list's start to a, which then has no predecessor.
    EXPECT_EQ(nls_state.domains, a);
    EXPECT_EQ(a->prev, nullptr);
    TNLSclosemsgdom(a);
}

TEST_F(MsgDomain, TranslatesThroughTheCatalogueOfTheLanguage)
{
    install("fr", "tnls_t", "Hello", "Bonjour");
    install("de", "tnls_t", "Hello", "Hallo");
    msgdom *dom = TNLSopenmsgdom("tnls_t", dir.c_str());
    ASSERT_NE(dom, nullptr);
    // Opening reads nothing; the first lookup loads the catalogue.
    EXPECT_EQ(dom->loadstate, 0);
    const char *fr = TNLSgettext(dom, "Hello");
    EXPECT_STREQ(fr, "Bonjour");
    EXPECT_EQ(dom->loadstate, 2);
    // A message the catalogue lacks comes back as it was given, without a change of state.
    EXPECT_STREQ(TNLSgettext(dom, "Unknown"), "Unknown");

    TNLSsetlang("de_DE");
    // "de_DE" is cut to "de". The change only marks the domain as unread, and the next lookup does
    // the loading.
    EXPECT_EQ(dom->loadstate, 0);
    EXPECT_STREQ(TNLSgettext(dom, "Hello"), "Hallo");
    /* The earlier translation is still readable after the reload. */
    EXPECT_STREQ(fr, "Bonjour");

    TNLSsetlang("es");
    EXPECT_STREQ(TNLSgettext(dom, "Hello"), "Hello");
    // There is no "es" catalogue, and state 1 records that, so it differs from a domain not yet
    // tried.
    EXPECT_EQ(dom->loadstate, 1);
    TNLSclosemsgdom(dom);
}

TEST_F(MsgDomain, EnglishReadsNoCatalogue)
{
    install("en", "tnls_en", "Hello", "Howdy");
    msgdom *dom = TNLSopenmsgdom("tnls_en", dir.c_str());
    TNLSsetlang("en");
    const char *msg = "Hello";
    // Compares pointers: the very message passed in is returned, although an English catalogue
    // with "Howdy" is installed.
    EXPECT_EQ(TNLSgettext(dom, msg), msg);
    EXPECT_EQ(dom->loadstate, 0);
    // A null domain gives the message back, and a null message gives null.
    EXPECT_EQ(TNLSgettext(nullptr, msg), msg);
    EXPECT_EQ(TNLSgettext(dom, nullptr), nullptr);
    TNLSclosemsgdom(dom);
}

TEST_F(MsgDomain, DefaultDirectoryAndCurrentDirectory)
{
    install("fr", "tnls_dir", "Hello", "Salut");
    // A null directory only asks for the present setting, which is "." when none was made.
    EXPECT_STREQ(TNLSsetlocaledir(nullptr, nullptr), ".");
    EXPECT_STREQ(TNLSsetlocaledir(nullptr, dir.c_str()), dir.c_str());
    msgdom *withdefault = TNLSopenmsgdom("tnls_dir", nullptr);
    EXPECT_STREQ(TNLSsetlocaledir(withdefault, nullptr), dir.c_str());
    EXPECT_STREQ(TNLSgettext(withdefault, "Hello"), "Salut");
    // Needed before the second open: while the domain is still listed, opening the same name would
    // return it with its catalogue loaded.
    TNLSclosemsgdom(withdefault);

    /* Removing the default: a domain opened afterwards reads below ".". */
    EXPECT_STREQ(TNLSsetlocaledir(nullptr, ""), ".");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The working directory becomes the catalogue tree, so "." leads to the same file as before.
    // It belongs to the whole process, hence the return to the saved one at the end.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    msgdom *dom = TNLSopenmsgdom("tnls_dir", nullptr);
    EXPECT_STREQ(TNLSsetlocaledir(dom, nullptr), ".");
    EXPECT_STREQ(TNLSgettext(dom, "Hello"), "Salut");
    TNLSclosemsgdom(dom);
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(MsgDomain, DirectoryChangeRetriesOnlyWhenNothingWasFound)
{
    // An existing directory without catalogues, so the first lookup ends in state 1.
    std::string other = dir + "/other";
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    install("fr", "tnls_retry", "Hello", "Coucou");
    msgdom *dom = TNLSopenmsgdom("tnls_retry", other.c_str());
    EXPECT_STREQ(TNLSgettext(dom, "Hello"), "Hello");
    EXPECT_EQ(dom->loadstate, 1);
    EXPECT_STREQ(TNLSsetlocaledir(dom, other.c_str()), other.c_str());
    // Setting the same directory again is no change and does not cause another try.
    EXPECT_EQ(dom->loadstate, 1);
    EXPECT_STREQ(TNLSsetlocaledir(dom, dir.c_str()), dir.c_str());
    // A different directory after a failed try resets the state to 0, and the next lookup searches
    // there.
    EXPECT_EQ(dom->loadstate, 0);
    EXPECT_STREQ(TNLSgettext(dom, "Hello"), "Coucou");
    /* A catalogue already read stays in use. */
    EXPECT_STREQ(TNLSsetlocaledir(dom, other.c_str()), other.c_str());
    // The other directory has no catalogue, so a reload would have given "Hello" here.
    EXPECT_STREQ(TNLSgettext(dom, "Hello"), "Coucou");
    /* The empty text means the default directory: none here, so ".". */
    EXPECT_STREQ(TNLSsetlocaledir(dom, ""), ".");
    TNLSclosemsgdom(dom);
}

TEST_F(MsgDomain, BrokenCataloguesFallBackToTheMessage)
{
    std::string mo = mofix::msgfmt(dir, mofix::po_header("UTF-8") + mofix::po_entry("Hello", "Allo"));
    ASSERT_FALSE(mo.empty());
    // One file spoilt in five ways: cut in half; the offset of the table of originals (word at 12)
    // beyond the end; a huge string count (word at 8); the text offset of translation 1 beyond the
    // end; and no content. Entry 1 is "Hello", as the header's empty msgid sorts first.
    std::string corrupt[] = {
        mo.substr(0, mo.size() / 2),
        [&] { std::string m = mo; mofix::set_word(m, 12, 0xFFFFFFF0); return m; }(),
        [&] { std::string m = mo; mofix::set_word(m, 8, 0x7FFFFFFF); return m; }(),
        [&] { std::string m = mo; mofix::set_word(m, mofix::tr_pair(m, 1) + 4, 0xFFFFFFFF); return m; }(),
        "",
    };
    for (const std::string &bytes : corrupt) {
        ASSERT_TRUE(mofix::install(dir, "fr", "tnls_broken", bytes));
        msgdom *dom = TNLSopenmsgdom("tnls_broken", dir.c_str());
        EXPECT_STREQ(TNLSgettext(dom, "Hello"), "Hello");
        EXPECT_EQ(dom->loadstate, 1);
        // Closing in every round matters: the next open then starts unread and looks at the newly
        // installed file.
        TNLSclosemsgdom(dom);
    }
    /* A directory in place of the file. */
    std::string path = dir + "/fr/LC_MESSAGES/tnls_broken.mo";
    // mkdir fails on a path that exists, so the file has to go first.
    ASSERT_EQ(remove(path.c_str()), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    msgdom *dom = TNLSopenmsgdom("tnls_broken", dir.c_str());
    EXPECT_STREQ(TNLSgettext(dom, "Hello"), "Hello");
    TNLSclosemsgdom(dom);
}

TEST_F(MsgDomain, SetLanguage)
{
    const char *saved = getenv("LC_ALL");
    // Copied because the setenv below may invalidate the text getenv returned.
    std::string before = saved ? saved : "";
    ASSERT_EQ(setenv("LC_ALL", "pt_BR.UTF-8", 1), 0);
    // The rows build on each other, since a refused name leaves the language of the row before.
    // "x" and "toolong" keep "fr", and "1fr" keeps "pt". A name counts up to its first separator,
    // as in "abcd.x"; "C" and "POSIX" mean English, and the empty text takes the language from
    // LC_ALL.
    struct {
        const char *arg;
        const char *after;
    } cases[] = {
        {"fr_FR", "fr"}, {"x", "fr"},    {"toolong", "fr"}, {"DE-at", "de"}, {"POSIX", "en"},
        {"ita", "ita"},  {"C", "en"},    {"abcd.x", "abcd"}, {"", "pt"},     {"1fr", "pt"},
        {nullptr, "pt"},
    };
    TNLSsetlang("fr");
    for (const auto &c : cases)
        EXPECT_STREQ(TNLSsetlang(c.arg), c.after) << (c.arg ? c.arg : "(null)");
    // The returned pointer is the library's own storage, not a copy.
    EXPECT_EQ(TNLSsetlang(nullptr), nls_state.lang);
    if (saved)
        setenv("LC_ALL", before.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST_F(MsgDomain, LookupsRaceALanguageChange)
{
    install("fr", "tnls_race", "Hello", "Bonjour");
    install("de", "tnls_race", "Hello", "Hallo");
    msgdom *dom = TNLSopenmsgdom("tnls_race", dir.c_str());
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    // Readers use the returned text without a lock while the main thread switches languages.
    // Either translation or the message itself is accepted; anything else counts as bad. The count
    // is atomic because both readers add to it.
    auto reader = [&] {
        while (!stop.load()) {
            const char *t = TNLSgettext(dom, "Hello");
            if (strcmp(t, "Bonjour") != 0 && strcmp(t, "Hallo") != 0 && strcmp(t, "Hello") != 0)
                bad++;
        }
    };
    std::thread r1(reader), r2(reader);
    for (int i = 0; i < 200; i++) {
        TNLSsetlang(i % 2 ? "fr" : "de");
        // A lookup after each switch makes the main thread load catalogues too, in competition
        // with the readers.
        TNLSgettext(dom, "Hello");
    }
    stop = true;
    // Both readers must have ended before the domain is closed, as they use it until they see
    // stop.
    r1.join();
    r2.join();
    EXPECT_EQ(bad.load(), 0);
    TNLSclosemsgdom(dom);
}

// Runs without the fixture, as the check needs only its two texts.
TEST(PrintfCompat, Compatibility)
{
    // Result 0 means the translation can take the source's arguments, 1 that it cannot. Without
    // positions the conversions must agree in number, order and letter; with positions each one
    // used must exist in the source with the same letter, and some may be left out.
    struct {
        const char *source, *translation;
        int result;
    } cases[] = {
        {"%d files in %s", "%d Dateien in %s", 0},
        {"%d files in %s", "%s: %d", 1},                 /* swapped, no positions */
        {"%1$d files in %2$s", "%2$s: %1$d", 0},         /* positions reordered */
        {"%1$d files in %2$s", "%2$s", 0},               /* positional: fewer is fine */
        {"%5.2f%%", "%f", 0},                            /* width, precision, literal % */
        {"%d", "%d %d", 1},                              /* one against two */
        {"%d %d", "%d", 1},
        {"%d", "%1$d", 1},                               /* positions the source lacks */
        {"%1$d", "%2$d", 1},                             /* beyond the source's arguments */
        {"%ld", "%lu", 1},                               /* another letter */
        {"%ld", "%d", 0},                                /* length letters pass over */
        {"100%% sure", "sicher", 0},
        {"%s", "", 1},
        {"", "", 0},
        {"%10s|%-3d", "%s|%d", 0},                       /* widths are not positions */
        {"%129$d", "%129$d", 1},                         /* above 128 */
        {"%128$d", "%128$d", 0},
        {"%2$s %1$s", "%1$d %2$s", 1},                   /* letter of a position */
        {"text %", "texte %", 0},                        /* conversion without a letter */
        {nullptr, nullptr, 0},
    };
    // The null row needs a substitute text, since a null char pointer must not be streamed.
    for (const auto &c : cases)
        EXPECT_EQ(TNLScmpprtfmt(c.source, c.translation), c.result)
            << (c.source ? c.source : "(null)") << " / " << (c.translation ? c.translation : "(null)");
}

TEST(GettextCompat, DoesNothingButAnswer)
{
    const char *msg = "message";
    // Compares pointers: the message itself is returned, and no library start is needed for it.
    EXPECT_EQ(dgettext("any", msg), msg);
    EXPECT_EQ(bindtextdomain("any", "/dir"), nullptr);
}

} // namespace
