"""format=pdf against the real server: the redirect to the PDF file in the session folder, the file
with its content type and Content-Disposition, the report cache, and the PDF settings of the
configuration (outline, page range)."""
import io
import re
import shutil

import pytest

from conftest import Server, set_config
from http_client import get
from test_reports import SID, cache_hits, run_report

pikepdf = pytest.importorskip("pikepdf")


def pdf_of(body):
    return pikepdf.open(io.BytesIO(body))


def test_pdf_result_end_to_end(server):
    server.start()
    r, file = run_report(server.port, "report=customers.fr3&format=pdf")
    m = re.fullmatch(r"result\?report=customers\.fr3&export_redirect=/(%s)/customers_(\d{12})\.pdf&cacheid=\1" % SID,
                     r.header("Location"))
    assert m, r.header("Location")
    assert file.status == 200
    assert file.header("Content-type") == "application/pdf"
    assert file.header("Content-Disposition") == 'inline; filename="customers_%s.pdf"' % m.group(2)
    assert file.body.startswith(b"%PDF-1.7") and file.body.rstrip().endswith(b"%%EOF")
    with pdf_of(file.body) as doc:
        assert len(doc.pages) == 1
        assert str(doc.docinfo["/Title"]) == "Customer list"
    # The same report again comes from the cache, as a PDF again.
    hits = cache_hits(server.port)
    _, again = run_report(server.port, "report=customers.fr3&format=PDF")
    assert again.body.startswith(b"%PDF") and cache_hits(server.port) == hits + 1


@pytest.mark.parametrize("setting, expected", [("yes", 30), ("no", 0)])
def test_outline_follows_the_setting_and_the_report(site, setting, expected):
    # The invoices report asks for its outline to be shown.
    report = site / "reports" / "invoices.fr3"
    report.write_text(report.read_text(encoding="utf-8").replace(
        'ReportOptions.Name="Invoices"', 'ReportOptions.Name="Invoices" PreviewOptions.OutlineVisible="True"'),
        encoding="utf-8")
    srv = Server(site)
    set_config(srv.conf / "config.xml", "server.exports.pdf.outline", setting)
    srv.start()
    try:
        _, file = run_report(srv.port, "report=invoices.fr3&format=pdf")
        with pdf_of(file.body) as doc, doc.open_outline() as outline:
            titles = [item.title for item in outline.root]
        assert len(titles) == expected
        if expected:
            assert titles[0] == "Invoice 1"
    finally:
        srv.stop()


def test_page_range_limits_the_pages(server):
    server.start()
    _, file = run_report(server.port, "report=invoices.fr3&format=pdf&pagerange=2-3")
    with pdf_of(file.body) as doc:
        assert len(doc.pages) == 2
    text = file.body
    assert b"%PDF" in text[:8]


@pytest.mark.skipif(not shutil.which("pdftotext"), reason="pdftotext is not installed")
def test_chinese_names_come_back_from_the_served_file(server, tmp_path):
    import subprocess
    server.start()
    _, file = run_report(server.port, "report=customers.fr3&format=pdf")
    (tmp_path / "c.pdf").write_bytes(file.body)
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", str(tmp_path / "c.pdf"), "-"], capture_output=True,
                          text=True).stdout
    assert "台北美食貿易有限公司" in text and "Königlich Essen" in text
