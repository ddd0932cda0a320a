"""The metrics page: off by default, behind the address lists, parsed by Debian's Prometheus client,
its counters equal to the server variables, its histograms well formed; and the stage timings at
the end of a report's access-log line."""
import re

import pytest
from prometheus_client.parser import text_string_to_metric_families

from conftest import set_config
from http_client import exchange, get, wait_for

# Counter on the page and the server variable that shows the same figure.
COUNTERS = [
    ("reportserver_reports_total", "SERVER_TOTAL_REPORTS"),
    ("reportserver_cache_hits_total", "SERVER_TOTAL_CACHE"),
    ("reportserver_errors_total", "SERVER_TOTAL_ERRORS"),
    ("reportserver_sessions_max", "SERVER_MAX_SESSIONS"),
    ("reportserver_reports_max", "SERVER_MAX_REPORTS"),
    ("reportserver_reports_current", "SERVER_CURRENT_REPORTS"),
]
STAGES = ["load", "query", "prepare", "export", "send"]
STAGE_FIELD = re.compile(r"^load=(\S+) query=(\S+) prepare=(\S+) export=(\S+) send=(\S+)$")


def with_metrics(server, path="/metrics"):
    set_config(server.conf / "config.xml", "server.http.metricspath", path)
    return server.start()


def scrape(port, path="/metrics"):
    r = get(port, path)
    assert r.status == 200, r.status_line
    assert r.header("Content-type") == "text/plain; version=0.0.4; charset=utf-8"
    samples = {}
    families = {}
    for family in text_string_to_metric_families(r.body.decode()):
        families[family.name] = family
        for s in family.samples:
            samples[(s.name, tuple(sorted(s.labels.items())))] = s.value
    return families, samples


def sample(samples, name, **labels):
    return samples[(name, tuple(sorted(labels.items())))]


def run_reports(port):
    """Two runs of one report (the second from the cache), another report, and one that fails."""
    for query in ("report=customers.fr3&format=csv", "report=customers.fr3&format=csv",
                  "report=invoices.fr3&format=pdf"):
        r = get(port, "/result?" + query)
        assert r.status == 301, r.status_line
        assert get(port, "/" + r.header("Location")).status == 200
    assert get(port, "/result?report=no_such_report.fr3&format=csv").status >= 400


def test_metrics_page_is_off_by_default(server):
    server.start()
    for path in ("/metrics", "/"):
        assert "reportserver_" not in get(server.port, path).body.decode("latin-1")
    assert get(server.port, "/metrics").status == 404


@pytest.mark.parametrize("setting,asked", [("/metrics", "/metrics"), ("stats/prom", "/stats/prom")])
def test_metrics_page_answers_at_its_configured_path_only(server, setting, asked):
    with_metrics(server, setting)
    scrape(server.port, asked)
    assert get(server.port, asked + "x").status == 404
    assert get(server.port, asked, method="HEAD").body == b""


@pytest.mark.parametrize("allow,deny,admitted", [
    ("127.0.0.2\n", "", "127.0.0.2"),       # an allow list leaves out everybody else
    ("", "127.0.0.1\n", "127.0.0.3"),       # a denied address gets nothing
])
def test_metrics_page_obeys_the_address_lists(server, allow, deny, admitted):
    (server.conf / "allow.conf").write_text(allow)
    (server.conf / "deny.conf").write_text(deny)
    with_metrics(server)
    assert exchange(server.port, b"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", source="127.0.0.1") == b""
    assert get(server.port, "/metrics", source=admitted).status == 200


def test_counters_match_the_server_variables_after_report_runs(server):
    with_metrics(server)
    run_reports(server.port)
    _, samples = scrape(server.port)
    # Each getvariable request counts the sessions before its own, the page's included.
    sessions = get(server.port, "/?getvariable=SERVER_TOTAL_SESSIONS").body.decode()
    assert sample(samples, "reportserver_sessions_total") == int(sessions)
    for name, variable in COUNTERS:
        assert sample(samples, name) == int(get(server.port, "/?getvariable=" + variable).body.decode()), name
    assert sample(samples, "reportserver_reports_total") >= 3
    assert sample(samples, "reportserver_cache_hits_total") >= 1
    assert sample(samples, "reportserver_errors_total") >= 1
    assert sample(samples, "reportserver_cache_items") >= 2
    # getvariable gives the uptime as words; the page gives seconds.
    assert re.fullmatch(r"\d+ days \d+ hours \d+ minutes \d+ seconds",
                        get(server.port, "/?getvariable=SERVER_UPTIME").body.decode())
    assert sample(samples, "reportserver_uptime_seconds") >= 0


def test_stage_histograms_are_cumulative_and_consistent(server):
    with_metrics(server)
    run_reports(server.port)
    families, samples = scrape(server.port)
    assert families["reportserver_report_stage_seconds"].type == "histogram"
    assert families["reportserver_report_queue_wait_seconds"].type == "histogram"
    for stage in STAGES:
        buckets = [(float(s.labels["le"]), s.value) for s in families["reportserver_report_stage_seconds"].samples
                   if s.name.endswith("_bucket") and s.labels["stage"] == stage]
        bounds = [b for b, _ in buckets]
        assert bounds == sorted(bounds) and bounds[-1] == float("inf"), stage
        counts = [c for _, c in buckets]
        assert counts == sorted(counts), (stage, counts)  # cumulative: never falls
        count = sample(samples, "reportserver_report_stage_seconds_count", stage=stage)
        total = sample(samples, "reportserver_report_stage_seconds_sum", stage=stage)
        assert counts[-1] == count, stage
        # The sum lies between what the buckets' lower and upper bounds allow.
        low = high = 0.0
        previous_bound, previous_count = 0.0, 0
        for bound, cumulative in buckets:
            n = cumulative - previous_count
            low += n * previous_bound
            high += n * bound if n else 0.0
            previous_bound, previous_count = bound, cumulative
        assert low <= total <= high, (stage, low, total, high)
    # Every report that loaded was timed; the failed one stopped at loading.
    assert sample(samples, "reportserver_report_stage_seconds_count", stage="load") == 4
    assert sample(samples, "reportserver_report_stage_seconds_count", stage="export") == 3
    # The three results were sent; the cached run asked the database nothing.
    assert sample(samples, "reportserver_report_stage_seconds_count", stage="send") == 4
    assert sample(samples, "reportserver_report_stage_seconds_sum", stage="query") > 0
    assert sample(samples, "reportserver_report_queue_length") == 0
    assert sample(samples, "reportserver_report_queue_wait_seconds_count") == 0


def test_report_access_line_ends_with_its_stage_timings(server):
    server.start()
    r = get(server.port, "/result?report=customers.fr3&format=csv")
    assert r.status == 301
    get(server.port, "/index.html")
    assert wait_for(lambda: "index.html" in server.log("access.log"))
    lines = [line.split("\t") for line in server.log("access.log").splitlines()]
    report = [f for f in lines if f[3] == "result?report=customers.fr3&format=csv"]
    assert len(report) == 1
    # The fields every reader of the line knows stay where they were; the timings come last.
    stamp, session, address, target, timings = report[0]
    assert session == r.header("SessionId") and address == "127.0.0.1"
    m = STAGE_FIELD.match(timings)
    assert m, timings
    assert all(re.fullmatch(r"\d+\.\d\dms", figure) for figure in m.groups()), timings
    # A request that runs no report keeps its line as it was.
    page = [f for f in lines if f[3] == "index.html"]
    assert len(page) == 1 and len(page[0]) == 4


def test_failed_report_line_shows_the_stages_it_did_not_reach(server):
    server.start()
    assert get(server.port, "/result?report=no_such_report.fr3&format=csv").status >= 400
    assert wait_for(lambda: "no_such_report" in server.log("access.log"))
    line = [l for l in server.log("access.log").splitlines() if "no_such_report" in l][0].split("\t")
    m = STAGE_FIELD.match(line[-1])
    assert m, line
    load, query, prepare, export, send = m.groups()
    assert load.endswith("ms") and (query, prepare, export) == ("-", "-", "-") and send.endswith("ms")
