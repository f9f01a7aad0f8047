/*
 * Reading values from the current input stream: built-ins 107-112 on
 * inputs held in a memory block. Numbers are compared with what glibc's
 * strtod and strtol read from the same text; what each read consumes is
 * checked through the rest of the input.
 */
#include "bifixture.h"

#include <math.h>
#include <stdlib.h>

using namespace bitest;

namespace {

// The built-ins take their arguments from the stack between ctx->base and ctx->top and leave their
// results there. The helpers check that result and then empty the stack, so a test can call them
// one after another and depth() counts the cells of one call.
class Reading : public BiTest {
  protected:
    /* Built-in 109 for a type word: 1 and the value, or 0. */
    int read(uint32_t typeword, vlcell *value = nullptr)
    {
        push_i((int)typeword);
        EXPECT_EQ(scread(ctx), 0);
        // Success leaves the value with the flag 1 above it, failure just the flag 0, so the
        // number of cells shows which case it was and the flag is checked against it. On failure
        // the caller's value keeps what it held before.
        int ok = depth() == 2;
        if (ok) {
            EXPECT_EQ(ctx->top->i, 1);
            if (value)
                *value = ctx->top[-1];
        } else {
            EXPECT_EQ(depth(), 1);
            EXPECT_EQ(ctx->top->i, 0);
        }
        ctx->top = ctx->base;
        return ok;
    }
    /* Built-in 110 with an expected value: its result. */
    int expect(uint32_t typeword, vlcell want)
    {
        *++ctx->top = want;
        // The type word goes on top of the wanted value. Unlike built-in 109 this one leaves a
        // single cell, whether the input matched or not.
        push_i((int)typeword);
        EXPECT_EQ(screadstring(ctx), 0);
        EXPECT_EQ(depth(), 1);
        int r = ctx->top->i;
        ctx->top = ctx->base;
        return r;
    }
    // A cell does not carry its type, so the type word passed along has to fit the member filled
    // in here: 3 for text, 1 or 4 for word, 2 for real.
    vlcell text(const char *s) { vlcell c{}; c.s = s; return c; }
    vlcell word(int v) { vlcell c{}; c.i = v; return c; }
    vlcell real(double v) { vlcell c{}; c.r = v; return c; }
};

TEST_F(Reading, ValuesOfEachType)
{
    vlcell v;
    input("  42 -7 12.5 7 1e3 0 2 yes TRUE 'a b' word -x");
    EXPECT_TRUE(read(1, &v));
    EXPECT_EQ(v.i, 42);
    EXPECT_TRUE(read(1, &v));
    EXPECT_EQ(v.i, -7);
    // The failed read still takes 12.5 from the input, which is why the next read, for a real,
    // gets the 7.
    EXPECT_FALSE(read(1)) << "a real is no integer";
    EXPECT_TRUE(read(2, &v));
    EXPECT_EQ(v.r, 7.0);
    EXPECT_TRUE(read(2, &v));
    EXPECT_EQ(v.r, strtod("1e3", nullptr));
    EXPECT_TRUE(read(4, &v));
    EXPECT_EQ(v.i, 0);
    EXPECT_TRUE(read(4, &v));
    EXPECT_EQ(v.i, 2) << "an integer stays as it is";
    EXPECT_TRUE(read(4, &v));
    EXPECT_EQ(v.i, 0) << "any other word is false";
    EXPECT_TRUE(read(4, &v));
    EXPECT_EQ(v.i, 1);
    EXPECT_TRUE(read(3, &v));
    EXPECT_STREQ(v.s, "a b");
    // The quotes are dropped and the text is the dictionary's own copy, so the pointers are equal
    // and not just the characters.
    EXPECT_EQ(v.s, intern("a b"));
    EXPECT_TRUE(read(3, &v));
    EXPECT_STREQ(v.s, "word");
    EXPECT_TRUE(read(3, &v));
    EXPECT_STREQ(v.s, "-x");
    EXPECT_FALSE(read(1)) << "end of input";
    // Of the twelve words eleven were read with success; the refused 12.5 and the attempt at the
    // end of the input are not counted.
    EXPECT_EQ(ctx->nbread, 11);
    EXPECT_EQ(scresetnbread(ctx), 0);
    EXPECT_EQ(ctx->nbread, 0);
}

TEST_F(Reading, RealsFromTheInputAsTheCLibraryReadsThem)
{
    // 2147483648 is one more than the largest 32-bit integer, and -12 has neither point nor
    // exponent; both must come out right as reals.
    const char *texts[] = {"3.25", "-0.5", ".75", "6.02e23", "1E-5", "2147483648", "-12"};
    std::string all;
    for (const char *t : texts)
        all += std::string(t) + "\n";
    input(all);
    for (const char *t : texts) {
        vlcell v;
        ASSERT_TRUE(read(2, &v)) << t;
        EXPECT_DOUBLE_EQ(v.r, strtod(t, nullptr)) << t;
    }
}

/* Digits beyond the largest real are no real (a written inf is): the read
 * fails, as for any value that is no number. */
TEST_F(Reading, RealsBeyondTheLargestAreNoNumber)
{
    // 1e999 and -1e400 overflow a double, while 1e308 is still below its limit of about 1.8e308.
    // In 0e999 the digits are zero, so the value is 0 however large the exponent.
    struct {
        const char *text;
        bool reads;
    } cases[] = {{"1e999", false}, {"-1e400", false}, {"inf", true}, {"1e308", true},
                 {"0e999", true}};
    for (auto &c : cases) {
        input(c.text);
        vlcell v;
        EXPECT_EQ(read(2, &v), c.reads) << c.text;
        // For the overflowing texts strtod gives an infinity, which is no value to compare a
        // failed read with.
        if (c.reads) {
            EXPECT_EQ(v.r, strtod(c.text, nullptr)) << c.text;
        }
    }
}

TEST_F(Reading, FailedIntegerReadConsumesTheNumber)
{
    // The number is taken as a whole, with its fraction, so the rest begins at the blank and not
    // at ".5".
    input("12.5 x");
    EXPECT_FALSE(read(1));
    EXPECT_EQ(rest_of_input(), " x");
}

TEST_F(Reading, LineFlagStopsAtTheLineEnd)
{
    vlcell v;
    input("  \n 5\n6");
    // The first line holds just blanks: with the flag 0x1000 the read stops at its line end and
    // fails, and the line end stays for the next read to cross.
    EXPECT_FALSE(read(1 | 0x1000));
    EXPECT_TRUE(read(1, &v)) << "without the flag the read goes on to the next line";
    EXPECT_EQ(v.i, 5);
    EXPECT_TRUE(read(1 | 0x1000, &v) == 0);
    EXPECT_EQ(rest_of_input(), "\n6") << "the line end is not consumed";
}

TEST_F(Reading, WrongTypeCodeOnlyWhenACharacterIsThere)
{
    input("x");
    std::string err = capture_stderr([&] {
        // The type word is pushed by hand because read() expects scread to return 0.
        push_i(9);
        EXPECT_EQ(scread(ctx), VLST_ERROR);
    });
    ctx->top = ctx->base;
    EXPECT_NE(err.find("General error in `read' (wrong type)"), std::string::npos) << err;
    // This empties the input. With no character left, the same wrong type code gives a plain 0 and
    // no message.
    rest_of_input();
    err = capture_stderr([&] { EXPECT_FALSE(read(9)); });
    EXPECT_EQ(err, "");
}

TEST_F(Reading, ExpectedTexts)
{
    input("  Total: 5\nTot 5\nTotal:");
    EXPECT_EQ(expect(3, text("Total:")), 1);
    EXPECT_EQ(ctx->nbread, 1);
    vlcell v;
    EXPECT_TRUE(read(1, &v));
    EXPECT_EQ(v.i, 5);
    // The blanks in the text and the line end in the input are both passed over, then T, o and t
    // agree and the blank after Tot differs from the a of Total.
    EXPECT_EQ(expect(3, text(" \t\nTotal:")), 0) << "leading blanks of the text are skipped";
    EXPECT_EQ(ctx->nbread, 2) << "no count for a failed match";
    EXPECT_EQ(next_line(), " 5\n") << "Tot was consumed, the blank is not";
    EXPECT_EQ(expect(3, text("Total:")), 1) << "the input may end after the text";
    EXPECT_EQ(expect(3, text("   ")), 1) << "an all-blank text matches at once";
}

TEST_F(Reading, ExpectedValues)
{
    input("5 6 2.5 2.5000000000001 3 true");
    // A value that differs is consumed too: 6 is lost to the second call, 3 to the comparison with
    // NaN, which equals nothing. Four of the six match, hence the count of 4 below.
    EXPECT_EQ(expect(1, word(5)), 1);
    EXPECT_EQ(expect(1, word(5)), 0);
    EXPECT_EQ(expect(2, real(2.5)), 1);
    EXPECT_EQ(expect(2, real(2.5)), 1) << "within zerotol";
    EXPECT_EQ(expect(2, real(NAN)), 0);
    EXPECT_EQ(expect(4, word(1)), 1);
    EXPECT_EQ(ctx->nbread, 4);
    std::string err = capture_stderr([&] {
        // A null text is an error and not a failed match, so the call is made directly; expect()
        // would demand a return of 0.
        push_s(nullptr);
        push_i(3);
        EXPECT_EQ(screadstring(ctx), VLST_ERROR);
    });
    ctx->top = ctx->base;
    EXPECT_NE(err.find("Null reference (readstring)"), std::string::npos) << err;
}

TEST_F(Reading, SkippingLinesAndComments)
{
    input("abc\r\ndef\n");
    // The carriage return and the line feed go together with the rest of the line.
    EXPECT_EQ(scskipeol(ctx), 0);
    EXPECT_EQ(rest_of_input(), "def\n");
    EXPECT_EQ(scskipeol(ctx), 0) << "at the end: nothing";

    input("! a\n# b\n  c\n");
    // The text is a set of characters, one of which may start a line to be skipped. The blanks
    // before the c are consumed although its line is kept.
    push_s("!#");
    EXPECT_EQ(scfskipline(ctx), 0);
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(rest_of_input(), "c\n");

    input("  x\n");
    // With a null text no line is skipped, but the leading blanks still go.
    push_s(nullptr);
    EXPECT_EQ(scfskipline(ctx), 0);
    EXPECT_EQ(rest_of_input(), "x\n");

    input("!1\n\n!2\n  \n3");
    push_s("!\n");
    EXPECT_EQ(scfskipline(ctx), 0);
    EXPECT_EQ(rest_of_input(), "3") << "a line end in the text skips empty lines";
}

TEST_F(Reading, EndOfInput)
{
    input("7");
    push_i(0);
    ctx->top = ctx->base;
    EXPECT_EQ(sciseof(ctx), 0);
    EXPECT_EQ(ctx->top->i, 0);
    ctx->top = ctx->base;
    EXPECT_TRUE(read(1));
    EXPECT_EQ(sciseof(ctx), 0);
    EXPECT_EQ(ctx->top->i, 1);
    // With the stack full there is no cell for a result. The read is refused as well, although at
    // the end of the input its lone flag would fit in place of the type word.
    ctx->top = ctx->limit;
    EXPECT_EQ(sciseof(ctx), VLST_NOROOM);
    EXPECT_EQ(scread(ctx), VLST_NOROOM);
    ctx->top = ctx->base;
}

TEST_F(Reading, PendingInputErrorMakesReadsFail)
{
    input("5\n! c\n6");
    // While an error is pending the reads report 0 and the skips return 0 without doing anything.
    // The status is cleared again before the input is compared.
    ctx->iostatus = 1;
    EXPECT_FALSE(read(1));
    EXPECT_EQ(expect(1, word(5)), 0);
    EXPECT_EQ(scskipeol(ctx), 0);
    push_s("!");
    EXPECT_EQ(scfskipline(ctx), 0);
    ctx->iostatus = 0;
    EXPECT_EQ(rest_of_input(), "5\n! c\n6") << "nothing was consumed";
}

TEST_F(Reading, CountsOfInitialisationsBlocks)
{
    // The count for a label is kept in the dictionary under "!#" and the label. Level 1 makes the
    // entry, whereas VLLEV_LOOKUP at the end of the test just searches.
    htentry *e = vlfindword(&m->dict, "!#cost", 1);
    e->type = 1;
    e->value = 12;
    e = vlfindword(&m->dict, "!#other", 1);
    e->type = 3; /* not a count */
    e->value = 5;
    struct {
        const char *label;
        int want;
    } cases[] = {{"cost", 12}, {"other", 0}, {"unread", 0}, {nullptr, 0}, {"", 0}};
    // Only an entry of type 1 gives its value, so "other" yields 0 in spite of its 5, as do an
    // unknown, a null and an empty label.
    for (auto &c : cases) {
        push_s(c.label);
        EXPECT_EQ(scgetreadcnt(ctx), 0);
        EXPECT_EQ(depth(), 1);
        EXPECT_EQ(ctx->top->i, c.want) << (c.label ? c.label : "null");
        ctx->top = ctx->base;
    }
    EXPECT_EQ(vlfindword(&m->dict, "!#unread", VLLEV_LOOKUP), nullptr) << "looked up, not made";
}

} // namespace
