// Encoding names and ids: aliases after normalisation, code-page entries made
// once per code page, special names and the names given back for ids.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "nls_internal.h"
#include "started_fixture.h"

namespace {

// Fixture for the name and id tests. Ids 0 to 9 are built in, and code pages get ids from 10
// upwards as they are first named, so several tests count on a table that holds only the built-in
// entries when they begin.
class Encoding : public NlsStarted {};

TEST_F(Encoding, AliasesMatchAfterNormalising)
{
    // Matching ignores case and drops everything but ASCII letters and digits: "cp-65001" becomes
    // CP65001, and the two bytes of "é" vanish before UTF8. Special names are the exception, so
    // "S-Y-S" fails. A prefix without digits, an unknown page and a number too large all give -1.
    struct {
        const char *name;
        int id;
    } cases[] = {
        {"UTF-8", 0},        {"utf-8", 0},          {"utf_8", 0},        {"Utf 8", 0},
        {"CP65001", 0},      {"cp-65001", 0},       {"UTF-16LE", 1},     {"utf16", 1},
        {"CP1200", 1},       {"UTF-16BE", 2},       {"UNICODEFFFE", 2},  {"UTF-32", 3},
        {"UTF-32BE", 4},     {"raw", 5},            {"US-ASCII", 6},     {"ANSI_X3.4-1968", 6},
        {"CP20127", 6},      {"ISO8859-1", 7},      {"iso-8859-1", 7},   {"8859-1", 7},
        {"ISO8859-15", 8},   {"CP28605", 8},        {"CP1252", 9},       {"windows-1252", 9},
        {"LATIN1", -1},      {"UTF-7", -1},         {"UTF7", -1},        {"CP65000", -1},
        {"nonsense", -1},    {"CP99999999999", -1}, {"CP9999", -1},      {"", 0},
        {"S-Y-S", -1},       {"XMACJAPANESE", -1},  {"CP", -1},          {"\xc3\xa9UTF8", 0},
    };
    for (auto &c : cases) EXPECT_EQ(c.id, TNLSgetencid(c.name)) << c.name;
    EXPECT_EQ(0, TNLSgetencid(nullptr));
    // The built-in names give their own ids back.
    for (int id = 0; id < NLS_BUILTIN_COUNT; id++)
        EXPECT_EQ(id, TNLSgetencid(TNLSgetencname(id))) << id;
}

TEST_F(Encoding, CodePageNamesAndNumbersShareOneEntry)
{
    // The name leads to code page 850, and the entry is found by that number afterwards, so
    // "CP0850" and "ibm-850" reach the same id.
    int id = TNLSgetencid("IBM850");
    EXPECT_GE(id, 10);
    EXPECT_STREQ("CP850", TNLSgetencname(id));
    EXPECT_EQ(id, TNLSgetencid("CP850"));
    EXPECT_EQ(id, TNLSgetencid("cp850"));
    EXPECT_EQ(id, TNLSgetencid("CP0850"));
    EXPECT_EQ(id, TNLSgetencid("ibm-850"));
    // Ten built-in entries plus one: the five spellings did not add more.
    EXPECT_EQ(11, nls_state.enccount);

    // A first resolution by number keeps the number as written.
    int id437 = TNLSgetencid("cp0437");
    EXPECT_STREQ("CP0437", TNLSgetencname(id437));
    EXPECT_EQ(id437, TNLSgetencid("IBM437"));
    // What follows the number is ignored, but names the entry when first.
    int id852 = TNLSgetencid("CP852-DOS");
    // The entry is named by the normalised text, which has lost its hyphen.
    EXPECT_STREQ("CP852DOS", TNLSgetencname(id852));
    EXPECT_EQ(id852, TNLSgetencid("IBM852"));
}

TEST_F(Encoding, DuplicateTableNamesReachOnlyTheFirstRow)
{
    // The name belongs to two code pages and gives the first, 20932; 51932 can be reached only by
    // its number.
    int eucjp = TNLSgetencid("EUC-JP");
    EXPECT_STREQ("CP20932", TNLSgetencname(eucjp));
    int other = TNLSgetencid("CP51932");
    EXPECT_NE(eucjp, other);
    EXPECT_STREQ("CP51932", TNLSgetencname(other));
    EXPECT_EQ(-1, TNLSgetencid("ISO-2022-JP")); // found, but not a supported kind
    EXPECT_STREQ("CP54936", TNLSgetencname(TNLSgetencid("GB18030")));
}

TEST_F(Encoding, TableGrowsByEightAndKeepsEveryEntry)
{
    const char *names[] = {"CP437", "CP850", "CP852", "CP855", "CP857", "CP860", "CP861",
                           "CP863", "CP865", "CP869", "KOI8-R", "KOI8-U", "CP1250"};
    int ids[13];
    for (int i = 0; i < 13; i++) {
        ids[i] = TNLSgetencid(names[i]);
        // Ids are handed out without gaps, in the order the names are first asked for.
        ASSERT_EQ(10 + i, ids[i]) << names[i];
    }
    // 10 + 13 = 23 entries in 24 places. The names read back next show that earlier entries
    // survive the growth.
    EXPECT_EQ(24, nls_state.enccap);
    EXPECT_STREQ("CP437", TNLSgetencname(ids[0]));
    EXPECT_STREQ("CP20866", TNLSgetencname(ids[10]));
    EXPECT_STREQ("CP1250", TNLSgetencname(ids[12]));
}

TEST_F(Encoding, SpecialNamesAreTakenAsWritten)
{
    EXPECT_EQ(nls_state.special[1], TNLSgetencid("SYS"));
    EXPECT_EQ(nls_state.special[1], TNLSgetencid("sys"));
    EXPECT_EQ(TNLS_ENC_UTF16LE, TNLSgetencid("wchar"));
    EXPECT_EQ(nls_state.special[3], TNLSgetencid("FName"));
    EXPECT_EQ(TNLS_ENC_UTF8, TNLSgetencid("TTY")); // the locale's code page
    EXPECT_EQ(TNLS_ENC_UTF8, TNLSgetencid("ttyin"));
    // Special names ignore case but are not normalised, so a trailing space or an underscore makes
    // them unknown.
    EXPECT_EQ(-1, TNLSgetencid("SYS "));
    EXPECT_EQ(-1, TNLSgetencid("S_Y_S"));
}

TEST_F(Encoding, ConsoleNamesFollowTheLocalesCodePage)
{
    // The locale is read when the library starts, so it has to be stopped, given the new LC_ALL
    // and started again.
    TNLSfinish();
    setenv("LC_ALL", "uk_UA.KOI8-U", 1);
    ASSERT_EQ(0, TNLSinit());
    int id = TNLSgetencid("TTY");
    EXPECT_STREQ("CP21866", TNLSgetencname(id));
    EXPECT_EQ(nls_state.special[1], id);
}

TEST_F(Encoding, StandardStreamsThatAreNoTerminalGiveTheSystemCodePage)
{
    TNLSfinish();
    setenv("LC_ALL", "en_US.ISO-8859-15", 1);
    ASSERT_EQ(0, TNLSinit());
    ASSERT_EQ(TNLS_ENC_LATIN9, nls_state.special[1]);
    // Duplicates keep the real streams so that they can be put back after the lookups.
    int saved = dup(1), savedin = dup(0);
    int devnull = open("/dev/null", O_RDWR);
    ASSERT_GE(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 0);
    // Only the ids are taken while the streams point at /dev/null; the checks wait until they are
    // restored, so that a failure message still reaches the output.
    int out = TNLSgetencid("STDOUT"), in = TNLSgetencid("stdin");
    dup2(saved, 1);
    dup2(savedin, 0);
    close(saved);
    close(savedin);
    close(devnull);
    EXPECT_EQ(TNLS_ENC_LATIN9, out);
    EXPECT_EQ(TNLS_ENC_LATIN9, in);
    // Stream 2 is left as the test run has it, so the expected id depends on whether it is a
    // terminal.
    int err = TNLSgetencid("STDERR");
    EXPECT_EQ(isatty(2) ? TNLS_ENC_LATIN9 : nls_state.special[1], err);
}

TEST_F(Encoding, NamesOfIds)
{
    EXPECT_STREQ("UTF-8", TNLSgetencname(0));
    EXPECT_STREQ("CP1252", TNLSgetencname(9));
    EXPECT_STREQ("UTF-8", TNLSgetencname(TNLS_ENC_SYS));
    EXPECT_STREQ("UTF-16LE", TNLSgetencname(TNLS_ENC_WCHAR));
    EXPECT_STREQ("UTF-16LE", TNLSgetencname(-4));
    EXPECT_STREQ("UTF-32LE", TNLSgetencname(-5));
    // Ids below the special ones or past the table give an empty text, not null.
    EXPECT_STREQ("", TNLSgetencname(-6));
    EXPECT_STREQ("", TNLSgetencname(nls_state.enccount));
    EXPECT_STREQ("", TNLSgetencname(1000));
}

TEST_F(Encoding, SystemCodePageNameForA1252Locale)
{
    TNLSfinish();
    setenv("LC_ALL", "en_US.CP1252", 1);
    ASSERT_EQ(0, TNLSinit());
    // This code page is built in, so the locale leads to id 9 and not to a new table entry.
    EXPECT_EQ(TNLS_ENC_CP1252, nls_state.special[1]);
    EXPECT_STREQ("CP1252", TNLSgetencname(TNLS_ENC_SYS));
}

TEST_F(Encoding, CodePagesNeedAStartedLibrary)
{
    TNLSfinish();
    // Without a started library there is no table to add a code page to and no system code page,
    // while the built-in names still resolve.
    EXPECT_EQ(-1, TNLSgetencid("CP850"));
    EXPECT_EQ(-1, TNLSgetencid("SYS"));
    EXPECT_EQ(TNLS_ENC_UTF16BE, TNLSgetencid("UTF-16BE"));
}

} // namespace
