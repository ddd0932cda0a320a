"""Reports in a real browser: Debian's chromium, headless, driven by tests/browser/drive.mjs.

Screenshots of what the browser showed are kept in tests/e2e/artifacts/browser/<test>/."""
import json
import os
import shutil
import subprocess
from pathlib import Path

import pytest

from conftest import ROOT, set_config

DRIVER = ROOT / "tests" / "browser" / "drive.mjs"
ARTEFACTS = ROOT / "tests" / "e2e" / "artifacts" / "browser"
SAMPLES = ["customers.fr3", "sales_by_category.fr3", "invoices.fr3", "all_order_lines.fr3", "customer_revenue.fr3"]
# The password report asks for its password with Basic authentication.
CREDENTIALS = {"customer_revenue.fr3": "anyone:demo"}


def drive(scenario, server, name, argument, env=None):
    folder = ARTEFACTS / name
    run = subprocess.run(["node", str(DRIVER), scenario, server.url, str(folder), argument],
                         capture_output=True, text=True, timeout=400, env={**os.environ, **(env or {})})
    assert run.returncode == 0, run.stderr[-3000:]
    return json.loads(run.stdout.strip().splitlines()[-1])


@pytest.mark.parametrize("report", SAMPLES)
def test_toolbar_walks_the_pages_and_prints(server, report):
    server.start()
    seen = drive("pages", server, "pages_" + report.replace(".fr3", ""), "report=" + report,
                 env={"CREDENTIALS": CREDENTIALS.get(report, "")})
    assert seen["status"] == 200
    assert seen["errors"] == []
    opened = seen["steps"]["opened"]
    assert opened["page"] in ("1", None)
    assert opened["tables"] > 0 and opened["text"]
    assert opened["print_button"] and opened["refresh_button"]
    assert opened["scripts_in_report"] == 0
    assert all(image["loaded"] for image in opened["images"]), opened["images"]
    total = int(opened["total"] or 1)
    if total > 1:
        steps = seen["steps"]
        assert opened["buttons"]["first"]["disabled"] and opened["buttons"]["prev"]["disabled"]
        assert not opened["buttons"]["next"]["disabled"]
        assert steps["next"]["page"] == "2" and steps["next"]["text"] != opened["text"]
        assert steps["last"]["page"] == str(total) and steps["last"]["buttons"]["next"]["disabled"]
        assert steps["typed"]["text"] == steps["next"]["text"]
        assert steps["first"]["text"] == opened["text"]
    printed = seen["steps"]["print"]
    assert printed["url"].endswith("&print=1")
    assert printed["page"] is None and not printed["print_button"]  # one document, no toolbar
    assert printed["text"].startswith(opened["text"][:40])


def test_single_document_with_navigator_has_print_and_refresh_only(server):
    server.start()
    seen = drive("pages", server, "single_document", "report=all_order_lines.fr3&multipage=0&pagenav=1")
    opened = seen["steps"]["opened"]
    assert opened["print_button"] and opened["refresh_button"]
    assert opened["page"] is None and opened["buttons"] == {}
    assert opened["tables"] >= 1


def test_phone_sees_the_whole_page_width_and_the_toolbar(server):
    server.start()
    seen = drive("pages", server, "phone", "report=invoices.fr3", env={"VIEWPORT": "390x844"})
    opened = seen["steps"]["opened"]
    assert opened["document_width"] <= opened["viewport_width"] + 1
    assert opened["print_button"] and opened["buttons"]["next"]
    assert seen["steps"]["next"]["page"] == "2"


def test_layered_html5_pages(server):
    server.start()
    seen = drive("pages", server, "html5", "report=invoices.fr3&format=html5")
    opened = seen["steps"]["opened"]
    assert seen["errors"] == []
    assert opened["positioned"] > 10  # every report object is its own positioned element
    assert opened["tables"] == 0 or opened["positioned"] > 0
    assert opened["text"]
    if int(opened["total"] or 1) > 1:
        assert seen["steps"]["next"]["text"] != opened["text"]


def test_dialog_report_asks_in_the_browser_and_shows_the_chosen_range(server):
    server.start()
    values = {"DialogPage1_FromDate": "2024-03-01", "DialogPage1_ToDate": "2024-03-31"}
    seen = drive("form", server, "dialog", "report=orders_by_date.fr3", env={"FORM_VALUES": json.dumps(values)})
    names = {field["name"] for field in seen["form"]}
    assert {"report", "sessionid", "DialogPage1_FromDate", "DialogPage1_ToDate"} <= names
    assert seen["errors"] == []
    report = seen["report"]
    assert report["text"]
    assert "2024-03" in report["text"]
    assert "2024-05" not in report["text"]


def test_memo_with_script_shows_as_text(server, site):
    (site / "reports" / "script.fr3").write_text("""<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ReportOptions.Name="Script &lt;b&gt;title&lt;/b&gt;">
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="Title" Top="0" Height="40">
      <TfrxMemoView Name="Evil" Width="400" Height="20" Text="&lt;script&gt;window.__owned=1&lt;/script&gt; &amp; &quot;quoted&quot;"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
""", encoding="utf-8")
    server.start()
    seen = drive("pages", server, "escaping", "report=script.fr3")
    opened = seen["steps"]["opened"]
    assert "<script>window.__owned=1</script>" in opened["text"]
    assert opened["scripts_in_report"] == 0
    assert opened["title"] == "Script <b>title</b>"


# Vector objects at the top of the page, where the first screenshot shows them.
VECTOR_REPORT = """<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ReportOptions.Name="Vectors">
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="Title" Top="0" Height="200">
      <TfrxBarCodeView Name="Code" Width="260" Height="70" BarType="bcCode128" Text="INV000042"/>
      <TfrxMemoView Name="Turned" Left="300" Width="40" Height="160" Rotation="90" Font.Size="16" Text="Turned text"/>
      <TfrxMemoView Name="Plain" Top="100" Width="260" Height="20" Text="Plain text"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
"""


def dark_pixels(picture, box):
    """Pixels clearly darker than paper inside a box of the screenshot."""
    left, top = max(0, int(box["x"])), max(0, int(box["y"]))
    region = picture.crop((left, top, int(box["x"] + box["width"]), int(box["y"] + box["height"]))).convert("L")
    return sum(1 for value in region.getdata() if value < 128)


def test_barcode_and_turned_text_show_as_svg(server, site):
    pytest.importorskip("PIL")
    from PIL import Image
    (site / "reports" / "vectors.fr3").write_text(VECTOR_REPORT, encoding="utf-8")
    server.start()
    seen = drive("pages", server, "svg_vectors", "report=vectors.fr3&format=html5")
    opened = seen["steps"]["opened"]
    assert seen["errors"] == []
    assert opened["images"] == []  # drawn as vectors, no pictures any more
    svgs = opened["svgs"]
    assert len(svgs) == 2, svgs
    barcode, turned = svgs
    assert "INV000042" in barcode["text"] and "Turned text" in turned["text"]
    # Drawn where the objects are: the barcode wide and low, the turned text tall and narrow.
    assert barcode["width"] > 2 * barcode["height"] and turned["height"] > 2 * turned["width"]
    shot = Image.open(ARTEFACTS / "svg_vectors" / "opened.png")
    assert dark_pixels(shot, barcode) > 0.3 * barcode["width"] * barcode["height"] * 0.4  # the bars
    assert dark_pixels(shot, turned) > 50  # the letters
    # A barcode reader reads the bars the browser drew (with the white margin around them).
    if shutil.which("zbarimg"):
        crop = ARTEFACTS / "svg_vectors" / "barcode.png"
        shot.crop((int(barcode["x"]) - 20, int(barcode["y"]) - 20, int(barcode["x"] + barcode["width"]) + 20,
                   int(barcode["y"] + barcode["height"]) + 20)).save(crop)
        read = subprocess.run(["zbarimg", "--raw", "-q", str(crop)], capture_output=True, text=True, timeout=60)
        assert "INV000042" in read.stdout, read.stdout + read.stderr
