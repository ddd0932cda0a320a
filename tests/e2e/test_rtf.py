"""RTF results as users open them: every sample report written by `reportserver render --format rtf`
opens in LibreOffice (all files converted in one call per target format) with every text of its
prepared pages and as many pages as the report has, and reads in unrtf; a report with rich text,
pictures, a hyperlink and HTML tags keeps them; the server answers format=rtf with the document
and applies its RTF settings (page breaks, pictures)."""
import base64
import html
import re
import shutil
import struct
import subprocess
import zipfile
import zlib

import pytest

import office_reader
from conftest import Server, set_config
from fp3 import load_fp3
from test_reports import run_report
from test_render import REPORTS, fp3_info, render, run

SAMPLES = sorted(p.name for p in REPORTS.glob("*.fr3"))
UNRTF = shutil.which("unrtf")


def collapse(text):
    return " ".join(text.split())


def png(width, height, rgb):
    """A small opaque PNG of one colour."""
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


RICH_TEXT = (r"{\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}{\f1\froman Times New Roman;}}"
             r"{\colortbl;\red0\green0\blue255;}\pard\f1\cf1 Rich blue text\par\pard\f0 second line \u21488?北\par}")

FEATURES_REPORT = """<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ReportOptions.Name="Features {1}">
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="Title" Top="0" Height="320">
      <TfrxMemoView Name="Link" Width="300" Height="20" Text="Visit {us} \\ here" URL="http://example.com/?q=&quot;x&quot;"/>
      <TfrxMemoView Name="Tags" Top="20" Width="300" Height="20" AllowHTMLTags="True"
                    Text="&lt;b&gt;Bold&lt;/b&gt; and &lt;font color=&quot;#FF0000&quot;&gt;red&lt;/font&gt;"/>
      <TfrxRichView Name="Rich" Top="50" Width="400" Height="80" RichText="%s"/>
      <TfrxPictureView Name="Logo" Top="140" Width="64" Height="64" Picture.Data="%s"/>
      <TfrxMemoView Name="Lines" Top="220" Width="300" Height="40" Text="first&#10;second" Color="65535"
                    Frame.Typ="ftLeft,ftRight,ftTop,ftBottom"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
""" % (html.escape(RICH_TEXT, quote=True), base64.b64encode(png(16, 16, (200, 30, 30))).decode())


def report_texts(template, tmp_path):
    """(page count, the texts of the text objects on the prepared pages) of a template. Bar codes
    carry a text too, but show it as part of their picture."""
    fp3 = tmp_path / (template.stem + ".fp3")
    render(template, fp3)
    count, _, _ = fp3_info(fp3)
    root = load_fp3(fp3.read_bytes())
    return count, [e.get("Text") for e in root.iter("TfrxMemoView") if e.get("Text")]


@pytest.fixture(scope="module")
def samples(tmp_path_factory):
    """Every sample as RTF and its prepared texts, and LibreOffice's text and PDF of each."""
    folder = tmp_path_factory.mktemp("rtf")
    result = {}
    for sample in SAMPLES:
        template = REPORTS / sample
        rtf = folder / (template.stem + ".rtf")
        written = run("render", template, "-o", rtf, "--format", "rtf")
        assert written.returncode == 0, written.stderr
        result[sample] = {"rtf": rtf, "prepared": report_texts(template, folder)}
    if office_reader.available():
        files = [result[s]["rtf"] for s in SAMPLES]
        for target, key in (("txt:Text (encoded):UTF8", "txt"), ("pdf", "pdf")):
            for sample, converted in zip(SAMPLES, office_reader.convert(files, target, folder / key)):
                result[sample][key] = converted
    return result


def balanced(data):
    """Braces balance outside escapes, and never close more than is open."""
    depth = 0
    i = 0
    while i < len(data):
        c = data[i]
        if c == ord("\\"):
            i += 2
            continue
        if c == ord("{"):
            depth += 1
        elif c == ord("}"):
            depth -= 1
            if depth < 0:
                return False
        i += 1
    return depth == 0


@pytest.mark.parametrize("sample", SAMPLES)
def test_sample_is_plain_balanced_rtf(samples, sample):
    data = samples[sample]["rtf"].read_bytes()
    assert data.startswith(b"{\\rtf1\\ansi\r\n{\\fonttbl")
    assert max(data) < 0x80, "everything beyond ASCII is escaped"
    assert balanced(data)


@pytest.mark.parametrize("sample", SAMPLES)
def test_libreoffice_shows_every_text_and_page(samples, sample):
    if not office_reader.available():
        pytest.skip("LibreOffice (soffice) is not installed")
    entry = samples[sample]
    assert entry["txt"] and entry["pdf"], "LibreOffice could not open " + sample
    shown = collapse(entry["txt"].read_text(encoding="utf-8-sig"))
    pages, texts = entry["prepared"]
    missing = [t for t in texts if collapse(t) and collapse(t) not in shown]
    assert not missing, missing[:10]
    info = subprocess.run(["pdfinfo", str(entry["pdf"])], capture_output=True, text=True, check=True).stdout
    assert int(re.search(r"Pages:\s+(\d+)", info).group(1)) == pages


@pytest.mark.skipif(UNRTF is None, reason="unrtf is not installed")
@pytest.mark.parametrize("sample", SAMPLES)
def test_unrtf_reads_every_text(samples, sample):
    entry = samples[sample]
    texts = [collapse(t) for t in entry["prepared"][1] if collapse(t)]
    # Its text output shows characters beyond ASCII as "?"; its HTML output keeps them.
    # --nopict: unrtf would otherwise write the pictures into the working folder.
    text = collapse(subprocess.run([UNRTF, "--nopict", "--text", str(entry["rtf"])], capture_output=True,
                                   check=True).stdout.decode("latin-1"))
    missing = [t for t in texts if t.isascii() and t not in text]
    assert not missing, missing[:10]
    page = subprocess.run([UNRTF, "--nopict", "--html", str(entry["rtf"])], capture_output=True,
                          check=True).stdout.decode()
    shown = collapse(html.unescape(re.sub(r"<[^>]*>", " ", page)))
    missing = [t for t in texts if t not in shown]
    assert not missing, missing[:10]


def test_rich_text_pictures_links_and_tags_survive(tmp_path):
    template = tmp_path / "features.fr3"
    template.write_text(FEATURES_REPORT, encoding="utf-8")
    rtf = tmp_path / "features.rtf"
    render(template, rtf, "--format", "rtf")
    data = rtf.read_bytes()
    assert balanced(data)
    assert b"{\\title Features \\{1\\}}" in data
    assert b'HYPERLINK "http://example.com/?q=%22x%22"' in data
    assert b"\\pngblip\r\n89504E47" in data
    assert b"Times New Roman;}" in data  # the rich text's font joined the document's table
    if not office_reader.available():
        pytest.skip("LibreOffice (soffice) is not installed")
    converted = office_reader.convert([rtf], "odt", tmp_path / "odt")[0]
    assert converted, "LibreOffice could not open the document"
    with zipfile.ZipFile(converted) as odt:
        content = odt.read("content.xml").decode()
        pictures = [n for n in odt.namelist() if n.startswith("Pictures/")]
    text = collapse(html.unescape(re.sub(r"<[^>]*>", " ", content)))
    for expected in ("Visit {us} \\ here", "Bold and red", "Rich blue text", "second line 台北", "first second"):
        assert expected in text, (expected, text)
    assert 'xlink:href="http://example.com/?q=%22x%22"' in content
    assert len(pictures) == 1


def test_server_answers_rtf_with_its_settings(site):
    server = Server(site)
    server.start()
    try:
        r, file = run_report(server.port, "report=invoices.fr3&format=rtf")
        assert re.search(r"export_redirect=/sid_f[0-9A-F]{32}/invoices_\d{12}\.rtf&", r.header("Location"))
        assert file.status == 200
        assert file.header("Content-type") == "application/rtf"
        assert file.body.startswith(b"{\\rtf1\\ansi")
        assert file.body.count(b"\\pard\\sect\r\n") == 29  # 30 invoices, one page each
        assert b"\\pngblip" in file.body  # the bar codes
        # A page range exports those pages only.
        r, part = run_report(server.port, "report=invoices.fr3&format=rtf&pagerange=2-3")
        assert part.body.count(b"\\pard\\sect\r\n") == 1
        assert b"Invoice 2" in part.body and b"Invoice 3" in part.body and b" Invoice 1\\cell}" not in part.body
    finally:
        server.stop()

    set_config(server.conf / "config.xml", "server.exports.rtf.pagebreaks", "no")
    set_config(server.conf / "config.xml", "server.exports.rtf.pictures", "no")
    server = Server(site)
    server.start()
    try:
        _, file = run_report(server.port, "report=invoices.fr3&format=rtf")
        assert b"\\sect" not in file.body
        assert b"\\pict" not in file.body
        assert b"Invoice 30" in file.body
    finally:
        server.stop()
