#!/usr/bin/env python3
"""The loopback web server of the online tests (started by tests/support/TestWebServer).

    web_server.py STATE_FOLDER OWNER_PID

Listens on 127.0.0.1 at a port the system picks and talks only there. Everything it shares
with the test goes through files in STATE_FOLDER:

- "port": "<port> <closed port>\n" once it listens (renamed into place, so it is whole when it
  exists). The closed port was bound and let go at start: a request there is refused.
- "routes.json" (written by the test, renamed into place, read at every request):
  {"/path": {"status": 200, "body_file": "...", "mode": "", "headers": [["Name", "value"]],
  "hold": 120}}. Paths are matched without their query; any other path answers 404.
  Modes: "cut" promises the whole body and sends half, then closes; "slow" sends the status
  and headers, then holds the body back until the file "release" exists or "hold" seconds
  passed (the hold's end is written to "slow-ended": "told" or "time"); "halfslow" sends half
  the body first, then holds the rest back the same way; "nolength" sends the body without a
  length and closes; "endless" sends the body over and over without a length, as fast as the
  client takes it, until the client leaves or "hold" seconds passed; "trickle" sends the body
  over and over without a length, one byte every 50 ms (fast enough for any low-speed limit),
  until the client leaves or "hold" seconds passed. Both then close the connection.
- "requests/<number>.txt": one file per request, written when it arrives (before the answer):
  lines "<key> <value>" (every value %-escaped): method, path, query (raw), param <name>
  <value>, header <name> <value>, part <name> <file name> <content type> <bytes>, body.
- "events" (a fifo the test made): one byte is written after each file above is in place, so
  the test waits for the next byte instead of looking again and again.
- "stop": the server ends. It also ends when the process OWNER_PID is gone.
- "tls-cert.pem" and "tls-key.pem" (put there by the test before the start): the server
  speaks https with them (loopback_tls_cert.pem, made for 127.0.0.1, is the tests' own
  certificate authority; the client is told to trust it and nothing else).
"""

import email.parser
import email.policy
import http.server
import json
import os
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

STATE = sys.argv[1]
OWNER = int(sys.argv[2])
record_lock = threading.Lock()
record_count = [0]
stopping = threading.Event()


def q(value):
    if isinstance(value, str):
        value = value.encode("utf-8", "surrogateescape")
    return urllib.parse.quote_from_bytes(value or b"", safe="")


def write_whole(path, text):
    temporary = path + ".part"
    with open(temporary, "w", encoding="ascii") as out:
        out.write(text)
    os.replace(temporary, path)
    notify()


def notify():
    """One byte into the fifo "events": the waiting test looks at the files again."""
    try:
        fd = os.open(os.path.join(STATE, "events"), os.O_RDWR | os.O_NONBLOCK)
    except OSError:
        return
    try:
        os.write(fd, b"x")
    except OSError:
        pass
    finally:
        os.close(fd)


def multipart_parts(content_type, body):
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
    if not message.is_multipart():
        return []
    parts = []
    for part in message.iter_parts():
        name = part.get_param("name", header="content-disposition") or ""
        parts.append((name, part.get_filename() or "", part.get_content_type(),
                      part.get_payload(decode=True) or b""))
    return parts


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body):
        address = urllib.parse.urlsplit(self.path)
        lines = ["method " + q(self.command), "path " + q(address.path), "query " + q(address.query)]
        for name, value in urllib.parse.parse_qsl(address.query, keep_blank_values=True):
            lines.append("param %s %s" % (q(name), q(value)))
        for name, value in self.headers.items():
            lines.append("header %s %s" % (q(name), q(value)))
        content_type = self.headers.get("Content-Type", "")
        if content_type.startswith("multipart/form-data"):
            for name, file_name, part_type, data in multipart_parts(content_type, body):
                lines.append("part %s %s %s %s" % (q(name), q(file_name), q(part_type), q(data)))
        if body:
            lines.append("body " + q(body))
        with record_lock:
            record_count[0] += 1
            number = record_count[0]
            os.makedirs(os.path.join(STATE, "requests"), exist_ok=True)
            write_whole(os.path.join(STATE, "requests", "%06d.txt" % number), "\n".join(lines) + "\n")
        return address.path

    def route(self, path):
        try:
            with open(os.path.join(STATE, "routes.json"), encoding="utf-8") as table:
                routes = json.load(table)
        except FileNotFoundError:
            routes = {}
        return routes.get(path)

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        path = self.record(body)
        route = self.route(path)
        if route is None:
            route = {"status": 404, "body_file": "", "mode": ""}
        data = b""
        if route.get("body_file"):
            with open(route["body_file"], "rb") as source:
                data = source.read()
        mode = route.get("mode", "")
        self.send_response(int(route.get("status", 200)))
        for name, value in route.get("headers", []):
            self.send_header(name, value)
        if mode not in ("nolength", "endless", "trickle"):
            self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        if mode == "cut":
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if mode in ("endless", "trickle"):
            self.send_forever(data or b"x", mode == "trickle", float(route.get("hold", 120)))
            return
        if mode in ("slow", "halfslow"):
            if mode == "halfslow":
                self.wfile.write(data[: len(data) // 2])
                data = data[len(data) // 2:]
            self.wfile.flush()
            deadline = time.monotonic() + float(route.get("hold", 120))
            reason = "time"
            while time.monotonic() < deadline and not stopping.is_set():
                if os.path.exists(os.path.join(STATE, "release")):
                    reason = "told"
                    break
                time.sleep(0.02)
            write_whole(os.path.join(STATE, "slow-ended"), reason + "\n")
        try:
            self.wfile.write(data)
            self.wfile.flush()
        except OSError:
            pass

    def send_forever(self, data, trickle, hold):
        deadline = time.monotonic() + hold
        at = 0
        chunk = data * max(1, 65536 // len(data))
        try:
            while time.monotonic() < deadline and not stopping.is_set():
                if trickle:
                    self.wfile.write(data[at:at + 1])
                    self.wfile.flush()
                    at = (at + 1) % len(data)
                    time.sleep(0.05)
                else:
                    self.wfile.write(chunk)
        except OSError:
            pass  # the client left

    def do_GET(self):
        self.answer()

    def do_POST(self):
        self.answer()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = False


def owner_alive():
    try:
        os.kill(OWNER, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def watch(server):
    while not os.path.exists(os.path.join(STATE, "stop")) and owner_alive():
        time.sleep(0.02)
    stopping.set()
    server.shutdown()


def main():
    closed = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    closed.bind(("127.0.0.1", 0))
    closed_port = closed.getsockname()[1]
    closed.close()
    server = Server(("127.0.0.1", 0), Handler)
    cert = os.path.join(STATE, "tls-cert.pem")
    if os.path.exists(cert):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, os.path.join(STATE, "tls-key.pem"))
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=watch, args=(server,), daemon=True).start()
    write_whole(os.path.join(STATE, "port"), "%d %d\n" % (server.server_address[1], closed_port))
    server.serve_forever(poll_interval=0.05)
    server.server_close()


if __name__ == "__main__":
    main()
