"""A peer whose connections never complete: it listens with a backlog of
0 and never accepts, and fills its accept queue with connections of its
own until one more cannot connect within half a second; from then on the
kernel drops every new connection request, so a client's connect waits
until its own deadline. Writes its port to the file named first once the
queue is full."""
import socket
import sys
import time

from portfile import write_port


def main():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(0)
    port = s.getsockname()[1]
    fillers = []
    for _ in range(16):
        c = socket.socket()
        c.settimeout(0.5)
        try:
            c.connect(("127.0.0.1", port))
        except (socket.timeout, OSError):
            c.close()
            break
        fillers.append(c)
    else:
        sys.exit("the accept queue did not fill")
    write_port(sys.argv[1], port)
    while True:
        time.sleep(60)


main()
