#!/usr/bin/env python3
"""Loopback HTTP server for the request-list tests.

Prints its port on the first line of standard output, then serves until it has answered the given
number of requests, 30 seconds have passed, or standard input closes.

Routes:
  /echo           method, headers in order, then the body, one item a line
  /status/N       status N, body "s"
  /bytes/N        N bytes of "a" with a Content-Length
  /zero           "ab", a zero byte, "cd"
  /empty          200, no body
  /headers        Content-Type: text/plain and X-A: 1, body "h"
  /chunked        a chunked body "one-two-three"
  /slow/N         Content-Length N, sent in 10 pieces 40 ms apart
  /seq/MS         the arrival number of the request, after MS milliseconds
  /seq/MS/N       the same, counted from the time N such requests are waiting together (at most 10 s)
  /redirect       302 to /bytes/3
"""
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

limit = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
lock = threading.Lock()
arrivals = [0]
barriers = {}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, extra=()):
        self.send_response(status)
        for k, v in extra:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        with lock:
            arrival = arrivals[0]
            arrivals[0] += 1
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        parts = self.path.split("/")
        route = parts[1] if len(parts) > 1 else ""
        if route == "echo":
            lines = [self.command] + ["%s: %s" % (k, v) for k, v in self.headers.items()] + [""]
            self.send_body(200, "\n".join(lines).encode() + body)
        elif route == "status":
            self.send_body(int(parts[2]), b"s")
        elif route == "bytes":
            self.send_body(200, b"a" * int(parts[2]))
        elif route == "zero":
            self.send_body(200, b"ab\0cd")
        elif route == "empty":
            self.send_body(200, b"")
        elif route == "headers":
            self.send_body(200, b"h", [("Content-Type", "text/plain"), ("X-A", "1")])
        elif route == "chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for piece in (b"one-", b"two-", b"three"):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
        elif route == "slow":
            n = int(parts[2])
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            for i in range(10):
                self.wfile.write(b"b" * (n // 10 + (n % 10 if i == 9 else 0)))
                self.wfile.flush()
                time.sleep(0.04)
        elif route == "seq":
            if len(parts) > 3:
                with lock:
                    barrier = barriers.setdefault(int(parts[3]), threading.Barrier(int(parts[3])))
                try:
                    barrier.wait(timeout=10)
                except threading.BrokenBarrierError:
                    barrier.reset()
            time.sleep(int(parts[2]) / 1000.0)
            self.send_body(200, str(arrival).encode())
        elif route == "redirect":
            self.send_body(302, b"", [("Location", "/bytes/3")])
        else:
            self.send_body(404, b"none")

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = handle_any


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    start = time.monotonic()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    closed = threading.Event()
    # Ends when the test closes our input, or at the bounds.
    threading.Thread(target=lambda: (sys.stdin.read(), closed.set()), daemon=True).start()
    while not closed.wait(0.05) and time.monotonic() - start < 30 and arrivals[0] < limit:
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
