"""Requests at the edges: odd report names in redirects, NUL bytes in names, huge parameter
counts, half-closed clients, malformed dialog identifiers, running out of file descriptors."""
import resource
import shutil
import socket
import subprocess
import time

import pytest

from conftest import BINARY, set_config
from http_client import Reply, get, wait_for


@pytest.mark.parametrize("name", ["a+b.fr3", "R&D #1 100%.fr3"])
@pytest.mark.parametrize("fmt", ["fp3", "jpg"])
def test_redirect_to_the_result_of_a_report_with_special_characters_in_its_name(site, server, name, fmt):
    shutil.copy(site / "reports" / "customers.fr3", site / "reports" / name)
    server.start()
    from urllib.parse import quote
    r = get(server.port, "/result?report=%s&format=%s" % (quote(name, safe=""), fmt))
    assert r.status == 301, r.status_line
    result = get(server.port, "/" + r.header("Location"))
    assert result.status == 200, (r.header("Location"), result.status_line)
    assert result.header("Content-Disposition").endswith("." + fmt + '"')


@pytest.mark.parametrize("target", ["/index.html%00.png", "/result?report=customers.fr3%00.x&format=fp3"])
def test_nul_in_a_decoded_name_is_a_missing_file(server, target):
    server.start()
    r = get(server.port, target)
    assert r.status == 404, r.status_line
    assert r.header("Content-type") != "image/png"


def test_too_many_form_parameters_answer_413(server):
    server.start()
    r = get(server.port, "/result", method="POST", body=b"a=1&" * 200000 + b"report=customers.fr3")
    assert r.status == 413, r.status_line
    assert b"too many request parameters" in r.body
    # A form within the limit is still read.
    ok = get(server.port, "/result", method="POST", body=b"a=1&" * 100 + b"report=customers.fr3&format=fp3")
    assert ok.status == 301, ok.status_line


def test_client_that_half_closes_after_its_request_gets_the_answer(server):
    server.start()
    with socket.create_connection(("127.0.0.1", server.port), timeout=30) as s:
        s.sendall(b"GET /result?report=customers.fr3&format=fp3 HTTP/1.0\r\n\r\n")
        s.shutdown(socket.SHUT_WR)
        raw = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            raw += chunk
    r = Reply(raw)
    assert r.status == 301, r.status_line
    assert get(server.port, "/" + r.header("Location")).status == 200


@pytest.mark.parametrize("session", ["bogus", "sid_f" + "a" * 32, "sid_f" + "A" * 31])
def test_malformed_dialog_session_is_answered_as_a_gone_one(server, session):
    server.start()
    r = get(server.port, "/result?report=orders_by_date.fr3&format=fp3&sessionid=%s&DialogPage1_Category=7" % session)
    assert r.status == 404, r.status_line
    assert b"no longer exists" in r.body
    assert wait_for(lambda: "no longer exists" in server.log("error.log"))


def test_running_out_of_descriptors_pauses_accepting_and_recovers(server):
    set_config(server.conf / "config.xml", "server.http.sockettimeout", "30")
    limit = 64

    def low_limit():
        resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))

    server.proc = subprocess.Popen([str(BINARY), "--config-folder", str(server.conf)], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, preexec_fn=low_limit)
    assert wait_for(lambda: _connects(server.port))
    clients = []
    try:
        # Idle connections each hold a descriptor in the server until it has none left.
        for _ in range(limit + 20):
            clients.append(socket.create_connection(("127.0.0.1", server.port), timeout=10))
        time.sleep(1)  # the server accepts what it can, then pauses accepting
    finally:
        for c in clients:
            c.close()
    # Once the clients have left, the queued and new connections are served again.
    assert wait_for(lambda: get(server.port, "/index.html").status == 200, timeout=30)
    # The log file itself needs a descriptor: the line is written once there are some again.
    assert wait_for(lambda: "Too many open files" in server.log("error.log"))
    assert server.log("error.log").count("Too many open files") == 1


def _connects(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
        return True
    except OSError:
        return False
