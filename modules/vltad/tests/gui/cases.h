/*
 * The window scenarios, run by each thread mode's test program on its
 * fixture Gui (whose runmodel runs a model in that mode).
 */
#ifndef VORLA_VLTAD_TESTS_CASES_H
#define VORLA_VLTAD_TESTS_CASES_H

#include "scenario.h"

TEST_F(Gui, ModalWindowFromFormFileRecordsEventsInOrder)
{
    std::string form = scenario::write_form(dir, "form.xml", scenario::FORM);
    scenario::Driver d{true, std::string("modal-") + MODE, "", {}};
    d.start();
    gentest::Result r = runmodel(scenario::modal_model(), "FORM=" + form);
    d.join();
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(d.failure, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, scenario::MODAL_RECORD);
    EXPECT_EQ(r.err, "");
}

TEST_F(Gui, ModelessWindowServicedByTheModelsLoop)
{
    std::string form = scenario::write_form(dir, "form.xml", scenario::FORM);
    scenario::Driver d{false, std::string("modeless-") + MODE, "", {}};
    d.start();
    gentest::Result r = runmodel(scenario::modeless_model(), "FORM=" + form);
    d.join();
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(d.failure, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, scenario::MODELESS_RECORD);
    EXPECT_EQ(r.err, "");
}

/* A timer procedure of one modal window opens another, whose own timer
 * closes it; the first window's procedure goes on after the nested loop
 * and its next tick closes it. The form is loaded twice: two windows. */
TEST_F(Gui, NestedModalWindowsAndTimers)
{
    std::string form = scenario::write_form(dir, "form.xml", scenario::FORM);
    const char *src =
        "model t\nuses \"vltad\"\nparameters\n FORM = \"\"\nend-parameters\n"
        "declarations\n outer, inner, again, oticks, iticks: integer\nend-declarations\n"
        "procedure onevent(id: integer, ev: integer)\n"
        " if id = outer and ev = TAD_EVENT_WINDOW_OPENED then\n"
        "  writeln(\"outer opened\")\n  TADwindowsettimer(outer, 50)\n"
        " elif id = outer and ev = TAD_EVENT_TIMER then\n"
        "  oticks += 1\n  writeln(\"outer tick \", oticks)\n  TADwindowsettimer(outer, 0)\n"
        "  if oticks = 1 then\n"
        "   TADwindowopen(inner)\n   writeln(\"inner returned\")\n"
        "   TADwindowsettimer(outer, 50)\n"
        "  else\n   TADwindowclose(outer)\n  end-if\n"
        " elif id = inner and ev = TAD_EVENT_WINDOW_OPENED then\n"
        "  writeln(\"inner opened\")\n  TADwindowsettimer(inner, 50)\n"
        " elif id = inner and ev = TAD_EVENT_TIMER then\n"
        "  iticks += 1\n  writeln(\"inner tick \", iticks)\n"
        "  if iticks = 2 then\n   TADwindowsettimer(inner, 0)\n   TADwindowclose(inner)\n"
        "  end-if\n"
        " elif ev = TAD_EVENT_WINDOW_CLOSED then\n"
        "  writeln(if(id = outer, \"outer\", \"inner\"), \" closed\")\n"
        " end-if\n"
        "end-procedure\n"
        "TADseteventcallback(\"onevent\")\n"
        "outer := TADloadresource(FORM)\n"
        "again := TADloadresource(FORM)\n"
        "inner := 7\n"
        "TADcreatewindow(inner, 500, 100, 200, 150, \"Inner\")\n"
        "writeln(\"two loads \", again - outer)\n"
        "TADwindowopen(outer)\n"
        "writeln(\"end\")\nend-model\n";
    gentest::Result r = runmodel(src, "FORM=" + form);
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "two loads 6\nouter opened\nouter tick 1\ninner opened\ninner tick 1\n"
                     "inner tick 2\ninner closed\ninner returned\nouter tick 2\nouter closed\n"
                     "end\n");
    EXPECT_EQ(r.err, "");
}

/* A procedure of the right name but with a parameter is reported at each
 * event and not called; the callback still gets the events. */
TEST_F(Gui, WrongFormOfEventProcedureIsReportedAtEachEvent)
{
    std::string form = scenario::write_form(dir, "form.xml", scenario::FORM);
    const char *src =
        "model t\nuses \"vltad\"\nparameters\n FORM = \"\"\nend-parameters\n"
        "declarations\n ticks: integer\nend-declarations\n"
        "procedure main_TIMER(n: integer)\n writeln(\"called\")\nend-procedure\n"
        "procedure onevent(id: integer, ev: integer)\n"
        " if ev = TAD_EVENT_WINDOW_OPENED then\n  TADwindowsettimer(id, 50)\n end-if\n"
        " if ev = TAD_EVENT_TIMER then\n"
        "  ticks += 1\n  writeln(\"tick \", ticks)\n"
        "  if ticks = 2 then\n   TADwindowclose(id)\n  end-if\n"
        " end-if\n"
        "end-procedure\n"
        "TADseteventcallback(\"onevent\")\n"
        "TADwindowopen(TADloadresource(FORM))\n"
        "end-model\n";
    gentest::Result r = runmodel(src, "FORM=" + form);
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "tick 1\ntick 2\n");
    const std::string msg = "TAD Error: The event procedure \"main_TIMER\" should be of type:\n"
                            "procedure procname()\n";
    EXPECT_EQ(r.err, msg + msg);
}

TEST_F(Gui, RunEndsWithWindowsStillOpen)
{
    std::string form = scenario::write_form(dir, "form.xml", scenario::FORM);
    /* a modeless window shown at the end goes without WINDOW_HIDDEN */
    gentest::Result r = runmodel(
        "model t\nuses \"vltad\"\nparameters\n FORM = \"\"\nend-parameters\n"
        "declarations\n w: integer\nend-declarations\n"
        "procedure main_WINDOW_SHOWN\n writeln(\"shown\")\nend-procedure\n"
        "procedure main_WINDOW_HIDDEN\n writeln(\"hidden\")\nend-procedure\n"
        "w := TADloadresource(FORM)\nTADwindowshow(w)\nTADhandleevents\n"
        "writeln(\"end\")\nend-model\n",
        "FORM=" + form);
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "shown\nend\n");
    /* a run that stops inside an event procedure of a modal window ends
     * the window's loop and ends with its exit code */
    r = runmodel("model t\nuses \"vltad\"\nparameters\n FORM = \"\"\nend-parameters\n"
                 "declarations\n w: integer\nend-declarations\n"
                 "procedure main_WINDOW_OPENED\n TADwindowsettimer(w, 50)\nend-procedure\n"
                 "procedure main_TIMER\n writeln(\"stopping\")\n exit(3)\nend-procedure\n"
                 "procedure main_WINDOW_CLOSED\n writeln(\"closed\")\nend-procedure\n"
                 "w := TADloadresource(FORM)\nTADwindowopen(w)\n"
                 "writeln(\"after\")\nend-model\n",
                 "FORM=" + form);
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.exitcode, 3) << r.err;
    EXPECT_EQ(r.out, "stopping\n");
}

#endif
