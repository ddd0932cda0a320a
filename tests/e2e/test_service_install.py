"""`make install` and what the systemd service relies on: the installed layout, a unit, account
and folder snippets that systemd's own tools accept, the first-start copy of the default site,
and the readiness messages the server sends on $NOTIFY_SOCKET. systemd does not run here, so
nothing is started through it."""
import os
import re
import signal
import socket
import subprocess
import time
from pathlib import Path

import pytest

from conftest import BINARY, ROOT, free_port, set_config
from http_client import get, wait_for

UNIT = "lib/systemd/system/reportserver.service"
SEED = "libexec/reportserver/reportserver-seed-site"
SITE = "share/reportserver/site"


def make_install(destdir, prefix):
    """Runs `make install` into destdir; returns the installed prefix inside it."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("MAKE")}
    run = subprocess.run(["make", "-C", str(ROOT), "install", "DESTDIR=%s" % destdir, "PREFIX=%s" % prefix],
                         capture_output=True, timeout=900, env=env)
    assert run.returncode == 0, run.stderr.decode()
    return destdir / prefix.lstrip("/")


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    destdir = tmp_path_factory.mktemp("destdir")
    return destdir, make_install(destdir, "/usr/local")


def unit_for_verify(destdir, prefix, target):
    """The installed unit with its prefix paths moved into destdir, so that the programs it names
    exist where systemd-analyze looks for them."""
    text = (prefix / UNIT).read_text()
    installed_prefix = "/" + str(prefix.relative_to(destdir))
    target.write_text(text.replace(installed_prefix + "/", str(prefix) + "/"))
    return target


class NotifyListener:
    """The service manager's end: a Unix datagram socket whose path goes into $NOTIFY_SOCKET."""

    def __init__(self, folder):
        self.path = str(folder / "notify.sock")
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.sock.bind(self.path)

    def receive(self, proc, timeout=60):
        """The next message from the server, None if none came in time; fails at once with the
        server's errors when it exits before saying anything."""
        self.sock.settimeout(0.25)
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                return self.sock.recv(4096).decode()
            except socket.timeout:
                if proc.poll() is not None:
                    last = self.pending()  # sent just before it exited
                    if last is not None:
                        return last
                    raise AssertionError("server exited %d: %s" % (proc.returncode, proc.stderr.read().decode()))
        return None

    def pending(self):
        self.sock.setblocking(False)
        try:
            return self.sock.recv(4096).decode()
        except BlockingIOError:
            return None

    def close(self):
        self.sock.close()


@pytest.fixture
def listener(tmp_path):
    lst = NotifyListener(tmp_path)
    yield lst
    lst.close()


def start(binary, conf, notify_path, *args):
    env = dict(os.environ, NOTIFY_SOCKET=notify_path)
    return subprocess.Popen([str(binary), "--config-folder", str(conf), *args], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def stop(proc):
    if proc.poll() is None:
        proc.kill()
    proc.wait()


@pytest.mark.parametrize("prefix, unit_dir", [
    ("/usr/local", "usr/local/lib/systemd/system"),
    ("/usr", "usr/lib/systemd/system"),  # a distribution's prefix: the unit goes where its units are
])
def test_install_lays_out_the_service_under_the_prefix(tmp_path, prefix, unit_dir):
    destdir = tmp_path / "dest"
    root = make_install(destdir, prefix)
    executables = ["bin/reportserver", SEED]
    files = [UNIT, "lib/sysusers.d/reportserver.conf", "lib/tmpfiles.d/reportserver.conf",
             SITE + "/conf/config.xml", SITE + "/conf/users.xml", SITE + "/data/demo.sqlite",
             SITE + "/reports/customers.fr3", SITE + "/templates/index.html",
             SITE + "/templates/FrImages", SITE + "/htdocs/index.html", "share/doc/reportserver/OPERATIONS.md"]
    for name in executables + files:
        assert (root / name).exists(), name
    for name in executables:
        assert os.access(root / name, os.X_OK), name
    assert (destdir / unit_dir / "reportserver.service").exists()
    # Everything stays inside DESTDIR under the prefix, and the shipped site carries nothing a
    # local run leaves behind.
    for path in destdir.rglob("*"):
        assert str(path).startswith(str(root) + "/") or str(root).startswith(str(path)), path
    assert sorted(p.name for p in (root / SITE).iterdir()) == ["conf", "data", "htdocs", "reports", "templates"]
    assert sorted(p.name for p in (root / SITE / "htdocs").iterdir()) == ["favicon.ico", "index.html"]
    # The unit names the installed programs and site by their final paths, no placeholder left.
    unit = (root / UNIT).read_text()
    assert not re.search(r"@[A-Z]+@", unit)
    assert "ExecStart=%s/bin/reportserver --config-folder /var/lib/reportserver/conf\n" % prefix in unit
    assert "ExecStartPre=%s/%s %s/%s /var/lib/reportserver /var/log/reportserver\n" % (
        prefix, SEED, prefix, SITE) in unit


def test_unit_passes_systemd_analyze_verify_and_is_hardened(installed, tmp_path):
    destdir, prefix = installed
    unit = unit_for_verify(destdir, prefix, tmp_path / "reportserver.service")
    run = subprocess.run(["systemd-analyze", "verify", str(unit)], capture_output=True, timeout=120)
    # verify only warns about unknown keys and bad values: any output is a fault.
    assert run.returncode == 0 and run.stdout == b"" and run.stderr == b"", run.stderr.decode()
    # Exposure 2.0 or less on systemd's own scale (threshold in tenths).
    run = subprocess.run(["systemd-analyze", "security", "--offline=true", "--threshold=20", str(unit)],
                         capture_output=True, timeout=120)
    assert run.returncode == 0, run.stdout.decode()[-300:]

    # The check has teeth: a unit naming a program that is not there fails it.
    broken = tmp_path / "broken" / "reportserver.service"
    broken.parent.mkdir()
    broken.write_text(unit.read_text().replace("/bin/reportserver ", "/bin/no-such-server "))
    run = subprocess.run(["systemd-analyze", "verify", str(broken)], capture_output=True, timeout=120)
    assert run.returncode != 0 and b"no-such-server" in run.stderr


def test_account_and_folders_come_from_the_installed_snippets(installed, tmp_path):
    _, prefix = installed
    root = tmp_path / "root"
    (root / "etc").mkdir(parents=True)
    run = subprocess.run(["systemd-sysusers", "--root=%s" % root, str(prefix / "lib/sysusers.d/reportserver.conf")],
                         capture_output=True, timeout=60)
    assert run.returncode == 0, run.stderr.decode()
    entry = [line for line in (root / "etc/passwd").read_text().splitlines() if line.startswith("reportserver:")]
    assert len(entry) == 1
    fields = entry[0].split(":")
    assert fields[5] == "/var/lib/reportserver" and fields[6].endswith("nologin")
    uid = int(fields[2])
    if os.geteuid() != 0:
        pytest.skip("handing the folders to the account needs root")
    run = subprocess.run(["systemd-tmpfiles", "--root=%s" % root, "--create", str(prefix / "lib/tmpfiles.d/reportserver.conf")],
                         capture_output=True, timeout=60)
    assert run.returncode == 0, run.stderr.decode()
    for folder in ["var/lib/reportserver", "var/log/reportserver"]:
        st = (root / folder).stat()
        assert st.st_uid == uid and st.st_mode & 0o777 == 0o750, folder


def seed(prefix, site, logs):
    return subprocess.run([str(prefix / SEED), str(prefix / SITE), str(site), str(logs)],
                          capture_output=True, timeout=60)


def test_first_start_seeds_the_site_and_the_installed_server_serves_it(installed, tmp_path, listener):
    _, prefix = installed
    site, logs = tmp_path / "var/lib/reportserver", tmp_path / "var/log/reportserver"
    site.mkdir(parents=True)
    logs.mkdir(parents=True)  # both made by systemd (StateDirectory=, LogsDirectory=) before the script
    run = seed(prefix, site, logs)
    assert run.returncode == 0, run.stderr.decode()
    assert (site / "conf/config.xml").read_bytes() == (ROOT / "site/conf/config.xml").read_bytes()
    assert (site / "logs").resolve() == logs
    assert not (site / ".conf.seeding").exists()

    port = free_port()
    set_config(site / "conf/config.xml", "server.http.port", str(port))
    proc = start(prefix / "bin/reportserver", site / "conf", listener.path)
    try:
        assert listener.receive(proc) == "READY=1"
        page = get(port, "/result?report=customers.fr3&format=csv")
        if page.status == 301:  # the result file
            page = get(port, "/" + page.header("Location"))
        assert page.status == 200 and b"Alfreds Futterkiste" in page.body
        # The site's relative log folder lands in the system's log folder.
        assert wait_for(lambda: b"customers.fr3" in ((logs / "access.log").read_bytes() if (logs / "access.log").exists() else b""))
        proc.send_signal(signal.SIGTERM)
        assert listener.receive(proc) == "STOPPING=1"
        assert proc.wait(timeout=30) == 0
    finally:
        stop(proc)
    assert "\tStopped\t" in (logs / "server.log").read_bytes().decode("utf-8-sig")


def test_seeding_never_overwrites_a_site_already_there(installed, tmp_path):
    _, prefix = installed
    site, logs = tmp_path / "site", tmp_path / "logs"
    # A site put in place by hand without its configuration yet: its own files stay.
    (site / "reports").mkdir(parents=True)
    (site / "reports/customers.fr3").write_text("mine")
    (site / "logs").mkdir()
    assert seed(prefix, site, logs).returncode == 0
    assert (site / "reports/customers.fr3").read_text() == "mine"
    assert (site / "reports/invoices.fr3").exists() and (site / "conf/config.xml").exists()
    assert (site / "logs").is_dir() and not (site / "logs").is_symlink()  # its own log folder kept

    # Later starts leave an edited site alone, even where the default has the file.
    (site / "conf/config.xml").write_text("edited")
    (site / "templates/index.html").unlink()
    run = seed(prefix, site, logs)
    assert run.returncode == 0 and run.stdout == b""
    assert (site / "conf/config.xml").read_text() == "edited"
    assert not (site / "templates/index.html").exists()


@pytest.mark.parametrize("args, status, says", [
    (["only-one"], 2, b"usage"),
    (["{tmp}/no-default", "{tmp}/site", "{tmp}/logs"], 1, b"no default site"),
])
def test_seeding_refuses_bad_arguments_without_touching_anything(installed, tmp_path, args, status, says):
    _, prefix = installed
    run = subprocess.run([str(prefix / SEED)] + [a.format(tmp=tmp_path) for a in args], capture_output=True, timeout=60)
    assert run.returncode == status and says in run.stderr
    assert not (tmp_path / "site").exists()


def test_ready_comes_only_once_the_port_accepts(site, listener):
    port = free_port()
    set_config(site / "conf/config.xml", "server.http.port", str(port))
    proc = start(BINARY, site / "conf", listener.path)
    try:
        assert listener.receive(proc) == "READY=1"
        # No retry: the first connection after READY=1 is accepted.
        socket.create_connection(("127.0.0.1", port), timeout=5).close()
        assert listener.pending() is None  # one message, nothing more while it runs
        proc.send_signal(signal.SIGTERM)
        assert listener.receive(proc) == "STOPPING=1"
        assert proc.wait(timeout=30) == 0
    finally:
        stop(proc)


@pytest.mark.parametrize("fault, status", [
    ("port in use", 1),
    ("bad configuration", 2),
    ("database unreachable", 3),
])
def test_a_failed_start_never_says_ready(site, listener, fault, status):
    port = free_port()
    conf = site / "conf"
    set_config(conf / "config.xml", "server.http.port", str(port))
    args = []
    if fault == "bad configuration":
        set_config(conf / "config.xml", "server.logs.rotatesize", "big")
    if fault == "database unreachable":
        args = ["--database", "sqlite3:missing.sqlite"]
    with socket.socket() as blocker:
        if fault == "port in use":
            blocker.bind(("0.0.0.0", port))
            blocker.listen(1)
        proc = start(BINARY, conf, listener.path, *args)
        try:
            assert proc.wait(timeout=60) == status
        finally:
            stop(proc)
    assert listener.pending() is None


def test_a_notify_socket_nobody_listens_on_does_not_stop_the_server(site, tmp_path):
    port = free_port()
    set_config(site / "conf/config.xml", "server.http.port", str(port))
    proc = start(BINARY, site / "conf", str(tmp_path / "gone.sock"))
    try:
        assert wait_for(lambda: get_status(port) == 200)
        proc.send_signal(signal.SIGTERM)
        assert proc.wait(timeout=30) == 0
    finally:
        stop(proc)
    assert b"cannot notify the service manager" in proc.stderr.read()


def get_status(port):
    try:
        return get(port, "/").status
    except OSError:
        return None
