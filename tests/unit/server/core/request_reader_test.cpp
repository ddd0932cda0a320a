// Whole-request reading over a real socket pair: segments, limits, timeouts.
#include "server/core/request_reader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace rs {
namespace {

struct SocketPair {
  SocketFd server, client;
  SocketPair() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    server = SocketFd(fds[0]);
    client = SocketFd(fds[1]);
  }
  void Send(std::string_view bytes) { ASSERT_EQ(write(client.get(), bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
};

Deadline In(int ms) { return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); }

TEST(ReadRequest, HeadInSeveralSegmentsAndBodyByContentLength) {
  SocketPair s;
  std::thread writer([&] {
    s.Send("POST /result HTTP/1.1\r\nHo");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.Send("st: x\r\nContent-Length: 10\r\n\r\nrepo");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.Send("rt=a.fr3NEXT");
  });
  std::string pending;
  RawRequest req;
  ReadResult r = ReadRequest(s.server.get(), In(5000), pending, req);
  writer.join();
  ASSERT_EQ(r.outcome, ReadOutcome::kOk) << r.error;
  EXPECT_EQ(req.head.Field("host"), "x");
  EXPECT_EQ(req.body, "report=a.f");
  EXPECT_TRUE(req.header_text.ends_with("\r\n\r\n"));
}

TEST(ReadRequest, OutcomesOfBadOrLateRequests) {
  struct Case {
    std::string bytes;
    bool close_after;
    ReadOutcome outcome;
  } cases[] = {
      {"", true, ReadOutcome::kClosed},
      {"GET / HTTP/1.1\r\nHost: x\r\n", false, ReadOutcome::kTimeout},
      {"", false, ReadOutcome::kTimeout},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nab", false, ReadOutcome::kTimeout},
      {"GET / HTTP/1.1\r\nX: " + std::string(70 * 1024, 'a'), false, ReadOutcome::kHeadTooLarge},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 40000000\r\n\r\n", false, ReadOutcome::kBodyTooLarge},
      {"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", false, ReadOutcome::kBadRequest},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: x\r\n\r\n", false, ReadOutcome::kBadRequest},
      {"BROKEN\r\n\r\n", false, ReadOutcome::kBadRequest},
      {"GET / HTTP/1.1\r\n", true, ReadOutcome::kBadRequest},
  };
  for (const Case& c : cases) {
    // Everything is in the socket before reading starts, so only the missing bytes meet the
    // deadline (the socket buffer holds these sizes).
    SocketPair s;
    if (!c.bytes.empty()) s.Send(c.bytes);
    if (c.close_after) shutdown(s.client.get(), SHUT_WR);
    std::string pending;
    RawRequest req;
    ReadResult r = ReadRequest(s.server.get(), In(200), pending, req);
    EXPECT_EQ(r.outcome, c.outcome) << c.bytes.substr(0, 60);
  }
}

// What HTTP/1.1 asks of every request: exactly one Host field (HTTP/1.0 may go without, but not
// send two), and a version this server speaks.
TEST(ReadRequest, HostFieldAndProtocolVersion) {
  struct Case {
    std::string head;
    ReadOutcome outcome;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", ReadOutcome::kOk},
      {"GET / HTTP/1.1\r\nhost: a\r\n\r\n", ReadOutcome::kOk},
      {"GET / HTTP/1.0\r\n\r\n", ReadOutcome::kOk},
      {"GET / HTTP/1.0\r\nHost: a\r\n\r\n", ReadOutcome::kOk},
      {"GET / HTTP/1.2\r\nHost: a\r\n\r\n", ReadOutcome::kOk},  // a later 1.x is answered as 1.1
      {"GET / HTTP/1.1\r\n\r\n", ReadOutcome::kBadRequest},
      {"GET / HTTP/1.1\r\nHost: a\r\nHOST: b\r\n\r\n", ReadOutcome::kBadRequest},
      {"GET / HTTP/1.0\r\nHost: a\r\nHost: a\r\n\r\n", ReadOutcome::kBadRequest},
      {"GET / HTTP/1.1\r\nX-Host: a\r\n\r\n", ReadOutcome::kBadRequest},
      {"GET / HTTP/9.9\r\nHost: a\r\n\r\n", ReadOutcome::kVersionNotSupported},
      {"GET / HTTP/2.0\r\nHost: a\r\n\r\n", ReadOutcome::kVersionNotSupported},
      {"GET / HTTP/0.9\r\n\r\n", ReadOutcome::kVersionNotSupported},
  };
  for (const Case& c : cases) {
    SocketPair s;
    s.Send(c.head);
    std::string pending;
    RawRequest req;
    ReadResult r = ReadRequest(s.server.get(), In(2000), pending, req);
    EXPECT_EQ(r.outcome, c.outcome) << c.head;
    if (c.outcome == ReadOutcome::kVersionNotSupported) {
      EXPECT_NE(r.error.find("HTTP/"), std::string::npos);
    }
  }
}

// The head has its own, shorter deadline: a client that trickles its head in (or sends nothing)
// is cut off then, while a whole request may still take until the later deadline for its body.
TEST(ReadRequest, HeadDeadlineIsSeparateFromTheRequestDeadline) {
  {
    SocketPair s;
    s.Send("GET / HTTP/1.1\r\nHost: x\r\n");  // the empty line never comes
    std::string pending;
    RawRequest req;
    ReadResult r = ReadRequest(s.server.get(), In(100), In(60000), pending, req);
    EXPECT_EQ(r.outcome, ReadOutcome::kTimeout);
    EXPECT_TRUE(r.received_any);
  }
  {
    SocketPair s;
    std::thread writer([&] {
      s.Send("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nab");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      s.Send("cd");
    });
    std::string pending;
    RawRequest req;
    ReadResult r = ReadRequest(s.server.get(), In(100), In(20000), pending, req);
    writer.join();
    ASSERT_EQ(r.outcome, ReadOutcome::kOk) << r.error;
    EXPECT_EQ(req.body, "abcd");
  }
}

// A head sent one header line per packet is parsed when its request line and when its empty line
// arrive, not once per line (which is quadratic in the size of the head).
TEST(ReadRequest, HeadSentLineByLineIsNotParsedPerLine) {
  SocketPair s;
  constexpr int kLines = 300;
  std::thread writer([&] {
    s.Send("GET /index.html HTTP/1.1\r\nHost: x\r\n");
    for (int i = 0; i < kLines; ++i) {
      s.Send("X-Line-" + std::to_string(i) + ": v\r\n");
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    s.Send("\r\n");
  });
  std::string pending;
  RawRequest req;
  ReadResult r = ReadRequest(s.server.get(), In(20000), pending, req);
  writer.join();
  ASSERT_EQ(r.outcome, ReadOutcome::kOk) << r.error;
  EXPECT_EQ(req.head.fields.size(), static_cast<size_t>(kLines) + 1);
  EXPECT_LE(r.head_parses, 3);
}

// A bad request line is answered as soon as the line is there, without waiting for the rest.
TEST(ReadRequest, BadRequestLineIsRefusedBeforeTheHeadEnds) {
  SocketPair s;
  s.Send("BROKEN\r\nHost: x\r\n");
  std::string pending;
  RawRequest req;
  EXPECT_EQ(ReadRequest(s.server.get(), In(5000), pending, req).outcome, ReadOutcome::kBadRequest);
}

// The event loop's reading: bytes arrive in arbitrary pieces, requests come out whole and in order.
TEST(RequestAssembler, PiecesMakeWholeRequestsAndWhatFollowsStays) {
  const std::string stream =
      "POST /result HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nreport=a.f"
      "GET /b.txt HTTP/1.0\r\n\r\n"
      "GET /c";
  for (size_t piece : {1u, 7u, 64u, 1000u}) {
    TfrxRequestAssembler a;
    std::vector<RawRequest> taken;
    for (size_t at = 0; at < stream.size(); at += piece) {
      a.Buffer() += stream.substr(at, piece);
      for (;;) {
        RawRequest req;
        bool complete = false;
        ASSERT_EQ(a.Take(req, complete).outcome, ReadOutcome::kOk) << piece;
        if (!complete) break;
        taken.push_back(std::move(req));
      }
    }
    ASSERT_EQ(taken.size(), 2u) << piece;
    EXPECT_EQ(taken[0].body, "report=a.f");
    EXPECT_EQ(taken[0].head.Field("Host"), "x");
    EXPECT_EQ(taken[1].head.target, "/b.txt");
    EXPECT_TRUE(taken[1].body.empty());
    EXPECT_EQ(a.Buffer(), "GET /c");
    // The rest of a head at the end of stream or at the deadline: a request that was begun.
    EXPECT_EQ(a.Ended().outcome, ReadOutcome::kBadRequest);
    EXPECT_TRUE(a.TimedOut().received_any);
  }
}

TEST(RequestAssembler, OutcomesMatchTheBlockingReader) {
  struct Case {
    std::string bytes;
    ReadOutcome outcome;                          // of Take
    ReadOutcome at_end = ReadOutcome::kBadRequest;  // of Ended, when Take needs more
    bool received_any = true;                       // of TimedOut, when Take needs more
  } cases[] = {
      {"", ReadOutcome::kOk, ReadOutcome::kClosed, false},
      {"GET / HTTP/1.1\r\nHost: x\r\n", ReadOutcome::kOk, ReadOutcome::kBadRequest, true},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nab", ReadOutcome::kOk, ReadOutcome::kBadRequest, true},
      {"GET / HTTP/1.1\r\nX: " + std::string(70 * 1024, 'a'), ReadOutcome::kHeadTooLarge},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 40000000\r\n\r\n", ReadOutcome::kBodyTooLarge},
      {"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", ReadOutcome::kBadRequest},
      {"BROKEN\r\nHost: x\r\n", ReadOutcome::kBadRequest},  // answered before the head ends
      {"GET / HTTP/1.1\r\n\r\n", ReadOutcome::kBadRequest},  // no Host field
      {"GET / HTTP/2.0\r\nHost: x\r\n\r\n", ReadOutcome::kVersionNotSupported},
  };
  for (const Case& c : cases) {
    TfrxRequestAssembler a;
    a.Buffer() = c.bytes;
    RawRequest req;
    bool complete = false;
    const ReadResult r = a.Take(req, complete);
    EXPECT_EQ(r.outcome, c.outcome) << c.bytes.substr(0, 60);
    EXPECT_FALSE(complete);
    if (r.outcome != ReadOutcome::kOk) continue;
    EXPECT_EQ(a.Ended().outcome, c.at_end) << c.bytes;
    EXPECT_EQ(a.TimedOut().outcome, ReadOutcome::kTimeout);
    EXPECT_EQ(a.TimedOut().received_any, c.received_any) << c.bytes;
  }
  EXPECT_EQ(UnreadableStatus(ReadOutcome::kTimeout), 408);
  EXPECT_EQ(UnreadableStatus(ReadOutcome::kHeadTooLarge), 431);
  EXPECT_EQ(UnreadableStatus(ReadOutcome::kBodyTooLarge), 413);
  EXPECT_EQ(UnreadableStatus(ReadOutcome::kVersionNotSupported), 505);
  EXPECT_EQ(UnreadableStatus(ReadOutcome::kBadRequest), 400);
}

TEST(SplitRequest, InProcessHeaderWithoutEmptyLineIsWhole) {
  RawRequest req;
  ASSERT_EQ(SplitRequest("GET /index.html HTTP/1.1\r\nHost: x\r\n", "", req).outcome, ReadOutcome::kOk);
  EXPECT_EQ(req.head.target, "/index.html");
  EXPECT_EQ(SplitRequest("nonsense", "", req).outcome, ReadOutcome::kBadRequest);
}

}  // namespace
}  // namespace rs
