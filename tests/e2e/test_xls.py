"""Excel 97-2003 workbooks (XLS) of the sample reports, opened as users open them: xlrd with the
formatting information, olefile for the compound document and its properties, and LibreOffice
converting every workbook to CSV in one batched call. The texts each report page shows (as
`reportserver fp3-info` lists them) must come back from its sheet."""
import csv
import re
import subprocess
from pathlib import Path

import pytest

import office_reader
from conftest import BINARY, ROOT
from test_reports import run_report

xlrd = pytest.importorskip("xlrd", reason="python3-xlrd is not installed")
olefile = pytest.importorskip("olefile", reason="python3-olefile is not installed")

REPORTS = ROOT / "site" / "reports"
SAMPLES = sorted(p.name for p in REPORTS.glob("*.fr3"))
# Views that are pictures in the sheet, not texts (the barcode of an invoice).
PICTURES = {"Invoice.OrderBarcode"}
# Comma separated, quoted text, UTF-8, cells as shown (formatted numbers and dates), all sheets.
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"


def run(*args):
    return subprocess.run([str(BINARY), *map(str, args)], capture_output=True, text=True, timeout=300)


def page_texts(fp3):
    """The texts of each page of a prepared report, without the views that are pictures."""
    result = run("fp3-info", fp3)
    assert result.returncode == 0, result.stderr
    pages = []
    for line in result.stdout.split("\n")[2:]:
        if line.startswith("page "):
            pages.append([])
        elif "\t" in line:
            name, text = line.split("\t", 1)
            if name not in PICTURES and text.strip():
                pages[-1].append(text.strip())
    return pages


def shown(book, cell):
    """A cell's value as the sheet shows it, for the formats the samples use."""
    if cell.ctype == xlrd.XL_CELL_TEXT:
        return cell.value.strip()
    fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
    if cell.ctype == xlrd.XL_CELL_DATE and fmt == "yyyy-mm-dd":
        return xlrd.xldate_as_datetime(cell.value, book.datemode).strftime("%Y-%m-%d")
    if cell.ctype != xlrd.XL_CELL_NUMBER:
        return ""
    if fmt == "#,##0.00":
        return "{:,.2f}".format(cell.value)
    return repr(cell.value)


def sheet_texts(book, sheet):
    return [shown(book, sheet.cell(r, c)) for r in range(sheet.nrows) for c in range(sheet.ncols)]


@pytest.fixture(scope="module")
def workbooks(tmp_path_factory):
    """Every sample rendered once as FP3 (for its texts) and as XLS, and every XLS converted to
    CSV by LibreOffice in one call: {sample: (xls path, page texts, {sheet name: csv rows})}."""
    out = tmp_path_factory.mktemp("xls")
    result = {}
    for sample in SAMPLES:
        stem = Path(sample).stem
        fp3, xls = out / (stem + ".fp3"), out / (stem + ".xls")
        assert run("render", REPORTS / sample, "-o", fp3).returncode == 0
        rendered = run("render", REPORTS / sample, "-o", xls, "--format", "xls")
        assert rendered.returncode == 0, rendered.stderr
        assert "written to %s" % xls in rendered.stdout
        result[sample] = [xls, page_texts(fp3), {}]
    if office_reader.available():
        csv_dir = out / "csv"
        office_reader.convert([v[0] for v in result.values()], CSV_FILTER, csv_dir)
        for sample, entry in result.items():
            for f in csv_dir.glob(Path(sample).stem + "-*.csv"):
                sheet = f.stem[len(Path(sample).stem) + 1:]
                with open(f, newline="", encoding="utf-8") as fh:
                    entry[2][sheet] = list(csv.reader(fh))
    return result


@pytest.mark.parametrize("sample", SAMPLES)
def test_xlrd_reads_one_sheet_per_page_with_the_texts_the_report_shows(workbooks, sample):
    xls, pages, _ = workbooks[sample]
    book = xlrd.open_workbook(str(xls), formatting_info=True)
    assert book.nsheets == len(pages)
    assert [s.name for s in book.sheets()] == ["Page %d" % i for i in range(len(pages))]
    for index, texts in enumerate(pages):
        sheet = book.sheet_by_index(index)
        values = sheet_texts(book, sheet)
        missing = [t for t in texts if t not in values]
        assert not missing, "page %d of %s: %s" % (index + 1, sample, missing[:5])


@pytest.mark.parametrize("sample", SAMPLES)
def test_titles_keep_their_font_and_span_merged_cells(workbooks, sample):
    """The first text is the report's title (or column heading), in the template's bold Arial; a text
    wider than its column is merged across the columns it spans; the columns together are as
    wide as the page's content."""
    xls, pages, _ = workbooks[sample]
    book = xlrd.open_workbook(str(xls), formatting_info=True)
    sheet = book.sheet_by_index(0)
    title = next(sheet.cell(r, c) for r in range(sheet.nrows) for c in range(sheet.ncols)
                 if sheet.cell(r, c).ctype == xlrd.XL_CELL_TEXT)
    assert title.value.strip() == pages[0][0]
    font = book.font_list[book.xf_list[title.xf_index].font_index]
    assert font.name == "Arial"
    points = {"customers.fr3": 18, "sales_by_category.fr3": 18, "invoices.fr3": 16, "orders_by_date.fr3": 16,
              "customer_revenue.fr3": 16, "all_order_lines.fr3": 10, "sales_charts.fr3": 18}[sample]
    assert font.height == points * 20
    assert font.bold and font.weight == 700
    if sample != "sales_charts.fr3":  # its title is exactly as wide as its charts: one column, nothing to merge
        assert sheet.merged_cells, "no merged ranges"
    # Column widths are in 1/256 of the digit width of the workbook's first font (12-point
    # Arial, 8.9 pixels at 96 dpi); every sample's content is 718 pixels wide.
    width_px = sum(info.width for info in sheet.colinfo_map.values()) / 256 * 8.9
    assert 700 <= width_px <= 740, width_px


def test_numbers_and_dates_are_number_cells(workbooks):
    book = xlrd.open_workbook(str(workbooks["sales_by_category.fr3"][0]), formatting_info=True)
    amounts = [c for c in book.sheet_by_index(0).col(4) if c.ctype == xlrd.XL_CELL_NUMBER]
    assert amounts and amounts[0].value == pytest.approx(34390.8)
    book = xlrd.open_workbook(str(workbooks["orders_by_date.fr3"][0]), formatting_info=True)
    dates = [c for c in book.sheet_by_index(0).col(0) if c.ctype == xlrd.XL_CELL_DATE]
    assert dates
    assert xlrd.xldate_as_datetime(dates[0].value, book.datemode).strftime("%Y-%m-%d") == "2023-01-03"


def test_olefile_lists_the_streams_and_reads_the_document_properties(workbooks):
    ole = olefile.OleFileIO(str(workbooks["customers.fr3"][0]))
    assert sorted("/".join(e) for e in ole.listdir()) == [
        "\x05DocumentSummaryInformation", "\x05SummaryInformation", "Workbook"]
    meta = ole.get_metadata()
    assert meta.codepage == 1252
    assert meta.security == 0
    assert meta.create_time is not None and meta.create_time == meta.last_saved_time


@pytest.mark.skipif(not office_reader.available(), reason="LibreOffice (soffice) is not installed")
@pytest.mark.parametrize("sample", SAMPLES)
def test_libreoffice_reads_the_same_values(workbooks, sample):
    xls, pages, sheets = workbooks[sample]
    assert sorted(sheets) == sorted("Page %d" % i for i in range(len(pages))), sorted(sheets)[:3]
    for index, texts in enumerate(pages):
        fields = [field.strip() for row in sheets["Page %d" % index] for field in row]
        missing = [t for t in texts if t not in fields]
        assert not missing, "page %d of %s: %s" % (index + 1, sample, missing[:5])


def test_render_refuses_nothing_for_xls_and_names_the_file(tmp_path):
    result = run("render", REPORTS / "customers.fr3", "-o", tmp_path / "sub" / "c.xls", "--format", "xls")
    assert result.returncode == 0, result.stderr
    assert (tmp_path / "sub" / "c.xls").read_bytes()[:8] == b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"


def test_server_answers_an_xls_request_with_the_workbook(server, tmp_path):
    server.start()
    r, file = run_report(server.port, "report=invoices.fr3&format=xls&pagerange=2-3")
    assert re.search(r"export_redirect=/sid_f[0-9A-F]{32}/invoices_\d{12}\.xls&", r.header("Location"))
    assert file.status == 200
    assert file.header("Content-type") == "application/vnd.ms-excel"
    path = tmp_path / "answer.xls"
    path.write_bytes(file.body)
    book = xlrd.open_workbook(str(path), formatting_info=True)
    # The page range: two sheets, named after the report's pages 2 and 3.
    assert [s.name for s in book.sheets()] == ["Page 1", "Page 2"]
    assert book.sheet_by_index(0).cell_value(0, 0) == "Invoice 2"
