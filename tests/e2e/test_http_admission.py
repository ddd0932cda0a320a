"""Admission of connections: address lists, the session-count wait and refusal, connections per
client address and the descriptor limit, start-up cleanup, session folders after a burst."""
import concurrent.futures
import re
import signal
import resource
import socket
import subprocess
import time

from conftest import BINARY, Server, set_config
from http_client import exchange, get, wait_for


def idle_connection(port):
    """A connection that sends only the start of a request: its session waits for the rest."""
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.sendall(b"GET / HTTP/1.1\r\n")
    return s


def server_ends(port):
    """The server's ends of its connections on port, from the kernel's table:
    (client port, TCP state, bytes the server has not read yet)."""
    with open("/proc/net/tcp") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            local, remote, state, queues = fields[1], fields[2], fields[3], fields[4]
            if int(local.split(":")[1], 16) == port and state != "0A":  # not the listening socket
                yield int(remote.split(":")[1], 16), state, int(queues.split(":")[1], 16)


def hold_sessions(port, count):
    """Opens count connections that each take a session, once the session of the start-up probe
    has ended. Several listening threads accept in parallel, so the test waits until each is
    read (only admitted connections are) before a later connection may compete with it."""
    established, close_wait = "01", "08"
    assert wait_for(lambda: not any(state in (established, close_wait) for _, state, _ in server_ends(port)))
    held = []
    for _ in range(count):
        held.append(idle_connection(port))
        client_port = held[-1].getsockname()[1]
        assert wait_for(lambda: any(p == client_port and unread == 0 for p, _, unread in server_ends(port)))
    return held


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
    held = hold_sessions(server.port, 2)  # M + 1 sessions run at once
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
    held = hold_sessions(server.port, 2)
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
        s.sendall(b"GET /held HTTP/1.1\r\nHost: x\r\nAuthorization: Negotiate YWJj\r\n\r\n")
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


def connect_from(address, port, timeout=10):
    """A connection whose client address is address (any of 127.0.0.0/8 reaches the server)."""
    s = socket.socket()
    s.settimeout(timeout)
    s.bind((address, 0))
    s.connect(("127.0.0.1", port))
    return s


def start_with_open_file_limit(srv, soft, hard):
    def limit():
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
    srv.proc = subprocess.Popen([str(BINARY), "--config-folder", str(srv.conf)], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=limit)
    assert wait_for(lambda: srv.proc.poll() is None and _port_open(srv.port)), srv.proc.stderr.read()
    return srv


def _port_open(port):
    try:  # from an address of its own, so the probes take nothing from the connections counted later
        socket.create_connection(("127.0.0.1", port), timeout=0.2, source_address=("127.0.0.3", 0)).close()
        return True
    except OSError:
        return False


def test_soft_open_file_limit_is_raised_to_the_hard_limit_and_logged(site):
    srv = Server(site)
    try:
        start_with_open_file_limit(srv, 256, 4096)
        limits = open("/proc/%d/limits" % srv.proc.pid).read()
        assert re.search(r"Max open files\s+4096\s+4096", limits), limits
        assert wait_for(lambda: "Open files limit:\t4096 (raised from 256)" in srv.log("server.log"))
    finally:
        srv.stop()


def test_slow_clients_of_one_address_do_not_starve_other_clients(site):
    # With few descriptors, slow connections from one address would take them all: accepting
    # would stop and every other client would wait for as long as they last.
    srv = Server(site)
    conf = srv.conf / "config.xml"
    set_config(conf, "server.http.maxclientconnections", "20")
    set_config(conf, "server.http.sockettimeout", "120")
    slow = []
    try:
        start_with_open_file_limit(srv, 96, 96)
        for _ in range(150):
            try:
                s = connect_from("127.0.0.1", srv.port)
                s.sendall(b"GET / HTTP/1.1\r\nHo")  # and nothing more
                slow.append(s)
            except OSError:
                pass
        # The client of another address is answered at once, again and again.
        for _ in range(5):
            with connect_from("127.0.0.2", srv.port, timeout=15) as c:
                c.sendall(b"GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n")
                assert c.recv(100).startswith(b"HTTP/1.1 200")
        # Only the first 20 of the slow ones were kept; the others were closed at once.
        open_ones = 0
        for s in slow:
            s.settimeout(0.5)
            try:
                open_ones += s.recv(100) != b""
            except socket.timeout:
                open_ones += 1
            except OSError:
                pass
        assert open_ones == 20
        assert wait_for(lambda: "127.0.0.1 Maximum count of connections from this address has been reached (20)"
                        in srv.log("error.log"))
        assert srv.log("error.log").count("Maximum count of connections") == 1
    finally:
        for s in slow:
            s.close()
        srv.stop()


def test_session_folders_of_a_burst_are_all_removed(site, server):
    conf = server.conf / "config.xml"
    set_config(conf, "server.http.sessiontimeout", "1")  # expiry window 0.864 s
    server.start()
    root = site / "htdocs"

    def run(i):
        r = get(server.port, "/result?report=customers.fr3&format=fp3&n=%d" % (i % 3))
        return r.status

    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        statuses = list(pool.map(run, range(150)))
    assert statuses == [301] * 150
    folders = lambda: sum(1 for p in root.iterdir() if p.name.startswith("sid_f"))
    # Every expired folder goes in one cleanup pass: far fewer than the burst are left within a
    # few passes (30 per pass of 11 s would need more than a minute).
    assert wait_for(lambda: folders() <= 2, timeout=30), folders()


def test_a_burst_of_connections_queued_at_once_is_all_answered(site, server):
    # Two thousand connections complete their handshake while the server cannot run, each with
    # its whole request sent: when it runs again, its listening threads find them all queued at
    # once. Each gets its answer; none is closed unanswered for want of room among the waiting.
    count = 2000
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < count + 100:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 4096), hard))
    (site / "htdocs" / "burst.txt").write_text("x" * 100)
    server.start()
    clients = []
    server.proc.send_signal(signal.SIGSTOP)
    try:
        for i in range(count):  # 100 from each address, the limit per address
            s = connect_from("127.0.0.%d" % (2 + i // 100), server.port, timeout=5)
            clients.append(s)
            s.sendall(b"GET /burst.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    finally:
        server.proc.send_signal(signal.SIGCONT)
    try:
        unanswered = 0
        for s in clients:
            s.settimeout(30)
            try:
                unanswered += not s.recv(100).startswith(b"HTTP/1.1 200")
            except OSError:
                unanswered += 1
        assert unanswered == 0
    finally:
        for s in clients:
            s.close()
