/*
 * Writes and reads prepared report files. Each file is a 28-byte header (signature, version,
 * flags, XML length, CRC-32 of the XML) followed by the zlib-compressed XML. Fp3Writer sends a
 * header of zeros first, then streams the XML through a DeflateStage into the sink. Finish ends
 * the stream and, when writing into a string, puts the real length and CRC into that header.
 * DecodeFp3 checks the signature and version and inflates in fixed-size pieces, passing each to
 * the sink. At the end it compares the byte count and CRC with the header.
 */
#include "engine/prepared/fp3.h"

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <functional>
#include <stdexcept>

#include <zlib.h>

#include "engine/report_error.h"
#include "platform/bytes/byte_order.h"
#include "platform/bytes/deflate_stage.h"

namespace rs::engine {
namespace {

constexpr char kSignature[8] = {'R', 'S', 'F', 'P', '3', '\r', '\n', '\x1a'};
// The header is 8 + 4 + 4 + 8 + 4 = 28 bytes: signature, version, flags, then the length at 16 and
// the CRC at 24.
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8 + 4;
constexpr size_t kLengthAt = 16;
constexpr size_t kCrcAt = 24;
// Larger than any prepared report we write; a header claiming more is damaged, not big.
constexpr uint64_t kMaxXmlSize = uint64_t{4} << 30;

[[noreturn]] void Damaged(const std::string& why) { throw ReportError("damaged prepared report: " + why); }


// The field order must match kLengthAt and kCrcAt, which the reader uses.
std::string HeaderBytes(uint64_t length, uint32_t crc) {
  std::string header(kSignature, sizeof kSignature);
  PutU32(header, kFp3Version);
  PutU32(header, 0);  // flags
  PutU64(header, length);
  PutU32(header, crc);
  return header;
}

}  // namespace

// header_at_ remembers where the header begins, so appending to a non-empty string still patches
// the right bytes.
Fp3Writer::Fp3Writer(std::string& out) : out_(&out), header_at_(out.size()) {
  Start([&out](std::string_view bytes) { out.append(bytes); });
}

// With a plain sink, Finish cannot patch the header already sent; Header gives the finished bytes.
Fp3Writer::Fp3Writer(Sink sink) { Start(sink); }

// zlib's default window and memory level, so that the streamed bytes are those of one compress2
// call at the same level over the whole XML.
void Fp3Writer::Start(const Sink& sink) {
  sink(HeaderBytes(0, 0));  // length and CRC-32 follow at Finish
  try {
    deflate_ = std::make_unique<DeflateStage>(sink, DeflateOptions::Zlib(kFp3DeflateLevel));
  } catch (const std::runtime_error&) {
    throw ReportError("cannot compress the prepared report");
  }
}

Fp3Writer::~Fp3Writer() = default;

void Fp3Writer::Add(std::string_view xml) {
  try {
    deflate_->Write(xml);
  } catch (const std::runtime_error&) {
    throw ReportError("cannot compress the prepared report");
  }
}

void Fp3Writer::Finish() {
  try {
    deflate_->Finish();
  } catch (const std::runtime_error&) {
    throw ReportError("cannot compress the prepared report");
  }
  // Only the string form is patched. The header's size stays the same, so the bytes after it do
  // not move.
  if (out_) out_->replace(header_at_, kHeaderSize, Header());
}

std::string Fp3Writer::Header() const { return HeaderBytes(deflate_->BytesIn(), deflate_->Crc()); }

std::string EncodeFp3(std::string_view xml) {
  std::string out;
  Fp3Writer writer(out);
  writer.Add(xml);
  writer.Finish();
  return out;
}

void DecodeFp3(std::string_view bytes, const std::function<void(std::string_view)>& sink) {
  if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0)
    throw ReportError("not a prepared report (FP3) file");
  if (bytes.size() < kHeaderSize) Damaged("the header is cut short");
  const uint32_t version = GetU32(bytes, 8);
  // Version 0 is rejected, and so is any version newer than this reader.
  if (version == 0 || version > kFp3Version)
    throw ReportError("prepared report version " + std::to_string(version) + " is not supported (this program reads up to " +
                      std::to_string(kFp3Version) + ")");
  const uint64_t length = GetU64(bytes, kLengthAt);
  const uint32_t expected_crc = GetU32(bytes, kCrcAt);
  // Checked before inflating, so a damaged length fails at once.
  if (length > kMaxXmlSize) Damaged("the declared size is impossible");

  struct Inflater {
    z_stream zs{};
    ~Inflater() { inflateEnd(&zs); }
  } inflater;
  z_stream& zs = inflater.zs;
  if (inflateInit(&zs) != Z_OK) throw ReportError("cannot start decompression");
  const std::string_view packed = bytes.substr(kHeaderSize);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  zs.avail_in = static_cast<uInt>(std::min<size_t>(packed.size(), UINT32_MAX));
  std::string buffer(256 * 1024, '\0');
  uint64_t inflated = 0;
  uint32_t crc = 0;
  int rc = Z_OK;
  // The XML goes to the sink a buffer at a time: a lying header cannot make us allocate.
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
    zs.avail_out = static_cast<uInt>(buffer.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    const std::string_view piece(buffer.data(), buffer.size() - zs.avail_out);
    inflated += piece.size();
    // More output than the header declares is treated as corrupt and stops the loop; that piece is
    // not passed on.
    if (inflated > length) rc = Z_DATA_ERROR;
    // Z_BUF_ERROR here means inflate could make no progress: the input ended before the stream
    // did.
    if (rc == Z_BUF_ERROR) break;
    if (rc == Z_OK || rc == Z_STREAM_END) {
      crc = Crc32(piece, crc);
      sink(piece);
    }
  }
  // The loop also ends on Z_BUF_ERROR and on inflate errors, so only Z_STREAM_END counts as a
  // complete stream.
  if (rc != Z_STREAM_END) Damaged(rc == Z_BUF_ERROR ? "the compressed data is cut short" : "the compressed data is corrupt");
  if (inflated != length) Damaged("the content has the wrong length");
  if (crc != expected_crc) Damaged("the content check sum does not match");
}

// Gathers the pieces into one string for callers that want the whole XML.
std::string DecodeFp3(std::string_view bytes) {
  std::string xml;
  DecodeFp3(bytes, [&](std::string_view piece) { xml.append(piece); });
  return xml;
}

}  // namespace rs::engine
