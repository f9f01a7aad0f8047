"""A form with every control class, made in the studio by dragging each
palette item onto the form and typing two captions in the property pane,
saved, then opened by a model through vltad: every control stands where the
form puts it (pixel probes of the model's window: the control's area is
drawn, the form's background shows just outside its left and top edges),
and the captions come back unchanged (windows-1252 and beyond)."""
import os

from studio_driver import (Failure, ModelRun, check, click, close_studio, drop_from_palette, form_model, main,
                           obj, save_form, set_caption, sh, start_studio, xy)
from qen_driver import Qen

# palette key, object name, top-left corner on the form
LAYOUT = [
    ("BUTTON", "TAD_BUTTON_1", 10, 10), ("CHECKBOX", "TAD_CHECKBOX_1", 120, 10),
    ("RADIO", "TAD_RADIO_1", 230, 10), ("TEXT", "TAD_TEXT_1", 340, 10),
    ("INPUT", "TAD_INPUT_1", 10, 50), ("DROPLIST", "TAD_DROPLIST_1", 120, 50),
    ("PROGRESS", "TAD_PROGRESS_1", 230, 50), ("SCROLLH", "TAD_SCROLL_1", 340, 50),
    ("LIST", "TAD_LIST_1", 10, 90), ("MULTILIST", "TAD_MULTILIST_1", 120, 90),
    ("GROUP", "TAD_GROUP_1", 230, 90), ("SCROLLV", "TAD_SCROLL_2", 370, 90),
    ("CANVAS", "TAD_CANVAS_1", 10, 210), ("EDITOR", "TAD_EDITOR_1", 120, 210),
    ("TREE", "TAD_TREE_1", 230, 210), ("BROWSER", "TAD_BROWSER_1", 10, 330),
    ("TAB", "TAD_TAB_1", 180, 330),
]

INPUT_TEXT = "Gr\u00fc\u00dfe \u20ac5 \u00e9"
TEXT_TEXT = 'a "quoted" & <text>'

MODEL = form_model("EveryClass", procedures="""procedure TAD_BUTTON_1_TAD_WINDOW_1_PRESSED
  writeln("input=[", TADinputgettext(TADgetid("TAD_INPUT_1", w)), "]")
  writeln("text=[", TADtextgettext(TADgetid("TAD_TEXT_1", w)), "]")
end-procedure

""")


def body(exe, vorla, source, artifacts, started):
    form = os.path.join(artifacts, "every.rsc")
    model = os.path.join(artifacts, "every.vrl")
    with open(model, "w") as f:
        f.write(MODEL)
    q = start_studio(exe, artifacts, form, [model])
    started.append(q)
    s = q.wait("the palette", lambda s: "palette_BUTTON" in s and int(s["form"].split(",")[2]) > 0)
    fx, fy = xy(s, "form")
    for key, name, x, y in LAYOUT:
        s = drop_from_palette(q, s, key, name, x, y)
        check(obj(s, name)[1:3] == [x, y], "%s dropped at (%d, %d): %s" % (name, x, y,
                                                                            s["object_" + name]))
    # the likenesses' colours where each painter puts them (form coordinates)
    probes = [
        ("form background", 475, 455, (220, 220, 220)), ("grid line", 480, 455, (190, 190, 190)),
        ("button face", 20, 15, (220, 220, 220)), ("button frame", 10, 25, (0, 0, 0)),
        ("input field", 100, 55, (255, 255, 255)), ("list field", 100, 110, (255, 255, 255)),
        ("multi-list header", 160, 95, (220, 220, 220)), ("progress block", 235, 60, (30, 200, 30)),
        ("progress gap", 242, 60, (255, 255, 255)), ("scroll track", 390, 60, (235, 235, 235)),
        ("canvas background", 25, 215, (240, 240, 240)), ("editor field", 150, 280, (255, 255, 255)),
        ("tree field", 300, 280, (255, 255, 255)), ("browser background", 150, 340, (240, 240, 240)),
        ("drop-down button", 208, 52, (220, 220, 220)),
    ]

    def unlike(shot):
        """The probes whose pixel in the screenshot is not the painter's colour."""
        bad = []
        for what, x, y, want in probes:
            got = q.pixels(shot, fx + x, fy + y, 1, 1)[0]
            if max(abs(a - b) for a, b in zip(got, want)) > 3:
                bad.append("%s at (%d, %d): %s, not %s" % (what, x, y, got, want))
        return bad

    # a loaded display paints the dropped objects some time after the state
    # names them: pictures are taken until the likenesses show or time is up
    def lack(shot, state):
        bad = unlike(shot)
        return "likenesses:\n" + "\n".join(bad) if bad else ""

    q.shot_until("every-class", lack)
    set_caption(q, fx, fy, "TAD_INPUT_1", INPUT_TEXT)
    set_caption(q, fx, fy, "TAD_TEXT_1", TEXT_TEXT)
    s = save_form(q)
    q.shot("saved")
    geometry = {name: obj(s, name)[1:5] for _, name, _, _ in LAYOUT}
    close_studio(q)

    run = ModelRun(vorla, artifacts, model, ["FORM=" + form], "model")
    win, wx, wy = run.window("^Window$")

    def misplaced(shot):
        background = q.pixels(shot, wx + 495, wy + 495, 1, 1)[0]
        bad = []
        for name, (x, y, w, h) in geometry.items():
            inside = q.pixels(shot, wx + x, wy + y, w, h)
            drawn = sum(1 for p in inside if max(abs(a - b) for a, b in zip(p, background)) > 6)
            left = q.pixels(shot, wx + x - 4, wy + y, 1, h)
            above = q.pixels(shot, wx + x, wy + y - 4, w, 1)
            clear = all(max(abs(a - b) for a, b in zip(p, background)) <= 6 for p in left + above)
            if drawn < 20 or not clear:
                bad.append("%s at %s: %d pixels drawn, outside clear %s" % (name, (x, y, w, h), drawn,
                                                                           clear))
        return "controls not where the form puts them:\n" + "\n".join(bad) if bad else ""
    run.shot_until(q, "model-window", misplaced)
    bx, by, bw, bh = geometry["TAD_BUTTON_1"]
    click(wx + bx + bw // 2, wy + by + bh // 2)
    run.wait_text("text=[")
    sh("timeout", "10", "xdotool", "windowfocus", "--sync", win, check=False)
    sh("xdotool", "key", "Escape")
    rc = run.end()
    out = run.text()
    check(rc == 0 and "input=[%s]" % INPUT_TEXT in out and "text=[%s]" % TEXT_TEXT in out
          and "window closed" in out, "the model's run: status %s\n%s" % (rc, out))


if __name__ == "__main__":
    main(body)
