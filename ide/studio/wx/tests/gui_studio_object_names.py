"""An object's name is unique within the form: a name typed into the
property pane's Name row that another object of the form bears (in any
case), or an empty one, is refused (the object keeps its name, the row
shows it again and the status bar says why); a free name is taken, the
group that holds the object follows it, and the saved form read back
holds each name once with the group's member unchanged."""
import os

from studio_driver import check, click_handled, close_studio, main, obj, save_form, start_studio, type_property, xy

HEAD = ('<?xml version="1.0" encoding="windows-1252"?>\n'
        '<tad_head CompactMode="1" Language="English (United States)" LANGID="1033">\n'
        '   <form name="TAD_WINDOW_1" title="Names" width="500" height="400" posx="0" posy="0">\n')
TAIL = '   </form>\n</tad_head>\n'


def button(oid, caption, y):
    return ('      <object id="%d" caption="%s" state="3" name="TAD_BUTTON_%d" width="100" height="30" '
            'posx="10" posy="%d" class="BUTTON" />\n' % (oid, caption, oid, y))


FORM = (HEAD + button(1, "One", 10) + button(2, "Two", 60) +
        '      <group id="1" name="G1" state="0" editorvisible="1">\n'
        '        <member name="TAD_BUTTON_2" />\n      </group>\n' + TAIL)

# typed name, the name the second button has then, whether it is refused
CASES = [("TAD_BUTTON_1", "TAD_BUTTON_2", True), ("tad_button_1", "TAD_BUTTON_2", True),
         ("", "TAD_BUTTON_2", True), ("OkButton", "OkButton", False)]


def names(s):
    return sorted(k[len("object_"):] for k in s if k.startswith("object_"))


def body(exe, vorla, source, artifacts, started):
    form = os.path.join(artifacts, "names.rsc")
    with open(form, "w") as f:
        f.write(FORM)
    q = start_studio(exe, artifacts, form, [])
    started.append(q)
    s = q.wait("the form", lambda s: s.get("objects") == "2" and "prop_Name" in s)
    fx, fy = xy(s, "form")
    for typed, kept, refused in CASES:
        o = obj(q.state(), "TAD_BUTTON_2")
        click_handled(q, fx + o[1] + o[3] // 2, fy + o[2] + o[4] // 2, "the second button current",
                      lambda s: s["current"] == "TAD_BUTTON_2")
        s = type_property(q, "prop_Name", typed, "the name %r handled" % typed,
                          lambda s: s.get("event") == "property" and s["current"] == kept and
                          s["prop_name_value"] == kept and (s.get("status", "") != "") == refused)
        q.shot("name-" + (typed or "empty"))
        check(names(s) == sorted(["TAD_BUTTON_1", kept]),
              "after %r: the objects %s" % (typed, names(s)))
        check(obj(s, kept)[5] == "Two", "the second button keeps its caption: %s" % s["object_" + kept])
        check(s["group_1"].split(",")[4:] == [kept], "the group's member: %s" % s["group_1"])
        if refused:
            want = "Another object of the form is named %s." % typed if typed else "An object needs a name."
            check(s["status"] == want, "the status bar says why: %r" % s["status"])
    save_form(q)
    with open(form, "rb") as f:
        saved = f.read().decode("cp1252")
    check(saved.count('name="TAD_BUTTON_1"') == 1 and saved.count('name="OkButton"') == 2,
          "each name once, the group's member renamed:\n" + saved)
    close_studio(q)
    q = start_studio(exe, artifacts, form, [], name="again")
    started.append(q)
    s = q.wait("the form read back", lambda s: s.get("objects") == "2" and s.get("groups") == "1")
    check(names(s) == ["OkButton", "TAD_BUTTON_1"] and obj(s, "OkButton")[5] == "Two" and
          s["group_1"].split(",")[4:] == ["OkButton"], "read back: %s %s" % (names(s), s["group_1"]))
    q.shot("read-back")
    close_studio(q)


if __name__ == "__main__":
    main(body)
