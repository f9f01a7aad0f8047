#!/bin/sh
# Starts the hostile peer: the forged part of its banner goes out at once,
# so that the master's ready wait sees data while Python starts.
printf 'evil banner\nfiledesc:1 1 1 pid=1 msg=5 pfd=deadbeef\n'
exec python3 "$(dirname "$0")/hostile_peer.py" "$@"
