"""`reportserver render --format html`: every sample report written as HTML tables parses with
balanced tags, shows its texts, links its pictures to files that exist, and, with --multipage,
becomes one page file per page behind a frame set with a navigator."""
import re
from html.parser import HTMLParser
from pathlib import Path

import pytest

from conftest import ROOT
from test_render import REPORTS, run

SAMPLES = sorted(p.name for p in REPORTS.glob("*.fr3"))

# Elements that have no closing tag, and those whose closing tag HTML lets the parser imply.
VOID = {"meta", "img", "br", "input", "link", "frame", "hr", "col"}
IMPLIED = {"td", "tr", "p", "li"}


class TagChecker(HTMLParser):
    """A tolerant structural check: every element that needs closing is closed in order."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.errors, self.images, self.text, self.tags = [], [], [], [], set()

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        if tag == "img":
            self.images.append(dict(attrs))
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        if tag == "img":
            self.images.append(dict(attrs))

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        while self.stack and self.stack[-1] != tag and self.stack[-1] in IMPLIED:
            self.stack.pop()
        if not self.stack or self.stack[-1] != tag:
            self.errors.append("</%s> closes %s" % (tag, self.stack[-1:] or "nothing"))
            return
        self.stack.pop()

    def handle_data(self, data):
        self.text.append(data)


def check(path):
    checker = TagChecker()
    checker.feed(path.read_text(encoding="utf-8"))
    checker.close()
    open_left = [t for t in checker.stack if t not in IMPLIED]
    assert not checker.errors and not open_left, (path, checker.errors[:5], open_left)
    return checker


def render_html(template, out, *extra):
    result = run("render", template, "-o", out, "--format", "html", *extra)
    assert result.returncode == 0, result.stderr
    return result


@pytest.mark.parametrize("sample", SAMPLES)
def test_each_sample_writes_a_balanced_document_with_its_pictures(sample, tmp_path):
    out = tmp_path / "report.html"
    render_html(REPORTS / sample, out)
    checker = check(out)
    assert "".join(checker.text).strip(), sample
    assert "script" not in checker.tags  # report text never becomes markup
    for image in checker.images:
        assert (tmp_path / image["src"]).is_file(), image["src"]
        assert int(image["width"]) > 0 and int(image["height"]) > 0


def test_multipage_writes_every_page_and_a_frame_set(tmp_path):
    out = tmp_path / "report.html"
    result = render_html(REPORTS / "sales_by_category.fr3", out, "--multipage")
    pages = int(re.search(r"(\d+) pages? written", result.stdout).group(1))
    folder = tmp_path / "report.files"
    for number in range(1, pages + 1):
        check(folder / ("%d.html" % number))
    assert not (folder / ("%d.html" % (pages + 1))).exists()
    frames = out.read_text(encoding="utf-8")
    assert 'src="report.files/nav.html"' in frames and 'src="report.files/1.html"' in frames
    nav = check(folder / "nav.html")
    nav_text = (folder / "nav.html").read_text(encoding="utf-8")
    assert "var frPgCnt = %d;" % pages in nav_text
    assert 'parent.location = "report.html";' in nav_text  # refresh reloads the frame set
    assert not nav.errors


def test_unknown_format_is_a_usage_error(tmp_path):
    result = run("render", REPORTS / "customers.fr3", "-o", tmp_path / "r.html", "--format", "htm")
    assert result.returncode == 2 and "html" in result.stderr
