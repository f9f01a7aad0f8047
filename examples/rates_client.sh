#!/bin/sh
# Serves examples/data/ with Python's web server on a free port of
# 127.0.0.1 and runs the rates client against it. Run in examples/ with
# VORLA naming the vorla command.
set -u
VORLA=${VORLA:-vorla}
work=$(mktemp -d)
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
# The server prints its port on its first line. The client writes the URL
# in absolute form on the request line, which HTTP/1.1 servers accept;
# Python's file handler wants the path alone, so it is cut out first.
python3 -u -c '
import http.server, urllib.parse
class Files(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory="data", **k)
    def translate_path(self, path):
        return super().translate_path(urllib.parse.urlsplit(path).path or "/")
    def log_message(self, *a):
        pass
s = http.server.HTTPServer(("127.0.0.1", 0), Files)
print(s.server_address[1])
s.serve_forever()' > "$work/port" &
server=$!
tries=0
while [ ! -s "$work/port" ]; do
    tries=$((tries + 1))
    [ $tries -gt 100 ] && { echo "the web server did not start"; exit 1; }
    sleep 0.1
done
"$VORLA" rates_client.vrl URL="http://127.0.0.1:$(head -1 "$work/port")"
