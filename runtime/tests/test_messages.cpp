/*
 * Runtime messages: every row of the message table with its number and
 * severity, the printed line "Vorla: E-<n><location>: <text>.\n", the cut of
 * long texts, translated formats, and fatal rows, which call the on-exit
 * callback, print "Fatal error. Exiting.\n" and end the process (run in a
 * child process).
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fdcapture.h"
#include "trnnls.h"
#include "vlmsg.h"

namespace {

struct Row {
    int code;
    int number;
    int severity;
    const char *text;
};

const Row expected_rows[] = {
    {0, 1, VLSEV_FATAL, "Internal error in `%s' (%s)"},
    {1, 1, VLSEV_FATAL, "Internal error in `%s' (wrong type)"},
    {2, 2, VLSEV_ERROR, "General error in `%s' (%s)"},
    {3, 2, VLSEV_ERROR, "General error in `%s' (wrong type)"},
    {5, 40, VLSEV_WARNING, "Unsupported encoding `%s' (ignored)"},
    {6, 40, VLSEV_WARNING, "The encoding of a binary stream cannot be changed (ignored)"},
    {7, 80, VLSEV_ERROR, "`%s' is not a BIM file"},
    {8, 81, VLSEV_ERROR, "Unknown type for file `%s'"},
    {9, 82, VLSEV_ERROR, "Wrong file version (current:%d/required:%d) for file `%s'"},
    {10, 83, VLSEV_ERROR, "Bim file `%s' cannot be loaded"},
    {11, 84, VLSEV_ERROR, "File `%s': model cannot be renamed"},
    {12, 85, VLSEV_WARNING, "Trailing data at end of file `%s' ignored"},
    {13, 86, VLSEV_ERROR, "No module for type %d"},
    {14, 87, VLSEV_ERROR, "User type data corrupted"},
    {15, 88, VLSEV_ERROR, "Bim file `%s' corrupted"},
    {16, 89, VLSEV_ERROR, "Bim file `%s' requiring an unsupported feature"},
    {17, 90, VLSEV_ERROR, "Signature error (%s)"},
    {18, 91, VLSEV_ERROR, "Signature verification error (%s)"},
    {19, 92, VLSEV_ERROR, "Encryption error (%s)"},
    {20, 93, VLSEV_ERROR, "Decryption error (%s)"},
    {21, 1000, VLSEV_ERROR, "Inconsistent range"},
    {22, 361, VLSEV_WARNING, "Version number truncated (%s)"},
    {23, 4, VLSEV_FATAL, "Not enough memory"},
    {26, 20, VLSEV_ERROR, "Too many open files (loop in IO driver?)"},
    {27, 21, VLSEV_ERROR, "I cannot open file `%s' for writing (%s)"},
    {28, 22, VLSEV_ERROR, "I cannot open file `%s' for reading (%s)"},
    {29, 23, VLSEV_ERROR, "Error when writing to the file `%s' (%s)"},
    {30, 24, VLSEV_ERROR, "Error when reading from the file `%s' (%s)"},
    {31, 25, VLSEV_ERROR, "Unfinished string"},
    {32, 26, VLSEV_ERROR, "Identifier expected"},
    {33, 27, VLSEV_ERROR, "Number expected"},
    {34, 28, VLSEV_ERROR, "Digit expected for constant exponent"},
    {35, 29, VLSEV_ERROR, "Wrong file descriptor number for selection (%d)"},
    {36, 30, VLSEV_ERROR, "Duplicate label `%s' at line %d of file `%s' (ignored)"},
    {37, 31, VLSEV_ERROR, "Error when reading label `%s' at (%d,%d) of file `%s'"},
    {38, 31, VLSEV_ERROR, "Error when reading label `%s' at line %d of file `%s'"},
    {39, 31, VLSEV_ERROR, "Error when reading label `%s' at position %lu of file `%s'"},
    {40, 32, VLSEV_ERROR, "Error when writing label `%s' at (%d,%d) of file `%s'"},
    {41, 33, VLSEV_ERROR, "Initialization from file `%s' failed for: %s"},
    {42, 33, VLSEV_ERROR, "Initialization to file `%s' failed for: %s"},
    {43, 34, VLSEV_ERROR, "I cannot find IO driver `%s'"},
    {44, 35, VLSEV_ERROR, "Error when closing file `%s' (%s)"},
    {45, 36, VLSEV_ERROR, "Read error (%s)"},
    {46, 37, VLSEV_ERROR, "Invalid character"},
    {47, 38, VLSEV_WARNING, "Unknown compiler flag(s) `-%s' ignored"},
    {48, 39, VLSEV_WARNING, "Unknown BIM reader flag(s) `-%s' ignored"},
    {49, 50, VLSEV_ERROR, "Unknown instruction at %X (number %d type %d ptype %d param %d)"},
    {50, 51, VLSEV_ERROR, "Division by zero"},
    {51, 52, VLSEV_ERROR, "Math error performing function `%s'"},
    {52, 53, VLSEV_ERROR, "Missing procedure at %X"},
    {53, 54, VLSEV_ERROR, "Unknown function code %d"},
    {54, 70, VLSEV_ERROR, "Model `%s' does not exist"},
    {55, 71, VLSEV_ERROR, "Model number %d does not exist"},
    {56, 72, VLSEV_ERROR, "Not a runnable model (main procedure not found)"},
    {57, 350, VLSEV_ERROR, "Module `%s' not found"},
    {58, 351, VLSEV_ERROR, "File `%s' is not a Vorla DSO"},
    {59, 352, VLSEV_ERROR, "Module `%s' requires a more recent version of Vorla (unsupported interface)"},
    {60, 353, VLSEV_ERROR, "Module `%s' disabled by restrictions"},
    {61, 354, VLSEV_ERROR, "Error when initializing module `%s'"},
    {62, 355, VLSEV_ERROR, "Wrong version for module `%s' (using:%d.%d.%d/required:%d.%d.%d)"},
    {63, 356, VLSEV_ERROR, "Trying to re-register the static module `%s'"},
    {64, 357, VLSEV_ERROR, "Function code %d not found in module `%s'"},
    {65, 358, VLSEV_ERROR, "Error when resetting module `%s'"},
    {66, 359, VLSEV_ERROR, "Driver `%s.%s' rejected (%s)"},
    {67, 360, VLSEV_WARNING, "Control parameter `%s.%s' unknown (setting ignored)"},
    {68, 362, VLSEV_ERROR, "The operating system failed to load file `%s' (%s)"},
    {69, 1001, VLSEV_ERROR, "Conflicting types in set operation (%s)"},
    {70, 1002, VLSEV_ERROR, "An index is out of range"},
    {71, 1003, VLSEV_ERROR, "Trying to modify a finalized or fixed set"},
    {72, 1004, VLSEV_ERROR, "Trying to access an uninitialized object (%s)"},
    {73, 1005, VLSEV_ERROR, "Wrong type for ``%s''"},
    {74, 1006, VLSEV_ERROR, "Null reference (%s)"},
    {75, 1007, VLSEV_ERROR, "Null dimension for an array"},
    {76, 1008, VLSEV_ERROR, "Wrong dimension reference"},
    {77, 1009, VLSEV_ERROR, "Too many initializers"},
    {78, 1010, VLSEV_ERROR, "Trying to extend a unary constraint"},
    {79, 1012, VLSEV_ERROR, "Corrupted format for `printf'"},
    {80, 1013, VLSEV_ERROR, "Infeasible constraint"},
    {81, 1014, VLSEV_ERROR, "Conflicting types in array operation (%s)"},
    {82, 1015, VLSEV_ERROR, "Trying to modify a constant list"},
    {83, 1016, VLSEV_ERROR, "Trying to get an element in an empty set"},
    {84, 1017, VLSEV_ERROR, "Trying to get an element in an empty list"},
    {85, 1018, VLSEV_ERROR, "Invalid identifier `%s' for publish"},
    {86, 1100, VLSEV_ERROR, "Empty problem"},
    {87, 1101, VLSEV_ERROR, "MIP solver specification not valid"},
    {89, 1103, VLSEV_ERROR, "Too many matrix coefficients"},
    {90, 1011, VLSEV_ERROR, "Problem independency violated"},
};


/* The letters of a format's conversions: s, d, X or u (for %lu). */
std::string signature(const char *format)
{
    std::string sig;
    for (const char *p = format; *p; p++) {
        if (*p != '%')
            continue;
        p++;
        if (*p == 'l')
            p++;
        sig += *p;
    }
    return sig;
}

/* Calls vlerror for a row with arguments that fit its conversions: strings
 * "a", "b", "c"; numbers 7, 8, 9, ... */
int call_row(int code, const std::string &sig)
{
    if (sig == "")
        return vlerror(nullptr, code);
    if (sig == "s")
        return vlerror(nullptr, code, "a");
    if (sig == "ss")
        return vlerror(nullptr, code, "a", "b");
    if (sig == "sss")
        return vlerror(nullptr, code, "a", "b", "c");
    if (sig == "d")
        return vlerror(nullptr, code, 7);
    if (sig == "ds")
        return vlerror(nullptr, code, 7, "a");
    if (sig == "dds")
        return vlerror(nullptr, code, 7, 8, "a");
    if (sig == "sds")
        return vlerror(nullptr, code, "a", 7, "b");
    if (sig == "sdds")
        return vlerror(nullptr, code, "a", 7, 8, "b");
    if (sig == "sus")
        return vlerror(nullptr, code, "a", 7ul, "b");
    if (sig == "X")
        return vlerror(nullptr, code, 0xab);
    if (sig == "Xdddd")
        return vlerror(nullptr, code, 0xab, 7, 8, 9, 10);
    if (sig == "sdddddd")
        return vlerror(nullptr, code, "a", 7, 8, 9, 10, 11, 12);
    ADD_FAILURE() << "no call for signature " << sig;
    return -1;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
std::string expected_text(const Row &r, const std::string &sig)
{
    char buf[512];
    if (sig == "") snprintf(buf, sizeof buf, "%s", r.text);
    else if (sig == "s") snprintf(buf, sizeof buf, r.text, "a");
    else if (sig == "ss") snprintf(buf, sizeof buf, r.text, "a", "b");
    else if (sig == "sss") snprintf(buf, sizeof buf, r.text, "a", "b", "c");
    else if (sig == "d") snprintf(buf, sizeof buf, r.text, 7);
    else if (sig == "ds") snprintf(buf, sizeof buf, r.text, 7, "a");
    else if (sig == "dds") snprintf(buf, sizeof buf, r.text, 7, 8, "a");
    else if (sig == "sds") snprintf(buf, sizeof buf, r.text, "a", 7, "b");
    else if (sig == "sdds") snprintf(buf, sizeof buf, r.text, "a", 7, 8, "b");
    else if (sig == "sus") snprintf(buf, sizeof buf, r.text, "a", 7ul, "b");
    else if (sig == "X") snprintf(buf, sizeof buf, r.text, 0xab);
    else if (sig == "Xdddd") snprintf(buf, sizeof buf, r.text, 0xab, 7, 8, 9, 10);
    else snprintf(buf, sizeof buf, r.text, "a", 7, 8, 9, 10, 11, 12);
    return buf;
}
#pragma GCC diagnostic pop

std::string line_of(const Row &r, const std::string &text, const char *location = "")
{
    return std::string("Vorla: ") + (r.severity == VLSEV_WARNING ? "W-" : "E-") +
           std::to_string(r.number) + location + ": " + text + ".\n";
}

} // namespace

TEST(MessageTable, EveryRowHasItsTextNumberAndSeverity)
{
    std::vector<bool> used(VLMSG_NCODES, false);
    for (const Row &r : expected_rows) {
        SCOPED_TRACE(r.code);
        ASSERT_LT(r.code, VLMSG_NCODES);
        used[r.code] = true;
        EXPECT_STREQ(vlmsgtable[r.code].text, r.text);
        EXPECT_EQ(vlmsgtable[r.code].number, r.number);
        EXPECT_EQ(vlmsgtable[r.code].severity, r.severity);
    }
    for (int code = 0; code <= VLMSG_NCODES; code++) {
        if (code < VLMSG_NCODES && used[code])
            continue;
        SCOPED_TRACE(code); /* 4, 24, 25, 88 and the terminating row */
        EXPECT_STREQ(vlmsgtable[code].text, "");
        EXPECT_EQ(vlmsgtable[code].number, 0);
        EXPECT_EQ(vlmsgtable[code].severity, 0);
    }
    EXPECT_EQ(sizeof(msgdesc), sizeof(const char *) + 8); /* the text's address, two words */
}

TEST(MessagePrint, EveryNonFatalRowPrintsItsLineAndReturnsItsLength)
{
    for (const Row &r : expected_rows) {
        if (r.severity == VLSEV_FATAL)
            continue;
        SCOPED_TRACE(r.code);
        std::string sig = signature(r.text);
        int n = 0;
        std::string out = capture_stderr([&] { n = call_row(r.code, sig); });
        std::string want = line_of(r, expected_text(r, sig));
        EXPECT_EQ(out, want);
        EXPECT_EQ(n, (int)want.size());
    }
}

TEST(MessagePrint, WarningAndExample)
{
    int n = 0;
    std::string out = capture_stderr([&] { n = vlerror(nullptr, VLW_READER_FLAGS, "qz"); });
    EXPECT_EQ(out, "Vorla: W-39: Unknown BIM reader flag(s) `-qz' ignored.\n");
    EXPECT_EQ(n, (int)out.size());
    out = capture_stderr([] { vlerror(nullptr, VLE_NO_MODEL, "prod"); });
    EXPECT_EQ(out, "Vorla: E-70: Model `prod' does not exist.\n");
}

static int error_at(const char *location, int code, ...)
{
    va_list args;
    va_start(args, code);
    int n = vlerrorat(nullptr, location, code, args);
    va_end(args);
    return n;
}

TEST(MessagePrint, LocationTextFollowsTheNumber)
{
    std::string out =
        capture_stderr([] { error_at(" at line 3 of `m.vl'", VLE_UNFINISHED_STRING); });
    EXPECT_EQ(out, "Vorla: E-25 at line 3 of `m.vl': Unfinished string.\n");
    out = capture_stderr([] { error_at(" at (2,5) of `d.txt'", VLE_OPEN_READ, "x", "gone"); });
    EXPECT_EQ(out, "Vorla: E-22 at (2,5) of `d.txt': I cannot open file `x' for reading (gone).\n");
    out = capture_stderr([] { error_at(nullptr, VLE_UNFINISHED_STRING); });
    EXPECT_EQ(out, "Vorla: E-25: Unfinished string.\n");
}

TEST(MessagePrint, LongTextsAreCutAfter253BytesWithTwoDots)
{
    /* "Read error (%s)" has 13 characters around its argument. */
    struct Case {
        std::string arg;
        std::string text;
    } cases[] = {
        {std::string(240, 'x'), "Read error (" + std::string(240, 'x') + ")"},
        {std::string(241, 'x'), "Read error (" + std::string(241, 'x') + ".."},
        {std::string(5000, 'y'), "Read error (" + std::string(241, 'y') + ".."},
        /* a two-byte character over the cut is left out whole */
        {std::string(240, 'z') + "\xc3\xa9" + "tail", "Read error (" + std::string(240, 'z') + ".."},
        {"", "Read error ()"},
    };
    for (const Case &c : cases) {
        std::string out = capture_stderr([&] { vlerror(nullptr, VLE_READ_ERROR, c.arg.c_str()); });
        EXPECT_EQ(out, "Vorla: E-36: " + c.text + ".\n") << c.arg.size();
        EXPECT_LE(c.text.size(), 255u);
    }
}

TEST(MessagePrint, UnknownCodesAreReportedNotRead)
{
    for (int code : {-1, 4, 24, 25, 88, (int)VLMSG_NCODES, 100000}) {
        std::string out = capture_stderr([&] { vlerror(nullptr, code, "ignored"); });
        EXPECT_EQ(out, "Vorla: E-2: General error in `vlerror' (unknown message code " +
                           std::to_string(code) + ").\n");
    }
}

/* ---- Fatal rows, each in a child process */

static void record_exit(int number, const char *text)
{
    fprintf(stderr, "callback %d [%s]\n", number, text);
    fflush(stderr);
}

static void fatal_again(int number, const char *text)
{
    fprintf(stderr, "callback %d\n", number);
    vlerror(nullptr, VLE_INTERNAL, "callback", "again");
}

TEST(MessageFatalDeathTest, NotEnoughMemoryCallsCallbackAndExitsWith4)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TRNMsetonexit(record_exit);
            vlerror(nullptr, VLE_NOMEM);
        },
        testing::ExitedWithCode(4),
        "^Vorla: E-4: Not enough memory\\.\ncallback 4 \\[Not enough memory\\]\n"
        "Fatal error\\. Exiting\\.\n$");
}

TEST(MessageFatalDeathTest, InternalErrorExitsWith1WithoutCallback)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TRNMsetonexit(nullptr);
            vlerror(nullptr, VLE_INTERNAL, "vlalloc", "bad block");
        },
        testing::ExitedWithCode(1),
        "^Vorla: E-1: Internal error in `vlalloc' \\(bad block\\)\\.\nFatal error\\. Exiting\\.\n$");
    EXPECT_EXIT(vlerror(nullptr, VLE_INTERNAL_TYPE, "f"), testing::ExitedWithCode(1),
                "^Vorla: E-1: Internal error in `f' \\(wrong type\\)\\.\nFatal error\\. Exiting\\.\n$");
}

static void *fatal_thread(void *)
{
    vlerror(nullptr, VLE_NOMEM);
    return nullptr;
}

TEST(MessageFatalDeathTest, FatalOnAnotherThreadEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TRNMsetonexit(record_exit);
            pthread_t t;
            pthread_create(&t, nullptr, fatal_thread, nullptr);
            pthread_join(t, nullptr);
            fprintf(stderr, "returned\n");
            _exit(0);
        },
        testing::ExitedWithCode(4), "callback 4 \\[Not enough memory\\]\nFatal error\\. Exiting\\.\n$");
}

TEST(MessageFatalDeathTest, FatalInsideTheCallbackDoesNotRecurse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TRNMsetonexit(fatal_again);
            vlerror(nullptr, VLE_NOMEM);
        },
        testing::ExitedWithCode(1),
        "^Vorla: E-4: Not enough memory\\.\ncallback 4\n"
        "Vorla: E-1: Internal error in `callback' \\(again\\)\\.\nFatal error\\. Exiting\\.\n$");
}

/* ---- Translation */

static std::string po_text(const std::string &s)
{
    std::string out = "\"";
    for (char c : s)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
}

TEST(MessageTranslation, TranslatedFormatKeepsPrefixLettersAndPeriod)
{
    char dirname[] = "/tmp/rtmsg-mo-XXXXXX";
    ASSERT_TRUE(mkdtemp(dirname));
    std::string dir = dirname;
    std::string msgs = dir + "/fr/LC_MESSAGES";
    ASSERT_EQ(system(("mkdir -p " + msgs).c_str()), 0);
    std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    po += "msgid " + po_text("Model `%s' does not exist") + "\nmsgstr " +
          po_text("Le modèle `%s' n'existe pas") + "\n\n";
    po += "msgid " + po_text("Unknown BIM reader flag(s) `-%s' ignored") + "\nmsgstr " +
          po_text("Option(s) `-%s' ignorée(s)") + "\n\n";
    po += "msgid " + po_text("Fatal error. Exiting.\n") + "\nmsgstr " +
          po_text("Erreur fatale. Fin.\n") + "\n";
    FILE *f = fopen((dir + "/rt.po").c_str(), "w");
    ASSERT_TRUE(f);
    fputs(po.c_str(), f);
    fclose(f);
    ASSERT_EQ(system(("msgfmt -o " + msgs + "/vorla_rt.mo " + dir + "/rt.po").c_str()), 0);

    ASSERT_EQ(TNLSinit(), 0);
    TNLSsetlang("fr");
    msgdom *dom = TNLSopenmsgdom("vorla_rt", dir.c_str());
    ASSERT_TRUE(dom);
    vlmsg_setdomain(dom);
    std::string out = capture_stderr([] {
        vlerror(nullptr, VLE_NO_MODEL, "prod");
        vlerror(nullptr, VLW_READER_FLAGS, "q");
        vlerror(nullptr, VLE_DIV_ZERO);
    });
    EXPECT_EQ(out, "Vorla: E-70: Le modèle `prod' n'existe pas.\n"
                   "Vorla: W-39: Option(s) `-q' ignorée(s).\n"
                   "Vorla: E-51: Division by zero.\n");
    /* "fast": the child is a fork of this state, it does not run the test again */
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(vlerror(nullptr, VLE_NOMEM), testing::ExitedWithCode(4),
                "^Vorla: E-4: Not enough memory\\.\nErreur fatale\\. Fin\\.\n$");
    vlmsg_setdomain(nullptr);
    TNLSclosemsgdom(dom);
    TNLSfinish();
    (void)!system(("rm -rf " + dir).c_str());
}
