"""Plain text results read as plain text: every sample decodes in its code page with one form feed
per page; a small report's layout is compared byte for byte with a golden file; the server's txt
settings (page breaks, code pages, frames, empty lines) each change what they should."""
import re
import subprocess
from pathlib import Path

import pytest

from conftest import BINARY, ROOT, Server, set_config
from test_reports import run_report

REPORTS = ROOT / "site" / "reports"
GOLDEN = Path(__file__).resolve().parent / "golden"
SAMPLES = {
    "customers.fr3": ["Customers", "台北美食貿易有限公司", "Page 1"],
    "sales_by_category.fr3": ["Subtotal: ", "Grand total: "],
    "invoices.fr3": ["Invoice 1", "Invoice 30"],
    "orders_by_date.fr3": ["Beverages orders"],
    "all_order_lines.fr3": ["Page 1 of ", "4346 lines, total "],
    "customer_revenue.fr3": ["1."],
    "sales_crosstab.fr3": ["Seafood", "2024-10", "2,578,618.94"],
    "customer_orders.fr3": ["Alfreds Futterkiste", "28 orders, 75,822.25"],
}

# A report without a database whose layout fits in a few lines: title, a framed table, a
# right-aligned total and a page footer.
SMALL_REPORT = """<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ReportOptions.Name="Small">
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="Title" Top="0" Height="140">
      <TfrxMemoView Name="Heading" Width="300" Height="30" Text="Quarterly figures" Font.Size="14"/>
      <TfrxMemoView Name="H1" Top="40" Width="150" Height="20" Text="Region" Frame.Typ="ftBottom"/>
      <TfrxMemoView Name="H2" Left="150" Top="40" Width="100" Height="20" HAlign="haRight" Text="Sales" Frame.Typ="ftBottom"/>
      <TfrxMemoView Name="R1" Top="60" Width="150" Height="20" Text="North"/>
      <TfrxMemoView Name="S1" Left="150" Top="60" Width="100" Height="20" HAlign="haRight" Text="1,250.00"/>
      <TfrxMemoView Name="R2" Top="80" Width="150" Height="20" Text="Südwest 台北"/>
      <TfrxMemoView Name="S2" Left="150" Top="80" Width="100" Height="20" HAlign="haRight" Text="980.50"/>
      <TfrxMemoView Name="T" Left="150" Top="100" Width="100" Height="20" HAlign="haCenter" Text="2,230.50"/>
      <TfrxMemoView Name="Foot" Top="120" Width="250" Height="20" HAlign="haCenter" Text="(end)"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
"""


def render_txt(template, out):
    run = subprocess.run([str(BINARY), "render", str(template), "-o", str(out), "--format", "txt"],
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    pages = int(re.search(r": (\d+) pages? written", run.stdout).group(1))
    return out.read_bytes(), pages


@pytest.mark.parametrize("report", sorted(SAMPLES))
def test_samples_decode_with_one_form_feed_per_page(tmp_path, report):
    data, pages = render_txt(REPORTS / report, tmp_path / "out.txt")
    text = data.decode("utf-8")  # strict: a broken sequence fails here
    assert text.count("\f") == pages
    assert data.endswith(b"\r\n\f")
    for expected in SAMPLES[report]:
        assert expected in text, expected
    for line in text.replace("\f", "").split("\r\n"):
        assert line == line.rstrip(), repr(line)  # no trailing blanks
        assert "\n" not in line and "\r" not in line


def test_small_report_layout_is_the_golden_file(tmp_path):
    (tmp_path / "small.fr3").write_text(SMALL_REPORT, encoding="utf-8")
    data, pages = render_txt(tmp_path / "small.fr3", tmp_path / "small.txt")
    assert pages == 1
    # The columns line up in display width: "台北" takes two columns per character.
    assert data == (GOLDEN / "small_report.txt").read_bytes(), data.decode("utf-8")


# ---- through the server ----

def txt_answer(server, report="customers.fr3"):
    r, file = run_report(server.port, "report=%s&format=txt" % report)
    assert re.search(r"export_redirect=/sid_f[0-9A-F]{32}/%s_\d{12}\.txt&" % report.replace(".fr3", ""),
                     r.header("Location"))
    assert file.status == 200
    return file


def test_server_answers_utf8_text_with_page_breaks(server):
    server.start()
    file = txt_answer(server, "sales_by_category.fr3")
    assert file.header("Content-type").startswith("text/plain")
    text = file.body.decode("utf-8")
    assert text.count("\f") >= 2 and text.endswith("\f")
    assert "Grand total: " in text


def configured(site, settings):
    srv = Server(site)
    for key, value in settings.items():
        set_config(srv.conf / "config.xml", key, value)
    return srv.start()


@pytest.mark.parametrize("settings,check", [
    ({"server.exports.txt.pagebreaks": "no"}, lambda b: b"\f" not in b and "Customers" in b.decode("utf-8")),
    # The OEM code page: CP437 bytes, Chinese as "?".
    ({"server.exports.txt.oemcodepage": "yes"},
     lambda b: "??????????" in b.decode("cp437") and "Customers" in b.decode("cp437")),
    ({"server.locale.ansicodepage": "1252"}, lambda b: "??????????" in b.decode("cp1252")),
    ({"server.locale.ansicodepage": "950"}, lambda b: "台北美食貿易有限公司" in b.decode("cp950")),
    ({"server.exports.txt.frames": "yes"}, lambda b: "-----" in b.decode("utf-8")),
])
def test_server_settings(site, settings, check):
    srv = configured(site, settings)
    try:
        assert check(txt_answer(srv).body)
    finally:
        srv.stop()


def test_empty_lines_keep_the_blank_rows(site):
    plain = configured(site, {})
    try:
        without = txt_answer(plain).body
    finally:
        plain.stop()
    srv = configured(site, {"server.exports.txt.emptylines": "yes"})
    try:
        with_blank = txt_answer(srv).body
    finally:
        srv.stop()
    assert with_blank.count(b"\r\n\r\n") > without.count(b"\r\n\r\n")
    assert with_blank.replace(b"\r\n", b"").replace(b" ", b"") == without.replace(b"\r\n", b"").replace(b" ", b"")
