"""The property pane's "Current Groups:" list names each group of the form
once, however many members it has, sorted by the names' text; choosing a
name there selects that group's members, the last of them current, and
offers the group's Save Changes and Delete."""
import os
import time

from studio_driver import Failure, check, click, main, start_studio

HEAD = ('<?xml version="1.0" encoding="windows-1252"?>\n'
        '<tad_head CompactMode="1" Language="English (United States)" LANGID="1033">\n'
        '   <form name="TAD_WINDOW_1" title="" width="500" height="500" posx="0" posy="0">\n')
TAIL = '   </form>\n</tad_head>\n'


def button(oid, x, y):
    return ('      <object id="%d" caption="B%d" state="3" name="TAD_BUTTON_%d" width="60" height="30" '
            'posx="%d" posy="%d" class="BUTTON" />\n' % (oid, oid, oid, x, y))


def group(gid, name, members):
    return ('      <group id="%d" name="%s" state="0" editorvisible="1">\n' % (gid, name) +
            "".join('        <member name="TAD_BUTTON_%d" />\n' % m for m in members) + "      </group>\n")


FORM = (HEAD + "".join(button(i, 20 + 70 * ((i - 1) % 6), 40 + 50 * ((i - 1) // 6)) for i in range(1, 7)) +
        group(1, "Zeta", [1, 2, 3]) + group(2, "alpha", [4, 5]) + group(3, "Mid", [6, 1]) + TAIL)


def body(exe, vorla, source, artifacts, started):
    form = os.path.join(artifacts, "groups.rsc")
    with open(form, "w") as f:
        f.write(FORM)
    q = start_studio(exe, artifacts, form, [])
    started.append(q)
    s = q.wait("the form's groups", lambda s: s.get("groups") == "3" and s.get("group_list", "") != "")
    names = s["group_list"].split("|")[:-1]
    check(names == ["alpha", "Mid", "Zeta"], "each group named once, sorted: %r" % names)
    q.shot("groups-listed")
    # "Mid" chosen from the list (opened by a click, walked by the arrow
    # keys): its two members selected
    x, y, w, h = [int(v) for v in s["group_choice"].split(",")[:4]]
    chosen = lambda s: s["group_choice"].endswith(",Mid") and s["selection"] == "2"
    for downs in (1, 2, 3, 1, 2, 3):
        click(x + w // 2, y + h // 2)
        time.sleep(0.6)
        for _ in range(downs):
            q.key("Down")
        q.key("Return")
        try:
            s = q.wait("the group Mid chosen", chosen, timeout=3)
            break
        except Failure:
            if q.proc.poll() is not None:
                raise
    s = q.wait("the group Mid chosen", chosen, timeout=1)
    check(s["current"] == "TAD_BUTTON_1", "the group's last member current: %s" % s["current"])
    check(s["group_buttons"] == "1,1", "Save Changes and Delete offered for the chosen group: %s" % s["group_buttons"])
    q.shot("group-chosen")
    q.focus("^Studio")
    q.key("ctrl+w")
    check(q.exit_status() == 0, "the studio closed")


if __name__ == "__main__":
    main(body)
