#!/bin/sh
# Runs the remote scenarios example; its instance is "vorla -ra", found on
# the search path (the directory of VORLA goes first). Run in examples/.
VORLA=${VORLA:-vorla}
PATH=$(dirname "$VORLA"):$PATH
export PATH
exec "$VORLA" remote_scenarios.vrl
