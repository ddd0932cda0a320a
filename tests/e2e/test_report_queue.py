"""Report runs beyond server.reports.maxreports wait in a first-come line with a time budget
(server.reports.queuetimeout): they go ahead in arrival order as slots come free, a wait that
outlasts the budget answers 503 with Retry-After, and the metrics page shows the line.

A run that waits at its dialog page holds its slot until the dialog is answered: it is the slow
report these tests steer, so the order of events does not depend on how fast the machine is."""
import threading

from prometheus_client.parser import text_string_to_metric_families

from conftest import set_config
from http_client import get, wait_for
from test_reports import answer_dialog, start_dialog


def queue_figures(port):
    r = get(port, "/metrics")
    assert r.status == 200, r.status_line
    figures = {}
    for family in text_string_to_metric_families(r.body.decode()):
        for s in family.samples:
            if s.name.startswith("reportserver_report_queue") and "le" not in s.labels:
                figures[s.name[len("reportserver_report_queue_"):]] = s.value
    return figures


def start(server, max_reports, budget):
    conf = server.conf / "config.xml"
    set_config(conf, "server.reports.maxreports", str(max_reports))
    set_config(conf, "server.reports.queuetimeout", str(budget))
    set_config(conf, "server.http.metricspath", "/metrics")
    return server.start()


class Waiter(threading.Thread):
    """A dialog report requested on a thread of its own: it waits in line for a slot."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.port = port
        self.result = None

    def run(self):
        self.result = start_dialog(self.port)


def test_waiting_runs_go_ahead_in_arrival_order(server):
    start(server, 1, 60)
    holder, holder_page = start_dialog(server.port)
    first = Waiter(server.port)
    first.start()
    assert wait_for(lambda: queue_figures(server.port)["length"] == 1)
    second = Waiter(server.port)
    second.start()
    assert wait_for(lambda: queue_figures(server.port)["length"] == 2)

    # One slot comes free: the first to arrive gets it, the second keeps waiting.
    assert answer_dialog(server.port, holder, holder_page).status == 301
    first.join(timeout=30)
    assert first.result is not None
    assert second.is_alive() and queue_figures(server.port)["length"] == 1

    # The first run's end lets the second one in.
    session, page = first.result
    assert answer_dialog(server.port, session, page).status == 301
    second.join(timeout=30)
    assert second.result is not None and second.result[0] != session
    figures = queue_figures(server.port)
    assert figures["length"] == 0 and figures["waits_total"] == 2 and figures["timeouts_total"] == 0
    assert figures["wait_seconds_count"] == 2 and figures["wait_seconds_sum"] > 0


def test_a_wait_beyond_the_budget_answers_503_with_retry_after(server):
    start(server, 1, 1)
    start_dialog(server.port)
    r = get(server.port, "/result?report=customers.fr3&format=csv")
    assert r.status == 503, r.status_line
    assert r.header("Retry-After") == "1"
    assert wait_for(lambda: "Maximum count of reports has been reached." in server.log("error.log"))
    figures = queue_figures(server.port)
    assert figures["length"] == 0 and figures["waits_total"] == 1 and figures["timeouts_total"] == 1
    # The request waited its whole budget before it was turned away.
    assert figures["wait_seconds_count"] == 1 and figures["wait_seconds_sum"] >= 1.0


def test_without_a_limit_nothing_waits(server):
    start(server, 0, 1)
    sessions = {start_dialog(server.port)[0] for _ in range(3)}
    assert len(sessions) == 3
    r = get(server.port, "/result?report=customers.fr3&format=csv")
    assert r.status == 301, r.status_line
    assert queue_figures(server.port)["waits_total"] == 0
