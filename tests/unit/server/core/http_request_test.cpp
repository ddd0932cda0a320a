/*
 * Tests for ParseRequestHead, ContentLengthOf and TfrxRequestParams. ParseRequestHead fills an
 * HttpRequestHead from raw bytes and returns a status that tells four cases apart: a head that is
 * not yet whole, a complete head, a head over the size limit, and a malformed request or header
 * line. ContentLengthOf reads the parsed fields. TfrxRequestParams splits a query string into name
 * and value pairs, decodes each value once, hands them out by name through TakeParam and keeps the
 * rest for Remaining.
 */
#include "server/core/http_request.h"

#include <gtest/gtest.h>

#include "server/core/request_params.h"

namespace rs {
namespace {

TEST(ParseRequestHead, CompleteHeadWithFields) {
  const std::string text =
      "GET /result?report=a.fr3 HTTP/1.1\r\nHost: localhost\r\nuser-agent:  Tester/1 \r\n"
      "Content-Length: 3\r\n\r\nabc";
  HttpRequestHead head;
  // The parser takes the bytes received so far, so the body after the head may already be in the
  // text.
  HeadParseResult r = ParseRequestHead(text, head);
  ASSERT_EQ(r.status, HeadStatus::kComplete) << r.error;
  EXPECT_EQ(head.method, "GET");
  EXPECT_EQ(head.target, "/result?report=a.fr3");
  EXPECT_EQ(head.version, "HTTP/1.1");
  // Field names are matched without regard to case, and values lose the blanks around them: "
  // Tester/1 " gives "Tester/1".
  EXPECT_EQ(head.Field("HOST"), "localhost");
  EXPECT_EQ(head.Field("User-Agent"), "Tester/1");
  // head_size counts up to and including the empty line and excludes the three body bytes, so the
  // caller knows where the body starts.
  EXPECT_EQ(head.head_size, text.size() - 3);
  EXPECT_EQ(ContentLengthOf(head), 3);
}

TEST(ParseRequestHead, EveryPrefixOfAValidHeadIsIncomplete) {
  const std::string text = "POST /x HTTP/1.0\r\nA: 1\r\nB: 2\r\n\r\n";
  HttpRequestHead head;
  // Any cut before the final line break, even one in the middle of a CRLF, must ask for more bytes
  // and never report an error.
  for (size_t n = 0; n < text.size(); ++n)
    EXPECT_EQ(ParseRequestHead(std::string_view(text).substr(0, n), head).status, HeadStatus::kIncomplete) << n;
  EXPECT_EQ(ParseRequestHead(text, head).status, HeadStatus::kComplete);
}

TEST(ParseRequestHead, NameInsideAnotherValueIsNotAField) {
  HttpRequestHead head;
  // Only a name at the start of a line is a field; "Host:" inside another value does not create a
  // Host field.
  ASSERT_EQ(ParseRequestHead("GET / HTTP/1.1\r\nX-Note: Host: evil\r\n\r\n", head).status,
            HeadStatus::kComplete);
  EXPECT_EQ(head.Field("Host"), "");
  EXPECT_EQ(head.Field("x-note"), "Host: evil");
}

TEST(ParseRequestHead, BareLineFeedsAndLeadingEmptyLinesAreAccepted) {
  HttpRequestHead head;
  // A leading CRLF before the request line is skipped, and lone LFs end lines just as CRLF does.
  ASSERT_EQ(ParseRequestHead("\r\nGET /a HTTP/1.0\nHost: h\n\n", head).status, HeadStatus::kComplete);
  EXPECT_EQ(head.target, "/a");
  EXPECT_EQ(head.Field("host"), "h");
}

TEST(ParseRequestHead, MalformedHeadsAreRejectedWithTheirKind) {
  struct Case {
    const char* text;
    HeadStatus status;
  } cases[] = {
      {"GET /\r\n\r\n", HeadStatus::kBadRequestLine},
      {"GET  / HTTP/1.1\r\n\r\n", HeadStatus::kBadRequestLine},
      {"G(T / HTTP/1.1\r\n\r\n", HeadStatus::kBadRequestLine},
      {"GET / FTP/1.1\r\n\r\n", HeadStatus::kBadRequestLine},
      {"GET / HTTP/1.10\r\n\r\n", HeadStatus::kBadRequestLine},
      {"GET /a\x01 HTTP/1.1\r\n\r\n", HeadStatus::kBadRequestLine},
      {"GET / HTTP/1.1\r\nNoColon\r\n\r\n", HeadStatus::kBadHeaderLine},
      {"GET / HTTP/1.1\r\n folded: x\r\n\r\n", HeadStatus::kBadHeaderLine},
      {"GET / HTTP/1.1\r\nA: b\x01\r\n\r\n", HeadStatus::kBadHeaderLine},
      {"GET / HTTP/1.1\rX\n\r\n", HeadStatus::kBadHeaderLine},
  };
  for (const Case& c : cases) {
    HttpRequestHead head;
    HeadParseResult r = ParseRequestHead(c.text, head);
    EXPECT_EQ(r.status, c.status) << c.text;
    // Every rejection comes with a non-empty message.
    EXPECT_FALSE(r.error.empty());
  }
}

TEST(ParseRequestHead, HeadBeyondTheLimitIsTooLarge) {
  std::string text = "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a');
  HttpRequestHead head;
  EXPECT_EQ(ParseRequestHead(text, head).status, HeadStatus::kTooLarge);
  // The default limit is below 70000 bytes even though the head never ends; the third argument
  // lowers the limit, here to 500 for a 1000-byte prefix.
  EXPECT_EQ(ParseRequestHead(text.substr(0, 1000), head, 500).status, HeadStatus::kTooLarge);
}

TEST(ContentLength, AbsentMalformedAndConflicting) {
  struct Case {
    const char* fields;
    int64_t length;
  } cases[] = {{"", -1},
               {"Content-Length: 12\r\n", 12},
               {"Content-Length: 12\r\ncontent-length: 12\r\n", 12},
               {"Content-Length: 12\r\nContent-Length: 13\r\n", -2},
               {"Content-Length: -1\r\n", -2},
               {"Content-Length: 1x\r\n", -2},
               {"Content-Length: \r\n", -2}};
  for (const Case& c : cases) {
    HttpRequestHead head;
    ASSERT_EQ(ParseRequestHead(std::string("POST / HTTP/1.1\r\n") + c.fields + "\r\n", head).status,
              HeadStatus::kComplete);
    EXPECT_EQ(ContentLengthOf(head), c.length) << c.fields;
  }
}

TEST(RequestParams, ValuesAreDecodedOnceAfterSplitting) {
  // The query is split at "&" and "=" before decoding, so "%26" and "%2B" stay inside their
  // values. An empty name ("=x"), a piece without "=", and empty pieces are dropped.
  TfrxRequestParams p("report=a%26b.fr3&Answer=R%26D&pct=100%2541&plus=a%2Bb+c&=x&lonely&&");
  EXPECT_EQ(p.TakeParam("REPORT"), "a&b.fr3");
  // TakeParam removes what it returns, and the name match ignores case.
  EXPECT_EQ(p.TakeParam("report"), "");  // taken already
  ASSERT_EQ(p.Remaining().size(), 3u);
  EXPECT_EQ(p.Remaining()[0].first, "Answer");  // the client's spelling is kept
  EXPECT_EQ(p.Remaining()[0].second, "R&D");
  // "%2541" is decoded only once, to "%41".
  EXPECT_EQ(p.Remaining()[1].second, "100%41");
  EXPECT_EQ(p.Remaining()[2].second, "a+b c");
}

// "a=1&a=1&..." in a large form body must not become millions of pairs.
TEST(RequestParams, MoreThanTheLimitIsRefusedAndKeepsNothing) {
  auto repeated = [](size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += "a=1&";
    return text;
  };
  // kMaxRequestParams real pairs are kept; the trailing "lonely" and the empty pieces do not push
  // the count over the limit.
  TfrxRequestParams at_limit(repeated(kMaxRequestParams) + "lonely&&");  // pieces without "=" do not count
  EXPECT_FALSE(at_limit.TooMany());
  EXPECT_EQ(at_limit.Remaining().size(), kMaxRequestParams);
  // One pair over the limit discards every pair, not just the extra one.
  TfrxRequestParams over(repeated(kMaxRequestParams + 1));
  EXPECT_TRUE(over.TooMany());
  EXPECT_TRUE(over.Remaining().empty());
}

TEST(RequestParams, NameMustMatchWholeNotInsideAnotherName) {
  TfrxRequestParams p("myreport=x&report=y");
  // "myreport" is not taken for "report"; only the exact name, ignoring case, matches.
  EXPECT_EQ(p.TakeParam("report"), "y");
  EXPECT_EQ(p.TakeParam("missing"), "");
  ASSERT_EQ(p.Remaining().size(), 1u);
  EXPECT_EQ(p.Remaining()[0].first, "myreport");
}

}  // namespace
}  // namespace rs
