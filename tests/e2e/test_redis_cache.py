"""The report cache kept in a private Redis: repeated reports are hits, in one server and across
two servers sharing the Redis, and a Redis outage makes reports run uncached until it is back."""
import shutil
import time

import pytest

from conftest import ROOT, Server, set_config
from fp3 import load_fp3, page_texts
from test_reports import add_customer, answer_dialog, cache_hits, customer_names, run_report, start_dialog

QUERY = "report=customers.fr3&format=fp3&Region=North"


def on_redis(site, redis):
    """A server of site whose cache is kept in redis."""
    config = site / "conf" / "config.xml"
    set_config(config, "server.cache.target", "redis")
    set_config(config, "server.cache.redis", redis.address)
    return Server(site)


@pytest.fixture
def second_site(tmp_path):
    target = tmp_path / "site2"
    shutil.copytree(ROOT / "site", target, ignore=shutil.ignore_patterns("logs", "cache", "sid_f*", "*.sqlite-journal"))
    return target


def test_repeated_report_is_a_hit(site, redis):
    server = on_redis(site, redis).start()
    try:
        _, first = run_report(server.port, QUERY)
        assert cache_hits(server.port) == 0
        add_customer(site, "Zeta Newcomer")
        _, again = run_report(server.port, QUERY)
        assert "Zeta Newcomer" not in customer_names(again.body)
        assert customer_names(again.body) == customer_names(first.body)
        assert cache_hits(server.port) == 1
        # Other variables are another item.
        _, other = run_report(server.port, "report=customers.fr3&format=fp3&Region=South")
        assert "Zeta Newcomer" in customer_names(other.body)
        assert cache_hits(server.port) == 1
    finally:
        server.stop()


def test_a_second_server_answers_from_the_firsts_result(site, second_site, redis):
    one = on_redis(site, redis).start()
    two = on_redis(second_site, redis).start()
    try:
        _, first = run_report(one.port, QUERY)
        add_customer(second_site, "Zeta Newcomer")  # what the second server would show if it prepared
        _, again = run_report(two.port, QUERY)
        assert customer_names(again.body) == customer_names(first.body)
        assert (cache_hits(one.port), cache_hits(two.port)) == (0, 1)
        # A dialog answered on the first server: its result, kept under the run's identifier, is
        # served by the second one through cacheid, without the dialog.
        session, page = start_dialog(one.port)
        assert answer_dialog(one.port, session, page.replace('ItemIndex="0"', 'ItemIndex="7"')).status == 301
        _, result = run_report(two.port, "report=orders_by_date.fr3&format=fp3&cacheid=" + session)
        assert "Seafood orders" in page_texts(load_fp3(result.body))
        assert cache_hits(two.port) == 2
        # The identifier serves that report only.
        _, other = run_report(two.port, "report=customers.fr3&format=fp3&cacheid=" + session)
        assert "Zeta Newcomer" in customer_names(other.body)
        assert cache_hits(two.port) == 2
    finally:
        one.stop()
        two.stop()


def wait_for_line(server, log, text, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if text in server.log(log):
            return
        time.sleep(0.1)
    raise AssertionError("%r not in %s:\n%s" % (text, log, server.log(log)))


def test_redis_outage_runs_reports_uncached_and_hits_come_back(site, redis):
    server = on_redis(site, redis).start()
    try:
        run_report(server.port, QUERY)
        redis.stop()
        names = []
        for i in range(3):  # uncached, and without errors, while Redis is away
            add_customer(site, "Newcomer %d" % i)
            _, during = run_report(server.port, QUERY)
            names.append(customer_names(during.body))
            assert "Newcomer %d" % i in names[-1]
        assert cache_hits(server.port) == 0
        wait_for_line(server, "error.log", "is unreachable")
        assert server.log("error.log").count("is unreachable") == 1

        redis.start()  # the same port, empty
        deadline = time.time() + 20
        while cache_hits(server.port) == 0:  # the server finds Redis again by itself
            assert time.time() < deadline, server.log("error.log")
            run_report(server.port, QUERY)
            time.sleep(0.2)
        wait_for_line(server, "error.log", "answers again")
        log = server.log("error.log")
        assert log.count("is unreachable") == 1 and log.count("answers again") == 1
    finally:
        server.stop()
