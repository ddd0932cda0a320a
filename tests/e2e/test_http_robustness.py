"""Requests that are split, late, oversized or malformed; printing parameters; escaping."""
import socket

import pytest

from conftest import set_config
from http_client import Reply, exchange, get, wait_for


def test_header_in_several_segments_is_answered(server):
    server.start()
    r = Reply(exchange(server.port, None, pieces=[b"GET /index.ht", b"ml HTTP/1.1\r\nHo", b"st: x\r\n", b"\r\n"]))
    assert r.status == 200


def test_body_is_read_by_content_length(server):
    server.start()
    r = Reply(exchange(server.port, None, pieces=[b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nx", b"=1"]))
    assert r.status == 403  # the whole form arrived: a POST without report


def test_request_without_end_of_header_gets_408(server):
    set_config(server.conf / "config.xml", "server.http.sockettimeout", "1")
    server.start()
    r = Reply(exchange(server.port, b"GET / HTTP/1.1\r\nHost: x\r\n"))
    assert r.status_line == "HTTP/1.1 408 Request Timeout"


def test_idle_connection_ends_without_answer(server):
    set_config(server.conf / "config.xml", "server.http.sockettimeout", "1")
    server.start()
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
        assert s.recv(100) == b""


@pytest.mark.parametrize("request_bytes,status", [
    (b"GET / HTTP/1.1\r\nX: " + b"a" * 70000 + b"\r\n\r\n", 431),
    (b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 40000000\r\n\r\n", 413),
    (b"GARBAGE\r\n\r\n", 400),
    (b"GET /\r\n\r\n", 400),
    (b"GET / HTTP/1.1\r\nBad Header\r\n\r\n", 400),
    (b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: abc\r\n\r\n", 400),
])
def test_unreadable_requests(server, request_bytes, status):
    server.start()
    assert Reply(exchange(server.port, request_bytes)).status == status
    assert get(server.port, "/").status == 200  # the server carries on


@pytest.mark.parametrize("request_bytes,status_line,says", [
    # HTTP/1.1 asks for exactly one Host field; HTTP/1.0 needs none.
    (b"GET /index.html HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", b"no Host header field"),
    (b"GET /index.html HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", "HTTP/1.1 400 Bad Request", b"more than one Host"),
    (b"GET /index.html HTTP/1.0\r\nHost: a\r\nhost: a\r\n\r\n", "HTTP/1.1 400 Bad Request", b"more than one Host"),
    (b"GET /index.html HTTP/1.0\r\n\r\n", "HTTP/1.0 200", None),
    (b"GET /index.html HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 200", None),
    # A version the server does not speak is refused, not echoed back in the status line; a later
    # HTTP/1.x is answered as HTTP/1.1.
    (b"GET /index.html HTTP/9.9\r\nHost: a\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported", b"HTTP/9.9"),
    (b"GET /index.html HTTP/2.0\r\nHost: a\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported", b"HTTP/2.0"),
    (b"GET /index.html HTTP/1.7\r\nHost: a\r\n\r\n", "HTTP/1.1 200", None),
])
def test_host_field_and_protocol_version(server, request_bytes, status_line, says):
    server.start()
    r = Reply(exchange(server.port, request_bytes))
    assert r.status_line == status_line
    if says:
        assert says in r.body
    if r.status != 200:
        assert wait_for(lambda: says.decode() in server.log("error.log"))


def test_request_head_has_its_own_shorter_timeout(server):
    conf = server.conf / "config.xml"
    set_config(conf, "server.http.headtimeout", "1")
    set_config(conf, "server.http.sockettimeout", "120")
    server.start()
    # A head that never ends is cut off after the head timeout, long before the socket timeout
    # (the client would give up after 20 s).
    with socket.create_connection(("127.0.0.1", server.port), timeout=20) as s:
        s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
        assert s.recv(100).startswith(b"HTTP/1.1 408 Request Timeout")
    with socket.create_connection(("127.0.0.1", server.port), timeout=20) as s:
        assert s.recv(100) == b""  # a connection that sends nothing just ends
    # The body of a request whose head arrived in time may take longer: it has the socket timeout.
    r = Reply(exchange(server.port, None, pieces=[b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\n", b"",
                                                  b"", b"", b"", b"x=1"]))
    assert r.status == 403


def test_print_request_with_bad_copies_gets_400(server):
    set_config(server.conf / "config.xml", "server.http.allowprint", "yes")
    server.start()
    r = get(server.port, "/result?report=a.fr3&prn=2&copies=two&cacheid=sid_fX")
    assert r.status == 400
    assert b"copies" in r.body


def test_control_characters_go_into_logs_percent_encoded(server):
    server.start()
    get(server.port, "/a%09b%0d%0aINJECTED.html", ["User-Agent: agent\tx"])
    assert wait_for(lambda: "a%09b%0D%0AINJECTED.html" in server.log("access.log"))
    assert "\nINJECTED" not in server.log("access.log")
    assert wait_for(lambda: "agent%09x" in server.log("agent.log"))


def test_header_names_are_matched_at_line_start_ignoring_case(site, server):
    server.start()
    r = get(server.port, "/index.html", ["X-Note: Accept-Encoding: gzip", "accept-ENCODING: identity"])
    assert r.header("Content-Encoding") is None
    r = get(server.port, "/index.html", ["accept-encoding: GZIP"])
    assert r.header("Content-Encoding") == "gzip"
