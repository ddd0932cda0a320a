"""Golden outputs: every file the existing formats write for two sample reports, through the server
and through `reportserver render`, compared byte for byte with what they were when the goldens were
made. A change of the plumbing around the writers (format choice, settings, file names, result
structs, shared byte helpers) must not change a single byte.

What would differ between runs is taken out first: the session identifier (in folder names, links
and the index page) and the time stamp in result file names; SOURCE_DATE_EPOCH fixes the time for
writers that put one into their files. HTTP compression is checked on the bytes too: the gzip
answer of each non-HTML result file must be what it was (its header's file name field aside).

RS_UPDATE_GOLDEN=1 writes tests/e2e/golden/outputs.json afresh; on a mismatch the files as written
now are kept in tests/e2e/artifacts/golden/ for comparison."""
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from conftest import BINARY, ROOT, Server
from http_client import get

GOLDEN = Path(__file__).resolve().parent / "golden" / "outputs.json"
ARTIFACTS = Path(__file__).resolve().parent / "artifacts" / "golden"
EPOCH = "1700000000"  # 2023-11-14 22:13:20 UTC

SID = re.compile(rb"sid_f[0-9A-F]{32}")
STAMP = re.compile(r"_\d{12}\.")
TEXT_SUFFIXES = (".html", ".htm", ".css", ".svg", ".xml", ".txt", ".csv")

REPORTS = ["invoices.fr3", "sales_by_category.fr3"]
# invoices has 30 pages: its pictures are checked on the first three.
PICTURES = {"invoices.fr3": "&pagerange=1-3", "sales_by_category.fr3": ""}
SERVER_QUERIES = [
    "",
    "&multipage=0&pagenav=0",
    "&multipage=0&pagenav=1",
    "&print=1",
    "&format=html5",
    "&format=html5&multipage=0&pagenav=0",
    "&format=html5&multipage=0&pagenav=1",
    "&format=fp3",
    "&format=pdf",
    "&format=jpg{pictures}",
    "&format=bmp{pictures}",
    "&format=gif{pictures}",
    "&format=tiff{pictures}",
    "&format=xls",
    "&format=rtf",
    "&format=xml",
    "&format=ods",
    "&format=odt",
]
RENDER_FORMATS = [
    ("fp3", "fp3", []),
    ("html", "html", []),
    ("html", "html", ["--multipage"]),
    ("html5", "html", []),
    ("jpg", "jpg", []),
    ("bmp", "bmp", []),
    ("gif", "gif", []),
    ("tiff", "tif", []),
    ("png", "png", []),
    ("xls", "xls", []),
    ("rtf", "rtf", []),
    ("xml", "xml", []),
    ("ods", "ods", []),
    ("odt", "odt", []),
    ("pdf", "pdf", []),
]


def normalised(name, data, replacements=()):
    if name.endswith(TEXT_SUFFIXES):
        data = SID.sub(b"SID", data)
        for old, new in replacements:
            data = data.replace(old, new)
    return data


def digest(data):
    return "%d:%s" % (len(data), hashlib.sha256(data).hexdigest()[:32])


def folder_files(folder, replacements=()):
    """name (relative, with the stamp taken out) -> (normalised bytes)."""
    files = {}
    for path in sorted(p for p in folder.rglob("*") if p.is_file()):
        name = STAMP.sub("_STAMP.", path.relative_to(folder).as_posix())
        files[name] = normalised(name, path.read_bytes(), replacements)
    return files


def gzip_member_body(data):
    """A gzip member without its header's file name field, which names the session folder."""
    assert data[:4] == b"\x1f\x8b\x08\x08", data[:4]
    end = data.index(b"\0", 10)
    return data[:10] + data[end + 1:]


def server_case(server, report, query):
    reply = get(server.port, "/result?report=%s%s" % (report, query), ["Accept-Encoding: gzip"])
    session = reply.header("SessionId") or ""
    answer = {"status": reply.status, "type": reply.header("Content-type"),
              "encoding": reply.header("Content-Encoding"),
              "location": STAMP.sub("_STAMP.", SID.sub(b"SID", (reply.header("Location") or "").encode()).decode())}
    files = {}
    body = reply.body
    if reply.header("Content-Encoding") == "gzip":
        body = gzip.decompress(body)
    if reply.status == 200:
        files["(answer)"] = SID.sub(b"SID", body)
    folder = server.site / "htdocs" / session
    if session and folder.is_dir():
        files.update(folder_files(folder))
    location = reply.header("Location") or ""
    target = re.search(r"export_redirect=(/[^&]+)", location)
    if target and not target.group(1).endswith(".html"):
        # The result file as the browser fetches it, compressed where the server compresses.
        fetched = get(server.port, target.group(1), ["Accept-Encoding: gzip"])
        answer["fetch"] = [fetched.status, fetched.header("Content-type"), fetched.header("Content-Encoding")]
        if fetched.header("Content-Encoding") == "gzip":
            files["(gzip answer)"] = gzip_member_body(fetched.body)
    return answer, files


def percent_encoded(text):
    return "".join(c if c.isalnum() else "%%%02X" % ord(c) for c in text)


def render_case(tmp_path, report, fmt, ext, extra):
    out = tmp_path / "render" / ("%s-%s%s" % (report, fmt, "".join(extra)))
    out.mkdir(parents=True)
    template = ROOT / "site" / "reports" / report
    target = out / (Path(report).stem + "." + ext)
    env = dict(os.environ, SOURCE_DATE_EPOCH=EPOCH)
    result = subprocess.run([str(BINARY), "render", str(template), "-o", str(target), "--format", fmt, *extra],
                            capture_output=True, timeout=600, env=env)
    # The HTML navigator carries the template's path percent-encoded: the checkout's folder must
    # not be part of the golden bytes either.
    replacements = [(str(out).encode(), b"OUT"), (str(ROOT).encode(), b"ROOT"),
                    (percent_encoded(str(ROOT)).encode(), b"ROOT")]
    answer = {"exit": result.returncode,
              "stdout": result.stdout.replace(str(out).encode(), b"OUT").replace(str(ROOT).encode(), b"ROOT").decode()}
    return answer, folder_files(out, replacements)


def collect(site, tmp_path):
    cases = {}
    os.environ["SOURCE_DATE_EPOCH"] = EPOCH  # inherited by the server process
    server = Server(site)
    try:
        server.start()
        for report in REPORTS:
            for query in SERVER_QUERIES:
                q = query.format(pictures=PICTURES[report])
                cases["server %s%s" % (report, q)] = server_case(server, report, q)
    finally:
        server.stop()
        os.environ.pop("SOURCE_DATE_EPOCH", None)
    for report in REPORTS:
        for fmt, ext, extra in RENDER_FORMATS:
            cases["render %s --format %s%s" % (report, fmt, "".join(" " + e for e in extra))] = \
                render_case(tmp_path, report, fmt, ext, extra)
    return cases


def as_json(cases):
    return {name: {"answer": answer, "files": {f: digest(data) for f, data in files.items()}}
            for name, (answer, files) in cases.items()}


def keep_artifacts(cases):
    shutil.rmtree(ARTIFACTS, ignore_errors=True)
    for name, (_, files) in cases.items():
        folder = ARTIFACTS / re.sub(r"[^A-Za-z0-9_.=-]+", "_", name)
        for f, data in files.items():
            path = folder / f.replace("(", "").replace(")", "").replace(" ", "_")
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)


def test_existing_formats_write_their_golden_bytes(site, tmp_path):
    cases = collect(site, tmp_path)
    now = as_json(cases)
    if os.environ.get("RS_UPDATE_GOLDEN"):
        GOLDEN.parent.mkdir(exist_ok=True)
        GOLDEN.write_text(json.dumps(now, indent=1, sort_keys=True) + "\n")
    golden = json.loads(GOLDEN.read_text())
    problems = []
    for name in sorted(set(golden) | set(now)):
        if name not in now or name not in golden:
            problems.append("%s: %s" % (name, "missing now" if name not in now else "not in the goldens"))
            continue
        if now[name]["answer"] != golden[name]["answer"]:
            problems.append("%s: answer %s, golden %s" % (name, now[name]["answer"], golden[name]["answer"]))
        was, got = golden[name]["files"], now[name]["files"]
        for f in sorted(set(was) | set(got)):
            if was.get(f) != got.get(f):
                problems.append("%s: %s is %s, golden %s" % (name, f, got.get(f), was.get(f)))
    if problems:
        keep_artifacts(cases)
    assert not problems, "\n".join(problems[:40])
