#!/usr/bin/python3
"""Soak test of the report server: several minutes of concurrent report runs of every sample
report in every output format the server produces today (html, html5, jpg, bmp, gif, tiff, fp3),
once with the report cache on and once with it off, each phase on a fresh server process.

Clients behave as browsers do: they follow the redirect to the result file, fetch the document an
HTML answer frames, fill in and submit the dialog form of a dialog report, and give the password
of a password report. A request counts as an error when its answer is not the one expected
(status, a result file that cannot be fetched, a connection that breaks); the server counts as
crashed when its process ends (it is then started again so the phase goes on).

For each phase the script reports requests and errors by format, crashes, lines in the error
log, the server's resident memory (VmRSS) when idle before the load, at its peak, right after it
and once more after SETTLE_SECONDS of idleness, and the number of session folders and threads
then. Session folders expire after server.http.sessiontimeout = 10 here (8.6 s), so they should
be back near zero after the settle time.

A last phase floods the server with DIALOG_FLOOD requests for the dialog sample that nobody
answers (as an attacker would): it reports how many got the form and how many were refused (503,
server.reports.maxdialogs), the threads and VmRSS at the end of the flood, and both once the
abandoned runs have ended with their sessions.

Usage: /usr/bin/python3 bench/soak.py      (after `make build`)
Environment: SOAK_SECONDS load per phase (default 120), CLIENTS (8), SETTLE_SECONDS (60),
             DIALOG_FLOOD (3000), SOAK_MARKDOWN=1 to print the summary as Markdown tables as well.
Bounded: every request times out after 120 s; the whole run takes about
2 × (SOAK_SECONDS + SETTLE_SECONDS) + SETTLE_SECONDS plus the flood and start-up, about 8 minutes with
the defaults.
"""
import base64
import collections
import concurrent.futures
import html.parser
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BINARY = ROOT / "build" / "bin" / "reportserver"
SOAK_SECONDS = float(os.environ.get("SOAK_SECONDS", "120"))
CLIENTS = int(os.environ.get("CLIENTS", "8"))
SETTLE_SECONDS = float(os.environ.get("SETTLE_SECONDS", "60"))
DIALOG_FLOOD = int(os.environ.get("DIALOG_FLOOD", "3000"))
FORMATS = ["html", "html5", "jpg", "bmp", "gif", "tiff", "fp3"]
PASSWORD = "Authorization: Basic " + base64.b64encode(b"soak:demo").decode()  # customer_revenue.fr3
TIMEOUT = 120
SID = re.compile(rb"/(sid_f[0-9A-F]{32})/[^\"'<> ]+")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def set_config(config, key, value):
    group, _, name = key.rpartition(".")
    section = group.split(".")[-1]
    text = config.read_text(encoding="utf-8")
    pattern = re.compile(r'(<%s desc="[^"]*">.*?<set name="%s" value=")[^"]*(")' % (section, name), re.S | re.I)
    text, n = pattern.subn(lambda m: m.group(1) + value + m.group(2), text, count=1)
    if n != 1:
        raise SystemExit("no setting %s in %s" % (key, config))
    config.write_text(text, encoding="utf-8")


class Reply:
    def __init__(self, raw):
        head, _, self.body = raw.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        self.status = int(lines[0].split(" ")[1]) if lines[0].startswith("HTTP/") else 0
        self.headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            self.headers[name.lower()] = value.strip()


def get(port, target):
    request = "GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n%s\r\n\r\n" % (target, PASSWORD)
    with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT) as s:
        s.sendall(request.encode("latin-1"))
        chunks = []
        while True:
            chunk = s.recv(1 << 16)
            if not chunk:
                break
            chunks.append(chunk)
    return Reply(b"".join(chunks))


class FormFields(html.parser.HTMLParser):
    """The fields a browser submits for a dialog form as it stands."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.fields, self._select = [], None
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "input" and "name" in a:
            kind = a.get("type", "text")
            if kind in ("text", "hidden", "date") or (kind in ("checkbox", "radio") and "checked" in a):
                self.fields.append((a["name"], a.get("value", "")))
        elif tag == "select":
            self._select = a.get("name")
        elif tag == "option" and self._select and "selected" in a:
            self.fields.append((self._select, a.get("value")))

    def handle_endtag(self, tag):
        if tag == "select":
            self._select = None


def expect(reply, status, what):
    if reply.status != status:
        raise RuntimeError("%s: %d instead of %d" % (what, reply.status, status))
    return reply


def follow(port, reply, what):
    """The result file behind a redirect, or the document an HTML answer frames."""
    if reply.status == 301:
        return expect(get(port, "/" + reply.headers["location"]), 200, what + " (result file)")
    expect(reply, 200, what)
    if b"<form" in reply.body:
        return reply
    found = SID.search(reply.body)
    if not found:
        raise RuntimeError(what + ": the HTML answer names no result document")
    return expect(get(port, found.group(0).decode()), 200, what + " (framed document)")


def run_one(port, report, fmt, variant):
    query = {"report": report, "v": str(variant)}
    if fmt != "html":
        query["format"] = fmt
    what = "%s %s" % (report, fmt)
    reply = get(port, "/result?" + urllib.parse.urlencode(query))
    page = follow(port, reply, what)
    if b"<form" in page.body and b'name="sessionid"' in page.body:  # a dialog report: answer it
        fields = FormFields(page.body.decode("utf-8")).fields
        answer = get(port, "/result?" + urllib.parse.urlencode(fields))
        page = follow(port, answer, what + " (dialog answer)")
    if not page.body:
        raise RuntimeError(what + ": empty result")


class Server:
    def __init__(self, site, port):
        self.site, self.port, self.proc, self.crashes = site, port, None, 0
        self.lock = threading.Lock()

    def start(self):
        self.proc = subprocess.Popen([str(BINARY), "--config-folder", str(self.site / "conf")],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.time() + 20
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                return
            except OSError:
                if time.time() > deadline or self.proc.poll() is not None:
                    raise SystemExit("server did not start: %s" % self.proc.stderr.read().decode(errors="replace"))
                time.sleep(0.05)

    def check(self):
        """Counts and restarts a server that has died; the exit status says how."""
        with self.lock:
            if self.proc.poll() is None:
                return
            self.crashes += 1
            code = self.proc.returncode
            reason = "signal %s" % signal.Signals(-code).name if code < 0 else "exit %d" % code
            tail = self.proc.stderr.read().decode(errors="replace").strip().splitlines()[-2:]
            print("  server died (%s): %s; started again" % (reason, " / ".join(tail)), flush=True)
            self.start()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def status(self, field):
        try:
            with open("/proc/%d/status" % self.proc.pid) as f:
                return int(re.search(r"^%s:\s+(\d+)" % field, f.read(), re.M).group(1))
        except (OSError, AttributeError):
            return 0

    def session_folders(self):
        return sum(1 for p in (self.site / "htdocs").iterdir() if p.name.startswith("sid_f"))


def private_site(cache_on):
    work = Path(tempfile.mkdtemp(prefix="soak-"))
    site = work / "site"
    shutil.copytree(ROOT / "site", site, ignore=shutil.ignore_patterns("logs", "cache", "sid_f*"))
    config = site / "conf" / "config.xml"
    port = free_port()
    set_config(config, "server.http.port", str(port))
    set_config(config, "server.http.sessiontimeout", "10")
    set_config(config, "server.cache.active", "yes" if cache_on else "no")
    return work, site, port


def dialog_flood():
    work, site, port = private_site(True)
    server = Server(site, port)
    server.start()
    try:
        time.sleep(2)
        before = (server.status("Threads"), server.status("VmRSS"))
        statuses = collections.Counter()
        lock = threading.Lock()

        def ask(_):
            try:
                status = get(port, "/result?report=orders_by_date.fr3").status
            except OSError:
                status = "connection error"
            with lock:
                statuses[status] += 1

        with concurrent.futures.ThreadPoolExecutor(CLIENTS) as pool:
            list(pool.map(ask, range(DIALOG_FLOOD)))
        flooded = (server.status("Threads"), server.status("VmRSS"))
        time.sleep(SETTLE_SECONDS)
        server.check()
        settled = (server.status("Threads"), server.status("VmRSS"))
        return {"statuses": dict(statuses), "before": before, "flooded": flooded, "settled": settled,
                "crashes": server.crashes}
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


def phase(cache_on):
    work, site, port = private_site(cache_on)
    reports = sorted(p.name for p in (site / "reports").glob("*.fr3"))
    server = Server(site, port)
    server.start()
    try:
        time.sleep(2)
        idle_rss = server.status("VmRSS")
        counts = collections.Counter()
        errors = collections.Counter()
        examples = {}
        lock = threading.Lock()
        peak = [idle_rss]
        stop_at = time.time() + SOAK_SECONDS
        pairs = [(r, f) for r in reports for f in FORMATS]

        def client(n):
            order = pairs[n % len(pairs):] + pairs[:n % len(pairs)]
            rng = random.Random(n)
            while time.time() < stop_at:
                for report, fmt in order:
                    if time.time() >= stop_at:
                        return
                    try:
                        run_one(port, report, fmt, rng.randrange(4))
                    except Exception as e:  # noqa: BLE001 - every failure is counted
                        with lock:
                            errors[fmt] += 1
                            examples.setdefault(fmt, "%s: %s" % (report, e))
                        server.check()
                    with lock:
                        counts[fmt] += 1

        def sample():
            while time.time() < stop_at:
                peak[0] = max(peak[0], server.status("VmRSS"))
                server.check()
                time.sleep(1)

        with concurrent.futures.ThreadPoolExecutor(CLIENTS + 1) as pool:
            jobs = [pool.submit(client, n * 7) for n in range(CLIENTS)] + [pool.submit(sample)]
            for job in jobs:
                job.result()
        server.check()
        after_rss = server.status("VmRSS")
        folders_after_load = server.session_folders()
        time.sleep(SETTLE_SECONDS)
        error_log = site / "logs" / "error.log"
        result = {
            "cache": "on" if cache_on else "off",
            "requests": sum(counts.values()), "errors": sum(errors.values()),
            "by_format": {f: (counts[f], errors[f]) for f in FORMATS},
            "examples": examples, "crashes": server.crashes,
            "error_log_lines": error_log.read_text(errors="replace").count("\n") if error_log.exists() else 0,
            "idle_rss": idle_rss, "peak_rss": peak[0], "after_rss": after_rss,
            "settled_rss": server.status("VmRSS"), "threads": server.status("Threads"),
            "folders_after_load": folders_after_load, "folders_settled": server.session_folders(),
        }
        return result
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


def mb(kb):
    return "%.0f MB" % (kb / 1024.0)


def print_flood(flood):
    print("dialog flood: %d requests for orders_by_date.fr3, nobody answers: %s; crashes %d" %
          (DIALOG_FLOOD, ", ".join("%s: %d" % (k, v) for k, v in sorted(flood["statuses"].items(), key=str)),
           flood["crashes"]))
    for name in ("before", "flooded", "settled"):
        threads, rss = flood[name]
        print("  %-8s threads %4d, VmRSS %s" % (name, threads, mb(rss)))


def print_results(results):
    for r in results:
        print("cache %s: %d requests, %d errors, %d crashes, %d error-log lines" %
              (r["cache"], r["requests"], r["errors"], r["crashes"], r["error_log_lines"]))
        print("  by format (requests/errors): " +
              ", ".join("%s %d/%d" % (f, n, e) for f, (n, e) in r["by_format"].items()))
        for fmt, text in r["examples"].items():
            print("  first %s error: %s" % (fmt, text))
        print("  VmRSS idle %s, peak %s, right after %s, after %d s idle %s; threads then %d" %
              (mb(r["idle_rss"]), mb(r["peak_rss"]), mb(r["after_rss"]), SETTLE_SECONDS, mb(r["settled_rss"]),
               r["threads"]))
        print("  session folders right after %d, after %d s idle %d" %
              (r["folders_after_load"], SETTLE_SECONDS, r["folders_settled"]))
    if os.environ.get("SOAK_MARKDOWN"):
        print()
        print("| Figure | " + " | ".join("cache %s" % r["cache"] for r in results) + " |")
        print("|---|" + "---|" * len(results))
        rows = [("Report requests (each followed to its result)", lambda r: "%d" % r["requests"]),
                ("Errors", lambda r: "%d" % r["errors"]),
                ("Crashes", lambda r: "%d" % r["crashes"]),
                ("Error-log lines", lambda r: "%d" % r["error_log_lines"]),
                ("VmRSS idle before", lambda r: mb(r["idle_rss"])),
                ("VmRSS peak", lambda r: mb(r["peak_rss"])),
                ("VmRSS right after the load", lambda r: mb(r["after_rss"])),
                ("VmRSS after %d s idle" % SETTLE_SECONDS, lambda r: mb(r["settled_rss"])),
                ("Threads after %d s idle" % SETTLE_SECONDS, lambda r: "%d" % r["threads"]),
                ("Session folders right after the load", lambda r: "%d" % r["folders_after_load"]),
                ("Session folders after %d s idle" % SETTLE_SECONDS, lambda r: "%d" % r["folders_settled"])]
        for f in FORMATS:
            rows.append(("Requests / errors, %s" % f, lambda r, f=f: "%d / %d" % r["by_format"][f]))
        for name, value in rows:
            print("| %s | %s |" % (name, " | ".join(value(r) for r in results)))


def main():
    if not BINARY.exists():
        raise SystemExit("build first: make build")
    print("soak: %d clients, %.0f s of load per phase, %.0f s settle; formats %s" %
          (CLIENTS, SOAK_SECONDS, SETTLE_SECONDS, ", ".join(FORMATS)), flush=True)
    results = []
    for cache_on in (True, False):
        print("phase: cache %s" % ("on" if cache_on else "off"), flush=True)
        results.append(phase(cache_on))
    flood = None
    if DIALOG_FLOOD > 0:
        print("phase: dialog flood", flush=True)
        flood = dialog_flood()
    print_results(results)
    if flood:
        print_flood(flood)
    failed = any(r["errors"] or r["crashes"] for r in results) or (flood and flood["crashes"])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
