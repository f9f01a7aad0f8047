#!/bin/sh
# scripts/run-bench on a stand-in build: one benchmark ends by a signal,
# one exits 3, one prints its ratio line, and the build has no vorla and
# no MIP host (so the micro, HTTP and MIPLIB runs fail). Every one must run, each failure must be
# named with its status, and the run must end naming them, status 1.
# Usage: run_bench_failures.sh SOURCE_DIR
src=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/run-bench-test.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin"
printf '#!/bin/sh\nkill -SEGV $$\n' >"$dir/bin/bench_crash"
printf '#!/bin/sh\necho "broken: started"\nexit 3\n' >"$dir/bin/bench_fails"
printf '#!/bin/sh\necho "ok: ours 1.0 s, peer 2.0 s, ratio 0.50"\n' >"$dir/bin/bench_ok"
chmod +x "$dir/bin/bench_crash" "$dir/bin/bench_fails" "$dir/bin/bench_ok"
status=0
sh "$src/scripts/run-bench" "$dir" >"$dir/out" 2>&1 || status=$?
fail=0
expect() {
    grep -qxF "$1" "$dir/out" || { echo "missing line: $1"; fail=1; }
}
expect "== bench_crash FAILED: ended by signal 11"
expect "broken: started"
expect "== bench_fails FAILED: exit status 3"
expect "ok: ours 1.0 s, peer 2.0 s, ratio 0.50"
expect "== micro"
expect "== http"
expect "== miplib FAILED: exit status 1"
expect "== benchmarks that failed: bench_crash bench_fails micro http miplib"
[ "$status" = 1 ] || { echo "exit status $status, not 1"; fail=1; }
if [ "$fail" != 0 ]; then
    echo "--- output of run-bench:"
    cat "$dir/out"
    exit 1
fi
echo "run-bench ran every benchmark and named the 5 that failed"
