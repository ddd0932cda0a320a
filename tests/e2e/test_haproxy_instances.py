"""Three instances behind HAProxy, run with the configuration that docs/OPERATIONS.md shows
(docs/haproxy/reportserver.cfg, its addresses given on loopback through the environment), and a
private Redis as their shared report cache: sessions stay on the instance that owns them, the
rest is balanced, an instance can stop or be drained without touching the others' sessions, and
the cache is shared and survives Redis going away."""
import csv
import io
import os
import random
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import tempfile
import time
from urllib.parse import urlencode

import pytest

from conftest import ROOT, RedisServer, Server, free_port, set_config
from fp3 import load_fp3, page_texts
from http_client import Reply, exchange, get, wait_for
from test_dialog_forms import FormReader

HAPROXY_CONFIG = ROOT / "docs" / "haproxy" / "reportserver.cfg"
BACKEND = "reportservers"
SID = r"sid_f[0-9A-F]{32}"
DIALOG_QUERY = "report=orders_by_date.fr3&format=fp3"

pytestmark = pytest.mark.skipif(not (shutil.which("haproxy") and shutil.which("redis-server")),
                                reason="haproxy and redis-server are installed by scripts/bootstrap.sh")


CHOSEN_PORTS = set()


def listen_port():
    """A free port below the system's range of outgoing ports: the cluster makes many connections
    between choosing its ports and opening them, and one of those may take a port chosen there."""
    low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
    for _ in range(200):
        port = random.randrange(10000, low)
        if port in CHOSEN_PORTS:
            continue
        CHOSEN_PORTS.add(port)
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
                return port
            except OSError:
                continue
    return free_port()


def wait_port(port, proc, what, log):
    deadline = time.time() + 10
    while time.time() < deadline:
        if proc.poll() is not None:
            raise AssertionError("%s exited: %s" % (what, log.read_text(errors="replace")))
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return
        except OSError:
            time.sleep(0.05)
    raise AssertionError("%s did not open its port" % what)


def stop_process(proc):
    if proc and proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Cluster:
    """Redis, three instances (each its own copy of the site) and HAProxy in front of them."""

    def __init__(self, tmp_path):
        self.redis = RedisServer(tmp_path / "redis")
        self.redis.port = listen_port()
        self.instances = []
        for n in (1, 2, 3):
            site = tmp_path / ("site%d" % n)
            shutil.copytree(ROOT / "site", site,
                            ignore=shutil.ignore_patterns("logs", "cache", "sid_f*", "*.sqlite-journal"))
            conf = site / "conf" / "config.xml"
            set_config(conf, "server.cache.target", "redis")
            set_config(conf, "server.cache.redis", self.redis.address)
            instance = Server(site)
            instance.port = listen_port()
            set_config(conf, "server.http.port", str(instance.port))
            self.instances.append(instance)
        self.port = listen_port()
        # A socket's path holds at most 107 bytes; the test's folder may be longer.
        self.socket_folder = tempfile.mkdtemp(prefix="rs-haproxy-")
        self.socket_path = os.path.join(self.socket_folder, "api.sock")
        self.haproxy_log = tmp_path / "haproxy.log"
        self.haproxy = None

    def start(self):
        self.redis.start()
        for instance in self.instances:
            instance.start()
        env = dict(os.environ, RS_HAPROXY_BIND="127.0.0.1:%d" % self.port, RS_HAPROXY_SOCKET=self.socket_path)
        for n, instance in enumerate(self.instances, 1):
            env["RS_INSTANCE%d" % n] = "127.0.0.1:%d" % instance.port
        with open(self.haproxy_log, "wb") as log:
            self.haproxy = subprocess.Popen(["haproxy", "-db", "-f", str(HAPROXY_CONFIG)], env=env,
                                            stdout=log, stderr=log)
        wait_port(self.port, self.haproxy, "haproxy", self.haproxy_log)
        for n in (1, 2, 3):
            self.wait_state(n, "UP")
        return self

    def stop(self):
        stop_process(self.haproxy)
        for instance in self.instances:
            instance.stop()
        self.redis.stop()
        shutil.rmtree(self.socket_folder, ignore_errors=True)

    # The runtime API, as the operations notes use it.
    def api(self, command):
        with socket.socket(socket.AF_UNIX) as s:
            s.connect(self.socket_path)
            s.sendall(command.encode() + b"\n")
            chunks = []
            while chunk := s.recv(65536):
                chunks.append(chunk)
        return b"".join(chunks).decode()

    def state(self, n):
        """HAProxy's status of instance n: UP, DOWN, DRAIN, MAINT (with transitions like "UP 1/2")."""
        rows = csv.DictReader(io.StringIO(self.api("show stat").lstrip("# ")))
        return next(r["status"] for r in rows if r["pxname"] == BACKEND and r["svname"] == "rs%d" % n)

    def wait_state(self, n, status):
        assert wait_for(lambda: self.state(n) == status, timeout=20), (n, self.state(n))

    def owner(self, session):
        """The instance (1..3) the stick table sends this session to, or None."""
        m = re.search(r"server_id=(\d+)", self.api("show table %s key %s" % (BACKEND, session)))
        return int(m.group(1)) if m else None

    def holds(self, n, session):
        return (self.instances[n - 1].site / "htdocs" / session).is_dir()

    def get(self, target, method="GET", body=b""):
        """One request through HAProxy on its own connection."""
        text = "%s %s HTTP/1.1\r\nHost: reports.example\r\nConnection: close\r\n" % (method, target)
        if method == "POST":
            text += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n" % len(body)
        return Reply(exchange(self.port, text.encode("latin-1") + b"\r\n" + body, timeout=30))


@pytest.fixture
def cluster(tmp_path):
    c = Cluster(tmp_path)
    try:
        yield c.start()
    finally:
        c.stop()


class Dialog:
    """A dialog report started through the balancer and answered later."""

    def __init__(self, cluster):
        self.cluster = cluster
        r = cluster.get("/result?" + DIALOG_QUERY)
        assert r.status == 301, r.status_line
        self.session = r.header("SessionId")
        form = cluster.get("/" + r.header("Location"))
        assert form.status == 200, form.status_line
        self.form = FormReader(form.body.decode("utf-8"))
        assert dict(self.form.fields)["sessionid"] == self.session

    def answer(self, method="GET", to_date="2023-03-31"):
        """Submits the form (Seafood up to to_date); the result's texts, or the failed answer."""
        changes = {"DialogPage1_Category": "7", "DialogPage1_ToDate": to_date}
        fields = urlencode([(k, changes.get(k, v)) for k, v in self.form.fields])
        if method == "GET":
            r = self.cluster.get("/%s?%s" % (self.form.action, fields))
        else:
            r = self.cluster.get("/" + self.form.action, "POST", fields.encode())
        if r.status != 301:
            return r
        location = r.header("Location")
        assert re.fullmatch(r"result\?report=orders_by_date\.fr3&dialog_redirect=/%s/orders_by_date_\d{12}\.fp3"
                            r"&cacheid=%s" % (self.session, self.session), location), location
        result = self.cluster.get("/" + location)
        assert result.status == 200, result.status_line
        return page_texts(load_fp3(result.body))


def dialogs_on_every_instance(cluster, each=1):
    """Starts dialogs through the balancer until each instance owns `each` of them; {instance: [Dialog]}."""
    owned = {1: [], 2: [], 3: []}
    for _ in range(12 * each):
        d = Dialog(cluster)
        if len(owned[cluster.owner(d.session)]) < each:
            owned[cluster.owner(d.session)].append(d)
        if all(len(v) == each for v in owned.values()):
            return owned
    raise AssertionError("new sessions were not spread over the three instances: %s" % owned)


def current_reports(instance):
    """Report runs in progress on one instance, asked of it directly."""
    return int(get(instance.port, "/?getvariable=SERVER_CURRENT_REPORTS").body)


def report_owner(cluster, query):
    """Runs a report through the balancer: the instance that answered it and the result's location."""
    r = cluster.get("/result?" + query)
    assert r.status == 301, r.status_line
    return cluster.owner(r.header("SessionId")), r.header("Location")


@pytest.mark.parametrize("method", ["GET", "POST"])
def test_dialog_sample_completes_through_the_balancer_on_every_instance(cluster, method):
    # Two sessions of each instance answered one after the other: a balancer that rotates cannot
    # send both to their owner by chance.
    for n, dialogs in dialogs_on_every_instance(cluster, each=2).items():
        for dialog in dialogs:
            # Only the owner holds the session's folder: the form came from it.
            assert [m for m in (1, 2, 3) if cluster.holds(m, dialog.session)] == [n]
            # Each run gets its own answers: one that got another's would show the other date.
            texts = dialog.answer(method, "2023-0%d-28" % n)
            assert texts[:2] == ["Seafood orders", "2023-01-01 to 2023-0%d-28, shipped only" % n], n


@pytest.mark.parametrize("ask", [
    # a result file named by its session folder
    lambda c, folder, file, sid: c.get("/%s/%s" % (folder, file)),
    # the redirect's target: the file named in the query, with the result's cacheid
    lambda c, folder, file, sid: c.get("/result?report=customers.fr3&export_redirect=/%s/%s&cacheid=%s"
                                       % (folder, file, sid)),
    # the same as a form
    lambda c, folder, file, sid: c.get("/result", "POST", ("report=customers.fr3&export_redirect=/%s/%s&cacheid=%s"
                                                          % (folder, file, sid)).encode()),
], ids=["path", "query cacheid", "form cacheid"])
def test_follow_up_requests_reach_the_instance_holding_the_result(cluster, ask):
    # A result lives on one instance only; a request balanced elsewhere would answer 404, and
    # with three instances three balanced requests cannot all land on the owner.
    r = cluster.get("/result?report=customers.fr3&format=fp3&Region=North")
    assert r.status == 301, r.status_line
    m = re.fullmatch(r"result\?report=customers\.fr3&export_redirect=/(%s)/(customers_\d{12}\.fp3)&cacheid=(%s)"
                     % (SID, SID), r.header("Location"))
    assert m, r.header("Location")
    folder, file, sid = m.groups()
    n = cluster.owner(sid)
    assert n and [m for m in (1, 2, 3) if cluster.holds(m, folder)] == [n]
    bodies = set()
    for _ in range(3):
        answer = ask(cluster, folder, file, sid)
        assert answer.status == 200, answer.status_line
        bodies.add(answer.body)
    assert len(bodies) == 1 and "Customers" in page_texts(load_fp3(bodies.pop()))


def test_requests_without_a_session_are_spread_over_the_instances(cluster):
    owners = {report_owner(cluster, "report=customers.fr3&format=fp3&Region=n%d" % i)[0] for i in range(6)}
    assert owners == {1, 2, 3}


@pytest.mark.parametrize("end", ["stop", "kill"])
def test_stopping_one_instance_loses_only_its_own_sessions(cluster, end):
    dialogs = dialogs_on_every_instance(cluster)
    if end == "stop":
        cluster.instances[1].stop()
    else:
        cluster.instances[1].proc.kill()
        cluster.instances[1].proc.wait()
    cluster.wait_state(2, "DOWN")
    # Its session is answered by another instance, which does not know it: gone, not an error
    # of the balancer, and not a new run.
    lost = dialogs[2][0].answer()
    assert lost.status == 404, lost.status_line
    for n in (1, 3):
        assert dialogs[n][0].answer()[0] == "Seafood orders"
    # New work goes to the two left.
    owners = {report_owner(cluster, "report=customers.fr3&format=fp3&Region=s%d" % i)[0] for i in range(4)}
    assert owners == {1, 3}


def test_draining_an_instance_for_an_upgrade(cluster):
    """The steps of docs/OPERATIONS.md: drain, let its sessions end, maintenance, restart, ready."""
    dialogs = dialogs_on_every_instance(cluster)
    assert cluster.api("set server %s/rs3 state drain" % BACKEND).strip() == ""
    cluster.wait_state(3, "DRAIN")
    # No new sessions for it, while its open session still reaches it and completes.
    owners = {report_owner(cluster, "report=customers.fr3&format=fp3&Region=d%d" % i)[0] for i in range(4)}
    assert owners == {1, 2}
    # What the notes watch before stopping it: its runs, the one waiting at its dialog included.
    assert current_reports(cluster.instances[2]) == 1
    assert dialogs[3][0].answer()[0] == "Seafood orders"
    assert wait_for(lambda: current_reports(cluster.instances[2]) == 0)
    # Upgrade: out of the pool, stopped, started again (a new binary), checked, back in.
    cluster.api("set server %s/rs3 state maint" % BACKEND)
    cluster.wait_state(3, "MAINT")
    cluster.instances[2].stop()
    cluster.instances[2].start()
    cluster.api("set server %s/rs3 state ready" % BACKEND)
    cluster.wait_state(3, "UP")
    owners = {report_owner(cluster, "report=customers.fr3&format=fp3&Region=u%d" % i)[0] for i in range(6)}
    assert 3 in owners
    for n in (1, 2):
        assert dialogs[n][0].answer()[0] == "Seafood orders"


def cache_hits(instance):
    return int(get(instance.port, "/?getvariable=SERVER_TOTAL_CACHE").body)


def customers_through(cluster, query):
    """Runs the customers report through the balancer: the answering instance and the names in the result."""
    n, location = report_owner(cluster, query)
    result = cluster.get("/" + location)
    assert result.status == 200, result.status_line
    return n, set(page_texts(load_fp3(result.body)))


def add_customer_everywhere(cluster, name):
    for instance in cluster.instances:
        with sqlite3.connect(str(instance.site / "data" / "demo.sqlite")) as db:
            db.execute("INSERT INTO customers (name, city, country) VALUES (?, 'Oslo', 'Norway')", (name,))


def test_report_prepared_on_one_instance_is_a_cache_hit_on_the_others(cluster):
    query = "report=customers.fr3&format=fp3&Region=North"
    first, names = customers_through(cluster, query)
    # Prepared again, the result would show the new customer: each instance has its own database.
    add_customer_everywhere(cluster, "Zeta Newcomer")
    answered = {first}
    for _ in range(6):
        n, again = customers_through(cluster, query)
        assert again == names, n
        answered.add(n)
    assert answered == {1, 2, 3}
    assert [cache_hits(i) for i in cluster.instances] != [0, 0, 0]
    assert sum(cache_hits(i) for i in cluster.instances) == 6


def test_reports_run_uncached_while_redis_is_down_and_hit_again_when_it_is_back(cluster):
    query = "report=customers.fr3&format=fp3&Region=South"
    customers_through(cluster, query)
    cluster.redis.stop()
    add_customer_everywhere(cluster, "Zeta Newcomer")
    hits = [cache_hits(i) for i in cluster.instances]
    # Every instance answers, each run prepared afresh (the new customer is there), none fails.
    answered = set()
    for _ in range(6):
        n, names = customers_through(cluster, query)
        assert "Zeta Newcomer" in names, n
        answered.add(n)
    assert answered == {1, 2, 3}
    assert [cache_hits(i) for i in cluster.instances] == hits
    # The outage is all the error logs hold: no report failed.
    for instance in cluster.instances:
        assert wait_for(lambda: "is unreachable" in instance.log("error.log"))
        lines = [line for line in instance.log("error.log").splitlines() if line.strip()]
        assert all("Redis %s " % cluster.redis.address in line for line in lines), lines

    # Redis back (empty): the instances find it again by themselves, and a result prepared by
    # one is again a hit on another.
    cluster.redis.start()

    def shared_again():
        first, _ = customers_through(cluster, query)
        for _ in range(3):
            before = [cache_hits(i) for i in cluster.instances]
            n, names = customers_through(cluster, query)
            if n != first:
                return cache_hits(cluster.instances[n - 1]) == before[n - 1] + 1
        return False
    assert wait_for(shared_again, timeout=30)
