"""`reportserver render ... --format html5`: every sample becomes one HTML5 document that parses,
whose tags balance, whose pages are all there, and in which report text never turns into markup."""
import re
import subprocess
from html.parser import HTMLParser

import pytest

from conftest import BINARY, ROOT

REPORTS = ROOT / "site" / "reports"
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


class Structure(HTMLParser):
    """Checks that every element is closed in order and collects what the checks need."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.errors = []
        self.pages = 0
        self.scripts = 0
        self.images = 0
        self.text = []
        self.in_style = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "div" and re.fullmatch(r"page\d+", attrs.get("id") or ""):
            self.pages += 1
        if tag == "script":
            self.scripts += 1
        if tag == "img":
            self.images += 1
            if not (attrs.get("src") or "").startswith("data:image/png;base64,"):
                self.errors.append(f"picture not embedded: {attrs.get('src', '')[:40]}")
        self.in_style = tag == "style"
        if tag not in VOID:
            self.stack.append((tag, self.getpos()))

    def handle_startendtag(self, tag, attrs):
        if tag not in VOID and tag not in {"line", "rect", "ellipse", "polygon", "polyline", "path", "image"}:
            self.errors.append(f"self-closed <{tag}/> at {self.getpos()}")

    def handle_endtag(self, tag):
        self.in_style = False
        if tag in VOID:
            return
        if not self.stack:
            self.errors.append(f"</{tag}> without an open element at {self.getpos()}")
            return
        open_tag, pos = self.stack.pop()
        if open_tag != tag:
            self.errors.append(f"<{open_tag}> opened at {pos} closed by </{tag}> at {self.getpos()}")

    def handle_data(self, data):
        if not self.in_style:
            self.text.append(data)


def render_html5(template, out):
    result = subprocess.run([str(BINARY), "render", str(template), "-o", str(out), "--format", "html5"],
                            capture_output=True, text=True, timeout=600)
    assert result.returncode == 0, result.stderr
    match = re.search(r": (\d+) pages? written to ", result.stdout)
    assert match, result.stdout
    return int(match.group(1))


@pytest.mark.parametrize("sample", sorted(p.name for p in REPORTS.glob("*.fr3")))
def test_every_sample_renders_to_a_balanced_document(sample, tmp_path):
    out = tmp_path / "report.html"
    page_count = render_html5(REPORTS / sample, out)
    html = out.read_text(encoding="utf-8")
    assert html.startswith("<!doctype html>")
    parser = Structure()
    parser.feed(html)
    parser.close()
    assert parser.errors == []
    assert [tag for tag, _ in parser.stack] == []
    assert parser.pages == page_count
    assert parser.scripts == 0
    assert "".join(parser.text).strip(), "no text on the pages"
    assert "<style>" in html and ".page{" in html


def test_memo_text_that_looks_like_markup_stays_text(tmp_path):
    template = tmp_path / "markup.fr3"
    source = (REPORTS / "customers.fr3").read_text(encoding="utf-8")
    # A report title that tries to run a script and to close the surrounding element.
    injected = "&lt;/div&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;img src=x onerror=alert(2)&gt;"
    source, replaced = re.subn(r'Text="Customers"', f'Text="{injected}"', source, count=1)
    assert replaced == 1
    template.write_text(source, encoding="utf-8")
    out = tmp_path / "markup.html"
    result = subprocess.run([str(BINARY), "render", str(template), "-o", str(out), "--format", "html5",
                             "--database", f"sqlite3:{ROOT / 'site' / 'data' / 'demo.sqlite'}"],
                            capture_output=True, text=True, timeout=600)
    if result.returncode != 0 and "demo.sqlite" in result.stderr:
        pytest.skip("demo database not built")
    assert result.returncode == 0, result.stderr
    html = out.read_text(encoding="utf-8")
    parser = Structure()
    parser.feed(html)
    assert parser.scripts == 0
    assert parser.errors == []
    assert "&lt;script&gt;alert(1)&lt;/script&gt;" in html
    assert "<script>alert(1)</script>" in "".join(parser.text)
