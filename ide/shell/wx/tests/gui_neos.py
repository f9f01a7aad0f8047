"""The NEOS submission on the screen, against stand-ins of the authorisation
endpoint (HTTP) and of the NEOS line protocol started by this test on the
loopback address: the command (given through the state probe, since no
menu carries it) compiles the model and opens "Submit model to NEOS" with
the stored user name; Submit and the two confirmations send the
credentials in the POST body, the job text to the NEOS stand-in, and the
server's output reaches the run pane. Quitting ends with 0 and no leak."""
import http.server
import os
import shutil
import socket
import struct
import subprocess
import threading
import time

from key_file import write_key
from qen_driver import FRAME, TIMEOUT, check, Failure, main, Qen, quit_cleanly, scratch


def archived(*texts):
    return b"".join(bytes([len(t)]) + t.encode() for t in texts)


def confirm_each(q, title, done):
    """Return in each window of that title as it shows (the newest first: a
    box over the dialog it came from), until the state shows done. Return
    is pressed again only in a window that stayed 10 s after it (a loaded
    display can lose the key), never while none is shown: a key let fall
    on the frame would type into the model's editor."""
    end, pressed = time.time() + 3 * TIMEOUT, []
    while time.time() < end and not done(q.state()):
        shown = q.windows(title)
        if not shown:
            time.sleep(0.3)
            continue
        fresh = [w for w in shown if w not in pressed]
        w = fresh[-1] if fresh else shown[-1]
        if subprocess.run(["timeout", "10", "xdotool", "windowfocus", "--sync", w],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode:
            continue
        q.key("Return")
        pressed.append(w)
        stayed = time.time() + 10
        while time.time() < stayed and w in q.windows(title):
            time.sleep(0.2)


def body(exe, source, artifacts, started):
    config, work = scratch(artifacts)
    model = os.path.join(work, "loan.vrl")
    shutil.copy(os.path.join(source, "examples", "loan.vrl"), model)

    posts = []

    class Auth(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            n = int(self.headers.get("Content-Length", "0"))
            posts.append((self.path, self.rfile.read(n).decode()))
            reply = b"OK from the stand-in"
            self.send_response(200)
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

        def log_message(self, *args):
            pass

    auth = http.server.HTTPServer(("127.0.0.1", 0), Auth)
    threading.Thread(target=auth.handle_request, daemon=True).start()

    neos = socket.socket()
    neos.bind(("127.0.0.1", 0))
    neos.listen(2)
    neos.settimeout(TIMEOUT * 2)
    requests = []

    def serve():
        replies = [b"1\n77\nJob 77 queued\nExecuting algorithm...\n",
                   b"0\n0\n%% YOUR COMMENTS %%\nnot shown\n%% TARNEL OUTPUT %%%%\n"
                   b"result line from the stand-in\nReturned value: 0\n"]
        for reply in replies:
            try:
                c, _ = neos.accept()
            except OSError:
                return
            c.settimeout(10)
            got = b""
            while True:
                lines = got.split(b"\n")
                if len(lines) >= 3 and lines[1].startswith(b"get results"):
                    break
                if len(lines) >= 3 and lines[1].startswith(b"begin job "):
                    head = len(lines[0]) + len(lines[1]) + 2
                    if len(got) >= head + int(lines[1][10:]):
                        break
                try:
                    chunk = c.recv(65536)
                except OSError:
                    break
                if not chunk:
                    break
                got += chunk
            requests.append(got.decode(errors="replace"))
            c.sendall(reply)
            c.close()

    threading.Thread(target=serve, daemon=True).start()
    write_key(os.path.join(config, "Vantor Tarnel", "NEOS"), {
        "Server": (1, b"127.0.0.1"),
        "ServerPort": (4, struct.pack("<I", neos.getsockname()[1])),
        "AuthorisationURL": (1, ("http://127.0.0.1:%d/neos/request.pl" % auth.server_address[1]).encode()),
        "NEOSData": (3, archived("ann", "pass word&1")),
    })

    q = Qen(exe, artifacts, config, [model], name="neos")
    started.append(q)
    q.wait("the model in an editor view", lambda s: s["docs"] == "1")
    q.command("neos")
    title = "Submit model to NEOS"
    check(q.appears(title), "no dialog %r" % title)
    time.sleep(0.8)
    q.shot("neos-dialog")
    # Submit, then Yes to both confirmations (each a box of the same title)
    output = lambda s: "result line from the stand-in" in s["outtail"] + s["outhead"]
    confirm_each(q, title, output)
    s = q.wait("the server's output in the run pane", output)
    q.wait("the submission's end", lambda s: s["run"].startswith("0 1"))
    time.sleep(0.5)
    q.shot("neos-output")
    check(len(posts) == 1, "authorisation requests: %r" % posts)
    path, form = posts[0]
    check(path == "/neos/request.pl", "the authorisation's address %r" % path)
    check(form.startswith("user=ann&password=pass%20word%261&jobsize="), "the form %r" % form)
    check(len(requests) == 2, "NEOS requests: %r" % requests)
    with open(model, encoding="utf-8") as f:
        text = f.read()
    check(requests[0].startswith("TARNELQEN_USER\nbegin job "), "the job request %r" % requests[0][:80])
    check(("BEGIN.VORLA\n" + text + "\nEND.VORLA\nBEGIN.DAT\n\nEND.DAT\n") in requests[0], "the job text")
    check(requests[1] == "TARNELQEN_USER\nget results 77\n", "the results request %r" % requests[1])
    check("not shown" not in s["outtail"] + s["outhead"], "the comments section was shown")
    quit_cleanly(q, "neos")
    neos.close()
    auth.server_close()


main(body)
