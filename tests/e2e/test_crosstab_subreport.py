"""The cross-tab and subreport samples as users get them: the cross-tab's numbers against SQL
GROUP BY over the demo data (read back from the XLS workbook with xlrd), both samples in every
format the command line writes, a gzip-compressed copy of a template, and the start page's list."""
import gzip
from decimal import ROUND_HALF_UP, Decimal
import re
import sqlite3
import subprocess

import pytest

from conftest import BINARY, ROOT
from http_client import get

REPORTS = ROOT / "site" / "reports"
DEMO = ROOT / "site" / "data" / "demo.sqlite"
FORMATS = ["fp3", "pdf", "html", "html5", "png", "jpg", "bmp", "gif", "tiff", "xml", "xls", "ods", "odt", "rtf", "csv", "txt"]

xlrd = pytest.importorskip("xlrd", reason="python3-xlrd is not installed")


def run(*args):
    return subprocess.run([str(BINARY), *map(str, args)], capture_output=True, text=True, timeout=300)


def render(template, out, fmt):
    result = run("render", template, "-o", out, "--format", fmt)
    assert result.returncode == 0, result.stderr
    return result


def money(ten_thousandths):
    """An exact amount in 1/10000 as the report shows it: two decimals, halves rounded up."""
    value = (Decimal(ten_thousandths) / 10000).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP)
    return "{:,.2f}".format(value)


def test_cross_tab_cells_and_totals_are_what_sql_group_by_gives(tmp_path):
    render(REPORTS / "sales_crosstab.fr3", tmp_path / "x.xls", "xls")
    sheet = xlrd.open_workbook(str(tmp_path / "x.xls")).sheet_by_index(0)
    rows = [[str(sheet.cell_value(r, c)).strip() for c in range(sheet.ncols)] for r in range(sheet.nrows)]
    header_at = next(i for i, row in enumerate(rows) if row and row[0] == "Month")
    header = rows[header_at]
    columns = {name: i for i, name in enumerate(header) if name and i > 0}
    table = {}
    for row in rows[header_at + 1:]:
        if not row[0]:
            break
        table[row[0]] = {name: row[i] for name, i in columns.items()}

    db = sqlite3.connect(str(DEMO))
    # Exact sums: prices and discounts have two decimals, so each line in 1/10000 is a whole number.
    amount = ("SUM(l.quantity * CAST(ROUND(l.unit_price * 100) AS INTEGER) * "
              "CAST(ROUND((1 - l.discount) * 100) AS INTEGER))")
    joins = ("FROM order_lines l JOIN orders o ON o.id = l.order_id JOIN products p ON p.id = l.product_id "
             "JOIN categories c ON c.id = p.category_id")
    month = "SUBSTR(o.order_date, 1, 7)"
    expected = {}
    for m, category, total in db.execute("SELECT %s, c.name, %s %s GROUP BY 1, 2" % (month, amount, joins)):
        expected.setdefault(m, {})[category] = money(total)
    for m, total in db.execute("SELECT %s, %s %s GROUP BY 1" % (month, amount, joins)):
        expected[m]["Grand Total"] = money(total)
    expected["Grand Total"] = {category: money(total) for category, total in
                               db.execute("SELECT c.name, %s %s GROUP BY 1" % (amount, joins))}
    expected["Grand Total"]["Grand Total"] = money(db.execute("SELECT %s %s" % (amount, joins)).fetchone()[0])
    categories = [name for (name,) in db.execute("SELECT name FROM categories ORDER BY name")]

    assert list(columns) == sorted(categories) + ["Grand Total"]  # sorted, the total last
    assert list(table) == sorted(expected)  # months ascending, then the grand total ("G" > "2")
    for m, cells in expected.items():
        for category in columns:
            assert table[m][category] == cells.get(category, ""), (m, category)


@pytest.mark.parametrize("fmt", FORMATS)
@pytest.mark.parametrize("sample", ["sales_crosstab.fr3", "customer_orders.fr3"])
def test_samples_render_in_every_format(sample, fmt, tmp_path):
    out = tmp_path / ("r." + fmt)
    result = render(REPORTS / sample, out, fmt)
    written = sorted(tmp_path.glob("r*"))
    assert written and all(p.stat().st_size > 0 for p in written if p.is_file()), result.stdout
    if fmt == "html":
        # A grid export: each cross-tab cell is a table cell of its own.
        text = out.read_text(encoding="utf-8")
        if sample == "sales_crosstab.fr3":
            for cell in ["Month", "Beverages", "2023-01", "Grand Total", "2,578,618.94"]:
                assert re.search(r"<td[^>]*>(<[^>]+>)*\s*%s\s*(<[^>]+>)*</td>" % re.escape(cell), text), cell
        else:
            assert "28 orders, 75,822.25" in text
    if fmt == "pdf" and sample == "sales_crosstab.fr3":
        text = subprocess.run(["pdftotext", "-layout", str(out), "-"], capture_output=True, text=True).stdout
        assert re.search(r"Grand Total\s+242,775\.71\s+252,726\.55", text)
    if fmt == "txt":
        text = out.read_text(encoding="utf-8-sig")
        if sample == "customer_orders.fr3":
            # Side by side: an order line and a category line share a text line.
            assert re.search(r"2023-01-07\s+8,253\.46\s+Beverages\s+6,443\.23", text)


def test_a_gzip_compressed_template_gives_the_same_report(tmp_path):
    plain = (REPORTS / "sales_crosstab.fr3").read_bytes()
    packed = tmp_path / "packed.fr3"
    packed.write_bytes(gzip.compress(plain))
    odd_name = tmp_path / "packed.xml.txt"  # recognised by its content, not its name
    odd_name.write_bytes(gzip.compress(plain))
    render(REPORTS / "sales_crosstab.fr3", tmp_path / "plain.txt", "txt")
    for template in (packed, odd_name):
        render(template, tmp_path / "packed.txt", "txt")
        assert (tmp_path / "packed.txt").read_bytes() == (tmp_path / "plain.txt").read_bytes()
    damaged = tmp_path / "damaged.fr3"
    damaged.write_bytes(gzip.compress(plain)[:200])
    result = run("render", damaged, "-o", tmp_path / "d.fp3")
    assert result.returncode != 0 and "cut short" in result.stderr
    assert not (tmp_path / "d.fp3").exists()


def test_start_page_lists_the_cross_tab_and_subreport_samples(server, site):
    (site / "reports" / "packed.fr3").write_bytes(gzip.compress((REPORTS / "customers.fr3").read_bytes()))
    server.start()
    body = get(server.port, "/").body.decode()
    titles = {title: href for href, title in re.findall(r'<a href="(result\?report=[^"]+)"[^>]*>([^<]+)</a>', body)}
    assert titles["Sales cross-tab"] == "result?report=sales%5Fcrosstab.fr3"
    assert titles["Customers with subreports"] == "result?report=customer%5Forders.fr3"
    assert "result?report=packed.fr3" in titles.values()  # a compressed template is listed too
    for href in (titles["Sales cross-tab"], titles["Customers with subreports"], "result?report=packed.fr3"):
        assert get(server.port, "/" + href + "&format=fp3").status == 301
