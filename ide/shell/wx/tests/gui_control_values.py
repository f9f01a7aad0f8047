"""The model wizard's optimizer-controls step describes a control of
meaningful values with them: DEFAULTALG, chosen with real keys in the
"Simplex - primal & dual" category, shows its "Values:" lines, one per
value, between its type and its default."""
import time

from gui_wizards import open_model_wizard, WIZARD, click_ctl, goto_step
from qen_driver import FRAME, Qen, check, main, quit_cleanly, scratch


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    q = Qen(exe, artifacts, config, [], name="control_values")
    started.append(q)
    open_model_wizard(q)
    goto_step(q, 7)
    q.wait("the controls step", lambda s: "ctl.wiz.s7.categories" in s)
    click_ctl(q, "wiz.s7.categories", dy=8)
    q.key("Home", "Down", "Down")
    q.wait("the simplex category", lambda s: s.get("wizcontrolhelp", "").startswith("Simplex:"))
    click_ctl(q, "wiz.s7.parameters", dy=8)
    q.key("Home", "Down", "Down", "Down", "Down")
    s = q.wait("DEFAULTALG described", lambda s: "the algorithm used to solve linear problems" in s.get("wizcontrolhelp", ""))
    time.sleep(0.3)
    q.shot("defaultalg")
    text = s["wizcontrolhelp"]
    check("Values:" in text and "4 = Newton barrier" in text, "its values listed: %r" % text)
    check(text.find("Type:") < text.find("Values:") < text.find("Default Value:"),
          "the values between the type and the default: %r" % text)
    quit_cleanly(q, "after the wizard")


if __name__ == "__main__":
    main(body)
