/*
 * Sets and lists reached the way compiled models reach them: through the
 * interpreter's built-in instruction, with the operands the code pushes,
 * so that the built-in numbers, the operand order and the run's end on a
 * reported message hold end to end.
 */
#include "interpfixture.h"

using namespace interptest;

namespace {

class SetsInterp : public InterpTest {};

TEST_F(SetsInterp, BuiltinsByNumber)
{
    /* size of the constant range 2..6, then of a constant general set */
    EXPECT_EQ(value_of([](Asm &a) {
                  a.imm(6);
                  a.imm(2);
                  a.imm(1);
                  a.builtin(26);
                  a.builtin(39);
              }).i,
              5);
    EXPECT_EQ(value_of([](Asm &a) {
                  a.imm(8);
                  a.imm(7);
                  a.imm(8);
                  a.imm(0);
                  a.imm(3);
                  a.imm(0x40001);
                  a.builtin(26);
                  a.builtin(39);
              }).i,
              2);
    /* 4 is in 1..5 united with 9..10 */
    EXPECT_EQ(value_of([](Asm &a) {
                  a.imm(5);
                  a.imm(1);
                  a.imm(1);
                  a.builtin(26);
                  a.builtin(27); /* a modifiable copy receives the union */
                  a.imm(10);
                  a.imm(9);
                  a.imm(1);
                  a.builtin(26);
                  a.builtin(33);
                  a.imm(4);
                  a.builtin(44);
              }).i,
              1);
    /* the last element of a constant list of three */
    EXPECT_EQ(value_of([](Asm &a) {
                  a.imm(30);
                  a.imm(20);
                  a.imm(10);
                  a.imm(0);
                  a.imm(3);
                  a.imm(1);
                  a.builtin(129);
                  a.builtin(144);
              }).i,
              30);
}

TEST_F(SetsInterp, MessagesEndTheRun)
{
    RunResult r = run_body([](Asm &a) {
        a.line(3);
        a.imm(0x60001);
        a.builtin(26);
        a.builtin(37);
    });
    EXPECT_EQ(r.status, VLST_ERROR);
    EXPECT_NE(r.err.find("Trying to get an element in an empty set"), std::string::npos) << r.err;
    r = run_body([](Asm &a) {
        a.imm(0x20001);
        a.builtin(129);
        a.builtin(143);
    });
    EXPECT_EQ(r.status, VLST_ERROR);
    EXPECT_NE(r.err.find("E-1017"), std::string::npos) << r.err;
}

} // namespace
