# A bounded load loop: CLIENTS threads send GET requests for PATH to the
# server on 127.0.0.1:PORT until SECONDS have passed; prints the number of
# answers, of answers with another status than 200, and of failures other
# than closed or refused connections.
import http.client
import sys
import threading
import time

port, path, clients, seconds = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
end = time.monotonic() + seconds
lock = threading.Lock()
count = {"ok": 0, "status": 0, "error": 0, "closed": 0}


def run():
    while time.monotonic() < end:
        try:
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            c.request("GET", path)
            r = c.getresponse()
            r.read()
            c.close()
            key = "ok" if r.status == 200 else "status"
        except (ConnectionResetError, ConnectionRefusedError, BrokenPipeError,
                http.client.RemoteDisconnected):
            key = "closed"
        except Exception as e:  # anything else is a fault of the server
            print("error", repr(e), file=sys.stderr)
            key = "error"
        with lock:
            count[key] += 1


threads = [threading.Thread(target=run) for _ in range(clients)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print(count["ok"], count["status"], count["error"])
