"""`reportserver render` and `reportserver fp3-info`: the sample reports prepared from the command
line against the demo database in SQLite and, where they are available, through PostgreSQL (the
same data loaded by scripts/start_postgres.sh) and ODBC (the SQLite ODBC driver)."""
import base64
import os
import shutil
import socket
import sqlite3
import struct
import subprocess
import zlib
import xml.etree.ElementTree as ET

import pytest

from conftest import BINARY, ROOT

REPORTS = ROOT / "site" / "reports"

# What each sample must show: at least this many pages, and texts of its first and last page.
SAMPLES = {
    "customers.fr3": (1, ["Title.TitleText\tCustomers", "MasterData1.Name\t台北美食貿易有限公司"], ["Page 1"]),
    "sales_by_category.fr3": (2, ["CategoryHeader.", "Subtotal: "], ["Grand total: "]),
    "invoices.fr3": (30, ["Invoice.InvoiceNo\tInvoice 1", "Invoice.OrderBarcode\tINV000001"],
                     ["Invoice.InvoiceNo\tInvoice 30"]),
    # A dialog page: without anyone to answer it the controls keep their template values.
    "orders_by_date.fr3": (1, ["Beverages orders", "2023-01-01 to 2023-03-31, shipped only"], [" order lines, "]),
    "all_order_lines.fr3": (80, ["Page 1 of "], ["4346 lines, total "]),
    "customer_revenue.fr3": (1, ["Rows.Rank\t1."], []),
    "sales_crosstab.fr3": (1, ["Table.SalesCross\tBeverages", "Table.SalesCross\t2023-01"], ["Table.SalesCross\t2,578,618.94"]),
    "customer_orders.fr3": (5, ["Customer.OrderNo\t9", "Customer.CategoryName\tBeverages", "28 orders, 75,822.25"], []),
    "sales_charts.fr3": (1, ["Title.TitleText\tSales charts"], []),
}

PG_CONNECTION = os.environ.get(
    "RS_PG_CONNECTION",
    "dbname=reportserver_demo user=reportserver_demo password=reportserver_demo host=127.0.0.1 port=5432")


def run(*args, cwd=None):
    return subprocess.run([str(BINARY), *map(str, args)], capture_output=True, text=True, timeout=300, cwd=cwd)


def render(template, out, *extra):
    result = run("render", template, "-o", out, *extra)
    assert result.returncode == 0, result.stderr
    return result


def fp3_info(path):
    """(page count, outline count, [texts of page 1, texts of page 2, ...]) as fp3-info prints them."""
    result = run("fp3-info", path)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.split("\n")
    assert lines[0].startswith("pages ") and lines[1].startswith("outline ")
    pages = []
    for line in lines[2:]:
        if line.startswith("page "):
            pages.append([])
        elif line:
            pages[-1].append(line)
    assert len(pages) == int(lines[0].split()[1])
    return len(pages), int(lines[1].split()[1]), pages


def contains(texts, part):
    return any(part in t for t in texts)


def postgres_reason():
    """Why the PostgreSQL comparison cannot run here, or None when it can."""
    fields = dict(item.split("=", 1) for item in PG_CONNECTION.split())
    try:
        socket.create_connection((fields.get("host", "127.0.0.1"), int(fields.get("port", 5432))), timeout=2).close()
    except OSError:
        return "no PostgreSQL server on %s:%s (scripts/start_postgres.sh starts one)" % (
            fields.get("host"), fields.get("port", 5432))
    env = dict(os.environ, PGPASSWORD=fields.get("password", ""))
    probe = subprocess.run(["psql", "-h", fields.get("host", "127.0.0.1"), "-p", fields.get("port", "5432"),
                            "-U", fields.get("user", ""), "-d", fields.get("dbname", ""), "-tAc",
                            "SELECT count(*) FROM order_lines"], capture_output=True, text=True, env=env)
    if probe.returncode != 0:
        return "the demo database is not loaded into PostgreSQL (run scripts/start_postgres.sh): " + probe.stderr.strip()
    return None


def odbc_reason():
    """Why the ODBC comparison cannot run here (it uses the SQLite ODBC driver), or None."""
    if shutil.which("odbcinst") is None:
        return "no ODBC driver manager (Debian packages unixodbc-dev, odbcinst)"
    if subprocess.run(["odbcinst", "-q", "-d", "-n", "SQLite3"], capture_output=True).returncode != 0:
        return "the SQLite3 ODBC driver is not registered (Debian package libsqliteodbc)"
    return None


@pytest.fixture(scope="module", params=["postgresql", "odbc"])
def other_database(request):
    """--database for the same demo data through another backend."""
    if request.param == "postgresql":
        reason = postgres_reason()
        connection = "postgresql:" + PG_CONNECTION
    else:
        reason = odbc_reason()
        connection = "odbc:Driver=SQLite3;Database=%s" % (ROOT / "site" / "data" / "demo.sqlite")
    if reason:
        pytest.skip(reason)
    return connection


@pytest.mark.parametrize("sample", sorted(SAMPLES))
def test_each_sample_renders_against_sqlite(sample, tmp_path):
    out = tmp_path / "out.fp3"
    result = render(REPORTS / sample, out)
    count, _, pages = fp3_info(out)
    assert result.stdout.strip().endswith("%d page%s written to %s" % (count, "" if count == 1 else "s", out))
    min_pages, first_texts, last_texts = SAMPLES[sample]
    assert count >= min_pages
    for part in first_texts:
        assert contains(pages[0], part), (part, pages[0][:20])
    for part in last_texts:
        assert contains(pages[-1], part), (part, pages[-1][-20:])


@pytest.mark.parametrize("sample", sorted(SAMPLES))
def test_other_databases_give_the_same_report_as_sqlite(sample, tmp_path, other_database):
    render(REPORTS / sample, tmp_path / "sqlite.fp3")
    render(REPORTS / sample, tmp_path / "other.fp3", "--database", other_database)
    sqlite_count, sqlite_outline, sqlite_pages = fp3_info(tmp_path / "sqlite.fp3")
    other_count, other_outline, other_pages = fp3_info(tmp_path / "other.fp3")
    assert other_count == sqlite_count
    assert other_outline == sqlite_outline
    # Same rows in the same order, same totals to the cent, same dates: every text alike.
    for number, (a, b) in enumerate(zip(sqlite_pages, other_pages), 1):
        assert a == b, "page %d differs" % number


def test_fp3_file_is_laid_out_as_documented(tmp_path):
    out = tmp_path / "invoices.fp3"
    render(REPORTS / "invoices.fr3", out)
    data = out.read_bytes()
    assert data[:8] == b"RSFP3\r\n\x1a"
    version, flags, length, crc = struct.unpack("<IIQI", data[8:28])
    assert (version, flags) == (1, 0)
    content = zlib.decompress(data[28:])
    assert len(content) == length and zlib.crc32(content) == crc
    root = ET.fromstring(content)
    assert root.tag == "PreparedReport"
    pages = root.findall("TfrxReportPage")
    assert len(pages) == int(root.get("PageCount")) == fp3_info(out)[0]
    assert [item.get("Text") for item in root.find("Outline")][:2] == ["Invoice 1", "Invoice 2"]


def test_default_database_is_the_one_of_the_templates_site(site, tmp_path):
    with sqlite3.connect(site / "data" / "demo.sqlite") as db:
        db.execute("UPDATE customers SET name = 'Aaron''s Test Shop' WHERE id = 1")
    out = tmp_path / "customers.fp3"
    render(site / "reports" / "customers.fr3", out)  # the copied site, not the source tree
    assert "MasterData1.Name\tAaron's Test Shop" in fp3_info(out)[2][0]
    render(site / "reports" / "customers.fr3", out, "--database", "sqlite3:%s" % (ROOT / "site/data/demo.sqlite"))
    assert not contains(fp3_info(out)[2][0], "Aaron's Test Shop")


def test_variables_from_the_command_line_are_plain_text(tmp_path):
    template = tmp_path / "hello.fr3"
    template.write_text("""<?xml version="1.0" encoding="utf-8"?>
<TfrxReport>
  <Variables><Variable Name="Who" Value="'nobody'"/><Variable Name="Greeting" Value="'Hello, ' + Who"/></Variables>
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="Title" Height="40">
      <TfrxMemoView Name="Text" Width="400" Height="20" Text="[Greeting]"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
""", encoding="utf-8")
    out = tmp_path / "hello.fp3"
    render(template, out)
    assert fp3_info(out)[2] == [["Title.Text\tHello, nobody"]]
    render(template, out, "--var", "Who=O'Brien [1 + 1]")
    assert fp3_info(out)[2] == [["Title.Text\tHello, O'Brien [1 + 1]"]]


def test_failures_exit_with_a_reason_and_write_nothing(tmp_path):
    customers = REPORTS / "customers.fr3"
    broken = tmp_path / "broken.fr3"
    broken.write_text('<?xml version="1.0"?>\n<TfrxReport>\n  <TfrxReportPage Name="P"\n</TfrxReport>\n')
    bad_query = tmp_path / "bad_query.fr3"
    bad_query.write_text(customers.read_text(encoding="utf-8").replace("FROM customers", "FROM no_such_table"),
                         encoding="utf-8")
    out = tmp_path / "out.fp3"
    cases = [
        # (arguments after "render", exit status, part of the message)
        ([], 2, "no template given"),
        ([customers], 2, "no output file given"),
        ([tmp_path / "missing.fr3", "-o", out], 2, "no template file"),
        ([customers, "-o", out, "--format", "docx"], 2, 'unknown format "docx"'),
        ([customers, "-o", out, "--var", "NoValue"], 2, "expected NAME=VALUE"),
        ([customers, "-o", out, "--database", "demo.sqlite"], 2, "expected BACKEND:CONNECTION"),
        ([customers, "-o", out, "--database", "mysql:demo"], 2, 'unknown backend "mysql"'),
        ([customers, "-o", out, "--database", "odbc:Driver=NoSuchDriver"], 1, "cannot open the odbc database"),
        ([customers, "-o", out, "--database", "sqlite3:%s" % (tmp_path / "none.sqlite")], 2, "no SQLite database file"),
        ([customers, "-o", out, "--frobnicate"], 2, "unknown option --frobnicate"),
        ([broken, "-o", out], 1, "broken.fr3:4:"),
        ([bad_query, "-o", out], 1, "no_such_table"),
        ([customers, "-o", broken / "folder.fp3"], 2, "cannot create the folder"),  # a file stands in the way
    ]
    for args, status, message in cases:
        result = run("render", *args)
        assert result.returncode == status, (args, result.stderr)
        assert message in result.stderr, (args, result.stderr)
        assert not out.exists(), args
    assert not (tmp_path / "none.sqlite").exists()  # SQLite must not have created it


def test_help_and_fp3_info_errors(tmp_path):
    result = run("render", "--help")
    assert result.returncode == 0 and "Usage: reportserver render TEMPLATE -o OUT" in result.stdout
    assert "sqlite3:PATH" in result.stdout and "postgresql:" in result.stdout
    not_fp3 = tmp_path / "not.fp3"
    not_fp3.write_bytes(b"RSFP3\r\n\x1a" + b"\x01\x00\x00\x00" * 3)
    for args, status, message in [([], 2, "expected one file name"),
                                  ([REPORTS / "customers.fr3"], 1, "not a prepared report (FP3) file"),
                                  ([not_fp3], 1, "damaged prepared report"),
                                  ([tmp_path / "missing.fp3"], 1, "missing.fp3")]:
        result = run("fp3-info", *args)
        assert result.returncode == status, (args, result.stderr)
        assert message in result.stderr, (args, result.stderr)


PICTURE_TEMPLATE = """<?xml version="1.0" encoding="utf-8"?>
<TfrxReport>
  <TfrxQuery Name="P" SQL="%s"/>
  <TfrxReportPage Name="Page1">
    <TfrxMasterData Name="MD" Top="0" Height="60" DataSet="P">
      <TfrxPictureView Name="Photo" Width="60" Height="60" DataSet="P" DataField="image"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
"""


@pytest.mark.parametrize("backend", ["sqlite3", "postgresql", "odbc"])
def test_pictures_from_blob_columns_keep_every_byte(backend, tmp_path):
    picture = b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 40  # NULs, every byte value, 10 KB
    photos = tmp_path / "photos.sqlite"
    with sqlite3.connect(photos) as db:
        db.execute("CREATE TABLE photos (id INTEGER PRIMARY KEY, image BLOB)")
        db.execute("INSERT INTO photos VALUES (1, ?)", (picture,))
    sql = "SELECT image FROM photos"
    if backend == "sqlite3":
        database = "sqlite3:%s" % photos
    elif backend == "postgresql":
        reason = postgres_reason()
        if reason:
            pytest.skip(reason)
        sql, database = "SELECT decode('%s', 'hex') AS image" % picture.hex(), "postgresql:" + PG_CONNECTION
    else:
        reason = odbc_reason()
        if reason:
            pytest.skip(reason)
        database = "odbc:Driver=SQLite3;Database=%s" % photos
    template = tmp_path / "picture.fr3"
    template.write_text(PICTURE_TEMPLATE % sql, encoding="utf-8")
    if backend == "odbc":
        # The SQLite ODBC driver reports 255 characters for a blob column, and SOCI's buffer
        # follows it: a larger picture must be a clear error, not a broken picture...
        failed = run("render", template, "-o", tmp_path / "picture.fp3", "--database", database)
        assert failed.returncode == 1 and "column image: the binary value arrived cut short" in failed.stderr
        # ...and one that fits comes through whole.
        picture = picture[:120]
        with sqlite3.connect(photos) as db:
            db.execute("UPDATE photos SET image = ?", (picture,))
    render(template, tmp_path / "picture.fp3", "--database", database)
    content = zlib.decompress((tmp_path / "picture.fp3").read_bytes()[28:])
    photo = ET.fromstring(content).find(".//TfrxPictureView")
    assert base64.b64decode(photo.get("Picture.Data")) == picture


TYPED_VALUES_TEMPLATE = """<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ReportOptions.Name="typed">
  <TfrxQuery Name="Q" SQL="%s"/>
  <TfrxReportPage Name="Page1">
    <TfrxMasterData Name="MD" Top="0" Height="20" DataSet="Q">
      <TfrxMemoView Name="Values" Width="400" Height="20"
                    Text="[not &lt;Q.ok&gt;] [&lt;Q.big&gt; + 1] [&lt;Q.n&gt; + 1]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
"""


@pytest.mark.parametrize("backend", ["sqlite3", "postgresql", "odbc"])
def test_truth_values_and_large_integers_keep_their_type(backend, tmp_path):
    # A boolean column is a truth value ("not" negates it), integers have 64 bits and a computed
    # count is a number, whichever database gives them.
    if backend == "odbc":
        # Through ODBC (SQL Server's bit and bigint; here the SQLite driver stands in) the types
        # are the ones the driver declares.
        reason = odbc_reason()
        if reason:
            pytest.skip(reason)
        data = tmp_path / "typed.sqlite"
        with sqlite3.connect(data) as db:
            db.execute("CREATE TABLE t (ok BOOLEAN, big BIGINT, n INTEGER)")
            db.execute("INSERT INTO t VALUES (1, 3000000000, 1)")
        sql, database = "SELECT ok, big, n FROM t", "odbc:Driver=SQLite3;Database=%s" % data
    elif backend == "sqlite3":
        data = tmp_path / "typed.sqlite"
        with sqlite3.connect(data) as db:
            db.execute("CREATE TABLE t (ok BOOLEAN, big INTEGER)")
            db.execute("INSERT INTO t VALUES (1, 3000000000)")
        sql, database = "SELECT ok, big, (SELECT COUNT(*) FROM t) AS n FROM t", "sqlite3:%s" % data
    else:
        reason = postgres_reason()
        if reason:
            pytest.skip(reason)
        sql = "SELECT true AS ok, CAST(3000000000 AS BIGINT) AS big, COUNT(*) AS n"
        database = "postgresql:" + PG_CONNECTION
    template = tmp_path / "typed.fr3"
    template.write_text(TYPED_VALUES_TEMPLATE % sql, encoding="utf-8")
    render(template, tmp_path / "typed.fp3", "--database", database)
    _, _, pages = fp3_info(tmp_path / "typed.fp3")
    assert pages == [["MD.Values\tFalse 3000000001 2"]]


def test_sqlite_text_in_a_numeric_column_is_read_as_text(tmp_path):
    # SQLite keeps a value that is not a number as text even in a NUMERIC or REAL column; it
    # must show as written, not as 0, while the column's numbers stay numbers.
    data = tmp_path / "mixed.sqlite"
    with sqlite3.connect(data) as db:
        db.execute("CREATE TABLE t (ok BOOLEAN, big NUMERIC, n REAL)")
        db.executemany("INSERT INTO t VALUES (?, ?, ?)", [(0, "n/a", 2.5), (1, 7, "none")])
    template = tmp_path / "mixed.fr3"
    template.write_text(TYPED_VALUES_TEMPLATE % "SELECT ok, big, n FROM t", encoding="utf-8")
    render(template, tmp_path / "mixed.fp3", "--database", "sqlite3:%s" % data)
    _, _, pages = fp3_info(tmp_path / "mixed.fp3")
    assert pages == [["MD.Values\tTrue n/a1 3.5", "MD.Values\tFalse 8 none1"]]


@pytest.mark.parametrize("fmt,ext,magic", [
    ("png", "png", b"\x89PNG"), ("jpg", "jpg", b"\xff\xd8\xff"), ("bmp", "bmp", b"BM"),
    ("gif", "gif", b"GIF89a"), ("tiff", "tif", b"II*\x00"),
])
def test_render_writes_one_picture_per_page(tmp_path, fmt, ext, magic):
    run_result = run("render", REPORTS / "sales_by_category.fr3", "-o", tmp_path / "sales.out", "--format", fmt)
    assert run_result.returncode == 0, run_result.stderr
    pages = sorted(tmp_path.glob("sales.*." + ext))
    assert len(pages) >= 2
    assert all(p.read_bytes().startswith(magic) for p in pages)
    assert not list(tmp_path.glob("*.fp3"))  # the intermediate prepared report is gone


def test_render_refuses_unknown_formats(tmp_path):
    result = run("render", REPORTS / "customers.fr3", "-o", tmp_path / "x.docx", "--format", "docx")
    assert result.returncode == 2 and "unknown format" in result.stderr


@pytest.mark.parametrize("fmt, name", [("fp3", "r.fp3"), ("html", "r.html"), ("html5", "r.html"), ("png", "r.png"),
                                       ("csv", "r.csv"), ("txt", "r.txt")])
def test_output_folder_is_made_when_missing(tmp_path, fmt, name):
    out = tmp_path / "new" / "folder" / name
    result = run("render", REPORTS / "customers.fr3", "-o", out, "--format", fmt)
    assert result.returncode == 0, result.stderr
    assert any((tmp_path / "new" / "folder").iterdir())
