// Byte codecs used on the wire: URL decoding, base64, MD5, gzip, HTTP dates, escaping.
#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cstdint>

#include "platform/text/base64.h"
#include "platform/bytes/deflate_stage.h"
#include "server/core/gzip.h"
#include "server/core/http_date.h"
#include "platform/bytes/md5.h"
#include "platform/text/xml_escape.h"
#include "server/core/text_escape.h"
#include "server/core/url_decode.h"

namespace rs {
namespace {

// Plus becomes a space and valid escapes decode with either case of hex digit. An escape that is
// cut short or not hex is kept as it is, and decoding is a single pass, so "%2541" gives "%41" and
// not "A".
TEST(UrlDecode, Table) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a+b", "a b"},          {"%41%62", "Ab"},       {"R%26D", "R&D"},
      {"%2541", "%41"},        {"50%", "50%"},         {"%4", "%4"},
      {"%zz", "%zz"},          {"%e2%82%ac", "\xe2\x82\xac"}, {"", ""},
      {"%0d%0a", "\r\n"},
  };
  // The input is printed on failure so the failing row can be found.
  for (const Case& c : cases) EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
}

// Each vector is checked in both directions, which also covers the three padding cases: two "=",
// one "=", and none.
TEST(Base64, Rfc4648VectorsBothWays) {
  const char* vectors[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                              {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"}};
  for (auto& v : vectors) {
    EXPECT_EQ(Base64Encode(v[0]), v[1]);
    EXPECT_EQ(Base64Decode(v[1]), v[0]);
  }
  // A typical Basic credential, as decoded in authentication.
  EXPECT_EQ(Base64Decode("YWUkaM59x0YpbvG0"), "admin:secret");
  std::string all;
  // Every byte value from 0 to 255 must survive a round trip, including NUL and bytes of 128 and
  // above.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
}

TEST(Md5, Rfc1321Vectors) {
  // Hex output is lowercase and always 32 characters, even for empty input.
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(Gzip, HeaderCarriesNameAndRoundTrips) {
  std::string data(10000, 'x');
  data += "tail";
  std::string gz = GzipCompress(data, "page.html");
  // Ten bytes of fixed header, then the name, then at least the eight-byte trailer.
  ASSERT_GT(gz.size(), 18u);
  EXPECT_EQ(static_cast<unsigned char>(gz[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(gz[1]), 0x8b);
  EXPECT_EQ(gz[2], 8);           // deflate
  EXPECT_EQ(gz[3], 8);           // FNAME
  EXPECT_EQ(static_cast<unsigned char>(gz[8]), 2);  // best compression
  // The name sits at offset 10 and ends with a NUL, as the FNAME flag requires.
  EXPECT_EQ(gz.substr(10, 10), std::string("page.html\0", 10));
  EXPECT_LT(gz.size(), 200u);
  EXPECT_EQ(Inflate(gz, DeflateFraming::kGzip), data);
}

TEST(Gzip, EmptyNameBecomesOneAndEmptyDataWorks) {
  std::string gz = GzipCompress("", "");
  // An empty file name is replaced by "1", and empty data still gives a valid stream that inflates
  // to nothing.
  EXPECT_EQ(gz.substr(10, 2), std::string("1\0", 2));
  EXPECT_EQ(Inflate(gz, DeflateFraming::kGzip), "");
}

// A body of `size` bytes that compresses like a page does: repeats at every distance, with
// enough variety that the compressor makes several blocks.
std::string PageLikeBody(size_t size) {
  std::string body;
  // A fixed-seed linear congruential step makes the body the same on every run, so the compressed
  // bytes can be compared exactly.
  uint32_t state = 12345;
  while (body.size() < size) {
    state = state * 1103515245u + 12345u;
    body += "<td class=\"c" + std::to_string((state >> 16) % 97) + "\">" + std::to_string(state % 100003) + "</td>";
  }
  // The last cell is cut to make the body exactly size bytes, so size 0 and size 1 work too.
  body.resize(size);
  return body;
}

// What answers were compressed with before the deflate stage: one zlib call over the whole body,
// raw deflate at the strongest level and memory. The stage streams; the bytes must be the same.
std::string OneCallDeflate(std::string_view data) {
  z_stream z{};
  // A negative window size asks zlib for raw deflate with no zlib header or checksum; memory level
  // 9 is the largest.
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives room for the whole output, so a single Z_FINISH call must end the stream.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // Cuts the buffer back to the bytes actually written.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(Gzip, BytesAreThoseOfOneZlibCallWithTheFixedHeader) {
  // Twenty bytes: the magic number, deflate, the FNAME flag, a zero modification time, the
  // extra-flags byte, the OS byte, and the NUL-terminated name.
  const std::string header("\x1f\x8b\x08\x08\0\0\0\0\x02\x03page.html\0", 20);
  // The sizes range from empty to bodies large enough that a streaming compressor has to emit
  // several pieces.
  for (const size_t size : {size_t{0}, size_t{1}, size_t{70000}, size_t{600000}}) {
    SCOPED_TRACE(size);
    const std::string body = PageLikeBody(size);
    const std::string gz = GzipCompress(body, "page.html");
    ASSERT_GE(gz.size(), header.size() + 8);
    EXPECT_EQ(gz.substr(0, header.size()), header);
    // The middle of the output, without header and trailer, must match the single-call deflate
    // byte for byte.
    EXPECT_EQ(gz.substr(header.size(), gz.size() - header.size() - 8), OneCallDeflate(body));
    std::string trailer;
    // The trailer is the CRC-32 of the body followed by its length, each written as four
    // little-endian bytes.
    for (uint32_t v : {static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))),
                       static_cast<uint32_t>(body.size())})
      for (int i = 0; i < 4; ++i) trailer += static_cast<char>((v >> (8 * i)) & 0xFF);
    EXPECT_EQ(gz.substr(gz.size() - 8), trailer);
  }
}

TEST(HttpDate, Rfc1123InGmt) {
  using namespace std::chrono;
  EXPECT_EQ(HttpDate(sys_days{1994y / November / 6} + 8h + 49min + 37s), "Sun, 06 Nov 1994 08:49:37 GMT");
  // ZeroDate formats as 30 Dec 1899 at midnight.
  EXPECT_EQ(HttpDate(ZeroDate()), "Sat, 30 Dec 1899 00:00:00 GMT");
  // Fractions of a second are cut off, not rounded, so 23:59:59.900 stays on the same day.
  EXPECT_EQ(HttpDate(sys_days{2024y / February / 29} + 23h + 59min + 59s + 900ms),
            "Thu, 29 Feb 2024 23:59:59 GMT");
}

TEST(TextEscape, EachPlaceGetsItsOwnEscaping) {
  EXPECT_EQ(HtmlEscape("<a href=\"x\">R&D's</a>"),
            "&lt;a href=&quot;x&quot;&gt;R&amp;D&#39;s&lt;/a&gt;");
  // Each control byte becomes "%" followed by two uppercase hex digits; tab and DEL are included.
  EXPECT_EQ(EscapeControlChars("a\r\nb\tc\x7f"), "a%0D%0Ab%09c%7F");
  // Each control byte is replaced by one space, so CR LF becomes two spaces and the length is
  // unchanged.
  EXPECT_EQ(BlankControlChars("line1\r\nline2"), "line1  line2");
  // Spaces, CR, LF and colons are encoded, so the value cannot start a new header line.
  EXPECT_EQ(PercentEncodeQueryValue("/a b\r\nSet-Cookie: x"), "/a%20b%0D%0ASet-Cookie%3A%20x");
}

// A query value must decode to itself: what would read as a separator, a blank, an escape or a
// fragment is encoded; the path separator and unreserved marks stay.
TEST(TextEscape, QueryValueRoundTripsThroughTheDecoder) {
  struct Case {
    std::string value, encoded;
  } cases[] = {
      {"a+b.fr3", "a%2Bb.fr3"},
      {"R&D=1.fr3", "R%26D%3D1.fr3"},
      {"100%#1.fr3", "100%25%231.fr3"},
      {"/sid_fAB/x y~-_.fp3", "/sid_fAB/x%20y~-_.fp3"},
      {"\r\n\xC3\xA9", "%0D%0A%C3%A9"},
  };
  for (const Case& c : cases) {
    // The second check proves that UrlDecode undoes the encoding exactly, so a value put into a
    // query comes back unchanged.
    EXPECT_EQ(PercentEncodeQueryValue(c.value), c.encoded) << c.value;
    EXPECT_EQ(UrlDecode(PercentEncodeQueryValue(c.value)), c.value) << c.value;
  }
}

}  // namespace
}  // namespace rs
