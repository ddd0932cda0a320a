"""HTML results over HTTP: the index page that frames them, the files in the session folder, the
toolbar in each page document, printing, picture formats and the page range."""
import re
import time
from html.parser import HTMLParser

import pytest

from conftest import set_config
from http_client import get

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source", "track", "wbr"}


class Structure(HTMLParser):
    """Checks that elements nest: every end tag closes the innermost open element."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open, self.problems, self.scripts = [], [], 0

    def handle_starttag(self, tag, attrs):
        if tag == "script":
            self.scripts += 1
        if tag not in VOID:
            self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        pass

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if tag in ("td", "tr") and self.open and self.open[-1] != tag and tag in self.open:
            # HTML closes table cells and rows implicitly; unwind to the matching one.
            while self.open[-1] != tag:
                self.open.pop()
        if not self.open or self.open[-1] != tag:
            self.problems.append("unexpected </%s> with %s open" % (tag, self.open[-3:]))
            return
        self.open.pop()


def structure(text):
    parser = Structure()
    parser.feed(text)
    parser.close()
    return parser


def run(server, query):
    reply = get(server.port, "/result?" + query)
    session = reply.header("SessionId")
    return reply, session, server.site / "htdocs" / session if session else None


def index_target(reply):
    match = re.search(r"frRequestServer\('(/sid_f[0-9A-F]{32}/[^']+)'\)", reply.body.decode("utf-8"))
    return match.group(1) if match else None


@pytest.mark.parametrize("query, index, files, absent", [
    ("", "index.1.html", ["index.html", "index.1.html", "index.2.html"], ["index.main.html"]),
    ("&multipage=0&pagenav=0", "index.html", ["index.html"], ["index.1.html", "index.main.html"]),
    ("&multipage=0&pagenav=1", "index.main.html", ["index.html", "index.main.html"], ["index.1.html"]),
    ("&multipage=1&pagenav=0", "index.1.html", ["index.1.html", "index.2.html"], ["index.html"]),
    ("&print=1&multipage=1&pagenav=1", "index.html", ["index.html"], ["index.1.html", "index.main.html"]),
])
def test_index_page_names_the_body_document(server, query, index, files, absent):
    server.start()
    reply, session, folder = run(server, "report=all_order_lines.fr3" + query)
    assert reply.status == 200, reply.body[:300]
    assert reply.header("Content-type") == "text/html"
    assert index_target(reply) == "/%s/%s" % (session, index)
    for name in files:
        assert (folder / name).is_file(), name
    for name in absent:
        assert not (folder / name).exists(), name
    body = get(server.port, "/%s/%s" % (session, index))
    assert body.status == 200
    parsed = structure(body.body.decode("utf-8"))
    assert parsed.problems == []


def test_toolbar_of_each_page_document(server):
    server.start()
    reply, session, folder = run(server, "report=all_order_lines.fr3")
    pages = sorted(int(p.name.split(".")[1]) for p in folder.glob("index.*.html") if p.name.split(".")[1].isdigit())
    last = pages[-1]
    assert last > 2
    first = (folder / "index.1.html").read_text(encoding="utf-8")
    assert 'value="1" size="4"' in first and 'value="%d" size="4" readonly' % last in first
    assert "name=\"prev\" value=\"\" disabled=disabled title=\"Previous\" onclick=\"frRequestServer('/%s/index.0.html')\"" % session in first
    end = (folder / ("index.%d.html" % last)).read_text(encoding="utf-8")
    assert "name=\"next\" value=\"\" disabled=disabled title=\"Next\" onclick=\"frRequestServer('/%s/index.%d.html')\"" % (session, last + 1) in end
    single = run(server, "report=all_order_lines.fr3&multipage=0&pagenav=1")[2] / "index.main.html"
    text = single.read_text(encoding="utf-8")
    assert "print_button" in text and "refresh_button" in text and "first_button" not in text
    no_nav = run(server, "report=all_order_lines.fr3&multipage=1&pagenav=0")[2] / "index.1.html"
    assert "print_button" not in no_nav.read_text(encoding="utf-8")


def test_printable_page_prints_itself_and_has_no_toolbar(server):
    server.start()
    reply, session, folder = run(server, "report=customers.fr3&print=1")
    text = (folder / "index.html").read_text(encoding="utf-8")
    assert '<script language="javascript" type="text/javascript"> print();</script>' in text
    assert "print_button" not in text


def test_page_range_limits_the_pages(server):
    server.start()
    reply, session, folder = run(server, "report=all_order_lines.fr3&pagerange=2-3")
    names = sorted(p.name for p in folder.glob("index.*.html"))
    assert names == ["index.1.html", "index.2.html"]


@pytest.mark.parametrize("picsformat, extension", [("jpg", "png"), ("", "png"), ("gif", "gif"), ("png", "png")])
def test_pictures_in_the_configured_format(server, site, picsformat, extension):
    set_config(site / "conf" / "config.xml", "server.exports.html.picsformat", picsformat)
    server.start()
    reply, session, folder = run(server, "report=invoices.fr3&multipage=0&pagenav=0")
    pictures = [p for p in folder.iterdir() if p.name.startswith("index.img") or "img" in p.name]
    assert pictures, sorted(p.name for p in folder.iterdir())
    assert {p.suffix for p in pictures} == {"." + extension}
    document = (folder / "index.html").read_text(encoding="utf-8")
    first = re.search(r'<img src="([^"]+)"', document).group(1)
    assert get(server.port, first).status == 200


def test_other_index_file_name_writes_the_result_under_it(server, site):
    set_config(site / "conf" / "config.xml", "server.http.indexfile", "report.html")
    server.start()
    reply, session, folder = run(server, "report=customers.fr3")
    assert (folder / "report.html").is_file() and (folder / "report.1.html").is_file()
    assert index_target(reply) == "/%s/report.1.html" % session  # the page the index shows exists


@pytest.mark.parametrize("allinonefolder, indexfile", [("no", "index.html"), ("yes", "report.html"),
                                                       ("no", "report.html")])
@pytest.mark.parametrize("query", ["", "&multipage=0&pagenav=1", "&multipage=1&pagenav=0", "&multipage=0&pagenav=0",
                                   "&format=html5", "&format=html5&multipage=0&pagenav=1"])
def test_other_file_settings_still_give_a_working_result(server, site, allinonefolder, indexfile, query):
    """Whatever the folder and file settings, the index page shows a document that exists, its
    pictures load and the toolbar's page buttons lead to pages that exist."""
    set_config(site / "conf" / "config.xml", "server.exports.html.allinonefolder", allinonefolder)
    set_config(site / "conf" / "config.xml", "server.http.indexfile", indexfile)
    server.start()
    reply = get(server.port, "/result?report=invoices.fr3" + query)
    assert reply.status == 200, reply.body[:300]
    target = index_target(reply)
    assert target, reply.body[:500]
    page = get(server.port, target)
    assert page.status == 200, target
    text = page.body.decode("utf-8")
    assert "Invoice 1" in text
    for src in re.findall(r'<img src="([^"]+)"', text)[:3]:
        assert get(server.port, "/" + src).status == 200, src
    for link in sorted(set(re.findall(r"frRequestServer\('([^']+)'\)", text)))[:4]:
        if not re.search(r"/(index|report)(\.files/|\.)0\.html$", link):  # before the first page
            assert get(server.port, link).status == 200, link


def test_layered_pages_in_the_session_folder(server):
    server.start()
    reply, session, folder = run(server, "report=invoices.fr3&format=html5")
    assert reply.status == 200
    page = (folder / "index.1.html").read_text(encoding="utf-8")
    assert "<svg xmlns=" in page and ">INV000001</text>" in page  # the bar code, as inline SVG
    assert structure(page).problems == []
    single = run(server, "report=invoices.fr3&format=html5&multipage=0&pagenav=0")
    assert index_target(single[0]) == "/%s/index.html" % single[1]
    joined = (single[2] / "index.html").read_text(encoding="utf-8")
    assert joined.count("<style>") == 1 and joined.rstrip().endswith("</style>")


def test_files_in_session_folders_are_sent_without_directives(server, site):
    (site / "htdocs" / "plain.html").write_text('<p><!--#echo var="SERVER_NAME"--></p>', encoding="utf-8")
    server.start()
    time.sleep(0.5)  # the start removes session folders of earlier runs
    session = site / "htdocs" / ("sid_f" + "0" * 32)
    session.mkdir(parents=True)
    (session / "page.html").write_text('<p><!--#echo var="SERVER_NAME"--></p>', encoding="utf-8")
    assert get(server.port, "/sid_f%s/page.html" % ("0" * 32)).body == b'<p><!--#echo var="SERVER_NAME"--></p>'
    assert b"<!--#echo" not in get(server.port, "/plain.html").body
