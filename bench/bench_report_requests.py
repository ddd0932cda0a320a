#!/usr/bin/env python3
"""Report request latency over loopback: 200 requests of a cached report and 50 of an uncached
one (each with its own variable value, so every one is prepared against the demo database),
8 concurrent clients. Measures the report answer (the 301 to the result file, the file written).
A third row measures 1,000 cached requests again while another client keeps posting requests with
9,990 variables each (server.reports.maxvariables switched off for it), every one of which is
prepared and stored in the cache: the look-ups of the others must not wait for their variables.

Usage: bench/bench_report_requests.py   (after `make build`; runs build/bin/reportserver on a
private copy of the default site, on a free 127.0.0.1 port; bounded: 250 requests, 30 s timeouts)
"""
import concurrent.futures
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BINARY = ROOT / "build" / "bin" / "reportserver"
CLIENTS = 8
CACHED = 200
UNCACHED = 50
REPORT = "customers.fr3"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def request(port, target):
    """One GET; the seconds until the answer was complete, and its status."""
    started = time.perf_counter()
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        s.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" % target).encode())
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    elapsed = time.perf_counter() - started
    return elapsed, int(data.split(b"\r\n", 1)[0].split(b" ")[1])


def post(port, body):
    with socket.create_connection(("127.0.0.1", port), timeout=60) as s:
        s.sendall(("POST /result HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n" % len(body)).encode()
                  + body)
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    return int(data.split(b"\r\n", 1)[0].split(b" ")[1])


def flood_of_variables(port, stop, times, failures):
    """Posts requests of 9,990 variables each (with report and format just under the parser's cap
    of 10,000 parameters), all different, until stop is set."""
    n = 0
    while not stop.is_set():
        n += 1
        body = ("report=%s&format=fp3&" % REPORT + "&".join("v%d=%d-%d" % (i, n, i) for i in range(9990))).encode()
        started = time.perf_counter()
        status = post(port, body)
        if status != 301:
            failures.append("a request with 9,990 variables answered %d" % status)
            return
        times.append(time.perf_counter() - started)


def run(port, targets):
    started = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(CLIENTS) as pool:
        results = list(pool.map(lambda t: request(port, t), targets))
    wall = time.perf_counter() - started
    bad = [status for _, status in results if status != 301]
    if bad:
        raise SystemExit("unexpected answers: %s" % sorted(set(bad)))
    times = sorted(t * 1000 for t, _ in results)
    p99 = times[min(len(times) - 1, int(round(0.99 * len(times))) - 1)]
    return statistics.median(times), p99, len(times) / wall


def main():
    if not BINARY.exists():
        raise SystemExit("build first: make build")
    work = Path(tempfile.mkdtemp())
    site = work / "site"
    shutil.copytree(ROOT / "site", site, ignore=shutil.ignore_patterns("logs", "cache", "sid_f*"))
    port = free_port()
    config = site / "conf" / "config.xml"
    config.write_text(config.read_text().replace('name="Port" value="8080"', 'name="Port" value="%d"' % port)
                      .replace('name="MaxVariables" value="2000"', 'name="MaxVariables" value="0"'))
    server = subprocess.Popen([str(BINARY), "--config-folder", str(site / "conf")],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
                break
            except OSError:
                if time.time() > deadline:
                    raise SystemExit("server did not start")
                time.sleep(0.05)
        cached_target = "/result?report=%s&format=fp3" % REPORT
        request(port, cached_target)  # prepares once and fills the cache
        rows = [("cached", run(port, [cached_target] * CACHED)),
                ("uncached", run(port, ["/result?report=%s&format=fp3&Run=%d" % (REPORT, i) for i in range(UNCACHED)]))]
        stop, big, failures = threading.Event(), [], []
        flood = threading.Thread(target=flood_of_variables, args=(port, stop, big, failures))
        flood.start()
        while len(big) < 2 and not failures:  # the cache holds a few such items already
            time.sleep(0.1)
        try:
            rows.append(("cached+10k", run(port, [cached_target] * CACHED * 5)))
        finally:
            stop.set()
            flood.join()
        if failures:
            raise SystemExit(failures[0])
        print("%-10s %8s %8s %10s" % ("requests", "p50 ms", "p99 ms", "req/s"))
        for name, (p50, p99, rate) in rows:
            print("%-10s %8.2f %8.2f %10.1f" % (name, p50, p99, rate))
        print("requests with 9,990 variables meanwhile: %d, median %.0f ms each" %
              (len(big), statistics.median(big) * 1000))
    finally:
        server.send_signal(signal.SIGTERM)
        try:
            server.wait(timeout=20)
        except subprocess.TimeoutExpired:
            server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
