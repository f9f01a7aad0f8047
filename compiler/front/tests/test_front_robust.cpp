/*
 * Inputs built to break the front end: nesting far past the recursion
 * limit (brackets, unary operators, blocks, types), long runs of garbage,
 * every prefix of a valid model and random byte soup. Each must end with
 * messages (or none), a tree and no crash, quickly.
 */
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "front_support.h"

// Supplies the long runs for the nesting tests. Two of the tests below pin the nesting limit from
// both sides, and the other two feed cut-off and random sources, where coming back from the parser
// is the main thing checked.
static std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

TEST(FrontRobust, DeepNestingIsCutOffWithOneMessage)
{
    // The rows reach the limit through different recursive paths: brackets, prefix operators,
    // blocks, types, list and set literals, and aggregates. A depth check missing from one path
    // would show up in its row alone.
    const std::string deep[] = {
        "x := " + repeat("(", 100000) + "1" + repeat(")", 100000),
        "x := " + repeat("-", 100000) + "1",
        "x := " + repeat("not ", 50000) + "a",
        repeat("if a then\n", 20000) + repeat("end-if\n", 20000),
        "declarations\n a: " + repeat("set of ", 50000) + "integer\nend-declarations",
        "x := " + repeat("[", 50000) + repeat("{", 50000),
        "x := " + repeat("sum(i in I) ", 20000) + "i",
    };
    for (const std::string &src : deep) {
        parsed p = parse_source(src, 1);
        EXPECT_EQ(p.rc, 1);
        EXPECT_NE(p.messages.find("E-127"), std::string::npos) << p.messages.substr(0, 200);
        // Messages are one per line, so counting line ends counts messages. At most two are
        // allowed: the thousands of closers left after the cut must not each be reported.
        EXPECT_LE(std::count(p.messages.begin(), p.messages.end(), '\n'), 2)
            << p.messages.substr(0, 400);
    }
}

TEST(FrontRobust, NestingBelowTheLimitParses)
{
    // Brackets leave no node of their own, so 30 pairs still dump as the bare 1.
    parsed p = parse_source("x := " + repeat("(", 30) + "1" + repeat(")", 30), 1);
    EXPECT_EQ(p.messages, "");
    EXPECT_EQ(p.tree, "(:= x 1)");
}

TEST(FrontRobust, EveryPrefixOfAModelEndsCleanly)
{
    const std::string model =
        "model \"P\"\n uses \"vltrns\"\n parameters N = 3 end-parameters\n"
        " declarations\n  R = 1..N\n  x: array(R) of mpvar\n  P = record a: real end-record\n"
        " end-declarations\n forward function f(n: integer): integer\n"
        " forall(i in R | i > 1) do x(i) is_integer; writeln(\"x\":5, i:3:1) end-do\n"
        " case N of 1, 2: writeln(1) else writeln(2) end-case\n"
        " repeat N -= 1 until N <= 0\n"
        " function f(n: integer): integer\n  returned := if(n > 1, n * f(n - 1), 1)\n"
        " end-function\n (! done !)\nend-model\n";
    // Starts with the empty source and ends with the whole model, which must parse without
    // messages.
    for (size_t n = 0; n <= model.size(); n++) {
        parsed p = parse_source(model.substr(0, n), 0);
        if (n == model.size()) {
            EXPECT_EQ(p.messages, "");
        } else if (n < model.size() - 2) {
            EXPECT_EQ(p.rc, 1) << model.substr(0, n);
        }
    }
}

TEST(FrontRobust, RandomBytesAndTokenSoup)
{
    static const char *const words[] = {
        "model", "end-model", "if", "then", "else", "end-if", "(", ")", "[", "]", "{", "}",
        ":=", "x", "1", "\"s\"", ",", ";", "\n", "forall", "do", "end-do", "in", "..", "|",
        "declarations", "end-declarations", ":", "array", "of", "procedure", "end-procedure",
        "record", "end-record", "case", "end-case", "+", "*", "not", "sum", "(!", "!)", "'",
        "include", "writeln", "::", "is_integer", "repeat", "until", "function", "forward",
    };
    // A fixed seed gives the same 300 sources in each run, so a failing round can be repeated.
    uint32_t seed = 12345;
    auto rnd = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are dropped.
        // Unsigned arithmetic makes the overflow above well defined.
        return seed >> 8;
    };
    for (int round = 0; round < 300; round++) {
        std::string src;
        int n = (int)(rnd() % 400);
        for (int i = 0; i < n; i++) {
            // Every third round uses raw bytes, the others known words that get deeper into the
            // grammar. Wrapping alternates with round % 2, so both kinds are tried with and
            // without a model header.
            if (round % 3 == 0)
                src.push_back((char)(rnd() & 0xFF));
            else
                src += std::string(words[rnd() % std::size(words)]) + " ";
        }
        parsed p = parse_source(src, round % 2);
        (void)p;
    }
}
