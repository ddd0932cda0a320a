#include "engine/prepared/fp3.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include <zlib.h>

#include "engine/report_error.h"

namespace rs::engine {
namespace {

constexpr char kSignature[8] = {'R', 'S', 'F', 'P', '3', '\r', '\n', '\x1a'};
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8 + 4;
// Larger than any prepared report we write; a header claiming more is damaged, not big.
constexpr uint64_t kMaxXmlSize = uint64_t{4} << 30;

void PutLe(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint64_t GetLe(std::string_view in, size_t pos, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
  return v;
}

uint32_t Crc32(uLong crc, std::string_view data) {
  size_t pos = 0;
  while (pos < data.size()) {
    const uInt chunk = static_cast<uInt>(std::min<size_t>(data.size() - pos, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + pos), chunk);
    pos += chunk;
  }
  return static_cast<uint32_t>(crc);
}

void PatchLe(std::string& out, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

[[noreturn]] void Damaged(const std::string& why) { throw ReportError("damaged prepared report: " + why); }

}  // namespace

struct Fp3Writer::Deflater {
  z_stream zs{};
  ~Deflater() { deflateEnd(&zs); }
};

// Level 6 with zlib's default window and memory: what compress2 used before the XML was streamed,
// so files keep their bytes.
Fp3Writer::Fp3Writer(std::string& out)
    : out_(out), header_at_(out.size()), crc_(static_cast<uint32_t>(crc32(0L, Z_NULL, 0))), deflater_(new Deflater) {
  out_.append(kSignature, sizeof kSignature);
  PutLe(out_, kFp3Version, 4);
  PutLe(out_, 0, 4);
  PutLe(out_, 0, 8);  // length and CRC-32 follow at Finish
  PutLe(out_, 0, 4);
  if (deflateInit(&deflater_->zs, 6) != Z_OK) throw ReportError("cannot compress the prepared report");
}

Fp3Writer::~Fp3Writer() = default;

void Fp3Writer::Add(std::string_view xml) {
  length_ += xml.size();
  crc_ = Crc32(crc_, xml);
  while (!xml.empty()) {
    const uInt chunk = static_cast<uInt>(std::min<size_t>(xml.size(), 1u << 30));
    deflater_->zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(xml.data()));
    deflater_->zs.avail_in = chunk;
    Run(Z_NO_FLUSH);
    xml.remove_prefix(chunk);
  }
}

void Fp3Writer::Finish() {
  deflater_->zs.avail_in = 0;
  Run(Z_FINISH);
  PatchLe(out_, header_at_ + 16, length_, 8);
  PatchLe(out_, header_at_ + 24, crc_, 4);
}

// Deflates what is in the input into the output, growing it in steps, until the input is used
// up (or, finishing, the stream is complete).
void Fp3Writer::Run(int flush) {
  z_stream& zs = deflater_->zs;
  while (true) {
    const size_t used = out_.size();
    out_.resize(used + 64 * 1024);
    zs.next_out = reinterpret_cast<Bytef*>(out_.data() + used);
    zs.avail_out = 64 * 1024;
    const int rc = deflate(&zs, flush);
    out_.resize(out_.size() - zs.avail_out);
    if (rc == Z_STREAM_ERROR) throw ReportError("cannot compress the prepared report");
    if (flush == Z_FINISH ? rc == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out != 0)) return;
  }
}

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
  const uint64_t version = GetLe(bytes, 8, 4);
  if (version == 0 || version > kFp3Version)
    throw ReportError("prepared report version " + std::to_string(version) + " is not supported (this program reads up to " +
                      std::to_string(kFp3Version) + ")");
  const uint64_t length = GetLe(bytes, 16, 8);
  const uint32_t expected_crc = static_cast<uint32_t>(GetLe(bytes, 24, 4));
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
  uLong crc = crc32(0L, Z_NULL, 0);
  int rc = Z_OK;
  // The XML goes to the sink a buffer at a time: a lying header cannot make us allocate.
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
    zs.avail_out = static_cast<uInt>(buffer.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    const std::string_view piece(buffer.data(), buffer.size() - zs.avail_out);
    inflated += piece.size();
    if (inflated > length) rc = Z_DATA_ERROR;
    if (rc == Z_BUF_ERROR) break;
    if (rc == Z_OK || rc == Z_STREAM_END) {
      crc = Crc32(crc, piece);
      sink(piece);
    }
  }
  if (rc != Z_STREAM_END) Damaged(rc == Z_BUF_ERROR ? "the compressed data is cut short" : "the compressed data is corrupt");
  if (inflated != length) Damaged("the content has the wrong length");
  if (crc != expected_crc) Damaged("the content check sum does not match");
}

std::string DecodeFp3(std::string_view bytes) {
  std::string xml;
  DecodeFp3(bytes, [&](std::string_view piece) { xml.append(piece); });
  return xml;
}

}  // namespace rs::engine
