#!/usr/bin/env python3
"""Feed server of the window-driving tests, on 127.0.0.1.

Serves the files of a folder; a path under /slow/ serves the same file after
a delay, so that an update lasts long enough to act during it. Listens on
PORT, or on a free port when it is 0 or missing, and prints "port N" once it
listens. Usage: feed_server.py FOLDER DELAY_SECONDS [PORT]
"""
import functools
import http.server
import sys
import time

folder = sys.argv[1]
delay = float(sys.argv[2])
port = int(sys.argv[3]) if len(sys.argv) > 3 else 0


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/slow/"):
            time.sleep(delay)
            self.path = self.path[len("/slow"):]
        super().do_GET()


server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", port), functools.partial(Handler, directory=folder))
server.daemon_threads = True
print("port", server.server_address[1], flush=True)
server.serve_forever()
