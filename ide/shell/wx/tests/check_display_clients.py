"""A window test's virtual display must take every client that connects,
also one that connects while the last other client leaves: an X server
that resets when its last client goes refuses connections during the
reset, and a model or IDE started at that moment could not open its
windows. Run through a display script (xvfb.sh), it opens and closes
connections on one thread while short-lived xdotool clients come and go
beside it, and fails on any connection refused."""
import ctypes
import subprocess
import sys
import threading

ROUNDS = 300


def main():
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    def churn():
        for _ in range(ROUNDS):
            subprocess.run(["xdotool", "getmouselocation"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    beside = threading.Thread(target=churn)
    beside.start()
    refused = 0
    for _ in range(ROUNDS):
        dpy = x.XOpenDisplay(None)
        if dpy:
            x.XCloseDisplay(dpy)
        else:
            refused += 1
    beside.join()
    if refused:
        print("FAILED: the display refused %d of %d connections" % (refused, ROUNDS))
        return 1
    print("passed: %d connections, none refused" % ROUNDS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
