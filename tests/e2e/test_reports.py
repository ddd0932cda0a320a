"""Report requests against the real server and the demo database: redirects to result files,
downloads, the report cache, groups, passwords, the report limit and native-client dialogs."""
import re
import socket
import sqlite3
import threading

import pytest

from conftest import set_config
from fp3 import load_fp3, page_texts
from http_client import basic, get, wait_for

SID = r"sid_f[0-9A-F]{32}"
NATIVE = "User-Agent: VivoRedevo Desktop/6.9"

# A report without database that shows its variables: name and login as the report sees them.
ECHO_REPORT = """<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ReportOptions.Name="Echo" ScriptLanguage="%s">
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="Title" Top="0" Height="40">
      <TfrxMemoView Name="Who" Width="300" Height="20" Text="[Who]"/>
      <TfrxMemoView Name="Login" Top="20" Width="300" Height="20" Text="[AUTHLOGIN]|[AUTHGROUP]"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
"""

USERS = """<?xml version="1.0" encoding="utf-8" standalone="no"?>
<server>
  <groups desc="Groups list">
    <group name="sales" index="" active="yes" fullname="Sales"/>
    <group name="Admins" index="" active="yes" fullname="Admins"/>
  </groups>
  <users desc="Users list">
    <user name="ann" active="yes" password="5ebe2294ecd0e0f08eab7690d2a6ee69"/>
    <user name="bob" active="yes" password="5ebe2294ecd0e0f08eab7690d2a6ee69"/>
  </users>
  <membership desc="Membership relations">
    <group name="sales"><user name="ann"/></group>
    <group name="Admins"><user name="bob"/></group>
  </membership>
</server>
"""


def run_report(port, query, headers=()):
    """The redirect answer of a report request and the file it points at."""
    r = get(port, "/result?" + query, headers)
    assert r.status == 301, r.status_line
    return r, get(port, "/" + r.header("Location"), headers)


def customer_names(fp3_bytes):
    return set(page_texts(load_fp3(fp3_bytes)))


def add_customer(site, name):
    with sqlite3.connect(str(site / "data" / "demo.sqlite")) as db:
        db.execute("INSERT INTO customers (name, city, country) VALUES (?, 'Oslo', 'Norway')", (name,))


def cache_hits(port):
    return int(get(port, "/?getvariable=SERVER_TOTAL_CACHE").body)


def test_fp3_redirect_then_download_of_a_loadable_file(server):
    server.start()
    r, file = run_report(server.port, "report=customers.fr3&format=fp3")
    location = r.header("Location")
    m = re.fullmatch(r"result\?report=customers\.fr3&export_redirect=/(%s)/customers_(\d{12})\.fp3&cacheid=(%s)"
                     % (SID, SID), location)
    assert m, location
    assert m.group(1) == m.group(3) == r.header("SessionId")
    assert file.status == 200
    assert file.header("Content-Disposition") == 'inline; filename="customers_%s.fp3"' % m.group(2)
    assert file.header("Content-type") == "application/vivoredevo"
    root = load_fp3(file.body)
    assert int(root.get("PageCount")) >= 1
    assert "Customers" in page_texts(root)


def test_second_identical_request_is_served_from_the_cache(site, server):
    server.start()
    _, first = run_report(server.port, "report=customers.fr3&format=fp3&Region=North")
    assert cache_hits(server.port) == 0
    add_customer(site, "Zeta Newcomer")
    _, again = run_report(server.port, "report=customers.fr3&format=fp3&Region=North")
    # Not prepared again: the new customer is not in it, and the hit is counted.
    assert "Zeta Newcomer" not in customer_names(again.body)
    assert customer_names(again.body) == customer_names(first.body)
    assert cache_hits(server.port) == 1
    # The format is not part of the key: the same prepared pages serve another format request.
    assert get(server.port, "/result?report=customers.fr3&format=html5&Region=North").status == 200
    assert cache_hits(server.port) == 2


@pytest.mark.parametrize("second, headers", [
    ("report=customers.fr3&format=fp3&Region=South", ()),           # another variable value
    ("report=customers.fr3&format=fp3&Region=North&Year=2020", ()),  # one variable more
    ("report=customers.fr3&format=fp3&Region=North", (basic("ann", "x"),)),  # another user
])
def test_different_variables_or_user_miss_the_cache(site, server, second, headers):
    server.start()
    run_report(server.port, "report=customers.fr3&format=fp3&Region=North")
    add_customer(site, "Zeta Newcomer")
    _, other = run_report(server.port, second, headers)
    assert "Zeta Newcomer" in customer_names(other.body)
    assert cache_hits(server.port) == 0


def test_cache_zero_in_the_reports_file_never_caches(site, server):
    (server.conf / "reports.xml").write_text('<reports><r name="customers.fr3" cache="0"/></reports>')
    server.start()
    run_report(server.port, "report=customers.fr3&format=fp3")
    add_customer(site, "Zeta Newcomer")
    _, again = run_report(server.port, "report=customers.fr3&format=fp3")
    assert "Zeta Newcomer" in customer_names(again.body)
    assert cache_hits(server.port) == 0


def test_cacheid_of_another_report_is_not_served(server):
    server.start()
    r, _ = run_report(server.port, "report=customers.fr3&format=fp3")
    cache_id = r.header("SessionId")
    _, other = run_report(server.port, "report=sales_by_category.fr3&format=fp3&cacheid=" + cache_id)
    assert "Customers" not in page_texts(load_fp3(other.body))


@pytest.mark.parametrize("language, value, shown", [
    ("PascalScript", "it's", "it''s"),   # quotes doubled, ready for SQL text
    ("JScript", "it's", 'it"s'),
    ("JScript", 'say "hi"', 'say "hi"'),  # a double quote cannot end the literal early
    ("PascalScript", "a'+'b", "a''+''b"),
])
def test_request_values_reach_the_report_as_text_literals(site, server, language, value, shown):
    (site / "reports" / "echo.fr3").write_text(ECHO_REPORT % language)
    server.start()
    from urllib.parse import quote
    _, file = run_report(server.port, "report=echo.fr3&format=fp3&Who=" + quote(value))
    texts = page_texts(load_fp3(file.body))
    assert shown in texts
    assert "|" in texts  # no user: AUTHLOGIN and AUTHGROUP are empty texts


def test_groups_restrict_the_list_and_running(site, server):
    conf = server.conf / "config.xml"
    (server.conf / "users.xml").write_text(USERS)
    (server.conf / "reports.xml").write_text('<reports><r name="customers.fr3" groups="admins;other"/></reports>')
    set_config(conf, "server.security.userauth", "yes")
    server.start()
    ann, bob = basic("ann", "secret"), basic("bob", "secret")
    assert b"customers.fr3" not in get(server.port, "/index.html", [ann]).body
    assert b"invoices.fr3" in get(server.port, "/index.html", [ann]).body
    assert b"customers.fr3" in get(server.port, "/index.html", [bob]).body
    assert b"customers.fr3" not in get(server.port, "/?getvariable=SERVER_REPORTS_LIST", [ann]).body
    assert get(server.port, "/result?report=customers.fr3&format=fp3", [ann]).status == 403
    assert get(server.port, "/result?report=invoices.fr3&format=fp3", [ann]).status == 301
    run_report(server.port, "report=customers.fr3&format=fp3", [bob])


@pytest.mark.parametrize("separator", ["%5C", "/"])
def test_reports_in_sub_folders_run_with_their_groups_and_cache_settings(site, server, separator):
    """The list links a report of a sub-folder as Sales\\monthly.fr3; that link runs it, and the
    reports file's group and cache settings for it hold whichever separator the request uses."""
    folder = site / "reports" / "Sales"
    folder.mkdir()
    (folder / "monthly.fr3").write_bytes((site / "reports" / "customers.fr3").read_bytes())
    (server.conf / "users.xml").write_text(USERS)
    (server.conf / "reports.xml").write_text(
        '<reports><r name="Sales\\monthly.fr3" groups="sales" cache="0"/></reports>')
    set_config(server.conf / "config.xml", "server.security.userauth", "yes")
    server.start()
    ann, bob = basic("ann", "secret"), basic("bob", "secret")
    assert b'href="result?report=Sales%5Cmonthly.fr3"' in get(server.port, "/index.html", [ann]).body
    query = "report=Sales%smonthly.fr3&format=fp3" % separator
    run_report(server.port, query, [ann])
    assert get(server.port, "/result?" + query, [bob]).status == 403
    add_customer(site, "Zeta Newcomer")
    _, again = run_report(server.port, query, [ann])
    assert "Zeta Newcomer" in customer_names(again.body)  # cache="0": prepared again


def test_start_page_lists_the_sample_reports_with_links(server):
    server.start()
    body = get(server.port, "/").body.decode()
    links = re.findall(r'<a href="(result\?report=[^"]+)"[^>]*>([^<]+)</a>', body)
    titles = {title: href for href, title in links}
    assert {"Customer list", "Orders by date", "Top customers (restricted)"} <= set(titles)
    assert titles["Orders by date"] == "result?report=orders%5Fby%5Fdate.fr3"
    assert "Asks for a date range" in body  # descriptions come from the templates
    # The links work (with a format that this server can already produce).
    assert get(server.port, "/" + titles["Customer list"] + "&format=fp3").status == 301


def test_missing_report_answers_500_and_logs_the_path(site, server):
    server.start()
    r = get(server.port, "/result?report=nope.fr3&format=fp3")
    assert r.status_line == "HTTP/1.1 500 Report not found: nope.fr3"
    expected = "report session error: Report not found: " + str(site / "reports" / "nope.fr3")
    assert wait_for(lambda: expected in server.log("error.log"))


def test_password_report_asks_for_it_and_runs_with_it(server):
    server.start()
    r = get(server.port, "/result?report=customer_revenue.fr3&format=fp3")
    assert r.status_line == "HTTP/1.1 401 Unauthorized"
    assert r.header("WWW-Authenticate") == 'Basic realm="VivoRedevo VCL Enterprise"'
    assert get(server.port, "/result?report=customer_revenue.fr3&format=fp3", [basic("x", "wrong")]).status == 401
    _, file = run_report(server.port, "report=customer_revenue.fr3&format=fp3", [basic("anyone", "demo")])
    assert load_fp3(file.body).get("PageCount") == "1"


@pytest.mark.parametrize("query", ["report=customers.fr3&format=pdf", "report=customers.fr3"])
def test_results_that_cannot_be_made_answer_500_with_the_reason(server, site, query):
    set_config(site / "conf" / "config.xml", "server.exports.html.active", "no")
    set_config(site / "conf" / "config.xml", "server.exports.pdf.active", "no")
    server.start()
    r = get(server.port, "/result?" + query)
    assert r.status == 500 and "format not available" in r.status_line, r.status_line


def test_switched_off_format_falls_back_to_the_layered_html_pages(server, site):
    set_config(site / "conf" / "config.xml", "server.exports.pdf.active", "no")
    server.start()
    r = get(server.port, "/result?report=customers.fr3&format=pdf")
    assert r.status == 301
    location = r.header("Location")
    assert re.fullmatch(r"result\?report=customers\.fr3&export_redirect=/(%s)/index\.html&cacheid=\1" % SID, location)
    page = get(server.port, "/" + location)
    assert page.status == 200 and page.header("Content-type") == "text/html"


def start_dialog(port):
    """A native client's request for the dialog report: the serialised page and its session."""
    r, page = run_report(port, "report=orders_by_date.fr3&format=fp3", [NATIVE])
    m = re.fullmatch(r"result\?report=orders_by_date\.fr3&export_redirect=/(%s)/result\.frm&cacheid=\1" % SID,
                     r.header("Location"))
    assert m, r.header("Location")
    assert page.status == 200 and page.body.startswith(b"<?xml")
    return m.group(1), page.body.decode()


def answer_dialog(port, session, page):
    """Answers with the page as the client changed it; GET keeps the query as the parameters."""
    return get(port, "/result?report=orders_by_date.fr3&format=fp3&sessionid=" + session, [NATIVE],
               body=page.encode())


def test_native_dialog_round_trip(site, server):
    server.start()
    session, page = start_dialog(server.port)
    assert 'Name="Category"' in page and 'Name="FromDate"' in page
    answered = (page.replace('ItemIndex="0"', 'ItemIndex="7"').replace('Date="2023-03-31"', 'Date="2023-12-31"')
                .replace('Caption="Orders by date"', 'Caption="changed by the client"'))
    r = answer_dialog(server.port, session, answered)
    assert r.status == 301
    m = re.fullmatch(r"result\?report=orders_by_date\.fr3&dialog_redirect=/%s/orders_by_date_\d{12}\.fp3&cacheid=%s"
                     % (session, session), r.header("Location"))
    assert m, r.header("Location")
    texts = page_texts(load_fp3(get(server.port, "/" + r.header("Location")).body))
    assert "Seafood orders" in texts
    assert texts[1] == "2023-01-01 to 2023-12-31, shipped only"
    # The session no longer has a waiting run.
    late = answer_dialog(server.port, session, answered)
    assert late.status == 404
    assert wait_for(lambda: "no longer exists" in server.log("error.log"))


def test_native_dialog_answer_changes_only_answer_values(site, server):
    server.start()
    session, page = start_dialog(server.port)
    # A control the template does not have, and a changed button: neither may reach the report.
    tampered = page.replace("</TfrxDialogPage>",
                            '<TfrxCheckBoxControl Name="Extra" Checked="True"/></TfrxDialogPage>')
    tampered = tampered.replace('ModalResult="mrOk"', 'ModalResult="mrCancel"')
    r = answer_dialog(server.port, session, tampered)
    assert r.status == 301, r.status_line
    texts = page_texts(load_fp3(get(server.port, "/" + r.header("Location")).body))
    assert "Beverages orders" in texts


def test_maxreports_waits_then_gives_up(server):
    conf = server.conf / "config.xml"
    set_config(conf, "server.reports.maxreports", "1")
    set_config(conf, "server.reports.queuetimeout", "2")
    server.start()
    # A run waiting at its dialog is a running report: it takes the one slot there is.
    first, first_page = start_dialog(server.port)
    r = get(server.port, "/result?report=customers.fr3&format=fp3")
    assert r.status == 503 and r.header("Retry-After") == "2"
    assert wait_for(lambda: "Maximum count of reports has been reached." in server.log("error.log"))

    # A waiting request goes ahead as soon as a run ends.
    results = []
    waiter = threading.Thread(target=lambda: results.append(get(server.port, "/result?report=customers.fr3&format=fp3")))
    waiter.start()
    assert answer_dialog(server.port, first, first_page).status == 301
    waiter.join(timeout=30)
    assert results and results[0].status == 301


def test_shutdown_ends_runs_waiting_at_a_dialog(server):
    server.start()
    start_dialog(server.port)
    assert server.stop() == 0


def test_header_order_of_a_redirect_and_of_the_result_file(server):
    server.start()
    r, file = run_report(server.port, "report=customers.fr3&format=fp3")
    assert r.status_line.startswith("HTTP/1.1 301")
    assert r.names() == ["Server", "Accept-ranges", "Last-Modified", "Expires", "Location", "SessionId",
                         "Content-type", "Connection", "Content-length"]
    assert r.body == b""
    assert file.names()[:3] == ["Server", "Content-type", "Content-Disposition"]
    assert "VivoRedevo-container:frreport" in file.lines


def test_renamed_connection_in_a_reloaded_configuration_still_reaches_the_database(server):
    set_config(server.conf / "config.xml", "server.http.configrenewtimeout", "1")
    server.start()
    run_report(server.port, "report=customers.fr3&format=fp3")
    set_config(server.conf / "config.xml", "server.database.connection", "Other Name")
    # Switching FP3 off at the same time shows when the reload has happened: FP3 requests are then
    # sent to the HTML5 pages instead of a prepared report file.
    set_config(server.conf / "config.xml", "server.exports.fp3.active", "no")
    assert wait_for(lambda: ".fp3&" not in get(server.port, "/result?report=customers.fr3&format=fp3").header("Location"),
                    timeout=20)
    reply = get(server.port, "/result?report=customers.fr3&format=html5&Fresh=1")
    assert reply.status == 200, reply.status_line


def test_database_option_points_reports_at_another_database(server, tmp_path):
    other = tmp_path / "other.sqlite"
    other.write_bytes((server.site / "data" / "demo.sqlite").read_bytes())
    with sqlite3.connect(str(other)) as db:
        db.execute("INSERT INTO customers (name, city, country) VALUES ('Only In Other', 'Oslo', 'Norway')")
    server.start(True, "--database", "sqlite3:%s" % other)
    _, file = run_report(server.port, "report=customers.fr3&format=fp3")
    assert any("Only In Other" in text for text in customer_names(file.body))


def test_too_many_report_variables_answer_413(server):
    server.start()
    def post(count):
        body = "report=customers.fr3&format=fp3&" + "&".join("v%d=%d" % (i, i) for i in range(count))
        return get(server.port, "/result", method="POST", body=body.encode())
    r = post(2001)
    assert r.status_line == "HTTP/1.1 413 Content Too Large"
    assert b"Too many report variables: 2001 (at most 2000, server.reports.maxvariables)." in r.body
    assert wait_for(lambda: "Too many report variables: 2001" in server.log("error.log"))
    assert post(2000).status == 301  # within the limit: served (and cached) as usual
    assert post(2000).status == 301


def test_error_answers_name_paths_relative_to_the_site(site, server):
    """The client learns what failed, not where the server keeps its files; the log has it all."""
    conf = server.conf / "config.xml"
    (site / "not-a-folder").write_text("a file where the engine's temporary folder should be")
    set_config(conf, "server.reports.usefilecache", "yes")
    set_config(conf, "server.reports.maxmemsize", "1")
    set_config(conf, "server.reports.temp", str(site / "not-a-folder"))
    server.start()
    r = get(server.port, "/result?report=all_order_lines.fr3&format=fp3")
    assert r.status == 500, r.status_line
    assert "cannot create a file for the prepared pages in not-a-folder/: Not a directory" in r.status_line
    assert str(site).encode() not in r.raw
    assert b"in not-a-folder/: Not a directory" in r.body
    assert wait_for(lambda: "prepared pages in %s/: Not a directory" % (site / "not-a-folder") in server.log("error.log"))


class Relay:
    """A TCP relay to the PostgreSQL server that can be taken away, as a database that goes down."""

    def __init__(self, host, port):
        self.target = (host, port)
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.links = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            upstream = socket.create_connection(self.target)
            self.links += [client, upstream]
            for a, b in ((client, upstream), (upstream, client)):
                threading.Thread(target=self._pump, args=(a, b), daemon=True).start()

    @staticmethod
    def _pump(a, b):
        try:
            while True:
                data = a.recv(65536)
                if not data:
                    break
                b.sendall(data)
        except OSError:
            pass
        for s in (a, b):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def close(self):
        try:
            self.listener.shutdown(socket.SHUT_RDWR)  # wakes the accepting thread; the port closes
        except OSError:
            pass
        self.listener.close()
        for s in self.links:
            try:
                s.close()
            except OSError:
                pass


def test_database_connection_failure_is_not_described_to_clients(server):
    from test_render import PG_CONNECTION, postgres_reason
    reason = postgres_reason()
    if reason:
        pytest.skip(reason)
    fields = dict(item.split("=", 1) for item in PG_CONNECTION.split())
    relay = Relay(fields.get("host", "127.0.0.1"), int(fields.get("port", 5432)))
    fields.update(host="127.0.0.1", port=str(relay.port))
    try:
        server.start(True, "--database", "postgresql:" + " ".join("%s=%s" % kv for kv in fields.items()))
        assert get(server.port, "/result?report=customers.fr3&format=fp3").status == 301
        relay.close()  # the database goes away while the server runs
        r = get(server.port, "/result?report=customers.fr3&format=fp3&fresh=1")
        assert r.status == 500
        assert r.status_line.endswith("Error database connection!"), r.status_line
        for detail in (str(relay.port).encode(), b"127.0.0.1", fields["user"].encode(), b"connection to server"):
            assert detail not in r.raw
        assert b"Error database connection!" in r.body
        # The operator finds the whole story in the error log.
        assert wait_for(lambda: 'connection to server at "127.0.0.1", port %d failed' % relay.port in
                        server.log("error.log"))
    finally:
        relay.close()
