"""Fixtures that run the real reportserver binary on a free loopback port against a copy of a site."""
import os
import re
import shutil
import signal
import socket
import subprocess
import time
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
BINARY = ROOT / "build" / "bin" / "reportserver"


def pytest_configure(config):
    config.addinivalue_line("markers", "slow: takes minutes; `make test` runs it, -m \"not slow\" leaves it out")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def set_config(config_path, key, value):
    """Sets the value of a <set name=".."> element, found by its last key component, in config.xml."""
    text = config_path.read_text(encoding="utf-8")
    group, _, name = key.rpartition(".")
    section = group.split(".")[-1]
    pattern = re.compile(r'(<%s desc="[^"]*">.*?<set name="%s" value=")[^"]*(")' % (re.escape(section), re.escape(name)),
                         re.S | re.I)
    new_text, count = pattern.subn(lambda m: m.group(1) + value + m.group(2), text, count=1)
    assert count == 1, key
    config_path.write_text(new_text, encoding="utf-8")


class Server:
    def __init__(self, site):
        self.site = site
        self.conf = site / "conf"
        self.port = free_port()
        set_config(self.conf / "config.xml", "server.http.port", str(self.port))
        self.proc = None

    @property
    def url(self):
        return "http://127.0.0.1:%d/" % self.port

    def log(self, name):
        path = self.site / "logs" / name
        return path.read_bytes().decode("utf-8-sig") if path.exists() else ""

    def start(self, wait=True, *args):
        self.proc = subprocess.Popen([str(BINARY), "--config-folder", str(self.conf), *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if wait:
            deadline = time.time() + 10
            while time.time() < deadline:
                if self.proc.poll() is not None:
                    raise AssertionError("server exited: %s" % self.proc.stderr.read().decode())
                try:
                    socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                    return self
                except OSError:
                    time.sleep(0.05)
            raise AssertionError("server did not open its port")
        return self

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        return self.proc.returncode if self.proc else None


class RedisServer:
    """A private redis-server on a free loopback port, without persistence, in its own folder."""

    def __init__(self, folder):
        self.folder = folder
        self.port = free_port()
        self.proc = None

    @property
    def address(self):
        return "127.0.0.1:%d" % self.port

    def start(self):
        self.folder.mkdir(parents=True, exist_ok=True)
        self.proc = subprocess.Popen(["redis-server", "--port", str(self.port), "--bind", "127.0.0.1",
                                      "--save", "", "--appendonly", "no", "--dir", str(self.folder)],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise AssertionError("redis-server exited")
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.2) as s:
                    s.sendall(b"PING\r\n")
                    if s.recv(16).startswith(b"+PONG"):
                        return self
            except OSError:
                pass
            time.sleep(0.05)
        raise AssertionError("redis-server did not answer")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)


@pytest.fixture
def redis(tmp_path):
    srv = RedisServer(tmp_path / "redis")
    yield srv.start()
    srv.stop()


@pytest.fixture
def site(tmp_path):
    """A private copy of the default site (without logs, cache or session folders of earlier runs)."""
    target = tmp_path / "site"
    shutil.copytree(ROOT / "site", target,
                    ignore=shutil.ignore_patterns("logs", "cache", "sid_f*", "*.sqlite-journal"))
    return target


@pytest.fixture
def server(site):
    srv = Server(site)
    yield srv
    srv.stop()
