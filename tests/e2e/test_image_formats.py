"""Reports answered as pictures: the redirect names the first page's file, served with the
configured content type; singlefile gives one tall picture."""
import re
import struct

import pytest

from conftest import set_config
from test_reports import run_report

FORMATS = [
    ("jpg", "image/jpeg", b"\xff\xd8\xff"),
    ("bmp", "image/bmp", b"BM"),
    ("gif", "image/gif", b"GIF89a"),
    ("tiff", "image/tiff", b"II*\x00"),
]


def picture_size(kind, data):
    if kind == "gif":
        return struct.unpack("<HH", data[6:10])
    if kind == "bmp":
        width, height = struct.unpack("<ii", data[18:26])
        return width, abs(height)
    if kind == "jpg":
        i = 2
        while i < len(data):
            marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
            if marker in (0xC0, 0xC1, 0xC2):
                height, width = struct.unpack(">HH", data[i + 5:i + 9])
                return width, height
            i += 2 + length
    raise AssertionError("size of %s not read" % kind)


@pytest.mark.parametrize("fmt,mime,magic", FORMATS)
def test_picture_formats_answer_the_first_page(server, fmt, mime, magic):
    server.start()
    r, file = run_report(server.port, "report=invoices.fr3&format=%s" % fmt)
    ext = "tif" if fmt == "tiff" else fmt
    assert re.search(r"export_redirect=/sid_f[0-9A-F]{32}/invoices_\d{12}\.1\.%s&" % ext, r.header("Location"))
    assert file.status == 200
    assert file.header("Content-type") == mime
    assert file.body.startswith(magic)


def test_singlefile_gives_one_tall_picture(site):
    from conftest import Server
    srv = Server(site)
    set_config(srv.conf / "config.xml", "server.exports.gif.singlefile", "yes")
    srv.start()
    try:
        r, file = run_report(srv.port, "report=invoices.fr3&format=gif")
        assert re.search(r"invoices_\d{12}\.gif&", r.header("Location"))
        width, height = picture_size("gif", file.body)
        # Several A4 pages at 72 dpi stacked: far taller than one page (842 points).
        assert width < 700 and height > 2 * 842
    finally:
        srv.stop()
