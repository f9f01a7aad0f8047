"""HTTP server for the client tests: handlers chosen by the path of the
(absolute-form) target. Writes its port to the file named first, then
serves until killed. With "tls CERT KEY" after the file it serves https."""
import gzip
import http.server
import socketserver
import ssl
import sys
import time
import urllib.parse
import zlib

from portfile import write_port

STORE = {}
ZEROS = {}


def gzip_zeros(n):
    """A gzip member of n zero bytes, made a block at a time (cached)."""
    if n not in ZEROS:
        z = zlib.compressobj(9, zlib.DEFLATED, 31)
        block = bytes(1 << 20)
        parts = []
        left = n
        while left > 0:
            parts.append(z.compress(block[:min(left, len(block))]))
            left -= len(block)
        parts.append(z.flush())
        ZEROS[n] = b"".join(parts)
    return ZEROS[n]
BIG = bytes((i * 7) % 251 for i in range(300000))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def path_only(self):
        return urllib.parse.urlsplit(self.path)

    def body_in(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    return data, "chunked"
                data += self.rfile.read(size)
                self.rfile.readline()
        n = int(self.headers.get("Content-Length", "0"))
        return self.rfile.read(n), "length %d" % n

    def plain(self, status, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def chunks(self, parts, trailer=None, extra=()):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        for p in parts:
            self.wfile.write(b"%x\r\n%s\r\n" % (len(p), p))
        self.wfile.write(b"0\r\n")
        if trailer:
            self.wfile.write(trailer + b"\r\n")
        self.wfile.write(b"\r\n")

    def handle_any(self):
        u = self.path_only()
        p = u.path
        q = urllib.parse.parse_qs(u.query)
        body, framing = self.body_in()
        if p == "/hello":
            self.plain(200, b"hello world\n")
        elif p == "/echo":
            text = "%s %s %s %s\n" % (self.command, self.path, self.headers.get("Host"), framing)
            for k in ("Accept-Encoding", "X-One", "X-Two", "Connection"):
                if k in self.headers:
                    text += "%s=%s\n" % (k, self.headers[k])
            self.plain(200, text.encode() + body)
        elif p == "/store":
            STORE["body"] = body
            self.plain(201 if self.command == "PUT" else 200, b"stored")
        elif p == "/stored":
            self.plain(200, STORE.get("body", b"nothing"))
        elif p == "/port":
            self.plain(200, b"%d" % self.client_address[1])
        elif p == "/chunked":
            self.chunks([b"first ", b"second ", BIG[:5000], b" end"])
        elif p == "/trailer":
            self.chunks([b"abc"], trailer=b"X-Check: 1")
        elif p == "/gzip":
            self.plain(200, gzip.compress(BIG), [("Content-Encoding", "gzip")])
        elif p == "/gzipchunked":
            z = gzip.compress(b"zipped and chunked\n" * 100)
            self.chunks([z[:100], z[100:]], extra=[("Content-Encoding", "gzip")])
        elif p == "/gzipzeros":
            self.plain(200, gzip_zeros(int(q["n"][0])), [("Content-Encoding", "gzip")])
        elif p == "/badgzip":
            self.plain(200, b"\x1f\x8b\x08\x00garbage here", [("Content-Encoding", "gzip")])
        elif p == "/lower":
            self.send_response(200)
            self.send_header("content-length", "5")
            self.end_headers()
            self.wfile.write(b"lower")
        elif p == "/http10":
            self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nold style body")
            self.close_connection = True
        elif p == "/nostatus":
            self.wfile.write(b"just bytes\nmore\n")
            self.close_connection = True
        elif p == "/redirect":
            self.plain(302, b"moved", [("Location", "/hello")])
        elif p == "/stall":
            time.sleep(8)
            self.plain(200, b"late")
        elif p == "/stallbody":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.write(b"part")
            self.wfile.flush()
            time.sleep(8)
            self.wfile.write(b"of body")
        elif p == "/status":
            self.plain(int(q.get("code", ["404"])[0]), b"status page")
        elif p == "/size":
            n = int(q.get("n", ["10240"])[0])
            self.plain(200, BIG[:n])
        elif p == "/close":
            self.plain(200, b"closing", [("Connection", "close")])
            self.close_connection = True
        else:
            self.plain(404, b"no such page")

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    srv = Server(("127.0.0.1", 0), Handler)
    if len(sys.argv) > 2 and sys.argv[2] == "tls":
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(sys.argv[3], sys.argv[4])
        srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
    write_port(sys.argv[1], srv.server_address[1])
    srv.serve_forever()


main()
