#!/usr/bin/env python3
"""A loopback HTTP peer that holds its answers: GET /<name> waits until the file <folder>/release
exists (at most two minutes), then answers with <folder>/<name>. Prints one JSON line with its port
and serves until its standard input closes (or five minutes pass)."""
import http.server
import json
import os
import sys
import threading
import time

folder = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def do_GET(self):
        deadline = time.monotonic() + 120
        while not os.path.exists(os.path.join(folder, 'release')) and time.monotonic() < deadline:
            time.sleep(0.02)
        path = os.path.join(folder, os.path.basename(self.path))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, 'rb') as f:
            body = f.read()
        self.send_response(200)
        self.send_header('Content-Type', 'application/xml')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass


def main():
    server = Server(('127.0.0.1', 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({'http': server.server_address[1]}), flush=True)
    watchdog = threading.Timer(300, lambda: os._exit(3))
    watchdog.daemon = True
    watchdog.start()
    sys.stdin.read()
    os._exit(0)


if __name__ == '__main__':
    main()
