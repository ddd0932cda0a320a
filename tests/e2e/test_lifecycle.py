"""Start-up, shut-down and the command line of the headless server."""
import re
import socket
import subprocess

import pytest

from conftest import BINARY, Server, set_config

TOTALS = ["Uptime: ", "Total sessions: ", "Total reports: ", "Total cache hits: ", "Total errors: ",
          "Max sessions: ", "Max reports: "]


def test_start_and_stop_write_the_server_log_in_order(server):
    server.start()
    assert server.stop() == 0
    lines = server.log("server.log").split("\r\n")
    assert lines[0].endswith("\tStarted")
    assert lines[1] == "Logs path:\t%s/logs/" % server.site
    assert lines[2] == "Reports path:\t%s/reports/" % server.site
    assert lines[3] == "Reports cache path:\t%s/cache/" % server.site
    assert lines[4] == "Root path:\t%s/htdocs/" % server.site
    assert lines[5] == "Config file:\tconfig.xml"
    assert re.fullmatch(r"Open files limit:\t(\d+|unlimited)( \(raised from \d+\))?", lines[6]), lines[6]
    assert lines[7].endswith("\tHTTP server created")
    assert lines[8].endswith("\tHTTP server closed")
    assert lines[9].endswith("\tStopped\t")
    for line, prefix in zip(lines[10:17], TOTALS):
        assert line.startswith(prefix)
    assert lines[10] .endswith(" seconds")
    assert lines[17:] == ["", ""]


def test_start_up_copies_scripts_styles_and_images_to_the_root(site):
    (site / "templates" / "FrImages" / "sub").mkdir(parents=True)
    (site / "templates" / "FrImages" / "sub" / "next.png").write_bytes(b"png")
    (site / "templates" / "extra.js").write_text("var x;")
    srv = Server(site).start()
    try:
        assert (site / "htdocs" / "server.css").exists()
        assert (site / "htdocs" / "extra.js").read_text() == "var x;"
        assert (site / "htdocs" / "FrImages" / "sub" / "next.png").read_bytes() == b"png"
    finally:
        srv.stop()


def test_port_in_use_is_logged_and_exits_1(server):
    with socket.socket() as blocker:
        blocker.bind(("0.0.0.0", server.port))
        blocker.listen(1)
        server.start(wait=False)
        assert server.proc.wait(timeout=20) == 1
    err = server.proc.stderr.read().decode()
    assert "Port open failed. " in err
    log = server.log("server.log")
    assert "\tPort open failed. " in log
    assert "\tStopped\t" in log


def test_configuration_errors_exit_2_with_one_clear_line(site, tmp_path):
    empty = tmp_path / "empty"
    empty.mkdir()
    run = subprocess.run([str(BINARY), "--config-folder", str(empty)], capture_output=True, timeout=20)
    assert run.returncode == 2
    assert b"config.xml" in run.stderr

    srv = Server(site)
    set_config(srv.conf / "config.xml", "server.logs.rotatesize", "big")
    run = subprocess.run([str(BINARY), "--config-folder", str(srv.conf)], capture_output=True, timeout=20)
    assert run.returncode == 2
    assert b"server.logs.rotatesize" in run.stderr and b"big" in run.stderr
    assert run.stderr.count(b"\n") == 1

    # A port number out of range is refused, not wrapped into another port.
    set_config(srv.conf / "config.xml", "server.logs.rotatesize", "1024")
    set_config(srv.conf / "config.xml", "server.http.port", "83257")
    run = subprocess.run([str(BINARY), "--config-folder", str(srv.conf)], capture_output=True, timeout=20)
    assert run.returncode == 2
    assert b"server.http.port" in run.stderr and b"83257" in run.stderr

    (srv.conf / "config.xml").write_text("<servers><server>", encoding="utf-8")
    run = subprocess.run([str(BINARY), "--config-folder", str(srv.conf)], capture_output=True, timeout=20)
    assert run.returncode == 2


@pytest.mark.parametrize("database, says", [
    ("sqlite3:missing.sqlite", b"missing.sqlite does not exist"),
    ("postgresql:host=127.0.0.1 port=1 dbname=x connect_timeout=2", b"Error database connection!"),
    ("odbc:Driver=FreeTDS;Server=127.0.0.1;Port=1;Database=x", b"Error database connection!"),
])
def test_unreachable_database_keeps_the_port_closed_and_exits_3(site, database, says):
    srv = Server(site)
    run = subprocess.run([str(BINARY), "--config-folder", str(srv.conf), "--database", database],
                         capture_output=True, timeout=60)
    assert run.returncode == 3, run.stderr
    assert b"Error database connection!" in run.stderr and says in run.stderr
    assert not (site / "conf" / "missing.sqlite").exists()  # no empty database made of a typo


def test_help_version_and_bad_arguments():
    run = subprocess.run([str(BINARY), "--help"], capture_output=True, timeout=10)
    assert run.returncode == 0 and b"--config-folder" in run.stdout
    run = subprocess.run([str(BINARY), "--version"], capture_output=True, timeout=10)
    assert run.returncode == 0 and run.stdout.startswith(b"reportserver ")
    run = subprocess.run([str(BINARY), "--bogus"], capture_output=True, timeout=10)
    assert run.returncode == 2 and b"--bogus" in run.stderr
