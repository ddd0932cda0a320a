"""The control window (reportserver-gui) under a virtual X display, driven as an operator would:
its buttons and tray menu items are pressed through the program's --test-control line protocol."""
import json
import os
import shutil
import signal
import socket
import subprocess
import time
from pathlib import Path

import pytest

from conftest import ROOT, Server
from http_client import get

GUI = ROOT / "build" / "bin" / "reportserver-gui"
ARTIFACTS = ROOT / "tests" / "e2e" / "artifacts"
PASSWORD = "pw-must-not-show"

pytestmark = [
    pytest.mark.skipif(not GUI.exists(), reason="reportserver-gui is not built (Qt 6 Widgets, qt6-base-dev, is missing)"),
    pytest.mark.skipif(shutil.which("Xvfb") is None, reason="Xvfb (Debian xvfb) is not installed"),
]


@pytest.fixture(scope="module")
def display():
    """A private virtual X display; its number comes back on the pipe Xvfb is given."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    assert number, "Xvfb did not start"
    yield ":" + number
    xvfb.terminate()
    xvfb.wait()


class Window:
    """The running program and its control protocol: one command line in, one answer line out."""

    def __init__(self, site, display, config_home, extra_env=()):
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=str(config_home), **dict(extra_env))
        env.pop("WAYLAND_DISPLAY", None)
        self.proc = subprocess.Popen([str(GUI), "--config-folder", str(site / "conf"), "--test-control"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)

    def command(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline()
        assert answer, "the window ended: %s" % self.proc.stderr.read().decode(errors="replace")
        return answer.decode().strip()

    def dump(self):
        return json.loads(self.command("dump"))

    def wait_for(self, condition, what, seconds=20):
        deadline = time.time() + seconds
        while True:
            d = self.dump()
            if condition(d):
                return d
            assert time.time() < deadline, "%s never happened; last dump: %s" % (what, d)
            time.sleep(0.1)

    def close(self):
        if self.proc.poll() is None:
            assert self.command("close") == "ok"
            return self.proc.wait(timeout=30)
        return self.proc.returncode

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def write_settings(config_home, backend, server, database, password=""):
    """The settings file as the operator keeps it; start-up reads the Software/Brantwell/ReportServer group."""
    folder = config_home / "Brantwell"
    folder.mkdir(parents=True, exist_ok=True)
    lines = ["[Software]", "Brantwell\\ReportServer\\SERVERNAME=" + server,
             "Brantwell\\ReportServer\\DataBaseName=" + database, "Brantwell\\ReportServer\\Backend=" + backend]
    if password:
        lines.append("Brantwell\\ReportServer\\Password=" + password)
    (folder / "ReportServer.ini").write_text("\n".join(lines) + "\n", encoding="utf-8")


def port_open(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


def shown(d, name):
    return d["widgets"][name]["visible"]


def enabled(d, name):
    return d["widgets"][name]["enabled"]


def text(d, name):
    return d["widgets"][name]["text"]


def fetch_report(port, query):
    """The report's page, following the redirect to a result file when the format answers with one."""
    page = get(port, "/result?" + query)
    if page.status == 301:
        page = get(port, "/" + page.header("Location"))
    assert page.status == 200, page.status_line
    return page


STATISTICS = {"ETotalSessions": "SERVER_TOTAL_SESSIONS", "ETotalReports": "SERVER_TOTAL_REPORTS",
              "EMaxSessions": "SERVER_MAX_SESSIONS", "EMaxReports": "SERVER_MAX_REPORTS",
              "ECurrentSessions": "SERVER_CURRENT_SESSIONS", "ECurrentReports": "SERVER_CURRENT_REPORTS",
              "EErrors": "SERVER_TOTAL_ERRORS"}


def read_statistics(site, port):
    """The counters as getvariable gives them, all read by one request for a page that echoes them."""
    page = site / "htdocs" / "counters.html"
    page.write_text("".join('%s=<!--#echo var="%s"-->\n' % (box, name) for box, name in STATISTICS.items()))
    r = get(port, "/counters.html")
    assert r.status == 200, r.status_line
    return dict(line.split("=", 1) for line in r.body.decode().split("\n") if line)


def test_start_pause_start_statistics_and_close(site, display, tmp_path):
    server = Server(site)  # only for its port and log helpers: the window runs the server
    write_settings(tmp_path / "config", "sqlite3", "localhost", str(site / "data" / "demo.sqlite"))
    window = Window(site, display, tmp_path / "config")
    try:
        d = window.wait_for(lambda d: d["state"] == "running", "the start")
        assert shown(d, "LBActive") and not shown(d, "LBInactive") and text(d, "LBActive") == "Active"
        assert not enabled(d, "StartBtn") and enabled(d, "StopBtn")
        assert not enabled(d, "Start1") and enabled(d, "Stop1") and d["timer"] and d["tray_picture"] == 0
        assert (d["title"], d["width"], d["height"]) == ("Orvalen 報表伺服器", 338, 379)
        assert text(d, "LabeledEdit1") == "localhost" and text(d, "LabeledEdit2").endswith("demo.sqlite")
        assert text(d, "Label13") == "?"
        # Xvfb has no notification area: the window must stay on screen rather than hide into nothing.
        assert d["visible"] and not d["tray"]
        assert fetch_report(server.port, "report=customers.fr3&format=html").body

        assert window.command("click StopBtn") == "ok"
        d = window.dump()
        assert d["state"] == "paused" and shown(d, "LBInactive") and not shown(d, "LBActive")
        assert text(d, "LBInactive") == "Inactive"
        assert enabled(d, "StartBtn") and not enabled(d, "StopBtn") and enabled(d, "Start1") and not enabled(d, "Stop1")
        assert not d["timer"] and d["tray_picture"] == 1
        assert not port_open(server.port)

        assert window.command("click Start1") == "ok"  # the tray menu's start
        d = window.wait_for(lambda d: d["state"] == "running", "the second start")
        assert shown(d, "LBActive") and port_open(server.port)

        fetch_report(server.port, "report=customers.fr3&format=html")
        fetch_report(server.port, "report=invoices.fr3&format=html")
        fetch_report(server.port, "report=customers.fr3&format=csv")
        assert get(server.port, "/result?report=no_such_report.fr3").status >= 400
        # One page echoing every counter is one consistent reading (each request counts as a session).
        expected = read_statistics(site, server.port)
        assert int(expected["ETotalReports"]) >= 3 and int(expected["EErrors"]) >= 1
        for box in ("ETotalReports", "EErrors", "EMaxReports"):  # requests for variables leave these alone
            assert get(server.port, "/?getvariable=" + STATISTICS[box]).body.decode() == expected[box]
        version = get(server.port, "/?getvariable=SERVER_SOFTWARE").body.decode()
        # The reading counts the sessions before its own: five more have been made since.
        expected["ETotalSessions"] = str(int(expected["ETotalSessions"]) + 5)
        exact = [box for box in STATISTICS if not box.startswith("ECurrent")]
        d = window.wait_for(lambda d: all(text(d, box) == expected[box] for box in exact),
                            "the statistics refresh to show %s" % expected, seconds=10)
        # The page's own connection was current while it was read; nothing runs now.
        assert all(int(text(d, box)) <= int(expected[box]) for box in STATISTICS if box.startswith("ECurrent"))
        assert text(d, "Label2") == "Version: " + version and text(d, "Uptime")

        ARTIFACTS.mkdir(exist_ok=True)
        assert window.command("grab %s" % (ARTIFACTS / "control_window.png")) == "ok"
        subprocess.run(["import", "-display", display, "-window", "root", str(ARTIFACTS / "control_window_screen.png")],
                       timeout=30, check=False)

        assert window.close() == 0
    finally:
        window.kill()
    lines = [line for line in server.log("server.log").split("\r\n") if line]
    stopped = next(i for i, line in enumerate(lines) if "\tStopped\t" in line)
    totals = lines[stopped + 1:]  # the log ends with the stop line and the totals
    assert "Total sessions: " + expected["ETotalSessions"] in totals
    assert "Total reports: " + expected["ETotalReports"] in totals
    assert "Total errors: " + expected["EErrors"] in totals
    assert all(": " in line and "\t" not in line for line in totals), totals
    assert not port_open(server.port)


@pytest.mark.parametrize("backend, server_name, database, says", [
    ("sqlite3", "localhost", "missing.sqlite", "missing.sqlite does not exist"),
    ("postgresql", "127.0.0.1", "demo", "127.0.0.1"),
])
def test_failed_database_connection_says_why_and_the_window_stays_usable(site, display, tmp_path, backend,
                                                                         server_name, database, says):
    server = Server(site)
    set_port = server.port
    config = tmp_path / "config"
    # PostgreSQL: nobody listens on port 1 (libpq takes the port from PGPORT).
    write_settings(config, backend, server_name, database, PASSWORD)
    window = Window(site, display, config, {"PGPORT": "1", "PGCONNECT_TIMEOUT": "3"})
    try:
        d = window.wait_for(lambda d: d["message"], "the error message")
        assert d["message"].startswith("Error database connection!\n") and says in d["message"]
        assert PASSWORD not in d["message"]
        assert window.command("click ErrorMessage") == "ok"
        d = window.wait_for(lambda d: not d["message"], "the message to close")
        # Nothing changed: the tray menu's start stays there to try again, the port stays closed.
        assert d["state"] == "created" and enabled(d, "Start1") and not enabled(d, "StartBtn")
        assert shown(d, "LBInactive") and not port_open(set_port)
        assert window.close() == 0
    finally:
        window.kill()
    log = server.log("server.log") + server.log("error.log")
    assert "Error database connection!" in log and PASSWORD not in log
    settings = config / "Brantwell" / "ReportServer.ini"
    assert PASSWORD in settings.read_text()  # the test's own file, untouched by the window


def wait_for_dialog(window, seconds=20):
    deadline = time.time() + seconds
    while True:
        dialog = json.loads(window.command("dialog"))
        if dialog:
            return dialog
        assert time.time() < deadline, "no selection dialog appeared"
        time.sleep(0.1)


def test_first_start_asks_for_server_and_database_and_remembers_them_for_the_next_selection(site, display, tmp_path):
    server = Server(site)
    config = tmp_path / "config"
    settings = config / "Brantwell" / "ReportServer.ini"
    settings.parent.mkdir(parents=True)
    settings.write_text("[Software]\nBrantwell\\ReportServer\\Backend=sqlite3\n", encoding="utf-8")
    demo = str(site / "data" / "demo.sqlite")

    window = Window(site, display, config)
    try:
        dialog = wait_for_dialog(window)
        assert dialog["kind"] == "list" and dialog["title"] == "請先選擇伺服器"
        assert {"127.0.0.1", "localhost"} <= set(dialog["items"])
        assert window.command("choose localhost") == "ok"
        dialog = wait_for_dialog(window)
        assert dialog["kind"] == "file" and dialog["title"] == "請先選擇資料庫"
        assert window.command("choose " + demo) == "ok"
        d = window.wait_for(lambda d: d["state"] == "running", "the start after the selection")
        assert (text(d, "LabeledEdit1"), text(d, "LabeledEdit2")) == ("localhost", demo)
        assert port_open(server.port)
        assert window.close() == 0
    finally:
        window.kill()

    # The choices went under the program's own group, not the one start-up reads; the file may
    # hold a password, so only its owner reads it.
    stored = settings.read_text(encoding="utf-8")
    program_group = "Brantwell" + str(GUI).replace("/", "\\")
    assert program_group + "\\SERVERNAME=localhost" in stored
    assert program_group + "\\DataBaseName=" + demo in stored
    assert "Brantwell\\ReportServer\\SERVERNAME" not in stored
    assert settings.stat().st_mode & 0o777 == 0o600

    # So the next start asks again, with the previous server preselected; cancelling ends the
    # program without opening the port.
    window = Window(site, display, config)
    try:
        dialog = wait_for_dialog(window)
        assert dialog["kind"] == "list" and dialog["value"] == "localhost"
        assert window.command("cancel") == "ok"
        assert window.proc.wait(timeout=30) == 0
        assert not port_open(server.port)
    finally:
        window.kill()


def test_postgresql_server_lists_its_databases_and_serves_from_the_chosen_one(site, display, tmp_path):
    from test_render import PG_CONNECTION, postgres_reason
    reason = postgres_reason()
    if reason:
        pytest.skip(reason)
    fields = dict(item.split("=", 1) for item in PG_CONNECTION.split())
    server = Server(site)
    config = tmp_path / "config"
    settings = config / "Brantwell" / "ReportServer.ini"
    settings.parent.mkdir(parents=True)
    settings.write_text("[Software]\nBrantwell\\ReportServer\\Backend=postgresql\n"
                        "Brantwell\\ReportServer\\UserName=%s\n" % fields["user"], encoding="utf-8")
    # The password comes from the environment here, the port through libpq's own variable.
    window = Window(site, display, config, {"RS_DB_PASSWORD": fields["password"], "PGPORT": fields.get("port", "5432")})
    try:
        assert wait_for_dialog(window)["title"] == "請先選擇伺服器"
        assert window.command("choose " + fields["host"]) == "ok"
        dialog = wait_for_dialog(window)
        assert dialog["kind"] == "list" and dialog["title"] == "請先選擇資料庫"
        assert fields["dbname"] in dialog["items"] and "template0" not in dialog["items"]
        assert window.command("choose " + fields["dbname"]) == "ok"
        d = window.wait_for(lambda d: d["state"] == "running", "the start on PostgreSQL")
        assert (text(d, "LabeledEdit1"), text(d, "LabeledEdit2")) == (fields["host"], fields["dbname"])
        assert fetch_report(server.port, "report=customers.fr3&format=csv").body
        assert window.close() == 0
    finally:
        window.kill()
    assert "Password" not in settings.read_text(encoding="utf-8")  # the window never stores the password


def test_sigterm_closes_the_window_and_stops_the_server_cleanly(site, display, tmp_path):
    server = Server(site)
    write_settings(tmp_path / "config", "sqlite3", "localhost", str(site / "data" / "demo.sqlite"))
    window = Window(site, display, tmp_path / "config")
    try:
        window.wait_for(lambda d: d["state"] == "running", "the start")
        window.proc.send_signal(signal.SIGTERM)
        assert window.proc.wait(timeout=30) == 0
    finally:
        window.kill()
    lines = [line for line in server.log("server.log").split("\r\n") if line]
    assert any("\tStopped\t" in line for line in lines) and lines[-1].startswith("Max reports: ")
    assert not port_open(server.port)
