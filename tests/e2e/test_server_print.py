"""Printing on the server's printers: the print page, print jobs through the print service (a
cups-pdf printer that writes each job as a PDF file, set up by scripts/start_cups.sh), and the
requests that must queue nothing.

The tests that print need a running print service with a cups-pdf printer; without one they skip
and say so, unless RS_REQUIRE_PRINTING=1 (continuous integration), where they fail instead."""
import getpass
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from conftest import BINARY, Server, set_config
from http_client import get, wait_for

pikepdf = pytest.importorskip("pikepdf")

SESSION = re.compile(rb'data-session="(sid_f[0-9A-F]{32})"')


def cups_pdf_printer():
    """(printer name, output folder) of a cups-pdf printer of the local print service, or (None, reason)."""
    if not shutil.which("lpstat"):
        return None, "the print service's client (lpstat, Debian package cups-client) is not installed"
    listed = subprocess.run(["lpstat", "-v"], capture_output=True, text=True)
    names = re.findall(r"^device for (\S+): cups-pdf:/", listed.stdout, re.M)
    if listed.returncode != 0 or not names:
        return None, "no print service with a cups-pdf printer is running (scripts/start_cups.sh sets one up)"
    try:
        conf = Path("/etc/cups/cups-pdf.conf").read_text(encoding="utf-8", errors="replace")
    except OSError as e:
        return None, "the cups-pdf configuration cannot be read: %s" % e
    out = re.search(r"^Out\s+(\S+)", conf, re.M)
    folder = out.group(1) if out else "/var/spool/cups-pdf/${USER}"
    folder = folder.replace("${USER}", getpass.getuser()).replace("${HOME}", str(Path.home()))
    return names[0], Path(folder)


def require_printer():
    printer, where = cups_pdf_printer()
    if printer is None:
        if os.environ.get("RS_REQUIRE_PRINTING") == "1":
            pytest.fail(where)
        pytest.skip(where)
    return printer, where


@pytest.fixture
def print_server(site):
    set_config(site / "conf" / "config.xml", "server.http.allowprint", "yes")
    srv = Server(site)
    yield srv
    srv.stop()


def html_result(port, report="invoices.fr3"):
    """Runs the report as HTML; the identifier its result is cached under."""
    r = get(port, "/result?report=" + report)
    assert r.status == 200, r.status_line
    m = SESSION.search(r.body)
    assert m, r.body[:300]
    return m.group(1).decode()


def body_document(port, sid):
    """The result's page document (with the toolbar) that its index page loads."""
    index = get(port, "/%s/index.html" % sid).body
    m = re.search(rb"frRequestServer\('(/%s/[^']+)'\)" % sid.encode(), index)
    assert m, index[-400:]
    return get(port, m.group(1).decode()).body


def print_form(port, **fields):
    body = "&".join("%s=%s" % item for item in fields.items()).encode()
    return get(port, "/result", ["Content-Type: application/x-www-form-urlencoded"], method="POST", body=body)


def pdfs(folder):
    return set(folder.glob("*.pdf")) if folder.is_dir() else set()


def new_pdfs(folder, before):
    return sorted(pdfs(folder) - before)


def printed_files(printer, folder, before):
    """The PDF files the printer wrote besides those before, once it has one and no job left to do."""
    def done():
        pending = subprocess.run(["lpstat", "-o", printer], capture_output=True, text=True).stdout.strip()
        return not pending and new_pdfs(folder, before)
    assert wait_for(done, timeout=60), "the printer wrote no PDF file"
    return new_pdfs(folder, before)


def pdf_text(path):
    return subprocess.run(["pdftotext", "-enc", "UTF-8", str(path), "-"], capture_output=True, text=True,
                          check=True).stdout


def test_printers_command_lists_the_cups_pdf_printer():
    printer, _ = require_printer()
    listed = subprocess.run([str(BINARY), "printers"], capture_output=True, text=True, check=True)
    assert printer in listed.stdout.splitlines()


def test_print_page_lists_the_printer(print_server):
    printer, _ = require_printer()
    print_server.start()
    sid = html_result(print_server.port)
    r = get(print_server.port, "/result?report=invoices.fr3&prn=1&cacheid=" + sid)
    assert r.status == 200 and r.header("Content-type").startswith("text/html")
    assert re.search(rb'<option prn(\d+)value="\1">' + re.escape(printer.encode()) + rb"</option>\r\n", r.body)
    assert b'name="cacheid" value="' + sid.encode() + b'"' in r.body
    assert b'name="report" value="invoices.fr3"' in r.body
    # The result's toolbar leads to that page.
    assert b"prn=1&amp;cacheid=" + sid.encode() in body_document(print_server.port, sid)


@pytest.mark.skipif(not shutil.which("pdftotext"), reason="pdftotext is not installed")
def test_pages_one_and_two_twice_come_out_of_the_printer(print_server):
    printer, folder = require_printer()
    print_server.start()
    sid = html_result(print_server.port)
    before = pdfs(folder)
    # A cache identifier the cache never issued prints nothing; it is queued first, so it would
    # come out before the real job.
    unknown = "sid_f" + "0" * 32
    r = print_form(print_server.port, report="invoices.fr3", prn=2, cacheid=unknown, printer=printer, copies=1)
    assert r.status != 503
    r = print_form(print_server.port, report="invoices.fr3", prn=2, cacheid=sid, printer=printer, pages="1-2",
                   copies=2, collate=1)
    assert r.status == 200, r.status_line  # the result page again
    files = printed_files(printer, folder, before)
    assert len(files) == 1, files
    with pikepdf.open(files[0]) as doc:
        assert len(doc.pages) == 4
    text = pdf_text(files[0])
    # Collated: the two pages, then the two pages again.
    assert re.findall(r"Invoice \d+", text) == ["Invoice 1", "Invoice 2", "Invoice 1", "Invoice 2"]
    assert "Blondel père et fils" in text and "鳳梨酥" in text
    assert "invoices" in files[0].name  # the job's title names the report


@pytest.mark.skipif(not shutil.which("pdftotext"), reason="pdftotext is not installed")
def test_a_result_served_from_the_cache_prints_too(print_server):
    printer, folder = require_printer()
    print_server.start()
    html_result(print_server.port, "customers.fr3")
    sid = html_result(print_server.port, "customers.fr3")  # from the cache, under a new identifier
    before = pdfs(folder)
    r = print_form(print_server.port, report="customers.fr3", prn=2, cacheid=sid, printer=printer, copies=1)
    assert r.status == 200, r.status_line
    files = printed_files(printer, folder, before)
    assert len(files) == 1, files
    assert "Königlich Essen" in pdf_text(files[0])


@pytest.mark.parametrize("query, status", [
    ("report=invoices.fr3&prn=2&copies=0&cacheid={sid}", 400),
    ("report=invoices.fr3&prn=2&copies=1000&cacheid={sid}", 400),
    ("report=invoices.fr3&prn=2&copies=two&cacheid={sid}", 400),
    ("report=invoices.fr3&prn=2&copies=1&pages=3-1&cacheid={sid}", 400),
    ("report=invoices.fr3&prn=2&copies=1&printer=NoSuchPrinter&cacheid={sid}", 400),
    # The cached result is the invoices'; naming another report does not print it.
    ("report=customers.fr3&prn=2&copies=1&cacheid={sid}", 403),
    ("report=customers.fr3&prn=1&cacheid={sid}", 403),
    # A report the reports list does not offer.
    ("report=../conf/users.xml&prn=1&cacheid={sid}", 403),
])
def test_refused_print_requests_queue_nothing(print_server, query, status):
    print_server.start()
    sid = html_result(print_server.port)
    r = get(print_server.port, "/result?" + query.format(sid=sid))
    assert r.status == status, r.status_line


def test_full_queue_answers_503(print_server):
    printer, _ = require_printer()
    set_config(print_server.conf / "config.xml", "server.http.printqueue", "0")
    print_server.start()
    sid = html_result(print_server.port)
    r = print_form(print_server.port, report="invoices.fr3", prn=2, cacheid=sid, printer=printer, copies=1)
    assert r.status == 503
    assert b"print queue is full" in r.body


def test_print_requests_are_ordinary_requests_while_printing_is_off(server):
    server.start()
    sid = html_result(server.port)
    r = get(server.port, "/result?report=invoices.fr3&prn=1&cacheid=" + sid)
    assert b"<option" not in r.body
    assert b"prn=1" not in body_document(server.port, sid)
