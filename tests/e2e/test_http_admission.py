"""Admission of connections: address lists, the session-count wait and refusal, start-up cleanup."""
import socket
import time

from conftest import set_config
from http_client import exchange, get, wait_for


def idle_connection(port):
    """A connection that sends nothing: its worker waits for the socket timeout."""
    return socket.create_connection(("127.0.0.1", port), timeout=10)


def test_denied_address_is_closed_without_answer(site, server):
    (server.conf / "deny.conf").write_text("10.0.0.1\n127.0.0.1\n")
    (server.conf / "allow.conf").write_text("127.0.0.1\n")  # deny wins
    server.start()
    assert exchange(server.port, b"GET / HTTP/1.1\r\n\r\n") == b""
    assert wait_for(lambda: "127.0.0.1 denial of client connection" in server.log("error.log"))


def test_address_missing_from_allow_list_is_refused(site, server):
    (server.conf / "allow.conf").write_text("10.1.2.3\n")
    server.start()
    assert exchange(server.port, b"GET / HTTP/1.1\r\n\r\n") == b""
    assert wait_for(lambda: "127.0.0.1 client connection not allowed" in server.log("error.log"))


def test_allowed_address_is_served(site, server):
    (server.conf / "allow.conf").write_text("10.1.2.3\n127.0.0.1\n")
    server.start()
    assert get(server.port, "/").status == 200


def test_session_limit_refuses_at_once_with_zero_timeout(site, server):
    conf = server.conf / "config.xml"
    set_config(conf, "server.http.maxsessions", "1")
    set_config(conf, "server.http.sessiontimeout", "0")
    set_config(conf, "server.http.sockettimeout", "3")
    server.start()
    held = [idle_connection(server.port) for _ in range(2)]  # M + 1 sessions run at once
    try:
        assert wait_for(lambda: "Maximum" not in server.log("error.log"), 0.5)
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
            s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
            assert wait_for(lambda: "127.0.0.1 Maximum count of sessions has been reached.. " in server.log("error.log"))
            # No answer: the connection is closed after the socket timeout without any byte.
            assert s.recv(100) == b""
    finally:
        for c in held:
            c.close()


def test_waiting_connection_is_served_when_a_session_ends(site, server):
    conf = server.conf / "config.xml"
    set_config(conf, "server.http.maxsessions", "1")
    set_config(conf, "server.http.sessiontimeout", "30")
    server.start()
    held = [idle_connection(server.port) for _ in range(2)]
    with socket.create_connection(("127.0.0.1", server.port), timeout=20) as s:
        s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
        s.settimeout(1.0)
        try:
            early = s.recv(100)
        except socket.timeout:
            early = b""
        assert early == b""  # still waiting for a free session
        held[0].close()
        s.settimeout(20)
        assert s.recv(100).startswith(b"HTTP/1.1 200")
    held[1].close()
    assert "Maximum count" not in server.log("error.log")


def test_start_up_removes_only_old_session_folders(site, server):
    root = site / "htdocs"
    old = root / ("sid_f" + "A" * 32)
    (old / "sub").mkdir(parents=True)
    (old / "sub" / "r.pdf").write_bytes(b"x")
    (root / "keepme").mkdir()
    (root / "sid_fnote.txt").write_text("file, not folder")
    server.start()
    assert wait_for(lambda: not old.exists())
    assert (root / "keepme").is_dir() and (root / "sid_fnote.txt").exists()


def test_reset_by_client_is_not_an_error(site, server):
    server.start()
    s = socket.create_connection(("127.0.0.1", server.port))
    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
    s.sendall(b"GET / HT")
    s.close()  # linger 0: the server sees a reset
    time.sleep(0.5)
    # A later error line shows that everything logged before it has been written.
    assert get(server.port, "/after-reset.html").status == 404
    assert wait_for(lambda: "after-reset.html document not found" in server.log("error.log"))
    assert server.log("error.log").count("\n") == 1


def test_session_folder_is_removed_after_the_expiry_window(site, server):
    conf = server.conf / "config.xml"
    set_config(conf, "server.http.sessiontimeout", "2")  # window 1.728 s; passes run about every 11 s
    # A refused Windows handshake keeps its connection open, so its session is known before it ends.
    set_config(conf, "server.security.winauth", "yes")
    set_config(conf, "server.security.userauth", "yes")
    server.start()
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as s:
        s.sendall(b"GET /held HTTP/1.1\r\nAuthorization: Negotiate YWJj\r\n\r\n")
        assert s.recv(4096).startswith(b"HTTP/1.1 401")
        assert wait_for(lambda: "\t127.0.0.1\theld" in server.log("access.log"))
        session_id = [line.split("\t")[1] for line in server.log("access.log").splitlines() if line.endswith("\theld")][0]
        folder = site / "htdocs" / session_id
        folder.mkdir()
        (folder / "result.pdf").write_bytes(b"%PDF")
        other = site / "htdocs" / "keep"
        other.mkdir()
    assert wait_for(lambda: not folder.exists(), timeout=40)
    assert other.is_dir()
