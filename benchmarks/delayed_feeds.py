#!/usr/bin/env python3
"""Feed server of the network benchmark: one port on several loopback
addresses, every answer delayed, connections kept alive (HTTP/1.1).

Serves the files of FOLDER on 127.0.0.1 to 127.0.0.N (the same port on
each) after DELAY seconds per answer, whatever the answer. Each file goes
out with an ETag (its modification time in nanoseconds and its size); a
request whose If-None-Match names it gets 304 without a body. Prints
"port P" once every address listens. Nothing but loopback addresses is
bound. Usage: delayed_feeds.py FOLDER DELAY N
"""
import http.server
import os
import sys
import threading
import time

folder, delay, hosts = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        time.sleep(delay)
        path = os.path.join(folder, os.path.basename(self.path.split("?")[0]))
        if not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        st = os.stat(path)
        etag = f'"{st.st_mtime_ns:x}-{st.st_size:x}"'
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as fh:
            body = fh.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/rss+xml; charset=utf-8")
        self.send_header("ETag", etag)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64


first = Server(("127.0.0.1", 0), Handler)
port = first.server_address[1]
servers = [first] + [Server((f"127.0.0.{i}", port), Handler) for i in range(2, hosts + 1)]
for s in servers:
    threading.Thread(target=s.serve_forever, daemon=True).start()
print("port", port, flush=True)
threading.Event().wait()
