#!/usr/bin/env python3
"""Feed server of the window-driving tests, on 127.0.0.1.

Serves the files of a folder; a path under /slow/ serves the same file after
a delay, so that an update lasts long enough to act during it. Each file
goes out with an ETag made of its modification time (in nanoseconds) and
size, and a request whose If-None-Match names it gets 304: a file rewritten
within the same second still counts as changed, which Last-Modified alone
(whole seconds) would miss. Listens on
PORT, or on a free port when it is 0 or missing, and prints "port N" once it
listens. Usage: feed_server.py FOLDER DELAY_SECONDS [PORT]
"""
import functools
import http.server
import os
import sys
import time

folder = sys.argv[1]
delay = float(sys.argv[2])
port = int(sys.argv[3]) if len(sys.argv) > 3 else 0


class Handler(http.server.SimpleHTTPRequestHandler):
    etag = None

    def do_GET(self):
        if self.path.startswith("/slow/"):
            time.sleep(delay)
            self.path = self.path[len("/slow"):]
        self.etag = None
        path = self.translate_path(self.path)
        if os.path.isfile(path):
            st = os.stat(path)
            self.etag = f'"{st.st_mtime_ns:x}-{st.st_size:x}"'
            if self.headers.get("If-None-Match") == self.etag:
                self.send_response(304)
                self.end_headers()
                return
        super().do_GET()

    def end_headers(self):
        if self.etag:
            self.send_header("ETag", self.etag)
        super().end_headers()


server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", port), functools.partial(Handler, directory=folder))
server.daemon_threads = True
print("port", server.server_address[1], flush=True)
server.serve_forever()
