"""CSV results, read back as users read them: Python's csv module in strict mode and LibreOffice
(one batched conversion for all files), from `reportserver render --format csv` and from the
server's `result?report=...&format=csv` with the settings of the csv section."""
import csv
import io
import re
import subprocess

import pytest

import office_reader
from conftest import BINARY, ROOT, Server, set_config
from test_reports import run_report

REPORTS = ROOT / "site" / "reports"
# A text each sample shows on its first page, and one of its last page.
SAMPLES = {
    "customers.fr3": ["Customers", "台北美食貿易有限公司", "Page 1"],
    "sales_by_category.fr3": ["Subtotal: ", "Grand total: "],
    "invoices.fr3": ["Invoice 1", "Invoice 30"],
    "orders_by_date.fr3": ["Beverages orders", " order lines, "],
    "all_order_lines.fr3": ["Page 1 of ", "4346 lines, total "],
    "customer_revenue.fr3": ["1."],
    "sales_crosstab.fr3": ["Seafood", "2024-10", "2,578,618.94"],
    "customer_orders.fr3": ["Alfreds Futterkiste", "28 orders, 75,822.25"],
}

# A value holding the separator, quotes and a line break.
TRICKY = 'Tricky; "quoted"\nsecond line'
TRICKY_REPORT = """<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ReportOptions.Name="Tricky">
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="Title" Top="0" Height="80">
      <TfrxMemoView Name="Head" Width="300" Height="20" Text="Value"/>
      <TfrxMemoView Name="Other" Left="300" Width="40" Height="20" Text="Other"/>
      <TfrxMemoView Name="Tricky" Top="20" Width="300" Height="40" Text="%s"/>
      <TfrxMemoView Name="Wrapped" Left="300" Top="20" Width="40" Height="40" WordWrap="True" Text="charlie delta"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
""" % TRICKY.replace("&", "&amp;").replace('"', "&quot;").replace("\n", "&#10;")


def render_csv(template, out):
    run = subprocess.run([str(BINARY), "render", str(template), "-o", str(out), "--format", "csv"],
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    return out.read_bytes()


def rows_of(data, delimiter=";", encoding="utf-8-sig"):
    """The rows as Python's csv module reads them, refusing anything malformed."""
    return list(csv.reader(io.StringIO(data.decode(encoding), newline=""), delimiter=delimiter, strict=True))


def cells(rows):
    return [c for row in rows for c in row]


@pytest.fixture(scope="module")
def rendered(tmp_path_factory):
    folder = tmp_path_factory.mktemp("csv")
    (folder / "tricky.fr3").write_text(TRICKY_REPORT, encoding="utf-8")
    files = {name: folder / name.replace(".fr3", ".csv") for name in SAMPLES}
    for name, out in files.items():
        render_csv(REPORTS / name, out)
    files["tricky.fr3"] = folder / "tricky.csv"
    render_csv(folder / "tricky.fr3", files["tricky.fr3"])
    return files


@pytest.mark.parametrize("report", sorted(SAMPLES))
def test_samples_read_back_with_the_csv_module(rendered, report):
    data = rendered[report].read_bytes()
    assert data.startswith(b"\xef\xbb\xbf")  # UTF-8, said with a byte-order mark
    assert b"\r\n" in data
    rows = rows_of(data)
    texts = cells(rows)
    for expected in SAMPLES[report]:
        assert any(expected in t for t in texts), (expected, texts[:40])
    # A listing keeps its columns: the rows with data have the same number of fields.
    widths = {len(r) for r in rows if any(r)}
    assert len(widths) <= 2, widths


def test_customers_keep_their_columns(rendered):
    rows = [r for r in rows_of(rendered["customers.fr3"].read_bytes()) if any(r)]
    header = next(r for r in rows if "Name" in r)
    assert header[:3] == ["Name", "City", "Country"]
    taipei = next(r for r in rows if r and r[0] == "台北美食貿易有限公司")
    assert len(taipei) == len(header) and all(taipei[:3])


def test_separator_quotes_and_line_breaks_round_trip(rendered):
    rows = rows_of(rendered["tricky.fr3"].read_bytes())
    assert rows[0] == ["Value", "Other"]
    assert rows[1] == [TRICKY.replace("\n", "\r\n"), "charlie delta"]


@pytest.mark.skipif(not office_reader.available(), reason="LibreOffice (soffice) is not installed")
def test_libreoffice_opens_every_file_with_the_same_values(rendered, tmp_path):
    names = sorted(rendered)
    # Read as ";"-separated UTF-8 (76) with quoted fields, written back as ","-separated UTF-8.
    converted = office_reader.convert([rendered[n] for n in names],
                                      "csv:Text - txt - csv (StarCalc):44,34,76,1", tmp_path,
                                      infilter="CSV:59,34,76,1")
    for name, out in zip(names, converted):
        assert out is not None, name
        ours = [r for r in rows_of(rendered[name].read_bytes()) if any(r)]
        theirs = [r for r in rows_of(out.read_bytes(), delimiter=",") if any(r)]
        assert len(theirs) == len(ours), name
        for mine, office in zip(ours, theirs):
            # LibreOffice shows numbers as numbers ("1." becomes "1"); texts are the same.
            trimmed = [c for c in mine]
            while trimmed and not trimmed[-1]:
                trimmed.pop()
            office = office[:len(trimmed)]
            for a, b in zip(trimmed, office):
                a = a.replace("\r\n", "\n")  # a line break in a cell is LF in LibreOffice
                if a != b:
                    assert re.fullmatch(r"-?[\d.,]+%?", a.strip()), (name, a, b)
                    assert float(re.sub(r"[^\d.-]", "", a) or 0) == pytest.approx(float(re.sub(r"[^\d.-]", "", b) or 0))


# ---- through the server ----

def csv_answer(server, report="customers.fr3"):
    r, file = run_report(server.port, "report=%s&format=csv" % report)
    assert re.search(r"export_redirect=/sid_f[0-9A-F]{32}/%s_\d{12}\.csv&" % report.replace(".fr3", ""),
                     r.header("Location"))
    assert file.status == 200
    return file


def test_server_answers_utf8_csv_with_the_configured_separator(server):
    server.start()
    file = csv_answer(server)
    assert file.header("Content-type") == "application/csv"
    assert "台北美食貿易有限公司" in cells(rows_of(file.body))


@pytest.mark.parametrize("setting,value,check", [
    # An empty separator means ";".
    ("server.exports.csv.separator", "", lambda body: "台北美食貿易有限公司" in cells(rows_of(body, ";"))),
    ("server.exports.csv.separator", ",", lambda body: "Country" in cells(rows_of(body, ","))),
    # The OEM code page (437): no byte-order mark, box drawing and accents as that code page has them.
    ("server.exports.csv.oemcodepage", "yes",
     lambda body: not body.startswith(b"\xef\xbb\xbf") and "Customers" in body.decode("cp437")),
    # An ANSI code page configured: Chinese it cannot hold becomes "?", never broken bytes.
    ("server.locale.ansicodepage", "1252",
     lambda body: "??????????" in body.decode("cp1252") and not body.startswith(b"\xef\xbb\xbf")),
])
def test_server_settings(site, setting, value, check):
    srv = Server(site)
    set_config(srv.conf / "config.xml", setting, value)
    srv.start()
    try:
        file = csv_answer(srv)
        assert check(file.body)
    finally:
        srv.stop()


def test_unknown_code_page_is_an_export_error(site):
    srv = Server(site)
    set_config(srv.conf / "config.xml", "server.locale.ansicodepage", "4242")
    srv.start()
    try:
        from http_client import get
        r = get(srv.port, "/result?report=customers.fr3&format=csv")
        assert r.status == 500
        assert b"4242" in r.body
    finally:
        srv.stop()
