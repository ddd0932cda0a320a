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
    r = Reply(exchange(server.port, None, pieces=[b"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nx", b"=1"]))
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
    (b"POST / HTTP/1.1\r\nContent-Length: 40000000\r\n\r\n", 413),
    (b"GARBAGE\r\n\r\n", 400),
    (b"GET /\r\n\r\n", 400),
    (b"GET / HTTP/1.1\r\nBad Header\r\n\r\n", 400),
    (b"POST / HTTP/1.1\r\nContent-Length: abc\r\n\r\n", 400),
])
def test_unreadable_requests(server, request_bytes, status):
    server.start()
    assert Reply(exchange(server.port, request_bytes)).status == status
    assert get(server.port, "/").status == 200  # the server carries on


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
