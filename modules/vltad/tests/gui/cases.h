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
    scenario::Driver d;
    d.out = scenario::next_output(dir, runs);
    d.script = [](scenario::Driver &u) {
        scenario::form_script(u, true, std::string("modal-") + MODE);
    };
    d.closer = scenario::click_quit;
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
    scenario::Driver d;
    d.out = scenario::next_output(dir, runs);
    d.script = [](scenario::Driver &u) {
        scenario::form_script(u, false, std::string("modeless-") + MODE);
    };
    d.closer = scenario::click_quit;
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

/* Menus: two menus of a window, one from a string (with a separator),
 * one from a set, picked by the user; each pick is a MENU event of the
 * window with the item's text. A menu without items is refused. */
TEST_F(Gui, MenuItemsPickedByTheUserReachTheModel)
{
    const char *src =
        "model t\nuses \"vltad\"\n"
        "declarations\n w, picks: integer\n VIEW = {\"Zoom\"}\nend-declarations\n"
        "procedure onevent(id: integer, ev: integer)\n"
        " if ev = TAD_EVENT_WINDOW_OPENED then\n"
        "  TADwindowaddmenu(w, \"File\", \"Open,TADseparator,Save\")\n"
        "  TADwindowaddmenu(w, \"View\", VIEW)\n"
        "  TADwindowaddmenu(w, \"Bad\", \",,\")\n"
        "  writeln(\"opened\")\n"
        " elif ev = TAD_EVENT_MENU then\n"
        "  picks += 1\n  writeln(\"menu \", id - w, \" '\", TADgeteventtext, \"'\")\n"
        "  if picks = 2 then\n   TADwindowclose(w)\n  end-if\n"
        " elif ev = TAD_EVENT_WINDOW_CLOSED then\n  writeln(\"closed\")\n"
        " end-if\n fflush\n"
        "end-procedure\n"
        "TADseteventcallback(\"onevent\")\n"
        "w := 5\n"
        "TADcreatewindow(w, 40, 40, 300, 200, \"Vorla menu test\")\n"
        "TADcreatebutton(w, 6, 200, 150, 80, 30, \"Button\")\n"
        "TADwindowopen(w)\n"
        "writeln(\"end\")\nend-model\n";
    using scenario::Shot;
    const int X = scenario::WINX, Y = scenario::WINY;
    scenario::Driver d;
    d.out = scenario::next_output(dir, runs);
    d.script = [&](scenario::Driver &u) {
        u.await("opened\n");
        u.focus("^Vorla menu test$");
        /* the two titles drawn in the menu bar */
        std::vector<int> titles;
        u.shot_until(std::string("menu-") + MODE, [&](const Shot &s) {
            titles = scenario::dark_runs(s, X, X + 250, Y + 3, Y + 22);
            return titles.size() == 2 ? "" : "menu bar not drawn";
        });
        /* a menu is open when its items are drawn below the bar, where
         * the window's client area is empty */
        auto popup = [&](int x, bool open) {
            u.shot_until(std::string("menu-popup-") + MODE, [=](const Shot &s) {
                return s.dark_in(x, Y + 32, x + 60, Y + 110) == open ? "" : "menu not drawn";
            });
        };
        if (!u.ok())
            return;
        u.step(scenario::click_screen(titles[0], Y + 12));
        popup(titles[0], true);
        u.key("Down Down Return"); /* Open, then Save past the separator */
        u.await("menu 0 'Save'\n");
        popup(titles[0], false);
        u.step(scenario::click_screen(titles[1], Y + 12));
        popup(titles[1], true);
        u.key("Down Return");
        u.await("menu 0 'Zoom'\n");
    };
    /* Escape closes an open menu, then the window */
    d.closer = [](scenario::Driver &) {
        scenario::sh("timeout 60 xdotool search --onlyvisible --name '^Vorla menu test$' "
                     "windowfocus key Escape");
    };
    d.start();
    gentest::Result r = runmodel(src, "");
    d.join();
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(d.failure, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "opened\nmenu 0 'Save'\nmenu 0 'Zoom'\nclosed\nend\n");
    EXPECT_EQ(r.err, "TAD Error: The set of menu items must contain at least one element.\n");
}

/* The window's own menu saves a screenshot: a name of an unknown format
 * is refused with a message and the user is asked again; a PNG name
 * gives a PNG of the window's size with its controls where they are. */
TEST_F(Gui, SaveScreenshotCommandAsksAgainUntilAnImageIsSaved)
{
    const char *src =
        "model t\nuses \"vltad\"\n"
        "declarations\n w: integer\nend-declarations\n"
        "procedure onevent(id: integer, ev: integer)\n"
        " if ev = TAD_EVENT_WINDOW_OPENED then\n  writeln(\"opened\")\n  fflush\n"
        " elif id = w + 2 and ev = TAD_EVENT_PRESSED then\n  TADwindowclose(w)\n"
        " end-if\n"
        "end-procedure\n"
        "TADseteventcallback(\"onevent\")\n"
        "w := 10\n"
        "TADcreatewindow(w, 40, 40, 320, 200, \"Vorla shot test\")\n"
        "TADcreatebutton(w, 11, 20, 20, 100, 30, \"Shot\")\n"
        "TADcreatebutton(w, 12, 200, 150, 100, 30, \"Quit\")\n"
        "TADwindowopen(w)\n"
        "writeln(\"end\")\nend-model\n";
    using scenario::Shot;
    static const scenario::Rect controls[] = {{"shot", 20, 20, 100, 30},
                                              {"quit", 200, 150, 100, 30}};
    const std::string bad = dir + "/shot.xyz", good = dir + "/shot.png";
    const std::string chooser = "^Select a file$", box = "^(Vorla|Vltad_gui_test_marshalled)$";
    scenario::Driver d;
    d.out = scenario::next_output(dir, runs);
    d.script = [&](scenario::Driver &u) {
        u.await("opened\n");
        u.focus("^Vorla shot test$");
        u.shot_until(std::string("shot-") + MODE, [](const Shot &s) {
            return scenario::probe(s, controls, scenario::WINX, scenario::WINY);
        });
        /* the client area's context menu, drawn to the right of and
         * below the pointer, where the window is empty */
        u.click(20, 80, 3);
        u.shot_until(std::string("shot-menu-") + MODE, [](const Shot &s) {
            int x = scenario::WINX + 20, y = scenario::WINY + 80;
            return s.dark_in(x + 5, y + 5, x + 115, y + 45) ? "" : "menu not drawn";
        });
        u.key("v"); /* Sa&ve screenshot... */
        /* names match without regard to case, and the chooser comes with
         * a helper window named after the program: the message is looked
         * for once the chooser has gone */
        u.answer(chooser, bad);
        u.focus(box);
        u.key("Escape"); /* answers the message, whose only answer is OK */
        u.answer(chooser, good);
        auto saved = [&] { return scenario::identify(good) == "PNG 320 200"; };
        if (u.ok() && !scenario::wait_for(saved))
            u.fail("no PNG of 320 x 200: '" + scenario::identify(good) + "'");
        Shot img;
        if (u.ok() && !scenario::read_shot(good, &img))
            u.fail("the PNG cannot be read");
        if (u.ok())
            u.fail(scenario::probe(img, controls, 0, 0));
    };
    /* a chooser that a failed step left open is cancelled, Escape leaves
     * the message */
    d.closer = [&](scenario::Driver &) {
        if (scenario::shown(chooser))
            scenario::wm_close(chooser, 10);
        scenario::sh("xdotool key Escape");
        scenario::sh(scenario::click_at(250, 165));
    };
    d.start();
    gentest::Result r = runmodel(src, "");
    d.join();
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(d.failure, "");
    EXPECT_EQ(r.out, "opened\nend\n");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(access(bad.c_str(), F_OK), 0) << "an image of an unknown format was written";
    unlink(good.c_str());
}

/* A modeless window closed from its frame (the window manager's close
 * request, or Close of the window's own menu) asks the model first: the
 * first close is let through (WINDOW_HIDDEN; the window stays open for
 * the window functions until TADwindowhide, so its procedure hides it
 * before it shows it again, in a new dialog that may take the address
 * of the one deleted under the close), the second is refused with
 * TADwindowkeep, and every later one is refused. */
TEST_F(Gui, ModelessWindowClosedFromItsFrameGoesThroughTheRefusableClose)
{
    const char *src =
        "model t\nuses \"vltad\"\n"
        "declarations\n w, shows, closes: integer\n done: boolean\nend-declarations\n"
        "procedure onevent(id: integer, ev: integer)\n"
        " if ev = TAD_EVENT_WINDOW_SHOWN then\n  shows += 1\n  writeln(\"shown \", shows)\n"
        " elif ev = TAD_EVENT_WINDOW_CLOSING then\n"
        "  closes += 1\n  writeln(\"closing \", closes)\n"
        "  if closes = 2 then\n   TADwindowkeep\n  end-if\n"
        " elif ev = TAD_EVENT_WINDOW_HIDDEN then\n  writeln(\"hidden\")\n"
        "  TADwindowshow(w)\n  TADwindowhide(w)\n  TADwindowshow(w)\n"
        " elif ev = TAD_EVENT_PRESSED then\n"
        "  writeln(\"quit\")\n  TADwindowhide(w)\n  done := true\n"
        " end-if\n fflush\n"
        "end-procedure\n"
        "TADseteventcallback(\"onevent\")\n"
        "w := 5\n"
        "TADcreatewindow(w, 40, 40, 300, 200, \"Vorla close test\")\n"
        "TADcreatebutton(w, 6, 200, 150, 80, 30, \"Quit\")\n"
        "TADwindowshow(w)\n"
        "while (not done) do\n if TADwaitforevents then\n  TADhandleevents\n end-if\nend-do\n"
        "writeln(\"end\")\nend-model\n";
    const std::string name = "^Vorla close test$";
    scenario::Driver d;
    d.out = scenario::next_output(dir, runs);
    d.script = [&](scenario::Driver &u) {
        u.await("shown 1\n");
        u.focus(name);
        if (u.ok() && !scenario::wm_close(name))
            u.fail("no close request sent");
        u.await("closing 1\nhidden\nshown 2\n");
        u.focus(name);
        if (u.ok() && !scenario::wm_close(name))
            u.fail("no close request sent");
        u.await("closing 2\n");
        /* Close of the window's own menu is the same request */
        u.click(20, 60, 3);
        u.shot_until(std::string("close-menu-") + MODE, [](const scenario::Shot &s) {
            int x = scenario::WINX + 20, y = scenario::WINY + 60;
            return s.dark_in(x + 5, y + 5, x + 115, y + 45) ? "" : "menu not drawn";
        });
        u.key("c");
        u.await("closing 3\n");
    };
    d.closer = [](scenario::Driver &) {
        scenario::sh(scenario::click_at(240, 165));
    };
    d.start();
    gentest::Result r = runmodel(src, "");
    d.join();
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(d.failure, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "shown 1\nclosing 1\nhidden\nshown 2\nclosing 2\nclosing 3\nquit\nend\n");
    EXPECT_EQ(r.err, "TAD Error: A window with id=5 is already visible.\n");
}

/* Texts reach the window in the display code page and come back from it:
 * under a Latin-1 locale the euro sign of a caption has no place (the
 * code page's question mark stands for it) while its other letter comes
 * back with the typed one as it was; under UTF-8 all of them do. */
TEST_F(Gui, TextsPassThroughTheDisplayCodePage)
{
    const char *src =
        "model t\nuses \"vltad\"\n"
        "declarations\n w: integer\nend-declarations\n"
        "procedure onevent(id: integer, ev: integer)\n"
        " if ev = TAD_EVENT_WINDOW_OPENED then\n  writeln(\"opened\")\n"
        " elif ev = TAD_EVENT_CHANGED then\n  writeln(\"changed '\", TADgeteventtext, \"'\")\n"
        " elif ev = TAD_EVENT_PRESSED then\n  TADwindowclose(w)\n"
        " end-if\n fflush\n"
        "end-procedure\n"
        "TADseteventcallback(\"onevent\")\n"
        "w := 20\n"
        "TADcreatewindow(w, 40, 40, 300, 200, \"Vorla text test\")\n"
        "TADcreateinput(w, 21, 20, 20, 200, 30, \"\u00e4\u20ac\")\n"
        "TADcreatebutton(w, 22, 200, 150, 80, 30, \"Quit\")\n"
        "TADwindowopen(w)\n"
        "writeln(\"end\")\nend-model\n";
    static const struct {
        const char *locale, *changed;
    } cases[] = {{"C.UTF-8", "changed '\u00e4\u20acx'\n"},
                 {"fr_FR.ISO-8859-1", "changed '\u00e4?x'\n"}};
    const char *old = getenv("LC_ALL");
    std::string keep = old ? old : "";
    for (const auto &c : cases) {
        /* the runtime takes the system code page from the locale's name
         * when it starts */
        TRNMfinish();
        setenv("LC_ALL", c.locale, 1);
        ASSERT_EQ(TRNMinit(), 0);
        ASSERT_EQ(TRNMregstatdso("vltad", vltad_init), 0);
        scenario::Driver d;
        d.out = scenario::next_output(dir, runs);
        d.script = [&](scenario::Driver &u) {
            static const scenario::Rect controls[] = {{"input", 20, 20, 200, 30},
                                                      {"quit", 200, 150, 80, 30}};
            u.await("opened\n");
            u.focus("^Vorla text test$");
            u.shot_until(std::string("text-") + MODE, [](const scenario::Shot &s) {
                return scenario::probe(s, controls, scenario::WINX, scenario::WINY);
            });
            u.click(195, 35); /* after the caption's two letters */
            u.step("xdotool type x");
            u.await(c.changed);
        };
        d.closer = [](scenario::Driver &) {
            scenario::sh(scenario::click_at(240, 165));
        };
        d.start();
        gentest::Result r = runmodel(src, "");
        d.join();
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_EQ(d.failure, "") << c.locale;
        EXPECT_EQ(r.out, std::string("opened\n") + c.changed + "end\n") << c.locale;
    }
    if (old)
        setenv("LC_ALL", keep.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

#endif
