/*
 * The module's binding without a display: resource ids, colours, the two
 * control parameters, the constants, the callback functions' checks and
 * the window functions' checks of windows that are not open.
 */
#include <gtest/gtest.h>

#include "../../../compiler/gen/tests/genfixture.h"

// Runs small model sources that use the module in the test process and compares what they write
// with exact texts. SetUp registers the module's init function under the name the sources ask for,
// and tad() wraps a few statements into a whole model and runs it. The tables then pair a fragment
// with its expected output and error text.
DSO_INIT vltad_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

namespace {

class Tad : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        // The name must equal the one in the uses line of tad(). A fatal failure here keeps the
        // test body from running.
        ASSERT_EQ(TRNMregstatdso("vltad", vltad_init), 0);
    }
    gentest::Result tad(const std::string &body)
    {
        return run("model t\nuses \"vltad\"\n" + body + "\nend-model\n");
    }
};

TEST_F(Tad, ResourceIdsCountFromOneThousandMillionInEachRun)
{
    // The second pass expects the same two numbers, so the counter has to start again with the
    // run; one kept for the whole process would print 1000000002 here.
    for (int i = 0; i < 2; i++) {
        gentest::Result r = tad("writeln(TADid, \" \", TADid)");
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_EQ(r.out, "1000000000 1000000001\n");
    }
}

TEST_F(Tad, ColoursFromComponents)
{
    // Red is the lowest byte, then green, then blue: 1.7, 2, 3 gives 1 + 2 * 256 + 3 * 65536.
    // Fractions are cut towards zero before the range check, so 255.9 counts as 255 and -0.5 as 0
    // without a message, while 256 and -1 are refused.
    struct Case {
        const char *args;
        int colour;
        bool message;
    } cases[] = {
        {"255, 0, 0", 255, false},       {"0, 0, 255.9", 16711680, false},
        {"1.7, 2, 3", 1 + 512 + 196608, false}, {"256, 0, 0", 0, true},
        {"0, -0.5, 0", 0, false}, {"0, -1, 0", 0, true},         {"0, 0, 1000", 0, true},
    };
    for (const Case &c : cases) {
        gentest::Result r = tad(std::string("writeln(TADcolor(") + c.args + "))");
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.out, std::to_string(c.colour) + "\n") << c.args;
        EXPECT_EQ(r.err, c.message ? "TAD Error: R, G, B components must be between 0 and 255. "
                                     "Returning black.\n"
                                   : "")
            << c.args;
    }
    // Orange is 255 + 128 * 256 = 33023. The menu and unselection events share the number 60, so
    // the number alone does not tell them apart.
    EXPECT_EQ(tad("writeln(TAD_RED, \" \", TAD_WHITE, \" \", TAD_ORANGE, \" \", TAD_DEFAULT, \" \","
                  " TAD_EVENT_MENU, \" \", TAD_EVENT_UNSELECTION, \" \","
                  " TAD_EVENT_MOUSE_RIGHTDOWN_BEFORE)")
                  .out,
              "255 16777215 33023 9 60 60 51\n");
}

TEST_F(Tad, ControlParameters)
{
    // The transparency is stored as given, without a limit at 255: 300 reads back as 300. The
    // other parameter becomes true from the comparison 5 > 0.
    gentest::Result r = tad("writeln(getparam(\"tad_highquality\"), \" \", "
                            "getparam(\"tad_transparency\"))\n"
                            "setparam(\"tad_transparency\", 5)\n"
                            "setparam(\"tad_highquality\", getparam(\"tad_transparency\") > 0)\n"
                            "setparam(\"tad_transparency\", 300)\n"
                            "writeln(getparam(\"tad_highquality\"), \" \", "
                            "getparam(\"tad_transparency\"))");
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "false 255\ntrue 300\n");
}

/* Checks made before any window exists, so no display is needed. */
TEST_F(Tad, CallbackAndWindowChecks)
{
    struct Case {
        const char *code;
        const char *message;
    } cases[] = {
        {"TADseteventcallback(\"\")",
         "The name given to TADseteventcallback should not be empty.\n"},
        {"TADseteventcallback(\"nosuch\")", "The procedure 'nosuch' is not defined.\n"},
        {"TADseteventcallback(\"x\")", "The identifier 'x' is not a procedure.\n"},
        {"TADseteventcallback(\"oneparam\")",
         "The event procedure should be of type:\n"
         "procedure procname(id:integer,eventtype:integer)\n"},
        {"TADregisterautogenevents",
         "The auto-generated procedure 'AutoGen_guievents' is not defined.\n"},
        {"TADwindowopen(0)", "Object with id=\"0\" is not a window.\n"},
        {"TADwindowshow(0)", "Object with id=0 is not a window.\n"},
        {"TADwindowopen(5)", "Could not find object with id=\"5\".\n"},
        {"TADwindowclose(1)", "Cannot close invisible window with id=\"1\". \n"},
        {"TADwindowhide(1)", "Cannot hide invisible window with id=\"1\". \n"},
        {"TADwindowsettimer(1, 10)",
         "Cannot set a timer on an invisible window(with id=\"1\"). \n"},
        {"TADwindowaddmenu(1, \"File\", \"Open,Close\")",
         "Window with id=\"1\" must be visible. \n"},
        {"TADcreatewindow(1, 0, 0, 10, 10, \"again\")", "An object with id=1 already exists.\n"},
        {"TADcreatebutton(1, 0, 0, 0, 10, 10, \"root\")", "An object with id=0 already exists.\n"},
        {"TADcreatebutton(9, 2, 0, 0, 10, 10, \"b\")", "Could not find parent window with id=9.\n"},
        {"TADcreatebutton(1, 2, 0, 0, 10, 10, \"b\")\nTADcreatebutton(2, 3, 0, 0, 10, 10, \"c\")",
         "The specified parent with id=2 must be a window.\n"},
        {"TADcreatetab(1, 2, 0, 0, 10, 10, EMPTY)",
         "At least one tab is required for object with id=2.\n"},
        {"TADdestroy(44)", "Could not find object with id=\"44\".\n"},
    };
    for (const Case &c : cases) {
        // The declarations feed the cases: x is an identifier that is no procedure, oneparam has
        // one parameter too few, and EMPTY is a set without elements. Window 1 is created but not
        // shown, which the close, hide, timer and menu cases rely on.
        gentest::Result r =
            tad(std::string("declarations\n x: integer\n EMPTY: set of string\nend-declarations\n"
                            "procedure oneparam(id: integer)\nend-procedure\n"
                            "TADcreatewindow(1, 0, 0, 100, 100, \"w\")\n") +
                c.code + "\nwriteln(\"goes on\")");
        ASSERT_EQ(r.rc, 0) << r.msgs << c.code;
        EXPECT_EQ(r.status, 0) << c.code;
        // A refused call only reports: the statement after it must still run.
        EXPECT_EQ(r.out, "goes on\n") << c.code;
        EXPECT_EQ(r.err, std::string("TAD Error: ") + c.message) << c.code;
    }
}

} // namespace
