#!/bin/bash
# Records this fixture with the 32-bit build of the project before the
# native port, run under a user-mode i386 emulator (see README.md). It is
# the record of how the fixture was made, not a step of any build: the
# native build must never write these files, so the script refuses a
# `vorla' that is not a 32-bit program.
#
#   I386_BUILD=DIR  the 32-bit build (bin/vorla, bin/SelfRunVorla, lib/, dso/)
#   I386_ROOT=DIR   the i386 system root the emulator loads libraries from
#   SEAL=PROG       a 32-bit program: SEAL PLAIN.bim OUT.bim HOW calls
#                   vlsealbim(PLAIN, OUT, HOW) with the runtime started
#   SRC=DIR         the source tree to compile (default: this repo)
#
# Every run: its own empty directory as the working directory, standard
# input /dev/null, the environment LC_ALL=C PATH=/usr/bin:/bin HOME=RUNDIR
# TMPDIR=RUNDIR (and VLSSL_SETTINGS for sealed files), as the test gives it.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
SRC=${SRC:-$(cd "$HERE/../../../.." && pwd)}
B=${I386_BUILD:?the 32-bit build directory}
ROOT=${I386_ROOT:?the i386 system root}
SEAL=${SEAL:?the 32-bit sealing program}

if ! file -bL "$B/bin/vorla" | grep -q '^ELF 32-bit'; then
    echo "refused: $B/bin/vorla is not a 32-bit program; the fixture is the" \
         "record of the 32-bit build and is not made again by another" >&2
    exit 1
fi

EMU=(qemu-i386-static -L "$ROOT")
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

markers() { for i in 1 2 3 4 5 6 7 8 9 10; do printf 'FILLERS'; done; }

settings() { # the signature module's settings with the fixture's test keys
    printf 'sign_key = %s\ntrusted_keys = %s\nencrypt_keys = %s\ndecrypt_key = %s\n' \
        "$1/signer.pem" "$1/signer.pub" "$1/reader.pub" "$1/reader.pem" > "$1/vlssl.conf"
}

grep -v '^#' "$HERE/cases.tsv" | while IFS=$'\t' read -r -a f; do
    name=${f[0]} kind=${f[1]} letters=${f[2]} source=${f[3]} files=${f[4]}
    params=("${f[@]:5}")
    opts=()
    [ "$letters" != - ] && opts=("$letters")
    echo "== $name" >&2

    # The compiler's file, compiled in the source's directory.
    plain=$TMP/$name.plain.bim
    (cd "$SRC/$(dirname "$source")" &&
        "${EMU[@]}" "$B/bin/vorla" -c "${opts[@]}" "$(basename "$source")" -o "$plain")

    run=$TMP/run/$name
    mkdir -p "$run"
    case $kind in
    run | selfrun) cp "$plain" "$HERE/$name.bim" ;;
    signed | encrypted | sealed)
        cp "$HERE"/keys/* "$run"/
        settings "$run"
        how=$([ $kind = signed ] && echo 1 || { [ $kind = encrypted ] && echo 2 || echo 3; })
        VLSSL_SETTINGS=$run/vlssl.conf VORLA_DSO=$B/dso \
            "${EMU[@]}" "$SEAL" "$plain" "$HERE/$name.bim" $how
        ;;
    *) echo "unknown kind $kind" >&2; exit 1 ;;
    esac

    if [ "$files" != - ]; then
        IFS=, read -r -a fl <<< "$files"
        for x in "${fl[@]}"; do cp "$SRC/$x" "$run"/; done
    fi
    env=(env -i LC_ALL=C PATH=/usr/bin:/bin HOME="$run" TMPDIR="$run")
    case $kind in signed | encrypted | sealed) env+=(VLSSL_SETTINGS="$run/vlssl.conf") ;; esac
    if [ $kind = selfrun ]; then
        { cat "$B/bin/SelfRunVorla"; markers; cat "$HERE/$name.bim"; } > "$run/$name"
        chmod 755 "$run/$name"
        cmd=("${EMU[@]}" "./$name")
    else
        cp "$HERE/$name.bim" "$run/"
        cmd=("${EMU[@]}" "$B/bin/vorla" "$name.bim" "${params[@]}")
    fi
    set +e
    (cd "$run" && "${env[@]}" "${cmd[@]}" < /dev/null > "$HERE/$name.out" 2> "$HERE/$name.err")
    echo $? > "$HERE/$name.status"
    set -e
done
