"""Windows log-on (Negotiate, Kerberos, NTLM) through the system's GSS-API library, against the
local Kerberos realm that scripts/start_kdc.sh sets up (.ci/run runs it). Without that realm the
tests are skipped. The client is curl, as a user would have it."""
import base64
import os
import shutil
import socket
import subprocess
from pathlib import Path

import pytest

from conftest import set_config
from fp3 import load_fp3, page_texts
from http_client import Reply, basic, get, wait_for

KDC_DIR = Path(os.environ.get("RS_KDC_DIR", "/var/lib/reportserver-kdc"))

ECHO_REPORT = """<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ReportOptions.Name="Echo">
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="Title" Top="0" Height="40">
      <TfrxMemoView Name="Login" Width="300" Height="20" Text="[AUTHLOGIN]|[AUTHGROUP]"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
"""

# kuser is in the users file under the name without realm; ann has no Kerberos account.
USERS = """<?xml version="1.0" encoding="utf-8" standalone="no"?>
<server>
  <groups desc="Groups list">
    <group name="kgroup" index="" active="yes" fullname="Kerberos users"/>
    <group name="sales" index="" active="yes" fullname="Sales"/>
  </groups>
  <users desc="Users list">
    <user name="kuser" active="yes" password=""/>
    <user name="ann" active="yes" password="5ebe2294ecd0e0f08eab7690d2a6ee69"/>
  </users>
  <membership desc="Membership relations">
    <group name="kgroup"><user name="kuser"/></group>
    <group name="sales"><user name="ann"/></group>
  </membership>
</server>
"""

THREE_SCHEMES = ["WWW-Authenticate: NTLM", "WWW-Authenticate: Negotiate", "WWW-Authenticate: Kerberos"]


def read_realm():
    env_file = KDC_DIR / "kdc.env"
    if not env_file.exists():
        pytest.skip("no local Kerberos realm (%s missing): run scripts/start_kdc.sh as root; .ci/run does" % env_file)
    for tool in ("kinit", "curl"):
        if not shutil.which(tool):
            pytest.skip("%s is not installed (scripts/bootstrap.sh installs it)" % tool)
    return dict(line.split("=", 1) for line in env_file.read_text().splitlines() if "=" in line)


@pytest.fixture
def realm(tmp_path, monkeypatch):
    """The realm's settings; the server started after this sees its profile and the NTLM users,
    and the test's own ticket cache holds a ticket of the realm's user."""
    values = read_realm()
    monkeypatch.setenv("KRB5_CONFIG", values["KRB5_CONFIG"])
    monkeypatch.setenv("KRB5CCNAME", "FILE:%s" % (tmp_path / "ccache"))
    monkeypatch.setenv("NTLM_USER_FILE", values["NTLM_USER_FILE"])
    monkeypatch.setenv("NETBIOS_COMPUTER_NAME", "LOCALHOST")
    monkeypatch.setenv("NETBIOS_DOMAIN_NAME", values["NTLM_DOMAIN"])
    kinit = subprocess.run(["kinit", "-k", "-t", values["USER_KEYTAB"], "%s@%s" % (values["USER"], values["REALM"])],
                           capture_output=True, text=True)
    if kinit.returncode != 0:
        pytest.skip("the local KDC does not answer (run scripts/start_kdc.sh): " + kinit.stderr.strip())
    return values


def start(server, realm, winauth="yes", userauth="yes"):
    conf = server.conf / "config.xml"
    (server.conf / "users.xml").write_text(USERS)
    set_config(conf, "server.security.winauth", winauth)
    set_config(conf, "server.security.userauth", userauth)
    set_config(conf, "server.security.keytab", realm["KEYTAB"])
    set_config(conf, "server.security.failedlogindelay", "0")
    server.start()


class CurlReply:
    def __init__(self, status, headers, body, trace):
        self.status, self.headers, self.body, self.trace = status, headers, body, trace

    def sent_authorization(self):
        return [line[2:] for line in self.trace.splitlines() if line.startswith("> Authorization:")]


def curl(port, path, *options):
    """One request through curl to http://localhost (the service principal's host name)."""
    run = subprocess.run(["curl", "-sv", "-4", "--max-time", "20", "-D", "-", *options,
                          "http://localhost:%d/%s" % (port, path)], capture_output=True, timeout=30)
    raw = run.stdout
    # With authentication steps curl prints every answer's head; the last one is the final answer.
    heads = []
    while raw.startswith(b"HTTP/"):
        head, _, raw = raw.partition(b"\r\n\r\n")
        heads.append(head.decode("latin-1").split("\r\n"))
    assert heads, run.stderr.decode(errors="replace")
    last = heads[-1]
    return CurlReply(int(last[0].split(" ")[1]), last[1:], raw, run.stderr.decode(errors="replace"))


def header(reply, name):
    for line in reply.headers:
        key, _, value = line.partition(":")
        if key.lower() == name.lower():
            return value.strip()
    return None


def negotiate(port, path):
    return curl(port, path, "--negotiate", "-u", ":")


def access_lines(server):
    return server.log("access.log").splitlines()


def test_a_ticket_logs_the_user_on_with_the_group_of_the_users_file(site, server, realm):
    (site / "reports" / "echo.fr3").write_text(ECHO_REPORT)
    (server.conf / "reports.xml").write_text('<reports><r name="echo.fr3" groups="kgroup"/></reports>')
    start(server, realm)
    account = "%s@%s" % (realm["USER"], realm["REALM"])

    r = negotiate(server.port, "index.html")
    assert r.status == 200
    assert r.sent_authorization() and r.sent_authorization()[-1].startswith("Authorization: Negotiate ")
    # The server's last token lets curl check the server in turn.
    assert header(r, "WWW-Authenticate").startswith("Negotiate ")
    assert wait_for(lambda: any(line.endswith("\tindex.html\t" + account) for line in access_lines(server)))

    # The report is for kgroup only: the ticket's user runs it, and the report sees login and group.
    r = negotiate(server.port, "result?report=echo.fr3&format=fp3")
    assert r.status == 301, r.headers
    result = negotiate(server.port, header(r, "Location"))
    assert result.status == 200
    assert "%s|kgroup" % account in page_texts(load_fp3(result.body))


def test_the_group_restriction_holds_for_a_user_of_another_group(site, server, realm):
    (site / "reports" / "echo.fr3").write_text(ECHO_REPORT)
    (server.conf / "reports.xml").write_text('<reports><r name="echo.fr3" groups="sales"/></reports>')
    start(server, realm)
    assert negotiate(server.port, "result?report=echo.fr3&format=fp3").status == 403
    assert negotiate(server.port, "index.html").status == 200


def test_without_a_ticket_the_answer_asks_for_the_three_schemes(server, realm, monkeypatch, tmp_path):
    start(server, realm)
    r = get(server.port, "/index.html")
    assert r.status == 401
    assert [line for line in r.lines if line.startswith("WWW-Authenticate")] == THREE_SCHEMES
    assert r.header("Connection") == "Keep-Alive"
    # curl with an empty ticket cache has nothing to offer: it stays at 401.
    monkeypatch.setenv("KRB5CCNAME", "FILE:%s" % (tmp_path / "empty-ccache"))
    monkeypatch.delenv("NTLM_USER_FILE")
    assert negotiate(server.port, "index.html").status == 401


def tampered(token_b64):
    """A real client token with one byte of the ticket's encrypted part changed."""
    raw = bytearray(base64.b64decode(token_b64))
    raw[len(raw) * 2 // 3] ^= 0x55
    return base64.b64encode(bytes(raw)).decode()


def exchange_on(sock, request):
    sock.sendall(request)
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            break
        data += chunk
    return Reply(data)


@pytest.mark.parametrize("scheme", ["Negotiate", "Kerberos", "NTLM"])
def test_forged_tokens_get_401_and_the_server_goes_on(server, realm, scheme):
    start(server, realm)
    real = negotiate(server.port, "index.html").sent_authorization()[-1].split(" ", 2)[2]
    forged = [
        base64.b64encode(b"\x60\x82\x01\x00" + os.urandom(256)).decode(),  # a framed token of noise
        base64.b64encode(b"NTLMSSP\x00\x03\x00\x00\x00" + bytes(64)).decode(),  # an NTLM answer out of turn
        tampered(real),
    ]
    for token in forged:
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
            r = exchange_on(s, ("GET /index.html HTTP/1.1\r\nHost: x\r\nAuthorization: %s %s\r\n\r\n"
                                % (scheme, token)).encode())
            assert r.status == 401
            assert [line for line in r.lines if line.startswith("WWW-Authenticate")] == THREE_SCHEMES
            # The refused conversation is over; the same connection may start again.
            assert exchange_on(s, b"GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n").status == 401
    assert wait_for(lambda: server.log("error.log").count("log-on refused: ") >= len(forged))
    assert negotiate(server.port, "index.html").status == 200


@pytest.mark.parametrize("value", [
    "Negotiate a!b=",            # outside the alphabet
    "Negotiate YWJ",             # not a whole number of groups
    "Negotiate YW=j",            # padding inside
    "Negotiate",                 # no token at all
    "NTLM " + "A" * 64004,       # more than a token may hold
])
def test_tokens_that_are_not_base64_get_400(server, realm, value):
    start(server, realm)
    r = get(server.port, "/index.html", ["Authorization: " + value])
    assert r.status == 400
    assert wait_for(lambda: "malformed Authorization header" in server.log("error.log"))


def test_with_winauth_off_negotiate_is_ignored_and_basic_applies(server, realm):
    conf = server.conf / "config.xml"
    set_config(conf, "server.security.login", "admin")
    set_config(conf, "server.security.password", "pw")
    start(server, realm, winauth="no", userauth="no")
    r = negotiate(server.port, "index.html")
    assert r.status == 401
    assert header(r, "WWW-Authenticate") == 'Basic realm="VivoRedevo VCL Enterprise"'
    assert get(server.port, "/index.html", [basic("admin", "pw")]).status == 200
    assert not any(line.count("\t") > 3 for line in access_lines(server))  # nobody logged on by a package


def ntlm(port, path, user, password):
    return curl(port, path, "--ntlm", "-u", "%s:%s" % (user, password))


@pytest.mark.parametrize("client_user, account", [
    ("REPORTS\\kuser", "REPORTS\\kuser"),  # as Windows clients send it
    ("kuser", "kuser"),                    # without domain the mechanism names the user alone
])
def test_ntlm_handshake_on_one_connection_logs_the_user_on(site, server, realm, client_user, account):
    (site / "reports" / "echo.fr3").write_text(ECHO_REPORT)
    (server.conf / "reports.xml").write_text('<reports><r name="echo.fr3" groups="kgroup"/></reports>')
    start(server, realm)
    r = ntlm(server.port, "index.html", client_user, realm["PASSWORD"])
    assert r.status == 200
    # Negotiate, challenge, authenticate: the challenge came on the connection that goes on.
    assert len(r.sent_authorization()) == 2
    assert r.trace.count("Re-using existing connection") >= 1
    assert wait_for(lambda: any(line.endswith("\tindex.html\t" + account) for line in access_lines(server)))
    r = ntlm(server.port, "result?report=echo.fr3&format=fp3", client_user, realm["PASSWORD"])
    assert r.status == 301
    result = ntlm(server.port, header(r, "Location"), client_user, realm["PASSWORD"])
    assert "%s|kgroup" % account in page_texts(load_fp3(result.body))


def test_ntlm_with_a_wrong_password_or_forged_answer_gets_401(server, realm):
    start(server, realm)
    assert ntlm(server.port, "index.html", realm["USER"], "wrong").status == 401
    forged = base64.b64encode(b"NTLMSSP\x00\x03\x00\x00\x00" + os.urandom(80)).decode()
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
        r = exchange_on(s, ("GET /index.html HTTP/1.1\r\nHost: x\r\nAuthorization: NTLM %s\r\n\r\n" % forged).encode())
        assert r.status == 401
        assert [line for line in r.lines if line.startswith("WWW-Authenticate")] == THREE_SCHEMES
    assert wait_for(lambda: server.log("error.log").count("log-on refused: ") >= 2)
    assert ntlm(server.port, "index.html", realm["USER"], realm["PASSWORD"]).status == 200
