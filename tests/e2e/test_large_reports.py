"""Long reports in bounded memory: the long sample over generated databases of order lines
(bench/generate_order_lines.py), from the command line and through the server."""
import hashlib
import subprocess
import sys
import threading
import time

import pytest

from conftest import BINARY, ROOT, Server, set_config
from http_client import exchange, Reply
from test_render import fp3_info

GENERATOR = ROOT / "bench" / "generate_order_lines.py"
TEMPLATE = ROOT / "site" / "reports" / "all_order_lines.fr3"
GOLDEN = ROOT / "tests" / "e2e" / "golden" / "order_lines_20000.txt"

# Two 1,000,000-line reports prepared at once with the file cache on (10 MB of pages and of each
# dataset's rows in memory) stay under this much resident memory in the server. Without the file
# cache one such report alone took 960 MB, with it 605 MB, before datasets went into files.
SERVER_RSS_BOUND_MB = 400


def generate(path, lines):
    subprocess.run([sys.executable if sys.executable.startswith("/usr/bin/") else "/usr/bin/python3",
                    str(GENERATOR), str(path), str(lines)], check=True)


def page_digests(path):
    count, _, pages = fp3_info(path)
    return count, [hashlib.sha256("\n".join(texts).encode()).hexdigest() for texts in pages]


def golden_digests():
    lines = [line for line in GOLDEN.read_text().split("\n") if line and not line.startswith("#")]
    assert lines[0].startswith("pages ")
    return int(lines[0].split()[1]), lines[1:]


@pytest.fixture(scope="module")
def lines_20000(tmp_path_factory):
    path = tmp_path_factory.mktemp("lines") / "lines_20000.sqlite"
    generate(path, 20000)
    return path


@pytest.mark.parametrize("options", [[], ["--file-cache", "1"]], ids=["in memory", "file cache of 1 MB"])
def test_20000_lines_give_the_same_pages_as_before(lines_20000, tmp_path, options):
    """The golden was made by the program that kept every row as values in memory: fetching the
    rows in batches, keeping them encoded and in files must not change a page or a text."""
    out = tmp_path / "lines.fp3"
    result = subprocess.run([str(BINARY), "render", str(TEMPLATE), "-o", str(out), "--database",
                             "sqlite3:%s" % lines_20000, *options], capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    count, digests = page_digests(out)
    expected_count, expected = golden_digests()
    assert count == expected_count
    differing = [i + 1 for i, (a, b) in enumerate(zip(digests, expected)) if a != b]
    assert not differing, "pages that differ: %s" % differing[:20]


def test_exports_of_a_page_range_read_only_what_they_need(lines_20000, tmp_path):
    """HTML and pictures of the first pages of a long report: the pages read back from the file
    cache come out whole, numbered as in the report."""
    result = subprocess.run([str(BINARY), "render", str(TEMPLATE), "-o", str(tmp_path / "r.html"), "--format", "html",
                             "--pages", "2-3", "--file-cache", "1", "--database", "sqlite3:%s" % lines_20000],
                            capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    html = (tmp_path / "r.html").read_text(encoding="utf-8")
    assert "Page 2 of 364" in html and "Page 3 of 364" in html
    assert "Page 1 of 364" not in html and "Page 4 of 364" not in html
    bad = subprocess.run([str(BINARY), "render", str(TEMPLATE), "-o", str(tmp_path / "r.fp3"), "--file-cache", "0"],
                         capture_output=True, text=True, timeout=60)
    assert bad.returncode == 2 and "--file-cache needs a number of megabytes" in bad.stderr


def resident_mb(pid, key):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1]) / 1024
    return 0.0


@pytest.mark.slow
def test_two_million_line_reports_at_once_through_the_server_stay_in_bounded_memory(site, tmp_path):
    """Two reports of 18,182 pages, two passes each: a minute or more on a 2-core machine (68 s at
    a load of 15, 4 3/4 minutes at 20), so it is marked slow; `make test` runs it, `-m "not slow"`
    leaves it out. Measured: 160 MB at the peak."""
    db = tmp_path / "lines_1000000.sqlite"
    generate(db, 1000000)
    srv = Server(site)
    set_config(srv.conf / "config.xml", "server.reports.usefilecache", "yes")
    set_config(srv.conf / "config.xml", "server.reports.maxmemsize", "10")
    srv.start(True, "--database", "sqlite3:%s" % db)
    try:
        idle_mb = resident_mb(srv.proc.pid, "VmRSS")
        answers = {}

        def run(name):
            # A variable of its own keeps the two runs apart in the report cache.
            query = "/result?report=all_order_lines.fr3&format=fp3&Run=%s" % name
            reply = Reply(exchange(srv.port, ("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" % query).encode(),
                                   timeout=900))
            answers[name] = reply
            if reply.status == 301:
                location = "/" + reply.header("Location")
                answers[name] = Reply(exchange(srv.port, ("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                                                          % location).encode(), timeout=900))

        threads = [threading.Thread(target=run, args=(name,)) for name in ("a", "b")]
        for t in threads:
            t.start()
        peak_mb = 0.0
        while any(t.is_alive() for t in threads):
            peak_mb = max(peak_mb, resident_mb(srv.proc.pid, "VmRSS"))
            time.sleep(0.2)
        peak_mb = max(peak_mb, resident_mb(srv.proc.pid, "VmHWM"))
        for name in ("a", "b"):
            reply = answers[name]
            assert reply.status == 200, (name, reply.status_line, reply.body[:300])
            fp3 = tmp_path / ("%s.fp3" % name)
            fp3.write_bytes(reply.body)
            count, _, pages = fp3_info(fp3)
            assert count == 18182
            assert any("1000000 lines, total " in text for text in pages[-1]), pages[-1]
        print("server resident memory: idle %.0f MB, peak %.0f MB" % (idle_mb, peak_mb))
        assert peak_mb < SERVER_RSS_BOUND_MB, "peak %.0f MB (idle %.0f MB)" % (peak_mb, idle_mb)
    finally:
        srv.stop()
