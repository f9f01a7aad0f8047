/*
 * What the window tests share: the form file, the models whose event
 * procedures record what they receive, the records expected, and the
 * driver that clicks and types on the virtual display with xdotool while
 * the model runs. The same scenarios run with the model on the toolkit's
 * thread (test_direct) and with a host loop on the main thread and the
 * model on another (test_marshalled); both must give the same records.
 *
 * Nothing here waits for a time: the driver waits for the window to be
 * shown (xdotool's --sync), the X server delivers its input in order, and
 * the screenshot is taken again until the controls are drawn.
 */
#ifndef VORLA_VLTAD_TESTS_SCENARIO_H
#define VORLA_VLTAD_TESTS_SCENARIO_H

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../../../../compiler/gen/tests/genfixture.h"

DSO_INIT vltad_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

namespace scenario {

/* The form: window at (40, 40), 400 x 300, without a frame on the
 * virtual display (no window manager), so client (x, y) is screen
 * (40 + x, 40 + y). */
const int WINX = 40, WINY = 40;
const char *const FORM =
    "<?xml version=\"1.0\"?>\n"
    "<tad_head>\n"
    " <form name=\"main\" title=\"Vorla form test\" posx=\"40\" posy=\"40\" width=\"400\""
    " height=\"300\">\n"
    "  <object class=\"BUTTON\" id=\"1\" name=\"ok\" caption=\"OK\" posx=\"20\" posy=\"20\""
    " width=\"100\" height=\"30\" state=\"3\"/>\n"
    "  <object class=\"BUTTON\" id=\"2\" name=\"stop\" caption=\"Stop\" posx=\"140\" posy=\"20\""
    " width=\"100\" height=\"30\" state=\"3\"/>\n"
    "  <object class=\"INPUT\" id=\"3\" name=\"entry\" caption=\"\" posx=\"20\" posy=\"70\""
    " width=\"200\" height=\"30\" state=\"3\"/>\n"
    "  <object class=\"LIST\" id=\"4\" name=\"choices\" caption=\"red,green,blue\" posx=\"20\""
    " posy=\"120\" width=\"150\" height=\"100\" state=\"3\"/>\n"
    "  <object class=\"BUTTON\" id=\"5\" name=\"quit\" caption=\"Quit\" posx=\"260\""
    " posy=\"20\" width=\"100\" height=\"30\" state=\"3\"/>\n"
    " </form>\n"
    "</tad_head>\n";

struct Rect {
    const char *what;
    int x, y, w, h; /* client coordinates, as in the form */
};
const Rect CONTROLS[] = {{"ok", 20, 20, 100, 30},     {"stop", 140, 20, 100, 30},
                         {"entry", 20, 70, 200, 30},  {"choices", 20, 120, 150, 100},
                         {"quit", 260, 20, 100, 30}};

/* The event procedures: the callback records every event but mouse
 * moves (their number depends on the pointer's path), by the id's offset
 * from the window and the type; the named procedures record what they
 * are for. */
const char *const PROCEDURES =
    "declarations\n w: integer\n closes: integer\n done: boolean\nend-declarations\n"
    "procedure logevent(id: integer, ev: integer)\n"
    " if ev <> TAD_EVENT_MOUSE_MOVED then\n  writeln(\"event \", id - w, \" \", ev)\n end-if\n"
    "end-procedure\n"
    "procedure ok_main_PRESSED\n writeln(\"ok pressed\")\nend-procedure\n"
    "procedure stop_main_MOUSE_LEFTDOWN_BEFORE\n"
    " writeln(\"stop before: cancelled\")\n TADcancelevent\nend-procedure\n"
    "procedure stop_main_PRESSED\n writeln(\"stop pressed\")\nend-procedure\n"
    "procedure entry_main_CHANGED\n"
    " writeln(\"entry changed '\", TADgeteventtext, \"'\")\nend-procedure\n"
    "procedure entry_main_KEYDOWN\n"
    " writeln(\"entry key '\", TADgeteventtext, \"'\")\nend-procedure\n"
    "procedure choices_main_SELECTION\n"
    " writeln(\"choices selected '\", TADgeteventtext, \"'\")\nend-procedure\n"
    "procedure main_WINDOW_CLOSING\n closes := closes + 1\n writeln(\"closing \", closes)\n"
    " if closes = 1 then\n  TADwindowkeep\n end-if\nend-procedure\n"
    "procedure main_WINDOW_CLOSED\n writeln(\"closed\")\nend-procedure\n";

inline std::string modal_model()
{
    return std::string("model t\nuses \"vltad\"\nparameters\n FORM = \"\"\nend-parameters\n") +
           PROCEDURES +
           "procedure quit_main_PRESSED\n writeln(\"quit pressed\")\n TADwindowclose(w)\n"
           "end-procedure\n"
           "TADseteventcallback(\"logevent\")\n"
           "w := TADloadresource(FORM)\n"
           "TADwindowopen(w)\n"
           "writeln(\"end\")\nend-model\n";
}

/* The modeless window is serviced by the model's own loop. */
inline std::string modeless_model()
{
    return std::string("model t\nuses \"vltad\"\nparameters\n FORM = \"\"\nend-parameters\n") +
           PROCEDURES +
           "procedure quit_main_PRESSED\n writeln(\"quit pressed\")\n TADwindowhide(w)\n"
           " done := true\nend-procedure\n"
           "TADseteventcallback(\"logevent\")\n"
           "w := TADloadresource(FORM)\n"
           "TADwindowshow(w)\n"
           "while (not done) do\n"
           " if TADwaitforevents then\n  TADhandleevents\n end-if\nend-do\n"
           "writeln(\"end\")\nend-model\n";
}

/* A modal window: the press on ok comes with its mouse events; the press
 * on stop is cancelled by its BEFORE procedure (no MOUSE_LEFTDOWN, no
 * PRESSED; the release still comes); each typed key comes as KEYDOWN,
 * the text's CHANGED and KEYUP (the input starts with the blank a form
 * gives an empty caption); F1 is the text of code 112; the list selects
 * on the press; Escape asks to close, which WINDOW_CLOSING refuses; quit
 * closes the window from the model. */
const char *const MODAL_RECORD =
    "event 0 4\n"
    "event 1 50\nevent 1 11\nevent 1 10\nevent 1 1\nok pressed\n"
    "event 2 50\nstop before: cancelled\nevent 2 10\n"
    "event 3 50\nevent 3 11\nevent 3 10\n"
    "event 3 16\nentry key 'A'\nevent 3 3\nentry changed ' a'\nevent 3 17\n"
    "event 3 16\nentry key 'B'\nevent 3 3\nentry changed ' ab'\nevent 3 17\n"
    "event 3 16\nentry key 'p'\nevent 3 17\n"
    "event 4 50\nevent 4 11\nevent 4 2\nchoices selected 'green'\nevent 4 10\n"
    "event 4 16\nevent 0 18\nclosing 1\nevent 4 17\n"
    "event 5 50\nevent 5 11\nevent 5 10\nevent 5 1\nquit pressed\n"
    "event 0 5\nclosed\n"
    "end\n";

/* A modeless window raises no mouse or key events, so the press on stop
 * is not cancelled; hiding it raises nothing. */
const char *const MODELESS_RECORD =
    "event 0 6\n"
    "event 1 1\nok pressed\n"
    "event 2 1\nstop pressed\n"
    "event 3 3\nentry changed ' a'\nevent 3 3\nentry changed ' ab'\n"
    "event 4 2\nchoices selected 'green'\n"
    "event 5 1\nquit pressed\n"
    "end\n";

inline std::string artifacts()
{
    const char *d = getenv("VLTAD_ARTIFACTS");
    std::string dir = d && *d ? d : std::string(VORLA_BINARY_DIR) + "/vltad-artifacts";
    mkdir(dir.c_str(), 0755);
    return dir;
}

inline int sh(const std::string &cmd) { return system(cmd.c_str()); }

/* Screen (x, y) of a point of the form's client area. */
inline std::string at(int x, int y)
{
    return std::to_string(WINX + x) + " " + std::to_string(WINY + y);
}

/* Pixels of a screenshot as 0xRRGGBB, read through ImageMagick. */
struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    int px(int x, int y) const
    {
        size_t o = ((size_t)y * (size_t)w + (size_t)x) * 3;
        return rgb[o] << 16 | rgb[o + 1] << 8 | rgb[o + 2];
    }
};

inline bool read_shot(const std::string &png, Shot *s)
{
    std::string raw = png + ".rgb";
    if (sh("convert '" + png + "' -depth 8 'RGB:" + raw + "'") != 0)
        return false;
    std::string bytes = gentest::slurp(raw);
    unlink(raw.c_str());
    s->w = 1024;
    s->h = 768;
    if (bytes.size() != (size_t)s->w * s->h * 3)
        return false;
    s->rgb.assign(bytes.begin(), bytes.end());
    return true;
}

/* Each control's four edges, found from outside as the first pixel that
 * is not the window's background, lie where the form puts them (within
 * one pixel, two below for a shadow). "" when they all do. */
inline std::string probe(const Shot &s)
{
    std::string bad;
    int bg = s.px(WINX + 5, WINY + 5);
    auto first = [&](int x, int y, int dx, int dy) {
        for (int k = 0; k < 16; k++)
            if (s.px(x + k * dx, y + k * dy) != bg)
                return k;
        return -100;
    };
    for (const Rect &r : CONTROLS) {
        int x = WINX + r.x, y = WINY + r.y, cx = x + r.w / 2, cy = y + r.h / 2;
        int left = x - 8 + first(x - 8, cy, 1, 0);
        int right = x + r.w + 7 - first(x + r.w + 7, cy, -1, 0);
        int top = y - 8 + first(cx, y - 8, 0, 1);
        int bottom = y + r.h + 7 - first(cx, y + r.h + 7, 0, -1);
        if (abs(left - x) > 1 || abs(right - (x + r.w - 1)) > 1 || abs(top - y) > 1 ||
            bottom < y + r.h - 2 || bottom > y + r.h + 1)
            bad += std::string(r.what) + ": edges " + std::to_string(left) + "," +
                   std::to_string(top) + "," + std::to_string(right) + "," +
                   std::to_string(bottom) + "; ";
    }
    return bad;
}

/* Takes screenshots until the probe passes (the window may not be drawn
 * yet) or forty tries; keeps the last as the artifact. */
inline std::string screenshot_and_probe(const std::string &name)
{
    std::string png = artifacts() + "/" + name + ".png", why = "no screenshot";
    for (int i = 0; i < 40; i++) {
        Shot s;
        if (sh("import -window root '" + png + "'") == 0 && read_shot(png, &s)) {
            why = probe(s);
            if (why.empty())
                return "";
        }
        sleep(1);
    }
    return why;
}

/* The user: waits for the window, then clicks and types. */
struct Driver {
    bool modal;
    std::string shot;
    std::string failure;
    std::thread t;

    void step(const std::string &cmd)
    {
        if (failure.empty() && sh(cmd) != 0)
            failure = "failed: " + cmd;
    }
    void focus()
    {
        const std::string cmd =
            "xdotool search --onlyvisible --name '^Vorla form test$' windowfocus --sync";
        for (int i = 0; i < 10 && failure.empty(); i++) {
            if (sh(cmd) == 0)
                return;
            sleep(1);
        }
        if (failure.empty())
            failure = "failed: " + cmd;
    }
    void click(int x, int y) { step("xdotool mousemove --sync " + at(x, y) + " click 1"); }

    void run()
    {
        step("timeout 300 xdotool search --sync --onlyvisible --name '^Vorla form test$' "
             "> /dev/null");
        /* without a window manager the focus can be refused while the
         * window is still being mapped: ask again */
        focus();
        /* the window counts as shown before the toolkit has drawn it and
         * takes clicks: wait until its controls are drawn where the form
         * puts them */
        std::string drawn = screenshot_and_probe(shot);
        if (failure.empty() && !drawn.empty())
            failure = "controls not drawn: " + drawn;
        click(70, 35);  /* ok */
        click(190, 35); /* stop */
        click(60, 85);  /* into the input, after its blank */
        step("xdotool type --delay 100 ab");
        step("xdotool key F1");
        click(40, 155); /* the list's second item */
        std::string probe = screenshot_and_probe(shot);
        if (failure.empty() && !probe.empty())
            failure = "controls not where the form puts them: " + probe;
        if (modal)
            step("xdotool key Escape");
        /* quit, even after a failed step: the model waits for it, and a
         * failure must end the test, not hang it */
        for (int i = 0; i < 3 && sh("xdotool mousemove --sync " + at(310, 35) + " click 1") != 0; i++)
            sleep(1);
    }
    void start() { t = std::thread([this] { run(); }); }
    void join() { t.join(); }
};

/* Writes the form into the test's directory; returns its path. */
inline std::string write_form(const std::string &dir, const std::string &name, const char *text)
{
    std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
}

} // namespace scenario

#endif
