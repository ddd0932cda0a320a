"""`reportserver render --format pdf`: every sample report as a PDF file that real readers take
and that shows what the report shows. qpdf checks the syntax, mutool and pikepdf open it,
pdffonts lists its fonts, pdftotext gives back the texts (Chinese included), fontTools loads the
embedded font subsets, and pdftoppm draws the pages as the image export draws them."""
import io
import os
import re
import shutil
import subprocess

import pytest

from conftest import BINARY, ROOT
from fp3 import load_fp3, page_texts

REPORTS = ROOT / "site" / "reports"
SAMPLES = sorted(p.name for p in REPORTS.glob("*.fr3"))

needs = pytest.mark.skipif(
    not all(shutil.which(t) for t in ("qpdf", "pdftotext", "pdffonts", "pdftoppm", "mutool")),
    reason="the PDF readers (qpdf, poppler-utils, mupdf-tools) are not installed")


def render(template, out, fmt, env=None):
    result = subprocess.run([str(BINARY), "render", str(template), "-o", str(out), "--format", fmt],
                            capture_output=True, text=True, timeout=300, env=env)
    assert result.returncode == 0, result.stderr
    return result


@pytest.fixture(scope="module")
def rendered(tmp_path_factory):
    """Each sample as PDF, as PNG pages at 96 dpi and as FP3 (for its texts), made once."""
    folder = tmp_path_factory.mktemp("pdf_samples")
    out = {}
    for name in SAMPLES:
        stem = name[:-4]
        render(REPORTS / name, folder / (stem + ".pdf"), "pdf")
        render(REPORTS / name, folder / (stem + ".png"), "png")
        render(REPORTS / name, folder / (stem + ".fp3"), "fp3")
        pngs = sorted(folder.glob(stem + ".*.png"), key=lambda p: int(p.name.split(".")[-2]))
        out[name] = (folder / (stem + ".pdf"), pngs, folder / (stem + ".fp3"))
    return out


def tool(*args):
    return subprocess.run(list(map(str, args)), capture_output=True, text=True, timeout=300)


@needs
@pytest.mark.parametrize("name", SAMPLES)
def test_readers_take_the_file(rendered, name):
    import pikepdf
    pdf, pngs, _ = rendered[name]
    check = tool("qpdf", "--check", pdf)
    assert check.returncode == 0 and "No syntax or stream encoding errors" in check.stdout, check.stdout + check.stderr
    # mutool draws every page; it prints nothing about the file (the build's own notice about
    # colour management aside).
    draw = tool("mutool", "draw", "-q", "-o", str(pdf) + ".mu-%d.png", "-r", "24", pdf)
    complaints = [l for l in (draw.stdout + draw.stderr).splitlines() if l and "ICC support is not available" not in l]
    assert draw.returncode == 0 and complaints == [], complaints
    with pikepdf.open(pdf) as doc:
        assert len(doc.pages) == len(pngs)
        info = doc.docinfo
        assert str(info["/Author"]) == "VivoRedevo" and str(info["/Title"])


@needs
@pytest.mark.parametrize("name", SAMPLES)
def test_fonts_are_embedded_subsets_with_unicode_maps(rendered, name):
    pdf = rendered[name][0]
    lines = tool("pdffonts", pdf).stdout.splitlines()[2:]
    assert lines, "no fonts"
    for line in lines:
        assert re.search(r"^[A-Z]{6}\+\S+\s+CID TrueType\s+Identity-H\s+yes yes yes ", line), line


@needs
@pytest.mark.parametrize("name", SAMPLES)
def test_font_subsets_load_with_their_checksums(rendered, name):
    import pikepdf
    from fontTools.ttLib import TTFont
    with pikepdf.open(rendered[name][0]) as doc:
        files = [o.FontFile2.read_bytes() for o in doc.objects
                 if isinstance(o, pikepdf.Dictionary) and o.get("/Type") == "/FontDescriptor"]
    assert files
    for data in files:
        font = TTFont(io.BytesIO(data), checkChecksums=2)  # raises on a wrong table checksum
        font["glyf"].compile(font)
        shown = [g for g in font.getGlyphOrder() if font["glyf"][g].numberOfContours != 0]
        assert 0 < len(shown) < font["maxp"].numGlyphs


def words(text):
    return " ".join(text.split())


@needs
@pytest.mark.parametrize("name", SAMPLES)
def test_text_comes_back(rendered, name):
    pdf, _, fp3 = rendered[name]
    result = tool("pdftotext", "-enc", "UTF-8", pdf, "-")
    assert result.returncode == 0, result.stderr
    extracted = words(result.stdout)
    texts = [words(t) for t in page_texts(load_fp3(fp3.read_bytes())) if words(t)]
    # Every text of every page, in the report's own characters (Traditional Chinese included).
    missing = [t for t in texts if t not in extracted and not re.search(r"[<>&]", t)]
    assert not missing, missing[:10]
    if name in ("customers.fr3", "all_order_lines.fr3", "invoices.fr3"):
        assert re.search(r"[\u4e00-\u9fff]", extracted)


def grey_blocks(path, block=16):
    from PIL import Image
    image = Image.open(path).convert("L")
    small = image.resize((image.width // block, image.height // block), Image.BOX, box=(0, 0, image.width // block * block, image.height // block * block))
    return image.size, small


@needs
@pytest.mark.parametrize("name", SAMPLES)
def test_pages_look_like_the_image_export(rendered, name, tmp_path):
    """pdftoppm's drawing of each page at 96 dpi against the image export's PNG of the page: the
    same size, and the mean grey of every 16 x 16 square within 30 of 255 levels. The rasterisers
    differ at edges (antialiasing, pdftoppm's hinting and whole-pixel glyph placement), which
    moves a square's mean by up to about 17 levels on these reports; text, frames, barcodes and
    pictures that are missing or a few pixels off move the squares they cover by 40 or more."""
    from PIL import ImageChops
    pdf, pngs, _ = rendered[name]
    tool("pdftoppm", "-r", "96", "-png", pdf, tmp_path / "p")
    drawn = sorted(tmp_path.glob("p-*.png"), key=lambda p: int(p.stem.split("-")[-1]))
    assert len(drawn) == len(pngs)
    for ours, theirs in zip(drawn, pngs):
        size_a, a = grey_blocks(ours)
        size_b, b = grey_blocks(theirs)
        assert size_a == size_b, (ours.name, size_a, size_b)
        worst = max(ImageChops.difference(a, b).getdata())
        assert worst <= 30, (theirs.name, worst)


@needs
def test_reproducible_bytes_with_source_date_epoch(tmp_path):
    env = dict(os.environ, SOURCE_DATE_EPOCH="1700000000")
    render(REPORTS / "invoices.fr3", tmp_path / "a.pdf", "pdf", env)
    render(REPORTS / "invoices.fr3", tmp_path / "b.pdf", "pdf", env)
    a, b = (tmp_path / "a.pdf").read_bytes(), (tmp_path / "b.pdf").read_bytes()
    assert a == b
    assert b"/CreationDate(D:20231114221320Z)" in a


@needs
def test_invoices_have_bookmarks_to_their_pages(rendered):
    import pikepdf
    with pikepdf.open(rendered["invoices.fr3"][0]) as doc:
        with doc.open_outline() as outline:
            titles = [item.title for item in outline.root]
        assert titles[:2] == ["Invoice 1", "Invoice 2"] and len(titles) == 30
        assert doc.Root.PageMode == "/UseOutlines"
