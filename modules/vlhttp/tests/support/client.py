# Python's http.client against the test server: prints status, reason and
# the message of each answer, one line each.
import http.client
import re
import sys

port = int(sys.argv[1])


def ask(method, path, body=None, headers=None):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    c.request(method, path, body=body, headers=headers or {})
    r = c.getresponse()
    data = r.read().decode()
    c.close()
    m = re.search(r"<p>(.*)</p>", data)
    return r.status, r.reason, (m.group(1) if m else data), r.getheader("Content-Type")


s, reason, msg, _ = ask("GET", "/info")
print(s, reason, " ".join(msg.split()[:3]))
s, reason, msg, _ = ask("GET", "/missing")
print(s, reason)
s, reason, msg, ctype = ask("POST", "/echo", body="x=1",
                            headers={"Content-Type": "application/x-www-form-urlencoded"})
print(s, reason, msg.strip().replace('"', ""))
