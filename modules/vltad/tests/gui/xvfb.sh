#!/bin/sh
# Runs a window test program on a virtual X display of its own. A missing
# virtual display (scripts/install-deps installs it) fails the test. The
# search for a free display starts at a number taken from the process id,
# so that tests run in parallel rarely try the same one. Keys do not
# repeat: a press held long on a loaded machine must stay one press. The
# server never resets (-noreset): one that resets as its last client
# leaves refuses the clients that connect meanwhile.
for tool in xvfb-run Xvfb; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed (scripts/install-deps installs it)"; exit 1; }
done
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 GTK_A11Y=none
exec xvfb-run -a -n $((100 + $$ % 700)) -s "-screen 0 1024x768x24 -nolisten tcp -r -noreset" "$@"
