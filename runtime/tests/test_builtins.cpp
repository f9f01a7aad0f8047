/*
 * Inline functions 0-33, the reading and setting of the runtime control
 * parameters (zerotol, realfmt validation, flags, iostatus, recloc, workdir,
 * localedir and the read-only ones), and the built-in table itself.
 */
#include "interpfixture.h"

#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include "trnnls.h"
#include "vlpath.h"

using namespace interptest;

namespace {

class Builtins : public InterpTest {};

// Selects the check for a case: INT compares the integer member of the cell, REAL the real member,
// and ISNAN only asks for a NaN and ignores the expected value.
enum Kind { INT, REAL, ISNAN };

// One call of an inline function: the body pushes the arguments and calls it, leaving a single
// result on the stack. The expected value is a double for integers too, since a double holds each
// 32-bit int exactly.
struct InlineCase {
    Body body;
    Kind kind;
    double want;
    const char *err; /* message expected, null for none */
};

// The lambda captures by value because it is run later, when the parameters of this function no
// longer exist.
Body int1(int x, int fct)
{
    return [=](Asm &a) {
        a.imm(x);
        a.inl(fct);
    };
}
// The first argument is pushed first and lies below the second: int2(7, -3, 13) computes 7 mod -3
// and gives 1.
Body int2(int x, int y, int fct)
{
    return [=](Asm &a) {
        a.imm(x);
        a.imm(y);
        a.inl(fct);
    };
}
Body real1(double x, int fct)
{
    return [=](Asm &a) {
        a.real(x);
        a.inl(fct);
    };
}
// Same order as int2: real2(-8.0, 3.0, 16) raises -8 to the power 3 and gives -512.
Body real2(double x, double y, int fct)
{
    return [=](Asm &a) {
        a.real(x);
        a.real(y);
        a.inl(fct);
    };
}
// A null text is allowed and is pushed as it is; some cases rely on it. The text is captured as a
// pointer, so it must outlive the run.
Body text1(const char *s, int fct)
{
    return [=](Asm &a) {
        a.text(s);
        a.inl(fct);
    };
}
// Always calls function 18, the comparison, which gives -1, 0 or 1 for the first text against the
// second.
Body text2(const char *s, const char *t)
{
    return [=](Asm &a) {
        a.text(s);
        a.text(t);
        a.inl(18);
    };
}

/* Runs each case with mathctrl on, so that math errors give their value. */
void check_cases(const std::vector<InlineCase> &cases)
{
    for (size_t k = 0; k < cases.size(); k++) {
        const InlineCase &c = cases[k];
        // The list of probed cells is shared by all runs, so it is emptied before each one; the
        // size check below counts on that.
        probed().clear();
        // The flag is set inside every body because it does not carry over: a new run starts with
        // it at 0, as FlagParameters checks.
        RunResult r = run_body([&](Asm &a) {
            a.imm(1);
            a.op(VLOP_SETPAR, VLP_MATHCTRL);
            c.body(a);
            probe(a);
        });
        // A failed ASSERT leaves only this function: the remaining cases are skipped, but the
        // calling test goes on after check_cases.
        ASSERT_EQ(r.status, 0) << "case " << k << r.err;
        ASSERT_EQ(probed().size(), 1u) << "case " << k;
        vlcell v = probed()[0];
        if (c.kind == INT)
            EXPECT_EQ(v.i, (int)c.want) << "case " << k;
        else if (c.kind == ISNAN)
            EXPECT_TRUE(isnan(v.r)) << "case " << k << ": " << v.r;
        else
            EXPECT_DOUBLE_EQ(v.r, c.want) << "case " << k;
        // A case without a message requires that the run printed nothing at all, so an unexpected
        // warning fails it even when the value is right.
        if (c.err)
            EXPECT_NE(r.err.find(c.err), std::string::npos) << "case " << k << ": " << r.err;
        else
            EXPECT_EQ(r.err, "") << "case " << k;
    }
}

// Rounding, function 15, takes halves away from zero: 2.5 gives 3 and -2.5 gives -3. The remainder
// takes the sign of the dividend, so -7 mod 3 is -1. A negative base is fine for pow with a whole
// exponent, but -8 to the power 1/3 is an error, as is 0 to the power 0.
TEST_F(Builtins, NumericInlineFunctions)
{
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int constant.
    const int imin = -2147483647 - 1;
    // Errors still leave a value: abs of the smallest integer stays as it is, and an integer mod 0
    // gives 2147483647. For shift, function 27, a negative count goes right and keeps the sign, so
    // count -1 turns -8 into -4. The count wraps at 32: 33 acts as 1 and turns 1 into 2, while
    // count 4 turns 3 into 48.
    check_cases({
        {int1(-5, 0), INT, 5, nullptr},
        {int1(imin, 0), INT, imin, "`abs' (integer overflow)"},
        {real1(-2.5, 1), REAL, 2.5, nullptr},
        {real1(1.2, 2), REAL, 2.0, nullptr},
        {real1(-1.2, 6), REAL, -2.0, nullptr},
        {real1(16.0, 4), REAL, 4.0, nullptr},
        {real1(-1.0, 4), ISNAN, 0, "Math error performing function `sqrt'"},
        {real1(0.0, 5), REAL, 1.0, nullptr},
        {real1(M_E, 8), REAL, 1.0, nullptr},
        {real1(0.0, 8), REAL, -INFINITY, "function `ln'"},
        {real1(-1.0, 8), ISNAN, 0, "function `ln'"},
        {real1(1000.0, 25), REAL, 3.0, nullptr},
        {real1(0.0, 25), REAL, -INFINITY, "function `log'"},
        {int2(3, 7, 9), INT, 7, nullptr},
        {real2(3.5, -7.0, 10), REAL, 3.5, nullptr},
        {int2(3, 7, 11), INT, 3, nullptr},
        {real2(3.5, -7.0, 12), REAL, -7.0, nullptr},
        {int2(7, -3, 13), INT, 1, nullptr},
        {int2(-7, 3, 13), INT, -1, nullptr},
        {int2(imin, -1, 13), INT, 0, nullptr},
        {int2(7, 0, 13), INT, 2147483647, "function `mod'"},
        {real2(7.5, 2.0, 14), REAL, 1.5, nullptr},
        {real2(7.5, 0.0, 14), ISNAN, 0, "function `mod'"},
        {real1(2.5, 15), REAL, 3.0, nullptr},
        {real1(-2.5, 15), REAL, -3.0, nullptr},
        {real1(2.4, 15), REAL, 2.0, nullptr},
        {real1(-0.4, 15), REAL, 0.0, nullptr},
        {real2(-8.0, 3.0, 16), REAL, -512.0, nullptr},
        {real2(2.0, 10.0, 16), REAL, 1024.0, nullptr},
        {real2(0.0, -1.0, 16), ISNAN, 0, "function `pow'"},
        {real2(0.0, 0.0, 16), ISNAN, 0, "function `pow'"},
        {real2(-8.0, 1.0 / 3, 16), ISNAN, 0, "function `pow'"},
        {real1(0.0, 19), REAL, 0.0, nullptr},
        {real1(0.0, 20), REAL, 1.0, nullptr},
        {real1(1.0, 21), REAL, M_PI / 4, nullptr},
        {int1(-5, 22), INT, -1, nullptr},
        {int1(4, 22), INT, 0, nullptr},
        {int1(7, 22), INT, 1, nullptr},
        {int2(12, 10, 23), INT, 8, nullptr},
        {int2(12, 10, 26), INT, 14, nullptr},
        {int2(12, 10, 28), INT, 6, nullptr},
        {int1(0, 29), INT, -1, nullptr},
        /* shift: the count below, the value on top */
        {int2(-1, 1, 27), INT, 0, nullptr},
        {int2(-1, -8, 27), INT, -4, nullptr},
        {int2(33, 1, 27), INT, 2, nullptr},
        {int2(4, 3, 27), INT, 48, nullptr},
        {real1(NAN, 30), INT, 1, nullptr},
        {real1(1.0, 30), INT, 0, nullptr},
        {[](Asm &a) { a.inl(31); }, ISNAN, 0, nullptr},
        {real1(-INFINITY, 32), INT, 1, nullptr},
        {real1(NAN, 32), INT, 0, nullptr},
        {real1(1.0, 33), INT, 1, nullptr},
        {real1(INFINITY, 33), INT, 0, nullptr},
        {real1(NAN, 33), INT, 0, nullptr},
    });
}

TEST_F(Builtins, MathErrorsEndTheRunWithoutMathctrl)
{
    // The same square root of -1 that only gives a message and a NaN in check_cases; with the flag
    // left at 0 it ends the run with status 3.
    RunResult r = run_body(real1(-1.0, 4));
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("Math error performing function `sqrt'"), std::string::npos);
}

TEST_F(Builtins, TextConversions)
{
    // Byte 0xE9 is 233 unsigned but -23 as a signed char, so a signed comparison would put it
    // before "a" instead of after it.
    static const char big[] = "\xe9";
    // Conversion reads the longest number at the start of the text and ignores the rest, so "
    // 42abc" gives 42 and "nanx" a NaN. Text without a number gives 0 and no message. A null text
    // converts to 0 and compares equal to the empty one.
    check_cases({
        {text1("inf", 3), REAL, INFINITY, nullptr},
        {text1("-INF", 3), REAL, -INFINITY, nullptr},
        {text1("Infinity", 3), REAL, INFINITY, nullptr},
        {text1("nanx", 3), ISNAN, 0, nullptr},
        {text1(" 12.5e3", 3), REAL, 12500.0, nullptr},
        {text1("-.5", 3), REAL, -0.5, nullptr},
        {text1("+7", 3), REAL, 7.0, nullptr},
        {text1("abc", 3), REAL, 0.0, nullptr},
        {text1(nullptr, 3), REAL, 0.0, nullptr},
        {text1("  42abc", 7), INT, 42, nullptr},
        {text1("-17", 7), INT, -17, nullptr},
        {text1(nullptr, 7), INT, 0, nullptr},
        {text2("abc", "abd"), INT, -1, nullptr},
        {text2("abd", "abc"), INT, 1, nullptr},
        {text2("abc", "abc"), INT, 0, nullptr},
        {text2(nullptr, ""), INT, 0, nullptr},
        {text2(nullptr, "a"), INT, -1, nullptr},
        {text2(big, "a"), INT, 1, nullptr}, /* bytes compare unsigned */
    });
}

TEST_F(Builtins, RandomNumbersLieInTheUnitInterval)
{
    probed().clear();
    RunResult r = run_body([](Asm &a) {
        for (int k = 0; k < 20; k++) /* more pushes than the fresh stack holds */
            a.inl(24);
        // Each probe takes one value off the stack, so 20 of them record all the numbers, the last
        // one drawn first.
        for (int k = 0; k < 20; k++)
            probe(a);
    });
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(probed().size(), 20u);
    int distinct = 0;
    for (size_t k = 0; k < probed().size(); k++) {
        EXPECT_GE(probed()[k].r, 0.0);
        EXPECT_LT(probed()[k].r, 1.0);
        // Counts neighbours that differ, at most 19 for 20 values; the test on k keeps the first
        // value from being compared with one before it. Requiring more than 15 catches a constant
        // generator.
        distinct += k && probed()[k].r != probed()[k - 1].r;
    }
    EXPECT_GT(distinct, 15);
}

TEST_F(Builtins, RealFormatValidation)
{
    // A valid format has exactly one conversion among e, f and g in either case, while %% may
    // appear freely as text. Leading zeros do not count against the length of a number: "%.00012f"
    // passes as precision 12 and "%123.45f" passes as it stands.
    const char *valid[] = {"%10.4f", "value: %e %%", "%g", "%-8.3e", "%#G", "%+E",
                           "%0007.2f", "%.00012f", "%% %5f %%", "%123.45f"};
    // Refused are a width taken from an argument, other conversions, a missing conversion letter,
    // more than one conversion or none, a repeated flag, a width of four digits, a precision of
    // three and a lone % at the end.
    const char *invalid[] = {"%*g", "%d", "%5.3", "%1234f", "%f %f", "", "plain",
                             "%.123f", "%--5f", "%%", "%5.3fx%"};
    for (const char *f : valid)
        EXPECT_TRUE(vlvalidrealfmt(f)) << f;
    for (const char *f : invalid)
        EXPECT_FALSE(vlvalidrealfmt(f)) << f;
}

/* Set parameter n from the value the body pushes, then read it back. */
vlcell set_and_read(int n, const Body &push)
{
    // Setting and reading happen in one run, since a parameter set in one run is back at its
    // default in the next. VLOP_SETPAR pops the pushed value; inline function 17 then pops the
    // parameter number and pushes the value in force.
    return value_of([&](Asm &a) {
        push(a);
        a.op(VLOP_SETPAR, n);
        a.imm(n);
        a.inl(17);
    });
}

Body pushint(int v)
{
    return [=](Asm &a) { a.imm(v); };
}
Body pushreal(double v)
{
    return [=](Asm &a) { a.real(v); };
}
Body pushtext(const char *s)
{
    return [=](Asm &a) { a.text(s); };
}

TEST_F(Builtins, SettingZerotolAndRealfmt)
{
    // The sign is dropped: -1e-6 is stored as 1e-6.
    EXPECT_EQ(set_and_read(VLP_ZEROTOL, pushreal(-1e-6)).r, 1e-6);
    // A size of 1 or more and a NaN are turned down, and the default 1e-13 stays in force. The
    // value 1.0 below tests the limit itself.
    EXPECT_EQ(set_and_read(VLP_ZEROTOL, pushreal(2.0)).r, 1e-13);
    EXPECT_EQ(set_and_read(VLP_ZEROTOL, pushreal(1.0)).r, 1e-13);
    EXPECT_EQ(set_and_read(VLP_ZEROTOL, pushreal(NAN)).r, 1e-13);
    // Read without setting, which confirms that 1e-13 is the default and that the 1e-6 set earlier
    // did not survive its run.
    EXPECT_EQ(value_of([](Asm &a) { a.imm(VLP_ZEROTOL); a.inl(17); }).r, 1e-13);

    EXPECT_STREQ(set_and_read(VLP_REALFMT, pushtext("%10.4f")).s, "%10.4f");
    // A format that fails vlvalidrealfmt, or a null one, leaves the default "%g" in place.
    EXPECT_STREQ(set_and_read(VLP_REALFMT, pushtext("%d")).s, "%g");
    EXPECT_STREQ(set_and_read(VLP_REALFMT, pushtext(nullptr)).s, "%g");
}

TEST_F(Builtins, FlagParameters)
{
    for (int n : {VLP_IOCTRL, VLP_READCNT, VLP_UTC, VLP_AUTOFINAL, VLP_MATHCTRL}) {
        // A flag is stored as 0 or 1, so the 5 reads back as 1.
        EXPECT_EQ(set_and_read(n, pushint(5)).i, 1) << n;
        EXPECT_EQ(set_and_read(n, pushint(0)).i, 0) << n;
        EXPECT_EQ(value_of([&](Asm &a) { a.imm(n); a.inl(17); }).i, 0) << n;
    }
    /* recloc needs line marks. */
    EXPECT_EQ(set_and_read(VLP_RECLOC, pushint(1)).i, 0);
    // The same setting as just before, but with a line mark ahead of it in the code, and now the
    // flag takes effect.
    vlcell c = value_of([](Asm &a) {
        a.line(1);
        a.imm(1);
        a.op(VLOP_SETPAR, VLP_RECLOC);
        a.imm(VLP_RECLOC);
        a.inl(17);
    });
    EXPECT_EQ(c.i, 1);
}

// Called by the interpreter as a module function. It leaves its values in the context, where the
// parameters iostatus and nbread are read from.
int sets_iostatus(TRNMcontext *ctx, void *)
{
    ctx->iostatus = 7;
    ctx->nbread = 4;
    return 0;
}

TEST_F(Builtins, IostatusIsResetByReading)
{
    // Static so that the lambda below can use it without capturing it.
    static const void *pair;
    pair = fct_pair(sets_iostatus);
    probed().clear();
    RunResult r = run_body([](Asm &a) {
        a.addr_op(VLOP_MODFCT, pair);
        // The first read of iostatus gives 7 and clears it, so the second gives 0. The read of
        // nbread comes last and still finds 4, so the clearing does not spread to it.
        for (int n : {VLP_IOSTATUS, VLP_IOSTATUS, VLP_NBREAD}) {
            a.imm(n);
            a.inl(17);
            probe(a);
        }
    });
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(probed().size(), 3u);
    EXPECT_EQ(probed()[0].i, 7);
    EXPECT_EQ(probed()[1].i, 0);
    EXPECT_EQ(probed()[2].i, 4);
}

TEST_F(Builtins, ReadOnlyParametersAndTexts)
{
    TRNMmodel *m = nullptr;
    probed().clear();
    // The code is assembled and installed by hand instead of through run_body because the checks
    // need the model itself, to compare its name, number and dictionary.
    Asm a;
    a.sub("main", 0, 0);
    for (int n : {VLP_MODELNAME, VLP_MODELNUMBER, VLP_RESTRICT, VLP_TMPDIR, VLP_LANG, VLP_REALFMT}) {
        a.imm(n);
        a.inl(17);
        probe(a);
    }
    a.op(VLOP_RET);
    m = new_model("params");
    install(m, a);
    RunResult r = run(m);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(probed().size(), 6u);
    // Compares pointers: the cell holds the model's own name, not a copy of it.
    EXPECT_EQ(probed()[0].s, m->name);
    EXPECT_EQ(probed()[1].i, m->number);
    EXPECT_EQ(probed()[2].i, vlrestrictions);
    EXPECT_STREQ(probed()[3].s, gettmpdir());
    EXPECT_STREQ(probed()[4].s, TNLSsetlang(nullptr));
    /* texts are interned in the model's dictionary */
    EXPECT_EQ(probed()[4].s, vlfindword(&m->dict, probed()[4].s, VLLEV_LOOKUP)->name);
    EXPECT_STREQ(probed()[5].s, "%g");
    EXPECT_EQ(probed()[5].s, vlfindword(&m->dict, "%g", VLLEV_LOOKUP)->name);

    // The first 17 is the parameter number and the second the inline function that reads it. No
    // parameter has that number, so the run stops with status 1 instead of giving some value.
    RunResult bad = run_body([](Asm &a) {
        a.imm(17);
        a.inl(17);
    });
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("Unknown instruction"), std::string::npos);
}

TEST_F(Builtins, WorkdirAndLocaledir)
{
    char dir[] = "/tmp/vlbuiltinsXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char norm[1024];
    // The parameters hold the normalised form of a path, so the expected text is made with the
    // same function instead of using the name mkdtemp returned.
    ASSERT_EQ(vlpathcheck(nullptr, dir, norm, sizeof norm, VLPATH_READ), 0);
    EXPECT_STREQ(set_and_read(VLP_WORKDIR, pushtext(dir)).s, norm);
    EXPECT_STREQ(set_and_read(VLP_LOCALEDIR, pushtext(dir)).s, norm);
    rmdir(dir);
}

/* A parameter read into a cell writes it whole: a text as its whole
 * pointer, a number as a word with the upper half 0, whatever the cell
 * held before. */
TEST_F(Builtins, ControlParametersFillTheWholeCell)
{
    TRNMmodel *m = new_model("ctrlcell");
    vltmpctx tmp;
    vlinittmpctx(&tmp, m);
    TRNMcontext *ctx = &tmp.ctx;
    ctx->nbread = 5;
    vlcell c;
    // Filling the cell with 0xA5 first makes any byte that the read leaves unwritten show up in
    // the comparison.
    memset(&c, 0xA5, sizeof c);
    ASSERT_EQ(vlreadctrlpar(ctx, VLP_MODELNAME, &c), 0);
    EXPECT_EQ(c.s, m->name);
    memset(&c, 0xA5, sizeof c);
    ASSERT_EQ(vlreadctrlpar(ctx, VLP_NBREAD, &c), 0);
    // Read as a pointer so that the whole cell is compared. Checking only the integer member would
    // also pass with leftover bytes in the upper half.
    EXPECT_EQ(c.p, (void *)(uintptr_t)5);
    memset(&c, 0xA5, sizeof c);
    ASSERT_EQ(vlreadctrlpar(ctx, VLP_REALFMT, &c), 0);
    EXPECT_STREQ(c.s, ctx->realfmt);
    // The temporary context refers to the model, so it is closed before the model is unloaded.
    vldonetmpctx(&tmp);
    TRNMunloadmod(m);
}

TEST_F(Builtins, TheTable)
{
    EXPECT_EQ(vlbuiltins[1], (vlbuiltinfct)scstoprun);
    EXPECT_EQ(vlbuiltins[177], (vlbuiltinfct)scstoprun);
    // Entries past the last built-in are null up to the end of the table, so a number there can be
    // told from one that exists.
    for (int k = 178; k < VL_NBUILTINS; k++)
        EXPECT_EQ(vlbuiltins[k], nullptr) << k;
    for (int k = 0; k <= VL_LASTBUILTIN; k++)
        EXPECT_NE(vlbuiltins[k], nullptr) << k;
    EXPECT_STREQ(vlbuiltinname(0), "vlbindfcts");
    EXPECT_STREQ(vlbuiltinname(114), "scfinit");
    EXPECT_STREQ(vlbuiltinname(176), "scarrisdyn");
    EXPECT_STREQ(vlbuiltinname(177), "scstoprun");
    // A number without a built-in gives an empty name, not a null pointer.
    EXPECT_STREQ(vlbuiltinname(178), "");
}

// Checks what lets code using unknown operations be refused before it runs: built-in 177 is the
// last that exists, so 178 is unsupported, and so is inline function 34, one past the last.
TEST_F(Builtins, VersionCheckOfNewerCode)
{
    EXPECT_FALSE(vlop_unsupported(vlop_word(24, 0, 177), 0)); /* exists */
    EXPECT_TRUE(vlop_unsupported(vlop_word(24, 0, 178), 0));
    EXPECT_TRUE(vlop_unsupported(vlop_word(32, 0, 34), 0));
    // Inline function 17 reads a control parameter, so the second argument matters here: 16 is
    // accepted and 17 is not, in line with the failed read of parameter 17 in
    // ReadOnlyParametersAndTexts.
    EXPECT_FALSE(vlop_unsupported(vlop_word(32, 0, 17), 16));
    EXPECT_TRUE(vlop_unsupported(vlop_word(32, 0, 17), 17));
    // Opcode 176 has the same limit, but takes the number from its own operand: 17 is refused and
    // 16 accepted, with the second argument at 0 both times.
    EXPECT_TRUE(vlop_unsupported(vlop_word(176, 0, 17), 0));
    EXPECT_FALSE(vlop_unsupported(vlop_word(176, 0, 16), 0));
    // The length includes the opcode word itself: operand 5 gives 1 + 5 = 6 here, while opcode 57
    // with the same operand stays at 1. The kind matters as well: a real takes two more words and
    // gives 3, an immediate takes one and gives 2.
    EXPECT_EQ(vlop_length(vlop_word(172, 0, 5)), 6);
    EXPECT_EQ(vlop_length(vlop_word(57, 0x300, 5)), 1);
    EXPECT_EQ(vlop_length(vlop_word(55, VLK_REAL, 0)), 3);
    EXPECT_EQ(vlop_length(vlop_word(53, VLK_IMM, 0)), 2);
}

} // namespace
