#!/usr/bin/env python3
"""Resident memory of the report server before, during and after a burst of report runs.

Runs build/bin/reportserver on a private copy of the default site (a free 127.0.0.1 port, the
report cache switched off so that every request prepares and exports its report), fires
REQUESTS report requests from 8 clients over every sample in the picture (jpg, gif) and HTML
(html, html5) results, each following its redirect to the result file, then watches the
server's resident memory (VmRSS) for WATCH seconds. Prints the idle level before the load,
the peak, and the level at each step after the load; exits non-zero when the level a minute
after the load is more than 30 MB above the idle level, or when any request failed.

Usage: /usr/bin/python3 bench/memory_after_load.py [REQUESTS [WATCH]]   (after `make build`;
RS_SERVER_BINARY=path runs another build of the server)
Bounded: REQUESTS defaults to 2,000 (pages 1-3 of each result), every request has a 120 s
timeout, the whole load stops after 30 minutes, and the server is stopped at the end.
"""
import base64
import concurrent.futures
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BINARY = Path(os.environ.get("RS_SERVER_BINARY", ROOT / "build" / "bin" / "reportserver"))
CLIENTS = 8
SAMPLES = ["customers", "sales_by_category", "invoices", "orders_by_date", "all_order_lines", "customer_revenue"]
FORMATS = ["jpg", "gif", "html", "html5"]
LOAD_LIMIT = 30 * 60
ALLOWED_GROWTH_MB = 30


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rss_mb(pid):
    for line in Path("/proc/%d/status" % pid).read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return 0.0


def threads(pid):
    for line in Path("/proc/%d/status" % pid).read_text().splitlines():
        if line.startswith("Threads:"):
            return int(line.split()[1])
    return 0


def get(port, target):
    """One GET over its own connection: the status, the head and the body. The sample that asks for a
    log-in (customer_revenue) takes any user name with its password, demo."""
    with socket.create_connection(("127.0.0.1", port), timeout=120) as s:
        s.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic %s\r\nConnection: close\r\n\r\n"
                   % (target, base64.b64encode(b"anyone:demo").decode())).encode())
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    head = head.decode("latin-1")
    return int(head.split("\r\n", 1)[0].split(" ")[1]), head, body


# The answers the dialog sample (orders_by_date) gets, as its form would send them.
DIALOG_ANSWERS = ("DialogPage1_FromDate=2023-01-01&DialogPage1_ToDate=2023-03-31&DialogPage1_Category=7"
                  "&DialogPage1_ShippedOnly=DialogPage1_ShippedOnly")


def run_report(port, target):
    """The report request and the redirects it answers with, up to the result file; a dialog
    form is answered on the way. A problem's text, or None."""
    report = re.search(r"report=([^&]+)", target).group(1)
    for _ in range(4):
        status, head, body = get(port, target)
        # A dialog form, the answer itself (HTML results) or behind a redirect (file formats).
        form = re.search(rb'name="sessionid" value="(\w+)"', body) if status == 200 else None
        if not form and status == 200:
            return None
        if status not in (200, 301, 302, 303):
            return "%s: %d" % (target, status)
        if not form:
            location = re.search(r"(?im)^Location:\s*(\S+)", head)
            if not location:
                return "%s: redirect without Location" % target
            path = re.sub(r"^https?://[^/]+", "", location.group(1))
            target = path if path.startswith("/") else "/" + path
            continue
        target = "/result?report=%s&sessionid=%s&%s" % (report, form.group(1).decode(), DIALOG_ANSWERS)
    return "%s: too many redirects" % target


def site_copy(work, port):
    site = work / "site"
    shutil.copytree(ROOT / "site", site, ignore=shutil.ignore_patterns("logs", "cache", "sid_f*"))
    config = site / "conf" / "config.xml"
    text = config.read_text().replace('name="Port" value="8080"', 'name="Port" value="%d"' % port)
    cache = re.search(r'<cache desc="Report cache">.*?</cache>', text, re.S).group(0)
    text = text.replace(cache, cache.replace('name="Active" value="yes"', 'name="Active" value="no"'))
    config.write_text(text)
    return site


def wait_for_port(port):
    deadline = time.time() + 10
    while True:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return
        except OSError:
            if time.time() > deadline:
                raise SystemExit("server did not start")
            time.sleep(0.05)


def main():
    requests = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    watch = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    if not BINARY.exists():
        raise SystemExit("build first: make build")
    work = Path(tempfile.mkdtemp())
    port = free_port()
    site = site_copy(work, port)
    server = subprocess.Popen([str(BINARY), "--config-folder", str(site / "conf")],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for_port(port)
        time.sleep(3)
        idle = rss_mb(server.pid)
        print("idle after start: %.1f MB, %d threads" % (idle, threads(server.pid)))

        targets = ["/result?report=%s.fr3&format=%s&pagerange=1-3" % (SAMPLES[i % len(SAMPLES)],
                                                                    FORMATS[(i // len(SAMPLES)) % len(FORMATS)])
                   for i in range(requests)]
        peak = [idle]
        done = threading.Event()

        def sample_peak():
            while not done.wait(0.5):
                peak[0] = max(peak[0], rss_mb(server.pid))

        sampler = threading.Thread(target=sample_peak)
        sampler.start()
        started = time.time()
        problems = []
        with concurrent.futures.ThreadPoolExecutor(CLIENTS) as pool:
            futures = [pool.submit(lambda t=t: None if time.time() - started > LOAD_LIMIT else run_report(port, t))
                       for t in targets]
            for future in futures:
                try:
                    problem = future.result()
                except (OSError, ValueError, IndexError) as e:
                    problem = "connection: %s" % e
                if problem:
                    problems.append(problem)
        done.set()
        sampler.join()
        load_seconds = time.time() - started
        if server.poll() is not None:
            raise SystemExit("the server ended during the load (exit status %d)" % server.returncode)
        print("load: %d report requests in %.0f s (%.1f/s), %d failed; peak %.1f MB"
              % (requests, load_seconds, requests / load_seconds, len(problems), peak[0]))
        for problem in problems[:5]:
            print("  " + problem)

        after = {}
        for second in range(0, watch + 1):
            if second % 10 == 0:
                after[second] = rss_mb(server.pid)
                print("%3d s after the load: %.1f MB (%+.1f MB over idle), %d threads"
                      % (second, after[second], after[second] - idle, threads(server.pid)))
            if second < watch:
                time.sleep(1)
        last = after[max(after)]
        verdict = last - idle <= ALLOWED_GROWTH_MB and not problems
        print("%s: %.1f MB over idle %d s after the load (allowed %d MB)"
              % ("ok" if verdict else "FAILED", last - idle, max(after), ALLOWED_GROWTH_MB))
        return 0 if verdict else 1
    finally:
        server.send_signal(signal.SIGTERM)
        try:
            server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
