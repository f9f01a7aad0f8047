# The peer of the model-answered requests of `run`: Python's http.server on
# 127.0.0.1, answering every GET with status 200 and the same page the
# server model's `httpreplycode(n, 200, label)` sends (the label in an
# HTML page), and closing the connection as the embedded server does; a
# thread per connection, a listen queue of 256. The port the system
# chooses is written to PORTFILE.
#
# Usage: python3 pyanswer.py PORTFILE
import http.server
import sys

PAGE = ('<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML 2.0//EN">\n'
        '<html><head><title>200 OK</title></head><body><h1>OK</h1><p>%s</p></body></html>')


class Answer(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # the head and the page leave in one write, as the embedded server's
    # do (two small writes wait on the client's delayed acknowledgement)
    wbufsize = -1

    def do_GET(self):
        body = (PAGE % self.path.lstrip("/")).encode()
        self.send_response(200)
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Content-Type", "text/html")
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    # room for every client of the load, as the server model's MAXREQ 256
    request_queue_size = 256
    daemon_threads = True


srv = Server(("127.0.0.1", 0), Answer)
with open(sys.argv[1], "w") as f:
    f.write("%d\n" % srv.server_address[1])
srv.serve_forever()
