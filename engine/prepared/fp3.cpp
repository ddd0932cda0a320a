#include "engine/prepared/fp3.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "engine/report_error.h"
#include "platform/bytes/byte_order.h"
#include "platform/bytes/deflate_stage.h"

namespace rs::engine {
namespace {

constexpr char kSignature[8] = {'R', 'S', 'F', 'P', '3', '\r', '\n', '\x1a'};
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8 + 4;
constexpr size_t kLengthAt = 16;
constexpr size_t kCrcAt = 24;
// Larger than any prepared report we write; a header claiming more is damaged, not big.
constexpr uint64_t kMaxXmlSize = uint64_t{4} << 30;

[[noreturn]] void Damaged(const std::string& why) { throw ReportError("damaged prepared report: " + why); }

}  // namespace

// Level 6 with zlib's default window and memory: what compress2 used before the XML was streamed,
// so files keep their bytes.
Fp3Writer::Fp3Writer(std::string& out) : out_(out), header_at_(out.size()) {
  out_.append(kSignature, sizeof kSignature);
  PutU32(out_, kFp3Version);
  PutU32(out_, 0);  // flags
  PutU64(out_, 0);  // length and CRC-32 follow at Finish
  PutU32(out_, 0);
  try {
    deflate_ = std::make_unique<DeflateStage>(out_, DeflateOptions::Zlib(6));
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
  const uint64_t length = deflate_->BytesIn();
  PatchU32(out_, header_at_ + kLengthAt, static_cast<uint32_t>(length));
  PatchU32(out_, header_at_ + kLengthAt + 4, static_cast<uint32_t>(length >> 32));
  PatchU32(out_, header_at_ + kCrcAt, deflate_->Crc());
}

std::string EncodeFp3(std::string_view xml) {
  std::string out;
  Fp3Writer writer(out);
  writer.Add(xml);
  writer.Finish();
  return out;
}

std::string DecodeFp3(std::string_view bytes) {
  if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0)
    throw ReportError("not a prepared report (FP3) file");
  if (bytes.size() < kHeaderSize) Damaged("the header is cut short");
  const uint32_t version = GetU32(bytes, 8);
  if (version == 0 || version > kFp3Version)
    throw ReportError("prepared report version " + std::to_string(version) + " is not supported (this program reads up to " +
                      std::to_string(kFp3Version) + ")");
  const uint64_t length = GetU64(bytes, kLengthAt);
  const uint32_t expected_crc = GetU32(bytes, kCrcAt);
  if (length > kMaxXmlSize) Damaged("the declared size is impossible");
  std::string xml;
  try {
    // Inflating stops at the declared length: a lying header cannot make us allocate.
    xml = Inflate(bytes.substr(kHeaderSize), DeflateFraming::kZlib, static_cast<size_t>(length));
  } catch (const InflateError& e) {
    Damaged(e.kind() == InflateError::Kind::kCutShort ? "the compressed data is cut short" : "the compressed data is corrupt");
  } catch (const std::runtime_error&) {
    throw ReportError("cannot start decompression");
  }
  if (xml.size() != length) Damaged("the content has the wrong length");
  if (Crc32(xml) != expected_crc) Damaged("the content check sum does not match");
  return xml;
}

}  // namespace rs::engine
