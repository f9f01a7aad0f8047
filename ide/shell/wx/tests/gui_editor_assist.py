"""The editor's knowledge of the model, with real keys: typing a function
name and "(" shows its code tip with the first argument marked, a comma
marks the next and the call's ")" closes it; Ctrl+Space completes an
identifier of the model whose prefix only it fits and lists the items a
shorter prefix fits; after a run, the mouse resting on a variable shows its
value; the entities pane lists the model's entities, and an array's table
sorts by a click on a column header."""
import math
import os

from qen_driver import FRAME, TIP_REST, check, Failure, main, Qen, quit_cleanly, rect, resting_points, run_key, scratch, sh

MODEL = """model Assist
  uses "vltrns"
  declarations
    Demand: array(1..4) of real
    shipment_total: integer
    quantity: real
    Item = record
      weight: real
      label: string
    end-record
    box: Item
  end-declarations
  Demand :: [40, 10, 30, 20]
  shipment_total := 7
  quantity := 2.5
  writeln(shipment_total)
end-model
"""


# a tree item's expander, left of its picture (16 pixels and a gap) and its label
EXPANDER = 38


def description_colour(description):
    """The colour of a module symbol's description: from the sum of its
    bytes taken as signed, remainders with the sign of the sum."""
    total = sum(b - 256 if b > 127 else b for b in description.encode())
    rem = lambda a, b: int(math.fmod(a, b))
    lim = lambda v: max(10, min(230, v))
    return "%d,%d,%d" % (lim(rem(total, 51) * 5), lim(rem(total, 13) * 15), lim(rem(total, 11) * 16))


def selected_row(s):
    """index, item, description, colour and x of the list's selected row"""
    index, _, rest = s["autocompsel"].partition(" ")
    parts = rest.split("|")
    check(len(parts) == 4, "the selected row: %r" % s["autocompsel"])
    return int(index), parts[0], parts[1], parts[2], int(parts[3])


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "assist.vrl")
    with open(model, "w") as f:
        f.write(MODEL)

    q = Qen(exe, artifacts, config, [model], name="assist")
    started.append(q)
    q.wait("the model in an editor view", lambda s: s["docs"] == "1" and s["frame"].endswith(" 1"))
    q.focus(FRAME, small=False)
    q.wait("the model analysed", lambda s: s["analysed"].startswith(model + " ")
           and int(s["analysed"].split()[-1]) >= 3)

    # a new line before end-model
    q.key("ctrl+End")
    q.key("Up")
    q.key("Up")
    q.key("End")
    q.key("Return")
    q.wait("caret on the new line", lambda s: s["caret"].startswith("16 "))

    # the code tip of a module function: argument 0, then 1, closed by ")"
    q.type("writeln(strfmt(")
    s = q.wait("the code tip of strfmt", lambda s: s["codetip"].startswith("1 0 ") and "strfmt" in s["codetip"])
    first = s["codetip"].split("|")[0].split(" ", 2)[2]
    check(first != "", "the first argument is marked: %s" % s["codetip"])
    q.shot("code-tip-arg0")
    q.type("quantity, ")
    s = q.wait("the second argument marked", lambda s: s["codetip"].startswith("1 1 "))
    second = s["codetip"].split("|")[0].split(" ", 2)[2]
    check(second != "" and second != first, "another argument is marked: %s" % s["codetip"])
    q.shot("code-tip-arg1")
    q.type("6)")
    q.wait("the tip closed by the call's )", lambda s: s["codetip"].startswith("0 "))
    q.type(")")

    # a procedure with three overloads: the tip's arrows step through them
    q.key("Return")
    q.type("diskdata(")
    s = q.wait("the code tip of diskdata", lambda s: s["codetip"].startswith("1 0 ")
               and s["codetipoverload"] == "0 2")
    q.shot("overload-0")
    first = s["codetip"]
    x, y, h = [int(v) for v in s["caretpoint"].split()]
    q.click(x - 5, y + h + 9)  # the down arrow, at the start of the tip
    s = q.wait("the next overload", lambda s: s["codetipoverload"] == "1 2" and s["codetip"] != first)
    q.shot("overload-1")
    q.click(x - 22, y + h + 9)  # the up arrow
    q.wait("back to the first", lambda s: s["codetipoverload"] == "0 2" and s["codetip"] == first)
    q.key("Escape")
    q.key("End", "shift+Home", "BackSpace", "BackSpace")
    q.wait("the line removed", lambda s: s["curline"] == "writeln(strfmt(quantity, 6))")

    # Ctrl+Space: a prefix only one identifier of the model fits completes at once
    q.key("Return")
    q.type("writeln(shipment_t")
    q.key("ctrl+space")
    q.wait("the identifier completed", lambda s: s["curline"].strip() == "writeln(shipment_total")
    q.type(")")
    # a shorter prefix opens the list
    q.key("Return")
    q.type("wri")
    q.key("ctrl+space")
    s = q.wait("the completion list", lambda s: s["autocomp"].startswith("1 ") and s["autocompsel"] != "-1 ")
    # the item the prefix selects, with its module tags drawn in their colour
    _, item, description, colour, _ = selected_row(s)
    check(item.lower().startswith("wri"), "the prefix selects its item: %r" % s["autocompsel"])
    check(description.startswith(",[") and description.endswith("]"), "module tags: %r" % description)
    check(colour == description_colour(description), "the tags' colour: %r" % s["autocompsel"])
    q.shot("completion-list")
    # "(" closes the list and is not inserted
    q.key("parenleft")
    q.wait("the list closed by (", lambda s: s["autocomp"].startswith("0 ") and s["curline"] == "wri")
    q.key("ctrl+space")
    q.wait("the list again", lambda s: s["autocomp"].startswith("1 "))
    q.key("Escape")
    q.wait("the list closed", lambda s: s["autocomp"].startswith("0 ") and s["curline"] == "wri")
    # on an empty line the whole list opens; typing moves its selection to a
    # model identifier, drawn blue after its text; a double click inserts it
    q.key("BackSpace", "BackSpace", "BackSpace")
    q.wait("the line emptied", lambda s: s["curline"] == "")
    q.key("ctrl+space")
    s = q.wait("the whole list", lambda s: s["autocomp"].startswith("1 ") and s["autocompsel"].startswith("0 "))
    # rows whose descriptions pass the list's edge scroll into view: paging
    # down the list reaches such a row, the bar shows, and a click at its
    # right end moves the rows left
    for _ in range(120):
        if q.state().get("autocomphscroll", "").startswith("1 "):
            break
        sel = q.state()["autocompsel"].split()[0]
        q.key("Next")
        q.wait("the list paged down", lambda s: s["autocompsel"].split()[0] != sel)
    s = q.wait("the horizontal bar", lambda s: s["autocomphscroll"].startswith("1 "))
    q.shot("completion-wide-rows")
    shown, extent, client, offset, bx, by, bw, bh = [int(v) for v in s["autocomphscroll"].split()]
    check(extent > client and offset == 0 and bw > 0 and bh > 0, "the bar: %r" % s["autocomphscroll"])
    q.sh_mouse(bx + bw - bh // 2 - 1, by + bh // 2)
    sh("xdotool", "click", "1")
    s = q.wait("the rows scrolled", lambda s: s["autocomphscroll"].startswith("1 ") and int(s["autocomphscroll"].split()[3]) > 0)
    q.shot("completion-scrolled")
    # the list closes as before; the whole list opens again unscrolled
    q.key("Escape")
    q.wait("the list closed", lambda s: s["autocomp"].startswith("0 "))
    q.key("ctrl+space")
    s = q.wait("the whole list", lambda s: s["autocomp"].startswith("1 ") and s["autocompsel"].startswith("0 ")
               and s["autocomphscroll"].split()[3] == "0")
    q.type("Dema")
    s = q.wait("the list follows the typed word", lambda s: " Demand|" in s["autocompsel"] and s["autocomprow"] != "")
    _, item, description, colour, x = selected_row(s)
    check(description == "array(1..4) of real" and colour == "0,0,255" and x > 30,
          "a model identifier's row: %r" % s["autocompsel"])
    q.shot("completion-descriptions")
    rx, ry, rw, rh = [int(v) for v in s["autocomprow"].split()]
    for _ in range(3):
        q.sh_mouse(rx + 20, ry + rh // 2)
        sh("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        try:
            q.wait("the item inserted by a double click", lambda s: s["curline"] == "Demand" and s["autocomp"].startswith("0 "), timeout=10)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    q.wait("the item inserted by a double click", lambda s: s["curline"] == "Demand" and s["autocomp"].startswith("0 "))
    q.focus(FRAME, small=False)
    q.key("End", "shift+Home", "BackSpace", "BackSpace")
    # a declaration added and saved: the save analyses the text, so it completes
    q.key("ctrl+Home", "Down", "Down", "Down", "End", "Return")
    q.type("extra_amount: real")
    q.key("ctrl+s")
    q.wait("saved", lambda s: s["modified"] == "0")
    q.key("ctrl+End", "Up", "Up", "End", "Return")
    q.type("writeln(extra_a")
    q.key("ctrl+space")
    q.wait("the new identifier completed", lambda s: s["curline"].strip() == "writeln(extra_amount")
    q.type(")")
    # "." after a record variable lists its fields, sorted
    q.key("Return")
    q.type("box.")
    q.wait("the fields of box", lambda s: s["autocomp"] == "1 2")
    q.shot("record-fields")
    q.key("Return")
    q.wait("the first field inserted", lambda s: s["curline"].strip() == "box.label")
    q.key("Escape")
    q.key("End", "shift+Home", "BackSpace", "BackSpace")
    q.key("ctrl+s")
    q.wait("saved", lambda s: s["modified"] == "0")
    with open(model) as f:
        saved = f.read()
    check("\nwriteln(strfmt(quantity, 6))\nwriteln(shipment_total)\nwriteln(extra_amount)\nend-model" in saved
          and "extra_amount: real\n" in saved, "the typed lines:\n" + saved)

    # after a run, the mouse resting on a variable shows its value
    run_key(q, "the run's end", lambda s: "runs:1" in s["run"] and s["run"].startswith("0 1"))
    q.focus(FRAME, small=False)
    q.key("ctrl+Home")
    for _ in range(14):
        q.key("Down")
    q.key("Home")
    s = q.wait("caret on the assignment", lambda s: s["curline"].strip() == "shipment_total := 7")
    x, y, h = [int(v) for v in s["caretpoint"].split()]
    s = q.move_until("the value of shipment_total", lambda s: s["hovertip"] == "shipment_total integer  7",
                     resting_points(x + 20, y + h // 2), step=TIP_REST)

    # the picture of an integer on its white square before the first line
    def no_picture(png, s):
        hx, hy = rect(s, "hoverrect")[:2]
        px = q.pixels(png, hx + 2, hy + 2, 15, 14)
        if len([p for p in px if min(p) > 245]) > 20 and any(min(p) < 120 for p in px):
            return ""
        return "no kind's picture at the pop-up's corner: %s" % px[:20]
    q.shot_until("hover-value", no_picture)
    # moving the mouse away closes it
    e = rect(s, "editor")
    q.move_until("the value closed", lambda s: s["hovertip"] == "",
                 [(e[0] + e[2] - 40, e[1] + e[3] - 40), (e[0] + e[2] - 42, e[1] + e[3] - 40)])
    # the entities pane lists the model's entities
    s = q.wait("the entity tree", lambda s: "|Primitives@" in s["entitytree"] and ".Main Problem@" in s["entitytree"])
    item = [i for i in s["entitytree"].split("|") if i.startswith("Primitives@")][0]
    x, y, w, h = [int(v) for v in item.split("@")[1].split(",")]
    # the expander left of the label
    q.click(x - EXPANDER, y + h // 2)
    s = q.wait("the primitives expanded", lambda s: "|.arrays:@" in s["entitytree"])
    item = [i for i in s["entitytree"].split("|") if i.startswith(".arrays:@")][0]
    x, y, w, h = [int(v) for v in item.split("@")[1].split(",")]
    q.click(x - EXPANDER, y + h // 2)
    s = q.wait("the arrays expanded", lambda s: "|..Demand@" in s["entitytree"])
    tree = s["entitytree"].split("|")
    for want in ["  (assist)", ".scalars:", "..shipment_total", "..quantity", "Problems", ".Main Problem"]:
        check(any(i == want or i.startswith(want + "@") for i in tree), "the tree lists %r: %s" % (want, tree))
    check(s["entitynames"] == "Demand|Item|box|extra_amount|quantity|shipment_total|", "the name list: " + s["entitynames"])
    # each item shows the picture of its kind: the element type and the structure
    pictures = dict(i.rsplit(":", 1) for i in s["entityimages"].split("|") if i)
    want = {"  (assist)": "-1", "Primitives": "26", "scalars:": "27", "arrays:": "28", "Demand": "5",
            "shipment_total": "0", "quantity": "4", "Problems": "26", "Main Problem": "-1"}
    for name, picture in want.items():
        check(pictures.get(name) == picture, "the picture of %r: %s" % (name, s["entityimages"]))
    names = dict(i.rsplit(":", 1) for i in s["entitynameimages"].split("|") if i)
    check(names.get("Demand") == "5" and names.get("shipment_total") == "0" and names.get("quantity") == "4",
          "the name list's pictures: " + s["entitynameimages"])
    q.shot("entities")
    # the mouse on a scalar of the tree shows its declaration and value
    item = [i for i in s["entitytree"].split("|") if i.startswith(".scalars:@")][0]
    x, y, w, h = [int(v) for v in item.split("@")[1].split(",")]
    q.click(x - EXPANDER, y + h // 2)
    s = q.wait("the scalars expanded", lambda s: "|..shipment_total@" in s["entitytree"])
    q.shot("entity-pictures")
    item = [i for i in s["entitytree"].split("|") if i.startswith("..shipment_total@")][0]
    x, y, w, h = [int(v) for v in item.split("@")[1].split(",")]
    q.move_until("the value tip of shipment_total", lambda s: s["entitytip"] == "shipment_total|integer||7",
                 resting_points(x + w // 2, y + h // 2), step=TIP_REST)
    s = q.wait("the tree", lambda s: "|..Demand@" in s["entitytree"])
    tree = s["entitytree"].split("|")
    # a double click on the array opens its table
    item = [i for i in tree if i.startswith("..Demand@")][0]
    x, y, w, h = [int(v) for v in item.split("@")[1].split(",")]
    for _ in range(3):
        q.sh_mouse(x + w // 2, y + h // 2)
        sh("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        try:
            s = q.wait("the table of Demand", lambda s: s["textview"] == "1 1 Demand", timeout=10)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    s = q.wait("the table of Demand", lambda s: s["textview"] == "1 1 Demand")
    check(s["tablerows"] == "1,40;2,10;3,30;4,20;", "the rows in index order: " + s["tablerows"])
    s = q.wait("the table's headers", lambda s: s["tablecols"].count("|") == 2)
    value = [int(v) for v in s["tablecols"].split("|")[1].split()]
    q.click(*value)
    s = q.wait("sorted by value", lambda s: s["tablerows"] == "2,10;4,20;3,30;1,40;")
    q.shot("table-sorted")
    q.click(*value)
    q.wait("sorted the other way", lambda s: s["tablerows"] == "1,40;3,30;4,20;2,10;")
    index = [int(v) for v in s["tablecols"].split("|")[0].split()]
    q.click(*index)
    q.wait("sorted by the index", lambda s: s["tablerows"] == "1,40;2,10;3,30;4,20;")
    # a new run unloads the model the table points into: the table is emptied
    run_key(q, "the second run's end", lambda s: "runs:2" in s["run"] and s["run"].startswith("0 1"))
    s = q.wait("the table emptied", lambda s: s["tablerows"] == "" and "|Primitives@" in s["entitytree"])
    q.press_until("^Demand$", "Escape", "the table closed", lambda s: s["textview"].startswith("0 "))
    quit_cleanly(q, "after the editor's helps")


if __name__ == "__main__":
    main(body)
