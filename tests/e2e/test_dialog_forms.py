"""Dialog reports answered in a browser: the form the server sends for a dialog page, its
submission as a browser makes it, the run going on with those answers, and a form that cannot
be written."""
import concurrent.futures
import os
import re
from html.parser import HTMLParser
from urllib.parse import urlencode

from conftest import set_config
from fp3 import load_fp3, page_texts
from http_client import basic, get, wait_for

SID = r"sid_f[0-9A-F]{32}"

# A dialog page named with "_" in it, a radio group whose button names are prefixes of each
# other, and texts that must not become markup.
RADIO_REPORT = """<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ReportOptions.Name="Radio">
  <TfrxDialogPage Name="Page_1" Caption="Tom &amp; &quot;Jerry&quot; &lt;b&gt;" Width="300" Height="200">
    <TfrxLabelControl Name="Label1" Left="10" Top="10" Width="200" Height="20" Caption="&lt;script&gt;alert(1)&lt;/script&gt;"/>
    <TfrxEditControl Name="Note" Left="10" Top="40" Width="200" Height="20" Text="a&quot; onfocus=&quot;x"/>
    <TfrxRadioButtonControl Name="RadioButton1" Left="10" Top="70" Width="120" Height="20" Caption="One" Checked="True"/>
    <TfrxRadioButtonControl Name="RadioButton10" Left="10" Top="100" Width="120" Height="20" Caption="Ten"/>
    <TfrxButtonControl Name="Ok" Left="10" Top="140" Width="100" Height="26" Caption="OK" ModalResult="mrOk"/>
  </TfrxDialogPage>
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="Title" Top="0" Height="40">
      <TfrxMemoView Name="Choice" Width="300" Height="20"
        Text="[Note.Text]|[IIF(RadioButton1.Checked, 1, 0)][IIF(RadioButton10.Checked, 1, 0)]"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
"""


class FormReader(HTMLParser):
    """The form's action and method, its title, and the fields a browser submits for it as it
    stands (checked boxes and buttons only, the selected option, text areas), in document order."""

    def __init__(self, html):
        super().__init__(convert_charrefs=True)
        self.action = self.method = None
        self.title = ""
        self.fields = []
        self.inputs = []
        self._select = self._textarea = None
        self._in_title = False
        self.feed(html)
        self.close()

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "form":
            self.action, self.method = a.get("action"), a.get("method")
        elif tag == "input":
            self.inputs.append(a)
            kind = a.get("type", "text")
            if "name" in a and (kind in ("text", "hidden") or (kind in ("checkbox", "radio") and "checked" in a)):
                self.fields.append((a["name"], a.get("value", "")))
        elif tag == "select":
            self._select = a.get("name")
        elif tag == "option" and self._select and "selected" in a:
            self.fields.append((self._select, a.get("value")))
        elif tag == "textarea":
            self._textarea, self._text = a.get("name"), ""
        elif tag == "title":
            self._in_title = True

    def handle_endtag(self, tag):
        if tag == "select":
            self._select = None
        elif tag == "textarea" and self._textarea:
            self.fields.append((self._textarea, self._text))
            self._textarea = None
        elif tag == "title":
            self._in_title = False

    def handle_data(self, data):
        if self._textarea:
            self._text += data
        if self._in_title:
            self.title += data


def read_form(reply):
    assert reply.status == 200, reply.status_line
    assert reply.header("Content-type").startswith("text/html")
    return FormReader(reply.body.decode("utf-8"))


def fetch_form(port, query):
    """A report request whose first page is a dialog: the form, reached through the redirect when
    the request names a file format."""
    r = get(port, "/result?" + query)
    if r.status == 301:
        assert re.fullmatch(r"result\?report=[^&]+&export_redirect=/%s/form\.html&cacheid=%s" % (SID, SID),
                            r.header("Location")), r.header("Location")
        r = get(port, "/" + r.header("Location"))
    return r, read_form(r)


def submit(port, form, changes=None, drop=()):
    """Submits the form's fields as a browser does (GET to its action), with values changed or left out."""
    fields = [(name, (changes or {}).get(name, value)) for name, value in form.fields if name not in drop]
    return get(port, "/%s?%s" % (form.action, urlencode(fields)))


def test_browser_request_without_format_answers_with_the_dialog_form(server):
    server.start()
    r, form = fetch_form(server.port, "report=orders%5Fby%5Fdate.fr3")  # the start page's link
    assert (form.action, form.method) == ("result", "get")
    assert form.title == "Orders by date"
    fields = dict(form.fields)
    assert fields["report"] == "orders_by_date.fr3"
    assert (fields["pagenav"], fields["multipage"]) == ("0", "0")
    assert re.fullmatch(SID, fields["sessionid"])
    assert {k: v for k, v in fields.items() if k.startswith("DialogPage1_")} == {
        "DialogPage1_FromDate": "2023-01-01",
        "DialogPage1_ToDate": "2023-03-31",
        "DialogPage1_Category": "0",
        "DialogPage1_ShippedOnly": "DialogPage1_ShippedOnly",
    }
    submits = [i for i in form.inputs if i.get("type") == "submit"]
    assert len(submits) == 1 and "name" not in submits[0] and submits[0]["value"].strip() == "OK"

    # The answer goes on with the run to the HTML result of the first request's format, and the
    # run no longer waits for answers.
    answer = submit(server.port, form, {"DialogPage1_Category": "7"})
    assert answer.status == 301, answer.status_line
    assert "&dialog_redirect=/%s/" % fields["sessionid"] in answer.header("Location")
    result = get(server.port, "/" + answer.header("Location"))
    assert result.status == 200 and b'action="result"' not in result.body
    assert submit(server.port, form).status == 404


def test_submitted_form_continues_the_run_with_the_answers(server):
    server.start()
    _, form = fetch_form(server.port, "report=orders_by_date.fr3&format=fp3")
    session = dict(form.fields)["sessionid"]
    # The check box left unchecked is not sent at all, as a browser does.
    r = submit(server.port, form, {"DialogPage1_ToDate": "2023-12-31", "DialogPage1_Category": "7"},
               drop=("DialogPage1_ShippedOnly",))
    assert r.status == 301, r.status_line
    assert re.fullmatch(r"result\?report=orders_by_date\.fr3&dialog_redirect=/%s/orders_by_date_\d{12}\.fp3"
                        r"&cacheid=%s" % (session, session), r.header("Location")), r.header("Location")
    texts = page_texts(load_fp3(get(server.port, "/" + r.header("Location")).body))
    assert texts[0] == "Seafood orders"
    assert texts[1] == "2023-01-01 to 2023-12-31"


def test_a_date_not_in_the_date_format_fails_the_report(server):
    server.start()
    _, form = fetch_form(server.port, "report=orders_by_date.fr3&format=fp3")
    r = submit(server.port, form, {"DialogPage1_FromDate": "01.02.2023"})
    assert r.status == 500 and "Report prepare error: " in r.status_line, r.status_line


def test_radio_group_and_texts_from_the_report(site, server):
    (site / "reports" / "radio.fr3").write_text(RADIO_REPORT, encoding="utf-8")
    server.start()
    r, form = fetch_form(server.port, "report=radio.fr3&format=fp3")
    body = r.body.decode("utf-8")
    # Texts of the report are shown, never taken as markup.
    assert form.title == 'Tom & "Jerry" <b>'
    assert "<script>alert" not in body and "&lt;script&gt;alert(1)&lt;/script&gt;" in body
    assert dict(form.fields)["Page_1_Note"] == 'a" onfocus="x'
    radios = [i for i in form.inputs if i.get("type") == "radio"]
    assert [(i["name"], i["value"], "checked" in i) for i in radios] == [
        ("Page_1", "Page_1_RadioButton1", True), ("Page_1", "Page_1_RadioButton10", False)]

    r = submit(server.port, form, {"Page_1": "Page_1_RadioButton10", "Page_1_Note": "<i>&"})
    assert r.status == 301, r.status_line
    texts = page_texts(load_fp3(get(server.port, "/" + r.header("Location")).body))
    assert texts[0] == "<i>&|01"


def test_form_that_cannot_be_written_answers_500_with_the_reason(site, server):
    # A template file that exists but cannot be read, even by root: reading the process's own
    # memory at address 0 fails.
    os.symlink("/proc/self/mem", site / "templates" / "form_label.html")
    server.start()
    r = get(server.port, "/result?report=orders_by_date.fr3")
    assert r.status == 500, r.status_line
    assert r.status_line == "HTTP/1.1 500 Dialog form error: the dialog page DialogPage1 could not be written"
    assert b"<form" not in r.body
    assert wait_for(lambda: "report session error: Dialog form error: Cannot read the template file" in
                    server.log("error.log"))


USERS = """<?xml version="1.0" encoding="utf-8" standalone="no"?>
<server>
  <groups desc="Groups list">
    <group name="sales" index="" active="yes" fullname="Sales"/>
    <group name="other" index="" active="yes" fullname="Other"/>
  </groups>
  <users desc="Users list">
    <user name="ann" active="yes" password="5ebe2294ecd0e0f08eab7690d2a6ee69"/>
    <user name="bob" active="yes" password="5ebe2294ecd0e0f08eab7690d2a6ee69"/>
  </users>
  <membership desc="Membership relations">
    <group name="sales"><user name="ann"/></group>
    <group name="other"><user name="bob"/></group>
  </membership>
</server>
"""


def test_answer_under_another_reports_name_reaches_no_run(site, server):
    """The rights are checked for the report an answer names, so the answer may only go to a run
    of that report: otherwise a client could finish (and read) a run of a report it may not run."""
    (server.conf / "users.xml").write_text(USERS)
    (server.conf / "reports.xml").write_text('<reports><r name="orders_by_date.fr3" groups="sales"/></reports>')
    set_config(server.conf / "config.xml", "server.security.userauth", "yes")
    server.start()
    ann, bob = basic("ann", "secret"), basic("bob", "secret")
    r = get(server.port, "/result?report=orders_by_date.fr3&format=fp3", [ann])
    assert r.status == 301, r.status_line
    form = read_form(get(server.port, "/" + r.header("Location"), [ann]))
    fields = dict(form.fields)
    assert get(server.port, "/result?report=orders_by_date.fr3&format=fp3", [bob]).status == 403
    # bob answers ann's run under the name of a report he may run.
    stolen = dict(fields, report="customers.fr3")
    r = get(server.port, "/result?" + urlencode(stolen), [bob])
    assert r.status == 403, r.status_line
    assert r.header("Location") is None
    assert wait_for(lambda: "The dialog answer names another report than the one waiting for it." in
                    server.log("error.log"))
    # ann's run still waits for its own answer and gives her the result.
    r = get(server.port, "/result?" + urlencode(fields), [ann])
    assert r.status == 301, r.status_line
    assert ".fp3&" in r.header("Location")
    assert load_fp3(get(server.port, "/" + r.header("Location"), [ann]).body) is not None


def threads_of(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"^Threads:\s+(\d+)", f.read(), re.M).group(1))


def test_runs_waiting_for_answers_are_capped_and_end_with_their_session(server):
    conf = server.conf / "config.xml"
    set_config(conf, "server.reports.maxdialogs", "4")
    set_config(conf, "server.http.sessiontimeout", "3")  # sessions expire 2.6 s after their last use
    server.start()
    before = threads_of(server.proc.pid)
    with concurrent.futures.ThreadPoolExecutor(6) as pool:
        replies = list(pool.map(lambda _: get(server.port, "/result?report=orders_by_date.fr3"), range(30)))
    statuses = sorted(r.status for r in replies)
    assert statuses == [200] * 4 + [503] * 26
    refused = [r for r in replies if r.status == 503][0]
    assert refused.status_line == "HTTP/1.1 503 Service Unavailable"
    assert b"Too many reports are waiting for dialog answers" in refused.body
    # Four runs hold a thread each; the refused ones left none behind (workers aside).
    assert threads_of(server.proc.pid) <= before + 4 + 6 + 2
    # Nobody answers: the runs end when their sessions expire, and the report is served again.
    assert wait_for(lambda: get(server.port, "/result?report=orders_by_date.fr3").status == 200, timeout=30)
    assert wait_for(lambda: "Too many reports are waiting for dialog answers" in server.log("error.log"))
