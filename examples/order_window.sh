#!/bin/sh
# Runs the order window's demonstration on a virtual X display of its own.
# Run in examples/ with VORLA naming the vorla command.
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 GTK_A11Y=none
exec xvfb-run -a -n $((100 + $$ % 700)) -s "-screen 0 1024x768x24 -nolisten tcp" \
    "${VORLA:-vorla}" order_window.vrl DEMO=true
