"""Shared steps of the studio's window tests: starting qen_studio on a form
file, real mouse drags with xdotool, waiting for the state the studio
writes, and running a model that opens the form through vltad."""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "..", "shell", "wx", "tests"))
from qen_driver import TIMEOUT, Failure, Qen, check, move_pointer, near, prepare, sh  # noqa: E402,F401


def form_model(name, opening="TADwindowopen(w)\n", procedures=""):
    """A model that loads the form file named by its parameter FORM into w,
    opens it (or does what opening says), prints "window closed" and ends
    with the procedures given."""
    return ("model %s\nuses \"vltad\"\nparameters\n  FORM = \"\"\nend-parameters\n"
            "declarations\n  w: integer\nend-declarations\nw := TADloadresource(FORM)\n%s"
            "writeln(\"window closed\")\n\n%send-model\n" % (name, opening, procedures))


def xy(s, key):
    return [int(v) for v in s[key].split(",")[:2]]


def obj(s, name):
    """code, x, y, w, h and caption of an object in the state."""
    parts = s["object_" + name].split(",", 5)
    return [int(p) for p in parts[:5]] + parts[5:]


def move(x, y):
    """The pointer to (x, y), coming from one pixel aside: a motion the
    window sees even when the pointer was there already."""
    move_pointer(x + 1, y + 1)
    move_pointer(x, y)


def click(x, y, *more):
    move(x, y)
    sh("xdotool", "click", *more, "1")


def click_handled(q, x, y, what, pred, timeout=TIMEOUT):
    """A click on the form at (x, y); the state once the studio has handled
    its release (an object's "release", the free surface's "band") and pred
    holds of it. pred alone can hold before the click is handled (the object
    was current already): a click that follows at once, on the property
    pane, would then reach the form, which holds the mouse from the first
    press until its release, and be taken as a band selection."""
    seq = int(q.state()["seq"])
    click(x, y)
    return q.wait(what, lambda s: int(s["seq"]) > seq and s.get("event") in ("release", "band") and pred(s),
                  timeout=timeout)


def set_caption(q, fx, fy, name, text, tries=3):
    """Clicks the object, then the Caption row of the property pane, and
    types the text; again when a busy machine lost the keys."""
    for attempt in range(tries):
        o = obj(q.state(), name)
        s = click_handled(q, fx + o[1] + o[3] // 2, fy + o[2] + o[4] // 2, name + " current",
                          lambda s: s["current"] == name)
        px, py = xy(s, "prop_caption")
        click(px, py)
        time.sleep(0.5 + attempt)
        sh("xdotool", "key", "ctrl+a")
        sh("xdotool", "type", "--delay", "60", text)
        sh("xdotool", "key", "Return")
        try:
            return q.wait(name + " caption", lambda s: obj(s, name)[5] == text, timeout=10)
        except Failure:
            if attempt == tries - 1:
                raise


def double_click(q, x, y, what, pred, tries=3):
    """A double click until the state shows pred: on a busy machine the two
    clicks can come too far apart."""
    for attempt in range(tries):
        click(x, y, "--repeat", "2", "--delay", "60")
        try:
            return q.wait(what, pred, timeout=10)
        except Failure:
            if attempt == tries - 1:
                raise
            sh("xdotool", "key", "Escape")


def held_double_click(q, x, y):
    """A double click at (x, y) whose release and second press reach the
    display while the program is still busy with the first press (held
    stopped between them, as a loaded machine holds it): the display sends
    them where the program's handling of the first press left the mouse.
    The four events are one xdotool chain, timed by xdotool itself: the
    second press follows the first within the double-click time however
    long a loaded machine takes to start a program; the program is stopped
    from here while the chain waits after the first press."""
    move(x, y)
    chain = subprocess.Popen(["xdotool", "mousedown", "1", "sleep", "0.2", "mouseup", "1", "sleep", "0.06",
                              "mousedown", "1", "sleep", "0.06", "mouseup", "1"])
    time.sleep(0.12)  # the first press sent and taken
    os.kill(q.proc.pid, signal.SIGSTOP)
    try:
        check(chain.wait(TIMEOUT) == 0, "the double click's xdotool chain failed")
    finally:
        os.kill(q.proc.pid, signal.SIGCONT)
        if chain.poll() is None:
            chain.kill()


def drag(x0, y0, x1, y1, steps=12):
    """Press at (x0, y0), move in steps to (x1, y1), release: a real drag."""
    move(x0, y0)
    sh("xdotool", "mousedown", "1")
    time.sleep(0.15)
    for i in range(1, steps + 1):
        x = x0 + (x1 - x0) * i // steps
        y = y0 + (y1 - y0) * i // steps
        move_pointer(x, y)
        time.sleep(0.03)
    time.sleep(0.15)
    sh("xdotool", "mouseup", "1")


def drop_from_palette(q, s, key, name, x, y, tries=2):
    """Drags the palette item of key onto the form at (x, y) and waits for the
    object name. On a loaded display the palette may lose its pointer grab
    before the release, which then lands on the form as a rubber band: the
    drag is made again (the form gained nothing from the lost one)."""
    px, py = xy(s, "palette_" + key)
    fx, fy = xy(s, "form")
    for attempt in range(tries):
        seq = int(s["seq"])
        drag(px, py, fx + x, fy + y)
        s = q.wait(name, lambda s: "object_" + name in s or
                   (int(s["seq"]) > seq and s.get("event") == "band" and attempt + 1 < tries))
        if "object_" + name in s:
            return s
    return s


def type_property(q, row, text, what, want, tries=3):
    """The property row's value field clicked (row: its state key, such as
    "prop_Name"), the text typed over it (an empty text erases it) and
    Return; again when a busy machine lost the keys. The state once want
    holds of it after the studio handled the row."""
    for attempt in range(tries):
        px, py = xy(q.state(), row)
        seq = int(q.state()["seq"])
        click(px, py)
        sh("sleep", str(0.5 + attempt))
        sh("xdotool", "key", "ctrl+a")
        if text:
            sh("xdotool", "type", "--delay", "60", "--", text)
        else:
            sh("xdotool", "key", "BackSpace")
        sh("xdotool", "key", "Return")
        try:
            return q.wait(what, lambda s: int(s["seq"]) > seq and want(s), timeout=10)
        except Failure:
            if attempt == tries - 1:
                raise


def steady(state, what, keys, timeout=TIMEOUT):
    """The state (read by the callable state) once the entries of keys
    (places of windows) read the same twice half a second apart: the panes
    laid out, later on a loaded display than the first state that names
    them."""
    end, last = time.time() + timeout, None
    while time.time() < end:
        s = state()
        now = [s.get(k) for k in keys]
        if now == last and None not in now:
            return s
        last = now
        time.sleep(0.5)
    raise Failure("%s: %s never held still" % (what, ", ".join(keys)))


def shot_until(q, label, shows, timeout=TIMEOUT):
    """Screenshots until shows(png) holds (the window painted what the state
    already names; a loaded display paints later); the last one taken."""
    end = time.time() + timeout
    while True:
        png = q.shot(label)
        if shows(png) or time.time() > end:
            return png
        time.sleep(0.5)


def start_studio(exe, artifacts, form, models, name="studio"):
    q = Qen(exe, artifacts, os.path.join(artifacts, "config"), [form] + models, name=name)
    q.wait("the studio", lambda s: s.get("event") == "ready" or int(s["seq"]) > 0)
    return q


def save_form(q):
    """File > Save by its key, Ctrl+S, on the studio's frame; the state once
    the form is written."""
    seq = int(q.state()["seq"])
    return q.press_until("^Studio", "ctrl+s", "the form saved",
                         lambda s: int(s["seq"]) > seq and s.get("event") == "saved" and s["modified"] == "0")


def choose_in_combo(q, combo, text, what, tries=3):
    """In the open events dialog, picks text from the list of a combo box
    ("event" or "file") as a user does: a click on the box's arrow drops its
    list, Home goes to its first item and Down to the item, Return takes it.
    The click is given again when the list does not drop: a dialog just
    shown on a loaded display can miss it."""
    s = q.state()
    items = s["dlg_%ss" % combo].split("|")[:-1]
    check(text in items, "%r in the %s list: %s" % (text, combo, items))
    dropped = lambda s: s.get("dlg_dropped") == combo
    for attempt in range(tries):
        s = q.state()
        if dropped(s):
            break
        x, y, w, h = [int(v) for v in s["dlg_%s_combo" % combo].split(",")]
        click(x + w - 12, y + h // 2)
        try:
            q.wait("the %s list dropped" % combo, dropped, timeout=TIMEOUT / tries)
            break
        except Failure:
            if attempt == tries - 1:
                raise
    sh("xdotool", "key", "--delay", "60", "Home", *(["Down"] * items.index(text)), "Return")
    return q.wait(what, lambda s: s.get("dlg_dropped") == "" and s["dlg_%s_text" % combo] == text)


def close_studio(q):
    """File > Close (Ctrl+W) on a saved form: the studio must end with status
    0 and no sanitizer report (leaks included)."""
    q.focus("^Studio")
    q.key("ctrl+w")
    rc = q.exit_status()
    log = q.log_text()
    check(rc == 0, "the studio's exit status %d\n%s" % (rc, log[-4000:]))
    check("Sanitizer" not in log and "runtime error:" not in log,
          "the studio: sanitizer report:\n%s" % log[-4000:])


class ModelRun:
    """vorla running a model whose window the test drives."""

    def __init__(self, vorla, artifacts, model, params, name):
        self.out_path = os.path.join(artifacts, name + ".out")
        self.out = open(self.out_path, "wb")
        env = dict(os.environ)
        # vorla leaves the toolkit that vltad started uncleaned at its exit
        # (wx's image and animation handlers): no leak check of the model's run
        env["ASAN_OPTIONS"] = "detect_leaks=0"
        self.proc = subprocess.Popen([vorla, model] + params, stdout=self.out,
                                     stderr=subprocess.STDOUT, env=env)

    def window(self, title):
        end = time.time() + TIMEOUT
        while time.time() < end:
            if self.proc.poll() is not None:
                raise Failure("the model ended before its window showed:\n" + self.text())
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
            ids = r.stdout.decode().split()
            if ids:
                geo = sh("xdotool", "getwindowgeometry", ids[0])
                pos = geo.split("Position:")[1].split("(")[0].strip().split(",")
                time.sleep(1.0)
                return ids[0], int(pos[0]), int(pos[1])
            time.sleep(0.2)
        raise Failure("no model window '%s'" % title)

    def shot_until(self, q, label, lack, timeout=TIMEOUT):
        """Screenshots of the model's window (taken through q, whose studio
        may have ended) until its pixels hold: lack(png) names what a
        screenshot lacks ("" when nothing). The window paints a while after
        it shows, later on a loaded display; the wait ends early only when
        the model has ended. The screenshot that held."""
        end = time.time() + timeout
        while True:
            png = q.shot(label)
            why = lack(png)
            if not why:
                return png
            if self.proc.poll() is not None:
                raise Failure("the model ended (status %s) while %s:\n%s" % (self.proc.returncode, why,
                                                                            self.text()))
            if time.time() >= end:
                raise Failure("%s: %s in every screenshot up to %s" % (label, why, png))
            time.sleep(0.3)

    def text(self):
        self.out.flush()
        with open(self.out_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_text(self, want):
        end = time.time() + TIMEOUT
        while time.time() < end:
            if want in self.text():
                return
            if self.proc.poll() is not None:
                break
            time.sleep(0.2)
        raise Failure("the model did not print %r:\n%s" % (want, self.text()))

    def end(self):
        try:
            self.proc.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise Failure("the model did not end:\n" + self.text())
        return self.proc.returncode


def main(body):
    exe, vorla, source, artifacts = sys.argv[1:5]
    prepare(artifacts)
    started = []
    try:
        body(exe, vorla, source, artifacts, started)
    except Failure as e:
        print("FAILED:", e)
        for q in started:
            if q.proc.poll() is None:
                q.shot("failure")
            q.kill()
            print("---- log of", q.name, "----")
            print(q.log_text()[-6000:])
        sys.exit(1)
    for q in started:
        q.kill()
    print("1 passed, 0 failed")
