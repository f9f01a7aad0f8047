"""The run options' model parameters as a user meets them. After a run of
the transport example the run options offer its parameter, "OVERTIME=",
without a value: OK and another run must give the same least cost as the
first (the parameter keeps its default; run with 0 it would be 3180). A
value the parameter's type refuses ("OVERTIME=abc") stops the run with the
message the command line gives for it, and no result; a good value
("OVERTIME=2") is passed to the model. A new session runs the defaults
again, also after OK on the offered text. The dialog's "Default
PROJECTDIR:" is greyed without a project and names the directory of the
project opened."""
import os
import shutil

from gui_run import start
from gui_run_control import build_menu, retry
from qen_driver import check, file_dialog_path, main, quit_cleanly, run_key, scratch

LEAST = "Least total cost: "
REFUSED = "the value `abc' of parameter `OVERTIME' is not a real"


def output_text(s):
    return s["outhead"] + s["outtail"]


def run_to_end(q, what, runs):
    return run_key(q, what, lambda s: "runs:%d" % runs in s["run"] and s["run"].startswith("0 1"))


def least_cost(s):
    text = output_text(s)
    at = text.rfind(LEAST)
    check(at >= 0, "no least cost printed: " + text)
    return text[at + len(LEAST):].split("|")[0].strip()


def open_run_options(q):
    retry(q, "the run options", lambda: build_menu(q, "o"),
          lambda s: "Run options|" in s["dialogs"] and "runoptionsparams" in s)
    q.focus("Run options")
    return q.wait("the parameters field", lambda s: "runoptionsparams" in s)


def type_parameters(q, text):
    """The parameters field emptied and the text typed into it."""
    s = open_run_options(q)
    x, y, w, h = [int(v) for v in s["runoptionsparams"].split("|")[0].split()]

    def act():
        q.click(x + w // 2, y + h // 2)
        q.key("ctrl+a", "BackSpace")
        q.type(text)
    retry(q, "the parameters typed", act, lambda s: s.get("runoptionsparams", "").endswith("|" + text))
    q.shot("typed-" + text.replace("=", "-"))
    q.key("Return")
    q.wait("the options applied", lambda s: "Run options|" not in s["dialogs"])


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    path = os.path.join(work, "transport.vrl")
    shutil.copy(os.path.join(source, "examples", "transport.vrl"), path)
    q = start(exe, artifacts, config, path, "params", started)
    s = run_to_end(q, "the first run", 1)
    first = least_cost(s)
    check(first == "3280", "the example's least cost: " + first)

    # Build > Options..., OK with the offered "OVERTIME=": the same result
    s = open_run_options(q)
    check(s["runoptionsparams"].endswith("|OVERTIME="), "the parameter offered: " + s["runoptionsparams"])
    check(s["runoptionsprojectdir"] == "0 Default PROJECTDIR: ",
          "no project: the PROJECTDIR label greyed and empty: " + s["runoptionsprojectdir"])
    q.shot("offered")
    q.key("Return")
    q.wait("the options applied", lambda s: "Run options|" not in s["dialogs"]
           and "parameters:OVERTIME= " in s["runoptions"])
    s = run_to_end(q, "the run after OK", 2)
    q.shot("after-ok")
    check(least_cost(s) == first, "OK in the run options changed the result: %s, not %s" % (least_cost(s), first))
    check("OVERTIME" not in s["runparams"], "a parameter without a value was passed: " + s["runparams"])

    # a value the parameter's type refuses: the run stops with the message
    type_parameters(q, "OVERTIME=abc")
    s = run_to_end(q, "the refused run", 3)
    q.shot("refused")
    check(REFUSED in output_text(s), "the refusal in the output: " + output_text(s))
    check(LEAST not in s["outtail"], "the model ran with a refused value: " + s["outtail"])
    check(not s["run"].endswith("status:0"), "the refused run counted as a success: " + s["run"])

    # a good value reaches the model (the command line gives 3240 for it)
    type_parameters(q, "OVERTIME=2")
    s = run_to_end(q, "the run with OVERTIME=2", 4)
    check(least_cost(s) == "3240", "OVERTIME=2 did not reach the model: " + least_cost(s))
    quit_cleanly(q, "first session")

    # the parameters text is not kept outside a project: a new session runs
    # the defaults, and OK on the offered text keeps them
    q = start(exe, artifacts, config, path, "restart", started)
    s = run_to_end(q, "the run of the new session", 1)
    check(least_cost(s) == first, "the new session's least cost: " + least_cost(s))
    s = open_run_options(q)
    check(s["runoptionsparams"].endswith("|OVERTIME="), "the parameter offered again: " + s["runoptionsparams"])
    q.key("Return")
    q.wait("the options applied", lambda s: "Run options|" not in s["dialogs"])
    s = run_to_end(q, "the second run of the new session", 2)
    check(least_cost(s) == first, "OK changed the result in the new session: " + least_cost(s))

    # with a project open the label names the project's directory
    q.menu_until_window(["alt+p", "n"], "^Name the Project to be created$")
    file_dialog_path(q, "Name the Project to be created", os.path.join(work, "demo.ipj"))
    q.wait("the new project", lambda s: s.get("project") == os.path.join(work, "demo.ipj"))
    s = open_run_options(q)
    q.shot("project-dir")
    check(s["runoptionsprojectdir"] == "1 Default PROJECTDIR: " + work,
          "the project's directory in the label: " + s["runoptionsprojectdir"])
    q.key("Escape")
    q.wait("the options closed", lambda s: "Run options|" not in s["dialogs"])
    quit_cleanly(q, "second session")


if __name__ == "__main__":
    main(body)
