// Life cycle of the text library: use counting, start-up facts (system code
// page, language) taken afresh at each full start, and the result buffer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include "nls_internal.h"

namespace {

// Drives the library through TNLSinit and TNLSfinish and looks straight into the global nls_state
// to see what each step left behind. The fixture drops leftover uses before and after each test,
// so a test begins with a stopped library and may end without finishing. LC_ALL has to be set
// before TNLSinit, because the start reads the code page and language from it.
class State : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("LC_ALL", "C.UTF-8", 1);
        while (nls_state.usecount > 0) TNLSfinish();
    }
    void TearDown() override
    {
        while (nls_state.usecount > 0) TNLSfinish();
        unsetenv("LC_ALL");
    }
};

TEST_F(State, CountsUsesAndFinishesOnTheLastOne)
{
    ASSERT_EQ(0, TNLSinit());
    ASSERT_EQ(0, TNLSinit());
    TNLSfinish();
    EXPECT_EQ(1, nls_state.usecount);
    // With one use left the library must still convert. This call also creates a result buffer, so
    // the count of 0 buffers below shows that the last finish released it.
    EXPECT_NE(nullptr, TNLSconvstrto(TNLS_ENC_UTF16LE, "a", -1, nullptr));
    TNLSfinish();
    EXPECT_EQ(0, nls_state.usecount);
    EXPECT_EQ(nullptr, nls_state.enctab);
    EXPECT_EQ(PLAT_TLS_NONE, nls_slot);
    EXPECT_EQ(0, nls_buffer_count());
}

TEST_F(State, ConversionsBeforeStartFailExceptEmptyInput)
{
    // Starts at -1 so that the 0 expected below proves that the failing call wrote the length.
    int len = -1;
    EXPECT_EQ(nullptr, TNLSconvstrto(TNLS_ENC_UTF16LE, "abc", -1, &len));
    EXPECT_EQ(0, len);
    EXPECT_EQ(nullptr, TNLSconvstrfrom(TNLS_ENC_UTF8, "abc", 3, nullptr));
    const char *empty = TNLSconvstrfrom(TNLS_ENC_UTF8, "", -1, &len);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, empty[0]);
    EXPECT_STREQ("", TNLSgetencname(0));
    const char *in = "x";
    char out[8], *o = out;
    EXPECT_EQ(TNLS_CODEC_INVALID, TNLSconvbufto(0, &in, in + 1, &o, out + 8, 0));
}

TEST_F(State, StartUpSetsTheSpecialSlots)
{
    ASSERT_EQ(0, TNLSinit());
    EXPECT_EQ(10, nls_state.enccount);
    EXPECT_EQ(16, nls_state.enccap);
    EXPECT_EQ(TNLS_ENC_UTF32LE, nls_state.special[5]);
    EXPECT_EQ(TNLS_ENC_UTF16LE, nls_state.special[4]);
    EXPECT_EQ(TNLS_ENC_UTF16LE, nls_state.special[2]);
    // A UTF-8 locale makes UTF-8 the system code page and file-name encoding.
    EXPECT_EQ(TNLS_ENC_UTF8, nls_state.special[1]);
    EXPECT_EQ(TNLS_ENC_UTF8, nls_state.special[3]);
    EXPECT_EQ(0, nls_state.langzero);
}

TEST_F(State, FullFinishAndRestartDetermineCodePageAndLanguageAfresh)
{
    setenv("LC_ALL", "de_DE.ISO-8859-1", 1);
    ASSERT_EQ(0, TNLSinit());
    EXPECT_EQ(TNLS_ENC_LATIN1, nls_state.special[1]);
    EXPECT_STREQ("ISO8859-1", TNLSgetencname(TNLS_ENC_SYS));
    EXPECT_STREQ("de", nls_state.lang);
    TNLSfinish();
    EXPECT_STREQ("", nls_state.lang);

    setenv("LC_ALL", "ru_RU.KOI8-R", 1);
    ASSERT_EQ(0, TNLSinit());
    // The built-in encodings take ids 0 to 9. KOI8-R is not one of them, so the start adds it as
    // id 10, and the file-name slot follows the system slot.
    EXPECT_EQ(10, nls_state.special[1]);
    EXPECT_EQ(10, nls_state.special[3]);
    EXPECT_STREQ("CP20866", TNLSgetencname(TNLS_ENC_FNAME));
    EXPECT_STREQ("ru", nls_state.lang);
    TNLSfinish();

    // A code page that the code-page codecs cannot serve gives US-ASCII.
    setenv("LC_ALL", "ja_JP.CP50220", 1);
    ASSERT_EQ(0, TNLSinit());
    EXPECT_EQ(TNLS_ENC_ASCII, nls_state.special[1]);
    // Still 10: the refused code page left no entry behind.
    EXPECT_EQ(10, nls_state.enccount);
    TNLSfinish();
}

TEST_F(State, LanguageCodeIsCutAtFourLettersOrTheFirstNonLetter)
{
    struct {
        const char *locale, *code;
    } cases[] = {
        {"fil_PH.UTF-8", "fil"}, {"Abcdef_XX", "abcd"}, {"de", "de"},
        {"pt_BR@x", "pt"},       {"e1_XX", "e"},
    };
    for (auto &c : cases) {
        setenv("LC_ALL", c.locale, 1);
        // The nonzero fill shows that unused places are cleared: "de" must leave zeros in the
        // third and fourth byte.
        char code[NLS_LANG_SIZE + 1] = {1, 1, 1, 1, 0};
        nls_locale_language(code);
        EXPECT_STREQ(c.code, code) << c.locale;
        for (size_t i = strlen(c.code); i < NLS_LANG_SIZE; i++) EXPECT_EQ(0, code[i]);
    }
    // Neither the user's nor (when it says nothing) the system's locale.
    setenv("LC_ALL", "C", 1);
    char sys[64];
    // The "en" fallback is checked only when this call returns 0; otherwise the result would
    // depend on the machine.
    if (plat_system_language(sys, sizeof sys) == 0) {
        char code[NLS_LANG_SIZE + 1] = {0};
        nls_locale_language(code);
        EXPECT_STREQ("en", code);
    }
}

TEST_F(State, FinishWithoutStartOnlyLowersTheCount)
{
    TNLSfinish();
    EXPECT_EQ(-1, nls_state.usecount);
    // A start from -1 must give 1, not 0, and the ten encodings show that it was a full start.
    ASSERT_EQ(0, TNLSinit());
    EXPECT_EQ(1, nls_state.usecount);
    EXPECT_EQ(10, nls_state.enccount);
}

TEST_F(State, ResultBufferStartsAt256AndDoublesKeepingItsContent)
{
    ASSERT_EQ(0, TNLSinit());
    EXPECT_EQ(0, nls_buffer_count()); // no conversion yet: no buffer
    nlsbuf *b = nls_getbuf();
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(256, b->size);
    EXPECT_EQ(b, nls_getbuf());
    // Five bytes, so the terminator is copied too and EXPECT_STREQ can read the text after the
    // growth.
    memcpy(b->data, "keep", 5);
    ASSERT_EQ(0, nls_growbuf(b));
    EXPECT_EQ(512, b->size);
    EXPECT_STREQ("keep", b->data);
    EXPECT_EQ(1, nls_buffer_count());
    TNLSfinish();
    EXPECT_EQ(0, nls_buffer_count());
}

} // namespace
