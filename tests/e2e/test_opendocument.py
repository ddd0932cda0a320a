"""OpenDocument spreadsheets and text documents (`render --format ods|odt` and `format=ods|odt`
requests): every sample report becomes a package that ZIP readers, python3-odf and xmllint accept,
whose parts follow the OpenDocument tables of python3-odf, and that LibreOffice opens showing the
report's texts, numbers as numbers and its pages."""
import re
import subprocess
import zipfile
import xml.etree.ElementTree as ET
from pathlib import Path

import pytest

import office_reader
from conftest import ROOT, Server, set_config
from http_client import get, wait_for
from odf_grammar import problems
from sample_texts import csv_text, missing, report_lines
from test_render import REPORTS, render, run
from test_reports import run_report

SAMPLES = sorted(p.stem for p in REPORTS.glob("*.fr3"))
KINDS = ["ods", "odt"]
MIME = {"ods": "application/vnd.oasis.opendocument.spreadsheet", "odt": "application/vnd.oasis.opendocument.text"}
NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "manifest": "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0",
}
OFFICE = "{%s}" % NS["office"]
TABLE = "{%s}" % NS["table"]

# Texts a report can hold that markup and XML must survive: "<", "&", quotes and control
# characters (from the data, where a template cannot hold them).
MARKUP_TEMPLATE = """<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ReportOptions.Name="R&amp;D &lt;report&gt;" ReportOptions.ConnectionName="demo">
  <TfrxQuery Name="Q" SQL="SELECT 'a &lt; b &amp; c' || char(11) || 'd' || char(1) || ' end' AS t, 1234.5 AS n"/>
  <TfrxReportPage Name="R&amp;D page">
    <TfrxReportTitle Name="Title" Top="0" Height="40">
      <TfrxMemoView Name="TitleText" Width="718" Height="30" Text="R&amp;D &lt;title&gt; &quot;quoted&quot;"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Top="50" Height="20" DataSet="Q">
      <TfrxMemoView Name="T" Width="300" Height="20" Text="[Q.&quot;t&quot;]"/>
      <TfrxMemoView Name="N" Left="300" Width="200" Height="20" DisplayFormat.Kind="fkNumeric"
                    DisplayFormat.FormatStr="#,##0.00" Text="[Q.&quot;n&quot;]"/>
      <TfrxMemoView Name="Dash" Left="500" Width="100" Height="20" DisplayFormat.Kind="fkNumeric"
                    DisplayFormat.FormatStr="#,##0.00" Text="-"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
"""


def write_markup_template(folder):
    folder.mkdir(parents=True, exist_ok=True)
    path = folder / "R&D.fr3"
    path.write_text(MARKUP_TEMPLATE, encoding="utf-8")
    return path


@pytest.fixture(scope="module")
def written(tmp_path_factory):
    """Every sample (and the markup report) as ODS and ODT, the report's texts and page counts,
    and what LibreOffice makes of the files: spreadsheets as CSV, texts as plain text, both as
    PDF, each target in one soffice run."""
    work = tmp_path_factory.mktemp("odf")
    templates = [REPORTS / (s + ".fr3") for s in SAMPLES] + [write_markup_template(work / "reports")]
    files, expected = {}, {}
    for template in templates:
        stem = template.stem
        expected[stem] = report_lines(template, work)
        for kind in KINDS:
            out = work / ("%s-%s.%s" % (stem.replace("&", "_"), kind, kind))
            render(template, out, "--format", kind)
            files[(stem, kind)] = out
    converted = {}
    if office_reader.available():
        ods = [files[(s, "ods")] for s in expected]
        odt = [files[(s, "odt")] for s in expected]
        csvs = office_reader.convert(ods, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1",
                                     work / "csv")
        txts = office_reader.convert(odt, "txt:Text (encoded):UTF8", work / "txt")
        pdfs = office_reader.convert(ods + odt, "pdf", work / "pdf")
        for i, stem in enumerate(expected):
            converted[(stem, "csv")] = csvs[i]
            converted[(stem, "txt")] = txts[i]
            converted[(stem, "ods-pdf")] = pdfs[i]
            converted[(stem, "odt-pdf")] = pdfs[len(ods) + i]
    return {"files": files, "expected": expected, "converted": converted, "work": work}


def cell_text(element):
    """The text of a cell (or any element) as a reader shows it: spaces, tabs and line breaks
    spelled out by their elements, paragraphs on lines of their own."""
    text_ns = "{%s}" % NS["text"]
    parts = []

    def walk(e):
        if e.tag == text_ns + "s":
            parts.append(" " * int(e.get(text_ns + "c", "1")))
        elif e.tag == text_ns + "tab":
            parts.append("\t")
        elif e.tag == text_ns + "line-break":
            parts.append("\n")
        else:
            if e.text:
                parts.append(e.text)
            for child in e:
                walk(child)
                if child.tag == text_ns + "p":
                    parts.append("\n")
        if e.tail:
            parts.append(e.tail)

    walk(element)
    return "".join(parts).strip("\n") if parts else ""


def cell_texts(root):
    return [cell_text(c) for c in root.iter(TABLE + "table-cell")]


def content(path):
    with zipfile.ZipFile(path) as z:
        return ET.fromstring(z.read("content.xml"))


def need_libreoffice():
    if not office_reader.available():
        pytest.skip("LibreOffice (soffice) is not installed")


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("sample", SAMPLES + ["R&D"])
def test_every_sample_is_a_package_readers_accept(written, sample, kind):
    from odf import opendocument

    path = written["files"][(sample, kind)]
    with zipfile.ZipFile(path) as z:
        assert z.testzip() is None
        infos = z.infolist()
        assert infos[0].filename == "mimetype" and infos[0].compress_type == zipfile.ZIP_STORED
        assert z.read("mimetype").decode() == MIME[kind]
        names = z.namelist()
        manifest = ET.fromstring(z.read("META-INF/manifest.xml"))
        listed = [e.get("{%s}full-path" % NS["manifest"]) for e in manifest]
        assert listed == ["/"] + [n for n in names if n not in ("mimetype", "META-INF/manifest.xml")]
        assert "Thumbnails/thumbnail.png" in listed
        parts = {n: z.read(n) for n in names if n.endswith(".xml")}
    for name, data in parts.items():
        lint = subprocess.run(["xmllint", "--noout", "-"], input=data, capture_output=True)
        assert lint.returncode == 0, (name, lint.stderr.decode())
        if name != "META-INF/manifest.xml":  # python3-odf's tables predate the manifest's version
            assert problems(name, data) == [], name
    opendocument.load(str(path))


@pytest.mark.parametrize("sample", SAMPLES + ["R&D"])
def test_libreoffice_shows_the_reports_texts(written, sample):
    need_libreoffice()
    lines, _pages = written["expected"][sample]
    csv_file = written["converted"][(sample, "csv")]
    txt_file = written["converted"][(sample, "txt")]
    assert csv_file and txt_file, "LibreOffice did not open " + sample
    assert missing(lines, csv_text(csv_file)) == []
    assert missing(lines, txt_file.read_text(encoding="utf-8-sig")) == []


@pytest.mark.parametrize("sample", SAMPLES)
def test_libreoffice_prints_the_reports_pages(written, sample):
    need_libreoffice()
    _lines, pages = written["expected"][sample]
    for kind in KINDS:
        pdf = written["converted"][(sample, kind + "-pdf")]
        assert pdf, "LibreOffice did not print %s.%s" % (sample, kind)
        info = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True).stdout
        assert int(re.search(r"Pages:\s+(\d+)", info).group(1)) == pages, (sample, kind)


def test_numbers_are_numbers_with_the_value_shown(written):
    root = content(written["files"][("sales_by_category", "ods")])
    floats = [c for c in root.iter(TABLE + "table-cell") if c.get(OFFICE + "value-type") == "float"]
    assert len(floats) >= 20
    for cell in floats:
        shown = cell_text(cell)
        assert float(cell.get(OFFICE + "value")) == pytest.approx(float(shown.replace(",", "")))
    # A numeric display format over a text that is no number stays text.
    markup = content(written["files"][("R&D", "ods")])
    cells = {cell_text(c): c.get(OFFICE + "value-type") for c in markup.iter(TABLE + "table-cell")}
    assert cells["1,234.50"] == "float"
    assert cells["-"] == "string"


def test_markup_and_control_characters_survive(written):
    for kind in KINDS:
        texts = cell_texts(content(written["files"][("R&D", kind)]))
        assert 'R&D <title> "quoted"' in texts
        assert "a < b & cd end" in texts  # the control characters are left out
    with zipfile.ZipFile(written["files"][("R&D", "ods")]) as z:
        assert not re.search(rb"[\x00-\x08\x0b\x0c\x0e-\x1f]|&#(1|11);", z.read("content.xml"))


def test_spreadsheet_is_one_sheet_with_merged_cells_as_the_report(written):
    root = content(written["files"][("customers", "ods")])
    tables = list(root.iter(TABLE + "table"))
    assert len(tables) == 1
    title = next(c for c in root.iter(TABLE + "table-cell") if cell_text(c) == "Customers")
    assert int(title.get(TABLE + "number-columns-spanned")) >= 2
    assert any(True for _ in root.iter(TABLE + "covered-table-cell"))


def test_same_report_same_bytes_with_a_fixed_time(tmp_path):
    import os

    env = dict(os.environ, SOURCE_DATE_EPOCH="1700000000")
    outputs = []
    for i in range(2):
        out = tmp_path / ("same%d.ods" % i)
        result = subprocess.run([str(ROOT / "build" / "bin" / "reportserver"), "render", str(REPORTS / "invoices.fr3"),
                                 "-o", str(out), "--format", "ods"], env=env, capture_output=True, text=True)
        assert result.returncode == 0, result.stderr
        outputs.append(out.read_bytes())
    assert outputs[0] == outputs[1]
    with zipfile.ZipFile(tmp_path / "same0.ods") as z:
        assert b"2023-11-14T22:13:20" in z.read("meta.xml")


# ---- the server ----


@pytest.mark.parametrize("kind", KINDS)
def test_server_answers_with_the_package(server, kind):
    server.start()
    r, file = run_report(server.port, "report=sales_by_category.fr3&format=%s" % kind)
    assert re.search(r"export_redirect=/sid_f[0-9A-F]{32}/sales_by_category_\d{12}\.%s&" % kind, r.header("Location"))
    assert file.status == 200
    assert file.header("Content-type") == MIME[kind]
    assert file.body[30:38] == b"mimetype"
    path = Path(server.site) / ("answer." + kind)
    path.write_bytes(file.body)
    with zipfile.ZipFile(path) as z:
        assert z.testzip() is None
    assert any(t.startswith("Grand total: ") for t in cell_texts(content(path)))


def ods_from_server(site, query, settings):
    srv = Server(site)
    for key, value in settings.items():
        set_config(srv.conf / "config.xml", key, value)
    srv.start()
    try:
        r, file = run_report(srv.port, query)
        assert file.status == 200
        path = site / "answer.ods"
        path.write_bytes(file.body)
        return content(path)
    finally:
        srv.stop()


def break_rows(root):
    breaking = {s.get("{%s}name" % NS["style"]) for s in root.iter("{%s}style" % NS["style"])
                for p in s if p.get("{%s}break-before" % NS["fo"]) == "page"}
    return [r for r in root.iter(TABLE + "table-row") if r.get(TABLE + "style-name") in breaking]


def test_server_settings_reach_the_spreadsheet(site):
    query = "report=all_order_lines.fr3&format=ods"
    paged = ods_from_server(site, query, {})
    assert len(break_rows(paged)) == 79  # 80 pages
    texts = cell_texts(paged)
    assert texts.count("Qty") == 80 and "Page 2 of 80" in texts

    flowing = ods_from_server(site, query, {"server.exports.ods.pagebreaks": "no", "server.exports.ods.continuous": "yes"})
    assert break_rows(flowing) == []
    texts = cell_texts(flowing)
    # Continuous: the page header once at the start, the page footer once at the end.
    assert texts.count("Qty") == 1
    assert [t for t in texts if t.startswith("Page ")] == ["Page 80 of 80"]


def test_grid_past_the_cell_budget_is_an_export_error_and_the_server_goes_on(site):
    srv = Server(site)
    set_config(srv.conf / "config.xml", "server.exports.odt.maxcells", "1000")
    srv.start()
    try:
        r = get(srv.port, "/result?report=all_order_lines.fr3&format=odt")
        assert r.status == 500 and "Export error: " in r.status_line, r.status_line
        assert "cells" in r.status_line
        assert wait_for(lambda: "Export error: " in srv.log("error.log"))
        r, file = run_report(srv.port, "report=customers.fr3&format=odt")
        assert file.status == 200 and file.body[30:38] == b"mimetype"
    finally:
        srv.stop()
