"""The module wizard's types and their "Create" box across a restart: two
types added on the Types page, one with "Create" ticked and one without,
and OK; the work in progress holds each type's reserved integer as 0 and
the ticked type's name in the value "DSOTypesCreated". The next start
restores both, and OK there writes the same ticks again (a lost tick
would be written as none). A work in progress of earlier versions (the
tick in the type's reserved integer, no "DSOTypesCreated") is put in
today's form when qen starts, and its tick is kept."""
import os
import struct

from key_file import key_values, write_key
from gui_wizards import click_ctl, ctl, set_text
from qen_driver import FRAME, Failure, Qen, check, main, quit_cleanly, scratch

WIZARD = "^Module wizard$"


def type_records(archive):
    """The (reserved integer, name) of each type of the stored description:
    after the constants' and subroutines' empty counts, the types' count and
    the class tag of their first object."""
    check(archive[:4] == b"\0\0\0\0", "no constants and no subroutines: %r" % archive[:8])
    (n,) = struct.unpack_from("<H", archive, 4)
    pos, out = 6, []
    for i in range(n):
        (tag,) = struct.unpack_from("<H", archive, pos)
        pos += 2
        if tag == 0xFFFF:   # a new class: schema, name length, name
            _schema, ln = struct.unpack_from("<HH", archive, pos)
            pos += 4 + ln
        (reserved,) = struct.unpack_from("<i", archive, pos)
        ln = archive[pos + 4]
        out.append((reserved, archive[pos + 5:pos + 5 + ln].decode()))
        pos += 5 + ln
    return out


def open_wizard(q):
    for _ in range(3):
        q.focus(FRAME, small=False)
        q.key("alt+z")
        q.key("n")
        try:
            return q.wait("the module wizard", lambda s: "Module wizard|" in s["dialogs"] and "ctl.mod.tree" in s,
                          timeout=10)
        except Failure:
            q.key("Escape")
    raise Failure("the module wizard did not open")


def press_ok(q):
    for attempt in range(3):
        q.focus(WIZARD)
        click_ctl(q, "mod.ok")
        try:
            q.wait("the module wizard closed", lambda s: "Module wizard|" not in s["dialogs"], timeout=10)
            return
        except Failure:
            if attempt == 2:
                raise


def types_page(q):
    """The sheet's Types page (the third) in front."""
    q.focus(WIZARD)
    click_ctl(q, "mod.sheet", dx=20, dy=10)
    q.step_until("ctrl+Page_Down", "the Types page", lambda s: "ctl.mod.tname" in s, module_page)


def module_page(s):
    """The module wizard's controls on the screen: they tell its pages apart."""
    return sorted(k for k in s if k.startswith("ctl.mod."))


def add_type(q, name, create, tree_count):
    set_text(q, "mod.tname", name)
    s = q.state()
    if (ctl(s, "mod.tcreate")[4] == "1") != create:
        click_ctl(q, "mod.tcreate")
        q.wait("the Create box", lambda s: (ctl(s, "mod.tcreate")[4] == "1") == create)
    click_ctl(q, "mod.addtype")
    q.wait("the type in the tree", lambda s: ctl(s, "mod.tree")[4] == str(tree_count))


def key_path(config):
    return os.path.join(config, "Vantor Tarnel", "32bit")


def earlier_form(config, name):
    """The key file as earlier versions left it: the named type's reserved
    integer 1 (its tick) and no "DSOTypesCreated"."""
    values = key_values(key_path(config))
    archive = bytearray(values["DSOInProgress"][1])
    at = archive.find(b"\0" * 4 + bytes([len(name)]) + name.encode())
    check(at > 0, "the type %r in the stored description" % name)
    archive[at:at + 4] = struct.pack("<i", 1)
    values["DSOInProgress"] = (values["DSOInProgress"][0], bytes(archive))
    del values["DSOTypesCreated"]
    write_key(key_path(config), values)


def stored(config):
    values = {name: data for name, (_, data) in key_values(key_path(config)).items()}
    check("DSOInProgress" in values and "DSOTypesCreated" in values, "both values stored: %r" % sorted(values))
    return type_records(values["DSOInProgress"]), values["DSOTypesCreated"]


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    q = Qen(exe, artifacts, config, [], name="module_types")
    started.append(q)
    q.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    s = open_wizard(q)
    check(ctl(s, "mod.tree")[4] == "4", "an empty description: " + s["ctl.mod.tree"])
    types_page(q)
    add_type(q, "made", True, 5)
    add_type(q, "elsewhere", False, 6)
    q.shot("types")
    press_ok(q)
    types, created = stored(config)
    check(types == [(0, "elsewhere"), (0, "made")], "the types stored with reserved integers 0: %r" % types)
    check(created.rstrip(b"\0") == b"made\n", "the ticked type's name: %r" % created)
    quit_cleanly(q, "module_types")

    q2 = Qen(exe, artifacts, config, [], name="module_types_restart")
    started.append(q2)
    q2.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    s = open_wizard(q2)
    check(ctl(s, "mod.tree")[4] == "6", "both types restored: " + s["ctl.mod.tree"])
    q2.shot("restored")
    press_ok(q2)
    types, created = stored(config)
    check(types == [(0, "elsewhere"), (0, "made")], "the types stored again: %r" % types)
    check(created.rstrip(b"\0") == b"made\n", "the tick restored and written again: %r" % created)
    quit_cleanly(q2, "module_types after the restart")

    earlier_form(config, "made")
    q3 = Qen(exe, artifacts, config, [], name="module_types_earlier")
    started.append(q3)
    q3.wait("the frame", lambda s: s["frame"].endswith(" 1"))
    types, created = stored(config)
    check(types == [(0, "elsewhere"), (0, "made")], "the earlier form's integers put back to 0 at start: %r" % types)
    check(created.rstrip(b"\0") == b"made\n", "the earlier form's tick moved into its value: %r" % created)
    s = open_wizard(q3)
    check(ctl(s, "mod.tree")[4] == "6", "both types of the earlier form: " + s["ctl.mod.tree"])
    types_page(q3)
    q3.shot("earlier-form")
    press_ok(q3)
    types, created = stored(config)
    check(created.rstrip(b"\0") == b"made\n", "the earlier form's tick kept: %r" % created)
    quit_cleanly(q3, "module_types from the earlier form")


if __name__ == "__main__":
    main(body)
