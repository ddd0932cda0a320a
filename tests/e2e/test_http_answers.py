"""Answers of the HTTP server for documents: static files, folder index, SSI, gzip, errors, logs."""
import pytest

from conftest import set_config
from http_client import Reply, basic, exchange, get, gunzip, md5_hex, wait_for


def write(site, name, data):
    path = site / "htdocs" / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data if isinstance(data, bytes) else data.encode())
    return path


def test_static_file_and_folder_index(site, server):
    write(site, "docs/a.txt", "plain text")
    write(site, "docs/index.html", "<p>folder index</p>")
    server.start()
    r = get(server.port, "/docs/a.txt")
    assert r.status == 200 and r.body == b"plain text"
    assert r.header("Content-type") == "text/plain"
    for target in ("/docs/", "/docs"):
        r = get(server.port, target)
        assert r.status == 200, target
        assert r.body == b"<p>folder index</p>"
    r = get(server.port, "/")
    assert r.status == 200 and b"<h1>VivoRedevo Server</h1>" in r.body  # the start page, expanded


def test_header_order_of_a_file_answer(site, server):
    write(site, "page.css", "body{}")
    server.start()
    r = get(server.port, "/page.css")
    assert r.status_line == "HTTP/1.1 200"
    assert r.names() == ["Server", "Content-type", "Cache-Control", "Pragma", "Accept-ranges", "Last-Modified",
                         "Expires", "Content-length", "Connection", "Content-MD5", "X-Powered-By"]
    assert "Last-Modified:" in r.lines[5] and not r.lines[5].startswith("Last-Modified: ")
    assert r.header("Server") == "VivoRedevo VCL Enterprise"
    assert r.header("Connection") == "Close"
    assert r.header("Content-MD5") == md5_hex(b"body{}")
    assert r.lines[5].endswith(" GMT")


def test_no_cache_lines_follow_the_setting(site, server):
    set_config(server.conf / "config.xml", "server.http.nocacheheader", "no")
    server.start()
    assert "Cache-Control" not in get(server.port, "/").names()


def test_gzip_answer_carries_digest_of_compressed_bytes(site, server):
    text = "compress me " * 500
    write(site, "big.txt", text)
    write(site, "pic.png", b"\x89PNG" + b"\0" * 100)
    server.start()
    r = get(server.port, "/big.txt", ["Accept-Encoding: gzip, deflate"])
    assert r.header("Content-Encoding") == "gzip"
    assert gunzip(r.body).decode() == text
    assert r.header("Content-MD5") == md5_hex(r.body)
    assert int(r.header("Content-length")) == len(r.body)
    assert r.body[3] & 0x08 and r.body[10:18] == b"big.txt\0"  # file name in the gzip header
    assert get(server.port, "/pic.png", ["Accept-Encoding: gzip"]).header("Content-Encoding") is None
    assert get(server.port, "/big.txt").header("Content-Encoding") is None


def test_gzip_off_by_setting(site, server):
    set_config(server.conf / "config.xml", "server.http.compression", "no")
    set_config(server.conf / "config.xml", "server.http.mic", "no")
    server.start()
    r = get(server.port, "/", ["Accept-Encoding: gzip"])
    assert r.header("Content-Encoding") is None and r.header("Content-MD5") is None


def test_ssi_page_includes_and_echoes(site, server):
    write(site, "part.inc", "included part")
    write(site, "ssi.shtml", '<b><!--#include virtual="part.inc"--></b>|<!--#echo var="SERVER_NAME"-->|')
    write(site, "raw.txt", '<!--#include virtual="part.inc"-->')
    server.start()
    r = get(server.port, "/ssi.shtml")
    assert r.status == 200
    assert r.body == b"<b>included part</b>|VivoRedevo Server|"
    assert get(server.port, "/raw.txt").body == b'<!--#include virtual="part.inc"-->'


def test_getvariable(server):
    server.start()
    r = get(server.port, "/?getvariable=SERVER_NAME")
    assert r.status == 200 and r.body == b"VivoRedevo Server"
    assert get(server.port, "/?getvariable=NO_SUCH_VARIABLE").status == 404


def test_missing_document_gets_the_404_page_and_an_error_line(server):
    server.start()
    r = get(server.port, "/missing/page.html")
    assert r.status_line == "HTTP/1.1 404"
    assert b"404" in r.body and r.header("Content-type") == "text/html"
    assert r.names()[:1] == ["Server"] and r.names()[-2:] == ["Connection", "Content-length"]
    assert wait_for(lambda: "missing/page.html document not found" in server.log("error.log"))


@pytest.mark.parametrize("target", ["/../conf/config.xml", "/docs/../../conf/users.xml", "/%2e%2e/conf/users.xml",
                                    "/..%5cconf%5cusers.xml"])
def test_parent_paths_are_forbidden(server, target):
    server.start()
    r = get(server.port, target)
    assert r.status_line == "HTTP/1.1 403 Forbidden"
    assert r.body == b""


@pytest.mark.parametrize("target", ["/?foo=1", "/result?format=pdf", "/x?report="])
def test_query_without_report_is_forbidden(server, target):
    server.start()
    assert get(server.port, target).status == 403


def test_post_without_report_is_forbidden(server):
    server.start()
    assert get(server.port, "/index.html", method="POST", body=b"a=1").status == 403


@pytest.mark.parametrize("report", ["../conf/users.xml", "/etc/passwd", "C:\\x.fr3", "a/../../b.fr3"])
def test_report_outside_the_reports_folder_is_forbidden(server, report):
    server.start()
    assert get(server.port, "/result?report=" + report.replace("\\", "%5C")).status == 403


def test_access_referer_and_agent_lines(server):
    server.start()
    get(server.port, "/index.html?x=%41%0d%0aforged", ["Referer: http://ref.example/", "User-Agent: Tester/1.0"])
    assert wait_for(lambda: "index.html?x=A%0D%0Aforged" in server.log("access.log"))
    access = server.log("access.log").splitlines()[-1].split("\t")
    assert access[1].startswith("sid_f") and len(access[1]) == 37 and access[2] == "127.0.0.1"
    assert wait_for(lambda: "127.0.0.1\thttp://ref.example/" in server.log("referer.log"))
    assert wait_for(lambda: "127.0.0.1\tTester/1.0" in server.log("agent.log"))


def test_head_answers_headers_only_and_other_methods_501(site, server):
    write(site, "h.txt", "0123456789")
    server.start()
    r = Reply(exchange(server.port, b"HEAD /h.txt HTTP/1.1\r\nHost: x\r\n\r\n"))
    assert r.status == 200 and r.header("Content-length") == "10" and r.body == b""
    r = get(server.port, "/h.txt", method="DELETE")
    assert r.status_line == "HTTP/1.1 501 Not Implemented"
    assert wait_for(lambda: "\th.txt" in server.log("access.log"))


def test_export_redirect_file_carries_its_name(site, server):
    write(site, "out/result.pdf", b"%PDF-1.4")
    server.start()
    # Without a report engine, export_redirect of a permitted report serves the file with its name.
    r = get(server.port, "/result?report=sample.fr3&export_redirect=/out/result.pdf")
    assert r.status == 200 and r.body == b"%PDF-1.4"
    assert r.header("Content-Disposition") == 'inline; filename="result.pdf"'
    assert r.names()[:3] == ["Server", "Content-type", "Content-Disposition"]


def test_msie_gets_gzip_only_for_large_text_types(site, server):
    write(site, "small.html", "<p>" + "s" * 100 + "</p>")
    write(site, "large.html", "<p>" + "l" * 5000 + "</p>")
    write(site, "large.js", "var x = '" + "j" * 5000 + "';")
    server.start()
    msie = ["Accept-Encoding: gzip", "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"]
    assert get(server.port, "/small.html", msie).header("Content-Encoding") is None
    assert get(server.port, "/large.html", msie).header("Content-Encoding") == "gzip"
    assert get(server.port, "/large.js", msie).header("Content-Encoding") is None
    assert get(server.port, "/large.js", ["Accept-Encoding: gzip"]).header("Content-Encoding") == "gzip"


def test_answers_that_are_not_files_carry_the_zero_date(server):
    server.start()
    r = get(server.port, "/?getvariable=SERVER_NAME")
    assert r.header("Last-Modified") == "Sat, 30 Dec 1899 00:00:00 GMT"
    assert r.header("Expires") == "Sat, 30 Dec 1899 00:00:00 GMT"
