"""Vector objects in the layered HTML5 pages as inline SVG: every SVG element parses as XML on its
own, its coordinates and path data are plain numbers, and its classes are in the page's style
sheet. Checked on the invoices sample (a barcode per invoice) and on a page of turned text."""
import re
import subprocess
import xml.etree.ElementTree as ET

import pytest

from conftest import BINARY, ROOT

SVG_NS = "{http://www.w3.org/2000/svg}"
NUMBER = re.compile(r"-?\d+(\.\d+)?")
NUMBERS = re.compile(r"-?\d+(\.\d+)?( -?\d+(\.\d+)?)*")
PATH = re.compile(r"([MLCZ]|-?\d+(\.\d+)?|[ ,])*")

TURNED = """<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ReportOptions.Name="Turned">
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="Title" Top="0" Height="200">
      <TfrxMemoView Name="Up" Width="40" Height="160" Rotation="90" Text="Up &amp; away &lt;now&gt;"/>
      <TfrxMemoView Name="Down" Left="60" Width="40" Height="160" Rotation="270" Text="Down  two  blanks"/>
      <TfrxMemoView Name="NoGap" Left="120" Width="200" Height="20" GapX="0" GapY="0" Text="No gap 台北"/>
      <TfrxBarCodeView Name="Qr" Left="340" Width="100" Height="100" BarType="bcQR" Text="https://example.com/?a=1&amp;b=2"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
"""


def render_html5(template, out):
    run = subprocess.run([str(BINARY), "render", str(template), "-o", str(out), "--format", "html5"],
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    return out.read_text(encoding="utf-8")


def inline_svgs(html):
    return re.findall(r"<svg xmlns=.*?</svg>", html, re.S)


def check_svg(svg, style_sheet):
    root = ET.fromstring(svg)  # each inline SVG is well-formed XML on its own
    assert root.tag == SVG_NS + "svg"
    for element in root.iter():
        for name, value in element.attrib.items():
            if name in ("x", "y", "width", "height", "cx", "cy", "rx", "ry") and element.tag != SVG_NS + "svg":
                assert NUMBERS.fullmatch(value), (element.tag, name, value)
            if name in ("d", "points"):
                assert PATH.fullmatch(value), (element.tag, name, value[:80])
            if name == "class":
                assert "." + value + "{" in style_sheet, value
    for name in ("width", "height"):
        assert NUMBER.fullmatch(root.get(name)), root.get(name)
    return root


def test_invoice_barcodes_are_svg(tmp_path):
    html = render_html5(ROOT / "site" / "reports" / "invoices.fr3", tmp_path / "invoices.html")
    style_sheet = html[html.rfind("<style>"):]
    svgs = inline_svgs(html)
    assert len(svgs) >= 30  # one barcode per invoice
    for number, svg in enumerate(svgs[:40], start=1):
        root = check_svg(svg, style_sheet)
        assert root.get("shape-rendering") == "crispEdges"
        texts = ["".join(t.itertext()) for t in root.iter(SVG_NS + "text")]
        assert "INV%06d" % number in texts, texts
    assert "<img" not in html  # the invoices have no pictures left


def test_turned_text_and_qr_code(tmp_path):
    (tmp_path / "turned.fr3").write_text(TURNED, encoding="utf-8")
    html = render_html5(tmp_path / "turned.fr3", tmp_path / "turned.html")
    style_sheet = html[html.rfind("<style>"):]
    svgs = inline_svgs(html)
    assert len(svgs) == 4
    roots = [check_svg(svg, style_sheet) for svg in svgs]
    texts = [["".join(t.itertext()) for t in r.iter(SVG_NS + "text")] for r in roots]
    assert texts[0] == ["Up & away <now>"]
    assert texts[1] == ["Down  two  blanks"]
    assert texts[2] == ["No gap ", "台北"]  # one text element per font: the ideographs come from a fallback
    for turned in roots[:2]:
        transform = next(turned.iter(SVG_NS + "text")).get("transform")
        assert transform and transform.startswith("matrix("), transform
    assert roots[3].get("shape-rendering") == "crispEdges" and list(roots[3].iter(SVG_NS + "path"))
