#!/bin/sh
# Runs a window test program on a virtual X display of its own. Exits 77
# (skipped) only when the virtual display is not installed. The search for
# a free display starts at a number taken from the process id, so that
# tests run in parallel rarely try the same one. Keys do not repeat: a
# press held long on a loaded machine must stay one press.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not installed: skipped"; exit 77; }
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb not installed: skipped"; exit 77; }
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 GTK_A11Y=none
exec xvfb-run -a -n $((100 + $$ % 700)) -s "-screen 0 1024x768x24 -nolisten tcp -r" "$@"
