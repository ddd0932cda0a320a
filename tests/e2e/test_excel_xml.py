"""Excel XML spreadsheets (`render --format xml` and `format=xml` requests): every sample report is
well-formed XML that LibreOffice opens (as "MS Excel 2003 XML") showing the report's texts, with
numbers as numbers, merged cells, the server's settings for worksheets, styles and extension."""
import re
import subprocess
import xml.etree.ElementTree as ET

import pytest

import office_reader
from conftest import Server, set_config
from http_client import get
from sample_texts import csv_text, missing, report_lines
from test_opendocument import write_markup_template
from test_render import REPORTS, render
from test_reports import run_report

SAMPLES = sorted(p.stem for p in REPORTS.glob("*.fr3"))
SS = "urn:schemas-microsoft-com:office:spreadsheet"
X = "urn:schemas-microsoft-com:office:excel"
ALL_SHEETS_CSV = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"
IMPORT = "MS Excel 2003 XML"
# LibreOffice reads this format through a style sheet whose recursion gives up on a worksheet of
# more than about 3000 rows; the long sample is read split into sheets (see the server test).
TOO_LONG_FOR_ONE_SHEET = {"all_order_lines"}


def q(name, ns=SS):
    return "{%s}%s" % (ns, name)


@pytest.fixture(scope="module")
def written(tmp_path_factory):
    work = tmp_path_factory.mktemp("xml")
    templates = [REPORTS / (s + ".fr3") for s in SAMPLES] + [write_markup_template(work / "reports")]
    files, expected = {}, {}
    for template in templates:
        expected[template.stem] = report_lines(template, work)
        out = work / (template.stem.replace("&", "_") + ".xml")
        render(template, out, "--format", "xml")
        files[template.stem] = out
    converted = {}
    if office_reader.available():
        readable = [s for s in expected if s not in TOO_LONG_FOR_ONE_SHEET]
        csvs = office_reader.convert([files[s] for s in readable], ALL_SHEETS_CSV, work / "csv", infilter=IMPORT)
        converted = dict(zip(readable, csvs))
    return {"files": files, "expected": expected, "converted": converted}


def cells(root):
    return root.iter(q("Cell"))


def data_of(cell):
    data = cell.find(q("Data"))
    return (data.get(q("Type")), data.text or "") if data is not None else (None, "")


def test_every_sample_is_well_formed_xml(written):
    lint = subprocess.run(["xmllint", "--noout", *map(str, written["files"].values())], capture_output=True, text=True)
    assert lint.returncode == 0, lint.stderr


@pytest.mark.parametrize("sample", [s for s in SAMPLES if s not in TOO_LONG_FOR_ONE_SHEET] + ["R&D"])
def test_libreoffice_shows_the_reports_texts(written, sample):
    if not office_reader.available():
        pytest.skip("LibreOffice (soffice) is not installed")
    converted = written["converted"][sample]
    assert converted, "LibreOffice did not open " + sample
    sheets = sorted(converted.parent.glob(converted.name.split("-")[0] + "*.csv"))
    text = "\n".join(csv_text(s) for s in sheets)
    assert missing(written["expected"][sample][0], text) == []


def test_numbers_are_numbers_with_the_value_shown(written):
    root = ET.parse(written["files"]["sales_by_category"]).getroot()
    numbers = [d for d in root.iter(q("Data")) if d.get(q("Type")) == "Number"]
    assert len(numbers) >= 20
    styles = {s.get(q("ID")): s for s in root.iter(q("Style"))}
    for cell in cells(root):
        kind, value = data_of(cell)
        if kind == "Number":
            float(value)
            assert styles[cell.get(q("StyleID"))].find(q("NumberFormat")).get(q("Format")) == "#,##0.00"
    markup = ET.parse(written["files"]["R&D"]).getroot()
    values = dict(data_of(c)[::-1] for c in cells(markup))
    assert values["1234.5"] == "Number"
    assert values["-"] == "String"


def test_markup_and_control_characters_survive(written):
    raw = written["files"]["R&D"].read_bytes()
    assert not re.search(rb"[\x00-\x08\x0b\x0c\x0e-\x1f]|&#(1|11);", raw)
    root = ET.parse(written["files"]["R&D"]).getroot()
    assert root.find("{urn:schemas-microsoft-com:office:office}DocumentProperties/"
                     "{urn:schemas-microsoft-com:office:office}Title").text == "R&D <report>"
    assert root.find(q("Worksheet")).get(q("Name")) == "R&D page"
    texts = [data_of(c)[1] for c in cells(root)]
    assert 'R&D <title> "quoted"' in texts and "a < b & cd end" in texts


def test_merged_cells_as_the_report(written):
    root = ET.parse(written["files"]["customers"]).getroot()
    title = next(c for c in cells(root) if data_of(c)[1] == "Customers")
    assert int(title.get(q("MergeAcross"))) >= 1


# ---- the server ----


def xml_from_server(site, query, settings=None):
    srv = Server(site)
    for key, value in (settings or {}).items():
        set_config(srv.conf / "config.xml", key, value)
    srv.start()
    try:
        r, file = run_report(srv.port, query)
        assert file.status == 200
        return r, file
    finally:
        srv.stop()


def test_server_answers_with_the_workbook_under_its_extension(site):
    r, file = xml_from_server(site, "report=sales_by_category.fr3&format=xml")
    assert re.search(r"/sales_by_category_\d{12}\.xml&", r.header("Location"))
    assert file.header("Content-type") == "application/vnd.ms-excel"
    root = ET.fromstring(file.body)
    assert [w.get(q("Name")) for w in root.iter(q("Worksheet"))] == ["Page1"]  # splittype "pages"
    assert len(root.find(q("Worksheet")).findall("%s/%s/%s" % (q("PageBreaks", X), q("RowBreaks", X), q("RowBreak", X)))) == 1

    r, file = xml_from_server(site, "report=customers.fr3&format=xml",
                              {"server.exports.xml.extension": "xls", "server.exports.xml.styles": "no"})
    assert re.search(r"/customers_\d{12}\.xls&", r.header("Location"))
    assert b"<Styles" not in file.body and b"ss:StyleID" not in file.body


def test_long_report_split_by_rows_opens_in_libreoffice(site, tmp_path):
    lines, _pages = report_lines(REPORTS / "all_order_lines.fr3", tmp_path)
    _r, file = xml_from_server(site, "report=all_order_lines.fr3&format=xml",
                               {"server.exports.xml.splittype": "rowscount", "server.exports.xml.splitrowscount": "1000"})
    path = tmp_path / "long.xml"
    path.write_bytes(file.body)
    root = ET.fromstring(file.body)
    sheets = root.findall(q("Worksheet"))
    assert len(sheets) == 5
    assert all(len(s.find(q("Table")).findall(q("Row"))) == 1000 for s in sheets[:4])
    if not office_reader.available():
        pytest.skip("LibreOffice (soffice) is not installed")
    office_reader.convert([path], ALL_SHEETS_CSV, tmp_path / "csv", infilter=IMPORT)
    parts = sorted((tmp_path / "csv").glob("long*.csv"))
    assert len(parts) == 5
    assert missing(lines, "\n".join(csv_text(p) for p in parts)) == []


def test_grid_past_the_cell_budget_is_an_export_error_and_the_server_goes_on(site):
    srv = Server(site)
    set_config(srv.conf / "config.xml", "server.exports.xml.maxcells", "1000")
    srv.start()
    try:
        r = get(srv.port, "/result?report=all_order_lines.fr3&format=xml")
        assert r.status == 500 and "Export error: " in r.status_line, r.status_line
        _r, file = run_report(srv.port, "report=customers.fr3&format=xml")
        assert file.status == 200 and b"<Workbook" in file.body
    finally:
        srv.stop()


def test_report_named_r_and_d_opens_in_all_three_formats(site, tmp_path):
    import zipfile

    from odf import opendocument

    write_markup_template(site / "reports")
    srv = Server(site)
    srv.start()
    try:
        for fmt in ("xml", "ods", "odt"):
            r, file = run_report(srv.port, "report=R%%26D.fr3&format=%s" % fmt)
            assert re.search(r"/R%%26D_\d{12}\.%s&" % fmt, r.header("Location")), r.header("Location")
            assert file.status == 200
            path = tmp_path / ("answer." + fmt)
            path.write_bytes(file.body)
            if fmt == "xml":
                lint = subprocess.run(["xmllint", "--noout", str(path)], capture_output=True, text=True)
                assert lint.returncode == 0, lint.stderr
                assert b"a &lt; b &amp; cd end" in file.body
            else:
                with zipfile.ZipFile(path) as z:
                    assert z.testzip() is None
                opendocument.load(str(path))
    finally:
        srv.stop()
