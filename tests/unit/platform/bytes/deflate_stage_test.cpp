/*
 * Tests the streaming deflate stage and its helpers: compressing in raw, zlib and gzip framing,
 * inflating back, the CRC-32 function, and the byte-order readers and writers. The round-trip test
 * feeds one input through DeflateStage in chunks from 1 byte to 1 MiB. Each result is checked
 * against zlib's own inflate, the library's Inflate and one-shot Deflate, so the stream must not
 * depend on how the input was cut. Other tests pin the gzip header and trailer, the empty stream,
 * the refusal of writes after Finish, and which InflateError kind damaged, truncated or oversized
 * input raises.
 */
#include "platform/bytes/deflate_stage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <stdexcept>

#include "platform/bytes/byte_order.h"

namespace rs {
namespace {

// Text that compresses (repeats) followed by bytes that do not (noise), so both kinds of block
// are written.
std::string Sample(size_t size) {
  std::string data;
  // The fixed seed makes the noise half the same on every run, so outputs from different chunk
  // sizes can be compared byte for byte.
  std::mt19937 random(7);
  while (data.size() < size / 2) data += "Invoice 1042, Contoso Ltd, 12.50 EUR; ";
  while (data.size() < size) data += static_cast<char>(random());
  return data;
}

// zlib's own inflate, not the stage's Inflate, reads what the stage wrote.
std::string ZlibInflate(const std::string& data, int window_bits) {
  z_stream zs{};
  EXPECT_EQ(inflateInit2(&zs, window_bits), Z_OK);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  // The 4 MiB buffer holds more than the largest input inflated here (300000 bytes), so a single
  // inflate call with Z_FINISH is expected to reach the end of the stream.
  std::string out(1 << 22, '\0');
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return out;
}

struct FramingCase {
  DeflateFraming framing;
  // Window bits as zlib's inflateInit2 reads them: negative for a raw stream, MAX_WBITS for a zlib
  // header, and 16 plus MAX_WBITS for a gzip wrapper.
  int window_bits;
};

class DeflateRoundTrip : public ::testing::TestWithParam<FramingCase> {};

TEST_P(DeflateRoundTrip, InflatesBackWhateverTheChunkSize) {
  const std::string data = Sample(300000);
  const std::string whole = Deflate(data, DeflateOptions::Of(GetParam().framing));
  for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}, size_t{65536}, size_t{1} << 20}) {
    SCOPED_TRACE(chunk);
    std::string out;
    std::vector<size_t> pieces;
    // The sink records the size of each piece it receives so the test can check that no single
    // call hands it more than 64 KiB.
    DeflateStage stage([&](std::string_view bytes) { out.append(bytes), pieces.push_back(bytes.size()); },
                       DeflateOptions::Of(GetParam().framing));
    // substr clamps the last chunk when the size does not divide the input: for chunk 7, 300000 =
    // 7 × 42857 + 1, so the final Write gets 1 byte.
    for (size_t at = 0; at < data.size(); at += chunk) stage.Write(std::string_view(data).substr(at, chunk));
    stage.Finish();
    EXPECT_EQ(ZlibInflate(out, GetParam().window_bits), data);
    EXPECT_EQ(Inflate(out, GetParam().framing), data);
    EXPECT_EQ(out, whole) << "output depends on how the input was cut";
    EXPECT_EQ(stage.BytesIn(), data.size());
    EXPECT_EQ(stage.BytesOut(), out.size());
    // Crc is the CRC-32 of the uncompressed input, the same value Crc32 computes over the whole
    // string in one call.
    EXPECT_EQ(stage.Crc(), Crc32(data));
    for (size_t piece : pieces) EXPECT_LE(piece, 65536u);
  }
}

INSTANTIATE_TEST_SUITE_P(Framings, DeflateRoundTrip,
                         ::testing::Values(FramingCase{DeflateFraming::kRaw, -MAX_WBITS},
                                           FramingCase{DeflateFraming::kZlib, MAX_WBITS},
                                           FramingCase{DeflateFraming::kGzip, 16 + MAX_WBITS}));

TEST(Deflate, EmptyInputIsAValidStream) {
  for (auto framing : {DeflateFraming::kRaw, DeflateFraming::kZlib, DeflateFraming::kGzip})
    EXPECT_EQ(Inflate(Deflate("", DeflateOptions::Of(framing)), framing), "");
}

TEST(Deflate, GzipHeaderCarriesTheNameAndTrailerTheSizeAndCrc) {
  const std::string gz = Deflate("hello", DeflateOptions::Gzip("a.html", 9));
  // More than 18 bytes: a 10-byte header and an 8-byte trailer, with the name and the compressed
  // data between them.
  ASSERT_GT(gz.size(), 18u);
  // Two ID bytes, method 8 (deflate), then a flag byte with FNAME set because a name was given.
  EXPECT_EQ(gz.substr(0, 4), std::string("\x1f\x8b\x08\x08", 4));
  // The name follows the 10-byte header directly and is ended by a zero byte.
  EXPECT_EQ(gz.substr(10, 7), std::string("a.html\0", 7));
  // The trailer is the little-endian CRC-32 of the input followed by its length, 5 for "hello".
  EXPECT_EQ(GetU32(gz, gz.size() - 8), Crc32("hello"));
  EXPECT_EQ(GetU32(gz, gz.size() - 4), 5u);
  const std::string unnamed = Deflate("hello", DeflateOptions::Gzip());
  EXPECT_EQ(unnamed[3], '\0') << "no FNAME flag without a name";
}

TEST(Deflate, WriteAfterFinishIsRefused) {
  std::string out;
  DeflateStage stage(out, DeflateOptions::Zlib());
  stage.Finish();
  EXPECT_THROW(stage.Write("x"), std::logic_error);
}

TEST(Crc32, KnownValues) {
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);  // the check value of the CRC-32 catalogue
  EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  // The second argument carries the CRC computed so far, so the CRC of "1234" continued over
  // "56789" equals the CRC of "123456789".
  EXPECT_EQ(Crc32("56789", Crc32("1234")), 0xCBF43926u) << "continuing a CRC over pieces";
}

TEST(Inflate, DamagedCutShortAndOversizedInputsAreErrors) {
  const std::string data = Sample(100000);
  const std::string good = Deflate(data, DeflateOptions::Zlib());
  std::string damaged = good;
  // Bytes 2 and 3 lie just past the two-byte zlib header, inside the deflate data.
  damaged[2] = static_cast<char>(damaged[2] ^ 0xFF);
  damaged[3] = static_cast<char>(damaged[3] ^ 0xFF);
  // The cases cover data that cannot be read, a stream cut in half, a stream missing the last two
  // bytes of its four-byte Adler-32 trailer, and a limit one byte below the real size.
  const struct {
    const char* name;
    std::string bytes;
    std::size_t max_size;
    InflateError::Kind kind;
  } cases[] = {
      {"damaged", damaged, std::string::npos, InflateError::Kind::kDamaged},
      {"cut short", good.substr(0, good.size() / 2), std::string::npos, InflateError::Kind::kCutShort},
      {"check sum cut off", good.substr(0, good.size() - 2), std::string::npos, InflateError::Kind::kCutShort},
      {"larger than allowed", good, data.size() - 1, InflateError::Kind::kTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Inflate(c.bytes, DeflateFraming::kZlib, c.max_size);
      ADD_FAILURE() << "no error";
    } catch (const InflateError& e) {
      EXPECT_EQ(e.kind(), c.kind) << e.what();
    }
  }
  // The limit is inclusive: a max_size equal to the inflated length succeeds, while one byte less
  // raised kTooLarge above.
  EXPECT_EQ(Inflate(good, DeflateFraming::kZlib, data.size()), data);
}

TEST(ByteOrder, BothOrdersRoundTrip) {
  std::string out;
  PutU16(out, 0x1234);
  PutU32(out, 0x89ABCDEF);
  PutU16BE(out, 0x1234);
  PutU32BE(out, 0x89ABCDEF);
  PutU64(out, 0x0102030405060708ull);
  // The first 12 bytes are 0x1234 and 0x89ABCDEF little-endian (low byte first), then the same two
  // values big-endian.
  EXPECT_EQ(out.substr(0, 12), std::string("\x34\x12\xEF\xCD\xAB\x89\x12\x34\x89\xAB\xCD\xEF", 12));
  EXPECT_EQ(GetU16(out, 0), 0x1234);
  EXPECT_EQ(GetU32(out, 2), 0x89ABCDEFu);
  EXPECT_EQ(GetU16BE(out, 6), 0x1234);
  EXPECT_EQ(GetU32BE(out, 8), 0x89ABCDEFu);
  EXPECT_EQ(GetU64(out, 12), 0x0102030405060708ull);
  // GetI16BE reads a signed value, so the bytes FF FE give -2.
  EXPECT_EQ(GetI16BE("\xFF\xFE", 0), -2);
  // PatchU32BE overwrites the value already written at offset 8 instead of appending a new one.
  PatchU32BE(out, 8, 1);
  EXPECT_EQ(GetU32BE(out, 8), 1u);
}

}  // namespace
}  // namespace rs
