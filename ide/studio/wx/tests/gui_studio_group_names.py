"""A group's name is unique among the form's groups ("Current Groups:"
chooses a group by its name): a name typed into the group's Name row that
another group bears (in any case), or an empty one, is refused (the group
keeps its name, the row shows it again, the status bar says why, and the
list still names each group once); a free name is taken and listed."""
import os
import time

from studio_driver import Failure, check, click, main, start_studio, type_property, xy
from gui_studio_group_list import FORM

# typed name, the group's name then, the list then, the status bar's text
CASES = [("Zeta", "alpha", "alpha|Mid|Zeta|", "Another group of the form is named Zeta."),
         ("mid", "alpha", "alpha|Mid|Zeta|", "Another group of the form is named mid."),
         ("", "alpha", "alpha|Mid|Zeta|", "A group needs a name."),
         ("Beta", "Beta", "Beta|Mid|Zeta|", "")]


def choose_alpha(q, s):
    """"alpha" chosen in "Current Groups:" (opened by a click, walked by the
    arrow keys)."""
    x, y, w, h = [int(v) for v in s["group_choice"].split(",")[:4]]
    for downs in (1, 2, 1, 2):
        click(x + w // 2, y + h // 2)
        time.sleep(0.6)
        for _ in range(downs):
            q.key("Down")
        q.key("Return")
        try:
            return q.wait("the group alpha chosen", lambda s: s["group_choice"].endswith(",alpha"), timeout=3)
        except Failure:
            if q.proc.poll() is not None:
                raise
    return q.wait("the group alpha chosen", lambda s: s["group_choice"].endswith(",alpha"), timeout=1)


def body(exe, vorla, source, artifacts, started):
    form = os.path.join(artifacts, "groups.rsc")
    with open(form, "w") as f:
        f.write(FORM)
    q = start_studio(exe, artifacts, form, [])
    started.append(q)
    s = q.wait("the form's groups", lambda s: s.get("groups") == "3" and s.get("group_list", "") != "")
    s = choose_alpha(q, s)
    for typed, name, listed, said in CASES:
        s = type_property(q, "prop_GroupName", typed, "the group name %r handled" % typed,
                          lambda s, name=name, said=said: s["prop_group_name_value"] == name and
                          s["status"] == said)
        q.shot("group-name-" + (typed or "empty"))
        check(s["group_2"].split(",")[0] == name and s["group_list"] == listed,
              "after %r: the group %s, the list %s" % (typed, s["group_2"], s["group_list"]))
    check(q.proc.poll() is None, "the studio runs on")


if __name__ == "__main__":
    main(body)
