/*
 * Message domains of a model (built-ins 167-169) and the run's catalogue
 * directory: a catalogue compiled by GNU msgfmt from a .po file in a
 * temporary directory translates through the domain the model binds; the
 * table grows past its first 8 entries; unknown numbers, unopenable
 * domains and untranslated messages leave texts as they are; a directory
 * refused by the path check falls back to the default; the model's reset
 * closes the domains.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "bifixture.h"
#include "trnnls.h"
#include "vlextobj.h"
#include "vlinit.h"

namespace {

class Domains : public bitest::BiTest {
  protected:
    std::string dir, oldlang;
    int have_msgfmt = 0;

    void SetUp() override
    {
        BiTest::SetUp();
        char tmpl[] = "/tmp/vldomains_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        oldlang = TNLSsetlang(nullptr);
        TNLSsetlang("fr");
        have_msgfmt = make_catalogue();
    }
    void TearDown() override
    {
        TNLSsetlang(oldlang.c_str());
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
        BiTest::TearDown();
    }

    /* fr/LC_MESSAGES/vltestdom.mo under dir, compiled by msgfmt. */
    int make_catalogue()
    {
        std::string sub = dir + "/fr/LC_MESSAGES";
        std::string cmd = "mkdir -p '" + sub + "'";
        if (system(cmd.c_str()) != 0)
            return 0;
        std::string po = dir + "/dom.po";
        FILE *f = fopen(po.c_str(), "w");
        if (!f)
            return 0;
        fputs("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
              "msgid \"Hello\"\nmsgstr \"Bonjour\"\n\n"
              "msgid \"%d files\"\nmsgstr \"%d fichiers\"\n",
              f);
        fclose(f);
        cmd = "msgfmt -o '" + sub + "/vltestdom.mo' '" + po + "' 2>/dev/null";
        return system(cmd.c_str()) == 0;
    }

    int bind(const char *name)
    {
        push_s(name ? intern(name) : nullptr);
        EXPECT_EQ(scbindtextdom(ctx), VLST_OK);
        EXPECT_EQ(depth(), 1);
        return (ctx->top--)->i;
    }
    const char *gettext(int (*bi)(TRNMcontext *), int num, const char *msg)
    {
        push_s(msg);
        push_i(num);
        EXPECT_EQ(bi(ctx), VLST_OK);
        EXPECT_EQ(depth(), 1);
        return (ctx->top--)->s;
    }
    std::string default_dir()
    {
        return vllocaledir ? vllocaledir : "";
    }
};

TEST_F(Domains, CatalogueFromMsgfmtTranslates)
{
    ASSERT_TRUE(have_msgfmt) << "msgfmt is missing (scripts/install-deps installs gettext)";
    setrunlocaledir(ctx, dir.c_str());
    EXPECT_EQ(std::string(ctxlocaledir(ctx)), dir);
    int d = bind("vltestdom");
    ASSERT_EQ(d, 0);
    const char *hello = intern("Hello");
    const char *t = gettext(scgettextdict, d, hello);
    EXPECT_STREQ(t, "Bonjour");
    EXPECT_EQ(t, intern("Bonjour")); /* stored in the dictionary */
    EXPECT_STREQ(gettext(scgettext, d, intern("%d files")), "%d fichiers");
    /* the model may keep it in a 4-byte slot: the text lies in the arena */
    EXPECT_TRUE(vlmem_inarena(gettext(scgettext, d, intern("%d files"))));
    /* untranslated, unknown numbers, the null string: unchanged */
    const char *other = intern("Goodbye");
    EXPECT_EQ(gettext(scgettextdict, d, other), other);
    for (int num : {-1, 1, 1000})
        EXPECT_EQ(gettext(scgettextdict, num, hello), hello) << num;
    EXPECT_EQ(gettext(scgettext, -1, hello), hello);
    EXPECT_EQ(gettext(scgettext, d, nullptr), nullptr);
}

TEST_F(Domains, TableGrowsAndFailedOpensUseNoNumber)
{
    setrunlocaledir(ctx, dir.c_str());
    EXPECT_EQ(bind(nullptr), -1);
    EXPECT_EQ(m->nbdomains, 0);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(bind("vltestdom"), i);
    EXPECT_EQ(bind(""), -1);
    EXPECT_EQ(m->nbdomains, 9);
    EXPECT_EQ(m->capdomains, 16);
    for (int i = 0; have_msgfmt && i < 9; i++)
        EXPECT_STREQ(gettext(scgettext, i, intern("Hello")), "Bonjour") << i;
    EXPECT_EQ(bind("vltestdom"), 9);

    /* the reset closes them: numbers start at 0 again */
    m->running = nullptr;
    TRNMresetmod(m);
    ctx->localedir = nullptr; /* the run's text went with the dictionary */
    m->running = ctx;
    EXPECT_EQ(m->nbdomains, 0);
    EXPECT_EQ(bind("vltestdom"), 0);
}

TEST_F(Domains, RefusedDirectoryFallsBackToTheDefault)
{
    setrunlocaledir(ctx, dir.c_str());
    const char *first = ctx->localedir;
    setrunlocaledir(ctx, dir.c_str()); /* the same text: nothing changes */
    EXPECT_EQ(ctx->localedir, first);
    /* a name too long for the path check's buffer fails it */
    setrunlocaledir(ctx, std::string(1100, 'd').c_str());
    EXPECT_EQ(ctx->localedir, nullptr);
    EXPECT_EQ(std::string(ctxlocaledir(ctx) ? ctxlocaledir(ctx) : ""), default_dir());
    /* null asks for the default as well */
    setrunlocaledir(ctx, dir.c_str());
    setrunlocaledir(ctx, nullptr);
    EXPECT_EQ(std::string(ctx->localedir ? ctx->localedir : ""), default_dir());
}

TEST_F(Domains, DefaultIsAnExistingLocaleDirectory)
{
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(system(("mkdir -p '" + dir + "/locale'").c_str()), 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ctx->localedir = nullptr;
    std::string got = ctxlocaledir(ctx) ? ctxlocaledir(ctx) : "";
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(got, dir + "/locale");
}

} // namespace
