#!/usr/bin/env python3
"""Serves the browser build: the page, its loader, the wasm and the packed content.

Files are sent gzip-compressed when the browser takes it (compressed once, kept in memory),
with the types browsers need for streaming WebAssembly. Standard library only.
  serve.py FOLDER HOST PORT
"""
import gzip
import http.server
import os
import sys

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
         ".data": "application/octet-stream", ".json": "application/json"}
_cache = {}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == "/":
            path = "/index.html"
        name = os.path.normpath(path.lstrip("/"))
        full = os.path.join(self.server.root, name)
        if name.startswith("..") or not os.path.isfile(full):
            self.send_error(404)
            return
        stat = os.stat(full)
        key = (full, stat.st_mtime, stat.st_size)
        if key not in _cache:
            with open(full, "rb") as f:
                raw = f.read()
            _cache[key] = (raw, gzip.compress(raw, 6))
        raw, packed = _cache[key]
        zipped = "gzip" in self.headers.get("Accept-Encoding", "")
        body = packed if zipped else raw
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(name)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        if zipped:
            self.send_header("Content-Encoding", "gzip")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    root, host, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    server = http.server.ThreadingHTTPServer((host, port), Handler)
    server.root = root
    print(f"serving {root} on http://{host}:{port}/", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
