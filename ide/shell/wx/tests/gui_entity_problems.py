"""The entities pane after a run of a model with two problems, with real
keys and the mouse: each problem lists the decision variables and
constraints it uses, the mouse on a variable under a problem shows its
value in that problem, the mouse on a name of the "A --> Z" list shows its
value, choosing an entity finds it in the editor and lists it among the
recent entities with its picture, and the solution navigator shows the run's stored
solution with its buttons off."""
import os

from qen_driver import FRAME, TIP_REST, check, Failure, main, Qen, quit_cleanly, resting_points, run_key, scratch

MODEL = """model Problems
  uses "vltrns"
  declarations
    x, y, z, w: mpvar
    pb: mpproblem
  end-declarations
  x is_integer
  y is_integer
  c1 := x + y >= 3.5
  with pb do
    d := z + w >= 2
    minimise(z + 3*w)
  end-do
  minimise(x + 2*y)
  writeln("objective ", getobjval)
end-model
"""

# a tree item's expander, left of its label (and of its picture, when it has one)
EXPANDER = 18
PICTURE = 20


def items(s):
    return [i for i in s["entitytree"].split("|") if i]


def rects(s, text):
    """the screen rectangles of the shown items with this text, top to bottom"""
    out = [[int(v) for v in i.split("@")[1].split(",")] for i in items(s)
           if i.split("@")[0] == text and "@" in i]
    return sorted(out, key=lambda r: r[1])


def item_rect(s, text):
    for i in items(s):
        if i.split("@")[0] == text and "@" in i:
            return [int(v) for v in i.split("@")[1].split(",")]
    return None


def children(s, path):
    """the texts of the children of the item at path (texts from the top)"""
    out, stack = [], []
    for i in items(s):
        name = i.split("@")[0]
        depth = len(name) - len(name.lstrip("."))
        stack[depth:] = [name.lstrip(".")]
        if stack[:-1] == path:
            out.append(stack[-1])
    return out


def expand(q, s, text, picture):
    x, y, w, h = item_rect(s, text)
    q.click(x - EXPANDER - (PICTURE if picture else 0), y + h // 2)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "problems.vrl")
    with open(model, "w") as f:
        f.write(MODEL)
    q = Qen(exe, artifacts, config, [model], name="problems")
    started.append(q)
    q.wait("the model in an editor view", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1"))
    s = q.state()
    check(s["navigator"] == "(n/a) 000", "before a run: " + s["navigator"])

    run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1"), timeout=90)
    s = q.wait("the entity tree", lambda s: "|.pb" in s["entitytree"] and "..Decision Variables" in s["entitytree"])
    main_vars = children(s, ["Problems", "Main Problem", "Decision Variables", "scalars:"])
    check(main_vars == ["x", "y"], "the main problem's variables: %s" % s["entitytree"])
    check(children(s, ["Problems", "Main Problem", "Constraints", "scalars:"]) == ["c1"],
          "the main problem's constraints: %s" % s["entitytree"])
    check(sorted(children(s, ["Problems", "pb", "Decision Variables", "scalars:"])) == ["w", "z"],
          "pb's variables: %s" % s["entitytree"])
    check(children(s, ["Problems", "pb", "Constraints", "scalars:"]) == ["d"],
          "pb's constraints: %s" % s["entitytree"])
    check(s["entitynames"] == "c1|x|y|", "the name list has the main problem's: " + s["entitynames"])
    # the navigator: one stored solution of the run's problem, nothing to step to
    label, buttons = s["navigator"].rsplit(" ", 1)
    check(label in ("Solution 1 / 1", "1 / 1") and buttons == "000", "the navigator: " + s["navigator"])
    q.shot("problems")

    # pb opened down to its variable: the mouse on z shows its value in pb
    q.focus(FRAME, small=False)
    expand(q, s, ".pb", False)
    s = q.wait("pb expanded", lambda s: len(rects(s, "..Decision Variables")) == 2)
    # the second "Decision Variables" is pb's, and the third "scalars:" its variables'
    x, y, w, h = rects(s, "..Decision Variables")[1]
    q.click(x - EXPANDER - PICTURE, y + h // 2)
    s = q.wait("pb's variables expanded", lambda s: len(rects(s, "...scalars:")) == 3)
    x, y, w, h = rects(s, "...scalars:")[2]
    q.click(x - EXPANDER - PICTURE, y + h // 2)
    s = q.wait("z shown", lambda s: item_rect(s, "....z") is not None)
    q.shot("problem-pb")
    x, y, w, h = item_rect(s, "....z")
    s = q.move_until("the value tip of z", lambda s: s["entitytip"].startswith("z|"),
                     resting_points(x + w // 2, y + h // 2), step=TIP_REST)
    check(s["entitytip"] == "z|mpvar||Solution: 2, Reduced cost: 0", "z's value in pb: " + s["entitytip"])
    q.shot("value-in-pb")
    # choosing a variable finds it in the editor and makes it a recent entity, with the
    # picture the name list shows for it: none for z (only the main problem's are listed)
    q.click(x + w // 2, y + h // 2)
    s = q.wait("z a recent entity", lambda s: s["recententities"] == "z:-1|" and s["infotab"] == "1")
    x, y, w, h = item_rect(s, "....x")
    q.click(x + w // 2, y + h // 2)
    s = q.wait("x a recent entity", lambda s: s["recententities"].startswith("x:"))
    check(s["recententities"] == "x:20|z:-1|", "the recent entities: " + s["recententities"])

    # the "A --> Z" tab, right of "Entities" above the tree: the mouse on a name shows its value
    x0, y0, _, _ = item_rect(s, "  (problems)")
    for dy in (22, 28, 16, 34):
        q.click(x0 + 92, y0 - dy)
        try:
            s = q.wait("the name list", lambda s: s["entitytab"] == "1" and s["entitynamerects"] != "", timeout=5)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    s = q.wait("the name list", lambda s: s["entitytab"] == "1" and "x@" in s["entitynamerects"])
    row = [r for r in s["entitynamerects"].split("|") if r.startswith("x@")][0]
    x, y, w, h = [int(v) for v in row.split("@")[1].split(",")]
    # moved onto the row again until the list saw the mouse there
    for k in range(4):
        q.sh_mouse(x + w // 2 + 4 * k, y + h // 2)
        try:
            s = q.wait("the value tip of x", lambda s: s["entitylisttip"].startswith("x|"), timeout=8)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    s = q.wait("the value tip of x", lambda s: s["entitylisttip"].startswith("x|"))
    check(s["entitylisttip"].startswith("x|mpvar||Solution: 4,"), "x's value: " + s["entitylisttip"])
    q.shot("name-list-value")
    quit_cleanly(q, "after the problems")


if __name__ == "__main__":
    main(body)
