#!/usr/bin/env python3
"""Holds COUNT connections to 127.0.0.1:PORT open, each having sent only the start of a request
head, until stdin closes or the process is ended. The connections come from several loopback
source addresses (127.0.0.2 on), PER_ADDRESS each, so that the server's per-address connection
limit does not refuse them. Prints "ready N" once N connections are open."""
import socket
import sys


def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    per_address = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    held = []
    for i in range(count):
        s = socket.socket()
        s.bind(("127.0.0.%d" % (2 + i // per_address), 0))
        try:
            s.connect(("127.0.0.1", port))
            s.sendall(b"GET /bench.txt HTTP/1.1\r\nHo")
            held.append(s)
        except OSError:
            s.close()
    print("ready %d" % len(held), flush=True)
    sys.stdin.read()  # until the caller closes the pipe


if __name__ == "__main__":
    main()
