#!/bin/sh
# Runs a window test on a virtual X display of its own (1600x1000, 24 bits).
# A missing tool (scripts/install-deps installs them all) fails the test.
# Keys do not repeat: a press held long on a loaded machine stays one press.
# The server never resets (-noreset): one that resets as its last client
# leaves refuses the clients that connect meanwhile, and a model or IDE
# started at that moment could not open its windows.
for tool in xvfb-run Xvfb xdotool import convert; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed (scripts/install-deps installs it)"; exit 1; }
done
# fewer helper threads of the toolkit (settings daemon, virtual file system):
# the leak check stops every thread at exit
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 GTK_A11Y=none GSETTINGS_BACKEND=memory GIO_USE_VFS=local
exec xvfb-run -a -n $((100 + $$ % 700)) -s "-screen 0 1600x1000x24 -nolisten tcp -r -noreset" "$@"
