/*
 * What the window tests share: the form file, the models whose event
 * procedures record what they receive, the records expected, and the
 * driver that clicks and types on the virtual display with xdotool while
 * the model runs. The same scenarios run with the model on the toolkit's
 * thread (test_direct) and with a host loop on the main thread and the
 * model on another (test_marshalled); both must give the same records.
 *
 * Nothing here waits for a time: the driver waits for conditions (the
 * model's record of the events it got, a window shown, the controls
 * drawn), each with a generous deadline, and always ends the model.
 */
#ifndef VORLA_VLTAD_TESTS_SCENARIO_H
#define VORLA_VLTAD_TESTS_SCENARIO_H

#include "test_paths.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../../../../compiler/gen/tests/genfixture.h"

#include <xcb/xcb.h>

DSO_INIT vltad_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

namespace scenario {

/* A test with the module registered in the runtime the fixture starts. */
class VltadTest : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vltad", vltad_init), 0);
    }
};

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
 * are for. Every record is flushed at once: the driver waits for it
 * before it acts again. */
const char *const PROCEDURES =
    "declarations\n w: integer\n closes: integer\n done: boolean\nend-declarations\n"
    "procedure logevent(id: integer, ev: integer)\n"
    " if ev <> TAD_EVENT_MOUSE_MOVED then\n  writeln(\"event \", id - w, \" \", ev)\n"
    "  fflush\n end-if\n"
    "end-procedure\n"
    "procedure ok_main_PRESSED\n writeln(\"ok pressed\")\n fflush\nend-procedure\n"
    "procedure stop_main_MOUSE_LEFTDOWN_BEFORE\n"
    " writeln(\"stop before: cancelled\")\n fflush\n TADcancelevent\nend-procedure\n"
    "procedure stop_main_PRESSED\n writeln(\"stop pressed\")\n fflush\nend-procedure\n"
    "procedure entry_main_CHANGED\n"
    " writeln(\"entry changed '\", TADgeteventtext, \"'\")\n fflush\nend-procedure\n"
    "procedure entry_main_KEYDOWN\n"
    " writeln(\"entry key '\", TADgeteventtext, \"'\")\n fflush\nend-procedure\n"
    "procedure choices_main_SELECTION\n"
    " writeln(\"choices selected '\", TADgeteventtext, \"'\")\n fflush\nend-procedure\n"
    "procedure main_WINDOW_CLOSING\n closes := closes + 1\n writeln(\"closing \", closes)\n"
    " fflush\n if closes = 1 then\n  TADwindowkeep\n end-if\nend-procedure\n"
    "procedure main_WINDOW_CLOSED\n writeln(\"closed\")\n fflush\nend-procedure\n";

inline std::string modal_model()
{
    return std::string("model t\nuses \"vltad\"\nparameters\n FORM = \"\"\nend-parameters\n") +
           PROCEDURES +
           "procedure quit_main_PRESSED\n writeln(\"quit pressed\")\n fflush\n"
           " TADwindowclose(w)\nend-procedure\n"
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
           "procedure quit_main_PRESSED\n writeln(\"quit pressed\")\n fflush\n"
           " TADwindowhide(w)\n done := true\nend-procedure\n"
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

/* The shell command of a click at the screen point (x, y). xdotool's
 * mousemove --sync waits for a motion, which a move to where the pointer
 * already is never makes (it gives up after 15 s): a pointer that is there
 * already stays, and the click waits out the toolkit's double-click time
 * (400 ms) first, so that the window sees a click of its own. */
inline std::string click_screen(int x, int y, int button = 1)
{
    const std::string b = std::to_string(button), xs = std::to_string(x), ys = std::to_string(y);
    return "if [ \"$(xdotool getmouselocation 2>/dev/null | cut -d' ' -f1,2)\" = 'x:" + xs + " y:" + ys +
           "' ]; then sleep 0.5; xdotool click " + b + "; else timeout 60 xdotool mousemove --sync " +
           xs + " " + ys + " click " + b + "; fi";
}

/* The same at the point (x, y) of the form's client area. */
inline std::string click_at(int x, int y, int button = 1)
{
    return click_screen(WINX + x, WINY + y, button);
}

/* Pixels of an image as 0xRRGGBB, read through ImageMagick. */
struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    int px(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return -1;
        size_t o = ((size_t)y * (size_t)w + (size_t)x) * 3;
        return rgb[o] << 16 | rgb[o + 1] << 8 | rgb[o + 2];
    }
    /* A pixel darker than the toolkit's text in the rectangle. */
    bool dark_in(int x0, int y0, int x1, int y1) const
    {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                int p = px(x, y);
                if (p >= 0 && (p >> 16) < 100 && ((p >> 8) & 255) < 100 && (p & 255) < 100)
                    return true;
            }
        return false;
    }
};

/* The size ImageMagick reads ("PNG 400 300"), "" when it reads none. */
inline std::string identify(const std::string &file)
{
    std::string txt = file + ".id";
    sh("identify -format '%m %w %h' '" + file + "' > '" + txt + "' 2>/dev/null");
    std::string id = gentest::slurp(txt);
    unlink(txt.c_str());
    return id;
}

inline bool read_shot(const std::string &png, Shot *s)
{
    std::string raw = png + ".rgb";
    if (sscanf(identify(png).c_str(), "%*s %d %d", &s->w, &s->h) != 2)
        return false;
    if (sh("convert '" + png + "' -depth 8 'RGB:" + raw + "'") != 0)
        return false;
    std::string bytes = gentest::slurp(raw);
    unlink(raw.c_str());
    if (bytes.size() != (size_t)s->w * s->h * 3)
        return false;
    s->rgb.assign(bytes.begin(), bytes.end());
    return true;
}

inline bool screen(const std::string &png, Shot *s)
{
    return sh("import -window root '" + png + "'") == 0 && read_shot(png, s);
}

/* Each control's four edges, found from outside as the first pixel that
 * is not the window's background, lie where the form puts them (within
 * one pixel, two below for a shadow); (ox, oy) is the client area's
 * origin in the image. "" when they all do. */
template <size_t N>
std::string probe(const Shot &s, const Rect (&controls)[N], int ox, int oy)
{
    std::string bad;
    int bg = s.px(ox + 5, oy + 5);
    auto first = [&](int x, int y, int dx, int dy) {
        for (int k = 0; k < 16; k++)
            if (s.px(x + k * dx, y + k * dy) != bg)
                return k;
        return -100;
    };
    for (const Rect &r : controls) {
        int x = ox + r.x, y = oy + r.y, cx = x + r.w / 2, cy = y + r.h / 2;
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

/* Deadlines of the driver's waits: generous, since eight emulated test
 * programs may share the machine. */
const int WAIT_S = 180;

/* Polls a condition ten times a second until it holds or the deadline,
 * which is a time: a loaded machine that makes each poll slow does not
 * stretch it. */
template <class F> bool wait_for(F cond, int seconds = WAIT_S)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (cond())
            return true;
        usleep(100000);
    }
    return cond();
}

/* A window of that name is shown now. xdotool's search ends with an X
 * error when a window goes while it walks the window tree (a chooser
 * closing as the next one is awaited), with the status of a search that
 * found nothing: such a search is made again. A single search with --sync
 * that ends so would end a wait for a window that is still to come. */
inline bool shown(const std::string &name)
{
    const std::string cmd = "xdotool search --onlyvisible --name '" + name + "' 2>&1";
    for (int tries = 0; tries < 10; tries++) {
        FILE *p = popen(cmd.c_str(), "r");
        if (!p)
            return false;
        std::string out;
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
        if (out.find("X Error") == std::string::npos)
            return out.find_first_of("0123456789") == 0;
        usleep(100000);
    }
    return false;
}
inline bool await_shown(const std::string &name, int seconds = WAIT_S)
{
    return wait_for([&] { return shown(name); }, seconds);
}

/* The atom of that name on the connection, XCB_ATOM_NONE when the server
 * gives none. */
inline xcb_atom_t x_atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : (xcb_atom_t)XCB_ATOM_NONE;
    free(r);
    return a;
}

/* What an ask for the X selection PRIMARY (the text selected last in any
 * window) came to: its text, no text (none holds it), or no answer within
 * the time. */
enum class Primary { text, none, late };

/* Asks the window that holds PRIMARY for its text. A window answers once it
 * has handled the events that came before the question, so an answer
 * also shows that the window has taken every key sent before it, however
 * far behind a loaded machine left it. Read through xcb (see
 * send_delete). */
inline Primary primary_text(std::string *text, int seconds)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return Primary::late;
    }
    xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, root->root_visual, 0, nullptr);
    const xcb_atom_t prop = x_atom(c, "VLTAD_TEST_PRIMARY");
    xcb_convert_selection(c, w, XCB_ATOM_PRIMARY, x_atom(c, "UTF8_STRING"), prop,
                          XCB_CURRENT_TIME);
    xcb_flush(c);
    Primary got = Primary::late;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (got == Primary::late && !xcb_connection_has_error(c) &&
           std::chrono::steady_clock::now() < end) {
        xcb_generic_event_t *e = xcb_poll_for_event(c);
        if (!e) {
            usleep(20000);
            continue;
        }
        if ((e->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
            got = Primary::none;
            if (((xcb_selection_notify_event_t *)e)->property != XCB_ATOM_NONE) {
                xcb_get_property_reply_t *r = xcb_get_property_reply(
                    c, xcb_get_property(c, 1, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
                    nullptr);
                if (r) {
                    text->assign((const char *)xcb_get_property_value(r),
                                 (size_t)xcb_get_property_value_length(r));
                    got = Primary::text;
                }
                free(r);
            }
        }
        free(e);
    }
    xcb_disconnect(c);
    return got;
}

/* Types a path into the focused name field of a chooser from its last part
 * to its first, each part at the field's start (Home), then puts the caret
 * at the end. The field completes what is before the caret from the
 * folder that text names, and typed in order a path goes through every
 * folder on its way: through the temporary folder of a machine running
 * many tests (thousands of entries) each key costs the chooser a search,
 * and a loaded machine leaves it minutes behind the keys. Typed so, the
 * text before the caret names no folder but the root and the chooser's
 * own until the whole path is in. */
inline void type_path(const std::string &path)
{
    std::vector<std::string> parts;
    for (size_t from = 0; from < path.size();) {
        size_t slash = path.find('/', from);
        size_t to = slash == std::string::npos ? path.size() : slash + 1;
        parts.push_back(path.substr(from, to - from));
        from = to;
    }
    for (size_t k = parts.size(); k-- > 0;) {
        if (k + 1 < parts.size())
            sh("xdotool key Home");
        sh("xdotool type --delay 50 '" + parts[k] + "'");
    }
    sh("xdotool key End");
}

/* Types the path into the name field of the shown chooser of that name and
 * confirms it, until the chooser goes; false when it stays (held: what the
 * field held last). Each round gives the chooser the keyboard and reads
 * the field back, selected whole (Ctrl+A) and asked for as PRIMARY: while
 * no answer comes the chooser is still taking keys sent before, and
 * nothing more is typed (a name typed again on a guess would land in the
 * chooser as it goes, or in the window that follows it). Nobody holding
 * PRIMARY is such a sign too for a while after the path was typed, since
 * the field takes PRIMARY only as it selects the typed text. A field that
 * holds another text has the path typed over it (type_path, at most three
 * times); Return is pressed only when the field holds exactly the path. */
inline bool answer_chooser(const std::string &name, const std::string &path, std::string *held)
{
    using clock = std::chrono::steady_clock;
    const std::string focus = "timeout 20 xdotool search --onlyvisible --name '" + name +
                              "' windowfocus --sync >/dev/null 2>&1";
    const auto end = clock::now() + std::chrono::seconds(WAIT_S);
    auto typed_at = clock::now();
    for (int typed = 0; shown(name) && clock::now() < end;) {
        if (sh(focus) != 0) {
            usleep(500000);
            continue;
        }
        sh("xdotool key ctrl+a");
        held->clear();
        Primary read = primary_text(held, 30);
        if (read == Primary::late ||
            (read == Primary::none && typed && clock::now() < typed_at + std::chrono::seconds(30))) {
            *held = "(no answer: still taking the keys before)";
            continue;
        }
        if (*held != path) {
            if (typed++ == 3)
                return false;
            type_path(path);
            typed_at = clock::now();
            continue;
        }
        sh("xdotool key Return");
        if (wait_for([&] { return !shown(name); }, 30))
            return true;
    }
    return !shown(name);
}

/* The names of the windows shown now, for a failure's message. */
inline std::string shown_names()
{
    std::string list = "/tmp/vltad-names-" + std::to_string(getpid());
    sh("for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do"
       " xdotool getwindowname $w 2>/dev/null; done > " + list);
    std::string names = gentest::slurp(list);
    unlink(list.c_str());
    std::replace(names.begin(), names.end(), '\n', ';');
    return names;
}

/* The end of every window test: the closing action is taken until the
 * model ends (done), a minute's wait after each; a model that never ends
 * fails the program at once, naming the windows it was left in and what
 * the user waited for, instead of holding the display until the test's
 * timeout. */
inline void end_model(const std::atomic<bool> &done, const std::function<void()> &closer,
                      const std::string &failure, const std::string &record)
{
    for (int i = 0; i < 3; i++) {
        closer();
        if (wait_for([&] { return done.load(); }, 60))
            return;
    }
    std::string png = artifacts() + "/model-left-" + std::to_string(getpid()) + ".png";
    sh("import -window root '" + png + "'");
    fprintf(stderr,
            "window test: the model did not end (%s); windows shown: %s; screenshot %s;"
            " record:\n%s\n",
            failure.empty() ? "no step failed" : failure.c_str(), shown_names().c_str(),
            png.c_str(), record.c_str());
    _exit(1);
}

/* The user: a thread that acts on the display while the model runs and,
 * after each action, waits until the model's record (its output file,
 * flushed by every procedure) shows that the events arrived. A failed
 * step skips the others; the closing action is always taken, again until
 * the model ends, so that no failure leaves the model waiting. */
struct Driver {
    std::string out;                     /* the model's output file */
    std::function<void(Driver &)> script; /* what the user does */
    std::function<void(Driver &)> closer; /* what ends the model */
    std::string failure;
    std::atomic<bool> done{false}; /* the model has ended */
    size_t seen = 0;               /* the record awaited so far ends here */
    std::thread t;

    /* Steps are taken while none failed and the model runs. */
    bool ok() const { return failure.empty() && !done; }
    void fail(const std::string &why)
    {
        if (failure.empty())
            failure = why;
    }
    void step(const std::string &cmd)
    {
        if (ok() && sh(cmd) != 0)
            fail("failed: " + cmd);
    }
    /* The record shows text after what was awaited before. */
    void await(const std::string &text)
    {
        if (!ok())
            return;
        size_t at = std::string::npos;
        auto found = [&] {
            return (at = gentest::slurp(out).find(text, seen)) != std::string::npos;
        };
        if (!wait_for([&] { return found() || done; }) || at == std::string::npos)
            fail("the record has no '" + text + "' after: " + gentest::slurp(out).substr(seen));
        else
            seen = at + text.size();
    }
    /* A window of that name is shown and has the keyboard's focus: without
     * a window manager the focus can be refused while it is being mapped. */
    void focus(const std::string &name)
    {
        if (!ok())
            return;
        const std::string find = "xdotool search --onlyvisible --name '" + name + "'";
        if (!wait_for([&] { return done || shown(name); }) || done)
            fail("no window '" + name + "' shown");
        else if (!wait_for([&] { return sh("timeout 20 " + find + " windowfocus --sync") == 0; },
                           60))
            fail("no focus for '" + name + "'");
    }
    /* The chooser of that name shown, a name typed into it and confirmed
     * (answer_chooser). */
    void answer(const std::string &name, const std::string &text)
    {
        if (!ok())
            return;
        if (!wait_for([&] { return done || shown(name); }) || done)
            fail("no window '" + name + "' shown");
        else if (std::string held; !answer_chooser(name, text, &held))
            fail("the chooser '" + name + "' never took '" + text + "' (its name field held '" +
                 held + "')");
    }
    /* Takes screenshots until cond holds on one; keeps the last. */
    void shot_until(const std::string &name, const std::function<std::string(const Shot &)> &cond)
    {
        if (!ok())
            return;
        std::string png = artifacts() + "/" + name + ".png", why = "no screenshot";
        if (!wait_for([&] {
                Shot s;
                why = screen(png, &s) ? cond(s) : "no screenshot";
                return why.empty() || done;
            }) || !why.empty())
            fail(name + ": " + why);
    }
    void click(int x, int y, int button = 1)
    {
        step(click_at(x, y, button));
    }
    void key(const std::string &k) { step("xdotool key " + k); }

    void run()
    {
        script(*this);
        end_model(done, [&] { closer(*this); }, failure, gentest::slurp(out));
    }
    void start() { t = std::thread([this] { run(); }); }
    void join()
    {
        done = true;
        t.join();
    }
};

/* The user of the form: clicks, types, picks from the list and asks to
 * close, each once the events of the step before arrived. */
inline void form_script(Driver &d, bool modal, const std::string &shot)
{
    d.await(modal ? "event 0 4\n" : "event 0 6\n");
    d.focus("^Vorla form test$");
    /* the window counts as shown before the toolkit has drawn it and
     * takes clicks: wait until its controls are drawn where the form
     * puts them */
    d.shot_until(shot, [](const Shot &s) { return probe(s, CONTROLS, WINX, WINY); });
    d.click(70, 35); /* ok */
    d.await("ok pressed\n");
    d.click(190, 35); /* stop */
    d.await(modal ? "event 2 10\n" : "stop pressed\n");
    d.click(60, 85); /* into the input, after its blank */
    if (modal)
        d.await("event 3 10\n");
    d.step("xdotool type a");
    d.await("entry changed ' a'\n");
    d.step("xdotool type b");
    d.await("entry changed ' ab'\n");
    d.key("F1");
    if (modal)
        d.await("entry key 'p'\nevent 3 17\n");
    d.click(40, 155); /* the list's second item */
    d.await("choices selected 'green'\n");
    if (modal) {
        d.await("event 4 10\n");
        d.key("Escape");
        d.await("closing 1\nevent 4 17\n");
    }
}

/* quit ends both forms of the model */
inline void click_quit(Driver &d)
{
    sh(click_at(310, 35));
}

/* The centres of the runs of columns with dark pixels in a strip (the
 * titles of a menu bar), gaps under six pixels joined. */
inline std::vector<int> dark_runs(const Shot &s, int x0, int x1, int y0, int y1)
{
    std::vector<int> centres;
    int start = -1, last = -100;
    for (int x = x0; x <= x1; x++) {
        bool dark = x < x1 && s.dark_in(x, y0, x + 1, y1);
        if (dark && start < 0)
            start = x;
        if (dark)
            last = x;
        if (start >= 0 && (x == x1 || x - last >= 6)) {
            centres.push_back((start + last) / 2);
            start = -1;
        }
    }
    return centres;
}

/* The X window of the one shown window of that name, 0 while there is
 * none or more than one (a window being replaced). */
inline unsigned long shown_window(const std::string &name)
{
    std::string ids = "/tmp/vltad-search-" + std::to_string(getpid());
    sh("xdotool search --onlyvisible --name '" + name + "' > " + ids + " 2>/dev/null");
    std::string list = gentest::slurp(ids);
    unlink(ids.c_str());
    if (std::count(list.begin(), list.end(), '\n') != 1)
        return 0;
    return strtoul(list.c_str(), nullptr, 10);
}

/* Asks the window to close, as a window manager does for its frame's
 * close button (WM_DELETE_WINDOW); a toolkit's chooser or dialog takes it
 * as Cancel, whatever has the keyboard. Sent through xcb, whose errors
 * (the window gone meanwhile) come back as replies instead of through the
 * process's error handler, which the toolkit of the model owns. */
inline bool send_delete(unsigned long win)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_client_message_event_t e = {};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = (xcb_window_t)win;
    e.type = x_atom(c, "WM_PROTOCOLS");
    e.data.data32[0] = x_atom(c, "WM_DELETE_WINDOW");
    e.data.data32[1] = XCB_CURRENT_TIME;
    xcb_generic_error_t *err = xcb_request_check(
        c, xcb_send_event_checked(c, 0, (xcb_window_t)win, XCB_EVENT_MASK_NO_EVENT,
                                  (const char *)&e));
    bool sent = err == nullptr;
    free(err);
    xcb_disconnect(c);
    return sent;
}

/* Asks the shown window of that name to close (send_delete). */
inline bool wm_close(const std::string &name, int seconds = WAIT_S)
{
    unsigned long win = 0;
    if (!wait_for([&] { return (win = shown_window(name)) != 0; }, seconds))
        return false;
    return send_delete(win);
}

/* The output file of the fixture's next run (GenTest numbers them). */
inline std::string next_output(const std::string &dir, int runs)
{
    return dir + "/out" + std::to_string(runs + 1) + ".txt";
}

/* Writes the form into the test's directory; returns its path. */
inline std::string write_form(const std::string &dir, const std::string &name, const char *text)
{
    std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
}

} // namespace scenario

#endif
