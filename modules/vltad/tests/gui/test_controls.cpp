/*
 * The controls on the virtual display, with the model on the toolkit's
 * thread: values set and read by the model, user input given by xdotool
 * and reported as events, the sortable list sorted by header clicks (the
 * order read from the screen against Python's sorted), canvases drawn
 * against ImageMagick's drawing of the same figures, off-screen canvases
 * written in the five formats and read back by identify, and the messages
 * of wrong ids and kinds.
 *
 * A model that is ready for the user opens a small window titled
 * "Vorla ready"; the driver waits for it, for the screen to show what it
 * expects, and always ends with the click on the model's Quit button.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "scenario.h"

namespace {

using scenario::sh;

/* The window of the test models is at (40, 40): client (x, y) is screen
 * (40 + x, 40 + y) without a window manager (scenario::click_at). */

/* The user: a thread that acts on the display while the model runs. A
 * failed step skips the later ones; the closing action (the model's
 * choosers cancelled, its Quit clicked) is always taken at the end, again
 * until the model ends, and a model that never ends fails the program
 * (scenario::end_model). */
struct User {
    std::string failure;
    std::atomic<bool> done{false}; /* the model has ended */
    std::thread t;

    /* steps are taken while none failed and the model runs */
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
    void ready()
    {
        if (!scenario::await_shown("^Vorla ready$", 300))
            fail("no window 'Vorla ready' shown");
        for (int i = 0; i < 10; i++)
            if (sh("timeout 20 xdotool search --onlyvisible --name '^Vorla controls$'"
                   " windowfocus --sync") == 0)
                break;
            else
                sleep(1);
    }
    void click(int x, int y) { step(scenario::click_at(x, y)); }
    void key(const std::string &k) { step("xdotool key " + k); }
    void type(const std::string &s) { step("xdotool type --delay 100 '" + s + "'"); }
    /* the choosers a model may be left in are cancelled (whatever has the
     * keyboard), a popup menu is closed by Escape, and Quit is clicked */
    void close_model()
    {
        for (const char *chooser : {"^Open$", "^Save As$"})
            if (scenario::shown(chooser))
                scenario::wm_close(chooser, 10);
        sh("xdotool key Escape");
        for (int i = 0; i < 3 && sh(scenario::click_at(520, 35)) != 0;
             i++)
            sleep(1);
    }
    void start(const std::function<void(User &)> &fn)
    {
        t = std::thread([this, fn] {
            fn(*this);
            scenario::end_model(done, [this] { close_model(); }, failure, "");
        });
    }
    void join()
    {
        done = true;
        t.join();
    }
};

class Controls : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vltad", vltad_init), 0);
    }
};

/* A model that does not compile must fail at once, not after the user's
 * wait for its window. */
void compiles(const std::string &src)
{
    bimwriter *w = nullptr;
    gentest::Result r = gentest::compile(src, vc_genopts{}, &w);
    if (w)
        bimw_destroy(w);
    ASSERT_EQ(r.rc, 0) << r.msgs;
}

/* The loop of the models: pump until Quit was pressed. */
const char *const LOOP = "while (not done) do\n if TADwaitforevents then\n  TADhandleevents\n"
                         " end-if\nend-do\n";

/* ---- Simple controls -------------------------------------------------------------------------- */

const char *const CONTROLS_MODEL = R"(model t
uses "vltad"
declarations
 w, rdy, chk, rad, quit, drop, inp, txt, ed, prg, sb, tab, tr, lst, ml: integer
 done: boolean
 A: array(1..3) of real
 B: array(1..2) of integer
 sc, dataid, datarow, datacol: integer
end-declarations
function cells(id: integer, r: integer, c: integer): string
 if dataid = 0 then
  dataid := id; datarow := r; datacol := c
 end-if
 returned := "c" + r + c
end-function
function notstr(id: integer, r: integer, c: integer): integer
 returned := 1
end-function
function wrongsig(id: integer, r: integer): string
 returned := ""
end-function
! tells the user what the model has seen, so that each step waits for
! the effect of the one before
procedure seen(what: string)
 fopen("@SEEN@", F_OUTPUT + F_APPEND)
 writeln(what)
 fclose(F_OUTPUT)
end-procedure
procedure onevent(id: integer, ev: integer)
 if id = quit and ev = TAD_EVENT_PRESSED then
  done := true
 elif id = chk and ev = TAD_EVENT_PRESSED then
  writeln("check pressed ", TADcheckgetstate(chk))
  seen("check")
 elif ev = TAD_EVENT_SELECTION or ev = TAD_EVENT_CHANGED then
  if id = sb then
   writeln("event ", id - w, " ", ev, " ", TADscrollbargetpos(sb))
   seen("" + (id - w) + " " + TADscrollbargetpos(sb))
  else
   writeln("event ", id - w, " ", ev, " '", TADgeteventtext, "'")
   seen("" + (id - w) + " " + TADgeteventtext)
  end-if
 end-if
end-procedure
TADseteventcallback("onevent")
w := TADid; rdy := TADid; chk := TADid; rad := TADid; quit := TADid; drop := TADid
inp := TADid; txt := TADid; ed := TADid; prg := TADid; sb := TADid; tab := TADid
tr := TADid; lst := TADid; ml := TADid
A :: [1.5, 2, 3]
B :: [1, 2]
TADcreatewindow(w, 40, 40, 600, 450, "Vorla controls")
TADcreatecheck(w, chk, 20, 20, 120, 25, "Check")
TADcreateradio(w, rad, 160, 20, 120, 25, "Radio")
TADcreatebutton(w, quit, 480, 20, 80, 30, "Quit")
TADcreatedroplist(w, drop, 20, 60, 150, 30, "x")
TADcreateinput(w, inp, 200, 60, 150, 30, "")
TADcreatetext(w, txt, 380, 60, 150, 30, "a")
TADcreateeditor(w, ed, 20, 110, 250, 80, "")
TADcreateprogress(w, prg, 300, 110, 200, 20)
TADcreatescrollbar(w, sb, 300, 150, 200, 20, false)
TADcreatetab(w, tab, 20, 210, 250, 60, "First,Second")
TADcreatetree(w, tr, 300, 210, 250, 150)
TADcreatelist(w, lst, 20, 290, 150, 100, "p,q,r")
TADcreatemultilist(w, ml, 300, 370, 250, 70)
TADcreatewindow(rdy, 700, 40, 120, 60, "Vorla ready")
writeln("closed ", TADgetx(w), " ", TADcheckgetstate(chk))
TADwindowshow(w)
writeln("x ", TADgetx(w), " inside ", TADgetx(-w), " ", TADgetw(-w), " ", TADgeth(-w))
TADsetname(quit, "quitbutton")
writeln("id ", TADgetid("QUITBUTTON", w) - w)
TADchecksetstate(chk, true)
writeln("check ", TADcheckgetstate(chk))
TADchecksetstate(chk, false)
TADradiosetstate(rad, true)
write("radio ", TADradiogetstate(rad))
TADradiosetstate(rad, false)
writeln(" ", TADradiogetstate(rad))
TADdroplistshow(drop, {"x", "y", "z"})
TADdroplistadd(drop, "w")
TADdroplistselect(drop, "Y")
write("drop '", TADdroplistgetsel(drop), "'")
TADdroplistselect(drop, "none")
writeln(" '", TADdroplistgetsel(drop), "'")
TADinputsettext(inp, "abc")
writeln("input '", TADinputgettext(inp), "'")
TADinputsettext(inp, "")
TADtextaddtext(txt, "x")
TADtextaddtext(txt, "x")
writeln("text '", TADtextgettext(txt), "'")
TADeditorsettext(ed, "l1")
TADeditoraddtext(ed, "\nl2", true)
writeln("editor ", strlen(TADeditorgettext(ed)), " ", TADeditorgettext(ed) = "l1\r\nl2")
TADprogressset(prg, 0, 10, 11)
TADprogressset(prg, 0, 10, 5)
TADscrollbarset(sb, 0, 10, 11, 5)
TADscrollbarset(sb, 5, 5, 0, 5)
TADscrollbarset(sb, 0, 100, 10, 20)
writeln("scroll ", TADscrollbargetpos(sb))
TADtabsettab(tab, "second")
writeln()
TADtabsettab(tab, "Second")
write("tab '", TADtabgettab(tab), "'")
TADtabsettab(tab, "First")
writeln(" '", TADtabgettab(tab), "'")
TADtreeadd(tr, "A", {"b1", "b2"})
TADtreeadd(tr, "A,zz", {"c"})
TADtreeadd(tr, "", {"c"})
TADtreeexpand(tr, "A")
TADlistselect(lst, "Q")
write("list '", TADlistgetsel(lst), "'")
TADlistselect(lst, "none")
writeln(" '", TADlistgetsel(lst), "'")
TADlistshow(lst, {"p", "q", "r"})
! a list without selection selects its first row when it takes the focus
TADlistselect(lst, "r")
writeln("screen ", TADgetdesktopwidth, " ", TADgetdesktopheight, " ", TADgetvirtualscreenx,
        " ", TADgetvirtualscreenwidth, " ", TADgetsystemmetrics(9999))
writeln("errors '", TADinputgettext(99), "' ", TADcheckgetstate(inp))
TADsetvisible(w, true)
writeln("popup '", TADpopupmenu({""} - {""}), "'")
TADmultilistshow(ml, "A")
TADmultilistshow(ml, "sc")
TADmultilistshow(ml, "nope")
TADmultilistshow(ml, "")
TADmultilistshow(ml, "A,B")
TADmultilistshow(ml, "A,,nope")
TADmultilistsetsize(ml, 3, 2, "")
TADmultilistsetsize(ml, 3, 2, "nope")
TADmultilistsetsize(ml, 3, 2, "notstr")
TADmultilistsetsize(ml, 3, 2, "wrongsig")
TADmultilistsetsize(ml, 3, 2, "cells")
TADwindowshow(rdy)
)";

/* The lines the model writes as it sees the user's input. */
std::string seen_file()
{
    return "/tmp/vorla-controls-seen-" + std::to_string(getpid()) + ".txt";
}

/* Waits until the model has seen `what`; a loaded machine can take long. */
bool has_seen(const std::string &what, int seconds)
{
    const std::string cmd = "timeout " + std::to_string(seconds) + " sh -c 'until grep -qxF \"" +
                            what + "\" " + seen_file() + " 2>/dev/null; do sleep 0.2; done'";
    return sh(cmd) == 0;
}

/* A step whose input can be given again without harm: given once more
 * when the model has not seen it after a minute (an input event lost on
 * a loaded display). */
void until_seen(User &u, const std::function<void()> &step, const std::string &what)
{
    if (!u.ok())
        return;
    step();
    if (has_seen(what, 60))
        return;
    step();
    if (!has_seen(what, 120) && u.failure.empty())
        u.failure = "the model never saw: " + what;
}

/* The user: check box, tabs by the keyboard, tree, list, typing, the
 * scroll bar's far end, Quit; each step waits for the model to see the
 * one before. */
void use_controls(User &u)
{
    u.ready();
    until_seen(u, [&] { u.click(30, 32); }, "check"); /* the check box */
    until_seen(u, [&] {                               /* the first tab, then the next */
        u.click(35, 222);
        u.key("Right");
    }, "11 Second");
    until_seen(u, [&] { u.click(340, 222); }, "12 A"); /* the tree's first row */
    until_seen(u, [&] { u.key("Down"); }, "12 A,b1");   /* its first child */
    until_seen(u, [&] { u.click(50, 325); }, "13 q");   /* the list's second item */
    u.click(260, 75);                                   /* the input */
    u.type("hi");
    if (u.ok() && !has_seen("6 hi", 180))
        u.failure = "the model never saw the typed text";
    until_seen(u, [&] { u.click(498, 160); }, "10 100"); /* the scroll bar's far end */
}

TEST_F(Controls, ControlsTakeValuesAndReportUserInput)
{
    std::string src = std::string(CONTROLS_MODEL) + LOOP +
                      "writeln(\"data \", dataid - w, \" \", datarow, \" \", datacol)\n"
                      "writeln(\"end\")\nend-model\n";
    src.replace(src.find("@SEEN@"), 6, seen_file());
    unlink(seen_file().c_str());
    ASSERT_NO_FATAL_FAILURE(compiles(src));
    User u;
    u.start(use_controls);
    gentest::Result r = run(src);
    u.join();
    unlink(seen_file().c_str());
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(u.failure, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "closed 40 false\n"
                     "x 40 inside 0 600 450\n"
                     "id 4\n"
                     "check true\n"
                     "radio true false\n"
                     "drop 'y' ''\n"
                     "input 'abc'\n"
                     "text 'axx'\n"
                     "editor 6 true\n"
                     "scroll 20\n"
                     "\n"
                     "tab 'Second' 'First'\n"
                     "list 'q' ''\n"
                     "screen 1024 768 0 1024 0\n"
                     "errors 'ERR: check for errors' false\n"
                     "popup 'ERR: check for errors'\n"
                     "check pressed true\n"
                     "event 11 2 'Second'\n"
                     "event 12 2 'A'\n"
                     "event 12 2 'A,b1'\n"
                     "event 13 2 'q'\n"
                     "event 6 3 'h'\n"
                     "event 6 3 'hi'\n"
                     "event 10 3 100\n"
                     "event 10 3 100\n"
                     "data 14 1 1\n"
                     "end\n");
    EXPECT_EQ(r.err,
              "TAD Error: Object with id=\"1000000002\" must be in a visible window.\n"
              "TAD Error: TADprogressset interval is too small.\n"
              "TAD Error: TADscrollbar page size is invalid.\n"
              "TAD Error: TADscrollbar interval is too small.\n"
              "Warning: Tab with name \"second\" does not exist."
              "TAD Error: The item \"zz\" at depth 1 cannot be found.\n"
              "TAD Error: The parent tree item cannot be an empty string.\n"
              "TAD Error: Could not find object with id=\"99\".\n"
              "TAD Error: This routine only works with 'check' objects.\n"
              "TAD Error: Object with id=\"1000000006\" is a 'input' object.\n"
              "TAD Error: Object with id=\"1000000000\" must be in a visible window.\n"
              "TAD Error: The set of menu items must contain at least one element.\n"
              "TAD Error: Not yet implemented\n"
              "TAD Error: Failed to display identifier \"nope\" in multilist \"1000000014\".\n"
              "TAD Error: Failed to display null identifier in multilist \"1000000014\".\n"
              "Attempted to display multiple arrays due to comma in name(,).\n"
              "The array \"B\" has a different shape than \"A\".\n"
              "Attempted to display multiple arrays due to comma in name(,).\n"
              "\"nope\" is not a valid array name.\n"
              "TAD Error: The data callback function name must be specified.\n"
              "TAD Error: The function 'nope' is not defined.\n"
              "TAD Error: The identifier 'notstr' is not a function returning a string.\n"
              "TAD Error: The data callback function should be of type:\n"
              "function datacallback(id:integer,row:integer,column:integer)\n");
}

/* ---- The sortable list -------------------------------------------------------------------------- */

/* The cells of row i have the background (40 + 30 i, 20, 180) and text of
 * the same colour, so that the screen shows the row order. */
const char *const SORT_MODEL = R"(model t
uses "vltad"
declarations
 w, rdy, quit, ml: integer
 done: boolean
 K1, K2: array(1..6) of string
 sel: set of integer
end-declarations
K1 :: ["10", "9", "10", "2", "9", "0"]
K2 :: ["b", "a", "b", "c", "a", "b"]
procedure onevent(id: integer, ev: integer)
 if id = quit and ev = TAD_EVENT_PRESSED then
  done := true
 end-if
end-procedure
procedure cell(r: integer, c: integer, t: string)
 declarations col: integer end-declarations
 col := TADcolor(40 + 30 * (r - 1), 20, 180)
 TADmultilistsettext(ml, r, c, t)
 TADmultilistsetcolors(ml, r, c, col, col)
end-procedure
TADseteventcallback("onevent")
w := TADid; rdy := TADid; quit := TADid; ml := TADid
TADcreatewindow(w, 40, 40, 600, 450, "Vorla controls")
TADcreatebutton(w, quit, 480, 20, 80, 30, "Quit")
TADcreatemultilist(w, ml, 20, 60, 420, 300)
TADcreatewindow(rdy, 700, 40, 120, 60, "Vorla ready")
TADwindowshow(w)
TADmultilistsetsize(ml, 6, 3)
forall(r in 1..6) do
 cell(r, 1, K1(r))
 cell(r, 2, K2(r))
 cell(r, 3, "r" + r)
end-do
TADmultilistsetcolname(ml, 1, "Number")
TADmultilistsetcolname(ml, 2, "Text")
TADmultilistsetcolname(ml, 3, "Label", TAD_LEFT)
TADmultilistsetcolname(ml, 4, "None")
TADmultilistsettext(ml, 7, 1, "x")
TADmultilistrefresh(ml)
TADwindowshow(rdy)
)";

/* The content rows shown from top to bottom and the x-centres of the
 * three columns, read from the cells' colours; empty when the list is
 * not drawn yet. */
struct Seen {
    std::vector<int> rows;
    int colx[3] = {-1, -1, -1};
    int header = -1; /* y of the header's middle */
    int top = -1;    /* y of the first row */
};

bool decode(int px, int *row)
{
    int r = px >> 16 & 255, g = px >> 8 & 255, b = px & 255;
    if (b != 180 || g != 20 || (r - 40) % 30 != 0)
        return false;
    *row = (r - 40) / 30;
    return *row >= 0 && *row < 6;
}

Seen look(const std::string &png)
{
    Seen s;
    scenario::Shot shot;
    if (sh("import -window root '" + png + "'") != 0 || !scenario::read_shot(png, &shot))
        return s;
    /* the first row of cells: from the list's top down */
    int lx = 40 + 20, ly = 40 + 60, y0 = -1, r;
    for (int y = ly; y < ly + 300 && y0 < 0; y++)
        for (int x = lx; x < lx + 420; x++)
            if (decode(shot.px(x, y), &r)) {
                y0 = y;
                break;
            }
    if (y0 < 0)
        return s;
    s.header = (ly + y0) / 2;
    s.top = y0;
    /* columns: the runs of the row's colour between the grid's rules */
    int c = 0, start = -1;
    for (int x = lx; x <= lx + 420 && c < 3; x++) {
        bool in = x < lx + 420 && decode(shot.px(x, y0 + 3), &r);
        if (in && start < 0)
            start = x;
        if (!in && start >= 0) {
            s.colx[c++] = (start + x - 1) / 2;
            start = -1;
        }
    }
    if (s.colx[2] < 0)
        return s;
    /* rows: each new row colour down the label column */
    int last = -1;
    for (int y = y0; y < ly + 300; y++)
        if (decode(shot.px(s.colx[2], y), &r) && r != last) {
            s.rows.push_back(r);
            last = r;
        }
    return s;
}

/* Python's stable sort of the order by a column of the rows; the keys of
 * column 0 are numbers, the others texts. */
std::vector<int> python_sorted(const std::string &dir, const std::vector<int> &order, int col,
                               bool reverse)
{
    std::ostringstream py;
    py << "import sys\nk1 = ['10','9','10','2','9','0']\nk2 = ['b','a','b','c','a','b']\n"
          "rows = [(float(k1[i]), k2[i], 'r%d' % (i + 1)) for i in range(6)]\n"
          "order = [";
    for (int r : order)
        py << r << ",";
    py << "]\nout = sorted(order, key=lambda i: rows[i][" << col << "], reverse="
       << (reverse ? "True" : "False") << ")\nprint(' '.join(str(i) for i in out))\n";
    std::string script = dir + "/sort.py", out = dir + "/sort.txt";
    std::ofstream(script) << py.str();
    std::vector<int> res;
    if (sh("python3 '" + script + "' > '" + out + "'") != 0)
        return res;
    std::istringstream in(gentest::slurp(out));
    for (int v; in >> v;)
        res.push_back(v);
    unlink(script.c_str());
    unlink(out.c_str());
    return res;
}

std::string show(const std::vector<int> &v)
{
    std::string s;
    for (int i : v)
        s += std::to_string(i) + " ";
    return s;
}

TEST_F(Controls, SortableListSortsStablyByEachColumnAndKeepsItsSelection)
{
    std::string src = std::string(SORT_MODEL) + LOOP +
                      "TADmultilistgetsel(ml, sel)\nwriteln(\"selected \", sel)\n"
                      "writeln(\"end\")\nend-model\n";
    ASSERT_NO_FATAL_FAILURE(compiles(src));
    std::string tmp = dir;
    std::vector<std::string> seen;
    User u;
    u.start([&](User &u) {
        u.ready();
        std::string png = scenario::artifacts() + "/sortlist.png";
        /* waits until the screen shows the order (or a minute passed) */
        auto shows = [&](const std::vector<int> &want, Seen *s) {
            return scenario::wait_for([&] { return (*s = look(png)).rows == want || !u.ok(); },
                                      60) &&
                   s->rows == want;
        };
        auto await = [&](const std::vector<int> &want, Seen *s) {
            if (!shows(want, s))
                seen.push_back("wanted " + show(want) + "saw " + show(s->rows));
        };
        Seen s;
        std::vector<int> order = {0, 1, 2, 3, 4, 5};
        await(order, &s);
        if (s.colx[2] < 0) {
            u.failure = "list not drawn";
            return;
        }
        struct Click {
            int col;
            bool reverse;
        } clicks[] = {{0, false}, {0, true}, {1, false}, {0, false}, {2, false}};
        for (const Click &c : clicks) {
            const std::vector<int> before = order;
            u.click(s.colx[c.col] - 40, s.header - 40);
            order = python_sorted(tmp, order, c.col, c.reverse);
            /* a header click lost on a loaded display leaves the old
             * order on the screen after a minute: it is given again */
            if (!shows(order, &s) && s.rows == before)
                u.click(s.colx[c.col] - 40, s.header - 40);
            await(order, &s);
        }
        /* the top row (r1) selected stays selected through a sort */
        u.click(s.colx[2] - 40, s.top + 5 - 40);
        u.click(s.colx[0] - 40, s.header - 40);
        order = python_sorted(tmp, order, 0, false);
        scenario::wait_for([&] { return !u.ok() || look(png).rows.size() == 5; }, 30);
    });
    gentest::Result r = run(src);
    u.join();
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(u.failure, "");
    std::string all;
    for (const std::string &m : seen)
        all += m + "\n";
    EXPECT_EQ(all, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "selected {1}\nend\n");
    EXPECT_EQ(r.err, "TAD Error: Column 4 exceeds 1000000003's number of columns(3).\n"
                     "TAD Error: 1000000003 with 6 rows and 3 columns cannot hold element(7,1).\n");
}

/* ---- Popup menus and file choosers --------------------------------------------------------------- */

const char *const DESKTOP_MODEL = R"(model t
uses "vltad"
parameters
 D = ""
end-parameters
declarations
 w, rdy, quit, menu, files, nmenu: integer
 done, filesdone: boolean
end-declarations
! tells the user which press the model has taken, so that a click lost
! on a loaded display is given again; a click given again that was only
! late, not lost, arrives after the first and is not taken (the menu is
! shown twice, the choosers once)
procedure seen(what: string)
 fopen("@SEEN@", F_OUTPUT + F_APPEND)
 writeln(what)
 fclose(F_OUTPUT)
end-procedure
procedure onevent(id: integer, ev: integer)
 if id = quit and ev = TAD_EVENT_PRESSED then
  done := true
 elif id = menu and ev = TAD_EVENT_PRESSED and nmenu < 2 then
  nmenu += 1
  seen("menu " + nmenu)
  writeln("chose '", TADpopupmenu({"a", "TADseparator", "b"}), "'")
  seen("menu " + nmenu + " closed")
 elif id = files and ev = TAD_EVENT_PRESSED and not filesdone then
  filesdone := true
  seen("files")
  writeln("open '", TADchoosefile(true), "'")
  writeln("save '", TADchoosefile(false, "Texts|*.txt|All|*", D), "'")
 end-if
end-procedure
TADseteventcallback("onevent")
w := TADid; rdy := TADid; quit := TADid; menu := TADid; files := TADid
TADcreatewindow(w, 40, 40, 600, 450, "Vorla controls")
TADcreatebutton(w, quit, 480, 20, 80, 30, "Quit")
TADcreatebutton(w, menu, 20, 20, 80, 30, "Menu")
TADcreatebutton(w, files, 120, 20, 80, 30, "Files")
TADcreatewindow(rdy, 700, 40, 120, 60, "Vorla ready")
TADwindowshow(w)
TADwindowshow(rdy)
)";

/* The number of the test program's windows shown now. A search that
 * fails (a window gone while xdotool walks the tree) is made again, so
 * that a window closing elsewhere never reads as the menu closing. */
int shown_windows()
{
    for (int tries = 0;; tries++) {
        FILE *p = popen("xdotool search --onlyvisible --class 'vltad_gui|vorla' 2>/dev/null", "r");
        int n = 0;
        char line[64];
        while (p && fgets(line, sizeof line, p))
            n++;
        int status = p ? pclose(p) : -1;
        /* xdotool search exits 1 also when it finds nothing */
        if (status == 0 || (n == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 1) ||
            tries == 10)
            return n;
        usleep(200000);
    }
}

/* Whether the model has told the user so by now. */
bool seen_now(const std::string &what)
{
    std::ifstream in(seen_file());
    for (std::string line; std::getline(in, line);)
        if (line == what)
            return true;
    return false;
}

/* Clicks the menu button until the model has taken the press (a click
 * lost on a loaded display is given again), then waits until the menu
 * is shown and gives it the keys, again while the model is still in its
 * menu. The model tells when its menu has returned: keys are never sent
 * after that, where they would reach the window under the menu (Return
 * on the focused menu button would open the next menu and choose in it). */
void popup(User &u, int nth, const std::string &keys)
{
    const std::string taken = "menu " + std::to_string(nth), closed = taken + " closed";
    if (!u.ok())
        return;
    int before = shown_windows();
    until_seen(u, [&] { u.click(60, 35); }, taken);
    if (!scenario::wait_for([&] { return !u.ok() || shown_windows() > before || seen_now(closed); },
                            120))
        u.fail("no popup menu");
    /* a loaded machine may show the menu before it takes the keyboard:
     * keys sent too early are lost and the menu stays open, so they are
     * sent again when the model is still in its menu after a minute (a
     * menu that took them returns well before) */
    for (int tries = 0; tries < 3 && u.ok(); tries++) {
        usleep(1000000);
        if (seen_now(closed))
            break;
        u.key(keys);
        has_seen(closed, 60);
    }
    if (!seen_now(closed) && u.failure.empty())
        u.failure = "the menu never returned: " + taken;
}

/* Gives a shown dialog the keyboard and a key until it closes. Without a
 * window manager a new dialog does not take the focus by itself, and on a
 * loaded display a key sent as it appears is lost, leaving the model in
 * the dialog; a dialog that took the key closes well within a minute, so
 * no second key reaches the dialog after it. A dialog that stays is the
 * closing action's (User::close_model). */
void dismiss(const std::string &title, const std::string &keys)
{
    const std::string name = "^" + title + "$";
    for (int tries = 0; tries < 3 && scenario::shown(name); tries++) {
        sh("timeout 20 xdotool search --onlyvisible --name '" + name + "' windowfocus --sync");
        /* also after a failed step: a model left in the dialog never ends */
        sh("xdotool key " + keys);
        scenario::wait_for([&] { return !scenario::shown(name); }, 60);
    }
}

TEST_F(Controls, PopupMenusAndFileChoosersReturnTheUsersChoice)
{
    std::string src = std::string(DESKTOP_MODEL) + LOOP + "writeln(\"end\")\nend-model\n";
    src.replace(src.find("@SEEN@"), 6, seen_file());
    unlink(seen_file().c_str());
    ASSERT_NO_FATAL_FAILURE(compiles(src));
    User u;
    u.start([](User &u) {
        u.ready();
        popup(u, 1, "Down Down Return"); /* the separator is skipped: b */
        popup(u, 2, "Escape");
        until_seen(u, [&] { u.click(160, 35); }, "files");
        /* each chooser is awaited by polling: the Open chooser's windows
         * going as the Save As one is awaited can end a search */
        if (!scenario::await_shown("^Open$"))
            u.fail("no Open chooser shown");
        dismiss("Open", "Escape");
        if (!scenario::await_shown("^Save As$"))
            u.fail("no Save As chooser shown");
        /* the name is typed again until the chooser takes it; one that
         * never does is cancelled by the closing action, so that the
         * model ends */
        std::string held;
        if (u.ok() && !scenario::answer_chooser("^Save As$", "new.txt", &held))
            u.fail("the Save As chooser never took the name (its name field held '" + held + "')");
    });
    gentest::Result r = run(src, ("D=" + dir).c_str());
    u.join();
    unlink(seen_file().c_str());
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(u.failure, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "chose 'b'\nchose ''\nopen ''\nsave '" + dir + "/new.txt'\nend\n");
    EXPECT_EQ(r.err, "");
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
