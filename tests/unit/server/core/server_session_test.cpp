// The connection worker and the listener with the real configuration store, templates and
// session manager: in-process requests and requests over loopback sockets.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/file_system.h"
#include "platform/tcp_socket.h"
#include "server/core/config.h"
#include "platform/bytes/deflate_stage.h"
#include "server/core/gzip.h"
#include "server/core/http_server.h"
#include "platform/bytes/md5.h"
#include "server/core/reply_header.h"
#include "server/core/server_data.h"
#include "server/core/server_session.h"
#include "server/sessions/session_manager.h"
#include "server/web/server_variables.h"

namespace rs {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary document root holding a plain file and an SSI page, a
// configuration loaded into the global store, and one variable that the SSI page and the
// getvariable route echo. Tests build the server themselves, so a test can install a session
// manager first.
class ServerSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Eight characters of a new session id, taken after its first five, make the folder name
    // differ between runs.
    root = ::testing::TempDir() + "http_" + NewSessionId().substr(5, 8) + "/";
    fs::create_directories(root + "htdocs/sub");
    WriteWholeFile(root + "htdocs/a.txt", "hello");
    WriteWholeFile(root + "htdocs/sub/index.html", "<p><!--#echo var=\"SERVER_NAME\"--></p>");
    // User authentication is off here; a test can call Configure again with another value.
    Configure("no");
    variables.AddVariable("SERVER_NAME", "Test <Server>");
  }
  void TearDown() override {
    // The configuration store is global, so clearing it keeps one test's settings out of the next.
    GlobalConfig().Clear();
    fs::remove_all(root);
  }
  void Configure(const std::string& userauth) {
    // Port 0 lets the listener take any free port, which is read back through Port(). The root and
    // templates paths point into the temporary folder.
    const std::string xml =
        "<servers><server><http desc=\"h\">"
        "<set name=\"port\" value=\"0\"/><set name=\"sessiontimeout\" value=\"600\"/>"
        "<set name=\"sockettimeout\" value=\"5\"/><set name=\"nocacheheader\" value=\"yes\"/>"
        "<set name=\"compression\" value=\"yes\"/><set name=\"mic\" value=\"yes\"/>"
        "<set name=\"rootpath\" value=\"" + root + "htdocs/\"/><set name=\"indexfile\" value=\"index.html\"/>"
        "<set name=\"templatespath\" value=\"" + root + "templates/\"/><set name=\"maxsessions\" value=\"0\"/>"
        "</http><security desc=\"s\"><set name=\"userauth\" value=\"" + userauth + "\"/>"
        "<set name=\"reportslist\" value=\"no\"/></security>"
        "<exports desc=\"e\"><txt desc=\"t\"><set name=\"mimetype\" value=\"text/plain\"/></txt></exports>"
        "</server></servers>";
    // A failed ASSERT in a void helper returns only from Configure, but it still marks the test as
    // failed.
    ASSERT_EQ(GlobalConfig().LoadFromStream(xml), S_OK_CODE);
  }
  // The hooks hold a pointer to the fixture's variables, so the fixture must outlive every server
  // built from them.
  TfrxServerHooks Hooks() {
    TfrxServerHooks hooks;
    hooks.variables = &variables;
    return hooks;
  }
  // The head is the request line, a Host line and any extra header lines, each ending in CRLF,
  // without the blank line that ends a head. It is served without sockets, and the status, headers
  // and body come back in the filled data.
  TfrxServerData Request(const std::string& request_line, const std::string& extra = "") {
    TfrxServerData data;
    data.Header = request_line + "\r\nHost: x\r\n" + extra;
    EXPECT_TRUE(server->ServeInProcess(data));
    return data;
  }
  std::string root;
  TfrxServerVariables variables;
  std::unique_ptr<TfrxHTTPServer> server;
};

TEST_F(ServerSessionTest, InProcessFileAnswerRecordsHeaderLinesInOrder) {
  server = std::make_unique<TfrxHTTPServer>(Hooks());
  TfrxServerData data = Request("GET /a.txt HTTP/1.1", "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(data.ErrorCode, 200);
  EXPECT_EQ(data.Stream, "hello");  // in-process answers are never compressed
  EXPECT_EQ(data.FileName, "a.txt");
  EXPECT_EQ(data.HTTPVer, "HTTP/1.1");
  std::vector<std::string> names;
  // Each OutParams entry is "Name=value"; cutting at the first '=' keeps the header name, so their
  // order can be compared.
  for (const std::string& p : data.OutParams) names.push_back(p.substr(0, p.find('=')));
  EXPECT_EQ(names, (std::vector<std::string>{"Server", "Content-type", "Cache-Control", "Pragma", "Accept-ranges",
                                             "Last-Modified", "Expires", "Content-length", "Content-MD5"}));
  // The digest is of the plain bytes, because the in-process answer stays uncompressed even though
  // the request accepts gzip.
  EXPECT_NE(data.RepHeader.find("Content-MD5: " + Md5Hex("hello") + "\r\n"), std::string::npos);
  EXPECT_TRUE(data.RepHeader.starts_with("HTTP/1.1 200\r\n"));
}

// The digest of a plain file is kept between answers: a file rewritten with bytes of the same
// size and given back its old modification time must still get the digest of its new bytes.
TEST_F(ServerSessionTest, ContentMd5FollowsARewrittenFileOfTheSameSizeAndTime) {
  server = std::make_unique<TfrxHTTPServer>(Hooks());
  const std::string path = root + "htdocs/a.txt";
  // The access and modification times are both set to the same fixed second in the past.
  const timeval old_times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
  // Returns the digest and the body together, so a mismatch shows both; "none" means no
  // Content-MD5 header was sent.
  auto md5_of_answer = [this] {
    TfrxServerData data = Request("GET /a.txt HTTP/1.1");
    for (const std::string& p : data.OutParams)
      if (p.starts_with("Content-MD5=")) return p.substr(12) + " " + data.Stream;
    return std::string("none");
  };
  ASSERT_EQ(::utimes(path.c_str(), old_times), 0);
  // Its status change is recent: wait until the digest may be kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(md5_of_answer(), Md5Hex("hello") + " hello");
  // The second identical answer may come from a digest kept from the first.
  EXPECT_EQ(md5_of_answer(), Md5Hex("hello") + " hello");
  // "world" has the same five bytes as "hello", so the size matches; restoring the old times
  // leaves only the status change time to tell the files apart.
  WriteWholeFile(path, "world");
  ASSERT_EQ(::utimes(path.c_str(), old_times), 0);
  EXPECT_EQ(md5_of_answer(), Md5Hex("world") + " world");
}

TEST_F(ServerSessionTest, RoutesOfDocumentsAndVariables) {
  server = std::make_unique<TfrxHTTPServer>(Hooks());
  struct Case {
    std::string request_line;
    int status;
    std::string body_part;
  } cases[] = {
      {"GET /sub/ HTTP/1.1", 200, "<p>Test <Server></p>"},
      {"GET /sub HTTP/1.1", 200, "<p>Test <Server></p>"},
      {"GET /?getvariable=SERVER_NAME HTTP/1.1", 200, "Test <Server>"},
      {"GET /?getvariable=NOPE HTTP/1.1", 404, "404"},
      {"GET /missing.txt HTTP/1.0", 404, ""},
      {"GET /?foo=1 HTTP/1.1", 403, ""},
      {"GET /sub/%2e%2e/%2e%2e/x HTTP/1.1", 403, ""},
      {"GET /result?report=../x.fr3 HTTP/1.1", 403, ""},
      {"GET /result?report=a.fr3 HTTP/1.1", 500, ""},
      {"PUT /a.txt HTTP/1.1", 501, ""},
  };
  // An empty body_part always passes, since find("") returns 0; those cases check only the status.
  for (const Case& c : cases) {
    TfrxServerData data = Request(c.request_line);
    EXPECT_EQ(data.ErrorCode, c.status) << c.request_line;
    EXPECT_NE(data.Stream.find(c.body_part), std::string::npos) << c.request_line << "\n" << data.Stream;
  }
}

// A session is built directly on a context, without the listener. The report and format parameters
// are consumed, and the other three must become variables.
TEST_F(ServerSessionTest, ParametersBecomeReportVariablesDecodedOnce) {
  server = std::make_unique<TfrxHTTPServer>(Hooks());
  auto context = std::make_shared<TfrxHttpContext>();
  context->base_path = root + "htdocs/";
  context->main_document = "index.html";
  TfrxServerData data;
  TfrxServerSession session(context, &data, NewSessionId());
  RawRequest request;
  // "R%26D" must decode once to "R&D", and "5%2541" to "5%41"; a second decoding pass would change
  // it further.
  ASSERT_EQ(SplitRequest("GET /result?report=s.fr3&format=PDF&Year=2020&Dept=R%26D&Pct=5%2541 HTTP/1.1\r\n", "",
                         request).outcome,
            ReadOutcome::kOk);
  session.Serve(request);
  EXPECT_EQ(session.Format(), sfPDF);
  using V = std::vector<std::pair<std::string, std::string>>;
  // Values come back wrapped in single quotes, in request order; report and format are not among
  // them.
  EXPECT_EQ(session.Variables(), (V{{"Year", "'2020'"}, {"Dept", "'R&D'"}, {"Pct", "'5%41'"}}));
  // An unknown format name falls back to sfHTMD.
  EXPECT_EQ(FormatFromParam("xyz"), sfHTMD);
  EXPECT_EQ(FormatFromParam("tif"), sfTIFF);
}

TEST_F(ServerSessionTest, ReportMessageStaysOnOneStatusLine) {
  // A reason phrase with a leading space appears only for status 500 with a non-empty message. CR
  // and LF become spaces, so the message cannot start a header line of its own.
  EXPECT_EQ(ReasonFor(500, "line1\r\nSet-Cookie: x"), " line1  Set-Cookie: x");
  EXPECT_EQ(ReasonFor(500, ""), "");
  EXPECT_EQ(ReasonFor(404, "x"), "");
}

TEST(ReplyHeader, RedirectLinesInOrderWithoutCacheLines) {
  ReplyFacts f;
  f.status = 301;
  f.no_cache_header = true;
  f.redirect = true;
  f.is_report = true;
  f.session_id = "sid_fABC";
  f.location = ResultLocation("a b.fr3", "", "/sid_fABC/r.pdf", "sid_fABC");
  std::vector<std::string> names;
  for (const HeaderLine& l : StandardHeaderLines(f)) names.push_back(l.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Server", "Accept-ranges", "Last-Modified", "Expires", "Location",
                                             "SessionId"}));
  // The space in the report name is percent-encoded. With an empty second argument the path goes
  // under export_redirect, and cacheid takes the fourth argument.
  EXPECT_EQ(f.location, "result?report=a%20b.fr3&export_redirect=/sid_fABC/r.pdf&cacheid=sid_fABC");
  // When a dialog id is given, the path goes under dialog_redirect and cacheid takes the dialog id
  // instead.
  EXPECT_EQ(ResultLocation("r\r\n.fr3", "sid_fD", "/x", "sid_fS"),
            "result?report=r%0D%0A.fr3&dialog_redirect=/x&cacheid=sid_fD");
  // Each value is encoded on its own, so its "+", "&", "%" and "#" survive the parameter split.
  EXPECT_EQ(ResultLocation("a+b&c%#.fr3", "", "/sid_fS/a+b&c%#_1.fp3", "sid_fS"),
            "result?report=a%2Bb%26c%25%23.fr3&export_redirect=/sid_fS/a%2Bb%26c%25%23_1.fp3&cacheid=sid_fS");
}

// Only the part after the last '/' is named. A double quote becomes a single quote and CR LF
// become spaces, so the filename stays inside one quoted header line.
TEST(ReplyHeader, DispositionNamesTheFileOnOneLine) {
  ReplyFacts f;
  f.status = 200;
  f.export_redirect = true;
  f.file_name = "sid_f1/re\"port\r\n.pdf";
  auto lines = StandardHeaderLines(f);
  EXPECT_EQ(lines[2].text, "Content-Disposition: inline; filename=\"re'port  .pdf\"");
}

// Reads one answer from a socket until the server closes.
SocketFd Connect(uint16_t port) {
  // Returns a default, invalid SocketFd when connect fails; Fetch turns that into "connect
  // failed".
  SocketFd fd(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return SocketFd();
  return fd;
}

void Send(const SocketFd& fd, const std::string& bytes) {
  // Sending gives up after five seconds.
  SendAll(fd.get(), bytes, std::chrono::steady_clock::now() + std::chrono::seconds(5));
}

// Reads until the server closes (or, with until, until that text has arrived).
std::string ReadAnswer(const SocketFd& fd, std::string_view until = {}) {
  std::string answer;
  // One ten-second deadline bounds the whole read. A SocketError ends it, keeping whatever had
  // arrived.
  const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  try {
    // Stops once the until text has arrived, when the deadline passes, or when ReceiveSome returns
    // 0 because the peer closed.
    while ((until.empty() || answer.find(until) == std::string::npos) &&
           WaitReadable(fd.get(), deadline) == WaitResult::kReady && ReceiveSome(fd.get(), answer, 65536) > 0) {
    }
  } catch (const SocketError&) {
  }
  return answer;
}

// Reads one answer from a socket until the server closes.
std::string Fetch(uint16_t port, const std::string& request) {
  SocketFd fd = Connect(port);
  if (!fd.valid()) return "connect failed";
  Send(fd, request);
  return ReadAnswer(fd);
}

template <typename Predicate>
bool Eventually(Predicate p) {
  // Makes up to 3000 tries 10 ms apart, about 30 seconds, then checks once more, so the result
  // reflects the last state.
  for (int i = 0; i < 3000 && !p(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return p();
}

TEST_F(ServerSessionTest, ListenerServesGzipOverLoopbackAndRefusesDeniedAddresses) {
  // The manager is installed globally before the listener starts so that connections are counted.
  // It is removed only after server.reset, so no worker still uses it.
  TfrxSessionManager sessions(600, root + "htdocs/", false);
  SetGlobalSessionManager(&sessions);
  server = std::make_unique<TfrxHTTPServer>(Hooks());
  server->SetActive(true);
  ASSERT_TRUE(server->Active());
  std::string answer = Fetch(server->Port(), "GET /a.txt HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip\r\n\r\n");
  ASSERT_TRUE(answer.starts_with("HTTP/1.1 200\r\n")) << answer;
  // The body starts after the blank line that ends the head. Over a socket, Content-MD5 is the
  // digest of the compressed bytes.
  const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
  EXPECT_EQ(Inflate(body, DeflateFraming::kGzip), "hello");
  EXPECT_NE(answer.find("Content-MD5: " + Md5Hex(body)), std::string::npos);
  // Entries without folders leave when their connection ends (the worker ends just after us).
  for (int i = 0; i < 3000 && sessions.Count() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(sessions.Count(), 0u);

  // Hooks are swapped while the listener is inactive, and Port() is read again after the restart.
  server->SetActive(false);
  TfrxServerHooks hooks = Hooks();
  hooks.deny_ip = {"127.0.0.1"};
  server->SetHooks(hooks);
  server->SetActive(true);
  // A denied address gets its connection closed without a single byte.
  EXPECT_EQ(Fetch(server->Port(), "GET /a.txt HTTP/1.1\r\nHost: x\r\n\r\n"), "");
  server.reset();
  SetGlobalSessionManager(nullptr);
}

// The listening thread reads every connection's request itself: clients that send their head
// slowly hold no thread and hold nobody up, quick documents and SSI pages are answered where
// they are read, requests with parameters go on on a worker, and each connection counts as a
// session from admission until it ends.
TEST_F(ServerSessionTest, ListenerReadsSlowClientsWithoutHoldingOthersUp) {
  TfrxSessionManager sessions(600, root + "htdocs/", false);
  SetGlobalSessionManager(&sessions);
  server = std::make_unique<TfrxHTTPServer>(Hooks());
  server->SetActive(true);
  std::vector<SocketFd> slow;
  // Each of the forty clients stops in the middle of a header name, so none can be answered yet.
  for (int i = 0; i < 40; ++i) {
    slow.push_back(Connect(server->Port()));
    ASSERT_TRUE(slow.back().valid());
    Send(slow.back(), "GET /a.txt HTTP/1.1\r\nHo");
  }
  // All forty half-read connections must be counted before the other requests go out, so those
  // requests are served while the slow ones are still held.
  ASSERT_TRUE(Eventually([&] { return server->WorkerCount() == 40; }));
  // Each answer is the one the same request gets in-process (status line and body).
  const std::string cases[] = {
      "GET /a.txt HTTP/1.1\r\nHost: x\r\n\r\n",
      "GET /sub/ HTTP/1.1\r\nHost: x\r\n\r\n",  // an SSI page
      "HEAD /a.txt HTTP/1.1\r\nHost: x\r\n\r\n",
      "GET /a.txt?x=1 HTTP/1.1\r\nHost: x\r\n\r\n",  // parameters: a worker answers
      "POST /a.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nx=1",
      "GET /missing.txt HTTP/1.1\r\nHost: x\r\n\r\n",
  };
  for (const std::string& request : cases) {
    const std::string answer = Fetch(server->Port(), request);
    // The head keeps the CRLF of its last header line, as ServeInProcess expects, and the rest is
    // the body. The loopback answer must match the in-process status line and body.
    const size_t head_end = request.find("\r\n\r\n");
    TfrxServerData data;
    data.Header = request.substr(0, head_end + 2);
    data.Stream = request.substr(head_end + 4);
    ASSERT_TRUE(server->ServeInProcess(data));
    const std::string status_line = data.RepHeader.substr(0, data.RepHeader.find("\r\n"));
    EXPECT_TRUE(answer.starts_with(status_line + "\r\n")) << request << answer;
    // For HEAD the in-process body is empty, so only the blank line that ends the head is checked.
    EXPECT_TRUE(answer.ends_with("\r\n\r\n" + data.Stream)) << request << answer;
  }
  EXPECT_TRUE(Fetch(server->Port(), "GET /sub/ HTTP/1.1\r\nHost: x\r\n\r\n").ends_with("<p>Test <Server></p>"));
  // Unreadable: answered from the loop.
  EXPECT_TRUE(Fetch(server->Port(), "GET / HTTP/1.1\r\n\r\n").starts_with("HTTP/1.1 400"));
  // The rest of a slow head: answered, and the session ends with the connection.
  Send(slow[0], "st: x\r\n\r\n");
  EXPECT_TRUE(ReadAnswer(slow[0]).ends_with("hello"));
  // Erasing the SocketFd closes that client.
  slow.erase(slow.begin());
  EXPECT_TRUE(Eventually([&] { return server->WorkerCount() == 39; }));
  // Closing the port leaves the connections being read to workers, which still answer them.
  server->SetActive(false);
  Send(slow[0], "st: x\r\n\r\n");
  EXPECT_TRUE(ReadAnswer(slow[0]).ends_with("hello"));
  slow.clear();  // the clients leave: every session ends
  EXPECT_TRUE(Eventually([&] { return server->WorkerCount() == 0 && sessions.Count() == 0; }));
  server.reset();
  SetGlobalSessionManager(nullptr);
}

// An empty verdict admits the address. An empty allow list admits any address, and an address on
// both lists gets "deny".
TEST(AddressVerdict, DenyWinsAndEmptyAllowAdmitsAll) {
  TfrxServerHooks hooks;
  EXPECT_EQ(AddressVerdict(hooks, "1.2.3.4"), "");
  hooks.allow_ip = {"1.2.3.4", "5.6.7.8"};
  EXPECT_EQ(AddressVerdict(hooks, "5.6.7.8"), "");
  EXPECT_EQ(AddressVerdict(hooks, "9.9.9.9"), "not allowed");
  hooks.deny_ip = {"5.6.7.8"};
  EXPECT_EQ(AddressVerdict(hooks, "5.6.7.8"), "deny");
}

}  // namespace
}  // namespace rs
