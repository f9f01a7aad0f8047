"""A clipboard owner that answers late, for the window tests.

Run as `python3 slow_clipboard.py DELAY_MS TEXT` on the test's display: it
takes the CLIPBOARD selection with TEXT and answers every request for it
(the list of its formats, the text itself) only after DELAY_MS, as an owner
over a slow connection or a busy program does. It prints "owner" once it
holds the selection and runs until it is killed. Plain Xlib through ctypes,
so the tests need nothing beyond the C library of the display."""
import ctypes
import ctypes.util
import sys
import time

Atom = Window = Time = ctypes.c_ulong


class SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", Window), ("requestor", Window),
                ("selection", Atom), ("target", Atom), ("property", Atom), ("time", Time)]


class SelectionNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", Window), ("selection", Atom),
                ("target", Atom), ("property", Atom), ("time", Time)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("request", SelectionRequest), ("notify", SelectionNotify),
                ("pad", ctypes.c_long * 24)]


SELECTION_REQUEST, SELECTION_NOTIFY = 30, 31
XA_ATOM, XA_STRING = 4, 31
PROP_MODE_REPLACE = 0
# an X error (a requestor's window gone before its late answer) is ignored:
# Xlib's own handler would end the owner
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)


def xlib():
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = Window
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = Window
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, Window] + [ctypes.c_int] * 4 + [ctypes.c_uint] + \
        [ctypes.c_ulong] * 2
    x.XInternAtom.restype = Atom
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, Atom, Window, Time]
    x.XGetSelectionOwner.restype = Window
    x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, Atom]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
    x.XChangeProperty.argtypes = [ctypes.c_void_p, Window, Atom, Atom, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_void_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    x.XSetErrorHandler(ctypes.cast(ERROR_HANDLER, ctypes.c_void_p))
    return x


def answer(x, d, request, atoms, text):
    """The reply to one request: the formats, the text, or a refusal."""
    reply = Event()
    n = reply.notify
    n.type, n.requestor, n.selection = SELECTION_NOTIFY, request.requestor, request.selection
    n.target, n.time = request.target, request.time
    n.property = request.property or request.target
    if request.target == atoms["TARGETS"]:
        formats = (Atom * 3)(atoms["TARGETS"], atoms["UTF8_STRING"], XA_STRING)
        x.XChangeProperty(d, n.requestor, n.property, XA_ATOM, 32, PROP_MODE_REPLACE, formats, 3)
    elif request.target in (atoms["UTF8_STRING"], XA_STRING):
        x.XChangeProperty(d, n.requestor, n.property, request.target, 8, PROP_MODE_REPLACE, text, len(text))
    else:
        n.property = 0
    x.XSendEvent(d, n.requestor, 0, 0, ctypes.byref(reply))
    x.XFlush(d)


def serve(delay_ms, text):
    x = xlib()
    d = x.XOpenDisplay(None)
    if not d:
        sys.exit("no display")
    w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)
    atoms = {name: x.XInternAtom(d, name.encode(), 0) for name in ("CLIPBOARD", "TARGETS", "UTF8_STRING")}
    x.XSetSelectionOwner(d, atoms["CLIPBOARD"], w, 0)
    if x.XGetSelectionOwner(d, atoms["CLIPBOARD"]) != w:
        sys.exit("the clipboard was not taken")
    x.XFlush(d)
    print("owner", flush=True)
    event = Event()
    while True:
        x.XNextEvent(d, ctypes.byref(event))
        if event.type == SELECTION_REQUEST:
            time.sleep(delay_ms / 1000.0)
            answer(x, d, event.request, atoms, text)


if __name__ == "__main__":
    serve(int(sys.argv[1]), sys.argv[2].encode("utf-8"))
