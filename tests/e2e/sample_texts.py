"""What a report shows, to look for in a written file: every text object's text on its prepared
pages, line by line, as `reportserver render` prepares it (FP3). Bar codes and other drawn objects
are pictures in the written files, so their texts are not looked for."""
import csv
import io
import re
import xml.etree.ElementTree as ET
import zlib

from fp3 import SIGNATURE
from test_render import render

# Control characters, and the private-use characters U+E000..U+E01F the prepared pages keep them as.
CONTROL = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\ue000-\ue008\ue00b\ue00c\ue00e-\ue01f]")


def prepared_root(data):
    """The pages of an FP3 file. Texts from the data may hold control characters; files of older
    builds kept them as character references that XML 1.0 does not allow, which are read as
    nothing here (the written documents leave them out too)."""
    assert data[:8] == SIGNATURE
    content = zlib.decompress(data[28:])
    content = re.sub(rb"&#(?:x0*[0-8bcefBCEF]|x0*1[0-9a-fA-F]|0*(?:[0-8]|1[1-9]|2[0-9]|3[01]));", b"", content)
    return ET.fromstring(content)


def report_lines(template, workdir):
    """The non-empty lines of every text of the prepared report, and its page count."""
    out = workdir / (template.stem.replace("&", "_") + ".fp3")
    render(template, out)
    root = prepared_root(out.read_bytes())
    lines = []
    texts = [e.get("Text") for e in root.iter() if e.tag.endswith("MemoView") and e.get("Text") is not None]
    for text in texts:
        for line in CONTROL.sub("", text).replace("\r\n", "\n").split("\n"):
            if line.strip():
                lines.append(line.strip())
    return lines, int(root.get("PageCount"))


def csv_text(path):
    """The cells of a CSV file written by LibreOffice (UTF-8), one per line."""
    rows = csv.reader(io.StringIO(path.read_text(encoding="utf-8-sig")))
    return "\n".join(cell for row in rows for cell in row)


def missing(lines, text):
    """The lines that do not appear in `text` (spaces as the reader may have joined them)."""
    flat = " ".join(text.split())
    return [line for line in dict.fromkeys(lines) if " ".join(line.split()) not in flat]
