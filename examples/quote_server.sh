#!/bin/sh
# Runs the quote server, asks it for three quotes and one malformed
# request with curl, and stops it. Run in examples/ with VORLA naming the
# vorla command; prints the answers (the expected ones are quote_server.out).
set -u
VORLA=${VORLA:-vorla}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$VORLA" quote_server.vrl PORTFILE="$work/port" > "$work/server.out" 2> "$work/server.err" &
server=$!
# the port file is written once the server listens
tries=0
while [ ! -s "$work/port" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 300 ] || ! kill -0 $server 2>/dev/null; then
        echo "the server did not start"; cat "$work/server.err"; kill $server 2>/dev/null
        exit 1
    fi
    sleep 0.1
done
url="http://127.0.0.1:$(cat "$work/port")"
for qty in 700 1100 1500; do
    curl -s --max-time 20 "$url/quote?qty=$qty"; echo
done
echo "without a quantity: $(curl -s --max-time 20 -o /dev/null -w '%{http_code}' "$url/quote")"
echo "unknown path: $(curl -s --max-time 20 -o /dev/null -w '%{http_code}' "$url/price")"
echo "stop: $(curl -s --max-time 20 -o /dev/null -w '%{http_code}' "$url/stop")"
wait $server
echo "server ended with status $?"
