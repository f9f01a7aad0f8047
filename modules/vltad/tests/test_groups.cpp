/*
 * Groups of objects without a display: bounds of the members, moving,
 * member removal at and inside the edges, lookups by name in any case,
 * and the messages for missing groups and objects.
 */
#include <gtest/gtest.h>

#include "../../../compiler/gen/tests/genfixture.h"

// Checks the arithmetic and the lookups of object groups through models that create buttons in a
// window that is never shown. tad() puts the same window, three buttons and a procedure printing
// the group's bounds before each test's statements, so the expected numbers follow from those
// rectangles.
DSO_INIT vltad_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

namespace {

class Groups : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vltad", vltad_init), 0);
    }
    gentest::Result tad(const std::string &body)
    {
        // Buttons 2 and 3 span the bounds, and button 4 lies inside them both before and after the
        // move made below. S starts empty, which the first message case uses as it is.
        return run("model t\nuses \"vltad\"\n"
                   "declarations\n g: integer\n S: set of integer\nend-declarations\n"
                   "procedure bounds\n"
                   " writeln(TADgroupgetx(g), \" \", TADgroupgety(g), \" \", TADgroupgetw(g), "
                   "\" \", TADgroupgeth(g))\nend-procedure\n"
                   "TADcreatewindow(1, 0, 0, 300, 300, \"w\")\n"
                   "TADcreatebutton(1, 2, 10, 10, 50, 20, \"a\")\n"
                   "TADcreatebutton(1, 3, 100, 40, 30, 30, \"b\")\n"
                   "TADcreatebutton(1, 4, 20, 15, 10, 10, \"inside\")\n" +
                   body + "\nend-model\n");
    }
};

TEST_F(Groups, BoundsMovingAndRemoval)
{
    // The members reach from 10 to 130 across and from 10 to 70 down, hence 120 by 60. Moving the
    // group shifts both by -10, but not button 4, which joins later at 20, 15. Without button 3
    // only the 50 by 20 of button 2 is left. A group made without a name is found as group_
    // followed by its id.
    gentest::Result r = tad("S := {2, 3}\ng := TADgroupcreate(S)\nbounds\n"
                            "TADgroupsetpos(g, 0, 0)\nbounds\n"
                            "TADgroupaddmember(g, 4)\nbounds\n"
                            "TADgroupremovemember(g, 4)\nbounds\n"
                            "TADgroupremovemember(g, 3)\nbounds\n"
                            "writeln(TADgroupgetid(\"group_\" + g, 1) = g)\n"
                            "TADgroupdisband(g)\nbounds");
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    /* (10,10,50x20) and (100,40,30x30); moved to the origin they are at
     * (0,0) and (90,30); a member strictly inside changes nothing, one
     * at the edge is recomputed away */
    EXPECT_EQ(r.out, "10 10 120 60\n0 0 120 60\n0 0 120 60\n0 0 120 60\n0 0 50 20\ntrue\n"
                     "-1 -1 -1 -1\n");
    const std::string gone =
        "TAD Error: A non-valid group was requested, has the group been disbanded?\n";
    // After the disbanding each of the four getters in bounds returns -1 and reports once.
    EXPECT_EQ(r.err, gone + gone + gone + gone);
}

TEST_F(Groups, Messages)
{
    // Where two things are wrong, the case fixes which is reported: the object before the group in
    // TADgroupaddmember, the window before the name in TADgroupgetid. One unknown member is enough
    // for TADgroupcreate to make no group.
    struct Case {
        const char *code, *out, *err;
    } cases[] = {
        {"writeln(TADgroupcreate(S))", "-1\n",
         "There must be at least one item assigned to a group.\n"},
        {"S := {2, 77}\nwriteln(TADgroupcreate(S))", "-1\n",
         "Could not find object with id=\"77\".\n"},
        {"TADgroupaddmember(123, 2)", "", "Could not find group with id=\"123\".\n"},
        {"TADgroupaddmember(123, 77)", "", "Could not find object with id=\"77\".\n"},
        {"TADgroupdisband(123)", "", "Could not find group with id=\"123\".\n"},
        {"writeln(TADgroupgetid(\"nosuch\", 1))", "-1\n",
         "Could not find group with name=\"nosuch\" for windowID 1.\n"},
        {"writeln(TADgroupgetid(\"nosuch\", 9))", "-1\n",
         "Could not find window with id=\"9\".\n"},
    };
    for (const Case &c : cases) {
        gentest::Result r = tad(c.code);
        ASSERT_EQ(r.rc, 0) << r.msgs << c.code;
        EXPECT_EQ(r.status, 0) << c.code;
        EXPECT_EQ(r.out, c.out) << c.code;
        EXPECT_EQ(r.err, std::string("TAD Error: ") + c.err) << c.code;
    }
    // This call must end the run with an error status, unlike the unknown name above, which gives
    // -1 and lets the run go on.
    gentest::Result r = tad("writeln(TADgroupgetid(\"\", 1))");
    EXPECT_NE(r.status, 0);
}

} // namespace
