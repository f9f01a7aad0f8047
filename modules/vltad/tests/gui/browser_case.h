/*
 * The browser scenario, run by a program of each thread mode (test_browser
 * with the model on the toolkit's thread, test_marshalled_browser with a
 * host loop): a local page is shown, a form the user submits to a
 * "tad://" address reaches the model's event procedure with its posted
 * values while the page stays, a link to "TAD://x" is cancelled as well,
 * and navigations to ordinary pages (the created address again, another
 * page) raise the event with no message; the browser's functions refuse
 * another kind of control.
 */
#ifndef VORLA_VLTAD_TESTS_BROWSER_CASE_H
#define VORLA_VLTAD_TESTS_BROWSER_CASE_H

#include <gtest/gtest.h>

#include "scenario.h"

namespace browsercase {

/* The browser fills client (20, 60) to (580, 420): its page's upper block
 * (a submit button) is green, the lower (a link) blue; the second page
 * is red. */
const char *const PAGE1 =
    "<html><head><title>p1</title></head><body style='margin:0'>"
    "<form method='post' action='tad://send' style='margin:0'>"
    "<input type='hidden' name='a' value='1'><input type='hidden' name='b' value='x y!'>"
    "<input type='hidden' name='a' value='2'>"
    "<input type='submit' value='' style='display:block;width:100%;height:150px;"
    "background:#00c000;border:0;margin:0'></form>"
    "<a href='TAD://x' style='display:block;height:150px;background:#0000c0'></a>"
    "</body></html>";
const char *const PAGE2 =
    "<html><head><title>p2</title></head><body style='background:#c00000'></body></html>";

const char *const MODEL = R"(model t
uses "vltad"
parameters
 PAGE1 = ""
 PAGE2 = ""
end-parameters
declarations
 w, rdy, br, quit, n: integer
 done: boolean
end-declarations
procedure onevent(id: integer, ev: integer)
 if id = quit and ev = TAD_EVENT_PRESSED then
  done := true
 elif id = br and ev = TAD_EVENT_BROWSER_MESSAGE then
  n := n + 1
  writeln("message ", n, " '", TADbrowsergetmessage(br), "' a '", TADbrowsergetvalue(br, "a"),
          "' b '", TADbrowsergetvalue(br, "b"), "' none '", TADbrowsergetvalue(br, "none"), "'")
  fflush
  if n = 3 then
   TADbrowsergoto(br, "")
  elif n = 4 then
   TADbrowsergoto(br, PAGE2)
  end-if
 end-if
end-procedure
TADseteventcallback("onevent")
w := TADid; rdy := TADid; br := TADid; quit := TADid
TADcreatewindow(w, 40, 40, 600, 450, "Vorla browser")
TADcreatebutton(w, quit, 480, 20, 80, 30, "Quit")
TADcreatebrowser(w, br, 20, 60, 560, 360, PAGE1)
TADcreatewindow(rdy, 700, 40, 120, 60, "Vorla ready")
TADwindowshow(w)
TADwindowshow(rdy)
writeln("button '", TADbrowsergetmessage(quit), "'")
TADbrowsergoto(quit, "file:///x.html")
while (not done) do
 if TADwaitforevents then
  TADhandleevents
 end-if
end-do
writeln("end")
end-model
)";

/* Screen points of client (280, 135) and (280, 285): the two blocks. */
inline bool is(int px, int r, int g, int b)
{
    auto near = [](int v, int want) { return abs(v - want) < 48; };
    return near(px >> 16, r) && near((px >> 8) & 255, g) && near(px & 255, b);
}
inline std::string page1_shown(const scenario::Shot &s)
{
    int top = s.px(320, 175), bottom = s.px(320, 325);
    if (is(top, 0, 0xc0, 0) && is(bottom, 0, 0, 0xc0))
        return "";
    char buf[80];
    snprintf(buf, sizeof buf, "page 1 not shown: %06x %06x", top, bottom);
    return buf;
}
inline std::string page2_shown(const scenario::Shot &s)
{
    return is(s.px(320, 175), 0xc0, 0, 0) && is(s.px(320, 325), 0xc0, 0, 0) ? ""
                                                                           : "page 2 not shown";
}

const char *const NONE = "' a '' b '' none ''\n";

/* Runs a model with its parameters in the program's mode. */
typedef std::function<gentest::Result(const std::string &, const std::string &)> Runner;

/* The fixture's directory and run counter; the mode names the screenshots. */
inline void run_case(const std::string &dir, int runs, const std::string &mode, const Runner &run)
{
    std::string p1 = scenario::write_form(dir, "page1.html", PAGE1);
    std::string p2 = scenario::write_form(dir, "page2.html", PAGE2);
    scenario::Driver d;
    d.out = scenario::next_output(dir, runs);
    d.script = [mode](scenario::Driver &u) {
        u.await(std::string("message 1 '") + NONE);
        u.shot_until("browser-page1-" + mode, page1_shown);
        u.click(280, 135);
        u.await("message 2 'a=1\nb=x+y%21\na=2' a '1' b 'x y!' none ''\n");
        /* the post was cancelled: the page is still there */
        u.shot_until("browser-after-post-" + mode, page1_shown);
        u.click(280, 285);
        u.await(std::string("message 3 '") + NONE);
        u.await(std::string("message 4 '") + NONE);
        u.await(std::string("message 5 '") + NONE);
        u.shot_until("browser-page2-" + mode, page2_shown);
    };
    d.closer = [](scenario::Driver &) {
        scenario::sh(scenario::click_at(520, 35));
    };
    d.start();
    gentest::Result r = run(MODEL, "PAGE1=file://" + p1 + ",PAGE2=file://" + p2);
    d.join();
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(d.failure, "");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string none = NONE;
    EXPECT_EQ(r.out, "button ''\nmessage 1 '" + none +
                         "message 2 'a=1\nb=x+y%21\na=2' a '1' b 'x y!' none ''\n" +
                         "message 3 '" + none + "message 4 '" + none + "message 5 '" + none +
                         "end\n");
    EXPECT_EQ(r.err, "TAD Error: This routine only works with 'browser' objects.\n"
                     "TAD Error: Object with id=\"1000000003\" is a 'button' object.\n");
}

} // namespace browsercase

#endif
