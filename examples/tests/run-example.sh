#!/bin/sh
# run-example.sh NAME: runs examples/NAME.sh in examples/ and compares
# what it prints with examples/NAME.out. VORLA names the vorla command;
# the directory of the built programs comes first in PATH.
set -u
name=$1
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
[ -n "${VORLA:-}" ] && PATH=$(dirname "$VORLA"):$PATH && export PATH
cd "$here" || exit 1
sh "./$name.sh" > "$out"
rc=$?
if ! diff -u "$name.out" "$out"; then
    echo "$name: the output differs from $name.out"
    exit 1
fi
[ $rc -eq 0 ] || { echo "$name.sh ended with status $rc"; exit 1; }
