#!/usr/bin/env python3
"""Serves the browser build (build/web) on 127.0.0.1 for trying it and for the browser tests.

Usage: web-serve.py [--port N] [--dir DIR]
Port 0 picks a free one, as does a port already taken (said on stderr); the first line printed is the
page's address. The .wasm goes out as application/wasm (streaming compilation needs it), the manifest
as a manifest, and the browser's HTTP cache is told to ask again each time, so a rebuild is seen at
once (the page's service worker then installs the new build beside the old: the second reload shows it).
The build needs no other header: it runs without threads, so without cross-origin isolation."""
import argparse
import functools
import http.server
import pathlib
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
                      ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--dir", type=pathlib.Path, default=root / "build" / "web")
    a = ap.parse_args()
    if not (a.dir / "index.html").exists():
        sys.exit(f"web-serve: no page in {a.dir} (scripts/web-build.sh builds it)")
    handler = functools.partial(Handler, directory=str(a.dir))
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), handler)
    except OSError as e:
        if a.port == 0:
            raise
        print(f"web-serve: port {a.port} is taken ({e.strerror}); taking a free one", file=sys.stderr)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
