/*
 * String built-ins 90-101 and the text of a real (vlfmtreal). Character
 * counts and cuts are checked on texts of one-, two- and three-byte UTF-8
 * characters; the width conversions against the C library's snprintf;
 * results against the dictionary (equal texts are one stored copy).
 */
#include "bifixture.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <random>

using namespace bitest;

namespace {

// Each test pushes the argument cells itself, runs a built-in through call() or directly, reads
// the result from the top cell and resets ctx->top to ctx->base. Without the reset the cells of
// one case would still lie under those of the next.
class Strings : public BiTest {
  protected:
    /* Run a built-in on the pushed cells; the top cell afterwards. */
    vlcell call(int (*fn)(TRNMcontext *), int want_status = 0)
    {
        // A wrong status is recorded but does not stop the test, so the top cell is read in either
        // case. After a wanted VLST_ERROR the returned cell means nothing and callers ignore it.
        EXPECT_EQ(fn(ctx), want_status);
        vlcell r = *ctx->top;
        return r;
    }
    // Null gets a text of its own because a std::string cannot be built from a null pointer, and
    // so that a null result never compares equal to an empty one.
    std::string text(const char *s) { return s ? s : "<null>"; }
    /* The result is the dictionary's stored copy. */
    void expect_stored(const char *s)
    {
        // This compares addresses, not characters: an equal text in some other buffer fails. Null
        // is let through because it is how the built-ins return an empty result.
        if (s) {
            EXPECT_EQ(s, intern(s));
        }
    }
};

/* Three two-byte characters. */
const char *const kThree2 = "\xc3\xa9\xc3\xa8\xc3\xa0"; /* e-acute e-grave a-grave */

TEST_F(Strings, SubstringCountsCharacters)
{
    // Positions i to j are counted from 1 and both ends are included: 2..3 of the three accents is
    // bytes 2 to 5 counted from 0. A range reaching outside the text is clipped, and an empty one
    // gives null. The pair INT_MIN..INT_MAX is there because j - i + 1 does not fit an int.
    struct {
        const char *s;
        int i, j;
        const char *want;
    } cases[] = {
        {kThree2, 2, 3, "\xc3\xa8\xc3\xa0"},
        {kThree2, 0, 1, "\xc3\xa9"},
        {kThree2, 4, 9, nullptr},
        {kThree2, 3, 2, nullptr},
        {kThree2, -5, 100, kThree2},
        {"abcdef", 2, 4, "bcd"},
        {"abcdef", 6, 6, "f"},
        {"abcdef", 1, INT_MIN, nullptr},
        {"abcdef", INT_MIN, INT_MAX, "abcdef"},
        {"a\xe2\x82\xac" "b", 2, 2, "\xe2\x82\xac"}, /* euro sign */
        {nullptr, 1, 3, nullptr},
    };
    for (auto &c : cases) {
        push_i(c.j);
        push_i(c.i);
        push_s(c.s ? intern(c.s) : nullptr);
        vlcell r = call(scsubstr);
        // The three arguments must have been replaced by one result cell. The depth has to be read
        // before the next line empties the stack.
        EXPECT_EQ(depth(), 1);
        ctx->top = ctx->base;
        EXPECT_EQ(text(r.s), text(c.want)) << c.i << ".." << c.j;
        expect_stored(r.s);
    }
}

TEST_F(Strings, LengthAndWidthFitting)
{
    // The first text is five bytes but three characters. In the last one the two stray
    // continuation bytes count as one character together, which with the x makes 2.
    struct {
        const char *s;
        int n;
    } lens[] = {{"ab\xe2\x82\xac", 3}, {nullptr, 0}, {kThree2, 3}, {"\x80\x80x", 2}};
    for (auto &c : lens) {
        // The literals are pushed without intern(), since the result is a number and no address is
        // compared.
        push_s(c.s);
        EXPECT_EQ(call(scstrlen).i, c.n) << text(c.s);
        ctx->top = ctx->base;
    }
    // The width is a minimum in characters: the two-byte accent at width 3 gets two blanks, four
    // bytes in all. A positive width pads on the left, a negative one on the right, and a text
    // longer than the width is not cut. Width 0 gives null even for a text that is not empty.
    struct {
        const char *s;
        int w;
        const char *want;
    } fits[] = {
        {"\xc3\xa9", 3, "  \xc3\xa9"},
        {"\xc3\xa9", -3, "\xc3\xa9  "},
        {"\xc3\xa9", 1, "\xc3\xa9"},
        {"\xc3\xa9", 0, nullptr},
        {"abc", 5, "  abc"},
        {"abc", -2, "abc"},
        {nullptr, 2, "  "},
        {nullptr, 0, nullptr},
    };
    for (auto &c : fits) {
        push_i(c.w);
        push_s(c.s ? intern(c.s) : nullptr);
        // r is a copy of the cell, so the stack can be emptied before the text is checked.
        vlcell r = call(scstrfmt);
        ctx->top = ctx->base;
        EXPECT_EQ(text(r.s), text(c.want)) << text(c.s) << " " << c.w;
        expect_stored(r.s);
    }
}

TEST_F(Strings, ConcatenationSuffixRemovalAndBooleans)
{
    // The left operand is pushed first and the right one lies on top, hence "ba". The suffix
    // removal below uses the same order.
    push_s(intern("b"));
    push_s(intern("a"));
    EXPECT_EQ(text(call(scstrcat).s), "ba");
    ctx->top = ctx->base;
    push_s(intern("model.txt"));
    push_s(intern(".txt"));
    EXPECT_EQ(text(call(scstrdif).s), "model");
    ctx->top = ctx->base;
    // A text that does not end in the suffix comes back unchanged.
    push_s(intern("model.txt"));
    push_s(intern(".dat"));
    EXPECT_EQ(text(call(scstrdif).s), "model.txt");
    ctx->top = ctx->base;

    // Two spellings count as true, all lower case and all upper case. Mixed case, a trailing
    // blank, "1" and null all give 0.
    struct {
        const char *s;
        int want;
    } bools[] = {{"true", 1}, {"TRUE", 1}, {"True", 0}, {"true ", 0}, {nullptr, 0}, {"1", 0}};
    for (auto &c : bools) {
        push_s(c.s);
        EXPECT_EQ(call(scstr2bool).i, c.want) << text(c.s);
        ctx->top = ctx->base;
    }
    push_i(7);
    EXPECT_EQ(text(call(scbool2str).s), "true");
    ctx->top = ctx->base;
    push_i(0);
    EXPECT_EQ(text(call(scbool2str).s), "false");
    ctx->top = ctx->base;
    // INT_MIN has no positive counterpart in an int, so a conversion that negates the number
    // before taking its digits would overflow here.
    push_i(INT_MIN);
    EXPECT_EQ(text(call(scint2str).s), "-2147483648");
    ctx->top = ctx->base;
}

TEST_F(Strings, RealTextsFollowTheRunFormatOnlyWhereTheySay)
{
    // Both settings belong to the run and are read by scdbl2str. With this tolerance -3e-10 counts
    // as zero and also loses its sign: "0.00", not "-0.00".
    ctx->realfmt = "%.2f";
    ctx->zerotol = 1e-9;
    struct {
        double x;
        const char *want;
    } reals[] = {{0.1, "0.10"}, {-3e-10, "0.00"}, {INFINITY, "inf"}, {-INFINITY, "-inf"},
                 {NAN, "nan"}};
    for (auto &c : reals) {
        push_r(c.x);
        EXPECT_EQ(text(call(scdbl2str).s), c.want);
        ctx->top = ctx->base;
    }
    /* Built-in 99 is the fixed %g whatever the real format. */
    push_i(0);
    // The real goes on top of the width 0. Under the "%.2f" still in force the text would be
    // "0.10".
    push_r(0.1);
    EXPECT_EQ(text(call(scdbl2strw).s), "0.1");
    ctx->top = ctx->base;
    /* A real format producing 512 characters or more fails. */
    ctx->realfmt = "%600.1f";
    // The format pads 1.0 to 600 characters, which is past the limit, so the built-in must return
    // VLST_ERROR and name itself in the message.
    std::string err = capture_stderr([&] {
        push_r(1.0);
        call(scdbl2str, VLST_ERROR);
    });
    ctx->top = ctx->base;
    EXPECT_NE(err.find("General error in `scdbl2str' (String too long in conversion)"),
              std::string::npos)
        << err;
}

TEST_F(Strings, WidthConversionsMatchTheCLibrary)
{
    int widths[] = {0, 1, 5, -5, 20, -20, 600, -600};
    // Room for the widest case, 600 characters and the terminator.
    char want[700];
    for (int w : widths) {
        int ivals[] = {0, 42, -7, INT_MIN};
        for (int v : ivals) {
            push_i(w);
            push_i(v);
            // In C a negative width taken through '*' means left-justified, which is the
            // built-ins' own convention, so w can be passed on as it is.
            snprintf(want, sizeof want, "%*d", w, v);
            EXPECT_EQ(text(call(scint2strw).s), want) << w << " " << v;
            ctx->top = ctx->base;
        }
        double rvals[] = {0.1, -2.5e10, 1e-300, INFINITY};
        for (double x : rvals) {
            push_i(w);
            push_r(x);
            snprintf(want, sizeof want, "%*g", w, x);
            EXPECT_EQ(text(call(scdbl2strw).s), want) << w << " " << x;
            ctx->top = ctx->base;
        }
        int precs[] = {0, 2, -2, 30};
        for (int p : precs) {
            push_i(p);
            push_i(w);
            push_r(3.14159);
            // Here the two differ: C ignores a negative precision and prints six digits, while the
            // built-in uses its magnitude. The sign is therefore removed for the C library, so
            // that -2 asks for two digits on both sides.
            snprintf(want, sizeof want, "%*.*f", w, p < 0 ? -p : p, 3.14159);
            EXPECT_EQ(text(call(strfmtr2).s), want) << w << " " << p;
            EXPECT_EQ(depth(), 1);
            ctx->top = ctx->base;
        }
    }
    /* The edge cases of the fixed-point form. */
    push_i(-2);
    push_i(8);
    push_r(3.14159);
    EXPECT_EQ(text(call(strfmtr2).s), "    3.14");
    ctx->top = ctx->base;
    // The fixed-point form returns an infinity without padding although the width is 20; the %g
    // form above does pad it.
    push_i(5);
    push_i(20);
    push_r(-INFINITY);
    EXPECT_EQ(text(call(strfmtr2).s), "-inf");
    ctx->top = ctx->base;
}

/* The fixed-point text made without the C library is the library's, digit
 * for digit: exact ties (round half to even on the binary value), values
 * just beside a tie, negative zero and negatives that round to zero, the
 * largest scaled values it takes, and random values of every magnitude;
 * what it does not take it leaves (-1). */
TEST_F(Strings, FixedPointTextMatchesTheCLibrary)
{
    char got[128], want[128];
    auto same = [&](int w, int p, double x) {
        // The result is the length without the terminator, or -1 when the value is refused. The
        // refusal is tested first, as got then holds no text to compare.
        int n = vlfixtext(got, sizeof got, w, p, x);
        int m = snprintf(want, sizeof want, "%*.*f", w, p, x);
        if (n < 0)
            return ::testing::AssertionFailure() << "refused " << w << " " << p << " " << x;
        if (n != m || strcmp(got, want) != 0)
            return ::testing::AssertionFailure() << got << " against " << want << " for %" << w
                                                 << "." << p << "f of " << x;
        return ::testing::AssertionSuccess();
    };
    // 0.125 and 0.375 are exact in binary and so are true ties at two digits, giving 0.12 and
    // 0.38. 1.005 and 2.675 are stored slightly below their decimal form and round down, to 1.00
    // and 2.67.
    double special[] = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, -0.001, 1e-9, 0.045,
                        1.005, 2.675, 999999.995, 4503599.6270370495, 123456789.0};
    for (double x : special)
        for (int p = 0; p <= 9; p++)
            for (int w : {0, 12, -12}) {
                // The bound is 2^52, from which a double has no fraction bits left. Scaled values
                // at or above it are not vlfixtext's to convert.
                if (fabs(x) * pow(10.0, p) >= 4503599627370496.0)
                    continue;
                EXPECT_TRUE(same(w, p, x));
                // One representable step away from a tie the rounding must follow the side the
                // value lies on, no longer the even digit.
                EXPECT_TRUE(same(w, p, nextafter(x, INFINITY)));
                EXPECT_TRUE(same(w, p, nextafter(x, -INFINITY)));
            }
    /* every tie k / 2^d below the limit goes to even */
    for (int k = -200; k <= 200; k++)
        for (int d = 1; d <= 6; d++)
            for (int p = 0; p <= 4; p++)
                EXPECT_TRUE(same(0, p, k / (double)(1 << d)));
    // The fixed seed makes a failing value come back on the next run.
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> mant(1.0, 10.0);
    std::uniform_int_distribution<int> expo(-12, 14), prec(0, 9), sign(0, 1);
    for (int i = 0; i < 20000; i++) {
        int p = prec(rng);
        double x = mant(rng) * pow(10.0, expo(rng)) * (sign(rng) ? -1 : 1);
        if (fabs(x) * pow(10.0, p) >= 4503599627370496.0)
            continue;
        // ASSERT stops at the first mismatch instead of reporting up to 20000 of them.
        ASSERT_TRUE(same(7, p, x));
    }
    /* left to the library */
    EXPECT_EQ(vlfixtext(got, sizeof got, 0, 10, 1.0), -1);
    // Scaled by 100 this is 1e17, above the 2^52 bound.
    EXPECT_EQ(vlfixtext(got, sizeof got, 0, 2, 1e15), -1);
    EXPECT_EQ(vlfixtext(got, sizeof got, 0, 2, NAN), -1);
    EXPECT_EQ(vlfixtext(got, sizeof got, 0, 2, -INFINITY), -1);
    EXPECT_EQ(vlfixtext(got, 5, 0, 2, 12.5), -1);  /* "12.50" needs 6 bytes */
    EXPECT_EQ(vlfixtext(got, 6, 0, 2, 12.5), 5);
    EXPECT_STREQ(got, "12.50");
}

TEST_F(Strings, HugeWidthsAndPrecisionsAreRefused)
{
    // With ncells 3 the precision is pushed too; in the two-cell rows prec is not used. INT_MIN is
    // tried because its magnitude does not fit an int.
    struct {
        int (*fn)(TRNMcontext *);
        int ncells;
        int width, prec;
        const char *name;
    } cases[] = {
        {strfmtr2, 3, 8, 600, "strfmtr2"},
        {strfmtr2, 3, 8, INT_MIN, "strfmtr2"},
        {strfmtr2, 3, INT_MIN, 2, "strfmtr2"},
        {scint2strw, 2, INT_MIN, 0, "scint2strw"},
        {scdbl2strw, 2, INT_MAX, 0, "scdbl2strw"},
        {scstrfmt, 2, INT_MIN, 0, "scstrfmt"},
    };
    for (auto &c : cases) {
        std::string err = capture_stderr([&] {
            if (c.ncells == 3)
                push_i(c.prec);
            push_i(c.width);
            // The top cell must have the type the built-in reads: a text, an integer or a real.
            if (c.fn == scstrfmt)
                push_s("x");
            else if (c.fn == scint2strw)
                push_i(1);
            else
                push_r(1e300);
            EXPECT_EQ(c.fn(ctx), VLST_ERROR) << c.name << " " << c.width << " " << c.prec;
        });
        ctx->top = ctx->base;
        EXPECT_NE(err.find(std::string("`") + c.name + "' (String too long in conversion)"),
                  std::string::npos)
            << err;
    }
}

TEST_F(Strings, RealTextForModules)
{
    // Room for seven characters and the terminator.
    char buf[8];
    // A null format is accepted, and the tiny negative value comes out as plain "0" with neither
    // sign nor exponent.
    EXPECT_EQ(vlfmtreal(ctx, buf, sizeof buf, nullptr, -5e-14), 1);
    EXPECT_STREQ(buf, "0");
    EXPECT_EQ(vlfmtreal(ctx, buf, sizeof buf, "%.3f", 2.0), 5);
    EXPECT_STREQ(buf, "2.000");
    // "2.000000000" has 11 characters. The call reports the cut with -1 but still leaves the first
    // seven, terminated, in the buffer.
    EXPECT_EQ(vlfmtreal(ctx, buf, sizeof buf, "%.9f", 2.0), -1) << "cut";
    EXPECT_EQ(strlen(buf), 7u);
    EXPECT_EQ(vlfmtreal(ctx, buf, 5, nullptr, -INFINITY), 4);
    EXPECT_STREQ(buf, "-inf");
    EXPECT_EQ(text(vldictstring(ctx, "abcdef", 3)), "abc");
    // A length of zero gives null, not a stored empty text.
    EXPECT_EQ(vldictstring(ctx, "abc", 0), nullptr);
    EXPECT_EQ(vldictword(ctx, "xyz"), intern("xyz"));
}

} // namespace
