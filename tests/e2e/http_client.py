"""Small raw-socket helpers for the HTTP tests: exact bytes out, exact bytes back."""
import base64
import gzip
import hashlib
import socket
import time


def exchange(port, data, timeout=10.0, pieces=None, source=None):
    """Sends data (or the list pieces, with short pauses between) and reads until the server closes.
    source: the client address to connect from (any of 127.0.0.0/8), else the system's choice."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout,
                                  source_address=(source, 0) if source else None) as s:
        for i, piece in enumerate(pieces or [data]):
            if i:
                time.sleep(0.3)
            s.sendall(piece)
        chunks = []
        while True:
            try:
                chunk = s.recv(65536)
            except (socket.timeout, ConnectionResetError):
                break
            if not chunk:
                break
            chunks.append(chunk)
        return b"".join(chunks)


class Reply:
    def __init__(self, raw):
        self.raw = raw
        head, _, self.body = raw.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        self.status_line = lines[0]
        self.status = int(lines[0].split(" ")[1]) if lines[0].startswith("HTTP/") else 0
        self.lines = lines[1:]

    def header(self, name):
        for line in self.lines:
            key, _, value = line.partition(":")
            if key.lower() == name.lower():
                return value.lstrip(" ")
        return None

    def names(self):
        return [line.partition(":")[0] for line in self.lines]


def get(port, target, headers=(), method="GET", body=b"", version="HTTP/1.1", source=None):
    text = "%s %s %s\r\nHost: 127.0.0.1\r\n" % (method, target, version)
    for h in headers:
        text += h + "\r\n"
    if body:
        text += "Content-Length: %d\r\n" % len(body)
    return Reply(exchange(port, text.encode("latin-1") + b"\r\n" + body, source=source))


def basic(user, password):
    return "Authorization: Basic " + base64.b64encode(("%s:%s" % (user, password)).encode()).decode()


def md5_hex(data):
    return hashlib.md5(data).hexdigest()


def gunzip(data):
    return gzip.decompress(data)


def wait_for(predicate, timeout=10.0):
    """Polls until predicate() is true (logs are written by a background thread about once a second)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return True
        time.sleep(0.1)
    return predicate()
