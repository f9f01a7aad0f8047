/*
 * Tests of the catalogue reader on catalogues that GNU msgfmt compiles at
 * test time: both byte orders, the string-count and text-length limits,
 * charsets (conversion into UTF-8, validation, unknown names), the printf
 * check, and copies of real catalogues corrupted by hand so that offsets,
 * counts and lengths lie. A rejected catalogue must give null, never a crash
 * or a read outside the data (the suite runs under AddressSanitizer).
 */
#include <gtest/gtest.h>

#include "mo_fixture.h"
#include "nls_catalogue.h"

namespace {

class MoCatalogue : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        ASSERT_EQ(TNLSinit(), 0);
        dir = mofix::make_tempdir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        mofix::remove_tree(dir);
        TNLSfinish();
    }
    std::string make(const std::string &po, bool big_endian = false)
    {
        std::string mo = mofix::msgfmt(dir, po, big_endian);
        EXPECT_FALSE(mo.empty()) << "msgfmt failed";
        return mo;
    }
    static nlscat *parse(const std::string &mo) { return nls_catalogue_frommem(mo.data(), mo.size()); }
};

/* Ten messages "m0".."m9" translated as "t0".."t9". */
std::string ten_messages()
{
    std::string po = mofix::po_header("UTF-8");
    for (int i = 0; i < 9; i++)
        po += mofix::po_entry("m" + std::to_string(i), "t" + std::to_string(i));
    return po;
}

std::string find(const nlscat *cat, const char *msg)
{
    const char *tr = nls_catalogue_find(cat, msg);
    return tr ? tr : "<none>";
}

TEST_F(MoCatalogue, BothByteOrdersLoad)
{
    for (bool big : {false, true}) {
        std::string mo = make(ten_messages(), big);
        ASSERT_EQ((unsigned char)mo[0], big ? 0x95 : 0xDE);
        nlscat *cat = parse(mo);
        ASSERT_NE(cat, nullptr) << (big ? "big" : "little");
        EXPECT_EQ(cat->count, 10);
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(find(cat, ("m" + std::to_string(i)).c_str()), "t" + std::to_string(i));
        EXPECT_EQ(find(cat, "m"), "<none>");
        EXPECT_EQ(find(cat, "m99"), "<none>");
        EXPECT_EQ(find(cat, "zz"), "<none>");
        nls_catalogue_release(cat);
    }
}

TEST_F(MoCatalogue, StringCountLimit)
{
    for (int count : {2048, 2049}) {
        std::string po = mofix::po_header("UTF-8");
        for (int i = 1; i < count; i++)
            po += mofix::po_entry("message " + std::to_string(i), "texte " + std::to_string(i));
        nlscat *cat = parse(make(po));
        if (count == 2048) {
            ASSERT_NE(cat, nullptr);
            EXPECT_EQ(find(cat, "message 2047"), "texte 2047");
        } else {
            EXPECT_EQ(cat, nullptr);
        }
        nls_catalogue_release(cat);
    }
}

TEST_F(MoCatalogue, TextLengthLimit)
{
    for (size_t length : {65535u, 65536u}) {
        std::string po = mofix::po_header("UTF-8") + mofix::po_entry("long", std::string(length, 'x'));
        nlscat *cat = parse(make(po));
        if (length == 65535) {
            ASSERT_NE(cat, nullptr);
            EXPECT_EQ(strlen(nls_catalogue_find(cat, "long")), length);
        } else {
            EXPECT_EQ(cat, nullptr);
        }
        nls_catalogue_release(cat);
    }
}

TEST_F(MoCatalogue, Latin1TranslationsBecomeUtf8)
{
    std::string po = mofix::po_header("ISO-8859-1") + mofix::po_entry("coffee", "caf\xe9") +
                     mofix::po_entry("plain", "simple");
    nlscat *cat = parse(make(po));
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(find(cat, "coffee"), "caf\xc3\xa9");
    EXPECT_EQ(find(cat, "plain"), "simple");
    nls_catalogue_release(cat);
}

TEST_F(MoCatalogue, IllFormedUtf8RejectsTheCatalogue)
{
    /* msgfmt refuses ill-formed UTF-8, so compile as ISO-8859-1 and patch
     * the charset name in place (same length). */
    std::string po = mofix::po_header("ISO-8859-1") + mofix::po_entry("coffee", "caf\xe9") +
                     mofix::po_entry("plain", "simple");
    std::string mo = make(po);
    size_t at = mo.find("ISO-8859-1");
    ASSERT_NE(at, std::string::npos);
    mo.replace(at, 10, "UTF-8     ");
    EXPECT_EQ(parse(mo), nullptr);

    /* The same catalogue with well-formed text in place of the E9 loads. */
    mo[mo.find("caf\xe9") + 3] = 'e';
    nlscat *cat = parse(mo);
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(find(cat, "coffee"), "cafe");
    nls_catalogue_release(cat);
}

TEST_F(MoCatalogue, UnknownCharsetRejects)
{
    std::string po = mofix::po_header("NO-SUCH-CHARSET") + mofix::po_entry("a", "b");
    EXPECT_EQ(parse(make(po)), nullptr);
}

TEST_F(MoCatalogue, NoHeaderIsValidatedAsUtf8)
{
    std::string mo = make(mofix::po_entry("coffee", "caf\xc3\xa9") + mofix::po_entry("tea", "thX"));
    nlscat *cat = parse(mo);
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(find(cat, "coffee"), "caf\xc3\xa9");
    nls_catalogue_release(cat);

    mo[mo.find("thX") + 2] = '\xe9';
    EXPECT_EQ(parse(mo), nullptr);
}

TEST_F(MoCatalogue, BadTranslationsFallBackToTheirSource)
{
    std::string po = mofix::po_header("UTF-8") + mofix::po_entry("%d files in %s", "%s: %d Dateien") +
                     mofix::po_entry("%1$d files in %2$s", "%2$s: %1$d Dateien") +
                     mofix::po_entry("blank", "XXXX") + mofix::po_entry("kept", "behalten");
    std::string mo = make(po);
    /* msgfmt leaves empty translations out: empty one by hand. Sorted:
     * "", "%1$d...", "%d...", "blank", "kept". */
    ASSERT_EQ(mofix::word(mo, 8), 5u);
    mofix::set_word(mo, mofix::tr_pair(mo, 3), 0);
    nlscat *cat = parse(mo);
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(find(cat, "%d files in %s"), "%d files in %s");
    EXPECT_EQ(find(cat, "%1$d files in %2$s"), "%2$s: %1$d Dateien");
    EXPECT_EQ(find(cat, "blank"), "blank");
    EXPECT_EQ(find(cat, "kept"), "behalten");
    EXPECT_NE(strstr(nls_catalogue_find(cat, ""), "charset=UTF-8"), nullptr);
    nls_catalogue_release(cat);
}

TEST_F(MoCatalogue, PluralEntryGivesItsFirstForm)
{
    std::string po = mofix::po_header("UTF-8") +
                     "msgid \"one file\"\nmsgid_plural \"%d files\"\n"
                     "msgstr[0] \"une fiche\"\nmsgstr[1] \"%d fiches\"\n";
    nlscat *cat = parse(make(po));
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(find(cat, "one file"), "une fiche");
    nls_catalogue_release(cat);
}

/* Copies of a real catalogue whose header words or table entries lie. */
TEST_F(MoCatalogue, LyingCataloguesAreRejected)
{
    const std::string good = make(ten_messages());
    ASSERT_NE(good.size(), 0u);
    const uint32_t size = (uint32_t)good.size();
    const uint32_t O = mofix::word(good, 12), T = mofix::word(good, 16);
    struct lie {
        const char *what;
        size_t offset;
        uint32_t value;
    } lies[] = {
        {"bad magic", 0, 0x950412DF},
        {"revision 1", 4, 1},
        {"no strings", 8, 0},
        {"count 2049", 8, 2049},
        {"count all ones", 8, 0xFFFFFFFF},
        {"count past the tables", 8, 2000},
        {"source table past end", 12, size},
        {"source table wraps", 12, 0xFFFFFFF8},
        {"translation table past end", 16, size - 8},
        {"translation table wraps", 16, 0xFFFFFFFF},
        {"source length past end", O + 8, size},
        {"source length 65536", O + 8, 65536},
        {"source length all ones", O + 8, 0xFFFFFFFF},
        {"source offset past end", O + 12, size},
        {"source offset wraps", O + 12, 0xFFFFFFFE},
        {"translation length past end", T + 8 * 9, size},
        {"translation offset past end", T + 8 * 9 + 4, size - 1},
        {"translation offset wraps", T + 8 * 9 + 4, 0xFFFFFFFF},
    };
    for (const lie &l : lies) {
        std::string mo = good;
        mofix::set_word(mo, l.offset, l.value);
        nlscat *cat = parse(mo);
        EXPECT_EQ(cat, nullptr) << l.what;
        nls_catalogue_release(cat);
    }
}

TEST_F(MoCatalogue, TruncatedCopiesAreRejected)
{
    const std::string good = make(ten_messages());
    /* The last byte is the final text's terminator, which the reader does not
     * need; every shorter copy loses data. */
    for (size_t cut = 0; cut + 1 < good.size(); cut++) {
        std::string mo = good.substr(0, cut);
        /* A heap copy of exactly cut bytes, so that ASan sees any overread. */
        char *bytes = (char *)malloc(cut ? cut : 1);
        memcpy(bytes, mo.data(), cut);
        nlscat *cat = nls_catalogue_frommem(bytes, cut);
        EXPECT_EQ(cat, nullptr) << "cut at " << cut;
        nls_catalogue_release(cat);
        free(bytes);
    }
}

} // namespace
