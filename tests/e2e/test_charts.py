"""Charts and barcodes as a user gets them from `reportserver render`: the chart sample's bars and
slices in the page pictures, as vector drawing in HTML5, and every barcode kind of the template
format read back from the rendered page by zbarimg and dmtxread."""
import html
import shutil
import subprocess

import pytest

from conftest import BINARY, ROOT

REPORTS = ROOT / "site" / "reports"
# The default palette's first colours, in order: bars of one series, the first pie slices.
PALETTE = [(78, 121, 167), (242, 142, 43), (225, 87, 89), (118, 183, 178), (89, 161, 79), (237, 201, 72)]


def render(template, out, fmt):
    result = subprocess.run([str(BINARY), "render", str(template), "-o", str(out), "--format", fmt],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    return result


def pixels(picture):
    """(width, height, rows of (r, g, b)) of any picture ImageMagick reads."""
    data = subprocess.run(["convert", str(picture), "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    size = subprocess.run(["identify", "-format", "%w %h", str(picture)], capture_output=True, text=True, check=True)
    width, height = map(int, size.stdout.split())
    rows = [[tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]
    return width, height, rows


def share(rows, top, bottom, colour):
    region = [p for row in rows[top:bottom] for p in row]
    return sum(1 for p in region if p == colour) / len(region)


@pytest.mark.parametrize("fmt", ["png", "bmp"])
def test_chart_sample_draws_bars_and_slices(tmp_path, fmt):
    render(REPORTS / "sales_charts.fr3", tmp_path / ("charts." + fmt), fmt)
    width, height, rows = pixels(tmp_path / ("charts.1." + fmt))
    # Upper half: twelve monthly bars in the first palette colour fill a good part of the chart.
    assert share(rows, height * 8 // 100, height * 45 // 100, PALETTE[0]) > 0.15
    # Lower half: a slice (and a legend swatch) for each of the eight categories.
    lower = (height * 47 // 100, height * 87 // 100)
    for colour in PALETTE:
        assert share(rows, *lower, colour) > 0.002, colour


def test_chart_sample_is_vector_drawing_in_html5(tmp_path):
    render(REPORTS / "sales_charts.fr3", tmp_path / "charts.html", "html5")
    page = (tmp_path / "charts.html").read_text(encoding="utf-8")
    assert page.count("<svg") >= 2
    for text in ["Monthly revenue", "Revenue by category", "Meat/Poultry", "2024-04", "140,862"]:
        assert text in page
    assert "#4e79a7" in page.lower()


def test_a_chart_over_too_many_rows_is_an_error_naming_it(tmp_path):
    template = tmp_path / "big.fr3"
    template.write_text("""<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ReportOptions.ConnectionName="demo">
  <TfrxQuery Name="Lines" SQL="SELECT l.id, l.quantity FROM order_lines l CROSS JOIN (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3) t"/>
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="Title" Height="300">
      <TfrxChartView Name="LineChart" Width="700" Height="300">
        <TfrxChartSeries Name="S" DataSet="Lines" XSource="Lines.id" YSource="Lines.quantity"/>
      </TfrxChartView>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>""", encoding="utf-8")
    result = subprocess.run([str(BINARY), "render", str(template), "-o", str(tmp_path / "big.png"), "--format", "png"],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 1
    assert "LineChart" in result.stderr and "more than 10000 rows" in result.stderr
    assert not (tmp_path / "big.1.png").exists()


# Every kind zbar reads: (BarType, text in the template, what the scanner reads).
LINEAR = [
    ("bcCode128", "INV000042", "INV000042"),
    ("bcEAN13", "400638133393", "4006381333931"),
    ("bcEAN8", "9638507", "96385074"),
    ("bcUPCA", "01234567890", "0012345678905"),
    ("bcUPCE", "0123456", "0012345000065"),
    ("bcITF14", "1234567890123", "12345678901231"),
    ("bcInterleaved2of5", "12345678", "12345678"),
    ("bcCode39", "ABC-123", "ABC-123"),
    ("bcCode93", "CODE 93", "CODE 93"),
    ("bcCodabar", "A12345B", "A12345B"),
    ("bcGS1_128", "[01]09501101530003[17]261231", "010950110153000317261231"),
    ("bcQR", "https://example.com/r?id=42", "https://example.com/r?id=42"),
]


def barcode_template(path, kinds, width, height):
    views = "\n".join(
        '<TfrxBarCodeView Name="B%d" Left="40" Top="%d" Width="%d" Height="%d" BarType="%s" Text="%s"/>'
        % (i, 20 + i * (height + 30), width, height, kind, text) for i, (kind, text, _) in enumerate(kinds))
    path.write_text("""<?xml version="1.0" encoding="utf-8"?>
<TfrxReport><TfrxReportPage Name="Page1"><TfrxReportTitle Name="T" Height="1000">%s</TfrxReportTitle>
</TfrxReportPage></TfrxReport>""" % views, encoding="utf-8")


@pytest.mark.skipif(shutil.which("zbarimg") is None, reason="zbarimg is not installed (Debian zbar-tools)")
def test_every_barcode_kind_reads_back_from_the_page(tmp_path):
    for half, kinds in enumerate([LINEAR[:6], LINEAR[6:]]):
        template = tmp_path / ("codes%d.fr3" % half)
        barcode_template(template, kinds, 640 if half == 0 else 400, 100)
        render(template, tmp_path / ("codes%d.png" % half), "png")
        result = subprocess.run(["zbarimg", "-q", "--raw", str(tmp_path / ("codes%d.1.png" % half))],
                                capture_output=True, text=True)
        assert sorted(result.stdout.split("\n")[:-1]) == sorted(read for _, _, read in kinds)


@pytest.mark.skipif(shutil.which("dmtxread") is None, reason="dmtxread is not installed (Debian dmtx-utils)")
def test_datamatrix_reads_back_from_the_page(tmp_path):
    template = tmp_path / "dm.fr3"
    barcode_template(template, [("bcDataMatrix", "INV-000042/2026", None)], 200, 200)
    render(template, tmp_path / "dm.png", "png")
    result = subprocess.run(["dmtxread", str(tmp_path / "dm.1.png")], capture_output=True, text=True, timeout=60)
    assert result.stdout == "INV-000042/2026"


def test_text_a_symbology_cannot_carry_shows_its_message(tmp_path):
    template = tmp_path / "bad.fr3"
    barcode_template(template, [("bcEAN13", "4006381333932", None), ("bcAztec", "Aztec", None)], 400, 100)
    render(template, tmp_path / "bad.png", "png")
    render(template, tmp_path / "bad.html", "html5")
    # The message in red where the EAN-13 would be; the Aztec symbol below it in black.
    width, height, rows = pixels(tmp_path / "bad.1.png")
    scale = height / 1123  # the page picture's pixels per report unit (A4 is 1123 units high)
    ean = rows[int(20 * scale):int(120 * scale)]
    assert sum(1 for row in ean for p in row if p[0] > 150 and p[1] < 80 and p[2] < 80) > 20
    aztec = rows[int(150 * scale):int(250 * scale)]
    assert sum(1 for row in aztec for p in row if p == (0, 0, 0)) > 100
    page = html.unescape((tmp_path / "bad.html").read_text("utf-8"))
    assert "EAN-13: invalid check digit '2', expecting '1'" in page


def test_start_page_lists_the_chart_sample_and_the_server_runs_it(site, server):
    from http_client import get
    server.start()
    assert b'<a href="result?report=sales%5Fcharts.fr3" target=_blank>Sales charts</a>' in get(server.port, "/").body
    from test_reports import run_report
    _, file = run_report(server.port, "report=sales_charts.fr3&format=jpg")
    assert file.status == 200 and file.body.startswith(b"\xff\xd8\xff")
