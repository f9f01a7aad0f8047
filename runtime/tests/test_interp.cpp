/*
 * The interpreter: arithmetic and comparisons (tolerant reals, division by
 * zero, integer overflow), data movement on the stack, locals, globals and
 * fields, jumps and calls with frames, stack growth, statuses and their
 * messages, stop requests from other threads, exit codes, and the report of
 * where a run stopped with its call stack.
 */
#include "interpfixture.h"

#include <math.h>
#include <string.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "vlintrospect.h"
#include "vlobjhdr.h"

using namespace interptest;

namespace {

class Interp : public InterpTest {};

Body ints(int x, int y, int opcode)
{
    return [=](Asm &a) {
        a.imm(x);
        a.imm(y);
        a.op(opcode);
    };
}

Body reals(double x, double y, int opcode)
{
    return [=](Asm &a) {
        a.real(x);
        a.real(y);
        a.op(opcode);
    };
}

TEST_F(Interp, IntegerArithmeticTruncates)
{
    const int imin = -2147483647 - 1;
    struct {
        Body body;
        int want;
    } cases[] = {
        {ints(7, 5, VLOP_ADDI), 12},
        {ints(7, 5, VLOP_SUBI), 2},
        {ints(-7, 5, VLOP_MULI), -35},
        {ints(7, 2, VLOP_DIVI), 3},
        {ints(-7, 2, VLOP_DIVI), -3},
        {ints(imin, 1, VLOP_DIVI), imin},
        {ints(2147483647, -1, VLOP_DIVI), -2147483647},
        {ints(imin, 2147483647, VLOP_ADDI), -1},
        {ints(imin + 1, 1, VLOP_SUBI), imin},
        {ints(-46341, 46340, VLOP_MULI), -2147441940},
        {[](Asm &a) { a.imm(41); a.op(VLOP_INC); }, 42},
        {[](Asm &a) { a.imm(41); a.op(VLOP_DEC); }, 40},
        {[](Asm &a) { a.imm(1); a.op(VLOP_NOT); }, 0},
        {[](Asm &a) { a.real(-2.7); a.op(VLOP_D2I); }, -2},
        {[](Asm &a) { a.real(2.9999); a.op(VLOP_D2I); }, 2},
        {[](Asm &a) { a.real(NAN); a.op(VLOP_D2I); }, imin},
        {[](Asm &a) { a.real(1e12); a.op(VLOP_D2I); }, imin},
        {ints(3, 5, VLOP_LTI), 1},
        {ints(5, 5, VLOP_LEI), 1},
        {ints(4, 5, VLOP_GEI), 0},
        {ints(6, 5, VLOP_GTI), 1},
        {ints(5, 5, VLOP_EQI), 1},
        {ints(5, 5, VLOP_NEI), 0},
    };
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; k++)
        EXPECT_EQ(value_of(cases[k].body).i, cases[k].want) << "case " << k;
}

/* A result outside the 32-bit range is a mathematical error: status 3
 * and a message, or, with mathctrl, the run goes on. */
TEST_F(Interp, IntegerOverflowIsAMathError)
{
    const int imin = -2147483647 - 1;
    struct {
        Body body;
        const char *op;
    } cases[] = {
        {ints(2147483647, 1, VLOP_ADDI), "`+'"},
        {ints(imin, -1, VLOP_ADDI), "`+'"},
        {ints(imin, 1, VLOP_SUBI), "`-'"},
        {ints(0, imin, VLOP_SUBI), "`-'"},
        {ints(65536, 65536, VLOP_MULI), "`*'"},
        {ints(imin, -1, VLOP_MULI), "`*'"},
        {ints(imin, -1, VLOP_DIVI), "`div'"},
        {[](Asm &a) { a.imm(imin); a.op(VLOP_NEGI); }, "`-'"},
        {[](Asm &a) { a.imm(2147483647); a.op(VLOP_INC); }, "`+'"},
        {[](Asm &a) { a.imm(imin); a.op(VLOP_DEC); }, "`-'"},
    };
    for (auto &c : cases) {
        probed().clear();
        RunResult r = run_body([&](Asm &a) {
            c.body(a);
            probe(a);
        });
        EXPECT_EQ(r.status, 3) << c.op;
        EXPECT_NE(r.err.find(std::string(c.op) + " (integer overflow)"), std::string::npos)
            << r.err;
        EXPECT_TRUE(probed().empty());
        r = run_body([&](Asm &a) {
            a.imm(1);
            a.op(VLOP_SETPAR, VLP_MATHCTRL);
            c.body(a);
            probe(a);
        });
        EXPECT_EQ(r.status, 0) << c.op;
        EXPECT_EQ(probed().size(), 1u) << c.op;
    }
}

/* A local with a constant and an integer operation (and a conditional jump
 * after a comparison), a local then ++ or --, run as one step: the same
 * values, statuses and messages as the same instructions kept apart by
 * no-operations, which the interpreter runs one by one. */
TEST_F(Interp, LocalWithConstantGivesWhatTheSeparateInstructionsGive)
{
    const int imin = -2147483647 - 1, imax = 2147483647;
    struct Op {
        int opcode, param, constant; /* constant 0: no PUSHI (INC, DEC) */
    } ops[] = {
        {VLOP_LTI, 0, 1}, {VLOP_LEI, 0, 1}, {VLOP_GEI, 0, 1}, {VLOP_GTI, 0, 1},
        {VLOP_EQI, 0, 1}, {VLOP_NEI, 0, 1}, {VLOP_ADDI, 0, 1}, {VLOP_SUBI, 0, 1},
        {VLOP_MULI, 0, 1}, {VLOP_INLINE, 13, 1}, {VLOP_INC, 0, 0}, {VLOP_DEC, 0, 0},
    };
    const int values[] = {5, -7, 0, imax, imin};
    const int constants[] = {3, 0, -1, imax, imin};
    /* tail 0: the value probed; 1/2: JZ/JNZ, then which way it went */
    auto body = [](const Op &o, int x, int c, int tail, bool apart) {
        return [=](Asm &a) {
            a.imm(x);
            a.op(VLOP_POPLI, 1);
            a.op(VLOP_PUSHLI, 1);
            if (apart)
                a.op(VLOP_NOP);
            if (o.constant) {
                a.imm(c);
                if (apart)
                    a.op(VLOP_NOP);
            }
            a.op(o.opcode, o.param);
            if (tail == 0) {
                probe(a);
                return;
            }
            if (apart)
                a.op(VLOP_NOP);
            a.jump(tail == 1 ? VLOP_JZ : VLOP_JNZ, "taken");
            a.imm(10);
            a.jump(VLOP_JMP, "out");
            a.label("taken");
            a.imm(20);
            a.label("out");
            probe(a);
        };
    };
    for (const Op &o : ops)
        for (int x : values)
            for (int c : constants)
                for (int tail = 0; tail < (o.opcode >= VLOP_LTI ? 3 : 1); tail++) {
                    probed().clear();
                    RunResult want = run_body(body(o, x, c, tail, true));
                    std::vector<vlcell> wantcells = probed();
                    probed().clear();
                    RunResult got = run_body(body(o, x, c, tail, false));
                    std::string what = "op " + std::to_string(o.opcode) + " x " +
                                       std::to_string(x) + " c " + std::to_string(c) +
                                       " tail " + std::to_string(tail);
                    EXPECT_EQ(got.status, want.status) << what;
                    EXPECT_EQ(got.err, want.err) << what;
                    ASSERT_EQ(probed().size(), wantcells.size()) << what;
                    if (!wantcells.empty()) {
                        EXPECT_EQ(probed()[0].i, wantcells[0].i) << what;
                    }
                    if (!o.constant)
                        break;
                }
}

/* A value, then a local as the right operand of integer +, - or *, run
 * as one step: the same values, statuses and messages as the same
 * instructions kept apart by a no-operation; with nothing under the local,
 * the same underflow. */
TEST_F(Interp, LocalAsRightOperandGivesWhatTheSeparateInstructionsGive)
{
    const int imin = -2147483647 - 1, imax = 2147483647;
    const int opcodes[] = {VLOP_ADDI, VLOP_SUBI, VLOP_MULI};
    const int values[] = {5, -7, 0, 1, -1, 65536, imax, imin};
    /* form 0: x on the stack, then the local; 1: the local alone; 2: x in
     * another local (two locals, `x - y'); 3: the same stored to a local
     * (`z := x - y'); 4: one local twice, stored to itself (`y := y * y') */
    auto body = [](int opcode, int x, int y, int form, bool apart) {
        return [=](Asm &a) {
            a.imm(y);
            a.op(VLOP_POPLI, 1);
            a.imm(x);
            a.op(VLOP_POPLI, 2);
            if (form == 0)
                a.imm(x);
            if (form == 2 || form == 3)
                a.op(VLOP_PUSHLI, 2);
            if (form == 4)
                a.op(VLOP_PUSHLI, 1);
            a.op(VLOP_PUSHLI, 1);
            if (apart)
                a.op(VLOP_NOP);
            a.op(opcode);
            if (form == 3 || form == 4) {
                a.op(VLOP_POPLI, form == 3 ? 3 : 1);
                a.op(VLOP_PUSHLI, form == 3 ? 3 : 1);
            }
            probe(a);
        };
    };
    for (int opcode : opcodes)
        for (int x : values)
            for (int y : values)
                for (int form = 0; form < 5; form++) {
                    probed().clear();
                    RunResult want = run_body(body(opcode, x, y, form, true));
                    std::vector<vlcell> wantcells = probed();
                    probed().clear();
                    RunResult got = run_body(body(opcode, x, y, form, false));
                    std::string what = "op " + std::to_string(opcode) + " x " +
                                       std::to_string(x) + " y " + std::to_string(y) +
                                       " form " + std::to_string(form);
                    EXPECT_EQ(got.status, want.status) << what;
                    EXPECT_EQ(got.err, want.err) << what;
                    ASSERT_EQ(probed().size(), wantcells.size()) << what;
                    if (!wantcells.empty()) {
                        EXPECT_EQ(memcmp(probed()[0].bytes, wantcells[0].bytes, 8), 0) << what;
                    }
                }
}

/* A real, then a real constant and +, -, * or /, run as one step: the same
 * bits, statuses and messages as the same instructions kept apart (a
 * divisor 0 included); with nothing under the constant, the same
 * underflow. */
TEST_F(Interp, RealConstantAsRightOperandGivesWhatTheSeparateInstructionsGive)
{
    const int opcodes[] = {VLOP_ADDD, VLOP_SUBD, VLOP_MULD, VLOP_DIVD};
    const double values[] = {1.5, -0.25, 0.0, -0.0, 3.0, 1e308, -1e-310, INFINITY, NAN};
    auto body = [](int opcode, double x, double c, bool left, bool apart) {
        return [=](Asm &a) {
            if (left)
                a.real(x);
            a.real(c);
            if (apart)
                a.op(VLOP_NOP);
            a.op(opcode);
            probe(a);
        };
    };
    for (int opcode : opcodes)
        for (double x : values)
            for (double c : values)
                for (bool left : {true, false}) {
                    probed().clear();
                    RunResult want = run_body(body(opcode, x, c, left, true));
                    std::vector<vlcell> wantcells = probed();
                    probed().clear();
                    RunResult got = run_body(body(opcode, x, c, left, false));
                    std::string what = "op " + std::to_string(opcode) + " x " +
                                       std::to_string(x) + " c " + std::to_string(c) +
                                       (left ? "" : " alone");
                    EXPECT_EQ(got.status, want.status) << what;
                    EXPECT_EQ(got.err, want.err) << what;
                    ASSERT_EQ(probed().size(), wantcells.size()) << what;
                    if (!wantcells.empty()) {
                        EXPECT_EQ(memcmp(probed()[0].bytes, wantcells[0].bytes, 8), 0) << what;
                    }
                }
}

/* Runs of real pushes, operations and stores (`x := x * c + 0.001',
 * `y := y + x / c', locals, an integer local as a real, a push no
 * operation takes), run as one step: the same values, globals, statuses
 * and messages as the same instructions kept apart by no-operations, with
 * and without mathctrl; a divisor 0 on either side, a missing left
 * operand, and a run longer than the stack's fresh block. */
TEST_F(Interp, RunsOfRealOperationsGiveWhatTheSeparateInstructionsGive)
{
    double &gx = *(double *)vlallocmem(&vlintdefs, 8, 1);
    double &gy = *(double *)vlallocmem(&vlintdefs, 8, 1);
    using Steps = std::vector<Body>;
    auto pushgd = [](double *g) { return Body([=](Asm &a) { a.addr_op(VLOP_PUSHGD, g); }); };
    auto popgd = [](double *g) { return Body([=](Asm &a) { a.addr_op(VLOP_POPGD, g); }); };
    auto real = [](double d) { return Body([=](Asm &a) { a.real(d); }); };
    auto op = [](int opcode, int param = 0) { return Body([=](Asm &a) { a.op(opcode, param); }); };
    auto programs = [&](double x, double c) {
        std::vector<Steps> all = {
            {pushgd(&gx), real(c), op(VLOP_MULD), real(0.001), op(VLOP_ADDD), popgd(&gx),
             pushgd(&gx)},
            {pushgd(&gy), pushgd(&gx), real(c), op(VLOP_DIVD), op(VLOP_ADDD), popgd(&gy),
             pushgd(&gy)},
            {op(VLOP_PUSHLD, 1), op(VLOP_PUSHLD, 2), op(VLOP_DIVD), op(VLOP_PUSHLI, 3),
             op(VLOP_I2D), op(VLOP_SUBD), op(VLOP_POPLD, 1), op(VLOP_PUSHLD, 1)},
            {real(c), pushgd(&gx), op(VLOP_SUBD), op(VLOP_PUSHLD, 2), op(VLOP_MULD)},
            {real(x), real(c), real(x), op(VLOP_DIVD), op(VLOP_DIVD)},
            {real(x), op(VLOP_PUSHLI, 3), op(VLOP_POP)},
            {real(x), op(VLOP_ADDD)},
            /* from a global: three constants, a local's store, no left operand */
            {pushgd(&gx), real(c), op(VLOP_DIVD), real(x), op(VLOP_SUBD), real(c), op(VLOP_MULD),
             op(VLOP_POPLD, 1), op(VLOP_PUSHLD, 1)},
            {pushgd(&gx), real(c), op(VLOP_MULD), op(VLOP_PUSHLI, 3), op(VLOP_I2D),
             op(VLOP_ADDD), popgd(&gy), pushgd(&gy)},
            {pushgd(&gx), op(VLOP_DIVD)},
            {real(c), pushgd(&gx), op(VLOP_DIVD), popgd(&gy), pushgd(&gy)},
            /* two globals in a row: the first under the second */
            {pushgd(&gx), pushgd(&gy), op(VLOP_SUBD), popgd(&gx), pushgd(&gx)},
            {pushgd(&gx), pushgd(&gy), popgd(&gx), pushgd(&gx), op(VLOP_DIVD)},
            {pushgd(&gy), pushgd(&gy), real(c), op(VLOP_SUBD), op(VLOP_DIVD), popgd(&gy),
             pushgd(&gy)},
            {pushgd(&gx), pushgd(&gy), real(c), op(VLOP_MULD), op(VLOP_PUSHLI, 3), op(VLOP_I2D),
             op(VLOP_ADDD), op(VLOP_POPLD, 1), op(VLOP_PUSHLD, 1)},
        };
        Steps longer;
        for (int k = 0; k < 40; k++)
            longer.push_back(real(x + k));
        for (int k = 0; k < 39; k++)
            longer.push_back(op(k % 2 ? VLOP_SUBD : VLOP_MULD));
        all.push_back(longer);
        return all;
    };
    auto body = [&](const Steps &steps, double x, double c, int mathctrl, bool apart) {
        return [=, &gx, &gy](Asm &a) {
            gx = x;
            gy = 2 * x;
            a.imm(mathctrl);
            a.op(VLOP_SETPAR, VLP_MATHCTRL);
            a.real(x);
            a.op(VLOP_POPLD, 1);
            a.real(c);
            a.op(VLOP_POPLD, 2);
            a.imm(7);
            a.op(VLOP_POPLI, 3);
            for (const Body &step : steps) {
                step(a);
                if (apart)
                    a.op(VLOP_NOP);
            }
            probe(a);
        };
    };
    const double values[] = {1.5, 0.0, -0.0, 3.0, NAN, 1e308};
    for (double x : values)
        for (double c : values)
            for (int mathctrl = 0; mathctrl < 2; mathctrl++) {
                std::vector<Steps> all = programs(x, c);
                for (size_t k = 0; k < all.size(); k++) {
                    probed().clear();
                    RunResult want = run_body(body(all[k], x, c, mathctrl, true));
                    std::vector<vlcell> wantcells = probed();
                    double wantx = gx, wanty = gy;
                    probed().clear();
                    RunResult got = run_body(body(all[k], x, c, mathctrl, false));
                    std::string what = "program " + std::to_string(k) + " x " +
                                       std::to_string(x) + " c " + std::to_string(c) +
                                       " mathctrl " + std::to_string(mathctrl);
                    EXPECT_EQ(got.status, want.status) << what;
                    EXPECT_EQ(got.err, want.err) << what;
                    EXPECT_EQ(memcmp(&gx, &wantx, 8), 0) << what;
                    EXPECT_EQ(memcmp(&gy, &wanty, 8), 0) << what;
                    ASSERT_EQ(probed().size(), wantcells.size()) << what;
                    if (!wantcells.empty()) {
                        EXPECT_EQ(memcmp(probed()[0].bytes, wantcells[0].bytes, 8), 0) << what;
                    }
                }
            }
}

/* A global integer and what follows it run as one step with the value
 * held (`s := (s + i) mod c', `n += 1', `while (n < c)', `k := s - i'):
 * the same values, globals, locals, statuses and messages as the same
 * instructions kept apart by no-operations, with and without mathctrl,
 * over the edges of the 32-bit range (overflow of +, -, * and of the
 * increment, divisors 0 and -1, INT_MIN div -1). */
TEST_F(Interp, GlobalIntegerRunsGiveWhatTheSeparateInstructionsGive)
{
    const int imin = -2147483647 - 1, imax = 2147483647;
    int32_t &g = *(int32_t *)vlallocmem(&vlintdefs, 4, 1);
    using Steps = std::vector<Body>;
    auto op = [](int opcode, int param = 0) { return Body([=](Asm &a) { a.op(opcode, param); }); };
    auto imm = [](int v) { return Body([=](Asm &a) { a.imm(v); }); };
    auto pushg = Body([&g](Asm &a) { a.addr_op(VLOP_PUSHGI, &g); });
    auto popg = Body([&g](Asm &a) { a.addr_op(VLOP_POPGI, &g); });
    const int ops[] = {VLOP_ADDI, VLOP_SUBI, VLOP_MULI, VLOP_DIVI, VLOP_LTI, VLOP_NEI};
    auto programs = [&](int c) {
        std::vector<Steps> all;
        for (int o1 : ops) {
            all.push_back({pushg, op(VLOP_PUSHLI, 1), op(o1), imm(c), op(VLOP_INLINE, 13), popg,
                           pushg});
            all.push_back({pushg, op(VLOP_PUSHLI, 1), op(o1), op(VLOP_POPLI, 2),
                           op(VLOP_PUSHLI, 2)});
            all.push_back({pushg, imm(c), op(o1)});
            all.push_back({pushg, op(VLOP_PUSHLI, 1), op(VLOP_ADDI), imm(c), op(o1), popg, pushg});
        }
        for (int step : {VLOP_INC, VLOP_DEC}) {
            all.push_back({pushg, op(step), popg, pushg});
            all.push_back({pushg, op(step), imm(c), op(VLOP_MULI)});
        }
        /* a comparison with a constant and a conditional jump */
        for (int cmp : {VLOP_LTI, VLOP_EQI})
            for (int jump : {VLOP_JZ, VLOP_JNZ})
                all.push_back({pushg, imm(c), op(cmp), Body([=](Asm &a) {
                                   a.jump(jump, "taken");
                                   a.imm(10);
                                   a.jump(VLOP_JMP, "out");
                                   a.label("taken");
                                   a.imm(20);
                                   a.label("out");
                               })});
        /* nothing the global's value takes: a real, a call's argument */
        all.push_back({pushg, op(VLOP_I2D)});
        all.push_back({pushg, op(VLOP_PUSHLI, 1), op(VLOP_POP)});
        return all;
    };
    auto body = [&](const Steps &steps, int x, int l, int mathctrl, bool apart) {
        return [=, &g](Asm &a) {
            g = x;
            a.imm(mathctrl);
            a.op(VLOP_SETPAR, VLP_MATHCTRL);
            a.imm(l);
            a.op(VLOP_POPLI, 1);
            for (const Body &step : steps) {
                step(a);
                if (apart)
                    a.op(VLOP_NOP);
            }
            probe(a);
        };
    };
    for (int x : {5, imax, imin})
        for (int l : {2, imin})
            for (int c : {3, 0, -1})
                for (int mathctrl = 0; mathctrl < 2; mathctrl++) {
                    std::vector<Steps> all = programs(c);
                    for (size_t k = 0; k < all.size(); k++) {
                        probed().clear();
                        RunResult want = run_body(body(all[k], x, l, mathctrl, true));
                        std::vector<vlcell> wantcells = probed();
                        int32_t wantg = g;
                        probed().clear();
                        RunResult got = run_body(body(all[k], x, l, mathctrl, false));
                        std::string what = "program " + std::to_string(k) + " x " +
                                           std::to_string(x) + " l " + std::to_string(l) +
                                           " c " + std::to_string(c) + " mathctrl " +
                                           std::to_string(mathctrl);
                        EXPECT_EQ(got.status, want.status) << what;
                        EXPECT_EQ(got.err, want.err) << what;
                        EXPECT_EQ(g, wantg) << what;
                        ASSERT_EQ(probed().size(), wantcells.size()) << what;
                        if (!wantcells.empty()) {
                            EXPECT_EQ(memcmp(probed()[0].bytes, wantcells[0].bytes, 8), 0) << what;
                        }
                    }
                }
}

/* Loops whose test or step reads the global integer that the statement
 * before the jump stored: `while (n < c) do ... n += 1 end-do', a range
 * loop of `s := (s + i) mod c', the test reading another global than the
 * one stored, a body storing the global through a plain store before the
 * held one. Random programs over the edges of the 32-bit range (overflow
 * of every operation and of the loop's step, divisors 0 and -1, a bound
 * at the largest integer), with and without mathctrl: the same statuses,
 * messages, globals and values as the same instructions kept apart by
 * no-operations, which the interpreter runs one by one. */
TEST_F(Interp, HeldGlobalLoopsGiveWhatTheSeparateInstructionsGive)
{
    const int imin = -2147483647 - 1, imax = 2147483647;
    int32_t *g = (int32_t *)vlallocmem(&vlintdefs, 8, 1); /* g[0], g[1]: two globals */
    const int edges[] = {0, 1, -1, 2, 3, 7, -5, 1000003, imax, imin, imax - 2, imin + 1, 65536};
    const int ops[] = {VLOP_ADDI, VLOP_SUBI, VLOP_MULI, VLOP_DIVI, VLOP_INLINE, VLOP_LTI, VLOP_NEI};
    const int cmps[] = {VLOP_LTI, VLOP_LEI, VLOP_GEI, VLOP_GTI, VLOP_EQI, VLOP_NEI};
    std::mt19937 rnd(20261231);
    auto pick = [&](auto &table) { return table[rnd() % (sizeof table / sizeof table[0])]; };
    auto value = [&]() { return rnd() % 2 ? pick(edges) : (int)(rnd() % 41) - 20; };
    auto opword = [](Asm &a, int o) {
        if (o == VLOP_INLINE)
            a.inl(13);
        else
            a.op(o);
    };
    struct Program {
        int shape, read, op1, op2, c2, cmp, bound, x0, x1, l1, mathctrl;
        int op3, third; /* range loops: a third operation, 0 none, 1 ++, 2 --, 3 with local 1 */
    };
    /* shape 0: while (g[read] cmp bound) { g[1] := g[1] op1 l1; g[0] := g[0] op2 c2 or += 1 }
     * shape 1: forall(i in l1..bound) g[0] := ((g[0] op1 i) op2 c2) op3 l1, ++ or --,
     *          or, with read 1, the body reading g[1] and storing g[0]
     * shape 2: as 0, with g[0] first set from a local by a plain store */
    auto body = [&](const Program &p, bool apart) {
        return [=](Asm &a) {
            auto nop = [&] {
                if (apart)
                    a.op(VLOP_NOP);
            };
            g[0] = p.x0;
            g[1] = p.x1;
            a.imm(p.mathctrl);
            a.op(VLOP_SETPAR, VLP_MATHCTRL);
            a.imm(p.l1);
            a.op(VLOP_POPLI, 1);
            a.imm(0);
            a.op(VLOP_POPLI, 3); /* passes left before the loop gives up */
            if (p.shape == 1) {
                a.imm(p.l1);
                a.op(VLOP_POPLI, 2);
                a.op(VLOP_PUSHLI, 2);
                a.imm(p.bound);
                a.op(VLOP_GTI);
                a.jump(VLOP_JNZ, "out");
                a.label("body");
                a.addr_op(VLOP_PUSHGI, &g[p.read]);
                a.op(VLOP_PUSHLI, 2);
                opword(a, p.op1);
                nop();
                if (p.op2) {
                    a.imm(p.c2);
                    opword(a, p.op2);
                    nop();
                }
                if (p.third == 1 || p.third == 2)
                    a.op(p.third == 1 ? VLOP_INC : VLOP_DEC);
                if (p.third == 3) {
                    a.op(VLOP_PUSHLI, 1);
                    opword(a, p.op3);
                }
                a.addr_op(VLOP_POPGI, &g[0]);
                nop();
                a.op(VLOP_INCL, 2);
                a.op(VLOP_PUSHLI, 2);
                a.imm(p.bound);
                a.op(VLOP_LEI);
                a.jump(VLOP_JNZ, "body");
            } else {
                a.label("top");
                a.addr_op(VLOP_PUSHGI, &g[p.read]);
                nop();
                a.imm(p.bound);
                a.op(p.cmp);
                nop();
                a.jump(VLOP_JZ, "out");
                /* at most 40 passes: a local counts them */
                a.op(VLOP_INCL, 3);
                a.op(VLOP_PUSHLI, 3);
                a.imm(40);
                a.op(VLOP_GTI);
                a.jump(VLOP_JNZ, "out");
                a.addr_op(VLOP_PUSHGI, &g[1]);
                a.op(VLOP_PUSHLI, 1);
                opword(a, p.op1);
                nop();
                a.addr_op(VLOP_POPGI, &g[1]);
                if (p.shape == 2) {
                    a.op(VLOP_PUSHLI, 3);
                    a.addr_op(VLOP_POPGI, &g[0]);
                }
                a.addr_op(VLOP_PUSHGI, &g[0]);
                if (p.op2) {
                    a.imm(p.c2);
                    opword(a, p.op2);
                } else {
                    a.op(VLOP_INC);
                }
                nop();
                a.addr_op(VLOP_POPGI, &g[0]);
                nop();
                a.jump(VLOP_JMP, "top");
            }
            a.label("out");
            a.addr_op(VLOP_PUSHGI, &g[0]);
            probe(a);
            a.addr_op(VLOP_PUSHGI, &g[1]);
            probe(a);
            a.op(VLOP_PUSHLI, 2);
            probe(a);
        };
    };
    for (int k = 0; k < 400; k++) {
        Program p;
        p.shape = (int)(rnd() % 3);
        p.read = (int)(rnd() % 4 == 0); /* mostly the global just stored */
        p.op1 = pick(ops);
        p.op2 = rnd() % 4 == 0 ? 0 : pick(ops);
        p.op3 = pick(ops);
        p.third = (int)(rnd() % 4);
        p.c2 = value();
        p.cmp = pick(cmps);
        p.x0 = value();
        p.x1 = value();
        p.l1 = value();
        /* range loops of a few passes, or up to the largest integer */
        p.bound = value();
        if (p.shape == 1) {
            int64_t last = rnd() % 5 == 0 ? imax : (int64_t)p.l1 + (int)(rnd() % 30);
            p.bound = (int)std::min<int64_t>(last, imax);
            if (p.bound == imax && p.l1 < imax - 30)
                p.l1 = imax - (int)(rnd() % 30);
        }
        /* with mathctrl, a step past the largest integer goes on with the
         * wrapped value: 2^32 passes */
        p.mathctrl = p.shape == 1 && p.bound == imax ? 0 : (int)(rnd() % 2);
        probed().clear();
        RunResult want = run_body(body(p, true));
        std::vector<vlcell> wantcells = probed();
        int32_t want0 = g[0], want1 = g[1];
        probed().clear();
        RunResult got = run_body(body(p, false));
        std::string what = "program " + std::to_string(k) + " shape " + std::to_string(p.shape) +
                           " ops " + std::to_string(p.op1) + "," + std::to_string(p.op2) +
                           " x " + std::to_string(p.x0) + "," + std::to_string(p.x1) + " l " +
                           std::to_string(p.l1) + " c " + std::to_string(p.c2) + " bound " +
                           std::to_string(p.bound) + " mathctrl " + std::to_string(p.mathctrl);
        EXPECT_EQ(got.status, want.status) << what;
        EXPECT_EQ(got.err, want.err) << what;
        EXPECT_EQ(g[0], want0) << what;
        EXPECT_EQ(g[1], want1) << what;
        ASSERT_EQ(probed().size(), wantcells.size()) << what;
        for (size_t j = 0; j < wantcells.size(); j++)
            EXPECT_EQ(memcmp(probed()[j].bytes, wantcells[j].bytes, 8), 0) << what << " cell " << j;
    }
}

/* A local returned at once, a sum returned at once, and a call taking a
 * local with a constant as its argument: fib(n) = n < 2 ? n :
 * fib(n - 1) + fib(n - 2), against the same code kept apart. */
TEST_F(Interp, ReturnsAndCallsRightAfterAnOperation)
{
    for (bool apart : {true, false}) {
        auto nop = [apart](Asm &a) {
            if (apart)
                a.op(VLOP_NOP);
        };
        probed().clear();
        RunResult r = run(model_of(
            [](Asm &a) {
                a.imm(15);
                a.call("fib");
                probe(a);
            },
            0,
            [&](Asm &a) {
                a.sub("fib", 1, 1);
                a.op(VLOP_PUSHLI, 1);
                a.imm(2);
                a.op(VLOP_LTI);
                a.jump(VLOP_JZ, "rec");
                a.op(VLOP_PUSHLI, 1);
                nop(a);
                a.op(VLOP_RET);
                a.label("rec");
                a.op(VLOP_PUSHLI, 1);
                a.op(VLOP_DEC);
                nop(a);
                a.call("fib");
                a.op(VLOP_PUSHLI, 1);
                a.imm(2);
                a.op(VLOP_SUBI);
                nop(a);
                a.call("fib");
                a.op(VLOP_ADDI);
                nop(a);
                a.op(VLOP_RET);
            }));
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(probed().size(), 1u);
        EXPECT_EQ(probed()[0].i, 610) << apart;
    }
}

TEST_F(Interp, RealArithmeticAndTolerantComparisons)
{
    EXPECT_EQ(value_of(reals(1.5, 2.25, VLOP_ADDD)).r, 3.75);
    EXPECT_EQ(value_of(reals(1.5, 2.25, VLOP_SUBD)).r, -0.75);
    EXPECT_EQ(value_of(reals(1.5, 2.0, VLOP_MULD)).r, 3.0);
    EXPECT_EQ(value_of(reals(1.0, 4.0, VLOP_DIVD)).r, 0.25);
    EXPECT_EQ(value_of([](Asm &a) { a.imm(-3); a.op(VLOP_I2D); }).r, -3.0);
    vlcell neg = value_of([](Asm &a) { a.real(0.0); a.op(VLOP_NEGD); });
    EXPECT_TRUE(signbit(neg.r));

    const double eps = 1.0 + 1e-14, inf = INFINITY;
    struct {
        double x, y;
        int opcode;
        int want;
    } cases[] = {
        {1.0, eps, VLOP_EQD, 1}, {1.0, eps, VLOP_LTD, 0}, {1.0, eps, VLOP_NED, 0},
        {1.0, eps, VLOP_LED, 1}, {eps, 1.0, VLOP_GTD, 0}, {eps, 1.0, VLOP_GED, 1},
        {1.0, 1.1, VLOP_LTD, 1}, {1.1, 1.0, VLOP_GTD, 1}, {1.0, 1.1, VLOP_NED, 1},
        {1.1, 1.0, VLOP_LED, 0}, {1.0, 1.1, VLOP_GED, 0}, {1.0, 1.1, VLOP_EQD, 0},
        {NAN, 1.0, VLOP_EQD, 0}, {NAN, NAN, VLOP_LED, 0}, {NAN, 1.0, VLOP_GED, 0},
        {NAN, 1.0, VLOP_LTD, 0}, {NAN, 1.0, VLOP_GTD, 0}, {NAN, NAN, VLOP_NED, 1},
        {inf, inf, VLOP_EQD, 1}, {inf, inf, VLOP_NED, 0}, {1.0, inf, VLOP_LTD, 1},
    };
    for (auto &c : cases)
        EXPECT_EQ(value_of(reals(c.x, c.y, c.opcode)).i, c.want)
            << c.x << " op " << c.opcode << " " << c.y;
}

TEST_F(Interp, ZeroToleranceSetByTheModelChangesComparisons)
{
    vlcell c = value_of([](Asm &a) {
        a.real(0.01);
        a.op(VLOP_SETPAR, VLP_ZEROTOL);
        a.real(1.0);
        a.real(1.005);
        a.op(VLOP_EQD);
    });
    EXPECT_EQ(c.i, 1);
}

/* A host reading "zerotol" of the idle model gets what the last run left
   (the IDE's views show its values with it); a reset forgets it, and the
   next run starts from the default again. */
TEST_F(Interp, TheLastRunsZeroToleranceOutlivesTheRun)
{
    auto read = [](TRNMmodel *m) {
        vlcell v = {};
        int type = 0;
        EXPECT_EQ(TRNMgetdsoparam(m, nullptr, "zerotol", &type, &v), 0);
        return v.r;
    };
    TRNMmodel *m = model_of([](Asm &a) {
        a.imm(VLP_ZEROTOL);
        a.inl(17);
        probe(a);
        a.real(0.5);
        a.op(VLOP_SETPAR, VLP_ZEROTOL);
    });
    EXPECT_EQ(read(m), 1e-13) << "never run";
    probed().clear();
    ASSERT_EQ(run(m).status, 0);
    EXPECT_EQ(read(m), 0.5);
    ASSERT_EQ(probed().size(), 1u);
    EXPECT_EQ(probed()[0].r, 1e-13);
    probed().clear();
    ASSERT_EQ(run(m).status, 0);
    ASSERT_EQ(probed().size(), 1u);
    EXPECT_EQ(probed()[0].r, 1e-13) << "a run starts from the default";
    TRNMresetmod(m);
    EXPECT_EQ(read(m), 1e-13);
}

TEST_F(Interp, DivisionByZeroValuesAndMathctrl)
{
    struct {
        Body body;
        int isreal;
        double want;
    } cases[] = {
        {ints(7, 0, VLOP_DIVI), 0, 2147483647.0},
        {ints(-7, 0, VLOP_DIVI), 0, -2147483648.0},
        {reals(1.0, 0.0, VLOP_DIVD), 1, INFINITY},
        {reals(-1.0, 0.0, VLOP_DIVD), 1, -INFINITY},
        {reals(0.0, 0.0, VLOP_DIVD), 1, NAN},
        {reals(NAN, 0.0, VLOP_DIVD), 1, NAN},
    };
    for (auto &c : cases) {
        /* Without mathctrl the run ends with status 3 and message 50. */
        RunResult r = run_body([&](Asm &a) {
            c.body(a);
            probe(a);
        });
        EXPECT_EQ(r.status, 3);
        EXPECT_NE(r.err.find("Division by zero"), std::string::npos) << r.err;
        EXPECT_TRUE(probed().empty());
        /* With it, the value goes on. */
        probed().clear();
        r = run_body([&](Asm &a) {
            a.imm(1);
            a.op(VLOP_SETPAR, VLP_MATHCTRL);
            c.body(a);
            probe(a);
        });
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find("Division by zero"), std::string::npos);
        ASSERT_EQ(probed().size(), 1u);
        if (!c.isreal)
            EXPECT_EQ(probed()[0].i, (int)c.want);
        else if (isnan(c.want))
            EXPECT_TRUE(isnan(probed()[0].r));
        else
            EXPECT_EQ(probed()[0].r, c.want);
        probed().clear();
    }
}

TEST_F(Interp, StackOperations)
{
    /* Each body leaves several cells; probe them top first. */
    auto cells_of = [](const Body &body, int n) {
        probed().clear();
        RunResult r = run_body([&](Asm &a) {
            body(a);
            for (int k = 0; k < n; k++)
                probe(a);
        });
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<int> v;
        for (auto &c : probed())
            v.push_back(c.i);
        return v;
    };
    auto push123 = [](Asm &a) {
        a.imm(1);
        a.imm(2);
        a.imm(3);
    };
    EXPECT_EQ(cells_of([&](Asm &a) { push123(a); a.op(VLOP_SWAP); }, 3), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(cells_of([&](Asm &a) { push123(a); a.op(VLOP_MOVEDOWN, 3); }, 3),
              (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(cells_of([&](Asm &a) { push123(a); a.op(VLOP_MOVEDOWN, 1); }, 3),
              (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(cells_of([&](Asm &a) { push123(a); a.op(VLOP_POP); }, 2), (std::vector<int>{2, 1}));
    EXPECT_EQ(cells_of([&](Asm &a) { push123(a); a.op(VLOP_POPN, 2); }, 1), (std::vector<int>{1}));
    EXPECT_EQ(cells_of([&](Asm &a) { push123(a); a.op(VLOP_DUP); }, 4),
              (std::vector<int>{3, 3, 2, 1}));
    EXPECT_EQ(cells_of([&](Asm &a) { a.imm(9); a.op(VLOP_DUPN, 3); }, 4),
              (std::vector<int>{9, 9, 9, 9}));
}

TEST_F(Interp, LocalsGlobalsAndFields)
{
    /* The globals lie in the runtime's memory, as a model's global area
     * does; the reference global is a 4-byte slot. */
    int32_t &gint = *(int32_t *)vlallocmem(&vlintdefs, 8, 1);
    double &greal = *(double *)vlallocmem(&vlintdefs, 8, 1);
    uint32_t *gref = (uint32_t *)vlallocmem(&vlintdefs, 8, 1);
    gref[1] = 0xA5A5A5A5u; /* the word after the slot stays as it is */
    /* Field instructions work on records the runtime made (with their
     * header); the records here are made the same way. */
    struct fields {
        int32_t n;
        int8_t b;
        double d;
    };
    meman mm;
    vlinitmeman(&mm, VLMEM_DEFBLKSIZE, VLMEM_ALIGNED);
    fields &rec = *(fields *)vlobj_new(&mm, sizeof(fields), VLK_RECORD, 1);
    rec = {77, -5, 2.5};
    double *dslot = (double *)vlobj_new(&mm, 2 * sizeof(double), VLK_RECORD, 1);
    dslot[1] = 6.25;

    probed().clear();
    RunResult r = run_body([&](Asm &a) {
        a.imm(40);
        a.op(VLOP_POPLI, 2);
        a.op(VLOP_INCL, 2);
        a.op(VLOP_INCL, 2);
        a.op(VLOP_DECL, 2);
        a.op(VLOP_PUSHLI, 2); /* 41 */
        probe(a);
        a.real(-1.25);
        a.op(VLOP_LOCADDR, 3);
        a.op(VLOP_STORED);
        a.op(VLOP_PUSHLD, 3); /* -1.25 through the slot's address */
        probe(a);
        a.imm(5);
        a.addr_op(VLOP_POPGI, &gint);
        a.real(0.5);
        a.addr_op(VLOP_POPGD, &greal);
        a.ref(&rec);
        a.addr_op(VLOP_POPGR, gref);
        a.addr_op(VLOP_PUSHGR, gref);
        a.op(VLOP_DUP);
        probe(a); /* the whole reference */
        a.op(VLOP_FLDI, 0); /* rec.n, in a cell that held the reference */
        probe(a);
        a.ref(&rec);
        a.op(VLOP_FLDB, 4); /* rec.b, sign-widened */
        probe(a);
        a.ref(dslot);
        a.op(VLOP_FLDD, 1);
        probe(a);
        a.imm(99);
        a.ref(&rec);
        a.op(VLOP_FLDADDRI, 0);
        a.op(VLOP_STOREI);
        a.addr_op(VLOP_PUSHGD, &greal);
        probe(a);
    });
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(probed().size(), 7u);
    EXPECT_EQ(probed()[0].i, 41);
    EXPECT_EQ(probed()[1].r, -1.25);
    EXPECT_EQ(probed()[2].p, (void *)&rec);
    EXPECT_EQ(probed()[3].p, (void *)(uintptr_t)77) << "the cell is written whole";
    EXPECT_EQ(probed()[4].p, (void *)(uintptr_t)(uint32_t)-5);
    EXPECT_EQ(probed()[5].r, 6.25);
    EXPECT_EQ(probed()[6].r, 0.5);
    EXPECT_EQ(gint, 5);
    EXPECT_EQ(gref[0], vlrefenc(&rec));
    EXPECT_EQ(vlrefget(gref), (void *)&rec);
    EXPECT_EQ(gref[1], 0xA5A5A5A5u);
    EXPECT_EQ(rec.n, 99);
    vlclearmeman(&mm);
}

TEST_F(Interp, NullReferencesAreStatus16)
{
    const int ops[] = {VLOP_FLDI, VLOP_FLDADDRD, VLOP_STOREI};
    for (int opcode : ops) {
        RunResult r = run_body([&](Asm &a) {
            a.imm(1);
            a.ref(nullptr);
            a.op(opcode, 1);
        });
        EXPECT_EQ(r.status, 16) << opcode;
        EXPECT_NE(r.err.find("Null reference (vima)"), std::string::npos) << r.err;
    }
}

/* Field instructions reach only inside a record the runtime made: a field
 * of other memory, or past the record's end (a crafted model taking a
 * field of a larger record type), is a null reference. Before, both read
 * and wrote whatever lay there. */
TEST_F(Interp, FieldsOutsideARecordAreNullReferences)
{
    meman mm;
    vlinitmeman(&mm, VLMEM_DEFBLKSIZE, VLMEM_ALIGNED);
    int32_t *rec = (int32_t *)vlobj_new(&mm, 8, VLK_RECORD, 1);
    int32_t *other = (int32_t *)vlobj_new(&mm, 16, VLK_SET, 1);
    struct Case {
        const char *what;
        void *ref;
        int op, n;
    };
    const Case cases[] = {
        {"the third word of an 8-byte record", rec, VLOP_FLDI, 2},
        {"a real at byte 8 of an 8-byte record", rec, VLOP_FLDD, 1},
        {"the address of its ninth byte", rec, VLOP_FLDADDRB, 8},
        {"a field of a set", other, VLOP_FLDI, 0},
        {"a field address in a set", other, VLOP_FLDADDRI, 1},
    };
    for (const Case &c : cases) {
        RunResult r = run_body([&](Asm &a) {
            a.ref(c.ref);
            a.op(c.op, c.n);
            a.op(VLOP_POP);
        });
        EXPECT_EQ(r.status, 16) << c.what;
    }
    RunResult inside = run_body([&](Asm &a) {
        a.ref(rec);
        a.op(VLOP_FLDI, 1);
        a.op(VLOP_POP);
    });
    EXPECT_EQ(inside.status, 0) << "the second word of an 8-byte record";
    vlclearmeman(&mm);
}

TEST_F(Interp, LoopWithConditionalJumps)
{
    /* s := 0; i := 10; while i <> 0 do s += i; i -= 1 end */
    vlcell c = value_of([](Asm &a) {
        a.imm(0);
        a.op(VLOP_POPLI, 1);
        a.imm(10);
        a.op(VLOP_POPLI, 2);
        a.label("test");
        a.op(VLOP_PUSHLI, 2);
        a.jump(VLOP_JZ, "done");
        a.op(VLOP_PUSHLI, 1);
        a.op(VLOP_PUSHLI, 2);
        a.op(VLOP_ADDI);
        a.op(VLOP_POPLI, 1);
        a.op(VLOP_DECL, 2);
        a.imm(1);
        a.jump(VLOP_JNZ, "test");
        a.label("done");
        a.op(VLOP_PUSHLI, 1);
    });
    EXPECT_EQ(c.i, 55);
}

TEST_F(Interp, InlineDataAndSkipsAreSteppedOver)
{
    for (int opcode : {172, 173, 174, 175}) {
        vlcell c = value_of([&](Asm &a) {
            a.imm(5);
            a.op(opcode, 2);
            a.w.push_back(0xFFFFFFFF); /* would be unknown instructions */
            a.w.push_back(0x000000FF);
        });
        EXPECT_EQ(c.i, 5) << opcode;
    }
}

/* sub(a, b) = a - b, with a third local. */
void sub_diff(Asm &a)
{
    a.sub("diff", 3, 2);
    a.op(VLOP_PUSHLI, 1);
    a.op(VLOP_PUSHLI, 2);
    a.op(VLOP_SUBI);
    a.op(VLOP_RET);
}

TEST_F(Interp, CallsPassArgumentsInOrderAndReturn)
{
    probed().clear();
    RunResult r = run(model_of(
        [](Asm &a) {
            a.imm(10);
            a.imm(3);
            a.call("diff");
            probe(a);
        },
        4, sub_diff));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(probed().size(), 1u);
    EXPECT_EQ(probed()[0].i, 7);
}

/* run_bytecode on a context of its own: arguments from the cells array,
 * result in its first cell, the stack and frame restored. */
TEST_F(Interp, RunBytecodeTakesArgumentsAndReturnsTheTopCell)
{
    Asm a;
    TRNMmodel *m = model_of([](Asm &) {}, 1, sub_diff, &a);
    vltmpctx tmp;
    vlinittmpctx(&tmp, m);
    vlinitmeman(&tmp.ctx.runmem, 4096, VLMEM_ALIGNED);
    vlcell *top = tmp.ctx.top;
    vlcell cells[2];
    cells[0].i = 50;
    cells[1].i = 8;
    EXPECT_EQ(run_bytecode(&tmp.ctx, a.at("diff"), cells, 0), 0);
    EXPECT_EQ(cells[0].i, 42);
    EXPECT_EQ(tmp.ctx.top, top);
    EXPECT_EQ(tmp.ctx.frame, nullptr);

    /* More arguments than the fresh 16-cell block holds. */
    Asm b;
    b.sub("main", 0, 0);
    b.op(VLOP_RET);
    b.sub("sum20", 20, 20);
    b.imm(0);
    for (int k = 1; k <= 20; k++) {
        b.op(VLOP_PUSHLI, k);
        b.op(VLOP_ADDI);
    }
    b.op(VLOP_PUSHLI, 20); /* the last argument in the last slot */
    b.op(VLOP_MULI);
    b.op(VLOP_RET);
    install(m, b);
    vlcell args[20];
    for (int k = 0; k < 20; k++)
        args[k].i = k + 1;
    EXPECT_EQ(run_bytecode(&tmp.ctx, b.at("sum20"), args, 0), 0);
    EXPECT_EQ(args[0].i, 210 * 20);
    vlclearmeman(&tmp.ctx.runmem);
    vldonetmpctx(&tmp);
}

TEST_F(Interp, RecursionKeepsFramesApart)
{
    /* fact(n) = if n = 0 then 1 else n * fact(n - 1) */
    RunResult r = run(model_of(
        [](Asm &a) {
            a.imm(10);
            a.call("fact");
            probe(a);
        },
        0,
        [](Asm &a) {
            a.sub("fact", 1, 1);
            a.op(VLOP_PUSHLI, 1);
            a.jump(VLOP_JNZ, "rec");
            a.imm(1);
            a.op(VLOP_RET);
            a.label("rec");
            a.op(VLOP_PUSHLI, 1);
            a.op(VLOP_PUSHLI, 1);
            a.op(VLOP_DEC);
            a.call("fact");
            a.op(VLOP_MULI);
            a.op(VLOP_RET);
        }));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(probed().size(), 1u);
    EXPECT_EQ(probed()[0].i, 3628800);
}

TEST_F(Interp, DeepRecursionsCrossRunMemoryBlocksAndStartWithClearedLocals)
{
    /* sum(n) = n + sum(n - 1) + k, sum(0) = k, where the local k is read
     * before it is set to 7: 0 in every frame, also where the frames of
     * the second sum lie where the first one's were. 3000 frames take
     * many blocks of the run memory, so calls and returns cross them. */
    RunResult r = run(model_of(
        [](Asm &a) {
            a.imm(3000);
            a.call("sum");
            a.imm(3000);
            a.call("sum");
            a.op(VLOP_ADDI);
            probe(a);
        },
        0,
        [](Asm &a) {
            a.sub("sum", 2, 1);
            a.op(VLOP_PUSHLI, 1);
            a.jump(VLOP_JNZ, "rec");
            a.op(VLOP_PUSHLI, 2);
            a.op(VLOP_RET);
            a.label("rec");
            a.op(VLOP_PUSHLI, 1);
            a.op(VLOP_PUSHLI, 1);
            a.op(VLOP_DEC);
            a.call("sum");
            a.op(VLOP_ADDI);
            a.op(VLOP_PUSHLI, 2);
            a.op(VLOP_ADDI);
            a.imm(7);
            a.op(VLOP_POPLI, 2);
            a.op(VLOP_RET);
        }));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(probed().size(), 1u);
    EXPECT_EQ(probed()[0].i, 2 * 4501500);
}

TEST_F(Interp, StackGrowsForThousandsOfPushes)
{
    probed().clear();
    RunResult r = run_body([](Asm &a) {
        /* push 1..1000 in a loop, then add them all up */
        a.imm(1000);
        a.op(VLOP_POPLI, 1);
        a.label("push");
        a.op(VLOP_PUSHLI, 1);
        a.op(VLOP_DECL, 1);
        a.op(VLOP_PUSHLI, 1);
        a.jump(VLOP_JNZ, "push");
        for (int k = 0; k < 999; k++)
            a.op(VLOP_ADDI);
        probe(a);
        a.imm(3);
        a.op(VLOP_DUPN, 300);
        a.op(VLOP_POPN, 301);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(probed().size(), 1u);
    EXPECT_EQ(probed()[0].i, 500500);
}

/* A module function that needs one cell of room: asks for it with 4. */
std::atomic<int> room_calls;
int needs_room(TRNMcontext *ctx, void *)
{
    room_calls++;
    if (ctx->top >= ctx->limit)
        return VLST_NOROOM;
    (++ctx->top)->i = 123;
    return 0;
}

TEST_F(Interp, FunctionAskingForRoomIsCalledAgainAfterGrowth)
{
    static const void *pair;
    pair = fct_pair(needs_room);
    room_calls = 0;
    probed().clear();
    RunResult r = run_body([](Asm &a) {
        for (int k = 0; k < 14; k++) /* top reaches the limit of the fresh block */
            a.imm(k);
        a.addr_op(VLOP_MODFCT, pair);
        probe(a);
        a.op(VLOP_POPN, 14);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(room_calls, 2);
    ASSERT_EQ(probed().size(), 1u);
    EXPECT_EQ(probed()[0].i, 123);
}

TEST_F(Interp, FaultsEndTheRunWithTheirStatusAndMessage)
{
    /* code of the runtime's memory, as a model's is */
    static uint32_t *notsub, *flagged;
    notsub = (uint32_t *)vlallocmem(&vlintdefs, 12, 1);
    flagged = (uint32_t *)vlallocmem(&vlintdefs, 16, 1);
    const uint32_t notsub_words[3] = {vlop_word(174, 0, 3), 0, 0}; /* skip 3: no header */
    const uint32_t flagged_words[4] = {VLOP_SUBHDR | 0xF800, 0, 0, VLOP_RET};
    memcpy(notsub, notsub_words, sizeof notsub_words);
    memcpy(flagged, flagged_words, sizeof flagged_words);
    struct {
        Body body;
        int status;
        const char *text;
    } cases[] = {
        {[](Asm &a) { a.op(1); }, 1, "(number 0 type 1 ptype 0 param 0)"},
        {[](Asm &a) { a.w.push_back(vlop_word(177, VLK_IMM, 5)); }, 1,
         "(number 44 type 1 ptype 2 param 5)"},
        {[](Asm &a) { a.builtin(178); }, 1, "Unknown instruction at"},
        {[](Asm &a) { a.builtin(500); }, 1, "Unknown instruction at"},
        {[](Asm &a) { a.imm(3); a.op(VLOP_SETPAR, VLP_IOSTATUS); }, 1, "Unknown instruction at"},
        {[](Asm &a) { a.inl(34); }, 9, "Unknown function code 34"},
        {[](Asm &a) { a.addr_op(VLOP_CALL, notsub); }, 5, "Missing procedure at"},
        {[](Asm &a) { a.builtin(114); }, 11, "General error in `scfinit' (corrupted parameters)"},
    };
    for (auto &c : cases) {
        RunResult r = run_body(c.body);
        EXPECT_EQ(r.status, c.status) << c.text;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    }
    /* The header's free bits 11-15 are ignored. */
    RunResult r = run_body([](Asm &a) { a.addr_op(VLOP_CALL, flagged); });
    EXPECT_EQ(r.status, 0) << r.err;
    char want[64];
    snprintf(want, sizeof want, "Missing procedure at %X", (unsigned)(uintptr_t)notsub);
    r = run_body([](Asm &a) { a.addr_op(VLOP_CALL, notsub); });
    EXPECT_NE(r.err.find(want), std::string::npos) << r.err;
}

TEST_F(Interp, ExitProcedureGivesTheExitCode)
{
    int code = -1;
    TRNMmodel *m = model_of([](Asm &a) {
        a.exit_code(3);
        probe(a);
    });
    EXPECT_EQ(TRNMrunmod(m, &code, ""), 0);
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(probed().empty());
    /* Entry 177 is the same procedure, from inside a subroutine too. */
    m = model_of([](Asm &a) { a.call("quit"); },
                 0, [](Asm &a) {
                     a.sub("quit", 0, 0);
                     a.imm(-4);
                     a.builtin(177);
                     a.op(VLOP_RET);
                 });
    EXPECT_EQ(TRNMrunmod(m, &code, ""), 0);
    EXPECT_EQ(code, -4);
}

/* A model looping for ever through a conditional jump. */
TRNMmodel *endless(int with_line = 0)
{
    return model_of([=](Asm &a) {
        a.label("loop");
        if (with_line)
            a.line(7);
        a.imm(1);
        a.jump(VLOP_JNZ, "loop");
    });
}

int count_calls(void *data, int, int)
{
    ++*(int *)data;
    return 0;
}

TEST_F(Interp, StopFromAnotherThreadEndsTheRun)
{
    for (int terminate = 0; terminate < 2; terminate++) {
        TRNMmodel *m = endless();
        std::thread t([m, terminate] {
            while (!TRNMisrunmod(m))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (terminate)
                TRNMtermrunmod(m);
            else
                TRNMstoprunmod(m);
        });
        int calls = 0;
        RunResult r = run(m, terminate ? count_calls : nullptr, &calls);
        t.join();
        EXPECT_EQ(r.status, 128);
        EXPECT_EQ(calls, 0); /* termination keeps the debugger out */
    }
}

/* Loops whose test or step reads the global just stored (a while loop
 * counting a global, a range loop of one statement on a global up to the
 * largest integer) poll the stop request at every pass as their jumps do. */
TEST_F(Interp, StopFromAnotherThreadEndsLoopsOnAHeldGlobal)
{
    int32_t *g = (int32_t *)vlallocmem(&vlintdefs, 4, 1);
    Body loops[] = {
        [=](Asm &a) {
            a.label("top");
            a.addr_op(VLOP_PUSHGI, g);
            a.imm(-1);
            a.op(VLOP_NEI);
            a.jump(VLOP_JZ, "out");
            a.addr_op(VLOP_PUSHGI, g);
            a.op(VLOP_INC);
            a.imm(1000);
            a.inl(13);
            a.addr_op(VLOP_POPGI, g);
            a.jump(VLOP_JMP, "top");
            a.label("out");
        },
        [=](Asm &a) {
            a.imm(1);
            a.op(VLOP_POPLI, 1);
            a.label("body");
            a.addr_op(VLOP_PUSHGI, g);
            a.op(VLOP_PUSHLI, 1);
            a.op(VLOP_ADDI);
            a.imm(1000003);
            a.inl(13);
            a.addr_op(VLOP_POPGI, g);
            a.op(VLOP_INCL, 1);
            a.op(VLOP_PUSHLI, 1);
            a.imm(2147483647);
            a.op(VLOP_LEI);
            a.jump(VLOP_JNZ, "body");
        },
    };
    for (const Body &loop : loops) {
        *g = 0;
        TRNMmodel *m = model_of(loop);
        std::thread t([m] {
            while (!TRNMisrunmod(m))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            TRNMstoprunmod(m);
        });
        RunResult r = run(m);
        t.join();
        EXPECT_EQ(r.status, 128) << r.err;
        EXPECT_NE(*g, 0);
    }
}

/* A module function that asks its model to stop. */
int asks_stop(TRNMcontext *ctx, void *)
{
    TRNMstoprunmod(ctx->model);
    return 0;
}

/* A text of a module's own, above 4 GiB where a module's static data
 * lies: a page of its own, mapped where the kernel puts mappings (the
 * test program's static data lies below 4 GiB when the program is linked
 * at a fixed address), or null when none is left. */
const char *own_text()
{
    static const char *text = [] {
        void *page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED)
            return (const char *)nullptr;
        strcpy((char *)page, "module text");
        return (const char *)page;
    }();
    return text;
}

/* A module function that pushes that text. */
int pushes_own_text(TRNMcontext *ctx, void *)
{
    (++ctx->top)->p = (void *)own_text();
    return 0;
}

/* A reference above 4 GiB has no 4-byte form: storing it into a global,
 * through an address or into a text array entry stops the run with an
 * error instead of keeping it cut short (or stopping the process). */
TEST_F(Interp, ReferencesWithoutAFourByteFormStopTheRun)
{
    ASSERT_NE((uintptr_t)own_text() >> 32, 0u) << "the test needs a text above 4 GiB";
    static const void *pair;
    static uint32_t *slot;
    pair = fct_pair(pushes_own_text);
    slot = (uint32_t *)vlallocmem(&vlintdefs, 8, 1);
    const Body bodies[] = {
        [](Asm &a) {
            a.addr_op(VLOP_MODFCT, pair);
            a.addr_op(VLOP_POPGR, slot);
        },
        [](Asm &a) {
            a.addr_op(VLOP_MODFCT, pair);
            a.ref(slot);
            a.op(VLOP_STORER);
        },
    };
    for (const Body &b : bodies) {
        slot[0] = 0xA5A5A5A5u;
        RunResult r = run_body(b);
        EXPECT_EQ(r.status, 11) << r.err;
        EXPECT_NE(r.err.find("reference outside the runtime's memory"), std::string::npos) << r.err;
        EXPECT_EQ(slot[0], 0xA5A5A5A5u) << "nothing stored";
    }
}

TEST_F(Interp, StopRequestedDuringAFunctionSkipsTheNextInstruction)
{
    static const void *pair;
    pair = fct_pair(asks_stop);
    auto body = [](Asm &a) {
        a.addr_op(VLOP_MODFCT, pair);
        a.imm(1);
        probe(a);
    };
    RunResult r = run_body(body);
    EXPECT_EQ(r.status, 128);
    EXPECT_TRUE(probed().empty());

    struct Seen {
        std::vector<int> events;
    } seen;
    auto dbg = [](void *d, int event, int) {
        ((Seen *)d)->events.push_back(event);
        return 0;
    };
    TRNMmodel *m = model_of(body);
    r = run(m, dbg, &seen);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(seen.events, std::vector<int>{128});
    EXPECT_EQ(probed().size(), 1u);
    EXPECT_EQ(m->stopreq, 0);
}

TEST_F(Interp, BreakpointWithoutDebuggerInterrupts)
{
    TRNMmodel *m = model_of([](Asm &a) {
        a.line(3);
        a.imm(1);
        a.op(VLOP_POP);
        a.line(4);
        probe(a);
    });
    m->code[m->stmtoffsets[1]] |= VLOP_BRKP;
    RunResult r = run(m);
    EXPECT_EQ(r.status, 14);
    EXPECT_NE(r.err.find("Vorla: Interrupted at line 4 of `t.vls'.\n"), std::string::npos) << r.err;
    /* Breakpoints are gone after the run. */
    EXPECT_EQ(m->code[m->stmtoffsets[1]] & VLOP_BRKP, 0u);
}

TEST_F(Interp, ErrorLocationAndCallStackDump)
{
    /* main -> a -> b -> c, c divides by zero; dump depth 2 */
    auto subs = [](Asm &a) {
        a.sub("a", 0, 0);
        a.line(20);
        a.call("b");
        a.op(VLOP_RET);
        a.sub("b", 0, 0);
        a.line(30);
        a.call("c");
        a.op(VLOP_RET);
        a.sub("c", 0, 0);
        a.line(40);
        a.imm(1);
        a.imm(0);
        a.op(VLOP_DIVI);
        a.op(VLOP_RET);
    };
    auto main = [](Asm &a) {
        a.line(10);
        a.call("a");
    };
    RunResult r = run(model_of(main, 0, subs));
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("Vorla: Error located at line 40 of `t.vls'.\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Dumping"), std::string::npos);

    vlsdmax = 2;
    r = run(model_of(main, 0, subs));
    EXPECT_NE(r.err.find("Vorla: Error located at line 40 of `t.vls'.\n"
                         "Vorla: Dumping call stack (2/4):\n"
                         "Vorla: #0   line 40 of `t.vls'\n"
                         "Vorla: #1   line 30 of `t.vls'\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("#2"), std::string::npos);
    vlsdmax = 10;
    r = run(model_of(main, 0, subs));
    EXPECT_NE(r.err.find("(4/4):\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Vorla: #3   line 10 of `t.vls'\n"), std::string::npos) << r.err;
}

TEST_F(Interp, ErrorInCodeWithoutLinesNamesThePackage)
{
    RunResult r = run(model_of([](Asm &a) {
        a.line(0);
        a.op(3);
    }));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Vorla: Error located in package `t.vls'.\n"), std::string::npos)
        << r.err;
}

} // namespace
