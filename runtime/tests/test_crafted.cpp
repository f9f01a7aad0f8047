/*
 * Crafted compiled models: files changed after compiling and resealed (the
 * check word and the unkeyed digest recomputed), so that only the loader's
 * check of the code and the interpreter's run-time checks stand between
 * them and the process's memory. Each must be refused at load or stop with
 * a run error; none may crash.
 *
 * Two groups: small programs made with the BIM writer, one per fault class
 * the checks close (operands the interpreter reads but the file does not
 * declare, jumps and calls to where no instruction starts, local slots
 * outside the frame, global operands outside their areas or into the code,
 * subroutine entries that name no header, code that runs off a
 * subroutine's end, stack underflow, a loop or a recursion that a stop
 * request could not end, stores into an object's own words or into the
 * thread's stack); and the reproducers the fuzz target fuzz_bimseal found, kept in
 * crafted/ as the fuzzer wrote them and resealed here as it did.
 */
#include "test_paths.h"
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../fuzz/bimreseal.h"
#include "bimwriter.h"
#include "vlinit.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vlobjhdr.h"
#include "vlopcodes.h"
#include "vlstate.h"
#include "vlstream.h"

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

const std::string kCrafted = std::string(VORLA_SOURCE_DIR) + "/runtime/tests/crafted/";

class Crafted : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TRNMinit(), 0); }
    void TearDown() override
    {
        while (TRNMmodel *m = TRNMgetnextmod(nullptr))
            TRNMunloadmod(m);
        while (vlisstarted())
            TRNMfinish();
    }

    /* Load the bytes through the "mem" driver, messages captured. */
    TRNMmodel *load(const std::vector<uint8_t> &bytes, std::string *msgs)
    {
        char name[64];
        snprintf(name, sizeof name, "mem:%#zx/%zu", (size_t)(uintptr_t)bytes.data(),
                 bytes.size());
        CaptureStderr();
        TRNMmodel *m = TRNMloadmod(name, nullptr);
        *msgs = GetCapturedStderr();
        return m;
    }

    /* Run a model, messages captured: the run's status. */
    int run(TRNMmodel *m, std::string *msgs)
    {
        int exitcode = 0;
        CaptureStderr();
        int st = TRNMrunmod(m, &exitcode, nullptr);
        *msgs = GetCapturedStderr();
        return st;
    }
};

/* A main program "!zoumai" with a header of nlocals slots, the body that
 * body() writes, then the end. */
template <class Body>
std::vector<uint8_t> program(int nlocals, Body body, bool end = true)
{
    bimwriter *w = bimw_create(0, BIM_MKVERSION(1, 0, 0), "crafted", "", "");
    int lmain = bimw_newlabel(w);
    bimw_place(w, lmain);
    const uint32_t hdr[2] = {(uint32_t)nlocals, 0};
    bimw_opinline(w, 2, hdr, 8);
    body(w);
    if (end)
        bimw_op(w, VLOP_END);
    bimw_symsubr(w, "!zoumai", BIMK_SUBR, bimw_labelref(w, lmain), 0, 0);
    bimwopts o = {};
    unsigned char *p = nullptr;
    size_t len = 0;
    EXPECT_EQ(bimw_write(w, &o, &p, &len), 0) << bimw_error(w);
    std::vector<uint8_t> f(p, p + len);
    free(p);
    bimw_destroy(w);
    return f;
}

/* The reference of the word before code byte offset off (a jump's operand). */
uint32_t jump_to(uint32_t off) { return bim_coderef(off - 4); }

TEST_F(Crafted, TheProgramShapeLoadsAndRuns)
{
    auto f = program(2, [](bimwriter *w) {
        bimw_opimm(w, VLOP_PUSHI, 5);
        bimw_op(w, vlop_word(VLOP_POPLI, 0, 1));
        bimw_op(w, vlop_word(VLOP_PUSHLI, 0, 1));
        bimw_op(w, VLOP_POP);
    });
    std::string msgs;
    TRNMmodel *m = load(f, &msgs);
    ASSERT_NE(m, nullptr) << msgs;
    EXPECT_EQ(run(m, &msgs), 0) << msgs;
}

/* Code that the loader must refuse, one fault class each. */
struct Refused {
    const char *what;
    void (*body)(bimwriter *w);
};

const Refused kRefused[] = {
    {"an operand read but not declared (push without its word)",
     [](bimwriter *w) { bimw_op(w, VLOP_PUSHI); }},
    {"a declared operand on an instruction that reads none",
     [](bimwriter *w) { bimw_opimm(w, VLOP_ADDI, 1); }},
    {"a jump's target as an immediate, not a code reference",
     [](bimwriter *w) { bimw_opimm(w, VLOP_JMP, 0); }},
    {"a jump into the operand word of an instruction",
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 1); /* at 12; its operand at 16 */
         bimw_opref(w, VLOP_JMP, jump_to(16));
     }},
    {"a jump onto the subroutine header",
     [](bimwriter *w) { bimw_opref(w, VLOP_JMP, jump_to(4)); }},
    {"a jump into another subroutine",
     [](bimwriter *w) {
         bimw_opref(w, VLOP_JMP, jump_to(36)); /* at 12 */
         bimw_op(w, VLOP_END);                 /* at 20 */
         const uint32_t hdr[2] = {1, 0};
         bimw_opinline(w, 2, hdr, 8); /* 24-35, its end at 36 */
     }},
    {"a call of a word that is no subroutine header",
     [](bimwriter *w) { bimw_opref(w, VLOP_CALL, bim_coderef(12)); }},
    {"a local slot outside the frame",
     [](bimwriter *w) { bimw_op(w, vlop_word(VLOP_PUSHLI, 0, 3)); }},
    {"a local written outside the frame",
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 1);
         bimw_op(w, vlop_word(VLOP_POPLI, 0, 200));
     }},
    {"an increment of a local outside the frame",
     [](bimwriter *w) { bimw_op(w, vlop_word(VLOP_INCL, 0, 9)); }},
    {"a global write into the code",
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 0x24);
         bimw_opref(w, VLOP_POPGI, bim_coderef(0));
     }},
    {"a global read of 8 bytes from the last 4 of the global area",
     [](bimwriter *w) { bimw_opref(w, VLOP_PUSHGD, bim_globref(bimw_global(w, 4, 4) & ~3u) + 4); }},
    {"a global write into the text block",
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 1);
         bimw_opref(w, VLOP_POPGI, bimw_text(w, "some text"));
     }},
    {"a module function's pair in the data area, which the file fills",
     [](bimwriter *w) {
         const uint32_t pair[2] = {0x41414140u, 0};
         bimw_opref(w, VLOP_MODFCT, bimw_datawords(w, pair, 2));
     }},
    {"inline data declared with a parameter kind",
     [](bimwriter *w) { bimw_opimm(w, vlop_word(174, 0, 5), 0); }},
    {"a reference pushed as an immediate other than null",
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHR, 0x12345678);
         bimw_op(w, VLOP_POP);
     }},
};

TEST_F(Crafted, CodeTheInterpreterCannotRunSafelyIsRefused)
{
    for (const Refused &r : kRefused) {
        auto f = program(1, r.body);
        std::string msgs;
        TRNMmodel *m = load(f, &msgs);
        EXPECT_EQ(m, nullptr) << r.what;
        EXPECT_NE(msgs.find("cannot be loaded"), std::string::npos) << r.what << ": " << msgs;
        if (m)
            TRNMunloadmod(m);
    }
}

TEST_F(Crafted, CodeRunningOffItsSubroutineIsRefused)
{
    auto f = program(1, [](bimwriter *w) { bimw_opimm(w, VLOP_PUSHI, 1); }, false);
    std::string msgs;
    EXPECT_EQ(load(f, &msgs), nullptr) << msgs;
}

TEST_F(Crafted, ASubroutineEntryMustNameAnInstruction)
{
    /* The entry names the operand of a push, a word that reads as a
     * subroutine header. */
    bimwriter *w = bimw_create(0, BIM_MKVERSION(1, 0, 0), "crafted", "", "");
    const uint32_t hdr[2] = {1, 0};
    bimw_opinline(w, 2, hdr, 8);
    bimw_opimm(w, VLOP_PUSHI, (int32_t)VLOP_SUBHDR); /* at 12, operand at 16 */
    bimw_op(w, VLOP_POP);
    bimw_op(w, VLOP_END);
    bimw_symsubr(w, "!zoumai", BIMK_SUBR, bim_coderef(16), 0, 0);
    bimwopts o = {};
    unsigned char *p = nullptr;
    size_t len = 0;
    ASSERT_EQ(bimw_write(w, &o, &p, &len), 0) << bimw_error(w);
    std::vector<uint8_t> f(p, p + len);
    free(p);
    bimw_destroy(w);
    std::string msgs;
    EXPECT_EQ(load(f, &msgs), nullptr) << msgs;
}

TEST_F(Crafted, StackUnderflowIsARunError)
{
    const uint32_t ops[] = {VLOP_ADDI, VLOP_POP, VLOP_NOT, vlop_word(VLOP_POPN, 0, 3),
                            VLOP_STOREI, vlop_word(VLOP_POPLI, 0, 1), VLOP_DUP,
                            vlop_word(VLOP_BUILTIN, 0, 3)};
    for (uint32_t op : ops) {
        auto f = program(1, [op](bimwriter *w) { bimw_op(w, op); });
        std::string msgs;
        TRNMmodel *m = load(f, &msgs);
        ASSERT_NE(m, nullptr) << msgs;
        EXPECT_NE(run(m, &msgs), 0) << "opcode " << (op & 0xFF);
        EXPECT_NE(msgs.find("stack underflow"), std::string::npos) << msgs;
        TRNMunloadmod(m);
    }
}

TEST_F(Crafted, ALoopOfUnconditionalJumpsEndsAtAStopRequest)
{
    /* The header ends at 12; the jump there jumps to itself. */
    auto f = program(1, [](bimwriter *w) { bimw_opref(w, VLOP_JMP, jump_to(12)); });
    std::string msgs;
    TRNMmodel *m = load(f, &msgs);
    ASSERT_NE(m, nullptr) << msgs;
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        /* Not a timing condition: requests are repeated until the run ends;
         * the bound only turns a hang into a failure. */
        for (int i = 0; i < 6000 && !done; i++) {
            TRNMtermrunmod(m);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    int st = run(m, &msgs);
    done = true;
    stopper.join();
    EXPECT_NE(st, 0);
}

TEST_F(Crafted, ARecursionWithoutJumpsEndsAtAStopRequest)
{
    /* The main procedure (its header at 0) calls itself before anything
     * else: no jump and no line mark polls the stop request, and every
     * call takes a frame more. */
    auto f = program(1, [](bimwriter *w) { bimw_opref(w, VLOP_CALL, bim_coderef(0)); });
    std::string msgs;
    TRNMmodel *m = load(f, &msgs);
    ASSERT_NE(m, nullptr) << msgs;
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        for (int i = 0; i < 6000 && !done; i++) {
            TRNMtermrunmod(m);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    int st = run(m, &msgs);
    done = true;
    stopper.join();
    EXPECT_NE(st, 0);
    TRNMunloadmod(m);
}

/* Operands the code hands a built-in or a typed instruction that cannot be
 * what it works on: counts beyond the stack, tables outside the data area,
 * integers and texts where an object, a cell or a text is expected. Each
 * crashed the process or read and wrote memory it does not own before;
 * each now stops the run with an error, or, where a null value has a
 * meaning (a null text prints as nothing), runs on with it. */
struct Forged {
    const char *what;
    bool fails; /* the run stops with an error */
    void (*body)(bimwriter *w);
};

void builtin(bimwriter *w, int n) { bimw_op(w, vlop_word(VLOP_BUILTIN, 0, n)); }

const uint32_t kConstGeneralIntSet = 0x40000u | 1u; /* general set of integers */

const Forged kForged[] = {
    {"a constant set of 10^7 values on a stack of three cells", true,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHR, 0); /* no table: the values are cells */
         bimw_opimm(w, VLOP_PUSHI, 10000000);
         bimw_opimm(w, VLOP_PUSHI, (int32_t)kConstGeneralIntSet);
         builtin(w, 26);
     }},
    {"a constant set whose table is a text, read far past it", true,
     [](bimwriter *w) {
         bimw_opref(w, VLOP_PUSHR, bimw_text(w, "abc"));
         bimw_opimm(w, VLOP_PUSHI, 10000000);
         bimw_opimm(w, VLOP_PUSHI, (int32_t)kConstGeneralIntSet);
         builtin(w, 26);
     }},
    {"a constant list of 10^7 values on a stack of three cells", true,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHR, 0);
         bimw_opimm(w, VLOP_PUSHI, 10000000);
         bimw_opimm(w, VLOP_PUSHI, 1); /* constant list of integers */
         builtin(w, 129);
     }},
    {"an array of 60000 dimensions over integers as sets", true,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 0x1000);
         bimw_opimm(w, VLOP_PUSHI, 0x1000);
         bimw_opimm(w, VLOP_PUSHI, 60000);
         bimw_opimm(w, VLOP_PUSHI, 1);
         builtin(w, 14);
     }},
    {"an integer as a set", true,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 0x1000);
         builtin(w, 39);
     }},
    {"a text of the model as a set", true,
     [](bimwriter *w) {
         bimw_opref(w, VLOP_PUSHR, bimw_text(w, "no set here, only letters"));
         builtin(w, 39);
     }},
    {"an integer as a variable cell of a set", true,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 0x2003);
         builtin(w, 29);
     }},
    {"a store through an integer address", true,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 5);
         bimw_opimm(w, VLOP_PUSHI, 0x100);
         bimw_op(w, VLOP_STOREI);
     }},
    {"an integer as the array of an entry read", true,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 1);
         bimw_opimm(w, VLOP_PUSHI, 0x1000);
         builtin(w, 18);
     }},
    {"a text of the model as the array of an entry store", true,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 5);
         bimw_opimm(w, VLOP_PUSHI, 1);
         bimw_opref(w, VLOP_PUSHR, bimw_text(w, "no array here"));
         builtin(w, 16);
         bimw_op(w, VLOP_STOREI);
     }},
    /* the integer is kept as the word it is (every use of a reference
     * checks it again): no stop of the process in the encoding */
    {"an integer popped into a reference global", false,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 0x1234);
         bimw_opref(w, VLOP_POPGR, bimw_global(w, 4, 4));
     }},
    {"an integer stored as a reference", false,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 0x5678);
         bimw_opref(w, VLOP_PUSHR, bimw_global(w, 4, 4));
         bimw_op(w, VLOP_STORER);
     }},
    {"an integer as the format of a formatted print", false,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 0x30);
         builtin(w, 113);
     }},
    /* a list keeps its texts and objects for later stores into 4-byte
     * slots (the iterator's variable): a value that is none is refused
     * where it enters the list */
    {"an integer in a list of texts, read by the list's iterator", true,
     [](bimwriter *w) {
         bimw_opref(w, VLOP_PUSHR, bimw_global(w, 4, 4)); /* the value's variable */
         bimw_opref(w, VLOP_PUSHR, bimw_global(w, 4, 4)); /* the iterator */
         bimw_opimm(w, VLOP_PUSHI, 0x1234);
         bimw_opimm(w, VLOP_PUSHR, 0);
         bimw_opimm(w, VLOP_PUSHI, 1);
         bimw_opimm(w, VLOP_PUSHI, 3); /* list of texts */
         builtin(w, 129);
         builtin(w, 142);
     }},
    {"an integer in an untyped list as a text, read by the list's iterator", true,
     [](bimwriter *w) {
         bimw_opref(w, VLOP_PUSHR, bimw_global(w, 4, 4));
         bimw_opref(w, VLOP_PUSHR, bimw_global(w, 4, 4));
         bimw_opimm(w, VLOP_PUSHI, 0x1234);
         bimw_opimm(w, VLOP_PUSHI, 3); /* the element's type: a text */
         bimw_opimm(w, VLOP_PUSHR, 0);
         bimw_opimm(w, VLOP_PUSHI, 1);
         bimw_opimm(w, VLOP_PUSHI, 0); /* untyped list */
         builtin(w, 129);
         builtin(w, 142);
     }},
    {"a list of integers assigned to a list of texts", true,
     [](bimwriter *w) {
         uint32_t texts = bimw_global(w, 4, 4);
         bimw_opimm(w, VLOP_PUSHR, 0);
         bimw_opimm(w, VLOP_PUSHI, 0);
         bimw_opimm(w, VLOP_PUSHI, 3);
         builtin(w, 129);
         bimw_opref(w, VLOP_POPGR, texts);
         bimw_opimm(w, VLOP_PUSHI, 0x1234);
         bimw_opimm(w, VLOP_PUSHR, 0);
         bimw_opimm(w, VLOP_PUSHI, 1);
         bimw_opimm(w, VLOP_PUSHI, 1); /* list of integers */
         builtin(w, 129);
         bimw_opref(w, VLOP_PUSHR, texts);
         builtin(w, 133);
     }},
    {"an integer as a text initialising an array entry", true,
     [](bimwriter *w) {
         uint32_t array = bimw_global(w, 4, 4);
         bimw_opimm(w, VLOP_PUSHI, 1); /* the index set 1..1 */
         bimw_opimm(w, VLOP_PUSHI, 1);
         bimw_opimm(w, VLOP_PUSHI, 1);
         builtin(w, 26);
         bimw_opimm(w, VLOP_PUSHI, 1);
         bimw_opimm(w, VLOP_PUSHI, 3); /* an array of texts over it */
         builtin(w, 14);
         bimw_opref(w, VLOP_POPGR, array);
         bimw_opimm(w, VLOP_PUSHI, 0x1234); /* the value */
         bimw_opimm(w, VLOP_PUSHR, 0);      /* no table */
         bimw_opimm(w, VLOP_PUSHI, 1);      /* the index */
         bimw_opimm(w, VLOP_PUSHI, 1);      /* one value */
         bimw_opref(w, VLOP_PUSHR, array);
         builtin(w, 22);
     }},
    {"an integer as the text of a %s conversion", false,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 0x40);
         bimw_opref(w, VLOP_PUSHR, bimw_text(w, "<%s>"));
         builtin(w, 113);
     }},
};

/* Live objects of another kind than the built-in or instruction works on:
 * the stack cells carry no type, so only the objects' own kind words tell
 * them apart. Before, a set read as a list walked a node at the address 1,
 * a list read as a set gave a size, a set took stores into its own words,
 * and an expression read as a constraint gave a type. */
void empty_set(bimwriter *w)
{
    bimw_opimm(w, VLOP_PUSHR, 0);
    bimw_opimm(w, VLOP_PUSHI, 0);
    bimw_opimm(w, VLOP_PUSHI, (int32_t)kConstGeneralIntSet);
    builtin(w, 26);
}

void empty_list(bimwriter *w)
{
    bimw_opimm(w, VLOP_PUSHR, 0);
    bimw_opimm(w, VLOP_PUSHI, 0);
    bimw_opimm(w, VLOP_PUSHI, 1); /* constant list of integers */
    builtin(w, 129);
}

const Forged kWrongKind[] = {
    {"a set copied as a list", true,
     [](bimwriter *w) {
         empty_set(w);
         builtin(w, 130);
     }},
    {"a list sized as a set", true,
     [](bimwriter *w) {
         empty_list(w);
         builtin(w, 39);
     }},
    {"a store to the first word of a set", true,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 0x40001);
         empty_set(w);
         bimw_op(w, VLOP_STOREI);
     }},
    {"a store into a set's own words (its third)", true,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 0x40001);
         empty_set(w);
         bimw_opimm(w, VLOP_PUSHI, 8);
         bimw_op(w, VLOP_ADDI);
         bimw_op(w, VLOP_STOREI);
     }},
    {"a real stored over a list's last word and what follows it", true,
     [](bimwriter *w) {
         bimw_opreal(w, VLOP_PUSHD, 2.5);
         empty_list(w);
         bimw_opimm(w, VLOP_PUSHI, 16);
         bimw_op(w, VLOP_ADDI);
         bimw_op(w, VLOP_STORED);
     }},
    {"a store into the kind word of a set", true,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, (int32_t)VLK_LIST);
         empty_set(w);
         bimw_opimm(w, VLOP_PUSHI, 8);
         bimw_op(w, VLOP_SUBI);
         bimw_op(w, VLOP_STOREI);
     }},
    {"a linear expression as a constraint has no type (a division by it fails)", true,
     [](bimwriter *w) {
         bimw_opimm(w, VLOP_PUSHI, 1);
         bimw_opreal(w, VLOP_PUSHD, 2.5);
         builtin(w, 4); /* a constant term */
         builtin(w, 9); /* its expression */
         builtin(w, 62); /* the type of a constraint */
         bimw_op(w, VLOP_DIVI);
     }},
};

TEST_F(Crafted, ObjectsOfAnotherKindAreRefused)
{
    for (const Forged &c : kWrongKind) {
        auto f = program(1, c.body);
        std::string msgs;
        TRNMmodel *m = load(f, &msgs);
        ASSERT_NE(m, nullptr) << c.what << ": " << msgs;
        EXPECT_NE(run(m, &msgs), 0) << c.what;
        TRNMunloadmod(m);
    }
}

/* Addresses of the running thread's stack: the frames of the C code that
 * runs the model (return addresses, saved registers, the interpreter's own
 * state). Before, a store through one passed as a store to a cell. */
TEST_F(Crafted, StoresIntoTheThreadsStackAreRefused)
{
    volatile int32_t local[4] = {7, 7, 7, 7};
    for (int k = 0; k < 4; k++) {
        uint32_t at = (uint32_t)(uintptr_t)&local[k];
        auto f = program(1, [at](bimwriter *w) {
            bimw_opimm(w, VLOP_PUSHI, 99);
            bimw_opimm(w, VLOP_PUSHI, (int32_t)at);
            bimw_op(w, VLOP_STOREI);
        });
        std::string msgs;
        TRNMmodel *m = load(f, &msgs);
        ASSERT_NE(m, nullptr) << msgs;
        EXPECT_NE(run(m, &msgs), 0) << k;
        EXPECT_EQ(local[k], 7) << k;
        TRNMunloadmod(m);
    }
}

/* The static data of the program and its libraries (initialised words,
 * zeroed words and the runtime's own global lock) and heap memory that is
 * no block of the runtime's memory managers (the C library's and the
 * host's). Before, a store through an address forged into them passed as a
 * store to a cell: a store into the lock's words left every later load of
 * the process waiting on a lock no thread held (the fuzz target hung so),
 * and stores into the host's heap crashed the fuzzer itself later. */
bool lock_free_for_others();

int32_t g_static_data[4] = {7, 7, 7, 7};
int32_t g_static_zero[4];

std::vector<uint8_t> store_at(uint32_t at, int32_t value)
{
    return program(1, [at, value](bimwriter *w) {
        bimw_opimm(w, VLOP_PUSHI, value);
        bimw_opimm(w, VLOP_PUSHI, (int32_t)at);
        bimw_op(w, VLOP_STOREI);
    });
}

TEST_F(Crafted, StoresIntoStaticDataOrOtherHeapMemoryAreRefused)
{
    std::vector<int32_t> heap(4, 7);
    for (int k = 0; k < 4; k++) {
        const uint32_t targets[] = {(uint32_t)(uintptr_t)&g_static_data[k],
                                    (uint32_t)(uintptr_t)&g_static_zero[k],
                                    (uint32_t)(uintptr_t)&heap[k]};
        for (uint32_t at : targets) {
            std::string msgs;
            TRNMmodel *m = load(store_at(at, 99), &msgs);
            ASSERT_NE(m, nullptr) << msgs;
            EXPECT_NE(run(m, &msgs), 0) << std::hex << at;
            TRNMunloadmod(m);
        }
        EXPECT_EQ(g_static_data[k], 7) << k;
        EXPECT_EQ(g_static_zero[k], 0) << k;
        EXPECT_EQ(heap[k], 7) << k;
    }
    for (size_t off = 0; off < sizeof dblock; off += 4) {
        std::string msgs;
        TRNMmodel *m = load(store_at((uint32_t)(uintptr_t)&dblock + (uint32_t)off, -1), &msgs);
        ASSERT_NE(m, nullptr) << msgs;
        EXPECT_NE(run(m, &msgs), 0) << off;
        TRNMunloadmod(m);
        ASSERT_TRUE(lock_free_for_others()) << "the lock's word at " << off;
    }
}

/* Built-ins that store into a cell the code names (built-in 52 makes a
 * decision variable in an empty cell): a cell of the C stack, of static
 * data or of other heap memory is refused when the model's code hands it
 * over, as the store instructions refuse it. Before, a built-in took any
 * writable word. A host calling the same built-in may still hand over a
 * cell of its own frame. */
TEST_F(Crafted, BuiltinsTakeNoForgedCellOutsideTheRuntimesBlocks)
{
    volatile int32_t local[4] = {0, 0, 0, 0};
    std::vector<int32_t> heap(4, 0);
    for (int k = 0; k < 4; k++) {
        const uint32_t targets[] = {(uint32_t)(uintptr_t)&local[k],
                                    (uint32_t)(uintptr_t)&g_static_zero[k],
                                    (uint32_t)(uintptr_t)&heap[k]};
        for (uint32_t at : targets) {
            auto f = program(1, [at](bimwriter *w) {
                bimw_opimm(w, VLOP_PUSHI, (int32_t)at);
                builtin(w, 52);
            });
            std::string msgs;
            TRNMmodel *m = load(f, &msgs);
            ASSERT_NE(m, nullptr) << msgs;
            EXPECT_NE(run(m, &msgs), 0) << std::hex << at;
            TRNMunloadmod(m);
        }
        EXPECT_EQ(local[k], 0) << k;
        EXPECT_EQ(g_static_zero[k], 0) << k;
        EXPECT_EQ(heap[k], 0) << k;
    }
}

/* Keys of set lookups (built-ins 40-42, 161-163). The compiler passes
 * booleans in the text form and decision variables, constraints and
 * objects of types in the integer form, so only what would harm memory is
 * refused: a real read or added in a set without room for reals, and a
 * word added to a set of texts or of objects that is no text or no live
 * object (read, counted and released as one later). Before, booleans and
 * decision variables as the compiler passes them were refused too. */
void key_in_new_set(bimwriter *w, uint32_t code, void (*key)(bimwriter *), int bi)
{
    key(w);
    bimw_opimm(w, VLOP_PUSHI, (int32_t)(0x40000u | 0x20000u | code)); /* modifiable */
    builtin(w, 26);
    builtin(w, bi);
    bimw_op(w, VLOP_POP);
}

void int_key(bimwriter *w) { bimw_opimm(w, VLOP_PUSHI, 0x40001); }
void true_key(bimwriter *w) { bimw_opimm(w, VLOP_PUSHI, 1); }
void real_key(bimwriter *w) { bimw_opreal(w, VLOP_PUSHD, 2.5); }
void text_key(bimwriter *w) { bimw_opref(w, VLOP_PUSHR, bimw_text(w, "k")); }

struct SetKey {
    const char *what;
    bool fails;
    uint32_t code;
    void (*key)(bimwriter *);
    int bi;
};

const SetKey kSetKeys[] = {
    {"a boolean added in the text form", false, 4, true_key, 40},
    {"a boolean looked up in the text form", false, 4, true_key, 161},
    {"a text added to a set of texts", false, 3, text_key, 40},
    {"an integer looked up in a set of texts", false, 3, int_key, 162},
    {"an integer looked up in a set of decision variables", false, 5, int_key, 162},
    {"an integer added to a set of reals", false, 2, int_key, 41},
    {"a real looked up in a set of integers", true, 1, real_key, 163},
    {"a real added to a set of texts", true, 3, real_key, 42},
    {"an integer added to a set of texts", true, 3, int_key, 41},
    {"an integer added to a set of decision variables", true, 5, int_key, 41},
    {"a text added to a set of constraints", true, 6, text_key, 40},
};

TEST_F(Crafted, SetKeysThatWouldHarmMemoryAreRefused)
{
    for (const SetKey &c : kSetKeys) {
        auto f = program(1, [&c](bimwriter *w) { key_in_new_set(w, c.code, c.key, c.bi); });
        std::string msgs;
        TRNMmodel *m = load(f, &msgs);
        ASSERT_NE(m, nullptr) << c.what << ": " << msgs;
        int st = run(m, &msgs);
        if (c.fails)
            EXPECT_NE(st, 0) << c.what;
        else
            EXPECT_EQ(st, 0) << c.what << ": " << msgs;
        TRNMunloadmod(m);
    }
}

TEST_F(Crafted, ForgedOperandsStopTheRunOrReadAsNull)
{
    for (const Forged &c : kForged) {
        auto f = program(1, c.body);
        std::string msgs;
        TRNMmodel *m = load(f, &msgs);
        ASSERT_NE(m, nullptr) << c.what << ": " << msgs;
        int st = run(m, &msgs);
        if (c.fails)
            EXPECT_NE(st, 0) << c.what;
        else
            EXPECT_EQ(st, 0) << c.what << ": " << msgs;
        TRNMunloadmod(m);
    }
}

/* C++ code that the runtime calls (a host's driver, an interpreter, a
 * module) may throw. Nothing thrown may cross the runtime's C interface,
 * and the global lock must be as it was: a lock still held by the thread
 * whose load or run failed blocks every other thread's next load. */
bool lock_free_for_others()
{
    int taken = -1;
    std::thread other([&] {
        taken = plat_lock_tryenter(&dblock);
        if (taken)
            plat_lock_leave(&dblock);
    });
    other.join();
    return taken == 1;
}

void *throwing_open(TRNMcontext *, int *, const char *, int *)
{
    vl_dblock(); /* as a driver that serialises its own state may */
    throw std::runtime_error("driver fault");
}

int no_read(TRNMcontext *, void *, char *, int) { return 0; }

TEST_F(Crafted, AnExceptionDuringALoadFailsItAndLeavesTheLock)
{
    static vliodriver ops[] = {{VLDRV_OPEN, (void *)throwing_open},
                               {VLDRV_READ, (void *)no_read},
                               {0, nullptr}};
    static const vldrvdecl list[] = {{"throwing", ops}, {nullptr, nullptr}};
    vl_dblock();
    vlregdrivers(nullptr, nullptr, list);
    vl_dbunlock();
    CaptureStderr();
    TRNMmodel *m = TRNMloadmod("throwing:model", nullptr);
    std::string msgs = GetCapturedStderr();
    EXPECT_EQ(m, nullptr);
    EXPECT_NE(msgs.find("driver fault"), std::string::npos) << msgs;
    EXPECT_TRUE(lock_free_for_others());
}

int throwing_run(TRNMcontext *, uint32_t *, vlcell *, int)
{
    vl_dblock();
    throw std::runtime_error("interpreter fault");
}

TEST_F(Crafted, AnExceptionDuringARunEndsItAndLeavesTheLock)
{
    auto f = program(1, [](bimwriter *) {});
    std::string msgs;
    TRNMmodel *m = load(f, &msgs);
    ASSERT_NE(m, nullptr) << msgs;
    static const vlinterpops throwing = {throwing_run, nullptr};
    vlsetinterp(&throwing);
    int st = run(m, &msgs);
    vlsetinterp(vlinterp_default());
    EXPECT_NE(st, 0);
    EXPECT_NE(msgs.find("interpreter fault"), std::string::npos) << msgs;
    EXPECT_TRUE(lock_free_for_others());
}

/* The fuzz target's reproducers, each of which crashed the process before:
 * named after the seed model and the first word of the file the fuzzer
 * changed. */
const char *const kReproducers[] = {
    "aggregates_w209", "format_w123",      "format_w97",          "lists_w1",
    "lists_w62",       "loan_w223",        "loan_w495",           "loops_w191",
    "records_w162",    "records_w3",       "sets_w261",           "types_named_w184",
    "types_named_w193", "types_records_w140",
    /* values of the wrong type handed to built-ins and typed instructions */
    "aggregates_w144",  "aggregates_w241",  "collections_w96",     "format_w71",
    "lists_w88",        "recursion_w33",    "sets_w205",           "subroutines_w163",
    "types_named_w195", "types_named_w45",
    /* an 8-byte store into memory mapped read-only */
    "records_w134",
    /* an integer as the file name of a problem export */
    "exportprob_name_int",
    /* a record field holding a word that is no record, printed as one */
    "types_records_w146",
    /* the table of run parameters at an address that is not word-aligned */
    "loan_w135",
    /* a real in a list of objects, read by the list's iterator */
    "lists_real_as_reference",
};

/* Reproducers whose forged values now read as null where null has a
 * meaning (a text printed as nothing, an object left alone): the run may
 * end normally, but it must end. */
const char *const kEndingReproducers[] = {"overload_w157", "types_records_w491",
                                          /* a word that is no text, in a set of texts */
                                          "types_records_w278"};

std::vector<uint8_t> read_file(const std::string &path)
{
    std::vector<uint8_t> bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back((uint8_t)c);
    fclose(f);
    return bytes;
}

TEST_F(Crafted, FuzzReproducersAreRefusedOrStopWithARunError)
{
    for (const char *name : kReproducers) {
        std::vector<uint8_t> f = read_file(kCrafted + name + ".bim");
        ASSERT_FALSE(f.empty()) << name;
        ASSERT_TRUE(bimreseal::reseal(f)) << name;
        std::string msgs;
        TRNMmodel *m = load(f, &msgs);
        if (!m) {
            EXPECT_NE(msgs.find("cannot be loaded"), std::string::npos) << name << ": " << msgs;
            continue;
        }
        EXPECT_NE(run(m, &msgs), 0) << name;
        TRNMunloadmod(m);
    }
}

TEST_F(Crafted, FuzzReproducersWithNullValuesRunToAnEnd)
{
    for (const char *name : kEndingReproducers) {
        std::vector<uint8_t> f = read_file(kCrafted + name + ".bim");
        ASSERT_FALSE(f.empty()) << name;
        ASSERT_TRUE(bimreseal::reseal(f)) << name;
        std::string msgs;
        TRNMmodel *m = load(f, &msgs);
        ASSERT_NE(m, nullptr) << name << ": " << msgs;
        run(m, &msgs);
        TRNMunloadmod(m);
    }
}

} // namespace
