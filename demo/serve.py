#!/usr/bin/env python3
"""Serves the demo game site on 127.0.0.1 for the launcher's bundled addresses.

    serve.py [--port PORT] [--log FILE] [--root DIR]

The launcher opens http://127.0.0.1:8080/Client/login (the login page) and
http://127.0.0.1:8080/ (customer service). Each page is a folder with an index.html, served
at the folder's own path with no redirect: the browser asks for /Client/login exactly, and a
redirect to /Client/login/ would be a second navigation that the launcher sees. In HTML
pages "{{origin}}" becomes http://127.0.0.1:PORT, so their links are absolute and right for
whatever port the server got.

With --port 0 the system picks a free port. The first line on standard output is always
"serving http://127.0.0.1:PORT/". --log appends the method and path (query included) of
every request to FILE, one per line, as soon as it arrives: tests read it to see what the
launcher asked for. SIGTERM and SIGINT end the server cleanly with exit code 0.
"""

import argparse
import http.server
import mimetypes
import posixpath
import signal
import sys
import threading
import urllib.parse
from pathlib import Path

HOST = "127.0.0.1"
DEFAULT_PORT = 8080
DEFAULT_ROOT = Path(__file__).resolve().parent / "site"
ORIGIN_PLACEHOLDER = b"{{origin}}"

CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".png": "image/png",
    ".jpg": "image/jpeg",
    ".ico": "image/x-icon",
    ".svg": "image/svg+xml",
}


class SiteHandler(http.server.BaseHTTPRequestHandler):
    server_version = "ValdrenneDemo/1.0"
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.answer(send_body=True)

    def do_HEAD(self):
        self.answer(send_body=False)

    def answer(self, send_body):
        self.server.note_request(self.command, self.path)
        page = self.server.resolve(self.path)
        if page is None:
            self.send_page(404, b"<!DOCTYPE html><title>Not found</title><p>No such page.</p>",
                           CONTENT_TYPES[".html"], send_body)
            return
        body = page.read_bytes()
        content_type = CONTENT_TYPES.get(page.suffix.lower()) or mimetypes.guess_type(page.name)[0]
        if page.suffix.lower() == ".html":
            body = body.replace(ORIGIN_PLACEHOLDER, self.server.origin.encode())
        self.send_page(200, body, content_type or "application/octet-stream", send_body)

    def send_page(self, status, body, content_type, send_body):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        # The launcher's refresh button must reach the server, not a cache.
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if send_body:
            self.wfile.write(body)

    def log_message(self, format, *args):
        sys.stderr.write(f"{self.address_string()} - {format % args}\n")


class SiteServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, root, log_path):
        super().__init__((HOST, port), SiteHandler)
        self.root = root.resolve()
        self.origin = f"http://{HOST}:{self.server_address[1]}"
        self.log_lock = threading.Lock()
        self.log_file = open(log_path, "a", encoding="utf-8") if log_path else None

    def note_request(self, method, path):
        if not self.log_file:
            return
        with self.log_lock:
            self.log_file.write(f"{method} {path}\n")
            self.log_file.flush()

    def resolve(self, request_path):
        """The file that answers a request path, or None. A folder answers with its
        index.html at its own path (no redirect); nothing outside the root is served."""
        path = urllib.parse.unquote(urllib.parse.urlsplit(request_path).path)
        path = posixpath.normpath(path)
        parts = [part for part in path.split("/") if part and part not in (".", "..")]
        candidate = self.root.joinpath(*parts)
        try:
            candidate = candidate.resolve()
            candidate.relative_to(self.root)
        except (OSError, ValueError):
            return None
        if candidate.is_dir():
            candidate = candidate / "index.html"
        return candidate if candidate.is_file() else None

    def server_close(self):
        super().server_close()
        if self.log_file:
            self.log_file.close()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=DEFAULT_PORT, help=f"port on {HOST} (default {DEFAULT_PORT}; 0: any free one)")
    parser.add_argument("--log", type=Path, help="append every request's method and path to this file")
    parser.add_argument("--root", type=Path, default=DEFAULT_ROOT, help="the site's folder (default: site/ beside this script)")
    args = parser.parse_args(argv)

    try:
        server = SiteServer(args.port, args.root, args.log)
    except OSError as error:
        print(f"serve.py: cannot listen on {HOST}:{args.port}: {error.strerror}", file=sys.stderr)
        return 1

    def stop(signum, frame):
        # serve_forever runs in this thread: shutdown() must come from another one.
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print(f"serving {server.origin}/", flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
