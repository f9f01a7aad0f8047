/*
 * Tests of the stand-alone drawing module: a model that draws runs to its
 * end with nothing drawn, QEN_RGB computes the IDE's colours and refuses
 * components outside 0..255 with its message and black, QENaddplot gives
 * 0, and the constants are the IDE's.
 */
#include <gtest/gtest.h>

#include "../../../compiler/gen/tests/genfixture.h"

DSO_INIT vlqen_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

namespace {

class Qen : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        // Registers the entry point under the name that the uses clause in qenmodel asks for, so
        // this must come before any model runs.
        ASSERT_EQ(TRNMregstatdso("vlqen", vlqen_init), 0);
    }
};

std::string qenmodel(const std::string &body)
{
    return "model t\nuses \"vlqen\"\n" + body + "\nend-model\n";
}

TEST_F(Qen, DrawingModelRunsToItsEndWithNothingDrawn)
{
    // The plot number that QENaddplot returns is passed on to the drawing calls, and the second
    // QENaddplot tries an empty name and a negative colour. Both numbers must print as 0.
    gentest::Result r = run(qenmodel(
        "declarations\n p: integer\n end-declarations\n"
        "p := QENaddplot(\"Route\", QEN_RED)\n"
        "QENerase\n"
        "QENzoom(0, 0, 10, 10)\n"
        "QENdrawpoint(p, 1.5, 2)\n"
        "QENdrawline(p, 0, 0, 3, 4)\n"
        "QENdrawarrow(p, 0, 0, 3, 4)\n"
        "QENdrawlabel(p, 1, 1, \"depot\")\n"
        "QENdrawrectangle(p, 0, 0, 2, 2)\n"
        "QENdrawellipse(p, 0, 0, 2, 1)\n"
        "QENpause(\"next\")\n"
        "writeln(p, \" \", QENaddplot(\"\", -7), \" end\")"));
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 0 end\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Qen, ColoursAreTheIdesAndOutOfRangeIsBlack)
{
    // A colour is R + 256 G + 65536 B. The case 1, 2, 3 gives 1 + 512 + 196608 = 197121; its three
    // different components would expose a swapped order.
    struct Case {
        const char *args;
        int colour;
        bool message;
    } cases[] = {
        {"255, 0, 0", 255, false},         {"0, 0, 255", 16711680, false},
        {"0, 255, 0", 65280, false},       {"255, 255, 255", 16777215, false},
        {"1, 2, 3", 1 + 512 + 196608, false}, {"256, 0, 0", 0, true},
        {"0, -1, 0", 0, true},             {"0, 0, 1000", 0, true},
    };
    for (const Case &c : cases) {
        gentest::Result r = run(qenmodel(std::string("writeln(QEN_RGB(") + c.args + "))"));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        // A refused component prints the message and yields 0, but the model must still end
        // normally.
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.out, std::to_string(c.colour) + "\n") << c.args;
        EXPECT_EQ(r.err, c.message ? "vlqen: R, G, B components must be between 0 and 255. "
                                     "Returning black.\n"
                                   : "")
            << c.args;
    }
    // The mixed colours are sums of the primaries, for example yellow = 255 + 65280 = 65535. The
    // expected numbers follow the order of the writeln arguments, with red last.
    EXPECT_EQ(output(qenmodel("writeln(QEN_MAXPLOTS, \" \", QEN_BLACK, \" \", QEN_GREEN, \" \", "
                              "QEN_BLUE, \" \", QEN_YELLOW, \" \", QEN_MAGENTA, \" \", "
                              "QEN_CYAN, \" \", QEN_WHITE, \" \", QEN_RED)")),
              "20 0 65280 16711680 65535 16711935 16776960 16777215 255\n");
}

} // namespace
