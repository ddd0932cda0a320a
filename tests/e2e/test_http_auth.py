"""Basic authentication against the configured pair and against the users file; winauth mode."""
import socket
import time

import pytest

from conftest import set_config
from http_client import Reply, basic, get, wait_for

USERS = """<?xml version="1.0" encoding="utf-8" standalone="no"?>
<server>
  <groups desc="Groups list">
    <group name="sales" index="sales.html" active="yes" fullname="Sales"/>
  </groups>
  <users desc="Users list">
    <user name="ann" active="yes" password="5ebe2294ecd0e0f08eab7690d2a6ee69"/>
  </users>
  <membership desc="Membership relations">
    <group name="sales"><user name="ann"/></group>
  </membership>
</server>
"""


def test_configured_pair(server):
    conf = server.conf / "config.xml"
    set_config(conf, "server.security.login", "admin")
    set_config(conf, "server.security.password", "pw")
    server.start()
    r = get(server.port, "/")
    assert r.status_line == "HTTP/1.1 401 Unauthorized"
    assert r.header("WWW-Authenticate") == 'Basic realm="VivoRedevo VCL Enterprise"'
    assert r.header("Connection") == "Close"
    assert get(server.port, "/", [basic("admin", "wrong")]).status == 401
    assert get(server.port, "/", [basic("Admin", "pw")]).status == 401
    assert get(server.port, "/", [basic("admin", "pw")]).status == 200
    # Unauthenticated requests are logged too.
    assert wait_for(lambda: sum(line.endswith("\t127.0.0.1\t") for line in server.log("access.log").splitlines()) == 4)
    # A Negotiate header without winauth is ignored: the Basic rules apply.
    assert get(server.port, "/", ["Authorization: Negotiate YWJj"]).status == 401


def test_failed_logins_are_logged_slowed_and_refused_per_address(server):
    conf = server.conf / "config.xml"
    set_config(conf, "server.security.login", "admin")
    set_config(conf, "server.security.password", "pw")
    set_config(conf, "server.security.failedlogindelay", "200")
    set_config(conf, "server.security.failedloginlimit", "5")
    server.start()
    for i in range(5):
        assert get(server.port, "/", [basic("mallory", "guess%d" % i)]).status == 401
    # From now on this address gets no credential check at all, not even for the right pair.
    r = get(server.port, "/", [basic("admin", "pw")])
    assert r.status_line == "HTTP/1.1 429 Too Many Requests"
    assert b"Too many failed log-ins from this address" in r.body
    assert get(server.port, "/", [basic("mallory", "guess5")]).status == 429
    assert get(server.port, "/").status == 401  # without credentials: asked for them as before
    # Another client address is not affected.
    assert get(server.port, "/", [basic("admin", "pw")], source="127.0.0.2").status == 200
    assert get(server.port, "/", [basic("eve", "x")], source="127.0.0.2").status == 401
    # Each failure is in the error log with the address and the login name, never the password.
    assert wait_for(lambda: server.log("error.log").count("\tfailed log-in: user") == 6)
    log = server.log("error.log")
    assert log.count('\t127.0.0.1\tfailed log-in: user "mallory"') == 5
    assert '\t127.0.0.2\tfailed log-in: user "eve"' in log
    for name in ("error.log", "access.log", "server.log"):
        assert "guess" not in server.log(name)


def test_login_without_password_requires_nothing(server):
    set_config(server.conf / "config.xml", "server.security.login", "admin")
    server.start()
    assert get(server.port, "/").status == 200


def test_users_file_login_and_start_document(site, server):
    (server.conf / "users.xml").write_text(USERS)
    (site / "htdocs" / "sales.html").write_text("sales start page")
    set_config(server.conf / "config.xml", "server.security.userauth", "yes")
    server.start()
    assert get(server.port, "/").status == 401
    assert get(server.port, "/", [basic("ann", "nope")]).status == 401
    r = get(server.port, "/", [basic("ann", "secret")])
    assert r.status == 200 and r.body == b"sales start page"
    assert get(server.port, "/index.html", [basic("ANN", "secret")]).body != b"sales start page"


def test_broken_users_file_keeps_the_users_and_says_so_once(site, server):
    set_config(server.conf / "config.xml", "server.security.userauth", "yes")
    set_config(server.conf / "config.xml", "server.http.configrenewtimeout", "1")
    (server.conf / "users.xml").write_text(USERS)
    server.start()
    assert get(server.port, "/index.html", [basic("ann", "secret")]).status == 200
    # An edit that breaks the file: the users loaded before stay, and the log tells the operator.
    (server.conf / "users.xml").write_text(USERS.replace('active="yes"', 'active="no"').replace("</server>", ""))
    assert wait_for(lambda: "cannot be read; the previous users are kept" in server.log("error.log"), timeout=10)
    assert get(server.port, "/index.html", [basic("ann", "secret")]).status == 200
    time.sleep(2.5)  # a few more reloads of the same broken file
    assert server.log("error.log").count("cannot be read; the previous users are kept") == 1


def test_winauth_asks_for_the_three_schemes_and_keeps_the_connection(server):
    conf = server.conf / "config.xml"
    set_config(conf, "server.security.winauth", "yes")
    set_config(conf, "server.security.userauth", "yes")
    server.start()
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
        s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nAuthorization: Negotiate TlRMTVNTUAABAAAA\r\n\r\n")
        data = b""
        while b"\r\n\r\n" not in data:
            data += s.recv(4096)
        r = Reply(data)
        assert r.status == 401
        assert [line for line in r.lines if line.startswith("WWW-Authenticate")] == [
            "WWW-Authenticate: NTLM", "WWW-Authenticate: Negotiate", "WWW-Authenticate: Kerberos"]
        assert r.header("Connection") == "Keep-Alive"
        # The same connection takes the next step of the handshake.
        s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nAuthorization: NTLM TlRMTVNTUAADAAAA\r\n\r\n")
        data = b""
        while b"\r\n\r\n" not in data:
            data += s.recv(4096)
        assert Reply(data).status == 401
    # Basic credentials are never checked in this mode.
    assert get(server.port, "/", [basic("ann", "secret")]).status == 401
